#pragma once
// The program entry of the game: the switches of the command line, the content tools, the
// start-up checks and the run of GameApp.
#include "game/GameStart.h"

#include <filesystem>
#include <cstdint>
#include <string>
#include <vector>

class GameApp;

// The group tools, tested before the localisation tools; "-makegroup" wins.
enum class TEntryTool { None, MakeGroup, PackScreens };
TEntryTool FindEntryTool(const std::string& commandLine);

// The number after "-screen" (blanks skipped, optional sign, decimal digits); 0 without
// the switch or without digits. The switch counts anywhere, also inside a longer word.
int ParseStartScreen(const std::string& commandLine);

// The first file the start needs that the file index lacks; empty when all are there.
std::string FindMissingStartFile();
// True when none of the start files is there: the folder holds no game data at all.
bool NoStartFileThere();
// A data file's name as the game knows it ("screen\\mainmenu\\layout.xml") as a path of this
// system ("screen/mainmenu/layout.xml"), for messages.
std::string ShownDataPath(std::string name);
// The first of those files that does not parse as an XML document with a root element, with
// the parser's reason; empty when all parse.
std::string FindUnreadableStartFile(std::string& reason);


// The program's own options (two dashes) apart from the game's switches (one dash).
struct TProgramOptions {
    enum class Action { Run, Help, Version, UsageError };
    Action action = Action::Run;
    std::string error;       // what was wrong, for UsageError
    std::string dataFolder;  // --data; empty: the default data folder
    std::string screenshot;  // --screenshot
    int frames = 0;          // --frames
    int untilState = -1;     // --until-state
    double timeLimit = 0.0;  // --time-limit (real seconds)
    bool timeLimitGiven = false;
    bool verbose = false;    // --verbose: the trace on stderr
    std::string commandLine; // every other argument, blank-separated, for the game's switches
};
TProgramOptions ParseProgramOptions(int argc, const char* const* argv);

// The text of --help, one line an option or switch.
std::string ProgramUsage();
// The first line of --version.
std::string ProgramVersion();

// Where the game reads its data without --data: an installed program (in <prefix>/bin) reads
// <prefix>/share/gravenmoor when that folder exists; otherwise the program's own folder.
std::filesystem::path DefaultDataFolder(const std::filesystem::path& programFolder);

// Writes captured pixels as an opaque PNG file, making its folder; false on failure.
bool WriteScreenPng(const std::string& path, const std::vector<uint32_t>& pixels, int w, int h);

// The whole program: options "--data DIR", "--frames N", "--screenshot FILE", and for test
// runs "--until-state S" (the N frames count from when the game is first in state S) and
// "--time-limit SECONDS" (real time; without the shot by then the run ends with code 1);
// "--help" and "--version" print and end with 0, any other "--" name ends with the usage on
// stderr and code 2. Every other argument goes into the command line that the switches are
// searched in. installScenes puts the scene catalogue in place (the program's entry passes
// the scenes' own); the game then starts through TGameRun (game/GameStart.h).
int GameMain(int argc, char** argv, void (*installScenes)());
