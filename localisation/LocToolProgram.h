#pragma once
// The loctool program: the localisation start-up and tools run from a shell.
#include <iosfwd>

// "loctool [--data DIR] [--sources DIR] <switch>...", the switches those of the game's command
// line ("-exportini", "-export", "-import", "-showdup", "-decipher", "-editor"). DIR defaults
// to the current folder. An argument it does not know, or an option without its folder,
// prints one line to `err` (the reason, "see --help") and gives 2; otherwise the tool's exit code (0 and a short
// summary on `out` when no tool switch is given).
int LocToolMain(int argc, const char* const* argv, std::ostream& out, std::ostream& err);
