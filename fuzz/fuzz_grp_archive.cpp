// Group archive directories. The input is an archive whose directory is given plain: it is
// scrambled for the input's size before parsing, so mutations reach the entry checks
// instead of dying in the scramble. The raw input is parsed as well.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "files/GrpArchive.h"

namespace {

uint32_t LoadU32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

void CheckEntries(const std::vector<GrpDirEntry>& entries, const uint8_t* data, size_t size)
{
    // Every member lies after the directory and inside the archive.
    uint64_t dataStart = kGrpHeaderSize + uint64_t(LoadU32(data + 12));
    for (auto& e : entries)
        if (e.name.empty() || e.offset < dataStart || uint64_t(e.offset) + e.size > size)
            std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<GrpDirEntry> entries;
    std::string error;
    if (ParseGroupArchiveDirectory(data, size, size, entries, error))
        CheckEntries(entries, data, size);
    else if (!entries.empty() || error.empty())
        std::abort();

    if (size < kGrpHeaderSize)
        return 0;
    std::vector<uint8_t> archive(data, data + size);
    size_t dirBytes = std::min<size_t>(LoadU32(archive.data() + 12), size - kGrpHeaderSize);
    ScrambleGroupDirectory(uint32_t(size), archive.data() + kGrpHeaderSize, dirBytes);
    if (ParseGroupArchiveDirectory(archive.data(), archive.size(), archive.size(), entries, error))
        CheckEntries(entries, archive.data(), archive.size());
    else if (!entries.empty() || error.empty())
        std::abort();
    return 0;
}
