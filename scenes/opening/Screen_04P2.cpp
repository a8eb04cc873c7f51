// TScreen_04P2: the lamp panel of the coal wagon. The hatch is oiled, the bulb put in, then
// six wiring boards follow; every pair of lamps of one colour is joined by a wire drawn with
// the mouse.
#include "scenes/opening/Screen_04P2.h"

#include "game/GameAnim.h"
#include "game/GameApp.h"
#include "game/GameCursor.h"
#include "game/GameFunctor.h"
#include "game/GameStates.h"
#include "game/ui/UiWidgets.h"
#include "localisation/LocTable.h"
#include "scenes/Scenes.h"
#include "sound/TrackManager.h"
#include "studio/hxCallbacks.h"
#include "studio/hxGameClock.h"

#include <tinyxml.h>

namespace {

TSceneInfo MakeInfo04P2()
{
    // The braces fill the leading members by position, so their order must follow TSceneInfo; the
    // remaining ones are set by name.
    TSceneInfo info = {"04P2", STATE_SCREEN_04P2, TSceneKind::Puzzle, "screen\\Screen_04_p2\\",
                       "Screen_04P2_State", "Screen_04P2", 1042};
    info.musicTrack = 4;
    info.ambientTrack = 1;
    info.parentState = STATE_SCREEN_04;
    info.afterWinState = STATE_SCREEN_04;
    info.skipCallback = TScreen_04P2::kSkipCallback;
    info.skipTimeUnit = TSkipTimeUnit::WholeSeconds;
    return info;
}
const TSceneInfo kInfo04P2 = MakeInfo04P2();

std::string TaskLine()
{
    return LOC_GET_STRING("Connect all the light bulbs of the same color with wires. Simply CLICK on the light bulb "
                          "and draw a path to the next bulb to be connected to with your mouse.");
}

bool IsBoardState(int state)
{
    // Stage 0 (no bulb yet) and stage 7 (solved) both fail, so skipping, playing and the check for
    // a finished board are confined to stages 1 to 6.
    return state >= 1 && state <= TScreen_04P2::kBoards;
}

} // namespace

TScreen_04P2::TScreen_04P2() : TPuzzleScene(kInfo04P2)
{
    SaveBool("m_bOiler2Used", m_bOiler2Used);
    SaveBool("m_bIndicatorBulbUsed", m_bIndicatorBulbUsed);
    SaveAnimation("use_oiler2.xml", nullptr);
    // This callback starts the wiring: at stage 0 OnIndicatorBulbEnd calls NextLevel, which puts
    // up the first board.
    SaveAnimation("use_indicator_bulb.xml", [this] { OnIndicatorBulbEnd(); });
    for (int n = 1; n <= kBoards; ++n)
        SaveAnimation("startlevel_" + std::to_string(n) + ".xml", nullptr);
    SaveAnimation("WIN_04_p2.xml", nullptr);

    DealsIn("inventory_oiler2", "Oiler");
    DealsIn("inventory_indicator_bulb", "Indicator Bulb");
}

TScreen_04P2::~TScreen_04P2() = default;

// ---- entering, leaving, saving ----

void TScreen_04P2::RegisterObjects()
{
    // Only the hatch is registered here. The bulb's spot is added once the hatch has been oiled,
    // and the lamps by NextLevel as each board goes up.
    AddTargetObject("Target_use_oiler2", kCursorUse);
}

std::string TScreen_04P2::TaskText() const
{
    return TaskLine();
}

bool TScreen_04P2::IsPlayable() const
{
    return IsBoardState(m_iCurState);
}

void TScreen_04P2::SaveState()
{
    // The base saves its members first; the board then adds its own data to the same record.
    // Without a record the lamps and wires are not written.
    TPuzzleScene::SaveState();
    // The lamps and wires follow the members, colour by colour.
    if (TiXmlElement* record = SavedRecord())
        m_board.Write(record);
}

void TScreen_04P2::LoadState(bool flagsOnly)
{
    TChapterScene::LoadState(flagsOnly);
    if (const TiXmlElement* record = SavedRecord())
        m_board.Read(record); // also ends any drawing and rebuilds the cells
    // A damaged save must not name a board that does not exist.
    if (m_iCurState < 0)
        m_iCurState = 0;
    // Anything above 7 becomes 7, so a saved stage of 12 loads as solved.
    if (m_iCurState > kWon)
        m_iCurState = kWon;
    if (!flagsOnly)
        UpdateParticles();
}

void TScreen_04P2::GoBack()
{
    // The HUD's back control only clicks here; the way out is "Target_Back".
    BackControlClick();
}

bool TScreen_04P2::OnMouseDown(int x, int y, int, int)
{
    // The answer of Press only decides the sound. The return value is a separate matter: whether
    // the inventory was hit, and false when there is no app.
    if (m_board.Press())
        PlaySound("SE_CLICK_FAIL");
    GameApp* app = App();
    return app && app->Inventory().HitTest(x, y, 0, 0);
}

// ---- clicks ----

void TScreen_04P2::OnTargetObjectClick(hxWidget* widget)
{
    if (!widget)
        return;
    const std::string name = widget->GetName();
    GameApp* app = App();
    if (!app)
        return;
    const std::string carried = CarriedItem();
    if (ClickBack(name))
        return;
    if (name == "Target_use_oiler2") {
        if (carried.empty()) {
            // Once oiled the hatch is no longer rusty: no remark then.
            if (m_bOiler2Used)
                return;
            Say(Line("Ouch! Seems rusty and jammed. I'd better oil it up."));
            PlaySceneAnimation("click_hatch.xml", nullptr, false);
            PlaySound("SE_s04p2_click_hatch");
        } else if (carried == "inventory_oiler2") {
            // Any other carried item falls through both branches and does nothing. The callback
            // adds the bulb's spot, which keeps the order hatch first, bulb second. The hatch spot
            // itself stays, hence the flag test for an empty hand above.
            UseCarriedItem({.spot = "Target_use_oiler2",
                            .item = "inventory_oiler2",
                            .sound = "SE_s04p2_use_oiler2",
                            .animation = "use_oiler2",
                            .flag = &m_bOiler2Used,
                            .removeSpot = false,
                            .then = [this] { AddTargetObject("Target_use_indicator_bulb", kCursorUse); }});
        }
        return;
    }
    const TUseSpot kBulb = {.spot = "Target_use_indicator_bulb",
                                   .item = "inventory_indicator_bulb",
                                   .animation = "use_indicator_bulb",
                                   .flag = &m_bIndicatorBulbUsed,
                                   .lineWhenNothing = "Hmm... One of the indicator bulbs is missing."};
    if (UseSpot(kBulb, name))
        return;
    // Reached only when neither the way out, the hatch nor the bulb took the click. The picture is
    // refreshed only if the board accepted the lamp.
    if (name.find("lamp_") != std::string::npos && m_board.ClickLamp(name))
        UpdateParticles();
}

// ---- boards ----

void TScreen_04P2::NextLevel()
{
    // Past the last board (a board finished in the moments after a skip) there is nothing
    // to put up.
    if (m_iCurState < 0 || m_iCurState > kBoards)
        return;
    // The finished board's lamps have to go before SetLayout, because UsedLampNames answers for
    // the layout in place and would then name the new lamps.
    for (const std::string& lamp : m_board.UsedLampNames())
        RemoveTargetObject(lamp);
    m_board.ClearUsedWires();
    // The stage is the number of the board just finished, so at 6 there is no next layout and the
    // puzzle is won.
    if (m_iCurState == kBoards) {
        Win();
        return;
    }
    // Layouts count from 0 and stages from 1, so the stage before the increment is the next
    // layout's index: at stage 2 it puts in layout 2, then becomes 3 and plays startlevel_3.
    m_board.SetLayout(m_iCurState);
    PlaySound("SE_x0_woosh2");
    for (const std::string& lamp : m_board.UsedLampNames())
        AddTargetObject(lamp, kCursorUse);
    // No colour is being drawn on a fresh board, so a wire begun on the old one cannot run on;
    // UpdateScene also stops at this value.
    m_board.m_iCurColor = TWireBoard::kNone;
    m_board.RebuildCells();
    UpdateParticles();
    ++m_iCurState;
    PlaySceneAnimation("startlevel_" + std::to_string(m_iCurState) + ".xml", nullptr, false);
    BeginPlay();
}

void TScreen_04P2::Win()
{
    PlaySound("SE_s04p2_win");
    // Set before FinishPuzzle, so that IsWon is already true and IsPlayable false when the ending
    // starts.
    m_iCurState = kWon;
    PlaySavedAnimation("WIN_04_p2");
    FinishPuzzle();
}

void TScreen_04P2::OnSkip()
{
    // Outside the boards a skip does nothing; in particular it cannot win a second time at stage
    // 7.
    if (!IsBoardState(m_iCurState))
        return;
    // Sends the opening animations of all boards to their last frame, since a skip can pass over
    // boards that never went up. One that is not found is passed over.
    for (int n = 1; n <= kBoards; ++n)
        if (hxAnimation* a = ui::Animation(SceneFile("startlevel_" + std::to_string(n) + ".xml")))
            a->GoToEnd();
    Win();
    UpdateParticles();
    OnSkipped();
}

// ---- hints and pending work ----

bool TScreen_04P2::MakeHint()
{
    if (HintAtPickableObject())
        return true;
    // The hints follow the story order and need the item in hand: oiler first, then the bulb once
    // the hatch is oiled. The wiring itself gets no pointer.
    if (!m_bOiler2Used && HasItem("inventory_oiler2"))
        return HintToWidget("Target_use_oiler2");
    if (m_bOiler2Used && !m_bIndicatorBulbUsed && HasItem("inventory_indicator_bulb"))
        return HintToWidget("Target_use_indicator_bulb");
    HintNothingToDo();
    return false;
}

bool TScreen_04P2::HasOwnPendingActions()
{
    // An item that is still to be used counts as work only while the player has it; a board being
    // wired always does.
    return (!m_bOiler2Used && HasItem("inventory_oiler2")) ||
           (m_bOiler2Used && !m_bIndicatorBulbUsed && HasItem("inventory_indicator_bulb")) ||
           IsBoardState(m_iCurState);
}

// ---- every frame ----

void TScreen_04P2::PlayFailSounds(int count)
{
    for (int i = 0; i < count; ++i)
        PlaySound("SE_CLICK_FAIL");
}

void TScreen_04P2::UpdateScene()
{
    // Looks at the wires as the last frame left them, so a chain closed by the Step below moves
    // the puzzle on in the next call.
    if (IsBoardState(m_iCurState) && m_board.AreAllChainsComplete())
        NextLevel();
    if (m_board.m_iCurColor == TWireBoard::kNone)
        return;
    // While a colour is being drawn, the wire follows the cell under the cursor in every frame,
    // with no further click needed.
    const TWireBoard::StepResult step = m_board.Step(TWireBoard::MouseToCell(GetCursorX(), GetCursorY()));
    PlayFailSounds(step.failSounds);
    if (step.changed || step.failSounds > 0)
        UpdateParticles();
}

void TScreen_04P2::UpdateSceneParticles()
{
    ShowActionSparkle("Particle_indicator_bulb", !m_bIndicatorBulbUsed);
    ShowActionSparkle("Particle_use_oiler2", !m_bOiler2Used);

    for (int x = 0; x < TWireBoard::kSize; ++x) {
        for (int y = 0; y < TWireBoard::kSize; ++y) {
            // Each cell is drawn by a widget named after its indices: cell (3, 1) is "3_1".
            const std::string tile = std::to_string(x) + "_" + std::to_string(y);
            const TWireCell& cell = m_board.m_Cells[x][y];
            SetWidgetProperty(tile, "TileAnimFrameIndex", std::to_string(cell.frame));
            SetWidgetProperty(tile, "Color", TWireBoard::GetWireColour(cell.colour));
        }
    }
    for (int i = 0; i < TWireBoard::kColours; ++i) {
        const TWireEndPoints& e = m_board.m_EndPoint[i];
        if (!e.used)
            continue;
        // Both lamps of a pair light up together, and only when their whole chain is joined; a
        // colour the board does not use has no lamps to set.
        const std::string glow = m_board.IsChainComplete(i) ? "0xFFffFFff" : "0";
        SetWidgetProperty("lamp_glow_" + std::to_string(e.P1x) + "_" + std::to_string(e.P1y), "Color", glow);
        SetWidgetProperty("lamp_glow_" + std::to_string(e.P2x) + "_" + std::to_string(e.P2y), "Color", glow);
    }
}

THiddenObjectGame* NewScreen_04P2()
{
    return new TScreen_04P2();
}
