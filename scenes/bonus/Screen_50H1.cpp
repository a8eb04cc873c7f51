// TScreen_50H1: the hideout's hidden objects. The pieces (the rag, the stroke of the "6", the
// elephant's head, the nail and the picture-card's other half) free the entry each completes.
#include "scenes/bonus/Screen_50H1.h"

#include "game/GameStates.h"
#include "scenes/Scenes.h"
#include "scenes/bonus/Screen_50.h"

namespace {

// Supplies the data for a hidden-object scene whose play is left to the base class: a table of
// carried pieces, two find lists and the condition for the second. Each piece names an i_ element,
// and the same element stands under locked in the list the piece belongs to, so table and lists
// must change together. The first list's reward, once used in scene 50, lets the second begin.
const TSceneInfo kInfo50H1 = {.number = "50H1",
                          .stateId = STATE_SCREEN_50H1,
                          .kind = TSceneKind::HiddenObject,
                          .folder = "screen\\screen_50_h1\\",
                          .outerElement = "Screen_50H1State",
                          .innerElement = "Screen_50H1State",
                          .sceneKey = 1501,
                          .musicTrack = 10,
                          .ambientTrack = 1,
                          .parentState = STATE_SCREEN_50};

// The first three pieces belong to the first list, the others to the second.
const std::vector<TCarriedPiece> kPieces50H1 = {
    {"u_rag", "Target_u_rag", "use_rag.xml", "i_dragon",
     "A pendant is all in patina. I'd better rub it with something soft.", false},
    {"u_6", "Target_u_6", "use_6.xml", "i_6", "Roman five is very similar to six, only I is missing.", true},
    {"u_elephant", "Target_u_elephant", "use_elephant.xml", "i_elephant", "And where is elephant's head?", true},
    {"u_nail", "Target_u_nail", "use_nail.xml", "i_tic-tac-toe",
     "This tic-tac-toe game is not finished. But I may scratch the last move.", true},
    {"u_picture-card", "Target_u_picture-card", "use_picture-card.xml", "i_picture-card",
     "This picture-card is torn in half.", true},
};
// Splits the table by position: rows 0 to 2 match the three locked entries of FirstList, rows 3
// and 4 the two of SecondList. A row added to the first group needs a higher count here.
constexpr size_t kFirstListPieces50H1 = 3;

} // namespace

const THiddenObjectScene::TFindList& TScreen_50H1::FirstList()
{
    // Kept equals the pool's size, so all 8 entries are used; 3 locked and 1 fixed make 12. As a
    // local static the list outlives the call, which FindList relies on when it hands out its
    // address.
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
    // Here 9 of the pool's 10 are kept, so one is left out; with 2 locked and 1 fixed that is 12
    // again. The reward widget must match TScreen_51::kGasJet, which the ice there asks for.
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

TScreen_50H1::TScreen_50H1() : TCarriedPieceScene(kInfo50H1, kPieces50H1, kFirstListPieces50H1)
{
    for (const TCarriedPiece& p : kPieces50H1)
        SaveAnimation(p.animation, nullptr);
}

const THiddenObjectScene::TFindList* TScreen_50H1::FindList(int n) const
{
    // Any number but 0 and 1 gives null, as there is no third list.
    return n == 0 ? &FirstList() : n == 1 ? &SecondList() : nullptr;
}

bool TScreen_50H1::SecondListWhen() const
{
    const TScreen_50* arena = SceneAt<TScreen_50>(STATE_SCREEN_50);
    // Owning the lock pick is not enough, it must have been used; with no arena scene found the
    // answer is false.
    return arena && arena->m_bLockPickUsed;
}

THiddenObjectGame* NewScreen_50H1()
{
    return new TScreen_50H1();
}
