// TScreen_27P1: the gate-bars puzzle. The scene holds the wedge, the drag by the mouse, the
// look of the bars and the record; the board holds the rules.
#include "scenes/salon/Screen_27P1.h"

#include "game/GameAnim.h"
#include "game/GameApp.h"
#include "game/GameStates.h"
#include "localisation/LocTable.h"
#include "scenes/Scenes.h"
#include "game/ui/UiWidgets.h"
#include "studio/hxManager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

const TSceneInfo kInfo27P1 = {.number = "27P1",
                          .stateId = STATE_SCREEN_27P1,
                          .kind = TSceneKind::Puzzle,
                          .folder = "screen\\screen_27_p1\\",
                          .outerElement = "SCREEN_27P1_State",
                          .innerElement = "Screen_27P1",
                          .sceneKey = 1271,
                          .musicTrack = 10,
                          .ambientTrack = 1,
                          .parentState = STATE_SCREEN_27,
                          .afterWinState = STATE_SCREEN_28,
                          .skipCallback = "s_27P1_skip"};

constexpr const char* kWedge27P1 = "inventory_wedge";
// A saved cell further out than this is no bar's place: the bar goes back to its start.
constexpr int kFarthestCell = 20;
// Screen cells: 60 by 59 pixels, cell (1, 1) at (115, 77).
constexpr float kCellWidth27P1 = 60.0f, kCellHeight27P1 = 59.0f, kBoardLeft27P1 = 115.0f, kBoardTop27P1 = 77.0f;

} // namespace

// The saved cells are filled from the bars' start cells before SaveInt binds them, so they hold a
// valid layout from the beginning. The keys are built from a bar's index in m_vBars, which follows
// kBarTable. Reordering that table would hand one bar's saved cell to another.
TScreen_27P1::TScreen_27P1() : TPuzzleScene(kInfo27P1)
{
    SaveBool("m_bWedgeUsed", m_bWedgeUsed);
    // A cell no play reaches puts the bar back at its start.
    for (int i = 0; i < kBars; ++i) {
        m_iSavedCell[i][0] = m_vBars[size_t(i)].CellX();
        m_iSavedCell[i][1] = m_vBars[size_t(i)].CellY();
        SaveInt(Numbered("m_bBlocker", i) + "X", m_iSavedCell[i][0], -kFarthestCell, kFarthestCell);
        SaveInt(Numbered("m_bBlocker", i) + "Y", m_iSavedCell[i][1], -kFarthestCell, kFarthestCell);
    }
    SaveAnimation("use_wedge_START_mg.xml", nullptr);
    SaveAnimation("win.xml", nullptr);
    DealsIn("inventory_mosaics", "Mosaics");
    DealsIn(kWedge27P1, "Wedge");
}

std::string TScreen_27P1::TaskText() const
{
    return Line("Drag bars aside in allowed order. When all bars would be removed you could go further to the street.");
}

// ---- entering ----

void TScreen_27P1::RegisterObjects()
{
    AddTargetObject("Target_use_wedge", kCursorUse);
    for (const TGateBar& bar : m_vBars)
        AddTargetObject(bar.name, kCursorHand);
}

// ---- the record ----

void TScreen_27P1::SaveState()
{
    // The live cells must be copied before the base call, because the base saves the bound
    // integers and knows nothing of the bars. CellX and CellY round the position, not the target,
    // so a bar still sliding is saved on the cell it is nearest to.
    for (int i = 0; i < kBars; ++i) {
        m_iSavedCell[i][0] = m_vBars[size_t(i)].CellX();
        m_iSavedCell[i][1] = m_vBars[size_t(i)].CellY();
    }
    TPuzzleScene::SaveState();
}

// Without a record the method stops after the base call and the bars stay where they are. With
// one, the loaded integers are carried over to the springs, which hold the real positions.
void TScreen_27P1::LoadState(bool flagsOnly)
{
    const bool hasRecord = SavedRecord() != nullptr;
    TPuzzleScene::LoadState(flagsOnly);
    if (!hasRecord)
        return;
    // A bar saved mid-drag comes back at rest on its cell; a cell no play reaches puts the
    // bar back at its start.
    const TGateBoard start;
    for (int i = 0; i < kBars; ++i) {
        int column = m_iSavedCell[i][0], row = m_iSavedCell[i][1];
        // One bad coordinate resets both, since a start column with a foreign row would put the
        // bar in a place it can't reach. The limit of 20 leaves room for each way out in the
        // table, such as row -6 of X11.
        if (std::abs(column) > kFarthestCell || std::abs(row) > kFarthestCell) {
            column = start.m_vBars[size_t(i)].CellX();
            row = start.m_vBars[size_t(i)].CellY();
        }
        m_vBars[size_t(i)].RestAt(column, row);
    }
    // The drag range was worked out for the layout before loading, so a grab must not outlive it.
    m_iSelectedBar = -1;
    if (!flagsOnly)
        UpdateParticles();
}

// ---- clicks and the drag ----

void TScreen_27P1::OnSpotClick(hxWidget*, const std::string& name)
{
    // The spot tells three cases apart: an empty hand gets the spoken clue, the wedge starts the
    // play, and another item does nothing.
    if (name == "Target_use_wedge") {
        const std::string carried = CarriedItem();
        if (carried.empty()) {
            Say(Line("Could not hold that. I'd better fix a chain with a wedge if I want gate up."));
            PlaySceneAnimation("click_gate.xml", nullptr, false);
            PlaySound("SE_s27p1_click_gate");
        } else if (carried == kWedge27P1) {
            PlaySound("SE_s27p1_use_wedge");
            m_bWedgeUsed = true;
            PlaySavedAnimation("use_wedge_START_mg");
            ConsumeCarriedItem(kWedge27P1);
            // With the spot gone the wedge step can't run twice. The state change after it lets
            // UpdateScene begin to test for a win.
            RemoveTargetObject(name);
            m_iCurState = kMovingBars;
            BeginPlay();
        }
        return;
    }
    // The bars' names in kBarTable begin with X, which sets them apart from the wedge spot. A name
    // with no bar leaves nothing selected.
    if (!name.empty() && name[0] == 'X') {
        GrabBar(name);
        // The drag is measured from here, so the bar doesn't jump to the mouse on the first
        // update.
        m_fGrabX = float(GetMouseX());
        m_fGrabY = float(GetMouseY());
    }
}

bool TScreen_27P1::OnMouseUp(int, int, int, int)
{
    ReleaseBar();
    return false;
}

void TScreen_27P1::UpdateScene()
{
    const float now = GameNow();
    float dt = now - m_fLastUpdateTime;
    m_fLastUpdateTime = now;
    // A long pause between updates counts as 0.1 seconds at most, and a clock that went back
    // counts as zero. The springs move before the drag, so the grabbed bar ends the update exactly
    // where the mouse put it.
    AdvanceBars(std::clamp(dt, 0.0f, 0.1f));
    if (m_iSelectedBar >= 0) {
        const float mx = float(GetMouseX()), my = float(GetMouseY());
        DragBy(mx - m_fGrabX, my - m_fGrabY);
        m_fGrabX = mx;
        m_fGrabY = my;
    }
    // Finish sets kSolved, so this test passes only once.
    if (m_iCurState == kMovingBars && AreAllBarsRemoved())
        Finish();
    UpdateParticles();
}

void TScreen_27P1::Finish()
{
    for (const TGateBar& bar : m_vBars)
        RemoveTargetObject(bar.name);
    PlaySavedAnimation("win");
    m_iCurState = kSolved;
    FinishPuzzle();
}

// SendBarsOut only sets the springs' targets, so the bars still have to slide away. Finish is
// therefore called directly and doesn't wait for AreAllBarsRemoved.
void TScreen_27P1::OnSkip()
{
    SendBarsOut();
    Finish();
    UpdateParticles();
    OnSkipped();
}

// ---- the look ----

void TScreen_27P1::UpdateSceneParticles()
{
    char text[32];
    for (const TGateBar& bar : m_vBars) {
        // Positions are fractions while a bar moves, so it is drawn between cells. Column 8 gives
        // 7 * 60 + 115 = 535 pixels, and row 2 gives 59 + 77 = 136.
        std::snprintf(text, sizeof text, "%f", double((bar.x.position - 1.0f) * kCellWidth27P1 + kBoardLeft27P1));
        const std::string left = text;
        std::snprintf(text, sizeof text, "%f", double((bar.y.position - 1.0f) * kCellHeight27P1 + kBoardTop27P1));
        const std::string top = text;
        // A bar may have a second widget, its name with "d" added, which must move along with it.
        // Names without a widget are skipped.
        for (const std::string& widget : {bar.name, bar.name + "d"}) {
            if (!ui::Find(widget))
                continue;
            SetWidgetProperty(widget, "Left", left);
            SetWidgetProperty(widget, "Top", top);
        }
    }
}

// ---- hints and pending work ----

bool TScreen_27P1::MakeHint()
{
    if (HintAtPickableObject())
        return true;
    if (m_iCurState == kBeforeWedge && HasItem(kWedge27P1))
        return HintToWidget("Target_use_wedge");
    HintNothingToDo();
    return false;
}

bool TScreen_27P1::HasOwnPendingActions()
{
    // The wedge step counts only once the wedge is in the inventory, while the bars can be moved
    // without any item.
    return (m_iCurState == kBeforeWedge && HasItem(kWedge27P1)) || m_iCurState == kMovingBars;
}

THiddenObjectGame* NewScreen_27P1()
{
    return new TScreen_27P1();
}
