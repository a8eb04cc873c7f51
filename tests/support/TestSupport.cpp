#include "tests/support/TestSupport.h"

#include <atomic>
#include <fstream>
#include <iterator>

namespace gvtest {

namespace fs = std::filesystem;

namespace {
fs::path gRoot;
std::atomic<int> gCounter{0};
}

void SetScratchRoot(const fs::path& p) { gRoot = p; }
fs::path ScratchRoot() { return gRoot; }

TempDir::TempDir()
{
    m_path = gRoot / ("tmp" + std::to_string(++gCounter));
    fs::remove_all(m_path);
    fs::create_directories(m_path);
}

TempDir::~TempDir()
{
    std::error_code ec;
    fs::remove_all(m_path, ec);
}

void WriteFile(const fs::path& p, const std::string& bytes)
{
    if (p.has_parent_path())
        fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

std::string ReadFile(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace gvtest
