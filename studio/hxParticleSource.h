#pragma once
// The studio particle emitter ("Particle Source"): sprites born at a steady rate at a
// point or ring, flying, spinning, falling, growing and changing colour over their life.
// The widget covers the whole layout strip; the simulation runs on game time inside the
// draw, so a paused game or a hidden source freezes it.
#include "app/Widget.h"
#include "studio/hxParticleSim.h"
#include "studio/hxStripWidget.h"

#include <string>
#include <vector>

class hxParticleSource : public hxStripWidget {
public:
    static const hxPropertyInfo kProperties[];

    explicit hxParticleSource(const hxCreateInfo& info);
    ~hxParticleSource() override;

    void DrawContent(Fw::Graphics& g) override;
    void GetPropertyText(int i, std::string& out) override;
    void SetPropertyText(int i, const std::string& text, int flags) override;

    // The screen zoom about its centre, for layer 0 only: origin (ox, oy) and scale.
    static void ScreenMapping(int layer, float* ox, float* oy, float* scale);
    // The AnimScale pivot of the effect widgets.
    static void AnimScalePivot(float offsetLeft, float offsetTop, float animScale, int layer, float* px, float* py);

    void DrawParticles(Fw::Graphics& g, Fw::Image* image);
    void DeriveSizesFromImage(int flags);

    hxParticleSim sim;
    std::string image;
    bool additive = false;
    int tileCount = 1;
    float tileIndex = 0;
    std::string tileList;
    std::vector<int> frameList;
    int generateTileFrames = 0;
    float angleMin = 0, angleMax = 0; // radians
    int particleCount = 100;
    float randomStart = 0;
    float offsetTop = 0, offsetLeft = 0;
    float animScale = 1.0f;
    Fw::Color animColor = Fw::Color::White;
    bool fillScreen = false;
    bool prewarmed = false;
};
