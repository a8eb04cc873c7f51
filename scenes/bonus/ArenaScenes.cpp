#include "scenes/bonus/ArenaScenes.h"

#include "game/GameApp.h"

void LetGoOfCarriedItem()
{
    if (GameApp* app = GetGameApp()) {
        app->m_cursor.CancelDropCheck();
        app->m_cursor.AttachWidget(nullptr, 0, false);
    }
}

void KeepCarriedItem()
{
    if (GameApp* app = GetGameApp())
        app->m_cursor.CancelDropCheck();
}
