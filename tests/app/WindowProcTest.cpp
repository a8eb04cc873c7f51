// The main window's procedure and the deferred input queue: what is queued and dropped,
// how keys, clicks and wheel turns reach widgets, Alt+Enter and Alt+F4, capture, focus
// with automatic mute, the pointer watch, the screen-saver filter, cursors and clipboard.
#include "WindowAppFixture.h"

#include "platform/window/WindowCodes.h"
#include "sound/SoundEngine.h"

using namespace platform;
using gvtest::RecWidget;
using gvtest::WindowAppFixture;

namespace {

// Messages sent in order, and those that must be waiting afterwards.
struct QueueCase {
    const char* name;
    std::vector<uint32_t> sent;
    std::vector<uint32_t> queued;
};

} // namespace

// Messages go straight into the window procedure and are not drained, so the queue itself shows
// what was kept, merged or dropped.
TEST_F(WindowAppFixture, QueueRules)
{
    // The rules differ in reach. A timer tick is dropped only when the newest entry is already a
    // tick, so a key between two ticks keeps both. A settings change is dropped while another one
    // waits further back, even past a key and even if it is of another kind: WM_SYSCOLORCHANGE
    // gives way to the waiting WM_DISPLAYCHANGE. A waiting close shuts out whatever follows.
    const std::vector<QueueCase> cases = {
        {"ten timer ticks leave one", std::vector<uint32_t>(10, WM_TIMER), {WM_TIMER}},
        {"ticks apart stay apart", {WM_TIMER, WM_KEYDOWN, WM_TIMER, WM_TIMER}, {WM_TIMER, WM_KEYDOWN, WM_TIMER}},
        {"nothing after close", {WM_KEYDOWN, WM_CLOSE, WM_KEYDOWN, WM_TIMER, WM_LBUTTONDOWN, WM_CLOSE},
         {WM_KEYDOWN, WM_CLOSE}},
        {"one settings change waits", {WM_DISPLAYCHANGE, WM_KEYDOWN, WM_SYSCOLORCHANGE, WM_DISPLAYCHANGE},
         {WM_DISPLAYCHANGE, WM_KEYDOWN}},
        {"middle double click is not queued", {WM_MBUTTONDOWN, WM_MBUTTONDBLCLK, WM_MBUTTONUP},
         {WM_MBUTTONDOWN, WM_MBUTTONUP}},
        {"moves queue one by one", {WM_MOUSEMOVE, WM_MOUSEMOVE}, {WM_MOUSEMOVE, WM_MOUSEMOVE}},
    };
    MakeApp();
    for (const QueueCase& c : cases) {
        // Leftovers would show up in the next comparison, and the close left by the third case
        // would stand in front of the fourth.
        app->messageQueue.clear();
        for (uint32_t m : c.sent)
            app->WindowProc(app->hwnd, m, m == WM_KEYDOWN ? 'A' : 0, 0);
        std::vector<uint32_t> got;
        for (auto& q : app->messageQueue)
            got.push_back(q.message);
        EXPECT_EQ(got, c.queued) << c.name;
    }
    // While a system popup is up nothing is queued.
    app->messageQueue.clear();
    app->systemPopupShown = true;
    app->WindowProc(app->hwnd, WM_KEYDOWN, 'A', 0);
    EXPECT_TRUE(app->messageQueue.empty());
}

// Time moves only through the fake clock. Missed ticks are not made up for: an advance of 35 still
// yields a single message.
TEST_F(WindowAppFixture, TimerTicksArriveFromTheWindowEveryFrameTime)
{
    MakeApp();
    app->messageQueue.clear();
    clock.Advance(35); // the window's timer is overdue several times
    Pump();
    ASSERT_EQ(app->messageQueue.size(), 1u);
    EXPECT_EQ(app->messageQueue.front().message, WM_TIMER);
}

// The procedure only queues the close. Shutdown begins when the queue is drained, after the
// messages that came before it.
TEST_F(WindowAppFixture, CloseIsHandledWhenTheQueueReachesIt)
{
    MakeApp();
    app->WindowProc(app->hwnd, WM_CLOSE, 0, 0);
    EXPECT_FALSE(app->shuttingDown);
    Drain();
    EXPECT_TRUE(app->closedByWindow);
    EXPECT_TRUE(app->shuttingDown);
}

// Key and character events come by separate ways: the A key alone gives no character, the text
// input does. The two UTF-8 bytes C3 A9 arrive as the one byte E9, which is -23 as a signed char.
// Ctrl+V gives the control character 86 - 64 = 22.
TEST_F(WindowAppFixture, KeysAndCharactersReachTheFocusWidget)
{
    MakeApp();
    RecWidget* w = AddWidget("edit", 0, 0, 100, 20);
    app->widgetManager->SetFocus(w);
    Key('A', true);
    ws->OnText("a\xC3\xA9");
    Key('A', false);
    Key(VK_CONTROL, true);
    Key('V', true);
    Key('V', false);
    Key(VK_CONTROL, false);
    PumpAndDrain();
    EXPECT_EQ(Events("edit:keydown"), (std::vector<std::string>{"edit:keydown 65", "edit:keydown 17", "edit:keydown 86"}));
    EXPECT_EQ(Events("edit:char"), (std::vector<std::string>{"edit:char 97", "edit:char -23", "edit:char 22"}));
    EXPECT_EQ(Events("edit:keyup").size(), 3u);
    EXPECT_FALSE(app->ctrlDown);
}

TEST_F(WindowAppFixture, AltEnterTogglesFullScreenAndBack)
{
    MakeApp(true);
    // Kept only to ask later whether this window still exists; once the mode has changed it must
    // not be dereferenced.
    platform::Window* first = Main();
    Key(VK_MENU, true);
    Key(VK_RETURN, true);
    // Both keys are still held when the window is replaced. Their state has to be cleared with it,
    // or the new window would start with Alt and Enter marked as down.
    PumpAndDrain();
    EXPECT_FALSE(app->windowedSetting);
    EXPECT_FALSE(app->isWindowed);
    EXPECT_FALSE(ws->IsWindow(first)); // made again for the new mode
    EXPECT_TRUE(Main()->IsFullScreen());
    // Full screen takes the whole 1080 lines, not the 1040 of the work area.
    EXPECT_EQ(Main()->WindowRect(), (WinRect{0, 0, 1920, 1080})); // the desktop, no mode change
    EXPECT_TRUE(Headless().DisplayKeptOn());
    EXPECT_FALSE(app->altDown);
    for (bool down : app->widgetManager->keyDown)
        EXPECT_FALSE(down);
    // The keys go up on the new window; then the same again returns to windowed mode.
    Key(VK_RETURN, false);
    Key(VK_MENU, false);
    Key(VK_MENU, true);
    Key(VK_RETURN, true);
    Key(VK_RETURN, false);
    Key(VK_MENU, false);
    PumpAndDrain();
    EXPECT_TRUE(app->windowedSetting);
    EXPECT_TRUE(app->isWindowed);
    EXPECT_FALSE(Main()->IsFullScreen());
    EXPECT_FALSE(Headless().DisplayKeptOn());
    for (bool down : app->widgetManager->keyDown)
        EXPECT_FALSE(down);
    EXPECT_EQ(Headless().BeepCount(), 0); // Alt+Enter makes no system beep
    EXPECT_EQ(ws->KeyMenuCount(), 0);
}

TEST_F(WindowAppFixture, AltEnterDoesNothingOnceAModeWasForced)
{
    for (bool forcedFull : {true, false}) {
        MakeApp(!forcedFull);
        RecWidget* w = AddWidget("focus", 0, 0, 10, 10);
        app->widgetManager->SetFocus(w);
        (forcedFull ? app->forcedFullScreen : app->forcedWindowed) = true;
        platform::Window* before = Main();
        Key(VK_MENU, true);
        Key(VK_RETURN, true);
        PumpAndDrain();
        EXPECT_EQ(Main(), before);
        EXPECT_EQ(app->windowedSetting, !forcedFull);
        EXPECT_EQ(Events("focus:keydown 13").size(), 1u); // the key reaches the widget instead
        // The window system outlives the application of each round, so keys are let go before the
        // next one starts.
        Key(VK_RETURN, false);
        Key(VK_MENU, false);
        // Called by hand because MakeApp replaces the application: the widgets must leave the old
        // manager first. The framework's own call at the end then finds no application and no
        // widgets, and does nothing.
        TearDown();
        // Both rounds use the same widget name, so old entries would be counted again.
        log.clear();
    }
}

// On Windows, Alt or F10 pressed and released alone normally opens the window menu, and so does
// Alt with some letters. The counter staying at zero shows that such keys were kept from that
// default handling, while Alt+F4 still closes.
TEST_F(WindowAppFixture, AltF4ClosesAndOtherAltKeysOpenNoMenu)
{
    MakeApp();
    for (int vk : {int('X'), int('R'), VK_TAB, VK_RETURN, VK_F10}) {
        Key(VK_MENU, true);
        Key(vk, true);
        Key(vk, false);
        Key(VK_MENU, false);
    }
    Key(VK_MENU, true);
    Key(VK_MENU, false);
    Key(VK_F10, true);
    Key(VK_F10, false);
    PumpAndDrain();
    EXPECT_EQ(ws->KeyMenuCount(), 0);
    EXPECT_FALSE(app->shuttingDown);
    Key(VK_MENU, true);
    Key(VK_F4, true);
    PumpAndDrain();
    EXPECT_TRUE(app->closedByWindow);
    EXPECT_TRUE(app->shuttingDown);
}

// The widget starts at 100,100, so the point 150,120 reaches it as 50,20. The last number is the
// signed click code: 1 and 2 for the left button, -1 and -2 for the right, 3 for the middle.
TEST_F(WindowAppFixture, ClickCodesReachTheWidgetManager)
{
    MakeApp();
    AddWidget("w", 100, 100, 200, 100);
    const Point p{150, 120};
    Click(MouseButton::Left, p);
    Click(MouseButton::Left, p);
    // Lets time pass so that the next pair of clicks begins afresh with a single click.
    clock.Advance(1000);
    Click(MouseButton::Right, p);
    Click(MouseButton::Right, p);
    clock.Advance(1000);
    Click(MouseButton::Middle, p);
    Click(MouseButton::Middle, p);
    PumpAndDrain();
    // The middle button's double click is never queued: its second press is lost.
    EXPECT_EQ(Events("w:down"), (std::vector<std::string>{"w:down 50,20 1", "w:down 50,20 2", "w:down 50,20 -1",
                                                          "w:down 50,20 -2", "w:down 50,20 3"}));
}

// Letting go of the left button must not end the capture while the right one is down, or a drag
// with the remaining button would lose the pointer at the window's edge.
TEST_F(WindowAppFixture, CaptureHeldUntilTheLastButtonGoesUp)
{
    MakeApp();
    AddWidget("w", 0, 0, 500, 500);
    ws->OnMouseButton(Main(), MouseButton::Left, true, {10, 10});
    ws->OnMouseButton(Main(), MouseButton::Right, true, {10, 10});
    PumpAndDrain();
    EXPECT_TRUE(Headless().MouseCaptured());
    ws->OnMouseButton(Main(), MouseButton::Left, false, {10, 10});
    PumpAndDrain();
    EXPECT_TRUE(Headless().MouseCaptured());
    ws->OnMouseButton(Main(), MouseButton::Right, false, {10, 10});
    PumpAndDrain();
    EXPECT_FALSE(Headless().MouseCaptured());
}

// One notch is 120, so -240 becomes -2. The pointer is never moved onto the widget; having the
// focus is enough.
TEST_F(WindowAppFixture, WheelTurnsReachTheFocusWidgetAsNotches)
{
    MakeApp();
    RecWidget* w = AddWidget("w", 0, 0, 10, 10);
    app->widgetManager->SetFocus(w);
    ws->OnMouseWheel(Main(), -240);
    ws->OnMouseWheel(Main(), 120);
    PumpAndDrain();
    EXPECT_EQ(Events("w:wheel"), (std::vector<std::string>{"w:wheel -2", "w:wheel 1"}));
}

TEST_F(WindowAppFixture, MinimisingMutesOnlyWithAutoMute)
{
    for (bool autoMute : {true, false}) {
        MakeApp();
        RecWidget* w = AddWidget("w", 0, 0, 10, 10);
        app->widgetManager->SetFocus(w);
        app->autoMute = autoMute;
        // The procedure sets minimizedNow at once, while minimized follows only when the queued
        // message is handled.
        Main()->Show(SW_MINIMIZE);
        EXPECT_TRUE(app->minimizedNow);
        EXPECT_FALSE(app->minimized); // not before the queue reaches the message
        PumpAndDrain();
        EXPECT_TRUE(app->minimized);
        EXPECT_FALSE(app->hasFocus);
        // Minimising mutes once for the size change and once for the focus lost.
        EXPECT_EQ(app->IsMuted(), autoMute);
        // Equal counts mean that no mute came from elsewhere, so restoring can take back exactly
        // as many as were added. Without automatic muting both are zero.
        EXPECT_EQ(app->autoMuteCount, app->muteCount);
        EXPECT_EQ(Events("w:lostfocus").size(), 1u);
        ws->OnUserRestore(Main());
        PumpAndDrain();
        EXPECT_FALSE(app->minimized);
        EXPECT_TRUE(app->hasFocus);
        EXPECT_EQ(app->muteCount, 0);
        EXPECT_EQ(app->autoMuteCount, 0);
        EXPECT_EQ(Events("w:gotfocus").size(), 2u); // SetFocus, then the focus coming back
        TearDown();
        log.clear();
    }
}

// The changes show without a pump or drain, so activation does not go through the deferred queue.
// The sound flags are not members of the application.
TEST_F(WindowAppFixture, ActivationSetsActiveAndTheSoundFlagsOnly)
{
    MakeApp();
    EXPECT_TRUE(app->active);
    ws->OnActivate(nullptr);
    EXPECT_FALSE(app->active);
    EXPECT_FALSE(SndAppActive);
    EXPECT_TRUE(SndResetRequested);
    EXPECT_TRUE(app->hasFocus); // only minimising and re-creation evaluate the focus
    ws->OnActivate(Main());
    EXPECT_TRUE(app->active);
    EXPECT_TRUE(SndAppActive);
}

TEST_F(WindowAppFixture, PointerLeavingIsNoticedByTheTimerTick)
{
    MakeApp();
    // No main loop runs here; the test pumps and drains in its place and sets the flag by hand.
    app->inMainLoop = true;
    AddWidget("w", 0, 0, 1024, 768);
    ws->OnMouseMove(Main(), {20, 20});
    PumpAndDrain();
    EXPECT_TRUE(app->mouseInWindow);
    EXPECT_EQ(Events("w:enter").size(), 1u);
    ws->OnPointerLeft(Main());
    // Makes a timer tick due, since it is the tick that notices the pointer has gone.
    clock.Advance(20);
    PumpAndDrain();
    EXPECT_FALSE(app->mouseInWindow);
    EXPECT_EQ(Events("w:leave").size(), 1u);
}

TEST_F(WindowAppFixture, MovingTheFramedWindowKeepsItsPosition)
{
    MakeApp();
    ws->OnUserMoved(Main(), {300, 200});
    PumpAndDrain();
    // The saved position is that of the outer frame: 300 - 3 = 297 across and 200 - 25 = 175 down,
    // the caption being part of the 25. The client position stays at 300.
    EXPECT_EQ(app->preferredX, 297);
    EXPECT_EQ(app->preferredY, 175);
    EXPECT_EQ(app->windowClientX.load(), 300);
}

TEST_F(WindowAppFixture, ScreenSaverEndsOnTheFourthPointerMoveOrAnyKey)
{
    struct Case {
        const char* name;
        int moves;
        bool key;
        bool ends;
    };
    const Case cases[] = {{"three moves", 3, false, false}, {"four moves", 4, false, true}, {"a key", 0, true, true}};
    for (const Case& c : cases) {
        // MakeApp is not used because the mode must be set before the window is created.
        app = std::make_unique<gvtest::TestApp>();
        app->screenSaverMode = true;
        app->widgetManager->Resize(Fw::Rect(0, 0, 1024, 768), Fw::Rect(0, 0, 1024, 768));
        app->CreateMainWindow();
        PumpAndDrain();
        clock.Advance(5000);
        for (int i = 0; i < c.moves; ++i) {
            // Each position differs from the last one, so every call is a real move.
            ws->OnMouseMove(Main(), {10 + i * 7, 10});
            Pump(); // unread moves would merge into one
        }
        if (c.key)
            Key('Q', true);
        // Handling one message can bring up another that only the next pump takes in, hence
        // several rounds.
        for (int i = 0; i < 4; ++i) {
            Pump();
            Drain();
        }
        EXPECT_EQ(bool(app->shuttingDown), c.ends) << c.name;
        if (c.key)
            Key('Q', false);
        // No widgets were added, so the application can go without a full teardown.
        app.reset();
    }
}

TEST_F(WindowAppFixture, CursorModes)
{
    MakeApp();
    app->SetCustomCursorMode(true);
    EXPECT_FALSE(Headless().ShownCursor());
    app->SetCustomCursorMode(false);
    EXPECT_EQ(Headless().ShownCursor(), Cursor::System(IDC_ARROW));
    // The name is a cursor number written as text; 32649 is the value of IDC_HAND. The number 111
    // further down is found only because it is registered first.
    app->SetCursorByName("32649");
    EXPECT_EQ(Headless().ShownCursor(), Cursor::System(IDC_HAND));
    ws->RegisterProgramCursor(111, Cursor::PointingHand());
    app->SetCursorByName("111");
    EXPECT_EQ(Headless().ShownCursor(), Cursor::PointingHand());
    app->SetCursorByName("112"); // neither the program's nor a standard cursor: none
    EXPECT_FALSE(Headless().ShownCursor());
    app->SetStandardCursor(IDC_IBEAM);
    EXPECT_EQ(Headless().ShownCursor(), Cursor::System(IDC_IBEAM));
    EXPECT_EQ(app->handCursor, static_cast<const void*>(Cursor::PointingHand().get()));
    EXPECT_EQ(app->draggingCursor, static_cast<const void*>(Cursor::OpenHand().get()));
}

TEST_F(WindowAppFixture, ClipboardTextsOfAnyLengthSurviveCopyAndPaste)
{
    MakeApp();
    // The lengths go up to and past the limits of 16-bit counts, 32767 and 65535, where a short
    // length field would cut the text.
    for (size_t n : {size_t(0), size_t(5), size_t(32767), size_t(40000), size_t(70000)}) {
        std::string text(n, 'q');
        // A non-ASCII byte at the very end shows both a lost tail and a wrong conversion. The
        // check for zero keeps n - 1 from wrapping round.
        if (n)
            text[n - 1] = '\xE9';
        app->CopyToClipboard(text);
        EXPECT_EQ(app->GetClipboardText(), text) << n;
    }
    // The other formats carry the same text.
    app->CopyToClipboard("caf\xE9");
    ASSERT_TRUE(ws->OpenClipboard(Main()));
    EXPECT_EQ(ws->GetClipboardData(CF_OEMTEXT), std::string("caf\xE9"));
    // Two bytes for each of four characters and two for the terminator make 10. The length is
    // given because the text contains zero bytes, at the first of which the constructor would
    // otherwise stop.
    EXPECT_EQ(ws->GetClipboardData(CF_UNICODETEXT), std::string("c\0a\0f\0\xE9\0\0\0", 10));
    ws->CloseClipboard();
    EXPECT_EQ(Headless().ClipboardText(), "caf\xC3\xA9");
    // While recording a demo the text is stored for playback and comes back whole.
    app->recordingDemo = true;
    const std::string long70k(70000, 'z');
    app->CopyToClipboard(long70k);
    EXPECT_EQ(app->GetClipboardText(), long70k);
    app->recordingDemo = false;
    // Puts a known text on the live clipboard, so that the later check can tell that "other" never
    // reached it.
    app->CopyToClipboard("caf\xE9");
    // During playback the live clipboard is left alone; the text comes from the demo
    // stream, here one without events.
    app->demoBuffer.Clear();
    app->playingDemo = true;
    app->CopyToClipboard("other");
    EXPECT_EQ(Headless().ClipboardText(), "caf\xC3\xA9");
    EXPECT_EQ(app->GetClipboardText(), "");
    app->playingDemo = false;
}

// Both notifications are recorded, but only kind 0 restores and activates the window. This happens
// during the send itself, without a pump, while the resulting size messages still go through the
// queue.
TEST_F(WindowAppFixture, ASecondInstanceBringsTheWindowBack)
{
    MakeApp();
    app->notifyMessage = 0xC123;
    Main()->Show(SW_MINIMIZE);
    ws->OnActivate(nullptr);
    Main()->Send(0xC123, 1, 0); // another kind of notification: ignored
    EXPECT_TRUE(Main()->IsMinimized());
    Main()->Send(0xC123, 0, 0);
    EXPECT_EQ(app->notifications, (std::vector<int>{1, 0}));
    EXPECT_FALSE(Main()->IsMinimized());
    EXPECT_EQ(ws->ActiveWindow(), Main());
    EXPECT_TRUE(app->messageQueue.size() >= 1); // the size changes wait in the queue
}
