// Image fonts over a generated glyph strip: descriptor paths per language, layer
// selection, metrics, kerning, draw records and their order buckets, rescaling, 16-bit
// text, width lists.
#include "graphics/SharedImageHandle.h"
#include "files/FileIndex.h"
#include "graphics/DDImage.h"
#include "graphics/FontData.h"
#include "graphics/Graphics.h"
#include "graphics/GraphicsServices.h"
#include "graphics/ImageFont.h"
#include "localisation/LocTable.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace Fw;

namespace {

// A destination that records every region drawn onto it.
class RecordingImage : public Image {
public:
    struct Blit {
        Image* source;
        int x, y;
        Rect rect;
        Color color;
        int mode;
    };
    std::vector<Blit> blits;

    RecordingImage()
    {
        width = 20000;
        height = 400;
    }
    void BlitImage(Image& src, int x, int y, const Rect& srcRect, const Color& color, int mode) override
    {
        blits.push_back({&src, x, y, srcRect, color, mode});
    }
    struct Rotated {
        float x, y;
        Rect rect;
        double angle;
        float cx, cy;
    };
    std::vector<Rotated> rotated;
    void BlitImageRotated(Image&, float x, float y, const Rect& srcRect, const Rect&, const Color&, int,
                          double angle, float cx, float cy) override
    {
        rotated.push_back({x, y, srcRect, angle, cx, cy});
    }
};

// A strip of opaque glyph cells whose pixels tell where they came from.
DDImage* MakeStrip(int w, int h)
{
    auto* img = new DDImage(nullptr);
    img->Allocate(w, h);
    uint32_t* p = img->GetPixels();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            p[y * w + x] = 0xFF000000u | uint32_t(x << 8) | uint32_t(y);
    img->OnPixelsChanged();
    return img;
}

// Glyphs A, V and B side by side (widths 6, 7 and 5, height 8) on two layers; a third
// layer only for the BOLD tag.
const char* kTwoLayers = R"(# Test font over a generated strip
SetDefaultPointSize 20;
Define Glyphs ('A' 'V' 'B');
CreateHorzSpanRectList Rects (0 0 99 8) (6 7 5);
CreateLayer Main;
LayerSetImage Main 'strip.png';
LayerSetImageMap Main Glyphs Rects;
LayerSetCharWidths Main Glyphs (6 7 5);
LayerSetAscent Main 8;
LayerSetKerningPairs Main ('AV') (-3);
LayerSetSpacing Main 1;
CreateLayerFrom Shadow Main;
LayerSetOffset Shadow (1 2);
LayerSetBaseOrder Shadow -1;
LayerSetColorMult Shadow (0.5 0.5 0.5 1);
LayerPointRange Shadow 10 20;
LayerExcludeTags Shadow ('plain');
CreateLayerFrom Glow Main;
LayerRequireTags Glow ('bold');
LayerSetDrawMode Glow 1;
LayerSetColorMult Glow 0x80642010;
LayerSetColorAdd Glow 0x01C80000;
LayerSetBaseOrder Glow 1;
)";

// 16-bit glyphs for language 5, made for point size 10.
const char* kWide = R"(SetDefaultPointSize 10;
CreateLayer Han;
LayerSetImage Han 'strip.png';
LayerSetPointSize Han 10;
LayerSetImageMap Han ('U+4E00' 'U+4E8C' 'A') ((0 0 6 8) (6 0 7 8) (13 0 5 8));
LayerSetCharWidths Han ('U+4E00' 'U+4E8C' 'A') (6 7 5);
LayerSetCharOffsets Han ('A') ((2 0));
LayerSetAscent Han 8;
)";

class ImageFontTest : public ::testing::Test {
protected:
    gvtest::TempDir dir;
    std::vector<std::string> errors;
    std::vector<std::string> imagePaths;

    void SetUp() override
    {
        m_language = gLocTable.language;
        gLocTable.language = 0;
        m_prevServices = SetGraphicsServices(&m_services);
    }
    void TearDown() override
    {
        gLocTable.language = m_language;
        SetGraphicsServices(m_prevServices);
        FreeFileIndex();
    }
    // Writes data files (relative names with backslashes) and indexes the folder.
    void Data(const std::vector<std::pair<std::string, std::string>>& files)
    {
        for (auto& [name, text] : files) {
            std::string rel = name;
            for (char& c : rel)
                if (c == '\\')
                    c = '/';
            gvtest::WriteFile(dir / rel, text);
        }
        BuildFileIndex(dir.Path().string());
    }
    std::unique_ptr<ImageFont> Font(const std::string& path) { return std::make_unique<ImageFont>(path, nullptr); }

    static std::vector<RecordingImage::Blit> Draw(ImageFont& f, const std::string& text, int x = 10, int y = 30,
                                                   Color colour = Color(255, 255, 255))
    {
        RecordingImage dest;
        Graphics g(&dest);
        g.color = Color(1, 2, 3, 4);
        f.DrawText(g, x, y, 0, text, colour, g.clipRect);
        EXPECT_EQ(g.color, Color(1, 2, 3, 4)); // restored
        EXPECT_FALSE(g.colorizeImages);
        return dest.blits;
    }

private:
    uint8_t m_language = 0;
    // Errors are collected; layer images are strips made in memory.
    struct Services : GraphicsServices {
        explicit Services(ImageFontTest& t) : test(t) {}
        void ShowFatalError(AppBase*, const std::string& m) override { test.errors.push_back(m); }
        void LoadFontImage(AppBase*, const std::string& path, SharedImageHandle& h) override
        {
            test.imagePaths.push_back(path);
            h.ownsUnshared = true;
            h.SetUnsharedImage(MakeStrip(24, 8));
        }
        ImageFontTest& test;
    };
    Services m_services{*this};
    GraphicsServices* m_prevServices = nullptr;
};

} // namespace

TEST(ImageFontPaths, FontsFolderIsRedirectedPerLanguage)
{
    uint8_t saved = gLocTable.language;
    struct Case {
        int language;
        const char* in;
        const char* out;
    } cases[] = {
        {2, "fonts\\Main.txt", "fonts\\LANG2\\main.txt"},
        {5, "FONTS\\Sub\\X.TXT", "fonts\\LANG5\\sub\\x.txt"},
        {0, "Data\\Fonts\\A.txt", "data\\fonts\\a.txt"},
        {12, "fonts/Main.txt", "fonts/main.txt"}, // only the backslash form is redirected
        {2, "fontsX\\a.txt", "fontsx\\a.txt"},
    };
    for (const Case& c : cases) {
        gLocTable.language = uint8_t(c.language);
        EXPECT_EQ(ImageFont::LocalisedPath(c.in), c.out) << c.in;
    }
    gLocTable.language = saved;
}

TEST_F(ImageFontTest, LoadsThroughTheLanguageFolderAndReportsErrorsWithTheirLine)
{
    gLocTable.language = 2;
    Data({{"fonts\\LANG2\\test.txt", kTwoLayers}, {"fonts\\LANG2\\bad.txt", "CreateLayer A;\n\n  Bogus 1;\n"}});
    auto f = Font("fonts\\Test.txt");
    EXPECT_TRUE(f->fontData->loaded);
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(imagePaths, (std::vector<std::string>{"fonts\\LANG2\\strip.png"}));
    EXPECT_EQ(f->GetPointSize(), 20);
    EXPECT_EQ(f->GetDefaultPointSize(), 20);
    EXPECT_EQ(f->GetDefineText("glyphs"), "(A, V, B)");
    EXPECT_EQ(f->GetDefineText("rects"), "((0, 0, 6, 8), (6, 0, 7, 8), (13, 0, 5, 8))");
    EXPECT_EQ(f->GetDefineText("none"), "");

    FontData data;
    EXPECT_FALSE(data.Load(nullptr, "fonts\\LANG2\\bad.txt")); // failure is reported
    EXPECT_FALSE(data.loaded);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "Font Descriptor Error in fonts\\LANG2\\bad.txt\r\nUnknown Command on Line 3:\r\n\r\nBogus 1");
    FontData good;
    EXPECT_TRUE(good.Load(nullptr, "fonts\\LANG2\\test.txt"));
    EXPECT_FALSE(good.Load(nullptr, "fonts\\LANG2\\test.txt")); // loads once
    EXPECT_TRUE(good.loaded);

    FontData missing;
    EXPECT_FALSE(missing.Load(nullptr, "fonts\\nothing.txt"));
    EXPECT_EQ(errors.size(), 1u); // a file that is not there shows nothing

    auto empty = Font("fonts\\nothing.txt"); // an empty font measures 0 and draws nothing
    EXPECT_EQ(empty->MeasureText("AVB"), 0);
    EXPECT_TRUE(Draw(*empty, "AVB").empty());
}

TEST_F(ImageFontTest, LayersAreChosenByPointRangeAndTags)
{
    Data({{"fonts\\LANG0\\test.txt", kTwoLayers}});
    auto f = Font("fonts\\test.txt");
    auto layers = [&]() {
        f->Prepare();
        std::string names;
        for (auto& a : f->activeLayers)
            for (auto& [name, layer] : f->fontData->layerIndex)
                if (layer == a->layer)
                    names += name + " ";
        return names;
    };
    EXPECT_EQ(layers(), "MAIN SHADOW ");
    struct Case {
        int size;
        const char* names;
    } sizes[] = {{9, "MAIN "}, {10, "MAIN SHADOW "}, {20, "MAIN SHADOW "}, {21, "MAIN "}, {5000, "MAIN "}};
    for (const Case& c : sizes) {
        f->SetPointSize(c.size);
        EXPECT_EQ(layers(), c.names) << c.size;
    }
    f->SetPointSize(20);
    EXPECT_TRUE(f->AddTag("Bold"));
    EXPECT_FALSE(f->AddTag("BOLD"));
    EXPECT_TRUE(f->HasTag("bold"));
    EXPECT_EQ(layers(), "MAIN SHADOW GLOW ");
    EXPECT_TRUE(f->AddTag("plain"));
    EXPECT_EQ(layers(), "MAIN GLOW ");
    EXPECT_TRUE(f->RemoveTag("BOLD"));
    EXPECT_FALSE(f->RemoveTag("bold"));
    EXPECT_EQ(layers(), "MAIN ");
}

TEST_F(ImageFontTest, KerningSpacingAndMetrics)
{
    Data({{"fonts\\LANG0\\test.txt", kTwoLayers}});
    auto f = Font("fonts\\test.txt");
    EXPECT_EQ(f->GetAscent(), 8);
    EXPECT_EQ(f->GetHeight(), 8); // the default height from the image map
    EXPECT_EQ(f->GetDescent(), 0);
    EXPECT_EQ(f->MeasureChar('A'), 6);
    EXPECT_EQ(f->MeasureCharPair('V', 'A'), 7 - 3 + 1);
    EXPECT_EQ(f->MeasureText("AV"), 6 + 7 - 2);
    EXPECT_EQ(f->MeasureText("AVB"), 6 + 7 - 2 + 1 + 5);
    EXPECT_EQ(f->MeasureText("VA"), 7 + 1 + 6);
    EXPECT_EQ(f->MeasureText(""), 0);
    EXPECT_EQ(f->MeasureText("x"), 0); // no glyph
}

TEST_F(ImageFontTest, DrawRecordsFollowTheLayersAndTheirOrderBuckets)
{
    Data({{"fonts\\LANG0\\test.txt", kTwoLayers}});
    auto f = Font("fonts\\test.txt");
    f->AddTag("bold");
    auto blits = Draw(*f, "AVB");
    struct Expect {
        int x, y;
        Rect rect;
        Color color;
        int mode;
    } expect[] = {
        // Shadow (order -1): offset (1, 2), colour halved.
        {11, 24, Rect(0, 0, 6, 8), Color(127, 127, 127, 255), 0},
        {15, 24, Rect(6, 0, 7, 8), Color(127, 127, 127, 255), 0},
        {23, 24, Rect(13, 0, 5, 8), Color(127, 127, 127, 255), 0},
        // Main (order 0): pen 10, then 10 + 6 - 3 + 1, then + 7 + 1.
        {10, 22, Rect(0, 0, 6, 8), Color(255, 255, 255, 255), 0},
        {14, 22, Rect(6, 0, 7, 8), Color(255, 255, 255, 255), 0},
        {22, 22, Rect(13, 0, 5, 8), Color(255, 255, 255, 255), 0},
        // Glow (order 1): additive, 100 + 200 saturates, 128 + 1 alpha.
        {10, 22, Rect(0, 0, 6, 8), Color(255, 32, 16, 129), 1},
        {14, 22, Rect(6, 0, 7, 8), Color(255, 32, 16, 129), 1},
        {22, 22, Rect(13, 0, 5, 8), Color(255, 32, 16, 129), 1},
    };
    ASSERT_EQ(blits.size(), std::size(expect));
    for (size_t i = 0; i < blits.size(); ++i) {
        EXPECT_EQ(blits[i].x, expect[i].x) << i;
        EXPECT_EQ(blits[i].y, expect[i].y) << i;
        EXPECT_EQ(blits[i].rect, expect[i].rect) << i;
        EXPECT_EQ(blits[i].color, expect[i].color) << i;
        EXPECT_EQ(blits[i].mode, expect[i].mode) << i;
        EXPECT_EQ(blits[i].source, f->activeLayers[0]->image);
    }
    // The drawing colour is multiplied in.
    auto tinted = Draw(*f, "A", 0, 8, Color(255, 255, 255, 128));
    EXPECT_EQ(tinted[1].color, Color(255, 255, 255, 128));
    EXPECT_TRUE(Draw(*f, "").empty());
}

TEST_F(ImageFontTest, RotatedTextTurnsEachGlyphCentreAboutTheOrigin)
{
    Data({{"fonts\\LANG0\\test.txt", kTwoLayers}});
    auto f = Font("fonts\\test.txt");
    f->AddTag("plain");
    RecordingImage dest;
    Graphics g(&dest);
    f->DrawText(g, 10, 30, 90.0f, "A", Color::White, g.clipRect);
    ASSERT_TRUE(dest.blits.empty());
    ASSERT_EQ(dest.rotated.size(), 1u);
    // The glyph at (10, 22), 6 x 8, has its centre (13, 26); turned by -90 degrees about
    // the origin it lies at (26, -13); the rotated blit takes its top left and centre.
    const auto& r = dest.rotated[0];
    EXPECT_NEAR(r.x, 26 - 3 + 0.5, 1e-3);
    EXPECT_NEAR(r.y, -13 - 4 + 0.5, 1e-3);
    EXPECT_NEAR(r.angle, 1.5707963, 1e-5);
    EXPECT_EQ(r.cx, 3);
    EXPECT_EQ(r.cy, 4);
    EXPECT_EQ(r.rect, Rect(0, 0, 6, 8));
}

TEST_F(ImageFontTest, OrdersOutsideTheBucketsAreClamped)
{
    // Higher orders draw later whatever their position; beyond -128 and 127 the order
    // collapses into the first and last bucket, where layer order decides.
    const std::string base = "CreateLayer P; LayerSetImage P 'strip.png'; LayerSetImageMap P ('A' 'B') ((0 0 6 8) (6 0 6 8));"
                             "LayerSetCharWidths P ('A' 'B') (6 6);";
    struct Case {
        std::string orders;
        std::vector<int> xs;
    } cases[] = {
        {"LayerSetCharOrders P ('A' 'B') (5 -5);", {16, 10}},
        {"LayerSetCharOrders P ('A' 'B') (-500 -129);", {10, 16}},
        {"LayerSetCharOrders P ('A' 'B') (900 128);", {10, 16}},
        {"LayerSetCharOrders P ('A' 'B') (127 126);", {16, 10}},
    };
    for (const Case& c : cases) {
        Data({{"fonts\\LANG0\\order.txt", base + c.orders}});
        auto f = Font("fonts\\order.txt");
        auto blits = Draw(*f, "AB");
        ASSERT_EQ(blits.size(), 2u) << c.orders;
        EXPECT_EQ(blits[0].x, c.xs[0]) << c.orders;
        EXPECT_EQ(blits[1].x, c.xs[1]) << c.orders;
    }
}

TEST_F(ImageFontTest, ScaleRescalesTheGlyphImages)
{
    Data({{"fonts\\LANG0\\test.txt", kTwoLayers}});
    auto f = Font("fonts\\test.txt");
    f->AddTag("plain"); // Main only
    f->Prepare();
    Image* own = f->activeLayers[0]->image;
    f->SetScale(1.0005);
    EXPECT_TRUE(f->layersValid);
    f->SetScale(2.0);
    EXPECT_FALSE(f->layersValid);
    EXPECT_EQ(f->MeasureText("AVB"), 2 * 17);
    ASSERT_EQ(f->activeLayers.size(), 1u);
    Image* scaled = f->activeLayers[0]->image;
    ASSERT_NE(scaled, own);
    EXPECT_TRUE(f->activeLayers[0]->ownsImage);
    // Glyphs packed in code order: A (12 wide), B (10), V (14).
    EXPECT_EQ(scaled->GetWidth(), 36);
    EXPECT_EQ(scaled->GetHeight(), 16);
    EXPECT_EQ(f->GetAscent(), 16);
    EXPECT_EQ(f->GetHeight(), 16);
    auto blits = Draw(*f, "AVB");
    ASSERT_EQ(blits.size(), 3u);
    EXPECT_EQ(blits[0].source, scaled);
    EXPECT_EQ(blits[0].rect, Rect(0, 0, 12, 16));
    EXPECT_EQ(blits[1].rect, Rect(22, 0, 14, 16));
    EXPECT_EQ(blits[2].rect, Rect(12, 0, 10, 16));
    EXPECT_EQ(blits[0].x, 10);
    EXPECT_EQ(blits[1].x, 10 + 12 - 4);
    EXPECT_EQ(blits[2].x, 18 + 14 + 2);
    EXPECT_EQ(blits[0].y, 30 - 16);

    // A copy of a rescaled font gets its own image and shares the descriptor.
    std::unique_ptr<Fw::Font> copy(f->Clone());
    auto* c = static_cast<ImageFont*>(copy.get());
    EXPECT_EQ(f->fontData->referenceCount, 2);
    ASSERT_EQ(c->activeLayers.size(), 1u);
    EXPECT_NE(c->activeLayers[0]->image, scaled);
    EXPECT_EQ(c->activeLayers[0]->image->GetWidth(), 36);
    f.reset();
    EXPECT_EQ(c->fontData->referenceCount, 1);
    EXPECT_EQ(c->MeasureText("AVB"), 34);
}

// Labels sharing one font each set their own scale: switching back to a scale drawn before
// builds no glyph image and draws the very pixels a font rebuilt at that scale draws; the
// kept sets are bounded, so a scale long unused is built again.
TEST_F(ImageFontTest, GlyphsAreBuiltOncePerScaleAndDrawAsRebuilt)
{
    Data({{"fonts\\LANG0\\test.txt", kTwoLayers}});
    auto pixels = [](ImageFont& f) {
        DDImage dest(nullptr);
        dest.Allocate(120, 40);
        dest.Clear();
        Graphics g(&dest);
        f.DrawText(g, 4, 30, 0, "AVBAV", Color(200, 180, 160, 255), g.clipRect);
        const uint32_t* p = dest.GetPixels();
        return std::vector<uint32_t>(p, p + 120 * 40);
    };
    struct Case {
        double scale;
        int point;
    };
    const Case cases[] = {{2.0, 20}, {1.5, 20}, {0.75, 15}, {2.0, 15}, {1.25, 10}};
    auto shared = Font("fonts\\test.txt");
    for (const Case& c : cases) {
        shared->SetScale(c.scale);
        shared->SetPointSize(c.point);
        pixels(*shared);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "scale " << c.scale << " point size " << c.point);
        auto fresh = Font("fonts\\test.txt");
        fresh->SetScale(c.scale);
        fresh->SetPointSize(c.point);
        const std::vector<uint32_t> rebuilt = pixels(*fresh);
        const int rebuiltAscent = fresh->GetAscent(), rebuiltHeight = fresh->GetHeight();

        const long long before = ImageFont::GlyphBuildCount();
        shared->SetScale(c.scale);
        shared->SetPointSize(c.point);
        const std::vector<uint32_t> kept = pixels(*shared);
        EXPECT_EQ(ImageFont::GlyphBuildCount(), before);
        EXPECT_TRUE(kept == rebuilt);
        EXPECT_NE(std::count(kept.begin(), kept.end(), 0u), ptrdiff_t(kept.size()));
        EXPECT_EQ(shared->GetAscent(), rebuiltAscent);
        EXPECT_EQ(shared->GetHeight(), rebuiltHeight);
        EXPECT_EQ(shared->MeasureText("AVB"), fresh->MeasureText("AVB"));
    }

    // Ten other scales push the first one out of the kept sets.
    for (int i = 0; i < 10; ++i) {
        shared->SetScale(3.0 + i * 0.25);
        shared->Prepare();
    }
    const long long before = ImageFont::GlyphBuildCount();
    shared->SetScale(2.0);
    shared->SetPointSize(20);
    shared->Prepare();
    EXPECT_GT(ImageFont::GlyphBuildCount(), before);
}

TEST_F(ImageFontTest, LongStringsAreDrawnWhole)
{
    Data({{"fonts\\LANG0\\test.txt", kTwoLayers}});
    auto f = Font("fonts\\test.txt");
    std::string text(3000, 'B'); // two layers: 6000 records, more than the first pool
    auto blits = Draw(*f, text);
    ASSERT_EQ(blits.size(), 6000u);
    EXPECT_EQ(blits.back().x, 10 + 2999 * 6);
}

TEST_F(ImageFontTest, SixteenBitTextInLanguageFive)
{
    gLocTable.language = 5;
    Data({{"fonts\\LANG5\\wide.txt", kWide}, {"alt\\wide.txt", kWide}});
    auto f = Font("fonts\\wide.txt");
    ASSERT_TRUE(f->fontData->loaded);
    const std::string text = "\xE4\xB8\x80\xE4\xBA\x8C" "A"; // U+4E00 U+4E8C A
    EXPECT_EQ(f->MeasureText(text), 6 + 7 + 5);
    EXPECT_EQ(f->MeasureCharWide(0x4E00), 6);
    EXPECT_EQ(f->MeasureCharWide(0x4F00), 0); // no such page: the main glyph of index 0
    auto blits = Draw(*f, text);
    ASSERT_EQ(blits.size(), 3u);
    EXPECT_EQ(blits[0].rect, Rect(0, 0, 6, 8));
    EXPECT_EQ(blits[1].rect, Rect(6, 0, 7, 8));
    EXPECT_EQ(blits[2].rect, Rect(13, 0, 5, 8));
    EXPECT_EQ(blits[0].x, 10);
    EXPECT_EQ(blits[1].x, 16);
    EXPECT_EQ(blits[2].x, 23 + 2); // the glyph offset applies
    EXPECT_EQ(blits[0].y, 22);
    // The first character's offset applies in 16-bit text.
    EXPECT_EQ(Draw(*f, "A")[0].x, 12);
    // Text that is not UTF-8 draws and measures nothing; a page the layer lacks is skipped.
    EXPECT_TRUE(Draw(*f, "\xFF\xFE").empty());
    EXPECT_EQ(f->MeasureText("\xC3"), 0);
    EXPECT_EQ(Draw(*f, "\xE4\xBC\x80").size(), 0u); // U+4F00

    // At twice the layer's point size the glyphs with a width are packed, page by page.
    f->SetPointSize(20);
    blits = Draw(*f, text);
    ASSERT_EQ(blits.size(), 3u);
    EXPECT_EQ(blits[0].rect, Rect(10, 0, 12, 16));
    EXPECT_EQ(blits[1].rect, Rect(22, 0, 14, 16));
    EXPECT_EQ(blits[2].rect, Rect(0, 0, 10, 16));
    EXPECT_EQ(blits[0].x, 10);
    EXPECT_EQ(blits[1].x, 22);
    EXPECT_EQ(blits[2].x, 36 + 4);
    EXPECT_EQ(blits[0].y, 30 - 16);
    EXPECT_EQ(f->MeasureText(text), 2 * 18);

    // In other languages the same font reads bytes, and the first offset is ignored.
    gLocTable.language = 0;
    auto narrow = Font("alt\\wide.txt");
    blits = Draw(*narrow, "AA");
    ASSERT_EQ(blits.size(), 2u);
    EXPECT_EQ(blits[0].x, 10);
    EXPECT_EQ(blits[1].x, 10 + 5 + 2);
}

TEST_F(ImageFontTest, WidthListFontsMapMissingCase)
{
    Data({{"fonts\\list.txt", "4 6\nA 6\nV 7\nB 5\nb 0\n"}});
    DDImage* strip = MakeStrip(18, 8);
    {
        ImageFont f(strip, (dir / "fonts/list.txt").string());
        ASSERT_TRUE(f.fontData->loaded);
        EXPECT_EQ(f.fontData->application, nullptr);
        EXPECT_EQ(f.GetAscent(), 6);
        EXPECT_EQ(f.GetHeight(), 8);
        EXPECT_EQ(f.MeasureText("ab v"), 6 + 5 + 4 + 7);
        EXPECT_EQ(f.MeasureText("AB V"), f.MeasureText("ab v"));
        auto blits = Draw(f, "vA");
        ASSERT_EQ(blits.size(), 2u);
        EXPECT_EQ(blits[0].rect, Rect(6, 0, 7, 8));
        EXPECT_EQ(blits[1].rect, Rect(0, 0, 6, 8));
        EXPECT_EQ(blits[0].y, 30 - 6);
        EXPECT_EQ(blits[1].x, 17);

        // Rescaling a width-list font works without an application of its own.
        std::unique_ptr<Fw::Font> big(f.Clone());
        auto* b = static_cast<ImageFont*>(big.get());
        EXPECT_EQ(b->activeLayers[0]->image, strip); // the strip is shared, not copied
        b->SetScale(2.0);
        EXPECT_EQ(b->MeasureText("ab v"), 2 * 22);
        ASSERT_EQ(b->activeLayers.size(), 1u);
        EXPECT_NE(b->activeLayers[0]->image, strip);
        EXPECT_EQ(b->GetHeight(), 16);

        ImageFont none(strip, (dir / "fonts/absent.txt").string());
        EXPECT_FALSE(none.fontData->loaded);
        EXPECT_EQ(none.MeasureText("AB"), 0);
    }
    delete strip; // the fonts referred to it without owning it
}

// ---------------------------------------------------------------------------------------
// Through the application: layer images from its shared images, errors in its box.

#include "files/ImageLib.h"
#include "tests/graphics/DisplayTestSupport.h"

TEST_F(ImageFontTest, LayerImagesComeFromTheApplicationsSharedImages)
{
    gvtest::DisplayTestApp app; // installs the application's services
    {
        ImageLib::Image strip(24, 8);
        for (int i = 0; i < 24 * 8; ++i)
            strip.bits[i] = (i % 24) < 6 ? 0xFFFF0000u : 0x80FFFFFFu; // few colours: palettises
        std::filesystem::create_directories(dir / "fonts/LANG0");
        ASSERT_TRUE(ImageLib::WritePNGImage((dir / "fonts/LANG0/strip.png").string(), &strip));
    }
    Data({{"fonts\\LANG0\\test.txt", kTwoLayers}});
    ImageFont f("fonts\\test.txt", &app);
    ASSERT_TRUE(f.fontData->loaded) << (errors.empty() ? "" : errors[0]);
    EXPECT_EQ(f.fontData->application, &app);
    GlyphLayer* main = f.fontData->layerIndex.at("MAIN");
    GlyphLayer* shadow = f.fontData->layerIndex.at("SHADOW");
    ASSERT_NE(main->GetImage(), nullptr);
    EXPECT_EQ(shadow->GetImage(), main->GetImage()); // one shared image, two references
    EXPECT_EQ(main->GetImage()->GetWidth(), 24);
    EXPECT_TRUE(main->GetImage()->IsPalettised()); // loaded by the request: palettised
    auto blits = Draw(f, "A");
    ASSERT_EQ(blits.size(), 2u);
    EXPECT_EQ(blits[0].source, main->GetImage());
}

namespace {
class FatalErrorApp : public gvtest::DisplayTestApp {
public:
    std::vector<std::string> shown;
    void ShowFatalError(const std::string& text) override { shown.push_back(text); }
};
} // namespace

TEST_F(ImageFontTest, DescriptorErrorsGoToTheApplicationsFatalErrorBox)
{
    FatalErrorApp app; // installs the application's services
    Data({{"fonts\\LANG0\\bad.txt", "CreateLayer A;\nLayerSetAscent Nope 1;\n"}});
    ImageFont f("fonts\\bad.txt", &app);
    EXPECT_FALSE(f.fontData->loaded);
    ASSERT_EQ(app.shown.size(), 2u); // one box per message
    EXPECT_EQ(app.shown[0], "Font Descriptor Error in fonts\\LANG0\\bad.txt\r\nUndefined Layer on Line 2:\r\n\r\n"
                            "LayerSetAscent Nope 1");
    EXPECT_EQ(app.shown[1].substr(app.shown[1].find("\r\n") + 2, 22), "Invalid Paramater Type");
    FontData quiet; // without an application nothing is shown
    EXPECT_FALSE(quiet.Load(nullptr, "fonts\\LANG0\\bad.txt"));
    EXPECT_EQ(app.shown.size(), 2u);
    EXPECT_TRUE(errors.empty());
}
