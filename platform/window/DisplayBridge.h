#pragma once
// Connects the DirectDraw stand-in to the window stand-in: frames presented on a primary
// surface are shown in the window they belong to, and the display learns where a window's
// client area is on the screen. The display's window identities are platform::Window
// pointers of the current window system.
namespace platform {

struct PresentSource;

// With a real back end frames go to the windows; headless, the display keeps its last
// frame itself, where its tests read it. Client rectangles come from the windows in both.
void ConnectDisplayToWindows();
void DisconnectDisplayFromWindows();

// Shows a presented picture (32-bit, 16-bit or palettised) in its window; false when the
// window is gone or the format is not one a screen has.
bool PresentToWindow(const PresentSource& src);

} // namespace platform
