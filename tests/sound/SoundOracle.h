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

// The comparison's rules as data: each as narrow as what a player hears allows, so that a test
// can widen one and see the reading it guards against pass.
struct Rules {
    // How far a channel's tone may lie from the known signal's level: GSM 6.10, the coarsest
    // coding here, codes it 1.1 dB low.
    double levelToleranceDb = 1.5;
    // Where the header left the samples' size open, the library's frames the game does not
    // play must be bytes the comparison's own walk accounts for (OpenSizeRunAccountedFor);
    // widened, any run of the library's frames passes however short.
    bool openSizeRunAnyLength = false;
    // A line the game said excuses a reading the library cannot make only where no known
    // signal judges it; widened, the line excuses any samples.
    bool aLineExcusesAnySamples = false;
};
inline constexpr Rules kRules{};

// The signal a file the test writes holds: 0.1 s of a sine at half of full scale, 1000 Hz in
// the first channel and 1500 Hz in the second (so that channels heard in another order show).
struct Known {
    int rate = 0, channels = 0; // 0 channels: a file of no known signal
    size_t Frames() const { return size_t(rate) / 10; }
};
constexpr double kToneHz[2] = {1000, 1500};
constexpr double kToneAmplitude = 0.5;
// Below this share of a channel's energy its tone is not what the reading holds: noise, a
// header read as samples, another channel's tone. Measured over every shape sox and ffmpeg
// write: the readings that hold the signal give 0.95 and more (GSM 6.10 the lowest; PCM 0.9998
// and more); noise read from a misplaced header gives 0.001, and a channel's share of the
// other channel's tone is 0.0005 at most.
constexpr double kToneShare = 0.9;

// "" when the reading holds the known signal over its length: its rate and channels, each
// channel's tone at its level. With `tail`, also what follows the signal: a block coding's
// encoder fills the signal's last block and may add one (sox's GSM 6.10 does), and a Wave64
// writer may count its 8-byte alignment into the data's stated size (ffmpeg does): those
// frames may hold anything. Past them nothing is heard (-40 dB): a pad byte read as a sample
// is a click there.
inline std::string KnownSignalDiffers(const Reading& r, const Known& k, bool tail, const Rules& rules = kRules)
{
    if (!r.read)
        return "refused (" + r.refused + ")";
    if (r.rate != k.rate || r.channels != k.channels)
        return "read as " + std::to_string(r.channels) + " channels at " + std::to_string(r.rate) + " Hz, where it holds " +
               std::to_string(k.channels) + " at " + std::to_string(k.rate) + " Hz";
    if (r.Frames() < k.Frames())
        return "read as " + std::to_string(r.Frames()) + " frames, where it holds " + std::to_string(k.Frames());
    for (int ch = 0; ch < k.channels; ++ch) {
        const ToneFit fit = FitTone(r, ch, kToneHz[ch], 0, k.Frames());
        char what[160];
        if (fit.share < kToneShare) {
            std::snprintf(what, sizeof what, "channel %d holds %.0f%% of its %.0f Hz tone (the rest is noise or another tone)",
                          ch, 100 * fit.share, kToneHz[ch]);
            return what;
        }
        const double db = 20 * std::log10(std::max(fit.amplitude, 1e-9) / kToneAmplitude);
        if (!(std::fabs(db) <= rules.levelToleranceDb)) {
            std::snprintf(what, sizeof what, "channel %d holds its %.0f Hz tone at %+.1f dB", ch, kToneHz[ch], db);
            return what;
        }
        if (!tail)
            continue;
        const size_t encoded = 2 * r.blockFrames + r.alignedFrames;
        double after = 0;
        for (size_t i = k.Frames() + encoded; i < r.Frames(); ++i) {
            const double x = std::fabs(r.samples[i * size_t(r.channels) + size_t(ch)]);
            after = std::isnan(x) ? 1e3 : std::max(after, x);
        }
        if (!(after <= kToneAmplitude / 100)) {
            std::snprintf(what, sizeof what, "channel %d holds sound (peak %.3f) in the %zu frames after its tone", ch,
                          after, r.Frames() - k.Frames());
            return what;
        }
    }
    return {};
}

// Whether the library's reading of a file of a known signal is that signal's: one that is not
// (another rate or channel count, or noise in a channel by its tone's share of the energy) is
// a reading the library abstains from as surely as a refusal.
inline bool LibraryHeardTheSignal(const Reading& library, const Known& k)
{
    if (!library.read || library.rate != k.rate || library.channels != k.channels)
        return false;
    for (int ch = 0; ch < k.channels; ++ch)
        if (FitTone(library, ch, kToneHz[ch], 0, k.Frames()).share < kToneShare)
            return false;
    return true;
}

// The comparison's own reading of a chunked container: by the sizes its chunks state and the
// form's own rules alone (id and size widths, byte order, alignment, an RF64's ds64, a
// Wave64's sizes that count their own head, a size of all ones or past the end left open),
// never a guess at what a writer meant.
struct ContainerForm {
    size_t head = 0, idBytes = 4, sizeBytes = 4, align = 2;
    bool big = false, w64 = false, rf64 = false, caf = false, iff = false;
    size_t ChunkHead() const { return idBytes + sizeBytes; }
};

inline bool FormOf(const uint8_t* d, size_t n, ContainerForm& f)
{
    static const uint8_t kW64[] = {'r', 'i', 'f', 'f', 0x2E, 0x91, 0xCF, 0x11, 0xA5, 0xD6, 0x28, 0xDB, 0x04, 0xC1, 0, 0};
    const auto is = [&](size_t at, const char* id) { return at + 4 <= n && std::memcmp(d + at, id, 4) == 0; };
    f = ContainerForm{};
    if (n >= 40 && std::memcmp(d, kW64, sizeof kW64) == 0)
        f.head = 40, f.idBytes = 16, f.sizeBytes = 8, f.align = 8, f.w64 = true;
    else if ((is(0, "RIFF") || is(0, "RF64") || is(0, "RIFX")) && is(8, "WAVE"))
        f.head = 12, f.big = is(0, "RIFX"), f.rf64 = is(0, "RF64");
    else if (is(0, "FORM") && (is(8, "AIFF") || is(8, "AIFC")))
        f.head = 12, f.big = true, f.iff = true;
    else if (is(0, "caff"))
        f.head = 8, f.sizeBytes = 8, f.align = 1, f.big = true, f.caf = true;
    else
        return false;
    return true;
}

inline uint64_t LoadSized(const uint8_t* p, size_t bytes, bool big)
{
    uint64_t v = 0;
    for (size_t i = 0; i < bytes; ++i)
        v |= uint64_t(p[big ? bytes - 1 - i : i]) << (8 * i);
    return v;
}

// A chunk's body as its size states it (an RF64's data chunk by its ds64), UINT64_MAX where
// the size is left open.
inline uint64_t StatedBody(const uint8_t* d, size_t n, const ContainerForm& f, size_t at)
{
    uint64_t said = LoadSized(d + at + f.idBytes, f.sizeBytes, f.big);
    if (f.rf64 && std::memcmp(d + at, "data", 4) == 0 && n >= 36 && std::memcmp(d + 12, "ds64", 4) == 0 &&
        LoadLE32(d + 16) >= 16) {
        const uint64_t ds64 = uint64_t(LoadLE32(d + 28)) | uint64_t(LoadLE32(d + 32)) << 32;
        if (said == 0xFFFFFFFF || ds64 != 0)
            said = ds64;
    }
    if (f.w64) {
        if (said < f.ChunkHead())
            return UINT64_MAX;
        said -= f.ChunkHead();
    } else if ((f.sizeBytes == 4 && said == 0xFFFFFFFF) || (f.sizeBytes == 8 && said == UINT64_MAX)) {
        return UINT64_MAX;
    }
    // An SSND's or a CAF data chunk's size below its own fields (offset and block size, edit
    // count) states nothing: a writer that could not seek back left it so.
    if ((f.iff && said < 8 && std::memcmp(d + at, "SSND", 4) == 0) || (f.caf && said < 4 && std::memcmp(d + at, "data", 4) == 0))
        return UINT64_MAX;
    // A WAV or Wave64 data chunk stated empty with more of the file behind it states nothing
    // either: streaming writers leave 0 there (an empty chunk that ends the file stays empty).
    if (!f.iff && !f.caf && said == 0 && std::memcmp(d + at, "data", 4) == 0 && at + f.ChunkHead() < n)
        return UINT64_MAX;
    return said;
}

// Whether the bytes [from, to) are whole chunks by their own stated sizes: the last unpadded
// at `to`, or, with `samples` bytes played from `to` on, a chunk's head whose body begins there
// and holds them (its size open or at least theirs). Linear: each step passes a chunk's head
// at least.
inline bool ChunksByStatedSizes(const uint8_t* d, size_t n, const ContainerForm& f, size_t from, size_t to,
                                size_t samples = 0)
{
    for (size_t at = from; at < to;) {
        if (at + f.ChunkHead() > to)
            return false;
        if (at + f.ChunkHead() == to)
            return samples > 0 ? StatedBody(d, n, f, at) >= samples : StatedBody(d, n, f, at) == 0;
        const uint64_t body = StatedBody(d, n, f, at), room = to - at - f.ChunkHead();
        if (body > room)
            return false;
        const uint64_t padded = body + (f.align - body % f.align) % f.align;
        if (padded > room)
            return body == room;
        at += f.ChunkHead() + size_t(padded);
    }
    return true;
}

// The comparison's walk of a container: where its first sample chunk's samples begin, whether
// their size was left open (or runs past the end), the bytes of a frame where the first format
// description gives them (linear PCM, float, A-law, u-law; 0 for a coding of blocks), and the
// input with only the chunks a player reads: the container's head, the first format
// description (with the first CAF channel layout, WAV fact and RF64 ds64) and the first sample
// chunk, to the samples' stated end (with `stateOpenSize`, an open size stated as the bytes
// that follow). `first` is empty where nothing would be left out or stated.
struct PlainWalk {
    ContainerForm form;
    size_t samplesAt = 0; // 0: no sample chunk
    bool open = false;
    size_t frameBytes = 0;
    std::vector<uint8_t> first;
};

inline size_t FrameBytesOf(const uint8_t* body, uint64_t bytes, const ContainerForm& f)
{
    if (f.iff && bytes >= 18) {
        const size_t channels = LoadBE16(body), bits = LoadBE16(body + 6);
        size_t sample = (bits + 7) / 8;
        if (bytes >= 22) {
            const std::string c(reinterpret_cast<const char*>(body + 18), 4);
            if (c == "fl32" || c == "FL32" || c == "in32")
                sample = 4;
            else if (c == "fl64" || c == "FL64")
                sample = 8;
            else if (c == "alaw" || c == "ulaw" || c == "ALAW" || c == "ULAW")
                sample = 1;
            else if (c == "in24")
                sample = 3;
            else if (c != "NONE" && c != "sowt" && c != "twos" && c != "raw ")
                return 0;
        }
        return channels * sample;
    }
    if (f.caf && bytes >= 32)
        return LoadBE32(body + 20) == 1 ? LoadBE32(body + 16) : 0;
    if (!f.iff && !f.caf && bytes >= 16) {
        uint16_t tag = uint16_t(LoadSized(body, 2, f.big));
        if (tag == 0xFFFE && bytes >= 26)
            tag = uint16_t(LoadSized(body + 24, 2, f.big));
        const size_t blockAlign = size_t(LoadSized(body + 12, 2, f.big));
        return tag == 1 || tag == 3 || tag == 6 || tag == 7 ? blockAlign : 0;
    }
    return 0;
}

inline PlainWalk WalkByStatedSizes(const uint8_t* d, size_t n, bool stateOpenSize = false)
{
    PlainWalk w;
    ContainerForm& f = w.form;
    if (!FormOf(d, n, f))
        return w;
    static const char* const kWav[] = {"ds64", "fmt ", "fact", "data", nullptr};
    static const char* const kIff[] = {"FVER", "COMM", "SSND", nullptr};
    static const char* const kCaf[] = {"desc", "chan", "data", nullptr};
    const char* const* keep = f.iff ? kIff : f.caf ? kCaf : kWav;
    std::vector<uint8_t> out(d, d + std::min(n, f.head));
    bool kept[4] = {}, dropped = false, stated = false;
    // An SSND's samples follow its offset field and block size (and the offset), a CAF data
    // chunk's its edit count, whatever size the chunk states.
    const auto samplesAt = [&](size_t at) {
        const size_t body = at + f.ChunkHead();
        if (f.iff)
            return body + 8 <= n ? std::min(n, body + 8 + size_t(LoadBE32(d + body))) : n;
        return std::min(n, body + (f.caf ? 4 : 0));
    };
    for (size_t at = f.head; at < n;) {
        if (at + f.ChunkHead() > n) {
            out.insert(out.end(), d + at, d + n);
            break;
        }
        int which = -1;
        for (int k = 0; keep[k]; ++k)
            if (std::memcmp(d + at, keep[k], 4) == 0)
                which = k;
        const bool samples = which >= 0 && keep[which + 1] == nullptr;
        const uint64_t body = StatedBody(d, n, f, at), left = n - at - f.ChunkHead();
        const bool first = which >= 0 && !kept[which];
        if (first && which == 1 && body <= left)
            w.frameBytes = FrameBytesOf(d + at + f.ChunkHead(), body, f);
        if (body > left) {
            // Open, or past the end: the samples run to the end; any other chunk there is cut.
            if (!(samples && first)) {
                dropped = true;
                break;
            }
            w.open = true;
            w.samplesAt = samplesAt(at);
            const size_t headAt = out.size();
            out.insert(out.end(), d + at, d + n);
            if (stateOpenSize) {
                const auto put = [&](size_t to, size_t bytes, bool big, uint64_t v) {
                    for (size_t i = 0; i < bytes; ++i)
                        out[to + (big ? bytes - 1 - i : i)] = uint8_t(v >> (8 * i));
                };
                if (f.w64)
                    put(headAt + 16, 8, false, left + f.ChunkHead()), stated = true;
                else if (f.rf64 && out.size() >= 36 && std::memcmp(d + 12, "ds64", 4) == 0)
                    put(headAt + 4, 4, false, 0xFFFFFFFF), put(28, 8, false, left), stated = true;
                else if (!f.rf64 && (f.sizeBytes == 8 || left < 0xFFFFFFFF))
                    put(headAt + f.idBytes, f.sizeBytes, f.big, left), stated = true;
            }
            break;
        }
        size_t next = at + f.ChunkHead() + size_t(std::min(body + (f.align - body % f.align) % f.align, left));
        // Rule: some writers leave out the pad byte behind a chunk of odd size (the game says
        // it): where the padded place begins no chunk the walk keeps and the unpadded one
        // does, the next chunk is at the unpadded place.
        const auto keeps = [&](size_t p) {
            for (int k = 0; keep[k]; ++k)
                if (p + 4 <= n && std::memcmp(d + p, keep[k], 4) == 0)
                    return true;
            return false;
        };
        const size_t unpadded = at + f.ChunkHead() + size_t(std::min(body, left));
        if (unpadded < next && !keeps(next) && keeps(unpadded))
            next = unpadded;
        if (first) {
            kept[which] = true;
            if (samples && w.samplesAt == 0)
                w.samplesAt = samplesAt(at);
            out.insert(out.end(), d + at, d + next);
        } else {
            dropped = true;
        }
        at = next;
    }
    if (!dropped && !stated)
        return w;
    // The container's own size, where it has one, told again.
    if (f.w64)
        for (int i = 0; i < 8; ++i)
            out[16 + size_t(i)] = uint8_t(uint64_t(out.size()) >> (8 * i));
    else if (f.sizeBytes == 4 && !f.rf64 && out.size() >= 8)
        for (int i = 0; i < 4; ++i)
            out[4 + size_t(f.big ? 3 - i : i)] = uint8_t(uint32_t(out.size() - 8) >> (8 * i));
    w.first = std::move(out);
    return w;
}

// Where the game's samples are a run of the library's, frame for frame: the library's frame
// the run begins at (SIZE_MAX for none).
inline size_t RunInTheLibrarys(const Reading& game, const Reading& library)
{
    const size_t ch = size_t(game.channels), n = std::min(game.Frames(), game.compared) * ch;
    if (n == 0 || game.channels != library.channels || game.samples.size() > library.samples.size())
        return SIZE_MAX;
    const auto same = [](float a, float b) { return a == b || std::fabs(a - b) <= 1e-5f || (std::isnan(a) && std::isnan(b)); };
    for (size_t at = 0; at + n <= library.samples.size(); at += ch) {
        size_t i = 0;
        while (i < n && same(game.samples[i], library.samples[at + i]))
            ++i;
        if (i == n)
            return at / ch;
    }
    return SIZE_MAX;
}

// Rule: samples whose size the header left open (by the comparison's walk too) end where each reader judges: the game steps
// over what it knows in front of them and stops at what it knows behind them, where the
// library reads every byte to the end as samples. The game's samples are a run of the
// library's, and the library's frames on either side of that run are bytes the comparison's
// own walk accounts for: chunks by their own stated sizes (in front, the last may be the head
// of the chunk whose samples the game plays), a copy of the file's header no longer than the
// header itself (a writer that cannot seek back writes one), or behind, less than the
// container's alignment (a pad byte). `bytes` is what the library read.
inline bool OpenSizeRunAccountedFor(const Reading& game, const Reading& library, size_t at, const uint8_t* d, size_t n)
{
    const size_t frames = game.Frames();
    if (at + frames > library.Frames())
        return false;
    if (at == 0 && at + frames == library.Frames())
        return true;
    const PlainWalk w = WalkByStatedSizes(d, n);
    const size_t fb = w.frameBytes;
    if (!w.open || w.samplesAt == 0 || fb == 0 || w.samplesAt + library.Frames() * fb > n)
        return false;
    const size_t start = w.samplesAt + at * fb, end = start + frames * fb;
    const size_t id = w.form.w64 ? 16 : 4;
    const auto headerCopy = [&](size_t from, size_t to) {
        return to - from <= w.samplesAt && from + id <= n && std::memcmp(d + from, d, id) == 0;
    };
    const bool front =
        at == 0 || headerCopy(w.samplesAt, start) || ChunksByStatedSizes(d, n, w.form, w.samplesAt, start, end - start);
    const size_t behind = n - end;
    const bool back = behind < std::max(fb, w.form.align) || headerCopy(end, n) || ChunksByStatedSizes(d, n, w.form, end, n);
    return front && back;
}

// "" when the readings agree, else what differs. For inputs a fuzzer damaged (`damaged`),
// where a size past the end or a mangled description leaves the length to each reader's
// judgement, only the samples both read are compared. `bytes` is the input the library read.
// Each difference the game's reading may have from the library's is one rule below, with
// its reason; anything else is a difference. The comparison test and the fuzzers both call
// this, so a rule holds for both.
inline std::string CompareReadings(const Reading& game, const Reading& library, bool damaged, const Rules& rules,
                                   const uint8_t* bytes, size_t size)
{
    const bool libraryRead = library.read && !library.samples.empty();
    if (!libraryRead) {
        // Rule: a file the library refuses, does not finish or reads as nothing is one the
        // game refuses too (through the one refusal signal). Where the file holds a known
        // signal the game's reading is judged by it instead (Compare).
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
        // library stops at: what it plays is its own stated reading, and said. Compare has
        // first given the library the file's first chunks alone, and a known signal judges
        // the samples whatever is said.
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
    if (game.sizeOpen && game.rate == library.rate) {
        const size_t at = RunInTheLibrarys(game, library);
        if (at != SIZE_MAX && (rules.openSizeRunAnyLength || OpenSizeRunAccountedFor(game, library, at, bytes, size)))
            return {};
    }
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

// The comparison with every rule. A file of a known signal (`known`) is judged by it first:
// the game's reading must hold it whatever the library reads or the game says, and where the
// library does not hear it, the signal alone judges. Then CompareReadings, and those below for
// a difference left. The game plays the first format description and the first sample chunk
// and hands libsndfile those alone, so nothing else in the file (a second data or SSND chunk,
// a second fmt, COMM or desc, which the game names in its line, chunks of markers, lists or
// junk, damaged or not) changes its reading, where libsndfile's own walk of the file may take a
// later chunk or lose its way in one. Rule: a difference that goes away when the library reads
// the input with only those chunks (the comparison's own walk, WalkByStatedSizes, read by
// `libraryOf`) is one of those chunks' making.
inline std::string Compare(const Reading& game, const Reading& library, const Known& known, const Rules& rules,
                           bool damaged, const std::function<Reading(const std::vector<uint8_t>&)>& libraryOf,
                           const uint8_t* data, size_t size)
{
    const bool libraryRead = library.read && !library.samples.empty();
    if (rules.aLineExcusesAnySamples && game.read && !game.note.empty() && !libraryRead)
        return {};
    if (known.channels) {
        if (game.read)
            if (const std::string d = KnownSignalDiffers(game, known, true, rules); !d.empty())
                return "the game's reading is not the signal the file holds: " + d;
        if (!LibraryHeardTheSignal(library, known))
            return {};
    }
    const PlainWalk walk = libraryOf ? WalkByStatedSizes(data, size) : PlainWalk();
    // Rule: where the game names a later description it does not play ("its second fmt chunk
    // gives another format: the first is played"), libsndfile reads the whole file by the last
    // one: the samples are not compared, but the game plays at the rate and channels the
    // first chunks alone give the library, so that a game playing the later description fails.
    if (game.read && game.note.find("its second ") != std::string::npos) {
        const Reading alone = walk.first.empty() ? library : libraryOf(walk.first);
        if (alone.read && (alone.rate != game.rate || alone.channels != game.channels))
            return "the game plays " + Describe(game) + " where the first description gives " +
                   std::to_string(alone.channels) + " channels at " + std::to_string(alone.rate) + " Hz";
        return {};
    }
    // Where the library reads nothing and the game said a line, the first chunks alone judge
    // the game's reading where the library reads them.
    std::string differs;
    if (!libraryRead && game.read && !game.note.empty() && !walk.first.empty()) {
        const Reading alone = libraryOf(walk.first);
        if (alone.read && !alone.samples.empty())
            return CompareReadings(game, alone, damaged, rules, walk.first.data(), walk.first.size());
    }
    differs = CompareReadings(game, library, damaged, rules, data, size);
    if (differs.empty() || !libraryOf)
        return differs;
    if (!walk.first.empty()) {
        const Reading alone = libraryOf(walk.first);
        if (alone.read && CompareReadings(game, alone, damaged, rules, walk.first.data(), walk.first.size()).empty())
            return {};
    }
    // Rule: samples whose size the header left open are the game's to find in the bytes behind
    // that header, where libsndfile takes any bytes there for a chunk and steps over them. The
    // difference goes away when the library reads all those bytes as the samples of the first
    // chunks alone, the game's samples a run of them that OpenSizeRunAccountedFor bounds.
    if (game.sizeOpen) {
        const PlainWalk stated = WalkByStatedSizes(data, size, true);
        if (!stated.first.empty() && stated.first != walk.first) {
            const Reading all = libraryOf(stated.first);
            if (all.read && CompareReadings(game, all, damaged, rules, stated.first.data(), stated.first.size()).empty())
                return {};
        }
    }
    // Rule: where the readings differ, a known signal decides: the game's reading holds it
    // whole where the library read something else as well (sox's header copy behind the
    // samples of a Wave64 through a pipe).
    if (known.channels && !KnownSignalDiffers(library, known, true, rules).empty())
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
    const std::string differs = Compare(game, library, Known{}, kRules, true, libraryOf, data, size);
    if (!differs.empty()) {
        std::fprintf(stderr, "%s: %s: the game's reading: %s; libsndfile's: %s\n", input.c_str(), differs.c_str(),
                     Describe(game).c_str(), Describe(library).c_str());
        std::abort();
    }
}


} // namespace soundoracle
