#pragma once
// The program entry of the game: the switches of the command line, the content tools, the
// start-up checks and the run of GameApp.
#include <filesystem>
#include <string>

class GameApp;

// The group tools, tested before the localisation tools; "-makegroup" wins.
enum class TEntryTool { None, MakeGroup, PackScreens };
TEntryTool FindEntryTool(const std::string& commandLine);

// The number after "-screen" (blanks skipped, optional sign, decimal digits); 0 without
// the switch or without digits. The switch counts anywhere, also inside a longer word.
int ParseStartScreen(const std::string& commandLine);

// The first file the start needs that the file index lacks; empty when all are there.
std::string FindMissingStartFile();
// The first of those files that does not parse as an XML document with a root element, with
// the parser's reason; empty when all parse.
std::string FindUnreadableStartFile(std::string& reason);

// Starts the studio layer for the application (widget manager, resource cache with the
// folder watch on watchFolder unless it is empty), and ends it.
void StartStudio(GameApp& app, bool editor, const std::filesystem::path& watchFolder);
void StopStudio();

// The whole program: options "--data DIR", "--frames N", "--screenshot FILE", and for test
// runs "--until-state S" (the N frames count from when the game is first in state S) and
// "--time-limit SECONDS" (real time; without the shot by then the run ends with code 1);
// every other argument goes into the command line that the switches are searched in.
int GameMain(int argc, char** argv);
