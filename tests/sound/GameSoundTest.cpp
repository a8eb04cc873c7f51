/*
 * Drives the sound engine on a device that makes no sound and a clock that moves only when a test
 * moves it, so fades, cache trimming and start positions can be checked to exact numbers. The
 * fixture brings the engine up before each test and takes it down after. A test writes sound files
 * into a temporary folder, indexes them, then plays through the effect table, voice or track
 * manager and looks up the resulting channels by id. The engine, its hooks and the file index are
 * shared by the whole process, so one test's leftovers would reach the next without the teardown.
 * The last two tests add the track manager's own thread.
 */
#include "sound/RandomSoundGroups.h"
#include "sound/SoundEffects.h"
#include "sound/SoundEngine.h"
#include "sound/TrackManager.h"
#include "sound/Voice.h"
#include "sound/engine/SndConvert.h"
#include "sound/engine/SndList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "files/FileIndex.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/dsound/DirectSound.h"
#include "tests/sound/SoundFiles.h"
#include "tests/support/TestSupport.h"

namespace ds = platform::dsound;
namespace fs = std::filesystem;

namespace {

// Atomic, so a test may set it while another thread reads it through the hook. It keeps its value
// from test to test, so a test that installs the hook sets it first.
std::atomic<float> gGameTime{0};
float TestGameTime()
{
    return gGameTime;
}

// The engine on the null device, a fake clock at 100 s, and a data folder indexed for
// GrpOpen.
class GameSound : public ::testing::Test {
protected:
    // The order matters: the backend is chosen before SndInit creates a device on it, and an
    // engine still running is shut down before the new one starts. The device is fetched last
    // because it exists only once SndInit has succeeded.
    void SetUp() override
    {
        ds::SetAudioBackend(ds::AudioBackend::Null);
        SndSetHostHooks({});
        SndShutdown();
        ASSERT_TRUE(SndInit(&window));
        device = ds::LastCreatedDevice();
    }
    // Runs before the fixture's members are destroyed, so the engine stops while the fake clock,
    // the folder and the device still exist.
    void TearDown() override
    {
        SndShutdown();
        SndSetHostHooks({});
        FreeFileIndex();
        ds::ClearAudioBackendOverride();
    }

    void Put(const std::string& relative, const std::vector<uint8_t>& bytes)
    {
        soundtest::PutDataFile(dir.Path(), relative, bytes);
    }
    // Call it after the test's last Put, so that the index is built over a folder that already
    // holds the files.
    void Index() { BuildFileIndex(dir.Path().string()); }

    // 2205 mono samples at 22050 Hz last 0.1 s. The rate differs from the mix's 44100 Hz, so
    // playing this file needs a conversion.
    static std::vector<uint8_t> ShortWav() { return soundtest::WavImage(1, 22050, std::vector<int16_t>(2205, 700)); }
    // 4410 frames at 44100 Hz, again 0.1 s, but already at the mix's rate.
    static std::vector<uint8_t> ShortOgg(int channels = 1)
    {
        return soundtest::GameOgg(soundtest::Sine(4410, channels, 44100, 300), channels, 44100, 0.1f);
    }
    // A track whose header says it lasts `seconds` (the stream itself is short).
    static std::vector<uint8_t> TrackOgg(double seconds)
    {
        auto v = ShortOgg(2);
        // 176400 is one second of 44100 Hz stereo at 16 bits: 44100 * 2 * 2 bytes. For 30 s the
        // four bytes at offset 40 become 5292000, and the track then reports a duration of 30.
        soundtest::PutU32(v, 40, uint32_t(seconds * 176400));
        return v;
    }

    // Moves the sound output and the clock together in tenths of a second, with an engine update
    // after each. Adding 0.5 rounds to the nearest step, so 0.2 gives 2 steps and 2.5 gives 25; a
    // time under 0.05 s gives none.
    void Step(double seconds)
    {
        const int steps = int(seconds * 10 + 0.5);
        for (int i = 0; i < steps; ++i) {
            // 4410 frames at 44100 Hz are the same 0.1 s that the clock gets below. Changing one
            // without the other would let the output drift from the clock.
            if (device)
                device->Advance(4410);
            clock.AdvanceMicroseconds(100000);
            SndUpdate();
        }
    }

    // Must stay above the member that installs it: members are built in this order and destroyed
    // in reverse, so the clock outlives its use as the current one.
    platform::FakeClock clock{100000};
    platform::ScopedClock scoped{clock};
    gvtest::TempDir dir;
    int window = 0;
    std::shared_ptr<ds::Device> device;
};

TEST(SoundEffectTable, HoldsEveryRowWithItsFileVolumeAndClass)
{
    TSoundEffects table;
    table.BuildTable();
    // The exact count is pinned, so adding or removing a row in the table means changing this
    // number too.
    EXPECT_EQ(table.Size(), 445u);
    struct Row {
        const char* key;
        const char* file;
        float volume;
        int soundClass;
    } rows[] = {
        {"SE_x1_dog_eat", "train\\x1_dog_eat.ogg", 0.6f, 0},
        {"SE_CLICK_HO", "click\\click1.wav", 1.0f, 2},
        {"SE_OVER_MAINMENU", "click\\btn_over.wav", 1.0f, 2},
        {"SE_WIND", "amb\\wind_noise.ogg", 0.4f, 0},
        {"SE_options_music", "train\\options_music.ogg", 1.0f, 3},
        {"SE_HINT_USED", "menu\\_hintused.ogg", 1.0f, 0},
        {"SE_Olivia_help_me_scr02_z2", "voices\\lang00\\olivia_help_me_scr02_z2.ogg", 1.0f, 0},
        {"SE_dovetakeoff_tiny", "objects\\dove_takeoff.ogg", 0.1f, 0},
        {"SE_CLICK_PICKABLE", "click\\takeobj.wav", 0.65f, 2},
    };
    for (const Row& r : rows) {
        const TSoundEffect* e = table.Find(r.key);
        ASSERT_NE(e, nullptr) << r.key;
        EXPECT_EQ(e->file, r.file) << r.key;
        EXPECT_FLOAT_EQ(e->volume, r.volume) << r.key;
        EXPECT_EQ(e->soundClass, r.soundClass) << r.key;
        // Zero means no channel. Building the table opens none; a row gets one when it is first
        // played.
        EXPECT_EQ(e->channel, 0);
    }
    EXPECT_EQ(table.Find("SE_NOT_THERE"), nullptr);
    EXPECT_EQ(table.Find("se_click_ho"), nullptr) << "keys are exact";
}

TEST_F(GameSound, PcmClickIsQueuedAsWavInItsClassAndReplaysOnItsChannel)
{
    Put("sounds\\click\\click1.wav", ShortWav());
    Index();
    TSoundEffects table;
    table.BuildTable();
    platform::ScopedLogCapture log;
    // The counter runs on for the life of the process, so only the difference from this reading
    // counts.
    const uint64_t reads = SndContainerReads();
    table.PlaySound("SE_CLICK_HO", false);
    EXPECT_EQ(SndContainerReads() - reads, 1u) << "the first play parses the file's chunks once, probe and decoder";
    EXPECT_NE(log.Text().find("PlaySound = SE_CLICK_HO\n"), std::string::npos);
    EXPECT_NE(log.Text().find("total_size = 0\n"), std::string::npos);
    TSoundEffect* e = table.Find("SE_CLICK_HO");
    ASSERT_NE(e->channel, 0);
    SndChannel* ch = SndGetChannel(e->channel);
    ASSERT_NE(ch, nullptr);
    EXPECT_EQ(ch->soundClass, 2);
    EXPECT_EQ(ch->priority, 10);
    EXPECT_EQ(ch->sampleRate, 44100) << "the mix's rate; the 22050 Hz click is converted while it plays";
    ASSERT_TRUE(ch->segments);
    // The list is walked from its head to the first live node. For a sound that is not looped this
    // is already the data segment; a looped one has a loop start before it.
    const auto* seg = static_cast<SndSegment*>(SndListLiveFrom(ch->segments->head.load())->data);
    EXPECT_EQ(seg->type, SndSegData);
    ASSERT_NE(seg->convert, nullptr);
    EXPECT_EQ(seg->convert->parts.at(0).rate, 22050u);
    EXPECT_TRUE(ch->flags & SndFlagPlaying);

    const int first = e->channel;
    table.PlaySound("SE_CLICK_HO", false);
    EXPECT_EQ(e->channel, first) << "replaying reuses the channel";
    // The channel was opened for a single play, so it cannot be reused for a loop: the old one is
    // closed, its id no longer resolves, and the row takes a new id.
    table.PlaySound("SE_CLICK_HO", true);
    EXPECT_NE(e->channel, first) << "a changed loop flag opens a new channel";
    EXPECT_EQ(SndGetChannel(first), nullptr);
    EXPECT_TRUE(e->looped);
    // Reaches the click because its last play was looped. The channel still resolves afterwards
    // and has only lost its playing flag.
    table.StopLooped();
    EXPECT_FALSE(SndGetChannel(e->channel)->flags & SndFlagPlaying);
    EXPECT_NE(e->cachedSize, 0) << "stopping keeps bytes and channel";
    EXPECT_EQ(SndContainerReads() - reads, 1u) << "replays, and a new channel, parse nothing again";

    log.Text();
    table.PlaySound("SE_NOT_THERE", false);
}

TEST_F(GameSound, OggEffectIsDecodedWhilePlayingAndMissingFilesStaySilent)
{
    Put("sounds\\amb\\wind_noise.ogg", ShortOgg());
    Index();
    TSoundEffects table;
    table.BuildTable();
    table.PlaySound("SE_WIND", true);
    TSoundEffect* e = table.Find("SE_WIND");
    ASSERT_NE(e->channel, 0);
    const SndChannel* ch = SndGetChannel(e->channel);
    EXPECT_FLOAT_EQ(ch->volume, 0.4f);
    // Takes one step more than for an unlooped sound: the first live node is the loop start, and
    // the node after it carries the Ogg data.
    const auto* seg = static_cast<SndSegment*>(SndListLiveFrom(SndListLiveFrom(ch->segments->head.load())->next.load())->data);
    ASSERT_NE(seg->convert, nullptr) << "loop start, then the Ogg segment";
    // The segment's size is counted in decoded bytes at the channel's frame size, not in bytes of
    // the Ogg file. The product is made in 64 bits so that it cannot overflow.
    EXPECT_EQ(seg->convert->Frames() * uint64_t(ch->frameBytes), uint64_t(seg->size));

    platform::ScopedLogCapture log;
    // This key is in the table but no file was put for it, so the play fails at loading and leaves
    // both the channel and the cached size at zero.
    table.PlaySound("SE_FIREPLACE", false);
    EXPECT_EQ(table.Find("SE_FIREPLACE")->channel, 0);
    EXPECT_EQ(table.Find("SE_FIREPLACE")->cachedSize, 0);
    EXPECT_NE(log.Text().find("missing"), std::string::npos) << "a missing file is logged";
}

TEST_F(GameSound, TrimFreesTheOldestIdleEffectOnlyAboveTheBudget)
{
    TSoundEffects table;
    table.AddEffect("SE_A", "a.ogg", 1, 0);
    table.AddEffect("SE_B", "b.ogg", 1, 0);
    table.AddEffect("SE_C", "c.ogg", 1, 0);
    // Fakes a loaded effect: the buffer is a single byte while the size claims megabytes. This
    // works because trimming adds up the recorded sizes, not the memory really held.
    auto load = [&](const char* key, int size, float played) {
        TSoundEffect* e = table.Find(key);
        e->cachedBytes = std::make_unique<uint8_t[]>(1);
        e->cachedSize = size;
        e->lastPlayTime = played;
    };
    // 0x200000 + 0x100000 + 0x100000 = 0x400000, exactly the budget. SE_B has the earliest play
    // time, so it is first in line to go.
    load("SE_A", 0x200000, 5);
    load("SE_B", 0x100000, 3);
    load("SE_C", 0x100000, 4);
    table.TrimCache();
    EXPECT_EQ(table.TotalCachedSize(), 0x400000) << "exactly the budget frees nothing";
    // One byte over the budget is enough. Freeing SE_B then leaves 0x200001 + 0x100000 = 0x300001,
    // which the last check expects to stay as it is.
    table.Find("SE_A")->cachedSize += 1;
    table.TrimCache();
    EXPECT_EQ(table.Find("SE_B")->cachedSize, 0) << "the oldest idle effect goes";
    EXPECT_FALSE(table.Find("SE_B")->cachedBytes);
    EXPECT_EQ(table.Find("SE_C")->cachedSize, 0x100000);
    table.TrimCache();
    EXPECT_EQ(table.TotalCachedSize(), 0x300001) << "back within the budget: nothing more goes";
}

TEST_F(GameSound, PlayingEffectsAreNeverTrimmedAndTiesGoInKeyOrder)
{
    Put("sounds\\x.wav", ShortWav());
    Index();
    TSoundEffects table;
    table.AddEffect("SE_P", "x.wav", 1, 0);
    table.AddEffect("SE_Q", "x.wav", 1, 0);
    table.AddEffect("SE_R", "x.wav", 1, 0);
    table.PlaySound("SE_P", true);
    // The sizes now add up to 0x300000 + 2 * 0x100000 = 0x500000. Freeing SE_Q brings them down to
    // 0x400000, which is within the budget, so SE_R stays.
    table.Find("SE_P")->cachedSize = 0x300000;
    for (const char* k : {"SE_Q", "SE_R"}) {
        TSoundEffect* e = table.Find(k);
        e->cachedBytes = std::make_unique<uint8_t[]>(1);
        e->cachedSize = 0x100000;
        e->lastPlayTime = 7;
    }
    table.TrimCache();
    EXPECT_EQ(table.Find("SE_Q")->cachedSize, 0) << "equal times: the first key";
    EXPECT_EQ(table.Find("SE_R")->cachedSize, 0x100000);
    table.TrimCache();
    table.TrimCache();
    EXPECT_EQ(table.Find("SE_P")->cachedSize, 0x300000) << "a looping effect plays on";
}

// The effects keep at most sixteen idle channels, so they run out of ids only when other
// players (music and ambient tracks open their streams the same way) hold the rest: then an
// effect takes the id of the idle effect played longest ago.
TEST_F(GameSound, RunningOutOfFreeIdsReclaimsTheOldestIdleEffectChannel)
{
    Put("sounds\\x.wav", ShortWav());
    Index();
    TSoundEffects table;
    constexpr int kEffects = 12;
    // Runs to kEffects inclusive, which makes 13 rows: SE_000 to SE_011 fill the last ids and
    // SE_012 is the one that finds none free.
    for (int i = 0; i <= kEffects; ++i) {
        char key[16];
        std::snprintf(key, sizeof key, "SE_%03d", i);
        table.AddEffect(key, "x.wav", 1, 0);
    }
    // These are engine globals that describe the stream to be opened, so they are set before the
    // first SndOpenChannel.
    SndStreamFormat.sampleRate = 22050;
    SndStreamFormat.bitsPerSample = 16;
    constexpr uint32_t kTrackFlags = SndFlagFreeId | SndFlag20 | SndFlagStream | SndFlag2D;
    // The tracks take 127 - 12 = 115 ids, leaving exactly one for each of the twelve effects
    // played next. With SndFlagFreeId there are 127 ids in all, so the next open must return 0.
    for (int i = 0; i < 127 - kEffects; ++i)
        ASSERT_NE(SndOpenChannel("AMBIENT TRACK", kTrackFlags), 0) << i;
    for (int i = 0; i < kEffects; ++i) {
        char key[16];
        std::snprintf(key, sizeof key, "SE_%03d", i);
        table.PlaySound(key, false);
        // Gives each effect a play time of its own, one millisecond apart, so that SE_000 is
        // clearly the oldest. Stopping it makes it idle, and only idle effects give up their id.
        clock.AdvanceMicroseconds(1000);
        table.StopSound(key);
        ASSERT_NE(table.Find(key)->channel, 0) << key;
    }
    ASSERT_EQ(SndOpenChannel("AMBIENT TRACK", kTrackFlags), 0) << "every id is held";
    table.PlaySound("SE_012", false);
    EXPECT_NE(table.Find("SE_012")->channel, 0);
    EXPECT_EQ(table.Find("SE_000")->channel, 0) << "the idle effect played longest ago gave its id";
    EXPECT_NE(table.Find("SE_000")->cachedSize, 0) << "its bytes stay";
    EXPECT_NE(table.Find("SE_001")->channel, 0) << "only one gave its id";
    // All ids are held again, now with SE_012 playing. SE_001 is the oldest idle effect left, so
    // it is the one that loses its channel.
    table.PlaySound("SE_000", false);
    EXPECT_NE(table.Find("SE_000")->channel, 0) << "it plays again on the next oldest one's id";
    EXPECT_EQ(table.Find("SE_001")->channel, 0);
}

TEST_F(GameSound, AtMostSixteenEffectsKeepTheirChannelAndDecoderAPlayingOneKeepsItsOwn)
{
    Put("sounds\\x.ogg", ShortOgg());
    Index();
    TSoundEffects table;
    for (int i = 0; i < 24; ++i) {
        char key[16];
        std::snprintf(key, sizeof key, "SE_%02d", i);
        table.AddEffect(key, "x.ogg", 1, 0);
    }
    table.PlaySound("SE_00", true); // plays on through the whole test
    for (int i = 1; i < 24; ++i) {
        char key[16];
        std::snprintf(key, sizeof key, "SE_%02d", i);
        // Without this step the effects would share one play time, and which of them is oldest
        // would not follow from the order of play.
        clock.AdvanceMicroseconds(1000);
        table.PlaySound(key, false);
        table.StopSound(key);
    }
    int held = 0;
    for (int i = 0; i < 24; ++i) {
        char key[16];
        std::snprintf(key, sizeof key, "SE_%02d", i);
        const TSoundEffect* e = table.Find(key);
        held += SndGetChannel(e->channel) ? 1 : 0;
        EXPECT_NE(e->cachedSize, 0) << key << ": the bytes stay within their own budget";
        // Of the 23 stopped effects the sixteen played last, SE_08 to SE_23, keep their channels.
        // Together with the looping SE_00 that makes the 17 counted below.
        if (i >= 1 && i <= 7) {
            EXPECT_EQ(e->channel, 0) << key << ": the idle effects played longest ago let their decoders go";
        }
    }
    // The 17 kept before the last play, which opened the 18th; the next play trims again.
    EXPECT_EQ(held, 17);
    EXPECT_TRUE(SndGetChannel(table.Find("SE_00")->channel)) << "a playing effect keeps its channel";
    EXPECT_TRUE(SndGetChannel(table.Find("SE_23")->channel)) << "the effect just played keeps its channel";
    table.PlaySound("SE_01", false);
    EXPECT_TRUE(SndGetChannel(table.Find("SE_01")->channel)) << "a reclaimed effect plays again";
}

TEST_F(GameSound, RandomGroupPlaysAfterItsIntervalOfGameTimeOnly)
{
    gGameTime = 50;
    // Installed here because SetUp has just cleared the hooks; TearDown clears them again. From
    // now on the groups read their time from gGameTime and not from the fake clock.
    SndSetHostHooks({nullptr, &TestGameTime, nullptr});
    Put("sounds\\amb\\fear_amb1.ogg", ShortOgg());
    Index();
    TSoundEffects table;
    table.BuildTable();
    TRandomSoundGroups groups(&table);
    const std::string keys[] = {"SE_FEAR_AMB1"};
    // With both ends of the interval at 8 nothing is left to chance: scheduling at 50 gives 58,
    // and playing at 58.01 gives 66.01.
    groups.AddGroup(keys, 1, 8, 8);
    groups.ScheduleAll();
    EXPECT_FLOAT_EQ(groups.Groups()[0].nextTime, 58);
    platform::ScopedLogCapture log;
    gGameTime = 58;
    groups.Update();
    EXPECT_EQ(log.Text().find("PlaySound"), std::string::npos) << "due only strictly after";
    gGameTime = 58.01f;
    groups.Update();
    EXPECT_NE(log.Text().find("PlaySound = SE_FEAR_AMB1"), std::string::npos);
    EXPECT_FLOAT_EQ(groups.Groups()[0].nextTime, 66.01f);
    // Paused: the game time stands while the clock runs on.
    const std::string before = log.Text();
    // Thirty seconds pass on the engine's clock while the game time stays at 58.01, short of the
    // next play at 66.01, so the log must not grow.
    for (int i = 0; i < 30; ++i) {
        clock.AdvanceMicroseconds(1000000);
        groups.Update();
    }
    EXPECT_EQ(log.Text(), before);

    // ScheduleAll is left out on purpose. The first update plays the group at once and then draws
    // the next time from 10 to 30 s ahead, so between 68.01 and 88.01.
    TRandomSoundGroups unscheduled(&table);
    unscheduled.AddGroup(keys, 1, 10, 30);
    unscheduled.Update();
    EXPECT_GT(unscheduled.Groups()[0].nextTime, 0) << "an unscheduled group plays on its first frame";
    EXPECT_GE(unscheduled.Groups()[0].nextTime, 58.01f + 10);
    EXPECT_LE(unscheduled.Groups()[0].nextTime, 58.01f + 30);
}

TEST_F(GameSound, VoiceLineCutsThePreviousOneAndOpensEvenWithoutAFile)
{
    Put("sounds\\voices\\LANG00\\intro1.ogg", ShortOgg(2));
    Index();
    TVoice voice;
    voice.Play("intro1", true, 0.78f);
    const int first = voice.Channel();
    // Effects and tracks opened with SndFlagFreeId share the ids below 128. A voice line is
    // numbered from 128 upwards and so takes none of theirs.
    ASSERT_GE(first, 128) << "a sequential id";
    const SndChannel* ch = SndGetChannel(first);
    EXPECT_TRUE(ch->flags & SndFlagStereoOut);
    EXPECT_FLOAT_EQ(ch->volume, 0.78f);
    EXPECT_EQ(ch->priority, 20);
    EXPECT_GT(voice.Size(), 44);
    // Covers two edge cases at once: the file does not exist and the volume is negative. The
    // earlier line is still cut, a channel is still opened, and the volume comes out as 0 and not
    // as -1.
    voice.Play("missing_line", false, -1.0f);
    EXPECT_EQ(SndGetChannel(first), nullptr);
    ASSERT_NE(voice.Channel(), 0);
    EXPECT_NE(SndGetChannel(voice.Channel()), nullptr);
    EXPECT_FLOAT_EQ(SndGetChannel(voice.Channel())->volume, 0.0f);
    EXPECT_TRUE(SndGetChannel(voice.Channel())->flags & SndFlagPlaying) << "started, silent";
    EXPECT_EQ(voice.Size(), 0);
    voice.Stop();
    EXPECT_EQ(voice.Channel(), 0);
}

TEST_F(GameSound, MusicCrossFadesLinearlyAndIgnoresTheCurrentTrack)
{
    Put("music\\a.ogg", TrackOgg(30));
    Put("music\\b.ogg", TrackOgg(30));
    Put("music\\c.ogg", TrackOgg(30));
    Index();
    TrackManager music(false);
    // Tracks are numbered from 1, because 0 stands for no track as well as for one that failed to
    // load.
    EXPECT_EQ(music.AddMusicTrack("music\\a.ogg", 1.0f, false), 1);
    EXPECT_EQ(music.AddMusicTrack("music\\b.ogg", 0.8f, false), 2);
    EXPECT_EQ(music.AddMusicTrack("music\\c.ogg", 0.6f, true), 3);
    EXPECT_FLOAT_EQ(music.Track(1).duration, 30.0f);
    // Neither number names a track: 0 is below the range and 4 is past the three added. Both calls
    // leave the manager with no current track.
    music.SelectMusicTrack(0);
    music.SelectMusicTrack(4);
    EXPECT_EQ(music.CurrentTrack(), 0);

    music.SelectMusicTrack(1);
    const int a = music.CurrentChannel();
    ASSERT_NE(a, 0);
    EXPECT_EQ(music.IncomingChannel(), 0) << "the first selection starts at once";
    EXPECT_EQ(SndGetChannel(a)->volumeClass, 1);
    EXPECT_EQ(SndGetChannel(a)->soundClass, 3);
    EXPECT_EQ(SndGetChannel(a)->priority, 20);
    music.UpdateMusic();
    EXPECT_FLOAT_EQ(SndGetChannel(a)->volume, 1.0f);

    music.SelectMusicTrack(2);
    const int b = music.IncomingChannel();
    ASSERT_NE(b, 0);
    // One second is half of the two-second fade, so each track stands at half its own volume: 1.0
    // * 0.5 = 0.5 going out and 0.8 * 0.5 = 0.4 coming in.
    Step(1.0);
    music.UpdateMusic();
    EXPECT_NEAR(SndGetChannel(a)->volume, 0.5f, 1e-4);
    EXPECT_NEAR(SndGetChannel(b)->volume, 0.4f, 1e-4);
    // Neither the outgoing nor the incoming track may restart the fade when it is selected again:
    // both channels must remain the ones opened before.
    music.SelectMusicTrack(1);
    EXPECT_EQ(music.IncomingChannel(), b) << "the current track again does nothing";
    EXPECT_EQ(music.CurrentChannel(), a);
    music.SelectMusicTrack(2);
    EXPECT_EQ(music.IncomingChannel(), b);

    // The manager holds at most two channels, so the incoming track moves up to current before the
    // third one opens.
    music.SelectMusicTrack(3);
    EXPECT_EQ(SndGetChannel(a), nullptr) << "a third selection stops the outgoing track";
    EXPECT_EQ(music.CurrentChannel(), b);
    const int c = music.IncomingChannel();
    music.UpdateMusic();
    // The second track had only reached 0.4 when it was cut short. The new fade starts from its
    // full 0.8 and not from where it stood.
    EXPECT_NEAR(SndGetChannel(b)->volume, 0.8f, 1e-3) << "fading out from full volume";
    // Twice the 0.1 s fade, so the change is complete: the old channel is closed and the new one
    // is current at its full 0.6.
    Step(0.2);
    music.UpdateMusic();
    EXPECT_EQ(SndGetChannel(b), nullptr) << "a once track cross-fades in 0.1 s";
    EXPECT_EQ(music.CurrentChannel(), c);
    EXPECT_FLOAT_EQ(SndGetChannel(c)->volume, 0.6f);
    music.FreeTracks();
    EXPECT_EQ(SndGetChannel(c), nullptr);
}

// A track file that is missing or cannot be played keeps its number as a silent slot, named
// in one line with its reason; the tracks after it keep theirs.
TEST_F(GameSound, AMissingOrUnreadableTrackLeavesItsOwnSlotSilentAndNoOtherMoves)
{
    Put("music\\intro1.ogg", TrackOgg(30));
    auto menu = ShortOgg(1);
    Put("music\\menu.ogg", menu);
    Put("music\\train.ogg", std::vector<uint8_t>(300, 0x5A));
    Put("sounds\\amb\\river.ogg", TrackOgg(20));
    Index();
    platform::ScopedLogCapture log;
    TrackManager music(false);
    // Returns 0 for the failure but still uses up number 1, which is why the next call returns 2.
    EXPECT_EQ(music.AddMusicTrack("music\\empty.ogg", 0.0f, false), 0);
    EXPECT_EQ(music.AddMusicTrack("music\\intro1.ogg", 1.0f, true), 2);
    EXPECT_EQ(music.AddMusicTrack("music\\menu.ogg", 1.0f, false), 3);
    EXPECT_EQ(music.AddMusicTrack("music\\train.ogg", 1.0f, false), 0);
    // A second manager counts its own tracks from 1, whatever the first one holds.
    TrackManager ambience(false);
    EXPECT_EQ(ambience.AddAmbientTrack("sounds\\amb\\empty.ogg", 1.0f), 0);
    EXPECT_EQ(ambience.AddAmbientTrack("sounds\\amb\\river.ogg", 0.5f), 2);
    EXPECT_EQ(music.TrackCount(), 4u);
    EXPECT_EQ(ambience.TrackCount(), 2u);
    const std::string text = log.Text();
    EXPECT_NE(text.find("Music track 1 (music\\empty.ogg) is missing or unreadable: no such file"), std::string::npos)
        << text;
    EXPECT_NE(text.find("Music track 4 (music\\train.ogg) cannot be played: a file of no sound kind the game "
                        "knows: the game plays WAV, Wave64, AIFF, CAF and Ogg Vorbis"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("Ambience track 1 (sounds\\amb\\empty.ogg) is missing or unreadable"), std::string::npos) << text;
    // Three tracks failed and each wrote one line; the tracks that loaded wrote none.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3) << text;

    // Each number plays its own file: the menu's track is the menu's music.
    EXPECT_FALSE(music.Track(1).playable);
    EXPECT_TRUE(music.Track(2).playable);
    // The recorded size equals the byte count of the menu file, which shows that slot 3 holds this
    // very file and not a neighbour's.
    EXPECT_EQ(music.Track(3).size, int(menu.size()));
    music.SelectMusicTrack(1);
    const int silent = music.CurrentChannel();
    ASSERT_NE(silent, 0) << "the silent slot is selected as any other";
    music.SelectMusicTrack(3);
    EXPECT_EQ(music.IncomingTrack(), 3);
    // Longer than the two-second fade, so the next update finishes it and closes the silent slot's
    // channel.
    Step(2.5);
    music.UpdateMusic();
    EXPECT_EQ(music.CurrentTrack(), 3);
    EXPECT_EQ(SndGetChannel(silent), nullptr);
    music.FreeTracks();
    ambience.FreeTracks();
}

TEST_F(GameSound, AmbienceReselectedMidFadeComesBackOnANewChannel)
{
    Put("sounds\\amb\\one.ogg", TrackOgg(20));
    Put("sounds\\amb\\two.ogg", TrackOgg(20));
    Index();
    TrackManager ambience(false);
    ambience.AddAmbientTrack("sounds\\amb\\one.ogg", 1.0f);
    ambience.AddAmbientTrack("sounds\\amb\\two.ogg", 0.5f);
    ambience.SelectAmbientTrack(1);
    const int one = ambience.CurrentChannel();
    EXPECT_EQ(SndGetChannel(one)->volumeClass, 0);
    EXPECT_EQ(SndGetChannel(one)->soundClass, 0);
    ambience.SelectAmbientTrack(2);
    const int two = ambience.IncomingChannel();
    Step(0.5);
    // Music ignores this call, but ambience acts on it although track 1 is still the current one:
    // its fading channel is closed, track 2 moves up to current, and track 1 comes in again on a
    // fresh channel.
    ambience.SelectAmbientTrack(1);
    EXPECT_EQ(SndGetChannel(one), nullptr);
    EXPECT_EQ(ambience.CurrentChannel(), two);
    EXPECT_EQ(ambience.IncomingTrack(), 1);
    EXPECT_NE(ambience.IncomingChannel(), one);
    // The fade is timed from this second selection and lasts the full two seconds; the half second
    // already spent does not count.
    EXPECT_FLOAT_EQ(ambience.FadeEnd(), SndClockTime() + 2.0f);
    ambience.UpdateAmbient();
    EXPECT_NEAR(SndGetChannel(two)->volume, 0.5f, 1e-4);
}

TEST_F(GameSound, LoopingTrackStartsAtTheClockModuloItsDuration)
{
    Put("music\\long.ogg", TrackOgg(100));
    Index();
    // 250 s modulo the track's 100 s is 50 s, so the track has to look as if it began 50 s ago:
    // 250 - 50 = 200.
    clock.SetMs(250000);
    TrackManager music(false);
    music.AddMusicTrack("music\\long.ogg", 1.0f, false);
    music.SelectMusicTrack(1);
    const SndChannel* ch = SndGetChannel(music.CurrentChannel());
    ASSERT_NE(ch, nullptr);
    EXPECT_NEAR(ch->startTime, 200.0, 1e-3) << "50 s into the track";
}

// Bytes the process has read through system calls so far (the kernel's count).
uint64_t BytesReadByTheProcess()
{
    // Linux keeps one named count per line here, so the loop reads name and value pairs until it
    // meets the wanted one. The count covers reads served from the page cache too, but not
    // memory-mapped access. The result is 0 if the file cannot be opened.
    std::ifstream io("/proc/self/io");
    std::string key;
    uint64_t value = 0;
    while (io >> key >> value)
        if (key == "rchar:")
            return value;
    return 0;
}

// A long WAV track is read from its file as it plays: registering ten minutes of music and
// playing two seconds of it reads a few hundred kilobytes of the file's 106 MB, and what
// plays is the file's tone, from the place the clock gives (100 s in). So it is when the
// header does not give the samples' size right (a recording whose header was never finished,
// a pipe's, a file cut short): the whole frames up to the file's end play, and one line says
// what the header gave.
TEST_F(GameSound, ALongWavTrackIsReadFromItsFileAsItPlays)
{
    // Ten minutes are 600 * 176400 = 105840000 bytes of samples, or 26460000 frames of 4 bytes,
    // the figures the messages below must name. The 44 bytes in front are the WAV header.
    constexpr uint64_t kSecondBytes = 176400, kFileBytes = 44 + 600 * kSecondBytes;
    const struct {
        uint32_t dataSize;
        const char* said; // null: nothing said
    } rows[] = {
        {uint32_t(600 * kSecondBytes), nullptr},
        {0, "its header gives its samples 0 bytes: the 26460000 sample frames up to the file's end are played"},
        {0xFFFFFFFF, "its header gives its samples 4294967295 bytes, more than the 105840000 that follow: the "
                     "26460000 sample frames up to the file's end are played"},
        {uint32_t(600 * kSecondBytes + 3), "its header gives its samples 105840003 bytes, more than the 105840000 "
                                           "that follow: the 26460000 sample frames up to the file's end are played"},
    };
    for (const auto& r : rows) {
        const std::string what = "data size " + std::to_string(r.dataSize);
        // Writes only the header, with whatever sample size the row claims. The real length comes
        // from the resize below, so the two can disagree.
        Put("music\\long.wav", soundtest::WavHeader(2, 44100, 16, r.dataSize));
        const fs::path file = dir.Path() / "music" / "long.wav";
        fs::resize_file(file, kFileBytes); // silence, a hole in the file
        {
            // The clock runs on from row to row: 2 s each.
            const std::vector<int16_t> tone = soundtest::Sine(10 * 44100, 2, 44100, 441);
            // Opened for reading as well as writing, because opening for output alone would empty
            // the file and lose its header and length.
            std::fstream f(file, std::ios::binary | std::ios::in | std::ios::out);
            // The clock starts at 100 s and the track at that same place. Four rows of 2 s reach
            // 108 s, which the ten seconds of tone from 100 s to 110 s cover.
            f.seekp(std::streamoff(44 + 100 * kSecondBytes));
            f.write(reinterpret_cast<const char*>(tone.data()), std::streamsize(tone.size() * 2));
        }
        Index();
        platform::ScopedLogCapture log;
        const uint64_t before = BytesReadByTheProcess();
        TrackManager music(false);
        ASSERT_EQ(music.AddMusicTrack("music\\long.wav", 1.0f, false), 1) << what;
        EXPECT_FLOAT_EQ(music.Track(1).duration, 600.0f) << what;
        music.SelectMusicTrack(1);
        music.UpdateMusic();
        std::vector<int16_t> heard;
        std::vector<int16_t> out(4410 * 2);
        for (int i = 0; i < 20; ++i) {
            device->Advance(4410, out.data());
            heard.insert(heard.end(), out.begin(), out.end());
            clock.AdvanceMicroseconds(100000);
            SndUpdate();
        }
        const uint64_t read = BytesReadByTheProcess() - before;
        // Two seconds of sound need 352800 bytes, so 2 MiB leaves room for headers and reading
        // ahead, yet is far below the size of the whole file.
        EXPECT_LT(read, 2u * 1024 * 1024) << what << ": bytes read to play 2 s of a " << kFileBytes << "-byte WAV";
        // The left side's tone: 441 Hz, 882 sign changes a second, at its level.
        int changes = 0, peak = 0;
        // Samples alternate left and right, so a step of 2 stays on the left side and i - 2 is the
        // frame before. 44100 * 2 is the first sample of the second second; the loop starts one
        // frame later to have something to compare with.
        for (size_t i = 44100 * 2 + 2; i < heard.size(); i += 2) {
            changes += (heard[i - 2] < 0) != (heard[i] < 0);
            peak = std::max(peak, std::abs(int(heard[i])));
        }
        EXPECT_NEAR(changes, 882, 4) << what << ": the second second of what was heard";
        EXPECT_GT(peak, 6000) << what;
        music.FreeTracks();
        const std::string text = log.Text();
        if (r.said) {
            EXPECT_NE(text.find(std::string("Sound music\\long.wav: ") + r.said + "\n"), std::string::npos) << what << text;
            // The first and the last match being at the same place means there is exactly one.
            EXPECT_EQ(text.find("Sound "), text.rfind("Sound ")) << what << ": one line: " << text;
        } else {
            EXPECT_EQ(text.find("Sound "), std::string::npos) << what << text;
        }
    }
}

TEST_F(GameSound, UpdateThreadRunsTheEngineAtMostEveryTenthOfASecond)
{
    TrackManager music(true);
    ASSERT_TRUE(music.IsTimingThreadRunning());
    // Waits for n further passes of the thread, counted from now. Callers ask for several, so that
    // at least one whole pass begins after the clock was moved.
    auto waitWakes = [&](int n) {
        const int target = music.TimingWakeCount() + n;
        while (music.TimingWakeCount() < target)
            std::this_thread::yield();
    };
    waitWakes(3);
    const int updates = music.UpdateRunCount();
    // The thread may have run its first update by now or not, so both 0 and 1 are accepted. What
    // matters is how the count changes from here.
    EXPECT_LE(updates, 1);
    waitWakes(10);
    EXPECT_EQ(music.UpdateRunCount(), updates) << "the clock stands still";
    // 0.15 s is past the tenth of a second an update needs, but not enough for two, so the count
    // must rise by exactly one however often the thread wakes.
    clock.AdvanceMicroseconds(150000);
    waitWakes(3);
    EXPECT_EQ(music.UpdateRunCount(), updates + 1);
    waitWakes(3);
    EXPECT_EQ(music.UpdateRunCount(), updates + 1);
    music.Shutdown();
    EXPECT_FALSE(music.IsTimingThreadRunning());
}

// The main thread plays effects, voice lines and cross-fading music, and moves the output
// on, while the music thread runs the engine update: the thread sanitizer build runs this.
TEST_F(GameSound, MainThreadCallersAndTheMusicThreadShareTheEngine)
{
    Put("sounds\\click\\click1.wav", ShortWav());
    Put("sounds\\amb\\wind_noise.ogg", ShortOgg());
    Put("sounds\\voices\\LANG00\\line.ogg", ShortOgg(2));
    Put("music\\a.ogg", TrackOgg(30));
    Put("music\\b.ogg", TrackOgg(30));
    Index();
    TSoundEffects effects;
    effects.BuildTable();
    TVoice voice;
    TrackManager music(true);
    ASSERT_EQ(music.AddMusicTrack("music\\a.ogg", 1.0f, false), 1);
    ASSERT_EQ(music.AddMusicTrack("music\\b.ogg", 0.8f, false), 2);
    std::vector<int16_t> out(4410 * 2);
    int i = 0;
    // One round per wake of the music thread (every 10 ms); the clock moves 20 ms a round and
    // the main thread starts something (which runs the update itself) every tenth round, so
    // the music thread's own updates fall between.
    for (; music.UpdateRunCount() < 15 && i < 2000; ++i) {
        // Read before the round's work. The wait at the end goes on until the count has changed,
        // so the music thread wakes at least once in every round.
        const int wakes = music.TimingWakeCount();
        clock.AdvanceMicroseconds(20000);
        if (i % 10 == 0) {
            // Rounds 0, 20 and 40 play the wind, rounds 10, 30 and 50 the click. Every third start
            // is looped, which makes the effect change channels while the other thread may be
            // updating.
            effects.PlaySound(i % 20 ? "SE_CLICK_HO" : "SE_WIND", i % 30 == 0);
            // Rounds 0 and 10 ask for track 1, rounds 20 and 30 for track 2, and so on, so each
            // change of track is followed by a repeated request.
            music.SelectMusicTrack(uint16_t(1 + (i / 20) % 2));
            if (i % 30 == 0)
                voice.Play("line", true, 0.5f);
        }
        if (i % 7 == 0)
            effects.StopSound("SE_WIND");
        // Steps the gain through 0, 0.25, 0.5, 0.75 and 1 while the engine may be reading it on
        // the other thread.
        SndClassGain[1] = float(i % 5) / 4;
        music.UpdateMusic();
        if (device)
            device->Advance(882, out.data());
        while (music.TimingWakeCount() == wakes)
            std::this_thread::yield();
    }
    // Stops the thread first, so the count read next is final and nothing still uses the engine
    // when the locals are destroyed.
    music.Shutdown();
    EXPECT_GE(music.UpdateRunCount(), 15) << "after " << i << " rounds";
    // The gain is global and the loop can leave it at any step, even 0, so it is put back for
    // later tests.
    SndClassGain[1] = 1.0f;
}

} // namespace
