#pragma once
// The decorated frame around a close-up view: its own layout (frame, close button, close
// field), appear and disappear animations built at run time from an origin on the scene,
// the clip rectangle of the content's layer, and the particle-tail close.
#include "graphics/Rect.h"
#include "studio/hxAnimation.h"
#include "studio/hxManager.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

class ThxFunctorBase;
struct hxCallbackArgs;

class TZoomScreenFrame {
public:
    TZoomScreenFrame(std::string layout, std::string closeField, std::string closeButton, std::string frame);
    virtual ~TZoomScreenFrame();
    TZoomScreenFrame(const TZoomScreenFrame&) = delete;
    TZoomScreenFrame& operator=(const TZoomScreenFrame&) = delete;

    void SetEffects(const std::string& mouseEnter, const std::string& mouseLeave, const std::string& particleTail);
    void SetRect(int x, int y, int width, int height) { m_openRect = Fw::Rect(x, y, width, height); }
    void SetRect(const Fw::Rect& rect) { m_openRect = rect; }
    void LoadLayout();
    void Show();
    void Hide();
    void CloseLayout();
    void SetCloseCallback(const std::string& name);
    void SetOrigin(int x, int y);
    void SetLayer(int layer);
    void SetContent(const std::string& layoutFile);
    void PlayAppearAnimation(bool zoomScreen);
    void PlayDisappearAnimation(bool zoomScreen);
    void CloseWithParticleTail();
    bool IsAnimating() const;
    // The frame picture is on screen (open, or opening or closing).
    bool IsShown() const;
    bool IsParticleTailPlaying() const;
    // The functors are not owned; each runs at most once, with a null argument block.
    void SetOnClosed(ThxFunctorBase* functor) { m_onClosed = functor; }
    void SetOnOpened(ThxFunctorBase* functor) { m_onOpened = functor; }
    void UpdateLayerClip();
    // The close field leaves the bar's band at the bottom to the bar only while the bar is up:
    // its mask is then the layout's one of the same name with "_bar" (clear over the band
    // too), when the data hold it. With the bar down a click there closes the close-up.
    void FollowBar(bool barUp);
    void CancelAnimation();

    void OnAppearFinished(hxCallbackArgs* args);
    void OnDisappearFinished(hxCallbackArgs* args);
    void OnParticleTailFinished(hxCallbackArgs* args);
    void OnCloseButtonMouseEnter(hxCallbackArgs* args);
    void OnCloseButtonMouseLeave(hxCallbackArgs* args);
    void OnCloseFieldMouseEnter(hxCallbackArgs* args);
    void OnCloseFieldMouseLeave(hxCallbackArgs* args);

    const std::string& Layout() const { return m_layout; }
    int Serial() const { return m_serial; }
    float OriginX() const { return m_originX; }
    float OriginY() const { return m_originY; }
    const std::string& ContentFile() const { return m_content; }
    const std::string& CloseCallback() const { return m_closeCallback; }
    const std::string& HoverCallbackName(int i) const { return m_hoverNames[i]; }
    int ClipLayer() const { return m_clipLayer; }
    // Where the open frame shows its picture.
    const Fw::Rect& OpenRect() const { return m_openRect; }
    int AnimationLength() const { return m_length; }
    bool CloseControlsEnabled() const { return m_enabled; }
    // The current appear or disappear animation, null when none.
    hxAnimation* CurrentAnimation() const;
    int cancelCount = 0; // diagnostics: CancelAnimation calls

private:
    void DisableCloseControls();
    void EnableCloseControls();
    void RunOnClosed();
    void AddGrowKeys(hxAnimation* a, hxWidget* w, bool appear, bool contentWidget);
    void ReleaseFinished(hxCallbackArgs* args);
    hxWidgetSet* Content() const;

    Fw::Rect m_openRect{0, 0, 1024, 768};
    int m_counter = 0;
    std::string m_layout, m_closeField, m_closeButton, m_frame;
    std::string m_fieldMask; // the close field's mask as its layout gives it
    std::string m_tailAnimation, m_tailLayout;
    std::string m_hoverNames[4];
    std::string m_mouseEnter, m_mouseLeave;
    std::string m_closeCallback;
    std::vector<std::pair<std::string, std::string>> m_savedColours; // (Color, widget)
    bool m_enabled = false;
    bool m_opening = false;
    int m_length = 10;
    float m_originX = 0.0f, m_originY = 0.0f;
    int m_scrollLayer = 0;
    int m_clipLayer = 0;
    bool m_slowClose = false;
    std::string m_content; // the content layout's file; its set is looked up when needed
    hxAnimationHandle m_current;
    ThxFunctorBase* m_onClosed = nullptr;
    ThxFunctorBase* m_onOpened = nullptr;
    int m_serial = 0;
    std::unique_ptr<ThxFunctorBase> m_hoverFunctors[4];
};
