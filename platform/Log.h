#pragma once
// Debugger output. Goes to stderr unless a sink is installed (tests capture it).
#include <functional>
#include <string>
#include <string_view>

namespace platform {

using LogSink = std::function<void(std::string_view)>;

// Returns the previous sink; an empty function restores stderr.
LogSink SetLogSink(LogSink sink);
void OutputDebugString(std::string_view text);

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
