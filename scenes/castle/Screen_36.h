#pragma once
// TScreen_36: the upper floor of the grandmother's carriage. Drawers, a curtain, a pan, a
// cover and a pillow hide seven parts of the carved door pattern and the safe's turnwheel;
// the parts are carried onto the door, the door opens on a cut-scene that hands over the
// second Prague puzzle part. m_bTrailer1Played moves the train's story on (IsTrainMoving,
// the town behind the windows).
#include "scenes/common/LocationScene.h"

class TTrailer;

class TScreen_36 : public TLocationScene {
public:
    static constexpr int kDoorParts = 7;

    TScreen_36();

    // Saved members, in save order.
    bool m_bSafeHandleUsed = false;
    bool m_bCurtainClicked = false;
    bool m_bD1Clicked = false;
    bool m_bD2Clicked = false;
    bool m_bD3Clicked = false;
    bool m_bD4Clicked = false;
    bool m_bPanClicked = false;
    bool m_bNoCoverClicked = false;
    bool m_bPillowClicked = false;
    bool m_bTrailer1Playing = false;
    bool m_bTrailer1Played = false; // the cut-scene behind the door has run to its end
    bool m_bDoorOpened = false;
    bool m_bPSet[kDoorParts] = {}; // "m_bPSet0" .. "m_bPSet6": part 1 .. 7 in the door
    TTrailer* m_pTrailer1 = nullptr;

    // The part number (1..7) of a door-pattern picture carried on the cursor ("U1" .. "U7"),
    // 0 for anything else.
    static int CarriedPartOf(const std::string& widgetName);
    bool AllPartsSet() const;

    void Enter() override;
    void OnTargetObjectClick(hxWidget* widget) override;
    void OnUsableObjectUsed(TUsableObject& object) override;
    bool MakeHint() override;
    bool HasPendingActions(std::vector<int>& visited) override;
    void CollectScreens(std::vector<int>& visited) override;

    void OnTrailer1End();

protected:
    void UpdateSceneParticles() override;
    void UpdateScene() override;
    std::string CityBackgroundFolder() const override { return "screen_25"; }

private:
    // A place that opens once: its spot (and animation), sound, flag, line and whether the
    // sparkles and objects refresh after it.
    struct THidingPlace {
        const char* spot;
        const char* sound;
        bool TScreen_36::*flag;
        const char* line;
        bool refresh;
    };
    static const THidingPlace kHidingPlaces[8];
    static const THidingPlace* FindHidingPlace(const std::string& spot);
    void OpenHidingPlace(const THidingPlace& place);
    void UpdateDoorPattern();
};
