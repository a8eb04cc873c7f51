/*
 * Draws and measures text with fonts made of layers of glyph images. The layers that fit the
 * current point size and tags become active layers, with their glyphs rescaled into a new image
 * where size or scale differ. Setters only mark the layers stale; Prepare, which measuring and
 * drawing call first, then reuses a kept set or rebuilds. Drawing records the glyphs in 256 order
 * buckets and then replays the buckets, so glyphs overlap by order before text position. Those
 * records are shared by all fonts, hence the lock held from clearing to replay.
 */
#include "graphics/ImageFont.h"

#include "graphics/GraphicsServices.h"
#include "platform/StringCase.h"
#include "graphics/DDImage.h"
#include "graphics/FontData.h"
#include "graphics/GlyphLayer.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "graphics/Transform2D.h"
#include "localisation/LocTable.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <mutex>

namespace Fw {

namespace {

std::string Upper(const std::string& s)
{
    return StringToUpper(s);
}

// One glyph to draw, chained into its order bucket.
struct DrawRecord {
    Image* image = nullptr;
    int x = 0;
    int y = 0;
    Rect source;
    int drawMode = -1;
    Color color;
    int next = -1;
};

// Process-wide drawing scratch, used under the font drawing lock. The pool starts with
// room for 4096 records and grows for longer strings instead of dropping their tail; it
// is never shrunk, so ordinary drawing allocates nothing.
std::mutex gFontDrawLock;
std::vector<DrawRecord> gPool(4096);
size_t gPoolUsed = 0;
// Indices into gPool rather than pointers, because growing the pool moves its records; -1 marks an
// empty bucket.
int gBucketHead[256];
int gBucketTail[256];

void ClearBuckets()
{
    std::fill(std::begin(gBucketHead), std::end(gBucketHead), -1);
    std::fill(std::begin(gBucketTail), std::end(gBucketTail), -1);
    gPoolUsed = 0;
}

void AddRecord(const DrawRecord& rec, int bucket)
{
    if (gPoolUsed == gPool.size())
        gPool.resize(gPool.size() * 2);
    int index = int(gPoolUsed++);
    gPool[size_t(index)] = rec;
    gPool[size_t(index)].next = -1;
    // Appending at the tail keeps glyphs of equal order in the order they were added: by text
    // position, then by layer.
    if (gBucketTail[bucket] < 0)
        gBucketHead[bucket] = index;
    else
        gPool[size_t(gBucketTail[bucket])].next = index;
    gBucketTail[bucket] = index;
}

// Multiplies each channel by the layer's multiplier over 255, adds the layer's offset and caps the
// sum at 255: multiplier 128, colour 200 and offset 10 give 100 + 10 = 110.
Color LayerColor(const GlyphLayer& layer, const Color& c)
{
    auto one = [](int mult, int colour, int add) {
        int v = mult * colour / 255 + add;
        return v >= 255 ? 255 : v;
    };
    return Color(one(layer.colorMult.red, c.red, layer.colorAdd.red),
                 one(layer.colorMult.green, c.green, layer.colorAdd.green),
                 one(layer.colorMult.blue, c.blue, layer.colorAdd.blue),
                 one(layer.colorMult.alpha, c.alpha, layer.colorAdd.alpha));
}

int Bucket(int order)
{
    // Orders from -128 to 127 have a bucket each, with 0 in bucket 128; orders beyond that share
    // the first or the last bucket.
    return std::clamp(order + 128, 0, 255);
}

void DrawBuckets(Graphics& g, float angle)
{
    // The angle is in degrees, and glyph centres turn about the graphics' own origin, not about
    // the start of the text. At 90 degrees a centre at (10, 0) moves to (0, -10), so text drawn
    // away from the origin swings around it.
    float r = angle * 0.017453292f;
    float cs = std::cos(-r), sn = std::sin(-r);
    for (int b = 0; b < 256; ++b) {
        for (int i = gBucketHead[b]; i >= 0; i = gPool[size_t(i)].next) {
            const DrawRecord& rec = gPool[size_t(i)];
            // A record's mode of -1 keeps the mode of the graphics. Restoring it after each glyph
            // stops one layer's override from leaking into the next record.
            int savedMode = g.drawMode;
            if (rec.drawMode != -1)
                g.drawMode = rec.drawMode;
            g.color = rec.color;
            if (rec.image) {
                if (angle == 0) {
                    g.DrawImageRegionAt(rec.image, rec.x, rec.y, rec.source);
                } else if (rec.source.width > 0 && rec.source.height > 0) {
                    float cx = float(rec.x + rec.source.width / 2), cy = float(rec.y + rec.source.height / 2);
                    float px = cx * cs - cy * sn;
                    float py = cy * cs + cx * sn;
                    Transform2D t;
                    t.RotateDegrees(angle);
                    g.DrawImageWithTransform(rec.image, t, rec.source, px, py);
                }
            }
            g.drawMode = savedMode;
        }
    }
}

// Truncation toward zero of a scaled value; absurd scales saturate instead of overflowing.
int Trunc(double v)
{
    constexpr double kLimit = 1 << 30;
    // Written as a negated test so that NaN, which fails every comparison, is caught here and
    // becomes 0.
    if (!(v > -kLimit))
        return v != v ? 0 : -(1 << 30);
    if (v > kLimit)
        return 1 << 30;
    return int(v);
}

// Counts the rescaled glyph images made by all fonts, including those left without pixels because
// they were empty or too large.
long long gGlyphBuilds = 0;

// A rescaled glyph image larger than this many pixels is not made; its layer draws nothing.
constexpr int64_t kMaxScaledPixels = int64_t(1) << 26;

// The source pixel at (x, y) of a glyph image in whichever form it is kept (0 when neither).
uint32_t SourcePixel(const MemoryImage& image, int x, int y)
{
    const size_t i = size_t(y) * size_t(image.width) + size_t(x);
    if (const uint32_t* p = image.PixelData())
        return p[i];
    if (image.ColorTable() && image.PaletteIndices())
        return image.ColorTable()[image.PaletteIndices()[i]];
    return 0;
}

// A shrunk glyph's pixels in the colour of the strongest source pixel each covers (the mean
// mixes in the black of the clear pixels around a stroke, greying it), at twice the mean's
// alpha but never above that pixel's: a stroke thinner than the footprint, spread over two
// pixels, keeps its full strength without growing bolder.
void KeepStrokes(MemoryImage& scaled, const MemoryImage& source, const Rect& dest, const Rect& from)
{
    // With neither pixel form at hand SourcePixel would give 0 everywhere and the glyph would be
    // wiped, so the pixels already drawn are kept.
    if (!source.PixelData() && !(source.ColorTable() && source.PaletteIndices()))
        return;
    // SourcePixel does no bounds check, so a source rect reaching outside the image must not get
    // past here.
    if (from.x < 0 || from.y < 0 || from.x + from.width > source.width || from.y + from.height > source.height)
        return;
    uint32_t* out = scaled.GetPixels();
    for (int y = 0; y < dest.height; ++y) {
        // The footprint's start rounds down and its end rounds up, so neighbouring rows can share
        // a source row: shrinking 10 rows to 4 gives row 0 the source rows 0 to 2 and row 1 the
        // rows 2 to 4. The 64-bit products keep large sizes from overflowing.
        const int y0 = from.y + int(int64_t(y) * from.height / dest.height);
        const int y1 = std::max(y0 + 1, from.y + int((int64_t(y + 1) * from.height + dest.height - 1) / dest.height));
        for (int x = 0; x < dest.width; ++x) {
            const int x0 = from.x + int(int64_t(x) * from.width / dest.width);
            const int x1 =
                std::max(x0 + 1, from.x + int((int64_t(x + 1) * from.width + dest.width - 1) / dest.width));
            uint32_t best = 0;
            for (int sy = y0; sy < y1; ++sy)
                for (int sx = x0; sx < x1; ++sx) {
                    const uint32_t p = SourcePixel(source, sx, sy);
                    // The comparison is strict, so among equally strong pixels the first in row
                    // order gives the colour.
                    if ((p >> 24) > (best >> 24))
                        best = p;
                }
            uint32_t& d = out[size_t(dest.y + y) * size_t(scaled.width) + size_t(dest.x + x)];
            // With a strongest source alpha of 255, a mean alpha of 100 becomes 200 and one of 150
            // stops at 255; a destination pixel that is fully clear stays clear.
            const uint32_t a = std::min(best >> 24, 2 * (d >> 24));
            d = (best & 0xFFFFFFu) | (a << 24);
        }
    }
}

// Scale factor of a layer in measuring: n / d.
void Factor(const GlyphLayer& layer, int pointSize, double scale, double& n, double& d)
{
    if (layer.pointSize != 0) {
        n = pointSize * scale;
        d = layer.pointSize;
    } else {
        n = scale;
        d = 1;
    }
}

// The same factor as drawing computes it.
double DrawFactor(const GlyphLayer& layer, int pointSize, double scale)
{
    if (layer.pointSize == 0)
        return scale;
    // Here the division comes before the glyph's width is multiplied in. Keep this form and
    // Factor's apart, since merging them can move a truncated width by a pixel.
    return double(pointSize) / double(layer.pointSize) * scale;
}

} // namespace

// Decides between two ways of handling text: for these languages it is decoded from UTF-8 to
// 16-bit codes that select glyph pages, otherwise each byte goes through the font's character map
// and pairs are kerned.
bool ImageFont::WideLanguage()
{
    return gLocTable.language == 5 || gLocTable.language == 6;
}

// Lowercases ASCII letters and sends paths under the fonts folder to the language's own subfolder:
// with language 5, Fonts\Title.txt becomes fonts\LANG5\title.txt. Other paths are only lowercased,
// including those written with a forward slash.
std::string ImageFont::LocalisedPath(const std::string& path)
{
    std::string lower(path);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    const std::string prefix = "fonts\\";
    if (lower.compare(0, prefix.size(), prefix) == 0)
        lower = "fonts\\LANG" + std::to_string(unsigned(gLocTable.language)) + "\\" + lower.substr(prefix.size());
    return lower;
}

ImageFont::ImageFont(const std::string& path, AppBase* app)
{
    fontData = new FontData;
    // The count is kept by hand: copies of the font share this data and raise it, and the
    // destructor that brings it to zero deletes the data.
    ++fontData->referenceCount;
    fontData->Load(app, LocalisedPath(path));
    // Has to precede RebuildActiveLayers, which selects and scales the layers by the point size.
    pointSize = fontData->defaultPointSize;
    RebuildActiveLayers();
    layersValid = true;
}

ImageFont::ImageFont(DDImage* image, const std::string& widthListPath)
{
    fontData = new FontData;
    ++fontData->referenceCount;
    fontData->LoadLegacyWidths(image, widthListPath);
    pointSize = fontData->defaultPointSize;
    RebuildActiveLayers();
    layersValid = true;
}

// Shares the font data but copies the active layers, and only while they are current. From a stale
// font neither the layers nor a valid key are taken, so the copy builds its own at its first
// Prepare. Kept sets are not copied.
ImageFont::ImageFont(const ImageFont& other)
    : Font(other),
      fontData(other.fontData),
      pointSize(other.pointSize),
      tags(other.tags),
      layersValid(other.layersValid),
      scale(other.scale),
      keepStrokes(other.keepStrokes),
      m_activeKey(other.m_activeKey),
      m_activeKeyValid(other.layersValid && other.m_activeKeyValid)
{
    ++fontData->referenceCount;
    if (other.layersValid)
        for (const auto& l : other.activeLayers)
            activeLayers.push_back(std::make_unique<ActiveFontLayer>(*l));
}

ImageFont::~ImageFont()
{
    // Active layers point at glyph layers held by the font data, so they are released before that
    // data can be deleted.
    activeLayers.clear();
    if (--fontData->referenceCount <= 0)
        delete fontData;
}

Font* ImageFont::Clone()
{
    return new ImageFont(*this);
}

// Selects the layers whose size range and tags fit, in the font data's order, and derives the
// font's ascent, height and spacing from them. The constructors call it directly, Prepare only
// when no earlier set fits. If the data did not load, it changes nothing.
void ImageFont::RebuildActiveLayers()
{
    if (!fontData->loaded)
        return;
    activeLayers.clear();
    ascent = ascentPadding = height = lineSpacingOffset = 0;
    const bool wide = WideLanguage();
    bool first = true;
    for (const auto& layerPtr : fontData->layers) {
        GlyphLayer& L = *layerPtr;
        // Both limits are inclusive, and a maximum of -1 means there is none.
        if (L.minPointSize > pointSize || (L.maxPointSize != -1 && pointSize > L.maxPointSize))
            continue;
        bool used = true;
        // The font must carry every tag the layer requires and none of those it excludes.
        for (const std::string& t : L.requiredTags)
            if (std::find(tags.begin(), tags.end(), t) == tags.end())
                used = false;
        for (const std::string& t : tags)
            if (std::find(L.excludedTags.begin(), L.excludedTags.end(), t) != L.excludedTags.end())
                used = false;
        if (!used)
            continue;

        auto active = std::make_unique<ActiveFontLayer>();
        active->layer = &L;
        double n = 1, d = 1;
        // A layer with point size 0 is rescaled only by the scale. For a layer made at 16 in a
        // font set to 24 with scale 1, n is 24 and d is 16, so S turns a 10-pixel glyph into 15.
        // Without rescaling both stay 1 and S returns its input.
        bool rescale = scale != 1.0 || (L.pointSize != 0 && L.pointSize != pointSize);
        if (rescale) {
            n = scale;
            if (L.pointSize != 0) {
                n = pointSize * scale;
                d = L.pointSize;
            }
        }
        auto S = [&](int v) { return Trunc(v * n * (1.0 / d)); };

        if (!rescale) {
            // The layer's own image is borrowed at native size; only an image built below is
            // marked as owned.
            active->image = L.GetImage();
            if (!wide) {
                for (int i = 0; i < 256; ++i)
                    active->glyphRects[size_t(i)] = L.glyphs[size_t(i)].imageRect;
            } else {
                active->rectPages[0] = std::make_unique<RectPage>();
                for (int i = 0; i < 256; ++i)
                    (*active->rectPages[0])[size_t(i)] = L.glyphs[size_t(i)].imageRect;
                for (int p = 1; p < 256; ++p)
                    if (L.pages[size_t(p)]) {
                        active->rectPages[size_t(p)] = std::make_unique<RectPage>();
                        for (int i = 0; i < 256; ++i)
                            (*active->rectPages[size_t(p)])[size_t(i)] = (*L.pages[size_t(p)])[size_t(i)].imageRect;
                    }
            }
        } else {
            // Pack the glyphs side by side in one row of a new image, rescaled.
            struct Slot {
                Rect dest;
                Rect source;
            };
            // The rects are collected first because the image can be allocated only once the total
            // width and the greatest height are known.
            std::vector<Slot> slots;
            // The running width is 64-bit, since saturated glyph widths would overflow an int.
            // Slot positions are capped at 1 << 30, and a row that wide is already over the pixel
            // limit tested below.
            int64_t x = 0;
            int maxH = 0;
            auto place = [&](const GlyphInfo& g) {
                Rect slot(int(std::min<int64_t>(x, 1 << 30)), 0, S(g.imageRect.width), S(g.imageRect.height));
                x += slot.width;
                maxH = std::max(maxH, slot.height);
                slots.push_back({slot, g.imageRect});
                return slot;
            };
            if (!wide) {
                for (int i = 0; i < 256; ++i)
                    active->glyphRects[size_t(i)] = place(L.glyphs[size_t(i)]);
            } else {
                for (int p = 0; p < 256; ++p) {
                    if (p > 0 && !L.pages[size_t(p)])
                        continue;
                    for (int i = 0; i < 256; ++i) {
                        const GlyphInfo& g = p == 0 ? L.glyphs[size_t(i)] : (*L.pages[size_t(p)])[size_t(i)];
                        // Glyphs without a width take no room in the row, and a page of rects is
                        // made only once a glyph needs it.
                        if (g.width == 0)
                            continue;
                        if (!active->rectPages[size_t(p)])
                            active->rectPages[size_t(p)] = std::make_unique<RectPage>();
                        (*active->rectPages[size_t(p)])[size_t(i)] = place(g);
                    }
                }
            }
            // Width-list fonts have no application of their own: the global one serves.
            AppBase* app = fontData->application ? fontData->application : GetGraphicsServices().GlobalApplication();
            auto* scaled = new MemoryImage(app);
            ++gGlyphBuilds;
            // When the test fails the image stays without pixels, but the layer still becomes
            // active, so its advances and metrics keep counting.
            if (x > 0 && maxH > 0 && x * maxH <= kMaxScaledPixels) {
                scaled->Allocate(int(x), maxH);
                if (MemoryImage* src = L.GetImage()) {
                    Graphics g(scaled);
                    // Glyphs are copied untinted, because the text colour is applied later, when
                    // the text itself is drawn.
                    g.color = Color::White;
                    g.drawMode = 0;
                    g.colorizeImages = false;
                    for (const Slot& s : slots)
                        if (s.dest.width > 0 && s.dest.height > 0)
                            g.DrawImageRegionInRect(s.dest, src, s.source);
                    // n < d means the glyphs shrink. KeepStrokes reads the alpha that the draws
                    // above left behind, so it must follow them, and it writes 32-bit pixels
                    // directly, so it must come before the conversion to a palette.
                    if (keepStrokes && n < d) {
                        for (const Slot& s : slots)
                            if (s.dest.width > 0 && s.dest.height > 0)
                                KeepStrokes(*scaled, *src, s.dest, s.source);
                        scaled->OnPixelsChanged();
                    }
                }
                scaled->ConvertToPalette();
            }
            active->image = scaled;
            active->ownsImage = true;
        }

        ascent = std::max(ascent, S(L.ascent));
        height = std::max(height, S(L.height != 0 ? L.height : L.defaultHeight));
        // The first fitting layer supplies the starting values: beginning at 0 would hide a
        // positive smallest padding and a negative largest spacing offset.
        if (first) {
            ascentPadding = S(L.ascentPadding);
            lineSpacingOffset = S(L.lineSpacingOffset);
            first = false;
        } else {
            ascentPadding = std::min(ascentPadding, S(L.ascentPadding));
            lineSpacingOffset = std::max(lineSpacingOffset, S(L.lineSpacingOffset));
        }
        activeLayers.push_back(std::move(active));
    }
    // The key is recorded even when no layer fitted, so an empty set is remembered like any other.
    m_activeKey = CurrentKey();
    m_activeKeyValid = true;
}

long long ImageFont::GlyphBuildCount()
{
    return gGlyphBuilds;
}

// Forces a real rebuild at the next Prepare: with the key invalid, the layers in use are neither
// matched against the settings nor put aside for later.
void ImageFont::DropBuiltLayers()
{
    m_keptLayers.clear();
    m_activeKeyValid = false;
    layersValid = false;
}

// Holds the settings the built layers depend on. A new setting that affects RebuildActiveLayers
// has to join the key, or Prepare would reuse layers made for its old value.
ImageFont::LayerKey ImageFont::CurrentKey() const
{
    return LayerKey{pointSize, scale, tags, WideLanguage(), keepStrokes};
}

void ImageFont::Prepare()
{
    if (layersValid)
        return;
    layersValid = true;
    if (!fontData->loaded)
        return;
    const LayerKey want = CurrentKey();
    // Settings can change and change back between two uses, such as size 12 to 14 to 12; the
    // active layers then still fit and nothing is built.
    if (m_activeKeyValid && m_activeKey == want)
        return;
    // Keep the set in use for a later switch back; the least recently used one goes.
    if (m_activeKeyValid) {
        BuiltLayers kept;
        kept.key = std::move(m_activeKey);
        kept.layers = std::move(activeLayers);
        kept.ascent = ascent;
        kept.ascentPadding = ascentPadding;
        kept.height = height;
        kept.lineSpacingOffset = lineSpacingOffset;
        // Newest goes in front, so trimming from the end drops the set put aside longest ago.
        m_keptLayers.insert(m_keptLayers.begin(), std::move(kept));
        m_activeKeyValid = false;
        activeLayers.clear();
    }
    auto it = std::find_if(m_keptLayers.begin(), m_keptLayers.end(),
                           [&](const BuiltLayers& b) { return b.key == want; });
    if (it != m_keptLayers.end()) {
        activeLayers = std::move(it->layers);
        ascent = it->ascent;
        ascentPadding = it->ascentPadding;
        height = it->height;
        lineSpacingOffset = it->lineSpacingOffset;
        m_activeKey = std::move(it->key);
        m_activeKeyValid = true;
        m_keptLayers.erase(it);
    } else {
        RebuildActiveLayers();
    }
    // Trimming waits until after the lookup; done earlier, it could drop the very set being
    // switched to.
    if (m_keptLayers.size() > kKeptLayerSets)
        m_keptLayers.resize(kKeptLayerSets);
}

// Returns the widest advance among the active layers. Kerning and layer spacing of the pair are
// charged to the second character, while DrawTextNarrow adds them after the first. At size 24 with
// a layer made at 16, width 10, kerning -2 and spacing 1 give 15 + Trunc(-1.5) = 14.
int ImageFont::MeasureCharPair(int character, int previousCharacter)
{
    Prepare();
    unsigned c = fontData->charMap[unsigned(character) & 0xFF];
    unsigned prev = previousCharacter ? fontData->charMap[unsigned(previousCharacter) & 0xFF] : 0;
    // Starting from 0 keeps the result from going negative when kerning outweighs the width, and
    // gives 0 when no layer is active.
    int best = 0;
    for (const auto& a : activeLayers) {
        const GlyphLayer& L = *a->layer;
        double n, d;
        Factor(L, pointSize, scale, n, d);
        int w = Trunc(L.glyphs[c].width * n / d);
        int k = prev ? Trunc((L.glyphs[prev].kerning[c] + L.spacing) * n / d) : 0;
        best = std::max(best, k + w);
    }
    return best;
}

int ImageFont::MeasureChar(int character)
{
    return MeasureCharPair(character, 0);
}

int ImageFont::MeasureCharWide(char16_t character)
{
    Prepare();
    // The high byte selects the page and the low byte the glyph in it: 0x4E2D is glyph 0x2D of
    // page 0x4E.
    unsigned page = unsigned(character) >> 8, index = unsigned(character) & 0xFF;
    int best = 0;
    for (const auto& a : activeLayers) {
        const GlyphLayer& L = *a->layer;
        const GlyphInfo& g = (page == 0 || !L.pages[page]) ? L.glyphs[index] : (*L.pages[page])[index];
        double n, d;
        Factor(L, pointSize, scale, n, d);
        best = std::max(best, Trunc(g.width * n / d));
    }
    return best;
}

int ImageFont::MeasureText(const std::string& text)
{
    Prepare();
    int total = 0;
    if (WideLanguage()) {
        for (char16_t c : Utf8ToWide(text))
            total += MeasureCharWide(c);
        return total;
    }
    // The unmapped character is passed on, as MeasureCharPair does the mapping itself; 0 means the
    // first character has nothing to kern against.
    int prev = 0;
    for (char ch : text) {
        int c = static_cast<unsigned char>(ch);
        total += MeasureCharPair(c, prev);
        prev = c;
    }
    return total;
}

void ImageFont::DrawText(Graphics& graphics, int x, int y, float angle, const std::string& text, const Color& color,
                         const Rect& clip)
{
    if (WideLanguage())
        DrawTextWide(graphics, x, y, angle, text, color, clip);
    else
        DrawTextNarrow(graphics, x, y, angle, text, color, clip);
}

// Adds one record per active layer for each byte of the text, then moves the pen by the largest
// advance among the layers. y is the baseline: a glyph's top lies the layer's ascent above it,
// shifted by the offsets.
void ImageFont::DrawTextNarrow(Graphics& graphics, int x, int y, float angle, const std::string& text,
                               const Color& color, const Rect& clip)
{
    // The mutex is not recursive, so nothing reached from DrawBuckets may draw text with an
    // ImageFont again.
    std::lock_guard<std::mutex> lock(gFontDrawLock);
    ClearBuckets();
    if (!fontData->loaded)
        return;
    Prepare();
    const bool savedColorize = graphics.colorizeImages;
    const Color savedColor = graphics.color;
    // Without this flag the graphics would draw the glyphs untinted and ignore the colour of each
    // record.
    graphics.colorizeImages = true;
    const uint8_t* map = fontData->charMap;
    int pen = x;
    for (size_t i = 0; i < text.size(); ++i) {
        unsigned ch = map[static_cast<unsigned char>(text[i])];
        unsigned next = i + 1 < text.size() ? map[static_cast<unsigned char>(text[i + 1])] : 0;
        bool any = false;
        int best = pen;
        for (const auto& a : activeLayers) {
            const GlyphLayer& L = *a->layer;
            const GlyphInfo& g = L.glyphs[ch];
            double f = DrawFactor(L, pointSize, scale);
            // The first glyph drops its own horizontal offset, so the text begins at x apart from
            // any offset of the layer.
            int ox = i == 0 ? 0 : g.offsetX;
            DrawRecord rec;
            int w, k;
            if (f == 1.0) {
                rec.x = pen + L.offsetX + ox;
                rec.y = y + g.offsetY + L.offsetY - L.ascent;
                w = g.width;
                k = next ? g.kerning[next] + L.spacing : 0;
            } else {
                rec.x = Trunc(ox * f + L.offsetX) + pen;
                // The ascent and offsets are scaled as one sum and truncated once: an ascent of 21
                // with no offsets and a factor of 0.5 puts the top 10 pixels above y.
                rec.y = y - Trunc((L.ascent - L.offsetY - g.offsetY) * f);
                w = Trunc(g.width * f);
                k = next ? Trunc((g.kerning[next] + L.spacing) * f) : 0;
            }
            rec.color = LayerColor(L, color);
            rec.image = a->image;
            rec.source = a->glyphRects[ch];
            rec.drawMode = L.drawMode;
            AddRecord(rec, Bucket(g.order + L.baseOrder));
            int candidate = pen + w + k;
            // The first layer's candidate replaces the pen outright, so kerning can pull it
            // backwards; later layers can only push it further on. With no active layer the pen
            // stays put.
            best = any ? std::max(best, candidate) : candidate;
            any = true;
        }
        pen = best;
    }
    DrawBuckets(graphics, angle);
    // DrawBuckets leaves the last glyph's colour in the graphics, so the caller's colour has to be
    // put back here.
    graphics.color = savedColor;
    graphics.colorizeImages = savedColorize;
}

// Follows the same record and replay steps as DrawTextNarrow, but advances by glyph width alone,
// without kerning or layer spacing, and lets the first glyph keep its own offset.
void ImageFont::DrawTextWide(Graphics& graphics, int x, int y, float angle, const std::string& text,
                             const Color& color, const Rect& clip)
{
    std::lock_guard<std::mutex> lock(gFontDrawLock);
    ClearBuckets();
    if (!fontData->loaded)
        return;
    Prepare();
    const bool savedColorize = graphics.colorizeImages;
    const Color savedColor = graphics.color;
    graphics.colorizeImages = true;
    int pen = x;
    for (char16_t code : Utf8ToWide(text)) {
        unsigned page = unsigned(code) >> 8, index = unsigned(code) & 0xFF;
        bool any = false;
        int best = pen;
        for (const auto& a : activeLayers) {
            const GlyphLayer& L = *a->layer;
            // A layer lacking the character's page neither draws it nor moves the pen.
            if (page > 0 && !L.pages[page])
                continue;
            const GlyphInfo& g = page == 0 ? L.glyphs[index] : (*L.pages[page])[index];
            double f = DrawFactor(L, pointSize, scale);
            DrawRecord rec;
            int w;
            if (f == 1.0) {
                rec.x = pen + L.offsetX + g.offsetX;
                rec.y = y + g.offsetY + L.offsetY - L.ascent;
                w = g.width;
            } else {
                rec.x = Trunc((L.offsetX + g.offsetX) * f) + pen;
                rec.y = y - Trunc((L.ascent - L.offsetY - g.offsetY) * f);
                w = Trunc(g.width * f);
            }
            rec.color = LayerColor(L, color);
            rec.image = a->image;
            rec.source = a->rectPages[page] ? (*a->rectPages[page])[index] : g.imageRect;
            rec.drawMode = L.drawMode;
            AddRecord(rec, Bucket(g.order + L.baseOrder));
            int candidate = pen + w;
            best = any ? std::max(best, candidate) : candidate;
            any = true;
        }
        pen = best;
    }
    DrawBuckets(graphics, angle);
    graphics.color = savedColor;
    graphics.colorizeImages = savedColorize;
}

void ImageFont::SetPointSize(int size)
{
    if (size != pointSize) {
        pointSize = size;
        // Building is left to the next Prepare, so several changes in a row cost at most one
        // rebuild.
        layersValid = false;
    }
}

int ImageFont::GetPointSize()
{
    return pointSize;
}

void ImageFont::SetScale(double newScale)
{
    // The comparison is with the last accepted scale, so small steps add up: from 1.0 a change to
    // 1.0006 is ignored, but a following one to 1.0012 is taken.
    if (std::fabs(newScale - scale) >= 0.001) {
        scale = newScale;
        layersValid = false;
    }
}

void ImageFont::SetKeepStrokes(bool keep)
{
    if (keep != keepStrokes) {
        keepStrokes = keep;
        layersValid = false;
    }
}

int ImageFont::GetDefaultPointSize()
{
    return fontData->defaultPointSize;
}

bool ImageFont::HasTag(const std::string& tag)
{
    return std::find(tags.begin(), tags.end(), Upper(tag)) != tags.end();
}

bool ImageFont::AddTag(const std::string& tag)
{
    if (HasTag(tag))
        return false;
    // Stored in upper case, which makes HasTag and RemoveTag ignore case. RebuildActiveLayers
    // compares exactly, so a layer's tags match only if they are in upper case too.
    tags.push_back(Upper(tag));
    layersValid = false;
    return true;
}

bool ImageFont::RemoveTag(const std::string& tag)
{
    auto it = std::find(tags.begin(), tags.end(), Upper(tag));
    if (it == tags.end())
        return false;
    tags.erase(it);
    layersValid = false;
    return true;
}

std::string ImageFont::GetDefineText(const std::string& name)
{
    const DataElement* def = fontData->GetDefine(name);
    // An undefined name gives an empty string, which callers cannot tell from a define whose text
    // is empty.
    return def ? DescParser::ElementAsDisplayText(*def) : std::string();
}

} // namespace Fw
