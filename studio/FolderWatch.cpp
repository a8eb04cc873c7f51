#include "studio/FolderWatch.h"

#include "platform/StringCase.h"
#include "platform/Clock.h"
#include "platform/CodePage.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <poll.h>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr uint32_t kFileEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_MODIFY | IN_ATTRIB;
constexpr size_t kMaxIndexName = 259;

// Watch descriptor -> folder relative to the watched one ('/'-separated, empty for the top).
using WatchMap = std::map<int, std::string>;

std::string Join(const std::string& folder, const std::string& name)
{
    return folder.empty() ? name : folder + "/" + name;
}

// The real subfolders of a folder (links to folders not included) by one read of it: the
// kind comes with each name, so only names of unknown kind are looked up. The program
// folder holds thousands of files in a few hundred folders.
template <class F>
void ForEachRealSubfolder(const fs::path& folder, F f)
{
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    while (const dirent* d = ::readdir(dir)) {
        const char* name = d->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
            continue;
        bool isDir = d->d_type == DT_DIR;
        if (d->d_type == DT_UNKNOWN) {
            struct stat st;
            isDir = ::fstatat(::dirfd(dir), name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
        }
        if (isDir)
            f(folder / name, std::string(name));
    }
    ::closedir(dir);
}

// Watches the folder and every real subfolder below it (links to folders are not entered,
// so a link back up the tree cannot make the walk go round).
void AddTree(int fd, const fs::path& absolute, const std::string& relative, WatchMap& watches)
{
    const int wd = inotify_add_watch(fd, absolute.c_str(), kFileEvents | IN_ONLYDIR | IN_DONT_FOLLOW);
    if (wd < 0)
        return;
    watches[wd] = relative;
    ForEachRealSubfolder(absolute, [&](const fs::path& path, const std::string& name) {
        AddTree(fd, path, Join(relative, name), watches);
    });
}

void RemoveTree(int fd, const std::string& relative, WatchMap& watches)
{
    const std::string prefix = relative + "/";
    for (auto it = watches.begin(); it != watches.end();) {
        if (it->second == relative || it->second.compare(0, prefix.size(), prefix) == 0) {
            inotify_rm_watch(fd, it->first);
            it = watches.erase(it);
        } else {
            ++it;
        }
    }
}

} // namespace

FolderWatch::~FolderWatch()
{
    Stop();
}

std::string FolderWatch::IndexName(std::string_view relativePath)
{
    std::string name(relativePath);
    if (platform::IsValidUtf8(name))
        name = platform::Utf8ToAnsi(name);
    for (char& c : name) {
        if (c == '/')
            c = '\\';
    }
    name = StringToUpper(name);
    if (name.size() > kMaxIndexName)
        name.resize(kMaxIndexName);
    return name;
}

bool FolderWatch::Start(const fs::path& folder)
{
    Stop();
    m_lastChangeTick = platform::GetTickCount();
    const int fd = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (fd < 0)
        return false;
    // The top folder itself may be reached through a link.
    WatchMap watches;
    const int top = inotify_add_watch(fd, folder.c_str(), kFileEvents | IN_ONLYDIR);
    if (top < 0) {
        ::close(fd);
        std::lock_guard<std::mutex> g(m_lock);
        m_changed.clear();
        m_pending = false;
        return false;
    }
    watches[top] = std::string();
    ForEachRealSubfolder(folder, [&](const fs::path& path, const std::string& name) {
        AddTree(fd, path, name, watches);
    });
    const int wake = eventfd(0, EFD_CLOEXEC);
    if (wake < 0) {
        ::close(fd);
        return false;
    }
    m_wakeFd = wake;
    m_running = true;
    m_thread = std::thread([this, fd, wake, folder, w = std::move(watches)]() mutable {
        Run(fd, wake, folder, std::move(w));
    });
    return true;
}

void FolderWatch::Stop()
{
    if (m_thread.joinable()) {
        const uint64_t one = 1;
        [[maybe_unused]] ssize_t n = ::write(m_wakeFd, &one, sizeof(one));
        m_thread.join();
    }
    if (m_wakeFd >= 0) {
        ::close(m_wakeFd);
        m_wakeFd = -1;
    }
    m_running = false;
}

std::set<std::string> FolderWatch::TakeChangedPaths()
{
    std::lock_guard<std::mutex> g(m_lock);
    std::set<std::string> taken;
    taken.swap(m_changed);
    m_pending.store(false, std::memory_order_release);
    return taken;
}

bool FolderWatch::IsQueued(const std::string& name)
{
    std::lock_guard<std::mutex> g(m_lock);
    return m_changed.count(name) > 0;
}

void FolderWatch::Record(const std::string& relativePath)
{
    std::string name = IndexName(relativePath);
    // Only the files at the top of the folder; a subfolder's copy is not the table.
    if (name == "LOC.XML")
        m_locXmlReload = true;
    else if (name == "LOC.INI")
        m_locIniReload = true;
    m_lastChangeTick = platform::GetTickCount();
    std::lock_guard<std::mutex> g(m_lock);
    m_changed.insert(std::move(name));
    m_pending.store(true, std::memory_order_release);
}

void FolderWatch::RecordFilesBelow(const fs::path& folder, const std::string& relative)
{
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder / relative, fs::directory_options::skip_permission_denied, ec),
         end;
         !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        if (it->is_regular_file(typeError))
            Record(Join(relative, it->path().lexically_relative(folder / relative).generic_string()));
    }
}

void FolderWatch::Run(int fd, int wake, fs::path folder, std::map<int, std::string> watches)
{
    alignas(inotify_event) char buffer[16384];
    bool failed = false;
    for (;;) {
        pollfd fds[2] = {{fd, POLLIN, 0}, {wake, POLLIN, 0}};
        const int ready = ::poll(fds, 2, -1);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            failed = true;
            break;
        }
        if (fds[1].revents)
            break;
        if (!(fds[0].revents & POLLIN)) {
            failed = (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0;
            if (failed)
                break;
            continue;
        }
        const ssize_t got = ::read(fd, buffer, sizeof(buffer));
        if (got < 0) {
            if (errno == EAGAIN || errno == EINTR)
                continue;
            failed = true;
            break;
        }
        // Folders moved away; those not moved back in within the same batch left the tree.
        std::map<uint32_t, std::string> movedAway;
        for (ssize_t at = 0; at + ssize_t(sizeof(inotify_event)) <= got;) {
            const auto* ev = reinterpret_cast<const inotify_event*>(buffer + at);
            at += ssize_t(sizeof(inotify_event)) + ssize_t(ev->len);
            if (at > got)
                break;
            if (ev->mask & IN_IGNORED) {
                watches.erase(ev->wd);
                continue;
            }
            auto dir = watches.find(ev->wd);
            if (dir == watches.end() || ev->len == 0 || ev->name[0] == '\0')
                continue;
            const std::string relative = Join(dir->second, ev->name);
            if (ev->mask & IN_ISDIR) {
                // Folder names are not changes of data; only keep the watches in step. A
                // folder moved within the tree keeps its watches, which take the new name.
                if (ev->mask & IN_MOVED_FROM)
                    movedAway[ev->cookie] = relative;
                if (ev->mask & (IN_CREATE | IN_MOVED_TO)) {
                    movedAway.erase(ev->cookie);
                    AddTree(fd, folder / relative, relative, watches);
                }
                // Files written into a new folder before its watch stood are changes too.
                if (ev->mask & IN_CREATE)
                    RecordFilesBelow(folder, relative);
                continue;
            }
            Record(relative);
        }
        for (const auto& [cookie, relative] : movedAway)
            RemoveTree(fd, relative, watches);
    }
    if (failed) {
        // No later change will be seen; what is queued would never be complete.
        std::lock_guard<std::mutex> g(m_lock);
        m_changed.clear();
        m_pending = false;
    }
    ::close(fd);
    m_running = false;
}
