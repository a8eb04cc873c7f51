#include "tests/playthrough/Playthrough.h"

#include "tests/support/TestSupport.h"
#include "tools/contentkit/ContentKit.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

namespace fs = std::filesystem;
using playthrough::Result;
using playthrough::RunScript;

namespace {

std::string Describe(const Result& r)
{
    std::string text = r.failure + "\nfinal state " + std::to_string(r.finalState) + "\n";
    for (const std::string& l : r.log)
        text += "  " + l + "\n";
    return text;
}

class Playthrough : public ::testing::TestWithParam<std::string> {};

// Each script starts as a first run: no profiles, no settings, no save of an earlier test.
void FreshUserData()
{
    std::error_code ec;
    fs::remove_all(gvtest::ScratchRoot() / "userdata", ec);
    fs::create_directories(gvtest::ScratchRoot() / "userdata", ec);
}

} // namespace

// Every script of the scripts folder plays through on the generated data.
TEST_P(Playthrough, ScriptPasses)
{
    const fs::path script = fs::path(GV_SCRIPT_DIR) / GetParam();
    FreshUserData();
    const Result r = RunScript(GV_DATA_DIR, gvtest::ReadFile(script), GetParam());
    EXPECT_TRUE(r.passed) << Describe(r);
}

INSTANTIATE_TEST_SUITE_P(Scripts, Playthrough, ::testing::ValuesIn([] {
                             std::vector<std::string> names;
                             for (const auto& e : fs::directory_iterator(GV_SCRIPT_DIR))
                                 if (e.path().extension() == ".play")
                                     names.push_back(e.path().filename().string());
                             std::sort(names.begin(), names.end());
                             return names;
                         }()),
                         [](const auto& info) {
                             std::string n = fs::path(info.param).stem().string();
                             for (char& c : n)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return n;
                         });

// The harness itself: a name the data lack fails the script with that name, and a state
// that never comes fails with the state the game is in.
TEST(PlaythroughHarness, MissingNamesAndStatesFailWithTheName)
{
    const struct {
        const char* script;
        const char* failure;
    } cases[] = {
        {"until-state STATE_KESTOVA_LOGO 4\nclick LOGO_nobody\n", "t.play:2: no widget \"LOGO_nobody\" on screen"},
        {"until-state STATE_KESTOVA_LOGO 4\nexpect-prop LOGO_kestova Colour 1\n",
         "t.play:2: widget \"LOGO_kestova\" has no property Colour"},
        {"until-state STATE_MAIN_MENU 1\n", "t.play:1: state 4 STATE_MAIN_MENU not reached; the game is in"},
        {"wait 0.1\nexpect-state 7\n", "t.play:2: expected state 7 STATE_LOADING, the game is in 1 STATE_INIT"},
        {"teleport 3\n", "t.play:1: unknown command 'teleport'"},
        {"wait 0.1\nuntil-loaded 5\n", "t.play:2: the game shows no loading stage"},
        {"wait 0.1\nexpect-saved GameApp state 11\n", "t.play:2: no save file to read"},
        {"wait 0.1\nexpect-item key\n", "t.play:2: the inventory does not hold \"key\""},
        {"wait 0.1\nclick-at 512\n", "t.play:2: usage: click-at <x> <y>"},
        {"wait 0.1\nreload\n", "t.play:2: reload needs a player profile first"},
        {"profile Ann\nload-save no_such_save.xml\n", "t.play:2: cannot copy the prepared save"},
        {"profile Ann\nload-save harness_first_scene.xml\nexpect-saved Screen_01State/GameApp state 11\n",
         "t.play:3: the save file has no element Screen_01State/GameApp"},
        // The fast menu pauses the game's time: the wait for a state still ends.
        {"until-state STATE_MAIN_MENU 20\nprofile Ann\nload-save route_map_paris_piece.xml\nwait 1\n"
         "click GAMEMENU_L_MENU_button\nuntil-state STATE_MAIN_MENU 3\n",
         "t.play:6: state 4 STATE_MAIN_MENU not reached; the game is in 21 STATE_SCREEN_06P1"},
    };
    for (const auto& c : cases) {
        FreshUserData();
        const Result r = RunScript(GV_DATA_DIR, c.script, "t.play");
        EXPECT_FALSE(r.passed) << c.script;
        EXPECT_EQ(r.failure.rfind(c.failure, 0), 0u) << c.script << "\ngave: " << r.failure;
    }
}

// A save that cannot be written: at a change of scene, at the pause menu's way out (the
// profile save) and as the game ends (quit), on a full disk and in a read-only profile
// folder. The previous save stays byte for byte, no temporary file is left, and the player
// is told once, with the folder and the reason, however many saves fail after it.
TEST(PlaythroughSaveFailure, EveryFailedSaveKeepsTheOldFileAndIsToldOnce)
{
    const struct {
        const char* fault;
        const char* reason;
    } faults[] = {{"full-disk", "File too large"}, {"read-only", "Permission denied"}};
    const struct {
        const char* trigger;
        const char* steps;
    } triggers[] = {
        {"scene change", "click Target_Back\nuntil-state STATE_SCREEN_02 3\nwait 1\n"},
        {"profile save", "click GAMEMENU_L_MENU_button\nwait 0.5\nclick FASTMENU_exit\nuntil-state STATE_MAIN_MENU 5\n"},
        {"quit", "wait 0.5\n"}, // the script's end closes the game in the scene
    };
    for (const auto& f : faults)
        for (const auto& t : triggers) {
            SCOPED_TRACE(std::string(f.fault) + " at " + t.trigger);
            FreshUserData();
            const std::string script = std::string("until-state STATE_MAIN_MENU 20\nprofile Keep\n"
                                                   "load-save dining_car_start.xml\nwait 6\nclick sof_ok\nwait 1\n"
                                                   "fault ") +
                                       f.fault + "\n" + t.steps;
            const Result r = RunScript(GV_DATA_DIR, script, "t.play");
            ASSERT_TRUE(r.passed) << Describe(r);
            ASSERT_TRUE(r.atFault.count("Keep_se.xml"));
            std::map<std::string, std::string> after;
            const fs::path folder = gvtest::ScratchRoot() / "userdata";
            for (const auto& [name, bytes] : r.atFault)
                if (const fs::path p = folder / "Brenquist" / "Gravenmoor - Velmorath CE" / name; fs::exists(p))
                    after[name] = gvtest::ReadFile(p);
            EXPECT_EQ(after, r.atFault);
            EXPECT_EQ(gvtest::ListFolder(folder / "Brenquist" / "Gravenmoor - Velmorath CE").size(), r.atFault.size());
            ASSERT_EQ(r.messages.size(), 1u);
            EXPECT_NE(r.messages[0].find("could not be saved in the folder"), std::string::npos) << r.messages[0];
            EXPECT_NE(r.messages[0].find("Gravenmoor - Velmorath CE"), std::string::npos) << r.messages[0];
            EXPECT_NE(r.messages[0].find(f.reason), std::string::npos) << r.messages[0];
        }
}

// The scripts of scripts/grouped/ run on the data with a group archive added, which makes
// the game show its loading stage.
TEST(PlaythroughGrouped, ScriptsPass)
{
    gvtest::TempDir data;
    contentkit::Manifests m;
    std::string error;
    ASSERT_TRUE(contentkit::ReadManifestFolder(GV_CONTENT_DIR, m, error)) << error;
    m.archives.push_back("newgrp.grp");
    ASSERT_TRUE(contentkit::WriteDataFolder(m, data.Path().string(), error)) << error;
    for (const auto& e : fs::directory_iterator(fs::path(GV_SCRIPT_DIR) / "grouped")) {
        FreshUserData();
        const Result r = RunScript(data.Path().string(), gvtest::ReadFile(e.path()), e.path().filename().string());
        EXPECT_TRUE(r.passed) << Describe(r);
    }
}

// Data without the kestova logo's animation: the game logs the lookup and goes on, the
// harness fails the script with the file's name.
TEST(PlaythroughHarness, DataLackingAnAnimationFailWithItsName)
{
    gvtest::TempDir data;
    contentkit::Manifests m;
    std::string error;
    ASSERT_TRUE(contentkit::ReadManifestFolder(GV_CONTENT_DIR, m, error)) << error;
    ASSERT_TRUE(contentkit::WriteDataFolder(m, data.Path().string(), error)) << error;
    fs::remove(data.Path() / "Logo" / "brenquist" / "animation.xml");
    FreshUserData();
    const Result r = RunScript(data.Path().string(), "until-state STATE_INTRO1 10\n", "t.play");
    EXPECT_FALSE(r.passed);
    EXPECT_NE(r.failure.find("Logo\\brenquist\\animation.xml"), std::string::npos) << r.failure;
}
