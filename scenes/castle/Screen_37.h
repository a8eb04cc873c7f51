#pragma once
// TScreen_37 (the picture gallery of the train, reached from the hub): its least form, what the
// train and the hub read of it.
#include "scenes/common/NotBuiltScene.h"

class TScreen_37 : public TNotBuiltScene {
public:
    TScreen_37();
    bool m_bLaceClicked = false; // the lace hanging in the gallery has been clicked
    bool m_bLaceTaken = false; // the lace has been picked up
    bool m_bBlueBeardSilhoutteUsed = false; // the Blue Beard silhouette is on its place
    bool m_bMorvayneSilhouetteUsed = false; // the Morvayne silhouette is on its place
    bool m_bPiperSilhouetteUsed = false; // the Piper silhouette is on its place
    bool m_bBlackWidowSilhouetteUsed = false; // the Black Widow silhouette is on its place
    bool m_bTrailer1Played = false; // the gallery's first cut-scene has run to its end
};
