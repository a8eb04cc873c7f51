// gv_test_runner [--program] [--case-limit=SECONDS] [--run-limit=SECONDS] PROGRAM [ARGUMENTS...]:
// runs a GoogleTest executable of the project (its main is tests/support/TestMain.cpp) as
// ctest's command. On the green path it is one process as before; when the process dies inside
// a case (a signal, abort(), a sanitizer's report, exit()), or a case (or a suite's set-up) goes
// on past the case limit without an end, the case is named in one line, a hung process is
// ended, and the cases the process had not reached run in a new process, so a crash or a hang
// costs one case; a second case of the same suite that hangs gives up the suite's other cases
// (a shared set-up that never ends). The executable records its planned cases and each case's
// start and end in the file GV_TEST_RECORD names; the case limit counts from the record's last
// event (0: no limit). The run limit holds the whole run, every process, under ctest's own;
// GV_TEST_TIMEOUT (ctest's limit on the test, where the test sets one) lowers it to end the run
// before ctest would.
// What a test process leaves running when it ends (in its process group, or moved out of it:
// the runner is a child subreaper) is named at once, asked to stop (SIGTERM), killed if it has
// not ended within a second, and fails the run; what is on its way out already (killed,
// exiting) is only waited for.
// --program runs a program that is no unit-test executable (the game, gv_play, a script) for
// its leftovers and the run limit alone, passing its exit status on.
// Exit code: 0 when every case passed (or was skipped) and every process ended well, else 1;
// 2 on a wrong start (an option it does not know, no program).
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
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
    // Each case's start and end on the boot clock (ns; -1 unknown), in the order they ran: to
    // tell which case a leftover process was started in.
    struct Span {
        std::string name;
        long long start = -1, end = -1;
        long long lastPid = -1; // the last process id handed out as it started
    };
    std::vector<Span> spans;
};

// The tab-separated fields of a record line's rest.
std::vector<std::string> Fields(const std::string& rest)
{
    std::vector<std::string> f;
    size_t at = 0;
    for (;;) {
        const size_t tab = rest.find('\t', at);
        f.push_back(rest.substr(at, tab == std::string::npos ? std::string::npos : tab - at));
        if (tab == std::string::npos)
            return f;
        at = tab + 1;
    }
}

long long Number(const std::vector<std::string>& f, size_t i)
{
    return i < f.size() && !f[i].empty() ? std::atoll(f[i].c_str()) : -1;
}

Record ReadRecord(const std::string& path)
{
    Record r;
    FILE* f = std::fopen(path.c_str(), "r");
    if (!f)
        return r;
    std::string line;
    auto take = [&]() {
        size_t tab = line.find('\t');
        std::string kind = line.substr(0, tab);
        std::string rest = tab == std::string::npos ? "" : line.substr(tab + 1);
        if (kind == "plan") {
            r.plan.push_back(rest);
        } else if (kind == "start") {
            // start <case> [<boot ns> [<last process id>]]
            const std::vector<std::string> f = Fields(rest);
            r.started.insert(f[0]);
            r.openCase = f[0];
            r.spans.push_back({f[0], Number(f, 1), -1, Number(f, 2)});
        } else if (kind == "end") {
            // end <case> [<how> [<boot ns>]]
            const std::vector<std::string> f = Fields(rest);
            const std::string& name = f[0];
            r.ended[name] = f.size() > 1 ? f[1] : "passed";
            if (!r.spans.empty() && r.spans.back().name == name)
                r.spans.back().end = Number(f, 2);
            if (r.openCase == name)
                r.openCase.clear();
        } else if (kind == "suite") {
            r.openSuite = rest;
        } else if (kind == "suite-end") {
            r.openSuite.clear();
        }
        line.clear();
    };
    // Read whole, then split: a shard's record holds thousands of lines.
    std::string text;
    char buf[65536];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;)
        text.append(buf, n);
    std::fclose(f);
    for (size_t at = 0, eol; (eol = text.find('\n', at)) != std::string::npos; at = eol + 1) {
        line.assign(text, at, eol - at);
        take();
    }
    // A line the process was cut off in the middle of is no event.
    return r;
}

// A process found alive after the test process ended.
struct Leftover {
    pid_t pid = 0;
    long long startNs = -1; // on the boot clock
    std::string command;
    pid_t pgrp = 0;
    bool dying = false;      // exiting, a fatal signal pending, or its input ended: on its way out
    bool inputEnded = false; // its input is a pipe no process of the test's writes to
};

// How a process ended: its wait status, and whether the runner ended it for a hang.
struct Ending {
    int status = -1; // -1: it could not be started
    bool hung = false;
    bool pastRunLimit = false; // ended as the whole run's limit passed
    pid_t pid = 0;
    std::vector<Leftover> leftovers; // found alive after it, and ended
    std::vector<pid_t> killed;       // of those, what did not stop when asked
    bool stuck = false;              // something of its own did not end within the run's limit
};

struct ProcInfo {
    pid_t ppid = 0, pgrp = 0;
    char state = '?';
    unsigned long long flags = 0;
    long long startTicks = -1;
};

// /proc/<pid>/stat: the name in parentheses may hold blanks and parentheses itself.
bool ReadProcStat(pid_t pid, ProcInfo& info)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/stat", int(pid));
    FILE* f = std::fopen(path, "r");
    if (!f)
        return false;
    char buf[1024];
    const size_t n = std::fread(buf, 1, sizeof buf - 1, f);
    std::fclose(f);
    buf[n] = 0;
    const char* close = std::strrchr(buf, ')');
    if (!close)
        return false;
    // After the name: state ppid pgrp session tty tpgid flags minflt cminflt majflt cmajflt
    // utime stime cutime cstime priority nice threads itrealvalue starttime.
    const char* at = close + 1;
    while (*at == ' ')
        ++at;
    const char state = *at ? *at++ : '?';
    long long fields[19] = {};
    for (long long& field : fields) {
        char* end = nullptr;
        field = std::strtoll(at, &end, 10);
        if (end == at)
            return false;
        at = end;
    }
    info.state = state;
    info.ppid = pid_t(fields[0]);
    info.pgrp = pid_t(fields[1]);
    info.flags = static_cast<unsigned long long>(fields[5]);
    info.startTicks = fields[18];
    return true;
}

// A process on its way out: the kernel is ending it (PF_EXITING), or a signal that ends it is
// pending (SIGKILL, or one it neither catches, blocks nor ignores whose default ends it), as
// when the test killed a helper and ended before the helper did.
bool Dying(pid_t pid, const ProcInfo& info)
{
    constexpr unsigned long long kExiting = 0x4;
    if (info.flags & kExiting)
        return true;
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/status", int(pid));
    FILE* f = std::fopen(path, "r");
    if (!f)
        return true; // gone already
    unsigned long long pending = 0, blocked = 0, ignored = 0, caught = 0;
    char line[256];
    while (std::fgets(line, sizeof line, f)) {
        unsigned long long mask = 0;
        if (std::sscanf(line, "SigPnd: %llx", &mask) == 1 || std::sscanf(line, "ShdPnd: %llx", &mask) == 1)
            pending |= mask;
        else if (std::sscanf(line, "SigBlk: %llx", &mask) == 1)
            blocked = mask;
        else if (std::sscanf(line, "SigIgn: %llx", &mask) == 1)
            ignored = mask;
        else if (std::sscanf(line, "SigCgt: %llx", &mask) == 1)
            caught = mask;
    }
    std::fclose(f);
    auto bit = [](int sig) { return 1ULL << (sig - 1); };
    if (pending & bit(SIGKILL))
        return true;
    // The signals whose default is to go on (or to stop) end nothing.
    unsigned long long harmless = bit(SIGCHLD) | bit(SIGCONT) | bit(SIGSTOP) | bit(SIGTSTP) | bit(SIGTTIN) |
                                  bit(SIGTTOU) | bit(SIGURG) | bit(SIGWINCH);
    return (pending & ~blocked & ~ignored & ~caught & ~harmless & 0xffffffffULL) != 0;
}

std::string CommandOf(pid_t pid)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/cmdline", int(pid));
    std::string cmd;
    if (FILE* f = std::fopen(path, "r")) {
        int c;
        while ((c = std::fgetc(f)) != EOF && cmd.size() < 200)
            cmd += c ? char(c) : ' ';
        std::fclose(f);
    }
    while (!cmd.empty() && cmd.back() == ' ')
        cmd.pop_back();
    if (cmd.empty()) {
        std::snprintf(path, sizeof path, "/proc/%d/comm", int(pid));
        if (FILE* f = std::fopen(path, "r")) {
            char name[64] = {};
            if (std::fgets(name, sizeof name, f))
                cmd = "[" + std::string(name, std::strcspn(name, "\n")) + "]";
            std::fclose(f);
        }
    }
    return cmd;
}

// Reaps the runner's ended children (a subreaper inherits what the test process left); the
// test process's own status, if it is among them, goes to `status`.
void ReapChildren(pid_t testPid, int* status, bool* testEnded)
{
    int st = 0;
    pid_t got;
    while ((got = ::waitpid(-1, &st, WNOHANG)) > 0)
        if (got == testPid && status) {
            *status = st;
            *testEnded = true;
        }
}

// What /proc/<pid>/fd/<fd> links to ("pipe:[123]"), "" when it cannot be read.
std::string FdTarget(pid_t pid, int fd)
{
    char path[64], target[128];
    std::snprintf(path, sizeof path, "/proc/%d/fd/%d", int(pid), fd);
    const ssize_t n = ::readlink(path, target, sizeof target - 1);
    return n > 0 ? std::string(target, size_t(n)) : std::string();
}

// Whether `pid` holds the pipe `pipe` open for writing.
bool WritesTo(pid_t pid, const std::string& pipe)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/fd", int(pid));
    DIR* d = ::opendir(path);
    if (!d)
        return false;
    bool writes = false;
    while (dirent* e = ::readdir(d)) {
        char* end = nullptr;
        const long fd = std::strtol(e->d_name, &end, 10);
        if (!end || *end || fd < 0 || FdTarget(pid, int(fd)) != pipe)
            continue;
        char info[64];
        std::snprintf(info, sizeof info, "/proc/%d/fdinfo/%ld", int(pid), fd);
        if (FILE* f = std::fopen(info, "r")) {
            char line[128];
            unsigned flags = 0;
            while (std::fgets(line, sizeof line, f))
                if (std::sscanf(line, "flags: %o", &flags) == 1)
                    writes = writes || (flags & O_ACCMODE) != O_RDONLY;
            std::fclose(f);
        }
    }
    ::closedir(d);
    return writes;
}

// The live processes the test process (group `group`) left: those of its group, and the
// runner's other descendants, which the subreaper took on when their parents ended.
std::vector<Leftover> FindLeftovers(pid_t group)
{
    std::vector<Leftover> found;
    const pid_t self = ::getpid();
    // Cheap on the green path: no child of the runner's and nothing in the group.
    const bool groupGone = ::kill(-group, 0) != 0 && errno == ESRCH;
    siginfo_t info{};
    const bool noChildren = ::waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) < 0 && errno == ECHILD;
    if (groupGone && noChildren)
        return found;
    std::map<pid_t, ProcInfo> procs;
    if (DIR* d = ::opendir("/proc")) {
        while (dirent* e = ::readdir(d)) {
            char* end = nullptr;
            const long pid = std::strtol(e->d_name, &end, 10);
            if (!end || *end || pid <= 0)
                continue;
            ProcInfo info;
            if (ReadProcStat(pid_t(pid), info))
                procs[pid_t(pid)] = info;
        }
        ::closedir(d);
    }
    const long ticks = ::sysconf(_SC_CLK_TCK) > 0 ? ::sysconf(_SC_CLK_TCK) : 100;
    for (auto& [pid, info] : procs) {
        if (pid == self || info.state == 'Z' || info.state == 'X')
            continue;
        bool ours = info.pgrp == group;
        for (pid_t up = info.ppid, steps = 0; !ours && up > 1 && steps < 64; ++steps) {
            if (up == self) {
                ours = true;
                break;
            }
            auto it = procs.find(up);
            if (it == procs.end())
                break;
            up = it->second.ppid;
        }
        if (ours) {
            const std::string command = CommandOf(pid);
            // No command line: it let go of its memory on its way out since its state was read
            // (or is in the middle of an exec: then it is not exiting).
            ProcInfo now = info;
            if ((command.empty() || command[0] == '[') && !ReadProcStat(pid, now))
                continue; // gone
            const bool exiting = now.state == 'Z' || now.state == 'X';
            found.push_back({pid, info.startTicks < 0 ? -1 : info.startTicks * (1000000000LL / ticks), command,
                             info.pgrp, exiting || Dying(pid, now)});
        }
    }
    // A process whose input is a pipe nothing of the test's writes to any more sees its end at
    // its next read (the sanitizer runtime's symbolizer, which the test process fed): on its way
    // out too. A pipe the runner's own input is comes from outside the test.
    const std::string ownInput = FdTarget(self, 0);
    for (Leftover& l : found) {
        const std::string input = FdTarget(l.pid, 0);
        if (l.dying || input.rfind("pipe:", 0) != 0 || input == ownInput)
            continue;
        bool written = false;
        for (const Leftover& other : found)
            written = written || (other.pid != l.pid && WritesTo(other.pid, input));
        l.dying = l.inputEnded = !written;
    }
    return found;
}

using Clock = std::chrono::steady_clock;

// How long what a test process left has to end when asked to: an Xvfb or a game that takes
// SIGTERM as a quit request ends within it; the wait ends at the last one's end.
constexpr std::chrono::milliseconds kStopGrace{1000};
// How long the killed have to be gone once the run's limit has passed.
constexpr std::chrono::seconds kKillGrace{5};

// A hung test process is killed; what its group holds besides (a server the case started) is
// asked to stop, to tidy up after itself, and killed after the grace.
void EndHung(pid_t pid)
{
    ::kill(pid, SIGKILL);
    ::kill(-pid, SIGTERM);
}

// A descriptor that turns readable as the process ends, child or not (pidfd_open, Linux 5.3);
// -1 where the kernel has none.
int PidFd(pid_t pid)
{
#ifdef SYS_pidfd_open
    return int(::syscall(SYS_pidfd_open, pid, 0));
#else
    (void)pid;
    errno = ENOSYS;
    return -1;
#endif
}

bool Alive(pid_t pid)
{
    ProcInfo info;
    return ReadProcStat(pid, info) && info.state != 'Z' && info.state != 'X';
}

// Waits until each of `pids` has ended (the runner's own children reaped as they do), or until
// `until`; returns those still alive. Each end is an event: its pidfd, else (an older kernel)
// a child's SIGCHLD or a short look at /proc.
std::vector<pid_t> WaitForEnds(const std::vector<pid_t>& pids, Clock::time_point until, const sigset_t& chld)
{
    std::vector<pollfd> fds;
    std::vector<pid_t> watched, unwatched;
    for (pid_t p : pids) {
        const int fd = PidFd(p);
        if (fd >= 0) {
            fds.push_back({fd, POLLIN, 0});
            watched.push_back(p);
        } else if (errno != ESRCH) {
            unwatched.push_back(p);
        }
    }
    for (;;) {
        ReapChildren(0, nullptr, nullptr);
        for (size_t i = fds.size(); i-- > 0;)
            if (fds[i].revents) {
                ::close(fds[i].fd);
                fds.erase(fds.begin() + i);
                watched.erase(watched.begin() + i);
            }
        unwatched.erase(std::remove_if(unwatched.begin(), unwatched.end(), [](pid_t p) { return !Alive(p); }),
                        unwatched.end());
        const Clock::time_point now = Clock::now();
        if ((fds.empty() && unwatched.empty()) || now >= until)
            break;
        long long ms = until == Clock::time_point::max()
                           ? 1000
                           : std::chrono::duration_cast<std::chrono::milliseconds>(until - now).count() + 1;
        ms = std::min(ms, unwatched.empty() ? 1000LL : 20LL);
        if (!fds.empty()) {
            ::poll(fds.data(), fds.size(), int(ms));
        } else {
            const timespec wait{time_t(ms / 1000), long(ms % 1000) * 1000000L};
            ::sigtimedwait(&chld, nullptr, &wait);
        }
    }
    for (const pollfd& f : fds)
        ::close(f.fd);
    watched.insert(watched.end(), unwatched.begin(), unwatched.end());
    return watched;
}

// The size of the record file, which grows at every event of the process.
off_t RecordSize(const std::string& record)
{
    struct stat st;
    return ::stat(record.c_str(), &st) == 0 ? st.st_size : -1;
}

// Runs the executable once. With a limit, a process whose record has not grown for that many
// seconds is ended (its whole process group: programs a case started go too). `named` is told
// what the process left running as soon as its end is seen, before any is asked to stop.
Ending RunOnce(const std::vector<std::string>& args, const std::string& record, bool rerun, int limit,
               std::chrono::steady_clock::time_point deadline,
               const std::function<void(const std::vector<Leftover>&)>& named)
{
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t parent = ::getpid();
    // The test's environment, made before the child is: a vforked child only makes system calls.
    const std::string recordVar = "GV_TEST_RECORD=" + record;
    std::vector<char*> envp;
    for (char** e = environ; *e; ++e) {
        const std::string_view var(*e);
        auto is = [&](std::string_view name) { return var.substr(0, name.size() + 1) == std::string(name) + "="; };
        // The rerun names its cases, which are of this process's shard already.
        if (is("GV_TEST_RECORD") ||
            (rerun && (is("GTEST_FILTER") || is("GTEST_TOTAL_SHARDS") || is("GTEST_SHARD_INDEX"))))
            continue;
        envp.push_back(*e);
    }
    if (!record.empty())
        envp.push_back(const_cast<char*>(recordVar.c_str()));
    envp.push_back(nullptr);
    // Its end is waited for with a timeout: SIGCHLD is taken by sigtimedwait, not delivered.
    sigset_t chld, before;
    ::sigemptyset(&chld);
    ::sigaddset(&chld, SIGCHLD);
    ::sigprocmask(SIG_BLOCK, &chld, &before);
    Ending ending;
    // vfork: in front of every test, a copy of the runner's pages for a child that only
    // execs would be the runner's dearest step. The child shares the runner's memory until
    // then: it says why it could not start through `startErrno`.
    volatile int startErrno = 0;
    pid_t pid = ::vfork();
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
        ::execvpe(argv[0], argv.data(), envp.data());
        startErrno = errno;
        ::_exit(127);
    }
    if (startErrno)
        std::fprintf(stderr, "gv_test_runner: cannot run %s: %s\n", argv[0], std::strerror(startErrno));
    // The runner goes on once the child has exec'd (or ended): its group is made already, for
    // a signal forwarded at once to find.
    ending.pid = pid;
    g_child = pid;
    if (g_stopSignal)
        ::kill(-pid, g_stopSignal);
    off_t size = RecordSize(record);
    Clock::time_point lastEvent = Clock::now();
    int status = 0;
    for (;;) {
        bool ended = false;
        ReapChildren(pid, &status, &ended);
        if (ended)
            break;
        if (::kill(pid, 0) != 0 && errno == ESRCH) {
            std::fprintf(stderr, "gv_test_runner: the test process %d is gone unseen\n", int(pid));
            status = -1;
            break;
        }
        if (!ending.hung && Clock::now() >= deadline) {
            ending.hung = ending.pastRunLimit = true;
            EndHung(pid);
        }
        if (limit > 0 && !ending.hung) {
            const off_t now = RecordSize(record);
            if (now != size) {
                size = now;
                lastEvent = Clock::now();
            } else if (Clock::now() - lastEvent >= std::chrono::seconds(limit)) {
                ending.hung = true;
                EndHung(pid);
            }
        }
        // Wakes at the child's end, at a forwarded signal, or after a second to look again.
        timespec second{1, 0};
        ::sigtimedwait(&chld, nullptr, &second);
    }
    // What is alive as the test process has ended is left running, but for what is on its way
    // out already (a helper the test killed, exiting) and the group of a hung process the
    // runner ended: it is named at once and asked to stop (SIGTERM: an Xvfb removes its lock
    // and socket), and each is waited for to its end, for a moment at most; then killed.
    const std::vector<Leftover> found = FindLeftovers(pid);
    std::vector<pid_t> stopping;
    for (const Leftover& l : found) {
        if (!l.dying && !(ending.hung && l.pgrp == pid))
            ending.leftovers.push_back(l);
        stopping.push_back(l.pid);
    }
    if (!ending.leftovers.empty() && named)
        named(ending.leftovers);
    for (const Leftover& l : found)
        if (!l.dying)
            ::kill(l.pid, SIGTERM);
    // The grace holds past the run's limit too: the runner ends its run well before ctest would.
    const std::vector<pid_t> unheeded = WaitForEnds(stopping, Clock::now() + kStopGrace, chld);
    // What looked on its way out and is still there after the grace was left running all the
    // same: named now.
    std::vector<Leftover> late;
    for (const Leftover& l : found)
        if (l.inputEnded && std::find(unheeded.begin(), unheeded.end(), l.pid) != unheeded.end())
            late.push_back(l);
    if (!late.empty() && named)
        named(late);
    ending.leftovers.insert(ending.leftovers.end(), late.begin(), late.end());
    for (const Leftover& l : ending.leftovers)
        if (std::find(unheeded.begin(), unheeded.end(), l.pid) != unheeded.end())
            ending.killed.push_back(l.pid);
    // Killed and reaped (a hung case's helpers with them), not left to init as zombies: until
    // nothing of the test's is left, or the run's limit passes (a process that never leaves
    // the kernel; a few seconds more when it has passed already). What a leftover started in
    // the meantime goes too.
    const Clock::time_point killBound = std::max(deadline, Clock::now() + kKillGrace);
    for (;;) {
        ReapChildren(0, nullptr, nullptr);
        const std::vector<Leftover> still = FindLeftovers(pid);
        const bool groupGone = ::kill(-pid, 0) != 0;
        if (still.empty() && groupGone)
            break;
        if (Clock::now() >= killBound) {
            std::string pids;
            for (const Leftover& l : still)
                pids += " " + std::to_string(l.pid);
            std::fprintf(stderr, "gv_test_runner: what the test process %d left does not end:%s\n", int(pid),
                         pids.c_str());
            ending.stuck = true;
            break;
        }
        std::vector<pid_t> killed;
        for (const Leftover& l : still) {
            ::kill(l.pid, SIGKILL);
            killed.push_back(l.pid);
        }
        if (!groupGone)
            ::kill(-pid, SIGKILL);
        if (killed.empty()) {
            // Only a zombie of the group's, whose parent reaps it.
            timespec pause{0, 20000000};
            ::sigtimedwait(&chld, nullptr, &pause);
        }
        WaitForEnds(killed, killBound, chld);
    }
    g_child = 0;
    ::sigprocmask(SIG_SETMASK, &before, nullptr);
    ending.status = status;
    return ending;
}

// The case a process was started in, "" when none is known: by its id, which came after the
// last one handed out as that case started and before the next case's (while the ids the
// record holds only grow: they did not wrap), else by its start time (to the kernel's tick,
// which several short cases may share).
std::string StartedIn(const Record& r, const Leftover& process)
{
    const long hz = ::sysconf(_SC_CLK_TCK) > 0 ? ::sysconf(_SC_CLK_TCK) : 100;
    const long long tick = 1000000000LL / hz;
    const long long ns = process.startNs;
    bool growing = !r.spans.empty();
    for (size_t i = 0; i < r.spans.size() && growing; ++i)
        growing = r.spans[i].lastPid >= 0 && (i == 0 || r.spans[i].lastPid >= r.spans[i - 1].lastPid);
    if (growing && process.pid > r.spans.front().lastPid) {
        size_t i = r.spans.size() - 1;
        while (r.spans[i].lastPid >= process.pid)
            --i;
        // Ids that wrapped since the last case began would agree by chance: the times must too.
        const bool after = r.spans[i].start < 0 || ns < 0 || r.spans[i].start < ns + tick;
        const bool before = i + 1 == r.spans.size() || r.spans[i + 1].start < 0 || ns < 0 || ns < r.spans[i + 1].start;
        if (after && before)
            return r.spans[i].name;
    }
    if (ns < 0)
        return "";
    std::vector<std::string> in;
    for (const Record::Span& s : r.spans)
        if (s.start >= 0 && s.start < ns + tick && (s.end < 0 || s.end >= ns))
            in.push_back(s.name);
    std::string named;
    for (auto& n : in)
        named += (named.empty() ? "" : " or ") + n;
    return named;
}

std::string Join(const std::vector<std::string>& names)
{
    std::string s;
    for (auto& n : names)
        s += (s.empty() ? "" : ", ") + n;
    return s;
}

// Names what was left running and did not stop when asked within the grace: killed.
void SayKilled(const std::string& prefix, const Ending& ending)
{
    for (pid_t p : ending.killed)
        std::printf("%s: pid %d did not stop when asked: killed\n", prefix.c_str(), int(p));
    std::fflush(stdout);
}

// --program: one run of a program that is no unit-test executable (a script, the game, gv_play),
// for what it leaves running and the run's limit; its own exit status is passed on.
int RunProgram(const std::vector<std::string>& args, const std::string& name, int runLimit,
               std::chrono::steady_clock::time_point deadline)
{
    struct sigaction sa {};
    sa.sa_handler = Forward;
    ::sigemptyset(&sa.sa_mask);
    for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGQUIT})
        ::sigaction(sig, &sa, nullptr);
    const std::string prefix = "gv_test_runner: " + name;
    const Ending ending = RunOnce(args, "", false, 0, deadline, [&](const std::vector<Leftover>& left) {
        for (const Leftover& l : left)
            std::printf("%s: left running as it ended: pid %d (%s); asked to stop\n", prefix.c_str(), int(l.pid),
                        l.command.c_str());
        std::fflush(stdout);
    });
    if (ending.status == -1)
        return 1;
    SayKilled(prefix, ending);
    bool bad = !ending.leftovers.empty() || ending.stuck;
    if (ending.hung) {
        std::printf("gv_test_runner: %s: hung: the run's limit of %d s passed; ended\n", name.c_str(), runLimit);
        bad = true;
    }
    std::fflush(stdout);
    int sig = g_stopSignal;
    if (!sig && !ending.hung && WIFSIGNALED(ending.status))
        sig = WTERMSIG(ending.status);
    if (sig && !bad) {
        // Ended as the program was (a crash, ctest's interrupt), for whoever reads the status;
        // without a core of the runner's own.
        rlimit none{0, 0};
        ::setrlimit(RLIMIT_CORE, &none);
        ::signal(sig, SIG_DFL);
        sigset_t one;
        ::sigemptyset(&one);
        ::sigaddset(&one, sig);
        ::sigprocmask(SIG_UNBLOCK, &one, nullptr);
        ::raise(sig);
    }
    if (bad || sig)
        return 1;
    return WEXITSTATUS(ending.status);
}

// The runner's usage, for its help and for a line on a wrong start.
constexpr const char* kUsage = "gv_test_runner [--program] [--case-limit=SECONDS] [--run-limit=SECONDS] "
                               "[--default-run-limit=SECONDS] PROGRAM [ARGUMENTS...]";

// A wrong start: one line naming what is wrong, and the right form.
int Wrong(const std::string& what)
{
    std::fprintf(stderr, "gv_test_runner: %s (usage: %s)\n", what.c_str(), kUsage);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    int limit = 0, runLimit = 0, defaultRunLimit = 0;
    bool program = false;
    int first = 1;
    // The runner's options come before the program; any other word beginning "--" there is a
    // wrong (or mistyped) option, not a program to run.
    for (; first < argc; ++first) {
        const char* arg = argv[first];
        if (std::strcmp(arg, "--") == 0) {
            ++first;
            break;
        }
        if (std::strncmp(arg, "--", 2) != 0 && std::strcmp(arg, "-h") != 0)
            break;
        if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
            std::printf("usage: %s\n"
                        "Runs a GoogleTest executable of the project; a case that ends the process, or that\n"
                        "has no end after the case limit (0, the default: no limit), is named and the cases\n"
                        "after it run in a new process. Past the run limit (0: none) the whole run ends, the\n"
                        "case it was in named. GV_TEST_TIMEOUT (ctest's limit on the test) ends the run 10 s\n"
                        "before it: it lowers the run limit, and stands for the default run limit (which\n"
                        "holds where ctest's limit is not told). What a test process leaves running is named\n"
                        "at once, asked to stop (SIGTERM), killed if it has not ended a second later, and\n"
                        "fails the run.\n"
                        "--program runs any other program (a script, the game) for its leftovers and the run\n"
                        "limit alone: its exit status is the runner's, unless it left something running or\n"
                        "hung (then 1); each such line begins \"gv_test_runner: \".\n"
                        "Exit code: 0 when every case passed and nothing was left running, 1 otherwise, 2 on\n"
                        "a wrong start.\n",
                        kUsage);
            return 0;
        }
        if (std::strcmp(arg, "--program") == 0) {
            program = true;
            continue;
        }
        int* target = nullptr;
        const char* text = nullptr;
        for (auto [option, value] : {std::pair{"--case-limit=", &limit}, std::pair{"--run-limit=", &runLimit},
                                     std::pair{"--default-run-limit=", &defaultRunLimit}})
            if (std::strncmp(arg, option, std::strlen(option)) == 0) {
                target = value;
                text = arg + std::strlen(option);
            }
        if (!target)
            return Wrong(std::string("no option ") + arg);
        char* end = nullptr;
        const long value = std::strtol(text, &end, 10);
        if (end == text || *end || value < 0 || value > 86400)
            return Wrong(std::string(arg) + " is no count of seconds (0 to 86400)");
        *target = int(value);
    }
    if (first >= argc)
        return Wrong("no program to run");
    // A test with a ctest limit of its own (a case a folder runs by its executable's name, a
    // program's run) tells it: the runner ends the run 10 s before it (for the kills and its
    // lines), so it speaks first, and a program's own limit (gv_play's, 20 s before ctest's)
    // comes before the runner's. The default run limit is for a test whose limit is ctest's
    // default.
    int told = 0;
    if (const char* timeout = std::getenv("GV_TEST_TIMEOUT"); timeout && *timeout) {
        char* end = nullptr;
        const long value = std::strtol(timeout, &end, 10);
        if (end != timeout && (*end == 0 || *end == '.') && value > 0 && value <= 86400)
            told = int(std::max(1L, value - 10));
        else
            std::fprintf(stderr, "gv_test_runner: GV_TEST_TIMEOUT=%s is no count of seconds: left unused\n", timeout);
    }
    if (told > 0 && (runLimit == 0 || told < runLimit))
        runLimit = told;
    else if (told == 0 && runLimit == 0)
        runLimit = defaultRunLimit;
#ifdef __linux__
    // What a case starts and leaves behind comes to the runner when its parent ends, not to
    // init: the runner finds it, names it and ends it.
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
#endif
    const auto deadline = runLimit > 0 ? std::chrono::steady_clock::now() + std::chrono::seconds(runLimit)
                                       : std::chrono::steady_clock::time_point::max();
    std::string exe = argv[first];
    std::string name = exe.substr(exe.rfind('/') == std::string::npos ? 0 : exe.rfind('/') + 1);
    std::vector<std::string> args(argv + first, argv + argc);
    if (program)
        return RunProgram(args, name, runLimit, deadline);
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
    std::vector<std::string> leftRunning;          // "command (pid N, from Case)"
    std::map<std::string, int> hungInSuite;        // suite -> its cases that hung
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
        // What a process left is named as its end is seen, with the case it was started in.
        const Ending ending = RunOnce(runArgs, record, !firstRun, limit, deadline, [&](const std::vector<Leftover>& left) {
            const Record r = ReadRecord(record);
            for (const Leftover& l : left) {
                const std::string in = StartedIn(r, l);
                std::printf("%s: left running as its test process ended: pid %d (%s)%s; asked to stop\n", name.c_str(),
                            int(l.pid), l.command.c_str(), in.empty() ? "" : (", started in " + in).c_str());
                leftRunning.push_back(l.command + " (pid " + std::to_string(l.pid) + (in.empty() ? "" : ", from " + in) +
                                      ")");
            }
            std::fflush(stdout);
        });
        SayKilled(name, ending);
        bad = bad || !ending.leftovers.empty() || ending.stuck;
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
        const std::string hang = ending.pastRunLimit
                                     ? "hung: the run's limit of " + std::to_string(runLimit) + " s passed"
                                     : "hung: no end after " + std::to_string(limit) + " s";
        if (!r.openCase.empty()) {
            if (ending.hung) {
                outcome[r.openCase] = "hung";
                hangs.push_back(r.openCase);
                // A second case of one suite that hangs: what its cases share (a fixture's
                // set-up) hangs, and each case left would wait out the limit again.
                const std::string suite = r.openCase.substr(0, r.openCase.find('.'));
                if (++hungInSuite[suite] >= 2 && !ending.pastRunLimit) {
                    std::vector<std::string> others;
                    size_t given = 0;
                    auto give = [&](std::vector<std::string>& cases) {
                        std::vector<std::string> kept;
                        for (auto& c : cases)
                            if (c.rfind(suite + ".", 0) == 0) {
                                notRun.push_back(c);
                                ++given;
                            } else {
                                kept.push_back(c);
                            }
                        cases = std::move(kept);
                    };
                    give(left);
                    for (auto& b : batches)
                        give(b);
                    std::printf("%s: %s %s, the suite's second case to hang: its set-up (or what its cases share) "
                                "hangs, its %zu other cases are not run\n",
                                name.c_str(), r.openCase.c_str(), hang.c_str(), given);
                } else {
                    std::printf("%s: %s %s\n", name.c_str(), r.openCase.c_str(), hang.c_str());
                }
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
        // Past the run's limit nothing more runs: ctest's own limit, just above, would end the
        // runner without a word.
        if (ending.pastRunLimit) {
            const size_t before = notRun.size();
            notRun.insert(notRun.end(), left.begin(), left.end());
            for (auto& b : batches)
                notRun.insert(notRun.end(), b.begin(), b.end());
            batches.clear();
            if (notRun.size() > before)
                std::printf("%s: the run's limit of %d s passed: the %zu cases left are not run\n", name.c_str(),
                            runLimit, notRun.size() - before);
            continue;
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

    if (!g_stopSignal &&
        (processes > 1 || !notRun.empty() || !crashes.empty() || !hangs.empty() || !leftRunning.empty())) {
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
        if (!leftRunning.empty())
            std::printf("; left running: %s", Join(leftRunning).c_str());
        std::printf("\n");
    }
    std::fflush(stdout);
    if (g_stopSignal) {
        ::signal(g_stopSignal, SIG_DFL);
        ::raise(g_stopSignal);
    }
    return bad ? 1 : 0;
}
