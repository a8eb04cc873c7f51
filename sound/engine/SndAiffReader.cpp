#include "sound/engine/SndAiffReader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

#include "sound/engine/SndChunkWalk.h"

namespace snd {

namespace {

// A COMM longer than this holds nothing a decoder reads (AIFF-C's compression name is a
// string of 255 bytes at most): only its start is kept.
constexpr uint64_t kMaxCommBytes = 512;

double Extended80(const uint8_t* p)
{
    const int exponent = LoadBE16(p) & 0x7FFF;
    const uint64_t mantissa = LoadBE64(p + 2);
    const double sign = (p[0] & 0x80) ? -1.0 : 1.0;
    if (exponent == 0x7FFF)
        return (mantissa << 1) == 0 ? sign * HUGE_VAL : std::nan("");
    return sign * std::ldexp(double(mantissa), exponent - 16383 - 63);
}

// The AIFF-C compressions libsndfile decodes, with the bytes a sample takes (0 where samples
// come in blocks of their own).
struct Compression {
    const char* id;
    unsigned bytes; // 0: the COMM's sample size says
    const char* name;
};
const Compression kCompressions[] = {
    {"NONE", 0, "PCM"},   {"twos", 0, "PCM"},    {"sowt", 0, "PCM"},        {"in24", 3, "PCM"},
    {"in32", 4, "PCM"},   {"fl32", 4, "float"},  {"FL32", 4, "float"},      {"fl64", 8, "float"},
    {"FL64", 8, "float"}, {"ulaw", 1, "u-law"},  {"ULAW", 1, "u-law"},      {"alaw", 1, "A-law"},
    {"ALAW", 1, "A-law"}, {"ima4", 0, "IMA ADPCM"}, {"GSM ", 0, "GSM 6.10"}, {"DWVW", 0, "DWVW"},
};

// Why the COMM body cannot be played ("" when it can); *frameBytes the bytes of a sample
// frame, 0 when samples come in blocks.
std::string CommFault(const std::vector<uint8_t>& comm, bool aifc, unsigned* frameBytes)
{
    *frameBytes = 0;
    if (comm.size() < (aifc ? 22u : 18u))
        return "its COMM chunk (the description of its samples) is cut short";
    const unsigned channels = LoadBE16(comm.data());
    const unsigned bits = LoadBE16(comm.data() + 6);
    if (channels == 0)
        return "its header gives it 0 channels";
    if (const std::string why = RateHeldFault(Extended80(comm.data() + 8)); !why.empty())
        return why;
    const Compression* c = &kCompressions[0];
    if (aifc) {
        c = nullptr;
        for (const Compression& k : kCompressions)
            if (std::memcmp(comm.data() + 18, k.id, 4) == 0)
                c = &k;
        if (!c) {
            std::string id(reinterpret_cast<const char*>(comm.data() + 18), 4);
            for (char& ch : id)
                if (ch < 0x20 || ch > 0x7E)
                    ch = '?';
            return "its AIFF-C compression \"" + id + "\" is not played";
        }
    }
    if (std::strcmp(c->name, "PCM") == 0 && c->bytes == 0) {
        if (bits == 0 || bits > 32)
            return "its header gives samples of " + std::to_string(bits) + " bits (1 to 32 only)";
        *frameBytes = channels * ((bits + 7) / 8);
    } else if (c->bytes) {
        *frameBytes = channels * c->bytes;
    }
    return {};
}

// What the COMM says of the samples: channels, frames aside, size, rate and compression.
bool SameComm(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, bool aifc)
{
    const size_t n = aifc ? 22 : 18;
    return a.size() >= n && b.size() >= n && std::memcmp(a.data(), b.data(), 2) == 0 &&
           std::memcmp(a.data() + 6, b.data() + 6, n - 6) == 0;
}

// Chunk ids an AIFF or AIFF-C file holds around its samples: what follows samples whose size
// was left open is recognised by these, not by any four bytes.
const char* const kAiffIds[] = {"COMM", "SSND", "FVER", "MARK", "INST", "COMT", "NAME", "AUTH", "(c) ", "ANNO",
                                "APPL", "MIDI", "AESD", "ID3 ", "chan", "CHAN", "basc", "trns", "cate", "PEAK", "wave"};

// A FORM of this file's kind at p (n bytes): 12 bytes, 0 when none.
size_t FormHeadAt(const uint8_t* p, size_t n, const uint8_t* fileHead)
{
    return n >= 12 && IsId(p, "FORM") && std::memcmp(p + 8, fileHead + 8, 4) == 0 ? 12 : 0;
}

ChunkForm AiffForm()
{
    ChunkForm f;
    f.bigEndian = true;
    f.known = kAiffIds;
    f.knownCount = std::size(kAiffIds);
    f.dataId = "SSND";
    f.dataTail = 8; // its offset and block size
    f.fileHeadAt = FormHeadAt;
    return f;
}

} // namespace

bool SniffAiff(const uint8_t* head, size_t n)
{
    return n >= 12 && IsId(head, "FORM") && (IsId(head + 8, "AIFF") || IsId(head + 8, "AIFC"));
}

SndLayout ReadAiffLayout(SndBytes& bytes)
{
    SndLayout l;
    const uint64_t size = bytes.Size();
    uint8_t head[12];
    if (bytes.ReadAt(0, head, sizeof head) != sizeof head || !IsId(head, "FORM") ||
        !(IsId(head + 8, "AIFF") || IsId(head + 8, "AIFC")))
        return l;
    const bool aifc = IsId(head + 8, "AIFC");
    l.kind = aifc ? "AIFF-C" : "AIFF";
    CountContainerRead();
    const ChunkWalk walk(bytes, AiffForm());
    std::vector<uint8_t> comm;
    std::vector<uint8_t> chan; // the first channel layout (its start), read for the mix-down
    bool ssnd = false, saidComm = false, saidSsnd = false, haveChan = false;
    OpenSizeSteps open;    // behind an SSND of a size left open
    uint64_t promised = 0; // the samples' bytes the SSND stated (0: none, or left open)
    std::string pastEnd; // the chunk whose size ran past the file's end, ending the walk
    // Whether the COMM at k describes the samples as the file's first does.
    const auto sameComm = [&](const ChunkHead& k) {
        std::vector<uint8_t> b(size_t(std::min({k.said, walk.Left(k), kMaxCommBytes})));
        b.resize(walk.Read(k, b.data(), b.size()));
        return SameComm(comm, b, aifc);
    };
    // A chunk met among samples of a size left open is taken for one only where it is: a COMM
    // the same as the file's, an SSND whose samples run out the file, any other known chunk
    // whose size fits.
    const auto stands = [&](const ChunkHead& k) {
        if (!walk.Known(k))
            return false;
        if (k.Is("SSND"))
            return walk.DataRunsOut(k, head);
        return k.said <= walk.Left(k) && (!k.Is("COMM") || sameComm(k));
    };
    ChunkHead ch;
    // Each step moves on by a chunk's header at least, and a size past the end ends the walk.
    for (uint64_t at = 12; walk.Read(at, ch);) {
        const uint8_t* c = ch.id;
        const uint64_t body = ch.body, left = walk.Left(ch), said = ch.said;
        // 0: a writer that could not seek back (ffmpeg to a pipe) left the samples' size open,
        // as libsndfile reads it: they run to the file's end.
        const bool unsized = IsId(c, "SSND") && !ssnd && said == 0 && left >= 8;
        // Behind an SSND of a size left open, the first bytes that are no chunk begin its
        // samples.
        if (open.AmongSamples(ssnd) && !stands(ch)) {
            ssnd = true;
            l.dataAt = at;
            l.sizeSaid = open.openSaid;
            l.dataBytes = size - at;
            if (const std::string note = open.BeginNote(); !note.empty())
                AddNote(l, note);
            break;
        }
        if ((IsId(c, "CHAN") || IsId(c, "chan")) && !haveChan) {
            // A layout longer than this names more channels than the game plays.
            haveChan = true;
            chan.resize(size_t(std::min<uint64_t>({said, left, 4096})));
            chan.resize(walk.Read(ch, chan.data(), chan.size()));
        } else if (IsId(c, "COMM")) {
            std::vector<uint8_t> b(size_t(std::min({said, left, kMaxCommBytes})));
            b.resize(bytes.ReadAt(body, b.data(), b.size()));
            if (comm.empty() && !b.empty()) {
                comm = std::move(b);
            } else if (!saidComm && !SameComm(comm, b, aifc)) {
                // The first description is the one checked and played.
                saidComm = true;
                unsigned frame = 0;
                const std::string why = CommFault(b, aifc, &frame);
                AddNote(l, why.empty() ? "its second COMM chunk gives another format: the first is played"
                                       : "its second COMM chunk is damaged (" + why + "): the first is played");
            }
        } else if (IsId(c, "SSND") && ssnd) {
            if (!saidSsnd)
                AddNote(l, "it has a second SSND chunk: the samples of the first are played");
            saidSsnd = true;
        } else if (IsId(c, "SSND")) {
            ssnd = true;
            uint8_t d[8];
            if ((said < 8 && !unsized) || left < 8 || bytes.ReadAt(body, d, sizeof d) != sizeof d) {
                l.fault = "its SSND chunk (its samples) is cut short";
                return l;
            }
            const uint64_t offset = LoadBE32(d);
            l.dataAt = body + 8 + offset;
            if (l.dataAt > size) {
                l.fault = "its SSND chunk gives its samples an offset past the file's end";
                return l;
            }
            const uint64_t follow = size - l.dataAt;
            promised = 0;
            if (unsized) {
                l.sizeSaid = "0 bytes";
                l.dataBytes = follow;
            } else if (said - 8 < offset) {
                l.fault = "its SSND chunk gives its samples an offset past the chunk's end";
                return l;
            } else if (const uint64_t n = said - 8 - offset; n > follow) {
                // A recording whose header was never finished, or one cut short: the samples
                // run to the file's end, as other players read them.
                l.sizeSaid = std::to_string(n) + " bytes, more than the " + std::to_string(follow) + " that follow";
                l.dataBytes = follow;
                promised = n;
            } else {
                l.dataBytes = n;
            }
            // Where samples of a size left open begin with a copy of the file's header (a
            // writer to a pipe wrote its header again) or with a chunk, the walk goes on there:
            // the samples are those of the SSND chunk it meets.
            if (!l.sizeSaid.empty() && open.steps < 8) {
                const uint64_t copy = walk.HeaderCopyAt(l.dataAt, head, [&](const ChunkHead& k) { return !k.Is("COMM") || sameComm(k); });
                ChunkHead next;
                // Only the file's format again or an SSND that runs out the file: any other id
                // that fits is samples (an SSND's size 0 is a pipe's, left open).
                const bool chunkFollows =
                    !copy && walk.Read(l.dataAt, next) && stands(next) && (next.Is("COMM") || next.Is("SSND"));
                if (copy || chunkFollows) {
                    at = open.Step(l.dataAt, l.sizeSaid, copy, next);
                    ssnd = false;
                    l.sizeSaid.clear();
                    continue;
                }
            }
            if (unsized)
                break;
        }
        if (said > left) {
            pastEnd = PastEnd(c, said, left);
            break;
        }
        at = body + said + (said & 1);
    }
    l.openBefore = open.steps > 0;
    // Chunks alone behind an SSND of a size left open: a sound of no length.
    const bool noSamples = open.steps && !ssnd;
    if (noSamples) {
        ssnd = true;
        l.dataAt = open.openAt;
        l.dataBytes = 0;
    }
    for (const std::string& note : open.EndNotes("SSND", noSamples))
        AddNote(l, note);
    // Samples of a size left open end where chunks begin that run exactly to the file's end.
    if (ssnd && !l.sizeSaid.empty()) {
        bool copy = false;
        if (const uint64_t end = walk.TrailingRun(l.dataAt, head, &copy)) {
            uint8_t id[4] = {};
            walk.ReadAt(end, id, sizeof id);
            l.dataBytes = end - l.dataAt;
            l.endsAt = copy ? "the copy of its header that follows them" : "the " + IdName(id) + " chunk that follows them";
        }
    }
    unsigned frameBytes = 0;
    if (comm.empty())
        l.fault = pastEnd.empty() ? "it has no COMM chunk (the description of its samples)" : pastEnd + ", before a COMM chunk";
    else if (const std::string why = CommFault(comm, aifc, &frameBytes); !why.empty())
        l.fault = why;
    else if (!ssnd)
        l.fault = pastEnd.empty() ? "it has no SSND chunk (no samples)" : pastEnd + ", before an SSND chunk";
    if (!l.fault.empty())
        return l;
    // The first whole unit of the samples: a frame, an ima4 packet (34 bytes a channel) or a
    // GSM frame (33 bytes).
    const unsigned channels = LoadBE16(comm.data());
    const bool ima4 = aifc && std::memcmp(comm.data() + 18, "ima4", 4) == 0;
    const bool gsm = aifc && std::memcmp(comm.data() + 18, "GSM ", 4) == 0;
    const uint64_t unit = frameBytes ? frameBytes : ima4 ? 34u * channels : gsm ? 33u : 0u;
    const char* const unitName = frameBytes ? "sample frame" : ima4 ? "ima4 packet" : "GSM 6.10 frame";
    const uint64_t held = l.dataBytes;
    // Whole sample frames of samples whose end the header did not say.
    if (!l.sizeSaid.empty() && frameBytes)
        l.dataBytes -= l.dataBytes % frameBytes;
    if (!l.sizeSaid.empty())
        l.dataBytes = WithoutPadByte(bytes, l.dataAt, l.dataBytes, frameBytes);
    if (unit && l.sizeSaid.empty() && l.dataBytes > 0 && l.dataBytes < unit) {
        l.fault = "its SSND chunk holds " + std::to_string(l.dataBytes) + " bytes, less than one " + unitName + " of " +
                  std::to_string(unit) + " bytes";
        return l;
    }
    // Samples the header promised, cut before their first whole frame or packet.
    if (!l.sizeSaid.empty())
        l.fault = CutShort(held, promised, l.sizeSaid, unit, unitName);
    if (!l.fault.empty())
        return l;
    if (haveChan)
        ReadChannelLayout(l, chan, channels);
    // FORM, the COMM as the file gives it (AIFF-C's FVER in front), and SSND of these samples.
    std::vector<uint8_t>& h = l.head;
    const auto putId = [&h](const char* id) { h.insert(h.end(), id, id + 4); };
    const uint64_t commBytes = comm.size() + (comm.size() & 1);
    const uint64_t headBytes = 12 + (aifc ? 12 : 0) + 8 + commBytes + 16;
    // FORM's sizes are of 32 bits: samples beyond them are cut there.
    l.dataBytes = std::min<uint64_t>(l.dataBytes, 0xFFFFFFFEu - headBytes);
    putId("FORM");
    PutBE(h, uint32_t(headBytes - 8 + l.dataBytes + (l.dataBytes & 1)), 4);
    putId(aifc ? "AIFC" : "AIFF");
    if (aifc) {
        putId("FVER");
        PutBE(h, 4, 4);
        PutBE(h, 0xA2805140u, 4);
    }
    putId("COMM");
    PutBE(h, uint32_t(comm.size()), 4);
    h.insert(h.end(), comm.begin(), comm.end());
    if (comm.size() & 1)
        h.push_back(0);
    putId("SSND");
    PutBE(h, uint32_t(8 + l.dataBytes), 4);
    PutBE(h, 0, 4);
    PutBE(h, 0, 4);
    l.refused = "its " + l.kind + " format description is not one the game plays";
    return l;
}

} // namespace snd
