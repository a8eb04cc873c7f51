// Sound files in the forms other tools write them (8-bit stereo, chunks with a pad byte,
// the game's Ogg form on a static channel, 24-bit samples), played the way the game plays
// them and rendered by the WAV-file device.
#include "sound/SoundEffects.h"
#include "sound/SoundEngine.h"
#include "sound/engine/SndDecode.h"
#include "sound/engine/SndWavReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "files/FileIndex.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/dsound/DirectSound.h"
#include "tests/sound/SoundFiles.h"
#include "tests/sound/ToneMeasure.h"
#include "tests/sound/WavDeviceTest.h"
#include "tests/support/TestSupport.h"

namespace ds = platform::dsound;

namespace {

constexpr double kOutRate = ds::kOutputRate;

// One channel of a source in the 16-bit scale the output mixes in.
using Signal = std::vector<double>;

double Rms(const Signal& s)
{
    double sum = 0;
    for (double x : s)
        sum += x * x;
    return s.empty() ? 0 : std::sqrt(sum / double(s.size()));
}

// A tone that is nowhere zero at its ends (a quarter turn in), so its first and last
// frames show where it starts and stops.
double Tone(int i, int rate, double hz) { return std::sin(2 * M_PI * hz * i / rate + M_PI / 4); }

struct Source {
    std::string file;      // below "sounds\"
    std::vector<uint8_t> bytes;
    Signal left, right;    // what it should sound like
    int rate = 0;
};

Source EightBitStereo()
{
    Source s{"t\\stereo8.wav", {}, {}, {}, 22050};
    std::vector<uint8_t> pcm;
    for (int i = 0; i < s.rate; ++i) {
        const auto l = uint8_t(std::lround(128 + 90 * Tone(i, s.rate, 441)));
        const auto r = uint8_t(std::lround(128 - 45 * Tone(i, s.rate, 441)));
        pcm.push_back(l);
        pcm.push_back(r);
        s.left.push_back((l - 128) * 256.0);
        s.right.push_back((r - 128) * 256.0);
    }
    s.bytes = soundtest::RiffWav(2, s.rate, 8, pcm);
    return s;
}

Source OddChunkBeforeData()
{
    Source s{"t\\odd.wav", {}, {}, {}, 44100};
    std::vector<uint8_t> pcm;
    for (int i = 0; i < s.rate / 2; ++i) {
        const auto v = int16_t(std::lround(9000 * Tone(i, s.rate, 300)));
        pcm.push_back(uint8_t(v));
        pcm.push_back(uint8_t(uint16_t(v) >> 8));
        s.left.push_back(v);
    }
    s.right = s.left;
    s.bytes = soundtest::RiffWav(1, s.rate, 16, pcm, 1, 5);
    return s;
}

Source OggForm3s()
{
    Source s{"tone.ogg", {}, {}, {}, 44100};
    std::vector<int16_t> pcm;
    for (int i = 0; i < 3 * s.rate; ++i) {
        pcm.push_back(int16_t(std::lround(12000 * Tone(i, s.rate, 330))));
        s.left.push_back(pcm.back());
    }
    s.right = s.left;
    s.bytes = soundtest::GameOgg(pcm, 1, s.rate, 0.6f);
    return s;
}

Source TwentyFourBit()
{
    Source s{"t\\deep.wav", {}, {}, {}, 44100};
    // A ramp of 24-bit samples whose top 16 bits the mix keeps.
    std::vector<uint8_t> pcm;
    for (int i = 0; i < 4410; ++i) {
        const int v = (i % 200 - 100) * 150;
        pcm.push_back(0x40);
        pcm.push_back(uint8_t(v));
        pcm.push_back(uint8_t(v >> 8));
        s.left.push_back(int16_t(v));
        s.right.push_back(int16_t(v));
    }
    s.bytes = soundtest::RiffWav(1, s.rate, 24, pcm);
    return s;
}

// The engine on the WAV-file device with the effects it plays.
class RenderedSound : public soundtest::WavDeviceTest {
public:
    void ReleasePlayers() override { effects.reset(); }

    void Install(const Source& s)
    {
        soundtest::PutDataFile(dir.Path(), "sounds\\" + s.file, s.bytes);
        BuildFileIndex(dir.Path().string());
    }

    // Runs `seconds` of output, ends the device and reads back the stereo frames it wrote.
    std::vector<int16_t> Render(double seconds)
    {
        for (int i = 0; i < int(seconds * 10 + 0.5); ++i) {
            device->Advance(4410);
            clock.AdvanceMicroseconds(100000);
            SndUpdate();
        }
        EndEngine();
        const std::string file = gvtest::ReadFile(dir / "out.wav");
        const auto* bytes = reinterpret_cast<const uint8_t*>(file.data());
        const snd::WavLayout data = snd::ReadWavLayout(*SndMemoryBytes(bytes, file.size()));
        std::vector<int16_t> out(data.data ? data.dataBytes / 2 : 0);
        if (!out.empty())
            std::memcpy(out.data(), bytes + data.dataAt, out.size() * 2);
        return out;
    }

    // The game's way for effects: a row of the effect table.
    void PlayAsEffect(const Source& s)
    {
        effects = std::make_unique<TSoundEffects>();
        effects->AddEffect("SE_UNDER_TEST", s.file, 1.0f, 0);
        effects->PlaySound("SE_UNDER_TEST", false);
    }
    // The engine's other kind of channel: a file of the index, decoded whole.
    void PlayStatic(const Source& s)
    {
        const int id = SndOpenChannel(s.file.c_str(), SndFlag2D);
        ASSERT_NE(id, 0) << s.file;
        SndStart(id, 0, 0);
    }

    std::unique_ptr<TSoundEffects> effects;
};

// What a rendering holds: where the sound starts and ends, and its level per channel.
struct Heard {
    size_t first = 0, last = 0; // output frames of the first and last non-zero frame
    bool any = false;
    double rmsLeft = 0, rmsRight = 0;
};

Heard Listen(const std::vector<int16_t>& out, size_t sourceFrames)
{
    Heard h;
    const size_t frames = out.size() / 2;
    for (size_t i = 0; i < frames; ++i) {
        if (out[2 * i] == 0 && out[2 * i + 1] == 0)
            continue;
        if (!h.any)
            h.first = i;
        h.any = true;
        h.last = i;
    }
    Signal l, r;
    for (size_t i = h.first; h.any && i < h.first + sourceFrames && i < frames; ++i) {
        l.push_back(out[2 * i]);
        r.push_back(out[2 * i + 1]);
    }
    h.rmsLeft = Rms(l);
    h.rmsRight = Rms(r);
    return h;
}

struct PlayCase {
    const char* what;
    Source (*make)();
    void (RenderedSound::*play)(const Source&);
    double levelTolerance; // relative; the Ogg form is lossy
};

TEST_F(RenderedSound, OtherToolsFilesPlayWholeAtTheirLevelAndEndInSilence)
{
    const PlayCase cases[] = {
        {"8-bit stereo effect", EightBitStereo, &RenderedSound::PlayAsEffect, 0.02},
        {"effect with an odd chunk and its pad byte before the data", OddChunkBeforeData, &RenderedSound::PlayAsEffect,
         0.02},
        {"static channel of the Ogg form, 3 s", OggForm3s, &RenderedSound::PlayStatic, 0.05},
        {"24-bit effect", TwentyFourBit, &RenderedSound::PlayAsEffect, 0.02},
    };
    for (const PlayCase& c : cases) {
        TearDown();
        SetUp();
        const Source s = c.make();
        Install(s);
        (this->*c.play)(s);
        const double seconds = double(s.left.size()) / s.rate;
        const size_t frames = size_t(std::lround(seconds * kOutRate));
        // Long enough for a stream's tail of silence (ring + 0.1 s) to end in a halt.
        const std::vector<int16_t> out = Render(seconds + 3.0);
        const Heard h = Listen(out, frames);
        ASSERT_TRUE(h.any) << c.what << ": nothing was heard";
        const double heard = double(h.last - h.first + 1) / kOutRate;
        EXPECT_NEAR(heard, seconds, 0.002) << c.what << ": played from frame " << h.first << " to " << h.last;
        EXPECT_LT(h.first, size_t(kOutRate * 0.01)) << c.what << " starts at once";
        EXPECT_NEAR(h.rmsLeft, Rms(s.left), Rms(s.left) * c.levelTolerance) << c.what;
        EXPECT_NEAR(h.rmsRight, Rms(s.right), Rms(s.right) * c.levelTolerance) << c.what;
        size_t afterEnd = 0;
        for (size_t i = h.first + frames + 2; i < out.size() / 2; ++i)
            afterEnd += out[2 * i] != 0 || out[2 * i + 1] != 0;
        EXPECT_EQ(afterEnd, 0u) << c.what << ": no DC or stale data after the end";
    }
}

// A 1000 Hz tone at half of full scale, `seconds` long, as a mono WAV of the given rate and
// samples (16- and 24-bit integer, 32-bit float).
std::vector<uint8_t> ToneWav(int rate, int bits, double seconds, double hz = 1000)
{
    const int frames = int(rate * seconds);
    std::vector<uint8_t> pcm;
    for (int i = 0; i < frames; ++i) {
        const double x = 0.5 * std::sin(2 * M_PI * hz * i / rate);
        if (bits == 32) {
            const float f = float(x);
            const auto* b = reinterpret_cast<const uint8_t*>(&f);
            pcm.insert(pcm.end(), b, b + 4);
            continue;
        }
        const auto v = int32_t(std::lround(x * (bits == 24 ? 0x800000 : 0x8000)));
        for (int k = 0; k < bits / 8; ++k)
            pcm.push_back(uint8_t(uint32_t(v) >> (8 * k)));
    }
    return soundtest::RiffWav(1, rate, bits, pcm, bits == 32 ? 3 : 1);
}

// Chunks of other ids between the format and the data, the last of an odd size with its pad.
std::vector<uint8_t> WithChunksBeforeData(std::vector<uint8_t> wav)
{
    std::vector<uint8_t> chunks;
    const std::pair<const char*, uint32_t> extra[] = {{"fact", 4}, {"cue ", 4}, {"LIST", 12}, {"junk", 7}};
    for (const auto& [id, size] : extra) {
        chunks.insert(chunks.end(), id, id + 4);
        for (int k = 0; k < 4; ++k)
            chunks.push_back(uint8_t(size >> (8 * k)));
        chunks.insert(chunks.end(), size + (size & 1), 0x55);
    }
    wav.insert(wav.begin() + 36, chunks.begin(), chunks.end());
    soundtest::PutU32(wav, 4, uint32_t(wav.size() - 8));
    return wav;
}

// A static channel plays what libsndfile reads, converted to the output's format once: each
// file is heard whole at its pitch and level.
TEST_F(RenderedSound, StaticChannelPlaysEveryReadableWavAtItsPitchAndLevel)
{
    struct Row {
        const char* what;
        std::vector<uint8_t> file;
    };
    const Row rows[] = {
        {"16-bit with four chunks of other ids before the data", WithChunksBeforeData(ToneWav(44100, 16, 1.0))},
        {"24-bit", ToneWav(44100, 24, 1.0)},
        {"32-bit float", ToneWav(44100, 32, 1.0)},
        {"16-bit at 22050 Hz", ToneWav(22050, 16, 1.0)},
    };
    for (const Row& r : rows) {
        TearDown();
        SetUp();
        platform::ScopedLogCapture log;
        soundtest::PutDataFile(dir.Path(), "sounds\\t\\tone.wav", r.file);
        BuildFileIndex(dir.Path().string());
        const int id = SndOpenChannel("t\\tone.wav", SndFlag2D);
        ASSERT_NE(id, 0) << r.what << ": " << log.Text();
        SndStart(id, 0, 0);
        const std::vector<int16_t> out = Render(1.5);
        for (int side = 0; side < 2; ++side) {
            const soundtest::ToneHeard h = soundtest::MeasureTone(out, side, kOutRate);
            ASSERT_TRUE(h.any) << r.what << ": nothing was heard; " << log.Text();
            EXPECT_NEAR(h.hz, 1000.0, 0.5) << r.what;
            EXPECT_NEAR(h.seconds, 1.0, 0.002) << r.what;
            EXPECT_NEAR(h.rms, 0.5 * 32768 / std::sqrt(2.0), 0.01 * 0.5 * 32768) << r.what;
            // Converted once by the resampler, not stepped through by the device: no image, in
            // the middle of the tone (its ends are no tone).
            const auto first = std::find_if(out.begin(), out.end(), [](int16_t v) { return v != 0; }) - out.begin();
            const auto from = out.begin() + std::min<std::ptrdiff_t>(first / 2 * 2 + 2 * 4000, std::ptrdiff_t(out.size()));
            const std::vector<int16_t> middle(from, from + std::min<std::ptrdiff_t>(2 * 34000, out.end() - from));
            EXPECT_LT(soundtest::HighestImageBelowTone(middle, side, kOutRate, 1000.0), -90.0) << r.what;
        }
        EXPECT_EQ(log.Text().find("Sound "), std::string::npos) << r.what << ": " << log.Text();
    }
}

// A channel's frequency plays its file's frames that many a second: the sample is converted
// again with the new ratio, heard at the new pitch with no image of a stepped resampling
// within 90 dB of the tone.
TEST_F(RenderedSound, ChangedFrequencyIsHeardAtTheNewPitchWithoutImages)
{
    struct Row {
        int rate;
        uint32_t frequency;
    };
    const Row rows[] = {{22050, 33075}, {22050, 16000}, {44100, 48000}};
    for (const Row& r : rows) {
        TearDown();
        SetUp();
        soundtest::PutDataFile(dir.Path(), "sounds\\t\\tone.wav", ToneWav(r.rate, 16, 3.0));
        BuildFileIndex(dir.Path().string());
        const int id = SndOpenChannel("t\\tone.wav", SndFlag2D | SndFlagFrequency);
        ASSERT_NE(id, 0);
        SndGetChannel(id)->frequency = r.frequency;
        SndStart(id, 0, 0);
        const std::vector<int16_t> out = Render(2.0);
        const double pitch = 1000.0 * r.frequency / r.rate;
        const std::string what = std::to_string(r.rate) + " Hz file at " + std::to_string(r.frequency) + " Hz";
        const soundtest::ToneHeard h = soundtest::MeasureTone(out, 0, kOutRate);
        ASSERT_TRUE(h.any) << what << ": nothing was heard";
        EXPECT_NEAR(h.hz, pitch, 0.5) << what;
        EXPECT_NEAR(h.rms, 0.5 * 32768 / std::sqrt(2.0), 0.01 * 0.5 * 32768) << what;
        EXPECT_LT(soundtest::HighestImageBelowTone(out, 0, kOutRate, pitch), -90.0) << what;
    }
}

// A file nothing reads is named once, however often the engine tries to give it a voice.
TEST_F(RenderedSound, StaticChannelOfAnUnreadableFileIsNamedOnce)
{
    platform::ScopedLogCapture log;
    std::vector<uint8_t> junk = soundtest::RiffWav(1, 44100, 16, std::vector<uint8_t>(8820, 0));
    std::memcpy(junk.data() + 8, "WAVX", 4);
    soundtest::PutDataFile(dir.Path(), "sounds\\t\\junk.wav", junk);
    BuildFileIndex(dir.Path().string());
    const int id = SndOpenChannel("t\\junk.wav", SndFlag2D);
    if (id != 0)
        SndStart(id, 0, 0);
    const std::vector<int16_t> out = Render(0.5);
    EXPECT_EQ(std::count(out.begin(), out.end(), int16_t(0)), std::ptrdiff_t(out.size()));
    const std::string text = log.Text();
    const size_t first = text.find("Sound sounds\\t\\junk.wav: ");
    EXPECT_NE(first, std::string::npos) << text;
    EXPECT_EQ(text.find("Sound sounds\\t\\junk.wav: ", first + 1), std::string::npos) << text;
}

} // namespace
