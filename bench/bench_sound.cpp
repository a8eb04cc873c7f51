// Sound output and decoding. Every row is timed in the thread's CPU time (wall time printed
// beside it); the ratios and the shares of a core printed at the end are of CPU time.
// Mixing: one second of output for 12 looping 44.1 kHz stereo voices plus 12 at
// 22.05 kHz, on the null device, beside SDL2's own SDL_AudioStream conversion of the same
// data summed into one output; the ratio of the two is printed at the end. Aim: under 10 ms per second of output (1 % of a core).
// The whole mix as the game makes it: the 12 slower voices converted by the engine's
// resampler to 44.1 kHz while they play, then all 24 mixed. Aim: under 1 % of a core.
// Decoding: a 3-minute stereo Ogg through the engine's decoder in the 0.1 s spans the
// stream feeder writes, beside plain ov_read in 4096-byte blocks. Aim: at least 0.9 of
// plain ov_read's speed.
// Rate conversion beside sox's `rate` (its default, high quality) on the same work, a
// minute each of 48 kHz stereo music and a 22.05 kHz mono voice to 44.1 kHz: CPU time of
// the engine's conversion (decoding the WAV included) and of the sox program (reading and
// writing included), printed with their ratio after the benchmarks. Aim: at most sox's cost.
// An effect's first play: the call of TSoundEffect::Play for an effect never played (its
// file read, probed, queued, its resampler taken and its first span converted), median and
// worst of 100, with the music thread making the spare resamplers between plays as in the
// game, and without (each first play makes its own). Aim: median at most 0.8 ms CPU.
// A track's open as the game opens its own: a WAV header around an Ogg Vorbis stream of about
// 104 KB, as the content kit writes every track, opened from a data folder (read, its
// container read, probed). A play's first effect of sox's Wave64 through a pipe (`sox in.wav
// -t w64 - | cat`), its sizes left open and its header written again at its end, beside the
// plain WAV's.
// A long WAV as music: a 10-second and a 10-minute 44.1 kHz stereo WAV registered and
// selected, to the first frame written: CPU, wall time and the growth of the peak RSS.
// Aim: the 10-minute one within 8 MiB and 0.1 s of the 10-second one.
#include <benchmark/benchmark.h>

#include <SDL.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "files/FileIndex.h"
#include "platform/Clock.h"
#include "platform/dsound/DirectSound.h"
#include "sound/SoundEffects.h"
#include "sound/SoundEngine.h"
#include "sound/TrackManager.h"
#include "sound/engine/SndConvert.h"
#include "sound/engine/SndDecode.h"
#include "tests/sound/SoundFiles.h"
#include "tools/contentkit/ContentKit.h"

namespace ds = platform::dsound;

namespace {

constexpr int kBlock = 1024;

double ThreadCpu()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

double Wall()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// CPU and wall seconds per iteration of each benchmark's last run, for the ratios printed
// at the end.
std::map<std::string, double>& Times()
{
    static std::map<std::string, double> t;
    return t;
}
std::map<std::string, double>& WallTimes()
{
    static std::map<std::string, double> t;
    return t;
}

struct Timed {
    std::string name;
    benchmark::State& state;
    double cpu = ThreadCpu(), wall = Wall();
    ~Timed()
    {
        if (state.iterations() > 0) {
            Times()[name] = (ThreadCpu() - cpu) / double(state.iterations());
            WallTimes()[name] = (Wall() - wall) / double(state.iterations());
        }
    }
};

struct MixSetup {
    std::shared_ptr<ds::Device> device;
    std::vector<std::shared_ptr<ds::Buffer>> buffers;
    std::vector<int16_t> full;  // 1 s stereo at 44.1 kHz
    std::vector<int16_t> half;  // 1 s stereo at 22.05 kHz

    MixSetup()
    {
        ds::SetAudioBackend(ds::AudioBackend::Null);
        device = ds::CreateDevice();
        int window = 0;
        device->SetCooperativeLevel(&window, ds::DSSCL_PRIORITY);
        full = soundtest::Sine(44100, 2, 44100, 220);
        half = soundtest::Sine(22050, 2, 22050, 330);
        for (int i = 0; i < 24; ++i) {
            const bool slow = i >= 12;
            const auto& pcm = slow ? half : full;
            const uint32_t rate = slow ? 22050 : 44100;
            ds::WaveFormat f{ds::WAVE_FORMAT_PCM, 2, rate, rate * 4, 4, 16};
            ds::BufferDesc d{ds::DSBCAPS_CTRLVOLUME | ds::DSBCAPS_CTRLPAN, uint32_t(pcm.size() * 2), &f};
            auto b = device->CreateSoundBuffer(d);
            void *p1, *p2;
            uint32_t n1, n2;
            b->Lock(0, d.bufferBytes, &p1, &n1, &p2, &n2, 0);
            std::memcpy(p1, pcm.data(), n1);
            b->Unlock(p1, n1, p2, n2);
            b->SetVolume(-600);
            b->SetPan((i % 5 - 2) * 1000);
            b->Play(0, 0, ds::DSBPLAY_LOOPING);
            buffers.push_back(b);
        }
    }
};

MixSetup& Mix()
{
    static MixSetup s;
    return s;
}

void BM_MixOneSecond_Engine(benchmark::State& state)
{
    Timed timed{"BM_MixOneSecond_Engine", state};
    MixSetup& m = Mix();
    std::vector<int16_t> out(kBlock * 2);
    for (auto _ : state) {
        for (int done = 0; done < 44100; done += kBlock)
            m.device->Render(out.data(), uint32_t(std::min(kBlock, 44100 - done)));
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_MixOneSecond_Engine)->Unit(benchmark::kMillisecond);

// The same 24 voices through SDL_AudioStream (rate conversion), summed with the same
// gains into one 16-bit stereo output.
void BM_MixOneSecond_SdlAudioStream(benchmark::State& state)
{
    Timed timed{"BM_MixOneSecond_SdlAudioStream", state};
    MixSetup& m = Mix();
    std::vector<SDL_AudioStream*> streams;
    for (int i = 0; i < 24; ++i) {
        const int rate = i >= 12 ? 22050 : 44100;
        streams.push_back(SDL_NewAudioStream(AUDIO_S16SYS, 2, rate, AUDIO_S16SYS, 2, 44100));
    }
    std::vector<int32_t> accum(kBlock * 2);
    std::vector<int16_t> tmp(kBlock * 2), out(kBlock * 2);
    const int32_t gain = int32_t(0.5 * 32768);
    for (auto _ : state) {
        for (int i = 0; i < 24; ++i) {
            const auto& pcm = i >= 12 ? m.half : m.full;
            SDL_AudioStreamPut(streams[size_t(i)], pcm.data(), int(pcm.size() * 2));
        }
        for (int done = 0; done < 44100; done += kBlock) {
            const int frames = std::min(kBlock, 44100 - done);
            std::fill(accum.begin(), accum.end(), 0);
            for (auto* s : streams) {
                const int got = SDL_AudioStreamGet(s, tmp.data(), frames * 4);
                for (int k = 0; k < got / 2; ++k)
                    accum[size_t(k)] += (tmp[size_t(k)] * gain) >> 15;
            }
            for (int k = 0; k < frames * 2; ++k)
                out[size_t(k)] = int16_t(std::clamp(accum[size_t(k)], -32768, 32767));
        }
        for (auto* s : streams)
            SDL_AudioStreamClear(s);
        benchmark::DoNotOptimize(out.data());
    }
    for (auto* s : streams)
        SDL_FreeAudioStream(s);
}
BENCHMARK(BM_MixOneSecond_SdlAudioStream)->Unit(benchmark::kMillisecond);

// The game's mix: the 12 voices at 22.05 kHz reach the mixer converted to 44.1 kHz by the
// engine's resampler, a second of each converted every second.
void BM_MixOneSecond_EngineWithConversion(benchmark::State& state)
{
    Timed timed{"BM_MixOneSecond_EngineWithConversion", state};
    MixSetup& m = Mix();
    const std::vector<uint8_t> image = soundtest::WavImage(2, 22050, m.half);
    const SndSoundInfo info = SndProbeSound(image.data(), image.size());
    std::vector<std::unique_ptr<SndConvert>> converts;
    for (int i = 0; i < 12; ++i)
        converts.push_back(std::make_unique<SndConvert>(image.data(), image.size(), info, 44100, 2, 16));
    // The mixer sees 24 buffers at its own rate.
    std::vector<std::shared_ptr<ds::Buffer>> buffers;
    std::vector<uint8_t> converted(44100 * 4);
    SndConvertFrames(*converts[0], 0, 44100, converted.data());
    for (auto& b : m.buffers)
        b->Stop();
    for (int i = 0; i < 24; ++i) {
        ds::WaveFormat f{ds::WAVE_FORMAT_PCM, 2, 44100, 44100 * 4, 4, 16};
        ds::BufferDesc d{ds::DSBCAPS_CTRLVOLUME | ds::DSBCAPS_CTRLPAN, 44100 * 4, &f};
        auto b = m.device->CreateSoundBuffer(d);
        void *p1, *p2;
        uint32_t n1, n2;
        b->Lock(0, d.bufferBytes, &p1, &n1, &p2, &n2, 0);
        std::memcpy(p1, i >= 12 ? converted.data() : reinterpret_cast<const uint8_t*>(m.full.data()), n1);
        b->Unlock(p1, n1, p2, n2);
        b->SetVolume(-600);
        b->SetPan((i % 5 - 2) * 1000);
        b->Play(0, 0, ds::DSBPLAY_LOOPING);
        buffers.push_back(b);
    }
    std::vector<int16_t> out(kBlock * 2);
    std::vector<uint8_t> span(size_t(kBlock) * 4);
    for (auto _ : state) {
        for (int done = 0; done < 44100; done += kBlock) {
            const int frames = std::min(kBlock, 44100 - done);
            for (auto& c : converts)
                SndConvertFrames(*c, done, frames, span.data());
            m.device->Render(out.data(), uint32_t(frames));
        }
        benchmark::DoNotOptimize(out.data());
    }
    for (auto& b : buffers)
        b->Stop();
    for (auto& b : m.buffers)
        b->Play(0, 0, ds::DSBPLAY_LOOPING);
}
BENCHMARK(BM_MixOneSecond_EngineWithConversion)->Unit(benchmark::kMillisecond);

const std::vector<uint8_t>& ThreeMinuteOgg()
{
    static const std::vector<uint8_t> file =
        soundtest::GameOgg(soundtest::Sine(180 * 44100, 2, 44100, 261.6), 2, 44100, 0.4f);
    return file;
}

void BM_Decode3Min_EngineSpans(benchmark::State& state)
{
    Timed timed{"BM_Decode3Min_EngineSpans", state};
    const auto& file = ThreeMinuteOgg();
    std::vector<uint8_t> span(17640);
    size_t total = 0;
    for (auto _ : state) {
        OggMemStream* s = OpenOggFromMemory(file.data() + 44, file.size() - 44);
        size_t got;
        while ((got = OggReadPcm(span.size(), span.data(), s)) > 0)
            total += got;
        CloseOggStream(s);
    }
    state.SetBytesProcessed(int64_t(total));
}
BENCHMARK(BM_Decode3Min_EngineSpans)->Unit(benchmark::kMillisecond);

void BM_Decode3Min_PlainOvRead(benchmark::State& state)
{
    Timed timed{"BM_Decode3Min_PlainOvRead", state};
    const auto& file = ThreeMinuteOgg();
    char block[4096];
    size_t total = 0;
    for (auto _ : state) {
        FILE* f = fmemopen(const_cast<uint8_t*>(file.data() + 44), file.size() - 44, "rb");
        OggVorbis_File vf;
        ov_open_callbacks(f, &vf, nullptr, 0, OV_CALLBACKS_DEFAULT);
        int section = 0;
        long n;
        while ((n = ov_read(&vf, block, sizeof block, 0, 2, 1, &section)) > 0)
            total += size_t(n);
        ov_clear(&vf);
    }
    state.SetBytesProcessed(int64_t(total));
}
BENCHMARK(BM_Decode3Min_PlainOvRead)->Unit(benchmark::kMillisecond);


double ProcessCpu()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// A minute of a 16-bit WAV file with a tone and a little of everything above it.
std::vector<uint8_t> MinuteWav(int rate, int channels)
{
    std::vector<int16_t> pcm(size_t(rate) * 60 * size_t(channels));
    uint32_t noise = 1;
    for (size_t i = 0; i < pcm.size(); ++i) {
        noise = noise * 1664525u + 1013904223u;
        const double t = double(i / size_t(channels)) / rate;
        pcm[i] = int16_t(12000 * std::sin(2 * M_PI * 440 * t) + double(int(noise >> 20) - 2048));
    }
    return soundtest::WavImage(channels, rate, pcm);
}

// CPU seconds of the engine converting the whole file to 44.1 kHz in the stream feeder's
// 0.1 s spans: the best of three runs.
double EngineConvertCpu(const std::vector<uint8_t>& wav, int dstChannels)
{
    const SndSoundInfo info = SndProbeSound(wav.data(), wav.size());
    double best = 1e9;
    std::vector<uint8_t> span(4410 * 4);
    for (int run = 0; run < 3; ++run) {
        const double start = ProcessCpu();
        SndConvert c(wav.data(), wav.size(), info, 44100, dstChannels, 16);
        for (int64_t at = 0; at < int64_t(c.Frames()); at += 4410)
            SndConvertFrames(c, at, int(std::min<int64_t>(4410, int64_t(c.Frames()) - at)), span.data());
        benchmark::DoNotOptimize(span.data());
        best = std::min(best, ProcessCpu() - start);
    }
    return best;
}

// CPU seconds (user and system) of `sox -D in.wav out.wav rate 44100`, the best of three;
// negative when sox cannot be run.
double SoxConvertCpu(const std::filesystem::path& in, const std::filesystem::path& out)
{
    double best = -1;
    for (int run = 0; run < 3; ++run) {
        const std::string a = in.string(), b = out.string();
        const char* argv[] = {"sox", "-D", a.c_str(), b.c_str(), "rate", "44100", nullptr};
        pid_t pid = 0;
        if (posix_spawnp(&pid, "sox", nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0)
            return -1;
        int status = 0;
        rusage use{};
        if (wait4(pid, &status, 0, &use) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
            return -1;
        const double cpu = double(use.ru_utime.tv_sec + use.ru_stime.tv_sec) +
                           double(use.ru_utime.tv_usec + use.ru_stime.tv_usec) * 1e-6;
        best = best < 0 ? cpu : std::min(best, cpu);
    }
    return best;
}

void CompareWithSox()
{
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("gv_bench_sound_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const struct {
        const char* what;
        int rate, channels;
    } works[] = {{"music, 48 kHz stereo", 48000, 2}, {"voice, 22.05 kHz mono", 22050, 1}};
    for (const auto& w : works) {
        const std::vector<uint8_t> wav = MinuteWav(w.rate, w.channels);
        std::ofstream(dir / "in.wav", std::ios::binary).write(reinterpret_cast<const char*>(wav.data()), std::streamsize(wav.size()));
        const double engine = EngineConvertCpu(wav, w.channels);
        const double sox = SoxConvertCpu(dir / "in.wav", dir / "out.wav");
        std::printf("convert a minute of %s to 44.1 kHz: engine %.1f ms CPU (%.2f ms per second of audio)", w.what,
                    engine * 1e3, engine * 1e3 / 60);
        if (sox > 0)
            std::printf(", sox rate %.1f ms CPU; engine / sox: %.3f\n", sox * 1e3, engine / sox);
        else
            std::printf(", sox could not be run\n");
    }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

double Median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The engine on the null device over a data folder of its own, as the game runs it, on a
// fake clock: each step is a frame after the voice groups' 0.05 s pause, so the engine
// hands out a voice and writes the first span within the call, as in a game.
struct EngineOnFolder {
    platform::FakeClock clock{100000};
    platform::ScopedClock scoped{clock};
    void Step() { clock.Advance(100); }
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("gv_bench_sound_engine_" + std::to_string(getpid()));
    int window = 0;
    EngineOnFolder()
    {
        std::filesystem::create_directories(dir);
        ds::SetAudioBackend(ds::AudioBackend::Null);
        SndShutdown();
        SndInit(&window);
    }
    ~EngineOnFolder()
    {
        SndShutdown();
        FreeFileIndex();
        ds::ClearAudioBackendOverride();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

// CPU and wall seconds of each first play of an effect file (converted to 44.1 kHz).
void FirstPlaySeries(EngineOnFolder& engine, const std::string& file, bool spares, std::vector<double>& cpu,
                     std::vector<double>& wall)
{
    SndFreeSpareResamplers();
    std::vector<std::unique_ptr<TSoundEffect>> effects;
    for (int i = 0; i < 101; ++i) {
        // The game keeps up to 16 effects with their channels; older ones give theirs up.
        if (effects.size() >= 16)
            effects.erase(effects.begin());
        effects.push_back(std::make_unique<TSoundEffect>(file, 1.0f, 2));
        if (spares)
            SndMakeSpareResamplers();
        else
            SndFreeSpareResamplers();
        engine.Step();
        const double c0 = ThreadCpu(), w0 = Wall();
        effects.back()->Play(false);
        const double c1 = ThreadCpu(), w1 = Wall();
        // The very first play of the run makes the first resampler of its kind either way.
        if (i > 0) {
            cpu.push_back(c1 - c0);
            wall.push_back(w1 - w0);
        }
    }
}

// sox's Wave64 of the WAV through a pipe; empty when sox cannot be run.
std::vector<uint8_t> SoxPipedWave64(const std::filesystem::path& dir, const std::vector<uint8_t>& wav)
{
    std::ofstream(dir / "plain.wav", std::ios::binary).write(reinterpret_cast<const char*>(wav.data()), std::streamsize(wav.size()));
    const std::string command = "cd '" + dir.string() + "' && sox plain.wav -t w64 - 2>/dev/null | cat > piped.w64";
    if (std::system(command.c_str()) != 0)
        return {};
    std::ifstream in(dir / "piped.w64", std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void BM_TrackOpen_GameOgg(benchmark::State& state)
{
    EngineOnFolder engine;
    const std::vector<uint8_t> track = contentkit::MakeOggImage(90.0, 7);
    soundtest::PutDataFile(engine.dir, "music\\track.ogg", track);
    BuildFileIndex(engine.dir.string());
    for (auto _ : state) {
        SndSoundInfo info;
        benchmark::DoNotOptimize(SndOpenSoundFile("music\\track.ogg", info));
        if (!info.Playable()) {
            state.SkipWithError("the track is not playable");
            return;
        }
    }
    state.counters["track_KB"] = double(track.size()) / 1000.0;
}
BENCHMARK(BM_TrackOpen_GameOgg)->Unit(benchmark::kMicrosecond);

// A 240 KB WAV whose data size is left open, ending in 8,190 empty JUNK chunks, and the same
// with 7 stray bytes after them (no run of chunks reaches the end): the walk's cost must not
// grow with the chunks.
std::vector<uint8_t> JunkTailWav(bool stray)
{
    std::vector<uint8_t> v = soundtest::WavImage(2, 44100, soundtest::Sine(44100, 2, 44100, 440));
    v.resize(240000 - 8190 * 8);
    soundtest::PutU32(v, 40, 0xFFFFFFFF);
    for (int i = 0; i < 8190; ++i)
        v.insert(v.end(), {'J', 'U', 'N', 'K', 0, 0, 0, 0});
    if (stray)
        v.insert(v.end(), 7, 0x5A);
    return v;
}

void OpenSizeJunkTail(benchmark::State& state, const char* name, bool stray)
{
    const std::vector<uint8_t> wav = JunkTailWav(stray);
    Timed timed{name, state};
    for (auto _ : state) {
        SndSoundInfo info = SndProbeSound(wav.data(), wav.size());
        benchmark::DoNotOptimize(info.frames);
    }
}
void BM_OpenSizeJunkTail_Chunks(benchmark::State& state) { OpenSizeJunkTail(state, "junk", false); }
void BM_OpenSizeJunkTail_StrayBytes(benchmark::State& state) { OpenSizeJunkTail(state, "stray", true); }
BENCHMARK(BM_OpenSizeJunkTail_Chunks)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenSizeJunkTail_StrayBytes)->Unit(benchmark::kMicrosecond);

void FirstPlays()
{
    EngineOnFolder engine;
    const struct {
        const char* file;
        const char* what;
        int rate, channels;
        bool piped;
    } kinds[] = {{"click\\mono.wav", "22.05 kHz mono", 22050, 1, false},
                 {"click\\stereo.wav", "48 kHz stereo", 48000, 2, false},
                 {"click\\six.wav", "48 kHz 5.1", 48000, 6, false},
                 {"click\\piped.wav", "22.05 kHz mono, sox's Wave64 through a pipe", 22050, 1, true}};
    for (const auto& k : kinds) {
        const std::vector<uint8_t> wav = soundtest::WavImage(k.channels, k.rate, soundtest::Sine(k.rate / 2, k.channels, k.rate, 880));
        soundtest::PutDataFile(engine.dir, std::string("sounds\\") + k.file, k.piped ? SoxPipedWave64(engine.dir, wav) : wav);
    }
    BuildFileIndex(engine.dir.string());
    for (const auto& k : kinds)
        for (const bool spares : {true, false}) {
            std::vector<double> cpu, wall;
            FirstPlaySeries(engine, k.file, spares, cpu, wall);
            std::printf("an effect's first play (%s), %s: median %.3f ms CPU (worst %.3f; aim: at most 0.8), wall "
                        "median %.3f ms\n",
                        k.what, spares ? "spare resamplers made by the music thread" : "each making its resampler",
                        Median(cpu) * 1e3, *std::max_element(cpu.begin(), cpu.end()) * 1e3, Median(wall) * 1e3);
        }
}

// The peak resident set since the last reset, in bytes; the reset makes the current size
// the peak. Negative when the kernel does not say.
long long PeakRss()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stoll(line.substr(6)) * 1024;
    return -1;
}

void ResetPeakRss()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

void LongWavMusic()
{
    EngineOnFolder engine;
    const struct {
        const char* name;
        int seconds;
    } tracks[] = {{"short.wav", 10}, {"long.wav", 600}};
    for (const auto& t : tracks) {
        // Written in slices: the bench must not hold the long file in memory itself.
        std::filesystem::create_directories(engine.dir / "music");
        std::ofstream out(engine.dir / "music" / t.name, std::ios::binary);
        const std::vector<int16_t> second = soundtest::Sine(44100, 2, 44100, 441);
        const std::vector<uint8_t> head = soundtest::WavHeader(2, 44100, 16, uint32_t(second.size() * 2 * size_t(t.seconds)));
        out.write(reinterpret_cast<const char*>(head.data()), std::streamsize(head.size()));
        for (int i = 0; i < t.seconds; ++i)
            out.write(reinterpret_cast<const char*>(second.data()), std::streamsize(second.size() * 2));
    }
    BuildFileIndex(engine.dir.string());
    double cpu[2], wall[2];
    long long rss[2];
    for (int k = 0; k < 2; ++k) {
        cpu[k] = wall[k] = 1e9;
        rss[k] = 1LL << 62;
        for (int run = 0; run < 3; ++run) {
            engine.Step();
            ResetPeakRss();
            const long long before = PeakRss();
            const double c0 = ThreadCpu(), w0 = Wall();
            {
                TrackManager music(false);
                music.AddMusicTrack(std::string("music\\") + tracks[k].name, 1.0f, false);
                music.SelectMusicTrack(1);
                music.UpdateMusic(); // its volume
                engine.Step();
                SndUpdate(); // the music thread's next update writes its first span
                const double c1 = ThreadCpu(), w1 = Wall();
                const SndChannel* ch = SndGetChannel(music.CurrentChannel());
                if (!ch || ch->writtenTime <= 0)
                    std::printf("music from a %d-second WAV: no frame written\n", tracks[k].seconds);
                cpu[k] = std::min(cpu[k], c1 - c0);
                wall[k] = std::min(wall[k], w1 - w0);
                rss[k] = std::min(rss[k], PeakRss() - before);
                music.FreeTracks();
            }
        }
    }
    for (int k = 0; k < 2; ++k)
        std::printf("music from a %d-second WAV to its first frame: %.2f ms CPU, %.2f ms wall, peak RSS +%.2f MiB\n",
                    tracks[k].seconds, cpu[k] * 1e3, wall[k] * 1e3, double(rss[k]) / 1048576.0);
    std::printf("10-minute WAV against 10-second: %+.2f ms CPU, %+.2f ms wall, %+.2f MiB peak RSS (aim: within 100 ms "
                "and 8 MiB)\n",
                (cpu[1] - cpu[0]) * 1e3, (wall[1] - wall[0]) * 1e3, double(rss[1] - rss[0]) / 1048576.0);
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    auto& t = Times();
    auto ratio = [&](const char* a, const char* b, const char* what) {
        if (t.count(a) && t.count(b) && t[b] > 0)
            std::printf("%s: %.3f\n", what, t[a] / t[b]);
    };
    auto& w = WallTimes();
    ratio("BM_MixOneSecond_Engine", "BM_MixOneSecond_SdlAudioStream", "mix CPU time engine / SDL_AudioStream");
    // A second of output per iteration: its CPU seconds are the share of a core.
    const auto share = [&](const char* name, const char* what) {
        if (t.count(name))
            std::printf("%s: %.2f %% of one core in CPU time (aim: at most 1 %%; wall %.2f %%)\n", what,
                        t[name] * 100.0, w[name] * 100.0);
    };
    share("BM_MixOneSecond_Engine", "mix");
    share("BM_MixOneSecond_EngineWithConversion", "mix with the engine's conversion");
    if (t.count("BM_MixOneSecond_EngineWithConversion") && t.count("BM_MixOneSecond_Engine"))
        std::printf("of which converting 12 stereo voices from 22.05 kHz: %.2f ms per second\n",
                    (t["BM_MixOneSecond_EngineWithConversion"] - t["BM_MixOneSecond_Engine"]) * 1e3);
    ratio("BM_Decode3Min_PlainOvRead", "BM_Decode3Min_EngineSpans", "decode speed (CPU) engine spans / plain ov_read");
    ratio("stray", "junk", "an open-size WAV's probe, 8,190 JUNK chunks and 7 stray bytes / without the stray bytes (aim: at most 1.3)");
    CompareWithSox();
    FirstPlays();
    LongWavMusic();
    return 0;
}
