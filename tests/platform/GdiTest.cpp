/*
 * Checks the GDI layer by its visible results: fonts are created, measured and drawn through the
 * Windows calls, and the outcome is read back as metrics, widths, file names or raw pixels. The
 * measuring helpers borrow a screen DC, while the drawing tests select a font into a memory DC
 * whose pixels they can read directly. Expected pixels come from arithmetic or from a second
 * drawing of the same text, so no stored images are needed. Fonts belong to the test that makes
 * them and are deleted at its end.
 */
#include "platform/gdi/Gdi.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

using namespace platform::gdi;

namespace {

// The caller owns the font and must pass it to DeleteObject. The antialiased quality matters to
// the tests that look for partly covered pixels.
HFONT MakeFont(int height, const char* face = "Arial Unicode MS", int weight = FW_NORMAL, bool italic = false,
               bool underline = false)
{
    return CreateFontA(height, 0, 0, 0, weight, italic, underline, 0, ANSI_CHARSET, OUT_TT_PRECIS,
                       CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, DEFAULT_PITCH, face);
}

TEXTMETRICA Metrics(HFONT f)
{
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, f);
    TEXTMETRICA tm;
    EXPECT_TRUE(GetTextMetricsA(dc, &tm));
    // The old font goes back before the DC is released, so the caller may delete its font
    // afterwards without it still being selected.
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return tm;
}

// Measures without drawing: DT_CALCRECT grows an empty rectangle at the origin, so its right edge
// is the width. The default flag counts ampersands as ordinary characters; pass 0 to have them
// treated as prefixes.
int Width(HFONT f, const std::string& text, unsigned flags = DT_NOPREFIX)
{
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, f);
    RECT r{};
    DrawTextExA(dc, text.c_str(), int(text.size()), &r, DT_CALCRECT | flags, nullptr);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return r.right;
}

// A 32-bit top-down DIB selected into a memory DC, filled with a brush.
struct Dib {
    HDC dc = nullptr;
    HBITMAP bmp = nullptr;
    // Points into the memory of bmp, so it is valid only as long as the bitmap is.
    uint32_t* bits = nullptr;
    int w, h;
    Dib(int w_, int h_, int brush) : w(w_), h(h_)
    {
        dc = CreateCompatibleDC(nullptr);
        BITMAPINFO bi;
        bi.bmiHeader.biWidth = w;
        // The negative height asks for top-down rows, which lets At count y from the top.
        bi.bmiHeader.biHeight = -h;
        bi.bmiHeader.biBitCount = 32;
        void* p = nullptr;
        bmp = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &p, nullptr, 0);
        bits = static_cast<uint32_t*>(p);
        SelectObject(dc, bmp);
        RECT r{0, 0, w, h};
        FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(brush)));
        // With a transparent background only glyph pixels change, so anything differing from the
        // brush colour is text.
        SetBkMode(dc, TRANSPARENT);
    }
    ~Dib()
    {
        // The DC goes first, so that the bitmap is no longer selected anywhere when it is deleted.
        DeleteDC(dc);
        DeleteObject(bmp);
    }
    // Drops the top byte, which carries no colour. Rows of 32-bit pixels have no padding, so w is
    // also the stride.
    uint32_t At(int x, int y) const { return bits[y * w + x] & 0xFFFFFF; }
    // The background is compared with At's 24-bit value, so bg must have a zero top byte.
    bool RowLit(int y, uint32_t bg) const
    {
        for (int x = 0; x < w; ++x)
            if (At(x, y) != bg)
                return true;
        return false;
    }
};

} // namespace

TEST(Gdi, HeightRuleGivesEmSizeAndRoundedWindowsMetrics)
{
    // DejaVu Sans: 2048 units per em, Windows ascent 1901 and descent 483.
    struct Case {
        int height, ascent, descent;
    } cases[] = {
        {-16, 15, 4}, // 30416/2048 = 14.85 -> 15; 7728/2048 = 3.77 -> 4
        {-12, 11, 3}, // 11.14 -> 11; 2.83 -> 3
        {-32, 30, 8},
        {19, 15, 4},  // a cell height of 19 is em 16
        {0, 15, 4},   // default em of 16
    };
    for (const Case& c : cases) {
        HFONT f = MakeFont(c.height);
        ASSERT_NE(f, nullptr);
        TEXTMETRICA tm = Metrics(f);
        EXPECT_EQ(tm.tmAscent, c.ascent) << c.height;
        EXPECT_EQ(tm.tmDescent, c.descent) << c.height;
        // The height is the sum of the two rounded parts, not a rounding of the sum: at em 32 the
        // parts are 29.70 and 7.55, giving 30 + 8 = 38, although together they make only 37.25.
        EXPECT_EQ(tm.tmHeight, c.ascent + c.descent) << c.height;
        DeleteObject(f);
    }
}

TEST(Gdi, FacesAreSubstitutedByDejaVuFamiliesWithStyle)
{
    struct Case {
        const char* face;
        int weight;
        bool italic;
        const char* file;
    } cases[] = {
        {"Arial Unicode MS", FW_NORMAL, false, "DejaVuSans.ttf"},
        {"Arial", FW_BOLD, false, "DejaVuSans-Bold.ttf"},
        {"Tahoma", FW_NORMAL, true, "DejaVuSans-Oblique.ttf"},
        {"Times New Roman", FW_NORMAL, false, "DejaVuSerif.ttf"},
        {"Courier New", FW_BOLD, false, "DejaVuSansMono-Bold.ttf"},
        // A weight between takes the face nearest to it, as a face of fontconfig's matching.
        {"DejaVu Sans", 200, false, "DejaVuSans-ExtraLight.ttf"},
        {"DejaVu Sans", 600, true, "DejaVuSans-BoldOblique.ttf"},
    };
    for (const Case& c : cases) {
        HFONT f = MakeFont(-12, c.face, c.weight, c.italic);
        ASSERT_NE(f, nullptr) << c.face;
        std::string file = ResolvedFontFile(f);
        // Only the file name is compared, as the font directory differs between systems. Without a
        // slash, rfind gives npos, which plus one wraps to 0 and keeps the whole string.
        EXPECT_EQ(file.substr(file.rfind('/') + 1), c.file) << c.face;
        DeleteObject(f);
    }
}

TEST(Gdi, DescriptionRoundTripsThroughGetObject)
{
    // Each value here differs from MakeFont's defaults, so a field lost on the way cannot pass by
    // coincidence.
    HFONT f = MakeFont(-13, "Arial", FW_BOLD, true, true);
    LOGFONTA lf;
    ASSERT_EQ(GetObjectA(f, sizeof(lf), &lf), int(sizeof(lf)));
    EXPECT_EQ(lf.lfHeight, -13);
    EXPECT_EQ(lf.lfWeight, FW_BOLD);
    EXPECT_EQ(lf.lfItalic, 1);
    EXPECT_EQ(lf.lfUnderline, 1);
    // The description keeps the face that was asked for, not the DejaVu face that stands in for
    // it.
    EXPECT_STREQ(lf.lfFaceName, "Arial");
    HFONT copy = CreateFontIndirectA(&lf);
    EXPECT_EQ(Metrics(copy).tmHeight, Metrics(f).tmHeight);
    EXPECT_EQ(Width(copy, "Hello"), Width(f, "Hello"));
    DeleteObject(copy);
    DeleteObject(f);
}

TEST(Gdi, WidthsAreSumsOfAdvancesWithoutKerning)
{
    HFONT f = MakeFont(-16);
    EXPECT_EQ(Width(f, ""), 0);
    EXPECT_GT(Width(f, "A"), 0);
    // "AV" is a classic kerning pair, so a kerned width would come out smaller than the sum.
    EXPECT_EQ(Width(f, "AV"), Width(f, "A") + Width(f, "V"));
    EXPECT_EQ(Width(f, "Hello world"), Width(f, "Hello ") + Width(f, "world"));
    // Lines are measured separately; the widest counts.
    EXPECT_EQ(Width(f, "ab\nHello"), Width(f, "Hello"));
    // Without DT_NOPREFIX a single ampersand is not shown and a double one shows one.
    EXPECT_EQ(Width(f, "&File", 0), Width(f, "File"));
    EXPECT_EQ(Width(f, "a&&b", 0), Width(f, "a&b"));
    EXPECT_GT(Width(f, "&File"), Width(f, "File"));
    SIZE sz;
    HDC dc = GetDC(nullptr);
    SelectObject(dc, f);
    ASSERT_TRUE(GetTextExtentPoint32A(dc, "Hello", 5, &sz));
    EXPECT_EQ(sz.cx, Width(f, "Hello"));
    RECT r{};
    // The return value is the text height: two lines of tmHeight each, with no extra leading
    // between them.
    EXPECT_EQ(DrawTextExA(dc, "a\nb", 3, &r, DT_CALCRECT | DT_NOPREFIX, nullptr), 2 * Metrics(f).tmHeight);
    ReleaseDC(nullptr, dc);
    HFONT bold = MakeFont(-16, "Arial", FW_BOLD);
    EXPECT_GT(Width(bold, "Hello world"), Width(f, "Hello world"));
    DeleteObject(bold);
    DeleteObject(f);
}

TEST(Gdi, TextSitsBelowTheTopWithBaselineAtAscent)
{
    // At em 20 the ascent is 18.56, rounded to 19, so with the text at y = 7 the last row of "H"
    // is 25 and row 26 stays empty.
    HFONT f = MakeFont(-20);
    TEXTMETRICA tm = Metrics(f);
    Dib dib(60, 40, BLACK_BRUSH);
    SelectObject(dib.dc, f);
    SetTextColor(dib.dc, RGB(255, 255, 255));
    ASSERT_TRUE(TextOutA(dib.dc, 5, 7, "H", 1));
    // "H" stands on the baseline at y + ascent: its last row is the one above.
    EXPECT_TRUE(dib.RowLit(7 + tm.tmAscent - 1, 0));
    EXPECT_FALSE(dib.RowLit(7 + tm.tmAscent, 0));
    for (int y = 0; y < 7; ++y)
        EXPECT_FALSE(dib.RowLit(y, 0)) << y;
    for (int y = 0; y < dib.h; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(dib.At(x, y), 0u);
    DeleteObject(f);
}

TEST(Gdi, AntiAliasingBlendsLinearlyByCoverage)
{
    // White on black gives the coverage; black on white gives 255 minus it, at every pixel.
    HFONT f = MakeFont(-15, "Arial", FW_NORMAL, true);
    Dib k(80, 30, BLACK_BRUSH), w(80, 30, WHITE_BRUSH);
    SelectObject(k.dc, f);
    SelectObject(w.dc, f);
    SetTextColor(k.dc, RGB(255, 255, 255));
    SetTextColor(w.dc, RGB(0, 0, 0));
    TextOutA(k.dc, 2, 2, "Wave &", 6);
    TextOutA(w.dc, 2, 2, "Wave &", 6);
    int partial = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 80; ++x) {
            uint32_t kp = k.At(x, y), wp = w.At(x, y);
            // White over black gives 0 + 255 * c / 255 = c in each channel, so any one byte is the
            // coverage.
            int cov = int(kp & 0xFF);
            // Multiplying by 0x010101 copies the byte into all three channels: 0x40 becomes
            // 0x404040.
            ASSERT_EQ(kp, uint32_t(cov * 0x010101));
            ASSERT_EQ(wp, uint32_t((255 - cov) * 0x010101));
            partial += cov > 0 && cov < 255;
        }
    EXPECT_GT(partial, 10); // grey-scale edges, not a bilevel rendering
    DeleteObject(f);
}

TEST(Gdi, ClipRectangleAndTransparentModeLimitTheDrawing)
{
    HFONT f = MakeFont(-20);
    Dib dib(80, 30, BLACK_BRUSH);
    SelectObject(dib.dc, f);
    SetTextColor(dib.dc, RGB(255, 0, 0));
    // Right and bottom edges are exclusive, so columns 10 to 19 remain drawable.
    EXPECT_EQ(IntersectClipRect(dib.dc, 10, 0, 20, 30), SIMPLEREGION);
    TextOutA(dib.dc, 0, 0, "MMMM", 4);
    bool inside = false;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 80; ++x) {
            uint32_t p = dib.At(x, y);
            if (x < 10 || x >= 20) {
                ASSERT_EQ(p, 0u) << x << "," << y;
            } else if (p) {
                inside = true;
                // RGB() keeps red in the low byte, but the bitmap keeps it in bits 16 to 23, so
                // the low 16 bits are green and blue.
                ASSERT_EQ(p & 0x00FFFF, 0u); // only red
            }
        }
    // Without this the test would also pass if nothing at all were drawn.
    EXPECT_TRUE(inside);
    // Clips accumulate: columns 30 to 39 share nothing with the earlier 10 to 19, so the region is
    // empty.
    EXPECT_EQ(IntersectClipRect(dib.dc, 30, 0, 40, 30), NULLREGION);
    DeleteObject(f);
}

TEST(Gdi, OpaqueModeFillsTheCellWithTheBackground)
{
    HFONT f = MakeFont(-12);
    TEXTMETRICA tm = Metrics(f);
    Dib dib(40, 30, BLACK_BRUSH);
    SelectObject(dib.dc, f);
    SetBkMode(dib.dc, OPAQUE);
    // Black text on a black bitmap means that white pixels can come only from the background fill,
    // whose default colour is white.
    SetTextColor(dib.dc, RGB(0, 0, 0));
    TextOutA(dib.dc, 0, 0, ".", 1);
    EXPECT_EQ(dib.At(0, 0), 0xFFFFFFu);
    // The cell covers rows 0 to tmHeight - 1, so this is the first row below it.
    EXPECT_EQ(dib.At(0, tm.tmHeight), 0u);
    DeleteObject(f);
}

TEST(Gdi, UnderlineDrawsBelowTheBaseline)
{
    HFONT plain = MakeFont(-20), under = MakeFont(-20, "Arial", FW_NORMAL, false, true);
    TEXTMETRICA tm = Metrics(plain);
    Dib a(60, 40, BLACK_BRUSH), b(60, 40, BLACK_BRUSH);
    SelectObject(a.dc, plain);
    SelectObject(b.dc, under);
    SetTextColor(a.dc, RGB(255, 255, 255));
    SetTextColor(b.dc, RGB(255, 255, 255));
    // None of these letters has a descender, so in the plain font the rows below the baseline stay
    // empty and whatever lights them in the other must be the line.
    TextOutA(a.dc, 0, 0, "ace", 3);
    TextOutA(b.dc, 0, 0, "ace", 3);
    int base = tm.tmAscent;
    bool lineFound = false;
    for (int y = base; y < base + tm.tmDescent; ++y) {
        EXPECT_FALSE(a.RowLit(y, 0));
        // Full white at both the first and last column shows that the line spans the whole advance
        // width at full strength.
        if (b.At(0, y) == 0xFFFFFFu && b.At(Width(under, "ace") - 1, y) == 0xFFFFFFu)
            lineFound = true;
    }
    EXPECT_TRUE(lineFound);
    DeleteObject(plain);
    DeleteObject(under);
}

TEST(Gdi, SixteenBitSurfacesKeepTheirFormat)
{
    HFONT f = MakeFont(-16);
    struct Case {
        PixelLayout layout;
        uint16_t background, white;
    } cases[] = {
        {{16, 0xF800, 0x07E0, 0x001F}, 0x0000, 0xFFFF},
        {{16, 0x7C00, 0x03E0, 0x001F}, 0x8000, 0xFFFF}, // the unused top bit is kept
    };
    for (const Case& c : cases) {
        std::vector<uint16_t> px(41 * 24, c.background); // pitch of 41 pixels (82 bytes)
        // The DC draws straight into px, so it is deleted before the vector goes out of scope.
        HDC dc = CreatePixelDC(px.data(), 82, 40, 24, c.layout);
        ASSERT_NE(dc, nullptr);
        SelectObject(dc, f);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, RGB(255, 255, 255));
        TextOutA(dc, 1, 0, "IH", 2);
        int full = 0, partial = 0;
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 41; ++x) {
                uint16_t p = px[size_t(y * 41 + x)];
                if (x == 40) {
                    ASSERT_EQ(p, c.background); // beyond the width, inside the pitch
                }
                if (c.layout.greenMask == 0x03E0) {
                    ASSERT_EQ(p & 0x8000, 0x8000);
                }
                full += p == c.white;
                // Counts blended edge pixels, which are neither pure text colour nor untouched
                // background.
                partial += p != c.white && p != c.background;
            }
        EXPECT_GT(full, 10);
        EXPECT_GT(partial, 0);
        DeleteDC(dc);
    }
    DeleteObject(f);
}

namespace {

// The blend of one pixel written out plainly: every channel read as 8 bits (low bits
// replicated), d + (s - d) * c / 255, packed back; bits outside the masks kept.
uint32_t BlendReference(uint32_t pixel, const PixelLayout& l, COLORREF colour, int c)
{
    if (c == 0)
        return pixel;
    const uint32_t masks[3] = {l.redMask, l.greenMask, l.blueMask};
    const int s[3] = {GetRValue(colour), GetGValue(colour), GetBValue(colour)};
    uint32_t out = pixel & ~(masks[0] | masks[1] | masks[2]);
    for (int i = 0; i < 3; ++i) {
        int shift = 0, bits = 0;
        // The masks must be non-zero, each a single run of bits, or the loops cannot find the
        // channel. 0x07E0 gives shift 5 and 6 bits.
        while (!((masks[i] >> shift) & 1))
            ++shift;
        while ((masks[i] >> (shift + bits)) & 1)
            ++bits;
        const uint32_t v = (pixel & masks[i]) >> shift;
        // Replicating the high bits makes full scale reach 255: a 5-bit 31 becomes 248 | 7 = 255,
        // and 22 becomes 176 | 5 = 181.
        int d = bits >= 8 ? int(v >> (bits - 8)) : int(v << (8 - bits)) | (int(v << (8 - bits)) >> bits);
        // Integer division truncates towards zero, also when the channel darkens: from 200 to 13
        // at coverage 100, -18700 / 255 gives -73 and so 127, where rounding down would give 126.
        d = d + (s[i] - d) * c / 255;
        const uint32_t p = bits >= 8 ? uint32_t(d) << (bits - 8) : uint32_t(d) >> (8 - bits);
        out |= (p << shift) & masks[i];
    }
    return out;
}

} // namespace

// Text on random pixels of every layout matches the plain formula pixel by pixel, the
// coverage taken from the same text drawn white on black.
TEST(Gdi, TextBlendMatchesThePlainFormulaOnEveryLayout)
{
    HFONT f = MakeFont(-15, "Arial", FW_NORMAL, true);
    const int w = 90, h = 24;
    // Serves as the coverage map. It has the same width as the surfaces below, and font, text and
    // position must match theirs, so that one index i means the same pixel in both.
    Dib k(w, h, BLACK_BRUSH);
    SelectObject(k.dc, f);
    SetTextColor(k.dc, RGB(255, 255, 255));
    TextOutA(k.dc, 1, 1, "Wave & Bolt", 11);
    // Covers both red and blue orders, 5-6-5, 5-5-5 and 4-4-4. The last leaves its low four bits
    // outside the masks, where they must survive the drawing.
    const PixelLayout layouts[] = {{32, 0xFF0000, 0xFF00, 0xFF},
                                   {32, 0xFF, 0xFF00, 0xFF0000},
                                   {16, 0xF800, 0x07E0, 0x001F},
                                   {16, 0x7C00, 0x03E0, 0x001F},
                                   {16, 0xF000, 0x0F00, 0x00F0}};
    // The fixed seed makes a failing pixel repeatable.
    std::mt19937 rng(3);
    for (const PixelLayout& l : layouts)
        for (COLORREF colour : {RGB(250, 240, 200), RGB(0, 0, 0), RGB(13, 200, 99)}) {
            std::vector<uint32_t> px32(size_t(w * h));
            std::vector<uint16_t> px16(size_t(w * h));
            for (auto& v : px32)
                v = rng();
            for (size_t i = 0; i < px16.size(); ++i)
                px16[i] = uint16_t(px32[i]);
            const bool wide = l.bitsPerPixel == 32;
            HDC dc = wide ? CreatePixelDC(px32.data(), w * 4, w, h, l) : CreatePixelDC(px16.data(), w * 2, w, h, l);
            ASSERT_NE(dc, nullptr);
            SelectObject(dc, f);
            SetBkMode(dc, TRANSPARENT);
            SetTextColor(dc, colour);
            // Drawing blends in place, so the old pixels are copied first as input for the
            // formula.
            const std::vector<uint32_t> before = px32;
            const std::vector<uint16_t> before16 = px16;
            TextOutA(dc, 1, 1, "Wave & Bolt", 11);
            for (int i = 0; i < w * h; ++i) {
                const int c = int(k.bits[i] & 0xFF);
                if (wide)
                    ASSERT_EQ(px32[size_t(i)], BlendReference(before[size_t(i)], l, colour, c)) << i;
                else
                    ASSERT_EQ(px16[size_t(i)], uint16_t(BlendReference(before16[size_t(i)], l, colour, c))) << i;
            }
            DeleteDC(dc);
        }
    DeleteObject(f);
}

TEST(Gdi, RefusesMalformedRequests)
{
    BITMAPINFO bi;
    bi.bmiHeader.biWidth = 4;
    bi.bmiHeader.biHeight = 4; // bottom-up is not offered
    bi.bmiHeader.biBitCount = 32;
    // Starts out non-null so that the check below proves the failed call cleared it.
    void* bits = reinterpret_cast<void*>(1);
    EXPECT_EQ(CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
    EXPECT_EQ(bits, nullptr);
    uint32_t px[4];
    EXPECT_EQ(CreatePixelDC(px, 4, 2, 2, PixelLayout{}), nullptr); // pitch too small
    // Two pixels of 24 bits would fit in this pitch of 8 bytes, so it is the depth that is
    // refused.
    EXPECT_EQ(CreatePixelDC(px, 8, 2, 2, PixelLayout{24, 0xFF0000, 0xFF00, 0xFF}), nullptr);
    HDC dc = GetDC(nullptr);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 96);
    // A negative length is an error and is not taken as a request to measure the string.
    EXPECT_FALSE(TextOutA(dc, 0, 0, "x", -1));
    EXPECT_TRUE(TextOutA(dc, 0, 0, "x", 1)); // a screen DC without pixels draws nothing
    ReleaseDC(nullptr, dc);
}
