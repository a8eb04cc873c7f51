/*
 * Starts the widget at the strip's left edge and, when m_fixedSize is set, holds its size by
 * handing the base setters the current size in place of the requested one.
 */
#include "studio/hxStripWidget.h"

#include "app/WidgetManager.h"

hxStripWidget::hxStripWidget(const hxPropertyInfo* table, const hxCreateInfo& info, int w, int h, bool fixedSize)
    : hxWidgetEx<Fw::Widget>(table, info), m_fixedSize(fixedSize)
{
    zOrder = 1;
    m_layoutLeft = -168;
    Resize(-168, 0, w, h);
    if (manager)
        manager->RefreshMouseOver();
}

void hxStripWidget::GetDrawTransform(float* outX, float* outY, float* outScale)
{
    // Null outputs are skipped.
    if (outX)
        *outX = x + offsetX;
    if (outY)
        *outY = y + offsetY;
    if (outScale)
        *outScale = 1.0f;
}

void hxStripWidget::SetWidth(int w)
{
    hxWidgetEx<Fw::Widget>::SetWidth(m_fixedSize ? width : w);
}

void hxStripWidget::SetHeight(int h)
{
    hxWidgetEx<Fw::Widget>::SetHeight(m_fixedSize ? height : h);
}
