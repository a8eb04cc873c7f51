#include "sound/engine/SndConvert.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/ByteOrder.h"
#include "files/SndList.h"
#include "platform/Log.h"
#include "sound/engine/SndDecode.h"

namespace {

bool IsId(const uint8_t* p, const char* id)
{
    return std::memcmp(p, id, 4) == 0;
}

uint64_t LoadLE64(const uint8_t* p)
{
    return uint64_t(LoadLE32(p)) | uint64_t(LoadLE32(p + 4)) << 32;
}

std::string Hex(const uint8_t* p, size_t n)
{
    std::string s;
    char b[4];
    for (size_t i = 0; i < n; ++i) {
        std::snprintf(b, sizeof b, i ? " %02X" : "%02X", p[i]);
        s += b;
    }
    return s;
}

const char* VorbisFileError(int code)
{
    switch (code) {
    case OV_ENOTVORBIS:
        return "it holds no Vorbis stream";
    case OV_EBADHEADER:
        return "its Vorbis header is damaged";
    case OV_EVERSION:
        return "its Vorbis version is not supported";
    case OV_EREAD:
        return "it cannot be read";
    default:
        return "it is damaged or cut short";
    }
}

// What the first packet of an Ogg stream says it carries, when it is not Vorbis.
std::string OtherOggCodec(const uint8_t* d, size_t size)
{
    if (size < 27)
        return "an Ogg stream cut short before its first page ended";
    const size_t segments = d[26];
    const size_t at = 27 + segments;
    if (at + 8 > size)
        return {};
    const uint8_t* p = d + at;
    if (std::memcmp(p, "OpusHead", 8) == 0)
        return "an Ogg Opus stream";
    if (std::memcmp(p, "\x7F" "FLAC", 5) == 0)
        return "an Ogg FLAC stream";
    if (std::memcmp(p, "Speex   ", 8) == 0)
        return "an Ogg Speex stream";
    if (std::memcmp(p, "\x80theora", 7) == 0)
        return "an Ogg Theora video";
    return {};
}

// Rates and channel counts beyond these are damaged headers, not sounds: converting them
// would decode or mix without bound.
constexpr uint32_t kMinRate = 1000, kMaxRate = 384000;
constexpr int kMaxChannels = 8;

std::string OutOfRange(uint32_t rate, int channels)
{
    if (rate < kMinRate || rate > kMaxRate)
        return "a sample rate of " + std::to_string(rate) + " Hz cannot be played (1000 to 384000 Hz only)";
    if (channels > kMaxChannels)
        return std::to_string(channels) + " channels cannot be played (1 to 8 only)";
    return {};
}

void ProbeOgg(SndSoundInfo& info, const uint8_t* d, const uint8_t* header, OggMemStream** keep)
{
    const uint8_t* ogg = d + info.offset;
    if (const std::string other = OtherOggCodec(ogg, info.bytes); !other.empty()) {
        info.error = other + " cannot be played (Ogg Vorbis only)";
        return;
    }
    int code = 0;
    OggMemStream* s = OpenOggFromMemory(ogg, info.bytes, &code);
    if (!s) {
        info.error = std::string("its Ogg Vorbis stream cannot be played: ") + VorbisFileError(code);
        return;
    }
    const vorbis_info* vi = ov_info(&s->vf, -1);
    info.formatTag = 1;
    info.bits = 16;
    info.channels = vi ? uint16_t(std::max(0, vi->channels)) : 0;
    info.sampleRate = vi && vi->rate > 0 ? uint32_t(vi->rate) : 0;
    const ogg_int64_t total = ov_pcm_total(&s->vf, -1);
    info.frames = total > 0 ? uint64_t(total) : 0;
    // The game's header gives the length in its own right when it describes what decodes.
    if (header && LoadLE16(header + 22) == info.channels && LoadLE32(header + 24) == info.sampleRate &&
        LoadLE16(header + 34) == 16 && info.channels)
        info.frames = info.headerDataSize / (2u * info.channels);
    if (info.channels == 0 || info.sampleRate == 0)
        info.error = "its Ogg Vorbis stream gives no channels or no sample rate and cannot be played";
    else
        info.error = OutOfRange(info.sampleRate, info.channels);
    if (keep && info.error.empty())
        *keep = s;
    else
        CloseOggStream(s);
}

void ProbeWav(SndSoundInfo& info, const uint8_t* d, size_t size, OggMemStream** keep)
{
    const uint8_t* fmt = nullptr;
    uint64_t fmtSize = 0;
    uint64_t ds64Data = UINT64_MAX;
    bool haveData = false;
    uint64_t dataOffset = 0, dataSize = 0;
    uint64_t pos = 12;
    for (int guard = 0; guard < 4096 && pos + 8 <= size; ++guard) {
        const uint8_t* id = d + pos;
        const uint32_t chunk = LoadLE32(d + pos + 4);
        const uint64_t payload = pos + 8;
        const uint64_t avail = size - payload;
        if (IsId(id, "fmt ") && !fmt) {
            fmt = d + payload;
            fmtSize = std::min<uint64_t>(chunk, avail);
        } else if (IsId(id, "ds64") && chunk >= 16 && avail >= 16) {
            ds64Data = LoadLE64(d + payload + 8);
        } else if (IsId(id, "data") && !haveData) {
            haveData = true;
            dataOffset = payload;
            dataSize = chunk == 0xFFFFFFFFu && ds64Data != UINT64_MAX ? ds64Data : chunk;
            info.headerDataSize = chunk;
            info.declaredBytes = dataSize;
            dataSize = std::min(dataSize, avail);
            if (fmt)
                break;
        }
        pos += SoundChunkStride(chunk);
    }
    // The game's Ogg form: its header's data chunk holds the Ogg stream (the size it states
    // is that of the decoded samples). A header whose walk goes astray still has the stream
    // at its canonical place.
    const bool oggAt44 = size >= 48 && IsId(d + 44, "OggS");
    if ((haveData && dataOffset + 4 <= size && IsId(d + dataOffset, "OggS")) || (oggAt44 && !haveData)) {
        info.form = SndForm::OggWithHeader;
        info.offset = haveData ? size_t(dataOffset) : 44;
        info.bytes = size - info.offset;
        if (!haveData)
            info.headerDataSize = LoadLE32(d + 40);
        ProbeOgg(info, d, size >= 44 ? d : nullptr, keep);
        return;
    }
    info.form = SndForm::Wav;
    if (!fmt || fmtSize < 16) {
        info.error = "its WAV has no \"fmt \" chunk and cannot be played";
        return;
    }
    uint16_t tag = LoadLE16(fmt);
    if (tag == 0xFFFE && fmtSize >= 26)
        tag = LoadLE16(fmt + 24); // the sub-format of an extensible header
    info.formatTag = tag;
    info.channels = LoadLE16(fmt + 2);
    info.sampleRate = LoadLE32(fmt + 4);
    info.bits = LoadLE16(fmt + 14);
    if (!haveData) {
        info.error = "its WAV has no \"data\" chunk and cannot be played";
        return;
    }
    info.offset = size_t(dataOffset);
    info.bytes = size_t(dataSize);
    if (const std::string why = SndUnsupportedFormat(tag, info.bits); !why.empty()) {
        info.error = why + " cannot be played (8- or 16-bit PCM only)";
        return;
    }
    if (info.channels == 0 || info.sampleRate == 0) {
        info.error = "its WAV header gives " +
                     std::string(info.channels == 0 ? "0 channels" : "a sample rate of 0") + " and cannot be played";
        return;
    }
    if (const std::string why = OutOfRange(info.sampleRate, info.channels); !why.empty()) {
        info.error = why;
        return;
    }
    info.frames = dataSize / (uint64_t(info.channels) * (info.bits / 8));
}

} // namespace

SndSoundInfo SndProbeSound(const uint8_t* data, size_t size, OggMemStream** keepDecoder)
{
    SndSoundInfo info;
    if (keepDecoder)
        *keepDecoder = nullptr;
    if (!data || size == 0) {
        info.error = "the file is empty and cannot be played";
        return info;
    }
    if (size >= 4 && IsId(data, "OggS")) {
        info.form = SndForm::Ogg;
        info.offset = 0;
        info.bytes = size;
        ProbeOgg(info, data, nullptr, keepDecoder);
        return info;
    }
    if (size >= 12 && (IsId(data, "RIFF") || IsId(data, "RF64")) && IsId(data + 8, "WAVE")) {
        ProbeWav(info, data, size, keepDecoder);
        return info;
    }
    std::string what;
    if (size >= 3 && std::memcmp(data, "ID3", 3) == 0)
        what = "MP3 data";
    else if (size >= 2 && data[0] == 0xFF && (data[1] & 0xE0) == 0xE0)
        what = "MP3 data";
    else if (size >= 4 && IsId(data, "fLaC"))
        what = "FLAC data";
    else if (size >= 12 && IsId(data, "RIFF"))
        what = "a RIFF file of kind \"" + std::string(reinterpret_cast<const char*>(data + 8), 4) + "\", not WAVE,";
    else if (size < 12)
        what = "a file of " + std::to_string(size) + " bytes, too short for any sound,";
    else
        what = "neither a WAV file nor Ogg Vorbis (it begins " + Hex(data, std::min<size_t>(size, 4)) + ")";
    info.error = what + " cannot be played (WAV or Ogg Vorbis only)";
    return info;
}

void SndReportUnplayable(const std::string& name, const SndSoundInfo& info)
{
    if (!info.Playable())
        platform::LogWarning("Sound " + name + ": " + info.error + "\n");
}

// ---- conversion ------------------------------------------------------------------------------

uint64_t SndConvertedFrames(uint64_t srcFrames, uint32_t srcRate, uint32_t dstRate)
{
    if (srcRate == 0)
        return 0;
    if (srcRate == dstRate)
        return srcFrames;
    return (srcFrames * dstRate + srcRate / 2) / srcRate;
}

namespace {

// Makes the window hold the source frames first..last (inclusive) as far as the stream has
// them; frames past its end read as silence.
void FillWindow(SndConvert& c, OggMemStream* dec, int64_t first, int64_t last)
{
    const int ch = c.srcChannels;
    int64_t have = int64_t(c.window.size()) / ch;
    const bool inside = have > 0 && first >= c.windowStart && first <= c.windowStart + have;
    if (!inside || ov_pcm_tell(&dec->vf) != c.windowStart + have) {
        c.window.clear();
        c.windowStart = first;
        have = 0;
        if (ov_pcm_tell(&dec->vf) != first && ov_pcm_seek(&dec->vf, first) != 0)
            return;
    } else if (first > c.windowStart) {
        c.window.erase(c.window.begin(), c.window.begin() + (first - c.windowStart) * ch);
        have -= first - c.windowStart;
        c.windowStart = first;
    }
    char buf[4096];
    while (c.windowStart + have <= last) {
        int section = 0;
        const long got = ov_read(&dec->vf, buf, sizeof buf - sizeof buf % (2 * size_t(ch)), 0, 2, 1, &section);
        if (got <= 0)
            return;
        const size_t samples = size_t(got) / 2;
        const size_t at = c.window.size();
        c.window.resize(at + samples);
        std::memcpy(c.window.data() + at, buf, samples * 2);
        have = int64_t(c.window.size()) / ch;
    }
}

int Sample(const SndConvert& c, int64_t frame, int channel)
{
    if (frame < 0 || uint64_t(frame) >= c.srcFrames)
        return 0;
    if (c.pcm) {
        const int bytes = c.srcBits / 8;
        const uint8_t* p = c.pcm + (size_t(frame) * size_t(c.srcChannels) + size_t(channel)) * size_t(bytes);
        return bytes == 1 ? (int(p[0]) - 128) * 256 : int(int16_t(LoadLE16(p)));
    }
    const int64_t at = (frame - c.windowStart) * c.srcChannels + channel;
    return at >= 0 && at < int64_t(c.window.size()) ? c.window[size_t(at)] : 0;
}

} // namespace

void SndConvertFrames(SndConvert& c, OggMemStream* decoder, int64_t first, int frames, uint8_t* out)
{
    const int outBytes = c.dstBits / 8;
    if (frames <= 0 || c.srcRate == 0 || c.dstRate == 0 || c.srcChannels <= 0 || c.dstChannels <= 0)
        return;
    // Source frame of an output frame F: F x srcRate / dstRate, split into whole and part.
    const auto whole = [&](int64_t f) { return int64_t((uint64_t(f) * c.srcRate) / c.dstRate); };
    if (!c.pcm) {
        if (!decoder) {
            std::memset(out, outBytes == 1 ? 0x80 : 0, size_t(frames) * size_t(c.dstChannels) * size_t(outBytes));
            return;
        }
        FillWindow(c, decoder, whole(first), whole(first + frames - 1) + 1);
    }
    int mixed[2];
    for (int j = 0; j < frames; ++j) {
        const int64_t f = first + j;
        const uint64_t num = uint64_t(f) * c.srcRate;
        const int64_t i = int64_t(num / c.dstRate);
        const double frac = double(num % c.dstRate) / double(c.dstRate);
        double v[2] = {0, 0};
        const auto at = [&](int channel) {
            const int a = Sample(c, i, channel);
            return frac == 0 ? double(a) : a + frac * (Sample(c, i + 1, channel) - a);
        };
        if (c.srcChannels == c.dstChannels) {
            for (int k = 0; k < c.dstChannels; ++k)
                v[k] = at(k);
        } else if (c.srcChannels == 1) {
            v[0] = v[1] = at(0);
        } else if (c.srcChannels == 2 && c.dstChannels == 1) {
            v[0] = (at(0) + at(1)) / 2;
        } else {
            // More channels than a stream has: every output channel hears them all.
            double sum = 0;
            for (int k = 0; k < c.srcChannels; ++k)
                sum += at(k);
            v[0] = v[1] = sum / c.srcChannels;
        }
        for (int k = 0; k < c.dstChannels; ++k) {
            mixed[k] = int(std::clamp(std::lround(v[k]), -32768L, 32767L));
            uint8_t* p = out + (size_t(j) * size_t(c.dstChannels) + size_t(k)) * size_t(outBytes);
            if (outBytes == 1) {
                p[0] = uint8_t((mixed[k] >> 8) + 128);
            } else {
                p[0] = uint8_t(mixed[k]);
                p[1] = uint8_t(uint16_t(mixed[k]) >> 8);
            }
        }
    }
}
