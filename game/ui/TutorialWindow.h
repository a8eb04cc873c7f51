#pragma once
// The tutorial window: one framed message at a time, with a skip button and an arrow that
// points at a widget of the scene; and the full-screen video player.
#include <cstdint>
#include <memory>
#include <string>

class ThxFunctorBase;
class TiXmlElement;
class hxAnimation;
class hxWidget;
struct hxCallbackArgs;

class TTutorialWindow {
public:
    TTutorialWindow();
    ~TTutorialWindow();
    TTutorialWindow(const TTutorialWindow&) = delete;
    TTutorialWindow& operator=(const TTutorialWindow&) = delete;

    void Enable() { m_bDisabled = false; }
    bool IsEnabled() const { return !m_bDisabled; }
    void SetEnabled(bool on) { m_bDisabled = !on; }
    // Takes the functor; it runs once when the player clicks the skip button.
    void SetSkipCallback(ThxFunctorBase* functor);
    // Takes the continuation; it runs once when the message has gone (at once when
    // tutorials are off).
    void Show(const std::string& text, const std::string& target, bool hideSkip, ThxFunctorBase* continuation);
    void Close();
    void OnEndAnimationEnd();
    void OnSkipClick(hxCallbackArgs* args);
    void Update();
    void Save(TiXmlElement* root) const;
    void Load(TiXmlElement* root);

    const std::string& Target() const { return m_target; }

    // Where the frame goes for a target centre and frame size (kept on the 1024 x 768 screen).
    static void PlaceFrame(int cx, int cy, int fw, int fh, int* left, int* top);
    // The arrow's "Rotate" for a target centre.
    static int ArrowRotation(int cx, int cy);

    bool m_bOpened = false;
    bool m_bDisabled = false;
    bool m_bTutorialVisible = false;

private:
    std::unique_ptr<ThxFunctorBase> m_continuation;
    std::unique_ptr<ThxFunctorBase> m_skipCallback;
    std::string m_target;
    float m_textX = 0, m_textY = 0;
    float m_skipX = 0, m_skipY = 0;
    std::unique_ptr<ThxFunctorBase> m_skipClick;
};

class TVideoPlayer {
public:
    TVideoPlayer();
    virtual ~TVideoPlayer();
    TVideoPlayer(const TVideoPlayer&) = delete;
    TVideoPlayer& operator=(const TVideoPlayer&) = delete;

    // Shows the cached video of that name frame by frame in the widget "VideoPlayerWidget"
    // from now on; takes the end functor (run once with a null sender when it stops).
    void Attach(const std::string& videoName, hxWidget* widget, hxAnimation* animation, ThxFunctorBase* onEnd);
    void Update();
    void Stop();
    bool IsPlaying() const { return m_widget != nullptr; }

    // The frame due after elapsed counts at fps; and whether a video of frameCount frames
    // (-1: end not met yet) goes on showing it.
    static int FrameAt(double fps, int64_t elapsed, int64_t frequency);
    static bool ShowsFrame(int frameCount, int frame);

protected:
    // The frame rate and frame count of the video; false without a controller.
    virtual bool QueryVideo(double* fps, int* frameCount);
    // Whether Escape is down or was pressed since the last query.
    virtual bool EscapePressed();

private:
    std::string m_videoName;
    hxWidget* m_widget = nullptr;
    std::unique_ptr<ThxFunctorBase> m_onEnd;
    int64_t m_startCount = 0;
    int64_t m_frequency = 1;
    hxAnimation* m_animation = nullptr;
};
