#pragma once
// The text of a desktop's message box broken into rows that the display holds whole. The
// desktop's box puts each line of its text on one row however long and makes itself as wide
// as its widest row; a row past the display's edge is never seen. Rows are broken at spaces;
// a word wider than a row (a path, say) is broken after a '/' or '\' where one lets its
// piece fit, else between two characters. Every character but the spaces a break takes is
// kept, in order.
#include <functional>
#include <string>
#include <string_view>

namespace platform {

struct MessageBoxRoom {
    // The width of a row in the box's font, in pixels.
    std::function<int(std::string_view)> width;
    int maxWidth = 0;   // the pixels a row may take
    size_t maxChars = 72; // and the characters, so that a row stays readable on a wide display
    int rowHeight = 0;  // the pixels a row takes
    int maxHeight = 0;  // the pixels the rows may take (and no more than maxRows rows)
    int maxRows = 30;
};

// The rows, joined by line breaks. Rows past what the height allows are left out, the last
// one kept ending in an ellipsis.
std::string WrapForMessageBox(std::string_view text, const MessageBoxRoom& room);

// The room of a box on a display of the size given, measured without the box's font: each
// character taken as wide as the widest of a usual desktop font at its usual size. For when
// the box's own font cannot be asked.
MessageBoxRoom EstimatedMessageBoxRoom(int displayWidth, int displayHeight);

// Runs `use` with the room of the desktop's box on the X display named by DISPLAY, measured
// in the font SDL's box asks the X server for (in the user's locale, as the box does). False,
// without running it, where there is no X display or no such font.
bool WithX11MessageBoxRoom(const std::function<void(const MessageBoxRoom&)>& use);

} // namespace platform
