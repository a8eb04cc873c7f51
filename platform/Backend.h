#pragma once
// Which back end serves windows, display presentation, input and sound:
// GV_BACKEND=sdl|headless; by default sdl when a display is available, else headless.
namespace platform {

enum class Backend { Sdl, Headless };

Backend GetBackend();
// Tests and tools may force a back end before anything is created.
void SetBackend(Backend b);

} // namespace platform
