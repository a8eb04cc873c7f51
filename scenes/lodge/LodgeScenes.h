#pragma once
// What the lodge chapter's scenes share beyond the chapter-neutral base: the tools several of
// its scenes use, which leave the inventory only at their last use.
#include "scenes/common/ChapterScene.h"

// The scissors serve scenes 15, 17 and 19 once each.
extern const TLastUse kScissorsUses;
// The tongs serve scene 18 once and scene 19 twice.
extern const TLastUse kTongsUses;
