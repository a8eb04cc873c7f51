#include "files/SndList.h"

#include "base/ByteOrder.h"

#include <cstring>

uint32_t SoundHeaderU32(const SoundHeader& h, size_t offset) { return LoadLE32(h.data() + offset); }

uint64_t SoundChunkStride(uint32_t payloadBytes) { return 8 + uint64_t(payloadBytes) + (payloadBytes & 1); }

SoundHeader ReadSoundHeader(const SoundByteReader& read, uint64_t fileSize, bool keepFourthChunk, bool pcmData)
{
    SoundHeader h{};
    if (fileSize < kSoundHeaderSize || read(0, h.data(), kSoundHeaderSize) != kSoundHeaderSize)
        return SoundHeader{};

    // Reads one chunk header fully inside the file.
    auto chunkAt = [&](uint64_t pos, uint8_t (&chunk)[8]) {
        return pos <= fileSize && fileSize - pos >= 8 && read(pos, chunk, 8) == 8;
    };

    const int maxMoves = keepFourthChunk ? 3 : 2;
    uint64_t pos = 20 + uint64_t(SoundHeaderU32(h, kSoundHeaderFormatSize));
    uint8_t chunk[8];
    bool found = false;
    bool fourthRead = false;
    uint64_t chunkPos = pos;
    if (chunkAt(pos, chunk)) {
        int moves = 0;
        found = std::memcmp(chunk, "data", 4) == 0;
        while (!found && moves < maxMoves) {
            pos += SoundChunkStride(LoadLE32(chunk + 4));
            ++moves;
            if (!chunkAt(pos, chunk))
                break;
            chunkPos = pos;
            found = std::memcmp(chunk, "data", 4) == 0;
            fourthRead = moves == 3;
        }
    }
    if (!found && !fourthRead) {
        // No data chunk among the first three: the sound has no samples we can locate.
        std::memset(h.data() + kSoundHeaderDataId, 0, 8);
        return h;
    }
    uint32_t dataSize = LoadLE32(chunk + 4);
    uint64_t available = fileSize - (chunkPos + 8);
    if (pcmData && dataSize > available)
        dataSize = uint32_t(available);
    std::memcpy(h.data() + kSoundHeaderDataId, chunk, 4);
    StoreLE32(h.data() + kSoundHeaderDataSize, dataSize);
    return h;
}

bool ParseSndList(const uint8_t* data, size_t size, std::vector<SndListRecord>& out, std::string& error)
{
    out.clear();
    if (size < 4) {
        error = "shorter than its record count";
        return false;
    }
    uint32_t count = LoadLE32(data);
    size_t pos = 4;
    // Every record takes at least 2 + 44 + 4 bytes: a count beyond that cannot be right.
    if (count > (size - pos) / (2 + kSoundHeaderSize + 4)) {
        error = "record count " + std::to_string(count) + " runs past the end of the file";
        return false;
    }
    std::vector<SndListRecord> records;
    records.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        if (size - pos < 2) {
            error = "record " + std::to_string(i) + " is cut off";
            return false;
        }
        size_t len = LoadLE16(data + pos);
        pos += 2;
        if (size - pos < len + kSoundHeaderSize + 4) {
            error = "record " + std::to_string(i) + " runs past the end of the file";
            return false;
        }
        SndListRecord r;
        r.name.assign(reinterpret_cast<const char*>(data + pos), len);
        pos += len;
        std::memcpy(r.header.data(), data + pos, kSoundHeaderSize);
        pos += kSoundHeaderSize;
        r.timeStamp = LoadLE32(data + pos);
        pos += 4;
        records.push_back(std::move(r));
    }
    if (pos != size) {
        error = std::to_string(size - pos) + " bytes follow the last record";
        return false;
    }
    out = std::move(records);
    return true;
}

std::vector<uint8_t> SerializeSndList(const std::vector<SndListRecord>& records)
{
    std::vector<uint8_t> out;
    uint32_t count = 0;
    for (auto& r : records)
        if (r.name.size() <= 0xFFFF)
            ++count;
    AppendLE32(out, count);
    for (auto& r : records) {
        if (r.name.size() > 0xFFFF)
            continue;
        out.push_back(uint8_t(r.name.size()));
        out.push_back(uint8_t(r.name.size() >> 8));
        out.insert(out.end(), r.name.begin(), r.name.end());
        out.insert(out.end(), r.header.begin(), r.header.end());
        AppendLE32(out, r.timeStamp);
    }
    return out;
}
