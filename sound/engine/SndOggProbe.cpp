#include "sound/engine/SndOggProbe.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "base/ByteOrder.h"
#include "sound/engine/SndDecode.h"
#include "sound/engine/SndLayout.h"

namespace snd {

namespace {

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
        return {};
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
    if (std::memcmp(p, "\x80theora", 7) != 0)
        return {};
    // A video's streams all begin on its first pages: one of them may be its sound.
    size_t page = at;
    for (size_t i = 0; i < segments; ++i)
        page += d[27 + i];
    while (page + 27 <= size && std::memcmp(d + page, "OggS", 4) == 0 && (d[page + 5] & 0x02)) {
        const size_t n = d[page + 26];
        if (page + 27 + n + 7 > size)
            break;
        if (std::memcmp(d + page + 27 + n, "\x01vorbis", 7) == 0)
            return "an Ogg Theora video with its sound in Vorbis";
        size_t body = 0;
        for (size_t i = 0; i < n; ++i)
            body += d[page + 27 + i];
        page += 27 + n + body;
    }
    return "an Ogg Theora video";
}

// What in the stream's pages keeps vorbisfile from opening it, "" when nothing the pages
// show: a page that runs past the file's end, or a later link of another codec.
std::string OggPagesFault(const uint8_t* d, size_t size)
{
    for (size_t at = 0; at + 27 <= size;) {
        if (std::memcmp(d + at, "OggS", 4) != 0)
            return {};
        const size_t segments = d[at + 26];
        if (at + 27 + segments > size)
            return "its Ogg page at byte " + std::to_string(at) + " runs past the file's end";
        size_t body = 0;
        for (size_t i = 0; i < segments; ++i)
            body += d[at + 27 + i];
        const size_t page = 27 + segments + body;
        if (at + page > size)
            return "its Ogg page at byte " + std::to_string(at) + " gives " + std::to_string(page) +
                   " bytes, more than the " + std::to_string(size - at) + " left in the file";
        // A page that begins a link after the first: what that link carries.
        if (at > 0 && (d[at + 5] & 0x02))
            if (const std::string other = OtherOggCodec(d + at, size - at); !other.empty())
                return "a later link of it is " + other + " (the game plays Ogg Vorbis only)";
        at += page;
    }
    return {};
}

// Where the stream is cut short: the offset of a page that runs past the file's end, or
// std::string::npos when every page is whole (or bytes that are no page follow them).
size_t CutPageAt(const uint8_t* d, size_t size)
{
    for (size_t at = 0; at < size;) {
        if (size - at < 27)
            return std::memcmp(d + at, "OggS", std::min<size_t>(4, size - at)) == 0 ? at : std::string::npos;
        if (std::memcmp(d + at, "OggS", 4) != 0)
            return std::string::npos;
        const size_t segments = d[at + 26];
        if (at + 27 + segments > size)
            return at;
        size_t body = 0;
        for (size_t i = 0; i < segments; ++i)
            body += d[at + 27 + i];
        if (at + 27 + segments + body > size)
            return at;
        at += 27 + segments + body;
    }
    return std::string::npos;
}

// How the stream's whole pages end: where the last whole page ends, whether it ends the
// stream (its end-of-stream flag), and whether any of them is an audio page (one whose
// granule position is not a header's 0).
struct OggPagesEnd {
    size_t end = 0;
    bool eos = false, audio = false;
};
OggPagesEnd PagesEnd(const uint8_t* d, size_t size)
{
    OggPagesEnd e;
    for (size_t at = 0; at + 27 <= size && std::memcmp(d + at, "OggS", 4) == 0;) {
        const size_t segments = d[at + 26];
        if (at + 27 + segments > size)
            break;
        size_t body = 0;
        for (size_t i = 0; i < segments; ++i)
            body += d[at + 27 + i];
        if (at + 27 + segments + body > size)
            break;
        e.eos = (d[at + 5] & 0x04) != 0;
        e.audio = e.audio || LoadLE64(d + at + 6) != 0;
        at += 27 + segments + body;
        e.end = at;
    }
    return e;
}

} // namespace

void ProbeOgg(SndSoundInfo& info, const uint8_t* d, const uint8_t* header)
{
    const uint8_t* ogg = d + info.offset;
    if (info.bytes < 27) {
        info.error = "its Ogg stream is cut short before its first page ended: it cannot be played";
        return;
    }
    if (const std::string other = OtherOggCodec(ogg, info.bytes); !other.empty()) {
        info.error = other + " cannot be played (Ogg Vorbis only)";
        return;
    }
    int code = 0;
    OggMemStream* s = OpenOggFromMemory(ogg, info.bytes, &code);
    if (!s) {
        const std::string pages = OggPagesFault(ogg, info.bytes);
        info.error = std::string("its Ogg Vorbis stream cannot be played: ") + (pages.empty() ? VorbisFileError(code) : pages);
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
    const uint64_t streamFrames = info.frames;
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
    // The game's header gives the length in its own right when it describes what decodes and
    // gives whole frames (beyond the stream's end too: silence follows it); a size of none or
    // of part of a frame is one a tool left wrong: the stream plays to its end, said as a WAV's
    // wrong size is.
    if (header && info.links == 1 && LoadLE16(header + 22) == info.channels && LoadLE32(header + 24) == info.sampleRate &&
        LoadLE16(header + 34) == 16 && info.channels) {
        const uint64_t frameBytes = 2u * info.channels, said = info.headerDataSize / frameBytes;
        if (info.headerDataSize % frameBytes == 0 && said > 0)
            info.frames = said;
        else
            info.note = "its header gives its samples " + std::to_string(info.headerDataSize) + " bytes: the " +
                        std::to_string(info.frames) + " sample frames of its Ogg stream are played";
        info.seconds = double(info.frames) / info.sampleRate;
    }
    if (info.error.empty() && (info.channels == 0 || info.sampleRate == 0))
        info.error = "its Ogg Vorbis stream gives no channels or no sample rate and cannot be played";
    // A file cut inside its audio pages plays the frames of its whole pages, said; one cut
    // inside its first holds none. So does one whose pages end without the stream's last, cut
    // where a page would begin or giving way to bytes that are no page (a download that stopped
    // in a file made its full size beforehand).
    const size_t cut = CutPageAt(ogg, info.bytes);
    const OggPagesEnd pages = PagesEnd(ogg, info.bytes);
    if (info.error.empty() && cut == std::string::npos && !pages.eos) {
        const bool more = pages.end < info.bytes;
        const std::string ends = more ? "its Ogg Vorbis stream gives way at byte " + std::to_string(pages.end) +
                                            " to bytes that are no Ogg page"
                                      : "its Ogg Vorbis stream ends";
        if (!pages.audio || streamFrames == 0)
            info.error = ends + (more ? ", before its first audio page" : " after its headers, before its first audio page") +
                         ": it holds no sound and cannot be played";
        else if (more)
            info.note += (info.note.empty() ? "" : "; ") + ends + ": the " + std::to_string(streamFrames) +
                         " sample frames before them are played";
    }
    if (info.error.empty() && cut != std::string::npos) {
        if (info.frames == 0)
            info.error = "its Ogg Vorbis stream is cut short inside its first audio page (at byte " + std::to_string(cut) +
                         "): it holds no sound and cannot be played";
        else
            info.note += (info.note.empty() ? "" : "; ") + std::string("its Ogg Vorbis stream is cut short (its page at byte ") +
                         std::to_string(cut) + " runs past the file's end): the " + std::to_string(info.frames) +
                         " sample frames before it are played";
    }
    CloseOggStream(s);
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
