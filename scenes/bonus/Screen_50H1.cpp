// TScreen_50H1: the hideout's hidden objects. The pieces (the rag, the stroke of the "6", the
// elephant's head, the nail and the picture-card's other half) free the entry each completes.
#include "scenes/bonus/Screen_50H1.h"

#include "game/GameAnim.h"
#include "game/GameStates.h"
#include "localisation/LocTable.h"
#include "scenes/Scenes.h"
#include "scenes/bonus/Screen_50.h"

namespace {

const TSceneInfo kInfo = {.number = "50H1",
                          .stateId = STATE_SCREEN_50H1,
                          .kind = TSceneKind::HiddenObject,
                          .folder = "screen\\screen_50_h1\\",
                          .outerElement = "Screen_50H1State",
                          .innerElement = "Screen_50H1State",
                          .sceneKey = 1501,
                          .musicTrack = 10,
                          .ambientTrack = 1,
                          .parentState = STATE_SCREEN_50};

// One carried piece: its place, the animation its drop plays, the entry it frees, whether that
// entry is out of the picture until then, and the line of the place clicked with nothing carried.
struct TPiece {
    const char* piece;
    const char* place;
    const char* animation;
    const char* frees;
    bool hiddenUntilUsed;
    const char* line;
};

const TPiece kPieces[] = {
    {"u_rag", "Target_u_rag", "use_rag.xml", "i_dragon", false,
     "A pendant is all in patina. I'd better rub it with something soft."},
    {"u_6", "Target_u_6", "use_6.xml", "i_6", true, "Roman five is very similar to six, only I is missing."},
    {"u_elephant", "Target_u_elephant", "use_elephant.xml", "i_elephant", true, "And where is elephant's head?"},
    {"u_nail", "Target_u_nail", "use_nail.xml", "i_tic-tac-toe", true,
     "This tic-tac-toe game is not finished. But I may scratch the last move."},
    {"u_picture-card", "Target_u_picture-card", "use_picture-card.xml", "i_picture-card", true,
     "This picture-card is torn in half."},
};
constexpr size_t kFirstListPieces = 3;

} // namespace

const THiddenObjectScene::TFindList& TScreen_50H1::FirstList()
{
    static const TFindList list = {
        .pool = {{"Eifel Tower", "i_Eifel_tower"},
                 {"Anchor", "i_anchor"},
                 {"Bat", "i_bat"},
                 {"Butterfly", "i_butterfly"},
                 {"Cabbage", "i_cabbage"},
                 {"Clown", "i_clown"},
                 {"Coin", "i_coin"},
                 {"Cone", "i_cone"}},
        .kept = 8,
        .locked = {{"i_dragon", "i_dragon"}, {"6", "i_6"}, {"Elephant", "i_elephant"}},
        .always = {{"Picklock", "i_picklock"}},
        .rewardWidget = TScreen_50::kLockPick,
        .rewardName = "Lock Pick",
    };
    return list;
}

const THiddenObjectScene::TFindList& TScreen_50H1::SecondList()
{
    static const TFindList list = {
        .pool = {{"Pincushion", "i_pincushion"},
                 {"Poppy Seed", "i_poppy_seed"},
                 {"Scorpion", "i_scorpion"},
                 {"Seal", "i_seal"},
                 {"Snail", "i_snail"},
                 {"Starling House", "i_starling-house"},
                 {"Tobacco Pipe", "i_tobacco-pipe"},
                 {"Trace", "i_trace"},
                 {"Walnut", "i_walnut"},
                 {"Whistle", "i_whistle"}},
        .kept = 9,
        .locked = {{"Tic Tac Toe", "i_tic-tac-toe"}, {"Picture Card", "i_picture-card"}},
        .always = {{"Gas Jet", "i_gas-jet"}},
        .rewardWidget = "inventory_CE_gas-jet",
        .rewardName = "Gas Jet",
    };
    return list;
}

TScreen_50H1::TScreen_50H1() : THiddenObjectScene(kInfo)
{
    for (const TPiece& p : kPieces)
        SaveAnimation(p.animation, nullptr);
}

const THiddenObjectScene::TFindList* TScreen_50H1::FindList(int n) const
{
    return n == 0 ? &FirstList() : n == 1 ? &SecondList() : nullptr;
}

bool TScreen_50H1::SecondListWhen() const
{
    const TScreen_50* arena = SceneAt<TScreen_50>(STATE_SCREEN_50);
    return arena && arena->m_bLockPickUsed;
}

void TScreen_50H1::RegisterObjects()
{
    for (size_t i = 0; i < kFirstListPieces; ++i)
        AddUsableObject(kPieces[i].piece, kPieces[i].place, true, kCursorHand, false, false);
}

void TScreen_50H1::RegisterSecondListObjects()
{
    RemoveAllUsableObjects();
    for (size_t i = kFirstListPieces; i < std::size(kPieces); ++i)
        AddUsableObject(kPieces[i].piece, kPieces[i].place, true, kCursorHand, false, false);
}

void TScreen_50H1::UpdateSceneParticles()
{
    // A thing whose piece is not used yet is out of the picture: a freshly drawn list enters it
    // visible, and its piece's use is what shows it. (A thing clicked is not accessible either
    // while it flies to the list: it stays in sight.)
    bool changed = false;
    for (auto& entry : HiddenObjects())
        for (auto& s : entry.sub)
            for (const TPiece& p : kPieces)
                if (p.hiddenUntilUsed && s.widgetName == p.frees && !s.bAccesible && !s.bFound &&
                    !s.flightAnimation && s.bVisible) {
                    s.bVisible = false;
                    changed = true;
                }
    if (changed)
        RefreshObjectWidgets();
}

void TScreen_50H1::OnSpotClick(hxWidget*, const std::string& name)
{
    // A piece dropped on another's place comes here as a plain click: the place answers.
    for (const TPiece& p : kPieces)
        if (name == p.place)
            Say(LOC_GET_STRING(p.line));
}

void TScreen_50H1::OnUsableObjectUsed(TUsableObject& object)
{
    for (const TPiece& p : kPieces) {
        if (object.widgetName != p.piece || object.onWidgetName != p.place)
            continue;
        GameAnim::Play(SceneFile(p.animation), nullptr, false);
        MakeHiddenObjectAccessible(p.frees);
        if (p.hiddenUntilUsed)
            ShowHiddenObject(p.frees);
        ClearHiddenObjectDependency(p.frees);
        break;
    }
    THiddenObjectScene::OnUsableObjectUsed(object);
}

THiddenObjectGame* NewScreen_50H1()
{
    return new TScreen_50H1();
}
