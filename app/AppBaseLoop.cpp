// The main loop of the application object: message pumping, fixed-step updates with
// catch-up, vsync stepping, drawing and presentation, and the deferred widget deletes.
#include "app/AppBase.h"

#include "app/Widget.h"
#include "app/WidgetManager.h"
#include "graphics/DDInterface.h"
#include "platform/Clock.h"
#include "sound/TrackManager.h"

#include <algorithm>
#include <cmath>

namespace Fw {

namespace {

// Keeps the nesting depth of loop steps for the deferred deletes.
class LoopDepthScope {
public:
    explicit LoopDepthScope(int& depth) : m_depth(depth) { ++m_depth; }
    ~LoopDepthScope() { --m_depth; }
    LoopDepthScope(const LoopDepthScope&) = delete;
    LoopDepthScope& operator=(const LoopDepthScope&) = delete;

private:
    int& m_depth;
};

// Playback has nothing left to apply: the update count can never move on (a damaged demo may
// end anywhere, before its loading-done event too).
bool DemoUsedUp(const AppBase& app)
{
    return app.playingDemo && app.demoHeaderPending && app.demoBuffer.BitsLeft() == 0 &&
           app.updateCount == app.demoNextUpdate;
}

} // namespace

void AppBase::RunMainLoop()
{
    while (!shuttingDown) {
        leaveLoop = false;
        RunUntilUpdated();
    }
}

bool AppBase::RunUntilUpdated()
{
    for (;;) {
        bool updated = false;
        if (!RunLoopStep(&updated))
            return false;
        if (updated)
            return true;
    }
}

bool AppBase::RunLoopStep(bool* updated)
{
    if (updated)
        *updated = false;
    if (leaveLoop)
        return false;
    if (loopPhase == 3)
        loopPhase = 0;
    LoopDepthScope depth(loopDepth);

    if (loopPhase == 0) {
        PumpWindowMessages();
        ProcessDemoPlayback();
        ProcessDeferredMessage();
        if (messageQueue.empty())
            loopPhase = 1;
        return true;
    }

    switch (stepMode) {
    case 0: {
        const int before = updateCount;
        RunTimedStep(true);
        if (updated)
            *updated = updateCount != before;
        break;
    }
    case 1:
        stepMode = 2;
        Update();
        UpdateFrac(1.0f);
        DrawFrame();
        break;
    default:
        platform::Sleep(uint32_t(frameTimeMs));
        loopPhase = 3;
        break;
    }
    return true;
}

bool AppBase::RunTimedStep(bool allowSleep)
{
    if (shutdownRequested)
        Shutdown();
    const FrameTiming timing = CurrentFrameTiming();
    if (playingDemo && RunDemoJump(timing))
        return true;
    if (demoPaused || speedFactor <= 0.0) {
        ProcessDeferredDeletes();
        return true;
    }

    const uint32_t now = platform::GetTickCount();
    uint32_t slept = 0;
    if (!timing.vsync)
        UpdateTimeAccumulator();
    TimedAction action = NextTimedAction(timing);
    if (action.kind == TimedAction::Update) {
        WatchUpdateRate(now);
        if (Update()) {
            loopPhase = 2;
            updatedSinceDraw = true;
        } else if (DemoUsedUp(*this) || (demoLoadingDone && !gameStarted)) {
            // Nothing will change any more, or not before the application's own loading ends
            // (which, without a loading thread, never comes): wait a step per turn, still
            // pumping messages, so the window can be closed and no core is kept busy.
            timeAccumulator = 0.0;
            action = DrawOrWait(timing);
        } else {
            // Held back until the message phase plays the due event: let it run next.
            loopPhase = 3;
            updatedSinceDraw = true;
        }
    }
    switch (action.kind) {
    case TimedAction::Update:
        break;
    case TimedAction::CatchUp:
        RunCatchUpUpdates(timing);
        break;
    case TimedAction::Draw:
        DrawFrame();
        break;
    case TimedAction::Sleep:
        if (!allowSleep)
            return false;
        ++sleepCount;
        platform::Sleep(uint32_t(action.sleepMs));
        slept = uint32_t(action.sleepMs);
        break;
    case TimedAction::Wait:
        break;
    }
    if (loadingThrottle && !ThrottleForLoading(now, slept, allowSleep))
        return false;
    ProcessDeferredDeletes();
    return true;
}

AppBase::FrameTiming AppBase::CurrentFrameTiming() const
{
    FrameTiming t;
    t.vsync = !playingDemo && vsyncStepping && !lastDrawSkipped && !vsyncSteppingFailed &&
              (!isWindowed || (waitForVSync && !windowedVSyncBySleep));
    if (vsyncStepping) {
        t.step = 1000.0 / refreshRate / speedFactor;
        t.multiplier = double(float(1000.0 / (double(frameTimeMs) * refreshRate)));
    } else {
        t.step = frameTimeMs / speedFactor;
    }
    return t;
}

AppBase::TimedAction AppBase::NextTimedAction(const FrameTiming& timing)
{
    if (loopPhase == 2)
        return {TimedAction::CatchUp};
    if (loopPhase != 1)
        return DrawOrWait(timing);
    ++updatesInRow;
    // Up to ceil(10 x speed) updates run between two draws; the counter already holds this
    // one, so the limit is passed only by the update after the last allowed one.
    if (updatesInRow > int(std::ceil(speedFactor * 10.0)) && gameStarted)
        return DrawOrWait(timing); // enough catching up: a frame comes first
    const bool due = timing.vsync ? !updatedSinceDraw || timeAccumulator >= double(int(0.75 * timing.step))
                                  : timeAccumulator >= timing.step;
    return due ? TimedAction{TimedAction::Update} : DrawOrWait(timing);
}

AppBase::TimedAction AppBase::DrawOrWait(const FrameTiming& timing)
{
    loopPhase = 3;
    updatesInRow = 0;
    if (updatedSinceDraw)
        return {TimedAction::Draw};
    const int ms = int(timing.step - timeAccumulator);
    if (ms > 0)
        return {TimedAction::Sleep, ms};
    return {TimedAction::Wait};
}

bool AppBase::RunDemoJump(const FrameTiming& timing)
{
    if (!DemoUsedUp(*this) && (updateCount < demoJumpTarget || demoFastForward)) {
        if (!demoJumpMuted && !demoStepDraw) {
            Mute(true);
            demoJumpMuted = true;
        }
        if (!demoLastShownTaken) {
            demoLastShownTick = platform::GetTickCount();
            demoLastShownTaken = true;
        }
        while (updateCount < demoJumpTarget || demoFastForward) {
            const int before = updateCount;
            lastTimeSample = platform::GetTickCount();
            timeAccumulator = 0.0;
            if (Update())
                RunCarriedUpdates(timing);
            // An event not yet applied holds the updates back: the message phase plays it.
            if (updateCount == before) {
                loopPhase = 3;
                return true;
            }
            const uint32_t now = platform::GetTickCount();
            if (now - demoLastShownTick >= 1000 || demoStepDraw) {
                demoStepDraw = false;
                demoLastShownTick = now;
                DrawFrame();
                return true;
            }
        }
    }
    if (demoJumpMuted) {
        Unmute(true);
        demoJumpMuted = false;
    }
    return false;
}

void AppBase::RunCarriedUpdates(const FrameTiming& timing)
{
    updateRemainder += timing.multiplier - 1.0;
    ProcessDeferredDeletes();
    while (updateRemainder >= 1.0) {
        ProcessDemoPlayback();
        if (!Update())
            break;
        ProcessDeferredDeletes();
        updateRemainder -= 1.0;
    }
    UpdateFrac(float(timing.multiplier));
    ProcessDeferredDeletes();
}

void AppBase::RunCatchUpUpdates(const FrameTiming& timing)
{
    loopPhase = 3;
    updateRemainder += timing.multiplier - 1.0;
    ProcessDeferredDeletes();
    while (updateRemainder >= 1.0) {
        ProcessDemoPlayback();
        ++updatesInRow;
        if (!Update())
            break;
        ProcessDeferredDeletes();
        updateRemainder -= 1.0;
    }
    UpdateFrac(float(timing.multiplier));
    ProcessDeferredDeletes();
    timeAccumulator -= timing.step;
    if (timing.vsync)
        timeAccumulator = std::max(0.0, timeAccumulator - double(0.2f));
    if (noCatchUpMs > 0)
        timeAccumulator = 0.0;
}

void AppBase::WatchUpdateRate(uint32_t now)
{
    if (playingDemo || speedFactor != 1.0)
        return;
    ++fastSecondUpdates;
    if (fastSecondUpdates >= (frameTimeMs + 999) / frameTimeMs) {
        if (now - fastSecondCheckTick > 800)
            fastSecondStrikes = 0;
        else if (++fastSecondStrikes >= 3)
            vsyncSteppingFailed = true;
        fastSecondCheckTick = now;
        fastSecondUpdates = 0;
    }
}

bool AppBase::ThrottleForLoading(uint32_t stepStart, uint32_t slept, bool allowSleep)
{
    int t = 2 * int(platform::GetTickCount() - slept - stepStart) - int(slept);
    if (t > 250)
        t = 250;
    if (t >= 0) {
        if (!allowSleep)
            return false;
        platform::Sleep(uint32_t(t));
    }
    return true;
}

void AppBase::UpdateTimeAccumulator()
{
    const uint32_t now = platform::GetTickCount();
    if (!timeSampled) {
        timeSampled = true;
        lastTimeSample = now;
        return;
    }
    const uint32_t elapsed = now - lastTimeSample;
    timeAccumulator = std::min(timeAccumulator + double(elapsed), 200.0);
    lastTimeSample = now;
    if (noCatchUpMs > 0) {
        noCatchUpMs -= int(elapsed);
        if (noCatchUpMs < 1)
            noCatchUpMs = 0;
    }
}

bool AppBase::Update()
{
    if (idlePaused)
        return false;
    if (playingDemo) {
        if (loadingDone && !gameStarted && demoLoadingDone) {
            gameStarted = true;
            loadingThrottle = false;
            StartGame();
        }
        if (gameStarted != demoLoadingDone || updateCount == demoNextUpdate)
            return false;
    } else if (loadingDone && !gameStarted) {
        gameStarted = true;
        loadingThrottle = false;
        StartGame();
        if (recordingDemo)
            RecordDemoLoadingDone();
    }
    UpdateManagers();
    return true;
}

void AppBase::UpdateManagers()
{
    ++updateCount;
    if (!minimized)
        widgetManager->UpdateFrame();
    musicTracks->UpdateMusic();
    ambienceTracks->UpdateAmbient();
    CleanSharedImages();
}

void AppBase::UpdateFrac(float fraction)
{
    OnFrame();
    if (vsyncStepping && !minimized)
        widgetManager->UpdatePartialStep(fraction);
}

bool AppBase::DrawFrame()
{
    if (displayLost) {
        Redraw(nullptr);
        updatedSinceDraw = false;
        lastDrawSkipped = true;
        return false;
    }
    if (showDebugOverlay)
        RefreshDebugOverlay();
    // The idle pause follows the system's screen-saver settings, which this system does not
    // offer to programs; it therefore never starts here, and is only honoured when set.
    const uint32_t start = platform::GetTickCount();
    if (idlePaused) {
        updatedSinceDraw = false;
        lastDrawSkipped = true;
        return false;
    }

    drawing = true;
    const bool drew = widgetManager->DrawScreen();
    drawing = false;
    const uint32_t drawn = platform::GetTickCount();

    const bool wantPresent = drew || drawn - lastPresentTick >= 1000 || forceRedraw;
    const bool tooEarly = int32_t(drawn - nextDrawTick) < 0;
    if (!wantPresent || tooEarly) {
        updatedSinceDraw = false;
        lastDrawSkipped = true;
        return false;
    }

    ++drawCount;
    lastDrawSkipped = false;
    totalDrawTime += int(drawn - start);
    if (showDebugOverlay)
        DrawDebugOverlay();
    if (isWindowed && waitForVSync && windowedVSyncBySleep && display) {
        // A window cannot wait for the vertical blank: frames are paced by sleeping out
        // the rest of the display's refresh period.
        const uint32_t since = platform::GetTickCount() - lastPresentTick;
        if (display->frameDuration > 0 && since < uint32_t(display->frameDuration))
            platform::Sleep(uint32_t(display->frameDuration) - since);
    }

    const uint32_t presentStart = platform::GetTickCount();
    lastPresentTick = presentStart;
    Redraw(nullptr);
    UpdateTimeAccumulator();
    const uint32_t presentEnd = platform::GetTickCount();
    lastBlitMs = int(presentEnd - presentStart);
    if (loadingStarted && !loadingDone) {
        // Gives the loading thread room: frames at least 50 ms apart.
        nextDrawTick += uint32_t(std::max(int(presentEnd - start), 15) + 35);
        if (int32_t(nextDrawTick - presentEnd) <= 0)
            nextDrawTick = presentEnd;
    } else {
        nextDrawTick = presentEnd;
    }
    updatedSinceDraw = false;
    forceRedraw = false;
    return true;
}

void AppBase::DeferWidgetDelete(Widget* widget)
{
    deferredDeletes.emplace_back(loopDepth, widget);
}

void AppBase::ProcessDeferredDeletes()
{
    for (auto it = deferredDeletes.begin(); it != deferredDeletes.end();) {
        if (it->first >= loopDepth) {
            Widget* widget = it->second;
            it = deferredDeletes.erase(it);
            // A widget still in the tree would leave the tree and the manager pointing at
            // freed memory: it leaves first.
            if (widget->parent)
                widget->parent->RemoveChild(widget);
            delete widget;
        } else {
            ++it;
        }
    }
}

} // namespace Fw
