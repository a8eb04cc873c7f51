#include "platform/SingleInstance.h"

#include "platform/AtomicFile.h"
#include "platform/Folders.h"
#include "platform/Log.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform {

namespace {

std::string SafeName(const std::string& name)
{
    std::string out;
    for (char c : name) {
        const unsigned char u = static_cast<unsigned char>(c);
        out += (u < 0x80 && (isalnum(u) || c == '-' || c == '_' || c == '.')) ? c : '_';
    }
    return out.empty() ? std::string("_") : out;
}

bool MakeAddress(const std::string& path, sockaddr_un* addr)
{
    std::memset(addr, 0, sizeof(*addr));
    addr->sun_family = AF_UNIX;
    if (path.size() >= sizeof(addr->sun_path))
        return false; // too long for a socket address: the guard still works, without messages
    std::memcpy(addr->sun_path, path.c_str(), path.size() + 1);
    return true;
}

} // namespace

SingleInstance::SingleInstance(const std::string& name)
{
    const std::string base = (RuntimeFolder() / SafeName(name)).string();
    m_lockPath = base + ".lock";
    m_socketPath = base + ".sock";

    // A lock taken with open file description semantics is released when the process ends
    // for any reason, and conflicts between two guards of one process as well.
    // The lock is a file of the guard's own, checked as the atomic writer checks its target: a
    // FIFO, a device, a folder or a link to nothing under its name is left as it is and the
    // game runs without the guard, as without a runtime folder; a link to a regular file is
    // replaced by a file, never opened through (the file it names stays as it was).
    if (const std::string why = DescribeWriteTarget(m_lockPath); !why.empty()) {
        LogWarning("The single-instance lock " + m_lockPath + " is not used: " + why +
                   "; the game runs without the guard against a second instance\n");
        return;
    }
    struct stat link = {};
    if (lstat(m_lockPath.c_str(), &link) == 0 && S_ISLNK(link.st_mode) && !WriteFileAtomically(m_lockPath, {}, 0600)) {
        LogWarning("The single-instance lock " + m_lockPath + " is not used: it is a link that cannot be replaced (" +
                   LastWriteError(errno) + "); the game runs without the guard against a second instance\n");
        return;
    }
    m_lockFd = open(m_lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (m_lockFd < 0)
        return; // no runtime folder: run without a guard rather than refuse to start
    struct flock fl = {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    if (fcntl(m_lockFd, F_OFD_SETLK, &fl) != 0) {
        m_alreadyExisted = errno == EAGAIN || errno == EACCES;
        close(m_lockFd);
        m_lockFd = -1;
        return;
    }
    // Who holds it, for a second instance to name.
    const std::string pid = std::to_string(getpid()) + "\n";
    if (ftruncate(m_lockFd, 0) != 0 || pwrite(m_lockFd, pid.data(), pid.size(), 0) != ssize_t(pid.size()))
        LogWarning("The single-instance lock " + m_lockPath + " cannot name this process (" + strerror(errno) +
                   "); a second instance will not name it\n");

    sockaddr_un addr;
    if (!MakeAddress(m_socketPath, &addr))
        return;
    unlink(m_socketPath.c_str()); // left over by an instance that did not end cleanly
    m_listenFd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (m_listenFd < 0)
        return;
    if (bind(m_listenFd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 || listen(m_listenFd, 4) != 0) {
        close(m_listenFd);
        m_listenFd = -1;
    }
}

SingleInstance::~SingleInstance()
{
    if (m_listenFd >= 0) {
        close(m_listenFd);
        unlink(m_socketPath.c_str());
    }
    if (m_lockFd >= 0)
        close(m_lockFd);
}

long SingleInstance::HolderProcess() const
{
    const int fd = open(m_lockPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return 0;
    char text[24] = {};
    const ssize_t got = read(fd, text, sizeof(text) - 1);
    close(fd);
    if (got <= 0)
        return 0;
    char* end = nullptr;
    const long pid = std::strtol(text, &end, 10);
    return end != text && *end == '\n' && pid > 0 ? pid : 0;
}

bool SingleInstance::Notify(uint32_t wparam, uint32_t lparam)
{
    sockaddr_un addr;
    if (!MakeAddress(m_socketPath, &addr))
        return false;
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    bool sent = false;
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0) {
        uint32_t message[2] = {wparam, lparam};
        sent = send(fd, message, sizeof(message), MSG_NOSIGNAL) == ssize_t(sizeof(message));
    }
    close(fd);
    return sent;
}

bool SingleInstance::Poll(uint32_t* wparam, uint32_t* lparam)
{
    if (m_listenFd < 0)
        return false;
    for (;;) {
        int fd = accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            return false;
        // The sender writes its 8 bytes before it closes; a short or stray connection is
        // dropped, and one that sends nothing cannot hold the main loop for long.
        timeval timeout = {0, 100000};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
        uint32_t message[2] = {0, 0};
        ssize_t got = recv(fd, message, sizeof(message), MSG_WAITALL);
        close(fd);
        if (got == ssize_t(sizeof(message))) {
            *wparam = message[0];
            *lparam = message[1];
            return true;
        }
    }
}

} // namespace platform
