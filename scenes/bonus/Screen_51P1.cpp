// TScreen_51P1: the rune pairs. Nothing is shuffled: a pair is the two tiles named after it.
// A mismatch shows both tiles and turns them back slowly; while any tile animation runs the
// board takes no click, which keeps the mismatched runes in sight.
#include "scenes/bonus/Screen_51P1.h"

#include "game/GameAnim.h"
#include "game/GameStates.h"
#include "game/ui/UiWidgets.h"
#include "localisation/LocTable.h"
#include "scenes/Scenes.h"
#include "scenes/bonus/BonusScenes.h"
#include "studio/hxAnimation.h"
#include "studio/hxWidget.h"

#include <tinyxml.h>

namespace {

const TSceneInfo kInfo51P1 = {.number = "51P1",
                          .stateId = STATE_SCREEN_51P1,
                          .kind = TSceneKind::Puzzle,
                          .folder = "screen\\screen_51_p1\\",
                          .outerElement = "SCREEN_51P1_State",
                          .innerElement = "Screen_51P1",
                          .sceneKey = 1511,
                          .musicTrack = 10,
                          .ambientTrack = 1,
                          .parentState = STATE_SCREEN_51,
                          .afterWinState = STATE_SCREEN_52,
                          .skipCallback = "s_51P1_skip",
                          .flyOutX = 510};

constexpr const char* kPaintSpot = "Target_use_paintbrush";
constexpr const char* kSideNames[2] = {"_A", "_B"};

std::string TileName(int pair, int side)
{
    return std::to_string(pair) + kSideNames[side];
}

// The element a pair's side-A pair animation is saved under ("x3_A_true").
std::string PairAnimationElement(int pair)
{
    return "x" + TileName(pair, TScreen_51P1::kSideA) + "_true";
}

} // namespace

TScreen_51P1::TScreen_51P1() : TPuzzleScene(kInfo51P1)
{
    static const char* const kFlagNames[kPairs][2] = {
        {"m_bSymbol00", "m_bSymbol10"}, {"m_bSymbol01", "m_bSymbol11"}, {"m_bSymbol02", "m_bSymbol12"},
        {"m_bSymbol03", "m_bSymbol13"}, {"m_bSymbol04", "m_bSymbol14"}, {"m_bSymbol05", "m_bSymbol15"},
        {"m_bSymbol06", "m_bSymbol16"}, {"m_bSymbol07", "m_bSymbol17"}, {"m_bSymbol08", "m_bSymbol18"},
        {"m_bSymbol09", "m_bSymbol19"},
    };
    for (int k = 0; k < kPairs; ++k)
        for (int side : {kSideA, kSideB})
            SaveBool(kFlagNames[k][side], m_bSymbol[k][side]);
    SaveAnimation("mg_start.xml", nullptr);
    // Only the pairs found come back on a load (LoadState).
    for (int n = 1; n <= kPairs; ++n)
        SaveAnimationFile(PairAnimationElement(n), TileAnimation(n, kSideA, "_true.xml"), false, nullptr);
    SaveAnimation("mg_win.xml", nullptr);
    DealsIn(kPaintbrush, "Paintbrush");
}

std::string TScreen_51P1::TaskText() const
{
    return LOC_GET_STRING("Click on puzzles and find all pairs of runes to make the whole picture colorful.");
}

bool TScreen_51P1::ParseTile(const std::string& name, int& pair, int& side)
{
    // One or two digits, then the side: "1_A" .. "10_B".
    const size_t digits = name.find_first_not_of("0123456789");
    if (digits == 0 || digits == std::string::npos || digits > 2)
        return false;
    const std::string rest = name.substr(digits);
    if (rest != kSideNames[kSideA] && rest != kSideNames[kSideB])
        return false;
    const int n = std::stoi(name.substr(0, digits));
    // Only the names the tiles bear: no pair outside 1..10, no leading zero.
    if (n < 1 || n > kPairs || name != TileName(n, rest == kSideNames[kSideA] ? kSideA : kSideB))
        return false;
    pair = n;
    side = rest == kSideNames[kSideA] ? kSideA : kSideB;
    return true;
}

std::string TScreen_51P1::TileAnimation(int pair, int side, const char* suffix) const
{
    return SceneFile(TileName(pair, side) + suffix);
}

bool TScreen_51P1::IsSolved() const
{
    for (const auto& pair : m_bSymbol)
        if (!pair[kSideA] || !pair[kSideB])
            return false;
    return true;
}

bool TScreen_51P1::IsTileAnimationPlaying() const
{
    for (int n = 1; n <= kPairs; ++n)
        for (int side : {kSideA, kSideB})
            for (const char* suffix : {"_false.xml", "_true.xml", ".xml"})
                if (IsAnimationPlaying(TileAnimation(n, side, suffix)))
                    return true;
    return false;
}

// ---- entering and saving ----

void TScreen_51P1::RegisterObjects()
{
    AddTargetObject(kPaintSpot, kCursorUse);
    for (int n = 1; n <= kPairs; ++n)
        for (int side : {kSideA, kSideB})
            AddTargetObject(TileName(n, side), kCursorUse);
}

void TScreen_51P1::LoadState(bool flagsOnly)
{
    // An open tile is not saved: a face-up tile without its partner comes back as one that
    // ignores clicks, and its partner's click finds the pair.
    m_iOpenPair = 0;
    TPuzzleScene::LoadState(flagsOnly);
    if (flagsOnly)
        return;
    TiXmlElement* record = SavedRecord();
    hxAnimationManager* am = hxAnimationManager::Get();
    if (!record || !am)
        return;
    for (int n = 1; n <= kPairs; ++n) {
        if (!m_bSymbol[n - 1][kSideA] || !m_bSymbol[n - 1][kSideB])
            continue;
        if (hxAnimation* found = am->GetAnimation(TileAnimation(n, kSideA, "_true.xml")))
            found->LoadState(PairAnimationElement(n).c_str(), record, nullptr);
    }
    RefreshObjectWidgets();
}

// ---- clicks ----

void TScreen_51P1::OnSpotClick(hxWidget*, const std::string& name)
{
    const std::string carried = CarriedItem();
    if (name == kPaintSpot) {
        if (carried.empty()) {
            Say(Line("Another unfinished portal painting. Don't know why, but all colors faded. It must be "
                               "some trick of Katherine, but I think I could restore a painting if I had a "
                               "paintbrush."));
        } else if (carried == kPaintbrush) {
            StartPuzzle();
            ConsumeCarriedItem(kPaintbrush);
            RemoveTargetObject(kPaintSpot);
            RefreshObjectWidgets();
        }
        return;
    }
    int pair = 0, side = 0;
    // Tiles turn only while the puzzle is in play: before the paintbrush the picture is faded,
    // and a board won then would be in play again, face up and dead, after the brush.
    if (m_iCurState == kInPlay && ParseTile(name, pair, side))
        ClickTile(pair, side);
}

void TScreen_51P1::PlayTile(int pair, int side, const char* suffix, float speed)
{
    const std::string file = TileAnimation(pair, side, suffix);
    GameAnim::Play(file, nullptr, false);
    if (speed > 0.0f)
        if (hxAnimation* a = ui::Animation(file))
            a->SetSpeed(speed);
}

void TScreen_51P1::ClickTile(int pair, int side)
{
    if (pair < 1 || pair > kPairs || (side != kSideA && side != kSideB) || IsTileAnimationPlaying())
        return;
    bool* tiles = m_bSymbol[pair - 1];
    const int other = 1 - side;
    if (tiles[side]) {
        // A found tile, or another pair's tile is the open one.
        if (pair != m_iOpenPair)
            return;
        // The open tile clicked again turns back, at the speed its animation last had.
        PlayTile(pair, side, "_false.xml", 0.0f);
        tiles[side] = false;
        m_iOpenPair = 0;
        return;
    }
    if (m_iOpenPair == 0 || m_iOpenPair == pair) {
        m_iOpenPair = pair;
        tiles[side] = true;
        if (!tiles[other]) {
            PlayTile(pair, side, ".xml", kOpenSpeed);
            return;
        }
        PlayTile(pair, kSideA, "_true.xml", 0.0f);
        PlayTile(pair, kSideB, "_true.xml", 0.0f);
        m_iOpenPair = 0;
        if (IsSolved())
            OnSolved();
        return;
    }
    // A mismatch: the clicked tile shows and turns back with the open one, slowly.
    PlayTile(pair, side, "_false.xml", kMismatchSpeed);
    const int open = m_iOpenPair;
    bool* openTiles = m_bSymbol[open - 1];
    PlayTile(open, openTiles[kSideA] ? kSideA : kSideB, "_false.xml", kMismatchSpeed);
    openTiles[kSideA] = openTiles[kSideB] = false;
    m_iOpenPair = 0;
}

// ---- the puzzle's course ----

void TScreen_51P1::StartPuzzle()
{
    PlaySavedAnimation("mg_start");
    PlaySound("SE_s51p1_mg_start");
    m_iCurState = kInPlay;
    BeginPlay();
    RefreshObjectWidgets();
}

void TScreen_51P1::OnSolved()
{
    PlayRandomSuccess();
    PlaySavedAnimation("mg_win");
    m_iCurState = kSolved;
    FinishPuzzle();
}

void TScreen_51P1::OnSkip()
{
    RefreshObjectWidgets();
    OnSkipped();
    OnSolved();
}

// ---- hints and pending work ----

bool TScreen_51P1::MakeHint()
{
    if (HintAtPickableObject())
        return true;
    if (m_iCurState == kWaiting && HasItem(kPaintbrush))
        return HintToWidget(kPaintSpot);
    HintNothingToDo();
    return false;
}

bool TScreen_51P1::HasOwnPendingActions()
{
    return (m_iCurState == kWaiting && HasItem(kPaintbrush)) || m_iCurState == kInPlay;
}

THiddenObjectGame* NewScreen_51P1()
{
    return new TScreen_51P1();
}
