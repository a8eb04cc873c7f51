// Writing the data folder: layouts through the studio layer's own widgets and writer,
// placeholder images and image fonts drawn with the framework's fonts and image code,
// sounds encoded with libvorbisenc, texts through the localisation writer.
#include "tools/contentkit/ContentKit.h"

#include "platform/AtomicFile.h"

#include "app/AppBase.h"
#include "files/GrpArchive.h"
#include "files/ImageLib.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "graphics/SysFont.h"
#include "platform/CodePage.h"
#include "localisation/LocTable.h"
#include "localisation/LocWorkbook.h"
#include "sound/SoundEffects.h"
#include "studio/hxManager.h"
#include "studio/hxXml.h"
#include "game/ui/WindowOrder.h"

#include <cerrno>
#include <tinyxml.h>
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <utility>

namespace contentkit {
namespace fs = std::filesystem;

namespace {

bool EndsWithNoCase(const std::string& s, const std::string& tail)
{
    if (s.size() < tail.size())
        return false;
    for (size_t i = 0; i < tail.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(s[s.size() - tail.size() + i])) != tail[i])
            return false;
    return true;
}

// Stands in for the game while widgets are made and fonts rendered: no window, no loop.
class KitApp : public Fw::AppBase {
public:
    KitApp()
    {
        commandLineParsed = true;
        useLoadingThread = false;
        width = 1024;
        height = 768;
    }
    void OnFrame() override {}
};

uint32_t Fnv(const std::string& s)
{
    uint32_t h = 2166136261u;
    for (unsigned char c : s) {
        h ^= c;
        h *= 16777619u;
    }
    return h;
}

uint32_t Argb(int a, int r, int g, int b)
{
    return uint32_t(a) << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
}

// The writers below take paths from OutputPath, whose folders exist and are no links.
bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error)
{
    if (!platform::WriteFileAtomically(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()))) {
        error = "cannot write " + path + ": " + platform::LastWriteError(errno);
        return false;
    }
    return true;
}

bool WriteText(const std::string& path, const std::string& text, std::string& error)
{
    return WriteBytes(path, std::vector<uint8_t>(text.begin(), text.end()), error);
}

// The path of a data name ("screen\\a\\b.xml", '/' taken alike) below the output folder, its
// folders made one by one. A part that exists as a link or as anything but a folder is refused,
// so nothing lands where a link planted in the output tree points; so is a name with a "." or
// ".." part or a rooted one. The file itself may be a link: the writers replace it.
bool OutputPath(const std::string& outFolder, const std::string& name, std::string& path, std::string& error)
{
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= name.size()) {
        size_t cut = name.find_first_of("\\/", start);
        if (cut == std::string::npos)
            cut = name.size();
        parts.push_back(name.substr(start, cut - start));
        start = cut + 1;
    }
    for (const std::string& part : parts)
        if (part.empty() || part == "." || part == "..") {
            error = "the data name \"" + name + "\" leaves the output folder or has an empty part";
            return false;
        }
    fs::path at = outFolder;
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        at /= parts[i];
        std::error_code ec;
        const fs::file_status st = fs::symlink_status(at, ec);
        if (fs::is_symlink(st)) {
            error = "the output folder " + at.string() + " is a link";
            return false;
        }
        if (fs::exists(st) && !fs::is_directory(st)) {
            error = "the output folder " + at.string() + " is not a folder";
            return false;
        }
        if (!fs::exists(st) && !fs::create_directory(at, ec) && ec) {
            error = "cannot create the folder " + at.string() + ": " + ec.message();
            return false;
        }
    }
    path = (at / parts.back()).string();
    return true;
}

bool SavePng(const std::string& path, Fw::MemoryImage& image, std::string& error)
{
    ImageLib::Image out(image.GetWidth(), image.GetHeight());
    std::memcpy(out.bits, image.GetPixels(), size_t(out.width) * size_t(out.height) * 4);
    // A ".jpg" name holds JPEG data: the extras copy such pictures out for the player to open.
    const bool jpeg = EndsWithNoCase(path, ".jpg");
    if (!(jpeg ? ImageLib::WriteJPEGImage(path, &out, 90) : ImageLib::WritePNGImage(path, &out))) {
        error = "cannot write " + path + ": " + ImageLib::LastError();
        return false;
    }
    return true;
}

// A panel in a colour of its own with a frame and the label in the middle; the label is
// what a player and a failing screenshot show. A strip draws one such panel per frame.
void DrawPanel(PanelLettering& letters, Fw::MemoryImage& img, int left, int width, const std::string& label,
               bool backdrop = false, bool plainFace = false)
{
    const int height = img.GetHeight();
    const uint32_t h = Fnv(label);
    const int r = 40 + int(h & 0x7f), g = 40 + int((h >> 8) & 0x7f), b = 40 + int((h >> 16) & 0x7f);
    // A panel as wide as the layout stands for a background, which real art paints opaque;
    // smaller panels let what lies below show through a little.
    const int alpha = width >= 1024 && height >= 440 ? 255 : 220;
    uint32_t* px = img.GetPixels();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const bool edge = x < 2 || y < 2 || x >= width - 2 || y >= height - 2;
            px[size_t(y) * size_t(img.GetWidth()) + size_t(left + x)] =
                edge ? Argb(255, 240, 230, 200) : Argb(backdrop ? 255 : alpha, r, g, b);
        }
    if (plainFace)
        return;
    const int maxPoints = backdrop ? PanelLettering::kBackdropPoints : PanelLettering::PanelPoints(height);
    const PanelLettering::Text text = letters.Fit(label, width, height, maxPoints);
    if (text.lines.empty())
        return;
    Fw::SysFont& font = letters.Font(text.points);
    Fw::Graphics gfx(&img);
    gfx.font = &font;
    gfx.color = Fw::Color(255, 255, 255, 255);
    // A backdrop's name keeps to its top-left corner; any other is centred.
    const int top = backdrop ? 3 : (height - int(text.lines.size()) * text.lineHeight) / 2;
    for (size_t i = 0; i < text.lines.size(); ++i) {
        const int x = backdrop ? left + 4 : left + std::max(3, (width - text.widths[i]) / 2);
        gfx.DrawText(text.lines[i], x, top + int(i) * text.lineHeight + font.GetAscent());
    }
}

bool WritePlaceholder(PanelLettering& letters, const KitImage& im, const std::string& path, std::string& error)
{
    Fw::MemoryImage img;
    img.Allocate(im.width, im.height);
    if (im.mask) {
        uint32_t* px = img.GetPixels();
        for (int y = 0; y < im.height; ++y)
            for (int x = 0; x < im.width; ++x) {
                const bool hole = std::any_of(im.holes.begin(), im.holes.end(), [x, y](const KitImage::Hole& h) {
                    return x >= h.left && x < h.left + h.width && y >= h.top && y < h.top + h.height;
                });
                px[size_t(y) * size_t(im.width) + size_t(x)] = hole ? 0u : 0xFFFFFFFFu;
            }
    } else if (im.frames.empty()) {
        DrawPanel(letters, img, 0, im.width, im.label, im.backdrop, im.plainFace);
    } else {
        const int frameWidth = im.width / int(im.frames.size());
        for (size_t i = 0; i < im.frames.size(); ++i)
            DrawPanel(letters, img, int(i) * frameWidth, frameWidth, im.frames[i]);
    }
    return SavePng(path, img, error);
}

// The pieces a panel's text may break after: a separator or blank ends one, a capital that
// follows a small letter starts one.
std::vector<std::string> BreakPieces(const std::string& text)
{
    std::vector<std::string> pieces;
    std::string piece;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool capitalAfterSmall = i > 0 && std::isupper(static_cast<unsigned char>(c)) &&
                                       std::islower(static_cast<unsigned char>(text[i - 1]));
        if (capitalAfterSmall && !piece.empty())
            pieces.push_back(std::exchange(piece, std::string()));
        piece += c;
        if (c == '_' || c == '-' || c == '\\' || c == '/' || c == '.' || c == ' ')
            pieces.push_back(std::exchange(piece, std::string()));
    }
    if (!piece.empty())
        pieces.push_back(piece);
    return pieces;
}

std::string TrimRight(std::string s)
{
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

// The pieces set into lines no wider than `room`; false when a piece is too wide for a line
// and may not be split, or a single letter is.
bool WrapPieces(const std::vector<std::string>& pieces, Fw::SysFont& font, int room, bool splitWords,
                std::vector<std::string>& lines)
{
    lines.clear();
    auto fits = [&](const std::string& s) { return font.MeasureText(TrimRight(s)) <= room; };
    std::string line;
    for (const std::string& piece : pieces) {
        if (fits(line + piece)) {
            line += piece;
            continue;
        }
        if (!line.empty())
            lines.push_back(TrimRight(std::exchange(line, std::string())));
        if (fits(piece)) {
            line = piece;
            continue;
        }
        if (!splitWords)
            return false;
        for (char c : piece) {
            if (fits(line + c))
                line += c;
            else if (line.empty())
                return false; // not even one letter
            else
                lines.push_back(TrimRight(std::exchange(line, std::string(1, c))));
        }
    }
    if (!TrimRight(line).empty())
        lines.push_back(TrimRight(line));
    return true;
}

} // namespace

PanelLettering::PanelLettering(Fw::AppBase* app) : m_app(app) {}

PanelLettering::~PanelLettering() = default;

Fw::SysFont& PanelLettering::Font(int points)
{
    std::unique_ptr<Fw::SysFont>& font = m_fonts[points];
    if (!font)
        font = std::make_unique<Fw::SysFont>(m_app, "DejaVu Sans", points, 0);
    return *font;
}

PanelLettering::Text PanelLettering::Fit(const std::string& text, int panelWidth, int panelHeight, int maxPoints)
{
    const int room = InnerWidth(panelWidth), rows = InnerHeight(panelHeight);
    if (TrimRight(text).empty() || room <= 0 || rows <= 0)
        return {};
    std::vector<std::string> pieces = BreakPieces(text);
    // One line a little smaller before a break, whole words at any size before a word is
    // split; a name too long for its panel even so keeps its end, which tells it from its
    // neighbours ("z1_Particle_klaxon" -> "klaxon").
    enum class Breaks { None, Words, Letters };
    const int oneLineFloor = std::max(kMinPoints, maxPoints * 3 / 4);
    for (; !pieces.empty(); pieces.erase(pieces.begin()))
        for (const Breaks breaks : {Breaks::None, Breaks::Words, Breaks::Letters})
            for (int points = maxPoints; points >= (breaks == Breaks::None ? oneLineFloor : kMinPoints); --points) {
                Fw::SysFont& font = Font(points);
                Text out;
                out.points = points;
                out.lineHeight = font.GetHeight();
                if (out.lineHeight > rows || !WrapPieces(pieces, font, room, breaks == Breaks::Letters, out.lines) ||
                    int(out.lines.size()) * out.lineHeight > rows || (breaks == Breaks::None && out.lines.size() > 1))
                    continue;
                for (const std::string& line : out.lines)
                    out.widths.push_back(font.MeasureText(line));
                return out;
            }
    return {};
}

namespace {

// One glyph's ink as the system font draws it, in the pixels the framework's system font
// makes of white text (white, the coverage as alpha), and where it lies: x from the pen, y
// from the top of the line. Empty for a glyph without ink.
struct GlyphInk {
    int x = 0, y = 0, width = 0, height = 0;
    std::vector<uint32_t> pixels;
};

// Each glyph alone on a canvas with room on every side, so that nothing of it is cut: an
// italic leans past its advance, a 'j' starts left of its origin, an accent may rise above
// the line. False when the system cannot give a canvas.
bool DrawGlyphInk(Fw::SysFont& font, const std::string& chars, int maxAdvance, std::vector<GlyphInk>& inks)
{
    namespace gdi = platform::gdi;
    const int pad = 2 * font.GetHeight() + 2;
    const int w = maxAdvance + 2 * pad, h = font.GetHeight() + 2 * pad;
    inks.assign(chars.size(), {});
    gdi::HDC dc = gdi::CreateCompatibleDC(nullptr);
    gdi::BITMAPINFO bi;
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    gdi::HBITMAP canvas = gdi::CreateDIBSection(dc, &bi, gdi::DIB_RGB_COLORS, &bits, nullptr, 0);
    const bool drawn = dc && canvas && bits;
    if (drawn) {
        gdi::HGDIOBJ oldFont = gdi::SelectObject(dc, font.fontHandle);
        gdi::HGDIOBJ oldBitmap = gdi::SelectObject(dc, canvas);
        gdi::SetBkMode(dc, gdi::TRANSPARENT);
        gdi::SetTextColor(dc, gdi::RGB(255, 255, 255));
        uint32_t* p = static_cast<uint32_t*>(bits);
        for (size_t i = 0; i < chars.size(); ++i) {
            std::fill(p, p + size_t(w) * size_t(h), 0u);
            gdi::TextOutA(dc, pad, pad, &chars[i], 1);
            int x0 = w, y0 = h, x1 = -1, y1 = -1;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    if (p[size_t(y) * size_t(w) + size_t(x)] & 0xFFFFFF) {
                        x0 = std::min(x0, x);
                        x1 = std::max(x1, x);
                        y0 = std::min(y0, y);
                        y1 = std::max(y1, y);
                    }
            if (x1 < 0)
                continue;
            GlyphInk& ink = inks[i];
            ink.x = x0 - pad;
            ink.y = y0 - pad;
            ink.width = x1 - x0 + 1;
            ink.height = y1 - y0 + 1;
            ink.pixels.reserve(size_t(ink.width) * size_t(ink.height));
            // White text: on a white ground it is white throughout, on black its coverage.
            for (int y = y0; y <= y1; ++y)
                for (int x = x0; x <= x1; ++x)
                    ink.pixels.push_back(Fw::SysFont::CombinePixel(0xFFFFFF, p[size_t(y) * size_t(w) + size_t(x)]));
        }
        gdi::SelectObject(dc, oldBitmap);
        gdi::SelectObject(dc, oldFont);
    }
    if (canvas)
        gdi::DeleteObject(canvas);
    if (dc)
        gdi::DeleteDC(dc);
    return drawn;
}

// The system font of a face at the font line's size: made by family, weight and slant, a
// face that differs from its family's others in something more (a condensed width) is found
// by another of its names ("DejaVu Sans Condensed"), or not at all.
std::unique_ptr<Fw::SysFont> MakeFaceFont(KitApp& app, const KitFont& f, const platform::gdi::PatternFace& face,
                                          int charSet, std::string& error)
{
    std::unique_ptr<Fw::SysFont> made;
    std::string drawn;
    for (const std::string& family : face.families) {
        made = std::make_unique<Fw::SysFont>(&app, family, f.size, charSet, face.weight, face.italic);
        drawn = platform::gdi::ResolvedFontFile(made->fontHandle);
        if (drawn == face.file)
            return made;
    }
    error = "font " + f.path + ": \"" + f.face + "\" matches " + FaceName(face) + " (" + face.file +
            "), which none of its family names, weight and slant finds (" +
            (drawn.empty() ? std::string("no face") : drawn) + " would be drawn)";
    return nullptr;
}

// The printable characters of the language's code page, as glyphs of one strip, with the
// descriptor that maps them: the sources' curly quotes and dashes (0x91 to 0x97 in code page
// 1252), the accented letters and, for Russian, the Cyrillic letters draw as themselves, not
// as nothing. A cell holds its glyph's whole ink: every cell has the same room left of the
// pen and above and below the line, the layer's offset takes that room back, and the cell
// runs on past the advance as far as the glyph's ink does, so the pen moves as the system
// font's does and the glyphs overlap where the face makes them.
bool WriteFont(KitApp& app, const KitFont& f, const KitFontLanguage& lang, const std::string& outFolder,
               std::string& error)
{
    const PageFaces faces = FacesOfPage(f, lang.codePage);
    const platform::gdi::PatternFace& face = faces.face;
    if (!face.matched) {
        error = "font " + f.path + ": fontconfig matches no face for \"" + f.face + "\"";
        return false;
    }
    std::unique_ptr<Fw::SysFont> made = MakeFaceFont(app, f, face, lang.charSet, error);
    if (!made)
        return false;
    Fw::SysFont& sys = *made;
    const std::string& chars = faces.bytes;
    std::vector<int> widths;
    for (char c : chars)
        widths.push_back(std::max(1, sys.MeasureChar(static_cast<unsigned char>(c))));
    std::vector<GlyphInk> inks;
    if (!DrawGlyphInk(sys, chars, *std::max_element(widths.begin(), widths.end()), inks)) {
        error = "font " + f.path + ": the system gives no canvas to draw its glyphs on";
        return false;
    }
    // What the face lacks comes from the face fontconfig gives for it, at the same size and on
    // the same baseline, with that face's own advance.
    for (size_t k = 0; k < faces.others.size(); ++k) {
        std::unique_ptr<Fw::SysFont> other = MakeFaceFont(app, f, faces.others[k], lang.charSet, error);
        if (!other)
            return false;
        std::string theirs;
        std::vector<size_t> at;
        int widest = 1;
        for (size_t i = 0; i < chars.size(); ++i)
            if (faces.drawnBy[i] == int(k)) {
                theirs += chars[i];
                at.push_back(i);
                widths[i] = std::max(1, other->MeasureChar(static_cast<unsigned char>(chars[i])));
                widest = std::max(widest, widths[i]);
            }
        std::vector<GlyphInk> theirInks;
        if (!DrawGlyphInk(*other, theirs, widest, theirInks)) {
            error = "font " + f.path + ": the system gives no canvas to draw its glyphs on";
            return false;
        }
        for (size_t j = 0; j < at.size(); ++j) {
            theirInks[j].y += sys.GetAscent() - other->GetAscent();
            inks[at[j]] = std::move(theirInks[j]);
        }
    }
    // The line's box: its top row and its bottom row are blank, the baseline lies at 1 + ascent.
    const int lineHeight = sys.GetHeight() + 2;
    int left = 0, above = 0, below = 0;
    for (const GlyphInk& ink : inks)
        if (!ink.pixels.empty()) {
            left = std::max(left, -ink.x);
            above = std::max(above, -(1 + ink.y));
            below = std::max(below, 1 + ink.y + ink.height - lineHeight);
        }
    std::vector<int> cells;
    int total = 0;
    for (size_t i = 0; i < chars.size(); ++i) {
        const GlyphInk& ink = inks[i];
        cells.push_back(left + std::max(widths[i], ink.pixels.empty() ? 0 : ink.x + ink.width));
        total += cells.back() + 2;
    }
    const int h = above + lineHeight + below;
    Fw::MemoryImage strip;
    strip.Allocate(total, h);
    uint32_t* pixels = strip.GetPixels();
    std::fill(pixels, pixels + size_t(total) * size_t(h), 0u);
    for (size_t i = 0, x = 0; i < chars.size(); x += size_t(cells[i]) + 2, ++i) {
        const GlyphInk& ink = inks[i];
        for (int row = 0; row < ink.height; ++row)
            std::copy_n(&ink.pixels[size_t(row) * size_t(ink.width)], ink.width,
                        pixels + size_t(above + 1 + ink.y + row) * size_t(total) + x + 1 + size_t(left + ink.x));
    }
    strip.OnPixelsChanged();
    // Descriptors are read from the language's folder.
    std::string rel = f.path;
    std::replace(rel.begin(), rel.end(), '\\', '/');
    const std::string prefix = "fonts/";
    if (rel.compare(0, prefix.size(), prefix) == 0)
        rel = "fonts/LANG" + std::to_string(lang.language) + "/" + rel.substr(prefix.size());
    else if (lang.language != 0)
        return true; // a font outside "fonts\" is read as named, whatever the language
    std::string descPath;
    if (!OutputPath(outFolder, rel, descPath, error))
        return false;
    const fs::path desc = descPath;
    const std::string stripName = desc.stem().string() + ".png";
    if (!SavePng((desc.parent_path() / stripName).string(), strip, error))
        return false;

    auto quoted = [](char c) {
        if (c == '"')
            return std::string("'\"'");
        if (c == '\\')
            return std::string("'\\\\'");
        return std::string("\"") + c + "\"";
    };
    std::string glyphs, rects, ws;
    int x = 0;
    for (size_t i = 0; i < chars.size(); ++i) {
        glyphs += (i ? " " : "") + quoted(chars[i]);
        rects += "(" + std::to_string(x + 1) + " 0 " + std::to_string(cells[i]) + " " + std::to_string(h) + ")";
        ws += (i ? " " : "") + std::to_string(widths[i]);
        x += cells[i] + 2;
    }
    std::string text;
    text += "# Placeholder image font made from the system font " + FaceName(face) + " (" +
            fs::path(face.file).filename().string() + ", the match of \"" + f.face + "\"), code page " +
            std::to_string(int(lang.codePage)) + "\n";
    if (const std::string lacked = LackedCharactersLine(f, lang, faces); !lacked.empty())
        text += "# " + lacked + "\n";
    text += "SetDefaultPointSize " + std::to_string(f.size) + ";\n";
    text += "Define Glyphs (" + glyphs + ");\n";
    text += "CreateLayer Main;\n";
    text += "LayerSetImage Main '" + stripName + "';\n";
    text += "LayerSetImageMap Main Glyphs (" + rects + ");\n";
    text += "LayerSetCharWidths Main Glyphs (" + ws + ");\n";
    text += "LayerSetAscent Main " + std::to_string(1 + sys.GetAscent()) + ";\n";
    text += "LayerSetHeight Main " + std::to_string(lineHeight) + ";\n";
    text += "LayerSetOffset Main (" + std::to_string(-left) + " " + std::to_string(-above) + ");\n";
    // The pen moves by the advances alone, as the face sets its text.
    text += "LayerSetSpacing Main 0;\n";
    return WriteText(desc.string(), text, error);
}

void PutU16(std::vector<uint8_t>& v, size_t at, uint32_t x)
{
    v[at] = uint8_t(x);
    v[at + 1] = uint8_t(x >> 8);
}

void PutU32(std::vector<uint8_t>& v, size_t at, uint32_t x)
{
    for (int i = 0; i < 4; ++i)
        v[at + size_t(i)] = uint8_t(x >> (8 * i));
}

constexpr int kRate = 22050;

std::vector<uint8_t> WavHeader(uint32_t dataBytes, int rate = kRate, int channels = 1)
{
    std::vector<uint8_t> h(44, 0);
    std::memcpy(h.data(), "RIFFxxxxWAVEfmt ", 16);
    PutU32(h, 4, 36 + dataBytes);
    PutU32(h, 16, 16);
    PutU16(h, 20, 1);
    PutU16(h, 22, uint16_t(channels));
    PutU32(h, 24, uint32_t(rate));
    PutU32(h, 28, uint32_t(rate * channels * 2));
    PutU16(h, 32, uint16_t(channels * 2));
    PutU16(h, 34, 16);
    std::memcpy(h.data() + 36, "data", 4);
    PutU32(h, 40, dataBytes);
    return h;
}

// A soft tone whose pitch comes from the seed, faded in and out so loops do not click.
std::vector<int16_t> Tone(double seconds, uint32_t seed, int rate = kRate)
{
    const int n = std::max(1, int(seconds * rate));
    const double freq = 220.0 + double(seed % 440);
    std::vector<int16_t> s(static_cast<size_t>(n));
    const double fade = 400.0 * rate / kRate;
    for (int i = 0; i < n; ++i) {
        const double env = std::min({1.0, i / fade, (n - i) / fade});
        s[size_t(i)] = int16_t(std::lround(1500.0 * env * std::sin(2.0 * M_PI * freq * i / rate)));
    }
    return s;
}

} // namespace

std::vector<uint8_t> MakeWavImage(double seconds, uint32_t seed)
{
    const std::vector<int16_t> s = Tone(seconds, seed);
    std::vector<uint8_t> v = WavHeader(uint32_t(s.size() * 2));
    const size_t at = v.size();
    v.resize(at + s.size() * 2);
    for (size_t i = 0; i < s.size(); ++i)
        PutU16(v, at + i * 2, uint16_t(s[i]));
    return v;
}

std::vector<uint8_t> MakeSilentMp3(double seconds)
{
    // MPEG-1 layer III, 128 kbit/s, 44.1 kHz, mono: 417-byte frames of 1152 samples whose
    // zero side information decodes as silence. A copied-out track then plays anywhere.
    constexpr size_t kFrameBytes = 417;
    const size_t frames = std::max<size_t>(1, size_t(std::ceil(seconds * 44100.0 / 1152.0)));
    std::vector<uint8_t> out(frames * kFrameBytes, 0);
    for (size_t f = 0; f < frames; ++f) {
        uint8_t* h = out.data() + f * kFrameBytes;
        h[0] = 0xFF;
        h[1] = 0xFB;
        h[2] = 0x90;
        h[3] = 0xC4;
    }
    return out;
}

std::vector<uint8_t> MakeOggImage(double seconds, uint32_t seed)
{
    return MakeOggImage(seconds, seed, kRate, 1);
}

std::vector<uint8_t> MakeOggImage(double seconds, uint32_t seed, int rate, int channels)
{
    const std::vector<int16_t> s = Tone(seconds, seed, rate);
    std::vector<uint8_t> out = WavHeader(uint32_t(s.size() * 2 * size_t(channels)), rate, channels);
    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, channels, rate, 0.1f) != 0) {
        vorbis_info_clear(&vi);
        return {};
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, int(seed & 0x7fffffff));
    auto append = [&](const ogg_page& og) {
        out.insert(out.end(), og.header, og.header + og.header_len);
        out.insert(out.end(), og.body, og.body + og.body_len);
    };
    {
        ogg_packet h0, h1, h2;
        vorbis_analysis_headerout(&vd, &vc, &h0, &h1, &h2);
        ogg_stream_packetin(&os, &h0);
        ogg_stream_packetin(&os, &h1);
        ogg_stream_packetin(&os, &h2);
        ogg_page og;
        while (ogg_stream_flush(&os, &og))
            append(og);
    }
    size_t pos = 0;
    bool eos = false;
    while (!eos) {
        const size_t chunk = std::min<size_t>(1024, s.size() - pos);
        if (chunk == 0) {
            vorbis_analysis_wrote(&vd, 0);
        } else {
            float** buf = vorbis_analysis_buffer(&vd, int(chunk));
            for (size_t i = 0; i < chunk; ++i)
                for (int c = 0; c < channels; ++c)
                    buf[c][i] = float(s[pos + i]) / 32768.0f;
            vorbis_analysis_wrote(&vd, int(chunk));
            pos += chunk;
        }
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet op;
            while (vorbis_bitrate_flushpacket(&vd, &op)) {
                ogg_stream_packetin(&os, &op);
                ogg_page og;
                while (ogg_stream_pageout(&os, &og)) {
                    append(og);
                    if (ogg_page_eos(&og))
                        eos = true;
                }
            }
        }
        if (chunk == 0 && !eos) {
            ogg_page og;
            while (ogg_stream_flush(&os, &og))
                append(og);
            eos = true;
        }
    }
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return out;
}

std::string DataPath(const std::string& outFolder, const std::string& name)
{
    std::string rel = name;
    std::replace(rel.begin(), rel.end(), '\\', '/');
    return (fs::path(outFolder) / rel).string();
}

namespace {

std::string Folder(const std::string& dataName)
{
    const size_t at = dataName.find_last_of('\\');
    return at == std::string::npos ? std::string() : dataName.substr(0, at + 1);
}


std::string Lower(std::string s)
{
    for (char& c : s)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

struct LayoutResult {
    // "widget|Property" -> property type, for the animation tracks.
    std::map<std::string, int> propertyTypes;
};

// The layout writer puts widgets in name order, but widgets of one zOrder are drawn and hit
// in the order the layout lists them: a background declared first would cover the pictures
// declared after it whenever its name sorts later. So the kit lists them as the manifest
// declares them ("Screen" first), and a later-declared widget draws above an earlier one
// unless a zOrder says otherwise. Parents come before their children, as the loader needs.
bool RewriteInDeclarationOrder(const std::string& path, const std::vector<const KitWidget*>& order)
{
    TiXmlDocument doc;
    if (!LoadXmlFile(doc, path))
        return false;
    TiXmlElement* root = doc.FirstChildElement("WidgetLayout");
    if (!root)
        return false;
    std::map<std::string, std::unique_ptr<TiXmlNode>> byName;
    std::vector<std::string> written; // name order, for any the manifest did not declare
    for (TiXmlElement* e = root->FirstChildElement("Widget"); e; e = e->NextSiblingElement("Widget")) {
        const char* name = e->Attribute("name");
        const std::string key = name ? name : "";
        written.push_back(key);
        byName[key].reset(e->Clone());
    }
    root->Clear();
    auto take = [&](const std::string& name) {
        auto it = byName.find(name);
        if (it != byName.end() && it->second)
            root->LinkEndChild(it->second.release());
    };
    for (const KitWidget* w : order)
        take(w->name);
    for (const std::string& name : written)
        take(name);
    return SaveXmlFile(doc, path);
}

} // namespace

bool LiesOn(const KitWidget& upper, const KitWidget& lower)
{
    if (&upper == &lower || !upper.hasRect || !lower.hasRect || upper.width <= 0 || upper.height <= 0)
        return false;
    const int x0 = std::max(upper.left, lower.left), x1 = std::min(upper.left + upper.width, lower.left + lower.width);
    const int y0 = std::max(upper.top, lower.top), y1 = std::min(upper.top + upper.height, lower.top + lower.height);
    if (x1 <= x0 || y1 <= y0)
        return false;
    const long overlap = long(x1 - x0) * long(y1 - y0);
    // Only a smaller widget lies on a backdrop; two pictures side by side do not.
    return overlap * 2 >= long(upper.width) * long(upper.height) &&
           long(upper.width) * long(upper.height) < long(lower.width) * long(lower.height);
}

namespace {

// The layouts' bands are the game's one order of what is drawn and clicked
// (game/ui/WindowOrder.h); scenes keep their zOrders below 100.
constexpr const char* kCutScenePrefix = "screen\\trailer"; // every cut-scene folder

} // namespace

bool IsCutSceneLayout(const std::string& layoutPath)
{
    return Lower(layoutPath).rfind(kCutScenePrefix, 0) == 0;
}

namespace {

// A running cut-scene takes every click: the player gives this field its click callback,
// so a click anywhere moves the phrases on and nothing of the scene under it is reached.
KitWidget CutSceneClickField(const KitLayout& layout)
{
    KitWidget w;
    w.className = "Bitmap";
    w.name = kCutSceneClickField;
    w.hasRect = true;
    w.width = 1024;
    w.height = 768;
    w.properties = {{"Image", ""}, {"Color", "0x00000000"}};
    if (!layout.widgets.empty()) {
        w.file = layout.widgets.front().file;
        w.line = layout.widgets.front().line;
    }
    return w;
}

bool WriteLayouts(KitApp& app, const Manifests& m, const std::string& outFolder, LayoutResult& result,
                  std::string& error)
{
    bool ok = true;
    for (const KitLayout& layout : m.layouts) {
        if (layout.path.empty())
            continue;
        // A fresh manager per layout: the "Screen" root outlives clearing, and a layout
        // without one must not be saved with another layout's.
        hxInit(&app, false);
        hxManager& mgr = *hxManager::Get();
        const std::string folder = Folder(layout.path);
        // "Screen" first, so that parentless widgets hang below it as they do in the game.
        std::vector<const KitWidget*> order;
        for (const KitWidget& w : layout.widgets)
            if (w.className == "Screen")
                order.push_back(&w);
        // Lowest of the layout's own widgets, so the picture, phrases and skip lie above it.
        KitWidget clickField;
        if (IsCutSceneLayout(layout.path) &&
            std::none_of(layout.widgets.begin(), layout.widgets.end(),
                         [](const KitWidget& w) { return w.name == kCutSceneClickField; })) {
            clickField = CutSceneClickField(layout);
            order.push_back(&clickField);
        }
        const ui::LayoutBand* bandRow = ui::FindLayoutBand(layout.path);
        const int band = bandRow ? bandRow->low : 0;
        for (const KitWidget& w : layout.widgets)
            if (w.className != "Screen")
                order.push_back(&w);
        for (const KitWidget* w : order) {
            auto fail = [&](const std::string& why) {
                error = w->file + ":" + std::to_string(w->line) + ": " + why;
                return false;
            };
            hxWidget* parent = nullptr;
            if (!w->parent.empty() && !(parent = mgr.FindWidget(w->parent)))
                ok = fail("parent '" + w->parent + "' is not declared before '" + w->name + "'");
            if (!ok)
                break;
            if (mgr.FindWidget(w->name)) {
                ok = fail("widget '" + w->name + "' declared twice in " + layout.path);
                break;
            }
            hxWidget* widget = mgr.CreateWidget(w->className.c_str(), w->name.c_str(), parent, layout.path.c_str());
            if (!widget) {
                ok = fail("cannot create '" + w->name + "' of class '" + w->className + "'");
                break;
            }
            std::vector<std::pair<std::string, std::string>> props;
            if (w->hasRect) {
                props.emplace_back("Left", std::to_string(w->left));
                props.emplace_back("Top", std::to_string(w->top));
                props.emplace_back("Width", std::to_string(w->width));
                props.emplace_back("Height", std::to_string(w->height));
            }
            bool hasImage = false;
            for (const auto& p : w->properties)
                hasImage |= p.first == "Image";
            if (w->className == "Bitmap" && !hasImage && w->hasRect && w->width > 0 && w->height > 0)
                props.emplace_back("Image", folder + w->name);
            props.insert(props.end(), w->properties.begin(), w->properties.end());
            if (band > 0 && w->className != "Screen") {
                // A zOrder of the manifest counts from the band's bottom, keeping the
                // layout's own order among its widgets.
                auto own = std::find_if(props.begin(), props.end(), [](const auto& p) { return p.first == "zOrder"; });
                if (own == props.end()) {
                    props.emplace_back("zOrder", std::to_string(band));
                } else {
                    // Outside the band it would lie among another row's windows (or over the
                    // cursor) wherever nothing ranks it again: the editor, a modder's loader.
                    const int n = std::atoi(own->second.c_str());
                    if (n < 1 || band + n - 1 > bandRow->high) {
                        ok = fail("zOrder " + own->second + " of '" + w->name + "' leaves the band " +
                                  std::to_string(bandRow->low) + ".." + std::to_string(bandRow->high) + " of " +
                                  layout.path + ": it takes 1.." + std::to_string(bandRow->high - bandRow->low + 1));
                        break;
                    }
                    own->second = std::to_string(band + n - 1);
                }
            }
            for (const auto& [name, value] : props) {
                if (widget->FindPropertyIndex(name.c_str()) < 0) {
                    ok = fail("class '" + w->className + "' has no property '" + name + "'");
                    break;
                }
                widget->SetPropertyTextByName(name.c_str(), value, 0);
            }
            if (ok && w->className == "TextLabel") {
                std::string font;
                for (const auto& [name, value] : w->properties)
                    if (name == "FontName")
                        font = value;
                if (font.empty())
                    ok = fail("text widget '" + w->name + "' has no FontName: it would draw nothing");
                else if (std::none_of(m.fonts.begin(), m.fonts.end(),
                                      [&](const KitFont& f) { return Lower(f.path) == Lower(font); }))
                    ok = fail("text widget '" + w->name + "' names the undeclared font '" + font + "'");
            }
            if (!ok)
                break;
            for (int i = 0; i < widget->GetPropertyCount(); ++i)
                result.propertyTypes[w->name + "|" + widget->GetPropertyName(i)] = widget->GetPropertyType(i);
        }
        if (!ok)
            break;
        std::string path;
        if (!OutputPath(outFolder, layout.path, path, error)) {
            ok = false;
            break;
        }
        if (!mgr.SaveLayout(path) || !RewriteInDeclarationOrder(path, order)) {
            error = "cannot write " + path + ": " + platform::LastWriteError(errno);
            ok = false;
            break;
        }
        hxShutdown();
    }
    hxShutdown();
    return ok;
}

bool WriteAnimation(const KitAnimation& a, const LayoutResult& layouts, const std::string& outFolder,
                    std::string& error)
{
    TiXmlDocument doc;
    doc.LinkEndChild(new TiXmlDeclaration("1.0", "", ""));
    auto* root = new TiXmlElement("AnimationContainer");
    root->SetAttribute("version", 1);
    doc.LinkEndChild(root);
    for (const auto& [track, keys] : a.tracks) { // std::map: name order
        auto type = layouts.propertyTypes.find(track);
        if (type == layouts.propertyTypes.end()) {
            error = a.file + ":" + std::to_string(a.line) + ": track '" + track + "' of " + a.path +
                    " names no widget property of the layouts";
            return false;
        }
        auto* t = new TiXmlElement("Track");
        t->SetAttribute("name", track);
        t->SetAttribute("propertytype", type->second);
        t->SetAttribute("controllertype", 1);
        std::vector<KitKey> sorted = keys;
        std::stable_sort(sorted.begin(), sorted.end(), [](const KitKey& x, const KitKey& y) { return x.frame < y.frame; });
        for (const KitKey& k : sorted) {
            auto* e = new TiXmlElement("Key");
            e->SetAttribute("frame", k.frame);
            e->SetAttribute("value", k.value);
            e->SetAttribute("flags", 0);
            t->LinkEndChild(e);
        }
        root->LinkEndChild(t);
    }
    for (const char* range : {"WorkingRange", "TotalRange"}) {
        auto* r = new TiXmlElement(range);
        r->SetAttribute("start", a.start);
        r->SetAttribute("end", a.end);
        root->LinkEndChild(r);
    }
    std::string path;
    if (!OutputPath(outFolder, a.path, path, error))
        return false;
    if (!SaveXmlFile(doc, path)) {
        error = "cannot write " + path + ": " + platform::LastWriteError(errno);
        return false;
    }
    return true;
}

} // namespace

// Voice-over and cut-scene music are streams opened at 44100 Hz and 16 bits, in the channels
// their player opens: cut-scene music, the intros' lines and the few scene lines played as
// the intros' are stereo, every other line mono. Other sounds open their channel in their own
// format and keep the kit's small one.
SoundFormat KitSoundFormat(const std::string& name)
{
    const std::string lower = Lower(name);
    if (lower.rfind("sounds\\trailer\\", 0) == 0)
        return {44100, 2};
    if (lower.rfind("sounds\\voices\\", 0) != 0)
        return {kRate, 1};
    static const char* const kStereoLines[] = {"intro1",         "intro2",         "endsurvey",
                                               "scr23_children", "anim_all_clear", "anim_give_up_already"};
    const size_t slash = lower.rfind('\\');
    std::string base = lower.substr(slash + 1);
    base = base.substr(0, base.rfind('.'));
    for (const char* line : kStereoLines)
        if (base == line)
            return {44100, 2};
    return {44100, 1};
}

namespace {

bool WriteSound(const std::string& name, double seconds, const std::string& outFolder, std::string& error)
{
    const bool wav = EndsWithNoCase(name, ".wav");
    const SoundFormat format = KitSoundFormat(name);
    std::vector<uint8_t> bytes = EndsWithNoCase(name, ".mp3") ? MakeSilentMp3(seconds)
                                 : wav ? MakeWavImage(seconds, Fnv(Lower(name)))
                                       : MakeOggImage(seconds, Fnv(Lower(name)), format.rate, format.channels);
    if (bytes.empty()) {
        error = "cannot encode " + name;
        return false;
    }
    std::string path;
    return OutputPath(outFolder, name, path, error) && WriteBytes(path, bytes, error);
}

// The workbook lists every registered section; texts of a section the game does not
// register still need a home.
bool WriteTexts(const Manifests& m, const std::string& outFolder, std::string& error)
{
    const TLocTable saved = gLocTable;
    gLocTable = TLocTable{};
    gLocTable.workbookFormat = 3;
    LocRegisterGameSections();
    std::set<std::string> known;
    for (const TLocSection& s : gLocTable.sections)
        known.insert(s.name);
    for (const KitText& t : m.texts) {
        if (!known.count(t.section)) {
            LocRegisterSection(t.section, "placeholder texts");
            known.insert(t.section);
        }
        TLocEntry e;
        e[kLocColKey] = t.key;
        e[kLocColEnglish] = t.english;
        e[kLocColSection] = t.section;
        gLocTable.entries.push_back(e);
    }
    gLocTable.Touch();
    std::string path;
    const bool ok = OutputPath(outFolder, "loc.xml", path, error) && ExportWorkbook(path);
    gLocTable = saved;
    gLocTable.Touch();
    if (!ok && error.empty())
        error = "cannot write " + path + ": " + platform::LastWriteError(errno);
    return ok;
}

bool WriteInis(const Manifests& m, const std::string& outFolder, std::string& error)
{
    // Sections and keys in manifest order, one file at a time.
    std::vector<std::string> files;
    for (const KitIni& i : m.inis)
        if (std::find(files.begin(), files.end(), i.file) == files.end())
            files.push_back(i.file);
    for (const std::string& file : files) {
        std::vector<std::string> sections;
        for (const KitIni& i : m.inis)
            if (i.file == file && std::find(sections.begin(), sections.end(), i.section) == sections.end())
                sections.push_back(i.section);
        std::string text;
        for (const std::string& s : sections) {
            text += "[" + s + "]\r\n";
            for (const KitIni& i : m.inis)
                if (i.file == file && i.section == s)
                    text += i.key + "=" + i.value + "\r\n";
        }
        std::string path;
        if (!OutputPath(outFolder, file, path, error) || !WriteText(path, text, error))
            return false;
    }
    return true;
}

} // namespace

namespace {

bool SameRect(const KitWidget& a, const KitWidget& b)
{
    return a.hasRect && b.hasRect && a.left == b.left && a.top == b.top && a.width == b.width && a.height == b.height;
}

// The widget has the property (with that value, unless null).
bool Has(const KitWidget& w, const char* property, const char* value)
{
    return std::any_of(w.properties.begin(), w.properties.end(),
                       [&](const auto& p) { return p.first == property && (!value || p.second == value); });
}

} // namespace

std::vector<KitImage> PlaceholderImages(const Manifests& m)
{
    std::vector<KitImage> images = m.images;
    for (const KitLayout& layout : m.layouts) {
        if (layout.path.empty())
            continue;
        const std::string folder = Folder(layout.path);
        for (const KitWidget& w : layout.widgets) {
            if (!w.hasRect || w.width <= 0 || w.height <= 0)
                continue;
            std::vector<std::string> pictures;
            bool hasImage = false, button = false;
            for (const auto& [name, value] : w.properties) {
                hasImage |= name == "Image";
                button |= name == "OnClickCallback";
                if (name == "Image" && !value.empty())
                    pictures.push_back(value);
            }
            if (w.className == "Bitmap" && !hasImage)
                pictures.insert(pictures.begin(), folder + w.name);
            const bool backdrop = std::any_of(layout.widgets.begin(), layout.widgets.end(),
                                              [&](const KitWidget& o) { return LiesOn(o, w); });
            // A button whose caption is a label lying on it leaves its face to the label.
            const bool captionLabel =
                button && w.caption.empty() &&
                std::any_of(layout.widgets.begin(), layout.widgets.end(), [&](const KitWidget& o) {
                    return o.className == "TextLabel" && LiesOn(o, w) &&
                           std::any_of(o.properties.begin(), o.properties.end(),
                                       [](const auto& p) { return p.first == "Text" && !p.second.empty(); });
                });
            // A control's states drawn over it (highlight, glow, animation: pictures that let
            // clicks through to it) leave the naming to the control; names on names read as none.
            const bool stacked = Has(w, "IgnoreMouseClicks", "1") &&
                                 std::any_of(layout.widgets.begin(), layout.widgets.end(), [&](const KitWidget& o) {
                                     return &o < &w && SameRect(o, w) && Has(o, "OnClickCallback", nullptr);
                                 });
            // A backdrop's name in its top-left corner would lie half under a control there.
            const std::string label = w.caption.empty() ? w.name : w.caption;
            const bool cornerTaken =
                backdrop && std::any_of(layout.widgets.begin(), layout.widgets.end(), [&](const KitWidget& o) {
                    return LiesOn(o, w) && o.left < w.left + std::min(w.width, 6 * int(label.size()) + 8) &&
                           o.left + o.width > w.left && o.top < w.top + 16 && o.top + o.height > w.top;
                });
            for (const std::string& picture : pictures) {
                KitImage im;
                im.path = picture;
                im.width = w.width;
                im.height = w.height;
                im.label = label;
                im.backdrop = backdrop;
                im.plainFace = captionLabel || stacked || cornerTaken;
                images.push_back(im);
            }
        }
    }
    // One picture a file: the declared ones win over the widgets' own of the same name.
    std::set<std::string> done;
    std::vector<KitImage> once;
    for (KitImage& im : images) {
        if (!EndsWithNoCase(im.path, ".png") && !EndsWithNoCase(im.path, ".jpg"))
            im.path += ".png";
        if (done.insert(Lower(im.path)).second)
            once.push_back(std::move(im));
    }
    return once;
}

bool WriteDataFolder(const Manifests& m, const std::string& outFolder, std::string& error)
{
    std::error_code ec;
    fs::create_directories(outFolder, ec);
    if (ec) {
        error = "cannot create " + outFolder + ": " + ec.message();
        return false;
    }
    KitApp app;
    LayoutResult layouts;
    if (!WriteLayouts(app, m, outFolder, layouts, error))
        return false;
    for (const KitAnimation& a : m.animations)
        if (!WriteAnimation(a, layouts, outFolder, error))
            return false;

    PanelLettering letters(&app);
    for (const KitImage& im : PlaceholderImages(m)) {
        std::string path;
        if (!OutputPath(outFolder, im.path, path, error) || !WritePlaceholder(letters, im, path, error))
            return false;
    }
    for (const KitFont& f : m.fonts)
        for (const KitFontLanguage& lang : kFontLanguages)
            if (!WriteFont(app, f, lang, outFolder, error))
                return false;

    std::set<std::string> sounds;
    for (const KitSound& s : m.sounds) {
        if (!sounds.insert(Lower(s.path)).second)
            continue;
        if (!WriteSound(s.path, s.seconds, outFolder, error))
            return false;
    }
    if (m.soundTableSeconds >= 0.0)
        for (int i = 0; i < kSoundEffectRowCount; ++i) {
            const std::string name = std::string("sounds\\") + kSoundEffectRows[i].file;
            if (!sounds.insert(Lower(name)).second)
                continue;
            if (!WriteSound(name, m.soundTableSeconds, outFolder, error))
                return false;
        }
    for (const std::string& a : m.archives) {
        std::string path;
        if (!OutputPath(outFolder, a, path, error) || !WriteGroupArchive({}, path, error))
            return false;
    }
    for (const KitFile& f : m.files) {
        std::string path;
        if (!OutputPath(outFolder, f.path, path, error) || !WriteText(path, f.text, error))
            return false;
    }
    if (!WriteTexts(m, outFolder, error))
        return false;
    return WriteInis(m, outFolder, error);
}

} // namespace contentkit
