// Sound output and decoding.
// Mixing: one second of output for 12 looping 44.1 kHz stereo voices plus 12 at
// 22.05 kHz, on the null device, beside SDL2's own SDL_AudioStream conversion of the same
// data summed into one output; the ratio of the two is printed at the end. Aim: under 10 ms per second of output (1 % of a core).
// Decoding: a 3-minute stereo Ogg through the engine's decoder in the 0.1 s spans the
// stream feeder writes, beside plain ov_read in 4096-byte blocks. Aim: at least 0.9 of
// plain ov_read's speed.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <cstring>
#include <vector>

#include "platform/dsound/DirectSound.h"
#include "sound/engine/SndDecode.h"
#include "tests/sound/SoundFiles.h"

namespace ds = platform::dsound;

namespace {

constexpr int kBlock = 1024;

// Seconds per iteration of each benchmark's last run, for the ratios printed at the end.
std::map<std::string, double>& Times()
{
    static std::map<std::string, double> t;
    return t;
}

struct Timed {
    std::string name;
    benchmark::State& state;
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    ~Timed()
    {
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (state.iterations() > 0)
            Times()[name] = s / double(state.iterations());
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
    ratio("BM_MixOneSecond_Engine", "BM_MixOneSecond_SdlAudioStream", "mix time engine / SDL_AudioStream");
    if (t.count("BM_MixOneSecond_Engine"))
        std::printf("mix: %.2f %% of one core\n", t["BM_MixOneSecond_Engine"] * 100.0);
    ratio("BM_Decode3Min_PlainOvRead", "BM_Decode3Min_EngineSpans", "decode speed engine spans / plain ov_read");
    return 0;
}
