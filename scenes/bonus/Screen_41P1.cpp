// TScreen_41P1: the portal painting. Two repairs, then pieces exchanged with their neighbours in a
// 0.3 s half turn about their midpoint; the restored picture opens the portal to scene 46, which
// the player walks through (there is no return after the win).
#include "scenes/bonus/Screen_41P1.h"

#include "studio/hxWidget.h"
#include "game/GameApp.h"
#include "game/GameStates.h"
#include "game/ui/UiWidgets.h"
#include "localisation/LocTable.h"
#include "scenes/Scenes.h"
#include "scenes/bonus/BonusScenes.h"
#include "studio/hxMotion.h"

#include <cmath>
#include <cstdlib>
#include <utility>

namespace {

// Takes the painting through three stages held in m_iCurState: waiting for two repairs, exchanging
// pieces, solved. OnSpotClick sets the repair flags, and the end of a repair animation starts the
// play once both are set. ClickPiece then pairs two pieces, UpdateScene turns them about their
// midpoint, and FinishSwap commits the exchange and tests for the win; OnSkip reaches the same
// OnSolved. While m_fSwapStart is not 0, clicks on pieces are refused and the board layout leaves
// the positions to UpdateScene. Position and place are stored per piece and have to change
// together.
const TSceneInfo kInfo41P1 = {.number = "41P1",
                          .stateId = STATE_SCREEN_41P1,
                          .kind = TSceneKind::Puzzle,
                          .folder = "screen\\screen_41_p1\\",
                          .outerElement = "SCREEN_41P1_State",
                          .innerElement = "Screen_41P1",
                          .sceneKey = 1411,
                          .musicTrack = 10,
                          .ambientTrack = 1,
                          .parentState = STATE_SCREEN_41,
                          .skipCallback = "s_41P1_skip"};

constexpr const char* kOrangeBrush = "inventory_CE_orange_brush";
constexpr const char* kScrap = "inventory_CE_painting_scrap";
constexpr const char* kPieceSpot = "Target_p";
constexpr float kPi41P1 = 3.14159265f;

void SetFloat41P1(const std::string& widget, const char* property, float value)
{
    if (hxWidget* w = ui::Find(widget))
        w->SetPropertyFloatByName(property, value, 0);
}

// The piece number of a piece spot's name ("Target_p7": 7); 0 for anything else.
int PieceOf(const std::string& name)
{
    const std::string prefix = kPieceSpot;
    const size_t at = name.find(prefix);
    if (at == std::string::npos)
        return 0;
    const std::string digits = name.substr(at + prefix.size());
    // At most two digits pass, so atoi cannot overflow. The test also turns away other spots with
    // the same prefix: Target_picture_spot leaves "icture_spot" and gives 0. Target_p11 passes
    // here and fails the range check below.
    if (digits.empty() || digits.size() > 2 || digits.find_first_not_of("0123456789") != std::string::npos)
        return 0;
    const int k = std::atoi(digits.c_str());
    return k >= 1 && k <= TScreen_41P1::kPieces ? k : 0;
}

} // namespace

// The table is symmetric: place 1 lists 5 and place 5 lists 1. A link has to be entered in both
// rows, or an exchange would depend on which piece is clicked first.
const int TScreen_41P1::kNeighbours[kPieces][6] = {
    {5, 10, 2, 8, 4, 7}, {10, 1, 8}, {6, 5, 9}, {7, 1, 8}, {3, 6, 10, 1, 7, 9},
    {3, 5, 10},          {9, 5, 1, 4}, {2, 1, 4}, {3, 5, 7}, {6, 5, 1, 2},
};
// Each piece number occurs exactly once. A repeated number would make the picture unsolvable,
// because IsSolved needs a different home for every piece.
const int TScreen_41P1::kHomePiece[kPieces] = {6, 3, 4, 10, 5, 1, 9, 7, 8, 2};

TScreen_41P1::TScreen_41P1() : TPuzzleScene(kInfo41P1)
{
    ResetPlaces();
    SaveBool("m_bOrangeBrushUsed", m_bOrangeBrushUsed);
    SaveBool("m_bPaintingScrapUsed", m_bPaintingScrapUsed);
    SaveInt("m_iSelCell", m_iSelCell, 0, kPieces);
    // The saved names count from 0 and the arrays from 1, so the entry numbered 0 holds piece 1.
    // The place is limited to 0..9 and the selection above to 0..10, where 0 means none.
    for (int i = 0; i < kPieces; ++i) {
        SaveFloat(Numbered("m_vPointX", i), m_vPointX[i + 1]);
        SaveFloat(Numbered("m_vPointY", i), m_vPointY[i + 1]);
        SaveInt(Numbered("m_iPointID", i), m_iPointID[i + 1], 0, kPieces - 1);
    }
    auto repairEnd = [this] { OnRepairEnd(); };
    // Both repairs share one end step, because they may be made in either order.
    SaveAnimation("p1_ani_orange_brush.xml", repairEnd);
    SaveAnimation("p1_ani_painting_scrap.xml", repairEnd);
    SaveAnimation("p1_ani_win.xml", [this] { OnWinEnd(); });
    SaveAnimation("loop_portal.xml", nullptr);
    DealsIn("inventory_CE_yellow_paint", "Yellow Paint");
    DealsIn("inventory_CE_drybrush", "Drybrush");
    DealsIn(kOrangeBrush, "Orange Brush");
    DealsIn(kScrap, "Painting Scrap");
}

TScreen_41P1::~TScreen_41P1() = default;

void TScreen_41P1::ResetPlaces()
{
    // Piece k starts at place k - 1. Against kHomePiece only piece 5 is then at home, at place 4,
    // so a fresh board is not solved.
    for (int k = 1; k <= kPieces; ++k)
        m_iPointID[k] = k - 1;
}

bool TScreen_41P1::AreNeighbours(int placeA, int placeB)
{
    if (placeA < 0 || placeA >= kPieces)
        return false;
    // Places count from 0 but the table from 1, hence the + 1: for places 0 and 4, row 0 contains
    // 5 and the answer is true. The test for 0 skips the filler, which would otherwise match a
    // placeB of -1.
    for (int n : kNeighbours[placeA])
        if (n != 0 && n == placeB + 1)
            return true;
    return false;
}

bool TScreen_41P1::IsSolved() const
{
    for (int k = 1; k <= kPieces; ++k) {
        // The range is checked before the place is used as an index. Piece 6, for instance, has to
        // lie at place 0, since kHomePiece[0] is 6.
        const int place = m_iPointID[k];
        if (place < 0 || place >= kPieces || kHomePiece[place] != k)
            return false;
    }
    return true;
}

std::string TScreen_41P1::TaskText() const
{
    return LOC_GET_STRING("Exchange the nearby puzzles so an image on the picture is restored.");
}

// ---- entering and saving ----

void TScreen_41P1::RegisterObjects()
{
    AddTargetObject("Target_picture_spot", kCursorUse);
    AddTargetObject("Target_painting_scrap", kCursorUse);
    for (int k = 1; k <= kPieces; ++k)
        AddTargetObject(Numbered(kPieceSpot, k), kCursorArrow);
    // The layout's places; a saved game replaces them.
    for (int k = 1; k <= kPieces; ++k) {
        // The layout position of piece k stands for place k - 1, in agreement with ResetPlaces.
        hxWidget* w = ui::Find(Numbered("p", k));
        m_vPointX[k] = ui::FloatProp(w, "Left");
        m_vPointY[k] = ui::FloatProp(w, "Top");
    }
}

void TScreen_41P1::SaveState()
{
    // Finishing first means the base class writes exchanged positions together with exchanged
    // places. The exchange may also complete the picture, and then OnSolved runs before anything
    // is written.
    if (m_fSwapStart != 0.0f)
        FinishSwap();
    TPuzzleScene::SaveState();
}

void TScreen_41P1::LoadState(bool flagsOnly)
{
    TPuzzleScene::LoadState(flagsOnly);
    // A save is outside input: the pieces must lie on ten different places, the selection must
    // be a piece; an exchange running from an earlier visit is dropped.
    bool seen[kPieces] = {};
    bool valid = true;
    for (int k = 1; k <= kPieces && valid; ++k) {
        const int place = m_iPointID[k];
        // Ten places in range without a repeat fill the board exactly. If pieces 1 and 2 both
        // claim place 0, the second finds it taken and all ten place numbers are reset.
        valid = place >= 0 && place < kPieces && !seen[place];
        if (valid)
            seen[place] = true;
    }
    if (!valid)
        ResetPlaces();
    // One coordinate that is infinite or not a number resets both of that piece's coordinates, so
    // neither reaches the widgets.
    for (int k = 1; k <= kPieces; ++k)
        if (!std::isfinite(m_vPointX[k]) || !std::isfinite(m_vPointY[k]))
            m_vPointX[k] = m_vPointY[k] = 0.0f;
    m_fSwapStart = 0.0f;
    m_iSwapFrom = m_iSwapTo = 0;
    if (!flagsOnly)
        RefreshBoard();
}

// ---- clicks ----

void TScreen_41P1::OnSpotClick(hxWidget*, const std::string& name)
{
    const std::string carried = CarriedItem();
    // The comparison is case-sensitive: this spot is spelled with a small s, unlike
    // Target_Screen_46 in scene 41. It is added in OnSolved, and it reacts only to an empty hand.
    if (name == "Target_screen_46") {
        if (carried.empty()) {
            ExitTo(STATE_SCREEN_46, "", "");
            KeepSkipTime();
        }
    } else if (name == "Target_picture_spot") {
        if (carried == kOrangeBrush) {
            PlaySound("SE_s41p1_ani_orange_brush");
            // The flag is set at the click, while the play waits for the end of the animation. The
            // refresh below therefore already sees the repair as made.
            m_bOrangeBrushUsed = true;
            PlaySavedAnimation("p1_ani_orange_brush");
            ConsumeCarriedItem(kOrangeBrush);
            RemoveTargetObject(name);
            RefreshBoard();
        } else if (carried == "inventory_CE_yellow_paint") {
            Say(Line("It is only a paint, I'd better use a paintbrush. Anyway yellow does not suit here."));
        } else if (carried == "inventory_CE_drybrush") {
            Say(Line("Drybrush is useless without orange paint."));
        } else if (carried.empty()) {
            Say(Line("Ah! Water washed part of the orange sky when a vase fell down. I'd better paint it "
                               "over with orange color."));
        }
    } else if (name == "Target_painting_scrap") {
        if (carried == kScrap) {
            m_bPaintingScrapUsed = true;
            PlaySavedAnimation("p1_ani_painting_scrap");
            ConsumeCarriedItem(kScrap);
            RemoveTargetObject(name);
            RefreshBoard();
        } else if (carried.empty()) {
            Say(Line("A scrap is torn out of picture. What if I'll put it back in place?"));
        }
    } else if (const int k = PieceOf(name); k != 0) {
        ClickPiece(k);
    }
}

void TScreen_41P1::ClickPiece(int k)
{
    // A running exchange blocks further clicks, because m_iSwapFrom and m_iSwapTo hold just one
    // pair.
    if (k < 1 || k > kPieces || m_fSwapStart != 0.0f || m_iCurState != kInPlay)
        return;
    if (m_iSelCell <= 0) {
        m_iSelCell = k;
    } else {
        const int s = m_iSelCell;
        // The places are compared, not the piece numbers, since pieces move. On a fresh board
        // pieces 1 and 5 lie at places 0 and 4 and are exchanged; pieces 2 and 3 at places 1 and 2
        // are not. No place neighbours itself, so a second click on the same piece just clears the
        // selection.
        if (AreNeighbours(m_iPointID[s], m_iPointID[k])) {
            m_fSwapStart = GameNow();
            m_iSwapFrom = s;
            m_iSwapTo = k;
        }
        m_iSelCell = 0;
    }
    RefreshBoard();
}

// If the second repair is made while the first animation runs, the first end already finds both
// flags set and starts the play. The later end then finds kInPlay and does nothing.
void TScreen_41P1::OnRepairEnd()
{
    // Both ends may come after both repairs: the play starts once.
    if (m_bOrangeBrushUsed && m_bPaintingScrapUsed && m_iCurState == kWaiting)
        StartPuzzle();
}

void TScreen_41P1::StartPuzzle()
{
    m_iCurState = kInPlay;
    BeginPlay();
    for (int k = 1; k <= kPieces; ++k) {
        // The spots were registered with the arrow cursor, so they are removed and added again to
        // get the use cursor.
        RemoveTargetObject(Numbered(kPieceSpot, k));
        AddTargetObject(Numbered(kPieceSpot, k), kCursorUse);
    }
    RefreshBoard();
}

// ---- the exchange ----

void TScreen_41P1::UpdateScene()
{
    if (m_fSwapStart == 0.0f)
        return;
    const float now = GameNow();
    // The end is handled before any turning, so a late frame cannot carry the pieces past the half
    // turn.
    if (now >= m_fSwapStart + kSwapSeconds) {
        FinishSwap();
        return;
    }
    const int h = m_iSwapFrom, g = m_iSwapTo;
    if (h < 1 || h > kPieces || g < 1 || g > kPieces) {
        m_fSwapStart = 0.0f;
        return;
    }
    // 3.3333333 is 1 / kSwapSeconds, so t runs from 0 to 1; a change to the duration has to change
    // this factor too.
    const float t = (now - m_fSwapStart) * 3.3333333f;
    // Half the vector from g to h: added to g it gives the midpoint, and its length is the radius.
    // With h at (300, 100) and g at (200, 100), the centre is (250, 100) and the radius 50.
    const float dx = (m_vPointX[h] - m_vPointX[g]) * 0.5f, dy = (m_vPointY[h] - m_vPointY[g]) * 0.5f;
    const float cx = m_vPointX[g] + dx, cy = m_vPointY[g] + dy;
    const float r = std::sqrt(dx * dx + dy * dy);
    const float a0 = GetVectorAngle(dx, dy);
    // At t = 0 piece h is at its own position and at t = 1 at that of g. In the example, with a0 =
    // 0, half way through puts h at (250, 150) and g, half a turn ahead, at (250, 50).
    SetFloat41P1(Numbered("p", h), "Left", cx + r * std::cos(t * kPi41P1 + a0));
    SetFloat41P1(Numbered("p", h), "Top", cy + r * std::sin(t * kPi41P1 + a0));
    SetFloat41P1(Numbered("p", g), "Left", cx + r * std::cos((t + 1.0f) * kPi41P1 + a0));
    SetFloat41P1(Numbered("p", g), "Top", cy + r * std::sin((t + 1.0f) * kPi41P1 + a0));
    RefreshBoard();
}

void TScreen_41P1::FinishSwap()
{
    const int h = m_iSwapFrom, g = m_iSwapTo;
    // Cleared before the refresh, because UpdateSceneParticles does not place the pieces while an
    // exchange is marked as running.
    m_fSwapStart = 0.0f;
    if (h >= 1 && h <= kPieces && g >= 1 && g <= kPieces) {
        std::swap(m_vPointX[h], m_vPointX[g]);
        std::swap(m_vPointY[h], m_vPointY[g]);
        // Position and place are swapped as one step. If only one of them changed, the picture on
        // screen and the test in IsSolved would disagree.
        std::swap(m_iPointID[h], m_iPointID[g]);
        if (m_iCurState == kInPlay && IsSolved())
            OnSolved();
    }
    RefreshBoard();
}

// ---- the win ----

void TScreen_41P1::OnSkip()
{
    // The pieces stay where they are: an exchange still turning is dropped.
    m_fSwapStart = 0.0f;
    // With the exchange cleared, this puts two half-turned pieces back at their stored positions.
    // Their places were not swapped yet, so nothing else needs undoing.
    RefreshBoard();
    OnSkipped();
    OnSolved();
}

void TScreen_41P1::OnSolved()
{
    // The piece spots go first, so a solved picture takes no more clicks on its pieces. After a
    // skip the pieces may be out of place, so code that needs the outcome should read m_iCurState
    // and not IsSolved.
    for (int k = 1; k <= kPieces; ++k)
        RemoveTargetObject(Numbered(kPieceSpot, k));
    PlayRandomSuccess();
    m_iCurState = kSolved;
    FinishPuzzle(false); // the player leaves through the portal
    PlaySavedAnimation("p1_ani_win");
    AddTargetObject("Target_screen_46", kCursorForward);
    Say(Line("Ah! This picture seems to be a magical portal. And it seems that I recognize the city behind "
                       "\xF8\xE5\xFE thats how Katherine escaped from me."));
    RefreshBoard();
}

void TScreen_41P1::OnWinEnd()
{
    // The loop starts when the win animation ends, so the two follow one another.
    PlaySavedAnimation("loop_portal", true);
}

// ---- the board ----

void TScreen_41P1::UpdateSceneParticles()
{
    for (int k = 1; k <= kPieces; ++k) {
        const int place = m_iPointID[k];
        // The hover animation belongs to the place and not to the piece lying there: piece 1 at
        // place 0 gets p1_ani_p6.xml, as 6 is the home piece of that place.
        const int home = place >= 0 && place < kPieces ? kHomePiece[place] : k;
        SetWidgetProperty(Numbered(kPieceSpot, k), "HoverAnimation",
                          "screen\\screen_41_p1\\p1_ani_p" + std::to_string(home) + ".xml");
    }
    // UpdateScene refreshes the board in the middle of a turn. Without this return the stored
    // positions would overwrite the turning ones; the glow also keeps its last colour until the
    // exchange ends.
    if (m_fSwapStart != 0.0f)
        return;
    for (int k = 1; k <= kPieces; ++k) {
        const std::string spot = Numbered(kPieceSpot, k), glow = Numbered("green_light_", k), piece = Numbered("p", k);
        SetWidgetProperty(spot, "IgnoreMouseClicks", m_iCurState == kInPlay ? "0" : "1");
        // The spot sits 3 to the left of its piece and 6 above it: a piece at (200, 150) has its
        // spot at (197, 144).
        SetFloat41P1(spot, "Left", m_vPointX[k] - 3.0f);
        SetFloat41P1(spot, "Top", m_vPointY[k] - 6.0f);
        SetWidgetProperty(glow, "Color", k == m_iSelCell ? kTextColour : "0");
        for (const std::string& w : {piece, glow}) {
            SetFloat41P1(w, "Left", m_vPointX[k]);
            SetFloat41P1(w, "Top", m_vPointY[k]);
        }
    }
}

// ---- hints and pending work ----

bool TScreen_41P1::MakeHint()
{
    if (HintAtPickableObject())
        return true;
    // A repair is hinted only while the player has its item, and the brush comes before the scrap
    // if both are at hand.
    if (m_iCurState == kWaiting && !m_bOrangeBrushUsed && HasItem(kOrangeBrush))
        return HintToWidget("Target_picture_spot");
    if (m_iCurState == kWaiting && !m_bPaintingScrapUsed && HasItem(kScrap))
        return HintToWidget("Target_painting_scrap");
    if (m_iCurState == kSolved && HasPendingBehind(STATE_SCREEN_46))
        return HintToWidget("Target_screen_46");
    HintNothingToDo();
    return false;
}

bool TScreen_41P1::HasOwnPendingActions()
{
    // While waiting, the scene has work only if a repair can be made now. In play it has work
    // until the win, and once solved none of its own.
    if (m_iCurState == kWaiting)
        return (!m_bOrangeBrushUsed && HasItem(kOrangeBrush)) || (!m_bPaintingScrapUsed && HasItem(kScrap));
    return m_iCurState == kInPlay;
}

THiddenObjectGame* NewScreen_41P1()
{
    return new TScreen_41P1();
}
