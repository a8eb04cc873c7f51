// Frames that the DirectDraw stand-in presents reach the window they belong to, in every
// screen format, and the display learns where the window's client area is.
#include <gtest/gtest.h>

#include <vector>

#include "platform/ddraw/DDAdapter.h"
#include "platform/window/DisplayBridge.h"
#include "platform/window/HeadlessWindowBackend.h"
#include "platform/window/WindowSystem.h"

using namespace platform;

namespace {

// Drives the display bridge with a headless window system, so the frames a window receives can be
// read back as pixels. A fresh popup window with a caption is made for each test; one test hands
// frames straight to the bridge, the other goes through the adapter and also asks it for the
// window's client rectangle.
struct BridgeFixture : ::testing::Test {
    void SetUp() override
    {
        ws->RegisterClass("T", 0, [this](Window* w, uint32_t m, WParam wp, LParam lp) {
            return ws->DefWindowProc(w, m, wp, lp);
        });
        window = ws->CreateWindow("T", "", WS_POPUP | WS_CAPTION, 0, 10, 20, 206, 128);
    }
    // The unchecked cast holds only because ws is built with Backend::Headless.
    HeadlessWindowBackend& Headless() { return static_cast<HeadlessWindowBackend&>(ws->GetBackend()); }

    // Members die in reverse order, so the window system goes before the adapter.
    ScopedDDAdapter adapter;
    ScopedWindowSystem ws{Backend::Headless};
    Window* window = nullptr;
};

} // namespace

TEST_F(BridgeFixture, FormatsReachTheWindow)
{
    struct Case {
        const char* name;
        DDPIXELFORMAT format;
        std::vector<uint8_t> row; // two pixels
        uint32_t first, second;
    };
    const uint32_t palette[256] = {0x000000, 0x102030, 0xA0B0C0};
    // Rows are little-endian bytes: in 565, 0x00 0xF8 is 0xF800, all five red bits, which must
    // widen to 0xFF0000 and not 0xF80000.
    const Case cases[] = {
        {"32-bit", PixelFormat32(), {0x56, 0x34, 0x12, 0xFF, 0xEF, 0xCD, 0xAB, 0x00}, 0x123456, 0xABCDEF},
        {"565", PixelFormat565(), {0x00, 0xF8, 0xE0, 0x07}, 0xFF0000, 0x00FF00},
        {"555", PixelFormatRGB(16, 0x7C00, 0x03E0, 0x001F), {0x00, 0x7C, 0x1F, 0x00}, 0xFF0000, 0x0000FF},
        {"palettised", PixelFormatRGB(8, 0, 0, 0), {1, 2}, 0x102030, 0xA0B0C0},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> pixels = c.row;
        pixels.resize(pixels.size() + 16, 0xEE); // a padded pitch with a second row
        PresentSource src;
        src.window = window;
        src.pixels = pixels.data();
        src.width = 2;
        src.height = 1;
        // The pitch spans the whole buffer, 8 + 16 = 24 bytes for the 32-bit case.
        src.pitch = int(pixels.size());
        src.format = c.format;
        src.palette = palette;
        ASSERT_TRUE(PresentToWindow(src)) << c.name;
        const auto* frame = Headless().LastFrame(*window);
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->PixelXrgb(0, 0), c.first) << c.name;
        EXPECT_EQ(frame->PixelXrgb(1, 0), c.second) << c.name;
    }
    PresentSource gone;
    // No window has this address, so it must be refused without being read through.
    gone.window = reinterpret_cast<void*>(0x1234);
    EXPECT_FALSE(PresentToWindow(gone));
}

TEST_F(BridgeFixture, HeadlessDisplaysKeepTheirFrameAndAskTheWindowForItsClientArea)
{
    ConnectDisplayToWindows();
    uint32_t px = 0x00FF00FF;
    PresentSource src;
    src.window = window;
    src.pixels = reinterpret_cast<const uint8_t*>(&px);
    src.width = src.height = 1;
    src.pitch = 4;
    src.format = PixelFormat32();
    DDAdapter::Get().Present(src);
    // The top byte goes in as 0x00 and is kept as 0xFF.
    EXPECT_EQ(DDAdapter::Get().LastFrame().pixels.at(0), 0xFFFF00FFu);
    RECT r;
    ASSERT_TRUE(DDAdapter::Get().ClientRect(window, r));
    // The frame takes 3 pixels at the left, right and bottom and 25 at the top: 10 + 3 = 13, 20 +
    // 25 = 45, 10 + 206 - 3 = 213, 20 + 128 - 3 = 145.
    EXPECT_EQ(r.left, 13);
    EXPECT_EQ(r.top, 45);
    EXPECT_EQ(r.right, 213);
    EXPECT_EQ(r.bottom, 145);
    DisconnectDisplayFromWindows();
}
