#pragma once
// What the salon chapter's scene tests share: the heroine's last line, the running scene's
// hot spots and pickables by name, and opening a zoom by its hot spot.
#include "tests/scenes/SceneTest.h"

#include <algorithm>
#include <string>

namespace gvtest {

class SalonSceneTest : public SceneTest {
protected:
    std::string Line() const { return app->HintWindow().Text(); }
    THiddenObjectGame& Current() { return *app->GetScene(app->State()); }
    bool HasTarget(const std::string& name)
    {
        const auto& t = Current().Targets();
        return std::any_of(t.begin(), t.end(), [&](const auto& o) { return o.widgetName == name; });
    }
    bool HasPickable(const std::string& name)
    {
        const auto& p = Current().Pickables();
        return std::any_of(p.begin(), p.end(), [&](const auto& o) { return o.widgetName == name; });
    }
    void OpenZoom(int k)
    {
        ASSERT_TRUE(Click("Target_zoom_" + std::to_string(k)));
        Seconds(0.6);
    }
};

} // namespace gvtest
