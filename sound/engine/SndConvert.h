#pragma once
// What a sound file holds, whatever program wrote it, and the conversion of its samples to
// the format of the stream channel that plays it.
//
// Three forms are read: a RIFF (or RF64) WAV file, walked chunk by chunk whatever comes
// before "fmt " and "data"; the game's Ogg form, a 44-byte WAV header in front of an Ogg
// Vorbis stream; and a plain Ogg Vorbis stream as encoders write it. For the Ogg forms the
// stream itself states the rate and channels (it is what decodes); the game's header still
// gives the length when it describes the same format.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct OggMemStream;

enum class SndForm { Unknown, Wav, OggWithHeader, Ogg };

struct SndSoundInfo {
    SndForm form = SndForm::Unknown;
    uint16_t formatTag = 0; // 1 PCM (also for the decoded Ogg forms), 3 float, ...
    uint16_t channels = 0;
    uint32_t sampleRate = 0;
    uint16_t bits = 0;
    uint64_t frames = 0;  // sample frames of the sound
    size_t offset = 0;    // Wav: the PCM payload; Ogg forms: the start of the Ogg stream
    size_t bytes = 0;     // the payload's or stream's bytes within the image
    uint32_t headerDataSize = 0; // Ogg with header: the data size the header states
    uint64_t declaredBytes = 0;  // Wav: the data chunk's size as stated (may pass the end)
    std::string error;    // why it cannot be played ("" when it can), after "Sound <name>: "

    bool Playable() const { return error.empty(); }
    double Seconds() const { return sampleRate ? double(frames) / double(sampleRate) : 0.0; }
};

// Reads what the image holds. With keepDecoder, a playable Ogg form leaves its opened
// decoder there for the caller (who closes it); otherwise it is closed.
SndSoundInfo SndProbeSound(const uint8_t* data, size_t size, OggMemStream** keepDecoder = nullptr);
// Logs the one line that says why the named sound is not heard.
void SndReportUnplayable(const std::string& name, const SndSoundInfo& info);

// A data segment whose samples differ in rate, channels or sample size from its channel:
// resampled (linear interpolation) and mixed up or down while it plays.
struct SndConvert {
    // Source: PCM in the caller's image, or the segment's decoder (16-bit).
    const uint8_t* pcm = nullptr;
    uint32_t srcRate = 0;
    int srcChannels = 0;
    int srcBits = 16;
    uint64_t srcFrames = 0;
    // The channel's format.
    uint32_t dstRate = 0;
    int dstChannels = 0;
    int dstBits = 16;
    // Decoded source frames kept between feeds (interleaved), from windowStart on.
    std::vector<int16_t> window;
    int64_t windowStart = 0;
};

// Frames of the channel's format that `srcFrames` source frames last.
uint64_t SndConvertedFrames(uint64_t srcFrames, uint32_t srcRate, uint32_t dstRate);
// Writes `frames` frames of the channel's format, starting at channel frame `first`, to out
// (frames x dstChannels x dstBits/8 bytes). Past the source's end it writes silence.
void SndConvertFrames(SndConvert& c, OggMemStream* decoder, int64_t first, int frames, uint8_t* out);
