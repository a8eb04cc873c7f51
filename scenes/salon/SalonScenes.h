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

};

// The items several scenes use: each stays in the inventory until its last use.
extern const TLastUse kLensUses;  // scenes 26 and 29
extern const TLastUse kWireUses;  // scenes 26, 27 and 28
extern const TLastUse kGloveUses; // scenes 28 and 29
