// gv_play: plays play-through scripts given by path against a data folder, as the test
// suite does, so a tester can try a script of their own without building it in.
//
//   gv_play --data DIR [--saves DIR] [--user DIR] [--reload-every N] [--max-resident-mib N]
//           [--verbose] SCRIPT...
//
// With --max-resident-mib the run also fails ("FAIL resident memory: ...") when the process's
// peak resident memory passed N MiB by the end of the last script.
//
// Prints one line a script ("PASS name" or "FAIL name:line: what went wrong"); the exit code
// is 0 when every script passed, 1 when one failed, 2 on a usage error. Profiles and saves go
// to --user, else to a temporary folder removed at the end, never to the player's own.
#include "tests/playthrough/Playthrough.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

int Usage(const char* why)
{
    std::fprintf(stderr,
                 "gv_play: %s\nusage: gv_play --data DIR [--saves DIR] [--user DIR] [--reload-every N] "
                 "[--max-resident-mib N] [--verbose] SCRIPT...\n",
                 why);
    return 2;
}

// Each script starts as a first run: empty profile, documents, settings and runtime folders.
bool FreshUserFolders(const fs::path& root)
{
    std::error_code ec;
    fs::remove_all(root, ec);
    const char* folders[][2] = {{"GV_USER_DATA_DIR", "userdata"}, {"GV_DOCUMENTS_DIR", "documents"},
                                {"GV_CONFIG_DIR", "config"}, {"GV_RUNTIME_DIR", "runtime"}, {"HOME", "home"}};
    for (auto& f : folders) {
        fs::create_directories(root / f[1], ec);
        if (ec)
            return false;
        ::setenv(f[0], (root / f[1]).c_str(), 1);
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    std::string data, user;
    playthrough::Options options;
    bool verbose = false;
    long maxResidentMib = 0;
    std::vector<std::string> scripts;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == "--data" && hasValue) {
            data = argv[++i];
        } else if (a == "--saves" && hasValue) {
            options.savesFolder = argv[++i];
        } else if (a == "--user" && hasValue) {
            user = argv[++i];
        } else if (a == "--reload-every" && hasValue) {
            char* end = nullptr;
            const long n = std::strtol(argv[++i], &end, 10);
            if (*end || n < 1 || n > 1000000)
                return Usage("--reload-every takes a number of frames from 1 to 1000000");
            options.reloadEveryFrames = int(n);
        } else if (a == "--max-resident-mib" && hasValue) {
            char* end = nullptr;
            maxResidentMib = std::strtol(argv[++i], &end, 10);
            if (*end || maxResidentMib < 1 || maxResidentMib > 1000000)
                return Usage("--max-resident-mib takes a number of MiB from 1 to 1000000");
        } else if (a == "--verbose") {
            verbose = true;
        } else if (!a.empty() && a[0] == '-') {
            return Usage(("unknown option " + a).c_str());
        } else {
            scripts.push_back(fs::absolute(a).string());
        }
    }
    if (data.empty() || scripts.empty())
        return Usage("a data folder and at least one script are needed");
    // The game changes its working folder; every folder given is taken from where we stand.
    data = fs::absolute(data).string();
    if (!options.savesFolder.empty())
        options.savesFolder = fs::absolute(options.savesFolder).string();
    if (!std::getenv("GV_BACKEND"))
        ::setenv("GV_BACKEND", "headless", 1);
    const bool ownUser = user.empty();
    const fs::path userRoot =
        ownUser ? fs::temp_directory_path() / ("gv_play-" + std::to_string(::getpid())) : fs::absolute(user);

    int failed = 0;
    for (const std::string& path : scripts) {
        const std::string name = fs::path(path).filename().string();
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            std::printf("FAIL %s: cannot read the script\n", path.c_str());
            ++failed;
            continue;
        }
        std::ostringstream text;
        text << in.rdbuf();
        if (!FreshUserFolders(userRoot)) {
            std::printf("FAIL %s: cannot make the profile folders in %s\n", name.c_str(), userRoot.c_str());
            ++failed;
            continue;
        }
        // A script's "play" names scripts beside it.
        playthrough::Options own = options;
        own.scriptsFolder = fs::path(path).parent_path().string();
        const playthrough::Result r = playthrough::RunScript(data, text.str(), name, own);
        if (r.passed) {
            std::printf("PASS %s", name.c_str());
            if (options.reloadEveryFrames > 0)
                std::printf(" (%d restarts)", r.reloads);
            std::printf("\n");
        } else {
            std::printf("FAIL %s\n", r.failure.c_str());
            ++failed;
        }
        if (verbose || !r.passed)
            for (const std::string& l : r.log)
                std::printf("  %s\n", l.c_str());
        std::fflush(stdout);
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
    if (ownUser) {
        std::error_code ec;
        fs::remove_all(userRoot, ec);
    }
    return failed ? 1 : 0;
}
