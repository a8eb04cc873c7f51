#include "sound/engine/SndWavReader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/ByteOrder.h"

namespace snd {

namespace {

// A fmt chunk longer than this holds nothing a decoder reads (MS ADPCM's, the longest, takes 50
// bytes): only its start is kept.
constexpr uint64_t kMaxFmtBytes = 1024;

struct Order {
    bool big;
    unsigned U16(const uint8_t* p) const { return big ? LoadBE16(p) : LoadLE16(p); }
    uint32_t U32(const uint8_t* p) const { return big ? LoadBE32(p) : LoadLE32(p); }
};

void Put32(std::vector<uint8_t>& v, uint32_t x, bool big)
{
    for (int i = 0; i < 4; ++i)
        v.push_back(uint8_t(x >> (big ? 24 - 8 * i : 8 * i)));
}

void Put64(std::vector<uint8_t>& v, uint64_t x)
{
    Put32(v, uint32_t(x), false);
    Put32(v, uint32_t(x >> 32), false);
}

void PutId(std::vector<uint8_t>& v, const char* id)
{
    for (int i = 0; i < 4; ++i)
        v.push_back(uint8_t(id[i]));
}

} // namespace

namespace {

// Wave64's chunk ids: a GUID each, the first four bytes spelling the name.
const uint8_t kW64Riff[16] = {'r', 'i', 'f', 'f', 0x2E, 0x91, 0xCF, 0x11, 0xA5, 0xD6, 0x28, 0xDB, 0x04, 0xC1, 0x00, 0x00};
const uint8_t kW64Tail[12] = {0xF3, 0xAC, 0xD3, 0x11, 0x8C, 0xD1, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A};

bool IsW64Id(const uint8_t* p, const char* id)
{
    return IsId(p, id) && std::memcmp(p + 4, kW64Tail, sizeof kW64Tail) == 0;
}

// Four bytes a chunk id can be: letters, digits, spaces and the like.
bool LooksLikeId(const uint8_t* p)
{
    for (int i = 0; i < 4; ++i)
        if (p[i] < 0x20 || p[i] > 0x7E)
            return false;
    return true;
}

// What fmt chunk bodies mean for the samples: tag, channels, rate, block align and bits.
bool SameFormat(const std::vector<uint8_t>& a, const uint8_t* b, size_t n)
{
    return a.size() >= 16 && n >= 16 && std::memcmp(a.data(), b, 4 + 4) == 0 && std::memcmp(a.data() + 12, b + 12, 4) == 0;
}

// The encodings libsndfile decodes in a WAV, each in the shapes it takes: anything else is
// named here rather than left to the library's own words.
std::string TagFault(const WavLayout& w)
{
    const Order o{w.bigEndian};
    const size_t n = w.fmt.size();
    switch (w.tag) {
    case 1: case 3: case 6: case 7: case 0x40: case 0xFFFE:
        return {};
    case 0x11:
        if (n < 20)
            return "its IMA ADPCM description is cut short: it gives no samples per block";
        if (w.bits != 4)
            return "its IMA ADPCM description gives samples of " + std::to_string(w.bits) + " bits (4 only)";
        return {};
    case 2: {
        if (n < 22)
            return "its MS ADPCM description is cut short: it has no coefficient table";
        const unsigned pairs = o.U16(w.fmt.data() + 20);
        if (22 + 4 * size_t(pairs) > n)
            return "its MS ADPCM description is cut short: its table of " + std::to_string(pairs) +
                   " coefficient pairs is not whole";
        if (pairs > 7)
            return "its MS ADPCM description gives " + std::to_string(pairs) + " coefficient pairs (7 at most)";
        if (w.bits != 4)
            return "its MS ADPCM description gives samples of " + std::to_string(w.bits) + " bits (4 only)";
        return {};
    }
    case 0x31:
        if (w.channels != 1)
            return "its GSM 6.10 description gives " + std::to_string(w.channels) + " channels (1 only)";
        if (w.blockAlign != 65 || n < 20 || o.U16(w.fmt.data() + 18) != 320)
            return "its GSM 6.10 blocks are not of 65 bytes and 320 samples, the only ones played";
        return {};
    default:
        break;
    }
    static const struct {
        uint16_t tag;
        const char* name;
    } kNames[] = {{0x0000, "unknown"}, {0x0010, "OKI ADPCM"}, {0x0022, "TrueSpeech"}, {0x0045, "G.726"},
                  {0x0050, "MPEG"}, {0x0055, "MP3"}, {0x0064, "G.726 ADPCM"}, {0x0092, "AC-3"},
                  {0x00FF, "AAC"}, {0x0160, "Windows Media Audio"}, {0x0161, "Windows Media Audio 2"},
                  {0x0162, "Windows Media Audio Pro"}, {0x0163, "Windows Media Audio Lossless"}, {0x1610, "AAC"},
                  {0x2000, "AC-3"}, {0x2001, "DTS"}};
    char text[16];
    std::snprintf(text, sizeof text, "0x%04X", unsigned(w.tag));
    std::string said = std::string("format tag ") + text;
    for (const auto& k : kNames)
        if (k.tag == w.tag)
            said += std::string(" (") + k.name + ")";
    return said + " is not played";
}
// Chunk ids a WAV or Wave64 file holds around its samples: what follows samples whose size
// was left open is recognised by these, not by any four bytes.
bool KnownId(const uint8_t* p)
{
    static const char* const kIds[] = {"fmt ", "data", "fact", "LIST", "list", "cue ", "smpl", "inst", "bext", "iXML",
                                       "junk", "JUNK", "PAD ", "pad ", "id3 ", "ID3 ", "PEAK", "acid", "plst", "DISP",
                                       "cart", "levl", "axml", "umid", "ds64", "afsp", "minf", "elm1", "regn", "SyLp"};
    for (const char* id : kIds)
        if (IsId(p, id))
            return true;
    return false;
}

// The bytes of a file header like this file's at p (n of them): RIFF/RIFX/RF64 and WAVE, or
// Wave64's riff and wave GUIDs. Its length, 0 when none.
size_t FileHeadAt(const uint8_t* p, size_t n, bool w64, const uint8_t* fileHead)
{
    if (w64)
        return n >= 40 && std::memcmp(p, kW64Riff, sizeof kW64Riff) == 0 && IsW64Id(p + 24, "wave") ? 40 : 0;
    return n >= 12 && std::memcmp(p, fileHead, 4) == 0 && IsId(p + 8, "WAVE") ? 12 : 0;
}

// Where a run of chunks begins that ends exactly at the file's end behind samples whose size
// was left open, and whether it begins with a copy of the file's header (a writer to a pipe
// that could not seek back wrote its header again at the end); the last chunk may be a data
// chunk's header alone, of whatever size. 0 when there is none. Only the file's last 64 KiB
// are searched: such chunks are small, and a sound's bytes are never read whole here.
uint64_t TrailingRun(SndBytes& bytes, uint64_t from, bool w64, bool big, const uint8_t* fileHead, bool* headerCopy)
{
    const uint64_t size = bytes.Size();
    const uint64_t start = std::max(from, size > 65536 ? size - 65536 : 0);
    const size_t chunkHead = w64 ? 24 : 8;
    if (size < start + chunkHead)
        return 0;
    std::vector<uint8_t> tail(size_t(size - start));
    if (bytes.ReadAt(start, tail.data(), tail.size()) != tail.size())
        return 0;
    const size_t n = tail.size();
    const auto known = [&](size_t q) {
        return q + chunkHead <= n && KnownId(&tail[q]) && (!w64 || std::memcmp(&tail[q + 4], kW64Tail, sizeof kW64Tail) == 0);
    };
    for (size_t p = 0; p + chunkHead <= n; ++p) {
        size_t q = p;
        const size_t head = FileHeadAt(&tail[p], n - p, w64, fileHead);
        q += head;
        if (!known(q))
            continue;
        while (known(q)) {
            const uint64_t said = w64 ? LoadLE64(&tail[q + 16]) - std::min<uint64_t>(LoadLE64(&tail[q + 16]), 24)
                                      : (big ? LoadBE32(&tail[q + 4]) : LoadLE32(&tail[q + 4]));
            if (said > n - q - chunkHead) {
                if (IsId(&tail[q], "data") && q + chunkHead == n)
                    q = n;
                break;
            }
            q += chunkHead + size_t(said);
            q = std::min(n, q + size_t(w64 ? (8 - said % 8) % 8 : said & 1));
        }
        if (q == n) {
            *headerCopy = head != 0;
            return start + p;
        }
    }
    return 0;
}

} // namespace

bool SniffWav(const uint8_t* head, size_t n)
{
    if (n >= 40 && std::memcmp(head, kW64Riff, sizeof kW64Riff) == 0 && IsW64Id(head + 24, "wave"))
        return true;
    return n >= 12 && IsId(head + 8, "WAVE") &&
           (IsId(head, "RIFF") || IsId(head, "RIFX") || IsId(head, "RF64"));
}

WavLayout ReadWavLayout(SndBytes& bytes)
{
    WavLayout w;
    const uint64_t size = bytes.Size();
    uint8_t head[40];
    const size_t got = bytes.ReadAt(0, head, sizeof head);
    if (got < 12)
        return w;
    // Wave64: 16-byte GUIDs for ids, 64-bit sizes that count the chunk's header, chunks on
    // 8-byte bounds. Its samples are shown to libsndfile behind a RIFF header.
    const bool w64 = got >= 40 && std::memcmp(head, kW64Riff, sizeof kW64Riff) == 0 && IsW64Id(head + 24, "wave");
    if (!w64 && !IsId(head + 8, "WAVE"))
        return w;
    w.bigEndian = !w64 && IsId(head, "RIFX");
    const bool rf64 = !w64 && IsId(head, "RF64");
    if (!w64 && !w.bigEndian && !rf64 && !IsId(head, "RIFF"))
        return w;
    w.wave = true;
    w.kind = w64 ? "Wave64" : "WAV";
    CountContainerRead();
    const Order o{w.bigEndian};
    const uint64_t chunkHead = w64 ? 24 : 8, first = w64 ? 40 : 12;
    bool fmt = false, ds64 = false;
    uint64_t ds64Data = 0;
    int copies = 0, steps = 0; // copies of the file's header stepped over, and chunks behind open data
    std::string followedBy; // the chunk that followed a data chunk of a size left open
    uint64_t openAt = 0;    // where that data chunk's samples would have begun
    std::string openSaid;   // what its header gave them
    bool secondData = false;
    // A chunk's body size: a Wave64 size below its header's is its header alone.
    const auto ChunkSize = [&](const uint8_t* c) -> uint64_t {
        if (w64)
            return LoadLE64(c + 16) - std::min<uint64_t>(LoadLE64(c + 16), chunkHead);
        return o.U32(c + 4);
    };
    std::string pastEnd; // the chunk whose size ran past the file's end, ending the walk
    // Each step moves on by a chunk's header at least, and a size past the end ends the walk:
    // no chunk can send it round.
    for (uint64_t at = first; at + chunkHead <= size;) {
        uint8_t c[24];
        if (bytes.ReadAt(at, c, size_t(chunkHead)) != chunkHead)
            break;
        const uint64_t body = at + chunkHead, left = size - body;
        const auto is = [&](const char* id) { return w64 ? IsW64Id(c, id) : IsId(c, id); };
        // A Wave64 size below its own header's is one a pipe left open: the data's runs to the
        // file's end, any other chunk's is its header alone (as libsndfile and sox read both).
        const bool small = w64 && LoadLE64(c + 16) < chunkHead;
        const bool open = small && is("data");
        const uint64_t said = w64 ? (small ? 0 : LoadLE64(c + 16) - chunkHead) : o.U32(c + 4);
        // Behind a data chunk of a size left open, the first bytes that are no chunk begin its
        // samples.
        if (steps && !w.data &&
            !(KnownId(c) && (!w64 || std::memcmp(c + 4, kW64Tail, sizeof kW64Tail) == 0) &&
              (ChunkSize(c) <= left || is("data")))) {
            w.data = true;
            w.dataAt = at;
            w.sizeSaid = openSaid;
            w.dataBytes = size - at;
            if (!followedBy.empty())
                AddNote(w, "its " + followedBy + " chunk before them is stepped over");
            followedBy.clear();
            break;
        }
        if (rf64 && at == 12 && !IsId(c, "ds64")) {
            w.fault = "its RF64 header lacks the ds64 chunk that gives its sizes";
            return w;
        }
        if (is("data") && !w.data) {
            w.data = true;
            w.dataAt = body;
            uint64_t n = said;
            // An RF64's data size is its ds64's: the chunk's own field is a placeholder (-1 as
            // written, but any value there is read past, as libsndfile and ffmpeg read it).
            if (rf64 && (said == 0xFFFFFFFF || (ds64 && ds64Data != 0)))
                n = ds64 ? ds64Data : 0;
            if (n == 0 && left == 0) {
                w.dataBytes = 0; // an empty sound: nothing follows its header
            } else if (open) {
                w.sizeSaid = "no size";
                w.dataBytes = left;
            } else if (n == 0 || n > left) {
                // A recording whose header was never finished, or one cut short: the samples run
                // to the file's end, as other players read them.
                w.sizeSaid = n == 0 ? "0 bytes" : std::to_string(n) + " bytes, more than the " + std::to_string(left) +
                                                       " that follow";
                w.dataBytes = left;
            } else {
                w.dataBytes = n;
            }
            // Where samples of a size left open begin with a copy of the file's header (a writer
            // to a pipe wrote its header again where it meant to rewrite the first) or with a
            // chunk, the walk goes on there: the samples are those of the data chunk it meets.
            uint8_t next[40];
            const size_t got = !w.sizeSaid.empty() && steps < 8 ? bytes.ReadAt(body, next, sizeof next) : 0;
            const size_t copyBytes = FileHeadAt(next, got, w64, head);
            const bool chunkFollows = !copyBytes && got >= chunkHead && KnownId(next) &&
                                      (!w64 || std::memcmp(next + 4, kW64Tail, sizeof kW64Tail) == 0) &&
                                      ChunkSize(next) <= left - chunkHead;
            if (copyBytes || chunkFollows) {
                if (!steps) {
                    openAt = body;
                    openSaid = w.sizeSaid;
                }
                ++steps;
                copies += copyBytes != 0;
                if (chunkFollows && followedBy.empty())
                    followedBy = IdName(next);
                w.data = false;
                w.sizeSaid.clear();
                at = body + copyBytes;
                continue;
            }
            // The format comes first in every file a tool writes; a data chunk before it is
            // passed over when its size is known.
            if (fmt || !w.sizeSaid.empty() || w.dataBytes == left)
                break;
            at = body + w.dataBytes + (w64 ? (8 - w.dataBytes % 8) % 8 : w.dataBytes & 1);
            continue;
        }
        if (rf64 && at == 12) {
            uint8_t d[16];
            if (said >= 16 && left >= 16 && bytes.ReadAt(body, d, sizeof d) == sizeof d) {
                ds64 = true;
                ds64Data = LoadLE64(d + 8);
            }
        } else if (is("data")) {
            secondData = true;
        } else if (is("fmt ") && !fmt) {
            fmt = true;
            w.fmt.resize(size_t(std::min({said, left, kMaxFmtBytes})));
            w.fmt.resize(bytes.ReadAt(body, w.fmt.data(), w.fmt.size()));
        } else if (is("fmt ")) {
            // The first description is the one checked and played; a later one that says
            // otherwise would have the samples heard as another format.
            uint8_t d[16];
            const size_t n = said >= 16 && left >= 16 ? bytes.ReadAt(body, d, sizeof d) : 0;
            if (w.note.empty() && !SameFormat(w.fmt, d, n))
                w.note = "its second fmt chunk gives another format: the first is played";
        } else if (is("fact") && !w.fact) {
            // A fact chunk of fewer than 4 bytes holds no count: it is left out.
            uint8_t d[4];
            if (said >= 4 && left >= 4 && bytes.ReadAt(body, d, sizeof d) == sizeof d) {
                w.fact = true;
                w.factFrames = o.U32(d);
            }
        }
        if (said > left) {
            pastEnd = PastEnd(c, said, left) + (is("fmt ") ? "" : w.fmt.size() < 16 ? ", before a fmt chunk" : ", before a data chunk");
            break;
        }
        if (open)
            break;
        uint64_t next = body + said + (w64 ? (8 - said % 8) % 8 : said & 1);
        // A writer that leaves out the pad byte after a chunk of odd size puts the next chunk
        // where the pad should be: it is read from there, and said.
        if (!w64 && (said & 1) && body + said + 5 <= size) {
            uint8_t id[5];
            if (bytes.ReadAt(body + said, id, 5) == 5 && LooksLikeId(id) && !LooksLikeId(id + 1)) {
                next = body + said;
                if (w.note.empty())
                    w.note = "its " + std::to_string(said) + "-byte " + IdName(c) +
                              " chunk lacks the pad byte that follows a chunk of odd size: the chunks after it are read "
                              "from where it ends";
            }
        }
        at = next;
    }
    if (w.fmt.size() >= 16) {
        const uint8_t* f = w.fmt.data();
        w.tag = uint16_t(o.U16(f));
        w.channels = uint16_t(o.U16(f + 2));
        w.rate = o.U32(f + 4);
        w.blockAlign = uint16_t(o.U16(f + 12));
        w.bits = uint16_t(o.U16(f + 14));
    }
    w.openBefore = steps > 0;
    // Chunks alone behind a data chunk of a size left open: a sound of no length.
    if (!w.data && steps) {
        w.data = true;
        w.dataAt = openAt;
        w.dataBytes = 0;
        followedBy.clear();
    }
    if (!followedBy.empty())
        AddNote(w, "its data chunk gives its samples no size and is followed by its " + followedBy +
                       " chunk: the samples of the data chunk after it are played");
    if (copies)
        AddNote(w, copies == 1 ? "a copy of its header at the start of its samples is stepped over"
                               : "copies of its header at the start of its samples are stepped over");
    // A second data chunk behind the first's samples: the first is played, the rest said.
    if (w.data && w.sizeSaid.empty() && !secondData) {
        uint64_t at = w.dataAt + w.dataBytes + (w64 ? (8 - w.dataBytes % 8) % 8 : w.dataBytes & 1);
        for (int n = 0; n < 64 && at + chunkHead <= size; ++n) {
            uint8_t c[24];
            if (bytes.ReadAt(at, c, size_t(chunkHead)) != chunkHead)
                break;
            if (w64 ? IsW64Id(c, "data") : IsId(c, "data")) {
                secondData = true;
                break;
            }
            const uint64_t said = ChunkSize(c);
            if (said > size - at - chunkHead)
                break;
            at += chunkHead + said + (w64 ? (8 - said % 8) % 8 : said & 1);
        }
    }
    if (secondData)
        AddNote(w, "it has a second data chunk: the samples of the first are played");
    // Samples of a size left open end where chunks begin that run exactly to the file's end.
    if (w.data && !w.sizeSaid.empty()) {
        bool headerCopy = false;
        if (const uint64_t end = TrailingRun(bytes, w.dataAt, w64, w.bigEndian, head, &headerCopy)) {
            w.dataBytes = end - w.dataAt;
            uint8_t id[4] = {};
            bytes.ReadAt(end, id, sizeof id);
            w.endsAt = headerCopy ? "the copy of its header that follows them"
                                  : "the " + IdName(id) + " chunk that follows them";
        }
    }
    // Whole sample frames of samples whose end the header did not say; a block-coded
    // encoding's last block may be cut short, and libsndfile decodes what it holds.
    const bool blocks = w.tag == 2 || w.tag == 0x11 || w.tag == 0x31;
    if (!w.sizeSaid.empty() && w.blockAlign > 0 && !blocks)
        w.dataBytes -= w.dataBytes % w.blockAlign;
    // Wave64 pads to 8 bytes, where a pad byte cannot be told from samples.
    if (w.data && !w.sizeSaid.empty() && !w64)
        w.dataBytes = WithoutPadByte(bytes, w.dataAt, w.dataBytes, w.blockAlign);
    if (w.fault.empty() && !pastEnd.empty() && (w.fmt.size() < 16 || !w.data))
        w.fault = pastEnd;
    // Checked whole here, so that libsndfile never parses a description the game has not.
    if (w.fault.empty())
        w.fault = WavFormatFault(w);
    if (w.fault.empty())
        w.head = WavHeaderFor(w);
    // The extensible form's channel mask places the channels where it names exactly them.
    if (w.fault.empty() && w.tag == 0xFFFE && o.U32(w.fmt.data() + 20) != 0)
        SpeakersOfMask(w, o.U32(w.fmt.data() + 20), w.channels, "channel mask");
    char tag[8];
    std::snprintf(tag, sizeof tag, "0x%04X", unsigned(w.tag));
    w.refused = "its format (format tag " + std::string(tag) + ", " + std::to_string(w.bits) +
                " bits) is not one the game plays";
    return w;
}

std::string WavFormatFault(const WavLayout& w)
{
    if (!w.fault.empty())
        return w.fault;
    if (w.fmt.size() < 16)
        return "it has no complete fmt chunk (the description of its samples)";
    const Order o{w.bigEndian};
    const unsigned tag = w.tag, channels = w.channels, block = w.blockAlign, bits = w.bits;
    if (channels == 0)
        return "its header gives it 0 channels";
    if (w.rate == 0)
        return "its sample rate is 0";
    if (w.rate < kMinRate || w.rate > kMaxRate)
        return "its sample rate of " + std::to_string(w.rate) + " Hz is out of range (1000 to 384000 Hz only)";
    if (const std::string why = TagFault(w); !why.empty())
        return why;
    if (block == 0)
        return "its header gives its sample frames 0 bytes";
    // An ADPCM block opens with a header per channel (4 bytes in IMA, 7 in MS) and packs two
    // samples a byte after it.
    if ((tag == 0x11 || tag == 2) && w.fmt.size() >= 20) {
        const unsigned head = tag == 0x11 ? 4 : 7, first = tag == 0x11 ? 1 : 2;
        const unsigned perBlock = o.U16(w.fmt.data() + 18);
        if (block < head * channels || perBlock != (block - head * channels) * 2 / channels + first)
            return "its ADPCM blocks are damaged (" + std::to_string(block) + " bytes said to hold " +
                   std::to_string(perBlock) + " samples)";
    }
    if (tag == 1 && bits != 0 && block != channels * ((bits + 7) / 8))
        return "its header gives " + std::to_string(channels) + " channels of " + std::to_string(bits) +
               " bits in sample frames of " + std::to_string(block) + " bytes";
    // The extensible form's own part: its size, and bits of samples within those they take.
    if (tag == 0xFFFE) {
        if (w.fmt.size() < 40 || o.U16(w.fmt.data() + 16) < 22)
            return "its extensible format description is cut short";
        if (o.U16(w.fmt.data() + 18) > bits)
            return "its header gives samples of " + std::to_string(o.U16(w.fmt.data() + 18)) + " bits in " +
                   std::to_string(bits) + " bits each";
    }
    if (!w.data)
        return "it has no data chunk (no samples)";
    // An empty data chunk is a sound of no length, not a damaged one.
    if (w.dataBytes > 0 && w.dataBytes < block)
        return "its data chunk holds " + std::to_string(w.dataBytes) + " bytes, less than one sample frame of " +
               std::to_string(block) + " bytes";
    return {};
}

std::vector<uint8_t> WavHeaderFor(const WavLayout& w)
{
    const bool big = w.bigEndian;
    const size_t fmtBytes = w.fmt.size() + (w.fmt.size() & 1);
    // The count of a fact chunk belongs to the data its header gave; it is left out for data
    // whose size the header did not say.
    const bool fact = w.fact && w.sizeSaid.empty();
    const uint64_t headBytes = 12 + 8 + fmtBytes + (fact ? 12 : 0) + 8;
    // Samples of 4 GiB or more need RF64's sizes (RIFX has none: its data stops short of them).
    const bool rf64 = !big && headBytes - 8 + w.dataBytes > 0xFFFFFFFFu;
    const uint64_t dataBytes = big ? std::min<uint64_t>(w.dataBytes, 0xFFFFFFFFu - headBytes) : w.dataBytes;
    std::vector<uint8_t> h;
    h.reserve(size_t(headBytes) + 36);
    PutId(h, rf64 ? "RF64" : big ? "RIFX" : "RIFF");
    const uint64_t riff = headBytes - 8 + (rf64 ? 36 : 0) + dataBytes;
    Put32(h, rf64 ? 0xFFFFFFFFu : uint32_t(riff), big);
    PutId(h, "WAVE");
    if (rf64) {
        PutId(h, "ds64");
        Put32(h, 28, false);
        Put64(h, riff);
        Put64(h, dataBytes);
        Put64(h, fact ? w.factFrames : 0);
        Put32(h, 0, false);
    }
    PutId(h, "fmt ");
    Put32(h, uint32_t(w.fmt.size()), big);
    for (uint8_t b : w.fmt)
        h.push_back(b);
    if (w.fmt.size() & 1)
        h.push_back(0);
    if (fact) {
        PutId(h, "fact");
        Put32(h, 4, big);
        Put32(h, w.factFrames, big);
    }
    PutId(h, "data");
    Put32(h, rf64 ? 0xFFFFFFFFu : uint32_t(dataBytes), big);
    return h;
}

} // namespace snd
