// TScreen_52H1: the hub's hidden objects. The pieces (the ape's head, the horseshoe's second half,
// the gramophone's horn and the card's other half) free the entry each one completes.
#include "scenes/bonus/Screen_52H1.h"

#include "game/GameStates.h"
#include "scenes/Scenes.h"
#include "scenes/bonus/BonusScenes.h"

namespace {

const TSceneInfo kInfo52H1 = {.number = "52H1",
                          .stateId = STATE_SCREEN_52H1,
                          .kind = TSceneKind::HiddenObject,
                          .folder = "screen\\screen_52_h1\\",
                          .outerElement = "Screen_52H1State",
                          .innerElement = "Screen_52H1State",
                          .sceneKey = 1521,
                          .musicTrack = 10,
                          .ambientTrack = 1,
                          .parentState = STATE_SCREEN_52};

// The first two pieces belong to the first list, the others to the second.
const std::vector<TCarriedPiece> kPieces52H1 = {
    {"u_copper_ape", "Target_u_copper_ape", "use_copper_ape.xml", "i_copper_ape",
     "Copper ape statue is cracked - a head is missing."},
    {"u_horseshoe", "Target_u_horseshoe", "use_horseshoe.xml", "i_horseshoe",
     "But where is the second half of this decorative good luck horseshoe?"},
    {"u_gramophone", "Target_u_gramophone", "use_gramophone.xml", "i_gramophone",
     "It is not a gramophone without a loud-speaker."},
    {"u_card", "Target_u_card", "use_card.xml", "i_card", "I wonder where is the other card piece?"},
};
// Splits kPieces52H1 by position: rows 0 and 1 serve the first list, rows 2 and 3 the second.
// Inserting or moving a row there means checking this number and the locked entries of both lists.
constexpr size_t kFirstListPieces52H1 = 2;

} // namespace

const THiddenObjectScene::TFindList& TScreen_52H1::FirstList()
{
    // Built on the first call and kept until the program ends, so the reference returned here and
    // the pointer FindList makes of it stay valid. The two locked entries carry the same i_ names
    // as the first two rows of kPieces52H1. kept equals the nine entries of the pool.
    static const TFindList list = {
        .pool = {{"Book", "i_book"},
                 {"Brooch", "i_brooch"},
                 {"Bust", "i_bust"},
                 {"Compasses", "i_compasses"},
                 {"Fan", "i_fan"},
                 {"Guitarist", "i_guitarist"},
                 {"Pillow", "i_pillow"},
                 {"Mirror", "i_mirror"},
                 {"Road Sign", "i_road_sign"}},
        .kept = 9,
        .locked = {{"Copper Ape", "i_copper_ape"}, {"Horseshoe", "i_horseshoe"}},
        .always = {{"Green Puzzle", "i_green_puzzle"}},
        .rewardWidget = "inventory_CE_green_puzzle",
        .rewardName = "Green Puzzle",
    };
    return list;
}

const THiddenObjectScene::TFindList& TScreen_52H1::SecondList()
{
    // The first strings differ from the pieces' names here (Cat goes with i_gramophone, Watch with
    // i_card); the i_ name is what an entry shares with its row in kPieces52H1.
    static const TFindList list = {
        .pool = {{"Moon", "i_moon"},
                 {"Hanger", "i_peg"},
                 {"Swallow", "i_swallow"},
                 {"Sweet", "i_sweet"},
                 {"Shawl", "i_shawl"},
                 {"Umbrella", "i_umbrella"},
                 {"Wooden Doll", "i_wooden_doll"},
                 {"Skull", "i_skull"},
                 {"Pike", "i_pike"}},
        .kept = 9,
        .locked = {{"Cat", "i_gramophone"}, {"Watch", "i_card"}},
        .always = {{"Screwdriver", "i_screwdriver"}},
        .rewardWidget = "inventory_CE_screwdriver",
        .rewardName = "Screwdriver",
    };
    return list;
}

TScreen_52H1::TScreen_52H1() : TCarriedPieceScene(kInfo52H1, kPieces52H1, kFirstListPieces52H1)
{
    // No end callback is given, so nothing in this class runs when a piece's animation finishes.
    for (const TCarriedPiece& p : kPieces52H1)
        SaveAnimation(p.animation, nullptr);
}

const THiddenObjectScene::TFindList* TScreen_52H1::FindList(int n) const
{
    // n counts from 0; any number but 0 and 1 gives null.
    return n == 0 ? &FirstList() : n == 1 ? &SecondList() : nullptr;
}

bool TScreen_52H1::SecondListWhen() const
{
    // The green piece, which the machine needs, is the first list's reward, so the first list must
    // not come to depend on this condition too.
    return PuzzleSolved(STATE_SCREEN_52P1);
}

THiddenObjectGame* NewScreen_52H1()
{
    // The pointer is not kept here, so ownership passes to the caller.
    return new TScreen_52H1();
}
