#include "sound/engine/SndContainer.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "base/ByteOrder.h"

namespace snd {

std::atomic<uint64_t> gContainerReads{0};

namespace {

// A fmt chunk longer than this holds nothing a decoder reads (MS ADPCM's, the longest, takes 50
// bytes): only its start is kept.
constexpr uint64_t kMaxFmtBytes = 1024;

struct Order {
    bool big;
    unsigned U16(const uint8_t* p) const { return big ? unsigned(p[0]) << 8 | p[1] : unsigned(LoadLE16(p)); }
    uint32_t U32(const uint8_t* p) const
    {
        return big ? uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3] : LoadLE32(p);
    }
};

uint64_t LoadLE64(const uint8_t* p)
{
    return LoadLE32(p) | uint64_t(LoadLE32(p + 4)) << 32;
}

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

void CountContainerRead()
{
    ++gContainerReads;
}

WavLayout ReadWavLayout(SndBytes& bytes)
{
    WavLayout w;
    const uint64_t size = bytes.Size();
    uint8_t head[12];
    if (bytes.ReadAt(0, head, sizeof head) != sizeof head || !IsId(head + 8, "WAVE"))
        return w;
    w.bigEndian = IsId(head, "RIFX");
    const bool rf64 = IsId(head, "RF64");
    if (!w.bigEndian && !rf64 && !IsId(head, "RIFF"))
        return w;
    w.wave = true;
    CountContainerRead();
    const Order o{w.bigEndian};
    bool fmt = false, ds64 = false;
    uint64_t ds64Data = 0;
    // Each step moves on by a chunk's header at least, and a size past the end ends the walk:
    // no chunk can send it round.
    for (uint64_t at = 12; at + 8 <= size;) {
        uint8_t c[8];
        if (bytes.ReadAt(at, c, sizeof c) != sizeof c)
            break;
        const uint64_t body = at + 8, left = size - body;
        const uint64_t said = o.U32(c + 4);
        if (rf64 && at == 12 && !IsId(c, "ds64")) {
            w.fault = "its RF64 header lacks the ds64 chunk that gives its sizes";
            return w;
        }
        if (IsId(c, "data") && !w.data) {
            w.data = true;
            w.dataAt = body;
            uint64_t n = said;
            if (rf64 && said == 0xFFFFFFFF)
                n = ds64 ? ds64Data : 0;
            if (n == 0 && left == 0) {
                w.dataBytes = 0; // an empty sound: nothing follows its header
            } else if (n == 0 || n > left) {
                // A recording whose header was never finished, or one cut short: the samples run
                // to the file's end, as other players read them.
                w.sizeSaid = n == 0 ? "0 bytes" : std::to_string(n) + " bytes, more than the " + std::to_string(left) +
                                                       " that follow";
                w.dataBytes = left;
            } else {
                w.dataBytes = n;
            }
            // The format comes first in every file a tool writes; a data chunk before it is
            // passed over when its size is known.
            if (fmt || !w.sizeSaid.empty() || w.dataBytes == left)
                break;
            at = body + w.dataBytes + (w.dataBytes & 1);
            continue;
        }
        if (rf64 && at == 12) {
            uint8_t d[16];
            if (said >= 16 && left >= 16 && bytes.ReadAt(body, d, sizeof d) == sizeof d) {
                ds64 = true;
                ds64Data = LoadLE64(d + 8);
            }
        } else if (IsId(c, "fmt ") && !fmt) {
            fmt = true;
            w.fmt.resize(size_t(std::min({said, left, kMaxFmtBytes})));
            w.fmt.resize(bytes.ReadAt(body, w.fmt.data(), w.fmt.size()));
        } else if (IsId(c, "fact") && !w.fact) {
            // A fact chunk of fewer than 4 bytes holds no count: it is left out.
            uint8_t d[4];
            if (said >= 4 && left >= 4 && bytes.ReadAt(body, d, sizeof d) == sizeof d) {
                w.fact = true;
                w.factFrames = o.U32(d);
            }
        }
        if (said > left)
            break;
        at = body + said + (said & 1);
    }
    if (w.fmt.size() >= 16) {
        const uint8_t* f = w.fmt.data();
        w.tag = uint16_t(o.U16(f));
        w.channels = uint16_t(o.U16(f + 2));
        w.rate = o.U32(f + 4);
        w.blockAlign = uint16_t(o.U16(f + 12));
        w.bits = uint16_t(o.U16(f + 14));
    }
    // Whole sample frames of samples whose end the header did not say.
    if (!w.sizeSaid.empty() && w.blockAlign > 0)
        w.dataBytes -= w.dataBytes % w.blockAlign;
    // Checked whole here, so that libsndfile never parses a description the game has not.
    if (w.fault.empty())
        w.fault = WavFormatFault(w);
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

uint64_t SndContainerReads()
{
    return snd::gContainerReads.load();
}
