#include "platform/AtomicFile.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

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

std::string Describe(const fs::path& target);

thread_local std::string gRefusal; // why the last write on this thread was refused, or ""

struct KeptNothing {
    fs::path folder;
    dev_t dev = 0;
    ino_t ino = 0;
    bool seen = false; // the folder was there when it was named: known by its identity
    std::string why;
};
std::mutex gKeptNothingMutex;
std::vector<KeptNothing> gKeptNothing;

fs::path FolderOf(const fs::path& target)
{
    return target.has_parent_path() ? target.parent_path() : fs::path(".");
}

// Why nothing may be written in the folder of `target` this run, or "".
std::string KeptNothingWhy(const fs::path& target)
{
    std::lock_guard<std::mutex> lock(gKeptNothingMutex);
    if (gKeptNothing.empty())
        return {};
    const fs::path folder = FolderOf(target);
    struct stat st {};
    const bool seen = ::stat(folder.c_str(), &st) == 0;
    for (const KeptNothing& k : gKeptNothing)
        if (k.seen ? seen && st.st_dev == k.dev && st.st_ino == k.ino
                   : folder.lexically_normal() == k.folder)
            return k.why;
    return {};
}

// The file written in another's place takes what the old one had: its owner, group and mode,
// as an editor keeps them when root saves a user's file; a new file that root makes in a
// folder of another user's is that user's, as the folder's other files are. A user cannot give
// a file away: its file put in the place of another's is its own, as with any tool that
// replaces files. A copy of `original` (when given and a regular file) takes that file's
// owner, group and mode in the same way, as if it replaced it: it holds what that file holds.
// "" when done, else why root cannot keep the owner (the write is refused).
std::string KeepOwner(int fd, const fs::path& target, const fs::path* original)
{
    struct stat old {};
    const bool copies = original && ::stat(original->c_str(), &old) == 0 && S_ISREG(old.st_mode);
    const bool replaces = copies || ::lstat(target.c_str(), &old) == 0;
    if (!replaces && (errno != ENOENT || ::stat(FolderOf(target).c_str(), &old) != 0))
        return {};
    // Put there since the look (a link, most likely): its owner and mode are not a file's to keep.
    if (replaces && !S_ISREG(old.st_mode)) {
        const std::string why = Describe(target);
        return why.empty() ? "it is not a regular file" : why;
    }
    struct stat now {};
    if (::fstat(fd, &now) != 0)
        return {};
    // Permission bits alone: the narrowing below must not lose the type bits the check of a
    // regular file reads, or the file would keep the temporary's wider mode.
    mode_t mode = old.st_mode & 0777;
    const bool root = ::geteuid() == 0;
    if (replaces ? old.st_uid != now.st_uid || old.st_gid != now.st_gid : root && old.st_uid != now.st_uid) {
        if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
            if (root)
                return std::string(copies     ? "the file it copies belongs"
                                   : replaces ? "it belongs"
                                              : "its folder belongs") +
                       " to uid " + std::to_string(old.st_uid) +
                       ", and the file written in its place cannot be given to it (" + std::strerror(errno) + ")";
            // Of the old group only what the others may do, where the group is not kept.
            if (::fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0)
                mode = (mode & 0707) | ((mode & 07) << 3);
        }
    }
    if (replaces)
        (void)::fchmod(fd, mode);
    return {};
}

int OpenTemp(const fs::path& target, std::string& temp, unsigned mode, const fs::path* original = nullptr)
{
    // The rename would put the file in place of whatever is there: a FIFO, a device or a
    // folder is someone else's and is left as it is.
    if (!DescribeWriteTarget(target).empty()) {
        errno = EPERM;
        return -1;
    }
    if (std::string why = KeptNothingWhy(target); !why.empty()) {
        gRefusal = std::move(why);
        errno = EPERM;
        return -1;
    }
    // A write killed before its rename leaves its temporary behind; the next write of the
    // same file clears them, so they never pile up beside a file written again and again.
    RemoveStaleTempFiles(target);
    for (int attempt = 0; attempt < 100; ++attempt) {
        temp = target.string() + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(gTempCounter++);
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd >= 0) {
            if (std::string why = KeepOwner(fd, target, original); !why.empty()) {
                ::close(fd);
                ::unlink(temp.c_str());
                gRefusal = std::move(why);
                errno = EPERM;
                return -1;
            }
        }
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

namespace {

bool WriteAtomically(const fs::path& target, std::string_view bytes, unsigned mode, const fs::path* original)
{
    std::string temp;
    const int fd = OpenTemp(target, temp, mode, original);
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

} // namespace

bool WriteFileAtomically(const fs::path& target, std::string_view bytes, unsigned mode)
{
    return WriteAtomically(target, bytes, mode, nullptr);
}

bool WriteCopyAtomically(const fs::path& target, std::string_view bytes, const fs::path& original)
{
    // 0600 until the original's mode is set: never more open than the original, even for a moment.
    return WriteAtomically(target, bytes, 0600, &original);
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
    // A link to a file is not replaced: the rename would put a file of the writer's in place of
    // the link, and writing through it would let whoever made the link choose what is written.
    if (S_ISREG(st.st_mode))
        return via.empty() ? std::string() : "it is a link to a file";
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
    if (std::string why = KeptNothingWhy(target); !why.empty())
        return refuse(std::move(why));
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

void KeepNothingIn(const fs::path& folder, const std::string& why)
{
    KeptNothing k;
    k.folder = folder.lexically_normal();
    while (k.folder.has_relative_path() && !k.folder.has_filename()) // "a/b/" is "a/b"
        k.folder = k.folder.parent_path();
    struct stat st {};
    k.seen = ::stat(folder.c_str(), &st) == 0;
    k.dev = st.st_dev;
    k.ino = st.st_ino;
    k.why = why;
    std::lock_guard<std::mutex> lock(gKeptNothingMutex);
    for (const KeptNothing& o : gKeptNothing)
        if (o.seen == k.seen && (k.seen ? o.dev == k.dev && o.ino == k.ino : o.folder == k.folder))
            return;
    gKeptNothing.push_back(std::move(k));
}

fs::path FollowOwnLink(const fs::path& target)
{
    struct stat link {};
    if (::lstat(target.c_str(), &link) != 0 || !S_ISLNK(link.st_mode) || link.st_uid != ::geteuid())
        return target;
    std::error_code ec;
    const fs::path to = fs::read_symlink(target, ec);
    if (ec || to.empty())
        return target;
    const fs::path place = to.is_absolute() ? to : FolderOf(target) / to;
    struct stat file {};
    if (::lstat(place.c_str(), &file) != 0 || !S_ISREG(file.st_mode) || file.st_uid != ::geteuid())
        return target;
    return place;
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
