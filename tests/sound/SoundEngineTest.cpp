/*
 * These tests run the sound engine against a null audio backend and check the exact samples,
 * voices, ids and halts it produces. The fixture restarts the engine for its tests and moves
 * device output and a fake clock by hand, so timing rules can be hit to the millisecond. Most
 * stream tests follow one path: set the stream format, open a channel, queue WAV or Ogg bytes
 * between optional loop markers, start, step, then compare the output with the source. The later
 * tests call the WAV and Ogg readers, the sample cache, the lists and the node pool directly. Much
 * engine state is global to the process, so what a test changes there has to be put back.
 */
#include "sound/SoundEngine.h"
#include "sound/TrackManager.h"
#include "sound/engine/SndDecode.h"
#include "sound/engine/SndWavReader.h"
#include "sound/engine/SndList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "files/FileIndex.h"
#include "platform/Clock.h"
#include "platform/dsound/DirectSound.h"
#include "tests/sound/SoundFiles.h"
#include "tests/support/TestSupport.h"

namespace ds = platform::dsound;

namespace {

// SndFlagFreeId makes ids come from the reusable range 1..127; an open without it draws from the
// sequence that starts at 128.
constexpr uint32_t kEffectFlags = SndFlagFreeId | SndFlag20 | SndFlagStream | SndFlag2D;

// The engine on the null device under a fake clock at 100 s; Step moves output and clock
// on together in the 0.1 s updates of the music thread.
class Engine : public ::testing::Test {
protected:
    // The backend has to be chosen before SndInit creates the device. The shutdown ahead of it
    // drops whatever engine an earlier test left running.
    void SetUp() override
    {
        ds::SetAudioBackend(ds::AudioBackend::Null);
        SndSetHostHooks({});
        SndShutdown();
        ASSERT_TRUE(SndInit(&window));
        device = ds::LastCreatedDevice();
        ASSERT_TRUE(device);
        ASSERT_TRUE(SndEngineFlags & SndEngineHasDevice);
    }
    // Undoes process-wide state that a test may have left: the inactive mark, a pending reset and
    // queued device failures. The next test would otherwise start with them.
    void TearDown() override
    {
        SndShutdown();
        SndNotifyActivation(true, 0);
        SndResetRequested = false;
        ds::ClearAudioBackendOverride();
        ds::ClearFailures();
    }

    // One step is 4410 frames, 0.1 s at 44100 Hz, as interleaved stereo, so frame i sits at out[2
    // * i] and out[2 * i + 1]. The device and the clock move before SndUpdate, so the update sees
    // both at the same moment. Output is appended to out, which lets several calls build one
    // recording.
    void Step(int steps, std::vector<int16_t>* out = nullptr)
    {
        std::vector<int16_t> buf(4410 * 2);
        for (int i = 0; i < steps; ++i) {
            device->Advance(4410, buf.data());
            if (out)
                out->insert(out->end(), buf.begin(), buf.end());
            clock.AdvanceMicroseconds(100000);
            SndUpdate();
        }
    }

    // Returns the open channel's id, or 0 if the open failed. The format is set first because a
    // stream takes its frame size from SndStreamFormat when it opens; rate and bits stay set there
    // for later opens.
    int OpenStream(const std::vector<uint8_t>& wav, bool loopSegments, int priority = 10, int rate = 44100)
    {
        SndStreamFormat.sampleRate = rate;
        SndStreamFormat.bitsPerSample = 16;
        const int id = SndOpenChannel("test", kEffectFlags);
        SndChannel* ch = SndGetChannel(id);
        if (!ch)
            return 0;
        ch->priority = priority;
        // The markers enclose whatever is queued between them, so the order start, data, end is
        // what makes the whole WAV the looping part.
        if (loopSegments)
            SndQueueLoopStart(id);
        SndQueueWav(id, wav.data(), int32_t(wav.size()));
        if (loopSegments)
            SndQueueLoopEnd(id);
        return id;
    }

    // Declared before the ScopedClock that refers to it, so it is built first and destroyed last.
    // Both exist before SetUp runs, so SndInit already reads the fake time.
    platform::FakeClock clock{100000};
    platform::ScopedClock scoped{clock};
    int window = 0;
    // Shared ownership keeps Step usable on the old device after the engine has released it. Once
    // the engine makes a new device this must be fetched again, or Step would go on advancing the
    // old one.
    std::shared_ptr<ds::Device> device;
};

TEST_F(Engine, FreeIdsRunOneTo127AndWrapToAStoppedOne)
{
    // The rotating cursor lives for the process, so the run may start anywhere; it takes
    // every id of 1..127 once, in order from the cursor with a wrap from 127 to 1.
    std::vector<int> ids;
    for (int i = 1; i <= 127; ++i)
        ids.push_back(SndOpenChannel(nullptr, kEffectFlags));
    // Set this variable only when the test runs first in its own process; after other tests the
    // cursor may stand anywhere and the check would fail.
    if (std::getenv("GV_SOUND_FRESH_PROCESS")) {
        ASSERT_EQ(ids.front(), 1) << "the cursor is 1 when the program loads";
    }
    for (size_t i = 1; i < ids.size(); ++i)
        ASSERT_EQ(ids[i], ids[i - 1] == 127 ? 1 : ids[i - 1] + 1);
    std::sort(ids.begin(), ids.end());
    for (int i = 1; i <= 127; ++i)
        ASSERT_EQ(ids[size_t(i) - 1], i);
    // With the other 126 ids still held, 5 is the single free one, so the cursor must search round
    // to it wherever it stands.
    SndStop(5);
    EXPECT_EQ(SndGetChannel(5), nullptr);
    EXPECT_EQ(SndOpenChannel("again", kEffectFlags), 5);
    EXPECT_EQ(SndOpenChannel("full", kEffectFlags), 0) << "no held id is ever taken";
    EXPECT_NE(SndGetChannel(6), nullptr);

    // No SndFlagFreeId here, so the full 1..127 range does not matter. The null name leaves just
    // the "STREAM: " prefix.
    const int a = SndOpenChannel(nullptr, SndFlagStream | SndFlag2D);
    EXPECT_GE(a, 128) << "sequential ids start at 128 (earlier tests may have used some)";
    EXPECT_EQ(SndGetChannel(a)->name, "STREAM: ");
    SndStop(a);
    EXPECT_EQ(SndOpenChannel("b", SndFlagStream), a + 1) << "sequential ids are never reused";
    // Without SndFlagStream the name has to lead to a sound file, so a null name is refused.
    EXPECT_EQ(SndOpenChannel(nullptr, 0), 0);
    EXPECT_EQ(SndOpenChannel("missing.wav", 0), 0) << "a static sound must be in the file index";
    SndStreamFormat.bitsPerSample = 0;
    EXPECT_EQ(SndOpenChannel("zero", SndFlagStream), 0) << "a stream needs a frame size";
    // The format is global and outlives the test, so a usable sample size is restored.
    SndStreamFormat.bitsPerSample = 16;
}

TEST_F(Engine, ThirteenEffectsShareTwelveVoicesAndATrackTakesOne)
{
    const auto wav = soundtest::WavImage(1, 44100, std::vector<int16_t>(44100, 100));
    std::vector<int> ids;
    for (int i = 0; i < 13; ++i) {
        // Thirteen looping channels compete for twelve voices, at equal priority 10.
        ids.push_back(OpenStream(wav, true));
        SndStart(ids.back(), SndFlagLoop | SndFlagNoCatchUp, 0);
    }
    EXPECT_EQ(SndVoicesInUse(), 1) << "the first gets its voice inside its own start";
    // The first start ran an assignment pass at time 0. At 40 ms the next is not due; the further
    // 10 ms reach 0.05 s, and that pass fills the voices up to twelve.
    clock.AdvanceMicroseconds(40000);
    SndUpdate();
    EXPECT_EQ(SndVoicesInUse(), 1) << "one assignment pass per 0.05 s";
    clock.AdvanceMicroseconds(10000);
    SndUpdate();
    EXPECT_EQ(SndVoicesInUse(), 12);

    // Lets the pass interval run out again, so the track's own start can run a pass and take its
    // voice at once.
    clock.AdvanceMicroseconds(60000);
    // Priority 20 beats the effects' 10. The track takes a voice from one of them, so the effects
    // without a voice go from 13 - 12 = 1 to 2.
    const int track = OpenStream(wav, true, 20);
    SndStart(track, SndFlagLoop, 0);
    EXPECT_GE(SndGetChannel(track)->voice, 0);
    EXPECT_EQ(SndVoicesInUse(), 12);
    int withoutVoice = 0;
    for (int id : ids) {
        const SndChannel* ch = SndGetChannel(id);
        withoutVoice += ch->voice < 0;
        EXPECT_TRUE(ch->flags & SndFlagPlaying) << "a channel without voice keeps playing logically";
    }
    EXPECT_EQ(withoutVoice, 2);
}

TEST_F(Engine, SilentChannelsGetNoVoice)
{
    const auto wav = soundtest::WavImage(1, 44100, std::vector<int16_t>(4410, 100));
    const int quiet = OpenStream(wav, true);
    SndGetChannel(quiet)->volume = 0;
    SndStart(quiet, SndFlagLoop, 0);
    EXPECT_LT(SndGetChannel(quiet)->voice, 0);
    SndMutedClasses = 1;
    // Makes an assignment pass due, so the muted channel is passed over for being silent and not
    // for the 0.05 s wait.
    clock.AdvanceMicroseconds(100000);
    const int muted = OpenStream(wav, true);
    // An absolute volume does not exempt a channel from muting: SndIsSilent must still report
    // true.
    SndGetChannel(muted)->flags |= SndFlagAbsoluteVolume;
    SndStart(muted, SndFlagLoop, 0);
    EXPECT_TRUE(SndIsSilent(SndGetChannel(muted)));
    // The fixture does not reset this mask, so it is cleared here. The quiet channel, started long
    // before, then needs only an audible volume and the next pass to get its voice.
    SndMutedClasses = 0;
    SndGetChannel(quiet)->volume = 0.5f;
    Step(1);
    EXPECT_GE(SndGetChannel(quiet)->voice, 0);
}

TEST_F(Engine, LoopSegmentPlaysSeamlesslyPastEachSeam)
{
    // Three seconds of data is longer than the 2 s ring, so the ring is refilled many times within
    // one round of the loop.
    const int frames = 3 * 44100;
    const auto src = soundtest::DistinctSamples(frames, 1);
    const auto wav = soundtest::WavImage(1, 44100, src);
    const int id = OpenStream(wav, true);
    SndStart(id, SndFlagLoop, 0);
    std::vector<int16_t> out;
    // 70 steps give 7 s, which crosses the seams at 3 s and 6 s. Frame 132300, for instance, must
    // be src[0] again, with no gap or repeated sample.
    Step(70, &out);
    ASSERT_EQ(out.size(), size_t(7 * 44100 * 2));
    for (size_t i = 0; i < out.size() / 2; ++i) {
        ASSERT_EQ(out[2 * i], src[i % frames]) << "frame " << i;
        ASSERT_EQ(out[2 * i + 1], src[i % frames]) << "frame " << i;
    }
}

TEST_F(Engine, StreamWithoutLoopSegmentsPlaysSilenceThenHalts)
{
    const auto src = soundtest::DistinctSamples(44100, 1);
    const auto wav = soundtest::WavImage(1, 44100, src);
    const int id = OpenStream(wav, false);
    SndStart(id, SndFlagLoop, 0);
    std::vector<int16_t> out;
    // At 1.9 s the feed has written about 2.9 s, still below the halt bound of 1 s of data plus
    // 2.1 s. Seven more steps bring the written time past 3.1 s, and the channel halts.
    Step(19, &out);
    EXPECT_TRUE(SndGetChannel(id)->flags & SndFlagPlaying);
    for (size_t i = 0; i < 44100; ++i)
        ASSERT_EQ(out[2 * i], src[i]) << i;
    for (size_t i = 44100; i < out.size() / 2; ++i)
        ASSERT_EQ(out[2 * i], 0) << "the tail is silence " << i;
    Step(7);
    EXPECT_FALSE(SndGetChannel(id)->flags & SndFlagPlaying);
}

TEST_F(Engine, StreamHaltsAtTheFeedThatWritesPastTheRingAndATenthAfterItsData)
{
    // 1 s of data, a 2 s ring: the halt comes with the first feed whose write position
    // lies more than 2.1 s past the data's end, and not one feed earlier.
    const auto wav = soundtest::WavImage(1, 44100, soundtest::DistinctSamples(44100, 1));
    const int id = OpenStream(wav, false);
    SndStart(id, SndFlagLoop, 0);
    double lastWritten = 0;
    int steps = 0;
    // The limit of 60 steps ends the test with a failure instead of an endless loop if the halt
    // never comes.
    while ((SndGetChannel(id)->flags & SndFlagPlaying) && steps < 60) {
        // Read before the step because the halt sets writtenTime back to 0; this keeps the last
        // value from while the channel was still playing.
        lastWritten = SndGetChannel(id)->writtenTime;
        ASSERT_LE(lastWritten, 1.0 + 2.1 + 1e-6) << "still playing past the bound at step " << steps;
        Step(1);
        ++steps;
    }
    ASSERT_FALSE(SndGetChannel(id)->flags & SndFlagPlaying) << "never halted";
    // Each feed keeps half the ring (1 s) ahead of a cursor that moved 0.1 s: the feed
    // before the halt stood within one step of the bound.
    EXPECT_GT(lastWritten, 1.0 + 2.1 - 0.1 - 1e-3);
    EXPECT_EQ(SndGetChannel(id)->writtenTime, 0.0) << "a halt rewinds the written time";
}

TEST_F(Engine, StartOffsetBeyondTheLoopLengthStartsInsideIt)
{
    const int frames = 8 * 44100;
    const auto src = soundtest::DistinctSamples(frames, 1);
    const auto wav = soundtest::WavImage(1, 44100, src);
    const int id = OpenStream(wav, true);
    // 10 s into an 8 s loop wraps to 2 s, so output frame 0 must be source frame 88200. One second
    // of output stays clear of the seam.
    SndStart(id, SndFlagLoop, 10.0f);
    std::vector<int16_t> out;
    Step(10, &out);
    for (size_t i = 0; i < out.size() / 2; ++i)
        ASSERT_EQ(out[2 * i], src[2 * 44100 + i]) << "frame " << i;
}

TEST_F(Engine, StreamWithoutLoopFlagIsHaltedByItsOwnStart)
{
    const auto wav = soundtest::WavImage(1, 44100, std::vector<int16_t>(100, 1));
    const int id = OpenStream(wav, false);
    // Without SndFlagLoop the start only leads to a stop request; the playing flag clears in the
    // following update, and none of the samples reach the output.
    SndStart(id, 0, 0);
    EXPECT_TRUE(SndGetChannel(id)->stopRequest) << "halted inside the start's own update";
    std::vector<int16_t> out;
    Step(1, &out);
    EXPECT_FALSE(SndGetChannel(id)->flags & SndFlagPlaying);
    for (int16_t s : out)
        ASSERT_EQ(s, 0);
}

TEST_F(Engine, DeactivationReleasesTheDeviceAndReactivationBringsItBack)
{
    const auto wav = soundtest::WavImage(1, 44100, std::vector<int16_t>(44100, 50));
    const int id = OpenStream(wav, true);
    SndStart(id, SndFlagLoop, 0);
    EXPECT_GE(SndGetChannel(id)->voice, 0);
    // The notification only records the change. The device is released by the SndUpdate inside the
    // next step, and the channel loses its voice but keeps its playing flag.
    SndNotifyActivation(false, SndClockTime());
    Step(1);
    EXPECT_FALSE(SndDeviceReady());
    EXPECT_EQ(SndVoicesInUse(), 0);
    EXPECT_LT(SndGetChannel(id)->voice, 0);
    EXPECT_TRUE(SndGetChannel(id)->flags & SndFlagPlaying);
    Step(1);
    EXPECT_FALSE(SndDeviceReady()) << "released again while inactive";

    SndNotifyActivation(true, SndClockTime());
    // 50 ms after activation is still too early for the device to return; at 110 ms it must be
    // back.
    clock.AdvanceMicroseconds(50000);
    SndUpdate();
    EXPECT_FALSE(SndDeviceReady());
    clock.AdvanceMicroseconds(60000);
    SndUpdate();
    EXPECT_TRUE(SndDeviceReady());
    // The engine has built a new device, so the fixture has to step that one from here on.
    device = ds::LastCreatedDevice();
    Step(1);
    EXPECT_GE(SndGetChannel(id)->voice, 0);
}

TEST_F(Engine, ReleasedDeviceForTheWindowComesBackThroughTheResetPath)
{
    SndReleaseDevice();
    EXPECT_FALSE(SndDeviceReady());
    // No update runs between the two notifications, so the engine sees just the final active state
    // and must still bring the device back.
    SndNotifyActivation(false, SndClockTime());
    SndNotifyActivation(true, SndClockTime());
    Step(2);
    EXPECT_TRUE(SndDeviceReady());
}

TEST_F(Engine, DamagedDataOpensSilentChannels)
{
    auto wav = soundtest::WavImage(1, 44100, std::vector<int16_t>(4410, 300));
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    // 30 bytes end inside the format chunk, whose body spans bytes 20 to 35 of the usual 44-byte
    // header.
    cases.push_back({"truncated", std::vector<uint8_t>(wav.begin(), wav.begin() + 30)});
    auto zeroRate = wav;
    // In that header bytes 24 to 31 hold the sample rate and the byte rate, two values that invite
    // a division by zero.
    std::memset(zeroRate.data() + 24, 0, 8);
    cases.push_back({"zero rates", zeroRate});
    auto hugeChunk = wav;
    // Offset 16 is the format chunk's size, and offset 40 further down is the data chunk's size.
    // Both are set far beyond the real image, so a reader has to check them against the bytes it
    // was given.
    soundtest::PutU32(hugeChunk, 16, 0xFFFFFFF0u);
    cases.push_back({"format chunk past the end", hugeChunk});
    auto longData = wav;
    soundtest::PutU32(longData, 40, 0x7FFFFFFFu);
    cases.push_back({"data size past the end", longData});
    // Only the open is checked by value; start, three feeds and stop just have to run through on
    // each damaged image.
    for (const Case& c : cases) {
        const int id = OpenStream(c.bytes, true);
        ASSERT_NE(id, 0) << c.what;
        SndStart(id, SndFlagLoop, 0);
        Step(3);
        SndStop(id);
    }
    // The game's Ogg form with its stream damaged after the capture pattern.
    std::vector<uint8_t> garbage(500, 0x5A);
    // A valid WAV header followed by "OggS" gets past a check of the first bytes, so the failure
    // comes from the Ogg data behind them.
    std::memcpy(garbage.data(), wav.data(), 44);
    std::memcpy(garbage.data() + 44, "OggS", 4);
    SndStreamFormat = {44100, 16};
    const int ogg = SndOpenChannel("ogg", kEffectFlags);
    SndQueueLoopStart(ogg);
    SndQueueOgg(ogg, garbage.data(), int32_t(garbage.size()));
    // Ten bytes are not even a full 44-byte header, so this covers an item too short to describe
    // itself.
    SndQueueOgg(ogg, garbage.data(), 10);
    SndQueueLoopEnd(ogg);
    SndStart(ogg, SndFlagLoop, 0);
    std::vector<int16_t> out;
    Step(5, &out);
    for (int16_t s : out)
        ASSERT_EQ(s, 0);
}

TEST_F(Engine, OggStreamPlaysTheDecodedSamples)
{
    const auto src = soundtest::Sine(44100, 2, 44100, 440);
    const auto file = soundtest::GameOgg(src, 2, 44100, 0.9f);
    SndStreamFormat = {44100, 16};
    const int id = SndOpenChannel("music", kEffectFlags | SndFlagStereoOut);
    SndQueueLoopStart(id);
    SndQueueOgg(id, file.data(), int32_t(file.size()));
    SndQueueLoopEnd(id);
    SndStart(id, SndFlagLoop, 0);
    std::vector<int16_t> out;
    Step(15, &out);
    // The file is a 44-byte WAV header followed by Ogg data. The header's data size tells how much
    // PCM the decode yields, here 44100 stereo frames of 4 bytes, with room for the header in
    // front.
    std::vector<uint8_t> decoded(file.size() > 44 ? SndHeaderDataSize(*reinterpret_cast<const SndWavHeader*>(file.data())) + 44 : 0);
    DecodeOggToWav(decoded.size(), decoded.data(), file.data(), file.size());
    const auto* pcm = reinterpret_cast<const int16_t*>(decoded.data() + 44);
    // Steps of 97 frames sample the whole second without comparing each frame.
    for (size_t i = 1000; i < 44100; i += 97)
        ASSERT_EQ(out[2 * i], pcm[2 * i]) << i;
    // Second round of the loop: output frame 45100 is compared with decoded frame 1000. After the
    // seek the decoder may round slightly differently, hence the tolerance of 2.
    for (size_t i = 44100 + 1000; i < 44100 * 3 / 2; i += 97)
        ASSERT_NEAR(out[2 * i + 1], pcm[2 * (i - 44100) + 1], 2) << "looped through a seek, frame " << i;
}

TEST_F(Engine, OggStreamWhoseVoiceComesLateStaysAlignedWithItsSource)
{
    // 11 ms late: the voice waits for the group's next assignment pass, 0.05 s after the
    // one that served another channel. The stream then starts 485 frames into its data
    // and must stay there: across its loop seam, and to its very end when it does not loop.
    const int frames = 44100;
    const auto file = soundtest::GameOgg(soundtest::Sine(frames, 1, 44100, 440), 1, 44100, 0.6f);
    std::vector<uint8_t> decoded(44 + size_t(frames) * 2);
    DecodeOggToWav(decoded.size(), decoded.data(), file.data(), file.size());
    const auto* src = reinterpret_cast<const int16_t*>(decoded.data() + 44);
    const auto silence = soundtest::WavImage(1, 44100, std::vector<int16_t>(4410, 0));
    for (bool loop : {true, false}) {
        // Each variant needs a fresh engine, so that its first start runs a pass at once. The fake
        // clock is not reset and simply carries on.
        TearDown();
        SetUp();
        // This channel uses up the assignment pass. Its samples are zero, so it adds nothing to
        // the output compared below, yet its volume is not zero and it still gets a voice.
        SndStart(OpenStream(silence, true), SndFlagLoop, 0);
        clock.AdvanceMicroseconds(40000);
        SndStreamFormat = {44100, 16};
        const int id = SndOpenChannel("late", kEffectFlags);
        if (loop)
            SndQueueLoopStart(id);
        SndQueueOgg(id, file.data(), int32_t(file.size()));
        if (loop)
            SndQueueLoopEnd(id);
        SndStart(id, SndFlagLoop, 0);
        ASSERT_LT(SndGetChannel(id)->voice, 0) << "waits for the next pass";
        // 40 ms + 11 ms = 51 ms since the last pass, just over the 0.05 s interval. The stream
        // itself is then 11 ms old: 0.011 * 44100 = 485 frames.
        clock.AdvanceMicroseconds(11000);
        SndUpdate();
        ASSERT_GE(SndGetChannel(id)->voice, 0);
        // Where the stream stands when its voice begins (about 485 frames in).
        const int late = int(std::lround((SndGetClassTime(0) - SndGetChannel(id)->startTime) * 44100));
        ASSERT_NEAR(late, 485, 1);
        std::vector<int16_t> out;
        Step(15, &out);
        // Runs a quarter second past the data's length to cover the end. With late = 485, output
        // frame 43615 maps to source frame 44100: src[0] when looping, silence when not.
        for (int i = 0; i < frames + frames / 4; ++i) {
            const int at = late + i;
            const int expected = loop ? src[at % frames] : at < frames ? src[at] : 0;
            ASSERT_NEAR(out[2 * size_t(i)], expected, 2) << (loop ? "looped" : "one-shot") << ", output frame " << i;
        }
    }
}

TEST_F(Engine, StaticChannelPlaysItsCachedSampleAndHaltsAtItsDuration)
{
    gvtest::TempDir dir;
    std::filesystem::create_directories(dir / "sounds");
    const auto src = soundtest::DistinctSamples(22050, 1);
    const auto wav = soundtest::WavImage(1, 44100, src);
    gvtest::WriteFile(dir / "sounds" / "boom.wav", std::string(wav.begin(), wav.end()));
    const auto zero = soundtest::WavImage(1, 0, src);
    gvtest::WriteFile(dir / "sounds" / "zero.wav", std::string(zero.begin(), zero.end()));
    BuildFileIndex(dir.Path().string());

    EXPECT_EQ(SndOpenChannel("zero.wav", SndFlag2D), 0) << "a header with rate 0 is refused";
    // The file on disk is boom.wav, so the lookup ignores case, while the channel keeps the
    // caller's spelling behind the folder name.
    const int id = SndOpenChannel("Boom.wav", SndFlag2D);
    ASSERT_NE(id, 0);
    SndChannel* ch = SndGetChannel(id);
    EXPECT_EQ(ch->name, "sounds\\Boom.wav");
    EXPECT_DOUBLE_EQ(ch->duration, 0.5);
    EXPECT_EQ(ch->frameBytes, 2);
    SndStart(id, 0, 0);
    ASSERT_GE(ch->voice, 0);
    EXPECT_NE(SndSampleCacheFind("sounds\\Boom.wav"), nullptr) << "decoded into the cache under the exact name";
    std::vector<int16_t> out;
    // Five steps are 0.5 s, or 22050 frames, so the last update falls exactly on the duration and
    // must already halt the channel.
    Step(5, &out);
    for (size_t i = 0; i < 22050; ++i)
        ASSERT_EQ(out[2 * i], src[i]) << i;
    for (size_t i = 22050; i < out.size() / 2; ++i)
        ASSERT_EQ(out[2 * i], 0) << i;
    EXPECT_FALSE(ch->flags & SndFlagPlaying) << "halted at its duration";
    SndStop(id);
    FreeFileIndex();
}

TEST(SoundDecode, DataChunkIsFoundBehindAListChunk)
{
    auto wav = soundtest::WavImage(1, 22050, {1, 2, 3, 4});
    std::vector<uint8_t> list = {'L', 'I', 'S', 'T', 6, 0, 0, 0, 'a', 'b', 'c', 'd', 'e', 'f'};
    // Byte 36 is where the data chunk's header normally starts. The LIST chunk takes 8 + 6 = 14
    // bytes, so the samples move to 36 + 14 + 8 = 58, and a reader with a fixed offset of 44 would
    // return wrong bytes.
    wav.insert(wav.begin() + 36, list.begin(), list.end());
    const snd::WavLayout c = snd::ReadWavLayout(*SndMemoryBytes(wav.data(), wav.size()));
    ASSERT_TRUE(c.data);
    EXPECT_EQ(c.dataAt, 36u + 14 + 8);
    EXPECT_EQ(c.dataBytes, 8u);
    EXPECT_EQ(c.rate, 22050u);
    EXPECT_FALSE(snd::ReadWavLayout(*SndMemoryBytes(wav.data(), 30)).data);
    EXPECT_EQ(snd::ReadWavLayout(*SndMemoryBytes(wav.data(), 10)).rate, 0u) << "a short image gives zeros";
}

TEST(SoundDecode, DecodeOggToWavEqualsPlainOvRead)
{
    const auto src = soundtest::Sine(44100, 1, 44100, 330);
    const auto file = soundtest::GameOgg(src, 1, 44100);
    ASSERT_EQ(SndHeaderDataSize(*reinterpret_cast<const SndWavHeader*>(file.data())), 88200u);
    std::vector<uint8_t> out(88200 + 44);
    DecodeOggToWav(out.size(), out.data(), file.data(), file.size());
    EXPECT_EQ(std::memcmp(out.data(), file.data(), 44), 0);

    // Opens the Ogg part behind the 44-byte header as a read-only stream, giving a reference
    // decode that uses none of the engine's own memory callbacks.
    FILE* f = fmemopen(const_cast<uint8_t*>(file.data() + 44), file.size() - 44, "rb");
    ASSERT_TRUE(f);
    OggVorbis_File vf;
    ASSERT_EQ(ov_open_callbacks(f, &vf, nullptr, 0, OV_CALLBACKS_DEFAULT), 0);
    std::vector<uint8_t> plain;
    char block[4096];
    int section = 0;
    long n;
    // ov_read returns 0 at the end and a negative value on an error, and both end the loop; the
    // size check below catches a decode that stopped early.
    while ((n = ov_read(&vf, block, sizeof block, 0, 2, 1, &section)) > 0)
        plain.insert(plain.end(), block, block + n);
    // Also closes f through the default callbacks, so there is no fclose.
    ov_clear(&vf);
    ASSERT_EQ(plain.size(), 88200u);
    EXPECT_TRUE(std::equal(plain.begin(), plain.end(), out.begin() + 44));

    // A header that promises more than the stream holds leaves silence, not garbage.
    std::vector<uint8_t> longer(88200 + 44 + 1000, 0xEE);
    DecodeOggToWav(longer.size(), longer.data(), file.data(), file.size());
    for (size_t i = 88200 + 44; i < longer.size(); ++i)
        ASSERT_EQ(longer[i], 0);
    std::vector<uint8_t> broken(2000, 0xEE);
    // 100 bytes leave 56 of Ogg data after the header, too few to open the stream, so the whole
    // data part must be zeroed.
    DecodeOggToWav(broken.size(), broken.data(), file.data(), 100);
    for (size_t i = 44; i < broken.size(); ++i)
        ASSERT_EQ(broken[i], 0);
}

TEST(SoundDecode, MemorySeekStaysInsideTheBlock)
{
    uint8_t bytes[10] = {};
    OggMemStream s;
    s.data = bytes;
    s.size = 10;
    EXPECT_EQ(OggMemSeek(&s, 4, SEEK_SET), 0);
    EXPECT_EQ(OggMemTell(&s), 4);
    // 4 - 100 would be negative; the position stops at 0.
    OggMemSeek(&s, -100, SEEK_CUR);
    EXPECT_EQ(OggMemTell(&s), 0);
    // Differs from fseek, which would land on 7. The read that follows therefore finds nothing
    // left.
    OggMemSeek(&s, -3, SEEK_END);
    EXPECT_EQ(OggMemTell(&s), 10) << "the end, whatever the offset";
    uint8_t dst[4];
    EXPECT_EQ(OggMemRead(dst, 1, 4, &s), 0u);
    EXPECT_EQ(OggMemSeek(nullptr, 0, SEEK_SET), -1);
    EXPECT_EQ(OpenOggFromMemory(bytes, 10), nullptr);
}

TEST_F(Engine, SampleCacheEvictsTheLeastRecentlyUsedBeforeAnInsertion)
{
    // The arguments are the size and the time of last use. Together 30 + 30 + 5 = 65 MiB exceed
    // the 64 MiB budget, and b has the oldest time, 1.0.
    SndSampleCacheInsertForTest("a", 30 << 20, 3.0f);
    SndSampleCacheInsertForTest("b", 30 << 20, 1.0f);
    SndSampleCacheInsertForTest("c", 5 << 20, 2.0f);
    // The load triggers the eviction even though there is no such sample to add. Dropping b leaves
    // 35 MiB.
    SndLoadSample("sounds\\absent.ogg");
    EXPECT_EQ(SndSampleCacheFind("b"), nullptr);
    EXPECT_NE(SndSampleCacheFind("a"), nullptr);
    EXPECT_NE(SndSampleCacheFind("c"), nullptr);
    EXPECT_EQ(SndSampleCacheBytes(), int64_t(35) << 20);
    // 35 + 29 = 64 MiB, exactly the budget, so the next load must evict nothing.
    SndSampleCacheInsertForTest("d", (29 << 20), 4.0f);
    SndLoadSample("x");
    EXPECT_EQ(SndSampleCacheCount(), 3u) << "exactly 64 MiB is within the budget";
}

TEST(SoundLists, RemovalIsAFlagUntilCompaction)
{
    SndList* list = nullptr;
    int a = 1, b = 2, c = 3;
    SndListAppend(&list, &a);
    SndListAppend(&list, &b);
    SndListAppend(&list, &c);
    SndListIter walker, other;
    SndListIterBegin(walker, &list);
    SndListIterBegin(other, &list);
    SndListIterNext(other); // on b
    SndListIterRemove(walker); // removes a, moves to b
    EXPECT_EQ(walker.node->data, &b);
    SndListIterRemove(walker); // removes b under the other walker
    EXPECT_EQ(walker.node->data, &c);
    EXPECT_EQ(other.node->data, &b) << "a walker already there still stands";
    SndListIterNext(other);
    EXPECT_EQ(other.node->data, &c);
    // Until this point the flagged nodes a and b stay linked, which is what let the second walker
    // step on from b. Compaction unlinks them and c becomes the head.
    SndCompactListsNow();
    EXPECT_EQ(list->head.load()->data, &c);
    // After removal and compaction the owner's variable is null again, and the next append has to
    // build a new list from that.
    SndListRemoveAll(&list);
    SndCompactListsNow();
    EXPECT_EQ(list, nullptr) << "an emptied list disappears and its owner forgets it";
    SndListAppend(&list, &a);
    EXPECT_NE(list, nullptr);
    SndListRelease(&list);
    SndCompactListsNow();
}

TEST(SoundLists, FreeingABlockMovesAnIteratorStandingInIt)
{
    // 16-byte payloads, two to a block: a and b fill the first block, and c forces a second.
    SndNodePool pool{16, 2};
    void* a = SndPoolAlloc(pool);
    void* b = SndPoolAlloc(pool);
    void* c = SndPoolAlloc(pool); // a new block, at the front
    EXPECT_EQ(SndPoolBlockCount(pool), 2);
    SndPoolIter it;
    SndPoolIterBegin(it, pool, false);
    EXPECT_EQ(it.Payload(), c);
    // c was alone in its block, so the block is freed and the iterator moves to a. The next
    // advance must stay there, since a has not been visited yet and would otherwise be skipped.
    SndPoolFree(c, pool); // the iterator's block goes
    EXPECT_EQ(SndPoolBlockCount(pool), 1);
    EXPECT_EQ(it.Payload(), a);
    SndPoolIterNext(it); // stays on a, not skipped
    EXPECT_EQ(it.Payload(), a);
    SndPoolIterNext(it);
    EXPECT_EQ(it.Payload(), b);
    SndPoolIterEnd(it);
    SndPoolFreeAll(pool);
    EXPECT_EQ(SndPoolBlockCount(pool), 0);
}

TEST(SoundEngineBookkeeping, WithoutADeviceChannelsStillOpenAndStart)
{
    // Queued before SndInit so that its device creation fails. SndInit still returns true, and
    // channels keep their logical state without a voice.
    ds::FailNext(ds::FailOp::CreateDevice, 2);
    ds::SetAudioBackend(ds::AudioBackend::Null);
    int window = 0;
    SndShutdown();
    ASSERT_TRUE(SndInit(&window));
    EXPECT_FALSE(SndEngineFlags & SndEngineHasDevice);
    SndStreamFormat = {44100, 16};
    const int id = SndOpenChannel("x", kEffectFlags);
    SndStart(id, SndFlagLoop, 0);
    EXPECT_TRUE(SndGetChannel(id)->flags & SndFlagPlaying);
    EXPECT_LT(SndGetChannel(id)->voice, 0);
    SndShutdown();
    EXPECT_FALSE(SndIsRunning());
    ds::ClearAudioBackendOverride();
}

TEST(SoundEngineBookkeeping, PriorityCooperationRefusedStillGivesADevice)
{
    // One refusal of the priority level must not count as a failed device: SndInit goes on and the
    // device flag is set.
    ds::FailNext(ds::FailOp::PriorityLevel, 1);
    ds::SetAudioBackend(ds::AudioBackend::Null);
    int window = 0;
    SndShutdown();
    ASSERT_TRUE(SndInit(&window));
    EXPECT_TRUE(SndEngineFlags & SndEngineHasDevice);
    SndShutdown();
    ds::ClearAudioBackendOverride();
}

} // namespace
