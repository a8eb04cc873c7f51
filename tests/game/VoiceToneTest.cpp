// Sound files as oggenc wrote them in the game's mix, rendered by the WAV-file device: a
// 1000 Hz voice line at 22.05 kHz mono, 44.1 kHz mono and 48 kHz stereo in place of the
// intro's voice and of a cut-scene's line holds the tone at 1000 Hz for as long as the file
// lasts; without the silent first music track the intro and the menu play their own music.
#include "GameFixture.h"

#include "game/GameFunctor.h"
#include "game/GameStates.h"
#include "game/ui/Trailer.h"
#include "platform/Log.h"
#include "platform/dsound/DirectSound.h"
#include "sound/SoundEffects.h"
#include "sound/SoundEngine.h"
#include "sound/TrackManager.h"
#include "sound/Voice.h"
#include "tests/sound/DamagedSounds.h"
#include "tests/sound/ToneMeasure.h"

#include <algorithm>
#include <mutex>
#include <sstream>

using namespace gvtest;

namespace {

namespace ds = platform::dsound;

const char* const kVoiceTones[] = {"tone1k_22050_mono.ogg", "tone1k_44100_mono.ogg", "tone1k_48000_stereo.ogg"};

class GameMix : public GameFixture {
protected:
    void SetUp() override
    {
        GameFixture::SetUp();
        ds::SetAudioBackend(ds::AudioBackend::WavFile);
        ds::SetWavOutputPath(out / "mix.wav");
        ds::SetManualAdvance(true);
    }
    void TearDown() override
    {
        trailer.reset();
        GameFixture::TearDown();
        ds::SetWavOutputPath({});
        ds::SetManualAdvance(false);
        ds::ClearAudioBackendOverride();
    }

    void PutVoice(const std::string& name, const char* corpusFile)
    {
        const std::vector<uint8_t> bytes = soundtest::CorpusFile(corpusFile);
        Put("sounds\\voices\\LANG00\\" + name, std::string(bytes.begin(), bytes.end()));
    }

    // Runs the game and its mix for `seconds`, a tenth of a second a step.
    void Run(double seconds)
    {
        std::shared_ptr<ds::Device> device = ds::LastCreatedDevice();
        ASSERT_TRUE(device);
        for (int i = 0; i < int(seconds * 10 + 0.5); ++i) {
            Frames(1, 100);
            if (trailer)
                trailer->Update();
            SndUpdate();
            device->Advance(4410);
            rendered += 4410;
        }
    }
    // Ends the game, which closes the mix's file, and returns its stereo samples.
    std::vector<int16_t> EndMix()
    {
        trailer.reset();
        EndApp();
        return soundtest::RenderedSamples(out / "mix.wav");
    }
    // Starts the game on the files put, waits for its main menu, clicks there and ends the mix.
    void ReachTheMainMenuAndClick(const platform::ScopedLogCapture& log)
    {
        StartApp();
        for (int i = 0; i < 200 && app->State() != STATE_MAIN_MENU; ++i)
            Run(0.1);
        ASSERT_EQ(app->State(), STATE_MAIN_MENU) << log.Text();
        app->SoundEffects()->PlaySound("SE_CLICK_MENU", false);
        Run(0.5);
        EndMix();
    }
    std::vector<int16_t> RenderMix(double seconds)
    {
        Run(seconds);
        return EndMix();
    }

    void ExpectTone(const std::vector<int16_t>& mix, const std::string& what, double seconds)
    {
        for (int channel : {0, 1}) {
            const soundtest::ToneHeard h = soundtest::MeasureTone(mix, channel, ds::kOutputRate);
            ASSERT_TRUE(h.any) << what << ": nothing heard";
            EXPECT_NEAR(h.hz, 1000.0, 2.0) << what << ", channel " << channel;
            EXPECT_NEAR(h.seconds, seconds, 0.03) << what << ", channel " << channel;
        }
    }

    TempDir out;
    std::unique_ptr<TTrailer> trailer;
    size_t rendered = 0; // frames of the mix so far
};

class VoiceTone : public GameMix, public ::testing::WithParamInterface<const char*> {};

TEST_P(VoiceTone, TheIntrosVoiceIsHeardAtItsOwnPitch)
{
    const char* tone = GetParam();
    // The intro's animation outlasts the line.
    PutStartFiles(false, 60);
    PutVoice("intro1.ogg", tone);
    // The music thread stays out until the mix is rendered, so every engine update comes at
    // a step of the mix: the ambience takes its voice in the intro's own start, and the line,
    // as when the thread comes late in the game, gets its voice one update later.
    std::unique_lock<std::recursive_mutex> timing(MusicTimingLock());
    StartApp();
    ASSERT_TRUE(RunUntilState(STATE_INTRO1)) << tone;
    Run(1.2);
    timing.unlock(); // the game's end stops the thread
    const std::vector<int16_t> mix = EndMix();
    ExpectTone(mix, std::string(tone) + " as the intro's voice", 0.5);
}

TEST_P(VoiceTone, ACutScenesLineIsHeardAtItsOwnPitch)
{
    const char* tone = GetParam();
    PutStartFiles();
    Put("screen\\Trailer_09_1\\text", "a\nFirst\nline.ogg\n");
    Put("screen\\Trailer_09_1\\layout.xml", LayoutXml({"Phrasea", "TrailerContinue"}));
    PutVoice("line.ogg", tone);
    StartApp();
    std::unique_ptr<ThxFunctorBase> end(MakeFunctor([](hxCallbackArgs*) {}));
    trailer = std::make_unique<TTrailer>("screen\\Trailer_09_1", 0, 1091, false, "");
    trailer->Start(end.get());
    ASSERT_EQ(trailer->PhraseIndex(), 1) << tone;
    EXPECT_NEAR(trailer->VoiceLength(), 0.5f, 1e-3f) << tone << ": the phrase lasts as long as its line";
    const std::vector<int16_t> mix = RenderMix(1.2);
    ExpectTone(mix, std::string(tone) + " as a cut-scene's line", 0.5);
}

INSTANTIATE_TEST_SUITE_P(OggencTones, VoiceTone, ::testing::ValuesIn(kVoiceTones),
                         [](const ::testing::TestParamInfo<const char*>& i) {
                             std::string n = i.param;
                             return n.substr(7, n.size() - 11); // "22050_mono"
                         });

TEST_F(GameMix, WithoutTheSilentFirstMusicTrackTheIntroAndTheMenuPlayTheirOwnMusic)
{
    PutStartFiles(false, 60);
    const auto put = [&](const char* name, const char* corpusFile) {
        const std::vector<uint8_t> bytes = soundtest::CorpusFile(corpusFile);
        Put(name, std::string(bytes.begin(), bytes.end()));
    };
    put("music\\intro1.ogg", "tone500_44100_stereo.ogg");
    put("music\\menu.ogg", "tone1k_48000_stereo.ogg");
    platform::ScopedLogCapture log;
    StartApp();
    ASSERT_TRUE(RunUntilState(STATE_INTRO1));
    Run(0.8);
    const size_t introEnd = rendered;
    for (int i = 0; i < 100 && app->State() != STATE_MAIN_MENU; ++i)
        Run(0.1);
    ASSERT_EQ(app->State(), STATE_MAIN_MENU);
    Run(3.0); // past the menu's cross-fade
    const size_t menuFrom = rendered - 44100;
    const std::vector<int16_t> mix = EndMix();
    ASSERT_EQ(mix.size(), rendered * 2);
    const std::vector<int16_t> intro(mix.begin(), mix.begin() + std::ptrdiff_t(introEnd * 2));
    const std::vector<int16_t> menu(mix.begin() + std::ptrdiff_t(menuFrom * 2), mix.end());
    for (int channel : {0, 1}) {
        EXPECT_NEAR(soundtest::MeasureTone(intro, channel, ds::kOutputRate).hz, 500.0, 2.0) << "the intro's music";
        EXPECT_NEAR(soundtest::MeasureTone(menu, channel, ds::kOutputRate).hz, 1000.0, 3.0) << "the menu's music";
    }
    EXPECT_NE(log.Text().find("Music track 1 (music\\empty.ogg) is missing or unreadable: no such file"),
              std::string::npos);
}

// WAVs with a LIST chunk that once sent libsndfile round a loop it never left, as the intro's
// voice, the intro's and the menu's music and the menu's click: the game reaches its main
// menu, and each file whose header gives its samples no size is named once.
TEST_F(GameMix, WavsWithALoopingListChunkLeadToTheMainMenu)
{
    const std::vector<soundtest::HostileWav> wavs = soundtest::HostileListWavs();
    ASSERT_EQ(wavs.size(), 3u);
    const auto put = [&](const std::string& name, const soundtest::HostileWav& w) {
        Put(name, std::string(w.bytes.begin(), w.bytes.end()));
    };
    PutStartFiles(false, 20);
    put("sounds\\voices\\LANG00\\intro1.ogg", wavs[0]);
    put("music\\intro1.ogg", wavs[1]);
    put("music\\menu.ogg", wavs[2]);
    put("sounds\\click\\_click.wav", wavs[0]);
    platform::ScopedLogCapture log;
    ASSERT_NO_FATAL_FAILURE(ReachTheMainMenuAndClick(log));
    const std::string text = log.Text();
    const std::string said = std::string(": ") + wavs[0].said + "\n";
    for (const char* file : {"sounds\\voices\\LANG00\\intro1.ogg", "music\\menu.ogg", "sounds\\click\\_click.wav"}) {
        const std::string line = std::string("Sound ") + file + said;
        const size_t at = text.find(line);
        EXPECT_NE(at, std::string::npos) << file << ": " << text;
        EXPECT_EQ(text.find(line, at + 1), std::string::npos) << file << " named once: " << text;
    }
    EXPECT_EQ(text.find("Sound music\\intro1.ogg"), std::string::npos) << text;
}

// sox's 8SVX tone with an ANNO chunk of 0xFFFFFFF8 bytes, which libsndfile 1.2.0 never returns
// from, as the intro's voice, the intro's and the menu's music and the menu's click: the game
// reaches its main menu, and each file is named once for what it is.
TEST_F(GameMix, An8svxWithADamagedAnnoChunkLeadsToTheMainMenu)
{
    const std::vector<soundtest::RefusedKind> kinds = soundtest::RefusedKinds();
    ASSERT_EQ(std::string(kinds[0].file), "tone440_8000_anno.8svx");
    const std::vector<uint8_t> bytes = soundtest::CorpusFile(kinds[0].file);
    ASSERT_FALSE(bytes.empty());
    const char* const files[] = {"sounds\\voices\\LANG00\\intro1.ogg", "music\\intro1.ogg", "music\\menu.ogg",
                                 "sounds\\click\\_click.wav"};
    PutStartFiles(false, 20);
    for (const char* f : files)
        Put(f, std::string(bytes.begin(), bytes.end()));
    platform::ScopedLogCapture log;
    ASSERT_NO_FATAL_FAILURE(ReachTheMainMenuAndClick(log));
    // A voice or an effect is named as a sound, a music track as its slot.
    const std::string why = std::string(kinds[0].kind) + soundtest::kKindsPlayed;
    std::vector<std::string> lines;
    std::istringstream text(log.Text());
    for (std::string line; std::getline(text, line);)
        if (line.find(why) != std::string::npos)
            lines.push_back(line);
    for (const char* file : files) {
        const std::string sound = std::string("Sound ") + file + ": " + why;
        const std::string track = std::string("(") + file + ") cannot be played: " + why;
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [&](const std::string& l) { return l == sound || l.find(track) != std::string::npos; }),
                  1)
            << file << " named once: " << log.Text();
    }
    EXPECT_EQ(lines.size(), std::size(files)) << log.Text();
}

} // namespace
