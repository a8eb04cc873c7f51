// TScreen_11P1, puzzle of state STATE_SCREEN_11P1: its least form, with empty operations.
#include "game/GameApp.h"
#include "game/GameScreen.h"
#include "game/HiddenObjectGame.h"
#include "scenes/Scenes.h"

class TScreen_11P1 : public THiddenObjectGame, public TGameScreen, public TInGameMenuListener {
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
    void OnExitToMenu() override { ExitSceneToMenu(); }
};

THiddenObjectGame* NewScreen_11P1()
{
    return new TScreen_11P1();
}
