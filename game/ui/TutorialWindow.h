#pragma once
// The tutorial window and the full-screen video player (least form).
class TiXmlElement;
class TTutorialWindow {
public:
    void Update() {}
    void Enable() { m_bDisabled = false; }
    void Save(TiXmlElement* root) {}
    void Load(TiXmlElement* root) {}
    bool m_bDisabled = false;
};

class TVideoPlayer {
public:
    void Update() {}
};
