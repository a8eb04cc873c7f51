#include "platform/window/Letterbox.h"

#include <algorithm>
#include <cstdint>

namespace platform {

WinRect LetterboxRect(int frameWidth, int frameHeight, int areaWidth, int areaHeight)
{
    if (frameWidth <= 0 || frameHeight <= 0 || areaWidth <= 0 || areaHeight <= 0)
        return {};
    // Integer cross-multiplication: the side that limits keeps the whole area, the other is
    // rounded to the nearest pixel, so equal shapes give no bar at all.
    const int64_t fw = frameWidth, fh = frameHeight, aw = areaWidth, ah = areaHeight;
    int w = areaWidth, h = areaHeight;
    if (aw * fh > ah * fw)
        w = int((ah * fw * 2 + fh) / (fh * 2));
    else
        h = int((aw * fh * 2 + fw) / (fw * 2));
    w = std::clamp(w, 1, areaWidth);
    h = std::clamp(h, 1, areaHeight);
    const int x = (areaWidth - w) / 2, y = (areaHeight - h) / 2;
    return {x, y, x + w, y + h};
}

Point AreaToLogical(Point p, const WinRect& shown, int logicalWidth, int logicalHeight, bool* inside)
{
    if (inside)
        *inside = shown.Contains(p);
    if (shown.Width() <= 0 || shown.Height() <= 0 || logicalWidth <= 0 || logicalHeight <= 0)
        return p;
    // The logical pixel under the centre of the area's pixel (floor division, also left of 0).
    const auto map = [](int v, int origin, int shownSize, int logicalSize) {
        const int64_t num = (int64_t(v - origin) * 2 + 1) * logicalSize, den = int64_t(shownSize) * 2;
        int64_t q = num / den;
        if (num % den != 0 && num < 0)
            --q;
        return int(std::clamp<int64_t>(q, 0, logicalSize - 1));
    };
    return {map(p.x, shown.left, shown.Width(), logicalWidth), map(p.y, shown.top, shown.Height(), logicalHeight)};
}

} // namespace platform
