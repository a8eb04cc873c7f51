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
    return std::shared_ptr<OsFile>(new OsFile(fd));
}

OsFile::~OsFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

size_t OsFile::ReadAt(uint64_t offset, void* buffer, size_t count) const
{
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
    return done;
}

uint64_t OsFile::Size() const
{
    struct stat st;
    if (::fstat(m_fd, &st) != 0)
        return 0;
    return uint64_t(st.st_size);
}
