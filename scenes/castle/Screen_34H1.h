#pragma once
// TScreen_34H1: the hidden objects at the bottom of the well. The first list gives the
// grappling hook; the second, once the torch of the ritual hall is taken, the crowbar. Some
// things are found only after a small task: the basket shows the mouse, the mirror's light
// lets the chalk finish the lily, the loose pieces complete the hook, the cat, the watch and
// the boat.
#include "scenes/common/HiddenObjectScene.h"

class TScreen_34H1 : public THiddenObjectScene {
public:
    TScreen_34H1();
    static const TFindList& FirstList();
    static const TFindList& SecondList();

    bool m_bBasketClicked = false; // the mouse can be found
    bool m_bMirrorClicked = false; // the chalk can be used

    const TFindList* FindList(int n) const override;
    // Scene 35's torch has been taken.
    bool SecondListWhen() const override;
    void RegisterSecondListObjects() override;
    void OnSpotClick(hxWidget* widget, const std::string& name) override;
    void OnUsableObjectUsed(TUsableObject& object) override;
    bool MakeHint() override;

protected:
    void RegisterObjects() override;
    void RestoreScene() override;

private:
    // A task done: its animation, and the thing it completes can be found.
    void FreeHiddenObject(const char* animation, const char* widget);
};
