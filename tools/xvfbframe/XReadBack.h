#pragma once
// Reading a window's pixels back from the X server; kept apart because the X headers'
// macros clash with the framework's names.
#include <cstdint>
#include <vector>

namespace xvfbframe {

// The X window id of the first visible SDL window; 0 when there is none or it is not on X11.
unsigned long SdlWindowXid();

// The screen pixels of the first visible SDL window's top-left width x height area as
// 0x00RRGGBB, read from the X server's root window; false when there is no such window or
// the X server cannot be read.
bool ReadSdlWindow(int width, int height, std::vector<uint32_t>& out);

} // namespace xvfbframe
