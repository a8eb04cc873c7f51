// gv_play: plays play-through scripts given by path against a data folder, as the test
// suite does, so a tester can try a script of their own without building it in; and plays the
// game itself as a player who always takes the hint (the autoplayer), or wanders first (the
// soft-lock explorer).
//
//   gv_play --data DIR [--saves DIR] [--user DIR] [--reload-every N [--reload-part K/N]]
//           [--keep-saves DIR] [--max-resident-mib N] [--rest-scenes] [--verbose] SCRIPT...
//   gv_play --data DIR --finish chapter|story|bonus [--from SAVE] [--budget SECONDS] [SCRIPT...]
//   gv_play --data DIR --explore SAVES_DIR [--seeds A-B] [--detours N] [--match TEXT,...]
//           [--keep DIR] [--budget SECONDS]
//
// With --rest-scenes each script also lists the scenes it entered, marking those where the game
// came to rest while the script waited (where a restart lands and --keep-saves keeps a save),
// and fails ("FAIL name: no rest in ...") when a scene it entered has none.
// With --max-resident-mib the run also fails ("FAIL resident memory: ...") when the process's
// peak resident memory passed N MiB by the end of the last script.
//
// Prints one line a script ("PASS name" or "FAIL name:line: what went wrong"); the exit code
// is 0 when every script passed, 1 when one failed, 2 on a usage error. Profiles and saves go
// to --user, else to a new temporary folder removed at the end, on a signal (SIGTERM, SIGINT,
// SIGHUP) too, never to the player's own. Ended by such a signal, or past GV_PLAY_TIME_LIMIT
// seconds of the clock from its first script's first line (which exits 1), it prints why and
// its script's log so far.
// Every path is taken from the folder the command ran in. The harness deletes and replaces
// nothing it did not make: a --user or --keep-saves folder must be new or empty (a --user
// folder an earlier run made, which holds only the harness's folders and its mark
// "gv_play-user", is taken again; the mark lists what the runs made below those folders, and
// anything else there, or a file changed since, refuses the folder by name), and the explorer's
// failures go beside those of an earlier run in --keep. A path that names nothing, a folder not
// to be used or one that cannot be written in (a link to nothing) is refused with exit 2.
// --keep-saves copies the save at every change of scene into the folder. --reload-part K/N
// makes part K of N of a reload-anywhere run: its restarts only in every Nth scene entered.
// --finish plays from the end of each script (without one: from the prepared save of --from,
// else from a new game) to the goal: the end of the current chapter, of the main story, or the
// bonus chapter's credits.
// --explore takes each save of the folder the game wrote (those --keep-saves wrote; a
// prepared save put together by hand is skipped) and each seed: a
// detour of N random actions, then the autoplayer to the end of the chapter. Each failure
// prints the save, the seed and the detour, and keeps the save it started from and the one
// at the failure in --keep (default "explore-failures"); a summary ends the run.
#include "base/Options.h"
#include "platform/AtomicFile.h"
#include "platform/FileRead.h"
#include "tests/playthrough/Playthrough.h"

#include "game/GameStates.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <pthread.h>
#include <set>
#include <sstream>
#include <string>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A script is a page of text; a device, a folder or a huge file under its name is refused.
std::string ReadScript(const std::string& path, std::string& out)
{
    constexpr uint64_t kMaxScriptBytes = 4u << 20;
    const platform::FileReadResult r = platform::ReadRegularFile(path, out, kMaxScriptBytes);
    return r == platform::FileReadResult::Ok ? std::string() : platform::DescribeFileRead(r, kMaxScriptBytes);
}

// "Screen_51" out of a failure text, "?" when it names none.
std::string SceneOf(const std::string& failure)
{
    const size_t at = failure.find("Screen_");
    if (at == std::string::npos)
        return "?";
    size_t end = at + 7;
    while (end < failure.size() && std::isalnum(static_cast<unsigned char>(failure[end])))
        ++end;
    return failure.substr(at, end - at);
}

// The folders the harness makes in its user folder, one a kind the game asks for, and the
// mark that says the folder is the harness's (so a later run may empty it again).
constexpr const char* kUserFolders[][2] = {{"GV_USER_DATA_DIR", "userdata"}, {"GV_DOCUMENTS_DIR", "documents"},
                                           {"GV_CONFIG_DIR", "config"}, {"HOME", "home"}};
constexpr const char* kUserMark = "gv_play-user";

// What the harness made below its folders in a user folder, by the path relative to it: the
// kind ('d' folder, 'f' file, 'l' link, 'o' other) and, but for a folder, size and time of the
// last change, so that a file of someone else's put there, or one of its own changed since,
// is told from it.
struct MadeEntry {
    char kind = 'o';
    long long size = 0;
    long long changedNs = 0;
    bool operator==(const MadeEntry&) const = default;
};
using MadeList = std::map<std::string, MadeEntry>;

// Everything below the harness's folders of the user folder (links are not followed). False
// and `why` when a folder cannot be read or is not a plain folder.
bool ListUserFiles(const fs::path& root, MadeList& out, std::string& why)
{
    out.clear();
    for (auto& f : kUserFolders) {
        const fs::path top = root / f[1];
        std::error_code ec;
        const fs::file_status st = fs::symlink_status(top, ec);
        if (!fs::exists(st))
            continue;
        if (!fs::is_directory(st)) {
            why = top.string() + " is not a folder";
            return false;
        }
        for (fs::recursive_directory_iterator it(top, ec), end; !ec && it != end; it.increment(ec)) {
            struct stat info {};
            if (::lstat(it->path().c_str(), &info) != 0) {
                if (errno == ENOENT)
                    continue; // gone since it was listed (a temporary file renamed over its target)
                why = it->path().string() + " cannot be looked at: " + std::strerror(errno);
                return false;
            }
            MadeEntry e;
            e.kind = S_ISDIR(info.st_mode) ? 'd' : S_ISREG(info.st_mode) ? 'f' : S_ISLNK(info.st_mode) ? 'l' : 'o';
            if (e.kind != 'd') {
                e.size = info.st_size;
                e.changedNs = info.st_mtim.tv_sec * 1000000000LL + info.st_mtim.tv_nsec;
            }
            out[it->path().lexically_relative(root).string()] = e;
        }
        if (ec) {
            why = top.string() + " cannot be read: " + ec.message();
            return false;
        }
    }
    return true;
}

constexpr const char* kMarkHeading =
    "gv_play's user folder: at each script it deletes the files listed here, which it made, and nothing else";

// The mark's list of what the harness made (empty for a mark without one).
MadeList ReadMark(const fs::path& root)
{
    MadeList made;
    std::string text;
    if (!ReadScript((root / kUserMark).string(), text).empty())
        return made;
    std::istringstream in(text);
    std::string line;
    std::getline(in, line);
    if (line != kMarkHeading)
        return made;
    while (std::getline(in, line)) {
        std::istringstream ls(line);
        MadeEntry e;
        std::string name;
        if (ls >> e.kind >> e.size >> e.changedNs && ls.get() == ' ' && std::getline(ls, name) && !name.empty())
            made[name] = e;
    }
    return made;
}

bool WriteMark(const fs::path& root, const MadeList& made)
{
    std::string text = std::string(kMarkHeading) + "\n";
    for (const auto& [name, e] : made)
        if (name.find('\n') == std::string::npos)
            text += std::string(1, e.kind) + " " + std::to_string(e.size) + " " + std::to_string(e.changedNs) + " " +
                    name + "\n";
    return platform::WriteFileAtomically(root / kUserMark, text);
}

// The first thing below the harness's folders that it did not make, or changed since ("" when
// there is none, `why` set when the folders cannot be read).
std::string ForeignUserFile(const fs::path& root, const MadeList& made, MadeList& now, std::string& why)
{
    if (!ListUserFiles(root, now, why))
        return {};
    for (const auto& [name, e] : now)
        if (auto it = made.find(name); it == made.end() || !(it->second == e))
            return (root / name).string();
    return {};
}

// Each script starts as a first run: empty profile, documents and settings folders.
// Only what the harness made there goes; something else there refuses the script (`why`),
// and then nothing is deleted.
bool FreshUserFolders(const fs::path& root, MadeList& made, std::string& why)
{
    MadeList now;
    if (const std::string other = ForeignUserFile(root, made, now, why); !other.empty()) {
        why = "the user folder " + root.string() + " holds " + other +
              ", which gv_play did not make: it deletes nothing it did not make (move it, or give a new or empty folder)";
        return false;
    }
    if (!why.empty())
        return false;
    // Children before their folders: a child's name is its folder's and more.
    for (auto it = now.rbegin(); it != now.rend(); ++it) {
        std::error_code ec;
        if (!fs::remove(root / it->first, ec) && ec) {
            why = "cannot delete " + (root / it->first).string() + ": " + ec.message();
            return false;
        }
    }
    made.clear();
    for (auto& f : kUserFolders) {
        std::error_code ec;
        fs::create_directories(root / f[1], ec);
        if (ec) {
            why = "cannot make " + (root / f[1]).string() + ": " + ec.message();
            return false;
        }
        ::setenv(f[0], (root / f[1]).c_str(), 1);
    }
    return true;
}

// A folder the harness is to write in, checked before anything is written: a link to nothing,
// a file on the way, or a folder without the right to write in it is refused by name.
std::string CheckWritableFolder(const std::string& what, const fs::path& folder)
{
    std::error_code ec;
    fs::path p = folder;
    while (!fs::exists(fs::symlink_status(p, ec)) && p.has_parent_path() && p.parent_path() != p)
        p = p.parent_path();
    const std::string at = p == folder ? std::string() : " (" + p.string() + " on its way)";
    const fs::file_status st = fs::status(p, ec);
    if (fs::is_symlink(fs::symlink_status(p, ec)) && !fs::exists(st))
        return what + " " + folder.string() + " cannot be written in: " + (at.empty() ? "it" : p.string()) +
               " is a link to nothing";
    if (!fs::is_directory(st))
        return what + " " + folder.string() + " cannot be written in: " + (at.empty() ? "it" : p.string()) +
               " is not a folder";
    if (::access(p.c_str(), W_OK | X_OK) != 0)
        return what + " " + folder.string() + " cannot be written in" + at + ": " + std::strerror(errno);
    return {};
}

// Where a run ended from outside (a timeout, a cancelled job, Ctrl-C, a closed terminal)
// tidies up: the temporary profile folder goes, a kept user folder's mark lists what the run
// made. The game runs in a process of its own and is ended before either: a game that wrote
// on while its files were listed or removed left a file the mark did not know, or made the
// folder again.
struct Tidy {
    std::mutex lock;
    fs::path root;
    bool own = false;   // the temporary folder: removed
    MadeList* made = nullptr; // a kept user folder: what is there now is the run's
};
Tidy gTidy;

void TidyUp()
{
    std::lock_guard<std::mutex> hold(gTidy.lock);
    if (gTidy.root.empty())
        return;
    std::error_code ec;
    if (gTidy.own) {
        fs::remove_all(gTidy.root, ec);
    } else if (gTidy.made) {
        std::string why;
        if (ListUserFiles(gTidy.root, *gTidy.made, why))
            WriteMark(gTidy.root, *gTidy.made);
    }
    gTidy.root.clear();
}

// Where the last `keep` lines of the script begin in its log: the game's lines among them
// ("[  12.00] game: PlaySound = ...", an idle scene's sounds every few seconds) are shown
// with them and do not count.
size_t TailStart(const std::vector<std::string>& lines, size_t keep)
{
    size_t at = lines.size();
    for (size_t kept = 0; at > 0 && kept < keep; --at) {
        const size_t game = lines[at - 1].find("] game: ");
        kept += game == std::string::npos || game > 12;
    }
    return at;
}

// The game's process's log lines, in memory this process shares with it: a run ended from
// outside ends the game outright, and this process then prints what the game's script did so
// far (an endless run leaves something to go on). A ring of the last lines; the game's process
// writes, this one reads only once the game is gone (nothing is read while it writes).
struct SharedLog {
    static constexpr size_t kBytes = size_t(1) << 20;
    std::atomic<uint64_t> written; // bytes ever written into the ring
    std::atomic<uint64_t> jobAt;   // `written` when the current script began
    std::atomic<bool> begun;       // the game ran its first script's first line: the limit runs from then
    char job[512];                 // its name, ended by a 0
    char ring[kBytes];
};
SharedLog* gSharedLog = nullptr;

void MakeSharedLog()
{
    void* at = ::mmap(nullptr, sizeof(SharedLog), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (at != MAP_FAILED)
        gSharedLog = new (at) SharedLog{}; // without it a run ended from outside prints no log
}

void SharedLogJob(const std::string& name)
{
    if (!gSharedLog)
        return;
    gSharedLog->jobAt.store(gSharedLog->written.load());
    const size_t n = std::min(name.size(), sizeof gSharedLog->job - 1);
    std::memcpy(gSharedLog->job, name.data(), n);
    gSharedLog->job[n] = 0;
}

void SharedLogLine(const std::string& line)
{
    if (!gSharedLog)
        return;
    uint64_t at = gSharedLog->written.load();
    for (const char c : line + "\n")
        gSharedLog->ring[at++ % SharedLog::kBytes] = c;
    gSharedLog->written.store(at, std::memory_order_release);
    gSharedLog->begun.store(true, std::memory_order_release);
}

void WriteOut(const std::string& out)
{
    for (size_t done = 0; done < out.size();) {
        const ssize_t n = ::write(STDOUT_FILENO, out.data() + done, out.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += size_t(n);
    }
}

// Why the run ended and what the game's process logged of its last script (its last 60
// lines of the script and the game's lines among them, all with --verbose), once that process has ended.
void PrintSharedLog(const std::string& why, bool verbose)
{
    if (!gSharedLog || !gSharedLog->job[0]) {
        const std::string out = "gv_play: " + why + " before its first script\n";
        std::fflush(stdout);
        WriteOut(out);
        return;
    }
    const uint64_t end = gSharedLog->written.load(std::memory_order_acquire);
    const uint64_t jobAt = std::min(gSharedLog->jobAt.load(), end);
    const uint64_t from = std::max(jobAt, end > SharedLog::kBytes ? end - SharedLog::kBytes : 0);
    std::string text;
    for (uint64_t i = from; i < end; ++i)
        text += gSharedLog->ring[i % SharedLog::kBytes];
    if (from > jobAt) // the ring's oldest line may have lost its start
        text.erase(0, text.find('\n') == std::string::npos ? text.size() : text.find('\n') + 1);
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);)
        lines.push_back(l);
    std::string out = "gv_play: " + why + " in " + gSharedLog->job + "; its log so far:\n";
    const size_t first = verbose ? 0 : TailStart(lines, 60);
    if (first > 0 || from > jobAt)
        out += "  ... (" + (from > jobAt ? std::string("earlier lines") : std::to_string(first) + " lines") +
               " before)\n";
    for (size_t i = first; i < lines.size(); ++i)
        out += "  " + lines[i] + "\n";
    std::fflush(stdout);
    WriteOut(out);
}

// The signals that end a run, and the end of the game's process.
sigset_t EndSignals()
{
    sigset_t set;
    sigemptyset(&set);
    for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGCHLD})
        sigaddset(&set, sig);
    return set;
}

// Blocked before any thread starts: this process takes them one at a time, the game's never.
void BlockEndSignals()
{
    const sigset_t set = EndSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

// Runs the rest of the run in a process of its own and waits for it: returns there (empty),
// and here with the exit code of that process once it ended. An end signal here ends the game
// at once, tidies up and ends this process by the signal, as without the tidying, for whoever
// waits for the exit status.
std::optional<int> RunInProcessOfItsOwn(long timeLimit, bool verbose)
{
    MakeSharedLog();
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t parent = ::getpid();
    const pid_t game = ::fork();
    if (game == 0) {
        // This process ended outright (SIGKILL) takes the game with it.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent)
            ::_exit(1);
        return std::nullopt;
    }
    if (game < 0) {
        std::fprintf(stderr, "gv_play: cannot start the game's process (%s)\n", std::strerror(errno));
        return 1;
    }
    const sigset_t set = EndSignals();
    // The limit runs from the first line of the first script: however long a busy machine
    // takes to start the game, the run it limits is the scripts'. Till then the mark (the
    // line in the shared log) is looked for.
    std::optional<std::chrono::steady_clock::time_point> deadline;
    int status = 0;
    for (;;) {
        int sig = 0;
        if (timeLimit > 0) {
            if (!deadline && gSharedLog && gSharedLog->begun.load(std::memory_order_acquire))
                deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeLimit);
            const auto left = deadline ? std::max(*deadline - std::chrono::steady_clock::now(),
                                                  std::chrono::steady_clock::duration(0))
                                       : std::chrono::steady_clock::duration(std::chrono::milliseconds(20));
            const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
            const timespec wait{time_t(ns / 1000000000), long(ns % 1000000000)};
            sig = ::sigtimedwait(&set, nullptr, &wait);
            if (sig < 0 && errno == EAGAIN && !deadline)
                continue;
            if (sig < 0 && errno == EAGAIN) {
                // A limit that ends the run before whoever started it kills it outright, which
                // would leave no word of where it was.
                ::kill(game, SIGKILL);
                while (::waitpid(game, &status, 0) < 0 && errno == EINTR) {
                }
                PrintSharedLog("ran past its time limit of " + std::to_string(timeLimit) + " s (GV_PLAY_TIME_LIMIT)",
                               verbose);
                TidyUp();
                return 1;
            }
        } else {
            sig = ::sigwaitinfo(&set, nullptr);
        }
        if (sig == SIGCHLD) {
            if (::waitpid(game, &status, WNOHANG) == game)
                break;
            continue;
        }
        if (sig < 0)
            continue; // interrupted
        ::kill(game, SIGKILL);
        while (::waitpid(game, &status, 0) < 0 && errno == EINTR) {
        }
        PrintSharedLog("ended by signal " + std::to_string(sig) + " (" + ::strsignal(sig) + ")", verbose);
        TidyUp();
        std::signal(sig, SIG_DFL);
        sigset_t one;
        sigemptyset(&one);
        sigaddset(&one, sig);
        pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
        ::raise(sig);
        ::_exit(128 + sig);
    }
    {
        // The game's process noted what it made itself; a kept folder is its to mark. A
        // temporary folder left by a crash goes all the same.
        std::lock_guard<std::mutex> hold(gTidy.lock);
        if (!gTidy.own)
            gTidy.root.clear();
    }
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    const int sig = WTERMSIG(status);
    std::fprintf(stderr, "gv_play: the game's process was ended by signal %d (%s)\n", sig, ::strsignal(sig));
    return 128 + sig;
}

// A path of the command line, taken from the folder the command ran in (the game moves into its
// data folder later). "" and `why` when it names nothing or that folder is gone.
std::string Resolve(const std::string& what, const std::string& value, std::string& why)
{
    if (value.empty()) {
        why = what + " names no path (an empty name)";
        return {};
    }
    std::error_code ec;
    const fs::path path = fs::absolute(value, ec);
    if (ec || path.empty()) {
        why = what + " \"" + value + "\": the folder the command ran in cannot be named (" + ec.message() +
              "): give an absolute path";
        return {};
    }
    return path.lexically_normal().string();
}

// An option that takes a path: resolved at once, refused by name when it cannot be.
auto PathOption(const std::string& what, std::string& field)
{
    return [what, &field](const std::string& v) -> std::string {
        std::string why;
        field = Resolve(what, v, why);
        return why;
    };
}

// The first entry of the folder that is not one of `own` ("" when there is none).
std::string ForeignEntry(const fs::path& folder, const std::set<std::string>& own)
{
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (!own.count(it->path().filename().string()))
            return it->path().filename().string();
    return ec ? "(" + ec.message() + ")" : "";
}

// A folder the user named for the harness to write in: used when it is new or empty; `own`
// names what the harness itself may have left there by an earlier run. Anything else in it
// refuses the run: the harness replaces nothing it did not make.
std::string CheckOwnFolder(const std::string& what, const fs::path& folder, const std::set<std::string>& own)
{
    std::error_code ec;
    const fs::file_status st = fs::status(folder, ec);
    if (!fs::exists(st))
        return {};
    if (!fs::is_directory(st))
        return what + " " + folder.string() + " is not a folder";
    if (const std::string other = ForeignEntry(folder, own); !other.empty())
        return what + " " + folder.string() + " is not empty (it holds " + other +
               "): give a new or empty folder, the harness replaces nothing it did not make";
    return {};
}

// The user folder's own names: the harness's folders and its mark, where the mark is there.
std::set<std::string> UserFolderNames(const fs::path& folder)
{
    std::error_code ec;
    if (!fs::is_regular_file(folder / kUserMark, ec))
        return {};
    std::set<std::string> names{kUserMark};
    for (auto& f : kUserFolders)
        names.insert(f[1]);
    return names;
}

// "31 32 33 33P1": the scenes' short names, "*" after each where the run never came to rest.
std::string RestList(const playthrough::Result& r, std::string& never)
{
    std::string list;
    for (int state : r.scenesEntered) {
        std::string name = GetStateName(state);
        if (name.rfind("STATE_SCREEN_", 0) == 0)
            name = name.substr(13);
        const bool rest = r.scenesAtRest.count(state) > 0;
        list += (list.empty() ? "" : " ") + name + (rest ? "" : "*");
        if (!rest)
            never += (never.empty() ? "" : " ") + name;
    }
    return list;
}

} // namespace

// Whether the name holds one of the comma-separated texts (any name when there are none).
bool Matches(const std::string& name, const std::string& texts)
{
    if (texts.empty())
        return true;
    std::istringstream in(texts);
    for (std::string t; std::getline(in, t, ',');)
        if (!t.empty() && name.find(t) != std::string::npos)
            return true;
    return false;
}

// A job: a script's text under a name, with the options it runs with.
struct Job {
    std::string name;
    std::string text;
    playthrough::Options options;
    std::string save;  // explorer: the save it starts from
    int seed = -1;     // explorer: the detour's seed
};

// The log's last lines (a long autoplayer run logs every action), the game's among them.
void PrintLog(const playthrough::Result& r, bool verbose)
{
    const size_t from = verbose ? 0 : TailStart(r.log, 60);
    if (from > 0)
        std::printf("  ... (%zu lines before)\n", from);
    for (size_t i = from; i < r.log.size(); ++i)
        std::printf("  %s\n", r.log[i].c_str());
}

int main(int argc, char** argv)
{
    std::string data, user, finish, from, exploreDir, keepDir, match;
    double budget = 0.0;
    int seedFirst = 1, seedLast = 1, detours = 6;
    playthrough::Options options;
    bool verbose = false, restScenes = false;
    long maxResidentMib = 0;
    std::vector<std::string> scripts;
    auto number = [](const std::string& text, long lo, long hi, long& out) {
        char* end = nullptr;
        out = std::strtol(text.c_str(), &end, 10);
        return !text.empty() && !*end && out >= lo && out <= hi;
    };
    // A text option: the value as it stands.
    auto text = [](std::string& field) {
        return [&field](const std::string& v) -> std::string {
            field = v;
            return {};
        };
    };
    // A refusal names the value it refuses: `why`, not "<value>".
    auto refused = [](const char* why, const std::string& v) { return std::string(why) + ", not \"" + v + "\""; };
    // A whole number within bounds, or the refusal `why`.
    auto whole = [&number, &refused](long& field, long lo, long hi, const char* why) {
        return [&number, &refused, &field, lo, hi, why](const std::string& v) -> std::string {
            return number(v, lo, hi, field) ? std::string() : refused(why, v);
        };
    };
    long reloadEvery = 0, budgetSeconds = 0, detourCount = detours, runSeed = 0;
    Fw::TOptionTable table;
    table.program = "gv_play";
    table.synopsis =
        "gv_play --data DIR [--saves DIR] [--user DIR] [--reload-every N [--reload-part K/N]]\n"
        "               [--keep-saves DIR] [--max-resident-mib N] [--rest-scenes] [--verbose] SCRIPT...\n"
        "       gv_play --data DIR --finish chapter|story|bonus [--from SAVE] [--budget SECONDS] [SCRIPT...]\n"
        "       gv_play --data DIR --explore SAVES_DIR [--seeds A-B] [--detours N] [--match TEXT,...] [--keep DIR]\n"
        "               [--budget SECONDS]";
    table.about = "Plays play-through scripts (or the autoplayer, or the soft-lock explorer) on a data folder, "
                  "headless.\nOne line a script: PASS or FAIL; exit code 0 when all passed, 1 when one failed.";
    table.options = {
        {"--data", "DIR", "the game's data folder (needed)", PathOption("--data", data)},
        {"--saves", "DIR", "the prepared saves that load-save names", PathOption("--saves", options.savesFolder)},
        {"--user", "DIR", "profiles and saves go here: a new or empty folder (default: a temporary folder, removed)",
         PathOption("--user", user)},
        {"--reload-every", "N", "restart from the save every N frames and at every change of scene",
         whole(reloadEvery, 1, 1000000, "--reload-every takes a number of frames from 1 to 1000000")},
        {"--reload-part", "K/N", "of a reload-anywhere run, only part K of N (restarts in every Nth scene)",
         [&](const std::string& v) -> std::string {
             const size_t slash = v.find('/');
             long k = 0, n = 0;
             if (slash == std::string::npos || !number(v.substr(0, slash), 0, 999, k) ||
                 !number(v.substr(slash + 1), 1, 1000, n) || k >= n)
                 return refused("--reload-part takes K/N, 0 <= K < N <= 1000", v);
             options.reloadPart = int(k);
             options.reloadParts = int(n);
             return {};
         }},
        {"--keep-saves", "DIR", "copy the save at every change of scene into DIR (a new or empty folder)",
         PathOption("--keep-saves", options.keepSavesFolder)},
        {"--shots", "DIR", "a shot at the end of every wait into DIR (a new or empty folder), listed in DIR/shots.txt",
         PathOption("--shots", options.shotsFolder)},
        {"--finish", "GOAL", "play on as the autoplayer to the end of the chapter, story or bonus chapter",
         [&](const std::string& v) -> std::string {
             if (v != "chapter" && v != "story" && v != "bonus")
                 return refused("--finish takes chapter, story or bonus", v);
             finish = v;
             return {};
         }},
        {"--from", "SAVE", "the prepared save --finish starts from (default: a new game)", text(from)},
        {"--budget", "SECONDS", "game seconds the autoplayer may take",
         whole(budgetSeconds, 1, 1000000, "--budget takes game seconds from 1 to 1000000")},
        {"--explore", "SAVES_DIR", "detours from each save of the folder, then the autoplayer; reports soft locks",
         PathOption("--explore", exploreDir)},
        {"--seeds", "A-B", "the explorer's seeds (default 1)",
         [&](const std::string& range) -> std::string {
             const size_t dash = range.find('-');
             long lo = 0, hi = 0;
             if (!number(range.substr(0, dash), 0, 1L << 30, lo) ||
                 !number(dash == std::string::npos ? range : range.substr(dash + 1), lo, 1L << 30, hi))
                 return refused("--seeds takes A-B (or A), A <= B", range);
             seedFirst = int(lo);
             seedLast = int(hi);
             return {};
         }},
        {"--seed", "N", "the run's seed, for what a script picks at random (click-beside's points; default: a fresh one, named in the log)",
         whole(runSeed, 1, 4294967295L, "--seed takes a number from 1 to 4294967295")},
        {"--detours", "N", "random actions of each detour (default 6)",
         whole(detourCount, 0, 1000, "--detours takes a number from 0 to 1000")},
        {"--match", "TEXT,...", "only the saves whose names hold one of the texts", text(match)},
        {"--keep", "DIR", "where the explorer keeps the saves of a failure (default explore-failures)",
         PathOption("--keep", keepDir)},
        {"--max-resident-mib", "N", "fail when the peak resident memory passed N MiB",
         whole(maxResidentMib, 1, 1000000, "--max-resident-mib takes a number of MiB from 1 to 1000000")},
        {"--rest-scenes", nullptr, "list the scenes each script entered; fail on one where no restart landed and no save was kept",
         [&restScenes](const std::string&) -> std::string {
             restScenes = true;
             return {};
         }},
        {"--verbose", nullptr, "print every log line of every script",
         [&verbose](const std::string&) -> std::string {
             verbose = true;
             return {};
         }},
        {"--no-frame-check", nullptr,
         "turn off every check of the drawn frames (on by default): a frame one colour or a flat fill covers; a control of "
         "the window that holds the game covered by a widget drawn after it; a control of that window no click reaches; "
         "the window the player opened last (a journal or map page, a guide page or its picture) covered by a widget "
         "drawn after it",
         [&options](const std::string&) -> std::string {
             options.frameCheck = false;
             return {};
         }},
    };
    const auto Usage = [&table](const std::string& why) { return Fw::PrintReply(Fw::UsageError(table, why)); };
    const Fw::TParsedArgs parsed = Fw::ParseOptions(table, argc, argv);
    if (parsed.action != Fw::TParsedArgs::Action::Run)
        return Fw::PrintReply(Fw::OptionReply(table, parsed));
    // The clock's seconds the run may take (ctest's tests set it a little below their timeout,
    // which kills outright); past them the run ends as by a signal, printing its log so far.
    long timeLimit = 0;
    if (const char* limit = std::getenv("GV_PLAY_TIME_LIMIT"); limit && *limit &&
        !number(limit, 1, 1000000, timeLimit))
        return Usage(refused("GV_PLAY_TIME_LIMIT takes seconds from 1 to 1000000", limit));
    options.reloadEveryFrames = int(reloadEvery);
    options.seed = uint32_t(runSeed);
    budget = double(budgetSeconds);
    detours = int(detourCount);
    for (const std::string& a : parsed.operands) {
        if (!a.empty() && a[0] == '-')
            return Usage("unknown option " + a);
        std::string why;
        scripts.push_back(Resolve("the script", a, why));
        if (!why.empty())
            return Usage(why);
    }
    if (data.empty())
        return Usage("a data folder is needed");
    if (exploreDir.empty() && finish.empty() && scripts.empty())
        return Usage("at least one script, --finish or --explore is needed");
    if (!exploreDir.empty() && (!scripts.empty() || !from.empty()))
        return Usage("--explore takes its saves from its folder, no script or --from");
    // The game changes its working folder: every path given was taken from where the command
    // ran, as it was read.
    if (const std::string why = platform::DescribeInputFolder(data); !why.empty()) {
        std::fprintf(stderr, "gv_play: the data folder %s: %s\n", data.c_str(), why.c_str());
        return 1;
    }
    std::string refusal;
    if (!exploreDir.empty() && keepDir.empty() && (keepDir = Resolve("--keep", "explore-failures", refusal)).empty())
        return Usage(refusal);
    // A save of --from: a bare name is the saves folder's (as load-save takes it) where that
    // folder has it, else a path from the folder the command ran in.
    if (!from.empty()) {
        const fs::path saves = options.savesFolder.empty() ? fs::path(GV_SAVES_DIR) : fs::path(options.savesFolder);
        std::error_code ec;
        if (from.find('/') != std::string::npos || !fs::is_regular_file(saves / from, ec))
            if ((from = Resolve("--from", from, refusal)).empty())
                return Usage(refusal);
    }
    // Folders to write in hold nothing the harness did not make; a run that would replace
    // something is refused before it starts.
    MadeList made;
    if (!user.empty()) {
        refusal = CheckOwnFolder("--user", user, UserFolderNames(user));
        if (refusal.empty())
            refusal = CheckWritableFolder("--user", user);
        // A user folder an earlier run made: everything below its folders is what that run made.
        if (refusal.empty() && !UserFolderNames(user).empty()) {
            made = ReadMark(user);
            MadeList now;
            std::string why;
            if (const std::string other = ForeignUserFile(user, made, now, why); !other.empty())
                refusal = "--user " + user + " holds " + other +
                          ", which gv_play did not make: it deletes nothing it did not make (move it, or give a new "
                          "or empty folder)";
            else if (!why.empty())
                refusal = "--user " + user + ": " + why;
        }
    }
    if (refusal.empty() && !options.keepSavesFolder.empty())
        refusal = CheckOwnFolder("--keep-saves", options.keepSavesFolder, {});
    if (refusal.empty() && !options.keepSavesFolder.empty())
        refusal = CheckWritableFolder("--keep-saves", options.keepSavesFolder);
    if (refusal.empty() && !options.shotsFolder.empty())
        refusal = CheckOwnFolder("--shots", options.shotsFolder, {});
    if (refusal.empty() && !options.shotsFolder.empty())
        refusal = CheckWritableFolder("--shots", options.shotsFolder);
    if (refusal.empty() && !exploreDir.empty()) {
        std::error_code ec;
        if (fs::exists(fs::status(keepDir, ec)) && !fs::is_directory(keepDir, ec))
            refusal = "--keep " + keepDir + " is not a folder";
        else
            refusal = CheckWritableFolder("--keep", keepDir);
    }
    if (!refusal.empty())
        return Usage(refusal);
    if (!std::getenv("GV_BACKEND"))
        ::setenv("GV_BACKEND", "headless", 1);
    const bool ownUser = user.empty();
    fs::path userRoot = user;
    BlockEndSignals();
    // Every way out of here, a usage error found later included, tidies up as a signal does.
    struct AtEnd {
        ~AtEnd() { TidyUp(); }
    } atEnd;
    if (ownUser) {
        // A new folder of its own, never one that was there.
        std::error_code ec;
        std::string pattern = (fs::temp_directory_path(ec) / "gv_play-XXXXXX").string();
        std::lock_guard<std::mutex> hold(gTidy.lock);
        if (ec || !::mkdtemp(pattern.data())) {
            std::fprintf(stderr, "gv_play: cannot make a temporary folder for the profiles (%s)\n",
                         ec ? ec.message().c_str() : std::strerror(errno));
            return 1;
        }
        userRoot = pattern;
        gTidy.root = userRoot;
        gTidy.own = true;
    } else {
        std::error_code ec;
        fs::create_directories(userRoot, ec);
        const bool marked = fs::is_regular_file(userRoot / kUserMark, ec);
        if ((!marked && !WriteMark(userRoot, made)) || !fs::is_regular_file(userRoot / kUserMark, ec)) {
            std::fprintf(stderr, "gv_play: cannot write in the user folder %s (%s)\n", userRoot.c_str(),
                         platform::LastWriteError(errno).c_str());
            return 1;
        }
        std::lock_guard<std::mutex> hold(gTidy.lock);
        gTidy.root = userRoot;
        gTidy.made = &made;
    }
    if (const std::optional<int> code = RunInProcessOfItsOwn(timeLimit, verbose))
        return *code;
    options.logLine = SharedLogLine;
    const std::string finishLine =
        finish.empty() ? "" : "finish " + finish + (budget > 0 ? " " + std::to_string(long(budget)) : "") + "\n";
    // The autoplayer's long runs draw a frame now and then only: the logic needs none.
    constexpr int kAutoDrawEvery = 600;

    std::vector<Job> jobs;
    int failed = 0;
    if (!exploreDir.empty()) {
        std::vector<fs::path> saves;
        std::error_code ec;
        for (fs::directory_iterator it(exploreDir, ec), end; !ec && it != end; it.increment(ec)) {
            if (it->path().extension() != ".xml" || !Matches(it->path().filename().string(), match))
                continue;
            // Only what a game wrote (it names its state for people): a save put together by
            // hand for a script may hold a state no play reaches.
            std::string text;
            if (!ReadScript(it->path().string(), text).empty() || text.find(" stateStr=\"") == std::string::npos) {
                std::printf("skip %s: not a save the game wrote\n", it->path().filename().c_str());
                continue;
            }
            saves.push_back(it->path());
        }
        std::sort(saves.begin(), saves.end());
        if (saves.empty())
            return Usage("no saves (*.xml) in " + exploreDir);
        const std::string goal = finish.empty() ? "chapter" : finish;
        for (const fs::path& save : saves)
            for (int seed = seedFirst; seed <= seedLast; ++seed) {
                Job j;
                j.save = save.filename().string();
                j.seed = seed;
                j.name = j.save + " seed " + std::to_string(seed);
                j.text = std::string(playthrough::kNewGame) + "load-save " + j.save + "\nwait 1\ndetour " + std::to_string(seed) + " " +
                         std::to_string(detours) + "\nfinish " + goal +
                         (budget > 0 ? " " + std::to_string(long(budget)) : "") + "\n";
                j.options = options;
                j.options.savesFolder = exploreDir;
                j.options.drawEvery = kAutoDrawEvery;
                jobs.push_back(std::move(j));
            }
    } else if (scripts.empty()) {
        Job j;
        j.name = (from.empty() ? std::string("new game") : from) + " to the " + finish + "'s end";
        j.text = std::string(playthrough::kNewGame) + (from.empty() ? "" : "load-save " + from + "\nwait 1\n") + finishLine;
        j.options = options;
        j.options.drawEvery = kAutoDrawEvery;
        jobs.push_back(std::move(j));
    } else {
        for (const std::string& path : scripts) {
            Job j;
            j.name = fs::path(path).filename().string();
            if (const std::string why = ReadScript(path, j.text); !why.empty()) {
                std::printf("FAIL %s: cannot read the script: %s\n", path.c_str(), why.c_str());
                ++failed;
                continue;
            }
            j.text += "\n" + finishLine;
            j.options = options;
            // A script's "play" names scripts beside it.
            j.options.scriptsFolder = fs::path(path).parent_path().string();
            if (j.options.scriptsFolder.empty())
                j.options.scriptsFolder = ".";
            jobs.push_back(std::move(j));
        }
    }

    std::map<std::string, int> failuresByScene;
    int detoursMade = 0;
    std::vector<std::string> savesTried;
    for (const Job& job : jobs) {
        std::string why;
        bool fresh = false;
        {
            std::lock_guard<std::mutex> hold(gTidy.lock);
            fresh = FreshUserFolders(userRoot, made, why);
        }
        if (!fresh) {
            // What stands in the way stands for the scripts after this one too.
            std::printf("FAIL %s: %s\n", job.name.c_str(), why.c_str());
            ++failed;
            break;
        }
        SharedLogJob(job.name);
        const playthrough::Result r = playthrough::RunScript(data, job.text, job.name, job.options);
        {
            // What the script made is the harness's: the next script's fresh folders delete it.
            std::lock_guard<std::mutex> hold(gTidy.lock);
            if (!ListUserFiles(userRoot, made, why) || (!ownUser && !WriteMark(userRoot, made)))
                std::printf("gv_play: what the run made in %s cannot be noted (%s): a later run refuses the folder\n",
                            userRoot.c_str(), why.empty() ? platform::LastWriteError(errno).c_str() : why.c_str());
        }
        if (job.seed >= 0) {
            if (std::find(savesTried.begin(), savesTried.end(), job.save) == savesTried.end())
                savesTried.push_back(job.save);
            detoursMade += int(r.detour.size());
        }
        if (r.passed) {
            std::printf("PASS %s", job.name.c_str());
            if (options.reloadEveryFrames > 0 || !job.save.empty())
                std::printf(" (%d restarts)", r.reloads);
            std::printf("\n");
        } else {
            ++failed;
            if (job.seed < 0) {
                std::printf("FAIL %s\n", r.failure.c_str());
            } else {
                // What reproduces it: the save, the seed and the detour; both saves are kept.
                const std::string scene = SceneOf(r.failure);
                ++failuresByScene[scene];
                // A folder of its own: one an earlier run left there is not replaced.
                const std::string stem = fs::path(job.save).stem().string() + "-seed" + std::to_string(job.seed);
                fs::path keep = fs::path(keepDir) / stem;
                std::error_code ec;
                for (int n = 2; fs::exists(fs::symlink_status(keep, ec)); ++n)
                    keep = fs::path(keepDir) / (stem + "-" + std::to_string(n));
                fs::create_directories(keep, ec);
                fs::copy_file(fs::path(exploreDir) / job.save, keep / job.save, ec);
                if (!r.saveAtEnd.empty())
                    std::ofstream(keep / "at_failure.xml", std::ios::binary) << r.saveAtEnd;
                std::printf("LOCK save %s seed %d detours %d: %s\n", job.save.c_str(), job.seed, detours,
                            r.failure.c_str());
                for (const std::string& d : r.detour)
                    std::printf("  detour: %s\n", d.c_str());
                std::printf("  kept in %s (replay: gv_play --explore %s --match %s --seeds %d --detours %d)\n",
                            keep.c_str(), exploreDir.c_str(), job.save.c_str(), job.seed, detours);
            }
        }
        if (verbose || (!r.passed && job.seed < 0))
            PrintLog(r, verbose);
        if (restScenes) {
            std::string never;
            const std::string list = RestList(r, never);
            std::printf("scenes entered (* never at rest): %s\n", list.c_str());
            if (!never.empty()) {
                std::printf("FAIL %s: no rest in %s: no restart lands and no save is kept there\n", job.name.c_str(),
                            never.c_str());
                failed += r.passed ? 1 : 0;
            }
        }
        std::fflush(stdout);
    }
    if (!exploreDir.empty()) {
        std::printf("explored: %zu saves, %zu runs, %d detour actions, %d failures\n", savesTried.size(), jobs.size(),
                    detoursMade, failed);
        for (const auto& [scene, count] : failuresByScene)
            std::printf("  %s: %d\n", scene.c_str(), count);
    }
    if (maxResidentMib > 0) {
        // The peak of the whole process: every script run so far, start-up included.
        struct rusage usage {};
        ::getrusage(RUSAGE_SELF, &usage);
        const long peakMib = (usage.ru_maxrss + 1023) / 1024;
        if (peakMib > maxResidentMib) {
            std::printf("FAIL resident memory: peak %ld MiB, more than %ld MiB\n", peakMib, maxResidentMib);
            ++failed;
        } else {
            std::printf("resident memory: peak %ld MiB (at most %ld)\n", peakMib, maxResidentMib);
        }
    }
    return failed ? 1 : 0;
}
