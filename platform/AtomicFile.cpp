#include "platform/AtomicFile.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace fs = std::filesystem;

namespace {

std::atomic<unsigned> gTempCounter{0};

} // namespace

bool WriteAll(int fd, std::string_view bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return false;
        }
        done += size_t(n);
    }
    return true;
}

namespace {

// The pid of a name "<target name>.tmp<pid>" or "<target name>.tmp<pid>-<n>", or 0.
pid_t TempOwner(const std::string& name, const std::string& prefix)
{
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0)
        return 0;
    long pid = 0;
    size_t i = prefix.size();
    for (; i < name.size() && name[i] >= '0' && name[i] <= '9'; ++i) {
        pid = pid * 10 + (name[i] - '0');
        if (pid > 0x7FFFFFFF)
            return 0;
    }
    if (i == prefix.size())
        return 0;
    if (i < name.size()) {
        if (name[i] != '-' || i + 1 == name.size())
            return 0;
        for (size_t j = i + 1; j < name.size(); ++j)
            if (name[j] < '0' || name[j] > '9')
                return 0;
    }
    return pid_t(pid);
}

} // namespace

namespace {

thread_local std::string gRefusal; // why the last write on this thread was refused, or ""

int OpenTemp(const fs::path& target, std::string& temp, unsigned mode)
{
    // The rename would put the file in place of whatever is there: a FIFO, a device or a
    // folder is someone else's and is left as it is.
    if (!DescribeWriteTarget(target).empty()) {
        errno = EPERM;
        return -1;
    }
    // A write killed before its rename leaves its temporary behind; the next write of the
    // same file clears them, so they never pile up beside a file written again and again.
    RemoveStaleTempFiles(target);
    for (int attempt = 0; attempt < 100; ++attempt) {
        temp = target.string() + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(gTempCounter++);
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

} // namespace

std::FILE* CreateTempBeside(const fs::path& target, std::string& tempPath, unsigned mode)
{
    const int fd = OpenTemp(target, tempPath, mode);
    if (fd < 0)
        return nullptr;
    std::FILE* f = ::fdopen(fd, "wb");
    if (!f) {
        ::close(fd);
        ::unlink(tempPath.c_str());
    }
    return f;
}

bool WriteFileAtomically(const fs::path& target, std::string_view bytes, unsigned mode)
{
    std::string temp;
    const int fd = OpenTemp(target, temp, mode);
    if (fd < 0)
        return false;
    bool ok = WriteAll(fd, bytes) && ::fsync(fd) == 0;
    int error = ok ? 0 : errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok && ::rename(temp.c_str(), target.c_str()) == 0)
        return true;
    if (ok)
        error = errno;
    ::unlink(temp.c_str());
    errno = error; // the caller's message names the write's failure, not the clean-up's
    return false;
}

namespace {

std::string Describe(const fs::path& target)
{
    struct stat link{};
    if (::lstat(target.c_str(), &link) != 0)
        return errno == ENOENT ? std::string() : std::string("it cannot be looked at: ") + std::strerror(errno);
    struct stat st{};
    if (::stat(target.c_str(), &st) != 0)
        return "it is a link to nothing";
    const std::string via = S_ISLNK(link.st_mode) ? "a link to " : "";
    if (S_ISREG(st.st_mode))
        return std::string();
    if (S_ISDIR(st.st_mode))
        return "it is " + via + "a folder";
    if (S_ISFIFO(st.st_mode))
        return "it is " + via + "a FIFO";
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))
        return "it is " + via + "a device";
    if (S_ISSOCK(st.st_mode))
        return "it is " + via + "a socket";
    return "it is not a regular file";
}

} // namespace

std::string DescribeWriteTarget(const fs::path& target)
{
    gRefusal = Describe(target);
    return gRefusal;
}

int OpenForAppending(const fs::path& target, unsigned mode)
{
    auto refuse = [](std::string why) {
        gRefusal = std::move(why);
        errno = EPERM;
        return -1;
    };
    struct stat link{};
    if (!DescribeWriteTarget(target).empty())
        return refuse(gRefusal);
    if (::lstat(target.c_str(), &link) == 0 && S_ISLNK(link.st_mode))
        return refuse("it is a link");
    // O_NONBLOCK: a FIFO put in place since the look fails at once instead of waiting.
    const int fd = ::open(target.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, mode);
    if (fd < 0) {
        if (errno == ELOOP)
            return refuse("it is a link");
        if (errno == ENXIO)
            return refuse("it is a FIFO");
        return -1;
    }
    struct stat st{};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return refuse("it is not a regular file");
    }
    return fd;
}

std::string LastWriteError(int error)
{
    return gRefusal.empty() ? std::string(std::strerror(error)) : gRefusal;
}

void RemoveStaleTempFiles(const fs::path& target)
{
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    const std::string prefix = target.filename().string() + ".tmp";
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const pid_t pid = TempOwner(it->path().filename().string(), prefix);
        if (pid <= 0)
            continue;
        if (pid != ::getpid() && ::kill(pid, 0) != 0 && errno == ESRCH) {
            std::error_code rec;
            fs::remove(it->path(), rec);
        }
    }
}

} // namespace platform
