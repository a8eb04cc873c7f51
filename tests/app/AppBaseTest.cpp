/*
 * Drives the application base class through a TestApp that each test builds on the stack, calls
 * directly and then inspects through its public fields. A constructed app publishes itself in
 * Fw::gAppBase and Init sets a data folder for the whole process, so the tests that call Init end
 * by setting that folder back to empty. The usual order is to build the app, set its fields, call
 * Init, run it, then call Shutdown. Where results depend on time, process exit or log lines, a
 * fake clock, an exit that throws ExitCalled and a log capture take the place of the real ones.
 */
#include "TestApp.h"

#include "base/Utils.h"
#include "platform/Clock.h"
#include "platform/Folders.h"
#include "platform/Log.h"
#include "sound/SoundEngine.h"
#include "sound/TrackManager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

namespace {

using gvtest::ExitCalled;
using gvtest::TestApp;

// The search resumes one character after each hit, so overlapping matches count too: "aa" is found
// twice in "aaa".
size_t Count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// The inner scope destroys the app before the last check, which shows that the destructor clears
// the global pointer.
TEST(AppBase, ConstructionSetsTheGlobalPointerDefaultsAndOwnedObjects)
{
    {
        TestApp app;
        EXPECT_EQ(Fw::gAppBase, &app);
        EXPECT_NE(app.widgetManager, nullptr);
        EXPECT_NE(app.resourceManager, nullptr);
        // ASSERT rather than EXPECT, because the next line dereferences the pointer.
        ASSERT_NE(app.musicTracks, nullptr);
        EXPECT_TRUE(app.musicTracks->IsTimingThreadRunning());
        EXPECT_FALSE(app.ambienceTracks->IsTimingThreadRunning());
        EXPECT_EQ(app.demoFileName, "fwapp.dmo");
        EXPECT_EQ(app.identityTable[200], 200);
        EXPECT_EQ(app.saturateTable[3], 255);
        // A known key gives its own text and ignores the second argument; an unknown key gives the
        // second argument back.
        EXPECT_EQ(app.GetLocalizedText("DIALOG_BUTTON_CANCEL", "x"), "CANCEL");
        EXPECT_EQ(app.GetLocalizedText("NO_SUCH_KEY", "fallback"), "fallback");
        EXPECT_EQ(app.startFolder, platform::ProgramFolder().string());
    }
    EXPECT_EQ(Fw::gAppBase, nullptr);
}

// A press with count 2 is still recorded once. For dialog 5, button 1000 becomes 2000 + 5 and
// button 1001 becomes 3000 + 5, while button 1002 adds no entry.
TEST(AppBase, ButtonPressWithCountForwardsOnceAndDialogButtonsMapToOwnIds)
{
    TestApp app;
    app.ButtonPressWithCount(7, 2);
    app.DialogButtonPress(5, 1000);
    app.DialogButtonPress(5, 1001);
    app.DialogButtonPress(5, 1002);
    EXPECT_EQ(app.pressedIds, (std::vector<int>{7, 2005, 3005}));
}

TEST(AppBase, MuteCountsNestAndVolumesAreReappliedEveryTime)
{
    // Counts how often the volume is applied. The counter sees only calls made after construction,
    // since a base constructor does not reach an override in a derived class.
    class VolumeApp : public TestApp {
    public:
        void SetMusicVolume(double v) override
        {
            ++applied;
            TestApp::SetMusicVolume(v);
        }
        int applied = 0;
    } app;
    // With nothing muted, both counts stay at 0 instead of going negative, yet the volume is still
    // applied once.
    app.Unmute(false);
    EXPECT_EQ(app.muteCount, 0);
    EXPECT_EQ(app.autoMuteCount, 0);
    EXPECT_EQ(app.applied, 1);
    // The total runs 1, 2, 1, 0 over the next four calls. Each of them applies the volume again,
    // which with the first Unmute makes the 5 expected at the end.
    app.Mute(true);
    app.Mute(false);
    EXPECT_TRUE(app.IsMuted());
    EXPECT_EQ(app.autoMuteCount, 1);
    app.Unmute(false);
    app.Unmute(false); // the automatic part never exceeds the total
    EXPECT_EQ(app.muteCount, 0);
    EXPECT_EQ(app.autoMuteCount, 0);
    EXPECT_FALSE(app.IsMuted());
    EXPECT_EQ(app.applied, 5);
}

TEST(AppBase, SessionInfoReportsTimeSinceConstruction)
{
    // The fake clock has to be in place before the app is built, because the loaded time is
    // counted from construction.
    platform::FakeClock clock(1000);
    platform::ScopedClock scoped(clock);
    TestApp app;
    app.productName = "Gravenmoor";
    app.versionText = "1.2";
    app.windowedSetting = true;
    app.mainThreadId = 0xBEEF;
    // 3725 seconds are 1 hour (3600), 2 minutes (120) and 5 seconds, printed as 01:02:05.
    clock.Advance(3725 * 1000);
    EXPECT_EQ(app.GetSessionInfoText(), "Product: Gravenmoor\r\nVersion: 1.2\r\nTime Loaded: 01:02:05\r\n"
                                        "Fullscreen: No\r\nPrimary ThreadId: BEEF\r\n");
}

// The targets start at 5 and 3, values the call never yields, so one left unwritten would show.
// Null pointers are skipped, and the matrix comes back as all zeros, not as an identity.
TEST(AppBase, ScreenTransformWritesOnlyWhatIsAskedFor)
{
    TestApp app;
    float x = 5;
    float y = 5;
    float scale = 5;
    app.GetScreenTransform(&x, &y, &scale, nullptr, nullptr);
    EXPECT_EQ(x, 0.0f);
    EXPECT_EQ(y, 0.0f);
    EXPECT_EQ(scale, 1.0f);
    float m[16];
    std::fill(m, m + 16, 3.0f);
    app.GetScreenTransform(nullptr, nullptr, nullptr, m, nullptr);
    for (float v : m)
        EXPECT_EQ(v, 0.0f);
}

TEST(AppBase, OpenUrlHandsWebPagesOverOnceAndRefusesEverythingElse)
{
    TestApp app;
    platform::ScopedLogCapture log;
    EXPECT_TRUE(app.OpenUrl("https://example.com/", false));
    // Asking again for the page that is still pending succeeds but is not logged a second time.
    EXPECT_TRUE(app.OpenUrl("https://example.com/", false));
    EXPECT_EQ(Count(log.Text(), "OpenUrl: https://example.com/"), 1u);
    EXPECT_TRUE(app.urlOpenPending);

    for (const char* url : {"file:///etc/passwd", "/usr/bin/xterm", "-e sh", "javascript:x", "httpx://a"}) {
        EXPECT_FALSE(app.OpenUrl(url, false)) << url;
        EXPECT_FALSE(app.urlOpenPending) << url;
    }
    EXPECT_EQ(Count(log.Text(), "OpenUrl: "), 1u);
    // The scheme is compared without regard to case.
    EXPECT_TRUE(app.OpenUrl("HTTP://EXAMPLE.COM", true));
}

// OnUrlOpened is called by hand here. It clears the pending flag, and it ends the run because
// OpenUrl was given true.
TEST(AppBase, AnOpenedPageEndsTheRunWhenAskedTo)
{
    TestApp app;
    app.OpenUrl("http://a.example/", true);
    app.OnUrlOpened("http://a.example/");
    EXPECT_FALSE(app.urlOpenPending);
    EXPECT_TRUE(app.shuttingDown);
}

TEST(AppBase, ProductVersionIsEmbeddedInTheProgramOnly)
{
    TestApp app;
    EXPECT_FALSE(app.versionText.empty());
    // The link names the running test program, whose file carries the same version that the app
    // holds after construction. A file without a version and a missing file both give an empty
    // text.
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    EXPECT_EQ(app.GetProductVersion(self), app.versionText);
    EXPECT_EQ(app.GetProductVersion("/etc/hostname"), "");
    EXPECT_EQ(app.GetProductVersion("/no/such/file"), "");
}

TEST(AppBase, LoadingProgressFollowsTheTaskCounts)
{
    struct Case {
        bool started;
        int done, total;
        bool gameStarted;
        double progress;
    };
    // Before loading starts the progress is 0 whatever the counts say. After that it is done /
    // total, as in 3 / 4 = 0.75, held at 1 when more tasks finish than were announced (5 of 4). A
    // total of 0 gives 0 until the game has started and 1 from then on.
    const Case cases[] = {{false, 3, 4, false, 0.0}, {true, 0, 0, false, 0.0}, {true, 3, 4, false, 0.75},
                          {true, 5, 4, false, 1.0},  {true, 0, 0, true, 1.0}};
    for (const Case& c : cases) {
        TestApp app;
        app.loadingStarted = c.started;
        app.loadingTasksDone = c.done;
        app.loadingTaskTotal = c.total;
        app.gameStarted = c.gameStarted;
        EXPECT_EQ(app.GetLoadingProgress(), c.progress) << c.done << "/" << c.total;
        app.loadingStarted = false; // no loading thread was started for the destructor to wait for
    }
}

// The 150 already owed is discarded, and the last sample moves to the present, 500 + 70 = 570, so
// the 70 that just passed is not owed either.
TEST(AppBase, ResetFrameTimingDropsTheTimeOwedToTheLoop)
{
    platform::FakeClock clock(500);
    platform::ScopedClock scoped(clock);
    TestApp app;
    app.timeAccumulator = 150.0;
    clock.Advance(70);
    app.ResetFrameTiming();
    EXPECT_EQ(app.timeAccumulator, 0.0);
    EXPECT_EQ(app.lastTimeSample, 570u);
}

// The shutdown counter is atomic because one test calls Shutdown from a second thread. The init
// hook samples the sound state at that moment, which proves that sound is started before the hook
// runs.
class CountingApp : public TestApp {
public:
    void OnShutdown() override { ++shutdowns; }
    void OnInitDone() override { sawSoundRunning = SndIsRunning(); }
    std::atomic<int> shutdowns{0};
    bool sawSoundRunning = false;
};

TEST(AppBase, InitPreparesTheRunAndShutdownDoesItsWorkOnce)
{
    CountingApp app;
    // The product name must be set before Init, which builds the data folder's name from it.
    app.productName = "InitOnce";
    app.Init();
    EXPECT_TRUE(app.initialized);
    EXPECT_TRUE(app.sawSoundRunning);
    EXPECT_NE(app.mainThreadId, 0u);
    EXPECT_EQ(app.widgetManager->width, 640);
    EXPECT_NE(Fw::GetAppDataFolder().find("InitOnce"), std::string::npos);
    app.Shutdown();
    app.Shutdown();
    EXPECT_EQ(app.shutdowns, 1);
    EXPECT_TRUE(app.leaveLoop);
    Fw::SetAppDataFolder("");
}

TEST(AppBase, ShutdownFromAnotherThreadOnlyRaisesTheRequest)
{
    CountingApp app;
    app.productName = "ForeignShutdown";
    app.Init();
    // Joined at once, so the checks below cannot race with the thread.
    std::thread([&] { app.Shutdown(); }).join();
    EXPECT_TRUE(app.shutdownRequested);
    EXPECT_FALSE(app.shuttingDown);
    EXPECT_EQ(app.shutdowns, 0);
    app.RunTimedStep(true); // the next timed step on the main thread performs it
    EXPECT_TRUE(app.shuttingDown);
    EXPECT_EQ(app.shutdowns, 1);
    Fw::SetAppDataFolder("");
}

TEST(AppBase, ASecondInstanceNotifiesTheFirstAndEnds)
{
    // Turns the exit of the second instance into an exception; a real exit would end the whole
    // test program.
    gvtest::ScopedThrowingExit exits;
    TestApp first;
    first.productName = "Guarded";
    first.Init();
    {
        TestApp second;
        second.productName = "Guarded";
        try {
            second.Init();
            ADD_FAILURE() << "the second instance kept running";
        } catch (const ExitCalled& e) {
            EXPECT_EQ(e.code, 0);
        }
    }
    // The second app took over the global pointer when it was built and cleared it when it was
    // destroyed, so it must point at the first app again before the loop runs.
    Fw::gAppBase = &first;
    first.RunLoopStep(); // phase 0 takes the waiting messages
    EXPECT_EQ(first.notifications, (std::vector<int>{0}));

    TestApp saver;
    saver.productName = "Guarded";
    saver.screenSaverMode = true; // a screen saver may run beside the game
    saver.Init();
    EXPECT_TRUE(saver.initialized);
    Fw::SetAppDataFolder("");
}

// The loader reports 2 of 2 tasks at once, so loading completes without real work. The frame hook
// lets the base do its frame first and asks for the end after at least five updates in the started
// game; without that, Start would not return.
class LoadingRun : public TestApp {
public:
    void RunLoadingThread() override
    {
        loadingTaskTotal = 2;
        loadingTasksDone = 2;
    }
    void OnFrame() override
    {
        TestApp::OnFrame();
        if (gameStarted && updateCount >= 5)
            Shutdown();
    }
    void OnRunFinished() override { finished = true; }
    bool finished = false;
};

TEST(AppBase, StartRunsTheLoaderThenTheGameUntilShutdown)
{
    platform::FakeClock clock(0);
    platform::ScopedClock scoped(clock);
    LoadingRun app;
    app.productName = "StartRun";
    app.useLoadingThread = true;
    app.Init();
    // Captured only from here on, so the log holds what Start writes and nothing from Init.
    platform::ScopedLogCapture log;
    app.Start();
    EXPECT_EQ(app.startGameCalls, 1);
    EXPECT_TRUE(app.finished);
    EXPECT_TRUE(app.loadingDone);
    EXPECT_FALSE(app.cursorThreadRunning);
    EXPECT_FALSE(app.inMainLoop);
    EXPECT_NE(log.Text().find("Resource Loading Time: "), std::string::npos);
    // The expected text is built from the app's own counter, as the run may make more than five
    // updates before it ends.
    EXPECT_NE(log.Text().find("Update Count  = " + std::to_string(app.updateCount) + "\r\n"), std::string::npos);
    Fw::SetAppDataFolder("");
}

TEST(AppBase, ADemoThatCannotBeReadIsAFatalError)
{
    gvtest::ScopedThrowingExit exits;
    TestApp app;
    app.productName = "DemoFail";
    app.playingDemo = true;
    platform::ScopedLogCapture log;
    // The demo flag is already cleared when the exit is reached, although Init never returns
    // normally.
    EXPECT_THROW(app.Init(), ExitCalled);
    EXPECT_FALSE(app.playingDemo);
    EXPECT_NE(log.Text().find("FATAL ERROR"), std::string::npos);
    Fw::SetAppDataFolder("");
}

TEST(AppBase, NumberedRecordingsGoIntoTheDataFolderAndCountOnward)
{
    const std::filesystem::path folder = platform::UserDataFolder() / "Studio" / "RecNum";
    // Leftovers of an earlier run would shift the numbering, which has to begin at 1.
    std::filesystem::remove_all(folder);
    for (int expected = 1; expected <= 3; ++expected) {
        TestApp app;
        app.vendorName = "Studio";
        app.productName = "RecNum";
        // Makes Init read the command line set on the next line.
        app.commandLineParsed = false;
        Fw::SetProcessCommandLine("game -recnum=2");
        app.Init();
        // The command line belongs to the whole process, so it is put back as soon as Init has
        // read it; otherwise later apps would record as well.
        Fw::SetProcessCommandLine("game");
        EXPECT_EQ(app.demoFileName, (folder / ("fwapp" + std::to_string(expected) + ".dmo")).string());
        EXPECT_TRUE(app.recordingDemo);
        app.Shutdown();
    } // each run writes its recording as it ends
    Fw::SetAppDataFolder("");
    // -recnum=2 keeps the newest recordings and numbers the next one past them.
    EXPECT_FALSE(std::filesystem::exists(folder / "fwapp1.dmo"));
    // The third run brings the number of recordings above two, so the oldest one goes and numbers
    // 2 and 3 remain.
    EXPECT_TRUE(std::filesystem::exists(folder / "fwapp2.dmo"));
    EXPECT_TRUE(std::filesystem::exists(folder / "fwapp3.dmo"));
    std::filesystem::remove_all(platform::UserDataFolder() / "Studio");
}

} // namespace
