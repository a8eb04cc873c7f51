#pragma once
// The single-instance guard: a lock file and a local socket in the runtime folder.
// The first instance holds the lock and listens on the socket; a later one finds the lock
// taken, sends its message to the socket and ends.
#include <cstdint>
#include <string>

namespace platform {

class SingleInstance {
public:
    // Takes the lock named after `name` (made safe as a file name) in RuntimeFolder().
    explicit SingleInstance(const std::string& name);
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // True when another process (or another guard of this process) held the lock already.
    bool AlreadyExisted() const { return m_alreadyExisted; }

    // The process id the holder wrote into the lock; 0 when it cannot be read.
    long HolderProcess() const;

    // Sends (wparam, lparam) to the instance holding the lock; false when none listens.
    bool Notify(uint32_t wparam, uint32_t lparam);
    // Takes one waiting message, if any, without blocking (the holder only).
    bool Poll(uint32_t* wparam, uint32_t* lparam);

private:
    std::string m_lockPath;
    std::string m_socketPath;
    int m_lockFd = -1;
    int m_listenFd = -1;
    bool m_alreadyExisted = false;
};

} // namespace platform
