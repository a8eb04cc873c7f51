#include "platform/UserFolders.h"

#include "platform/Folders.h"
#include "platform/Log.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform {

namespace fs = std::filesystem;

namespace {

std::string OwnedBy(const fs::path& folder, uid_t owner)
{
    return "its folder " + folder.string() + " is owned by uid " + std::to_string(owner) + ", not by this user (uid " +
           std::to_string(::geteuid()) + ")";
}

// A folder anyone may make entries in, each entry kept its maker's (/tmp): making one's own
// folder there takes nothing from its owner.
bool SharedAsTmp(const struct stat& st)
{
    return (st.st_mode & S_ISVTX) && (st.st_mode & S_IWOTH);
}

// The folders of `folder` from itself upwards, up to the root.
std::vector<fs::path> Upwards(const fs::path& folder)
{
    std::vector<fs::path> out;
    fs::path p = folder.lexically_normal();
    while (p.has_relative_path() && !p.has_filename()) // "a/b/" is "a/b"
        p = p.parent_path();
    for (;;) {
        out.push_back(p);
        if (!p.has_relative_path())
            break;
        p = p.parent_path();
    }
    return out;
}

// The owner check, and how many folders of `chain` (from the top) are missing.
std::string Check(const std::vector<fs::path>& chain, size_t* missing)
{
    *missing = 0;
    const uid_t me = ::geteuid();
    for (size_t i = 0; i < chain.size(); ++i) {
        struct stat st {};
        if (::stat(chain[i].c_str(), &st) != 0) {
            if (errno != ENOENT)
                return {}; // the making says why
            continue;
        }
        *missing = i;
        if (!S_ISDIR(st.st_mode))
            return {};
        if (st.st_uid == me || (i > 0 && SharedAsTmp(st)))
            return {};
        return OwnedBy(chain[i], st.st_uid);
    }
    *missing = chain.size();
    return {};
}

} // namespace

std::string OtherOwnersFolder(const fs::path& folder)
{
    size_t missing = 0;
    return Check(Upwards(folder), &missing);
}

UserFolderResult MakeUserFolder(const fs::path& folder)
{
    const std::vector<fs::path> chain = Upwards(folder);
    size_t missing = 0;
    UserFolderResult result;
    result.why = Check(chain, &missing);
    if (!result.why.empty()) {
        result.state = UserFolderResult::OtherOwners;
        return result;
    }
    const auto failed = [&](int error) {
        result.why = "the folder " + folder.string() + " cannot be made (" + std::strerror(error) + ")";
        return result;
    };
    for (size_t i = missing; i-- > 0;)
        if (::mkdir(chain[i].c_str(), 0777) != 0 && errno != EEXIST)
            return failed(errno);
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0)
        return failed(errno);
    if (!S_ISDIR(st.st_mode))
        return failed(ENOTDIR);
    // Made meanwhile by someone else: as good as found so.
    if (st.st_uid != ::geteuid()) {
        result.state = UserFolderResult::OtherOwners;
        result.why = OwnedBy(folder, st.st_uid);
        return result;
    }
    result.state = UserFolderResult::Ready;
    return result;
}

void SayOtherOwners(const fs::path& folder, const UserFolderResult& result, const std::string& what,
                    const std::string& instead)
{
    if (result.state != UserFolderResult::OtherOwners)
        return;
    static std::mutex mutex;
    static std::set<std::string> said;
    std::lock_guard<std::mutex> lock(mutex);
    if (said.insert(folder.string()).second)
        LogWarning("The " + what + " " + folder.string() + " is not used: " + result.why + "; " + instead + "\n");
}

UserFolderResult MakeUserFolder(const fs::path& folder, const std::string& what, const std::string& instead)
{
    const UserFolderResult result = MakeUserFolder(folder);
    SayOtherOwners(folder, result, what, instead);
    return result;
}

ThisUsersFile CheckThisUsersFile(const fs::path& file)
{
    ThisUsersFile out;
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return out;
    const uid_t me = ::geteuid();
    char mode[8];
    std::snprintf(mode, sizeof mode, "%03o", unsigned(st.st_mode & 0777));
    out.readable = ::faccessat(AT_FDCWD, file.c_str(), R_OK, AT_EACCESS) == 0;
    const int error = errno;
    out.own = st.st_uid == me;
    if (!out.own)
        out.why = (out.readable ? "is not read: owned by uid " : "cannot be read: owned by uid ") +
                  std::to_string(st.st_uid) + " (mode " + mode + "), not by this user (uid " + std::to_string(me) + ")";
    else if (!out.readable)
        out.why = "cannot be read: " + std::string(std::strerror(error)) + " (mode " + mode + ")";
    return out;
}

std::string NotThisUsersFile(const fs::path& file)
{
    return CheckThisUsersFile(file).why;
}

bool IsUnreadableLeftover(const fs::path& file)
{
    // Another uid's regular file (not a link) that this user cannot read, in this user's folder.
    struct stat link {}, folder {};
    const fs::path parent = file.has_parent_path() ? file.parent_path() : fs::path(".");
    return ::lstat(file.c_str(), &link) == 0 && S_ISREG(link.st_mode) && link.st_uid != ::geteuid() &&
           ::faccessat(AT_FDCWD, file.c_str(), R_OK, AT_EACCESS) != 0 && ::stat(parent.c_str(), &folder) == 0 &&
           folder.st_uid == ::geteuid();
}

namespace {

// Removed with the process that made it; a forked child that ends leaves its parent's alone.
struct RunFolder {
    std::mutex mutex;
    fs::path path;
    pid_t maker = 0;
    bool tried = false; // once a run: a run's saves do not move to a folder made later
    ~RunFolder()
    {
        if (!path.empty() && maker == ::getpid()) {
            std::error_code ec;
            fs::remove_all(path, ec);
        }
    }
};

} // namespace

fs::path RunOnlyFolder()
{
    static RunFolder run;
    std::lock_guard<std::mutex> lock(run.mutex);
    if (!run.tried) {
        run.tried = true;
        std::string name = (TempFolder() / "gravenmoor-run-XXXXXX").string();
        if (::mkdtemp(name.data())) {
            run.path = name;
            run.maker = ::getpid();
        }
    }
    return run.path;
}

} // namespace platform
