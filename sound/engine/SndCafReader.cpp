#include "sound/engine/SndCafReader.h"

#include <algorithm>
#include <cstdio>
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

// The speaker a CAF channel label places (kUnknown for one the mix does not).
Speaker LabelSpeaker(uint32_t label)
{
    switch (label) {
    case 1: case 7: case 35: case 38: // left, left centre, left wide, left total
        return kLeft;
    case 2: case 8: case 36: case 39:
        return kRight;
    case 3: case 12: case 14: case 42: // centre, top centre, top front centre, mono
        return kCentre;
    case 4: case 37:
        return kLfe;
    case 5: case 10: case 13: case 16: case 33: // surround, side, top front, top back, rear
        return kLeftSurround;
    case 6: case 11: case 15: case 18: case 34:
        return kRightSurround;
    case 9: case 17: case 44: // centre surround, top back centre, centre surround direct
        return kBackCentre;
    default:
        return kUnknown;
    }
}

// The layout tags whose channels the mix places, each channel a letter: L R C, F the LFE,
// l r the surrounds, a b left and right of centre, w W wide, x y rear surrounds, S the centre
// surround, T U left and right total.
struct LayoutTag {
    uint32_t index; // the tag's upper 16 bits; the lower give its channels
    const char* channels;
};
const LayoutTag kLayoutTags[] = {
    {100, "C"},       {101, "LR"},       {102, "LR"},       {103, "TU"},       {106, "LR"},
    {108, "LRlr"},    {109, "LRlrC"},    {110, "LRlrCS"},   {111, "LRlrCSwW"}, {113, "LRC"},
    {114, "CLR"},     {115, "LRCS"},     {116, "CLRS"},     {117, "LRClr"},    {118, "LRlrC"},
    {119, "LCRlr"},   {120, "CLRlr"},    {121, "LRCFlr"},   {122, "LRlrCF"},   {123, "LCRlrF"},
    {124, "CLRlrF"},  {125, "LRCFlrS"},  {126, "LRCFlrab"}, {127, "CabLRlrF"}, {128, "LRCFlrxy"},
    {129, "LRlrCFab"}, {130, "LRCFlrTU"}, {131, "LRS"},     {132, "LRlr"},     {133, "LRF"},
    {134, "LRFS"},    {135, "LRFlr"},    {136, "LRCF"},     {137, "LRCFS"},    {138, "LRlrF"},
    {139, "LRlrCS"},  {140, "LRlrCxy"},  {141, "CLRlrS"},   {142, "CLRlrSF"},  {143, "CLRlrxy"},
    {144, "CLRlrxyS"}, {148, "LRlrCab"}, {149, "CF"},       {150, "LCR"},      {151, "LCRS"},
    {152, "LCRF"},    {153, "LRSF"},     {154, "LCRSF"},    {155, "LCRlrS"},   {156, "LCRlrxy"},
    {157, "LCRlrFS"},
};

Speaker LetterSpeaker(char c)
{
    switch (c) {
    case 'L': case 'a': case 'w': case 'T':
        return kLeft;
    case 'R': case 'b': case 'W': case 'U':
        return kRight;
    case 'C':
        return kCentre;
    case 'F':
        return kLfe;
    case 'l': case 'x':
        return kLeftSurround;
    case 'r': case 'y':
        return kRightSurround;
    case 'S':
        return kBackCentre;
    default:
        return kUnknown;
    }
}

// A chan chunk's placing of the channels: a layout tag, a channel bitmap or a description of
// each channel, taken only where it names exactly the file's channels; else the usual order,
// said.
void ReadChannelLayout(SndLayout& l, const std::vector<uint8_t>& chan, unsigned channels)
{
    const char* const usual = ": they are mixed down in the usual order";
    const auto plural = [](uint64_t n) { return std::to_string(n) + (n == 1 ? " channel" : " channels"); };
    if (chan.size() < 12) {
        AddNote(l, "its chan chunk (its channel layout) is cut short" + std::string(usual));
        return;
    }
    const uint32_t tag = LoadBE32(chan.data()), index = tag >> 16, count = tag & 0xFFFF;
    if (tag == 0) {
        // Each channel described in turn: a label, flags and coordinates, 20 bytes.
        const uint64_t n = LoadBE32(chan.data() + 8);
        if (12 + 20 * n > chan.size()) {
            AddNote(l, "its chan chunk describes " + plural(n) + " in " + std::to_string(chan.size()) + " bytes" + usual);
            return;
        }
        if (n != channels) {
            AddNote(l, "its channel layout describes " + plural(n) + ", not its " + std::to_string(channels) + usual);
            return;
        }
        std::vector<Speaker> s;
        for (uint64_t i = 0; i < n; ++i)
            s.push_back(LabelSpeaker(LoadBE32(chan.data() + 12 + 20 * i)));
        if (std::find(s.begin(), s.end(), kUnknown) != s.end()) {
            AddNote(l, "its channel layout describes a speaker the game does not place" + std::string(usual));
            return;
        }
        l.speakers = std::move(s);
        return;
    }
    if (tag == 0x10000) {
        SpeakersOfMask(l, LoadBE32(chan.data() + 4), channels, "channel layout");
        return;
    }
    // Channels in no layout (discrete, unknown) keep the usual order.
    if (index == 147 || index == 0xFFFF)
        return;
    if (count != channels) {
        AddNote(l, "its channel layout names " + plural(count) + ", not its " + std::to_string(channels) + usual);
        return;
    }
    for (const LayoutTag& t : kLayoutTags)
        if (t.index == index && std::strlen(t.channels) == count)
            for (const char* c = t.channels; *c; ++c)
                l.speakers.push_back(LetterSpeaker(*c));
}

const char* const kCafIds[] = {"desc", "data", "pakt", "kuki", "chan", "info", "uuid", "free", "strg",
                               "mark", "regn", "insr", "peak", "ovvw", "midi", "umid", "ldsc", "edct"};

bool KnownCafId(const uint8_t* p)
{
    for (const char* id : kCafIds)
        if (IsId(p, id))
            return true;
    return false;
}

// A CAF file header: its id and version 1.
bool CafFileHead(const uint8_t* p)
{
    return IsId(p, "caff") && LoadBE32(p + 4) == 0x00010000u;
}

// Where chunks begin that follow samples of no size and run exactly to the file's end (a tool
// that appended its info or pakt chunk after a pipe's output, or a writer to a pipe that wrote
// its header again at the end, its data chunk's header and edit count last), or 0; *copy
// whether they begin with a copy of the file's header. Only the file's last 64 KiB are
// searched: such chunks are small, and a sound's bytes are never read whole here.
uint64_t TrailingChunks(SndBytes& bytes, uint64_t from, uint64_t size, bool* copy)
{
    const uint64_t start = std::max(from, size > 65536 ? size - 65536 : 0);
    if (size < start + 12)
        return 0;
    std::vector<uint8_t> tail(size_t(size - start));
    if (bytes.ReadAt(start, tail.data(), tail.size()) != tail.size())
        return 0;
    const size_t n = tail.size();
    for (size_t p = 0; p + 12 <= n; ++p) {
        const bool head = CafFileHead(&tail[p]);
        size_t q = p + (head ? 8 : 0);
        if (q + 12 > n || !KnownCafId(&tail[q]))
            continue;
        // Each chunk a known id and a size, the last ending where the file does.
        while (q + 12 <= n && KnownCafId(&tail[q])) {
            const uint64_t said = LoadBE64(&tail[q + 4]);
            if (said > n - q - 12) {
                if (IsId(&tail[q], "data") && q + 16 == n)
                    q = n;
                break;
            }
            q += 12 + size_t(said);
        }
        if (q == n) {
            *copy = head;
            return start + p;
        }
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
    bool haveChan = false;
    std::vector<uint8_t> chan; // the first channel layout (its start), read for the mix-down
    std::string pastEnd; // the chunk whose size ran past the file's end, ending the walk
    // Each step moves on by a chunk's header at least, and a size past the end ends the walk.
    // The samples of a size left open from `from` on: up to chunks that run exactly to the
    // file's end, or to the end.
    const auto runOn = [&](uint64_t from, const char* sizeSaid) {
        l.dataAt = from;
        bool copy = false;
        const uint64_t trailing = TrailingChunks(bytes, from, size, &copy);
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
    for (uint64_t at = 8; at + 12 <= size;) {
        uint8_t c[12];
        if (bytes.ReadAt(at, c, sizeof c) != sizeof c)
            break;
        const uint64_t body = at + 12, left = size - body, said = LoadBE64(c + 4);
        // A copy of the file's header where a chunk goes, before any samples (a writer to a
        // pipe wrote its header again where it meant to rewrite the first): its chunks are
        // read as the file's.
        if (CafFileHead(c) && (!data || emptyData) && copies < 8) {
            ++copies;
            at += 8;
            continue;
        }
        // Bytes that are no chunk right behind an empty data chunk: the samples, their size
        // left open.
        if (data && emptyData && at == l.dataAt && !(KnownCafId(c) && said <= left)) {
            emptyData = false;
            runOn(at, "0 bytes");
            if (copies)
                AddNote(l, copies == 1 ? "a copy of its header before its samples is read as its own"
                                       : "copies of its header before its samples are read as its own");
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
            passedEmpty = passedEmpty || data;
            data = true;
            if (!open && (said < 4 || left < 4)) {
                l.fault = "its data chunk is cut short before its samples";
                return l;
            }
            l.dataAt = body + 4; // past the edit count
            const uint64_t follow = size - std::min(size, l.dataAt);
            const uint64_t n = open ? 0 : said - 4;
            emptyData = !open && n == 0;
            if (open) {
                runOn(l.dataAt, "no size");
            } else if (n > follow) {
                l.sizeSaid = std::to_string(n) + " bytes, more than the " + std::to_string(follow) + " that follow";
                l.dataBytes = follow;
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
