#include "sound/engine/SndConvert.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <numeric>
#include <span>

#include <sndfile.h>
#include <soxr.h>

#include "base/ByteOrder.h"
#include "files/GrpFile.h"
#include "platform/Log.h"
#include "sound/engine/SndDecode.h"
#include "sound/engine/SndResamplers.h"

namespace {

bool IsId(const uint8_t* p, const char* id)
{
    return std::memcmp(p, id, 4) == 0;
}

// What follows the name of a kind the game does not play.
constexpr const char* kPlayedOnly =
    " cannot be played (WAV, AIFF, CAF, Wave64 and other PCM or float files, or Ogg Vorbis only)";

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

// ---- libsndfile over the bytes -------------------------------------------------------------

struct MemFile {
    SndBytes* bytes = nullptr;
    sf_count_t size = 0;
    sf_count_t position = 0;
    std::vector<sf_count_t> passed; // where the ids of chunks shown as "JUNK" lie, in order
};

// One chunk of a RIFF, RIFX or RF64 WAVE image: where its id lies and the size its header
// gives (a data chunk's from the ds64 chunk in RF64), in the file's byte order.
struct WavChunk {
    uint8_t id[4];
    uint64_t at;
    uint64_t size;
    bool Is(const char* name) const { return IsId(id, name); }
};

// Calls `each(chunk)` for the image's chunks in order while it returns true, the walk never
// past the image's end. False when the image is no WAVE file.
template <class Each>
bool ForEachWavChunk(SndBytes& bytes, Each&& each)
{
    const uint64_t size = bytes.Size();
    uint8_t head[12];
    if (bytes.ReadAt(0, head, sizeof head) != sizeof head || !IsId(head + 8, "WAVE"))
        return false;
    const bool big = IsId(head, "RIFX");
    const bool rf64 = IsId(head, "RF64");
    if (!big && !rf64 && !IsId(head, "RIFF"))
        return false;
    uint64_t rf64Data = 0;
    for (uint64_t at = 12; at + 8 <= size;) {
        uint8_t c[8];
        if (bytes.ReadAt(at, c, sizeof c) != sizeof c)
            break;
        WavChunk chunk{{c[0], c[1], c[2], c[3]}, at,
                       big ? uint64_t(c[4]) << 24 | uint64_t(c[5]) << 16 | uint64_t(c[6]) << 8 | c[7] : LoadLE32(c + 4)};
        if (chunk.Is("ds64")) {
            uint8_t d[8];
            if (chunk.size >= 16 && bytes.ReadAt(at + 16, d, sizeof d) == sizeof d)
                rf64Data = LoadLE32(d) | uint64_t(LoadLE32(d + 4)) << 32;
        } else if (rf64 && chunk.Is("data") && chunk.size == 0xFFFFFFFF) {
            chunk.size = rf64Data;
        }
        if (!each(chunk))
            break;
        at += 8 + std::min(chunk.size + (chunk.size & 1), size);
    }
    return true;
}

// libsndfile parses every metadata chunk of a WAV (LIST, cue, smpl, ...) though the game asks
// for none, and a damaged LIST can send it round a loop it never leaves. The game needs only
// a file's format, sizes and samples, so every other chunk is shown to libsndfile as JUNK,
// which it passes over by its size. Returns where those chunks' ids lie.
std::vector<sf_count_t> WavChunksToPass(SndBytes& bytes)
{
    std::vector<sf_count_t> passed;
    const uint64_t size = bytes.Size();
    ForEachWavChunk(bytes, [&](const WavChunk& c) {
        // Samples of no stated size, or more than the file holds, run to its end (as a
        // recording cut short leaves them): nothing after them is a chunk.
        if (c.Is("data"))
            return c.size != 0 && c.size <= size - c.at - 8;
        if (!c.Is("fmt ") && !c.Is("fact") && !c.Is("ds64"))
            passed.push_back(sf_count_t(c.at));
        return true;
    });
    return passed;
}

sf_count_t MemLength(void* user)
{
    return static_cast<MemFile*>(user)->size;
}

sf_count_t MemSeek(sf_count_t offset, int whence, void* user)
{
    auto* m = static_cast<MemFile*>(user);
    sf_count_t to = offset;
    if (whence == SEEK_CUR)
        to = m->position + offset;
    else if (whence == SEEK_END)
        to = m->size + offset;
    m->position = std::clamp<sf_count_t>(to, 0, m->size);
    return m->position;
}

sf_count_t MemRead(void* ptr, sf_count_t count, void* user)
{
    auto* m = static_cast<MemFile*>(user);
    const sf_count_t n = std::clamp<sf_count_t>(m->size - m->position, 0, std::max<sf_count_t>(count, 0));
    const sf_count_t from = m->position;
    const sf_count_t got = n > 0 ? sf_count_t(m->bytes->ReadAt(uint64_t(from), ptr, size_t(n))) : 0;
    auto* out = static_cast<uint8_t*>(ptr);
    for (auto it = std::lower_bound(m->passed.begin(), m->passed.end(), from - 3);
         it != m->passed.end() && *it < from + got; ++it)
        for (sf_count_t k = 0; k < 4; ++k)
            if (*it + k >= from && *it + k < from + got)
                out[*it + k - from] = uint8_t("JUNK"[k]);
    m->position += got;
    return got;
}

sf_count_t MemWrite(const void*, sf_count_t, void*)
{
    return 0;
}

sf_count_t MemTell(void* user)
{
    return static_cast<MemFile*>(user)->position;
}

SF_VIRTUAL_IO kMemIo = {MemLength, MemSeek, MemRead, MemWrite, MemTell};

struct SndFile {
    std::shared_ptr<SndBytes> bytes;
    MemFile mem;
    SF_INFO info{};
    SNDFILE* file = nullptr;
    sf_count_t dataOffset = 0; // where libsndfile left the image after reading the header
    std::string error;

    SndFile(const uint8_t* d, size_t n) : SndFile(SndMemoryBytes(d, n)) {}
    explicit SndFile(std::shared_ptr<SndBytes> b) : bytes(std::move(b))
    {
        mem.bytes = bytes.get();
        mem.size = sf_count_t(std::min<uint64_t>(bytes->Size(), uint64_t(INT64_MAX)));
        mem.passed = WavChunksToPass(*bytes);
        file = sf_open_virtual(&kMemIo, SFM_READ, &info, &mem);
        if (!file) {
            error = sf_strerror(nullptr);
            return;
        }
        dataOffset = mem.position;
    }
    ~SndFile()
    {
        if (file)
            sf_close(file);
    }
    SndFile(const SndFile&) = delete;
    SndFile& operator=(const SndFile&) = delete;
};

struct Encoding {
    int subtype;
    uint16_t tag;
    uint16_t bits;
    const char* name;
};

const Encoding kEncodings[] = {
    {SF_FORMAT_PCM_U8, 1, 8, "8-bit PCM"},
    {SF_FORMAT_PCM_S8, 1, 8, "8-bit PCM"},
    {SF_FORMAT_PCM_16, 1, 16, "16-bit PCM"},
    {SF_FORMAT_PCM_24, 1, 24, "24-bit PCM"},
    {SF_FORMAT_PCM_32, 1, 32, "32-bit PCM"},
    {SF_FORMAT_FLOAT, 3, 32, "32-bit float"},
    {SF_FORMAT_DOUBLE, 3, 64, "64-bit float"},
    {SF_FORMAT_ULAW, 7, 8, "u-law"},
    {SF_FORMAT_ALAW, 6, 8, "A-law"},
    {SF_FORMAT_IMA_ADPCM, 0x11, 4, "IMA ADPCM"},
    {SF_FORMAT_MS_ADPCM, 2, 4, "MS ADPCM"},
    {SF_FORMAT_GSM610, 0x31, 0, "GSM 6.10"},
    {SF_FORMAT_G721_32, 0x40, 4, "G.721 ADPCM"},
    {SF_FORMAT_MPEG_LAYER_III, 0x55, 0, "MP3 in WAV"},
};

// Why a RIFF, RIFX or RF64 WAVE file that libsndfile turned away (or found no frame in)
// cannot be played, read from its own chunks; "" when nothing in them says.
std::string WavHeaderFault(const uint8_t* d, size_t size)
{
    if (size < 12)
        return {};
    const bool big = IsId(d, "RIFX");
    const bool rf64 = IsId(d, "RF64");
    const auto u16 = [&](const uint8_t* p) { return big ? unsigned(p[0]) << 8 | p[1] : unsigned(LoadLE16(p)); };
    const auto u32 = [&](const uint8_t* p) {
        return big ? uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3] : LoadLE32(p);
    };
    const uint8_t* fmt = nullptr;
    uint64_t fmtBytes = 0, dataBytes = 0;
    bool data = false;
    std::string fault;
    const std::shared_ptr<SndBytes> image = SndMemoryBytes(d, size);
    ForEachWavChunk(*image, [&](const WavChunk& c) {
        if (rf64 && c.at == 12 && !c.Is("ds64")) {
            fault = "its RF64 header lacks the ds64 chunk that gives its sizes";
            return false;
        }
        if (c.Is("fmt ")) {
            fmt = d + c.at + 8;
            fmtBytes = std::min<uint64_t>(c.size, size - c.at - 8);
        } else if (c.Is("data")) {
            data = true;
            dataBytes = std::min<uint64_t>(c.size, size - c.at - 8);
            return false;
        }
        return true;
    });
    if (!fault.empty())
        return fault;
    if (!fmt || fmtBytes < 16)
        return "it has no complete fmt chunk (the description of its samples)";
    const unsigned tag = u16(fmt), channels = u16(fmt + 2), block = u16(fmt + 12), bits = u16(fmt + 14);
    const uint32_t rate = u32(fmt + 4);
    if (channels == 0)
        return "its header gives it 0 channels";
    if (rate == 0)
        return "its sample rate is 0";
    if (rate < kMinRate || rate > kMaxRate)
        return "its sample rate of " + std::to_string(rate) + " Hz is out of range (1000 to 384000 Hz only)";
    if (block == 0)
        return "its header gives its sample frames 0 bytes";
    // An ADPCM block opens with a header per channel (4 bytes in IMA, 7 in MS) and packs two
    // samples a byte after it.
    if ((tag == 0x11 || tag == 2) && fmtBytes >= 20) {
        const unsigned head = tag == 0x11 ? 4 : 7, first = tag == 0x11 ? 1 : 2;
        const unsigned perBlock = u16(fmt + 18);
        if (block < head * channels || perBlock != (block - head * channels) * 2 / channels + first)
            return "its ADPCM blocks are damaged (" + std::to_string(block) + " bytes said to hold " +
                   std::to_string(perBlock) + " samples)";
    }
    if (tag == 1 && bits != 0 && block != channels * ((bits + 7) / 8))
        return "its header gives " + std::to_string(channels) + " channels of " + std::to_string(bits) +
               " bits in sample frames of " + std::to_string(block) + " bytes";
    if (!data)
        return "it has no data chunk (no samples)";
    // An empty data chunk is a sound of no length, not a damaged one.
    if (dataBytes > 0 && dataBytes < block)
        return "its data chunk holds " + std::to_string(dataBytes) + " bytes, less than one sample frame of " +
               std::to_string(block) + " bytes";
    return {};
}

// The kind of file the first bytes say, for a reason that names it.
std::string ContainerKindOf(const uint8_t* d, size_t size)
{
    if (size >= 12 && IsId(d, "FORM"))
        return IsId(d + 8, "AIFC") ? "AIFF-C" : "AIFF";
    if (size >= 4 && IsId(d, "caff"))
        return "CAF";
    if (size >= 4 && IsId(d, "riff"))
        return "Wave64";
    if (size >= 4 && (IsId(d, "RIFF") || IsId(d, "RIFX") || IsId(d, "RF64")))
        return "WAV";
    return "sound";
}

// Containers libsndfile reads that the game leaves to other players, by the kind's name.
const char* RefusedKind(int type)
{
    switch (type) {
    case SF_FORMAT_FLAC:
        return "FLAC data";
    case SF_FORMAT_OGG:
        return "an Ogg stream other than Vorbis";
    case SF_FORMAT_MPEG:
        return "MP3 data";
    default:
        return nullptr;
    }
}

// Any file libsndfile reads by its content: WAV, AIFF, CAF, Wave64 and the like. `d` holds the
// file's bytes, or null where it is read as it plays (then a fault is left to the caller, who
// reads it whole to name it).
void ProbeSndFile(SndSoundInfo& info, SndFile& f, const uint8_t* d, size_t size)
{
    info.form = SndForm::Wav;
    const bool riff = d && size >= 4 && (IsId(d, "RIFF") || IsId(d, "RIFX") || IsId(d, "RF64"));
    if (!f.file) {
        // libsndfile's own text reads as a fault of the game: the file's chunks say what is wrong.
        std::string why = riff ? WavHeaderFault(d, size) : std::string();
        if (why.empty())
            why = "its " + (d ? ContainerKindOf(d, size) : std::string("sound")) + " header is damaged";
        info.error = why + ": it cannot be played";
        return;
    }
    const int type = f.info.format & SF_FORMAT_TYPEMASK;
    if (const char* kind = RefusedKind(type)) {
        info.form = SndForm::Unknown;
        info.error = std::string(kind) + kPlayedOnly;
        return;
    }
    const int subtype = f.info.format & SF_FORMAT_SUBMASK;
    info.encoding = "encoding " + std::to_string(subtype);
    for (const Encoding& e : kEncodings)
        if (e.subtype == subtype) {
            info.formatTag = e.tag;
            info.bits = e.bits;
            info.encoding = e.name;
        }
    info.channels = uint16_t(std::clamp(f.info.channels, 0, 0xFFFF));
    info.mostChannels = info.channels;
    info.sampleRate = uint32_t(std::max(f.info.samplerate, 0));
    info.frames = uint64_t(std::max<sf_count_t>(f.info.frames, 0));
    info.offset = size_t(f.dataOffset);
    const uint64_t frameBytes = uint64_t(info.channels) * (info.bits / 8u);
    info.bytes = info.bits % 8 == 0 && frameBytes ? size_t(std::min<uint64_t>(info.frames * frameBytes, size - info.offset))
                                                  : size - info.offset;
    if (info.channels == 0 || info.sampleRate == 0) {
        info.error = "its header gives " + std::string(info.channels == 0 ? "0 channels" : "a sample rate of 0") +
                     ": it cannot be played";
        return;
    }
    if (const std::string why = OutOfRange(info.sampleRate, info.channels); !why.empty()) {
        info.error = why;
        return;
    }
    if (info.frames == 0 && riff) {
        if (const std::string why = WavHeaderFault(d, size); !why.empty()) {
            info.error = why + ": it cannot be played";
            return;
        }
    }
    info.seconds = double(info.frames) / info.sampleRate;
}

void ProbeSndFile(SndSoundInfo& info, const uint8_t* d, size_t size)
{
    SndFile f(d, size);
    ProbeSndFile(info, f, d, size);
}

// ---- Ogg Vorbis ------------------------------------------------------------------------------

// Frames each link lasts. A stream whose granule positions cannot give them (a last page of
// a negative position leaves vorbisfile a length of 0) is counted by decoding it whole, as
// players that read to the end of the data hear it; *counted says so.
std::vector<int64_t> LinkFrames(OggVorbis_File* vf, bool* counted = nullptr)
{
    const int links = int(ov_streams(vf));
    std::vector<int64_t> n(size_t(std::max(links, 0)), 0);
    bool unknown = false;
    for (int i = 0; i < links; ++i) {
        n[size_t(i)] = ov_pcm_total(vf, i);
        unknown = unknown || n[size_t(i)] <= 0;
    }
    if (counted)
        *counted = unknown;
    if (!unknown)
        return n;
    std::fill(n.begin(), n.end(), 0);
    if (ov_raw_seek(vf, 0) != 0)
        return n;
    float** pcm = nullptr;
    int section = 0;
    for (long got; (got = ov_read_float(vf, &pcm, 4096, &section)) != 0;) {
        if (got == OV_HOLE)
            continue;
        if (got < 0)
            break;
        if (section >= 0 && section < links)
            n[size_t(section)] += got;
    }
    ov_raw_seek(vf, 0);
    return n;
}

void ProbeOgg(SndSoundInfo& info, const uint8_t* d, const uint8_t* header)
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
    info.encoding = "Ogg Vorbis";
    info.formatTag = 1;
    info.bits = 16;
    info.links = int(ov_streams(&s->vf));
    const vorbis_info* vi = ov_info(&s->vf, 0);
    info.channels = vi ? uint16_t(std::clamp(vi->channels, 0, 0xFFFF)) : 0;
    info.sampleRate = vi && vi->rate > 0 ? uint32_t(vi->rate) : 0;
    const std::vector<int64_t> lengths = LinkFrames(&s->vf);
    info.frames = lengths.empty() ? 0 : uint64_t(std::max<int64_t>(lengths[0], 0));
    for (int i = 0; i < info.links; ++i) {
        const vorbis_info* li = ov_info(&s->vf, i);
        const int64_t n = lengths[size_t(i)];
        if (!li || li->channels <= 0 || li->rate <= 0) {
            info.error = "its Ogg Vorbis stream gives no channels or no sample rate and cannot be played";
            break;
        }
        if (const std::string why = OutOfRange(uint32_t(li->rate), li->channels); !why.empty()) {
            info.error = why;
            break;
        }
        info.seconds += n > 0 ? double(n) / double(li->rate) : 0.0;
        info.mostChannels = std::max(info.mostChannels, uint16_t(std::min(li->channels, 0xFFFF)));
    }
    // The game's header gives the length in its own right when it describes what decodes.
    if (header && info.links == 1 && LoadLE16(header + 22) == info.channels && LoadLE32(header + 24) == info.sampleRate &&
        LoadLE16(header + 34) == 16 && info.channels) {
        info.frames = info.headerDataSize / (2u * info.channels);
        info.seconds = double(info.frames) / info.sampleRate;
    }
    if (info.error.empty() && (info.channels == 0 || info.sampleRate == 0))
        info.error = "its Ogg Vorbis stream gives no channels or no sample rate and cannot be played";
    CloseOggStream(s);
}

// Where the game's Ogg form keeps its stream: at 44, behind its canonical header, or at the
// data chunk wherever libsndfile finds it. 0 when the image is a WAV file of its own.
size_t GameOggOffset(const uint8_t* d, size_t size)
{
    if (size >= 48 && IsId(d + 44, "OggS"))
        return 44;
    SndFile f(d, size);
    if (f.file && f.dataOffset > 0 && size_t(f.dataOffset) + 4 <= size && IsId(d + f.dataOffset, "OggS"))
        return size_t(f.dataOffset);
    return 0;
}

} // namespace

// ---- the decoders --------------------------------------------------------------------------

// A decoder over the image giving float frames of its own channels, never across a link.
class SndSource {
public:
    virtual ~SndSource() = default;
    virtual bool Seek(int64_t frame) = 0;
    // Up to n frames of `channels` channels; 0 at the end or on a fault.
    virtual long Read(float* dst, long n, int channels) = 0;

    // Why the samples could not all be decoded, in words for the player ("" while they can).
    std::string fault;
};

namespace {

class WavSource final : public SndSource {
public:
    explicit WavSource(std::shared_ptr<SndBytes> bytes) : m_bytes(bytes), m_file(std::make_unique<SndFile>(std::move(bytes))) {}
    bool Open() const { return m_file->file != nullptr; }
    const SF_INFO& Info() const { return m_file->info; }
    SNDFILE* File() const { return m_file->file; }
    bool Seek(int64_t frame) override
    {
        if (sf_seek(m_file->file, frame, SEEK_SET) == frame) {
            m_at = frame;
            return true;
        }
        // Some decoders cannot seek at all (libsndfile's GSM 6.10 in a WAV whose data ends in
        // part of a block): the file is read again from its start up to the frame.
        if (frame < m_at || !m_file->file) {
            m_file = std::make_unique<SndFile>(m_bytes);
            m_at = 0;
            if (!m_file->file)
                return false;
        }
        std::vector<float> skip(size_t(std::max(m_file->info.channels, 1)) * 1024);
        while (m_at < frame) {
            const sf_count_t got = sf_readf_float(m_file->file, skip.data(), std::min<sf_count_t>(frame - m_at, 1024));
            if (got <= 0)
                return false;
            m_at += got;
        }
        return true;
    }
    long Read(float* dst, long n, int channels) override
    {
        if (channels != m_file->info.channels)
            return 0;
        const long got = long(std::max<sf_count_t>(sf_readf_float(m_file->file, dst, n), 0));
        m_at += got;
        return got;
    }

private:
    std::shared_ptr<SndBytes> m_bytes;
    std::unique_ptr<SndFile> m_file;
    int64_t m_at = 0; // the frame the next read gives
};

class OggSource final : public SndSource {
public:
    OggSource(const uint8_t* d, size_t n) : m_stream(OpenOggFromMemory(d, n)) {}
    ~OggSource() override { CloseOggStream(m_stream); }
    OggVorbis_File* File() const { return m_stream ? &m_stream->vf : nullptr; }

    // Lengths counted by decoding (granule positions that cannot be trusted): a seek
    // decodes from the start.
    void SeekByDecoding() { m_counted = true; }

    // vorbisfile's seek inside a later link of a chain may land a packet late: the frame the
    // first read comes from is checked, and else the link is decoded from its start.
    bool Seek(int64_t frame) override
    {
        m_pending.clear();
        m_pendingAt = 0;
        int64_t at = 0;
        if (!m_counted) {
            if (ov_pcm_seek(&m_stream->vf, frame) == 0 && Check(frame))
                return true;
            for (int i = 0; i < ov_streams(&m_stream->vf); ++i) {
                const int64_t n = std::max<int64_t>(ov_pcm_total(&m_stream->vf, i), 0);
                if (frame < at + n)
                    break;
                at += n;
            }
            m_pending.clear();
            // A damaged page can leave vorbisfile unable to seek at all: then the stream is
            // decoded from its start, as when its lengths were counted.
            if (ov_pcm_seek(&m_stream->vf, at) != 0 || !Check(at)) {
                m_pending.clear();
                at = 0;
                if (ov_raw_seek(&m_stream->vf, 0) != 0)
                    return false;
            }
        } else if (ov_raw_seek(&m_stream->vf, 0) != 0) {
            return false;
        }
        // Decoded forward to the frame: what comes before it is dropped.
        while (true) {
            const int64_t have = int64_t(m_pending.size()) / std::max(m_pendingChannels, 1);
            if (frame < at + have) {
                m_pendingAt = size_t(frame - at) * size_t(m_pendingChannels);
                return true;
            }
            at += have;
            m_pending.clear();
            if (Decode() <= 0)
                return false;
        }
    }

    long Read(float* dst, long n, int channels) override
    {
        if (m_pendingAt >= m_pending.size() && Decode() <= 0)
            return 0;
        const long have = long((m_pending.size() - m_pendingAt) / size_t(std::max(m_pendingChannels, 1)));
        const long got = std::min(n, have);
        if (m_pendingChannels != channels) {
            // A link of another layout than the part expects is a stream that lied: silence.
            std::fill(dst, dst + size_t(got) * size_t(channels), 0.0f);
        } else {
            std::copy(m_pending.begin() + std::ptrdiff_t(m_pendingAt),
                      m_pending.begin() + std::ptrdiff_t(m_pendingAt + size_t(got) * size_t(channels)), dst);
        }
        m_pendingAt += size_t(got) * size_t(m_pendingChannels);
        return got;
    }

private:
    // The next packet's frames into m_pending (interleaved); their number.
    long Decode()
    {
        float** pcm = nullptr;
        int section = 0;
        m_pending.clear();
        m_pendingAt = 0;
        long got = ov_read_float(&m_stream->vf, &pcm, 4096, &section);
        // A gap (a page lost or broken) is passed over, and said.
        for (int holes = 0; got == OV_HOLE && holes < 64; ++holes) {
            if (fault.empty())
                fault = "its Ogg Vorbis stream has a damaged or missing page";
            got = ov_read_float(&m_stream->vf, &pcm, 4096, &section);
        }
        if (got < 0 && fault.empty())
            fault = "its Ogg Vorbis stream is damaged after frame " +
                    std::to_string(std::max<ogg_int64_t>(ov_pcm_tell(&m_stream->vf), 0));
        if (got <= 0)
            return 0;
        const vorbis_info* vi = ov_info(&m_stream->vf, section);
        m_pendingChannels = vi ? vi->channels : 0;
        if (m_pendingChannels <= 0)
            return 0;
        m_pending.resize(size_t(got) * size_t(m_pendingChannels));
        for (long i = 0; i < got; ++i)
            for (int k = 0; k < m_pendingChannels; ++k)
                m_pending[size_t(i) * size_t(m_pendingChannels) + size_t(k)] = pcm[k][i];
        return got;
    }

    // Decodes a packet and tells whether it begins at the frame.
    bool Check(int64_t frame)
    {
        const long got = Decode();
        return got > 0 && ov_pcm_tell(&m_stream->vf) - got == frame;
    }

    OggMemStream* m_stream;
    bool m_counted = false;
    std::vector<float> m_pending;
    size_t m_pendingAt = 0;
    int m_pendingChannels = 0;
};

// Speakers as the mix-down places them.
enum Speaker { kLeft, kRight, kCentre, kLfe, kLeftSurround, kRightSurround, kBackCentre, kUnknown };

std::vector<Speaker> WavSpeakers(int channels)
{
    // WAVE order when no mask says otherwise.
    switch (channels) {
    case 1:
        return {kCentre};
    case 2:
        return {kLeft, kRight};
    case 3:
        return {kLeft, kRight, kCentre};
    case 4:
        return {kLeft, kRight, kLeftSurround, kRightSurround};
    case 5:
        return {kLeft, kRight, kCentre, kLeftSurround, kRightSurround};
    case 6:
        return {kLeft, kRight, kCentre, kLfe, kLeftSurround, kRightSurround};
    case 7:
        return {kLeft, kRight, kCentre, kLfe, kBackCentre, kLeftSurround, kRightSurround};
    default:
        return {kLeft, kRight, kCentre, kLfe, kLeftSurround, kRightSurround, kLeftSurround, kRightSurround};
    }
}

std::vector<Speaker> VorbisSpeakers(int channels)
{
    switch (channels) {
    case 1:
        return {kCentre};
    case 2:
        return {kLeft, kRight};
    case 3:
        return {kLeft, kCentre, kRight};
    case 4:
        return {kLeft, kRight, kLeftSurround, kRightSurround};
    case 5:
        return {kLeft, kCentre, kRight, kLeftSurround, kRightSurround};
    case 6:
        return {kLeft, kCentre, kRight, kLeftSurround, kRightSurround, kLfe};
    case 7:
        return {kLeft, kCentre, kRight, kLeftSurround, kRightSurround, kBackCentre, kLfe};
    default:
        return {kLeft, kCentre, kRight, kLeftSurround, kRightSurround, kLeftSurround, kRightSurround, kLfe};
    }
}

Speaker FromMap(int m)
{
    switch (m) {
    case SF_CHANNEL_MAP_LEFT:
    case SF_CHANNEL_MAP_FRONT_LEFT:
    case SF_CHANNEL_MAP_FRONT_LEFT_OF_CENTER:
        return kLeft;
    case SF_CHANNEL_MAP_RIGHT:
    case SF_CHANNEL_MAP_FRONT_RIGHT:
    case SF_CHANNEL_MAP_FRONT_RIGHT_OF_CENTER:
        return kRight;
    case SF_CHANNEL_MAP_MONO:
    case SF_CHANNEL_MAP_CENTER:
    case SF_CHANNEL_MAP_FRONT_CENTER:
    case SF_CHANNEL_MAP_TOP_CENTER:
    case SF_CHANNEL_MAP_TOP_FRONT_CENTER:
        return kCentre;
    case SF_CHANNEL_MAP_LFE:
        return kLfe;
    case SF_CHANNEL_MAP_REAR_LEFT:
    case SF_CHANNEL_MAP_SIDE_LEFT:
    case SF_CHANNEL_MAP_TOP_FRONT_LEFT:
    case SF_CHANNEL_MAP_TOP_REAR_LEFT:
        return kLeftSurround;
    case SF_CHANNEL_MAP_REAR_RIGHT:
    case SF_CHANNEL_MAP_SIDE_RIGHT:
    case SF_CHANNEL_MAP_TOP_FRONT_RIGHT:
    case SF_CHANNEL_MAP_TOP_REAR_RIGHT:
        return kRightSurround;
    case SF_CHANNEL_MAP_REAR_CENTER:
    case SF_CHANNEL_MAP_TOP_REAR_CENTER:
        return kBackCentre;
    default:
        return kUnknown;
    }
}

// dst x src gains. One channel is heard whole on both sides; two are left and right;
// more are mixed down to two, centre and surrounds at -3 dB into their side and the LFE
// left out; a mono channel hears the two sides' mean.
std::vector<float> MixMatrix(const std::vector<Speaker>& speakers, int dstChannels)
{
    constexpr float kMinus3dB = 0.70710678f;
    const int src = int(speakers.size());
    std::vector<float> m(size_t(2 * src), 0.0f);
    for (int k = 0; k < src; ++k) {
        float l = 0, r = 0;
        switch (src == 1 ? kUnknown : speakers[size_t(k)]) {
        case kLeft:
            l = 1;
            break;
        case kRight:
            r = 1;
            break;
        case kCentre:
        case kBackCentre:
            l = r = kMinus3dB;
            break;
        case kLeftSurround:
            l = kMinus3dB;
            break;
        case kRightSurround:
            r = kMinus3dB;
            break;
        case kLfe:
            break;
        case kUnknown:
            l = r = src == 1 ? 1.0f : kMinus3dB;
            break;
        }
        m[size_t(k)] = l;
        m[size_t(src + k)] = r;
    }
    if (src == 1)
        return {1.0f};
    // Scaled so that channels at full scale in phase reach full scale on a side and no more:
    // the side with the largest sum of gains gets a sum of one, the other side as much less.
    float most = 0;
    for (int side = 0; side < 2; ++side)
        most = std::max(most, std::accumulate(m.begin() + side * src, m.begin() + (side + 1) * src, 0.0f));
    if (most > 1)
        for (float& g : m)
            g /= most;
    if (dstChannels == 2)
        return m;
    std::vector<float> mono(static_cast<size_t>(src));
    for (int k = 0; k < src; ++k)
        mono[size_t(k)] = src == 1 ? 1.0f : (m[size_t(k)] + m[size_t(src + k)]) / 2;
    return mono;
}

size_t ResamplerInput(void* state, soxr_in_t* data, size_t requested);

constexpr long kChunk = snd::kResamplerChunk;
// Source frames decoded ahead of a sought place and thrown away with their output, so the
// resampler's filter is full of the sound when the asked-for frame comes (its half length
// at the high quality is under 200 frames of the lower rate).
constexpr int64_t kPrimeFrames = 512;

bool NeedsResampler(const SndConvert::Part& p, uint32_t dstRate)
{
    return p.rate != dstRate;
}

// Decodes up to n frames of the part and mixes them to the channel's channels (into
// c.mixed). Returns the frames.
long DecodeMixed(SndConvert& c, long n)
{
    const SndConvert::Part& p = c.parts[size_t(c.part)];
    if (c.sourceLeft <= 0 && c.loop && c.parts.size() == 1 && p.sourceFrames > 0 && c.source->Seek(p.sourceStart))
        c.sourceLeft = p.sourceFrames;
    n = long(std::min<int64_t>(n, c.sourceLeft));
    if (n <= 0)
        return 0;
    // Samples the mix leaves as they are are read where the mixed ones go.
    std::vector<float>& into = p.identity ? c.mixed : c.decoded;
    into.resize(size_t(n) * size_t(p.channels));
    const long got = c.source->Read(into.data(), n, p.channels);
    if (got <= 0) {
        c.sourceLeft = 0;
        return 0;
    }
    c.sourceLeft -= got;
    if (c.fault.empty() && !c.source->fault.empty())
        c.fault = c.source->fault;
    // A sample that is not a number would sound as the loudest the mix can make, and spread
    // over the resampler's filter: it is silence.
    for (float& v : std::span(into.data(), size_t(got) * size_t(p.channels)))
        if (!std::isfinite(v)) {
            v = 0;
            c.nonFinite = true;
        }
    if (p.identity)
        return got;
    const size_t w = size_t(p.work);
    c.mixed.resize(size_t(got) * w);
    for (long i = 0; i < got; ++i) {
        const float* in = c.decoded.data() + size_t(i) * size_t(p.channels);
        for (size_t o = 0; o < w; ++o) {
            const float* g = p.mix.data() + o * size_t(p.channels);
            float v = 0;
            for (int k = 0; k < p.channels; ++k)
                v += g[k] * in[k];
            c.mixed[size_t(i) * w + o] = v;
        }
    }
    return got;
}

size_t ResamplerInput(void* state, soxr_in_t* data, size_t requested)
{
    auto& c = *static_cast<SndConvert*>(state);
    const long got = DecodeMixed(c, long(std::min<size_t>(requested, size_t(kChunk))));
    *data = c.mixed.data();
    return size_t(got);
}

// Float frames of the part from c.next on into c.out; returns how many (fewer at its end).
long Pull(SndConvert& c, long n)
{
    const long w = c.parts[size_t(c.part)].work;
    c.out.resize(size_t(n) * size_t(w));
    long done = 0;
    if (!c.resampler) {
        while (done < n) {
            const long got = DecodeMixed(c, n - done);
            if (got <= 0)
                break;
            std::copy(c.mixed.begin(), c.mixed.begin() + got * w, c.out.begin() + done * w);
            done += got;
        }
    } else {
        while (done < n) {
            const size_t got = soxr_output(c.resampler, c.out.data() + done * w, size_t(n - done));
            if (got == 0)
                break;
            done += long(got);
        }
    }
    c.next += done;
    return done;
}

snd::ResamplerKind ResamplerKindOf(const SndConvert& c, int part)
{
    const SndConvert::Part& p = c.parts[size_t(part)];
    return {p.rate, c.dstRate, unsigned(p.work)};
}

// Makes the pipeline give output frame f of part i next.
void Position(SndConvert& c, int i, int64_t f)
{
    const SndConvert::Part& p = c.parts[size_t(i)];
    if (c.part != i) {
        if (c.resampler)
            snd::GiveResampler(ResamplerKindOf(c, c.part), c.resampler);
        c.resampler = nullptr;
        c.part = i;
        if (NeedsResampler(p, c.dstRate))
            c.resampler = snd::TakeResampler(ResamplerKindOf(c, i));
    }
    const int64_t local = f - p.outStart;
    int64_t from = local; // the source frame to decode from
    int64_t at = local;   // the output frame it gives
    if (c.resampler) {
        // Output frame k of a run from source frame s lies at s/rate + k/dstRate: runs start
        // on source frames where that is a whole output frame, a little before the one asked.
        const uint64_t g = std::gcd(uint64_t(p.rate), uint64_t(c.dstRate));
        const int64_t period = int64_t(p.rate / g), step = int64_t(c.dstRate / g);
        const int64_t s = int64_t(uint64_t(local) * p.rate / c.dstRate) - kPrimeFrames;
        from = s <= 0 ? 0 : s / period * period;
        at = from / period * step;
        soxr_clear(c.resampler);
        soxr_set_input_fn(c.resampler, ResamplerInput, &c, size_t(kChunk));
    }
    c.sourceLeft = std::max<int64_t>(0, p.sourceFrames - from);
    if ((NeedsResampler(p, c.dstRate) && !c.resampler) || !c.source->Seek(p.sourceStart + from))
        c.sourceLeft = 0;
    c.next = p.outStart + at;
    while (c.next < f) {
        const long skip = long(std::min<int64_t>(f - c.next, 4096));
        if (Pull(c, skip) < skip) {
            c.next = f;
            c.sourceLeft = 0;
        }
    }
}

// Float frames of `work` channels to the channel's samples (one channel heard on both
// sides when the channel has two).
void Store(const float* v, long frames, int work, int channels, int bits, uint8_t* out)
{
    // Rounded by truncating a positive value (in double, where adding the bias loses no
    // bit of the sample): no branch, no library call. The lower bound is a comparison that
    // NaN fails, so that none can reach the conversion to int.
    const auto sample = [](float x) {
        const double v = double(x) * 32768.0;
        const double y = std::min(v > -32768.0 ? v : -32768.0, 32767.0);
        return int16_t(int(y + 32768.5) - 32768);
    };
    const size_t n = size_t(frames) * size_t(channels);
    if (bits == 8) {
        for (size_t i = 0; i < n; ++i)
            out[i] = uint8_t((sample(v[work == channels ? i : i / size_t(channels)]) >> 8) + 128);
        return;
    }
    // Little-endian 16-bit samples.
    if (work == channels) {
        for (size_t i = 0; i < n; ++i) {
            const uint16_t x = uint16_t(sample(v[i]));
            out[2 * i] = uint8_t(x);
            out[2 * i + 1] = uint8_t(x >> 8);
        }
    } else {
        for (size_t i = 0; i < size_t(frames); ++i) {
            const uint16_t x = uint16_t(sample(v[i]));
            out[4 * i] = out[4 * i + 2] = uint8_t(x);
            out[4 * i + 1] = out[4 * i + 3] = uint8_t(x >> 8);
        }
    }
}

} // namespace

// ---- probing -------------------------------------------------------------------------------

SndSoundInfo SndProbeSound(const uint8_t* data, size_t size)
{
    SndSoundInfo info;
    if (!data || size == 0) {
        info.error = "the file is empty and cannot be played";
        return info;
    }
    if (size >= 4 && IsId(data, "OggS")) {
        info.form = SndForm::Ogg;
        info.bytes = size;
        ProbeOgg(info, data, nullptr);
        return info;
    }
    if (size >= 12 && (IsId(data, "RIFF") || IsId(data, "RIFX") || IsId(data, "RF64")) && IsId(data + 8, "WAVE")) {
        if (const size_t at = GameOggOffset(data, size)) {
            info.form = SndForm::OggWithHeader;
            info.offset = at;
            info.bytes = size - at;
            info.headerDataSize = size >= 44 ? LoadLE32(data + 40) : 0;
            ProbeOgg(info, data, size >= 44 ? data : nullptr);
            return info;
        }
        ProbeSndFile(info, data, size);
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
    if (what.empty()) {
        // Whatever else libsndfile reads by its content plays: AIFF, CAF, Wave64, ...
        ProbeSndFile(info, data, size);
        if (info.form != SndForm::Wav || info.Playable() || ContainerKindOf(data, size) != "sound")
            return info;
        info.form = SndForm::Unknown;
        what = "a file of no sound kind the game knows";
    }
    info.error = what + kPlayedOnly;
    return info;
}

void SndReportUnplayable(const std::string& name, const SndSoundInfo& info)
{
    if (!info.Playable())
        platform::LogWarning("Sound " + name + ": " + info.error + "\n");
    else if (info.channels > 6)
        platform::LogWarning("Sound " + name + ": its " + std::to_string(info.channels) +
                             " channels are mixed down to two, those beyond 5.1 as surrounds at -3 dB\n");
}

void SndReportPlayFaults(SndConvert& c, const std::string& name)
{
    if (!c.fault.empty() && !c.faultSaid) {
        c.faultSaid = true;
        platform::LogWarning("Sound " + name + ": " + c.fault + ": it cannot be played whole\n");
    }
    if (c.nonFinite && !c.nonFiniteSaid) {
        c.nonFiniteSaid = true;
        platform::LogWarning("Sound " + name + " holds samples that are not numbers: they are played as silence\n");
    }
}

std::shared_ptr<SndBytes> SndOpenSoundFile(const std::string& path, SndSoundInfo& info)
{
    info = SndSoundInfo{};
    GrpFile* file = GrpOpenStripped(path);
    if (!file)
        return nullptr;
    const std::shared_ptr<SndBytes> onDisk = SndFileBytes(file);
    // A WAV file of samples is read as it plays; its header tells all the probe needs.
    uint8_t head[48] = {};
    const size_t n = onDisk->ReadAt(0, head, sizeof head);
    if (n >= 12 && (IsId(head, "RIFF") || IsId(head, "RIFX") || IsId(head, "RF64")) && IsId(head + 8, "WAVE") &&
        !(n >= 48 && IsId(head + 44, "OggS"))) {
        SndFile f(onDisk);
        uint8_t at[4] = {};
        const bool ogg = f.file && f.dataOffset > 0 && onDisk->ReadAt(uint64_t(f.dataOffset), at, 4) == 4 &&
                         IsId(at, "OggS");
        if (f.file && !ogg) {
            // A file the probe finds fault with, or holding no frame, is read whole below, where
            // its chunks can say what is wrong.
            ProbeSndFile(info, f, nullptr, size_t(onDisk->Size()));
            if (info.Playable() && info.frames > 0)
                return onDisk;
            info = SndSoundInfo{};
        }
    }
    std::vector<uint8_t> whole(size_t(onDisk->Size()));
    if (onDisk->ReadAt(0, whole.data(), whole.size()) != whole.size())
        return nullptr;
    const std::shared_ptr<SndBytes> inMemory = SndOwnedBytes(std::move(whole));
    info = SndProbeSound(inMemory->Memory(), size_t(inMemory->Size()));
    return inMemory;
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

SndConvert::SndConvert(const uint8_t* data, size_t size, const SndSoundInfo& info, uint32_t rate, int channels,
                       int bits)
    : SndConvert(data ? SndMemoryBytes(data, size) : nullptr, info, rate, channels, bits)
{
}

SndConvert::SndConvert(std::shared_ptr<SndBytes> image, const SndSoundInfo& info, uint32_t rate, int channels,
                       int bits)
    : bytes(std::move(image)), dstRate(rate), dstChannels(channels), dstBits(bits)
{
    if (!info.Playable() || !bytes || rate < kMinRate || rate > kMaxRate || (channels != 1 && channels != 2) ||
        (bits != 8 && bits != 16))
        return;
    const uint8_t* data = bytes->Memory();
    if (info.form == SndForm::Wav) {
        auto wav = std::make_unique<WavSource>(bytes);
        if (!wav->Open())
            return;
        Part p;
        p.rate = uint32_t(wav->Info().samplerate);
        p.channels = wav->Info().channels;
        p.sourceFrames = wav->Info().frames;
        std::vector<Speaker> speakers = WavSpeakers(p.channels);
        std::vector<int> map(size_t(p.channels));
        if (p.channels > 2 && sf_command(wav->File(), SFC_GET_CHANNEL_MAP_INFO, map.data(),
                                         int(map.size() * sizeof(int))) == SF_TRUE)
            for (size_t k = 0; k < map.size(); ++k)
                speakers[k] = FromMap(map[k]);
        p.mix = MixMatrix(speakers, channels);
        parts.push_back(std::move(p));
        source = std::move(wav);
    } else {
        // The Ogg forms are compressed: their bytes are read whole.
        if (!data || info.offset + info.bytes > bytes->Size())
            return;
        auto ogg = std::make_unique<OggSource>(data + info.offset, info.bytes);
        OggVorbis_File* vf = ogg->File();
        if (!vf)
            return;
        const int links = int(ov_streams(vf));
        bool counted = false;
        const std::vector<int64_t> lengths = LinkFrames(vf, &counted);
        if (counted)
            ogg->SeekByDecoding();
        int64_t start = 0;
        for (int i = 0; i < links; ++i) {
            const vorbis_info* vi = ov_info(vf, i);
            const int64_t n = lengths[size_t(i)];
            if (!vi || vi->channels <= 0 || vi->rate <= 0)
                return;
            Part p;
            p.rate = uint32_t(vi->rate);
            p.channels = vi->channels;
            p.sourceStart = start;
            p.sourceFrames = std::max<int64_t>(n, 0);
            start += p.sourceFrames;
            p.mix = MixMatrix(VorbisSpeakers(p.channels), channels);
            parts.push_back(std::move(p));
        }
        // The game's header gives the length of a single stream.
        if (parts.size() == 1)
            parts[0].sourceFrames = int64_t(std::min<uint64_t>(info.frames, INT64_MAX / 2));
        source = std::move(ogg);
    }
    int64_t out = 0;
    for (Part& p : parts) {
        // One channel is resampled once and heard on both sides after.
        p.work = p.channels == 1 ? 1 : dstChannels;
        p.identity = p.channels == p.work && (p.channels == 1 || (p.mix.size() == 4 && p.mix[0] == 1 && p.mix[1] == 0 &&
                                                                  p.mix[2] == 0 && p.mix[3] == 1));
        p.outStart = out;
        p.outFrames = int64_t(SndConvertedFrames(uint64_t(p.sourceFrames), p.rate, dstRate));
        out += p.outFrames;
    }
    totalFrames = uint64_t(out);
}

SndConvert::~SndConvert()
{
    if (resampler)
        snd::GiveResampler(ResamplerKindOf(*this, part), resampler);
}

void SndConvertFrames(SndConvert& c, int64_t first, int frames, uint8_t* out)
{
    const size_t outFrame = size_t(c.dstChannels) * size_t(c.dstBits / 8);
    if (frames <= 0 || outFrame == 0)
        return;
    const uint8_t silence = c.dstBits == 8 ? 0x80 : 0;
    std::memset(out, silence, size_t(frames) * outFrame);
    if (!c.source)
        return;
    int done = 0;
    while (done < frames) {
        const int64_t f = first + done;
        auto it = std::find_if(c.parts.begin(), c.parts.end(),
                               [&](const SndConvert::Part& p) { return f >= p.outStart && f < p.outStart + p.outFrames; });
        if (it == c.parts.end())
            return;
        const int i = int(it - c.parts.begin());
        // Round again: the pipeline that gave the last frames goes on (within a frame of the
        // end, the rounding of the feeder's spans).
        if (c.loop && c.parts.size() == 1 && c.part == 0 && f == 0 && c.next >= int64_t(c.totalFrames) - 1 &&
            c.next <= int64_t(c.totalFrames))
            c.next = 0;
        if (c.part != i || c.next != f)
            Position(c, i, f);
        const long want = long(std::min<int64_t>({frames - done, it->outStart + it->outFrames - f, 4096}));
        const long got = Pull(c, want);
        Store(c.out.data(), got, it->work, c.dstChannels, c.dstBits, out + size_t(done) * outFrame);
        if (got < want) {
            // The decoder ran dry before the length said: silence to the part's end.
            c.next = f + want;
            c.sourceLeft = 0;
        }
        done += int(want);
    }
}
