#pragma once
// Which back end serves windows, display presentation, input and sound:
// GV_BACKEND=sdl|headless; by default sdl when a display is available, else headless (a
// program that needs a window checks BackendAskedFor and DisplayAvailable first).
#include <string>

namespace platform {

enum class Backend { Sdl, Headless };

Backend GetBackend();
// Tests and tools may force a back end before anything is created.
void SetBackend(Backend b);
// GV_BACKEND names a back end, or SetBackend was called.
bool BackendAskedFor();
// The value of GV_BACKEND when it is set but names no back end (it is then ignored), else "".
std::string UnknownBackendName();
// DISPLAY or WAYLAND_DISPLAY is set.
bool DisplayAvailable();

} // namespace platform
