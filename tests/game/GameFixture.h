#pragma once
// Starts GameApp headless on a data folder of small fixture files, with the fake clock;
// steps frames and injects input through the window system and the real input queue.
#include "files/FileIndex.h"
#include "game/GameAnim.h"
#include "game/GameApp.h"
#include "game/GameStart.h"
#include "game/HiddenObjectGame.h"
#include "game/SceneCatalogue.h"
#include "game/ui/Menu.h"
#include "platform/Clock.h"
#include "platform/Folders.h"
#include "scenes/Scenes.h"
#include "platform/window/HeadlessWindowBackend.h"
#include "platform/window/WindowSystem.h"
#include "studio/hxCallbacks.h"
#include "studio/hxGameClock.h"
#include "studio/hxManager.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace gvtest {

// A layout with the root widget and, optionally, text labels of the given names.
inline std::string LayoutXml(const std::vector<std::string>& labels = {})
{
    std::string xml = "<?xml version=\"1.0\" ?>\n<WidgetLayout version=\"1\">\n"
                      "  <Widget class=\"Screen\" name=\"Screen\"><Color value=\"0xff203040\" /></Widget>\n";
    for (const std::string& name : labels)
        xml += "  <Widget class=\"TextLabel\" name=\"" + name + "\"><Text value=\"\" /></Widget>\n";
    return xml + "</WidgetLayout>\n";
}

// An animation file whose play covers the given number of frames (30 a second).
inline std::string AnimationXml(int frames)
{
    return "<?xml version=\"1.0\" ?>\n<AnimationContainer version=\"1\">\n  <WorkingRange start=\"0\" end=\"" +
           std::to_string(frames) + "\" />\n  <TotalRange start=\"0\" end=\"" + std::to_string(frames) +
           "\" />\n</AnimationContainer>\n";
}

// Empties a folder of the test main's scratch tree (never a real one).
inline void ClearScratchFolder(const std::filesystem::path& folder)
{
    if (folder.string().find("gvtest-") == std::string::npos)
        return;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        std::filesystem::remove_all(entry.path(), ec);
}

class GameFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Profiles, saves and settings of an earlier test must not reach this one.
        for (const std::filesystem::path& folder : {platform::UserDataFolder(), platform::DocumentsFolder()})
            ClearScratchFolder(folder);
        static_cast<platform::HeadlessWindowBackend&>(ws->GetBackend())
            .SetDesktop({0, 0, 1920, 1080}, {0, 0, 1920, 1040});
    }

    void TearDown() override
    {
        EndApp();
        SetSceneCatalogue({});
    }

    // A data file under the data folder; name uses backslashes like the game's names.
    void Put(const std::string& name, const std::string& bytes)
    {
        std::string path = name;
        for (char& c : path)
            if (c == '\\')
                c = '/';
        WriteFile(data / path, bytes);
    }

    // The files of a normal start: the logos (the publisher's when asked), both intros,
    // the main menu and the fade-out.
    void PutStartFiles(bool publisher = true, int frames = 30)
    {
        std::vector<std::string> folders = {"Logo\\kestova", "Logo\\brenquist", "screen\\Intro1", "screen\\Intro2"};
        if (publisher)
            folders.push_back("Logo\\Publisher");
        for (const std::string& f : folders) {
            Put(f + "\\layout.xml", LayoutXml());
            Put(f + "\\animation.xml", AnimationXml(frames));
        }
        Put("screen\\mainmenu\\layout.xml", LayoutXml());
        Put("screen\\fadeinfadeout\\fadeout_animation.xml", AnimationXml(10));
    }

    // Starts the game on the data folder as the program does (TGameRun), with the scene
    // catalogue the test set, up to its first update (which runs StartGame).
    void StartApp(bool firstFrame = true)
    {
        TGameStartParams start;
        start.dataFolder = data.Path().string() + "/";
        start.clock = &clock;
        start.windows = &*ws;
        start.steppedFrames = true;
        start.stateProbe = [this](int s) { states.push_back(s); };
        run = std::make_unique<TGameRun>(std::move(start));
        ASSERT_FALSE(run->exitCode) << "the game did not start: exit code " << *run->exitCode;
        app = run->App();
        if (firstFrame)
            Frames(1);
    }

    // Ends the game as the program does: the studio, the application, the file index.
    void EndApp()
    {
        app = nullptr;
        run.reset();
    }

    // One update step each: the clock moves on, the window system's input is taken, the
    // deferred queue is drained, then the update and the per-frame work run.
    void Frames(int n, uint32_t ms = 34)
    {
        for (int i = 0; i < n; ++i) {
            clock.Advance(ms);
            app->PumpWindowMessages();
            while (app->ProcessDeferredMessage()) {
            }
            app->Update();
            app->UpdateFrac(1.0f);
        }
    }

    // Runs frames until the state is reached (at most limit frames); whether it was.
    bool RunUntilState(int state, int limit = 600)
    {
        for (int i = 0; i < limit && app->State() != state; ++i)
            Frames(1);
        return app->State() == state;
    }

    // The game's own scene catalogue.
    void InstallScenes() { InstallGameScenes(); }

    platform::Window* Main() const { return static_cast<platform::Window*>(app->hwnd); }
    void Click(int x, int y)
    {
        ws->OnMouseButton(Main(), platform::MouseButton::Left, true, {x, y});
        ws->OnMouseButton(Main(), platform::MouseButton::Left, false, {x, y});
    }
    void Key(int vk)
    {
        ws->OnKey(vk, true);
        ws->OnKey(vk, false);
    }
    std::string WidgetText(const char* widget, const char* property)
    {
        std::string out;
        if (hxWidget* w = hxManager::Get()->FindWidget(widget))
            w->GetPropertyTextByName(property, out);
        return out;
    }

    platform::FakeClock clock{100000};
    platform::ScopedClock scopedClock{clock};
    platform::ScopedWindowSystem ws{platform::Backend::Headless};
    TempDir data;
    std::vector<int> states;
    // Last, so that the game ends before what its probes write into.
    std::unique_ptr<TGameRun> run;
    GameApp* app = nullptr;
};

} // namespace gvtest
