/*
 * Runs the application's main loop against a fake clock, so that update counts, frame times and
 * sleeps can be checked exactly. The fixture charges a small cost for each step and runs the loop
 * until a condition holds; tests then compare counters taken before and after a stall. Subclasses
 * of the test application override presenting, updating or loading to make those cost fake time or
 * to record when they happen. The clock has to be in place before an application is created and
 * must outlive it. Loading is the exception to the fake timing, since it runs on a real thread
 * that the test holds open.
 */
#include "TestApp.h"

#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>

namespace {

using gvtest::TestApp;

// Every loop step costs the loop a little real time; the fake clock models it.
constexpr int64_t kStepCostUs = 100;

struct LoopFixture : ::testing::Test {
    // Declared before the scoped object that refers to it, so it is destroyed after that object.
    platform::FakeClock clock{50000};
    platform::ScopedClock scoped{clock};

    void Step(TestApp& app)
    {
        // A step that neither sleeps nor waits would otherwise leave the time unchanged, and a
        // condition that depends on time might never come true.
        clock.AdvanceMicroseconds(kStepCostUs);
        app.RunLoopStep();
    }
    // Runs steps until the condition holds; fails after too many.
    void RunUntil(TestApp& app, const std::function<bool()>& done, int limit = 200000)
    {
        // The condition is tested before each step, so one that already holds runs no step at all.
        // The limit of 200000 steps stands for at least 20 seconds of fake time. FAIL ends this
        // helper, not the test that called it.
        for (int i = 0; i < limit; ++i) {
            if (done())
                return;
            Step(app);
        }
        FAIL() << "the loop never reached the condition";
    }
    void RunForMs(TestApp& app, uint32_t ms)
    {
        const uint32_t end = clock.TickCount() + ms;
        // The signed difference keeps the comparison right when the tick counter wraps: with end
        // at 5 and the clock at 0xFFFFFFF0 it is -21, so the loop goes on. This holds for spans
        // below 2^31 ms.
        RunUntil(app, [&] { return int32_t(clock.TickCount() - end) >= 0; });
    }
    // Runs until the next DrawFrame call and returns the updates run before it.
    int UpdatesUntilNextDraw(TestApp& app)
    {
        const size_t draws = app.drawCalls.size();
        const int before = app.updateCount;
        RunUntil(app, [&] { return app.drawCalls.size() > draws; });
        // Each entry in drawCalls is the update count at the time of that call, so the difference
        // is the number of updates since this method was entered.
        return app.drawCalls.back() - before;
    }
};

TEST_F(LoopFixture, FiftyMsStallIsCaughtUpWithAboutFiveUpdatesBeforeTheNextDraw)
{
    TestApp app;
    app.gameStarted = true;
    RunForMs(app, 500); // steady state: one update, then one draw attempt
    EXPECT_EQ(UpdatesUntilNextDraw(app), 1);
    // Five updates of 10 ms are owed for the stall. A sixth can come from time that was already
    // partly accumulated, hence the range below.
    clock.Advance(50);
    const int caughtUp = UpdatesUntilNextDraw(app);
    EXPECT_GE(caughtUp, 5);
    EXPECT_LE(caughtUp, 6);
}

struct CatchUpCase {
    double speed;
    bool gameStarted;
    std::vector<int> updatesBetweenDraws; // after a stall of several seconds
};

// GoogleTest finds this function by argument-dependent lookup and uses it to name the failing
// case, so it has to stay in the namespace of CatchUpCase.
void PrintTo(const CatchUpCase& c, std::ostream* os)
{
    *os << "speed " << c.speed << (c.gameStarted ? ", game started" : ", loading");
}

class CatchUpCap : public LoopFixture, public ::testing::WithParamInterface<CatchUpCase> {};

TEST_P(CatchUpCap, LimitsUpdatesBetweenDrawsAndOwesAtMost200Ms)
{
    const CatchUpCase& c = GetParam();
    TestApp app;
    app.gameStarted = c.gameStarted;
    app.speedFactor = c.speed;
    RunForMs(app, 500);
    // Stops right after a draw, so that the stall starts at a known point and the first count
    // holds no updates from before it.
    UpdatesUntilNextDraw(app);
    // Of these 5000 ms only 200 stay owed. At speed 0.25 an update takes 10 / 0.25 = 40 ms of real
    // time, so 200 / 40 = 5 updates remain, split by draws into 3 and 2.
    clock.Advance(5000);
    for (size_t i = 0; i < c.updatesBetweenDraws.size(); ++i)
        EXPECT_EQ(UpdatesUntilNextDraw(app), c.updatesBetweenDraws[i]) << "run " << i;
}

INSTANTIATE_TEST_SUITE_P(Speeds, CatchUpCap,
                         ::testing::Values(CatchUpCase{1.0, true, {10, 10}},   // 200 ms = 20 updates
                                           CatchUpCase{0.25, true, {3, 2}},    // 40 ms steps: 5 updates
                                           CatchUpCase{1.0, false, {20}}));    // no limit before the game

TEST_F(LoopFixture, SpeedZeroStopsUpdatesButStillDrainsTheInputQueue)
{
    TestApp app;
    app.speedFactor = 0.0;
    for (int i = 0; i < 3; ++i)
        app.messageQueue.push_back(Fw::QueuedMessage{nullptr, 0x0100, uintptr_t(65 + i), 0});
    RunForMs(app, 300);
    // At normal speed 300 ms would bring about 30 updates.
    EXPECT_EQ(app.updateCount, 0);
    EXPECT_TRUE(app.messageQueue.empty());
}

// Presentation waits for the vertical blank of a 60 Hz display.
class VsyncApp : public TestApp {
public:
    explicit VsyncApp(platform::FakeClock& c) : clock(c) {}
    void Redraw(const Fw::Rect*) override
    {
        const int64_t now = clock.PerformanceCounter();
        const int64_t period = 1000000 / 60;
        // Advances to the next multiple of the period. From 50000 us with a period of 16666 the
        // next blank is 4 x 16666 = 66664, a wait of 16664 us. A call exactly on a blank waits a
        // whole period, so time moves on at each present.
        clock.AdvanceMicroseconds((now / period + 1) * period - now);
        ++presents;
        // Stores the running total; the difference between neighbours is the number of updates in
        // one refresh.
        updatesAtPresent.push_back(updateCount);
    }
    platform::FakeClock& clock;
    int presents = 0;
    std::vector<int> updatesAtPresent;
};

// An update is 10 ms and a refresh 1000 / 60 ms, so each refresh is worth 1.667 updates. Whole
// updates then come as one or two per refresh, and 60 refreshes make 100 of them.
TEST_F(LoopFixture, VsyncSteppingAt60HzCarriesFiveThirdsOfAnUpdatePerRefresh)
{
    VsyncApp app(clock);
    app.vsyncStepping = true;
    app.refreshRate = 60;
    app.isWindowed = false;
    app.redrawEveryFrame = true;
    RunUntil(app, [&] { return app.presents >= 10; }); // settled on vsync steps
    const int startUpdates = app.updateCount;
    // At least ten presents are recorded by now, so the index i - 1 in the loop below is valid.
    const size_t first = app.updatesAtPresent.size();
    RunUntil(app, [&] { return app.presents >= 70; }); // one second of refreshes
    EXPECT_NEAR(app.updateCount - startUpdates, 100, 2);
    for (size_t i = first; i < app.updatesAtPresent.size(); ++i) {
        const int perRefresh = app.updatesAtPresent[i] - app.updatesAtPresent[i - 1];
        EXPECT_TRUE(perRefresh == 1 || perRefresh == 2) << "refresh " << i << ": " << perRefresh;
    }
    // Divided in double and narrowed once at the end, because the recorded fractions are compared
    // for exact equality.
    const float expected = float(1000.0 / (10.0 * 60.0));
    EXPECT_FLOAT_EQ(expected, 1.6666666f);
    for (size_t i = 10; i < app.fractions.size(); ++i)
        ASSERT_EQ(app.fractions[i], expected);
    EXPECT_FALSE(app.vsyncSteppingFailed);
}

TEST_F(LoopFixture, VsyncSteppingIsGivenUpWhenUpdatesRunFarTooFast)
{
    // A display that never waits: every step runs at once, so a second's worth of updates
    // keeps arriving in no time.
    TestApp app;
    app.vsyncStepping = true;
    app.refreshRate = 60;
    app.isWindowed = false;
    app.redrawEveryFrame = true;
    RunUntil(app, [&] { return app.vsyncSteppingFailed; });
    // Giving up takes at least 300 updates, which is three seconds of game time at 10 ms each, so
    // a short burst does not switch the stepping off.
    EXPECT_GE(app.updateCount, 300);
}

class PresentRecorder : public TestApp {
public:
    explicit PresentRecorder(platform::FakeClock& c) : clock(c) {}
    // Takes no fake time, unlike a present that waits for the blank, so the recorded ticks show
    // the loop's own pacing.
    void Redraw(const Fw::Rect*) override { presentTicks.push_back(clock.TickCount()); }
    platform::FakeClock& clock;
    std::vector<uint32_t> presentTicks;
};

TEST_F(LoopFixture, AFrameIsPresentedAtLeastOncePerSecondWhenNothingChanges)
{
    PresentRecorder app(clock);
    const uint32_t start = clock.TickCount();
    RunForMs(app, 3500);
    ASSERT_GE(app.presentTicks.size(), 3u);
    // Measuring the first gap from the start makes a late first frame fail as well.
    uint32_t last = start;
    for (uint32_t t : app.presentTicks) {
        EXPECT_LE(t - last, 1000u + 11u);
        last = t;
    }
    EXPECT_LE(app.presentTicks.size(), 4u); // and not more often: nothing changed
}

class LoadingApp : public PresentRecorder {
public:
    using PresentRecorder::PresentRecorder;
    void RunLoadingThread() override
    {
        loadingTaskTotal = 4;
        loadingTasksDone = 3;
        // Holds the loading thread open in real time while the test moves the fake clock forward.
        // It ends only when the test sets the flag.
        while (!release)
            std::this_thread::yield();
    }
    // Atomic because the test's thread writes it while the loading thread reads it.
    std::atomic<bool> release{false};
};

TEST_F(LoopFixture, WhileTheLoadingThreadRunsFramesComeAtMostEvery50Ms)
{
    LoadingApp app(clock);
    // Asks for a present with each frame, which leaves the loading throttle as the limit on their
    // number.
    app.redrawEveryFrame = true;
    app.StartLoadingThread();
    while (app.loadingTaskTotal != 4)
        std::this_thread::yield();
    EXPECT_EQ(app.GetLoadingProgress(), 0.75);
    RunForMs(app, 1000);
    // Frames follow a 50 ms schedule (15 ms of drawing plus 35 ms for the loader), so a
    // second holds at most 20 of them, where 100 updates would otherwise each present one.
    EXPECT_GE(app.presentTicks.size(), 15u);
    EXPECT_LE(app.presentTicks.size(), 21u);
    // n frames have n - 1 gaps, and one gap is allowed as slack: 20 frames must span at least 18 x
    // 50 = 900 ms.
    EXPECT_GE(app.presentTicks.back() - app.presentTicks.front(), 50u * uint32_t(app.presentTicks.size() - 2));

    // Has to come before the wait, since the loading thread spins until it sees the flag. The loop
    // then notices the end of loading by itself and starts the game.
    app.release = true;
    app.WaitForLoadingThread();
    RunUntil(app, [&] { return app.startGameCalls == 1; });
    EXPECT_TRUE(app.gameStarted);
    EXPECT_FALSE(app.loadingThrottle);
    EXPECT_EQ(app.GetLoadingProgress(), 1.0);
}

TEST(DeferredDeletes, WaitUntilTheLoopIsBackAtTheDepthTheyWereQueuedAt)
{
    TestApp app;
    bool outerDeleted = false;
    bool innerDeleted = false;
    auto* outer = new gvtest::RecWidget("outer", nullptr);
    auto* inner = new gvtest::RecWidget("inner", nullptr);
    outer->deleted = &outerDeleted;
    inner->deleted = &innerDeleted;

    app.loopDepth = 1;
    app.DeferWidgetDelete(outer); // queued by the outer loop's step
    app.loopDepth = 2;            // a modal loop runs inside it
    app.DeferWidgetDelete(inner);
    // Run at depth 2, this deletes what was queued at depth 2 and keeps the entry from depth 1,
    // because code of the outer loop further up the stack may still be using that widget.
    app.ProcessDeferredDeletes();
    EXPECT_TRUE(innerDeleted);
    EXPECT_FALSE(outerDeleted);
    app.loopDepth = 1;
    app.ProcessDeferredDeletes();
    EXPECT_TRUE(outerDeleted);
    EXPECT_TRUE(app.deferredDeletes.empty());

    // One still in the tree leaves it before it is deleted.
    auto* hovered = new gvtest::RecWidget("hovered", nullptr, 0, 0, 50, 50);
    app.widgetManager->Resize(Fw::Rect(0, 0, 100, 100), Fw::Rect(0, 0, 100, 100));
    app.widgetManager->AddChild(hovered);
    app.widgetManager->MouseMove(10, 10);
    ASSERT_EQ(app.widgetManager->overWidget, hovered);
    app.DeferWidgetDelete(hovered);
    app.ProcessDeferredDeletes();
    EXPECT_TRUE(app.widgetManager->children.empty());
    // A hover pointer left behind here would refer to a deleted widget at the next mouse move.
    EXPECT_EQ(app.widgetManager->overWidget, nullptr);
}

} // namespace

namespace {

// Each update costs 3 ms of real time, so a long jump spans several seconds.
class JumpApp : public TestApp {
public:
    explicit JumpApp(platform::FakeClock& c) : clock(c) {}
    void UpdateManagers() override
    {
        clock.Advance(3);
        // Latches: one update with the sound on leaves the flag false for the rest of the run.
        mutedDuringUpdates = mutedDuringUpdates && IsMuted();
        TestApp::UpdateManagers();
    }
    platform::FakeClock& clock;
    bool mutedDuringUpdates = true;
};

TEST_F(LoopFixture, ADemoJumpRunsAheadMutedAndShowsAFrameOncePerSecond)
{
    JumpApp app(clock);
    app.playingDemo = true;
    app.demoNextUpdate = -1; // no demo event is waiting
    app.demoJumpTarget = 1000;
    int steps = 0;
    // The step limit ends the loop if the jump stops making progress. RunTimedStep is called
    // directly, without the fixture's cost per step.
    while (app.updateCount < 1000 && steps++ < 100)
        app.RunTimedStep(true);
    EXPECT_EQ(app.updateCount, 1000);
    EXPECT_TRUE(app.mutedDuringUpdates);
    // 1000 updates of 3 ms: a frame after each full second, not one per update.
    EXPECT_GE(app.drawCalls.size(), 2u);
    EXPECT_LE(app.drawCalls.size(), 3u);
    app.RunTimedStep(true); // the jump is over: sound comes back
    EXPECT_FALSE(app.IsMuted());
    EXPECT_FALSE(app.demoJumpMuted);
    app.playingDemo = false;
}

} // namespace

#include "graphics/MemoryImage.h"

namespace {

TEST(DebugOverlay, IsDrawnTenPixelsFromTheBottomRightCornerOfTheFrame)
{
    platform::FakeClock clock(5000);
    platform::ScopedClock scoped(clock);
    // Both overlay modes must give the same placement and background.
    for (int mode : {0, 1}) {
        TestApp app;
        Fw::MemoryImage screen(&app);
        // On an all-white screen a black pixel can come only from the overlay, which makes its
        // edges visible.
        std::vector<uint32_t> white(200 * 100, 0xFFFFFFFFu);
        screen.SetPixels(white.data(), 200, 100, false);
        app.widgetManager->screenImage = &screen;
        app.showDebugOverlay = true;
        app.debugOverlayMode = mode;
        app.forceRedraw = true;
        ASSERT_TRUE(app.DrawFrame());
        ASSERT_NE(app.overlayImage, nullptr);
        const int w = app.overlayImage->width;
        const int h = app.overlayImage->height;
        EXPECT_EQ(w, 50);
        const uint32_t* px = screen.GetPixels();
        // Masks off the top byte, so that only the colour is compared.
        auto at = [&](int x, int y) { return px[y * 200 + x] & 0xFFFFFFu; };
        // With a width of 50 the overlay starts at x 140. The pixels at x 139 and at the point
        // just beyond the bottom right corner must still be white.
        const int left = 200 - 10 - w;
        const int top = 100 - 10 - h;
        EXPECT_EQ(at(left, top), 0u) << "black background, mode " << mode;
        EXPECT_EQ(at(left - 1, top), 0xFFFFFFu);
        EXPECT_EQ(at(left + w, top + h), 0xFFFFFFu) << "10-pixel margin";
        int lit = 0;
        for (int y = top; y < top + h; ++y)
            for (int x = left; x < left + w; ++x)
                lit += at(x, y) != 0 ? 1 : 0;
        EXPECT_GT(lit, 10) << "the text shows, mode " << mode;
        // The screen image is declared after the application and so destroyed before it; the
        // manager must not keep a pointer to it.
        app.widgetManager->screenImage = nullptr;
    }
}

} // namespace

namespace {

TEST_F(LoopFixture, NoCatchUpDiscardsTheTimeOwedAfterEachUpdate)
{
    TestApp app;
    app.gameStarted = true;
    RunForMs(app, 300);
    UpdatesUntilNextDraw(app);
    // For the next 500 ms, time still owed after an update is dropped, so the 50 ms stall yields
    // one update instead of five.
    app.noCatchUpMs = 500;
    clock.Advance(50);
    EXPECT_EQ(UpdatesUntilNextDraw(app), 1) << "the stall is not caught up";
    RunForMs(app, 600); // the window runs out with the elapsed time
    EXPECT_EQ(app.noCatchUpMs, 0);
    UpdatesUntilNextDraw(app);
    clock.Advance(50);
    // With the window used up, the same stall is caught up again.
    EXPECT_GE(UpdatesUntilNextDraw(app), 5);
}

TEST_F(LoopFixture, SingleStepRunsOneUpdateAndFrameThenPauses)
{
    TestApp app;
    app.loopPhase = 1;
    app.stepMode = 1;
    // Called without the fixture's Step, so no time has been added: the update comes from the step
    // request, not from elapsed time.
    app.RunLoopStep();
    EXPECT_EQ(app.updateCount, 1);
    EXPECT_EQ(app.frameCalls, 1);
    EXPECT_EQ(app.fractions.back(), 1.0f);
    EXPECT_EQ(app.drawCalls.size(), 1u);
    EXPECT_EQ(app.stepMode, 2);
    const uint32_t before = clock.TickCount();
    for (int i = 0; i < 10; ++i)
        app.RunLoopStep();
    EXPECT_EQ(app.updateCount, 1) << "paused";
    // The test leaves the clock alone in this loop, so the 50 ms can come only from the loop's own
    // sleeping.
    EXPECT_GE(clock.TickCount() - before, 50u) << "the paused loop sleeps a frame time per step";
}

TEST(MainLoopClock, RunsOnAcrossTheWrapOfTheMillisecondTicks)
{
    // Starts 500 ms before the 32-bit counter returns to zero.
    platform::FakeClock clock(0xFFFFFFFFu - 500u);
    platform::ScopedClock scoped(clock);
    TestApp app;
    bool wrapped = false;
    // The wrap must have been seen before the tick value counts, as the clock starts far above
    // 1000. The step bound of 100000 equals ten seconds.
    for (int i = 0; i < 100000 && !(wrapped && clock.TickCount() >= 1000u); ++i) {
        clock.AdvanceMicroseconds(kStepCostUs);
        app.RunLoopStep();
        wrapped = wrapped || clock.TickCount() < 1000u;
    }
    // Half a second before the wrap and a second after it: 150 steps of 10 ms.
    ASSERT_TRUE(wrapped);
    EXPECT_NEAR(app.updateCount, 150, 5);
    // A wrap mistaken for a huge jump in time would show up here as a large remainder.
    EXPECT_LE(app.timeAccumulator, 20.0);
}

} // namespace

#include "graphics/DDInterface.h"

namespace {

TEST_F(LoopFixture, WindowedFramesArePacedToTheRefreshPeriodBySleeping)
{
    PresentRecorder app(clock);
    auto display = std::make_unique<Fw::DDInterface>(&app);
    display->frameDuration = 16;
    app.display = display.get();
    app.isWindowed = true;
    app.waitForVSync = true;
    app.windowedVSyncBySleep = true;
    for (int i = 0; i < 5; ++i) {
        // Stands for 3 ms of drawing, after which the frame has to sleep 13 ms to fill the 16 ms
        // period.
        clock.Advance(3);
        app.forceRedraw = true;
        ASSERT_TRUE(app.DrawFrame());
    }
    for (size_t i = 1; i < app.presentTicks.size(); ++i)
        EXPECT_EQ(app.presentTicks[i] - app.presentTicks[i - 1], 16u) << i;

    app.windowedVSyncBySleep = false; // the display waits for the blank itself
    const uint32_t before = clock.TickCount();
    app.forceRedraw = true;
    app.DrawFrame();
    // Without pacing by sleep, drawing a frame adds no time of its own.
    EXPECT_EQ(clock.TickCount(), before);
    // The display is destroyed before the application, which holds only a plain pointer to it.
    app.display = nullptr;
}

} // namespace
