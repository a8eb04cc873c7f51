#pragma once
// The game's reading of a sound file beside libsndfile's own reading of it: the same frames, or
// a refusal the library cannot dispute. Shared by the corpus comparison (tests/sound) and the
// sound fuzzers, which take the library's reading from a child each.
#include <sndfile.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
    bool chained = false;
    bool extensibleW64Float = false; // a Wave64 of the extensible form's float samples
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
    if (info.encoding == "GSM 6.10")
        r.compared = size_t(info.bytes / 65 * 320);
    r.chained = info.links > 1;
    if (info.opened)
        if (const auto* w = dynamic_cast<const snd::WavLayout*>(info.opened->layout.get())) {
            r.extensibleW64Float = w->kind == "Wave64" && w->tag == 0xFFFE && info.encoding.find("float") != std::string::npos;
            if ((w->tag == 2 || w->tag == 0x11) && w->blockAlign && w->fmt.size() >= 20 && !w->bigEndian)
                r.compared = size_t(w->dataBytes / w->blockAlign) * LoadLE16(w->fmt.data() + 18);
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

// "" when the readings agree, else what differs. For inputs a fuzzer damaged (`damaged`), where
// a size past the end or a mangled description leaves the length to each reader's judgement,
// only the samples both read are compared, and a refusal disputes nothing.
inline std::string Compare(const Reading& game, const Reading& library, bool damaged = false)
{
    // The library failing, not returning or reading nothing disputes nothing.
    if (!library.read || library.samples.empty())
        return {};
    if (!game.read)
        return damaged || RefusalOfTheGamesList(game.refused) ? std::string() : "the game refuses what the library reads";
    // The first format description is played where the library takes the last: the game says
    // so in its line.
    if (game.note.find("its second ") != std::string::npos)
        return {};
    if (game.rate != library.rate || game.channels != library.channels ||
        (!damaged && game.Frames() != library.Frames()))
        return "the readings differ";
    // libsndfile's Vorbis reader starts a chained stream's first link elsewhere than vorbisfile
    // (its length is compared), and libsndfile 1.2's Wave64 reader takes the extensible form's
    // float samples for 32-bit integers (sox and ffmpeg read them as the game does).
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

// libsndfile's own reading of the whole input, in a child with little CPU time (the
// library's walk of some damaged files never returns). Not read: "refused" with the reason.
inline Reading LibraryReadingInChild(const uint8_t* data, size_t size)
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
    char block[65536];
    for (ssize_t n; pid > 0 && (n = read(out[0], block, sizeof block)) > 0;)
        bytes.append(block, size_t(n));
    close(out[0]);
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        r.refused = "the library did not return";
        return r;
    }
    return ParseLibraryReading(bytes);
}

// The fuzzers' check: every input under libFuzzer, every fortieth in the replay of a corpus and
// its mutations (the test command's), as a child costs some milliseconds. The count starts at 1
// so that a few inputs alone (tests/fuzz's) are not compared: the comparison's own probe would
// reach the container readers for them. A difference aborts, naming both readings.
inline void CompareSomeInputWithLibrary(const uint8_t* data, size_t size)
{
#ifdef GV_LIBFUZZER
    constexpr unsigned kCompareEvery = 1;
#else
    constexpr unsigned kCompareEvery = 40;
#endif
    static unsigned inputs = 0;
    if (++inputs % kCompareEvery != 0)
        return;
    const Reading game = GameReading(data, size);
    if (!NeedsLibrary(game))
        return;
    const Reading library = LibraryReadingInChild(data, size);
    if (const std::string differs = Compare(game, library, true); !differs.empty()) {
        std::fprintf(stderr, "%s: the game's reading: %s; libsndfile's: %s\n", differs.c_str(), Describe(game).c_str(),
                     Describe(library).c_str());
        std::abort();
    }
}

} // namespace soundoracle
