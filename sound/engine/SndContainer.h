#pragma once
// The container reader: what a sound file's bytes hold (its kind, format and where its
// samples lie), and libsndfile opened over them.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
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

// What a RIFF, RIFX or RF64 WAVE file's chunks say, read in one walk and checked. libsndfile
// is shown a header the game writes from it and the samples' bytes, nothing else of the file:
// no chunk the game has not read (a damaged LIST can send the library's own walk round a
// loop it never leaves) reaches it.
struct WavLayout {
    bool wave = false;      // a RIFF, RIFX or RF64 WAVE file
    bool bigEndian = false; // RIFX
    std::string fault;      // why libsndfile is not shown it ("" when it is)
    std::vector<uint8_t> fmt; // the fmt chunk's body, in the file's byte order
    uint16_t tag = 0, channels = 0, blockAlign = 0, bits = 0;
    uint32_t rate = 0;
    bool fact = false;
    uint32_t factFrames = 0;
    bool data = false;
    uint64_t dataAt = 0, dataBytes = 0; // where the samples lie in the file
    std::string sizeSaid; // what the header gave the data when it was not their size ("" when it was)
};
WavLayout ReadWavLayout(SndBytes& bytes);
// Counts one parse of a sound's container (SndContainerReads).
void CountContainerRead();
// Why the format the layout describes cannot be played, "" when nothing in it says.
std::string WavFormatFault(const WavLayout& w);
// The header libsndfile reads in front of the samples: fmt, fact (or ds64) and data.
std::vector<uint8_t> WavHeaderFor(const WavLayout& w);

// What libsndfile reads through its virtual I/O: a header the game wrote, then the file's
// bytes from an offset on; or the file as it is (head empty, from 0).
struct MemFile {
    SndBytes* bytes = nullptr;
    std::vector<uint8_t> head;
    uint64_t from = 0;
    sf_count_t size = 0;
    sf_count_t position = 0;
};

// libsndfile opened over a sound's bytes (file is null when it turned them away).
struct SndFile {
    std::shared_ptr<SndBytes> bytes;
    MemFile mem;
    SF_INFO info{};
    SNDFILE* file = nullptr;
    sf_count_t dataOffset = 0; // where the samples begin in the file
    std::string error;

    // A WAVE file over the header written from its layout, any other kind as it is.
    SndFile(std::shared_ptr<SndBytes> b, const WavLayout* wav);
    ~SndFile();
    SndFile(const SndFile&) = delete;
    SndFile& operator=(const SndFile&) = delete;
};

// Frames each link lasts. A stream whose granule positions cannot give them (a last page of
// a negative position leaves vorbisfile a length of 0) is counted by decoding it whole, as
// players that read to the end of the data hear it; *counted says so.
std::vector<int64_t> LinkFrames(OggVorbis_File* vf, bool* counted = nullptr);

// The probe's reading of a sound, kept for its decoder: the container is not read again, and
// the first decoder takes over the probe's open of libsndfile.
struct SndOpened {
    std::shared_ptr<const WavLayout> wav; // a WAVE file's layout, else null
    std::mutex lock;
    std::unique_ptr<SndFile> file; // until a decoder takes it
    // The probe's libsndfile, once; null after.
    std::unique_ptr<SndFile> Take()
    {
        std::lock_guard<std::mutex> guard(lock);
        return std::move(file);
    }
};

} // namespace snd
