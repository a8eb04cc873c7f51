// Sound files in the forms other tools write them (8-bit stereo, chunks with a pad byte,
// the game's Ogg form on a static channel, 24-bit samples), played the way the game plays
// them and rendered by the WAV-file device.
#include "sound/SoundEffects.h"
#include "sound/SoundEngine.h"
#include "sound/engine/SndDecode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "files/FileIndex.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/dsound/DirectSound.h"
#include "tests/sound/SoundFiles.h"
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
        const SndDataChunk data = SndFindDataChunk(bytes, file.size());
        std::vector<int16_t> out(data.found ? data.size / 2 : 0);
        if (!out.empty())
            std::memcpy(out.data(), bytes + data.offset, out.size() * 2);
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

// A static channel takes its buffer as the file holds it: only 8- or 16-bit PCM, and a
// file of other samples is refused by name.
TEST_F(RenderedSound, StaticChannelRefusesOtherSamplesWithALogLineNamingTheFile)
{
    platform::ScopedLogCapture log;
    const Source s = TwentyFourBit();
    const auto floats = soundtest::RiffWav(1, 44100, 32, std::vector<uint8_t>(4 * 4410, 0), 3);
    soundtest::PutDataFile(dir.Path(), "sounds\\float.wav", floats);
    Install(s);
    EXPECT_EQ(SndOpenChannel("t\\deep.wav", SndFlag2D), 0);
    EXPECT_EQ(SndOpenChannel("float.wav", SndFlag2D), 0);
    EXPECT_NE(log.Text().find("sounds\\t\\deep.wav: 24-bit samples"), std::string::npos) << log.Text();
    EXPECT_NE(log.Text().find("sounds\\float.wav: 32-bit float samples"), std::string::npos) << log.Text();
}

} // namespace
