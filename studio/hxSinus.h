#pragma once
// The studio wave line ("Sinus"): a one-pixel polyline along one of three sine-based
// curves across twice the widget's width.
#include "app/Widget.h"
#include "studio/hxStripWidget.h"

#include <string>

// "Width": the line spans twice the width, one segment per pixel; twice a 1360-pixel
// layer is more than the screen shows.
constexpr int kMaxWaveWidth = 2048;

class hxSinus : public hxStripWidget {
public:
    static const hxPropertyInfo kProperties[];

    explicit hxSinus(const hxCreateInfo& info);
    ~hxSinus() override;

    void SetWidth(int w) override;
    void DrawContent(Fw::Graphics& g) override;
    void GetPropertyText(int i, std::string& out) override;
    void SetPropertyText(int i, const std::string& text, int flags) override;

    // y of the line at the horizontal fraction u of the width.
    float WaveY(float u) const;

    std::string image;
    bool additive = false;
    Fw::Color colour = Fw::Color::White;
    int type = 0;
    float amplitude = 100.0f;
    float frequency = 1.0f;
    float phase = 0;
};
