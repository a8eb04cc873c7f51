#pragma once
// Sound headers of the file index: the 44-byte RIFF/WAVE header of every sound file with
// its data chunk located, and the cache file "cache\sndlist.dat" that keeps them across runs.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

constexpr size_t kSoundHeaderSize = 44;
using SoundHeader = std::array<uint8_t, kSoundHeaderSize>;

// Offsets inside a SoundHeader.
constexpr size_t kSoundHeaderFormatSize = 16;
constexpr size_t kSoundHeaderSampleRate = 24;
constexpr size_t kSoundHeaderByteRate = 28;
constexpr size_t kSoundHeaderDataId = 36;
constexpr size_t kSoundHeaderDataSize = 40;

// Reads `count` bytes at `offset` from the start of the sound file; returns bytes delivered.
using SoundByteReader = std::function<size_t(uint64_t offset, void* buffer, size_t count)>;

// The chunk walk: the file's first 44 bytes, with offsets 36 and 40 replaced by the id and
// size of the data chunk when it is the first, second or third chunk after the format chunk
// (size 0 otherwise). Nothing is read at or beyond fileSize. A file too short for a header
// gives zeros. With keepFourthChunk (a file registered during the run) the walk goes one
// chunk further and keeps the id and size of the fourth chunk after the format chunk,
// whatever it is. With pcmData (a ".wav" file) a data size that runs past the end of the
// file is cut to what the file holds; in the Ogg form the data size is that of the decoded
// samples, which the file does not hold, and stays as written.
SoundHeader ReadSoundHeader(const SoundByteReader& read, uint64_t fileSize, bool keepFourthChunk = false,
                            bool pcmData = true);

uint32_t SoundHeaderU32(const SoundHeader& h, size_t offset);

// Bytes from the start of a RIFF chunk to the next one: its id and size fields, its payload
// and the pad byte that follows an odd-sized payload.
uint64_t SoundChunkStride(uint32_t payloadBytes);

struct SndListRecord {
    SoundHeader header{};
    std::string name;
    uint32_t timeStamp = 0;
};

// Parses the cache file; false (and `error` set) when a count or length runs past the end
// or bytes are left over, in which case `out` is left empty.
bool ParseSndList(const uint8_t* data, size_t size, std::vector<SndListRecord>& out, std::string& error);
// Serialises records in the order given (the caller sorts them); names longer than a
// 16-bit length can hold are left out.
std::vector<uint8_t> SerializeSndList(const std::vector<SndListRecord>& records);
