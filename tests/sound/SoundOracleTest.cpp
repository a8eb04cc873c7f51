// The game's readers against libsndfile's own reading of the same files: for every sound file
// the tests hold and every shape the installed sox and ffmpeg write of each container and
// encoding the game plays (to a file and through a pipe), the game reads the same frames as
// the library, or refuses the file for a reason the library cannot dispute.
#include "tests/sound/SoundOracle.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/TestSupport.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

using soundoracle::Reading;

// libsndfile's own reading of the whole file, in a child (gv_sndfile_read). A child that does
// not return within its quarter of a second of CPU time (a few milliseconds read any file
// here) is the library not returning, and that is said.
Reading LibraryReading(const fs::path& file)
{
    Reading r;
    int out[2];
    if (pipe(out) != 0) {
        r.refused = "no pipe";
        return r;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, out[1]);
    std::string helper = GV_SNDFILE_READ, path = file.string();
    char* argv[] = {helper.data(), path.data(), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, helper.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (spawned != 0) {
        close(out[0]);
        r.refused = "the library's reader could not be started";
        return r;
    }
    std::string bytes;
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    bool timedOut = false;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(limit - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            timedOut = true;
            break;
        }
        pollfd p{out[0], POLLIN, 0};
        if (poll(&p, 1, int(left.count())) <= 0)
            continue;
        char block[65536];
        const ssize_t n = read(out[0], block, sizeof block);
        if (n <= 0)
            break;
        bytes.append(block, size_t(n));
    }
    close(out[0]);
    if (timedOut)
        kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    if (timedOut) {
        r.refused = "the library did not return";
        return r;
    }
    if (WIFSIGNALED(status) && (WTERMSIG(status) == SIGVTALRM || WTERMSIG(status) == SIGKILL)) {
        r.refused = "the library did not return";
        return r;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        r.refused = "the library failed (status " + std::to_string(status) + ")";
        return r;
    }
    return soundoracle::ParseLibraryReading(bytes);
}

// Every shape sox and ffmpeg write of the containers and encodings the game plays: 0.1 s of a
// 1 kHz tone, each to a file and through a pipe. One ffmpeg process writes them all (its pipes
// are FIFOs that cat empties), and a sox process each.
std::vector<fs::path> WriteShapes(const fs::path& dir)
{
    struct Shape {
        const char* name; // file name; its extension is the container
        const char* options;
    };
    static const Shape kFfmpeg[] = {
        {"u8.wav", "-c:a pcm_u8 -f wav"},           {"s16.wav", "-c:a pcm_s16le -f wav"},
        {"s24.wav", "-c:a pcm_s24le -f wav"},       {"s32.wav", "-c:a pcm_s32le -f wav"},
        {"f32.wav", "-c:a pcm_f32le -f wav"},       {"f64.wav", "-c:a pcm_f64le -f wav"},
        {"alaw.wav", "-c:a pcm_alaw -f wav"},       {"ulaw.wav", "-c:a pcm_mulaw -f wav"},
        {"ima.wav", "-c:a adpcm_ima_wav -f wav"},   {"ms.wav", "-c:a adpcm_ms -f wav"},
        {"gsm.wav", "-ar 8000 -c:a libgsm_ms -f wav"}, {"stereo.wav", "-ac 2 -c:a pcm_s16le -f wav"},
        {"s16.w64", "-c:a pcm_s16le -f w64"},       {"f32.w64", "-c:a pcm_f32le -f w64"},
        {"u8.w64", "-c:a pcm_u8 -f w64"},           {"s24.w64", "-ac 2 -c:a pcm_s24le -f w64"},
        {"s16.aiff", "-c:a pcm_s16be -f aiff"},     {"s8.aiff", "-c:a pcm_s8 -f aiff"},
        {"s24.aiff", "-c:a pcm_s24be -f aiff"},     {"s32.aiff", "-ac 2 -c:a pcm_s32be -f aiff"},
        {"f32.aifc", "-c:a pcm_f32be -f aiff"},     {"f64.aifc", "-c:a pcm_f64be -f aiff"},
        {"alaw.aifc", "-c:a pcm_alaw -f aiff"},     {"ulaw.aifc", "-c:a pcm_mulaw -f aiff"},
        {"sowt.aifc", "-c:a pcm_s16le -f aiff"},    {"ima4.aifc", "-c:a adpcm_ima_qt -f aiff"},
        {"s16be.caf", "-c:a pcm_s16be -f caf"},     {"s16le.caf", "-c:a pcm_s16le -f caf"},
        {"s24.caf", "-ac 2 -c:a pcm_s24le -f caf"}, {"s32.caf", "-c:a pcm_s32be -f caf"},
        {"f32.caf", "-c:a pcm_f32le -f caf"},       {"f64.caf", "-c:a pcm_f64be -f caf"},
        {"s8.caf", "-c:a pcm_s8 -f caf"},           {"alaw.caf", "-c:a pcm_alaw -f caf"},
        {"ulaw.caf", "-c:a pcm_mulaw -f caf"},      {"vorbis.ogg", "-ac 2 -c:a libvorbis -f ogg"},
    };
    static const Shape kSox[] = {
        {"u8.wav", "-t wav -e unsigned -b 8"},    {"s16.wav", "-t wav -b 16"},
        {"s24.wav", "-t wav -b 24"},              {"s32.wav", "-t wav -b 32"},
        {"f32.wav", "-t wav -e float -b 32"},     {"f64.wav", "-t wav -e float -b 64"},
        {"alaw.wav", "-t wav -e a-law"},          {"ulaw.wav", "-t wav -e u-law"},
        {"ima.wav", "-t wav -e ima-adpcm"},       {"ms.wav", "-t wav -e ms-adpcm"},
        {"gsm.wav", "-r 8000 -t wav -e gsm-full-rate"}, {"stereo.wav", "-c 2 -t wav -b 16"},
        {"s16.w64", "-t w64 -b 16"},              {"f32.w64", "-t w64 -e float -b 32"},
        {"s8.aiff", "-t aiff -b 8"},              {"s16.aiff", "-t aiff -b 16"},
        {"s24.aiff", "-t aiff -b 24"},            {"s32.aiff", "-c 2 -t aiff -b 32"},
        {"s16.aifc", "-t aifc -b 16"},            {"f32.aifc", "-t aifc -e float -b 32"},
        {"f64.aifc", "-t aifc -e float -b 64"},   {"ulaw.aifc", "-t aifc -e u-law"},
        {"alaw.aifc", "-t aifc -e a-law"},        {"s16.caf", "-t caf -b 16"},
        {"f32.caf", "-t caf -e float -b 32"},     {"ulaw.caf", "-t caf -e u-law"},
        {"vorbis.ogg", "-c 2 -t vorbis"},
    };
    std::string script = "set -e\ncd '" + dir.string() + "'\n";
    std::string ffmpeg = "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i "
                         "sine=frequency=1000:sample_rate=22050:duration=0.1";
    std::vector<fs::path> files;
    for (const Shape& s : kFfmpeg) {
        const std::string file = std::string("ffmpeg_") + s.name, piped = std::string("ffmpeg_pipe_") + s.name;
        ffmpeg += std::string(" ") + s.options + " " + file + " " + s.options + " " + piped + ".fifo";
        script += "mkfifo " + piped + ".fifo\ncat " + piped + ".fifo > " + piped + " &\n";
        files.push_back(dir / file);
        files.push_back(dir / piped);
    }
    script += ffmpeg + "\n";
    for (const Shape& s : kSox) {
        const std::string file = std::string("sox_") + s.name, piped = std::string("sox_pipe_") + s.name;
        script += std::string("sox -q -n -r 22050 ") + s.options + " " + file + " synth 0.1 sine 1000 vol 0.5\n";
        script += std::string("sox -q -n -r 22050 ") + s.options + " - synth 0.1 sine 1000 vol 0.5 | cat > " + piped + "\n";
        files.push_back(dir / file);
        files.push_back(dir / piped);
    }
    script += "wait\n";
    gvtest::WriteFile(dir / "make.sh", script);
    const int status = std::system(("sh '" + (dir / "make.sh").string() + "' 2> '" + (dir / "make.log").string() + "'").c_str());
    if (status != 0)
        ADD_FAILURE() << "sox or ffmpeg could not write the test files (scripts/setup --tests installs both): "
                      << gvtest::ReadFile(dir / "make.log");
    return files;
}

std::vector<fs::path> FilesIn(const fs::path& dir)
{
    std::vector<fs::path> files;
    if (fs::is_directory(dir))
        for (const auto& e : fs::directory_iterator(dir))
            if (e.is_regular_file() && e.path().extension() != ".md" && e.path().extension() != ".py")
                files.push_back(e.path());
    std::sort(files.begin(), files.end());
    return files;
}

} // namespace

// Every sound file the tests hold (the corpus, the sound fuzzers' seeds and corpora) and every
// shape sox and ffmpeg write, read by the game and by libsndfile alone; the library's readings
// come from children, a few at a time.
TEST(SoundOracle, TheGameReadsEveryFileAsLibsndfileDoes)
{
    gvtest::TempDir made;
    std::vector<fs::path> files = WriteShapes(made.Path());
    for (const char* dir : {GV_SOUND_CORPUS, GV_FUZZ_CORPUS "/fuzz_sound_wav", GV_FUZZ_CORPUS "/fuzz_sound_ogg"})
        for (const fs::path& f : FilesIn(dir))
            files.push_back(f);
    ASSERT_GT(files.size(), 200u);
    std::vector<Reading> game(files.size()), library(files.size());
    for (size_t k = 0; k < files.size(); ++k) {
        const std::string bytes = fs::exists(files[k]) ? gvtest::ReadFile(files[k]) : std::string();
        game[k] = soundoracle::GameReading(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }
    // A kind or encoding the game leaves to other players needs no library's reading (and
    // libsndfile's walk of some of them never returns).
    std::atomic<size_t> next{0};
    std::vector<std::thread> workers;
    for (int i = 0; i < 4; ++i)
        workers.emplace_back([&] {
            for (size_t k; (k = next++) < files.size();)
                if (soundoracle::NeedsLibrary(game[k]))
                    library[k] = LibraryReading(files[k]);
        });
    for (std::thread& t : workers)
        t.join();
    int compared = 0;
    for (size_t k = 0; k < files.size(); ++k) {
        const std::string differs = soundoracle::Compare(game[k], library[k]);
        EXPECT_EQ(differs, "") << files[k].filename().string() << ": the game's reading: "
                               << soundoracle::Describe(game[k]) << "; libsndfile's: " << soundoracle::Describe(library[k]);
        compared += game[k].read && library[k].read;
    }
    // Most files are read by both and compared sample by sample.
    EXPECT_GT(compared, 150);
}
