/*
 * Supplies the three hooks through which DDAdapter reaches the window system: showing a frame,
 * finding a client rectangle and describing the desktop. ConnectDisplayToWindows installs them and
 * DisconnectDisplayFromWindows clears them. The hooks look up the current WindowSystem when they
 * are called, and those given a window handle ask IsWindow about it before using it.
 */
#include "platform/window/DisplayBridge.h"

#include <vector>

#include "platform/ddraw/DDAdapter.h"
#include "platform/window/HeadlessWindowBackend.h"
#include "platform/window/WindowSystem.h"

namespace platform {

namespace {

bool ClientRectOf(DDWindow window, RECT& out)
{
    WindowSystem& ws = WindowSystem::Current();
    auto* w = static_cast<Window*>(window);
    if (!ws.IsWindow(w))
        return false;
    const Point o = w->ClientOrigin();
    const WinRect c = w->ClientRect();
    out = {o.x, o.y, o.x + c.Width(), o.y + c.Height()};
    return true;
}

// The desktop the display sets itself up on is the window system's.
bool DesktopOf(DesktopMode& out)
{
    WindowBackend& backend = WindowSystem::Current().GetBackend();
    const WinRect d = backend.Desktop();
    out.width = d.Width();
    out.height = d.Height();
    // A depth other than 16, 15 or 24 is described as 32-bit.
    const int bits = backend.DesktopBitsPerPixel();
    out.format = bits == 16 ? PixelFormat565() : bits == 15 ? PixelFormat555() : bits == 24 ? PixelFormat24()
                                                                                            : PixelFormat32();
    const int hz = backend.RefreshRate();
    out.refreshRate = hz > 0 ? uint32_t(hz) : 0;
    return out.width > 0 && out.height > 0;
}

} // namespace

bool PresentToWindow(const PresentSource& src)
{
    WindowSystem& ws = WindowSystem::Current();
    auto* w = static_cast<Window*>(src.window);
    if (!ws.IsWindow(w) || !src.pixels || src.width <= 0 || src.height <= 0)
        return false;
    // The view borrows the caller's pixels and starts out as 32-bit; the cases below correct the
    // format or swap the buffer.
    FrameView view{src.pixels, src.width, src.height, src.pitch, FrameView::Format::Xrgb8888};
    view.source = src.source;
    view.changedTop = src.changedTop;
    view.changedBottom = src.changedBottom;
    thread_local std::vector<uint32_t> expanded; // kept between frames
    switch (src.format.rgbBitCount) {
    case 32:
        break;
    case 16:
        // Both 16-bit layouts have the same depth, so the green mask decides: 0x7E0 is the six-bit
        // green of 565, and another mask is taken as 555.
        view.format = src.format.gBitMask == 0x7E0 ? FrameView::Format::Rgb565 : FrameView::Format::Rgb555;
        break;
    case 8: {
        // Palettised: expand through the palette.
        expanded.resize(size_t(src.width) * size_t(src.height));
        for (int y = 0; y < src.height; ++y)
            for (int x = 0; x < src.width; ++x)
                expanded[size_t(y) * size_t(src.width) + size_t(x)] =
                    src.palette ? src.palette[src.pixels[size_t(y) * size_t(src.pitch) + size_t(x)]] : 0;
        view.pixels = expanded.data();
        view.pitch = src.width * 4;
        // Without a source the frame cannot be matched with an earlier one, so WindowPicture
        // scales it whole instead of relying on the changed rows.
        view.source = nullptr;
        break;
    }
    default:
        return false;
    }
    return w->Present(view);
}

void ConnectDisplayToWindows()
{
    // The back end is examined once, here, so after it is replaced this must be called again for
    // the present hook to follow.
    const bool headless = dynamic_cast<HeadlessWindowBackend*>(&WindowSystem::Current().GetBackend()) != nullptr;
    if (headless)
        DDAdapter::Get().SetPresentHook(nullptr);
    else
        DDAdapter::Get().SetPresentHook([](const PresentSource& src) { PresentToWindow(src); });
    DDAdapter::Get().SetClientRectHook(ClientRectOf);
    DDAdapter::Get().SetDesktopHook(DesktopOf);
}

void DisconnectDisplayFromWindows()
{
    DDAdapter::Get().SetPresentHook(nullptr);
    DDAdapter::Get().SetClientRectHook(nullptr);
    DDAdapter::Get().SetDesktopHook(nullptr);
}

} // namespace platform
