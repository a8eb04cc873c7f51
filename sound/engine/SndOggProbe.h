#pragma once
// Ogg Vorbis read for the probe: the stream's links, their rates, channels and lengths.
#include <cstdint>
#include <vector>

#include <vorbis/vorbisfile.h>

#include "sound/engine/SndConvert.h"

namespace snd {

// Fills info from the Ogg stream at info.offset (info.bytes long); `header` the game's WAV
// header in front of it, or null.
void ProbeOgg(SndSoundInfo& info, const uint8_t* d, const uint8_t* header);

// Frames each link lasts. A stream whose granule positions cannot give them (a last page of
// a negative position leaves vorbisfile a length of 0) is counted by decoding it whole, as
// players that read to the end of the data hear it; *counted says so.
std::vector<int64_t> LinkFrames(OggVorbis_File* vf, bool* counted = nullptr);

} // namespace snd
