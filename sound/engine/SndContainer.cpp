/*
 * Turns a sound's bytes into an SndSoundInfo: what it is, how it plays, or why it cannot. A stream
 * that starts with "OggS" goes to ProbeOgg; other bytes go to the first container reader whose
 * sniff takes them, and its layout goes on to libsndfile or, for an Ogg stream inside a WAV, to
 * ProbeOgg. libsndfile is shown a virtual file, the header the reader wrote followed by the sample
 * bytes, so its offsets are not those of the real file. Bytes no reader takes are named from a
 * table of marks. Faults travel as text in info.error and lesser remarks in info.note, which
 * SndReportUnplayable logs.
 */
#include "sound/engine/SndContainer.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/ByteOrder.h"
#include "files/GrpFile.h"
#include "platform/Log.h"
#include "sound/engine/SndAiffReader.h"
#include "sound/engine/SndCafReader.h"
#include "sound/engine/SndOggProbe.h"
#include "sound/engine/SndWavReader.h"

namespace snd {

namespace {

// Totals for the whole process, atomic so that counts made on several threads at once are not
// lost.
std::atomic<uint64_t> gContainerReads{0};
// Raised before sf_open_virtual is called, so an open that libsndfile turns down is counted too.
std::atomic<uint64_t> gLibraryOpens{0};

// Channel counts beyond this are damaged headers, not sounds: mixing them would run without
// bound.
constexpr int kMaxChannels = 8;

} // namespace

// Compares exactly four bytes and checks no length: the caller must know that four are there. A
// shorter id needs its spaces, as in "fmt ".
bool IsId(const uint8_t* p, const char* id)
{
    return std::memcmp(p, id, 4) == 0;
}

// ReadSoundLayout does not count by itself. ProbeContainer calls this where no reader took the
// bytes, so a refused file is counted as well.
void CountContainerRead()
{
    ++gContainerReads;
}

// Empty means in range; the rate is judged before the channels. 0 channels pass here, so a caller
// must test for them itself. The limits stand in the texts as plain numbers and must change
// together with the constants.
std::string OutOfRange(uint32_t rate, int channels)
{
    if (rate < kMinRate || rate > kMaxRate)
        return "a sample rate of " + std::to_string(rate) + " Hz cannot be played (1000 to 384000 Hz only)";
    if (channels > kMaxChannels)
        return std::to_string(channels) + " channels cannot be played (1 to 8 only)";
    return {};
}

// Takes a double, for a rate that need not be whole or even finite. Empty means the rate can be
// played.
std::string RateHeldFault(double rate)
{
    // This test has to come first: a NaN compares false with everything, so it would slip through
    // the range test below as a good rate.
    if (std::isnan(rate))
        return "its sample rate is not a number";
    if (std::isinf(rate))
        return "its sample rate is infinite";
    if (rate == 0)
        return "its sample rate is 0";
    if (rate < kMinRate || rate > kMaxRate) {
        char text[64];
        // Ten significant digits keep a fraction and add no idle zeros: 999.5 is shown as 999.5
        // and 500000 as 500000.
        std::snprintf(text, sizeof text, "%.10g", rate);
        return std::string("its sample rate of ") + text + " Hz is out of range (1000 to 384000 Hz only)";
    }
    return {};
}

std::string IdName(const uint8_t* id, size_t n)
{
    // Trailing spaces go, but one character stays: "fmt " becomes "fmt", and four spaces become a
    // single one rather than an empty name.
    while (n > 1 && id[n - 1] == ' ')
        --n;
    std::string name;
    for (size_t i = 0; i < n; ++i) {
        // A backslash is escaped like an unprintable byte, so a \x00 in the result can only stand
        // for a byte of 0 and not for those characters in the id itself.
        if (id[i] >= 0x20 && id[i] <= 0x7E && id[i] != '\\') {
            name += char(id[i]);
            continue;
        }
        char hex[8];
        std::snprintf(hex, sizeof hex, "\\x%02X", unsigned(id[i]));
        name += hex;
    }
    return name;
}

std::string SizeText(uint64_t bytes)
{
    // A size with its top bit set is shown as the negative number it is when read as signed. The
    // unsigned subtraction wraps: all ones gives 0 - bytes = 1, hence "-1".
    return bytes >> 63 ? "-" + std::to_string(0 - bytes) : std::to_string(bytes);
}

std::string CutShort(uint64_t held, uint64_t promised, const std::string& sizeSaid, uint64_t unit, const char* unitName)
{
    // Empty unless not even one whole unit is held. An unknown unit (0) cannot be judged, and a
    // sound that promises nothing and holds nothing is merely empty. With a unit of 4, 3 bytes
    // held are a fault, while 4 or 5 are not.
    if (unit == 0 || held >= unit || (held == 0 && promised == 0))
        return {};
    // A promise of 0 means the header gave no usable number, so the caller's own words for the
    // size are used instead.
    const std::string gives = "its header gives its samples " + (promised ? SizeText(promised) + " bytes" : sizeSaid);
    const std::string whole = std::string(unitName) + " of " + std::to_string(unit) + " bytes";
    if (held == 0)
        return gives + ", but the file is cut short where they begin, before their first " + whole;
    return gives + ", but the file is cut short " + std::to_string(held) + (held == 1 ? " byte" : " bytes") +
           " into them, before their first whole " + whole;
}

std::string PastEnd(const uint8_t* id, uint64_t said, uint64_t left)
{
    return "its " + IdName(id) + " chunk runs past the file's end (it gives " + SizeText(said) + " bytes, " +
           std::to_string(left) + " follow)";
}

// The length of the samples without the pad byte that evens out a chunk, where the last byte can
// only be one. `at` and `n` give the samples' place and length, `unit` the bytes of a whole frame
// or block.
uint64_t WithoutPadByte(SndBytes& bytes, uint64_t at, uint64_t n, uint64_t unit)
{
    // Whole units of an even size need no pad. With a unit of 3, n = 10 goes on to the byte test
    // because 9 is three whole units; n = 12 stays, because 11 is not. With a unit of 1 every even
    // n from 2 up goes on, so the byte's value alone decides.
    if (unit == 0 || unit % 2 == 0 || n < 2 || n % 2 != 0 || (n - 1) % unit != 0)
        return n;
    uint8_t last = 1;
    return bytes.ReadAt(at + n - 1, &last, 1) == 1 && last == 0 ? n - 1 : n;
}

// For samples whose size the header left open: sizeSaid says how it did so, and an empty endsAt
// means that they run to the file's end.
std::string SizeNote(const SndLayout& l, uint64_t frames)
{
    return "its header gives its samples " + l.sizeSaid + ": the " + std::to_string(frames) + " sample frames up to " +
           (l.endsAt.empty() ? "the file's end" : l.endsAt) + " are played";
}

namespace {

// The container readers, each tried by its own sniff of the first bytes.
struct ContainerReader {
    bool (*sniff)(const uint8_t* head, size_t n);
    std::shared_ptr<const SndLayout> (*read)(SndBytes& bytes);
};
// The WAV row builds a WavLayout behind the base pointer, and GameOggOffset casts back to it;
// building a plain SndLayout there would cut off the fields that it needs.
const ContainerReader kContainerReaders[] = {
    {SniffWav, [](SndBytes& b) -> std::shared_ptr<const SndLayout> { return std::make_shared<WavLayout>(ReadWavLayout(b)); }},
    {SniffAiff, [](SndBytes& b) -> std::shared_ptr<const SndLayout> { return std::make_shared<SndLayout>(ReadAiffLayout(b)); }},
    {SniffCaf, [](SndBytes& b) -> std::shared_ptr<const SndLayout> { return std::make_shared<SndLayout>(ReadCafLayout(b)); }},
};

} // namespace

// Null means only that no sniff took the bytes. The first match is final: what a reader finds
// wrong comes back in the layout's fault, and no later reader is tried.
std::shared_ptr<const SndLayout> ReadSoundLayout(SndBytes& bytes)
{
    uint8_t head[40] = {};
    const size_t n = bytes.ReadAt(0, head, sizeof head);
    for (const ContainerReader& r : kContainerReaders)
        if (r.sniff(head, n))
            return r.read(bytes);
    return nullptr;
}

namespace {

// What follows the name of a kind the game leaves to other players.
constexpr const char* kPlays = ": the game plays WAV, Wave64, AIFF, CAF and Ogg Vorbis";
// The same after the kinds the game has always named so.
constexpr const char* kPlayedOnly = " cannot be played (WAV, AIFF, CAF, Wave64 or Ogg Vorbis only)";

// The length comes from strlen, so a mark cannot hold a zero byte. The size test keeps the
// comparison inside the bytes: "ftyp" at 4 needs 8 of them.
bool At(const uint8_t* d, size_t size, size_t offset, const char* text)
{
    const size_t n = std::strlen(text);
    return size >= offset + n && std::memcmp(d + offset, text, n) == 0;
}

// Checks no length. The rows that use it read at 8 and have tested for 12 bytes first.
std::string IdAt(const uint8_t* d, size_t offset)
{
    return IdName(d + offset);
}

// The kinds the game does not play, each told by its first bytes: a mark at a place of its own,
// or a test of them; the first row that matches names the file.
struct RefusedKind {
    // Each row sets either mark or is, and either kind or name. offset counts only with a mark.
    size_t offset;
    const char* mark;                          // or null, and:
    bool (*is)(const uint8_t* d, size_t size); // its test
    const char* kind;                          // its name, or null, and:
    std::string (*name)(const uint8_t* d);     // what names it
    const char* said = kPlays;                 // what follows the name
};
// Order matters: the 8SVX and 16SV rows must stand before the general FORM row, which would take
// their files too. SndOpenSoundFile passes at most the first 64 bytes, so a mark has to lie within
// those.
const RefusedKind kRefusedKinds[] = {
    {0, "ID3", nullptr, "MP3 data", nullptr, kPlayedOnly},
    {0, nullptr, [](const uint8_t* d, size_t n) { return n >= 2 && d[0] == 0xFF && (d[1] & 0xE0) == 0xE0; }, "MP3 data",
     nullptr, kPlayedOnly},
    {0, "fLaC", nullptr, "FLAC data", nullptr, kPlayedOnly},
    {0, nullptr, [](const uint8_t* d, size_t n) { return n >= 12 && IsId(d, "RIFF"); }, nullptr,
     [](const uint8_t* d) { return "a RIFF file of kind \"" + IdAt(d, 8) + "\", not WAVE,"; }, kPlayedOnly},
    {0, nullptr,
     [](const uint8_t* d, size_t n) {
         // The mark in either byte order, with one byte left out of the comparison: 64 A3 02 00
         // and 00 02 A3 64 both match.
         return n >= 4 && ((LoadBE32(d) & 0xFFFF00FFu) == 0x64A30000u || (LoadBE32(d) & 0xFF00FFFFu) == 0x0000A364u);
     },
     "an IRCAM file", nullptr},
    {0, nullptr, [](const uint8_t* d, size_t n) { return At(d, n, 0, "FORM") && At(d, n, 8, "8SVX"); }, "an IFF 8SVX file",
     nullptr},
    {0, nullptr, [](const uint8_t* d, size_t n) { return At(d, n, 0, "FORM") && At(d, n, 8, "16SV"); }, "an IFF 16SV file",
     nullptr},
    {0, nullptr, [](const uint8_t* d, size_t n) { return n >= 12 && IsId(d, "FORM"); }, nullptr,
     [](const uint8_t* d) { return "an IFF file of kind \"" + IdAt(d, 8) + "\""; }},
    {0, nullptr, [](const uint8_t* d, size_t n) { return n >= 4 && d[0] == 0xF0 && d[1] == 0x7E && d[3] == 0x01; },
     "an SDS file", nullptr},
    {0, ".snd", nullptr, "a Sun AU file", nullptr},
    {0, "dns.", nullptr, "a Sun AU file", nullptr},
    {0, "Creative Voice File", nullptr, "a VOC file", nullptr},
    {0, "NIST_1A", nullptr, "a NIST SPHERE file", nullptr},
    {0, " paf", nullptr, "a PAF file", nullptr},
    {0, "fap ", nullptr, "a PAF file", nullptr},
    {0, "Extended Instrument:", nullptr, "an XI instrument", nullptr},
    {0, "MATLAB 5.0 MAT-file", nullptr, "a MATLAB 5 file", nullptr},
    {0, "PVF1", nullptr, "a PVF file", nullptr},
    {0, "PVF2", nullptr, "a PVF file", nullptr},
    {0, "2BIT", nullptr, "an AVR file", nullptr},
    {0, "ALawSoundFile**", nullptr, "a Psion WVE file", nullptr},
    {0, "MThd", nullptr, "a MIDI file", nullptr},
    {0, "MAC ", nullptr, "a Monkey's Audio file", nullptr},
    {0, "wvpk", nullptr, "a WavPack file", nullptr},
    {0, "#!AMR", nullptr, "an AMR file", nullptr},
    {4, "ftyp", nullptr, "an MP4 file", nullptr},
    {0, "\x30\x26\xB2\x75\x8E\x66\xCF\x11", nullptr, "a Windows Media file", nullptr},
    {0, "\x1A\x45\xDF\xA3", nullptr, "a Matroska or WebM file", nullptr},
    {0, "ajkg", nullptr, "a Shorten file", nullptr},
    {0, "SD2", nullptr, "a Sound Designer II file", nullptr},
    {0, "Sd2f", nullptr, "a Sound Designer II file", nullptr},
};

} // namespace

// Gives a reason for any bytes, however few. Name and phrase are joined as they stand, which is
// why each phrase begins with its own space or colon.
std::string RefusedKindReason(const uint8_t* d, size_t size)
{
    for (const RefusedKind& k : kRefusedKinds)
        if (k.mark ? At(d, size, k.offset, k.mark) : k.is(d, size))
            return (k.kind ? std::string(k.kind) : k.name(d)) + k.said;
    // MAT4 and HTK say their kind only in numbers that any bytes can hold: all else is named
    // as unknown.
    return std::string("a file of no sound kind the game knows") + kPlays;
}

} // namespace snd

using namespace snd;

namespace {

// ---- libsndfile over the bytes -------------------------------------------------------------

sf_count_t MemLength(void* user)
{
    // The length of the virtual file, header and samples together, not that of the file on disk.
    return static_cast<MemFile*>(user)->size;
}

// A target outside the virtual file is clamped to its bounds, and the place really reached is
// returned: a seek past the end lands on the end.
sf_count_t MemSeek(sf_count_t offset, int whence, void* user)
{
    auto* m = static_cast<MemFile*>(user);
    sf_count_t to = offset;
    if (whence == SEEK_CUR)
        to = m->position + offset;
    else if (whence == SEEK_END)
        to = m->size + offset;
    m->position = std::clamp<sf_count_t>(to, 0, m->size);
    return m->position;
}

// Serves one read from two sources, first the header in memory, then the samples. Where the
// samples' bytes come short, so does the count returned, and the position moves only by what was
// read.
sf_count_t MemRead(void* ptr, sf_count_t count, void* user)
{
    auto* m = static_cast<MemFile*>(user);
    auto* out = static_cast<uint8_t*>(ptr);
    // Limits the read to what is left of the virtual file; a negative count becomes 0.
    sf_count_t n = std::clamp<sf_count_t>(m->size - m->position, 0, std::max<sf_count_t>(count, 0));
    sf_count_t got = 0;
    const sf_count_t head = sf_count_t(m->head.size());
    if (m->position < head) {
        got = std::min(n, head - m->position);
        std::memcpy(out, m->head.data() + m->position, size_t(got));
        n -= got;
    }
    // With a 44-byte header, a read of 10 at position 40 takes 4 bytes from the header. The other
    // 6 then come from m->from + (40 + 4 - 44), the first sample byte, and land behind those 4.
    if (n > 0)
        got += sf_count_t(m->bytes->ReadAt(m->from + uint64_t(m->position + got - head), out + got, size_t(n)));
    m->position += got;
    return got;
}

// The stream is opened for reading only; this fills the table's slot and reports that nothing was
// written.
sf_count_t MemWrite(const void*, sf_count_t, void*)
{
    return 0;
}

sf_count_t MemTell(void* user)
{
    return static_cast<MemFile*>(user)->position;
}

SF_VIRTUAL_IO kMemIo = {MemLength, MemSeek, MemRead, MemWrite, MemTell};

// One libsndfile subtype in the terms of SndSoundInfo. The tag is the WAV format tag, 0 where the
// row gives none; bits is 0 for GSM, which has no fixed size per sample.
struct Encoding {
    int subtype;
    uint16_t tag;
    uint16_t bits;
    const char* name;
};

const Encoding kEncodings[] = {
    {SF_FORMAT_PCM_U8, 1, 8, "8-bit PCM"},
    {SF_FORMAT_PCM_S8, 1, 8, "8-bit PCM"},
    {SF_FORMAT_PCM_16, 1, 16, "16-bit PCM"},
    {SF_FORMAT_PCM_24, 1, 24, "24-bit PCM"},
    {SF_FORMAT_PCM_32, 1, 32, "32-bit PCM"},
    {SF_FORMAT_FLOAT, 3, 32, "32-bit float"},
    {SF_FORMAT_DOUBLE, 3, 64, "64-bit float"},
    {SF_FORMAT_ULAW, 7, 8, "u-law"},
    {SF_FORMAT_ALAW, 6, 8, "A-law"},
    {SF_FORMAT_IMA_ADPCM, 0x11, 4, "IMA ADPCM"},
    {SF_FORMAT_MS_ADPCM, 2, 4, "MS ADPCM"},
    {SF_FORMAT_GSM610, 0x31, 0, "GSM 6.10"},
    {SF_FORMAT_G721_32, 0x40, 4, "G.721 ADPCM"},
    {SF_FORMAT_DWVW_12, 0, 12, "DWVW"},
    {SF_FORMAT_DWVW_16, 0, 16, "DWVW"},
    {SF_FORMAT_DWVW_24, 0, 24, "DWVW"},
};

// libsndfile over the header a container reader wrote. The probe's open stays in info.opened
// for the decoder.
void ProbeSndFile(SndSoundInfo& info, const std::shared_ptr<SndBytes>& bytes, std::shared_ptr<const SndLayout> layout)
{
    // Set ahead of the early returns, so a refused sound still tells which path it took.
    info.form = SndForm::Libsndfile;
    if (!layout->fault.empty()) {
        info.error = layout->fault + ": it cannot be played";
        return;
    }
    // Made only for a layout without a fault. The constructor does not throw on a refusal: a null
    // file tells of it, and the layout's own `refused` text then gives the reason.
    auto f = std::make_unique<SndFile>(bytes, *layout);
    if (!f->file) {
        // libsndfile's own text reads as a fault of the game.
        info.error = layout->refused + ": it cannot be played";
        return;
    }
    const int subtype = f->info.format & SF_FORMAT_SUBMASK;
    // Stays as the name of a subtype the table does not list; formatTag and bits are then left as
    // they were.
    info.encoding = "encoding " + std::to_string(subtype);
    for (const Encoding& e : kEncodings)
        if (e.subtype == subtype) {
            info.formatTag = e.tag;
            info.bits = e.bits;
            info.encoding = e.name;
        }
    // libsndfile's fields are signed and these are not: a negative count or rate becomes 0, which
    // the zero test below turns away, instead of wrapping to a huge number.
    info.channels = uint16_t(std::clamp(f->info.channels, 0, 0xFFFF));
    info.mostChannels = info.channels;
    info.sampleRate = uint32_t(std::max(f->info.samplerate, 0));
    info.frames = uint64_t(std::max<sf_count_t>(f->info.frames, 0));
    info.offset = size_t(f->dataOffset);
    const uint64_t payload = layout->dataBytes;
    const uint64_t frameBytes = uint64_t(info.channels) * (info.bits / 8u);
    // Whole frames only, where a sample has whole bytes: 1000 stereo 16-bit frames give 4000 even
    // if 4003 bytes are held. GSM's 0 bits and the 4-bit and 12-bit encodings give no such product
    // and take all the payload. The minimum keeps the result within the bytes that are there.
    info.bytes = size_t(info.bits % 8 == 0 && frameBytes ? std::min<uint64_t>(info.frames * frameBytes, payload) : payload);
    // Has to be tested here, because OutOfRange lets 0 channels pass.
    if (info.channels == 0 || info.sampleRate == 0) {
        info.error = "its header gives " + std::string(info.channels == 0 ? "0 channels" : "a sample rate of 0") +
                     ": it cannot be played";
        return;
    }
    if (const std::string why = OutOfRange(info.sampleRate, info.channels); !why.empty()) {
        info.error = why;
        return;
    }
    // One line for a sound: what its header left open comes first.
    if (!layout->sizeSaid.empty())
        info.note = SizeNote(*layout, info.frames);
    if (!layout->note.empty())
        info.note += (info.note.empty() ? "" : "; ") + layout->note;
    info.seconds = double(info.frames) / info.sampleRate;
    // Set only once every check has passed, so a sound refused above carries no open file. The
    // layout and the file are moved last, after their final use here.
    info.opened = std::make_shared<SndOpened>();
    info.opened->layout = std::move(layout);
    info.opened->file = std::move(f);
}

// Where the game's Ogg form keeps its stream: at 44, behind its canonical header, or at its
// data chunk wherever that lies. 0 when the image is a WAV file of its own.
size_t GameOggOffset(SndBytes& bytes, const SndLayout& layout)
{
    // Layouts of the other readers fail the cast, and a WavLayout of another kind fails the test
    // of its name. 0 can mean "none" because an Ogg stream found here has a header before it.
    const auto* wav = dynamic_cast<const WavLayout*>(&layout);
    if (!wav || wav->kind != "WAV")
        return 0;
    uint8_t id[4];
    // 48 is the 44 header bytes and the four of the mark. This place is tried first and without
    // asking the layout, so it is found even where the chunks lead to no data.
    if (bytes.Size() >= 48 && bytes.ReadAt(44, id, 4) == 4 && IsId(id, "OggS"))
        return 44;
    if (wav->data && bytes.ReadAt(wav->dataAt, id, 4) == 4 && IsId(id, "OggS"))
        return size_t(wav->dataAt);
    return 0;
}

} // namespace

namespace snd {

// `mem` points at the bytes this object shares ownership of, and libsndfile keeps the address of
// `mem`: the object must stay where it is while the file is open.
SndFile::SndFile(std::shared_ptr<SndBytes> b, const SndLayout& layout) : bytes(std::move(b))
{
    mem.bytes = bytes.get();
    mem.head = layout.head;
    mem.from = layout.dataAt;
    // The cap leaves room to add the header's length: even a dataBytes of all ones stays a
    // positive signed size.
    mem.size = sf_count_t(mem.head.size() + std::min<uint64_t>(layout.dataBytes, uint64_t(INT64_MAX / 2)));
    dataOffset = sf_count_t(layout.dataAt);
    ++gLibraryOpens;
    file = sf_open_virtual(&kMemIo, SFM_READ, &info, &mem);
}

// Closes while `mem` and `bytes` still exist, since members are destroyed only after this body has
// run.
SndFile::~SndFile()
{
    if (file)
        sf_close(file);
}

uint64_t SndLibraryOpens()
{
    return gLibraryOpens.load();
}

} // namespace snd

// ---- probing -------------------------------------------------------------------------------

namespace {

// Any bytes but the plain Ogg stream: a container the game reads, or its kind named.
void ProbeContainer(SndSoundInfo& info, const std::shared_ptr<SndBytes>& bytes, const uint8_t* data, size_t size)
{
    // Any layout, faulty or not, settles the matter here; the table of refused kinds is for bytes
    // no reader took.
    if (std::shared_ptr<const SndLayout> layout = ReadSoundLayout(*bytes)) {
        if (const size_t at = GameOggOffset(*bytes, *layout)) {
            info.form = SndForm::OggWithHeader;
            info.offset = at;
            info.bytes = size - at;
            // Byte 40 is where a canonical 44-byte WAV header keeps its data size. With fewer than
            // 44 bytes there is no such header, and ProbeOgg is passed null for it.
            info.headerDataSize = size >= 44 ? LoadLE32(data + 40) : 0;
            ProbeOgg(info, data, size >= 44 ? data : nullptr);
            return;
        }
        ProbeSndFile(info, bytes, std::move(layout));
        return;
    }
    // No library sees a kind the game does not read itself.
    CountContainerRead();
    info.error = RefusedKindReason(data, size);
}

} // namespace

// Looks at bytes in memory. For a sound libsndfile plays, info.opened goes on holding the SndBytes
// object made here after the call returns.
SndSoundInfo SndProbeSound(const uint8_t* data, size_t size)
{
    SndSoundInfo info;
    if (!data || size == 0) {
        info.error = "the file is empty and cannot be played";
        return info;
    }
    if (size >= 4 && IsId(data, "OggS")) {
        info.form = SndForm::Ogg;
        info.bytes = size;
        ProbeOgg(info, data, nullptr);
        return info;
    }
    ProbeContainer(info, SndMemoryBytes(data, size), data, size);
    return info;
}

// Logs either the refusal or the warnings. The channel warning starts at 7, since 5.1 has 6.
void SndReportUnplayable(const std::string& name, const SndSoundInfo& info)
{
    if (!info.Playable()) {
        SndRefused("Sound " + name + ": " + info.error);
        return;
    }
    if (!info.note.empty())
        platform::LogWarning("Sound " + name + ": " + info.note + "\n");
    if (info.channels > 6)
        platform::LogWarning("Sound " + name + ": its " + std::to_string(info.channels) +
                             " channels are mixed down to two, those beyond 5.1 as surrounds at -3 dB\n");
}

// Null only when the file cannot be opened, with info then blank. Otherwise bytes come back even
// for a sound that cannot be played, so callers must look at info too. Samples in a container stay
// on disk; the Ogg forms come back as a copy in memory.
std::shared_ptr<SndBytes> SndOpenSoundFile(const std::string& path, SndSoundInfo& info)
{
    info = SndSoundInfo{};
    GrpFile* file = GrpOpenStripped(path);
    if (!file)
        return nullptr;
    const std::shared_ptr<SndBytes> onDisk = SndFileBytes(file);
    // A file of samples in a container the game reads is read as it plays: its chunks tell all
    // the probe needs, or what is wrong in them. The Ogg forms are read whole, and any other
    // kind is named from its first bytes.
    // Bytes the listing promised that do not come: the file (or its archive) changed since.
    const auto changed = [&] {
        info.error = kChangedSinceRead;
        return onDisk;
    };
    uint8_t head[64] = {};
    const size_t n = onDisk->ReadAt(0, head, sizeof head);
    // Measured against the smaller of the file's size and 64, so a whole file of 20 bytes passes
    // with n = 20.
    if (n < std::min<uint64_t>(onDisk->Size(), sizeof head))
        return changed();
    if (!(n >= 4 && IsId(head, "OggS"))) {
        std::shared_ptr<const SndLayout> layout = ReadSoundLayout(*onDisk);
        if (!layout) {
            // The first bytes are enough: the sniffs look at no more than 40, so they turn these
            // down again and the table names the kind. An empty file gets its own reason.
            info = SndProbeSound(head, n);
            return onDisk;
        }
        if (!GameOggOffset(*onDisk, *layout)) {
            ProbeSndFile(info, onDisk, std::move(layout));
            return onDisk;
        }
    }
    std::vector<uint8_t> whole(size_t(onDisk->Size()));
    if (onDisk->ReadAt(0, whole.data(), whole.size()) != whole.size())
        return changed();
    const std::shared_ptr<SndBytes> inMemory = SndOwnedBytes(std::move(whole));
    // Probed through inMemory, because `whole` has been moved from. An Ogg stream behind a WAV
    // header has its layout read a second time here.
    info = SndProbeSound(inMemory->Memory(), size_t(inMemory->Size()));
    return inMemory;
}

uint64_t SndContainerReads()
{
    return gContainerReads.load();
}
