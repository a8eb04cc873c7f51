#pragma once
// What the lodge chapter's scenes share beyond the chapter-neutral base: the scissors, which
// leave the inventory only at the last of their three uses (scenes 15, 17 and 19).
#include <string>

class TChapterScene;

// A saved bool of the scene of a state, found by its member name in the scene's save table;
// false when the scene or the member is missing.
bool SavedSceneFlag(int state, const std::string& member);

// Whether scenes 15, 17 and 19 have each used the scissors.
bool ScissorsUsedEverywhere();

// After a use of the scissors in a scene: at the last of the three uses they leave the
// inventory, at an earlier one they go back to their slot.
void LetScissorsGoAfterUse(TChapterScene& scene);
