#pragma once
// Resamplers kept for the next sound: a new one designs its filters when it first converts,
// more than a frame can spare.
#include <cstdint>
#include <tuple>

struct soxr;

namespace snd {

// Frames a resampler asks of its input at a time.
constexpr long kResamplerChunk = 1024;

// Source rate, output rate and channels converted.
struct ResamplerKind {
    uint32_t from = 0, to = 0;
    unsigned channels = 0;
    bool operator<(const ResamplerKind& o) const
    {
        return std::tie(from, to, channels) < std::tie(o.from, o.to, o.channels);
    }
};

// A resampler of the kind: a kept one, else one made now (null when libsoxr refuses it).
soxr* TakeResampler(const ResamplerKind& k);
// Keeps a resampler for the next sound of its kind, cleared (its filters stay), or frees it.
void GiveResampler(const ResamplerKind& k, soxr* r);

} // namespace snd
