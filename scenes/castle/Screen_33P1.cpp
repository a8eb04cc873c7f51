// TScreen_33P1: the relief puzzle. A first click selects a part (not part 3), a second click
// in the same ring exchanges the two parts; their pictures turn the shorter way about the
// ring's centre and grow a little while they pass over the others. The win is looked for when
// a swap's 0.6 s have run.
#include "scenes/castle/Screen_33P1.h"

#include "game/GameApp.h"
#include "game/GameStates.h"
#include "game/ui/UiWidgets.h"
#include "scenes/Scenes.h"
#include "sound/SoundEffects.h"
#include "studio/hxMotion.h"
#include "studio/hxWidget.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace {

// Runs the relief as one array, the part at each place, which a valid pair of clicks changes at
// once; the turning pictures only catch up with it. ClickPlace picks the pair and hands it to
// Swap, which stores the start time and the angles. UpdateScene redraws until the time is up and
// passes a solved board to OnSolved, where OnSkip also ends. A nonzero m_fSwapStart marks a
// running swap and blocks clicks, so two swaps can't overlap.
const TSceneInfo kInfo33P1 = {.number = "33P1",
                          .stateId = STATE_SCREEN_33P1,
                          .kind = TSceneKind::Puzzle,
                          .folder = "screen\\screen_33_p1\\",
                          .outerElement = "SCREEN_33P1_State",
                          .innerElement = "Screen_33P1State",
                          .sceneKey = 1331,
                          .musicTrack = 10,
                          .ambientTrack = 1,
                          .parentState = STATE_SCREEN_33,
                          .afterWinState = STATE_SCREEN_33,
                          .skipCallback = "s_33P1_skip"};

constexpr float kStepDegrees = 45.0f;
constexpr float kRadians33P1 = 0.017453292f, kDegrees33P1 = 57.295776f;
constexpr const char* kWin33P1 = "MG_33_win";

// Serves places and parts alike, because part c belongs at place c: 0 to 7 are one ring, 8 to 15
// the other, so 7 and 8 don't match.
bool SameRing(int a, int b)
{
    return (a < TScreen_33P1::kRingSize) == (b < TScreen_33P1::kRingSize);
}

} // namespace

// Place 0 holds part 2, place 7 holds part 0, and part 3 alone starts at home. A new deal must
// pass PlayableBoard, since swaps can't carry a part across rings.
const int TScreen_33P1::kStartBoard[kPlaces] = {2, 4, 7, 3, 6, 1, 5, 0, 9, 14, 11, 15, 13, 12, 10, 8};

TScreen_33P1::TScreen_33P1() : TPuzzleScene(kInfo33P1)
{
    std::copy(std::begin(kStartBoard), std::end(kStartBoard), m_iPos2CellID);
    for (int i = 0; i < kPlaces; ++i)
        SaveInt(Numbered("m_iPos2CellID", i), m_iPos2CellID[i]);
    SaveAnimation(std::string(kWin33P1) + ".xml", nullptr);
    DealsIn("inventory_relief_part", "Relief Part");
}

int TScreen_33P1::PlaceOf(const std::string& widget)
{
    // Takes exactly two digits after POS_: POS_16 gives 15, while POS_1, POS_00 and POS_17 all
    // give -1.
    const size_t at = widget.find("POS_");
    if (at == std::string::npos)
        return -1;
    const std::string digits = widget.substr(at + 4);
    if (digits.size() != 2 || !std::isdigit(static_cast<unsigned char>(digits[0])) ||
        !std::isdigit(static_cast<unsigned char>(digits[1])))
        return -1;
    const int place = std::stoi(digits) - 1;
    return place >= 0 && place < kPlaces ? place : -1;
}

bool TScreen_33P1::PlayableBoard(const int board[kPlaces])
{
    bool seen[kPlaces] = {};
    for (int i = 0; i < kPlaces; ++i) {
        const int c = board[i];
        // The range test comes first, as seen[c] may be read only with a valid c. Sixteen distinct
        // values in range mean that no part is absent either.
        if (c < 0 || c >= kPlaces || seen[c] || !SameRing(c, i))
            return false;
        seen[c] = true;
    }
    return board[kFixedPart] == kFixedPart;
}

int TScreen_33P1::PosOf(int c) const
{
    for (int i = 0; i < kPlaces; ++i)
        if (m_iPos2CellID[i] == c)
            return i;
    return 0;
}

bool TScreen_33P1::IsSolved() const
{
    for (int i = 0; i < kPlaces; ++i)
        if (m_iPos2CellID[i] != i)
            return false;
    return true;
}

std::string TScreen_33P1::TaskText() const
{
    return Line("Click on puzzle parts to exchange them. To open a secret door - complete an image.");
}

void TScreen_33P1::RegisterObjects()
{
    for (int n = 1; n <= kPlaces; ++n)
        AddTargetObject(Numbered("POS_", n, 2), kCursorUse);
}

void TScreen_33P1::LoadState(bool flagsOnly)
{
    int board[kPlaces];
    std::copy(std::begin(m_iPos2CellID), std::end(m_iPos2CellID), board);
    TPuzzleScene::LoadState(flagsOnly);
    m_fSwapStart = 0.0f;
    if (!PlayableBoard(m_iPos2CellID)) {
        // A damaged save's board could never be solved: the board played so far stays.
        std::copy(std::begin(board), std::end(board), m_iPos2CellID);
        if (!flagsOnly)
            RefreshBoard();
    }
}

// ---- the board ----

void TScreen_33P1::OnSpotClick(hxWidget*, const std::string& name)
{
    const int place = PlaceOf(name);
    if (place >= 0)
        ClickPlace(place);
}

void TScreen_33P1::ClickPlace(int place)
{
    // A solved relief stays solved: the open door does not turn back into a puzzle.
    if (m_fSwapStart != 0.0f || m_iCurState >= 2 || place < 0 || place >= kPlaces)
        return;
    if (m_iSelected < 0) {
        if (m_iPos2CellID[place] != kFixedPart)
            m_iSelected = place;
        RefreshBoard();
        return;
    }
    const int selected = m_iSelected;
    // The selected place itself passes this test: its part swaps with itself, growing and
    // shrinking without a turn. A click on part 3 or in the other ring only drops the selection.
    if (m_iPos2CellID[place] != kFixedPart && SameRing(selected, place)) {
        Swap(selected, place);
        return;
    }
    m_iSelected = -1;
    RefreshBoard();
}

void TScreen_33P1::Swap(int selected, int clicked)
{
    // Puts every part back on the common level, since the last swap left its two on 88.
    for (int n = 1; n <= kPlaces; ++n)
        SetWidgetProperty(Numbered("CELL_", n, 2), "zOrder", "42");
    m_fSwapStart = GameNow();
    m_iMovingA = m_iPos2CellID[selected];
    m_iMovingB = m_iPos2CellID[clicked];
    SetWidgetProperty(Numbered("CELL_", m_iMovingA + 1, 2), "zOrder", "88");
    SetWidgetProperty(Numbered("CELL_", m_iMovingB + 1, 2), "zOrder", "88");
    // The starting angles are read before the exchange, because PosOf looks in the board and would
    // give the new places afterwards.
    m_fAFrom = float(m_iMovingA - PosOf(m_iMovingA)) * kStepDegrees;
    m_fBFrom = float(m_iMovingB - PosOf(m_iMovingB)) * kStepDegrees;
    std::swap(m_iPos2CellID[selected], m_iPos2CellID[clicked]);
    // Each part turns the shorter way to its new place.
    auto to = [this](int part, float from) {
        const float target = float(part - PosOf(part)) * kStepDegrees;
        // Swapping places 0 and 7 of the start board: part 2 goes from 90 towards -225, a
        // difference of -315 that wraps to 45, so it ends at 135, the same direction as -225.
        return from + WrapAngle((target - from) * kRadians33P1) * kDegrees33P1;
    };
    m_fATo = to(m_iMovingA, m_fAFrom);
    m_fBTo = to(m_iMovingB, m_fBFrom);
    m_iSelected = -1;
    RefreshBoard();
}

void TScreen_33P1::UpdateScene()
{
    if (m_fSwapStart == 0.0f)
        return;
    if (m_fSwapStart + kSwapSeconds > GameNow()) {
        RefreshBoard();
        return;
    }
    // Cleared before the win test: it frees the clicks and keeps a solved board from being
    // reported again on the next update.
    m_fSwapStart = 0.0f;
    RefreshBoard();
    if (IsSolved())
        OnSolved();
}

void TScreen_33P1::UpdateSceneParticles()
{
    const float now = GameNow();
    const bool swapping = m_fSwapStart != 0.0f && now < m_fSwapStart + kSwapSeconds;
    const int selectedPart = m_iSelected >= 0 && m_iSelected < kPlaces ? m_iPos2CellID[m_iSelected] : -1;
    for (int c = 0; c < kPlaces; ++c) {
        float angle = float(c - PosOf(c)) * kStepDegrees;
        float scale = 1.0f;
        const bool highlighted = c == selectedPart;
        SetWidgetVisible(Numbered("GLOW_", c + 1, 2), highlighted);
        SetWidgetVisible(Numbered("CELL_", c + 1, 2), !highlighted);
        if (swapping && (c == m_iMovingA || c == m_iMovingB)) {
            // The factor is 1 / kSwapSeconds and must follow it, so that t runs from 0 to 1. The
            // scale reaches 1.2 at t = 0.2, holds, and falls from t = 0.8 back to 1.
            const float t = (now - m_fSwapStart) * 1.6666666f;
            const bool a = c == m_iMovingA;
            angle = (1.0f - t) * (a ? m_fAFrom : m_fBFrom) + t * (a ? m_fATo : m_fBTo);
            scale = t < 0.2f ? 1.0f + t : t > 0.8f ? 1.2f - (t - 0.8f) : 1.2f;
        }
        if (hxWidget* cell = ui::Find(Numbered("CELL_", c + 1, 2))) {
            cell->SetPropertyFloatByName("Scale", scale, 0);
            cell->SetPropertyFloatByName("Rotate", angle, 0);
        }
        if (hxWidget* glow = ui::Find(Numbered("GLOW_", c + 1, 2)))
            glow->SetPropertyFloatByName("Rotate", angle, 0);
    }
}

void TScreen_33P1::OnSolved()
{
    if (GameApp* app = App(); app && app->SoundEffects())
        app->SoundEffects()->PlayRandomSuccess();
    PlaySavedAnimation(kWin33P1);
    m_fSwapStart = 0.0f;
    // A skip arrives with an unsolved board, so each part is put home here; after a real win this
    // changes nothing.
    for (int i = 0; i < kPlaces; ++i)
        m_iPos2CellID[i] = i;
    RefreshBoard();
    m_iCurState = 2;
    FinishPuzzle();
}

void TScreen_33P1::OnSkip()
{
    RefreshBoard();
    OnSkipped();
    OnSolved();
}

THiddenObjectGame* NewScreen_33P1()
{
    return new TScreen_33P1();
}
