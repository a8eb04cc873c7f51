// gv_test_runner [--case-limit=SECONDS] <test executable> [arguments...]: runs a GoogleTest
// executable of the project (its main is tests/support/TestMain.cpp) as ctest's command. On the
// green path it is one process as before; when the process dies inside a case (a signal,
// abort(), a sanitizer's report, exit()), or a case (or a suite's set-up) goes on past the case
// limit without an end, the case is named in one line, a hung process is ended, and the cases
// the process had not reached run in a new process, so a crash or a hang costs one case. The
// executable records its planned cases and each case's start and end in the file
// GV_TEST_RECORD names; the limit counts from the record's last event (0: no limit).
// Exit code: 0 when every case passed (or was skipped) and every process ended well, else 1.
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#ifdef __linux__
#include <sys/prctl.h>
#endif

namespace {

volatile sig_atomic_t g_child = 0;
volatile sig_atomic_t g_stopSignal = 0;

// ctest's interrupt or kill reaches the test process (and what it started) too; the runner
// then stops rerunning.
void Forward(int sig)
{
    g_stopSignal = sig;
    if (g_child > 0)
        ::kill(-g_child, sig);
}

std::string SignalName(int sig)
{
    static const std::pair<int, const char*> names[] = {
        {SIGSEGV, "SIGSEGV"}, {SIGABRT, "SIGABRT"}, {SIGBUS, "SIGBUS"}, {SIGFPE, "SIGFPE"},
        {SIGILL, "SIGILL"},   {SIGTRAP, "SIGTRAP"}, {SIGKILL, "SIGKILL"}, {SIGTERM, "SIGTERM"},
        {SIGINT, "SIGINT"},   {SIGPIPE, "SIGPIPE"}, {SIGHUP, "SIGHUP"},   {SIGALRM, "SIGALRM"},
        {SIGXCPU, "SIGXCPU"}, {SIGSYS, "SIGSYS"}};
    for (auto& n : names)
        if (n.first == sig)
            return n.second;
    return "signal " + std::to_string(sig);
}

std::string Why(int status)
{
    if (WIFSIGNALED(status))
        return SignalName(WTERMSIG(status));
    return "exited with code " + std::to_string(WEXITSTATUS(status));
}

struct Record {
    std::vector<std::string> plan;
    std::set<std::string> started;
    std::map<std::string, std::string> ended; // case -> passed, failed, skipped
    std::string openCase;                     // started, not ended
    std::string openSuite;                    // started, not ended
};

Record ReadRecord(const std::string& path)
{
    Record r;
    FILE* f = std::fopen(path.c_str(), "r");
    if (!f)
        return r;
    std::string line;
    int c;
    auto take = [&]() {
        size_t tab = line.find('\t');
        std::string kind = line.substr(0, tab);
        std::string rest = tab == std::string::npos ? "" : line.substr(tab + 1);
        if (kind == "plan") {
            r.plan.push_back(rest);
        } else if (kind == "start") {
            r.started.insert(rest);
            r.openCase = rest;
        } else if (kind == "end") {
            size_t t = rest.rfind('\t');
            std::string name = rest.substr(0, t);
            r.ended[name] = t == std::string::npos ? "passed" : rest.substr(t + 1);
            if (r.openCase == name)
                r.openCase.clear();
        } else if (kind == "suite") {
            r.openSuite = rest;
        } else if (kind == "suite-end") {
            r.openSuite.clear();
        }
        line.clear();
    };
    while ((c = std::fgetc(f)) != EOF) {
        if (c == '\n')
            take();
        else
            line += static_cast<char>(c);
    }
    // A line the process was cut off in the middle of is no event.
    std::fclose(f);
    return r;
}

// How a process ended: its wait status, and whether the runner ended it for a hang.
struct Ending {
    int status = -1; // -1: it could not be started
    bool hung = false;
    pid_t pid = 0;
};

// The size of the record file, which grows at every event of the process.
off_t RecordSize(const std::string& record)
{
    struct stat st;
    return ::stat(record.c_str(), &st) == 0 ? st.st_size : -1;
}

// Runs the executable once. With a limit, a process whose record has not grown for that many
// seconds is ended (its whole process group: programs a case started go too).
Ending RunOnce(const std::vector<std::string>& args, const std::string& record, bool rerun, int limit)
{
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t parent = ::getpid();
    // Its end is waited for with a timeout: SIGCHLD is taken by sigtimedwait, not delivered.
    sigset_t chld, before;
    ::sigemptyset(&chld);
    ::sigaddset(&chld, SIGCHLD);
    ::sigprocmask(SIG_BLOCK, &chld, &before);
    Ending ending;
    pid_t pid = ::fork();
    if (pid < 0) {
        std::perror("gv_test_runner: fork");
        ::sigprocmask(SIG_SETMASK, &before, nullptr);
        return ending;
    }
    if (pid == 0) {
        ::sigprocmask(SIG_SETMASK, &before, nullptr);
        // A group of its own, so that a hang ends what the case started as well.
        ::setpgid(0, 0);
#ifdef __linux__
        // ctest ends a test that overruns its limit by killing the runner: the test goes too.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent)
            ::_exit(127);
#endif
        ::setenv("GV_TEST_RECORD", record.c_str(), 1);
        if (rerun) {
            // The rerun names its cases, which are of this process's shard already.
            ::unsetenv("GTEST_FILTER");
            ::unsetenv("GTEST_TOTAL_SHARDS");
            ::unsetenv("GTEST_SHARD_INDEX");
        }
        ::execv(argv[0], argv.data());
        std::fprintf(stderr, "gv_test_runner: cannot run %s: %s\n", argv[0], std::strerror(errno));
        ::_exit(127);
    }
    ::setpgid(pid, pid); // also here: a signal forwarded at once must find the group
    ending.pid = pid;
    g_child = pid;
    if (g_stopSignal)
        ::kill(-pid, g_stopSignal);
    using Clock = std::chrono::steady_clock;
    off_t size = RecordSize(record);
    Clock::time_point lastEvent = Clock::now();
    int status = 0;
    for (;;) {
        const pid_t got = ::waitpid(pid, &status, WNOHANG);
        if (got == pid)
            break;
        if (got < 0 && errno != EINTR) {
            std::perror("gv_test_runner: waitpid");
            status = -1;
            break;
        }
        if (limit > 0 && !ending.hung) {
            const off_t now = RecordSize(record);
            if (now != size) {
                size = now;
                lastEvent = Clock::now();
            } else if (Clock::now() - lastEvent >= std::chrono::seconds(limit)) {
                ending.hung = true;
                ::kill(-pid, SIGKILL);
                ::kill(pid, SIGKILL);
            }
        }
        // Wakes at the child's end, at a forwarded signal, or after a second to look again.
        timespec second{1, 0};
        ::sigtimedwait(&chld, nullptr, &second);
    }
    // What the case started and left behind would hold ctest's output pipe open.
    if (ending.hung)
        ::kill(-pid, SIGKILL);
    g_child = 0;
    ::sigprocmask(SIG_SETMASK, &before, nullptr);
    ending.status = status;
    return ending;
}

std::string Join(const std::vector<std::string>& names)
{
    std::string s;
    for (auto& n : names)
        s += (s.empty() ? "" : ", ") + n;
    return s;
}

} // namespace

int main(int argc, char** argv)
{
    int limit = 0;
    int first = 1;
    for (; first < argc && std::strncmp(argv[first], "--case-limit=", 13) == 0; ++first) {
        char* end = nullptr;
        const long value = std::strtol(argv[first] + 13, &end, 10);
        if (end == argv[first] + 13 || *end || value < 0 || value > 86400) {
            std::fprintf(stderr, "gv_test_runner: %s is no count of seconds (0 to 86400)\n", argv[first]);
            return 2;
        }
        limit = int(value);
    }
    if (first >= argc || std::strcmp(argv[first], "--help") == 0) {
        std::fprintf(first >= argc ? stderr : stdout,
                     "usage: gv_test_runner [--case-limit=SECONDS] <test executable> [arguments...]\n"
                     "Runs a GoogleTest executable of the project; a case that ends the process, or that\n"
                     "has no end after SECONDS (0, the default: no limit), is named and the cases after it\n"
                     "run in a new process.\n");
        return first >= argc ? 2 : 0;
    }
    std::string exe = argv[first];
    std::string name = exe.substr(exe.rfind('/') == std::string::npos ? 0 : exe.rfind('/') + 1);
    std::vector<std::string> args(argv + first, argv + argc);
    // The reruns' arguments: the same but for the filter, which names their cases instead.
    std::vector<std::string> kept;
    for (auto& a : args)
        if (a.rfind("--gtest_filter=", 0) != 0)
            kept.push_back(a);

    const char* tmp = std::getenv("TMPDIR");
    const std::string scratchParent = tmp && *tmp ? tmp : "/tmp";
    std::string record = scratchParent + "/gv-test-record-XXXXXX";
    int fd = ::mkstemp(record.data());
    if (fd < 0) {
        std::fprintf(stderr, "gv_test_runner: cannot make a record file in %s: %s\n",
                     tmp && *tmp ? tmp : "/tmp", std::strerror(errno));
        return 1;
    }
    ::close(fd);

    struct sigaction sa {};
    sa.sa_handler = Forward;
    ::sigemptyset(&sa.sa_mask);
    for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGQUIT})
        ::sigaction(sig, &sa, nullptr);

    std::map<std::string, std::string> outcome; // case -> passed, failed, skipped, crashed (...)
    std::vector<std::string> planned;           // the first process's plan, in its order
    std::vector<std::string> crashes;           // "Case (why)"
    std::vector<std::string> hangs;             // the cases (or set-ups) ended for a hang
    std::vector<std::string> notRun;
    std::vector<std::vector<std::string>> batches; // the reruns still to make
    bool bad = false;
    bool firstRun = true;
    int processes = 0;
    // One filter stays well under the kernel's limit on one argument (128 KiB).
    const size_t filterLimit = 100000;

    while (firstRun || !batches.empty()) {
        std::vector<std::string> runArgs = firstRun ? args : kept;
        std::vector<std::string> batch;
        if (!firstRun) {
            batch = std::move(batches.back());
            batches.pop_back();
            std::string filter = "--gtest_filter=";
            for (size_t i = 0; i < batch.size(); ++i)
                filter += (i ? ":" : "") + batch[i];
            runArgs.push_back(filter);
        }
        const Ending ending = RunOnce(runArgs, record, !firstRun, limit);
        const int status = ending.status;
        ++processes;
        // The test main's scratch folder (TestMain.cpp), which a process that died or hung
        // could not remove.
        if (ending.pid > 0) {
            std::error_code ec;
            std::filesystem::remove_all(std::filesystem::path(scratchParent) / ("gvtest-" + std::to_string(ending.pid)), ec);
        }
        if (status == -1) {
            bad = true;
            break;
        }
        Record r = ReadRecord(record);
        if (firstRun)
            planned = r.plan;
        // What this process owed: a rerun its batch, unless it died before it planned.
        std::vector<std::string> owed = r.plan;
        if (!batch.empty() && r.plan.empty()) {
            owed = batch;
        } else if (!batch.empty()) {
            // A name the filter did not find would otherwise be lost without a word.
            std::set<std::string> inPlan(r.plan.begin(), r.plan.end());
            for (auto& c : batch)
                if (!inPlan.count(c)) {
                    std::printf("%s: %s did not run again by its name\n", name.c_str(), c.c_str());
                    notRun.push_back(c);
                    bad = true;
                }
        }
        firstRun = false;
        for (auto& e : r.ended)
            outcome[e.first] = e.second;
        bool wellEnded = !ending.hung && WIFEXITED(status) && r.openCase.empty();
        std::vector<std::string> left;
        for (auto& c : owed)
            if (!r.ended.count(c) && c != r.openCase)
                left.push_back(c);
        if (wellEnded && left.empty()) {
            int code = WEXITSTATUS(status);
            bool failed = false;
            for (auto& e : r.ended)
                failed = failed || e.second == "failed";
            // gtest's own 1 for a failed case; anything else (a leak report at exit, a check
            // of the test main's) is said here, as gtest's summary does not.
            if (code != 0 && !failed)
                std::printf("%s: %s after its last case\n", name.c_str(), Why(status).c_str());
            bad = bad || code != 0;
            continue;
        }
        bad = true;
        std::string why = Why(status);
        if (g_stopSignal && !ending.hung) {
            // Interrupted or timed out by ctest: no crash of the case's own.
            std::printf("%s: stopped by %s%s%s\n", name.c_str(), SignalName(g_stopSignal).c_str(),
                        r.openCase.empty() ? "" : " in ", r.openCase.c_str());
            std::fflush(stdout);
            break;
        }
        bool dropped = false;
        const std::string hang = "hung: no end after " + std::to_string(limit) + " s";
        if (!r.openCase.empty()) {
            if (ending.hung) {
                std::printf("%s: %s %s\n", name.c_str(), r.openCase.c_str(), hang.c_str());
                outcome[r.openCase] = "hung";
                hangs.push_back(r.openCase);
            } else {
                std::printf("%s: %s crashed (%s)\n", name.c_str(), r.openCase.c_str(), why.c_str());
                outcome[r.openCase] = "crashed";
                crashes.push_back(r.openCase + " (" + why + ")");
            }
        } else if (!r.openSuite.empty()) {
            bool reached = false;
            for (auto& c : r.started)
                reached = reached || c.rfind(r.openSuite + ".", 0) == 0;
            const char* part = reached ? "tear-down" : "set-up";
            if (ending.hung) {
                std::printf("%s: %s's %s %s\n", name.c_str(), r.openSuite.c_str(), part, hang.c_str());
                hangs.push_back(r.openSuite + "'s " + part);
            } else {
                std::printf("%s: %s's %s crashed (%s)\n", name.c_str(), r.openSuite.c_str(), part, why.c_str());
                crashes.push_back(r.openSuite + "'s " + part + " (" + why + ")");
            }
            // Its cases would die again in the same set-up: they are not run.
            std::vector<std::string> others;
            for (auto& c : left)
                (c.rfind(r.openSuite + ".", 0) == 0 ? notRun : others).push_back(c);
            dropped = others.size() < left.size();
            left = others;
        } else {
            const char* when = r.started.empty() ? "before its first case"
                               : left.empty()    ? "after its last case"
                                                 : "between its cases";
            if (ending.hung) {
                std::printf("%s: %s %s\n", name.c_str(), when, hang.c_str());
                hangs.push_back(when);
            } else {
                std::printf("%s: crashed %s (%s)\n", name.c_str(), when, why.c_str());
                crashes.push_back(std::string(when) + " (" + why + ")");
            }
        }
        // A process that started no case (and whose dying suite is left out) would only die
        // the same way again.
        if (r.started.empty() && !dropped) {
            notRun.insert(notRun.end(), left.begin(), left.end());
            for (auto& b : batches)
                notRun.insert(notRun.end(), b.begin(), b.end());
            batches.clear();
            continue;
        }
        std::vector<std::string> chunk;
        size_t length = 0;
        for (auto& c : left) {
            if (!chunk.empty() && length + c.size() + 1 > filterLimit) {
                batches.insert(batches.begin(), std::move(chunk));
                chunk.clear();
                length = 0;
            }
            chunk.push_back(c);
            length += c.size() + 1;
        }
        if (!chunk.empty())
            batches.insert(batches.begin(), std::move(chunk));
        if (!left.empty())
            std::printf("%s: running the %zu cases it had not reached in a new process\n", name.c_str(), left.size());
        std::fflush(stdout);
    }
    ::unlink(record.c_str());

    if (!g_stopSignal && (processes > 1 || !notRun.empty() || !crashes.empty() || !hangs.empty())) {
        std::vector<std::string> failed;
        size_t passed = 0;
        for (auto& c : planned) {
            auto it = outcome.find(c);
            if (it == outcome.end())
                continue;
            if (it->second == "failed")
                failed.push_back(c);
            else if (it->second != "crashed" && it->second != "hung")
                ++passed;
        }
        std::printf("%s: %zu of %zu cases passed in %d process%s", name.c_str(), passed, planned.size(), processes,
                    processes == 1 ? "" : "es");
        if (!crashes.empty())
            std::printf("; crashed: %s", Join(crashes).c_str());
        if (!hangs.empty())
            std::printf("; hung: %s", Join(hangs).c_str());
        if (!failed.empty())
            std::printf("; failed: %s", Join(failed).c_str());
        if (!notRun.empty())
            std::printf("; not run: %s", Join(notRun).c_str());
        std::printf("\n");
    }
    std::fflush(stdout);
    if (g_stopSignal) {
        ::signal(g_stopSignal, SIG_DFL);
        ::raise(g_stopSignal);
    }
    return bad ? 1 : 0;
}
