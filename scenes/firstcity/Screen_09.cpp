// TScreen_09: outside the mansion. The lens shows the house is closed; the bell and the mailbox
// answer from then on, and the theatre invitation in the mailbox lures Blue Beard away, which
// opens the tree: toy ball, branch, lantern, four leaves and the mansion key, which unlocks the
// door. The hat shop window (zoom 3) is opened with the pin; the bonnet is put together there on
// its stand. After scene 12's first cut-scene Blue Beard comes back in anger and the way in
// closes.
#include "scenes/firstcity/Screen_09.h"

#include "game/GameAnim.h"
#include "game/GameApp.h"
#include "game/GameFunctor.h"
#include "game/GameStates.h"
#include "game/ui/ZoomScreenFrame.h"
#include "localisation/LocTable.h"
#include "scenes/Scenes.h"
#include "scenes/firstcity/FirstCityScenes.h"
#include "studio/hxManager.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace {

const TSceneInfo kInfo09 = {"09", STATE_SCREEN_09, TSceneKind::Location, "screen\\Screen_09\\", "Screen_09State",
                          "Screen_09State", 109, 12, 5};

constexpr const char* kLantern = "inventory_lantern";
constexpr const char* kInvitation = "inventory_theater_invitation";
constexpr const char* kMansionKey = "inventory_mansion_key";
constexpr const char* kPin = "inventory_pin";
constexpr const char* kBonnetTask = "task_loc_06_bonnet_code_4";
constexpr const char* kLureLine09 =
    "I have to figure out how to lure the villain out of house. He likes theatre \x96 maybe an invitation to the "
    "new play will make him go out.";
constexpr const char* kLuredLine = "I've lured the villian out of house and may search the house now.";
// UpdateScene compares these with the running animation's frame: the spoken line comes once the
// frame has gone past the mark, so a new animation file with another timing needs new marks.
constexpr float kGotoTheaterLineFrame = 155.0f;
constexpr float kAngryLineFrame = 240.0f;

// The parts of the hat stand: the name after "z3_u_", the largest number of the kind.
struct TPartKind {
    const char* prefix;
    int count;
};
// The order is tied to the slots array in DropPart, where the entry at index i writes slot i. The
// counts 3, 2, 3 and 1 are also the upper limits given to SaveInt for the hat, D, L and P slots,
// so a new part has to be added in all these places.
constexpr TPartKind kParts[] = {{"HAT", 3}, {"D", 2}, {"L", 3}, {"P", 1}};
// Kept apart from the hats because these six become clickable only when the rectangular glass is
// taken, while the hats are registered from the start. CompleteBonnet removes both groups.
constexpr const char* kPartSpots[] = {"z3_u_D1", "z3_u_D2", "z3_u_L1", "z3_u_L2", "z3_u_L3", "z3_u_P1"};
constexpr const char* kHatSpots[] = {"z3_u_HAT1", "z3_u_HAT2", "z3_u_HAT3"};

// The number after a prefix in a widget name ("z3_u_L3", "z3_u_L": 3): exactly one digit in
// 1..most, else 0.
int NumberAfter(const std::string& name, const std::string& prefix, int most)
{
    const size_t at = name.find(prefix);
    if (at == std::string::npos)
        return 0;
    // With the prefix "z3_u_D" and most 2, "z3_u_D2" leaves "2" and gives 2, "z3_u_D3" gives 0
    // because the digit is above the limit, and a rest of two characters such as "12" gives 0 as
    // well. The comparison is made on characters, so most must stay within 1..9.
    const std::string rest = name.substr(at + prefix.size());
    if (rest.size() != 1 || rest[0] < '1' || rest[0] > char('0' + most))
        return 0;
    return rest[0] - '0';
}

} // namespace

TScreen_09::TScreen_09() : TLocationScene(kInfo09)
{
    SaveBool("m_bZoom1", m_bZoom1);
    SaveBool("m_bZoom2", m_bZoom2);
    SaveBool("m_bZoom3", m_bZoom3);
    SaveBool("m_bToyBallTaken", m_bToyBallTaken);
    SaveBool("m_bBranchClicked", m_bBranchClicked);
    SaveBool("m_bLanternUsed", m_bLanternUsed);
    SaveBool("m_bMansionKeyTaken", m_bMansionKeyTaken);
    SaveBool("m_bLeafClicked0", m_bLeafClicked[0]);
    SaveBool("m_bLeafClicked1", m_bLeafClicked[1]);
    SaveBool("m_bLeafClicked2", m_bLeafClicked[2]);
    SaveBool("m_bLeafClicked3", m_bLeafClicked[3]);
    SaveBool("m_bSSUsed", m_bSSUsed);
    SaveBool("m_bTheaterInvitationUsed", m_bTheaterInvitationUsed);
    SaveBool("m_bMansionKeyUsed", m_bMansionKeyUsed);
    SaveBool("m_bPinUsed", m_bPinUsed);
    // The hat slot runs from 1 and has no empty value. The D, L and P slots below also admit 0,
    // which equals no part number in UpdateHatShop, so nothing of that kind is shown on the stand.
    SaveInt("m_iHatSet", m_iHatSet, 1, 3);
    SaveBool("m_bRectangularGlassTaken", m_bRectangularGlassTaken);
    SaveInt("m_iDSet", m_iDSet, 0, 2);
    SaveInt("m_iLSet", m_iLSet, 0, 3);
    SaveInt("m_iPSet", m_iPSet, 0, 1);
    SaveBool("m_bHatTaken", m_bHatTaken);
    SaveBool("m_bStepLadderTaken", m_bStepLadderTaken);
    SaveBool("m_bCatRunPlayed", m_bCatRunPlayed);
    SaveBool("m_bBlueBeardPlayed", m_bBlueBeardPlayed);
    SaveBool("m_bGotoTheaterPlayed", m_bGotoTheaterPlayed);
    SaveBool("m_bScr09Z2Clicked", m_bScr09Z2Clicked);
    SaveBool("m_bBBGotoTheaterPlayed", m_bBBGotoTheaterPlayed);
    SaveBool("m_bBBBlueBeardAngryPlayed", m_bBBBlueBeardAngryPlayed);

    // This animation is played under a name of its own, "x09_BlueBeard_angry", which is not its
    // file name. The others are played by the file name without folder and extension, as in
    // PlaySavedAnimation("z1_branch"), so renaming a file means changing its play call too.
    SaveAnimation("09_BlueBeard_angry.xml", "x09_BlueBeard_angry", [this] { OnBlueBeardAngryEnd(); });
    SaveAnimation("BlueBeard_goto_theater.xml", [this] { OnGotoTheaterEnd(); });
    SaveAnimation("cat_run.xml", nullptr);
    SaveAnimation("zoom_1\\z1_branch.xml", nullptr);
    SaveAnimation("zoom_1\\z1_use_lantern.xml", nullptr);
    SaveAnimation("zoom_1\\z1_leaf1.xml", nullptr);
    SaveAnimation("zoom_1\\z1_leaf2.xml", nullptr);
    SaveAnimation("zoom_1\\z1_leaf3.xml", nullptr);
    SaveAnimation("zoom_1\\z1_leaf4.xml", nullptr);
    SaveAnimation("zoom_2\\z2_SS.xml", nullptr);
    SaveAnimation("zoom_2\\use_theater_invitation.xml", [this] { OnUseTheaterInvitationEnd(); });
    SaveAnimation("zoom_2\\use_mansion_key.xml", nullptr);
    SaveAnimation("zoom_3\\z3_use_pin.xml", [this] { OnUsePinEnd(); });
    SaveAnimation("zoom_3\\z3_HAT_complete.xml", nullptr);

    DefineZoom(1, m_bZoom1, 982, 195);
    DefineZoom(2, m_bZoom2, 779, 194);
    DefineZoom(3, m_bZoom3, 24, 345);

    // These are the four items that the click handler takes from the player with
    // ConsumeCarriedItem.
    DealsIn(kLantern, "Lantern");
    DealsIn(kInvitation, "Theater Invitation");
    DealsIn(kMansionKey, "Mansion Key");
    DealsIn(kPin, "Pin");

    // The functor is a member because the zoom frame is handed only a raw pointer to it and may
    // run it long after the call that set it. The scene keeps the ownership, which is why the
    // destructor clears the frame's pointer.
    m_invitationZoomClosed.reset(MakeFunctor([this](hxCallbackArgs*) { OnInvitationZoomClosed(); }));
}

TScreen_09::~TScreen_09()
{
    // The frame may still hold the functor: forget it before it goes.
    GameApp* app = App();
    if (app && app->ZoomFrame())
        app->ZoomFrame()->SetOnClosed(nullptr);
}

// ---- entering ----

void TScreen_09::RegisterObjects()
{
    // Only spots that exist from the start belong here. The others are added by the step that
    // opens them: the bell and mailbox by the lens, the tree zoom by the invitation, the branch by
    // the toy ball, the leaves by the lantern.
    static const std::pair<const char*, int> kHotSpots[] = {
        {"Target_Back", kCursorBack},         {"Target_zoom_2", kCursorZoom},
        {"Target_zoom_3", kCursorZoom},       {"z2_Target_SS", kCursorUse},
        {"z2_Target_use_mansion_key", kCursorUse}, {"z3_Target_use_pin", kCursorUse},
        {"z3_Target_use_HAT", kCursorUse},    {"z3_u_HAT1", kCursorHand},
        {"z3_u_HAT2", kCursorHand},           {"z3_u_HAT3", kCursorHand},
        {"Target_take_step-ladder", kCursorHand},
    };
    for (const auto& [name, kind] : kHotSpots)
        AddTargetObject(name, kind);
    // The ball and the glass lie in the scene from the beginning. The mansion key, the bonnet and
    // the step ladder are added as pickable objects later, when the step that frees them is done.
    AddPickableObject("z1_toy_ball", "inventory_toy_ball", LocGetInventory("Klaxon"), "", true, false);
    AddPickableObject("z3_rectangular_glass", "inventory_rectangular_glass", LocGetInventory("Rectangular Glass"),
                      "z3_Particle_rectangular_glass", true, false);
}

void TScreen_09::StartPreRestoreLoops() {}

void TScreen_09::LoadState(bool flagsOnly)
{
    TLocationScene::LoadState(flagsOnly);
    // A load for the flags alone stops here, before any widget is touched, and so does a scene
    // that has no saved record.
    if (flagsOnly || !SavedRecord())
        return;
    if (m_bBlueBeardPlayed)
        SetWidgetProperty("09_BlueBeard_goto_theater", "Image", "");
    UpdateParticles();
}

void TScreen_09::RestoreScene()
{
    CloseShowingTutorialMessage();
    if (IsTesterProfile()) {
        if (GameApp* app = App())
            app->SetHasLens(true);
        // This is the journal entry ClickHatStand looks for, so a tester hears the line about the
        // noted design without having visited the place that gives it.
        AddJournalTask(kBonnetTask);
        AddJournalTask("task_loc_01_start");
    }
    // A lure whose zoom was still closing when the scene was left: the departure waits for
    // that zoom's close again (the frame forgets its action when the scene changes).
    if (m_bBlueBeardPlayed && !m_bGotoTheaterPlayed && m_bZoom2)
        if (GameApp* app = App(); app && app->ZoomFrame())
            app->ZoomFrame()->SetOnClosed(m_invitationZoomClosed.get());
    PlaySceneAnimation("zoom_2\\loop_SS.xml", nullptr, true);
    PlaySceneAnimation("loop_after_start.xml", nullptr, true);
}

int TScreen_09::MusicTrack() const
{
    return FirstCityTurned() ? 7 : 12;
}

void TScreen_09::OnSceneEnterComplete()
{
    if (!m_bCatRunPlayed) {
        PlaySound("SE_x9_cat");
        PlaySavedAnimation("cat_run");
        m_bCatRunPlayed = true;
    }
    // Repeated at every entry between the departure and the unlocking of the door, as a reminder
    // that the house is empty.
    if (m_bGotoTheaterPlayed && !m_bMansionKeyUsed)
        Say(Line(kLuredLine));
    // The step from state 0 to 1 lets the angry scene start only once. The HUD hidden here comes
    // back in OnBlueBeardAngryEnd, so that completion has to stay attached to the animation.
    if (m_iCurState == 0 && FirstCityTurned()) {
        AddJournalTask("task_loc_08_bluebeard_angry");
        HideHud();
        PlaySavedAnimation("x09_BlueBeard_angry");
        PlaySound("SE_09_bluebeard_angry");
        // The way into the house is replaced by the "back" spot, which leads nowhere: a click on
        // it only speaks the line about following Blue Beard to the train.
        RemoveTargetObject("Target_Screen_10");
        AddTargetObject("back", kCursorArrow);
        m_iCurState = 1;
    }
    // A separate test rather than an else, so the sounds start both on the entry that has just set
    // state 1 and on later entries that find it already set.
    if (m_iCurState == 1) {
        PlaySound("SE_FEAR_AMB1");
        StartFearSounds();
    }
    // A lure left with its zoom already closed, before the departure began: it begins now.
    if (m_bBlueBeardPlayed && !m_bGotoTheaterPlayed && !m_bZoom2)
        OnInvitationZoomClosed();
}

// ---- the frame ----

void TScreen_09::UpdateScene()
{
    const std::string gotoTheater = SceneFile("BlueBeard_goto_theater.xml");
    // The frame is polled, and an update need not land exactly on 155, so the test is "greater
    // than" and the flag keeps the line from being spoken again on each following update. The flag
    // is saved, so a reload after the line does not repeat it either.
    if (!m_bBBGotoTheaterPlayed && GameAnim::IsPlaying(gotoTheater) &&
        GameAnim::CurrentFrame(gotoTheater) > kGotoTheaterLineFrame) {
        SayOther(Line("What a nice play it would be... can't wait to see it..."));
        m_bBBGotoTheaterPlayed = true;
    }
    const std::string angry = SceneFile("09_BlueBeard_angry.xml");
    if (!m_bBBBlueBeardAngryPlayed && GameAnim::IsPlaying(angry) && GameAnim::CurrentFrame(angry) > kAngryLineFrame) {
        SayOther(Line("How can this be? Mary is still alive?! And now she threatens to involve the police... Unacceptable!"));
        m_bBBBlueBeardAngryPlayed = true;
    }
}

// ---- the view ----

void TScreen_09::UpdateSceneParticles()
{
    // The tree sparkles from the use of the invitation until both the key and the ball are taken,
    // the same pair that closes zoom 1 for good in OnPickableObjectPicked.
    ShowActionSparkle("Particle_zoom_1", m_bTheaterInvitationUsed && !(m_bMansionKeyTaken && m_bToyBallTaken));
    ShowActionSparkle("Particle_zoom_2", !m_bMansionKeyUsed);
    ShowActionSparkle("Particle_zoom_3", !m_bHatTaken);
    ShowActionSparkle("z3_Particle_use_pin", !m_bPinUsed && m_bZoom3);
    SetWidgetVisible("Target_zoom_2", !m_bMansionKeyUsed);
    SetWidgetVisible("Target_Screen_10", m_bMansionKeyUsed);
    // The keyhole is a target from the start, but its empty-handed line says that the host went to
    // the theatre. Ignoring clicks until the invitation is used keeps that line from coming too
    // early.
    SetWidgetProperty("z2_Target_use_mansion_key", "IgnoreMouseClicks", m_bTheaterInvitationUsed ? "0" : "1");
    SetWidgetVisible("door_closed_ani", !m_bMansionKeyUsed);
    UpdateHatShop();
    if (m_bTheaterInvitationUsed)
        SetWidgetVisible("z2_Target_click", false);
}

void TScreen_09::UpdateHatShop()
{
    for (int i = 1; i <= 3; ++i) {
        const std::string n = std::to_string(i);
        // Exactly the hat whose number is in the slot gets the text colour and the others get "0",
        // in the close-up as well as for its "_up" piece. The HAT widgets of the wide view follow
        // the same number.
        const char* colour = m_iHatSet == i ? kTextColour : "0";
        SetWidgetProperty("z3_HAT" + n, "Color", colour);
        SetWidgetProperty("z3_HAT" + n + "_up", "Color", colour);
        SetWidgetVisible("HAT" + n, m_iHatSet == i);
    }
    for (const TPartKind& kind : kParts) {
        const std::string prefix = kind.prefix;
        // Hats have the extra "_up" and wide-view widgets, so the loops before and after this one
        // deal with them.
        if (prefix == "HAT")
            continue;
        const int set = prefix == "D" ? m_iDSet : prefix == "L" ? m_iLSet : m_iPSet;
        for (int i = 1; i <= kind.count; ++i) {
            const std::string n = std::to_string(i);
            // A part is either on the stand or in the window. With m_iLSet at 2, z3_L2 is coloured
            // and z3_u_L2 hidden, while z3_u_L1 and z3_u_L3 stay on offer as long as zoom 3 is
            // open.
            SetWidgetProperty("z3_" + prefix + n, "Color", set == i ? kTextColour : "0");
            SetWidgetVisible("z3_u_" + prefix + n, set != i && m_bZoom3);
        }
    }
    for (int i = 1; i <= 3; ++i) {
        SetWidgetVisible(kHatSpots[i - 1], m_iHatSet != i && m_bZoom3);
        SetWidgetVisible("u_HAT" + std::to_string(i), m_iHatSet != i);
    }
    // The window's pane in the close-up (where the layout has one) shuts the glass, the stand
    // and the parts away until the catch is open; opening the zoom shows its whole layout.
    for (const char* pane : {"z3_pane_left", "z3_pane_right"})
        if (hxManager::Get() && hxManager::Get()->FindWidgetIfAny(pane))
            SetWidgetVisible(pane, m_bZoom3 && !m_bPinUsed);
    SetWidgetVisible("glass_closed", !m_bPinUsed);
    SetWidgetVisible("glass_open", m_bPinUsed);
    SetWidgetVisible("rectangular_glass", !m_bRectangularGlassTaken);
    if (BonnetComplete()) {
        // This has to follow the loops above, which have just coloured these same widgets because
        // every slot holds 1. The finished bonnet takes the place of the single parts, and in the
        // wide view it stays until it is taken.
        for (const char* w : {"z3_D1", "z3_L1", "z3_P1", "z3_HAT1", "z3_HAT1_up"})
            SetWidgetProperty(w, "Color", "0");
        for (const char* w : {"HAT1", "HAT2", "HAT3"})
            SetWidgetVisible(w, false);
        SetWidgetVisible("bonnet", !m_bHatTaken);
    } else {
        SetWidgetVisible("bonnet", false);
    }
}

void TScreen_09::ShowZoom(int k, bool open, bool animated)
{
    // The mailbox's animation ends by closing the zoom itself. Opening is not held back: an
    // entry restores the animation before it reopens the saved zoom, which must show.
    if (k == 2 && !open && IsAnimationPlaying(SceneFile("zoom_2\\use_theater_invitation.xml")))
        return;
    TLocationScene::ShowZoom(k, open, animated);
}

std::string TScreen_09::GetClueKey()
{
    return m_bZoom3 && !BonnetComplete() ? kBonnetTask : "";
}

// ---- hot spots ----

void TScreen_09::OnTargetObjectClick(hxWidget* widget)
{
    if (!widget)
        return;
    const std::string name = widget->GetName();
    const std::string carried = CarriedItem();
    static const std::vector<TExit> kExits = {
        {"Target_Back", STATE_SCREEN_08, "", false, true},
        {"Target_Screen_10", STATE_SCREEN_10},
    };
    // Exits and zoom openers are dealt with first. For spots that want an item, the branches below
    // share one pattern: an empty hand gets a spoken line, the right item does the step and is
    // consumed, and a wrong item does nothing, so it stays in hand.
    if (ClickExits(kExits, name) || ClickZoomOpener(name))
        return;
    if (name == "back") {
        Say(Line("I'd better follow  Blue Beard to the train now."));
    } else if (name == "z1_branch") {
        PlaySound("SE_x9_tree");
        m_bBranchClicked = true;
        PlaySavedAnimation("z1_branch");
        // The lantern spot exists only from here on, and the branch itself only once the toy ball
        // is taken, which fixes the order ball, branch, lantern, leaves, key.
        AddTargetObject("z1_Target_use_lantern", kCursorUse);
        RemoveTargetObject(name);
    } else if (name == "z1_Target_use_lantern") {
        if (carried.empty()) {
            Say(Line("Too dark, can\x92t see anything. I\x92" "d better try to light it up with a lantern."));
        } else if (carried == kLantern) {
            m_bLanternUsed = true;
            PlaySavedAnimation("z1_use_lantern");
            ConsumeCarriedItem(kLantern);
            RemoveTargetObject(name);
            UpdateParticles();
            PlaySound("SE_x3_tying");
            for (const char* leaf : {"z1_leaf1", "z1_leaf2", "z1_leaf3", "z1_leaf4"})
                AddTargetObject(leaf, kCursorHand);
        }
    } else if (const int leaf = NumberAfter(name, "z1_leaf", 4); leaf > 0) {
        // The names count from 1 and the array from 0, so "z1_leaf3" sets index 2. A name without
        // a valid number gave 0 and went on to the branches below.
        m_bLeafClicked[leaf - 1] = true;
        PlaySavedAnimation("z1_leaf" + std::to_string(leaf));
        // The leaves may be clicked in any order, and the key becomes pickable with whichever is
        // the last. Each leaf is removed as a target once clicked, so this cannot add the key
        // twice.
        if (std::all_of(std::begin(m_bLeafClicked), std::end(m_bLeafClicked), [](bool b) { return b; }))
            AddPickableObject("z1_mansion_key", kMansionKey, LocGetInventory("Mansion Key"), "", true, false);
        RemoveTargetObject(name);
        UpdateParticles();
    } else if (name == "z2_Target_SS") {
        // Any result other than Lens ends the click with the spot left in place, so it can be
        // tried again.
        if (ClickSecondSight() != TLensClick::Lens)
            return;
        m_bSSUsed = true;
        // The lens is let go, not consumed like the pin or the lantern.
        LetGoOfCarriedItem();
        PlaySound("SE_x0_mystichit");
        SelectMusicTrack(9);
        // Played directly with its own completion, because the SaveAnimation entry for this file
        // has none. The completion ends track 9 by selecting track 12 again.
        GameAnim::Play(SceneFile("zoom_2\\z2_SS.xml"), MakeFunctor([this](hxCallbackArgs*) { OnSecondSightEnd(); }),
                       false);
        AddJournalTask("task_loc_09_BlueBeard_House_closed");
        RemoveTargetObject(name);
        AddTargetObject("z2_Target_click", kCursorHand);
        AddTargetObject("z2_Target_use_theater_invitation", kCursorUse);
        UpdateParticles();
    } else if (name == "z2_Target_click") {
        // The first ring gets Blue Beard's answer. Each later one gives the player the thought
        // about luring him out instead.
        if (!m_bScr09Z2Clicked) {
            SayOther(Line("Is that my invitation to the Theatre of Shadows? No? Then go away!"));
            PlaySceneAnimation("zoom_2\\z2_click.xml", nullptr, false);
            PlaySound("SE_x9_bell");
            PlaySound("SE_bluebeard_scr09_z2");
            m_bScr09Z2Clicked = true;
        } else {
            Say(Line(kLureLine09));
            PlaySceneAnimation("zoom_2\\z2_click.xml", nullptr, false);
            PlaySound("SE_x9_bell");
        }
    } else if (name == "z2_Target_use_theater_invitation") {
        if (carried.empty()) {
            Say(Line(kLureLine09));
            PlaySceneAnimation("zoom_2\\z2_inv.xml", nullptr, false);
            PlaySound("SE_x6_mailbox");
        } else if (carried == kInvitation) {
            PlaySound("SE_x3_tying");
            // Set at the click, while Blue Beard leaves only later: the end of this animation sets
            // m_bBlueBeardPlayed and closes the zoom, and the close starts the departure, which
            // sets m_bGotoTheaterPlayed. Entering the scene between those last two flags picks the
            // lure up again.
            m_bTheaterInvitationUsed = true;
            PlaySavedAnimation("use_theater_invitation");
            ConsumeCarriedItem(kInvitation);
            RemoveTargetObject(name);
            UpdateParticles();
        }
    } else if (name == "z2_Target_use_mansion_key") {
        if (carried.empty()) {
            Say(Line("The host went to theatre. Now I may search the mansion for clues if I had a key."));
            PlaySceneAnimation("zoom_2\\z2_click_keyhole.xml", nullptr, false);
            PlaySound("SE_x1_door_lock");
        } else if (carried == kMansionKey) {
            PlaySound("SE_x1_wood_open_key");
            m_bMansionKeyUsed = true;
            PlaySavedAnimation("use_mansion_key");
            ConsumeCarriedItem(kMansionKey);
            RemoveTargetObject(name);
            UpdateParticles();
            // The door is finished: its zoom closes, the opener goes, and the same click puts the
            // forward exit to screen 10 in place.
            CloseZoomWithTail(2);
            RemoveTargetObject("Target_zoom_2");
            AddTargetObject("Target_Screen_10", kCursorForward);
        }
    } else if (name == "z3_Target_use_pin") {
        if (carried.empty()) {
            Say(Line("Locked from inside. I wonder how this catch could be opened?"));
        } else if (carried == kPin) {
            PlaySound("SE_x9_window_open");
            m_bPinUsed = true;
            PlaySavedAnimation("z3_use_pin");
            ConsumeCarriedItem(kPin);
            RemoveTargetObject(name);
        }
    } else if (name == "z3_Target_use_HAT") {
        ClickHatStand();
    } else if (name.find("z3_u_") != std::string::npos) {
        // Window parts are not inventory items. The widget itself hangs on the cursor, and
        // ClickHatStand recognises it by the "z3_u_" in the carried name.
        if (GameApp* app = App())
            app->GameCursor().AttachWidget(widget, 2, false);
    } else if (name == "Target_take_step-ladder") {
        // The flag is set here because OnPickableObjectPicked has no case for the step ladder. The
        // object is made pickable and picked in the same click, so it still goes through the
        // ordinary picking path.
        m_bStepLadderTaken = true;
        AddPickableObject("step-ladder", "inventory_step-ladder", LocGetInventory("Step Ladder"),
                          "Particle_take_step-ladder", true, false);
        PickObject("step-ladder");
        RemoveTargetObject(name);
    }
}

// ---- the hat stand ----

void TScreen_09::ClickHatStand()
{
    const std::string carried = CarriedItem();
    if (carried.empty()) {
        GameApp* app = App();
        if (app && app->HasJournalTask(kBonnetTask))
            Say(Line("It is not the hat that I need. I've noted the exact design in my journal."));
        else
            Say(Line("What a nice bonnet shop, but what style of the hat do I need. Maybe it's better to look through one of Olivia's fashion magazines?"));
    } else if (carried.find("z3_u_") != std::string::npos) {
        DropPart(carried);
    }
    // Tested after every click on the stand, so the part that fills the last slot finishes the
    // bonnet at once. CompleteBonnet removes this spot, which keeps it from running a second time.
    if (BonnetComplete())
        CompleteBonnet();
}

void TScreen_09::DropPart(const std::string& carried)
{
    // Parallel to kParts, entry by entry. For "z3_u_L3" the prefixes for HAT and D do not match,
    // the one for L at index 2 does, and slots[2] sets m_iLSet to 3. A part already in that slot
    // is simply replaced and shows up in the window again.
    int* slots[] = {&m_iHatSet, &m_iDSet, &m_iLSet, &m_iPSet};
    for (size_t i = 0; i < std::size(kParts); ++i) {
        const std::string prefix = std::string("z3_u_") + kParts[i].prefix;
        if (carried.find(prefix) == std::string::npos)
            continue;
        // A name whose number is outside its kind leaves the stand as it is.
        if (const int n = NumberAfter(carried, prefix, kParts[i].count); n > 0)
            *slots[i] = n;
        break;
    }
    LetGoOfCarriedItem(); // the part goes back to its place in the window
    UpdateParticles();
}

void TScreen_09::CompleteBonnet()
{
    RemoveTargetObject("z3_Target_use_HAT");
    PlaySavedAnimation("z3_HAT_complete");
    AddPickableObject("z3_inventory_HAT1", "inventory_bonnet", LocGetInventory("Bonnet"), "z3_Particle_HAT1", true,
                      false);
    // With the parts and hats no longer clickable, a finished bonnet cannot be changed while it
    // waits to be picked up.
    for (const char* spot : kPartSpots)
        RemoveTargetObject(spot);
    for (const char* spot : kHatSpots)
        RemoveTargetObject(spot);
}

// ---- picking ----

void TScreen_09::OnPickableObjectPicked(hxWidget* widget, TPickableObject& object)
{
    const std::string& name = object.widgetName;
    if (name == "z1_toy_ball") {
        AddTargetObject("z1_branch", kCursorHand);
        m_bToyBallTaken = true;
        if (m_bMansionKeyTaken) {
            CloseZoomWithTail(1);
            RemoveTargetObject("Target_zoom_1");
        }
        UpdateParticles();
    } else if (name == "z1_mansion_key") {
        m_bMansionKeyTaken = true;
        // The tree is done when both the ball and the key are taken, so each of the two cases
        // tests the other's flag before closing the zoom and removing its opener.
        if (m_bToyBallTaken) {
            CloseZoomWithTail(1);
            RemoveTargetObject("Target_zoom_1");
        }
        UpdateParticles();
    } else if (name == "z3_rectangular_glass") {
        m_bRectangularGlassTaken = true;
        // The glass opens the way to the D, L and P parts. Until then only the hats can be lifted
        // from the window.
        for (const char* spot : kPartSpots)
            AddTargetObject(spot, kCursorHand);
        UpdateParticles();
    } else if (name == "z3_inventory_HAT1") {
        m_bHatTaken = true;
        CloseZoomWithTail(3);
        RemoveTargetObject("Target_zoom_3");
        UpdateParticles();
    }
    // Called for every object, including those without a case above, and after the flags are set,
    // so the base class sees the scene's new state.
    TLocationScene::OnPickableObjectPicked(widget, object);
}

// ---- the lure and the other completions ----

void TScreen_09::OnUseTheaterInvitationEnd()
{
    m_bBlueBeardPlayed = true;
    // The action must be in place before the next call closes the zoom, or that close would go by
    // without starting the departure.
    if (GameApp* app = App(); app && app->ZoomFrame())
        app->ZoomFrame()->SetOnClosed(m_invitationZoomClosed.get());
    CloseZoomWithTail(2);
    AddTargetObject("Target_zoom_1", kCursorZoom);
}

void TScreen_09::OnInvitationZoomClosed()
{
    // Reached both from the frame and from OnSceneEnterComplete. StartDeparture sets
    // m_bGotoTheaterPlayed, so whichever call comes second does nothing.
    GameApp* app = App();
    // Only in this scene: the frame runs its action at whichever close comes first.
    if (!app || app->CurrentScreen() != this || !m_bBlueBeardPlayed || m_bGotoTheaterPlayed)
        return;
    StartDeparture();
}

void TScreen_09::StartDeparture()
{
    SelectMusicTrack(5);
    // Hidden until OnGotoTheaterEnd shows it again.
    HideHud();
    PlaySavedAnimation("BlueBeard_goto_theater");
    PlaySound("SE_BlueBeard_goto_theater");
    m_bGotoTheaterPlayed = true;
    AddJournalTask("task_loc_09_BlueBeard_goto_out");
    UpdateParticles();
}

void TScreen_09::OnGotoTheaterEnd()
{
    SelectMusicTrack(1);
    ShowHud();
}

void TScreen_09::OnBlueBeardAngryEnd()
{
    Say(Line("Ha! My plan was successful. I think Blue Beard believed in my letter and is going to train. I'd better follow him."));
    ShowHud();
}

void TScreen_09::OnSecondSightEnd()
{
    SelectMusicTrack(12);
}

void TScreen_09::OnUsePinEnd()
{
    // The click with the pin sets m_bPinUsed but leaves out the refresh that the neighbouring
    // branches make. It is done here, so the pane and the open window follow the end of the
    // animation.
    UpdateParticles();
}

// ---- hints and pending work ----

bool TScreen_09::TreeHasWork() const
{
    const bool allLeaves = std::all_of(std::begin(m_bLeafClicked), std::end(m_bLeafClicked), [](bool b) { return b; });
    // Each clause is one step that can be done now. With the branch clicked and no lantern in the
    // inventory all five are false, so the tree does not count as work and hints lead elsewhere
    // until the lantern is found.
    return (m_bTheaterInvitationUsed && !m_bToyBallTaken) || (m_bToyBallTaken && !m_bBranchClicked) ||
           (m_bBranchClicked && !m_bLanternUsed && HasItem(kLantern)) || (m_bLanternUsed && !allLeaves) ||
           (allLeaves && !m_bMansionKeyTaken);
}

bool TScreen_09::DoorHasWork() const
{
    // The lens, the invitation and the key in turn, each counted only while the player has the
    // item. Once the key is used no clause can hold.
    return (LensOwned() && !m_bSSUsed) || (m_bSSUsed && !m_bTheaterInvitationUsed && HasItem(kInvitation)) ||
           (m_bTheaterInvitationUsed && !m_bMansionKeyUsed && HasItem(kMansionKey));
}

bool TScreen_09::HatWindowHasWork() const
{
    // Taking the bonnet closes the window for good, pin or no pin; before the pin its pane
    // leaves nothing to do inside but open the catch.
    if (m_bHatTaken)
        return false;
    // Past the catch nothing from outside is needed: the glass, the parts and the bonnet are all
    // in the window, so there is work until the bonnet is taken.
    return m_bPinUsed || HasItem(kPin);
}

bool TScreen_09::CanHintPickableObject(std::string widgetName)
{
    // rfind with position 0 tests for the start of the name. The glass is registered as pickable
    // from the beginning, and without this test a hint could point at it behind the closed pane.
    if (!m_bPinUsed && widgetName.rfind("z3_", 0) == 0)
        return false;
    return TLocationScene::CanHintPickableObject(std::move(widgetName));
}

bool TScreen_09::MakeHint()
{
    // Things to pick up come first. Where the ball, the key, the glass or the bonnet is the next
    // step, the code below returns false, since only this call hints at them.
    if (HintAtPickableObject())
        return true;
    if (m_bZoom1) {
        if (!m_bToyBallTaken)
            return false;
        if (!m_bBranchClicked)
            return HintToWidget("z1_branch");
        if (!m_bLanternUsed && HasItem(kLantern))
            return HintToWidget("z1_Target_use_lantern");
        if (m_bLanternUsed) {
            for (int i = 0; i < 4; ++i)
                if (!m_bLeafClicked[i])
                    return HintToWidget("z1_leaf" + std::to_string(i + 1));
            if (!m_bMansionKeyTaken)
                return false;
        }
        return HintToZoomClose();
    }
    if (m_bZoom2) {
        if (LensOwned() && !m_bSSUsed)
            return HintSecondSight("z2_Target_SS", true);
        if (m_bSSUsed && !m_bTheaterInvitationUsed && HasItem(kInvitation))
            return HintToWidget("z2_Target_use_theater_invitation");
        // The key is found in the tree, so without it the hint is to leave the door's zoom.
        if (m_bTheaterInvitationUsed && !m_bMansionKeyUsed) {
            if (!HasItem(kMansionKey))
                return HintToZoomClose();
            if (THintInterface* hints = Hints())
                hints->HintToPoint(460, 210, 0); // the keyhole
            return true;
        }
        return HintToZoomClose();
    }
    if (m_bZoom3) {
        if (!m_bPinUsed)
            return HasItem(kPin) ? HintToWidget("z3_Target_use_pin") : HintToZoomClose();
        if (!m_bRectangularGlassTaken)
            return false;
        if (m_bRectangularGlassTaken && !BonnetComplete()) {
            // The wanted bonnet has 1 in every slot, and the first slot that differs is hinted.
            // With hat 1, D 2 and L 0 the hint goes to z3_u_D1. If the first three are right, only
            // P can be missing. The second hint shows the stand, where the part must be dropped.
            const char* part = m_iHatSet != 1 ? "z3_u_HAT1"
                               : m_iDSet != 1 ? "z3_u_D1"
                               : m_iLSet != 1 ? "z3_u_L1"
                                              : "z3_u_P1";
            HintToWidget(part);
            if (THintInterface* hints = Hints())
                hints->SecondHintToWidgetName("z3_Target_use_HAT");
            return true;
        }
        if (BonnetComplete() && !m_bHatTaken)
            return false;
        return HintToZoomClose();
    }
    if (!m_bStepLadderTaken)
        return HintToWidget("Target_take_step-ladder");
    // The first entry whose condition holds wins, so work in this scene comes before the house,
    // and the door is hinted only if something is still pending behind it.
    return HintFirstOpenSpot(*this, {{TreeHasWork(), "Target_zoom_1"},
                                     {DoorHasWork(), "Target_zoom_2"},
                                     {HatWindowHasWork(), "Target_zoom_3"},
                                     {m_bMansionKeyUsed && HasPendingBehind(STATE_SCREEN_10), "Target_Screen_10"}});
}

bool TScreen_09::HasOwnPendingActions()
{
    // Uses the same tests as MakeHint does for the wide view, so a change to one of them reaches
    // both.
    return !m_bStepLadderTaken || TreeHasWork() || DoorHasWork() || HatWindowHasWork();
}

std::vector<int> TScreen_09::OpenExits()
{
    if (m_bMansionKeyUsed)
        return {STATE_SCREEN_10, STATE_SCREEN_08};
    return {STATE_SCREEN_08};
}

THiddenObjectGame* NewScreen_09()
{
    // Nothing here keeps the pointer, so the caller has to take charge of the new scene.
    return new TScreen_09();
}
