#pragma once
// What the bonus chapter's scenes share beyond the chapter-neutral base.
#include <cstddef>
#include <string>

class TChapterScene;
class THiddenObjectGame;

// The tester and cheat profiles own the second-sight lens at once.
void RecordLensForDeveloperProfile();

// Whether the scene has a pickable object of that widget name registered now.
bool HasPickable(THiddenObjectGame& scene, const std::string& widgetName);

// One of the three success sounds, at random.
void PlayRandomSuccess();

// A voice line of the current language at full volume.
void PlayVoiceLine(const std::string& name);

// A thing of a hidden-object scene completed by a carried piece: the piece, its place, the
// animation its drop plays (a file of the scene's folder), the entry it frees and the place's
// line with nothing carried (an English key of the scene's section).
struct TCarriedPiece {
    const char* piece;
    const char* place;
    const char* animation;
    const char* frees;
    const char* line;
};

// A piece dropped on a place: when the pair is one of the rows, its animation plays and the entry
// it completes becomes findable, its dependency colour gone. The base's use step is the caller's.
void FreeEntryOfPiece(TChapterScene& scene, const TCarriedPiece* rows, size_t count, const std::string& piece,
                      const std::string& place);
