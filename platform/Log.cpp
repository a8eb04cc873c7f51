/*
 * Passes text to the installed sink or, without one, to stderr. The trace switch silences only
 * OutputDebugString on stderr: warnings still appear, and a sink gets both kinds.
 */
#include "platform/Log.h"

#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>

namespace platform {

namespace {
std::mutex gLogMutex;
LogSink gSink;
std::atomic<bool> gTrace{true};

void Write(std::string_view text, bool trace)
{
    LogSink sink;
    {
        std::lock_guard<std::mutex> lock(gLogMutex);
        // The sink is copied under the lock and called outside it, so it may itself log or change
        // the sink without a deadlock.
        sink = gSink;
    }
    if (sink) {
        sink(text);
        return;
    }
    if (!trace || gTrace.load())
        std::fwrite(text.data(), 1, text.size(), stderr);
}
} // namespace

LogSink SetLogSink(LogSink sink)
{
    std::lock_guard<std::mutex> lock(gLogMutex);
    LogSink prev = std::move(gSink);
    gSink = std::move(sink);
    return prev;
}

bool LogSinkSet()
{
    std::lock_guard<std::mutex> lock(gLogMutex);
    return bool(gSink);
}

void OutputDebugString(std::string_view text) { Write(text, true); }

void LogWarning(std::string_view text) { Write(text, false); }

void SetTraceOutput(bool on) { gTrace = on; }

bool TraceOutput() { return gTrace.load(); }

struct ScopedLogCapture::State {
    // Sinks run outside gLogMutex, possibly on several threads at once, so the text needs its own
    // lock.
    std::mutex mutex;
    std::string text;
};

ScopedLogCapture::ScopedLogCapture() : m_state(new State)
{
    State* s = m_state;
    m_prev = SetLogSink([s](std::string_view t) {
        std::lock_guard<std::mutex> lock(s->mutex);
        s->text.append(t);
    });
}

ScopedLogCapture::~ScopedLogCapture()
{
    // The sink holds a bare pointer to the state, so it is replaced before the state is deleted.
    // Nested captures must end in reverse order.
    SetLogSink(std::move(m_prev));
    delete m_state;
}

std::string ScopedLogCapture::Text() const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->text;
}

} // namespace platform
