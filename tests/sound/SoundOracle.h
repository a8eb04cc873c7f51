#pragma once
// The game's reading of a sound file beside libsndfile's own reading of it: the same frames, or
// a refusal the library cannot dispute. Shared by the corpus comparison (tests/sound) and the
// sound fuzzers, which take the library's reading from a child each.
#include <poll.h>
#include <signal.h>
#include <sndfile.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "sound/engine/SndContainer.h"
#include "sound/engine/SndConvert.h"
#include "sound/engine/SndSource.h"
#include "sound/engine/SndWavReader.h"

namespace soundoracle::child {

struct View {
    const uint8_t* data;
    sf_count_t size, at;
};
inline sf_count_t ViewLength(void* v) { return static_cast<View*>(v)->size; }
inline sf_count_t ViewSeek(sf_count_t offset, int whence, void* v)
{
    auto* m = static_cast<View*>(v);
    const sf_count_t to = whence == SEEK_SET ? offset : whence == SEEK_CUR ? m->at + offset : m->size + offset;
    m->at = std::clamp<sf_count_t>(to, 0, m->size);
    return m->at;
}
inline sf_count_t ViewRead(void* dst, sf_count_t n, void* v)
{
    auto* m = static_cast<View*>(v);
    const sf_count_t got = std::clamp<sf_count_t>(m->size - m->at, 0, std::max<sf_count_t>(n, 0));
    std::copy(m->data + m->at, m->data + m->at + got, static_cast<uint8_t*>(dst));
    m->at += got;
    return got;
}
inline sf_count_t ViewWrite(const void*, sf_count_t, void*) { return 0; }
inline sf_count_t ViewTell(void* v) { return static_cast<View*>(v)->at; }

inline void WriteAll(int fd, const void* p, size_t n)
{
    for (const char* c = static_cast<const char*>(p); n > 0;) {
        const ssize_t k = write(fd, c, n);
        if (k <= 0)
            return;
        c += k;
        n -= size_t(k);
    }
}

} // namespace soundoracle::child

namespace soundoracle {

struct Reading {
    bool read = false;
    std::string refused; // why not, in the reader's words
    int rate = 0, channels = 0;
    std::vector<float> samples;
    std::string note;           // the game's line of a playable file
    size_t compared = SIZE_MAX; // the frames compared sample by sample
    size_t blockFrames = 0;     // the frames of a block coding's block (GSM 6.10, ADPCM), 0 for none
    bool chained = false;
    bool extensibleW64Float = false; // a Wave64 of the extensible form's float samples
    bool vorbisfile = false;  // decoded by vorbisfile, not by libsndfile (the Ogg forms)
    bool dataChunkAt = false; // its samples sit behind a RIFF data chunk's own id and size
    bool sizeOpen = false;    // its header left the samples' size open or gave more than follow
    // A Wave64 data chunk's size that is a whole number of its 8-byte bounds: the frames of its
    // last 7 bytes, which a writer may have counted from its alignment (ffmpeg does, zeros
    // that no reader can tell from samples, as the container gives them the size); 0 for none.
    size_t alignedFrames = 0;
    size_t Frames() const { return channels ? samples.size() / size_t(channels) : 0; }
};

inline std::string Describe(const Reading& r)
{
    if (!r.read)
        return "refused (" + r.refused + ")";
    return std::to_string(r.Frames()) + " frames of " + std::to_string(r.channels) + " channels at " +
           std::to_string(r.rate) + " Hz";
}

// The game's reading: the probe, then the decoder the engine plays the sound with, at the
// file's own rate and channels (of the first link of a chained Ogg stream, as libsndfile
// reads only that).
inline Reading GameReading(const uint8_t* data, size_t size)
{
    Reading r;
    const SndSoundInfo info = SndProbeSound(data, size);
    if (!info.Playable()) {
        r.refused = info.error;
        return r;
    }
    r.rate = int(info.sampleRate);
    r.channels = info.channels;
    r.note = info.note;
    // A GSM 6.10 block cut short at the file's end is decoded from whatever each reader finds
    // past the samples: only whole blocks are compared.
    // So is an ADPCM block.
    if (info.encoding == "GSM 6.10") {
        r.compared = size_t(info.bytes / 65 * 320);
        r.blockFrames = 320;
    }
    // AIFF-C's and CAF's ima4 packets of 34 bytes a channel (a WAV's IMA ADPCM states its own
    // below).
    if (info.encoding == "IMA ADPCM" && info.channels > 0) {
        r.blockFrames = 64;
        r.compared = size_t(info.bytes / (34 * size_t(info.channels)) * 64);
    }
    r.chained = info.links > 1;
    r.vorbisfile = info.form != SndForm::Libsndfile;
    if (info.opened && info.opened->layout)
        r.sizeOpen = !info.opened->layout->sizeSaid.empty() || info.opened->layout->openBefore;
    if (info.opened)
        if (const auto* w = dynamic_cast<const snd::WavLayout*>(info.opened->layout.get())) {
            r.dataChunkAt = w->kind == "WAV" && !w->bigEndian && w->dataAt >= 8 && w->dataAt <= size &&
                            std::memcmp(data + w->dataAt - 8, "data", 4) == 0 &&
                            (LoadLE32(data + w->dataAt - 4) == w->dataBytes || !w->sizeSaid.empty());
            r.extensibleW64Float = w->kind == "Wave64" && w->tag == 0xFFFE && info.encoding.find("float") != std::string::npos;
            if (w->kind == "Wave64" && w->sizeSaid.empty() && w->dataBytes % 8 == 0 && w->blockAlign)
                r.alignedFrames = 7 / w->blockAlign;
            if ((w->tag == 2 || w->tag == 0x11) && w->blockAlign && w->fmt.size() >= 20 && !w->bigEndian) {
                r.blockFrames = LoadLE16(w->fmt.data() + 18);
                r.compared = size_t(w->dataBytes / w->blockAlign) * r.blockFrames;
            }
        }
    std::vector<float> block(size_t(r.channels) * 4096);
    if (info.form == SndForm::Libsndfile) {
        snd::WavSource source(SndMemoryBytes(data, size), info.opened);
        if (!source.Open()) {
            r.refused = "the decoder did not open";
            return r;
        }
        for (long n; (n = source.Read(block.data(), 4096, r.channels)) > 0;)
            r.samples.insert(r.samples.end(), block.begin(), block.begin() + n * r.channels);
    } else {
        snd::OggSource source(data + info.offset, info.bytes);
        source.Seek(0);
        for (long n; (!r.chained || r.Frames() < info.frames) && (n = source.Read(block.data(), 4096, r.channels)) > 0;)
            r.samples.insert(r.samples.end(), block.begin(), block.begin() + n * r.channels);
        if (r.chained)
            r.samples.resize(std::min(r.samples.size(), size_t(info.frames) * size_t(r.channels)));
    }
    r.read = true;
    return r;
}

// Refusals the library cannot dispute: a kind or encoding the game leaves to other players, a
// rate or channel count it does not convert.
inline bool RefusalOfTheGamesList(const std::string& why)
{
    static const char* const kReasons[] = {
        ": the game plays WAV, Wave64, AIFF, CAF and Ogg Vorbis", "cannot be played (WAV, AIFF, CAF, Wave64 or Ogg Vorbis only)",
        "cannot be played (Ogg Vorbis only)", "is not played", "(1000 to 384000 Hz only)", "(1 to 8 only)"};
    for (const char* r : kReasons)
        if (why.find(r) != std::string::npos)
            return true;
    return false;
}

// Whether the library's reading is needed at all: a refusal of the game's list stands whatever
// the library reads (and libsndfile's walk of some of those files never returns).
inline bool NeedsLibrary(const Reading& game)
{
    return game.read || !RefusalOfTheGamesList(game.refused);
}

// The library's reading as its reader writes it ("read <rate> <channels> <frames>" and the float
// samples, or "refused <its words>").
inline Reading ParseLibraryReading(const std::string& bytes)
{
    Reading r;
    const size_t eol = bytes.find('\n');
    const std::string head = bytes.substr(0, eol);
    size_t frames = 0;
    if (std::sscanf(head.c_str(), "read %d %d %zu", &r.rate, &r.channels, &frames) == 3 && eol != std::string::npos &&
        r.channels > 0 && bytes.size() - eol - 1 == frames * size_t(r.channels) * sizeof(float)) {
        r.read = true;
        r.samples.resize(frames * size_t(r.channels));
        if (!r.samples.empty())
            std::memcpy(r.samples.data(), bytes.data() + eol + 1, r.samples.size() * sizeof(float));
    } else {
        r.refused = head.rfind("refused ", 0) == 0 ? head.substr(8) : "the library's reader said \"" + head + "\"";
    }
    return r;
}

// What a reading holds of a sine of `hz` in channel `ch` over frames [from, to): the amplitude
// of the sine that fits it best (any phase) and that sine's share of the channel's energy there
// (1: the tone alone; 0: none of it, or noise, or another tone).
struct ToneFit {
    double amplitude = 0, share = 0;
};
inline ToneFit FitTone(const Reading& r, int ch, double hz, size_t from, size_t to)
{
    ToneFit fit;
    to = std::min(to, r.Frames());
    if (!r.read || ch >= r.channels || r.rate <= 0 || from >= to)
        return fit;
    double ss = 0, sc = 0, cc = 0, xs = 0, xc = 0, xx = 0;
    const double w = 2 * M_PI * hz / r.rate;
    for (size_t i = from; i < to; ++i) {
        double x = r.samples[i * size_t(r.channels) + size_t(ch)];
        if (!std::isfinite(x))
            x = 1e3; // a sample that is no number is heard as anything but the tone
        const double s = std::sin(w * double(i)), c = std::cos(w * double(i));
        ss += s * s, sc += s * c, cc += c * c, xs += x * s, xc += x * c, xx += x * x;
    }
    const double det = ss * cc - sc * sc;
    if (det <= 0 || xx <= 0)
        return fit;
    const double a = (xs * cc - xc * sc) / det, b = (xc * ss - xs * sc) / det;
    fit.amplitude = std::hypot(a, b);
    fit.share = std::clamp((a * xs + b * xc) / xx, 0.0, 1.0);
    return fit;
}

// The input with only the chunks the game reads: the container's head, its first format
// description (with CAF's first channel layout, WAV's first fact and RF64's ds64) and its first
// sample chunk (an empty one followed by another passed over), walked by the chunks' own sizes
// as the game walks them. One of these whose size runs past the end, or a sample chunk whose
// size was left open, is kept with all that follows (with `stateOpenSize`, a sample chunk's
// size then stated as that); another chunk running past the end is left out with all that
// follows. Empty for no chunked container, or when nothing would be left out or stated.
inline std::vector<uint8_t> FirstChunksOnly(const uint8_t* d, size_t n, bool stateOpenSize = false)
{
    struct Form {
        size_t head, idBytes, sizeBytes, align;
        bool big;
    };
    static const uint8_t kW64[] = {'r', 'i', 'f', 'f', 0x2E, 0x91, 0xCF, 0x11, 0xA5, 0xD6, 0x28, 0xDB, 0x04, 0xC1, 0, 0};
    const auto is = [&](size_t at, const char* id) { return at + 4 <= n && std::memcmp(d + at, id, 4) == 0; };
    Form f{};
    const char* const* keep = nullptr;
    static const char* const kWav[] = {"ds64", "fmt ", "fact", "data", nullptr};
    static const char* const kIff[] = {"FVER", "COMM", "SSND", nullptr};
    static const char* const kCaf[] = {"desc", "chan", "data", nullptr};
    const bool w64 = n >= 40 && std::memcmp(d, kW64, sizeof kW64) == 0;
    if (w64)
        f = {40, 16, 8, 8, false}, keep = kWav;
    else if ((is(0, "RIFF") || is(0, "RF64") || is(0, "RIFX")) && is(8, "WAVE"))
        f = {12, 4, 4, 2, is(0, "RIFX")}, keep = kWav;
    else if (is(0, "FORM") && (is(8, "AIFF") || is(8, "AIFC")))
        f = {12, 4, 4, 2, true}, keep = kIff;
    else if (is(0, "caff"))
        f = {8, 4, 8, 1, true}, keep = kCaf;
    else
        return {};
    const auto load = [&](size_t at) {
        uint64_t v = 0;
        for (size_t i = 0; i < f.sizeBytes; ++i)
            v |= uint64_t(d[at + (f.big ? f.sizeBytes - 1 - i : i)]) << (8 * i);
        return v;
    };
    const size_t chunkHead = f.idBytes + f.sizeBytes;
    std::vector<uint8_t> out(d, d + std::min(n, f.head));
    bool kept[4] = {}, dropped = false, stated = false;
    for (size_t at = f.head; at < n;) {
        if (at + chunkHead > n) {
            out.insert(out.end(), d + at, d + n);
            break;
        }
        uint64_t said = load(at + f.idBytes);
        // An RF64's data size is its ds64 chunk's (the first chunk) where that gives one, or
        // where the chunk's own is -1.
        if (is(0, "RF64") && is(at, "data") && is(12, "ds64") && n >= 36 && LoadLE32(d + 16) >= 16) {
            const uint64_t ds64 = uint64_t(LoadLE32(d + 28)) | uint64_t(LoadLE32(d + 32)) << 32;
            if (said == 0xFFFFFFFF || ds64 != 0)
                said = ds64;
        }
        if (w64)
            said = said < chunkHead ? ~uint64_t(0) : said - chunkHead; // open: to the end
        const uint64_t left = n - at - chunkHead;
        int which = -1;
        for (int k = 0; keep[k]; ++k)
            if (std::memcmp(d + at, keep[k], 4) == 0)
                which = k;
        const bool samples = which >= 0 && keep[which + 1] == nullptr;
        // An empty sample chunk right before another is no samples: the game plays the next.
        if (samples && said == 0 && !kept[which] && left >= chunkHead &&
            std::memcmp(d + at + chunkHead, d + at, f.idBytes) == 0) {
            dropped = true;
            at += chunkHead;
            continue;
        }
        // A sample chunk of no bytes with more of the file behind it leaves its size open, in
        // Wave64 too (the game reads on from it).
        const bool open = said > left || (samples && said == 0 && left > 0);
        const bool first = which >= 0 && !kept[which];
        if (open && !first) {
            dropped = true; // and all that follows, which the game reads no more of
            break;
        }
        if (open) {
            // What follows is this chunk's, as far as any reader can tell. A sample chunk's
            // size is stated as all of it: the bytes the game reads its samples from, wherever
            // it judges they begin and end in them, and where libsndfile's own walk would take
            // damaged bytes there for a chunk and step over them.
            const size_t headAt = out.size();
            out.insert(out.end(), d + at, d + n);
            if (!stateOpenSize)
                break;
            const auto put = [&](size_t to, size_t bytes, bool big, uint64_t v) {
                for (size_t i = 0; i < bytes; ++i)
                    out[to + (big ? bytes - 1 - i : i)] = uint8_t(v >> (8 * i));
            };
            if (samples && w64) {
                put(headAt + 16, 8, false, left + chunkHead);
                stated = true;
            } else if (samples && is(0, "RF64")) {
                if (is(12, "ds64") && LoadLE32(d + 16) >= 16 && out.size() >= 36) {
                    put(headAt + 4, 4, false, 0xFFFFFFFF);
                    put(28, 8, false, left);
                    stated = true;
                }
            } else if (samples && (f.sizeBytes == 8 || left <= 0xFFFFFFFF)) {
                put(headAt + f.idBytes, f.sizeBytes, f.big, left);
                stated = true;
            }
            break;
        }
        const uint64_t padded = said + (f.align - said % f.align) % f.align;
        size_t next = size_t(at + chunkHead + std::min(padded, left));
        // A RIFF chunk of odd size whose writer left out the pad byte: the next id begins where
        // it ends (four printable bytes there, and not one byte on), as the game reads on.
        const auto printable = [&](size_t p) {
            return std::all_of(d + p, d + p + 4, [](uint8_t b) { return b >= 0x20 && b <= 0x7E; });
        };
        if (keep == kWav && !w64 && !samples && (said & 1) && at + chunkHead + said + 5 <= n &&
            printable(size_t(at + chunkHead + said)) && !printable(size_t(at + chunkHead + said + 1)))
            next = size_t(at + chunkHead + said);
        if (first) {
            kept[which] = true;
            out.insert(out.end(), d + at, d + next);
        } else {
            dropped = true;
        }
        at = next;
    }
    if (!dropped && !stated)
        return {};
    // The container's own size, where it has one, told again.
    if (w64)
        for (int i = 0; i < 8; ++i)
            out[16 + size_t(i)] = uint8_t(uint64_t(out.size()) >> (8 * i));
    else if (f.sizeBytes == 4 && !is(0, "RF64") && out.size() >= 8)
        for (int i = 0; i < 4; ++i)
            out[4 + size_t(f.big ? 3 - i : i)] = uint8_t(uint32_t(out.size() - 8) >> (8 * i));
    return out;
}

// "" when the readings agree, else what differs. For inputs a fuzzer damaged (`damaged`),
// where a size past the end or a mangled description leaves the length to each reader's
// judgement, only the samples both read are compared.
// Each difference the game's reading may have from the library's is one rule below, with
// its reason; anything else is a difference. The comparison test and the fuzzers both call
// this, so a rule holds for both.
// Whether the game's samples are a run of the library's, frame for frame, at some frame.
inline bool RunOfTheLibrarys(const Reading& game, const Reading& library)
{
    const size_t ch = size_t(game.channels), n = std::min(game.Frames(), game.compared) * ch;
    if (n == 0 || game.channels != library.channels || game.samples.size() > library.samples.size())
        return false;
    const auto same = [](float a, float b) { return a == b || std::fabs(a - b) <= 1e-5f || (std::isnan(a) && std::isnan(b)); };
    for (size_t at = 0; at + n <= library.samples.size(); at += ch) {
        size_t i = 0;
        while (i < n && same(game.samples[i], library.samples[at + i]))
            ++i;
        if (i == n)
            return true;
    }
    return false;
}

inline std::string CompareReadings(const Reading& game, const Reading& library, bool damaged)
{
    const bool libraryRead = library.read && !library.samples.empty();
    if (!libraryRead) {
        // Rule: a file the library refuses, does not finish or reads as nothing is one the
        // game refuses too (through the one refusal signal). Where the file holds a known
        // signal the comparison test checks the game's reading against it instead.
        if (!game.read)
            return {};
        // Rule: the game decodes Ogg Vorbis with vorbisfile, the format's own decoder, where
        // libsndfile's Ogg reader refuses streams vorbisfile plays (a last granule position it
        // cannot take) and knows nothing of the game's own form, a WAV header in front of the
        // stream.
        if (game.vorbisfile)
            return {};
        // Rule: the game walks a RIFF file by its chunks' own sizes; libsndfile parses inside
        // chunks it has no need of (a LIST's sub-chunks) and, lost there, says the file has no
        // data chunk. The game's data chunk is one the file holds (its id and size where the
        // walk found it).
        if (game.dataChunkAt && library.refused.find("No 'data' chunk") != std::string::npos)
            return {};
        // Rule: a file the game reads with a line of its own (a size its header left open, a
        // second format chunk, a missing pad byte) is one the game read past a fault the
        // library stops at: what it plays is its own stated reading, and said.
        if (!game.note.empty())
            return {};
        // Rule: an input a fuzzer damaged holds no known signal: where the library reads
        // nothing of it there is nothing to compare. The game showed libsndfile only a header
        // it wrote and checked itself, so the library's verdict on the input's own header
        // does not bind the game's reading.
        if (damaged)
            return {};
        return "the game plays what the library " +
               std::string(library.read ? "reads as nothing" : "refuses (" + library.refused + ")");
    }
    if (!game.read) {
        // Rule: a refusal of the game's list stands whatever the library reads; of a damaged
        // input, any refusal through the signal is safe, as nothing plays wrong.
        if (damaged || RefusalOfTheGamesList(game.refused))
            return {};
        return "the game refuses what the library reads";
    }
    // Rule: samples whose size the header left open (or gave past the file's end) end where
    // each reader judges: the game stops at a chunk it knows by its id and size behind them and
    // steps over one in front of them (and says so), where libsndfile reads such chunks' bytes
    // as samples. The game's samples are then a run of the library's, frame for frame.
    if (game.sizeOpen && game.rate == library.rate && RunOfTheLibrarys(game, library))
        return {};
    if (game.rate != library.rate || game.channels != library.channels ||
        (!damaged && game.Frames() != library.Frames()))
        return "the readings differ";
    // Rule: libsndfile's Vorbis reader starts a chained stream's first link elsewhere than
    // vorbisfile (its length is compared), and libsndfile 1.2's Wave64 reader takes the
    // extensible form's float samples for 32-bit integers (sox and ffmpeg read them as the
    // game does).
    if (game.chained || game.extensibleW64Float)
        return {};
    // Both go through libsndfile's decoders (vorbisfile's and the library's Vorbis agree to
    // rounding): the samples are the same.
    const size_t n = std::min({game.samples.size(), library.samples.size(), game.compared * size_t(game.channels)});
    for (size_t i = 0; i < n; ++i) {
        const float a = game.samples[i], b = library.samples[i];
        if (!(a == b || std::fabs(a - b) <= 1e-5f) && !(std::isnan(a) && std::isnan(b)))
            return "sample " + std::to_string(i) + " is " + std::to_string(a) + " in the game's reading and " +
                   std::to_string(b) + " in the library's";
    }
    return {};
}

// The comparison with every rule: CompareReadings, and those below for a difference left. The
// game plays the first format description and the first sample chunk and hands libsndfile
// those alone, so nothing else in the file (a second data or SSND chunk, a second fmt, COMM or
// desc, which the game names in its line, chunks of markers, lists or junk, damaged or not)
// changes its reading, where libsndfile's own walk of the file may take a later chunk or lose
// its way in one. Rule: a difference that goes
// away when the library reads the input with only the chunks the game reads
// (FirstChunksOnly, read by `libraryOf`) is one of those chunks' making.
inline std::string Compare(const Reading& game, const Reading& library, bool damaged,
                           const std::function<Reading(const std::vector<uint8_t>&)>& libraryOf,
                           const uint8_t* data, size_t size)
{
    // Rule: where the game names a later description it does not play ("its second fmt chunk
    // gives another format: the first is played"), libsndfile reads the whole file by the last
    // one: the samples are not compared, but the game plays at the rate and channels the
    // first chunks alone give the library, so that a game playing the later description fails.
    if (game.read && game.note.find("its second ") != std::string::npos) {
        const std::vector<uint8_t> first = libraryOf ? FirstChunksOnly(data, size) : std::vector<uint8_t>();
        const Reading alone = first.empty() ? library : libraryOf(first);
        if (alone.read && (alone.rate != game.rate || alone.channels != game.channels))
            return "the game plays " + Describe(game) + " where the first description gives " +
                   std::to_string(alone.channels) + " channels at " + std::to_string(alone.rate) + " Hz";
        return {};
    }
    const std::string differs = CompareReadings(game, library, damaged);
    if (differs.empty() || !libraryOf)
        return differs;
    const std::vector<uint8_t> first = FirstChunksOnly(data, size);
    if (!first.empty()) {
        const Reading alone = libraryOf(first);
        if (alone.read && CompareReadings(game, alone, damaged).empty())
            return {};
    }
    // Rule: samples whose size the header left open are the game's to find in the bytes behind
    // that header (a chunk by its id and size, a copy of the header, the first bytes that are
    // no chunk), where libsndfile takes any bytes there for a chunk and steps over them. The
    // difference goes away when the library reads all those bytes as the samples of the first
    // chunks alone: the game's samples are then a run of them.
    if (!game.sizeOpen)
        return differs;
    const std::vector<uint8_t> stated = FirstChunksOnly(data, size, true);
    if (stated.empty() || stated == first)
        return differs;
    const Reading all = libraryOf(stated);
    if (all.read && CompareReadings(game, all, damaged).empty())
        return {};
    return differs;
}

// How long the library's reader may take in wall-clock time: the CPU-time limit ends the
// library's own loops in a quarter of a second, so a reader still there after this is stuck
// outside the library's arithmetic (a blocked pipe, a stopped child). The limit ends the hang
// and names the input; it judges no reading.
constexpr int kLibraryWallSeconds = 20;

// Whether a reader past its wall-clock limit is still running or waiting for a core: on a
// busy machine it is starved, not stuck, and its CPU-time limit ends it if it loops. Only one
// that sleeps or is stopped past the limit is hung, so no verdict rests on the machine's load.
inline bool StillRunnable(pid_t pid)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/stat", int(pid));
    FILE* f = std::fopen(path, "r");
    if (!f)
        return false;
    char stat[512] = {};
    const size_t n = std::fread(stat, 1, sizeof stat - 1, f);
    std::fclose(f);
    // "pid (name) S ...": the name may hold anything, the state follows its last ')'.
    const char* close = std::strrchr(stat, ')');
    return n > 0 && close && close[1] == ' ' && close[2] == 'R';
}

// libsndfile's own reading of the whole input, in a child with little CPU time (the
// library's walk of some damaged files never returns). Not read: "refused" with the reason.
// `*hung` is set when the wall-clock limit had to end the child.
inline Reading LibraryReadingInChild(const uint8_t* data, size_t size, bool* hung = nullptr)
{
    Reading r;
    int out[2];
    if (pipe(out) != 0) {
        r.refused = "no pipe";
        return r;
    }
    const pid_t pid = fork();
    if (pid == 0) {
        close(out[0]);
        // A quarter of a second of CPU time reads any input many times over.
        const itimerval limit{{0, 0}, {0, 250000}};
        setitimer(ITIMER_VIRTUAL, &limit, nullptr);
        child::View view{data, sf_count_t(size), 0};
        SF_VIRTUAL_IO io{child::ViewLength, child::ViewSeek, child::ViewRead, child::ViewWrite,
                         child::ViewTell};
        SF_INFO info{};
        SNDFILE* f = sf_open_virtual(&io, SFM_READ, &info, &view);
        std::string text;
        std::vector<float> all;
        if (!f || info.channels <= 0 || info.channels > 1024) {
            text = "refused\n";
        } else {
            std::vector<float> block(size_t(info.channels) * 4096);
            for (sf_count_t n; all.size() < (size_t(64) << 20) && (n = sf_readf_float(f, block.data(), 4096)) > 0;)
                all.insert(all.end(), block.begin(), block.begin() + n * info.channels);
            text = "read " + std::to_string(info.samplerate) + " " + std::to_string(info.channels) + " " +
                   std::to_string(all.size() / size_t(info.channels)) + "\n";
        }
        child::WriteAll(out[1], text.data(), text.size());
        child::WriteAll(out[1], all.data(), all.size() * sizeof(float));
        _exit(0);
    }
    close(out[1]);
    std::string bytes;
    bool timedOut = false;
    if (pid > 0) {
        timeval start;
        gettimeofday(&start, nullptr);
        for (;;) {
            timeval now;
            gettimeofday(&now, nullptr);
            const long spent = (now.tv_sec - start.tv_sec) * 1000 + (now.tv_usec - start.tv_usec) / 1000;
            const long left = kLibraryWallSeconds * 1000L - spent;
            if (left <= 0 && StillRunnable(pid)) {
                start = now;
                continue;
            }
            if (left <= 0) {
                timedOut = true;
                break;
            }
            pollfd p{out[0], POLLIN, 0};
            const int ready = poll(&p, 1, int(left));
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready <= 0)
                continue;
            char block[65536];
            const ssize_t n = read(out[0], block, sizeof block);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            bytes.append(block, size_t(n));
        }
        if (timedOut)
            kill(pid, SIGKILL);
    }
    close(out[0]);
    int status = 0;
    if (hung)
        *hung = timedOut;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || timedOut || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        r.refused = timedOut ? "the library's reader did not finish within " + std::to_string(kLibraryWallSeconds) +
                                   " s of wall-clock time"
                             : "the library did not return";
        return r;
    }
    return ParseLibraryReading(bytes);
}

} // namespace soundoracle

// The replay driver's name for the input it runs (none under libFuzzer, which writes an input
// that aborts to a file of its own and names that).
extern "C" __attribute__((weak)) const char* GvReplayInputName();

namespace soundoracle {

// The fuzzers' check: every input under libFuzzer and in a replay of kept inputs alone
// (GV_FUZZ_FOUND, set by the found inputs' test), every fortieth in the replay of a corpus and
// its mutations (the test command's), as a child costs some milliseconds. The count starts at
// 1 so that a few inputs alone (tests/fuzz's) are not compared: the comparison's own probe
// would reach the container readers for them. A difference aborts, naming both readings; so
// does a library reader the wall-clock limit ended, naming the input.
inline void CompareSomeInputWithLibrary(const uint8_t* data, size_t size)
{
#ifdef GV_LIBFUZZER
    constexpr unsigned kCompareEvery = 1;
#else
    static const unsigned kCompareEvery = std::getenv("GV_FUZZ_FOUND") ? 1 : 40;
#endif
    static unsigned inputs = 0;
    if (++inputs % kCompareEvery != 0)
        return;
    const Reading game = GameReading(data, size);
    if (!NeedsLibrary(game))
        return;
    bool hung = false;
    const Reading library = LibraryReadingInChild(data, size, &hung);
    const char* name = GvReplayInputName ? GvReplayInputName() : nullptr;
    const std::string input = name && *name ? std::string(name) : "this input (" + std::to_string(size) + " bytes)";
    if (hung) {
        std::fprintf(stderr, "%s: %s: it was ended\n", input.c_str(), library.refused.c_str());
        std::abort();
    }
    const auto libraryOf = [](const std::vector<uint8_t>& bytes) {
        return LibraryReadingInChild(bytes.data(), bytes.size());
    };
    if (const std::string differs = Compare(game, library, true, libraryOf, data, size); !differs.empty()) {
        std::fprintf(stderr, "%s: %s: the game's reading: %s; libsndfile's: %s\n", input.c_str(), differs.c_str(),
                     Describe(game).c_str(), Describe(library).c_str());
        std::abort();
    }
}


} // namespace soundoracle
