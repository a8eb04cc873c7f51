#pragma once
// What is left of the framework's HTTP transfer: the program keeps one static object and
// never starts a transfer. Destroying it stops a transfer that might be running and waits
// for its thread, which nothing ever starts.
#include <array>
#include <atomic>
#include <string>

namespace Fw {

class HTTPTransfer {
public:
    HTTPTransfer();
    virtual ~HTTPTransfer();
    HTTPTransfer(const HTTPTransfer&) = delete;
    HTTPTransfer& operator=(const HTTPTransfer&) = delete;

    // Numbers count the objects made in the process, from 1.
    int TransferNumber() const { return m_transferNumber; }
    bool IsRunning() const { return m_running.load(); }

private:
    std::array<std::string, 8> m_texts; // address, headers, reply and the like
    int m_transferNumber;
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_abort{false};
    std::atomic<bool> m_threadAbort{false};
};

} // namespace Fw
