#pragma once
// What the first city chapter's scenes share beyond the chapter-neutral base: the chapter's
// turn after scene 12's first cut-scene, its fear ambience and the hint over a scene's zooms.
#include <initializer_list>

class TChapterScene;

// Scene 12's first cut-scene has run to its end: the villain's rage, music track 7.
bool FirstCityTurned();

// The hint while no zoom is open: the first spot whose work is open, else "nothing to do
// here". Either way the hint is not used up.
struct THintSpot {
    bool open;
    const char* widget;
};
bool HintFirstOpenSpot(TChapterScene& scene, std::initializer_list<THintSpot> spots);
