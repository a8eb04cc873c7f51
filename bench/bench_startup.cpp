// Start-up of the game program on the generated placeholder data, headless: each round
// runs the real executable in a fresh process (exec, dynamic loading, the file index, the
// window, the first frame) and reads what its --frames mode reports:
//   StartToFirstFrame   CPU seconds (user and system) from exec to the first frame drawn
//                       (the iteration time), resident memory then
//   StartToFirstFrameWindowed  the same with a real window (SDL) on a private Xvfb screen of
//                       1920 x 1080, the way a player starts it (skipped without Xvfb)
//   StartToMainMenu     CPU seconds to the main menu 30 frames in (logos clicked away by the
//                       game's own timers), and the menu's resident memory
// Goals: the first frame under 0.4 s of CPU; the menu at or under 68 MiB resident.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

namespace fs = std::filesystem;

namespace {

struct TRunReport {
    bool ok = false;
    double firstCpu = 0, firstMib = 0, shotCpu = 0, shotMib = 0;
};

// Runs the game with the given extra arguments and parses its report line; windowed, on a
// private Xvfb screen through the SDL back end.
TRunReport RunGame(const std::string& extra, bool windowed = false)
{
    TRunReport r;
    const fs::path home = fs::temp_directory_path() / ("gv-bench-startup-" + std::to_string(getpid()));
    fs::create_directories(home);
    const std::string shot = (home / "shot.png").string();
    const std::string start = windowed ? "GV_XVFB_SCREEN=1920x1080x24 SDL_AUDIODRIVER=dummy '" GV_XVFB_RUN "' '"
                                       : "GV_BACKEND=headless '";
    const std::string command = "HOME='" + home.string() + "' XDG_DATA_HOME='" + home.string() + "' " + start +
                                GV_GAME_EXE "' --data '" GV_DATA_DIR "' --screenshot '" + shot + "' " + extra +
                                " 2>/dev/null";
    if (std::FILE* p = popen(command.c_str(), "r")) {
        char line[512];
        while (std::fgets(line, sizeof line, p))
            if (std::sscanf(line,
                            "gravenmoor: first frame after %lf s of CPU, %lf MiB resident; the shot after %lf s of "
                            "CPU, %lf MiB resident",
                            &r.firstCpu, &r.firstMib, &r.shotCpu, &r.shotMib) == 4)
                r.ok = true;
        const int status = pclose(p);
        r.ok = r.ok && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    std::error_code ec;
    fs::remove_all(home, ec);
    return r;
}

void FirstFrame(benchmark::State& state, bool windowed)
{
    if (windowed && std::system("command -v Xvfb >/dev/null 2>&1") != 0) {
        state.SkipWithError("Xvfb is not installed");
        return;
    }
    double mib = 0;
    for (auto _ : state) {
        const TRunReport r = RunGame("--frames 1", windowed);
        if (!r.ok) {
            state.SkipWithError("the game did not report its first frame");
            return;
        }
        state.SetIterationTime(r.firstCpu);
        mib = r.firstMib;
    }
    state.counters["resident_MiB"] = mib;
}

void StartToFirstFrame(benchmark::State& state) { FirstFrame(state, false); }
BENCHMARK(StartToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void StartToFirstFrameWindowed(benchmark::State& state) { FirstFrame(state, true); }
BENCHMARK(StartToFirstFrameWindowed)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void StartToMainMenu(benchmark::State& state)
{
    double mib = 0, first = 0;
    for (auto _ : state) {
        const TRunReport r = RunGame("--until-state 4 --frames 30 --time-limit 120");
        if (!r.ok) {
            state.SkipWithError("the game did not reach the main menu");
            return;
        }
        state.SetIterationTime(r.shotCpu);
        mib = r.shotMib;
        first = r.firstCpu;
    }
    state.counters["menu_resident_MiB"] = mib;
    state.counters["first_frame_cpu_s"] = first;
}
BENCHMARK(StartToMainMenu)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
