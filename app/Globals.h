#pragma once
// The framework's program-wide objects are made before the program entry, in one fixed
// order, by a single object of Globals.cpp; each is reached through its owner's accessor
// and is destroyed at exit in the reverse order of its creation.

namespace Fw {

// True once the program-wide objects were made (before the program entry).
bool ProgramGlobalsReady();

} // namespace Fw
