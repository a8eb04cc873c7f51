/*
 * Asks SDL for the window's X id, then copies that area of the root window over a separate X
 * connection. Reading the root gives what the screen shows, including anything lying over the
 * window. The image's channel masks then turn each pixel into 0x00RRGGBB.
 */
#include "tools/xvfbframe/XReadBack.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace xvfbframe {

namespace {
int IgnoreXError(Display*, XErrorEvent*) { return 0; }
} // namespace

unsigned long SdlWindowXid()
{
    SDL_Window* window = nullptr;
    for (uint32_t id = 1; id < 64 && !window; ++id)
        if (SDL_Window* w = SDL_GetWindowFromID(id); w && (SDL_GetWindowFlags(w) & SDL_WINDOW_SHOWN))
            window = w;
    SDL_SysWMinfo info;
    // SDL checks this version and fails the query if it is not filled in.
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return 0;
    return info.info.x11.window;
}

bool ReadSdlWindow(int width, int height, std::vector<uint32_t>& out)
{
    const ::Window xid = SdlWindowXid();
    if (!xid)
        return false;
    Display* d = XOpenDisplay(nullptr);
    if (!d)
        return false;
    // Xlib's default handler ends the process on an error; XGetImage raises one when the area
    // leaves the screen, and now returns null instead.
    XSetErrorHandler(IgnoreXError);
    XSync(d, False);
    // Where the window's contents are on the screen.
    int x = 0, y = 0;
    ::Window child;
    const ::Window root = DefaultRootWindow(d);
    bool ok = XTranslateCoordinates(d, xid, root, 0, 0, &x, &y, &child);
    XImage* image = ok ? XGetImage(d, root, x, y, unsigned(width), unsigned(height), AllPlanes, ZPixmap) : nullptr;
    ok = image && image->red_mask && image->green_mask && image->blue_mask;
    if (ok) {
        out.assign(size_t(width) * size_t(height), 0);
        for (int py = 0; py < height; ++py)
            for (int px = 0; px < width; ++px) {
                const unsigned long v = XGetPixel(image, px, py);
                // The mask scales each channel to 0..255: with red mask 0xF800, 0x8000 gives 32768
                // * 255 / 63488 = 131.
                const uint32_t r = uint32_t((v & image->red_mask) * 255 / image->red_mask);
                const uint32_t g = uint32_t((v & image->green_mask) * 255 / image->green_mask);
                const uint32_t b = uint32_t((v & image->blue_mask) * 255 / image->blue_mask);
                out[size_t(py) * size_t(width) + size_t(px)] = (r << 16) | (g << 8) | b;
            }
    }
    if (image)
        XDestroyImage(image);
    XCloseDisplay(d);
    return ok;
}

} // namespace xvfbframe
