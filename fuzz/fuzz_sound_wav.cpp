// A sound file of any kind: the WAV reader's data range, and a stream channel that queues
// the image (its container read by the game's readers, every other kind refused, the samples
// decoded by libsndfile behind a header the game wrote, mixed down and resampled) and feeds it
// into a ring buffer on the null device. Under libFuzzer its mutations move and resize whole
// chunks of RIFF, RIFX, RF64, Wave64, AIFF and CAF files. The game's reading of every input is
// compared with libsndfile's own reading of it (in a child, where the library returns within a
// quarter of a second of CPU time): the same frames, or a refusal the library cannot dispute.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/dsound/DirectSound.h"
#include "sound/SoundEngine.h"
#include "sound/engine/SndDecode.h"
#include "sound/engine/SndWavReader.h"
#include "ChunkMutator.h"
#include "tests/sound/SoundOracle.h"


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
    soundoracle::CompareSomeInputWithLibrary(data, size);

    SndWavHeader h{};
    std::copy(data, data + std::min(size, h.size()), h.begin());

    // The image must outlive the channel.
    std::vector<uint8_t> image(data, data + size);
    // A WAV's rate is read at byte 24, where another container may hold 0: such a channel
    // would refuse the image unread, so it plays at a rate of its own.
    const int32_t rate = int32_t(SndHeaderSampleRate(h) % 200000);
    SndStreamFormat.sampleRate = rate ? rate : 22050;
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
    return chunkfuzz::MutateChunks(data, size, maxSize, seed, LLVMFuzzerMutate);
}
#endif
