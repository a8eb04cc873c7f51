#pragma once
// GDI stand-in: system fonts, device contexts and 32-bit DIB sections, with grey-scale
// anti-aliased text drawn by FreeType. Face names are matched through fontconfig against
// the installed DejaVu families, so metrics are the same on every machine.
//
// Metrics rules (what callers and tests rely on):
//  - a negative height asks for a character height: the em size in pixels is -height;
//    a positive height asks for a cell height (ascent + descent); 0 means 16 pixels em.
//  - tmAscent and tmDescent are the face's Windows ascent and descent (OS/2 table)
//    scaled to the em size and rounded to whole pixels; tmHeight is their sum.
//  - widths are the sum of the hinted advances of the characters, no kerning.
//  - TextOutA places the top of the character cell at y; the baseline is y + tmAscent.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform::gdi {

using COLORREF = uint32_t; // 0x00BBGGRR
constexpr COLORREF RGB(int r, int g, int b)
{
    return COLORREF(r & 0xFF) | (COLORREF(g & 0xFF) << 8) | (COLORREF(b & 0xFF) << 16);
}
constexpr int GetRValue(COLORREF c) { return int(c & 0xFF); }
constexpr int GetGValue(COLORREF c) { return int((c >> 8) & 0xFF); }
constexpr int GetBValue(COLORREF c) { return int((c >> 16) & 0xFF); }

constexpr int LOGPIXELSX = 88;
constexpr int LOGPIXELSY = 90;

constexpr int FW_NORMAL = 400;
constexpr int FW_BOLD = 700;
constexpr uint8_t ANSI_CHARSET = 0;
constexpr uint8_t DEFAULT_CHARSET = 1;
constexpr uint8_t RUSSIAN_CHARSET = 204;
constexpr uint8_t OUT_TT_PRECIS = 4;
constexpr uint8_t CLIP_DEFAULT_PRECIS = 0;
constexpr uint8_t ANTIALIASED_QUALITY = 4;
constexpr uint8_t DEFAULT_PITCH = 0;

constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;

constexpr unsigned DT_SINGLELINE = 0x20;
constexpr unsigned DT_CALCRECT = 0x400;
constexpr unsigned DT_NOPREFIX = 0x800;

constexpr int WHITE_BRUSH = 0;
constexpr int BLACK_BRUSH = 4;

constexpr uint32_t BI_RGB = 0;
constexpr unsigned DIB_RGB_COLORS = 0;

// Region results of the clipping calls.
constexpr int RGN_ERROR = 0;
constexpr int NULLREGION = 1;
constexpr int SIMPLEREGION = 2;

constexpr int LF_FACESIZE = 32;

struct RECT {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};

struct SIZE {
    int32_t cx = 0, cy = 0;
};

struct LOGFONTA {
    int32_t lfHeight = 0;
    int32_t lfWidth = 0;
    int32_t lfEscapement = 0;
    int32_t lfOrientation = 0;
    int32_t lfWeight = 0;
    uint8_t lfItalic = 0;
    uint8_t lfUnderline = 0;
    uint8_t lfStrikeOut = 0;
    uint8_t lfCharSet = 0;
    uint8_t lfOutPrecision = 0;
    uint8_t lfClipPrecision = 0;
    uint8_t lfQuality = 0;
    uint8_t lfPitchAndFamily = 0;
    char lfFaceName[LF_FACESIZE] = {};
};

struct TEXTMETRICA {
    int32_t tmHeight = 0;
    int32_t tmAscent = 0;
    int32_t tmDescent = 0;
    int32_t tmInternalLeading = 0;
    int32_t tmExternalLeading = 0;
    int32_t tmAveCharWidth = 0;
    int32_t tmMaxCharWidth = 0;
    int32_t tmWeight = 0;
    uint8_t tmItalic = 0;
    uint8_t tmUnderlined = 0;
    uint8_t tmStruckOut = 0;
    uint8_t tmCharSet = 0;
};

struct BITMAPINFOHEADER {
    uint32_t biSize = sizeof(BITMAPINFOHEADER);
    int32_t biWidth = 0;
    int32_t biHeight = 0; // negative: top-down rows
    uint16_t biPlanes = 1;
    uint16_t biBitCount = 0;
    uint32_t biCompression = BI_RGB;
    uint32_t biSizeImage = 0;
    int32_t biXPelsPerMeter = 0;
    int32_t biYPelsPerMeter = 0;
    uint32_t biClrUsed = 0;
    uint32_t biClrImportant = 0;
};

struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
};

// Layout of caller-owned pixels that a device context draws into (display surfaces).
struct PixelLayout {
    int bitsPerPixel = 32;           // 16 or 32
    uint32_t redMask = 0x00FF0000;   // 0xF800 / 0x7C00 for 16-bit
    uint32_t greenMask = 0x0000FF00; // 0x07E0 / 0x03E0
    uint32_t blueMask = 0x000000FF;  // 0x001F
};

class GdiObject {
public:
    virtual ~GdiObject() = default;
    bool stock = false;
};
// Handles point at these; their contents are private to the stand-in.
class Font : public GdiObject {};
class Brush : public GdiObject {};
class Bitmap : public GdiObject {};
class DeviceContext : public GdiObject {};

using HGDIOBJ = GdiObject*;
using HFONT = Font*;
using HBRUSH = Brush*;
using HBITMAP = Bitmap*;
using HDC = DeviceContext*;

HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight,
                  uint32_t italic, uint32_t underline, uint32_t strikeOut, uint32_t charSet,
                  uint32_t outPrecision, uint32_t clipPrecision, uint32_t quality,
                  uint32_t pitchAndFamily, const char* faceName);
HFONT CreateFontIndirectA(const LOGFONTA* lf);
// For a font handle and a buffer of sizeof(LOGFONTA): copies its description; returns the
// bytes written, 0 on failure.
int GetObjectA(HGDIOBJ obj, int size, void* out);
bool DeleteObject(HGDIOBJ obj);
HGDIOBJ GetStockObject(int which);

// A device context compatible with the screen (96 dots per inch). The window is not used
// by the stand-in beyond being passed back to ReleaseDC.
HDC GetDC(const void* window);
int ReleaseDC(const void* window, HDC dc);
HDC CreateCompatibleDC(HDC dc);
bool DeleteDC(HDC dc);
// A device context that draws straight into caller-owned pixels; release with DeleteDC.
HDC CreatePixelDC(void* bits, int pitchBytes, int width, int height, const PixelLayout& layout);

int GetDeviceCaps(HDC dc, int index);
HGDIOBJ SelectObject(HDC dc, HGDIOBJ obj);
bool GetTextMetricsA(HDC dc, TEXTMETRICA* tm);
bool GetTextExtentPoint32A(HDC dc, const char* text, int count, SIZE* size);
// Only DT_CALCRECT measuring is supported (with or without DT_NOPREFIX / DT_SINGLELINE);
// returns the text height. count -1 means a zero-terminated text.
int DrawTextExA(HDC dc, const char* text, int count, RECT* rect, unsigned format, void* params);
int SetBkMode(HDC dc, int mode);
COLORREF SetTextColor(HDC dc, COLORREF colour);
bool TextOutA(HDC dc, int x, int y, const char* text, int count);
int IntersectClipRect(HDC dc, int left, int top, int right, int bottom);
int FillRect(HDC dc, const RECT* rect, HBRUSH brush);
HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, unsigned usage, void** bits,
                         void* section, uint32_t offset);

// Which installed face serves a requested face name (after substitution); for diagnostics
// and tests.
std::string ResolvedFontFile(HFONT font);

// The face fontconfig matches for a pattern in its own syntax ("Sans:bold", "DejaVu
// Serif:italic", "Open Sans:bold"): parsed, completed by the configuration and matched by
// fontconfig itself, as fc-match does.
struct PatternFace {
    bool matched = false; // the pattern parsed and a face matched it
    std::string family;   // the face's family (its first name)
    std::vector<std::string> families; // every family name the face has, the first first
    std::string style;    // its style ("Bold", "Book")
    std::string file;     // its font file and the face's index in it
    int index = 0;
    int weight = FW_NORMAL; // as a font's weight (100 to 900)
    bool italic = false;
    std::string asked; // the family the pattern names, "" when it names none
    // The face is of the family asked for, or the configuration puts faces of its own ahead
    // of that name (a generic name: "Serif", "Sans", "monospace").
    bool asAsked = true;
};
PatternFace MatchFacePattern(const std::string& pattern);
// For each character, the face fontconfig gives it under the pattern, as a text stack falls
// back: the pattern's match when that has the character, else the first face of
// fontconfig's sorted list for the pattern (FcFontSort) whose character set has it. Unmatched
// for a character no installed face has.
std::vector<PatternFace> FacesForCharacters(const std::string& pattern, const std::u32string& chars);

} // namespace platform::gdi
