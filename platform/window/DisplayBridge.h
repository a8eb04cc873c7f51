#pragma once
// Connects the DirectDraw stand-in to the window stand-in: frames presented on a primary
// surface are shown in the window they belong to, and the display learns where a window's
// client area is on the screen. The display's window identities are platform::Window
// pointers of the current window system.
namespace platform {

void ConnectDisplayToWindows();
void DisconnectDisplayFromWindows();

} // namespace platform
