// Test main: points every platform folder into a private scratch folder and selects
// the headless back end before any test runs, so no test touches the real home.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

namespace gvtest {
void SetScratchRoot(const std::filesystem::path& p);
}

int main(int argc, char** argv)
{
    namespace fs = std::filesystem;
    fs::path root = fs::temp_directory_path() / ("gvtest-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root);
    gvtest::SetScratchRoot(root);
    const char* folders[][2] = {{"GV_USER_DATA_DIR", "userdata"}, {"GV_DOCUMENTS_DIR", "documents"},
                                {"GV_CONFIG_DIR", "config"}, {"GV_RUNTIME_DIR", "runtime"}};
    for (auto& f : folders) {
        fs::create_directories(root / f[1]);
        ::setenv(f[0], (root / f[1]).c_str(), 1);
    }
    ::setenv("HOME", (root / "home").c_str(), 1);
    fs::create_directories(root / "home");
    if (!std::getenv("GV_BACKEND"))
        ::setenv("GV_BACKEND", "headless", 1);

    ::testing::InitGoogleTest(&argc, argv);
    int rc = RUN_ALL_TESTS();
    std::error_code ec;
    fs::remove_all(root, ec);
    return rc;
}
