#pragma once
// What the clock-tower town's scenes share beyond the chapter-neutral base: the rule for the
// tools several scenes need, and the way back to the street every scene of the town shares.
#include <functional>
#include <string>
#include <vector>

class TChapterScene;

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

// A tool that more than one scene needs stays in the inventory until its last use: with
// every use done it leaves the inventory, else it only leaves the cursor for its bar slot.
void ReleaseSharedItem(const std::string& inventoryWidgetName, bool lastUse);

// The hammer, the hack-saw and the nippers: whether every scene that needs them used them.
bool HammerUsedEverywhere();
bool HackSawUsedEverywhere();
bool NippersUsedEverywhere();
