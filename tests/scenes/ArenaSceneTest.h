#pragma once
// The fixture of the arena's and the frozen room's tests: the four scene objects, an entry
// that lets the fade-in run, and whether a hot spot is registered.
#include "scenes/bonus/Screen_50.h"
#include "scenes/bonus/Screen_50H1.h"
#include "scenes/bonus/Screen_51.h"
#include "scenes/bonus/Screen_51P1.h"
#include "tests/scenes/SceneTest.h"

#include <algorithm>
#include <string>

namespace gvtest {

class ArenaSceneTest : public SceneTest {
protected:
    TScreen_50& Arena() { return Scene<TScreen_50>(STATE_SCREEN_50); }
    TScreen_50H1& Hideout() { return Scene<TScreen_50H1>(STATE_SCREEN_50H1); }
    TScreen_51& Room() { return Scene<TScreen_51>(STATE_SCREEN_51); }
    TScreen_51P1& Pairs() { return Scene<TScreen_51P1>(STATE_SCREEN_51P1); }

    void Go(int state)
    {
        SwitchTo(state);
        Seconds(0.8);
    }
    static bool HasTarget(THiddenObjectGame& scene, const std::string& name)
    {
        const auto& t = scene.Targets();
        return std::any_of(t.begin(), t.end(), [&](const auto& o) { return o.widgetName == name; });
    }
};

} // namespace gvtest
