#pragma once
// A read-only operating-system file shared by every open handle of one index entry.
// Reads go by absolute offset (pread), so handles that share the file never disturb
// each other's position, on one thread or several.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <sys/types.h>

// What tells one state of a file from another without reading it: a file replaced by a
// rename is another inode, one written in place has another modification time (and maybe
// size). A write within the filesystem's timestamp tick of the look that keeps the size
// goes unseen.
struct FileStamp {
    dev_t device = 0;
    ino_t inode = 0;
    int64_t size = 0;
    timespec modified{};

    static FileStamp Of(const struct stat& st);
    bool operator==(const FileStamp& o) const;
};

class OsFile {
public:
    // Null when the file cannot be opened for reading.
    static std::shared_ptr<OsFile> OpenRead(const std::filesystem::path& path);

    ~OsFile();
    OsFile(const OsFile&) = delete;
    OsFile& operator=(const OsFile&) = delete;

    // Reads up to count bytes at offset; returns the bytes delivered, fewer at the end
    // of the file or on a read error, none once the file is Changed.
    size_t ReadAt(uint64_t offset, void* buffer, size_t count) const;
    // The current size of the file, or 0 when it cannot be asked.
    uint64_t Size() const;
    int Descriptor() const { return m_fd; }
    // The file as the open found it.
    const FileStamp& OpenedAs() const { return m_opened; }

    // From now on the file reads only while it is still `seen`. Each read is followed by a
    // look at the descriptor (a write in place shows there; a rename over the name leaves
    // this file as it was), and the first that finds it otherwise delivers nothing, as does
    // every read after it until SeenAgain. Called before the file is shared.
    void ReadOnlyWhile(const FileStamp& seen);
    // True once the open or a read found the file no longer what ReadOnlyWhile named.
    bool Changed() const { return m_changed.load(std::memory_order_relaxed); }
    // The owner found that the file as it is now (`now`, from Current) still holds the bytes
    // its readers read where they read them: reads go on while it stays so.
    void SeenAgain(const FileStamp& now);
    // The owner found that it does not: no read delivers anything any more.
    void Refuse() { m_refused.store(true, std::memory_order_relaxed); }
    bool Refused() const { return m_refused.load(std::memory_order_relaxed); }
    // The file as it is now; false when it cannot be asked.
    bool Current(FileStamp& now) const;
    // Another unguarded handle of the same open file, which reads it as it is whatever this
    // one's guard found; null when the descriptor cannot be duplicated.
    std::shared_ptr<OsFile> SameFile() const;

private:
    OsFile(int fd, const struct stat& st) : m_fd(fd), m_opened(FileStamp::Of(st)) {}
    int m_fd;
    FileStamp m_opened;
    bool m_guarded = false;
    mutable std::mutex m_seenLock; // SeenAgain may come from another handle's thread
    FileStamp m_seen;
    mutable std::atomic<bool> m_changed{false};
    std::atomic<bool> m_refused{false};
};
