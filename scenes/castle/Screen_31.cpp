// TScreen_31: the town square. The luggage falls open to the suitcases (zoom 1), where the
// cover hides the scissors that cut three leather traces into a harness beside the yoke; the
// bread stall (zoom 2) opens in two clicks on the beater and the apple; the apple calms the
// horse (zoom 3), whose broken shoe gives the nails; shod, yoked and harnessed, it takes the
// wagon to the road below the castle.
#include "scenes/castle/Screen_31.h"

#include "game/GameApp.h"
#include "game/GameStates.h"
#include "game/ui/HintManager.h"
#include "localisation/LocTable.h"
#include "scenes/Scenes.h"

#include <cstring>
#include <iterator>

namespace {

// TCastleLocation::Enter takes the ambience from ambientTrack here without any further condition.
const TSceneInfo kInfo31 = {.number = "31",
                          .stateId = STATE_SCREEN_31,
                          .kind = TSceneKind::Location,
                          .folder = "screen\\screen_31\\",
                          .outerElement = "Screen_31State",
                          .innerElement = "Screen_31State",
                          .sceneKey = 131,
                          .musicTrack = 1,
                          .ambientTrack = 13};

constexpr const char* kYoke = "inventory_yoke";
constexpr const char* kHarness = "inventory_harness";
constexpr const char* kBeater = "inventory_beater";
constexpr const char* kApple = "inventory_tasty_apple";
constexpr const char* kNail = "inventory_nail";
constexpr const char* kHorseshoe = "inventory_horseshoe";
constexpr const char* kScissors31 = "z1_u_scissors";
// The layout's spots add a digit 1 to 3 to this. It differs from kScissors31, the scissors
// themselves, which OnSpotClick compares as a whole name.
constexpr const char* kTracePrefix = "z1_Target_u_scissors";
constexpr const char* kScissorsAnimations[] = {"zoom_1\\z1_u_scissors1.xml", "zoom_1\\z1_u_scissors2.xml",
                                               "zoom_1\\z1_u_scissors3.xml"};

} // namespace

TScreen_31::TScreen_31() : TCastleLocation(kInfo31)
{
    SaveBool("m_bZoom1", m_bZoom1);
    SaveBool("m_bZoom2", m_bZoom2);
    SaveBool("m_bZoom3", m_bZoom3);
    SaveBool("m_bYokeTaken", m_bYokeTaken);
    SaveBool("m_bCh2Clicked", m_bCh2Clicked);
    SaveBool("m_bSCover1Clicked", m_bSCover1Clicked);
    SaveBool("m_bScissorsUsed0", m_bScissorsUsed0);
    SaveBool("m_bScissorsUsed1", m_bScissorsUsed1);
    SaveBool("m_bScissorsUsed2", m_bScissorsUsed2);
    SaveBool("m_bHarnessTaken", m_bHarnessTaken);
    // 0 is a closed stall, 1 the first click done, 2 open with its goods registered.
    SaveInt("m_iZ2Click", m_iZ2Click, 0, 2);
    SaveBool("m_bBeaterTaken", m_bBeaterTaken);
    SaveBool("m_bTastyAppleTaken", m_bTastyAppleTaken);
    SaveBool("m_bZ3LegUpPlayed", m_bZ3LegUpPlayed);
    SaveBool("m_bZ3HorseshoeFallPlayed", m_bZ3HorseshoeFallPlayed);
    SaveBool("m_bHorseshoeUsed", m_bHorseshoeUsed);
    SaveBool("m_bNailUsed", m_bNailUsed);
    SaveBool("m_bBeaterUsed", m_bBeaterUsed);
    SaveBool("m_bYokeUsed", m_bYokeUsed);
    SaveBool("m_bHarnessUsed", m_bHarnessUsed);
    SaveBool("m_bTrailer1Played", m_bTrailer1Played);
    SaveBool("m_bLuggageClicked", m_bLuggageClicked);
    SaveBool("m_bTastyAppleUsed", m_bTastyAppleUsed);

    // Each of these callbacks serves several animations, so it cannot tell which one ended and
    // works from the flags instead.
    auto scissorsEnd = [this] { OnZ1UScissorsEnd(); };
    auto useEnd = [this] { OnZ3UseEnd(); };
    SaveAnimation("luggage_fall.xml", nullptr);
    SaveAnimation("horse_happy.xml", nullptr);
    SaveAnimation("zoom_1\\z1_open_scover.xml", [this] { OnZ1OpenScoverEnd(); });
    SaveAnimation("zoom_1\\z1_click_ch2.xml", nullptr);
    // The three files share one ending; ScissorsBusy goes through the same array, so a further cut
    // has to be added there.
    for (const char* file : kScissorsAnimations)
        SaveAnimation(file, scissorsEnd);
    SaveAnimation("zoom_2\\z2_click1.xml", nullptr);
    SaveAnimation("zoom_2\\z2_click2.xml", nullptr);
    SaveAnimation("zoom_3\\z3_leg_up.xml", nullptr);
    SaveAnimation("zoom_3\\z3_horseshoe_fall.xml", nullptr);
    SaveAnimation("zoom_3\\z3_shake_nails.xml", nullptr);
    SaveAnimation("zoom_3\\z3_use_horseshoe.xml", nullptr);
    SaveAnimation("zoom_3\\z3_use_nails.xml", nullptr);
    SaveAnimation("zoom_3\\z3_use_beater.xml", useEnd);
    SaveAnimation("zoom_3\\z3_use_yoke.xml", nullptr);
    SaveAnimation("zoom_3\\z3_use_harness.xml", useEnd);

    // The zoom flags are saved above and handed over here; this class only reads them.
    DefineZoom(1, m_bZoom1, 200, 460);
    DefineZoom(2, m_bZoom2, 560, 475);
    DefineZoom(3, m_bZoom3, 820, 475);
    CreateTrailer("screen\\Trailer_31_Olivia_drawn_to_castle", 1, "SE_s31_trailer1end");

    DealsIn(kHorseshoe, "Horseshoe");
    DealsIn(kNail, "Nail");
    DealsIn(kBeater, "Beater");
    DealsIn(kYoke, "Yoke");
    DealsIn(kHarness, "Harness");
    DealsIn(kApple, "Tasty Apple");
}

// z1_Target_u_scissors2 gives 2. The bare prefix, two digits such as 12, or a name without the
// prefix give 0, which OnSpotClick takes as no trace.
int TScreen_31::TraceNumber(const std::string& widget)
{
    const size_t at = widget.find(kTracePrefix);
    if (at == std::string::npos)
        return 0;
    const std::string rest = widget.substr(at + std::strlen(kTracePrefix));
    // Only the three traces of the layout: any other number indexes nothing.
    return rest.size() == 1 && rest[0] >= '1' && rest[0] <= '3' ? rest[0] - '0' : 0;
}

bool* TScreen_31::FlagRow(int n)
{
    // Index 0 is the cover, 1 to 3 are the traces and 4 is the harness. The trace flags count from
    // 0 but the widgets from 1, so z1_Target_u_scissors2 belongs to m_bScissorsUsed1. An index
    // outside the row gives null.
    bool* const row[] = {&m_bSCover1Clicked, &m_bScissorsUsed0, &m_bScissorsUsed1, &m_bScissorsUsed2,
                         &m_bHarnessTaken};
    return n >= 0 && n < int(std::size(row)) ? row[n] : nullptr;
}

// ---- entering ----

void TScreen_31::RegisterObjects()
{
    // Target_zoom_1, Target_zoom_3, Target_Screen_32 and the scissors are left out on purpose of
    // order: each is added by the step that earns it, and listing one here would let the player
    // pass over that step.
    static const std::pair<const char*, int> kHotSpots[] = {
        {"Target_Back", kCursorBack},
        {"Target_zoom_2", kCursorZoom},
        {"Target_luggage", kCursorUse},
        {"Target_horse", kCursorUse},
        {"Target_info", kCursorUse},
        {"z1_click_ch2", kCursorUse},
        {"z1_scover1", kCursorUse},
        {"z1_Target_make_harness", kCursorUse},
        {"z1_Target_u_scissors1", kCursorUse},
        {"z1_Target_u_scissors2", kCursorUse},
        {"z1_Target_u_scissors3", kCursorUse},
        {"z2_Target_click", kCursorUse},
        {"z3_Target_use_beater", kCursorUse},
        {"z3_Target_use_harness_yoke", kCursorUse},
    };
    for (const auto& [name, kind] : kHotSpots)
        AddTargetObject(name, kind);
    // The yoke can be taken as soon as zoom 1 is open; the harness, the stall's goods and the
    // nails are registered later.
    AddPickableObject("z1_yoke", kYoke, LocGetInventory("Yoke"), "z1_Particle_yoke", true, false);
    // Both developer profiles start the chapter with what earlier chapters would have given.
    GameApp* app = App();
    if (app && (IsTesterProfile() || IsCheaterProfile())) {
        // Looked up first, so entering the scene again with the item in the inventory adds no
        // second one.
        if (!app->Inventory().HasItem(kHorseshoe))
            app->Inventory().AddItem(LocGetInventory("Horseshoe"), kHorseshoe, nullptr, false, false);
        if (!app->Inventory().HasItem("inventory_antidot"))
            app->Inventory().AddItem(LocGetInventory("Antidot"), "inventory_antidot", nullptr, false, false);
        RecordDeveloperLens(true, true);
    }
}

void TScreen_31::RestoreScene()
{
    for (const char* loop : {"loop_horse.xml", "loop_light.xml", "loop_clouds.xml", "zoom_3\\z3_loop_after_start.xml"})
        PlaySceneAnimation(loop, nullptr, true);
}

void TScreen_31::OnSceneEnterComplete()
{
    // The flag is set when the cut-scene ends, not when it starts, so one that never reached its
    // end plays again on the next entry.
    if (!m_bTrailer1Played) {
        PlaySound("SE_s31_trailer1start");
        StartCutScene(Trailer(1), [this] { OnTrailer1End(); }, 1);
    }
}

void TScreen_31::OnTrailer1End()
{
    AddJournalTask("task_loc_31_Olivia_taken");
    m_bTrailer1Played = true;
    ShowHud();
}

// ---- the frame ----

bool TScreen_31::ScissorsBusy() const
{
    // True while any of the three cuts is still running. Several can overlap, because a new cut
    // does not wait for the last.
    for (const char* file : kScissorsAnimations)
        if (IsAnimationPlaying(SceneFile(file)))
            return true;
    return false;
}

void TScreen_31::UpdateScene()
{
    // The scissors count as in hand during a cut too, although OnSpotClick has already let go of
    // them by then. The two widgets swap colours, so just one of them is drawn in full colour.
    const bool inHand = ScissorsBusy() || CarriedItem() == kScissors31;
    SetWidgetProperty(kScissors31, "Color", inHand ? "0xFFFFFFFF" : "0");
    SetWidgetProperty("z1_u_scissors_sh", "Color", inHand ? "0" : "0xFFFFFFFF");
}

// ---- the view ----

void TScreen_31::UpdateSceneParticles()
{
    // These four get their pickable entry only from a later step, so an open zoom must not show
    // them before that.
    HideUntilRegistered({"z1_harness", "z2_beater", "z2_tasty_apple", "z3_nail"});
    // Both jobs on the horse are finished: the shoe is fastened with the beater and the harness is
    // on. The hint, the walks and OnZ3UseEnd ask for the same pair of flags before the road counts
    // as open.
    const bool ready = m_bBeaterUsed && m_bHarnessUsed;
    ShowActionSparkle("Particle_zoom_1", !(m_bYokeTaken && m_bHarnessTaken));
    ShowActionSparkle("Particle_zoom_2", !(m_bBeaterTaken && m_bTastyAppleTaken));
    ShowActionSparkle("Particle_zoom_3", !ready);
    // The trace flags are set at the click, so this block already runs while the last cut is
    // playing. The finished harness still stays hidden by HideUntilRegistered until
    // OnZ1UScissorsEnd registers it.
    if (TracesCut() == 3) {
        SetWidgetProperty("z1_harness", "Color", "0xFFFFFFFF");
        for (const char* part : {"z1_harness_ani0", "z1_harness_ani1", "z1_harness_ani2", "z1_harness_ani3"})
            SetWidgetProperty(part, "Color", "0");
        // The hot spot stops taking clicks and the harness starts to, so a click there reaches the
        // item.
        SetWidgetProperty("z1_Target_make_harness", "IgnoreMouseClicks", "1");
        SetWidgetProperty("z1_harness", "IgnoreMouseClicks", "0");
    }
    SetWidgetVisible("Target_zoom_3", !ready);
    // This picture belongs to the half-open stall only and goes away at the second click.
    SetWidgetVisible("2_box_open", m_iZ2Click == 1);
    // The goods in the wide view are set only once the stall is fully open, and each disappears as
    // it is taken.
    if (m_iZ2Click > 1) {
        SetWidgetVisible("2_beater", !m_bBeaterTaken);
        SetWidgetVisible("2_apple", !m_bTastyAppleTaken);
    }
    // The harness goes on only after the yoke, so exactly one of the three horse pictures is
    // visible: plain, yoked, or yoked and harnessed.
    SetWidgetVisible("31_horse_ani_1", !m_bYokeUsed);
    SetWidgetVisible("31_horse_ani_2", m_bYokeUsed && !m_bHarnessUsed);
    SetWidgetVisible("31_horse_ani_3", m_bHarnessUsed);
}

// ---- hot spots ----

void TScreen_31::RegisterHarness()
{
    // Called when the last cut has ended, not from the click that starts it.
    AddPickableObject("z1_harness", kHarness, LocGetInventory("Harness"), "z1_Particle_harness", true, false);
    RefreshObjectWidgets();
}

void TScreen_31::RegisterStallItems()
{
    AddPickableObject("z2_beater", kBeater, LocGetInventory("Beater"), "z2_Particle_beater", true, false);
    AddPickableObject("z2_tasty_apple", kApple, LocGetInventory("Tasty Apple"), "z2_Particle_tasty_apple", true,
                      false);
    RefreshObjectWidgets();
}

void TScreen_31::OnSpotClick(hxWidget* widget, const std::string& name)
{
    static const std::vector<TExit> kExits = {
        {"Target_Back", STATE_SCREEN_06, "", false, true},
        {"Target_Screen_32", STATE_SCREEN_32, "", false, true},
    };
    // Exits and zoom openers are tried first and work whatever is being carried.
    if (ClickExits(kExits, name) || ClickZoomOpener(name))
        return;
    const std::string carried = CarriedItem();
    if (name == "Target_luggage") {
        PlaySound("SE_s31_luggage_fall");
        m_bLuggageClicked = true;
        PlaySavedAnimation("luggage_fall");
        RemoveTargetObject(name);
        // The way into zoom 1 exists only from here on, which is why MakeHint points at the
        // luggage first.
        AddTargetObject("Target_zoom_1", kCursorZoom);
        UpdateParticles();
    } else if (name == "Target_horse") {
        if (carried == kApple) {
            // Zoom 3 gets its hot spot through the then step, so neither shoeing nor harnessing
            // can begin before the apple is given. Carrying anything else to the horse has no
            // effect.
            UseCarriedItem({.spot = "Target_horse",
                            .item = kApple,
                            .sound = "SE_s31_horse_happy",
                            .animation = "horse_happy",
                            .flag = &m_bTastyAppleUsed,
                            .then = [this] { AddTargetObject("Target_zoom_3", kCursorZoom); },
                            .lineOnUse = "Now when horse is calm let's look what bothered it and harness an animal."});
        } else if (carried.empty()) {
            PlaySound("SE_s31_horse_angry");
            Say(Line("If I want to ride to the castle the horse should be harnessed, but  it is angry on something. "
                     "maybe something tasty will calm it down."));
            PlaySceneAnimation("horse_angry.xml", nullptr, false);
        }
    } else if (name == "Target_info") {
        Say(Line("As far as I know it is a villains den and Olivia was drawn there by their powers. I have to hurry "
                 "and prepare a wagon to ride there till it is not too late."));
    } else if (name == "z1_click_ch2") {
        PlaySavedAnimation("z1_click_ch2");
        m_bCh2Clicked = true;
        RemoveTargetObject(name);
        UpdateParticles();
    } else if (name == "z1_scover1") {
        PlaySound("SE_s31z1_open_scover");
        m_bSCover1Clicked = true;
        PlaySavedAnimation("z1_open_scover");
        // Opening the cover also removes the z1_click_ch2 spot, clicked or not; OnZ1OpenScoverEnd
        // does that click's work.
        RemoveTargetObject("z1_click_ch2");
        RemoveTargetObject("z1_scover1");
        UpdateParticles();
    } else if (name == kScissors31) {
        // The scissors are a widget of the scene attached to the cursor, not an inventory item.
        // While attached, CarriedItem is compared with their widget name.
        if (GameApp* app = App())
            app->GameCursor().AttachWidget(widget, 2, false);
    } else if (name == "z1_Target_make_harness") {
        // The number said is what is still to be cut: 3 at first, 1 after two traces.
        if (carried.empty())
            SayNumber(Line("A part of harness. But %d leather traces are still missing."), 3 - TracesCut());
        else if (carried == kScissors31)
            Say(Line("It would be better if I'll cut leather traces from suitcases and put them on this harness."));
    } else if (name.find(kTracePrefix) != std::string::npos) {
        // A name holding the prefix but no number from 1 to 3 leaves flag null, and the click ends
        // without touching any member.
        const int n = TraceNumber(name);
        bool* flag = n > 0 ? FlagRow(n) : nullptr;
        if (!flag)
            return;
        if (carried == kScissors31) {
            PlaySound("SE_s31z1_u_scissors");
            *flag = true;
            PlaySavedAnimation("z1_u_scissors" + std::to_string(n));
            // The scissors are dropped rather than used up, so they have to be picked up again for
            // each of the three traces.
            LetGoOfCarriedItem();
            RemoveTargetObject(name);
            UpdateParticles();
        } else if (carried.empty()) {
            Say(Line("Tied firmly. I have to cut it if I want to make a harness from this leather trace."));
        }
    } else if (name == "z2_Target_click") {
        // Two clicks move the counter from 0 to 1 to 2. A click while the first opening still
        // plays does nothing, so the second never starts on top of it.
        if (m_iZ2Click == 0) {
            PlaySound("SE_s31z2_click1");
            PlaySavedAnimation("z2_click1");
            m_iZ2Click = 1;
        } else if (m_iZ2Click == 1 && !IsAnimationPlaying(SceneFile("zoom_2\\z2_click1.xml"))) {
            PlaySound("SE_s31z2_click2");
            PlaySavedAnimation("z2_click2");
            m_iZ2Click = 2;
            RemoveTargetObject(name);
            Say(Line("Stall for selling bread products and nuts."));
            RegisterStallItems();
        }
    } else if (name == "z3_Target_use_beater") {
        ClickHorseshoeSpot(carried);
    } else if (name == "z3_Target_use_harness_yoke") {
        ClickHarnessSpot(carried);
    }
}

// One hot spot serves the whole shoeing, in the order horseshoe, nails, beater. The first two uses
// pass removeSpot = false so that the spot is there for the next item. With an empty hand the
// clicks show the leg, drop the broken shoe, and after that only say what is missing.
void TScreen_31::ClickHorseshoeSpot(const std::string& carried)
{
    if (carried == kHorseshoe) {
        UseCarriedItem({.spot = "z3_Target_use_beater", .item = kHorseshoe, .animation = "z3_use_horseshoe",
                        .flag = &m_bHorseshoeUsed, .removeSpot = false, .animationBeforeFlag = true});
    } else if (carried == kNail && m_bHorseshoeUsed) {
        UseCarriedItem({.spot = "z3_Target_use_beater", .item = kNail, .animation = "z3_use_nails",
                        .flag = &m_bNailUsed, .removeSpot = false, .animationBeforeFlag = true});
    } else if (carried == kNail) {
        Say(Line("A horseshoe should be put first, then fixated with nails."));
    } else if (carried == kBeater && m_bNailUsed) {
        // Needs the nails in place; the nails in turn needed the horseshoe, so this flag stands
        // for the whole shoeing.
        UseCarriedItem({.spot = "z3_Target_use_beater", .item = kBeater, .sound = "SE_s31z3_use_beater",
                        .animation = "z3_use_beater", .flag = &m_bBeaterUsed});
    } else if (!carried.empty()) {
        // Any other item, or the beater before the nails are in, is ignored without a remark and
        // stays with the player.
        return;
    } else if (!m_bZ3LegUpPlayed) {
        PlaySavedAnimation("z3_leg_up");
        m_bZ3LegUpPlayed = true;
        Say(Line("Poor horse. It can not walk on the leg."));
    } else if (!m_bZ3HorseshoeFallPlayed) {
        PlaySavedAnimation("z3_horseshoe_fall");
        m_bZ3HorseshoeFallPlayed = true;
        Say(Line("A horseshoe was broken! that's why horse was so angry. I'd better horseshoe it myself if I want to "
                 "go to the mountain castle."));
        // Registered and picked within the same click, so the nails need no click of their own.
        AddPickableObject("z3_nail", kNail, LocGetInventory("Nails"), "", true, false);
        PickObject("z3_nail");
    } else if (m_bHorseshoeUsed && m_bNailUsed) {
        Say(Line("I'd better fasten down the horseshoe or it will fall."));
        PlaySavedAnimation("z3_shake_nails");
    } else if (m_bHorseshoeUsed) {
        Say(Line("This horseshoe should be nailed down."));
    } else {
        Say(Line("She is missing a horseshoe."));
    }
}

// The yoke has to be on first: a harness carried too early only brings a remark and is kept. The
// spot stays after the yoke because the harness is used on it as well. Items meant for neither
// step do nothing.
void TScreen_31::ClickHarnessSpot(const std::string& carried)
{
    if (carried == kYoke) {
        UseCarriedItem({.spot = "z3_Target_use_harness_yoke", .item = kYoke, .animation = "z3_use_yoke",
                        .flag = &m_bYokeUsed, .removeSpot = false, .animationBeforeFlag = true});
    } else if (carried == kHarness && m_bYokeUsed) {
        UseCarriedItem({.spot = "z3_Target_use_harness_yoke", .item = kHarness, .sound = "SE_s31z3_use_harness",
                        .animation = "z3_use_harness", .flag = &m_bHarnessUsed});
    } else if (carried == kHarness) {
        Say(Line("A yoke should be put before harnessing a horse."));
    } else if (carried.empty()) {
        Say(Line(m_bYokeUsed ? "Now horse may be harnessed." : "A yoke is needed for horse to drag a waggon."));
    }
}

void TScreen_31::OnPickableObjectPicked(hxWidget* widget, TPickableObject& object)
{
    const std::string& name = object.widgetName;
    // The conditional in brackets yields one of the two members itself, not a copy, so the
    // assignment sets the flag of the item just taken.
    if (name == "z1_yoke" || name == "z1_harness") {
        (name == "z1_yoke" ? m_bYokeTaken : m_bHarnessTaken) = true;
        // Whichever of the two is taken second closes the zoom and removes the way into it. The
        // flag must therefore be set before this test.
        if (m_bYokeTaken && m_bHarnessTaken) {
            CloseZoomWithTail(1);
            RemoveTargetObject("Target_zoom_1");
        }
        UpdateParticles();
    } else if (name == "z2_beater" || name == "z2_tasty_apple") {
        (name == "z2_beater" ? m_bBeaterTaken : m_bTastyAppleTaken) = true;
        // Same rule as for zoom 1: the beater and the apple may be taken in either order.
        if (m_bBeaterTaken && m_bTastyAppleTaken) {
            CloseZoomWithTail(2);
            RemoveTargetObject("Target_zoom_2");
        }
        UpdateParticles();
    }
    // The base class comes last; name refers into object and is not read after this call.
    TCastleLocation::OnPickableObjectPicked(widget, object);
}

// ---- animation ends ----

void TScreen_31::OnZ1OpenScoverEnd()
{
    // Opening the cover counts as the ch2 click as well, since its hot spot was removed when the
    // cover was clicked.
    m_bCh2Clicked = true;
    PlaySceneAnimation("zoom_1\\z1_click_ch2.xml", nullptr, false);
    // The scissors can be taken only after the cover's animation has ended, so no trace can be cut
    // before that.
    AddTargetObject(kScissors31, kCursorHand);
}

void TScreen_31::OnZ1UScissorsEnd()
{
    // Only the last cut to end finishes the harness, whatever the order of the cuts.
    if (ScissorsBusy())
        return;
    if (TracesCut() == 3)
        RegisterHarness();
    UpdateParticles();
}

// Ends both the beater's and the harness's animation, as either job may be the later one. With
// only one flag set it just refreshes the widgets; with both it shuts zoom 3 for good and opens
// the road to scene 32.
void TScreen_31::OnZ3UseEnd()
{
    if (m_bBeaterUsed && m_bHarnessUsed) {
        RemoveTargetObject("Target_zoom_3");
        CloseZoomWithTail(3);
        AddTargetObject("Target_Screen_32", kCursorZoom);
        Say(Line("A horse is ready to go, let's ride this wagon straight to the castle."));
    }
    UpdateParticles();
}

// ---- hints and pending work ----

bool TScreen_31::ShoeingWork() const
{
    // The first two terms need no item: the leg and the broken shoe are worked with an empty hand.
    // The others count only when their item is in the inventory and the step before it is done, so
    // nails without a fitted horseshoe are not work yet.
    return !m_bZ3LegUpPlayed || !m_bZ3HorseshoeFallPlayed || (HasItem(kHorseshoe) && !m_bHorseshoeUsed) ||
           (HasItem(kNail) && m_bHorseshoeUsed) || (HasItem(kBeater) && m_bNailUsed);
}

bool TScreen_31::HarnessingWork() const
{
    // A harness without the yoke on the horse does not count, matching the order ClickHarnessSpot
    // insists on.
    return (HasItem(kYoke) && !m_bYokeUsed) || (HasItem(kHarness) && m_bYokeUsed);
}

// Everything the horse's zoom still has to do: the way into it is hinted while the yoke or
// the harness waits in the bar, a shod horse or not.
bool TScreen_31::Zoom3Work() const
{
    return ShoeingWork() || HarnessingWork();
}

bool TScreen_31::MakeHint()
{
    // The yoke is hinted at a point of the scene's own, 536, 140; other items keep the point found
    // for them.
    if (HintAtPickable({{"z1_yoke", {536, 140}}}))
        return true;
    if (m_bZoom1) {
        // The cover comes first because the scissors become a hot spot only after it opens.
        if (!m_bSCover1Clicked)
            return HintToWidget("z1_scover1");
        // Finds the lowest uncut trace. With only trace 1 cut, the hint goes to the scissors and
        // its second part to z1_Target_u_scissors2. n stays within 1 to 3, so FlagRow cannot
        // return null here.
        for (int n = 1; n <= 3; ++n)
            if (!*FlagRow(n)) {
                HintToWidget(kScissors31);
                if (THintInterface* hints = Hints())
                    hints->SecondHintToWidgetName(kTracePrefix + std::to_string(n));
                return true;
            }
        return HintToZoomClose();
    }
    // Goods lying in the open stall were already handled by HintAtPickable, so what remains is
    // opening it or leaving.
    if (m_bZoom2)
        return m_iZ2Click < 2 ? HintToWidget("z2_Target_click") : HintToZoomClose();
    if (m_bZoom3) {
        // Shoeing is hinted before harnessing, though the player may do them in either order.
        if (ShoeingWork())
            return HintToWidget("z3_Target_use_beater");
        if (HarnessingWork())
            return HintToWidget("z3_Target_use_harness_yoke");
        return HintToZoomClose();
    }
    if (!m_bLuggageClicked)
        return HintToWidget("Target_luggage");
    // Comes before the zooms, as giving the apple is what opens the way into zoom 3.
    if (HasItem(kApple) && !m_bTastyAppleUsed)
        return HintToWidget("Target_horse");
    // Zoom 1 is finished first, then the stall, then the horse. The road is hinted only when it is
    // open and something is still pending behind it.
    if (!(m_bYokeTaken && m_bSCover1Clicked && TracesCut() == 3 && m_bHarnessTaken))
        HintToWidget("Target_zoom_1");
    else if (m_iZ2Click < 2 || !m_bBeaterTaken || !m_bTastyAppleTaken)
        HintToWidget("Target_zoom_2");
    else if (Zoom3Work())
        HintToWidget("Target_zoom_3");
    else if (m_bBeaterUsed && m_bHarnessUsed && HasPendingBehind(STATE_SCREEN_32))
        HintToWidget("Target_Screen_32");
    else
        HintNothingToDo();
    return false;
}

bool TScreen_31::HasOwnPendingActions()
{
    // Items not in the inventory do not count as work, but the steps that yield items do: the
    // luggage, the cover, the traces, the stall and the broken shoe are pending until done.
    return !m_bLuggageClicked || (HasItem(kApple) && !m_bTastyAppleUsed) || !m_bYokeTaken || !m_bSCover1Clicked ||
           TracesCut() < 3 || (TracesCut() == 3 && !m_bHarnessTaken) || m_iZ2Click < 2 ||
           (m_iZ2Click >= 2 && (!m_bBeaterTaken || !m_bTastyAppleTaken)) || !m_bZ3LegUpPlayed ||
           !m_bZ3HorseshoeFallPlayed || (HasItem(kHorseshoe) && !m_bHorseshoeUsed) ||
           (HasItem(kNail) && m_bHorseshoeUsed && !m_bNailUsed) || (HasItem(kBeater) && m_bNailUsed && !m_bBeaterUsed) ||
           (HasItem(kYoke) && !m_bYokeUsed) || (HasItem(kHarness) && m_bYokeUsed && !m_bHarnessUsed);
}

void TScreen_31::CollectScreens(std::vector<int>& visited)
{
    // Stops the walk when this scene was already visited. The hub called below may lead back here,
    // and without this stop the calls could go round without end.
    if (!Visit(visited))
        return;
    // Scene 32 belongs to the walk only once the wagon is ready, the same condition under which
    // its hot spot is added.
    if (m_bBeaterUsed && m_bHarnessUsed)
        if (THiddenObjectGame* road = SceneObject(STATE_SCREEN_32))
            road->CollectScreens(visited);
    if (THiddenObjectGame* hub = SceneObject(STATE_SCREEN_06))
        hub->CollectScreens(visited);
}

bool TScreen_31::HasPendingActions(std::vector<int>& visited)
{
    if (!Visit(visited))
        return false;
    if (HasOwnPendingActions())
        return true;
    // Only the road ahead is asked, and only when open; unlike CollectScreens, this walk does not
    // go back to the hub.
    THiddenObjectGame* road = m_bBeaterUsed && m_bHarnessUsed ? SceneObject(STATE_SCREEN_32) : nullptr;
    return road && road->HasPendingActions(visited);
}

THiddenObjectGame* NewScreen_31()
{
    // The caller takes ownership of the new scene.
    return new TScreen_31();
}
