/*
 * Keeps the state of one process-wide simulated display adapter: the mode, the video memory count,
 * the injected failures and the last presented picture. Present passes a picture to the installed
 * hook, or else records which rows of the kept frame are out of date. ConvertPending later turns
 * those rows into 32-bit pixels, when the frame is read, when its surface is about to change or
 * when another picture replaces it. One non-recursive mutex guards this state, so hooks are copied
 * under it and called after it is released.
 */
#include "platform/ddraw/DDAdapter.h"

#include <algorithm>
#include <cstring>

namespace platform {

DDAdapter& DDAdapter::Get()
{
    static DDAdapter adapter;
    return adapter;
}

DDAdapter::DDAdapter() { Reset(); }

// Pending rows are dropped without being converted, because the frame they belong to is discarded
// too. No surface memory is read here.
void DDAdapter::Reset()
{
    std::lock_guard<std::mutex> g(m_mutex);
    m_config = DDAdapterConfig();
    for (auto& f : m_failures)
        f = Failure();
    m_armed = false;
    for (auto& c : m_calls)
        c = 0;
    m_modeSet = false;
    m_videoUsed = 0;
    m_presentHook = nullptr;
    m_clientRectHook = nullptr;
    m_desktopHook = nullptr;
    m_frame = PresentedFrame();
    m_frameSource = nullptr;
    m_converter.reset();
    m_pendingSource.store(nullptr, std::memory_order_release);
    m_pending = PresentSource();
    m_presentCount = 0;
}

// Replaces whatever was set for op before. With times 2 and skip 1, the next call succeeds, the
// two after it return result, and the fourth succeeds again.
void DDAdapter::FailNext(DDOp op, HRESULT result, int times, int skip)
{
    std::lock_guard<std::mutex> g(m_mutex);
    m_failures[int(op)] = Failure{result, times, skip};
    if (times > 0)
        m_armed = true;
}

void DDAdapter::ClearFailures()
{
    std::lock_guard<std::mutex> g(m_mutex);
    for (auto& f : m_failures)
        f = Failure();
    m_armed = false;
}

HRESULT DDAdapter::TakeFailure(DDOp op)
{
    // Counted before the failure check, so CallCount includes the calls that are made to fail.
    m_calls[int(op)].fetch_add(1, std::memory_order_relaxed);
    if (!m_armed)
        return DD_OK;
    std::lock_guard<std::mutex> g(m_mutex);
    Failure& f = m_failures[int(op)];
    if (f.times <= 0)
        return DD_OK;
    // Skipped calls are used up first; times only starts to fall once skip has reached 0.
    if (f.skip > 0) {
        f.skip--;
        return DD_OK;
    }
    f.times--;
    return f.result;
}

int DDAdapter::CallCount(DDOp op) const
{
    return m_calls[int(op)];
}

DesktopMode DDAdapter::Desktop() const
{
    DesktopHook hook;
    DesktopMode mode;
    {
        std::lock_guard<std::mutex> g(m_mutex);
        hook = m_desktopHook;
        mode.width = m_config.desktopWidth;
        mode.height = m_config.desktopHeight;
        mode.format = m_config.desktopFormat;
        mode.refreshRate = m_config.monitorFrequency;
    }
    // The hook fills a separate object, so anything it wrote before returning false does not leak
    // into the configured mode.
    DesktopMode real;
    if (hook && hook(real))
        return real;
    return mode;
}

uint32_t DDAdapter::MonitorFrequency() const { return Desktop().refreshRate; }

// The inner block releases the mutex before Desktop() takes it again; holding it across that call
// would deadlock.
int DDAdapter::ModeWidth() const
{
    {
        std::lock_guard<std::mutex> g(m_mutex);
        if (m_modeSet)
            return m_modeWidth;
    }
    return Desktop().width;
}

int DDAdapter::ModeHeight() const
{
    {
        std::lock_guard<std::mutex> g(m_mutex);
        if (m_modeSet)
            return m_modeHeight;
    }
    return Desktop().height;
}

DDPIXELFORMAT DDAdapter::ModeFormat() const
{
    {
        std::lock_guard<std::mutex> g(m_mutex);
        if (m_modeSet)
            return m_modeFormat;
    }
    return Desktop().format;
}

void DDAdapter::SetMode(int width, int height, const DDPIXELFORMAT& format)
{
    std::lock_guard<std::mutex> g(m_mutex);
    m_modeSet = true;
    m_modeWidth = width;
    m_modeHeight = height;
    m_modeFormat = format;
}

void DDAdapter::RestoreMode()
{
    std::lock_guard<std::mutex> g(m_mutex);
    // The stored size and format stay behind but are not read while the flag is false, so queries
    // follow the desktop again.
    m_modeSet = false;
}

bool DDAdapter::ModeChanged() const
{
    std::lock_guard<std::mutex> g(m_mutex);
    return m_modeSet;
}

bool DDAdapter::AllocateVideoMemory(uint32_t bytes)
{
    std::lock_guard<std::mutex> g(m_mutex);
    if (bytes > m_config.videoMemoryBytes - m_videoUsed)
        return false;
    m_videoUsed += bytes;
    return true;
}

void DDAdapter::FreeVideoMemory(uint32_t bytes)
{
    std::lock_guard<std::mutex> g(m_mutex);
    // Clamped at zero, because an unsigned subtraction would wrap: freeing 150 bytes with 100 in
    // use leaves 0.
    m_videoUsed = bytes > m_videoUsed ? 0 : m_videoUsed - bytes;
}

uint32_t DDAdapter::VideoMemoryFree() const
{
    std::lock_guard<std::mutex> g(m_mutex);
    return m_config.videoMemoryBytes > m_videoUsed ? m_config.videoMemoryBytes - m_videoUsed : 0;
}

void DDAdapter::SetPresentHook(PresentHook hook)
{
    std::lock_guard<std::mutex> g(m_mutex);
    // Presents through the hook write the surface without converting the kept rows.
    ConvertPending();
    m_presentHook = std::move(hook);
}

void DDAdapter::SetDesktopHook(DesktopHook hook)
{
    std::lock_guard<std::mutex> g(m_mutex);
    m_desktopHook = std::move(hook);
}

void DDAdapter::SetClientRectHook(ClientRectHook hook)
{
    std::lock_guard<std::mutex> g(m_mutex);
    m_clientRectHook = std::move(hook);
}

bool DDAdapter::ClientRect(DDWindow window, RECT& out) const
{
    ClientRectHook hook;
    {
        std::lock_guard<std::mutex> g(m_mutex);
        hook = m_clientRectHook;
    }
    return hook && window && hook(window, out);
}

void DDAdapter::ClientToScreen(DDWindow window, int& x, int& y) const
{
    RECT r;
    if (ClientRect(window, r)) {
        x = r.left;
        y = r.top;
    } else {
        x = 0;
        y = 0;
    }
}

void DDAdapter::Present(const PresentSource& src)
{
    PresentHook hook;
    {
        std::lock_guard<std::mutex> g(m_mutex);
        m_presentCount++;
        hook = m_presentHook;
        if (!hook) {
            KeepFrame(src);
            return;
        }
    }
    // Called without the mutex, so the hook may itself query the adapter.
    hook(src);
}

void DDAdapter::KeepFrame(const PresentSource& src)
{
    const int width = src.width > 0 ? src.width : 0;
    const int height = src.height > 0 ? src.height : 0;
    // The kept frame is converted in place: a second full-screen buffer would only be
    // allocated, faulted in and kept for nothing. When it is this surface's last frame, only
    // the changed rows are converted again.
    int top = 0, bottom = height;
    // The changed-row range is relative to this surface's previous present, so it is used only if
    // the kept frame still holds that picture with the same window, size and format. Otherwise the
    // full height is converted.
    if (src.source && src.source == m_frameSource && src.window == m_frame.window && src.width > 0 &&
        src.width == m_frame.width && src.height == m_frame.height &&
        m_frame.pixels.size() == size_t(width) * size_t(height) && m_converter &&
        m_converter->Format() == src.format) {
        top = std::max(src.changedTop, 0);
        bottom = std::min(src.changedBottom, src.height);
    } else {
        // Must come before the size and converter change, since the conversion uses both. It also
        // leaves nothing pending, so the new picture's rows are not merged with those of the old
        // one.
        ConvertPending();
        m_frame.pixels.resize(size_t(width) * size_t(height));
        m_frameSource = src.source;
        m_frame.window = src.window;
        m_frame.width = src.width;
        m_frame.height = src.height;
        if (!m_converter || !(m_converter->Format() == src.format))
            m_converter = std::make_shared<const PixelRowConverter>(src.format);
    }
    if (width == 0 || bottom <= top)
        return;
    // Rows still waiting from an earlier present of the same surface are merged into one range: 10
    // to 20 followed by 40 to 50 becomes 10 to 50. The rows between are converted again from the
    // latest picture, which does no harm as they are unchanged.
    const bool pending = m_pendingSource.load(std::memory_order_relaxed) == src.source && src.source;
    m_pending = src;
    m_pendingTop = pending ? std::min(m_pendingTop, top) : top;
    m_pendingBottom = pending ? std::max(m_pendingBottom, bottom) : bottom;
    // Published last, with release order, to pair with the acquire load in SettleKeptFrame, which
    // checks for its surface without the lock. From here on src.pixels must stay readable until
    // the rows are converted.
    m_pendingSource.store(src.source, std::memory_order_release);
    // A palette can change without its surface knowing, and a picture without a surface
    // has no one to tell when its memory changes: these are converted at once.
    if (src.palette || !src.source)
        ConvertPending();
}

void DDAdapter::ConvertPending()
{
    // A picture without a surface has a null source, so its pixel pointer is what shows that it is
    // waiting.
    if (!m_pendingSource.load(std::memory_order_relaxed) && !m_pending.pixels)
        return;
    const PresentSource& src = m_pending;
    // Source rows are pitch bytes apart while frame rows are packed at width pixels, so the widths
    // must match for rows to land in place. The row range is clamped to the picture, as a caller
    // may leave changedBottom at INT_MAX.
    if (src.pixels && m_converter && src.width == m_frame.width)
        for (int y = std::max(m_pendingTop, 0); y < std::min(m_pendingBottom, src.height); y++)
            m_converter->ToARGB(src.pixels + size_t(y) * size_t(src.pitch),
                                m_frame.pixels.data() + size_t(y) * size_t(src.width), src.width, src.palette,
                                0xFF000000u);
    // Forgets the pixel pointer, so the surface's memory is not read again after this.
    m_pending = PresentSource();
    m_pendingTop = m_pendingBottom = 0;
    m_pendingSource.store(nullptr, std::memory_order_release);
}

void DDAdapter::SettleKeptFrameNow()
{
    std::lock_guard<std::mutex> g(m_mutex);
    // Another thread may have converted the rows since the caller's unlocked check; then this
    // finds nothing to do.
    ConvertPending();
}

PresentedFrame DDAdapter::LastFrame()
{
    std::lock_guard<std::mutex> g(m_mutex);
    ConvertPending();
    // The copy is made while the lock is held, so later presents do not alter what the caller
    // received.
    return m_frame;
}

int DDAdapter::PresentCount() const
{
    std::lock_guard<std::mutex> g(m_mutex);
    return m_presentCount;
}

} // namespace platform
