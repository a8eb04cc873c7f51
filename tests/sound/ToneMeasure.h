#pragma once
// What a rendered mix holds: the pitch, length and level of the tone in one channel of the
// WAV-file device's output, and the corpus of sound files that other programs wrote.
#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "sound/engine/SndConvert.h"
#include "sound/engine/SndWavReader.h"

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
    // Read by the WAV reader alone: no library is opened for the test's own reading.
    const std::vector<uint8_t> file = ReadBytes(p);
    const snd::WavLayout wav = snd::ReadWavLayout(*SndMemoryBytes(file.data(), file.size()));
    std::vector<int16_t> out(wav.fault.empty() && wav.bits == 16 ? wav.dataBytes / 2 : 0);
    if (!out.empty())
        std::memcpy(out.data(), file.data() + wav.dataAt, out.size() * 2);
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

// The strongest component of one channel away from its tone, in dB below the tone: a
// Kaiser-windowed (beta 20, side lobes under -150 dB) spectrum of 32768 frames from the
// middle of the stereo output. Bins within 60 of the tone (its main lobe) are the tone's.
inline double HighestImageBelowTone(const std::vector<int16_t>& stereo, int channel, double rate, double toneHz)
{
    constexpr size_t n = 32768;
    const size_t frames = stereo.size() / 2;
    if (frames < n)
        return 0;
    const size_t from = (frames - n) / 2;
    const auto bessel0 = [](double x) {
        double sum = 1, term = 1;
        for (int k = 1; k < 60; ++k) {
            term *= (x / (2 * k)) * (x / (2 * k));
            sum += term;
        }
        return sum;
    };
    const double beta = 20;
    std::vector<std::complex<double>> a(n);
    for (size_t i = 0; i < n; ++i) {
        const double r = 2.0 * double(i) / double(n - 1) - 1;
        a[i] = bessel0(beta * std::sqrt(std::max(0.0, 1 - r * r))) / bessel0(beta) *
               double(stereo[2 * (from + i) + size_t(channel)]);
    }
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(a[i], a[j]);
    }
    for (size_t len = 2; len <= n; len <<= 1) {
        const double angle = -2 * M_PI / double(len);
        for (size_t i = 0; i < n; i += len)
            for (size_t k = 0; k < len / 2; ++k) {
                const std::complex<double> w(std::cos(angle * double(k)), std::sin(angle * double(k)));
                const std::complex<double> u = a[i + k], v = a[i + k + len / 2] * w;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
            }
    }
    const size_t toneBin = size_t(toneHz / rate * double(n) + 0.5);
    double tone = 0, other = 0;
    for (size_t k = 1; k < n / 2; ++k) {
        const double m = std::abs(a[k]);
        if (k + 60 > toneBin && k < toneBin + 60)
            tone = std::max(tone, m);
        else if (k > 60)
            other = std::max(other, m);
    }
    return tone > 0 ? 20 * std::log10(std::max(other, 1e-300) / tone) : 0;
}

} // namespace soundtest
