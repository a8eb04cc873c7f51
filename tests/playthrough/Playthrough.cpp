#include "tests/playthrough/Playthrough.h"

#include "app/WidgetManager.h"
#include "files/FileIndex.h"
#include "files/GrpFile.h"
#include "game/GameAnim.h"
#include "game/GameApp.h"
#include "game/GameMain.h"
#include "game/GameStates.h"
#include "game/ui/Menu.h"
#include "localisation/LocTable.h"
#include "localisation/LocTools.h"
#include "platform/Clock.h"
#include "scenes/Scenes.h"
#include "platform/Log.h"
#include "platform/window/HeadlessWindowBackend.h"
#include "platform/window/WindowCodes.h"
#include "platform/window/WindowSystem.h"
#include "sound/SoundEffects.h"
#include "studio/hxGameClock.h"
#include "studio/hxManager.h"
#include "studio/hxTextLabel.h"
#include "tests/support/TestSupport.h"

#include <tinyxml.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <thread>

namespace playthrough {
namespace {

constexpr double kScriptLimitSeconds = 900.0; // a script that never ends fails here
constexpr int kDrawEvery = 15;                // updates between drawn frames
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
    explicit PlayApp(Runner& r) : m_runner(r) {}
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
            if (step % kDrawEvery == 0)
                DrawFrame();
        }
        ProcessDeferredDeletes();
        inMainLoop = false;
        WaitForLoadingThread();
    }

private:
    Runner& m_runner;
};

class Runner {
public:
    Runner(std::vector<Command> commands, std::string name) : m_commands(std::move(commands)), m_name(std::move(name))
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
        if (now > kScriptLimitSeconds || clockNow - m_clockStart > kScriptLimitSeconds)
            return Fail("the script ran past " + std::to_string(int(kScriptLimitSeconds)) + " game seconds");
        if (!CheckData())
            return true;
        if (m_pendingUntil >= 0.0) {
            if (m_untilState >= 0) {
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
        result.failure = m_name + ":" + std::to_string(m_line) + ": " + why;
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
        std::lock_guard<std::mutex> lock(texts.mutex);
        if (!texts.missing.empty())
            return !Fail("loc.xml lacks the text \"" + *texts.missing.begin() + "\"");
        return true;
    }

    hxWidget* Widget(const std::string& name)
    {
        hxManager* m = hxManager::Get();
        hxWidget* w = m ? m->FindWidget(name) : nullptr;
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
        if (hit != fw) {
            std::string above = "nothing";
            if (m && hit)
                for (const auto& [other, w2] : m->GetWidgets())
                    if (w2->GetFwWidget() == hit)
                        above = "\"" + other + "\"";
            return !Fail("widget \"" + name + "\" cannot be clicked at its centre (" + std::to_string(cx) + "," +
                         std::to_string(cy) + "): a click there reaches " + above);
        }
        lx = float(cx - (m ? m->GetScreenMarginX() : 0));
        ly = float(cy);
        return true;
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
            const int vk = KeyCode(c.words[1]);
            if (vk < 0)
                return !Fail("unknown key '" + c.words[1] + "'");
            auto& ws = platform::WindowSystem::Current();
            m_input.push_back([&ws, vk] { ws.OnKey(vk, true); });
            m_input.push_back([&ws, vk] { ws.OnKey(vk, false); });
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
            const std::filesystem::path source = std::filesystem::path(SavesFolder()) / c.words[1];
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

    std::optional<gvtest::ScopedFullDisk> m_fullDisk;
    std::optional<gvtest::ScopedReadOnlyFolder> m_readOnly;

    std::vector<Command> m_commands;
    std::string m_name;
    size_t m_pc = 0;
    int m_frames = 0;
    int m_line = 0;
    bool m_done = false;
    double m_pendingUntil = -1.0;
    double m_untilClock = 0.0;   // until-state's limit on the clock, which runs while paused
    double m_clockStart = -1.0;  // the clock at the first step
    int m_untilState = -1;
    std::vector<std::function<void()>> m_input;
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
    std::vector<Command> commands;
    Result parsed;
    if (!ParseScript(script, name, commands, parsed))
        return parsed;

    Runner runner(std::move(commands), name);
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
        InstallGameScenes(); // the game's own scenes, as the program entry installs them
        PlayApp app(runner);
        app.startFolder = base;
        app.InitGame(false, 0);
        StartStudio(app, false, {});
        app.RunFakeLoop(clock);
        runner.result.finalState = app.m_iState;
        StopStudio();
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
