#pragma once
// TScreen_42H1: the hidden-object scene inside the shop of scene 42. The first list gives the
// scissors; the second, once the sausage of scene 46 is taken, the ornate handle. Each task is a
// carried piece put on its place.
#include "scenes/bonus/BonusScenes.h"

class TScreen_42H1 : public TCarriedPieceScene {
public:
    TScreen_42H1();
    static const TFindList& FirstList();
    static const TFindList& SecondList();

    const TFindList* FindList(int n) const override;
    // The second list waits for the sausage of scene 46.
    bool SecondListWhen() const override;
};
