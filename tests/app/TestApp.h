/*
 * Supplies test doubles that count or log the framework's calls, so a test can check which calls
 * came, in what order and with what arguments. The application double overrides hooks, notes the
 * call and in several cases passes it on to the base class. The widget double writes to a log
 * owned by the test, and several widgets can share one log to show the order between them. A
 * separate guard swaps the exit handler for as long as it lives.
 */
#pragma once
// An application object for the framework's tests: it keeps the working folder, records
// its hooks, and turns the framework's fatal exits into an exception.
#include "app/AppBase.h"
#include "app/Widget.h"
#include "app/WidgetManager.h"

#include <string>
#include <vector>

namespace gvtest {

// Thrown in place of ending the process.
struct ExitCalled {
    // The exit code the framework asked for.
    int code;
};

// Makes ExitWithDisplayRestore throw ExitCalled for the lifetime of the object.
class ScopedThrowingExit {
public:
    // SetExitHandler hands back the handler it replaces, and the destructor reinstates it. Nested
    // guards therefore work as long as they end in reverse order.
    ScopedThrowingExit() : m_prev(Fw::SetExitHandler([](int code) { throw ExitCalled{code}; })) {}
    ~ScopedThrowingExit() { Fw::SetExitHandler(m_prev); }
    // A copy would put the old handler back a second time, possibly while another guard is active.
    ScopedThrowingExit(const ScopedThrowingExit&) = delete;
    ScopedThrowingExit& operator=(const ScopedThrowingExit&) = delete;

private:
    Fw::ExitHandler m_prev;
};

class TestApp : public Fw::AppBase {
public:
    TestApp()
    {
        commandLineParsed = true; // the test binary's own arguments are not switches
        useLoadingThread = false;
    }

    void OnFrame() override
    {
        ++frameCalls;
        // Stores the fraction of the latest UpdateFrac call, or 0 if there has been none.
        fractions.push_back(lastFraction);
        if (redrawEveryFrame)
            forceRedraw = true;
    }
    void UpdateFrac(float fraction) override
    {
        lastFraction = fraction;
        Fw::AppBase::UpdateFrac(fraction);
    }
    bool DrawFrame() override
    {
        // Logged before the base class runs, so a call counts even when the base draws nothing and
        // returns false.
        drawCalls.push_back(updateCount);
        return Fw::AppBase::DrawFrame();
    }
    // Reports success without changing any directory.
    bool HandleChangeDirectory(const std::string&) override { return true; }
    void StartGame() override { ++startGameCalls; }
    void OnInstanceNotify(uintptr_t wparam, intptr_t lparam) override
    {
        notifications.push_back(int(wparam));
        Fw::AppBase::OnInstanceNotify(wparam, lparam);
    }
    void ButtonPress(int id) override { pressedIds.push_back(id); }

    int frameCalls = 0;
    float lastFraction = 0.0f;
    std::vector<float> fractions;
    std::vector<int> drawCalls; // updateCount at each DrawFrame call
    bool redrawEveryFrame = false;
    int startGameCalls = 0;
    std::vector<int> notifications;
    std::vector<int> pressedIds;
};

// A widget that writes every call it receives into a shared log as "<name>:<event>".
class RecWidget : public Fw::Widget {
public:
    // Position and size are assigned directly, not through Resize. The log is borrowed and must
    // outlive the widget; with a null log the widget records nothing.
    RecWidget(std::string n, std::vector<std::string>* log, float px = 0, float py = 0, int w = 0, int h = 0)
        : name(std::move(n)), events(log)
    {
        x = px;
        y = py;
        width = w;
        height = h;
    }

    void Record(const std::string& what)
    {
        if (events)
            events->push_back(name + ":" + what);
    }
    static std::string Pt(int a, int b) { return std::to_string(a) + "," + std::to_string(b); }

    void Update() override
    {
        Fw::Widget::Update();
        Record("update");
        // Runs last, after the entry is written, so whatever the hook causes appears later in the
        // log.
        if (onUpdate)
            onUpdate(this);
    }
    void UpdateFrac(float) override { Record("frac"); }
    void MouseEnter() override { Record("enter"); }
    void MouseLeave() override { Record("leave"); }
    void MouseMove(int lx, int ly) override { Record("move " + Pt(lx, ly)); }
    void MouseDown(int lx, int ly, int n) override { Record("down " + Pt(lx, ly) + " " + std::to_string(n)); }
    void MouseUp(int lx, int ly, int n) override { Record("up " + Pt(lx, ly) + " " + std::to_string(n)); }
    void MouseDrag(int lx, int ly) override { Record("drag " + Pt(lx, ly)); }
    void MouseWheel(int d) override { Record("wheel " + std::to_string(d)); }
    void GotFocus() override
    {
        Fw::Widget::GotFocus();
        Record("gotfocus");
    }
    void LostFocus() override
    {
        Fw::Widget::LostFocus();
        Record("lostfocus");
    }
    void KeyDown(int k) override
    {
        // Recorded before the base class handles the key, so focus changes that the base makes
        // follow the keydown entry.
        Record("keydown " + std::to_string(k));
        Fw::Widget::KeyDown(k);
    }
    void KeyUp(int k) override { Record("keyup " + std::to_string(k)); }
    // Logged as a number, so that control characters such as Tab (9) stay readable.
    void KeyChar(char c) override { Record("char " + std::to_string(int(c))); }
    ~RecWidget() override
    {
        // Lets a test see that the widget was destroyed; the flag must outlive the widget.
        if (deleted)
            *deleted = true;
    }

    std::string name;
    std::vector<std::string>* events;
    void (*onUpdate)(RecWidget*) = nullptr;
    bool* deleted = nullptr;
};

} // namespace gvtest
