// TScreen_11P1: the shadow picture. The coloured glass shard completes the set; from then on a
// shard is lifted by a click and put down by the next, snapping to the nearest place, where it
// changes places with the shard standing there. A shard in its own place is locked.
#include "scenes/firstcity/Screen_11P1.h"

#include "game/GameAnim.h"
#include "game/GameApp.h"
#include "game/GameStates.h"
#include "game/ui/UiWidgets.h"
#include "localisation/LocTable.h"
#include "platform/Random.h"
#include "scenes/Scenes.h"
#include "sound/SoundEffects.h"
#include "studio/hxWidget.h"

#include <algorithm>

namespace {

// Runs the puzzle on one array, m_iMap, which holds the shard standing in each place. A click on a
// piece hangs its widget on the cursor in OnSpotClick, UpdateScene drags the shadow along, and the
// next mouse press goes through OnMouseDown to Drop. Drop exchanges two entries and calls
// SolvePuzzle once IsSolved holds. Widgets are drawn from the array by UpdateSceneParticles, so
// Drop and SolvePuzzle call RefreshPieces after changing it. m_iCurState is 1 from StartPuzzle and
// 2 from SolvePuzzle.
const TSceneInfo kInfo11P1 = {.number = "11P1",
                          .stateId = STATE_SCREEN_11P1,
                          .kind = TSceneKind::Puzzle,
                          .folder = "screen\\Screen_11_p1\\",
                          .outerElement = "SCREEN_11P1_State",
                          .innerElement = "Screen_11P1",
                          .sceneKey = 1111,
                          .musicTrack = 11,
                          .ambientTrack = 1,
                          .parentState = STATE_SCREEN_11,
                          .afterWinState = STATE_SCREEN_11,
                          .skipCallback = "s_11P1_skip",
                          .skipTimeUnit = TSkipTimeUnit::WholeSeconds};

constexpr const char* kShard = "inventory_colored_glass_shard";
constexpr const char* kShardSpot = "Target_use_colored_glass_shard";
constexpr const char* kWin11P1 = "screen\\Screen_11_p1\\WIN.xml";
constexpr const char* kImageFolder = "Screen\\Screen_11_p1\\S";
const char* const kMapNames[TScreen_11P1::kBoard] = {"m_iMap0",  "m_iMap1",  "m_iMap2",  "m_iMap3",
                                                      "m_iMap4",  "m_iMap5",  "m_iMap6",  "m_iMap7",
                                                      "m_iMap8",  "m_iMap9",  "m_iMap10", "m_iMap11",
                                                      "m_iMap12", "m_iMap13", "m_iMap14", "m_iMap15"};

// The number is a place, not a shard: PIECE_5 belongs to place 5 and changes its picture when
// another shard comes to stand there.
std::string Piece(int i)
{
    return "PIECE_" + std::to_string(i);
}

float Float(const std::string& widget, const char* property)
{
    hxWidget* w = ui::Find(widget);
    return w ? w->GetPropertyFloatByName(property) : 0.0f;
}

// The place number after "PIECE_" in a widget name: 1..12, else 0.
int PlaceOf(const std::string& name)
{
    const size_t at = name.find("PIECE_");
    if (at == std::string::npos)
        return 0;
    const std::string digits = name.substr(at + 6);
    // Allowing two digits at most keeps std::stoi from throwing on a huge number. "PIECE_12" gives
    // 12; "PIECE_13" passes here and fails the range test below.
    if (digits.empty() || digits.size() > 2 || !std::all_of(digits.begin(), digits.end(), ::isdigit))
        return 0;
    const int place = std::stoi(digits);
    return place >= 1 && place <= TScreen_11P1::kPlaces ? place : 0;
}

} // namespace

// The board is shuffled when the object is made, not in StartPuzzle, so the shards seen before the
// last one is added already stand where play begins.
TScreen_11P1::TScreen_11P1() : TPuzzleScene(kInfo11P1), m_iMap(ShuffledBoard())
{
    SaveBool("m_bGlassShardUsed", m_bGlassShardUsed);
    for (int i = 0; i < kBoard; ++i)
        SaveInt(kMapNames[i], m_iMap[size_t(i)]);
    SaveAnimationFile("use_colored_glass_shard", "screen\\screen_11_p1\\use_colored_glass_shard.xml", true, nullptr);
    SaveAnimationFile("WIN", kWin11P1, true, nullptr);
    DealsIn(kShard, "Colored Glass Shard");
}

std::array<int, TScreen_11P1::kBoard> TScreen_11P1::ShuffledBoard()
{
    std::array<int, kBoard> board{};
    for (int k = 1; k <= kShards; ++k)
        board[size_t(k)] = k;
    for (int step = 0; step < 64; ++step) {
        const int a = platform::Rand() % kPlaces + 1;
        const int b = platform::Rand() % kPlaces + 1;
        // Skips an exchange that would touch the fixed place or bring a shard home. With shard 5
        // in place 3, drawing a = 3 and b = 5 finds board[3] == 5 and is passed over. An empty
        // place holds 0, which equals no place number.
        if (a == kFixedPlace || b == kFixedPlace || board[size_t(a)] == b || board[size_t(b)] == a)
            continue;
        std::swap(board[size_t(a)], board[size_t(b)]);
    }
    return board;
}

bool TScreen_11P1::ValidBoard(const std::array<int, kBoard>& board)
{
    if (board[0] != 0 || board[13] != 0 || board[14] != 0 || board[15] != 0)
        return false;
    // Slot 0 goes unused so that shard numbers index the counter directly. The range test must
    // come before the count, or a loaded value such as 40 would write outside the array.
    std::array<int, kShards + 1> seen{};
    for (int i = 1; i <= kPlaces; ++i) {
        const int k = board[size_t(i)];
        if (k < 0 || k > kShards)
            return false;
        if (k > 0 && ++seen[size_t(k)] > 1)
            return false;
    }
    return std::all_of(seen.begin() + 1, seen.end(), [](int n) { return n == 1; });
}

// Looking at places 1..8 is enough: with all eight shards there, none is left to stand in places
// 9..12.
bool TScreen_11P1::IsSolved() const
{
    for (int k = 1; k <= kShards; ++k)
        if (m_iMap[size_t(k)] != k)
            return false;
    return true;
}

int TScreen_11P1::NearestPlace(float x, float y) const
{
    int best = 1;
    float bestDistance = 0;
    for (int i = 1; i <= kPlaces; ++i) {
        const std::string snap = "St" + std::to_string(i);
        const float dx = Float(snap, "Left") - x, dy = Float(snap, "Top") - y;
        const float d = dx * dx + dy * dy;
        if (i == 1 || d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return best;
}

// ---- entering and saving ----

void TScreen_11P1::RegisterObjects()
{
    for (int i = 1; i <= kPlaces; ++i)
        m_fSlotPos[size_t(i)] = {Float(Piece(i), "Left"), Float(Piece(i), "Top")};
    // Each shadow keeps a constant distance from its shard. If place 2 has Left 100 and shadow t2
    // has 340, the offset is 240, and shard 2 at Left 180 casts its shadow at 420. This must be
    // read before UpdateSceneParticles moves the shadows away from their layout positions.
    for (int k = 1; k <= kShards; ++k) {
        const std::string shadow = "t" + std::to_string(k);
        m_fShadowOffset[size_t(k)] = {Float(shadow, "Left") - m_fSlotPos[size_t(k)].x,
                                      Float(shadow, "Top") - m_fSlotPos[size_t(k)].y};
    }
    AddTargetObject(kShardSpot, kCursorUse);
    PlaySceneAnimation("loop_after_start.xml", nullptr, true);
}

void TScreen_11P1::LoadState(bool flagsOnly)
{
    // Kept so that a board failing ValidBoard is replaced as a whole, without mixing loaded and
    // earlier entries.
    const std::array<int, kBoard> before = m_iMap;
    TPuzzleScene::LoadState(flagsOnly);
    // A save is outside input: its board indexes the shadows and the places.
    if (!ValidBoard(m_iMap))
        m_iMap = before;
    if (!flagsOnly)
        RefreshPieces();
}

std::string TScreen_11P1::TaskText() const
{
    return LOC_GET_STRING("Drag & Drop glass shards to make a picture of man from their shadows on the back wall.");
}

// ---- the board ----

void TScreen_11P1::UpdateSceneParticles()
{
    for (int i = 1; i <= kPlaces; ++i) {
        const int k = m_iMap[size_t(i)];
        const std::string piece = Piece(i);
        const std::string image = kImageFolder + std::to_string(k);
        SetWidgetProperty(piece, "Image", image);
        SetWidgetVisible(piece, k != 0);
        SetWidgetProperty(piece, "HoverImage", k == i ? std::string() : image + "_glow");
        SetWidgetProperty(piece, "MaskImage", image + "_mask");
        if (k > 0) {
            hxWidget* shadow = ui::Find("t" + std::to_string(k));
            if (shadow) {
                shadow->SetPropertyFloatByName("Left", m_fSlotPos[size_t(i)].x + m_fShadowOffset[size_t(k)].x, 0);
                shadow->SetPropertyFloatByName("Top", m_fSlotPos[size_t(i)].y + m_fShadowOffset[size_t(k)].y, 0);
            }
        }
    }
}

void TScreen_11P1::PlayGlassSound()
{
    static const char* const kSounds[] = {"SE_x6_glass_shard_1", "SE_x6_glass_shard_2", "SE_x6_glass_shard_3"};
    PlaySound(kSounds[platform::Rand() % 3]);
}

void TScreen_11P1::StartPuzzle()
{
    // Empty places become targets too, because a shard put there later must be clickable. Places
    // 9..12 always qualify, since no shard has their number.
    for (int i = 1; i <= kPlaces; ++i)
        if (m_iMap[size_t(i)] != i)
            AddTargetObject(Piece(i), kCursorHand);
    m_iCurState = 1;
    BeginPlay();
}

void TScreen_11P1::SolvePuzzle()
{
    // Writes the finished board outright. After a winning drop this changes nothing; after a skip
    // it puts every shard home.
    for (int i = 0; i < kBoard; ++i)
        m_iMap[size_t(i)] = i >= 1 && i <= kShards ? i : 0;
    RefreshPieces();
    GameAnim::Play(kWin11P1, nullptr, false);
    AddJournalTask("task_loc_11_hiding_place");
    if (GameApp* app = App(); app && app->SoundEffects())
        app->SoundEffects()->PlayRandomSuccess();
    // Set before FinishPuzzle, so that IsWon is already true and IsPlayable false while it runs.
    m_iCurState = 2;
    FinishPuzzle();
}

void TScreen_11P1::OnSkip()
{
    SolvePuzzle();
    RefreshPieces();
    OnSkipped();
}

// ---- clicks and drops ----

void TScreen_11P1::OnSpotClick(hxWidget* widget, const std::string& name)
{
    const std::string carried = CarriedItem();
    if (name == kShardSpot) {
        if (carried.empty()) {
            Say(Line("I should use colored glass shard here..."));
            PlayGlassSound();
        } else if (carried == kShard) {
            PlayGlassSound();
            PlaySound("SE_x6_mailbox");
            m_bGlassShardUsed = true;
            PlaySavedAnimation("use_colored_glass_shard");
            RemoveTargetObject(kShardSpot);
            ConsumeCarriedItem(kShard);
            RefreshPieces();
            StartPuzzle();
        }
        return;
    }
    if (name.find("PIECE_") == std::string::npos)
        return;
    GameApp* app = App();
    // An accepted drop passes its mouse press on to the base class, where it could lift the piece
    // now under the cursor. The gap prevents that: after a drop in frame 200, lifting works from
    // frame 206.
    if (app && app->GetFrameCount() > m_iLastDropFrame + kDropGapFrames)
        app->GameCursor().AttachWidget(widget, 2, false);
}

bool TScreen_11P1::OnMouseDown(int x, int y, int button, int clicks)
{
    const std::string carried = CarriedItem();
    if (carried.find("PIECE_") != std::string::npos) {
        const int source = PlaceOf(carried);
        if (source > 0 && !Drop(source, float(x), float(y)))
            return false; // a refused drop goes no further
    }
    return TPuzzleScene::OnMouseDown(x, y, button, clicks);
}

bool TScreen_11P1::Drop(int source, float x, float y)
{
    PlayGlassSound();
    const int target = NearestPlace(x, y);
    // The shard leaves the cursor and the frame is noted before the test below, so a refused drop
    // also frees the hand and starts the gap.
    LetGoOfCarriedItem();
    if (GameApp* app = App())
        m_iLastDropFrame = app->GetFrameCount();
    if (m_iMap[size_t(target)] == target || m_iMap[size_t(source)] == source)
        return false;
    // An empty target holds 0, so the same exchange also serves as a plain move that leaves the
    // source place empty.
    std::swap(m_iMap[size_t(source)], m_iMap[size_t(target)]);
    RefreshPieces();
    // Both ends are tested because one exchange can bring two shards home: with shard 5 in place 2
    // and shard 2 in place 5, a single drop locks both.
    if (m_iMap[size_t(target)] == target)
        RemoveTargetObject(Piece(target));
    if (m_iMap[size_t(source)] == source)
        RemoveTargetObject(Piece(source));
    if (IsSolved())
        SolvePuzzle();
    return true;
}

// The board doesn't change while a shard is carried, so its number is still found under the place
// it was lifted from. An empty hand or an inventory item gives place 0 and ends the method early.
void TScreen_11P1::UpdateScene()
{
    GameApp* app = App();
    hxWidget* carried = app ? app->GameCursor().GetAttachment() : nullptr;
    const int source = carried ? PlaceOf(carried->GetName()) : 0;
    const int k = source > 0 ? m_iMap[size_t(source)] : 0;
    if (k <= 0 || k > kShards)
        return;
    if (hxWidget* shadow = ui::Find("t" + std::to_string(k))) {
        shadow->SetPropertyFloatByName("Left", carried->GetPropertyFloatByName("Left") + m_fShadowOffset[size_t(k)].x, 0);
        shadow->SetPropertyFloatByName("Top", carried->GetPropertyFloatByName("Top") + m_fShadowOffset[size_t(k)].y, 0);
    }
}

// ---- hints and pending work ----

bool TScreen_11P1::MakeHint()
{
    if (HintAtPickableObject())
        return true;
    if (!m_bGlassShardUsed && HasItem(kShard))
        return HintToWidget(kShardSpot);
    HintNothingToDo();
    return false;
}

bool TScreen_11P1::HasOwnPendingActions()
{
    // A puzzle in play counts as pending work, although MakeHint has no move to show for it.
    return (!m_bGlassShardUsed && HasItem(kShard)) || m_iCurState == 1;
}

THiddenObjectGame* NewScreen_11P1()
{
    return new TScreen_11P1();
}
