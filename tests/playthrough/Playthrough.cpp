#include "tests/playthrough/Playthrough.h"
#include "tests/playthrough/FrameCoverCheck.h"
#include "tests/playthrough/HoldingWindowCheck.h"

#include "app/Screenshot.h"
#include "app/WidgetManager.h"
#include "files/FileIndex.h"
#include "files/GrpFile.h"
#include "game/GameAnim.h"
#include "game/GameApp.h"
#include "game/GameMain.h"
#include "game/GameStates.h"
#include "game/HiddenObjectGame.h"
#include "game/SaveGame.h"
#include "game/ui/Inventory.h"
#include "game/ui/Menu.h"
#include "game/ui/Options.h"
#include "harness/ClickPoint.h"
#include "harness/MouseMoves.h"
#include "localisation/LocTable.h"
#include "localisation/LocTools.h"
#include "platform/AtomicFile.h"
#include "platform/Clock.h"
#include "platform/FileRead.h"
#include "scenes/Scenes.h"
#include "scenes/common/ChapterScene.h"
#include "platform/Log.h"
#include "platform/window/HeadlessWindowBackend.h"
#include "platform/window/WindowCodes.h"
#include "platform/window/WindowSystem.h"
#include "sound/IniFile.h"
#include "sound/SoundEffects.h"
#include "sound/engine/SndConvert.h"
#include "studio/hxAnimationManager.h"
#include "studio/hxGameClock.h"
#include "studio/hxManager.h"
#include "studio/hxTextLabel.h"
#include "tests/support/TestSupport.h"

#include <tinyxml.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <thread>
#include <unordered_map>
#include <utility>

namespace playthrough {
namespace {

constexpr double kScriptLimitSeconds = 900.0; // a script that never ends fails here
// The times a timed restart cuts the autoplayer's round at the same place before the round is
// said never to finish: the first cut may be bad luck, a repeat of the same game state is not.
constexpr int kSameCutsForNever = 3;
// Timed restarts in a row saving the same game after which the autoplayer's run ends there.
constexpr int kSameGameRestartsForNever = 4;
// Updates between drawn frames. A drawn frame (the scene, its stretch to the screen and the
// present) costs as much as some thirty updates under ASan and made half a plain run's time
// at one every 15; a frame every second of game time (every four under ASan) still draws
// every screen a script stays on, and the checks of drawing draw their own frames.
constexpr int kDrawEvery = 60;
constexpr int kDrawEveryLess = 60;
constexpr int kDrawEveryUnderAsan = 240;
constexpr int kDragSteps = 8;
// click-beside's random points tried for each click asked: over the credits, whose whole
// picture is their way back, about one point in seven lies beside it on a wide screen.
constexpr int kTriesPerClickBeside = 40;
constexpr int kMostClicksBeside = 1000;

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

// Texts that labels look up and loc.xml lacks (the game's label-text probe). Texts holding
// digits are composed by the game ("Loading: 40%") and have no row of their own; a text that
// is itself a translation in the chosen language is a row's text already.
class CheckingTextTable {
public:
    void Note(const std::string& text)
    {
        bool letters = false, digits = false;
        for (unsigned char c : text) {
            letters |= std::isalpha(c) != 0;
            digits |= std::isdigit(c) != 0;
        }
        if (letters && !digits && LocFindEntryNode(text, "") >= gLocTable.entries.size() &&
            !LocIsTextOfCurrentLanguage(text)) {
            std::lock_guard<std::mutex> lock(mutex);
            missing.insert(text);
        }
    }
    std::mutex mutex;
    std::set<std::string> missing;
};

// The element of a save document that expect-saved reads. A scene's outer and inner records
// share the name: the first element of the name that holds the attribute counts, else the
// first of the name. "A/B" names a B inside an A (every scene's record holds a
// "HiddenObjectGame").
const TiXmlElement* FindSavedElement(const TiXmlDocument& doc, const std::string& path, const std::string& attribute)
{
    std::vector<std::string> parts;
    for (size_t from = 0;;) {
        const size_t slash = path.find('/', from);
        parts.push_back(path.substr(from, slash == std::string::npos ? std::string::npos : slash - from));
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
                    if (e->Attribute(attribute.c_str())) {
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
    return found ? found : first;
}

// Every file below the folder: its name relative to the folder, and its bytes.
std::map<std::string, std::string> ReadFolderFiles(const std::filesystem::path& folder)
{
    std::map<std::string, std::string> files;
    std::error_code ec;
    for (std::filesystem::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file())
            files[std::filesystem::relative(it->path(), folder).string()] = gvtest::ReadFile(it->path());
    return files;
}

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
            if (step % drawEvery == 0 && DrawFrame())
                FrameDrawn();
            // As the application's own step does: widgets of a screen left go now, not at
            // the end of the script.
            ProcessDeferredDeletes();
        }
        ProcessDeferredDeletes();
        inMainLoop = false;
        WaitForLoadingThread();
    }

    const int drawEvery;

private:
    void FrameDrawn();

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
        const bool ended = StepScript(app);
        if (m_options.logLine)
            for (; m_logPassedOn < result.log.size(); ++m_logPassedOn)
                m_options.logLine(result.log[m_logPassedOn]);
        return ended;
    }

    bool StepScript(PlayApp& app)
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
            std::fprintf(stderr, "frame %d: game time %.2f, state %d\n", m_frames, now, app.State());
        if (now - m_gameStart > kScriptLimitSeconds || clockNow - m_clockStart > kScriptLimitSeconds)
            return Fail("the script ran past " + std::to_string(int(kScriptLimitSeconds)) + " game seconds");
        if (!CheckData())
            return true;
        // What the script waits for came: the wait ends before a restart can take it away.
        if (!m_untilProp.widget.empty() && m_pendingUntil >= 0.0 && UntilPropReached())
            EndUntilProp();
        if (!m_options.keepSavesFolder.empty() && (KeepSaveAtSceneChange(app), m_done))
            return true;
        NoteSceneRest(app);
        if (CheckAfterRestart(app))
            return true;
        if ((m_options.reloadEveryFrames > 0 || m_forceRestart || m_reload.phase != Reload::kPlaying) &&
            ReloadAnywhere(app))
            return m_restart || m_done;
        if (m_pendingUntil >= 0.0) {
            if (!m_untilProp.widget.empty()) {
                if (!UntilPropDone(clockNow))
                    return m_done;
            } else if (m_untilState >= 0) {
                if (app.State() == m_untilState) {
                    m_pendingUntil = -1.0;
                } else if (now >= m_pendingUntil || clockNow >= m_untilClock) {
                    return Fail("state " + Named(m_untilState) + " not reached; the game is in " +
                                Named(app.State()));
                } else {
                    return false;
                }
            } else if (clockNow < m_pendingUntil) {
                return false;
            } else {
                m_pendingUntil = -1.0;
                if (!m_options.shotsFolder.empty() && !ShotAfterWait(app))
                    return true;
            }
        }
        if (!m_input.empty()) { // one input event per frame, as a player's arrive
            m_reload.actedSinceRestart = true;
            m_input.front()();
            m_input.erase(m_input.begin());
            return false;
        }
        if (!m_clickItem.name.empty()) {
            ClickItemStep(app, clockNow);
            return m_done;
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
            if (m_pendingUntil >= 0.0 || !m_input.empty() || !m_clickItem.name.empty())
                return false;
        }
        m_done = true;
        result.passed = true;
        return true;
    }

    bool Failed() const { return m_done && !result.passed; }

    // The frame check on the frame the game just drew.
    void CountUpdate()
    {
        ++m_updates;
        m_lastGameTime = GetGameTime();
    }
    // The game has ended: what it said as it closed is stamped with its last frame's time, as
    // its clock is gone.
    void GameEnded() { m_gameEnded = true; }
    void CheckFrame(PlayApp& app)
    {
        if (m_done || !m_options.frameCheck)
            return;
        if (const std::string cover = m_frameCheck.CheckDrawn(app, m_updates, GetGameTime()); !cover.empty())
            Fail(cover);
        result.coversExplained = m_frameCheck.Explained();
        if (!m_done)
            if (const std::string cover = CheckHoldingCover(app); !cover.empty())
                Fail(cover);
        if (!m_done)
            if (const std::string unreached = CheckHoldingReach(app); !unreached.empty())
                Fail(unreached);
    }

    // Each update: the presses of the frame's input reached nothing under a window that holds
    // the game, and the windows the manager holds are those whose folders declare it.
    void CheckInput(PlayApp& app)
    {
        if (m_done)
            return;
        if (const std::string why = CheckHeldInput(app, m_inputSeen); !why.empty())
            Fail(why);
        else if (const std::string declared = CheckHoldingDeclarations(); !declared.empty())
            Fail(declared);
    }

    std::string savedAtFailure; // the save an autoplayer's failure wrote

    // The game ended for a restart from its save (reload-anywhere mode): the caller starts
    // a fresh one, which this runner then leads back to where the script was.
    bool TakeRestart() { return std::exchange(m_restart, false); }
    void LiftFault()
    {
        m_fullDisk.reset();
        m_readOnly.reset();
    }

private:
    size_t m_logPassedOn = 0; // the log's lines Options::logLine has had
    InputSeen m_inputSeen;

    bool Fail(const std::string& why)
    {
        // What the game said up to here goes into the report with the failure.
        if (!m_done)
            TakeGameLines();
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

    // Every sound the game refused or could not play whole, whatever its line says: the sound
    // layer counts each refusal.
    bool CheckSoundRefusals()
    {
        const uint64_t count = SndRefusalCount();
        if (count == m_refusalsSeen)
            return true;
        const std::vector<std::string> lines = SndRefusalsSince(m_refusalsSeen);
        m_refusalsSeen = count;
        for (const std::string& line : lines)
            result.log.push_back(FormatTime(GameLineTime()) + " game: " + line);
        return !Fail("a sound the game does not play whole: " +
                     (lines.empty() ? std::string("(its line is no longer kept)") : lines.front()));
    }
    uint64_t m_refusalsSeen = SndRefusalCount();

    // The game's lines a tester reads beside the script's (--verbose, a failure's report): each
    // note on a save it read, each sound it played and each warning on a sound it plays (how a
    // damaged header was read, a mix-down); the sounds it refused come from the sound layer's
    // count (CheckSoundRefusals), so their lines, in the log too, are not noted twice.
    void NoteGameLine(const std::string& line)
    {
        if (line.rfind("Sound ", 0) == 0) {
            const std::vector<std::string> refused = SndRefusalsSince(0);
            if (std::find(refused.begin(), refused.end(), line) != refused.end())
                return;
        } else if (line.rfind("SaveGame: ", 0) != 0 && line.rfind("PlaySound = ", 0) != 0) {
            return;
        }
        result.log.push_back(FormatTime(GameLineTime()) + " game: " + line);
    }
    double GameLineTime() const { return m_gameEnded ? m_lastGameTime : GetGameTime(); }
    double m_lastGameTime = 0;
    bool m_gameEnded = false;

public:
    // The game's log not yet looked at, its lines noted (at a failure and at the end).
    void TakeGameLines()
    {
        if (const uint64_t count = SndRefusalCount(); count != m_refusalsSeen) {
            for (const std::string& line : SndRefusalsSince(m_refusalsSeen))
                result.log.push_back(FormatTime(GameLineTime()) + " game: " + line);
            m_refusalsSeen = count;
        }
        std::string text;
        {
            std::lock_guard<std::mutex> lock(logMutex);
            text.swap(logText);
        }
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);)
            NoteGameLine(line);
    }

private:
    // What the game looked up and the data lack, from its log and the label texts.
    bool CheckData()
    {
        if (!CheckSoundRefusals())
            return false;
        std::string text;
        {
            std::lock_guard<std::mutex> lock(logMutex);
            text.swap(logText);
        }
        std::istringstream in(text);
        std::string line;
        while (std::getline(in, line)) {
            NoteGameLine(line);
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

    // The commands' usages, in the table's order.
    static std::vector<std::string> Usages();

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
        wx = int(std::lround(lx)) + (m ? m->GetScreenMarginX() : 0);
        wy = int(std::lround(ly));
        out = gvtest::ClientPointOf(app, wx, wy);
        return true;
    }

    // The widget's centre in layout coordinates; fails when a player could not click it.
    bool Centre(PlayApp& app, const std::string& name, float& lx, float& ly)
    {
        hxWidget* w = Widget(name);
        if (!w)
            return false;
        std::string why;
        return CentreIfClickable(app, w, lx, ly, why) || !Fail(why);
    }

    // The same for a widget known to be loaded, without failing: why a player could not
    // click it goes to `why`.
    static bool CentreIfClickable(PlayApp& app, hxWidget* w, float& lx, float& ly, std::string& why)
    {
        const std::string name = w->GetName();
        Fw::Widget* fw = w->GetFwWidget();
        if (!fw) {
            why = "widget \"" + name + "\" has no screen part";
            return false;
        }
        float ax = 0, ay = 0;
        for (Fw::WidgetContainer* c = fw; c && c != app.widgetManager; c = c->parent) {
            if (auto* asWidget = dynamic_cast<Fw::Widget*>(c); asWidget && !asWidget->visible) {
                why = "widget \"" + name + "\" is hidden";
                return false;
            }
            ax += c->x;
            ay += c->y;
        }
        hxManager* m = hxManager::Get();
        const int cx = int(ax) + fw->width / 2, cy = int(ay) + fw->height / 2;
        const auto point = gvtest::ClickPointOf(*app.widgetManager, fw, int(ax), int(ay));
        if (!point) {
            Fw::Widget* hit = app.widgetManager->GetWidgetAt(cx, cy, nullptr, nullptr);
            why = "widget \"" + name + "\" cannot be clicked at its centre (" + std::to_string(cx) + "," +
                  std::to_string(cy) + "): a click there reaches " + NameOf(hit);
            return false;
        }
        lx = float(point->first - (m ? m->GetScreenMarginX() : 0));
        ly = float(point->second);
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
        QueuePress(app, x0, y0, p);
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
        QueuePress(app, lx, ly, p);
        m_input.push_back([&ws, win, p] { ws.OnMouseButton(win, platform::MouseButton::Left, false, p); });
    }

    // The press of a click or drag at layout point (lx, ly). While a window holds the game the
    // press must reach that window or nothing: one that reaches a widget outside it fails the
    // run, naming both, in every script, restart run, sweep and detour.
    void QueuePress(PlayApp& app, float lx, float ly, platform::Point p)
    {
        auto* win = static_cast<platform::Window*>(app.hwnd);
        auto& ws = platform::WindowSystem::Current();
        m_input.push_back([this, &app, &ws, win, p, lx, ly] {
            hxManager* m = hxManager::Get();
            const int sx = int(lx) + (m ? m->GetScreenMarginX() : 0);
            if (const std::string why = CheckHoldingClick(app, sx, int(ly)); !why.empty() && !m_done) {
                Fail(why);
                return;
            }
            ws.OnMouseButton(win, platform::MouseButton::Left, true, p);
        });
    }

    bool ParseNumber(const std::string& s, double& out)
    {
        char* end = nullptr;
        out = std::strtod(s.c_str(), &end);
        if (s.empty() || *end)
            return !Fail("'" + s + "' is not a number");
        return true;
    }

    // Two number words from `from` on: a point in layout coordinates.
    bool ParsePoint(const Command& c, size_t from, double& x, double& y)
    {
        return ParseNumber(c.words[from], x) && ParseNumber(c.words[from + 1], y);
    }

    bool ParseStateWord(const std::string& word, int& state)
    {
        state = ParseState(word);
        return state >= 0 || !Fail("unknown state '" + word + "'");
    }

    // ---- the commands: a handler each, listed with their usage in kCommands below ----

    // Runs one script line; false when it failed the script.
    bool Run(PlayApp& app, const Command& c);
    // Fails the line with its command's usage.
    bool Usage(const Command& c);
    using Handler = bool (Runner::*)(PlayApp&, const Command&);
    static constexpr size_t kAnyCount = size_t(-1);
    struct CommandSpec {
        const char* name;
        size_t minArgs, maxArgs; // words after the name
        const char* usage;
        Handler run;
    };
    static const CommandSpec kCommands[];
    static const CommandSpec* FindCommand(const std::string& name);

    bool CmdWait(PlayApp&, const Command& c)
    {
        double s = 0;
        if (!ParseNumber(c.words[1], s))
            return false;
        // On the clock: a player waits in a paused game too.
        m_untilState = -1;
        m_pendingUntil = GetClockTime() + s;
        return true;
    }

    bool CmdUntilState(PlayApp&, const Command& c)
    {
        double s = 0;
        int state = -1;
        if (!ParseStateWord(c.words[1], state) || !ParseNumber(c.words[2], s))
            return false;
        m_untilState = state;
        m_pendingUntil = GetGameTime() + s;
        m_untilClock = GetClockTime() + s;
        return true;
    }

    // until-prop <seconds> <widget> <Property> <value ...>: the script waits until the widget
    // is loaded with the property at the value, on the clock (a pause does not stop it).
    bool CmdUntilProp(PlayApp&, const Command& c)
    {
        double s = 0;
        if (!ParseNumber(c.words[1], s))
            return false;
        m_untilState = -1;
        m_untilProp = {c.words[2], c.words[3], c.rest(4)};
        m_pendingUntil = GetClockTime() + s;
        return true;
    }

    bool CmdUntilLoaded(PlayApp& app, const Command& c)
    {
        // The loading stage reads on its own thread in real time; game time stands still
        // here, so how fast a loaded machine reads cannot change what the script sees.
        double s = 0;
        if (!ParseNumber(c.words[1], s))
            return false;
        if (!app.IsLoadingStage())
            return !Fail("the game shows no loading stage (state " + Named(app.State()) + ")");
        const int count = int(app.LoadList().size());
        const auto limit = std::chrono::steady_clock::now() + std::chrono::duration<double>(s);
        while (app.LoadedCount() < count) {
            if (std::chrono::steady_clock::now() >= limit)
                return !Fail("the loading stage read " + std::to_string(app.LoadedCount()) + " of " +
                             std::to_string(count) + " folders in " + c.words[1] + " real seconds");
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

    bool CmdExpectState(PlayApp& app, const Command& c)
    {
        int state = -1;
        if (!ParseStateWord(c.words[1], state))
            return false;
        if (app.State() != state)
            return !Fail("expected state " + Named(state) + ", the game is in " + Named(app.State()));
        return true;
    }

    bool ClickCentre(PlayApp& app, const std::string& name)
    {
        float x = 0, y = 0;
        if (!Centre(app, name, x, y))
            return false;
        QueueClick(app, x, y);
        return true;
    }

    bool CmdClick(PlayApp& app, const Command& c)
    {
        // The skip the restart clicked for this line: done, unless the cut-scene is up again.
        if (!m_reload.skipped.empty() && std::exchange(m_reload.skipped, {}) == c.words[1]) {
            hxManager* m = hxManager::Get();
            hxWidget* w = m ? m->FindWidgetIfAny(c.words[1]) : nullptr;
            float x = 0, y = 0;
            std::string why;
            if (!w || !CentreIfClickable(app, w, x, y, why)) {
                result.log.push_back(FormatTime(GetGameTime()) + " (skipped at the restart already)");
                return true;
            }
        }
        return ClickCentre(app, c.words[1]);
    }

    bool CmdClickAt(PlayApp& app, const Command& c)
    {
        double x = 0, y = 0;
        if (!ParsePoint(c, 1, x, y))
            return false;
        QueueClick(app, float(x), float(y));
        return true;
    }

    bool CmdDragAt(PlayApp& app, const Command& c)
    {
        double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        if (!ParsePoint(c, 1, x0, y0) || !ParsePoint(c, 3, x1, y1))
            return false;
        QueueDrag(app, float(x0), float(y0), float(x1), float(y1));
        return true;
    }

    bool CmdExpectTop(PlayApp& app, const Command& c)
    {
        double x = 0, y = 0;
        if (!ParsePoint(c, 1, x, y))
            return false;
        // What a click at the point reaches is also what lies drawn on top there.
        hxManager* m = hxManager::Get();
        const int sx = int(x) + (m ? m->GetScreenMarginX() : 0);
        const std::string top = NameOf(app.widgetManager->GetWidgetAt(sx, int(y), nullptr, nullptr));
        if (top != "\"" + c.words[3] + "\"")
            return !Fail("at (" + c.words[1] + "," + c.words[2] + ") " + top + " lies on top, not \"" + c.words[3] +
                         "\"");
        return true;
    }

    bool CmdMoveAt(PlayApp& app, const Command& c)
    {
        double x = 0, y = 0;
        if (!ParsePoint(c, 1, x, y))
            return false;
        platform::Point p;
        int wx = 0, wy = 0;
        ClientPoint(app, float(x), float(y), p, wx, wy);
        auto* win = static_cast<platform::Window*>(app.hwnd);
        auto& ws = platform::WindowSystem::Current();
        m_input.push_back([&ws, win, p] { ws.OnMouseMove(win, p); });
        return true;
    }

    bool CmdClickWith(PlayApp& app, const Command& c)
    {
        for (size_t i = 3; i < c.words.size(); ++i) {
            hxWidget* w = Widget(c.words[i]);
            if (!w)
                return false;
            std::string value;
            w->GetPropertyTextByName(c.words[1].c_str(), value);
            if (value != c.words[2])
                continue;
            return ClickCentre(app, c.words[i]);
        }
        return !Fail("none of the widgets has " + c.words[1] + " \"" + c.words[2] + "\"");
    }

    bool CmdDrag(PlayApp& app, const Command& c)
    {
        float x0 = 0, y0 = 0;
        if (!Centre(app, c.words[1], x0, y0))
            return false;
        hxWidget* target = Widget(c.words[2]);
        if (!target)
            return false;
        const float x1 = target->GetLeft() + float(target->GetWidth()) / 2.0f;
        const float y1 = target->GetTop() + float(target->GetHeight()) / 2.0f;
        QueueDrag(app, x0, y0, x1, y1);
        return true;
    }

    bool CmdDragBy(PlayApp& app, const Command& c)
    {
        float x0 = 0, y0 = 0;
        double dx = 0, dy = 0;
        if (!ParsePoint(c, 2, dx, dy) || !ExposedPoint(app, c.words[1], x0, y0))
            return false;
        QueueDrag(app, x0, y0, x0 + float(dx), y0 + float(dy));
        return true;
    }

    bool CmdProfile(PlayApp& app, const Command& c)
    {
        if (app.Menu())
            app.Menu()->m_login.SetPlayerName(c.words[1]);
        return true;
    }

    bool CmdType(PlayApp&, const Command& c)
    {
        const std::string text = c.rest(1);
        auto& ws = platform::WindowSystem::Current();
        m_input.push_back([&ws, text] { ws.OnText(text); });
        return true;
    }

    bool CmdKey(PlayApp&, const Command& c)
    {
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

    bool CmdExpectProp(PlayApp&, const Command& c)
    {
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

    bool CmdExpectItem(PlayApp& app, const Command& c)
    {
        if (!app.Inventory().HasItem(c.words[1]))
            return !Fail("the inventory does not hold \"" + c.words[1] + "\"");
        return true;
    }

    bool CmdExpectSaved(PlayApp& app, const Command& c)
    {
        const std::string path = app.Menu() ? app.Menu()->GetSaveFilePath() : std::string();
        TiXmlDocument doc;
        if (path.empty() || !doc.LoadFile(path))
            return !Fail("no save file to read (\"" + path + "\")");
        const TiXmlElement* found = FindSavedElement(doc, c.words[1], c.words[2]);
        if (!found)
            return !Fail("the save file has no element " + c.words[1]);
        const char* v = found->Attribute(c.words[2].c_str());
        const std::string want = c.rest(3);
        if (!v || want != v)
            return !Fail("saved " + c.words[1] + " " + c.words[2] + " is \"" + (v ? v : "(none)") + "\", expected \"" +
                         want + "\"");
        return true;
    }

    // A save of the bonus chapter: its state is one of the chapter's scenes.
    static bool BonusChapterSave(const std::filesystem::path& file)
    {
        TiXmlDocument doc;
        int state = 0;
        if (!doc.LoadFile(file.string()) || !doc.FirstChildElement("GameApp") ||
            doc.FirstChildElement("GameApp")->QueryIntAttribute("state", &state) != TIXML_SUCCESS)
            return false;
        return state >= STATE_SCREEN_40 && state <= STATE_SCREEN_54;
    }

    bool CmdLoadSave(PlayApp& app, const Command& c)
    {
        if (!app.Menu() || app.Menu()->GetSaveFilePath().empty())
            return !Fail("load-save needs a player profile first");
        // The game may set a refused save aside: it works on a copy, never on the fixture.
        const std::filesystem::path source =
            std::filesystem::path(m_options.savesFolder.empty() ? SavesFolder() : m_options.savesFolder) / c.words[1];
        // As the main menu's road: the story part's button sets the bonus flag, which picks the
        // file the game reads and writes (the bonus chapter's "_ce.xml"). A player in the bonus
        // chapter has finished the main story: the menu opens the chapter only then.
        const bool bonus = BonusChapterSave(source);
        if (bonus && !MarkMainStoryFinished(app))
            return false;
        app.Menu()->m_login.SetBonusChapter(bonus);
        const std::string path = app.Menu()->GetSaveFilePath();
        std::error_code ec;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
        if (!std::filesystem::copy_file(source, path, std::filesystem::copy_options::overwrite_existing, ec))
            return !Fail("cannot copy the prepared save \"" + source.string() + "\": " + ec.message());
        if (!app.LoadGame(path))
            return !Fail("the game refused the prepared save \"" + c.words[1] + "\"");
        // The scenes a script goes through count from its first save's: those the way there
        // from a new game passed through are not the script's.
        if (!m_loadedSave) {
            m_loadedSave = true;
            result.scenesEntered.clear();
            result.scenesAtRest.clear();
            m_lastEntered = -1;
        }
        return true;
    }
    bool m_loadedSave = false;

    // The main story as its end leaves it: the profile's setting, and its save finished in its
    // last chapter (what the main menu reads for its progress and its "Game is finished").
    bool MarkMainStoryFinished(PlayApp& app)
    {
        if (!app.MainStoryFinished()) {
            app.SetMainStoryFinished(true);
            TOptions::WriteMainStoryFinished();
        }
        bool finished = false, scr1 = false, scr7 = false;
        app.ReadMainStoryProgress(finished, scr1, scr7);
        if (finished)
            return true;
        app.Menu()->m_login.SetBonusChapter(false);
        const std::string path = app.Menu()->GetSaveFilePath();
        TiXmlDocument doc;
        if (!ReadSaveDocument(doc, path) || !doc.FirstChildElement("GameApp")) {
            doc.Clear();
            doc.LinkEndChild(new TiXmlDeclaration("1.0", "", ""));
            doc.LinkEndChild(new TiXmlElement("GameApp"));
        }
        TiXmlElement* root = doc.FirstChildElement("GameApp");
        root->SetAttribute("version", kSaveGameVersion);
        root->SetAttribute("state", STATE_SCREEN_35);
        root->SetAttribute("stateStr", "STATE_SCREEN_35");
        root->SetAttribute("SEFinished", "1");
        root->SetAttribute("CurrentChapter", 9);
        root->SetAttribute("ProgressScr1", "1");
        root->SetAttribute("ProgressScr7", "1");
        std::error_code ec;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
        if (!WriteSaveDocument(doc, path))
            return !Fail("cannot write the main story's save \"" + path + "\" as its end leaves it");
        return true;
    }

    bool CmdReload(PlayApp& app, const Command&)
    {
        const std::string path = app.Menu() ? app.Menu()->GetSaveFilePath() : std::string();
        if (path.empty())
            return !Fail("reload needs a player profile first");
        // The game saves only from its scenes (TMenu::SaveProfile): elsewhere (the main menu, a
        // logo, the intro) a restart finds the save as the last scene left it.
        const bool saves = IsSceneState(app.State());
        if (saves && !app.SaveGame(path))
            return !Fail("the game could not save to \"" + path + "\"");
        if (!app.LoadGame(path))
            return !Fail(saves ? "the game refused its own save \"" + path + "\""
                               : "no save to load back in state " + Named(app.State()) +
                                     " (the game saves only in a scene): \"" + path + "\"");
        return true;
    }

    // A place where another script's play of this one starts or stops: nothing to run.
    bool CmdMark(PlayApp&, const Command&) { return true; }

    bool CmdCheckpoint(PlayApp&, const Command& c)
    {
        // The line after it: a restart resumes there.
        m_checkpoint = c.words[1] == "end" ? kNoCheckpoint : m_pc;
        return true;
    }

    bool CmdAllowMissing(PlayApp&, const Command& c)
    {
        std::lock_guard<std::mutex> lock(missMutex);
        m_allowedMisses.insert(c.words[1]);
        return true;
    }

    // focus-lost and focus-back.
    bool CmdFocus(PlayApp& app, const Command& c)
    {
        auto* win = static_cast<platform::Window*>(app.hwnd);
        auto& ws = platform::WindowSystem::Current();
        const bool back = c.words[0] == "focus-back";
        m_input.push_back([&ws, win, back] { ws.OnActivate(back ? win : nullptr); });
        return true;
    }

    bool CmdExpectAbsent(PlayApp&, const Command& c)
    {
        hxManager* m = hxManager::Get();
        if (m && m->FindWidgetIfAny(c.words[1]))
            return !Fail("widget \"" + c.words[1] + "\" is on screen");
        return true;
    }

    bool CmdExpectPaused(PlayApp&, const Command& c)
    {
        if (c.words[1] != "0" && c.words[1] != "1")
            return Usage(c);
        const bool want = c.words[1] == "1";
        if (hxGameClock::IsPaused() != want)
            return !Fail(std::string("the game clock is ") + (want ? "running" : "paused"));
        return true;
    }

    bool CmdExpectCarrying(PlayApp& app, const Command& c)
    {
        hxWidget* carried = app.GameCursor().GetAttachment();
        const std::string name = carried ? carried->GetName() : "nothing";
        if (name != c.words[1])
            return !Fail("the cursor carries " + name + ", expected " + c.words[1]);
        return true;
    }

    bool CmdExpectSetting(PlayApp& app, const Command& c)
    {
        const std::string ini = app.Menu() ? app.Menu()->m_login.GetIniPath() : std::string();
        if (ini.empty())
            return !Fail("expect-setting needs a player profile first");
        const std::string value = GetIniString("Game", c.words[1], "(none)", ini);
        if (value != c.rest(2))
            return !Fail("the profile's " + c.words[1] + " is \"" + value + "\", expected \"" + c.rest(2) + "\"");
        return true;
    }

    bool CmdExpectWindowed(PlayApp& app, const Command& c)
    {
        if (c.words[1] != "0" && c.words[1] != "1")
            return Usage(c);
        if (app.windowedSetting != (c.words[1] == "1"))
            return !Fail(std::string("the game runs ") + (app.windowedSetting ? "in a window" : "full screen"));
        return true;
    }

    bool CmdExpectDrawn(PlayApp& app, const Command& c) { return ExpectDrawn(app, c.words[1]); }

    bool CmdScreenshot(PlayApp& app, const Command& c)
    {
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

    // Options::shotsFolder: the picture as the wait left it, and its share of pure white
    // lying in whole 8 x 8 cells (a panel, not the strokes of a text).
    bool ShotAfterWait(PlayApp& app)
    {
        app.DrawFrame();
        std::vector<uint32_t> pixels;
        int w = 0, h = 0;
        char name[32];
        std::snprintf(name, sizeof name, "%05d.png", ++m_shots);
        const std::string path = m_options.shotsFolder + "/" + name;
        std::error_code ec;
        std::filesystem::create_directories(m_options.shotsFolder, ec);
        if (!Fw::ReadFramePixels(app, pixels, w, h) || !WriteScreenPng(path, pixels, w, h))
            return !Fail("cannot write the shot \"" + path + "\"");
        long block = 0;
        for (int y = 0; y + 8 <= h; y += 8)
            for (int x = 0; x + 8 <= w; x += 8) {
                bool white = true;
                for (int j = 0; j < 8 && white; ++j)
                    for (int i = 0; i < 8 && white; ++i)
                        white = (pixels[size_t(y + j) * size_t(w) + size_t(x + i)] & 0xFFFFFFu) == 0xFFFFFFu;
                block += white ? 64 : 0;
            }
        std::ofstream list(m_options.shotsFolder + "/shots.txt", std::ios::app);
        list << name << " " << (m_source.empty() ? m_name : m_source) << ":" << m_line << " state " << app.State() << " white "
             << (w > 0 && h > 0 ? 100.0 * double(block) / (double(w) * h) : 0.0) << " %\n";
        return true;
    }

    bool CmdFault(PlayApp& app, const Command& c)
    {
        const std::string& kind = c.words[1];
        if (kind != "full-disk" && kind != "read-only" && kind != "none")
            return Usage(c);
        LiftFault();
        if (kind == "none")
            return true;
        const std::filesystem::path folder = app.GetUserDataFolder();
        result.atFault = ReadFolderFiles(folder);
        if (kind == "full-disk")
            m_fullDisk.emplace();
        else
            m_readOnly.emplace(folder);
        return true;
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

    // ---- click-item ----

    // click-item <inventory widget>: the player who wants an item out of sight presses the
    // bar's arrow on its side, once and again as the bar moves on, until the item shows,
    // and then clicks it. The bar's scroll is not saved, so only this finds an item after a
    // restart.
    bool CmdClickItem(PlayApp& app, const Command& c)
    {
        const double now = GetClockTime();
        m_clickItem = {c.words[1], now + kClickItemSeconds, -1, 0.0, c.words[0] == "try-item"};
        ClickItemStep(app, now);
        return !m_done;
    }

    void ClickItemStep(PlayApp& app, double clockNow)
    {
        ClickItem& ci = m_clickItem;
        const std::string name = ci.name;
        std::vector<InventoryItem> list;
        app.Inventory().BuildDisplayList(list);
        const auto at = std::find_if(list.begin(), list.end(),
                                     [&name](const InventoryItem& i) { return i.inventoryWidgetName == name; });
        if (at == list.end()) {
            std::string shown;
            for (const InventoryItem& i : list)
                shown += (shown.empty() ? "" : ", ") + i.inventoryWidgetName;
            const bool soft = ci.soft;
            ci = {};
            if (soft)
                result.log.push_back(FormatTime(GetGameTime()) + " (" + name + " is not in the bar)");
            else
                Fail("\"" + name + "\" is not in the bar (it holds: " + (shown.empty() ? "nothing" : shown) + ")");
            return;
        }
        hxManager* m = hxManager::Get();
        float x = 0, y = 0;
        std::string why;
        hxWidget* item = m ? m->FindWidgetIfAny(name) : nullptr;
        if (item && CentreIfClickable(app, item, x, y, why)) {
            ci = {};
            QueueClick(app, x, y);
            return;
        }
        const int index = int(at - list.begin());
        const int first = app.Inventory().FirstVisibleSlot();
        const bool inSight = index >= first && index < first + TInventory::kSlots;
        // One press at a time: the next once the bar has moved (a press it ignored, as it
        // does while a thing flies in, is made again after a while).
        const bool pressed = first == ci.firstAtPress && clockNow < ci.pressedAt + kArrowRepeatSeconds;
        hxWidget* arrow = m ? m->FindWidgetIfAny(index < first ? "GAMEMENU_LArrow" : "GAMEMENU_RArrow") : nullptr;
        if (!inSight && !pressed && arrow && CentreIfClickable(app, arrow, x, y, why)) {
            ci.firstAtPress = first;
            ci.pressedAt = clockNow;
            QueueClick(app, x, y);
            return;
        }
        if (clockNow < ci.until)
            return; // the bar is still opening or moving
        if (ci.soft) {
            ci = {};
            result.log.push_back(FormatTime(GetGameTime()) + " (" + name + " is out of reach here)");
            return;
        }
        ci = {};
        Fail("\"" + name + "\" did not come into sight: it is thing " + std::to_string(index + 1) + " of " +
             std::to_string(list.size()) + " in the bar, which shows from thing " + std::to_string(first + 1) +
             " (" + (why.empty() ? "the bar did not move" : why) + ")");
    }

    struct ClickItem {
        std::string name;        // the item wanted; empty when no click-item runs
        double until = 0.0;      // the clock at which it gives up
        int firstAtPress = -1;   // the bar's first thing shown at the last arrow press
        double pressedAt = 0.0;
        bool soft = false;       // try-item: a thing out of reach is let be
    };
    static constexpr int kKeptUses = 8; // uses of one thing kept on the cursor in a row, at most
    static constexpr double kClickItemSeconds = 5.0;
    static constexpr double kArrowRepeatSeconds = 0.5;
    ClickItem m_clickItem;

    // ---- the autoplayer (finish), the explorer's detours (detour) and restart ----

    // Lines the autoplayer or a detour adds run next, as if the script had them there.
    void Insert(const std::vector<std::string>& lines)
    {
        std::vector<Command> added;
        for (const std::string& l : lines) {
            Command c;
            c.line = m_line;
            c.source = m_source;
            std::istringstream words(l);
            for (std::string w; words >> w;)
                c.words.push_back(w);
            added.push_back(std::move(c));
        }
        m_commands.insert(m_commands.begin() + std::ptrdiff_t(m_pc), added.begin(), added.end());
    }

    static TChapterScene* CurrentScene(PlayApp& app)
    {
        return app.CurrentScreen() ? dynamic_cast<TChapterScene*>(app.CurrentScreen()->GetGame()) : nullptr;
    }

    static std::vector<std::string> BarItems(PlayApp& app)
    {
        std::vector<InventoryItem> list;
        app.Inventory().BuildDisplayList(list);
        std::vector<std::string> names;
        for (const InventoryItem& i : list)
            names.push_back(i.inventoryWidgetName);
        return names;
    }

    // A scene the player can act in now: on screen with its HUD, nothing over the menu
    // button, no found window, journal, fade-out or return under way (the bar may be up).
    static bool SceneReady(PlayApp& app)
    {
        TChapterScene* scene = CurrentScene(app);
        if (!scene || app.FoundWindow().IsOpen() || app.Inventory().IsHudHidden() || app.InGameMenu().IsJournalOpen())
            return false;
        if (scene->m_fReturnTime > 0.0f || scene->bGameEndCalled || FadeOutPlaying())
            return false;
        for (int k = 1; k <= scene->ZoomCount(); ++k)
            if (scene->IsZoomFrameBusy(k))
                return false;
        return MenuButtonReachable(app);
    }

    // The scene's short name for messages: "Screen_51 (state 71 STATE_SCREEN_51)".
    static std::string SceneName(PlayApp& app)
    {
        TChapterScene* scene = CurrentScene(app);
        return (scene ? "Screen_" + std::string(scene->Info().number) + " " : std::string()) + "(state " +
               Named(app.State()) + ")";
    }

    // The scene's state as far as progress goes: its saved record, the open zoom and the bar.
    // Where the player stands and what the bar holds: no scene record, whose idle counters and
    // animations move on by themselves.
    static std::string Standing(PlayApp& app)
    {
        std::string f = std::to_string(app.State());
        // Sorted: a thing tried and let go comes back at the bar's end.
        std::vector<std::string> items = BarItems(app);
        std::sort(items.begin(), items.end());
        for (const std::string& item : items)
            f += "," + item;
        if (TChapterScene* scene = CurrentScene(app))
            f += "|zoom" + std::to_string(scene->OpenZoom());
        return f;
    }

    static std::string Fingerprint(PlayApp& app)
    {
        std::string f = std::to_string(app.State());
        for (const std::string& item : BarItems(app))
            f += "," + item;
        if (TChapterScene* scene = CurrentScene(app)) {
            f += "|zoom" + std::to_string(scene->OpenZoom()) + "|";
            scene->SaveState();
            if (const TiXmlElement* record = scene->SavedRecord()) {
                TiXmlPrinter printer;
                record->Accept(&printer);
                f += printer.Str();
            }
        }
        return f;
    }

    // The scenes reachable from this one (but `except`) whose own pending-work check says
    // there is work (each asked with the other reachable scenes, not itself, as the way on).
    static std::vector<TChapterScene*> ScenesWithOwnWork(PlayApp& app, TChapterScene* here,
                                                         const TChapterScene* except)
    {
        std::vector<int> reachable;
        here->CollectScreens(reachable);
        std::vector<TChapterScene*> found;
        for (int state = 0; state < kGameStateCount; ++state) {
            auto* scene = dynamic_cast<TChapterScene*>(app.GetScene(state));
            if (!scene || scene == except || scene->Info().stateId != state)
                continue;
            const int key = scene->Info().sceneKey;
            if (std::find(reachable.begin(), reachable.end(), key) == reachable.end())
                continue;
            std::vector<int> others;
            for (int k : reachable)
                if (k != key)
                    others.push_back(k);
            if (scene->HasPendingActions(others))
                found.push_back(scene);
        }
        return found;
    }

    // Whether this scene has work, and the reachable scenes with work of their own.
    static std::string PendingWork(PlayApp& app)
    {
        TChapterScene* here = CurrentScene(app);
        if (!here)
            return "no scene";
        std::vector<int> probe;
        const bool any = here->HasPendingActions(probe);
        std::string named;
        for (TChapterScene* scene : ScenesWithOwnWork(app, here, nullptr))
            named += (named.empty() ? "" : ", ") + std::string("Screen_") + scene->Info().number;
        return std::string(any ? "work remains" : "no work left") +
               (named.empty() ? "" : " (own work in " + named + ")");
    }

    // Whether a scene reachable from this one, not this one, has work of its own.
    static bool WorkElsewhere(PlayApp& app)
    {
        TChapterScene* here = CurrentScene(app);
        return here && !ScenesWithOwnWork(app, here, here).empty();
    }

    // Fails the autoplayer (or a detour) with where the game stands; the save at that moment
    // is written for the report.
    bool AutoFail(PlayApp& app, const std::string& why)
    {
        const std::string path = app.Menu() ? app.Menu()->GetSaveFilePath() : std::string();
        if (!path.empty() && CurrentScene(app) && app.SaveGame(path))
            savedAtFailure = path;
        m_auto.active = false;
        m_detour.active = false;
        return !Fail(why);
    }

    bool GoalReached(PlayApp& app)
    {
        if (app.State() == STATE_MAIN_MENU)
            return true; // the story's and the bonus chapter's ends leave for the menu
        if (m_auto.goal == "chapter")
            return app.ComputeCurrentChapter() != m_auto.startChapter;
        return false;
    }

    // A blocking screen the player clicks away or waits out: found window, cut-scene, question.
    // True when it added what to do.
    bool ClearTheWay(PlayApp& app, std::vector<std::string>& lines)
    {
        hxManager* m = hxManager::Get();
        float x = 0, y = 0;
        std::string why;
        auto clickable = [&](const std::string& name) {
            hxWidget* w = m ? m->FindWidgetIfAny(name) : nullptr;
            return w && CentreIfClickable(app, w, x, y, why);
        };
        if (app.FoundWindow().IsOpen()) {
            lines = clickable("sof_ok") ? std::vector<std::string>{"click sof_ok", "wait 0.6"}
                                       : std::vector<std::string>{"wait 0.3"};
            return true;
        }
        if (app.InGameMenu().IsJournalOpen()) {
            // As a player closes it: the page's close control, else the book that opened it.
            std::string close;
            if (m)
                for (const auto& [name, w] : m->GetWidgets())
                    if (name.rfind("journal_close", 0) == 0 && clickable(name))
                        close = name;
            if (close.empty() && clickable("GAMEMENU_L_book"))
                close = "GAMEMENU_L_book";
            lines = {close.empty() ? "key ESCAPE" : "click " + close, "wait 0.8"};
            return true;
        }
        // The guide, the chapter map and the options a detour left open: their close controls.
        if (app.InGameMenu().IsGuideOpen() && clickable("guide_close")) {
            lines = {"click guide_close", "wait 0.8"};
            return true;
        }
        if (app.InGameMenu().IsMapOpen() && clickable("MAP_close")) {
            lines = {"click MAP_close", "wait 0.8"};
            return true;
        }
        for (const char* answer : {"YN_No", "OK_button", "options_ok"})
            if (clickable(answer)) {
                lines = {std::string("click ") + answer, "wait 0.5"};
                return true;
            }
        if (m && (app.Inventory().IsHudHidden() || !CurrentScene(app))) {
            // A cut-scene: its skip control, where it shows one.
            for (const auto& [name, w] : m->GetWidgets())
                if (name.size() > 5 && name.compare(name.size() - 5, 5, "_skip") == 0 && clickable(name)) {
                    lines = {"click " + name, "wait 0.5"};
                    return true;
                }
        }
        if (!SceneReady(app)) {
            lines = {"wait 0.25"};
            return true;
        }
        return false;
    }

    // finish <chapter|story|bonus> [game seconds]: plays as a player who always takes the hint,
    // until the goal; each round adds its actions and itself again.
    bool CmdFinish(PlayApp& app, const Command& c)
    {
        if (!m_auto.active) {
            const std::string goal = c.words[1];
            if (goal != "chapter" && goal != "story" && goal != "bonus")
                return Usage(c);
            double budget = goal == "chapter" ? 1800.0 : 12000.0;
            if (c.words.size() > 2 && !ParseNumber(c.words[2], budget))
                return false;
            const int restartAfter = m_auto.restartAfter; // a detour's restart inside the run
            const double restartDelay = m_auto.restartDelay;
            const int restartEvery = m_auto.restartEvery;
            m_auto = {};
            m_auto.restartEvery = restartEvery;
            m_auto.active = true;
            m_auto.goal = goal;
            m_auto.restartAfter = restartAfter;
            m_auto.restartDelay = restartDelay;
            m_auto.startChapter = app.ComputeCurrentChapter();
            m_auto.until = GetGameTime() + budget;
            m_auto.budget = budget;
            m_auto.finishLine = c.rest(0);
            // The run has its own budget: the stretch's limit starts again here and holds it.
            m_gameStart = GetGameTime() + std::max(0.0, budget + 60.0 - kScriptLimitSeconds);
            m_clockStart = GetClockTime() + std::max(0.0, budget + 60.0 - kScriptLimitSeconds);
        }
        return AutoRound(app);
    }

    bool AutoRound(PlayApp& app)
    {
        Auto& a = m_auto;
        a.stepAt = m_reload.framesSince;
        if (std::exchange(a.actingAtReloads, -1) == result.reloads)
            ++a.roundsActed;
        if (GoalReached(app)) {
            a.active = false;
            result.log.push_back(FormatTime(GetGameTime()) + " (goal " + a.goal + " reached after " +
                                 std::to_string(a.rounds) + " hints)");
            return true;
        }
        if (GetGameTime() > a.until)
            return AutoFail(app, "the autoplayer ran past its budget of " + std::to_string(int(a.budget)) +
                                     " game seconds in " + SceneName(app) + "; last hint: " + a.lastHint + "; " +
                                     PendingWork(app));
        // Whether the thing a spot named, tried there last round, stayed on the cursor (a use
        // that keeps it: the next scoop); a restart since then put it back in the bar unseen,
        // and it counts as kept until a try without one says otherwise.
        if (!a.namedTry.empty()) {
            if (app.GameCursor().GetAttachment() || a.namedTryReloads != result.reloads)
                a.namedKept.insert(a.namedTry);
            else
                a.namedKept.erase(a.namedTry);
            a.namedTry.clear();
        }
        const std::string again = a.finishLine;
        if (a.restartAfter > 0 && a.rounds >= a.restartAfter && a.hintAskedAt < 0.0f) {
            a.restartAfter += a.restartEvery; // and again as many hints on
            Insert({"wait " + std::to_string(a.restartDelay), "restart", again});
            return true;
        }
        if (std::vector<std::string> lines; ClearTheWay(app, lines)) {
            a.hintAskedAt = -1.0f; // its flights may be gone by the time the way is clear
            lines.push_back(again);
            Insert(lines);
            return true;
        }
        // A thing left on the cursor by a use that did not take goes back to the bar; one a use
        // keeps there (a second cut, the next stroke) is taken to the hint's spot first.
        if (!app.GameCursor().GetAttachment()) {
            a.carryRounds = 0;
            a.keptUses = 0;
            a.carryPrint.clear();
        }
        else if (a.carryRounds >= 2) {
            if (++a.dropTries > 8)
                return AutoFail(app, "the cursor keeps carrying " + app.GameCursor().GetAttachment()->GetName() + " in " +
                                         SceneName(app));
            Insert({"click-at " + BarClickPoint(app), "wait 0.8", again});
            return true;
        }
        a.dropTries = 0;
        if (std::vector<std::string> lines; !app.GameCursor().GetAttachment() && ReopenZoom(app, lines)) {
            lines.push_back(again);
            Insert(lines);
            return true;
        }
        ++a.rounds;
        const std::string print = Fingerprint(app);
        THintManager& hints = app.HintManager();
        // While the HUD offers the skip (a puzzle scene, or a puzzle inside a zoom), it is the
        // button the player has.
        if (hints.IsSkipMode()) {
            ++a.seen[print + "|skip"];
            if (++a.met[print + "|skip"] > 3)
                return AutoFail(app, "the skip does not leave the puzzle " + SceneName(app));
            a.lastHint = "(the puzzle's skip)";
            hints.ForceSkip();
            Insert({"wait 1.5", again});
            return true;
        }
        // The hint, through the call the HUD's button makes (its recharge not waited for). Its
        // flights show where it points once their circles are up.
        if (a.hintAskedAt < 0.0f) {
            a.hintAskedAt = float(GetGameTime());
            const float textBefore = app.HintWindow().GetShownTime();
            hints.ForceHint();
            a.hintText = app.HintWindow().GetShownTime() != textBefore ? app.HintWindow().Text() : "";
            a.hintPrint = print;
            a.hintStanding = Standing(app);
            Insert({"wait 1.6", again});
            return true;
        }
        const float asked = std::exchange(a.hintAskedAt, -1.0f);
        a.actingAtReloads = result.reloads; // what the hint asks for, done by the next round's start
        --a.rounds;
        std::vector<std::pair<float, float>> points;
        for (int n = 0; n < 2; ++n) {
            hxManager* m = hxManager::Get();
            hxWidget* circle = m ? m->FindWidgetIfAny("particle" + std::to_string(n + 1) + "_hint_round") : nullptr;
            if (hints.FlightStart(n) == asked && circle && circle->GetPropertyIntByName("Visible"))
                points.emplace_back(circle->GetLeft() + float(circle->GetWidth()) / 2.0f,
                                    circle->GetTop() + float(circle->GetHeight()) / 2.0f);
        }
        const std::string text = !a.hintText.empty() || !points.empty() ? a.hintText : app.HintWindow().Text();
        std::string hint = "\"" + text + "\"";
        for (const auto& [x, y] : points)
            hint += " at (" + std::to_string(int(x)) + "," + std::to_string(int(y)) + ")" + " on " +
                    WhatIsAt(app, x, y);
        a.lastHint = hint;
        result.log.push_back(FormatTime(GetGameTime()) + " hint in " + SceneName(app) + ": " + hint);
        if (std::getenv("GV_PLAYTHROUGH_TRACE"))
            std::fprintf(stderr, "%s\n", result.log.back().c_str());
        const bool nothing = text == LocGetCommon("Nothing to do here now...");
        // Keyed by the state the hint was asked in (a puzzle's clock runs on meanwhile).
        // Each count twice: over the whole run, which takes turns between clicks and things,
        // and since the last restart, which tells a loop (a restart brings back states met).
        const int seen = ++a.seen[a.hintPrint + "|" + hint];
        const int seenNow = ++a.met[a.hintPrint + "|" + hint];
        // The same hint where the player stands with the same bar: a scene whose record moves
        // on by itself (an idle line's counter) never repeats its whole state.
        const int standing = ++a.seen[a.hintStanding + "|" + hint];
        const int standingNow = ++a.met[a.hintStanding + "|" + hint];
        a.roundKeys = {a.hintPrint + "|" + hint, a.hintStanding + "|" + hint};
        // A hint met with a thing on the cursor is asked again once it is let go: no try here.
        auto notTried = [&] {
            --a.seen[a.hintPrint + "|" + hint];
            --a.seen[a.hintStanding + "|" + hint];
            --a.met[a.hintPrint + "|" + hint];
            --a.met[a.hintStanding + "|" + hint];
        };
        if (nothing && app.GameCursor().GetAttachment()) {
            notTried();
            a.carryRounds = 2;
            Insert({again});
            return true;
        }
        if (nothing) {
            // Nothing here: the player leaves by the scene's way back, where it has one, else by
            // another way out of it (the well's way on), else by the map.
            if (seenNow > 1)
                return AutoFail(app, "the autoplayer loops in " + SceneName(app) + ": " + hint + "; " + PendingWork(app));
            hxManager* m = hxManager::Get();
            hxWidget* back = m ? m->FindWidgetIfAny("Target_Back") : nullptr;
            float bx = 0, by = 0;
            std::string why;
            if (back && CentreIfClickable(app, back, bx, by, why)) {
                Insert({"click Target_Back", "wait 1.2", again});
                return true;
            }
            // Work that this scene or one behind its ways holds is the hint's to point at.
            std::vector<int> probe;
            TChapterScene* here = CurrentScene(app);
            if (!here || here->HasPendingActions(probe))
                return AutoFail(app, "the hint has no target in " + SceneName(app) + ": " + hint + "; " + PendingWork(app));
            // The work is elsewhere: the map to a place that has some, once from here; else
            // another way out (neither counts as a try of the hint).
            hxWidget* map = m ? m->FindWidgetIfAny("GAMEMENU_R_MAP_button") : nullptr;
            if (a.mapTriedAt != a.hintStanding && map && CentreIfClickable(app, map, bx, by, why)) {
                a.mapTriedAt = a.hintStanding;
                notTried();
                result.log.push_back(FormatTime(GetGameTime()) + " (nothing to do here: the map)");
                Insert({"click GAMEMENU_R_MAP_button", "wait 0.8", "map-to-work", "wait 2", again});
                return true;
            }
            if (const std::string way = WayOut(app, bx, by); !way.empty()) {
                result.log.push_back(FormatTime(GetGameTime()) + " (nothing to do here, no way back: the way " + way + ")");
                Insert({"click-at " + std::to_string(int(bx)) + " " + std::to_string(int(by)), "wait 1.2", again});
                return true;
            }
            return AutoFail(app, "the hint has no target in " + SceneName(app) + ": " + hint +
                                     ", and the scene has no way out (no way back, no way on, no place on the map); " +
                                     PendingWork(app));
        }
        // A hint without a target while a thing hangs at the cursor (a save keeps a scene's thing
        // there, so a restart can bring it back so): the thing goes back first.
        if (points.empty() && app.GameCursor().GetAttachment()) {
            notTried();
            a.carryRounds = 2;
            Insert({again});
            return true;
        }
        // A hint asked while the game stood still (a line, a window) may not have flown yet.
        if (points.empty() && ++a.emptyHints < 3) {
            Insert({"wait 1", again});
            return true;
        }
        if (!points.empty())
            a.emptyHints = 0;
        if (points.empty())
            return AutoFail(app, "the hint has no target in " + SceneName(app) + ": " + hint + "; " + PendingWork(app));
        auto at = [](float x, float y) { return std::to_string(int(x)) + " " + std::to_string(int(y)); };
        if (points.size() == 2 && app.GameCursor().GetAttachment()) {
            notTried();
            a.carryRounds = 2; // the use names its own thing: the carried one goes back first
            Insert({again});
            return true;
        }
        if (points.size() == 2) {
            if (seenNow > 2 || standingNow > 4)
                return AutoFail(app, "the autoplayer loops in " + SceneName(app) + ": the hint " + hint +
                                         " brings no change; " + PendingWork(app));
            // A use: the thing to take (an item of the bar, the HUD's lens) first, then the place.
            // A use in the scene (a thing on its place) goes in the hint's order.
            // A flight to the HUD (the lens button) names the thing to take, whatever the box of a
            // thing of the bar at the other point (a closed bar's boxes lie anywhere).
            size_t take = 0;
            const bool hudSecond =
                IsHudPoint(app, points[1].first, points[1].second) && !IsHudPoint(app, points[0].first, points[0].second);
            std::string item = hudSecond ? std::string() : ItemAt(app, points[0].first, points[0].second);
            if (hudSecond)
                take = 1;
            else if (item.empty() && !IsHudPoint(app, points[0].first, points[0].second)) {
                item = ItemAt(app, points[1].first, points[1].second);
                if (!item.empty() || IsHudPoint(app, points[1].first, points[1].second))
                    take = 1;
            }
            const auto& place = points[1 - take];
            if (!item.empty())
                Insert({"click-at " + BarClickPoint(app), "wait 0.8", "try-item " + item, "click-at " + at(place.first, place.second),
                        "wait 1.2", again});
            else if (seen == 1 && standing % 2 == 1)
                Insert({"click-at " + at(points[take].first, points[take].second), "wait 0.3",
                        "click-at " + at(place.first, place.second), "wait 1.2", again});
            else // the two clicks did not take: the thing is dragged onto its place
                Insert({"drag-at " + at(points[take].first, points[take].second) + " " + at(place.first, place.second),
                        "wait 1.2", again});
            return true;
        }
        const auto& [x, y] = points[0];
        if (app.GameCursor().GetAttachment()) {
            // A use that keeps its thing (the next scoop of sand) goes on while each click moves
            // the scene on, within a bound (a record may move on by itself).
            if (points.size() == 1 && a.hintPrint != a.carryPrint && ++a.keptUses <= kKeptUses)
                a.carryRounds = 0;
            a.carryPrint = a.hintPrint;
            a.carryRounds += points.size() == 1 ? 1 : 2;
            if (points.size() == 1)
                Insert({"click-at " + at(x, y), "wait 1.2", again});
            else
                Insert({again});
            return true;
        }
        const std::vector<std::string> items = BarItems(app);
        // The carried things not yet tried at this place with this hint, the one the spot names
        // ("z3_Target_use_scoop") first.
        const std::string triedKey = a.hintStanding + "|" + hint;
        std::set<std::string>& tried = a.tried[triedKey];
        std::string untried = NamedThing(app, x, y);
        // The thing the spot names is tried again after a restart when its use keeps it on the
        // cursor (the next scoop): the restart has put it back in the bar. Any other named thing
        // that did not do it there is not the answer, restart or not: the others take their turn.
        const auto triedAt = a.namedTriedAtRestart.find(triedKey);
        const bool namedAgain = triedAt != a.namedTriedAtRestart.end() && triedAt->second != result.reloads &&
                                a.namedKept.count(triedKey);
        if (std::find(items.begin(), items.end(), untried) == items.end() || (tried.count(untried) && !namedAgain))
            untried.clear();
        const bool named = !untried.empty();
        for (const std::string& item : items)
            if (untried.empty() && !tried.count(item))
                untried = item;
        // Where the whole state repeats, the click did nothing: the place wants a thing the
        // hint does not name, each carried one in turn. Where only the standing does (a spot
        // clicked more than once, or a record that moves on by itself), clicks and carried
        // things take turns.
        // A place that answers neither a click nor any carried thing may want what is found
        // elsewhere (a code noted in another scene, that the hint here does not know of): the
        // player leaves by the way back once from this standing and hint, while another scene
        // has work of its own. Met again since the last restart with nothing gained, it loops.
        auto leaveForWorkElsewhere = [&] {
            hxManager* m = hxManager::Get();
            hxWidget* back = m ? m->FindWidgetIfAny("Target_Back") : nullptr;
            float bx = 0, by = 0;
            std::string why;
            if (a.leftFrom.count(triedKey) || !back || !CentreIfClickable(app, back, bx, by, why) ||
                !WorkElsewhere(app))
                return false;
            a.leftFrom.insert(triedKey);
            result.log.push_back(FormatTime(GetGameTime()) + " (the hint's place in " + SceneName(app) +
                                 " takes nothing: the way back, for the work elsewhere)");
            Insert({"click Target_Back", "wait 1.2", again});
            return true;
        };
        if (seen == 1 && (standing % 2 == 1 || untried.empty())) {
            if (standingNow > 2 * int(items.size()) + 24) {
                if (leaveForWorkElsewhere())
                    return true;
                return AutoFail(app, "the autoplayer loops in " + SceneName(app) + ": the hint " + hint +
                                         " brings no change, with every carried thing tried there; " +
                                         PendingWork(app));
            }
            Insert({"click-at " + at(x, y), "wait 1.2", again});
            return true;
        }
        if (untried.empty() && leaveForWorkElsewhere())
            return true;
        if (untried.empty())
            return AutoFail(app, "the autoplayer loops in " + SceneName(app) + ": the hint " + hint +
                                     " brings no change, with every carried thing tried there; " + PendingWork(app));
        tried.insert(untried);
        a.lastTryKey = triedKey;
        if (named) {
            a.namedTriedAtRestart[triedKey] = result.reloads;
            a.namedTry = triedKey;
            a.namedTryReloads = result.reloads;
        }
        Insert({"click-at " + BarClickPoint(app), "wait 0.8", "try-item " + untried, "click-at " + at(x, y), "wait 1.2", again});
        return true;
    }

    // A restart in the autoplayer's run: what the round was about to do aims at a screen that is
    // gone (a click meant for a zoom the restart closed would land on the scene below), so the
    // round ends there, and the thing it meant to try there is not counted as tried. What it
    // counted of the game before (hints without a target, states met again) starts anew: the
    // restarted game is a new one, where a player meets the same states again. The zoom open
    // at the restart is remembered, to open again where the save did not keep it open.
    //
    // A timed restart that cuts a round short where it cut it before (the same scene record,
    // bar and lines left) will cut it there for ever: the restart brings back the same game, and
    // what is left of the interval after the restart's settling is too short for the round.
    // That is said at once, naming the round, instead of after the budget. True when so.
    bool AutoAtRestart(PlayApp& app)
    {
        m_input.clear();
        Auto& a = m_auto;
        if (!a.active)
            return false;
        size_t end = m_pc;
        while (end < m_commands.size() && m_commands[end].words[0] != "finish")
            ++end;
        for (size_t i = m_pc; i < end; ++i)
            if (m_commands[i].words[0] == "try-item" && !a.lastTryKey.empty())
                a.tried[a.lastTryKey].erase(m_commands[i].words[1]);
        const bool timed = !m_forceRestart && !m_reload.sceneChanged;
        // A hint's round whose input all went to the game (a wrong thing tried at a spot, only
        // its wait left) was acted on, cut or not.
        if (a.actingAtReloads == result.reloads &&
            std::all_of(m_commands.begin() + std::ptrdiff_t(m_pc), m_commands.begin() + std::ptrdiff_t(end),
                        [](const Command& c) { return c.words[0] == "wait"; }))
            ++a.roundsActed;
        // Timed restarts in a row that save the very same game with no hint acted on between
        // them: the restart cuts every round, wherever (a hint's wait as often as its lines), and
        // the next brings that game back again. (Things tried in turn at a spot leave the game
        // as it was, but each try is a round done.)
        if (timed) {
            std::string game = Fingerprint(app);
            a.sameGameRestarts = game == a.gameAtRestart && a.roundsActed == 0 ? a.sameGameRestarts + 1 : 1;
            a.gameAtRestart = std::move(game);
            if (a.sameGameRestarts > 1)
                result.log.push_back(FormatTime(GetGameTime()) + " (the same game as at the last restart: " +
                                     std::to_string(a.sameGameRestarts) + " restarts in a row)");
            if (a.sameGameRestarts >= kSameGameRestartsForNever)
                return AutoFail(app, "the autoplayer's round in " + SceneName(app) +
                                         " never finishes between restarts every " +
                                         std::to_string(m_options.reloadEveryFrames) + " frames: " +
                                         std::to_string(a.sameGameRestarts) +
                                         " restarts in a row save the same game, with no hint acted on between "
                                         "them (its last step begins " +
                                         std::to_string(a.stepAt) + " frames after the restart); last hint: " +
                                         a.lastHint);
        } else if (!m_forceRestart) {
            a.sameGameRestarts = 0; // a change of scene moved the game on
            a.gameAtRestart.clear();
        }
        if (end > m_pc && end < m_commands.size() && timed) {
            std::string left;
            for (size_t i = m_pc; i < end; ++i)
                left += (left.empty() ? "" : "; ") + m_commands[i].rest(0);
            const int cuts = ++a.cuts[Fingerprint(app) + "|" + left];
            if (cuts >= kSameCutsForNever) {
                const int every = m_options.reloadEveryFrames;
                return AutoFail(app, "the autoplayer's round in " + SceneName(app) +
                                         " never finishes between restarts every " + std::to_string(every) +
                                         " frames: the restart cuts it at the same place each time (" +
                                         std::to_string(cuts) + " times: its last step begins " +
                                         std::to_string(a.stepAt) + " frames after the restart, and its lines \"" +
                                         left + "\" are left when the next comes); last hint: " + a.lastHint);
            }
        }
        if (end > m_pc && end < m_commands.size()) {
            // The round cut short is not a try: the turns between clicks and things take it again.
            for (const std::string& key : a.roundKeys)
                if (auto it = a.seen.find(key); it != a.seen.end() && it->second > 0)
                    --it->second;
            result.log.push_back(FormatTime(GetGameTime()) + " (the round's " + std::to_string(end - m_pc) +
                                 " lines left are dropped at the restart)");
            m_commands.erase(m_commands.begin() + std::ptrdiff_t(m_pc), m_commands.begin() + std::ptrdiff_t(end));
        }
        a.hintAskedAt = -1.0f;
        a.actingAtReloads = -1;
        a.roundsActed = 0;
        a.emptyHints = 0;
        a.met.clear();
        a.leftFrom.clear();
        a.carryRounds = 0;
        a.dropTries = 0;
        a.keptUses = 0;
        a.carryPrint.clear();
        TChapterScene* scene = CurrentScene(app);
        a.reopenZoom = scene ? scene->OpenZoom() : 0;
        a.reopenState = app.State();
        // The restarted game's time starts again: the budget goes on with what was left of it.
        a.budgetLeft = a.until - GetGameTime();
        return false;
    }

    // A way out of the scene but its way back: a hot spot the scene gives a way's cursor (on,
    // left, right and their like; not a zoom's) that a click reaches now. "" when there is none.
    static std::string WayOut(PlayApp& app, float& x, float& y)
    {
        TChapterScene* scene = CurrentScene(app);
        hxManager* m = hxManager::Get();
        if (!scene || !m)
            return {};
        for (const auto& t : scene->Targets()) {
            if (t.cursorKind < TChapterScene::kCursorBack || t.cursorKind > TChapterScene::kCursorBackLeft ||
                t.widgetName == "Target_Back")
                continue;
            std::string why;
            if (hxWidget* w = m->FindWidgetIfAny(t.widgetName); w && CentreIfClickable(app, w, x, y, why))
                return t.widgetName;
        }
        return {};
    }

    // After a restart: the zoom that was open and that the save did not keep open is opened
    // again by its opener ("Target_zoom_3"), as the player would, before the next hint.
    bool ReopenZoom(PlayApp& app, std::vector<std::string>& lines)
    {
        Auto& a = m_auto;
        const int k = std::exchange(a.reopenZoom, 0);
        TChapterScene* scene = CurrentScene(app);
        if (k <= 0 || !scene || app.State() != a.reopenState || scene->OpenZoom() != 0)
            return false;
        hxManager* m = hxManager::Get();
        for (const auto& t : scene->Targets()) {
            std::string lower = t.widgetName;
            std::transform(lower.begin(), lower.end(), lower.begin(),
                           [](unsigned char ch) { return char(std::tolower(ch)); });
            if (lower != "target_zoom_" + std::to_string(k) && lower != "target_zoom" + std::to_string(k))
                continue;
            float x = 0, y = 0;
            std::string why;
            hxWidget* w = m ? m->FindWidgetIfAny(t.widgetName) : nullptr;
            if (!w || !CentreIfClickable(app, w, x, y, why))
                continue;
            result.log.push_back(FormatTime(GetGameTime()) + " (zoom " + std::to_string(k) +
                                 " closed by the restart opens again)");
            lines = {"click-at " + std::to_string(int(x)) + " " + std::to_string(int(y)), "wait 1"};
            return true;
        }
        return false;
    }

    // The name of what a click at the layout point reaches, for messages.
    static std::string WhatIsAt(PlayApp& app, float x, float y)
    {
        hxManager* m = hxManager::Get();
        const int sx = int(x) + (m ? m->GetScreenMarginX() : 0);
        return NameOf(app.widgetManager->GetWidgetAt(sx, int(y), nullptr, nullptr));
    }

    // Where a click lets go of the carried thing (the cursor sends it back to the bar) or opens
    // the bar without taking a thing of it: the closed bar's handle, else the first point of the
    // bar's strip, then of the screen, where a click (with the game's tolerance round small
    // targets) reaches nothing that answers it; a click on another thing of the open bar would
    // take that one instead, or combine the two.
    static std::string BarClickPoint(PlayApp& app)
    {
        hxManager* m = hxManager::Get();
        hxWidget* handle = m ? m->FindWidgetIfAny("GAMEMENU_TARGETINVOPEN") : nullptr;
        const int margin = m ? m->GetScreenMarginX() : 0;
        auto reached = [&](int x, int y) { return app.GetWidgetAt(x + margin, y, nullptr, nullptr); };
        if (Fw::Widget* w = reached(512, 755); handle && w && w == handle->GetFwWidget())
            return "512 755";
        auto quiet = [&](int x, int y) {
            Fw::Widget* w = reached(x, y);
            return !w || !w->HasClickAction();
        };
        for (int y : {755, 700})
            for (int x = 210; x <= 810; x += 10)
                if (quiet(x, y))
                    return std::to_string(x) + " " + std::to_string(y);
        for (int y = 600; y >= 40; y -= 40)
            for (int x = 40; x <= 980; x += 40)
                if (quiet(x, y))
                    return std::to_string(x) + " " + std::to_string(y);
        return "512 755";
    }

    // The thing of the bar a use spot names: "inventory_scoop" for "z3_Target_use_scoop" ("" when
    // the spot at the point names none).
    static std::string NamedThing(PlayApp& app, float x, float y)
    {
        std::string spot = WhatIsAt(app, x, y);
        std::string lower = spot;
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char ch) { return char(std::tolower(ch)); });
        const size_t use = lower.find("target_use_");
        if (use == std::string::npos || spot.size() < 2 || spot.back() != '"')
            return "";
        return "inventory_" + spot.substr(use + 11, spot.size() - 1 - (use + 11));
    }

    static bool IsHudPoint(PlayApp& app, float x, float y)
    {
        return WhatIsAt(app, x, y).rfind("\"GAMEMENU_", 0) == 0;
    }

    // The item of the bar whose box holds the point ("" when none).
    static std::string ItemAt(PlayApp&, float x, float y)
    {
        hxManager* m = hxManager::Get();
        std::vector<InventoryItem> list;
        if (!m)
            return "";
        GameApp* app = GetGameApp();
        if (!app)
            return "";
        app->Inventory().BuildDisplayList(list);
        for (const InventoryItem& i : list)
            if (hxWidget* w = m->FindWidgetIfAny(i.inventoryWidgetName);
                w && x >= w->GetLeft() && x <= w->GetLeft() + float(w->GetWidth()) && y >= w->GetTop() &&
                y <= w->GetTop() + float(w->GetHeight()))
                return i.inventoryWidgetName;
        return "";
    }

    // poke <state> <widget>: a detour's click on the widget while the game is in the state and
    // a click reaches it; else nothing.
    bool CmdPoke(PlayApp& app, const Command& c)
    {
        hxManager* m = hxManager::Get();
        hxWidget* w = m ? m->FindWidgetIfAny(c.words[2]) : nullptr;
        float x = 0, y = 0;
        std::string why;
        if (c.words[1] == std::to_string(app.State()) && w && SceneReady(app) && CentreIfClickable(app, w, x, y, why))
            QueueClick(app, x, y);
        return true;
    }

    // click-while <widget> <count>: a detour's clicks on the widget, a little apart, as long as
    // a click reaches it (a page arrow, until the last page hides it), count times at most.
    // click-beside <count>: while a window holds the game, clicks at random points of the
    // window but the holding window's controls, the side bands beyond the picture's 1024
    // columns (where the HUD's side buttons stand on a wide screen) included: each must reach
    // the window's own ground or nothing (the press's check). The points come from the run's
    // seed (a detour's own while one runs). Nothing happens while no window holds the game.
    // It makes count clicks or fails naming how many points it found: a window whose ground
    // answers clicks (the credits') leaves few, so the tries grow with the count.
    bool CmdClickBeside(PlayApp& app, const Command& c)
    {
        double count = 0;
        if (!ParseNumber(c.words[1], count))
            return false;
        if (count < 0 || count > kMostClicksBeside || count != double(int(count)))
            return !Fail("click-beside takes a whole count from 0 to " + std::to_string(kMostClicksBeside));
        hxManager* m = hxManager::Get();
        const std::string holding = TopHoldingLayout();
        if (!m || holding.empty() || !app.widgetManager)
            return true;
        std::mt19937& rng = m_detour.active ? m_detour.rng : RunRng();
        const int margin = m->GetScreenMarginX();
        const hxWidgetSet& window = m->GetLayouts().at(holding);
        // The game's own hit search gives a press a few pixels beside a small control to it.
        auto nearControl = [&](int sx, int sy) {
            Fw::Widget* hit = app.GetWidgetAt(sx, sy, nullptr, nullptr);
            if (!hit || !hit->HasClickAction())
                return false;
            for (const Fw::WidgetContainer* up = hit; up; up = up->parent)
                for (hxWidget* w : window)
                    if (w->GetFwWidget() == up)
                        return true;
            return false;
        };
        const uint32_t width = uint32_t(std::max(1, app.widgetManager->width));
        const uint32_t height = uint32_t(std::max(1, app.widgetManager->height));
        const int wanted = int(count);
        const int tries = kTriesPerClickBeside * std::max(1, wanted);
        std::vector<std::string> lines;
        for (int tried = 0; tried < tries && int(lines.size()) < 2 * wanted; ++tried) {
            const int x = int(rng() % width) - margin, y = int(rng() % height);
            if (ReachesTopHoldingWindow(app, x + margin, y, true) || nearControl(x + margin, y))
                continue;
            lines.push_back("click-at " + std::to_string(x) + " " + std::to_string(y));
            lines.push_back("wait 0.2");
        }
        if (int(lines.size()) < 2 * wanted)
            return !Fail("click-beside " + std::to_string(wanted) + " found " + std::to_string(lines.size() / 2) +
                         " points beside the controls of " + holding + " in " + std::to_string(tries) +
                         " tries, fewer than the clicks asked");
        if (!result.detour.empty() && !lines.empty())
            result.detour.back() += ", " + std::to_string(lines.size() / 2) + " clicks beside the window";
        Insert(lines);
        return true;
    }

    // The line runs again for each click and each wait between, keeping its count here: lines
    // it added to the script would stay behind when a restart takes the script back to its
    // checkpoint, and each replay of the block would add more.
    bool CmdClickWhile(PlayApp& app, const Command& c)
    {
        double count = 0;
        if (!ParseNumber(c.words[2], count))
            return false;
        const size_t at = m_pc - 1;
        ClickWhile run = std::exchange(m_clickWhile, ClickWhile{});
        if (run.at != at)
            run = {at, int(count), false};
        if (run.waitNext) {
            m_untilState = -1;
            m_pendingUntil = GetClockTime() + 0.4;
            m_clickWhile = {at, run.left, false};
            m_pc = at;
            return true;
        }
        hxManager* m = hxManager::Get();
        hxWidget* w = m ? m->FindWidgetIfAny(c.words[1]) : nullptr;
        float x = 0, y = 0;
        std::string why;
        if (run.left < 1 || !w || !CentreIfClickable(app, w, x, y, why))
            return true;
        QueueClick(app, x, y);
        m_clickWhile = {at, run.left - 1, true};
        m_pc = at;
        return true;
    }

    // menu-trip: a detour's way out through the pause menu to the main menu and back through
    // Play, into the story part the profile plays; nothing when the menu button is out of
    // reach (a window over it).
    bool CmdMenuTrip(PlayApp& app, const Command&)
    {
        hxManager* m = hxManager::Get();
        hxWidget* button = m ? m->FindWidgetIfAny("GAMEMENU_L_MENU_button") : nullptr;
        float x = 0, y = 0;
        std::string why;
        auto tell = [&](const std::string& what) {
            if (!result.detour.empty())
                result.detour.back() += what;
        };
        if (!button || !CentreIfClickable(app, button, x, y, why) || !CurrentScene(app)) {
            tell(": the menu button is out of reach");
            return true;
        }
        const bool bonus = app.Menu() && app.Menu()->m_login.IsBonusChapter();
        Insert({"click GAMEMENU_L_MENU_button", "wait 0.6", "click FASTMENU_exit", "until-state STATE_MAIN_MENU 10",
                "wait 1.5", "click MENU_play", "wait 0.6", bonus ? "click SECE_Target_BONUS" : "click SECE_Target_Normal",
                "until-state " + std::to_string(app.State()) + " 10", "wait 1.5"});
        return true;
    }

    // map-walk: with the chapter map open, a detour's walk to one of the places it offers,
    // chosen by the detour's generator; the map closed again when it offers none.
    bool CmdMapWalk(PlayApp& app, const Command&)
    {
        hxManager* m = hxManager::Get();
        if (!m || !app.InGameMenu().IsMapOpen())
            return true;
        std::vector<std::pair<std::string, std::pair<float, float>>> places;
        float x = 0, y = 0;
        std::string why;
        for (int nn = 1; nn <= 54; ++nn) {
            char name[40];
            std::snprintf(name, sizeof name, "MAP_Target_Screen_%02d", nn);
            if (hxWidget* w = m->FindWidgetIfAny(name); w && CentreIfClickable(app, w, x, y, why))
                places.push_back({name, {x, y}});
        }
        // Said after the detour's own note (a script's map-walk outside a detour has none).
        auto tell = [&](const std::string& what) {
            if (!result.detour.empty())
                result.detour.back() += what;
        };
        hxWidget* close = m->FindWidgetIfAny("MAP_close");
        if (places.empty()) {
            if (close && CentreIfClickable(app, close, x, y, why))
                QueueClick(app, x, y);
            tell(": the map offers no place");
            return true;
        }
        const auto& place = places[size_t(m_detour.rng() % uint32_t(places.size()))];
        tell(" to " + place.first.substr(11));
        QueueClick(app, place.second.first, place.second.second);
        return true;
    }

    // map-to-work: with the chapter map open, the first place it offers whose scene (or one
    // behind it) has work left; the map closed again when none has.
    bool CmdMapToWork(PlayApp& app, const Command&)
    {
        hxManager* m = hxManager::Get();
        if (!m || !app.InGameMenu().IsMapOpen())
            return true;
        float x = 0, y = 0;
        std::string why;
        for (int state = 0; state < kGameStateCount; ++state) {
            auto* scene = dynamic_cast<TChapterScene*>(app.GetScene(state));
            if (!scene || scene->Info().stateId != state || state == app.State())
                continue;
            hxWidget* w = m->FindWidgetIfAny("MAP_Target_Screen_" + std::string(scene->Info().number));
            std::vector<int> probe;
            if (w && CentreIfClickable(app, w, x, y, why) && scene->HasPendingActions(probe)) {
                result.log.push_back(FormatTime(GetGameTime()) + " (the map to Screen_" + scene->Info().number + ")");
                QueueClick(app, x, y);
                return true;
            }
        }
        result.log.push_back(FormatTime(GetGameTime()) + " (the map offers no place with work)");
        if (hxWidget* close = m->FindWidgetIfAny("MAP_close"); close && CentreIfClickable(app, close, x, y, why))
            QueueClick(app, x, y);
        return true;
    }

    // restart: the game saves, ends, and a fresh one loads the save (as reload-anywhere does),
    // here and now, inside a zoom, an animation or a cut-scene; the bar must come back whole.
    bool CmdRestart(PlayApp&, const Command&)
    {
        // The game saves nothing of a checkpoint's block, so the script goes on from the block's
        // start after a restart, and would come to this one again, for ever.
        if (m_checkpoint != kNoCheckpoint)
            return !Fail("a restart inside the checkpoint block of line " +
                         std::to_string(m_commands[m_checkpoint - 1].line) +
                         " would replay the block for ever: end the block (checkpoint end) before it");
        m_forceRestart = true;
        m_untilState = -1;
        m_pendingUntil = GetClockTime(); // the next frame's first business
        return true;
    }

    // detour <seed> <count>: what a wandering player does before the autoplayer takes over:
    // hot spots and zoom openers clicked in random order, carried things tried on wrong
    // spots, puzzles skipped, the menu opened and left, walks on the chapter map, restarts at
    // random moments, and (once) a restart a few hints into the autoplayer's run.
    bool CmdDetour(PlayApp& app, const Command& c)
    {
        if (!m_detour.active) {
            double seed = 0, count = 0;
            if (!ParseNumber(c.words[1], seed) || !ParseNumber(c.words[2], count))
                return false;
            m_detour = {};
            m_detour.active = true;
            m_detour.rng.seed(uint32_t(seed));
            m_detour.left = int(count);
            m_detour.line = c.rest(0);
        }
        return DetourRound(app);
    }

    bool DetourRound(PlayApp& app)
    {
        Detour& d = m_detour;
        const std::string again = d.line;
        auto roll = [&d](int n) { return n <= 1 ? 0 : int(d.rng() % uint32_t(n)); };
        auto note = [&](const std::string& what) {
            result.log.push_back(FormatTime(GetGameTime()) + " detour: " + what);
            if (std::getenv("GV_PLAYTHROUGH_TRACE"))
                std::fprintf(stderr, "%s\n", result.log.back().c_str());
            result.detour.push_back(what);
        };
        if (d.left <= 0 || app.State() == STATE_MAIN_MENU) {
            d.active = false;
            return true;
        }
        if (!SceneReady(app)) {
            // A restart inside a cut-scene or an animation, now and then; else the way is cleared.
            if (CurrentScene(app) && roll(4) == 0) {
                --d.left;
                note("restart while " + SceneName(app) + " is busy");
                Insert({"restart", again});
                return true;
            }
            if (std::vector<std::string> lines; ClearTheWay(app, lines)) {
                lines.push_back(again);
                Insert(lines);
                return true;
            }
        }
        if (app.GameCursor().GetAttachment()) {
            Insert({"click-at " + BarClickPoint(app), "wait 0.8", again});
            return true;
        }
        --d.left;
        TChapterScene* scene = CurrentScene(app);
        if (!scene) {
            Insert({"wait 0.5", again});
            return true;
        }
        // The scene's hot spots, zoom openers and pickables a click reaches now.
        // Clicked where they are now: a detour's click that lands elsewhere is a detour still.
        std::vector<std::pair<std::string, std::string>> spots; // name, "click-at x y"
        hxManager* m = hxManager::Get();
        float x = 0, y = 0;
        std::string why;
        auto reachable = [&](const std::string& name) {
            hxWidget* w = m ? m->FindWidgetIfAny(name) : nullptr;
            return w && CentreIfClickable(app, w, x, y, why);
        };
        auto add = [&](const std::string& name) {
            if (reachable(name))
                spots.emplace_back(name, "click-at " + std::to_string(int(x)) + " " + std::to_string(int(y)));
        };
        for (const auto& t : scene->Targets())
            add(t.widgetName);
        for (const auto& p : scene->Pickables())
            add(p.widgetName);
        const std::vector<std::string> items = BarItems(app);
        const bool puzzle = scene->Info().kind == TSceneKind::Puzzle && app.HintManager().IsSkipMode();
        constexpr int kSkipPuzzle = -1;
        switch (puzzle && roll(2) == 0 ? kSkipPuzzle : roll(14)) {
        case 0:
        case 1:
        case 2:
        case 3:
            if (!spots.empty()) {
                // Every hot spot, opener and pickable in a random order, as long as the scene stays.
                std::vector<std::string> lines;
                std::string names;
                for (size_t i = spots.size(); i > 1; --i)
                    std::swap(spots[i - 1], spots[size_t(roll(int(i)))]);
                for (const auto& spot : spots) {
                    lines.push_back("poke " + std::to_string(app.State()) + " " + spot.first);
                    lines.push_back("wait 1");
                    names += (names.empty() ? "" : " ") + spot.first;
                }
                note("click in turn " + names + " in " + SceneName(app));
                lines.push_back(again);
                Insert(lines);
                return true;
            }
            break;
        case 4:
        case 5:
            if (!spots.empty() && !items.empty()) {
                const auto& spot = spots[size_t(roll(int(spots.size())))];
                const std::string item = items[size_t(roll(int(items.size())))];
                note("carry " + item + " to " + spot.first + " in " + SceneName(app));
                Insert({"click-at " + BarClickPoint(app), "wait 0.8", "try-item " + item, spot.second, "wait 1.2", again});
                return true;
            }
            break;
        case 6:
            note("restart in " + SceneName(app));
            Insert({"restart", again});
            return true;
        case 7:
            if (reachable("GAMEMENU_L_MENU_button")) {
                note("the menu opened and left in " + SceneName(app));
                Insert({"click GAMEMENU_L_MENU_button", "wait 0.6", "click-beside 3", "click FASTMENU_resume", "wait 0.6",
                        again});
                return true;
            }
            break;
        case 8:
            if (m_auto.restartAfter == 0) {
                m_auto.restartAfter = 1 + roll(4);
                m_auto.restartEvery = 2 + roll(4);
                m_auto.restartDelay = 0.1 * roll(40);
                note("restarts " + std::to_string(m_auto.restartDelay).substr(0, 3) + " s after the autoplayer's hint " +
                     std::to_string(m_auto.restartAfter) + " and every " + std::to_string(m_auto.restartEvery) +
                     " hints on");
            }
            break;
        case 9:
            if (reachable("GAMEMENU_R_MAP_button")) {
                note("a map walk from " + SceneName(app));
                Insert({"click GAMEMENU_R_MAP_button", "wait 0.8", "map-walk", "wait 2", again});
                return true;
            }
            break;
        case 10:
            // The guide leafed through to its last page and back to its first; then closed, or
            // left open while the player goes to the main menu and back.
            if (reachable("GAMEMENU_L_GUIDE_button")) {
                const bool leaveOpen = roll(2) == 0;
                note("the guide leafed to each end and " + std::string(leaveOpen ? "left open through the main menu" : "closed") +
                     " in " + SceneName(app));
                std::vector<std::string> lines = {"click GAMEMENU_L_GUIDE_button", "wait 1",
                                                  "click-while guide_right 80", "wait 0.5", "click-while guide_left 80",
                                                  "wait 0.5"};
                lines.push_back(leaveOpen ? "menu-trip" : "click-while guide_close 1");
                lines.insert(lines.end(), {"wait 1", again});
                Insert(lines);
                return true;
            }
            break;
        case 11:
            if (reachable("GAMEMENU_L_book")) {
                note("the journal leafed to each end in " + SceneName(app));
                Insert({"click GAMEMENU_L_book", "wait 1", "click-while journal_right 60", "wait 0.5",
                        "click-while journal_left 60", "wait 0.5", again}); // closed as the way is cleared
                return true;
            }
            break;
        case 12:
            note("the pause menu to the main menu and back through Play in " + SceneName(app));
            Insert({"menu-trip", again});
            return true;
        case 13:
            if (reachable("GAMEMENU_L_MENU_button")) {
                note("the options from the pause menu in " + SceneName(app));
                Insert({"click GAMEMENU_L_MENU_button", "wait 0.6", "click-while FASTMENU_options 1", "wait 0.8",
                        "click-beside 3", "click-while options_ok 1", "wait 0.6", "click-while FASTMENU_resume 1", "wait 0.6", again});
                return true;
            }
            break;
        default: // a puzzle entered early: left by its skip
            note("skip the puzzle " + SceneName(app));
            app.HintManager().ForceSkip();
            Insert({"wait 1.5", again});
            return true;
        }
        Insert({"wait 0.2", again});
        return true;
    }

    // The saves a run writes at every change of scene (Options::keepSavesFolder).
    void KeepSaveAtSceneChange(PlayApp& app)
    {
        if (m_reload.phase != Reload::kPlaying || !CurrentScene(app) || app.State() == m_keptState ||
            !SceneAtRest(app))
            return;
        const std::string path = app.Menu() ? app.Menu()->GetSaveFilePath() : std::string();
        if (path.empty() || !app.SaveGame(path))
            return;
        m_keptState = app.State();
        char name[96];
        std::snprintf(name, sizeof name, "%03d_%s%s.xml", m_keptCount++, GetStateName(app.State()),
                      app.Menu()->m_login.IsBonusChapter() ? "_ce" : "");
        std::error_code ec;
        std::filesystem::create_directories(m_options.keepSavesFolder, ec);
        // A save that cannot be kept ends the run: the run's point is the saves it keeps.
        const std::filesystem::path kept = std::filesystem::path(m_options.keepSavesFolder) / name;
        std::string bytes;
        if (platform::ReadRegularFile(path, bytes, uint64_t(1) << 30) != platform::FileReadResult::Ok) {
            Fail("cannot read the save " + path + " to keep it");
        } else if (!platform::WriteFileAtomically(kept, bytes)) {
            const int error = errno;
            Fail("cannot keep the save " + kept.string() + ": " + platform::LastWriteError(error));
        }
    }

    // Result::scenesEntered and scenesAtRest: at rest as a restart wants it, while the script
    // waits (no input of its own under way).
    void NoteSceneRest(PlayApp& app)
    {
        if (m_reload.phase != Reload::kPlaying || !CurrentScene(app))
            return;
        const int state = app.State();
        if (state != m_lastEntered) {
            m_lastEntered = state;
            if (std::find(result.scenesEntered.begin(), result.scenesEntered.end(), state) == result.scenesEntered.end())
                result.scenesEntered.push_back(state);
        }
        if (!result.scenesAtRest.count(state) && m_input.empty() && m_clickItem.name.empty() && SceneAtRest(app))
            result.scenesAtRest.insert(state);
    }
    int m_lastEntered = -1;

    struct Auto {
        bool active = false;
        std::string goal;
        std::string finishLine; // the line that runs the next round
        int startChapter = -1;
        double until = 0.0, budget = 0.0;
        int rounds = 0;
        int dropTries = 0;
        int carryRounds = 0; // hints acted on with a thing kept on the cursor
        int keptUses = 0;    // ... of them those after which the scene had moved on
        std::string carryPrint; // the scene's state at the last of them
        int emptyHints = 0; // hints in a row that showed no target
        int restartAfter = 0;      // a detour's restart after this many hints (0 none)
        int restartEvery = 0;      // ... and again after as many more
        double restartDelay = 0.0; // ... this many seconds after it
        std::string lastHint = "(none yet)";
        float hintAskedAt = -1.0f; // the game time of the hint whose flights are under way
        std::string hintText;      // the line it said, "" none
        std::string hintPrint;     // the scene's state when it was asked
        std::string hintStanding;  // the state, zoom and bar when it was asked
        std::map<std::string, int> seen; // state and hint: how often met
        std::map<std::string, int> met;  // ... since the last restart
        std::map<std::string, std::set<std::string>> tried; // standing and hint: the things tried there
        std::map<std::string, int> namedTriedAtRestart;     // ... and the restarts when the named thing was
        std::string namedTry;            // the standing and hint of last round's named try ("" none)
        int namedTryReloads = 0;         // ... and the restarts then
        std::set<std::string> namedKept; // standings and hints whose named thing stays on the cursor
        std::string lastTryKey;          // the standing and hint of the last thing tried
        std::vector<std::string> roundKeys; // the counts the last round's hint added to
        int reopenZoom = 0;              // the zoom open at the last restart, to open again (0 none)
        int reopenState = -1;            // ... in this scene
        double budgetLeft = 0.0;         // game seconds of the budget left at the last restart
        std::map<std::string, int> cuts; // a timed restart's cut of a round: how often met (state and lines left)
        int stepAt = 0;                  // frames from the last restart to the round's last step
        std::string mapTriedAt;          // the standing where the map was last opened for a place with work
        std::string gameAtRestart;       // the game (Fingerprint) the last timed restart saved
        int sameGameRestarts = 0;        // ... and the timed restarts in a row that saved it
        int actingAtReloads = -1;        // the restarts when the last hint was acted on (-1 none under way)
        int roundsActed = 0;             // hints acted on to the round's end since the last restart
        std::set<std::string> leftFrom;  // standings and hints left for work elsewhere since the last restart
    };
    Auto m_auto;
    struct Detour {
        bool active = false;
        std::mt19937 rng;
        int left = 0;
        std::string line;
    };
    Detour m_detour;
    // The run's own generator, seeded once from Options::seed (a fresh seed when it is 0),
    // which the log names so that a run can be made again.
    std::mt19937& RunRng()
    {
        if (!m_runRngSeeded) {
            m_runRngSeeded = true;
            uint32_t seed = m_options.seed;
            while (seed == 0)
                seed = std::random_device{}();
            m_runRng.seed(seed);
            result.log.push_back(FormatTime(GetGameTime()) + " (the run's seed " + std::to_string(seed) + ")");
        }
        return m_runRng;
    }
    std::mt19937 m_runRng;
    bool m_runRngSeeded = false;
    bool m_forceRestart = false;
    int m_keptState = -1;
    int m_keptCount = 0;

    // ---- reload anywhere ----

    // A scene the player could quit from: its HUD up and nothing over the menu button (no
    // menu, journal, map, dialog, found panel or cut-scene).
    static bool SceneAtRest(PlayApp& app, bool heldUpCounts = true)
    {
        if (!app.CurrentScreen() || !app.CurrentScreen()->GetGame() || app.FoundWindow().IsOpen() ||
            app.Inventory().IsHudHidden())
            return false;
        // The bar the mouse brought up is not saved: the script's next click would find it gone.
        // One a scene holds up, with its list or a puzzle's task, comes back with the scene:
        // at its entry (a restart there, a kept save). Inside the scene the timed restarts keep
        // out of it: a line said there is not said again, and the scripts check such lines.
        const bool heldUp = heldUpCounts && (!app.ObjectsList().IsEmpty() || !app.PictureObjectsList().IsEmpty() ||
                                             !app.InGameMenu().GetFinalAction().empty());
        if (app.Inventory().IsPanelShown() && !app.Inventory().IsLocked() && !heldUp)
            return false;
        // Nor is an open journal: it does not cover the menu button, and the script's next
        // click may be on its page.
        if (app.InGameMenu().IsJournalOpen())
            return false;
        // Nor is the pause menu, which leaves the menu button clear.
        if (app.InGameMenu().IsFastMenuOpen())
            return false;
        // Nor is the return a win or a found list starts (the player would go back by hand).
        if (auto* scene = dynamic_cast<TChapterScene*>(app.CurrentScreen()->GetGame()); scene && scene->m_fReturnTime > 0.0f)
            return false;
        // A scene whose list is done is on its way out; the restart would take it out at once.
        if (app.CurrentScreen()->GetGame()->bGameEndCalled)
            return false;
        // A change of scene under way would be lost: the save still names the scene it leaves.
        if (FadeOutPlaying())
            return false;
        return MenuButtonReachable(app);
    }

    static bool FadeOutPlaying()
    {
        hxAnimationManager* am = hxAnimationManager::Get();
        hxAnimation* fade = am ? am->GetAnimation("screen\\fadeinfadeout\\fadeout_animation.xml") : nullptr;
        return fade && fade->IsPlaying();
    }

    // Nothing lies over the HUD's menu button (no menu, dialog, tutorial or cut-scene).
    static bool MenuButtonReachable(PlayApp& app)
    {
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
        return app.State() == STATE_MAIN_MENU || app.FoundWindow().IsOpen() || app.InGameMenu().IsJournalOpen();
    }

    // Runs the mode's part of a frame; true when the frame is the mode's (the script waits).
    bool ReloadAnywhere(PlayApp& app)
    {
        switch (m_reload.phase) {
        case Reload::kPlaying:
            return RestartWhenDue(app);
        case Reload::kToMainMenu:
            return LoadAfterRestart(app);
        case Reload::kSettling:
            return SettleAfterRestart(app);
        }
        return false;
    }

    // Saves and ends the game for a restart at a change of scene or, in a scene at rest,
    // every so many frames.
    bool RestartWhenDue(PlayApp& app)
    {
        Reload& r = m_reload;
        ++r.framesSince;
        // Another scene than the last one: the script's own reload comes back to the same.
        if (app.CurrentScreen() && app.CurrentScreen()->GetGame()) {
            if (app.State() != r.lastState) {
                r.sceneChanged = true;
                ++r.scenesEntered;
            }
            r.lastState = app.State();
        }
        // Once a wait: a restart that replays what the script waits for could come again for ever.
        // Nor while the script redoes, after a checkpoint, what the last restart undid: a
        // restart there would undo it again, for ever when the redoing is long.
        if (m_forceRestart) {
            // Asked for (the explorer's restart at a random moment): inside a zoom, an
            // animation, a cut-scene or a change of scene too, but not where no scene is up.
            if (!m_input.empty() || !m_clickItem.name.empty())
                return false;
            if (!CurrentScene(app)) {
                m_forceRestart = false;
                result.log.push_back(FormatTime(GetGameTime()) + " (no restart here: no scene at hand, state " +
                                     Named(app.State()) + ")");
                return false;
            }
        } else {
            if (m_options.reloadParts > 1 && (r.scenesEntered - 1) % m_options.reloadParts != m_options.reloadPart) {
                r.sceneChanged = false; // another part's scene: its restarts are that part's
                r.framesSince = 0;
                return false;
            }
            const bool due =
                m_options.reloadEveryFrames > 0 &&
                (r.sceneChanged || (r.framesSince >= m_options.reloadEveryFrames && m_pendingUntil >= 0.0 &&
                                    r.commandAtRestart != m_pc && m_pc > r.redoUntil));
            if (!due || !m_input.empty() || !m_clickItem.name.empty() || !SceneAtRest(app, r.sceneChanged))
                return false;
        }
        const std::string path = app.Menu() ? app.Menu()->GetSaveFilePath() : std::string();
        if (path.empty())
            return false;
        // A block the restarts cut at the same line again and again (a change of scene inside it
        // restarts at once) replays from its start for ever.
        if (m_checkpoint != kNoCheckpoint && ++r.blockCuts[{m_checkpoint, m_pc}] >= kSameCutsForNever) {
            Fail("the restarts cut the checkpoint block of line " + std::to_string(m_commands[m_checkpoint - 1].line) +
                 " here " + std::to_string(kSameCutsForNever) + " times (restarts every " +
                 std::to_string(m_options.reloadEveryFrames) +
                 " frames and at each change of scene): it would replay for ever; end the block before this line");
            return true;
        }
        if (!app.SaveGame(path)) {
            Fail("the game could not save to \"" + path + "\" for a restart");
            return true;
        }
        r.itemsBefore = BarItems(app);
        r.pickedBefore.clear();
        if (TChapterScene* scene = CurrentScene(app))
            for (const auto& p : scene->Pickables())
                if (!p.bVisible)
                    r.pickedBefore.insert(p.widgetName);
        {
            std::string held;
            for (const std::string& i : r.itemsBefore)
                held += " " + i;
            result.log.push_back(FormatTime(GetGameTime()) + " (the bar before the restart:" + held + ")");
        }
        if (AutoAtRestart(app))
            return true;
        r.asked = std::exchange(m_forceRestart, false);
        r.stateAtRestart = app.State();
        r.player = app.Menu()->m_login.GetPlayerName();
        r.bonusChapter = app.Menu()->m_login.IsBonusChapter();
        r.savedAtClock = GetClockTime();
        r.gameLeft = m_pendingUntil - GetGameTime();
        r.phase = Reload::kToMainMenu;
        r.logoClicked = -1;
        r.restartedAtClock = -1.0;
        r.commandAtRestart = m_pc;
        r.resumeAt = m_checkpoint;
        r.atSceneChange = !r.asked && r.sceneChanged;
        r.sceneChanged = false;
        r.framesSince = 0;
        // r.skipped stays: the cut-scene's end may change the scene, whose restart comes
        // before the script's click on that skip.
        ++result.reloads;
        result.log.push_back(FormatTime(GetGameTime()) + " (restart from the save, state " + Named(app.State()) + ")");
        m_restart = true;
        return true;
    }

    // The fresh game at its main menu loads the profile's save.
    bool LoadAfterRestart(PlayApp& app)
    {
        Reload& r = m_reload;
        const double clockNow = GetClockTime();
        if (r.restartedAtClock < 0.0)
            r.restartedAtClock = clockNow; // the new game's clock starts again
        if (app.State() != STATE_MAIN_MENU) {
            if (clockNow - r.restartedAtClock > kRestartLimitSeconds)
                return Fail("the restarted game did not reach the main menu (state " + Named(app.State()) + ")");
            ClickLogoAway(app, r);
            return true;
        }
        app.Menu()->m_login.SetPlayerName(r.player);
        // The story part decides the save file: a restart in the bonus chapter loads its own.
        app.Menu()->m_login.SetBonusChapter(r.bonusChapter);
        const std::string path = app.Menu()->GetSaveFilePath();
        if (!app.LoadGame(path))
            return Fail("the restarted game refused its save \"" + path + "\"");
        r.itemsLoaded = BarItems(app);
        r.phase = Reload::kSettling;
        r.settledAtClock = GetClockTime() + kSettleSeconds;
        return true;
    }

    // Once the loaded scene has settled, the script goes on where it was, or from its checkpoint.
    bool SettleAfterRestart(PlayApp& app)
    {
        const double clockNow = GetClockTime();
        Reload& r = m_reload;
        if (clockNow < r.settledAtClock)
            return true;
        // A restart in the middle of a scene entered it once more than the script did, and
        // an entry may start a cut-scene (the corridor's second plays on the entry after
        // the first): the player watches it before going on, and so does the script. A
        // restart at a change of scene was that entry; the script goes on at once.
        // But where the script's next click, past lines without input (marks, reloads, waits,
        // until-states), is the skip of the cut-scene the entry put up, the player skips it at
        // once, at a change of scene too (the settling ate into the cut-scene, which may end
        // before the script's click); the script's own click on it is then done, unless a
        // reload between put the cut-scene up again.
        if (!SceneAtRest(app, false) && !WaitsForThePlayer(app)) {
            const size_t from = r.resumeAt != kNoCheckpoint ? r.resumeAt : m_pc;
            if (const size_t at = SkipClickAhead(app, from, r.atSceneChange); at < m_commands.size()) {
                float x = 0, y = 0;
                std::string why;
                CentreIfClickable(app, hxManager::Get()->FindWidgetIfAny(m_commands[at].words[1]), x, y, why);
                QueueClick(app, x, y);
                r.skipped = m_commands[at].words[1];
                result.log.push_back(FormatTime(GetGameTime()) + " (the restart's cut-scene skipped, for line " +
                                     std::to_string(m_commands[at].line) + ")");
            } else if (!r.atSceneChange && clockNow - r.settledAtClock < kRestartLimitSeconds) {
                return true;
            }
        }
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
            m_clickWhile = {};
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
        r.lastState = app.State();
        if (m_auto.active)
            m_auto.until = GetGameTime() + m_auto.budgetLeft;
        // A thing picked before the restart lies in the scene to be picked again.
        if (TChapterScene* scene = CurrentScene(app); scene && app.State() == r.stateAtRestart)
            for (const auto& p : scene->Pickables())
                if (p.bVisible && r.pickedBefore.count(p.widgetName)) {
                    AutoFail(app, "after the restart " + p.widgetName + ", picked before it, lies in " +
                                      SceneName(app) + " to be picked again (the bar " +
                                      (app.Inventory().HasItem(p.invWidgetName) ? "holds " : "lacks ") +
                                      p.invWidgetName + "): the restart's save lost the pick");
                    return true;
                }
        // What the player carried must come back with the save: a restart that loses a thing
        // strands whatever needs it later.
        if (r.asked) {
            // Once now and once more two seconds on, while the game is in the scene it was
            // restarted in and the player has done nothing since (what the restarted scene does
            // on its entry counts too; a scene the game went on to may use things, as the hub's
            // catch uses the stone, and so may the player's own next use, as a brush's last
            // stroke does).
            r.checkAtClock = GetClockTime() + 2.0;
            r.checkState = r.stateAtRestart;
            r.actedSinceRestart = false;
            if (app.State() == r.stateAtRestart && LostInTheRestart(app))
                return true;
        }
        return false;
    }

    // The script's line, from `from` on past lines that give the game no input (waits, marks,
    // reloads, checks), that clicks a skip button ("Trailer_29_2_skip") a click reaches now;
    // the end of the script when the first line with input is no such click. At a change of
    // scene the script has not met the cut-scene yet: a check of the screen on the way (its
    // phrase, what lies on top) is the script's look at it, and stops the search.
    size_t SkipClickAhead(PlayApp& app, size_t from, bool screenChecksStop)
    {
        static const std::set<std::string> kNoInput = {"wait", "until-state", "until-prop", "until-loaded", "mark",
                                                       "checkpoint", "reload", "allow-missing", "screenshot"};
        static const std::set<std::string> kOffScreenChecks = {"expect-saved", "expect-item", "expect-state",
                                                               "expect-setting"};
        for (size_t i = from; i < m_commands.size(); ++i) {
            const Command& c = m_commands[i];
            const bool check = c.words[0].rfind("expect-", 0) == 0;
            if (check && screenChecksStop && !kOffScreenChecks.count(c.words[0]))
                return m_commands.size();
            if (kNoInput.count(c.words[0]) || check)
                continue;
            const bool skip = c.words[0] == "click" && c.words.size() == 2 && c.words[1].size() > 4 &&
                              c.words[1].compare(c.words[1].size() - 4, 4, "skip") == 0;
            hxManager* m = hxManager::Get();
            hxWidget* w = skip && m ? m->FindWidgetIfAny(c.words[1]) : nullptr;
            float x = 0, y = 0;
            std::string why;
            return w && CentreIfClickable(app, w, x, y, why) ? i : m_commands.size();
        }
        return m_commands.size();
    }

    // Whether a thing the bar held at the restart is gone (the autoplayer fails so).
    bool LostInTheRestart(PlayApp& app)
    {
        Reload& r = m_reload;
        {
            const std::vector<std::string> after = BarItems(app);
            std::string lost;
            // A thing the save gave back and the restarted scene then took, as its entry does
            // once more what it did before the restart (the salon's cut-scene takes the
            // antidote again), is the game's own doing, not the restart's.
            auto has = [](const std::vector<std::string>& bar, const std::string& item) {
                return std::find(bar.begin(), bar.end(), item) != bar.end();
            };
            for (const std::string& item : r.itemsBefore)
                if (!has(after, item) && !has(r.itemsLoaded, item))
                    lost += (lost.empty() ? "" : ", ") + item;
            if (!lost.empty()) {
                AutoFail(app, "the restart lost " + lost + " from the bar (in " + SceneName(app) + ")");
                return true;
            }
        }
        return false;
    }

    // The second look after an asked-for restart; true when it failed the run.
    bool CheckAfterRestart(PlayApp& app)
    {
        Reload& r = m_reload;
        if (r.checkAtClock < 0.0 || r.phase != Reload::kPlaying || GetClockTime() < r.checkAtClock)
            return false;
        r.checkAtClock = -1.0;
        return app.State() == r.checkState && !r.actedSinceRestart && LostInTheRestart(app);
    }

    static constexpr size_t kNoCheckpoint = size_t(-1);
    struct Reload {
        enum Phase { kPlaying, kToMainMenu, kSettling } phase = kPlaying;
        int framesSince = 0;
        int lastState = -1;
        bool sceneChanged = false;
        int scenesEntered = 0; // changes of scene seen, restarts left out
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
        bool asked = false;    // the restart was asked for (restart), not timed
        std::vector<std::string> itemsBefore; // the bar at the restart
        std::vector<std::string> itemsLoaded; // ... and as the save gave it back
        std::set<std::string> pickedBefore;   // the scene's things picked when the restart came
        double checkAtClock = -1.0; // the second look at the bar after an asked-for restart
        int checkState = -1;
        bool actedSinceRestart = false; // input went to the game after the restart's first look
        int stateAtRestart = -1;
        std::string skipped; // the skip the restart clicked for a line of the script ("" none)
        std::map<std::pair<size_t, size_t>, int> blockCuts; // checkpoint and line cut: restarts so
    };
    static constexpr double kRestartLimitSeconds = 120.0;
    static constexpr double kSettleSeconds = 1.5; // the loaded scene's fade-in

    // A player who restarts clicks the logos away, as the game allows; what the restart
    // shows is the game coming back from its save, which the logos have no part in.
    static void ClickLogoAway(PlayApp& app, Reload& r)
    {
        const int s = app.State();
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
    struct ClickWhile {
        size_t at = size_t(-1); // the click-while line under way
        int left = 0;           // the clicks it may still make
        bool waitNext = false;  // its wait after a click comes next
    };
    ClickWhile m_clickWhile;
    int m_frames = 0;
    int m_shots = 0; // shots written (Options::shotsFolder)
    FrameCoverCheck m_frameCheck;
    long m_updates = 0; // of the whole run, restarts included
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

// The script's commands. A line runs the handler of its first word when the number of words
// after it lies between the two counts (kAnyCount: no upper bound); else it fails with the
// usage. A new command is a handler on Runner and a row here.
const Runner::CommandSpec Runner::kCommands[] = {
    {"wait", 1, 1, "wait <seconds>", &Runner::CmdWait},
    {"until-state", 2, 2, "until-state <state> <seconds>", &Runner::CmdUntilState},
    {"until-prop", 4, kAnyCount, "until-prop <seconds> <widget> <Property> <value ...>", &Runner::CmdUntilProp},
    {"until-loaded", 1, 1, "until-loaded <real seconds>", &Runner::CmdUntilLoaded},
    {"expect-state", 1, 1, "expect-state <state>", &Runner::CmdExpectState},
    {"click", 1, 1, "click <widget>", &Runner::CmdClick},
    {"click-at", 2, 2, "click-at <x> <y>", &Runner::CmdClickAt},
    {"drag-at", 4, 4, "drag-at <x> <y> <x> <y>", &Runner::CmdDragAt},
    {"click-item", 1, 1, "click-item <inventory widget>", &Runner::CmdClickItem},
    {"try-item", 1, 1, "try-item <inventory widget>", &Runner::CmdClickItem},
    {"expect-top", 3, 3, "expect-top <x> <y> <widget>", &Runner::CmdExpectTop},
    {"move-at", 2, 2, "move-at <x> <y>", &Runner::CmdMoveAt},
    {"click-with", 3, kAnyCount, "click-with <Property> <value> <widget ...>", &Runner::CmdClickWith},
    {"drag", 2, 2, "drag <widget> <widget>", &Runner::CmdDrag},
    {"drag-by", 3, 3, "drag-by <widget> <dx> <dy>", &Runner::CmdDragBy},
    {"profile", 1, 1, "profile <name>", &Runner::CmdProfile},
    {"type", 1, kAnyCount, "type <text>", &Runner::CmdType},
    {"key", 1, 1, "key <key>", &Runner::CmdKey},
    {"expect-prop", 2, kAnyCount, "expect-prop <widget> <Property> <value ...>", &Runner::CmdExpectProp},
    {"expect-item", 1, 1, "expect-item <name>", &Runner::CmdExpectItem},
    {"expect-saved", 3, kAnyCount, "expect-saved <element> <attribute> <value ...>", &Runner::CmdExpectSaved},
    {"load-save", 1, 1, "load-save <file>", &Runner::CmdLoadSave},
    {"reload", 0, 0, "reload", &Runner::CmdReload},
    {"mark", 1, 1, "mark <name>", &Runner::CmdMark},
    {"checkpoint", 1, 1, "checkpoint <name|end>", &Runner::CmdCheckpoint},
    {"allow-missing", 1, 1, "allow-missing <widget>", &Runner::CmdAllowMissing},
    {"focus-lost", 0, 0, "focus-lost", &Runner::CmdFocus},
    {"focus-back", 0, 0, "focus-back", &Runner::CmdFocus},
    {"expect-absent", 1, 1, "expect-absent <widget>", &Runner::CmdExpectAbsent},
    {"expect-paused", 1, 1, "expect-paused <0|1>", &Runner::CmdExpectPaused},
    {"expect-carrying", 1, 1, "expect-carrying <widget|nothing>", &Runner::CmdExpectCarrying},
    {"expect-setting", 2, kAnyCount, "expect-setting <key> <value ...>", &Runner::CmdExpectSetting},
    {"expect-windowed", 1, 1, "expect-windowed <0|1>", &Runner::CmdExpectWindowed},
    {"expect-drawn", 1, 1, "expect-drawn <text label>", &Runner::CmdExpectDrawn},
    {"screenshot", 1, 1, "screenshot <name>", &Runner::CmdScreenshot},
    {"fault", 1, 1, "fault <full-disk|read-only|none>", &Runner::CmdFault},
    {"finish", 1, 2, "finish <chapter|story|bonus> [game seconds]", &Runner::CmdFinish},
    {"detour", 2, 2, "detour <seed> <count>", &Runner::CmdDetour},
    {"restart", 0, 0, "restart", &Runner::CmdRestart},
    {"poke", 2, 2, "poke <state> <widget>", &Runner::CmdPoke},
    {"map-walk", 0, 0, "map-walk", &Runner::CmdMapWalk},
    {"map-to-work", 0, 0, "map-to-work", &Runner::CmdMapToWork},
    {"click-while", 2, 2, "click-while <widget> <count>", &Runner::CmdClickWhile},
    {"click-beside", 1, 1, "click-beside <count>", &Runner::CmdClickBeside},
    {"menu-trip", 0, 0, "menu-trip", &Runner::CmdMenuTrip},
};

std::vector<std::string> Runner::Usages()
{
    std::vector<std::string> usages;
    for (const CommandSpec& spec : kCommands)
        usages.push_back(spec.usage);
    return usages;
}

const Runner::CommandSpec* Runner::FindCommand(const std::string& name)
{
    for (const CommandSpec& spec : kCommands)
        if (name == spec.name)
            return &spec;
    return nullptr;
}

bool Runner::Run(PlayApp& app, const Command& c)
{
    const CommandSpec* spec = FindCommand(c.words[0]);
    if (!spec) {
        std::string known;
        for (const CommandSpec& s : kCommands)
            known += (known.empty() ? "" : ", ") + std::string(s.name);
        return !Fail("unknown command '" + c.words[0] + "' (the commands: " + known + ")");
    }
    const size_t args = c.words.size() - 1;
    if (args < spec->minArgs || args > spec->maxArgs)
        return Usage(c);
    return (this->*spec->run)(app, c);
}

bool Runner::Usage(const Command& c)
{
    const CommandSpec* spec = FindCommand(c.words[0]);
    return !Fail(std::string("usage: ") + (spec ? spec->usage : c.words[0].c_str()));
}

void PlayApp::FrameDrawn() { m_runner.CheckFrame(*this); }

void PlayApp::OnFrame()
{
    m_runner.CountUpdate();
    m_runner.CheckInput(*this);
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

// The names of the widgets a layout document declares (none for another file).
std::vector<std::string> WidgetsOfLayout(const TiXmlDocument& doc)
{
    std::vector<std::string> names;
    if (doc.RootElement() && doc.RootElement()->ValueStr() == "WidgetLayout")
        for (const TiXmlElement* w = doc.RootElement()->FirstChildElement("Widget"); w; w = w->NextSiblingElement("Widget"))
            if (const char* name = w->Attribute("name"))
                names.push_back(name);
    return names;
}

// A digest of a file's bytes (its size and two unrelated 64-bit hashes): the bytes themselves
// as keys kept the whole data's XML in memory, which a long play-through's memory bound saw.
std::string BytesDigest(const std::string& bytes)
{
    uint64_t fnv = 14695981039346656037ULL;
    for (const unsigned char c : bytes)
        fnv = (fnv ^ c) * 1099511628211ULL;
    return std::to_string(bytes.size()) + ":" + std::to_string(std::hash<std::string>{}(bytes)) + ":" +
           std::to_string(fnv);
}

// The names of the widgets every layout file of the data folder declares. Parsing the data's
// XML was most of a short run's cost, so what a file declares is kept for the process by a
// digest of the file's bytes: a file a test changed is parsed again, one with the same bytes
// (a copy of the data too) is not.
std::set<std::string> DeclaredWidgets(const std::string& dataFolder)
{
    static std::mutex mutex;
    static std::unordered_map<std::string, std::vector<std::string>> byDigest;
    const std::lock_guard<std::mutex> lock(mutex);
    std::set<std::string> names;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(dataFolder, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (!it->is_regular_file() || it->path().extension() != ".xml")
            continue;
        std::string bytes;
        if (platform::ReadRegularFile(it->path(), bytes, uint64_t(1) << 30) != platform::FileReadResult::Ok)
            continue;
        const std::string digest = BytesDigest(bytes);
        auto known = byDigest.find(digest);
        if (known == byDigest.end()) {
            TiXmlDocument doc;
            doc.Parse(bytes.c_str());
            known = byDigest.emplace(digest, doc.Error() ? std::vector<std::string>() : WidgetsOfLayout(doc)).first;
        }
        names.insert(known->second.begin(), known->second.end());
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

std::vector<std::string> ScriptCommandUsages()
{
    std::vector<std::string> usages = Runner::Usages();
    usages.push_back("play <script> [<from mark> [<to mark>]]");
    return usages;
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
    // One window system for every start of the run: its message boxes are the result's.
    platform::WindowSystem windows(platform::WindowSystem::MakeBackend(platform::Backend::Headless));
    static_cast<platform::HeadlessWindowBackend&>(windows.GetBackend()).SetMessageBoxesShown(options.desktopBoxes);

    std::string base = dataFolder;
    if (base.empty() || base.back() != '/')
        base += '/';
    // The framework ends the process on a fatal start-up problem; here that ends the script.
    struct ExitCalled {
        int code;
    };
    const std::set<std::string> declared = DeclaredWidgets(base);
    // The program's start with what the harness replaces: the fake clock, the headless
    // window system, the exit, the log, its frames and its probes.
    const auto startParams = [&] {
        TGameStartParams start;
        start.dataFolder = base;
        start.commandLine = options.commandLine;
        start.installScenes = [&options] {
            InstallGameScenes(); // the game's own scenes, as the program entry installs them
            if (options.afterSceneInstall)
                options.afterSceneInstall();
        };
        start.makeApp = [&runner, &options]() -> std::unique_ptr<GameApp> {
            return std::make_unique<PlayApp>(runner, kUnderAsan                        ? kDrawEveryUnderAsan
                                                     : options.drawEvery > 0         ? options.drawEvery
                                                     : options.reloadEveryFrames > 0 ? kDrawEveryLess
                                                                                     : kDrawEvery);
        };
        start.clock = &clock;
        start.windows = &windows;
        start.exitHandler = [](int code) { throw ExitCalled{code}; };
        start.logSink = [&runner, &options](std::string_view text) {
            std::lock_guard<std::mutex> lock(runner.logMutex);
            runner.logText.append(text);
            if (options.gameLog)
                options.gameLog(text);
        };
        start.steppedFrames = true;
        // A look-up that misses while the widget's layout is simply not loaded is the game
        // asking whether a screen is up; one no layout of the data declares is a name the
        // data lack.
        start.lookupMissProbe = [&runner, &declared](const std::string& widget) {
            if (declared.count(widget))
                return;
            std::lock_guard<std::mutex> lock(runner.missMutex);
            runner.missedWidgets.insert(widget);
        };
        start.labelTextProbe = [&runner](const std::string& text, const std::string&) { runner.texts.Note(text); };
        return start;
    };
    try {
        // A restart (TakeRestart) starts the game again as a new process would.
        for (;;) {
            TGameRun run(startParams());
            if (run.exitCode) {
                runner.result.passed = false;
                runner.result.failure = name + ": the game did not start (code " + std::to_string(*run.exitCode) +
                                        "): " + runner.logText.substr(runner.logText.size() > 400 ? runner.logText.size() - 400 : 0);
                break;
            }
            PlayApp& app = static_cast<PlayApp&>(*run.App());
            app.RunFakeLoop(clock);
            runner.result.finalState = app.State();
            if (!runner.TakeRestart())
                break;
        }
    } catch (const ExitCalled& e) {
        runner.result.passed = false;
        runner.result.failure = name + ": the game asked to end the process (code " + std::to_string(e.code) +
                                "): " + runner.logText.substr(runner.logText.size() > 400 ? runner.logText.size() - 400 : 0);
    }
    runner.GameEnded();
    runner.TakeGameLines();
    runner.LiftFault();
    if (!runner.savedAtFailure.empty())
        runner.result.saveAtEnd = gvtest::ReadFile(runner.savedAtFailure);
    for (const auto& box : static_cast<platform::HeadlessWindowBackend&>(windows.GetBackend()).MessageBoxes())
        runner.result.messages.push_back(box.text);
    if (!runner.result.passed && runner.result.failure.empty())
        runner.result.failure = name + ": the game ended before the script did";
    return runner.result;
}

const char* const kNewGame = R"(until-state STATE_INIT 1
until-state STATE_KESTOVA_LOGO 4
until-state STATE_BRENQUIST_LOGO 4
until-state STATE_INTRO1 4
until-state STATE_MAIN_MENU 6
wait 1.5
type Auto
click Login_button_ok
wait 0.5
click MENU_play
wait 0.6
click SECE_Target_Normal
wait 0.5
click difficulty_OK_button
until-state STATE_INTRO2 3
click INTRO2_skip
until-state STATE_SCREEN_01 2
)";

} // namespace playthrough
