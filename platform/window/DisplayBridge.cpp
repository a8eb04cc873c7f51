#include "platform/window/DisplayBridge.h"

#include <vector>

#include "platform/ddraw/DDAdapter.h"
#include "platform/window/WindowSystem.h"

namespace platform {

namespace {

void PresentToWindow(const PresentSource& src)
{
    WindowSystem& ws = WindowSystem::Current();
    auto* w = static_cast<Window*>(src.window);
    if (!ws.IsWindow(w) || !src.pixels || src.width <= 0 || src.height <= 0)
        return;
    FrameView view{src.pixels, src.width, src.height, src.pitch, FrameView::Format::Xrgb8888};
    std::vector<uint32_t> expanded;
    switch (src.format.rgbBitCount) {
    case 32:
        break;
    case 16:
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
        break;
    }
    default:
        return;
    }
    w->Present(view);
}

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

} // namespace

void ConnectDisplayToWindows()
{
    DDAdapter::Get().SetPresentHook(PresentToWindow);
    DDAdapter::Get().SetClientRectHook(ClientRectOf);
}

void DisconnectDisplayFromWindows()
{
    DDAdapter::Get().SetPresentHook(nullptr);
    DDAdapter::Get().SetClientRectHook(nullptr);
}

} // namespace platform
