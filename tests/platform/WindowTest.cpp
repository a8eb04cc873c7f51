// The window stand-in on the headless back end: key routing, characters, double clicks,
// timers, capture, activation, geometry, clipboard, message boxes, frames and cursors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/CodePage.h"
#include "platform/Log.h"
#include "platform/window/HeadlessWindowBackend.h"
#include "platform/window/WindowSystem.h"

using namespace platform;

namespace {

// One message as the window procedure received it, in order of arrival.
struct Seen {
    uint32_t message;
    WParam wParam;
    LParam lParam;
};

// A window whose procedure records every message and then does the default processing,
// unless the test swallows some messages.
class WindowFixture : public ::testing::Test {
protected:
    void SetUp() override { RegisterTestClass(); }
    // Registers (again) the recording class with the current class style.
    void RegisterTestClass()
    {
        // The procedure reads swallowSysKeys at each message, so a test can switch it in the
        // middle. The class style, on the other hand, is handed over at registration, so changing
        // classStyle has no effect until the class is registered again.
        ws->RegisterClass("Test", classStyle, [this](Window* w, uint32_t m, WParam wp, LParam lp) -> LResult {
            seen.push_back({m, wp, lp});
            if (swallowSysKeys && m == WM_SYSKEYDOWN && int(wp) != VK_F4)
                return 0;
            return ws->DefWindowProc(w, m, wp, lp);
        });
    }
    // Makes the usual window: outer rectangle 100, 50 to 746, 558, client area 640 x 480 with its
    // origin at 103, 75. The messages of creating and showing it are pumped and cleared, so seen
    // starts empty for the test.
    Window* Make(uint32_t style = WS_POPUP | WS_CAPTION | WS_SYSMENU, uint32_t exStyle = 0)
    {
        Window* w = ws->CreateWindow("Test", "Test", style, exStyle, 100, 50, 646, 508);
        w->Show(SW_SHOW);
        Pump();
        seen.clear();
        return w;
    }
    // Runs the pump as a program's loop does.
    void Pump()
    {
        Msg m;
        while (ws->PeekMessage(m)) {
            ws->TranslateMessage(m);
            ws->DispatchMessage(m);
        }
    }
    // Returns the numbers of the wanted messages in order of arrival, dropping the rest, so a
    // check does not depend on unrelated traffic such as hit tests.
    std::vector<uint32_t> Only(std::initializer_list<uint32_t> wanted) const
    {
        std::vector<uint32_t> out;
        for (auto& s : seen)
            for (uint32_t w : wanted)
                if (s.message == w)
                    out.push_back(s.message);
        return out;
    }
    // The cast holds because ws below is created with Backend::Headless.
    HeadlessWindowBackend& Headless() { return static_cast<HeadlessWindowBackend&>(ws->GetBackend()); }

    // Declaration order matters: members are built from top to bottom and destroyed in reverse, so
    // the fake clock is in place before the window system is created and outlives it.
    FakeClock clock{1000};
    ScopedClock clockGuard{clock};
    ScopedWindowSystem ws{Backend::Headless};
    uint32_t classStyle = CS_DBLCLKS;
    bool swallowSysKeys = false;
    std::vector<Seen> seen;
};

// The key and character messages are numbered in one run from WM_KEYDOWN to WM_SYSCHAR, so the
// range takes in WM_CHAR and the system forms as well.
std::vector<Seen> KeyMessages(const std::vector<Seen>& all)
{
    std::vector<Seen> out;
    for (auto& s : all)
        if (s.message >= WM_KEYDOWN && s.message <= WM_SYSCHAR)
            out.push_back(s);
    return out;
}

} // namespace

TEST_F(WindowFixture, KeysRouteAsSystemKeysWithAltAndF10)
{
    struct Step {
        int vk;
        bool down;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::vector<std::pair<uint32_t, int>> expected; // message, wparam
    };
    // Each case releases every key it presses, since the key state carries over to the next case.
    // A plain letter makes no WM_CHAR here: printable text comes in through OnText(), while Enter,
    // Backspace and Ctrl with a letter make their control characters from the key itself, such as
    // 3 for Ctrl+C. Alt+R gives a lower-case 'r' because Shift is up. Ctrl together with Alt keeps
    // keys ordinary, though Alt alone would make them system keys.
    const std::vector<Case> cases = {
        {"plain letter", {{'A', true}, {'A', false}}, {{WM_KEYDOWN, 'A'}, {WM_KEYUP, 'A'}}},
        {"alt enter",
         {{VK_MENU, true}, {VK_RETURN, true}, {VK_RETURN, false}, {VK_MENU, false}},
         {{WM_SYSKEYDOWN, VK_MENU}, {WM_SYSKEYDOWN, VK_RETURN}, {WM_SYSCHAR, 13}, {WM_SYSKEYUP, VK_RETURN},
          {WM_SYSKEYUP, VK_MENU}}},
        {"alt r", {{VK_MENU, true}, {'R', true}, {'R', false}, {VK_MENU, false}},
         {{WM_SYSKEYDOWN, VK_MENU}, {WM_SYSKEYDOWN, 'R'}, {WM_SYSCHAR, 'r'}, {WM_SYSKEYUP, 'R'}, {WM_SYSKEYUP, VK_MENU}}},
        {"f10", {{VK_F10, true}, {VK_F10, false}}, {{WM_SYSKEYDOWN, VK_F10}, {WM_SYSKEYUP, VK_F10}}},
        {"ctrl alt is not a system key",
         {{VK_CONTROL, true}, {VK_MENU, true}, {'X', true}, {'X', false}, {VK_MENU, false}, {VK_CONTROL, false}},
         {{WM_KEYDOWN, VK_CONTROL}, {WM_KEYDOWN, VK_MENU}, {WM_KEYDOWN, 'X'}, {WM_KEYUP, 'X'}, {WM_KEYUP, VK_MENU},
          {WM_KEYUP, VK_CONTROL}}},
        {"ctrl c makes character 3",
         {{VK_CONTROL, true}, {'C', true}, {'C', false}, {VK_CONTROL, false}},
         {{WM_KEYDOWN, VK_CONTROL}, {WM_KEYDOWN, 'C'}, {WM_CHAR, 3}, {WM_KEYUP, 'C'}, {WM_KEYUP, VK_CONTROL}}},
        {"enter and backspace make characters",
         {{VK_RETURN, true}, {VK_RETURN, false}, {VK_BACK, true}, {VK_BACK, false}},
         {{WM_KEYDOWN, VK_RETURN}, {WM_CHAR, 13}, {WM_KEYUP, VK_RETURN}, {WM_KEYDOWN, VK_BACK}, {WM_CHAR, 8},
          {WM_KEYUP, VK_BACK}}},
    };
    Window* w = Make();
    swallowSysKeys = true; // as the program does, so no window menu gets in the way
    for (const Case& c : cases) {
        seen.clear();
        for (const Step& s : c.steps)
            ws->OnKey(s.vk, s.down);
        // All steps are queued before the pump runs, so Alt and Ctrl must be judged as they were
        // at each step, not as they stand when the message is read.
        Pump();
        const std::vector<Seen> keys = KeyMessages(seen);
        // Stops the test on a wrong count, because the loop below indexes both lists together.
        ASSERT_EQ(keys.size(), c.expected.size()) << c.name;
        for (size_t i = 0; i < keys.size(); ++i) {
            EXPECT_EQ(keys[i].message, c.expected[i].first) << c.name << " #" << i;
            EXPECT_EQ(int(keys[i].wParam), c.expected[i].second) << c.name << " #" << i;
        }
    }
    EXPECT_TRUE(ws->IsWindow(w));
    EXPECT_EQ(ws->KeyMenuCount(), 0);
}

TEST_F(WindowFixture, KeyWordCarriesAltContextRepeatAndRelease)
{
    Make();
    ws->OnKey(VK_MENU, true);
    ws->OnKey('Q', true);
    ws->OnKey('Q', true); // auto-repeat
    ws->OnKey('Q', false);
    Pump();
    std::vector<Seen> q;
    // The WM_SYSCHAR messages for Alt+Q carry a lower-case 'q', so comparing with 'Q' keeps just
    // the two presses and the release.
    for (auto& s : KeyMessages(seen))
        if (s.wParam == 'Q')
            q.push_back(s);
    ASSERT_EQ(q.size(), 3u);
    EXPECT_TRUE(q[0].lParam & kKeyAltContext);
    // Only the repeat has the previous-down bit: the first press found the key up. The low 16 bits
    // hold the repeat count, which is 1 because each press is a message of its own.
    EXPECT_FALSE(q[0].lParam & kKeyPreviousDown);
    EXPECT_TRUE(q[1].lParam & kKeyPreviousDown);
    EXPECT_TRUE(q[2].lParam & kKeyTransitionUp);
    EXPECT_EQ(q[0].lParam & 0xFFFF, 1);
}

TEST_F(WindowFixture, AltF4ClosesThroughDefaultProcessing)
{
    Window* w = Make();
    // Even with system keys swallowed the procedure lets F4 through, and the default processing
    // turns it into WM_SYSCOMMAND, then WM_CLOSE, then WM_DESTROY.
    swallowSysKeys = true;
    ws->OnKey(VK_MENU, true);
    ws->OnKey(VK_F4, true);
    Pump();
    EXPECT_FALSE(ws->IsWindow(w));
    EXPECT_EQ(Only({WM_SYSCOMMAND, WM_CLOSE, WM_DESTROY}),
              (std::vector<uint32_t>{WM_SYSCOMMAND, WM_CLOSE, WM_DESTROY}));
}

TEST_F(WindowFixture, WindowMenuOnlyWhenSystemKeysReachDefaultProcessing)
{
    Make();
    // Alt pressed and released alone, everything to the default processing: menu mode.
    ws->OnKey(VK_MENU, true);
    ws->OnKey(VK_MENU, false);
    Pump();
    // The count adds up over the whole test, so the later checks for 1 mean that no further menu
    // was opened.
    EXPECT_EQ(ws->KeyMenuCount(), 1);
    // An unknown Alt mnemonic beeps.
    ws->OnKey(VK_MENU, true);
    ws->OnKey('K', true);
    // A key pressed between Alt's press and release means that releasing Alt no longer opens the
    // menu; the count stays at 1 and the beep is the only effect.
    ws->OnKey('K', false);
    ws->OnKey(VK_MENU, false);
    Pump();
    EXPECT_EQ(Headless().BeepCount(), 1);
    EXPECT_EQ(ws->KeyMenuCount(), 1);
    // The program swallowing system key downs: Alt and F10 never reach the menu.
    swallowSysKeys = true;
    for (int vk : {VK_MENU, VK_F10}) {
        ws->OnKey(vk, true);
        // The releases still reach the default processing. They must not be enough to open the
        // menu when the press was swallowed.
        ws->OnKey(vk, false);
    }
    Pump();
    EXPECT_EQ(ws->KeyMenuCount(), 1);
}

TEST_F(WindowFixture, TextBecomesCodePageCharacters)
{
    Make();
    ws->OnText("a\xC3\xA9\xE2\x82\xAC\xE4\xB8\xAD"); // a, e acute, euro sign, a CJK character
    Pump();
    std::vector<int> chars;
    for (auto& s : seen)
        if (s.message == WM_CHAR)
            chars.push_back(int(s.wParam));
    // The input is UTF-8 and the output code page 1252, where the euro sign is 0x80. A typed
    // character without a byte there is left out, unlike clipboard text, where it becomes '?'.
    EXPECT_EQ(chars, (std::vector<int>{'a', 0xE9, 0x80})); // the CJK character has no 1252 byte
}

TEST_F(WindowFixture, KeysAndTextNeedAnActiveWindow)
{
    Make();
    // A null window means that the program is no longer the active one. Keys and text then have no
    // receiver and are dropped instead of being kept for later.
    ws->OnActivate(nullptr);
    ws->OnKey('A', true);
    ws->OnText("a");
    Pump();
    EXPECT_TRUE(KeyMessages(seen).empty());
    EXPECT_TRUE(ws->KeyDown('A')); // the key state still follows the keyboard
}

TEST_F(WindowFixture, DoubleClicks)
{
    // One press and release. afterMs is the time since the click before it, not since the start of
    // the case.
    struct Click {
        MouseButton button;
        uint32_t afterMs;
        Point at;
    };
    struct Case {
        const char* name;
        std::vector<Click> clicks;
        std::vector<uint32_t> downs;
    };
    const Point p{40, 30};
    // Both limits are inclusive: 500 ms and 2 pixels on each axis still make a pair, while 501 ms
    // or 3 pixels do not. 42, 28 is 2 away from 40, 30 in both directions at once and still
    // counts. A double click uses up its pair, so a third quick press starts afresh.
    const std::vector<Case> cases = {
        {"quick pair", {{MouseButton::Left, 0, p}, {MouseButton::Left, 200, p}}, {WM_LBUTTONDOWN, WM_LBUTTONDBLCLK}},
        {"at the time limit", {{MouseButton::Left, 0, p}, {MouseButton::Left, 500, p}}, {WM_LBUTTONDOWN, WM_LBUTTONDBLCLK}},
        {"too slow", {{MouseButton::Left, 0, p}, {MouseButton::Left, 501, p}}, {WM_LBUTTONDOWN, WM_LBUTTONDOWN}},
        {"moved 2 px", {{MouseButton::Left, 0, p}, {MouseButton::Left, 100, {42, 28}}}, {WM_LBUTTONDOWN, WM_LBUTTONDBLCLK}},
        {"moved 3 px", {{MouseButton::Left, 0, p}, {MouseButton::Left, 100, {43, 30}}}, {WM_LBUTTONDOWN, WM_LBUTTONDOWN}},
        {"third click is a new click",
         {{MouseButton::Left, 0, p}, {MouseButton::Left, 100, p}, {MouseButton::Left, 100, p}},
         {WM_LBUTTONDOWN, WM_LBUTTONDBLCLK, WM_LBUTTONDOWN}},
        {"other button", {{MouseButton::Left, 0, p}, {MouseButton::Right, 100, p}}, {WM_LBUTTONDOWN, WM_RBUTTONDOWN}},
        {"right pair", {{MouseButton::Right, 0, p}, {MouseButton::Right, 100, p}}, {WM_RBUTTONDOWN, WM_RBUTTONDBLCLK}},
        {"middle pair", {{MouseButton::Middle, 0, p}, {MouseButton::Middle, 100, p}}, {WM_MBUTTONDOWN, WM_MBUTTONDBLCLK}},
    };
    Window* w = Make();
    for (const Case& c : cases) {
        // Well past the 500 ms limit, so the last click of one case cannot pair with the first of
        // the next.
        clock.Advance(5000); // forget the previous case
        seen.clear();
        for (const Click& k : c.clicks) {
            clock.Advance(k.afterMs);
            ws->OnMouseButton(w, k.button, true, k.at);
            ws->OnMouseButton(w, k.button, false, k.at);
        }
        // The clock has already moved past every click by now, so pairing has to rest on the time
        // of each OnMouseButton() call, not on when the messages are read.
        Pump();
        EXPECT_EQ(Only({WM_LBUTTONDOWN, WM_LBUTTONDBLCLK, WM_RBUTTONDOWN, WM_RBUTTONDBLCLK, WM_MBUTTONDOWN,
                        WM_MBUTTONDBLCLK}),
                  c.downs)
            << c.name;
    }
}

TEST_F(WindowFixture, NoDoubleClicksWithoutTheClassStyle)
{
    classStyle = 0;
    // SetUp() has already registered the class with CS_DBLCLKS. Registering the name again
    // replaces that, and it has to happen before Make() creates the window.
    RegisterTestClass();
    Window* w = Make();
    for (int i = 0; i < 2; ++i) {
        ws->OnMouseButton(w, MouseButton::Left, true, {5, 5});
        ws->OnMouseButton(w, MouseButton::Left, false, {5, 5});
    }
    Pump();
    EXPECT_EQ(Only({WM_LBUTTONDOWN, WM_LBUTTONDBLCLK}), (std::vector<uint32_t>{WM_LBUTTONDOWN, WM_LBUTTONDOWN}));
}

TEST_F(WindowFixture, MouseMessagesCarryClientPositionButtonsAndCursorQuery)
{
    Window* w = Make();
    // The position lies outside the 640 x 480 client area on purpose: it must arrive unclamped,
    // and -3 is right only if the halves of lParam are read as signed; read as unsigned it would
    // be 65533.
    ws->OnMouseButton(w, MouseButton::Right, true, {-3, 700});
    Pump();
    ASSERT_GE(seen.size(), 3u);
    // A press is preceded by two questions to the window: which part was hit, and which cursor to
    // show. The second names the mouse message that caused it in the high word of lParam.
    EXPECT_EQ(seen[0].message, uint32_t(WM_NCHITTEST));
    EXPECT_EQ(seen[1].message, uint32_t(WM_SETCURSOR));
    EXPECT_EQ(HiWord(uintptr_t(seen[1].lParam)), int(WM_RBUTTONDOWN));
    EXPECT_EQ(seen[2].message, uint32_t(WM_RBUTTONDOWN));
    EXPECT_EQ(SignedLo(uintptr_t(seen[2].lParam)), -3);
    EXPECT_EQ(SignedHi(uintptr_t(seen[2].lParam)), 700);
    EXPECT_EQ(seen[2].wParam & MK_RBUTTON, MK_RBUTTON);
    // The pointer's screen position follows.
    EXPECT_EQ(ws->CursorPosition(), w->ClientToScreen({-3, 700}));
}

TEST_F(WindowFixture, UnreadMovesMergeIntoTheLatest)
{
    Window* w = Make();
    ws->OnMouseMove(w, {1, 1});
    ws->OnMouseMove(w, {2, 2});
    ws->OnMouseMove(w, {3, 4});
    ws->OnMouseButton(w, MouseButton::Left, true, {3, 4});
    ws->OnMouseMove(w, {5, 6});
    Pump();
    std::vector<std::pair<int, int>> moves;
    for (auto& s : seen)
        if (s.message == WM_MOUSEMOVE)
            moves.push_back({SignedLo(uintptr_t(s.lParam)), SignedHi(uintptr_t(s.lParam))});
    // The first three moves shrink to the latest, 3, 4. The move after the press stays separate,
    // since merging across the press would have the program see the pointer at 5, 6 before the
    // click at 3, 4.
    EXPECT_EQ(moves, (std::vector<std::pair<int, int>>{{3, 4}, {5, 6}}));
}

TEST_F(WindowFixture, CaptureKeepsMouseInputOutsideTheWindow)
{
    // This class does not write to seen, so after the release an empty seen shows that the move
    // went to the other window.
    ws->RegisterClass("Other", 0, [this](Window* w, uint32_t m, WParam wp, LParam lp) {
        return ws->DefWindowProc(w, m, wp, lp);
    });
    Window* w = Make();
    Window* other = ws->CreateWindow("Other", "Other", WS_POPUP, 0, 1000, 0, 200, 200);
    // SW_SHOWNA shows the window without activating it, so w stays the active one.
    other->Show(SW_SHOWNA);
    ws->SetCapture(w);
    EXPECT_TRUE(Headless().MouseCaptured());
    ws->OnMouseMove(other, {10, 10});
    Pump();
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().message, uint32_t(WM_MOUSEMOVE));
    // The captured window gets the move in its own client coordinates, so the point is taken from
    // the other window to the screen and from there into w.
    const Point expected = w->ScreenToClient(other->ClientToScreen({10, 10}));
    EXPECT_EQ(SignedLo(uintptr_t(seen.back().lParam)), expected.x);
    ws->ReleaseCapture();
    EXPECT_FALSE(Headless().MouseCaptured());
    // Releasing the capture may send messages to w as well; they are cleared so that only the next
    // move is judged.
    seen.clear();
    ws->OnMouseMove(other, {11, 11});
    Pump();
    EXPECT_TRUE(seen.empty());
}

TEST_F(WindowFixture, TimerMessagesDoNotPileUp)
{
    Window* w = Make();
    w->SetTimer(100, 10);
    Msg m;
    // Also shows that the queue is empty, so the next message can only come from the timer.
    EXPECT_FALSE(ws->PeekMessage(m));
    clock.Advance(95); // nine periods overdue
    // A timer message is made when the queue is read and the timer is due, not once per elapsed
    // period: 95 ms at an interval of 10 still give a single WM_TIMER, and the next one needs more
    // time to pass.
    ASSERT_TRUE(ws->PeekMessage(m));
    EXPECT_EQ(m.message, uint32_t(WM_TIMER));
    EXPECT_EQ(m.wParam, WParam(100));
    EXPECT_FALSE(ws->PeekMessage(m));
    clock.Advance(10);
    EXPECT_TRUE(ws->PeekMessage(m));
    w->KillTimer(100);
    clock.Advance(50);
    EXPECT_FALSE(ws->PeekMessage(m));
}

TEST_F(WindowFixture, PaintIsGeneratedUntilValidated)
{
    Window* w = Make();
    Pump(); // the default processing validates
    EXPECT_FALSE(w->NeedsPaint());
    // Marks the window as needing paint. WM_PAINT is then made on reading for as long as the mark
    // stays, so a procedure that neither validates nor calls the default processing would get it
    // without end.
    ws->OnExposed(w);
    Msg m;
    ASSERT_TRUE(ws->PeekMessage(m));
    EXPECT_EQ(m.message, uint32_t(WM_PAINT));
    ws->DispatchMessage(m);
    EXPECT_FALSE(ws->PeekMessage(m));
}

TEST_F(WindowFixture, ActivationMinimiseAndRestore)
{
    Window* w = Make();
    EXPECT_EQ(ws->ActiveWindow(), w);
    ws->OnActivate(nullptr);
    ws->OnActivate(w);
    w->Show(SW_MINIMIZE);
    // No pump is needed before this: activation and size changes are sent straight to the
    // procedure, not queued.
    std::vector<std::pair<uint32_t, WParam>> got;
    for (auto& s : seen)
        if (s.message == WM_ACTIVATEAPP || s.message == WM_SIZE)
            got.push_back({s.message, s.wParam});
    EXPECT_EQ(got, (std::vector<std::pair<uint32_t, WParam>>{
                       {WM_ACTIVATEAPP, 0}, {WM_ACTIVATEAPP, 1}, {WM_ACTIVATEAPP, 0}, {WM_SIZE, SIZE_MINIMIZED}}));
    EXPECT_TRUE(w->IsMinimized());
    EXPECT_EQ(w->Placement().showCmd, SW_SHOWMINIMIZED);
    // The normal position is kept while the window is minimised, and is still the outer rectangle
    // it was created with: 100 + 646 and 50 + 508.
    EXPECT_EQ(w->Placement().normalPosition, (WinRect{100, 50, 746, 558}));
    seen.clear();
    ws->OnUserRestore(w);
    EXPECT_FALSE(w->IsMinimized());
    EXPECT_EQ(ws->ActiveWindow(), w);
    // WM_QUERYOPEN comes first, as the window may refuse; WM_SIZE follows once it has agreed.
    EXPECT_EQ(Only({WM_QUERYOPEN, WM_SIZE}), (std::vector<uint32_t>{WM_QUERYOPEN, WM_SIZE}));
}

TEST_F(WindowFixture, RestoreCanBeRefused)
{
    ws->RegisterClass("Stubborn", 0, [this](Window* w, uint32_t m, WParam wp, LParam lp) -> LResult {
        // Zero as the answer to WM_QUERYOPEN means no, and the window stays minimised without an
        // error to the caller.
        return m == WM_QUERYOPEN ? 0 : ws->DefWindowProc(w, m, wp, lp);
    });
    Window* w = ws->CreateWindow("Stubborn", "", WS_POPUP | WS_CAPTION, 0, 0, 0, 100, 100);
    w->Show(SW_SHOWMINIMIZED);
    ws->OnUserRestore(w);
    EXPECT_TRUE(w->IsMinimized());
}

TEST_F(WindowFixture, Geometry)
{
    Window* framed = Make();
    // The frame adds 3 pixels at the left, right and bottom and 25 at the top. Taken off the 646 x
    // 508 window, that leaves 640 x 480.
    EXPECT_EQ(Window::AdjustRect({0, 0, 1024, 768}, WS_POPUP | WS_CAPTION | WS_SYSMENU, 0),
              (WinRect{-3, -25, 1027, 771}));
    EXPECT_EQ(framed->ClientRect(), (WinRect{0, 0, 640, 480}));
    EXPECT_EQ(framed->ClientOrigin(), (Point{103, 75}));
    EXPECT_EQ(framed->ScreenToClient(framed->ClientToScreen({7, 9})), (Point{7, 9}));

    // Full screen covers the desktop at its own size, whatever size was asked for.
    Headless().SetDesktop({0, 0, 1920, 1080}, {0, 0, 1920, 1040});
    Window* full = ws->CreateWindow("Test", "", WS_POPUP | WS_VISIBLE, WS_EX_TOPMOST, 0, 0, 1024, 768);
    EXPECT_TRUE(full->IsFullScreen());
    EXPECT_EQ(full->WindowRect(), (WinRect{0, 0, 1920, 1080}));
    EXPECT_EQ(full->ClientRect(), (WinRect{0, 0, 1920, 1080}));
    EXPECT_EQ(ws->GetSystemMetrics(SM_CXSCREEN), 1920);

    seen.clear();
    framed->Move(10, 20, 646, 508);
    // The size is the one the window already had, so only WM_MOVE is sent.
    EXPECT_EQ(Only({WM_MOVE, WM_SIZE}), (std::vector<uint32_t>{WM_MOVE}));
    ws->OnUserMoved(framed, {200, 300});
    // The user's move reports the client origin, so the frame is taken off to get the outer
    // rectangle: 200 - 3 = 197 and 300 - 25 = 275, with 646 and 508 added for the far edges.
    EXPECT_EQ(framed->WindowRect(), (WinRect{197, 275, 843, 783}));
    EXPECT_EQ(framed->Placement().normalPosition, framed->WindowRect());
}

TEST_F(WindowFixture, PointerOverTheWindow)
{
    Window* w = Make();
    ws->OnMouseMove(w, {5, 5});
    EXPECT_EQ(ws->WindowFromPoint(ws->CursorPosition()), w);
    ws->OnPointerLeft(w);
    // Once the pointer has left, no window is found, even though nothing else about w has changed.
    EXPECT_EQ(ws->WindowFromPoint(ws->CursorPosition()), nullptr);
}

TEST_F(WindowFixture, DestroyedWindowsDropTheirMessagesAndStayDead)
{
    Window* w = Make();
    // Leaves an unread key message in the queue. Both it and the timer below must vanish with the
    // window, or the loop would dispatch to a window that is gone.
    ws->OnKey('A', true);
    w->SetTimer(1, 10);
    ws->DestroyWindow(w);
    clock.Advance(100);
    Msg m;
    EXPECT_FALSE(ws->PeekMessage(m));
    // The program may hold on to the pointer after the window is destroyed, so calls on it must
    // still answer: Post() refuses and Send() returns 0.
    EXPECT_FALSE(w->Post(WM_USER));
    EXPECT_EQ(w->Send(WM_USER), 0);
    EXPECT_EQ(ws->ActiveWindow(), nullptr);
}

TEST_F(WindowFixture, ClipboardKeepsTextOfAnyLength)
{
    Window* w = Make();
    std::string big(100000, 'x');
    big[0] = '\xE9';
    big[99999] = '\x80'; // euro sign in 1252
    ASSERT_TRUE(ws->OpenClipboard(w));
    // The clipboard is refused while it is open, even to the window that opened it.
    EXPECT_FALSE(ws->OpenClipboard(w)); // already open
    ws->EmptyClipboard();
    // CF_TEXT data normally ends in a zero byte. It is a terminator and not text: neither the size
    // check nor the text read back below includes it.
    ws->SetClipboardData(CF_TEXT, big + '\0');
    ws->CloseClipboard();
    // The back end holds UTF-8. 0xE9 grows from one byte to two and the euro sign from one to
    // three, which makes 100003.
    EXPECT_EQ(Headless().ClipboardText()->size(), 100000u + 1 + 2); // two characters take 2 and 3 bytes
    ASSERT_TRUE(ws->OpenClipboard(w));
    EXPECT_EQ(ws->GetClipboardData(CF_TEXT), big);
    ws->CloseClipboard();
    EXPECT_FALSE(ws->GetClipboardData(CF_TEXT)); // closed

    // Unicode text written, 8-bit text read; characters outside the code page become '?'.
    ws->OpenClipboard(w);
    ws->EmptyClipboard();
    const std::u16string wide = u"caf\u00E9 \u4E2D";
    std::string units;
    // CF_UNICODETEXT travels as raw bytes, UTF-16 with the low byte first: U+4E2D becomes 2D 4E.
    // The six characters make twelve bytes, with no terminator added.
    for (char16_t c : wide) {
        units.push_back(char(c & 0xFF));
        units.push_back(char(c >> 8));
    }
    ws->SetClipboardData(CF_UNICODETEXT, units);
    ws->CloseClipboard();
    ws->OpenClipboard(w);
    EXPECT_EQ(ws->GetClipboardData(CF_TEXT), std::string("caf\xE9 ?"));
    ws->CloseClipboard();
}

TEST_F(WindowFixture, EmptyClipboardHasNoText)
{
    ASSERT_TRUE(ws->OpenClipboard(nullptr));
    // The result is an empty optional, which lets a caller tell a clipboard without text from one
    // that holds an empty string.
    EXPECT_FALSE(ws->GetClipboardData(CF_TEXT));
    ws->CloseClipboard();
}

TEST_F(WindowFixture, MessageBoxesAreLoggedAndAnsweredWithTheirDefault)
{
    struct Case {
        uint32_t type;
        int answer;
    };
    // With no one there to answer, the box returns its default button. MB_DEFBUTTON2 picks the
    // second button of the set, so MB_YESNO gives IDNO, and the icon bits change nothing.
    const Case cases[] = {
        {MB_OK, IDOK},
        {MB_OK | MB_ICONERROR, IDOK},
        {MB_YESNO, IDYES},
        {MB_YESNO | MB_DEFBUTTON2, IDNO},
        {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
        {MB_OK | MB_DEFBUTTON3, IDOK}, // no third button: the first
    };
    Window* w = Make();
    ScopedLogCapture log;
    for (const Case& c : cases)
        EXPECT_EQ(ws->MessageBox(w, "Text \xE9", "Caption", c.type), c.answer) << c.type;
    ASSERT_EQ(Headless().MessageBoxes().size(), std::size(cases));
    // The program passes 1252 bytes and the back end is given UTF-8, so 0xE9 has become C3 A9.
    EXPECT_EQ(Headless().MessageBoxes()[0].text, "Text \xC3\xA9");
    EXPECT_EQ(Headless().MessageBoxes()[0].ownerId, w->Id());
    EXPECT_NE(log.Text().find("Caption"), std::string::npos);
    // A queued answer takes precedence over the default, which would be IDYES here.
    Headless().QueueMessageBoxAnswer(IDNO);
    EXPECT_EQ(ws->MessageBoxWide(nullptr, u"Sure?", u"Q", MB_YESNO), IDNO);
}

TEST_F(WindowFixture, PresentedFramesCanBeReadBack)
{
    Window* w = Make();
    // 3 x 2 pixels of r5g6b5 with a padded pitch.
    const uint16_t rows[2][4] = {{0xF800, 0x07E0, 0x001F, 0xDEAD}, {0xFFFF, 0x0000, 0x8410, 0xBEEF}};
    // The pitch of 8 bytes covers four 16-bit values, but the width is 3, so the last value in
    // each row is padding and must not turn up in the picture.
    FrameView f{rows, 3, 2, 8, FrameView::Format::Rgb565};
    ASSERT_TRUE(w->Present(f));
    const auto* frame = Headless().LastFrame(*w);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->PixelXrgb(0, 0), 0xFF0000u);
    EXPECT_EQ(frame->PixelXrgb(1, 0), 0x00FF00u);
    EXPECT_EQ(frame->PixelXrgb(2, 0), 0x0000FFu);
    EXPECT_EQ(frame->PixelXrgb(0, 1), 0xFFFFFFu);
    // 0x8410 holds red 16, green 32 and blue 16. Widening repeats the top bits at the bottom: 16
    // becomes 128 + 4 = 0x84 and 32 becomes 128 + 2 = 0x82. In this way full intensity reaches
    // 0xFF.
    EXPECT_EQ(frame->PixelXrgb(2, 1), 0x848284u);
    const uint32_t px[2] = {0xFF123456, 0x00ABCDEF};
    ASSERT_TRUE(w->Present({px, 2, 1, 8, FrameView::Format::Xrgb8888}));
    EXPECT_EQ(Headless().LastFrame(*w)->PixelXrgb(1, 0), 0xABCDEFu);
    // Two pixels of four bytes need at least 8 bytes a row, so a pitch of 4 is refused.
    EXPECT_FALSE(w->Present({px, 2, 1, 4, FrameView::Format::Xrgb8888})); // pitch too small
}

TEST(Cursors, BuiltInHandsHaveOutlinesAndHotSpots)
{
    struct Case {
        CursorPtr cursor;
        int hotX, hotY;
    };
    for (const Case& c : {Case{Cursor::PointingHand(), 11, 4}, Case{Cursor::OpenHand(), 15, 10}}) {
        ASSERT_TRUE(c.cursor);
        EXPECT_EQ(c.cursor->Width(), 32);
        EXPECT_EQ(c.cursor->HotX(), c.hotX);
        EXPECT_EQ(c.cursor->HotY(), c.hotY);
        // The hot spot has to lie on the drawn hand, or clicks would seem to land beside it.
        EXPECT_NE(c.cursor->PixelAt(c.hotX, c.hotY), Cursor::Pixel::Transparent);
        int white = 0;
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 32; ++x) {
                const auto p = c.cursor->PixelAt(x, y);
                // The hands are plain black and white; a pixel that inverts the screen would look
                // different on each background.
                EXPECT_NE(p, Cursor::Pixel::Invert);
                if (p != Cursor::Pixel::White)
                    continue;
                ++white;
                // White never touches transparency: a black outline closes it.
                for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}})
                    EXPECT_NE(c.cursor->PixelAt(x + dx, y + dy), Cursor::Pixel::Transparent) << x << "," << y;
            }
        }
        // Guards against a hand that is only outline: without white pixels the check on their
        // neighbours would pass with nothing tested.
        EXPECT_GT(white, 60);
    }
    EXPECT_TRUE(Cursor::System(IDC_ARROW));
    // Asking twice gives the same cursor object, so callers can compare cursors by pointer.
    EXPECT_EQ(Cursor::System(IDC_HAND), Cursor::System(IDC_HAND));
    EXPECT_FALSE(Cursor::System(111)); // not a standard cursor
    // At one bit per pixel a 32 x 32 mask takes 128 bytes. Ten are too few, and the result is
    // null, not a cursor read past the end of its data.
    EXPECT_FALSE(Cursor::FromMasks(0, 0, 32, 32, std::vector<uint8_t>(10), std::vector<uint8_t>(10)));
}

TEST_F(WindowFixture, CursorShownHiddenAndProgramCursors)
{
    // 111 is no system cursor, so until the program registers its own under that number the lookup
    // gives null.
    EXPECT_FALSE(ws->LoadProgramCursor(111));
    ws->RegisterProgramCursor(111, Cursor::PointingHand());
    EXPECT_EQ(ws->LoadProgramCursor(111), Cursor::PointingHand());
    ws->SetCursor(Cursor::System(IDC_ARROW));
    EXPECT_EQ(Headless().ShownCursor(), Cursor::System(IDC_ARROW));
    // SetCursor() returns the cursor it replaces, so a caller can put it back later. Null hides
    // the pointer.
    EXPECT_EQ(ws->SetCursor(nullptr), Cursor::System(IDC_ARROW));
    EXPECT_FALSE(Headless().ShownCursor());
}

TEST_F(WindowFixture, RegisteredMessagesAreStable)
{
    const uint32_t a = ws->RegisterWindowMessage("NotifyProduct");
    // Registered numbers start at a fixed floor, which keeps them apart from the built-in
    // messages. The same name always gives the same number, so separate parts of a program can
    // agree on a message by name alone.
    EXPECT_GE(a, kFirstRegisteredMessage);
    EXPECT_EQ(ws->RegisterWindowMessage("NotifyProduct"), a);
    EXPECT_NE(ws->RegisterWindowMessage("NotifyOther"), a);
}
