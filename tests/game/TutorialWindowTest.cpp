// The tutorial window's placement, skip and save, and the video player's frame timing.
#include "GameFixture.h"

#include "game/GameFunctor.h"
#include "game/ui/TutorialWindow.h"

#include <tinyxml.h>

using namespace gvtest;

// The screen of 1024 by 768 is split at its middle: x from 512 counts as right and y from 384 as
// lower. One pixel either side of the split changes the arrow's angle.
TEST(TutorialPlacement, QuarterDecidesArrowAndFrame)
{
    EXPECT_EQ(TTutorialWindow::ArrowRotation(511, 383), -210);
    EXPECT_EQ(TTutorialWindow::ArrowRotation(512, 383), 30);
    EXPECT_EQ(TTutorialWindow::ArrowRotation(511, 384), 210);
    EXPECT_EQ(TTutorialWindow::ArrowRotation(512, 384), -30);

    struct Case {
        int cx, cy, fw, fh, left, top;
    };
    // The rows fit one rule. Left is cx + 173 for a target in the left half and cx - fw - 174 in
    // the right half. Top is cy + 75 in the upper half and cy - fh - 76 in the lower. So 900 - 300
    // - 174 = 426. The result is then clamped, first to 0 and then to the far edge: 900 - 1100 -
    // 174 = -374 becomes 0 and then 1024 - 1100 = -76.
    for (const Case& c : {
             Case{511, 383, 100, 100, 684, 458},  // upper left: lower right of the target
             Case{900, 100, 300, 200, 426, 175},  // near the right edge
             Case{512, 384, 100, 100, 238, 208},  // lower right
             Case{10, 700, 100, 100, 183, 524},   // lower left
             Case{900, 700, 1100, 100, -76, 524}, // wider than the screen: 0, then 1024 - fw
             Case{700, 10, 300, 760, 226, 8},     // taller frame clamped to 768 - fh
         }) {
        int l = 0, t = 0;
        TTutorialWindow::PlaceFrame(c.cx, c.cy, c.fw, c.fh, &l, &t);
        EXPECT_EQ(l, c.left) << c.cx << "," << c.cy;
        EXPECT_EQ(t, c.top) << c.cx << "," << c.cy;
    }
}

class TutorialWindowTest : public GameFixture {
protected:
    void SetUp() override
    {
        GameFixture::SetUp();
        PutStartFiles();
        Put("screen\\Tutorial\\layout.xml", LayoutXml({"tut_text", "tut_skip"}));
        StartApp();
    }
};

// A skip counts as going on too: it runs the step's own callback as well as the skip callback, so
// whatever waits for the step is not left hanging.
TEST_F(TutorialWindowTest, SkipTurnsTutorialsOffAndRunsBothCallbacksOnce)
{
    TTutorialWindow& tut = app->TutorialWindow();
    int continued = 0, skipped = 0;
    tut.SetSkipCallback(MakeFunctor([&](hxCallbackArgs*) { ++skipped; }));
    tut.Show("TUT_1", "scene_door", true, MakeFunctor([&](hxCallbackArgs*) { ++continued; }));
    EXPECT_TRUE(tut.m_bOpened);
    EXPECT_TRUE(tut.m_bTutorialVisible);
    EXPECT_EQ(tut.Target(), "scene_door");
    EXPECT_EQ(WidgetText("tut_text", "Text"), "TUT_1");
    EXPECT_EQ(WidgetText("tut_skip", "Visible"), "0");
    hxRegisterCallback::Run("TUT_SKIP", nullptr);
    EXPECT_TRUE(tut.m_bDisabled);
    EXPECT_FALSE(tut.m_bTutorialVisible);
    EXPECT_FALSE(tut.m_bOpened); // no out-animation: the message went at once
    EXPECT_EQ(continued, 1);
    EXPECT_EQ(skipped, 1);
    // A second skip with the window already disabled must change nothing.
    hxRegisterCallback::Run("TUT_SKIP", nullptr);
    EXPECT_EQ(skipped, 1);
    // Off for good: later steps go on at once.
    tut.Show("TUT_2", "x", false, MakeFunctor([&](hxCallbackArgs*) { ++continued; }));
    EXPECT_EQ(continued, 2);
    EXPECT_FALSE(tut.m_bOpened);
}

TEST_F(TutorialWindowTest, TutorialWindowElementSavesAndLoads)
{
    TTutorialWindow& tut = app->TutorialWindow();
    TiXmlElement root("GameApp");
    // An element of that name is already there, so Save has to replace or reuse it. The count of 1
    // below fails if it appends another.
    root.InsertEndChild(TiXmlElement("TutorialWindow"));
    tut.m_bOpened = true;
    tut.m_bDisabled = false;
    tut.m_bTutorialVisible = true;
    tut.Save(&root);
    int count = 0;
    for (TiXmlElement* e = root.FirstChildElement("TutorialWindow"); e; e = e->NextSiblingElement("TutorialWindow"))
        ++count;
    EXPECT_EQ(count, 1);
    TiXmlElement* e = root.FirstChildElement("TutorialWindow");
    EXPECT_STREQ(e->Attribute("version"), "1");
    EXPECT_STREQ(e->Attribute("m_bOpened"), "1");
    EXPECT_STREQ(e->Attribute("m_bDisabled"), "0");
    EXPECT_STREQ(e->Attribute("m_bTutorialVisible"), "1");
    // Every flag is set to the opposite of its saved value, so each check after Load fails unless
    // Load wrote that flag.
    tut.m_bOpened = tut.m_bTutorialVisible = false;
    tut.m_bDisabled = true;
    tut.Load(&root);
    EXPECT_TRUE(tut.m_bOpened);
    EXPECT_FALSE(tut.m_bDisabled);
    EXPECT_TRUE(tut.m_bTutorialVisible);
}

namespace {
// Stands in for a real video: 25 frames a second and a length that the test can change while it
// plays. Escape never counts as pressed, so the keyboard cannot end it.
class TTestVideo : public TVideoPlayer {
public:
    // -1 stands for an unknown length, with which no frame counts as past the end.
    int frameCount = -1;

protected:
    bool QueryVideo(double* fps, int* count) override
    {
        *fps = 25.0;
        *count = frameCount;
        return true;
    }
    bool EscapePressed() override { return false; }
};
} // namespace

TEST(VideoFrames, TwoAndAHalfSecondsAt25FpsIsFrame62)
{
    // 2500000 ticks at 1000000 a second are 2.5 s, and 2.5 * 25 = 62.5 is cut to 62.
    EXPECT_EQ(TVideoPlayer::FrameAt(25.0, 2500000, 1000000), 62);
    EXPECT_TRUE(TVideoPlayer::ShowsFrame(-1, 62));
    // Frames count from 0, so frame 62 is the last of 63 and already past the end of 62.
    EXPECT_TRUE(TVideoPlayer::ShowsFrame(63, 62));
    EXPECT_FALSE(TVideoPlayer::ShowsFrame(62, 62));
}

TEST_F(TutorialWindowTest, VideoStopsAtItsLastFrameAndCallsItsEndOnce)
{
    Put("screen\\video\\layout.xml", LayoutXml({"VideoPlayerWidget"}));
    ASSERT_TRUE(hxManager::Get()->LoadLayout("screen\\video\\layout.xml", false));
    TTestVideo video;
    int ends = 0;
    video.Attach("v.ogv", hxManager::Get()->FindWidget("VideoPlayerWidget"), nullptr,
                 MakeFunctor([&](hxCallbackArgs*) { ++ends; }));
    // Puts the clock at frame 62. The first Update plays on because the length is unknown, and the
    // next one stops at the same moment because the length is now 62.
    clock.Advance(2500);
    video.Update();
    EXPECT_TRUE(video.IsPlaying());
    video.frameCount = 62;
    video.Update();
    EXPECT_FALSE(video.IsPlaying());
    // The end also takes the player's widget out of the manager, so a pointer to it must not be
    // kept across this Update.
    EXPECT_EQ(hxManager::Get()->FindWidget("VideoPlayerWidget"), nullptr);
    EXPECT_EQ(ends, 1);
    video.Update();
    EXPECT_EQ(ends, 1);
}
