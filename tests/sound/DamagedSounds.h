#pragma once
// Sound files damaged as a faulty tool or a broken copy leaves them, each with the reason the
// game gives for it (after "Sound <name>: "), from the corpus (tests/sound/corpus).
#include <cmath>
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "sound/engine/SndWavReader.h"
#include "tests/sound/SoundFiles.h"
#include "tests/sound/ToneMeasure.h"

namespace soundtest {

struct DamagedSound {
    const char* what;
    std::vector<uint8_t> bytes;
    bool wav; // a WAV-like file (else an Ogg one), for the name it is given
    const char* reason;
};

// Files cut before their first whole frame (or ima4 packet), in each container, and an Ogg
// Vorbis stream cut where its first audio page begins: the headers promise samples the file
// does not hold.
inline std::vector<DamagedSound> CutSounds()
{
    const auto cut = [](std::vector<uint8_t> v, size_t n) {
        v.resize(n);
        return v;
    };
    const auto be16 = [](std::vector<uint8_t>& v, size_t at, uint16_t x) {
        v[at] = uint8_t(x >> 8);
        v[at + 1] = uint8_t(x);
    };
    // Each as two channels of 16 bits, its frames 4 bytes: 2 bytes are no whole frame.
    const std::vector<uint8_t> wav = WavImage(2, 22050, Sine(2205, 2, 22050, 1000)); // samples at 44
    std::vector<uint8_t> aiff = CorpusFile("tone1k_22050_mono_aiff.wav");            // COMM's body at 54, samples at 88
    be16(aiff, 54, 2);
    std::vector<uint8_t> caf = CorpusFile("tone1k_22050_mono_caf.wav"); // desc's body at 20, samples at 92
    caf[39] = 4;                                                        // bytes a packet
    caf[47] = 2;                                                        // channels
    std::vector<uint8_t> w64 = CorpusFile("tone1k_22050_mono_w64.wav"); // fmt's body at 64, samples at 104
    PutU16(w64, 66, 2);
    PutU32(w64, 72, 22050 * 4);
    PutU16(w64, 76, 4);
    // An AIFF-C of IMA ADPCM: packets of 34 bytes (64 samples) a channel, two stated, 20 bytes
    // of the first there.
    std::vector<uint8_t> ima4 = {'F', 'O', 'R', 'M', 0, 0, 0, 0, 'A', 'I', 'F', 'C', 'F', 'V', 'E', 'R', 0, 0, 0, 4,
                                 0xA2, 0x80, 0x51, 0x40, 'C', 'O', 'M', 'M', 0, 0, 0, 24, 0, 1, 0, 0, 0, 128, 0, 16,
                                 0x40, 0x0D, 0xAC, 0x44, 0, 0, 0, 0, 0, 0, 'i', 'm', 'a', '4', 0, 0,
                                 'S', 'S', 'N', 'D', 0, 0, 0, 8 + 68, 0, 0, 0, 0, 0, 0, 0, 0};
    ima4.resize(ima4.size() + 20, 0x11);
    PutU32(ima4, 4, 0); // the FORM's size is left as a writer cut short left it
    // The Ogg tone's pages: its two of headers end at 3424, where its audio page begins.
    const std::vector<uint8_t> ogg = CorpusFile("tone1k_22050_mono.ogg");
    return {
        {"a WAV cut after its header", cut(wav, 44), true,
         "its header gives its samples 8820 bytes, but the file is cut short where they begin, before their "
         "first sample frame of 4 bytes: it cannot be played"},
        {"a WAV cut 2 bytes into its samples", cut(wav, 46), true,
         "its header gives its samples 8820 bytes, but the file is cut short 2 bytes into them, before their "
         "first whole sample frame of 4 bytes: it cannot be played"},
        {"an AIFF cut after its header", cut(aiff, 88), true,
         "its header gives its samples 4410 bytes, but the file is cut short where they begin, before their "
         "first sample frame of 4 bytes: it cannot be played"},
        {"an AIFF cut 2 bytes into its samples", cut(aiff, 90), true,
         "its header gives its samples 4410 bytes, but the file is cut short 2 bytes into them, before their "
         "first whole sample frame of 4 bytes: it cannot be played"},
        {"a CAF cut after its header", cut(caf, 92), true,
         "its header gives its samples 4410 bytes, but the file is cut short where they begin, before their "
         "first sample frame of 4 bytes: it cannot be played"},
        {"a CAF cut 2 bytes into its samples", cut(caf, 94), true,
         "its header gives its samples 4410 bytes, but the file is cut short 2 bytes into them, before their "
         "first whole sample frame of 4 bytes: it cannot be played"},
        {"a Wave64 cut after its header", cut(w64, 104), true,
         "its header gives its samples 4410 bytes, but the file is cut short where they begin, before their "
         "first sample frame of 4 bytes: it cannot be played"},
        {"a Wave64 cut 2 bytes into its samples", cut(w64, 106), true,
         "its header gives its samples 4410 bytes, but the file is cut short 2 bytes into them, before their "
         "first whole sample frame of 4 bytes: it cannot be played"},
        {"an AIFF-C of IMA ADPCM cut inside its first packet", ima4, true,
         "its header gives its samples 68 bytes, but the file is cut short 20 bytes into them, before their "
         "first whole ima4 packet of 34 bytes: it cannot be played"},
        {"an Ogg Vorbis stream cut where its first audio page begins", cut(ogg, 3424), false,
         "its Ogg Vorbis stream ends after its headers, before its first audio page: it holds no sound and cannot be "
         "played"},
    };
}

inline std::vector<DamagedSound> DamagedSounds()
{
    const std::vector<uint8_t> mono16 = CorpusFile("tone1k_22050_mono.wav");
    std::vector<uint8_t> rate0 = mono16;
    PutU32(rate0, 24, 0);
    std::vector<uint8_t> rateHuge = mono16;
    PutU32(rateHuge, 24, 0x80000000u);
    std::vector<uint8_t> adpcm = CorpusFile("tone1k_22050_mono_ima.wav");
    PutU16(adpcm, 32, 0); // the size of its blocks
    std::vector<uint8_t> noDs64 = CorpusFile("tone1k_44100_mono_rf64.wav");
    std::memcpy(noDs64.data() + 12, "JUNK", 4);
    std::vector<uint8_t> nans(8 * 4);
    for (size_t i = 0; i < 8; ++i) {
        const float nan = std::nanf("");
        std::memcpy(nans.data() + 4 * i, &nan, 4);
    }
    std::vector<DamagedSound> all = {
        {"a damaged Vorbis setup header", CorpusFile("tone1k_22050_mono_badsetup.ogg"), false,
         "its Ogg Vorbis stream cannot be played: its Vorbis header is damaged"},
        {"a broken page", CorpusFile("tone1k_22050_2s_brokenpage.ogg"), false,
         "its Ogg Vorbis stream has a damaged or missing page: it cannot be played whole"},
        {"a rate of 0", rate0, true, "its sample rate is 0: it cannot be played"},
        {"a rate of 2^31", rateHuge, true,
         "its sample rate of 2147483648 Hz is out of range (1000 to 384000 Hz only): it cannot be played"},
        {"3 bytes of 32-bit PCM", RiffWav(1, 22050, 32, {1, 2, 3}), true,
         "its data chunk holds 3 bytes, less than one sample frame of 4 bytes: it cannot be played"},
        {"ADPCM blocks of 0 bytes", adpcm, true, "its header gives its sample frames 0 bytes: it cannot be played"},
        {"RF64 without ds64", noDs64, true,
         "its RF64 header lacks the ds64 chunk that gives its sizes: it cannot be played"},
        {"8 float samples, all NaN", RiffWav(1, 22050, 32, nans, 3), true,
         "not one of its samples is a number (all are NaN or infinite): it cannot be played"},
        {"damaged codebooks the setup header still reads", CorpusFile("tone1k_22050_mono_badcodebooks.ogg"), false,
         "its Ogg Vorbis stream cannot be played: its setup header's codebooks are damaged"},
    };
    for (DamagedSound& c : CutSounds())
        all.push_back(std::move(c));
    return all;
}

// AIFF and CAF files whose rate is 0 or no number, named as the file holds it (libsndfile
// makes them 1 Hz and 67108864 Hz), and a header the game reads itself. Beside DamagedSounds: a
// play-through of each adds nothing.
inline std::vector<DamagedSound> DamagedRates()
{
    // An AIFF's rate is an 80-bit float (at 62, in its COMM chunk), a CAF's a 64-bit one (at 20).
    const auto aiffRate = [](std::initializer_list<uint8_t> rate) {
        std::vector<uint8_t> v = CorpusFile("tone1k_22050_mono_aiff.wav");
        std::fill(v.begin() + 62, v.begin() + 72, 0);
        std::copy(rate.begin(), rate.end(), v.begin() + 62);
        return v;
    };
    std::vector<uint8_t> cafNan = CorpusFile("tone1k_22050_mono_caf.wav");
    const uint8_t nan64[8] = {0x7F, 0xF8, 0, 0, 0, 0, 0, 0};
    std::memcpy(cafNan.data() + 20, nan64, 8);
    return {
        {"an AIFF rate of 0", aiffRate({}), true, "its sample rate is 0: it cannot be played"},
        {"an AIFF rate that is not a number", aiffRate({0x7F, 0xFF, 0xC0}), true,
         "its sample rate is not a number: it cannot be played"},
        {"an infinite AIFF rate", aiffRate({0x7F, 0xFF, 0x80}), true, "its sample rate is infinite: it cannot be played"},
        {"a CAF rate that is not a number", cafNan, true, "its sample rate is not a number: it cannot be played"},
        // An empty fmt chunk's body was read into a buffer of none (a null pointer).
        {"a fmt chunk of 0 bytes",
         {'R', 'I', 'F', 'F', 24, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 0, 0, 0, 0,
          'd', 'a', 't', 'a', 4, 0, 0, 0, 0, 0, 0, 0},
         true, "it has no complete fmt chunk (the description of its samples): it cannot be played"},
    };
}

// A RIFF WAVE file of the given chunks' bytes, each chunk as given (its pad byte or not).
inline std::vector<uint8_t> RiffOf(std::initializer_list<std::vector<uint8_t>> chunks)
{
    std::vector<uint8_t> v = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
    for (const auto& c : chunks)
        v.insert(v.end(), c.begin(), c.end());
    PutU32(v, 4, uint32_t(v.size() - 8));
    return v;
}

// A chunk of the id and body, padded to an even size.
inline std::vector<uint8_t> Chunk(const char* id, const std::vector<uint8_t>& body, bool pad = true)
{
    std::vector<uint8_t> c(8);
    std::memcpy(c.data(), id, 4);
    PutU32(c, 4, uint32_t(body.size()));
    c.insert(c.end(), body.begin(), body.end());
    if (pad && (body.size() & 1))
        c.push_back(0);
    return c;
}

// Format descriptions the game does not play, or that libsndfile cannot decode, each named in
// the game's words (never the library's "its WAV header is damaged"), and a chunk of odd size
// whose pad byte its writer left out, which plays, said.
inline std::vector<DamagedSound> RefusedDescriptions()
{
    const auto parts = [](const char* file) {
        const std::vector<uint8_t> v = CorpusFile(file);
        const snd::WavLayout w = snd::ReadWavLayout(*SndMemoryBytes(v.data(), v.size()));
        return std::make_pair(w.fmt, std::vector<uint8_t>(v.begin() + std::ptrdiff_t(w.dataAt),
                                                          v.begin() + std::ptrdiff_t(w.dataAt + w.dataBytes)));
    };
    const auto [ms, msData] = parts("tone1k_22050_mono_msadpcm.wav");
    const auto [ima, imaData] = parts("tone1k_22050_mono_ima.wav");
    const auto [gsm, gsmData] = parts("tone1k_8000_mono_gsm.wav");
    const auto [pcm, pcmData] = parts("tone1k_22050_mono.wav");
    const auto cut = [](std::vector<uint8_t> fmt, size_t n) {
        fmt.resize(n);
        if (n >= 18)
            PutU16(fmt, 16, uint16_t(n - 18)); // the size of what follows the common part
        return fmt;
    };
    const auto with = [](std::vector<uint8_t> fmt, size_t at, uint16_t v) {
        PutU16(fmt, at, v);
        return fmt;
    };
    const auto wav = [](const std::vector<uint8_t>& fmt, const std::vector<uint8_t>& data) {
        return RiffOf({Chunk("fmt ", fmt), Chunk("data", data)});
    };
    const std::vector<uint8_t> oddList = {'t', 'o', 'n', 'e', '!'};
    return {
        {"an MS ADPCM fmt of 16 bytes", wav(cut(ms, 16), msData), true,
         "its MS ADPCM description is cut short: it has no coefficient table: it cannot be played"},
        {"an MS ADPCM fmt of 22 bytes", wav(cut(ms, 22), msData), true,
         "its MS ADPCM description is cut short: its table of 7 coefficient pairs is not whole: it cannot be played"},
        {"an IMA ADPCM fmt of 16 bytes", wav(cut(ima, 16), imaData), true,
         "its IMA ADPCM description is cut short: it gives no samples per block: it cannot be played"},
        {"GSM 6.10 in 2 channels", wav(with(gsm, 2, 2), gsmData), true,
         "its GSM 6.10 description gives 2 channels (1 only): it cannot be played"},
        {"GSM 6.10 in blocks of 64 bytes", wav(with(gsm, 12, 64), gsmData), true,
         "its GSM 6.10 blocks are not of 65 bytes and 320 samples, the only ones played: it cannot be played"},
        {"format tag 0x22", wav(with(pcm, 0, 0x22), pcmData), true,
         "format tag 0x0022 (TrueSpeech) is not played: it cannot be played"},
        {"format tag 0x50", wav(with(pcm, 0, 0x50), pcmData), true,
         "format tag 0x0050 (MPEG) is not played: it cannot be played"},
        {"format tag 0x160", wav(with(pcm, 0, 0x160), pcmData), true,
         "format tag 0x0160 (Windows Media Audio) is not played: it cannot be played"},
        {"a 5-byte LIST without its pad byte before fmt",
         RiffOf({Chunk("LIST", oddList, false), Chunk("fmt ", pcm), Chunk("data", pcmData)}), true,
         "its 5-byte LIST chunk lacks the pad byte that follows a chunk of odd size: the chunks after it are read "
         "from where it ends\n"},
    };
}

// A LIST chunk whose sub-chunk claims 0xFFFFFFFF bytes, as a fuzzer made it: libsndfile 1.2.0
// never returns from parsing it.
inline std::vector<uint8_t> LoopingList()
{
    return {'L', 'I', 'S', 'T', 18, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
            0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x62, 0xFF, 0xF7, 0xFF, 0xFF, 0xFF, 0xE6, 0xD3};
}

struct HostileWav {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* said; // what the game says of it (after "Sound <name>: "), null for nothing
};

// The looping LIST where a walk of the chunks that stops at the data chunk, or trusts a fact
// chunk's size, leaves it to libsndfile: after a data chunk of 0 bytes (the tone after the
// LIST), after a fact chunk of 0 bytes, and after the data chunk of an RF64 file whose ds64
// gives the data 0 bytes. Each holds the 1 kHz tone of tone1k_22050_mono.wav.
inline std::vector<HostileWav> HostileListWavs()
{
    const std::vector<uint8_t> tone = CorpusFile("tone1k_22050_mono.wav");
    const std::vector<uint8_t> list = LoopingList();
    const std::vector<uint8_t> fmt(tone.begin() + 12, tone.begin() + 36); // "fmt " and its 16 bytes
    const std::vector<uint8_t> samples(tone.begin() + 44, tone.end());
    const auto join = [](std::initializer_list<std::vector<uint8_t>> parts) {
        std::vector<uint8_t> v;
        for (const auto& p : parts)
            v.insert(v.end(), p.begin(), p.end());
        return v;
    };
    const auto chunk = [](const char* id, uint32_t size) {
        std::vector<uint8_t> c(8);
        std::memcpy(c.data(), id, 4);
        PutU32(c, 4, size);
        return c;
    };
    const auto riff = [&](std::vector<uint8_t> v) {
        PutU32(v, 4, uint32_t(v.size() - 8));
        return v;
    };
    std::vector<uint8_t> ds64 = chunk("ds64", 28);
    ds64.resize(8 + 28, 0); // RIFF size, data size 0, sample count 0, no table
    std::vector<uint8_t> rf64 = join({chunk("RF64", 0xFFFFFFFF), {'W', 'A', 'V', 'E'}, ds64, fmt,
                                      chunk("data", 0xFFFFFFFF), list, samples});
    PutU32(rf64, 20, uint32_t(rf64.size() - 8));
    // The LIST is a chunk by its id and size: the samples begin behind it.
    static const std::string zeroData = "its header gives its samples 0 bytes: the " + std::to_string(samples.size() / 2) +
                                        " sample frames up to the file's end are played; its LIST chunk before them is "
                                        "stepped over";
    return {
        {"after an empty data chunk", riff(join({chunk("RIFF", 0), {'W', 'A', 'V', 'E'}, fmt, chunk("data", 0), list, samples})),
         zeroData.c_str()},
        {"after a fact chunk of 0 bytes",
         riff(join({chunk("RIFF", 0), {'W', 'A', 'V', 'E'}, fmt, chunk("fact", 0), list,
                    chunk("data", uint32_t(samples.size())), samples})),
         nullptr},
        {"in an RF64 file whose ds64 gives the data 0 bytes", rf64, zeroData.c_str()},
    };
}

// Kinds the game does not play, as sox writes them, each with the name it is refused by. The
// 8SVX holds an ANNO chunk of 0xFFFFFFF8 bytes after its VHDR: libsndfile 1.2.0 never returns
// from parsing it.
struct RefusedKind {
    const char* file; // in the corpus
    const char* kind;
};
inline std::vector<RefusedKind> RefusedKinds()
{
    return {{"tone440_8000_anno.8svx", "an IFF 8SVX file"},
            {"tone440_8000.au", "a Sun AU file"},
            {"tone440_8000.voc", "a VOC file"}};
}
constexpr const char* kKindsPlayed = ": the game plays WAV, Wave64, AIFF, CAF and Ogg Vorbis";

// The first bytes of kinds the game does not play, with the name each is refused by: a kind
// is told by its first bytes alone, so a header and a few samples make the file.
struct RefusedHead {
    const char* kind;
    std::vector<uint8_t> bytes;
};
inline std::vector<RefusedHead> RefusedKindHeads()
{
    const std::vector<uint8_t> samples(64, 0x40);
    const auto with = [&samples](std::string head) {
        std::vector<uint8_t> v(head.begin(), head.end());
        v.insert(v.end(), samples.begin(), samples.end());
        return v;
    };
    using namespace std::string_literals;
    return {
        {"a Sun AU file", with(".snd\0\0\0\x18\0\0\0\x40\0\0\0\x02\0\0\x1F\x40\0\0\0\x01"s)},
        {"a VOC file", with("Creative Voice File\x1A\x1A\0\x14\x01\x1F\x11\x01\x42\0\0\x83\0"s)},
        {"an IFF 8SVX file", with("FORM\0\0\0\x60" "8SVXVHDR\0\0\0\x14"s + std::string(20, '\0') + "BODY\0\0\0\x40"s)},
        {"an IRCAM file", with("\x64\xA3\x01\0\0\0\x7A\x45\x01\0\0\0\x02\0\0\0"s + std::string(1008, '\0'))},
        {"a NIST SPHERE file", with("NIST_1A\n   1024\nsample_rate -i 8000\nend_head\n"s + std::string(1024 - 45, ' '))},
        {"a MIDI file", with("MThd\0\0\0\x06\0\0\0\x01\0\x60MTrk\0\0\0\x04\0\xFF\x2F\0"s)},
        {"an IFF 16SV file", with("FORM\0\0\0\x60" "16SVVHDR\0\0\0\x14"s + std::string(20, '\0') + "BODY\0\0\0\x40"s)},
        {"an IFF file of kind \"ANIM\"", with("FORM\0\0\0\x48" "ANIM"s)},
        {"an SDS file", with("\xF0\x7E\0\x01\0\0\x10\0\x7F\x7F\x7F\0\0\0\0\0\0\0\0\x7F\xF7"s)},
        {"a Sun AU file", with("dns.\x18\0\0\0\x40\0\0\0\x02\0\0\0\x40\x1F\0\0\x01\0\0\0"s)},
        {"a PAF file", with(" paf\0\0\0\0\0\0\0\0\0\0\x1F\x40"s + std::string(2032, '\0'))},
        {"a PAF file", with("fap \0\0\0\0\0\0\0\0\x40\x1F\0\0"s + std::string(2032, '\0'))},
        {"an XI instrument", with("Extended Instrument: tone"s + std::string(300, '\0'))},
        {"a MATLAB 5 file", with("MATLAB 5.0 MAT-file, written by hand"s + std::string(92, ' '))},
        {"a PVF file", with("PVF1\n1 8000 16\n"s)},
        {"a PVF file", with("PVF2\n1 8000 16\n"s)},
        {"an AVR file", with("2BITtone\0\0\0\0\0\0\0\0\0\0\0\x10"s + std::string(112, '\0'))},
        {"a Psion WVE file", with("ALawSoundFile**\0\x0F\x10\0"s + std::string(13, '\0'))},
        {"a Monkey's Audio file", with("MAC \x96\x0F\0\0"s)},
        {"a WavPack file", with("wvpk\x18\0\0\0\x10\x04"s)},
        {"an AMR file", with("#!AMR\n"s)},
        {"an MP4 file", with("\0\0\0\x1C" "ftypM4A \0\0\0\0"s)},
        {"a Windows Media file", with("\x30\x26\xB2\x75\x8E\x66\xCF\x11\xA6\xD9\0\xAA\0\x62\xCE\x6C"s)},
        {"a Matroska or WebM file", with("\x1A\x45\xDF\xA3\x9F\x42\x86\x81\x01"s)},
        {"a Shorten file", with("ajkg\x02"s)},
        {"a Sound Designer II file", with("SD2\0"s)},
        {"a Sound Designer II file", with("Sd2f"s)},
    };
}

struct OtherContainer {
    const char* what;
    std::vector<uint8_t> bytes;
    std::string said; // the one line after "Sound <name>: " ("": none)
};

// The 1 kHz tone of the corpus's AIFF, Wave64 and CAF files where the container says more than
// its one format and its samples' size: a second format description of another format (as 2
// channels of 8 bits at 8000 Hz the samples are noise at full level), and sizes a writer that
// cannot seek back leaves open (CAF's -1, as ffmpeg writes it to a pipe; Wave64's below their
// own header's, as sox does).
inline std::vector<OtherContainer> OtherContainers()
{
    const auto be32 = [](std::vector<uint8_t>& v, size_t at, uint32_t x) {
        for (int i = 0; i < 4; ++i)
            v[at + size_t(i)] = uint8_t(x >> (24 - 8 * i));
    };
    const auto le64 = [](std::vector<uint8_t>& v, size_t at, uint64_t x) {
        for (int i = 0; i < 8; ++i)
            v[at + size_t(i)] = uint8_t(x >> (8 * i));
    };
    const std::vector<uint8_t> aiff = CorpusFile("tone1k_22050_mono_aiff.wav"); // COMT, COMM, SSND at 72
    const auto secondComm = [&](std::initializer_list<uint8_t> rate) {
        std::vector<uint8_t> comm = {'C', 'O', 'M', 'M', 0, 0, 0, 18, 0, 2, 0, 0, 0x08, 0x9D, 0, 8};
        comm.insert(comm.end(), rate.begin(), rate.end());
        comm.resize(26, 0);
        std::vector<uint8_t> v = aiff;
        v.insert(v.begin() + 72, comm.begin(), comm.end());
        be32(v, 4, uint32_t(v.size() - 8));
        return v;
    };
    const std::vector<uint8_t> w64 = CorpusFile("tone1k_22050_mono_w64.wav"); // fmt at 40, data at 80
    std::vector<uint8_t> twoFmts = w64;
    std::vector<uint8_t> fmt(w64.begin() + 40, w64.begin() + 80);
    PutU16(fmt, 26, 2);      // channels
    PutU32(fmt, 28, 8000);   // rate
    PutU32(fmt, 32, 16000);  // bytes a second
    PutU16(fmt, 36, 2);      // block align
    PutU16(fmt, 38, 8);      // bits
    twoFmts.insert(twoFmts.begin() + 80, fmt.begin(), fmt.end());
    le64(twoFmts, 16, twoFmts.size());
    std::vector<uint8_t> w64Open = w64;
    le64(w64Open, 16, 0);
    le64(w64Open, 96, 23);
    std::vector<uint8_t> cafOpen = CorpusFile("tone1k_22050_mono_caf.wav"); // data's size at 80
    std::fill(cafOpen.begin() + 80, cafOpen.begin() + 88, 0xFF);
    const std::string toTheEnd = "its header gives its samples no size: the 2205 sample frames up to the file's end are played";
    // ffmpeg to a pipe: FORM, the COMM's frames and the SSND sizes 0, every sample there (COMM's
    // body at 54, SSND at 72, samples at 88).
    std::vector<uint8_t> aiffPipe = aiff;
    be32(aiffPipe, 4, 0);
    be32(aiffPipe, 56, 0);
    be32(aiffPipe, 76, 0);
    // The same samples in AIFF-C's little-endian "sowt", as ffmpeg writes it to a pipe.
    std::vector<uint8_t> sowt = {'F', 'O', 'R', 'M', 0, 0, 0, 0, 'A', 'I', 'F', 'C', 'F', 'V', 'E', 'R', 0, 0, 0, 4,
                                 0xA2, 0x80, 0x51, 0x40, 'C', 'O', 'M', 'M', 0, 0, 0, 24};
    sowt.insert(sowt.end(), aiff.begin() + 54, aiff.begin() + 72);
    be32(sowt, 34, 0);
    sowt.insert(sowt.end(), {'s', 'o', 'w', 't', 0, 0, 'S', 'S', 'N', 'D', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    for (size_t i = 88; i + 1 < aiff.size(); i += 2)
        sowt.insert(sowt.end(), {aiff[i + 1], aiff[i]});
    // A Wave64 chunk of size 0 before the data: its header alone, as sox and libsndfile read it.
    std::vector<uint8_t> junk0 = w64;
    const std::vector<uint8_t> junk = {'j', 'u', 'n', 'k', 0xF3, 0xAC, 0xD3, 0x11, 0x8C, 0xD1, 0x00, 0xC0,
                                       0x4F, 0x8E, 0xDB, 0x8A, 0, 0, 0, 0, 0, 0, 0, 0};
    junk0.insert(junk0.begin() + 80, junk.begin(), junk.end());
    le64(junk0, 16, junk0.size());
    // A CAF with a second desc (at 52, after the first) of 2 channels of 8 bits at 8000 Hz.
    const std::vector<uint8_t> caf = CorpusFile("tone1k_22050_mono_caf.wav");
    std::vector<uint8_t> twoDescs = caf;
    std::vector<uint8_t> desc(caf.begin() + 8, caf.begin() + 52);
    const uint8_t rate8000[8] = {0x40, 0xBF, 0x40, 0, 0, 0, 0, 0};
    std::copy(rate8000, rate8000 + 8, desc.begin() + 12);
    be32(desc, 28, 2); // bytes a packet
    be32(desc, 36, 2); // channels
    be32(desc, 40, 8); // bits
    twoDescs.insert(twoDescs.begin() + 52, desc.begin(), desc.end());
    // A CAF whose data size is -1 with an info chunk after its samples.
    std::vector<uint8_t> cafInfo = cafOpen;
    cafInfo.insert(cafInfo.end(), {'i', 'n', 'f', 'o', 0, 0, 0, 0, 0, 0, 0, 8, 0, 0, 0, 1, 'a', 0, 'b', 0});
    // Shapes a fuzzer made: where a data chunk's samples lie when the container holds more than
    // one, or one of no size followed by more of the file.
    std::vector<uint8_t> noise(400);
    uint32_t seed = 3;
    for (uint8_t& b : noise) {
        seed = seed * 1103515245u + 12345u;
        b = uint8_t(seed >> 16);
    }
    const auto w64Chunk = [&](const char* id, uint64_t size, const std::vector<uint8_t>& body) {
        std::vector<uint8_t> c(junk.begin(), junk.begin() + 16);
        std::memcpy(c.data(), id, 4);
        c.resize(24);
        le64(c, 16, size);
        c.insert(c.end(), body.begin(), body.end());
        return c;
    };
    const auto w64Before = [&](std::initializer_list<std::vector<uint8_t>> chunks) {
        std::vector<uint8_t> v(w64.begin(), w64.begin() + 80);
        for (const auto& c : chunks)
            v.insert(v.end(), c.begin(), c.end());
        v.insert(v.end(), w64.begin() + 80, w64.end());
        le64(v, 16, v.size());
        return v;
    };
    const std::vector<uint8_t> w64Zero = w64Before({w64Chunk("data", 24, {}), w64Chunk("junk", 32, std::vector<uint8_t>(8))});
    const std::vector<uint8_t> w64Minus = w64Before({w64Chunk("data", ~uint64_t(0), {})});
    std::vector<uint8_t> wavTwoData = CorpusFile("tone1k_22050_mono.wav");
    const std::vector<uint8_t> secondData = Chunk("data", noise);
    wavTwoData.insert(wavTwoData.end(), secondData.begin(), secondData.end());
    PutU32(wavTwoData, 4, uint32_t(wavTwoData.size() - 8));
    // An RF64 whose data chunk's own size field (a placeholder there) counts a tenth of a second
    // of noise after the samples its ds64 gives: libsndfile and ffmpeg play the ds64's.
    std::vector<uint8_t> rf64OwnSize;
    {
        const std::vector<uint8_t> tone = CorpusFile("tone1k_22050_mono.wav");
        const std::vector<uint8_t> samples(tone.begin() + 44, tone.end());
        std::vector<uint8_t> after(4410);
        for (uint8_t& b : after) {
            seed = seed * 1103515245u + 12345u;
            b = uint8_t(seed >> 16);
        }
        std::vector<uint8_t> ds64(28, 0);
        rf64OwnSize = {'R', 'F', '6', '4', 0xFF, 0xFF, 0xFF, 0xFF, 'W', 'A', 'V', 'E'};
        for (const auto& c : {Chunk("ds64", ds64), Chunk("fmt ", std::vector<uint8_t>(tone.begin() + 20, tone.begin() + 36)),
                              Chunk("data", samples)})
            rf64OwnSize.insert(rf64OwnSize.end(), c.begin(), c.end());
        rf64OwnSize.insert(rf64OwnSize.end(), after.begin(), after.end());
        le64(rf64OwnSize, 20, rf64OwnSize.size() - 8);
        le64(rf64OwnSize, 28, samples.size());
        le64(rf64OwnSize, 36, samples.size() / 2);
        PutU32(rf64OwnSize, 76, uint32_t(samples.size() + after.size()));
    }
    std::vector<uint8_t> aiffCommsSsnds = aiff;
    {
        std::vector<uint8_t> comm = {'C', 'O', 'M', 'M', 0, 0, 0, 18, 0, 2, 0, 0, 0x08, 0x9D, 0, 8, 0x40, 0x0B, 0xFA};
        comm.resize(26, 0);
        std::vector<uint8_t> ssnd = {'S', 'S', 'N', 'D', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        be32(ssnd, 4, uint32_t(8 + noise.size()));
        ssnd.insert(ssnd.end(), noise.begin(), noise.end());
        for (int i = 0; i < 2; ++i) {
            aiffCommsSsnds.insert(aiffCommsSsnds.end(), comm.begin(), comm.end());
            aiffCommsSsnds.insert(aiffCommsSsnds.end(), ssnd.begin(), ssnd.end());
        }
        be32(aiffCommsSsnds, 4, uint32_t(aiffCommsSsnds.size() - 8));
    }
    // ffmpeg's AIFF through a pipe (its SSND of size 0) with a COMM and the SSND of the samples
    // behind it, and with an ID3 chunk after its samples.
    std::vector<uint8_t> aiffPipeChunks(aiffPipe.begin(), aiffPipe.begin() + 88);
    {
        std::vector<uint8_t> comm(aiff.begin() + 46, aiff.begin() + 72); // "COMM" and its 18 bytes
        std::vector<uint8_t> ssnd(aiff.begin() + 72, aiff.end());
        aiffPipeChunks.insert(aiffPipeChunks.end(), comm.begin(), comm.end());
        aiffPipeChunks.insert(aiffPipeChunks.end(), ssnd.begin(), ssnd.end());
    }
    std::vector<uint8_t> aiffPipeId3 = aiffPipe;
    const std::vector<uint8_t> id3 = {'I', 'D', '3', ' ', 0, 0, 0, 10, 'I', 'D', '3', 4, 0, 0, 0, 0, 0, 0};
    aiffPipeId3.insert(aiffPipeId3.end(), id3.begin(), id3.end());
    const auto cafChunk = [](const char* id, const std::vector<uint8_t>& body) {
        std::vector<uint8_t> c(id, id + 4);
        for (int i = 0; i < 8; ++i)
            c.push_back(uint8_t(uint64_t(body.size()) >> (56 - 8 * i)));
        c.insert(c.end(), body.begin(), body.end());
        return c;
    };
    std::vector<uint8_t> cafEmptyFirst(caf.begin(), caf.begin() + 76); // its data chunk at 76
    for (const auto& c : {cafChunk("data", std::vector<uint8_t>(4)), cafChunk("free", std::vector<uint8_t>(8))})
        cafEmptyFirst.insert(cafEmptyFirst.end(), c.begin(), c.end());
    cafEmptyFirst.insert(cafEmptyFirst.end(), caf.begin() + 76, caf.end());
    std::vector<uint8_t> cafTwoData = caf;
    std::vector<uint8_t> editAndNoise(4);
    editAndNoise.insert(editAndNoise.end(), noise.begin(), noise.end());
    const std::vector<uint8_t> cafSecond = cafChunk("data", editAndNoise);
    cafTwoData.insert(cafTwoData.end(), cafSecond.begin(), cafSecond.end());
    // sox's 8-bit WAV through a pipe: its data size left open, 2205 samples and the zero pad
    // byte after their odd count, at the file's end or before a LIST chunk.
    std::vector<uint8_t> u8Samples;
    for (size_t at = 88; at + 1 < aiff.size(); at += 2)
        u8Samples.push_back(uint8_t(int8_t(aiff[at]) + 128));
    u8Samples.push_back(0);
    const std::vector<uint8_t> u8Fmt = {1, 0, 1, 0, 0x22, 0x56, 0, 0, 0x22, 0x56, 0, 0, 1, 0, 8, 0};
    std::vector<uint8_t> u8Data = {'d', 'a', 't', 'a', 0, 0xF0, 0xFF, 0x7F};
    u8Data.insert(u8Data.end(), u8Samples.begin(), u8Samples.end());
    const std::vector<uint8_t> u8Pipe = RiffOf({Chunk("fmt ", u8Fmt), u8Data});
    const std::vector<uint8_t> u8PipeList = RiffOf({Chunk("fmt ", u8Fmt), u8Data, Chunk("LIST", {'I', 'N', 'F', 'O'})});
    return {
        {"an 8-bit WAV as sox writes it to a pipe, its pad byte last", u8Pipe,
         "its header gives its samples 2147479552 bytes, more than the 2206 that follow: the 2205 sample frames up to "
         "the file's end are played"},
        {"an 8-bit WAV as sox writes it to a pipe, its pad byte before a LIST chunk", u8PipeList,
         "its header gives its samples 2147479552 bytes, more than the 2218 that follow: the 2205 sample frames up to "
         "the LIST chunk that follows them are played"},
        {"an AIFF with a second COMM of 2 channels, 8 bits, 8000 Hz", secondComm({0x40, 0x0B, 0xFA}),
         "its second COMM chunk gives another format: the first is played"},
        {"an AIFF with a second COMM whose rate is not a number", secondComm({0x7F, 0xFF, 0xC0}),
         "its second COMM chunk is damaged (its sample rate is not a number): the first is played"},
        {"a Wave64 with a second fmt of 2 channels, 8 bits, 8000 Hz", twoFmts,
         "its second fmt chunk gives another format: the first is played"},
        {"a CAF whose data size is -1", cafOpen, toTheEnd},
        {"a Wave64 whose sizes are unknown", w64Open, toTheEnd},
        {"an AIFF as ffmpeg writes it to a pipe", aiffPipe,
         "its header gives its samples 0 bytes: the 2205 sample frames up to the file's end are played"},
        {"an AIFF-C (sowt) as ffmpeg writes it to a pipe", sowt,
         "its header gives its samples 0 bytes: the 2205 sample frames up to the file's end are played"},
        {"a Wave64 with a junk chunk of size 0 before its data", junk0, ""},
        {"a CAF with a second desc of 2 channels, 8 bits, 8000 Hz", twoDescs,
         "its second desc chunk gives another format: the first is played"},
        {"a CAF whose data size is -1 followed by an info chunk", cafInfo,
         "its data chunk gives its samples no size and is followed by its info chunk: the samples up to that chunk are "
         "played"},
        {"a Wave64 whose data chunk of size 0 is followed by a junk chunk and the data chunk of the samples", w64Zero,
         "its data chunk gives its samples 0 bytes and is followed by its junk chunk: the samples of the data chunk "
         "after it are played"},
        {"a Wave64 whose data chunk of size -1 is followed by the data chunk of the samples", w64Minus,
         "its data chunk gives its samples no size and is followed by its data chunk: the samples of the data chunk "
         "after it are played"},
        {"a WAV with a second data chunk of noise", wavTwoData,
         "it has a second data chunk: the samples of the first are played"},
        {"an RF64 whose data chunk's own size counts noise past the size its ds64 gives", rf64OwnSize, ""},
        {"an AIFF with two more COMMs of 2 channels, 8 bits, 8000 Hz, each before an SSND of noise", aiffCommsSsnds,
         "its second COMM chunk gives another format: the first is played; it has a second SSND chunk: the samples of "
         "the first are played"},
        {"a CAF whose data chunk of no samples is followed by a free chunk and the data chunk of the samples",
         cafEmptyFirst, "its first data chunk holds no samples: those of the data chunk after it are played"},
        {"an AIFF as ffmpeg writes it to a pipe, a COMM and the SSND of the samples behind its SSND", aiffPipeChunks,
         "its SSND chunk gives its samples 0 bytes and is followed by its COMM chunk: the samples of the SSND chunk after "
         "it are played"},
        {"an AIFF as ffmpeg writes it to a pipe, an ID3 chunk after its samples", aiffPipeId3,
         "its header gives its samples 0 bytes: the 2205 sample frames up to the ID3 chunk that follows them are played"},
        {"a CAF with a second data chunk of noise", cafTwoData,
         "it has a second data chunk: the samples of the first are played"},
    };
}

} // namespace soundtest
