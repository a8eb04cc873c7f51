#pragma once
// The location layer: a view with hot spots, exits, zooms and a second-sight spot. The base
// carries the zooms and the lens; this layer adds the hot-spot rows every location answers
// the same way, so a location's click dispatch holds only its own spots.
#include "scenes/common/ChapterScene.h"

#include <functional>
#include <string>
#include <vector>

class TLocationScene : public TChapterScene {
public:
    explicit TLocationScene(const TSceneInfo& info) : TChapterScene(info) {}

    // One exit of the scene: its hot spot, the state behind it, the footstep sound ("" none),
    // whether the change names the clicked spot (else the empty text) and whether the exit
    // does nothing while an item is carried.
    struct TExit {
        const char* widget;
        int state;
        const char* footsteps = "";
        bool namesSpot = true;
        bool ignoredWhileCarrying = false;
    };
    // A click on one of the exits; false when the click is on none of them.
    bool ClickExits(const std::vector<TExit>& exits, const std::string& clicked);
    // "Target_zoom_<k>" opens zoom k animated; false for any other name.
    bool ClickZoomOpener(const std::string& clicked);

    // One zoom of the location as its hint sees it.
    struct TZoomHint {
        bool open;                  // the zoom is open now
        std::function<bool()> hint; // the hint of its steps (answers whether the hint is used)
        bool hasWork;               // a step of it the player can do now
    };
    // With one of the zooms open, its hint answers (into used); false when none is open.
    static bool HintInOpenZoom(const std::vector<TZoomHint>& zooms, bool& used);
    // The first zoom with work gets the pointer at its "Target_zoom_<k>" (the hint stays
    // charged); false when none has work.
    bool HintAtZoomWithWork(const std::vector<TZoomHint>& zooms);
};
