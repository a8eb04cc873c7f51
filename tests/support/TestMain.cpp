// Test main: points every platform folder into a private scratch folder and selects
// the headless back end before any test runs, so no test touches the real home.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <time.h>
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

// Writes, for gv_test_runner, the cases this process will run and each as it starts and ends,
// straight to the file (no buffer), so a crash inside a case leaves the case's name behind.
class CaseRecord : public ::testing::EmptyTestEventListener {
public:
    explicit CaseRecord(int fd) : m_fd(fd) {}
    void OnTestIterationStart(const ::testing::UnitTest& unit, int iteration) override
    {
        if (iteration != 0)
            return;
        // should_run() is the filter and the gtest shard together: what this process owes.
        std::string plan;
        for (int i = 0; i < unit.total_test_suite_count(); ++i) {
            const ::testing::TestSuite& suite = *unit.GetTestSuite(i);
            for (int j = 0; j < suite.total_test_count(); ++j) {
                const ::testing::TestInfo& test = *suite.GetTestInfo(j);
                if (test.should_run())
                    plan += std::string("plan\t") + suite.name() + "." + test.name() + "\n";
            }
        }
        Put(plan);
    }
    void OnTestSuiteStart(const ::testing::TestSuite& suite) override
    {
        Put(std::string("suite\t") + suite.name() + "\n");
    }
    void OnTestSuiteEnd(const ::testing::TestSuite& suite) override
    {
        Put(std::string("suite-end\t") + suite.name() + "\n");
    }
    // Each with the time on the boot clock, which the kernel's start times of processes use, and
    // a start with the last process id handed out: the runner tells which case started a
    // process that outlived the test process (by the ids while they do not wrap, else by time).
    void OnTestStart(const ::testing::TestInfo& test) override
    {
        Put(std::string("start\t") + test.test_suite_name() + "." + test.name() + "\t" + BootNanos() + "\t" +
            LastPid() + "\n");
    }
    void OnTestEnd(const ::testing::TestInfo& test) override
    {
        const ::testing::TestResult& r = *test.result();
        const char* how = r.Failed() ? "failed" : r.Skipped() ? "skipped" : "passed";
        Put(std::string("end\t") + test.test_suite_name() + "." + test.name() + "\t" + how + "\t" + BootNanos() + "\n");
    }

private:
    static std::string LastPid()
    {
        char text[32] = {};
        const int fd = ::open("/proc/sys/kernel/ns_last_pid", O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return "";
        const ssize_t n = ::read(fd, text, sizeof text - 1);
        ::close(fd);
        std::string id(text, n > 0 ? size_t(n) : 0);
        while (!id.empty() && (id.back() < '0' || id.back() > '9'))
            id.pop_back();
        return id;
    }
    static std::string BootNanos()
    {
        timespec t{};
        if (::clock_gettime(CLOCK_BOOTTIME, &t) != 0)
            return "";
        return std::to_string(static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec);
    }
    void Put(const std::string& line)
    {
        const char* p = line.data();
        size_t left = line.size();
        while (left > 0) {
            ssize_t n = ::write(m_fd, p, left);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return;
            p += n;
            left -= static_cast<size_t>(n);
        }
    }
    int m_fd;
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

    // Read and dropped before any test runs: a death test's own run of this program, or a
    // program a test starts, must not write into the record of this one.
    int recordFd = -1;
    if (const char* record = std::getenv("GV_TEST_RECORD")) {
        recordFd = ::open(record, O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0600);
        if (recordFd < 0)
            std::fprintf(stderr, "cannot write the case record %s\n", record);
        ::unsetenv("GV_TEST_RECORD");
    }

    ::testing::InitGoogleTest(&argc, argv);
    if (recordFd >= 0)
        ::testing::UnitTest::GetInstance()->listeners().Append(new CaseRecord(recordFd));
    auto* clockCheck = new ClockLeakCheck; // owned by the listener list
    ::testing::UnitTest::GetInstance()->listeners().Append(clockCheck);
    int rc = RUN_ALL_TESTS();
    if (clockCheck->leaked)
        rc = 1;
    std::error_code ec;
    fs::remove_all(root, ec);
    return rc;
}
