// Sound files as oggenc, ffmpeg and sox write them (tests/sound/corpus, README there): what
// the engine reads from each against what those programs' own readers report, and each
// played the way the game plays voices, music and effects, rendered by the WAV-file device
// and measured: a 1000 Hz tone must be heard at 1000 Hz for as long as it lasts.
#include "sound/SoundEffects.h"
#include "sound/SoundEngine.h"
#include "sound/TrackManager.h"
#include "sound/Voice.h"
#include "sound/engine/SndConvert.h"
#include "sound/engine/SndContainer.h"
#include "sound/engine/SndDecode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "files/FileIndex.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/dsound/DirectSound.h"
#include "tests/sound/DamagedSounds.h"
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
        {"tone1k_22050_mono.wav", SndForm::Libsndfile, 22050, 1, 16, 2205, nullptr},
        {"tone1k_22050_stereo_u8.wav", SndForm::Libsndfile, 22050, 2, 8, 2205, nullptr},
        {"tone1k_44100_mono_bext.wav", SndForm::Libsndfile, 44100, 1, 16, 4410, nullptr},
        {"tone1k_44100_mono_list.wav", SndForm::Libsndfile, 44100, 1, 16, 4410, nullptr},
        {"tone1k_44100_mono_rf64.wav", SndForm::Libsndfile, 44100, 1, 16, 4410, nullptr},
        {"tone1k_48000_stereo_rf64auto.wav", SndForm::Libsndfile, 48000, 2, 16, 2880, nullptr},
        {"tone1k_opus.ogg", SndForm::Ogg, 0, 0, 0, 0, "an Ogg Opus stream cannot be played (Ogg Vorbis only)"},
        {"tone1k_44100_s24.wav", SndForm::Libsndfile, 44100, 1, 24, 2205, nullptr},
        {"tone1k_48000_stereo_s24.wav", SndForm::Libsndfile, 48000, 2, 24, 4800, nullptr},
        {"tone1k_44100_mono_f32.wav", SndForm::Libsndfile, 44100, 1, 32, 4410, nullptr},
        {"tone1k_22050_mono_f64.wav", SndForm::Libsndfile, 22050, 1, 64, 2205, nullptr},
        {"tone1k_22050_mono_ima.wav", SndForm::Libsndfile, 22050, 1, 4, 4545, nullptr},
        {"tone1k_22050_mono_msadpcm.wav", SndForm::Libsndfile, 22050, 1, 4, 5060, nullptr},
        {"tone1k_8000_mono_ulaw.wav", SndForm::Libsndfile, 8000, 1, 8, 1600, nullptr},
        {"tone1k_8000_mono_alaw.wav", SndForm::Libsndfile, 8000, 1, 8, 1600, nullptr},
        {"tone1k_44100_mono_rifx.wav", SndForm::Libsndfile, 44100, 1, 16, 8820, nullptr},
        {"tone1k_48000_mono_bwf.wav", SndForm::Libsndfile, 48000, 1, 32, 4800, nullptr},
        {"tone1k_22050_51_backleft.wav", SndForm::Libsndfile, 22050, 6, 16, 2205, nullptr},
        {"tone1k_22050_71_sideright.wav", SndForm::Libsndfile, 22050, 8, 16, 2205, nullptr},
        {"tone1k_48000_51_centre.ogg", SndForm::Ogg, 48000, 6, 16, 9600, nullptr},
        // soxi counts the frames of the first link only.
        {"tone1k_chained_22050mono_48000stereo.ogg", SndForm::Ogg, 22050, 1, 16, 6615, nullptr},
        // Written to a pipe, their sizes say "unknown" (soxi makes 2147483647 and 0 of
        // them); 0.2 s is what they hold.
        {"tone1k_22050_mono_ffmpegpipe.wav", SndForm::Libsndfile, 22050, 1, 16, 4410, nullptr},
        {"tone1k_22050_mono_soxpipe.wav", SndForm::Libsndfile, 22050, 1, 16, 4410, nullptr},
        {"tone1k.mp3", SndForm::Unknown, 0, 0, 0, 0, "MP3 data cannot be played (WAV, AIFF, CAF, Wave64"},
        {"tone1k.flac", SndForm::Unknown, 0, 0, 0, 0, "FLAC data cannot be played (WAV, AIFF, CAF, Wave64"},
        // Other containers, whatever the file's name says.
        {"tone1k_22050_mono_aiff.wav", SndForm::Libsndfile, 22050, 1, 16, 2205, nullptr},
        {"tone1k_22050_mono_w64.wav", SndForm::Libsndfile, 22050, 1, 16, 2205, nullptr},
        {"tone1k_22050_mono_caf.wav", SndForm::Libsndfile, 22050, 1, 16, 2205, nullptr},
        // The granule position of its last page is -5: its length is what decodes, as sox
        // reads it (the encoder's last packet ends short of the 2 s).
        {"tone1k_22050_2s_granule.ogg", SndForm::Ogg, 22050, 1, 16, 43648, nullptr},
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

// What names a file's kind, chunk or format in its line is written as text: an id's trailing
// spaces left out ("fmt "), a byte that is no printable character as \xNN (no line break or
// escape sequence reaches the terminal), ffmpeg's ADPCM in a CAF by its WAV format tag, and an
// Ogg stream cut inside its first page as cut, not as another codec.
TEST(SoundCorpus, KindsChunksAndFormatsAreNamedInText)
{
    using namespace std::string_literals;
    const std::vector<uint8_t> tone = soundtest::CorpusFile("tone1k_22050_mono.wav"); // fmt at 12, data at 36
    const auto bytes = [](const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); };
    std::vector<uint8_t> fmtPastEnd(tone.begin(), tone.begin() + 30);
    soundtest::PutU32(fmtPastEnd, 4, uint32_t(fmtPastEnd.size() - 8));
    std::vector<uint8_t> oddChunk(tone.begin(), tone.begin() + 36);
    oddChunk.insert(oddChunk.end(), {'a', '\n', 0x1B, 'b', 0x40, 0, 0, 0, 1, 2});
    soundtest::PutU32(oddChunk, 4, uint32_t(oddChunk.size() - 8));
    gvtest::TempDir madeDir;
    const std::filesystem::path made = madeDir.Path();
    const std::string script = "cd '" + made.string() +
                               "' && ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i sine=1000:d=0.2:r=22050 "
                               "-c:a adpcm_ima_wav -f caf ima.caf && ffmpeg -nostdin -hide_banner -loglevel error -y -f "
                               "lavfi -i sine=1000:d=0.2:r=22050 -c:a adpcm_ms -f caf ms.caf";
    ASSERT_EQ(std::system(script.c_str()), 0) << "ffmpeg (scripts/setup --tests installs it) could not write the files";
    const std::vector<uint8_t> ogg = soundtest::CorpusFile("tone1k_22050_mono.ogg");
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        std::string error;
    } rows[] = {
        {"a RIFF file of a kind with a line break and an escape", bytes("RIFF\x40\0\0\0AV\n\x1B"s + std::string(64, 'x')),
         "a RIFF file of kind \"AV\\x0A\\x1B\", not WAVE, cannot be played (WAV, AIFF, CAF, Wave64 or Ogg Vorbis only)"},
        {"an IFF file of a kind that clears the screen", bytes("FORM\0\0\0\x48\x1B[2J"s + std::string(64, 'x')),
         "an IFF file of kind \"\\x1B[2J\": the game plays WAV, Wave64, AIFF, CAF and Ogg Vorbis"},
        {"a WAV cut inside its fmt chunk", fmtPastEnd,
         "its fmt chunk runs past the file's end (it gives 16 bytes, 10 follow): it cannot be played"},
        {"a WAV whose chunk of no text runs past its end before the data", oddChunk,
         "its a\\x0A\\x1Bb chunk runs past the file's end (it gives 64 bytes, 2 follow), before a data chunk: it cannot "
         "be played"},
        {"ffmpeg's IMA ADPCM CAF", soundtest::ReadBytes(made / "ima.caf"),
         "its CAF format, WAV format tag 0x0011 (IMA ADPCM), is not played (linear PCM, u-law and A-law only): it "
         "cannot be played"},
        {"ffmpeg's MS ADPCM CAF", soundtest::ReadBytes(made / "ms.caf"),
         "its CAF format, WAV format tag 0x0002 (MS ADPCM), is not played (linear PCM, u-law and A-law only): it "
         "cannot be played"},
        {"an Ogg Vorbis file cut inside its first page", std::vector<uint8_t>(ogg.begin(), ogg.begin() + 20),
         "its Ogg stream is cut short before its first page ended: it cannot be played"},
    };
    for (const auto& r : rows) {
        const SndSoundInfo info = SndProbeSound(r.bytes.data(), r.bytes.size());
        EXPECT_EQ(info.error, r.error) << r.what;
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

// The lines of a log that say something of a sound file.
int SoundLines(const std::string& log)
{
    int n = 0;
    for (size_t at = 0; (at = log.find("Sound ", at)) != std::string::npos; ++at)
        n += at == 0 || log[at - 1] == '\n';
    return n;
}

// The largest magnitude of the samples.
int Peak(const std::vector<int16_t>& samples)
{
    return std::accumulate(samples.begin(), samples.end(), 0,
                           [](int m, int16_t v) { return std::max(m, std::abs(int(v))); });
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
        PlayBytes(bytes, r.way, name.size() > 4 && name.substr(name.size() - 4) == ".wav");
    }

    // The file's bytes played as the way says (an effect's file named .wav or .ogg).
    void PlayBytes(const std::vector<uint8_t>& bytes, Way way, bool wav)
    {
        switch (way) {
        case Way::IntroVoice:
        case Way::SceneVoice:
            soundtest::PutDataFile(dir.Path(), "sounds\\voices\\LANG00\\line.ogg", bytes);
            BuildFileIndex(dir.Path().string());
            voice = std::make_unique<TVoice>();
            // The intros' call, and the scenes' mono one.
            if (way == Way::IntroVoice)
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

// A line started within 0.05 s of another sound of its group (a click, then the line) gets
// its voice an update late, as the group builds buffers at most once per 0.05 s; the line
// is heard whole all the same, from its first sample.
TEST_F(CorpusRender, ALineWhoseVoiceComesAnUpdateLateIsHeardWhole)
{
    for (Way way : {Way::IntroVoice, Way::SceneVoice}) {
        TearDown();
        SetUp();
        const std::string what = way == Way::IntroVoice ? "intro voice" : "scene voice";
        soundtest::PutDataFile(dir.Path(), "sounds\\t\\click.wav",
                               soundtest::WavImage(1, 44100, std::vector<int16_t>(441, 0)));
        soundtest::PutDataFile(dir.Path(), "sounds\\voices\\LANG00\\line.ogg",
                               soundtest::CorpusFile("tone1k_44100_mono.ogg"));
        BuildFileIndex(dir.Path().string());
        effects = std::make_unique<TSoundEffects>();
        effects->AddEffect("SE_CLICK", "t\\click.wav", 1.0f, 0);
        effects->PlaySound("SE_CLICK", false);
        voice = std::make_unique<TVoice>();
        voice->Play("line", way == Way::IntroVoice, 1.0f);
        const SndChannel* line = SndGetChannel(voice->Channel());
        ASSERT_TRUE(line) << what;
        EXPECT_EQ(line->voice, -1) << what << ": the line waits for the next update";
        const std::vector<int16_t> out = Render(1.0);
        for (int channel : {0, 1}) {
            const soundtest::ToneHeard h = soundtest::MeasureTone(out, channel, ds::kOutputRate);
            ASSERT_TRUE(h.any) << what << ": nothing heard";
            EXPECT_NEAR(h.hz, 1000.0, 2.0) << what << ", channel " << channel;
            EXPECT_NEAR(h.seconds, 0.5, 0.02) << what << ", channel " << channel << ": the line lost its start";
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
        {"tone1k.flac", "Sound sounds\\voices\\LANG00\\line.ogg: FLAC data cannot be played"},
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

// What workstations, recorders and pipes write: every encoding heard at 1000 Hz for its
// length and at the level of the same tone in 16-bit PCM played the same way; channels
// beyond two mixed down as usual (surrounds and centre at -3 dB into their side, the LFE
// left out), scaled so that the side with the most channels sums to one: 5.1 by
// 1 / (1 + 2 x 0.707), 7.1 by 1 / (1 + 3 x 0.707).
TEST_F(CorpusRender, WorkstationFilesAreHeardAtTheirPitchAndLevel)
{
    struct Row {
        const char* file;
        Way way;
        double left, right; // level against the 16-bit mono tone
    };
    const double d3 = 0.70710678;
    const double of51 = 1 / (1 + 2 * d3), of71 = 1 / (1 + 3 * d3);
    // The tones' lengths (ADPCM blocks end in silence, pipes state no length).
    const auto toneSeconds = [](const std::string& file) {
        for (const char* f : {"pipe", "adpcm", "_ima", "law", "rifx", "centre"})
            if (file.find(f) != std::string::npos)
                return 0.2;
        return 0.1;
    };
    const Row rows[] = {
        {"tone1k_48000_stereo_s24.wav", Way::Effect, 1, 1},
        {"tone1k_48000_stereo_s24.wav", Way::SceneVoice, 1, 1},
        {"tone1k_48000_stereo_s24.wav", Way::MenuMusic, 1, 1},
        {"tone1k_44100_mono_f32.wav", Way::Effect, 1, 1},
        {"tone1k_44100_mono_f32.wav", Way::IntroVoice, 1, 1},
        {"tone1k_44100_mono_f32.wav", Way::MenuMusic, 1, 1},
        {"tone1k_22050_mono_f64.wav", Way::Effect, 1, 1},
        {"tone1k_22050_mono_ffmpegpipe.wav", Way::SceneVoice, 1, 1},
        {"tone1k_22050_mono_ffmpegpipe.wav", Way::MenuMusic, 1, 1},
        {"tone1k_22050_mono_ffmpegpipe.wav", Way::Effect, 1, 1},
        {"tone1k_22050_mono_soxpipe.wav", Way::IntroVoice, 1, 1},
        {"tone1k_22050_mono_soxpipe.wav", Way::Effect, 1, 1},
        {"tone1k_22050_mono_ima.wav", Way::Effect, 1, 1},
        {"tone1k_22050_mono_ima.wav", Way::SceneVoice, 1, 1},
        {"tone1k_22050_mono_msadpcm.wav", Way::Effect, 1, 1},
        {"tone1k_8000_mono_ulaw.wav", Way::SceneVoice, 1, 1},
        {"tone1k_8000_mono_ulaw.wav", Way::Effect, 1, 1},
        {"tone1k_8000_mono_alaw.wav", Way::Effect, 1, 1},
        {"tone1k_44100_mono_rifx.wav", Way::Effect, 1, 1},
        {"tone1k_48000_mono_bwf.wav", Way::Effect, 1, 1},
        {"tone1k_48000_mono_bwf.wav", Way::IntroVoice, 1, 1},
        {"tone1k_22050_51_backleft.wav", Way::Effect, d3 * of51, 0},
        {"tone1k_22050_51_backleft.wav", Way::IntroVoice, d3 * of51, 0},
        {"tone1k_48000_51_centre.ogg", Way::Effect, d3 * of51, d3 * of51},
        {"tone1k_48000_51_centre.ogg", Way::MenuMusic, d3 * of51, d3 * of51},
        {"tone1k_22050_71_sideright.wav", Way::Effect, 0, d3 * of71},
        {"tone1k_22050_71_sideright.wav", Way::MenuMusic, 0, d3 * of71},
        // AIFF, Wave64 and CAF exports renamed .wav.
        {"tone1k_22050_mono_aiff.wav", Way::Effect, 1, 1},
        {"tone1k_22050_mono_aiff.wav", Way::MenuMusic, 1, 1},
        {"tone1k_22050_mono_w64.wav", Way::Effect, 1, 1},
        {"tone1k_22050_mono_w64.wav", Way::SceneVoice, 1, 1},
        {"tone1k_22050_mono_caf.wav", Way::Effect, 1, 1},
        {"tone1k_22050_mono_caf.wav", Way::IntroVoice, 1, 1},
    };
    const char* const ways[] = {"intro voice", "scene voice", "menu music", "effect"};
    const auto seconds = [](const char* file) {
        const std::vector<uint8_t> bytes = soundtest::CorpusFile(file);
        return SndProbeSound(bytes.data(), bytes.size()).Seconds();
    };
    const auto render = [&](const PlayRow& r, std::string* logText) {
        TearDown();
        SetUp();
        platform::ScopedLogCapture log;
        Play(r);
        std::vector<int16_t> out = Render(r.way == Way::MenuMusic ? 1.5 : seconds(r.file) + 0.5);
        if (logText)
            *logText = log.Text();
        return out;
    };
    // The same tone as sox writes it in 16 bits, played each way.
    double reference[4][2] = {};
    for (Way way : {Way::IntroVoice, Way::SceneVoice, Way::MenuMusic, Way::Effect}) {
        const std::vector<int16_t> out = render({"tone1k_22050_mono.wav", way, false}, nullptr);
        for (int channel : {0, 1})
            reference[int(way)][channel] = soundtest::MeasureTone(out, channel, ds::kOutputRate).rms;
    }
    for (const Row& r : rows) {
        const std::string what = std::string(r.file) + " as " + ways[int(r.way)];
        std::string log;
        const std::vector<int16_t> out = render({r.file, r.way, false}, &log);
        // Beyond 5.1 the mix-down is said, naming the file, and the size a pipe's header gives
        // its samples (it cannot know it); nothing else is.
        if (std::string(r.file).find("_71_") != std::string::npos)
            EXPECT_NE(log.find(std::string(r.way == Way::Effect ? "t\\fx.wav" : "music\\menu.ogg") +
                               ": its 8 channels are mixed down to two"),
                      std::string::npos)
                << what << log;
        else if (std::string(r.file).find("pipe") != std::string::npos)
            EXPECT_TRUE(log.find(": its header gives its samples ") != std::string::npos && SoundLines(log) == 1)
                << what << ": " << log;
        else
            EXPECT_TRUE(log.find("\nSound ") == std::string::npos && log.rfind("Sound ", 0) != 0) << what << ": " << log;
        const double want[2] = {r.left, r.right};
        for (int channel : {0, 1}) {
            const soundtest::ToneHeard h = soundtest::MeasureTone(out, channel, ds::kOutputRate);
            if (want[channel] == 0) {
                EXPECT_FALSE(h.any) << what << ", channel " << channel << " should be silent (rms " << h.rms << ")";
                continue;
            }
            ASSERT_TRUE(h.any) << what << ": nothing heard on channel " << channel;
            EXPECT_NEAR(h.hz, 1000.0, 2.0) << what << ", channel " << channel;
            if (r.way != Way::MenuMusic) {
                EXPECT_NEAR(h.seconds, toneSeconds(r.file), 0.02) << what << ", channel " << channel;
            }
            const double level = h.rms / reference[int(r.way)][channel];
            EXPECT_NEAR(20 * std::log10(level / want[channel]), 0.0, 0.3)
                << what << ", channel " << channel << ": level " << level << ", the usual " << want[channel];
        }
    }
}

// A chained Ogg file whose second link has another rate and channel count: each link is
// heard at its own pitch for its own length, one after the other.
TEST_F(CorpusRender, EachLinkOfAChainedOggIsHeardAtItsPitch)
{
    for (Way way : {Way::SceneVoice, Way::Effect}) {
        TearDown();
        SetUp();
        Play({"tone1k_chained_22050mono_48000stereo.ogg", way, false});
        const std::vector<int16_t> out = Render(1.0);
        const soundtest::ToneHeard whole = soundtest::MeasureTone(out, 0, ds::kOutputRate);
        ASSERT_TRUE(whole.any);
        EXPECT_NEAR(whole.seconds, 0.6, 0.02) << "0.3 s at 22050 Hz, then 0.3 s at 48000 Hz";
        size_t first = 0;
        while (first < out.size() / 2 && std::abs(out[2 * first]) <= 64)
            ++first;
        const size_t link = size_t(0.3 * ds::kOutputRate);
        for (int i = 0; i < 2; ++i) {
            const auto from = out.begin() + std::ptrdiff_t(2 * (first + size_t(i) * link));
            const std::vector<int16_t> part(from, from + std::ptrdiff_t(2 * link));
            const soundtest::ToneHeard h = soundtest::MeasureTone(part, 0, ds::kOutputRate);
            EXPECT_NEAR(h.hz, 1000.0, 2.0) << "link " << i + 1 << (way == Way::Effect ? " as effect" : " as voice");
            EXPECT_GT(h.rms, 5000.0) << "link " << i + 1;
        }
    }
}

// A chain of a mono, a stereo and a 5.1 link (the tone in both sides, then the left only,
// then the front right only), played as an effect, music and an intro voice: each link's
// channels are heard as made, not as the first link's.
TEST_F(CorpusRender, EachLinkOfAChainedOggIsHeardWithItsOwnChannels)
{
    for (Way way : {Way::Effect, Way::MenuMusic, Way::IntroVoice}) {
        TearDown();
        SetUp();
        const char* const ways[] = {"intro voice", "scene voice", "menu music", "effect"};
        Play({"tone1k_chained_mono_stereo_51.ogg", way, false});
        const std::vector<int16_t> out = Render(1.5);
        // The first link is the one heard on both sides (music catches up with the time its
        // start took, and may begin in a later link).
        size_t first = 0;
        while (first < out.size() / 2 && (std::abs(out[2 * first]) <= 64 || std::abs(out[2 * first + 1]) <= 64))
            ++first;
        const size_t link = size_t(0.3 * ds::kOutputRate), edge = size_t(0.03 * ds::kOutputRate);
        const bool heard[3][2] = {{true, true}, {true, false}, {false, true}};
        for (size_t i = 0; i < 3; ++i) {
            ASSERT_LE(2 * (first + (i + 1) * link), out.size()) << ways[int(way)];
            for (int side : {0, 1}) {
                double sum = 0;
                for (size_t f = first + i * link + edge; f < first + (i + 1) * link - edge; ++f)
                    sum += double(out[2 * f + size_t(side)]) * out[2 * f + size_t(side)];
                const double rms = std::sqrt(sum / double(link - 2 * edge));
                if (heard[i][side])
                    EXPECT_GT(rms, 3000.0) << ways[int(way)] << ", link " << i + 1 << ", side " << side;
                else
                    EXPECT_LT(rms, 30.0) << ways[int(way)] << ", link " << i + 1 << ", side " << side
                                         << ": the tone is not in this side of the link";
            }
        }
    }
}

// Tones at -6 dBFS, in phase, in the front left, centre and back left of a 5.1 file: the
// mix-down keeps them under full scale and clean (any other component at least 80 dB under
// the tone), the left side three times and a half the right, as the gains make them.
TEST_F(CorpusRender, ASurroundMixNeverClipsWhatTheFileDoesNot)
{
    const int rate = 44100, frames = rate * 6 / 5;
    std::vector<uint8_t> pcm(size_t(frames) * 6 * 4, 0);
    for (int i = 0; i < frames; ++i)
        for (int c : {0, 2, 4}) { // FL, FC, BL in WAVE order
            const float v = float(0.5 * std::sin(2 * M_PI * 1000.0 * i / rate));
            std::memcpy(pcm.data() + (size_t(i) * 6 + size_t(c)) * 4, &v, 4);
        }
    const std::vector<uint8_t> file = soundtest::RiffWav(6, rate, 32, pcm, 3);
    const char* const ways[] = {"intro voice", "scene voice", "menu music", "effect"};
    for (Way way : {Way::Effect, Way::MenuMusic, Way::IntroVoice}) {
        TearDown();
        SetUp();
        PlayBytes(file, way, true);
        const std::vector<int16_t> out = Render(1.5);
        const int peak = Peak(out);
        EXPECT_LT(peak, 32767) << ways[int(way)] << ": a sample at full scale";
        const double gain = way == Way::IntroVoice ? 0.78 : 1.0; // the intros' volume
        const soundtest::ToneHeard left = soundtest::MeasureTone(out, 0, ds::kOutputRate);
        const soundtest::ToneHeard right = soundtest::MeasureTone(out, 1, ds::kOutputRate);
        ASSERT_TRUE(left.any && right.any) << ways[int(way)];
        EXPECT_GT(left.rms, 0.5 * 32768 / std::sqrt(2.0) * gain * 0.25) << ways[int(way)] << ": the mix is kept loud";
        EXPECT_NEAR(20 * std::log10(left.rms / right.rms), 20 * std::log10((1 + 2 * 0.70710678) / 0.70710678), 0.2)
            << ways[int(way)] << ": the balance of left and right";
        for (int side : {0, 1}) {
            const double other = soundtest::HighestImageBelowTone(out, side, ds::kOutputRate, 1000.0);
            EXPECT_LE(other, -80.0) << ways[int(way)] << ", side " << side << ": a product of clipping";
        }
    }
}

// A float and a double file whose tone (peak 0.25) holds a NaN, an infinity and a minus
// infinity every 0.1 s, played as a voice, music and an effect: those samples are silence
// (the mix never passes the tone's peak), and one line names the file.
TEST_F(CorpusRender, SamplesThatAreNotNumbersAreSilence)
{
    const int rate = 44100, frames = rate;
    const auto file = [&](int bits) {
        std::vector<uint8_t> pcm(size_t(frames) * size_t(bits / 8));
        for (int i = 0; i < frames; ++i) {
            double v = 0.25 * std::sin(2 * M_PI * 1000.0 * i / rate);
            if (i % 4410 == 100)
                v = std::nan("");
            else if (i % 4410 == 200)
                v = HUGE_VAL;
            else if (i % 4410 == 300)
                v = -HUGE_VAL;
            if (bits == 32) {
                const float f = float(v);
                std::memcpy(pcm.data() + size_t(i) * 4, &f, 4);
            } else {
                std::memcpy(pcm.data() + size_t(i) * 8, &v, 8);
            }
        }
        return soundtest::RiffWav(1, rate, bits, pcm, 3);
    };
    const struct {
        Way way;
        const char* name;
    } ways[] = {
        {Way::SceneVoice, "sounds\\voices\\LANG00\\line.ogg"},
        {Way::MenuMusic, "music\\menu.ogg"},
        {Way::Effect, "sounds\\t\\fx.wav"},
    };
    for (int bits : {32, 64})
        for (const auto& w : ways) {
            TearDown();
            SetUp();
            const std::string what = std::to_string(bits) + "-bit float as " + w.name;
            platform::ScopedLogCapture log;
            PlayBytes(file(bits), w.way, true);
            const std::vector<int16_t> out = Render(1.5);
            const int peak = Peak(out);
            EXPECT_LE(peak, int(0.25 * 32768) + 1) << what;
            EXPECT_GT(soundtest::MeasureTone(out, 0, ds::kOutputRate).rms, 5000.0) << what << ": the tone is heard";
            const std::string text = log.Text();
            const std::string said =
                std::string("Sound ") + w.name + " holds samples that are not numbers: they are played as silence\n";
            EXPECT_NE(text.find(said), std::string::npos) << what << ": " << text;
            EXPECT_EQ(SoundLines(text), 1) << what << ": " << text;
        }
}

// A 0.25 tone at 22.05 and 48 kHz (resampled) holding one float sample of 1e30 or 3.4e38 a
// second, as an effect and as music: the mix holds no more samples at full scale than the same
// file with that sample at exactly 1.0 gives, and one line names the file.
TEST_F(CorpusRender, ASampleBeyondFullScaleIsNoLouderThanFullScale)
{
    const auto file = [](int rate, float spike) {
        const int frames = 2 * rate;
        std::vector<uint8_t> pcm(size_t(frames) * 4);
        for (int i = 0; i < frames; ++i) {
            const float v = i % rate == rate / 3 ? spike : float(0.25 * std::sin(2 * M_PI * 1000.0 * i / rate));
            std::memcpy(pcm.data() + size_t(i) * 4, &v, 4);
        }
        return soundtest::RiffWav(1, rate, 32, pcm, 3);
    };
    const auto atFullScale = [](const std::vector<int16_t>& out) {
        return std::count_if(out.begin(), out.end(), [](int16_t v) { return v >= 32767 || v <= -32767; });
    };
    const struct {
        Way way;
        const char* name;
    } ways[] = {{Way::Effect, "sounds\\t\\fx.wav"}, {Way::MenuMusic, "music\\menu.ogg"}};
    for (int rate : {22050, 48000})
        for (const auto& w : ways) {
            const auto render = [&](float spike, std::string& text) {
                TearDown();
                SetUp();
                platform::ScopedLogCapture log;
                PlayBytes(file(rate, spike), w.way, true);
                const std::vector<int16_t> out = Render(2.5);
                text = log.Text();
                return out;
            };
            std::string text;
            const auto reference = atFullScale(render(1.0f, text));
            EXPECT_EQ(SoundLines(text), 0) << rate << " Hz, " << w.name << ": " << text;
            const struct {
                float value;
                const char* name;
            } spikes[] = {{1e30f, "1e30"}, {3.4e38f, "3.4e38"}, {-3.4e38f, "-3.4e38"}};
            for (const auto& spike : spikes) {
                const std::string what = std::to_string(rate) + " Hz, " + w.name + ", a sample of " + spike.name;
                const std::vector<int16_t> out = render(spike.value, text);
                EXPECT_LE(atFullScale(out), reference) << what;
                EXPECT_GT(soundtest::MeasureTone(out, 0, ds::kOutputRate).rms, 3000.0) << what << ": the tone is heard";
                const std::string said =
                    std::string("Sound ") + w.name + " holds samples beyond full scale: they are played at full scale\n";
                EXPECT_NE(text.find(said), std::string::npos) << what << ": " << text;
                EXPECT_EQ(SoundLines(text), 1) << what << ": " << text;
            }
        }
}

// An effect's file saved over, shorter, after the file index read it (a modder at work while
// the game runs): it is read again as it is now and heard, said once, never "missing".
TEST_F(CorpusRender, AnEffectChangedSinceTheIndexReadItIsReadAgain)
{
    const std::vector<uint8_t> tone = soundtest::CorpusFile("tone1k_22050_mono.wav");
    std::vector<uint8_t> longer = tone;
    longer.insert(longer.end(), tone.begin() + 44, tone.end());
    soundtest::PutU32(longer, 40, uint32_t(longer.size() - 44));
    soundtest::PutU32(longer, 4, uint32_t(longer.size() - 8));
    soundtest::PutDataFile(dir.Path(), "sounds\\t\\fx.wav", longer);
    BuildFileIndex(dir.Path().string());
    soundtest::PutDataFile(dir.Path(), "sounds\\t\\fx.wav", tone);
    platform::ScopedLogCapture log;
    effects = std::make_unique<TSoundEffects>();
    effects->AddEffect("SE_UNDER_TEST", "t\\fx.wav", 1.0f, 0);
    effects->PlaySound("SE_UNDER_TEST", false);
    const std::vector<int16_t> out = Render(0.5);
    const std::string text = log.Text();
    EXPECT_EQ(text.find("missing"), std::string::npos) << text;
    EXPECT_NE(text.find("Sound sounds\\t\\fx.wav: changed since it was read: it is read again\n"), std::string::npos)
        << text;
    EXPECT_EQ(SoundLines(text), 1) << text;
    EXPECT_TRUE(soundtest::MeasureTone(out, 0, ds::kOutputRate).any) << "the effect is heard";
}

// Files that cannot be decoded to their end, or whose format the game does not play, played as
// an effect: one line names each with what is wrong in the file, in words of the game and none
// of the decoding libraries'.
TEST_F(CorpusRender, ADamagedSoundIsNamedWithWhatIsWrongInIt)
{
    std::vector<soundtest::DamagedSound> damaged = soundtest::DamagedSounds();
    for (soundtest::DamagedSound& r : soundtest::DamagedRates())
        damaged.push_back(std::move(r));
    for (soundtest::DamagedSound& r : soundtest::RefusedDescriptions())
        damaged.push_back(std::move(r));
    for (const soundtest::DamagedSound& r : damaged) {
        TearDown();
        SetUp();
        platform::ScopedLogCapture log;
        PlayBytes(r.bytes, Way::Effect, r.wav);
        Render(0.5);
        const std::string text = log.Text();
        const std::string said = std::string("Sound sounds\\t\\fx.") + (r.wav ? "wav" : "ogg") + ": " + r.reason;
        EXPECT_NE(text.find(said), std::string::npos) << r.what << ": " << text;
        EXPECT_EQ(SoundLines(text), 1) << r.what << ": " << text;
        for (const char* library : {"Internal error", "internal error", "SF_INFO", "Error in", "Unspecified"})
            EXPECT_EQ(text.find(library), std::string::npos) << r.what << ": " << text;
    }
}

// A LIST chunk whose sub-chunks claim 0xFFFFFFFF bytes, as a fuzzer made it: libsndfile 1.2.0
// never returns from parsing it. The game shows the library no chunk it has not read, so the
// tone around it is heard as though the chunk were not there (where the header gives the data
// no size, the chunk stepped over as the chunk it is, said in one line), and a file holding
// nothing else is named. A walk that leaves the LIST to the library hangs here (the test's
// time limit in CMakeLists.txt).
TEST_F(CorpusRender, AWavWithALoopingListChunkIsHeardOrNamed)
{
    const std::vector<uint8_t> loop = soundtest::LoopingList();
    const std::vector<uint8_t> tone = soundtest::CorpusFile("tone1k_22050_mono.wav");
    ASSERT_TRUE(std::memcmp(tone.data() + 36, "data", 4) == 0);
    const auto withList = [&](size_t at) {
        std::vector<uint8_t> v = tone;
        v.insert(v.begin() + std::ptrdiff_t(at), loop.begin(), loop.end());
        soundtest::PutU32(v, 4, uint32_t(v.size() - 8));
        return v;
    };
    const std::vector<uint8_t> before = withList(36), after = withList(tone.size());
    const double seconds = SndProbeSound(tone.data(), tone.size()).Seconds();
    struct Row {
        std::string what;
        std::vector<uint8_t> bytes;
        Way way;
        const char* said;
    };
    std::vector<Row> rows = {
        {"before the samples, as an effect", before, Way::Effect, nullptr},
        {"before the samples, as a voice read as it plays", before, Way::IntroVoice, nullptr},
        {"after the samples, as an effect", after, Way::Effect, nullptr},
    };
    for (const soundtest::HostileWav& h : soundtest::HostileListWavs())
        for (Way way : {Way::Effect, Way::IntroVoice})
            rows.push_back({std::string(h.what) + (way == Way::Effect ? ", as an effect" : ", as a voice read as it plays"),
                            h.bytes, way, h.said});
    for (const Row& r : rows) {
        TearDown();
        SetUp();
        platform::ScopedLogCapture log;
        PlayBytes(r.bytes, r.way, true);
        const std::vector<int16_t> out = Render(seconds + 0.5);
        EXPECT_EQ(SoundLines(log.Text()), r.said ? 1 : 0) << r.what << ": " << log.Text();
        if (r.said) {
            EXPECT_NE(log.Text().find(std::string(": ") + r.said + "\n"), std::string::npos) << r.what << ": " << log.Text();
        }
        const soundtest::ToneHeard h = soundtest::MeasureTone(out, 0, ds::kOutputRate);
        ASSERT_TRUE(h.any) << r.what << ": nothing heard";
        EXPECT_NEAR(h.hz, 1000.0, 2.0) << r.what;
        EXPECT_NEAR(h.seconds, seconds, 0.02) << r.what;
    }

    TearDown();
    SetUp();
    std::vector<uint8_t> alone = soundtest::WavHeader(61, 8000, 16, 0);
    alone.resize(36);
    alone.insert(alone.end(), std::begin(loop), std::end(loop));
    soundtest::PutU32(alone, 4, uint32_t(alone.size() - 8));
    platform::ScopedLogCapture log;
    PlayBytes(alone, Way::Effect, true);
    Render(0.2);
    EXPECT_NE(log.Text().find("Sound sounds\\t\\fx.wav: it has no data chunk (no samples): it cannot be played"),
              std::string::npos)
        << log.Text();
    EXPECT_EQ(SoundLines(log.Text()), 1) << log.Text();
}

// Kinds the game does not play, as an effect (read whole) and as a voice (read as it plays):
// each is named in one line, what it is and what the game plays, and no library is handed a
// byte of it. sox's 8SVX with an ANNO chunk of 0xFFFFFFF8 bytes never comes back from
// libsndfile 1.2.0's walk: a probe that gives the library the file hangs here (the test's time
// limit in CMakeLists.txt).
TEST_F(CorpusRender, AKindTheGameDoesNotPlayIsNamedAndNoLibraryOpensIt)
{
    for (const soundtest::RefusedKind& k : soundtest::RefusedKinds())
        for (Way way : {Way::Effect, Way::IntroVoice}) {
            const std::string what = std::string(k.file) + (way == Way::Effect ? ", as an effect" : ", as a voice");
            TearDown();
            SetUp();
            platform::ScopedLogCapture log;
            const uint64_t opens = snd::SndLibraryOpens();
            PlayBytes(soundtest::CorpusFile(k.file), way, true);
            const std::vector<int16_t> out = Render(0.5);
            EXPECT_EQ(snd::SndLibraryOpens(), opens) << what;
            const std::string name = way == Way::Effect ? "sounds\\t\\fx.wav" : "sounds\\voices\\LANG00\\line.ogg";
            const std::string said = "Sound " + name + ": " + k.kind + soundtest::kKindsPlayed + "\n";
            EXPECT_NE(log.Text().find(said), std::string::npos) << what << ": " << log.Text();
            EXPECT_EQ(SoundLines(log.Text()), 1) << what << ": " << log.Text();
            for (int16_t v : out)
                ASSERT_EQ(v, 0) << what;
        }
}

// AIFF, Wave64 and CAF files whose container says more than one format, or leaves the size of
// the samples open, or holds chunks as pipes and other tools leave them: the first format is
// the one heard (the mix holds no sample at full level, as the 0.5 tone alone gives none), the
// samples to the file's end at the level of sox's own file of them, at most one line naming
// the file, in the effects' and both voices' slots.
TEST_F(CorpusRender, TheFirstFormatOfAnAiffWave64OrCafIsHeardAndTheRestSaid)
{
    const double seconds = 0.1;
    const Way ways[] = {Way::Effect, Way::IntroVoice, Way::SceneVoice};
    std::map<Way, double> level; // of sox's AIFF as it is, in each slot
    for (Way way : ways) {
        TearDown();
        SetUp();
        PlayBytes(soundtest::CorpusFile("tone1k_22050_mono_aiff.wav"), way, true);
        level[way] = soundtest::MeasureTone(Render(seconds + 0.5), 0, ds::kOutputRate).rms;
    }
    for (const soundtest::OtherContainer& c : soundtest::OtherContainers())
        for (Way way : ways) {
            const std::string what = std::string(c.what) + (way == Way::Effect       ? ", as an effect"
                                                            : way == Way::IntroVoice ? ", as an intro's voice"
                                                                                     : ", as a scene's voice");
            TearDown();
            SetUp();
            platform::ScopedLogCapture log;
            PlayBytes(c.bytes, way, true);
            const std::vector<int16_t> out = Render(seconds + 0.5);
            const std::string name = way == Way::Effect ? "sounds\\t\\fx.wav" : "sounds\\voices\\LANG00\\line.ogg";
            if (!c.said.empty()) {
                EXPECT_NE(log.Text().find("Sound " + name + ": " + c.said + "\n"), std::string::npos) << what << ": " << log.Text();
            }
            EXPECT_EQ(SoundLines(log.Text()), c.said.empty() ? 0 : 1) << what << ": " << log.Text();
            EXPECT_EQ(std::count_if(out.begin(), out.end(), [](int16_t v) { return v >= 32767 || v <= -32767; }), 0)
                << what;
            const soundtest::ToneHeard h = soundtest::MeasureTone(out, 0, ds::kOutputRate);
            ASSERT_TRUE(h.any) << what << ": nothing heard";
            EXPECT_NEAR(h.hz, 1000.0, 2.0) << what;
            EXPECT_NEAR(h.seconds, seconds, 0.02) << what;
            EXPECT_NEAR(20 * std::log10(h.rms / level[way]), 0.0, 0.1) << what;
        }
}

// A WAV whose data chunk is empty (as `sox -n x.wav trim 0 0` writes it) is a sound of no
// length: it plays nothing and nothing is said, where one of fewer bytes than a sample frame
// is named as damaged.
TEST_F(CorpusRender, AnEmptyWavIsNoDamage)
{
    platform::ScopedLogCapture log;
    PlayBytes(soundtest::WavImage(1, 22050, {}), Way::Effect, true);
    for (int16_t v : Render(0.3))
        ASSERT_EQ(v, 0);
    EXPECT_EQ(SoundLines(log.Text()), 0) << log.Text();
}

// GSM 6.10 blocks filled with noise: every bit pattern is a GSM frame, and they decode to
// noise as sox and ffmpeg play them; the effect is heard for the file's length.
TEST_F(CorpusRender, GsmBlocksOfNoiseAreHeardAsTheyDecode)
{
    std::vector<uint8_t> gsm = soundtest::CorpusFile("tone1k_8000_mono_gsm.wav");
    uint32_t seed = 5;
    for (size_t i = 60; i < gsm.size(); ++i) { // the blocks, past "data" and its size
        seed = seed * 1103515245u + 12345u;
        gsm[i] = uint8_t(seed >> 16);
    }
    const double seconds = SndProbeSound(gsm.data(), gsm.size()).Seconds();
    PlayBytes(gsm, Way::Effect, true);
    const std::vector<int16_t> out = Render(seconds + 0.5);
    const soundtest::ToneHeard h = soundtest::MeasureTone(out, 0, ds::kOutputRate);
    ASSERT_TRUE(h.any) << "the noise is silence";
    EXPECT_NEAR(h.seconds, seconds, 0.02);
    EXPECT_GT(h.rms, 3000.0);
}

// The granule position of the last page is -5; ffmpeg and sox play the 2 s the stream holds,
// and so does the game.
TEST_F(CorpusRender, AnOggWithABadLastGranuleIsHeardWhole)
{
    for (Way way : {Way::Effect, Way::SceneVoice}) {
        TearDown();
        SetUp();
        platform::ScopedLogCapture log;
        Play({"tone1k_22050_2s_granule.ogg", way, false});
        const std::vector<int16_t> out = Render(2.5);
        const soundtest::ToneHeard h = soundtest::MeasureTone(out, 0, ds::kOutputRate);
        ASSERT_TRUE(h.any) << "nothing heard " << (way == Way::Effect ? "as effect" : "as voice");
        EXPECT_NEAR(h.hz, 1000.0, 2.0);
        EXPECT_NEAR(h.seconds, 2.0, 0.03) << (way == Way::Effect ? "as effect" : "as voice");
        EXPECT_EQ(SoundLines(log.Text()), 0) << log.Text();
    }
}

// A float tone of a rate other than the mix's, made here, played as an effect and a scene
// voice: the resampler's images in the rendered mix lie at least 90 dB under the tone.
TEST_F(CorpusRender, ConvertedRatesLeaveNoImageWithin90DbOfTheTone)
{
    struct Row {
        int rate;
        int channels;
        double hz;
        Way way;
    };
    const Row rows[] = {
        {48000, 2, 15000, Way::Effect},
        {22050, 1, 8000, Way::Effect},
        {48000, 2, 15000, Way::SceneVoice},
        {22050, 1, 8000, Way::SceneVoice},
        {96000, 2, 19000, Way::Effect},
        {48000, 2, 20000, Way::Effect}, // the top of the pass band
    };
    for (const Row& r : rows) {
        TearDown();
        SetUp();
        const int frames = r.rate * 3 / 2;
        std::vector<uint8_t> pcm(size_t(frames) * size_t(r.channels) * 4);
        for (int i = 0; i < frames; ++i)
            for (int c = 0; c < r.channels; ++c) {
                const float v = float(0.5 * std::sin(2 * M_PI * r.hz * i / r.rate));
                std::memcpy(pcm.data() + (size_t(i) * size_t(r.channels) + size_t(c)) * 4, &v, 4);
            }
        const std::vector<uint8_t> file = soundtest::RiffWav(r.channels, r.rate, 32, pcm, 3);
        const std::string what = std::to_string(int(r.hz)) + " Hz at " + std::to_string(r.rate) + " Hz as " +
                                 (r.way == Way::Effect ? "effect" : "voice");
        if (r.way == Way::Effect) {
            soundtest::PutDataFile(dir.Path(), "sounds\\t\\fx.wav", file);
            BuildFileIndex(dir.Path().string());
            effects = std::make_unique<TSoundEffects>();
            effects->AddEffect("SE_UNDER_TEST", "t\\fx.wav", 1.0f, 0);
            effects->PlaySound("SE_UNDER_TEST", false);
        } else {
            soundtest::PutDataFile(dir.Path(), "sounds\\voices\\LANG00\\line.ogg", file);
            BuildFileIndex(dir.Path().string());
            voice = std::make_unique<TVoice>();
            voice->Play("line", false, 1.0f);
        }
        const std::vector<int16_t> out = Render(2.0);
        const soundtest::ToneHeard h = soundtest::MeasureTone(out, 0, ds::kOutputRate);
        EXPECT_NEAR(h.rms, 0.5 * 32768 / std::sqrt(2.0), 0.5 * 32768 / std::sqrt(2.0) * 0.012)
            << what << ": the pass band is flat (0.1 dB) up to the tone";
        const double image = soundtest::HighestImageBelowTone(out, 0, ds::kOutputRate, r.hz);
        EXPECT_LE(image, -90.0) << what;
        std::printf("%s: highest image %.1f dB under the tone\n", what.c_str(), -image);
    }
}

// The stream feeder asks for frames wherever the play position is: after a jump, the
// samples are those of a straight run from the start (a seek or a loop neither shifts nor
// clicks).
TEST(SoundConvert, AnyFrameAfterAJumpIsTheFrameOfAStraightRun)
{
    for (const char* f : {"tone1k_48000_stereo_s24.wav", "tone1k_22050_mono_ima.wav",
                          "tone1k_chained_22050mono_48000stereo.ogg", "tone1k_48000_51_centre.ogg"}) {
        const std::vector<uint8_t> bytes = soundtest::CorpusFile(f);
        const SndSoundInfo info = SndProbeSound(bytes.data(), bytes.size());
        SndConvert straight(bytes.data(), bytes.size(), info, 44100, 2, 16);
        ASSERT_TRUE(straight.Ready()) << f;
        const int total = int(straight.Frames());
        std::vector<int16_t> whole(size_t(total) * 2);
        for (int at = 0; at < total; at += 1000)
            SndConvertFrames(straight, at, std::min(1000, total - at), reinterpret_cast<uint8_t*>(whole.data() + 2 * at));
        SndConvert jumping(bytes.data(), bytes.size(), info, 44100, 2, 16);
        int worst = 0;
        for (int at : {total / 2, 17, total - 300, 0, total / 3, total / 3 + 1, total * 3 / 4, total - 1}) {
            const int n = std::min(257, total - at);
            std::vector<int16_t> part(size_t(n) * 2);
            SndConvertFrames(jumping, at, n, reinterpret_cast<uint8_t*>(part.data()));
            for (int i = 0; i < 2 * n; ++i)
                worst = std::max(worst, std::abs(part[size_t(i)] - whole[size_t(2 * at + i)]));
        }
        EXPECT_LE(worst, 2) << f << ": the largest difference from a straight run";
    }
}

// An effect looped at a rate other than the mix's: the seam is as smooth as the sound
// itself (a 1200 Hz tone of 301 whole periods at 48 kHz, 11061.75 frames at 44.1 kHz), where
// a resampler started afresh each round would click.
TEST_F(CorpusRender, ALoopedConvertedSoundHasNoClickAtItsSeam)
{
    const int rate = 48000, frames = 12040;
    const double hz = 1200;
    std::vector<uint8_t> pcm(size_t(frames) * 4);
    for (int i = 0; i < frames; ++i) {
        const float v = float(0.5 * std::sin(2 * M_PI * hz * i / rate));
        std::memcpy(pcm.data() + size_t(i) * 4, &v, 4);
    }
    soundtest::PutDataFile(dir.Path(), "sounds\\t\\fx.wav", soundtest::RiffWav(1, rate, 32, pcm, 3));
    BuildFileIndex(dir.Path().string());
    effects = std::make_unique<TSoundEffects>();
    effects->AddEffect("SE_UNDER_TEST", "t\\fx.wav", 1.0f, 0);
    effects->PlaySound("SE_UNDER_TEST", true);
    const std::vector<int16_t> out = Render(1.5);
    size_t first = 0, last = out.size() / 2 - 1;
    while (first < last && std::abs(out[2 * first]) <= 64)
        ++first;
    while (last > first && std::abs(out[2 * last]) <= 64)
        --last;
    ASSERT_GT(double(last - first) / ds::kOutputRate, 1.0) << "five rounds or more";
    const size_t edge = size_t(0.02 * ds::kOutputRate);
    double worst = 0;
    size_t at = 0;
    for (size_t i = first + edge; i + edge < last; ++i) {
        const double d2 = std::fabs(double(out[2 * i]) - 2.0 * out[2 * i - 2] + double(out[2 * i - 4]));
        if (d2 > worst) {
            worst = d2;
            at = i;
        }
    }
    // A sine's second difference is at most its amplitude times 2(1 - cos w).
    const double w = 2 * M_PI * hz / ds::kOutputRate;
    const double bound = 0.5 * 32768 * 2 * (1 - std::cos(w));
    EXPECT_LT(worst, bound * 1.05 + 4) << "at frame " << at - first << " of the sound, " << (at - first) % 11062
                                       << " into its round";
}

// The level of a tone in one side of a rendering, in dB of full scale, over 0.1 to 0.25 s of
// the sound (-100 for none), and the rendering that holds that much in every slot.
constexpr double kLevelRenderSeconds = 0.4;
double SideLevel(const std::vector<int16_t>& stereo, int side, double f)
{
    const size_t from = size_t(0.1 * ds::kOutputRate), to = size_t(0.25 * ds::kOutputRate);
    double s = 0, c = 0;
    for (size_t i = from; i < to && 2 * i + 1 < stereo.size(); ++i) {
        const double v = stereo[2 * i + size_t(side)] / 32768.0, a = 2 * M_PI * f * double(i) / ds::kOutputRate;
        s += v * std::sin(a);
        c += v * std::cos(a);
    }
    const double amplitude = 2 * std::hypot(s, c) / double(to - from);
    return amplitude > 1e-5 ? 20 * std::log10(amplitude) : -100.0;
}

// 5.1 AIFF-C, CAF and Wave64 files as ffmpeg writes them (a tone of its own in each channel,
// the CAF's and AIFF's channel layout chunk as ffmpeg writes it) mix down as ffmpeg's `-ac 2`
// mixes each file: every tone on the side ffmpeg puts it, at ffmpeg's level within 0.1 dB.
TEST_F(CorpusRender, FiveOneFilesFromFfmpegMixDownAsFfmpegsAc2)
{
    const double hz[6] = {500, 700, 900, 1100, 1300, 1500}; // FL FR FC LFE BL BR
    std::string source = "aevalsrc=";
    for (int c = 0; c < 6; ++c)
        source += std::string(c ? "|" : "") + "0.1*sin(2*PI*" + std::to_string(int(hz[c])) + "*t)";
    source += ":s=44100:d=0.3:c=5.1";
    const struct {
        const char* file;
        const char* options;
    } files[] = {{"six.aifc", "-c:a pcm_s16le -f aiff"}, {"six.caf", "-c:a pcm_s16le -f caf"}, {"six.w64", "-c:a pcm_s16le -f w64"}};
    gvtest::TempDir madeDir;
    const std::filesystem::path made = madeDir.Path();
    std::string script = "cd '" + made.string() + "' && ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i '" + source + "'";
    for (const auto& f : files)
        script += std::string(" ") + f.options + " " + f.file;
    script += " && ffmpeg -nostdin -hide_banner -loglevel error -y";
    for (const auto& f : files)
        script += std::string(" -i ") + f.file;
    for (size_t i = 0; i < std::size(files); ++i)
        script += " -map " + std::to_string(i) + " -ac 2 -c:a pcm_s16le -f wav " + files[i].file + ".ac2.wav";
    ASSERT_EQ(std::system(script.c_str()), 0) << "ffmpeg (scripts/setup --tests installs it) could not write the files";
    for (const auto& f : files) {
        const std::vector<int16_t> ffmpeg = soundtest::RenderedSamples(made / (std::string(f.file) + ".ac2.wav"));
        ASSERT_FALSE(ffmpeg.empty()) << f.file;
        TearDown();
        SetUp();
        platform::ScopedLogCapture log;
        PlayBytes(soundtest::ReadBytes(made / f.file), Way::Effect, true);
        const std::vector<int16_t> game = Render(kLevelRenderSeconds);
        EXPECT_EQ(SoundLines(log.Text()), 0) << f.file << ": " << log.Text();
        for (int side = 0; side < 2; ++side)
            for (double tone : hz) {
                const double want = SideLevel(ffmpeg, side, tone), got = SideLevel(game, side, tone);
                const std::string what = std::string(f.file) + ", " + std::to_string(int(tone)) + " Hz, " +
                                         (side ? "right" : "left");
                if (want < -60)
                    EXPECT_LT(got, -60) << what;
                else
                    EXPECT_NEAR(got, want, 0.1) << what;
            }
    }
}

// A CAF file's chan chunk given another body.
std::vector<uint8_t> WithChan(const std::vector<uint8_t>& caf, const std::vector<uint8_t>& body)
{
    std::vector<uint8_t> v = caf;
    size_t at = 8;
    while (at + 12 <= v.size() && std::memcmp(&v[at], "chan", 4) != 0) {
        uint64_t said = 0;
        for (int i = 0; i < 8; ++i)
            said = said << 8 | v[at + 4 + size_t(i)];
        at += 12 + size_t(said);
    }
    if (at + 12 > v.size())
        return {};
    uint64_t said = 0;
    for (int i = 0; i < 8; ++i)
        said = said << 8 | v[at + 4 + size_t(i)];
    v.erase(v.begin() + std::ptrdiff_t(at + 12), v.begin() + std::ptrdiff_t(at + 12 + said));
    v.insert(v.begin() + std::ptrdiff_t(at + 12), body.begin(), body.end());
    for (int i = 0; i < 8; ++i)
        v[at + 4 + size_t(i)] = uint8_t(uint64_t(body.size()) >> (56 - 8 * i));
    return v;
}

// A chan body: a layout tag, a bitmap, and a description of each channel by its label.
std::vector<uint8_t> ChanBody(uint32_t tag, uint32_t bitmap, const std::vector<uint32_t>& labels)
{
    std::vector<uint8_t> b;
    for (uint32_t x : {tag, bitmap, uint32_t(labels.size())})
        for (int i = 0; i < 4; ++i)
            b.push_back(uint8_t(x >> (24 - 8 * i)));
    for (uint32_t label : labels) {
        for (int i = 0; i < 4; ++i)
            b.push_back(uint8_t(label >> (24 - 8 * i)));
        b.insert(b.end(), 16, 0);
    }
    return b;
}

// Files of four to six channels as ffmpeg writes them (a tone of its own in each channel, the
// layout in a CAF's chan chunk as a tag or a bitmap, in a WAV's or Wave64's channel mask): each
// mixes down as ffmpeg's `-ac 2` mixes it, the back centre of 6.0 and hexagonal at -6 dB into
// each side. A layout that does not name exactly the file's channels (a CAF's mono tag over six
// channels, two channel descriptions, a mask of four) never reaches a library: the channels
// go in the usual order, as ffmpeg's 5.1, said in one line naming the file, in every slot.
// Channels described one by one are placed as described (left and right swapped here).
TEST_F(CorpusRender, ChannelLayoutsMixDownAsFfmpegsAc2OrInTheUsualOrderSaid)
{
    const struct {
        const char* file;
        const char* layout;
        int channels;
        const char* options;
    } made[] = {
        {"six.caf", "5.1", 6, "-f caf"},         {"six.wav", "5.1", 6, "-f wav"},
        {"sixzero.caf", "6.0", 6, "-f caf"},     {"sixzero.wav", "6.0", 6, "-f wav"},
        {"hexagonal.caf", "hexagonal", 6, "-f caf"}, {"hexagonal.w64", "hexagonal", 6, "-f w64"},
        {"five.caf", "5.0", 5, "-f caf"},        {"quad.caf", "quad", 4, "-f caf"},
    };
    const auto tone = [](int channel) { return 500.0 + 200.0 * channel; };
    gvtest::TempDir madeDir;
    const std::filesystem::path dirPath = madeDir.Path();
    // One ffmpeg writes every file, another mixes each down.
    const std::string ffmpeg = " && ffmpeg -nostdin -hide_banner -loglevel error -y";
    std::string write = ffmpeg, outputs, mix = ffmpeg, mixes;
    for (size_t i = 0; i < std::size(made); ++i) {
        const auto& m = made[i];
        std::string source = "aevalsrc=";
        for (int c = 0; c < m.channels; ++c)
            source += std::string(c ? "|" : "") + "0.1*sin(2*PI*" + std::to_string(int(tone(c))) + "*t)";
        source += std::string(":s=44100:d=0.3:c=") + m.layout;
        write += " -f lavfi -i '" + source + "'";
        outputs += " -map " + std::to_string(i) + " -c:a pcm_s16le " + m.options + " " + m.file;
        mix += std::string(" -i ") + m.file;
        mixes += " -map " + std::to_string(i) + " -ac 2 -c:a pcm_s16le -f wav " + m.file + ".ac2.wav";
    }
    const std::string script = "cd '" + dirPath.string() + "'" + write + outputs + mix + mixes;
    ASSERT_EQ(std::system(script.c_str()), 0) << "ffmpeg (scripts/setup --tests installs it) could not write the files";
    const std::vector<uint8_t> six = soundtest::ReadBytes(dirPath / "six.caf");
    // ffmpeg's 5.1 WAV with a channel mask of four speakers (FL FR BL BR).
    std::vector<uint8_t> sixWav = soundtest::ReadBytes(dirPath / "six.wav");
    const auto fmt = std::search(sixWav.begin(), sixWav.end(), std::begin("fmt "), std::end("fmt ") - 1);
    ASSERT_NE(fmt, sixWav.end());
    soundtest::PutU32(sixWav, size_t(fmt - sixWav.begin()) + 8 + 20, 0x33);
    const char* const usual = ": they are mixed down in the usual order";
    struct Row {
        std::string what;
        std::vector<uint8_t> bytes;
        const char* like; // the file whose ffmpeg mix-down it must sound like
        bool swapped;     // with left and right swapped
        std::string said; // the one line after "Sound <name>: " ("": none)
        std::vector<Way> ways;
    };
    std::vector<Row> rows;
    for (const auto& m : made)
        rows.push_back({m.file, soundtest::ReadBytes(dirPath / m.file), m.file, false, "", {Way::Effect}});
    const std::vector<Way> every = {Way::Effect, Way::IntroVoice, Way::SceneVoice, Way::MenuMusic};
    rows.push_back({"six.caf with the mono layout tag", WithChan(six, ChanBody(0x00640001, 0, {})), "six.caf", false,
                    std::string("its channel layout names 1 channel, not its 6") + usual, every});
    rows.push_back({"six.caf with two channel descriptions", WithChan(six, ChanBody(0, 0, {1, 2})), "six.caf", false,
                    std::string("its channel layout describes 2 channels, not its 6") + usual, every});
    rows.push_back({"six.caf with six channel descriptions, left and right swapped",
                    WithChan(six, ChanBody(0, 0, {2, 1, 3, 4, 6, 5})), "six.caf", true, "", {Way::Effect}});
    rows.push_back({"six.wav with a channel mask of four speakers", sixWav, "six.wav", false,
                    std::string("its channel mask names 4 channels, not its 6") + usual, {Way::Effect}});
    const char* const ways[] = {"intro voice", "scene voice", "menu music", "effect"};
    std::map<std::pair<std::string, Way>, std::vector<int16_t>> references;
    for (const Row& r : rows) {
        ASSERT_FALSE(r.bytes.empty()) << r.what;
        const std::vector<int16_t> ffmpeg = soundtest::RenderedSamples(dirPath / (std::string(r.like) + ".ac2.wav"));
        ASSERT_FALSE(ffmpeg.empty()) << r.like;
        // The voices' and music's own gains: there the file ffmpeg's mix-down was measured
        // against as an effect is the measure, played the same way (once for each file and way).
        const auto reference = [&](Way way) {
            if (way == Way::Effect)
                return ffmpeg;
            std::vector<int16_t>& played = references[{r.like, way}];
            if (played.empty()) {
                TearDown();
                SetUp();
                PlayBytes(soundtest::ReadBytes(dirPath / r.like), way, true);
                played = Render(kLevelRenderSeconds);
            }
            return played;
        };
        int channels = 0;
        for (const auto& m : made)
            if (std::string(m.file) == r.like)
                channels = m.channels;
        for (Way way : r.ways) {
            const std::string what = r.what + " as " + ways[int(way)];
            const std::vector<int16_t> like = reference(way);
            TearDown();
            SetUp();
            platform::ScopedLogCapture log;
            PlayBytes(r.bytes, way, true);
            const std::vector<int16_t> game = Render(kLevelRenderSeconds);
            EXPECT_EQ(SoundLines(log.Text()), r.said.empty() ? 0 : 1) << what << ": " << log.Text();
            if (!r.said.empty()) {
                const std::string name = way == Way::Effect       ? "sounds\\t\\fx.wav"
                                         : way == Way::MenuMusic ? "music\\menu.ogg"
                                                                 : "sounds\\voices\\LANG00\\line.ogg";
                EXPECT_NE(log.Text().find("Sound " + name + ": " + r.said + "\n"), std::string::npos)
                    << what << ": " << log.Text();
            }
            for (int side = 0; side < 2; ++side)
                for (int c = 0; c < channels; ++c) {
                    const double want = SideLevel(like, r.swapped ? 1 - side : side, tone(c));
                    const double got = SideLevel(game, side, tone(c));
                    const std::string at = what + ", " + std::to_string(int(tone(c))) + " Hz, " + (side ? "right" : "left");
                    if (want < -60)
                        EXPECT_LT(got, -60) << at;
                    else
                        EXPECT_NEAR(got, want, 0.1) << at;
                }
        }
    }
}

// An Ogg Vorbis file cut short, as a copy that stopped or a download left it: cut inside its
// audio pages, the frames of its whole pages are heard at their pitch, said in one line naming
// the file; cut inside its first audio page or its first page, it is refused (counted by the
// one signal) and nothing is heard.
TEST_F(CorpusRender, ACutOggIsHeardToItsCutOrRefused)
{
    // A little noise under the tone, so that its pages are several.
    std::vector<int16_t> samples = soundtest::Sine(4 * 22050, 1, 22050, 1000);
    uint32_t seed = 7;
    for (int16_t& v : samples) {
        seed = seed * 1103515245u + 12345u;
        v = int16_t(v + int((seed >> 16) % 801) - 400);
    }
    const std::vector<uint8_t> whole = soundtest::EncodeOgg(samples, 1, 22050);
    std::vector<size_t> pages; // where each page begins
    size_t firstAudio = 0;    // the first page with a granule position
    for (size_t at = 0; at + 27 <= whole.size();) {
        ASSERT_EQ(std::memcmp(&whole[at], "OggS", 4), 0) << at;
        pages.push_back(at);
        uint64_t granule = 0;
        for (int i = 7; i >= 0; --i)
            granule = granule << 8 | whole[at + 6 + size_t(i)];
        if (!firstAudio && granule != 0 && granule != ~uint64_t(0))
            firstAudio = at;
        size_t body = 0;
        for (size_t i = 0; i < whole[at + 26]; ++i)
            body += whole[at + 27 + i];
        at += 27 + whole[at + 26] + body;
    }
    ASSERT_GT(pages.size(), 4u);
    ASSERT_GT(firstAudio, 0u);
    const size_t middle = pages[pages.size() / 2];
    const struct {
        const char* what;
        size_t size;
        std::string said; // after "Sound <name>: "
        bool refused;
    } rows[] = {
        {"cut inside its audio pages", middle + 40,
         "its Ogg Vorbis stream is cut short (its page at byte " + std::to_string(middle) + " runs past the file's end): the ",
         false},
        {"cut inside its first audio page", firstAudio + 40,
         "its Ogg Vorbis stream is cut short inside its first audio page (at byte " + std::to_string(firstAudio) +
             "): it holds no sound and cannot be played",
         true},
        {"cut inside its first page", 20, "its Ogg stream is cut short before its first page ended: it cannot be played",
         true},
    };
    for (const auto& r : rows)
        for (Way way : {Way::Effect, Way::IntroVoice}) {
            const std::string what = std::string(r.what) + (way == Way::Effect ? ", as an effect" : ", as a voice");
            const std::vector<uint8_t> bytes(whole.begin(), whole.begin() + std::ptrdiff_t(r.size));
            const SndSoundInfo info = SndProbeSound(bytes.data(), bytes.size());
            TearDown();
            SetUp();
            platform::ScopedLogCapture log;
            const uint64_t refusals = SndRefusalCount();
            PlayBytes(bytes, way, false);
            const std::vector<int16_t> out = Render(info.Seconds() + 0.5);
            const std::string name = way == Way::Effect ? "sounds\\t\\fx.ogg" : "sounds\\voices\\LANG00\\line.ogg";
            EXPECT_NE(log.Text().find("Sound " + name + ": " + r.said), std::string::npos) << what << ": " << log.Text();
            EXPECT_EQ(SoundLines(log.Text()), 1) << what << ": " << log.Text();
            EXPECT_EQ(SndRefusalCount() - refusals, r.refused ? 1u : 0u) << what;
            const soundtest::ToneHeard h = soundtest::MeasureTone(out, 0, ds::kOutputRate);
            if (r.refused) {
                EXPECT_FALSE(h.any) << what;
                continue;
            }
            ASSERT_TRUE(h.any) << what << ": nothing heard";
            EXPECT_NEAR(h.hz, 1000.0, 2.0) << what;
            EXPECT_GT(info.frames, 0u) << what;
            EXPECT_LT(info.frames, 4 * 22050u) << what;
            EXPECT_NEAR(h.seconds, double(info.frames) / 22050, 0.02) << what;
        }
}

// Every way a sound is refused or not played whole goes through the one signal: each path the
// game takes (an effect, a voice, a track, a stream and a static channel, a file missing, of a
// kind not played, damaged while it decodes, of no samples, beyond the output's conversion, too
// long to hold decoded) is counted once, with its one line naming the file.
TEST_F(CorpusRender, EveryRefusalPathIsCountedWithItsLine)
{
    // A static channel of a file, at a frequency of its own (0: the file's).
    const auto staticChannel = [this](const std::vector<uint8_t>& bytes, uint32_t frequency) {
        soundtest::PutDataFile(dir.Path(), "sounds\\t\\fixed.wav", bytes);
        BuildFileIndex(dir.Path().string());
        const int id = SndOpenChannel("t\\fixed.wav", SndFlag2D | (frequency ? SndFlagFrequency : 0));
        if (id == 0)
            return;
        if (frequency)
            SndGetChannel(id)->frequency = frequency;
        SndStart(id, 0, 0);
    };
    const std::vector<uint8_t> tone = soundtest::CorpusFile("tone1k_44100_mono_list.wav");
    std::vector<uint8_t> nans(8 * 4);
    for (size_t i = 0; i < 8; ++i) {
        const float nan = std::nanf("");
        std::memcpy(nans.data() + 4 * i, &nan, 4);
    }
    // 360 000 frames at 1000 Hz played at 115 Hz: more than 256 MiB at the output's rate.
    const std::vector<uint8_t> longAtLowRate = soundtest::RiffWav(1, 1000, 8, std::vector<uint8_t>(360000, 0x90));
    const struct {
        const char* what;
        std::function<void()> play;
        const char* said; // in the one line
    } rows[] = {
        {"an AU file as an effect",
         [&] { PlayBytes(soundtest::CorpusFile("tone440_8000.au"), Way::Effect, true); },
         "Sound sounds\\t\\fx.wav: a Sun AU file: the game plays"},
        {"an AU file as a voice",
         [&] { PlayBytes(soundtest::CorpusFile("tone440_8000.au"), Way::IntroVoice, true); },
         "Sound sounds\\voices\\LANG00\\line.ogg: a Sun AU file: the game plays"},
        {"an AU file as a static channel", [&] { staticChannel(soundtest::CorpusFile("tone440_8000.au"), 0); },
         "Sound sounds\\t\\fixed.wav: a Sun AU file: the game plays"},
        {"an AU file as a track",
         [&] {
             soundtest::PutDataFile(dir.Path(), "music\\menu.ogg", soundtest::CorpusFile("tone440_8000.au"));
             BuildFileIndex(dir.Path().string());
             music = std::make_unique<TrackManager>(false);
             music->AddMusicTrack("music\\menu.ogg", 1.0f, false);
         },
         "Music track 1 (music\\menu.ogg) cannot be played: a Sun AU file"},
        {"a missing effect",
         [&] {
             effects = std::make_unique<TSoundEffects>();
             effects->AddEffect("SE_NONE", "t\\none.wav", 1.0f, 0);
             effects->PlaySound("SE_NONE", false);
         },
         "sound file missing: sounds\\t\\none.wav"},
        {"a missing voice",
         [&] {
             voice = std::make_unique<TVoice>();
             voice->Play("none", true, 1.0f);
         },
         "voice file missing: sounds\\voices\\LANG00\\none.ogg"},
        {"a missing track",
         [&] {
             music = std::make_unique<TrackManager>(false);
             music->AddMusicTrack("music\\none.ogg", 1.0f, false);
         },
         "Music track 1 (music\\none.ogg) is missing or unreadable"},
        {"an Ogg effect with a broken page",
         [&] { PlayBytes(soundtest::CorpusFile("tone1k_22050_2s_brokenpage.ogg"), Way::Effect, false); },
         "Sound sounds\\t\\fx.ogg: its Ogg Vorbis stream has a damaged or missing page: it cannot be played whole"},
        {"an effect of NaN samples alone",
         [&] { PlayBytes(soundtest::RiffWav(1, 22050, 32, nans, 3), Way::Effect, true); },
         "Sound sounds\\t\\fx.wav: not one of its samples is a number"},
        {"a stream channel of 0-bit samples",
         [&] {
             SndStreamFormat.bitsPerSample = 0;
             SndOpenChannel("zero", SndFlagStream);
             SndStreamFormat.bitsPerSample = 16;
         },
         "Sound zero: 0-bit samples cannot be played (8- or 16-bit PCM only)"},
        {"a static channel of one frame at 44100 Hz played at 972405 Hz (none at the output's rate)",
         [&] { staticChannel(soundtest::WavImage(1, 44100, {1000}), 972405); }, "Sound sounds\\t\\fixed.wav: holds no samples"},
        {"a static channel at 100 Hz of a 44100 Hz file", [&] { staticChannel(tone, 100); },
         "Sound sounds\\t\\fixed.wav: its samples cannot be converted to the output's format"},
        {"a static channel at 115 Hz of 360 s at 1000 Hz", [&] { staticChannel(longAtLowRate, 115); },
         "Sound sounds\\t\\fixed.wav: too long to be held decoded"},
    };
    for (const auto& r : rows) {
        TearDown();
        SetUp();
        platform::ScopedLogCapture log;
        const uint64_t before = SndRefusalCount();
        r.play();
        Render(0.3);
        const std::vector<std::string> lines = SndRefusalsSince(before);
        EXPECT_EQ(SndRefusalCount() - before, 1u) << r.what << ": " << log.Text();
        ASSERT_EQ(lines.size(), 1u) << r.what << ": " << log.Text();
        EXPECT_NE(lines[0].find(r.said), std::string::npos) << r.what << ": " << lines[0];
        EXPECT_EQ(lines[0].find('\n'), std::string::npos) << r.what << ": " << lines[0];
    }
}

// A 1 kHz tone as sox writes it through a pipe (`sox plain.wav ... - | cat > file`) in every
// container and encoding the game plays: a Wave64 or CAF writer that cannot seek back writes
// its header again at the samples' start (CAF: behind a data chunk of no samples) and a third
// time at the end. Each is heard at the tone and level of the same samples in the plain WAV
// played the same way (within 1 dB, nothing else within 40 dB of the tone) for the tone's
// length, said at most in one line and never refused: 24-bit, IMA and MS ADPCM Wave64 and
// 16-bit CAF as voice, music and effect, the other encodings as an effect.
TEST_F(CorpusRender, SoxThroughAPipeIsHeardAsThePlainWav)
{
    // The first four in every slot, the rest (the other encodings) as an effect.
    const char* const specs[] = {
        "-b 24 -t w64", "-e ima-adpcm -t w64", "-e ms-adpcm -t w64", "-b 16 -t caf",   "-b 16 -t w64",
        "-b 32 -t w64", "-e float -t w64",     "-e u-law -t w64",    "-b 24 -t caf",   "-b 32 -t caf",
        "-e float -t caf", "-e u-law -t caf",  "-e a-law -t caf",    "-b 8 -t caf",    "-t aiff",
        "-t aifc",      "-t wav",              "-e ima-adpcm -t wav",
    };
    gvtest::TempDir madeDir;
    const std::filesystem::path dirPath = madeDir.Path();
    std::string script = "cd '" + dirPath.string() +
                         "' && sox -n -r 22050 -c 1 -b 16 plain.wav synth 1 sine 1000 vol 0.5";
    for (size_t i = 0; i < std::size(specs); ++i)
        script += " && sox plain.wav " + std::string(specs[i]) + " - | cat > pipe" + std::to_string(i);
    ASSERT_EQ(std::system(script.c_str()), 0) << "sox (scripts/setup --tests installs it) could not write the files";
    const Way ways[] = {Way::IntroVoice, Way::MenuMusic, Way::Effect};
    // A track loops, and an ADPCM file's last block ends in silence: its first turn is measured.
    const auto FirstTurn = [](std::vector<int16_t> out, Way way) {
        if (way == Way::MenuMusic)
            out.resize(std::min(out.size(), size_t(0.9 * ds::kOutputRate) * 2));
        return out;
    };
    const char* const names[] = {"intro voice", "scene voice", "menu music", "effect"};
    std::map<Way, double> level;
    for (Way way : ways) {
        TearDown();
        SetUp();
        PlayBytes(soundtest::ReadBytes(dirPath / "plain.wav"), way, true);
        level[way] = soundtest::MeasureTone(FirstTurn(Render(1.5), way), 0, ds::kOutputRate).rms;
        ASSERT_GT(level[way], 1000) << names[int(way)];
    }
    for (size_t i = 0; i < std::size(specs); ++i)
        for (Way way : ways) {
            if (i >= 4 && way != Way::Effect)
                continue;
            const std::string what = std::string("sox ") + specs[i] + " through a pipe, as " + names[int(way)];
            TearDown();
            SetUp();
            platform::ScopedLogCapture log;
            const uint64_t refusals = SndRefusalCount();
            PlayBytes(soundtest::ReadBytes(dirPath / ("pipe" + std::to_string(i))), way, true);
            const std::vector<int16_t> out = FirstTurn(Render(1.5), way);
            EXPECT_EQ(SndRefusalCount(), refusals) << what << ": " << log.Text();
            EXPECT_LE(SoundLines(log.Text()), 1) << what << ": " << log.Text();
            for (int side = 0; side < 2; ++side) {
                const soundtest::ToneHeard h = soundtest::MeasureTone(out, side, ds::kOutputRate);
                ASSERT_TRUE(h.any) << what << ": nothing heard";
                EXPECT_NEAR(h.hz, 1000.0, 2.0) << what;
                EXPECT_NEAR(20 * std::log10(h.rms / level[way]), 0.0, 1.0) << what;
                if (way != Way::MenuMusic) {
                    EXPECT_NEAR(h.seconds, 1.0, 0.02) << what;
                }
            }
            // One channel heard on both sides: its spectrum is measured once.
            EXPECT_LT(soundtest::HighestImageBelowTone(out, 0, ds::kOutputRate, 1000), -40) << what;
        }
}

} // namespace corpus_test

namespace corpus_test {

// Ogg files whose pages or the game's header over them are not as a writer should leave them:
// each is named for what it is, and the game's form whose header gives no whole frame plays
// its stream to the end, said as a WAV's wrong size is.
TEST(OggAsFound, WrongSizesAndLinksAreNamedForWhatTheyAre)
{
    const std::vector<uint8_t> vorbis = soundtest::CorpusFile("tone1k_22050_mono.ogg");
    std::vector<uint8_t> withOpus = vorbis;
    const std::vector<uint8_t> opus = soundtest::CorpusFile("tone1k_opus.ogg");
    withOpus.insert(withOpus.end(), opus.begin(), opus.end());
    // The second page (after the first's 27 + 1 + 30 bytes) made to claim 65 kB.
    std::vector<uint8_t> longPage = vorbis;
    longPage[58 + 26] = 255;
    std::fill(longPage.begin() + 58 + 27, longPage.begin() + 58 + 27 + 255, 0xFF);
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* error;
    } refused[] = {
        {"a Vorbis stream followed by an Opus link", withOpus,
         "its Ogg Vorbis stream cannot be played: a later link of it is an Ogg Opus stream (the game plays Ogg Vorbis "
         "only)"},
        {"a second page claiming 65 kB", longPage,
         "its Ogg Vorbis stream cannot be played: its Ogg page at byte 58 gives 65307 bytes, more than the "},
    };
    for (const auto& r : refused) {
        ASSERT_EQ(std::memcmp(r.bytes.data() + 58, "OggS", 4), 0) << r.what;
        const SndSoundInfo info = SndProbeSound(r.bytes.data(), r.bytes.size());
        EXPECT_EQ(info.error.rfind(r.error, 0), 0u) << r.what << ": " << info.error;
    }
    // Stereo: 2 and 6 bytes are part of a frame.
    const std::vector<int16_t> tone = soundtest::Sine(2205, 2, 22050, 1000);
    for (uint32_t said : {0u, 2u, 6u}) {
        std::vector<uint8_t> game = soundtest::GameOgg(tone, 2, 22050);
        soundtest::PutU32(game, 40, said);
        const SndSoundInfo info = SndProbeSound(game.data(), game.size());
        ASSERT_TRUE(info.Playable()) << said << ": " << info.error;
        EXPECT_EQ(info.frames, 2205u) << said;
        EXPECT_EQ(info.note, "its header gives its samples " + std::to_string(said) +
                                 " bytes: the 2205 sample frames of its Ogg stream are played");
    }
}

} // namespace corpus_test
