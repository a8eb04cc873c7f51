/*
 * Builds the conditions tests need on a Linux machine and undoes them when a scope ends: scratch
 * folders, a user data path of exact length, failing writes, refused permissions. Each guard
 * changes the state in its constructor, keeps the old value in its members and puts it back in its
 * destructor. File size limit, signal handler and environment belong to the whole process, so
 * guards of one kind must end in reverse order. The free functions below read, write and list
 * files.
 */
#include "tests/support/TestSupport.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <fstream>
#include <algorithm>
#include <csignal>
#include <iterator>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <sys/resource.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>

namespace gvtest {

namespace fs = std::filesystem;

namespace {
fs::path gRoot;
std::atomic<int> gCounter{0};
}

// Must run before the first TempDir: with an empty root its path is relative and lands in the
// working directory.
void SetScratchRoot(const fs::path& p) { gRoot = p; }
fs::path ScratchRoot() { return gRoot; }

TempDir::TempDir()
{
    m_path = gRoot / ("tmp" + std::to_string(++gCounter));
    // The counter starts again in each process, so a folder of this number may be left from an
    // earlier run.
    fs::remove_all(m_path);
    fs::create_directories(m_path);
}

TempDir::~TempDir()
{
    std::error_code ec;
    fs::remove_all(m_path, ec);
}

ScopedUserDataAtLength::ScopedUserDataAtLength(size_t length, const std::string& below)
{
    char folder[] = "/tmp/gv-XXXXXX";
    if (!::mkdtemp(folder))
        throw std::runtime_error(std::string("cannot make a folder below /tmp: ") + std::strerror(errno));
    m_made = m_path = folder;
    std::string path = m_path.string();
    // With a 14-character folder, a 6-character `below` and length 40, two parts of 16 give 46,
    // and the cut below leaves 34.
    for (int n = 1; path.size() + below.size() < length; ++n)
        path += "/a-work-folder-" + std::to_string(n);
    // The second condition keeps the cut out of the folder just made, so a length too short for it
    // leaves that folder as it is.
    if (path.size() + below.size() > length && length > m_made.string().size() + below.size()) {
        path.resize(length - below.size());
        // A trailing slash would name the folder one character shorter, so it becomes a letter.
        if (path.back() == '/')
            path.back() = 'x';
    }
    m_path = path;
    fs::create_directories(m_path);
    if (const char* was = std::getenv("GV_USER_DATA_DIR")) {
        // Copied, since setenv may invalidate what getenv returned.
        m_was = was;
        m_wasSet = true;
    }
    ::setenv("GV_USER_DATA_DIR", m_path.c_str(), 1);
}

ScopedUserDataAtLength::~ScopedUserDataAtLength()
{
    if (m_wasSet)
        ::setenv("GV_USER_DATA_DIR", m_was.c_str(), 1);
    else
        ::unsetenv("GV_USER_DATA_DIR");
    std::error_code ec;
    fs::remove_all(m_made, ec);
}

ScopedFullDisk::ScopedFullDisk(unsigned long long room)
{
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    m_soft = limit.rlim_cur;
    // Ignored before the limit drops: the signal's default action would end the process, where now
    // write fails with EFBIG.
    m_handler = std::signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit moves; an unprivileged process could not raise a lowered hard limit
    // again.
    limit.rlim_cur = rlim_t(room);
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

ScopedFullDisk::~ScopedFullDisk()
{
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = rlim_t(m_soft);
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, m_handler);
}

namespace {

// Raises or lowers the calling thread's file-permission overrides in its effective set; they
// stay permitted, so a lowered one can be raised again.
bool SetPermissionOverride(bool on)
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (::syscall(SYS_capget, &header, data) != 0)
        return false;
    // All three bits lie below 32, so the first of the two data words holds them.
    const uint32_t bits = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER);
    if (on)
        data[0].effective |= bits & data[0].permitted;
    else
        data[0].effective &= ~bits;
    return ::syscall(SYS_capset, &header, data) == 0;
}

} // namespace

ScopedPermissions::ScopedPermissions(fs::path path, fs::perms perms) : m_path(std::move(path))
{
    std::error_code ec;
    m_perms = fs::status(m_path, ec).permissions();
    fs::permissions(m_path, perms, ec);
    // Dropped after the mode change, which needs CAP_FOWNER on another user's file; the destructor
    // raises it first for the same reason.
    m_droppedOverride = ::geteuid() == 0 && SetPermissionOverride(false);
}

ScopedPermissions::~ScopedPermissions()
{
    if (m_droppedOverride)
        SetPermissionOverride(true);
    std::error_code ec;
    fs::permissions(m_path, m_perms, ec);
}

ScopedReadOnlyFolder::ScopedReadOnlyFolder(fs::path folder)
    : ScopedPermissions(std::move(folder), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                               fs::perms::group_exec | fs::perms::others_read |
                                               fs::perms::others_exec)
{
}

std::string RunAsUser(unsigned uid, const std::function<std::string()>& what)
{
    int out[2];
    if (::pipe(out) != 0)
        return "no pipe";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(out[0]);
        // The group goes first, because after setuid the process may no longer change it.
        const std::string said = uid == 0 || (::setgid(uid) == 0 && ::setuid(uid) == 0) ? what() : "no setuid\n";
        (void)!::write(out[1], said.data(), said.size());
        ::_exit(0);
    }
    ::close(out[1]);
    std::string said;
    char buffer[4096];
    // Read to the end before waitpid, or a child writing more than the pipe holds would block
    // forever.
    for (ssize_t got; (got = ::read(out[0], buffer, sizeof buffer)) > 0;)
        said.append(buffer, size_t(got));
    ::close(out[0]);
    ::waitpid(child, nullptr, 0);
    return said;
}

std::vector<std::string> ListFolder(const fs::path& folder)
{
    std::vector<std::string> names;
    std::error_code ec;
    // A folder that cannot be opened gives an empty list.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        names.push_back(it->path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

void WriteFile(const fs::path& p, const std::string& bytes)
{
    if (p.has_parent_path())
        fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

bool TouchASecondLater(const fs::path& p)
{
    struct stat st{};
    if (::stat(p.c_str(), &st) != 0)
        return false;
    const struct timespec times[2] = {st.st_atim, {st.st_mtim.tv_sec + 1, st.st_mtim.tv_nsec}};
    return ::utimensat(AT_FDCWD, p.c_str(), times, 0) == 0;
}

bool WriteOverUntilTimeMoves(const fs::path& p, const std::string& bytes, const struct timespec& was)
{
    for (struct stat st{};;) {
        // Opening with in and out neither truncates nor creates the file, so bytes past the new
        // ones stay.
        std::fstream out(p, std::ios::in | std::ios::out | std::ios::binary);
        out.write(bytes.data(), std::streamsize(bytes.size()));
        // Closing flushes, so stat sees the write and good() reports its failure.
        out.close();
        if (!out.good() || ::stat(p.c_str(), &st) != 0)
            return false;
        if (st.st_mtim.tv_sec != was.tv_sec || st.st_mtim.tv_nsec != was.tv_nsec)
            return true;
    }
}

std::string ReadFile(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace gvtest
