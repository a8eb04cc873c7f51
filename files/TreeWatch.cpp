#include "files/TreeWatch.h"

#include <algorithm>
#include <cerrno>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace {

// Filesystems whose every change passes through this machine's kernel, where a watch hears it.
bool ReportsEveryChange(int fd)
{
    struct statfs fs;
    if (::fstatfs(fd, &fs) != 0)
        return false;
    switch (static_cast<unsigned long>(fs.f_type)) {
    case 0xEF53:     // ext2, ext3, ext4
    case 0x01021994: // tmpfs
    case 0x858458F6: // ramfs
    case 0x58465342: // xfs
    case 0x9123683E: // btrfs
    case 0xF2F52010: // f2fs
    case 0x794C7630: // overlay (a container's root)
        return true;
    default:
        return false;
    }
}

// Every change to a name or its bytes, times or mode; reads and opens are not changes.
constexpr uint32_t kChanges = IN_MODIFY | IN_ATTRIB | IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                              IN_DELETE_SELF | IN_MOVE_SELF;

} // namespace

TreeWatch::TreeWatch(bool watching)
    : m_fd(watching ? ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC) : -1), m_owner(::getpid())
{
    m_spoilt = m_fd < 0;
}

TreeWatch::~TreeWatch()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool TreeWatch::Watch(int fd)
{
    if (m_spoilt || ::getpid() != m_owner) {
        m_spoilt = true;
        return false;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        m_spoilt = true;
        return false;
    }
    if (std::find(m_localDevices.begin(), m_localDevices.end(), st.st_dev) == m_localDevices.end()) {
        if (!ReportsEveryChange(fd)) {
            m_spoilt = true;
            return false;
        }
        m_localDevices.push_back(st.st_dev);
    }
    // By the open descriptor, not the name: the watch is on what is read, even if the name
    // was replaced since it was opened.
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    if (::inotify_add_watch(m_fd, self.c_str(), kChanges) < 0)
        m_spoilt = true;
    return !m_spoilt;
}

TreeWatch::Looked TreeWatch::From(const std::string& path, const struct stat* st, bool exact)
{
    Looked l;
    l.path = path;
    l.exact = exact;
    if (!st)
        return l;
    if (S_ISREG(st->st_mode)) {
        l.kind = 1;
        l.size = int64_t(st->st_size);
        l.mtime = int64_t(st->st_mtim.tv_sec);
    } else if (S_ISDIR(st->st_mode)) {
        l.kind = 2;
    } else {
        return l;
    }
    l.dev = st->st_dev;
    l.ino = st->st_ino;
    if (exact) {
        l.modified = st->st_mtim;
        l.changed = st->st_ctim;
    }
    return l;
}

bool TreeWatch::Same(const Looked& was, const Looked& now)
{
    if (now.kind != was.kind || now.size != was.size || now.mtime != was.mtime || now.dev != was.dev ||
        now.ino != was.ino)
        return false;
    return !was.exact || (now.modified.tv_sec == was.modified.tv_sec && now.modified.tv_nsec == was.modified.tv_nsec &&
                          now.changed.tv_sec == was.changed.tv_sec && now.changed.tv_nsec == was.changed.tv_nsec);
}

void TreeWatch::LookAgain(const std::string& path, const struct stat* seen)
{
    if (!m_spoilt)
        m_looked.push_back(From(path, seen));
}

void TreeWatch::KeepTimes(const std::string& path, const struct stat& seen)
{
    if (!m_spoilt)
        m_looked.push_back(From(path, &seen, true));
}

bool TreeWatch::Untouched()
{
    if (m_spoilt || ::getpid() != m_owner) {
        m_spoilt = true;
        return false;
    }
    // Any event at all, an overflow of the queue among them, is a change; an empty queue
    // answers EAGAIN. A change made before this call has queued its event already.
    alignas(inotify_event) char events[4096];
    const ssize_t got = ::read(m_fd, events, sizeof events);
    if (got >= 0 || errno != EAGAIN) {
        m_spoilt = true;
        return false;
    }
    for (const Looked& was : m_looked) {
        struct stat st;
        const Looked now = From(was.path, ::stat(was.path.c_str(), &st) == 0 ? &st : nullptr, was.exact);
        if (!Same(was, now)) {
            m_spoilt = true;
            return false;
        }
    }
    return true;
}
