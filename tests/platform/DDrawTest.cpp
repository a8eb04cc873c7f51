/*
 * Drives the platform's DirectDraw layer through an adapter whose desktop, video memory, client
 * rectangle and failures the tests set themselves, so no real display is needed. A typical test
 * adjusts the adapter's configuration or hooks, creates a DirectDraw object from it, makes
 * surfaces and then compares return codes and raw pixel values. What would reach the screen is
 * read back from the adapter as the last presented frame. The order of calls matters throughout:
 * the cooperative level comes before the display mode and the primary surface, and a lock must be
 * given back before the next lock or blit.
 */
#include "platform/ddraw/DDAdapter.h"
#include "platform/ddraw/DirectDraw.h"
#include "platform/ddraw/DirectDrawClipper.h"
#include "platform/ddraw/DirectDrawPalette.h"
#include "platform/ddraw/DirectDrawSurface.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>
#include <utility>

using namespace platform;

namespace {

// Makes a distinct non-null handle from a number, so FakeWindow(2) is 0x1002. The tests here pass
// it on and compare it, but do not dereference it.
DDWindow FakeWindow(int n) { return reinterpret_cast<DDWindow>(uintptr_t(0x1000 + n)); }

// Uses EXPECT, not ASSERT, because gtest's fatal checks return without a value and do not compile
// in a function that returns one. After a failure the caller gets back whatever was left in dd.
std::shared_ptr<DirectDraw> MakeDD()
{
    std::shared_ptr<DirectDraw> dd;
    EXPECT_EQ(DirectDrawCreateEx(nullptr, dd), DD_OK);
    return dd;
}

// Creates a plain off-screen surface. With a null format the pixel-format flag stays out of the
// description and the surface takes the display's format: 32 bits by default in these tests, 16
// bits where a test sets up a 5-6-5 desktop.
std::shared_ptr<DirectDrawSurface> Offscreen(DirectDraw& dd, int w, int h, uint32_t memCaps = DDSCAPS_SYSTEMMEMORY,
                                             const DDPIXELFORMAT* format = nullptr)
{
    DDSURFACEDESC2 d;
    // The flags tell CreateSurface which fields of the description count, so the format bit has to
    // go together with the assignment to pixelFormat below.
    d.flags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | (format ? DDSD_PIXELFORMAT : 0);
    d.width = uint32_t(w);
    d.height = uint32_t(h);
    d.caps.caps = DDSCAPS_OFFSCREENPLAIN | memCaps;
    if (format)
        d.pixelFormat = *format;
    std::shared_ptr<DirectDrawSurface> s;
    EXPECT_EQ(dd.CreateSurface(d, s), DD_OK);
    return s;
}

// gtest constructs a new fixture for each test, and a test body's local variables are destroyed
// before the fixture. The adapter therefore outlives the DirectDraw objects and surfaces that a
// test holds in locals.
struct DDrawFixture : ::testing::Test {
    ScopedDDAdapter adapter;
};

} // namespace

// Needs no adapter, since both conversions work from the format's masks alone. Each case goes one
// way and back, with a separate expected result because narrow channels lose bits.
TEST(DDrawPixels, ConversionsFollowTheMasks)
{
    struct Case {
        DDPIXELFORMAT format;
        uint32_t argb;
        uint32_t raw;
        uint32_t back;  // reading the raw value again
    };
    // Grey 0x808080 in 5-6-5 keeps 16, 32 and 16, packed as 0x8000 + 0x0400 + 0x10 = 0x8410.
    // Widened again, the five-bit 16 gives 0x84 and the six-bit 32 gives 0x82, hence 0xFF848284. A
    // format with no alpha mask drops alpha and reads back opaque, as 0x80123456 shows, while the
    // last case has an alpha mask and keeps 0x80.
    const Case cases[] = {
        {PixelFormat565(), 0xFFFF0000, 0xF800, 0xFFFF0000},
        {PixelFormat565(), 0xFF00FF00, 0x07E0, 0xFF00FF00},
        {PixelFormat565(), 0xFF0000FF, 0x001F, 0xFF0000FF},
        {PixelFormat565(), 0xFF808080, 0x8410, 0xFF848284},
        {PixelFormat555(), 0xFFFFFFFF, 0x7FFF, 0xFFFFFFFF},
        {PixelFormat555(), 0xFF00FF00, 0x03E0, 0xFF00FF00},
        {PixelFormat32(), 0x80123456, 0x123456, 0xFF123456},
        {PixelFormatRGB(32, 0xFF, 0xFF00, 0xFF0000), 0xFF123456, 0x563412, 0xFF123456},
        {PixelFormatRGB(32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000), 0x80123456, 0x80123456, 0x80123456},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ARGBToPixel(c.argb, c.format), c.raw) << std::hex << c.argb;
        EXPECT_EQ(PixelToARGB(c.raw, c.format), c.back) << std::hex << c.raw;
    }
}

TEST_F(DDrawFixture, LockHonoursPitchAndRefusesNesting)
{
    // Extra bytes at the end of each row make the pitch differ from width times pixel size, so a
    // row address computed from the width alone would land in the wrong place.
    adapter.Config().pitchPadding = 12;
    auto dd = MakeDD();
    auto s = Offscreen(*dd, 5, 3);
    DDSURFACEDESC2 d;
    ASSERT_EQ(s->Lock(nullptr, d, DDLOCK_WAIT), DD_OK);
    // Five pixels of four bytes plus the padding give 32 bytes a row, not 20.
    EXPECT_EQ(d.pitch, 5 * 4 + 12);
    EXPECT_EQ(d.pixelFormat.rgbBitCount, 32u);
    // The pitch counts bytes, so the step to row 1 is made on a byte pointer before the cast to
    // 32-bit pixels. row1[2] is then pixel (2, 1), which RawPixel reads back after the unlock.
    auto* row1 = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(d.surface) + d.pitch);
    row1[2] = 0x00ABCDEF;
    DDSURFACEDESC2 again;
    // DDLOCK_WAIT does not make this call wait. The lock is held by the same thread, so a call
    // that waited for it could not return.
    EXPECT_EQ(s->Lock(nullptr, again, DDLOCK_WAIT), DDERR_SURFACEBUSY);
    EXPECT_EQ(s->Blt(nullptr, s.get(), nullptr, DDBLT_WAIT, nullptr), DDERR_SURFACEBUSY);
    ASSERT_EQ(s->Unlock(nullptr), DD_OK);
    EXPECT_EQ(s->Unlock(nullptr), DDERR_NOTLOCKED);
    EXPECT_EQ(s->RawPixel(2, 1), 0x00ABCDEFu);

    // A device context counts as a lock until released.
    SurfaceDC dc;
    ASSERT_EQ(s->GetDC(dc), DD_OK);
    EXPECT_EQ(dc.pitch, d.pitch);
    // dc.bits points at the top left of the surface. With a pitch of 32 bytes a row is 8 values
    // long, so index 8 + 2 = 10 is the pixel (2, 1) written through the lock.
    EXPECT_EQ(static_cast<uint32_t*>(dc.bits)[dc.pitch / 4 + 2], 0x00ABCDEFu);
    EXPECT_EQ(s->Lock(nullptr, again, DDLOCK_WAIT), DDERR_SURFACEBUSY);
    EXPECT_EQ(s->ReleaseDC(), DD_OK);
    EXPECT_EQ(s->Lock(nullptr, again, DDLOCK_WAIT), DD_OK);
    s->Unlock(nullptr);
}

// Enlarges a 2 by 2 picture into a 4 by 4 area, so each source pixel covers a 2 by 2 block, then
// shrinks part of the result again. The background fill makes pixels that were left alone
// recognisable.
TEST_F(DDrawFixture, BltStretchesByNearestPixelAndSkipsKeyedPixels)
{
    auto dd = MakeDD();
    auto src = Offscreen(*dd, 2, 2);
    src->SetRawPixel(0, 0, 0x111111);
    src->SetRawPixel(1, 0, 0x222222);
    src->SetRawPixel(0, 1, 0x333333);
    src->SetRawPixel(1, 1, 0xFF00FF);  // key colour
    auto dst = Offscreen(*dd, 5, 4);
    DDBLTFX fill;
    fill.size = sizeof(fill);
    fill.fillColor = 0x777777;
    ASSERT_EQ(dst->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fill), DD_OK);

    // Has to run before the key is set. The null rectangle would cover the whole surface, so
    // column 0 still holding the fill colour further down also shows that the refused blit left it
    // alone.
    EXPECT_EQ(dst->Blt(nullptr, src.get(), nullptr, DDBLT_KEYSRC, nullptr), DDERR_NOCOLORKEY);
    // A colour key is a range from low to high; equal ends key out exactly one colour.
    DDCOLORKEY key{0xFF00FF, 0xFF00FF};
    ASSERT_EQ(src->SetColorKey(DDCKEY_SRCBLT, &key), DD_OK);
    // Right and bottom are exclusive, so this covers columns 1 to 4 and leaves column 0 as
    // background.
    RECT to{1, 0, 5, 4};
    ASSERT_EQ(dst->Blt(&to, src.get(), nullptr, DDBLT_WAIT | DDBLT_KEYSRC, nullptr), DD_OK);
    // The lower right block keeps 0x777777 because its source pixel equals the key and is skipped,
    // not written as 0xFF00FF.
    const uint32_t want[4][5] = {
        {0x777777, 0x111111, 0x111111, 0x222222, 0x222222},
        {0x777777, 0x111111, 0x111111, 0x222222, 0x222222},
        {0x777777, 0x333333, 0x333333, 0x777777, 0x777777},
        {0x777777, 0x333333, 0x333333, 0x777777, 0x777777},
    };
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 5; x++)
            EXPECT_EQ(dst->RawPixel(x, y), want[y][x]) << x << "," << y;

    // Shrinking 4 wide to 2 takes every other source column, starting with the first.
    RECT from{1, 0, 5, 1};
    RECT narrow{0, 3, 2, 4};
    // Source and destination are the same surface, but row 0 is read and row 3 written, so the
    // areas do not overlap. Columns 1 to 4 of row 0 hold 0x111111 twice and 0x222222 twice; taking
    // columns 1 and 3 yields one of each.
    ASSERT_EQ(dst->Blt(&narrow, dst.get(), &from, DDBLT_WAIT, nullptr), DD_OK);
    EXPECT_EQ(dst->RawPixel(0, 3), 0x111111u);
    EXPECT_EQ(dst->RawPixel(1, 3), 0x222222u);
}

// Runs the same destination surface first without a clipper, where a rectangle that leaves a
// surface is an error, and then with one, where the blit succeeds and is cut to the visible part.
TEST_F(DDrawFixture, BltRectanglesAreCheckedUnlessAClipperClips)
{
    auto dd = MakeDD();
    auto src = Offscreen(*dd, 4, 4);
    auto dst = Offscreen(*dd, 8, 8);
    struct Case {
        RECT dst;
        RECT src;
        HRESULT want;
    };
    const Case cases[] = {
        {{0, 0, 4, 4}, {0, 0, 4, 4}, DD_OK},
        {{6, 6, 10, 10}, {0, 0, 4, 4}, DDERR_INVALIDRECT},  // beyond the destination
        {{-1, 0, 3, 4}, {0, 0, 4, 4}, DDERR_INVALIDRECT},
        {{0, 0, 4, 4}, {1, 1, 5, 5}, DDERR_INVALIDRECT},    // beyond the source
        {{2, 2, 2, 6}, {0, 0, 4, 4}, DDERR_INVALIDRECT},    // empty
    };
    // These cases have to come before SetClipper, since the clipper changes how a rectangle beyond
    // the destination is treated.
    for (const Case& c : cases)
        EXPECT_EQ(dst->Blt(&c.dst, src.get(), &c.src, DDBLT_WAIT, nullptr), c.want)
            << c.dst.left << "," << c.dst.top;

    // With a clipper for a window whose client area is (2, 2)-(6, 6) on the screen, only
    // that part is written.
    adapter.Adapter().SetClientRectHook([](DDWindow, RECT& r) {
        // The hook stands in for asking the window system: it fills in the client area in screen
        // coordinates and returns true to say that it did.
        r = RECT{2, 2, 6, 6};
        return true;
    });
    std::shared_ptr<DirectDrawClipper> clipper;
    ASSERT_EQ(dd->CreateClipper(0, clipper), DD_OK);
    ASSERT_EQ(clipper->SetHWnd(0, FakeWindow(1)), DD_OK);
    ASSERT_EQ(dst->SetClipper(clipper), DD_OK);
    DDBLTFX fill;
    fill.fillColor = 0xABCDEF;
    // Reaches four pixels past the 8 by 8 surface on each side, which would be DDERR_INVALIDRECT
    // without the clipper.
    RECT all{-4, -4, 12, 12};
    ASSERT_EQ(dst->Blt(&all, nullptr, nullptr, DDBLT_COLORFILL, &fill), DD_OK);
    int written = 0;
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 8; x++)
            written += dst->RawPixel(x, y) == 0xABCDEF;
    // The client area is 4 by 4, so 16 pixels change. With exclusive right and bottom edges, (2,
    // 2) and (5, 5) are its first and last pixels.
    EXPECT_EQ(written, 16);
    EXPECT_EQ(dst->RawPixel(2, 2), 0xABCDEFu);
    EXPECT_EQ(dst->RawPixel(5, 5), 0xABCDEFu);

    // A clipped copy keeps each pixel's source position.
    auto pattern = Offscreen(*dd, 8, 8);
    // The value spells out its own position in hex, row digit first: (5, 3) holds 3 * 16 + 5 =
    // 0x35. A copy that shifted the picture to the corner of the clip area would put 0x00 at (2,
    // 2).
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 8; x++)
            pattern->SetRawPixel(x, y, uint32_t(y * 16 + x));
    ASSERT_EQ(dst->Blt(nullptr, pattern.get(), nullptr, DDBLT_WAIT, nullptr), DD_OK);
    EXPECT_EQ(dst->RawPixel(2, 2), 0x22u);
    EXPECT_EQ(dst->RawPixel(5, 3), 0x35u);
    EXPECT_EQ(dst->RawPixel(1, 1), 0u);  // outside the clip area: untouched (0x11 if copied)
}

TEST_F(DDrawFixture, BltConvertsBetweenFormats)
{
    auto dd = MakeDD();
    DDPIXELFORMAT f565 = PixelFormat565();
    auto src = Offscreen(*dd, 1, 1, DDSCAPS_SYSTEMMEMORY, &f565);
    src->SetRawPixel(0, 0, 0xF800);
    auto dst = Offscreen(*dd, 1, 1);
    ASSERT_EQ(dst->Blt(nullptr, src.get(), nullptr, DDBLT_WAIT, nullptr), DD_OK);
    // Full five-bit red, 31, widens to 0xFF. The destination has no alpha mask, so the raw value
    // has no 0xFF on top.
    EXPECT_EQ(dst->RawPixel(0, 0), 0xFF0000u);
}

// In windowed mode the primary stands for the whole desktop, and a blit to it makes the adapter
// record a frame holding just the window's client area.
TEST_F(DDrawFixture, WindowedPrimaryPresentsTheClientAreaOnEveryBlt)
{
    adapter.Config().desktopWidth = 16;
    adapter.Config().desktopHeight = 8;
    adapter.Config().desktopFormat = PixelFormat565();
    adapter.Adapter().SetClientRectHook([](DDWindow, RECT& r) {
        // From (4, 2) to (8, 5) the client area is 4 wide and 3 high, which is the size expected
        // of the presented frame.
        r = RECT{4, 2, 8, 5};
        return true;
    });
    auto dd = MakeDD();
    ASSERT_EQ(dd->SetCooperativeLevel(FakeWindow(2), DDSCL_NORMAL), DD_OK);
    DDSURFACEDESC2 pd;
    // No size or format is given, because a primary takes both from the desktop mode: 16 by 8 in
    // 5-6-5 here.
    pd.flags = DDSD_CAPS;
    pd.caps.caps = DDSCAPS_PRIMARYSURFACE;
    std::shared_ptr<DirectDrawSurface> primary;
    ASSERT_EQ(dd->CreateSurface(pd, primary), DD_OK);
    EXPECT_EQ(primary->Width(), 16);
    EXPECT_EQ(primary->Format().gBitMask, 0x07E0u);
    std::shared_ptr<DirectDrawSurface> second;
    // Refused because the first primary is still held; there can be one at a time.
    EXPECT_EQ(dd->CreateSurface(pd, second), DDERR_PRIMARYSURFACEALREADYEXISTS);

    auto frame = Offscreen(*dd, 4, 3);  // in the desktop's 5-6-5 format
    EXPECT_EQ(frame->Format().rgbBitCount, 16u);
    DDBLTFX fill;
    // The fill colour is a raw value in the surface's own format, so 0x001F is full blue in 5-6-5.
    fill.fillColor = 0x001F;
    frame->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fill);
    frame->SetRawPixel(3, 2, 0xFFFF);
    RECT to{4, 2, 8, 5};
    ASSERT_EQ(primary->Blt(&to, frame.get(), nullptr, DDBLT_WAIT, nullptr), DD_OK);
    // The colour fill of the off-screen frame did not count as a present; the blit to the primary
    // did.
    EXPECT_EQ(adapter.Adapter().PresentCount(), 1);
    PresentedFrame shown = adapter.Adapter().LastFrame();
    ASSERT_EQ(shown.width, 4);
    ASSERT_EQ(shown.height, 3);
    EXPECT_EQ(shown.window, FakeWindow(2));
    // The presented frame is in 32-bit ARGB whatever the desktop format, stored row by row. Index
    // 11 is 2 * 4 + 3, the white pixel set at (3, 2).
    EXPECT_EQ(shown.pixels[0], 0xFF0000FFu);
    EXPECT_EQ(shown.pixels[11], 0xFFFFFFFFu);
}

// Walks through a full-screen start in the order the calls require: exclusive level, display mode,
// then a primary with a back buffer attached. The earlier refusals show what happens when the
// level is missing.
TEST_F(DDrawFixture, FullScreenChainFlipsAndNeedsExclusiveMode)
{
    // Decides which layout a 16-bit mode gets; the green mask 0x03E0 checked below belongs to
    // 5-5-5, where 5-6-5 would give 0x07E0.
    adapter.Config().mode16Format = PixelFormat555();
    auto dd = MakeDD();
    DDSURFACEDESC2 pd;
    pd.flags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
    pd.backBufferCount = 1;
    pd.caps.caps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
    std::shared_ptr<DirectDrawSurface> primary;
    EXPECT_EQ(dd->CreateSurface(pd, primary), DDERR_NOEXCLUSIVEMODE);
    EXPECT_EQ(dd->SetDisplayMode(320, 200, 16), DDERR_NOEXCLUSIVEMODE);

    ASSERT_EQ(dd->SetCooperativeLevel(FakeWindow(3), DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN), DD_OK);
    EXPECT_EQ(dd->SetDisplayMode(320, 200, 24), DDERR_INVALIDMODE);  // not offered by default
    ASSERT_EQ(dd->SetDisplayMode(320, 200, 16), DD_OK);
    // Reuses the description that was refused before, so the exclusive level and mode set in
    // between are what make it succeed.
    ASSERT_EQ(dd->CreateSurface(pd, primary), DD_OK);
    EXPECT_EQ(primary->Width(), 320);
    EXPECT_EQ(primary->Format().gBitMask, 0x03E0u);

    std::shared_ptr<DirectDrawSurface> back;
    DDSCAPS2 caps;
    caps.caps = DDSCAPS_BACKBUFFER;
    ASSERT_EQ(primary->GetAttachedSurface(caps, back), DD_OK);
    back->SetRawPixel(10, 10, 0x7C00);
    // A flip exchanges the memory behind the two surfaces, not the objects. The same handles stay
    // primary and back: the red pixel drawn into back is now read through primary, and back holds
    // the old, empty front picture.
    ASSERT_EQ(primary->Flip(nullptr, DDFLIP_WAIT), DD_OK);
    EXPECT_EQ(primary->RawPixel(10, 10), 0x7C00u);
    EXPECT_EQ(back->RawPixel(10, 10), 0u);
    PresentedFrame shown = adapter.Adapter().LastFrame();
    ASSERT_EQ(shown.width, 320);
    EXPECT_EQ(shown.pixels[10 * 320 + 10], 0xFFFF0000u);
    // A flip has to be asked of the front surface of the chain.
    EXPECT_EQ(back->Flip(nullptr, 0), DDERR_NOTFLIPPABLE);

    // Releasing the object gives the desktop mode back.
    EXPECT_TRUE(adapter.Adapter().ModeChanged());
    // The surfaces are let go before the DirectDraw object, so that no handle from this test is
    // left when the mode is checked.
    primary.reset();
    back.reset();
    dd.reset();
    EXPECT_FALSE(adapter.Adapter().ModeChanged());
}

// The start-up skips clearing a surface that is still as made; whatever writes into one, or
// hands its memory out, must end that, and a flip carries it with the memory.
TEST_F(DDrawFixture, ASurfaceIsUntouchedOnlyUntilItsMemoryIsWrittenOrHandedOut)
{
    auto dd = MakeDD();
    auto source = Offscreen(*dd, 8, 8);
    DDBLTFX fill;
    // Black is what a new surface already holds, so this fill changes no pixel value. The same
    // goes for the blits from the blank source and the zero pixel below: the state must follow
    // from the write itself, not from comparing contents.
    fill.fillColor = 0;
    // Each entry is one way to reach a surface's memory. The read-only lock belongs here because
    // it hands out a pointer too, and the surface cannot see what is done through it.
    const std::pair<const char*, std::function<void(DirectDrawSurface&)>> writes[] = {
        {"lock", [](DirectDrawSurface& s) { DDSURFACEDESC2 d; ASSERT_EQ(s.Lock(nullptr, d, DDLOCK_WAIT), DD_OK); s.Unlock(nullptr); }},
        {"read-only lock", [](DirectDrawSurface& s) { DDSURFACEDESC2 d; ASSERT_EQ(s.Lock(nullptr, d, DDLOCK_READONLY), DD_OK); s.Unlock(nullptr); }},
        {"device context", [](DirectDrawSurface& s) { SurfaceDC dc; ASSERT_EQ(s.GetDC(dc), DD_OK); s.ReleaseDC(); }},
        {"colour fill", [&](DirectDrawSurface& s) { ASSERT_EQ(s.Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fill), DD_OK); }},
        {"blit", [&](DirectDrawSurface& s) { ASSERT_EQ(s.Blt(nullptr, source.get(), nullptr, 0, nullptr), DD_OK); }},
        {"rows of a blit", [&](DirectDrawSurface& s) { ASSERT_EQ(s.BltRows(nullptr, source.get(), nullptr, 0, 2, 3), DD_OK); }},
        {"one pixel", [](DirectDrawSurface& s) { s.SetRawPixel(1, 1, 0); }},
    };
    for (const auto& [what, write] : writes) {
        SCOPED_TRACE(what);
        // Each way gets a new surface, since one that has been written would hide whether the next
        // write has an effect.
        auto s = Offscreen(*dd, 8, 8);
        EXPECT_TRUE(s->IsUntouched());
        write(*s);
        EXPECT_FALSE(s->IsUntouched());
    }
    // Reading leaves it untouched; a refused blit too.
    auto s = Offscreen(*dd, 8, 8);
    EXPECT_EQ(s->RawPixel(1, 1), 0u);
    // Here the new surface is the source, which counts as reading it.
    EXPECT_EQ(source->Blt(nullptr, s.get(), nullptr, 0, nullptr), DD_OK);
    RECT outside{0, 0, 9, 9};
    // One pixel too wide and too high for the 8 by 8 surface, so it is turned down before anything
    // is written.
    EXPECT_EQ(s->Blt(&outside, source.get(), nullptr, 0, nullptr), DDERR_INVALIDRECT);
    EXPECT_TRUE(s->IsUntouched());

    ASSERT_EQ(dd->SetCooperativeLevel(FakeWindow(4), DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN), DD_OK);
    ASSERT_EQ(dd->SetDisplayMode(320, 200, 32), DD_OK);
    DDSURFACEDESC2 pd;
    pd.flags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
    pd.backBufferCount = 1;
    pd.caps.caps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
    std::shared_ptr<DirectDrawSurface> primary, back;
    ASSERT_EQ(dd->CreateSurface(pd, primary), DD_OK);
    DDSCAPS2 caps;
    caps.caps = DDSCAPS_BACKBUFFER;
    ASSERT_EQ(primary->GetAttachedSurface(caps, back), DD_OK);
    EXPECT_TRUE(primary->IsUntouched() && back->IsUntouched());
    // Only the back buffer is written before the flip. Afterwards the written memory belongs to
    // primary and the clean memory to back, so the two answers change places.
    back->SetRawPixel(10, 10, 0xFF0000);
    ASSERT_EQ(primary->Flip(nullptr, DDFLIP_WAIT), DD_OK);
    EXPECT_FALSE(primary->IsUntouched());
    EXPECT_TRUE(back->IsUntouched());
}

// The kept frame converts the rows a present reported only when it is read: whatever then
// writes the presented surface without presenting (a lock, a device context, one pixel, a
// flip, its end), or several presents of different rows before a read, leave it showing
// exactly what was presented last.
TEST_F(DDrawFixture, TheKeptFrameShowsWhatWasPresentedWhateverWritesTheSurfaceAfter)
{
    adapter.Config().desktopWidth = 8;
    adapter.Config().desktopHeight = 6;
    auto dd = MakeDD();
    ASSERT_EQ(dd->SetCooperativeLevel(FakeWindow(5), DDSCL_NORMAL), DD_OK);
    // Called once a round. The primary of the round before must be gone by then, or the creation
    // fails because one already exists; the loop's local handle takes care of that.
    const auto makePrimary = [&] {
        DDSURFACEDESC2 pd;
        pd.flags = DDSD_CAPS;
        pd.caps.caps = DDSCAPS_PRIMARYSURFACE;
        std::shared_ptr<DirectDrawSurface> primary;
        EXPECT_EQ(dd->CreateSurface(pd, primary), DD_OK);
        return primary;
    };
    auto frame = Offscreen(*dd, 8, 6);
    // Row y of the frame presented in round n holds n * 16 + y.
    const auto presentRows = [&](DirectDrawSurface& primary, int n, int top, int bottom) {
        // Rows run from top up to but not including bottom. They are redrawn in the off-screen
        // frame first, then BltRows copies and presents that band alone.
        for (int y = top; y < bottom; ++y)
            for (int x = 0; x < 8; ++x)
                frame->SetRawPixel(x, y, uint32_t(n * 16 + y));
        ASSERT_EQ(primary.BltRows(nullptr, frame.get(), nullptr, DDBLT_WAIT, top, bottom), DD_OK);
    };
    const auto expectShown = [&](const std::vector<uint32_t>& rows) {
        // Asking for the last frame is the read that brings the pending rows up to date, so it
        // must come after the write under test.
        const PresentedFrame shown = adapter.Adapter().LastFrame();
        ASSERT_EQ(shown.width, 8);
        ASSERT_EQ(shown.height, 6);
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 8; ++x)
                ASSERT_EQ(shown.pixels[size_t(y) * 8 + size_t(x)], 0xFF000000u | rows[size_t(y)]) << x << "," << y;
    };

    // The functions take the shared pointer by reference so that one of them can end the surface
    // by resetting it.
    const std::pair<const char*, std::function<void(std::shared_ptr<DirectDrawSurface>&)>> writes[] = {
        {"lock",
         [](auto& p) {
             DDSURFACEDESC2 d;
             ASSERT_EQ(p->Lock(nullptr, d, DDLOCK_WAIT), DD_OK);
             // Overwrites the six rows including padding. A frame converted too late from this
             // memory would show 0xEEEEEE instead of the presented rows.
             std::memset(d.surface, 0xEE, size_t(d.pitch) * 6);
             p->Unlock(nullptr);
         }},
        {"device context",
         [](auto& p) {
             SurfaceDC dc;
             ASSERT_EQ(p->GetDC(dc), DD_OK);
             std::memset(dc.bits, 0xEE, size_t(dc.pitch) * 6);
             p->ReleaseDC();
         }},
        {"one pixel", [](auto& p) { p->SetRawPixel(0, 3, 0xEEEEEE); }},
        {"its end", [](auto& p) { p.reset(); }},
        {"nothing", [](auto&) {}},
    };
    for (const auto& [what, write] : writes) {
        SCOPED_TRACE(what);
        auto primary = makePrimary();
        presentRows(*primary, 1, 0, 6);
        presentRows(*primary, 2, 1, 2);
        presentRows(*primary, 3, 4, 5);
        write(primary);
        // Round 1 gives 16 to 21. Round 2 replaces row 1 with 2 * 16 + 1 = 33 and round 3 row 4
        // with 3 * 16 + 4 = 52, so two separate bands are pending at the first read.
        expectShown({16, 33, 18, 19, 52, 21});
        // Null after the round that ended the surface, where there is nothing left to present to.
        if (primary) {
            // The next present reports the whole picture again after such a write.
            presentRows(*primary, 4, 2, 3);
            // Compared as a std::string because what is a character pointer. After the other
            // writes the picture also contains their 0xEE bytes, so the exact rows are checked
            // just for the untouched surface: row 2 becomes 4 * 16 + 2 = 66.
            if (std::string(what) == "nothing")
                expectShown({16, 33, 66, 19, 52, 21});
        }
    }
}

TEST_F(DDrawFixture, VideoMemoryIsCountedAndFallsBackToSystemMemory)
{
    // Room for 100 by 100 pixels of four bytes, 40000 bytes in all.
    adapter.Config().videoMemoryBytes = 100 * 100 * 4;
    auto dd = MakeDD();
    uint32_t total = 0, free = 0;
    DDSCAPS2 vid;
    vid.caps = DDSCAPS_VIDEOMEMORY;
    ASSERT_EQ(dd->GetAvailableVidMem(vid, &total, &free), DD_OK);
    EXPECT_EQ(total, 40000u);
    EXPECT_EQ(free, 40000u);
    auto a = Offscreen(*dd, 100, 60, DDSCAPS_VIDEOMEMORY);
    ASSERT_TRUE(a);
    EXPECT_TRUE(a->Caps() & DDSCAPS_VIDEOMEMORY);
    dd->GetAvailableVidMem(vid, &total, &free);
    // The surface takes 100 * 60 * 4 = 24000 bytes, leaving 16000, too little for a second one of
    // that size.
    EXPECT_EQ(free, 16000u);

    DDSURFACEDESC2 d;
    d.flags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    d.width = 100;
    d.height = 60;
    d.caps.caps = DDSCAPS_VIDEOMEMORY;
    std::shared_ptr<DirectDrawSurface> b;
    EXPECT_EQ(dd->CreateSurface(d, b), DDERR_OUTOFVIDEOMEMORY);
    d.caps.caps = DDSCAPS_OFFSCREENPLAIN;  // no kind asked: system memory when video is full
    ASSERT_EQ(dd->CreateSurface(d, b), DD_OK);
    EXPECT_TRUE(b->Caps() & DDSCAPS_SYSTEMMEMORY);
    a.reset();
    dd->GetAvailableVidMem(vid, &total, &free);
    // Back to the full amount while b still exists, since b lies in system memory and is not
    // counted.
    EXPECT_EQ(free, 40000u);
}

TEST_F(DDrawFixture, InjectedFailuresAndMissingEntryPoint)
{
    EXPECT_NE(LookupDirectDrawCreateEx(), nullptr);
    // Hides the newer entry point from the lookup alone: the older one is still found, and MakeDD,
    // which calls DirectDrawCreateEx directly, still succeeds below.
    adapter.Config().hasDirectDrawCreateEx = false;
    EXPECT_EQ(LookupDirectDrawCreateEx(), nullptr);
    EXPECT_NE(LookupDirectDrawCreate(), nullptr);

    auto dd = MakeDD();
    // The last two arguments let one call through and then fail one, so of the three creations
    // that follow the second is refused.
    adapter.Adapter().FailNext(DDOp::CreateSurface, DDERR_OUTOFMEMORY, 1, 1);
    EXPECT_TRUE(Offscreen(*dd, 2, 2));  // skipped once
    DDSURFACEDESC2 d;
    d.flags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    d.width = d.height = 2;
    std::shared_ptr<DirectDrawSurface> s;
    EXPECT_EQ(dd->CreateSurface(d, s), DDERR_OUTOFMEMORY);
    EXPECT_FALSE(s);
    EXPECT_EQ(dd->CreateSurface(d, s), DD_OK);
    // The refused call is counted along with the two that succeeded.
    EXPECT_EQ(adapter.Adapter().CallCount(DDOp::CreateSurface), 3);

    // Changed after the DirectDraw object was made and still seen, so the frequency is looked up
    // when asked for.
    adapter.Config().monitorFrequency = 75;
    uint32_t hz = 0;
    EXPECT_EQ(dd->GetMonitorFrequency(hz), DD_OK);
    EXPECT_EQ(hz, 75u);
    // Without the extra arguments the very next call fails.
    adapter.Adapter().FailNext(DDOp::GetMonitorFrequency, DDERR_UNSUPPORTED);
    EXPECT_EQ(dd->GetMonitorFrequency(hz), DDERR_UNSUPPORTED);

    DDDEVICEIDENTIFIER2 id;
    ASSERT_EQ(dd->GetDeviceIdentifier(id, 0), DD_OK);
    EXPECT_STREQ(id.description, adapter.Config().description.c_str());
}

TEST_F(DDrawFixture, PalettedSurfaceReadsThroughItsPalette)
{
    auto dd = MakeDD();
    DDPIXELFORMAT p8;
    p8.flags = DDPF_PALETTEINDEXED8 | DDPF_RGB;
    p8.rgbBitCount = 8;
    auto s = Offscreen(*dd, 2, 1, DDSCAPS_SYSTEMMEMORY, &p8);
    PALETTEENTRY entries[256];
    // The one entry the test draws with. The pixel stored below is the index 5, and PixelARGB
    // turns it into this red, green and blue with opaque alpha, 0xFF102030.
    entries[5] = PALETTEENTRY{0x10, 0x20, 0x30, 0};
    std::shared_ptr<DirectDrawPalette> pal;
    ASSERT_EQ(dd->CreatePalette(DDPCAPS_8BIT | DDPCAPS_ALLOW256, entries, pal), DD_OK);
    ASSERT_EQ(s->SetPalette(pal), DD_OK);
    s->SetRawPixel(1, 0, 5);
    EXPECT_EQ(s->PixelARGB(1, 0), 0xFF102030u);
    auto dst = Offscreen(*dd, 2, 1);
    ASSERT_EQ(dst->Blt(nullptr, s.get(), nullptr, DDBLT_WAIT, nullptr), DD_OK);
    // A blit to a surface without a palette writes the looked-up colour, not the index.
    EXPECT_EQ(dst->RawPixel(1, 0), 0x102030u);
}

TEST_F(DDrawFixture, DesktopHookReplacesTheConfiguredDesktop)
{
    // The hook fills in the mode and returns true to have it used in place of the configured one;
    // size, format and refresh rate all come from it.
    adapter.Adapter().SetDesktopHook([](DesktopMode& m) {
        m.width = 1280;
        m.height = 720;
        m.format = PixelFormat565();
        m.refreshRate = 75;
        return true;
    });
    auto dd = MakeDD();
    DDSURFACEDESC2 mode;
    ASSERT_EQ(dd->GetDisplayMode(mode), DD_OK);
    EXPECT_EQ(mode.width, 1280u);
    EXPECT_EQ(mode.pixelFormat.gBitMask, 0x07E0u);
    uint32_t hz = 0;
    dd->GetMonitorFrequency(hz);
    EXPECT_EQ(hz, 75u);
    // A full-screen mode still wins while it is set.
    ASSERT_EQ(dd->SetCooperativeLevel(FakeWindow(4), DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN), DD_OK);
    ASSERT_EQ(dd->SetDisplayMode(640, 480, 32), DD_OK);
    EXPECT_EQ(adapter.Adapter().ModeWidth(), 640);
    // The desktop still reports the hook's width while the 640 wide mode is set, so the two are
    // kept apart.
    EXPECT_EQ(adapter.Adapter().Desktop().width, 1280);
}
