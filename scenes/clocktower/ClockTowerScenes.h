#pragma once
// What the clock-tower town's scenes share beyond the chapter-neutral base: the rule for the
// tools several scenes need, and the way back to the street every scene of the town shares.
#include <string>

class TChapterScene;

// A tool that more than one scene needs stays in the inventory until its last use: with
// every use done it leaves the inventory, else it only leaves the cursor for its bar slot.
void ReleaseSharedItem(const std::string& inventoryWidgetName, bool lastUse);

// The hammer, the hack-saw and the nippers: whether every scene that needs them used them.
bool HammerUsedEverywhere();
bool HackSawUsedEverywhere();
bool NippersUsedEverywhere();
