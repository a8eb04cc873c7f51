// Test main: points every platform folder into a private scratch folder and selects
// the headless back end before any test runs, so no test touches the real home.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/Clock.h"

namespace gvtest {
void SetScratchRoot(const std::filesystem::path& p);
}

namespace {

// A test that leaves the process-wide clock pointing elsewhere (often into its freed
// fixture) breaks whatever runs after it; such a test fails the run.
class ClockLeakCheck : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo&) override { m_atStart = &platform::GetClock(); }
    void OnTestEnd(const ::testing::TestInfo& test) override
    {
        if (&platform::GetClock() == m_atStart)
            return;
        std::fprintf(stderr, "%s.%s left the global clock changed\n", test.test_suite_name(), test.name());
        platform::SetClock(nullptr);
        leaked = true;
    }
    bool leaked = false;

private:
    platform::Clock* m_atStart = nullptr;
};

} // namespace

int main(int argc, char** argv)
{
    namespace fs = std::filesystem;
    fs::path root = fs::temp_directory_path() / ("gvtest-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root);
    gvtest::SetScratchRoot(root);
    const char* folders[][2] = {{"GV_USER_DATA_DIR", "userdata"}, {"GV_DOCUMENTS_DIR", "documents"},
                                {"GV_CONFIG_DIR", "config"}};
    for (auto& f : folders) {
        fs::create_directories(root / f[1]);
        ::setenv(f[0], (root / f[1]).c_str(), 1);
    }
    ::setenv("HOME", (root / "home").c_str(), 1);
    fs::create_directories(root / "home");
    if (!std::getenv("GV_BACKEND"))
        ::setenv("GV_BACKEND", "headless", 1);

    ::testing::InitGoogleTest(&argc, argv);
    auto* clockCheck = new ClockLeakCheck; // owned by the listener list
    ::testing::UnitTest::GetInstance()->listeners().Append(clockCheck);
    int rc = RUN_ALL_TESTS();
    if (clockCheck->leaked)
        rc = 1;
    std::error_code ec;
    fs::remove_all(root, ec);
    return rc;
}
