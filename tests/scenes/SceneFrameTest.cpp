// A drawn frame of the first scene does not depend on what the screen held before it: the
// screen's colour fill leaves out what the background paints over opaquely, so the frame
// drawn over a poisoned screen must equal the frame drawn over the last one.
#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "platform/ddraw/DDAdapter.h"
#include "studio/hxBitmapWidget.h"
#include "tests/scenes/SceneTest.h"

namespace gvtest {
namespace {

class SceneFrame : public SceneTest {
protected:
    std::vector<uint32_t> DrawnFrame()
    {
        app->widgetManager->InvalidateAll();
        app->forceRedraw = true;
        app->nextDrawTick = 0;
        EXPECT_TRUE(app->DrawFrame());
        return platform::DDAdapter::Get().LastFrame().pixels;
    }
    void Poison(const Fw::Color& colour)
    {
        Fw::Graphics g(app->widgetManager->screenImage);
        g.color = colour;
        g.FillRect(0, 0, app->widgetManager->screenImage->width, app->widgetManager->screenImage->height);
    }
};

TEST_F(SceneFrame, TheFirstSceneDrawsTheSameFrameWhateverTheScreenHeldBefore)
{
    NewGame();
    SwitchTo(STATE_SCREEN_01);
    Seconds(6); // past the fade-in and the opening cut-scene
    ASSERT_EQ(app->m_iState, STATE_SCREEN_01);

    // The background is a plain opaque picture: the fill leaves most of the screen alone.
    auto* back = dynamic_cast<hxBitmapWidget*>(Widget("s01_background"));
    ASSERT_NE(back, nullptr);
    Fw::Graphics screen(app->widgetManager->screenImage);
    const Fw::Rect cover = back->OpaqueCover(screen);
    EXPECT_GT(int64_t(cover.width) * cover.height, int64_t(app->width) * app->height / 2);

    const std::vector<uint32_t> first = DrawnFrame();
    ASSERT_FALSE(first.empty());
    for (const Fw::Color& poison : {Fw::Color(255, 0, 255, 255), Fw::Color(0, 255, 0, 255)}) {
        Poison(poison);
        const std::vector<uint32_t> again = DrawnFrame();
        ASSERT_EQ(again.size(), first.size());
        size_t differing = 0;
        for (size_t i = 0; i < first.size(); ++i)
            differing += first[i] != again[i];
        EXPECT_EQ(differing, 0u) << "pixels that kept the poisoned screen";
    }
}

} // namespace
} // namespace gvtest
