// The present's software scaler: every output pixel equals the pixel-at-a-time filter, for
// enlarging, shrinking, equal and odd sizes, in each frame format, and the frame's flat
// areas and corners come out as they went in; scaling only the changed rows again gives what
// a whole scale gives, and the window picture redraws whole when it cannot know.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "platform/window/FrameScaler.h"
#include "platform/window/Letterbox.h"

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

// A frame whose rows [top, bottom) change, scaled again only where they show, must give the
// picture a whole scale of the new frame gives; the picture rows outside are not touched.
TEST(FrameScaler, ScalingTheChangedRowsGivesTheWholeScale)
{
    struct Case {
        int sw, sh, dw, dh, top, bottom;
        FrameView::Format format;
    };
    const Case cases[] = {
        {64, 48, 96, 72, 10, 11, FrameView::Format::Xrgb8888},  // one row, enlarging
        {64, 48, 96, 72, 0, 5, FrameView::Format::Xrgb8888},    // the top edge
        {64, 48, 96, 72, 40, 48, FrameView::Format::Xrgb8888},  // the bottom edge
        {64, 48, 90, 67, 17, 30, FrameView::Format::Xrgb8888},  // odd factors
        {80, 60, 51, 33, 21, 22, FrameView::Format::Xrgb8888},  // shrinking: a row may show nowhere
        {33, 21, 33, 21, 3, 9, FrameView::Format::Xrgb8888},    // equal sizes
        {40, 30, 63, 47, 12, 19, FrameView::Format::Rgb565},
        {40, 30, 63, 47, 0, 30, FrameView::Format::Rgb555},     // everything
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sw << "x" << c.sh << " -> " << c.dw << "x" << c.dh << " rows " << c.top
                                        << ".." << c.bottom);
        Frame f(c.sw, c.sh, c.format, uint32_t(c.sw * 7 + c.top), 8);
        const int outPitch = (c.dw + 3) * 4;
        std::vector<uint32_t> partial(size_t(c.dw + 3) * size_t(c.dh), 0x12345678), whole = partial;
        FrameScaler scaler;
        scaler.Scale(f.view, partial.data(), outPitch, c.dw, c.dh);
        const std::vector<uint32_t> before = partial;
        std::mt19937 rng(uint32_t(c.bottom));
        for (int y = c.top; y < c.bottom; ++y)
            for (int b = 0; b < f.view.pitch; ++b)
                f.bytes[size_t(y) * size_t(f.view.pitch) + size_t(b)] = uint8_t(rng());
        const auto [top, bottom] = scaler.ScaleRows(f.view, partial.data(), outPitch, c.dw, c.dh, c.top, c.bottom);
        FrameScaler().Scale(f.view, whole.data(), outPitch, c.dw, c.dh);
        EXPECT_EQ(partial, whole);
        for (int y = 0; y < c.dh; ++y) {
            if (y >= top && y < bottom)
                continue;
            EXPECT_TRUE(std::equal(before.begin() + y * (c.dw + 3), before.begin() + (y + 1) * (c.dw + 3),
                                       partial.begin() + y * (c.dw + 3)))
                << "row " << y << " outside " << top << ".." << bottom << " was written";
        }
    }
}

// The window picture: bars and the whole frame at first, then only the rows showing the
// source's changed rows; another source, size or place draws it whole again, and a present
// that changed nothing writes nothing.
TEST(FrameScaler, WindowPictureRedrawsOnlyWhatChanged)
{
    const int sw = 64, sh = 48, pw = 150, ph = 80; // bars left and right
    Frame f(sw, sh, FrameView::Format::Xrgb8888, 5, 0);
    std::vector<uint32_t> shown(size_t(pw) * ph, 0xABCDEF01);
    WindowPicture picture;
    int source = 0, other = 0;
    FrameView v = f.view;
    v.source = &source;
    WinRect r = picture.Present(v, shown.data(), pw * 4, pw, ph);
    EXPECT_EQ(r, (WinRect{0, 0, pw, ph}));
    auto expectWhole = [&](const char* when) {
        std::vector<uint32_t> fresh(shown.size(), 0x55555555);
        WindowPicture().Present(f.view, fresh.data(), pw * 4, pw, ph);
        EXPECT_EQ(shown, fresh) << when;
    };
    expectWhole("first present");
    EXPECT_EQ(shown[0], 0u);
    EXPECT_EQ(shown[size_t(ph) * pw - 1], 0u);

    for (int b = 0; b < sw * 4; ++b)
        f.bytes[size_t(20) * sw * 4 + size_t(b)] ^= 0x5A;
    v.changedTop = 20;
    v.changedBottom = 21;
    r = picture.Present(v, shown.data(), pw * 4, pw, ph);
    EXPECT_GT(r.Height(), 0);
    EXPECT_LT(r.Height(), 6);
    EXPECT_EQ(r.Width(), LetterboxRect(sw, sh, pw, ph).Width());
    expectWhole("one row changed");

    v.changedTop = v.changedBottom = 0;
    EXPECT_EQ(picture.Present(v, shown.data(), pw * 4, pw, ph).Height(), 0);

    // Another source with "no rows changed" is still drawn whole.
    for (auto& b : f.bytes)
        b = uint8_t(b * 3 + 1);
    v.source = &other;
    EXPECT_EQ(picture.Present(v, shown.data(), pw * 4, pw, ph).Height(), ph);
    expectWhole("another source");

    // Forgotten (exposed): whole again.
    for (auto& b : f.bytes)
        b = uint8_t(b + 7);
    picture.Forget();
    EXPECT_EQ(picture.Present(v, shown.data(), pw * 4, pw, ph), (WinRect{0, 0, pw, ph}));
    expectWhole("forgotten");
}

} // namespace
