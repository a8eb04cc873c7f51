#pragma once
// The main menu screen: it owns the menu's dialogs (options, extras, more games, name
// entry, player list, difficulty and story choosers), starts or continues a story from the
// save game and saves the current profile.
#include "game/GameScreen.h"
#include "game/ui/Difficulty.h"
#include "game/ui/DlgBonus.h"
#include "game/ui/Extras.h"
#include "game/ui/Login.h"
#include "game/ui/MoreGames.h"
#include "game/ui/Options.h"
#include "game/ui/UiCommon.h"

#include <string>

// The scene state of a plain scene number ("-screen7" gives STATE_SCREEN_07); STATE_NONE
// when no scene has that number.
int StartScreenState(int screen);

class TMenu : public TGameScreen {
public:
    TMenu();
    virtual ~TMenu();
    TMenu(const TMenu&) = delete;
    TMenu& operator=(const TMenu&) = delete;

    void Init() override;
    void Enter() override;
    void Update() override;
    void FlushState() override {}
    void SaveState() override {}
    void Leave() override;

    void UpdateDialogs();
    // Saves the profile's name, settings and game; the save game's result, 0 without a name.
    int SaveProfile();
    std::string GetPlayerName() const { return m_login.GetPlayerName(); }
    std::string GetSaveFilePath() const { return m_login.GetSaveFilePath(); }
    int GetDifficulty() const { return m_difficulty.m_iLevel; }
    void RefreshPlayerName();

    void StartMainStory();
    void StartBonusChapter();
    void PlayStartFadeOut();
    void StartAfterFadeOut();
    void ShowCredits();
    void ExitGame();
    void OnFadeInDone();

    void OnPlay();
    void OnButtonEnter();
    void OnOptions();
    void OnExit();
    void OnSelectPlayer();
    void OnSelectPlayerEnter();
    void OnSelectPlayerLeave();
    void OnExtras();
    void OnMoreGames();

    // The state a "-screen" start number stands for, -1 when the table has none.
    static int StartScreenState(int screen);

    bool m_bBusy = false;
    bool m_bNoSoundShown = false;
    int m_iGhostFrame = 0;
    int m_iSteamIndex = 0;
    float m_fNextSteamTime = 0.0f;
    TOptions m_options;
    TExtras m_extras;
    TMoreGames m_moreGames;
    TLogin m_login;
    TSelPlr m_selPlr;
    TDifficulty m_difficulty;
    TDlgBonus m_dlgBonus;
    bool m_bMainStoryCompleted = false;
    bool m_bBonusChapterCompleted = false;
    bool m_bStartPending = false; // the fade-out ended: start at the next update
    int saveProfileCalls = 0; // how often SaveProfile ran

private:
    // Continues the story of the current save file or opens the difficulty chooser.
    void StartStory();
    void SetLabelsHover(bool on);

    ui::CallbackSet m_callbacks;
};
