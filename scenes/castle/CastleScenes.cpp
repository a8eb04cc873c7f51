/*
 * Runs the entry sequence shared by the castle locations and gives them two helpers, one for hints
 * and one for item widgets. Enter registers objects before loading, and refreshes the widgets
 * last, when flags and zooms are settled. A scene calls the helpers from its own hint and update
 * methods.
 */
#include "scenes/castle/CastleScenes.h"

#include "game/GameApp.h"
#include "game/ui/HintManager.h"
#include "studio/hxWidget.h"

#include <algorithm>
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
        app->InGameMenu().SetFinalAction("");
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
    // The found position stands unless the scene lists the widget; if it is listed twice, the last
    // point wins.
    for (const auto& [widget, point] : points)
        if (w->GetName() == widget)
            std::tie(x, y) = point;
    hints->HintToPoint(x, y, 0);
    return true;
}

void TCastleLocation::HideUntilRegistered(std::initializer_list<const char*> widgets)
{
    for (const char* widget : widgets) {
        const auto& items = Pickables();
        const auto& pieces = Usables();
        // This method only hides and never shows a widget again.
        const bool registered =
            std::any_of(items.begin(), items.end(), [&](const auto& o) { return o.widgetName == widget; }) ||
            std::any_of(pieces.begin(), pieces.end(), [&](const auto& o) { return o.widgetName == widget; });
        if (!registered)
            SetWidgetVisible(widget, false);
    }
}
