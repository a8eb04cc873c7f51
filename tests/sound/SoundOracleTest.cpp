// The game's readers against libsndfile's own reading of the same files: for every sound file
// the tests hold and every shape the installed sox and ffmpeg write of each container and
// encoding the game plays (to a file and through a pipe), the game reads the same frames as
// the library, or refuses the file for a reason the library cannot dispute.
#include "sound/engine/SndContainer.h"
#include "sound/engine/SndConvert.h"
#include "sound/engine/SndSource.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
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

struct Reading {
    bool read = false;
    std::string refused; // why not, in the reader's words
    int rate = 0, channels = 0;
    std::vector<float> samples;
    std::string note;  // the game's line of a playable file
    size_t compared = SIZE_MAX; // the frames compared sample by sample
    bool chained = false;
    size_t Frames() const { return channels ? samples.size() / size_t(channels) : 0; }
};

std::string Describe(const Reading& r)
{
    if (!r.read)
        return "refused (" + r.refused + ")";
    return std::to_string(r.Frames()) + " frames of " + std::to_string(r.channels) + " channels at " +
           std::to_string(r.rate) + " Hz";
}

// libsndfile's own reading of the whole file, in a child (gv_sndfile_read). A child that does
// not return within a second of CPU time (a few milliseconds read any file here) is the library
// not returning: it is killed, and that is said.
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
    const rlimit cpu{1, 1};
    prlimit(pid, RLIMIT_CPU, &cpu, nullptr);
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
    if (WIFSIGNALED(status) && (WTERMSIG(status) == SIGXCPU || WTERMSIG(status) == SIGKILL)) {
        r.refused = "the library did not return";
        return r;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        r.refused = "the library failed (status " + std::to_string(status) + ")";
        return r;
    }
    const size_t eol = bytes.find('\n');
    const std::string head = bytes.substr(0, eol);
    size_t frames = 0;
    if (std::sscanf(head.c_str(), "read %d %d %zu", &r.rate, &r.channels, &frames) == 3 && eol != std::string::npos &&
        bytes.size() - eol - 1 == frames * size_t(r.channels) * sizeof(float)) {
        r.read = true;
        r.samples.resize(frames * size_t(r.channels));
        std::memcpy(r.samples.data(), bytes.data() + eol + 1, r.samples.size() * sizeof(float));
    } else {
        r.refused = head.rfind("refused ", 0) == 0 ? head.substr(8) : "the library's reader said \"" + head + "\"";
    }
    return r;
}

// The game's reading: the probe, then the decoder the engine plays the sound with, at the
// file's own rate and channels (of the first link of a chained Ogg stream, as libsndfile
// reads only that).
Reading GameReading(const std::vector<uint8_t>& file)
{
    Reading r;
    const SndSoundInfo info = SndProbeSound(file.data(), file.size());
    if (!info.Playable()) {
        r.refused = info.error;
        return r;
    }
    r.rate = int(info.sampleRate);
    r.channels = info.channels;
    r.note = info.note;
    // libsndfile's GSM decoder rounds differently from one read to another by a few steps of
    // 13 bits.
    // A GSM 6.10 block cut short at the file's end is decoded from whatever each reader finds
    // past the samples: only whole blocks are compared.
    if (info.encoding == "GSM 6.10")
        r.compared = size_t(info.bytes / 65 * 320);
    r.chained = info.links > 1;
    std::vector<float> block(size_t(r.channels) * 4096);
    if (info.form == SndForm::Wav) {
        snd::WavSource source(SndMemoryBytes(file.data(), file.size()), info.opened);
        if (!source.Open()) {
            r.refused = "the decoder did not open";
            return r;
        }
        for (long n; (n = source.Read(block.data(), 4096, r.channels)) > 0;)
            r.samples.insert(r.samples.end(), block.begin(), block.begin() + n * r.channels);
    } else {
        snd::OggSource source(file.data() + info.offset, info.bytes);
        source.Seek(0);
        for (long n; (!r.chained || r.Frames() < info.frames) && (n = source.Read(block.data(), 4096, r.channels)) > 0;)
            r.samples.insert(r.samples.end(), block.begin(), block.begin() + n * r.channels);
        if (r.chained)
            r.samples.resize(std::min(r.samples.size(), size_t(info.frames) * size_t(r.channels)));
    }
    r.read = true;
    return r;
}

// Refusals the library cannot dispute: a kind or encoding the game leaves to other players, a
// rate or channel count it does not convert.
bool RefusalOfTheGamesList(const std::string& why)
{
    static const char* const kReasons[] = {
        ": the game plays WAV, Wave64, AIFF, CAF and Ogg Vorbis", "cannot be played (WAV, AIFF, CAF, Wave64 or Ogg Vorbis only)",
        "cannot be played (Ogg Vorbis only)", "is not played", "(1000 to 384000 Hz only)", "(1 to 8 only)"};
    for (const char* r : kReasons)
        if (why.find(r) != std::string::npos)
            return true;
    return false;
}

// Files libsndfile 1.2 reads wrongly, as sox and ffmpeg show: its Wave64 reader takes the
// extensible form's float samples for 32-bit integers.
bool LibraryMisreads(const fs::path& file)
{
    const std::string name = file.filename().string();
    return name == "ffmpeg_f32.w64" || name == "ffmpeg_pipe_f32.w64";
}

// "" when the readings agree, else what differs.
std::string Compare(const Reading& game, const Reading& library)
{
    // The library failing, not returning or reading nothing disputes nothing.
    if (!library.read || library.samples.empty())
        return {};
    if (!game.read)
        return RefusalOfTheGamesList(game.refused) ? std::string() : "the game refuses what the library reads";
    // The first format description is played where the library takes the last: the game says
    // so in its line.
    if (game.note.find("its second ") != std::string::npos)
        return {};
    if (game.rate != library.rate || game.channels != library.channels || game.Frames() != library.Frames())
        return "the readings differ";
    // libsndfile's Vorbis reader starts a chained stream's first link elsewhere than vorbisfile:
    // its length is compared.
    if (game.chained)
        return {};
    // Both go through libsndfile's decoders (vorbisfile's and the library's Vorbis agree to
    // rounding): the samples are the same.
    const size_t n = std::min(game.samples.size(), game.compared * size_t(game.channels));
    for (size_t i = 0; i < n; ++i) {
        const float a = game.samples[i], b = library.samples[i];
        if (!(a == b || std::fabs(a - b) <= 1e-5f) && !(std::isnan(a) && std::isnan(b)))
            return "sample " + std::to_string(i) + " is " + std::to_string(a) + " in the game's reading and " +
                   std::to_string(b) + " in the library's";
    }
    return {};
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
        game[k] = GameReading(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    }
    // A kind or encoding the game leaves to other players needs no library's reading (and
    // libsndfile's walk of some of them never returns).
    std::atomic<size_t> next{0};
    std::vector<std::thread> workers;
    for (int i = 0; i < 4; ++i)
        workers.emplace_back([&] {
            for (size_t k; (k = next++) < files.size();)
                if (game[k].read || !RefusalOfTheGamesList(game[k].refused))
                    library[k] = LibraryReading(files[k]);
        });
    for (std::thread& t : workers)
        t.join();
    int compared = 0;
    for (size_t k = 0; k < files.size(); ++k) {
        const std::string differs = LibraryMisreads(files[k]) ? "" : Compare(game[k], library[k]);
        EXPECT_EQ(differs, "") << files[k].filename().string() << ": the game's reading: " << Describe(game[k])
                               << "; libsndfile's: " << Describe(library[k]);
        compared += game[k].read && library[k].read;
    }
    // Most files are read by both and compared sample by sample.
    EXPECT_GT(compared, 150);
}
