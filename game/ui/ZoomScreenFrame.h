#pragma once
// The frame around close-up views (least form: it keeps its set-up).
#include <string>

class TZoomScreenFrame {
public:
    TZoomScreenFrame(std::string layout, std::string closeField, std::string closeButton, std::string frame);
    virtual ~TZoomScreenFrame() = default;

    void SetEffects(const std::string& mouseEnter, const std::string& mouseLeave, const std::string& particleTail);
    void SetRect(int x, int y, int width, int height);
    void CancelAnimation() { ++cancelCount; }
    void UpdateLayerClip() {}
    bool IsAnimating() const { return false; }
    bool IsParticleTailPlaying() const { return false; }
    // What the strategy guide drives (least forms that keep the set-up).
    void LoadLayout() { m_bLoaded = true; }
    void CloseLayout() { m_bLoaded = false; }
    void SetOrigin(int x, int y) { originX = x; originY = y; }
    void SetContent(const std::string& layout) { content = layout; }
    void PlayAppearAnimation(bool zoomScreen) { appeared = true; }
    void PlayDisappearAnimation(bool zoomScreen) { appeared = false; }
    void SetCloseCallback(const std::string& name) { closeCallback = name; }
    bool m_bLoaded = false;
    int originX = 0, originY = 0;
    bool appeared = false;
    std::string content, closeCallback;

    const std::string& Layout() const { return m_layout; }
    int cancelCount = 0;

private:
    std::string m_layout, m_closeField, m_closeButton, m_frame;
    std::string m_mouseEnter, m_mouseLeave, m_particleTail;
    int m_x = 0, m_y = 0, m_width = 0, m_height = 0;
};
