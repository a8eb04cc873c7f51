// TScreen_17H1: the cellar's hidden objects. Stage 1: six free entries, the Scraper and five
// mended ones (the Scraper is the reward). Stage 2, once the tile puzzle is solved: seven of
// eleven pool entries, the Lodge Amulet and four mended ones (the amulet is the reward).
#include "scenes/lodge/Screen_17H1.h"

#include "game/GameStates.h"
#include "localisation/LocTable.h"
#include "scenes/Scenes.h"
#include "scenes/common/StoryState.h"
#include "scenes/lodge/LodgeScenes.h"
#include "studio/hxWidget.h"

namespace {

// Runs a hidden-object picture whose broken things are mended by pieces lying in the same picture.
// The table kMends drives it: registration, the spoken lines, the animations and the unlocking of
// list entries all loop over its rows. The two find lists name the same entry widgets, so a row
// and its locked entry have to change together. The first stage's spots are registered with the
// scene and the second's with the second list, which waits for the tile puzzle.
const TSceneInfo kInfo17H1 = {.number = "17H1",
                          .stateId = STATE_SCREEN_17H1,
                          .kind = TSceneKind::HiddenObject,
                          .folder = "screen\\Screen_17_h1\\",
                          .outerElement = "Screen_17H1State",
                          .innerElement = "Screen_17H1State",
                          .sceneKey = 1172,
                          .musicTrack = 10,
                          .ambientTrack = 1,
                          .parentState = STATE_SCREEN_17};

// A piece in the picture, the broken thing it mends, the target's line and what it unlocks.
struct TMend {
    // Picks the list the row belongs to, 1 for FirstList and 2 for SecondList; RegisterUseSpots
    // filters on it.
    int stage;
    const char* piece;
    const char* target;
    const char* line;
    // Must equal the widget of a locked entry in the same stage's find list, since
    // OnUsableObjectUsed frees the entry by this name. It can't be derived from the piece: "u_5"
    // mends a two into a seven and unlocks "i_7".
    const char* unlocks;
};
constexpr TMend kMends[] = {
    {1, "u_stone_doll", "Target_use_stone_doll", "No hand on stone doll. But I could mend it.", "i_stone_doll"},
    {1, "u_shaving-brush", "Target_use_shaving-brush", "A good shaving-brush is made of bristle and handle.",
     "i_shaving-brush"},
    {1, "u_seal", "Target_use_seal", "I'd better return a head to this seal.", "i_seal"},
    {1, "u_fresco", "Target_use_fresco", "Where is the eye from this fresco?", "i_fresco"},
    {1, "u_magnifier", "Target_use_magnifier", "What a magnifier could be without a lens?", "i_magnifier"},
    {2, "u_rabbit", "Target_use_rabbit", "This rabbit is missing a head.", "i_rabbit"},
    {2, "u_roma", "Target_use_roma", "Half of the ROMA plate is missing.", "i_roma"},
    {2, "u_scissors", "Target_use_scissors", "Broken without other half.", "i_scissors"},
    {2, "u_5", "Target_use_5", "What if I add five to this two?", "i_7"},
};

// The animation of a piece's use: "u_seal" plays "use_seal.xml".
std::string UseAnimation(const TMend& m)
{
    // Skips the two characters of "u_", so each piece in kMends has to begin with that prefix. The
    // constructor and OnUsableObjectUsed both build the name here, which keeps the saved and the
    // played animation the same.
    return "use_" + std::string(m.piece + 2);
}

} // namespace

const THiddenObjectScene::TFindList& TScreen_17H1::FirstList()
{
    // "Dice" is one entry of two widgets; the cut to six keeps every entry.
    static const TFindList list = {
        .pool = {{"Bracelet", "i_bracelet"},
                 {"Bust", "i_bust"},
                 {"Button", "i_button"},
                 {"Canine", "i_canine"},
                 {"Coin", "i_coin"},
                 {"Dice", "i_dice_1"},
                 {"Dice", "i_dice_2"}},
        .kept = 6,
        .locked = {{"Stone Doll", "i_stone_doll"},
                   {"Shaving Brush", "i_shaving-brush"},
                   {"Seal", "i_seal"},
                   {"Fresco", "i_fresco"},
                   {"Magnifier", "i_magnifier"}},
        .always = {{"Scraper", "i_scraper"}},
        .rewardWidget = "inventory_scraper",
        .rewardName = "Scraper",
    };
    // The list is a function-local static, built on the first call and kept until the program
    // ends, so FindList can hand out its address.
    return list;
}

const THiddenObjectScene::TFindList& TScreen_17H1::SecondList()
{
    // Here each pool entry has one widget, so seven of the eleven are kept. The four locked
    // widgets match the stage 2 rows of kMends.
    static const TFindList list = {
        .pool = {{"Coliseum", "i_coliseum"},
                 {"Comb", "i_comb"},
                 {"Copper Mirror", "i_copper_mirror"},
                 {"Crown of Thorns", "i_crown_of_thorns"},
                 {"Feather", "i_feather"},
                 {"Gladiators", "i_gladiators"},
                 {"Jug", "i_jug"},
                 {"Laurel Wreath", "i_laurel_wreath"},
                 {"Mask", "i_mask"},
                 {"Ring", "i_ring"},
                 {"Wheel", "i_wheel"}},
        .kept = 7,
        .locked = {{"Rabbit", "i_rabbit"}, {"Roma", "i_roma"}, {"Scissors", "i_scissors"}, {"7", "i_7"}},
        .always = {{"Lodge Amulet", "i_lodge_amulet"}},
        .rewardWidget = "inventory_lodge_amulet",
        .rewardName = "Lodge Amulet",
    };
    return list;
}

TScreen_17H1::TScreen_17H1() : THiddenObjectScene(kInfo17H1)
{
    // Animations of both stages are registered at once, so the second stage needs no further
    // loading step of its own here.
    for (const TMend& m : kMends)
        SaveAnimationFile(UseAnimation(m), "screen\\screen_17_h1\\" + UseAnimation(m) + ".xml", true, nullptr);
}

const THiddenObjectScene::TFindList* TScreen_17H1::FindList(int n) const
{
    // The index counts from zero while the stages in kMends count from one: 0 gives the first
    // list, 1 the second, and any other number null.
    return n == 0 ? &FirstList() : (n == 1 ? &SecondList() : nullptr);
}

bool TScreen_17H1::SecondListWhen() const
{
    // The comparison is "at least", because the puzzle moves on from 2 to 3 when its statuette is
    // taken and the second list must stay open then.
    return StoryState::CurState17P1() >= 2;
}

void TScreen_17H1::RegisterUseSpots(int stage)
{
    // Joins each piece of the stage to its own target. Pieces of the other stage are left out, so
    // a stage 2 piece can't be used while only stage 1 is registered.
    for (const TMend& m : kMends)
        if (m.stage == stage)
            AddUsableObject(m.piece, m.target, true, kCursorHand, false, false);
}

void TScreen_17H1::RegisterObjects()
{
    RegisterUseSpots(1);
}

void TScreen_17H1::RegisterSecondListObjects()
{
    // The first stage's pieces and targets stay; the second stage's join them.
    RegisterUseSpots(2);
}

void TScreen_17H1::OnTargetObjectClick(hxWidget* widget)
{
    if (!widget)
        return;
    const std::string name = widget->GetName();
    // A click that ClickBack handles ends here. With an item in hand the remark is withheld too,
    // as it is meant for an empty-handed look at the broken thing.
    if (ClickBack(name) || !CarriedItem().empty())
        return;
    for (const TMend& m : kMends)
        if (name == m.target)
            Say(Line(m.line));
}

void TScreen_17H1::OnUsableObjectUsed(TUsableObject& object)
{
    for (const TMend& m : kMends) {
        // Both names must match the same row, so a piece used on another thing's target mends
        // nothing.
        if (object.widgetName != m.piece || object.onWidgetName != m.target)
            continue;
        PlaySavedAnimation(UseAnimation(m));
        // The entry is freed in two steps: its widget becomes accessible and its dependency is
        // dropped. For "u_seal" on "Target_use_seal" both calls get "i_seal".
        MakeHiddenObjectAccessible(m.unlocks);
        ClearHiddenObjectDependency(m.unlocks);
    }
    // The base handler runs for every use, whether or not a row matched, and only after the entry
    // has been unlocked.
    THiddenObjectScene::OnUsableObjectUsed(object);
}

bool TScreen_17H1::HasPendingActions(std::vector<int>& visited)
{
    // A false answer from Visit ends the search at this scene; the list of visited scenes is
    // shared by reference with the caller.
    if (!Visit(visited))
        return false;
    // What counts as pending depends on the state: the first list only once the cellar's scissors
    // flag is set, the gap between lists only once SecondListWhen holds, and the second list
    // without further condition. The flag is looked up by its text name, so renaming the field
    // means changing this string as well.
    return (m_iCurState == kFirstList && SavedFlag(STATE_SCREEN_17, "m_bScissorsUsed")) ||
           (m_iCurState == kBetweenLists && SecondListWhen()) || m_iCurState == kSecondList;
}

THiddenObjectGame* NewScreen_17H1()
{
    return new TScreen_17H1();
}
