// The gravenmoor program: the scenes install their catalogue, then the game runs.
#include "game/GameMain.h"
#include "scenes/Scenes.h"

int main(int argc, char** argv)
{
    InstallGameScenes();
    return GameMain(argc, argv);
}
