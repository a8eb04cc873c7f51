// Sound files as oggenc, ffmpeg and sox write them (tests/sound/corpus, README there): what
// the engine reads from each against what those programs' own readers report, and each
// played the way the game plays voices, music and effects, rendered by the WAV-file device
// and measured: a 1000 Hz tone must be heard at 1000 Hz for as long as it lasts.
#include "sound/SoundEffects.h"
#include "sound/SoundEngine.h"
#include "sound/TrackManager.h"
#include "sound/Voice.h"
#include "sound/engine/SndConvert.h"
#include "sound/engine/SndDecode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "files/FileIndex.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/dsound/DirectSound.h"
#include "tests/sound/SoundFiles.h"
#include "tests/sound/ToneMeasure.h"
#include "tests/sound/WavDeviceTest.h"
#include "tests/support/TestSupport.h"

namespace corpus_test {

namespace ds = platform::dsound;

struct ProbeRow {
    const char* file;
    SndForm form;
    uint32_t rate;
    int channels;
    int bits;
    uint64_t frames;   // as soxi -s counts them
    const char* error; // the reason said, or null for a playable file
};

// Rates, channels, sizes and lengths as soxi and ffprobe report them for the same files.
TEST(SoundCorpus, EachFileReadsAsItsWritersOwnReaderSays)
{
    const ProbeRow rows[] = {
        {"tone1k_22050_mono.ogg", SndForm::Ogg, 22050, 1, 16, 11025, nullptr},
        {"tone1k_44100_mono.ogg", SndForm::Ogg, 44100, 1, 16, 22050, nullptr},
        {"tone1k_48000_stereo.ogg", SndForm::Ogg, 48000, 2, 16, 24000, nullptr},
        {"tone1k_48000_stereo_ffmpeg.ogg", SndForm::Ogg, 48000, 2, 16, 24000, nullptr},
        {"tone1k_22050_mono.wav", SndForm::Wav, 22050, 1, 16, 2205, nullptr},
        {"tone1k_22050_stereo_u8.wav", SndForm::Wav, 22050, 2, 8, 2205, nullptr},
        {"tone1k_44100_mono_bext.wav", SndForm::Wav, 44100, 1, 16, 4410, nullptr},
        {"tone1k_44100_mono_list.wav", SndForm::Wav, 44100, 1, 16, 4410, nullptr},
        {"tone1k_44100_mono_rf64.wav", SndForm::Wav, 44100, 1, 16, 4410, nullptr},
        {"tone1k_48000_stereo_rf64auto.wav", SndForm::Wav, 48000, 2, 16, 2880, nullptr},
        {"tone1k_opus.ogg", SndForm::Ogg, 0, 0, 0, 0, "an Ogg Opus stream cannot be played (Ogg Vorbis only)"},
        {"tone1k_44100_s24.wav", SndForm::Wav, 44100, 1, 24, 0, "24-bit samples cannot be played"},
        {"tone1k.mp3", SndForm::Unknown, 0, 0, 0, 0, "MP3 data cannot be played (WAV or Ogg Vorbis only)"},
    };
    for (const ProbeRow& r : rows) {
        const std::vector<uint8_t> bytes = soundtest::CorpusFile(r.file);
        ASSERT_FALSE(bytes.empty()) << r.file;
        const SndSoundInfo info = SndProbeSound(bytes.data(), bytes.size());
        EXPECT_EQ(int(info.form), int(r.form)) << r.file;
        if (r.error) {
            EXPECT_NE(info.error.find(r.error), std::string::npos) << r.file << ": " << info.error;
            continue;
        }
        EXPECT_EQ(info.error, "") << r.file;
        EXPECT_EQ(info.sampleRate, r.rate) << r.file;
        EXPECT_EQ(info.channels, r.channels) << r.file;
        EXPECT_EQ(info.bits, r.bits) << r.file;
        EXPECT_EQ(info.frames, r.frames) << r.file;
    }

    // The game's form of each Ogg file (its 44-byte header in front) reads the same.
    for (const char* f : {"tone1k_22050_mono.ogg", "tone1k_48000_stereo.ogg"}) {
        const std::vector<uint8_t> ogg = soundtest::CorpusFile(f);
        const SndSoundInfo plain = SndProbeSound(ogg.data(), ogg.size());
        std::vector<uint8_t> game =
            soundtest::WavHeader(plain.channels, int(plain.sampleRate), 16, uint32_t(plain.frames * 2 * plain.channels));
        game.insert(game.end(), ogg.begin(), ogg.end());
        const SndSoundInfo withHeader = SndProbeSound(game.data(), game.size());
        EXPECT_EQ(int(withHeader.form), int(SndForm::OggWithHeader)) << f;
        EXPECT_EQ(withHeader.offset, 44u) << f;
        EXPECT_EQ(withHeader.sampleRate, plain.sampleRate) << f;
        EXPECT_EQ(withHeader.channels, plain.channels) << f;
        EXPECT_EQ(withHeader.frames, plain.frames) << f;
    }
}

// The decoded samples of each WAV file are the ones sox wrote: the engine finds the data
// chunk behind JUNK, ds64, bext and LIST chunks and takes its bytes as they stand.
TEST(SoundCorpus, WavSamplesAreTheBytesOfTheDataChunk)
{
    struct Row {
        const char* file;
        size_t dataOffset; // the samples that sox FILE -t raw gives are the file from here on
    };
    const Row rows[] = {
        {"tone1k_22050_mono.wav", 44},
        {"tone1k_48000_stereo_rf64auto.wav", 80},
        {"tone1k_44100_mono_rf64.wav", 80},
        {"tone1k_44100_mono_bext.wav", 9474 - 8820},
        {"tone1k_44100_mono_list.wav", 8912 - 8820},
    };
    for (const Row& r : rows) {
        const std::vector<uint8_t> bytes = soundtest::CorpusFile(r.file);
        const SndSoundInfo info = SndProbeSound(bytes.data(), bytes.size());
        EXPECT_EQ(info.offset, r.dataOffset) << r.file;
        EXPECT_EQ(info.offset + info.bytes, bytes.size()) << r.file;
    }
}

// How the game plays a file.
enum class Way { IntroVoice, SceneVoice, MenuMusic, Effect };

struct PlayRow {
    const char* file;
    Way way;
    bool gameForm; // the 44-byte header put in front of the Ogg stream, as the kit writes it
};

class CorpusRender : public soundtest::WavDeviceTest {
public:
    void ReleasePlayers() override
    {
        voice.reset();
        music.reset();
        effects.reset();
    }

    void Play(const PlayRow& r)
    {
        std::vector<uint8_t> bytes = soundtest::CorpusFile(r.file);
        if (r.gameForm) {
            const SndSoundInfo plain = SndProbeSound(bytes.data(), bytes.size());
            std::vector<uint8_t> game = soundtest::WavHeader(plain.channels, int(plain.sampleRate), 16,
                                                             uint32_t(plain.frames * 2 * plain.channels));
            game.insert(game.end(), bytes.begin(), bytes.end());
            bytes.swap(game);
        }
        const std::string name = std::string(r.file);
        const bool wav = name.size() > 4 && name.substr(name.size() - 4) == ".wav";
        switch (r.way) {
        case Way::IntroVoice:
        case Way::SceneVoice:
            soundtest::PutDataFile(dir.Path(), "sounds\\voices\\LANG00\\line.ogg", bytes);
            BuildFileIndex(dir.Path().string());
            voice = std::make_unique<TVoice>();
            // The intros' call, and the scenes' mono one.
            if (r.way == Way::IntroVoice)
                voice->Play("line", true, 0.78f);
            else
                voice->Play("line", false, 1.0f);
            break;
        case Way::MenuMusic:
            soundtest::PutDataFile(dir.Path(), "music\\menu.ogg", bytes);
            BuildFileIndex(dir.Path().string());
            music = std::make_unique<TrackManager>(false);
            ASSERT_EQ(music->AddMusicTrack("music\\menu.ogg", 1.0f, false), 1);
            music->SelectMusicTrack(1);
            music->UpdateMusic();
            break;
        case Way::Effect:
            soundtest::PutDataFile(dir.Path(), std::string("sounds\\t\\fx") + (wav ? ".wav" : ".ogg"), bytes);
            BuildFileIndex(dir.Path().string());
            effects = std::make_unique<TSoundEffects>();
            effects->AddEffect("SE_UNDER_TEST", std::string("t\\fx") + (wav ? ".wav" : ".ogg"), 1.0f, 0);
            effects->PlaySound("SE_UNDER_TEST", false);
            break;
        }
    }

    std::vector<int16_t> Render(double seconds)
    {
        for (int i = 0; i < int(seconds * 10 + 0.5); ++i) {
            device->Advance(4410);
            clock.AdvanceMicroseconds(100000);
            if (music)
                music->UpdateMusic();
            SndUpdate();
        }
        EndEngine();
        return soundtest::RenderedSamples(dir / "out.wav");
    }

    std::unique_ptr<TVoice> voice;
    std::unique_ptr<TrackManager> music;
    std::unique_ptr<TSoundEffects> effects;
};

TEST_F(CorpusRender, EveryToneIsHeardAtItsOwnPitchForItsOwnLength)
{
    const PlayRow rows[] = {
        {"tone1k_22050_mono.ogg", Way::IntroVoice, false},
        {"tone1k_44100_mono.ogg", Way::IntroVoice, false},
        {"tone1k_48000_stereo.ogg", Way::IntroVoice, false},
        {"tone1k_22050_mono.ogg", Way::IntroVoice, true},
        {"tone1k_44100_mono.ogg", Way::IntroVoice, true},
        {"tone1k_48000_stereo.ogg", Way::IntroVoice, true},
        {"tone1k_22050_mono.ogg", Way::SceneVoice, false},
        {"tone1k_48000_stereo_ffmpeg.ogg", Way::SceneVoice, false},
        {"tone1k_22050_mono.wav", Way::IntroVoice, false},
        {"tone1k_48000_stereo_rf64auto.wav", Way::SceneVoice, false},
        {"tone1k_48000_stereo.ogg", Way::MenuMusic, false},
        {"tone1k_22050_mono.ogg", Way::MenuMusic, false},
        {"tone1k_48000_stereo_ffmpeg.ogg", Way::Effect, false},
        {"tone1k_22050_stereo_u8.wav", Way::Effect, false},
        {"tone1k_44100_mono_bext.wav", Way::Effect, false},
        {"tone1k_44100_mono_list.wav", Way::Effect, false},
        {"tone1k_44100_mono_rf64.wav", Way::Effect, false},
        {"tone1k_48000_stereo_rf64auto.wav", Way::Effect, false},
    };
    const char* const ways[] = {"intro voice", "scene voice", "menu music", "effect"};
    for (const PlayRow& r : rows) {
        TearDown();
        SetUp();
        const std::vector<uint8_t> bytes = soundtest::CorpusFile(r.file);
        const double seconds = SndProbeSound(bytes.data(), bytes.size()).Seconds();
        const std::string what = std::string(r.file) + " as " + ways[int(r.way)] + (r.gameForm ? " (game form)" : "");
        platform::ScopedLogCapture log;
        Play(r);
        const std::vector<int16_t> out = Render(r.way == Way::MenuMusic ? 1.5 : seconds + 0.5);
        EXPECT_EQ(log.Text().find("\nSound "), std::string::npos) << what << ": " << log.Text();
        EXPECT_NE(log.Text().rfind("Sound ", 0), 0u) << what << ": " << log.Text();
        for (int channel : {0, 1}) {
            const soundtest::ToneHeard h = soundtest::MeasureTone(out, channel, ds::kOutputRate);
            ASSERT_TRUE(h.any) << what << ": nothing heard";
            EXPECT_NEAR(h.hz, 1000.0, 2.0) << what << ", channel " << channel;
            if (r.way != Way::MenuMusic) { // a track loops
                EXPECT_NEAR(h.seconds, seconds, 0.02) << what << ", channel " << channel;
            }
            EXPECT_GT(h.rms, 1500.0) << what << ", channel " << channel;
        }
    }
}

// A file that cannot be played is said in one line naming it and the reason; the voice's
// channel still opens, silent, as for a missing file.
TEST_F(CorpusRender, AnUnplayableVoiceIsNamedWithItsReason)
{
    const struct {
        const char* file;
        const char* said;
    } rows[] = {
        {"tone1k_opus.ogg", "Sound sounds\\voices\\LANG00\\line.ogg: an Ogg Opus stream cannot be played"},
        {"tone1k.mp3", "Sound sounds\\voices\\LANG00\\line.ogg: MP3 data cannot be played"},
        {"tone1k_44100_s24.wav", "Sound sounds\\voices\\LANG00\\line.ogg: 24-bit samples cannot be played"},
    };
    for (const auto& r : rows) {
        TearDown();
        SetUp();
        platform::ScopedLogCapture log;
        Play({r.file, Way::IntroVoice, false});
        EXPECT_NE(voice->Channel(), 0);
        const std::vector<int16_t> out = Render(0.5);
        const std::string text = log.Text();
        EXPECT_NE(text.find(r.said), std::string::npos) << text;
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
        for (int16_t v : out)
            ASSERT_EQ(v, 0) << r.file;
    }
}

} // namespace corpus_test
