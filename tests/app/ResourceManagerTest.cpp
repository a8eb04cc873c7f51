// The framework resource manager: resource descriptions, their error texts, group loading
// and the getters' exceptions.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/AppBase.h"
#include "files/FileIndex.h"
#include "files/ImageLib.h"
#include "files/J2kCodec.h"
#include "app/ResourceManager.h"
#include "files/XmlPullParser.h"
#include "graphics/DDImage.h"
#include "graphics/SysFont.h"
#include "tests/support/TestSupport.h"

namespace {

using Fw::ResourceManager;

// A manager whose loaders record the order and can be told to fail on one id.
class RecordingManager : public ResourceManager {
public:
    // No application is passed, since the image and sound loaders that would need one are
    // overridden below.
    RecordingManager() : ResourceManager(nullptr) {}

    bool LoadImageResource(ImageRes* res) override { return Load(res, [&] { res->image.unsharedImage = fake(); }); }
    // Sound ids count up from 1 in load order, so the first sound loaded gets 1.
    bool LoadSoundResource(SoundRes* res) override { return Load(res, [&] { res->soundId = ++nextSound; }); }

    std::vector<std::string> loaded;
    std::string failOn;
    int nextSound = 0;

private:
    // Shared path of both overrides. The id is noted before the outcome is decided, so a failing
    // record also appears in the list. On success the record is filled first and only then
    // reported through OnResourceLoaded. The error text is the same for images and sounds.
    template <typename F>
    bool Load(BaseRes* res, F done)
    {
        loaded.push_back(res->id);
        if (res->id == failOn)
            return SetError("Failed to load image: " + res->path);
        done();
        OnResourceLoaded(res);
        return true;
    }
    Fw::DDImage* fake() { return reinterpret_cast<Fw::DDImage*>(this); } // only compared, never used
};

// Feeds one group section of a description to the manager.
struct Description {
    // The manager is handed this parser's address, so a Description has to outlive the reading.
    // Tests that go on to load detach it with SetParser(nullptr).
    Fw::XmlPullParser parser;

    bool Read(ResourceManager& mgr, const std::string& group, const std::string& body)
    {
        parser.SetBytes("<Resources id=\"" + group + "\">\n" + body + "\n</Resources>", "res.xml");
        Fw::XmlItem start;
        EXPECT_TRUE(parser.NextElement(&start));
        mgr.SetParser(&parser);
        mgr.SetCurrentGroup(group);
        return mgr.ReadResourceSection();
    }
};

TEST(ResourceManager, DescriptionErrors)
{
    struct Case {
        const char* body;
        const char* error;
    } cases[] = {
        {"<Image id=\"a\"/>", "No path specified. on Line 2 in File 'res.xml'"},
        {"<Sound path=\"a.ogg\" id=\"s\"/>\n<Sound path=\"b.ogg\" id=\"s\"/>",
         "Resource already defined. on Line 3 in File 'res.xml'"},
        {"<Font path=\"!sys:Arial\"/>", "SysFont needs point size on Line 2 in File 'res.xml'"},
        {"<Font path=\"!sys:Arial\" size=\"0\"/>", "SysFont needs point size on Line 2 in File 'res.xml'"},
        {"<Image path=\"a.png\" anim=\"spin\"/>", "Invalid animation type. on Line 2 in File 'res.xml'"},
        {"<Music path=\"a.ogg\"/>", "Invalid Section 'Music' on Line 2 in File 'res.xml'"},
        {"\n\nstray words", "Element Not Expected 'stray words' on Line 5 in File 'res.xml'"},
        {"<Image path=\"a.png\"><Sound path=\"b\"/></Image>", "Unexpected element found. on Line 2 in File 'res.xml'"},
        {"<Image path=\"a.png\"></Sound>",
         "End 'Sound' Doesn't Match Start 'Image' on Line 2 in File 'res.xml'"},
    };
    for (const auto& c : cases) {
        // A manager keeps its first error, so each case gets a new one.
        RecordingManager mgr;
        Description d;
        EXPECT_FALSE(d.Read(mgr, "g", c.body)) << c.body;
        EXPECT_TRUE(mgr.HadError());
        EXPECT_EQ(mgr.GetErrorText(), c.error) << c.body;
    }
}

TEST(ResourceManager, ElementsAfterAnErrorAreNotRead)
{
    RecordingManager mgr;
    Description d;
    // The second image is valid by itself. It is missing from the group afterwards because reading
    // ends at the first error, and the faulty image is not entered either.
    EXPECT_FALSE(d.Read(mgr, "g", "<Image id=\"a\"/><Image path=\"b.png\"/>"));
    EXPECT_EQ(mgr.GetErrorText(), "No path specified. on Line 2 in File 'res.xml'");
    EXPECT_TRUE(mgr.GetGroupList("g").empty());
    // Only the first error is kept.
    mgr.SetError("later");
    EXPECT_EQ(mgr.GetErrorText(), "No path specified. on Line 2 in File 'res.xml'");
}

TEST(ResourceManager, DefaultsPathsAndIds)
{
    RecordingManager mgr;
    Description d;
    // SetDefaults applies to the elements after it, so the first image keeps its path as written.
    // The folder's backslash becomes a slash, and the id prefix loses its trailing one: "sfx\" and
    // click.ogg give sfxclick. A missing id comes from the file name without folder and extension,
    // so a/b/c.png becomes c. The "!program" path gets no folder.
    ASSERT_TRUE(d.Read(mgr, "g",
                       "<Image path=\"a/b/plain.png\"/>"
                       "<SetDefaults path=\"images\\\"/>"
                       "<Image path=\"a/b/c.png\"/>"
                       "<Image path=\"x.png\" id=\"named\"/>"
                       "<Image path=\"!program\" id=\"prog\"/>"
                       "<SetDefaults path=\"snd/\" idprefix=\"sfx\\\"/>"
                       "<Sound path=\"click.ogg\"/>"))
        << mgr.GetErrorText();
    // Records stand in the order of the description. Seven elements give five records, because the
    // two SetDefaults leave none of their own; the size check also keeps the loop below inside the
    // want table.
    const auto& list = mgr.GetGroupList("g");
    ASSERT_EQ(list.size(), 5u);
    struct Want {
        const char* id;
        const char* path;
        bool program;
    } want[] = {{"plain", "a/b/plain.png", false}, {"c", "images/a/b/c.png", false},
                {"named", "images/x.png", false}, {"prog", "!program", true}, {"sfxclick", "snd/click.ogg", false}};
    for (size_t i = 0; i < list.size(); ++i) {
        EXPECT_EQ(list[i]->id, want[i].id);
        EXPECT_EQ(list[i]->path, want[i].path);
        EXPECT_EQ(list[i]->program, want[i].program);
        EXPECT_EQ(list[i]->group, "g");
    }
}

TEST(ResourceManager, ImageSoundAndFontAttributes)
{
    RecordingManager mgr;
    Description d;
    // Switches such as nopal or bold work by being present, which is why they are written without
    // a value. The second image leaves most attributes out and so shows the defaults.
    ASSERT_TRUE(d.Read(mgr, "g",
                       "<SetDefaults path=\"img\"/>"
                       "<Image id=\"i\" path=\"strip.png\" nopal=\"\" ddsurface=\"\" nobits=\"\" alphacolor=\"ff8000\""
                       " alphaimage=\"strip_a.png\" rows=\"2\" cols=\"5\" anim=\"LOOP\" framedelay=\"7\""
                       " begindelay=\"3\" enddelay=\"4\" perframedelay=\"1,2,3\" framemap=\"0,2,4\"/>"
                       "<Image id=\"j\" path=\"plain.png\" nobits2d=\"\" a4r4g4b4=\"\" noalpha=\"\"/>"
                       "<Sound id=\"s\" path=\"a.ogg\" volume=\"0.25\" pan=\"-300\"/>"
                       "<Font id=\"f\" path=\"!sys:Serif\" size=\"14\" bold=\"\" shadow=\"\"/>"
                       "<Font id=\"t\" path=\"fonts/x.txt\" image=\"fonts/x.png\" tags=\"a, b\"/>"))
        << mgr.GetErrorText();
    const auto& list = mgr.GetGroupList("g");
    ASSERT_EQ(list.size(), 5u);
    // The casts have no type check and rely on the list keeping the description's order: two
    // images, a sound, two fonts.
    auto* i = static_cast<ResourceManager::ImageRes*>(list[0]);
    EXPECT_FALSE(i->palettise);
    EXPECT_TRUE(i->ddSurface);
    EXPECT_TRUE(i->purgeBits);
    EXPECT_TRUE(i->findAlpha);
    EXPECT_EQ(i->alphaColor, 0xFF8000u);
    // The default folder is put in front of the alpha image's path as well as the image's own.
    EXPECT_EQ(i->alphaImagePath, "img/strip_a.png");
    EXPECT_EQ(i->rows, 2);
    EXPECT_EQ(i->cols, 5);
    // Loop over the frame map's three frames; begin and end delays replace the first and last.
    EXPECT_EQ(i->animation.type, Fw::CelAnimation::Loop);
    EXPECT_EQ(i->animation.frameDelay, 7);
    // The count comes from the three entries of the frame map, not from the five columns of the
    // strip.
    EXPECT_EQ(i->animation.frameCount, 3);
    EXPECT_EQ(i->animation.perFrameDelays, (std::vector<int>{3, 2, 4}));
    EXPECT_EQ(i->animation.frameMap, (std::vector<int>{0, 2, 4}));
    // The sum of the frames' own delays, 3 + 2 + 4. The general delay of 7 does not enter, since
    // no frame is without a delay of its own.
    EXPECT_EQ(i->animation.cycleTime, 9);
    auto* j = static_cast<ResourceManager::ImageRes*>(list[1]);
    EXPECT_TRUE(j->purgeBits); // "nobits2d" without 3-D acceleration
    EXPECT_TRUE(j->a4r4g4b4);
    EXPECT_FALSE(j->findAlpha);
    EXPECT_TRUE(j->palettise);
    EXPECT_EQ(j->alphaColor, 0xFFFFFFu);
    EXPECT_EQ(j->rows, 1);
    EXPECT_EQ(j->animation.type, Fw::CelAnimation::None);
    auto* s = static_cast<ResourceManager::SoundRes*>(list[2]);
    EXPECT_DOUBLE_EQ(s->volume, 0.25);
    EXPECT_EQ(s->pan, -300);
    // The description has only been read. -1 stands for a sound that has no id yet; loading
    // assigns one.
    EXPECT_EQ(s->soundId, -1);
    auto* f = static_cast<ResourceManager::FontRes*>(list[3]);
    EXPECT_TRUE(f->sysFont);
    // The "!sys:" mark is cut off and turned into the sysFont flag, and the default folder is not
    // added to a font name.
    EXPECT_EQ(f->path, "Serif");
    EXPECT_EQ(f->pointSize, 14);
    EXPECT_TRUE(f->bold);
    EXPECT_TRUE(f->shadow);
    EXPECT_FALSE(f->italic);
    auto* t = static_cast<ResourceManager::FontRes*>(list[4]);
    EXPECT_FALSE(t->sysFont);
    // Unlike the image paths above, this one stays as written although a default folder is set.
    EXPECT_EQ(t->imagePath, "fonts/x.png");
    EXPECT_EQ(t->tags, "a, b");
}

TEST(ResourceManager, RedefinitionWhenAllowed)
{
    RecordingManager mgr;
    mgr.allowRedefinition = true;
    Description d;
    ASSERT_TRUE(d.Read(mgr, "g", "<Sound id=\"s\" path=\"a.ogg\"/><Sound id=\"s\" path=\"b.ogg\" pan=\"5\"/>"))
        << mgr.GetErrorText();
    const auto& list = mgr.GetGroupList("g");
    // The second definition takes over the place of the first: the group still has one record, now
    // with the path and pan of the later element.
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]->path, "b.ogg");
    EXPECT_EQ(static_cast<ResourceManager::SoundRes*>(list[0])->pan, 5);
    EXPECT_FALSE(mgr.HadError());
}

TEST(ResourceManager, LoadGroupInOrderAndStopsAtTheFirstFailure)
{
    RecordingManager mgr;
    Description d;
    // The "!program" image is there to be passed over: it belongs to the group, but no loader is
    // called for it and it does not keep the group from counting as loaded.
    ASSERT_TRUE(d.Read(mgr, "g",
                       "<Image id=\"one\" path=\"1.png\"/><Image id=\"prog\" path=\"!program\"/>"
                       "<Sound id=\"two\" path=\"2.ogg\"/><Image id=\"three\" path=\"3.png\"/>"));
    // With a parser set, error texts end in a line and file. It is detached before loading, so the
    // load errors below are compared without a position.
    mgr.SetParser(nullptr);
    EXPECT_TRUE(mgr.LoadGroup("g")) << mgr.GetErrorText();
    EXPECT_EQ(mgr.loaded, (std::vector<std::string>{"one", "two", "three"}));
    EXPECT_TRUE(mgr.IsGroupLoaded("g"));
    // "two" is the first sound to be loaded, after one image, so it has id 1.
    EXPECT_EQ(mgr.GetSoundOrThrow("two"), 1);

    // Loaded records are skipped; after unloading they load again, and a failing second
    // record stops the group with its error.
    mgr.UnloadGroup("g");
    EXPECT_FALSE(mgr.IsGroupLoaded("g"));
    EXPECT_THROW(mgr.GetSoundOrThrow("two"), Fw::ResourceManagerException);
    // Cleared so that the comparison below sees only the second attempt.
    mgr.loaded.clear();
    mgr.failOn = "two";
    EXPECT_FALSE(mgr.LoadGroup("g"));
    EXPECT_EQ(mgr.loaded, (std::vector<std::string>{"one", "two"}));
    // The getter that threw above has left an error of its own. LoadGroup starts afresh, so the
    // text here is that of the failing record and not the older one.
    EXPECT_EQ(mgr.GetErrorText(), "Failed to load image: 2.ogg");
    EXPECT_FALSE(mgr.IsGroupLoaded("g"));
    EXPECT_FALSE(mgr.LoadPendingResource()); // stays stopped after the error

    // An unknown group has nothing to load.
    EXPECT_TRUE(mgr.LoadGroup("other"));
}

TEST(ResourceManager, GettersThrowWithTheFirstError)
{
    RecordingManager mgr;
    try {
        mgr.GetImageOrThrow("missing");
        FAIL() << "no exception";
    } catch (const Fw::ResourceManagerException& e) {
        EXPECT_STREQ(e.what(), "Image resource not found: missing");
    }
    // The error stays: the next getter reports the earlier text.
    try {
        mgr.GetFontOrThrow("f");
        FAIL() << "no exception";
    } catch (const Fw::ResourceManagerException& e) {
        EXPECT_STREQ(e.what(), "Image resource not found: missing");
    }
    // A second manager is needed to see the sound getter's own text, because the first one would
    // go on giving the image error.
    RecordingManager other;
    EXPECT_THROW(other.GetSoundOrThrow("s"), Fw::ResourceManagerException);
    EXPECT_EQ(other.GetErrorText(), "Sound resource not found: s");
}

TEST(ResourceManager, BaseLoadersReportWhatTheyCannotLoad)
{
    // Without an application there is no shared image, and this frame has no sound manager.
    struct Case {
        const char* body;
        const char* error;
    } cases[] = {
        {"<Image id=\"i\" path=\"pic.png\"/>", "Failed to load image: pic.png"},
        {"<Sound id=\"s\" path=\"a.ogg\"/>", "Out of free sound ids"},
        {"<Font id=\"r\" path=\"!ref:nothing\"/>", "Ref font not found: nothing"},
        {"<Font id=\"d\" path=\"fonts/desc.txt\"/>", "Failed to load font: fonts/desc.txt"},
    };
    for (const auto& c : cases) {
        // The plain ResourceManager, not the recording one, so that the base class loaders run.
        // Reading the description must succeed in each case; the failure comes only from
        // LoadGroup.
        ResourceManager mgr(nullptr);
        Description d;
        ASSERT_TRUE(d.Read(mgr, "g", c.body));
        mgr.SetParser(nullptr);
        EXPECT_FALSE(mgr.LoadGroup("g"));
        EXPECT_EQ(mgr.GetErrorText(), c.error);
    }
}

} // namespace

// ---- Loading images through the application's shared images -----------------------------

namespace {

// An application whose frames do nothing. It gives the manager shared images to load through,
// counts as having parsed its command line, and uses no loading thread.
class ImageApp : public Fw::AppBase {
public:
    ImageApp()
    {
        commandLineParsed = true;
        useLoadingThread = false;
    }
    void OnFrame() override {}
};

class ResourceImages : public ::testing::Test {
protected:
    // The file index is global. It is freed here, before the members go, so that it does not
    // outlast the temporary folder it was built from.
    ~ResourceImages() override { FreeFileIndex(); }

    // Writes a PNG of a single colour into the img folder. Call it before Load, which builds the
    // index of the files.
    void Png(const std::string& name, int w, int h, uint32_t argb)
    {
        ImageLib::Image img(w, h);
        std::fill(img.bits, img.bits + static_cast<size_t>(w) * h, argb);
        std::filesystem::create_directories(dir / "img");
        ASSERT_TRUE(ImageLib::WritePNGImage((dir / "img" / name).string(), &img));
    }

    // Reads the group from the description and loads it; the error text, or "".
    std::string Load(const std::string& body)
    {
        // Built on each call and not in the constructor, because the tests write their files
        // first.
        BuildFileIndex(dir.Path().string());
        Description d;
        EXPECT_TRUE(d.Read(mgr, "g", body)) << mgr.GetErrorText();
        mgr.SetParser(nullptr);
        return mgr.LoadGroup("g") ? std::string() : mgr.GetErrorText();
    }

    // Keeps the handle in the fixture, so that the shared image is still held while the test works
    // with the bare pointer. An id that is not found throws.
    Fw::DDImage* Image(const std::string& id)
    {
        handles.push_back(mgr.GetImageOrThrow(id));
        return handles.back().GetImage();
    }

    // Members are destroyed from the last to the first: the handles release their images, then the
    // manager goes while its application still exists, and the folder goes last. Keep this order.
    gvtest::TempDir dir;
    ImageApp app;
    ResourceManager mgr{&app};
    std::vector<Fw::SharedImageHandle> handles;
};

TEST_F(ResourceImages, AlphaImageCelsAndAnimationReachTheImage)
{
    Png("strip.png", 4, 2, 0xFF102030u);
    Png("strip_a.png", 4, 2, 0xFF404040u);
    ASSERT_EQ(Load("<Image id=\"s\" path=\"img\\strip.png\" alphaimage=\"img\\strip_a.png\" nopal=\"\" rows=\"1\" cols=\"2\""
                   " anim=\"once\" framedelay=\"5\"/>"),
              "");
    Fw::DDImage* img = Image("s");
    ASSERT_TRUE(img);
    // The alpha image's grey level 0x40 replaces the strip's alpha of 0xFF; the colour 102030
    // stays.
    EXPECT_EQ(img->GetPixels()[0], 0x40102030u);
    EXPECT_EQ(img->celCols, 2);
    EXPECT_EQ(img->celRows, 1);
    ASSERT_TRUE(img->celAnimation);
    EXPECT_EQ(img->celAnimation->type, Fw::CelAnimation::Once);
    // Two cels at a delay of 5 each.
    EXPECT_EQ(img->celAnimation->cycleTime, 10);
    EXPECT_TRUE(img->hasPartialAlpha);
}

TEST_F(ResourceImages, GridAlphaFillsEveryCell)
{
    Png("sheet.png", 6, 2, 0xFF0000FFu);
    ImageLib::Image cell(3, 2);
    for (int i = 0; i < 6; ++i)
        cell.bits[i] = 0xFF000000u | (i * 0x20u);
    std::filesystem::create_directories(dir / "img");
    ASSERT_TRUE(ImageLib::WritePNGImage((dir / "img" / "cell.png").string(), &cell));
    // Two columns divide the 6 x 2 sheet into cells of 3 x 2, exactly the size of the grid image.
    ASSERT_EQ(Load("<Image id=\"g\" path=\"img\\sheet.png\" alphagrid=\"img\\cell.png\" cols=\"2\" nopal=\"\"/>"), "");
    Fw::DDImage* img = Image("g");
    ASSERT_TRUE(img);
    const uint32_t* px = img->GetPixels();
    // The column is taken modulo 3, so both cells must show the same pattern. At x = 4, y = 1 the
    // cell pixel is 3 + 1 = 4, and the alpha is 4 * 0x20 = 0x80.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(px[y * 6 + x] >> 24, uint32_t((y * 3 + x % 3) * 0x20)) << x << "," << y;
}

TEST_F(ResourceImages, AlphaOnlyImageTakesTheRecordsColour)
{
    // Only the file with the trailing underscore exists, while the description asks for "glow".
    // The image is then made from alpha alone: the grey level 0x80 becomes the alpha and the
    // colour comes from alphacolor, giving 0x80FF0000.
    Png("glow_.png", 2, 2, 0xFF808080u);
    ASSERT_EQ(Load("<Image id=\"glow\" path=\"img\\glow\" alphacolor=\"ff0000\" nopal=\"\"/>"), "");
    Fw::DDImage* img = Image("glow");
    ASSERT_TRUE(img);
    EXPECT_EQ(img->GetPixels()[0], 0x80FF0000u);
    EXPECT_EQ(ImageLib::GetAlphaOnlyColor(), 0xFFFFFFu); // restored after the load
}

TEST_F(ResourceImages, StorageFlagsAndHints)
{
    Png("flat.png", 4, 4, 0xFF336699u);
    Png("soft.png", 4, 4, 0x80336699u);
    // The first two records read the same file with different flags. The variant name keeps them
    // apart as shared images; the third differs in having an alpha of 0x80.
    ASSERT_EQ(Load("<Image id=\"pal\" path=\"img\\flat.png\" a4r4g4b4=\"\" minsubdivide=\"\"/>"
                   "<Image id=\"dd\" path=\"img\\flat.png\" variant=\"dd\" ddsurface=\"\" nopal=\"\"/>"
                   "<Image id=\"soft\" path=\"img\\soft.png\" ddsurface=\"\" nopal=\"\" a8r8g8b8=\"\"/>"),
              "");
    Fw::DDImage* pal = Image("pal");
    ASSERT_TRUE(pal);
    // Palettising is the default, and only this record leaves out nopal.
    EXPECT_TRUE(pal->IsPalettised());
    EXPECT_EQ(pal->textureHints, Fw::MemoryImage::HintA4R4G4B4 | Fw::MemoryImage::HintMinSubdivide);
    Fw::DDImage* dd = Image("dd");
    ASSERT_TRUE(dd);
    EXPECT_NE(dd, pal); // another variant is another image
    EXPECT_TRUE(dd->surfaceWanted);
    // For an opaque image ddsurface also asks for its pixel memory to be purged; the soft image
    // below gets neither.
    EXPECT_TRUE(dd->purgeWanted);
    EXPECT_FALSE(dd->IsPalettised());
    Fw::DDImage* soft = Image("soft");
    ASSERT_TRUE(soft);
    EXPECT_FALSE(soft->surfaceWanted); // partial alpha keeps it in memory
    EXPECT_FALSE(soft->purgeWanted);
    EXPECT_EQ(soft->textureHints, Fw::MemoryImage::HintA8R8G8B8);
}

TEST_F(ResourceImages, SystemFontsAndReferences)
{
    // The reference works because "sys" stands earlier in the group and is already loaded when
    // "copy" comes up. The copy is a separate font object with the same height.
    ASSERT_EQ(Load("<Font id=\"sys\" path=\"!sys:DejaVu Sans\" size=\"12\" shadow=\"\" italic=\"\"/>"
                   "<Font id=\"copy\" path=\"!ref:sys\"/>"),
              "");
    auto* sys = dynamic_cast<Fw::SysFont*>(mgr.GetFontOrThrow("sys"));
    ASSERT_TRUE(sys);
    EXPECT_TRUE(sys->dropShadow);
    EXPECT_GT(sys->GetHeight(), 0);
    Fw::Font* copy = mgr.GetFontOrThrow("copy");
    ASSERT_TRUE(copy);
    EXPECT_NE(copy, sys);
    EXPECT_EQ(copy->GetHeight(), sys->GetHeight());
    mgr.UnloadGroup("g");
    EXPECT_THROW(mgr.GetFontOrThrow("sys"), Fw::ResourceManagerException);
}

TEST_F(ResourceImages, ApplicationLoadsTheJpeg2000Codec)
{
    // No group is loaded in this test: constructing the fixture with its application is enough for
    // the codec to be there.
    EXPECT_NE(ImageLib::GetJ2KLibrary(), nullptr);
}

TEST_F(ResourceImages, LoadErrors)
{
    Png("a.png", 4, 4, 0xFF000000u);
    Png("small.png", 2, 2, 0xFF000000u);
    // Errors name the path as the description writes it, with backslashes. In the second font case
    // neither file exists and the image is named, so it is tried before the font's description.
    // With four columns the 4 x 4 image has cells of 1 x 4, which the 2 x 2 grid image does not
    // fit.
    struct Case {
        const char* body;
        const char* error;
    } cases[] = {
        {"<Image id=\"x\" path=\"img\\none.png\"/>", "Failed to load image: img\\none.png"},
        {"<Image id=\"x\" path=\"img\\a.png\" alphaimage=\"img\\none.png\"/>", "Failed to load image: img\\none.png"},
        {"<Image id=\"x\" path=\"img\\a.png\" alphaimage=\"img\\small.png\"/>",
         "AlphaImage size mismatch between img\\a.png and img\\small.png"},
        {"<Font id=\"f\" path=\"fonts\\none.txt\"/>", "Failed to load font: fonts\\none.txt"},
        {"<Font id=\"f\" path=\"fonts\\w.txt\" image=\"img\\none.png\"/>", "Failed to load image: img\\none.png"},
        {"<Image id=\"x\" path=\"img\\a.png\" alphagrid=\"img\\small.png\" cols=\"4\"/>",
         "GridAlphaImage size mismatch between img\\a.png and img\\small.png"},
    };
    for (const auto& c : cases) {
        // Ids repeat and the first error is kept, so each case has its own application and manager
        // instead of the fixture's. The manager is declared second and is therefore destroyed
        // first.
        ImageApp fresh;
        ResourceManager m(&fresh);
        BuildFileIndex(dir.Path().string());
        Description d;
        ASSERT_TRUE(d.Read(m, "g", c.body));
        m.SetParser(nullptr);
        EXPECT_FALSE(m.LoadGroup("g")) << c.body;
        EXPECT_EQ(m.GetErrorText(), c.error);
    }
}

} // namespace
