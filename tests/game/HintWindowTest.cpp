// The message window's timing and save element, and the found window.
#include "UiFixture.h"

#include "game/GameFunctor.h"

using namespace gvtest;

namespace {

// Tests the message window and the found window against a clock moved by hand. Texts are shown,
// time is advanced, and Update or HideOnClick is called to see on which side of a time limit the
// window reacts. Saving is checked through the element written into a screen state. The found
// window is closed through its registered OK callback, which also runs the continuation given to
// Show.
class HintWindowTest : public UiFixture {
protected:
    void SetUp() override
    {
        UiFixture::SetUp();
        app->HintWindow().LoadLayout();
    }
    THintWindow& Window() { return app->HintWindow(); }
    // Puts game time at t seconds from now-relative origin t0.
    void At(float t0, float t)
    {
        // With t0 = Now() - 100, asking for 109.9 finds now = 100 and advances 9900 ms; the 0.5
        // rounds to the nearest millisecond. t must not lie before the present, because the
        // difference is cast to an unsigned number.
        const float now = Now() - t0;
        clock.Advance(uint32_t((t - now) * 1000.0f + 0.5f));
    }
};

TEST_F(HintWindowTest, ATextStaysTenSecondsAndAClickHidesItOnlyAfterATenthOfASecond)
{
    const float t0 = Now() - 100.0f; // game time 100 is "now"
    Window().ShowText("Locked.", "0xFFFFFFFF");
    EXPECT_EQ(Text("hint_text", "Visible"), "1");
    EXPECT_EQ(Text("hint_text", "Text"), "Locked.");
    At(t0, 109.9f);
    Window().Update();
    EXPECT_TRUE(Window().IsVisible());
    At(t0, 110.05f);
    Window().Update();                          // starts the out-animation
    EXPECT_EQ(Window().GetShownTime(), 0.0f);
    // The text is hidden only by the update after the one that started the out-animation.
    Window().Update();
    EXPECT_EQ(Text("hint_text", "Visible"), "0");

    const float t1 = Now() - 100.0f;
    Window().ShowText("Again.", "0xFFFFFFFF");
    // 0.05 s after showing, the click is ignored; at 0.2 s it hides the text.
    At(t1, 100.05f);
    Window().HideOnClick();
    EXPECT_NE(Window().GetShownTime(), 0.0f);
    At(t1, 100.2f);
    Window().HideOnClick();
    EXPECT_EQ(Window().GetShownTime(), 0.0f);
}

TEST_F(HintWindowTest, TheSavedTimeIsTheTextsAgeAndAnEmptyTextHidesAtOnce)
{
    Window().ShowText("Hello", "0xFFFFFFFF");
    clock.Advance(3500);
    TiXmlElement state("Screen_16State");
    Window().Save(&state);
    TiXmlElement* element = state.FirstChildElement("HintWindow");
    ASSERT_NE(element, nullptr);
    // The age is stored negated: shown 3.5 s ago gives -3.5.
    EXPECT_STREQ(element->Attribute("HintBoxTime"), "-3.500000");
    EXPECT_STREQ(element->Attribute("bHintBoxVisible"), "1");
    EXPECT_STREQ(element->Attribute("HintBoxText"), "Hello");
    EXPECT_NE(element->FirstChildElement("HintBoxTopBAnim"), nullptr);

    Window().ShowText("", "0xFFFFFFFF");
    EXPECT_EQ(Text("hint_text", "Visible"), "0");
    Window().Load(&state);
    EXPECT_EQ(Text("hint_text", "Visible"), "0"); // a load does not bring the text back
}

TEST_F(HintWindowTest, TheFoundWindowShowsOnlyTheFirstAwardAndRunsItsContinuationOnce)
{
    int runs = 0;
    TGameFunctor done([&](hxCallbackArgs*) { ++runs; });
    THOFoundWindow& found = app->FoundWindow();
    found.Show({{"inventory_scraper", "Scraper"}, {"inventory_lemon", "Lemon"}}, &done);
    EXPECT_TRUE(found.IsOpen());
    EXPECT_EQ(Text("sof_item1", "Image"), "img_inventory_scraper");
    EXPECT_EQ(Text("sof_item_text", "Text"), "Scraper");
    EXPECT_EQ(hxManager::Get()->FindWidget("sof_item2"), nullptr);
    hxRegisterCallback::Run("SOF_OK", nullptr);
    // The first OK closed the window, so this one must not run the continuation again.
    hxRegisterCallback::Run("SOF_OK", nullptr);
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(found.IsOpen());
    EXPECT_EQ(hxManager::Get()->GetLayout("screen\\SceneryObjectsFound\\layout.xml"), nullptr);

    // A second Show before OK replaces the continuation, which then never runs.
    int other = 0;
    TGameFunctor second([&](hxCallbackArgs*) { ++other; });
    // With no awards the item picture is hidden, but the window still waits for OK.
    found.Show({}, &done);
    EXPECT_EQ(Text("sof_item1", "Visible"), "0");
    found.Show({}, &second);
    hxRegisterCallback::Run("SOF_OK", nullptr);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(other, 1);
}

} // namespace
