#include "sound/engine/SndCafReader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "sound/engine/SndChunkWalk.h"

namespace snd {

namespace {

// Why the desc body (32 bytes) cannot be played ("" when it can); *frameBytes the bytes of a
// sample frame.
std::string DescFault(const uint8_t* d, uint32_t* frameBytes)
{
    const uint64_t bits = LoadBE64(d);
    double rate;
    std::memcpy(&rate, &bits, sizeof rate);
    const uint64_t packetBytes = LoadBE32(d + 16), packetFrames = LoadBE32(d + 20), channels = LoadBE32(d + 24);
    *frameBytes = packetFrames == 1 ? uint32_t(packetBytes) : 0;
    if (channels == 0)
        return "its header gives it 0 channels";
    if (const std::string why = RateHeldFault(rate); !why.empty())
        return why;
    // The encodings libsndfile decodes in a CAF: each a frame to a packet.
    if (!IsId(d + 8, "lpcm") && !IsId(d + 8, "ulaw") && !IsId(d + 8, "alaw")) {
        const char* const only = " is not played (linear PCM, u-law and A-law only)";
        // "ms" and a WAV format tag: a WAV encoding in a CAF, as ffmpeg writes ADPCM.
        if (d[8] == 'm' && d[9] == 's') {
            const unsigned tag = LoadBE16(d + 10);
            char text[64];
            std::snprintf(text, sizeof text, "its CAF format, WAV format tag 0x%04X%s,", tag,
                          tag == 0x11 ? " (IMA ADPCM)" : tag == 2 ? " (MS ADPCM)" : "");
            return text + std::string(only);
        }
        return "its CAF format \"" + IdName(d + 8) + "\"" + only;
    }
    if (packetFrames != 1 || packetBytes == 0 || packetBytes % channels != 0)
        return "its header gives packets of " + std::to_string(packetBytes) + " bytes and " +
               std::to_string(packetFrames) + " frames for " + std::to_string(channels) + " channels";
    return {};
}

const char* const kCafIds[] = {"desc", "data", "pakt", "kuki", "chan", "info", "uuid", "free", "strg",
                               "mark", "regn", "insr", "peak", "ovvw", "midi", "umid", "ldsc", "edct"};

// A CAF file header at p (n bytes): its id and version 1, 8 bytes; 0 when none.
size_t CafHeadAt(const uint8_t* p, size_t n, const uint8_t*)
{
    return n >= 8 && IsId(p, "caff") && LoadBE32(p + 4) == 0x00010000u ? 8 : 0;
}

ChunkForm CafForm()
{
    ChunkForm f;
    f.headBytes = 12;
    f.sizeBytes = 8;
    f.bigEndian = true;
    f.align = 1;
    f.known = kCafIds;
    f.knownCount = std::size(kCafIds);
    f.dataTail = 4; // its edit count
    f.fileHeadAt = CafHeadAt;
    return f;
}

} // namespace

bool SniffCaf(const uint8_t* head, size_t n)
{
    return n >= 8 && IsId(head, "caff");
}

SndLayout ReadCafLayout(SndBytes& bytes)
{
    SndLayout l;
    const uint64_t size = bytes.Size();
    uint8_t head[8];
    if (bytes.ReadAt(0, head, sizeof head) != sizeof head || !IsId(head, "caff"))
        return l;
    l.kind = "CAF";
    CountContainerRead();
    const ChunkWalk walk(bytes, CafForm());
    uint8_t desc[32];
    bool haveDesc = false, data = false;
    bool haveChan = false;
    std::vector<uint8_t> chan; // the first channel layout (its start), read for the mix-down
    std::string pastEnd; // the chunk whose size ran past the file's end, ending the walk
    // Each step moves on by a chunk's header at least, and a size past the end ends the walk.
    // The samples of a size left open from `from` on: up to chunks that run exactly to the
    // file's end, or to the end.
    bool ranOn = false; // samples of no size were read on to what follows them
    const auto runOn = [&](uint64_t from, const char* sizeSaid) {
        ranOn = true;
        l.dataAt = from;
        bool copy = false;
        const uint64_t trailing = walk.TrailingRun(from, head, &copy);
        l.dataBytes = (trailing ? trailing : size) - from;
        if (trailing && !copy) {
            // Samples are never taken from another chunk's bytes.
            uint8_t id[4];
            bytes.ReadAt(trailing, id, sizeof id);
            AddNote(l, "its data chunk gives its samples " + std::string(sizeSaid) + " and is followed by its " +
                           IdName(id) + " chunk: the samples up to that chunk are played");
            return;
        }
        l.sizeSaid = sizeSaid;
        if (copy) {
            l.endsAt = "the copy of its header that follows them";
            // The copy's data chunk, the file's last, states the samples' size: one byte fewer
            // is a pad byte its writer put after an odd count (sox does), never a sample.
            uint8_t last[12];
            if (size >= 16 && bytes.ReadAt(size - 16, last, 12) == 12 && IsId(last, "data")) {
                const uint64_t stated = LoadBE64(last + 4);
                if (stated >= 4 && stated - 4 + 1 == l.dataBytes)
                    l.dataBytes = stated - 4;
            }
        }
    };
    bool emptyData = false;   // the data chunk taken holds no samples
    bool passedEmpty = false; // a data chunk of no samples was passed for a later one
    bool saidData = false;    // a second data chunk with samples before it is said
    int copies = 0;         // copies of the file's header read as its own
    bool copyNext = false;  // a copy of the header follows a data chunk of no size
    uint64_t promised = 0;  // the samples' bytes a data chunk stated that the file does not hold
    // Whether the desc at k describes the samples as the file's first does.
    const auto sameDesc = [&](const ChunkHead& k) {
        uint8_t d[32];
        return !haveDesc || (k.said >= 32 && walk.Read(k, d, sizeof d) == sizeof d && std::memcmp(d, desc, sizeof d) == 0);
    };
    // A chunk met where samples of no size may begin is taken for one only where it is: a
    // desc the same as the file's, a data chunk whose samples run out the file, any other
    // known chunk whose size fits.
    const auto stands = [&](const ChunkHead& k) {
        if (!walk.Known(k))
            return false;
        if (k.Is("data"))
            return walk.DataRunsOut(k, head);
        return k.said <= walk.Left(k) && (!k.Is("desc") || sameDesc(k));
    };
    const auto ownDesc = [&](const ChunkHead& k) { return !k.Is("desc") || sameDesc(k); };
    ChunkHead ch;
    for (uint64_t at = 8; walk.Read(at, ch);) {
        const uint8_t* c = ch.id;
        const uint64_t body = ch.body, left = walk.Left(ch), said = ch.said;
        // A copy of the file's header where a chunk goes, before any samples (a writer to a
        // pipe wrote its header again where it meant to rewrite the first): its chunks are
        // read as the file's, where its description is the file's.
        if ((!data || emptyData) && copies < 8)
            if (const uint64_t copy = walk.HeaderCopyAt(at, head, ownDesc)) {
                ++copies;
                at = copy;
                continue;
            }
        // Bytes that are no chunk right behind an empty data chunk: the samples, their size
        // left open.
        if (data && emptyData && at == l.dataAt && !stands(ch)) {
            emptyData = false;
            runOn(at, "0 bytes");
            break;
        }
        // -1: the data runs to the file's end, as a writer that cannot seek back leaves it.
        const bool open = said == ~uint64_t(0);
        if (IsId(c, "desc")) {
            uint8_t d[32];
            const bool whole = said >= 32 && left >= 32 && bytes.ReadAt(body, d, sizeof d) == sizeof d;
            if (!haveDesc) {
                if (!whole) {
                    l.fault = "its desc chunk (the description of its samples) is cut short";
                    return l;
                }
                haveDesc = true;
                std::memcpy(desc, d, sizeof desc);
            } else if (l.note.empty() && !(whole && std::memcmp(d, desc, sizeof desc) == 0)) {
                // The first description is the one checked and played.
                uint32_t frame = 0;
                const std::string why = whole ? DescFault(d, &frame) : "it is cut short";
                l.note = why.empty() ? "its second desc chunk gives another format: the first is played"
                                     : "its second desc chunk is damaged (" + why + "): the first is played";
            }
        } else if (IsId(c, "chan") && !haveChan) {
            // A layout longer than this names more channels than the game plays.
            haveChan = true;
            chan.resize(size_t(std::min<uint64_t>({said, left, 4096})));
            chan.resize(bytes.ReadAt(body, chan.data(), chan.size()));
        } else if (IsId(c, "data") && (!data || emptyData)) {
            // An empty data chunk followed by chunks: the samples are those of the next.
            passedEmpty = passedEmpty || (data && !copyNext);
            copyNext = false;
            data = true;
            if (!open && (said < 4 || left < 4)) {
                l.fault = "its data chunk is cut short before its samples";
                return l;
            }
            l.dataAt = body + 4; // past the edit count
            const uint64_t follow = size - std::min(size, l.dataAt);
            const uint64_t n = open ? 0 : said - 4;
            emptyData = !open && n == 0;
            if (open && copies < 8 && walk.HeaderCopyAt(l.dataAt, head, ownDesc)) {
                // Samples of no size that begin with a copy of the file's header: the copy's
                // data chunk holds them.
                emptyData = copyNext = true;
                at = l.dataAt;
                continue;
            }
            if (open) {
                runOn(l.dataAt, "no size");
            } else if (n > follow) {
                l.sizeSaid = SizeText(n) + " bytes, more than the " + std::to_string(follow) + " that follow";
                l.dataBytes = follow;
                promised = n;
            } else {
                l.dataBytes = n;
            }
        } else if (IsId(c, "data") && l.dataBytes > 0 && !saidData) {
            saidData = true;
            AddNote(l, "it has a second data chunk: the samples of the first are played");
        }
        if (open)
            break;
        if (said > left) {
            pastEnd = PastEnd(c, said, left);
            break;
        }
        at = walk.After(ch);
    }
    if (copies && data)
        AddNote(l, copies == 1 ? "a copy of its header before its samples is read as its own"
                               : "copies of its header before its samples are read as its own");
    uint32_t frameBytes = 0;
    if (!haveDesc)
        l.fault = pastEnd.empty() ? "it has no desc chunk (the description of its samples)" : pastEnd + ", before a desc chunk";
    else if (const std::string why = DescFault(desc, &frameBytes); !why.empty())
        l.fault = why;
    else if (!data)
        l.fault = pastEnd.empty() ? "it has no data chunk (no samples)" : pastEnd + ", before a data chunk";
    if (!l.fault.empty())
        return l;
    const uint64_t held = l.dataBytes;
    if (!l.sizeSaid.empty() || !l.note.empty())
        l.dataBytes -= l.dataBytes % frameBytes;
    // Samples the header promised, cut before their first whole frame.
    if (!l.sizeSaid.empty() || ranOn)
        l.fault = CutShort(held, promised, l.sizeSaid.empty() ? "no size" : l.sizeSaid, frameBytes, "sample frame");
    if (!l.fault.empty())
        return l;
    if (l.dataBytes > 0 && l.dataBytes < frameBytes) {
        l.fault = "its data chunk holds " + std::to_string(l.dataBytes) + " bytes, less than one sample frame of " +
                  std::to_string(frameBytes) + " bytes";
        return l;
    }
    if (passedEmpty && l.sizeSaid.empty())
        AddNote(l, "its first data chunk holds no samples: those of the data chunk after it are played");
    if (haveChan)
        ReadChannelLayout(l, chan, LoadBE32(desc + 24));
    // The file's header, its desc and a data chunk of these samples: the channel layout is the
    // game's to read, not the library's.
    std::vector<uint8_t>& h = l.head;
    h.insert(h.end(), {'c', 'a', 'f', 'f', 0, 1, 0, 0, 'd', 'e', 's', 'c'});
    PutBE(h, 32, 8);
    h.insert(h.end(), desc, desc + sizeof desc);
    h.insert(h.end(), {'d', 'a', 't', 'a'});
    PutBE(h, 4 + l.dataBytes, 8);
    PutBE(h, 0, 4);
    l.refused = "its CAF format description is not one the game plays";
    return l;
}

} // namespace snd
