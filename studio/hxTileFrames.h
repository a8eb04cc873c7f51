#pragma once
// Tile-frame arithmetic shared by the image widget and the particle source: frame lists,
// grid cells, cross-fade curves and colour multiplication.
#include "graphics/Color.h"
#include "graphics/Rect.h"

#include <string>
#include <vector>

namespace hxTile {

// "0-3,5,7-5" gives 0 1 2 3 5 7 6 5. A range adds at most 200 values.
std::vector<int> ParseFrameList(const std::string& text);

// Source rectangle of frame j in a W x H sheet of |count| frames, lineCount per row
// (0 or less: one row).
Fw::Rect Cell(int frame, int count, int lineCount, int imageW, int imageH);

// Cross-fade easing of the GenerateTileFrames modes 1..8; t for any other mode.
float Ease(int mode, float t);

// Channel by channel (a x b) / 255, truncated.
Fw::Color Multiply(const Fw::Color& a, const Fw::Color& b);

// The frames a frame index shows: the current one, the next one of a cross-fade and the
// fraction between them. A non-empty list maps the index through the list.
struct FramePick {
    int current = 0;
    int next = 0;
    float fraction = 0;
};
FramePick PickFrames(float frameIndex, int count, const std::vector<int>& list);

} // namespace hxTile
