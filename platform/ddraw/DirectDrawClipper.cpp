/*
 * Remembers one window and answers with the adapter's client rectangle for it, asked afresh on
 * each ClipRect call.
 */
#include "platform/ddraw/DirectDrawClipper.h"

#include "platform/ddraw/DDAdapter.h"

namespace platform {

HRESULT DirectDrawClipper::SetHWnd(uint32_t, DDWindow window)
{
    if (HRESULT hr = DDAdapter::Get().TakeFailure(DDOp::ClipperSetHWnd); Failed(hr))
        return hr;
    m_window = window;
    return DD_OK;
}

HRESULT DirectDrawClipper::GetHWnd(DDWindow& window) const
{
    // Written even when the result is DDERR_NOHWND, as null.
    window = m_window;
    return m_window ? DD_OK : DDERR_NOHWND;
}

bool DirectDrawClipper::ClipRect(RECT& out) const { return DDAdapter::Get().ClientRect(m_window, out); }

} // namespace platform
