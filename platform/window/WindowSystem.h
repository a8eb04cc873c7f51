#pragma once
// The windowing service of the platform layer: window classes and windows, the thread's
// message queue (posted messages, generated WM_PAINT and WM_TIMER), the translation of
// input into WM_ messages (system-key routing for Alt and F10, characters, double clicks,
// capture), activation and focus, cursors, the clipboard and message boxes.
//
// Input arrives through the On* entry points: the SDL back end calls them while pumping
// its events; with the headless back end tests call them directly. Everything except
// CursorPosition and KeyDown runs on the main thread.
#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Backend.h"
#include "platform/window/Cursor.h"
#include "platform/window/Window.h"
#include "platform/window/WindowBackend.h"
#include "platform/window/WindowCodes.h"

namespace platform {

struct Msg {
    Window* window = nullptr;
    uint32_t message = 0;
    WParam wParam = 0;
    LParam lParam = 0;
    uint32_t time = 0;
    Point pt; // pointer position in screen coordinates when the message was made
};

enum class MouseButton { Left, Right, Middle };

class WindowSystem {
public:
    explicit WindowSystem(std::unique_ptr<WindowBackend> backend);
    ~WindowSystem();
    WindowSystem(const WindowSystem&) = delete;
    WindowSystem& operator=(const WindowSystem&) = delete;

    // The process-wide system, made on first use for the back end GetBackend() names.
    static WindowSystem& Current();
    // Installs another system (tests); null goes back to the process-wide one.
    static WindowSystem* Install(WindowSystem* ws); // returns the one installed before
    static std::unique_ptr<WindowBackend> MakeBackend(Backend which);

    WindowBackend& GetBackend() { return *m_backend; }

    // Classes and windows.
    void RegisterClass(const std::string& name, uint32_t classStyle, WindowProc proc);
    // Null when the class is unknown or the back end cannot make the window. Sends WM_CREATE.
    Window* CreateWindow(const std::string& className, std::string_view titleAnsi, uint32_t style,
                         uint32_t exStyle, int x, int y, int width, int height);
    Window* CreateWindowWide(const std::string& className, std::u16string_view title, uint32_t style,
                             uint32_t exStyle, int x, int y, int width, int height);
    void DestroyWindow(Window* w);
    bool IsWindow(const Window* w) const;
    std::vector<Window*> Windows() const; // alive windows, oldest first

    // Messages.
    bool PeekMessage(Msg& out);               // takes the next message; false when none
    bool TranslateMessage(const Msg& msg);    // posts WM_CHAR / WM_SYSCHAR for key downs
    LResult DispatchMessage(const Msg& msg);  // calls the window procedure
    bool PostMessage(Window* w, uint32_t message, WParam wParam, LParam lParam);
    size_t QueuedCount() const { return m_queue.size(); }
    uint32_t RegisterWindowMessage(const std::string& name);
    LResult DefWindowProc(Window* w, uint32_t message, WParam wParam, LParam lParam);

    // Input from the back end or from tests.
    void OnKey(int vk, bool down, int scanCode = 0);
    void OnText(std::string_view utf8);
    void OnMouseMove(Window* w, Point client);
    void OnMouseButton(Window* w, MouseButton b, bool down, Point client);
    void OnMouseWheel(Window* w, int delta); // in WHEEL_DELTA units (120 per notch)
    void OnPointerLeft(Window* w);
    void OnActivate(Window* w); // null: another program became active
    void OnUserMinimize(Window* w);
    void OnUserRestore(Window* w);
    void OnUserMaximize(Window* w);
    void OnUserMoved(Window* w, Point clientOrigin);
    void OnUserClose(Window* w);
    void OnExposed(Window* w);
    void OnDisplayChanged();
    void OnEndSession();

    // Activation, focus and capture.
    Window* ActiveWindow() const { return m_active; }
    bool SetForegroundWindow(Window* w);
    Window* SetCapture(Window* w);
    void ReleaseCapture();
    Window* Capture() const { return m_capture; }

    // Pointer and keys (any thread).
    Point CursorPosition() const { return {m_pointerX.load(), m_pointerY.load()}; }
    bool KeyDown(int vk) const { return vk >= 0 && vk < 256 && m_keys[size_t(vk)].load(); }
    // The key as of the last key message taken from the queue (main thread).
    bool KeyState(int vk) const { return vk >= 0 && vk < 256 && m_queueKeys[size_t(vk)]; }
    Window* WindowFromPoint(Point screen) const;

    // Cursors.
    CursorPtr SetCursor(CursorPtr cursor); // returns the previous one; null hides
    CursorPtr CurrentCursor() const { return m_cursor; }
    void RegisterProgramCursor(int id, CursorPtr cursor);
    CursorPtr LoadProgramCursor(int id) const;

    // Clipboard, Windows-style: formats hold their own bytes (CF_UNICODETEXT holds
    // UTF-16 code units); the back end keeps the text as UTF-8.
    bool OpenClipboard(Window* owner);
    bool EmptyClipboard();
    bool SetClipboardData(uint32_t format, std::string bytes);
    std::optional<std::string> GetClipboardData(uint32_t format);
    bool CloseClipboard();

    // Message boxes (8-bit texts in the program's code page, or 16-bit). One that cannot be
    // shown answers with its default button; TryMessageBox answers nullopt then instead.
    std::optional<int> TryMessageBox(Window* owner, std::string_view text, std::string_view caption, uint32_t type);
    int MessageBox(Window* owner, std::string_view text, std::string_view caption, uint32_t type);
    int MessageBoxWide(Window* owner, std::u16string_view text, std::u16string_view caption, uint32_t type);
    void MessageBeep();
    void KeepDisplayOn(bool on) { m_backend->KeepDisplayOn(on); }

    // Screen.
    int GetSystemMetrics(int index);
    WinRect WorkArea() { return m_backend->WorkArea(); }
    WinRect Desktop() { return m_backend->Desktop(); }
    int DesktopBitsPerPixel() { return m_backend->DesktopBitsPerPixel(); }
    int RefreshRate() { return m_backend->RefreshRate(); }
    static constexpr uint32_t kDoubleClickMs = 500;

    // How often the default processing entered the (absent) window menu: a system key
    // that reached it where the program swallows them.
    int KeyMenuCount() const { return m_keyMenuCount; }

private:
    friend class Window;
    struct ClassInfo {
        uint32_t style = 0;
        WindowProc proc;
    };

    Window* MakeWindow(const std::string& className, std::u16string title, uint32_t style,
                       uint32_t exStyle, int x, int y, int width, int height);
    void Activate(Window* w);
    Window* FocusTarget() const;
    Window* MouseTarget(Window* under) const;
    void PostMouse(Window* target, uint32_t message, Point screen, WParam extra = 0);
    WParam MouseKeyFlags() const;
    void SetKey(int vk, bool down);
    void SetPointer(Point screen);

    std::unique_ptr<WindowBackend> m_backend;
    std::map<std::string, ClassInfo> m_classes;
    std::vector<std::unique_ptr<Window>> m_windows;
    int m_nextId = 1;
    std::deque<Msg> m_queue;
    std::map<std::string, uint32_t> m_registeredMessages;

    Window* m_active = nullptr;
    Window* m_capture = nullptr;
    Window* m_pointerOver = nullptr;
    std::atomic<int> m_pointerX{0}, m_pointerY{0};
    std::array<std::atomic<bool>, 256> m_keys{};
    std::array<bool, 256> m_queueKeys{};
    int m_buttonsDown = 0; // MK_ bits of the mouse buttons held

    // Double clicks: the last button press.
    Window* m_lastDownWindow = nullptr;
    int m_lastDownButton = -1;
    uint32_t m_lastDownTime = 0;
    Point m_lastDownPos;
    bool m_lastWasDouble = false;

    bool m_menuArmed = false; // Alt or F10 went down through the default processing
    int m_keyMenuCount = 0;

    CursorPtr m_cursor;
    std::map<int, CursorPtr> m_programCursors;

    bool m_clipboardOpen = false;
    bool m_clipboardChanged = false;
    std::map<uint32_t, std::string> m_clipboardFormats;
};

// For a program that shows a window: false, with a line saying why, when no back end was asked
// for and there is no display, or when the SDL back end is wanted and cannot start. A program
// then ends rather than run windowless for ever; GV_BACKEND=headless asks for no window.
bool WindowBackendReady(std::string& why);

// Installs a fresh window system for the lifetime of the object (tests).
class ScopedWindowSystem {
public:
    explicit ScopedWindowSystem(Backend which = Backend::Headless);
    ~ScopedWindowSystem();
    ScopedWindowSystem(const ScopedWindowSystem&) = delete;
    ScopedWindowSystem& operator=(const ScopedWindowSystem&) = delete;
    WindowSystem& operator*() { return *m_system; }
    WindowSystem* operator->() { return m_system.get(); }

private:
    std::unique_ptr<WindowSystem> m_system;
    WindowSystem* m_previous = nullptr;
};

} // namespace platform
