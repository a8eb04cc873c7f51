#pragma once
// What the castle chapter's scene tests share: entering a scene of a new game with its
// first-visit event already past, carrying items, hot-spot and hint look-ups.
#include "game/ui/HintManager.h"
#include "sound/SoundEffects.h"
#include "tests/scenes/SceneTest.h"

#include <algorithm>

namespace gvtest {

class CastleTest : public SceneTest {
protected:
    // Enters a state of a new game and lets the fade-in end.
    void EnterScene(int state, int difficulty = 1)
    {
        NewGame(difficulty);
        SwitchTo(state);
        Seconds(1);
    }
    std::string Line() const { return app->HintWindow().Text(); }
    void Drop() { app->GameCursor().AttachWidget(nullptr, 0, false); }
    bool HasTarget(const std::string& name) const
    {
        const auto& t = app->GetScene(app->State())->Targets();
        return std::any_of(t.begin(), t.end(), [&](const auto& o) { return o.widgetName == name; });
    }
    int TargetKind(const std::string& name) const
    {
        for (const auto& t : app->GetScene(app->State())->Targets())
            if (t.widgetName == name)
                return t.cursorKind;
        return -1;
    }
    // Uses an item on a spot: the item is carried (given first) and the spot clicked.
    void Use(const std::string& item, const std::string& spot, const std::string& display = "")
    {
        Carry(item, display);
        ASSERT_TRUE(Click(spot));
    }
    void OpenZoom(int k)
    {
        ASSERT_TRUE(Click("Target_zoom_" + std::to_string(k)));
        Seconds(0.6);
    }
    // Binds a hint recorder to the current scene and asks it for a hint.
    bool Hint(HintRecorder& hints)
    {
        hints.Clear();
        THiddenObjectGame* scene = app->GetScene(app->State());
        scene->SetHintManager(&hints);
        return scene->MakeHint();
    }
    bool Has(const std::string& item) const { return app->Inventory().HasItem(item); }
    bool SoundPlaying(const std::string& key) const
    {
        TSoundEffect* e = app->SoundEffects() ? app->SoundEffects()->Find(key) : nullptr;
        return e && !e->IsIdle();
    }
};

} // namespace gvtest
