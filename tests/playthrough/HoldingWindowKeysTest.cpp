// Keys while a window holds the game, pressed as a player presses them (the window system's
// queue into the application's key path) by a developer profile that the data folder's
// "game.ini" names, as a tester's copy of the game names it: F1, every developer key, Escape
// and Enter change nothing of the game under any window that holds it, and the window keeps
// its own keys. The same keys without a window show that each reaches the game.
#include "tests/scenes/SceneTest.h"

#include <filesystem>
#include <fstream>
#include <regex>

namespace gvtest {
namespace {

namespace fs = std::filesystem;

// Listed under "QuickSaveProfiles": the developer keys and the F1 quick-save.
constexpr const char* kCheater = "Quinn";

constexpr int kVkTab = 0x09, kVkReturn = 0x0D, kVkEscape = 0x1B, kVkSpace = 0x20, kVkF1 = 0x70;

const struct {
    int vk;
    const char* name;
} kKeys[] = {
    {kVkF1, "F1"},         {kVkTab, "Tab"},       {kVkSpace, "Space"}, {'H', "H"},
    {'S', "S"},            {kVkEscape, "Escape"}, {kVkReturn, "Enter"},
};

// The build's data with its "game.ini" naming the developer profile, copied once a run.
const std::string& DataWithADeveloperProfile()
{
    static TempDir copy;
    static const std::string path = [] {
        fs::copy(GV_DATA_DIR, copy.Path(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        std::ofstream(copy.Path() / "game.ini", std::ios::app) << "\n[Developer]\nQuickSaveProfiles=" << kCheater << "\n";
        return copy.Path().string();
    }();
    return path;
}

class HoldingWindowKeys : public SceneTest {
public:
    HoldingWindowKeys() { dataFolder = DataWithADeveloperProfile(); }

protected:
    // Held over a few frames: F1 is looked at while it is down.
    void Press(int vk)
    {
        ws->OnKey(vk, true);
        Frames(3);
        ws->OnKey(vk, false);
        Frames(3);
    }

    // What a key that reaches the game changes.
    struct Game {
        int state = -1;
        bool outlines = false;
        int hints = 0, skips = 0;
        size_t quickSaves = 0;
        size_t left = 0; // things the scene's lists still ask for
        bool foundWindow = false;
        bool operator==(const Game&) const = default;
    };
    Game Now()
    {
        Game g;
        g.state = app->State();
        g.outlines = app->ShowsDebugOutlines();
        g.hints = app->HintManager().forcedHints;
        g.skips = app->HintManager().forcedSkips;
        std::error_code ec;
        static const std::regex quickSave("[0-9]{4}_[0-9]{6}\\.xml");
        for (const auto& e : fs::directory_iterator(app->GetUserDataFolder(), ec))
            g.quickSaves += std::regex_match(e.path().filename().string(), quickSave);
        if (THiddenObjectGame* scene = app->GetScene(app->State()))
            g.left = ListedWidgets(*scene).size();
        g.foundWindow = app->FoundWindow().IsOpen();
        return g;
    }
    static std::string Describe(const Game& g)
    {
        return "state " + std::to_string(g.state) + ", outlines " + std::to_string(g.outlines) + ", hints " +
               std::to_string(g.hints) + ", skips " + std::to_string(g.skips) + ", quick saves " +
               std::to_string(g.quickSaves) + ", things left " + std::to_string(g.left) + ", found window " +
               std::to_string(g.foundWindow);
    }

    // A layout of the folder is loaded and the control of the window is shown.
    bool WindowUp(const std::string& folder, const std::string& control)
    {
        bool loaded = false;
        for (const auto& [key, set] : hxManager::Get()->GetLayouts()) {
            std::string lower = key;
            for (char& c : lower)
                c = char(std::tolower(static_cast<unsigned char>(c)));
            loaded = loaded || (!set.empty() && lower.rfind(folder, 0) == 0);
        }
        return loaded && Visible(control);
    }

    // Every key under the window: the game stays as it was, the window stays up.
    void ExpectKeysReachNothing(const std::string& window, const std::string& folder, const std::string& control)
    {
        ASSERT_TRUE(WindowUp(folder, control)) << window << " is not up";
        for (const auto& key : kKeys) {
            const Game before = Now();
            Press(key.vk);
            EXPECT_TRUE(Now() == before) << key.name << " under " << window << " reached the game: " << Describe(Now())
                                         << ", was " << Describe(before);
            EXPECT_TRUE(WindowUp(folder, control)) << key.name << " under " << window << " closed it";
        }
    }

    // The luggage's find list in the corridor, for the developer profile.
    void Luggage()
    {
        NewGame(1, kCheater);
        SwitchTo(STATE_SCREEN_02H1);
        Seconds(2);
        ASSERT_EQ(app->State(), STATE_SCREEN_02H1);
        ASSERT_GT(Now().left, 0u) << "the luggage asks for nothing";
    }
};

// Without a window each key does what it does for a developer profile: the check below is
// one that would see it.
TEST_F(HoldingWindowKeys, WithoutAWindowEachDeveloperKeyReachesTheGame)
{
    Luggage();
    const struct {
        int vk;
        const char* name;
        std::function<bool(const Game&, const Game&)> did;
    } keys[] = {
        {kVkTab, "Tab", [](const Game& a, const Game& b) { return b.outlines != a.outlines; }},
        {'H', "H", [](const Game& a, const Game& b) { return b.hints == a.hints + 1; }},
        {'S', "S", [](const Game& a, const Game& b) { return b.skips == a.skips + 1; }},
        {kVkF1, "F1", [](const Game& a, const Game& b) { return b.quickSaves == a.quickSaves + 1; }},
        {kVkSpace, "Space", [](const Game& a, const Game& b) { return b.left == 0 && a.left > 0 && b.foundWindow; }},
    };
    for (const auto& k : keys) {
        const Game before = Now();
        Press(k.vk);
        EXPECT_TRUE(k.did(before, Now())) << k.name << ": " << Describe(Now()) << ", was " << Describe(before);
        Seconds(1.2); // a quick-save a second at most
    }
}

// The pause menu and what it opens over the luggage, and the found window its list gives.
TEST_F(HoldingWindowKeys, UnderTheWindowsOverASceneNoKeyReachesTheGame)
{
    Luggage();
    const struct {
        const char* name;
        std::vector<std::string> opening;
        const char* folder;
        const char* control;
        std::vector<std::string> closing;
    } windows[] = {
        {"the pause menu", {"GAMEMENU_L_MENU_button"}, "screen\\fastmenu\\", "FASTMENU_resume", {"FASTMENU_resume"}},
        {"the options", {"GAMEMENU_L_MENU_button", "FASTMENU_options"}, "screen\\options\\", "options_ok",
         {"options_ok", "FASTMENU_resume"}},
        {"the credits", {"GAMEMENU_L_MENU_button", "FASTMENU_credits"}, "screen\\credits\\", "credits_back_button",
         {"credits_back_button", "FASTMENU_resume"}},
        {"the difficulty", {"GAMEMENU_L_MENU_button", "FASTMENU_options", "options_difficulty"}, "screen\\difficulty\\",
         "difficulty_back_button", {"difficulty_back_button", "options_ok", "FASTMENU_resume"}},
    };
    for (const auto& w : windows) {
        SCOPED_TRACE(w.name);
        for (const std::string& c : w.opening) {
            ASSERT_TRUE(Click(c));
            Seconds(0.8);
        }
        ExpectKeysReachNothing(w.name, w.folder, w.control);
        for (const std::string& c : w.closing)
            if (Visible(c)) { // a window may go back to the one it came from, or to the game
                ASSERT_TRUE(Click(c));
                Seconds(0.8);
            }
        ASSERT_FALSE(hxGameClock::IsPaused()) << "the game did not run again after " << w.name;
    }
    // The list done gives its reward in the found window.
    Press(kVkSpace);
    Seconds(1);
    ExpectKeysReachNothing("the found window", "screen\\sceneryobjectsfound\\", "sof_ok");
}

// The tutorial's question over the first scene.
TEST_F(HoldingWindowKeys, UnderTheTutorialsQuestionNoKeyReachesTheGame)
{
    NewGame(1, kCheater);
    SwitchTo(STATE_SCREEN_01);
    Seconds(7);
    ExpectKeysReachNothing("the tutorial's question", "screen\\yesno\\", "YN_No");
    ASSERT_TRUE(Click("YN_No"));
    Seconds(0.5);
    EXPECT_FALSE(WindowUp("screen\\yesno\\", "YN_No"));
}

// The main menu's dialogs: nothing of the menu answers a key, and the login's field keeps its
// own: a name typed and Enter log the player in.
TEST_F(HoldingWindowKeys, UnderTheMainMenusDialogsNoKeyReachesTheMenuAndTheLoginKeepsItsOwn)
{
    for (int i = 0; i < 1200 && app->State() != STATE_MAIN_MENU; ++i)
        Frames(1);
    ASSERT_EQ(app->State(), STATE_MAIN_MENU);
    Seconds(1.5);
    ASSERT_TRUE(WindowUp("screen\\login\\", "Login_button_ok")) << "the login is not up";
    for (const auto& key : kKeys) {
        if (key.vk == kVkReturn)
            continue; // the login's own key, below
        Press(key.vk);
        EXPECT_EQ(app->State(), STATE_MAIN_MENU) << key.name;
        EXPECT_TRUE(WindowUp("screen\\login\\", "Login_button_ok")) << key.name << " closed the login";
    }
    ws->OnText(kCheater);
    Frames(2);
    Press(kVkReturn);
    Seconds(1);
    EXPECT_FALSE(WindowUp("screen\\login\\", "Login_button_ok")) << "Enter did not log the player in";
    EXPECT_EQ(app->Menu()->GetPlayerName(), kCheater);

    const struct {
        const char* name;
        std::vector<std::string> opening;
        const char* folder;
        const char* control;
        std::vector<std::string> closing;
    } dialogs[] = {
        {"the options", {"MENU_options"}, "screen\\options\\", "options_ok", {"options_ok"}},
        {"the credits", {"MENU_options", "options_credits"}, "screen\\credits\\", "credits_back_button",
         {"credits_back_button", "options_ok"}},
        {"the player list", {"MENU_changeplayer"}, "screen\\selectplayer\\", "SelPlr_OK_button", {"SelPlr_OK_button"}},
        {"the exit question", {"MENU_exit"}, "screen\\yesno\\", "YN_No", {"YN_No"}},
        {"the story chooser", {"MENU_play"}, "screen\\dlg_sece\\", "SECE_BackButton", {"SECE_BackButton"}},
        {"the difficulty", {"MENU_play", "SECE_Target_Normal"}, "screen\\difficulty\\", "difficulty_back_button",
         {"difficulty_back_button", "SECE_BackButton"}},
        {"the question before a player is deleted", {"MENU_changeplayer", "SelPlr_Delete_button"}, "screen\\yesno\\",
         "YN_No", {"YN_No", "SelPlr_OK_button"}},
        // The menu's message box, as the main story's end leaves the player there.
        {"the message box", {"=the story's end"}, "screen\\ok\\", "OK_button", {"OK_button"}},
    };
    for (const auto& d : dialogs) {
        SCOPED_TRACE(d.name);
        for (const std::string& c : d.opening) {
            if (c == "=the story's end") {
                app->Menu()->m_bMainStoryCompleted = true;
                app->SwitchState(STATE_NONE, true);
                Frames(1);
                app->SwitchState(STATE_MAIN_MENU, false);
                Seconds(2); // the menu's fade-in
            } else {
                ASSERT_TRUE(Click(c));
            }
            Seconds(1);
        }
        ASSERT_TRUE(WindowUp(d.folder, d.control)) << d.name << " is not up";
        for (const auto& key : kKeys) {
            Press(key.vk);
            EXPECT_EQ(app->State(), STATE_MAIN_MENU) << key.name << " under " << d.name;
            EXPECT_TRUE(WindowUp(d.folder, d.control)) << key.name << " closed " << d.name;
        }
        for (const std::string& c : d.closing)
            if (Visible(c)) {
                ASSERT_TRUE(Click(c));
                Seconds(1);
            }
        EXPECT_FALSE(WindowUp(d.folder, d.control)) << d.name << " did not close";
    }
}

} // namespace
} // namespace gvtest
