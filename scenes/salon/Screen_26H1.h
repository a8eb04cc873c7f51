#pragma once
// TScreen_26H1: the yard's hidden-object scene behind the burnt leaves, in two stages of
// twelve objects: the first gives the crystal, the second (open after the boom in the bar)
// the lemon. Two objects of each stage are found only after their use spot.
#include "scenes/common/HiddenObjectScene.h"

class TScreen_26H1 : public THiddenObjectScene {
public:
    TScreen_26H1();
    static const TFindList& FirstStage();
    static const TFindList& SecondStage();

    const TFindList* FindList(int n) const override;
    bool SecondListWhen() const override;
    void RegisterSecondListObjects() override;
    void OnTargetObjectClick(hxWidget* widget) override;
    void OnUsableObjectUsed(TUsableObject& object) override;

protected:
    void RegisterObjects() override;
};
