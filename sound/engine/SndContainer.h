#pragma once
// The probe's dispatch: which container reader a sound's bytes go to, kinds the game does not
// play refused by name, and libsndfile opened over the header a reader wrote.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <sndfile.h>

#include "sound/engine/SndLayout.h"

namespace snd {

// The container reader the bytes' first bytes call for (WAV, Wave64, AIFF, CAF), its layout;
// null for any other kind.
std::shared_ptr<const SndLayout> ReadSoundLayout(SndBytes& bytes);
// Why a file of a kind no container reader takes is refused ("a Sun AU file: the game plays
// WAV, Wave64, AIFF, CAF and Ogg Vorbis"), from one table of the kinds' first bytes.
std::string RefusedKindReason(const uint8_t* d, size_t size);

// What libsndfile reads through its virtual I/O: a header the game wrote, then the file's
// bytes from an offset on.
struct MemFile {
    SndBytes* bytes = nullptr;
    std::vector<uint8_t> head;
    uint64_t from = 0;
    sf_count_t size = 0;
    sf_count_t position = 0;
};

// libsndfile opened over a sound's layout (file is null when it turned the header away).
struct SndFile {
    std::shared_ptr<SndBytes> bytes;
    MemFile mem;
    SF_INFO info{};
    SNDFILE* file = nullptr;
    sf_count_t dataOffset = 0; // where the samples begin in the file

    SndFile(std::shared_ptr<SndBytes> b, const SndLayout& layout);
    ~SndFile();
    SndFile(const SndFile&) = delete;
    SndFile& operator=(const SndFile&) = delete;
};
// Times libsndfile has been handed a header since the program started.
uint64_t SndLibraryOpens();

// The probe's reading of a sound, kept for its decoder: the container is not read again, and
// the first decoder takes over the probe's open of libsndfile.
struct SndOpened {
    std::shared_ptr<const SndLayout> layout;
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
