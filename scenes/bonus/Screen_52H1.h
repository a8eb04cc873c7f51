#pragma once
// TScreen_52H1: the hidden objects at the bonus hub. The first list gives the green piece of the
// code machine; the second, once the machine of scene 52P1 is cracked, the screwdriver. Each task
// is a carried piece put on its place.
#include "scenes/bonus/BonusScenes.h"

class TScreen_52H1 : public TCarriedPieceScene {
public:
    TScreen_52H1();
    static const TFindList& FirstList();
    static const TFindList& SecondList();

    const TFindList* FindList(int n) const override;
    // The second list waits for the code machine to be cracked.
    bool SecondListWhen() const override;
};
