// TScreen_02H1: the luggage hidden-object scene.
#include "scenes/opening/Screen_02H1.h"

#include "game/GameAnim.h"
#include "game/GameApp.h"
#include "game/GameFunctor.h"
#include "game/GameStates.h"
#include "game/ui/UiWidgets.h"
#include "localisation/LocTable.h"
#include "scenes/Scenes.h"
#include "scenes/opening/Screen_01.h"
#include "scenes/opening/Screen_02.h"
#include "sound/TrackManager.h"
#include "studio/hxCallbacks.h"
#include "studio/hxGameClock.h"
#include "studio/hxWidget.h"

#include <algorithm>
#include <cstring>

namespace {

// Runs a hidden-object scene played over two visits, each with its own find list and reward. Enter
// draws the first list, lets a saved game replace it, then goes by m_iCurState to play, build the
// second list, or send the player back to the corridor. Clicks and used items set flags, play
// saved animations and free the locked objects that depend on them, so one find often opens the
// next. The same flags drive widget visibility and hints. A tutorial counter, moved on by clicks,
// by a timer and by what the cursor carries, runs alongside and partly decides when the scissors
// become usable.
const TSceneInfo kInfo02H1 = {"02H1",
                          STATE_SCREEN_02H1,
                          TSceneKind::HiddenObject,
                          "screen\\Screen_02_h1\\",
                          "Screen_02H1State",
                          "Screen_02H1State",
                          TScreen_02H1::kSceneKey,
                          10,
                          1,
                          STATE_SCREEN_02};

constexpr const char* kScissors02H1 = "u_scissors";
constexpr const char* kScissorsTarget = "Target_u_scissors";
// Gem widgets are this prefix plus a number from 1, and the click, visibility and hint code all
// build or parse names that way.
constexpr const char* kGemPrefix = "u_gem_";

// A null widget gives an empty name, which matches none of the names the handlers compare against,
// so they need no null check of their own.
std::string NameOf(hxWidget* w)
{
    return w ? w->GetName() : std::string();
}

// The cast is unchecked, so the args must come from a callback whose sender is a widget.
hxWidget* Sender(hxCallbackArgs* args)
{
    return args ? static_cast<hxWidget*>(args->sender) : nullptr;
}

} // namespace

// Built once on first use and returned by reference. Each widget under locked has a matching Free
// call in this class: the beautician frees the tweezers, the etui the cork, the scissors the
// ribbon, the bow the boot, the funnel the coin, and the poured perfume both the vial and the
// bottle. A locked entry added without such a call would have nothing here to release it.
const TScreen_02H1::TFindList& TScreen_02H1::FirstVisitList()
{
    static const TFindList list = {
        .pool = {{"Ace of Spades", "i_ace_of_spades"},
                 {"Bolt", "i_bolt"},
                 {"Comb", "i_comb"},
                 {"Death", "i_death"},
                 {"Swallow", "i_swallow"},
                 {"Tooth", "i_tooth"}},
        .kept = kFirstVisitKept,
        .locked = {{"Tweezers", "i_tweezers"},
                   {"Short Ribbon", "i_short_ribbon"},
                   {"Bowed Boot", "i_bowed_boot"},
                   {"Vial Cork", "i_vial_cork"},
                   {"Coin", "i_coin"},
                   {"Perfume Vial", "i_perfume_vial"},
                   {"Empty Bottle", "i_empty_bottle"}},
        .always = {{"Silver Flower", "i_silver_flower"}},
        .rewardWidget = "inventory_silver_flower",
        .rewardName = "Silver Flower",
        .order = TFindOrder::LockedThenAlways,
        .rewardBeforeWindow = true,
    };
    return list;
}

// The four locked objects are freed by the looking glass (letter), the third gem (pendant), the
// lace (gift) and the photo (medallion).
const TScreen_02H1::TFindList& TScreen_02H1::SecondVisitList()
{
    static const TFindList list = {
        .pool = {{"Binoculars", "i_binoculars"},
                 {"Corkscrew", "i_corkscrew"},
                 {"Car", "i_car"},
                 {"Chestnut", "i_chestnut"},
                 {"Cross", "i_cross"},
                 {"Leaf", "i_leaf"},
                 {"Match", "i_match"},
                 {"Mouthpiece", "i_mouthpiece"},
                 {"Pawn", "i_pawn"},
                 {"Tape-measure", "i_ruler"},
                 {"Seven", "i_seven"},
                 {"Thimble", "i_thimble"},
                 {"Thread", "i_thread"}},
        .kept = kSecondVisitKept,
        .locked = {{"Magnified letter", "i_letter"},
                   {"Gem Pendant", "i_gem_pendant"},
                   {"Gift", "i_gift"},
                   {"Medallion", "i_medallion"}},
        .always = {},
        // Given whether or not the corkscrew was among the listed objects.
        .rewardWidget = "inventory_corkscrew",
        .rewardName = "Corkscrew",
        .order = TFindOrder::LockedThenAlways,
        .rewardBeforeWindow = true,
    };
    return list;
}

TScreen_02H1::TScreen_02H1() : THiddenObjectScene(kInfo02H1)
{
    SaveBool("m_bBeauticianClosedClicked", m_bBeauticianClosedClicked);
    SaveBool("m_bEtuiClosedClicked", m_bEtuiClosedClicked);
    SaveBool("m_bFunnelUsed", m_bFunnelUsed);
    SaveBool("m_bBottleUsed", m_bBottleUsed);
    SaveBool("m_bMedallionClosedClicked", m_bMedallionClosedClicked);
    SaveBool("m_bScissorsUsed", m_bScissorsUsed);
    // The array is saved element by element under names ending in 0 to 2, while the gem widgets
    // count from 1, so m_bGemSet1 belongs to u_gem_2.
    SaveBool("m_bGemSet0", m_bGemSet[0]);
    SaveBool("m_bGemSet1", m_bGemSet[1]);
    SaveBool("m_bGemSet2", m_bGemSet[2]);
    SaveInt("m_iCurrentMessage", m_iCurrentMessage);
    // These are the animations later started through PlaySavedAnimation, which is given the same
    // names without the extension. A new saved animation needs an entry here as well as the call.
    for (const char* a : {"click_beautician_closed.xml", "etui_closed.xml", "u_funnel.xml", "u_bottle.xml",
                          "click_medallion_closed.xml", "u_gem_1.xml", "u_gem_2.xml", "u_gem_3.xml", "gem_pendant.xml",
                          "u_scissors.xml", "u_bow.xml", "u_looking_glass.xml", "u_Olivias_photo.xml", "u_lace.xml",
                          "vial_cork_clicked.xml"})
        SaveAnimation(a, nullptr);

    // m_iCurrentMessage indexes this list: 0 the list, 1 the beautician, 2 the tweezers, 3 the
    // scissors, 4 the bow. UpdateScene compares against 0, 3 and 4 literally, so inserting or
    // reordering entries means changing those numbers too.
    m_tutorial = {
        {"GAMEMENU_ListTarget",
         LOC_GET_STRING("You have to find all the items on your list to receive a special tool from it to help you with your investigation. This item will be stored in your inventory so you can use it later.")},
        {"beautician_closed",
         LOC_GET_STRING("There are several interactive objects in such scenes. They are indicated with color on your list. To open a beautician CLICK on it and take tweezers.")},
        {"i_tweezers", LOC_GET_STRING("You can take tweezers now...")},
        {kScissors02H1, LOC_GET_STRING("Some interactions are more complex. To cut a bow take scissors...")},
        {kScissorsTarget, LOC_GET_STRING("And use them on bow...")},
    };
}

TScreen_02H1::~TScreen_02H1() = default;

// ---------------------------------------------------------------- progress of other scenes

bool TScreen_02H1::TutorialStarted() const
{
    // If the first compartment's scene is not available, the tutorial counts as not started.
    auto* s01 = SceneAt<TScreen_01>(STATE_SCREEN_01);
    return s01 && s01->m_bTutorialStarted;
}

bool TScreen_02H1::SecondListWhen() const
{
    auto* s02 = SceneAt<TScreen_02>(STATE_SCREEN_02);
    return s02 && s02->m_bTrailer2Shown;
}

// ---------------------------------------------------------------- entering

void TScreen_02H1::Enter()
{
    EnterCommonSteps();
    AddTargetObject("Target_Back", kCursorBack);
    AddTargetObject("beautician_closed", kCursorHand);
    AddTargetObject("etui_closed", kCursorHand);
    AddTargetObject("Target_u_boot", kCursorUse);
    AddTargetObject("u_perfume_bottle", kCursorHand);
    AddTargetObject("u_funnel", kCursorHand);
    AddFindList(FirstVisitList());
    FillObjectsList();

    // A saved list replaces the one just drawn: the first choice holds for the whole game.
    LoadState(false);

    GameApp* app = App();
    if (!app)
        return;
    // The first list is finished. Until the corridor has shown its second trailer there is nothing
    // to look for, so the player goes straight back, and the return skips the tutorial, fade and
    // music below.
    if (m_iCurState == kBetweenVisits) {
        if (!SecondListWhen()) {
            app->SwitchState(STATE_SCREEN_02, false);
            return;
        }
        BuildSecondList();
    } else if (m_iCurState == kDone) {
        app->SwitchState(STATE_SCREEN_02, false);
        return;
    }

    // Must come before the tutorial calls below, because NextTutorialStep does nothing while this
    // flag is unset.
    if (IsTesterProfile())
        if (auto* s01 = SceneAt<TScreen_01>(STATE_SCREEN_01))
            s01->m_bTutorialStarted = true;

    app->TutorialWindow().SetSkipCallback(MakeFunctor([this](hxCallbackArgs*) { OnTutorialSkip(); }));
    // Brings back the step a saved game stopped at; the check below handles a tutorial that has
    // not begun.
    if (app->TutorialWindow().IsEnabled() && app->TutorialWindow().m_bTutorialVisible)
        ShowTutorialStep();
    // A negative counter means no step has been shown yet, so -1 becomes 0 and the first message
    // appears. On a later entry the counter is already 0 or more and is left alone.
    if (m_iCurrentMessage < 0)
        NextTutorialStep();

    PlayFadeIn();
    app->InGameMenu().SetFinalAction("");
    SelectMusic();
    if (app->ambienceTracks)
        app->ambienceTracks->SelectAmbientTrack(app->IsTrainMoving() ? 2 : 1);
    UpdateParticles();
}

// The second visit uses two mechanisms. Gems are plain targets that a click puts on the cursor and
// that OnTargetObjectClick matches to the pendant, so any of the three fits the one target. Lace,
// looking glass and photo are usable objects tied to one target each, and their use arrives in
// OnUsableObjectUsed.
void TScreen_02H1::RegisterSecondListObjects()
{
    AddTargetObject("Target_u_gem", kCursorUse);
    for (const char* piece : {"u_gem_1", "u_gem_2", "u_gem_3", "medallion_closed"})
        AddTargetObject(piece, kCursorHand);
    AddUsableObject("u_lace", "Target_LaceGift", true, kCursorHand, false, false);
    AddUsableObject("u_looking_glass", "Target_u_looking_glass", true, kCursorHand, false, false);
    AddUsableObject("u_Olivias_photo", "Target_u_Olivias_photo", true, kCursorHand, false, false);
}

// ---------------------------------------------------------------- frames and leaving

void TScreen_02H1::UpdateScene()
{
    GameApp* app = App();
    if (!app)
        return;
    const float now = float(GetGameTime());
    // The first message gives way a short delay after a click, not at once. A click time of 0
    // means no click is pending, and another click during step 0 restarts the delay because
    // OnMouseDown overwrites the time.
    if (m_iCurrentMessage == 0 && m_fFirstClickTime != 0.0f && now > m_fFirstClickTime + kFirstClickDelay) {
        NextTutorialStep();
        m_fFirstClickTime = 0.0f;
    }
    // Placed after the timer, so the first message can still time out while the window is
    // disabled; only the scissors steps below depend on the window.
    if (!app->TutorialWindow().IsEnabled())
        return;
    hxWidget* carried = app->GameCursor().GetAttachment();
    if (carried && carried->GetName() == kScissors02H1) {
        // Picking up the scissors is what completes step 3, so the step is detected from the
        // cursor and not from a click handler.
        if (m_iCurrentMessage == 3) {
            app->TutorialWindow().Close();
            NextTutorialStep();
        }
    } else if (!carried && m_iCurrentMessage == 4 && !app->Inventory().IsWidgetFlying(ui::Find(kScissors02H1))) {
        // Scissors let go anywhere but on the bow bring the scissors step back once home.
        m_iCurrentMessage = 3;
        // Steps back by setting the counter and showing it directly, since NextTutorialStep can
        // only count up.
        app->TutorialWindow().Close();
        ShowTutorialStep();
    }
}

bool TScreen_02H1::OnMouseDown(int x, int y, int button, int clicks)
{
    // A click counted as a miss ends here, so it neither starts the tutorial delay nor reaches the
    // inventory.
    if (RegisterMissClick(x, y))
        return true;
    if (m_iCurrentMessage == 0)
        m_fFirstClickTime = float(GetGameTime());
    GameApp* app = App();
    return app && app->Inventory().HitTest(x, y, button, clicks);
}

// ---------------------------------------------------------------- actions

int TScreen_02H1::GemNumber(const std::string& widgetName)
{
    // The prefix is searched for anywhere in the name, and only what follows it is checked.
    // "u_gem_2" gives 2, while "u_gem_12" and "u_gem_" fail the length test and give 0, which
    // callers read as no gem.
    const size_t at = widgetName.find(kGemPrefix);
    if (at == std::string::npos)
        return 0;
    const std::string rest = widgetName.substr(at + std::strlen(kGemPrefix));
    // Exactly one digit 1..3: anything else in a carried name must not pick a gem.
    if (rest.size() != 1 || rest[0] < '1' || rest[0] > '0' + kGemCount)
        return 0;
    return rest[0] - '0';
}

// The count is always taken from the saved flags, so there is no separate total to keep in step
// after loading.
int TScreen_02H1::GemsSet() const
{
    return int(std::count(std::begin(m_bGemSet), std::end(m_bGemSet), true));
}

// Both calls are needed to release a locked object: one makes it accessible, the other drops the
// dependency recorded for it.
void TScreen_02H1::Free(const std::string& widget)
{
    MakeHiddenObjectAccessible(widget);
    ClearHiddenObjectDependency(widget);
}

void TScreen_02H1::TakePiece(hxWidget* widget)
{
    if (GameApp* app = App())
        app->GameCursor().AttachWidget(widget, 2, false);
}

// Called from three places: the beautician click when no tutorial runs, the tweezers click when
// one does, and a skipped tutorial. With the tutorial on, the scissors therefore wait until their
// message is due.
void TScreen_02H1::MakeScissorsUsable()
{
    AddUsableObject(kScissors02H1, kScissorsTarget, true, kCursorHand, false, false);
}

void TScreen_02H1::OnTargetObjectClick(hxWidget* widget)
{
    const std::string name = NameOf(widget);
    // A copy taken before anything is let go, so the branches below can still use the name after
    // the cursor has been emptied.
    const std::string carried = CarriedItem();
    if (ClickBack(name))
        return;
    if (name == "beautician_closed") {
        PlaySound("SE_x2h_paper");
        m_bBeauticianClosedClicked = true;
        PlaySavedAnimation("click_beautician_closed");
        RemoveTargetObject("beautician_closed");
        Free("i_tweezers");
        // Without a tutorial the scissors are usable from here on. With one, OnHiddenObjectClick
        // enables them when the tweezers are taken.
        if (!TutorialStarted())
            MakeScissorsUsable();
        NextTutorialStep();
        UpdateParticles();
    } else if (name == "etui_closed") {
        m_bEtuiClosedClicked = true;
        PlaySavedAnimation("etui_closed");
        RemoveTargetObject("etui_closed");
        Free("i_vial_cork");
        PlaySound("SE_x2h_paper");
        UpdateParticles();
    } else if (name == kScissorsTarget) {
        Say(Line("Seems loose and may be cut to put it in the other place."));
        PlaySceneAnimation("click_bow.xml", nullptr, false);
    } else if (name == "Target_u_boot") {
        Say(Line("This boot would be perfect with a bow."));
    } else if (name == "Target_u_funnel") {
        // The vial accepts only the funnel. Empty hands and the perfume bottle each get a spoken
        // hint, and any other carried item is ignored without a word.
        if (carried.empty()) {
            Say(Line("This vial is empty, but we could fill it with perfume."));
        } else if (carried == "u_perfume_bottle") {
            Say(Line("Too narrow neck, I'm afraid I'll spill all the precious perfume without a funnel."));
        } else if (carried == "u_funnel") {
            PlaySound("SE_x2h_funnel");
            m_bFunnelUsed = true;
            PlaySavedAnimation("u_funnel");
            RemoveTargetObject("Target_u_funnel");
            LetGoOfCarriedItem(true);
            Free("i_coin");
            // The pouring target is added only once the funnel is in, which keeps the order cork,
            // funnel, perfume.
            AddTargetObject("Target_u_bottle", kCursorUse);
            UpdateParticles();
        }
    } else if (name == "Target_u_bottle") {
        if (carried.empty()) {
            Say(Line("We may pour perfume in this fine vial."));
        } else if (carried == "u_perfume_bottle") {
            m_bBottleUsed = true;
            PlaySavedAnimation("u_bottle");
            RemoveTargetObject("Target_u_bottle");
            LetGoOfCarriedItem(true);
            // One pour empties the bottle and fills the vial, so two locked objects are released
            // together.
            Free("i_perfume_vial");
            Free("i_empty_bottle");
            PlaySound("SE_x2h_pour");
            UpdateParticles();
        }
    } else if (name == "u_perfume_bottle" || name == "u_funnel" || name.find(kGemPrefix) != std::string::npos) {
        TakePiece(widget);
    } else if (name == "medallion_closed") {
        m_bMedallionClosedClicked = true;
        PlaySavedAnimation("click_medallion_closed");
        RemoveTargetObject("medallion_closed");
    } else if (name == "Target_u_gem") {
        if (carried.empty()) {
            // The spoken number is what is still missing, three less the gems set: one gem set
            // gives "two gems missing". With all three set nothing is said.
            switch (GemsSet()) {
            case 0:
                Say(Line("There are three gems missing in this golden pendant."));
                break;
            case 1:
                Say(Line("There are two gems missing in this golden pendant."));
                break;
            case 2:
                Say(Line("There is one gem missing in this golden pendant."));
                break;
            default:
                break;
            }
        } else if (const int n = GemNumber(carried); n > 0) {
            // Gem numbers start at 1 and the array at 0, so carrying "u_gem_2" sets m_bGemSet[1]
            // and plays u_gem_2. Gems may be set in any order.
            m_bGemSet[n - 1] = true;
            PlaySavedAnimation("u_gem_" + std::to_string(n));
            RemoveTargetObject(carried);
            LetGoOfCarriedItem(true);
            // Only the gem that completes the set, whichever it is, plays the pendant animation
            // and frees the pendant.
            if (GemsSet() == kGemCount) {
                PlaySavedAnimation("gem_pendant");
                Free("i_gem_pendant");
            }
            UpdateParticles();
        }
    } else if (name == "Target_u_looking_glass") {
        // This target and the two below only speak when clicked; the matching item is handled in
        // OnUsableObjectUsed.
        Say(Line("What a small print, could not distinguish letters."));
    } else if (name == "Target_LaceGift") {
        Say(Line("A box could be a gift if it is packed with a nice ribbon bow."));
    } else if (name == "Target_u_Olivias_photo") {
        Say(Line("Ah... Medallion to remember our love... But where is Olivia's photo?"));
    }
}

void TScreen_02H1::OnUsableObjectUsed(TUsableObject& object)
{
    // Copies: the base below changes the lists the object lives in.
    const std::string usable = object.widgetName;
    const std::string target = object.onWidgetName;
    if (usable == kScissors02H1 && target == kScissorsTarget) {
        m_bScissorsUsed = true;
        PlaySound("SE_x2h_scissors");
        // Moves the tutorial from step 4 to 5, past the last message, so UpdateScene no longer
        // takes the missing scissors for a dropped tool and returns to step 3.
        NextTutorialStep();
        PlaySavedAnimation("u_scissors");
        Free("i_short_ribbon");
    } else if (usable == "u_bow" && target == "Target_u_boot") {
        PlaySavedAnimation("u_bow");
        Free("i_bowed_boot");
    } else if (usable == "u_looking_glass" && target == "Target_u_looking_glass") {
        PlaySavedAnimation("u_looking_glass");
        Free("i_letter");
    } else if (usable == "u_Olivias_photo" && target == "Target_u_Olivias_photo") {
        PlaySavedAnimation("u_Olivias_photo");
        Free("i_medallion");
    } else if (usable == "u_lace" && target == "Target_LaceGift") {
        PlaySavedAnimation("u_lace");
        Free("i_gift");
    }
    THiddenObjectGame::OnUsableObjectUsed(object);
    if (usable == kScissors02H1 && target == kScissorsTarget) {
        // Until now the boot was a plain target that only spoke; it is registered again as the
        // place for the cut bow. This waits until the base call is done with the object, because
        // adding a usable object changes the lists too.
        RemoveTargetObject("Target_u_boot");
        AddUsableObject("u_bow", "Target_u_boot", true, kCursorHand, false, false);
    }
}

void TScreen_02H1::OnHiddenObjectClick(hxCallbackArgs* args)
{
    const std::string name = NameOf(Sender(args));
    if (name == "i_vial_cork") {
        // With something on the cursor the click is dropped before the base sees it, so the cork
        // stays unfound and the vial stays closed.
        if (!CarriedItem().empty())
            return;
        PlaySavedAnimation("vial_cork_clicked");
        // Taking the cork opens the vial, so only now can the funnel be put in. The cork itself is
        // freed by the etui, which makes the etui the start of the whole perfume chain.
        AddTargetObject("Target_u_funnel", kCursorUse);
    } else if (name == "i_tweezers") {
        if (TutorialStarted())
            MakeScissorsUsable();
        NextTutorialStep();
    }
    THiddenObjectGame::OnHiddenObjectClick(args);
}

// ---------------------------------------------------------------- widgets

void TScreen_02H1::UpdateSceneParticles()
{
    // Visibility is worked out afresh from the saved flags, so it comes out the same after loading
    // as after the action itself. A new piece that disappears on use needs its own line here.
    SetWidgetVisible("u_perfume_bottle", !m_bBottleUsed);
    SetWidgetVisible("u_funnel", !m_bFunnelUsed);
    SetWidgetVisible("Target_u_bottle", !m_bBottleUsed);
    SetWidgetVisible("Target_u_funnel", !m_bFunnelUsed);
    for (int i = 0; i < kGemCount; ++i)
        SetWidgetVisible(kGemPrefix + std::to_string(i + 1), !m_bGemSet[i]);
}

// ---------------------------------------------------------------- tutorial

void TScreen_02H1::ShowTutorialStep()
{
    // The qualified name is required: the method without parameters declared in this class hides
    // the base one that takes the list and index.
    TChapterScene::ShowTutorialStep(m_tutorial, m_iCurrentMessage);
    UpdateParticles();
}

void TScreen_02H1::NextTutorialStep()
{
    // Before the tutorial starts the counter stays untouched, so click handlers can call this
    // freely and the first message still comes first later on.
    if (!TutorialStarted())
        return;
    ++m_iCurrentMessage;
    ShowTutorialStep();
}

void TScreen_02H1::OnTutorialSkip()
{
    // A skipped tutorial must not leave the scissors unusable.
    if (!m_bScissorsUsed)
        MakeScissorsUsable();
}

// ---------------------------------------------------------------- hints and pending work

bool TScreen_02H1::MakeHint()
{
    // Points at the item to take and then at the place to use it. Without a hint interface only
    // the first half is shown, yet the hint still counts as given.
    auto hintPair = [this](const std::string& first, const std::string& second) {
        HintToWidget(first);
        if (THintInterface* hints = Hints())
            hints->SecondHintToWidgetName(second);
        return true;
    };
    // Hints go from what can be done at once to what unlocks more: listed objects, usable items,
    // then the first unopened or unused piece. The funnel is tested before the perfume because the
    // pouring target appears only after it.
    if (m_iCurState == kFirstVisit) {
        if (HintAtHiddenObject() || HintAtUsableObject())
            return true;
        if (!m_bEtuiClosedClicked)
            return HintToWidget("etui_closed");
        if (!m_bBeauticianClosedClicked)
            return HintToWidget("beautician_closed");
        if (!m_bFunnelUsed)
            return hintPair("u_funnel", "Target_u_funnel");
        if (!m_bBottleUsed)
            return hintPair("u_perfume_bottle", "Target_u_bottle");
    } else if (m_iCurState == kSecondVisit) {
        if (HintAtHiddenObject())
            return true;
        // Tested before the usable objects, unlike the first visit, so nobody is sent to use an
        // item while the medallion is still closed.
        if (!m_bMedallionClosedClicked)
            return HintToWidget("medallion_closed");
        if (HintAtUsableObject())
            return true;
        // Names the lowest gem not yet set: with gems 1 and 3 in place the hint goes to u_gem_2.
        for (int i = 0; i < kGemCount; ++i)
            if (!m_bGemSet[i])
                return hintPair(kGemPrefix + std::to_string(i + 1), "Target_u_gem");
    }
    // Reached when each check of the current visit has passed, or when the state is neither visit;
    // false tells the caller that no hint was given.
    HintNothingToDo();
    return false;
}

THiddenObjectGame* NewScreen_02H1()
{
    // The new scene is handed over as a raw pointer and not kept here, so deleting it is up to the
    // receiver.
    return new TScreen_02H1();
}
