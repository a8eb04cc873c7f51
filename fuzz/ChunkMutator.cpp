#include "ChunkMutator.h"

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

namespace chunkfuzz {
namespace {

// Iff is any FORM file (AIFF, AIFC, 8SVX): their chunks are alike, only their names differ.
enum class Kind { Riff, Rifx, Rf64, Wave64, Iff, Caf };

// Wave64 names its chunks by GUID: riff and list have tails of their own, the chunks inside a
// wave share a third; marker and summarylist are not four letters and a tail at all.
constexpr uint8_t kRiffTail[12] = {0x2E, 0x91, 0xCF, 0x11, 0xA5, 0xD6, 0x28, 0xDB, 0x04, 0xC1, 0x00, 0x00};
constexpr uint8_t kListTail[12] = {0x2F, 0x91, 0xCF, 0x11, 0xA5, 0xD6, 0x28, 0xDB, 0x04, 0xC1, 0x00, 0x00};
constexpr uint8_t kWaveTail[12] = {0xF3, 0xAC, 0xD3, 0x11, 0x8C, 0xD1, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A};
constexpr uint8_t kMarkerGuid[16] = {0x56, 0x62, 0xF7, 0xAB, 0x2D, 0x39, 0xD2, 0x11,
                                     0x86, 0xC7, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A};
constexpr uint8_t kSummaryGuid[16] = {0xBC, 0x94, 0x5F, 0x92, 0x5A, 0x52, 0xD2, 0x11,
                                      0x86, 0xDC, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A};

// How a container lays out its head and chunks.
struct Layout {
    size_t head;         // bytes before the first chunk
    size_t idBytes;      // 4, or a 16-byte GUID
    size_t sizeBytes;    // 4, or 8 in Wave64 and CAF
    bool big;            // sizes big-endian
    size_t align;        // a body is padded to a multiple of this
    int fileSizeAt;      // where the head states the file's size, -1 where it does not
};

Layout Of(Kind k)
{
    switch (k) {
    case Kind::Wave64: return {40, 16, 8, false, 8, 16};
    case Kind::Iff:
    case Kind::Rifx: return {12, 4, 4, true, 2, 4};
    case Kind::Caf: return {8, 4, 8, true, 1, -1};
    default: return {12, 4, 4, false, 2, 4};
    }
}

bool WavFamily(Kind k)
{
    return k == Kind::Riff || k == Kind::Rifx || k == Kind::Rf64 || k == Kind::Wave64;
}

struct Chunk {
    std::vector<uint8_t> id; // 4 bytes, or a 16-byte GUID in Wave64
    uint64_t size = 0;       // as its header says (in Wave64 counting the 24 header bytes)
    std::vector<uint8_t> body;
    bool pad = true;         // written with the pad byte(s) its container asks for
};

struct Image {
    Kind kind = Kind::Riff;
    std::vector<uint8_t> head;
    std::vector<Chunk> chunks;
    std::vector<uint8_t> tail; // bytes too few for one more chunk header
};

bool Is(const uint8_t* p, const char* id)
{
    return std::memcmp(p, id, 4) == 0;
}

uint64_t Load(const uint8_t* p, size_t n, bool big)
{
    uint64_t v = 0;
    for (size_t i = 0; i < n; ++i)
        v |= uint64_t(p[big ? n - 1 - i : i]) << (8 * i);
    return v;
}

void Put(std::vector<uint8_t>& out, uint64_t v, size_t n, bool big)
{
    for (size_t i = 0; i < n; ++i)
        out.push_back(uint8_t(v >> (8 * (big ? n - 1 - i : i))));
}

void Store(uint8_t* at, uint64_t v, size_t n, bool big)
{
    for (size_t i = 0; i < n; ++i)
        at[i] = uint8_t(v >> (8 * (big ? n - 1 - i : i)));
}

size_t HeaderBytes(Kind k)
{
    return Of(k).idBytes + Of(k).sizeBytes;
}

// The body a size stands for; CAF's -1 (any size with the top bit) runs to the file's end.
uint64_t BodyOf(Kind k, uint64_t size)
{
    if (k == Kind::Wave64)
        return size > 24 ? size - 24 : 0;
    if (k == Kind::Caf && (size >> 63))
        return UINT64_MAX;
    return size;
}

uint64_t SizeFor(Kind k, uint64_t body)
{
    return k == Kind::Wave64 ? body + 24 : body;
}

size_t PadOf(Kind k, size_t body)
{
    const size_t a = Of(k).align;
    return (a - body % a) % a;
}

bool Parse(const uint8_t* d, size_t n, Image& img)
{
    if (n >= 40 && Is(d, "riff") && std::memcmp(d + 4, kRiffTail, 12) == 0)
        img.kind = Kind::Wave64;
    else if (n >= 12 && Is(d + 8, "WAVE") && (Is(d, "RIFF") || Is(d, "RIFX") || Is(d, "RF64")))
        img.kind = Is(d, "RIFX") ? Kind::Rifx : Is(d, "RF64") ? Kind::Rf64 : Kind::Riff;
    else if (n >= 12 && Is(d, "FORM"))
        img.kind = Kind::Iff;
    else if (n >= 8 && Is(d, "caff"))
        img.kind = Kind::Caf;
    else
        return false;
    const Kind k = img.kind;
    const Layout l = Of(k);
    img.head.assign(d, d + l.head);
    size_t at = l.head;
    while (at + HeaderBytes(k) <= n && img.chunks.size() < 64) {
        Chunk c;
        c.id.assign(d + at, d + at + l.idBytes);
        c.size = Load(d + at + l.idBytes, l.sizeBytes, l.big);
        at += HeaderBytes(k);
        const size_t body = size_t(std::min<uint64_t>(BodyOf(k, c.size), n - at));
        c.body.assign(d + at, d + at + body);
        at = std::min(n, at + body + PadOf(k, body));
        img.chunks.push_back(std::move(c));
    }
    img.tail.assign(d + at, d + n);
    return true;
}

std::vector<uint8_t> Write(const Image& img)
{
    const Layout l = Of(img.kind);
    std::vector<uint8_t> out = img.head;
    for (const Chunk& c : img.chunks) {
        out.insert(out.end(), c.id.begin(), c.id.end());
        Put(out, c.size, l.sizeBytes, l.big);
        out.insert(out.end(), c.body.begin(), c.body.end());
        if (c.pad)
            out.insert(out.end(), PadOf(img.kind, c.body.size()), 0);
    }
    out.insert(out.end(), img.tail.begin(), img.tail.end());
    return out;
}

// A chunk's name in the container: in Wave64 the GUID of the lower-case name ("mrkr" and
// "summ" stand for marker and summarylist).
std::vector<uint8_t> IdFor(Kind k, const char* fourcc)
{
    std::vector<uint8_t> id(Of(k).idBytes);
    std::memcpy(id.data(), fourcc, 4);
    if (k != Kind::Wave64)
        return id;
    if (std::memcmp(fourcc, "mrkr", 4) == 0)
        return {kMarkerGuid, kMarkerGuid + 16};
    if (std::memcmp(fourcc, "summ", 4) == 0)
        return {kSummaryGuid, kSummaryGuid + 16};
    for (size_t i = 0; i < 4; ++i)
        id[i] = uint8_t(id[i] >= 'A' && id[i] <= 'Z' ? id[i] - 'A' + 'a' : id[i]);
    const uint8_t* tail = std::memcmp(id.data(), "riff", 4) == 0   ? kRiffTail
                          : std::memcmp(id.data(), "list", 4) == 0 ? kListTail
                                                                   : kWaveTail;
    std::memcpy(id.data() + 4, tail, 12);
    return id;
}

int Find(const Image& img, const char* fourcc)
{
    const std::vector<uint8_t> id = IdFor(img.kind, fourcc);
    for (size_t i = 0; i < img.chunks.size(); ++i)
        if (img.chunks[i].id == id)
            return int(i);
    return -1;
}

struct Entry {
    const char* id;
    std::vector<uint8_t> body;
};

// 80-bit extended rates as an AIFF's COMM holds them: 8000 Hz, NaN, 0, infinity.
#define GV_RATE_8000 0x40, 0x0B, 0xFA, 0, 0, 0, 0, 0, 0, 0
#define GV_RATE_NAN 0x7F, 0xFF, 0xC0, 0, 0, 0, 0, 0, 0, 0
#define GV_RATE_ZERO 0, 0, 0, 0, 0, 0, 0, 0, 0, 0
#define GV_RATE_INF 0x7F, 0xFF, 0x80, 0, 0, 0, 0, 0, 0, 0

// Chunks a file of the kind may hold beside its format and data, most of them parsed by a
// reader at open, and second format chunks that disagree with the first.
const std::vector<Entry>& Library(Kind k)
{
    static const std::vector<Entry> kWav = {
        {"LIST", {'I', 'N', 'F', 'O', 'I', 'N', 'A', 'M', 4, 0, 0, 0, 'a', 'b', 'c', 0}},
        {"LIST", {'a', 'd', 't', 'l', 'l', 'a', 'b', 'l', 5, 0, 0, 0, 1, 0, 0, 0, 'x'}},
        {"fact", {0, 1, 0, 0}},
        {"fact", {}},
        {"data", {}},
        {"cue ", {1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 'd', 'a', 't', 'a', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"smpl", std::vector<uint8_t>(36 + 24, 0)},
        {"JUNK", {0, 0, 0}},
        {"PAD ", {}},
        {"bext", std::vector<uint8_t>(8, 'b')},
        {"inst", {60, 0, 0, 0, 127, 0, 127}},
        {"ds64", std::vector<uint8_t>(28, 0)},
        // 8-bit stereo PCM at 8000 Hz, and a 16-byte MS ADPCM one short of its coefficients.
        {"fmt ", {1, 0, 2, 0, 0x40, 0x1F, 0, 0, 0x80, 0x3E, 0, 0, 2, 0, 8, 0}},
        {"fmt ", {2, 0, 1, 0, 0x40, 0x1F, 0, 0, 0, 0x10, 0, 0, 0, 1, 4, 0}},
        {"id3 ", {'I', 'D', '3', 3, 0, 0, 0, 0, 0, 0}},
        {"levl", std::vector<uint8_t>(16, 0)},
        {"mrkr", {0, 0, 0, 0}},
        {"summ", {}},
    };
    static const std::vector<Entry> kIff = {
        // A second COMM of another format; one whose rate is not a number, 0 or infinite.
        {"COMM", {0, 2, 0, 0, 0, 160, 0, 8, GV_RATE_8000}},
        {"COMM", {0, 1, 0, 0, 0, 160, 0, 16, GV_RATE_NAN}},
        {"COMM", {0, 1, 0, 0, 0, 160, 0, 16, GV_RATE_ZERO}},
        {"COMM", {0, 1, 0, 0, 0, 160, 0, 16, GV_RATE_INF}},
        {"COMM", {0, 1, 0, 0, 0, 160, 0, 16, GV_RATE_8000, 's', 'o', 'w', 't', 0, 0}},
        {"SSND", {0, 0, 0, 0, 0, 0, 0, 0}},
        {"SSND", {}},
        {"FVER", {0xA2, 0x80, 0x51, 0x40}},
        {"MARK", {0, 1, 0, 1, 0, 0, 0, 0, 3, 'a', 'b', 'c'}},
        {"INST", {60, 0, 0, 127, 0, 127, 0, 0, 0, 1, 0, 1, 0, 2, 0, 0, 0, 0, 0, 0}},
        {"ANNO", {'x'}},
        {"AUTH", {'a', 'b'}},
        {"(c) ", {}},
        {"NAME", {'n'}},
        {"COMT", {0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 'c'}},
        {"ID3 ", {'I', 'D', '3', 3, 0, 0, 0, 0, 0, 0}},
        {"APPL", {'s', 't', 'o', 'c'}},
        {"VHDR", {0, 0, 0, 160, 0, 0, 0, 0, 0, 0, 0, 0, 0x1F, 0x40, 1, 0, 0, 1, 0, 0}},
        {"BODY", {}},
        {"CHAN", {0, 0, 0, 6}},
    };
    static const std::vector<Entry> kCaf = {
        // A second desc of another format (8-bit stereo), one whose rate is not a number.
        {"desc", {0x40, 0xBF, 0x40, 0, 0, 0, 0, 0, 'l', 'p', 'c', 'm', 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 1,
                  0, 0, 0, 2, 0, 0, 0, 8}},
        {"desc", {0x7F, 0xF8, 0, 0, 0, 0, 0, 0, 'l', 'p', 'c', 'm', 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 1,
                  0, 0, 0, 1, 0, 0, 0, 16}},
        {"data", {0, 0, 0, 1}},
        {"data", {}},
        {"free", std::vector<uint8_t>(16, 0)},
        {"info", {0, 0, 0, 1, 't', 'i', 't', 'l', 'e', 0, 'x', 0}},
        {"kuki", {0, 0, 0, 0x0C, 'f', 'r', 'm', 'a'}},
        {"pakt", {0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0x10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x81, 0x00, 0x40}},
        {"chan", {0, 0x64, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"strg", {0, 0, 0, 0}},
        {"uuid", std::vector<uint8_t>(16, 0x55)},
        {"mark", {0, 0, 0, 1, 0, 0, 0, 0}},
    };
    return k == Kind::Iff ? kIff : k == Kind::Caf ? kCaf : kWav;
}

#undef GV_RATE_8000
#undef GV_RATE_NAN
#undef GV_RATE_ZERO
#undef GV_RATE_INF

Chunk FromLibrary(Kind k, unsigned pick)
{
    const std::vector<Entry>& lib = Library(k);
    const Entry& e = lib[pick % lib.size()];
    Chunk c;
    c.id = IdFor(k, e.id);
    c.body = e.body;
    c.size = SizeFor(k, c.body.size());
    return c;
}

// The names a chunk is renamed to.
const char* AnotherName(Kind k, unsigned pick)
{
    static const char* kWav[] = {"data", "fmt ", "fact", "LIST", "ds64", "JUNK", "cue ", "smpl"};
    static const char* kIff[] = {"COMM", "SSND", "FVER", "MARK", "INST", "ANNO", "ID3 ", "VHDR", "BODY", "CHAN"};
    static const char* kCaf[] = {"desc", "data", "free", "info", "kuki", "pakt", "chan", "strg"};
    if (k == Kind::Iff)
        return kIff[pick % (sizeof kIff / sizeof kIff[0])];
    if (k == Kind::Caf)
        return kCaf[pick % (sizeof kCaf / sizeof kCaf[0])];
    return kWav[pick % (sizeof kWav / sizeof kWav[0])];
}

// A size a careless or hostile writer puts in a header.
uint64_t OddSize(std::mt19937& rng, Kind k, uint64_t body, uint64_t rest)
{
    const bool wide = Of(k).sizeBytes == 8;
    switch (rng() % 11) {
    case 0: return 0;
    case 1: return SizeFor(k, 0) + 1;
    case 2: return SizeFor(k, body) | 1;
    case 3: return 0xFFFFFFFF;
    case 4: return SizeFor(k, body + rest + 1 + rng() % 64);
    case 5: return SizeFor(k, body) - 1;
    case 6: return SizeFor(k, body) + 1;
    case 7: return wide ? UINT64_MAX : 0xFFFFFFFE; // CAF's -1: to the end of the file
    case 8: return wide ? uint64_t(1) << 63 | rng() : 0x80000000u | rng();
    // With its header added it wraps round to the chunk's own start (an IFF ANNO of
    // 0xFFFFFFF8 after VHDR held a reader there for good).
    case 9: return (wide ? uint64_t(0) : uint64_t(1) << 32) - (k == Kind::Wave64 ? 0 : HeaderBytes(k));
    default: return wide ? (uint64_t(rng()) << 32 | rng()) : rng();
    }
}

// A count a header states beside the chunk sizes.
uint64_t OddCount(std::mt19937& rng, uint64_t truth)
{
    switch (rng() % 6) {
    case 0: return 0;
    case 1: return truth;
    case 2: return truth | 1;
    case 3: return 0xFFFFFFFF;
    case 4: return UINT64_MAX;
    default: return truth + 1 + rng() % 4096;
    }
}

// The riff, data and sample counts of an RF64's ds64 chunk.
void EditDs64(std::mt19937& rng, Image& img)
{
    const int at = Find(img, "ds64");
    if (at < 0)
        return;
    Chunk& c = img.chunks[size_t(at)];
    // A short one is given its whole size too, so the chunks after it stay where they lie.
    if (c.body.size() < 28) {
        c.body.resize(28, 0);
        c.size = 28;
    }
    const int data = Find(img, "data");
    const uint64_t dataBody = data >= 0 ? img.chunks[size_t(data)].body.size() : 0;
    Store(c.body.data() + (rng() % 3) * 8, OddCount(rng, dataBody), 8, false);
}

// An AIFF's frame count, rate and compression in COMM, or the offset before SSND's samples.
void EditIff(std::mt19937& rng, Image& img)
{
    const int comm = Find(img, "COMM");
    const int ssnd = Find(img, "SSND");
    const unsigned what = rng() % 4;
    if (what == 0 && ssnd >= 0 && img.chunks[size_t(ssnd)].body.size() >= 8) {
        Chunk& s = img.chunks[size_t(ssnd)];
        Store(s.body.data() + (rng() % 2) * 4, OddCount(rng, s.body.size() - 8), 4, true);
        return;
    }
    if (comm < 0 || img.chunks[size_t(comm)].body.size() < 18)
        return;
    std::vector<uint8_t>& b = img.chunks[size_t(comm)].body;
    if (what == 1) {
        const uint64_t frames = ssnd >= 0 ? img.chunks[size_t(ssnd)].body.size() / 2 : 0;
        Store(b.data() + 2, OddCount(rng, frames), 4, true);
    } else if (what == 2) {
        static const uint8_t kRates[][10] = {{0x7F, 0xFF, 0xC0, 0, 0, 0, 0, 0, 0, 0}, {0},
                                             {0x7F, 0xFF, 0x80, 0, 0, 0, 0, 0, 0, 0}, {0x40, 0x3F, 0xFF},
                                             {0, 0, 0x80, 0, 0, 0, 0, 0, 0, 1},      {0xC0, 0x0B, 0xFA}};
        std::memcpy(b.data() + 8, kRates[rng() % 6], 10);
    } else if (b.size() >= 22) {
        static const char* kTypes[] = {"NONE", "sowt", "twos", "fl32", "fl64", "ulaw", "alaw",
                                       "ima4", "in24", "in32", "raw ", "MAC3", "GSM ", "\0\0\0\0"};
        std::memcpy(b.data() + 18, kTypes[rng() % (sizeof kTypes / sizeof kTypes[0])], 4);
    } else if (rng() % 2) {
        Store(b.data(), rng() % 2 ? 0 : rng() % 64, 2, true); // channels
    } else {
        static const uint16_t kBits[] = {0, 1, 7, 8, 12, 16, 24, 32, 33, 64};
        Store(b.data() + 6, kBits[rng() % 10], 2, true); // bits of a sample
    }
}

// A CAF's format description: its rate, format, or one of its per-packet counts.
void EditCaf(std::mt19937& rng, Image& img)
{
    const int desc = Find(img, "desc");
    if (desc < 0 || img.chunks[size_t(desc)].body.size() < 32)
        return;
    std::vector<uint8_t>& b = img.chunks[size_t(desc)].body;
    switch (rng() % 3) {
    case 0: {
        static const uint64_t kRates[] = {0x7FF8000000000000, 0, 0x7FF0000000000000, 0xBFF0000000000000,
                                          0x7FEFFFFFFFFFFFFF, 1, 0x40E5888000000000};
        Store(b.data(), kRates[rng() % (sizeof kRates / sizeof kRates[0])], 8, true);
        break;
    }
    case 1: {
        static const char* kFormats[] = {"lpcm", "ulaw", "alaw", "ima4", "aac ", "alac", "opus", "MAC3", "\0\0\0\0"};
        std::memcpy(b.data() + 8, kFormats[rng() % (sizeof kFormats / sizeof kFormats[0])], 4);
        break;
    }
    default: {
        static const uint32_t kCounts[] = {0, 1, 2, 3, 8, 24, 33, 0xFFFFFFFF, 0x80000000};
        Store(b.data() + 12 + (rng() % 5) * 4, kCounts[rng() % (sizeof kCounts / sizeof kCounts[0])], 4, true);
        break;
    }
    }
}

// One field of a WAV's or Wave64's fmt chunk that the game hands libsndfile as it is, told
// otherwise than the rest of the description says: the channels, rate, byte rate, frame size,
// bits, the size of the extension, an ADPCM block's samples or the extensible form's valid
// bits, its channel mask or its sub-format; or the frame count of its fact chunk.
void EditWavFmt(std::mt19937& rng, Image& img)
{
    const bool big = img.kind == Kind::Rifx;
    if (rng() % 4 == 0) {
        const int fact = Find(img, "fact");
        const int data = Find(img, "data");
        if (fact >= 0 && img.chunks[size_t(fact)].body.size() >= 4) {
            const uint64_t frames = data >= 0 ? img.chunks[size_t(data)].body.size() / 2 : 0;
            Store(img.chunks[size_t(fact)].body.data(), OddCount(rng, frames) & 0xFFFFFFFF, 4, big);
            return;
        }
    }
    const int fmt = Find(img, "fmt ");
    if (fmt < 0 || img.chunks[size_t(fmt)].body.size() < 16)
        return;
    std::vector<uint8_t>& b = img.chunks[size_t(fmt)].body;
    struct Field {
        size_t at, bytes;
    };
    static const Field kFields[] = {{2, 2}, {4, 4}, {8, 4}, {12, 2}, {14, 2}, {16, 2}, {18, 2}, {20, 4}, {24, 2}};
    const Field f = kFields[rng() % (sizeof kFields / sizeof kFields[0])];
    if (f.at + f.bytes > b.size())
        return;
    // Counts a description holds for another layout: a channel mask of one speaker or of six,
    // eight channels, a frame of one byte more, all bits set.
    static const uint32_t kValues[] = {0, 1, 2, 3, 4, 6, 8, 0x3F, 0x63F, 0xFFFF, 0xFFFFFFFF, 0x80000000};
    const uint64_t now = Load(b.data() + f.at, f.bytes, big);
    const uint64_t v = rng() % 3 == 0 ? now + 1 : kValues[rng() % (sizeof kValues / sizeof kValues[0])];
    Store(b.data() + f.at, v, f.bytes, big);
}

// A CAF's channel layout (the game hands it to libsndfile, which maps the channels by it): a
// layout tag of another channel count (mono, stereo, 5.1, 7.1), a channel bitmap of another
// count, or channel descriptions of another count or one past the chunk's end. A file without
// one is given one.
void EditChan(std::mt19937& rng, Image& img)
{
    int at = Find(img, "chan");
    if (at < 0) {
        const int desc = Find(img, "desc");
        Chunk c;
        c.id = IdFor(Kind::Caf, "chan");
        c.body.assign(12, 0);
        c.size = 12;
        img.chunks.insert(img.chunks.begin() + (desc >= 0 ? desc + 1 : 0), c);
        at = Find(img, "chan");
    }
    Chunk& c = img.chunks[size_t(at)];
    if (c.body.size() < 12)
        c.body.resize(12, 0);
    // Tags of the form (kind << 16) | channels: mono, stereo, quadraphonic, 5.1 (two orders),
    // 7.1; 0x10000 takes the bitmap, 0 the descriptions.
    static const uint32_t kTags[] = {0x640001, 0x650002, 0x6C0004, 0x790006, 0x7C0006, 0x800008, 0x10000, 0};
    const uint32_t tag = kTags[rng() % (sizeof kTags / sizeof kTags[0])];
    Store(c.body.data(), tag, 4, true);
    if (tag == 0x10000) {
        static const uint32_t kBitmaps[] = {0x1, 0x3, 0x4, 0x3F, 0x63F, 0xFFFFFFFF};
        Store(c.body.data() + 4, kBitmaps[rng() % 6], 4, true);
    } else if (tag == 0) {
        // Descriptions of 20 bytes each: label, flags and three coordinates.
        const uint32_t listed = rng() % 9, said = rng() % 4 == 0 ? listed + 1 + rng() % 1000 : listed;
        c.body.resize(12 + size_t(listed) * 20, 0);
        for (uint32_t i = 0; i < listed; ++i)
            Store(c.body.data() + 12 + size_t(i) * 20, 1 + rng() % 12, 4, true);
        Store(c.body.data() + 8, said, 4, true);
    }
    c.size = SizeFor(Kind::Caf, c.body.size());
}

// A Wave64 file as a writer that cannot seek back leaves it: its riff and data sizes open.
void OpenWave64Sizes(std::mt19937& rng, Image& img)
{
    const uint64_t open = rng() % 2 ? UINT64_MAX : 0;
    Store(img.head.data() + 16, open, 8, false);
    if (const int data = Find(img, "data"); data >= 0)
        img.chunks[size_t(data)].size = rng() % 2 ? open : UINT64_MAX;
}

// A RIFF file as RF64 (a ds64 chunk first, the riff and data sizes 0xFFFFFFFF) or Wave64.
void Convert(std::mt19937& rng, Image& img)
{
    if (img.kind != Kind::Riff)
        return;
    if (rng() % 2) {
        img.kind = Kind::Rf64;
        std::memcpy(img.head.data(), "RF64", 4);
        std::memset(img.head.data() + 4, 0xFF, 4);
        // The ds64 chunk comes first in an RF64 file, or the file has none.
        if (const int found = Find(img, "ds64"); found > 0)
            std::rotate(img.chunks.begin(), img.chunks.begin() + found, img.chunks.begin() + found + 1);
        else if (found < 0)
            img.chunks.insert(img.chunks.begin(), FromLibrary(Kind::Rf64, 11));
        const int data = Find(img, "data");
        uint64_t dataBody = 0;
        if (data >= 0) {
            dataBody = img.chunks[size_t(data)].body.size();
            img.chunks[size_t(data)].size = 0xFFFFFFFF;
        }
        Chunk& ds64 = img.chunks[size_t(Find(img, "ds64"))];
        if (ds64.body.size() < 28) {
            ds64.body.resize(28, 0);
            ds64.size = 28;
        }
        Store(ds64.body.data(), Write(img).size() - 8, 8, false);
        Store(ds64.body.data() + 8, dataBody, 8, false);
        return;
    }
    img.kind = Kind::Wave64;
    for (Chunk& c : img.chunks) {
        const char fourcc[5] = {char(c.id[0]), char(c.id[1]), char(c.id[2]), char(c.id[3]), 0};
        c.id = IdFor(Kind::Wave64, fourcc);
        c.size = SizeFor(Kind::Wave64, c.body.size());
        c.pad = true;
    }
    std::vector<uint8_t> head(IdFor(Kind::Wave64, "RIFF"));
    Put(head, 0, 8, false);
    const auto wave = IdFor(Kind::Wave64, "wave");
    head.insert(head.end(), wave.begin(), wave.end());
    img.head = head;
    Store(img.head.data() + 16, Write(img).size(), 8, false);
}

} // namespace

size_t MutateChunks(uint8_t* data, size_t size, size_t maxSize, unsigned seed, ByteMutator mutateBytes)
{
    std::mt19937 rng(seed);
    Image img;
    // A fifth of the time, and for anything that is no chunked file, the bytes alone.
    if (rng() % 5 == 0 || !Parse(data, size, img))
        return mutateBytes(data, size, maxSize);
    const Kind k = img.kind;
    const Layout l = Of(k);
    const int edits = 1 + int(rng() % 3);
    for (int e = 0; e < edits; ++e) {
        auto& cs = img.chunks;
        const size_t n = cs.size();
        const size_t i = n ? rng() % n : 0;
        const size_t j = rng() % (n + 1);
        switch (rng() % 10) {
        case 0: // move
            if (n > 1) {
                Chunk c = cs[i];
                cs.erase(cs.begin() + long(i));
                cs.insert(cs.begin() + long(std::min(j, cs.size())), std::move(c));
            }
            break;
        case 1: // drop
            if (n)
                cs.erase(cs.begin() + long(i));
            break;
        case 2: // duplicate
            if (n && n < 64)
                cs.insert(cs.begin() + long(j), cs[i]);
            break;
        case 3: // a size that does not match the body
            if (n && WavFamily(k) && cs[i].id == IdFor(k, "LIST") && cs[i].body.size() >= 12 && rng() % 2) {
                // The first sub-chunk of a LIST (after its 4-byte type) told another size.
                const uint64_t v = OddSize(rng, Kind::Riff, cs[i].body.size() - 12, rng() % 64);
                Store(cs[i].body.data() + 8, v, 4, k == Kind::Rifx);
            } else if (n) {
                uint64_t rest = 0;
                for (size_t r = i + 1; r < n; ++r)
                    rest += HeaderBytes(k) + cs[r].body.size();
                cs[i].size = OddSize(rng, k, cs[i].body.size(), rest + img.tail.size());
            }
            break;
        case 4: // a body cut or grown, the size matching it, now and then without its pad byte
            if (n) {
                const size_t was = cs[i].body.size();
                const size_t lengths[] = {0, 1, 3, was / 2, was ? was - 1 : 0, was + 1, was * 2};
                const size_t to = std::min<size_t>(lengths[rng() % 7], maxSize);
                cs[i].body.resize(to, uint8_t(rng()));
                cs[i].size = SizeFor(k, to);
                cs[i].pad = rng() % 4 != 0;
            }
            break;
        case 5: // a chunk other files hold
            if (n < 64)
                cs.insert(cs.begin() + long(j), FromLibrary(k, rng()));
            break;
        case 6: // another chunk's name
            if (n)
                cs[i].id = IdFor(k, AnotherName(k, rng()));
            break;
        case 7: // the bytes inside one chunk
            if (n && maxSize > size) {
                auto& b = cs[i].body;
                const size_t was = b.size();
                b.resize(std::max<size_t>(was, 1) + (maxSize - size));
                b.resize(mutateBytes(b.data(), std::max<size_t>(was, 1), b.size()));
                if (rng() % 2)
                    cs[i].size = SizeFor(k, b.size());
            }
            break;
        case 8: // what the header states beside the chunk sizes, or another container
            if (k == Kind::Rf64 && rng() % 2)
                EditDs64(rng, img);
            else if (k == Kind::Iff)
                EditIff(rng, img);
            else if (k == Kind::Caf && rng() % 2)
                EditCaf(rng, img);
            else if (k == Kind::Caf)
                EditChan(rng, img);
            else if (k == Kind::Wave64 && rng() % 2)
                OpenWave64Sizes(rng, img);
            else if (rng() % 4 == 0 && k != Kind::Wave64)
                Convert(rng, img);
            else
                EditWavFmt(rng, img);
            break;
        default: // the whole file's size, or CAF's version and flags
            if (l.fileSizeAt >= 0) {
                const uint64_t v = rng() % 2 ? (l.sizeBytes == 8 ? UINT64_MAX : 0xFFFFFFFF) : rng();
                Store(img.head.data() + l.fileSizeAt, v, l.sizeBytes, l.big);
            } else {
                Store(img.head.data() + 4 + (rng() % 2) * 2, rng() % 2 ? rng() % 3 : rng(), 2, true);
            }
            break;
        }
        if (img.kind != k)
            break; // the chunks were renamed for the new container
    }
    std::vector<uint8_t> out = Write(img);
    // Half the time the file's size is true, so that a reader that checks it goes on.
    const Layout now = Of(img.kind);
    if (img.kind != Kind::Rf64 && now.fileSizeAt >= 0 && rng() % 2) {
        const uint64_t total = img.kind == Kind::Wave64 ? out.size() : out.size() - 8;
        Store(out.data() + now.fileSizeAt, total, now.sizeBytes, now.big);
    }
    if (out.size() > maxSize)
        out.resize(maxSize);
    std::memcpy(data, out.data(), out.size());
    return out.size();
}

} // namespace chunkfuzz
