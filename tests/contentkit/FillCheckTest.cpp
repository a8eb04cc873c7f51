// The kit says so when a layout holds a picture without an image that covers most of the
// screen in an opaque colour, unless the manifest marks it as a fill.
#include "tools/contentkit/ContentKit.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using contentkit::CoveringFillWarnings;
using contentkit::Manifests;

TEST(ContentKitFill, ABigOpaquePictureWithoutAnImageIsNamedWithItsLayoutUnlessMarkedAFill)
{
    const struct {
        const char* settings; // the widget's lines below "widget Bitmap f <rect>"
        const char* rect;
        bool warned;
    } cases[] = {
        {"  Image \"\"\n", "-128 0 1280 768", true},                       // the default colour: opaque white
        {"  Image \"\"\n  Color 0xff000000\n", "0 0 1024 768", true},       // opaque black
        {"  Image \"\"\n  Color 0x80ffffff\n", "0 0 1024 768", true},       // half see-through still covers
        {"  Image \"\"\n  Color 0x00000000\n", "-128 0 1280 768", false},   // draws nothing
        {"  Image \"\"\n  Color 0x40ffffff\n", "0 0 1024 768", false},      // a faint veil
        {"  Image \"\"\n  @fill\n", "0 0 1024 768", false},                 // a fill the layout means
        {"  Image \"\"\n", "0 0 512 768", false},                           // half the screen, no more
        {"  Image \"\"\n", "0 0 513 768", true},
        {"", "0 0 1024 768", false},                                        // the kit's placeholder picture
        {"  Image screen\\a\\back\n", "0 0 1024 768", false},               // a picture of its own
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
