#pragma once
// A player's hands on the X server: moving and resizing a window as a window manager would,
// and pointer and key events through the XTest extension. Kept apart because the X headers'
// macros clash with the framework's names. Every call opens its own connection, flushes and
// waits until the server has handled the request, and returns false when it could not.
#include <string>

namespace xplayer {

bool MoveResizeWindow(unsigned long xid, int x, int y, int width, int height);
// Where the window's top-left pixel is on the screen.
bool WindowOrigin(unsigned long xid, int& x, int& y);
bool MovePointer(int screenX, int screenY);
bool Button(bool down);                          // the left button
bool Key(const std::string& keysym, bool down);  // an X key name: "k", "Return"

} // namespace xplayer
