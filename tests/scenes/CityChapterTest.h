#pragma once
// What the tests of the first city chapter's second part share: a scene entered with its
// fade-in run, the line in the message window, the hot spots registered, the music track.
#include "sound/TrackManager.h"
#include "tests/scenes/SceneTest.h"

#include <algorithm>
#include <functional>
#include <string>

namespace gvtest {

class CityChapterTest : public SceneTest {
protected:
    // A new game at a difficulty, entered into a state with its fade-in run.
    void EnterFresh(int state, int difficulty = 1)
    {
        NewGame(difficulty);
        SwitchTo(state);
        Seconds(1);
    }
    // Leaves for another scene and comes back, each with its fade-in run.
    void ReEnter(int state, int via)
    {
        SwitchTo(via);
        Seconds(1);
        SwitchTo(state);
        Seconds(1);
    }
    std::string Line() const { return app->HintWindow().Text(); }
    bool HasTarget(int state, const std::string& name)
    {
        const auto& t = app->GetScene(state)->Targets();
        return std::any_of(t.begin(), t.end(), [&](const auto& o) { return o.widgetName == name; });
    }
    bool HasPickable(int state, const std::string& name)
    {
        const auto& p = app->GetScene(state)->Pickables();
        return std::any_of(p.begin(), p.end(), [&](const auto& o) { return o.widgetName == name; });
    }
    // The track playing or fading in.
    int Music() const
    {
        if (!app->musicTracks)
            return -1;
        const int incoming = app->musicTracks->IncomingTrack();
        return incoming ? incoming : app->musicTracks->CurrentTrack();
    }
    // Opens a zoom by its hot spot and waits for the frame.
    void OpenZoom(int k)
    {
        ASSERT_TRUE(Click("Target_zoom_" + std::to_string(k)));
        Seconds(0.6);
    }
    // Runs frames and counts how often the condition turns from false to true.
    int Rises(const std::function<bool()>& condition, int frames)
    {
        int n = 0;
        bool last = condition();
        for (int i = 0; i < frames; ++i) {
            Frames(1);
            const bool now = condition();
            n += now && !last;
            last = now;
        }
        return n;
    }
    // Carries an item onto a spot.
    void Use(const std::string& item, const std::string& display, const std::string& spot)
    {
        Carry(item, display);
        ASSERT_TRUE(Click(spot));
    }
};

} // namespace gvtest
