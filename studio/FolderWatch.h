#pragma once
// Watches a folder and all its subfolders (inotify) on a thread of its own and queues the
// names of changed files for the main thread, as the file index writes them: relative to
// the folder, upper case, folders separated by backslashes, 8-bit text. Subfolders made
// while it runs are watched too.
//
// "LOC.XML" and "LOC.INI" changed at the top of the folder (not in a subfolder) raise
// the localisation reload requests; the game takes them once per frame.
//
// Threads: the watch thread writes only the queue (under its one lock), the two request
// flags and the last-change tick (atomics). Everything else is the main thread's.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>

class FolderWatch {
public:
    FolderWatch() = default;
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;
    ~FolderWatch(); // stops and joins the thread

    // Sets the last-change tick to now and starts watching; false when the folder cannot
    // be watched (nothing will be queued then). A running watch is stopped first.
    bool Start(const std::filesystem::path& folder);
    // Ends the thread and waits for it. Queued names stay until taken.
    void Stop();
    bool IsRunning() const { return m_running; }

    // Tick (milliseconds) of the latest change seen or batch applied.
    uint32_t LastChangeTick() const { return m_lastChangeTick; }
    void SetLastChangeTick(uint32_t tick) { m_lastChangeTick = tick; }

    // Empties the queue and returns what it held, in strcmp order.
    std::set<std::string> TakeChangedPaths();
    bool HasChangedPaths() const { return m_pending.load(std::memory_order_acquire); }
    bool IsQueued(const std::string& name);

    // Localisation reload requests; Take... answers whether one was raised and clears it.
    bool TakeLocXmlReloadRequest() { return m_locXmlReload.exchange(false); }
    bool TakeLocIniReloadRequest() { return m_locIniReload.exchange(false); }

    // Index form of a relative path as the system reports it (UTF-8, '/' separators):
    // 8-bit code page, '\' separators, upper case, at most 259 characters.
    static std::string IndexName(std::string_view relativePath);

private:
    void Run(int inotifyFd, int wakeFd, std::filesystem::path folder, std::map<int, std::string> watches);
    void Record(const std::string& relativePath);
    void RecordFilesBelow(const std::filesystem::path& folder, const std::string& relative);

    std::thread m_thread;
    std::atomic<bool> m_running{false};
    int m_wakeFd = -1;
    std::atomic<uint32_t> m_lastChangeTick{0};
    std::atomic<bool> m_locXmlReload{false};
    std::atomic<bool> m_locIniReload{false};
    std::mutex m_lock;
    std::set<std::string> m_changed;
    std::atomic<bool> m_pending{false}; // m_changed is not empty
};
