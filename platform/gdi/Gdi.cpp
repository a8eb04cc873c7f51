/*
 * Text and simple fills in the manner of Windows GDI, done in memory: fontconfig picks a font
 * file, FreeType renders its glyphs, and the results are blended into 16- or 32-bit pixels. A font
 * request passes through family choice and face matching into MakeFont, which fixes size and
 * metrics once; measuring and drawing then share that font's glyph cache. A device context only
 * borrows its font, bitmap and pixel memory, so those must outlive its use of them. Glyph lookups
 * need gFtMutex held by the caller, while making or deleting a font takes that lock itself and so
 * must happen without it. The last part describes fontconfig's choices for patterns and single
 * characters without opening a face.
 */
#include "platform/gdi/Gdi.h"

#include "platform/CodePage.h"
#include "platform/StringCase.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_SYNTHESIS_H

namespace platform::gdi {

namespace {

// FreeType libraries are not thread-safe; one lock guards the library, every face and
// every glyph cache.
std::mutex gFtMutex;
FT_Library gFt = nullptr;

// MakeFont calls this with gFtMutex held, which is what makes the unguarded test of gFt correct. A
// failed start leaves null, so the next font made tries again.
FT_Library Library()
{
    if (!gFt && FT_Init_FreeType(&gFt) != 0)
        gFt = nullptr;
    return gFt;
}

void InitFontconfig()
{
    static std::once_flag fcOnce;
    std::call_once(fcOnce, [] { FcInit(); });
}

// The family names of the face fontconfig's matching picks for a requested family, in the
// font's own order (the first is its main name).
std::vector<std::string> MatchedFamilies(const std::string& family)
{
    InitFontconfig();
    std::vector<std::string> names;
    FcPattern* pat = FcPatternCreate();
    FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult res = FcResultNoMatch;
    if (FcPattern* found = FcFontMatch(nullptr, pat, &res)) {
        FcChar8* name = nullptr;
        // The strings belong to the pattern, so they are copied before it is destroyed. The loop
        // ends at the first index that has no name.
        for (int i = 0; FcPatternGetString(found, FC_FAMILY, i, &name) == FcResultMatch && name; ++i)
            names.emplace_back(reinterpret_cast<const char*>(name));
        FcPatternDestroy(found);
    }
    FcPatternDestroy(pat);
    return names;
}

// The installed family of that name (as the font spells it), or "".
std::string InstalledFamily(const std::string& face)
{
    if (face.empty())
        return {};
    // Fontconfig answers with its nearest font even when the family is absent, so a result alone
    // proves nothing. Only a returned name equal to the requested one, ignoring case, counts as
    // installed.
    const std::string wanted = StringToLower(face);
    for (const std::string& name : MatchedFamilies(face))
        if (StringToLower(name) == wanted)
            return name;
    return {};
}

// A face that is not installed: the Windows faces the data names get the DejaVu family of
// their kind, so that text looks alike wherever fontconfig would pick otherwise.
std::string StandInFamily(const std::string& face)
{
    std::string f = StringToLower(face);
    if (f.rfind("dejavu", 0) == 0)
        return face;
    // Matching is by substring and the fixed-width names are tried first: "Courier New" becomes
    // DejaVu Sans Mono.
    static const char* const monoNames[] = {"mono", "courier", "consol", "lucida console", "fixedsys", "terminal"};
    static const char* const serifNames[] = {"times", "serif", "georgia", "garamond", "palatino", "book antiqua", "cambria"};
    for (const char* n : monoNames)
        if (f.find(n) != std::string::npos)
            return "DejaVu Sans Mono";
    // The "sans" test keeps a name such as "MS Sans Serif" out of the serif group although it
    // contains "serif"; it falls through to DejaVu Sans.
    for (const char* n : serifNames)
        if (f.find(n) != std::string::npos && f.find("sans") == std::string::npos)
            return "DejaVu Serif";
    return "DejaVu Sans";
}

struct FaceChoice {
    std::string family; // what fontconfig is asked for
    bool installed = false;
};

// Fonts are made often and matching reads fontconfig's tables: each name is resolved once.
FaceChoice ChooseFace(const std::string& face)
{
    static std::mutex mutex;
    static std::unordered_map<std::string, FaceChoice> chosen;
    // The lock is held through the matching too, so two threads asking for the same new name do
    // not resolve it twice. It is released before MakeFont takes gFtMutex, so the two locks are
    // not nested.
    std::lock_guard<std::mutex> lock(mutex);
    auto it = chosen.find(face);
    if (it != chosen.end())
        return it->second;
    FaceChoice choice;
    choice.family = InstalledFamily(face);
    choice.installed = !choice.family.empty();
    if (!choice.installed)
        choice.family = StandInFamily(face);
    // The answer is kept for the life of the process, so a font installed later is not noticed for
    // a name already asked for.
    return chosen.emplace(face, choice).first->second;
}

// A null name is treated as an empty one, which is not looked up as installed and ends as DejaVu
// Sans.
std::string SubstituteFamily(const char* face)
{
    return ChooseFace(face ? face : "").family;
}

// The file and face index to open, and whether that face is already bold or slanted. MakeFont
// compares the two flags with the request to decide which styles it must imitate.
struct Match {
    std::string file;
    int index = 0;
    bool bold = false;
    bool italic = false;
};

// weight: a font's weight, 100 to 900 (a face of weights between is matched by its own).
Match MatchFace(const std::string& family, int weight, bool italic)
{
    Match m;
    InitFontconfig();
    FcPattern* pat = FcPatternCreate();
    FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    // Fontconfig has its own weight scale, so the 100 to 900 value is converted first: 400 becomes
    // 80 and 700 becomes 200. The clamp keeps odd caller values within the range the conversion
    // accepts.
    FcPatternAddInteger(pat, FC_WEIGHT, FcWeightFromOpenType(std::clamp(weight, 1, 1000)));
    FcPatternAddInteger(pat, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddInteger(pat, FC_WIDTH, FC_WIDTH_NORMAL);
    FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult res = FcResultNoMatch;
    FcPattern* found = FcFontMatch(nullptr, pat, &res);
    if (found) {
        FcChar8* file = nullptr;
        if (FcPatternGetString(found, FC_FILE, 0, &file) == FcResultMatch && file)
            m.file = reinterpret_cast<const char*>(file);
        FcPatternGetInteger(found, FC_INDEX, 0, &m.index);
        // These defaults stand when the found pattern holds no weight or slant, so such a face
        // counts as regular and upright.
        int weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
        FcPatternGetInteger(found, FC_WEIGHT, 0, &weight);
        FcPatternGetInteger(found, FC_SLANT, 0, &slant);
        // Demibold is 600 on the font scale, the same limit MakeFont uses for a bold request. The
        // two must agree, or a face that is bold enough would be thickened again.
        m.bold = weight >= FC_WEIGHT_DEMIBOLD;
        m.italic = slant != FC_SLANT_ROMAN;
        FcPatternDestroy(found);
    }
    FcPatternDestroy(pat);
    return m;
}

// One rendered character in whole pixels. left and top place the bitmap relative to the pen and
// the baseline, with top counted upward; advance moves the pen and may be nonzero when the bitmap
// is empty, as for a space.
struct Glyph {
    int left = 0, top = 0, width = 0, rows = 0, advance = 0;
    std::vector<uint8_t> coverage; // width x rows, 0..255
};

// A font owns its FreeType face and its cache of glyphs. The cache is keyed by character alone,
// which holds only because size, slant and emboldening are settled in MakeFont before the first
// glyph is loaded; changing one later would leave stale entries.
class FontImpl : public Font {
public:
    LOGFONTA lf;
    Match match;
    FT_Face face = nullptr;
    int ppem = 16;
    int ascent = 0, descent = 0;
    int avgWidth = 0, maxWidth = 0;
    int underlinePos = 0, underlineThickness = 1; // pixels below the baseline
    bool synthBold = false, synthItalic = false;
    std::unordered_map<char32_t, Glyph> glyphs;

    ~FontImpl() override
    {
        // Closing a face changes the shared library's state, so it needs the lock. Destroying a
        // font while already holding gFtMutex would deadlock.
        std::lock_guard<std::mutex> lock(gFtMutex);
        if (face)
            FT_Done_Face(face);
    }

    // Called with gFtMutex held.
    const Glyph& GetGlyph(char32_t code)
    {
        auto it = glyphs.find(code);
        if (it != glyphs.end())
            return it->second;
        Glyph g;
        // When loading fails the empty glyph is still cached, with no width and no advance, so the
        // character is skipped without being tried again.
        if (face && FT_Load_Char(face, code, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) == 0) {
            FT_GlyphSlot slot = face->glyph;
            // Emboldening must come before the advance is read and the outline rendered, because
            // it changes both.
            if (synthBold)
                FT_GlyphSlot_Embolden(slot);
            // Advances are in 64ths of a pixel and are rounded to the nearest pixel: 500 gives
            // (500 + 32) >> 6 = 8.
            g.advance = int((slot->advance.x + 32) >> 6);
            if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) == 0) {
                const FT_Bitmap& bm = slot->bitmap;
                g.left = slot->bitmap_left;
                g.top = slot->bitmap_top;
                g.width = int(bm.width);
                g.rows = int(bm.rows);
                g.coverage.resize(size_t(g.width) * size_t(g.rows));
                for (int y = 0; y < g.rows; ++y) {
                    // Rows may be padded, so each is found through the pitch and only width bytes
                    // are copied, which leaves the cached coverage tightly packed.
                    const unsigned char* src = bm.buffer + ptrdiff_t(y) * bm.pitch;
                    if (bm.pixel_mode == FT_PIXEL_MODE_GRAY && bm.num_grays == 256)
                        std::memcpy(&g.coverage[size_t(y) * size_t(g.width)], src, size_t(g.width));
                    else
                        for (int x = 0; x < g.width; ++x)
                            g.coverage[size_t(y) * size_t(g.width) + size_t(x)] =
                                (src[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
                }
            }
        }
        // References into an unordered_map stay valid when it grows, so a returned glyph can be
        // used while others are added.
        return glyphs.emplace(code, std::move(g)).first->second;
    }

    // Decides how byte strings become characters. The ANSI code page is asked for on each call, so
    // a font follows a later change of it unless it was made with RUSSIAN_CHARSET.
    CodePage Charset() const
    {
        return lf.lfCharSet == RUSSIAN_CHARSET ? CodePage::Cp1251 : GetAnsiCodePage();
    }

    // Called with gFtMutex held.
    int Width(std::u16string_view text)
    {
        // The width is the sum of whole-pixel advances without kerning. TextOutA moves its pen by
        // the same advances, so measured and drawn widths agree.
        int w = 0;
        for (char16_t c : text)
            w += GetGlyph(c).advance;
        return w;
    }
};

class BrushImpl : public Brush {
public:
    COLORREF colour = 0;
};

class BitmapImpl : public Bitmap {
public:
    int width = 0, height = 0;
    std::vector<uint32_t> pixels; // top-down 0x00RRGGBB
};

// Drawing state plus the target's geometry. Neither the font nor the bitmap is owned, and bits
// stays null until a target is set, in which case drawing calls change no pixels.
class DcImpl : public DeviceContext {
public:
    bool screen = false;
    // Target pixels: a selected DIB section or caller-owned memory.
    BitmapImpl* bitmap = nullptr;
    uint8_t* bits = nullptr;
    int pitch = 0, width = 0, height = 0;
    PixelLayout layout;
    // Shift and bit width of the red, green and blue masks, derived once per target.
    uint32_t mask[3] = {};
    int shift[3] = {};
    int width8[3] = {};
    bool argb32 = false; // 32-bit with 8-bit channels at 16, 8 and 0
    RECT clip;
    FontImpl* font = nullptr;
    COLORREF textColour = 0;
    COLORREF bkColour = RGB(255, 255, 255);
    int bkMode = OPAQUE;

    void SetTarget(uint8_t* b, int p, int w, int h, const PixelLayout& l)
    {
        bits = b;
        pitch = p;
        width = w;
        height = h;
        layout = l;
        const uint32_t m[3] = {l.redMask, l.greenMask, l.blueMask};
        for (int i = 0; i < 3; ++i) {
            mask[i] = m[i];
            shift[i] = ChannelShift(m[i]);
            width8[i] = ChannelBits(m[i]);
        }
        argb32 = l.bitsPerPixel == 32 && l.redMask == 0x00FF0000 && l.greenMask == 0x0000FF00 &&
                 l.blueMask == 0x000000FF;
        // A new target opens the clip to its full area, so a clip narrowed by IntersectClipRect
        // does not survive selecting another bitmap.
        clip = RECT{0, 0, w, h};
    }

    static int ChannelShift(uint32_t mask)
    {
        int s = 0;
        // The test for zero matters: an absent channel has no set bit to stop at and would loop
        // forever. A mask of 0xF800 gives 11.
        while (mask && !(mask & 1)) {
            mask >>= 1;
            ++s;
        }
        return s;
    }
    static int ChannelBits(uint32_t mask)
    {
        int n = 0;
        // Each pass clears the lowest set bit, so the loop runs once per bit: 0x07E0 gives 6.
        for (; mask; mask &= mask - 1)
            ++n;
        return n;
    }

    // Reads channel i as 8 bits (low bits replicated for narrower channels).
    int Expand(uint32_t pixel, int i) const
    {
        const int b = width8[i];
        if (b == 0)
            return 0;
        const uint32_t v = (pixel & mask[i]) >> shift[i];
        if (b >= 8)
            return int(v >> (b - 8));
        // Copying the top bits into the empty low ones makes a full channel reach 255. With five
        // bits, 31 gives 248 | 7 = 255 and 22 gives 176 | 5 = 181.
        const int r = int(v << (8 - b));
        return r | (r >> b);
    }
    // The reverse of Expand, dropping the low bits of a narrow channel: 181 in five bits is 181 >>
    // 3 = 22 again, so a value that was only expanded packs back unchanged.
    uint32_t Pack(int value, int i) const
    {
        const int b = width8[i];
        if (b == 0)
            return 0;
        const uint32_t v = b >= 8 ? uint32_t(value) << (b - 8) : uint32_t(value) >> (8 - b);
        return (v << shift[i]) & mask[i];
    }
    uint32_t PackColour(COLORREF colour) const
    {
        return Pack(GetRValue(colour), 0) | Pack(GetGValue(colour), 1) | Pack(GetBValue(colour), 2);
    }
};

FontImpl* DefaultFont();

// Opens the matched face and derives all pixel metrics from its font units. Returns null when
// FreeType cannot start or no file was found or opened; otherwise the caller owns the font and
// frees it through DeleteObject.
FontImpl* MakeFont(const LOGFONTA& lf)
{
    // The font is declared before the lock on purpose: on an early return the lock is released
    // first, and the font's destructor can then take gFtMutex itself.
    auto font = std::make_unique<FontImpl>();
    font->lf = lf;
    // A caller's LOGFONTA may fill the whole name array, so the last byte is forced to zero before
    // the name is read as a string.
    font->lf.lfFaceName[LF_FACESIZE - 1] = 0;
    bool bold = lf.lfWeight >= 600;
    bool italic = lf.lfItalic != 0;
    font->match = MatchFace(SubstituteFamily(font->lf.lfFaceName), lf.lfWeight > 0 ? int(lf.lfWeight) : FW_NORMAL, italic);
    std::lock_guard<std::mutex> lock(gFtMutex);
    FT_Library lib = Library();
    if (!lib || font->match.file.empty() ||
        FT_New_Face(lib, font->match.file.c_str(), font->match.index, &font->face) != 0) {
        // The destructor closes any face that is not null, so a failed open must leave none
        // behind.
        font->face = nullptr;
        return nullptr;
    }
    FT_Face face = font->face;
    int upem = face->units_per_EM > 0 ? face->units_per_EM : 2048;
    int winAscent = face->ascender, winDescent = -face->descender;
    int avgUnits = 0;
    // The OS/2 table's Windows ascent and descent replace the general ones, since cell heights
    // here follow Windows. A table with both at zero is ignored.
    if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2))) {
        if (os2->usWinAscent + os2->usWinDescent > 0) {
            winAscent = os2->usWinAscent;
            winDescent = os2->usWinDescent;
        }
        avgUnits = os2->xAvgCharWidth;
    }
    // The sum is a divisor below, so a font without usable metrics is given a cell one em high.
    if (winAscent + winDescent <= 0) {
        winAscent = upem;
        winDescent = 0;
    }
    // A negative height is the em size itself, so -16 gives 16 pixels. A positive one is the whole
    // cell and is reduced by the em's share of it: 16 with an em of 2048 and a cell of 2384 units
    // gives (32768 + 1192) / 2384 = 14.
    int h = lf.lfHeight;
    if (h < 0)
        font->ppem = -h;
    else if (h > 0)
        font->ppem = std::max(1, int((int64_t(h) * upem + (winAscent + winDescent) / 2) / (winAscent + winDescent)));
    else
        font->ppem = 16;
    // Font units to pixels, rounded to nearest for positive values: 1901 units at 14 pixels per em
    // of 2048 give 27638 / 2048 = 13.
    auto scale = [&](int64_t units) { return int((units * font->ppem + upem / 2) / upem); };
    font->ascent = scale(winAscent);
    font->descent = scale(winDescent);
    font->avgWidth = scale(avgUnits);
    font->maxWidth = scale(face->max_advance_width);
    // FreeType gives the underline's position as negative below the baseline, so the sign is
    // turned. The minimum of one pixel keeps the line visible and off the baseline in small sizes.
    font->underlinePos = std::max(1, scale(-face->underline_position));
    font->underlineThickness = std::max(1, scale(face->underline_thickness));
    // A style is imitated only when it was asked for and the matched face lacks it.
    font->synthBold = bold && !font->match.bold;
    font->synthItalic = italic && !font->match.italic;
    FT_Set_Pixel_Sizes(face, 0, FT_UInt(font->ppem));
    // The transform stays with the face and applies to each later load, so it is set once here,
    // before any glyph can be cached.
    if (font->synthItalic) {
        FT_Matrix shear{0x10000, 0x0366A, 0, 0x10000}; // about 12 degrees
        FT_Set_Transform(face, &shear, nullptr);
    }
    return font.release();
}

// The font each new device context starts with, made on first use and shared. MakeFont takes
// gFtMutex, so this must not be called with it held. If no font can be made the null is kept,
// which is why the text functions test the font.
FontImpl* DefaultFont()
{
    static FontImpl* f = [] {
        LOGFONTA lf;
        lf.lfHeight = -16;
        lf.lfWeight = FW_NORMAL;
        std::strcpy(lf.lfFaceName, "System");
        FontImpl* font = MakeFont(lf);
        if (font)
            font->stock = true;
        return font;
    }();
    return f;
}

RECT Intersect(const RECT& a, const RECT& b)
{
    // Rectangles that do not overlap would come out inverted, so the far edge is pulled back to
    // the near one. Callers may rely on a width and height of at least zero.
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
    if (r.right < r.left)
        r.right = r.left;
    if (r.bottom < r.top)
        r.bottom = r.top;
    return r;
}

// d + (s - d) * c / 255 for one 8-bit channel (c in 0..255), the quotient truncated
// toward zero; (x * 0x8081) >> 23 is x / 255 for 0 <= x <= 65535.
inline int Mix(int d, int s, int c)
{
    // Taking the difference in the direction that is not negative keeps the product between 0 and
    // 65025, inside the range of the shortcut. From 100 to 200 with coverage 128: 12800 / 255 =
    // 50, giving 150.
    return s >= d ? d + int((uint32_t((s - d) * c) * 0x8081u) >> 23) : d - int((uint32_t((d - s) * c) * 0x8081u) >> 23);
}

// Blends the colour over one pixel with coverage c (0..255): d + (s - d) * c / 255.
void BlendPixel(DcImpl& dc, int x, int y, COLORREF colour, int c)
{
    // Nothing but the coverage is checked here: the caller must already have limited x and y to
    // the clip and made sure there is a target.
    if (c <= 0)
        return;
    uint8_t* row = dc.bits + ptrdiff_t(y) * dc.pitch;
    const int s[3] = {GetRValue(colour), GetGValue(colour), GetBValue(colour)};
    const uint32_t used = dc.mask[0] | dc.mask[1] | dc.mask[2];
    if (dc.argb32) {
        uint32_t* p = reinterpret_cast<uint32_t*>(row) + x;
        const uint32_t d = *p;
        *p = (d & 0xFF000000u) | uint32_t(Mix(int((d >> 16) & 0xFF), s[0], c)) << 16 |
             uint32_t(Mix(int((d >> 8) & 0xFF), s[1], c)) << 8 | uint32_t(Mix(int(d & 0xFF), s[2], c));
    } else if (dc.layout.bitsPerPixel == 32) {
        uint32_t* p = reinterpret_cast<uint32_t*>(row) + x;
        // Bits outside the three channel masks are carried over from the old pixel, so blending
        // leaves an alpha or spare bit as it was.
        uint32_t out = *p & ~used;
        for (int i = 0; i < 3; ++i)
            out |= dc.Pack(Mix(dc.Expand(*p, i), s[i], c), i);
        *p = out;
    } else if (dc.layout.bitsPerPixel == 16) {
        uint16_t* p = reinterpret_cast<uint16_t*>(row) + x;
        uint32_t out = *p & ~used;
        for (int i = 0; i < 3; ++i)
            out |= dc.Pack(Mix(dc.Expand(*p, i), s[i], c), i);
        *p = uint16_t(out);
    }
}

void FillArea(DcImpl& dc, RECT r, COLORREF colour)
{
    // Clipping comes first, so the loops below need no bounds checks. An empty height needs no
    // test because the row loop then does not run.
    r = Intersect(r, dc.clip);
    if (!dc.bits || r.right <= r.left)
        return;
    // Full coverage gives the colour itself in the used bits.
    const uint32_t packed = dc.PackColour(colour);
    const uint32_t used = dc.mask[0] | dc.mask[1] | dc.mask[2];
    for (int y = r.top; y < r.bottom; ++y) {
        uint8_t* row = dc.bits + ptrdiff_t(y) * dc.pitch;
        if (dc.layout.bitsPerPixel == 32) {
            // GDI clears the unused top byte of 32-bit pixels it fills.
            uint32_t* p = reinterpret_cast<uint32_t*>(row);
            std::fill(p + r.left, p + r.right, packed);
        } else if (dc.layout.bitsPerPixel == 16) {
            uint16_t* p = reinterpret_cast<uint16_t*>(row);
            for (int x = r.left; x < r.right; ++x)
                p[x] = uint16_t((p[x] & ~used) | packed);
        }
    }
}

std::u16string ToText(const FontImpl& f, const char* text, int count)
{
    if (!text || count <= 0)
        return {};
    return AnsiToWide(std::string_view(text, size_t(count)), f.Charset());
}

} // namespace

HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, uint32_t italic,
                  uint32_t underline, uint32_t strikeOut, uint32_t charSet, uint32_t outPrecision,
                  uint32_t clipPrecision, uint32_t quality, uint32_t pitchAndFamily, const char* faceName)
{
    // Height, weight, italic and face name choose the file and size in MakeFont. Underline,
    // strike-out and character set take effect later, when text is converted and drawn.
    LOGFONTA lf;
    lf.lfHeight = height;
    lf.lfWidth = width;
    lf.lfEscapement = escapement;
    lf.lfOrientation = orientation;
    lf.lfWeight = weight;
    lf.lfItalic = uint8_t(italic);
    lf.lfUnderline = uint8_t(underline);
    lf.lfStrikeOut = uint8_t(strikeOut);
    lf.lfCharSet = uint8_t(charSet);
    lf.lfOutPrecision = uint8_t(outPrecision);
    lf.lfClipPrecision = uint8_t(clipPrecision);
    lf.lfQuality = uint8_t(quality);
    lf.lfPitchAndFamily = uint8_t(pitchAndFamily);
    if (faceName)
        std::strncpy(lf.lfFaceName, faceName, LF_FACESIZE - 1);
    return MakeFont(lf);
}

HFONT CreateFontIndirectA(const LOGFONTA* lf)
{
    return lf ? MakeFont(*lf) : nullptr;
}

int GetObjectA(HGDIOBJ obj, int size, void* out)
{
    auto* font = dynamic_cast<FontImpl*>(obj);
    if (!font || !out || size < int(sizeof(LOGFONTA)))
        return 0;
    // This is the request as it was made, so lfHeight is the caller's value and not the pixel size
    // derived from it.
    std::memcpy(out, &font->lf, sizeof(LOGFONTA));
    return int(sizeof(LOGFONTA));
}

bool DeleteObject(HGDIOBJ obj)
{
    if (!obj)
        return false;
    // Stock objects are shared, so deleting one reports success and leaves it alive. Other objects
    // are freed at once even if a device context still points to them, so they must be deselected
    // first.
    if (!obj->stock)
        delete obj;
    return true;
}

HGDIOBJ GetStockObject(int which)
{
    static BrushImpl* white = [] {
        auto* b = new BrushImpl;
        b->colour = RGB(255, 255, 255);
        b->stock = true;
        return b;
    }();
    static BrushImpl* black = [] {
        auto* b = new BrushImpl;
        b->colour = RGB(0, 0, 0);
        b->stock = true;
        return b;
    }();
    switch (which) {
    case WHITE_BRUSH: return white;
    case BLACK_BRUSH: return black;
    default: return nullptr;
    }
}

// A screen context has no pixels: it serves to measure text, and TextOutA on it succeeds without
// drawing.
HDC GetDC(const void*)
{
    auto* dc = new DcImpl;
    dc->screen = true;
    dc->font = DefaultFont();
    return dc;
}

int ReleaseDC(const void*, HDC hdc)
{
    auto* dc = static_cast<DcImpl*>(hdc);
    // Contexts from CreateCompatibleDC and CreatePixelDC are refused here and stay alive; DeleteDC
    // frees those.
    if (!dc || !dc->screen)
        return 0;
    delete dc;
    return 1;
}

HDC CreateCompatibleDC(HDC)
{
    auto* dc = new DcImpl;
    dc->font = DefaultFont();
    return dc;
}

bool DeleteDC(HDC hdc)
{
    auto* dc = static_cast<DcImpl*>(hdc);
    if (!dc)
        return false;
    delete dc;
    return true;
}

HDC CreatePixelDC(void* bits, int pitchBytes, int width, int height, const PixelLayout& layout)
{
    // The pitch must cover a full row, for example 1280 bytes for 640 pixels of 16 bits; a
    // negative pitch is refused by the same test. The other drawing code relies on there being
    // only these two depths.
    if (!bits || width <= 0 || height <= 0 || (layout.bitsPerPixel != 16 && layout.bitsPerPixel != 32) ||
        pitchBytes < width * layout.bitsPerPixel / 8)
        return nullptr;
    auto* dc = new DcImpl;
    dc->font = DefaultFont();
    dc->SetTarget(static_cast<uint8_t*>(bits), pitchBytes, width, height, layout);
    return dc;
}

int GetDeviceCaps(HDC hdc, int index)
{
    auto* dc = static_cast<DcImpl*>(hdc);
    if (!dc)
        return 0;
    if (index == LOGPIXELSX || index == LOGPIXELSY)
        return 96;
    return 0;
}

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ obj)
{
    auto* dc = static_cast<DcImpl*>(hdc);
    if (!dc || !obj)
        return nullptr;
    if (auto* f = dynamic_cast<FontImpl*>(obj)) {
        FontImpl* old = dc->font;
        dc->font = f;
        return old;
    }
    // The context keeps a raw pointer to the bitmap's pixels, four bytes each, so the bitmap must
    // stay alive while selected. The first selection returns null because no bitmap was there
    // before.
    if (auto* b = dynamic_cast<BitmapImpl*>(obj)) {
        if (dc->screen)
            return nullptr;
        BitmapImpl* old = dc->bitmap;
        dc->bitmap = b;
        dc->SetTarget(reinterpret_cast<uint8_t*>(b->pixels.data()), b->width * 4, b->width, b->height, PixelLayout{});
        return old;
    }
    return nullptr;
}

bool GetTextMetricsA(HDC hdc, TEXTMETRICA* tm)
{
    auto* dc = static_cast<DcImpl*>(hdc);
    if (!dc || !dc->font || !tm)
        return false;
    const FontImpl& f = *dc->font;
    *tm = TEXTMETRICA{};
    tm->tmAscent = f.ascent;
    tm->tmDescent = f.descent;
    tm->tmHeight = f.ascent + f.descent;
    // The part of the cell beyond the em size, held at zero for fonts whose cell is smaller than
    // their em.
    tm->tmInternalLeading = std::max(0, tm->tmHeight - f.ppem);
    tm->tmAveCharWidth = f.avgWidth;
    tm->tmMaxCharWidth = f.maxWidth;
    tm->tmWeight = f.lf.lfWeight == 0 ? FW_NORMAL : f.lf.lfWeight;
    tm->tmItalic = f.lf.lfItalic;
    tm->tmUnderlined = f.lf.lfUnderline;
    tm->tmStruckOut = f.lf.lfStrikeOut;
    tm->tmCharSet = f.lf.lfCharSet;
    return true;
}

bool GetTextExtentPoint32A(HDC hdc, const char* text, int count, SIZE* size)
{
    auto* dc = static_cast<DcImpl*>(hdc);
    if (!dc || !dc->font || !size || count < 0)
        return false;
    std::lock_guard<std::mutex> lock(gFtMutex);
    size->cx = dc->font->Width(ToText(*dc->font, text, count));
    size->cy = dc->font->ascent + dc->font->descent;
    return true;
}

int DrawTextExA(HDC hdc, const char* text, int count, RECT* rect, unsigned format, void*)
{
    auto* dc = static_cast<DcImpl*>(hdc);
    // Only measuring is supported: without DT_CALCRECT the call returns 0 and leaves the rectangle
    // alone.
    if (!dc || !dc->font || !rect || !(format & DT_CALCRECT))
        return 0;
    if (count < 0)
        count = text ? int(std::strlen(text)) : 0;
    std::string s(text ? text : "", size_t(count));
    if (!(format & DT_NOPREFIX)) {
        // "&&" shows one ampersand; a single "&" marks the next character and is not shown.
        std::string t;
        for (size_t i = 0; i < s.size(); ++i) {
            if (s[i] == '&') {
                // The extra step of i consumes the second ampersand, so "Save && E&xit" is
                // measured as "Save & Exit".
                if (i + 1 < s.size() && s[i + 1] == '&')
                    t += '&', ++i;
                continue;
            }
            t += s[i];
        }
        s = t;
    }
    std::vector<std::string> lines;
    if (format & DT_SINGLELINE) {
        lines.push_back(s);
    } else {
        size_t start = 0;
        // The loop runs one step past the last character so that the final line is stored without
        // needing a newline. "a\r\nb" gives "a" and "b"; "a\n" gives "a" and an empty line, and
        // both count towards the height.
        for (size_t i = 0; i <= s.size(); ++i) {
            if (i == s.size() || s[i] == '\n') {
                std::string line = s.substr(start, i - start);
                if (!line.empty() && line.back() == '\r')
                    line.pop_back();
                lines.push_back(line);
                start = i + 1;
            }
        }
    }
    int lineHeight = dc->font->ascent + dc->font->descent;
    int width = 0;
    {
        std::lock_guard<std::mutex> lock(gFtMutex);
        for (const std::string& line : lines)
            width = std::max(width, dc->font->Width(ToText(*dc->font, line.data(), int(line.size()))));
    }
    // Empty text still produces one empty line above, so its height is set to zero here.
    int height = s.empty() ? 0 : lineHeight * int(lines.size());
    rect->right = rect->left + width;
    rect->bottom = rect->top + height;
    return height;
}

int SetBkMode(HDC hdc, int mode)
{
    auto* dc = static_cast<DcImpl*>(hdc);
    if (!dc || (mode != TRANSPARENT && mode != OPAQUE))
        return 0;
    int old = dc->bkMode;
    dc->bkMode = mode;
    return old;
}

COLORREF SetTextColor(HDC hdc, COLORREF colour)
{
    auto* dc = static_cast<DcImpl*>(hdc);
    if (!dc)
        return 0xFFFFFFFFu;
    COLORREF old = dc->textColour;
    // The top byte is dropped, so a colour compares and reads back as plain red, green and blue.
    dc->textColour = colour & 0x00FFFFFFu;
    return old;
}

bool TextOutA(HDC hdc, int x, int y, const char* text, int count)
{
    auto* dc = static_cast<DcImpl*>(hdc);
    if (!dc || !dc->font || count < 0 || (count > 0 && !text))
        return false;
    if (count == 0 || !dc->bits)
        return true;
    FontImpl& f = *dc->font;
    std::u16string wide = ToText(f, text, count);
    int baseline = y + f.ascent;
    std::lock_guard<std::mutex> lock(gFtMutex);
    // The lock is already held and covers measuring and drawing together. The background has to be
    // filled before the first glyph, which is why the full width is worked out in advance.
    int total = f.Width(wide);
    if (dc->bkMode == OPAQUE)
        FillArea(*dc, RECT{x, y, x + total, y + f.ascent + f.descent}, dc->bkColour);
    int pen = x;
    const RECT& clip = dc->clip;
    // In the 32-bit layout with 8-bit channels the packed colour has a zero top byte, so it can be
    // joined to the old pixel's top byte for fully covered pixels.
    const uint32_t solid = dc->PackColour(dc->textColour);
    for (char16_t c : wide) {
        const Glyph& g = f.GetGlyph(c);
        int gx = pen + g.left, gy = baseline - g.top;
        // The range of glyph columns inside the clip. With the clip starting at 0 and the glyph at
        // gx = -3, c0 is 3, so the first three columns are skipped. An empty range skips the rows
        // as well.
        const int c0 = std::max(0, clip.left - gx), c1 = std::min(g.width, clip.right - gx);
        for (int row = 0; row < g.rows && c0 < c1; ++row) {
            int py = gy + row;
            if (py < clip.top || py >= clip.bottom)
                continue;
            const uint8_t* cov = g.coverage.data() + size_t(row) * size_t(g.width);
            if (dc->argb32) {
                uint32_t* p = reinterpret_cast<uint32_t*>(dc->bits + ptrdiff_t(py) * dc->pitch) + gx;
                const int sr = GetRValue(dc->textColour), sg = GetGValue(dc->textColour),
                          sb = GetBValue(dc->textColour);
                for (int col = c0; col < c1; ++col) {
                    const int c = cov[col];
                    const uint32_t d = p[col];
                    if (c == 255)
                        p[col] = (d & 0xFF000000u) | solid; // full coverage gives the colour itself
                    else if (c > 0)
                        p[col] = (d & 0xFF000000u) | uint32_t(Mix(int((d >> 16) & 0xFF), sr, c)) << 16 |
                                 uint32_t(Mix(int((d >> 8) & 0xFF), sg, c)) << 8 | uint32_t(Mix(int(d & 0xFF), sb, c));
                }
            } else {
                for (int col = c0; col < c1; ++col)
                    BlendPixel(*dc, gx + col, py, dc->textColour, cov[col]);
            }
        }
        // The pen moves even when the glyph was clipped away, because its final place is also the
        // right end of the underline and strike-out.
        pen += g.advance;
    }
    if (f.lf.lfUnderline || f.lf.lfStrikeOut) {
        auto line = [&](int top) {
            RECT r = Intersect(RECT{x, top, pen, top + f.underlineThickness}, clip);
            for (int py = r.top; py < r.bottom; ++py)
                for (int px = r.left; px < r.right; ++px)
                    BlendPixel(*dc, px, py, dc->textColour, 255);
        };
        if (f.lf.lfUnderline)
            line(baseline + f.underlinePos - f.underlineThickness / 2);
        if (f.lf.lfStrikeOut)
            line(baseline - f.ascent / 3);
    }
    return true;
}

int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom)
{
    auto* dc = static_cast<DcImpl*>(hdc);
    if (!dc)
        return RGN_ERROR;
    // The clip can only shrink here: 0 to 100 cut with 50 to 200 leaves 50 to 100. Selecting a
    // bitmap again is what restores the full area.
    dc->clip = Intersect(dc->clip, RECT{left, top, right, bottom});
    return (dc->clip.right > dc->clip.left && dc->clip.bottom > dc->clip.top) ? SIMPLEREGION : NULLREGION;
}

int FillRect(HDC hdc, const RECT* rect, HBRUSH brush)
{
    auto* dc = static_cast<DcImpl*>(hdc);
    if (!dc || !rect || !brush)
        return 0;
    FillArea(*dc, *rect, static_cast<BrushImpl*>(brush)->colour);
    return 1;
}

HBITMAP CreateDIBSection(HDC, const BITMAPINFO* info, unsigned usage, void** bits, void*, uint32_t)
{
    if (bits)
        *bits = nullptr;
    if (!info || usage != DIB_RGB_COLORS)
        return nullptr;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    // Only the 32-bit uncompressed top-down form is needed; bottom-up is refused rather
    // than silently stored upside down.
    if (h.biBitCount != 32 || h.biCompression != BI_RGB || h.biHeight >= 0 || h.biWidth <= 0)
        return nullptr;
    // The height is widened before its sign is turned, so the most negative 32-bit value does not
    // overflow. The limit of 2^28 pixels keeps one bitmap to at most 1 GiB.
    int64_t w = h.biWidth, hh = -int64_t(h.biHeight);
    if (w * hh > (int64_t(1) << 28))
        return nullptr;
    auto* bm = new BitmapImpl;
    bm->width = int(w);
    bm->height = int(hh);
    bm->pixels.assign(size_t(w * hh), 0);
    // The caller writes straight into this vector's memory, so pixels must not be resized while
    // the bitmap exists. The memory goes with the bitmap on DeleteObject.
    if (bits)
        *bits = bm->pixels.data();
    return bm;
}

namespace {

// A missing property and an empty one both give an empty string, which FaceOf uses to end its walk
// through the family names.
std::string PatternText(FcPattern* p, const char* object, int n = 0)
{
    FcChar8* value = nullptr;
    return FcPatternGetString(p, object, n, &value) == FcResultMatch && value
               ? std::string(reinterpret_cast<const char*>(value))
               : std::string();
}

// The face a font pattern of fontconfig's (a match or an entry of its sorted list) describes.
PatternFace FaceOf(FcPattern* found)
{
    PatternFace face;
    for (int i = 0; !PatternText(found, FC_FAMILY, i).empty(); ++i)
        face.families.push_back(PatternText(found, FC_FAMILY, i));
    face.family = face.families.empty() ? std::string() : face.families.front();
    face.style = PatternText(found, FC_STYLE);
    face.file = PatternText(found, FC_FILE);
    FcPatternGetInteger(found, FC_INDEX, 0, &face.index);
    int weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
    FcPatternGetInteger(found, FC_WEIGHT, 0, &weight);
    FcPatternGetInteger(found, FC_SLANT, 0, &slant);
    face.weight = FcWeightToOpenType(weight);
    face.italic = slant != FC_SLANT_ROMAN;
    face.matched = !face.file.empty();
    return face;
}

// The pattern parsed and completed as fc-match completes it, or null.
FcPattern* CompletedPattern(const std::string& pattern, std::string* asked = nullptr, bool* generic = nullptr)
{
    InitFontconfig();
    FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>(pattern.c_str()));
    if (!pat)
        return nullptr;
    // The requested family is read before the substitution, which may put other families ahead of
    // it. The caller owns the returned pattern and must destroy it.
    const std::string family = PatternText(pat, FC_FAMILY);
    FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    if (asked)
        *asked = family;
    // A generic name is one the configuration puts other families ahead of.
    if (generic) {
        // If the configuration turns "sans-serif" into a list that starts with "DejaVu Sans", the
        // first name now differs from the request and the request counts as generic.
        const std::string first = PatternText(pat, FC_FAMILY);
        *generic = !family.empty() && FcStrCmpIgnoreCase(reinterpret_cast<const FcChar8*>(first.c_str()),
                                                         reinterpret_cast<const FcChar8*>(family.c_str())) != 0;
    }
    return pat;
}

} // namespace

PatternFace MatchFacePattern(const std::string& pattern)
{
    std::string asked;
    bool generic = false;
    FcPattern* pat = CompletedPattern(pattern, &asked, &generic);
    if (!pat)
        return PatternFace{};
    FcResult res = FcResultNoMatch;
    FcPattern* found = FcFontMatch(nullptr, pat, &res);
    FcPatternDestroy(pat);
    if (!found) {
        PatternFace none;
        none.asked = asked;
        return none;
    }
    PatternFace face = FaceOf(found);
    face.asked = asked;
    // A request without a family, or with a generic one, accepts any result. Otherwise one of the
    // face's names must equal the request, ignoring case; all are tried because a font can carry
    // several names.
    bool same = face.asked.empty() || generic;
    for (const std::string& name : face.families)
        same = same || FcStrCmpIgnoreCase(reinterpret_cast<const FcChar8*>(name.c_str()),
                                          reinterpret_cast<const FcChar8*>(face.asked.c_str())) == 0;
    face.asAsked = same;
    FcPatternDestroy(found);
    return face;
}

std::vector<PatternFace> FacesForCharacters(const std::string& pattern, const std::u32string& chars)
{
    // One entry per character, in the same order. A character that no font covers keeps a default
    // entry.
    std::vector<PatternFace> faces(chars.size());
    FcPattern* pat = CompletedPattern(pattern);
    if (!pat)
        return faces;
    FcResult res = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pat, &res);
    // Trimming is off, so fonts that add no new characters also stay in the list.
    FcFontSet* sorted = FcFontSort(nullptr, pat, FcFalse, nullptr, &res);
    FcPatternDestroy(pat);
    // The match first, then the others in fontconfig's order of preference.
    std::vector<FcPattern*> order;
    if (match)
        order.push_back(match);
    for (int i = 0; sorted && i < sorted->nfont; ++i)
        order.push_back(sorted->fonts[i]);
    // Each font's description is built when a character first needs it and then reused, since many
    // characters usually come from the same few fonts.
    std::vector<PatternFace> described(order.size());
    for (size_t c = 0; c < chars.size(); ++c)
        for (size_t i = 0; i < order.size(); ++i) {
            FcCharSet* set = nullptr;
            if (FcPatternGetCharSet(order[i], FC_CHARSET, 0, &set) != FcResultMatch || !set ||
                !FcCharSetHasChar(set, FcChar32(chars[c])))
                continue;
            if (!described[i].matched)
                described[i] = FaceOf(order[i]);
            // A pattern without a file is passed over, so the search goes on to the next font that
            // has the character.
            if (described[i].matched) {
                faces[c] = described[i];
                break;
            }
        }
    if (sorted)
        FcFontSetDestroy(sorted);
    if (match)
        FcPatternDestroy(match);
    return faces;
}

std::string ResolvedFontFile(HFONT font)
{
    return font ? static_cast<FontImpl*>(font)->match.file : std::string();
}

} // namespace platform::gdi
