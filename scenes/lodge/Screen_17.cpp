// TScreen_17: the cellar. The scissors cut the rope that holds the box (the ways to zoom 1, the
// hidden-object picture and the tile puzzle open; the rope comes free); the rope tied in zoom 1
// opens the way down to zoom 3. Zoom 2's tool box gives the nail drawer, the cloth hides two
// nails, and the box behind them the spear. In zoom 3 the lens reveals three niches for the
// salamander, the fish and the bird statuettes, whose placing shatters a stone over the mosaics
// and tells where the rune buttons are described; the buttons set in their pattern (or the
// skip) free the sword.
#include "scenes/lodge/Screen_17.h"

#include "game/GameApp.h"
#include "game/GameFunctor.h"
#include "game/GameStates.h"
#include "game/ui/UiWidgets.h"
#include "game/ui/ZoomScreenFrame.h"
#include "localisation/LocTable.h"
#include "scenes/Scenes.h"
#include "scenes/common/StoryState.h"
#include "scenes/lodge/LodgeScenes.h"
#include "studio/hxCallbacks.h"

#include <cstdlib>

namespace {

const TSceneInfo kInfo17 = {"17", STATE_SCREEN_17, TSceneKind::Location, "screen\\screen_17\\", "Screen_17State",
                          "Screen_17State", 117, 1, 5};

constexpr const char* kScissors17 = "inventory_scissors";
constexpr const char* kRope17 = "inventory_rope";
constexpr const char* kRuneSkip = "s_17Z3_skip";
constexpr const char* kWrongStatuette = "This creature is not associated with element of the niche.";

// One row drives everything about a niche. The spot name is also the name of its animation file in
// zoom_3 and the base of its sparkle's name, so a renamed spot needs both renamed too. The flag is
// a pointer to member, which lets this constant table work with whichever scene object is current;
// the flags must be public for that.
struct TNiche {
    const char* spot;
    const char* statuette;
    bool TScreen_17::*placed;
    const char* line;
};
const TNiche kNiches[3] = {
    {"z3_Target_use_salamander_statuette", "inventory_salamander_statuette",
     &TScreen_17::m_bSalamanderStatuetteUsed, "A statuette of creature associated with FIRE have to be put here."},
    {"z3_Target_use_fish_statuette", "inventory_fish_statuette", &TScreen_17::m_bFishStatuetteUsed,
     "A statuette of swimming creature associated with WATER have to be put here."},
    {"z3_Target_use_bird_statuette", "inventory_bird_statuette", &TScreen_17::m_bBirdStatuetteUsed,
     "A statuette of flying creature associated with AIR have to be put here."},
};

// Button widgets are numbered from 1, while m_bButton is indexed from 0, so button k belongs to
// entry k - 1.
std::string ButtonWidget(int k)
{
    return "z3_BUTTON_" + std::to_string(k);
}

} // namespace

// The constructor declares the saved members, the saved animations with their end callbacks, the
// zooms, the skip callback and the items. The rest of the class works through the flags: a click
// sets one, adds or removes spots, and the look and the hints are worked out from the flags again.
TScreen_17::TScreen_17() : TLocationScene(kInfo17)
{
    SaveBool("m_bZoom1", m_bZoom1);
    SaveBool("m_bZoom2", m_bZoom2);
    SaveBool("m_bZoom3", m_bZoom3);
    SaveBool("m_bScissorsUsed", m_bScissorsUsed);
    SaveBool("m_bRopeTaken", m_bRopeTaken);
    SaveBool("m_bJarTaken", m_bJarTaken);
    SaveBool("m_bRopeUsed", m_bRopeUsed);
    SaveBool("m_bClothClicked", m_bClothClicked);
    SaveBool("m_bToolboxClicked", m_bToolboxClicked);
    SaveBool("m_bNailDrawerUsed0", m_bNailDrawerUsed[0]);
    SaveBool("m_bNailDrawerUsed1", m_bNailDrawerUsed[1]);
    SaveBool("m_bBoxCoverClicked", m_bBoxCoverClicked);
    SaveBool("m_bSpearTaken", m_bSpearTaken);
    SaveBool("m_bTapValveTaken", m_bTapValveTaken);
    for (int i = 0; i < kButtons; ++i)
        SaveBool(Numbered("m_bButton", i), m_bButton[i]);
    SaveBool("m_bSwordReleased", m_bSwordReleased);
    SaveBool("m_bSwordTaken", m_bSwordTaken);
    SaveBool("m_bSalamanderStatuetteUsed", m_bSalamanderStatuetteUsed);
    SaveBool("m_bFishStatuetteUsed", m_bFishStatuetteUsed);
    SaveBool("m_bBirdStatuetteUsed", m_bBirdStatuetteUsed);
    SaveBool("m_bSSUsed", m_bSSUsed);
    SaveBool("m_bMosaicsTaken", m_bMosaicsTaken);
    // The time already spent on the rune puzzle is saved, so the wait for the skip goes on after a
    // reload or a reopened zoom instead of starting again.
    SaveWholeNumber("m_fZ3SkipPassedTime", m_fZ3SkipPassedTime);

    // The three niche animations share this callback. It doesn't learn which one ended, so
    // OnStatuettePlaced looks at the flags.
    auto placed = [this] { OnStatuettePlaced(); };
    SaveAnimation("use_scissors.xml", nullptr);
    SaveAnimation("zoom_1\\z1_use_rope.xml", nullptr);
    SaveAnimation("zoom_2\\z2_click_cloth.xml", nullptr);
    SaveAnimation("zoom_2\\z2_use_naildrawer1.xml", nullptr);
    SaveAnimation("zoom_2\\z2_use_naildrawer2.xml", nullptr);
    SaveAnimation("zoom_2\\z2_toolbox_cover.xml", nullptr);
    SaveAnimation("zoom_2\\z2_box_cover.xml", nullptr);
    // UseLens changes the music when this animation starts, and the callback changes it again at
    // the end. The lambda needs nothing from the scene, so it captures nothing.
    SaveAnimation("zoom_3\\z3_use_SS.xml", [] { SelectMusicTrack(4); });
    SaveAnimation("zoom_3\\z3_sword.xml", nullptr);
    for (const TNiche& n : kNiches)
        SaveAnimation("zoom_3\\" + std::string(n.spot) + ".xml", placed);
    SaveAnimation("zoom_3\\z3_stone_shatter.xml", nullptr);

    DefineZoom(1, m_bZoom1, 394, 512);
    DefineZoom(2, m_bZoom2, 452, 100);
    DefineZoom(3, m_bZoom3, 960, 390);

    // The functor is owned by m_runeSkip, while the callback map holds only a bare pointer to it
    // under kRuneSkip. The owner must therefore be filled before the registration, and the entry
    // must go before the functor does.
    m_runeSkip.reset(MakeFunctor([this](hxCallbackArgs*) { OnRuneSkip(); }));
    hxRegisterCallback::RegisterCallback(kRuneSkip, m_runeSkip.get());

    DealsIn("inventory_rune_mould", "Rune Mould");
    DealsIn(kScissors17, "Scissors");
    DealsIn("inventory_liquid_nitrogen", "Liquid Nitrogen");
    DealsIn("inventory_hook", "Hook");
    DealsIn("inventory_noose", "Noose");
    DealsIn("inventory_wooden_handle", "Wooden Handle");
    DealsIn("inventory_salamander_statuette", "Salamander Statuette");
    DealsIn("inventory_fish_statuette", "Fish Statuette");
    DealsIn("inventory_bird_statuette", "Bird Statuette");
    DealsIn(kRope17, "Rope");
}

// Members are destroyed after this body has run, so the functor is still alive while its entry is
// removed. Leaving the entry would let a later skip call a functor whose scene is gone.
TScreen_17::~TScreen_17()
{
    // Only while the name is still ours: a newer scene object may hold it.
    auto& callbacks = hxRegisterCallback::GetCallbackMap();
    auto it = callbacks.find(kRuneSkip);
    if (it != callbacks.end() && it->second == m_runeSkip.get())
        hxRegisterCallback::UnregisterCallback(kRuneSkip);
}

// ---- other scenes ----

int TScreen_17::TilePuzzleState() const
{
    // The number tells how far the tile puzzle has got. The code below compares it with limits:
    // the way to the puzzle shows up to 2, and one of its covers only up to 1.
    return StoryState::CurState17P1();
}

bool TScreen_17::HidingPlacePending()
{
    return HasPendingBehind(STATE_SCREEN_17H1);
}

// This is the gate of the rune puzzle. Until the journal has the task the buttons can be pressed
// but free nothing, and no skip is offered. With no app the answer is false.
bool TScreen_17::StoneboxTaskKnown() const
{
    GameApp* app = App();
    return app && app->HasJournalTask(kStoneboxTask);
}

// ---- entering ----

void TScreen_17::RegisterObjects()
{
    // Only the spots that work from the start are listed. Cutting the rope adds the ways to zoom
    // 1, the hidden-object picture and the tile puzzle; tying it adds zoom 3; the cloth adds the
    // nails; the lens adds the niches.
    static const std::pair<const char*, int> kHotSpots[] = {
        {"Target_Back", kCursorBack},
        {"Target_zoom_2", kCursorZoom},
        {"Target_info", kCursorArrow},
        {"Target_use_scissors", kCursorUse},
        {"z1_Target_use_rope", kCursorUse},
        {"z2_click_cloth", kCursorHand},
        {"z2_toolbox_cover", kCursorHand},
        {"z3_sword", kCursorArrow},
    };
    for (const auto& [name, kind] : kHotSpots)
        AddTargetObject(name, kind);
    for (int k = 1; k <= kButtons; ++k)
        AddTargetObject(ButtonWidget(k), kCursorHand);
    // The lens spot is there from the start, but the niches it reveals are registered only in
    // UseLens.
    AddTargetObject("z3_Target_SS", kCursorUse);
    AddPickableObject("z1_jar", "inventory_jar", LocGetInventory("Jar"), "z1_Particle_jar", true, false);
    AddPickableObject("z3_tap_valve", "inventory_tap_valve", LocGetInventory("Tap Valve"), "z3_Particle_valve", true,
                      false);
}

void TScreen_17::RestoreScene()
{
    PlaySceneAnimation("loop_after_start.xml", nullptr, true);
    PlaySceneAnimation("zoom_1\\z1_loop_rope.xml", nullptr, true);
    PlaySceneAnimation("zoom_3\\z3_loop_after_start.xml", nullptr, true);
    PlaySceneAnimation("zoom_3\\z3_loop_SS.xml", nullptr, true);
}

void TScreen_17::FinishEnter()
{
    // Only a tester profile gets past this point. It is given the lens and the journal task, which
    // opens both gates of zoom 3, the niches and the rune puzzle, without the earlier play.
    GameApp* app = App();
    if (!app || !IsTesterProfile())
        return;
    app->SetHasLens(true);
    AddJournalTask(kStoneboxTask);
}

// ---- zooms ----

void TScreen_17::ShowZoom(int k, bool open, bool animated)
{
    // An animated request is dropped while the frame of this zoom is still moving. A request
    // without animation always passes, which the silent closing of zoom 1 on the way to zoom 3
    // relies on.
    if (animated && IsZoomFrameBusy(k))
        return;
    TLocationScene::ShowZoom(k, open, animated);
    if (k != 3)
        return;
    GameApp* app = App();
    if (open) {
        // The puzzle and its skip start only while the sword is still held and the player knows
        // the task; otherwise zoom 3 opens as a plain view.
        if (!m_bSwordReleased && StoneboxTaskKnown())
            StartRunePuzzle();
    } else if (app && StoneboxTaskKnown()) {
        // The elapsed time is read before skip mode is left, while the hint manager is still in
        // it. The next opening hands the same time back through StartRunePuzzle.
        m_fZ3SkipPassedTime = app->HintManager().GetSkipElapsed();
        app->HintManager().LeaveSkipMode();
        app->InGameMenu().SetFinalAction("");
    }
}

// ---- the rune buttons ----

void TScreen_17::StartRunePuzzle()
{
    if (GameApp* app = App()) {
        // The skip is passed by callback name, not by pointer, so it reaches OnRuneSkip through
        // the entry registered in the constructor.
        app->HintManager().EnterSkipMode(kRuneSkip, m_fZ3SkipPassedTime);
        app->InGameMenu().SetFinalAction(LOC_GET_STRING("I need to press right buttons..."));
    }
}

// The pattern is every second button, starting with the first: entries 0, 2 and so on pressed,
// those between them not. In widget numbers the odd buttons are down and the even ones up. A
// wrongly pressed button spoils it just as a missing one does, so button 2 down gives false at i =
// 1.
bool TScreen_17::IsRunePatternSet() const
{
    for (int i = 0; i < kButtons; ++i)
        if (m_bButton[i] != (i % 2 == 0))
            return false;
    return true;
}

void TScreen_17::ReleaseSword()
{
    // After a skip the buttons may stand in any state, so the pattern is forced. After a solution
    // by hand this changes nothing.
    for (int i = 0; i < kButtons; ++i)
        m_bButton[i] = i % 2 == 0;
    // This must come before m_bSwordReleased is set: UpdateSceneParticles colours the buttons only
    // while the sword is held, so the other way round a skipped puzzle would keep showing the old
    // buttons.
    UpdateParticles();
    m_bSwordReleased = true;
    // With their spots gone the buttons can't be pressed again, and the pattern stays as it was
    // set.
    for (int k = 1; k <= kButtons; ++k)
        RemoveTargetObject(ButtonWidget(k));
    if (GameApp* app = App()) {
        app->HintManager().LeaveSkipMode();
        app->InGameMenu().SetFinalAction("");
    }
    PlaySavedAnimation("z3_sword");
    // The same widget name serves first as a spot that only answers that the sword is stuck and
    // then as the item itself, so the spot is removed before the item is registered.
    RemoveTargetObject("z3_sword");
    AddPickableObject("z3_sword", "inventory_sword", LocGetInventory("Sword"), "z3_Particle_sword", true, false);
}

// Without the test a second release would register the sword again, even if the player had already
// taken it.
void TScreen_17::OnRuneSkip()
{
    // The skip may come late, after the sword was freed by hand.
    if (!m_bSwordReleased)
        ReleaseSword();
}

void TScreen_17::ClickRuneButton(const std::string& name)
{
    // The prefix is 10 characters long, so the number starts right after it: "z3_BUTTON_3" gives
    // 3. The caller has already checked that the prefix is there. Text without digits gives 0,
    // which the range test rejects before it can become an index.
    const int k = std::atoi(name.c_str() + name.find("z3_BUTTON_") + 10);
    if (k < 1 || k > kButtons)
        return;
    m_bButton[k - 1] = !m_bButton[k - 1];
    PlaySound("SE_s17z3_press");
    // A press changes the button in either case, but the pattern is compared only once the task is
    // known. Before that, even the right pattern frees nothing.
    if (!StoneboxTaskKnown()) {
        Say(Line("Don't know what runes should be pushed, maybe I could find some info about them elsewhere."));
    } else {
        Say(Line("I've seen some of this runes in Morvayne's hidden notes. Now I have to push that which i've seen."));
        if (IsRunePatternSet())
            ReleaseSword();
    }
    UpdateParticles();
}

// ---- the statuettes ----

bool TScreen_17::ClickNiche(const std::string& name, const std::string& carried)
{
    // The result tells whether the name was a niche at all, not whether a statuette was placed.
    // For its niche a click has three outcomes: a line for the empty hand, the placing, or the
    // answer to a wrong item.
    for (const TNiche& n : kNiches) {
        if (name != n.spot)
            continue;
        if (carried.empty()) {
            Say(Line(n.line));
        } else if (carried == n.statuette) {
            // The flag is set at the click, while OnStatuettePlaced runs only when the animation
            // ends. The look and the hints thus treat the niche as filled straight away.
            this->*n.placed = true;
            PlaySavedAnimation(n.spot);
            ConsumeCarriedItem(n.statuette);
            RemoveTargetObject(n.spot);
            UpdateParticles();
        } else {
            // The special answer is only for another niche's statuette. The fish brought to the
            // salamander niche matches the fish row, gets the line and goes back; a rope matches
            // no row, so nothing is said here.
            for (const TNiche& other : kNiches) {
                if (carried != other.statuette)
                    continue;
                // The niche's own answer: the statuette goes back without the generic one.
                Say(Line(kWrongStatuette));
                LetGoOfCarriedItem();
            }
        }
        return true;
    }
    return false;
}

void TScreen_17::OnStatuettePlaced()
{
    // The end of the first or second placing returns here. The flags are tested instead of a
    // count, so the order of the statuettes doesn't matter.
    if (!m_bSalamanderStatuetteUsed || !m_bFishStatuetteUsed || !m_bBirdStatuetteUsed)
        return;
    // Besides telling the player where the runes are described, this task is what
    // StoneboxTaskKnown asks for, so the buttons can free the sword from now on.
    AddJournalTask(kStoneboxTask);
    PlaySavedAnimation("z3_stone_shatter");
    AddPickableObject("z3_mosaics", "inventory_mosaics", LocGetInventory("Mosaics"), "z3_Particle_mosaics", true,
                      false);
    // The animation may end after zoom 3 was closed; the mosaics must not be open to picking
    // outside their zoom.
    if (!m_bZoom3)
        HidePickableObject("z3_mosaics");
}

// ---- the nail drawer ----

bool TScreen_17::CarryingNailDrawer() const
{
    // The nail drawer hangs on the cursor as a widget and is not an inventory item, yet
    // CarriedItem reports it by name. That is why the nails can test it like any other carried
    // thing.
    return CarriedItem() == kNailDrawer;
}

// The tool has two widgets, one lying in the tool box and one on the cursor, and this keeps them
// from showing together. While it is carried only the cursor's shows; otherwise the one in the box
// shows when zoom 2 is open and neither nail animation is playing.
void TScreen_17::UpdateScene()
{
    if (CarryingNailDrawer()) {
        SetWidgetVisible("z2_click_naildrawer", false);
        SetWidgetVisible(kNailDrawer, true);
        return;
    }
    SetWidgetVisible(kNailDrawer, false);
    SetWidgetVisible("z2_click_naildrawer", m_bZoom2 && !IsAnimationPlaying(SceneFile("zoom_2\\z2_use_naildrawer1.xml")) &&
                                                !IsAnimationPlaying(SceneFile("zoom_2\\z2_use_naildrawer2.xml")));
}

bool TScreen_17::OnMouseDown(int x, int y, int button, int clicks)
{
    // Miss clicks are handled first, and a press taken as one goes no further.
    if (RegisterMissClick(x, y))
        return true;
    // The reproof is spoken before it is known what the press will hit. ClickNail follows a pulled
    // nail with an empty line, so the reproof doesn't stand after a right use.
    if (CarryingNailDrawer())
        Say(Line("This naildrawer is for pulling nails - not for breaking antiquities."));
    GameApp* app = App();
    return app && app->Inventory().HitTest(x, y, button, clicks);
}

void TScreen_17::ClickNail(const std::string& name, const std::string& carried)
{
    if (carried.empty()) {
        Say(Line("Closed firmly, I'd better take out all nails to open this box."));
        PlaySceneAnimation("zoom_2\\z2_click_nail.xml", nullptr, false);
        return;
    }
    if (carried != kNailDrawer)
        return;
    // The last character of the spot name is the nail's number: "z2_Target_use_naildrawer2" gives
    // 2 and so entry 1 of the flags. Anything but 1 or 2 is turned away before it is used as an
    // index.
    const int n = name.back() - '0';
    if (n != 1 && n != 2)
        return;
    PlaySound("SE_s17z2_nailpruner");
    PlaySavedAnimation("z2_use_naildrawer" + std::to_string(n));
    RemoveTargetObject(name);
    m_bNailDrawerUsed[n - 1] = true;
    Say("");
    // The nails may be pulled in either order; the flag just set lets the second one pass. The
    // tool then loses its spot, and the cover of the box gets one.
    if (m_bNailDrawerUsed[0] && m_bNailDrawerUsed[1]) {
        RemoveTargetObject("z2_click_naildrawer");
        AddTargetObject("z2_box_cover", kCursorHand);
    }
}

// ---- the room and zoom 1 ----

void TScreen_17::CutRope()
{
    m_bScissorsUsed = true;
    PlaySavedAnimation("use_scissors");
    PlaySound("SE_s17_scissors");
    // The scissors leave the hand through ReleaseAfterUse with their list of uses, whereas the
    // rope in TieRope is simply consumed.
    ReleaseAfterUse(kScissorsUses);
    RemoveTargetObject("Target_use_scissors");
    // These three ways exist only after the cut, which is why the sparkles, hints and pending
    // questions about them ask for m_bScissorsUsed first.
    AddTargetObject("Target_zoom_1", kCursorZoom);
    AddTargetObject("Target_Screen_17_h1", kCursorZoom);
    AddTargetObject("Target_Screen_17_p1", kCursorZoom);
    AddPickableObject("rope", kRope17, LocGetInventory("Rope"), "", true, false);
    UpdateParticles();
}

void TScreen_17::TieRope()
{
    PlaySound("SE_s17z1_rope");
    m_bRopeUsed = true;
    PlaySavedAnimation("z1_use_rope");
    ConsumeCarriedItem(kRope17);
    RemoveTargetObject("z1_Target_use_rope");
    // Zoom 3 gets two entrances, one inside zoom 1 and one in the room. Both lead to the same
    // branch of OnTargetObjectClick.
    AddTargetObject("z1_Target_zoom_3", kCursorForwardRight);
    AddTargetObject("Target_zoom_3", kCursorZoom);
    AddTargetObject("rope_godown", kCursorZoom);
    RemoveTargetObject("Target_info");
    // If the jar was taken before the rope was tied, nothing is left in zoom 1 and its spot goes
    // now. If the jar is still there, picking it later makes the same call.
    CloseZoomsForGood();
    UpdateParticles();
}

// The function looks at the flags alone and can be called after any step, whichever came last.
// Zoom 3 needs the mosaics, the valve and the sword all taken: with two of them gone its spot
// still stays.
void TScreen_17::CloseZoomsForGood()
{
    // A zoom's spot stays while an item still lies in it.
    if (m_bRopeUsed && m_bJarTaken)
        RemoveTargetObject("Target_zoom_1");
    if (m_bMosaicsTaken && m_bTapValveTaken && m_bSwordTaken)
        RemoveTargetObject("Target_zoom_3");
}

void TScreen_17::UseLens()
{
    m_bSSUsed = true;
    PlaySound("SE_x0_mystichit");
    // This track plays during the lens animation, whose end callback in the constructor selects
    // the next one.
    SelectMusicTrack(9);
    PlaySavedAnimation("z3_use_SS");
    LetGoOfCarriedItem();
    // Registering the niches only here keeps statuettes from being placed before the lens has
    // shown where they belong.
    for (const TNiche& n : kNiches)
        AddTargetObject(n.spot, kCursorUse);
    UpdateParticles();
}

// ---- hot spots ----

void TScreen_17::OnTargetObjectClick(hxWidget* widget)
{
    if (!widget)
        return;
    const std::string name = widget->GetName();
    const std::string carried = CarriedItem();
    static const std::vector<TExit> kExits = {
        {"Target_Back", STATE_SCREEN_15, "", false, true},
        {"Target_Screen_17_h1", STATE_SCREEN_17H1},
        {"Target_Screen_17_p1", STATE_SCREEN_17P1},
    };
    if (ClickExits(kExits, name))
        return;
    if (name == "Target_zoom_1" || name == "Target_zoom_2") {
        // The spot names end in the zoom number, so the last character minus '0' is the zoom to
        // open.
        ShowZoom(name.back() - '0', true, true);
    } else if (name == "Target_zoom_3" || name == "z1_Target_zoom_3") {
        // The player may come from inside zoom 1, so it is closed first, without animation, to
        // keep it from staying open together with zoom 3.
        ShowZoom(1, false, false);
        ShowZoom(3, true, true);
    } else if (name == "Target_info") {
        Say(Line("How interesting - I'd better find a way to go down there."));
    } else if (name == "Target_use_scissors") {
        if (carried.empty())
            Say(Line("Tied too tightly - could not lower this box without cutting the rope."));
        else if (carried == kScissors17)
            CutRope();
    } else if (name == "z1_Target_use_rope") {
        if (carried.empty())
            Say(Line("I think it is possible to go down here, if I find a rope."));
        else if (carried == kRope17)
            TieRope();
    } else if (name == "z2_click_cloth") {
        PlaySound("SE_s17z2_clickcloth");
        m_bClothClicked = true;
        PlaySavedAnimation("z2_click_cloth");
        // The nails lie under the cloth, so their spots appear only with this click. The tool may
        // be taken out before or after it.
        AddTargetObject("z2_Target_use_naildrawer1", kCursorUse);
        AddTargetObject("z2_Target_use_naildrawer2", kCursorUse);
        RemoveTargetObject(name);
    } else if (name.find("z2_Target_use_naildrawer") != std::string::npos) {
        ClickNail(name, carried);
    } else if (name == "z2_toolbox_cover") {
        PlaySound("SE_s17z2_toolboxcover");
        m_bToolboxClicked = true;
        PlaySavedAnimation("z2_toolbox_cover");
        RemoveTargetObject(name);
        AddTargetObject("z2_click_naildrawer", kCursorHand);
    } else if (name == "z2_click_naildrawer") {
        if (GameApp* app = App())
            app->GameCursor().AttachWidget(ui::Find(kNailDrawer), 2, false);
    } else if (name == "z2_box_cover") {
        PlaySound("SE_s17z2_boxcover");
        m_bBoxCoverClicked = true;
        PlaySavedAnimation("z2_box_cover");
        AddPickableObject("z2_spear", "inventory_spear", LocGetInventory("Spear"), "z2_Particle_spear", true, false);
        RemoveTargetObject(name);
    } else if (name == "z3_Target_SS") {
        // Only the lens itself reveals the niches; every other outcome of the click ends here.
        if (ClickSecondSight() == TLensClick::Lens)
            UseLens();
    } else if (name == "z3_sword") {
        // Once released, the sword is an item under the same name, so the answer that it is stuck
        // must not be given any more.
        if (!m_bSwordReleased) {
            Say(Line("A sword could not be taken out - stuck. This massive stone block holds it too firmly."));
            PlaySceneAnimation("zoom_3\\z3_sword_click.xml", nullptr, false);
        }
    } else if (name.find("z3_BUTTON_") != std::string::npos) {
        ClickRuneButton(name);
    } else {
        // Names that no branch above knows end here. ClickNiche compares them with its table and
        // does nothing for the rest.
        ClickNiche(name, carried);
    }
}

void TScreen_17::OnPickableObjectPicked(hxWidget* widget, TPickableObject& object)
{
    const std::string& name = object.widgetName;
    if (name == "rope") {
        m_bRopeTaken = true;
    } else if (name == "z1_jar") {
        m_bJarTaken = true;
    } else if (name == "z3_tap_valve") {
        m_bTapValveTaken = true;
    } else if (name == "z3_sword") {
        m_bSwordTaken = true;
    } else if (name == "z2_spear") {
        m_bSpearTaken = true;
        // The spear is the last step of zoom 2: it lies under the box cover, which needs both
        // nails out, and those need the cloth moved and the tool found. So the spot can go without
        // asking about anything else.
        RemoveTargetObject("Target_zoom_2");
        CloseZoomWithTail(2);
    } else if (name == "z3_mosaics") {
        m_bMosaicsTaken = true;
        // The mosaics close zoom 3, but its spot in the room stays while the valve or the sword
        // still lies there; CloseZoomsForGood below decides that.
        CloseZoomWithTail(3);
    }
    CloseZoomsForGood();
    UpdateParticles();
    TLocationScene::OnPickableObjectPicked(widget, object);
}

// ---- saving ----

void TScreen_17::SaveState()
{
    GameApp* app = App();
    // While zoom 3 is open the running time is in the hint manager and the member is out of date,
    // so it is fetched before saving. The test for the current screen matters because the hint
    // manager is shared, and its time may belong to another scene.
    if (m_bZoom3 && app && app->CurrentScreen() == this)
        m_fZ3SkipPassedTime = app->HintManager().GetSkipElapsed();
    TLocationScene::SaveState();
}

// ---- the look ----

void TScreen_17::UpdateSceneParticles()
{
    const int tileState = TilePuzzleState();
    const bool hidingPlace = HidingPlacePending();
    SetWidgetVisible("Particle_zoom_1", false);
    ShowActionSparkle("Particle_zoom_2", !m_bSpearTaken);
    ShowActionSparkle("Particle_zoom_3", !m_bMosaicsTaken);
    ShowActionSparkle("Particle_Screen_17_h1", m_bScissorsUsed && hidingPlace);
    ShowActionSparkle("Particle_Screen_17_p1", m_bScissorsUsed && tileState < 3);
    for (const TNiche& n : kNiches) {
        std::string sparkle = n.spot;
        sparkle.replace(0, 10, "z3_Particle_"); // "z3_Target_use_..." -> "z3_Particle_use_..."
        // A niche sparkles only with zoom 3 open and its own statuette not yet placed.
        ShowActionSparkle(sparkle, m_bZoom3 && !(this->*n.placed));
    }
    // After the release the colours are left as they were last painted, so ReleaseSword has to
    // paint the final pattern first.
    if (!m_bSwordReleased)
        for (int k = 1; k <= kButtons; ++k)
            SetWidgetProperty(ButtonWidget(k), "Color", m_bButton[k - 1] ? "0" : "0xFFFFFFFF");
    SetWidgetVisible("3_sword", !m_bSwordTaken);
    SetWidgetVisible("1_jar", !m_bJarTaken);
    SetWidgetVisible("2_click_cloth", !m_bClothClicked);
    SetWidgetVisible("2_box_cover", !m_bBoxCoverClicked);
    SetWidgetVisible("mg_cover1", !StoryState::PatternChainsUsed17P1());
    SetWidgetVisible("mg_cover2", tileState <= 1);
    SetWidgetVisible("mg_bird_statuette", !m_bBirdStatuetteUsed);
    SetWidgetVisible("rope_godown", !m_bRopeUsed);
    SetWidgetVisible("Target_info", !m_bRopeUsed);
    SetWidgetVisible("Target_zoom_3", m_bRopeUsed);
    SetWidgetVisible("Target_Screen_17_h1", hidingPlace);
    // The limit is the same as for the sparkle above: at state 2 the way to the tile puzzle still
    // shows, at 3 both are gone.
    SetWidgetVisible("Target_Screen_17_p1", tileState <= 2);
}

// ---- hints and pending work ----

std::string TScreen_17::HeldStatuetteNiche() const
{
    // Before the lens is used the niches have no spots, so a held statuette is no work yet. Later
    // the first match in table order wins: with the fish and the bird in hand and the salamander
    // placed, the fish niche is returned. An empty string means there is nothing to place.
    if (!m_bSSUsed)
        return {};
    for (const TNiche& n : kNiches)
        if (!(this->*n.placed) && HasItem(n.statuette))
            return n.spot;
    return {};
}

bool TScreen_17::OpeningOpen() const
{
    // Zoom 1 can be entered only after the rope is cut. Then the jar counts until it is taken, and
    // the rope only while it is in the inventory and not yet tied.
    return m_bScissorsUsed && (!m_bJarTaken || (!m_bRopeUsed && HasItem(kRope17)));
}

bool TScreen_17::ToolBoxOpen() const
{
    // No item is asked for, because everything this chain needs, the nail drawer included, lies in
    // zoom 2 itself. It is open work from the start until the spear is taken.
    return !m_bToolboxClicked || !m_bClothClicked || !m_bNailDrawerUsed[0] || !m_bNailDrawerUsed[1] ||
           !m_bBoxCoverClicked || !m_bSpearTaken;
}

bool TScreen_17::BelowOpen() const
{
    const bool allPlaced = m_bSalamanderStatuetteUsed && m_bFishStatuetteUsed && m_bBirdStatuetteUsed;
    // Zoom 3 is reached only down the tied rope.
    if (!m_bRopeUsed)
        return false;
    // The sword counts twice: first as a puzzle, once the task is known, then as an item after the
    // release. A missing statuette doesn't count, so the player isn't sent down with nothing to
    // place.
    return !m_bTapValveTaken || (StoneboxTaskKnown() && !m_bSwordReleased) || (m_bSwordReleased && !m_bSwordTaken) ||
           !m_bSSUsed || !HeldStatuetteNiche().empty() || (allPlaced && !m_bMosaicsTaken);
}

bool TScreen_17::TilePuzzleOpen()
{
    return m_bScissorsUsed && HasPendingBehind(STATE_SCREEN_17P1);
}

// The open zoom is answered completely before the room is considered, and each zoom ends with the
// hint to close it. The steps inside follow the order in which they become possible, such as the
// cover only after both nails.
bool TScreen_17::MakeHint()
{
    if (HintAtPickableObject())
        return true;
    const bool allPlaced = m_bSalamanderStatuetteUsed && m_bFishStatuetteUsed && m_bBirdStatuetteUsed;
    if (m_bZoom1) {
        if (!m_bJarTaken)
            return true;
        if (!m_bRopeUsed && HasItem(kRope17))
            return HintToWidget("z1_Target_use_rope");
        return HintToZoomClose();
    }
    if (m_bZoom2) {
        if (!m_bToolboxClicked)
            return HintToWidget("z2_toolbox_cover");
        if (!m_bClothClicked)
            return HintToWidget("z2_click_cloth");
        // Pulling a nail takes two clicks, so two hints are given: the tool first, then the first
        // nail still in place. With nail 1 out and nail 2 in, the loop stops at n = 1 and names
        // spot 2.
        for (int n = 0; n < 2; ++n) {
            if (!m_bNailDrawerUsed[n]) {
                HintToWidget("z2_click_naildrawer");
                if (THintInterface* hints = Hints())
                    hints->SecondHintToWidgetName("z2_Target_use_naildrawer" + std::to_string(n + 1));
                return true;
            }
        }
        if (!m_bBoxCoverClicked)
            return HintToWidget("z2_box_cover");
        if (!m_bSpearTaken)
            return true;
        return HintToZoomClose();
    }
    if (m_bZoom3) {
        if (!m_bTapValveTaken)
            return true;
        // For the puzzle the hint speaks only a line and points at no button, so the pattern isn't
        // given away.
        if (StoneboxTaskKnown() && !m_bSwordReleased) {
            Say(Line("I need to press buttons in right way."));
            return true;
        }
        if (m_bSwordReleased && !m_bSwordTaken)
            return true;
        if (!m_bSSUsed) {
            // The lens also needs two hints, its button in the menu and then the place in the zoom
            // to use it on.
            HintToWidget("GAMEMENU_L_SS_button");
            if (THintInterface* hints = Hints())
                hints->SecondHintToPoint(328, 271, 0);
            return true;
        }
        if (const std::string niche = HeldStatuetteNiche(); !niche.empty())
            return HintToWidget(niche);
        if (allPlaced && !m_bMosaicsTaken)
            return true;
        return HintToZoomClose();
    }
    // The room asks the same questions as HasOwnPendingActions, and the first that holds is
    // answered. The zooms come before the hidden-object picture, and that before the tile puzzle.
    if (!m_bScissorsUsed && HasItem(kScissors17))
        return HintToWidget("Target_use_scissors");
    if (m_bScissorsUsed && !m_bRopeTaken) // the rope lies free only once it is cut
        return true;
    if (OpeningOpen())
        return HintToWidget("Target_zoom_1");
    if (ToolBoxOpen())
        return HintToWidget("Target_zoom_2");
    if (BelowOpen())
        return HintToWidget("Target_zoom_3");
    if (m_bScissorsUsed && HidingPlacePending())
        HintToWidget("Target_Screen_17_h1");
    else if (TilePuzzleOpen())
        HintToWidget("Target_Screen_17_p1");
    else
        HintNothingToDo();
    return false;
}

bool TScreen_17::HasOwnPendingActions()
{
    // This must name the same work as the room part of MakeHint. A condition added to only one of
    // them would leave the scene pending without a hint, or hinted at while it counts as done.
    return (!m_bScissorsUsed && HasItem(kScissors17)) || (m_bScissorsUsed && !m_bRopeTaken) || OpeningOpen() ||
           ToolBoxOpen() || BelowOpen() || (m_bScissorsUsed && HidingPlacePending()) || TilePuzzleOpen();
}

void TScreen_17::CollectScreens(std::vector<int>& visited)
{
    // The walk goes on only to the street. What lies behind the hidden-object picture and the tile
    // puzzle is asked for separately, through HasPendingBehind.
    if (!Visit(visited))
        return;
    if (THiddenObjectGame* street = SceneObject(STATE_SCREEN_15))
        street->CollectScreens(visited);
}

THiddenObjectGame* NewScreen_17()
{
    return new TScreen_17();
}
