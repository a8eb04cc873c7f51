#pragma once
// The scene test fixture: the real GameApp, headless, on the generated data folder (the
// content kit's manifests), with the game's scenes installed and the fake clock. A test
// starts a new game, switches to a scene, runs frames, clicks widgets through the window
// system like a player, carries inventory items, reads widget properties, and saves and
// loads the game, reading back a scene's saved record.
#include "app/Widget.h"
#include "app/WidgetManager.h"
#include "files/FileIndex.h"
#include "game/GameAnim.h"
#include "game/GameApp.h"
#include "game/GameStart.h"
#include "game/GameStates.h"
#include "game/HiddenObjectGame.h"
#include "game/SceneCatalogue.h"
#include "game/ui/HintManager.h"
#include "harness/ClickPoint.h"
#include "game/ui/Menu.h"
#include "localisation/LocTools.h"
#include "platform/Clock.h"
#include "platform/Folders.h"
#include "platform/Log.h"
#include "platform/window/HeadlessWindowBackend.h"
#include "platform/window/WindowSystem.h"
#include "scenes/Scenes.h"
#include "studio/hxGameClock.h"
#include "studio/hxManager.h"
#include "harness/MouseMoves.h"

#include <set>
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace gvtest {

// A hint manager that records where the scene sends its hints: bind it to a scene with
// scene.SetHintManager(&recorder) after the scene was entered.
class HintRecorder : public THintInterface {
public:
    std::string first, second; // widget names of the first and second hint
    int x = -1, y = -1;        // the point of a hint at a point
    void Clear() { *this = HintRecorder(); }
    bool None() const { return first.empty() && second.empty() && x < 0; }

    void SetHintMaker(THintMakerInterface*) override {}
    void InitWidgets() override {}
    void ShowText(const std::string&) override {}
    void HintToWidgetName(const std::string& name) override { first = name; }
    void HintToWidget(hxWidget* widget) override { first = widget ? widget->GetName() : "(null)"; }
    void HintToPoint(int px, int py, int) override { x = px, y = py; }
    void SecondHintToWidgetName(const std::string& name) override { second = name; }
    void SecondHintToWidget(hxWidget* widget) override { second = widget ? widget->GetName() : "(null)"; }
    void SecondHintToPoint(int, int, int) override {}
    void PlayNicelyEffectOnWidgetName(const std::string&) override {}
    void PlayNicelyEffectOnWidget(hxWidget*) override {}
    void PlayNicelyEffectAt(int, int, int) override {}
    void PlayFoundEffectAt(int, int, int) override {}
    void Update() override {}
    void ResetTimer() override {}
};

// The attribute names of a saved element, in their order.
inline std::vector<std::string> AttributeNames(const TiXmlElement* e)
{
    std::vector<std::string> names;
    for (const TiXmlAttribute* a = e ? e->FirstAttribute() : nullptr; a; a = a->Next())
        names.push_back(a->Name());
    return names;
}

// The names of a saved element's children, in their order.
inline std::vector<std::string> ChildNames(const TiXmlElement* e)
{
    std::vector<std::string> names;
    for (const TiXmlElement* c = e ? e->FirstChildElement() : nullptr; c; c = c->NextSiblingElement())
        names.push_back(c->ValueStr());
    return names;
}

class SceneTest : public ::testing::Test {
protected:
    static constexpr uint32_t kFrameMs = 17;
    // The desktop the game starts on; a fixture may change it in its constructor.
    int desktopWidth = 1920;
    int desktopHeight = 1080;
    // The data folder the game starts on; a fixture may name a copy of its own (with a
    // "game.ini" of its own, say) in its constructor.
    std::string dataFolder = GV_DATA_DIR;

    void SetUp() override
    {
        // Profiles and saves of an earlier test must not reach this one.
        for (const std::filesystem::path& folder : {platform::UserDataFolder(), platform::DocumentsFolder()}) {
            if (folder.string().find("gvtest-") == std::string::npos)
                continue;
            std::error_code ec;
            for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
                std::filesystem::remove_all(entry.path(), ec);
        }
        static_cast<platform::HeadlessWindowBackend&>(ws->GetBackend())
            .SetDesktop({0, 0, desktopWidth, desktopHeight}, {0, 0, desktopWidth, desktopHeight - 40});
        // The game starts as the program starts it; its log goes to the test, not the
        // console: MissingData reads it.
        TGameStartParams start;
        start.dataFolder = dataFolder + "/";
        start.installScenes = [this] { InstallScenes(); };
        start.clock = &clock;
        start.windows = &*ws;
        start.logSink = [this](std::string_view text) {
            log.append(text);
            if (logWatch)
                logWatch(text);
        };
        start.steppedFrames = true;
        start.stateProbe = [this](int state) { states.push_back(state); };
        run = std::make_unique<TGameRun>(std::move(start));
        ASSERT_FALSE(run->exitCode) << "the game did not start: exit code " << *run->exitCode << "\n" << log;
        app = run->App();
        Frames(1);
    }

    void TearDown() override
    {
        logWatch = nullptr; // what it reads belongs to the test's body
        app = nullptr;
        run.reset();
        SetSceneCatalogue({});
    }

    // The lines of the game's log that name a file the data lack ("" when none).
    std::string MissingData() const
    {
        std::string out;
        size_t start = 0;
        while (start < log.size()) {
            size_t end = log.find('\n', start);
            if (end == std::string::npos)
                end = log.size();
            const std::string line = log.substr(start, end - start);
            if (line.find("XML: cannot load") != std::string::npos || line.find("missing") != std::string::npos)
                out += line + "\n";
            start = end + 1;
        }
        return out;
    }

    // The scene catalogue the game is made with; a test may replace entries of the
    // game's own (SetSceneCatalogue) to put a scene of its own in a state.
    virtual void InstallScenes() { InstallGameScenes(); }

    // A new game for a player at a difficulty (1 easy .. 3 hard): fresh scene objects and
    // an empty save document, as the difficulty choice makes them.
    void NewGame(int difficulty = 1, const std::string& player = "Player")
    {
        app->Menu()->m_login.SetPlayerName(player);
        app->Menu()->m_difficulty.m_iLevel = difficulty;
        // Leaving first saves the running game as it is; then the start chain (logos,
        // intro), which would switch states under the test when its animations end, stops.
        app->SwitchState(STATE_NONE, true);
        GameAnim::StopAll();
        app->ResetSaveDocument();
        app->CreateScenes();
    }

    // Runs `look` each time the game plays the sound `key` (the sound table's trace line), at
    // that very step of whatever plays it: what `look` reads shows which steps came before.
    void WhenSoundPlays(const std::string& key, std::function<void()> look)
    {
        const std::string line = "PlaySound = " + key + "\n";
        logWatch = [line, look](std::string_view text) {
            if (text == line)
                look();
        };
    }

    // How far a use had come when its sound played: its flag, its animation, the item in the
    // bar, the spot a target, and one step of the row's own (`more`).
    struct UseAtSound {
        int sounds = 0;
        bool flag = false, animating = false, itemInBar = false, spotThere = false, more = false;
        // Flag set, animation running, item and spot gone: the sound came after them.
        void ExpectUsedUp() const
        {
            ASSERT_EQ(sounds, 1);
            EXPECT_TRUE(flag);
            EXPECT_TRUE(animating);
            EXPECT_FALSE(itemInBar);
            EXPECT_FALSE(spotThere);
        }
    };
    void WatchUse(const std::string& sound, UseAtSound& seen, std::function<bool()> flag, const std::string& animation,
                  const std::string& item, std::function<bool()> spotThere, std::function<bool()> more)
    {
        WhenSoundPlays(sound, [=, this, &seen] {
            ++seen.sounds;
            seen.flag = flag();
            seen.animating = GameAnim::IsPlaying(animation);
            seen.itemInBar = app->Inventory().HasItem(item);
            seen.spotThere = spotThere();
            seen.more = more();
        });
    }

    // Switches to a state the way an exit does and runs a frame.
    void SwitchTo(int state)
    {
        app->SwitchState(state, false);
        Frames(1);
    }

    // One update step each: the clock moves on, input is taken, the update runs.
    void Frames(int n)
    {
        for (int i = 0; i < n; ++i) {
            clock.Advance(kFrameMs);
            app->PumpWindowMessages();
            while (app->ProcessDeferredMessage()) {
            }
            app->Update();
            app->UpdateFrac(1.0f);
        }
    }

    void Seconds(double s) { Frames(int(std::ceil(s * 1000.0 / kFrameMs))); }

    hxWidget* Widget(const std::string& name) const
    {
        hxManager* m = hxManager::Get();
        return m ? m->FindWidget(name) : nullptr;
    }

    // A widget property as text ("" when the widget is not on screen).
    std::string Prop(const std::string& widget, const char* property) const
    {
        std::string out;
        if (hxWidget* w = Widget(widget))
            w->GetPropertyTextByName(property, out);
        return out;
    }
    bool Visible(const std::string& widget) const { return Prop(widget, "Visible") == "1"; }

    // Clicks a widget at its centre (a close field beside its frame) through the window
    // system, as a player would; fails the test (and answers false) when the widget is
    // missing, hidden or covered there.
    bool Click(const std::string& name)
    {
        hxWidget* w = Widget(name);
        if (!w) {
            ADD_FAILURE() << "no widget \"" << name << "\" on screen";
            return false;
        }
        Fw::Widget* fw = w->GetFwWidget();
        if (!fw) {
            ADD_FAILURE() << "widget \"" << name << "\" has no screen part";
            return false;
        }
        float ax = 0, ay = 0;
        for (Fw::WidgetContainer* c = fw; c && c != app->widgetManager; c = c->parent) {
            if (auto* asWidget = dynamic_cast<Fw::Widget*>(c); asWidget && !asWidget->visible) {
                ADD_FAILURE() << "widget \"" << name << "\" is hidden";
                return false;
            }
            ax += c->x;
            ay += c->y;
        }
        const auto point = ClickPointOf(*app->widgetManager, fw, int(ax), int(ay));
        if (!point) {
            Fw::Widget* hit =
                app->widgetManager->GetWidgetAt(int(ax) + fw->width / 2, int(ay) + fw->height / 2, nullptr, nullptr);
            ADD_FAILURE() << "widget \"" << name << "\" cannot be clicked at its centre: a click there reaches "
                          << (hit ? hit->GetName() : std::string("nothing"));
            return false;
        }
        ClickAtClient(point->first, point->second);
        return true;
    }

    // Asks the current scene for a hint through the game's own hint manager (as the HUD's
    // button does) and answers the layout point where its first sparkle came to rest, {-1, -1}
    // when none flew.
    std::pair<int, int> HintSparklePoint()
    {
        THiddenObjectGame* scene = app->GetScene(app->State());
        if (!scene)
            return {-1, -1};
        scene->SetHintManager(&app->HintManager());
        const float lastFlight = app->HintManager().FlightStart(0);
        scene->MakeHint();
        const bool flew = app->HintManager().FlightStart(0) != lastFlight;
        Seconds(2);
        hxWidget* circle = Widget("particle1_hint_round");
        if (!flew || !circle)
            return {-1, -1};
        return {int(circle->GetLeft() + float(circle->GetWidth()) / 2),
                int(circle->GetTop() + float(circle->GetHeight()) / 2)};
    }

    // A press and release at a point of the layout (the screen margin added).
    void ClickAtLayout(std::pair<int, int> point)
    {
        hxManager* m = hxManager::Get();
        ClickAtClient(point.first + (m ? m->GetScreenMarginX() : 0), point.second);
    }

    // A press and release at a window point (already mapped to the widget manager's space).
    void ClickAtClient(int wx, int wy)
    {
        const platform::Point p = ClientPointOf(*app, wx, wy);
        auto* win = static_cast<platform::Window*>(app->hwnd);
        ws->OnMouseMove(win, p);
        Frames(1);
        ws->OnMouseButton(win, platform::MouseButton::Left, true, p);
        Frames(1);
        ws->OnMouseButton(win, platform::MouseButton::Left, false, p);
        Frames(1);
    }

    // Puts an item into the inventory.
    void GiveItem(const std::string& inventoryWidgetName, const std::string& displayName)
    {
        app->Inventory().AddItem(displayName, inventoryWidgetName, nullptr, false, false);
        app->Inventory().Refresh();
    }

    // Hangs a widget on the cursor, as a click on an inventory item or the HUD lens does
    // (an inventory item is given first when the bar lacks it).
    void Carry(const std::string& widgetName, const std::string& displayName = "")
    {
        if (widgetName.rfind("inventory_", 0) == 0 && !app->Inventory().HasItem(widgetName))
            GiveItem(widgetName, displayName.empty() ? widgetName : displayName);
        hxWidget* w = Widget(widgetName);
        ASSERT_NE(w, nullptr) << "no widget \"" << widgetName << "\" to carry";
        app->GameCursor().AttachWidget(w, 1, true);
    }
    std::string Carried() const
    {
        hxWidget* w = app->GameCursor().GetAttachment();
        return w ? w->GetName() : std::string();
    }

    // The save file of the current player.
    std::string SavePath() const { return app->Menu()->GetSaveFilePath(); }
    bool SaveGame() { return app->SaveGame(SavePath()); }
    // Loads the save file and runs a frame (the game enters the saved state).
    bool LoadGame()
    {
        const bool ok = app->LoadGame(SavePath());
        Frames(1);
        return ok;
    }
    // Saves and loads back: the scene objects keep their progress only through the file.
    bool Reload()
    {
        if (!SaveGame())
            return false;
        NewGame(app->Menu()->m_difficulty.m_iLevel, app->Menu()->m_login.GetPlayerName());
        return LoadGame();
    }
    // Saves, ends the game and starts a fresh one from the profile's files, as a restart of
    // the program does: nothing of the running game (its scenes, bar, cursor, animations)
    // outlives the save. Runs a frame after the load.
    bool Restart()
    {
        if (!SaveGame())
            return false;
        const std::string player = app->Menu()->m_login.GetPlayerName();
        const bool bonus = app->Menu()->m_login.IsBonusChapter();
        std::vector<std::pair<std::filesystem::path, std::string>> files;
        for (const std::filesystem::path& folder : {platform::UserDataFolder(), platform::DocumentsFolder()}) {
            std::error_code ec;
            for (const auto& e : std::filesystem::recursive_directory_iterator(folder, ec))
                if (e.is_regular_file())
                    files.emplace_back(e.path(), ReadFile(e.path()));
        }
        TearDown();
        SetUp(); // empties the profile folders: the files go back below
        for (const auto& [path, bytes] : files) {
            std::filesystem::create_directories(path.parent_path());
            WriteFile(path, bytes);
        }
        app->SwitchState(STATE_NONE, true);
        GameAnim::StopAll();
        app->Menu()->m_login.SetPlayerName(player);
        app->Menu()->m_login.SetBonusChapter(bonus);
        return LoadGame();
    }

    // The record of a scene in the save document in memory ("Screen_01State" /
    // "Screen_01State"); null when the scene has not been saved.
    TiXmlElement* SavedRecord(const char* outer, const char* inner)
    {
        TiXmlElement* root = app->GetSaveRootElement();
        TiXmlElement* o = root ? root->FirstChildElement(outer) : nullptr;
        return o ? o->FirstChildElement(inner) : nullptr;
    }
    // One attribute of a saved record, "(none)" when it or the record is missing.
    std::string Saved(const char* outer, const char* inner, const char* attribute)
    {
        TiXmlElement* r = SavedRecord(outer, inner);
        const char* v = r ? r->Attribute(attribute) : nullptr;
        return v ? v : "(none)";
    }

    // The scene object of a state as its class.
    template <class T>
    T& Scene(int state)
    {
        T* scene = dynamic_cast<T*>(app->GetScene(state));
        if (!scene)
            throw std::runtime_error("no scene of that class for state " + std::to_string(state));
        return *scene;
    }

    platform::FakeClock clock{100000};
    platform::ScopedClock scopedClock{clock};
    platform::ScopedWindowSystem ws{platform::Backend::Headless};
    std::vector<int> states; // every state asked of SwitchState, in order
    std::string log;         // the game's log since the start
    std::function<void(std::string_view)> logWatch; // hears each log line as it comes
    // Last, so that the game ends before what its probes and log write into.
    std::unique_ptr<TGameRun> run;
    GameApp* app = nullptr;
};

// The widgets a hidden-object scene's find list names, and the entry of one of them (null
// when the list lacks it).
inline std::set<std::string> ListedWidgets(const THiddenObjectGame& scene)
{
    std::set<std::string> out;
    for (const auto& e : scene.HiddenObjects())
        for (const auto& s : e.sub)
            out.insert(s.widgetName);
    return out;
}

inline const THiddenObjectGame::SubObject* ListEntry(const THiddenObjectGame& scene, const std::string& widget)
{
    for (const auto& e : scene.HiddenObjects())
        for (const auto& s : e.sub)
            if (s.widgetName == widget)
                return &s;
    return nullptr;
}


} // namespace gvtest
