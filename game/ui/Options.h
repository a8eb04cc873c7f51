#pragma once
// The options and profile settings (least form: windowed and custom cursor).
class TOptions {
public:
    virtual ~TOptions() = default;
    virtual void Init() {}
    void LoadSettings();
    void SaveSettings() {}
    void RefreshFullscreenCheckbox() {}
    void Show() { ++showCalls; }
    int showCalls = 0;
};
