#pragma once
// Clipper of the DirectDraw stand-in: restricts Blts onto the surface it is attached to,
// to the client area of its window.
#include "platform/ddraw/DDTypes.h"

namespace platform {

class DirectDrawClipper {
public:
    HRESULT SetHWnd(uint32_t flags, DDWindow window);
    HRESULT GetHWnd(DDWindow& window) const;
    // The clip area in screen coordinates; false when the clipper clips nothing (no
    // window or a window of unknown position).
    bool ClipRect(RECT& out) const;

private:
    DDWindow m_window = nullptr;
};

} // namespace platform
