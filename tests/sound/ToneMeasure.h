#pragma once
// What a rendered mix holds: the pitch, length and level of the tone in one channel of the
// WAV-file device's output, and the corpus of sound files that other programs wrote.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "sound/engine/SndConvert.h"

namespace soundtest {

// tests/sound/corpus; a test program that reads it defines GV_SOUND_CORPUS as its path.
inline std::filesystem::path CorpusDir()
{
    return GV_SOUND_CORPUS;
}

inline std::vector<uint8_t> ReadBytes(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline std::vector<uint8_t> CorpusFile(const std::string& name)
{
    return ReadBytes(CorpusDir() / name);
}

// The interleaved stereo samples of a rendered WAV file.
inline std::vector<int16_t> RenderedSamples(const std::filesystem::path& p)
{
    const std::vector<uint8_t> file = ReadBytes(p);
    const SndSoundInfo info = SndProbeSound(file.data(), file.size());
    std::vector<int16_t> out(info.form == SndForm::Wav ? info.bytes / 2 : 0);
    if (!out.empty())
        std::memcpy(out.data(), file.data() + info.offset, out.size() * 2);
    return out;
}

struct ToneHeard {
    bool any = false;
    double seconds = 0; // from the first to the last sample above the noise floor
    double hz = 0;      // from the rising zero crossings between them
    double rms = 0;
};

// The tone in one channel (0 left, 1 right) of stereo output at `rate` frames a second.
// Its first and last 10 ms are left out of the pitch, where a decoder's or an envelope's
// edges lie.
inline ToneHeard MeasureTone(const std::vector<int16_t>& stereo, int channel, double rate)
{
    ToneHeard h;
    const size_t frames = stereo.size() / 2;
    const auto x = [&](size_t i) { return double(stereo[2 * i + size_t(channel)]); };
    size_t first = 0, last = 0;
    for (size_t i = 0; i < frames; ++i) {
        if (std::fabs(x(i)) <= 64)
            continue;
        if (!h.any)
            first = i;
        h.any = true;
        last = i;
    }
    if (!h.any)
        return h;
    h.seconds = double(last - first + 1) / rate;
    const size_t edge = size_t(rate * 0.01);
    const size_t a = first + edge + 1, b = last > edge ? last - edge : 0;
    double t0 = -1, t1 = -1, sum = 0;
    int crossings = 0;
    for (size_t i = a; i < b; ++i) {
        sum += x(i) * x(i);
        if (x(i - 1) < 0 && x(i) >= 0) {
            const double t = double(i - 1) + (-x(i - 1)) / (x(i) - x(i - 1));
            if (t0 < 0)
                t0 = t;
            t1 = t;
            ++crossings;
        }
    }
    if (b > a)
        h.rms = std::sqrt(sum / double(b - a));
    if (crossings > 1 && t1 > t0)
        h.hz = (crossings - 1) / ((t1 - t0) / rate);
    return h;
}

} // namespace soundtest
