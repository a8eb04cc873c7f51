// TScreen_26H1: the yard's search. Nine plain objects, the stage's prize and two objects
// that a use spot frees; the second stage waits for the boom in the bar.
#include "scenes/salon/Screen_26H1.h"

#include "game/GameStates.h"
#include "scenes/Scenes.h"
#include "scenes/common/StoryState.h"
#include "studio/hxWidget.h"

namespace {

const TSceneInfo kInfo26H1 = {.number = "26H1",
                          .stateId = STATE_SCREEN_26H1,
                          .kind = TSceneKind::HiddenObject,
                          .folder = "screen\\screen_26_h1\\",
                          .outerElement = "Screen_26H1State",
                          .innerElement = "Screen_26H1State",
                          .sceneKey = 1261,
                          .musicTrack = 10,
                          .ambientTrack = 1,
                          .parentState = STATE_SCREEN_26};

// A use spot: the object taken to its target frees a find object.
struct TFreeingSpot {
    const char* usable;
    const char* target;
    const char* animation; // saved under its short name
    const char* freed;
    const char* line;      // a click on the target alone
};
constexpr TFreeingSpot kSpots[] = {
    {"u_watering-can", "Target_watering-can", "watering-can", "i_watering-can",
     "A watering can, but where its rose is?"},
    {"u_perfume_bulb", "Target_perfume_bulb", "perfume_bulb", "i_perfume",
     "This vial of perfume is better used with a rubber bulb."},
    {"u_mirror", "Target_mirror", "mirror", "i_mirror", "Mirror is broken and missing its wooden stand."},
    {"u_globe", "Target_globe", "globe", "i_globe", "A globe stand. But where is the globe itself?"},
};
constexpr int kSpotsPerStage = 2;

} // namespace

const THiddenObjectScene::TFindList& TScreen_26H1::FirstStage()
{
    static const TFindList list = {
        .pool = {{"Violin", "i_violin"},
                 {"Ballerina Child", "i_ballerina_child"},
                 {"Bell", "i_bell"},
                 {"Chestnut", "i_chestnut"},
                 {"Clown", "i_clown"},
                 {"Clubs", "i_clubs"},
                 {"Cross", "i_cross"},
                 {"Horse", "i_horse"},
                 {"Pennon", "i_pennon"}},
        .kept = 9,
        .locked = {{"Watering Can", "i_watering-can"}, {"Perfume", "i_perfume"}},
        .always = {{"Green Crystal", "i_green_crystal"}},
        .rewardWidget = "inventory_crystal_1",
        .rewardName = "Crystal",
    };
    return list;
}

const THiddenObjectScene::TFindList& TScreen_26H1::SecondStage()
{
    static const TFindList list = {
        .pool = {{"Bunny", "i_bunny"},
                 {"Nine", "i_nine"},
                 {"Lizard", "i_lizard"},
                 {"Teapot", "i_teapot"},
                 {"Wheel", "i_wheel"},
                 {"Balloon", "i_balloon"},
                 {"Golf Club", "i_golf_club"},
                 {"Sweet Stuff", "i_sweet-stuff"},
                 {"Tassel", "i_tassel"}},
        .kept = 9,
        .locked = {{"Mirror", "i_mirror"}, {"Globe", "i_globe"}},
        .always = {{"Lemon", "i_lemon"}},
        .rewardWidget = "inventory_lemon",
        .rewardName = "Lemon",
    };
    return list;
}

TScreen_26H1::TScreen_26H1() : THiddenObjectScene(kInfo26H1)
{
    for (const TFreeingSpot& s : kSpots)
        SaveAnimation(std::string(s.animation) + ".xml", nullptr);
}

const THiddenObjectScene::TFindList* TScreen_26H1::FindList(int n) const
{
    return n == 0 ? &FirstStage() : n == 1 ? &SecondStage() : nullptr;
}

bool TScreen_26H1::SecondListWhen() const
{
    return StoryState::BoomAniPlayed29();
}

void TScreen_26H1::RegisterObjects()
{
    for (int i = 0; i < kSpotsPerStage; ++i)
        AddUsableObject(kSpots[i].usable, kSpots[i].target, true, kCursorHand, false, false);
}

void TScreen_26H1::RegisterSecondListObjects()
{
    RemoveAllUsableObjects();
    for (int i = kSpotsPerStage; i < 2 * kSpotsPerStage; ++i)
        AddUsableObject(kSpots[i].usable, kSpots[i].target, true, kCursorHand, false, false);
}

void TScreen_26H1::OnTargetObjectClick(hxWidget* widget)
{
    if (!widget)
        return;
    const std::string name = widget->GetName();
    if (ClickBack(name))
        return;
    for (const TFreeingSpot& s : kSpots)
        if (name == s.target)
            Say(Line(s.line));
}

void TScreen_26H1::OnUsableObjectUsed(TUsableObject& object)
{
    for (const TFreeingSpot& s : kSpots) {
        if (object.widgetName == s.usable && object.onWidgetName == s.target) {
            PlaySavedAnimation(s.animation);
            MakeHiddenObjectAccessible(s.freed);
            ClearHiddenObjectDependency(s.freed);
        }
    }
    THiddenObjectGame::OnUsableObjectUsed(object);
}

THiddenObjectGame* NewScreen_26H1()
{
    return new TScreen_26H1();
}
