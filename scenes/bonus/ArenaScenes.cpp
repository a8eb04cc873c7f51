/*
 * Tells the game cursor what becomes of an item just used; without a GameApp nothing happens.
 */
#include "scenes/bonus/ArenaScenes.h"

#include "game/GameApp.h"

void LetGoOfCarriedItem()
{
    if (GameApp* app = GetGameApp()) {
        app->GameCursor().CancelDropCheck();
        app->GameCursor().AttachWidget(nullptr, 0, false);
    }
}

void KeepCarriedItem()
{
    if (GameApp* app = GetGameApp())
        app->GameCursor().CancelDropCheck();
}
