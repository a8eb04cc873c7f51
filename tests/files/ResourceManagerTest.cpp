// The framework resource manager: resource descriptions, their error texts, group loading
// and the getters' exceptions.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "files/ResourceManager.h"
#include "files/XmlPullParser.h"

namespace {

using Fw::ResourceManager;

// A manager whose loaders record the order and can be told to fail on one id.
class RecordingManager : public ResourceManager {
public:
    RecordingManager() : ResourceManager(nullptr) {}

    // The lambda sets the result only on success, so a failing id leaves the image or sound id as
    // it was.
    bool LoadImageResource(ImageRes* res) override { return Load(res, [&] { res->image.unsharedImage = fake(); }); }
    bool LoadSoundResource(SoundRes* res) override { return Load(res, [&] { res->soundId = ++nextSound; }); }

    // Grows across loads; a test that loads twice clears it in between.
    std::vector<std::string> loaded;
    std::string failOn;
    // Incremented before use, so the first loaded sound gets id 1.
    int nextSound = 0;

private:
    // Notes the id before the failure check, so a failing record still shows up in the recorded
    // order. OnResourceLoaded is reached only on success, after the result is set. The error text
    // says "image" for sounds as well, which is why a failed sound is later expected to report
    // "Failed to load image: 2.ogg".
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
    // A member rather than a local of Read, because the manager is handed its address and must not
    // be left with a dangling pointer when Read returns.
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
        // The manager keeps its first error, so sharing one between cases would make each later
        // case report the first text.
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
    EXPECT_FALSE(d.Read(mgr, "g", "<Image id=\"a\"/><Image path=\"b.png\"/>"));
    EXPECT_EQ(mgr.GetErrorText(), "No path specified. on Line 2 in File 'res.xml'");
    // Neither the faulty element nor the valid one after it has been registered.
    EXPECT_TRUE(mgr.GetGroupList("g").empty());
    // Only the first error is kept.
    mgr.SetError("later");
    EXPECT_EQ(mgr.GetErrorText(), "No path specified. on Line 2 in File 'res.xml'");
}

TEST(ResourceManager, DefaultsPathsAndIds)
{
    RecordingManager mgr;
    Description d;
    ASSERT_TRUE(d.Read(mgr, "g",
                       "<Image path=\"a/b/plain.png\"/>"
                       "<SetDefaults path=\"images\\\"/>"
                       "<Image path=\"a/b/c.png\"/>"
                       "<Image path=\"x.png\" id=\"named\"/>"
                       "<Image path=\"!program\" id=\"prog\"/>"
                       "<SetDefaults path=\"snd/\" idprefix=\"sfx\\\"/>"
                       "<Sound path=\"click.ogg\"/>"))
        << mgr.GetErrorText();
    // SetDefaults adds no record, so seven elements give five entries, listed in document order.
    const auto& list = mgr.GetGroupList("g");
    ASSERT_EQ(list.size(), 5u);
    // An image without an id takes its file name without folder and extension, so "a/b/plain.png"
    // becomes "plain". The default path "images\" is joined with a forward slash. A second
    // SetDefaults replaces the path instead of extending it, giving "snd/click.ogg". The prefix
    // "sfx\" loses its backslash, giving "sfxclick". "!program" is kept without the default path
    // and sets the program flag.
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
    ASSERT_TRUE(d.Read(mgr, "g",
                       "<SetDefaults path=\"img\"/>"
                       "<Image id=\"i\" path=\"strip.png\" nopal=\"\" ddsurface=\"\" nobits=\"\" alphacolor=\"ff8000\""
                       " alphaimage=\"strip_a.png\" rows=\"2\" cols=\"5\" anim=\"PingPong\" framedelay=\"7\""
                       " begindelay=\"3\" enddelay=\"4\" perframedelay=\"1,2,3\" framemap=\"0,2,4\"/>"
                       "<Image id=\"j\" path=\"plain.png\" nobits2d=\"\" a4r4g4b4=\"\" noalpha=\"\"/>"
                       "<Sound id=\"s\" path=\"a.ogg\" volume=\"0.25\" pan=\"-300\"/>"
                       "<Font id=\"f\" path=\"!sys:Serif\" size=\"14\" bold=\"\" shadow=\"\"/>"
                       "<Font id=\"t\" path=\"fonts/x.txt\" image=\"fonts/x.png\" tags=\"a, b\"/>"))
        << mgr.GetErrorText();
    const auto& list = mgr.GetGroupList("g");
    ASSERT_EQ(list.size(), 5u);
    // The casts are unchecked and rely on the list keeping the order of the description: two
    // images, a sound, then two fonts.
    auto* i = static_cast<ResourceManager::ImageRes*>(list[0]);
    // Flags such as nopal and nobits count by being present; their values are empty here.
    EXPECT_FALSE(i->palettise);
    EXPECT_TRUE(i->ddSurface);
    EXPECT_TRUE(i->purgeBits);
    EXPECT_TRUE(i->findAlpha);
    // The attribute is read as hexadecimal without a prefix. When it is absent, as in the second
    // image, the color is 0xFFFFFF.
    EXPECT_EQ(i->alphaColor, 0xFF8000u);
    // The default path "img" applies to the alpha image too, and the missing slash is added.
    EXPECT_EQ(i->alphaImagePath, "img/strip_a.png");
    EXPECT_EQ(i->rows, 2);
    EXPECT_EQ(i->cols, 5);
    EXPECT_EQ(i->animation.type, 2);
    // With 2 rows and 5 columns there are 5 frames, although the delay list and the frame map have
    // three entries each.
    EXPECT_EQ(i->animation.frames, 5);
    EXPECT_EQ(i->animation.frameDelay, 7);
    EXPECT_EQ(i->animation.beginDelay, 3);
    EXPECT_EQ(i->animation.endDelay, 4);
    EXPECT_EQ(i->animation.perFrameDelays, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(i->animation.frameMap, (std::vector<int>{0, 2, 4}));
    auto* j = static_cast<ResourceManager::ImageRes*>(list[1]);
    EXPECT_TRUE(j->purgeBits); // "nobits2d" without 3-D acceleration
    EXPECT_TRUE(j->a4r4g4b4);
    EXPECT_FALSE(j->findAlpha);
    EXPECT_TRUE(j->palettise);
    EXPECT_EQ(j->alphaColor, 0xFFFFFFu);
    EXPECT_EQ(j->rows, 1);
    EXPECT_EQ(j->animation.type, 0);
    auto* s = static_cast<ResourceManager::SoundRes*>(list[2]);
    EXPECT_DOUBLE_EQ(s->volume, 0.25);
    EXPECT_EQ(s->pan, -300);
    // -1 stands for a sound that has been described but not loaded yet.
    EXPECT_EQ(s->soundId, -1);
    auto* f = static_cast<ResourceManager::FontRes*>(list[3]);
    EXPECT_TRUE(f->sysFont);
    // For a system font the "!sys:" marker is removed and the default path is not put in front.
    EXPECT_EQ(f->path, "Serif");
    EXPECT_EQ(f->pointSize, 14);
    EXPECT_TRUE(f->bold);
    EXPECT_TRUE(f->shadow);
    EXPECT_FALSE(f->italic);
    auto* t = static_cast<ResourceManager::FontRes*>(list[4]);
    EXPECT_FALSE(t->sysFont);
    // Unlike an alpha image, a font's image path does not get the default path: it stays
    // "fonts/x.png".
    EXPECT_EQ(t->imagePath, "fonts/x.png");
    EXPECT_EQ(t->tags, "a, b");
}

TEST(ResourceManager, RedefinitionWhenAllowed)
{
    RecordingManager mgr;
    // Has to be set before reading, because the duplicate check happens while the section is read.
    mgr.allowRedefinition = true;
    Description d;
    ASSERT_TRUE(d.Read(mgr, "g", "<Sound id=\"s\" path=\"a.ogg\"/><Sound id=\"s\" path=\"b.ogg\" pan=\"5\"/>"))
        << mgr.GetErrorText();
    const auto& list = mgr.GetGroupList("g");
    // The second definition takes the place of the first, so the group keeps one entry with the
    // new path and pan.
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]->path, "b.ogg");
    EXPECT_EQ(static_cast<ResourceManager::SoundRes*>(list[0])->pan, 5);
    EXPECT_FALSE(mgr.HadError());
}

TEST(ResourceManager, LoadGroupInOrderAndStopsAtTheFirstFailure)
{
    RecordingManager mgr;
    Description d;
    ASSERT_TRUE(d.Read(mgr, "g",
                       "<Image id=\"one\" path=\"1.png\"/><Image id=\"prog\" path=\"!program\"/>"
                       "<Sound id=\"two\" path=\"2.ogg\"/><Image id=\"three\" path=\"3.png\"/>"));
    // The parser is detached before loading, and the load errors expected below carry no line and
    // file suffix.
    mgr.SetParser(nullptr);
    EXPECT_TRUE(mgr.LoadGroup("g")) << mgr.GetErrorText();
    // "prog" is missing because a "!program" image is not passed to the loader, yet the group
    // still counts as loaded.
    EXPECT_EQ(mgr.loaded, (std::vector<std::string>{"one", "two", "three"}));
    EXPECT_TRUE(mgr.IsGroupLoaded("g"));
    EXPECT_EQ(mgr.GetSoundOrThrow("two"), 1);

    // Loaded records are skipped; after unloading they load again, and a failing second
    // record stops the group with its error.
    mgr.UnloadGroup("g");
    EXPECT_FALSE(mgr.IsGroupLoaded("g"));
    EXPECT_THROW(mgr.GetSoundOrThrow("two"), Fw::ResourceManagerException);
    // Without clearing, the three ids of the first pass would still precede those of the second.
    mgr.loaded.clear();
    mgr.failOn = "two";
    EXPECT_FALSE(mgr.LoadGroup("g"));
    EXPECT_EQ(mgr.loaded, (std::vector<std::string>{"one", "two"}));
    // Whatever error the throwing getter left behind, LoadGroup reports the text of its own
    // failure.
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
        // Reached only when the getter returns normally, which would otherwise let the test pass
        // unnoticed.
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
    // The error belongs to one manager, so a new one reports its own text.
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
        // The base class itself is used here, since RecordingManager replaces the image and sound
        // loaders.
        ResourceManager mgr(nullptr);
        Description d;
        // Reading succeeds for each case: a missing file or an unknown font reference is noticed
        // only when the group is loaded.
        ASSERT_TRUE(d.Read(mgr, "g", c.body));
        mgr.SetParser(nullptr);
        EXPECT_FALSE(mgr.LoadGroup("g"));
        EXPECT_EQ(mgr.GetErrorText(), c.error);
    }
}

} // namespace
