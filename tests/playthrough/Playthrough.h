#pragma once
// The play-through harness: runs the real GameApp headless on a data folder with the fake
// clock and plays a script against it. A script is a data file, one command a line:
//
//   until-state <state> <seconds>     run until the game is in the state (fails after seconds of
//                                     game time or of the clock, whichever ends first)
//   wait <seconds>                    run for seconds (clock time: they pass in a paused game too)
//   until-prop <seconds> <widget> <Property> <value ...>   run until the widget's property has
//                                     the value (fails after seconds of the clock)
//   until-loaded <seconds>            wait, in real time and without running frames, until
//                                     the loading stage has read everything (fails after seconds)
//   expect-state <state>
//   click <widget>                    move to the widget's centre, press and release there
//   click-at <x> <y>                  the same at layout coordinates
//   click-item <inventory widget>     click an item of the open bar, pressing the bar's arrow on
//                                     its side first, once a move, until it is in sight
//   try-item <inventory widget>       the same, but a thing not in the bar or out of reach is let be
//   drag <widget> <widget>            press on the first, move in steps, release on the second
//   drag-by <widget> <dx> <dy>        press where a click reaches the widget, move by (dx, dy) in steps, release
//   drag-at <x> <y> <x> <y>           the same from one layout point to another
//   move-at <x> <y>                   move the mouse to layout coordinates, no press
//   click-with <Property> <value> <widget ...>   click the first widget whose property is value
//   key <key>                         press and release (a number or SPACE, ESCAPE, RETURN, F1..F12;
//                                     ALT+<key> with Alt held)
//   type <text ...>                   text input to the widget with the keyboard focus
//   expect-prop <widget> <Property> <value ...>
//   expect-item <name>                the inventory holds the item (by its inventory widget name)
//   expect-saved <element> <attribute> <value ...>   in the current save file; the element
//                                     may be a path (Screen_02H1State/HiddenObjectGame)
//   profile <name>                    the current player profile (its save file and settings)
//   load-save <file>                  play on from a prepared save of the saves folder (a copy
//                                     becomes the profile's save, the bonus chapter's with its
//                                     flag for a save of that chapter's scenes and the main
//                                     story finished, as the menu's road; the game resumes
//                                     its state)
//   reload                            save the game (in a scene: the game saves nowhere else)
//                                     and load it back, as a restart would
//   focus-lost / focus-back           another program takes the focus / the game gets it back
//   expect-absent <widget>            no widget of the name is loaded
//   expect-top <x> <y> <widget>       the widget a click at the point reaches (and so the
//                                     one drawn on top there)
//   expect-paused <0|1>               the game clock stands still / runs
//   expect-carrying <widget|nothing>  what hangs at the game cursor
//   expect-setting <key> <value ...>  a key of the profile's settings file (section "Game")
//   expect-windowed <0|1>             the game runs in a window / full screen
//   expect-drawn <label>              a frame is drawn; the label's box holds pixels of its colour
//   allow-missing <widget>            the game may look the widget up and not find it
//   screenshot <name>                 with GV_GALLERY_DIR set, the frame as <name>.png there
//   play <script> [<from> [<to>]]     the lines of another script of the scripts folder: from
//                                     after its mark <from> (none or "-": after its first
//                                     load-save, else its start) to its mark <to> (else its
//                                     end). A long run chains the chapters' stretches so; each
//                                     stretch has a script's time limit
//   mark <name>                       a place where a play of this script starts or stops
//   checkpoint <name>                 what the script does from here on the game does not save
//                                     (a puzzle's moves under way): a restart of the
//                                     reload-anywhere mode after this line makes the script go
//                                     on from here again, as the player would redo it. It holds
//                                     until "checkpoint end", the next checkpoint or the end of
//                                     a played stretch; elsewhere it does nothing. A block the
//                                     restarts cut at the same line three times fails there
//   fault <full-disk|read-only|none>  from here on every write fails as on a full disk, or the
//                                     user data folder is read-only; the folder's files as they
//                                     are now go to the result. The fault lasts until "fault
//                                     none" or until the game has ended (its last save included)
//   finish <chapter|story|bonus> [game seconds]   the autoplayer: plays as a player who always
//                                     takes the hint (asked as the HUD's button asks, without its
//                                     recharge) until the end of the current chapter, of the main
//                                     story or the bonus chapter's credits ("Nothing to do here
//                                     now..." where no work lies behind the scene's ways: the way
//                                     back, else the map to a place with work, else another way
//                                     out); fails naming the scene, its pending work and the last
//                                     hint when the hint has no target, loops, or the game seconds
//                                     (1800 / 12000) run out, and naming the round when timed
//                                     restarts cut it at the same place again and again
//   detour <seed> <count>             count random actions of a wandering player (hot spots, things
//                                     on wrong spots, puzzles skipped, the menu, the guide leafed to
//                                     each end (closed, or left open through the main menu), the
//                                     journal leafed to each end, the pause menu to the main menu and
//                                     back through Play, the pause menu and the options with clicks
//                                     at random points beside them, map walks, restarts at random
//                                     moments, a restart inside the next finish)
//   click-beside <count>              while a window holds the game, click count random points of
//                                     the whole window (the side bands beyond the picture too)
//                                     but its controls, from the run's seed (nothing while none
//                                     holds it); fails naming how many points it found when its
//                                     tries, 40 for each click, find fewer
//   click-while <widget> <count>      click the widget, 0.4 s apart, while a click reaches it (at
//                                     most count times)
//   map-to-work                       with the chapter map open, the first place it offers where
//                                     work is left (the map closed when none is)
//   menu-trip                         the pause menu's way to the main menu and back through Play
//                                     (nothing when the menu button is out of reach)
//   restart                           a restart of the game here and now (as reload-anywhere makes
//                                     them, inside zooms and cut-scenes too); fails when the bar
//                                     does not come back whole. Any restart fails when a thing
//                                     picked before it lies in the scene to be picked again
//
// While a window holds the game (the pause menu, the options, a box, the found window, a
// dialog of the main menu), every press the harness makes that reaches a widget outside it
// fails the run, naming both, and so does every checked frame on which a visible control of the
// topmost such window is covered by a widget drawn after it (judged on the picture: drawn again
// without that widget, the control's pixels change).
// A line with another number of words than its command takes fails with the command's usage.
// States are numbers or their names (STATE_MAIN_MENU). Input goes through the window
// system's queue like a player's. A widget, animation, layout, sound or text that the game
// or the script looks up and the data lack fails the script with its name (a widget the
// game looks up by name that no layout of the data declares, too, unless the script allows
// it). With
// GV_PLAYTHROUGH_TRACE set, the game time and state go to stderr once a game second.
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace playthrough {

// Whether this build runs under AddressSanitizer, where a run costs several times its plain one.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define GV_PLAY_UNDER_ASAN 1
#endif
#endif
#ifdef GV_PLAY_UNDER_ASAN
inline constexpr bool kUnderAsan = true;
#else
inline constexpr bool kUnderAsan = false;
#endif

struct Result {
    bool passed = false;
    std::string failure;         // "script:line: what" when not passed
    // The commands run, with the game time each began, and between them what the game said
    // that a tester reads: "game: " and its save note, played sound or refused sound's line.
    std::vector<std::string> log;
    int finalState = -1;
    int reloads = 0; // restarts made in the reload-anywhere mode
    std::vector<std::string> messages;           // the message boxes the game showed
    std::map<std::string, std::string> atFault;  // user data files (relative name, bytes) at "fault"
    std::vector<std::string> detour;             // what the detours did, in order
    std::string saveAtEnd;                       // the profile's save file at the end (bytes)
    // The scenes (states) the run entered, in the order of their first entry, and those in
    // which the game came to rest while the script waited: where a restart lands and a save is
    // kept. A scene entered and never at rest is outside every restart and explorer start.
    std::vector<int> scenesEntered;
    std::set<int> scenesAtRest;
    // Drawn frames one colour covered that a fade, a black screen or a cut-scene explained,
    // by what explained them.
    std::map<std::string, int> coversExplained;
};

// Runs the script text on the data folder. `name` labels messages.
Result RunScript(const std::string& dataFolder, const std::string& script, const std::string& name);

struct Options {
    std::string savesFolder; // prepared saves of load-save; empty: the project's own
    std::string scriptsFolder; // scripts that "play" names; empty: the project's own
    // Reload anywhere: at every change to a scene and, while the script waits in a scene at
    // rest, every this many frames, the game saves, a fresh game starts from that save (the
    // logos clicked away, the main menu, the profile's save loaded), and the script goes on.
    // Frames are drawn less often in this mode: the plain run of the script draws them. 0: never.
    int reloadEveryFrames = 0;
    // A part of that run: restarts only while in the scenes entered k, k + n, k + 2n, ... (the
    // first scene entered is 0), so that n runs, one a part, make every restart the whole run
    // makes and each costs a fraction of it. n = 1: the whole run.
    int reloadPart = 0;
    int reloadParts = 1;
    // Updates between drawn frames; 0: the harness's own choice.
    int drawEvery = 0;
    // A copy of the save at every change of scene goes here ("007_STATE_SCREEN_18.xml";
    // "_ce" marks the bonus chapter's). Empty: none.
    std::string keepSavesFolder;
    // A shot at the end of every wait goes here ("00042.png"), and a line for each in
    // "shots.txt": the shot, the script's line, the state and the share of the picture in
    // pure-white blocks. Empty: none.
    std::string shotsFolder;
    // Runs after the game's scenes are installed, at each start: a test plants a fault in
    // the catalogue so.
    std::function<void()> afterSceneInstall;
    // Every frame the run draws (one in `drawEvery` updates) is looked at: one that one
    // colour or a flat fill covers with nothing to explain it (a fade, a black screen, a
    // cut-scene) fails the run, naming the scene, the frame and the widget that drew it. The
    // same frames are looked at for a control of the window that holds the game that is
    // covered or that no click reaches, and for a cover over the window the player opened
    // last; false turns off all of them.
    bool frameCheck = true;
    // The run's seed: where a command picks at random outside a detour (click-beside's
    // points), it draws from a generator seeded with it. 0: a fresh seed each run, which
    // the log names ("the run's seed N").
    uint32_t seed = 0;
    // Each line of the log as the run adds it (at the end of the frame that added it), for
    // whoever must show a run's log that never comes to its end.
    std::function<void(const std::string&)> logLine;
    // The game's own log (its debugger output) as the run writes it.
    std::function<void(std::string_view)> gameLog;
    // The game's command line at each start, its switches as a player gives them ("-4:3":
    // the picture alone on a wide desktop, no bands beside it).
    std::string commandLine;
    // Whether the desktop shows the game's message boxes; false: as where there is no message
    // system, the game says what it would have said in them in its own box.
    bool desktopBoxes = true;
};

Result RunScript(const std::string& dataFolder, const std::string& script, const std::string& name,
                 const Options& options);

// Every script command's usage ("wait <seconds>"), in the order of the command table, then
// "play", which the reading of a script expands. docs/playthroughs.md lists them all.
std::vector<std::string> ScriptCommandUsages();

// The state number of a name or a number text; -1 when neither.
int ParseState(const std::string& text);

// The way from the program's start to a first scene: a new profile, a new game, the intro
// skipped. A prepared save loads after it.
extern const char* const kNewGame;

} // namespace playthrough
