// TScreen_08H1: the poster stand. Nine of fourteen pool objects, the pin, the "6" and the
// skull; the last two are found only once the pin has opened the poster.
#include "scenes/firstcity/Screen_08H1.h"

#include "game/GameAnim.h"
#include "game/GameApp.h"
#include "game/GameStates.h"
#include "scenes/Scenes.h"
#include "scenes/firstcity/FirstCityScenes.h"

#include <algorithm>

namespace {

// Runs the hidden-object search at the poster stand. The static list gives the base scene its
// objects, and the click handler adds what follows from the pin: it sets the saved flag, plays the
// poster animation and unlocks the two locked entries. HasPendingActions reports work here while
// the first list is open and the code task is in the journal.
const TSceneInfo kInfo08H1 = {"08H1", STATE_SCREEN_08H1, TSceneKind::HiddenObject, "screen\\Screen_08_h1\\",
                          "Screen_08H1State", "Screen_08H1State", 1081, 6, 1, STATE_SCREEN_08};

constexpr const char* kClickPoster = "screen\\screen_08_h1\\click_poster.xml";

} // namespace

const THiddenObjectScene::TFindList& TScreen_08H1::List()
{
    // Built on the first call and kept until the program ends, which FindList needs because it
    // returns the address.
    static const TFindList list = {
        .pool = {{"Balloon", "i_balloon"},
                 {"Baton", "i_baton"},
                 {"Boots", "i_boots"},
                 {"Cannon Ball", "i_cannon-ball"},
                 {"Dollar", "i_dollar"},
                 {"Heart", "i_heart"},
                 {"Kerchief", "i_kerchief"},
                 {"Perfume", "i_perfume"},
                 {"Red Slipper", "i_red_slipper"},
                 {"Shorts", "i_shorts"},
                 {"Star", "i_star"},
                 {"Suitcase", "i_suitcase"},
                 {"Umbrella", "i_umbrella"},
                 {"White Hat", "i_white_hat"}},
        .kept = 9,
        .locked = {{"6", "i_6"}, {"Skull", "i_skull"}},
        .always = {{"Pin", kPin}},
        .rewardWidget = "inventory_pin",
        .rewardName = "Pin",
        .rewardBeforeWindow = true,
    };
    return list;
}

TScreen_08H1::TScreen_08H1() : THiddenObjectScene(kInfo08H1)
{
    SaveBool("m_bPosterClicked", m_bPosterClicked);
    SaveAnimationFile("click_poster", kClickPoster, true, nullptr);
}

int TScreen_08H1::MusicTrack() const
{
    return FirstCityTurned() ? 7 : 6;
}

// The pin's extra work comes first, then the base class handles the click, whatever was hit. A
// null args goes straight to the base.
void TScreen_08H1::OnHiddenObjectClick(hxCallbackArgs* args)
{
    hxWidget* w = args ? static_cast<hxWidget*>(args->sender) : nullptr;
    if (w && w->GetName() == kPin) {
        m_bPosterClicked = true;
        GameAnim::Play(kClickPoster, nullptr, false);
        // These names must stay equal to the locked entries of List(), or those objects are never
        // freed.
        for (const char* freed : {"i_6", "i_skull"}) {
            ClearHiddenObjectDependency(freed);
            MakeHiddenObjectAccessible(freed);
        }
    }
    THiddenObjectScene::OnHiddenObjectClick(args);
}

void TScreen_08H1::OnTargetObjectClick(hxWidget* widget)
{
    if (widget)
        ClickBack(widget->GetName());
}

bool TScreen_08H1::HasPendingActions(std::vector<int>& visited)
{
    const int key = Info().sceneKey;
    // A key already in visited ends the query with false, so scenes that ask one another in a
    // circle cannot recurse forever.
    if (std::find(visited.begin(), visited.end(), key) != visited.end())
        return false;
    visited.push_back(key);
    GameApp* app = App();
    return m_iCurState == kFirstList && app && app->HasJournalTask(kCodeTask);
}

THiddenObjectGame* NewScreen_08H1()
{
    return new TScreen_08H1();
}
