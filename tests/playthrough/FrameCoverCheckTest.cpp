#include "tests/playthrough/FrameCoverCheck.h"
#include "tests/playthrough/Playthrough.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

// Named: a unity build puts these beside the other play-through tests' helpers.
namespace frame_cover_test {

// A 320 x 240 picture: `covered` of its rows in the colour, the others in two other colours
// by turns; and beside it, right of column 320 of each row, a block of black.
std::vector<uint32_t> StripedPicture(double covered, uint32_t colour)
{
    std::vector<uint32_t> pixels(size_t(400) * 240, 0xFF000000u);
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x)
            pixels[size_t(y) * 400 + size_t(x)] = y < int(covered * 240) ? 0xFF000000u | colour
                                                   : (x % 2) ? 0xFF203040u
                                                             : 0xFF405060u;
    return pixels;
}

// The grid of samples and the count of the whole picture agree with the share; what lies
// beside the picture's rows does not count.
TEST(FrameCoverCheck, OneColoursShareOfThePicture)
{
    const struct {
        const char* what;
        double covered;
        int height; // of the rows looked at
        double expected;
    } cases[] = {
        {"all of it white", 1.0, 240, 1.0},
        {"85 % white", 0.85, 240, 0.85},
        {"60 % white", 0.6, 240, 0.6},
        {"60 % white, the rows looked at all white", 0.6, 144, 1.0},
    };
    for (const auto& c : cases) {
        const std::vector<uint32_t> pixels = StripedPicture(c.covered, 0xFFFFFF);
        const playthrough::PictureView view{pixels.data(), 320, c.height, 400};
        const playthrough::OneColour sample = playthrough::SampleOneColour(view);
        EXPECT_EQ(sample.colour, 0xFFFFFFu) << c.what;
        EXPECT_NEAR(sample.share, c.expected, 0.03) << c.what;
        EXPECT_NEAR(playthrough::ColourShare(view, 0xFFFFFF), c.expected, 0.001) << c.what;
    }
}

void FreshUserData()
{
    std::error_code ec;
    fs::remove_all(gvtest::ScratchRoot() / "userdata", ec);
    fs::create_directories(gvtest::ScratchRoot() / "userdata", ec);
}

// Sets, in every layout of the data folder, the property of the widget; the number of
// layouts changed.
int SetWidgetProperty(const fs::path& data, const std::string& widget, const std::string& property,
                      const std::string& value)
{
    int changed = 0;
    for (const auto& e : fs::recursive_directory_iterator(data)) {
        TiXmlDocument doc;
        if (e.path().filename() != "layout.xml" || !doc.LoadFile(e.path().string()) || !doc.RootElement())
            continue;
        bool found = false;
        for (TiXmlElement* w = doc.RootElement()->FirstChildElement("Widget"); w; w = w->NextSiblingElement("Widget"))
            if (const char* name = w->Attribute("name"); name && widget == name)
                if (TiXmlElement* p = w->FirstChildElement(property.c_str())) {
                    p->SetAttribute("value", value.c_str());
                    found = true;
                }
        if (found && doc.SaveFile(e.path().string()))
            ++changed;
    }
    return changed;
}

// The data's fade in white over the whole screen: its layer a fill without an image, its
// animations' keys white.
void WhiteFade(const fs::path& data)
{
    const fs::path folder = data / "screen" / "fadeinfadeout";
    for (const auto& [property, value] :
         {std::pair<const char*, const char*>{"Image", ""}, {"Left", "-128"}, {"Width", "1280"}})
        ASSERT_EQ(SetWidgetProperty(data, "FADE_black", property, value), 1) << property;
    for (const char* file : {"fadein_animation.xml", "fadeout_animation.xml"}) {
        TiXmlDocument doc;
        ASSERT_TRUE(doc.LoadFile((folder / file).string())) << file;
        int keys = 0;
        for (TiXmlElement* t = doc.RootElement()->FirstChildElement("Track"); t; t = t->NextSiblingElement("Track"))
            for (TiXmlElement* k = t->FirstChildElement("Key"); k; k = k->NextSiblingElement("Key"), ++keys) {
                std::string v = k->Attribute("value");
                k->SetAttribute("value", (v.substr(0, 4) + "ffffff").c_str());
            }
        ASSERT_GT(keys, 0) << file;
        ASSERT_TRUE(doc.SaveFile((folder / file).string())) << file;
    }
}

// The three click fields that lie over the screen while a close-up is
// open, each put back to opaque white: the run fails at the first frame drawn with it open,
// naming the scene and the field. A white fade over the whole screen as a scene is entered
// passes: the fade explains its frames (without that, its frames fail the run). Out of the
// sanitizer runs, as the harness's other tests.
TEST(PlaythroughHarness, AnOpaqueFieldFailsTheRunNamingItAndAFadePasses)
{
    gvtest::TempDir data;
    fs::copy(GV_DATA_DIR, data.Path(), fs::copy_options::recursive);
    const std::string start = "until-state STATE_MAIN_MENU 20\nprofile Cover\n";
    const std::string ritualHall =
        start + "load-save ritual_hall.xml\nuntil-prop 3 hint_text Text What are they doing to Olivia?!\n";
    const struct {
        const char* field;
        std::string script;
        const char* scene;
    } cases[] = {
        {"global_zoom_frame_close_field2", ritualHall + "click Target_zoom_1\nwait 1.5\n", "STATE_SCREEN_35"},
        {"global_minizoom_close_field",
         start + "load-save stopped_car_first_visit.xml\nwait 1.3\nclick Trailer_14_3_skip\nwait 1.5\n"
                 "click Target_zoom_2\nwait 1.5\n",
         "STATE_SCREEN_14"},
        {"GUIDE_ZOOM_FRAMECLOSE",
         ritualHall + "click GAMEMENU_L_GUIDE_button\nwait 1\nclick guide_right\nwait 1\nclick guide_zoom1\nwait 1.5\n",
         "STATE_SCREEN_35"},
    };
    for (const auto& c : cases)
        ASSERT_EQ(SetWidgetProperty(data.Path(), c.field, "Color", "0xffffffff"), 1) << c.field;
    for (const auto& c : cases) {
        FreshUserData();
        const playthrough::Result r = playthrough::RunScript(data.Path().string(), c.script, "cover.play");
        EXPECT_FALSE(r.passed) << c.field;
        const std::string named[] = {std::string(" of ") + c.scene + ": ",
                                     std::string("ffffff, drawn by \"") + c.field + "\""};
        for (const std::string& part : named)
            EXPECT_NE(r.failure.find(part), std::string::npos) << c.field << ": " << r.failure;
    }

    WhiteFade(data.Path());
    FreshUserData();
    playthrough::Options options;
    options.drawEvery = 2; // the fade-in lasts a quarter of a second
    const std::string entry = start + "load-save ritual_hall.xml\nwait 1\n";
    const playthrough::Result r = playthrough::RunScript(data.Path().string(), entry, "fade.play", options);
    EXPECT_TRUE(r.passed) << r.failure;
    EXPECT_GT(r.coversExplained.count("a fade") ? r.coversExplained.at("a fade") : 0, 0);
}

// Adds to the layout a copy of one of its widgets under another name, with these properties
// (in place of an earlier copy of that name).
void PlantBeside(const fs::path& layout, const std::string& beside, const std::string& name,
                 const std::vector<std::pair<std::string, std::string>>& properties)
{
    TiXmlDocument doc;
    ASSERT_TRUE(doc.LoadFile(layout.string())) << layout;
    TiXmlElement* of = nullptr;
    TiXmlElement* earlier = nullptr;
    for (TiXmlElement* w = doc.RootElement()->FirstChildElement("Widget"); w; w = w->NextSiblingElement("Widget"))
        if (const char* n = w->Attribute("name"); n && beside == n)
            of = w;
        else if (n && name == n)
            earlier = w;
    ASSERT_NE(of, nullptr) << beside;
    if (earlier)
        doc.RootElement()->RemoveChild(earlier);
    TiXmlElement copy(*of);
    copy.SetAttribute("name", name.c_str());
    for (const auto& [property, value] : properties) {
        TiXmlElement* p = copy.FirstChildElement(property.c_str());
        ASSERT_NE(p, nullptr) << property;
        p->SetAttribute("value", value.c_str());
    }
    doc.RootElement()->InsertEndChild(copy);
    ASSERT_TRUE(doc.SaveFile(layout.string()));
}

// A fill planted in the main zoom frame's layout beside its close field, letting clicks
// through: opening the first close-up fails the close-ups script, naming the fill, though the
// HUD, the bar and the close button keep its colour under half of the picture; black is no
// black screen over a close-up; a white panel as small as a cleared picture's is seen too.
TEST(PlaythroughHarness, AFillAPlayerSeesBesideACloseUpFailsTheCloseUpsScript)
{
    const struct {
        const char* what;
        const char* colour;
        const char* rect[4]; // left, top, width, height
    } cases[] = {
        {"white over the left half", "0xffffffff", {"-128", "0", "640", "768"}},
        {"black over the left half", "0xff000000", {"-128", "0", "640", "768"}},
        {"green over the top 40 %", "0xff20a040", {"-128", "0", "1280", "310"}},
        {"a white panel of 120 x 90 left of the frame", "0xffffffff", {"40", "320", "120", "90"}},
    };
    const std::string script = gvtest::ReadFile(fs::path(GV_SCRIPT_DIR) / "close_ups_close_beside_and_by_button.play");
    gvtest::TempDir data;
    fs::copy(GV_DATA_DIR, data.Path(), fs::copy_options::recursive);
    for (const auto& c : cases) {
        PlantBeside(data.Path() / "screen" / "zoomframe" / "layout.xml", "global_zoom_frame_close_field2",
                    "planted_fill",
                    {{"Left", c.rect[0]}, {"Top", c.rect[1]}, {"Width", c.rect[2]}, {"Height", c.rect[3]},
                     {"Color", c.colour}, {"MaskImage", ""}, {"IgnoreMouseClicks", "1"}, {"zOrder", "99"}});
        FreshUserData();
        const playthrough::Result r = playthrough::RunScript(data.Path().string(), script, "close_ups.play");
        EXPECT_FALSE(r.passed) << c.what;
        EXPECT_NE(r.failure.find(" of STATE_SCREEN_01: "), std::string::npos) << c.what << ": " << r.failure;
        EXPECT_NE(r.failure.find(std::string(c.colour + 4) + ", drawn by \"planted_fill\""), std::string::npos)
            << c.what << ": " << r.failure;
    }
}

} // namespace frame_cover_test
