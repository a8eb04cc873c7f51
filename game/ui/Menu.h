#pragma once
// The main menu screen (least form: its layout, "MenuPlay" and "MenuExit").
#include "game/GameScreen.h"
#include "game/ui/Login.h"
#include "game/ui/Options.h"

#include <memory>
#include <string>

class ThxFunctorBase;

// The scene state of a start-screen number ("-screen7" gives STATE_SCREEN_07); 0 when no
// scene has that number.
int StartScreenState(int screen);

class TMenu : public TGameScreen {
public:
    TMenu();
    virtual ~TMenu();
    TMenu(const TMenu&) = delete;
    TMenu& operator=(const TMenu&) = delete;

    void Init() override;
    void Enter() override;
    void Update() override {}
    void FlushState() override {}
    void SaveState() override {}
    void Leave() override;

    void UpdateDialogs() {}
    // Saves the profile and the game when a game is running; the save game's result, 0
    // when nothing was saved.
    int SaveProfile();
    std::string GetPlayerName() const { return m_login.GetPlayerName(); }
    std::string GetSaveFilePath() const { return m_login.GetSaveFilePath(); }
    int GetDifficulty() const { return m_difficulty; }

    void OnPlay();
    void OnExit();

    TOptions m_options;
    TLogin m_login;
    int m_difficulty = 2;
    bool m_bOptionsShown = false;
    int saveProfileCalls = 0; // how often SaveProfile ran

private:
    std::unique_ptr<ThxFunctorBase> m_playClick;
    std::unique_ptr<ThxFunctorBase> m_exitClick;
};
