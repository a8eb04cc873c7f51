// The font base's metric rules and the system font: GDI height rule, metrics, measuring
// and the memory drawing path with its anti-aliased alpha.
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "graphics/SysFont.h"
#include "platform/gdi/Gdi.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

using namespace Fw;
namespace gdi = platform::gdi;

namespace {

// A destination that keeps what is blitted onto it, with a copy of the source pixels.
class CapturingImage : public Image {
public:
    struct Blit {
        // Position, source rectangle and size as the font passed them, kept in call order so a
        // test can check where each blit landed.
        int x, y;
        Rect source;
        int width, height;
        std::vector<uint32_t> pixels;
    };
    std::vector<Blit> blits;

    CapturingImage(int w, int h)
    {
        width = w;
        height = h;
    }
    void BlitImage(Image& src, int x, int y, const Rect& srcRect, const Color&, int) override
    {
        // The pixels are copied rather than pointed at, because src is a reference good for this
        // call and the tests read the blit after DrawText has returned.
        Blit b{x, y, srcRect, src.width, src.height, {}};
        // Only a MemoryImage hands over its pixels. For another kind of source the vector stays
        // empty, while position and size are still recorded.
        if (auto* mem = dynamic_cast<MemoryImage*>(&src)) {
            const uint32_t* p = mem->GetPixels();
            b.pixels.assign(p, p + size_t(src.width) * size_t(src.height));
        }
        blits.push_back(std::move(b));
    }
};

// Adds nothing but Clone, so the metrics and measuring seen through it are the base class's own.
class MetricsFont : public Font {
public:
    Font* Clone() override { return new MetricsFont(*this); }
};

// The text as GDI draws it white on black: the coverage of every pixel.
std::vector<uint8_t> Coverage(const SysFont& font, const std::string& text, int w, int h)
{
    // Needs a live font handle and a size equal to the blit it is compared with, since the callers
    // match the two by plain index.
    gdi::HDC dc = gdi::CreateCompatibleDC(nullptr);
    gdi::BITMAPINFO bi;
    bi.bmiHeader.biWidth = w;
    // A negative height makes the bitmap top-down, so entry i is the pixel at x = i % w, y = i /
    // w. At 32 bits a row has no padding, which lets the loop below run straight through.
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    gdi::HBITMAP bmp = gdi::CreateDIBSection(dc, &bi, gdi::DIB_RGB_COLORS, &bits, nullptr, 0);
    gdi::SelectObject(dc, bmp);
    gdi::SelectObject(dc, font.fontHandle);
    // Transparent mode keeps GDI from filling the text cell with its background colour, so the
    // glyphs alone change the bitmap.
    gdi::SetBkMode(dc, gdi::TRANSPARENT);
    gdi::SetTextColor(dc, gdi::RGB(255, 255, 255));
    gdi::TextOutA(dc, 0, 0, text.c_str(), int(text.size()));
    // White blended on black gives the same value in all three channels, so the low byte alone is
    // the coverage, from 0 outside a glyph to 255 fully inside.
    std::vector<uint8_t> cov(size_t(w) * size_t(h));
    for (size_t i = 0; i < cov.size(); ++i)
        cov[i] = uint8_t(static_cast<uint32_t*>(bits)[i] & 0xFF);
    // The DC goes first because a bitmap cannot be deleted while it is selected into one. The
    // coverage has been copied out by now, as the bits die with the bitmap.
    gdi::DeleteDC(dc);
    gdi::DeleteObject(bmp);
    return cov;
}

} // namespace

TEST(FontBase, DescentAndLineSpacingFollowTheMetrics)
{
    MetricsFont f;
    f.ascent = 12;
    f.height = 16;
    f.lineSpacingOffset = 2;
    // Descent is height minus ascent, 16 - 12 = 4, and line spacing is height plus offset, 16 + 2
    // = 18. The base has no glyphs, so it measures text as 0.
    EXPECT_EQ(f.GetDescent(), 4);
    EXPECT_EQ(f.GetLineSpacing(), 18);
    EXPECT_EQ(f.MeasureText("abc"), 0);
    EXPECT_EQ(f.MeasureChar('a'), 0);
}

TEST(SysFont, PointsBecomeACharacterHeightAt96Dpi)
{
    // -MulDiv(points, 96, 72), rounded; DejaVu Sans at 16 pixels: ascent 15, descent 4.
    struct Case {
        // 12 points give 12 * 96 / 72 = 16, 10 give 13.33 and so 13, and 9 give 12. The sign is
        // negative because GDI takes a negative lfHeight as the character height and a positive
        // one as the cell height.
        int points, charHeight, ascent, height;
    } cases[] = {{12, -16, 15, 19}, {10, -13, 12, 15}, {9, -12, 11, 14}};
    for (const Case& c : cases) {
        SysFont screen(nullptr, "Arial Unicode MS", c.points, gdi::ANSI_CHARSET);
        SysFont fixed("Arial Unicode MS", c.points, false, false, false);
        // Both constructors must come to the same height and metrics from the same point size.
        for (SysFont* f : {&screen, &fixed}) {
            gdi::LOGFONTA lf;
            // GetObjectA returns the number of bytes it wrote. The assert stops the test before an
            // unfilled lf could be read.
            ASSERT_EQ(gdi::GetObjectA(f->fontHandle, sizeof(lf), &lf), int(sizeof(lf)));
            EXPECT_EQ(lf.lfHeight, c.charHeight) << c.points;
            EXPECT_EQ(lf.lfQuality, gdi::ANTIALIASED_QUALITY);
            EXPECT_EQ(f->GetAscent(), c.ascent) << c.points;
            EXPECT_EQ(f->GetHeight(), c.height) << c.points;
            EXPECT_EQ(f->GetDescent(), c.height - c.ascent);
            EXPECT_EQ(f->GetAscentPadding(), 0);
            // No line spacing offset is set here, so the spacing equals the height.
            EXPECT_EQ(f->GetLineSpacing(), c.height);
        }
    }
    SysFont bold("Arial", 12, true, true, false);
    gdi::LOGFONTA lf;
    gdi::GetObjectA(bold.fontHandle, sizeof(lf), &lf);
    EXPECT_EQ(lf.lfWeight, gdi::FW_BOLD);
    EXPECT_EQ(lf.lfItalic, 1);
}

TEST(SysFont, MeasuresAsGdiAndClonesWithoutTheEffects)
{
    SysFont f("Arial", 12, false, false, false);
    EXPECT_EQ(f.MeasureText(""), 0);
    EXPECT_GT(f.MeasureText("W"), 0);
    // With prefix processing the ampersand would vanish and underline the W, and the sum of the
    // two widths would not match.
    EXPECT_EQ(f.MeasureText("&W"), f.MeasureText("&") + f.MeasureText("W")); // no prefix processing
    EXPECT_EQ(f.MeasureChar('W'), f.MeasureText("W"));
    // The pair measures as its first character alone, with no kerning against the second.
    EXPECT_EQ(f.MeasureCharPair('W', 'A'), f.MeasureText("W"));
    // The effects are switched on before cloning, so the false flags in the copy show that Clone
    // drops them and not merely that they were never set.
    f.dropShadow = true;
    f.doubleStrike = true;
    std::unique_ptr<Font> copy(f.Clone());
    auto* c = dynamic_cast<SysFont*>(copy.get());
    ASSERT_NE(c, nullptr);
    // The copy has a GDI font of its own, and the equal metrics and widths below show that it was
    // made to the same description.
    EXPECT_NE(c->fontHandle, f.fontHandle);
    EXPECT_FALSE(c->dropShadow);
    EXPECT_FALSE(c->doubleStrike);
    EXPECT_EQ(c->GetHeight(), f.GetHeight());
    EXPECT_EQ(c->GetAscent(), f.GetAscent());
    EXPECT_EQ(c->MeasureText("Hello"), f.MeasureText("Hello"));
}

TEST(SysFont, MemoryPathPlacesTheTextTopAtYMinusAscent)
{
    SysFont f("Arial", 12, false, false, false);
    CapturingImage dest(200, 100);
    Graphics g(&dest);
    g.translateX = 5;
    f.DrawText(g, 10, 30, 0, "Hi", Color(255, 255, 255), g.clipRect);
    ASSERT_EQ(dest.blits.size(), 1u);
    const auto& b = dest.blits[0];
    // The translation is added to the x passed in: 10 + 5 = 15. The y passed in is the baseline,
    // so the top of the blit lies one ascent above it.
    EXPECT_EQ(b.x, 15);
    EXPECT_EQ(b.y, 30 - f.GetAscent());
    // The blitted image is exactly as wide as the measured text and as high as the font, with no
    // margin.
    EXPECT_EQ(b.width, f.MeasureText("Hi"));
    EXPECT_EQ(b.height, f.GetHeight());

    // Nothing for an empty text or a context without a destination.
    dest.blits.clear();
    f.DrawText(g, 10, 30, 0, "", Color(255, 255, 255), g.clipRect);
    EXPECT_TRUE(dest.blits.empty());
    Graphics none(nullptr);
    // There is no image to look at here, so the check is that the call returns without touching
    // the null destination.
    f.DrawText(none, 10, 30, 0, "Hi", Color(255, 255, 255), none.clipRect);
}

TEST(SysFont, MemoryPathAlphaIsTheCoverageOfWhiteText)
{
    SysFont f("Arial", 14, false, true, false);
    CapturingImage dest(300, 100);
    Graphics g(&dest);
    const std::string text = "Wavy &";
    f.DrawText(g, 0, 40, 0, text, Color(255, 255, 255), g.clipRect);
    ASSERT_EQ(dest.blits.size(), 1u);
    const auto& b = dest.blits[0];
    // Rendered at the blit's own size, so index i means the same pixel in both buffers.
    std::vector<uint8_t> cov = Coverage(f, text, b.width, b.height);
    int partial = 0;
    for (size_t i = 0; i < cov.size(); ++i) {
        uint32_t px = b.pixels[i];
        if (cov[i] == 0) {
            // An untouched pixel must be zero as a whole, colour bits included, not just in its
            // alpha.
            ASSERT_EQ(px, 0u) << i;
        } else {
            // The coverage becomes the alpha and the colour stays full white, not multiplied by
            // the alpha: coverage 0x80 gives 0x80FFFFFF.
            ASSERT_EQ(px >> 24, cov[i]) << i;
            ASSERT_EQ(px & 0xFFFFFF, 0xFFFFFFu) << i;
            partial += cov[i] < 255;
        }
    }
    // Text drawn without smoothing has only coverage 0 or 255 and would pass the loop above, so
    // some partly covered pixels are required.
    EXPECT_GT(partial, 10);

    // A coloured text keeps its colour at full coverage.
    dest.blits.clear();
    f.DrawText(g, 0, 40, 0, "I", Color(200, 40, 10), g.clipRect);
    ASSERT_EQ(dest.blits.size(), 1u);
    bool opaque = false;
    for (uint32_t px : dest.blits[0].pixels)
        if (px >> 24 == 255) {
            opaque = true;
            // The colour 200, 40, 10 is C8, 28, 0A in hex, under an alpha of FF.
            EXPECT_EQ(px, 0xFFC8280Au);
        }
    // Guards against a loop that met no fully covered pixel and so checked nothing.
    EXPECT_TRUE(opaque);
}

// Coloured text in memory: every pixel is the combination of the text blended on white and
// on black by its coverage, written out with the plain formulas.
TEST(SysFont, MemoryPathMatchesTheCombinedRenderingsForColouredText)
{
    SysFont f("Arial", 14, false, true, false);
    CapturingImage dest(300, 100);
    Graphics g(&dest);
    const std::string text = "Wavy & Bold";
    const Color colour(200, 90, 30);
    f.DrawText(g, 0, 40, 0, text, colour, g.clipRect);
    ASSERT_EQ(dest.blits.size(), 1u);
    const auto& b = dest.blits[0];
    const std::vector<uint8_t> cov = Coverage(f, text, b.width, b.height);
    // Blue comes first because channel c is shifted by 8 * c, which puts blue in the low byte and
    // red in the third.
    const int s[3] = {colour.blue, colour.green, colour.red};
    for (size_t i = 0; i < cov.size(); ++i) {
        uint32_t onWhite = 0, onBlack = 0;
        for (int c = 0; c < 3; ++c) {
            // The arithmetic is signed and the division truncates toward zero. Red 200 at coverage
            // 128 gives 255 - 27 = 228 on white and 100 on black. They differ by 128, which leaves
            // an alpha of 255 - 128 = 127.
            onWhite |= uint32_t(255 + (s[c] - 255) * cov[i] / 255) << (8 * c);
            onBlack |= uint32_t(0 + (s[c] - 0) * cov[i] / 255) << (8 * c);
        }
        ASSERT_EQ(b.pixels[i], SysFont::CombinePixel(onWhite, onBlack)) << i;
    }
}

TEST(SysFont, CombiningTheTwoRenderingsNeverDividesByZero)
{
    // The results fit an alpha of 255 - (white - black) and a colour of black * 255 / alpha. In
    // the third row 255 - (255 - 128) = 128, and 128 * 255 / 128 = 255. In the last row green has
    // 255 - 64 = 191 and 64 * 255 / 191 = 85, which is 0x55.
    struct Case {
        uint32_t onWhite, onBlack, result;
    } cases[] = {
        {0x123456, 0x123456, 0xFF123456}, // the same on both: opaque
        {0xFFFFFF, 0x000000, 0x00000000}, // untouched: transparent
        {0xFFFFFF, 0x808080, 0x80FFFFFF}, // white text at half coverage
        {0x7F7F7F, 0x000000, 0x80000000}, // black text at half coverage
        {0xFF80FF, 0x004000, 0x00005500}, // red and blue apart (a = 0): no colour, no crash
    };
    for (const Case& c : cases)
        EXPECT_EQ(SysFont::CombinePixel(c.onWhite, c.onBlack), c.result) << std::hex << c.onWhite;
}

// ---------------------------------------------------------------------------------------
// The display path: GDI text straight onto the image's surface.

#include "graphics/DDImage.h"
#include "graphics/DDInterface.h"
#include "platform/ddraw/DirectDrawSurface.h"
#include "tests/graphics/DisplayTestSupport.h"

namespace {

// A test has to call InitWindowed before GreyImage, which builds its image on the fixture's
// display.
class SysFontDisplay : public gvtest::DisplayFixture {
protected:
    // A grey image of the display with its surface.
    std::unique_ptr<DDImage> GreyImage(int w, int h)
    {
        auto img = std::make_unique<DDImage>(display);
        img->Allocate(w, h);
        uint32_t* p = img->GetPixels();
        for (int i = 0; i < w * h; ++i)
            p[i] = 0xFF808080u;
        // The order counts: the pixels are written, the image is told of the change, and only then
        // is the surface made from them.
        img->OnPixelsChanged();
        // A fatal assert needs a function returning void, so this one only records the failure and
        // the image is returned all the same.
        EXPECT_TRUE(img->CreateSurfaceFromPixels());
        return img;
    }
};

} // namespace

TEST_F(SysFontDisplay, FourPassesLandWhereGdiDrawsThem)
{
    const platform::DDPIXELFORMAT formats[] = {platform::PixelFormat32(), platform::PixelFormat565()};
    for (const auto& format : formats) {
        // Each format starts from a new display, as InitWindowed runs once per pass of the loop.
        RecreateDisplay();
        ASSERT_EQ(InitWindowed(format, 64, 48), 0);
        auto img = GreyImage(80, 40);
        ASSERT_TRUE(img->surface);
        SysFont f("Arial", 12, false, false, false);
        f.dropShadow = true;
        f.doubleStrike = true;
        Graphics g(img.get());
        g.translateX = 3;
        g.translateY = 1;
        f.DrawText(g, 10, 30, 0, "Hi", Color(255, 255, 0), Rect(0, 0, 80, 40));

        // The same passes by hand: shadow at +1 and +2, text at 0 and +1; the top of the
        // text one pixel below y - ascent.
        const int bpp = platform::BytesPerPixel(format);
        // Rows are packed without padding, 320 bytes at 32 bits and 160 at 16, and the DC below is
        // given this same pitch.
        const int pitch = 80 * bpp;
        std::vector<uint8_t> ref(size_t(pitch) * 40);
        const uint32_t grey = platform::ARGBToPixel(0xFF808080u, format);
        for (int i = 0; i < 80 * 40; ++i)
            std::memcpy(&ref[size_t(i) * size_t(bpp)], &grey, size_t(bpp));
        gdi::PixelLayout layout{bpp * 8, format.rBitMask, format.gBitMask, format.bBitMask};
        gdi::HDC dc = gdi::CreatePixelDC(ref.data(), pitch, 80, 40, layout);
        gdi::SelectObject(dc, f.fontHandle);
        gdi::SetBkMode(dc, gdi::TRANSPARENT);
        // The first 1 is the translation in y, the second the extra pixel of the display path. The
        // left edge is 10 plus the translation of 3.
        const int top = 30 - f.GetAscent() + 1 + 1, left = 10 + 3;
        gdi::SetTextColor(dc, gdi::RGB(0, 0, 0));
        // The passes overlap and their smoothed edges blend with what is already there, so the
        // black shadow has to come before the text for the bytes to agree.
        gdi::TextOutA(dc, left + 1, top + 1, "Hi", 2);
        gdi::TextOutA(dc, left + 2, top + 1, "Hi", 2);
        gdi::SetTextColor(dc, gdi::RGB(255, 255, 0));
        gdi::TextOutA(dc, left, top, "Hi", 2);
        gdi::TextOutA(dc, left + 1, top, "Hi", 2);
        gdi::DeleteDC(dc);

        int changed = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 80; ++x) {
                // Cleared first because a 565 pixel fills only two of the four bytes.
                uint32_t want = 0;
                std::memcpy(&want, &ref[size_t(y) * size_t(pitch) + size_t(x) * size_t(bpp)], size_t(bpp));
                ASSERT_EQ(img->surface->RawPixel(x, y), want) << x << "," << y;
                changed += want != grey;
            }
        // Two blank images would also be equal, so a minimum of changed pixels is asked for.
        EXPECT_GT(changed, 20);
    }
}

TEST_F(SysFontDisplay, ClipRectangleBoundsTheSurfaceDrawing)
{
    ASSERT_EQ(InitWindowed(platform::PixelFormat32(), 64, 48), 0);
    auto img = GreyImage(80, 40);
    SysFont f("Arial", 14, true, false, false);
    Graphics g(img.get());
    // The rectangle is x, y, width, height, so columns 10 to 19 may change. The text starts at
    // column 0, left of the clip.
    f.DrawText(g, 0, 30, 0, "MMMM", Color(255, 255, 255), Rect(10, 0, 10, 40));
    // Column 0 lies outside the clip, so it gives the untouched grey in the surface's own format.
    const uint32_t grey = img->surface->RawPixel(0, 0);
    bool inside = false;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 80; ++x) {
            if (x < 10 || x >= 20) {
                ASSERT_EQ(img->surface->RawPixel(x, y), grey) << x << "," << y;
            } else {
                inside = inside || img->surface->RawPixel(x, y) != grey;
            }
        }
    // Without this a DrawText that drew nothing at all would pass.
    EXPECT_TRUE(inside);
}
