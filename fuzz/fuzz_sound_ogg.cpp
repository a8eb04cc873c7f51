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
    soundoracle::CompareSomeInputWithLibrary(data, size);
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
