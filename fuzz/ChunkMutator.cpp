#include "WavChunkMutator.h"

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

namespace wavfuzz {
namespace {

enum class Kind { Riff, Rifx, Rf64, Wave64 };

// Wave64 names its chunks by GUID: the four letters, then one of two tails.
constexpr uint8_t kRiffTail[12] = {0x2E, 0x91, 0xCF, 0x11, 0xA5, 0xD6, 0x28, 0xDB, 0x04, 0xC1, 0x00, 0x00};
constexpr uint8_t kWaveTail[12] = {0xF3, 0xAC, 0xD3, 0x11, 0x8C, 0xD1, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A};

struct Chunk {
    std::vector<uint8_t> id; // 4 bytes, or a 16-byte GUID in Wave64
    uint64_t size = 0;       // as its header says (in Wave64 counting the 24 header bytes)
    std::vector<uint8_t> body;
};

struct Image {
    Kind kind = Kind::Riff;
    std::vector<uint8_t> head; // 12 bytes, or 40 in Wave64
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

size_t IdBytes(Kind k)
{
    return k == Kind::Wave64 ? 16 : 4;
}
size_t SizeBytes(Kind k)
{
    return k == Kind::Wave64 ? 8 : 4;
}
size_t HeaderBytes(Kind k)
{
    return IdBytes(k) + SizeBytes(k);
}
uint64_t BodyOf(Kind k, uint64_t size)
{
    return k == Kind::Wave64 ? (size > 24 ? size - 24 : 0) : size;
}
uint64_t SizeFor(Kind k, uint64_t body)
{
    return k == Kind::Wave64 ? body + 24 : body;
}

bool Parse(const uint8_t* d, size_t n, Image& img)
{
    if (n >= 40 && Is(d, "riff") && std::memcmp(d + 4, kRiffTail, 12) == 0)
        img.kind = Kind::Wave64;
    else if (n >= 12 && Is(d + 8, "WAVE") && (Is(d, "RIFF") || Is(d, "RIFX") || Is(d, "RF64")))
        img.kind = Is(d, "RIFX") ? Kind::Rifx : Is(d, "RF64") ? Kind::Rf64 : Kind::Riff;
    else
        return false;
    const Kind k = img.kind;
    const size_t headBytes = k == Kind::Wave64 ? 40 : 12;
    img.head.assign(d, d + headBytes);
    size_t at = headBytes;
    while (at + HeaderBytes(k) <= n && img.chunks.size() < 64) {
        Chunk c;
        c.id.assign(d + at, d + at + IdBytes(k));
        c.size = Load(d + at + IdBytes(k), SizeBytes(k), k == Kind::Rifx);
        at += HeaderBytes(k);
        const size_t body = size_t(std::min<uint64_t>(BodyOf(k, c.size), n - at));
        c.body.assign(d + at, d + at + body);
        at += body;
        const size_t pad = k == Kind::Wave64 ? (8 - body % 8) % 8 : body & 1;
        at = std::min(n, at + pad);
        img.chunks.push_back(std::move(c));
    }
    img.tail.assign(d + at, d + n);
    return true;
}

std::vector<uint8_t> Write(const Image& img)
{
    const Kind k = img.kind;
    std::vector<uint8_t> out = img.head;
    for (const Chunk& c : img.chunks) {
        out.insert(out.end(), c.id.begin(), c.id.end());
        Put(out, c.size, SizeBytes(k), k == Kind::Rifx);
        out.insert(out.end(), c.body.begin(), c.body.end());
        const size_t pad = k == Kind::Wave64 ? (8 - c.body.size() % 8) % 8 : c.body.size() & 1;
        out.insert(out.end(), pad, 0);
    }
    out.insert(out.end(), img.tail.begin(), img.tail.end());
    return out;
}

std::vector<uint8_t> IdFor(Kind k, const char* fourcc)
{
    std::vector<uint8_t> id(IdBytes(k));
    std::memcpy(id.data(), fourcc, 4);
    if (k == Kind::Wave64) {
        for (size_t i = 0; i < 4; ++i)
            id[i] = uint8_t(id[i] >= 'A' && id[i] <= 'Z' ? id[i] - 'A' + 'a' : id[i]);
        const bool riffFamily = std::memcmp(fourcc, "LIST", 4) == 0 || std::memcmp(fourcc, "RIFF", 4) == 0;
        std::memcpy(id.data() + 4, riffFamily ? kRiffTail : kWaveTail, 12);
    }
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

// Chunks a WAV may hold beside fmt and data, most of them parsed by a decoder at open.
Chunk FromLibrary(Kind k, unsigned pick)
{
    struct Entry {
        const char* id;
        std::vector<uint8_t> body;
    };
    static const Entry kLibrary[] = {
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
    };
    const Entry& e = kLibrary[pick % (sizeof kLibrary / sizeof kLibrary[0])];
    Chunk c;
    c.id = IdFor(k, e.id);
    c.body = e.body;
    c.size = SizeFor(k, c.body.size());
    return c;
}

// A size a careless or hostile writer puts in a header.
uint64_t OddSize(std::mt19937& rng, Kind k, uint64_t body, uint64_t rest)
{
    switch (rng() % 9) {
    case 0: return 0;
    case 1: return SizeFor(k, 0) + 1;
    case 2: return SizeFor(k, body) | 1;
    case 3: return 0xFFFFFFFF;
    case 4: return SizeFor(k, body + rest + 1 + rng() % 64);
    case 5: return SizeFor(k, body) - 1;
    case 6: return SizeFor(k, body) + 1;
    case 7: return k == Kind::Wave64 ? UINT64_MAX : 0xFFFFFFFE;
    default: return k == Kind::Wave64 ? (uint64_t(rng()) << 32 | rng()) : rng();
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
    uint64_t v = 0;
    switch (rng() % 6) {
    case 0: v = 0; break;
    case 1: v = dataBody; break;
    case 2: v = dataBody | 1; break;
    case 3: v = 0xFFFFFFFF; break;
    case 4: v = UINT64_MAX; break;
    default: v = dataBody + 1 + rng() % 4096; break;
    }
    const size_t field = (rng() % 3) * 8;
    for (size_t i = 0; i < 8; ++i)
        c.body[field + i] = uint8_t(v >> (8 * i));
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
        const uint64_t riff = Write(img).size() - 8;
        for (size_t i = 0; i < 8; ++i) {
            ds64.body[i] = uint8_t(riff >> (8 * i));
            ds64.body[8 + i] = uint8_t(dataBody >> (8 * i));
        }
        return;
    }
    img.kind = Kind::Wave64;
    for (Chunk& c : img.chunks) {
        const char fourcc[5] = {char(c.id[0]), char(c.id[1]), char(c.id[2]), char(c.id[3]), 0};
        c.id = IdFor(Kind::Wave64, fourcc);
        c.size = SizeFor(Kind::Wave64, c.body.size());
    }
    std::vector<uint8_t> head(IdFor(Kind::Wave64, "RIFF"));
    Put(head, 0, 8, false);
    const auto wave = IdFor(Kind::Wave64, "wave");
    head.insert(head.end(), wave.begin(), wave.end());
    img.head = head;
    const uint64_t total = Write(img).size();
    for (size_t i = 0; i < 8; ++i)
        img.head[16 + i] = uint8_t(total >> (8 * i));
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
            if (n && cs[i].id == IdFor(k, "LIST") && cs[i].body.size() >= 12 && rng() % 2) {
                // The first sub-chunk of a LIST (after its 4-byte type) told another size.
                const uint64_t v = OddSize(rng, Kind::Riff, cs[i].body.size() - 12, rng() % 64);
                for (size_t b = 0; b < 4; ++b)
                    cs[i].body[8 + b] = uint8_t(v >> (8 * (k == Kind::Rifx ? 3 - b : b)));
            } else if (n) {
                uint64_t rest = 0;
                for (size_t r = i + 1; r < n; ++r)
                    rest += HeaderBytes(k) + cs[r].body.size();
                cs[i].size = OddSize(rng, k, cs[i].body.size(), rest + img.tail.size());
            }
            break;
        case 4: // a body cut or grown, the size matching it
            if (n) {
                const size_t was = cs[i].body.size();
                const size_t lengths[] = {0, 1, 3, was / 2, was ? was - 1 : 0, was + 1, was * 2};
                const size_t to = std::min<size_t>(lengths[rng() % 7], maxSize);
                cs[i].body.resize(to, uint8_t(rng()));
                cs[i].size = SizeFor(k, to);
            }
            break;
        case 5: // a chunk other files hold
            if (n < 64)
                cs.insert(cs.begin() + long(j), FromLibrary(k, rng()));
            break;
        case 6: // another chunk's name
            if (n) {
                static const char* kIds[] = {"data", "fmt ", "fact", "LIST", "ds64", "JUNK", "cue ", "smpl"};
                cs[i].id = IdFor(k, kIds[rng() % 8]);
            }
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
        case 8:
            if (k == Kind::Rf64)
                EditDs64(rng, img);
            else if (rng() % 4 == 0)
                Convert(rng, img);
            break;
        default: { // the whole file's size, or its byte order
            const size_t field = k == Kind::Wave64 ? 16 : 4;
            const uint64_t v = rng() % 2 ? 0xFFFFFFFF : rng();
            for (size_t b = 0; b < (k == Kind::Wave64 ? 8u : 4u); ++b)
                img.head[field + b] = uint8_t(v >> (8 * b));
            break;
        }
        }
        if (img.kind != k)
            break; // the chunks were renamed for the new container
    }
    std::vector<uint8_t> out = Write(img);
    // Half the time the RIFF size is true, so that a reader that checks it goes on.
    if ((img.kind == Kind::Riff || img.kind == Kind::Rifx) && out.size() >= 8 && rng() % 2) {
        std::vector<uint8_t> riff;
        Put(riff, out.size() - 8, 4, img.kind == Kind::Rifx);
        std::copy(riff.begin(), riff.end(), out.begin() + 4);
    }
    if (out.size() > maxSize)
        out.resize(maxSize);
    std::memcpy(data, out.data(), out.size());
    return out.size();
}

} // namespace wavfuzz
