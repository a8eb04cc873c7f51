#pragma once
// A read-only operating-system file shared by every open handle of one index entry.
// Reads go by absolute offset (pread), so handles that share the file never disturb
// each other's position, on one thread or several.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>

class OsFile {
public:
    // Null when the file cannot be opened for reading.
    static std::shared_ptr<OsFile> OpenRead(const std::filesystem::path& path);

    ~OsFile();
    OsFile(const OsFile&) = delete;
    OsFile& operator=(const OsFile&) = delete;

    // Reads up to count bytes at offset; returns the bytes delivered, fewer at the end
    // of the file or on a read error.
    size_t ReadAt(uint64_t offset, void* buffer, size_t count) const;
    // The current size of the file, or 0 when it cannot be asked.
    uint64_t Size() const;
    int Descriptor() const { return m_fd; }

private:
    explicit OsFile(int fd) : m_fd(fd) {}
    int m_fd;
};
