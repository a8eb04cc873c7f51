#include "sound/engine/SndContainer.h"

#include <algorithm>
#include <cstring>

#include "base/ByteOrder.h"
#include "files/GrpFile.h"
#include "platform/Log.h"
#include "sound/engine/SndDecode.h"

namespace snd {

bool IsId(const uint8_t* p, const char* id)
{
    return std::memcmp(p, id, 4) == 0;
}

} // namespace snd

using namespace snd;

namespace {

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

// Channel counts beyond this are damaged headers, not sounds: mixing them would run without
// bound.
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

namespace snd {

SndFile::SndFile(std::shared_ptr<SndBytes> b) : bytes(std::move(b))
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

SndFile::~SndFile()
{
    if (file)
        sf_close(file);
}

std::vector<int64_t> LinkFrames(OggVorbis_File* vf, bool* counted)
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

} // namespace snd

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
