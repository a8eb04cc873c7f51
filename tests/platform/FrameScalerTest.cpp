// The present's software scaler: every output pixel equals the pixel-at-a-time filter, for
// enlarging, shrinking, equal and odd sizes, in each frame format, and the frame's flat
// areas and corners come out as they went in.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "platform/window/FrameScaler.h"

using namespace platform;

namespace {

struct Frame {
    std::vector<uint8_t> bytes;
    FrameView view;
    Frame(int w, int h, FrameView::Format f, uint32_t seed, int pad)
    {
        const int bpp = f == FrameView::Format::Xrgb8888 ? 4 : 2;
        const int pitch = w * bpp + pad;
        bytes.resize(size_t(pitch) * size_t(h));
        std::mt19937 rng(seed);
        for (auto& b : bytes)
            b = uint8_t(rng());
        view = {bytes.data(), w, h, pitch, f};
    }
};

TEST(FrameScaler, EveryPixelEqualsTheReferenceFilter)
{
    struct Case {
        int sw, sh, dw, dh;
        FrameView::Format format;
    };
    const Case cases[] = {
        {64, 40, 96, 60, FrameView::Format::Xrgb8888},   // 1.5 times, the 1280 to 1920 step
        {64, 48, 90, 67, FrameView::Format::Xrgb8888},   // odd factors on both axes
        {61, 37, 200, 150, FrameView::Format::Xrgb8888}, // more than three times
        {80, 60, 51, 33, FrameView::Format::Xrgb8888},   // shrinking
        {33, 21, 33, 21, FrameView::Format::Xrgb8888},   // equal sizes
        {1, 1, 17, 9, FrameView::Format::Xrgb8888},      // a single pixel
        {5, 1, 23, 3, FrameView::Format::Xrgb8888},      // a single row
        {40, 30, 63, 47, FrameView::Format::Rgb565},
        {40, 30, 63, 47, FrameView::Format::Rgb555},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sw << "x" << c.sh << " -> " << c.dw << "x" << c.dh << " format "
                                        << int(c.format));
        // Rows padded past the picture, and an output wider than the scaled picture, as in a
        // letterboxed window surface.
        Frame f(c.sw, c.sh, c.format, uint32_t(c.sw * 31 + c.dw), 12);
        const int outPitch = (c.dw + 5) * 4;
        std::vector<uint32_t> out(size_t(c.dw + 5) * size_t(c.dh), 0xDEADBEEF);
        FrameScaler scaler;
        // Twice, so that the second frame runs on tables made for the first.
        for (int round = 0; round < 2; ++round) {
            scaler.Scale(f.view, out.data(), outPitch, c.dw, c.dh);
            int wrong = 0;
            for (int y = 0; y < c.dh && wrong < 5; ++y) {
                for (int x = 0; x < c.dw && wrong < 5; ++x) {
                    const uint32_t want = FrameScaler::ReferencePixel(f.view, c.dw, c.dh, x, y);
                    const uint32_t got = out[size_t(y) * size_t(c.dw + 5) + size_t(x)];
                    if (want != got) {
                        ADD_FAILURE() << "at " << x << "," << y << " got " << std::hex << got << " want " << want;
                        ++wrong;
                    }
                }
                for (int x = c.dw; x < c.dw + 5; ++x)
                    EXPECT_EQ(out[size_t(y) * size_t(c.dw + 5) + size_t(x)], 0xDEADBEEFu) << "wrote past the row";
            }
            f.bytes[0] ^= 0xFF; // the next frame differs
        }
    }
}

TEST(FrameScaler, FlatAreasAndCornersKeepTheirColours)
{
    // Four flat quadrants: scaled 1.5 times, each keeps its colour away from the seams, and
    // the output's corners are the frame's corners.
    const int w = 40, h = 24;
    std::vector<uint32_t> px(size_t(w) * h);
    const uint32_t colours[4] = {0x00FF0000, 0x0000FF00, 0x000000FF, 0x00FFFFFF};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            px[size_t(y) * w + size_t(x)] = colours[(y >= h / 2) * 2 + (x >= w / 2)];
    const FrameView view{px.data(), w, h, w * 4, FrameView::Format::Xrgb8888};
    const int dw = 60, dh = 36;
    std::vector<uint32_t> out(size_t(dw) * dh);
    FrameScaler().Scale(view, out.data(), dw * 4, dw, dh);
    EXPECT_EQ(out[0], colours[0]);
    EXPECT_EQ(out[dw - 1], colours[1]);
    EXPECT_EQ(out[size_t(dh - 1) * dw], colours[2]);
    EXPECT_EQ(out[size_t(dh) * dw - 1], colours[3]);
    EXPECT_EQ(out[size_t(5) * dw + 10], colours[0]);
    EXPECT_EQ(out[size_t(30) * dw + 50], colours[3]);
    // Across a seam the colour moves from one side to the other.
    const uint32_t seam = out[size_t(5) * dw + dw / 2];
    EXPECT_NE(seam, colours[0]);
    EXPECT_NE(seam, colours[1]);
}

} // namespace
