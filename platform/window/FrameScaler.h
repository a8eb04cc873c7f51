#pragma once
// Software scaling of a presented frame to the size it is shown at: two taps on each axis
// (bilinear, 8-bit weights), pixel centres mapped onto pixel centres, edges clamped. The
// column taps and weights are worked out once per pair of sizes; each source row is filtered
// across once per frame however many output rows use it, and output rows blend two such
// rows. Output is 0x00RRGGBB words.
#include <cstdint>
#include <vector>

#include "platform/window/WindowBackend.h"

namespace platform {

class FrameScaler {
public:
    // Writes `frame` scaled to outWidth x outHeight at `out` (rows outPitch bytes apart).
    // Nothing is written when a size is not positive or the frame has no pixels.
    void Scale(const FrameView& frame, void* out, int outPitch, int outWidth, int outHeight);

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
    std::vector<uint32_t> m_converted; // a 16-bit source row widened
    std::vector<uint32_t> m_filtered[2];
    int m_filteredRow[2] = {-1, -1};
};

} // namespace platform
