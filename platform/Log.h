#pragma once
// Debugger output: the trace, and warnings a user should see. Both go to an installed sink
// (tests capture them); without one, warnings go to stderr always and the trace only while
// trace output is on (a program may keep its terminal quiet).
#include <functional>
#include <string>
#include <string_view>

namespace platform {

using LogSink = std::function<void(std::string_view)>;

// Returns the previous sink; an empty function restores stderr.
LogSink SetLogSink(LogSink sink);
// Whether a sink takes the lines instead of stderr.
bool LogSinkSet();
// The trace: load timings, sizes, sound names.
void OutputDebugString(std::string_view text);
// Something the user should know of: a refused or missing file, a failed write or device.
void LogWarning(std::string_view text);
// Whether the trace reaches stderr (on unless a program turns it off).
void SetTraceOutput(bool on);
bool TraceOutput();

// Collects debugger output for the lifetime of the object.
class ScopedLogCapture {
public:
    ScopedLogCapture();
    ~ScopedLogCapture();
    ScopedLogCapture(const ScopedLogCapture&) = delete;
    ScopedLogCapture& operator=(const ScopedLogCapture&) = delete;
    std::string Text() const;

private:
    struct State;
    State* m_state;
    LogSink m_prev;
};

} // namespace platform
