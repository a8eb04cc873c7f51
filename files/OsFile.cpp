#include "files/OsFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::shared_ptr<OsFile> OsFile::OpenRead(const std::filesystem::path& path)
{
    int fd;
    do {
        // O_NONBLOCK: a FIFO put under an indexed name opens at once and is refused below
        // instead of holding the open until some writer comes.
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return nullptr;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    return std::shared_ptr<OsFile>(new OsFile(fd, st));
}

FileStamp FileStamp::Of(const struct stat& st)
{
    FileStamp f;
    f.device = st.st_dev;
    f.inode = st.st_ino;
    f.size = int64_t(st.st_size);
    f.modified = st.st_mtim;
    return f;
}

bool FileStamp::operator==(const FileStamp& o) const
{
    return device == o.device && inode == o.inode && size == o.size && modified.tv_sec == o.modified.tv_sec &&
           modified.tv_nsec == o.modified.tv_nsec;
}

void OsFile::ReadOnlyWhile(const FileStamp& seen)
{
    m_guarded = true;
    m_seen = seen;
    if (!(m_opened == seen))
        m_changed.store(true, std::memory_order_relaxed);
}

void OsFile::SeenAgain(const FileStamp& now)
{
    std::lock_guard<std::mutex> lock(m_seenLock);
    m_seen = now;
    m_changed.store(false, std::memory_order_relaxed);
}

bool OsFile::Current(FileStamp& now) const
{
    struct stat st;
    if (::fstat(m_fd, &st) != 0)
        return false;
    now = FileStamp::Of(st);
    return true;
}

std::shared_ptr<OsFile> OsFile::SameFile() const
{
    const int fd = ::fcntl(m_fd, F_DUPFD_CLOEXEC, 0);
    if (fd < 0)
        return nullptr;
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return nullptr;
    }
    return std::shared_ptr<OsFile>(new OsFile(fd, st));
}

OsFile::~OsFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

size_t OsFile::ReadAt(uint64_t offset, void* buffer, size_t count) const
{
    if (m_guarded && (Changed() || Refused()))
        return 0;
    auto* out = static_cast<unsigned char*>(buffer);
    size_t done = 0;
    while (done < count) {
        ssize_t n = ::pread(m_fd, out + done, count - done, off_t(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += size_t(n);
    }
    // Looked at after the read: a write in place that reached the bytes just read has set
    // the time already. A read short of what was asked is looked at too (the file cut).
    if (m_guarded && count > 0) {
        struct stat st;
        const bool looked = ::fstat(m_fd, &st) == 0;
        std::lock_guard<std::mutex> lock(m_seenLock);
        if (!looked || !(FileStamp::Of(st) == m_seen)) {
            m_changed.store(true, std::memory_order_relaxed);
            return 0;
        }
    }
    return done;
}

uint64_t OsFile::Size() const
{
    struct stat st;
    if (::fstat(m_fd, &st) != 0)
        return 0;
    return uint64_t(st.st_size);
}
