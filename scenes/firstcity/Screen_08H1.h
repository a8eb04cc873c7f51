#pragma once
// TScreen_08H1: the poster stand of the theatre square, a hidden-object scene. Finding the pin
// opens the poster and frees two more objects; the completion gives the pin.
#include "scenes/common/HiddenObjectScene.h"

class TScreen_08H1 : public THiddenObjectScene {
public:
    static constexpr const char* kPin = "i_pin";
    static constexpr const char* kCodeTask = "task_loc_08_mannequins_code_2";

    TScreen_08H1();
    static const TFindList& List();

    bool m_bPosterClicked = false; // the pin was found and the poster opened (scene 08 reads it)

    const TFindList* FindList(int n) const override { return n == 0 ? &List() : nullptr; }
    void OnHiddenObjectClick(hxCallbackArgs* args) override;
    void OnTargetObjectClick(hxWidget* widget) override;
    // Offered only while the list is open and the mannequins' code is known.
    bool HasPendingActions(std::vector<int>& visited) override;

protected:
    int MusicTrack() const override;
};
