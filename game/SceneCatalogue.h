#pragma once
// The scene catalogue: which scene class serves which game state, in creation order. The
// scenes library installs its table at start-up (scenes sit above the game layer); tests
// install their own.
#include <vector>

class THiddenObjectGame;
class TGameScreen;

struct TSceneEntry {
    int state;                     // the catalogue state of the class
    THiddenObjectGame* (*create)(); // a new scene object; it must also be a TGameScreen
};

void SetSceneCatalogue(std::vector<TSceneEntry> entries);
const std::vector<TSceneEntry>& GetSceneCatalogue();

// The TGameScreen part of a scene object (null when it has none).
TGameScreen* SceneScreen(THiddenObjectGame* scene);
