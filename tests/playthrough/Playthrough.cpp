#include "tests/playthrough/Playthrough.h"

#include "app/Screenshot.h"
#include "app/WidgetManager.h"
#include "files/FileIndex.h"
#include "files/GrpFile.h"
#include "game/GameAnim.h"
#include "game/GameApp.h"
#include "game/GameMain.h"
#include "game/GameStates.h"
#include "game/HiddenObjectGame.h"
#include "game/ui/Menu.h"
#include "localisation/LocTable.h"
#include "localisation/LocTools.h"
#include "platform/Clock.h"
#include "scenes/Scenes.h"
#include "scenes/common/ChapterScene.h"
#include "platform/Log.h"
#include "platform/window/HeadlessWindowBackend.h"
#include "platform/window/WindowCodes.h"
#include "platform/window/WindowSystem.h"
#include "sound/IniFile.h"
#include "sound/SoundEffects.h"
#include "studio/hxAnimationManager.h"
#include "studio/hxGameClock.h"
#include "studio/hxManager.h"
#include "studio/hxTextLabel.h"
#include "tests/support/TestSupport.h"

#include <tinyxml.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <thread>
#include <utility>

namespace playthrough {
namespace {

constexpr double kScriptLimitSeconds = 900.0; // a script that never ends fails here
// Updates between drawn frames. Under ASan a drawn frame costs several times an update, and
// the reload-anywhere mode replays scripts whose plain runs draw: the same drawing runs, less
// often.
constexpr int kDrawEvery = 15;
constexpr int kDrawEveryLess = 60;
constexpr int kDragSteps = 8;

// Prepared save documents of the scripts (load-save).
const char* SavesFolder()
{
#ifdef GV_SAVES_DIR
    return GV_SAVES_DIR;
#else
    return ".";
#endif
}

struct Command {
    int line = 0;
    std::string source;         // the script the line is in ("run.play:4>stretch.play" when played from another)
    bool stretchStart = false;  // the first line of a played stretch: its time limit starts here
    std::vector<std::string> words;
    std::string rest(size_t from) const
    {
        std::string out;
        for (size_t i = from; i < words.size(); ++i)
            out += (i > from ? " " : "") + words[i];
        return out;
    }
};

int KeyCode(const std::string& name)
{
    if (name == "SPACE")
        return 0x20;
    if (name == "ESCAPE")
        return 0x1B;
    if (name == "RETURN")
        return 0x0D;
    if (name.size() >= 2 && name[0] == 'F' && std::isdigit(static_cast<unsigned char>(name[1]))) {
        const int n = std::atoi(name.c_str() + 1);
        return n >= 1 && n <= 12 ? 0x70 + n - 1 : -1;
    }
    if (name.size() == 1 && std::isalnum(static_cast<unsigned char>(name[0])))
        return std::toupper(static_cast<unsigned char>(name[0]));
    char* end = nullptr;
    const long v = std::strtol(name.c_str(), &end, 0);
    return (*end || v <= 0 || v > 255) ? -1 : int(v);
}

// Texts that labels look up and loc.xml lacks. Texts holding digits are composed by the
// game ("Loading: 40%") and have no row of their own.
class CheckingTextTable : public hxTextTable {
public:
    std::string LocGet(const std::string& text, const std::string& section) override
    {
        bool letters = false, digits = false;
        for (unsigned char c : text) {
            letters |= std::isalpha(c) != 0;
            digits |= std::isdigit(c) != 0;
        }
        if (letters && !digits && LocFindEntryNode(text, "") >= gLocTable.entries.size()) {
            std::lock_guard<std::mutex> lock(mutex);
            missing.insert(text);
        }
        return ::LocGet(text, section);
    }
    std::mutex mutex;
    std::set<std::string> missing;
};

class Runner;

// The game with the script run after each frame update.
class PlayApp : public GameApp {
public:
    PlayApp(Runner& r, int drawEvery) : drawEvery(drawEvery), m_runner(r) {}
    void OnFrame() override;
    // The main loop on the fake clock: input, then one update step of the frame length,
    // and a drawn frame every few steps. Drawing is not needed by the logic and costs most
    // of the time headless, yet some frames are drawn so that drawing runs too.
    void RunFakeLoop(platform::FakeClock& clock)
    {
        if (useLoadingThread)
            StartLoadingThread();
        // The framework's loader runs on a thread in real time: let it finish before the fake
        // clock moves, or a loaded machine would see the game start late in game time.
        WaitForLoadingThread();
        inMainLoop = true;
        for (int step = 0; !leaveLoop && !shuttingDown; ++step) {
            PumpWindowMessages();
            while (ProcessDeferredMessage()) {
            }
            if (leaveLoop || shuttingDown)
                break;
            clock.Advance(uint32_t(frameTimeMs));
            Update();
            UpdateFrac(1.0f);
            if (step % drawEvery == 0)
                DrawFrame();
        }
        ProcessDeferredDeletes();
        inMainLoop = false;
        WaitForLoadingThread();
    }

    const int drawEvery;

private:
    Runner& m_runner;
};

class Runner {
public:
    Runner(std::vector<Command> commands, std::string name, Options options)
        : m_commands(std::move(commands)), m_name(std::move(name)), m_options(std::move(options))
    {
    }

    Result result;
    CheckingTextTable texts;
    std::string logText; // debugger output since the start, guarded by logMutex
    std::mutex logMutex;

    // Called after every frame update; returns true when the script has ended.
    bool Step(PlayApp& app)
    {
        if (m_done)
            return true;
        const double now = GetGameTime();
        // Game time stands still while the game is paused (the fast menu): the limits also
        // count the clock, so a script waiting in a paused game fails instead of running on.
        const double clockNow = GetClockTime();
        if (m_clockStart < 0.0)
            m_clockStart = clockNow;
        if (std::getenv("GV_PLAYTHROUGH_TRACE") && (++m_frames % 60) == 0)
            std::fprintf(stderr, "frame %d: game time %.2f, state %d\n", m_frames, now, app.m_iState);
        if (now - m_gameStart > kScriptLimitSeconds || clockNow - m_clockStart > kScriptLimitSeconds)
            return Fail("the script ran past " + std::to_string(int(kScriptLimitSeconds)) + " game seconds");
        if (!CheckData())
            return true;
        // What the script waits for came: the wait ends before a restart can take it away.
        if (!m_untilProp.widget.empty() && m_pendingUntil >= 0.0 && UntilPropReached())
            EndUntilProp();
        if (m_options.reloadEveryFrames > 0 && ReloadAnywhere(app))
            return m_restart || m_done;
        if (m_pendingUntil >= 0.0) {
            if (!m_untilProp.widget.empty()) {
                if (!UntilPropDone(clockNow))
                    return m_done;
            } else if (m_untilState >= 0) {
                if (app.m_iState == m_untilState) {
                    m_pendingUntil = -1.0;
                } else if (now >= m_pendingUntil || clockNow >= m_untilClock) {
                    return Fail("state " + Named(m_untilState) + " not reached; the game is in " +
                                Named(app.m_iState));
                } else {
                    return false;
                }
            } else if (clockNow < m_pendingUntil) {
                return false;
            } else {
                m_pendingUntil = -1.0;
            }
        }
        if (!m_input.empty()) { // one input event per frame, as a player's arrive
            m_input.front()();
            m_input.erase(m_input.begin());
            return false;
        }
        while (m_pc < m_commands.size()) {
            const Command& c = m_commands[m_pc++];
            m_line = c.line;
            m_source = c.source;
            if (c.stretchStart) { // each stretch of a chained run has the limit of a script
                m_gameStart = now;
                m_clockStart = clockNow;
                m_checkpoint = kNoCheckpoint; // a stretch's checkpoint ends with the stretch
            }
            result.log.push_back(FormatTime(now) + " " + c.rest(0));
            if (!Run(app, c))
                return true;
            if (m_pendingUntil >= 0.0 || !m_input.empty())
                return false;
        }
        m_done = true;
        result.passed = true;
        return true;
    }

    bool Failed() const { return m_done && !result.passed; }

    // The game ended for a restart from its save (reload-anywhere mode): the caller starts
    // a fresh one, which this runner then leads back to where the script was.
    bool TakeRestart() { return std::exchange(m_restart, false); }
    void LiftFault()
    {
        m_fullDisk.reset();
        m_readOnly.reset();
    }

private:
    bool Fail(const std::string& why)
    {
        m_done = true;
        result.passed = false;
        result.failure = (m_source.empty() ? m_name : m_source) + ":" + std::to_string(m_line) + ": " + why;
        return true;
    }

    static std::string FormatTime(double t)
    {
        char b[32];
        std::snprintf(b, sizeof b, "[%7.2f]", t);
        return b;
    }

    static std::string Named(int state)
    {
        const char* n = GetStateName(state);
        return std::to_string(state) + (n && *n ? std::string(" ") + n : "");
    }

    // What the game looked up and the data lack, from its log and the label texts.
    bool CheckData()
    {
        std::string text;
        {
            std::lock_guard<std::mutex> lock(logMutex);
            text.swap(logText);
        }
        std::istringstream in(text);
        std::string line;
        while (std::getline(in, line)) {
            static const char* const kMissing[] = {"XML: cannot load", "missing", "of unknown class", "no WidgetLayout root"};
            for (const char* m : kMissing)
                if (line.find(m) != std::string::npos)
                    return !Fail("the data lack what the game asked for: " + line);
            const std::string played = "PlaySound = ";
            if (line.rfind(played, 0) == 0) {
                const std::string key = line.substr(played.size());
                bool known = false;
                for (int i = 0; i < kSoundEffectRowCount && !known; ++i)
                    known = key == kSoundEffectRows[i].key;
                if (!known)
                    return !Fail("the game played the unknown sound \"" + key + "\"");
            }
        }
        {
            std::lock_guard<std::mutex> lock(texts.mutex);
            if (!texts.missing.empty())
                return !Fail("loc.xml lacks the text \"" + *texts.missing.begin() + "\"");
        }
        std::lock_guard<std::mutex> lock(missMutex);
        for (const std::string& name : missedWidgets)
            if (!m_allowedMisses.count(name))
                return !Fail("the game looked up the widget \"" + name + "\" and the screen has none");
        missedWidgets.clear();
        return true;
    }

public:
    // Names the game looked up and did not find (guarded by missMutex).
    std::set<std::string> missedWidgets;
    std::mutex missMutex;

private:

    hxWidget* Widget(const std::string& name)
    {
        hxManager* m = hxManager::Get();
        hxWidget* w = m ? m->FindWidgetIfAny(name) : nullptr;
        if (!w) {
            std::string present;
            if (m)
                for (const auto& [other, unused] : m->GetWidgets())
                    present += (present.empty() ? "" : ", ") + other;
            Fail("no widget \"" + name + "\" on screen (there are: " + (present.empty() ? "none" : present) + ")");
        }
        return w;
    }

    // The window client point of a layout point, and back again for the check.
    bool ClientPoint(PlayApp& app, float lx, float ly, platform::Point& out, int& wx, int& wy)
    {
        hxManager* m = hxManager::Get();
        Fw::WidgetManager* wm = app.widgetManager;
        wx = int(std::lround(lx)) + (m ? m->GetScreenMarginX() : 0);
        wy = int(std::lround(ly));
        const Fw::Rect& s = wm->mouseSourceRect;
        const Fw::Rect& d = wm->mouseDestRect;
        if (s.width == 0 || s.height == 0 || d.width == 0 || d.height == 0) {
            out = {wx, wy};
            return true;
        }
        out.x = (wx - d.x) * s.width / d.width + s.x;
        out.y = (wy - d.y) * s.height / d.height + s.y;
        // Rounding may land a pixel short: step until the forward mapping agrees.
        for (int i = 0; i < 4; ++i) {
            int fx = out.x, fy = out.y;
            wm->TranslateMousePosition(&fx, &fy);
            if (fx == wx && fy == wy)
                return true;
            out.x += wx > fx ? 1 : (wx < fx ? -1 : 0);
            out.y += wy > fy ? 1 : (wy < fy ? -1 : 0);
        }
        return true;
    }

    // The widget's centre in layout coordinates; fails when a player could not click it.
    bool Centre(PlayApp& app, const std::string& name, float& lx, float& ly)
    {
        hxWidget* w = Widget(name);
        if (!w)
            return false;
        Fw::Widget* fw = w->GetFwWidget();
        if (!fw)
            return !Fail("widget \"" + name + "\" has no screen part");
        float ax = 0, ay = 0;
        for (Fw::WidgetContainer* c = fw; c && c != app.widgetManager; c = c->parent) {
            if (auto* asWidget = dynamic_cast<Fw::Widget*>(c); asWidget && !asWidget->visible)
                return !Fail("widget \"" + name + "\" is hidden");
            ax += c->x;
            ay += c->y;
        }
        hxManager* m = hxManager::Get();
        const int cx = int(ax) + fw->width / 2, cy = int(ay) + fw->height / 2;
        Fw::Widget* hit = app.widgetManager->GetWidgetAt(cx, cy, nullptr, nullptr);
        if (hit != fw)
            return !Fail("widget \"" + name + "\" cannot be clicked at its centre (" + std::to_string(cx) + "," +
                         std::to_string(cy) + "): a click there reaches " + NameOf(hit));
        lx = float(cx - (m ? m->GetScreenMarginX() : 0));
        ly = float(cy);
        return true;
    }

    // The quoted studio name of a screen widget, for messages.
    static std::string NameOf(Fw::Widget* fw)
    {
        if (hxManager* m = hxManager::Get(); m && fw)
            for (const auto& [name, w] : m->GetWidgets())
                if (w->GetFwWidget() == fw)
                    return "\"" + name + "\"";
        return "nothing";
    }

    // The first point of a shown widget, row by row every 4 pixels, that a click reaches
    // (a bar crossed by others is grabbed where none covers it), in layout coordinates.
    bool ExposedPoint(PlayApp& app, const std::string& name, float& lx, float& ly)
    {
        hxWidget* w = Widget(name);
        Fw::Widget* fw = w ? w->GetFwWidget() : nullptr;
        if (!fw)
            return !Fail("widget \"" + name + "\" is not on screen");
        float ax = 0, ay = 0;
        for (Fw::WidgetContainer* c = fw; c && c != app.widgetManager; c = c->parent) {
            ax += c->x;
            ay += c->y;
        }
        hxManager* m = hxManager::Get();
        for (int y = 2; y < fw->height; y += 4)
            for (int x = 2; x < fw->width; x += 4)
                if (app.widgetManager->GetWidgetAt(int(ax) + x, int(ay) + y, nullptr, nullptr) == fw) {
                    lx = float(int(ax) + x - (m ? m->GetScreenMarginX() : 0));
                    ly = float(int(ay) + y);
                    return true;
                }
        return !Fail("widget \"" + name + "\" is covered everywhere");
    }

    // A press at one point, the mouse moved in steps, a release at the other.
    void QueueDrag(PlayApp& app, float x0, float y0, float x1, float y1)
    {
        auto* win = static_cast<platform::Window*>(app.hwnd);
        auto& ws = platform::WindowSystem::Current();
        platform::Point p;
        int wx = 0, wy = 0;
        ClientPoint(app, x0, y0, p, wx, wy);
        m_input.push_back([&ws, win, p] { ws.OnMouseMove(win, p); });
        m_input.push_back([&ws, win, p] { ws.OnMouseButton(win, platform::MouseButton::Left, true, p); });
        for (int i = 1; i <= kDragSteps; ++i) {
            const float t = float(i) / kDragSteps;
            ClientPoint(app, x0 + (x1 - x0) * t, y0 + (y1 - y0) * t, p, wx, wy);
            m_input.push_back([&ws, win, p] { ws.OnMouseMove(win, p); });
        }
        m_input.push_back([&ws, win, p] { ws.OnMouseButton(win, platform::MouseButton::Left, false, p); });
    }

    void QueueClick(PlayApp& app, float lx, float ly)
    {
        platform::Point p;
        int wx = 0, wy = 0;
        ClientPoint(app, lx, ly, p, wx, wy);
        auto* win = static_cast<platform::Window*>(app.hwnd);
        auto& ws = platform::WindowSystem::Current();
        m_input.push_back([&ws, win, p] { ws.OnMouseMove(win, p); });
        m_input.push_back([&ws, win, p] { ws.OnMouseButton(win, platform::MouseButton::Left, true, p); });
        m_input.push_back([&ws, win, p] { ws.OnMouseButton(win, platform::MouseButton::Left, false, p); });
    }

    bool ParseNumber(const std::string& s, double& out)
    {
        char* end = nullptr;
        out = std::strtod(s.c_str(), &end);
        if (s.empty() || *end)
            return !Fail("'" + s + "' is not a number");
        return true;
    }

    bool Run(PlayApp& app, const Command& c)
    {
        const std::string& op = c.words[0];
        const size_t n = c.words.size();
        auto usage = [&](const char* form) { return !Fail(std::string("usage: ") + form); };
        if (op == "wait") {
            double s = 0;
            if (n != 2)
                return usage("wait <seconds>");
            if (!ParseNumber(c.words[1], s))
                return false;
            // On the clock: a player waits in a paused game too.
            m_untilState = -1;
            m_pendingUntil = GetClockTime() + s;
            return true;
        }
        if (op == "until-state") {
            double s = 0;
            if (n != 3)
                return usage("until-state <state> <seconds>");
            const int state = ParseState(c.words[1]);
            if (state < 0)
                return !Fail("unknown state '" + c.words[1] + "'");
            if (!ParseNumber(c.words[2], s))
                return false;
            m_untilState = state;
            m_pendingUntil = GetGameTime() + s;
            m_untilClock = GetClockTime() + s;
            return true;
        }
        if (op == "until-prop")
            return StartUntilProp(c);
        if (op == "until-loaded") {
            // The loading stage reads on its own thread in real time; game time stands still
            // here, so how fast a loaded machine reads cannot change what the script sees.
            double s = 0;
            if (n != 2)
                return usage("until-loaded <real seconds>");
            if (!ParseNumber(c.words[1], s))
                return false;
            if (!app.m_bLoading)
                return !Fail("the game shows no loading stage (state " + Named(app.m_iState) + ")");
            const int count = int(app.m_loadList.size());
            const auto limit = std::chrono::steady_clock::now() + std::chrono::duration<double>(s);
            while (app.m_iLoadedCount.load() < count) {
                if (std::chrono::steady_clock::now() >= limit)
                    return !Fail("the loading stage read " + std::to_string(app.m_iLoadedCount.load()) + " of " +
                                 std::to_string(count) + " folders in " + c.words[1] + " real seconds");
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            return true;
        }
        if (op == "expect-state") {
            if (n != 2)
                return usage("expect-state <state>");
            const int state = ParseState(c.words[1]);
            if (state < 0)
                return !Fail("unknown state '" + c.words[1] + "'");
            if (app.m_iState != state)
                return !Fail("expected state " + Named(state) + ", the game is in " + Named(app.m_iState));
            return true;
        }
        if (op == "click") {
            float x = 0, y = 0;
            if (n != 2)
                return usage("click <widget>");
            if (!Centre(app, c.words[1], x, y))
                return false;
            QueueClick(app, x, y);
            return true;
        }
        if (op == "click-at") {
            double x = 0, y = 0;
            if (n != 3)
                return usage("click-at <x> <y>");
            if (!ParseNumber(c.words[1], x) || !ParseNumber(c.words[2], y))
                return false;
            QueueClick(app, float(x), float(y));
            return true;
        }
        if (op == "expect-top") {
            double x = 0, y = 0;
            if (n != 4)
                return usage("expect-top <x> <y> <widget>");
            if (!ParseNumber(c.words[1], x) || !ParseNumber(c.words[2], y))
                return false;
            // What a click at the point reaches is also what lies drawn on top there.
            hxManager* m = hxManager::Get();
            const int sx = int(x) + (m ? m->GetScreenMarginX() : 0);
            const std::string top = NameOf(app.widgetManager->GetWidgetAt(sx, int(y), nullptr, nullptr));
            if (top != "\"" + c.words[3] + "\"")
                return !Fail("at (" + c.words[1] + "," + c.words[2] + ") " + top + " lies on top, not \"" +
                             c.words[3] + "\"");
            return true;
        }
        if (op == "move-at") {
            double x = 0, y = 0;
            if (n != 3)
                return usage("move-at <x> <y>");
            if (!ParseNumber(c.words[1], x) || !ParseNumber(c.words[2], y))
                return false;
            platform::Point p;
            int wx = 0, wy = 0;
            ClientPoint(app, float(x), float(y), p, wx, wy);
            auto* win = static_cast<platform::Window*>(app.hwnd);
            auto& ws = platform::WindowSystem::Current();
            m_input.push_back([&ws, win, p] { ws.OnMouseMove(win, p); });
            return true;
        }
        if (op == "click-with") {
            if (n < 4)
                return usage("click-with <Property> <value> <widget ...>");
            for (size_t i = 3; i < n; ++i) {
                hxWidget* w = Widget(c.words[i]);
                if (!w)
                    return false;
                std::string value;
                w->GetPropertyTextByName(c.words[1].c_str(), value);
                if (value != c.words[2])
                    continue;
                float x = 0, y = 0;
                if (!Centre(app, c.words[i], x, y))
                    return false;
                QueueClick(app, x, y);
                return true;
            }
            return !Fail("none of the widgets has " + c.words[1] + " \"" + c.words[2] + "\"");
        }
        if (op == "drag") {
            float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
            if (n != 3)
                return usage("drag <widget> <widget>");
            if (!Centre(app, c.words[1], x0, y0))
                return false;
            hxWidget* target = Widget(c.words[2]);
            if (!target)
                return false;
            x1 = target->GetLeft() + float(target->GetWidth()) / 2.0f;
            y1 = target->GetTop() + float(target->GetHeight()) / 2.0f;
            QueueDrag(app, x0, y0, x1, y1);
            return true;
        }
        if (op == "drag-by") {
            float x0 = 0, y0 = 0;
            double dx = 0, dy = 0;
            if (n != 4)
                return usage("drag-by <widget> <dx> <dy>");
            if (!ParseNumber(c.words[2], dx) || !ParseNumber(c.words[3], dy) || !ExposedPoint(app, c.words[1], x0, y0))
                return false;
            QueueDrag(app, x0, y0, x0 + float(dx), y0 + float(dy));
            return true;
        }
        if (op == "profile") {
            if (n != 2)
                return usage("profile <name>");
            if (app.m_pMenu)
                app.m_pMenu->m_login.SetPlayerName(c.words[1]);
            return true;
        }
        if (op == "type") {
            if (n < 2)
                return usage("type <text>");
            const std::string text = c.rest(1);
            auto& ws = platform::WindowSystem::Current();
            m_input.push_back([&ws, text] { ws.OnText(text); });
            return true;
        }
        if (op == "key") {
            if (n != 2)
                return usage("key <key>");
            // "ALT+<key>" holds Alt around the key, as Alt+Enter does.
            const bool alt = c.words[1].rfind("ALT+", 0) == 0;
            const int vk = KeyCode(alt ? c.words[1].substr(4) : c.words[1]);
            if (vk < 0)
                return !Fail("unknown key '" + c.words[1] + "'");
            auto& ws = platform::WindowSystem::Current();
            constexpr int kVkAlt = 0x12;
            if (alt)
                m_input.push_back([&ws] { ws.OnKey(kVkAlt, true); });
            m_input.push_back([&ws, vk] { ws.OnKey(vk, true); });
            m_input.push_back([&ws, vk] { ws.OnKey(vk, false); });
            if (alt)
                m_input.push_back([&ws] { ws.OnKey(kVkAlt, false); });
            return true;
        }
        if (op == "expect-prop") {
            if (n < 3)
                return usage("expect-prop <widget> <Property> <value ...>");
            hxWidget* w = Widget(c.words[1]);
            if (!w)
                return false;
            if (w->FindPropertyIndex(c.words[2].c_str()) < 0)
                return !Fail("widget \"" + c.words[1] + "\" has no property " + c.words[2]);
            std::string value;
            w->GetPropertyTextByName(c.words[2].c_str(), value);
            const std::string want = c.rest(3);
            if (value != want)
                return !Fail(c.words[1] + "|" + c.words[2] + " is \"" + value + "\", expected \"" + want + "\"");
            return true;
        }
        if (op == "expect-item") {
            if (n != 2)
                return usage("expect-item <name>");
            if (!app.m_inventory.HasItem(c.words[1]))
                return !Fail("the inventory does not hold \"" + c.words[1] + "\"");
            return true;
        }
        if (op == "expect-saved") {
            if (n < 4)
                return usage("expect-saved <element> <attribute> <value ...>");
            const std::string path = app.m_pMenu ? app.m_pMenu->GetSaveFilePath() : std::string();
            TiXmlDocument doc;
            if (path.empty() || !doc.LoadFile(path))
                return !Fail("no save file to read (\"" + path + "\")");
            // A scene's outer and inner records share the name: the first element of the name
            // that holds the attribute counts, else the first of the name. "A/B" names a B
            // inside an A (every scene's record holds a "HiddenObjectGame").
            std::vector<std::string> parts;
            for (size_t from = 0;;) {
                const size_t slash = c.words[1].find('/', from);
                parts.push_back(c.words[1].substr(from, slash == std::string::npos ? std::string::npos : slash - from));
                if (slash == std::string::npos)
                    break;
                from = slash + 1;
            }
            const TiXmlElement* found = nullptr;
            const TiXmlElement* first = nullptr;
            // `matched`: how many leading parts of the path the element's ancestors matched.
            std::function<void(const TiXmlElement*, size_t)> walk = [&](const TiXmlElement* e, size_t matched) {
                for (; e && !found; e = e->NextSiblingElement()) {
                    size_t inner = matched;
                    if (e->ValueStr() == parts[matched]) {
                        if (matched + 1 == parts.size()) {
                            if (!first)
                                first = e;
                            if (e->Attribute(c.words[2].c_str())) {
                                found = e;
                                return;
                            }
                        } else {
                            inner = matched + 1;
                        }
                    }
                    walk(e->FirstChildElement(), inner);
                }
            };
            walk(doc.RootElement(), 0);
            if (!found)
                found = first;
            if (!found)
                return !Fail("the save file has no element " + c.words[1]);
            const char* v = found->Attribute(c.words[2].c_str());
            const std::string want = c.rest(3);
            if (!v || want != v)
                return !Fail("saved " + c.words[1] + " " + c.words[2] + " is \"" + (v ? v : "(none)") +
                             "\", expected \"" + want + "\"");
            return true;
        }
        if (op == "load-save") {
            if (n != 2)
                return usage("load-save <file>");
            const std::string path = app.m_pMenu ? app.m_pMenu->GetSaveFilePath() : std::string();
            if (path.empty())
                return !Fail("load-save needs a player profile first");
            // The game may set a refused save aside: it works on a copy, never on the fixture.
            const std::filesystem::path source =
                std::filesystem::path(m_options.savesFolder.empty() ? SavesFolder() : m_options.savesFolder) / c.words[1];
            std::error_code ec;
            std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
            if (!std::filesystem::copy_file(source, path, std::filesystem::copy_options::overwrite_existing, ec))
                return !Fail("cannot copy the prepared save \"" + source.string() + "\": " + ec.message());
            if (!app.LoadGame(path))
                return !Fail("the game refused the prepared save \"" + c.words[1] + "\"");
            return true;
        }
        if (op == "reload") {
            if (n != 1)
                return usage("reload");
            const std::string path = app.m_pMenu ? app.m_pMenu->GetSaveFilePath() : std::string();
            if (path.empty())
                return !Fail("reload needs a player profile first");
            if (!app.SaveGame(path))
                return !Fail("the game could not save to \"" + path + "\"");
            if (!app.LoadGame(path))
                return !Fail("the game refused its own save \"" + path + "\"");
            return true;
        }
        if (op == "mark") // a place where another script's play of this one starts or stops
            return n == 2 || usage("mark <name>");
        if (op == "checkpoint") {
            if (n != 2)
                return usage("checkpoint <name|end>");
            // The line after it: a restart resumes there.
            m_checkpoint = c.words[1] == "end" ? kNoCheckpoint : m_pc;
            return true;
        }
        if (op == "allow-missing") {
            if (n != 2)
                return usage("allow-missing <widget>");
            std::lock_guard<std::mutex> lock(missMutex);
            m_allowedMisses.insert(c.words[1]);
            return true;
        }
        if (op == "focus-lost" || op == "focus-back") {
            if (n != 1)
                return usage("focus-lost | focus-back");
            auto* win = static_cast<platform::Window*>(app.hwnd);
            auto& ws = platform::WindowSystem::Current();
            const bool back = op == "focus-back";
            m_input.push_back([&ws, win, back] { ws.OnActivate(back ? win : nullptr); });
            return true;
        }
        if (op == "expect-absent") {
            if (n != 2)
                return usage("expect-absent <widget>");
            hxManager* m = hxManager::Get();
            if (m && m->FindWidgetIfAny(c.words[1]))
                return !Fail("widget \"" + c.words[1] + "\" is on screen");
            return true;
        }
        if (op == "expect-paused") {
            if (n != 2 || (c.words[1] != "0" && c.words[1] != "1"))
                return usage("expect-paused <0|1>");
            const bool want = c.words[1] == "1";
            if (hxGameClock::IsPaused() != want)
                return !Fail(std::string("the game clock is ") + (want ? "running" : "paused"));
            return true;
        }
        if (op == "expect-carrying") {
            if (n != 2)
                return usage("expect-carrying <widget|nothing>");
            hxWidget* carried = app.m_cursor.GetAttachment();
            const std::string name = carried ? carried->GetName() : "nothing";
            if (name != c.words[1])
                return !Fail("the cursor carries " + name + ", expected " + c.words[1]);
            return true;
        }
        if (op == "expect-setting") {
            if (n < 3)
                return usage("expect-setting <key> <value ...>");
            const std::string ini = app.m_pMenu ? app.m_pMenu->m_login.GetIniPath() : std::string();
            if (ini.empty())
                return !Fail("expect-setting needs a player profile first");
            const std::string value = GetIniString("Game", c.words[1], "(none)", ini);
            if (value != c.rest(2))
                return !Fail("the profile's " + c.words[1] + " is \"" + value + "\", expected \"" + c.rest(2) + "\"");
            return true;
        }
        if (op == "expect-windowed") {
            if (n != 2 || (c.words[1] != "0" && c.words[1] != "1"))
                return usage("expect-windowed <0|1>");
            if (app.windowedSetting != (c.words[1] == "1"))
                return !Fail(std::string("the game runs ") + (app.windowedSetting ? "in a window" : "full screen"));
            return true;
        }
        if (op == "expect-drawn") {
            if (n != 2)
                return usage("expect-drawn <text label>");
            return ExpectDrawn(app, c.words[1]);
        }
        if (op == "screenshot") {
            if (n != 2)
                return usage("screenshot <name>");
            const char* folder = std::getenv("GV_GALLERY_DIR");
            if (!folder || !*folder)
                return true; // only a gallery run keeps pictures
            app.DrawFrame();
            std::vector<uint32_t> pixels;
            int w = 0, h = 0;
            const std::string path = std::string(folder) + "/" + c.words[1] + ".png";
            if (!Fw::ReadFramePixels(app, pixels, w, h) || !WriteScreenPng(path, pixels, w, h))
                return !Fail("cannot write the screenshot \"" + path + "\"");
            return true;
        }
        if (op == "fault") {
            if (n != 2 || (c.words[1] != "full-disk" && c.words[1] != "read-only" && c.words[1] != "none"))
                return usage("fault <full-disk|read-only|none>");
            LiftFault();
            if (c.words[1] == "none")
                return true;
            const std::filesystem::path folder = app.GetUserDataFolder();
            result.atFault.clear();
            std::error_code ec;
            for (std::filesystem::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
                if (it->is_regular_file())
                    result.atFault[std::filesystem::relative(it->path(), folder).string()] =
                        gvtest::ReadFile(it->path());
            if (c.words[1] == "full-disk")
                m_fullDisk.emplace();
            else
                m_readOnly.emplace(folder);
            return true;
        }
        return !Fail("unknown command '" + op + "'");
    }

    // A frame is drawn and the label's box must hold pixels of its text colour: the text
    // is really printed, not only set.
    bool ExpectDrawn(PlayApp& app, const std::string& name)
    {
        hxWidget* w = Widget(name);
        if (!w)
            return false;
        auto* label = dynamic_cast<hxTextLabel*>(w);
        if (!label)
            return !Fail("widget \"" + name + "\" is no text label");
        if (label->text.empty())
            return !Fail("text label \"" + name + "\" has no text");
        float lx = 0, ly = 0;
        Fw::Widget* fw = w->GetFwWidget();
        for (Fw::WidgetContainer* c = fw; c && c != app.widgetManager; c = c->parent) {
            lx += c->x;
            ly += c->y;
        }
        app.DrawFrame();
        std::vector<uint32_t> pixels;
        int sw = 0, sh = 0;
        if (!Fw::ReadFramePixels(app, pixels, sw, sh))
            return !Fail("no frame was drawn");
        // The glyphs' inner pixels carry the colour; their edges blend into what lies below.
        const uint32_t want = uint32_t(label->colour.ToARGB());
        auto near = [want](uint32_t px) {
            for (int shift : {0, 8, 16})
                if (std::abs(int((px >> shift) & 0xFF) - int((want >> shift) & 0xFF)) > 16)
                    return false;
            return true;
        };
        int hits = 0;
        std::map<uint32_t, int> seen;
        for (int y = std::max(0, int(ly)); y < std::min(sh, int(ly) + fw->height); ++y)
            for (int x = std::max(0, int(lx)); x < std::min(sw, int(lx) + fw->width); ++x) {
                const uint32_t px = pixels[size_t(y) * size_t(sw) + size_t(x)];
                hits += near(px);
                ++seen[px & 0xFFFFFFu];
            }
        if (hits < 10) {
            char detail[160];
            std::snprintf(detail, sizeof detail, " (colour %08x, box %d,%d %dx%d on a %dx%d frame, %zu colours seen)", want,
                          int(lx), int(ly), fw->width, fw->height, sw, sh, seen.size());
            return !Fail("text label \"" + name + "\" shows \"" + label->text + "\" but the frame has " +
                         std::to_string(hits) + " pixels of its colour in its box" + detail);
        }
        return true;
    }

    // ---- until-prop ----

    // until-prop <seconds> <widget> <Property> <value ...>: the script waits until the widget
    // is loaded with the property at the value, on the clock (a pause does not stop it).
    bool StartUntilProp(const Command& c)
    {
        double s = 0;
        if (c.words.size() < 5)
            return !Fail("usage: until-prop <seconds> <widget> <Property> <value ...>");
        if (!ParseNumber(c.words[1], s))
            return false;
        m_untilState = -1;
        m_untilProp = {c.words[2], c.words[3], c.rest(4)};
        m_pendingUntil = GetClockTime() + s;
        return true;
    }

    // The waited-for widget's property now, "(no widget)" when it is not loaded.
    std::string UntilPropValue() const
    {
        hxManager* m = hxManager::Get();
        hxWidget* w = m ? m->FindWidgetIfAny(m_untilProp.widget) : nullptr;
        std::string value = "(no widget)";
        if (w && w->FindPropertyIndex(m_untilProp.property.c_str()) >= 0)
            w->GetPropertyTextByName(m_untilProp.property.c_str(), value);
        return value;
    }
    bool UntilPropReached() const { return UntilPropValue() == m_untilProp.value; }
    void EndUntilProp()
    {
        m_pendingUntil = -1.0;
        m_untilProp = {};
    }

    // Whether the wait is over; past its time it fails the script with what the widget shows.
    bool UntilPropDone(double clockNow)
    {
        const std::string value = UntilPropValue();
        if (value == m_untilProp.value) {
            EndUntilProp();
            return true;
        }
        if (clockNow >= m_pendingUntil)
            Fail(m_untilProp.widget + "|" + m_untilProp.property + " is still \"" + value + "\", waited for \"" +
                 m_untilProp.value + "\"");
        return false;
    }

    struct UntilProp {
        std::string widget, property, value;
    };
    UntilProp m_untilProp; // the wait of until-prop; no widget when none

    // ---- reload anywhere ----

    // A scene the player could quit from: its HUD up and nothing over the menu button (no
    // menu, journal, map, dialog, found panel or cut-scene).
    static bool SceneAtRest(PlayApp& app)
    {
        if (!app.m_pCurrentScreen || !app.m_pCurrentScreen->GetGame() || app.m_foundWindow.IsOpen() ||
            app.m_inventory.IsHudHidden())
            return false;
        // The bar the mouse brought up is not saved: the script's next click would find it gone.
        if (app.m_inventory.IsPanelShown() && !app.m_inventory.IsLocked())
            return false;
        // Nor is an open journal: it does not cover the menu button, and the script's next
        // click may be on its page.
        if (app.m_inGameMenu.IsJournalOpen())
            return false;
        // Nor is the return a win or a found list starts (the player would go back by hand).
        if (auto* scene = dynamic_cast<TChapterScene*>(app.m_pCurrentScreen->GetGame()); scene && scene->m_fReturnTime > 0.0f)
            return false;
        // A scene whose list is done is on its way out; the restart would take it out at once.
        if (app.m_pCurrentScreen->GetGame()->bGameEndCalled)
            return false;
        // A change of scene under way would be lost: the save still names the scene it leaves.
        hxAnimationManager* am = hxAnimationManager::Get();
        if (hxAnimation* fade = am ? am->GetAnimation("screen\\fadeinfadeout\\fadeout_animation.xml") : nullptr;
            fade && fade->IsPlaying())
            return false;
        hxManager* m = hxManager::Get();
        hxWidget* button = m ? m->FindWidget("GAMEMENU_L_MENU_button") : nullptr;
        Fw::Widget* fw = button ? button->GetFwWidget() : nullptr;
        if (!fw || !fw->visible)
            return false;
        const int x = int(button->GetLeft()) + m->GetScreenMarginX() + fw->width / 2;
        const int y = int(button->GetTop()) + fw->height / 2;
        return app.widgetManager->GetWidgetAt(x, y, nullptr, nullptr) == fw;
    }

    // The restarted game is not at rest and will not come to it by itself: a found window
    // or the journal waits for a click, and so does the main menu a finished story leaves
    // for. The script's next lines are what a player does there.
    static bool WaitsForThePlayer(PlayApp& app)
    {
        return app.m_iState == STATE_MAIN_MENU || app.m_foundWindow.IsOpen() || app.m_inGameMenu.IsJournalOpen();
    }

    // Runs the mode's part of a frame; true when the frame is the mode's (the script waits).
    bool ReloadAnywhere(PlayApp& app)
    {
        const double clockNow = GetClockTime();
        Reload& r = m_reload;
        switch (r.phase) {
        case Reload::kPlaying: {
            ++r.framesSince;
            // Another scene than the last one: the script's own reload comes back to the same.
            if (app.m_pCurrentScreen && app.m_pCurrentScreen->GetGame()) {
                r.sceneChanged |= app.m_iState != r.lastState;
                r.lastState = app.m_iState;
            }
            // Once a wait: a restart that replays what the script waits for could come again for ever.
            // Nor while the script redoes, after a checkpoint, what the last restart undid: a
            // restart there would undo it again, for ever when the redoing is long.
            const bool due = r.sceneChanged || (r.framesSince >= m_options.reloadEveryFrames && m_pendingUntil >= 0.0 &&
                                                 r.commandAtRestart != m_pc && m_pc > r.redoUntil);
            if (!due || !m_input.empty() || !SceneAtRest(app))
                return false;
            const std::string path = app.m_pMenu ? app.m_pMenu->GetSaveFilePath() : std::string();
            if (path.empty())
                return false;
            if (!app.SaveGame(path)) {
                Fail("the game could not save to \"" + path + "\" for a restart");
                return true;
            }
            r.player = app.m_pMenu->m_login.GetPlayerName();
            r.bonusChapter = app.m_pMenu->m_login.IsBonusChapter();
            r.savedAtClock = clockNow;
            r.gameLeft = m_pendingUntil - GetGameTime();
            r.phase = Reload::kToMainMenu;
            r.logoClicked = -1;
            r.restartedAtClock = -1.0;
            r.commandAtRestart = m_pc;
            r.resumeAt = m_checkpoint;
            r.atSceneChange = r.sceneChanged;
            r.sceneChanged = false;
            r.framesSince = 0;
            ++result.reloads;
            result.log.push_back(FormatTime(GetGameTime()) + " (restart from the save, state " + Named(app.m_iState) + ")");
            m_restart = true;
            return true;
        }
        case Reload::kToMainMenu: {
            if (r.restartedAtClock < 0.0)
                r.restartedAtClock = clockNow; // the new game's clock starts again
            if (app.m_iState != STATE_MAIN_MENU) {
                if (clockNow - r.restartedAtClock > kRestartLimitSeconds)
                    return Fail("the restarted game did not reach the main menu (state " + Named(app.m_iState) + ")");
                ClickLogoAway(app, r);
                return true;
            }
            app.m_pMenu->m_login.SetPlayerName(r.player);
            // The story part decides the save file: a restart in the bonus chapter loads its own.
            app.m_pMenu->m_login.SetBonusChapter(r.bonusChapter);
            const std::string path = app.m_pMenu->GetSaveFilePath();
            if (!app.LoadGame(path))
                return Fail("the restarted game refused its save \"" + path + "\"");
            r.phase = Reload::kSettling;
            r.settledAtClock = clockNow + kSettleSeconds;
            return true;
        }
        case Reload::kSettling: {
            if (clockNow < r.settledAtClock)
                return true;
            // A restart in the middle of a scene entered it once more than the script did, and
            // an entry may start a cut-scene (the corridor's second plays on the entry after
            // the first): the player watches it before going on, and so does the script. A
            // restart at a change of scene was that entry; the script goes on at once.
            if (!r.atSceneChange && !SceneAtRest(app) && !WaitsForThePlayer(app) &&
                clockNow - r.settledAtClock < kRestartLimitSeconds)
                return true;
            // The script's limits and waits go on where they stopped.
            const double shift = clockNow - r.savedAtClock;
            m_clockStart += shift;
            if (r.resumeAt != kNoCheckpoint) {
                // Past a checkpoint the game saved nothing of what the script did since: the
                // script does it again, as the player would.
                result.log.push_back(FormatTime(GetGameTime()) + " (the script goes on from its checkpoint, line " +
                                     std::to_string(m_commands[r.resumeAt - 1].line) + ")");
                r.redoUntil = r.commandAtRestart;
                m_pc = r.resumeAt;
                m_pendingUntil = -1.0;
                m_untilState = -1;
                m_untilProp = {};
            } else if (m_pendingUntil >= 0.0) {
                if (m_untilState >= 0) {
                    m_pendingUntil = GetGameTime() + r.gameLeft;
                    m_untilClock += shift;
                } else {
                    m_pendingUntil += shift;
                }
            }
            r.phase = Reload::kPlaying;
            r.lastState = app.m_iState;
            return false;
        }
        }
        return false;
    }

    static constexpr size_t kNoCheckpoint = size_t(-1);
    struct Reload {
        enum Phase { kPlaying, kToMainMenu, kSettling } phase = kPlaying;
        int framesSince = 0;
        int lastState = -1;
        bool sceneChanged = false;
        bool atSceneChange = false; // the last restart was made at a change of scene
        size_t commandAtRestart = size_t(-1); // the script's position at the last restart
        size_t resumeAt = kNoCheckpoint;      // where the script goes on after the restart
        size_t redoUntil = 0;                 // no timed restart until the script is past this
        std::string player;
        bool bonusChapter = false;
        int logoClicked = -1; // the logo state the restart has clicked away
        double savedAtClock = 0.0;     // on the clock of the game that saved
        double restartedAtClock = -1.0; // on the clock of the restarted game
        double settledAtClock = 0.0;
        double gameLeft = 0.0; // what an until-state had left of its game-time limit
    };
    static constexpr double kRestartLimitSeconds = 120.0;
    static constexpr double kSettleSeconds = 1.5; // the loaded scene's fade-in

    // A player who restarts clicks the logos away, as the game allows; what the restart
    // shows is the game coming back from its save, which the logos have no part in.
    static void ClickLogoAway(PlayApp& app, Reload& r)
    {
        const int s = app.m_iState;
        if ((s != STATE_INIT && s != STATE_KESTOVA_LOGO && s != STATE_BRENQUIST_LOGO) || r.logoClicked == s)
            return;
        r.logoClicked = s; // one click a logo: a second one queued behind it would skip the next
        auto* win = static_cast<platform::Window*>(app.hwnd);
        auto& ws = platform::WindowSystem::Current();
        const platform::Point p{0, 0};
        ws.OnMouseButton(win, platform::MouseButton::Left, true, p);
        ws.OnMouseButton(win, platform::MouseButton::Left, false, p);
    }

    std::optional<gvtest::ScopedFullDisk> m_fullDisk;
    std::optional<gvtest::ScopedReadOnlyFolder> m_readOnly;

    std::vector<Command> m_commands;
    std::string m_name;
    Options m_options;
    Reload m_reload;
    bool m_restart = false;
    size_t m_pc = 0;
    size_t m_checkpoint = kNoCheckpoint; // the command after the checkpoint in force
    int m_frames = 0;
    int m_line = 0;
    std::string m_source;        // the script of the line being run
    double m_gameStart = 0.0;    // the game time at the start of the stretch being run
    bool m_done = false;
    double m_pendingUntil = -1.0;
    double m_untilClock = 0.0;   // until-state's limit on the clock, which runs while paused
    double m_clockStart = -1.0;  // the clock at the first step
    int m_untilState = -1;
    std::vector<std::function<void()>> m_input;
    std::set<std::string> m_allowedMisses; // guarded by missMutex
};

void PlayApp::OnFrame()
{
    GameApp::OnFrame();
    if (m_runner.Step(*this) && !shuttingDown)
        Shutdown();
}

bool ParseScript(const std::string& text, const std::string& name, std::vector<Command>& out, Result& result)
{
    std::istringstream in(text);
    std::string raw;
    int lineNo = 0;
    while (std::getline(in, raw)) {
        ++lineNo;
        const size_t hash = raw.find('#');
        if (hash != std::string::npos)
            raw.erase(hash);
        std::istringstream words(raw);
        Command c;
        c.line = lineNo;
        c.source = name;
        for (std::string w; words >> w;)
            c.words.push_back(w);
        if (!c.words.empty())
            out.push_back(std::move(c));
    }
    if (out.empty()) {
        result.failure = name + ": empty script";
        return false;
    }
    return true;
}

// Scripts named by "play" (a chained run's stretches).
std::string ScriptsFolder(const Options& options)
{
    if (!options.scriptsFolder.empty())
        return options.scriptsFolder;
#ifdef GV_SCRIPT_DIR
    return GV_SCRIPT_DIR;
#else
    return ".";
#endif
}

// Replaces each "play <script> [<from mark> [<to mark>]]" by the commands of that script, so a
// long run is the chapters' own stretches chained, not a copy of them. The stretch starts
// after the named mark, else ("-" or none) after the script's first load-save (the run has already played
// what the new game and the prepared save stand for), else at its start; it ends before the
// second mark, else at the script's end.
bool ExpandPlays(const std::string& folder, std::vector<Command>& commands, Result& result, int depth = 0)
{
    constexpr int kDeepest = 4; // a script that plays itself, directly or not, ends here
    std::vector<Command> out;
    for (Command& c : commands) {
        if (c.words[0] != "play") {
            out.push_back(std::move(c));
            continue;
        }
        const std::string where = c.source + ":" + std::to_string(c.line);
        if (c.words.size() < 2 || c.words.size() > 4) {
            result.failure = where + ": usage: play <script> [<from mark> [<to mark>]]";
            return false;
        }
        const std::string& name = c.words[1];
        if (depth >= kDeepest) {
            result.failure = where + ": plays are nested too deep at \"" + name + "\"";
            return false;
        }
        const std::filesystem::path path = std::filesystem::path(folder) / name;
        std::error_code ec;
        if (name.find("..") != std::string::npos || !std::filesystem::is_regular_file(path, ec)) {
            result.failure = where + ": no script \"" + name + "\" in " + folder;
            return false;
        }
        std::vector<Command> inner;
        Result parsed;
        if (!ParseScript(gvtest::ReadFile(path), where + ">" + name, inner, parsed) ||
            !ExpandPlays(folder, inner, parsed, depth + 1)) {
            result.failure = parsed.failure;
            return false;
        }
        auto markAt = [&inner](const std::string& mark) {
            return std::find_if(inner.begin(), inner.end(), [&mark](const Command& m) {
                return m.words.size() == 2 && m.words[0] == "mark" && m.words[1] == mark;
            });
        };
        auto from = inner.begin();
        if (c.words.size() >= 3 && c.words[2] != "-") {
            from = markAt(c.words[2]);
            if (from == inner.end()) {
                result.failure = where + ": \"" + name + "\" has no mark \"" + c.words[2] + "\"";
                return false;
            }
            ++from;
        } else if (auto save = std::find_if(inner.begin(), inner.end(),
                                            [](const Command& m) { return m.words[0] == "load-save"; });
                   save != inner.end()) {
            from = save + 1;
        }
        auto to = inner.end();
        if (c.words.size() == 4 && (to = markAt(c.words[3])) == inner.end()) {
            result.failure = where + ": \"" + name + "\" has no mark \"" + c.words[3] + "\"";
            return false;
        }
        if (from >= to) {
            result.failure = where + ": the stretch of \"" + name + "\" is empty";
            return false;
        }
        from->stretchStart = true;
        out.insert(out.end(), std::make_move_iterator(from), std::make_move_iterator(to));
    }
    commands = std::move(out);
    return true;
}

// The names of the widgets every layout file of the data folder declares.
std::set<std::string> DeclaredWidgets(const std::string& dataFolder)
{
    std::set<std::string> names;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(dataFolder, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (!it->is_regular_file() || it->path().extension() != ".xml")
            continue;
        TiXmlDocument doc;
        if (!doc.LoadFile(it->path().string()) || !doc.RootElement() || doc.RootElement()->ValueStr() != "WidgetLayout")
            continue;
        for (const TiXmlElement* w = doc.RootElement()->FirstChildElement("Widget"); w; w = w->NextSiblingElement("Widget"))
            if (const char* name = w->Attribute("name"))
                names.insert(name);
    }
    return names;
}

} // namespace

int ParseState(const std::string& text)
{
    for (int s = 0; s < kGameStateCount; ++s)
        if (const char* n = GetStateName(s); n && *n && text == n)
            return s;
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end || v < 0 || v >= kGameStateCount)
        return -1;
    return int(v);
}

Result RunScript(const std::string& dataFolder, const std::string& script, const std::string& name)
{
    return RunScript(dataFolder, script, name, Options{});
}

Result RunScript(const std::string& dataFolder, const std::string& script, const std::string& name,
                 const Options& options)
{
    std::vector<Command> commands;
    Result parsed;
    if (!ParseScript(script, name, commands, parsed) || !ExpandPlays(ScriptsFolder(options), commands, parsed))
        return parsed;

    Runner runner(std::move(commands), name, options);
    platform::FakeClock clock{1000000};
    platform::ScopedClock scopedClock{clock};
    platform::ScopedWindowSystem ws{platform::Backend::Headless};
    platform::LogSink previousSink = platform::SetLogSink([&runner](std::string_view text) {
        std::lock_guard<std::mutex> lock(runner.logMutex);
        runner.logText.append(text);
    });
    hxSetTextTable(&runner.texts);

    std::string base = dataFolder;
    if (base.empty() || base.back() != '/')
        base += '/';
    hxGameClock::Start();
    BuildFileIndex(base);
    TLocStartupOptions loc;
    loc.programFolder = base;
    LocStartUp("", loc);
    // The framework ends the process on a fatal start-up problem; here that ends the script.
    struct ExitCalled {
        int code;
    };
    const Fw::ExitHandler previousExit = Fw::SetExitHandler([](int code) { throw ExitCalled{code}; });
    Fw::SetProcessCommandLine("gravenmoor");
    try {
        const std::set<std::string> declared = DeclaredWidgets(base);
        for (;;) {
            InstallGameScenes(); // the game's own scenes, as the program entry installs them
            PlayApp app(runner, kUnderAsan || options.reloadEveryFrames > 0 ? kDrawEveryLess : kDrawEvery);
            app.startFolder = base;
            app.InitGame(false, 0);
            StartStudio(app, false, {});
            // A look-up that misses while the widget's layout is simply not loaded is the game
            // asking whether a screen is up; one no layout of the data declares is a name the
            // data lack.
            hxManager::Get()->lookupMissProbe = [&runner, &declared](const std::string& name) {
                if (declared.count(name))
                    return;
                std::lock_guard<std::mutex> lock(runner.missMutex);
                runner.missedWidgets.insert(name);
            };
            app.RunFakeLoop(clock);
            runner.result.finalState = app.m_iState;
            StopStudio();
            if (!runner.TakeRestart())
                break;
            // As a new process: the game clock, the file index and the texts start again.
            FreeFileIndex();
            hxGameClock::Start();
            BuildFileIndex(base);
            LocStartUp("", loc);
        }
    } catch (const ExitCalled& e) {
        StopStudio();
        runner.result.passed = false;
        runner.result.failure = name + ": the game asked to end the process (code " + std::to_string(e.code) +
                                "): " + runner.logText.substr(runner.logText.size() > 400 ? runner.logText.size() - 400 : 0);
    }
    runner.LiftFault();
    for (const auto& box : static_cast<platform::HeadlessWindowBackend&>(ws->GetBackend()).MessageBoxes())
        runner.result.messages.push_back(box.text);
    Fw::SetExitHandler(previousExit);
    FreeFileIndex();
    hxSetTextTable(nullptr);
    platform::SetLogSink(previousSink);
    if (!runner.result.passed && runner.result.failure.empty())
        runner.result.failure = name + ": the game ended before the script did";
    return runner.result;
}

} // namespace playthrough
