#include "sound/engine/SndMix.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <numeric>
#include <span>

#include "sound/engine/SndSource.h"

namespace snd {

std::vector<Speaker> WavSpeakers(int channels)
{
    // WAVE order when no mask says otherwise.
    switch (channels) {
    case 1:
        return {kCentre};
    case 2:
        return {kLeft, kRight};
    case 3:
        return {kLeft, kRight, kCentre};
    case 4:
        return {kLeft, kRight, kLeftSurround, kRightSurround};
    case 5:
        return {kLeft, kRight, kCentre, kLeftSurround, kRightSurround};
    case 6:
        return {kLeft, kRight, kCentre, kLfe, kLeftSurround, kRightSurround};
    case 7:
        return {kLeft, kRight, kCentre, kLfe, kBackCentre, kLeftSurround, kRightSurround};
    default:
        return {kLeft, kRight, kCentre, kLfe, kLeftSurround, kRightSurround, kLeftSurround, kRightSurround};
    }
}

std::vector<Speaker> VorbisSpeakers(int channels)
{
    switch (channels) {
    case 1:
        return {kCentre};
    case 2:
        return {kLeft, kRight};
    case 3:
        return {kLeft, kCentre, kRight};
    case 4:
        return {kLeft, kRight, kLeftSurround, kRightSurround};
    case 5:
        return {kLeft, kCentre, kRight, kLeftSurround, kRightSurround};
    case 6:
        return {kLeft, kCentre, kRight, kLeftSurround, kRightSurround, kLfe};
    case 7:
        return {kLeft, kCentre, kRight, kLeftSurround, kRightSurround, kBackCentre, kLfe};
    default:
        return {kLeft, kCentre, kRight, kLeftSurround, kRightSurround, kLeftSurround, kRightSurround, kLfe};
    }
}

Speaker MaskSpeaker(int bit)
{
    // FL FR FC LFE BL BR FLC FRC BC SL SR TC TFL TFC TFR TBL TBC TBR: the top ones on the side
    // of their height, the front-of-centre ones as their side.
    static const Speaker kBits[] = {kLeft,          kRight,        kCentre,      kLfe,          kLeftSurround,
                                    kRightSurround, kLeft,         kRight,       kBackCentre,   kLeftSurround,
                                    kRightSurround, kCentre,       kLeftSurround, kCentre,      kRightSurround,
                                    kLeftSurround,  kBackCentre,   kRightSurround};
    return bit >= 0 && bit < int(std::size(kBits)) ? kBits[bit] : kUnknown;
}

void AddNote(SndLayout& l, const std::string& sentence)
{
    l.note += (l.note.empty() ? "" : "; ") + sentence;
}

void SpeakersOfMask(SndLayout& l, uint32_t mask, unsigned channels, const char* what)
{
    std::vector<Speaker> s;
    for (int bit = 0; bit < 32; ++bit)
        if (mask & (1u << bit))
            s.push_back(MaskSpeaker(bit));
    if (s.size() != channels) {
        AddNote(l, std::string("its ") + what + " names " + std::to_string(s.size()) + " channel" +
                       (s.size() == 1 ? "" : "s") + ", not its " + std::to_string(channels) +
                       ": they are mixed down in the usual order");
        return;
    }
    if (std::find(s.begin(), s.end(), kUnknown) != s.end()) {
        AddNote(l, std::string("its ") + what + " names a speaker the game does not place: its channels are mixed "
                                             "down in the usual order");
        return;
    }
    l.speakers = std::move(s);
}

// dst x src gains. One channel is heard whole on both sides; two are left and right;
// more are mixed down to two, centre and surrounds at -3 dB into their side, a back centre at
// -6 dB into each and the LFE left out; a mono channel hears the two sides' mean.
std::vector<float> MixMatrix(const std::vector<Speaker>& speakers, int dstChannels)
{
    constexpr float kMinus3dB = 0.70710678f;
    const int src = int(speakers.size());
    std::vector<float> m(size_t(2 * src), 0.0f);
    for (int k = 0; k < src; ++k) {
        float l = 0, r = 0;
        switch (src == 1 ? kUnknown : speakers[size_t(k)]) {
        case kLeft:
            l = 1;
            break;
        case kRight:
            r = 1;
            break;
        case kCentre:
            l = r = kMinus3dB;
            break;
        case kBackCentre:
            // A surround heard from both sides: -3 dB as a surround and -3 dB again shared
            // between them, as ffmpeg's `-ac 2` mixes it.
            l = r = 0.5f;
            break;
        case kLeftSurround:
            l = kMinus3dB;
            break;
        case kRightSurround:
            r = kMinus3dB;
            break;
        case kLfe:
            break;
        case kUnknown:
            l = r = src == 1 ? 1.0f : kMinus3dB;
            break;
        }
        m[size_t(k)] = l;
        m[size_t(src + k)] = r;
    }
    if (src == 1)
        return {1.0f};
    // Scaled so that channels at full scale in phase reach full scale on a side and no more:
    // the side with the largest sum of gains gets a sum of one, the other side as much less.
    float most = 0;
    for (int side = 0; side < 2; ++side)
        most = std::max(most, std::accumulate(m.begin() + side * src, m.begin() + (side + 1) * src, 0.0f));
    if (most > 1)
        for (float& g : m)
            g /= most;
    if (dstChannels == 2)
        return m;
    std::vector<float> mono(static_cast<size_t>(src));
    for (int k = 0; k < src; ++k)
        mono[size_t(k)] = src == 1 ? 1.0f : (m[size_t(k)] + m[size_t(src + k)]) / 2;
    return mono;
}

// Decodes up to n frames of the part and mixes them to the channel's channels (into
// c.mixed). Returns the frames.
long DecodeMixed(SndConvert& c, long n)
{
    const SndConvert::Part& p = c.parts[size_t(c.part)];
    if (c.sourceLeft <= 0 && c.loop && c.parts.size() == 1 && p.sourceFrames > 0 && c.source->Seek(p.sourceStart))
        c.sourceLeft = p.sourceFrames;
    n = long(std::min<int64_t>(n, c.sourceLeft));
    if (n <= 0)
        return 0;
    // Samples the mix leaves as they are are read where the mixed ones go.
    std::vector<float>& into = p.identity ? c.mixed : c.decoded;
    into.resize(size_t(n) * size_t(p.channels));
    const long got = c.source->Read(into.data(), n, p.channels);
    // A decoder that stops on a fault says why in the read that gives nothing.
    if (c.fault.empty() && !c.source->fault.empty())
        c.fault = c.source->fault;
    if (got <= 0) {
        c.sourceLeft = 0;
        c.ended = true;
        return 0;
    }
    c.sourceLeft -= got;
    if (c.sourceLeft <= 0 && size_t(c.part) + 1 == c.parts.size())
        c.ended = true;
    // A sample that is not a number would sound as the loudest the mix can make, and one
    // beyond full scale (1e30 from a broken tool) overflows the resampler's sums and comes out
    // as a burst at full scale: the first is silence, the second full scale.
    // One test passes a sample within full scale, the most of them; a NaN fails it too.
    bool finite = false;
    for (float& v : std::span(into.data(), size_t(got) * size_t(p.channels))) {
        if (std::fabs(v) <= 1.0f) {
            finite = true;
            continue;
        }
        if (!std::isfinite(v)) {
            v = 0;
            c.nonFinite = true;
            continue;
        }
        finite = true;
        v = v > 0 ? 1.0f : -1.0f;
        c.overFullScale = true;
    }
    c.finite = c.finite || finite;
    if (p.identity)
        return got;
    // The gains and the frames through plain pointers, the two sides together: the mix of six
    // channels ran at a dozen instructions a gain through the vectors' bookkeeping.
    const int channels = p.channels, w = p.work;
    c.mixed.resize(size_t(got) * size_t(w));
    const float* in = c.decoded.data();
    float* out = c.mixed.data();
    const float* left = p.mix.data();
    if (w == 1) {
        for (long i = 0; i < got; ++i, in += channels) {
            float v = 0;
            for (int k = 0; k < channels; ++k)
                v += left[k] * in[k];
            out[i] = v;
        }
        return got;
    }
    const float* right = left + channels;
    for (long i = 0; i < got; ++i, in += channels, out += 2) {
        float l = 0, r = 0;
        for (int k = 0; k < channels; ++k) {
            l += left[k] * in[k];
            r += right[k] * in[k];
        }
        out[0] = l;
        out[1] = r;
    }
    return got;
}

} // namespace snd
