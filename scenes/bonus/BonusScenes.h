#pragma once
// What the bonus chapter's scenes share beyond the chapter-neutral base.
#include "scenes/common/HiddenObjectScene.h"

#include <cstddef>
#include <string>
#include <vector>

class TChapterScene;
class THiddenObjectGame;

// Whether the scene has a pickable object of that widget name registered now.
bool HasPickable(THiddenObjectGame& scene, const std::string& widgetName);

// One of the three success sounds, at random.
void PlayRandomSuccess();

// A voice line of the current language at full volume.
void PlayVoiceLine(const std::string& name);

// ---- carried pieces of the chapter's hidden-object scenes ----
// A piece the player carries onto its place: the place, the animation of the scene's folder its
// drop plays (the saved animation of that short name when the scene saves it), the find-list
// entry it frees, the line of the place clicked with nothing carried (an English key of the
// scene's own section), and whether that entry is out of the picture until the piece is used.
struct TCarriedPiece {
    const char* piece;
    const char* place;
    const char* animation;
    const char* frees;
    const char* line;
    bool hiddenUntilUsed = false;
};

// A piece dropped on a place: when the pair is one of the rows, its animation plays and the entry
// it completes becomes findable, its dependency colour gone. The base's use step is the caller's.
void FreeEntryOfPiece(TChapterScene& scene, const TCarriedPiece* rows, size_t count, const std::string& piece,
                      const std::string& place);

// A two-list hidden-object scene whose tasks are carried pieces: the first rows of the table
// belong to the first list, the others to the second.
class TCarriedPieceScene : public THiddenObjectScene {
public:
    TCarriedPieceScene(const TSceneInfo& info, std::vector<TCarriedPiece> pieces, size_t firstListPieces);

    void RegisterSecondListObjects() override;
    // A click on a place says its line (a piece dropped on another's place comes as such a click).
    void OnSpotClick(hxWidget* widget, const std::string& name) override;
    // A piece dropped on its own place plays its animation and frees its entry.
    void OnUsableObjectUsed(TUsableObject& object) override;

protected:
    void RegisterObjects() override;
    // Keeps the entries hidden until their piece is used out of the picture.
    void UpdateSceneParticles() override;

private:
    void AddPieces(size_t first, size_t last);
    std::vector<TCarriedPiece> m_pieces;
    size_t m_firstListPieces;
};
