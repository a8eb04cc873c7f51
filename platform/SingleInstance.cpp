#include "platform/SingleInstance.h"

#include "platform/AtomicFile.h"
#include "platform/Log.h"
#include "platform/UserFolders.h"

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/time.h>
#include <sys/un.h>
#include <stdio.h>
#include <time.h>
#include <unistd.h>

namespace platform {

namespace {

int SystemLockCall(int fd, int command, struct flock* lock) { return ::fcntl(fd, command, lock); }

LockCall gLockCall = SystemLockCall;
void (*gBetweenLooks)() = nullptr;

// A filesystem that takes no locks (an NFS home without its lock service, some network and
// FUSE filesystems) answers so; the files themselves are written as anywhere.
bool LocksRefused(int error)
{
    return error == ENOLCK || error == EOPNOTSUPP || error == ENOSYS || error == EINVAL;
}

struct FileId {
    dev_t dev = 0;
    ino_t ino = 0;
    bool operator==(const FileId& o) const { return dev == o.dev && ino == o.ino; }
};

// Whether a lock is held on the file: asked of the file where it opens, else of the
// system's table of locks (a file of another user this one may not read). Unknown when
// neither answers; Replaced when the name no longer names the file first looked at (another
// start took it back meanwhile): the start looks again.
enum class Held { No, Yes, Unknown, Replaced };

Held HeldInLockTable(const FileId& id)
{
    std::ifstream table("/proc/locks");
    if (!table)
        return Held::Unknown;
    std::string line;
    while (std::getline(table, line)) {
        if (line.find("->") != std::string::npos)
            continue; // a waiter, not a holder
        std::istringstream fields(line);
        for (std::string field; fields >> field;) {
            unsigned major = 0, minor = 0;
            unsigned long long ino = 0;
            int used = 0;
            if (std::sscanf(field.c_str(), "%x:%x:%llu%n", &major, &minor, &ino, &used) == 3 &&
                size_t(used) == field.size()) {
                if (ino == id.ino && major == ::major(id.dev) && minor == ::minor(id.dev))
                    return Held::Yes;
                break;
            }
        }
    }
    return Held::No;
}

Held LockHeld(int folderFd, const std::string& fileName, const FileId& id)
{
    const int fd = ::openat(folderFd, fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    struct stat st {};
    if (fd >= 0 && ::fstat(fd, &st) == 0 && FileId{st.st_dev, st.st_ino} == id) {
        struct flock fl = {};
        fl.l_type = F_WRLCK;
        fl.l_whence = SEEK_SET;
        const int answer = gLockCall(fd, F_OFD_GETLK, &fl);
        ::close(fd);
        if (answer != 0)
            return Held::Unknown;
        return fl.l_type == F_UNLCK ? Held::No : Held::Yes;
    }
    if (fd >= 0) {
        ::close(fd);
        return Held::Replaced;
    }
    if (errno == ENOENT)
        return Held::Replaced;
    return HeldInLockTable(id);
}

std::string SafeName(const std::string& name)
{
    std::string out;
    for (char c : name) {
        const unsigned char u = static_cast<unsigned char>(c);
        out += (u < 0x80 && (isalnum(u) || c == '-' || c == '_' || c == '.')) ? c : '_';
    }
    return out.empty() ? std::string("_") : out;
}

// What a folder is, not how it is spelled: its device and inode. A folder that cannot be
// opened stands for the nearest folder above it that can, followed by the rest of its path.
std::string FolderIdentity(const std::filesystem::path& folder, int folderFd)
{
    struct stat st {};
    if (folderFd >= 0 && ::fstat(folderFd, &st) == 0)
        return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
    std::filesystem::path above = folder.lexically_normal();
    std::string rest;
    while (above.has_relative_path()) {
        if (above.has_filename()) // "a/b/" is "a/b"
            rest = "/" + above.filename().string() + rest;
        above = above.parent_path();
        if (::stat(above.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino) + rest;
    }
    return folder.string();
}

// The socket's name stands for the folder it guards, whoever starts the game on it.
std::string SocketNameFor(const std::string& identity, const std::string& safeName)
{
    uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : identity + '\0' + safeName)
        hash = (hash ^ c) * 1099511628211ull;
    char text[96];
    std::snprintf(text, sizeof text, "gravenmoor-%016llx-%.48s", static_cast<unsigned long long>(hash),
                  safeName.c_str());
    return text;
}

socklen_t AbstractAddress(const std::string& name, sockaddr_un* addr)
{
    std::memset(addr, 0, sizeof(*addr));
    addr->sun_family = AF_UNIX;
    const size_t size = std::min(name.size(), sizeof(addr->sun_path) - 1);
    std::memcpy(addr->sun_path + 1, name.data(), size);
    return socklen_t(offsetof(sockaddr_un, sun_path) + 1 + size);
}

// What is in the lock's place instead of a regular file, in the atomic writer's words.
std::string NotARegularFile(const std::string& path, mode_t mode)
{
    const std::string why = DescribeWriteTarget(path);
    if (!why.empty())
        return why;
    return S_ISLNK(mode) ? "it is a link to a file" : "it is not a regular file";
}

std::string OwnedByAnother(uid_t uid)
{
    return "it belongs to another user (uid " + std::to_string(uid) + ")";
}

// A connection to the socket of that name, with its holder's credentials; -1 when none
// answers. Between its bind and its listen a starting holder refuses connections for a moment.
int ConnectTo(const std::string& name, ucred* holder)
{
    sockaddr_un addr;
    const socklen_t size = AbstractAddress(name, &addr);
    for (int attempt = 0; attempt < 50; ++attempt) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return -1;
        if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), size) == 0) {
            socklen_t length = sizeof(*holder);
            if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, holder, &length) == 0)
                return fd;
            ::close(fd);
            return -1;
        }
        const int error = errno;
        ::close(fd);
        if (error != ECONNREFUSED && error != EAGAIN)
            return -1;
        const timespec pause = {0, 5 * 1000 * 1000};
        ::nanosleep(&pause, nullptr);
    }
    return -1;
}

} // namespace

void SetBetweenLooksHook(void (*hook)()) { gBetweenLooks = hook; }

LockCall SetLockCall(LockCall call)
{
    const LockCall previous = gLockCall;
    gLockCall = call ? call : SystemLockCall;
    return previous;
}

SingleInstance::SingleInstance(const std::string& name, const std::filesystem::path& folder)
{
    const std::string safe = SafeName(name);
    m_folder = folder.string();
    m_lockPath = (folder / (safe + ".lock")).string();
    // A folder of another user's is neither made nor written in: nothing of this start's is
    // kept there, and the socket alone guards.
    const UserFolderResult made = MakeUserFolder(folder);
    // The lock file is taken in the folder whose identity names the socket, even when the
    // folder's path is changed meanwhile.
    const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int folderError = errno;
    m_socketName = SocketNameFor(FolderIdentity(folder, folderFd), safe);

    // The lock file comes first and the socket second, in every instance: two starting at
    // once cannot each take one of them and both stand down.
    m_lockUnmade = folderFd < 0 && made.state != UserFolderResult::OtherOwners;
    m_folderTakesNothing = m_lockUnmade;
    const std::string lockWhy = made.state == UserFolderResult::OtherOwners ? made.why
                                : folderFd >= 0 ? TakeLockFile(folderFd, safe + ".lock")
                                                : "its folder cannot be opened (" + std::string(std::strerror(folderError)) + ")";
    if (folderFd >= 0)
        ::close(folderFd);
    if (m_alreadyExisted)
        return;
    const std::string socketWhy = TakeSocket();
    if (m_alreadyExisted) {
        // Another instance holds the socket alone, its lock file being of no use to it then.
        if (m_lockFd >= 0)
            ::close(m_lockFd);
        m_lockFd = -1;
        return;
    }
    // A folder that takes no new file (a read-only saves folder, one that cannot be made) keeps
    // no save of any game either: two games on it cannot spoil each other's, and the socket
    // alone guards, as on a filesystem that refuses locks.
    if (m_lockUnmade && m_folderTakesNothing) {
        if (m_listenFd >= 0)
            LogWarning("The single-instance lock " + m_lockPath + " cannot be made: " + lockWhy +
                       "; the socket alone guards against a second instance, as nothing can be written in that "
                       "folder\n");
        else
            m_whyUnguarded = "the single-instance lock " + m_lockPath + " cannot be made (" + lockWhy + ") and " +
                             socketWhy + ", so whether the game already runs on that folder cannot be told";
        return;
    }
    // An abstract socket is one network namespace's: a start in another (a container, a
    // sandbox) binds its own. Only the lock file is seen from every one, so a lock that cannot
    // be made in a folder that takes files leaves the start unguarded, socket or not.
    if (m_lockUnmade) {
        if (m_listenFd >= 0)
            ::close(m_listenFd);
        m_listenFd = -1;
        m_whyUnguarded = "the single-instance lock " + m_lockPath + " cannot be made: " + lockWhy +
                         "; its socket alone would not meet a start in another network namespace (a container, "
                         "a sandbox), so whether the game already runs on that folder cannot be told";
        return;
    }
    if (m_lockFd < 0 && m_listenFd >= 0)
        LogWarning("The single-instance lock " + m_lockPath + " is not used: " + lockWhy +
                   "; the socket alone guards against a second instance, and it does not see a start in another "
                   "network namespace (a container, a sandbox)\n");
    if (m_lockFd < 0 && m_listenFd < 0)
        m_whyUnguarded = "the single-instance lock " + m_lockPath + " cannot be used (" + lockWhy + ") and " +
                         socketWhy + ", so whether the game already runs on that folder cannot be told";
}

SingleInstance::~SingleInstance()
{
    if (m_listenFd >= 0)
        ::close(m_listenFd);
    if (m_lockFd >= 0)
        ::close(m_lockFd);
}

// The lock is a regular file of this user's, made by the game and never opened through a link:
// whatever else is in its place (a FIFO, a folder, a link, a file this user may not write) is
// left as it is, and the socket alone guards. Another user's file in a folder of this user's
// is put back in this user's hands when no game holds it. "" when the lock was taken or is
// held by another instance.
std::string SingleInstance::TakeLockFile(int folderFd, const std::string& fileName)
{
    // Another start may put a new lock file in place of the one just locked: the lock is then
    // taken again on the file now there.
    std::string why;
    for (int attempt = 0; attempt < 8; ++attempt) {
        bool again = false;
        why = TryLockFile(folderFd, fileName, &again);
        if (!again)
            return why;
    }
    m_lockUnmade = true;
    return why;
}

std::string SingleInstance::TryLockFile(int folderFd, const std::string& fileName, bool* again)
{
    struct stat st {};
    const bool existed = ::fstatat(folderFd, fileName.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    if (existed) {
        if (!S_ISREG(st.st_mode))
            return NotARegularFile(m_lockPath, st.st_mode);
        if (st.st_uid != ::geteuid())
            return TakeBack(folderFd, fileName, st, again);
    } else if (errno != ENOENT) {
        m_lockUnmade = true;
        return std::strerror(errno);
    }
    const int fd = ::openat(folderFd, fileName.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0) {
        if (errno == ELOOP)
            return NotARegularFile(m_lockPath, S_IFLNK);
        // A file of this user's it may not open is left as it is, like anything else in the
        // lock's place; only a lock that cannot be made at all leaves the start unguarded.
        m_lockUnmade = !existed;
        m_folderTakesNothing = !existed && (errno == EACCES || errno == EROFS || errno == EPERM);
        return "it cannot be opened (" + std::string(std::strerror(errno)) + ")";
    }
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
        ::close(fd);
        *again = S_ISREG(st.st_mode); // another user's file came in place of this user's
        return !S_ISREG(st.st_mode) ? "it is not a regular file" : OwnedByAnother(st.st_uid);
    }
    const std::string why = LockFile(fd);
    if (!why.empty() || m_alreadyExisted)
        return why;
    struct stat named {};
    if (::fstatat(folderFd, fileName.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 || named.st_dev != st.st_dev ||
        named.st_ino != st.st_ino) {
        ::close(fd);
        *again = true;
        return "it is replaced as it is taken";
    }
    KeepLock(fd);
    return "";
}

// Locks `fd`: "" when locked or held by another instance (then closed), else why not (closed).
std::string SingleInstance::LockFile(int fd)
{
    // A lock with open file description semantics is released when the process ends for any
    // reason, and conflicts between two guards of one process as well.
    struct flock fl = {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    if (gLockCall(fd, F_OFD_SETLK, &fl) == 0)
        return "";
    const int error = errno;
    ::close(fd);
    if (error == EAGAIN || error == EACCES) {
        m_alreadyExisted = true;
        return "";
    }
    if (LocksRefused(error))
        return "its filesystem refuses locks (" + std::string(std::strerror(error)) + ")";
    m_lockUnmade = true;
    return "it cannot be locked (" + std::string(std::strerror(error)) + ")";
}

void SingleInstance::KeepLock(int fd)
{
    m_lockFd = fd;
    // Who holds it, for a second instance to name.
    const std::string pid = std::to_string(::getpid()) + "\n";
    if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, pid.data(), pid.size(), 0) != ssize_t(pid.size()))
        LogWarning("The single-instance lock " + m_lockPath + " cannot name this process (" + std::strerror(errno) +
                   "); a second instance will not name it\n");
}

// Another user's lock file (left by a start as root with this user's HOME) in this user's own
// folder: while a game holds it, this start is a second instance; else a new lock file of this
// user's, locked first, takes its place in one step, and the lock guards again.
std::string SingleInstance::TakeBack(int folderFd, const std::string& fileName, const struct stat& found, bool* again)
{
    const FileId foundId{found.st_dev, found.st_ino};
    struct stat folder {};
    if (::fstat(folderFd, &folder) != 0 || folder.st_uid != ::geteuid())
        return OwnedByAnother(found.st_uid);
    if (gBetweenLooks)
        gBetweenLooks();
    switch (LockHeld(folderFd, fileName, foundId)) {
    case Held::Yes:
        m_alreadyExisted = true;
        return "";
    case Held::Unknown:
        return OwnedByAnother(found.st_uid) + ", and whether a game holds it cannot be told";
    case Held::Replaced:
        *again = true;
        return OwnedByAnother(found.st_uid) + ", and it is replaced as it is looked at";
    case Held::No:
        break;
    }
    const std::string temp = fileName + ".take" + std::to_string(::getpid());
    ::unlinkat(folderFd, temp.c_str(), 0);
    const int fd = ::openat(folderFd, temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return OwnedByAnother(found.st_uid) + ", and no file of this user's can take its place (" +
               std::strerror(errno) + ")";
    const auto giveUp = [&](std::string why) {
        ::close(fd);
        ::unlinkat(folderFd, temp.c_str(), 0);
        return why;
    };
    const std::string why = LockFile(fd);
    if (!why.empty()) {
        ::unlinkat(folderFd, temp.c_str(), 0);
        return why;
    }
    // Exchanged, the file put aside shows whether another start took it back first; a
    // filesystem that cannot exchange names has the new file renamed over the old.
    if (::renameat2(folderFd, temp.c_str(), folderFd, fileName.c_str(), RENAME_EXCHANGE) == 0) {
        struct stat aside {};
        if (::fstatat(folderFd, temp.c_str(), &aside, AT_SYMLINK_NOFOLLOW) != 0 ||
            !(FileId{aside.st_dev, aside.st_ino} == foundId)) {
            if (::renameat2(folderFd, temp.c_str(), folderFd, fileName.c_str(), RENAME_EXCHANGE) != 0) {
                m_lockUnmade = true;
                return giveUp("another start's lock file that it put aside cannot be put back (" +
                              std::string(std::strerror(errno)) + ")");
            }
            *again = true;
            return giveUp("");
        }
        ::unlinkat(folderFd, temp.c_str(), 0);
    } else if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) {
        return giveUp(OwnedByAnother(found.st_uid) + ", and it cannot be replaced (" + std::strerror(errno) + ")");
    } else if (::renameat(folderFd, temp.c_str(), folderFd, fileName.c_str()) != 0) {
        return giveUp(OwnedByAnother(found.st_uid) + ", and it cannot be replaced (" + std::strerror(errno) + ")");
    }
    KeepLock(fd);
    LogWarning("The single-instance lock " + m_lockPath + " of uid " + std::to_string(found.st_uid) +
               ", held by no game, is replaced by one of this user's\n");
    return "";
}

// The socket is bound once in the whole system; a process of this user holding it is another
// instance, anyone else's is of no use as a guard. "" when it was bound or is held by another
// instance.
std::string SingleInstance::TakeSocket()
{
    const std::string shown = "its socket " + SocketName();
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return shown + " cannot be made (" + std::strerror(errno) + ")";
    sockaddr_un addr;
    const socklen_t size = AbstractAddress(m_socketName, &addr);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), size) == 0 && ::listen(fd, 8) == 0) {
        m_listenFd = fd;
        return "";
    }
    const int error = errno;
    ::close(fd);
    if (error != EADDRINUSE)
        return shown + " cannot be bound (" + std::strerror(error) + ")";
    ucred holder{};
    const int connection = ConnectTo(m_socketName, &holder);
    if (connection < 0)
        return shown + " is held by a process that does not answer";
    ::close(connection);
    if (holder.uid != ::geteuid())
        return shown + " is held by another user's process (uid " + std::to_string(holder.uid) + ")";
    m_alreadyExisted = true;
    m_holder = holder.pid;
    return "";
}

long SingleInstance::HolderProcess() const
{
    if (m_holder > 0)
        return m_holder;
    ucred holder{};
    if (const int fd = ConnectTo(m_socketName, &holder); fd >= 0) {
        ::close(fd);
        if (holder.uid == ::geteuid() && holder.pid > 0)
            return holder.pid;
    }
    // A holder of the lock file whose socket is someone else's names itself in the file.
    const int fd = ::open(m_lockPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return 0;
    struct stat st {};
    char text[24] = {};
    const ssize_t got = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid()
                            ? ::read(fd, text, sizeof(text) - 1)
                            : 0;
    ::close(fd);
    if (got <= 0)
        return 0;
    char* end = nullptr;
    const long pid = std::strtol(text, &end, 10);
    return end != text && *end == '\n' && pid > 0 ? pid : 0;
}

bool SingleInstance::Notify(uint32_t wparam, uint32_t lparam)
{
    ucred holder{};
    const int fd = ConnectTo(m_socketName, &holder);
    if (fd < 0)
        return false;
    bool sent = false;
    if (holder.uid == ::geteuid()) {
        uint32_t message[2] = {wparam, lparam};
        sent = ::send(fd, message, sizeof(message), MSG_NOSIGNAL) == ssize_t(sizeof(message));
    }
    ::close(fd);
    return sent;
}

bool SingleInstance::Poll(uint32_t* wparam, uint32_t* lparam)
{
    if (m_listenFd < 0)
        return false;
    for (;;) {
        const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            return false;
        // The sender writes its 8 bytes before it closes; a short or stray connection is
        // dropped, and one that sends nothing cannot hold the main loop for long. Only this
        // user's processes may bring the window forward.
        ucred sender{};
        socklen_t length = sizeof(sender);
        if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &sender, &length) != 0 || sender.uid != ::geteuid()) {
            ::close(fd);
            continue;
        }
        timeval timeout = {0, 100000};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
        uint32_t message[2] = {0, 0};
        const ssize_t got = ::recv(fd, message, sizeof(message), MSG_WAITALL);
        ::close(fd);
        if (got == ssize_t(sizeof(message))) {
            *wparam = message[0];
            *lparam = message[1];
            return true;
        }
    }
}

} // namespace platform
