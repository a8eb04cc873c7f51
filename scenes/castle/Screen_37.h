#pragma once
// TScreen_37: the picture gallery of the train, reached from the hub. The lace starts the
// first cut-scene about Olivia; the four villains' silhouettes, brought from elsewhere in
// the story, go back into their paintings, behind which lie the first parts of the city
// puzzles. The hub, scenes 05 and 14 read the flags below.
#include "scenes/common/LocationScene.h"

#include <memory>

class TTrailer;

class TScreen_37 : public TLocationScene {
public:
    TScreen_37();

    // Saved members, in save order (the two misspelt names are the save's).
    bool m_bLaceClicked = false;
    bool m_bLaceTaken = false;
    bool m_bBlueBeardSilhuetteAppeared = false;
    bool m_bBlueBeardSilhoutteUsed = false;
    bool m_bRomePuzzlePart1Taken = false;
    bool m_bHamelinPuzzlePart1Taken = false;
    bool m_bMorvayneSilhouetteUsed = false;
    bool m_bTransylvaniaPuzzlePart1Taken = false;
    bool m_bPraguePuzzlePart1Taken = false;
    bool m_bBlackWidowSilhouetteUsed = false;
    bool m_bPiperSilhouetteUsed = false;
    bool m_bTrailer1Playing = false;
    bool m_bTrailer1Played = false;
    bool m_bTrailer2Playing = false;
    bool m_bTrailer2Played = false;
    bool m_bTrailer3Playing = false;
    bool m_bTrailer3Played = false;
    TTrailer* m_pTrailer1 = nullptr;
    TTrailer* m_pTrailer2 = nullptr;
    TTrailer* m_pTrailer3 = nullptr;

    void Enter() override;
    void OnTargetObjectClick(hxWidget* widget) override;
    bool MakeHint() override;
    bool HasPendingActions(std::vector<int>& visited) override;
    void CollectScreens(std::vector<int>& visited) override;

    void OnLaceEnd();
    void OnLaceShown();
    void OnTrailer1End();
    void OnTrailer2End();
    void OnTrailer3End();
    void OnSilhouetteEnd();
    void OnMorvayneSilhouetteEnd();
    void OnPiperSilhouetteEnd();

protected:
    void UpdateSceneParticles() override;
    void OnSceneEnterComplete() override;

private:
    // One painting: its hot spot, its silhouette and the puzzle part behind it.
    struct TPainting {
        const char* spot;
        const char* silhouette;
        const char* silhouetteName;
        const char* glow;
        const char* fearSound;
        const char* setAnimation; // the saved animation of setting the silhouette
        bool TScreen_37::*used;
        const char* partSpot;
        const char* partPickable;
        const char* partItem;
        const char* partName;
        const char* partSparkle;
        bool TScreen_37::*partTaken;
        bool refusesSilently; // another silhouette on it says nothing
        bool linesWhenSet;    // clicked once set: its own line (else always the missing line)
        const char* setLine;
    };
    static const TPainting kPaintings[4];

    bool PaintingWorkOpen(const TPainting& p) const;
    void ClickPainting(const TPainting& p);
    void SetSilhouette(const TPainting& p);
    void TakePart(const TPainting& p);

    std::unique_ptr<ThxFunctorBase> m_laceShown;
};
