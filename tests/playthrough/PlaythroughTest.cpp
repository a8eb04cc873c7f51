#include "tests/playthrough/Playthrough.h"

#include "files/GrpArchive.h"
#include "files/ImageLib.h"
#include "game/GameStates.h"
#include "game/SceneCatalogue.h"
#include "scenes/bonus/Screen_50.h"
#include "scenes/castle/Screen_34.h"
#include "scenes/opening/Screen_04.h"
#include "tests/sound/DamagedSounds.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>
#include <functional>
#include <sys/wait.h>
#include <tinyxml.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <set>
#include <sstream>
#include <vector>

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

// A table case's outcome: an empty failure means the run passes, else it fails with a
// message that begins so.
void ExpectOutcome(const Result& r, const std::string& script, const char* failure)
{
    if (!*failure) {
        EXPECT_TRUE(r.passed) << script << "\n" << Describe(r);
        return;
    }
    EXPECT_FALSE(r.passed) << script;
    EXPECT_EQ(r.failure.rfind(failure, 0), 0u) << script << "\ngave: " << r.failure;
}

class Playthrough : public ::testing::TestWithParam<std::string> {};

// Each script starts as a first run: no profiles, no settings, no save of an earlier test.
void FreshUserData()
{
    std::error_code ec;
    fs::remove_all(gvtest::ScratchRoot() / "userdata", ec);
    fs::create_directories(gvtest::ScratchRoot() / "userdata", ec);
}

struct FailingScript {
    const char* script;
    const char* failure; // how the failure begins
};

// Each script, run on the generated data as a first run, fails as given.
void ExpectFailures(std::span<const FailingScript> cases)
{
    for (const FailingScript& c : cases) {
        FreshUserData();
        const Result r = RunScript(GV_DATA_DIR, c.script, "t.play");
        EXPECT_FALSE(r.passed) << c.script;
        EXPECT_EQ(r.failure.rfind(c.failure, 0), 0u) << c.script << "\ngave: " << r.failure;
    }
}

// A copy of the build's data folder (the kit's output of content/) for a test to change.
void CopyTheData(const fs::path& to)
{
    fs::copy(GV_DATA_DIR, to, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

bool ChainsOtherScripts(const std::string& text)
{
    std::istringstream lines(text);
    for (std::string line, word; std::getline(lines, line);)
        if (std::istringstream(line) >> word && word == "play")
            return true;
    return false;
}

} // namespace

// Every script of the scripts folder plays through on the generated data. Under ASan the
// chapter runs, chains of stretches of other scripts that run there on their own, run plainly
// only (with their restarts): together they cost as much as all the other scripts.
TEST_P(Playthrough, ScriptPasses)
{
    const std::string text = gvtest::ReadFile(fs::path(GV_SCRIPT_DIR) / GetParam());
    if (playthrough::kUnderAsan && ChainsOtherScripts(text))
        GTEST_SKIP() << "a chain of other scripts' stretches: run plainly only";
    FreshUserData();
    const Result r = RunScript(GV_DATA_DIR, text, GetParam());
    EXPECT_TRUE(r.passed) << Describe(r);
}

INSTANTIATE_TEST_SUITE_P(Scripts, Playthrough, ::testing::ValuesIn([] {
                             std::vector<std::string> names;
                             // The main story crosses every chapter: ctest playthrough_main_story
                             // runs it with a limit of its own.
                             for (const auto& e : fs::directory_iterator(GV_SCRIPT_DIR))
                                 if (e.path().extension() == ".play" && e.path().filename() != "main_story.play")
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
    const FailingScript cases[] = {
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
    ExpectFailures(cases);
}

// A line the command table refuses fails with its line and the command's usage: too few or
// too many words, a word outside the command's choices, a command no row names.
// load-save puts a save where the main menu's road does: a save of the bonus chapter's scenes
// into the bonus chapter's file, its flag on, the main story's file finished (the menu says
// 100 %), as a player who came by the menu has it. reload saves
// only in a scene, as the game does: from the main menu it loads back what the scene left,
// never a save of the menu's own state.
TEST(PlaythroughHarness, ABonusSaveLoadsIntoTheBonusFileAndReloadSavesOnlyInAScene)
{
    FreshUserData();
    const std::string script = "until-state STATE_MAIN_MENU 20\nprofile Road\nload-save bonus_hub.xml\n"
                               "wait 6\nexpect-saved GameApp state 89\nclick GAMEMENU_L_MENU_button\nwait 0.6\n"
                               "click FASTMENU_exit\nuntil-state STATE_MAIN_MENU 10\nwait 1.5\nclick MENU_play\n"
                               "wait 0.6\nexpect-prop SECE_GameProgressText Text Game Progress: 100%\nreload\n"
                               "expect-state STATE_SCREEN_52\nexpect-saved GameApp state 89\n";
    const Result r = RunScript(GV_DATA_DIR, script, "bonus_road.play");
    EXPECT_TRUE(r.passed) << Describe(r);
    std::map<std::string, std::string> states, finished; // file name -> its saved state, its SEFinished
    std::error_code ec;
    for (fs::recursive_directory_iterator it(gvtest::ScratchRoot() / "userdata", ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string file = it->path().filename().string();
        if (file != "Road_ce.xml" && file != "Road_se.xml")
            continue;
        TiXmlDocument doc;
        const TiXmlElement* root = doc.LoadFile(it->path().string()) ? doc.FirstChildElement("GameApp") : nullptr;
        states[file] = root && root->Attribute("state") ? root->Attribute("state") : "";
        finished[file] = root && root->Attribute("SEFinished") ? root->Attribute("SEFinished") : "";
    }
    EXPECT_EQ(states["Road_ce.xml"], "89") << Describe(r);
    // The main story's file as the menu's road leaves it: finished in its last scene.
    EXPECT_EQ(states["Road_se.xml"], std::to_string(STATE_SCREEN_35)) << Describe(r);
    EXPECT_EQ(finished["Road_se.xml"], "1") << Describe(r);
}

TEST(PlaythroughHarness, AWrongLineFailsWithItsUsage)
{
    const FailingScript cases[] = {
        {"wait 0.1\nwait\n", "t.play:2: usage: wait <seconds>"},
        {"wait 0.1 0.2\n", "t.play:1: usage: wait <seconds>"},
        {"until-state STATE_MAIN_MENU\n", "t.play:1: usage: until-state <state> <seconds>"},
        {"until-prop 1 LOGO_kestova Visible\n", "t.play:1: usage: until-prop <seconds> <widget> <Property> <value ...>"},
        {"wait 0.1\nreload now\n", "t.play:2: usage: reload"},
        {"focus-back again\n", "t.play:1: usage: focus-back"},
        {"expect-paused 2\n", "t.play:1: usage: expect-paused <0|1>"},
        {"fault loud\n", "t.play:1: usage: fault <full-disk|read-only|none>"},
        {"type\n", "t.play:1: usage: type <text>"},
        {"expect-saved GameApp state\n", "t.play:1: usage: expect-saved <element> <attribute> <value ...>"},
        {"wait 0.1\nwiat 1\n", "t.play:2: unknown command 'wiat' (the commands: wait, until-state, "},
    };
    ExpectFailures(cases);
}

// A chained run: "play" puts another script's stretch in place of the line, from after its
// load-save or its named mark to its end or mark; a failure inside names both lines.
TEST(PlaythroughHarness, PlayChainsAnotherScriptsStretch)
{
    gvtest::TempDir scripts;
    const std::string start = "until-state STATE_MAIN_MENU 20\nprofile Ann\nload-save harness_first_scene.xml\n";
    gvtest::WriteFile(scripts.Path() / "stretch.play",
                      "until-state STATE_MAIN_MENU 20\nprofile Bob\nload-save no_such_save.xml\n"
                      "expect-state STATE_SCREEN_01\nmark on\nwait 0.5\nmark off\nteleport 3\n");
    gvtest::WriteFile(scripts.Path() / "loop.play", "wait 0.1\nplay loop.play\n");
    playthrough::Options options;
    options.scriptsFolder = scripts.Path().string();
    const struct {
        const char* play;
        const char* failure; // empty: the run passes
    } cases[] = {
        {"play stretch.play on off\nexpect-state STATE_SCREEN_01\n", ""},
        {"play stretch.play", "t.play:4>stretch.play:8: unknown command 'teleport'"},
        {"play stretch.play on", "t.play:4>stretch.play:8: unknown command 'teleport'"},
        {"play stretch.play - off\nexpect-state STATE_SCREEN_01\n", ""},
        {"play stretch.play away", "t.play:4: \"stretch.play\" has no mark \"away\""},
        {"play stretch.play off on", "t.play:4: the stretch of \"stretch.play\" is empty"},
        {"play missing.play", "t.play:4: no script \"missing.play\""},
        {"play loop.play", "t.play:4>loop.play:2>loop.play:2>loop.play:2>loop.play:2: plays are nested too deep"},
    };
    for (const auto& c : cases) {
        FreshUserData();
        ExpectOutcome(RunScript(GV_DATA_DIR, start + c.play, "t.play", options), c.play, c.failure);
    }
}

// click-item on a bar of nine things, eight in sight (the cocktail's save: the antidote is
// the ninth): the harness presses the arrow on the item's side until the item shows, then
// takes it; a plain click on a thing out of sight fails, and so do a thing the bar lacks and a
// closed bar, each with the item's name.
TEST(PlaythroughHarness, ClickItemScrollsTheBarToTheItemFirst)
{
    const std::string start =
        "until-state STATE_MAIN_MENU 20\nprofile Bar\nload-save cocktail.xml\nexpect-state STATE_SCREEN_38\nwait 1.5\n";
    const std::string open = start + "click-at 512 755\nwait 0.8\n";
    const struct {
        std::string script;
        const char* failure; // empty: the run passes
    } cases[] = {
        {open + "click inventory_antidot\n", "t.play:8: widget \"inventory_antidot\" is hidden"},
        {open + "click-item inventory_antidot\nexpect-carrying inventory_antidot\n", ""},
        {open + "click GAMEMENU_RArrow\nwait 0.2\nclick-item inventory_champagne\nexpect-carrying inventory_champagne\n", ""},
        {open + "click-item inventory_wine_glass\nexpect-carrying inventory_wine_glass\n", ""},
        {open + "click-item inventory_lens2\n",
         "t.play:8: \"inventory_lens2\" is not in the bar (it holds: inventory_champagne, inventory_gin_bottle,"},
        {start + "click-item inventory_antidot\n",
         "t.play:6: \"inventory_antidot\" did not come into sight: it is thing 9 of 9 in the bar, which shows from "
         "thing 1 (widget \"GAMEMENU_RArrow\" is hidden)"},
    };
    for (const auto& c : cases) {
        FreshUserData();
        ExpectOutcome(RunScript(GV_DATA_DIR, c.script, "t.play"), c.script, c.failure);
    }
}

// The bar's scroll is not saved: after a restart a locked bar shows its first things again,
// so a thing the script had scrolled to is out of sight. click-item finds it all the same.
TEST(PlaythroughHarness, ClickItemFindsTheItemAgainAfterARestart)
{
    const std::string before = "until-state STATE_MAIN_MENU 20\nprofile Bar\nload-save cocktail.xml\n"
                               "expect-state STATE_SCREEN_38\nwait 1.5\nclick-at 512 755\nwait 0.8\n"
                               "click GAMEMENU_lock_open\nwait 0.5\nclick GAMEMENU_RArrow\nwait 2\n";
    playthrough::Options options;
    options.reloadEveryFrames = 60; // a restart in the wait after the scroll
    for (const char* take : {"click", "click-item"}) {
        SCOPED_TRACE(take);
        FreshUserData();
        const Result r = RunScript(GV_DATA_DIR, before + take + " inventory_antidot\nexpect-carrying inventory_antidot\n",
                                   "t.play", options);
        EXPECT_GT(r.reloads, 0);
        EXPECT_EQ(r.passed, std::string(take) == "click-item") << Describe(r);
    }
}

// The pause menu is not saved: a restart while it is open would take away what the script
// clicks next. An open pause menu is no rest for the reload-anywhere mode.
TEST(PlaythroughHarness, NoRestartComesWhileThePauseMenuIsOpen)
{
    const std::string script = "until-state STATE_MAIN_MENU 20\nprofile Bar\nload-save cocktail.xml\n"
                               "expect-state STATE_SCREEN_38\nwait 1.5\nclick GAMEMENU_L_MENU_button\nwait 2\n"
                               "click FASTMENU_resume\nwait 1.5\nexpect-state STATE_SCREEN_38\n";
    playthrough::Options options;
    options.reloadEveryFrames = 30; // due many times over while the menu is open
    FreshUserData();
    const Result r = RunScript(GV_DATA_DIR, script, "t.play", options);
    EXPECT_TRUE(r.passed) << Describe(r);
    EXPECT_GT(r.reloads, 0);
}

// Reload anywhere past a checkpoint: the clock tower's bells are not saved, so a restart in
// the middle of their drags puts them back, and the script drags them again from its
// checkpoint, as a player would. Without the checkpoint the same restarts fail the script.
TEST(PlaythroughHarness, ARestartPastACheckpointRedoesTheStretchFromThere)
{
    const std::string script = gvtest::ReadFile(fs::path(GV_SCRIPT_DIR) / "clock_tower.play");
    std::string without;
    std::istringstream in(script);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("checkpoint", 0) != 0)
            without += line + "\n";
    ASSERT_NE(without, script);
    playthrough::Options options;
    options.reloadEveryFrames = 100; // a restart between every two drags
    for (const bool withCheckpoint : {true, false}) {
        SCOPED_TRACE(withCheckpoint);
        FreshUserData();
        const Result r = RunScript(GV_DATA_DIR, withCheckpoint ? script : without, "clock_tower.play", options);
        EXPECT_EQ(r.passed, withCheckpoint) << Describe(r);
        const bool redone = std::any_of(r.log.begin(), r.log.end(), [](const std::string& l) {
            return l.find("goes on from its checkpoint") != std::string::npos;
        });
        EXPECT_EQ(redone, withCheckpoint);
    }
}

// A restart that lands where the restarted game waits for the player (the music box's
// found window opens again on the load) goes on with the script, whose next lines are the
// player's, instead of waiting out the restart's two-minute limit for a rest that never
// comes. The log's times after a restart are the new game's.
TEST(PlaythroughHarness, ARestartWhereTheGameWaitsForThePlayerGoesOnAtOnce)
{
    playthrough::Options options;
    options.reloadEveryFrames = 600;
    FreshUserData();
    const Result r = RunScript(GV_DATA_DIR, gvtest::ReadFile(fs::path(GV_SCRIPT_DIR) / "dining_car_music_box.play"),
                               "dining_car_music_box.play", options);
    ASSERT_TRUE(r.passed) << Describe(r);
    EXPECT_GT(r.reloads, 3);
    for (size_t i = 0; i + 1 < r.log.size(); ++i)
        if (r.log[i].find("(restart from the save") != std::string::npos) {
            const double resumedAt = std::stod(r.log[i + 1].substr(1));
            EXPECT_LT(resumedAt, 30.0) << r.log[i + 1] << "\n" << Describe(r);
        }
}

// A restart inside the bar's entry cut-scene (the boy's greeting) plays it again on the load;
// the script clicks its skip a few lines on, and the player skips it at once instead of the
// restart waiting the cut-scene out, which would leave the click nothing to reach. Lines without
// input between (a mark, an until-state, a reload, waits) change nothing; the script's click is
// then done, or clicks the skip again where a reload put the cut-scene up anew.
TEST(PlaythroughHarness, AfterARestartTheScriptSkipsTheEntryCutSceneItClicksTheSkipOf)
{
    for (const char* between : {"", "mark greeting\n", "until-state STATE_SCREEN_29 2\nwait 0.5\n", "reload\n"}) {
        SCOPED_TRACE(between);
        FreshUserData();
        const Result r = RunScript(GV_DATA_DIR,
                                   std::string(playthrough::kNewGame) +
                                       "load-save bar.xml\nexpect-state STATE_SCREEN_29\nwait 1\nrestart\n" + between +
                                       "wait 1\nclick Trailer_29_2_skip\nwait 1.5\nclick Target_zoom_2\nwait 1.2\n"
                                       "expect-prop hint_text Text Oh no! Is this coffee poisoned?! It must be that Lady "
                                       "from beauty salon.\n",
                                   "t.play");
        EXPECT_TRUE(r.passed) << Describe(r);
        EXPECT_EQ(r.reloads, 1);
    }
}

// A restart at a change of scene into the lodge hall, before its cut-scene (which ends in the
// hub), plays the cut-scene again on the load, and the load's settling eats into it: with the
// script's click on its skip two seconds on, the cut-scene has run out by then unless the
// player skips it at once, as after any restart. The hub's own restart comes before the
// script's click, which is then done.
TEST(PlaythroughHarness, ARestartAtAChangeOfSceneSkipsTheEntryCutSceneTheScriptClicksTheSkipOf)
{
    playthrough::Options options;
    options.reloadEveryFrames = 1000000; // restarts at the changes of scene only
    FreshUserData();
    const Result r =
        RunScript(GV_DATA_DIR,
                  std::string(playthrough::kNewGame) +
                      "load-save lodge_mosaic.xml\nplay lodge_mosaic_to_the_hub.play - back_in_the_hall\nwait 2\n"
                      "click TRAILER_18_1_skip\nuntil-state STATE_SCREEN_06 3\n",
                  "t.play", options);
    ASSERT_TRUE(r.passed) << Describe(r);
    const auto logged = [&r](const char* text) {
        return std::any_of(r.log.begin(), r.log.end(),
                           [text](const std::string& l) { return l.find(text) != std::string::npos; });
    };
    EXPECT_TRUE(logged("(the restart's cut-scene skipped, for line ")) << Describe(r);
    EXPECT_TRUE(logged("(skipped at the restart already)")) << Describe(r);
}

// What a script's run goes through counts from its first save (--rest-scenes lists it): the
// way there from a new game is not the script's. A restart inside a checkpoint's block would
// go on from the block's start and come to itself again for ever: it is refused, naming the
// block's line.
TEST(PlaythroughHarness, ScenesCountFromTheFirstSaveAndNoRestartStandsInACheckpointBlock)
{
    const std::string start = playthrough::kNewGame;
    const int newGameLines = int(std::count(start.begin(), start.end(), '\n'));
    FreshUserData();
    Result r = RunScript(GV_DATA_DIR, start + "load-save cocktail.xml\nwait 2\n", "t.play");
    ASSERT_TRUE(r.passed) << Describe(r);
    EXPECT_EQ(r.scenesEntered, std::vector<int>{playthrough::ParseState("STATE_SCREEN_38")});
    EXPECT_EQ(r.scenesAtRest.size(), 1u);
    FreshUserData();
    r = RunScript(GV_DATA_DIR, start + "wait 1\ncheckpoint redo\nwait 0.5\nrestart\n", "t.play");
    ExpectOutcome(r, "restart in a checkpoint block",
                  ("t.play:" + std::to_string(newGameLines + 4) + ": a restart inside the checkpoint block of line " +
                   std::to_string(newGameLines + 2))
                      .c_str());
    EXPECT_EQ(r.reloads, 0);
}

// A change of scene inside a checkpoint's block restarts at once, and the block goes on from its
// start in the new scene: here each replay takes the way back again (the upper floor, the hall,
// the street, the hub), each time cut at the same line. The third such cut fails there, naming
// the block, instead of the block replaying for as long as ways lead on.
TEST(PlaythroughHarness, ACheckpointBlockTheRestartsCutThreeTimesAtOneLineFailsNamingIt)
{
    const std::string start = playthrough::kNewGame;
    const int newGameLines = int(std::count(start.begin(), start.end(), '\n'));
    playthrough::Options options;
    options.reloadEveryFrames = 600;
    FreshUserData();
    const Result r = RunScript(GV_DATA_DIR,
                               start + "load-save lodge_upper_floor.xml\nexpect-state STATE_SCREEN_19\nwait 1\n"
                                       "checkpoint hop\nclick Target_Back\nwait 5\ncheckpoint end\n",
                               "t.play", options);
    ExpectOutcome(r, "a block cut at one line",
                  ("t.play:" + std::to_string(newGameLines + 6) + ": the restarts cut the checkpoint block of line " +
                   std::to_string(newGameLines + 4) + " here 3 times")
                      .c_str());
}

// docs/playthroughs.md lists every command a script may use, one line each, in the order of the
// harness's command table: a command added, renamed or given other arguments must be written
// there too.
TEST(PlaythroughDocs, ListEveryScriptCommand)
{
    const fs::path doc = fs::path(GV_SCRIPT_DIR) / ".." / ".." / ".." / "docs" / "playthroughs.md";
    std::istringstream text(gvtest::ReadFile(doc));
    std::vector<std::string> listed;
    bool inList = false;
    for (std::string line; std::getline(text, line);) {
        if (line.rfind("## ", 0) == 0)
            inList = line == "## The script's commands";
        else if (inList && line.rfind("- `", 0) == 0 && line.find('`', 3) != std::string::npos)
            listed.push_back(line.substr(3, line.find('`', 3) - 3));
    }
    const std::vector<std::string> usages = playthrough::ScriptCommandUsages();
    std::string missing, extra;
    for (const std::string& u : usages)
        if (std::find(listed.begin(), listed.end(), u) == listed.end())
            missing += "\n  " + u;
    for (const std::string& l : listed)
        if (std::find(usages.begin(), usages.end(), l) == usages.end())
            extra += "\n  " + l;
    EXPECT_EQ(missing, "") << doc << " lacks under \"## The script's commands\":";
    EXPECT_EQ(extra, "") << doc << " lists commands the harness does not have (or with other arguments):";
    EXPECT_EQ(listed, usages) << "the order of the harness's command table";
}

// A click-while inside a checkpoint block under timed restarts (the guide leafed to its end and
// back, longer than the restarts' interval): each restart takes the script back to the block's
// start, and the block comes to its end. The run is made in a child process that stops at a
// number of log lines far above what it takes, so a run that grows without end fails here.
TEST(PlaythroughHarness, AClickWhileInACheckpointBlockEndsUnderTimedRestarts)
{
    const std::string script = std::string(playthrough::kNewGame) +
                               "load-save cocktail.xml\nwait 1\ncheckpoint leaf\nclick GAMEMENU_L_GUIDE_button\nwait 1\n"
                               "click-while guide_right 80\nwait 0.5\nclick-while guide_left 80\nwait 0.5\n"
                               "click-while guide_close 1\ncheckpoint end\nwait 1\nexpect-absent guide_close\n";
    constexpr size_t kLineLimit = 5000; // the run takes about 900
    FreshUserData();
    int said[2];
    ASSERT_EQ(::pipe(said), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(said[0]);
        playthrough::Options options;
        options.reloadEveryFrames = 300;
        size_t lines = 0;
        options.logLine = [&](const std::string&) {
            if (++lines > kLineLimit)
                ::_exit(3);
        };
        const Result r = RunScript(GV_DATA_DIR, script, "t.play", options);
        const std::string text = std::to_string(r.reloads) + "\n" + (r.passed ? "" : Describe(r));
        (void)!::write(said[1], text.data(), text.size());
        ::_exit(r.passed ? 0 : 1);
    }
    ::close(said[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t got; (got = ::read(said[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, size_t(got));
    ::close(said[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the run ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    ASSERT_NE(WEXITSTATUS(status), 3) << "the run went on past " << kLineLimit << " lines of log without ending";
    EXPECT_EQ(WEXITSTATUS(status), 0) << text;
    EXPECT_GE(std::atoi(text.c_str()), 2) << "the restarts cut the block: " << text;
}

// The reload-anywhere run in parts (what the main story's run is split into): each part
// restarts in its own scenes only, and the parts together make the whole run's restarts, in
// the same states.
TEST(PlaythroughHarness, TheReloadRunsPartsTogetherMakeTheWholeRunsRestarts)
{
    const std::string script = gvtest::ReadFile(fs::path(GV_SCRIPT_DIR) / "corridor_door_to_the_vestibule.play");
    auto restarts = [&](int part, int parts) {
        playthrough::Options options;
        options.reloadEveryFrames = 600;
        options.reloadPart = part;
        options.reloadParts = parts;
        FreshUserData();
        const Result r = RunScript(GV_DATA_DIR, script, "corridor_door_to_the_vestibule.play", options);
        EXPECT_TRUE(r.passed) << Describe(r);
        std::multiset<std::string> states;
        for (const std::string& l : r.log)
            if (const size_t at = l.find("(restart from the save, state "); at != std::string::npos)
                states.insert(l.substr(at));
        EXPECT_EQ(int(states.size()), r.reloads);
        return states;
    };
    const std::multiset<std::string> whole = restarts(0, 1);
    std::multiset<std::string> first = restarts(0, 2), second = restarts(1, 2);
    ASSERT_GE(whole.size(), 3u);
    EXPECT_FALSE(first.empty());
    EXPECT_FALSE(second.empty());
    first.insert(second.begin(), second.end());
    EXPECT_EQ(first, whole);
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
            // What OK does: the game ends at the close, play goes on elsewhere.
            const bool closing = std::string(t.trigger) == "quit";
            EXPECT_EQ(r.messages[0].find("The game ends at OK") != std::string::npos, closing) << r.messages[0];
            EXPECT_EQ(r.messages[0].find("You can play on") != std::string::npos, !closing) << r.messages[0];
            // What the game says after the script's last line began, up to its close, is its
            // save's note at the game's own time (the last line runs 5 s at most); no sound
            // plays as the game closes.
            size_t last = 0;
            for (size_t i = 0; i < r.log.size(); ++i)
                if (r.log[i].find("] game: ") == std::string::npos)
                    last = i;
            ASSERT_LT(last, r.log.size());
            const double lastAt = std::stod(r.log[last].substr(1));
            for (size_t i = last + 1; i < r.log.size(); ++i) {
                EXPECT_NE(r.log[i].find("] game: SaveGame: "), std::string::npos) << r.log[i];
                EXPECT_LE(std::stod(r.log[i].substr(1)), lastAt + 5.0) << r.log[i] << "\n" << Describe(r);
            }
        }
}

// Where the desktop shows no box, the save that fails at Play (a read-only saves folder) is
// said in the game's own box over the intro's cut-scene; the box holds until its OK: the
// cut-scene's end and the first scene's layouts do not take it away, the scene's tutorial
// question comes under it, and it is on the picture there (its text's pixels on the frame). The box names the save's path: the saves folder is
// at a short path and at one that makes the save's 200 characters.
TEST(PlaythroughSaveFailure, TheGamesOwnBoxRaisedAtPlayHoldsIntoTheFirstSceneUntilItsOK)
{
    const std::string save = "/Brenquist/Gravenmoor - Velmorath CE/Auto_se.xml";
    for (const size_t length : {size_t(0), size_t(200)}) {
        gvtest::ScopedUserDataAtLength folder(length, save);
        SCOPED_TRACE("the save at " + (folder.Path() / save.substr(1)).string());
        playthrough::Options options;
        options.desktopBoxes = false;
        // The way to a new game, the saves folder read-only before Play, the intro not skipped.
        std::string script = playthrough::kNewGame;
        const std::string play = "click MENU_play\n", skip = "click INTRO2_skip\nuntil-state STATE_SCREEN_01 2\n";
        ASSERT_NE(script.find(play), std::string::npos);
        ASSERT_NE(script.find(skip), std::string::npos);
        script.insert(script.find(play), "fault read-only\n");
        script.replace(script.find(skip), skip.size(), "until-state STATE_SCREEN_01 30\n");
        const Result r = RunScript(GV_DATA_DIR, script + R"(wait 1
screenshot save_failure_over_the_intro
expect-drawn OK_Text
until-prop 20 YN_TextTutorial Visible 1
wait 1
screenshot save_failure_over_the_first_scene
expect-drawn OK_Text
click OK_button
wait 1
expect-absent OK_Text
click YN_No
wait 1
)",
                                   "t.play", options);
        ASSERT_TRUE(r.passed) << Describe(r);
        ASSERT_EQ(r.messages.size(), 1u) << "the desktop was asked more than once";
        EXPECT_EQ(r.messages[0].find("The game ends at OK"), std::string::npos) << r.messages[0];
    }
}

// The scripts of scripts/grouped/ run on the data with a group archive added, which makes
// the game show its loading stage.
TEST(PlaythroughGrouped, ScriptsPass)
{
    gvtest::TempDir data;
    CopyTheData(data.Path());
    std::string error;
    ASSERT_TRUE(WriteGroupArchive({}, data.Path() / "newgrp.grp", error)) << error;
    for (const auto& e : fs::directory_iterator(fs::path(GV_SCRIPT_DIR) / "grouped")) {
        FreshUserData();
        const Result r = RunScript(data.Path().string(), gvtest::ReadFile(e.path()), e.path().filename().string());
        EXPECT_TRUE(r.passed) << Describe(r);
    }
}

// The data with the logos, the intro's and the main menu's screens and the sounds in one group
// archive, "data.grp" (their loose files gone), `padding` bytes of a first member putting the
// others further in.
void PackTheStartIntoAnArchive(const fs::path& data, const fs::path& scratch, size_t padding)
{
    std::vector<GrpPackRecord> records;
    std::vector<fs::path> packed;
    if (padding) {
        gvtest::WriteFile(scratch / "padding.bin", std::string(padding, 'p'));
        records.push_back({"AAA\\PADDING.BIN", uint32_t(padding), 1, scratch / "padding.bin"});
    }
    for (const char* folder : {"Logo", "screen/Intro1", "screen/mainmenu", "screen/MainMenu", "sounds"}) {
        packed.push_back(data / folder);
        for (const auto& e : fs::recursive_directory_iterator(data / folder)) {
            if (!e.is_regular_file())
                continue;
            std::string name = fs::relative(e.path(), data).string();
            std::replace(name.begin(), name.end(), '/', '\\');
            records.push_back({name, uint32_t(e.file_size()), 1, e.path()});
        }
    }
    std::string error;
    ASSERT_TRUE(WriteGroupArchive(records, data / "data.grp", error)) << error;
    for (const fs::path& p : packed)
        fs::remove_all(p);
}

// That archive changed at a known frame of the intro, before the intro's pictures and the main
// menu's screen are read from it: touched, or replaced by rename with its members at other
// places. The game lists it again and reaches its main menu with every picture, the log
// saying so. (An archive cut short there leaves pictures unread, which this harness fails on:
// changed_archive.sh runs that one.)
TEST(PlaythroughGrouped, AnArchiveChangedDuringTheIntroIsReadAsItNowIs)
{
    gvtest::TempDir data, scratch;
    CopyTheData(data.Path());
    PackTheStartIntoAnArchive(data.Path(), scratch.Path(), 0);
    const fs::path grp = data.Path() / "data.grp";
    const std::string listed = gvtest::ReadFile(grp);
    const struct {
        const char* change;
        std::function<void()> make;
    } rows[] = {
        {"touched",
         [&] { ASSERT_TRUE(gvtest::TouchASecondLater(grp)); }},
        {"replaced by rename, its members at other places",
         [&] {
             gvtest::TempDir again;
             CopyTheData(again.Path());
             PackTheStartIntoAnArchive(again.Path(), scratch.Path(), 4096);
             fs::rename(again.Path() / "data.grp", grp);
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.change);
        gvtest::WriteFile(grp, listed);
        std::mutex mutex;
        std::string log;
        playthrough::Options options;
        options.gameLog = [&](std::string_view text) {
            std::lock_guard<std::mutex> lock(mutex);
            log.append(text);
        };
        bool changed = false;
        options.logLine = [&](const std::string& line) {
            if (!changed && line.find("wait 0.6") != std::string::npos) {
                changed = true;
                row.make();
            }
        };
        FreshUserData();
        const Result r = RunScript(data.Path().string(),
                                   "until-state STATE_INTRO1 20\nwait 0.6\nuntil-state STATE_MAIN_MENU 40\nwait 1\n",
                                   "t.play", options);
        ASSERT_TRUE(changed) << Describe(r);
        EXPECT_TRUE(r.passed) << Describe(r);
        EXPECT_TRUE(r.messages.empty()) << r.messages[0];
        EXPECT_NE(log.find("Group archive " + grp.string() + " changed since the game listed it: it is listed again"),
                  std::string::npos)
            << log;
    }
}

// Data without the kestova logo's animation: the game logs the lookup and goes on, the
// harness fails the script with the file's name, a path of this system.
TEST(PlaythroughHarness, DataLackingAnAnimationFailWithItsName)
{
    gvtest::TempDir data;
    CopyTheData(data.Path());
    ASSERT_TRUE(fs::remove(data.Path() / "Logo" / "brenquist" / "animation.xml"));
    FreshUserData();
    const Result r = RunScript(data.Path().string(), "until-state STATE_INTRO1 10\n", "t.play");
    EXPECT_FALSE(r.passed);
    EXPECT_NE(r.failure.find("Logo/brenquist/animation.xml"), std::string::npos) << r.failure;
}

// Data without the main menu's ghost picture: the game names the picture, the widget and its
// layout, and the harness fails the script with them.
TEST(PlaythroughHarness, DataLackingAPictureFailWithItsName)
{
    gvtest::TempDir data;
    CopyTheData(data.Path());
    ASSERT_TRUE(fs::remove(data.Path() / "screen" / "mainmenu" / "MENU_ghost.png"));
    FreshUserData();
    const Result r = RunScript(data.Path().string(), "until-state STATE_MAIN_MENU 10\nwait 4\n", "t.play");
    EXPECT_FALSE(r.passed);
    EXPECT_NE(r.failure.find("Picture \"screen\\mainmenu\\MENU_ghost\" is missing or unreadable: widget \"MENU_ghost\" "
                             "of screen\\mainmenu\\layout.xml"),
              std::string::npos)
        << r.failure;
}

// A widget of the bar that the main menu looks up (its layout not loaded) renamed in the data
// between two runs of one process, the file's length kept: the second run fails naming it, so
// what the harness keeps of the layouts from one run to the next follows their bytes.
TEST(PlaythroughHarness, ALayoutChangedBetweenRunsIsReadAsItNowIs)
{
    gvtest::TempDir data;
    CopyTheData(data.Path());
    const fs::path layout = data.Path() / "screen" / "GameMenu" / "layout.xml";
    const std::string script = "until-state STATE_MAIN_MENU 10\n";
    FreshUserData();
    const Result before = RunScript(data.Path().string(), script, "t.play");
    ASSERT_TRUE(before.passed) << Describe(before);
    std::string xml = gvtest::ReadFile(layout);
    const std::string declared = "name=\"GAMEMENU_coulisse\"";
    const size_t at = xml.find(declared);
    ASSERT_NE(at, std::string::npos);
    xml.replace(at, declared.size(), "name=\"GAMEMENU_coulissX\"");
    gvtest::WriteFile(layout, xml);
    FreshUserData();
    const Result after = RunScript(data.Path().string(), script, "t.play");
    EXPECT_FALSE(after.passed);
    EXPECT_NE(after.failure.find("the game looked up the widget \"GAMEMENU_coulisse\" and the screen has none"),
              std::string::npos)
        << after.failure;
}

// The main menu's ghost showing a clip that ffmpeg made and a disk damaged (a byte of its
// first page changed): the game draws every frame of the run to the main menu and names the
// clip once, with the decoder's reason, and the run goes on.
TEST(PlaythroughClip, ARefusedClipIsNamedOnceInARunToTheMainMenu)
{
    gvtest::TempDir data;
    CopyTheData(data.Path());
    const fs::path layout = data.Path() / "screen" / "mainmenu" / "layout.xml";
    std::string xml = gvtest::ReadFile(layout);
    const std::string image = "<Image value=\"screen\\mainmenu\\MENU_ghost\" />";
    const size_t at = xml.find(image);
    ASSERT_NE(at, std::string::npos);
    xml.replace(at, image.size(), "<Image value=\"screen\\mainmenu\\ghost.ogg\" />");
    gvtest::WriteFile(layout, xml);
    std::string clip = gvtest::ReadFile(fs::path(GV_CLIPS_DIR) / "yuv420.ogg");
    ASSERT_GT(clip.size(), 60u);
    clip[40] = char(clip[40] ^ 0x20);
    gvtest::WriteFile(data.Path() / "screen" / "mainmenu" / "ghost.ogg", clip);

    std::mutex mutex;
    std::string log;
    playthrough::Options options;
    options.drawEvery = 1; // as the program draws: every update
    options.gameLog = [&](std::string_view text) {
        std::lock_guard<std::mutex> lock(mutex);
        log.append(text);
    };
    FreshUserData();
    const Result r = RunScript(data.Path().string(), "until-state STATE_MAIN_MENU 20\nwait 2\n", "t.play", options);
    ASSERT_TRUE(r.passed) << Describe(r);
    std::vector<std::string> named;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);)
        if (line.find("ghost.ogg") != std::string::npos)
            named.push_back(line);
    ASSERT_EQ(named.size(), 1u) << "lines naming the clip";
    EXPECT_EQ(named, std::vector<std::string>{"Clip \"screen\\mainmenu\\ghost.ogg\" shows no picture: The Ogg page at "
                                              "byte 0 of the video is damaged (its checksum fails)."});
}

// Data without the silent first music track: the game names the file, every other track
// keeps its number, and the harness fails the script as for a missing picture.
TEST(PlaythroughHarness, DataLackingAMusicTrackFailWithItsName)
{
    gvtest::TempDir data;
    CopyTheData(data.Path());
    ASSERT_TRUE(fs::remove(data.Path() / "music" / "empty.ogg"));
    FreshUserData();
    const Result r = RunScript(data.Path().string(), "until-state STATE_MAIN_MENU 10\n", "t.play");
    EXPECT_FALSE(r.passed);
    EXPECT_NE(r.failure.find("Music track 1 (music\\empty.ogg) is missing or unreadable"), std::string::npos)
        << r.failure;
}

// Data whose sounds the game cannot play: a main menu click that is MP3 data named .wav, an
// intro line that is FLAC data, damaged files and kinds the game leaves to other players as the
// click. The game names each file and the harness fails the script with that line, whatever
// it says: the sound layer counts every refusal.
TEST(PlaythroughHarness, DataWithAnUnplayableSoundFailWithItsName)
{
    const std::string toMenu = "until-state STATE_MAIN_MENU 10\nwait 1.5\ntype An7\nclick Login_button_ok\nwait 0.5\n";
    struct Case {
        const char* file;
        std::vector<uint8_t> bytes;
        std::string script;
        std::string said;
    };
    const Case cases[] = {
        {"sounds/click/btn_down.wav", {'I', 'D', '3', 4, 0, 0, 0, 0, 0, 0, 0xFF, 0xFB, 0x90, 0x64},
         toMenu + "click MENU_play\nwait 0.6\n", "Sound sounds\\click\\btn_down.wav: MP3 data cannot be played"},
        {"sounds/voices/LANG00/intro2.ogg", {'f', 'L', 'a', 'C', 0, 0, 0, 34, 0, 0, 0, 0, 0, 0},
         toMenu + "click MENU_play\nwait 0.6\nclick SECE_Target_Normal\nwait 0.5\nclick difficulty_OK_button\n"
                  "until-state STATE_INTRO2 3\nwait 1\n",
         "Sound sounds\\voices\\LANG00\\intro2.ogg: FLAC data cannot be played"},
    };
    std::vector<Case> all(std::begin(cases), std::end(cases));
    // Damaged files as the click's effect, named with what is wrong in them.
    for (const soundtest::DamagedSound& d : soundtest::DamagedSounds())
        all.push_back({"sounds/click/btn_down.wav", d.bytes, toMenu + "click MENU_play\nwait 0.6\n",
                       std::string("Sound sounds\\click\\btn_down.wav: ") + d.reason});
    for (const soundtest::RefusedHead& k : soundtest::RefusedKindHeads())
        all.push_back({"sounds/click/btn_down.wav", k.bytes, toMenu + "click MENU_play\nwait 0.6\n",
                       std::string("Sound sounds\\click\\btn_down.wav: ") + k.kind + soundtest::kKindsPlayed});
    // One copy of the data, each case's file put in and taken back out: a copy a case cost more
    // than its game run.
    gvtest::TempDir data;
    CopyTheData(data.Path());
    for (const Case& c : all) {
        const fs::path file = data.Path() / c.file;
        ASSERT_TRUE(fs::exists(file)) << c.file;
        const std::string original = gvtest::ReadFile(file);
        gvtest::WriteFile(file, std::string(c.bytes.begin(), c.bytes.end()));
        FreshUserData();
        const Result r = RunScript(data.Path().string(), c.script, "t.play");
        gvtest::WriteFile(file, original);
        EXPECT_FALSE(r.passed) << c.said;
        EXPECT_NE(r.failure.find(std::string("a sound the game does not play whole: ") + c.said), std::string::npos)
            << r.failure;
    }
}

// Losing the focus: in a scene the pause menu opens and a carried item goes back to the bar
// first; with the HUD hidden, the found window or the options open, or in the main menu,
// only the game clock stops. Coming back runs the clock again unless the pause menu holds it.
TEST(PlaythroughFocus, LosingTheFocusPausesAsTheScreenAllows)
{
    const std::string toMenu = "until-state STATE_MAIN_MENU 20\nprofile Focus\n";
    const struct {
        const char* situation;
        std::string script;
    } cases[] = {
        {"a scene, an item at the cursor",
         toMenu + "load-save corridor_book.xml\nwait 6\nclick-at 512 760\nwait 0.5\nclick inventory_corkscrew\n"
                  "expect-carrying inventory_corkscrew\nfocus-lost\nwait 0.5\nexpect-carrying nothing\n"
                  "expect-item inventory_corkscrew\nexpect-paused 1\nexpect-prop FASTMENU_back Visible 1\n"
                  "focus-back\nwait 0.2\nexpect-paused 1\nclick FASTMENU_resume\nwait 0.5\nexpect-paused 0\n"},
        {"the HUD hidden (the opening cut-scene)",
         toMenu + "load-save harness_first_scene.xml\nwait 1\nfocus-lost\nwait 0.2\nexpect-paused 1\n"
                  "expect-absent FASTMENU_back\nfocus-back\nwait 0.2\nexpect-paused 0\n"},
        {"the found window open",
         toMenu + "load-save dining_car_start.xml\nwait 6\nfocus-lost\nwait 0.2\nexpect-paused 1\n"
                  "expect-absent FASTMENU_back\nfocus-back\nwait 0.2\nexpect-paused 0\nclick sof_ok\n"},
        {"the options open over a scene",
         toMenu + "load-save dining_car_start.xml\nwait 6\nclick sof_ok\nwait 1\nclick GAMEMENU_L_MENU_button\n"
                  "wait 0.5\nclick FASTMENU_options\nwait 0.5\nfocus-lost\nwait 0.2\nexpect-paused 1\n"
                  "focus-back\nwait 0.2\nclick options_ok\nwait 0.5\nexpect-paused 0\n"},
        {"the main menu",
         "until-state STATE_MAIN_MENU 20\nwait 1\nfocus-lost\nwait 0.2\nexpect-paused 1\nexpect-absent FASTMENU_back\n"
         "focus-back\nwait 0.2\nexpect-paused 0\n"},
    };
    for (const auto& c : cases) {
        FreshUserData();
        const Result r = RunScript(GV_DATA_DIR, c.script, "focus.play");
        EXPECT_TRUE(r.passed) << c.situation << "\n" << Describe(r);
    }
}

// A widget the game looks up by name and the data lack fails the script with its name,
// unless the script allows the miss.
TEST(PlaythroughHarness, AWidgetTheGameLooksUpInVainFailsTheScript)
{
    gvtest::TempDir data;
    CopyTheData(data.Path());
    int removed = 0;
    for (const auto& e : fs::recursive_directory_iterator(data.Path())) {
        TiXmlDocument doc;
        if (e.path().extension() != ".xml" || !doc.LoadFile(e.path().string()) || !doc.RootElement())
            continue;
        const int before = removed;
        TiXmlElement* root = doc.RootElement();
        for (TiXmlElement *w = root->FirstChildElement("Widget"), *next = nullptr; w; w = next) {
            next = w->NextSiblingElement("Widget");
            const char* name = w->Attribute("name");
            if (name && std::string(name) == "gamemenu_centraltext" && root->RemoveChild(w))
                ++removed;
        }
        if (removed > before) {
            ASSERT_TRUE(doc.SaveFile(e.path().string())) << e.path();
        }
    }
    ASSERT_GT(removed, 0);
    const std::string script = gvtest::ReadFile(fs::path(GV_SCRIPT_DIR) / "luggage_first_visit.play");
    FreshUserData();
    Result r = RunScript(data.Path().string(), script, "luggage_first_visit.play");
    EXPECT_FALSE(r.passed);
    EXPECT_NE(r.failure.find("looked up the widget \"gamemenu_centraltext\""), std::string::npos) << r.failure;

    FreshUserData();
    r = RunScript(data.Path().string(), "allow-missing gamemenu_centraltext\n" + script, "allowed.play");
    EXPECT_TRUE(r.passed) << Describe(r);
}

// The gallery: one picture of each screen and dialog the scripts of the gallery folder
// reach, named by screen (scripts/gallery keeps them in a folder of one's choice).
TEST(PlaythroughGallery, EveryScreenIsPictured)
{
    const char* wanted = std::getenv("GV_GALLERY_DIR");
    gvtest::TempDir scratch;
    const fs::path folder = wanted && *wanted ? fs::path(wanted) : scratch.Path();
    setenv("GV_GALLERY_DIR", folder.string().c_str(), 1);
    std::vector<std::string> shots;
    for (const auto& e : fs::directory_iterator(fs::path(GV_SCRIPT_DIR) / "gallery")) {
        const std::string text = gvtest::ReadFile(e.path());
        std::istringstream lines(text);
        for (std::string word, line; std::getline(lines, line);)
            if (std::istringstream(line) >> word && word == "screenshot")
                shots.push_back(line.substr(line.find(word) + word.size() + 1));
        FreshUserData();
        const Result r = RunScript(GV_DATA_DIR, text, e.path().filename().string());
        EXPECT_TRUE(r.passed) << Describe(r);
    }
    if (!(wanted && *wanted))
        unsetenv("GV_GALLERY_DIR");
    // Every screen a player meets early, each once under its own name.
    EXPECT_GE(shots.size(), 25u);
    EXPECT_EQ(std::set<std::string>(shots.begin(), shots.end()).size(), shots.size());
    // What a reviewer looks at: no picture is a cover of pure white, nor mostly one colour
    // other than the black of a black screen.
    for (const std::string& name : shots) {
        const fs::path file = folder / (name + ".png");
        EXPECT_TRUE(fs::exists(file)) << name;
        const std::string bytes = gvtest::ReadFile(file);
        std::unique_ptr<ImageLib::Image> picture(
            ImageLib::DecodePNG(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
        if (!picture)
            continue;
        std::map<uint32_t, long> colours;
        const long total = long(picture->width) * picture->height;
        for (long i = 0; i < total; ++i)
            ++colours[picture->bits[i] & 0xFFFFFFu];
        const long white = colours[0xFFFFFFu];
        EXPECT_LE(white * 100, total * 3) << name << ": " << white * 100 / total << " % of the picture is pure white";
        for (const auto& [colour, count] : colours)
            EXPECT_TRUE(colour == 0 || count * 10 <= total * 9)
                << name << ": " << count * 100 / total << " % of the picture is the colour " << std::hex << colour;
    }
}

// The difficulty chosen for a new game reaches the scenes: at difficulty 1 a pickable shows
// its sparkle and a burst of misses never locks the cursor; at 2 and 3 the seventh click
// within two seconds is swallowed.
TEST(PlaythroughDifficulty, SparklesAndMissClickLockFollowTheChoice)
{
    const struct {
        int level;
        const char* sparkle;   // the scoop's sparkle in the dining car's zoom 1
        const char* bootAnswer; // the answer to the click that follows six misses
    } cases[] = {{1, "1", "This boot would be perfect with a bow."}, {2, "0", ""}, {3, "0", ""}};
    for (const auto& c : cases) {
        const std::string level = std::to_string(c.level);
        std::string script = "until-state STATE_MAIN_MENU 6\nwait 1.5\ntype Level" + level +
                             "\nclick Login_button_ok\nwait 0.5\nclick MENU_play\nwait 0.6\n"
                             "click SECE_Target_Normal\nwait 0.5\nclick difficulty_checkbox_" + level +
                             "\nclick difficulty_OK_button\nuntil-state STATE_INTRO2 3\nclick INTRO2_skip\n"
                             "until-state STATE_SCREEN_01 2\nreload\n" // the profile keeps the level
                             "load-save dining_car_start.xml\nexpect-state STATE_SCREEN_03\nwait 6\nclick sof_ok\nwait 1\n"
                             "click Target_zoom_1\nwait 1\n"
                             "expect-prop z1_Particle_scoop Visible " + c.sparkle + "\n"
                             "load-save luggage_first_visit.xml\nexpect-state STATE_SCREEN_02H1\nwait 1.2\n";
        for (int i = 0; i < 6; ++i)
            script += "click-at 500 600\n";
        script += "click Target_u_boot\nexpect-prop hint_text Text " + std::string(c.bootAnswer) + "\n";
        FreshUserData();
        const Result r = RunScript(GV_DATA_DIR, script, "difficulty" + level + ".play");
        EXPECT_TRUE(r.passed) << Describe(r);
    }
}

// ---- the autoplayer ----

namespace {

// The closed arena with a planted fault: its hint says there is nothing to do although the
// hideout's list still waits behind its way.
class TMuteArena : public TScreen_50 {
public:
    bool MakeHint() override
    {
        HintNothingToDo();
        return false;
    }
};

THiddenObjectGame* NewMuteArena()
{
    return new TMuteArena();
}


// The well (no way back up) once the hook holds, with nothing left to do, neither in it nor
// behind its ways.
class TDoneWell : public TScreen_34 {
public:
    bool MakeHint() override
    {
        HintNothingToDo();
        return false;
    }
    bool HasPendingActions(std::vector<int>&) override { return false; }
};

THiddenObjectGame* NewDoneWell()
{
    return new TDoneWell();
}

// The coal wagon whose load forgets that the oiler was picked: it lies in the sand again.
class TForgetfulWagon : public TScreen_04 {
public:
    void LoadState(bool flagsOnly) override
    {
        TScreen_04::LoadState(flagsOnly);
        for (TPickableObject& p : Pickables())
            if (p.widgetName == "z3_empty_oiler")
                p.bVisible = true;
    }
};

THiddenObjectGame* NewForgetfulWagon()
{
    return new TForgetfulWagon();
}

} // namespace

// A thing picked before a restart that lies in the scene to be picked again after it (a load
// that forgets the pick, planted in the coal wagon) fails the run at that restart, naming it,
// instead of the autoplayer picking it again and again.
TEST(PlaythroughHarness, ARestartThatPutsBackAPickedThingFailsNamingIt)
{
    FreshUserData();
    playthrough::Options options;
    options.afterSceneInstall = [] {
        std::vector<TSceneEntry> entries = GetSceneCatalogue();
        for (TSceneEntry& e : entries)
            if (e.state == STATE_SCREEN_04)
                e.create = &NewForgetfulWagon;
        SetSceneCatalogue(std::move(entries));
    };
    const std::string start = playthrough::kNewGame;
    const int newGameLines = int(std::count(start.begin(), start.end(), '\n'));
    const Result r = RunScript(GV_DATA_DIR,
                               start + "load-save story_coal_wagon_kept.xml\nwait 1\nclick Target_zoom_3\nwait 1\n"
                                       "click-at 240 560\nwait 0.8\nclick-item inventory_scoop\n"
                                       "click z3_Target_use_scoop\nclick z3_Target_use_scoop\nclick z3_Target_use_scoop\n"
                                       "click z3_Target_use_scoop\nclick z3_empty_oiler\nwait 1\nrestart\nwait 1\n",
                               "t.play", options);
    ExpectOutcome(r, "the oiler put back",
                  ("t.play:" + std::to_string(newGameLines + 14) +
                   ": after the restart z3_empty_oiler, picked before it, lies in Screen_04 (state 16 "
                   "STATE_SCREEN_04) to be picked again (the bar holds inventory_empty_oiler)")
                      .c_str());
}

// "Nothing to do here now..." in a scene without a way back, with no work behind its ways, is
// no lock: the player leaves by the map to a place with work, else by the way on, and so does
// the autoplayer, instead of failing there.
TEST(PlaythroughHarness, AutoplayerLeavesASceneWithoutAWayBackWhereNothingIsLeftByTheMapOrTheWayOn)
{
    FreshUserData();
    playthrough::Options options;
    options.afterSceneInstall = [] {
        std::vector<TSceneEntry> entries = GetSceneCatalogue();
        for (TSceneEntry& e : entries)
            if (e.state == STATE_SCREEN_34)
                e.create = &NewDoneWell;
        SetSceneCatalogue(std::move(entries));
    };
    const Result r = RunScript(GV_DATA_DIR, std::string(playthrough::kNewGame) +
                                                "load-save story_chapter_9_start.xml\nwait 2.5\nclick Target_zoom_1\n"
                                                "wait 0.6\nmove-at 512 755\nwait 0.8\nclick inventory_grappling_hook\n"
                                                "click z1_Target_use_grappling_hook\nwait 3\nfinish chapter 30\n",
                               "t.play", options);
    EXPECT_EQ(r.failure.find("the hint has no target in Screen_34"), std::string::npos) << Describe(r);
    const auto logged = [&r](const char* text) {
        return std::any_of(r.log.begin(), r.log.end(),
                           [text](const std::string& l) { return l.find(text) != std::string::npos; });
    };
    EXPECT_TRUE(logged("(nothing to do here")) << Describe(r);
    // It left the well: a hint asked in another scene.
    EXPECT_TRUE(logged("hint in Screen_35") || logged("(the map to Screen_")) << Describe(r);
}

// A hint without a target while work remains stops the autoplayer: the failure names the
// scene, the hint and where the work is.
TEST(PlaythroughHarness, AutoplayerFailsNamingTheSceneWhenAHintHasNoTargetWhileWorkRemains)
{
    FreshUserData();
    playthrough::Options options;
    options.afterSceneInstall = [] {
        std::vector<TSceneEntry> entries = GetSceneCatalogue();
        for (TSceneEntry& e : entries)
            if (e.state == STATE_SCREEN_50)
                e.create = &NewMuteArena;
        SetSceneCatalogue(std::move(entries));
    };
    const Result r = RunScript(GV_DATA_DIR, std::string(playthrough::kNewGame) + "load-save frozen_room.xml\nwait 1\nfinish chapter\n",
                               "t.play", options);
    ASSERT_FALSE(r.passed) << Describe(r);
    EXPECT_NE(r.failure.find("the hint has no target in Screen_50 "), std::string::npos) << r.failure;
    EXPECT_NE(r.failure.find("Nothing to do here now..."), std::string::npos) << r.failure;
    // The hideout's list is walked through the arena, its parent.
    EXPECT_NE(r.failure.find("work remains (own work in Screen_50)"), std::string::npos) << r.failure;
    // The same save without the fault goes on past the arena.
    FreshUserData();
    const Result plain = RunScript(GV_DATA_DIR, std::string(playthrough::kNewGame) + "load-save frozen_room.xml\nwait 1\nfinish chapter 40\n",
                                   "t.play");
    EXPECT_EQ(plain.failure.find("the hint has no target"), std::string::npos) << plain.failure;
}

// The autoplayer's hands with the bar open in the coal wagon (its things side by side there):
// a thing on the cursor goes back to the bar without another being taken in its place, and a
// use that keeps its thing on the cursor (four scoops of sand) is made until the scene stops
// moving on.
TEST(PlaythroughHarness, AutoplayerLetsGoOfThingsAndKeepsUsingOneThatStaysOnTheCursor)
{
    struct Case {
        const char* before; // what the player does before the autoplayer takes over
        const char* budget;
        std::vector<const char*> saved; // in the save at the end
    };
    const Case cases[] = {
        // The first hint is the lens on the wagon, with the tweezers still on the cursor.
        {"click-item inventory_tweezers\nexpect-carrying inventory_tweezers\n", "12", {"m_bSS1Used=\"1\""}},
        {"click Target_zoom_3\nwait 1.5\n", "25", {"m_iScoopUsed=\"4\"", "m_bEmptyOilerTaken=\"1\""}},
    };
    for (const Case& c : cases) {
        FreshUserData();
        const std::string script = std::string(playthrough::kNewGame) +
                                   "load-save coal_wagon_start.xml\nwait 1.5\nclick-at 512 760\nwait 1\n" + c.before +
                                   "finish chapter " + c.budget + "\n";
        const Result r = RunScript(GV_DATA_DIR, script, "t.play");
        // The wagon has more to do than the budget allows: the run ends there, with the save.
        EXPECT_NE(r.failure.find("ran past its budget"), std::string::npos) << c.before << Describe(r);
        for (const char* s : c.saved)
            EXPECT_NE(r.saveAtEnd.find(s), std::string::npos) << c.before << s;
        EXPECT_NE(r.saveAtEnd.find("inventory_tweezers"), std::string::npos) << c.before;
    }
}

// Prepared saves are written at rest: a save made during the hint's recharge starts its
// scripts (and whoever explores from it) with a button that does nothing for seconds.
TEST(PlaythroughSaves, NoPreparedSaveIsWrittenDuringTheHintsRecharge)
{
    for (const char* folder : {GV_SAVES_DIR, GV_SAVES_DIR "/../explore_saves"}) {
        std::error_code ec;
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            TiXmlDocument doc;
            ASSERT_TRUE(doc.LoadFile(it->path().string().c_str())) << it->path();
            const TiXmlElement* root = doc.FirstChildElement("GameApp");
            const TiXmlElement* hints = root ? root->FirstChildElement("HintManager") : nullptr;
            if (!hints)
                continue;
            EXPECT_EQ(hints->Attribute("m_fLastHintUse"), nullptr) << it->path();
            EXPECT_STRNE(hints->Attribute("m_bHintAvailable"), "0") << it->path();
        }
    }
}

namespace playthrough {
namespace {

// While the pause menu holds the game, click-beside clicks points it does not cover, each
// reaching nothing; with no window up it clicks nothing. Out of the sanitizer runs, as the
// harness's other tests.
TEST(PlaythroughHarness, ClicksBesideAWindowThatHoldsTheGameReachNothing)
{
    FreshUserData();
    const std::string script = "until-state STATE_MAIN_MENU 20\nprofile Beside\nload-save ritual_hall.xml\n"
                               "wait 1.5\nclick-beside 3\nclick GAMEMENU_L_MENU_button\nwait 1\nclick-beside 3\n"
                               "click FASTMENU_resume\nwait 0.6\nexpect-paused 0\n";
    const Result r = RunScript(GV_DATA_DIR, script, "beside.play");
    EXPECT_TRUE(r.passed) << Describe(r);
    int clicks = 0;
    bool menuUp = false;
    for (const std::string& line : r.log) {
        menuUp = menuUp || line.find("click GAMEMENU_L_MENU_button") != std::string::npos;
        if (line.find("click-at") != std::string::npos) {
            EXPECT_TRUE(menuUp) << "a click beside while no window was up: " << line;
            ++clicks;
        }
    }
    EXPECT_EQ(clicks, 3) << Describe(r);
}

// click-beside's points spread over the whole window, the bands beside the picture where the
// HUD's side buttons stand included, and come from the run's seed: the same seed, the same
// points; another seed, others.
TEST(PlaythroughHarness, ClicksBesideAWindowCoverTheWholeWindowFromTheRunsSeed)
{
    const std::string script = "until-state STATE_MAIN_MENU 20\nprofile Beside\nload-save ritual_hall.xml\n"
                               "wait 1.5\nclick GAMEMENU_L_MENU_button\nwait 1\nclick-beside 30\n"
                               "click FASTMENU_resume\nwait 0.6\nexpect-paused 0\n";
    auto points = [&](uint32_t seed) {
        FreshUserData();
        playthrough::Options options;
        options.seed = seed;
        const Result r = RunScript(GV_DATA_DIR, script, "beside.play", options);
        EXPECT_TRUE(r.passed) << Describe(r);
        std::vector<std::pair<int, int>> out;
        for (const std::string& line : r.log)
            if (const size_t at = line.find("click-at "); at != std::string::npos) {
                std::istringstream words(line.substr(at + 9));
                int x = 0, y = 0;
                words >> x >> y;
                out.push_back({x, y});
            }
        return out;
    };
    const auto first = points(7);
    ASSERT_GE(first.size(), 20u);
    int left = 0, right = 0;
    for (const auto& [x, y] : first) {
        left += x < 0;
        right += x > 1023;
    }
    EXPECT_GT(left, 0) << "no click left of the picture";
    EXPECT_GT(right, 0) << "no click right of the picture";
    EXPECT_EQ(points(7), first) << "the same seed clicked other points";
    EXPECT_NE(points(8), first) << "another seed clicked the same points";
}

// click-beside makes every click asked or fails its line naming how many points it found.
// Over the credits, whose whole picture is their way back, the only points beside them lie in
// the bands beside the picture on a wide screen (its tries grow with the count); a 4:3
// picture, the game's own switch, leaves none.
TEST(PlaythroughHarness, ClicksBesideTheCreditsAreAllMadeOrTheLineFailsNamingTheCount)
{
    struct Case {
        const char* screen;
        const char* commandLine;
        std::string failure; // "" when every click is made
    };
    const Case cases[] = {
        {"a wide screen", "", ""},
        {"a 4:3 picture", "-4:3",
         "credits_beside.play:9: click-beside 16 found 0 points beside the controls of screen\\credits\\layout.xml in "
         "640 tries, fewer than the clicks asked"},
    };
    const std::string script = "until-state STATE_MAIN_MENU 20\nwait 1.5\ntype Beside\nclick Login_button_ok\n"
                               "click MENU_options\nwait 0.5\nclick options_credits\nwait 1\nclick-beside 16\n"
                               "expect-prop CREDITS_back Visible 1\nclick credits_back_button\nwait 0.5\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screen);
        FreshUserData();
        playthrough::Options options;
        options.seed = 11;
        options.commandLine = c.commandLine;
        // The credits' placeholder picture is one colour: alone on a 4:3 frame it fills it, which
        // the frame check would fail before the line under test.
        options.frameCheck = c.failure.empty();
        const Result r = RunScript(GV_DATA_DIR, script, "credits_beside.play", options);
        int clicks = 0;
        bool creditsUp = false;
        for (const std::string& line : r.log) {
            creditsUp = creditsUp || line.find("click options_credits") != std::string::npos;
            clicks += creditsUp && line.find("click-at ") != std::string::npos;
        }
        if (c.failure.empty()) {
            EXPECT_TRUE(r.passed) << Describe(r);
            EXPECT_EQ(clicks, 16) << Describe(r);
        } else {
            EXPECT_EQ(r.failure, c.failure) << Describe(r);
            EXPECT_EQ(clicks, 0) << Describe(r);
        }
    }
}

} // namespace
} // namespace playthrough
