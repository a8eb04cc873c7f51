#pragma once
// What the castle chapter's locations share beyond the chapter-neutral base: their entering
// order (the ambience chosen before the music, whatever the train does), the pickable hint
// with a scene's own points, and the developer profiles' lens and map.
#include "scenes/common/LocationScene.h"

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

class TCastleLocation : public TLocationScene {
public:
    explicit TCastleLocation(const TSceneInfo& info) : TLocationScene(info) {}

    // Clear, hot spots and pickables, tester items, zooms closed, loops started before the
    // restore, the restore, the saved zoom reopened, the scene's loops, ambience then music,
    // the fade-in, no final action, the widgets.
    void Enter() override;

protected:
    // The first pickable item the hint may point at, at its point or at the scene's own
    // point for that widget; false when there is none.
    bool HintAtPickable(const std::vector<std::pair<std::string, std::pair<int, int>>>& points = {});
    // Items that lie in a zoom only once an action put them there: hidden until registered,
    // since opening a zoom shows every widget of its layout.
    void HideUntilRegistered(std::initializer_list<const char*> widgets);
};
