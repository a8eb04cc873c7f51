// The WAV header walk: the data chunk search, the header copy, and a stream channel that
// queues the image (read by libsndfile, mixed down and resampled) and feeds it into a ring
// buffer on the null device. Under libFuzzer its mutations move and resize whole chunks.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/dsound/DirectSound.h"
#include "sound/SoundEngine.h"
#include "sound/engine/SndDecode.h"
#include "sound/engine/SndWavReader.h"
#include "WavChunkMutator.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool started = [] {
        platform::dsound::SetAudioBackend(platform::dsound::AudioBackend::Null);
        static int window = 0;
        SndInit(&window);
        return true;
    }();
    (void)started;

    const snd::WavLayout chunk = snd::ReadWavLayout(*SndMemoryBytes(data, size));
    if (chunk.data && (chunk.dataAt > size || chunk.dataBytes > size - chunk.dataAt))
        std::abort();
    SndWavHeader h{};
    std::copy(data, data + std::min(size, h.size()), h.begin());

    // The image must outlive the channel.
    std::vector<uint8_t> image(data, data + size);
    SndStreamFormat.sampleRate = int32_t(SndHeaderSampleRate(h) % 200000);
    SndStreamFormat.bitsPerSample = SndHeaderBits(h) == 8 ? 8 : 16;
    const uint32_t stereo = SndHeaderChannels(h) == 2 ? SndFlagStereoOut : 0;
    const int id = SndOpenChannel("fuzz", SndFlagStream | SndFlag2D | stereo);
    if (id) {
        SndQueueLoopStart(id);
        SndQueueWav(id, image.data(), int32_t(image.size()));
        SndQueueLoopEnd(id);
        SndStart(id, SndFlagLoop, 0.5f);
        SndUpdate();
        if (auto d = platform::dsound::LastCreatedDevice())
            d->Advance(512);
        SndStop(id);
    }
    return 0;
}

#ifdef GV_LIBFUZZER
extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned int seed)
{
    return wavfuzz::MutateChunks(data, size, maxSize, seed, LLVMFuzzerMutate);
}
#endif
