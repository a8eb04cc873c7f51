#pragma once
// The tutorial window and the full-screen video player (least form).
class TTutorialWindow {
public:
    void Update() {}
    void Enable() { m_bDisabled = false; }
    bool m_bDisabled = false;
};

class TVideoPlayer {
public:
    void Update() {}
};
