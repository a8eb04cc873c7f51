#include "sound/engine/SndCafReader.h"

#include <algorithm>
#include <cstring>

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
        std::string id(reinterpret_cast<const char*>(d + 8), 4);
        for (char& ch : id)
            if (ch < 0x20 || ch > 0x7E)
                ch = '?';
        return "its CAF format \"" + id + "\" is not played (linear PCM, u-law and A-law only)";
    }
    if (packetFrames != 1 || packetBytes == 0 || packetBytes % channels != 0)
        return "its header gives packets of " + std::to_string(packetBytes) + " bytes and " +
               std::to_string(packetFrames) + " frames for " + std::to_string(channels) + " channels";
    return {};
}

// Where chunks begin that follow samples of no size and run exactly to the file's end (a tool
// that appended its info or pakt chunk after a pipe's output), or 0. Only the file's last
// 64 KiB are searched: such chunks are small, and a sound's bytes are never read whole here.
uint64_t TrailingChunks(SndBytes& bytes, uint64_t from, uint64_t size)
{
    static const char* const kIds[] = {"desc", "data", "pakt", "kuki", "chan", "info", "uuid", "free", "strg",
                                       "mark", "regn", "insr", "peak", "ovvw", "midi", "umid", "ldsc", "edct"};
    const uint64_t start = std::max(from, size > 65536 ? size - 65536 : 0);
    if (size < start + 12)
        return 0;
    std::vector<uint8_t> tail(size_t(size - start));
    if (bytes.ReadAt(start, tail.data(), tail.size()) != tail.size())
        return 0;
    const auto known = [](const uint8_t* p) {
        for (const char* id : kIds)
            if (IsId(p, id))
                return true;
        return false;
    };
    for (size_t p = 0; p + 12 <= tail.size(); ++p) {
        if (!known(&tail[p]))
            continue;
        // Each chunk a known id and a size, the last ending where the file does.
        size_t q = p;
        while (q + 12 <= tail.size() && known(&tail[q])) {
            const uint64_t said = LoadBE64(&tail[q + 4]);
            if (said > tail.size() - q - 12)
                break;
            q += 12 + size_t(said);
        }
        if (q == tail.size())
            return start + p;
    }
    return 0;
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
    uint8_t desc[32];
    bool haveDesc = false, data = false;
    std::vector<uint8_t> chan; // the first channel layout, kept for libsndfile's channel map
    std::string pastEnd; // the chunk whose size ran past the file's end, ending the walk
    // Each step moves on by a chunk's header at least, and a size past the end ends the walk.
    for (uint64_t at = 8; at + 12 <= size;) {
        uint8_t c[12];
        if (bytes.ReadAt(at, c, sizeof c) != sizeof c)
            break;
        const uint64_t body = at + 12, left = size - body, said = LoadBE64(c + 4);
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
        } else if (IsId(c, "chan") && chan.empty() && !open && said >= 12 && said <= 4096 && said <= left) {
            chan.resize(size_t(said));
            if (bytes.ReadAt(body, chan.data(), chan.size()) != chan.size())
                chan.clear();
        } else if (IsId(c, "data") && !data) {
            data = true;
            if (!open && (said < 4 || left < 4)) {
                l.fault = "its data chunk is cut short before its samples";
                return l;
            }
            l.dataAt = body + 4; // past the edit count
            const uint64_t follow = size - std::min(size, l.dataAt);
            const uint64_t n = open ? 0 : said - 4;
            const uint64_t trailing = open ? TrailingChunks(bytes, l.dataAt, size) : 0;
            if (trailing) {
                // Samples are never taken from another chunk's bytes.
                uint8_t id[4];
                bytes.ReadAt(trailing, id, sizeof id);
                l.note = "its data chunk gives its samples no size and is followed by its " +
                         std::string(reinterpret_cast<const char*>(id), 4) +
                         " chunk: the samples up to that chunk are played";
                l.dataBytes = trailing - l.dataAt;
            } else if (open) {
                l.sizeSaid = "no size";
                l.dataBytes = follow;
            } else if (n > follow) {
                l.sizeSaid = std::to_string(n) + " bytes, more than the " + std::to_string(follow) + " that follow";
                l.dataBytes = follow;
            } else {
                l.dataBytes = n;
            }
        }
        if (open)
            break;
        if (said > left) {
            pastEnd = PastEnd(c, said, left);
            break;
        }
        at = body + said;
    }
    uint32_t frameBytes = 0;
    if (!haveDesc)
        l.fault = pastEnd.empty() ? "it has no desc chunk (the description of its samples)" : pastEnd + ", before a desc chunk";
    else if (const std::string why = DescFault(desc, &frameBytes); !why.empty())
        l.fault = why;
    else if (!data)
        l.fault = pastEnd.empty() ? "it has no data chunk (no samples)" : pastEnd + ", before a data chunk";
    if (!l.fault.empty())
        return l;
    if (!l.sizeSaid.empty() || !l.note.empty())
        l.dataBytes -= l.dataBytes % frameBytes;
    if (l.dataBytes > 0 && l.dataBytes < frameBytes) {
        l.fault = "its data chunk holds " + std::to_string(l.dataBytes) + " bytes, less than one sample frame of " +
                  std::to_string(frameBytes) + " bytes";
        return l;
    }
    // The file's header, its desc, its channel layout (where the channels go in the mix-down),
    // and a data chunk of these samples.
    std::vector<uint8_t>& h = l.head;
    h.insert(h.end(), {'c', 'a', 'f', 'f', 0, 1, 0, 0, 'd', 'e', 's', 'c'});
    PutBE(h, 32, 8);
    h.insert(h.end(), desc, desc + sizeof desc);
    if (!chan.empty()) {
        h.insert(h.end(), {'c', 'h', 'a', 'n'});
        PutBE(h, chan.size(), 8);
        h.insert(h.end(), chan.begin(), chan.end());
    }
    h.insert(h.end(), {'d', 'a', 't', 'a'});
    PutBE(h, 4 + l.dataBytes, 8);
    PutBE(h, 0, 4);
    l.refused = "its CAF format description is not one the game plays";
    return l;
}

} // namespace snd
