// The sound header cache file and the chunk walk over a sound file's bytes.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "files/SndList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<SndListRecord> records;
    std::string error;
    if (ParseSndList(data, size, records, error)) {
        // A cache that parses is written back byte for byte.
        std::vector<uint8_t> again = SerializeSndList(records);
        if (again.size() != size || !std::equal(again.begin(), again.end(), data))
            std::abort();
    } else if (!records.empty() || error.empty()) {
        std::abort();
    }

    SoundHeader h = ReadSoundHeader(
        [&](uint64_t off, void* buf, size_t n) -> size_t {
            if (off > size || n > size - off)
                std::abort();
            std::copy_n(data + off, n, static_cast<uint8_t*>(buf));
            return n;
        },
        size);
    // The data size never claims more than the file holds.
    if (SoundHeaderU32(h, kSoundHeaderDataSize) > size)
        std::abort();
    return 0;
}
