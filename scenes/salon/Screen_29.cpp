// TScreen_29, location of state STATE_SCREEN_29: its least form, with empty operations.
#include "game/GameApp.h"
#include "game/GameScreen.h"
#include "game/HiddenObjectGame.h"
#include "scenes/Scenes.h"

class TScreen_29 : public THiddenObjectGame, public TGameScreen, public TInGameMenuListener {
public:
    void Init() override {}
    void Enter() override
    {
        if (GameApp* app = GetGameApp())
            app->m_inGameMenu.SetListener(this);
    }
    void Update() override {}
    void FlushState() override { SaveState(); }
    void SaveState() override {}
    THiddenObjectGame* GetGame() override { return this; }
    int GetStateId() override { return STATE_SCREEN_29; }
    void OnExitToMenu() override { ExitSceneToMenu(); }
};

THiddenObjectGame* NewScreen_29()
{
    return new TScreen_29();
}
