#include "sound/engine/SndMix.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <span>

#include <sndfile.h>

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

Speaker FromMap(int m)
{
    switch (m) {
    case SF_CHANNEL_MAP_LEFT:
    case SF_CHANNEL_MAP_FRONT_LEFT:
    case SF_CHANNEL_MAP_FRONT_LEFT_OF_CENTER:
        return kLeft;
    case SF_CHANNEL_MAP_RIGHT:
    case SF_CHANNEL_MAP_FRONT_RIGHT:
    case SF_CHANNEL_MAP_FRONT_RIGHT_OF_CENTER:
        return kRight;
    case SF_CHANNEL_MAP_MONO:
    case SF_CHANNEL_MAP_CENTER:
    case SF_CHANNEL_MAP_FRONT_CENTER:
    case SF_CHANNEL_MAP_TOP_CENTER:
    case SF_CHANNEL_MAP_TOP_FRONT_CENTER:
        return kCentre;
    case SF_CHANNEL_MAP_LFE:
        return kLfe;
    case SF_CHANNEL_MAP_REAR_LEFT:
    case SF_CHANNEL_MAP_SIDE_LEFT:
    case SF_CHANNEL_MAP_TOP_FRONT_LEFT:
    case SF_CHANNEL_MAP_TOP_REAR_LEFT:
        return kLeftSurround;
    case SF_CHANNEL_MAP_REAR_RIGHT:
    case SF_CHANNEL_MAP_SIDE_RIGHT:
    case SF_CHANNEL_MAP_TOP_FRONT_RIGHT:
    case SF_CHANNEL_MAP_TOP_REAR_RIGHT:
        return kRightSurround;
    case SF_CHANNEL_MAP_REAR_CENTER:
    case SF_CHANNEL_MAP_TOP_REAR_CENTER:
        return kBackCentre;
    default:
        return kUnknown;
    }
}

// dst x src gains. One channel is heard whole on both sides; two are left and right;
// more are mixed down to two, centre and surrounds at -3 dB into their side and the LFE
// left out; a mono channel hears the two sides' mean.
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
        case kBackCentre:
            l = r = kMinus3dB;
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
    for (float& v : std::span(into.data(), size_t(got) * size_t(p.channels))) {
        if (!std::isfinite(v)) {
            v = 0;
            c.nonFinite = true;
            continue;
        }
        c.finite = true;
        if (v > 1.0f || v < -1.0f) {
            v = v > 0 ? 1.0f : -1.0f;
            c.overFullScale = true;
        }
    }
    if (p.identity)
        return got;
    const size_t w = size_t(p.work);
    c.mixed.resize(size_t(got) * w);
    for (long i = 0; i < got; ++i) {
        const float* in = c.decoded.data() + size_t(i) * size_t(p.channels);
        for (size_t o = 0; o < w; ++o) {
            const float* g = p.mix.data() + o * size_t(p.channels);
            float v = 0;
            for (int k = 0; k < p.channels; ++k)
                v += g[k] * in[k];
            c.mixed[size_t(i) * w + o] = v;
        }
    }
    return got;
}

} // namespace snd
