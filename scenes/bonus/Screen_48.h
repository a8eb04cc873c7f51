#pragma once
// TScreen_48: the music store. Its own find list of twelve instruments reaches the HUD at the end
// of the girl's first cut-scene; the last instrument gives the maracas and her second cut-scene,
// which lays out the violin, the brush and the zooms and opens the hidden-object scene 48H1. Once
// 48H1 is done her third cut-scene opens zoom 1: the flower pot, three brush strokes on the web and
// the note key, which opens the door of zoom 2 and the way to the toy shop (43).
#include "scenes/common/LocationScene.h"

#include <memory>

class TScreen_48 : public TLocationScene {
public:
    static constexpr int kBrushStrokes = 3;

    TScreen_48();

    // Saved members, in save order.
    bool m_bZoom1 = false;
    bool m_bZoom2 = false;
    bool m_bFlowerPotClicked = false;
    int m_iBrushUsed = 0;
    bool m_bNoteKeyTaken = false;
    bool m_bNoteKeyUsed = false;
    bool m_bViolinTaken = false;
    bool m_bBrushTaken = false;
    bool m_bTrailer2Playing = false;
    bool m_bTrailer2Played = false;
    bool m_bTrailer3Playing = false;
    bool m_bTrailer3Played = false;

    // The state word of the hidden-object scene 48H1 (1 once its list is done).
    static int HiddenSceneState();

    void Enter() override;
    void OnSpotClick(hxWidget* widget, const std::string& name) override;
    void OnPickableObjectPicked(hxWidget* widget, TPickableObject& object) override;
    void OnAllHiddenObjectsFound() override { RefreshObjects(); }
    // The instruments' completion: maracas, the found window, then the second cut-scene.
    void RefreshObjects() override;
    // The developer key: the instruments' completion, once.
    void CheatComplete() override;
    bool MakeHint() override;

    void OnGirlTrailer1End();
    void OnFoundWindowClosed();
    void OnGirlTrailer2End();
    void OnGirlTrailer3End();
    void OnDoorOpenEnd();

protected:
    void RegisterObjects() override;
    void UpdateSceneParticles() override;
    void OnSceneEnterComplete() override;
    bool HasOwnPendingActions() override;
    std::vector<int> OpenExits() override;

private:
    void BrushStroke();
    std::unique_ptr<ThxFunctorBase> m_foundWindowClosed; // the found window runs it but does not own it
};
