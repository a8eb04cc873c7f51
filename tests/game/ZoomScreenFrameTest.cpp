// Zoom frames: callback names, the built appear and disappear animations, the layer clip,
// the particle-tail close and the release of finished animations.
#include "UiFixture.h"

#include "game/GameFunctor.h"
#include "game/ui/ZoomScreenFrame.h"

using namespace gvtest;

namespace {

constexpr const char* kContent = "screen\\test\\zoom1.xml";

// Each test starts with the frame's layout loaded, the frame on layer 10 and its origin at (195,
// 93). The expected offsets and clips below are worked out from that origin.
class ZoomScreenFrameTest : public UiFixture {
protected:
    void SetUp() override
    {
        // The base set-up comes first because LoadLayout and Frame() need the application it
        // creates.
        UiFixture::SetUp();
        LoadLayout(kContent);
        Frame().LoadLayout();
        Frame().SetLayer(10);
        Frame().SetOrigin(195, 93);
        Frame().SetContent(kContent);
    }
    TZoomScreenFrame& Frame() { return *app->ZoomFrame(); }
    // Looks up one key by its "widget|property" track and frame number. A missing track and a
    // missing key give two different marker strings, so a test can check that a key is absent with
    // the same comparison it uses for values.
    std::string Key(hxAnimation* a, const std::string& track, int frame)
    {
        auto t = a->tracks.find(track);
        if (t == a->tracks.end())
            return "<no track>";
        auto k = t->second.keys.find(frame);
        return k == t->second.keys.end() ? "<no key>" : k->second.value;
    }
    // Moves the clock before each Animate call, so each pass of the loop sees newly elapsed time
    // and the animations advance step by step instead of in one jump.
    void RunFrames(int frames)
    {
        for (int i = 0; i < frames; ++i) {
            clock.Advance(34);
            Animate();
        }
    }
    Fw::Rect Clip(int layer)
    {
        Fw::Rect r;
        hxManager::Get()->GetLayerRect(&r, layer);
        return r;
    }
};

TEST_F(ZoomScreenFrameTest, CallbackNamesCarryTheSerialAndTheLayoutFile)
{
    const int serial = Frame().Serial();
    EXPECT_EQ(Frame().HoverCallbackName(0),
              std::to_string(serial) + "_screen\\zoomframe\\layout.xml_close_button_mouse_enter");
    EXPECT_EQ(Frame().HoverCallbackName(3), std::to_string(serial) + "_screen\\zoomframe\\layout.xml_field_mouse_leave");
    EXPECT_TRUE(hxRegisterCallback::IsRegistered(Frame().HoverCallbackName(2)));
    // The three frames draw their serials from one running count, which keeps the callback names
    // of frames that share a layout file apart.
    EXPECT_EQ(app->GuideZoomFrame()->Serial(), serial + 2); // main, mini, guide
    EXPECT_EQ(Text("global_zoom_frame_close_field2", "OnMouseEnterCallback"), Frame().HoverCallbackName(2));
}

TEST_F(ZoomScreenFrameTest, AppearGrowsEachWidgetFromTheOriginAndHidesLabelsUntilTheLastFrame)
{
    Frame().PlayAppearAnimation(true);
    hxAnimation* a = Frame().CurrentAnimation();
    ASSERT_NE(a, nullptr);
    EXPECT_STREQ(a->GetFileName(), "ZoomScreenAppearAnimation1");
    // z1_picture's centre is (400, 250).
    EXPECT_EQ(Key(a, "z1_picture|OffsetLeft", 0), "-205");
    EXPECT_EQ(Key(a, "z1_picture|OffsetTop", 0), "-157");
    EXPECT_EQ(Key(a, "z1_picture|AnimScale", 0), "0");
    EXPECT_EQ(Key(a, "z1_picture|AnimColor", 0), "0x00ffffff");
    EXPECT_EQ(Key(a, "z1_picture|AnimScale", 10), "1");
    // The label still has a transparent key at frame 9, so its text shows only at frame 10. The
    // picture has no key there and fades in over the whole run.
    EXPECT_EQ(Key(a, "z1_label|AnimColor", 9), "0x00ffffff");
    EXPECT_EQ(Key(a, "z1_picture|AnimColor", 9), "<no key>");
    EXPECT_EQ(Key(a, "Screen|Scale", 10), "1.2");
    EXPECT_EQ(Key(a, "global_zoom_frame2|AnimScale", 0), "0");
    // The click callback is empty while the animation runs, so a click cannot close a frame that
    // is still opening.
    EXPECT_EQ(Text("global_zoom_frame_close_field2", "OnClickCallback"), "");
    EXPECT_TRUE(Frame().IsAnimating());
}

TEST_F(ZoomScreenFrameTest, TheClipFollowsTheAnimationAndSetLayerResetsTheOldLayer)
{
    Frame().UpdateLayerClip();
    const Fw::Rect open = Clip(10);
    EXPECT_EQ(open.x, 195);
    EXPECT_EQ(open.width, 635);

    Frame().PlayDisappearAnimation(true);
    // Frame 5 is the middle of a ten-frame animation, so the clip has half its open size: 635 / 2
    // = 317.5, cut to 317. The left and top edges stay at the origin.
    Frame().CurrentAnimation()->SetFrame(5, 0, false);
    Frame().UpdateLayerClip();
    const Fw::Rect half = Clip(10);
    EXPECT_EQ(half.x, 195);
    EXPECT_EQ(half.y, 93);
    EXPECT_EQ(half.width, 317);
    EXPECT_EQ(half.height, 255);

    // Moving to layer 11 must give layer 10 its full rectangle back, or whatever is drawn there
    // later would stay cut to the old clip.
    Frame().SetLayer(11);
    const Fw::Rect reset = Clip(10);
    EXPECT_EQ(reset.x, -168);
    EXPECT_EQ(reset.y, 0);
    EXPECT_EQ(reset.width, 1360);
    EXPECT_EQ(reset.height, 768);
}

TEST_F(ZoomScreenFrameTest, AfterAParticleTailTheDisappearTakesThirtyFramesThenTenAgain)
{
    int closes = 0;
    // The close callback starts the disappear animation itself; the frame only runs the callback
    // by name once the tail has finished.
    TGameFunctor close([&](hxCallbackArgs*) {
        ++closes;
        Frame().PlayDisappearAnimation(true);
    });
    hxRegisterCallback::RegisterCallback("TEST_ZOOM_CLOSE", &close);
    Frame().SetCloseCallback("TEST_ZOOM_CLOSE");
    Frame().CloseWithParticleTail();
    EXPECT_TRUE(Frame().IsParticleTailPlaying());
    EXPECT_EQ(Text("global_zoom_frame_close_field2", "OnClickCallback"), "");
    RunFrames(20);
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(Frame().AnimationLength(), 30);
    // Forty steps outlast the thirty-frame animation. The longer length holds for one close only,
    // as the next disappear is back to 10.
    RunFrames(40);
    EXPECT_EQ(Frame().CurrentAnimation(), nullptr);
    EXPECT_EQ(Text("global_zoom_frame2", "Visible"), "0");
    Frame().PlayDisappearAnimation(true);
    EXPECT_EQ(Frame().AnimationLength(), 10);
    // The name was registered with the address of a local functor, so it is removed before that
    // functor goes out of scope.
    hxRegisterCallback::UnregisterCallback("TEST_ZOOM_CLOSE");
}

TEST_F(ZoomScreenFrameTest, TheAnimationThatEndsIsReleasedEvenWhenANewerOneIsCurrent)
{
    int opened = 0;
    TGameFunctor onOpened([&](hxCallbackArgs*) { ++opened; });
    Frame().SetOnOpened(&onOpened);
    Frame().PlayAppearAnimation(true);
    RunFrames(5);
    Frame().PlayDisappearAnimation(true);
    hxAnimationManager* am = hxAnimationManager::Get();
    // The appear has now had 5 + 6 = 11 steps and is past its 10 frames, while the disappear has
    // had 6 and still runs. The end handler must therefore release the animation that ended, not
    // the current one.
    RunFrames(6); // the appear ends first
    EXPECT_EQ(opened, 1);
    EXPECT_FALSE(am->IsRegistered("ZoomScreenAppearAnimation1"));
    EXPECT_TRUE(am->IsRegistered("ZoomScreenDisappearAnimation2"));
    RunFrames(10);
    EXPECT_FALSE(am->IsRegistered("ZoomScreenDisappearAnimation2"));
}

TEST_F(ZoomScreenFrameTest, TheEndOfAnAppearUnderTheCursorGivesTheArrowThenHoverGivesKindFive)
{
    SetMouse(500, 400);
    Frame().SetCloseCallback("TEST_ZOOM_CLOSE");
    Frame().PlayAppearAnimation(true);
    // Kind 7 is set beforehand so that the later change to 1 can only come from the end of the
    // animation.
    app->GameCursor().SetKind(7);
    RunFrames(12);
    EXPECT_EQ(app->GameCursor().GetKind(), 1);
    EXPECT_TRUE(Frame().CloseControlsEnabled());
    EXPECT_EQ(Text("global_zoom_frame_close_field2", "OnClickCallback"), "TEST_ZOOM_CLOSE");
    // Name 3 is the field's leave callback and name 2 its enter callback. Enter runs last, so the
    // cursor ends as it does over the field.
    hxRegisterCallback::Run(Frame().HoverCallbackName(3), nullptr);
    hxRegisterCallback::Run(Frame().HoverCallbackName(2), nullptr);
    EXPECT_EQ(app->GameCursor().GetKind(), 5);
}

} // namespace
