// TScreen_30P1: the bas-relief code and the association test behind it.
#include "scenes/salon/Screen_30P1.h"

#include "game/GameAnim.h"
#include "game/GameApp.h"
#include "game/GameStates.h"
#include "localisation/LocTable.h"
#include "scenes/Scenes.h"
#include "sound/SoundEffects.h"
#include "studio/hxAnimationManager.h"
#include "studio/hxWidget.h"

#include <cstdio>
#include <vector>

namespace {

const TSceneInfo kInfo30P1 = {.number = "30P1",
                          .stateId = STATE_SCREEN_30P1,
                          .kind = TSceneKind::Puzzle,
                          .folder = "screen\\screen_30_p1\\",
                          .outerElement = "SCREEN_30P1_State",
                          .innerElement = "Screen_30P1",
                          .sceneKey = 1301,
                          .musicTrack = 10,
                          .ambientTrack = 1,
                          .parentState = STATE_SCREEN_30,
                          .skipCallback = "s_30P1_skip"};

constexpr const char* kReliefPart = "inventory_relief_part";
constexpr const char* kTaskText = "Put one of the 4 figures which qualities mostly correspond to the sequences in rows. "
                                  "There is only one correct answer in each level.";
// The figure of each level (1 to 3) that continues the rows.
constexpr const char* kCorrectFigure[] = {"", "level1_PUZZLE_4", "level2_PUZZLE_1", "level3_PUZZLE_1"};
constexpr int kCodeButtons = 3;

std::string ButtonName30P1(int n)
{
    char name[8];
    std::snprintf(name, sizeof name, "P_%02d", n);
    return name;
}

void AnimationToEnd(const std::string& file)
{
    hxAnimationManager* am = hxAnimationManager::Get();
    if (hxAnimation* a = am ? am->GetAnimation(file) : nullptr)
        a->GoToEnd();
}

} // namespace

TScreen_30P1::TScreen_30P1() : TPuzzleScene(kInfo30P1)
{
    SaveBool("m_bSSUsed", m_bSSUsed);
    SaveBool("m_bReliefPartUsed", m_bReliefPartUsed);
    SaveBool("m_bBoxClosedClicked", m_bBoxClosedClicked);
    SaveBool("m_bAntidotTaken", m_bAntidotTaken);
    SaveBool("m_bPoisonTaken", m_bPoisonTaken);
    SaveBool("m_bNotesPlayed", m_bNotesPlayed);
    for (int i = 0; i < kButtons; ++i)
        SaveBool(Numbered("m_bButtonPressed", i), m_bButtonPressed[i]);

    SaveAnimation("use_SS.xml", [this] { OnUseSSEnd(); });
    SaveAnimation("use_relief_part.xml", nullptr);
    SaveAnimation("open_box.xml", nullptr);
    SaveAnimation("write_note.xml", nullptr);
    for (int level = 1; level <= 3; ++level)
        SaveAnimation("level_" + std::to_string(level) + ".xml", nullptr);
    SaveAnimation("level_4.xml", [this] { OnLevel4End(); });
    SaveAnimation("notes.xml", nullptr);

    DealsIn(kReliefPart, "Relief Part");
}

std::string TScreen_30P1::TaskText() const
{
    return Line(kTaskText);
}

// ---- entering and the record ----

void TScreen_30P1::RegisterObjects()
{
    AddTargetObject("Target_use_SS", kCursorUse);
    PlaySceneAnimation("loop_SS.xml", nullptr, true);
    if (GameApp* app = App(); app && IsTesterProfile()) {
        app->SetHasLens(true);
        AddJournalTask(kCodeTask);
    }
}

void TScreen_30P1::RestoreScene()
{
    GameApp* app = App();
    if (!m_bNotesPlayed && app && app->HasJournalTask(kCodeTask)) {
        PlaySavedAnimation("notes");
        m_bNotesPlayed = true;
    }
}

void TScreen_30P1::SaveState()
{
    // The skip charges through the three levels of the test.
    GameApp* app = App();
    if (app && app->CurrentScreen() == this && app->HintManager().IsSkipMode() && m_iCurState >= 1 &&
        m_iCurState <= 3)
        m_fSkipPassedTime = app->HintManager().GetSkipElapsed();
    TPuzzleScene::SaveState();
}

void TScreen_30P1::LoadState(bool flagsOnly)
{
    TPuzzleScene::LoadState(flagsOnly);
    // The level names the animations and figures of the test: a damaged save's level is
    // brought back within the puzzle's five.
    if (m_iCurState < kCodeLevel || m_iCurState > kOpenLevel)
        m_iCurState = kCodeLevel;
}

// ---- the view ----

void TScreen_30P1::UpdateSceneParticles()
{
    SetWidgetVisible("Particle_use_puzzle", Difficulty() == 1 && m_iCurState != kOpenLevel);
    if (m_bReliefPartUsed && m_iCurState == kCodeLevel)
        for (int n = 1; n <= kButtons; ++n)
            SetWidgetProperty(ButtonName30P1(n), "Color", m_bButtonPressed[n - 1] ? "0" : "0xFFFFFFFF");
}

// ---- hot spots ----

void TScreen_30P1::OnSpotClick(hxWidget* widget, const std::string& name)
{
    const std::string carried = CarriedItem();
    if (name == "Target_use_SS") {
        if (ClickSecondSight() != TLensClick::Lens)
            return;
        m_bSSUsed = true;
        RemoveTargetObject(name);
        for (int n = 1; n <= kButtons; ++n)
            AddTargetObject(ButtonName30P1(n), kCursorUse);
        PlaySound("SE_x0_mystichit");
        SelectMusicTrack(9);
        LetGoOfCarriedItem();
        PlaySavedAnimation("use_SS");
        UpdateParticles();
    } else if (name == "Target_use_relief_part") {
        if (carried.empty()) {
            Say(Line("A part of relief fell off and is missing. Maybe somebody has taken it out for a purpose?"));
        } else if (carried == kReliefPart) {
            m_bReliefPartUsed = true;
            PlaySavedAnimation("use_relief_part");
            ConsumeCarriedItem(kReliefPart);
            RemoveTargetObject(name);
            UpdateParticles();
        }
    } else if (name.find("P_") != std::string::npos) {
        ClickButton(name);
    } else if (name == "Target_use_puzzle") {
        const bool inTest = m_iCurState >= 1 && m_iCurState <= 3;
        if (inTest && carried == kCorrectFigure[m_iCurState]) {
            LetGoOfCarriedItem(); // the figure goes back to its place
            AdvanceLevel();
        } else {
            Say(Line("IQ associations... I have to put here a figure from the right that is the most corresponding to "
                     "this rows."));
        }
    } else if (name.find("level") != std::string::npos) {
        if (GameApp* app = App())
            app->GameCursor().AttachWidget(widget, 2, false);
    } else if (name == "box_closed") {
        m_bBoxClosedClicked = true;
        PlaySavedAnimation("open_box");
        AddPickableObject("antidot", "inventory_antidot", LocGetInventory("Antidot"), "", true, false);
        RemoveTargetObject(name);
        UpdateParticles();
    } else if (name == "text_label") {
        SayOwnersTreatment();
    } else if (name == "Target_golden_color_info") {
        Say(Line("How interesting, golden color as in French cocktail."));
    }
}

void TScreen_30P1::ClickButton(const std::string& name)
{
    // "P_01" to "P_17": two digits after the prefix name a button.
    const size_t at = name.find("P_");
    const std::string digits = name.substr(at + 2);
    if (digits.size() != 2 || digits[0] < '0' || digits[0] > '9' || digits[1] < '0' || digits[1] > '9')
        return;
    const int n = (digits[0] - '0') * 10 + (digits[1] - '0');
    if (n < 1 || n > kButtons)
        return;
    GameApp* app = App();
    if (!app || !app->HasJournalTask(kCodeTask)) {
        PlaySceneAnimation("fail_p" + std::to_string(n) + ".xml", nullptr, false);
        Say(Line("This bas-reliefs are clickable, maybe if I click a correct sequence of buttons a secret compartment "
                 "will open. But what is the code? it should be noted somewhere in this Beauty Salon."));
        return;
    }
    if (n <= kCodeButtons) {
        m_bButtonPressed[n - 1] = true;
        PlaySceneAnimation("P_0" + std::to_string(n) + ".xml", nullptr, false);
        // Button 4 keeps its state, as the code buttons leave it.
        for (int other = 5; other <= kButtons; ++other)
            m_bButtonPressed[other - 1] = false;
    } else {
        m_bButtonPressed[n - 1] = !m_bButtonPressed[n - 1];
        for (int code = 1; code <= kCodeButtons; ++code)
            AnimationToEnd(SceneFile("P_0" + std::to_string(code) + "_back.xml"));
        bool codeStarted = false;
        for (int code = 0; code < kCodeButtons; ++code)
            codeStarted = codeStarted || m_bButtonPressed[code];
        if (codeStarted)
            for (bool& pressed : m_bButtonPressed)
                pressed = false;
    }
    if (CodeButtonsPressed())
        AdvanceLevel();
    UpdateParticles();
}

bool TScreen_30P1::CodeButtonsPressed() const
{
    return m_bButtonPressed[0] && m_bButtonPressed[1] && m_bButtonPressed[2];
}

void TScreen_30P1::AdvanceLevel()
{
    GameApp* app = App();
    const int level = m_iCurState;
    if (level == 0) {
        for (int n = 1; n <= kButtons; ++n)
            RemoveTargetObject(ButtonName30P1(n));
        AddTargetObject("Target_code_8", kCursorUse);
        PlaySound("SE_s30p1_gamestart");
        PlaySavedAnimation("level_1");
        AddTargetObject("Target_use_puzzle", kCursorUse);
    } else if (level >= 1 && level <= 3) {
        if (app && app->SoundEffects())
            app->SoundEffects()->PlayRandomSuccess();
        if (level == 3)
            PlaySound("SE_s30p1_dooropen");
        PlaySavedAnimation("level_" + std::to_string(level + 1));
    } else {
        return;
    }
    if (level <= 2)
        for (int k = 1; k <= 4; ++k)
            AddTargetObject("level" + std::to_string(level + 1) + "_PUZZLE_" + std::to_string(k), kCursorHand);
    m_iCurState = level + 1;
    BeginPlay();
    UpdateParticles();
}

void TScreen_30P1::OnLevel4End()
{
    AddJournalTask("task_loc_30_coctail_recipe");
    Say(Line("A-ha! Here is a secret stash of poisoness Black Widow. Hope I could find a poison and antidote here to "
             "lure her to train."));
    RemoveTargetObject("Target_use_puzzle");
    AddTargetObject("box_closed", kCursorUse);
    m_iCurState = kOpenLevel;
    FinishPuzzle(false);
}

void TScreen_30P1::OnUseSSEnd()
{
    AddTargetObject("Target_use_relief_part", kCursorUse);
}

void TScreen_30P1::OnSkip()
{
    m_iCurState = kOpenLevel;
    for (int level = 1; level <= 3; ++level)
        AnimationToEnd(SceneFile("level_" + std::to_string(level) + ".xml"));
    PlaySavedAnimation("level_4");
    UpdateParticles();
    OnSkipped();
}

void TScreen_30P1::SayOwnersTreatment()
{
    Say(Line("The owner of this salon will gladly come after us for the antidote once she has tasted her own "
             "'treatment'."));
}

void TScreen_30P1::OnPickableObjectPicked(hxWidget* widget, TPickableObject& object)
{
    const std::string name = object.widgetName;
    if (name == "antidot") {
        m_bAntidotTaken = true;
        UpdateParticles();
    } else if (name == "poison") {
        m_bPoisonTaken = true;
        PlaySavedAnimation("write_note");
        SayOwnersTreatment();
        AddTargetObject("text_label", kCursorUse);
        AddTargetObject("Target_golden_color_info", kCursorUse);
        UpdateParticles();
    }
    TPuzzleScene::OnPickableObjectPicked(widget, object);
    // The poison lies under the antidote.
    if (name == "antidot")
        AddPickableObject("poison", "inventory_poison", LocGetInventory("Poison"), "", true, false);
}

// ---- hints and pending work ----

bool TScreen_30P1::MakeHint()
{
    if (HintAtPickableObject())
        return true;
    if (!m_bSSUsed)
        return HintSecondSight("Target_use_SS", false);
    if (!m_bReliefPartUsed && HasItem(kReliefPart))
        return HintToWidget("Target_use_relief_part");
    if (m_bReliefPartUsed && m_iCurState == kCodeLevel)
        for (int n = 1; n <= kCodeButtons; ++n)
            if (!m_bButtonPressed[n - 1])
                return HintToWidget(ButtonName30P1(n));
    if (m_iCurState >= 1 && m_iCurState <= 3)
        return false;
    if (m_iCurState == kOpenLevel && !m_bBoxClosedClicked)
        return HintToWidget("box_closed");
    if (m_bBoxClosedClicked && (!m_bAntidotTaken || !m_bPoisonTaken))
        return true;
    HintNothingToDo();
    return false;
}

bool TScreen_30P1::HasOwnPendingActions()
{
    return !m_bSSUsed || (!m_bReliefPartUsed && HasItem(kReliefPart)) ||
           (m_bReliefPartUsed && m_iCurState == kCodeLevel && !CodeButtonsPressed()) ||
           (m_iCurState >= 1 && m_iCurState <= 3) || (m_iCurState == kOpenLevel && !m_bBoxClosedClicked) ||
           (m_bBoxClosedClicked && (!m_bAntidotTaken || !m_bPoisonTaken));
}

THiddenObjectGame* NewScreen_30P1()
{
    return new TScreen_30P1();
}
