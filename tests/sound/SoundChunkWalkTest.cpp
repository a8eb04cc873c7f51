// The containers' one chunk walk as the engine plays what it reads: samples of a size left
// open that merely spell a chunk, a copy of the file's own header at their start, chunks that
// run to the file's end behind them, and the channel layouts a file states (a CAF's chan, an
// AIFF's CHAN), heard as ffmpeg's `-ac 2` mixes them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "files/FileIndex.h"
#include "platform/Log.h"
#include "sound/SoundEffects.h"
#include "sound/SoundEngine.h"
#include "sound/engine/SndWavReader.h"
#include "tests/sound/SoundFiles.h"
#include "tests/sound/ToneMeasure.h"
#include "tests/sound/WavDeviceTest.h"

namespace chunk_walk_test {

namespace ds = platform::dsound;

constexpr int kRate = 22050;

// Lines the game said of sounds.
int SoundLines(const std::string& log)
{
    int n = log.rfind("Sound ", 0) == 0 ? 1 : 0;
    for (size_t at = 0; (at = log.find("\nSound ", at)) != std::string::npos; ++at)
        ++n;
    return n;
}

// The amplitude of a frequency in one channel of interleaved samples (`channels` of them) at
// `rate`, over frames [from, from + n): a Hann-windowed Goertzel sum.
double Amplitude(const std::vector<int16_t>& s, int channels, int channel, double rate, double hz, size_t from, size_t n)
{
    const double w = 2 * M_PI * hz / rate;
    double re = 0, im = 0, windowSum = 0;
    for (size_t i = 0; i < n; ++i) {
        const double hann = 0.5 - 0.5 * std::cos(2 * M_PI * double(i) / double(n - 1));
        const double x = s[(from + i) * size_t(channels) + size_t(channel)] * hann;
        re += x * std::cos(w * double(i));
        im -= x * std::sin(w * double(i));
        windowSum += hann;
    }
    return 2 * std::hypot(re, im) / windowSum;
}

// The middle half of the frames that are not silence in a stereo rendering: where a tone's
// level is measured, away from its edges.
std::pair<size_t, size_t> MiddleOfSound(const std::vector<int16_t>& stereo)
{
    size_t first = stereo.size() / 2, last = 0;
    for (size_t i = 0; i < stereo.size() / 2; ++i)
        if (std::abs(stereo[2 * i]) > 64 || std::abs(stereo[2 * i + 1]) > 64) {
            first = std::min(first, i);
            last = i;
        }
    if (last <= first)
        return {0, 0};
    const size_t n = last - first;
    return {first + n / 4, n / 2};
}

// `frames` frames of `channels` channels, channel k a sine of hz[k] at the amplitude.
std::vector<int16_t> Tones(int frames, const std::vector<double>& hz, double amplitude)
{
    std::vector<int16_t> s(size_t(frames) * hz.size());
    for (int i = 0; i < frames; ++i)
        for (size_t k = 0; k < hz.size(); ++k)
            s[size_t(i) * hz.size() + k] = int16_t(std::lround(amplitude * std::sin(2 * M_PI * hz[k] * i / kRate)));
    return s;
}

void WriteFile(const std::filesystem::path& p, const std::vector<uint8_t>& bytes)
{
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::vector<uint8_t> Bytes(const std::vector<int16_t>& s, bool bigEndian)
{
    std::vector<uint8_t> b(s.size() * 2);
    for (size_t i = 0; i < s.size(); ++i) {
        const uint16_t v = uint16_t(s[i]);
        b[2 * i + (bigEndian ? 1 : 0)] = uint8_t(v);
        b[2 * i + (bigEndian ? 0 : 1)] = uint8_t(v >> 8);
    }
    return b;
}

// A file played as an effect on the WAV device: its stereo output.
class WalkRender : public soundtest::WavDeviceTest {
public:
    void ReleasePlayers() override { effects.reset(); }

    std::vector<int16_t> PlayEffect(const std::vector<uint8_t>& bytes, double seconds)
    {
        soundtest::PutDataFile(dir.Path(), "sounds\\t\\fx.wav", bytes);
        BuildFileIndex(dir.Path().string());
        effects = std::make_unique<TSoundEffects>();
        effects->AddEffect("SE_UNDER_TEST", "t\\fx.wav", 1.0f, 0);
        effects->PlaySound("SE_UNDER_TEST", false);
        for (int i = 0; i < int(seconds * 10 + 0.5); ++i) {
            device->Advance(4410);
            clock.AdvanceMicroseconds(100000);
            SndUpdate();
        }
        EndEngine();
        return soundtest::RenderedSamples(dir / "out.wav");
    }

    // A fresh engine for the next file.
    void Again()
    {
        TearDown();
        SetUp();
    }

    std::unique_ptr<TSoundEffects> effects;
    gvtest::TempDir work;
};

// A CAF whose chan chunk describes each channel (tag 0), 16-bit big-endian samples.
std::vector<uint8_t> CafWithLabels(const std::vector<uint32_t>& labels, const std::vector<int16_t>& samples)
{
    std::vector<uint8_t> v = {'c', 'a', 'f', 'f', 0, 1, 0, 0};
    const auto chunk = [&](const char* id, uint64_t size) {
        v.insert(v.end(), id, id + 4);
        snd::PutBE(v, size, 8);
    };
    chunk("desc", 32);
    double rate = kRate;
    uint64_t bits = 0;
    std::memcpy(&bits, &rate, 8);
    snd::PutBE(v, bits, 8);
    v.insert(v.end(), {'l', 'p', 'c', 'm'});
    snd::PutBE(v, 0, 4); // big-endian integers
    snd::PutBE(v, 2 * labels.size(), 4);
    snd::PutBE(v, 1, 4);
    snd::PutBE(v, labels.size(), 4);
    snd::PutBE(v, 16, 4);
    chunk("chan", 12 + 20 * labels.size());
    snd::PutBE(v, 0, 4);
    snd::PutBE(v, 0, 4);
    snd::PutBE(v, labels.size(), 4);
    for (uint32_t label : labels) {
        snd::PutBE(v, label, 4);
        v.resize(v.size() + 16, 0);
    }
    const std::vector<uint8_t> data = Bytes(samples, true);
    chunk("data", 4 + data.size());
    snd::PutBE(v, 0, 4);
    v.insert(v.end(), data.begin(), data.end());
    return v;
}

// ffmpeg's WAV and AIFF through a pipe (their samples' size left open) of a tone whose first
// sample bytes spell a chunk id and a size that fits ("data" and 8, "LIST" and 4, "COMM" and
// 18): the bytes are samples, as sox and libsndfile read them, and the tone is heard whole,
// its left and right in order. And an AIFF and a CAF whose samples of no size begin with a copy of the
// file's own header, as a writer to a pipe leaves it: the copy is stepped over, said.
TEST_F(WalkRender, SamplesThatSpellAChunkAreHeardWholeAndAHeaderCopyIsSteppedOver)
{
    const std::filesystem::path d = work.Path();
    std::vector<int16_t> tone = Tones(kRate / 2, {500, 1000}, 8000);
    // Two frames that spell the chunk in the file's own byte order.
    std::vector<uint8_t> le = Bytes(tone, false), list = le, be = Bytes(tone, true);
    std::memcpy(le.data(), "data\x08\0\0\0", 8);
    std::memcpy(list.data(), "LIST\x04\0\0\0", 8);
    std::memcpy(be.data(), "COMM\0\0\0\x12", 8);
    WriteFile(d / "le.raw", le);
    WriteFile(d / "list.raw", list);
    WriteFile(d / "be.raw", be);
    const std::string ffmpeg = "ffmpeg -hide_banner -loglevel error -ar 22050 -ac 2 ";
    const std::string script = "cd '" + d.string() + "' && " + ffmpeg + "-f s16le -i le.raw -f wav - | cat > pipe.wav && " + ffmpeg +
                               "-f s16le -i list.raw -f wav - | cat > list.wav && " +
                               ffmpeg + "-f s16be -i be.raw -c:a pcm_s16be -f aiff - | cat > pipe.aiff";
    ASSERT_EQ(std::system(script.c_str()), 0) << "ffmpeg (scripts/setup --tests installs it) could not write the files";
    const std::vector<uint8_t> wav = soundtest::ReadBytes(d / "pipe.wav"), listWav = soundtest::ReadBytes(d / "list.wav"),
                               aiff = soundtest::ReadBytes(d / "pipe.aiff");
    // The AIFF's header up to its samples (16 bytes into its SSND), written again at their
    // start.
    const std::string ssnd = "SSND";
    const size_t at = size_t(std::search(aiff.begin(), aiff.end(), ssnd.begin(), ssnd.end()) - aiff.begin()) + 16;
    ASSERT_TRUE(at < aiff.size() && std::memcmp(aiff.data() + at, "COMM", 4) == 0) << "the samples begin as written";
    std::vector<uint8_t> copied = aiff;
    copied.insert(copied.begin() + std::ptrdiff_t(at), aiff.begin(), aiff.begin() + std::ptrdiff_t(at));
    // A CAF of the tone whose data size is -1, its header up to its samples again at their start.
    std::vector<uint8_t> caf = CafWithLabels({1, 2}, tone);
    const size_t samplesAt = caf.size() - tone.size() * 2;
    ASSERT_EQ(std::memcmp(caf.data() + samplesAt - 16, "data", 4), 0);
    std::fill(caf.begin() + std::ptrdiff_t(samplesAt - 12), caf.begin() + std::ptrdiff_t(samplesAt - 4), 0xFF);
    caf.insert(caf.begin() + std::ptrdiff_t(samplesAt), caf.begin(), caf.begin() + std::ptrdiff_t(samplesAt));
    const struct {
        const char* what;
        const std::vector<uint8_t>& bytes;
        const char* said; // a part of the one line said, or null for none about a chunk
    } rows[] = {
        {"ffmpeg's WAV through a pipe, its samples spelling \"data\" and 8", wav, nullptr},
        {"ffmpeg's WAV through a pipe, its samples spelling \"LIST\" and 4", listWav, nullptr},
        {"ffmpeg's AIFF through a pipe, its samples spelling \"COMM\" and 18", aiff, nullptr},
        {"ffmpeg's AIFF through a pipe, a copy of its header at its samples' start", copied,
         "a copy of its header at the start of its samples is stepped over"},
        {"a CAF whose data size is -1, a copy of its header at its samples' start", caf,
         "a copy of its header before its samples is read as its own"},
    };
    for (const auto& r : rows) {
        Again();
        platform::ScopedLogCapture log;
        const std::vector<int16_t> out = PlayEffect(r.bytes, 1.0);
        const std::string text = log.Text();
        EXPECT_LE(SoundLines(text), 1) << r.what << ": " << text;
        EXPECT_EQ(text.find("chunk before them"), std::string::npos) << r.what << ": " << text;
        if (r.said) {
            EXPECT_NE(text.find(r.said), std::string::npos) << r.what << ": " << text;
        }
        const double hz[] = {500, 1000};
        for (int side = 0; side < 2; ++side) {
            const soundtest::ToneHeard h = soundtest::MeasureTone(out, side, ds::kOutputRate);
            ASSERT_TRUE(h.any) << r.what << ": nothing heard";
            EXPECT_NEAR(h.hz, hz[side], 2.0) << r.what << (side ? ": right" : ": left");
            EXPECT_NEAR(h.seconds, 0.5, 0.02) << r.what;
        }
    }
}

// Every layout a file states is followed for two channels as for more, each channel heard
// on each side as ffmpeg's `-ac 2` mixes the same file (within 1.5 dB; where ffmpeg leaves a
// channel out, 40 dB below the loudest tone at least): a CAF described (Right, Left), channel
// 0 on the right; a CAF of a centre and an LFE; ffmpeg's own 2.1 and hexagonal AIFF-C, whose
// CHAN chunk places them (in the usual WAV order an LFE is heard as a centre, a back centre
// as a left surround).
TEST_F(WalkRender, EveryLayoutAFileStatesIsMixedAsFfmpegMixesIt)
{
    const std::filesystem::path d = work.Path();
    const double hz[] = {300, 500, 700, 900, 1100, 1300};
    // The gain of the effect's way: a plain stereo WAV's tone heard.
    const std::vector<uint8_t> plain = soundtest::WavImage(2, kRate, Tones(kRate / 2, {500, 500}, 6000));
    std::vector<int16_t> out = PlayEffect(plain, 0.8);
    std::pair<size_t, size_t> mid = MiddleOfSound(out);
    ASSERT_GT(mid.second, 4096u);
    const double gain = Amplitude(out, 2, 0, ds::kOutputRate, 500, mid.first, mid.second) / 6000;
    ASSERT_GT(gain, 0.1);
    std::string script = "cd '" + d.string() + "'";
    const auto lavfi = [&](int channels) {
        std::string in, pads;
        for (int k = 0; k < channels; ++k) {
            in += " -f lavfi -i sine=f=" + std::to_string(int(hz[k])) + ":d=0.5:sample_rate=22050";
            pads += "[" + std::to_string(k) + "]";
        }
        return in + " -filter_complex \"" + pads + "join=inputs=" + std::to_string(channels);
    };
    const std::string ffmpeg = " && ffmpeg -hide_banner -loglevel error -y";
    script += ffmpeg + lavfi(3) + ":channel_layout=2.1\" -c:a pcm_s16le -f aiff l21.aif";
    script += ffmpeg + lavfi(6) + ":channel_layout=hexagonal\" -c:a pcm_s16le -f aiff hex.aif";
    WriteFile(d / "rl.caf", CafWithLabels({2, 1}, Tones(kRate / 2, {hz[0], hz[1]}, 6000)));
    WriteFile(d / "clfe.caf", CafWithLabels({3, 4}, Tones(kRate / 2, {hz[0], hz[1]}, 6000)));
    // ffmpeg reads a CAF's channel descriptions as a set of speakers in its own order: the
    // (Right, Left) one is held to its description instead.
    for (const char* f : {"clfe.caf", "l21.aif", "hex.aif"})
        script += ffmpeg + " -i " + f + " -ac 2 -c:a pcm_s16le " + f + ".wav";
    ASSERT_EQ(std::system(script.c_str()), 0) << "ffmpeg (scripts/setup --tests installs it) could not write the files";
    const struct {
        const char* file;
        const char* what;
        int channels;
    } rows[] = {
        {"rl.caf", "a CAF described (Right, Left)", 2},
        {"clfe.caf", "a CAF of a centre and an LFE", 2},
        {"l21.aif", "ffmpeg's 2.1 AIFF-C", 3},
        {"hex.aif", "ffmpeg's hexagonal AIFF-C", 6},
    };
    for (const auto& r : rows) {
        Again();
        platform::ScopedLogCapture log;
        out = PlayEffect(soundtest::ReadBytes(d / r.file), 0.8);
        EXPECT_EQ(SoundLines(log.Text()), 0) << r.what << ": " << log.Text();
        const bool described = std::string(r.file) == "rl.caf";
        const std::vector<int16_t> ref = described ? std::vector<int16_t>{} : soundtest::RenderedSamples(d / (std::string(r.file) + ".wav"));
        mid = MiddleOfSound(out);
        const std::pair<size_t, size_t> refMid = MiddleOfSound(ref);
        ASSERT_GT(mid.second, 4096u) << r.what;
        ASSERT_TRUE(described || refMid.second > 2048u) << r.what;
        // Channel 0 on the right alone, channel 1 on the left alone.
        const auto wanted = [&](int k, int side) {
            if (described)
                return (k == 0) == (side == 1) ? 6000.0 : 0.0;
            return Amplitude(ref, 2, side, kRate, hz[k], refMid.first, refMid.second);
        };
        double loudest = 0;
        for (int k = 0; k < r.channels; ++k)
            for (int side = 0; side < 2; ++side)
                loudest = std::max(loudest, wanted(k, side));
        for (int k = 0; k < r.channels; ++k)
            for (int side = 0; side < 2; ++side) {
                const double want = wanted(k, side);
                const double got = Amplitude(out, 2, side, ds::kOutputRate, hz[k], mid.first, mid.second) / gain;
                const std::string what = std::string(r.what) + ", channel " + std::to_string(k) + (side ? " on the right" : " on the left");
                if (want < loudest / 100) {
                    EXPECT_LT(got, loudest / 100) << what;
                    continue;
                }
                EXPECT_NEAR(20 * std::log10(got / want), 0.0, 1.5) << what;
            }
    }
}

// A layout tag the game's table lacks is said in one line, its channels mixed in the usual
// order.
TEST_F(WalkRender, ALayoutTagTheGameLacksIsSaid)
{
    std::vector<uint8_t> caf = CafWithLabels({1, 2, 3}, Tones(kRate / 10, {500, 700, 900}, 6000));
    // The chan chunk's body (at 64) given tag 107 for three channels.
    const uint8_t tag[4] = {0, 107, 0, 3};
    ASSERT_EQ(std::memcmp(caf.data() + 52, "chan", 4), 0);
    std::memcpy(caf.data() + 64, tag, 4);
    platform::ScopedLogCapture log;
    PlayEffect(caf, 0.3);
    EXPECT_NE(log.Text().find("Sound sounds\\t\\fx.wav: its channel layout (tag 107) is not one the game places: they "
                              "are mixed down in the usual order\n"),
              std::string::npos)
        << log.Text();
    EXPECT_EQ(SoundLines(log.Text()), 1) << log.Text();
}

// Samples of a size left open end where chunks begin that run exactly to the file's end, and
// only there: 8,190 empty JUNK chunks behind them end them, the same with 7 stray bytes after
// are samples (the file the start-up's cost is measured with), and a copy of the file's header
// whose format is another's is samples too.
TEST(ChunkWalk, ChunksBehindSamplesOfNoSizeEndThemOnlyWhereTheyRunToTheEnd)
{
    std::vector<int16_t> tone = Tones(40000, {500, 700}, 6000);
    std::vector<uint8_t> open = soundtest::WavImage(2, kRate, tone);
    soundtest::PutU32(open, 40, 0xFFFFFFFF); // as ffmpeg leaves it writing to a pipe
    const size_t samples = open.size() - 44;
    std::vector<uint8_t> junk = open;
    for (int i = 0; i < 8190; ++i)
        junk.insert(junk.end(), {'J', 'U', 'N', 'K', 0, 0, 0, 0});
    std::vector<uint8_t> stray = junk;
    stray.insert(stray.end(), 7, 0x5A);
    // A header like the file's at the samples' start, its fmt of one channel.
    std::vector<uint8_t> other = soundtest::WavImage(1, kRate, {});
    soundtest::PutU32(other, 40, 0xFFFFFFFF);
    std::vector<uint8_t> notACopy = open;
    notACopy.insert(notACopy.begin() + 44, other.begin(), other.end());
    const struct {
        const char* what;
        const std::vector<uint8_t>& bytes;
        uint64_t dataAt, dataBytes;
    } rows[] = {
        {"8,190 empty JUNK chunks behind the samples", junk, 44, samples},
        {"the same and 7 stray bytes", stray, 44, (junk.size() + 7 - 44) / 4 * 4},
        {"a header whose fmt gives another format at the samples' start", notACopy, 44, (notACopy.size() - 44) / 4 * 4},
    };
    for (const auto& r : rows) {
        const snd::WavLayout w = snd::ReadWavLayout(*SndMemoryBytes(r.bytes.data(), r.bytes.size()));
        ASSERT_TRUE(w.fault.empty()) << r.what << ": " << w.fault;
        EXPECT_EQ(w.dataAt, r.dataAt) << r.what;
        EXPECT_EQ(w.dataBytes, r.dataBytes) << r.what;
        EXPECT_EQ(w.note.find("stepped over"), std::string::npos) << r.what << ": " << w.note;
    }
}

// What a file holds named in words for it: an ADPCM block cut short is no "sample frame", a
// size field of -104 is no 18446744073709551512, an Ogg file of a Theora video whose sound is
// Vorbis is named with its sound.
TEST(ChunkWalk, WhatIsWrongIsNamedInWordsForIt)
{
    std::vector<uint8_t> ima = soundtest::CorpusFile("tone1k_22050_mono_ima.wav"); // 256-byte blocks, data at 52
    ASSERT_EQ(std::memcmp(ima.data() + 52, "data", 4), 0);
    std::vector<uint8_t> imaShort = ima, imaCut = ima;
    soundtest::PutU32(imaShort, 56, 100);
    imaShort.resize(60 + 100);
    imaCut.resize(60 + 100);
    std::vector<uint8_t> caf = soundtest::CorpusFile("tone1k_22050_mono_caf.wav");
    const std::vector<uint8_t> free = {'f', 'r', 'e', 'e', 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x98};
    caf.insert(caf.begin() + 8, free.begin(), free.end());
    // An Ogg file's first pages: a Theora stream's, then a Vorbis one's (their first packets).
    std::vector<uint8_t> video;
    for (const std::string& packet : {std::string("\x80theora") + std::string(35, '\0'), std::string("\x01vorbis") + std::string(23, '\0')}) {
        const uint8_t head[] = {'O', 'g', 'g', 'S', 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, uint8_t(video.size()), 0, 0, 0,
                                0, 0, 0, 0, 0, 0, 0, 0, 1, uint8_t(packet.size())};
        video.insert(video.end(), std::begin(head), std::end(head));
        video.insert(video.end(), packet.begin(), packet.end());
    }
    const struct {
        const char* what;
        const std::vector<uint8_t>& bytes;
        const char* error;
    } rows[] = {
        {"an IMA ADPCM WAV stating 100 bytes", imaShort, "its data chunk holds 100 bytes, less than one ADPCM block of 256 bytes"},
        {"an IMA ADPCM WAV cut 100 bytes into its first block", imaCut,
         "its header gives its samples 2304 bytes, but the file is cut short 100 bytes into them, before their first "
         "whole ADPCM block of 256 bytes"},
        {"a CAF whose free chunk gives -104 bytes", caf,
         "its free chunk runs past the file's end (it gives -104 bytes, 4494 follow), before a desc chunk"},
        {"an Ogg Theora video with its sound in Vorbis", video, "an Ogg Theora video with its sound in Vorbis cannot be played"},
    };
    for (const auto& r : rows) {
        const SndSoundInfo info = SndProbeSound(r.bytes.data(), r.bytes.size());
        EXPECT_EQ(info.error.find(r.error), 0u) << r.what << ": " << info.error;
    }
    // A stream whose pages give way to zeros after its first audio page (a download stopped in a
    // file made its full size beforehand): the frames before them are heard, said.
    std::vector<uint8_t> zeros = soundtest::CorpusFile("tone1k_22050_2s_granule.ogg"); // its second audio page at 4460
    std::fill(zeros.begin() + 4460, zeros.end(), 0);
    const SndSoundInfo info = SndProbeSound(zeros.data(), zeros.size());
    EXPECT_TRUE(info.Playable()) << info.error;
    EXPECT_EQ(info.note, "its Ogg Vorbis stream gives way at byte 4460 to bytes that are no Ogg page: the 22144 sample "
                         "frames before them are played");
}

} // namespace chunk_walk_test
