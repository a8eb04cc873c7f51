#pragma once
// Software scaling of a presented frame to the size it is shown at: two taps on each axis
// (bilinear, 8-bit weights), pixel centres mapped onto pixel centres, edges clamped. The
// column taps and weights are worked out once per pair of sizes; each source row is filtered
// across once per frame however many output rows use it, and output rows blend two such
// rows. Output is 0x00RRGGBB words.
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/window/WindowBackend.h"

namespace platform {

class FrameScaler {
public:
    // Writes `frame` scaled to outWidth x outHeight at `out` (rows outPitch bytes apart).
    // Nothing is written when a size is not positive or the frame has no pixels.
    void Scale(const FrameView& frame, void* out, int outPitch, int outWidth, int outHeight);
    // As Scale, but writes only the output rows that read a source row in [changedTop,
    // changedBottom); the others are left as they are. Returns the output rows written
    // (top and bottom, end excluded; empty when none).
    std::pair<int, int> ScaleRows(const FrameView& frame, void* out, int outPitch, int outWidth, int outHeight,
                                  int changedTop, int changedBottom);

    // One output pixel by the same arithmetic, a pixel at a time (the reference for tests).
    static uint32_t ReferencePixel(const FrameView& frame, int outWidth, int outHeight, int x, int y);

private:
    struct Tap {
        int first;      // first source index; the second is first + 1 unless weight is 0
        uint16_t weight; // of the second, 0..255 (the first gets 256 - weight)
    };
    static Tap TapOf(int i, int from, int to);
    void Prepare(const FrameView& frame, int outWidth, int outHeight);
    const uint32_t* SourceRow(const FrameView& frame, int y);
    const uint32_t* FilteredRow(const FrameView& frame, int y, int slot);

    int m_srcW = 0, m_srcH = 0, m_outW = 0, m_outH = 0;
    std::vector<Tap> m_cols, m_rows;
    // Columns whose taps lie within the row (both taps read); the rest are at the right edge.
    int m_wholeCols = 0;
    std::vector<int32_t> m_colFirst;
    std::vector<int16_t> m_colWeights; // four pairs (256 - w, w) per column, for the vector form
    // Groups of eight columns drawn by picking both taps out of two loads (enlarging).
    int m_groups = 0;
    std::vector<int32_t> m_groupBase, m_groupPick;
    std::vector<int16_t> m_groupWeights; // 64 per group: first taps low, second low, first high, second high
    // The same sixteen columns at a time, where the processor has 512-bit forms.
    int m_groups16 = 0;
    std::vector<int32_t> m_group16Base, m_group16Pick;
    std::vector<int16_t> m_group16Weights; // 128 per group, in the same order
    std::vector<uint32_t> m_converted; // a 16-bit source row widened
    std::vector<uint32_t> m_filtered[2];
    int m_filteredRow[2] = {-1, -1};
};

// A window's picture kept from one present to the next: the frame scaled as large as fits
// with its shape kept, centred between black bars. The bars are painted when the picture's
// place changes; when the same source presents again at the same place and size, only the
// picture rows that show its changed rows are scaled again.
class WindowPicture {
public:
    // Draws `frame` into the picture of width x height at `pixels` (rows `pitch` bytes apart,
    // 32-bit). Returns the rectangle written (empty when nothing was).
    WinRect Present(const FrameView& frame, void* pixels, int pitch, int width, int height);
    // The picture's pixels are no longer what was drawn (exposed, replaced): the next
    // present draws it whole.
    void Forget() { m_valid = false; }

private:
    FrameScaler m_scaler;
    bool m_valid = false;
    const void* m_pixels = nullptr;
    int m_width = 0, m_height = 0, m_pitch = 0;
    WinRect m_shown{};
    const void* m_source = nullptr;
    int m_frameW = 0, m_frameH = 0;
    FrameView::Format m_format = FrameView::Format::Xrgb8888;
};

} // namespace platform
