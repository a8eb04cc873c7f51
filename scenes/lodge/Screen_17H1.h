#pragma once
// TScreen_17H1: the cellar's hidden-object picture, played twice. The first list gives the
// Scraper; once the tile puzzle is solved a second list gives the Lodge Amulet. Each list has
// entries that are found only after a broken thing is mended with a piece lying in the picture.
#include "scenes/common/HiddenObjectScene.h"

#include <string>

class TScreen_17H1 : public THiddenObjectScene {
public:
    TScreen_17H1();

    static const TFindList& FirstList();
    static const TFindList& SecondList();

    const TFindList* FindList(int n) const override;
    // The second list waits for the tile puzzle (its state 2 or more).
    bool SecondListWhen() const override;
    void RegisterSecondListObjects() override;
    void OnTargetObjectClick(hxWidget* widget) override;
    void OnUsableObjectUsed(TUsableObject& object) override;
    bool HasPendingActions(std::vector<int>& visited) override;

protected:
    void RegisterObjects() override;

private:
    void RegisterUseSpots(int stage);
};
