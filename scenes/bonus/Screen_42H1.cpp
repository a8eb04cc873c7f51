// TScreen_42H1: the shop's hidden objects. The pieces (the scissors' second half, the photo's
// missing piece, the pencil stroke of the "4" and the rag) free the entry each one completes.
#include "scenes/bonus/Screen_42H1.h"

#include "game/GameStates.h"
#include "scenes/Scenes.h"
#include "scenes/bonus/Screen_46.h"

namespace {

// Feeds a carried-piece scene with its data: four pieces with their spots, animations and lines,
// and two find lists. The constructor hands the base the scene record, the piece table and the
// number of pieces that go with the first list. FindList then supplies a list by its zero-based
// number, and SecondListWhen reads another scene's progress to tell whether the second may come.
const TSceneInfo kInfo42H1 = {.number = "42H1",
                          .stateId = STATE_SCREEN_42H1,
                          .kind = TSceneKind::HiddenObject,
                          .folder = "screen\\screen_42_h1\\",
                          .outerElement = "Screen_42H1State",
                          .innerElement = "Screen_42H1State",
                          .sceneKey = 1421,
                          .musicTrack = 10,
                          .ambientTrack = 1,
                          .parentState = STATE_SCREEN_42};

// The first two pieces belong to the first list, the others to the second.
const std::vector<TCarriedPiece> kPieces42H1 = {
    {"u_scissors", "Target_u_scissors", "use_scissors.xml", "i_scissors", "And where is the second half of the scissors?"},
    {"u_photo", "Target_u_photo", "use_photo.xml", "i_photo", "A picture is torn, maybe I could find a missing piece?"},
    {"u_4", "Target_u_4", "use_4.xml", "i_4", "Roman V transforms to four with only I written nearby. But where is the pencil?"},
    {"u_rag", "Target_u_rag", "use_rag.xml", "i_bone", "What a dird. How could I clean it up?"},
};
// Splits kPieces42H1 by position: with 2, rows 0 and 1 (scissors, photo) go with the first list
// and rows 2 and 3 with the second. Their i_ widgets are the locked entries of that list, so
// moving a row means changing both places.
constexpr size_t kFirstListPieces42H1 = 2;

} // namespace

const THiddenObjectScene::TFindList& TScreen_42H1::FirstList()
{
    // Built on the first call and then shared, so the pointer FindList hands out outlives the
    // scene object. The kept, locked and always entries add up to 9 + 2 + 1 = 12.
    static const TFindList list = {
        .pool = {{"Bell", "i_bell"},
                 {"Shell", "i_shell"},
                 {"Fish", "i_fish"},
                 {"7", "i_7"},
                 {"Spiral", "i_spiral"},
                 {"Handprint", "i_handprint"},
                 {"Black Band", "i_black_band"},
                 {"Star", "i_star"},
                 {"Knight", "i_knight"},
                 {"Blot", "i_bolt"},
                 {"Sword", "i_sword"},
                 {"Butterfly", "i_butterfly"}},
        .kept = 9,
        .locked = {{"Scissors", "i_scissors"}, {"Photo", "i_photo"}},
        .always = {{"Ship", "i_ship"}},
        .rewardWidget = "inventory_CE_scissors",
        .rewardName = "Scissors",
    };
    return list;
}

const THiddenObjectScene::TFindList& TScreen_42H1::SecondList()
{
    // No entry is fixed here, so one more is kept from the pool and the sum is again 12: 10 + 2 +
    // 0.
    static const TFindList list = {
        .pool = {{"Matches", "i_matches"},
                 {"Button", "i_button"},
                 {"Nail", "i_nail"},
                 {"Card", "i_card2"},
                 {"Orange", "i_orange"},
                 {"Cup", "i_cup"},
                 {"Dice", "i_dice"},
                 {"Ornate Handle", "i_ornate_handle"},
                 {"Domino", "i_domino"},
                 {"Pipe", "i_pipe"},
                 {"Ring", "i_ring"},
                 {"Sad Smile", "i_sad_smile"},
                 {"Paperclip", "i_paperclip"}},
        .kept = 10,
        .locked = {{"4", "i_4"}, {"Bone", "i_bone"}},
        .always = {},
        .rewardWidget = "inventory_CE_ornate_handle",
        .rewardName = "Ornate Handle",
    };
    return list;
}

TScreen_42H1::TScreen_42H1() : TCarriedPieceScene(kInfo42H1, kPieces42H1, kFirstListPieces42H1) {}

const THiddenObjectScene::TFindList* TScreen_42H1::FindList(int n) const
{
    // A number other than 0 or 1, negative ones included, gives null.
    return n == 0 ? &FirstList() : n == 1 ? &SecondList() : nullptr;
}

bool TScreen_42H1::SecondListWhen() const
{
    // The flag is read from scene 46 at each call, so no copy here can go stale. Without a scene
    // object the answer is false and the list keeps waiting.
    const TScreen_46* street = SceneAt<TScreen_46>(STATE_SCREEN_46);
    return street && street->m_bSausageTaken;
}

THiddenObjectGame* NewScreen_42H1()
{
    return new TScreen_42H1();
}
