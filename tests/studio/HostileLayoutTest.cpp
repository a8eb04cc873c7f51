// One-line layouts with values no editor writes: every numeric property of every widget
// class set to huge, infinite or undefined numbers loads, updates and draws a frame, and
// what the frame costs stays bounded.
#include "studio/hxParticleSource.h"
#include "studio/hxRope.h"
#include "studio/hxSinus.h"
#include "studio/hxXml.h"
#include "tests/studio/WidgetTestKit.h"

#include <tinyxml.h>

#include <string>
#include <vector>

namespace {

const char* const kClasses[] = {"Screen", "Bitmap", "TextLabel", "Edit", "CheckBox",
                                "Slider", "List",   "Particle Source", "Rope", "Sinus"};
const char* const kHostileValues[] = {"1e30", "-1e30", "nan", "inf", "-inf", "2e9",
                                      "2000000000", "2147483647", "-2147483648", "99999999999999999999"};

// A frame of any layout draws far fewer pictures and lines than this.
constexpr size_t kMaxCallsPerFrame = 2 * kMaxParticles + 1000;

class HostileLayout : public widgettest::WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        res.AddImage("img", 16, 16);
    }

    // Loads the layout, then runs two frames of update and drawing a second apart.
    hxWidget* LoadAndDraw(const std::string& className, const std::string& properties)
    {
        const std::string xml = "<WidgetLayout version=\"1\"><Widget class=\"" + className +
                                "\" name=\"w\"><Image value=\"img\" />" + properties + "</Widget></WidgetLayout>";
        TiXmlDocument doc;
        EXPECT_TRUE(ParseXmlText(doc, xml));
        EXPECT_TRUE(Mgr().LoadLayoutDocument(&doc, "hostile", true)) << xml;
        hxWidget* w = Mgr().FindWidget("w");
        auto* fw = dynamic_cast<Fw::Widget*>(w);
        if (!fw)
            return w;
        for (int frame = 0; frame < 2; ++frame) {
            dest.calls.clear();
            fw->Update();
            Draw(fw);
            EXPECT_LE(dest.calls.size(), kMaxCallsPerFrame) << xml;
            AdvanceSeconds(1.0);
        }
        for (int i = 0; i < w->GetPropertyCount(); ++i) {
            std::string text;
            w->GetPropertyText(i, text);
        }
        return w;
    }

    void Close()
    {
        Mgr().CloseLayout("hostile");
        Mgr().ClearWidgets();
    }

    // The numeric properties of a class.
    std::vector<std::string> NumericProperties(const char* className)
    {
        std::vector<std::string> names;
        hxWidget* w = Mgr().CreateWidget(className, "probe", nullptr, "");
        if (!w)
            return names;
        for (int i = 0; i < w->GetPropertyCount(); ++i)
            if (w->GetPropertyType(i) == kPropInt || w->GetPropertyType(i) == kPropFloat)
                names.emplace_back(w->GetPropertyName(i));
        Mgr().DeleteWidget("probe");
        return names;
    }
};

TEST_F(HostileLayout, EveryNumericPropertyOfEveryClassTakesAnyNumber)
{
    for (const char* className : kClasses) {
        const std::vector<std::string> names = NumericProperties(className);
        ASSERT_FALSE(names.empty()) << className;
        for (const char* value : kHostileValues) {
            std::string all;
            for (const std::string& name : names) {
                SCOPED_TRACE(std::string(className) + " " + name + "=" + value);
                const std::string one = "<" + name + " value=\"" + value + "\" />";
                all += one;
                LoadAndDraw(className, one);
                Close();
            }
            SCOPED_TRACE(std::string(className) + " all=" + value);
            LoadAndDraw(className, all);
            Close();
        }
    }
}

TEST_F(HostileLayout, CountsSizesAndRatesStopAtTheirBounds)
{
    auto* rope = dynamic_cast<hxRope*>(LoadAndDraw("Rope", "<SegmentCount value=\"2000000000\" />"));
    ASSERT_NE(rope, nullptr);
    EXPECT_EQ(rope->sim.segmentCount, kMaxRopeSegments);
    EXPECT_EQ(rope->sim.nodes.size(), size_t(kMaxRopeSegments) + 1);
    Close();

    // A list's line spacing and offset are pixels: the lines' places fit an int.
    hxWidget* list = LoadAndDraw("List", "<Interval value=\"2000000000\" /><TopOffset value=\"-2147483648\" />");
    ASSERT_NE(list, nullptr);
    std::string text;
    list->GetPropertyTextByName("Interval", text);
    EXPECT_EQ(text, std::to_string(kMaxLayoutPixels));
    list->GetPropertyTextByName("TopOffset", text);
    EXPECT_EQ(text, std::to_string(-kMaxLayoutPixels));
    Close();

    auto* wave = dynamic_cast<hxSinus*>(LoadAndDraw("Sinus", "<Width value=\"200000000\" />"));
    ASSERT_NE(wave, nullptr);
    EXPECT_EQ(wave->width, kMaxWaveWidth);
    EXPECT_LE(dest.Of("line").size(), size_t(2 * kMaxWaveWidth));
    Close();

    // A hundred quintillion births a second, living as long as allowed: the source fills
    // up to its bound and no further, however long it runs.
    auto* source = dynamic_cast<hxParticleSource*>(
        LoadAndDraw("Particle Source", "<ParticleBirthSpeed value=\"1e20\" /><t_min value=\"1e30\" />"
                                       "<t_max value=\"1e30\" /><size_min value=\"4\" /><size_max value=\"4\" />"));
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->sim.params.birthSpeed, kMaxParticleBirthSpeed);
    EXPECT_EQ(source->sim.params.tMax, kMaxParticleLifetime);
    for (int frame = 0; frame < 30; ++frame) {
        AdvanceSeconds(1.0);
        Draw(source);
    }
    EXPECT_EQ(source->sim.particles.size(), kMaxParticles);

    // The same rate reached through an animated property is bounded the same way.
    source->SetPropertyFloatByName("ParticleBirthSpeed", 1e20f, 0);
    EXPECT_EQ(source->sim.params.birthSpeed, kMaxParticleBirthSpeed);
    source->SetPropertyTextByName("ParticleBirthSpeed", "nan", 0);
    EXPECT_EQ(source->sim.params.birthSpeed, 0.0f);
    Close();
}

} // namespace
