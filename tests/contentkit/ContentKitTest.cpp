#include "tools/contentkit/ContentKit.h"

#include "game/ui/WindowOrder.h"

#include "app/AppBase.h"
#include "app/Widget.h"
#include "files/FileIndex.h"
#include "localisation/LocScan.h"
#include "graphics/Graphics.h"
#include "graphics/ImageFont.h"
#include "graphics/MemoryImage.h"
#include "graphics/SysFont.h"
#include "localisation/LocTable.h"
#include "platform/CodePage.h"
#include "platform/gdi/Gdi.h"
#include "files/ImageLib.h"
#include "sound/engine/SndConvert.h"
#include "sound/engine/SndDecode.h"
#include "sound/engine/SndWavReader.h"
#include "studio/hxManager.h"
#include "studio/hxTextLayout.h"
#include "studio/hxWidget.h"
#include "tests/support/TestSupport.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <gtest/gtest.h>
#include <tinyxml.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <sstream>

namespace fs = std::filesystem;
using namespace contentkit;

namespace {

std::map<std::string, std::string> ReadTree(const fs::path& root)
{
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file())
            files[fs::relative(e.path(), root).generic_string()] = gvtest::ReadFile(e.path());
    return files;
}

// Fonts load through the application's image code.
class FontApp : public Fw::AppBase {
public:
    FontApp()
    {
        commandLineParsed = true;
        useLoadingThread = false;
    }
    void OnFrame() override {}
};

std::string Refusal(const std::string& manifest)
{
    Manifests m;
    std::string error;
    m.layouts.push_back({});
    if (!ParseManifest(manifest, "bad.kit", m, error))
        return error;
    gvtest::TempDir out;
    if (!WriteDataFolder(m, out.Path().string(), error))
        return error;
    return "";
}

// The face fontconfig matches for a pattern that asks for one character as well, as
// fc-match "Cabin:charset=416" does: the face a text stack draws that character with.
std::pair<std::string, int> FaceForCharacter(const std::string& pattern, char32_t c)
{
    char charset[24];
    std::snprintf(charset, sizeof charset, ":charset=%x", unsigned(c));
    std::pair<std::string, int> face{"", 0};
    FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>((pattern + charset).c_str()));
    if (!pat)
        return face;
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult res = FcResultNoMatch;
    if (FcPattern* found = FcFontMatch(nullptr, pat, &res)) {
        FcChar8* file = nullptr;
        if (FcPatternGetString(found, FC_FILE, 0, &file) == FcResultMatch && file)
            face.first = reinterpret_cast<const char*>(file);
        FcPatternGetInteger(found, FC_INDEX, 0, &face.second);
        FcPatternDestroy(found);
    }
    FcPatternDestroy(pat);
    return face;
}

// FreeType faces by file, at one pixel size.
class FreeTypeFaces {
public:
    explicit FreeTypeFaces(int ppem) : m_ppem(ppem) { FT_Init_FreeType(&m_ft); }
    ~FreeTypeFaces()
    {
        for (auto& [key, face] : m_faces)
            FT_Done_Face(face);
        FT_Done_FreeType(m_ft);
    }
    FreeTypeFaces(const FreeTypeFaces&) = delete;
    FreeTypeFaces& operator=(const FreeTypeFaces&) = delete;
    FT_Face Get(const std::pair<std::string, int>& file)
    {
        FT_Face& face = m_faces[file];
        if (!face && m_ft && FT_New_Face(m_ft, file.first.c_str(), file.second, &face) == 0)
            FT_Set_Pixel_Sizes(face, 0, FT_UInt(m_ppem));
        return face;
    }

private:
    int m_ppem;
    FT_Library m_ft = nullptr;
    std::map<std::pair<std::string, int>, FT_Face> m_faces;
};

// The alpha of a text drawn white on a clear canvas through the game's image font, the pen
// at (origin, baseline).
std::vector<uint8_t> DrawnAlpha(Fw::ImageFont& font, const std::string& text, int width, int height, int origin,
                                int baseline)
{
    Fw::MemoryImage image;
    image.Allocate(width, height);
    std::fill(image.GetPixels(), image.GetPixels() + size_t(width) * size_t(height), 0u);
    {
        Fw::Graphics gfx(&image);
        gfx.font = &font;
        gfx.color = Fw::Color(255, 255, 255, 255);
        gfx.DrawText(text, origin, baseline);
    }
    std::vector<uint8_t> alpha;
    for (size_t i = 0; i < size_t(width) * size_t(height); ++i)
        alpha.push_back(uint8_t(image.GetPixels()[i] >> 24));
    return alpha;
}

// FreeType's coverage of a line of characters in a face, each at its pen, the pen moving by
// the hinted advances; its width is the sum of the advances.
int FreeTypeLine(FT_Face face, const std::u16string& text, int width, int height, int origin, int baseline,
                 std::vector<uint8_t>& alpha)
{
    alpha.assign(size_t(width) * size_t(height), 0);
    FT_Pos pen = 0;
    for (char16_t c : text) {
        if (FT_Load_Char(face, c, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) != 0 ||
            FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0)
            return -1;
        const FT_Bitmap& bm = face->glyph->bitmap;
        const int x0 = origin + int((pen + 32) >> 6) + face->glyph->bitmap_left, y0 = baseline - face->glyph->bitmap_top;
        for (int row = 0; row < int(bm.rows); ++row)
            for (int col = 0; col < int(bm.width); ++col) {
                const int x = x0 + col, y = y0 + row;
                if (x >= 0 && y >= 0 && x < width && y < height) {
                    uint8_t& a = alpha[size_t(y) * size_t(width) + size_t(x)];
                    a = uint8_t(std::min(255, a + bm.buffer[ptrdiff_t(row) * bm.pitch + col]));
                }
            }
        pen += face->glyph->advance.x;
    }
    return int((pen + 32) >> 6);
}

// The first and the last column with ink, (-1, -1) for none.
std::pair<int, int> InkColumns(const std::vector<uint8_t>& alpha, int width)
{
    std::pair<int, int> cols{-1, -1};
    for (size_t i = 0; i < alpha.size(); ++i)
        if (alpha[i]) {
            const int x = int(i % size_t(width));
            cols.first = cols.first < 0 ? x : std::min(cols.first, x);
            cols.second = std::max(cols.second, x);
        }
    return cols;
}

// Reads font lines, writes their fonts into the folder and indexes it for the game's reads.
::testing::AssertionResult WriteIndexedFonts(const std::string& lines, const fs::path& out, Manifests* read = nullptr)
{
    Manifests m;
    std::string error;
    m.layouts.push_back({});
    if (!ParseManifest(lines, "f.kit", m, error) || !WriteDataFolder(m, out.string(), error))
        return ::testing::AssertionFailure() << error;
    BuildFileIndex(out.string() + "/");
    if (read)
        *read = std::move(m);
    return ::testing::AssertionSuccess();
}

} // namespace

// The kit run here gives the bytes the build's own run of the same manifests wrote: the
// data folder depends on nothing but the manifests (no time, no address, no order of a map).
TEST(ContentKit, ARunOfTheRealManifestsGivesTheBytesTheBuildWrote)
{
    Manifests m;
    std::string error;
    ASSERT_TRUE(ReadManifestFolder(GV_CONTENT_DIR, m, error)) << error;
    gvtest::TempDir a;
    ASSERT_TRUE(WriteDataFolder(m, a.Path().string(), error)) << error;
    const auto first = ReadTree(a.Path());
    const auto built = ReadTree(GV_DATA_DIR);
    EXPECT_GT(first.size(), 100u);
    EXPECT_EQ(first.size(), built.size());
    for (const auto& [name, bytes] : first) {
        const auto it = built.find(name);
        EXPECT_TRUE(it != built.end() && it->second == bytes) << name << " differs from the build's";
    }
    for (const char* name : {"Logo/kestova/layout.xml", "Logo/kestova/animation.xml", "screen/mainmenu/layout.xml",
                             "screen/Intro1/animation.xml", "loc.xml", "game.ini", "fonts/LANG0/DaisyRegular12.txt",
                             "fonts/LANG0/DaisyRegular12.png", "fonts/LANG1/DaisyRegular12.txt",
                             "fonts/LANG1/DaisyRegular12.png", "screen/loading/LOADING_back.png",
                             "sounds/voices/LANG00/intro2.ogg"})
        EXPECT_TRUE(first.count(name)) << name;
}

TEST(ContentKit, RefusesMalformedManifestsWithFileAndLine)
{
    std::string manyHoles = "mask a 10 10";
    for (int i = 0; i < 65; ++i)
        manyHoles += " 1 1 2 2";
    const struct {
        std::string manifest;
        const char* error;
    } cases[] = {
        {"layout a\\l.xml\nwidget Gadget g 0 0 1 1\n", "bad.kit:2: unknown widget class 'Gadget'"},
        {"layout a\\l.xml\nwidget Bitmap g 0 0 1\n", "bad.kit:2: widget takes a class"},
        {"layout a\\l.xml\nwidget Bitmap g 0 x 1 1\n", "bad.kit:2: bad rectangle"},
        {"# comment\n\nwidget Bitmap g 0 0 1 1\n", "bad.kit:3: widget outside a layout"},
        {"layout a\\l.xml\n  Top 3\n", "bad.kit:2: indented line outside"},
        {"picture a 1 1\n", "bad.kit:1: unknown directive 'picture'"},
        {"layout a\\l.xml\nwidget \"Particle Source p\n", "bad.kit:2: unclosed quote"},
        {"animation a.xml 0 30\n  w|Color x 0\n", "bad.kit:2: bad frame 'x'"},
        {"animation a.xml 0 30\n  Color 0 0\n", "bad.kit:2: an animation key"},
        {"sound a.ogg long\n", "bad.kit:1: sound takes"},
        {"image a 0 10\n", "bad.kit:1: image takes"},
        {"strip a 10 10 1\n", "bad.kit:1: strip takes"},
        {"mask a 10 10 1 1 1\n", "bad.kit:1: mask takes"},
        {"mask a 10 10 1 1 -1 2\n", "bad.kit:1: mask takes"},
        {"mask a 10 10 1 1 2 2 3\n", "bad.kit:1: mask takes"},
        // Holes that clear nothing, and more holes than a close field needs.
        {"mask a 10 10 1 1 2 2 2 2 0 3\n", "bad.kit:1: mask hole 2 (2 2 0 3) clears nothing: it has no width"},
        {"mask a 10 10 2 2 3 0\n", "bad.kit:1: mask hole 1 (2 2 3 0) clears nothing: it has no height"},
        {"mask a 10 10 10 0 5 5\n", "bad.kit:1: mask hole 1 (10 0 5 5) clears nothing: it lies wholly outside the 10 x 10"},
        {"mask a 10 10 0 10 5 5\n", "bad.kit:1: mask hole 1 (0 10 5 5) clears nothing: it lies wholly outside"},
        {"mask a 10 10 -5 0 5 5\n", "bad.kit:1: mask hole 1 (-5 0 5 5) clears nothing: it lies wholly outside"},
        {"mask a 10 10 0 -5 5 5\n", "bad.kit:1: mask hole 1 (0 -5 5 5) clears nothing: it lies wholly outside"},
        {manyHoles + "\n", "bad.kit:1: mask has 65 holes, more than 64"},
        {"strip a 10 10 0 x\n", "bad.kit:1: strip takes"},
        {"strip a 100 10 9 1 2 3 4 5\n", "bad.kit:1: strip wider than 4096"},
        {"layout a\\l.xml\nwidget Bitmap g 0 0 4 4\n  Colour 0xff000000\n", "bad.kit:2: class 'Bitmap' has no property 'Colour'"},
        {"layout a\\l.xml\nwidget Bitmap g 0 0 4 4\n  @parent nobody\n", "bad.kit:2: parent 'nobody'"},
        {"layout a\\l.xml\nwidget Bitmap g 0 0 4 4\nanimation a.xml 0 9\n  g|Colour 0 1\n",
         "bad.kit:3: track 'g|Colour' of a.xml names no widget property"},
        {"layout a\\l.xml\nwidget TextLabel t 0 0 90 20\n  Text Hello\n", "bad.kit:2: text widget 't' has no FontName"},
        // A banded layout's own zOrder counts from the band's bottom and stays inside it.
        {"layout screen\\FastMenu\\l.xml\nwidget Bitmap b 0 0 4 4\n  zOrder 150\n",
         "bad.kit:2: zOrder 150 of 'b' leaves the band 175..189 of screen\\FastMenu\\l.xml: it takes 1..15"},
        {"layout screen\\map\\m\\l.xml\nwidget Bitmap b 0 0 4 4\n  zOrder 0\n",
         "bad.kit:2: zOrder 0 of 'b' leaves the band 140..147"},
        {"layout a\\l.xml\nwidget TextLabel t 0 0 90 20\n  FontName fonts\\none.txt\n",
         "bad.kit:2: text widget 't' names the undeclared font 'fonts\\none.txt'"},
    };
    for (const auto& c : cases) {
        const std::string error = Refusal(c.manifest);
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.manifest << "\ngave: " << error;
    }
}

TEST(ContentKit, ValuesRunToTheLineEndAndLoseOuterQuotes)
{
    Manifests m;
    std::string error;
    m.layouts.push_back({});
    ASSERT_TRUE(ParseManifest("layout a\\l.xml\nwidget TextLabel t 0 0 9 9\n  Text two words\n  FontName \"\"\n"
                              "widget \"Particle Source\" p\nanimation a.xml\n  t|Text 3 \" padded \"\n",
                              "v.kit", m, error))
        << error;
    const KitWidget& t = m.layouts.back().widgets[0];
    EXPECT_EQ(t.properties[0], (std::pair<std::string, std::string>("Text", "two words")));
    EXPECT_EQ(t.properties[1], (std::pair<std::string, std::string>("FontName", "")));
    EXPECT_EQ(m.layouts.back().widgets[1].className, "Particle Source");
    EXPECT_EQ(m.animations[0].tracks["t|Text"][0].value, " padded ");
}

TEST(ContentKit, StripRepeatsEachLabelIntoFramesSideBySide)
{
    Manifests m;
    std::string error;
    ASSERT_TRUE(ParseManifest("strip s\\wheel 20 30 2 7 8 9\n", "s.kit", m, error)) << error;
    ASSERT_EQ(m.images.size(), 1u);
    EXPECT_EQ(m.images[0].frames, (std::vector<std::string>{"7", "7", "8", "8", "9", "9"}));
    EXPECT_EQ(m.images[0].width, 120);
    EXPECT_EQ(m.images[0].height, 30);
}

TEST(ContentKit, LayoutsOfOnePathFromSeveralManifestsBecomeOne)
{
    gvtest::TempDir kits;
    std::error_code ec;
    fs::create_directories(kits.Path() / "a", ec);
    gvtest::WriteFile(kits.Path() / "a" / "one.kit",
                      "layout screen\\inventory\\layout.xml\nwidget Bitmap inventory_a 0 0 9 9\n"
                      "widget Bitmap inventory_shared 0 0 9 9\n");
    gvtest::WriteFile(kits.Path() / "two.kit",
                      "layout Screen\\Inventory\\layout.xml\nwidget Bitmap inventory_shared 0 0 9 9\n"
                      "widget Bitmap inventory_b 0 0 9 9\n");
    Manifests m;
    std::string error;
    ASSERT_TRUE(ReadManifestFolder(kits.Path().string(), m, error)) << error;
    ASSERT_EQ(m.layouts.size(), 1u);
    std::vector<std::string> names;
    for (const KitWidget& w : m.layouts[0].widgets)
        names.push_back(w.name);
    EXPECT_EQ(names, (std::vector<std::string>{"inventory_a", "inventory_shared", "inventory_b"}));
    gvtest::TempDir out;
    EXPECT_TRUE(WriteDataFolder(m, out.Path().string(), error)) << error;

    // The same name with another class is still two widgets, which the writer refuses.
    gvtest::WriteFile(kits.Path() / "three.kit", "layout screen\\inventory\\layout.xml\nwidget TextLabel inventory_a\n");
    Manifests clash;
    ASSERT_TRUE(ReadManifestFolder(kits.Path().string(), clash, error)) << error;
    EXPECT_FALSE(WriteDataFolder(clash, out.Path().string(), error));
    EXPECT_NE(error.find("declared twice"), std::string::npos) << error;
}

TEST(ContentKit, ALaterDeclaredWidgetDrawsAboveAnEarlierOneUnlessAZOrderSaysOtherwise)
{
    // Names sort against the declaration order on purpose: the background's name sorts last.
    Manifests m;
    std::string error;
    ASSERT_TRUE(ParseManifest("layout screen\\order\\layout.xml\n"
                              "widget Screen Screen\n"
                              "widget Bitmap zz_back 0 0 100 100\n"
                              "widget Bitmap mm_picture 10 10 20 20\n"
                              "widget Bitmap aa_spot 10 10 20 20\n"
                              "widget Bitmap bb_floor 0 0 100 100\n"
                              "    zOrder 0\n"
                              "widget Bitmap cc_child 0 0 5 5\n"
                              "    @parent mm_picture\n",
                              "order.kit", m, error))
        << error;
    gvtest::TempDir out;
    ASSERT_TRUE(WriteDataFolder(m, out.Path().string(), error)) << error;
    const std::string path = DataPath(out.Path().string(), "screen\\order\\layout.xml");

    // The file lists the widgets as they were declared.
    TiXmlDocument doc;
    ASSERT_TRUE(doc.LoadFile(path.c_str()));
    std::vector<std::string> listed;
    for (const TiXmlElement* e = doc.FirstChildElement("WidgetLayout")->FirstChildElement("Widget"); e;
         e = e->NextSiblingElement("Widget"))
        listed.push_back(e->Attribute("name"));
    EXPECT_EQ(listed, (std::vector<std::string>{"Screen", "zz_back", "mm_picture", "aa_spot", "bb_floor", "cc_child"}));

    // Loaded as the game loads it, the later-declared widget lies above the earlier one.
    struct App : Fw::AppBase {
        App()
        {
            commandLineParsed = true;
            useLoadingThread = false;
            width = 1024;
            height = 768;
        }
        void OnFrame() override {}
    } app;
    hxInit(&app, false);
    ASSERT_TRUE(hxManager::Get()->LoadLayout(path, true));
    auto find = [](const char* name) { return hxManager::Get()->FindWidget(name)->GetFwWidget(); };
    Fw::Widget* back = find("zz_back");
    ASSERT_NE(back->parent, nullptr);
    const auto& drawn = back->parent->children; // drawn first to last, hit last to first
    auto place = [&](Fw::Widget* w) { return std::distance(drawn.begin(), std::find(drawn.begin(), drawn.end(), w)); };
    EXPECT_LT(place(back), place(find("mm_picture")));
    EXPECT_LT(place(find("mm_picture")), place(find("aa_spot")));
    EXPECT_LT(place(find("bb_floor")), place(back)) << "an explicit zOrder still counts";
    EXPECT_EQ(find("cc_child")->parent, find("mm_picture")) << "a parent comes before its children";
    hxShutdown();
}

TEST(ContentKit, InterfaceLayoutsLieInTheirBandsAndCutScenesTakeEveryClick)
{
    Manifests m;
    std::string error;
    ASSERT_TRUE(ParseManifest("layout screen\\Screen_99\\layout.xml\n"
                              "widget Bitmap s_back 0 0 1024 768\n"
                              "widget Bitmap s_spot 10 10 20 20\n"
                              "    zOrder 45\n"
                              "layout screen\\map\\map_99\\layout.xml\n"
                              "widget Bitmap m_back 0 0 600 500\n"
                              "widget Bitmap m_pin 10 10 20 20\n"
                              "    zOrder 2\n"
                              "layout screen\\Trailer_99\\layout.xml\n"
                              "widget Bitmap t_picture 112 84 800 500\n"
                              "layout screen\\Trailer_98\\layout.xml\n"
                              "widget Bitmap TrailerClickField 0 0 1024 700\n",
                              "bands.kit", m, error))
        << error;
    gvtest::TempDir out;
    ASSERT_TRUE(WriteDataFolder(m, out.Path().string(), error)) << error;
    // zOrder and rectangle of each widget as the file holds them.
    auto widgets = [&](const char* layout) {
        std::map<std::string, std::pair<int, int>> found; // name -> (zOrder, Height)
        TiXmlDocument doc;
        EXPECT_TRUE(doc.LoadFile(DataPath(out.Path().string(), layout).c_str()));
        const TiXmlElement* root = doc.FirstChildElement("WidgetLayout");
        for (const TiXmlElement* e = root ? root->FirstChildElement("Widget") : nullptr; e;
             e = e->NextSiblingElement("Widget")) {
            int z = 0, height = 0;
            if (const TiXmlElement* p = e->FirstChildElement("zOrder"))
                z = std::atoi(p->Attribute("value"));
            if (const TiXmlElement* p = e->FirstChildElement("Height"))
                height = std::atoi(p->Attribute("value"));
            found[e->Attribute("name")] = {z, height};
        }
        return found;
    };
    auto scene = widgets("screen\\Screen_99\\layout.xml");
    EXPECT_EQ(scene["s_back"].first, 1) << "a scene keeps its own zOrders";
    EXPECT_EQ(scene["s_spot"].first, 45);
    auto map = widgets("screen\\map\\map_99\\layout.xml");
    EXPECT_EQ(map["m_back"].first, 140);
    EXPECT_EQ(map["m_pin"].first, 141) << "an own zOrder counts from the band";
    auto cut = widgets("screen\\Trailer_99\\layout.xml");
    ASSERT_EQ(cut.count(kCutSceneClickField), 1u);
    EXPECT_EQ(cut[kCutSceneClickField], std::make_pair(140, 768));
    EXPECT_EQ(cut["t_picture"].first, 140);
    auto own = widgets("screen\\Trailer_98\\layout.xml");
    EXPECT_EQ(own.size(), 1u) << "a layout's own click field is kept, not doubled";
    EXPECT_EQ(own[kCutSceneClickField].second, 700);
}

// Every widget of the layouts the build wrote, as the files hold them (no loader ranks them
// here, as none does in the editor): inside its layout's band of the window order, and a
// layout that keeps its own order under the interface, at the zoom frames' close controls
// at most.
TEST(ContentKit, EveryWrittenWidgetLiesInItsLayoutsBand)
{
    const fs::path data = GV_DATA_DIR;
    std::vector<std::string> outside;
    int layouts = 0;
    for (const auto& e : fs::recursive_directory_iterator(data)) {
        if (!e.is_regular_file() || e.path().extension() != ".xml")
            continue;
        TiXmlDocument doc;
        if (!doc.LoadFile(e.path().string().c_str()))
            continue;
        const TiXmlElement* root = doc.FirstChildElement("WidgetLayout");
        if (!root)
            continue;
        ++layouts;
        std::string key = fs::relative(e.path(), data).generic_string();
        std::replace(key.begin(), key.end(), '/', '\\');
        const ui::LayoutBand* row = ui::FindLayoutBand(key);
        const int low = row ? row->low : INT_MIN, high = row ? row->high : ui::kZCloseField;
        for (const TiXmlElement* w = root->FirstChildElement("Widget"); w; w = w->NextSiblingElement("Widget")) {
            const TiXmlElement* z = w->FirstChildElement("zOrder");
            const char* cls = w->Attribute("class");
            if (!z || !z->Attribute("value") || (cls && std::string(cls) == "Screen"))
                continue;
            const int zOrder = std::atoi(z->Attribute("value"));
            if (zOrder < low || zOrder > high)
                outside.push_back(key + ": " + (w->Attribute("name") ? w->Attribute("name") : "?") + " at " +
                                  std::to_string(zOrder) + ", outside " + (row ? std::to_string(low) : "its own order") +
                                  ".." + std::to_string(high));
        }
    }
    EXPECT_GT(layouts, 100);
    EXPECT_EQ(outside, std::vector<std::string>());
}

TEST(ContentKit, SoundsDecodeAsTheEngineReadsThem)
{
    const std::vector<uint8_t> ogg = MakeOggImage(0.5, 7);
    ASSERT_GE(ogg.size(), kSndWavHeaderBytes);
    const uint32_t pcm = SndHeaderDataSize(*reinterpret_cast<const SndWavHeader*>(ogg.data()));
    EXPECT_EQ(pcm, uint32_t(22050 / 2) * 2);
    ASSERT_GT(ogg.size(), 44u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(ogg.data() + 44), 4), "OggS");
    std::vector<uint8_t> wav(pcm + 44);
    DecodeOggToWav(wav.size(), wav.data(), ogg.data(), ogg.size());
    double energy = 0.0;
    for (size_t i = 44; i + 1 < wav.size(); i += 2)
        energy += std::abs(double(int16_t(wav[i] | wav[i + 1] << 8)));
    EXPECT_GT(energy / double(pcm / 2), 100.0) << "the tone survives encoding";

    const std::vector<uint8_t> pcmImage = MakeWavImage(0.25, 7);
    ASSERT_EQ(pcmImage.size(), 44u + size_t(22050 / 4) * 2);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(pcmImage.data()), 4), "RIFF");
}

// Voice lines and cut-scene music are written in the format their stream is opened with
// (44100 Hz, 16 bits; the intros' lines and cut-scene music in stereo, other lines mono),
// header and Ogg stream alike, so they play as they are; other sounds keep the small format.
TEST(ContentKit, VoicesAndCutSceneMusicAreWrittenAsTheirStreamsOpen)
{
    Manifests m;
    std::string error;
    ASSERT_TRUE(ParseManifest("sound sounds\\voices\\LANG00\\intro1.ogg 0.5\n"
                              "sound sounds\\voices\\LANG00\\x_02_1_1.ogg 0.5\n"
                              "sound sounds\\voices\\LANG00\\anim_30_Black_widow.ogg 0.5\n"
                              "sound sounds\\trailer\\Trailer1.ogg 0.5\n"
                              "sound music\\menu.ogg 0.5\n",
                              "sounds.kit", m, error))
        << error;
    gvtest::TempDir out;
    ASSERT_TRUE(WriteDataFolder(m, out.Path().string(), error)) << error;
    const struct {
        const char* file;
        uint32_t rate;
        int channels;
    } rows[] = {
        {"sounds\\voices\\LANG00\\intro1.ogg", 44100, 2},
        {"sounds\\voices\\LANG00\\x_02_1_1.ogg", 44100, 1},
        {"sounds\\voices\\LANG00\\anim_30_Black_widow.ogg", 44100, 1},
        {"sounds\\trailer\\Trailer1.ogg", 44100, 2},
        {"music\\menu.ogg", 22050, 1},
    };
    for (const auto& r : rows) {
        const std::string bytes = gvtest::ReadFile(DataPath(out.Path().string(), r.file));
        const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
        const SndSoundInfo info = SndProbeSound(data, bytes.size());
        ASSERT_TRUE(info.Playable()) << r.file << ": " << info.error;
        EXPECT_EQ(int(info.form), int(SndForm::OggWithHeader)) << r.file;
        EXPECT_EQ(info.sampleRate, r.rate) << r.file << ": the Ogg stream";
        EXPECT_EQ(info.channels, r.channels) << r.file;
        const snd::WavLayout h = snd::ReadWavLayout(*SndMemoryBytes(data, bytes.size()));
        EXPECT_EQ(h.rate, r.rate) << r.file << ": the header";
        EXPECT_EQ(h.channels, r.channels) << r.file;
        EXPECT_EQ(h.bits, 16) << r.file;
        EXPECT_NEAR(info.Seconds(), 0.5, 0.001) << r.file << ": the header's length";
    }
}

// A close field's mask takes clicks everywhere but over its frame; the extras the game
// copies out are what their names say: a ".jpg" holds JPEG data, an ".mp3" MPEG audio frames.
TEST(ContentKit, MasksAreClearInTheirHoleAndExtrasHoldWhatTheirNamesSay)
{
    Manifests m;
    std::string error;
    ASSERT_TRUE(ParseManifest("mask s\\field 40 30 10 5 20 15 0 25 5 5\n"
                              "image e\\wall.jpg 64 48 Wall\n"
                              "sound e\\track.mp3 1\n",
                              "extras.kit", m, error))
        << error;
    gvtest::TempDir out;
    ASSERT_TRUE(WriteDataFolder(m, out.Path().string(), error)) << error;

    const std::string png = gvtest::ReadFile(DataPath(out.Path().string(), "s\\field.png"));
    std::unique_ptr<ImageLib::Image> mask(
        ImageLib::DecodePNG(reinterpret_cast<const uint8_t*>(png.data()), png.size()));
    ASSERT_TRUE(mask);
    ASSERT_EQ(std::make_pair(mask->width, mask->height), std::make_pair(40, 30));
    auto alpha = [&](int x, int y) { return mask->bits[size_t(y) * 40 + size_t(x)] >> 24; };
    const struct {
        int x, y;
        uint32_t alpha;
    } points[] = {{0, 0, 255},  {9, 10, 255}, {10, 5, 0}, {29, 19, 0}, {30, 19, 255},
                  {20, 20, 255}, {39, 29, 255}, {0, 25, 0}, {4, 29, 0}, {5, 29, 255}, {4, 24, 255}};
    for (const auto& p : points)
        EXPECT_EQ(alpha(p.x, p.y), p.alpha) << p.x << "," << p.y;

    const std::string jpeg = gvtest::ReadFile(DataPath(out.Path().string(), "e\\wall.jpg"));
    ASSERT_GT(jpeg.size(), 4u);
    EXPECT_EQ(jpeg.substr(0, 2), "\xFF\xD8") << "no JPEG start";
    EXPECT_EQ(jpeg.substr(jpeg.size() - 2), "\xFF\xD9") << "no JPEG end";

    const std::string mp3 = gvtest::ReadFile(DataPath(out.Path().string(), "e\\track.mp3"));
    ASSERT_EQ(mp3.size() % 417, 0u);
    EXPECT_GE(mp3.size() / 417 * 1152, 44100u) << "shorter than asked";
    for (size_t at = 0; at < mp3.size(); at += 417)
        ASSERT_EQ(mp3.substr(at, 2), "\xFF\xFB") << "no frame header at " << at;
}

TEST(ContentKit, PlainFilesKeepTheirBodyAsWritten)
{
    const struct {
        const char* manifest;
        const char* path;
        const char* bytes;
    } cases[] = {
        // A cut-scene's phrase list: id, text, voice, an empty separator line; the blank
        // separator inside the body stays, the trailing one and the comment after go.
        {"file screen\\Trailer_x\\text\n"
         "    1\n    \"Who's there?\" # not a comment\n    voice1.ogg\n\n    2\n    Nobody.\n    voice2.ogg\n\n"
         "# the next directive ends the body\n"
         "ini game.ini Game Language 0\n",
         "screen/Trailer_x/text",
         "1\n\"Who's there?\" # not a comment\nvoice1.ogg\n\n2\nNobody.\nvoice2.ogg\n"},
        // Deeper lines keep what lies beyond the first line's indentation; shallower lose
        // all of theirs; trailing blanks and carriage returns of the manifest go.
        {"file a\\b.txt\n\t\tfirst\r\n\t\t  second\n\tthird\n", "a/b.txt", "first\n  second\nthird\n"},
        {"file empty.txt\nfile next.txt\n  x\n", "empty.txt", ""},
    };
    for (const auto& c : cases) {
        Manifests m;
        std::string error;
        m.layouts.push_back({});
        ASSERT_TRUE(ParseManifest(c.manifest, "f.kit", m, error)) << error;
        gvtest::TempDir out;
        ASSERT_TRUE(WriteDataFolder(m, out.Path().string(), error)) << error;
        const fs::path written = out.Path() / c.path;
        ASSERT_TRUE(fs::exists(written)) << c.path;
        EXPECT_EQ(gvtest::ReadFile(written), c.bytes) << c.manifest;
    }
}

TEST(ContentKit, RefusesBadFileDirectives)
{
    for (const auto& [manifest, expected] : std::vector<std::pair<std::string, std::string>>{
             {"file\n  x\n", "bad.kit:1: file takes one path"},
             {"file a b\n", "bad.kit:1: file takes one path"},
             {"file a.txt\n  x\nfile a.txt\n", "bad.kit:3: file 'a.txt' declared twice (first at bad.kit:1)"},
             {"file a.txt\n  x\nini g.ini S K V\n  stray\n", "bad.kit:4: indented line outside"},
         }) {
        const std::string error = Refusal(manifest);
        EXPECT_EQ(error.rfind(expected, 0), 0u) << manifest << "\ngave: " << error;
    }
}

// Every text widget of every manifest prints in a declared font and its text, as loc.xml
// gives it, fits its box once wrapped: no row wider than the box, no more rows than the box
// is high. A label without a font draws nothing, and an unwrapped text runs past the window.
TEST(ContentKit, EveryTextWidgetHasAFontAndItsTextFitsItsBoxOnceWrapped)
{
    Manifests m;
    std::string error;
    ASSERT_TRUE(ReadManifestFolder(GV_CONTENT_DIR, m, error)) << error;
    // The build's data folder is the kit's output of these manifests (the test above).
    const std::string data = GV_DATA_DIR;
    std::map<std::pair<std::string, std::string>, std::string> english;
    for (const KitText& t : m.texts)
        english[{t.section, t.key}] = t.english.empty() ? t.key : t.english;

    FontApp app;
    BuildFileIndex(data + "/");
    std::map<std::string, std::unique_ptr<Fw::ImageFont>> fonts;
    int labels = 0;
    for (const KitLayout& layout : m.layouts)
        for (const KitWidget& w : layout.widgets) {
            if (w.className != "TextLabel")
                continue;
            ++labels;
            std::string fontName, text;
            bool wrapping = false;
            float scale = 1.0f;
            for (const auto& [name, value] : w.properties) {
                if (name == "FontName")
                    fontName = value;
                else if (name == "Text")
                    text = value;
                else if (name == "Wrapping")
                    wrapping = value != "0";
                else if (name == "FontScale")
                    scale = std::stof(value);
            }
            const std::string where = w.file + ":" + std::to_string(w.line) + ": " + w.name;
            ASSERT_FALSE(fontName.empty()) << where;
            auto& font = fonts[fontName];
            if (!font)
                font = std::make_unique<Fw::ImageFont>(fontName, &app);
            ASSERT_GT(font->GetHeight(), 0) << where << ": font " << fontName << " did not load";
            EXPECT_TRUE(wrapping) << where << ": the text does not wrap";
            if (auto it = english.find({hxText::LayoutSection(layout.path), text}); it != english.end())
                text = it->second;
            // The label's own check (GV_LOC_OVERFLOWS); a text the game sets later is checked
            // where it is set.
            font->SetScale(scale);
            if (!text.empty()) {
                EXPECT_EQ(hxText::Overflow(font.get(), text, w.width, w.height, float(font->GetHeight()) * scale, wrapping),
                          "")
                    << where << ": \"" << text << "\" does not fit its box";
            }
        }
    FreeFileIndex();
    EXPECT_GT(labels, 100);
}

// The kit's fonts hold a folder per language it serves, each drawing its column's code page:
// in language 1 (Russian, code page 1251) the byte 0xC6 is a Cyrillic letter, in language 0
// (code page 1252) a Latin one; an ASCII letter is the same in both. A language without its
// folder draws no text at all.
TEST(ContentKit, FontsDrawTheCodePageOfEachLanguage)
{
    FontApp app;
    BuildFileIndex(std::string(GV_DATA_DIR) + "/");
    const uint8_t keep = gLocTable.language;
    // The pixels of a text drawn in the font, as the game draws it in that language.
    const auto drawn = [&app](int language, const std::string& text) {
        gLocTable.language = uint8_t(language);
        Fw::ImageFont font("fonts\\DaisyRegular12.txt", &app);
        EXPECT_GT(font.GetHeight(), 0) << "language " << language << ": the font did not load";
        EXPECT_GT(font.MeasureText(text), 0) << "language " << language << ": \"" << text << "\" has no width";
        Fw::MemoryImage image;
        image.Allocate(64, 32);
        std::fill(image.GetPixels(), image.GetPixels() + 64 * 32, 0u);
        Fw::Graphics gfx(&image);
        gfx.font = &font;
        gfx.color = Fw::Color(255, 255, 255, 255);
        gfx.DrawText(text, 2, 2 + font.GetAscent());
        return std::vector<uint32_t>(image.GetPixels(), image.GetPixels() + 64 * 32);
    };
    const std::vector<uint32_t> blank(64 * 32, 0u);
    for (const std::string& text : {std::string("\xC6"), std::string("\xEB"), std::string("A")}) {
        const std::vector<uint32_t> latin = drawn(0, text), cyrillic = drawn(1, text);
        EXPECT_NE(latin, blank) << text;
        EXPECT_NE(cyrillic, blank) << text;
        if (text == "A")
            EXPECT_EQ(latin, cyrillic) << "an ASCII letter looks the same in both code pages";
        else
            EXPECT_NE(latin, cyrillic) << "byte " << int(uint8_t(text[0])) << " draws the same letter in both code pages";
    }
    gLocTable.language = keep;
    FreeFileIndex();
}

// Every placeholder picture the kit writes prints its whole name, or its button's caption,
// inside its frame: no line wider than the room there, no more lines than its height holds,
// broken only where a name breaks (a word only when nothing else fits). A small mark whose
// name fits no way shows its end, one too small for a letter nothing; a button whose caption
// label lies on it leaves its face plain.
TEST(ContentKit, EveryPlaceholderPicturesTextFitsItsPanel)
{
    Manifests m;
    std::string error;
    ASSERT_TRUE(ReadManifestFolder(GV_CONTENT_DIR, m, error)) << error;
    FontApp app;
    PanelLettering letters(&app);
    auto withoutBlanks = [](std::string s) {
        s.erase(std::remove(s.begin(), s.end(), ' '), s.end());
        return s;
    };
    std::map<std::string, std::string> shown; // picture -> its text, lines joined by '/'
    int panels = 0, blank = 0, plain = 0, tails = 0;
    for (const KitImage& im : PlaceholderImages(m)) {
        if (im.plainFace) {
            ++plain;
            continue;
        }
        std::vector<std::pair<std::string, int>> faces; // label, panel width
        if (im.frames.empty())
            faces.emplace_back(im.label, im.width);
        for (const std::string& frame : im.frames)
            faces.emplace_back(frame, im.width / int(im.frames.size()));
        for (const auto& [label, width] : faces) {
            ++panels;
            const int points =
                im.backdrop ? PanelLettering::kBackdropPoints : PanelLettering::PanelPoints(im.height);
            const PanelLettering::Text text = letters.Fit(label, width, im.height, points);
            const std::string where = im.path + " (" + std::to_string(width) + " x " +
                                      std::to_string(im.height) + ") \"" + label + "\"";
            if (text.lines.empty()) {
                ++blank;
                // Only a panel without room for a letter (or a picture without a label) is blank.
                EXPECT_TRUE(withoutBlanks(label).empty() || width < 24 || im.height < 14) << where;
                continue;
            }
            EXPECT_GE(text.points, PanelLettering::kMinPoints) << where;
            EXPECT_LE(text.points, points) << where;
            std::string joined;
            for (const std::string& line : text.lines) {
                EXPECT_LE(letters.Font(text.points).MeasureText(line), PanelLettering::InnerWidth(width))
                    << where << ": the line \"" << line << "\" is wider than the panel";
                joined += (joined.empty() ? "" : "/") + line;
            }
            EXPECT_LE(int(text.lines.size()) * text.lineHeight, PanelLettering::InnerHeight(im.height)) << where;
            std::string whole;
            for (const std::string& line : text.lines)
                whole += line;
            const std::string all = withoutBlanks(label), drawn = withoutBlanks(whole);
            if (drawn != all) {
                // Too long for any size: its end, from a break on.
                ++tails;
                EXPECT_TRUE(all.size() > drawn.size() && all.ends_with(drawn)) << where << ": shows \"" << joined << "\"";
                EXPECT_TRUE(width < 64 || im.height < 24) << where << ": a panel this large shows all of its name";
            }
            shown[im.path] = joined;
        }
    }
    EXPECT_GT(panels, 2000);
    EXPECT_GT(plain, 2);
    // Only sparkles and other small marks (about one picture in nine) show less than their
    // whole name.
    EXPECT_LT(blank + tails, panels / 8) << blank << " blank, " << tails << " shortened of " << panels;
    // Items of the bar read as themselves, the dialogs' buttons by their captions.
    const std::map<std::string, std::string> expected = {
        {"screen\\inventory\\inventory_corkscrew.png", "inventory_/corkscrew"},
        {"screen\\inventory\\inventory_silver_flower.png", "inventory_/silver_/flower"},
        {"screen\\Difficulty\\difficulty_back_button.png", "Back"},
        {"screen\\Intro2\\INTRO2_skip.png", "Skip"},
        {"screen\\extras_screen\\EXTRAS_Button_Music.png", "Music"},
        {"screen\\guide\\page_000\\guide_contents.png", "Contents"},
        {"screen\\zoomframe\\global_zoom_frame_close_button2.png", "Close"},
        {"screen\\miniZoomFrame\\global_minizoom_close_button.png", "Close"},
        {"screen\\ZoomFrame3\\GUIDE_ZOOM_close_mark.png", "Close"},
    };
    for (const auto& [picture, text] : expected)
        EXPECT_EQ(shown[picture], text) << picture;
    // No name shows where it would lie on another or half under a control: the label on a
    // button is its caption, a stack of one control's states names its place once, a
    // backdrop's corner taken by a control leaves the name out, and an unchecked box is blank.
    for (const char* picture : {"screen\\Difficulty\\difficulty_OK_button.png", "screen\\Login\\Login_button_ok.png",
                                "screen\\GameMenu\\GAMEMENU_L_book_highlight.png",
                                "screen\\GameMenu\\GAMEMENU_R_MAP_button_img.png",
                                "screen\\GameMenu\\GAMEMENU_L_back_up.png", "screen\\Options\\checkbox_off.png"})
        EXPECT_EQ(shown.count(picture), 0u) << picture << " shows \"" << shown[picture] << "\"";
    EXPECT_EQ(shown["screen\\GameMenu\\GAMEMENU_L_book.png"], "GAMEMENU_/L_book");
}

// A panel as large as a background is opaque, as background art is; a smaller one lets what
// lies below show through a little.
TEST(ContentKit, BackgroundSizedPanelsAreOpaque)
{
    Manifests m;
    std::string error;
    m.layouts.push_back({});
    ASSERT_TRUE(ParseManifest("image s\\back 1024 640 Back\nimage s\\icon 140 120 Icon\n", "s.kit", m, error))
        << error;
    gvtest::TempDir out;
    ASSERT_TRUE(WriteDataFolder(m, out.Path().string(), error)) << error;
    BuildFileIndex(out.Path().string()); // the image readers open through the file index
    for (const auto& [file, alpha] : {std::pair<std::string, uint32_t>{"back.png", 255}, {"icon.png", 220}}) {
        fs::path path;
        for (const auto& e : fs::recursive_directory_iterator(out.Path()))
            if (e.path().filename() == file)
                path = e.path();
        std::unique_ptr<ImageLib::Image> img(ImageLib::ReadPNGImage(path.string()));
        ASSERT_TRUE(img) << file << " at " << path << ": " << ImageLib::LastError();
        // Inside the frame, above the label.
        EXPECT_EQ(img->bits[size_t(4) * size_t(img->width) + 4] >> 24, alpha) << file;
    }
    FreeFileIndex();
}

// Every cut-scene shows its text, a scene's and the game's three stand-alone ones
// ("screen\\Trailer1" to 3) alike: its folder has a phrase list, each phrase's number names a
// picture widget and a "Phrase" label of the cut-scene's layout, its voice is a sound of the
// voices folder and its text a common text. Without the list the cut-scene ends as soon as
// its start animation has played.
TEST(ContentKit, EveryCutSceneHasPhrasesWithTheirWidgetsVoiceAndText)
{
    Manifests m;
    std::string error;
    ASSERT_TRUE(ReadManifestFolder(GV_CONTENT_DIR, m, error)) << error;
    auto lower = [](std::string s) {
        std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        return s;
    };
    std::map<std::string, const KitFile*> files;
    for (const KitFile& f : m.files)
        files[lower(f.path)] = &f;
    std::set<std::string> sounds, texts;
    for (const KitSound& s : m.sounds)
        sounds.insert(lower(s.path));
    // A phrase's row sits in the section the export files it under, so the export keeps it.
    for (const KitText& t : m.texts)
        texts.insert(t.section + "|" + t.key);
    const std::string prefix = "screen\\trailer", suffix = "\\layout.xml";
    int cutScenes = 0;
    std::set<std::string> standAlone;
    for (const KitLayout& layout : m.layouts) {
        const std::string path = lower(layout.path);
        if (path.rfind(prefix, 0) != 0 || path.size() <= suffix.size() ||
            path.compare(path.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        ++cutScenes;
        const std::string folder = path.substr(0, path.size() - suffix.size());
        if (folder.find('_') == std::string::npos)
            standAlone.insert(folder);
        SCOPED_TRACE(layout.path);
        auto it = files.find(folder + "\\text");
        ASSERT_NE(it, files.end()) << "no phrase list";
        std::set<std::string> widgets;
        for (const KitWidget& w : layout.widgets)
            widgets.insert(w.name);
        std::istringstream body(it->second->text);
        std::string id, text, voice, separator;
        int phrases = 0;
        while (std::getline(body, id) && std::getline(body, text)) {
            std::getline(body, voice);
            std::getline(body, separator);
            ++phrases;
            EXPECT_TRUE(widgets.count(id)) << "phrase " << id << " has no picture widget";
            EXPECT_TRUE(widgets.count("Phrase" + id)) << "phrase " << id << " has no label";
            EXPECT_TRUE(sounds.count(lower("sounds\\voices\\LANG00\\" + voice))) << "no voice " << voice;
            EXPECT_TRUE(texts.count(LocTrailerSection(folder + "\\text") + "|" + text))
                << "no text \"" << text << "\" in " << LocTrailerSection(folder + "\\text");
        }
        EXPECT_GT(phrases, 0);
    }
    EXPECT_GE(cutScenes, 41);
    EXPECT_EQ(standAlone, (std::set<std::string>{"screen\\trailer1", "screen\\trailer2", "screen\\trailer3"}));
}

// A cut-scene plays over whatever scene called it: each of its text labels stands wholly on an
// opaque picture of its own layout, declared before it and shown with it (always, or as the
// phrase's own picture), so no scene's pictures or names show through the text. A picture
// draws no pixel of its own last column and row, so it reaches one further than the label.
TEST(ContentKit, EveryCutScenesTextStandsOnAnOpaqueGroundOfItsOwn)
{
    Manifests m;
    std::string error;
    ASSERT_TRUE(ReadManifestFolder(GV_CONTENT_DIR, m, error)) << error;
    auto lower = [](std::string s) {
        std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        return s;
    };
    std::set<std::string> opaque; // the placeholder pictures written without see-through texels
    for (const KitImage& im : PlaceholderImages(m))
        if (!im.mask && im.frames.empty() && (im.backdrop || (im.width >= 1024 && im.height >= 440)))
            opaque.insert(lower(im.path));
    auto has = [](const KitWidget& w, const char* property, const char* value) {
        return std::any_of(w.properties.begin(), w.properties.end(),
                           [&](const auto& p) { return p.first == property && p.second == value; });
    };
    int labels = 0;
    for (const KitLayout& layout : m.layouts) {
        if (!IsCutSceneLayout(layout.path))
            continue;
        SCOPED_TRACE(layout.path);
        const std::string folder = lower(layout.path.substr(0, layout.path.rfind('\\') + 1));
        for (size_t i = 0; i < layout.widgets.size(); ++i) {
            const KitWidget& label = layout.widgets[i];
            if (label.className != "TextLabel" || !label.hasRect)
                continue;
            ++labels;
            const std::string phrase = label.name.rfind("Phrase", 0) == 0 ? label.name.substr(6) : std::string();
            const bool grounded = std::any_of(layout.widgets.begin(), layout.widgets.begin() + std::ptrdiff_t(i),
                                              [&](const KitWidget& g) {
                // Its own placeholder (no other image), in no colour of its own.
                return g.className == "Bitmap" && g.hasRect && (!has(g, "Visible", "0") || g.name == phrase) &&
                       !std::any_of(g.properties.begin(), g.properties.end(),
                                    [](const auto& p) { return p.first == "Image" || p.first == "Color"; }) &&
                       opaque.count(folder + lower(g.name) + ".png") && g.left <= label.left &&
                       g.top <= label.top && g.left + g.width - 1 >= label.left + label.width &&
                       g.top + g.height - 1 >= label.top + label.height;
            });
            EXPECT_TRUE(grounded) << label.name << " lies on no opaque picture of its cut-scene";
        }
    }
    EXPECT_GE(labels, 41);
}

// A folder link planted in the output folder (by a stale checkout, a careless script or an
// attacker) would take every file below it elsewhere: the kit refuses such a folder part,
// as the screen packer does, and writes nothing outside. So is a name that climbs out.
TEST(ContentKit, NothingIsWrittenThroughAFolderLinkInTheOutputOrOutOfIt)
{
    const struct {
        const char* link; // the planted folder link, below the output folder ("" none)
        const char* manifest;
    } cases[] = {
        {"screen", "file screen\\a\\text\n  x\n"},
        {"screen/a", "image screen\\a\\pic 8 8 pic\n"},
        {"screen", "layout screen\\b\\layout.xml\nwidget Bitmap b_pic 0 0 10 10\n"},
        {"sounds", "sound sounds\\x.ogg 0.1\n"},
        {"fonts/LANG0", "font fonts\\F.txt 12 DejaVu Sans\n"},
        {"cfg", "ini cfg\\game.ini Game Language 0\n"},
        {"", "file ..\\escaped.txt\n  x\n"},
        {"", "file screen\\..\\..\\escaped.txt\n  x\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.manifest);
        gvtest::TempDir root;
        const fs::path out = root.Path() / "out", outside = root.Path() / "outside";
        fs::create_directories(out);
        fs::create_directories(outside);
        if (*c.link) {
            fs::create_directories((out / c.link).parent_path());
            fs::create_directory_symlink(outside, out / c.link);
        }
        Manifests m;
        std::string error;
        m.layouts.push_back({});
        ASSERT_TRUE(ParseManifest(c.manifest, "k.kit", m, error)) << error;
        EXPECT_FALSE(WriteDataFolder(m, out.string(), error));
        EXPECT_NE(error.find(*c.link ? "is a link" : "leaves the output folder"), std::string::npos) << error;
        EXPECT_TRUE(fs::is_empty(outside));
        std::set<std::string> top;
        for (const auto& e : fs::directory_iterator(root.Path()))
            top.insert(e.path().filename().string());
        EXPECT_EQ(top, (std::set<std::string>{"out", "outside"}));
    }
}

// A font line's pattern is matched by fontconfig (the DejaVu faces are the only fonts the
// setup installs) and that face is drawn, bold and italic included; a generic name ("Serif",
// "monospace", "Sans") takes the face the configuration gives it without a word, a family
// that is not installed is a warning naming the face used, and the font file's header names
// the face drawn and its file.
TEST(ContentKit, AFontLineDrawsTheFaceItsPatternMatchesAndWarnsOfAFamilyNotInstalled)
{
    const struct {
        const char* name;
        const char* face;
        const char* used;
    } cases[] = {
        {"Sans", "DejaVu Sans", "\"DejaVu Sans\" Book (DejaVuSans.ttf"},
        {"Serif", "DejaVu Serif", "\"DejaVu Serif\" Book (DejaVuSerif.ttf"},
        {"Mono", "dejavu sans mono", "\"DejaVu Sans Mono\" Book (DejaVuSansMono.ttf"},
        {"Nowhere", "Gravenmoor Nowhere Face", "\"DejaVu Sans\" Book (DejaVuSans.ttf"},
        {"Bold", "DejaVu Sans:bold", "\"DejaVu Sans\" Bold (DejaVuSans-Bold.ttf"},
        {"SansBold", "Sans:bold", "\"DejaVu Sans\" Bold (DejaVuSans-Bold.ttf"},
        {"Italic", "DejaVu Sans:italic", "\"DejaVu Sans\" Oblique (DejaVuSans-Oblique.ttf"},
        {"SerifAlias", "Serif", "\"DejaVu Serif\" Book (DejaVuSerif.ttf"},
        {"MonoAlias", "monospace", "\"DejaVu Sans Mono\" Book (DejaVuSansMono.ttf"},
        {"OpenBold", "Open Sans:bold", "\"DejaVu Sans\" Bold (DejaVuSans-Bold.ttf"},
        // Found by its other family name, "DejaVu Sans Condensed".
        {"Condensed", "DejaVu Sans:condensed", "\"DejaVu Sans\" Condensed (DejaVuSansCondensed.ttf"},
    };
    std::string manifest;
    for (const auto& c : cases)
        manifest += std::string("font fonts\\") + c.name + ".txt 16 " + c.face + "\n";
    Manifests m;
    std::string error;
    m.layouts.push_back({});
    ASSERT_TRUE(ParseManifest(manifest, "f.kit", m, error)) << error;
    EXPECT_EQ(FontFaceWarnings(m),
              (std::vector<std::string>{
                  "font fonts\\Nowhere.txt: the face \"Gravenmoor Nowhere Face\" is not installed; \"DejaVu Sans\" Book "
                  "is used",
                  "font fonts\\OpenBold.txt: the face \"Open Sans\" is not installed; \"DejaVu Sans\" Bold is used"}));
    gvtest::TempDir out;
    ASSERT_TRUE(WriteDataFolder(m, out.Path().string(), error)) << error;
    BuildFileIndex(out.Path().string());

    std::map<std::string, std::string> strips;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = out.Path() / "fonts" / "LANG0";
        const std::string text = gvtest::ReadFile(folder / (std::string(c.name) + ".txt"));
        EXPECT_EQ(text.rfind(std::string("# Placeholder image font made from the system font ") + c.used + ", the match "
                             "of \"" + c.face + "\")",
                             0),
                  0u)
            << text;
        std::unique_ptr<ImageLib::Image> strip(ImageLib::GetImage((folder / (std::string(c.name) + ".png")).string(), false));
        ASSERT_TRUE(strip);
        strips[c.name] = std::string(reinterpret_cast<const char*>(strip->bits),
                                     size_t(strip->width) * size_t(strip->height) * 4) +
                         std::to_string(strip->width);
        // A monospaced face gives every glyph one width.
        const size_t at = text.find("LayerSetCharWidths Main Glyphs (");
        ASSERT_NE(at, std::string::npos);
        std::istringstream widths(text.substr(at + 32, text.find(')', at) - at - 32));
        std::set<int> distinct;
        for (int w = 0; widths >> w;)
            distinct.insert(w);
        EXPECT_EQ(distinct.size() == 1, std::string(c.name).find("Mono") == 0) << distinct.size();
    }
    EXPECT_NE(strips["Serif"], strips["Sans"]);
    EXPECT_NE(strips["Mono"], strips["Sans"]);
    EXPECT_EQ(strips["Nowhere"], strips["Sans"]);
    // The bold and the oblique face are drawn, not the regular one; one face, one strip.
    EXPECT_NE(strips["Bold"], strips["Sans"]);
    EXPECT_NE(strips["Italic"], strips["Sans"]);
    EXPECT_NE(strips["Italic"], strips["Bold"]);
    EXPECT_EQ(strips["SansBold"], strips["Bold"]);
    EXPECT_EQ(strips["OpenBold"], strips["Bold"]);
    EXPECT_EQ(strips["SerifAlias"], strips["Serif"]);
    EXPECT_EQ(strips["MonoAlias"], strips["Mono"]);
    EXPECT_NE(strips["Condensed"], strips["Sans"]);
}

// A face no font line can ask for stops the kit with the file and line.
TEST(ContentKit, AFontLineWhosePatternFontconfigCannotReadStops)
{
    Manifests m;
    std::string error;
    m.layouts.push_back({});
    EXPECT_FALSE(ParseManifest("font fonts\\A.txt 16 DejaVu Sans:weight=heaviest\n", "f.kit", m, error));
    EXPECT_NE(error.find("f.kit:1"), std::string::npos) << error;
    EXPECT_NE(error.find("\"DejaVu Sans:weight=heaviest\" is no fontconfig pattern"), std::string::npos) << error;
}

// The face is found by fontconfig's matching, whatever its name: here fontconfig knows DejaVu
// Serif, as it scans it, by a family name no font package has. The kit run under that set-up
// draws the font line naming that family in it, and warns only of the face that is nowhere.
TEST(ContentKit, AFontLineFindsItsFaceThroughFontconfig)
{
    platform::gdi::HFONT serif = platform::gdi::CreateFontA(-16, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, "DejaVu Serif");
    ASSERT_NE(serif, nullptr);
    const fs::path serifFile = platform::gdi::ResolvedFontFile(serif);
    platform::gdi::DeleteObject(serif);
    ASSERT_EQ(serifFile.filename(), "DejaVuSerif.ttf");

    gvtest::TempDir dir;
    const fs::path conf = dir / "fonts.conf";
    // The last resort is DejaVu Sans, as the system's configuration makes it for any name.
    gvtest::WriteFile(conf, "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n"
                            "  <dir>" + serifFile.parent_path().string() + "</dir>\n"
                            "  <cachedir>" + (dir / "cache").string() + "</cachedir>\n"
                            "  <match target=\"scan\">\n"
                            "    <test name=\"family\"><string>DejaVu Serif</string></test>\n"
                            "    <edit name=\"family\" mode=\"assign\"><string>Velmorath Serif</string></edit>\n"
                            "  </match>\n"
                            "  <match target=\"pattern\">\n"
                            "    <edit name=\"family\" mode=\"append_last\"><string>DejaVu Sans</string></edit>\n"
                            "  </match>\n</fontconfig>\n");
    fs::create_directories(dir / "kit");
    gvtest::WriteFile(dir / "kit" / "fonts.kit", "font fonts\\Renamed.txt 16 Velmorath Serif\n"
                                                 "font fonts\\RenamedBold.txt 16 Velmorath Serif:bold\n"
                                                 "font fonts\\Nowhere.txt 16 Gravenmoor Nowhere Face\n");
    const std::string command = "FONTCONFIG_FILE='" + conf.string() + "' '" GV_CONTENTKIT "' '" +
                                (dir / "kit").string() + "' '" + (dir / "out").string() + "' 2>'" +
                                (dir / "err.txt").string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << gvtest::ReadFile(dir / "err.txt");
    const std::string err = gvtest::ReadFile(dir / "err.txt");
    EXPECT_EQ(err, "contentkit: warning: font fonts\\Nowhere.txt: the face \"Gravenmoor Nowhere Face\" is not "
                   "installed; \"DejaVu Sans\" Book is used\n");
    const fs::path folder = dir / "out" / "fonts" / "LANG0";
    EXPECT_EQ(gvtest::ReadFile(folder / "Renamed.txt").rfind("# Placeholder image font made from the system font "
                                                              "\"Velmorath Serif\" Book (DejaVuSerif.ttf",
                                                              0),
              0u);
    EXPECT_EQ(gvtest::ReadFile(folder / "RenamedBold.txt")
                  .rfind("# Placeholder image font made from the system font \"Velmorath Serif\" Bold "
                         "(DejaVuSerif-Bold.ttf, the match of \"Velmorath Serif:bold\")",
                         0),
              0u);

    // The same strip as DejaVu Serif drawn here, where fontconfig knows it by its own name.
    Manifests m;
    std::string error;
    m.layouts.push_back({});
    ASSERT_TRUE(ParseManifest("font fonts\\Renamed.txt 16 DejaVu Serif\n", "f.kit", m, error)) << error;
    ASSERT_TRUE(WriteDataFolder(m, (dir / "here").string(), error)) << error;
    BuildFileIndex(dir.Path().string());
    std::unique_ptr<ImageLib::Image> there(ImageLib::GetImage((folder / "Renamed.png").string(), false));
    std::unique_ptr<ImageLib::Image> here(
        ImageLib::GetImage((dir / "here" / "fonts" / "LANG0" / "Renamed.png").string(), false));
    ASSERT_TRUE(there && here);
    ASSERT_EQ(there->width, here->width);
    ASSERT_EQ(there->height, here->height);
    EXPECT_EQ(std::memcmp(there->bits, here->bits, size_t(here->width) * size_t(here->height) * 4), 0);
}

// Every glyph of a kit font's pages, drawn by the game's image font alone and after a space,
// is FreeType's own rendering of it at the pen: nothing lost at the edge of its cell, however
// far the face leans past the advance or starts left of the origin, above the line or below
// it. The pen moves by the glyph's advance and the line keeps the system font's height.
TEST(ContentKit, EveryGlyphOfAFontPageDrawsWholeAsFreeTypeRendersIt)
{
    const struct {
        const char* name;
        const char* face;
        int points;
        const char* file; // what fontconfig matches: the face must be there for the test to mean anything
    } faces[] = {
        {"Sans", "DejaVu Sans", 12, "DejaVuSans.ttf"},
        {"SansBold", "DejaVu Sans:bold", 16, "DejaVuSans-Bold.ttf"},
        {"SansOblique", "DejaVu Sans:oblique", 20, "DejaVuSans-Oblique.ttf"},
        {"SansBoldOblique", "DejaVu Sans:bold:oblique", 18, "DejaVuSans-BoldOblique.ttf"},
        {"SerifItalic", "DejaVu Serif:italic", 22, "DejaVuSerif-Italic.ttf"},
        // Outlines in CFF, not TrueType (scripts/setup installs the package).
        {"CabinItalic", "Cabin:italic", 20, "Cabin-Italic.otf"},
        {"CabinBold", "Cabin:bold", 13, "Cabin-Bold.otf"},
    };
    std::string manifest;
    for (const auto& f : faces)
        manifest += std::string("font fonts\\") + f.name + ".txt " + std::to_string(f.points) + " " + f.face + "\n";
    gvtest::TempDir out;
    ASSERT_TRUE(WriteIndexedFonts(manifest, out.Path()));

    FontApp app;
    const uint8_t keepLanguage = gLocTable.language;
    for (const auto& f : faces) {
        SCOPED_TRACE(f.name);
        const platform::gdi::PatternFace match = platform::gdi::MatchFacePattern(f.face);
        ASSERT_EQ(fs::path(match.file).filename(), f.file) << "the face the test needs is not installed";
        const int ppem = (f.points * 96 + 36) / 72; // the points at the screen's 96 dots per inch
        // A character the face lacks is drawn by the face fontconfig gives for it.
        FreeTypeFaces ftFaces(ppem);
        Fw::SysFont drawnBySystem(&app, match.family, f.points, 0, match.weight, match.italic);

        // Room for any glyph around the pen, which stands at (origin, baseline).
        const int size = 4 * ppem, origin = ppem, baseline = 2 * ppem;
        for (const platform::CodePage page : {platform::CodePage::Cp1252, platform::CodePage::Cp1251}) {
            gLocTable.language = page == platform::CodePage::Cp1252 ? 0 : 1;
            SCOPED_TRACE("language " + std::to_string(gLocTable.language));
            Fw::ImageFont font(std::string("fonts\\") + f.name + ".txt", &app);
            ASSERT_GT(font.GetHeight(), 0) << "the font did not load";
            EXPECT_EQ(font.GetHeight(), drawnBySystem.GetHeight() + 2);
            std::vector<std::string> wrong;
            int glyphs = 0;
            // The page's glyphs in one text, each FreeType's at its pen there.
            struct Placed {
                int pen, left, top, width, rows;
                std::vector<uint8_t> coverage;
            };
            std::vector<Placed> line;
            std::string text;
            int pen = 0;
            for (int c = 32; c < 256; ++c) {
                const std::u16string wide = platform::AnsiToWide(std::string(1, char(c)), page);
                if (wide.size() != 1 || (wide[0] >= 0x7F && wide[0] <= 0x9F))
                    continue;
                ++glyphs;
                FT_Face face = ftFaces.Get({match.file, match.index});
                if (FT_Get_Char_Index(face, wide[0]) == 0)
                    face = ftFaces.Get(FaceForCharacter(f.face, wide[0]));
                ASSERT_NE(face, nullptr);
                ASSERT_EQ(FT_Load_Char(face, wide[0], FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP), 0);
                const int advance = int((face->glyph->advance.x + 32) >> 6);
                ASSERT_EQ(FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL), 0);
                const FT_Bitmap& bm = face->glyph->bitmap;
                const int left = face->glyph->bitmap_left, top = face->glyph->bitmap_top;
                Placed placed{pen, left, top, int(bm.width), int(bm.rows), {}};
                for (int row = 0; row < placed.rows; ++row)
                    placed.coverage.insert(placed.coverage.end(), bm.buffer + ptrdiff_t(row) * bm.pitch,
                                           bm.buffer + ptrdiff_t(row) * bm.pitch + placed.width);
                line.push_back(std::move(placed));
                text += char(c);
                pen += std::max(1, advance);
                char name[64];
                std::snprintf(name, sizeof name, "byte 0x%02X (U+%04X)", c, unsigned(wide[0]));
                if (font.MeasureChar(c) != std::max(1, advance))
                    wrong.push_back(std::string(name) + ": advance " + std::to_string(font.MeasureChar(c)) +
                                    ", FreeType's " + std::to_string(advance));
                // Drawn first in its text and after a space, which moves the pen by its width.
                const int space = font.MeasureChar(' ');
                for (const bool afterSpace : {false, true}) {
                    const std::vector<uint8_t> px =
                        DrawnAlpha(font, afterSpace ? std::string(" ") + char(c) : std::string(1, char(c)), size,
                                   size, afterSpace ? origin - space : origin, baseline);
                    int differ = 0, lost = 0, most = 0;
                    for (int y = 0; y < size; ++y)
                        for (int x = 0; x < size; ++x) {
                            const int bx = x - origin - left, by = y - baseline + top;
                            const int want = bx >= 0 && by >= 0 && bx < int(bm.width) && by < int(bm.rows)
                                                 ? bm.buffer[ptrdiff_t(by) * bm.pitch + bx]
                                                 : 0;
                            // On a clear canvas the drawn alpha is the glyph's coverage.
                            const int got = px[size_t(y) * size_t(size) + size_t(x)];
                            differ += got != want;
                            lost += want > 0 && got == 0;
                            most = std::max(most, std::abs(got - want));
                        }
                    if (differ)
                        wrong.push_back(std::string(name) + (afterSpace ? " after a space: " : " alone: ") +
                                        std::to_string(differ) + " pixels differ from FreeType's (by up to " +
                                        std::to_string(most) + "), " +
                                        std::to_string(lost) + " of its ink not drawn");
                }
            }
            EXPECT_GT(glyphs, 190);
            EXPECT_TRUE(wrong.empty()) << wrong.size() << " faults, the first: " << wrong.front();

            // Side by side in one text the cells overlap: no cell's clear part wipes out a
            // neighbour's ink, and nothing is drawn where no glyph has ink. Each pixel is at
            // least the strongest coverage there and at most their sum.
            const int width = pen + 2 * origin;
            std::vector<int> least(size_t(width) * size_t(size), 0), most(least.size(), 0);
            for (const Placed& g : line)
                for (int row = 0; row < g.rows; ++row)
                    for (int col = 0; col < g.width; ++col) {
                        const size_t at = size_t(baseline - g.top + row) * size_t(width) + size_t(origin + g.pen + g.left + col);
                        const int a = g.coverage[size_t(row) * size_t(g.width) + size_t(col)];
                        least[at] = std::max(least[at], a);
                        most[at] = std::min(255, most[at] + a);
                    }
            Fw::MemoryImage image;
            image.Allocate(width, size);
            std::fill(image.GetPixels(), image.GetPixels() + least.size(), 0u);
            {
                Fw::Graphics gfx(&image);
                gfx.font = &font;
                gfx.color = Fw::Color(255, 255, 255, 255);
                gfx.DrawText(text, origin, baseline);
            }
            int wiped = 0, stray = 0, firstWiped = -1;
            for (size_t i = 0; i < least.size(); ++i) {
                const int got = int(image.GetPixels()[i] >> 24);
                if (got < least[i] && wiped++ == 0)
                    firstWiped = int(i % size_t(width)) - origin;
                stray += got > most[i];
            }
            EXPECT_EQ(wiped, 0) << "pixels of the page's text weaker than a glyph's own ink there, the first "
                                << firstWiped << " pixels right of the text's start";
            EXPECT_EQ(stray, 0) << "pixels of the page's text stronger than its glyphs' ink there together";
        }
    }
    gLocTable.language = keepLanguage;
    FreeFileIndex();
}


// Letters a face lacks on a language's page are drawn by the face fontconfig gives for each
// under the same pattern, and one line names the face, the letters and the face that drew
// them: six different letters are six different glyphs with ink, each that face's own, not
// six placeholder cells.
TEST(ContentKit, LettersAFaceLacksAreDrawnByTheFaceFontconfigGivesThemAndNamed)
{
    const struct {
        const char* name;
        const char* face;
        int language;
        std::string letters; // in the language's code page
        const char* file;    // what fontconfig matches: the face must be there for the test to mean anything
        const char* line;    // how the line begins
    } cases[] = {
        // Cabin has no Cyrillic letters: Ж Я Щ Ф Л ю.
        {"Cabin", "Cabin", 1, "\xC6\xDF\xD9\xD4\xCB\xFE", "Cabin-Regular.otf",
         "font fonts\\Cabin.txt, code page 1251: \"Cabin\" Regular lacks "},
        // OpenSymbol has no Latin letters.
        {"Symbol", "OpenSymbol", 0, "AgKxQz", "opens___.ttf",
         "font fonts\\Symbol.txt, code page 1252: \"OpenSymbol\" Regular lacks "},
    };
    std::string manifest;
    for (const auto& c : cases)
        manifest += std::string("font fonts\\") + c.name + ".txt 16 " + c.face + "\n";
    gvtest::TempDir out;
    Manifests m;
    ASSERT_TRUE(WriteIndexedFonts(manifest, out.Path(), &m));
    const std::vector<std::string> warnings = FontFaceWarnings(m);
    FontApp app;
    const uint8_t keepLanguage = gLocTable.language;
    const int ppem = (16 * 96 + 36) / 72, size = 4 * ppem, origin = ppem, baseline = 2 * ppem;
    FreeTypeFaces ftFaces(ppem);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(fs::path(platform::gdi::MatchFacePattern(c.face).file).filename(), c.file)
            << "the face the test needs is not installed";
        const platform::CodePage page = c.language == 1 ? platform::CodePage::Cp1251 : platform::CodePage::Cp1252;
        // One line for the page, naming the face, each letter and the face that drew it.
        std::vector<std::string> lines;
        for (const std::string& w : warnings)
            if (w.rfind(c.line, 0) == 0)
                lines.push_back(w);
        ASSERT_EQ(lines.size(), 1u) << ::testing::PrintToString(warnings);
        const std::u16string wide = platform::AnsiToWide(c.letters, page);
        std::set<std::vector<uint8_t>> distinct;
        gLocTable.language = uint8_t(c.language);
        Fw::ImageFont font(std::string("fonts\\") + c.name + ".txt", &app);
        ASSERT_GT(font.GetHeight(), 0) << "the font did not load";
        for (size_t i = 0; i < wide.size(); ++i) {
            const std::string letter = platform::AnsiToUtf8(c.letters.substr(i, 1), page);
            SCOPED_TRACE(letter);
            const std::pair<std::string, int> by = FaceForCharacter(c.face, wide[i]);
            ASSERT_NE(fs::path(by.first).filename(), c.file);
            FT_Face face = ftFaces.Get(by);
            ASSERT_NE(face, nullptr);
            const std::string family = face->family_name ? face->family_name : "";
            const size_t at = lines[0].find(letter);
            ASSERT_NE(at, std::string::npos) << lines[0];
            EXPECT_NE(lines[0].find(" drawn from \"" + family + "\"", at), std::string::npos) << lines[0];
            const std::vector<uint8_t> drawn = DrawnAlpha(font, c.letters.substr(i, 1), size, size, origin, baseline);
            std::vector<uint8_t> want;
            ASSERT_GE(FreeTypeLine(face, std::u16string(1, wide[i]), size, size, origin, baseline, want), 0);
            EXPECT_NE(InkColumns(drawn, size).first, -1) << "no ink";
            EXPECT_TRUE(drawn == want) << "not " << family << "'s glyph";
            distinct.insert(drawn);
        }
        EXPECT_EQ(distinct.size(), wide.size()) << "letters drawn alike";
    }
    gLocTable.language = keepLanguage;
    FreeFileIndex();
}

// A text through the game's image font is as wide as FreeType sets it in the face, at every
// size: the pen moves by the face's advances and nothing more.
TEST(ContentKit, ATextThroughTheImageFontIsAsWideAsFreeTypeSetsIt)
{
    const struct {
        const char* name;
        int points;
        int ppem;
    } sizes[] = {{"Px8", 6, 8}, {"Px16", 12, 16}, {"Px48", 36, 48}};
    std::string manifest;
    for (const auto& s : sizes)
        manifest += std::string("font fonts\\") + s.name + ".txt " + std::to_string(s.points) + " DejaVu Sans\n";
    gvtest::TempDir out;
    ASSERT_TRUE(WriteIndexedFonts(manifest, out.Path()));
    FontApp app;
    const uint8_t keepLanguage = gLocTable.language;
    gLocTable.language = 0;
    const std::string text = "Velmorath: the lantern's 17 keys, hidden by WAVE & Quill";
    const std::u16string wide = platform::AnsiToWide(text, platform::CodePage::Cp1252);
    const std::pair<std::string, int> file = FaceForCharacter("DejaVu Sans", 'V');
    ASSERT_EQ(fs::path(file.first).filename(), "DejaVuSans.ttf");
    for (const auto& s : sizes) {
        SCOPED_TRACE(s.name);
        Fw::ImageFont font(std::string("fonts\\") + s.name + ".txt", &app);
        ASSERT_GT(font.GetHeight(), 0) << "the font did not load";
        const int width = s.ppem * int(text.size()), height = 3 * s.ppem, origin = s.ppem, baseline = 2 * s.ppem;
        FreeTypeFaces ftFaces(s.ppem);
        std::vector<uint8_t> want;
        const int line = FreeTypeLine(ftFaces.Get(file), wide, width, height, origin, baseline, want);
        ASSERT_GT(line, 0);
        EXPECT_LE(std::abs(font.MeasureText(text) - line), 1) << "measured " << font.MeasureText(text) << ", FreeType's "
                                                              << line;
        const std::pair<int, int> drawn = InkColumns(DrawnAlpha(font, text, width, height, origin, baseline), width),
                                  set = InkColumns(want, width);
        EXPECT_LE(std::abs(drawn.first - set.first), 1) << drawn.first << " " << set.first;
        EXPECT_LE(std::abs(drawn.second - set.second), 1)
            << "the drawn line's ink ends at " << drawn.second - origin << ", FreeType's at " << set.second - origin;
    }
    gLocTable.language = keepLanguage;
    FreeFileIndex();
}
