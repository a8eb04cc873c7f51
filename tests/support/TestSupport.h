#pragma once
// Helpers shared by every test executable.
#include <filesystem>
#include <string>
#include <vector>

namespace gvtest {

// The per-process scratch folder that the test main creates; every platform folder
// (user data, documents, config) points below it.
std::filesystem::path ScratchRoot();

// A fresh empty folder below the scratch root, removed when the object dies.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& Path() const { return m_path; }
    std::filesystem::path operator/(const std::string& name) const { return m_path / name; }

private:
    std::filesystem::path m_path;
};

// While alive, every write that would grow a file past `room` bytes fails as on a full disk
// (the file size limit is set to it and its signal ignored).
class ScopedFullDisk {
public:
    explicit ScopedFullDisk(unsigned long long room = 0);
    ~ScopedFullDisk();
    ScopedFullDisk(const ScopedFullDisk&) = delete;
    ScopedFullDisk& operator=(const ScopedFullDisk&) = delete;

private:
    unsigned long long m_soft = 0;
    void (*m_handler)(int) = nullptr;
};

// While alive, the folder refuses new files as a read-only folder does: its write permission
// is taken away, and a thread running as root gives up its right to override it.
class ScopedReadOnlyFolder {
public:
    explicit ScopedReadOnlyFolder(std::filesystem::path folder);
    ~ScopedReadOnlyFolder();
    ScopedReadOnlyFolder(const ScopedReadOnlyFolder&) = delete;
    ScopedReadOnlyFolder& operator=(const ScopedReadOnlyFolder&) = delete;

private:
    std::filesystem::path m_folder;
    std::filesystem::perms m_perms{};
    bool m_droppedOverride = false;
};

// While alive, the file may not be read: its mode is 000, and a thread running as root gives
// up its right to override it.
class ScopedUnreadableFile {
public:
    explicit ScopedUnreadableFile(std::filesystem::path file);
    ~ScopedUnreadableFile();
    ScopedUnreadableFile(const ScopedUnreadableFile&) = delete;
    ScopedUnreadableFile& operator=(const ScopedUnreadableFile&) = delete;

private:
    std::filesystem::path m_file;
    std::filesystem::perms m_perms{};
    bool m_droppedOverride = false;
};

// The names in a folder, sorted.
std::vector<std::string> ListFolder(const std::filesystem::path& folder);

void WriteFile(const std::filesystem::path& p, const std::string& bytes);
std::string ReadFile(const std::filesystem::path& p);

} // namespace gvtest
