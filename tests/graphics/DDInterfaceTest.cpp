/*
 * Checks the display set-up and the way frames reach the desktop, using an adapter whose desktop,
 * modes and failures each test arranges beforehand. The usual path is to configure the adapter,
 * call Init directly or through InitWindowed, draw on screenImage, call Redraw, and then compare
 * the frame the adapter recorded. Settings and planned failures must be in place before the call
 * they are meant to affect. Tests that loop over cases often reuse one display, so they also
 * exercise repeated set-up; failures are checked by both the result code and errorText.
 */
#include "graphics/DDInterface.h"

#include "graphics/D3DInterface.h"
#include "graphics/DDImage.h"
#include "platform/d3d/Direct3D.h"
#include "platform/ddraw/DDAdapter.h"
#include "platform/ddraw/DirectDrawSurface.h"
#include "tests/graphics/DisplayTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

using namespace platform;
using Fw::DDInterface;
using gvtest::DisplayFixture;

TEST(DDInterfaceNames, ResultCodesAndDirectXNames)
{
    // Codes 0 to 6 have names of their own. 7, 8 and -1 check that values past either end fall
    // back to the unknown name instead of indexing outside a table.
    const std::pair<int, const char*> results[] = {
        {0, "RESULT_OK"},
        {1, "RESULT_FAIL"},
        {2, "RESULT_DD_CREATE_FAIL"},
        {3, "RESULT_SURFACE_FAIL"},
        {4, "RESULT_EXCLUSIVE_FAIL"},
        {5, "RESULT_DISPCHANGE_FAIL"},
        {6, "RESULT_INVALID_COLORDEPTH"},
        {7, "RESULT_UNKNOWN"},
        {-1, "RESULT_UNKNOWN"},
        {8, "RESULT_UNKNOWN"},
    };
    for (auto& [code, name] : results)
        EXPECT_EQ(DDInterface::ResultName(code), name) << code;

    // DirectDraw and Direct3D codes here are 0x88760000 plus a decimal number, so 0x1C2 is 450;
    // the DirectSound ones start at 0x88780000. A code without a name comes back as lower-case hex
    // with no prefix or padding, as 887600ff shows.
    const std::pair<uint32_t, const char*> dx[] = {
        {0x80004001u, "DDERR_UNSUPPORTED"},
        {0x80004002u, "DSERR_NOINTERFACE"},
        {0x80004005u, "DSERR_GENERIC"},
        {0x80040110u, "DSERR_NOAGGREGATION"},
        {0x800401F0u, "DDERR_NOTINITIALIZED"},
        {0x80070057u, "DDERR_INVALIDPARAMS"},
        {0x8007000Eu, "E_OUTOFMEMORY"},
        {0x88760091u, "DDERR_INVALIDPIXELFORMAT"},  // 145
        {0x887601C2u, "DDERR_SURFACELOST"},         // 450
        {0x887602FAu, "D3DERR_SCENE_BEGIN_FAILED"}, // 762
        {0x8878000Au, "DSERR_ALLOCATED"},
        {0x88780096u, "DSERR_BUFFERLOST"},
        {0x887600FFu, "887600ff"},
        {0x12345u, "12345"},
        {0u, "0"},
    };
    for (auto& [code, name] : dx)
        EXPECT_EQ(DDInterface::GetDirectXErrorName(HRESULT(code)), name) << std::hex << code;
    // Codes shared by several interfaces are reported under one name.
    EXPECT_EQ(DDInterface::GetDirectXErrorName(DDERR_GENERIC), "DSERR_GENERIC");
    // DDERR_OUTOFMEMORY has the same value as E_OUTOFMEMORY, so the function can't tell which
    // interface returned it.
    EXPECT_EQ(DDInterface::GetDirectXErrorName(DDERR_OUTOFMEMORY), "E_OUTOFMEMORY");
}

TEST_F(DisplayFixture, ErrorCheckStoresOperationAndName)
{
    EXPECT_FALSE(display->CheckDXError(DD_OK, "Anything"));
    // A positive HRESULT counts as success, so the check must test the sign and not compare with
    // DD_OK.
    EXPECT_FALSE(display->CheckDXError(1, "Anything"));
    EXPECT_TRUE(display->errorText.empty());
    EXPECT_TRUE(display->CheckDXError(DDERR_SURFACELOST, "Redraw Windowed"));
    EXPECT_EQ(display->errorText, "Redraw Windowed: DDERR_SURFACELOST");
}

TEST_F(DisplayFixture, RefreshRateIsClampedAndGivesTheFrameTime)
{
    // The rate is held between 60 and 100, and the frame time is 1000 / rate in whole
    // milliseconds: 1000 / 60 = 16, 1000 / 75 = 13. A reported rate outside that range, or a
    // failed query, also sets vsyncSteppingFailed; the failing case reports 75 yet ends at 60.
    struct Case {
        uint32_t hz;
        bool fails;
        int rate;
        int frame;
        bool steppingFailed;
    };
    const Case cases[] = {
        {0, false, 60, 16, true},   {59, false, 60, 16, true}, {75, true, 60, 16, true},
        {60, false, 60, 16, false}, {75, false, 75, 13, false}, {100, false, 100, 10, false},
        {120, false, 100, 10, true},
    };
    for (const Case& c : cases) {
        adapter.Adapter().Reset();
        Config().monitorFrequency = c.hz;
        if (c.fails)
            adapter.Adapter().FailNext(DDOp::GetMonitorFrequency, DDERR_UNSUPPORTED);
        // Cleared for every case, since a true left by the previous one would hide whether this
        // set-up raised it.
        app->vsyncSteppingFailed = false;
        ASSERT_EQ(InitWindowed(PixelFormat32()), 0);
        EXPECT_EQ(display->refreshRate, c.rate) << c.hz;
        EXPECT_EQ(display->frameDuration, c.frame) << c.hz;
        EXPECT_EQ(app->vsyncSteppingFailed, c.steppingFailed) << c.hz;
    }
}

TEST_F(DisplayFixture, FullScreenLayoutOnAWideDesktop)
{
    // The presentation rectangle is x, y, width, height. A 1024 x 768 buffer at full height is
    // 1080 * 1024 / 768 = 1440 wide, leaving (1920 - 1440) / 2 = 240 on each side. The derived
    // width is 768 * 1920 / 1080 = 1365.3, truncated to 1365. At 1280 x 768 the picture is 1800
    // wide, with bars of 60.
    struct Case {
        int width;
        bool fill;
        bool wide;
        int drawWidth;
        Fw::Rect present;
    };
    // The draw buffer keeps its shape: bars where the desktop's shape differs.
    const Case cases[] = {
        {1024, false, false, 1024, Fw::Rect(240, 0, 1440, 1080)},  // pillarbox
        {1024, true, false, 1365, Fw::Rect(0, 0, 1920, 1080)},     // derived width
        {1280, true, true, 1280, Fw::Rect(60, 0, 1800, 1080)},     // the application sized it: 5:3
        {1280, true, false, 1365, Fw::Rect(0, 0, 1920, 1080)},
    };
    Config().desktopWidth = 1920;
    Config().desktopHeight = 1080;
    Config().videoMemoryBytes = 256u << 20;
    for (const Case& c : cases) {
        app->width = c.width;
        app->height = 768;
        app->fillDesktop = c.fill;
        app->wideLayouts = c.wide;
        // The same display is initialised again for each case without a reset, so each layout must
        // replace the previous one completely.
        ASSERT_EQ(display->Init(gvtest::TestWindow(), false), 0) << display->errorText;
        EXPECT_EQ(display->drawWidth, c.drawWidth);
        EXPECT_EQ(display->drawHeight, 768);
        EXPECT_EQ(display->presentationRect, c.present) << c.width << " " << c.fill;
        EXPECT_EQ(display->displayWidth, 1920);
        EXPECT_TRUE(display->fullScreenLayout);
        EXPECT_EQ(display->screenImage->width, c.drawWidth);
    }
    // 1920 x 1080 reduced by their common divisor 120 gives 16 and 9.
    EXPECT_EQ(display->desktopAspectX, 16);
    EXPECT_EQ(display->desktopAspectY, 9);
}

TEST_F(DisplayFixture, FullScreenLayoutOnANarrowDesktopKeepsTheShape)
{
    // On 1280 x 1024 the full width gives a height of 1280 * 768 / 1024 = 960, which leaves 64
    // rows, 32 above and 32 below. The result is the same with and without fillDesktop.
    struct Case {
        bool fill;
        Fw::Rect present;
    };
    // 5:4: a 4:3 buffer is letterboxed, not stretched over the whole height.
    const Case cases[] = {
        {false, Fw::Rect(0, 32, 1280, 960)},
        {true, Fw::Rect(0, 32, 1280, 960)},
    };
    Config().desktopWidth = 1280;
    Config().desktopHeight = 1024;
    Config().videoMemoryBytes = 256u << 20;
    for (const Case& c : cases) {
        app->width = 1024;
        app->height = 768;
        app->fillDesktop = c.fill;
        app->wideLayouts = true;
        ASSERT_EQ(display->Init(gvtest::TestWindow(), false), 0) << display->errorText;
        EXPECT_EQ(display->drawWidth, 1024);
        EXPECT_EQ(display->presentationRect, c.present) << c.fill;
    }
}

TEST_F(DisplayFixture, PixelFormatAnalysisPublishesChannels)
{
    // Shifts and bit counts are listed red, green, blue. The order counts as standard when red
    // lies above green and green above blue, whatever the widths: 4-4-4 qualifies, while the
    // 32-bit format with red in the low byte does not.
    struct Case {
        DDPIXELFORMAT format;
        int shifts[3];
        int bits[3];
        bool standard;
    };
    const Case cases[] = {
        {PixelFormat565(), {11, 5, 0}, {5, 6, 5}, true},
        {PixelFormat555(), {10, 5, 0}, {5, 5, 5}, true},
        {PixelFormat32(), {16, 8, 0}, {8, 8, 8}, true},
        {PixelFormatRGB(32, 0xFF, 0xFF00, 0xFF0000), {0, 8, 16}, {8, 8, 8}, false},
        {PixelFormatRGB(16, 0x0F00, 0x00F0, 0x000F), {8, 4, 0}, {4, 4, 4}, true},
    };
    for (const Case& c : cases) {
        adapter.Adapter().Reset();
        ASSERT_EQ(InitWindowed(c.format), 0);
        EXPECT_EQ(display->bitsPerPixel, int(c.format.rgbBitCount));
        EXPECT_EQ(display->redShift, c.shifts[0]);
        EXPECT_EQ(display->greenShift, c.shifts[1]);
        EXPECT_EQ(display->blueShift, c.shifts[2]);
        EXPECT_EQ(display->redBits, c.bits[0]);
        EXPECT_EQ(display->greenBits, c.bits[1]);
        EXPECT_EQ(display->blueBits, c.bits[2]);
        // Tables of 2M + 1 entries, entry i = min(i, M).
        const std::vector<int>* tables[3] = {&display->redSaturation, &display->greenSaturation,
                                             &display->blueSaturation};
        for (int i = 0; i < 3; i++) {
            int m = (1 << c.bits[i]) - 1;
            // Index 2M is the largest sum of two channel values, so adding two pixels needs only a
            // lookup and no comparison. For six bits M is 63 and the table has 127 entries. The
            // size is asserted first because the checks below index into it.
            ASSERT_EQ(int(tables[i]->size()), 2 * m + 1);
            EXPECT_EQ((*tables[i])[size_t(m - 1)], m - 1);
            EXPECT_EQ((*tables[i])[size_t(m)], m);
            EXPECT_EQ(tables[i]->back(), m);
        }
        // The published description has to agree with the display's own members, and the static
        // StandardChannelOrder has to follow the latest set-up too.
        const Fw::DisplayChannels& ch = display->Channels();
        EXPECT_EQ(ch.bitsPerPixel, int(c.format.rgbBitCount));
        EXPECT_EQ(ch.greenMask, c.format.gBitMask);
        EXPECT_EQ(ch.greenShift, c.shifts[1]);
        EXPECT_EQ(ch.greenBits, c.bits[1]);
        EXPECT_EQ(ch.greenSaturation, display->greenSaturation);
        EXPECT_EQ(ch.standardOrder, c.standard);
        EXPECT_EQ(DDInterface::StandardChannelOrder(), c.standard);
    }
    // The 5-6-5 case in full: 63, 127 and 63 entries.
    adapter.Adapter().Reset();
    ASSERT_EQ(InitWindowed(PixelFormat565()), 0);
    EXPECT_EQ(display->redSaturation.size(), 63u);
    EXPECT_EQ(display->greenSaturation.size(), 127u);
    EXPECT_EQ(display->blueSaturation.size(), 63u);
}

TEST_F(DisplayFixture, ColourDepthOfTheDesktopOrMode)
{
    // Windowed on a 24-bit desktop.
    EXPECT_EQ(InitWindowed(PixelFormat24()), 6);
    EXPECT_FALSE(display->initialized);
    // After a failed set-up Redraw must refuse, as there is no usable primary to present to.
    EXPECT_FALSE(display->Redraw(nullptr));
    EXPECT_NE(display->errorText.find("CreateSurface Windowed Primary"), std::string::npos);

    // Full screen in a 24-bit mode: the primary fails as a surface.
    adapter.Adapter().Reset();
    // The adapter is made to offer 24 bits, so the mode switch itself passes and the failure comes
    // from the primary. That is why the code is 3 here and not the 6 of the windowed case.
    Config().modeDepths = {16, 24, 32};
    app->fullScreenBits = 24;
    app->width = 64;
    app->height = 48;
    EXPECT_EQ(display->Init(gvtest::TestWindow(), false), 3);
    EXPECT_EQ(display->errorText, "CreateSurface FullScreen Primary: DDERR_INVALIDPIXELFORMAT");

    // 16 bits in full screen is fine, with the mode's own 16-bit layout.
    adapter.Adapter().Reset();
    Config().mode16Format = PixelFormat555();
    app->fullScreenBits = 16;
    EXPECT_EQ(display->Init(gvtest::TestWindow(), false), 0);
    // Green in 5-5-5 is five bits at shift 5, 0x03E0; a 5-6-5 assumption would give 0x07E0.
    EXPECT_EQ(display->greenMask, 0x03E0u);
}

TEST_F(DisplayFixture, InitFailuresGiveTheirCodes)
{
    // Each case makes one call fail and expects the code of that stage along with the stage's own
    // text. The text is compared in full, so rewording a message in the set-up code has to be
    // matched here.
    struct Case {
        DDOp op;
        bool windowed;
        int code;
        const char* text;
    };
    const Case cases[] = {
        {DDOp::DirectDrawCreateEx, true, 2, "DirectDrawCreateEx: DSERR_GENERIC"},
        {DDOp::QueryInterface, true, 2, "QueryrInterface IID_IDirectDraw: DSERR_GENERIC"},
        {DDOp::CreateSurface, true, 3, "CreateSurface Windowed Primary: DSERR_GENERIC"},
        {DDOp::CreateClipper, true, 1, "CreateClipper Windowed: DSERR_GENERIC"},
        {DDOp::SetCooperativeLevel, false, 4, "SetCooperativeLevel FullScreen: DSERR_GENERIC"},
        {DDOp::SetDisplayMode, false, 5, "SetDisplayMode FullScreen: DSERR_GENERIC"},
        {DDOp::GetAttachedSurface, false, 3, "GetAttachedSurface: DSERR_GENERIC"},
        {DDOp::CreateClipper, false, 1, "CreateClipper FullScreen: DSERR_GENERIC"},
    };
    app->width = app->clientWidth = 40;
    app->height = app->clientHeight = 30;
    for (const Case& c : cases) {
        adapter.Adapter().Reset();
        RecreateDisplay();
        // The failure is planned after the reset and the new display, so that Init is the call
        // that meets it. E_FAIL has the value of DDERR_GENERIC and is reported as DSERR_GENERIC.
        adapter.Adapter().FailNext(c.op, E_FAIL);
        EXPECT_EQ(display->Init(gvtest::TestWindow(), c.windowed), c.code) << c.text;
        EXPECT_EQ(display->errorText, c.text);
        EXPECT_FALSE(display->initialized);
    }
    // The draw surface is the second surface of a windowed set-up.
    adapter.Adapter().Reset();
    // This lets the primary's creation through and fails the one after it, so the text must name
    // the draw surface.
    adapter.Adapter().FailNext(DDOp::CreateSurface, DDERR_OUTOFMEMORY, 1, 1);
    EXPECT_EQ(display->Init(gvtest::TestWindow(), true), 3);
    EXPECT_EQ(display->errorText, "CreateSurface Windowed DrawSurface: E_OUTOFMEMORY");

    // Without DirectDrawCreateEx the first-generation interface does the work.
    adapter.Adapter().Reset();
    Config().hasDirectDrawCreateEx = false;
    EXPECT_EQ(display->Init(gvtest::TestWindow(), true), 0);
    // The fallback leaves directDraw7 empty, so code that uses it has to allow for a display that
    // runs on directDraw alone.
    EXPECT_FALSE(display->directDraw7);
    EXPECT_TRUE(display->directDraw);
    adapter.Adapter().Reset();
    // Set again after the reset, because the older creation call is reached only when the newer
    // one is missing.
    Config().hasDirectDrawCreateEx = false;
    adapter.Adapter().FailNext(DDOp::DirectDrawCreate, DDERR_NODIRECTDRAWHW);
    EXPECT_EQ(display->Init(gvtest::TestWindow(), true), 2);
    EXPECT_EQ(display->errorText, "DirectDrawCreate: DDERR_NODIRECTDRAWHW");
}

TEST_F(DisplayFixture, ThreeDInitFailureGivesCodeSeven)
{
    platform::ScopedD3DSystem d3d;
    display->is3D = true;  // as the application switches it
    EXPECT_EQ(InitWindowed(PixelFormat32()), 0);
    ASSERT_NE(display->Draw3DSurface(), nullptr);

    // Everything up to the device succeeds, so code 7 comes from the 3D stage alone, and errorText
    // carries its message behind a common prefix.
    platform::D3DSystem::Get().FailNext(platform::D3DOp::CreateDevice, DDERR_OUTOFVIDEOMEMORY);
    EXPECT_EQ(InitWindowed(PixelFormat32()), 7);
    EXPECT_EQ(display->errorText, "3D init error: CreateDevice IID_IDirect3DHALDevice: DDERR_OUTOFVIDEOMEMORY");
    display->is3D = false;
    // The same display must recover: with 3D off a further Init succeeds even though the previous
    // one failed.
    EXPECT_EQ(InitWindowed(PixelFormat32()), 0);
}

TEST_F(DisplayFixture, ThreeDFramesAndARecordedFailureSwitchThreeDOff)
{
    platform::ScopedD3DSystem d3d;
    display->is3D = true;
    ASSERT_EQ(InitWindowed(PixelFormat32()), 0);
    Fw::DDImage& screen = *display->screenImage;
    screen.FillRect(Fw::Rect(2, 3, 4, 5), Fw::Color(255, 0, 0), 0);  // through the renderer
    // The first draw opens the scene and Redraw closes it before presenting, so a scene never
    // spans two frames here.
    EXPECT_TRUE(display->renderer->sceneBegun);
    EXPECT_TRUE(display->Redraw(nullptr));
    EXPECT_FALSE(display->renderer->sceneBegun);
    // The fill covers columns 2 to 5 and rows 3 to 7, so (3, 4) lies inside. The mask drops alpha,
    // which this check is not about.
    EXPECT_EQ(display->drawSurface->PixelARGB(3, 4) & 0xFFFFFF, 0xFF0000u);

    platform::D3DSystem::Get().FailNext(platform::D3DOp::DrawPrimitive, DDERR_SURFACELOST);
    // FillRect has no result to return, so the failed draw is only recorded at this point; Redraw
    // is where it surfaces and turns is3D off.
    screen.FillRect(Fw::Rect(0, 0, 4, 4), Fw::Color(0, 255, 0), 0);
    EXPECT_FALSE(display->Redraw(nullptr));  // the recorded failure ends 3D
    EXPECT_FALSE(display->is3D);
}

TEST_F(DisplayFixture, WindowedRedrawPresentsTheScreenImage)
{
    // Before any set-up Redraw must fail without sending anything to the adapter.
    EXPECT_FALSE(display->Redraw(nullptr));
    EXPECT_EQ(adapter.Adapter().PresentCount(), 0);
    Config().desktopWidth = 100;
    Config().desktopHeight = 80;
    // The client area is 42 - 10 = 32 by 44 - 20 = 24, the size of the buffer, so the picture is
    // presented without scaling.
    adapter.Adapter().SetClientRectHook([](void*, RECT& r) {
        r = RECT{10, 20, 42, 44};
        return true;
    });
    ASSERT_EQ(InitWindowed(PixelFormat565(), 32, 24), 0);
    ASSERT_TRUE(display->screenImage);
    EXPECT_EQ(display->screenImage->width, 32);

    display->screenImage->FillRect(Fw::Rect(0, 0, 32, 24), Fw::Color(0, 0, 255), 0);
    display->screenImage->FillRect(Fw::Rect(4, 5, 2, 3), Fw::Color(255, 0, 0), 0);
    ASSERT_TRUE(display->Redraw(nullptr));
    PresentedFrame frame = adapter.Adapter().LastFrame();
    ASSERT_EQ(frame.width, 32);
    ASSERT_EQ(frame.height, 24);
    EXPECT_EQ(frame.pixels[0], 0xFF0000FFu);
    EXPECT_EQ(frame.pixels[5 * 32 + 4], 0xFFFF0000u);
    // The red block occupies rows 5 to 7, so row 8 in the same column is blue again. Pixels are
    // indexed as y * 32 + x.
    EXPECT_EQ(frame.pixels[8 * 32 + 4], 0xFF0000FFu);
    // The picture lands on the desktop at the window's client origin.
    EXPECT_EQ(display->primary->PixelARGB(14, 25), 0xFFFF0000u);

    // A rectangle is presented one to one at the same place; the rest stays as it was.
    display->screenImage->FillRect(Fw::Rect(0, 0, 32, 24), Fw::Color(0, 255, 0), 0);
    Fw::Rect part(8, 8, 4, 4);
    ASSERT_TRUE(display->Redraw(&part));
    frame = adapter.Adapter().LastFrame();
    EXPECT_EQ(frame.pixels[8 * 32 + 8], 0xFF00FF00u);
    EXPECT_EQ(frame.pixels[11 * 32 + 11], 0xFF00FF00u);
    // The part covers 8 to 11 in both directions. The whole buffer is green by now, so blue at
    // (12, 12) and red at (4, 5) show that nothing outside the part was sent.
    EXPECT_EQ(frame.pixels[12 * 32 + 12], 0xFF0000FFu);
    EXPECT_EQ(frame.pixels[5 * 32 + 4], 0xFFFF0000u);

    // A failing present is reported with its text; the display stays set up.
    adapter.Adapter().FailNext(DDOp::Blt, DDERR_SURFACELOST);
    EXPECT_FALSE(display->Redraw(nullptr));
    EXPECT_EQ(display->errorText, "Redraw Windowed: DDERR_SURFACELOST");
    EXPECT_TRUE(display->initialized);
}

// A windowed present sends only the rows that differ from what the primary shows: frame
// after frame the kept picture must be the one a whole present gives, whatever changed (one
// pixel, the edge rows, nothing, the primary written by someone else), with the window at an
// offset and one the desktop clips (which keeps its own copy of the rows).
TEST_F(DisplayFixture, WindowedPresentOfTheChangedRowsKeepsTheWholePicture)
{
    struct Case {
        const char* name;
        RECT client;
        bool compares; // against the primary (unclipped) rather than a kept copy
    };
    // The second window starts at (80, 70) on a 100 x 80 desktop, so only 20 columns and 10 rows
    // of it are visible.
    const Case cases[] = {{"inside the desktop", RECT{10, 20, 42, 44}, true},
                          {"clipped by the desktop", RECT{80, 70, 112, 94}, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Config().desktopWidth = 100;
        Config().desktopHeight = 80;
        // Copied so that the hook can capture it by value: the adapter keeps the hook beyond this
        // block, where a reference would dangle.
        const RECT client = c.client;
        adapter.Adapter().SetClientRectHook([client](void*, RECT& r) {
            r = client;
            return true;
        });
        ASSERT_EQ(InitWindowed(PixelFormat32(), 32, 24), 0);
        Fw::DDImage& screen = *display->screenImage;
        screen.FillRect(Fw::Rect(0, 0, 32, 24), Fw::Color(0, 0, 255), 0);
        ASSERT_TRUE(display->Redraw(nullptr));
        EXPECT_FALSE(display->presentedChangedRows) << "the first present is whole";
        const std::function<void()> changes[] = {
            [&] { screen.FillRect(Fw::Rect(7, 11, 1, 1), Fw::Color(255, 0, 0), 0); },
            [&] { screen.FillRect(Fw::Rect(0, 0, 32, 1), Fw::Color(0, 255, 0), 0); },
            [&] { screen.FillRect(Fw::Rect(31, 23, 1, 1), Fw::Color(9, 9, 9), 0); },
            [&] {},
            [&] { screen.FillRect(Fw::Rect(3, 5, 20, 14), Fw::Color(200, 100, 0), 0); },
            [&] { // two rows apart, unchanged rows between them
                screen.FillRect(Fw::Rect(4, 2, 1, 1), Fw::Color(1, 2, 3), 0);
                screen.FillRect(Fw::Rect(30, 20, 1, 1), Fw::Color(4, 5, 6), 0);
            },
            [&] { // someone else's Blt onto the window's area of the primary (only the
                  // comparing present notices it)
                if (!c.compares)
                    return;
                // Right and bottom are exclusive, so this overwrites 4 x 2 pixels of the primary
                // without touching the draw surface. Comparing only with the last frame sent would
                // miss it.
                RECT at{client.left + 2, client.top + 3, client.left + 6, client.top + 5};
                DDBLTFX fx;
                fx.fillColor = 0x123456;
                display->primary->Blt(&at, nullptr, nullptr, DDBLT_COLORFILL, &fx);
            },
        };
        int step = 0;
        for (const auto& change : changes) {
            SCOPED_TRACE(step++);
            change();
            ASSERT_TRUE(display->Redraw(nullptr));
            EXPECT_TRUE(display->presentedChangedRows);
            // When the primary itself is compared no copy of the rows is kept, so presentedRows is
            // empty; the clipped window has to keep one.
            EXPECT_EQ(display->presentedRows.empty(), c.compares);
            // Copied now, because the next Redraw replaces the last frame.
            const std::vector<uint32_t> partial = adapter.Adapter().LastFrame().pixels;
            // The same picture is sent again in full to serve as the reference. The request lasts
            // for one present: the next step expects a changed-rows present without clearing it.
            display->presentWhole = true;
            ASSERT_TRUE(display->Redraw(nullptr));
            EXPECT_FALSE(display->presentedChangedRows);
            EXPECT_EQ(partial, adapter.Adapter().LastFrame().pixels);
        }
    }
}

TEST_F(DisplayFixture, FullScreenRedrawFlipsTheWholeBuffer)
{
    Config().desktopWidth = 64;
    Config().desktopHeight = 48;
    app->width = 64;
    app->height = 48;
    ASSERT_EQ(display->Init(gvtest::TestWindow(), false), 0);
    display->screenImage->FillRect(Fw::Rect(0, 0, 64, 48), Fw::Color(255, 255, 255), 0);
    Fw::Rect part(0, 0, 2, 2);
    ASSERT_TRUE(display->Redraw(&part));  // the rectangle is ignored in full screen
    PresentedFrame frame = adapter.Adapter().LastFrame();
    ASSERT_EQ(frame.width, 64);
    // The last pixel of the buffer is far outside the 2 x 2 rectangle, so white here shows that
    // the whole frame went out.
    EXPECT_EQ(frame.pixels[47 * 64 + 63], 0xFFFFFFFFu);
    EXPECT_EQ(adapter.Adapter().CallCount(DDOp::Flip), 1);

    // While a system popup is up the frame is blitted to the primary instead.
    app->systemPopupShown = true;
    ASSERT_TRUE(display->Redraw(nullptr));
    // The flip count stays at 1 while the present count goes to 2, so the second frame took the
    // other route.
    EXPECT_EQ(adapter.Adapter().CallCount(DDOp::Flip), 1);
    EXPECT_EQ(adapter.Adapter().PresentCount(), 2);
}

TEST_F(DisplayFixture, SecondInitReleasesTheFirstAndCountsUp)
{
    ASSERT_EQ(InitWindowed(PixelFormat32()), 0);
    // A weak pointer, so that the test does not itself keep the first primary alive; it expires
    // only if the second Init lets go of the last owner.
    std::weak_ptr<DirectDrawSurface> firstPrimary = display->primary;
    ASSERT_EQ(InitWindowed(PixelFormat565()), 0);
    EXPECT_EQ(display->initCount, 2);
    EXPECT_TRUE(firstPrimary.expired());
    EXPECT_NE(display->screenImage, nullptr);
    EXPECT_EQ(display->bitsPerPixel, 16);
    // Screen image, two cursor-area images: all on this display.
    EXPECT_EQ(display->images.size(), 3u);
}

TEST_F(DisplayFixture, SecondarySurfaceCarriesTheScreenImage)
{
    ASSERT_EQ(InitWindowed(PixelFormat32(), 16, 16), 0);
    ASSERT_TRUE(display->secondary);  // made whatever the setting
    EXPECT_FALSE(display->screenImage->noLock);
    // The screen image then draws on a different surface and its noLock and videoMemory flags
    // change with it, so code must not hold on to the earlier surface across this call.
    display->UseSecondarySurface(true);
    EXPECT_EQ(display->screenImage->surface, display->secondary);
    EXPECT_TRUE(display->screenImage->noLock);
    EXPECT_TRUE(display->screenImage->videoMemory);
    // Software drawing onto a no-lock image is refused.
    display->screenImage->FillRect(Fw::Rect(0, 0, 16, 16), Fw::Color(255, 0, 0), 0);
    // FillRect gives no sign of the refusal; the untouched zero on the surface is the only
    // evidence.
    EXPECT_EQ(display->secondary->RawPixel(3, 3), 0u);
    display->UseSecondarySurface(false);
    EXPECT_EQ(display->screenImage->surface, display->drawSurface);
}

TEST_F(DisplayFixture, SoftwareCursorAreaIsSavedAndRestoredAroundThePresent)
{
    ASSERT_EQ(InitWindowed(PixelFormat32(), 128, 96), 0);
    // Without a cursor image nothing is saved.
    display->cursorX = 40;
    // A position alone must not start the saving and drawing; an image is needed as well.
    display->cursorY = 30;
    ASSERT_TRUE(display->Redraw(nullptr));
    EXPECT_FALSE(display->cursorDrawn);

    // Each pixel stores its own position, y in the second byte and x in the low one, which works
    // because x stays below 128. Any pixel that is moved or left unrestored can then be told by
    // its value.
    for (int y = 0; y < 96; y++)
        for (int x = 0; x < 128; x++)
            display->drawSurface->SetRawPixel(x, y, uint32_t(y << 8 | x));
    Fw::MemoryImage cursor;
    std::vector<uint32_t> px(16 * 16, 0xFFFF0000);
    cursor.SetPixels(px.data(), 16, 16, true);
    display->cursorImage = &cursor;
    ASSERT_TRUE(display->Redraw(nullptr));
    EXPECT_TRUE(display->cursorDrawn);
    EXPECT_EQ(display->drawnCursorX, 40);
    // The saved area holds the 64 x 64 block around the cursor, clipped at the top left.
    EXPECT_EQ(display->savedAreaSurface->RawPixel(0, 0), uint32_t(0 << 8 | 8));
    EXPECT_EQ(display->savedAreaSurface->RawPixel(10, 5), uint32_t(5 << 8 | 18));
    // After the present the draw surface is as the frame left it.
    for (int y = 0; y < 96; y += 7)
        for (int x = 0; x < 128; x += 5)
            ASSERT_EQ(display->drawSurface->RawPixel(x, y), uint32_t(y << 8 | x)) << x << "," << y;
    // The display holds only a pointer to a local image, so it is cleared before that image goes
    // out of scope.
    display->cursorImage = nullptr;
}
