#include "sound/engine/SndWavReader.h"

#include <algorithm>
#include <iterator>
#include <cstdio>
#include <cstring>

#include "base/ByteOrder.h"
#include "sound/engine/SndChunkWalk.h"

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

// A format tag as a line gives it: "0x0031 (GSM 6.10)", the name where the tag has one.
std::string TagText(uint16_t tag)
{
    static const struct {
        uint16_t tag;
        const char* name;
    } kNames[] = {{0x0000, "unknown"}, {0x0001, "PCM"}, {0x0002, "MS ADPCM"}, {0x0003, "float"}, {0x0006, "A-law"},
                  {0x0007, "u-law"}, {0x0010, "OKI ADPCM"}, {0x0011, "IMA ADPCM"}, {0x0022, "TrueSpeech"},
                  {0x0031, "GSM 6.10"}, {0x0040, "G.721 ADPCM"}, {0x0045, "G.726"}, {0x0050, "MPEG"}, {0x0055, "MP3"},
                  {0x0064, "G.726 ADPCM"}, {0x0092, "AC-3"}, {0x00FF, "AAC"}, {0x0160, "Windows Media Audio"},
                  {0x0161, "Windows Media Audio 2"}, {0x0162, "Windows Media Audio Pro"},
                  {0x0163, "Windows Media Audio Lossless"}, {0x1610, "AAC"}, {0x2000, "AC-3"}, {0x2001, "DTS"},
                  {0xFFFE, "extensible"}};
    char text[16];
    std::snprintf(text, sizeof text, "0x%04X", unsigned(tag));
    std::string said = text;
    for (const auto& k : kNames)
        if (k.tag == tag)
            said += std::string(" (") + k.name + ")";
    return said;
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
    return "format tag " + TagText(w.tag) + " is not played";
}
// Chunk ids a WAV or Wave64 file holds around its samples: what follows samples whose size
// was left open is recognised by these, not by any four bytes.
const char* const kWavIds[] = {"fmt ", "data", "fact", "LIST", "list", "cue ", "smpl", "inst", "bext", "iXML",
                               "junk", "JUNK", "PAD ", "pad ", "id3 ", "ID3 ", "PEAK", "acid", "plst", "DISP",
                               "cart", "levl", "axml", "umid", "ds64", "afsp", "minf", "elm1", "regn", "SyLp"};

// A file header like this file's at p (n bytes): RIFF/RIFX/RF64 and WAVE, or Wave64's riff and
// wave GUIDs. Its length, 0 when none.
size_t RiffHeadAt(const uint8_t* p, size_t n, const uint8_t* fileHead)
{
    return n >= 12 && std::memcmp(p, fileHead, 4) == 0 && IsId(p + 8, "WAVE") ? 12 : 0;
}

size_t W64HeadAt(const uint8_t* p, size_t n, const uint8_t*)
{
    return n >= 40 && std::memcmp(p, kW64Riff, sizeof kW64Riff) == 0 && IsW64Id(p + 24, "wave") ? 40 : 0;
}

// Wave64: 16-byte GUIDs for ids, 64-bit sizes that count the chunk's header, chunks on 8-byte
// bounds.
ChunkForm WavForm(bool w64, bool big)
{
    ChunkForm f;
    f.known = kWavIds;
    f.knownCount = std::size(kWavIds);
    if (w64) {
        f.headBytes = 24;
        f.sizeAt = 16;
        f.sizeBytes = 8;
        f.sizeCountsHead = true;
        f.align = 8;
        f.idTail = kW64Tail;
        f.fileHeadAt = W64HeadAt;
    } else {
        f.bigEndian = big;
        f.fileHeadAt = RiffHeadAt;
    }
    return f;
}

// The walk's state while it reads one file.
struct WavWalk {
    WavWalk(WavLayout& layout, const ChunkWalk& chunks, const uint8_t* fileHead, bool wave64, bool isRf64)
        : w(layout), walk(chunks), head(fileHead), w64(wave64), rf64(isRf64)
    {
    }
    WavLayout& w;
    const ChunkWalk& walk;
    const uint8_t* head; // the file's first bytes
    bool w64, rf64;
    bool fmt = false, ds64 = false, secondData = false;
    uint64_t ds64Data = 0;
    OpenSizeSteps behindOpen; // what was stepped over behind a data chunk of a size left open
    std::string pastEnd;       // the chunk whose size ran past the file's end, ending the walk
    uint64_t promised = 0;     // the samples' bytes the header stated (0: none, or left open)

    // Whether the format chunk at c describes the samples as the file's first does.
    bool SameAsFirst(const ChunkHead& c) const
    {
        uint8_t d[16];
        const size_t n = c.said >= 16 && walk.Left(c) >= 16 ? walk.Read(c, d, sizeof d) : 0;
        return SameFormat(w.fmt, d, n);
    }
    // A chunk met among samples of a size left open is taken for one only where it is: a
    // format chunk the same as the file's, a data chunk whose samples run out the file, any
    // other known chunk whose size fits.
    bool Stands(const ChunkHead& c) const
    {
        if (!walk.Known(c))
            return false;
        if (c.Is("data"))
            return walk.DataRunsOut(c, head);
        if (c.said > walk.Left(c))
            return false;
        return !c.Is("fmt ") || SameAsFirst(c);
    }
    // The data chunk c: its samples, or the walk on into what they begin with. The position
    // to walk on from, 0 where the walk ends.
    uint64_t Data(const ChunkHead& c);
    // Any other chunk; false where the walk ends.
    bool Other(const ChunkHead& c);
    void Walk(uint64_t first);
};

uint64_t WavWalk::Data(const ChunkHead& c)
{
    const uint64_t left = walk.Left(c);
    const bool open = c.small; // a Wave64 data size a pipe left open: to the file's end
    w.data = true;
    w.dataAt = c.body;
    uint64_t n = c.said;
    // An RF64's data size is its ds64's: the chunk's own field is a placeholder (-1 as written,
    // but any value there is read past, as libsndfile and ffmpeg read it).
    if (rf64 && (c.said == 0xFFFFFFFF || (ds64 && ds64Data != 0)))
        n = ds64 ? ds64Data : 0;
    promised = open || (!w64 && !rf64 && n == 0xFFFFFFFF) ? 0 : n;
    if (n == 0 && left == 0) {
        w.dataBytes = 0; // an empty sound: nothing follows its header
    } else if (open) {
        w.sizeSaid = "no size";
        w.dataBytes = left;
    } else if (n == 0 || n > left) {
        // A recording whose header was never finished, or one cut short: the samples run to
        // the file's end, as other players read them.
        w.sizeSaid = n == 0 ? "0 bytes" : SizeText(n) + " bytes, more than the " + std::to_string(left) + " that follow";
        w.dataBytes = left;
    } else {
        w.dataBytes = n;
    }
    // Where samples of a size left open begin with a copy of the file's header (a writer to a
    // pipe wrote its header again where it meant to rewrite the first) or with a chunk, the
    // walk goes on there: the samples are those of the data chunk it meets.
    if (!w.sizeSaid.empty() && behindOpen.steps < 8) {
        const uint64_t copy = walk.HeaderCopyAt(c.body, head, [this](const ChunkHead& k) { return !k.Is("fmt ") || SameAsFirst(k); });
        ChunkHead next;
        // Behind a size left open (-1, more than the file holds) the bytes are samples unless
        // they are the file's format again or a data chunk that runs out the file; behind one
        // stated 0, any chunk that is one.
        const bool chunkFollows = !copy && walk.Read(c.body, next) && Stands(next) &&
                                  ((n == 0 && !open) || next.Is("data") || next.Is("fmt "));
        if (copy || chunkFollows) {
            const uint64_t on = behindOpen.Step(c.body, w.sizeSaid, copy, next);
            w.data = false;
            w.sizeSaid.clear();
            return on;
        }
    }
    // The format comes first in every file a tool writes; a data chunk before it is passed
    // over when its size is known.
    if (fmt || !w.sizeSaid.empty() || w.dataBytes == left)
        return 0;
    return c.body + w.dataBytes + walk.Pad(w.dataBytes);
}

bool WavWalk::Other(const ChunkHead& c)
{
    const uint64_t left = walk.Left(c);
    if (rf64 && c.at == 12) {
        uint8_t d[16];
        if (c.said >= 16 && left >= 16 && walk.Read(c, d, sizeof d) == sizeof d) {
            ds64 = true;
            ds64Data = LoadLE64(d + 8);
        }
    } else if (c.Is("data")) {
        secondData = true;
    } else if (c.Is("fmt ") && !fmt) {
        fmt = true;
        w.fmt.resize(size_t(std::min({c.said, left, kMaxFmtBytes})));
        w.fmt.resize(walk.Read(c, w.fmt.data(), w.fmt.size()));
    } else if (c.Is("fmt ")) {
        // The first description is the one checked and played; a later one that says otherwise
        // would have the samples heard as another format.
        if (w.note.empty() && !SameAsFirst(c))
            w.note = "its second fmt chunk gives another format: the first is played";
    } else if (c.Is("fact") && !w.fact) {
        // A fact chunk of fewer than 4 bytes holds no count: it is left out.
        uint8_t d[4];
        if (c.said >= 4 && left >= 4 && walk.Read(c, d, sizeof d) == sizeof d) {
            w.fact = true;
            w.factFrames = w.bigEndian ? LoadBE32(d) : LoadLE32(d);
        }
    }
    if (c.said > left) {
        pastEnd = PastEnd(c.id, c.said, left) +
                  (c.Is("fmt ") ? "" : w.fmt.size() < 16 ? ", before a fmt chunk" : ", before a data chunk");
        return false;
    }
    return true;
}

void WavWalk::Walk(uint64_t first)
{
    ChunkHead c;
    // Each step moves on by a chunk's header at least, and a size past the end ends the walk:
    // no chunk can send it round.
    for (uint64_t at = first; walk.Read(at, c);) {
        // Behind a data chunk of a size left open, the first bytes that are no chunk begin its
        // samples.
        if (behindOpen.AmongSamples(w.data) && !Stands(c)) {
            w.data = true;
            w.dataAt = at;
            w.sizeSaid = behindOpen.openSaid;
            w.dataBytes = walk.Size() - at;
            if (const std::string note = behindOpen.BeginNote(); !note.empty())
                AddNote(w, note);
            return;
        }
        if (rf64 && at == 12 && !c.Is("ds64")) {
            w.fault = "its RF64 header lacks the ds64 chunk that gives its sizes";
            return;
        }
        if (c.Is("data") && !w.data) {
            at = Data(c);
            if (!at)
                return;
            continue;
        }
        if (!Other(c) || (c.Is("data") && c.small))
            return;
        uint64_t next = walk.After(c);
        // A writer that leaves out the pad byte after a chunk of odd size puts the next chunk
        // where the pad should be: it is read from there, and said.
        if (!w64 && (c.said & 1) && c.body + c.said + 5 <= walk.Size()) {
            uint8_t id[5];
            if (walk.ReadAt(c.body + c.said, id, 5) == 5 && LooksLikeId(id) && !LooksLikeId(id + 1)) {
                next = c.body + c.said;
                if (w.note.empty())
                    w.note = "its " + std::to_string(c.said) + "-byte " + IdName(c.id) +
                             " chunk lacks the pad byte that follows a chunk of odd size: the chunks after it are read "
                             "from where it ends";
            }
        }
        at = next;
    }
}

} // namespace

bool SniffWav(const uint8_t* head, size_t n)
{
    if (W64HeadAt(head, n, nullptr))
        return true;
    return n >= 12 && IsId(head + 8, "WAVE") &&
           (IsId(head, "RIFF") || IsId(head, "RIFX") || IsId(head, "RF64"));
}

WavLayout ReadWavLayout(SndBytes& bytes)
{
    WavLayout w;
    uint8_t head[40];
    const size_t got = bytes.ReadAt(0, head, sizeof head);
    if (got < 12)
        return w;
    // Its samples are shown to libsndfile behind a RIFF header, a Wave64's too.
    const bool w64 = W64HeadAt(head, got, nullptr) != 0;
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
    const ChunkWalk walk(bytes, WavForm(w64, w.bigEndian));
    WavWalk ww(w, walk, head, w64, rf64);
    ww.Walk(w64 ? 40 : 12);
    if (!w.fault.empty())
        return w;
    if (w.fmt.size() >= 16) {
        const uint8_t* f = w.fmt.data();
        w.tag = uint16_t(o.U16(f));
        w.channels = uint16_t(o.U16(f + 2));
        w.rate = o.U32(f + 4);
        w.blockAlign = uint16_t(o.U16(f + 12));
        w.bits = uint16_t(o.U16(f + 14));
    }
    w.openBefore = ww.behindOpen.steps > 0;
    // Chunks alone behind a data chunk of a size left open: a sound of no length.
    const bool noSamples = !w.data && ww.behindOpen.steps;
    if (noSamples) {
        w.data = true;
        w.dataAt = ww.behindOpen.openAt;
        w.dataBytes = 0;
    }
    for (const std::string& note : ww.behindOpen.EndNotes("data", noSamples))
        AddNote(w, note);
    // A second data chunk behind the first's samples: the first is played, the rest said.
    if (w.data && w.sizeSaid.empty() && !ww.secondData) {
        ChunkHead c;
        uint64_t at = w.dataAt + w.dataBytes + walk.Pad(w.dataBytes);
        for (int n = 0; n < 64 && walk.Read(at, c); ++n) {
            if (c.Is("data") && (!w64 || walk.Known(c))) {
                ww.secondData = true;
                break;
            }
            if (c.said > walk.Left(c))
                break;
            at = walk.After(c);
        }
    }
    if (ww.secondData)
        AddNote(w, "it has a second data chunk: the samples of the first are played");
    // Samples of a size left open end where chunks begin that run exactly to the file's end.
    // The game's own Ogg form states a size its stream does not fill: that stream reads its
    // own end, and nothing is looked for.
    uint8_t first[4] = {};
    const bool ogg = w.data && walk.ReadAt(w.dataAt, first, 4) == 4 && IsId(first, "OggS");
    if (w.data && !w.sizeSaid.empty() && !ogg) {
        bool headerCopy = false;
        if (const uint64_t end = walk.TrailingRun(w.dataAt, head, &headerCopy)) {
            w.dataBytes = end - w.dataAt;
            uint8_t id[4] = {};
            walk.ReadAt(end, id, sizeof id);
            w.endsAt = headerCopy ? "the copy of its header that follows them"
                                  : "the " + IdName(id) + " chunk that follows them";
        }
    }
    // Whole sample frames of samples whose end the header did not say; a block-coded
    // encoding's last block may be cut short, and libsndfile decodes what it holds.
    const bool blocks = w.tag == 2 || w.tag == 0x11 || w.tag == 0x31;
    const uint64_t held = w.dataBytes;
    if (!w.sizeSaid.empty() && w.blockAlign > 0 && !blocks)
        w.dataBytes -= w.dataBytes % w.blockAlign;
    // Wave64 pads to 8 bytes, where a pad byte cannot be told from samples.
    if (w.data && !w.sizeSaid.empty() && !w64)
        w.dataBytes = WithoutPadByte(bytes, w.dataAt, w.dataBytes, w.blockAlign);
    if (w.fault.empty() && !ww.pastEnd.empty() && (w.fmt.size() < 16 || !w.data))
        w.fault = ww.pastEnd;
    // Checked whole here, so that libsndfile never parses a description the game has not.
    if (w.fault.empty())
        w.fault = WavFormatFault(w);
    // Samples the header promised, cut before their first whole frame or block.
    if (w.fault.empty() && !w.sizeSaid.empty())
        w.fault = CutShort(held, ww.promised, w.sizeSaid, w.blockAlign,
                           blocks ? (w.tag == 0x31 ? "GSM 6.10 block" : "ADPCM block") : "sample frame");
    if (w.fault.empty())
        w.head = WavHeaderFor(w);
    // The extensible form's channel mask places the channels where it names exactly them.
    if (w.fault.empty() && w.tag == 0xFFFE && o.U32(w.fmt.data() + 20) != 0)
        SpeakersOfMask(w, o.U32(w.fmt.data() + 20), w.channels, "channel mask");
    w.refused = "its format (format tag " + TagText(w.tag) + ", " + std::to_string(w.bits) +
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
    // An empty data chunk is a sound of no length, not a damaged one; one cut short is said as
    // cut (CutShort).
    if (w.sizeSaid.empty() && w.dataBytes > 0 && w.dataBytes < block)
        return "its data chunk holds " + std::to_string(w.dataBytes) + " bytes, less than one " +
               (tag == 0x11 || tag == 2 ? "ADPCM block" : tag == 0x31 ? "GSM 6.10 block" : "sample frame") + " of " +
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
