#include "scenes/castle/CastleScenes.h"

#include "game/GameApp.h"
#include "game/ui/HintManager.h"
#include "studio/hxWidget.h"

#include <tuple>

void TCastleLocation::Enter()
{
    EnterCommonSteps();
    RegisterAndFill();
    GiveTesterItems();
    CloseAllZooms();
    StartPreRestoreLoops();
    LoadState(false);
    ReopenSavedZoom();
    RestoreScene();
    // The castle is far from the train: its own ambience in every case.
    SelectAmbientTrack(Info().ambientTrack);
    SelectMusic();
    PlayFadeIn();
    if (GameApp* app = App())
        app->m_inGameMenu.SetFinalAction("");
    FinishEnter();
    UpdateParticles();
}

bool TCastleLocation::HintAtPickable(const std::vector<std::pair<std::string, std::pair<int, int>>>& points)
{
    int x = 0, y = 0;
    hxWidget* w = FindHintPickableObject(x, y);
    THintInterface* hints = Hints();
    if (!w || !hints)
        return false;
    for (const auto& [widget, point] : points)
        if (w->GetName() == widget)
            std::tie(x, y) = point;
    hints->HintToPoint(x, y, 0);
    return true;
}

void TCastleLocation::RecordDeveloperLens(bool mapToo, bool bothProfiles)
{
    GameApp* app = App();
    if (!app || !(IsTesterProfile() || (bothProfiles && IsCheaterProfile())))
        return;
    app->m_bSSPresent = true;
    if (mapToo)
        app->m_bMapPresent = true;
}
