/*
 * Checks how long the sound engine and its track managers live: a manager built with true runs a
 * timing thread until Shutdown, one built with false has none, and the engine starts with SndInit
 * and ends with SndShutdown. While the thread runs, its wake count can change at any moment, so it
 * is compared with a bound.
 */
#include "sound/SoundEngine.h"
#include "sound/TrackManager.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

TEST(TrackManager, MusicTimingThreadRunsUntilShutdownAndHonoursTheTimingLock)
{
    TrackManager music(true);
    ASSERT_TRUE(music.IsTimingThreadRunning());
    // Waits for a first wake, so the lock check below meets a thread that is known to loop.
    while (music.TimingWakeCount() == 0)
        std::this_thread::yield();
    {
        // Window creation holds the lock: the thread cannot update meanwhile.
        std::lock_guard<std::recursive_mutex> hold(MusicTimingLock());
        const int before = music.TimingWakeCount();
        for (int i = 0; i < 1000; ++i)
            std::this_thread::yield();
        EXPECT_LE(music.TimingWakeCount(), before + 1); // at most the one already past the lock
    }
    music.Shutdown();
    EXPECT_FALSE(music.IsTimingThreadRunning());
    const int stopped = music.TimingWakeCount();
    music.Shutdown(); // again: nothing left to stop
    EXPECT_EQ(music.TimingWakeCount(), stopped);
}

TEST(TrackManager, AmbienceManagerHasNoThread)
{
    TrackManager ambience(false);
    EXPECT_FALSE(ambience.IsTimingThreadRunning());
    ambience.UpdateAmbient();
    ambience.FreeTracks();
}

TEST(SoundEngine, InitAndShutdownFollowTheWindow)
{
    int window = 0;
    // Makes the start state independent of tests that ran before.
    SndShutdown();
    EXPECT_FALSE(SndIsRunning());
    EXPECT_TRUE(SndInit(&window));
    EXPECT_TRUE(SndIsRunning());
    EXPECT_EQ(SndGetWindow(), &window);
    SndReleaseDevice();
    EXPECT_TRUE(SndIsRunning()) << "releasing the device keeps the engine for the next window";
    SndShutdown();
    SndCompactLists();
    EXPECT_FALSE(SndIsRunning());
    EXPECT_EQ(SndGetWindow(), nullptr);
}

} // namespace
