#include "sound/engine/SndContainer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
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
    auto* out = static_cast<uint8_t*>(ptr);
    sf_count_t n = std::clamp<sf_count_t>(m->size - m->position, 0, std::max<sf_count_t>(count, 0));
    sf_count_t got = 0;
    const sf_count_t head = sf_count_t(m->head.size());
    if (m->position < head) {
        got = std::min(n, head - m->position);
        std::memcpy(out, m->head.data() + m->position, size_t(got));
        n -= got;
    }
    if (n > 0)
        got += sf_count_t(m->bytes->ReadAt(m->from + uint64_t(m->position + got - head), out + got, size_t(n)));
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

// A rate of an AIFF's COMM chunk (80-bit extended) or a CAF's desc chunk (64-bit float) that
// cannot be played, named as the file holds it: libsndfile makes 0 into 1 Hz and a NaN into
// some other number. "" when the rate is fine or the file says none.
std::string RateHeldFault(double rate)
{
    if (std::isnan(rate))
        return "its sample rate is not a number";
    if (std::isinf(rate))
        return "its sample rate is infinite";
    if (rate == 0)
        return "its sample rate is 0";
    if (rate < kMinRate || rate > kMaxRate) {
        char text[64];
        std::snprintf(text, sizeof text, "%.10g", rate);
        return std::string("its sample rate of ") + text + " Hz is out of range (1000 to 384000 Hz only)";
    }
    return {};
}

uint64_t LoadBE64(const uint8_t* p)
{
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i)
        v = v << 8 | p[i];
    return v;
}

double Extended80(const uint8_t* p)
{
    const int exponent = (p[0] & 0x7F) << 8 | p[1];
    const uint64_t mantissa = LoadBE64(p + 2);
    const double sign = (p[0] & 0x80) ? -1.0 : 1.0;
    if (exponent == 0x7FFF)
        return (mantissa << 1) == 0 ? sign * HUGE_VAL : std::nan("");
    return sign * std::ldexp(double(mantissa), exponent - 16383 - 63);
}

// Why an AIFF or CAF file's rate cannot be played, read from its own header chunk (the first
// COMM or desc, the walk bounded by the file).
std::string OtherContainerFault(SndBytes& bytes)
{
    uint8_t head[12];
    const uint64_t size = bytes.Size();
    if (bytes.ReadAt(0, head, sizeof head) != sizeof head)
        return {};
    if (IsId(head, "FORM") && (IsId(head + 8, "AIFF") || IsId(head + 8, "AIFC"))) {
        for (uint64_t at = 12; at + 8 <= size;) {
            uint8_t c[26];
            const size_t got = bytes.ReadAt(at, c, sizeof c);
            if (got < 8)
                break;
            const uint64_t said = uint64_t(c[4]) << 24 | uint64_t(c[5]) << 16 | uint64_t(c[6]) << 8 | c[7];
            if (IsId(c, "COMM"))
                return got == sizeof c && said >= 18 ? RateHeldFault(Extended80(c + 16)) : std::string();
            at += 8 + said + (said & 1);
        }
        return {};
    }
    uint8_t desc[28];
    if (IsId(head, "caff") && bytes.ReadAt(8, desc, sizeof desc) == sizeof desc && IsId(desc, "desc")) {
        const uint64_t bits = LoadBE64(desc + 12);
        double rate;
        std::memcpy(&rate, &bits, sizeof rate);
        return RateHeldFault(rate);
    }
    return {};
}

// The kind of file the first bytes of the bytes say.
std::string ContainerKindOf(SndBytes& bytes)
{
    uint8_t head[12] = {};
    return ContainerKindOf(head, bytes.ReadAt(0, head, sizeof head));
}

// Any file libsndfile reads: a WAVE file through the header written from its layout (`wav`),
// any other kind (AIFF, CAF, Wave64, ...) as it is. The probe's open stays in info.opened for
// the decoder.
void ProbeSndFile(SndSoundInfo& info, const std::shared_ptr<SndBytes>& bytes, std::shared_ptr<const WavLayout> wav)
{
    info.form = SndForm::Wav;
    if (wav && !wav->fault.empty()) {
        info.error = wav->fault + ": it cannot be played";
        return;
    }
    if (!wav) {
        if (const std::string why = OtherContainerFault(*bytes); !why.empty()) {
            info.error = why + ": it cannot be played";
            return;
        }
    }
    auto f = std::make_unique<SndFile>(bytes, wav.get());
    if (!f->file) {
        // libsndfile's own text reads as a fault of the game.
        info.error = "its " + ContainerKindOf(*bytes) + " header is damaged: it cannot be played";
        return;
    }
    const int type = f->info.format & SF_FORMAT_TYPEMASK;
    if (const char* kind = RefusedKind(type)) {
        info.form = SndForm::Unknown;
        info.error = std::string(kind) + kPlayedOnly;
        return;
    }
    const int subtype = f->info.format & SF_FORMAT_SUBMASK;
    info.encoding = "encoding " + std::to_string(subtype);
    for (const Encoding& e : kEncodings)
        if (e.subtype == subtype) {
            info.formatTag = e.tag;
            info.bits = e.bits;
            info.encoding = e.name;
        }
    info.channels = uint16_t(std::clamp(f->info.channels, 0, 0xFFFF));
    info.mostChannels = info.channels;
    info.sampleRate = uint32_t(std::max(f->info.samplerate, 0));
    info.frames = uint64_t(std::max<sf_count_t>(f->info.frames, 0));
    info.offset = size_t(f->dataOffset);
    const uint64_t payload = wav ? wav->dataBytes : bytes->Size() - std::min<uint64_t>(info.offset, bytes->Size());
    const uint64_t frameBytes = uint64_t(info.channels) * (info.bits / 8u);
    info.bytes = size_t(info.bits % 8 == 0 && frameBytes ? std::min<uint64_t>(info.frames * frameBytes, payload) : payload);
    if (info.channels == 0 || info.sampleRate == 0) {
        info.error = "its header gives " + std::string(info.channels == 0 ? "0 channels" : "a sample rate of 0") +
                     ": it cannot be played";
        return;
    }
    if (const std::string why = OutOfRange(info.sampleRate, info.channels); !why.empty()) {
        info.error = why;
        return;
    }
    if (wav && !wav->sizeSaid.empty())
        info.note = "its header gives its samples " + wav->sizeSaid + ": the " + std::to_string(info.frames) +
                    " sample frames up to the file's end are played";
    info.seconds = double(info.frames) / info.sampleRate;
    info.opened = std::make_shared<SndOpened>();
    info.opened->wav = std::move(wav);
    info.opened->file = std::move(f);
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
    // Codebooks that read but cannot be built into decoding tables leave a stream that opens
    // and decodes nothing but silence (other decoders refuse its setup header): vorbisfile
    // says so at the first read of the fresh stream only.
    float** first = nullptr;
    int section = 0;
    if (const long got = ov_read_float(&s->vf, &first, 1, &section); got < 0 && got != OV_HOLE) {
        info.error = "its Ogg Vorbis stream cannot be played: its setup header's codebooks are damaged";
        CloseOggStream(s);
        return;
    }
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

// Where the game's Ogg form keeps its stream: at 44, behind its canonical header, or at its
// data chunk wherever that lies. 0 when the image is a WAV file of its own.
size_t GameOggOffset(const uint8_t* d, size_t size, const WavLayout& wav)
{
    if (size >= 48 && IsId(d + 44, "OggS"))
        return 44;
    if (wav.data && wav.dataAt + 4 <= size && IsId(d + wav.dataAt, "OggS"))
        return size_t(wav.dataAt);
    return 0;
}

} // namespace

namespace snd {

SndFile::SndFile(std::shared_ptr<SndBytes> b, const WavLayout* wav) : bytes(std::move(b))
{
    mem.bytes = bytes.get();
    if (wav) {
        mem.head = WavHeaderFor(*wav);
        mem.from = wav->dataAt;
        mem.size = sf_count_t(mem.head.size() + std::min<uint64_t>(wav->dataBytes, uint64_t(INT64_MAX / 2)));
        dataOffset = sf_count_t(wav->dataAt);
    } else {
        // libsndfile walks the container itself.
        CountContainerRead();
        mem.size = sf_count_t(std::min<uint64_t>(bytes->Size(), uint64_t(INT64_MAX)));
    }
    file = sf_open_virtual(&kMemIo, SFM_READ, &info, &mem);
    if (!file) {
        error = sf_strerror(nullptr);
        return;
    }
    if (!wav)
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
        const std::shared_ptr<SndBytes> bytes = SndMemoryBytes(data, size);
        auto wav = std::make_shared<const WavLayout>(ReadWavLayout(*bytes));
        if (const size_t at = GameOggOffset(data, size, *wav)) {
            info.form = SndForm::OggWithHeader;
            info.offset = at;
            info.bytes = size - at;
            info.headerDataSize = size >= 44 ? LoadLE32(data + 40) : 0;
            ProbeOgg(info, data, size >= 44 ? data : nullptr);
            return info;
        }
        ProbeSndFile(info, bytes, std::move(wav));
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
        ProbeSndFile(info, SndMemoryBytes(data, size), nullptr);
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
    if (!info.Playable()) {
        platform::LogWarning("Sound " + name + ": " + info.error + "\n");
        return;
    }
    if (!info.note.empty())
        platform::LogWarning("Sound " + name + ": " + info.note + "\n");
    if (info.channels > 6)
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
    // A WAV file of samples is read as it plays: its chunks tell all the probe needs, or what
    // is wrong in them.
    uint8_t head[48] = {};
    const size_t n = onDisk->ReadAt(0, head, sizeof head);
    if (n >= 12 && (IsId(head, "RIFF") || IsId(head, "RIFX") || IsId(head, "RF64")) && IsId(head + 8, "WAVE") &&
        !(n >= 48 && IsId(head + 44, "OggS"))) {
        auto wav = std::make_shared<const WavLayout>(ReadWavLayout(*onDisk));
        uint8_t at[4] = {};
        if (!(wav->data && onDisk->ReadAt(wav->dataAt, at, 4) == 4 && IsId(at, "OggS"))) {
            ProbeSndFile(info, onDisk, std::move(wav));
            return onDisk;
        }
    }
    std::vector<uint8_t> whole(size_t(onDisk->Size()));
    if (onDisk->ReadAt(0, whole.data(), whole.size()) != whole.size())
        return nullptr;
    const std::shared_ptr<SndBytes> inMemory = SndOwnedBytes(std::move(whole));
    info = SndProbeSound(inMemory->Memory(), size_t(inMemory->Size()));
    return inMemory;
}
