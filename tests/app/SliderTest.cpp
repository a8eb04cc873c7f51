/*
 * Checks how a slider turns mouse input into values and reports, and how it draws its track and
 * thumb. The fixture tests send mouse calls through a widget manager and compare, in order, the
 * texts a recording listener collected. Take empties that log, so each check sees only what
 * happened since the one before. The drawing tests need no manager: they draw the slider into an
 * image that logs its blits and compare rectangles.
 */
#include "StockWidgetKit.h"

#include "app/Slider.h"
#include "app/SliderListener.h"

#include <gtest/gtest.h>

namespace {

using gvtest::RecImage;
using gvtest::SizedImage;
using Events = std::vector<std::string>;

struct RecSliderListener : Fw::SliderListener {
    void SliderValueChanged(int id, double value) override
    {
        char text[64];
        // Three decimals make the values comparable as text, without floating-point noise.
        std::snprintf(text, sizeof text, "changed %d %.3f", id, value);
        log.push_back(text);
    }
    void SliderDragStarted(int id) override { log.push_back("started " + std::to_string(id)); }
    void SliderDragEnded(int id) override { log.push_back("ended " + std::to_string(id)); }
    Events Take()
    {
        Events out;
        out.swap(log);
        return out;
    }
    Events log;
};

// A 200-pixel horizontal slider with a 20-pixel thumb, in a manager.
struct SliderFixture : ::testing::Test {
    gvtest::WidgetApp app;
    // Bound to the manager inside app, so app has to be declared first.
    Fw::WidgetManager& mgr = *app.widgetManager;
    RecSliderListener listener;
    SizedImage thumb{20, 10};
    Fw::Slider slider{&listener};

    SliderFixture()
    {
        mgr.Resize(Fw::Rect(0, 0, 640, 480), Fw::Rect(0, 0, 640, 480));
        slider.thumbImage = &thumb;
        slider.id = 3;
        slider.Resize(0, 100, 200, 20);
        mgr.AddChild(&slider);
    }
    // Members are destroyed after this body, slider first, so the manager must let go of it here.
    ~SliderFixture() override { mgr.RemoveAllWidgets(false, false); }
};

TEST_F(SliderFixture, TrackClickJumpsSilentlyAndTheReleaseReportsTwice)
{
    mgr.MouseMove(50, 110);
    mgr.MouseDown(50, 110, 1);
    // At value 0 the thumb covers 0..19, so 50 hits the bare track: 50 / 200 = 0.25. The jump
    // itself sends no report.
    EXPECT_DOUBLE_EQ(slider.value, 0.25) << "scaled by the whole length";
    EXPECT_EQ(listener.Take(), Events{});
    mgr.MouseUp(50, 110, 1);
    // The release sends the changed and ended pair twice, even though no drag was started.
    EXPECT_EQ(listener.Take(), (Events{"changed 3 0.250", "ended 3", "changed 3 0.250", "ended 3"}));
    EXPECT_FALSE(slider.dragging);
}

TEST_F(SliderFixture, DraggingTheThumbReportsEachChangeOnceAndStaysInRange)
{
    // The thumb can travel 200 - 20 = 180 pixels, and 180 x 0.5 = 90.
    slider.SetValue(0.5); // thumb at 90..109
    mgr.MouseMove(95, 110);
    mgr.MouseDown(95, 110, 1);
    EXPECT_EQ(listener.Take(), Events{"started 3"});
    EXPECT_TRUE(slider.dragging);
    EXPECT_GT(app.cursorChanges, 0);

    // grab at 5 px into the thumb: value = (x - 5) / 180
    const struct {
        // For x 149, (149 - 5) / 180 = 0.8. For 400 the result is about 2.19 and is clamped to 1;
        // for -50 it is negative and is clamped to 0.
        int x;
        Events expected;
    } steps[] = {
        {149, {"changed 3 0.800"}},
        {149, {}},                  // no movement, no report
        {400, {"changed 3 1.000"}}, // past the end
        {500, {}},                  // still past it: unchanged
        {-50, {"changed 3 0.000"}},
        {-80, {}},
    };
    // The rows depend on their order: each starts from the value the row before left, which is why
    // a repeated value expects an empty list.
    for (const auto& s : steps) {
        mgr.MouseMove(s.x, 110);
        EXPECT_EQ(listener.Take(), s.expected) << "x " << s.x;
    }
    mgr.MouseUp(-80, 110, 1);
    // Unlike a move, the release reports the value even when it has not changed.
    EXPECT_EQ(listener.Take(), (Events{"changed 3 0.000", "ended 3", "changed 3 0.000", "ended 3"}));
}

TEST_F(SliderFixture, AThumbAsLongAsTheTrackCannotBeDraggedOffItsValue)
{
    // Travel is now 20 - 20 = 0, so dividing by it could give infinity or NaN. The exact
    // comparison with 0.0 below would fail on either.
    slider.Resize(0, 100, 20, 20); // length == thumb size
    slider.SetValue(0.0);
    mgr.MouseMove(5, 110);
    mgr.MouseDown(5, 110, 1);
    mgr.MouseMove(300, 110);
    mgr.MouseMove(-300, 110);
    EXPECT_EQ(slider.value, 0.0);
    mgr.MouseUp(-300, 110, 1);
    EXPECT_EQ(listener.Take(), (Events{"started 3", "changed 3 0.000", "ended 3", "changed 3 0.000", "ended 3"}));
}

TEST_F(SliderFixture, WithoutAThumbTheMouseIsIgnored)
{
    slider.thumbImage = nullptr;
    mgr.MouseMove(50, 110);
    mgr.MouseDown(50, 110, 1);
    mgr.MouseUp(50, 110, 1);
    EXPECT_EQ(slider.value, 0.0);
    EXPECT_EQ(listener.Take(), Events{});
}

TEST(Slider, SetValueClampsAndStaysQuiet)
{
    RecSliderListener listener;
    Fw::Slider s(&listener);
    for (const auto& [in, out] : {std::pair{1.5, 1.0}, {-0.5, 0.0}, {0.3, 0.3}}) {
        s.SetValue(in);
        EXPECT_EQ(s.value, out);
    }
    EXPECT_EQ(listener.Take(), Events{});
}

TEST(Slider, TrackIsCapsAndClippedMiddleTilesThenTheThumb)
{
    RecSliderListener listener;
    Fw::Slider s(&listener);
    SizedImage track(30, 8), thumb(10, 16);
    s.trackImage = &track;
    s.thumbImage = &thumb;
    s.width = 100;
    s.height = 20;
    s.SetValue(0.5);
    RecImage target(200, 100);
    Fw::Graphics g(&target);
    s.Draw(g);
    const auto blits = target.Of("blit");
    // One start cap, eight middle tiles, one end cap and the thumb make 11. The 30-pixel track
    // image is used in thirds of 10, and 100 - 2 x 10 leaves 80 pixels for the middle.
    ASSERT_EQ(blits.size(), 11u);
    // Both images are centred vertically: (20 - 8) / 2 = 6 for the track and (20 - 16) / 2 = 2 for
    // the thumb.
    EXPECT_EQ(blits[0].rect, Fw::Rect(0, 6, 10, 8));
    EXPECT_EQ(blits[0].sourceRect.x, 0);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(blits[size_t(1 + i)].rect, Fw::Rect(10 + 10 * i, 6, 10, 8)) << i;
        EXPECT_EQ(blits[size_t(1 + i)].sourceRect.x, 10);
    }
    EXPECT_EQ(blits[9].rect, Fw::Rect(90, 6, 10, 8));
    EXPECT_EQ(blits[9].sourceRect.x, 20);
    EXPECT_EQ(blits[10].source, &thumb);
    EXPECT_EQ(blits[10].rect, Fw::Rect(45, 2, 10, 16)) << "thumb at (100 - 10) x 0.5";
}

TEST(Slider, MiddleTilesAreClippedBetweenTheCaps)
{
    RecSliderListener listener;
    Fw::Slider s(&listener);
    SizedImage track(30, 8);
    s.trackImage = &track;
    s.width = 95; // the last middle tile (80..89) reaches into the end cap at 85
    s.height = 8;
    RecImage target(200, 100);
    Fw::Graphics g(&target);
    s.Draw(g);
    const auto blits = target.Of("blit");
    // The middle is 95 - 20 = 75 pixels: seven full tiles and one of 5. With two caps and no thumb
    // image that makes 10 blits.
    ASSERT_EQ(blits.size(), 10u);
    EXPECT_EQ(blits[8].rect, Fw::Rect(80, 0, 5, 8)) << "cut at the end cap";
    EXPECT_EQ(blits[9].rect, Fw::Rect(85, 0, 10, 8));
}

} // namespace
