// The gravenmoor program: the scenes install their catalogue, then the game runs. The
// program links every layer; the scenes' one entry is declared here rather than included,
// so the game folder includes nothing of the layer above it.
#include "game/GameMain.h"

void InstallGameScenes(); // scenes/Scenes.h

int main(int argc, char** argv)
{
    InstallGameScenes();
    return GameMain(argc, argv);
}
