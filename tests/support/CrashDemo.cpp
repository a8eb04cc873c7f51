// A test executable whose first case ends the process when GV_DEMO_CRASH says how (segv,
// abort, exit), never ends (hang) or starts programs it leaves running (leave: two sleepers, one
// moved out of the process group; late: one that ends 3 s on; forever; deaf: one that ignores
// SIGTERM; server: one that removes its lock file on SIGTERM; reader, deafreader: one fed
// through a pipe from the case's process that ends, or not, at its input's end), with a failing
// case after it: the tests of gv_test_runner run it. Each case writes its name and process id
// into the file GV_DEMO_LOG names, so a check sees which cases ran and in which process; the
// programs a case starts write theirs beside it (<log>.helper).
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

void Ran()
{
    const ::testing::TestInfo* t = ::testing::UnitTest::GetInstance()->current_test_info();
    if (const char* log = std::getenv("GV_DEMO_LOG")) {
        if (FILE* f = std::fopen(log, "a")) {
            std::fprintf(f, "%s.%s %ld\n", t->test_suite_name(), t->name(), static_cast<long>(::getpid()));
            std::fclose(f);
        }
    }
}

// A program of the case's notes its process id beside the log.
void NoteHelper()
{
    if (const char* log = std::getenv("GV_DEMO_LOG")) {
        if (FILE* f = std::fopen((std::string(log) + ".helper").c_str(), "a")) {
            std::fprintf(f, "%ld\n", static_cast<long>(::getpid()));
            std::fclose(f);
        }
    }
}

[[noreturn]] void BecomeSleeper(const char* seconds)
{
    NoteHelper();
    ::execlp("sleep", "sleep", seconds, static_cast<char*>(nullptr));
    ::_exit(127);
}

// A server's way with SIGTERM: it removes what it made (a lock file, <log>.lock) and ends.
std::string g_lock;
void RemoveLockAndEnd(int)
{
    ::unlink(g_lock.c_str());
    ::_exit(0);
}

void EndTheProcess(const char* how)
{
    if (!how)
        return;
    if (std::strcmp(how, "segv") == 0)
        std::raise(SIGSEGV);
    else if (std::strcmp(how, "abort") == 0)
        std::abort();
    else if (std::strcmp(how, "exit") == 0)
        std::exit(3);
    else if (std::strcmp(how, "leave") == 0) {
        // One left in the process group, one moved out of it as a daemon moves (its own
        // session, its parent gone): the case returns and leaves both running.
        if (::fork() == 0)
            BecomeSleeper("100000");
        const pid_t first = ::fork();
        if (first == 0) {
            ::setsid();
            if (::fork() == 0)
                BecomeSleeper("100001");
            ::_exit(0);
        }
        ::waitpid(first, nullptr, 0);
    } else if (std::strcmp(how, "late") == 0) {
        // Ends by itself, 3 s after the case.
        if (::fork() == 0)
            BecomeSleeper("3");
    } else if (std::strcmp(how, "forever") == 0) {
        if (::fork() == 0)
            BecomeSleeper("100002");
    } else if (std::strcmp(how, "deaf") == 0) {
        // Deaf to a request to stop: only a kill ends it.
        if (::fork() == 0) {
            ::signal(SIGTERM, SIG_IGN);
            BecomeSleeper("100003");
        }
    } else if (std::strcmp(how, "server") == 0) {
        const char* log = std::getenv("GV_DEMO_LOG");
        g_lock = std::string(log ? log : "demo") + ".lock";
        if (FILE* f = std::fopen(g_lock.c_str(), "w"))
            std::fclose(f);
        // Running (its handler in place) before the case ends.
        int ready[2];
        if (::pipe(ready) != 0)
            return;
        if (::fork() == 0) {
            ::signal(SIGTERM, RemoveLockAndEnd);
            NoteHelper();
            ::close(ready[1]);
            for (;;)
                ::pause();
        }
        ::close(ready[1]);
        char c;
        while (::read(ready[0], &c, 1) < 0 && errno == EINTR) {
        }
        ::close(ready[0]);
    } else if (std::strcmp(how, "reader") == 0 || std::strcmp(how, "deafreader") == 0) {
        // A program fed through a pipe only this process writes to, as a sanitizer runtime
        // feeds its symbolizer: at the end of its input it ends a moment later (reader) or
        // stays (deafreader).
        int feed[2];
        if (::pipe(feed) != 0)
            return;
        const bool stays = std::strcmp(how, "deafreader") == 0;
        if (::fork() == 0) {
            ::dup2(feed[0], 0);
            ::close(feed[0]);
            ::close(feed[1]);
            NoteHelper();
            char c;
            ssize_t n;
            while ((n = ::read(0, &c, 1)) != 0)
                if (n < 0 && errno != EINTR)
                    break;
            if (stays)
                for (;;)
                    ::pause();
            ::usleep(300000);
            ::_exit(0);
        }
        ::close(feed[0]); // the write end stays open until this process ends
    } else if (std::strcmp(how, "hang") == 0) {
        // A program the case started hangs with it; its id goes beside the log, so a check
        // sees it ended with the case.
        const pid_t helper = ::fork();
        if (helper == 0)
            for (;;)
                ::pause();
        if (const char* log = std::getenv("GV_DEMO_LOG")) {
            if (FILE* f = std::fopen((std::string(log) + ".helper").c_str(), "w")) {
                std::fprintf(f, "%ld\n", static_cast<long>(helper));
                std::fclose(f);
            }
        }
        for (;;)
            ::pause();
    }
}

} // namespace

TEST(Planted, Crash)
{
    Ran();
    EndTheProcess(std::getenv("GV_DEMO_CRASH"));
}

TEST(Planted, AfterTheCrash) { Ran(); }

TEST(Later, Fails)
{
    Ran();
    ADD_FAILURE() << "the planted failure";
}

TEST(Later, Passes) { Ran(); }

// Five cases whose set-up never ends (GV_DEMO_HANG_SETUP): the suite is given up after its
// second hang, not waited for five times.
class Stuck : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (std::getenv("GV_DEMO_HANG_SETUP"))
            for (;;)
                ::pause();
    }
};

TEST_F(Stuck, One) { Ran(); }
TEST_F(Stuck, Two) { Ran(); }
TEST_F(Stuck, Three) { Ran(); }
TEST_F(Stuck, Four) { Ran(); }
TEST_F(Stuck, Five) { Ran(); }

// A suite whose one-time set-up dies (GV_DEMO_CRASH_SETUP), or never ends (=hang), gives up its
// cases, not the suites after it.
class Fixture : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        const char* how = std::getenv("GV_DEMO_CRASH_SETUP");
        if (how && std::strcmp(how, "hang") == 0)
            for (;;)
                ::pause();
        if (how)
            std::abort();
    }
};

TEST_F(Fixture, Case) { Ran(); }

// A second crash, later on: its cases after it still run.
TEST(Again, CrashesToo)
{
    Ran();
    EndTheProcess(std::getenv("GV_DEMO_CRASH_AGAIN"));
}

TEST(Again, Passes) { Ran(); }

TEST(Again, PassesToo) { Ran(); }
