// TScreen_45: the painter's workshop. The illusions go one by one as the sketch's levels are
// drawn; the chapter ends with the magnet and the final cut-scene, and the main menu shows its
// congratulation and the credits. Nothing but this save records the end.
#include "scenes/bonus/Screen_45.h"

#include "game/GameAnim.h"
#include "game/GameApp.h"
#include "game/GameFunctor.h"
#include "game/GameStates.h"
#include "game/ui/Menu.h"
#include "game/ui/Trailer.h"
#include "game/ui/UiWidgets.h"
#include "localisation/LocTable.h"
#include "scenes/Scenes.h"
#include "scenes/bonus/BonusScenes.h"
#include "scenes/bonus/Screen_45P1.h"
#include "studio/hxWidget.h"

#include <algorithm>

namespace {

// Drives a room whose look depends on the progress of another scene: Stage() reads the puzzle's
// state afresh, and the view, sounds, hints and pending work compare it with fixed thresholds. The
// rest is a chain of saved flags and animation end handlers, from the lens to the sketch, then
// Katherine's appearance and cut-scene, the gas jet, the magnet and the final cut-scene. Each
// cut-scene has a Playing and a Played flag, and the pair tells an interrupted one from a finished
// one. The final cut-scene can be started from several places, so an unsaved running flag lets
// only one start through.
const TSceneInfo kInfo45 = {.number = "45",
                          .stateId = STATE_SCREEN_45,
                          .kind = TSceneKind::Location,
                          .folder = "screen\\screen_45\\",
                          .outerElement = "Screen_45State",
                          .innerElement = "Screen_45State",
                          .sceneKey = 145,
                          .musicTrack = 11,
                          .ambientTrack = 11,
                          .flyOutX = 450,
                          .mapWalk = TMapWalk::SceneOnly};

constexpr const char* kGasJet = "inventory_CE_gas-jet";
constexpr const char* kCrabLoop = "loop_back_illusions_crab.xml";
constexpr const char* kSawLoop = "loop_back_illusions_saw.xml";

} // namespace

// Three of the saved animations carry end handlers that move the story on: the lens adds the
// sketch's spot, Katherine's appearance starts her cut-scene and the magnet starts the final one.
// The handlers capture this, so the scene must outlive them. The final trailer is held by the
// scene itself instead of being made by CreateTrailer, which is why UpdateScene drives it.
TScreen_45::TScreen_45() : TLocationScene(kInfo45)
{
    SaveBool("m_bSSUsed", m_bSSUsed);
    SaveBool("m_bTrailer1Playing", m_bTrailer1Playing);
    SaveBool("m_bTrailer1Played", m_bTrailer1Played);
    SaveBool("m_bTrailer3Playing", m_bTrailer3Playing);
    SaveBool("m_bTrailer3Played", m_bTrailer3Played);
    SaveBool("m_bGasJetUsed", m_bGasJetUsed);
    SaveBool("m_bMagnetClicked", m_bMagnetClicked);
    SaveBool("m_bShowKatherinePlayed", m_bShowKatherinePlayed);
    SaveAnimation("use_SS.xml", [this] { OnUseSSEnd(); });
    SaveAnimation("use_gas-jet.xml", nullptr);
    SaveAnimation("MAGNET.xml", [this] { OnMagnetEnd(); });
    SaveAnimation("show_katherine.xml", [this] { OnShowKatherineEnd(); });
    CreateTrailer("screen\\Trailer_45_CE_Katherine_1", 1);
    m_finalTrailer = std::make_unique<TTrailer>("screen\\Trailer_53_CE_final", 0, 1531, false, "");
    DealsIn("inventory_CE_brush", "Brush");
    DealsIn(kGasJet, "Gas Jet");
}

// Defined here, where Trailer.h makes TTrailer a complete type; deleting one through a unique_ptr
// needs that.
TScreen_45::~TScreen_45() = default;

// Falls back to 0 when the puzzle scene doesn't exist, which leaves every illusion in place and
// the puzzle unsolved.
int TScreen_45::Stage()
{
    const TScreen_45P1* p = SceneAt<TScreen_45P1>(STATE_SCREEN_45P1);
    return p ? p->m_iCurState : 0;
}

// ---- entering ----

void TScreen_45::RegisterObjects()
{
    static const std::pair<const char*, int> kHotSpots[] = {
        {"Target_Back", kCursorBack},      {"Target_info", kCursorUse},    {"Target_SS", kCursorUse},
        {"Target_Screen_53", kCursorForward}, {"Target_crab", kCursorUse}, {"Target_chainsaw", kCursorUse},
        {"Target_break", kCursorUse},      {"Target_magnet", kCursorUse},  {"Target_Katherine", kCursorUse},
    };
    for (const auto& [name, kind] : kHotSpots)
        AddTargetObject(name, kind);
}

// Tells whether a spot is still registered, which is separate from whether its widget is visible.
// UpdateSceneParticles combines the two for the magnet and the way on.
bool TScreen_45::HasTarget(const char* name) const
{
    const auto& targets = Targets();
    return std::any_of(targets.begin(), targets.end(), [name](const TTargetObject& t) { return t.widgetName == name; });
}

void TScreen_45::RestoreScene()
{
    // A value left over from an earlier run would make StartFinalCutScene return without doing
    // anything.
    m_bFinalRunning = false;
    // The chapter may be ended again from a resumed save: the way on replays the final
    // cut-scene and the magnet (with nothing carried) replays its release, though each took
    // its spot away the time before.
    if (m_bTrailer3Played) {
        // HasTarget keeps a spot that is still registered from being added twice.
        if (m_bMagnetClicked && !HasTarget("Target_Screen_53"))
            AddTargetObject("Target_Screen_53", kCursorForward);
        if (m_bGasJetUsed && !HasTarget("Target_magnet"))
            AddTargetObject("Target_magnet", kCursorUse);
    }
    for (const char* loop : {"loop_after_start.xml", "loop_SS.xml", kCrabLoop, kSawLoop})
        PlaySceneAnimation(loop, nullptr, true);
    const int stage = Stage();
    // The limits match those in UpdateSceneParticles, so sound and picture go together: at stage 3
    // the crab is silent and hidden while the saw still runs.
    if (stage < 3)
        PlaySound("SE_s45_crab", true);
    if (stage < 4)
        PlaySound("SE_s45_saw", true);
}

void TScreen_45::UpdateScene()
{
    m_finalTrailer->Update();
}

void TScreen_45::OnSceneEnterComplete()
{
    // The test is on the cut-scene and not on m_iCurState, so this line is spoken on each entry
    // until Katherine's cut-scene has been seen.
    if (!m_bTrailer1Played) {
        Say(Line("What is that? Monsters? It must be Katherine's evil magic. But where is she herself?"));
        m_iCurState = 1;
    }
    // Katherine appears on the first entry after the puzzle is solved. The flag is set at once, so
    // a later entry doesn't start the animation a second time.
    if (Stage() >= TScreen_45P1::kSolved && !m_bShowKatherinePlayed) {
        PlaySavedAnimation("show_katherine");
        m_bShowKatherinePlayed = true;
    }
    // A cut-scene running when the game was left starts again.
    if (m_bTrailer1Playing && !m_bTrailer1Played)
        StartKatherineCutScene();
    // Playing is not cleared when a cut-scene ends, so only Playing without Played means it was
    // cut short. After a finished run both are true and entering starts nothing; a replay has to
    // come from the spots.
    if (m_bTrailer3Playing && !m_bTrailer3Played)
        StartFinalCutScene();
}

// ---- the view ----

void TScreen_45::UpdateSceneParticles()
{
    // The illusions go at fixed stages. At stage 2 the break and its fire are gone but crab and
    // saw remain, at 3 the crab goes, at 4 the saw.
    const int stage = Stage();
    ShowActionSparkle("Particle_Screen_45_p1", m_bSSUsed && stage < TScreen_45P1::kSolved);
    // Clicking these illusions only brings a remark and an animation, with no progress, so they
    // get no sparkle.
    for (const char* never : {"Particle_break", "Particle_chainsaw", "Particle_crab"})
        SetWidgetVisible(never, false);
    ShowActionSparkle("Particle_use_gas-jet", stage >= TScreen_45P1::kSolved && !m_bGasJetUsed);
    SetWidgetVisible("Target_Screen_45_p1", m_bSSUsed && stage < TScreen_45P1::kSolved);
    SetWidgetVisible("Target_break", stage < 2);
    SetWidgetVisible("Target_crab", stage < 3);
    SetWidgetVisible("Target_chainsaw", stage < 4);
    // A spot shows only while it answers: the magnet's and the way on's go with their use.
    SetWidgetVisible("Target_magnet", stage >= TScreen_45P1::kSolved && HasTarget("Target_magnet"));
    SetWidgetVisible("Target_Katherine", stage >= TScreen_45P1::kSolved);
    // This spot is registered from the start, so the flag is what hides it until the magnet has
    // been clicked.
    SetWidgetVisible("Target_Screen_53", m_bMagnetClicked && HasTarget("Target_Screen_53"));
    // The clamp keeps the frame index within 0 to 4: a stage of 5 would still show frame 4.
    if (hxWidget* sketch = ui::Find("mg"))
        sketch->SetPropertyIntByName("TileAnimFrameIndex", std::clamp(stage, 0, 4), 0);
    SetWidgetVisible("break", stage < 2);
    SetWidgetVisible("ani_fire", stage < 2);
    SetWidgetVisible("crab", stage < 3);
}

// ---- hot spots ----

void TScreen_45::OnTargetObjectClick(hxWidget* widget)
{
    if (!widget)
        return;
    const std::string name = widget->GetName();
    const std::string carried = CarriedItem();
    static const std::vector<TExit> kExits = {
        {"Target_Back", STATE_SCREEN_44, "", false, true},
        {"Target_Screen_45_p1", STATE_SCREEN_45P1, "", true, true},
    };
    if (ClickExits(kExits, name))
        return;
    if (name == "Target_Screen_53") {
        // Removed before UpdateParticles, which hides the widget because HasTarget then answers
        // false.
        RemoveTargetObject(name);
        StartFinalCutScene();
        UpdateParticles();
    } else if (name == "Target_info") {
        Say(Line("Strange, I'm pretty sure Katherine has to be in the room, maybe she uses her powers to "
                           "hide from me and Ostrevan? And all this dangers... is it an illusion?"));
    } else if (name == "Target_SS") {
        if (ClickSecondSight() != TLensClick::Lens)
            return;
        // The flag makes the sketch's widget visible at the refresh below, but its spot is added
        // only by OnUseSSEnd, when the animation is over.
        m_bSSUsed = true;
        LetGoOfCarriedItem();
        PlaySound("SE_use_ss_2nd");
        PlaySavedAnimation("use_SS");
        UpdateParticles();
        RemoveTargetObject(name);
    } else if (name == "Target_crab") {
        // The looping sound and animation give way to a single run of each; OnCrabEnd starts both
        // loops again.
        StopSound("SE_s45_crab");
        PlaySound("SE_s45_crab_single");
        GameAnim::Stop(SceneFile(kCrabLoop));
        Say(Line("Ouch! What a monster, it is very dangerous."));
        PlaySceneAnimation("crab.xml", MakeFunctor([this](hxCallbackArgs*) { OnCrabEnd(); }), false);
    } else if (name == "Target_chainsaw") {
        // Same exchange as for the crab, with OnChainsawEnd bringing the loops back.
        StopSound("SE_s45_saw");
        PlaySound("SE_s45_saw_single");
        GameAnim::Stop(SceneFile(kSawLoop));
        Say(Line("Sharp chainsaw? But how could I come to door without being cut by it?"));
        PlaySceneAnimation("chainsaw.xml", MakeFunctor([this](hxCallbackArgs*) { OnChainsawEnd(); }), false);
    } else if (name == "Target_break") {
        PlaySound("SE_s45_break");
        Say(Line("This abyss break seems hot - I have to find a way to get rid of it or I could not search "
                           "the room."));
        PlaySceneAnimation("break.xml", nullptr, false);
    } else if (name == "Target_Katherine") {
        Say(Line("Oh, are you going to stop me, pretty boy? Ha!"));
        PlaySceneAnimation("click_Katherine.xml", nullptr, false);
        PlayVoiceLine("45_click_Katherine");
    } else if (name == "Target_magnet") {
        // The magnet takes two clicks. With the gas jet in hand the first sets m_bGasJetUsed and
        // consumes the item; the next, with an empty hand, reaches the release below. An empty
        // hand before that gets only the remark, and any other item is ignored.
        if (carried.empty() && !m_bGasJetUsed) {
            Say(Line("Such giant magnet could pull metal things from a distance, but is chained. I should be "
                               "careful with open fire in this room full of dry papers if I want to gas-jet the "
                               "chain."));
        } else if (carried.empty()) {
            PlayVoiceLine("45_ce_katherine_2_1_castle_p4");
            PlaySound("SE_s45_magnet");
            m_bMagnetClicked = true;
            PlaySavedAnimation("MAGNET");
            // Has to come before UpdateParticles, as the magnet's visibility depends on HasTarget.
            RemoveTargetObject(name);
            UpdateParticles();
        } else if (carried == kGasJet) {
            PlaySound("SE_s45_use_gas-jet");
            // The spot is kept here, unlike after the release, because the second click still
            // needs it.
            m_bGasJetUsed = true;
            PlaySavedAnimation("use_gas-jet");
            ConsumeCarriedItem(kGasJet);
            UpdateParticles();
        }
    }
}

// ---- animation and cut-scene ends ----

void TScreen_45::OnCrabEnd()
{
    PlaySceneAnimation(kCrabLoop, nullptr, true);
    PlaySound("SE_s45_crab", true);
}

void TScreen_45::OnChainsawEnd()
{
    PlaySceneAnimation(kSawLoop, nullptr, true);
    PlaySound("SE_s45_saw", true);
}

void TScreen_45::OnUseSSEnd()
{
    // Adding the spot here, not in the click, keeps the sketch from being registered while the
    // lens animation is still running.
    AddTargetObject("Target_Screen_45_p1", kCursorZoom);
}

void TScreen_45::OnShowKatherineEnd()
{
    // Set here and not in StartKatherineCutScene, which is also called on entry when the flag is
    // already true. Being saved, it lets an interrupted cut-scene start again.
    m_bTrailer1Playing = true;
    StartKatherineCutScene();
}

void TScreen_45::StartKatherineCutScene()
{
    StartCutScene(Trailer(1), [this] { OnTrailer1End(); }, 1);
}

void TScreen_45::OnTrailer1End()
{
    AddJournalTask("task_loc_45_CE_K_picture_part");
    SelectMusicTrack(1);
    // Together with Playing this marks the cut-scene as finished, which stops both the replay and
    // the opening remark on later entries.
    m_bTrailer1Played = true;
    ShowHud();
}

void TScreen_45::OnMagnetEnd()
{
    StartFinalCutScene();
}

void TScreen_45::StartFinalCutScene()
{
    // The way on becomes visible as soon as the magnet is clicked. If the player takes it while
    // MAGNET is still playing, the cut-scene starts from there, and OnMagnetEnd then arrives here
    // and returns.
    if (m_bFinalRunning)
        return;
    m_bFinalRunning = true;
    m_bTrailer3Playing = true;
    // Only a plain pointer is passed; the scene goes on owning the trailer.
    StartCutScene(m_finalTrailer.get(), [this] { OnFinalTrailerEnd(); }, 1);
}

void TScreen_45::OnFinalTrailerEnd()
{
    // Cleared first so that the final cut-scene can be started again later. The flags are set even
    // if there is no application object, in which case the switch to the menu is skipped; without
    // a menu only its congratulation flag is.
    m_bFinalRunning = false;
    SelectMusicTrack(1);
    m_bTrailer3Played = true;
    ShowHud();
    UpdateParticles();
    GameApp* app = App();
    if (!app)
        return;
    if (app->Menu())
        app->Menu()->m_bBonusChapterCompleted = true;
    // Leaving saves the chapter's file with this state and the flag just set.
    app->SwitchState(STATE_MAIN_MENU, false);
}

// ---- hints and pending work ----

bool TScreen_45::MakeHint()
{
    if (HintAtPickableObject())
        return true;
    const int stage = Stage();
    // The lens comes before everything else, because the sketch's spot doesn't exist until it has
    // been used.
    if (!m_bSSUsed)
        return HintSecondSight("Target_SS", true);
    if (stage >= TScreen_45P1::kSolved && !m_bGasJetUsed && HasItem(kGasJet))
        return HintToWidget("Target_magnet");
    // No item is asked for here: the gas jet is already spent and the magnet now wants an empty
    // hand.
    if (m_bGasJetUsed && !m_bMagnetClicked)
        return HintToWidget("Target_magnet");
    // Points at the sketch yet returns false, as scene 44 does when it points at its zoom or its
    // exit.
    if (HasPendingBehind(STATE_SCREEN_45P1)) {
        HintToWidget("Target_Screen_45_p1");
        return false;
    }
    // After the magnet is clicked the way on is the remaining goal, so it is hinted at once the
    // puzzle has nothing pending.
    if (m_bMagnetClicked)
        return HintToWidget("Target_Screen_53");
    HintNothingToDo();
    return false;
}

bool TScreen_45::HasPendingActions(std::vector<int>& visited)
{
    if (!Visit(visited))
        return false;
    if (!m_bSSUsed)
        return true;
    if (Stage() >= TScreen_45P1::kSolved && !m_bGasJetUsed && HasItem(kGasJet))
        return true;
    if (m_bGasJetUsed && !m_bMagnetClicked)
        return true;
    // The visited list is passed on, so the puzzle joins the same search that may have come
    // through scene 44.
    if (THiddenObjectGame* puzzle = SceneObject(STATE_SCREEN_45P1); puzzle && puzzle->HasPendingActions(visited))
        return true;
    // Stays true after the magnet is clicked, even once the ending has been seen, so scene 44's
    // search goes on finding work here.
    return m_bMagnetClicked;
}

THiddenObjectGame* NewScreen_45()
{
    return new TScreen_45();
}
