// The window procedure of the main window and the deferred input queue: a few messages are
// handled at once, input and window-state messages are queued and handed to the widget
// manager one per loop step. Also the focus evaluation with its automatic mute, the
// screen-saver input filter, the cursor thread, cursors and the clipboard.
#include "app/AppBase.h"

#include "base/Utils.h"
#include "app/WindowProcState.h"
#include "graphics/DDInterface.h"
#include "app/Widget.h"
#include "app/WidgetManager.h"
#include "platform/Clock.h"
#include "platform/CodePage.h"
#include "platform/Log.h"
#include "platform/SingleInstance.h"
#include "platform/window/WindowSystem.h"
#include "sound/SoundEngine.h"

#include <chrono>
#include <thread>

namespace Fw {

using namespace platform;

namespace {

// The game clock in seconds: the performance counter, which keeps running while the game is
// paused. The sound engine stamps its activation time with it.
float ClockTimeSeconds()
{
    // Both counts are widened to double before the division: an integer division would drop the
    // fraction of a second, and a float one would lose the low digits of a large counter.
    return float(double(QueryPerformanceCounter()) / double(QueryPerformanceFrequency()));
}

// Tick of the last monitor power command; the screen-saver filter ignores input right after.
std::atomic<uint32_t> monitorPowerTick{0};

// The screen-saver filter's own state.
struct ScreenSaverState {
    // Only compared with the asking object, never dereferenced; a mismatch makes the filter start
    // afresh.
    const AppBase* owner = nullptr; // the state belongs to one application object
    // Set just before the filter posts its own WM_CLOSE. From then on the filter lets every
    // message through, so that close reaches the normal path.
    bool closing = false;
    bool created = false;
    Point pointer;
    // Counts changes of the pointer position, not WM_MOUSEMOVE messages, which can also arrive
    // without any motion.
    int moves = 0;
};
ScreenSaverState gSaver;

// The message the screen-saver filter is looking at, and its answer when it handles it.
struct FilterInput {
    // WindowProc fills this right before it calls ScreenSaverInputFilter, which takes no arguments
    // and copies what it needs into locals first.
    WindowHandle window = nullptr;
    uint32_t message = 0;
    uintptr_t wparam = 0;
    intptr_t lparam = 0;
};
FilterInput gFilterInput;
intptr_t gSaverResult = 0;

platform::Window* AsPlatformWindow(WindowHandle h) { return static_cast<platform::Window*>(h); }

// These messages go through messageQueue and are acted on later in ProcessDeferredMessage. A new
// entry needs a case there as well, or it is queued and then ignored.
bool IsQueuedMessage(uint32_t m)
{
    switch (m) {
    case WM_MOVE:
    case WM_SIZE:
    case WM_CLOSE:
    case WM_SYSCOLORCHANGE:
    case WM_DISPLAYCHANGE:
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
    case WM_TIMER:
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_MOUSEWHEEL:
        return true;
    default:
        return false;
    }
}

// The range runs from 0x200 to 0x208. The wheel message lies above it and has its own case in
// ProcessDeferredMessage.
bool IsMouseMessage(uint32_t m) { return m >= WM_MOUSEMOVE && m <= WM_MBUTTONUP && m != WM_MBUTTONDBLCLK; }

// Only one system colour or display change needs to wait in the queue.
bool IsSettingsChange(uint32_t m) { return m == WM_SYSCOLORCHANGE || m == WM_DISPLAYCHANGE; }

} // namespace

namespace {

void HandleMouseMessage(AppBase& app, const QueuedMessage& q)
{
    WidgetManager* widgetManager = app.widgetManager;
    WindowSystem& ws = WindowSystem::Current();
    // The coordinates are signed 16-bit halves: with the mouse captured, a pointer left of the
    // client area arrives as 0xFFFB, which must be read as -5 and not 65531.
    int x = SignedLo(uintptr_t(q.lparam));
    int y = SignedHi(uintptr_t(q.lparam));
    widgetManager->TranslateMousePosition(&x, &y);
    // Takes the tick of the last timer message rather than the current time, so idle times are
    // only as fine as the timer.
    app.lastInputTick = app.lastTimerTick;
    // Clicks and releases are reported as a move first, so the widget manager knows the new
    // position before it gets the button.
    widgetManager->MouseMove(x, y);
    if (!app.mouseInWindow) {
        app.mouseInWindow = true;
        app.RecordDemoCommand(kDemoMouseEntered);
        app.OnSetCursor();
    }
    app.OnMouseMessage(q);
    // Releases the capture once the last held button goes up.
    auto releaseUnlessOthers = [&](int bit) {
        // This runs before MouseUp, so the button going up may still be in heldButtons and is
        // masked out. With left and right held, releasing left leaves the right bit set and the
        // capture stays.
        if ((widgetManager->heldButtons & ~bit) == 0)
            ws.ReleaseCapture();
    };
    auto capture = [&] { ws.SetCapture(AsPlatformWindow(q.hwnd)); };
    // The last argument tells button and click count in one number: 1 and 2 are a left single and
    // double click, -1 and -2 the same for the right button, 3 is the middle button.
    switch (q.message) {
    case WM_LBUTTONDOWN: capture(); widgetManager->MouseDown(x, y, 1); break;
    case WM_LBUTTONDBLCLK: capture(); widgetManager->MouseDown(x, y, 2); break;
    case WM_RBUTTONDOWN: capture(); widgetManager->MouseDown(x, y, -1); break;
    case WM_RBUTTONDBLCLK: capture(); widgetManager->MouseDown(x, y, -2); break;
    case WM_MBUTTONDOWN: capture(); widgetManager->MouseDown(x, y, 3); break;
    case WM_LBUTTONUP:
        releaseUnlessOthers(WidgetManager::kLeftButton);
        widgetManager->MouseUp(x, y, 1);
        break;
    case WM_RBUTTONUP:
        releaseUnlessOthers(WidgetManager::kRightButton);
        widgetManager->MouseUp(x, y, -1);
        break;
    case WM_MBUTTONUP:
        releaseUnlessOthers(WidgetManager::kMiddleButton);
        widgetManager->MouseUp(x, y, 3);
        break;
    default: break;
    }
}

void HandleTimerTick(AppBase& app)
{
    WidgetManager* widgetManager = app.widgetManager;
    const uint32_t now = GetTickCount();
    // A gap of more than 500 ms between ticks restarts activeSinceTick, so it marks the begin of
    // the latest unbroken run of ticks. The unsigned subtraction stays right when the tick count
    // wraps.
    if (now - app.lastTimerTick > 500)
        app.activeSinceTick = now;
    app.lastTimerTick = now;

    // Judged only after 5 seconds of unbroken ticks. More than 8 seconds after the request, an
    // inactive program means that the page was opened; more than 12 seconds after it, a program
    // that is still active means failure. An active program at 10 seconds keeps waiting.
    if (app.urlOpenPending && now - app.activeSinceTick > 5000) {
        const uint32_t d = now - app.urlOpenTick;
        if (d > 8000 && !app.active)
            app.OnUrlOpened(app.pendingUrl);
        else if (d > 12000 && app.active)
            app.OnUrlOpenFailed(app.pendingUrl);
    }

    // Pointer watch: inside when the main window is under the pointer and the pointer lies
    // within the area the display presents on (right and bottom edges excluded).
    WindowSystem& ws = WindowSystem::Current();
    platform::Window* main = AsPlatformWindow(app.hwnd);
    if (!ws.IsWindow(main))
        return;
    const Point screen = ws.CursorPosition();
    const Point c = main->ScreenToClient(screen);
    const WinRect area = main->ClientRect();
    const bool inside = ws.WindowFromPoint(screen) == main && c.x >= 0 && c.y >= 0 && c.x < area.Width() &&
                        c.y < area.Height();
    // Only a change goes further, so a demo gets one command per crossing and not one per tick.
    if (inside == app.mouseInWindow)
        return;
    app.RecordDemoCommand(inside ? kDemoMouseEntered : kDemoMouseLeft);
    // Only leaving needs work in the widgets: no more mouse messages may come to tell them. After
    // entering, the next mouse message reports the position through MouseMove.
    if (!inside) {
        int x = c.x, y = c.y;
        widgetManager->TranslateMousePosition(&x, &y);
        widgetManager->mouseIn = false;
        if (widgetManager->overWidget)
            widgetManager->MouseExit();
    }
    app.mouseInWindow = inside;
    app.OnSetCursor();
}

} // namespace

// Clears the closing flag and the move count, so a filter that has already fired works again.
// Setting the owner here keeps the first message from resetting it a second time.
void ResetScreenSaverFilter(const AppBase* owner)
{
    gSaver = ScreenSaverState();
    gSaver.owner = owner;
}

namespace {

// One message as the window procedure received it.
struct WindowMessage {
    WindowHandle window;
    platform::Window* w;
    uint32_t message;
    uintptr_t wparam;
    intptr_t lparam;
    bool attached; // the window is linked to the application object
    intptr_t Default() const { return WindowSystem::Current().DefWindowProc(w, message, wparam, lparam); }
};

// ---- messages handled at once, never queued ----

intptr_t OnDestroy(AppBase&, const WindowMessage& m)
{
    // The id is read only while the window system still knows the window; otherwise 0 is logged.
    DebugOut("DESTROYED HWND: %d\r\n", WindowSystem::Current().IsWindow(m.w) ? m.w->Id() : 0);
    return m.Default();
}

intptr_t OnEnable(AppBase& app, const WindowMessage& m)
{
    if (m.attached)
        app.windowDisabled = m.wparam == 0;
    return m.Default();
}

intptr_t OnPaint(AppBase& app, const WindowMessage& m)
{
    if (!(m.attached && app.initialized && !app.hidden))
        return m.Default();
    // Validated even when nothing is drawn: an area left invalid would bring WM_PAINT again and
    // again. Outside the main loop the request is therefore dropped.
    m.w->Validate();
    if (app.inMainLoop)
        app.Redraw(nullptr);
    return 0;
}

// Answering 0 refuses to restore the minimized window.
intptr_t OnQueryOpen(AppBase& app, const WindowMessage& m)
{
    if (m.attached && !app.AllowsRestoreFromIcon())
        return 0;
    return m.Default();
}

// A nonzero answer says that the background is done, so the system does not fill it before the
// program draws and the window does not flicker.
intptr_t OnEraseBackground(AppBase&, const WindowMessage&) { return 1; }

// Shuts down inside the message instead of through the queue, because the process may be ended as
// soon as this has been answered.
intptr_t OnEndSession(AppBase& app, const WindowMessage& m)
{
    if (m.attached)
        app.Shutdown();
    return m.Default();
}

intptr_t OnActivateApp(AppBase& app, const WindowMessage& m)
{
    if (!m.attached)
        return m.Default();
    // During playback the active flag keeps its value, and messages to other windows do not touch
    // it. The sound engine and OnAppActivate are told in both cases. UpdateFocusState later
    // derives the focus from this flag.
    if (!app.playingDemo && m.window == app.hwnd)
        app.active = m.wparam != 0;
    SndNotifyActivation(LoWord(m.wparam) != 0, ClockTimeSeconds());
    app.OnAppActivate(m.wparam != 0);
    DebugOut("WM_ACTIVATEAPP = %d %d\n", int(m.wparam), int(m.lparam));
    return 0;
}

intptr_t OnSetCursorMessage(AppBase& app, const WindowMessage& m)
{
    if (m.attached && !app.hidden)
        app.OnSetCursor();
    // A nonzero answer ends the cursor handling; the default procedure could put the class cursor
    // back.
    return 1;
}

intptr_t OnHitTest(AppBase& app, const WindowMessage& m)
{
    if (m.attached)
        app.OnNonClientHitTest();
    return m.Default();
}

intptr_t OnNonClientButtonDown(AppBase& app, const WindowMessage& m)
{
    // The default procedure comes first because it runs its own loop while the title bar is
    // dragged and returns only when that ends. The timing is reset afterwards, so the reset covers
    // the whole drag.
    const intptr_t r = m.Default();
    if (m.attached)
        app.ResetFrameTiming();
    return r;
}

intptr_t OnSysChar(AppBase& app, const WindowMessage& m)
{
    if (m.attached && app.SwallowsSysChar(int(m.wparam)))
        return 0;
    return m.Default();
}

intptr_t OnSysCommand(AppBase& app, const WindowMessage& m)
{
    if (!m.attached)
        return m.Default();
    // The system uses the low four bits for itself: dragging the title bar sends 0xF012, which
    // becomes 0xF010, SC_MOVE.
    const uintptr_t command = m.wparam & 0xFFF0;
    if (command == SC_MONITORPOWER) {
        // Stored even when the command is refused below, so the screen-saver filter has its quiet
        // second either way.
        monitorPowerTick = GetTickCount();
        if (!(app.allowMonitorPowerOff && app.gameStarted))
            return 0;
    } else if (command == SC_SCREENSAVE) {
        // The screen saver may start only over a running game in a window; in full screen, or
        // before the game has started, the command ends here.
        if (!(app.gameStarted && app.isWindowed))
            return 0;
    } else {
        app.OnSystemCommand();
    }
    return m.Default();
}

intptr_t OnMenuChar(AppBase&, const WindowMessage&) { return 0x10000; } // close the menu, no beep

using MessageHandler = intptr_t (*)(AppBase& app, const WindowMessage& m);

// Searched before IsQueuedMessage is asked, so a message listed here never reaches the queue.
const struct {
    uint32_t message;
    MessageHandler handler;
} kImmediateHandlers[] = {
    {WM_DESTROY, &OnDestroy},
    {WM_ENABLE, &OnEnable},
    {WM_PAINT, &OnPaint},
    {WM_QUERYOPEN, &OnQueryOpen},
    {WM_ERASEBKGND, &OnEraseBackground},
    {WM_ENDSESSION, &OnEndSession},
    {WM_ACTIVATEAPP, &OnActivateApp},
    {WM_SETCURSOR, &OnSetCursorMessage},
    {WM_NCHITTEST, &OnHitTest},
    {WM_NCLBUTTONDOWN, &OnNonClientButtonDown},
    {WM_SYSCHAR, &OnSysChar},
    {WM_SYSCOMMAND, &OnSysCommand},
    {WM_MENUCHAR, &OnMenuChar},
};

MessageHandler ImmediateHandler(uint32_t message)
{
    for (const auto& entry : kImmediateHandlers)
        if (entry.message == message)
            return entry.handler;
    return nullptr;
}

// ---- input and window events, queued for the loop ----

// Keeps the Ctrl and Alt state and offers key presses to the program first; true when it
// took the key.
bool TakesRawKey(AppBase& app, const WindowMessage& m)
{
    const uint32_t msg = m.message;
    if (msg != WM_KEYDOWN && msg != WM_SYSKEYDOWN && msg != WM_KEYUP && msg != WM_SYSKEYUP)
        return false;
    const bool down = msg == WM_KEYDOWN || msg == WM_SYSKEYDOWN;
    // The state is updated before the key is offered, so a press of Ctrl itself is reported with
    // ctrlDown already true.
    if (int(m.wparam) == VK_CONTROL)
        app.ctrlDown = down;
    if (int(m.wparam) == VK_MENU)
        app.altDown = down;
    // Releases are never offered: after a press that the program took, the release still goes to
    // the queue and the widgets.
    return down && app.OnRawKeyDown(int(m.wparam), app.ctrlDown, app.altDown);
}

// Nothing follows a close; timer ticks and settings changes wait in the queue once.
bool DropsFromQueue(const std::deque<QueuedMessage>& queue, uint32_t message)
{
    if (queue.empty())
        return false;
    // Looking at the last entry is enough to find a close, since nothing is queued behind one.
    const uint32_t last = queue.back().message;
    if (last == WM_CLOSE)
        return true;
    // Only neighbouring ticks merge. With a tick, a mouse move and another tick, both ticks stay,
    // so the move keeps its place between them.
    if (message == WM_TIMER && last == WM_TIMER)
        return true;
    if (IsSettingsChange(message))
        for (const QueuedMessage& q : queue)
            if (IsSettingsChange(q.message))
                return true;
    return false;
}

// What the window system gets back for a message that was queued.
intptr_t AnswerQueued(AppBase& app, const WindowMessage& m)
{
    switch (m.message) {
    case WM_SIZE:
        // minimizedNow follows the window at once, while minimized changes only when the queued
        // WM_SIZE is processed.
        app.minimizedNow = m.wparam == SIZE_MINIMIZED;
        return m.Default();
    case WM_SYSKEYDOWN:
        // The other system keys stop here, so that the default procedure does not act on them; the
        // queued copy still reaches the widgets.
        return int(m.wparam) == VK_F4 ? m.Default() : 0; // Alt+F4 still closes
    case WM_CLOSE:
        // Called on receipt, even if the queue dropped the message. The 0 keeps the default
        // procedure from destroying the window; the shutdown itself follows in
        // ProcessDeferredMessage.
        app.OnWindowClose();
        return 0;
    default:
        return m.Default();
    }
}

} // namespace

intptr_t AppBase::WindowProc(WindowHandle window, uint32_t message, uintptr_t wparam, intptr_t lparam)
{
    if (screenSaverMode) {
        gFilterInput = {window, message, wparam, lparam};
        gSaverResult = 0;
        // When the filter answers false the message takes the normal path below, even if it has
        // just ended the screen saver.
        if (ScreenSaverInputFilter())
            return gSaverResult;
    }
    WindowSystem& ws = WindowSystem::Current();
    platform::Window* w = AsPlatformWindow(window);
    // Messages before the window is linked to the object (or after) get the defaults.
    const WindowMessage m{window, w, message, wparam, lparam, ws.IsWindow(w) && w->UserData() == this};

    // These handlers also run for windows that are not linked to the object, so each one that
    // touches the application state has to test m.attached itself.
    if (MessageHandler handler = ImmediateHandler(message))
        return handler(*this, m);
    if (m.attached && notifyMessage != 0 && message == notifyMessage && window == hwnd) {
        OnInstanceNotify(wparam, lparam);
        return 0;
    }
    // While a system popup is shown, input goes to the default procedure and is not queued, so the
    // widgets do not react to it.
    if (!IsQueuedMessage(message) || !m.attached || systemPopupShown)
        return m.Default();
    if (TakesRawKey(*this, m))
        return 0;
    // Playback keys are handled right here, because ProcessDeferredMessage ignores live keys while
    // a demo plays.
    if (playingDemo && message == WM_KEYDOWN)
        HandleDebugKey(int(wparam));
    if (playingDemo && message == WM_CHAR)
        HandleDemoControlChar(int(wparam));
    if (!DropsFromQueue(messageQueue, message))
        messageQueue.push_back({window, message, wparam, lparam});
    return AnswerQueued(*this, m);
}

void AppBase::PumpWindowMessages()
{
    // Messages of a second instance arrive through the single-instance guard.
    uint32_t wparam = 0;
    uint32_t lparam = 0;
    // shuttingDown is tested before each message, since handling the previous one may have started
    // the shutdown.
    while (!shuttingDown && instanceMutex && instanceMutex->Poll(&wparam, &lparam))
        OnInstanceNotify(wparam, intptr_t(lparam));
    WindowSystem& ws = WindowSystem::Current();
    Msg m;
    while (!shuttingDown && ws.PeekMessage(m)) {
        // Makes the WM_CHAR messages out of key presses; without it KeyChar would get no typed
        // text.
        ws.TranslateMessage(m);
        ws.DispatchMessage(m);
    }
}

// Handles one message and tells whether more are waiting. False therefore means either an empty
// queue or that the last message was just handled.
bool AppBase::ProcessDeferredMessage()
{
    if (messageQueue.empty())
        return false;
    // Copied and removed before it is handled, so a handler that leads back here gets the next
    // message and not this one again.
    const QueuedMessage q = messageQueue.front();
    messageQueue.pop_front();
    WindowSystem& ws = WindowSystem::Current();
    platform::Window* main = AsPlatformWindow(hwnd);
    const bool toMain = q.hwnd == hwnd && ws.IsWindow(main);
    RecordDemoMessage(q);

    // During playback live messages are still taken out of the queue but have no effect, apart
    // from a close of the main window below.
    if (!playingDemo) {
        switch (q.message) {
        case WM_MOVE:
            if (toMain) {
                // The cursor thread subtracts this origin from the screen position to get client
                // coordinates, so it has to follow each move.
                const Point o = main->ClientOrigin();
                windowClientX = o.x;
                windowClientY = o.y;
            }
            if (toMain && isWindowed) {
                const WindowPlacement p = main->Placement();
                // Only a window in its normal state updates the preferred position; a minimized or
                // maximized one leaves the last values alone.
                if (p.showCmd == SW_SHOWNORMAL) {
                    preferredX = p.normalPosition.left;
                    preferredY = p.normalPosition.top;
                }
            }
            break;
        case WM_SIZE:
            if (toMain && !shuttingDown) {
                const bool nowMinimized = q.wparam == SIZE_MINIMIZED;
                // minimized has to change before UpdateFocusState below, which reads it. Repeated
                // sizes in the same state neither mute nor redraw again.
                if (nowMinimized != minimized) {
                    minimized = nowMinimized;
                    if (minimized) {
                        if (autoMute)
                            Mute(true);
                    } else {
                        if (autoMute)
                            Unmute(true);
                        widgetManager->InvalidateAll();
                    }
                }
                UpdateFocusState();
                // Maximizing the window means switching to full screen.
                if (q.wparam == SIZE_MAXIMIZED)
                    SetWindowedMode(false);
            }
            break;
        case WM_SYSCOLORCHANGE:
        case WM_DISPLAYCHANGE:
            widgetManager->SystemSettingsChangedAll();
            widgetManager->InvalidateAll();
            break;
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            lastInputTick = lastTimerTick;
            // Alt+Enter switches the screen mode. When the mode is forced either way, Enter goes
            // to the widgets like other keys.
            if (q.message == WM_SYSKEYDOWN && int(q.wparam) == VK_RETURN && !forcedFullScreen && !forcedWindowed)
                ToggleFullScreen();
            else
                widgetManager->KeyDown(int(q.wparam));
            break;
        case WM_KEYUP:
        case WM_SYSKEYUP:
            lastInputTick = lastTimerTick;
            widgetManager->KeyUp(int(q.wparam));
            break;
        case WM_CHAR:
            lastInputTick = lastTimerTick;
            widgetManager->KeyChar(char(uint8_t(q.wparam)));
            break;
        case WM_TIMER:
            if (!hidden && inMainLoop)
                HandleTimerTick(*this);
            break;
        case WM_MOUSEWHEEL:
            // The high word is a signed distance in units of 120 per notch: 120 gives 1, -240
            // gives -2, and 60 gives 0 by integer division.
            widgetManager->MouseWheel(int(int8_t(SignedHi(q.wparam) / WHEEL_DELTA)));
            break;
        default:
            if (IsMouseMessage(q.message) && !hidden)
                HandleMouseMessage(*this, q);
            break;
        }
    }
    if (q.message == WM_CLOSE && toMain) {
        closedByWindow = true;
        Shutdown();
    }
    return !messageQueue.empty();
}

// Focus means active and not minimized. Callers may call this freely after changing either one, as
// nothing happens unless the result differs from hasFocus.
void AppBase::UpdateFocusState()
{
    const bool focus = active && !minimized;
    if (focus == hasFocus)
        return;
    // Stored before the callbacks, so that a nested call finds no change and returns.
    hasFocus = focus;
    if (focus) {
        if (autoMute)
            Unmute(true);
        widgetManager->appHasFocus = true;
        if (widgetManager->focusWidget)
            widgetManager->focusWidget->GotFocus();
        OnFocusGained();
    } else {
        if (autoMute)
            Mute(true);
        widgetManager->LostFocus();
        OnFocusLost();
        // With the focus gone, the release of a held button may go to another window. The capture
        // is given up first, then FlushMouseUps deals with the buttons that were down.
        WindowSystem::Current().ReleaseCapture();
        widgetManager->FlushMouseUps();
    }
}

// Ctrl and Alt are tracked from key messages alone, so a release that another window received
// would leave them stuck as down.
void AppBase::ClearKeyStates()
{
    for (bool& down : widgetManager->keyDown)
        down = false;
    ctrlDown = false;
    altDown = false;
}

bool AppBase::SwallowsSysChar(int ch)
{
    // 13 is Enter: the Alt+Enter that switches the screen mode also produces a system character,
    // which would make the default procedure beep.
    return ch == 13 || ch == 'r' || ch == 'R';
}

// True means that the message is used up and gSaverResult is its answer; false passes it on. Input
// that ends the screen saver is also passed on, after a WM_CLOSE has been posted.
bool AppBase::ScreenSaverInputFilter()
{
    const WindowHandle window = gFilterInput.window;
    const uint32_t message = gFilterInput.message;
    const uintptr_t wparam = gFilterInput.wparam;
    if (gSaver.owner != this)
        ResetScreenSaverFilter(this);
    if (gSaver.closing)
        return false;
    WindowSystem& ws = WindowSystem::Current();
    bool end = false;
    switch (message) {
    case WM_CREATE:
        // The first window fixes the starting position of the pointer, so that later moves are
        // measured against it.
        if (!gSaver.created) {
            gSaver.created = true;
            gSaver.pointer = ws.CursorPosition();
        }
        return false;
    case WM_ACTIVATE:
    case WM_NCACTIVATE:
    case WM_ACTIVATEAPP:
        if (message == WM_ACTIVATEAPP) {
            SndNotifyActivation(LoWord(wparam) != 0, ClockTimeSeconds());
            OnAppActivate(wparam != 0);
        }
        // Becoming active is no reason to end; only losing the activation is.
        if (wparam != 0)
            return false;
        end = true;
        break;
    case WM_CLOSE:
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
        end = true;
        break;
    case WM_SYSCOMMAND: {
        const WParam cmd = wparam & 0xFFF0;
        if (cmd == SC_CLOSE || cmd == SC_NEXTWINDOW || cmd == SC_PREVWINDOW || cmd == SC_SCREENSAVE) {
            gSaverResult = 0;
            return true;
        }
        return false;
    }
    case WM_MOUSEMOVE: {
        const Point p = ws.CursorPosition();
        if (p != gSaver.pointer) {
            ++gSaver.moves;
            gSaver.pointer = p;
        }
        // The fourth change of position ends the screen saver. The first three are swallowed, so a
        // small jolt of the mouse does nothing.
        if (gSaver.moves > 3) {
            end = true;
            break;
        }
        gSaverResult = 0;
        return true;
    }
    default:
        return false;
    }
    if (!end || window != hwnd)
        return false;
    // Right after the monitor was switched off, its own side effects do not count.
    const bool quiet = message == WM_CLOSE || message == WM_MOUSEMOVE || message == WM_ACTIVATE ||
                       message == WM_NCACTIVATE || message == WM_ACTIVATEAPP;
    // With a power command at tick 50000, a move at 50600 is passed on without ending anything and
    // one at 51000 counts. Keys and buttons are not in the quiet list and end the screen saver at
    // once.
    if (quiet && GetTickCount() - monitorPowerTick < 1000)
        return false;
    // The password check of the old system has no counterpart here.
    gSaver.closing = true;
    ws.PostMessage(AsPlatformWindow(window), WM_CLOSE, 0, 0);
    return false;
}

void AppBase::CursorThreadProc()
{
    CursorThreadLoop();
    // Cleared last, so a false value means that the loop no longer touches the object.
    cursorThreadRunning = false;
}

void AppBase::CursorThreadLoop()
{
    // Real time: the thread must not move a test's fake clock.
    WindowSystem& ws = WindowSystem::Current();
    int seenDraws = drawCount.load();
    auto lastDraw = std::chrono::steady_clock::now();
    while (!shuttingDown) {
        int x, y;
        if (playingDemo) {
            x = demoMouseX;
            y = demoMouseY;
        } else {
            const Point screen = ws.CursorPosition();
            x = screen.x - windowClientX.load();
            y = screen.y - windowClientY.load();
        }
        cursorThreadX = x;
        cursorThreadY = y;
        const auto now = std::chrono::steady_clock::now();
        if (drawCount.load() != seenDraws) {
            seenDraws = drawCount.load();
            lastDraw = now;
        }
        // Waits for the first counted frame, and does nothing while the pointer rests where the
        // display already has it.
        if (DDInterface* d = display; d && seenDraws != 0 && (x != d->cursorX.load() || y != d->cursorY.load())) {
            // With no frame due soon the cursor is drawn at once; else the next frame shows it.
            const auto idle = std::chrono::duration_cast<std::chrono::milliseconds>(now - lastDraw).count();
            // With a frame duration of 10, a last frame 16 ms ago makes the thread draw; at 15 ms
            // or less only the position is stored.
            if (idle > d->frameDuration + 5) {
                d->SetCursorPos(x, y);
            } else {
                d->cursorX = x;
                d->cursorY = y;
            }
        }
        // Sets the polling step, and with it the delay until the loop sees shuttingDown.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void AppBase::SetStandardCursor(int id)
{
    WindowSystem::Current().SetCursor(Cursor::System(id));
}

// The name has to be the number of a cursor resource; other text counts as 0. If the program has
// no such cursor, the system cursor with the same number is used.
void AppBase::SetCursorByName(const std::string& name)
{
    int id = 0;
    if (!ParseInteger(name, id))
        id = 0;
    WindowSystem& ws = WindowSystem::Current();
    CursorPtr c = ws.LoadProgramCursor(id);
    ws.SetCursor(c ? c : Cursor::System(id));
}

void AppBase::SetCustomCursorMode(bool on)
{
    customCursor = on;
    WindowSystem& ws = WindowSystem::Current();
    if (on) {
        // No cursor at all hides the system pointer while the custom one is in use.
        ws.SetCursor(nullptr);
    } else {
        CursorPtr c = ws.LoadProgramCursor(IDC_ARROW);
        ws.SetCursor(c ? c : Cursor::System(IDC_ARROW));
    }
}

void AppBase::CopyToClipboard(const std::string& text)
{
    // A playing demo leaves the user's clipboard alone.
    if (playingDemo)
        return;
    WindowSystem& ws = WindowSystem::Current();
    if (!ws.OpenClipboard(AsPlatformWindow(hwnd)))
        return;
    ws.EmptyClipboard();
    // The terminating zero becomes part of the string's length, so it is stored with the data.
    const std::string terminated = text + '\0';
    ws.SetClipboardData(CF_TEXT, terminated);
    ws.SetClipboardData(CF_OEMTEXT, terminated);
    std::string units;
    // UTF-16 units go out low byte first: 'A', 0x0041, becomes 41 00. The end mark is therefore
    // two zero bytes.
    for (char16_t u : platform::AnsiToWide(text)) {
        units.push_back(char(u & 0xFF));
        units.push_back(char(u >> 8));
    }
    units.append(2, '\0');
    ws.SetClipboardData(CF_UNICODETEXT, units);
    ws.CloseClipboard();
}

std::string AppBase::GetClipboardText()
{
    std::string text;
    // During playback the clipboard is not read; the text stays empty until DemoSyncBuffer
    // supplies the recorded one.
    if (!playingDemo) {
        WindowSystem& ws = WindowSystem::Current();
        if (ws.OpenClipboard(AsPlatformWindow(hwnd))) {
            if (auto data = ws.GetClipboardData(CF_TEXT))
                text = data->substr(0, data->find('\0'));
            ws.CloseClipboard();
        }
    }
    // A demo stores or replays the text as plain bytes with a 32-bit count: a string field
    // of the bit buffer carries at most 32,767 characters, and longer texts must survive too.
    if (recordingDemo || playingDemo) {
        Buffer bytes;
        bytes.WriteBytes(reinterpret_cast<const uint8_t*>(text.data()), int(text.size()));
        DemoSyncBuffer(bytes);
        // The bit count is rounded up to whole bytes: 33 to 40 bits give 5 bytes.
        text.assign(bytes.data.begin(), bytes.data.begin() + (bytes.dataBitCount() + 7) / 8);
    }
    return text;
}

} // namespace Fw
