// A 1000 Hz voice line at 22.05 kHz mono, 44.1 kHz mono and 48 kHz stereo (as oggenc wrote
// them) in place of the intro's voice and of a cut-scene's line: the game's mix, rendered by
// the WAV-file device, holds the tone at 1000 Hz for as long as the file lasts.
#include "GameFixture.h"

#include "game/GameFunctor.h"
#include "game/GameStates.h"
#include "game/ui/Trailer.h"
#include "platform/dsound/DirectSound.h"
#include "sound/SoundEngine.h"
#include "sound/Voice.h"
#include "tests/sound/ToneMeasure.h"

using namespace gvtest;

namespace {

namespace ds = platform::dsound;

const char* const kVoiceTones[] = {"tone1k_22050_mono.ogg", "tone1k_44100_mono.ogg", "tone1k_48000_stereo.ogg"};

class VoiceTone : public GameFixture, public ::testing::WithParamInterface<const char*> {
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

    // Runs the game and its mix for `seconds`, a tenth of a second a step, then ends the game
    // (which closes the mix's file) and returns the stereo samples.
    std::vector<int16_t> RenderMix(double seconds)
    {
        std::shared_ptr<ds::Device> device = ds::LastCreatedDevice();
        EXPECT_TRUE(device);
        for (int i = 0; device && i < int(seconds * 10 + 0.5); ++i) {
            Frames(1, 100);
            if (trailer)
                trailer->Update();
            SndUpdate();
            device->Advance(4410);
        }
        device.reset();
        trailer.reset();
        EndApp();
        return soundtest::RenderedSamples(out / "mix.wav");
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
};

TEST_P(VoiceTone, TheIntrosVoiceIsHeardAtItsOwnPitch)
{
    const char* tone = GetParam();
    // The intro's animation outlasts the line.
    PutStartFiles(false, 60);
    PutVoice("intro1.ogg", tone);
    StartApp();
    ASSERT_TRUE(RunUntilState(STATE_INTRO1)) << tone;
    const std::vector<int16_t> mix = RenderMix(1.2);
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

} // namespace
