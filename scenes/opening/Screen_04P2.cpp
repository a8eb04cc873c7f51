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

TSceneInfo MakeInfo()
{
    TSceneInfo info = {"04P2", STATE_SCREEN_04P2, TSceneKind::Puzzle, "screen\\Screen_04_p2\\",
                       "Screen_04P2_State", "Screen_04P2", 1042};
    info.musicTrack = 4;
    info.ambientTrack = 1;
    return info;
}
const TSceneInfo kInfo = MakeInfo();

std::string TaskLine()
{
    return LOC_GET_STRING("Connect all the light bulbs of the same color with wires. Simply CLICK on the light bulb "
                          "and draw a path to the next bulb to be connected to with your mouse.");
}

bool IsBoardState(int state)
{
    return state >= 1 && state <= TScreen_04P2::kBoards;
}

} // namespace

TScreen_04P2::TScreen_04P2() : TChapterScene(kInfo)
{
    SaveSeconds("m_fSkipPassedTime", m_fSkipPassedTime);
    SaveBool("m_bOiler2Used", m_bOiler2Used);
    SaveBool("m_bIndicatorBulbUsed", m_bIndicatorBulbUsed);
    SaveAnimation("use_oiler2.xml", nullptr);
    SaveAnimation("use_indicator_bulb.xml", [this] { OnIndicatorBulbEnd(); });
    for (int n = 1; n <= kBoards; ++n)
        SaveAnimation("startlevel_" + std::to_string(n) + ".xml", nullptr);
    SaveAnimation("WIN_04_p2.xml", nullptr);

    DealsIn("inventory_oiler2", "Oiler");
    DealsIn("inventory_indicator_bulb", "Indicator Bulb");

    m_skip.reset(MakeFunctor([this](hxCallbackArgs*) { OnSkip(); }));
    hxRegisterCallback::RegisterCallback(kSkipCallback, m_skip.get());
}

TScreen_04P2::~TScreen_04P2()
{
    // Only while the name is still ours: a newer scene object may hold it.
    auto& callbacks = hxRegisterCallback::GetCallbackMap();
    auto it = callbacks.find(kSkipCallback);
    if (it != callbacks.end() && it->second == m_skip.get())
        hxRegisterCallback::UnregisterCallback(kSkipCallback);
}

// ---- entering, leaving, saving ----

void TScreen_04P2::Enter()
{
    // A return still pending from an earlier visit (left or loaded over meanwhile) must not
    // send this visit straight back.
    m_fReturnTime = 0.0f;
    EnterCommonSteps();
    AddTargetObject("Target_Back", kCursorBack);
    AddTargetObject("Target_use_oiler2", kCursorUse);
    GiveTesterItems();
    LoadState(false);
    SelectMusic();
    Update();
    GameApp* app = App();
    if (app) {
        if (IsBoardState(m_iCurState)) {
            app->m_hintManager.EnterSkipMode(kSkipCallback, m_fSkipPassedTime);
            app->m_inGameMenu.SetFinalAction(TaskLine());
        } else {
            app->m_inGameMenu.SetFinalAction("");
        }
        if (app->ambienceTracks)
            app->ambienceTracks->SelectAmbientTrack(uint16_t(Info().ambientTrack));
    }
    PlayFadeIn();
    UpdateParticles();
}

TiXmlElement* TScreen_04P2::SavedRecord() const
{
    GameApp* app = App();
    TiXmlElement* root = app ? app->GetSaveRootElement() : nullptr;
    TiXmlElement* outer = root ? root->FirstChildElement(Info().outerElement) : nullptr;
    return outer ? outer->FirstChildElement(Info().innerElement) : nullptr;
}

void TScreen_04P2::SaveState()
{
    // The skip recharge spent so far goes with the record while a board is being wired here.
    GameApp* app = App();
    if (app && app->m_pCurrentScreen == this && app->m_hintManager.IsSkipMode() && IsBoardState(m_iCurState))
        m_fSkipPassedTime = app->m_hintManager.GetSkipElapsed();
    TChapterScene::SaveState();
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
    if (m_iCurState > kWon)
        m_iCurState = kWon;
    if (!flagsOnly)
        UpdateParticles();
}

void TScreen_04P2::GoBack()
{
    // The HUD's back control only clicks here; the way out is "Target_Back".
    if (!GameAnim::IsPlaying("screen\\fadeinfadeout\\fadeout_animation.xml"))
        PlaySound("SE_CLICK_CHANGESCREEN");
}

bool TScreen_04P2::OnMouseDown(int x, int y, int, int)
{
    if (m_board.Press())
        PlaySound("SE_CLICK_FAIL");
    GameApp* app = App();
    return app && app->m_inventory.HitTest(x, y, 0, 0);
}

void TScreen_04P2::CollectScreens(std::vector<int>& visited)
{
    // The panel adds nothing of its own: the coal wagon answers for it.
    if (GameApp* app = App())
        if (THiddenObjectGame* wagon = app->GetScene(STATE_SCREEN_04))
            wagon->CollectScreens(visited);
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
    if (name == "Target_Back") {
        if (!carried.empty())
            return;
        ExitTo(STATE_SCREEN_04, "", "");
        m_fSkipPassedTime = app->m_hintManager.GetSkipElapsed();
        return;
    }
    if (name == "Target_use_oiler2") {
        if (carried.empty()) {
            // Once oiled the hatch is no longer rusty: no remark then.
            if (m_bOiler2Used)
                return;
            Say(LOC_GET_STRING("Ouch! Seems rusty and jammed. I'd better oil it up."));
            PlaySceneAnimation("click_hatch.xml", nullptr, false);
            PlaySound("SE_s04p2_click_hatch");
        } else if (carried == "inventory_oiler2") {
            PlaySound("SE_s04p2_use_oiler2");
            m_bOiler2Used = true;
            PlaySavedAnimation("use_oiler2");
            ConsumeCarriedItem(carried);
            UpdateParticles();
            AddTargetObject("Target_use_indicator_bulb", kCursorUse);
        }
        return;
    }
    if (name == "Target_use_indicator_bulb") {
        if (carried.empty()) {
            Say(LOC_GET_STRING("Hmm... One of the indicator bulbs is missing."));
        } else if (carried == "inventory_indicator_bulb") {
            m_bIndicatorBulbUsed = true;
            PlaySavedAnimation("use_indicator_bulb");
            RemoveTargetObject("Target_use_indicator_bulb");
            ConsumeCarriedItem(carried);
            UpdateParticles();
        }
        return;
    }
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
    for (const std::string& lamp : m_board.UsedLampNames())
        RemoveTargetObject(lamp);
    m_board.ClearUsedWires();
    if (m_iCurState == kBoards) {
        Win();
        return;
    }
    m_board.SetLayout(m_iCurState);
    PlaySound("SE_x0_woosh2");
    for (const std::string& lamp : m_board.UsedLampNames())
        AddTargetObject(lamp, kCursorUse);
    m_board.m_iCurColor = TWireBoard::kNone;
    m_board.RebuildCells();
    UpdateParticles();
    ++m_iCurState;
    PlaySceneAnimation("startlevel_" + std::to_string(m_iCurState) + ".xml", nullptr, false);
    if (GameApp* app = App()) {
        app->m_hintManager.EnterSkipMode(kSkipCallback, m_fSkipPassedTime);
        app->m_inGameMenu.SetFinalAction(TaskLine());
    }
}

void TScreen_04P2::Win()
{
    PlaySound("SE_s04p2_win");
    m_iCurState = kWon;
    PlaySavedAnimation("WIN_04_p2");
    if (GameApp* app = App()) {
        app->m_inGameMenu.SetFinalAction("");
        app->m_hintManager.LeaveSkipMode();
    }
    m_fReturnTime = float(GetGameTime()) + 2.0f;
}

void TScreen_04P2::OnSkip()
{
    if (!IsBoardState(m_iCurState))
        return;
    for (int n = 1; n <= kBoards; ++n)
        if (hxAnimation* a = ui::Animation(SceneFile("startlevel_" + std::to_string(n) + ".xml")))
            a->GoToEnd();
    Win();
    UpdateParticles();
    if (GameApp* app = App())
        app->m_hintManager.LeaveSkipMode();
}

// ---- hints and pending work ----

bool TScreen_04P2::MakeHint()
{
    if (HintAtPickableObject())
        return true;
    if (!m_bOiler2Used && HasItem("inventory_oiler2"))
        return HintToWidget("Target_use_oiler2");
    if (m_bOiler2Used && !m_bIndicatorBulbUsed && HasItem("inventory_indicator_bulb"))
        return HintToWidget("Target_use_indicator_bulb");
    HintNothingToDo();
    return false;
}

bool TScreen_04P2::HasPendingActions(std::vector<int>& visited)
{
    const int key = Info().sceneKey;
    for (int v : visited)
        if (v == key)
            return false;
    visited.push_back(key);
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
    if (m_fReturnTime != 0.0f && GetGameTime() > m_fReturnTime) {
        ExitTo(STATE_SCREEN_04, "", "");
        m_fReturnTime = 0.0f;
    }
    if (IsBoardState(m_iCurState) && m_board.AreAllChainsComplete())
        NextLevel();
    if (m_board.m_iCurColor == TWireBoard::kNone)
        return;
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
        const std::string glow = m_board.IsChainComplete(i) ? "0xFFffFFff" : "0";
        SetWidgetProperty("lamp_glow_" + std::to_string(e.P1x) + "_" + std::to_string(e.P1y), "Color", glow);
        SetWidgetProperty("lamp_glow_" + std::to_string(e.P2x) + "_" + std::to_string(e.P2y), "Color", glow);
    }
}

THiddenObjectGame* NewScreen_04P2()
{
    return new TScreen_04P2();
}
