/*
 * Gives lodge locations one fixed entry sequence, ties a puzzle's skip callback to the HUD's hint
 * manager, and adds two helpers for zoom items and use spots. A skip object registers its callback
 * when built; Begin turns skip mode on under that name, and End or Spent read the time back. That
 * time lives in the hint manager, not in the object, so a scene must fetch it to keep it.
 */
#include "scenes/lodge/LodgeHall.h"

#include "game/GameApp.h"
#include "game/GameFunctor.h"
#include "game/GameStates.h"
#include "studio/hxCallbacks.h"

#include <algorithm>

void TLodgeLocation::Enter()
{
    EnterCommonSteps();
    RegisterAndFill();
    GiveTesterItems();
    CloseAllZooms();
    LoadState(false);
    ReopenSavedZoom();
    RestoreScene();
    if (GameApp* app = App())
        app->InGameMenu().SetFinalAction("");
    FinishEnter();
    SelectAmbientTrack(Info().ambientTrack);
    SelectMusic();
    PlayFadeIn();
    UpdateParticles();
}

// The name is kept as a bare pointer, so its string must outlive this object; the destructor still
// looks it up.
TLodgeSkip::TLodgeSkip(const char* name, std::function<void()> onSkip)
    : m_name(name), m_functor(MakeFunctor([fn = std::move(onSkip)](hxCallbackArgs*) { fn(); }))
{
    hxRegisterCallback::RegisterCallback(m_name, m_functor.get());
}

TLodgeSkip::~TLodgeSkip()
{
    auto& callbacks = hxRegisterCallback::GetCallbackMap();
    auto it = callbacks.find(m_name);
    if (it != callbacks.end() && it->second == m_functor.get())
        hxRegisterCallback::UnregisterCallback(m_name);
}

void TLodgeSkip::Begin(float spent, const std::string& instruction) const
{
    if (GameApp* app = TChapterScene::App()) {
        app->HintManager().EnterSkipMode(m_name, spent);
        app->InGameMenu().SetFinalAction(instruction);
    }
}

float TLodgeSkip::End()
{
    GameApp* app = TChapterScene::App();
    if (!app)
        return 0.0f;
    // Read before LeaveSkipMode: outside skip mode the time counts as 0, so the other order would
    // lose it.
    const float spent = app->HintManager().GetSkipElapsed();
    app->HintManager().LeaveSkipMode();
    app->InGameMenu().SetFinalAction("");
    return spent;
}

float TLodgeSkip::Spent(const TChapterScene* scene, float spent)
{
    GameApp* app = TChapterScene::App();
    if (app && app->CurrentScreen() == scene && app->HintManager().IsSkipMode())
        return app->HintManager().GetSkipElapsed();
    return spent;
}

void HideItemsNotLaidOut(TChapterScene& scene, std::initializer_list<TZoomItem> items)
{
    const auto& pickables = scene.Pickables();
    for (const TZoomItem& item : items) {
        const bool laidOut = std::any_of(pickables.begin(), pickables.end(),
                                         [&](const auto& p) { return p.widgetName == item.widget; });
        if (laidOut)
            continue;
        TChapterScene::SetWidgetVisible(item.widget, false);
        // An empty sparkle name means the item has none; the pointer is dereferenced, so it must
        // not be null.
        if (*item.sparkle)
            TChapterScene::SetWidgetVisible(item.sparkle, false);
    }
}

bool UseOpening(TChapterScene& scene, const TUseSpot& row, const std::string& clicked, const char* next)
{
    if (clicked != row.spot || scene.CarriedItem() != row.item)
        return false;
    scene.UseSpot(row, clicked);
    if (next)
        scene.AddTargetObject(next, TChapterScene::kCursorUse);
    return true;
}
