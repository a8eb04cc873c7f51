/*
 * Holds the state of one top-level window and tells the back end and the window procedure about
 * changes to it. A typical change updates the flags and rectangles first, then syncs the native
 * window, then sends messages, so a procedure that queries the window sees the new state. Two
 * rectangles carry the geometry: the current outer one, and the one to return to after minimising
 * or maximising. Client coordinates are derived from the current rectangle and the style's frame
 * insets on demand. Activation, the desktop size and the message queue belong to the window
 * system.
 */
#include "platform/window/Window.h"

#include "platform/Clock.h"
#include "platform/CodePage.h"
#include "platform/window/WindowSystem.h"

namespace platform {

namespace {
// Frame of a captioned window: a fixed dialog frame on every side and the caption on top.
constexpr int kFrame = 3;
// With both constants a captioned 640x480 client needs an outer rectangle of 646x508: 3 on each
// side, and 3 + 22 above with 3 below.
constexpr int kCaption = 22;
} // namespace

Window::Window(WindowSystem& system, int id) : m_system(system), m_id(id) {}

Window::~Window() = default;

LResult Window::Send(uint32_t message, WParam wParam, LParam lParam)
{
    // The 0 returned here looks the same as a procedure's own 0, so Show takes it as a refusal
    // when it asks WM_QUERYOPEN.
    if (!m_alive || !m_proc)
        return 0;
    // The procedure may destroy the window; keep the callable alive for the call.
    WindowProc proc = m_proc;
    return proc(this, message, wParam, lParam);
}

bool Window::Post(uint32_t message, WParam wParam, LParam lParam)
{
    return m_system.PostMessage(this, message, wParam, lParam);
}

bool Window::IsFullScreen() const
{
    // WS_CAPTION is two bits, so it is compared as a whole: a top-most popup with just WS_BORDER
    // still counts as full screen.
    return (m_style & WS_POPUP) && (m_style & WS_CAPTION) != WS_CAPTION && (m_exStyle & WS_EX_TOPMOST);
}

WinRect Window::AdjustRect(WinRect client, uint32_t style, uint32_t exStyle)
{
    if ((style & WS_CAPTION) == WS_CAPTION) {
        client.left -= kFrame;
        client.right += kFrame;
        client.top -= kFrame + kCaption;
        client.bottom += kFrame;
    } else if (style & (WS_BORDER | WS_DLGFRAME | WS_THICKFRAME)) {
        client.left -= kFrame;
        client.right += kFrame;
        client.top -= kFrame;
        client.bottom += kFrame;
    }
    return client;
}

WinRect Window::ClientRect() const
{
    // Adjusting an empty rectangle yields the bare insets, {-3, -25, 3, 3} for a captioned window,
    // so a 640x480 outer rectangle leaves a 634x452 client area.
    const WinRect inset = AdjustRect({0, 0, 0, 0}, m_style, m_exStyle);
    if (m_minimized)
        return {0, 0, 0, 0};
    const int w = m_rect.Width() - (inset.right - inset.left);
    const int h = m_rect.Height() - (inset.bottom - inset.top);
    return {0, 0, w > 0 ? w : 0, h > 0 ? h : 0};
}

Point Window::ClientOrigin() const
{
    const WinRect inset = AdjustRect({0, 0, 0, 0}, m_style, m_exStyle);
    // The left and top insets are zero or negative, so subtracting them moves inwards: a captioned
    // window at (100, 100) has its client origin at (103, 125).
    return {m_rect.left - inset.left, m_rect.top - inset.top};
}

Point Window::ClientToScreen(Point p) const
{
    const Point o = ClientOrigin();
    return {p.x + o.x, p.y + o.y};
}

Point Window::ScreenToClient(Point p) const
{
    const Point o = ClientOrigin();
    return {p.x - o.x, p.y - o.y};
}

WindowPlacement Window::Placement() const
{
    WindowPlacement wp;
    wp.showCmd = m_minimized ? SW_SHOWMINIMIZED : m_maximized ? SW_MAXIMIZE : SW_SHOWNORMAL;
    // This is the restored rectangle even while the window is maximised and m_rect covers the work
    // area.
    wp.normalPosition = m_normalRect;
    return wp;
}

void Window::SendSizeAndMove(WParam kind)
{
    // Both values are read before the first Send, so the two messages describe the same state even
    // if the procedure changes the window during WM_MOVE.
    const WinRect c = ClientRect();
    const Point o = ClientOrigin();
    Send(WM_MOVE, 0, MakeLParam(o.x, o.y));
    Send(WM_SIZE, kind, MakeLParam(c.Width(), c.Height()));
}

void Window::Move(int x, int y, int width, int height)
{
    if (!m_alive)
        return;
    WinRect r{x, y, x + width, y + height};
    if (IsFullScreen())
        r = m_system.Desktop();
    // Stored before the early return below, so a move made while minimised or maximised is what
    // Show later restores to.
    m_normalRect = r;
    if (m_minimized || m_maximized)
        return; // takes effect when restored
    // Both comparisons need the old m_rect and must come before it is overwritten.
    const bool moved = r.left != m_rect.left || r.top != m_rect.top;
    const bool sized = r.Width() != m_rect.Width() || r.Height() != m_rect.Height();
    m_rect = r;
    m_system.GetBackend().SyncNative(*this);
    if (moved) {
        const Point o = ClientOrigin();
        Send(WM_MOVE, 0, MakeLParam(o.x, o.y));
    }
    if (sized) {
        const WinRect c = ClientRect();
        Send(WM_SIZE, SIZE_RESTORED, MakeLParam(c.Width(), c.Height()));
        Invalidate();
    }
}

void Window::SetStyle(uint32_t style, uint32_t exStyle)
{
    m_style = style;
    m_exStyle = exStyle;
    // Entering full screen replaces the restored rectangle too. Leaving it does not bring the
    // former one back, so the caller has to follow with Move; no WM_MOVE or WM_SIZE is sent from
    // here.
    if (IsFullScreen())
        m_rect = m_normalRect = m_system.Desktop();
    m_system.GetBackend().SyncNative(*this);
}

void Window::SetTitle(std::string ansi) { SetTitleWide(AnsiToWide(ansi)); }

void Window::SetTitleWide(std::u16string title)
{
    m_title = std::move(title);
    if (m_alive)
        m_system.GetBackend().SetTitle(*this);
}

std::string Window::TitleUtf8() const { return WideToUtf8(m_title); }

void Window::Enable(bool on)
{
    if (!m_alive || m_enabled == on)
        return;
    m_enabled = on;
    Send(WM_ENABLE, on ? 1 : 0, 0);
}

// Changes the flags alone and keeps them from both being set; the caller still has to update
// m_rect, sync the back end and send the messages.
void Window::SetMinimized(bool on)
{
    m_minimized = on;
    if (on)
        m_maximized = false;
}

void Window::SetMaximized(bool on)
{
    m_maximized = on;
    if (on)
        m_minimized = false;
}

bool Window::Show(int cmd)
{
    if (!m_alive)
        return false;
    const bool wasVisible = m_visible;
    switch (cmd) {
    case SW_HIDE:
        // Hiding a hidden window sends nothing and leaves activation alone.
        if (!m_visible)
            return false;
        m_visible = false;
        m_system.GetBackend().SyncNative(*this);
        Send(WM_SHOWWINDOW, 0, 0);
        if (m_system.ActiveWindow() == this)
            m_system.Activate(nullptr);
        return wasVisible;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
    case SW_SHOWMINNOACTIVE:
        if (!m_visible) {
            m_visible = true;
            Send(WM_SHOWWINDOW, 1, 0);
        }
        if (!m_minimized) {
            SetMinimized(true);
            m_rect = m_normalRect;
            m_system.GetBackend().SyncNative(*this);
            if (m_system.ActiveWindow() == this)
                m_system.Activate(nullptr);
            // The zero size agrees with ClientRect, which is empty while minimised.
            Send(WM_SIZE, SIZE_MINIMIZED, 0);
        }
        return wasVisible;
    case SW_MAXIMIZE:
        if (!m_visible) {
            m_visible = true;
            Send(WM_SHOWWINDOW, 1, 0);
        }
        if (!m_maximized) {
            SetMaximized(true);
            // m_normalRect is left untouched here, which is what lets a later restore find the old
            // position.
            m_rect = m_system.WorkArea();
            m_system.GetBackend().SyncNative(*this);
            SendSizeAndMove(SIZE_MAXIMIZED);
            Invalidate();
        }
        m_system.Activate(this);
        return wasVisible;
    case SW_RESTORE:
    case SW_SHOWNORMAL:
    case SW_SHOW:
    case SW_SHOWNOACTIVATE:
    case SW_SHOWNA:
    default: {
        if (!m_visible) {
            m_visible = true;
            Send(WM_SHOWWINDOW, 1, 0);
            m_system.GetBackend().SyncNative(*this);
            Invalidate();
        }
        // SW_SHOW and the no-activate commands reveal the window but leave it minimised or
        // maximised.
        const bool restore = (cmd == SW_RESTORE || cmd == SW_SHOWNORMAL) && (m_minimized || m_maximized);
        if (restore) {
            // The question is asked before any flag changes, so a refusal leaves the window
            // minimised and also skips the activation below.
            if (m_minimized && Send(WM_QUERYOPEN, 0, 0) == 0)
                return wasVisible; // the program refused to be restored
            SetMinimized(false);
            SetMaximized(false);
            m_rect = m_normalRect;
            m_system.GetBackend().SyncNative(*this);
            SendSizeAndMove(SIZE_RESTORED);
            Invalidate();
        }
        if (cmd != SW_SHOWNOACTIVATE && cmd != SW_SHOWNA)
            m_system.Activate(this);
        return wasVisible;
    }
    }
}

void Window::SetTimer(uintptr_t id, uint32_t periodMs)
{
    if (!m_alive)
        return;
    // Setting an id that already exists replaces its period and restarts its count from now.
    Timer& t = m_timers[id];
    t.period = periodMs ? periodMs : 1;
    t.last = GetTickCount();
}

void Window::KillTimer(uintptr_t id) { m_timers.erase(id); }

void Window::Invalidate()
{
    // A request made while hidden is dropped, which is why the ordinary show path invalidates
    // after making the window visible.
    if (m_alive && m_visible)
        m_needsPaint = true;
}

bool Window::Present(const FrameView& frame)
{
    if (!m_alive || !frame.pixels || frame.width <= 0 || frame.height <= 0)
        return false;
    return m_system.GetBackend().Present(*this, frame);
}

} // namespace platform
