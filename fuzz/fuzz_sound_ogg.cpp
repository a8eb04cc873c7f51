// In-memory Ogg decoding: the decoder over the caller's bytes and whole-file decoding of
// the game's header-plus-Ogg form; the game's reading compared with libsndfile's own, as the
// WAV fuzzer compares it.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "sound/engine/SndDecode.h"
#include "tests/sound/SoundOracle.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
#ifdef GV_LIBFUZZER
    constexpr unsigned kCompareEvery = 1;
#else
    constexpr unsigned kCompareEvery = 40;
#endif
    // The count starts at 1 so that a few inputs alone (tests/fuzz's) are not compared: the
    // comparison's own probe would reach the container readers for them.
    static unsigned inputs = 0;
    if (++inputs % kCompareEvery == 0)
        if (const soundoracle::Reading game = soundoracle::GameReading(data, size); soundoracle::NeedsLibrary(game)) {
            const soundoracle::Reading library = soundoracle::LibraryReadingInChild(data, size);
            if (const std::string differs = soundoracle::Compare(game, library, true); !differs.empty()) {
                std::fprintf(stderr, "%s: the game's reading: %s; libsndfile's: %s\n", differs.c_str(),
                             soundoracle::Describe(game).c_str(), soundoracle::Describe(library).c_str());
                std::abort();
            }
        }
    if (size >= kSndWavHeaderBytes) {
        SndWavHeader h;
        std::copy(data, data + h.size(), h.begin());
        // Bounded like the sample cache bounds it, so a header cannot ask for gigabytes.
        const size_t out = std::min<size_t>(SndHeaderDataSize(h), 1 << 20) + kSndWavHeaderBytes;
        std::vector<uint8_t> wav(out);
        DecodeOggToWav(wav.size(), wav.data(), data, size);
    }
    if (OggMemStream* s = OpenOggFromMemory(data, size)) {
        std::vector<uint8_t> pcm(4096);
        for (int i = 0; i < 64; ++i)
            if (OggReadPcm(pcm.size(), pcm.data(), s) == 0)
                break;
        ov_time_seek(&s->vf, 0.05);
        OggReadPcm(pcm.size(), pcm.data(), s);
        CloseOggStream(s);
    }
    return 0;
}
