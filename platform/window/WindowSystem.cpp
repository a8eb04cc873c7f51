/*
 * Turns back-end input into Win32-style messages and keeps the windows, queue and focus state they
 * refer to. Input handlers update the key and pointer state, pick a target window and post to the
 * queue; PeekMessage hands messages out, TranslateMessage may add a character, and DispatchMessage
 * runs the window procedure, which can fall back on DefWindowProc. Activation, hit tests and
 * window events bypass the queue and call the procedure directly, so a handler may destroy windows
 * in the middle of an operation. For that reason the code asks IsWindow again after many sends.
 */
#include "platform/window/WindowSystem.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>

#include "platform/Clock.h"
#include "platform/CodePage.h"
#include "platform/Log.h"
#include "platform/window/HeadlessWindowBackend.h"
#include "platform/window/SdlWindowBackend.h"

namespace platform {

namespace {
// Not owned: whoever installs a system keeps it alive until another one replaces it here.
std::atomic<WindowSystem*> gInstalled{nullptr};

std::string UpToNul(const std::string& s)
{
    const size_t n = s.find('\0');
    return n == std::string::npos ? s : s.substr(0, n);
}

// Reads the bytes as little-endian UTF-16 and stops at the first zero unit. Bytes 41 00 42 00 00
// 00 give "AB"; an odd last byte is dropped by the division.
std::u16string UnitsUpToNul(const std::string& bytes)
{
    std::u16string units(bytes.size() / 2, u'\0');
    // Each byte goes through uint8_t first, otherwise a byte of 0x80 or more would sign-extend
    // where char is signed and spoil the other half of the unit.
    for (size_t i = 0; i < units.size(); ++i)
        units[i] = char16_t(uint8_t(bytes[2 * i]) | (uint16_t(uint8_t(bytes[2 * i + 1])) << 8));
    const size_t n = units.find(u'\0');
    return n == std::u16string::npos ? units : units.substr(0, n);
}

// The inverse of UnitsUpToNul: low byte first, then a two-byte terminator, so "A" becomes 41 00 00
// 00.
std::string UnitsToBytes(std::u16string_view units)
{
    std::string bytes;
    bytes.reserve(units.size() * 2 + 2);
    for (char16_t u : units) {
        bytes.push_back(char(u & 0xFF));
        bytes.push_back(char(u >> 8));
    }
    bytes.push_back('\0');
    bytes.push_back('\0');
    return bytes;
}
} // namespace

// The default-button bits count from zero: MB_YESNO with the second button as default gives index
// 1, hence IDNO. An index past the last button, such as 2 for MB_YESNO, falls back to the first
// one, IDYES.
int DefaultMessageBoxAnswer(uint32_t type)
{
    const std::vector<int> buttons = MessageBoxButtons(type);
    const size_t index = (type & MB_DEFMASK) >> 8;
    return index < buttons.size() ? buttons[index] : buttons.front();
}

// The order matters, because DefaultMessageBoxAnswer indexes into it. The list must not be empty
// either, since that function calls front() on it; unknown types therefore get a lone IDOK.
std::vector<int> MessageBoxButtons(uint32_t type)
{
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE: return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL: return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO: return {IDYES, IDNO};
    case MB_RETRYCANCEL: return {IDRETRY, IDCANCEL};
    default: return {IDOK};
    }
}

// ---- construction and the current system ----

WindowSystem::WindowSystem(std::unique_ptr<WindowBackend> backend) : m_backend(std::move(backend))
{
    // Until the first mouse event the pointer counts as being in the middle of the desktop, (960,
    // 540) for 1920 by 1080 at the origin.
    const WinRect d = m_backend->Desktop();
    m_pointerX = d.left + d.Width() / 2;
    m_pointerY = d.top + d.Height() / 2;
}

// Releases the native windows while the back end still exists. No WM_DESTROY is sent here, so
// procedures are not called during teardown.
WindowSystem::~WindowSystem()
{
    for (auto& w : m_windows) {
        if (w->m_alive) {
            w->m_alive = false;
            m_backend->DestroyNative(*w);
        }
    }
}

namespace {
std::string gSdlProblem; // why SDL video did not start, for WindowBackendReady
// WindowBackendReady's caller says why the window cannot open in its own one line.
std::atomic<bool> gProblemReported{false};
} // namespace

// Does not return null: when SDL cannot start, the reason is kept in gSdlProblem and the headless
// back end takes its place. WindowBackendReady later recognises that substitution by the type of
// the back end.
std::unique_ptr<WindowBackend> WindowSystem::MakeBackend(Backend which)
{
    if (which == Backend::Sdl) {
        std::string error;
        if (auto sdl = SdlWindowBackend::Create(error))
            return sdl;
        gSdlProblem = error;
        if (!gProblemReported)
            LogWarning("SDL video is not available (" + error + "); running without a window\n");
    }
    return std::make_unique<HeadlessWindowBackend>();
}

// Goes from the cheap checks to the costly one: the name in GV_BACKEND, then the presence of a
// display, and only then WindowSystem::Current(), which may build the back end.
bool WindowBackendReady(std::string& why)
{
    const char* const headless = "; set GV_BACKEND=headless to run without a window";
    if (const std::string named = UnknownBackendName(); !named.empty()) {
        why = "GV_BACKEND=\"" + named + "\" names no back end: it takes sdl (a window) or headless (none)";
        return false;
    }
    // Must be set before Current() below can run MakeBackend, or the same SDL failure would be
    // reported twice, once in the log and once through why.
    gProblemReported = true;
    if (!BackendAskedFor() && !DisplayAvailable()) {
        why = std::string("no display to open the window on (neither DISPLAY nor WAYLAND_DISPLAY is set)") + headless;
        return false;
    }
    // Asking for SDL and holding something else means that MakeBackend fell back to headless.
    if (GetBackend() == Backend::Sdl && !dynamic_cast<SdlWindowBackend*>(&WindowSystem::Current().GetBackend())) {
        why = "the window cannot be opened: " + (gSdlProblem.empty() ? std::string("no SDL video") : gSdlProblem) +
              headless;
        return false;
    }
    return true;
}

// An installed system is looked up first, so a test that installs its own never causes the
// process-wide one to be built.
WindowSystem& WindowSystem::Current()
{
    if (WindowSystem* ws = gInstalled.load())
        return *ws;
    static std::once_flag once;
    static std::unique_ptr<WindowSystem> global;
    std::call_once(once, [] { global = std::make_unique<WindowSystem>(MakeBackend(platform::GetBackend())); });
    // Building the global system can take a while, and another one may have been installed
    // meanwhile; that one wins.
    if (WindowSystem* ws = gInstalled.load())
        return *ws;
    return *global;
}

WindowSystem* WindowSystem::Install(WindowSystem* ws) { return gInstalled.exchange(ws); }

ScopedWindowSystem::ScopedWindowSystem(Backend which)
    : m_system(std::make_unique<WindowSystem>(WindowSystem::MakeBackend(which)))
{
    m_previous = WindowSystem::Install(m_system.get());
}

// The previous system is put back before m_system is destroyed, so Current() does not hand out a
// dying object. Nested scopes must end in reverse order for m_previous to be right.
ScopedWindowSystem::~ScopedWindowSystem() { WindowSystem::Install(m_previous); }

// ---- classes and windows ----

void WindowSystem::RegisterClass(const std::string& name, uint32_t classStyle, WindowProc proc)
{
    // Registering a name again replaces the entry, but windows that already exist keep the style
    // and procedure MakeWindow copied into them.
    m_classes[name] = ClassInfo{classStyle, std::move(proc)};
}

Window* WindowSystem::CreateWindow(const std::string& className, std::string_view titleAnsi, uint32_t style,
                                   uint32_t exStyle, int x, int y, int width, int height)
{
    return MakeWindow(className, AnsiToWide(titleAnsi), style, exStyle, x, y, width, height);
}

Window* WindowSystem::CreateWindowWide(const std::string& className, std::u16string_view title, uint32_t style,
                                       uint32_t exStyle, int x, int y, int width, int height)
{
    return MakeWindow(className, std::u16string(title), style, exStyle, x, y, width, height);
}

// Both creation calls end here. The window joins m_windows before WM_CREATE goes out, so IsWindow
// already accepts it while its procedure handles that message.
Window* WindowSystem::MakeWindow(const std::string& className, std::u16string title, uint32_t style,
                                 uint32_t exStyle, int x, int y, int width, int height)
{
    auto cls = m_classes.find(className);
    if (cls == m_classes.end())
        return nullptr;
    std::unique_ptr<Window> w(new Window(*this, m_nextId++));
    w->m_className = className;
    w->m_classStyle = cls->second.style;
    w->m_proc = cls->second.proc;
    // Held back until WM_CREATE has been handled, so the procedure sees a hidden window; the flag
    // is restored below just before Show.
    w->m_style = style & ~WS_VISIBLE;
    w->m_exStyle = exStyle;
    w->m_title = std::move(title);
    // IsFullScreen is asked only after the styles are set. A full-screen window ignores the
    // requested position and size and covers the desktop.
    w->m_rect = w->IsFullScreen() ? Desktop() : WinRect{x, y, x + width, y + height};
    w->m_normalRect = w->m_rect;
    if (!m_backend->CreateNative(*w))
        return nullptr;
    // m_windows takes over ownership, but the object itself does not move, so this pointer stays
    // valid when the vector grows.
    Window* raw = w.get();
    m_windows.push_back(std::move(w));
    raw->Send(WM_CREATE, 0, 0);
    if (!raw->m_alive)
        return nullptr; // the procedure refused the window
    if (style & WS_VISIBLE) {
        raw->m_style |= WS_VISIBLE;
        raw->Show(SW_SHOW);
    }
    return raw;
}

// The order is deliberate: focus and capture are given up while the window is alive, so it still
// receives WM_KILLFOCUS, and WM_DESTROY comes before m_alive is cleared. The Window object stays
// in m_windows until the system goes, so old pointers can still be compared by IsWindow and no new
// window reuses the address.
void WindowSystem::DestroyWindow(Window* w)
{
    if (!IsWindow(w))
        return;
    if (m_active == w)
        Activate(nullptr);
    if (m_capture == w)
        ReleaseCapture();
    w->Send(WM_DESTROY, 0, 0);
    w->m_alive = false;
    w->m_visible = false;
    w->m_timers.clear();
    if (m_pointerOver == w)
        m_pointerOver = nullptr;
    if (m_lastDownWindow == w)
        m_lastDownWindow = nullptr;
    m_backend->DestroyNative(*w);
    // Comes last so that messages posted by the WM_DESTROY handler are removed too.
    std::erase_if(m_queue, [w](const Msg& m) { return m.window == w; });
}

// Compares addresses before touching the object, so a pointer that was never one of ours is not
// dereferenced.
bool WindowSystem::IsWindow(const Window* w) const
{
    if (!w)
        return false;
    for (auto& own : m_windows)
        if (own.get() == w)
            return w->m_alive;
    return false;
}

// Returns a copy, which lets callers loop over it while procedures create or destroy windows.
std::vector<Window*> WindowSystem::Windows() const
{
    std::vector<Window*> out;
    for (auto& w : m_windows)
        if (w->m_alive)
            out.push_back(w.get());
    return out;
}

// ---- the message queue ----

bool WindowSystem::PostMessage(Window* w, uint32_t message, WParam wParam, LParam lParam)
{
    // A null window is accepted: the message reaches PeekMessage's caller, while DispatchMessage
    // answers 0 for it.
    if (w && !IsWindow(w))
        return false;
    Msg m;
    m.window = w;
    m.message = message;
    m.wParam = wParam;
    m.lParam = lParam;
    m.time = GetTickCount();
    m.pt = CursorPosition();
    m_queue.push_back(m);
    return true;
}

// Posted messages come first, then paints, then timers. WM_PAINT is made on the spot rather than
// queued, and it keeps coming until m_needsPaint is cleared; during that time no timer message is
// returned.
bool WindowSystem::PeekMessage(Msg& out)
{
    m_backend->PumpEvents(*this);
    while (!m_queue.empty()) {
        out = m_queue.front();
        m_queue.pop_front();
        // Brings KeyState up to date with the message being taken, even if its window has since
        // died. WM_CHAR lies numerically between the key messages but carries a character: letting
        // it through would mark key 65 as up whenever an 'A' was read.
        if (out.message >= WM_KEYDOWN && out.message <= WM_SYSKEYUP && out.message != WM_CHAR && out.wParam < 256)
            m_queueKeys[out.wParam] = out.message == WM_KEYDOWN || out.message == WM_SYSKEYDOWN;
        if (!out.window || IsWindow(out.window))
            return true;
    }
    for (auto& w : m_windows) {
        if (w->m_alive && w->m_needsPaint) {
            out = Msg{w.get(), WM_PAINT, 0, 0, GetTickCount(), CursorPosition()};
            return true;
        }
    }
    const uint32_t now = GetTickCount();
    for (auto& w : m_windows) {
        if (!w->m_alive)
            continue;
        for (auto& [id, t] : w->m_timers) {
            // The unsigned difference stays correct when the tick count wraps past its maximum.
            if (now - t.last >= t.period) {
                // Restarting from now merges missed periods: a timer of 50 ms last fired at 1000
                // and polled at 1230 gives one message, and is next due at 1280.
                t.last = now;
                out = Msg{w.get(), WM_TIMER, WParam(id), 0, now, CursorPosition()};
                return true;
            }
        }
    }
    return false;
}

// Makes only control characters and Alt characters; ordinary typed text arrives through OnText.
// Ctrl+C gives 3 as WM_CHAR, and Alt+F gives 'f' as WM_SYSCHAR, or 'F' with Shift. Returns true
// only when a character was queued.
bool WindowSystem::TranslateMessage(const Msg& msg)
{
    if (msg.message != WM_KEYDOWN && msg.message != WM_SYSKEYDOWN)
        return false;
    const int vk = int(msg.wParam);
    // KeyState, not KeyDown: the modifiers must be those in force when this key was read from the
    // queue, not those held at this moment.
    const bool shift = KeyState(VK_SHIFT), ctrl = KeyState(VK_CONTROL), alt = KeyState(VK_MENU);
    int ch = 0;
    if (vk == VK_RETURN)
        ch = 13;
    else if (vk == VK_BACK)
        ch = 8;
    else if (vk == VK_ESCAPE && msg.message == WM_KEYDOWN)
        ch = 27;
    else if (vk == VK_TAB && msg.message == WM_KEYDOWN)
        ch = 9;
    else if (msg.message == WM_KEYDOWN && ctrl && !alt && vk >= 'A' && vk <= 'Z')
        ch = vk - 'A' + 1;
    else if (msg.message == WM_SYSKEYDOWN && vk >= 'A' && vk <= 'Z')
        ch = shift ? vk : vk - 'A' + 'a';
    else if (msg.message == WM_SYSKEYDOWN && ((vk >= '0' && vk <= '9') || vk == VK_SPACE))
        ch = vk;
    if (!ch)
        return false;
    // The character comes right after its key, before input that is already waiting.
    Msg c = msg;
    c.message = msg.message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
    c.wParam = WParam(ch);
    m_queue.push_front(c);
    return true;
}

LResult WindowSystem::DispatchMessage(const Msg& msg)
{
    if (!IsWindow(msg.window))
        return 0;
    return msg.window->Send(msg.message, msg.wParam, msg.lParam);
}

uint32_t WindowSystem::RegisterWindowMessage(const std::string& name)
{
    auto it = m_registeredMessages.find(name);
    if (it != m_registeredMessages.end())
        return it->second;
    // The map's size is read before the insertion, so ids run on without gaps from
    // kFirstRegisteredMessage. Entries are not removed, which keeps each id unique.
    const uint32_t id = kFirstRegisteredMessage + uint32_t(m_registeredMessages.size());
    m_registeredMessages[name] = id;
    return id;
}

// Follow-up steps go through w->Send instead of being done directly, so the procedure can step in
// at each one: Alt+F4 becomes SC_CLOSE, then WM_CLOSE, and only an unhandled WM_CLOSE destroys the
// window.
LResult WindowSystem::DefWindowProc(Window* w, uint32_t message, WParam wParam, LParam lParam)
{
    if (!IsWindow(w))
        return 0;
    switch (message) {
    case WM_CLOSE:
        DestroyWindow(w);
        return 0;
    case WM_PAINT:
        // A procedure that leaves painting to this default would otherwise be offered WM_PAINT for
        // ever by PeekMessage.
        w->Validate();
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_NCHITTEST:
        return HTCLIENT;
    case WM_QUERYOPEN:
    case WM_QUERYENDSESSION:
        return 1;
    case WM_KEYDOWN:
        m_menuArmed = false;
        return 0;
    case WM_SYSKEYDOWN:
        if (int(wParam) == VK_F4 && (lParam & kKeyAltContext)) {
            m_menuArmed = false;
            w->Send(WM_SYSCOMMAND, SC_CLOSE, 0);
        } else {
            // Alt or F10 pressed and released alone enters the window menu.
            m_menuArmed = int(wParam) == VK_MENU || int(wParam) == VK_F10;
        }
        return 0;
    case WM_SYSKEYUP:
        if ((int(wParam) == VK_MENU || int(wParam) == VK_F10) && m_menuArmed) {
            m_menuArmed = false;
            w->Send(WM_SYSCOMMAND, SC_KEYMENU, 0);
        }
        return 0;
    case WM_SYSCHAR:
        m_menuArmed = false;
        if (wParam == WParam(' '))
            w->Send(WM_SYSCOMMAND, SC_KEYMENU, ' ');
        else
            MessageBeep(); // no menu item has that mnemonic
        return 0;
    case WM_SYSCOMMAND:
        // Windows reserves the low four bits of the command for its own use, so they are masked
        // off before comparing.
        switch (wParam & 0xFFF0) {
        case SC_CLOSE: w->Send(WM_CLOSE, 0, 0); break;
        case SC_MINIMIZE: w->Show(SW_MINIMIZE); break;
        case SC_MAXIMIZE: w->Show(SW_MAXIMIZE); break;
        case SC_RESTORE: w->Show(SW_RESTORE); break;
        case SC_KEYMENU: ++m_keyMenuCount; break;
        default: break;
        }
        return 0;
    default:
        return 0;
    }
}

// ---- input ----

void WindowSystem::SetKey(int vk, bool down)
{
    if (vk >= 0 && vk < 256)
        m_keys[size_t(vk)] = down;
}

void WindowSystem::SetPointer(Point screen)
{
    m_pointerX = screen.x;
    m_pointerY = screen.y;
}

Window* WindowSystem::FocusTarget() const { return IsWindow(m_active) ? m_active : nullptr; }

// The capturing window gets all mouse input, wherever the pointer is and even if disabled. Without
// capture, a disabled window gets none.
Window* WindowSystem::MouseTarget(Window* under) const
{
    if (IsWindow(m_capture))
        return m_capture;
    return IsWindow(under) && under->IsEnabled() ? under : nullptr;
}

WParam WindowSystem::MouseKeyFlags() const
{
    WParam f = WParam(m_buttonsDown);
    if (KeyDown(VK_SHIFT))
        f |= MK_SHIFT;
    if (KeyDown(VK_CONTROL))
        f |= MK_CONTROL;
    return f;
}

// The key table is updated even when no window has the focus, so KeyDown stays right. The previous
// state has to be read before SetKey overwrites it.
void WindowSystem::OnKey(int vk, bool down, int scanCode)
{
    if (vk <= 0 || vk > 255)
        return;
    const bool wasDown = KeyDown(vk);
    SetKey(vk, down);
    Window* target = FocusTarget();
    if (!target)
        return;
    const bool alt = KeyDown(VK_MENU), ctrl = KeyDown(VK_CONTROL);
    // Alt combinations (without Ctrl), the Alt key itself and F10 are system keys.
    const bool sys = vk == VK_F10 || (vk == VK_MENU && !ctrl) || (alt && !ctrl);
    // Repeat count 1 in the low word, scan code in bits 16 to 23: scan code 0x1E gives 0x001E0001
    // before the flags are added.
    LParam l = 1 | (LParam(scanCode & 0xFF) << 16);
    if (alt && !ctrl)
        l |= kKeyAltContext;
    if (wasDown)
        l |= kKeyPreviousDown;
    if (!down)
        l |= kKeyTransitionUp;
    const uint32_t message = down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
    PostMessage(target, message, WParam(vk), l);
}

void WindowSystem::OnText(std::string_view utf8)
{
    Window* target = FocusTarget();
    if (!target)
        return;
    const std::u16string wide = Utf8ToWide(utf8);
    for (char16_t u : wide) {
        // Converted one unit at a time; whatever does not come out as exactly one non-zero byte is
        // skipped.
        const std::string ansi = WideToAnsi(std::u16string_view(&u, 1), GetAnsiCodePage(), '\0');
        if (ansi.size() == 1 && ansi[0] != '\0')
            PostMessage(target, WM_CHAR, WParam(uint8_t(ansi[0])), 1);
    }
}

void WindowSystem::PostMouse(Window* target, uint32_t message, Point screen, WParam extra)
{
    const Point c = target->ScreenToClient(screen);
    const LParam l = MakeLParam(c.x, c.y);
    // Only the newest entry is a candidate. A click queued after a move keeps the two moves around
    // it apart, so their order is preserved.
    if (message == WM_MOUSEMOVE && !m_queue.empty()) {
        Msg& last = m_queue.back();
        if (last.message == WM_MOUSEMOVE && last.window == target) {
            // Moves that nobody has read yet merge into the latest position.
            last.wParam = MouseKeyFlags();
            last.lParam = l;
            last.pt = screen;
            last.time = GetTickCount();
            return;
        }
    }
    PostMessage(target, message, MouseKeyFlags() | extra, l);
}

void WindowSystem::OnMouseMove(Window* w, Point client)
{
    if (!IsWindow(w))
        return;
    // Goes by way of screen coordinates because a capturing window, not w, may be the target;
    // PostMouse converts back for whichever it is.
    const Point screen = w->ClientToScreen(client);
    SetPointer(screen);
    m_pointerOver = w;
    Window* target = MouseTarget(w);
    if (!target)
        return;
    // Hit test and cursor choice are skipped during capture. They run the procedure at once, which
    // may destroy the target, hence the check before posting.
    if (!IsWindow(m_capture)) {
        const LResult hit = target->Send(WM_NCHITTEST, 0, MakeLParam(screen.x, screen.y));
        target->Send(WM_SETCURSOR, 0, MakeLParam(int(hit), WM_MOUSEMOVE));
        if (!IsWindow(target))
            return;
    }
    PostMouse(target, WM_MOUSEMOVE, screen);
}

void WindowSystem::OnMouseButton(Window* w, MouseButton b, bool down, Point client)
{
    if (!IsWindow(w))
        return;
    const Point screen = w->ClientToScreen(client);
    SetPointer(screen);
    m_pointerOver = w;
    const int bit = b == MouseButton::Left ? int(MK_LBUTTON) : b == MouseButton::Right ? int(MK_RBUTTON) : int(MK_MBUTTON);
    const uint32_t base = b == MouseButton::Left ? WM_LBUTTONDOWN : b == MouseButton::Right ? WM_RBUTTONDOWN : WM_MBUTTONDOWN;
    Window* target = MouseTarget(w);
    // Changed before the message is built, so a press carries its own button flag and a release no
    // longer does. This happens without a target too, or a button could seem stuck.
    if (down)
        m_buttonsDown |= bit;
    else
        m_buttonsDown &= ~bit;
    if (!target)
        return;
    // The codes of each button follow one another as down, up, double click: 0x201, 0x202 and
    // 0x203 for the left one.
    uint32_t message = down ? base : base + 1;
    if (down) {
        const uint32_t now = GetTickCount();
        const int halfW = GetSystemMetrics(SM_CXDOUBLECLK) / 2, halfH = GetSystemMetrics(SM_CYDOUBLECLK) / 2;
        // A double click needs the same window and button, at most 500 ms and at most 2 pixels
        // each way: after a press at x = 100, 98 to 102 qualifies. m_lastWasDouble makes the third
        // of three quick presses a plain one again.
        const bool dbl = (target->ClassStyle() & CS_DBLCLKS) && !m_lastWasDouble && m_lastDownWindow == target &&
                         m_lastDownButton == int(b) && now - m_lastDownTime <= kDoubleClickMs &&
                         std::abs(screen.x - m_lastDownPos.x) <= halfW && std::abs(screen.y - m_lastDownPos.y) <= halfH;
        if (dbl)
            message = base + 2;
        m_lastWasDouble = dbl;
        m_lastDownWindow = target;
        m_lastDownButton = int(b);
        m_lastDownTime = now;
        m_lastDownPos = screen;
    }
    if (!IsWindow(m_capture)) {
        const LResult hit = target->Send(WM_NCHITTEST, 0, MakeLParam(screen.x, screen.y));
        target->Send(WM_SETCURSOR, 0, MakeLParam(int(hit), int(message)));
        if (!IsWindow(target))
            return;
    }
    PostMouse(target, message, screen);
}

void WindowSystem::OnMouseWheel(Window* w, int delta)
{
    Window* target = FocusTarget();
    if (!target)
        return;
    const Point p = CursorPosition();
    // The wheel follows the focus rather than the pointer, and its position stays in screen
    // coordinates, unlike the client coordinates PostMouse sends.
    PostMessage(target, WM_MOUSEWHEEL, MakeWParam(int(MouseKeyFlags()), delta), MakeLParam(p.x, p.y));
}

void WindowSystem::OnPointerLeft(Window* w)
{
    // A late report from a window the pointer left earlier must not clear the one it has entered
    // since.
    if (m_pointerOver == w)
        m_pointerOver = nullptr;
}

// Answers only for the window that last reported the pointer; a point over any other window gives
// null.
Window* WindowSystem::WindowFromPoint(Point screen) const
{
    if (IsWindow(m_pointerOver) && m_pointerOver->IsVisible() && !m_pointerOver->IsMinimized() &&
        m_pointerOver->WindowRect().Contains(screen))
        return m_pointerOver;
    return nullptr;
}

// ---- activation, capture ----

void WindowSystem::Activate(Window* w)
{
    if (w && !IsWindow(w))
        w = nullptr;
    Window* old = IsWindow(m_active) ? m_active : nullptr;
    if (w == old) {
        m_active = w;
        return;
    }
    m_active = w;
    if (old) {
        old->Send(WM_ACTIVATE, WA_INACTIVE, 0);
        old->Send(WM_KILLFOCUS, 0, 0);
    }
    // Exactly one side is null here, so the program as a whole gains or loses activation. A switch
    // between two of its own windows sends no WM_ACTIVATEAPP.
    if (!old || !w) {
        for (Window* each : Windows())
            each->Send(WM_ACTIVATEAPP, w ? 1 : 0, 0);
    }
    // The handlers called above may have destroyed the new window.
    if (w && IsWindow(w)) {
        w->Send(WM_ACTIVATE, WA_ACTIVE, 0);
        w->Send(WM_SETFOCUS, 0, 0);
    }
}

void WindowSystem::OnActivate(Window* w) { Activate(w); }

bool WindowSystem::SetForegroundWindow(Window* w)
{
    if (!IsWindow(w) || !w->IsVisible())
        return false;
    m_backend->Raise(*w);
    Activate(w);
    return true;
}

Window* WindowSystem::SetCapture(Window* w)
{
    Window* old = IsWindow(m_capture) ? m_capture : nullptr;
    // A dead or null window leaves the capture as it is and just returns the present holder.
    if (!IsWindow(w))
        return old;
    m_capture = w;
    m_backend->CaptureMouse(true);
    return old;
}

void WindowSystem::ReleaseCapture()
{
    if (!m_capture)
        return;
    m_capture = nullptr;
    m_backend->CaptureMouse(false);
}

// ---- window events ----

void WindowSystem::OnUserMinimize(Window* w)
{
    if (IsWindow(w) && !w->IsMinimized())
        w->Show(SW_MINIMIZE);
}

void WindowSystem::OnUserRestore(Window* w)
{
    if (!IsWindow(w) || (!w->IsMinimized() && !w->IsMaximized()))
        return;
    w->Show(SW_RESTORE);
    if (w->IsMinimized())
        m_backend->SyncNative(*w); // refused: back to the icon
}

void WindowSystem::OnUserMaximize(Window* w)
{
    if (IsWindow(w) && !w->IsMaximized())
        w->Show(SW_MAXIMIZE);
}

// The back end reports the client origin, so the frame is shifted by the difference and keeps its
// size: an origin going from (103, 125) to (113, 125) moves left and right by 10. An unchanged
// origin sends nothing.
void WindowSystem::OnUserMoved(Window* w, Point clientOrigin)
{
    if (!IsWindow(w) || w->IsMinimized() || w->IsFullScreen())
        return;
    const Point o = w->ClientOrigin();
    const int dx = clientOrigin.x - o.x, dy = clientOrigin.y - o.y;
    if (!dx && !dy)
        return;
    w->m_rect = {w->m_rect.left + dx, w->m_rect.top + dy, w->m_rect.right + dx, w->m_rect.bottom + dy};
    // While maximized, the normal rectangle is kept as the place to restore to.
    if (!w->IsMaximized())
        w->m_normalRect = w->m_rect;
    w->Send(WM_MOVE, 0, MakeLParam(clientOrigin.x, clientOrigin.y));
}

void WindowSystem::OnUserClose(Window* w)
{
    // Takes the same route as Alt+F4, so the program can intercept either in one place.
    if (IsWindow(w))
        w->Send(WM_SYSCOMMAND, SC_CLOSE, 0);
}

void WindowSystem::OnExposed(Window* w)
{
    if (IsWindow(w))
        w->Invalidate();
}

void WindowSystem::OnDisplayChanged()
{
    const WinRect d = Desktop();
    for (Window* w : Windows()) {
        // Full-screen windows take the new desktop size before the message, so their handlers read
        // the updated rectangle.
        if (w->IsFullScreen())
            w->m_rect = w->m_normalRect = d;
        w->Send(WM_DISPLAYCHANGE, WParam(DesktopBitsPerPixel()), MakeLParam(d.Width(), d.Height()));
    }
}

void WindowSystem::OnEndSession()
{
    for (Window* w : Windows()) {
        // The answer is not used: the session ends regardless, and WM_ENDSESSION follows for
        // windows that survive the query.
        w->Send(WM_QUERYENDSESSION, 0, 0);
        if (IsWindow(w))
            w->Send(WM_ENDSESSION, 1, 0);
    }
}

// ---- cursors ----

CursorPtr WindowSystem::SetCursor(CursorPtr cursor)
{
    CursorPtr old = m_cursor;
    // The back end is called only for a real change, so setting the same cursor on every mouse
    // move costs little.
    if (cursor != m_cursor) {
        m_cursor = std::move(cursor);
        m_backend->ShowCursor(m_cursor);
    }
    return old;
}

void WindowSystem::RegisterProgramCursor(int id, CursorPtr cursor) { m_programCursors[id] = std::move(cursor); }

CursorPtr WindowSystem::LoadProgramCursor(int id) const
{
    auto it = m_programCursors.find(id);
    return it == m_programCursors.end() ? nullptr : it->second;
}

// ---- clipboard ----

bool WindowSystem::OpenClipboard(Window*)
{
    if (m_clipboardOpen)
        return false;
    m_clipboardOpen = true;
    m_clipboardChanged = false;
    m_clipboardFormats.clear();
    return true;
}

bool WindowSystem::EmptyClipboard()
{
    if (!m_clipboardOpen)
        return false;
    m_clipboardFormats.clear();
    m_clipboardChanged = true;
    return true;
}

bool WindowSystem::SetClipboardData(uint32_t format, std::string bytes)
{
    if (!m_clipboardOpen)
        return false;
    m_clipboardFormats[format] = std::move(bytes);
    m_clipboardChanged = true;
    return true;
}

// Data set in this session comes back byte for byte. Otherwise the back end's UTF-8 text is
// converted to the format asked for, and non-text formats give nullopt.
std::optional<std::string> WindowSystem::GetClipboardData(uint32_t format)
{
    if (!m_clipboardOpen)
        return std::nullopt;
    if (m_clipboardChanged) {
        auto it = m_clipboardFormats.find(format);
        if (it != m_clipboardFormats.end())
            return it->second;
    }
    std::optional<std::string> utf8 = m_backend->GetClipboardText();
    if (!utf8)
        return std::nullopt;
    if (format == CF_TEXT || format == CF_OEMTEXT)
        return Utf8ToAnsi(*utf8);
    if (format == CF_UNICODETEXT)
        return UnitsToBytes(Utf8ToWide(*utf8));
    return std::nullopt;
}

bool WindowSystem::CloseClipboard()
{
    if (!m_clipboardOpen)
        return false;
    m_clipboardOpen = false;
    if (m_clipboardChanged) {
        std::string utf8;
        // The 16-bit text is preferred because the 8-bit one can hold only characters of the code
        // page. Other formats are not passed on and end with the session.
        if (auto u = m_clipboardFormats.find(CF_UNICODETEXT); u != m_clipboardFormats.end())
            utf8 = WideToUtf8(UnitsUpToNul(u->second));
        else if (auto a = m_clipboardFormats.find(CF_TEXT); a != m_clipboardFormats.end())
            utf8 = AnsiToUtf8(UpToNul(a->second));
        m_backend->SetClipboardText(utf8);
    }
    m_clipboardFormats.clear();
    m_clipboardChanged = false;
    return true;
}

// ---- message boxes and metrics ----

std::optional<int> WindowSystem::TryMessageBox(Window* owner, std::string_view text, std::string_view caption,
                                               uint32_t type)
{
    return m_backend->MessageBox(IsWindow(owner) ? owner : nullptr, AnsiToUtf8(text), AnsiToUtf8(caption), type);
}

int WindowSystem::MessageBox(Window* owner, std::string_view text, std::string_view caption, uint32_t type)
{
    return TryMessageBox(owner, text, caption, type).value_or(DefaultMessageBoxAnswer(type));
}

int WindowSystem::MessageBoxWide(Window* owner, std::u16string_view text, std::u16string_view caption,
                                 uint32_t type)
{
    // Calls the back end directly: going through TryMessageBox would force the text into the 8-bit
    // code page and lose characters.
    return m_backend->MessageBox(IsWindow(owner) ? owner : nullptr, WideToUtf8(text), WideToUtf8(caption), type)
        .value_or(DefaultMessageBoxAnswer(type));
}

void WindowSystem::MessageBeep() { m_backend->Beep(); }

int WindowSystem::GetSystemMetrics(int index)
{
    switch (index) {
    case SM_CXSCREEN: return Desktop().Width();
    case SM_CYSCREEN: return Desktop().Height();
    case SM_CYCAPTION: return 22;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME: return 3;
    case SM_CXDOUBLECLK:
    // The full width of the double-click area; OnMouseButton halves it to get the 2 pixels allowed
    // on each side.
    case SM_CYDOUBLECLK: return 4;
    default: return 0;
    }
}

} // namespace platform
