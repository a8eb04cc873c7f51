#include "game/ui/ZoomScreenFrame.h"

#include <utility>

TZoomScreenFrame::TZoomScreenFrame(std::string layout, std::string closeField, std::string closeButton,
                                   std::string frame)
    : m_layout(std::move(layout)), m_closeField(std::move(closeField)), m_closeButton(std::move(closeButton)),
      m_frame(std::move(frame))
{
}

void TZoomScreenFrame::SetEffects(const std::string& mouseEnter, const std::string& mouseLeave,
                                  const std::string& particleTail)
{
    m_mouseEnter = mouseEnter;
    m_mouseLeave = mouseLeave;
    m_particleTail = particleTail;
}

void TZoomScreenFrame::SetRect(int x, int y, int width, int height)
{
    m_x = x;
    m_y = y;
    m_width = width;
    m_height = height;
}
