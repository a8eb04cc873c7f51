#pragma once
// What a sound file holds, whatever program wrote it, and the conversion of its samples to
// the format of the stream channel that plays it.
//
// Three forms are read: a container the game reads itself (WAV as RIFF, RIFX or RF64, Wave64,
// AIFF, CAF: SndWavReader.h, SndAiffReader.h, SndCafReader.h), libsndfile shown only its
// samples behind a header the game writes; every other kind is refused by name (SndContainer.h);
// the game's Ogg form, a WAV header in front of an Ogg Vorbis stream; and a plain Ogg
// Vorbis stream as encoders write it, chained or not. For the Ogg forms the stream itself
// states the rate and channels (it is what decodes); the game's header still gives the
// length when it describes the same format.
//
// Rates are converted by libsoxr (its high quality: images under -125 dB, flat to 91 % of
// the lower Nyquist frequency) and channels mixed down as usual (centre and surrounds at
// -3 dB into their side, a back centre at -6 dB into each, the LFE left out), the gains scaled so that no side's sum can pass
// full scale. A sample that is not a number (NaN, infinite) is heard as silence, one beyond
// full scale as full scale.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct GrpFile;
struct OggMemStream;
namespace snd {
struct SndOpened;
}

// How a sound is decoded: by libsndfile behind the header a container reader wrote (WAV,
// Wave64, AIFF, CAF), or by vorbisfile (the game's Ogg form, plain Ogg).
enum class SndForm { Unknown, Libsndfile, OggWithHeader, Ogg };

struct SndSoundInfo {
    SndForm form = SndForm::Unknown;
    uint16_t formatTag = 0; // 1 PCM (also for the decoded Ogg forms), 3 float, 6 A-law, 7 u-law, ...
    uint16_t channels = 0;  // of the first link of a chained stream
    uint16_t mostChannels = 0; // of the link with the most: two or more wants a stereo channel
    uint32_t sampleRate = 0;
    uint16_t bits = 0;      // bits a sample takes in the file (4 for ADPCM)
    uint64_t frames = 0;    // sample frames of the sound (of its first link when chained)
    size_t offset = 0;      // Libsndfile: the encoded payload; Ogg forms: the start of the Ogg stream
    size_t bytes = 0;       // the payload's or stream's bytes within the image
    uint32_t headerDataSize = 0; // Ogg with header: the data size the header states
    int links = 0;          // Ogg: logical streams one after the other
    double seconds = 0;     // the whole sound, every link at its own rate
    std::string encoding;   // "16-bit PCM", "IMA ADPCM", "Ogg Vorbis", ...
    std::string error;      // why it cannot be played ("" when it can), after "Sound <name>: "
    std::string note;       // how a playable sound's damaged header was read, after "Sound <name>: "
    // The probe's reading, for the decoder of the same bytes: they are not parsed again.
    std::shared_ptr<snd::SndOpened> opened;

    bool Playable() const { return error.empty(); }
    double Seconds() const { return seconds; }
};

// Where a sound's bytes come from: an image in memory, or its data file read as the sound
// plays, so that a long one never sits in memory whole. Reads are made under the engine's
// channel lock or by the one thread that owns the bytes.
class SndBytes {
public:
    virtual ~SndBytes() = default;
    virtual uint64_t Size() const = 0;
    // Up to n bytes from offset on; the bytes delivered (fewer at the end or on a fault).
    virtual size_t ReadAt(uint64_t offset, void* dst, size_t n) = 0;
    // The whole image when it is in memory, else null.
    virtual const uint8_t* Memory() const { return nullptr; }
};

// An image in memory, not copied: it must outlive the bytes.
std::shared_ptr<SndBytes> SndMemoryBytes(const uint8_t* data, size_t size);
// An image it owns (a file read whole).
std::shared_ptr<SndBytes> SndOwnedBytes(std::vector<uint8_t> bytes);
// A data file read where it lies, closed with the bytes.
std::shared_ptr<SndBytes> SndFileBytes(GrpFile* file);
// A sound of the data files as the engine plays it (SndContainer.cpp): a WAV, Wave64, AIFF
// or CAF file of samples is read as it plays (only its header now); an Ogg form is read
// whole, and any other kind named from its first bytes. Null when the file cannot be
// opened, else info says what it holds (a file that reads short of the size it was listed
// with: kChangedSinceRead).
std::shared_ptr<SndBytes> SndOpenSoundFile(const std::string& path, SndSoundInfo& info);
// Why a sound whose file (or archive) changed under the game is not played.
inline constexpr const char* kChangedSinceRead =
    "it changed since it was read and cannot be read again: it cannot be played";

// The probe (SndContainer.cpp): what the image holds.
SndSoundInfo SndProbeSound(const uint8_t* data, size_t size);
// Logs the one line that says why the named sound is not heard, or how its damaged header was
// read, or how channels beyond 5.1 are mixed down.
void SndReportUnplayable(const std::string& name, const SndSoundInfo& info);
// The one way a refusal is said: every sound the game refuses, or cannot play whole, is one
// warning line naming the file (no line break), counted and kept here whatever its wording,
// so that whoever checks a run (the play-through harness) fails on each.
void SndRefused(std::string line);
// Refusals said since the program started, and the lines of those from the count `from` on
// (the last 64 kept).
uint64_t SndRefusalCount();
std::vector<std::string> SndRefusalsSince(uint64_t from);
// Times a sound file's container has been parsed by the game's readers (or its kind named
// from its first bytes) since the program started.
uint64_t SndContainerReads();

class SndSource;
struct soxr;

// A data segment's samples in the format of the channel that plays them: decoded from the
// image (not copied; it must outlive the conversion), mixed down and resampled. Any frame
// can be asked for: a jump re-primes the resampler a little before the frame, so that a
// seek or a loop gives the samples a straight run gives.
struct SndConvert {
    SndConvert(const uint8_t* data, size_t size, const SndSoundInfo& info, uint32_t dstRate, int dstChannels,
               int dstBits);
    // The same over bytes it keeps (a file's are read as they play).
    SndConvert(std::shared_ptr<SndBytes> bytes, const SndSoundInfo& info, uint32_t dstRate, int dstChannels,
               int dstBits);
    ~SndConvert();
    SndConvert(const SndConvert&) = delete;
    SndConvert& operator=(const SndConvert&) = delete;

    bool Ready() const { return source != nullptr; }
    // Frames of the channel's format the whole sound lasts.
    uint64_t Frames() const { return totalFrames; }

    struct Part {
        uint32_t rate = 0;
        int channels = 0;
        int64_t sourceStart = 0; // where the link begins in the decoder's frames
        int64_t sourceFrames = 0;
        int64_t outStart = 0;
        int64_t outFrames = 0;
        std::vector<float> mix; // work x channels gains
        int work = 0;           // channels resampled: one for one, else the channel's
        bool identity = false;  // the mix leaves the samples as they are
    };

    std::shared_ptr<SndBytes> bytes;
    std::unique_ptr<SndSource> source;
    std::vector<Part> parts;
    uint32_t dstRate = 0;
    int dstChannels = 0;
    int dstBits = 16;
    uint64_t totalFrames = 0;
    // Played in a loop: a single part's source runs on from its start after its end, and the
    // frame after the last is the first, without a new start of the resampler.
    bool loop = false;

    // What went wrong while decoding, said once by SndReportPlayFaults: why the sound
    // cannot be decoded to its end, whether samples that are not numbers were silenced (and
    // whether any sample was a number), and whether samples beyond full scale were clamped.
    std::string fault;
    bool nonFinite = false, finite = false, overFullScale = false;
    bool ended = false; // the decoder has given the sound's last frame (or stopped short)
    bool faultSaid = false, nonFiniteSaid = false, overFullScaleSaid = false;

    // The pipeline's state: the part it produces and the output frame it gives next.
    int part = -1;
    int64_t next = -1;
    int64_t sourceLeft = 0; // frames of the part the decoder still has to give
    soxr* resampler = nullptr;
    std::vector<float> decoded, mixed, out;
};

// A new resampler designs its filters when it first converts, more than a frame can spare.
// Resamplers are kept by rate pair and channels when their sound ends (cleared: the filters
// stay), and the music update thread makes (and runs once) a spare for each pair a sound
// took the last kept one of.
void SndMakeSpareResamplers();
// Frees every kept resampler (the engine's end).
void SndFreeSpareResamplers();

// Frames of the channel's format that `srcFrames` source frames last.
uint64_t SndConvertedFrames(uint64_t srcFrames, uint32_t srcRate, uint32_t dstRate);
// Logs, once each, why the named sound's decoding stopped short, that it held samples that
// are not numbers (that it holds nothing else, once its end is reached) or beyond full scale.
void SndReportPlayFaults(SndConvert& c, const std::string& name);
// Writes `frames` frames of the channel's format, starting at channel frame `first`, to out
// (frames x dstChannels x dstBits/8 bytes). Past the sound's end it writes silence.
void SndConvertFrames(SndConvert& c, int64_t first, int frames, uint8_t* out);
