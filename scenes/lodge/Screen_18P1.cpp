// TScreen_18P1: the mosaic plates. A click selects a plate; a click on a side neighbour then
// exchanges the two, any other second click only clears the selection. The board is tested
// every frame, so the exchange that completes it solves in the update where it ends.
#include "scenes/lodge/Screen_18P1.h"

#include "game/GameAnim.h"
#include "game/GameApp.h"
#include "game/GameStates.h"
#include "game/ui/UiWidgets.h"
#include "localisation/LocTable.h"
#include "scenes/Scenes.h"

#include <tinyxml.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>
#include <utility>

namespace {

// Runs a nine-plate exchange puzzle from one array, m_sPlaceToWidget, which tells the plate
// standing on each place. Using the missing mosaics in OnTargetObjectClick makes the plates
// clickable and sets m_iCurState to 1. ClickPlate then records two places and a start time but
// leaves the array alone; UpdateScene turns the pair on screen and changes the array when the
// second is over. SolvePuzzle lays out the target board and offers the stone (state 2), and
// picking the stone sets state 3 and starts the way back.
const TSceneInfo kInfo18P1 = {.number = "18P1",
                          .stateId = STATE_SCREEN_18P1,
                          .kind = TSceneKind::Puzzle,
                          .folder = "screen\\Screen_18_p1\\",
                          .outerElement = "SCREEN_18P1_State",
                          .innerElement = "Screen_18P1",
                          .sceneKey = 1181,
                          .musicTrack = 10,
                          .ambientTrack = 1,
                          .parentState = STATE_SCREEN_18,
                          .afterWinState = STATE_SCREEN_18,
                          .skipCallback = "s_18P1_skip",
                          .skipTimeUnit = TSkipTimeUnit::WholeSeconds};

constexpr const char* kMosaics = "inventory_mosaics";
constexpr const char* kStone = "philosophers'_stone";
constexpr float kExchangeSeconds = 1.0f;
constexpr float kPi18P1 = 3.14159265f;

// Rest place of the plate on place (c, r), and of the selection frame 10 pixels up and left.
float RestLeft(int c)
{
    return 103.0f + 270.0f * float(c);
}
float RestTop(int r)
{
    return 44.0f + 185.0f * float(r);
}

std::string AttributeName(int c, int r)
{
    return "m_sPlaceToWidget" + std::to_string(c) + std::to_string(r);
}

} // namespace

// Rows come first here, unlike in m_sPlaceToWidget[c][r], so the table reads as the board looks:
// P_0_0 belongs on column 1, row 0.
const char* const TScreen_18P1::kTarget[kSide][kSide] = {
    {"P_2_0", "P_0_0", "P_1_0"},
    {"P_1_2", "P_2_2", "P_0_1"},
    {"P_1_1", "P_2_1", "P_0_2"},
};

TScreen_18P1::TScreen_18P1() : TPuzzleScene(kInfo18P1)
{
    // The board needs its nine names before any load, since LoadState falls back on them for an
    // attribute the save lacks.
    SetIdentity();
    SaveBool("m_bMosaicsUsed", m_bMosaicsUsed);
    SaveAnimation("use_mosaics.xml", nullptr);
    SaveAnimation("WIN_18_p1.xml", nullptr);
    DealsIn(kMosaics, "Mosaics");
}

std::string TScreen_18P1::PlateName(int c, int r)
{
    return "P_" + std::to_string(c) + "_" + std::to_string(r);
}

void TScreen_18P1::SetIdentity()
{
    for (int c = 0; c < kSide; ++c)
        for (int r = 0; r < kSide; ++r)
            m_sPlaceToWidget[c][r] = PlateName(c, r);
}

bool TScreen_18P1::IsSolved() const
{
    for (int c = 0; c < kSide; ++c)
        for (int r = 0; r < kSide; ++r)
            if (m_sPlaceToWidget[c][r] != kTarget[r][c])
                return false;
    return true;
}

// ---- entering and saving ----

void TScreen_18P1::RegisterObjects()
{
    AddTargetObject("Target_use_mosaics", kCursorUse);
}

void TScreen_18P1::RestoreScene()
{
    GameAnim::Play("screen\\Screen_11_p1\\loop_after_start.xml", nullptr, true);
}

std::string TScreen_18P1::TaskText() const
{
    return LOC_GET_STRING("Click on the adjacent puzzle plates to exchange them. Make all puzzles touching their sides with the same colour and sign to open the hideout.");
}

void TScreen_18P1::SaveState()
{
    TPuzzleScene::SaveState();
    TiXmlElement* inner = SavedRecord();
    if (!inner)
        return;
    // An exchange under way is the player's move made: it is written done, or a restart from
    // the save would put the two plates back.
    std::string board[kSide][kSide];
    // The nine strings are copied as one run, and the swap below is made in the copy: the live
    // array must keep the old order until UpdateScene ends the motion, or the plates would be
    // exchanged twice.
    std::copy(&m_sPlaceToWidget[0][0], &m_sPlaceToWidget[0][0] + kSide * kSide, &board[0][0]);
    if (ExchangeRunning())
        std::swap(board[m_iSwapFromX][m_iSwapFromY], board[m_iSwapToX][m_iSwapToY]);
    for (int c = 0; c < kSide; ++c)
        for (int r = 0; r < kSide; ++r)
            inner->SetAttribute(AttributeName(c, r), board[c][r]);
}

void TScreen_18P1::LoadState(bool flagsOnly)
{
    TPuzzleScene::LoadState(flagsOnly);
    TiXmlElement* inner = SavedRecord();
    if (!inner)
        return;
    // A save is outside input: a board that is not the nine plates, each once, is set back
    // to the start board.
    std::string board[kSide][kSide];
    std::set<std::string> seen;
    for (int c = 0; c < kSide; ++c)
        for (int r = 0; r < kSide; ++r) {
            const char* text = inner->Attribute(AttributeName(c, r).c_str());
            // A missing attribute keeps the plate that the place holds now. If that name also
            // turns up elsewhere in the save, the check below throws out the whole board.
            board[c][r] = text ? text : m_sPlaceToWidget[c][r];
            seen.insert(board[c][r]);
        }
    // Nine different names are needed first: P_0_0 read twice leaves at most eight in the set. The
    // loop then looks for each expected name, which catches nine different names with a stranger
    // among them.
    bool valid = seen.size() == size_t(kSide * kSide);
    for (int c = 0; c < kSide && valid; ++c)
        for (int r = 0; r < kSide && valid; ++r)
            valid = seen.count(PlateName(c, r)) == 1;
    if (valid)
        std::copy(&board[0][0], &board[0][0] + kSide * kSide, &m_sPlaceToWidget[0][0]);
    else
        SetIdentity();
    if (!flagsOnly)
        RefreshPlates();
}

// ---- the board ----

void TScreen_18P1::GetPlatePosition(int c, int r, float& left, float& top) const
{
    left = RestLeft(c);
    top = RestTop(r);
    // The swap places keep their values after an exchange and start as (0, 0), so a match means
    // nothing unless ExchangeRunning also holds.
    const bool from = c == m_iSwapFromX && r == m_iSwapFromY;
    const bool to = c == m_iSwapToX && r == m_iSwapToY;
    if (!ExchangeRunning() || (!from && !to))
        return;
    // An update can fall after the end of the second; the limit stops the plate at the half turn
    // instead of letting it swing past. The angle is pi times the seconds, so it ends on a half
    // turn only with kExchangeSeconds at 1.
    const float t = std::min(GameNow() - m_fSwapStartTime, kExchangeSeconds);
    const float theta = kPi18P1 * t;
    const float mx = (RestLeft(m_iSwapFromX) + RestLeft(m_iSwapToX)) / 2.0f;
    const float my = (RestTop(m_iSwapFromY) + RestTop(m_iSwapToY)) / 2.0f;
    // Places (0, 0) and (1, 0) have their midpoint at (238, 44), and the first plate has dx =
    // -135, dy = 0. At half a second the cosine is 0 and the sine 1, giving (238, -91); at one
    // second the cosine is -1, giving (373, 44), the other rest place.
    const float dx = left - mx, dy = top - my;
    left = mx + dx * std::cos(theta) - dy * std::sin(theta);
    top = my + dx * std::sin(theta) + dy * std::cos(theta);
}

void TScreen_18P1::ClickPlate(const std::string& plate)
{
    // A click during the motion is dropped; a new pair would overwrite the places that UpdateScene
    // still has to exchange.
    if (ExchangeRunning())
        return;
    int c = -1, r = -1;
    for (int i = 0; i < kSide && c < 0; ++i)
        for (int j = 0; j < kSide; ++j)
            if (m_sPlaceToWidget[i][j] == plate) {
                c = i, r = j;
                break;
            }
    if (c < 0)
        return;
    if (m_iSelectedPlaceX < 0 || m_iSelectedPlaceY < 0) {
        m_iSelectedPlaceX = c;
        m_iSelectedPlaceY = r;
    } else {
        // The sum of the two distances is 1 for side neighbours only: a diagonal neighbour gives
        // 2, and the selected plate itself gives 0.
        const int dc = std::abs(c - m_iSelectedPlaceX), dr = std::abs(r - m_iSelectedPlaceY);
        if (dc + dr == 1) {
            m_iSwapFromX = m_iSelectedPlaceX;
            m_iSwapFromY = m_iSelectedPlaceY;
            m_iSwapToX = c;
            m_iSwapToY = r;
            m_fSwapStartTime = GameNow();
        }
        m_iSelectedPlaceX = m_iSelectedPlaceY = -1;
    }
    RefreshPlates();
}

void TScreen_18P1::StartPuzzle()
{
    m_iCurState = 1;
    BeginPlay();
}

void TScreen_18P1::SolvePuzzle()
{
    if (m_iCurState >= 2)
        return;
    for (int c = 0; c < kSide; ++c)
        for (int r = 0; r < kSide; ++r)
            m_sPlaceToWidget[c][r] = kTarget[r][c];
    // The plates are placed before the state becomes 2, because UpdateSceneParticles moves them in
    // state 1 only.
    RefreshPlates();
    PlaySavedAnimation("WIN_18_p1");
    AddPickableObject(kStone, "inventory_philosophers'_stone", LocGetInventory("Philosophers Stone"), "", true, false);
    m_iCurState = 2;
    FinishPuzzle(false);
    RefreshPlates(); // the stone's widget shows
}

void TScreen_18P1::OnSkip()
{
    SolvePuzzle();
    RefreshPlates();
    OnSkipped();
}

void TScreen_18P1::ResetPuzzle()
{
    // Clearing the time drops a running exchange; otherwise UpdateScene would later swap two
    // plates of the fresh board.
    m_fSwapStartTime = 0.0f;
    m_iSelectedPlaceX = m_iSelectedPlaceY = -1;
    m_iSwapFromX = m_iSwapFromY = m_iSwapToX = m_iSwapToY = 0;
    SetIdentity();
    RefreshPlates();
}

void TScreen_18P1::UpdateScene()
{
    if (ExchangeRunning()) {
        // Drawing comes before the exchange of names: the last picture shows both plates at the
        // full half turn, which is where the swapped array then puts them at rest.
        RefreshPlates();
        if (GameNow() - m_fSwapStartTime > kExchangeSeconds) {
            std::swap(m_sPlaceToWidget[m_iSwapFromX][m_iSwapFromY], m_sPlaceToWidget[m_iSwapToX][m_iSwapToY]);
            m_fSwapStartTime = 0.0f;
        }
    }
    if (m_iCurState == 1 && IsSolved())
        SolvePuzzle();
}

void TScreen_18P1::UpdateSceneParticles()
{
    if (m_iCurState != 1)
        return;
    const bool selected = m_iSelectedPlaceX >= 0 && m_iSelectedPlaceY >= 0;
    if (selected && !ExchangeRunning()) {
        SetWidgetProperty("glow_A", "Left", std::to_string(int(RestLeft(m_iSelectedPlaceX)) - 10));
        SetWidgetProperty("glow_A", "Top", std::to_string(int(RestTop(m_iSelectedPlaceY)) - 10));
        SetWidgetProperty("glow_A", "Color", "0xFFffFFff");
    } else {
        SetWidgetProperty("glow_A", "Color", "0");
    }
    for (int c = 0; c < kSide; ++c)
        for (int r = 0; r < kSide; ++r) {
            hxWidget* plate = ui::Find(m_sPlaceToWidget[c][r]);
            if (!plate)
                continue;
            float left = 0, top = 0;
            GetPlatePosition(c, r, left, top);
            plate->SetPropertyFloatByName("Left", left, 0);
            plate->SetPropertyFloatByName("Top", top, 0);
            const bool moving = ExchangeRunning() && ((c == m_iSwapFromX && r == m_iSwapFromY) ||
                                                      (c == m_iSwapToX && r == m_iSwapToY));
            // Both moving plates are lifted over the seven resting ones while they cross them.
            plate->SetPropertyIntByName("zOrder", moving ? 18 : 17, 0);
        }
}

// ---- clicks ----

void TScreen_18P1::OnTargetObjectClick(hxWidget* widget)
{
    if (!widget)
        return;
    const std::string name = widget->GetName();
    if (ClickBack(name))
        return;
    if (name == "Target_use_mosaics") {
        const std::string carried = CarriedItem();
        if (carried.empty()) {
            Say(Line("Hmm... it seems one of the mosaics is missing..."));
        } else if (carried == kMosaics) {
            m_bMosaicsUsed = true;
            PlaySavedAnimation("use_mosaics");
            ConsumeCarriedItem(kMosaics);
            RemoveTargetObject(name);
            RefreshPlates();
            // The plates become click targets only now, so no plate can be selected while one is
            // missing.
            for (int r = 0; r < kSide; ++r)
                for (int c = 0; c < kSide; ++c)
                    AddTargetObject(PlateName(c, r), kCursorArrow);
            StartPuzzle();
        }
    } else if (name.find("P_") != std::string::npos) {
        ClickPlate(name);
    }
}

void TScreen_18P1::OnPickableObjectPicked(hxWidget* widget, TPickableObject& object)
{
    if (object.widgetName == kStone) {
        m_iCurState = 3;
        StartReturn(STATE_SCREEN_18);
        RefreshPlates();
    }
    TPuzzleScene::OnPickableObjectPicked(widget, object);
}

// ---- hints and pending work ----

bool TScreen_18P1::MakeHint()
{
    if (HintAtPickableObject())
        return true;
    if (!m_bMosaicsUsed && HasItem(kMosaics))
        return HintToWidget("Target_use_mosaics");
    HintNothingToDo();
    return false;
}

bool TScreen_18P1::HasOwnPendingActions()
{
    // State 0 counts just when the player holds the missing mosaics; state 2 still counts because
    // the stone has to be taken.
    return (!m_bMosaicsUsed && HasItem(kMosaics)) || m_iCurState == 1 || m_iCurState == 2;
}

THiddenObjectGame* NewScreen_18P1()
{
    return new TScreen_18P1();
}
