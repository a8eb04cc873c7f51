#pragma once
// Showing a frame in a window of another size: scaled as large as fits with its shape kept,
// centred, with black bars where the shapes differ; and the way back from a pointer position
// in the window to the frame's own coordinates.
#include "platform/window/WindowCodes.h"

namespace platform {

// Where a frame of the given size is shown inside an area of the given size (both in the same
// units, the area's top-left at 0, 0). Empty when either size is not positive.
WinRect LetterboxRect(int frameWidth, int frameHeight, int areaWidth, int areaHeight);

// A point of the area mapped to the coordinates of a logical picture of the given size shown
// in `shown`; points in the bars come back clamped to the picture's edge. `inside` tells
// whether the point lay on the picture.
Point AreaToLogical(Point p, const WinRect& shown, int logicalWidth, int logicalHeight, bool* inside = nullptr);

} // namespace platform
