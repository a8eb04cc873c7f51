#pragma once
// The mix and its guard: a sound's channels mixed down to the channel's, every sample
// checked on its way from the decoder to the resampler.
#include <vector>

#include "sound/engine/SndLayout.h"

namespace snd {

// WAVE order when no mask says otherwise.
std::vector<Speaker> WavSpeakers(int channels);
// Vorbis order.
std::vector<Speaker> VorbisSpeakers(int channels);

// dst x src gains. One channel is heard whole on both sides; two are left and right;
// more are mixed down to two, centre and surrounds at -3 dB into their side, a back centre at
// -6 dB into each and the LFE left out; a mono channel hears the two sides' mean.
std::vector<float> MixMatrix(const std::vector<Speaker>& speakers, int dstChannels);

// Decodes up to n frames of the part and mixes them to the channel's channels (into
// c.mixed). Returns the frames.
long DecodeMixed(SndConvert& c, long n);

} // namespace snd
