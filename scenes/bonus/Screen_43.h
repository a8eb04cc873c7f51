#pragma once
// TScreen_43: the dark toy shop. The smoking pipe lights the lantern; in the light the mechanical
// mariachi trio of zoom 1 get their violin, maracas and trumpet and, once all three have played,
// give the first picture piece; the lens reveals the train, which gives the doll's head, and the
// doll with its head gives the third piece; the bead game 43P1 gives the second. The three pieces
// restore the torn picture, a portal to scene 50.
#include "scenes/common/LocationScene.h"

#include <string>
#include <vector>

class TScreen_43 : public TLocationScene {
public:
    TScreen_43();

    // Saved members, in save order.
    bool m_bZoom1 = false;
    bool m_bViolinUsed = false;
    bool m_bMaracasUsed = false;
    bool m_bTrumpetUsed = false;
    bool m_bPicturePiece1Taken = false;
    bool m_bPicturePiece3Taken = false;
    bool m_bPipeTaken = false;
    bool m_bFirePipeUsed = false;
    bool m_bSSUsed = false;
    bool m_bTrainClicked = false;
    bool m_bDollHeadUsed = false;
    bool m_bDollHeadTaken = false;
    bool m_bPicturePiece1Used = false;
    bool m_bPicturePiece2Used = false;
    bool m_bPicturePiece3Used = false;

    bool AllInstrumentsGiven() const { return m_bViolinUsed && m_bMaracasUsed && m_bTrumpetUsed; }
    bool AllPiecesUsed() const { return m_bPicturePiece1Used && m_bPicturePiece2Used && m_bPicturePiece3Used; }

    void OnTargetObjectClick(hxWidget* widget) override;
    void OnPickableObjectPicked(hxWidget* widget, TPickableObject& object) override;
    bool MakeHint() override;
    bool HasPendingActions(std::vector<int>& visited) override;
    bool IsSecondSightAvailable() override { return m_bFirePipeUsed && !m_bSSUsed; }

    void OnZ1InstrumentEnd();
    void OnUseFiredPipeEnd();

protected:
    void RegisterObjects() override;
    void RestoreScene() override;
    void UpdateSceneParticles() override;

private:
    bool ClickFigure(const std::string& name, const std::string& carried);
    void UsePicturePiece(int k);
    // A piece not yet in the picture that the bar holds (1..3), 0 none.
    int PieceToUse() const;
    // The first instrument not yet given that the bar holds, in the hint's order ("" none).
    std::string InstrumentToGive() const;
};
