#pragma once
// Turning sound file bytes into PCM: the game's 44-byte header, the Ogg Vorbis
// decoder over a memory block, whole-file decoding into a WAV image and the decoded-sample
// cache of static channels (64 MiB, least recently used dropped first).
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <vorbis/vorbisfile.h>

constexpr size_t kSndWavHeaderBytes = 44;
using SndWavHeader = std::array<uint8_t, kSndWavHeaderBytes>;

// Field readers of the canonical 44-byte header the game writes (little-endian).
uint16_t SndHeaderFormatTag(const SndWavHeader& h);
uint16_t SndHeaderChannels(const SndWavHeader& h);
uint32_t SndHeaderSampleRate(const SndWavHeader& h);
uint32_t SndHeaderByteRate(const SndWavHeader& h);
uint16_t SndHeaderBlockAlign(const SndWavHeader& h);
uint16_t SndHeaderBits(const SndWavHeader& h);
uint32_t SndHeaderDataSize(const SndWavHeader& h);

// What keeps the engine from playing samples of this format ("24-bit samples", "32-bit
// float samples", "format 2"), or "" for PCM of 8 or 16 bits, the only kinds the output
// mixes.
std::string SndUnsupportedFormat(uint16_t formatTag, uint16_t bits);
// Logs a line naming the sound and its format when the engine cannot play it; a sound that
// stays silent without a word is hard to trace to its file. True when it was refused.
bool SndRefusedFormat(const std::string& name, uint16_t formatTag, uint16_t bits);

struct OggMemStream {
    OggVorbis_File vf{};
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t position = 0;
};

// A decoder over the bytes (not copied), or null when vorbisfile cannot open them (its
// error code, OV_ENOTVORBIS and the like, put into *error when given).
OggMemStream* OpenOggFromMemory(const uint8_t* data, size_t size, int* error = nullptr);
// ov_clear and delete; null is fine.
void CloseOggStream(OggMemStream* stream);
// Decodes up to n bytes of 16-bit little-endian signed PCM; returns the bytes decoded.
size_t OggReadPcm(size_t n, uint8_t* dst, OggMemStream* stream);
size_t OggMemRead(void* dst, size_t elementSize, size_t count, void* stream);
int OggMemSeek(void* stream, ogg_int64_t offset, int whence);
long OggMemTell(void* stream);

// Decodes a header-plus-Ogg image into a WAV image of outSize bytes (header copied, PCM
// after it). Bytes the stream does not deliver are silence (0x80 for 8-bit data).
void DecodeOggToWav(size_t outSize, uint8_t* out, const uint8_t* in, size_t inSize);

struct SndSample {
    std::string name;
    std::vector<uint8_t> data; // a whole WAV image
    int32_t size = 0;
    float lastUse = 0;
};

// A sound file (any form SndProbeSound reads) decoded and converted to the output's rate
// as 16-bit PCM, stereo when it has two channels or more, behind a 44-byte header. A
// frequency other than 0 plays the file's frames at that many a second. Empty, with a line
// naming the sound, when it cannot be played.
std::vector<uint8_t> SndDecodeForDevice(const std::string& name, const std::vector<uint8_t>& file,
                                        uint32_t frequency);

// The cache of decoded samples (exact names as keys).
void SndSampleCacheCreate();
void SndSampleCacheDelete();
bool SndSampleCacheExists();
// Makes sure the cache holds the named sample (read from "<name>.wav", else "<name>.ogg",
// the extension cut off and the name lower-cased) in the output's format. One that cannot
// be played is held empty, said once.
void SndLoadSample(const std::string& name);
enum class SndFileRead { Read, Missing, Unreadable };
// A data file read whole. One changed on disk since the file index read it (saved over while
// the game runs) is read again as it is now, said in one line that names it; Unreadable
// (said) when it is there and still cannot be read, Missing (not said) when it is not there.
SndFileRead SndReadDataFile(const std::string& name, std::vector<uint8_t>& bytes);
// The named sample's file ("<name>.wav", else "<name>.ogg", as SndLoadSample reads it).
bool SndReadSampleFile(const std::string& name, std::vector<uint8_t>& file);
// The cached sample (its last use stamped), or null.
SndSample* SndSampleCacheFind(const std::string& name);
int64_t SndSampleCacheBytes();
size_t SndSampleCacheCount();
constexpr int64_t kSndSampleCacheBudget = 0x4000000;
// Tests: puts a sample of the given size under a name with a chosen last use.
void SndSampleCacheInsertForTest(const std::string& name, int32_t size, float lastUse);
