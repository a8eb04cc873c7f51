#pragma once
// What the clock-tower town's scenes share beyond the chapter-neutral base: the rule for the
// tools several scenes need, and the way back to the street every scene of the town shares.
#include "scenes/common/ChapterScene.h"

#include <functional>
#include <string>
#include <vector>

// One zoom of a location as its hint sees it.
struct TZoomHint {
    bool open;                  // the zoom is open now
    std::function<bool()> hint; // the hint of its steps (answers whether the hint is used)
    bool hasWork;               // a step of it the player can do now
};
// With one of the zooms open, its hint answers (into used); false when none is open.
bool HintInOpenZoom(const std::vector<TZoomHint>& zooms, bool& used);
// The first zoom with work gets the pointer at its "Target_zoom_<k>" (the hint stays
// charged); false when none has work.
bool HintAtZoomWithWork(TChapterScene& scene, const std::vector<TZoomHint>& zooms);

// The tools more than one scene needs: each stays in the inventory until its last use.
extern const TLastUse kHammerUses;
extern const TLastUse kHackSawUses;
extern const TLastUse kNippersUses;
