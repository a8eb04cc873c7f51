/*
 * Each call runs its X requests as a small action inside WithDisplay, which opens the connection,
 * checks for XTest where needed, syncs and closes. Nothing is kept between calls, so a press and
 * its release are two separate connections.
 */
#include "tools/xvfbgame/XPlayer.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace xplayer {

namespace {

template <class F>
bool WithDisplay(bool needTest, F action)
{
    Display* d = XOpenDisplay(nullptr);
    if (!d)
        return false;
    int ev = 0, er = 0, major = 0, minor = 0;
    bool ok = !needTest || XTestQueryExtension(d, &ev, &er, &major, &minor);
    if (ok) {
        ok = action(d);
        // Requests are only buffered until now; the sync sends them and waits for the server to
        // process them.
        XSync(d, False);
    }
    XCloseDisplay(d);
    return ok;
}

} // namespace

bool MoveResizeWindow(unsigned long xid, int x, int y, int width, int height)
{
    return WithDisplay(false, [&](Display* d) {
        // True means the request was sent, not that the window has its new size; callers poll for
        // that.
        XMoveResizeWindow(d, xid, x, y, unsigned(width), unsigned(height));
        return true;
    });
}

bool WindowOrigin(unsigned long xid, int& x, int& y)
{
    return WithDisplay(false, [&](Display* d) {
        ::Window child;
        return XTranslateCoordinates(d, xid, DefaultRootWindow(d), 0, 0, &x, &y, &child) != 0;
    });
}

bool MovePointer(int screenX, int screenY)
{
    // Screen -1 is the one the pointer is on.
    return WithDisplay(true, [&](Display* d) { return XTestFakeMotionEvent(d, -1, screenX, screenY, 0) != 0; });
}

bool Button(bool down)
{
    return WithDisplay(true, [&](Display* d) { return XTestFakeButtonEvent(d, 1, down ? True : False, 0) != 0; });
}

bool Key(const std::string& keysym, bool down)
{
    return WithDisplay(true, [&](Display* d) {
        const KeySym sym = XStringToKeysym(keysym.c_str());
        // Code 0 means no key, so an unknown name or unmapped symbol fails without sending
        // anything.
        const KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(d, sym);
        return code != 0 && XTestFakeKeyEvent(d, code, down ? True : False, 0) != 0;
    });
}

} // namespace xplayer
