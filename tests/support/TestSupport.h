#pragma once
// Helpers shared by every test executable.
#include <ctime>
#include <filesystem>
#include <functional>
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

// While alive, the user data folder (GV_USER_DATA_DIR) is a fresh folder below /tmp, not
// below TMPDIR, whose length would decide the test: its path with `below` appended is
// `length` characters long (as short as it can be when `length` is 0). Removed, and the
// variable put back, when it dies. For the tests that draw a text naming a path there.
class ScopedUserDataAtLength {
public:
    ScopedUserDataAtLength(size_t length, const std::string& below);
    ~ScopedUserDataAtLength();
    ScopedUserDataAtLength(const ScopedUserDataAtLength&) = delete;
    ScopedUserDataAtLength& operator=(const ScopedUserDataAtLength&) = delete;
    const std::filesystem::path& Path() const { return m_path; }

private:
    std::filesystem::path m_made, m_path;
    std::string m_was;
    bool m_wasSet = false;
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

// While alive, `path` has the permissions given, and a thread running as root gives up its
// right to override them; both are restored when it dies.
class ScopedPermissions {
public:
    ScopedPermissions(std::filesystem::path path, std::filesystem::perms perms);
    ~ScopedPermissions();
    ScopedPermissions(const ScopedPermissions&) = delete;
    ScopedPermissions& operator=(const ScopedPermissions&) = delete;

private:
    std::filesystem::path m_path;
    std::filesystem::perms m_perms{};
    bool m_droppedOverride = false;
};

// While alive, the folder refuses new files as a read-only folder does.
class ScopedReadOnlyFolder : public ScopedPermissions {
public:
    explicit ScopedReadOnlyFolder(std::filesystem::path folder);
};

// While alive, the file may not be read: its mode is 000.
class ScopedUnreadableFile : public ScopedPermissions {
public:
    explicit ScopedUnreadableFile(std::filesystem::path file)
        : ScopedPermissions(std::move(file), std::filesystem::perms::none)
    {
    }
};

// Runs `what` in a forked process as `uid` (root: as it is) and gives back what it returned;
// "no setuid" when the process could not become that user.
std::string RunAsUser(unsigned uid, const std::function<std::string()>& what);

// The names in a folder, sorted.
std::vector<std::string> ListFolder(const std::filesystem::path& folder);

void WriteFile(const std::filesystem::path& p, const std::string& bytes);
std::string ReadFile(const std::filesystem::path& p);
// `bytes` written over the file's own (the same inode), again until its modification time is
// no longer `was` (a kernel with coarse timestamps may give a write within one tick the old
// time); false when a write fails.
bool WriteOverUntilTimeMoves(const std::filesystem::path& p, const std::string& bytes, const struct timespec& was);
// Only the file's modification time set, a second past what it was (as `touch` or a backup
// tool leaves a file): false where it cannot be.
bool TouchASecondLater(const std::filesystem::path& p);

} // namespace gvtest
