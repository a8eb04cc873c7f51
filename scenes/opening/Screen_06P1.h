#pragma once
// TScreen_06P1: the route-map puzzle (stage m_iCurState 0..10: even while a country's flags are awaited, odd while its riddles run).
// The members other scenes read are public and keep their names.
#include "scenes/opening/OpeningScene.h"

class TScreen_06P1 : public TOpeningScene {
public:
    TScreen_06P1();
    ~TScreen_06P1() override;

    // While a country's flags are awaited: exactly its first piece is in place.
    bool IsOneFlagPlaced() const;
    // While a country's flags are awaited: both of its pieces are in place.
    bool AreBothFlagsPlaced() const;
};
