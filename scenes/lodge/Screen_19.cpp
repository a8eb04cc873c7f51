// TScreen_19: the upper floor of the lodge. The three zoom chains and the boy advance
// independently; each step sets its flag, and the look follows the flags in
// UpdateSceneParticles on every entry and after every step.
#include "scenes/lodge/Screen_19.h"

#include "game/GameAnim.h"
#include "game/GameApp.h"
#include "game/GameFunctor.h"
#include "game/GameStates.h"
#include "game/ui/UiWidgets.h"
#include "game/ui/ZoomScreenFrame.h"
#include "localisation/LocTable.h"
#include "scenes/Scenes.h"
#include "scenes/lodge/LodgeScenes.h"
#include "studio/hxAnimation.h"

#include <functional>
#include <memory>
#include <string>

namespace {

// Drives a location in which clicks, carried items and cut-scenes move four chains of saved flags
// forward. OnTargetObjectClick offers a click to the exits, the zoom openers and the zoom handlers
// in turn; the handler that knows the name checks the carried item, sets a flag, plays an
// animation and opens the next target. Steps that must wait continue from the end callback of an
// animation or cut-scene. Picked items come back through OnPickableObjectPicked, which sets their
// taken flags and closes finished zooms. The hints and the pending-work tests read the same flags,
// so a new step has to be added there too.
const TSceneInfo kInfo19 = {.number = "19",
                          .stateId = STATE_SCREEN_19,
                          .kind = TSceneKind::Location,
                          .folder = "screen\\Screen_19\\",
                          .outerElement = "Screen_19State",
                          .innerElement = "Screen_19State",
                          .sceneKey = 119,
                          .musicTrack = 1,
                          .ambientTrack = 6};

constexpr const char* kJar = "inventory_jar";
constexpr const char* kWax19 = "inventory_wax";
constexpr const char* kTongs19 = "inventory_tongs";
constexpr const char* kAmberSphere = "inventory_amber_sphere";
constexpr const char* kAmulet = "inventory_lodge_amulet";
constexpr const char* kScissors19 = "inventory_scissors";
constexpr const char* kNoose19 = "inventory_noose";
constexpr const char* kSideRoomKey = "inventory_side_room_key";
constexpr const char* kTapValve = "inventory_tap_valve";
constexpr const char* kBucket19 = "inventory_bucket";
constexpr const char* kFood = "inventory_tasty_food";
constexpr const char* kNooseLoop = "screen\\screen_19\\zoom_3\\z3_loop_noose_rotate.xml";
constexpr const char* kClickDoor19 = "screen\\screen_19\\zoom_3\\z3_click_door.xml";
constexpr const char* kFlamesLine = "Hot flames could melt almost anything.";
constexpr const char* kHotLine = "Ouch! Too hot. Could not take it with my bare hands.";
constexpr const char* kButtonPrefix = "z2_BUTTON_";

std::string ButtonName19(int n)
{
    return kButtonPrefix + std::to_string(n);
}

// The button number after "z2_BUTTON_" up to the first non-digit; 0 outside 1..16 (the name
// comes from a widget: it is checked before it indexes).
int ButtonNumber(const std::string& name)
{
    // The prefix may stand anywhere in the name, and the part after the digits is ignored:
    // z2_BUTTON_12 and z2_BUTTON_12_pushed both give 12.
    const size_t at = name.find(kButtonPrefix);
    if (at == std::string::npos)
        return 0;
    int n = 0;
    size_t digits = 0;
    // At most three digits are read, so n never exceeds 999 and a long row of digits cannot
    // overflow it.
    for (size_t i = at + std::char_traits<char>::length(kButtonPrefix); i < name.size() && digits < 3; ++i, ++digits) {
        if (name[i] < '0' || name[i] > '9')
            break;
        n = n * 10 + (name[i] - '0');
    }
    // z2_BUTTON_17 and a name with no digit after the prefix both end as 0, which ClickButton
    // drops.
    return n >= 1 && n <= TScreen_19::kButtons ? n : 0;
}

const char* Flag19(bool on)
{
    return on ? "1" : "0";
}

} // namespace

TScreen_19::TScreen_19() : TLodgeLocation(kInfo19), m_twirlSkip("s_19Z2_skip", [this] { OnTwirlSkip(); })
{
    SaveBool("m_bZoom1", m_bZoom1);
    SaveBool("m_bZoom2", m_bZoom2);
    SaveBool("m_bZoom3", m_bZoom3);
    SaveWholeNumber("m_fSkipPassedTime", m_fSkipPassedTime);
    // Each flag is paired with the name it is saved under. These names are the keys of existing
    // saves, so renaming one would make an old save lose that step.
    const std::pair<const char*, bool*> flags[] = {
        {"m_bTongsTaken", &m_bTongsTaken},
        {"m_bJarUsed", &m_bJarUsed},
        {"m_bWaxUsed", &m_bWaxUsed},
        {"m_bTongsUsed", &m_bTongsUsed},
        {"m_bTongs2Used", &m_bTongs2Used},
        {"m_bMoltenWaxTaken", &m_bMoltenWaxTaken},
        {"m_bAmberSphereUsed", &m_bAmberSphereUsed},
        {"m_bSalamanderStatuetteTaken", &m_bSalamanderStatuetteTaken},
        {"m_bSSUsed", &m_bSSUsed},
        {"m_bZ2SSUsed", &m_bZ2SSUsed},
        {"m_bLodgeAmuletUsed", &m_bLodgeAmuletUsed},
        {"m_bScissorsUsed", &m_bScissorsUsed},
        {"m_bFishStatuetteTaken", &m_bFishStatuetteTaken},
        {"m_bBookPagesTaken", &m_bBookPagesTaken},
        {"m_bNooseUsed", &m_bNooseUsed},
        {"m_bNooseClicked", &m_bNooseClicked},
        {"m_bSideRoomKeyTaken", &m_bSideRoomKeyTaken},
        {"m_bHookTaken", &m_bHookTaken},
        {"m_bTapValveUsed", &m_bTapValveUsed},
        {"m_bBucketUsed", &m_bBucketUsed},
        {"m_bWaterClicked", &m_bWaterClicked},
        {"m_bWaterBucketTaken", &m_bWaterBucketTaken},
        {"m_bScissorsTaken", &m_bScissorsTaken},
        {"m_bBucketTaken", &m_bBucketTaken},
        {"m_bTrailer1Playing", &m_bTrailer1Playing},
        {"m_bTrailer2Playing", &m_bTrailer2Playing},
        {"m_bTrailer3Playing", &m_bTrailer3Playing},
        {"m_bTrailer1Played", &m_bTrailer1Played},
        {"m_bTrailer2Played", &m_bTrailer2Played},
        {"m_bTrailer3Played", &m_bTrailer3Played},
        {"m_bSideRoomKeyUsed", &m_bSideRoomKeyUsed},
        {"m_bSideRoomKeyClicked", &m_bSideRoomKeyClicked},
    };
    for (const auto& [name, member] : flags)
        SaveBool(name, *member);
    // The saved names count from 0 as the array does, while the button widgets count from 1:
    // m_bPressed index 4 belongs to z2_BUTTON_5.
    for (int i = 0; i < kButtons; ++i)
        SaveBool(Numbered("m_bPressed", i), m_bPressed[i]);

    // The second field is what follows when the animation ends, and null means that nothing waits
    // for it. Steps that depend on a finished animation hang here: the twirl buttons wake after
    // z2_use_SS, the molten wax is handed over after z1_wax_tongs, and the last talk with the boy
    // follows show_boy_after_ss.
    const struct {
        const char* name;
        std::function<void()> end;
    } animations[] = {
        {"show_boy_ss", nullptr},
        {"show_boy_after_ss", [this] { OnBoySecondSightEnd(); }},
        {"zoom_1\\z1_use_jar", nullptr},
        {"zoom_1\\z1_use_inventory_amber_sphere", nullptr},
        {"zoom_1\\z1_use_wax", nullptr},
        {"zoom_1\\z1_wax_tongs", [this] { OnMoltenWaxLifted(); }},
        {"zoom_1\\z1_amber_sphere_tongs", nullptr},
        {"zoom_2\\z2_use_SS", [this] { EnableTwirlButtons(); }},
        {"zoom_2\\z2_use_lodge_amulet", nullptr},
        {"zoom_2\\z2_use_scissors", nullptr},
        {"zoom_2\\z2_panel_open", nullptr},
        {"zoom_3\\z3_loop_noose_rotate", nullptr},
        {"zoom_3\\z3_use_noose", [this] { StartNooseLoop(); }},
        {"zoom_3\\z3_click_noose", nullptr},
        {"zoom_3\\z3_open", nullptr},
        {"zoom_3\\z3_use_side_room_key", [this] { StartNooseLoop(); }},
        {"zoom_3\\z3_use_tap_valve", nullptr},
        {"zoom_3\\z3_use_bucket", nullptr},
        {"zoom_3\\z3_click_water", nullptr},
    };
    for (const auto& a : animations) {
        const std::string path = a.name;
        // The zoom folder belongs to the file path but not to the name used by PlaySavedAnimation.
        // From zoom_1\z1_use_jar the name becomes z1_use_jar, while show_boy_ss has no backslash
        // and is taken whole. Two animations in different folders must therefore not share a last
        // part; the z1_, z2_ and z3_ prefixes keep them apart.
        const size_t slash = path.rfind('\\');
        SaveAnimationFile(slash == std::string::npos ? path : path.substr(slash + 1),
                          "screen\\screen_19\\" + path + ".xml", true, a.end);
    }

    DefineZoom(1, m_bZoom1, 126, 413);
    DefineZoom(2, m_bZoom2, 879, 476);
    DefineZoom(3, m_bZoom3, 381, 342);
    // The numbers 1 to 3 are the same k that StartTrailer takes, and its table of end methods is
    // in this order too.
    m_pTrailer1 = CreateTrailer("screen\\Trailer_19_Boy_Hello_1", 1);
    m_pTrailer2 = CreateTrailer("screen\\Trailer_19_Boy_Food_2", 2);
    m_pTrailer3 = CreateTrailer("screen\\Trailer_19_Boy_Talk_3", 3);

    DealsIn(kWax19, "Wax");
    DealsIn(kJar, "Jar");
    DealsIn(kTongs19, "Tongs");
    DealsIn(kAmberSphere, "Amber Sphere");
    DealsIn(kFood, "Tasty Food");
    DealsIn(kAmulet, "Lodge Amulet");
    DealsIn(kScissors19, "Scissors");
    DealsIn(kNoose19, "Noose");
    DealsIn(kSideRoomKey, "Side Room Key");
    DealsIn(kTapValve, "Tap Valve");
    DealsIn(kBucket19, "Bucket");
}

// ---- entering and leaving ----

void TScreen_19::RegisterObjects()
{
    // These targets exist from the start; the later ones, such as z1_Target_use_wax, are added by
    // the step that opens them. z3_Target_click_noose and z3_Target_use_tap_valve are the mixed
    // case: they are registered here, but UpdateSceneParticles makes them ignore the mouse until
    // their turn comes.
    static const std::pair<const char*, int> kHotSpots[] = {
        {"Target_Back", kCursorBack},
        {"Target_zoom_1", kCursorZoom},
        {"Target_zoom_2", kCursorZoom},
        {"Target_zoom_3", kCursorZoom},
        {"z1_Target_USE", kCursorUse},
        {"z2_Target_use_SS", kCursorUse},
        {"z3_Target_use_noose", kCursorUse},
        {"z3_Target_click_noose", kCursorHand},
        {"z3_Target_use_side_room_key", kCursorUse},
        {"z3_Target_use_tap_valve", kCursorUse},
        {"Target_use_SS", kCursorUse},
        {"Target_Boy", kCursorUse},
        {"Target_code_5_info", kCursorArrow},
    };
    for (const auto& [name, kind] : kHotSpots)
        AddTargetObject(name, kind);
    // Tongs and scissors lie open from the beginning. The other items are added when a step
    // uncovers them.
    AddPickableObject("z1_tongs", kTongs19, LocGetInventory("Tongs"), "z1_Particle_tongs", true, false);
    AddPickableObject("z2_scissors", kScissors19, LocGetInventory("Scissors"), "", true, false);
}

void TScreen_19::RestoreScene()
{
    // None of these loops is among the saved animations of the constructor, so they are started
    // afresh here.
    for (const char* loop : {"zoom_1\\z1_loop_fire.xml", "zoom_2\\z2_loop_SS.xml", "loop_after_start.xml",
                             "loop_Boy_idle.xml", "loop_SS.xml"})
        GameAnim::Play(std::string("screen\\screen_19\\") + loop, nullptr, true);
}

void TScreen_19::OnSceneEnterComplete()
{
    AddJournalTask("task_loc_19_Knights_code_5");
    // A cut-scene broken off by leaving or by a restart plays again from its beginning.
    const bool started[] = {m_bTrailer1Playing, m_bTrailer2Playing, m_bTrailer3Playing};
    // A Playing flag is set at the start of a cut-scene and stays set after its end, so it really
    // means "started". Together the pairs give three cases: neither flag is not begun, Playing
    // alone is broken off, both is finished.
    const bool played[] = {m_bTrailer1Played, m_bTrailer2Played, m_bTrailer3Played};
    for (int k = 1; k <= 3; ++k)
        if (started[k - 1] && !played[k - 1]) {
            // One cut-scene at a time: the loop stops at the first that was broken off.
            StartTrailer(k);
            break;
        }
}

void TScreen_19::SaveState()
{
    // With the panel zoom open, the time counted so far has to be brought into the member before
    // the base call, or the save would hold the value from the last opening.
    if (m_bZoom2)
        m_fSkipPassedTime = TLodgeSkip::Spent(this, m_fSkipPassedTime);
    TLodgeLocation::SaveState();
}

void TScreen_19::ShowZoom(int k, bool open, bool animated)
{
    // An animated request during the frame's own movement is dropped before anything changes, so
    // the skip count below is not begun or ended for a zoom that did not actually switch.
    if (animated && IsZoomFrameBusy(k))
        return;
    TLodgeLocation::ShowZoom(k, open, animated);
    if (k != 2)
        return;
    // The value End returns is kept for the next opening, when Begin goes on from it. The count
    // restarts only between the use of the lens and the solved pattern; before that the buttons
    // are dead, and afterwards there is nothing to skip.
    if (!open)
        m_fSkipPassedTime = TLodgeSkip::End();
    else if (m_bZ2SSUsed && !IsTwirlPatternSet())
        m_twirlSkip.Begin(m_fSkipPassedTime, TwirlText());
}

bool TScreen_19::IsSecondSightAvailable()
{
    // Inside the panel zoom the lens has its own single use, apart from the one on the boy.
    if (m_bZoom2)
        return !m_bZ2SSUsed;
    // On the floor itself the lens works with no zoom open, and only from the end of the food
    // scene until it has been used on the boy.
    return OpenZoom() == 0 && m_bTrailer2Played && !m_bSSUsed;
}

// ---- the twirl panel ----

std::string TScreen_19::TwirlText() const
{
    return LOC_GET_STRING("I need to press twirls in right order...");
}

bool TScreen_19::IsTwirlPatternSet() const
{
    // All buttons are compared, the unpressed ones too, so one press too many fails as surely as
    // one too few. No order of presses is recorded; only the final set counts.
    for (int i = 0; i < kButtons; ++i)
        if (m_bPressed[i] != kTwirlPattern[i])
            return false;
    return true;
}

void TScreen_19::EnableTwirlButtons()
{
    // Each button consists of two widgets, the raised one and the pushed one, and both become
    // targets. UpdateSceneParticles then lets just one of the pair take clicks at a time.
    for (int n = 1; n <= kButtons; ++n) {
        AddTargetObject(ButtonName19(n), kCursorUse);
        AddTargetObject(ButtonName19(n) + "_pushed", kCursorUse);
    }
    m_twirlSkip.Begin(m_fSkipPassedTime, TwirlText());
}

void TScreen_19::ClickButton(int n)
{
    // The number comes from a widget name and is 0 when unreadable; without this test n - 1 would
    // reach outside the array.
    if (n < 1 || n > kButtons)
        return;
    PlaySound("SE_s19z2_button");
    // A second click takes a press back, so the player can correct a wrong button without starting
    // over.
    m_bPressed[n - 1] = !m_bPressed[n - 1];
    if (IsTwirlPatternSet())
        OpenTwirlPanel();
    UpdateParticles();
}

void TScreen_19::OpenTwirlPanel()
{
    // After a winning click this changes nothing, but a skip arrives with some other set pressed.
    // No separate flag records the open panel: the saved pattern itself is that record, and the
    // look and the hints read it through IsTwirlPatternSet.
    for (int i = 0; i < kButtons; ++i)
        m_bPressed[i] = kTwirlPattern[i];
    // The buttons have to go for good. One more toggle would break the pattern, and the panel
    // would count as closed again.
    for (int n = 1; n <= kButtons; ++n) {
        RemoveTargetObject(ButtonName19(n));
        RemoveTargetObject(ButtonName19(n) + "_pushed");
    }
    PlaySound("SE_s19z2_panelopen");
    PlaySavedAnimation("z2_panel_open");
    AddTargetObject("z2_Target_use_lodge_medallion", kCursorUse);
    AddJournalTask("task_loc_19_z2_SS_buttons");
    // The count ends here for both ways in, the winning click and the skip.
    TLodgeSkip::End();
    UpdateParticles();
}

void TScreen_19::OnTwirlSkip()
{
    OpenTwirlPanel();
}

// ---- the boy ----

void TScreen_19::StartTrailer(int k)
{
    // The table is read at k - 1, so the range test below must come before its use. The chosen
    // method pointer is copied into the callback, which calls it on this scene when the cut-scene
    // is over.
    static void (TScreen_19::*const kEnds[])() = {&TScreen_19::OnTrailer1End, &TScreen_19::OnTrailer2End,
                                                  &TScreen_19::OnTrailer3End};
    if (k < 1 || k > 3)
        return;
    StartCutScene(Trailer(k), [this, end = kEnds[k - 1]] { (this->*end)(); }, kKeepMusic);
}

void TScreen_19::OnTrailer1End()
{
    m_bTrailer1Played = true;
    ShowHud();
}

void TScreen_19::OnTrailer2End()
{
    m_bTrailer2Played = true;
    ShowHud();
    GameApp* app = App();
    // Without the application object the flag is still set, and only the found window and the new
    // item are left out.
    if (app) {
        const std::string name = LocGetInventory("Monk Candlestick");
        // Show gets a bare pointer, so the functor is kept in a member that outlives this call; a
        // local owner would destroy it before the window could call it. It carries on the chain
        // with the show_boy_ss animation.
        m_foundContinuation.reset(MakeFunctor([this](hxCallbackArgs*) { PlayShowBoySecondSight(); }));
        app->FoundWindow().Show({{"inventory_monk_candlestick", name}}, m_foundContinuation.get());
        app->Inventory().AddItem(name, "inventory_monk_candlestick", nullptr, false, false);
    }
    UpdateParticles();
}

void TScreen_19::PlayShowBoySecondSight()
{
    PlaySavedAnimation("show_boy_ss");
}

void TScreen_19::OnBoySecondSightEnd()
{
    // The flag goes up before the cut-scene starts, so that OnSceneEnterComplete can find the
    // scene if the player leaves in the middle. The first two cut-scenes get their flags in
    // OnTargetObjectClick in the same way.
    m_bTrailer3Playing = true;
    StartTrailer(3);
}

void TScreen_19::OnTrailer3End()
{
    m_bTrailer3Played = true;
    ShowHud();
    // The bucket is offered only now, at the end of the last talk; BoyHasWork stays true until it
    // is taken.
    AddPickableObject("bucket", kBucket19, LocGetInventory("Bucket"), "Particle_bucket", true, false);
    UpdateParticles();
}

// ---- zoom chains ----

void TScreen_19::AfterTongsUse()
{
    ReleaseAfterUse(kTongsUses);
}

void TScreen_19::OnMoltenWaxLifted()
{
    // The wax is never left lying for a click. It is registered as an item first because
    // PickObject works by that name, and is then picked at once.
    AddPickableObject("z1_molten_wax", "inventory_molten_wax", LocGetInventory("Molten Wax"), "z1_Particle_molten_wax",
                      true, false);
    PickObject("z1_molten_wax");
}

void TScreen_19::StartNooseLoop()
{
    // ClickSideRoom looks the loop up by this same path when it stops it.
    GameAnim::Play(kNooseLoop, nullptr, true);
}

bool TScreen_19::ClickFireplace(const std::string& name, const std::string& carried)
{
    if (name == "z1_Target_USE") {
        // One target serves two chains: the jar opens z1_Target_use_wax, and the amber sphere
        // opens z1_Target_HOT2. Both uses are tried inside the conditions themselves, so the
        // remark about the wax is reached only when neither took the carried item.
        if (carried.empty()) {
            Say(Line(kFlamesLine));
        } else if (UseOpening(*this,
                              {"z1_Target_USE", kJar, "SE_s19z1_insert20", "z1_use_jar", &m_bJarUsed, "", "", false},
                              name, "z1_Target_use_wax") ||
                   UseOpening(*this,
                              {"z1_Target_USE", kAmberSphere, "SE_s19z1_wax2", "z1_use_inventory_amber_sphere",
                               &m_bAmberSphereUsed},
                              name, "z1_Target_HOT2")) {
            // the jar, or the amber sphere at any time
        } else if (carried == kWax19 && !m_bJarUsed) {
            Say(Line("Too small pieces of wax - it would be better to put a jar here if I want to melt them."));
            KeepCarriedItem(); // the line is the answer
        }
    } else if (name == "z1_Target_use_wax") {
        if (carried.empty())
            Say(Line(kFlamesLine));
        else
            UseOpening(*this, {"z1_Target_use_wax", kWax19, "SE_s19z1_wax", "z1_use_wax", &m_bWaxUsed}, name,
                       "z1_Target_HOT");
    } else if (name == "z1_Target_HOT" || name == "z1_Target_HOT2") {
        // The two hot targets share this branch and differ in flag, animation and reward. Only the
        // tongs get anything out; another carried item passes without an answer.
        const bool sphere = name == "z1_Target_HOT2";
        if (carried.empty()) {
            Say(Line(kHotLine));
        } else if (carried == kTongs19) {
            PlaySound("SE_s19z1_insert20");
            (sphere ? m_bTongs2Used : m_bTongsUsed) = true;
            // The wax animation hands over its item from the end callback, OnMoltenWaxLifted. The
            // sphere animation has no callback, so the statuette is added further down, right
            // after the animation is started.
            PlaySavedAnimation(sphere ? "z1_amber_sphere_tongs" : "z1_wax_tongs");
            AfterTongsUse();
            RemoveTargetObject(name);
            // The shared target comes back for the chain that is still open: once the wax is out,
            // the amber sphere can still go in, and the other way round.
            AddTargetObject("z1_Target_USE", kCursorUse);
            UpdateParticles();
            if (sphere) {
                AddPickableObject("z1_salamander_statuette", "inventory_salamander_statuette",
                                  LocGetInventory("Salamander Statuette"), "z1_Particle_salamander_statuette", true,
                                  false);
                UpdateParticles();
            }
        }
    } else {
        return false;
    }
    // True means that the name belongs to the fireplace, even if the carried item did nothing.
    // Only an unknown name returns false and lets the caller try the side room.
    return true;
}

bool TScreen_19::ClickPanel(const std::string& name, const std::string& carried)
{
    // The raised and the pushed widget both carry this prefix, so a click on either toggles the
    // same button.
    if (name.find(kButtonPrefix) != std::string::npos) {
        ClickButton(ButtonNumber(name));
    } else if (name == "z2_Target_use_SS") {
        // Only the Lens result moves the chain on; with another result the target stays and can be
        // clicked again.
        if (ClickSecondSight() == TLensClick::Lens) {
            m_bZ2SSUsed = true;
            Say(Line("Only some buttons were glowing... What if I push them?"));
            RemoveTargetObject(name);
            AddJournalTask("task_loc_19_z2_SS_buttons");
            PlaySound("SE_use_ss_2nd");
            LetGoOfCarriedItem();
            // The buttons are not targets yet: EnableTwirlButtons adds them when this animation
            // ends.
            PlaySavedAnimation("z2_use_SS");
            UpdateParticles();
        }
    } else if (name == "z2_Target_use_lodge_medallion") {
        if (carried.empty()) {
            Say(Line("Hmm... a deepening for some kind of amulet. I think I've seen this sign before..."));
        } else {
            UseOpening(*this,
                       {"z2_Target_use_lodge_medallion", kAmulet, "SE_s19z2_lodgeamulet", "z2_use_lodge_amulet",
                        &m_bLodgeAmuletUsed},
                       name, "z2_Target_use_scissors");
        }
    } else if (name == "z2_Target_use_scissors") {
        if (carried.empty()) {
            Say(Line("A string is too firmly tied and sealed. It should be cut to open the scroll."));
        } else if (carried == kScissors19) {
            PlaySavedAnimation("z2_use_scissors");
            m_bScissorsUsed = true;
            PlaySound("SE_s19z2_scissors");
            ReleaseAfterUse(kScissorsUses);
            RemoveTargetObject(name);
            // Only the fish is offered at first. The book pages follow in OnPickableObjectPicked
            // once the fish is gone.
            AddPickableObject("z2_fish_statuette", "inventory_fish_statuette", LocGetInventory("Fish Statuette"), "",
                              true, false);
            UpdateParticles();
        }
    } else if (name == "z2_letters_code_6") {
        Say(Line("This notes with runes look important, I'd better note them."));
    } else {
        return false;
    }
    return true;
}

bool TScreen_19::ClickSideRoom(const std::string& name, const std::string& carried)
{
    if (name == "z3_Target_use_noose") {
        if (carried.empty()) {
            Say(Line("Hmm... Door locked with key on other side, only ventlight is open. I'd better find a way to hook on and take that key, but it is behind a glass which I don't want to break."));
            GameAnim::Play(kClickDoor19, nullptr, false);
            PlaySound("SE_s19z3_doortry");
        } else if (carried == kNoose19) {
            PlaySound("SE_s19z3_usenoose");
            m_bNooseUsed = true;
            PlaySavedAnimation("z3_use_noose");
            LetGoOfCarriedItem(); // the noose goes back to the inventory: scene 15 needs it
            RemoveTargetObject(name);
            // No new target is needed: with m_bNooseUsed set, this refresh makes
            // z3_Target_click_noose accept the mouse.
            UpdateParticles();
        }
    } else if (name == "z3_Target_click_noose") {
        PlaySound("SE_s19z3_clicknoose");
        m_bNooseClicked = true;
        AddPickableObject("z3_side_room_key", kSideRoomKey, LocGetInventory("Side Room Key"),
                          "z3_Particle_side_room_key", true, false);
        // The endless loop is stopped before the pulling animation starts, so that the two do not
        // run together. The lookup may find nothing, hence the test.
        if (hxAnimation* loop = ui::Animation(kNooseLoop))
            loop->Stop();
        PlaySavedAnimation("z3_click_noose");
        RemoveTargetObject(name);
        UpdateParticles();
    } else if (name == "z3_Target_use_side_room_key") {
        // One target takes two steps. The key is used on it first, which sets m_bSideRoomKeyUsed
        // and leaves the target in place; the next click with an empty hand then opens the door.
        // Before the key is used, an empty hand only gets the remark about the lock.
        if (carried.empty() && !m_bSideRoomKeyUsed) {
            Say(Line("No lock could be opened without a right key."));
            GameAnim::Play(kClickDoor19, nullptr, false);
        } else if (carried.empty()) {
            PlaySound("SE_s19z3_dooropen");
            m_bSideRoomKeyClicked = true;
            PlaySavedAnimation("z3_open");
            RemoveTargetObject(name);
            AddPickableObject("z3_hook", "inventory_hook", LocGetInventory("Hook"), "z3_Particle_hook", true, false);
            UpdateParticles();
        } else {
            UseOpening(*this,
                       {"z3_Target_use_side_room_key", kSideRoomKey, "SE_s19z3_insert25", "z3_use_side_room_key",
                        &m_bSideRoomKeyUsed, "", "", false},
                       name, nullptr);
        }
    } else if (name == "z3_Target_use_tap_valve") {
        // Valve and bucket may come in either order, and the target stays until both are in. With
        // an empty hand the remark names what is lacking: both, the bucket, or the valve.
        if (carried.empty()) {
            if (!m_bTapValveUsed && !m_bBucketUsed) {
                Say(Line("How could I pour water if there is no valve and bucket?"));
            } else if (m_bTapValveUsed && !m_bBucketUsed) {
                PlaySound("SE_s19z3_water");
                Say(Line("And where am I supposed to pour water? Here is no bucket."));
                // The water runs here as in the real filling, but no flag is set, so the chain
                // does not advance.
                PlaySavedAnimation("z3_click_water");
            } else if (!m_bTapValveUsed) {
                Say(Line("How could I pour water if there is no valve?"));
            }
        } else if (carried == kTapValve) {
            PlaySound("SE_s19z3_insert25");
            m_bTapValveUsed = true;
            PlaySavedAnimation("z3_use_tap_valve");
            ConsumeCarriedItem(kTapValve);
            UpdateParticles();
            // Whichever part comes second removes the target. If the bucket was first, this is the
            // place; if the valve was first, the matching test in the bucket branch does it.
            if (m_bBucketUsed)
                RemoveTargetObject(name);
        } else if (carried == kBucket19) {
            m_bBucketUsed = true;
            PlaySavedAnimation("z3_use_bucket");
            ConsumeCarriedItem(kBucket19);
            UpdateParticles();
            // The target is added even when the valve is still lacking. Until then tapReady is
            // false in UpdateSceneParticles, and the target ignores the mouse.
            AddTargetObject("z3_Target_click_water", kCursorUse);
            if (m_bTapValveUsed)
                RemoveTargetObject(name);
        }
    } else if (name == "z3_Target_click_water") {
        m_bWaterClicked = true;
        PlaySavedAnimation("z3_click_water");
        RemoveTargetObject(name);
        AddPickableObject("z3_water_bucket", "inventory_water_bucket", LocGetInventory("Water Bucket"), "", true,
                          false);
        PlaySound("SE_s19z3_pour");
        UpdateParticles();
    } else {
        return false;
    }
    return true;
}

void TScreen_19::OnTargetObjectClick(hxWidget* widget)
{
    if (!widget)
        return;
    const std::string name = widget->GetName();
    const std::string carried = CarriedItem();
    static const std::vector<TExit> kExits = {{"Target_Back", STATE_SCREEN_18, "", false, true}};
    // The calls run from left to right and stop at the first that claims the click.
    if (ClickExits(kExits, name) || ClickZoomOpener(name) || ClickPanel(name, carried))
        return;
    if (name == "Target_code_5_info") {
        Say(Line("This knights look almost exactly as knights on columns downstairs if they were not broken."));
    } else if (name == "Target_Boy") {
        // The flag is not cleared after the first meeting, so only the first click starts it.
        // Later clicks reach the remark about hunger or the gift of food.
        if (!m_bTrailer1Playing) {
            m_bTrailer1Playing = true;
            StartTrailer(1);
        } else if (carried.empty()) {
            Say(Line("This poor boy is so hard working and hungry. I'd better bring him some food."));
        } else if (carried == kFood) {
            m_bTrailer2Playing = true;
            StartTrailer(2);
            ConsumeCarriedItem(kFood);
        }
    } else if (name == "Target_use_SS") {
        if (ClickSecondSight() == TLensClick::Lens) {
            m_bSSUsed = true;
            PlaySound("SE_use_ss_2nd");
            LetGoOfCarriedItem();
            // The end of this animation calls OnBoySecondSightEnd, which starts the third
            // cut-scene.
            PlaySavedAnimation("show_boy_after_ss");
            UpdateParticles();
        }
    } else if (!ClickFireplace(name, carried)) {
        // The last handler in the row: its result is not needed, since a name it does not know has
        // nowhere left to go.
        ClickSideRoom(name, carried);
    }
}

void TScreen_19::OnPickableObjectPicked(hxWidget* widget, TPickableObject& object)
{
    const std::string& name = object.widgetName;
    // The zoom is finished when both its rewards are taken, in either order. Each pick therefore
    // looks at the flag of the other item: if the statuette is already taken, the molten wax
    // closes the zoom.
    const bool zoom1Done = (name == "z1_molten_wax" && m_bSalamanderStatuetteTaken) ||
                           (name == "z1_salamander_statuette" && m_bMoltenWaxTaken);
    if (name == "z1_tongs") {
        m_bTongsTaken = true;
    } else if (name == "z1_molten_wax") {
        m_bMoltenWaxTaken = true;
    } else if (name == "z1_salamander_statuette") {
        m_bSalamanderStatuetteTaken = true;
    } else if (name == "z2_scissors") {
        m_bScissorsTaken = true;
    } else if (name == "z2_fish_statuette") {
        m_bFishStatuetteTaken = true;
    } else if (name == "z2_book_pages_1") {
        m_bBookPagesTaken = true;
        AddJournalTask("task_loc_19_z2_code_6_stonebox");
        Say(Line("I think this is torn pages from 'Phantom train' book..."));
    } else if (name == "z3_side_room_key") {
        m_bSideRoomKeyTaken = true;
    } else if (name == "z3_hook") {
        m_bHookTaken = true;
    } else if (name == "z3_water_bucket") {
        // The water bucket ends the side-room chain, so the zoom is closed and its opener on the
        // floor is removed too.
        CloseZoomWithTail(3);
        RemoveTargetObject("Target_zoom_3");
        m_bWaterBucketTaken = true;
    } else if (name == "bucket") {
        m_bBucketTaken = true;
    }
    if (zoom1Done) {
        CloseZoomWithTail(1);
        RemoveTargetObject("Target_zoom_1");
    }
    UpdateParticles();
    TLodgeLocation::OnPickableObjectPicked(widget, object);
    // The pages become an item only after the base has dealt with the picked fish, and the letters
    // become clickable with them. The extra refresh is needed because the one above ran before
    // they were added.
    if (name == "z2_fish_statuette") {
        AddPickableObject("z2_book_pages_1", "inventory_book_pages_1", LocGetInventory("Book Pages"),
                          "z2_Particle_book_pages_1", true, false);
        AddTargetObject("z2_letters_code_6", kCursorUse);
        UpdateParticles();
    }
}

// ---- the look ----

void TScreen_19::UpdateSceneParticles()
{
    // The particle marks are a help for difficulty 1; at other levels the lines below switch them
    // off.
    const bool easy = Difficulty() == 1;
    const bool pattern = IsTwirlPatternSet();
    SetWidgetVisible("Particle_zoom_1", easy);
    SetWidgetVisible("Particle_zoom_2", easy);
    SetWidgetVisible("Particle_Boy", easy && !m_bTrailer2Played);
    SetWidgetVisible("Particle_SS_loc", easy && m_bTrailer2Played && !m_bSSUsed);
    // The bucket's mark is only ever hidden here, not shown, so this method does not light it up
    // before the bucket is on offer.
    if (!easy || !m_bTrailer3Played)
        SetWidgetVisible("Particle_bucket", false);
    SetWidgetVisible("z2_Particle_use_lodge_medallion", easy && m_bZoom2 && pattern);

    const bool nooseHanging = m_bNooseUsed && !m_bNooseClicked;
    const bool tapReady = m_bTapValveUsed && m_bBucketUsed;
    // Most rows follow one pattern: visible from the step that uncovers a thing until the step
    // that removes it. The jar shows after m_bJarUsed and gives way to the molten wax at
    // m_bWaxUsed. In the IgnoreMouseClicks rows the sense is reversed: true makes the target deaf.
    const struct {
        const char* widget;
        const char* property;
        bool on;
    } look[] = {
        {"Target_use_SS", "Visible", m_bTrailer2Played && !m_bSSUsed},
        {"Target_Boy", "Visible", !m_bTrailer2Played},
        {"z3_Target_click_noose", "IgnoreMouseClicks", !nooseHanging},
        {"z3_Target_use_noose", "IgnoreMouseClicks", m_bNooseUsed},
        {"z3_Target_click_water", "IgnoreMouseClicks", !tapReady},
        {"z3_Target_use_tap_valve", "IgnoreMouseClicks", !m_bSideRoomKeyClicked || tapReady},
        {"rope", "Visible", nooseHanging},
        {"side_room_key", "Visible", m_bNooseClicked && !m_bSideRoomKeyTaken},
        {"door-open", "Visible", m_bSideRoomKeyClicked},
        {"scissors", "Visible", !m_bScissorsTaken},
        {"panel", "Visible", !pattern},
        {"panel_up", "Visible", pattern},
        {"panel_open", "Visible", !m_bLodgeAmuletUsed},
        {"scroll", "Visible", !m_bScissorsUsed},
        {"fish_statuette", "Visible", m_bScissorsUsed && !m_bFishStatuetteTaken},
        {"book_pages_1", "Visible", m_bScissorsUsed && !m_bBookPagesTaken},
        {"code_paper", "Visible", m_bScissorsUsed},
        {"tongs", "Visible", !m_bTongsTaken},
        {"jar", "Visible", m_bJarUsed && !m_bWaxUsed},
        {"molten_wax", "Visible", m_bWaxUsed && !m_bMoltenWaxTaken},
        {"use_salamander_statuette", "Visible", m_bAmberSphereUsed && !m_bTongs2Used},
        {"salamander_statuette", "Visible", m_bTongs2Used && !m_bSalamanderStatuetteTaken},
        {"z2_Target_use_SS", "IgnoreMouseClicks", m_bZ2SSUsed},
        {"z2_Target_use_lodge_medallion", "IgnoreMouseClicks", m_bLodgeAmuletUsed},
        {"z2_Target_use_scissors", "IgnoreMouseClicks", m_bScissorsUsed},
    };
    // Every row is written on each call, so the result depends on the flags alone, and a loaded
    // game looks the same as one played to that point.
    for (const auto& l : look)
        SetWidgetProperty(l.widget, l.property, Flag19(l.on));
    if (m_bTrailer3Played)
        SetWidgetVisible("Boy_idle", false);
    else if (m_bScissorsUsed)
        SetWidgetVisible("Boy_idle", true);
    // One widget of each pair is drawn and clickable, the other is colourless and deaf. With
    // button 5 pressed, z2_BUTTON_5 gets colour 0 and z2_BUTTON_5_pushed gets the text colour and
    // the clicks.
    for (int n = 1; n <= kButtons; ++n) {
        const bool pressed = m_bPressed[n - 1];
        SetWidgetProperty(ButtonName19(n), "Color", pressed ? "0" : kTextColour);
        SetWidgetProperty(ButtonName19(n), "IgnoreMouseClicks", Flag19(pressed));
        SetWidgetProperty(ButtonName19(n) + "_pushed", "Color", pressed ? kTextColour : "0");
        SetWidgetProperty(ButtonName19(n) + "_pushed", "IgnoreMouseClicks", Flag19(!pressed));
    }
    // The list names the eight items that are added during play, each with its particle where it
    // has one. An item added by a new step belongs here as well.
    HideItemsNotLaidOut(*this, {{"z1_molten_wax", "z1_Particle_molten_wax"},
                                {"z1_salamander_statuette", "z1_Particle_salamander_statuette"},
                                {"z2_fish_statuette", ""},
                                {"z2_book_pages_1", "z2_Particle_book_pages_1"},
                                {"z3_side_room_key", "z3_Particle_side_room_key"},
                                {"z3_hook", "z3_Particle_hook"},
                                {"z3_water_bucket", ""},
                                {"bucket", "Particle_bucket"}});
}

// ---- hints and pending work ----

bool TScreen_19::FireplaceHasWork() const
{
    // A step counts only if it can be done now: its forerunner is done and the needed item is in
    // the inventory. A used jar with no wax in hand is therefore not work. The molten wax has no
    // term because the end of its animation picks it up.
    return !m_bTongsTaken || (!m_bJarUsed && HasItem(kJar)) || (m_bJarUsed && !m_bWaxUsed && HasItem(kWax19)) ||
           (m_bWaxUsed && !m_bTongsUsed && HasItem(kTongs19)) || (!m_bAmberSphereUsed && HasItem(kAmberSphere)) ||
           (m_bAmberSphereUsed && !m_bTongs2Used && HasItem(kTongs19)) ||
           (m_bTongs2Used && !m_bSalamanderStatuetteTaken);
}

bool TScreen_19::PanelHasWork() const
{
    // The lens and the buttons need no inventory item, so the panel counts as work from the start
    // until the pattern is set.
    return !m_bScissorsTaken || !m_bZ2SSUsed || !IsTwirlPatternSet() ||
           (!m_bLodgeAmuletUsed && HasItem(kAmulet)) ||
           (m_bLodgeAmuletUsed && !m_bScissorsUsed && HasItem(kScissors19)) ||
           (m_bScissorsUsed && !m_bFishStatuetteTaken) || (m_bFishStatuetteTaken && !m_bBookPagesTaken);
}

bool TScreen_19::SideRoomHasWork() const
{
    // The terms follow the chain in order, each joining a finished step with the next one. Waiting
    // items such as the key, hook and water bucket count until they are taken.
    return (!m_bNooseUsed && HasItem(kNoose19)) || (m_bNooseUsed && !m_bNooseClicked) ||
           (m_bNooseClicked && !m_bSideRoomKeyTaken) ||
           (m_bSideRoomKeyTaken && !m_bSideRoomKeyUsed && HasItem(kSideRoomKey)) ||
           (m_bSideRoomKeyUsed && !m_bSideRoomKeyClicked) || (m_bSideRoomKeyClicked && !m_bHookTaken) ||
           (m_bSideRoomKeyClicked && !m_bTapValveUsed && HasItem(kTapValve)) ||
           (m_bTapValveUsed && !m_bBucketUsed && HasItem(kBucket19)) ||
           (m_bTapValveUsed && m_bBucketUsed && !m_bWaterClicked) || (m_bWaterClicked && !m_bWaterBucketTaken);
}

bool TScreen_19::BoyHasWork() const
{
    // The first term means that the boy has not been spoken to yet, as the Playing flags stay set
    // once a cut-scene has started.
    return !m_bTrailer1Playing || (m_bTrailer1Played && !m_bTrailer2Playing && HasItem(kFood)) ||
           (m_bTrailer2Played && !m_bSSUsed) || (m_bSSUsed && !m_bBucketTaken);
}

bool TScreen_19::MakeHint()
{
    // Items on offer come first. The bare "return true" lines below stand for such items still
    // waiting: they end the search, so that the hint does not go on to later steps or to closing
    // the zoom.
    if (HintAtPickableObject())
        return true;
    if (m_bZoom1) {
        if (!m_bTongsTaken)
            return true;
        if (!m_bJarUsed && HasItem(kJar))
            return HintToWidget("z1_Target_USE");
        if (m_bJarUsed && !m_bWaxUsed && HasItem(kWax19))
            return HintToWidget("z1_Target_use_wax");
        if (m_bWaxUsed && !m_bTongsUsed && HasItem(kTongs19))
            return HintToWidget("z1_Target_HOT");
        if (m_bTongsUsed && !m_bAmberSphereUsed && HasItem(kAmberSphere))
            return HintToWidget("z1_Target_USE");
        if (m_bAmberSphereUsed && !m_bTongs2Used && HasItem(kTongs19))
            return HintToWidget("z1_Target_HOT2");
        if (m_bTongs2Used && !m_bSalamanderStatuetteTaken)
            return true;
        // Nothing in this zoom can be done with what the player has, so the hint points to the way
        // out. The other two zooms end alike.
        return HintToZoomClose();
    }
    if (m_bZoom2) {
        if (!m_bScissorsTaken)
            return true;
        if (!m_bZ2SSUsed) {
            // Two places are shown: the lens to take up and then the spot to use it on. The
            // interface for the second may be absent, in which case the first still stands.
            HintToWidget(kLensWidget);
            if (THintInterface* hints = Hints())
                hints->SecondHintToWidgetName("z2_Target_use_SS");
            return true;
        }
        if (!IsTwirlPatternSet()) {
            // The pattern itself is not given away; the player gets the sentence, and false is
            // returned.
            Say(TwirlText());
            return false;
        }
        if (!m_bLodgeAmuletUsed && HasItem(kAmulet))
            return HintToWidget("z2_Target_use_lodge_medallion");
        if (m_bLodgeAmuletUsed && !m_bScissorsUsed && HasItem(kScissors19))
            return HintToWidget("z2_Target_use_scissors");
        if (m_bScissorsUsed && !m_bFishStatuetteTaken)
            return HintToWidget("z2_fish_statuette");
        if (m_bFishStatuetteTaken && !m_bBookPagesTaken)
            return HintToWidget("z2_book_pages_1");
        return HintToZoomClose();
    }
    if (m_bZoom3) {
        if (!m_bNooseUsed && HasItem(kNoose19))
            return HintToWidget("z3_Target_use_noose");
        if (m_bNooseUsed && !m_bNooseClicked)
            return HintToWidget("z3_Target_click_noose");
        if (m_bNooseClicked && !m_bSideRoomKeyTaken)
            return true;
        if ((m_bSideRoomKeyTaken && !m_bSideRoomKeyUsed && HasItem(kSideRoomKey)) ||
            (m_bSideRoomKeyUsed && !m_bSideRoomKeyClicked))
            return HintToWidget("z3_Target_use_side_room_key");
        if (m_bSideRoomKeyClicked && !m_bHookTaken)
            return true;
        if ((m_bSideRoomKeyClicked && !m_bTapValveUsed && HasItem(kTapValve)) ||
            (m_bTapValveUsed && !m_bBucketUsed && HasItem(kBucket19)))
            return HintToWidget("z3_Target_use_tap_valve");
        if (m_bTapValveUsed && m_bBucketUsed && !m_bWaterClicked)
            return HintToWidget("z3_Target_click_water");
        if (m_bWaterClicked && !m_bWaterBucketTaken)
            return true;
        return HintToZoomClose();
    }
    // From here on no zoom is open. The boy comes before the zooms, with the same conditions as in
    // BoyHasWork.
    if (!m_bTrailer1Playing || (m_bTrailer1Played && !m_bTrailer2Playing && HasItem(kFood)))
        return HintToWidget("Target_Boy");
    if (m_bTrailer2Played && !m_bSSUsed) {
        HintToWidget(kLensWidget);
        if (THintInterface* hints = Hints())
            hints->SecondHintToWidgetName("Target_use_SS");
        return true;
    }
    if (m_bSSUsed && !m_bBucketTaken)
        return true;
    // The first zoom with work gets the hint, so the order fireplace, panel, side room decides
    // when several have some.
    if (FireplaceHasWork())
        HintToWidget("Target_zoom_1");
    else if (PanelHasWork())
        HintToWidget("Target_zoom_2");
    else if (SideRoomHasWork())
        HintToWidget("Target_zoom_3");
    else
        HintNothingToDo();
    return false;
}

bool TScreen_19::HasPendingActions(std::vector<int>& visited)
{
    // A scene already on the list answers false at once. Without this, two neighbouring scenes
    // that ask each other would never come to an end.
    if (!Visit(visited))
        return false;
    if (BoyHasWork() || FireplaceHasWork() || PanelHasWork() || SideRoomHasWork())
        return true;
    // The hall is asked only when this floor has nothing left, and a hall that does not exist
    // counts as having no work.
    THiddenObjectGame* hall = SceneObject(STATE_SCREEN_18);
    return hall && hall->HasPendingActions(visited);
}

void TScreen_19::CollectScreens(std::vector<int>& visited)
{
    // The same guard as in HasPendingActions, needed because the walk goes on into the hall with
    // the shared list.
    if (!Visit(visited))
        return;
    if (THiddenObjectGame* hall = SceneObject(STATE_SCREEN_18))
        hall->CollectScreens(visited);
}

THiddenObjectGame* NewScreen_19()
{
    return new TScreen_19();
}
