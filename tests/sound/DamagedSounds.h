#pragma once
// Sound files damaged as a faulty tool or a broken copy leaves them, each with the reason the
// game gives for it (after "Sound <name>: "), from the corpus (tests/sound/corpus).
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tests/sound/SoundFiles.h"
#include "tests/sound/ToneMeasure.h"

namespace soundtest {

struct DamagedSound {
    const char* what;
    std::vector<uint8_t> bytes;
    bool wav; // a WAV-like file (else an Ogg one), for the name it is given
    const char* reason;
};

inline std::vector<DamagedSound> DamagedSounds()
{
    const std::vector<uint8_t> mono16 = CorpusFile("tone1k_22050_mono.wav");
    std::vector<uint8_t> rate0 = mono16;
    PutU32(rate0, 24, 0);
    std::vector<uint8_t> rateHuge = mono16;
    PutU32(rateHuge, 24, 0x80000000u);
    std::vector<uint8_t> adpcm = CorpusFile("tone1k_22050_mono_ima.wav");
    PutU16(adpcm, 32, 0); // the size of its blocks
    std::vector<uint8_t> noDs64 = CorpusFile("tone1k_44100_mono_rf64.wav");
    std::memcpy(noDs64.data() + 12, "JUNK", 4);
    return {
        {"a damaged Vorbis setup header", CorpusFile("tone1k_22050_mono_badsetup.ogg"), false,
         "its Ogg Vorbis stream cannot be played: its Vorbis header is damaged"},
        {"a broken page", CorpusFile("tone1k_22050_2s_brokenpage.ogg"), false,
         "its Ogg Vorbis stream has a damaged or missing page: it cannot be played whole"},
        {"a rate of 0", rate0, true, "its sample rate is 0: it cannot be played"},
        {"a rate of 2^31", rateHuge, true,
         "its sample rate of 2147483648 Hz is out of range (1000 to 384000 Hz only): it cannot be played"},
        {"3 bytes of 32-bit PCM", RiffWav(1, 22050, 32, {1, 2, 3}), true,
         "its data chunk holds 3 bytes, less than one sample frame of 4 bytes: it cannot be played"},
        {"ADPCM blocks of 0 bytes", adpcm, true, "its header gives its sample frames 0 bytes: it cannot be played"},
        {"RF64 without ds64", noDs64, true,
         "its RF64 header lacks the ds64 chunk that gives its sizes: it cannot be played"},
    };
}

} // namespace soundtest
