#pragma once
// What a back end does for the window stand-in: real windows and input (SDL2) or none
// (headless). The message queue, key routing, double clicks, timers and focus rules live
// in WindowSystem and are the same for both.
#include <climits>
#include <optional>
#include <vector>
#include <string>
#include <string_view>

#include "platform/window/Cursor.h"
#include "platform/window/WindowCodes.h"

namespace platform {

class Window;
class WindowSystem;

// A frame to show in a window's client area: rows of 32-bit (x8r8g8b8) or 16-bit
// (r5g6b5 or x1r5g5b5) pixels, top row first.
struct FrameView {
    enum class Format { Xrgb8888, Rgb565, Rgb555 };
    const void* pixels = nullptr;
    int width = 0;
    int height = 0;
    int pitch = 0; // bytes per row
    Format format = Format::Xrgb8888;
    // The surface presenting, and the rows (end excluded) that may differ from its last
    // present; the others are as it presented them then. No source: all may differ.
    const void* source = nullptr;
    int changedTop = 0;
    int changedBottom = INT_MAX;
};

class WindowBackend {
public:
    virtual ~WindowBackend() = default;

    // Called once the stand-in has filled in the window's style, rectangle and title.
    virtual bool CreateNative(Window& w) = 0;
    virtual void DestroyNative(Window& w) = 0;
    // The window's rectangle, visibility, minimised, maximised or full-screen state changed.
    virtual void SyncNative(Window& w) = 0;
    virtual void SetTitle(Window& w) = 0;
    virtual void Raise(Window& w) = 0;
    virtual bool Present(Window& w, const FrameView& frame) = 0;

    // Turns pending native events into input of the window system; never blocks.
    virtual void PumpEvents(WindowSystem& ws) = 0;

    virtual WinRect Desktop() = 0;
    virtual WinRect WorkArea() = 0;
    virtual int DesktopBitsPerPixel() = 0;
    virtual int RefreshRate() = 0; // Hz, 0 when unknown

    virtual void ShowCursor(const CursorPtr& cursor) = 0; // null hides it
    virtual void CaptureMouse(bool on) = 0;

    // Clipboard text in UTF-8; nullopt when the clipboard holds no text.
    virtual void SetClipboardText(const std::string& utf8) = 0;
    virtual std::optional<std::string> GetClipboardText() = 0;

    // Shows a message box (texts in UTF-8) and returns the IDOK/IDYES/... answer; nullopt when
    // none could be shown (no message system on this desktop): nobody has seen the text.
    virtual std::optional<int> MessageBox(Window* owner, std::string_view textUtf8, std::string_view captionUtf8,
                                          uint32_t type) = 0;
    virtual void Beep() = 0;
    // Keeps the screen saver and display power saving away (full screen) or lets them be.
    virtual void KeepDisplayOn(bool on) = 0;
};

// The answer a message box gives when nobody can press a button: its default button.
int DefaultMessageBoxAnswer(uint32_t type);
// Its buttons, left to right.
std::vector<int> MessageBoxButtons(uint32_t type);

} // namespace platform
