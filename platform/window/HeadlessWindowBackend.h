#pragma once
// The back end without a display: windows exist only as state, input is injected through
// the WindowSystem's On* entry points, presented frames are kept in memory and can be read
// back, message boxes are logged and answered with their default button (or with answers
// a test queued) unless the test made it a desktop that cannot show them, and the clipboard
// is a private text.
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/window/WindowBackend.h"

namespace platform {

class HeadlessWindowBackend final : public WindowBackend {
public:
    struct MessageBoxRecord {
        std::string text; // UTF-8
        std::string caption;
        uint32_t type = 0;
        int answer = 0;
        int ownerId = 0; // 0 without an owner window
        bool shown = true;
    };
    // A presented frame as it arrived (its own copy of the pixels).
    struct Frame {
        int width = 0;
        int height = 0;
        int pitch = 0;
        FrameView::Format format = FrameView::Format::Xrgb8888;
        std::vector<uint8_t> bytes;
        uint32_t PixelXrgb(int x, int y) const; // converted to 0x00RRGGBB
    };

    bool CreateNative(Window& w) override;
    void DestroyNative(Window& w) override;
    void SyncNative(Window&) override {}
    void SetTitle(Window&) override {}
    void Raise(Window&) override {}
    bool Present(Window& w, const FrameView& frame) override;
    void PumpEvents(WindowSystem&) override {}
    WinRect Desktop() override { return m_desktop; }
    WinRect WorkArea() override { return m_workArea; }
    int DesktopBitsPerPixel() override { return m_bits; }
    int RefreshRate() override { return m_refresh; }
    void ShowCursor(const CursorPtr& cursor) override { m_cursor = cursor; }
    void CaptureMouse(bool on) override { m_captured = on; }
    void SetClipboardText(const std::string& utf8) override { m_clipboard = utf8; }
    std::optional<std::string> GetClipboardText() override { return m_clipboard; }
    std::optional<int> MessageBox(Window* owner, std::string_view textUtf8, std::string_view captionUtf8,
                                  uint32_t type) override;
    void Beep() override { ++m_beeps; }
    void KeepDisplayOn(bool on) override { m_keepDisplayOn = on; }

    // Test controls.
    void SetDesktop(WinRect desktop, WinRect workArea) { m_desktop = desktop; m_workArea = workArea; }
    void SetDesktopBitsPerPixel(int bits) { m_bits = bits; }
    void SetRefreshRate(int hz) { m_refresh = hz; }
    void QueueMessageBoxAnswer(int answer) { m_answers.push_back(answer); }
    // A desktop without a message system (as SDL's without one): boxes are logged and
    // recorded unshown, and none answers.
    void SetMessageBoxesShown(bool shown) { m_boxesShown = shown; }
    const std::vector<MessageBoxRecord>& MessageBoxes() const { return m_boxes; }
    const Frame* LastFrame(const Window& w) const;
    const CursorPtr& ShownCursor() const { return m_cursor; }
    bool MouseCaptured() const { return m_captured; }
    int BeepCount() const { return m_beeps; }
    bool DisplayKeptOn() const { return m_keepDisplayOn; }
    std::optional<std::string> ClipboardText() const { return m_clipboard; }

private:
    WinRect m_desktop{0, 0, 1920, 1080};
    WinRect m_workArea{0, 0, 1920, 1040};
    int m_bits = 32;
    int m_refresh = 60;
    std::map<int, Frame> m_frames; // by window id
    CursorPtr m_cursor;
    bool m_captured = false;
    std::optional<std::string> m_clipboard;
    std::vector<MessageBoxRecord> m_boxes;
    std::deque<int> m_answers;
    bool m_boxesShown = true;
    int m_beeps = 0;
    bool m_keepDisplayOn = false;
};

} // namespace platform
