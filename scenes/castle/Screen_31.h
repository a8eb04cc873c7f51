#pragma once
// TScreen_31: the town square of the castle chapter. The horse is calmed with an apple, shod,
// yoked and harnessed from what the suitcases and the bread stall hold; then the wagon takes
// the road to the castle.
#include "scenes/castle/CastleScenes.h"

class TScreen_31 : public TCastleLocation {
public:
    TScreen_31();

    // Saved members, in save order.
    bool m_bZoom1 = false, m_bZoom2 = false, m_bZoom3 = false;
    bool m_bYokeTaken = false;
    bool m_bCh2Clicked = false;
    // From the cover to the harness: one row of five flags, a trace's number indexes it.
    bool m_bSCover1Clicked = false;
    bool m_bScissorsUsed0 = false, m_bScissorsUsed1 = false, m_bScissorsUsed2 = false;
    bool m_bHarnessTaken = false;
    int m_iZ2Click = 0; // the stall box: 0 closed, 1 first click, 2 open
    bool m_bBeaterTaken = false, m_bTastyAppleTaken = false;
    bool m_bZ3LegUpPlayed = false;
    bool m_bZ3HorseshoeFallPlayed = false;
    bool m_bHorseshoeUsed = false, m_bNailUsed = false, m_bBeaterUsed = false;
    bool m_bYokeUsed = false, m_bHarnessUsed = false;
    bool m_bTrailer1Played = false;
    bool m_bLuggageClicked = false;
    bool m_bTastyAppleUsed = false;

    // The trace number in a trace spot's name ("z1_Target_u_scissors2" is 2), 0 for a name
    // that is no trace.
    static int TraceNumber(const std::string& widget);
    // Element n (0..4) of the five flags from the cover to the harness; null outside.
    bool* FlagRow(int n);
    int TracesCut() const { return int(m_bScissorsUsed0) + int(m_bScissorsUsed1) + int(m_bScissorsUsed2); }

    void OnSpotClick(hxWidget* widget, const std::string& name) override;
    void OnPickableObjectPicked(hxWidget* widget, TPickableObject& object) override;
    bool MakeHint() override;
    // The road is asked once the horse is ready; the chapter map also walks back to the hub.
    bool HasPendingActions(std::vector<int>& visited) override;
    void CollectScreens(std::vector<int>& visited) override;

    void OnZ1OpenScoverEnd();
    void OnZ1UScissorsEnd();
    void OnZ3UseEnd();
    void OnTrailer1End();

protected:
    void RegisterObjects() override;
    void RestoreScene() override;
    void UpdateSceneParticles() override;
    void UpdateScene() override;
    void OnSceneEnterComplete() override;
    bool HasOwnPendingActions() override;

private:
    void ClickHorseshoeSpot(const std::string& carried);
    void ClickHarnessSpot(const std::string& carried);
    bool ShoeingWork() const;
    bool HarnessingWork() const;
    bool Zoom3Work() const;
    bool ScissorsBusy() const;
    void RegisterHarness();
    void RegisterStallItems();
};
