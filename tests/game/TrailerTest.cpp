// The story cut-scene player and its folder: phrase list, timing, clicks, skip, music path.
#include "GameFixture.h"

#include "app/Widget.h"
#include "game/GameFunctor.h"
#include "game/ui/Trailer.h"
#include "files/GrpArchive.h"
#include "sound/engine/SndConvert.h"

#include <cstring>
#include <functional>

using namespace gvtest;

namespace {

// A RIFF WAV file of silence: seconds of 16-bit stereo at 44100 Hz.
std::string VoiceFile(double seconds)
{
    // Writes the low byte first, as RIFF requires: 44100 is 0xAC44 and becomes 44 AC 00 00.
    auto u32 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
    auto u16 = [](uint16_t v) { return std::string{char(v), char(v >> 8)}; };
    // 44100 samples a second times 2 channels times 2 bytes each.
    const uint32_t byteRate = 176400;
    // Two seconds give 352800 bytes of samples.
    const uint32_t data = uint32_t(seconds * byteRate);
    // The RIFF size leaves out its own first 8 bytes, so the 44-byte header adds 36 to the data
    // size. The tests store the result under .ogg names and still expect its exact length, so the
    // content has to decide the format, not the extension.
    return "RIFF" + u32(36 + data) + "WAVE" + "fmt " + u32(16) + u16(1) + u16(2) + u32(44100) + u32(byteRate) +
           u16(4) + u16(16) + "data" + u32(data) + std::string(data, '\0');
}

// SetUp puts the start files but does not start the game. Each test first puts its own cut-scene
// files and then calls Start, so that they are there when the game lists its data folder.
class TrailerTest : public GameFixture {
protected:
    void SetUp() override
    {
        GameFixture::SetUp();
        PutStartFiles();
    }

    void Start() { StartApp(); }

    // Advances the clock and runs one update of the trailer.
    void Step(TTrailer& t, uint32_t ms)
    {
        // Calls the trailer's Update directly, without a game frame, so a test can stop just
        // before or just after one of the trailer's times.
        clock.Advance(ms);
        t.Update();
    }

    static constexpr const char* F = "screen\\Trailer_09_1";
};

} // namespace

// A phrase takes four lines: id, text, voice and a separator. The fifth line therefore opens a
// second phrase, whose missing text and voice come out empty. Trailing blanks are cut from the
// text but stay in the id and the voice.
TEST_F(TrailerTest, FiveLinesGiveTwoPhrasesAndTrailingBlanksLeaveTheTextOnly)
{
    Put("screen\\Trailer_09_1\\text", "girl \nHello there   \nhello.ogg \n\nboy");
    Start();
    const std::vector<TrailerPhrase> p = ReadTrailerPhrases(F);
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(p[0].id, "girl ");
    EXPECT_EQ(p[0].text, "Hello there");
    EXPECT_EQ(p[0].voice, "hello.ogg ");
    EXPECT_EQ(p[1].id, "boy");
    EXPECT_EQ(p[1].text, "");
    EXPECT_EQ(p[1].voice, "");
    EXPECT_TRUE(ReadTrailerPhrases("screen\\Nothing").empty());
    Put("screen\\Empty\\text", "");
    // The folder was added after the start, so the index is built again. The empty result then
    // comes from an empty file and not from an unlisted one.
    BuildFileIndex(data.Path().string() + "/");
    EXPECT_TRUE(ReadTrailerPhrases("screen\\Empty").empty());
}

// Everything up to the last backslash is dropped, and a name without a folder is taken whole.
TEST(TrailerMusic, TakesTheFolderBaseName)
{
    EXPECT_EQ(TrailerMusicPath("screen\\Trailer1"), "sounds\\trailer\\Trailer1.ogg");
    EXPECT_EQ(TrailerMusicPath("Trailer2"), "sounds\\trailer\\Trailer2.ogg");
}

TEST_F(TrailerTest, AVoicedPhraseEndsAfterItsVoiceAndMovesOnByItself)
{
    Put("screen\\Trailer_09_1\\text", "a\nFirst\nv1.ogg\n\nb\nSecond\n\n\n");
    Put("screen\\Trailer_09_1\\layout.xml", LayoutXml({"Phrasea", "Phraseb", "TrailerContinue"}));
    Put("screen\\Trailer_09_1\\fadeout.xml", AnimationXml(10));
    Put("sounds\\voices\\LANG00\\v1.ogg", VoiceFile(2.0));
    Start();
    int ended = 0;
    // The test owns the functor and lends Start a raw pointer. It is declared before the trailer,
    // so it is destroyed after it.
    std::unique_ptr<ThxFunctorBase> end(MakeFunctor([&](hxCallbackArgs*) { ++ended; }));
    // The number becomes the end of the callback names, here TrailerClick1091. The tests in this
    // group use different numbers, so a click reaches the trailer it is meant for. The flag after
    // it is false for a scene's cut-scene and true for a stand-alone one.
    TTrailer t(F, 0, 1091, false, "");
    t.Start(end.get());
    // The index counts from 1. It is 0 while a start animation plays and one past the phrase count
    // once the fade-out has begun.
    ASSERT_EQ(t.PhraseIndex(), 1);
    // Zero means that no end is pending, which is also what an unvoiced phrase without an
    // animation would show.
    ASSERT_NE(t.PhraseEndTime(), 0.0f) << "the voice opened no channel";
    const float shown = float(GetGameTime());
    EXPECT_NEAR(t.VoiceLength(), 2.0f, 1e-4f);
    // The phrase ends 0.1 s after its 2.0 s voice, and the next one follows 0.2 s after that.
    EXPECT_NEAR(t.PhraseEndTime() - shown, 2.1f, 1e-3f);
    EXPECT_NEAR(t.NextPhraseTime() - shown, 2.3f, 1e-3f);
    EXPECT_EQ(WidgetText("Phrasea", "Text"), "First");
    // 2.15 s lies between the end at 2.1 s and the next phrase at 2.3 s, so the end time is
    // cleared while the index stays.
    Step(t, 2150);
    EXPECT_EQ(t.PhraseEndTime(), 0.0f);
    EXPECT_EQ(t.PhraseIndex(), 1);
    Step(t, 200); // 2.35 s
    EXPECT_EQ(t.PhraseIndex(), 2);
    // The last phrase is unvoiced without animations: only a click or the skip goes on.
    hxRegisterCallback::Run("TrailerClick1091", nullptr);
    EXPECT_EQ(t.PhraseIndex(), 3);
    // The bound keeps a trailer that never stops from hanging the test. The 10-frame fade-out fits
    // well within it.
    for (int i = 0; i < 20 && t.IsRunning(); ++i)
        Frames(1);
    EXPECT_EQ(ended, 1);
    EXPECT_FALSE(t.IsRunning());
}

TEST_F(TrailerTest, AnUnvoicedPhraseEndsAfterItsAnimationAndWaitsForAClick)
{
    Put("screen\\Trailer_09_1\\text", "a\nFirst\n\n\nb\nSecond\n\n\n");
    Put("screen\\Trailer_09_1\\phrase1.xml", AnimationXml(60));
    Start();
    TTrailer t(F, 0, 1092, false, "");
    t.Start(nullptr);
    const float shown = float(GetGameTime());
    // The 60-frame animation lasts 2.0 s at 30 frames a second, and the same 0.1 s is added as
    // after a voice.
    EXPECT_NEAR(t.PhraseEndTime() - shown, 2.1f, 1e-3f);
    // No next time is set without a voice, so even the 5 s step below leaves the index at 1.
    EXPECT_EQ(t.NextPhraseTime(), 0.0f);
    // 2.05 s is just short of the end at 2.1 s, and the next step to 2.15 s is just past it.
    Step(t, 2050);
    EXPECT_NE(t.PhraseEndTime(), 0.0f);
    Step(t, 100);
    EXPECT_EQ(t.PhraseEndTime(), 0.0f);
    Step(t, 5000);
    EXPECT_EQ(t.PhraseIndex(), 1);
    hxRegisterCallback::Run("TrailerClick1092", nullptr); // a scene's cut-scene moves on in the pause
    EXPECT_EQ(t.PhraseIndex(), 2);
}

// A cut-scene restarted on a scene's entry (broken off by leaving or by a save) plays from
// its first phrase with its phrase list read once, and only the newest end runs.
TEST_F(TrailerTest, ASecondStartPlaysFromTheFirstPhraseWithoutAppendingPhrases)
{
    Put("screen\\Trailer_09_1\\text", "a\nFirst\n\n\nb\nSecond\n\n\n");
    Start();
    int firstEnds = 0, secondEnds = 0;
    std::unique_ptr<ThxFunctorBase> first(MakeFunctor([&](hxCallbackArgs*) { ++firstEnds; }));
    std::unique_ptr<ThxFunctorBase> second(MakeFunctor([&](hxCallbackArgs*) { ++secondEnds; }));
    TTrailer t(F, 0, 1192, false, "");
    t.Start(first.get());
    ASSERT_EQ(t.Phrases().size(), 2u);
    hxRegisterCallback::Run("TrailerClick1192", nullptr);
    ASSERT_EQ(t.PhraseIndex(), 2);
    // Started again in the middle of phrase 2: the index returns to 1 and the new end replaces the
    // first, which must never run.
    t.Start(second.get());
    EXPECT_EQ(t.Phrases().size(), 2u);
    EXPECT_EQ(t.PhraseIndex(), 1);
    // Two clicks take the index from 1 past the two phrases to 3, and the frames after the loop
    // finish the fade-out.
    for (int i = 0; i < 3 && t.IsRunning(); ++i)
        hxRegisterCallback::Run("TrailerClick1192", nullptr);
    for (int i = 0; i < 20 && t.IsRunning(); ++i)
        Frames(1);
    EXPECT_FALSE(t.IsRunning());
    EXPECT_EQ(firstEnds, 0);
    EXPECT_EQ(secondEnds, 1);
}

TEST_F(TrailerTest, AStandAloneCutSceneIgnoresClicksInItsPause)
{
    Put("screen\\Trailer_09_1\\text", "a\nFirst\n\n\nb\nSecond\n\n\n");
    Put("screen\\Trailer_09_1\\phrase1.xml", AnimationXml(30));
    Start();
    TTrailer t(F, 0, 93, true, "");
    t.Start(nullptr);
    // The 30-frame animation ends the phrase at 1.1 s, so at 1.2 s the trailer is in its pause. In
    // this state a scene's cut-scene would move on at a click.
    Step(t, 1200);
    ASSERT_EQ(t.PhraseEndTime(), 0.0f);
    hxRegisterCallback::Run("TrailerClick93", nullptr);
    EXPECT_EQ(t.PhraseIndex(), 1);
    // The skip still ends it.
    hxRegisterCallback::Run("TrailerSkipBtn93", nullptr);
    // Two phrases plus one: the skip jumps past the last phrase instead of going to the next.
    EXPECT_EQ(t.PhraseIndex(), 3);
}

TEST_F(TrailerTest, ASkipDuringTheStartGoesStraightToTheFadeOut)
{
    Put("screen\\Trailer_09_1\\text", "a\nFirst\n\n\n");
    Put("screen\\Trailer_09_1\\start.xml", AnimationXml(30));
    Put("screen\\Trailer_09_1\\fadeout.xml", AnimationXml(30));
    Start();
    int ended = 0;
    std::unique_ptr<ThxFunctorBase> end(MakeFunctor([&](hxCallbackArgs*) { ++ended; }));
    TTrailer t(F, 0, 1094, false, "");
    t.Start(end.get());
    EXPECT_EQ(t.PhraseIndex(), 0);
    hxRegisterCallback::Run("TrailerClick1094", nullptr); // ignored while the start plays
    EXPECT_EQ(t.PhraseIndex(), 0);
    hxRegisterCallback::Run("TrailerSkipBtn1094", nullptr);
    // With a single phrase, 2 is already past the end, so no phrase is shown between the start
    // animation and the fade-out.
    EXPECT_EQ(t.PhraseIndex(), 2);
    EXPECT_TRUE(GameAnim::IsPlaying("screen\\Trailer_09_1\\fadeout.xml"));
    hxRegisterCallback::Run("TrailerSkipBtn1094", nullptr); // nothing during the fade-out
    EXPECT_EQ(t.PhraseIndex(), 2);
    for (int i = 0; i < 40 && t.IsRunning(); ++i)
        Frames(1);
    EXPECT_EQ(t.PhraseIndex(), 2); // the start's end found the index past the end
    EXPECT_EQ(ended, 1);
}

// Runs the app's own trailer through its state instead of a local one. With no phrase to show, it
// has to fade out at once, and its end has to bring the main menu without a click.
TEST_F(TrailerTest, WithoutPhrasesTheCommonFadeOutEndsAStandAloneCutScene)
{
    Start();
    app->SwitchState(STATE_TRAILER2, false);
    ASSERT_TRUE(app->TrailerOfState(STATE_TRAILER2)->IsRunning());
    EXPECT_TRUE(GameAnim::IsPlaying("screen\\fadeinfadeout\\fadeout_animation.xml"));
    EXPECT_TRUE(RunUntilState(STATE_MAIN_MENU, 40));
    EXPECT_FALSE(app->TrailerOfState(STATE_TRAILER2)->IsRunning());
}

TEST_F(TrailerTest, PhraseWidgetsClicksAndTheContinueMark)
{
    Put("screen\\Trailer_09_1\\text", "a\nFirst\n\n\nb\nSecond\n\n\n");
    Put("screen\\Trailer_09_1\\layout.xml", LayoutXml({"a", "b", "Phrasea", "Phraseb", "TrailerContinue"}));
    Put("screen\\Trailer_09_1\\phrase1.xml", AnimationXml(30));
    Put("screen\\Trailer_09_1\\fadeout.xml", AnimationXml(30));
    Start();
    // A missing widget, or one without a framework widget behind it, counts as not shown.
    auto shown = [](const char* name) {
        hxWidget* w = hxManager::Get()->FindWidget(name);
        return w && w->GetFwWidget() && w->GetFwWidget()->visible;
    };
    TTrailer t(F, 0, 1095, false, "");
    t.Start(nullptr);
    // The phrase's id names its picture widget, and "Phrase" plus the id names its text label. The
    // picture gets the click callback that carries the trailer's number.
    EXPECT_EQ(WidgetText("a", "OnClickCallback"), "TrailerClick1095");
    EXPECT_TRUE(shown("a"));
    EXPECT_FALSE(shown("b"));
    EXPECT_FALSE(shown("TrailerContinue"));
    // The continue mark is hidden by Start and appears with the first Update, although the
    // phrase's 30-frame animation is still running.
    Step(t, 10);
    EXPECT_TRUE(shown("TrailerContinue"));
    // Only 10 ms into the phrase, so the click also cuts a running animation short.
    hxRegisterCallback::Run("TrailerClick1095", nullptr);
    EXPECT_FALSE(shown("a"));
    EXPECT_TRUE(shown("b"));
    EXPECT_EQ(WidgetText("Phraseb", "Text"), "Second");
    hxRegisterCallback::Run("TrailerClick1095", nullptr); // the end: the last phrase stays in view
    EXPECT_EQ(t.PhraseIndex(), 3);
    EXPECT_TRUE(shown("b"));
    EXPECT_TRUE(GameAnim::IsPlaying("screen\\Trailer_09_1\\fadeout.xml"));
}

// A phrase's voice in a group archive changed after the game listed it: touched, the voice is
// read from the archive listed again and plays; rewritten without it, it is said once as
// changed (not as an empty file) and the phrase goes unvoiced.
TEST_F(TrailerTest, AVoiceInAnArchiveChangedUnderTheGameIsReadAgainOrSaidAsChanged)
{
    Put("screen\\Trailer_09_1\\text", "a\nFirst\nv1.ogg\n\n");
    const auto pack = [&](bool withVoice) {
        std::vector<GrpPackRecord> records;
        Put("packing\\readme.txt", "not a voice");
        // The readme is packed in both versions, so the archive without the voice still holds a
        // record. The 11 is the byte length of its text.
        records.push_back({"TEXT\\README.TXT", 11, 1, data.Path() / "packing" / "readme.txt"});
        if (withVoice) {
            const std::string voice = VoiceFile(2.0);
            Put("packing\\v1.ogg", voice);
            records.push_back({"SOUNDS\\VOICES\\LANG00\\V1.OGG", uint32_t(voice.size()), 1,
                               data.Path() / "packing" / "v1.ogg"});
        }
        std::string error;
        ASSERT_TRUE(WriteGroupArchive(records, data.Path() / "voices.grp", error)) << error;
        // With the loose files gone, the voice can come from the archive alone.
        std::filesystem::remove_all(data.Path() / "packing");
    };
    const std::filesystem::path grp = data.Path() / "voices.grp";
    const struct {
        const char* change;
        std::function<void()> make;
        bool voiced;
    } rows[] = {
        {"touched",
         [&] { ASSERT_TRUE(gvtest::TouchASecondLater(grp)); },
         true},
        {"rewritten without the voice", [&] { pack(false); }, false},
    };
    // Packed before Start so that the game lists the archive with the voice in it. Each row then
    // changes the file behind that listing.
    pack(true);
    Start();
    int id = 1300;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.change);
        row.make();
        // Refusals are counted from here, so a row sees just the messages its own trailer caused.
        const uint64_t before = SndRefusalCount();
        TTrailer t(F, 0, ++id, false, "");
        t.Start(nullptr);
        // The phrase is shown whether or not its voice can be played.
        ASSERT_EQ(t.PhraseIndex(), 1);
        const std::vector<std::string> said = SndRefusalsSince(before);
        if (row.voiced) {
            EXPECT_NEAR(t.VoiceLength(), 2.0f, 1e-4f);
            // The message part is evaluated on failure alone, so said[0] is not read from an empty
            // list.
            EXPECT_TRUE(said.empty()) << said[0];
        } else {
            EXPECT_EQ(t.VoiceLength(), 0.0f);
            // Comparing the whole list also proves that the message came once and that no other
            // came with it.
            EXPECT_EQ(said, std::vector<std::string>{"Sound sounds\\voices\\LANG00\\v1.ogg: it changed since it was read "
                                                     "and cannot be read again: it cannot be played"});
        }
    }
}
