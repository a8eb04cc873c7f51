#pragma once
// Localisation start-up and the content tools the program entry runs by switch:
// "-exportini", "-export", "-import", "-showdup", "-decipher" (the first one present, in
// this order), and "-editor". Switches count wherever their text occurs in the command line.
#include "platform/CodePage.h"

#include <cstdio>
#include <functional>
#include <optional>
#include <string>

struct TLocStartupOptions {
    // The data folder holding loc.xml, loc.ini, game.ini and screen/ (ends with '/').
    std::string programFolder;
    // Where "-export" finds the sources; empty means LocDefaultSourceRoot().
    std::string sourceRoot;
    // Progress lines of the tools (default: standard output).
    std::function<void(const std::string&)> console;
    // Error lines of the tools (default: the console).
    std::function<void(const std::string&)> errors;
};

// $GV_SOURCE_ROOT, else the source folder this program was built from when it still exists,
// else "".
std::string LocDefaultSourceRoot();

// Start-up steps before any tool: format 3, the sections, loc.xml, loc.ini, editor mode or
// the language from game.ini. When the game starts (no tool) and $GV_LOC_MISSES names a
// file, the texts it shows without a translation are listed there (LocListMissesIn); when
// $GV_LOC_OVERFLOWS names one, the texts too big for their box (LocListOverflowsIn).
void LocPrepare(const std::string& commandLine, const TLocStartupOptions& options);
// Runs the tool the command line asks for; nullopt when it asks for none (the game starts).
// Otherwise the program's exit code: 0 on success. "-export" and "-import" refuse, with a
// message naming the file and line and a non-zero code, when LocPrepare found a loc.xml it
// could not read (the file is left as it is), "-import" when loc_rus.xml is missing or cannot
// be read, and every tool but "-export" when there is no loc.xml.
std::optional<int> LocRunTool(const std::string& commandLine, const TLocStartupOptions& options);
// Whether the command line asks for one of the tools (the game does not start).
bool LocToolAsked(const std::string& commandLine);
// LocPrepare, then LocRunTool.
std::optional<int> LocStartUp(const std::string& commandLine, const TLocStartupOptions& options);

// The 8-bit code page the game's texts are in for a language: 1251 for Russian (its column's
// code page), 1252 for the others (Korean and Japanese columns are UTF-8 and drawn as such).
platform::CodePage LocCodePageOf(int language);
// Makes the chosen language's code page the program's (typed text, window titles, profile
// names, save-game texts): the game's start calls it once the language is known. The tools
// never do: they read and write code pages 1251 and 1252 explicitly.
void LocUseLanguageCodePage();

// The duplicates list: one line per run of neighbouring entries whose keys match loosely.
std::string LocDuplicatesText();
void WriteDuplicates(std::FILE* file);
