#pragma once
// The WAV reader: one walk of a RIFF, RIFX, RF64 or Wave64 file's chunks, its format checked,
// and the header libsndfile is shown in front of the samples.
#include <cstdint>
#include <string>
#include <vector>

#include "sound/engine/SndLayout.h"

namespace snd {

// What a WAV or Wave64 file's chunks say, read in one walk and checked. libsndfile is shown a
// header the game writes from it and the samples' bytes, nothing else of the file: no chunk the
// game has not read (a damaged LIST can send the library's own walk round a loop it never
// leaves) reaches it.
struct WavLayout : SndLayout {
    bool wave = false;      // a RIFF, RIFX, RF64 or Wave64 WAVE file
    bool bigEndian = false; // RIFX
    std::vector<uint8_t> fmt; // the fmt chunk's body, in the file's byte order
    uint16_t tag = 0, channels = 0, blockAlign = 0, bits = 0;
    uint32_t rate = 0;
    bool fact = false;
    uint32_t factFrames = 0;
    bool data = false;
};
// Whether the first bytes (n of them) are a RIFF, RIFX, RF64 or Wave64 WAVE file's.
bool SniffWav(const uint8_t* head, size_t n);
// Reads a RIFF, RIFX or RF64 WAVE file, or a Wave64 one (wave false for any other bytes).
WavLayout ReadWavLayout(SndBytes& bytes);
// Why the format the layout describes cannot be played, "" when nothing in it says.
std::string WavFormatFault(const WavLayout& w);
// The header libsndfile reads in front of the samples: fmt, fact (or ds64) and data.
std::vector<uint8_t> WavHeaderFor(const WavLayout& w);

} // namespace snd
