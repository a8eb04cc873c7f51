// TScreen_21: the Piper's house. The Piper runs in on the first arrival; the musket of the
// sentry opens the clock tower, the bells there bring the statuette out, the boot knocks its
// pipe down, the mended pipe is played at the door and the Piper follows it to the train.
#include "scenes/clocktower/Screen_21.h"

#include "game/GameApp.h"
#include "game/GameFunctor.h"
#include "game/GameStates.h"
#include "game/ui/UiWidgets.h"
#include "localisation/LocTable.h"
#include "scenes/Scenes.h"
#include "scenes/common/StoryState.h"
#include "scenes/clocktower/ClockTowerScenes.h"
#include "sound/Voice.h"
#include "studio/hxWidget.h"

namespace {

// Turns clicks on hot spots into story steps recorded as saved flags. A click is offered to the
// exits and zoom openers, then to ClickSpot, which hands the flute to ClickFlute and names it does
// not know to ClickZoom1. These test the carried item, set a flag, play an animation and add or
// remove hot spots. UpdateSceneParticles derives the picture from the same flags, and the HasWork
// and Hint pair of each zoom reads them along with the inventory, so a new step has to be entered
// in all of these places. m_iCurState tracks just the arrival, the Piper's run and the statuette.
const TSceneInfo kInfo21 = {.number = "21",
                          .stateId = STATE_SCREEN_21,
                          .kind = TSceneKind::Location,
                          .folder = "screen\\Screen_21\\",
                          .outerElement = "Screen_21State",
                          .innerElement = "Screen_21State",
                          .sceneKey = 121,
                          .musicTrack = 1,
                          .ambientTrack = 5};

constexpr const char* kHat = "inventory_hat";
constexpr const char* kGunpowder21 = "inventory_gunpowder";
constexpr const char* kShots = "inventory_musket_shots";
constexpr const char* kNippers21 = "inventory_tongs2";
constexpr const char* kLuringPipe = "inventory_luring_pipe";
constexpr const char* kTape = "inventory_duct_tape2";
constexpr const char* kArmedMusket = "inventory_armed_musket";
constexpr const char* kOldBoot = "inventory_old_boot";
constexpr const char* kFluteTip = "inventory_flute_tip";
constexpr const char* kFlutePipe = "inventory_flute_pipe";
constexpr const char* kReedPipe21 = "inventory_reed_pipe";
constexpr const char* kLureLine21 =
    "I have to find a way to lure the Piper out of house. Rumor has it that his pipe was able to lure anyone to its "
    "music.";

// Stays silent when there is no app or voice player, so callers need no check of their own.
void PlayVoice(const char* name)
{
    GameApp* app = TChapterScene::App();
    if (app && app->Voice())
        app->Voice()->Play(name, true, 1.0f);
}

} // namespace

TScreen_21::TScreen_21() : TLocationScene(kInfo21)
{
    SaveBool("m_bZoom1", m_bZoom1);
    SaveBool("m_bZoom2", m_bZoom2);
    SaveBool("m_bZoom3", m_bZoom3);
    SaveBool("m_bZoom4", m_bZoom4);
    SaveBool("m_bZ4SSUsed", m_bZ4SSUsed);
    SaveBool("m_bFluteTipUsed", m_bFluteTipUsed);
    SaveBool("m_bFlutePipeUsed", m_bFlutePipeUsed);
    SaveBool("m_bLuringFluteTaken", m_bLuringFluteTaken);
    SaveBool("m_bTongs2Used", m_bTongs2Used);
    SaveBool("m_bLuringPipeUsed", m_bLuringPipeUsed);
    SaveBool("m_bZ2FirstOpened", m_bZ2FirstOpened);
    SaveBool("m_bLedgerBaitTaken", m_bLedgerBaitTaken);
    SaveBool("m_bDuctTapeUsed", m_bDuctTapeUsed);
    SaveBool("m_bArmedMusketUsed", m_bArmedMusketUsed);
    SaveBool("m_bArmedMusketClicked", m_bArmedMusketClicked);
    SaveBool("m_bDoorClosedClicked", m_bDoorClosedClicked);
    SaveBool("m_bScissorsTaken", m_bScissorsTaken);
    SaveBool("m_bZ1SSUsed", m_bZ1SSUsed);
    SaveBool("m_bHatUsed", m_bHatUsed);
    SaveBool("m_bGunpowderUsed", m_bGunpowderUsed);
    SaveBool("m_bMusketShotsUsed", m_bMusketShotsUsed);
    SaveBool("m_bArmedMusketTaken", m_bArmedMusketTaken);
    SaveBool("m_bSSUsed", m_bSSUsed);
    SaveBool("m_bOldBootUsed", m_bOldBootUsed);

    // The end handlers hold what must wait for the picture, such as showing the HUD again, adding
    // the next hot spot or leaving the scene. Files of a zoom are registered with their folder,
    // but PlaySavedAnimation is later given the bare name, as in z1_door_open.
    SaveAnimation("PIPER_run.xml", [this] { OnPiperRunEnd(); });
    SaveAnimation("z2_PIPER_lure.xml", [this] { OnPiperLureEnd(); });
    SaveAnimation("use_SS.xml", [this] { OnUseSSEnd(); });
    SaveAnimation("use_old_boot.xml", nullptr);
    SaveAnimation("zoom_1\\z1_door_open.xml", nullptr);
    SaveAnimation("zoom_1\\z1_use_SS.xml", nullptr);
    SaveAnimation("zoom_1\\z1_use_hat.xml", nullptr);
    SaveAnimation("zoom_1\\z1_use_gunpowder.xml", nullptr);
    SaveAnimation("zoom_1\\z1_use_musket_shots.xml", nullptr);
    SaveAnimation("zoom_2\\z2_piper_close.xml", nullptr);
    SaveAnimation("zoom_2\\z2_use_tongs2.xml", [this] { OnUseTongsEnd(); });
    SaveAnimation("zoom_2\\z2_use_luring_pipe.xml", nullptr);
    SaveAnimation("zoom_3\\z3_use_duct_tape2.xml", nullptr);
    SaveAnimation("zoom_3\\z3_use_armed_musket.xml", nullptr);
    SaveAnimation("zoom_3\\z3_door_open.xml", nullptr);
    SaveAnimation("zoom_3\\z3_duct_tape_fall.xml", nullptr);
    SaveAnimation("zoom_4\\z4_SS.xml", [this] { OnZ4SSEnd(); });
    SaveAnimation("zoom_4\\use_flute_tip.xml", [this] { OnUseFluteTipEnd(); });
    // Both parts share one end handler, because they can be fitted in either order and the handler
    // has to check on the other one.
    SaveAnimation("zoom_4\\use_flute_pipe.xml", [this] { OnUseFluteTipEnd(); });
    SaveAnimation("zoom_4\\luring_pipe_complete.xml", nullptr);

    // The numbers are the ones ShowZoom and CloseZoomWithTail take. The bound flag tells whether
    // that zoom is open, and the hints and the lens test read it directly.
    DefineZoom(1, m_bZoom1, 140, 510);
    DefineZoom(2, m_bZoom2, 500, 450);
    DefineZoom(3, m_bZoom3, 880, 510);
    DefineZoom(4, m_bZoom4, 570, 580);

    DealsIn(kReedPipe21, "Reed Pipe");
    DealsIn(kFluteTip, "Flute Tip");
    DealsIn(kFlutePipe, "Flute Pipe");
    DealsIn(kNippers21, "Tongs");
    DealsIn(kLuringPipe, "Luring Pipe");
    DealsIn(kTape, "Insert Tape");
    DealsIn(kArmedMusket, "Armed Musket");
    DealsIn(kHat, "Hat");
    DealsIn(kGunpowder21, "Gunpowder");
    DealsIn(kShots, "Musket Shots");
    DealsIn(kOldBoot, "Old Boot");
}

// ---- entering ----

void TScreen_21::RegisterObjects()
{
    // Spots that depend on an earlier step are not in this table. Target_use_old_boot,
    // Target_zoom_4, z1_Target_use_hat, z1_Target_USE and z2_Target_use_luring_pipe are added by
    // the step that unlocks them.
    static const std::pair<const char*, int> kHotSpots[] = {
        {"Target_Back", kCursorBack},
        {"Target_zoom_1", kCursorZoom},
        {"Target_zoom_2", kCursorZoom},
        {"Target_zoom_3", kCursorZoom},
        {"Target_Screen_21_h1", kCursorZoom},
        {"Target_Screen_23", kCursorRight},
        {"Target_SS", kCursorUse},
        {"z1_door_closed", kCursorUse},
        {"z1_Target_use_SS", kCursorUse},
        {"z2_Target_info", kCursorUse},
        {"z2_Target_use_tongs2", kCursorUse},
        {"z3_Target_Piper_info", kCursorUse},
        {"z3_Target_use_duct_tape2", kCursorUse},
        {"z3_Target_use_armed_musket", kCursorUse},
        {"z4_Target_SS", kCursorUse},
        {"z4_Target_use_parts", kCursorUse},
    };
    for (const auto& [name, kind] : kHotSpots)
        AddTargetObject(name, kind);
}

void TScreen_21::RestoreScene()
{
    RecordDeveloperLens(false, false);
    for (const char* loop : {"loop_SS.xml", "zoom_1\\z1_loop_SS.xml", "zoom_3\\z3_loop_ledger-bait_idle.xml",
                             "zoom_4\\z4_loop_SS.xml"})
        PlaySceneAnimation(loop, nullptr, true);
}

void TScreen_21::OnSceneEnterComplete()
{
    // The state moves on as soon as the animations start, so a later visit does not replay the
    // run. The HUD hidden here comes back in OnPiperRunEnd, while the shout plays alongside with a
    // handler of its own.
    if (m_iCurState == kBeforeArrival) {
        PlaySound("SE_s21_piperrun");
        HideHud();
        PlaySavedAnimation("PIPER_run");
        PlaySceneAnimation("PIPER_run_msg.xml", MakeFunctor([this](hxCallbackArgs*) { OnPiperRunMsgEnd(); }), false);
        m_iCurState = kPiperRan;
    } else if (m_iCurState == kPiperRan && StoryState::Z2BellsPlayed23()) {
        // This needs a later visit, after the bells of screen 23 have been played; as an else
        // branch it cannot coincide with the first arrival. The boot in ClickSpot works only in
        // kStatuetteOut.
        PlaySceneAnimation("Piper_statuette_go_out.xml", nullptr, false);
        m_iCurState = kStatuetteOut;
    }
}

bool TScreen_21::MusicShopHasWork()
{
    return HasPendingBehind(STATE_SCREEN_21H1);
}

// ---- the view ----

void TScreen_21::UpdateSceneParticles()
{
    // The view is worked out afresh from the flags and keeps no memory of its own, so it can be
    // refreshed after any step. The shop's answer drives both its sparkle and its exit.
    const bool shopWork = MusicShopHasWork();
    ShowActionSparkle("Particle_zoom_1", !m_bArmedMusketTaken);
    ShowActionSparkle("Particle_zoom_2", !m_bLuringPipeUsed);
    ShowActionSparkle("Particle_zoom_3", !m_bArmedMusketClicked);
    ShowActionSparkle("Particle_zoom_4", m_bOldBootUsed && !m_bLuringFluteTaken);
    ShowActionSparkle("Particle_Screen_21_h1", shopWork);
    ShowActionSparkle("z4_Particle_use_flute_tip", m_bZoom4 && !m_bFluteTipUsed);
    ShowActionSparkle("z4_Particle_use_flute_pipe", m_bZoom4 && !m_bFlutePipeUsed);

    SetWidgetVisible("Target_Screen_21_h1", shopWork);
    // The way to screen 23 appears once the shot door has been opened. The opener of zoom 3
    // follows the same flag the other way round, so one replaces the other.
    SetWidgetVisible("Target_Screen_23", m_bArmedMusketClicked);
    // The luring spot ignores the mouse until the wire has been cut.
    SetWidgetProperty("z2_Target_use_luring_pipe", "IgnoreMouseClicks", m_bTongs2Used ? "0" : "1");
    SetWidgetVisible("Target_zoom_3", !m_bArmedMusketClicked);
    SetWidgetVisible("Target_zoom_4", m_bOldBootUsed);
    SetWidgetProperty("window", "TileAnimFrameIndex", m_bDoorClosedClicked ? "1" : "0");
    if (m_bScissorsTaken)
        SetWidgetVisible("scissors2", false);
    SetWidgetVisible("hat", m_bHatUsed);
    SetWidgetVisible("armed_musket", !m_bArmedMusketTaken);
    // With both parts fitted, the three pieces give way to one whole flute, which stays visible
    // until it is taken. With just the tip fitted, flute_tip shows and flute_pipe stays hidden.
    if (m_bFluteTipUsed && m_bFlutePipeUsed) {
        for (const char* part : {"flute_tip", "flute_pipe", "flute_top"})
            SetWidgetVisible(part, false);
        SetWidgetVisible("flute", !m_bLuringFluteTaken);
    } else {
        SetWidgetVisible("flute_tip", m_bFluteTipUsed);
        SetWidgetVisible("flute_pipe", m_bFlutePipeUsed);
    }
    if (m_bArmedMusketTaken) {
        SetWidgetVisible("z1_musket_b_up", false);
        SetWidgetVisible("z1_b_up1", false);
    }
}

void TScreen_21::ShowZoom(int k, bool open, bool animated)
{
    // The base call goes first, because the test below asks IsZoomOpen about its result.
    // m_bZ2FirstOpened makes the Piper's retreat happen once; closing the zoom never triggers it.
    TLocationScene::ShowZoom(k, open, animated);
    if (k == 2 && open && IsZoomOpen(2) && !m_bZ2FirstOpened) {
        PlaySavedAnimation("z2_piper_close");
        Say(Line("Ah! Piper was expecting me. He ran to his house and locked from me."));
        m_bZ2FirstOpened = true;
    }
}

bool TScreen_21::IsSecondSightAvailable()
{
    // The lens has three uses. An open zoom 1 or 4 answers for its own, and every other view,
    // zooms 2 and 3 included, answers for the room.
    if (m_bZoom1)
        return !m_bZ1SSUsed;
    if (m_bZoom4)
        return !m_bZ4SSUsed;
    return !m_bSSUsed;
}

// ---- hot spots ----

void TScreen_21::OnTargetObjectClick(hxWidget* widget)
{
    if (!widget)
        return;
    const std::string name = widget->GetName();
    static const std::vector<TExit> kExits = {
        {"Target_Back", STATE_SCREEN_20, "", false, true},
        {"Target_Screen_23", STATE_SCREEN_23, "", true, true},
        {"Target_Screen_21_h1", STATE_SCREEN_21H1, "", true, true},
    };
    // Exits and zoom openers end here, so ClickSpot deals with the remaining names. The carried
    // item is read once and passed down, so all branches judge the same item.
    if (ClickExits(kExits, name) || ClickZoomOpener(name))
        return;
    ClickSpot(name, CarriedItem());
}

void TScreen_21::ClickFlute(const std::string& carried)
{
    // With an empty hand the remark depends on which part is missing, and nothing is said once
    // both are in. A part's flag is raised before its animation starts, because OnUseFluteTipEnd
    // relies on the flags.
    if (carried.empty()) {
        if (!m_bFluteTipUsed && !m_bFlutePipeUsed)
            Say(Line("Piper's pipe is broken, but it is possible to fix it. I've seen a flute tip in music "
                               "shop and a pipe may be made from reed. Hope won't lose its luring qualities after "
                               "that."));
        else if (!m_bFlutePipeUsed)
            Say(Line("I'd better put a  pipe here if I wish this flute repaired."));
        else if (!m_bFluteTipUsed)
            Say(Line("I'd better put a  tip here if I wish this flute repaired."));
    } else if (carried == kFluteTip) {
        m_bFluteTipUsed = true;
        PlaySavedAnimation("use_flute_tip");
        ConsumeCarriedItem(kFluteTip);
        UpdateParticles();
    } else if (carried == kFlutePipe) {
        m_bFlutePipeUsed = true;
        PlaySavedAnimation("use_flute_pipe");
        ConsumeCarriedItem(kFlutePipe);
        UpdateParticles();
    } else if (carried == kReedPipe21) {
        // The reed pipe is refused and not consumed.
        Say(Line("This reed pipe have no holes to make music as flute pipe has."));
    }
}

// In the branches that take an item, an empty hand usually gets a remark, the fitting item carries
// out the step, and an item that does not belong there is passed over in silence. Flags are set
// before UpdateParticles so that the refresh shows the new state.
void TScreen_21::ClickSpot(const std::string& name, const std::string& carried)
{
    if (name == "z4_Target_SS") {
        // Any result other than Lens ends the click without progress. At all three lens spots the
        // item is let go rather than consumed, because the same lens serves them all.
        if (ClickSecondSight() != TLensClick::Lens)
            return;
        m_bZ4SSUsed = true;
        // Track 9 lasts for the vision. OnZ4SSEnd then selects 1, the track given in kInfo21.
        SelectMusicTrack(9);
        PlaySound("SE_use_ss_2nd");
        PlaySavedAnimation("z4_SS");
        LetGoOfCarriedItem();
        RemoveTargetObject(name);
        UpdateParticles();
    } else if (name == "z4_Target_use_parts") {
        ClickFlute(carried);
    } else if (name == "z2_Target_info") {
        Say(Line("What a complex lock, I am sure that it could not be opened. I have to find a way to lure "
                           "the Piper out of house. Rumor has it that his pipe was able to lure anyone to its "
                           "music."));
    } else if (name == "z2_Target_use_tongs2") {
        if (carried.empty()) {
            Say(Line("This wire decoration looks like a fishing hook. Mybe it could be accurately cut by "
                               "tongs."));
        } else if (carried == kNippers21) {
            m_bTongs2Used = true;
            PlaySavedAnimation("z2_use_tongs2");
            RemoveTargetObject(name);
            // The tongs also have cuts to make on the trolleybus panel, so they go through the
            // shared kNippersUses rule and not through ConsumeCarriedItem. Keep m_bTongs2Used set
            // ahead of this call, as the panel does with its own flag.
            ReleaseAfterUse(kNippersUses);
            PlaySound("SE_s21z2_cut");
            UpdateParticles();
        }
    } else if (name == "z2_Target_use_luring_pipe") {
        if (carried.empty()) {
            Say(Line(kLureLine21));
        } else if (carried == kLuringPipe) {
            Say(Line("He can't resist this... alluring music..."));
            m_bLuringPipeUsed = true;
            // The HUD stays hidden until OnPiperLureEnd, which shows it and switches to
            // STATE_SCREEN_06.
            HideHud();
            SelectAmbientTrack(1);
            SelectMusicTrack(1);
            PlaySound("SE_s21z2_PIPER_lure");
            PlaySavedAnimation("z2_use_luring_pipe");
            PlaySavedAnimation("z2_PIPER_lure");
            ConsumeCarriedItem(kLuringPipe);
            RemoveTargetObject(name);
            // z2_PIPER_lure is registered outside the zoom_2 folder and plays in the room, so the
            // zoom is shut at once, without animation. Removing the opener below keeps it from
            // being entered again.
            ShowZoom(2, false, false);
            RemoveTargetObject("Target_zoom_2");
            UpdateParticles();
        }
    } else if (name == "z3_Target_Piper_info") {
        Say(Line("Hmm... villians who escaped from Ostrevan could live forever, as I've seen Piper is still "
                           "leaving in Hamelin in house nearby."));
    } else if (name == "z3_Target_use_duct_tape2") {
        if (carried.empty()) {
            Say(Line("Could not catch a ledger-bait butterfly with my bare hands - it is too fast."));
            PlaySceneAnimation("zoom_3\\z3_loop_ledger-bait_ani.xml", nullptr, false);
        } else if (carried == kTape) {
            // Catching the butterfly and taking it are two steps. The tape makes it pickable, and
            // m_bLedgerBaitTaken follows when it is picked; between the two, Zoom3HasWork still
            // reports work.
            m_bDuctTapeUsed = true;
            PlaySavedAnimation("z3_use_duct_tape2");
            ConsumeCarriedItem(kTape);
            RemoveTargetObject(name);
            UpdateParticles();
            AddPickableObject("z3_ledger-bait", "inventory_ledger-bait", LocGetInventory("Ledger Bait"), "", true,
                              false);
        }
    } else if (name == "z3_Target_use_armed_musket") {
        // This spot is used twice. An empty hand gets a remark before the shot and opens the door
        // after it, so m_bArmedMusketUsed has to be tested along with the hand.
        if (carried.empty() && !m_bArmedMusketUsed) {
            Say(Line("Too complex I don't like brute force, but in this case firing off the lock is the only "
                               "way to open this door."));
        } else if (carried.empty()) {
            m_bArmedMusketClicked = true;
            PlaySavedAnimation("z3_door_open");
            RemoveTargetObject(name);
            PlaySound("SE_s21z3_dooropen");
            CloseZoomWithTail(3);
            RemoveTargetObject("Target_zoom_3");
            UpdateParticles();
        } else if (carried == kArmedMusket) {
            m_bArmedMusketUsed = true;
            PlaySavedAnimation("z3_use_armed_musket");
            ConsumeCarriedItem(kArmedMusket);
            RemoveTargetObject(name);
            UpdateParticles();
            PlaySound("SE_s21z3_musketfire");
            // The name is registered again to swap the use cursor for the hand. The next click
            // with nothing carried finds m_bArmedMusketUsed set and opens the door.
            AddTargetObject(name, kCursorHand);
        }
    } else if (name == "Target_SS") {
        if (ClickSecondSight() != TLensClick::Lens)
            return;
        m_bSSUsed = true;
        // The HUD returns in OnUseSSEnd, which also adds Target_use_old_boot, so the boot cannot
        // be thrown until the vision is over.
        HideHud();
        PlaySavedAnimation("use_SS");
        LetGoOfCarriedItem();
        RemoveTargetObject(name);
        PlaySound("SE_use_ss_2nd");
        PlaySound("SE_s21_usess");
        UpdateParticles();
    } else if (name == "Target_use_old_boot") {
        // The statuette is out only after the bells of screen 23 and a return to this scene. Until
        // then the boot is refused with a remark and stays with the player.
        const bool out = m_iCurState == kStatuetteOut;
        if (carried.empty()) {
            Say(out ? Line("A true luring pipe - it could help lure Piper itself to Ostrevan's train, but how "
                                     "could it be knocked down?")
                    : Line("I've seen a true luring pipe in hands of Piper's statuette. I wish I could make "
                                     "this statuette appear again."));
        } else if (carried == kOldBoot && !out) {
            Say(Line("Why would I throw a boot there? If only there was a statuette of Piper with luring "
                               "pipe..."));
        } else if (carried == kOldBoot) {
            PlaySound("SE_s21_use_old_boot");
            m_bOldBootUsed = true;
            PlaySavedAnimation("use_old_boot");
            Say(Line("Ouch! I hope pipe did not broken to shards."));
            ConsumeCarriedItem(kOldBoot);
            RemoveTargetObject(name);
            // This opens the way to the fallen pipe; the opener is also visible from now on,
            // because UpdateSceneParticles shows it by m_bOldBootUsed.
            AddTargetObject("Target_zoom_4", kCursorZoom);
            UpdateParticles();
        }
    } else {
        ClickZoom1(name, carried);
    }
}

// The musket is a chain in which one step adds the spot for the next: the lens adds the hat spot,
// the hat adds the loading spot, and the shots make the armed musket pickable. The door with the
// scissors does not depend on that chain.
void TScreen_21::ClickZoom1(const std::string& name, const std::string& carried)
{
    if (name == "z1_door_closed") {
        m_bDoorClosedClicked = true;
        PlaySavedAnimation("z1_door_open");
        AddPickableObject("z1_scissors2", "inventory_scissors2", LocGetInventory("Scissors"), "z1_Particle_scissors2",
                          true, false);
        UpdateParticles();
        PlaySound("SE_s21z1_doorlock");
    } else if (name == "z1_Target_use_SS") {
        if (ClickSecondSight() != TLensClick::Lens)
            return;
        Say(Line("A ghostly sentry is always on duty. But this manequin is missing a hat."));
        m_bZ1SSUsed = true;
        LetGoOfCarriedItem();
        PlaySound("SE_use_ss_2nd");
        PlaySavedAnimation("z1_use_SS");
        PlayVoice("anim_all_clear");
        UpdateParticles();
        AddTargetObject("z1_Target_use_hat", kCursorUse);
    } else if (name == "z1_Target_use_hat") {
        if (carried.empty()) {
            Say(Line("Holds firmly. Maybe I can exchange a hat the manequin is missing for the musket I need "
                               "to fire the door lock to clock tower?"));
            PlaySceneAnimation("zoom_1\\z1_click_hat.xml", nullptr, false);
        } else if (carried == kHat) {
            PlaySound("SE_s21z1_hat");
            m_bHatUsed = true;
            PlaySavedAnimation("z1_use_hat");
            ConsumeCarriedItem(kHat);
            RemoveTargetObject(name);
            AddTargetObject("z1_Target_USE", kCursorUse);
            UpdateParticles();
        }
    } else if (name == "z1_Target_USE") {
        // Loading has a fixed order kept by two flags. Shots offered before the powder get a
        // remark and are not consumed; offered again once m_bGunpowderUsed is set, they reach the
        // last branch.
        if (carried.empty()) {
            if (!m_bGunpowderUsed)
                Say(Line("A musket should be loaded with gunpowder and then with gunshots."));
            else if (!m_bMusketShotsUsed)
                Say(Line("To load a musket gunshots should be armed in it."));
        } else if (carried == kGunpowder21) {
            PlaySound("SE_s21z1_powder");
            m_bGunpowderUsed = true;
            PlaySavedAnimation("z1_use_gunpowder");
            ConsumeCarriedItem(kGunpowder21);
            UpdateParticles();
        } else if (carried == kShots && !m_bGunpowderUsed) {
            Say(Line("Gunpowder should be loaded before gunshots."));
        } else if (carried == kShots) {
            PlaySound("SE_s21z1_shots");
            m_bMusketShotsUsed = true;
            PlaySavedAnimation("z1_use_musket_shots");
            ConsumeCarriedItem(kShots);
            RemoveTargetObject(name);
            // OnPickableObjectPicked recognises the widget name z1_armed_musket, while
            // kArmedMusket is the item that the lock in zoom 3 expects. The two have to stay
            // matched at both ends.
            AddPickableObject("z1_armed_musket", kArmedMusket, LocGetInventory("Armed Musket"),
                              "z1_Particle_armed_musket", true, false);
            UpdateParticles();
        }
    }
}

void TScreen_21::OnPickableObjectPicked(hxWidget* widget, TPickableObject& object)
{
    const std::string& name = object.widgetName;
    // Stays true for the four objects that have a flag here, since taking them changes the view.
    // The base method is called for every object, known or not.
    bool own = true;
    if (name == "z1_scissors2") {
        m_bScissorsTaken = true;
    } else if (name == "z1_armed_musket") {
        m_bArmedMusketTaken = true;
        // Taking the musket retires zoom 1: the opener goes, the zoom closes, and it cannot be
        // opened from the room again. The flute does the same for zoom 4.
        RemoveTargetObject("Target_zoom_1");
        CloseZoomWithTail(1);
    } else if (name == "z4_luring_flute") {
        m_bLuringFluteTaken = true;
        AddJournalTask("task_loc_21_luring_pipe");
        RemoveTargetObject("Target_zoom_4");
        CloseZoomWithTail(4);
    } else if (name == "z3_ledger-bait") {
        m_bLedgerBaitTaken = true;
        PlaySavedAnimation("z3_duct_tape_fall");
    } else {
        own = false;
    }
    if (own)
        UpdateParticles();
    TLocationScene::OnPickableObjectPicked(widget, object);
}

// ---- animation ends ----

void TScreen_21::OnPiperRunEnd()
{
    ShowHud();
    Say(Line(
        "A-ha! There is Piper's house. I wonder how could I lure him out if he knows that Ostrevan is after him."));
    AddJournalTask("task_loc_21_1_PIPER_run");
}

void TScreen_21::OnPiperRunMsgEnd()
{
    PlayVoice("anim_give_up_already");
    SayOther(Line("Give up already!"));
}

void TScreen_21::OnUseSSEnd()
{
    ShowHud();
    AddTargetObject("Target_use_old_boot", kCursorUse);
    AddJournalTask("task_loc_21_2_PIPER_evil");
}

void TScreen_21::OnZ4SSEnd()
{
    SelectMusicTrack(1);
    Say(Line("Ah! A pipe severely suffered from falling to ground - mouthpiece remained intact, but other "
                       "two pieces left cracked and scattered."));
}

void TScreen_21::OnUseFluteTipEnd()
{
    // The later of the two parts' animations completes the flute.
    if (IsAnimationPlaying(SceneFile("zoom_4\\use_flute_tip.xml")) ||
        IsAnimationPlaying(SceneFile("zoom_4\\use_flute_pipe.xml")) || !m_bFluteTipUsed || !m_bFlutePipeUsed)
        return;
    // With the tip fitted first, its end finds m_bFlutePipeUsed false and returns, and the pipe's
    // end gets here. If the pipe goes in while the tip is still moving, the tip's end sees the
    // other animation playing and leaves the work to the pipe's end.
    RemoveTargetObject("z4_Target_use_parts");
    PlaySavedAnimation("luring_pipe_complete");
    AddPickableObject("z4_luring_flute", kLuringPipe, LocGetInventory("Luring Pipe"), "", true, false);
}

void TScreen_21::OnUseTongsEnd()
{
    // The hook is made pickable and picked in code, without a click from the player. The luring
    // spot is added here and not at the click on the wire, so it has to wait for the cut to
    // finish.
    AddPickableObject("z2_fishing-hook", "inventory_fishing-hook", LocGetInventory("Fishing Hook"), "", true, false);
    PickObject("z2_fishing-hook");
    AddTargetObject("z2_Target_use_luring_pipe", kCursorUse);
    UpdateParticles();
}

void TScreen_21::OnPiperLureEnd()
{
    ShowHud();
    if (GameApp* app = App())
        app->SwitchState(STATE_SCREEN_06, false);
}

// ---- hints and pending work ----

bool TScreen_21::Zoom1HasWork() const
{
    // True when something can be done in the zoom right now. A step that needs an item counts only
    // while the item is held: with the scissors taken, the lens used and no hat, all terms are
    // false and hints look elsewhere.
    return !m_bDoorClosedClicked || (m_bDoorClosedClicked && !m_bScissorsTaken) || !m_bZ1SSUsed ||
           (m_bZ1SSUsed && !m_bHatUsed && HasItem(kHat)) || (m_bHatUsed && !m_bGunpowderUsed && HasItem(kGunpowder21)) ||
           (m_bGunpowderUsed && !m_bMusketShotsUsed && HasItem(kShots)) ||
           (m_bMusketShotsUsed && !m_bArmedMusketTaken);
}

bool TScreen_21::Zoom2HasWork() const
{
    // After the wire is cut the zoom reports no work until the luring pipe is in the inventory.
    return (!m_bTongs2Used && HasItem(kNippers21)) || (m_bTongs2Used && !m_bLuringPipeUsed && HasItem(kLuringPipe));
}

bool TScreen_21::Zoom3HasWork() const
{
    // The butterfly and the lock are independent of each other. In both, the second half needs no
    // item, so it counts as work as soon as the first half is done.
    return (!m_bDuctTapeUsed && HasItem(kTape)) || (m_bDuctTapeUsed && !m_bLedgerBaitTaken) ||
           (!m_bArmedMusketUsed && HasItem(kArmedMusket)) || (m_bArmedMusketUsed && !m_bArmedMusketClicked);
}

bool TScreen_21::Zoom4HasWork() const
{
    // The parts count only after the lens has been used. Zoom4Hint keeps the same order by
    // returning at the unused lens before it looks at the parts.
    return (m_bOldBootUsed && !m_bZ4SSUsed) || (m_bZ4SSUsed && !m_bFluteTipUsed && HasItem(kFluteTip)) ||
           (m_bZ4SSUsed && !m_bFlutePipeUsed && HasItem(kFlutePipe)) ||
           (m_bFluteTipUsed && m_bFlutePipeUsed && !m_bLuringFluteTaken);
}

bool TScreen_21::Zoom1Hint()
{
    // The tests mirror Zoom1HasWork in the order of play. Keep the two in step, or the zoom would
    // claim work while its hint points at the way out.
    if (!m_bDoorClosedClicked)
        return HintToWidget("z1_door_closed");
    // The scissors are a pickable object, which MakeHint has already tried through
    // HintAtPickableObject. There is no spot to name here, but the player is not sent out of the
    // zoom either.
    if (!m_bScissorsTaken)
        return true;
    if (!m_bZ1SSUsed)
        return HintSecondSight("z1_Target_use_SS", false);
    if (!m_bHatUsed && HasItem(kHat))
        return HintToWidget("z1_Target_use_hat");
    if ((m_bHatUsed && !m_bGunpowderUsed && HasItem(kGunpowder21)) ||
        (m_bGunpowderUsed && !m_bMusketShotsUsed && HasItem(kShots)))
        return HintToWidget("z1_Target_USE");
    if (m_bMusketShotsUsed && !m_bArmedMusketTaken)
        return true;
    return HintToZoomClose();
}

bool TScreen_21::Zoom2Hint()
{
    if (!m_bTongs2Used && HasItem(kNippers21))
        return HintToWidget("z2_Target_use_tongs2");
    if (m_bTongs2Used && !m_bLuringPipeUsed && HasItem(kLuringPipe))
        return HintToWidget("z2_Target_use_luring_pipe");
    return HintToZoomClose();
}

bool TScreen_21::Zoom3Hint()
{
    if (!m_bDuctTapeUsed && HasItem(kTape))
        return HintToWidget("z3_Target_use_duct_tape2");
    if (m_bDuctTapeUsed && !m_bLedgerBaitTaken)
        return true;
    if ((!m_bArmedMusketUsed && HasItem(kArmedMusket)) || (m_bArmedMusketUsed && !m_bArmedMusketClicked))
        return HintToWidget("z3_Target_use_armed_musket");
    return HintToZoomClose();
}

bool TScreen_21::Zoom4Hint()
{
    if (!m_bZ4SSUsed) {
        // The lens first here, the spot second.
        THintInterface* hints = Hints();
        // Without a hint interface nothing is pointed at, and the result is false.
        if (hints) {
            hints->HintToWidgetName(kLensWidget);
            hints->SecondHintToWidgetName("z4_Target_SS");
        }
        return hints != nullptr;
    }
    if ((!m_bFluteTipUsed && HasItem(kFluteTip)) || (!m_bFlutePipeUsed && HasItem(kFlutePipe)))
        return HintToWidget("z4_Target_use_parts");
    if (m_bFluteTipUsed && m_bFlutePipeUsed && !m_bLuringFluteTaken)
        return true;
    return HintToZoomClose();
}

bool TScreen_21::MakeHint()
{
    if (HintAtPickableObject())
        return true;
    // The work values are computed while this list is built, but the hint functions run only when
    // they are called.
    const std::vector<TZoomHint> zooms = {{m_bZoom1, [this] { return Zoom1Hint(); }, Zoom1HasWork()},
                                          {m_bZoom2, [this] { return Zoom2Hint(); }, Zoom2HasWork()},
                                          {m_bZoom3, [this] { return Zoom3Hint(); }, Zoom3HasWork()},
                                          {m_bZoom4, [this] { return Zoom4Hint(); }, Zoom4HasWork()}};
    bool used = false;
    // An open zoom takes over the hint and gives its result through used, so the room's own spots
    // below are not considered.
    if (HintInOpenZoom(zooms, used))
        return used;
    if (!m_bSSUsed)
        return HintSecondSight("Target_use_old_boot", true);
    if (m_iCurState == kStatuetteOut && !m_bOldBootUsed && HasItem(kOldBoot))
        return HintToWidget("Target_use_old_boot");
    // From here on the hint just shows the way to a zoom or an exit, and the result is false in
    // every case, unlike the direct hints above.
    if (HintAtZoomWithWork(zooms))
        return false;
    if (MusicShopHasWork())
        HintToWidget("Target_Screen_21_h1");
    else if (m_bArmedMusketClicked && HasPendingBehind(STATE_SCREEN_23))
        HintToWidget("Target_Screen_23");
    else
        HintNothingToDo();
    return false;
}

bool TScreen_21::HasOwnPendingActions()
{
    // Covers the room and its four zooms. Work behind the exits is not included; MakeHint asks
    // about it separately through HasPendingBehind.
    return !m_bSSUsed || (m_iCurState == kStatuetteOut && !m_bOldBootUsed && HasItem(kOldBoot)) || Zoom1HasWork() ||
           Zoom2HasWork() || Zoom3HasWork() || Zoom4HasWork();
}

std::vector<int> TScreen_21::OpenExits()
{
    // Screen 23 is listed on the same flag that makes its exit visible, so the two agree.
    std::vector<int> exits = {STATE_SCREEN_21H1};
    if (m_bArmedMusketClicked)
        exits.push_back(STATE_SCREEN_23);
    exits.push_back(STATE_SCREEN_20);
    return exits;
}

void TScreen_21::CollectScreens(std::vector<int>& visited)
{
    // The list of visited screens is handed on through the whole walk. Without this stop, a scene
    // that leads back here would make the recursion endless.
    if (!Visit(visited))
        return;
    std::vector<int> next;
    if (m_bArmedMusketClicked)
        next.push_back(STATE_SCREEN_23);
    next.push_back(STATE_SCREEN_20);
    // A state that has no scene object is passed over.
    for (int state : next)
        if (THiddenObjectGame* scene = SceneObject(state))
            scene->CollectScreens(visited);
}

THiddenObjectGame* NewScreen_21()
{
    return new TScreen_21();
}
