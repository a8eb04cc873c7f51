/*
 * Shows tutorial messages with an arrow pointing at a target widget, and plays full-screen videos.
 * Show loads the layout and records where the text and skip button rest; Update then places the
 * arrow, click field and frame around the target on each call. Close plays the out-animation,
 * whose end closes the layout and runs the continuation given to Show. Skipping disables the
 * window, after which Show only runs its continuation. Save and Load carry three flags, not the
 * target or the functors. The video player turns elapsed time into a frame number and stops itself
 * on Escape, without a video or past the last frame.
 */
#include "game/ui/TutorialWindow.h"

#include "files/FileIndex.h"
#include "game/GameApp.h"
#include "game/GameFunctor.h"
#include "game/ui/UiCommon.h"
#include "platform/Clock.h"
#include "platform/window/WindowSystem.h"
#include "sound/SoundEffects.h"
#include "studio/hxAnimation.h"
#include "studio/hxAnimationManager.h"
#include "studio/hxCallbacks.h"
#include "studio/hxGameClock.h"
#include "studio/hxManager.h"
#include "studio/hxResourceCache.h"
#include "studio/hxVideoImage.h"
#include "studio/hxXml.h"

#include <tinyxml.h>

#include <cmath>

namespace {

constexpr const char* kLayoutTutorialWindow = "screen\\Tutorial\\layout.xml";
constexpr const char* kBegin = "screen\\Tutorial\\begin.xml";
constexpr const char* kEnd = "screen\\Tutorial\\end.xml";
constexpr int kEscapeKey = 0x1b;

using ui::Find;

using ui::Anim;

// Runs a one-shot functor with a null argument block and releases it.
void RunOnce(std::unique_ptr<ThxFunctorBase>& f)
{
    // Moving the functor out first empties the caller's pointer before the call, so the functor
    // can store a successor there without being destroyed while it runs, and it cannot run twice.
    if (std::unique_ptr<ThxFunctorBase> run = std::move(f))
        run->Call(nullptr);
}

} // namespace

TTutorialWindow::TTutorialWindow()
{
    // The callback map gets only the raw pointer while m_skipClick owns the functor, so the entry
    // has to be removed before this object goes.
    m_skipClick.reset(MakeFunctor([this](hxCallbackArgs* a) { OnSkipClick(a); }));
    hxRegisterCallback::RegisterCallback("TUT_SKIP", m_skipClick.get());
}

TTutorialWindow::~TTutorialWindow()
{
    auto& map = hxRegisterCallback::GetCallbackMap();
    // The entry is removed only while it still points to this functor; another window that took
    // over the name keeps its own.
    if (auto it = map.find("TUT_SKIP"); it != map.end() && it->second == m_skipClick.get())
        hxRegisterCallback::UnregisterCallback("TUT_SKIP");
}

void TTutorialWindow::SetSkipCallback(ThxFunctorBase* functor) { m_skipCallback.reset(functor); }

// Takes ownership of the continuation. A disabled window runs it at once, so a chain of tutorial
// steps goes on without any message.
void TTutorialWindow::Show(const std::string& text, const std::string& target, bool hideSkip,
                           ThxFunctorBase* continuation)
{
    std::unique_ptr<ThxFunctorBase> next(continuation);
    if (m_bDisabled) {
        RunOnce(next);
        return;
    }
    m_continuation = std::move(next);
    m_bOpened = true;
    hxManager* m = hxManager::Get();
    if (m && m->LoadLayout(kLayoutTutorialWindow, false)) {
        if (hxWidgetSet* set = m->GetLayout(kLayoutTutorialWindow)) {
            SetLayoutProperty(set, "Layer", "12");
            if (hxWidget* label = Find("tut_text"))
                label->SetPropertyTextByName("Text", text, 0);
            SetLayoutProperty(set, "Color", "0");
        }
    }
    // An out-animation from a recent Close may still be running on the same widgets, so it is
    // stopped before the in-animation starts.
    if (hxAnimation* end = Anim(kEnd))
        end->Stop();
    if (hxAnimation* begin = Anim(kBegin))
        begin->Play(nullptr, false);
    // These rest positions are the base to which Update adds the frame's offset.
    if (hxWidget* t = Find("tut_text")) {
        m_textX = float(t->GetPropertyIntByName("Left"));
        m_textY = float(t->GetPropertyIntByName("Top"));
    }
    if (hxWidget* s = Find("tut_skip")) {
        m_skipX = float(s->GetPropertyIntByName("Left"));
        m_skipY = float(s->GetPropertyIntByName("Top"));
        if (hideSkip)
            s->SetPropertyTextByName("Visible", "0", 0);
    }
    // An empty target is allowed: the message stays up and Update places nothing.
    m_target = target;
    m_bTutorialVisible = true;
}

void TTutorialWindow::Close()
{
    // Without a target Update returns early, so the widgets are no longer repositioned while the
    // out-animation plays.
    m_target.clear();
    ThxFunctorBase* done = MakeFunctor([this](hxCallbackArgs*) { OnEndAnimationEnd(); });
    if (hxAnimation* end = Anim(kEnd))
        end->Play(done, false);
    else {
        // Without its out-animation the message still has to go and the step go on.
        delete done;
        OnEndAnimationEnd();
    }
    m_bTutorialVisible = false;
}

void TTutorialWindow::OnEndAnimationEnd()
{
    // The layout is closed before the continuation runs; the other way round, a continuation that
    // opened the next message would lose its layout at once.
    if (hxManager* m = hxManager::Get())
        m->CloseLayout(kLayoutTutorialWindow);
    RunOnce(m_continuation);
    if (GameApp* app = GetGameApp())
        app->Inventory().ShowPanel();
    m_bOpened = false;
}

void TTutorialWindow::OnSkipClick(hxCallbackArgs*)
{
    if (GameApp* app = GetGameApp(); app && app->SoundEffects())
        app->SoundEffects()->PlaySound("SE_CLICK_MENU", false);
    // Set before Close because, without an out-animation, the continuation runs inside Close, and
    // a Show called from it must already find the window disabled.
    m_bDisabled = true;
    Close();
    RunOnce(m_skipCallback);
}

// Picks the angle by the quarter of the 1024 by 768 screen that holds the target's centre; a
// centre exactly on 512 or 384 counts as right or lower. Update's switch needs a case for each
// value returned here.
int TTutorialWindow::ArrowRotation(int cx, int cy)
{
    const bool right = cx >= 512, lower = cy >= 384;
    if (!lower)
        return right ? 30 : -210;
    return right ? -30 : 210;
}

// Puts the frame on the side of the target that faces the middle of the screen. The angle gives
// only the distances, about 173 across and 75 down. A target at 200, 100 with a 400 by 200 frame
// gets left 373 and top 175.
void TTutorialWindow::PlaceFrame(int cx, int cy, int fw, int fh, int* left, int* top)
{
    const bool right = cx >= 512, lower = cy >= 384;
    // 30 degrees as the single-precision radian value, taken as 210 degrees on the left.
    const double angle = right ? double(0.5235988f) : 3.6651915311813354;
    const double dx = 200.0 * std::fabs(std::cos(angle));
    const double dy = 150.0 * std::fabs(std::sin(angle));
    int l = right ? int(std::trunc(double(cx) - fw - dx)) : int(std::trunc(double(cx) + dx));
    int t = lower ? int(std::trunc(double(cy) - fh - dy)) : int(std::trunc(double(cy) + dy));
    if (l < 0)
        l = 0;
    if (t < 0)
        t = 0;
    // The right and bottom limits come last and win over zero: a frame 1100 wide ends at left -76.
    if (l > 1024 - fw)
        l = 1024 - fw;
    if (t > 768 - fh)
        t = 768 - fh;
    *left = l;
    *top = t;
}

void TTutorialWindow::Update()
{
    if (m_target.empty())
        return;
    hxWidget* target = Find(m_target);
    if (!target)
        return;
    const int cx = target->GetPropertyIntByName("Left") + target->GetPropertyIntByName("Width") / 2;
    const int cy = target->GetPropertyIntByName("Top") + target->GetPropertyIntByName("Height") / 2;

    if (hxWidget* field = Find("tut_anticlick")) {
        field->SetPropertyIntByName("Left", cx - field->GetPropertyIntByName("Width") / 2, 0);
        field->SetPropertyIntByName("Top", cy - field->GetPropertyIntByName("Height") / 2, 0);
    }

    if (hxWidget* arrow = Find("tut_arrow")) {
        const int aw = arrow->GetPropertyIntByName("Width");
        const int ah = arrow->GetPropertyIntByName("Height");
        // The pointer's offset from the arrow's centre, with y counted upwards. It is rotated
        // below and taken off the position, so that the tip and not the centre is aimed at the
        // target.
        const float px = float(arrow->GetPropertyIntByName("PointerX") - aw / 2);
        const float py = float(ah / 2 - arrow->GetPropertyIntByName("PointerY"));
        const int rotate = ArrowRotation(cx, cy);
        float a = 0.0f;
        // The default case stands for -30, the one other value ArrowRotation returns.
        switch (rotate) {
        case -210: a = -3.665191650390625f; break;
        case 30: a = 0.5235987901687622f; break;
        case 210: a = 3.665191650390625f; break;
        default: a = -0.5235987901687622f; break;
        }
        // This swings between -4 and -2, so the tip moves to and fro 40 to 80 units from the
        // target's centre. At 30 degrees and -3 it lies about 52 left of the centre and 30 below
        // it.
        const float s = std::sin(float(GetGameTime())) - 3.0f;
        const float c = std::cos(a), n = std::sin(a);
        arrow->SetPropertyIntByName("Rotate", rotate, 0);
        arrow->SetPropertyFloatByName("Left", float(cx) + 20.0f * c * s - (c * px - n * py) - float(aw / 2), 0);
        arrow->SetPropertyFloatByName("Top", float(cy) - 20.0f * n * s + (n * px + c * py) - float(ah / 2), 0);
    }

    hxWidget* frame = Find("tut_frame");
    if (!frame)
        return;
    int l = 0, t = 0;
    PlaceFrame(cx, cy, frame->GetPropertyIntByName("Width"), frame->GetPropertyIntByName("Height"), &l, &t);
    frame->SetPropertyIntByName("OffsetLeft", l, 0);
    frame->SetPropertyIntByName("OffsetTop", t, 0);
    // Text and skip button start from the rest positions Show stored; adding to their current
    // positions would make them drift further on every update.
    if (hxWidget* text = Find("tut_text")) {
        text->SetPropertyIntByName("Left", int(m_textX + float(l)), 0);
        text->SetPropertyIntByName("Top", int(m_textY + float(t)), 0);
    }
    if (hxWidget* skip = Find("tut_skip")) {
        skip->SetPropertyIntByName("Left", int(m_skipX + float(l)), 0);
        skip->SetPropertyIntByName("Top", int(m_skipY + float(t)), 0);
    }
}

void TTutorialWindow::Save(TiXmlElement* root) const
{
    if (!root)
        return;
    // An element from an earlier save is removed first, so that Load, which reads the first one,
    // finds the new values.
    RemoveXmlChildElement("TutorialWindow", root);
    TiXmlElement e("TutorialWindow");
    e.SetAttribute("version", 1);
    e.SetAttribute("m_bOpened", m_bOpened ? 1 : 0);
    e.SetAttribute("m_bDisabled", m_bDisabled ? 1 : 0);
    e.SetAttribute("m_bTutorialVisible", m_bTutorialVisible ? 1 : 0);
    root->InsertEndChild(e);
}

void TTutorialWindow::Load(TiXmlElement* root)
{
    // A save without the element keeps the flags as they are.
    TiXmlElement* e = root ? root->FirstChildElement("TutorialWindow") : nullptr;
    if (!e)
        return;
    ReadXmlBoolAttribute(e, "m_bOpened", &m_bOpened);
    ReadXmlBoolAttribute(e, "m_bDisabled", &m_bDisabled);
    ReadXmlBoolAttribute(e, "m_bTutorialVisible", &m_bTutorialVisible);
}

// ---- video player ----

TVideoPlayer::TVideoPlayer() : m_frequency(platform::QueryPerformanceFrequency())
{
    // FrameAt divides by the frequency, so it must not be zero.
    if (m_frequency <= 0)
        m_frequency = 1;
}

TVideoPlayer::~TVideoPlayer() = default;

// Takes ownership of onEnd; widget and animation are only pointed to. Playing time counts from
// this call.
void TVideoPlayer::Attach(const std::string& videoName, hxWidget* widget, hxAnimation* animation,
                          ThxFunctorBase* onEnd)
{
    m_videoName = videoName;
    m_widget = widget;
    m_animation = animation;
    m_onEnd.reset(onEnd);
    m_startCount = platform::QueryPerformanceCounter();
}

// At 25 frames a second, 3000000 counts of a 2000000 frequency are 1.5 seconds, and 37.5 is cut to
// frame 37.
int TVideoPlayer::FrameAt(double fps, int64_t elapsed, int64_t frequency)
{
    return int(std::trunc(fps * double(elapsed) / double(frequency)));
}

// A count of -1 sets no end. With 100 frames, 99 is the last one shown and 100 ends the video.
bool TVideoPlayer::ShowsFrame(int frameCount, int frame) { return frameCount == -1 || frameCount > frame; }

// Fails only without a controller. A missing decoder gives a rate of zero, which keeps FrameAt on
// frame 0.
bool TVideoPlayer::QueryVideo(double* fps, int* frameCount)
{
    hxVideoController* controller = gResourceCache ? gResourceCache->GetVideoController(m_videoName) : nullptr;
    if (!controller)
        return false;
    hxVideoDecoder* decoder = controller->GetDecoder();
    *fps = decoder ? decoder->GetFps() : 0.0;
    *frameCount = controller->GetFrameCount();
    return true;
}

bool TVideoPlayer::EscapePressed() { return platform::WindowSystem::Current().KeyState(kEscapeKey); }

void TVideoPlayer::Update()
{
    if (!m_widget)
        return;
    if (EscapePressed()) {
        Stop();
        return;
    }
    const int64_t now = platform::QueryPerformanceCounter();
    double fps = 0.0;
    int count = -1;
    if (!QueryVideo(&fps, &count)) {
        Stop();
        return;
    }
    // The frame comes from elapsed time and not from counting updates, so slow updates skip frames
    // and the video keeps its speed.
    const int frame = FrameAt(fps, now - m_startCount, m_frequency);
    if (ShowsFrame(count, frame))
        m_widget->SetPropertyFloatByName("TileAnimFrameIndex", float(frame), 0);
    else
        Stop();
}

void TVideoPlayer::Stop()
{
    if (m_widget) {
        if (hxManager* m = hxManager::Get())
            m->DeleteWidget("VideoPlayerWidget");
        m_widget = nullptr;
    }
    if (m_animation) {
        m_animation->Stop();
        m_animation = nullptr;
    }
    // The end functor runs last, when widget and animation are already cleared, so it can attach
    // the next video without this call wiping it.
    if (std::unique_ptr<ThxFunctorBase> end = std::move(m_onEnd)) {
        hxCallbackArgs args;
        end->Call(&args);
    }
}
