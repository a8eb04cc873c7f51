// The kit says so when a layout holds a picture without an image, or a root overlay, that
// covers a third of the screen or more in an opaque colour (by the layout or an animation),
// unless the manifest marks it as a fill.
#include "tools/contentkit/ContentKit.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using contentkit::CoveringFillWarnings;
using contentkit::Manifests;

TEST(ContentKitFill, AnOpaquePictureWithoutAnImageOverAThirdOfTheScreenIsNamedWithItsLayoutUnlessMarkedAFill)
{
    const struct {
        const char* settings; // the widget's lines below "widget Bitmap f <rect>", then any more
        const char* rect;
        bool warned;
        const char* said = ""; // in the warning
    } cases[] = {
        {"  Image \"\"\n", "-128 0 1280 768", true, "0xffffffff: it covers"}, // the default colour: opaque white
        {"  Image \"\"\n  Color 0xff000000\n", "0 0 1024 768", true},       // opaque black
        {"  Image \"\"\n  Color 0x80ffffff\n", "0 0 1024 768", true},       // half see-through still covers
        {"  Image \"\"\n  Color 0x00000000\n", "-128 0 1280 768", false},   // draws nothing
        {"  Image \"\"\n  Color 0x40ffffff\n", "0 0 1024 768", false},      // a faint veil
        {"  Image \"\"\n  @fill\n", "0 0 1024 768", false},                 // a fill the layout means
        {"  Image \"\"\n", "0 0 512 768", true},                             // half the screen
        {"  Image \"\"\n", "0 0 1024 256", true},                            // a third of it
        {"  Image \"\"\n", "0 0 1024 255", false},
        {"", "0 0 1024 768", false},                                        // the kit's placeholder picture
        {"  Image screen\\a\\back\n", "0 0 1024 768", false},               // a picture of its own
        // See-through in its layout, made opaque by an animation's colour keys.
        {"  Image \"\"\n  Color 0x00000000\nanimation screen\\a\\in.xml 0 10\n  f|Color 0 0x00000000\n"
         "  f|Color 10 0xff102030\n",
         "0 0 1024 768", true, "0xff102030 in animation screen\\a\\in.xml: it covers"},
        {"  Image \"\"\n  Color 0xff000000\n  AnimColor 0x00ffffff\nanimation screen\\a\\in.xml 0 10\n"
         "  f|AnimColor 10 0xffffffff\n",
         "0 0 1024 768", true, "0xff000000 in animation screen\\a\\in.xml"},
        // AnimColor multiplies Color: a see-through colour stays so.
        {"  Image \"\"\n  Color 0x00ffffff\nanimation screen\\a\\in.xml 0 10\n  f|AnimColor 10 0xffffffff\n",
         "0 0 1024 768", false},
    };
    for (const auto& c : cases) {
        const std::string manifest = std::string("layout screen\\a\\layout.xml\nwidget Bitmap small 0 0 10 10\n"
                                                 "widget Bitmap f ") + c.rect + "\n" + c.settings;
        Manifests m;
        std::string error;
        ASSERT_TRUE(contentkit::ParseManifest(manifest, "fill.kit", m, error)) << error;
        const std::vector<std::string> lines = CoveringFillWarnings(m);
        if (!c.warned) {
            EXPECT_TRUE(lines.empty()) << manifest << "\ngave: " << (lines.empty() ? "" : lines[0]);
            continue;
        }
        ASSERT_EQ(lines.size(), 1u) << manifest;
        EXPECT_EQ(lines[0].rfind("fill.kit:3: layout screen\\a\\layout.xml: widget f ", 0), 0u) << lines[0];
        EXPECT_NE(lines[0].find(c.said), std::string::npos) << lines[0];
    }
    // A layout root's overlay colour lies over the whole screen, opaque by the layout or by
    // an animation.
    const struct {
        const char* manifest;
        bool warned;
    } roots[] = {
        {"widget Screen Screen\n  OverlayColor 0xc0000000\n", true},
        {"widget Screen Screen\n  OverlayColor 0x30000000\n", false},
        {"widget Screen Screen\nanimation screen\\a\\dark.xml 0 10\n  Screen|OverlayColor 10 0xff000000\n", true},
        {"widget Screen Screen\n  OverlayColor 0xff000000\n  @fill\n", false},
    };
    for (const auto& c : roots) {
        const std::string manifest = std::string("layout screen\\a\\layout.xml\n") + c.manifest;
        Manifests m;
        std::string error;
        ASSERT_TRUE(contentkit::ParseManifest(manifest, "root.kit", m, error)) << error;
        const std::vector<std::string> lines = CoveringFillWarnings(m);
        ASSERT_EQ(lines.size(), c.warned ? 1u : 0u) << manifest;
        if (c.warned) {
            EXPECT_EQ(lines[0].rfind("root.kit:2: layout screen\\a\\layout.xml: widget Screen is a layout root whose "
                                     "overlay colour is ", 0),
                      0u)
                << lines[0];
        }
    }
    Manifests m;
    std::string error;
    EXPECT_FALSE(contentkit::ParseManifest("layout a\\l.xml\nwidget Bitmap f 0 0 9 9\n  @fill yes\n", "bad.kit", m, error));
    EXPECT_EQ(error.rfind("bad.kit:3: @fill takes no value", 0), 0u) << error;
}

// The game's own manifests: every big picture without an image is see-through or a fill.
TEST(ContentKitFill, TheProjectsManifestsHoldNoCoveringFill)
{
    Manifests m;
    std::string error;
    ASSERT_TRUE(contentkit::ReadManifestFolder(GV_CONTENT_DIR, m, error)) << error;
    for (const std::string& line : CoveringFillWarnings(m))
        ADD_FAILURE() << line;
}

} // namespace
