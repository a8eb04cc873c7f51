#pragma once
// What the salon chapter's locations share beyond the chapter-neutral base: one entering
// order (the tester's items before the zooms close, the scene's own ambience) and the rule
// for the items several of its scenes use, which stay in the inventory until their last use.
#include "scenes/common/LocationScene.h"

class TSalonLocation : public TLocationScene {
public:
    explicit TSalonLocation(const TSceneInfo& info) : TLocationScene(info) {}

    void Enter() override;

protected:
    // The ambience of the entry (the row's track unless the scene chooses).
    virtual void SelectSceneAmbience() { SelectAmbientTrack(Info().ambientTrack); }
    // The music of the entry (the row's track unless the scene keeps what plays).
    virtual void SelectSceneMusic() { SelectMusic(); }

    // After an item shared with other scenes was used here: it leaves the inventory when
    // every scene that needs it has used it, else it goes back to its slot.
    void ReleaseSharedItem(const char* item, bool usedEverywhere);
};

// The shared items' rows: whether every scene that needs the item has used it.
bool LensUsedEverywhere();  // scenes 26 and 29
bool WireUsedEverywhere();  // scenes 26, 27 and 28
bool GloveUsedEverywhere(); // scenes 28 and 29
