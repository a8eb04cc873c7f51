#pragma once
// The SDL2 back end: real windows (full screen as a desktop-sized window, never a mode
// change), keyboard, mouse and wheel translated into window-system input, frames shown
// through a GPU renderer's texture or scaled by our own filter into the window's surface, the
// system clipboard, cursors and message boxes.
#include <map>
#include <memory>
#include <string>

#include "platform/window/WindowBackend.h"

struct SDL_Cursor;
union SDL_Event;

namespace platform {

class SdlWindowBackend final : public WindowBackend {
public:
    // Null (with the reason) when SDL's video cannot start.
    static std::unique_ptr<SdlWindowBackend> Create(std::string& error);
    ~SdlWindowBackend() override;

    bool CreateNative(Window& w) override;
    void DestroyNative(Window& w) override;
    void SyncNative(Window& w) override;
    void SetTitle(Window& w) override;
    void Raise(Window& w) override;
    bool Present(Window& w, const FrameView& frame) override;
    void PumpEvents(WindowSystem& ws) override;
    WinRect Desktop() override;
    WinRect WorkArea() override;
    int DesktopBitsPerPixel() override;
    int RefreshRate() override;
    void ShowCursor(const CursorPtr& cursor) override;
    void CaptureMouse(bool on) override;
    void SetClipboardText(const std::string& utf8) override;
    std::optional<std::string> GetClipboardText() override;
    std::optional<int> MessageBox(Window* owner, std::string_view textUtf8, std::string_view captionUtf8,
                                  uint32_t type) override;
    void Beep() override {}
    void KeepDisplayOn(bool on) override;

    // The window-system key code for an SDL key (0 when there is none).
    static int VirtualKey(int sdlKeycode, int sdlScancode);
    // Translates one SDL event into window-system input.
    void HandleEvent(WindowSystem& ws, const SDL_Event& e);

private:
    SdlWindowBackend() = default;
    Window* FindWindow(WindowSystem& ws, uint32_t sdlWindowId);

    std::map<const Cursor*, std::pair<CursorPtr, SDL_Cursor*>> m_cursors;
};

} // namespace platform
