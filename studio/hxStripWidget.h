#pragma once
// hxStripWidget: the base of the studio widgets that stand at the left edge of the layout
// strip (-168, 0) and draw in layout coordinates of their own: their draw transform is the
// framework position and offset, with no layer offset and no screen zoom. Particle sources
// and ropes span the whole strip whatever "Width" and "Height" say; the wave line keeps the
// size it is given.
#include "app/Widget.h"
#include "studio/hxWidgetEx.h"

class hxStripWidget : public hxWidgetEx<Fw::Widget> {
public:
    static constexpr int kStripWidth = 10000;
    static constexpr int kStripHeight = 768;

    // fixedSize: the widget keeps width x height for good.
    hxStripWidget(const hxPropertyInfo* table, const hxCreateInfo& info, int width, int height, bool fixedSize);

    void GetDrawTransform(float* x, float* y, float* scale) override;
    void SetWidth(int w) override;
    void SetHeight(int h) override;

private:
    const bool m_fixedSize;
};
