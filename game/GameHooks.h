#pragma once
// The hooks description: the hooks, providers, callbacks, texts and switches in place in the
// process, one line each, every handler named by the function it calls (from the program's
// own symbol table). Tests and the programs' one-start check compare it between ways of
// starting the game. It is made only when asked for, by a test (WantGameHooksAtFirstFrame)
// or by $GV_HOOKS_AT_FIRST_FRAME naming a file; a player's start never reads a symbol table.
#include <string>
#include <vector>

// The description now, sorted. "probe: " and "surroundings: " lines name what a run may
// replace; every other line the program's start has too.
std::vector<std::string> DescribeGameHooks();

// Asks for the description at every application's first frame from now on.
void WantGameHooksAtFirstFrame();
// Whether it is asked for, by the call above or by $GV_HOOKS_AT_FIRST_FRAME.
bool GameHooksWantedAtFirstFrame();
// The description at the latest application's first frame while asked for (empty before).
const std::vector<std::string>& GameHooksAtFirstFrame();
// Makes it (called at an application's first frame when asked for); with
// $GV_HOOKS_AT_FIRST_FRAME naming a file the lines are written there too.
void NoteGameHooksAtFirstFrame();
