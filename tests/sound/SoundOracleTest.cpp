// The game's readers against libsndfile's own reading of the same files: for every sound file
// the tests hold and every shape the installed sox and ffmpeg write of each container and
// encoding the game plays (to a file and through a pipe), the game reads the same frames as
// the library, or refuses the file for a reason the library cannot dispute. The files sox and
// ffmpeg write hold a known signal (a tone of its own in each channel): the game's reading of
// them is checked against it too, so that where the library refuses, does not finish or reads
// noise, the game is judged all the same.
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

#include "tests/sound/SoundFiles.h"
#include "tests/support/TestSupport.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

using soundoracle::Reading;

// The length of the first whole reading gv_sndfile_read wrote at `at` in `bytes` (a header
// line, and the samples it counts), 0 while it is not all there.
size_t ReadingLength(const std::string& bytes, size_t at)
{
    const size_t eol = bytes.find('\n', at);
    if (eol == std::string::npos)
        return 0;
    int rate = 0, channels = 0;
    size_t frames = 0;
    size_t length = eol + 1 - at;
    if (std::sscanf(bytes.c_str() + at, "read %d %d %zu", &rate, &channels, &frames) == 3 && channels > 0)
        length += frames * size_t(channels) * sizeof(float);
    return at + length <= bytes.size() ? length : 0;
}

// libsndfile's own readings of `files`, each whole, from children (gv_sndfile_read) that read
// them one after another: a child the library does not return from within its quarter of a
// second of CPU time on a file (a few milliseconds read any file here) ends there, that file
// is said not to return, and another child reads on from the next. One that writes no reading
// for kLibraryWallSeconds of wall-clock time is stuck outside the library's arithmetic: it is
// ended, the file named at once, and its `hung` set.
void LibraryReadings(const std::vector<fs::path>& files, std::vector<Reading>& readings, std::vector<char>& hung)
{
    readings.assign(files.size(), Reading());
    hung.assign(files.size(), 0);
    for (size_t from = 0; from < files.size();) {
        int out[2];
        if (pipe(out) != 0) {
            readings[from++].refused = "no pipe";
            continue;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        posix_spawn_file_actions_addclose(&actions, out[1]);
        std::vector<std::string> args = {GV_SNDFILE_READ};
        for (size_t k = from; k < files.size(); ++k)
            args.push_back(files[k].string());
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_t pid = 0;
        const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        if (spawned != 0) {
            close(out[0]);
            readings[from++].refused = "the library's reader could not be started";
            continue;
        }
        std::string bytes;
        size_t at = 0, done = from;
        const auto wall = std::chrono::seconds(soundoracle::kLibraryWallSeconds);
        auto limit = std::chrono::steady_clock::now() + wall;
        bool timedOut = false;
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(limit - std::chrono::steady_clock::now());
            if (left.count() <= 0 && soundoracle::StillRunnable(pid)) {
                limit = std::chrono::steady_clock::now() + wall;
                continue;
            }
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
            for (size_t length; done < files.size() && (length = ReadingLength(bytes, at)) > 0; at += length) {
                readings[done++] = soundoracle::ParseLibraryReading(bytes.substr(at, length));
                limit = std::chrono::steady_clock::now() + wall;
            }
        }
        close(out[0]);
        if (timedOut) {
            kill(pid, SIGKILL);
            std::fprintf(stderr, "%s: libsndfile's reader did not finish within %d s of wall-clock time: it was ended\n",
                         files[done].string().c_str(), soundoracle::kLibraryWallSeconds);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        if (done == files.size())
            break;
        // The file the child was reading when it ended.
        Reading& r = readings[done];
        if (timedOut) {
            // The test has failed: a hang in every file would otherwise cost the limit for each.
            hung[done] = 1;
            r.refused = "the library's reader did not finish within " + std::to_string(soundoracle::kLibraryWallSeconds) +
                        " s of wall-clock time";
            break;
        } else if (WIFSIGNALED(status) && (WTERMSIG(status) == SIGVTALRM || WTERMSIG(status) == SIGKILL)) {
            r.refused = "the library did not return";
        } else {
            r.refused = "the library failed (status " + std::to_string(status) + ")";
        }
        from = done + 1;
    }
}

using soundoracle::Known;

// Every shape sox and ffmpeg write of the containers and encodings the game plays: the known
// signal, each to a file and through a pipe. One ffmpeg process writes them all (its pipes are
// FIFOs that cat empties), and a sox process each. `known` gets each file's signal.
std::vector<fs::path> WriteShapes(const fs::path& dir, std::vector<Known>& known)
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
        {"stereo.caf", "-c 2 -t caf -b 16"},      {"vorbis.ogg", "-c 2 -t vorbis"},
        {"alaw.caf", "-t caf -e a-law"},          {"ulaw.w64", "-t w64 -e u-law"},
    };
    std::string script = "set -e\ncd '" + dir.string() + "'\n";
    // Input 0 the mono signal, input 1 the stereo one.
    std::string ffmpeg = "ffmpeg -nostdin -hide_banner -loglevel error -y"
                         " -f lavfi -i 'aevalsrc=0.5*sin(2*PI*1000*t):s=22050:d=0.1'"
                         " -f lavfi -i 'aevalsrc=0.5*sin(2*PI*1000*t)|0.5*sin(2*PI*1500*t):s=22050:d=0.1:c=stereo'";
    std::vector<fs::path> files;
    const auto signal = [](const std::string& options, const char* stereo, const char* low) {
        return Known{options.find(low) != std::string::npos ? 8000 : 22050,
                     options.find(stereo) != std::string::npos ? 2 : 1};
    };
    for (const Shape& s : kFfmpeg) {
        const std::string file = std::string("ffmpeg_") + s.name, piped = std::string("ffmpeg_pipe_") + s.name;
        const Known k = signal(s.options, "-ac 2", "-ar 8000");
        std::string options = std::string(k.channels == 2 ? "-map 1:a " : "-map 0:a ") + s.options;
        if (const size_t ac = options.find("-ac 2 "); ac != std::string::npos)
            options.erase(ac, 6);
        ffmpeg += " " + options + " " + file + " " + options + " " + piped + ".fifo";
        script += "mkfifo " + piped + ".fifo\ncat " + piped + ".fifo > " + piped + " &\n";
        files.push_back(dir / file);
        files.push_back(dir / piped);
        known.insert(known.end(), 2, k);
    }
    script += ffmpeg + "\n";
    for (const Shape& s : kSox) {
        const std::string file = std::string("sox_") + s.name, piped = std::string("sox_pipe_") + s.name;
        const Known k = signal(s.options, "-c 2", "-r 8000");
        const std::string synth = k.channels == 2 ? " synth 0.1 sine 1000 sine 1500 vol 0.5" : " synth 0.1 sine 1000 vol 0.5";
        script += std::string("sox -q -n -r 22050 ") + s.options + " " + file + synth + "\n";
        script += std::string("sox -q -n -r 22050 ") + s.options + " -" + synth + " | cat > " + piped + "\n";
        files.push_back(dir / file);
        files.push_back(dir / piped);
        known.insert(known.end(), 2, k);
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
// come from children, a few at a time. A file of the known signal whose reading the library
// abstains from (refused, not finished, nothing or noise) is judged by that signal alone; one
// of no known signal (the corpora) must then be refused by the game too, or be read by one of
// the comparison's stated rules.
TEST(SoundOracle, TheGameReadsEveryFileAsLibsndfileDoes)
{
    gvtest::TempDir made;
    std::vector<Known> known;
    std::vector<fs::path> files = WriteShapes(made.Path(), known);
    for (const char* dir : {GV_SOUND_CORPUS, GV_FUZZ_CORPUS "/fuzz_sound_wav", GV_FUZZ_CORPUS "/fuzz_sound_ogg"})
        for (const fs::path& f : FilesIn(dir))
            files.push_back(f);
    known.resize(files.size());
    ASSERT_GT(files.size(), 200u);
    std::vector<Reading> game(files.size()), library(files.size());
    for (size_t k = 0; k < files.size(); ++k) {
        const std::string bytes = fs::exists(files[k]) ? gvtest::ReadFile(files[k]) : std::string();
        game[k] = soundoracle::GameReading(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }
    // A kind or encoding the game leaves to other players needs no library's reading (and
    // libsndfile's walk of some of them never returns). After a file the wall-clock limit
    // ended, its reader reads no further (LibraryReadings).
    std::vector<size_t> needed;
    for (size_t k = 0; k < files.size(); ++k)
        if (soundoracle::NeedsLibrary(game[k]))
            needed.push_back(k);
    // Four readers side by side, each of a share of the files in one child (a child's start
    // costs more than its reading).
    std::vector<char> hung(files.size(), 0);
    std::vector<std::thread> workers;
    constexpr size_t kReaders = 4;
    for (size_t i = 0; i < kReaders; ++i)
        workers.emplace_back([&, i] {
            std::vector<fs::path> share;
            for (size_t j = i; j < needed.size(); j += kReaders)
                share.push_back(files[needed[j]]);
            std::vector<Reading> readings;
            std::vector<char> ended;
            LibraryReadings(share, readings, ended);
            for (size_t j = i, s = 0; j < needed.size(); j += kReaders, ++s) {
                library[needed[j]] = std::move(readings[s]);
                hung[needed[j]] = ended[s];
            }
        });
    for (std::thread& t : workers)
        t.join();
    const bool anyHung = std::find(hung.begin(), hung.end(), 1) != hung.end();
    const auto libraryOf = [](const std::vector<uint8_t>& bytes) {
        return soundoracle::LibraryReadingInChild(bytes.data(), bytes.size());
    };
    // The files after a hang have no library's reading to judge by.
    for (size_t k = 0; k < files.size(); ++k)
        EXPECT_FALSE(hung[k]) << files[k].filename().string() << ": " << library[k].refused << " (it was ended)";
    if (anyHung)
        return;
    int compared = 0, byTheSignal = 0;
    for (size_t k = 0; k < files.size(); ++k) {
        const std::string name = files[k].filename().string();
        const std::string bytes = fs::exists(files[k]) ? gvtest::ReadFile(files[k]) : std::string();
        const std::string differs =
            soundoracle::Compare(game[k], library[k], known[k], soundoracle::kRules, false, libraryOf,
                                 reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        EXPECT_EQ(differs, "") << name << ": the game's reading: " << soundoracle::Describe(game[k])
                               << "; libsndfile's: " << soundoracle::Describe(library[k]);
        // A file of a known signal the library does not hear is judged by that signal alone.
        if (known[k].channels && !soundoracle::LibraryHeardTheSignal(library[k], known[k]))
            ++byTheSignal;
        else
            compared += game[k].read && library[k].read;
    }
    // Most files are read by both and compared sample by sample.
    EXPECT_GT(compared, 150);
    std::printf("%d files compared with libsndfile's reading, %d judged by their known signal alone\n", compared,
                byTheSignal);
}

namespace {

// A reading of the known signal's tones (`frames` frames of them, the channels in `order`,
// at `gainDb`).
Reading ToneReading(int rate, int channels, size_t frames, double gainDb = 0, bool swapped = false)
{
    Reading r;
    r.read = true;
    r.rate = rate;
    r.channels = channels;
    const double a = soundoracle::kToneAmplitude * std::pow(10.0, gainDb / 20);
    for (size_t i = 0; i < frames; ++i)
        for (int ch = 0; ch < channels; ++ch) {
            const int tone = swapped ? channels - 1 - ch : ch;
            r.samples.push_back(i < size_t(rate) / 10 ? float(a * std::sin(2 * M_PI * soundoracle::kToneHz[tone] * double(i) / rate)) : 0.0f);
        }
    return r;
}

} // namespace

// Each rule of the comparison widened lets through a reading a player would hear wrong, and
// only the rule as it stands catches it: the level tolerance widened to 6 dB passes a tone 4 dB
// low, the open-size rule widened to any run of the library's frames passes 8 frames of a
// whole file, and a line the game said, let excuse any samples, passes left and right swapped.
// The right reading of each case passes (the case fails for the rule's sake alone).
TEST(SoundOracle, EachRuleWidenedPassesAReadingAPlayerHearsWrong)
{
    using soundoracle::Rules;
    const int rate = 22050;
    const Known mono{rate, 1}, stereo{rate, 2};
    Reading refused;
    refused.refused = "the library did not return";
    // A file whose header leaves its samples' size open, all of them the tone: the library
    // reads them to the end.
    const Reading whole = ToneReading(rate, 1, size_t(rate) / 10);
    std::vector<uint8_t> open = soundtest::WavHeader(1, rate, 16, 0xFFFFFFFF);
    for (float v : whole.samples) {
        const int16_t s = int16_t(std::lrint(v * 32767));
        open.push_back(uint8_t(s & 0xFF));
        open.push_back(uint8_t(uint16_t(s) >> 8));
    }
    Reading library = whole;
    for (float& v : library.samples)
        v = float(std::lrint(v * 32767)) / 32768.0f;
    Reading eight = library;
    eight.samples.resize(8);
    eight.sizeOpen = library.sizeOpen = true;
    Reading swapped = ToneReading(rate, 2, size_t(rate) / 10, 0, true), unswapped = ToneReading(rate, 2, size_t(rate) / 10);
    swapped.note = unswapped.note = "its header gives its samples no size: the 2205 sample frames up to the file's end are played";
    const struct {
        const char* what;
        Reading wrong, right, library;
        Known known;
        std::vector<uint8_t> bytes;
        Rules widened;
    } rows[] = {
        {"a tone 4 dB low", ToneReading(rate, 1, size_t(rate) / 10, -4), ToneReading(rate, 1, size_t(rate) / 10, -0.5),
         refused, mono, {}, Rules{6.0, false, false}},
        {"8 frames of an open-size file", eight, library, library, Known{}, open, Rules{1.5, true, false}},
        {"left and right swapped, said in a line", swapped, unswapped, refused, stereo, {}, Rules{1.5, false, true}},
    };
    for (const auto& r : rows) {
        const auto verdict = [&](const Reading& game, const Rules& rules) {
            return soundoracle::Compare(game, r.library, r.known, rules, false, nullptr, r.bytes.data(), r.bytes.size());
        };
        EXPECT_NE(verdict(r.wrong, soundoracle::kRules), "") << r.what << ": the rule as it stands passes it";
        EXPECT_EQ(verdict(r.wrong, r.widened), "") << r.what << ": the widened rule is not what catches it";
        EXPECT_EQ(verdict(r.right, soundoracle::kRules), "") << r.what << ": its right reading fails";
    }
}
