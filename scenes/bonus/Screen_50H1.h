#pragma once
// TScreen_50H1: the hidden-object scene of the hideout behind the arena (scene 50). The first
// list gives the lock pick; the second, once the lock pick has opened the arena's lodge door,
// the gas jet. Each task is a carried piece put on its place; "6", "Elephant", "Tic Tac Toe"
// and "Picture Card" are not in the picture until their piece is used.
#include "scenes/bonus/BonusScenes.h"

class TScreen_50H1 : public TCarriedPieceScene {
public:
    TScreen_50H1();
    static const TFindList& FirstList();
    static const TFindList& SecondList();

    const TFindList* FindList(int n) const override;
    // The second list waits for the lock pick's use in scene 50.
    bool SecondListWhen() const override;
};
