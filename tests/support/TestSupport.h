#pragma once
// Helpers shared by every test executable.
#include <filesystem>
#include <string>

namespace gvtest {

// The per-process scratch folder that the test main creates; every platform folder
// (user data, documents, config, runtime) points below it.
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

void WriteFile(const std::filesystem::path& p, const std::string& bytes);
std::string ReadFile(const std::filesystem::path& p);

} // namespace gvtest
