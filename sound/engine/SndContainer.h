#pragma once
// The container reader: what a sound file's bytes hold (its kind, format and where its
// samples lie), and libsndfile opened over them.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <sndfile.h>
#include <vorbis/vorbisfile.h>

#include "sound/engine/SndConvert.h"

namespace snd {

bool IsId(const uint8_t* p, const char* id);

// Rates beyond these are damaged headers, not sounds: converting them would decode without
// bound.
constexpr uint32_t kMinRate = 1000, kMaxRate = 384000;

// The bytes as libsndfile reads them through its virtual I/O.
struct MemFile {
    SndBytes* bytes = nullptr;
    sf_count_t size = 0;
    sf_count_t position = 0;
    std::vector<sf_count_t> passed; // where the ids of chunks shown as "JUNK" lie, in order
};

// libsndfile opened over a sound's bytes (file is null when it turned them away).
struct SndFile {
    std::shared_ptr<SndBytes> bytes;
    MemFile mem;
    SF_INFO info{};
    SNDFILE* file = nullptr;
    sf_count_t dataOffset = 0; // where libsndfile left the image after reading the header
    std::string error;

    SndFile(const uint8_t* d, size_t n) : SndFile(SndMemoryBytes(d, n)) {}
    explicit SndFile(std::shared_ptr<SndBytes> b);
    ~SndFile();
    SndFile(const SndFile&) = delete;
    SndFile& operator=(const SndFile&) = delete;
};

// Frames each link lasts. A stream whose granule positions cannot give them (a last page of
// a negative position leaves vorbisfile a length of 0) is counted by decoding it whole, as
// players that read to the end of the data hear it; *counted says so.
std::vector<int64_t> LinkFrames(OggVorbis_File* vf, bool* counted = nullptr);

} // namespace snd
