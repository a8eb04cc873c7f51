// TScreen_01: the first compartment. A new game starts here: the opening cut-scene, the
// lens, the tutorial, the newspaper, the bag with the letter and the key, the cupboard,
// the ghost dog and the door to the corridor.
#include "scenes/opening/Screen_01.h"

#include "game/GameApp.h"
#include "game/GameFunctor.h"
#include "game/GameStates.h"
#include "game/ui/Trailer.h"
#include "localisation/LocTable.h"
#include "scenes/Scenes.h"
#include "studio/hxManager.h"

namespace {

const TSceneInfo kInfo01 = {"01", STATE_SCREEN_01, TSceneKind::Location, "screen\\Screen_01\\", "Screen_01State",
                          "Screen_01State", 101, 10, 1};

constexpr const char* kClickLensLetter = "screen\\Screen_01\\zoom_2\\click_lens_letter.xml";
constexpr const char* kNewspaperFadeOut = "screen\\Trailer_01_Newspaper\\fadeout.xml";
constexpr const char* kClickDoor01 = "screen\\Screen_01\\zoom_3\\z3_click_door.xml";
constexpr const char* kKey01 = "inventory_compartment_key";
constexpr const char* kOiler = "inventory_oiler";

} // namespace

TScreen_01::TScreen_01() : TLocationScene(kInfo01)
{
    SaveBool("m_bZoom1", m_bZoom1);
    SaveBool("m_bZoom2", m_bZoom2);
    SaveBool("m_bZoom3", m_bZoom3);
    SaveBool("m_bCompartmentKeyUsed", m_bCompartmentKeyUsed);
    SaveBool("m_bNewspaperClicked", m_bNewspaperClicked);
    SaveBool("m_bCompartmentKeyTaken", m_bCompartmentKeyTaken);
    SaveBool("m_bOilerUsed", m_bOilerUsed);
    SaveBool("m_bWalletTaken", m_bWalletTaken);
    SaveBool("m_bTastyChikenUsed", m_bTastyChikenUsed);
    SaveBool("m_bConductorKeyTaken", m_bConductorKeyTaken);
    SaveBool("m_bSSUsed", m_bSSUsed);
    SaveBool("m_bTrailer1Shown", m_bTrailer1Shown);
    SaveBool("m_bTrailer2Shown", m_bTrailer2Shown);
    SaveBool("m_bTrailer3Shown", m_bTrailer3Shown);
    SaveBool("m_bLensLetterClicked", m_bLensLetterClicked);
    SaveBool("m_bZ3OpenDoorClicked", m_bZ3OpenDoorClicked);
    SaveBool("m_bTastyChikenPlayed", m_bTastyChikenPlayed);
    SaveBool("m_bJournalOnceOpened", m_bJournalOnceOpened);
    SaveBool("m_bLetterLayClicked", m_bLetterLayClicked);
    SaveInt("m_iCurrentMessage", m_iCurrentMessage);
    SaveBool("m_bTutorialStarted", m_bTutorialStarted);

    SaveAnimation("use_compartment_key.xml", nullptr);
    SaveAnimation("ghost_dog_run.xml", nullptr);
    // End handlers are bound here, by file name. PlaySavedAnimation("use_SS1") later passes only
    // the stem, so without this lambda Target_zoom_2 would not be registered and the tutorial
    // would stay at its pause.
    SaveAnimation("use_SS1.xml", [this] { OnUseSS1End(); });
    SaveAnimation("zoom_1\\click_newspaper.xml", nullptr);
    SaveAnimation("zoom_2\\z2_loop_after_start.xml", nullptr);
    SaveAnimation("zoom_2\\use_tasty_chiken.xml", nullptr);
    // The key in the bag becomes pickable in this handler, so the entry must keep the same stem as
    // the call in OnTrailer3End.
    SaveAnimation("zoom_2\\click_lens_letter.xml", [this] { OnClickLensLetterEnd(); });
    SaveAnimation("zoom_3\\z3_open_door.xml", nullptr);
    SaveAnimation("zoom_3\\use_oiler.xml", nullptr);

    m_pTrailer1 = CreateTrailer("screen\\Trailer_01_1", 1, "SE_x0_woosh2");
    m_pTrailer3 = CreateTrailer("screen\\Trailer_01_Newspaper", 3, "");

    DefineZoom(1, m_bZoom1, 171, 461);
    DefineZoom(2, m_bZoom2, 388, 429);
    DefineZoom(3, m_bZoom3, 627, 322);

    DealsIn(kKey01, "Compartment Key");
    DealsIn(kOiler, "Oiler");
    DealsIn("inventory_tasty_chiken", "Tasty Chiken");

    // Looked up once: a language chosen later shows from the next new game on.
    const TTutorialStep pause{"", ""};
    // m_iCurrentMessage indexes this list, and other methods test it by number: 0 lens, 1 dog, 3
    // bag, 4 note, 6 key in the bag, 8 diary, 10 key in the inventory, 11 door, 12 way out. The
    // empty entries at 2, 5, 7 and 9 hold the place until an animation ends or the player acts.
    // Adding or removing an entry means renumbering the tests in ShowZoom, UpdateTutorialGuards,
    // GetClueKey, OnJournalClosed and OnMouseDown.
    m_tutorial = {
        {"GAMEMENU_L_SS_button",
         LOC_GET_STRING("Olivia gave me this monocle with special purpose. I wonder what if I look around through it? Let's take it.")},
        {"Target_SS1", LOC_GET_STRING("Whenever you see something strange on location CLICK with the monocle there to reveal the mystery.")},
        pause,
        {"Target_zoom_2", LOC_GET_STRING("Your cursor will change into a magnifying glass when there's something you can zoom in on. Try to click here...")},
        {"z2_Target_click_lens_letter",
         LOC_GET_STRING("You may interact with objects. To pull a note with a key out of bag \x96 CLICK on it.")},
        pause,
        {"z2_compartment_key", LOC_GET_STRING("When the cursor changes to a hand, you can pick up and store an object to use it later. Click on the coupe key to take it.")},
        pause,
        {"GAMEMENU_L_book",
         LOC_GET_STRING("When you discover something interesting, an entry is automatically made in your diary. Check the entries if you get lost or want to remember what you've discovered so far.")},
        pause,
        {kKey01, LOC_GET_STRING("Sometimes you'll find tools that will be stored in your inventory until you need to use them. To use a tool click on it in the inventory.")},
        {"Target_use_compartment_key", LOC_GET_STRING("Then move it to where you want to use it and click again...")},
        {"Target_Screen_02", LOC_GET_STRING("When the cursor takes the shape of amber arrow, you can walk to another location. Just CLICK where you want to go...")},
    };
}

TScreen_01::~TScreen_01() = default;

// ---- entering ----

void TScreen_01::RegisterObjects()
{
    // Target_SS1 and Target_zoom_2 are left out on purpose of order: OnTrailer1End adds the first
    // and OnUseSS1End the second, so the bag opens up only after the dog is gone.
    static const std::pair<const char*, int> kHotSpots[] = {
        {"Target_zoom_1", kCursorZoom},
        {"Target_zoom_3", kCursorZoom},
        {"Target_use_compartment_key", kCursorUse},
        {"z1_Target_info_1", kCursorArrow},
        {"z1_Target_click_newspaper", kCursorHand},
        {"z1_Target_click_text", kCursorUse},
        {"z2_letter_lay", kCursorUse},
        {"z2_Target_click_lens_letter", kCursorHand},
        {"z3_Target_click_door", kCursorHand},
        {"z3_Target_use_oiler", kCursorUse},
        {"Target_Screen_02", kCursorForwardRight},
    };
    for (const auto& [name, kind] : kHotSpots)
        AddTargetObject(name, kind);
}

void TScreen_01::StartPreRestoreLoops()
{
    PlaySceneAnimation("zoom_2\\z2_loop_after_start.xml", nullptr, true);
}

void TScreen_01::RestoreScene()
{
    // Shows the current step again without moving the index, so returning to the room does not
    // skip a lesson.
    GameApp* app = App();
    if (app && app->TutorialWindow().IsEnabled() && app->TutorialWindow().m_bTutorialVisible)
        ShowTutorialStep();
    PlaySceneAnimation("loop_after_start.xml", nullptr, true);
    PlaySceneAnimation("loop_SS.xml", nullptr, true);
    PlaySceneAnimation("zoom_1\\z1_loop_after_start.xml", nullptr, true);
}

int TScreen_01::MusicTrack() const
{
    // Matches the end of the dog's scene: the click on Target_SS1 plays track 9, then OnUseSS1End
    // selects 1, the same track a later entry gets from here.
    return m_bSSUsed ? 1 : 10;
}

void TScreen_01::FinishEnter()
{
    GameApp* app = App();
    if (app && app->IsTrainMoving())
        PlaySceneAnimation("back_ani_loop.xml", nullptr, true);
    // The HUD stays hidden through the opening cut-scene; OnTrailer1End brings it back.
    if (!m_bTrailer1Shown)
        HideHud();
}

void TScreen_01::OnSceneEnterComplete()
{
    // At most one branch runs. On a new game the tutorial question is not asked here, because
    // OnTrailer1End asks it once the cut-scene is over.
    if (!m_bTrailer1Shown) {
        StartCutScene(m_pTrailer1, [this] { OnTrailer1End(); });
        SetArrowCursor();
    } else if (m_bLensLetterClicked && !m_bTrailer3Shown) {
        // The game was left during the newspaper cut-scene: it plays again.
        StartCutScene(m_pTrailer3, [this] { OnTrailer3End(); });
        SetArrowCursor();
    } else if (m_iCurState < 3) {
        // Left while the tutorial question was open: the blocker stays until it is answered.
        AskTutorial();
    }
}

// ---- the view ----

void TScreen_01::UpdateSceneParticles()
{
    ShowActionSparkle("Particle_zoom_1", !m_bConductorKeyTaken);
    ShowActionSparkle("Particle_zoom_2", !m_bCompartmentKeyTaken);
    ShowActionSparkle("Particle_zoom_3", !m_bWalletTaken);
    ShowActionSparkle("Particle_use_compartment_key", !m_bCompartmentKeyUsed);
    ShowActionSparkle("z3_Particle_use_oiler", m_bZoom3 && !m_bOilerUsed);
    // The article can be clicked only after the compartment key has been taken.
    SetWidgetProperty("z1_Target_click_text", "IgnoreMouseClicks", m_bCompartmentKeyTaken ? "0" : "1");
    SetWidgetVisible("Particle_SS", false);
    SetWidgetVisible("Target_SS", false);
    // The dog's spot lives between the end of the opening cut-scene and the use of the lens, so
    // both flags must be set before the particles are updated.
    const bool dogSpotOpen = m_bTrailer1Shown && !m_bSSUsed;
    ShowSecondSightSparkle("Particle_SS1", dogSpotOpen);
    SetWidgetVisible("Target_SS1", dogSpotOpen);
    GameApp* app = App();
    THiddenObjectGame* steamRoom = app ? app->GetScene(STATE_SCREEN_05) : nullptr;
    // The opener of zoom 1 goes away once scene 5 has reached state 1. If that scene cannot be
    // found, the opener stays visible.
    SetWidgetVisible("Target_zoom_1", !(steamRoom && steamRoom->m_iCurState >= 1));
    SetWidgetVisible("Target_Screen_02", m_bCompartmentKeyUsed);
    SetWidgetVisible("Target_use_compartment_key", !m_bCompartmentKeyUsed);
    // Both answers to the tutorial question set m_iCurState to 3, which takes the blocker away.
    SetWidgetVisible("Target_Blocker", m_iCurState < 3);
    // The later flag is tested first because it implies the earlier one: untouched gives frame 0,
    // newspaper clicked gives 1, knob taken gives 2.
    SetWidgetProperty("zoom_1", "TileAnimFrameIndex", m_bConductorKeyTaken ? "2" : m_bNewspaperClicked ? "1" : "0");
    SetWidgetVisible("dog_idle_ani", !m_bSSUsed);
    SetWidgetVisible("light_surface_closed", !m_bZ3OpenDoorClicked);
    SetWidgetVisible("surface_open", m_bZ3OpenDoorClicked);
    SetWidgetVisible("light_surface_open", m_bZ3OpenDoorClicked);
    SetWidgetProperty("zoom_2", "TileAnimFrameIndex", m_bCompartmentKeyTaken ? "2" : m_bLensLetterClicked ? "1" : "0");
}

void TScreen_01::ShowZoom(int k, bool open, bool animated)
{
    // The bag cannot be closed by an animated close while the note or the newspaper's fade-out is
    // playing. A close without animation still goes through.
    if (k == 2 && animated && !open && (IsAnimationPlaying(kClickLensLetter) || IsAnimationPlaying(kNewspaperFadeOut)))
        return;
    // The base class may leave the zoom as it was, so the state before and after is compared;
    // otherwise a call that changed nothing would advance the tutorial.
    const bool wasOpen = IsZoomOpen(k);
    TChapterScene::ShowZoom(k, open, animated);
    // The tutorial follows the player's own opening and closing, not the entry's restore.
    if (!animated || IsZoomOpen(k) == wasOpen)
        return;
    GameApp* app = App();
    if (k == 1 && open && m_iCurrentMessage == 4) {
        NextTutorialStep(); // the arrow would point into the closed bag
    } else if (k == 2 && open && m_iCurrentMessage == 3 && app && app->TutorialWindow().m_bTutorialVisible) {
        NextTutorialStep();
    } else if (k == 2 && !open && m_iCurrentMessage == 7) {
        NextTutorialStep();
        // With the diary opened earlier, one close moves the index from 7 to 8, then 9, then 10,
        // straight to the key in the inventory. Otherwise it rests at 8 until the diary is opened.
        if (m_bJournalOnceOpened) { // the diary lesson is done already
            NextTutorialStep();
            NextTutorialStep();
        }
    }
}

void TScreen_01::CloseZoom2ForGood()
{
    // Called by whichever comes last, reading the letter or taking the key. Both checks are needed
    // because the player may do them in either order.
    RemoveTargetObject("z2_letter_lay");
    RemoveTargetObject("Target_zoom_2");
    CloseZoomWithTail(2);
}

// ---- hot spots ----

void TScreen_01::OnTargetObjectClick(hxWidget* widget)
{
    if (!widget)
        return;
    const std::string name = widget->GetName();
    GameApp* app = App();
    const std::string carried = CarriedItem();
    static const std::vector<TExit> kExits = {{"Target_Screen_02", STATE_SCREEN_02, "SE_x1_step_carpet"}};
    // Exits and zoom openers are settled first, so the names below are only the room's own spots.
    if (ClickExits(kExits, name) || ClickZoomOpener(name))
        return;
    if (name == "z1_Target_info_1") {
        PlaySound("SE_x0_tea");
    } else if (name == "z1_Target_click_text") {
        Say(Line("Hmm... article mentions some strange 'accident' that took place on OUR wedding?! But... but... I don't remember... I thought it was only a nightmare..."));
    } else if (name == "z1_Target_click_newspaper") {
        PlaySound("SE_x2h_paper");
        m_bNewspaperClicked = true;
        AddJournalTask("task_loc_01_start_newspaper");
        PlaySceneAnimation("zoom_1\\click_newspaper.xml", nullptr, false);
        // The knob can be picked up only from this moment, which is why MakeHint points at the
        // newspaper before it.
        AddPickableObject("z1_conductor_key", "inventory_conductor_key", LocGetInventory("Window knob"), "", true,
                          false);
        RemoveTargetObject(name);
        NextTutorialStep();
        UpdateParticles();
    } else if (name == "Target_use_compartment_key") {
        // An empty hand gets a hint and the lock sound, the knob gets a remark, and the right key
        // opens the door. Any other carried item falls through with no reaction.
        if (carried.empty()) {
            Say(Line("The door is locked. I know there was a key around here somewhere..."));
            PlaySound("SE_x1_door_lock");
        } else if (carried == "inventory_conductor_key") {
            Say(Line("I've seen a conductor use a knob like this one to open a window"));
        } else if (carried == kKey01) {
            PlaySound("SE_x1_wood_open_key");
            // Moves from step 11 to 12 within this click. If the index were still 11 at the next
            // update with an empty hand, UpdateTutorialGuards would take the key as put back and
            // return to 10.
            NextTutorialStep();
            m_bCompartmentKeyUsed = true;
            PlaySavedAnimation("use_compartment_key");
            ConsumeCarriedItem(kKey01);
            RemoveTargetObject(name);
            UpdateParticles();
            RefreshCursorKind();
            // Target_Screen_02 takes over from the key spot now, so the cursor gets the kind that
            // exit was registered with.
            if (app)
                app->GameCursor().SetKind(kCursorForwardRight);
        }
    } else if (name == "z3_Target_click_door") {
        // The oil must come first. Only then does a click open the cupboard and make the wallet
        // pickable; this spot is then removed, so the wallet is added once.
        if (m_bOilerUsed) {
            m_bZ3OpenDoorClicked = true;
            AddPickableObject("z3_wallet", "inventory_wallet", LocGetInventory("Wallet"), "", true, false);
            Say(Line("I'll need my wallet with money if I want to buy something."));
            PlaySavedAnimation("z3_open_door");
            RemoveTargetObject(name);
            UpdateParticles();
            PlaySound("SE_x1_open_cupboard");
        } else if (!IsAnimationPlaying(kClickDoor01)) {
            Say(Line("Door is jammed because of rust on the hinge."));
            PlaySceneAnimation("zoom_3\\z3_click_door.xml", nullptr, false);
            PlaySound("SE_x1_open_cupboard");
        }
    } else if (name == "z3_Target_use_oiler") {
        if (carried.empty()) {
            Say(Line("Either my grip is a bit rusty, or this cabinet door is."));
        } else if (carried == kOiler) {
            Say(Line("Hope now I may open the cupboard door and take my belongings."));
            PlaySound("SE_x0_oildrop");
            m_bOilerUsed = true;
            PlaySavedAnimation("use_oiler");
            ConsumeCarriedItem(kOiler);
            RemoveTargetObject(name);
            UpdateParticles();
        } else if (carried == "inventory_empty_oiler") {
            Say(Line("I'd better pour oil in this oiler first."));
        }
    } else if (name == "z2_Target_click_lens_letter") {
        // Set before the cut-scene starts, while m_bTrailer3Shown is set only at its end. The gap
        // between the two is how OnSceneEnterComplete knows that the cut-scene was interrupted.
        m_bLensLetterClicked = true;
        PlaySound("SE_x1_map");
        SelectAmbientTrack(1);
        StartCutScene(m_pTrailer3, [this] { OnTrailer3End(); });
        SetArrowCursor();
        RemoveTargetObject(name);
        NextTutorialStep();
        UpdateParticles();
    } else if (name == "z2_letter_lay") {
        m_bLetterLayClicked = true;
        Say(Line("Seems like a threat to Olivia. Maybe, maybe it's from Count Orlok?"));
        if (m_bCompartmentKeyTaken)
            CloseZoom2ForGood();
    } else if (name == "Target_SS1") {
        // The same spot answers an empty hand with a growl and the second-sight click, and the
        // carried lens with the dog's departure. Other items do nothing.
        if (carried.empty()) {
            PlaySound("SE_x1_dog_growl");
            ClickSecondSight();
        } else if (carried == kLensWidget) {
            m_bSSUsed = true;
            PlaySound("SE_x1_dog_goaway");
            PlaySound("SE_x0_mystichit");
            SelectMusicTrack(9);
            PlaySavedAnimation("use_SS1");
            LetGoOfCarriedItem();
            // Leaves step 1 in the same click that empties the hand; at step 1 an empty hand would
            // send UpdateTutorialGuards back to step 0.
            NextTutorialStep();
            Say(Line("A sweet doggy turned to be a ghost? What's happening?!"));
            UpdateParticles();
        }
    }
}

void TScreen_01::OnPickableObjectPicked(hxWidget* widget, TPickableObject& object)
{
    const std::string& name = object.widgetName;
    if (name == "z1_conductor_key") {
        m_bConductorKeyTaken = true;
        UpdateParticles();
    } else if (name == "z2_compartment_key") {
        m_bCompartmentKeyTaken = true;
        // Step 6 becomes 7 before the bag may close, because ShowZoom looks for 7 when zoom 2
        // closes.
        NextTutorialStep();
        if (m_bLetterLayClicked)
            CloseZoom2ForGood();
        UpdateParticles();
    } else if (name == "z3_wallet") {
        m_bWalletTaken = true;
        CloseZoomWithTail(3);
        RemoveTargetObject("Target_zoom_3");
        UpdateParticles();
    }
    // Runs last and for every picked object, named above or not, so the scene's flags are already
    // up to date when the base class handles the pick.
    TChapterScene::OnPickableObjectPicked(widget, object);
}

bool TScreen_01::IsSecondSightAvailable()
{
    // Second sight has a single use in this room: it ends when the dog is gone, even though the
    // lens is kept.
    return LensOwned() && !m_bSSUsed;
}

// ---- cut-scenes and animation ends ----

void TScreen_01::OnTrailer1End()
{
    // The lens is granted, and m_bTrailer1Shown set, before the particles are updated, since the
    // dog's spot depends on that flag.
    if (GameApp* app = App())
        app->SetHasLens(true);
    m_bTrailer1Shown = true;
    AddTargetObject("Target_SS1", kCursorArrow);
    ShowHud();
    UpdateParticles();
    AskTutorial();
}

void TScreen_01::OnTrailer3End()
{
    Say(Line("Oh! Ostrevan is transporter of the dead?! Are we on his train now?"));
    PlaySound("SE_x1_map");
    // Ambient track 1 was chosen for the cut-scene at the click on the note; track 2 follows it.
    SelectAmbientTrack(2);
    AddJournalTask("task_loc_01_trailer_newspaper");
    m_bTrailer3Shown = true;
    // The chain goes on from here: when this animation ends, OnClickLensLetterEnd adds the key.
    PlaySavedAnimation("click_lens_letter");
    ShowHud();
}

void TScreen_01::OnClickLensLetterEnd()
{
    AddPickableObject("z2_compartment_key", kKey01, LocGetInventory("Compartment Key"), "", true, false);
    // Ends the pause at step 5, now that the key named by step 6 can be picked up.
    NextTutorialStep();
    UpdateParticles();
}

void TScreen_01::OnUseSS1End()
{
    SelectMusicTrack(1);
    // The opener is registered before the tutorial moves from pause 2 to step 3, which points at
    // it.
    AddTargetObject("Target_zoom_2", kCursorZoom);
    NextTutorialStep();
    UpdateParticles();
}

// ---- hints and pending work ----

bool TScreen_01::Zoom1Open() const
{
    // Tells whether work is left in zoom 1, not whether the zoom is showing; m_bZoom1 holds that.
    // The next two methods follow the same rule.
    return !m_bNewspaperClicked || !m_bConductorKeyTaken;
}

bool TScreen_01::Zoom2Open() const
{
    return !m_bLensLetterClicked || !m_bCompartmentKeyTaken;
}

bool TScreen_01::Zoom3Open() const
{
    // Without the oiler and with a dry hinge this is false, so neither hints nor pending work send
    // the player to a cupboard that cannot be opened yet. Once oiled, it stays true until the
    // wallet is taken.
    return (!m_bOilerUsed && HasItem(kOiler)) || (m_bOilerUsed && !m_bZ3OpenDoorClicked) ||
           (m_bZ3OpenDoorClicked && !m_bWalletTaken);
}

bool TScreen_01::MakeHint()
{
    // Objects that can be picked up come first, then the open zoom, then the main view. Inside an
    // open zoom the method always returns, so spots behind it are not hinted at.
    if (HintAtPickableObject())
        return true;
    if (m_bZoom1) {
        if (!m_bNewspaperClicked)
            return HintToWidget("z1_Target_click_newspaper");
        if (!m_bConductorKeyTaken)
            return false;
        return HintToZoomClose();
    }
    if (m_bZoom2) {
        if (!m_bLensLetterClicked)
            return HintToWidget("z2_Target_click_lens_letter");
        // The note has been clicked but the key is not taken, and no pickable object was found
        // above. That is the case while the note's animation runs, so there is nothing to point
        // at.
        if (!m_bCompartmentKeyTaken)
            return false;
        return HintToZoomClose();
    }
    if (m_bZoom3) {
        if (!m_bOilerUsed && HasItem(kOiler))
            return HintToWidget("z3_Target_use_oiler");
        if (m_bOilerUsed && !m_bZ3OpenDoorClicked)
            return HintToWidget("z3_Target_click_door");
        if (m_bZ3OpenDoorClicked && !m_bWalletTaken)
            return false;
        // Also reached when the oiler is still missing: the hint is then to leave the cupboard.
        return HintToZoomClose();
    }
    if (!m_bCompartmentKeyUsed && HasItem(kKey01))
        return HintToWidget("Target_use_compartment_key");
    if (LensOwned() && !m_bSSUsed)
        return HintSecondSight("Target_SS1", true);
    if (Zoom1Open())
        return HintToWidget("Target_zoom_1");
    if (Zoom2Open())
        return HintToWidget("Target_zoom_2");
    if (Zoom3Open())
        return HintToWidget("Target_zoom_3");
    // The rest of the work here is done but the door is locked, so the rooms beyond are not asked.
    if (!m_bCompartmentKeyUsed)
        return false;
    if (HasPendingBehind(STATE_SCREEN_02))
        return HintToWidget("Target_Screen_02");
    return false;
}

bool TScreen_01::HasOwnPendingActions()
{
    // These are the same tests MakeHint uses for this room. Keep the two in step, or the hint may
    // find nothing in a room reported as having work.
    return (!m_bCompartmentKeyUsed && HasItem(kKey01)) || (LensOwned() && !m_bSSUsed) || Zoom1Open() || Zoom2Open() ||
           Zoom3Open();
}

std::vector<int> TScreen_01::OpenExits()
{
    if (m_bCompartmentKeyUsed)
        return {STATE_SCREEN_02};
    return {};
}

// ---- tutorial ----

void TScreen_01::ShowTutorialStep()
{
    TChapterScene::ShowTutorialStep(m_tutorial, m_iCurrentMessage, {TTutorialSkip::HiddenFirstTwo});
}

void TScreen_01::NextTutorialStep()
{
    // The index stands still until StartTutorial has run, so the calls scattered through the click
    // and animation handlers need no check of their own.
    if (!m_bTutorialStarted)
        return;
    // Raised before it is shown, so the step displayed first is one past the index's starting
    // value.
    ++m_iCurrentMessage;
    ShowTutorialStep();
}

void TScreen_01::AskTutorial()
{
    GameApp* app = App();
    // From difficulty 2 up, or without an application, the question is not asked and the tutorial
    // counts as declined.
    if (!app || Difficulty() >= 2) {
        SkipTutorial();
        return;
    }
    // The box answers later through one of the two functors. Until then m_iCurState stays below 3,
    // and a new entry asks again.
    app->YesNoBox().Show(2, LOC_GET_STRING("Main game elements will be shown to you."),
                         MakeFunctor([this](hxCallbackArgs*) { StartTutorial(); }),
                         MakeFunctor([this](hxCallbackArgs*) { SkipTutorial(); }));
}

void TScreen_01::StartTutorial()
{
    AddJournalTask("task_loc_01_start");
    GameApp* app = App();
    if (app)
        app->TutorialWindow().SetEnabled(true);
    // Must be set before the call below, which otherwise returns at once and shows no first step.
    m_bTutorialStarted = true;
    NextTutorialStep();
    if (app)
        app->Inventory().ShowPanel();
    m_iCurState = 3;
    UpdateParticles();
}

void TScreen_01::SkipTutorial()
{
    AddJournalTask("task_loc_01_start");
    if (GameApp* app = App())
        app->TutorialWindow().SetEnabled(false);
    // Declining also sets state 3, so the blocker goes and later entries do not ask again.
    m_iCurState = 3;
    UpdateParticles();
}

void TScreen_01::UpdateScene()
{
    UpdateTutorialGuards();
}

void TScreen_01::UpdateTutorialGuards()
{
    GameApp* app = App();
    if (!app)
        return;
    TTutorialWindow& window = app->TutorialWindow();
    // Compares the hand with the step on each update, because taking an item from the panel or
    // putting it back reaches no click handler of this scene.
    if (window.IsEnabled()) {
        const std::string carried = CarriedItem();
        auto flying = [&](const char* name) {
            hxManager* m = hxManager::Get();
            hxWidget* w = m ? m->FindWidget(name) : nullptr;
            // An item in flight is not in the hand, yet it has not been put back either. Without
            // this test the step would fall back while the lens or key is still moving.
            return w && app->Inventory().IsWidgetFlying(w);
        };
        // Taking the lens moves step 0 to 1; letting it go unused moves 1 back to 0. The key does
        // the same below between 10 and 11.
        if (carried == kLensWidget && m_iCurrentMessage == 0) {
            window.Close();
            NextTutorialStep();
        } else if (carried.empty() && m_iCurrentMessage == 1 && !flying(kLensWidget)) {
            m_iCurrentMessage = 0; // the lens went back: show how to take it again
            window.Close();
            ShowTutorialStep();
        }
        if (carried == kKey01 && m_iCurrentMessage == 10) {
            window.Close();
            NextTutorialStep();
        } else if (carried.empty() && m_iCurrentMessage == 11 && !flying(kKey01)) {
            m_iCurrentMessage = 10;
            window.Close();
            ShowTutorialStep();
        }
        // Repeated on each update, so the panel with the key is shown for as long as step 10
        // lasts.
        if (m_iCurrentMessage == 10)
            app->Inventory().ShowPanel();
    }
    // During the diary step the lens button ignores clicks. This stands outside the check for an
    // enabled window, so the button is also released once the window is disabled.
    SetWidgetProperty("GAMEMENU_L_SS_button", "IgnoreMouseClicks",
                      window.IsEnabled() && m_iCurrentMessage == 8 ? "1" : "0");
}

// ---- the journal and the mouse ----

std::string TScreen_01::GetClueKey()
{
    // Asking for the clue key serves as the sign that the diary was opened. The flag is set at any
    // step, which lets ShowZoom skip the diary lesson later.
    m_bJournalOnceOpened = true;
    if (m_iCurrentMessage == 8)
        NextTutorialStep();
    return std::string();
}

void TScreen_01::OnJournalClosed()
{
    // Ends the pause at 9, so the lesson about the key in the inventory waits until the diary is
    // out of the way.
    if (m_iCurrentMessage == 9)
        NextTutorialStep();
}

bool TScreen_01::OnMouseDown(int x, int y, int, int)
{
    // A click taken as a miss stops here and does not end the last tutorial step.
    if (RegisterMissClick(x, y))
        return true;
    // Any other click dismisses the way-out step: 12 becomes 13, one past the last entry.
    if (m_iCurrentMessage == 12)
        NextTutorialStep();
    GameApp* app = App();
    return app && app->Inventory().HitTest(x, y, 0, 0);
}

THiddenObjectGame* NewScreen_01()
{
    // No pointer is kept here, so the caller takes over the new scene.
    return new TScreen_01();
}
