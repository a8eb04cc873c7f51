// The gravenmoor program: the game with the scenes' catalogue. The
// program links every layer; the scenes' one entry is declared here rather than included,
// so the game folder includes nothing of the layer above it.
#include "game/GameMain.h"

void InstallGameScenes(); // scenes/Scenes.h

int main(int argc, char** argv)
{
    return GameMain(argc, argv, &InstallGameScenes);
}
