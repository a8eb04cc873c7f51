#pragma once
// The studio rope ("Rope"): a chain of point masses between a source and a target point,
// sagging and swinging under a Verlet simulation on game time, each segment drawn with one
// image stretched along it. Its ends can follow other widgets; its node positions travel
// with the layout as raw data.
#include "app/Widget.h"
#include "studio/hxRopeSim.h"
#include "studio/hxStripWidget.h"

#include <string>

class hxRope : public hxStripWidget {
public:
    static const hxPropertyInfo kProperties[];

    explicit hxRope(const hxCreateInfo& info);
    ~hxRope() override;

    void DrawContent(Fw::Graphics& g) override;
    void GetPropertyText(int i, std::string& out) override;
    void SetPropertyText(int i, const std::string& text, int flags) override;
    int GetRawDataCount() override { return sim.RawDataCount(); }
    std::string GetRawData(int i) override { return sim.RawData(i); }
    void SetRawData(int i, const std::string& text) override { sim.SetRawData(i, text); }

    void BuildNodes();
    // Follows the attached widgets, then runs the steps that are due.
    int Simulate();

    hxRopeSim sim;
    std::string image;
    bool additive = false;
    Fw::Color colour = Fw::Color::White;
    std::string sourceAttached, targetAttached;
    int offsetTop = 0, offsetLeft = 0;
    float animScale = 1.0f;
    Fw::Color animColor = Fw::Color::White;

private:
    void ImageSize(int* w, int* h);
    void MapPoint(float x, float y, float* outX, float* outY);
    void DrawSegments(Fw::Graphics& g, Fw::Image* img);
};
