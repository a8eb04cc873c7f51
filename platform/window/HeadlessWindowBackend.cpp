/*
 * Keeps a copy of the latest accepted frame per window id and reads it back pixel by pixel in one
 * colour layout. Present fills the entry, LastFrame finds it and DestroyNative drops it, which
 * ends the life of pointers LastFrame gave out. Message boxes take a separate path: an answer is
 * picked, recorded and logged, then returned if boxes are shown.
 */
#include "platform/window/HeadlessWindowBackend.h"

#include <cstring>

#include "platform/Log.h"
#include "platform/window/Window.h"

namespace platform {

bool HeadlessWindowBackend::CreateNative(Window&) { return true; }

void HeadlessWindowBackend::DestroyNative(Window& w) { m_frames.erase(w.Id()); }

bool HeadlessWindowBackend::Present(Window& w, const FrameView& frame)
{
    const int bpp = frame.format == FrameView::Format::Xrgb8888 ? 4 : 2;
    // A refused frame leaves the window's earlier copy in place.
    if (frame.pitch < frame.width * bpp)
        return false;
    Frame& f = m_frames[w.Id()];
    f.width = frame.width;
    f.height = frame.height;
    // Rows are stored without padding: a 16-bit frame 3 pixels wide with pitch 8 is kept with
    // pitch 6.
    f.pitch = frame.width * bpp;
    f.format = frame.format;
    f.bytes.resize(size_t(f.pitch) * size_t(frame.height));
    const auto* src = static_cast<const uint8_t*>(frame.pixels);
    for (int y = 0; y < frame.height; ++y)
        std::memcpy(f.bytes.data() + size_t(y) * size_t(f.pitch), src + size_t(y) * size_t(frame.pitch),
                    size_t(f.pitch));
    return true;
}

const HeadlessWindowBackend::Frame* HeadlessWindowBackend::LastFrame(const Window& w) const
{
    auto it = m_frames.find(w.Id());
    return it == m_frames.end() ? nullptr : &it->second;
}

uint32_t HeadlessWindowBackend::Frame::PixelXrgb(int x, int y) const
{
    if (x < 0 || y < 0 || x >= width || y >= height)
        return 0;
    const uint8_t* p = bytes.data() + size_t(y) * size_t(pitch);
    if (format == FrameView::Format::Xrgb8888) {
        uint32_t v;
        std::memcpy(&v, p + size_t(x) * 4, 4);
        return v & 0xFFFFFF;
    }
    uint16_t v;
    std::memcpy(&v, p + size_t(x) * 2, 2);
    uint32_t r, g, b;
    if (format == FrameView::Format::Rgb565) {
        r = (v >> 11) & 31;
        g = (v >> 5) & 63;
        b = v & 31;
        // The top bits refill the low ones so full intensity stays full: 31 gives 248 | 7 = 255.
        r = (r << 3) | (r >> 2);
        g = (g << 2) | (g >> 4);
    } else {
        r = (v >> 10) & 31;
        g = (v >> 5) & 31;
        b = v & 31;
        r = (r << 3) | (r >> 2);
        g = (g << 3) | (g >> 2);
    }
    b = (b << 3) | (b >> 2);
    return (r << 16) | (g << 8) | b;
}

std::optional<int> HeadlessWindowBackend::MessageBox(Window* owner, std::string_view textUtf8,
                                                     std::string_view captionUtf8, uint32_t type)
{
    int answer = DefaultMessageBoxAnswer(type);
    // While boxes are not shown, queued answers stay queued and the record holds the default.
    if (m_boxesShown && !m_answers.empty()) {
        answer = m_answers.front();
        m_answers.pop_front();
    }
    m_boxes.push_back(
        {std::string(textUtf8), std::string(captionUtf8), type, answer, owner ? owner->Id() : 0, m_boxesShown});
    LogWarning("MessageBox [" + std::string(captionUtf8) + "] " + std::string(textUtf8) +
               (m_boxesShown ? " -> " + std::to_string(answer) : std::string(" (not shown)")) + "\n");
    if (!m_boxesShown)
        return std::nullopt;
    return answer;
}

} // namespace platform
