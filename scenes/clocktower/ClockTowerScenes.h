#pragma once
// What the clock-tower town's scenes share beyond the chapter-neutral base: the tools several
// scenes need, which leave the inventory at their last use.
#include "scenes/common/ChapterScene.h"

// The tools more than one scene needs: each stays in the inventory until its last use.
extern const TLastUse kHammerUses;
extern const TLastUse kHackSawUses;
extern const TLastUse kNippersUses;
