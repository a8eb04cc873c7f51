#pragma once
// The window stand-in: a top-level window with a window procedure, styles, a screen
// rectangle, a title, visibility, minimised/maximised state, user data, timers and a
// frame that the display presents into it. Windows are made and destroyed by the
// WindowSystem, which owns them; a destroyed window stays a valid, dead object until
// the system goes, so stale pointers behave like stale handles.
//
// Geometry follows Windows: the window rectangle is in screen coordinates and includes
// the frame; the client area starts at the frame's insets. A window whose style is a
// caption-less popup with the top-most extended style is full screen: it covers the
// desktop at the desktop's own size (the desktop mode is never changed).
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/window/WindowBackend.h"
#include "platform/window/WindowCodes.h"

namespace platform {

class Window;
class WindowSystem;

using WindowProc = std::function<LResult(Window* window, uint32_t message, WParam wParam, LParam lParam)>;

struct WindowPlacement {
    int showCmd = SW_SHOWNORMAL; // SW_SHOWNORMAL, SW_SHOWMINIMIZED or SW_MAXIMIZE
    WinRect normalPosition;      // the rectangle when neither minimised nor maximised
};

class Window {
public:
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    int Id() const { return m_id; }
    bool IsAlive() const { return m_alive; }
    WindowSystem& System() const { return m_system; }

    // Calls the window procedure at once (nothing for a destroyed window).
    LResult Send(uint32_t message, WParam wParam = 0, LParam lParam = 0);
    // Appends the message to the message queue.
    bool Post(uint32_t message, WParam wParam = 0, LParam lParam = 0);

    // ShowWindow: returns whether the window was visible before.
    bool Show(int cmd);
    // Moves and sizes the outer rectangle (screen coordinates); sends WM_MOVE and WM_SIZE.
    void Move(int x, int y, int width, int height);
    void SetStyle(uint32_t style, uint32_t exStyle);
    void SetTitle(std::string ansi);       // 8-bit title in the program's code page
    void SetTitleWide(std::u16string title);
    std::string TitleUtf8() const;
    void Enable(bool on);

    uint32_t Style() const { return m_style; }
    uint32_t ExStyle() const { return m_exStyle; }
    uint32_t ClassStyle() const { return m_classStyle; }
    const std::string& ClassName() const { return m_className; }
    bool IsVisible() const { return m_visible; }
    bool IsMinimized() const { return m_minimized; }
    bool IsMaximized() const { return m_maximized; }
    bool IsEnabled() const { return m_enabled; }
    bool IsFullScreen() const;

    WinRect WindowRect() const { return m_rect; }
    WinRect ClientRect() const; // (0, 0, client width, client height)
    Point ClientOrigin() const; // screen position of client (0, 0)
    Point ClientToScreen(Point p) const;
    Point ScreenToClient(Point p) const;
    WindowPlacement Placement() const;

    void SetUserData(void* data) { m_userData = data; }
    void* UserData() const { return m_userData; }

    // WM_TIMER every periodMs (at most one waiting at a time, as the system's timers).
    void SetTimer(uintptr_t id, uint32_t periodMs);
    void KillTimer(uintptr_t id);

    // WM_PAINT is generated while the window is invalid and nothing else is queued.
    void Invalidate();
    void Validate() { m_needsPaint = false; }
    bool NeedsPaint() const { return m_needsPaint; }

    // Shows a frame in the client area, scaled to fit it.
    bool Present(const FrameView& frame);

    // Frame insets of a style: AdjustWindowRectEx without a menu.
    static WinRect AdjustRect(WinRect client, uint32_t style, uint32_t exStyle);

    // For the back end.
    struct NativeData {
        virtual ~NativeData() = default;
    };
    std::unique_ptr<NativeData>& Native() { return m_native; }

private:
    friend class WindowSystem;
    Window(WindowSystem& system, int id);

    struct Timer {
        uint32_t period = 0;
        uint32_t last = 0;
    };

    void SetMinimized(bool on);
    void SetMaximized(bool on);
    void SendSizeAndMove(WParam kind);

    WindowSystem& m_system;
    int m_id;
    bool m_alive = true;
    WindowProc m_proc;
    std::string m_className;
    uint32_t m_classStyle = 0;
    uint32_t m_style = 0;
    uint32_t m_exStyle = 0;
    std::u16string m_title;
    WinRect m_rect;       // current outer rectangle
    WinRect m_normalRect; // outer rectangle when restored
    bool m_visible = false;
    bool m_minimized = false;
    bool m_maximized = false;
    bool m_enabled = true;
    bool m_needsPaint = false;
    void* m_userData = nullptr;
    std::map<uintptr_t, Timer> m_timers;
    std::unique_ptr<NativeData> m_native;
};

} // namespace platform
