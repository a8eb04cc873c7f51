#pragma once
// The fixture of the clock-tower town's location tests: the scene under test, its lines,
// its hot spots, its zooms and the items carried onto its spots.
#include "tests/scenes/SceneTest.h"

#include <algorithm>
#include <string>

namespace gvtest {

template <class TScene, int kState>
class TownSceneTest : public SceneTest {
protected:
    TScene& S() { return Scene<TScene>(kState); }
    std::string Line() const { return app->HintWindow().Text(); }
    bool HasTarget(const std::string& name)
    {
        const auto& t = S().Targets();
        return std::any_of(t.begin(), t.end(), [&](const auto& o) { return o.widgetName == name; });
    }
    void OpenZoom(int k)
    {
        ASSERT_TRUE(Click("Target_zoom_" + std::to_string(k)));
        Seconds(0.6);
    }
    // Carries an item onto a spot and lets its animation run for a while.
    void Use(const char* item, const char* name, const char* spot, double wait = 1.2)
    {
        Carry(item, name);
        ASSERT_TRUE(Click(spot));
        Seconds(wait);
    }
    HintRecorder hints;
};

} // namespace gvtest
