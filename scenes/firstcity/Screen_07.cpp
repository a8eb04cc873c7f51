// TScreen_07: the city street. The newspaper boy cries his news between idle loops and sells
// the coin for the wallet; the lantern on its post is reached with the step-ladder, opened,
// turned on and lit, and its pigeon scared off with the toy ball for a writing feather; the
// oiler lies in the street. After scene 12's first cut-scene Blue Beard rages here once and
// the way to the theatre square closes.
#include "scenes/firstcity/Screen_07.h"

#include "game/GameAnim.h"
#include "game/GameApp.h"
#include "game/GameStates.h"
#include "localisation/LocTable.h"
#include "platform/Random.h"
#include "scenes/Scenes.h"
#include "scenes/firstcity/FirstCityScenes.h"
#include "studio/hxGameClock.h"

#include <algorithm>
#include <iterator>

namespace {

const TSceneInfo kInfo07 = {"07", STATE_SCREEN_07, TSceneKind::Location, "screen\\Screen_07\\", "Screen_07State",
                          "Screen_07State", 107, 12, 5};

constexpr const char* kWallet = "inventory_wallet";
constexpr const char* kStepLadder = "inventory_step-ladder";
constexpr const char* kMatches = "inventory_matches";
constexpr const char* kToyBall = "inventory_toy_ball";
// The literal is split after \xF3 because a hex escape takes in every hex digit that follows it,
// and the a of the next piece would be read as one.
constexpr const char* kPigeonLine = "What a pesky bird. I wonder wh\xF3" "ather it is afraid of loud noises?";
constexpr float kFirstDoveDelay = 10.0f;
// The boy waits 4 or 5 idle loops between cries.
constexpr int kMostIdleLoops = 5;

// The boy's cries by the number of cries so far, mod 5.
struct TCry {
    const char* animation;
    const char* line;
    const char* sound;
};
// Indexed by m_iBoyPhraseID % 5, and the counter is raised before it is used. From a fresh 0 the
// first cry the boy makes by himself is therefore entry 1, and entry 0 comes round at the fifth,
// when 5 % 5 is 0. A click on the boy plays the first cry directly, without this index.
constexpr TCry kCries[5] = {
    {"boy_phrase1", "Half a franc for a newspaper, monsieur.", "SE_boy_phrase1"},
    {"boy_phrase2", "Exciting news from around Paris!", "SE_boy_phrase2"},
    {"boy_phrase3", "Get your newspaper here!", "SE_boy_phrase3"},
    {"boy_phrase4", "Newspapers, hot off the presses!", "SE_boy_phrase4"},
    {"boy_phrase5", "All the latest news in Paris!", "SE_boy_phrase5"},
};

} // namespace

// Besides the members, the constructor ties each saved animation to its end handler. Later calls
// of PlaySavedAnimation give only a name, so a handler left out here means that nothing follows
// when that animation ends.
TScreen_07::TScreen_07() : TLocationScene(kInfo07)
{
    SaveBool("m_bZoom1", m_bZoom1);
    SaveBool("m_bZoom2", m_bZoom2);
    SaveBool("m_bCoinTaken", m_bCoinTaken);
    SaveBool("m_bDoorClosedClicked", m_bDoorClosedClicked);
    SaveBool("m_bRuchkClicked", m_bRuchkClicked);
    SaveBool("m_bLanternTaken", m_bLanternTaken);
    SaveBool("m_bWritingFeatherTaken", m_bWritingFeatherTaken);
    SaveBool("m_bMatchesUsed", m_bMatchesUsed);
    SaveBool("m_bToyBallUsed", m_bToyBallUsed);
    SaveBool("m_bWalletUsed", m_bWalletUsed);
    SaveBool("m_bStepLadderUsed", m_bStepLadderUsed);
    SaveBool("m_bOilerTaken", m_bOilerTaken);
    // The upper limit is the same one at which OnBoyAnimationEnd stops counting, so a count
    // reached in play is always inside the saved range.
    SaveInt("m_iBoyPhraseState", m_iBoyPhraseState, 0, kSavedIntLimit);
    SaveInt("m_iBoyIdleCnt", m_iBoyIdleCnt, 0, kMostIdleLoops);
    SaveInt("m_iBoyPhraseID", m_iBoyPhraseID, 0, kSavedIntLimit);
    SaveBool("m_bZoom2Closed", m_bZoom2Closed);

    // One handler serves the idle loop and all five cries, so the end of each one picks the next
    // and the boy keeps himself going. use_money has a handler of its own and boy_hide has none,
    // so neither of them brings the idle loop back.
    auto boyEnd = [this] { OnBoyAnimationEnd(); };
    SaveAnimation("loop_boy_idle.xml", boyEnd);
    for (const char* cry : {"boy_phrase1.xml", "boy_phrase2.xml", "boy_phrase3.xml", "boy_phrase4.xml",
                            "boy_phrase5.xml"})
        SaveAnimation(cry, boyEnd);
    SaveAnimation("boy_hide.xml", nullptr);
    SaveAnimation("use_money.xml", [this] { OnUseMoneyEnd(); });
    SaveAnimation("use_step-ladder.xml", nullptr);
    // This animation is played by its second name, not by its file name, so that name has to match
    // the one used in OnSceneEnterComplete.
    SaveAnimation("07_1_Boroda_v_jarosti.xml", "x07_1_Boroda_v_jarosti", nullptr);
    SaveAnimation("zoom_1\\z1_lantern_open.xml", nullptr);
    SaveAnimation("zoom_1\\z1_click_ruchk.xml", nullptr);
    SaveAnimation("zoom_1\\z1_use_matches.xml", [this] { OnUseMatchesEnd(); });
    SaveAnimation("zoom_1\\z1_light_loop.xml", nullptr);
    SaveAnimation("zoom_1\\z1_golub_idle1.xml", nullptr);
    SaveAnimation("zoom_1\\z1_use_toy_ball.xml", nullptr);

    DefineZoom(1, m_bZoom1, 388, 291);
    DefineZoom(2, m_bZoom2, 878, 469);

    DealsIn(kMatches, "Matches");
    DealsIn(kToyBall, "Klaxon");
    DealsIn(kWallet, "Wallet");
    DealsIn(kStepLadder, "Step Ladder");
}

// ---- entering ----

void TScreen_07::RegisterObjects()
{
    // Targets that depend on an earlier step are left out on purpose: z1_Target_click_ruchk,
    // z1_Target_use_matches and z2_Target_click_close_zoom are added by the step before them.
    // Listing one here would let the player skip that step.
    static const std::pair<const char*, int> kHotSpots[] = {
        {"Target_Back", kCursorBack},
        {"Target_Back0", kCursorLeft},
        {"Target_zoom_1", kCursorZoom},
        {"Target_zoom_2", kCursorZoom},
        {"Target_Screen_08", kCursorForward},
        {"Target_Boy", kCursorUse},
        {"Target_use_step-ladder", kCursorUse},
        {"z1_door_closed", kCursorHand},
        {"z1_Target_use_toy_ball", kCursorUse},
        {"z1_Target_use_toy_ball2", kCursorUse},
    };
    for (const auto& [name, kind] : kHotSpots)
        AddTargetObject(name, kind);
    // The coin and the oiler are registered from the start; the lantern and the feather are added
    // only by the clicks that free them.
    AddPickableObject("z2_coin", "inventory_coin", LocGetInventory("Coin"), "", true, false);
    AddPickableObject("oiler", "inventory_oiler", LocGetInventory("Oiler"), "Particle_oiler", true, false);
}

void TScreen_07::StartPreRestoreLoops()
{
    // loop_boy_idle is the one started without the loop flag: it has to end so that
    // OnBoyAnimationEnd can count it and decide when the next cry is due.
    PlaySceneAnimation("loop_after_start.xml", nullptr, true);
    PlaySavedAnimation("loop_boy_idle");
    PlaySavedAnimation("z1_golub_idle1", true);
    PlaySceneAnimation("zoom_1\\z1_GAS_idle.xml", nullptr, true);
}

int TScreen_07::MusicTrack() const
{
    return FirstCityTurned() ? 7 : 12;
}

void TScreen_07::FinishEnter()
{
    CloseShowingTutorialMessage();
    RecordDeveloperLens(true, true);
    // A time other than 0 is what turns the flights on in UpdateScene. It is not saved, so it is
    // set anew here.
    m_fNextDoveTime = GameNow() + kFirstDoveDelay;
}

void TScreen_07::OnSceneEnterComplete()
{
    // State 0 is the street before the turn and 1 the street after it. The rage raises the state
    // to 1 and the next test follows without an else, so the fear sounds start in the same visit.
    // While the state stays 1, later entries get the sounds without the rage.
    if (m_iCurState == 0 && FirstCityTurned()) {
        // Blue Beard's rage: the way on and the boy's zoom close for good.
        PlaySavedAnimation("x07_1_Boroda_v_jarosti");
        PlaySound("SE_07_1_Boroda_v_jarosti");
        Say(Line("I'll intercept you in train, Mary! You won't go like this."));
        RemoveTargetObject("Target_Screen_08");
        RemoveTargetObject("Target_zoom_2");
        // This target only answers a click with the advice to follow Blue Beard to the train, so
        // it is registered no earlier than the moment the way on closes.
        AddTargetObject("back", kCursorArrow);
        m_iCurState = 1;
    }
    if (m_iCurState == 1) {
        PlaySound("SE_FEAR_AMB2");
        StartFearSounds();
    } else {
        // Cleared before the group is added, so that entering the street again does not leave the
        // same steam sounds in the list twice.
        m_randomSounds.Clear();
        const std::string steam[] = {"SE_x0_steam1", "SE_x0_steam2", "SE_x0_steam3"};
        m_randomSounds.AddGroup(steam, 3, 6, 12);
        m_randomSounds.ScheduleAll();
    }
}

// ---- the frame ----

void TScreen_07::UpdateScene()
{
    // A due time of 0 means no flight. The toy ball decides between the A and the B pair, and the
    // lowest random bit between flight 1 and 2 of the pair. The next flight falls 5 to 20 after
    // this one was due: with a due time of 100 and a random value of half kRandMax, it is 100 + 5
    // + 7.5 = 112.5.
    if (m_fNextDoveTime != 0.0f && GameNow() > m_fNextDoveTime) {
        const bool odd = (platform::Rand() & 1) != 0;
        const char* flight = m_bToyBallUsed ? (odd ? "golub_polet_1_B.xml" : "golub_polet_2_B.xml")
                                            : (odd ? "golub_polet_1_A.xml" : "golub_polet_2_A.xml");
        PlaySceneAnimation(flight, nullptr, false);
        // Counted from the due time, so a long frame does not push the flights back.
        m_fNextDoveTime += 5.0f + 15.0f * float(platform::Rand()) / float(platform::kRandMax);
    }
    // The two targets take turns. Without the ball in hand the first is shown, and a click on it
    // only makes the bird call; with the ball the second is shown, and a click on it uses the
    // ball. This is set again on each update because the carried item can change while the zoom is
    // open.
    if (m_bZoom1) {
        const bool ball = CarriedItem() == kToyBall;
        SetWidgetVisible("z1_Target_use_toy_ball", !ball);
        SetWidgetVisible("z1_Target_use_toy_ball2", ball);
    }
}

// ---- the view ----

void TScreen_07::UpdateSceneParticles()
{
    // The view is worked out from the flags alone, not from what was shown before, so running it
    // again changes nothing. Code that changes a flag has to set it before it calls
    // UpdateParticles.
    ShowActionSparkle("Particle_use_step-ladder", !m_bStepLadderUsed);
    // The zoom's sparkle waits for the ladder and goes out only when both things are taken: with
    // the lantern gone and the feather still there it stays on.
    ShowActionSparkle("Particle_zoom_1", m_bStepLadderUsed && !(m_bLanternTaken && m_bWritingFeatherTaken));
    ShowActionSparkle("Particle_zoom_2", !m_bCoinTaken);
    // Paying the boy swaps his target for the zoom's. The two are never shown together, so the
    // zoom cannot be opened from the street before the wallet is used.
    SetWidgetVisible("Target_zoom_2", m_bWalletUsed);
    SetWidgetVisible("Target_Boy", !m_bWalletUsed);
    // The ladder makes the same kind of swap: its own target gives way to the opener of the
    // lantern's zoom.
    SetWidgetVisible("Target_zoom_1", m_bStepLadderUsed);
    SetWidgetVisible("Target_use_step-ladder", !m_bStepLadderUsed);
    if (!m_bLanternTaken) {
        // Frame 1 goes with the lit lantern and frame 0 with the unlit one; the separate light
        // follows the same flag.
        SetWidgetProperty("lantern", "TileAnimFrameIndex", m_bMatchesUsed ? "1" : "0");
        SetWidgetVisible("lantern", true);
        SetWidgetVisible("lantern_light", m_bMatchesUsed);
    } else {
        SetWidgetVisible("lantern", false);
        SetWidgetVisible("lantern_light", false);
    }
    SetWidgetVisible("ptah_ani", !m_bToyBallUsed);
    // These lights belong to the zoom, so they need it open as well as the lantern still in place.
    SetWidgetVisible("z1_LIGHT_l", m_bZoom1 && !m_bLanternTaken);
    SetWidgetVisible("z1_LIGHT_r", m_bZoom1 && !m_bLanternTaken);
}

void TScreen_07::ShowZoom(int k, bool open, bool animated)
{
    // The gas sound is started by a click inside zoom 1. Without this stop it could go on sounding
    // in the street after the zoom has closed.
    if (k == 1 && !open)
        StopSound("SE_gas");
    TLocationScene::ShowZoom(k, open, animated);
}

// ---- hot spots ----

void TScreen_07::OnTargetObjectClick(hxWidget* widget)
{
    if (!widget)
        return;
    const std::string name = widget->GetName();
    const std::string carried = CarriedItem();
    static const std::vector<TExit> kExits = {
        {"Target_Back", STATE_SCREEN_06, "", false, true},
        {"Target_Back0", STATE_SCREEN_06, "", false, true},
        // The way on is open even with an item carried.
        {"Target_Screen_08", STATE_SCREEN_08, "", false, false},
    };
    // Exits and zoom openers are tried first and end the click if they take it; the names below
    // are the spots this scene handles itself.
    if (ClickExits(kExits, name) || ClickZoomOpener(name))
        return;
    if (name == "back") {
        Say(Line("I'd better follow  Blue Beard to the train now."));
    } else if (name == "z1_door_closed") {
        // The lantern's steps open one another: the door adds z1_Target_click_ruchk, that click
        // adds the target for the matches, and the matches make the lantern pickable. Each step
        // adds its successor in beforeRefresh, so the chain breaks if one of these is dropped.
        ClickStep({.spot = "z1_door_closed",
                   .item = "",
                   .sound = "SE_gas_dooropen",
                   .animation = "z1_lantern_open",
                   .flag = &m_bDoorClosedClicked,
                   .beforeRefresh = [this] { AddTargetObject("z1_Target_click_ruchk", kCursorHand); }});
    } else if (name == "z1_Target_click_ruchk") {
        ClickStep({.spot = "z1_Target_click_ruchk",
                   .item = "",
                   .sound = "SE_gas",
                   .animation = "z1_click_ruchk",
                   .flag = &m_bRuchkClicked,
                   .beforeRefresh = [this] { AddTargetObject("z1_Target_use_matches", kCursorUse); }});
    } else if (UseSpot({.spot = "z1_Target_use_matches",
                        .item = kMatches,
                        .sound = "SE_127_matches_click",
                        .animation = "z1_use_matches",
                        .flag = &m_bMatchesUsed,
                        .lineWhenNothing = "Gas lantern could be lit up with some source of open fire.",
                        .stopFirst = "SE_gas", // the lit lantern no longer hisses
                        .beforeRefresh =
                            [this] {
                                AddPickableObject("z1_lantern", "inventory_lantern", LocGetInventory("Lantern"), "",
                                                  true, false);
                            }},
                       name)) {
    } else if (name == "z1_Target_use_toy_ball") {
        // Stopped before it is played, so that a second click starts the call afresh.
        StopSound("SE_dove_voice");
        PlaySound("SE_dove_voice");
        Say(Line(kPigeonLine));
    } else if (name == "z1_Target_use_toy_ball2") {
        // UpdateScene shows this target only while the ball is carried, but it does so once per
        // update. A click that comes after the ball was put down and before the next update still
        // gets an answer here.
        if (carried.empty()) {
            Say(Line(kPigeonLine));
        } else if (carried == kToyBall) {
            PlaySound("SE_trumpet");
            PlaySound("SE_dovetakeoff");
            // Set before UpdateParticles, which reads it to hide ptah_ani. The same flag moves the
            // street's flights to the B pair.
            m_bToyBallUsed = true;
            // The idle animation was started with the loop flag and would otherwise go on
            // underneath the one that scares the bird away.
            GameAnim::Stop(SceneFile("zoom_1\\z1_golub_idle1.xml"));
            PlaySavedAnimation("z1_use_toy_ball");
            ConsumeCarriedItem(kToyBall);
            RemoveTargetObject("z1_Target_use_toy_ball");
            AddPickableObject("z1_writing-feather", "inventory_writing-feather", LocGetInventory("Writing Feather"),
                              "", true, false);
            UpdateParticles();
        }
    } else if (name == "Target_Boy") {
        if (carried.empty()) {
            // A click during a cry is ignored, so that two cries do not overlap.
            for (const TCry& cry : kCries)
                if (IsAnimationPlaying(SceneFile(std::string(cry.animation) + ".xml")))
                    return;
            // The wait for the next cry begins again, but m_iBoyPhraseID is left as it is, so a
            // click does not disturb the order of the boy's own cries.
            m_iBoyPhraseState = 0;
            SayOther(Line("Half a franc for a newspaper, monsieur."));
            GameAnim::Stop(SceneFile("loop_boy_idle.xml"));
            PlaySavedAnimation("boy_phrase1");
            PlaySound("SE_boy_phrase1");
        } else if (carried == kWallet) {
            m_bWalletUsed = true;
            PlaySound("SE_boy_thank_you");
            // Either the idle loop or one of the five cries may be running at this point, so all
            // six are stopped before use_money starts.
            GameAnim::Stop(SceneFile("loop_boy_idle.xml"));
            for (const TCry& cry : kCries)
                GameAnim::Stop(SceneFile(std::string(cry.animation) + ".xml"));
            SayOther(Line("Thank you, sir!"));
            PlaySavedAnimation("use_money");
            ConsumeCarriedItem(kWallet);
            RemoveTargetObject(name);
            UpdateParticles();
        }
    } else if (name == "Target_use_step-ladder") {
        UseSpot({.spot = "Target_use_step-ladder",
                 .item = kStepLadder,
                 .animation = "use_step-ladder",
                 .flag = &m_bStepLadderUsed,
                 .lineWhenNothing = "A ladder would be preferable to reach to this lantern."},
                name);
    } else if (name == "z2_Target_click_close_zoom") {
        m_bZoom2Closed = true;
        PlaySavedAnimation("boy_hide");
        AddJournalTask("task_loc_07_z2_theater_invitations");
        Say(Line("Special guests? Named invitations in ticket machine near theatre? I'd better look round."));
        // The zoom ends for good here. Its opener has to be removed as well, because
        // UpdateSceneParticles keeps Target_zoom_2 visible from the moment the wallet is used.
        CloseZoomWithTail(2);
        RemoveTargetObject("Target_zoom_2");
        UpdateParticles();
    }
}

void TScreen_07::CloseZoom1IfDone()
{
    // Called after each of the two picks. The lantern and the feather can be taken in either
    // order, and only the second one closes the zoom and removes its opener.
    if (m_bLanternTaken && m_bWritingFeatherTaken) {
        CloseZoomWithTail(1);
        RemoveTargetObject("Target_zoom_1");
    }
}

void TScreen_07::OnPickableObjectPicked(hxWidget* widget, TPickableObject& object)
{
    const std::string& name = object.widgetName;
    if (name == "oiler") {
        m_bOilerTaken = true;
    } else if (name == "z2_coin") {
        // The click that closes this zoom for good becomes possible only now, so the coin cannot
        // be shut away inside it.
        AddTargetObject("z2_Target_click_close_zoom", kCursorArrow);
        m_bCoinTaken = true;
    } else if (name == "z1_lantern") {
        m_bLanternTaken = true;
        CloseZoom1IfDone();
    } else if (name == "z1_writing-feather") {
        m_bWritingFeatherTaken = true;
        CloseZoom1IfDone();
    }
    // The flags are set by now, so the refresh sees the new state. name refers into object, which
    // the base class receives as non-const, so it is used only before that call.
    UpdateParticles();
    TLocationScene::OnPickableObjectPicked(widget, object);
}

// ---- animation ends ----

void TScreen_07::OnUseMatchesEnd()
{
    // The lighting animation plays once and hands over to a loop that keeps the flame burning.
    PlaySavedAnimation("z1_light_loop", true);
}

void TScreen_07::OnUseMoneyEnd()
{
    // Target_zoom_2 is already visible while use_money plays, so the player may have opened the
    // zoom by hand, or even taken the coin, before this end arrives. In both cases it must not be
    // opened again.
    if (!m_bZoom2 && !m_bCoinTaken)
        ShowZoom(2, true, true);
}

void TScreen_07::OnBoyAnimationEnd()
{
    // The counters saturate: a game left running for ever must not wrap them negative.
    if (m_bZoom1 || m_bZoom2 || m_iBoyPhraseState < m_iBoyIdleCnt) {
        // One more idle loop is counted. With a wait of 4 the count goes 0, 1, 2, 3, 4 over four
        // loops, and the next end brings the cry. An open zoom holds the cry back while the count
        // goes on rising, so after a long stay in a zoom the boy cries at the first end after it
        // closes.
        m_iBoyPhraseState = std::min(m_iBoyPhraseState, kSavedIntLimit - 1) + 1;
        PlaySavedAnimation("loop_boy_idle");
        return;
    }
    m_iBoyPhraseState = 0;
    // Kept at 0 or above because the cast to size_t would turn a negative count into a huge one,
    // and the cries would lose their order.
    m_iBoyPhraseID = std::max(0, std::min(m_iBoyPhraseID, kSavedIntLimit - 1) + 1);
    m_iBoyIdleCnt = 4 + platform::Rand() % 2;
    const TCry& cry = kCries[size_t(m_iBoyPhraseID) % std::size(kCries)];
    PlaySavedAnimation(cry.animation);
    SayOther(Line(cry.line));
    // Only the first four cries are heard; later ones are only shown.
    if (m_iBoyPhraseID < 5)
        PlaySound(cry.sound);
}

// ---- hints and pending work ----

bool TScreen_07::LanternWorkOpen() const
{
    // Two strands run side by side in zoom 1, the bird's and the lantern's, and one open step in
    // either is enough. Steps that need an item count only while it is held: with the feather
    // taken, z1_Target_click_ruchk done and no matches in hand, the answer is false and the hint
    // looks elsewhere.
    return (m_bStepLadderUsed && !m_bToyBallUsed && HasItem(kToyBall)) || (m_bToyBallUsed && !m_bWritingFeatherTaken) ||
           (m_bStepLadderUsed && !m_bDoorClosedClicked) || (m_bDoorClosedClicked && !m_bRuchkClicked) ||
           (m_bRuchkClicked && !m_bMatchesUsed && HasItem(kMatches)) || (m_bMatchesUsed && !m_bLanternTaken);
}

bool TScreen_07::MakeHint()
{
    // A false result means that the hint is not used up. The steps below follow the order of play,
    // and an open zoom keeps the hint inside itself.
    if (HintAtPickableObject())
        return true;
    if (m_bZoom1) {
        if (!m_bToyBallUsed && HasItem(kToyBall))
            return HintToWidget("z1_Target_use_toy_ball");
        // The feather is still to be taken, yet the search for pickable objects above gave no
        // hint. Returning here avoids sending the player on to another step.
        if (m_bToyBallUsed && !m_bWritingFeatherTaken)
            return false;
        if (!m_bDoorClosedClicked)
            return HintToWidget("z1_door_closed");
        if (!m_bRuchkClicked)
            return HintToWidget("z1_Target_click_ruchk");
        if (!m_bMatchesUsed && HasItem(kMatches))
            return HintToWidget("z1_Target_use_matches");
        if (m_bMatchesUsed && !m_bLanternTaken)
            return false;
        return HintToZoomClose();
    }
    if (m_bZoom2)
        return m_bCoinTaken ? HintToZoomClose() : false;
    // With the oiler still in the street, hints go no further than the pickable search above.
    if (!m_bOilerTaken)
        return false;
    if (!m_bStepLadderUsed && HasItem(kStepLadder))
        return HintToWidget("Target_use_step-ladder");
    if (!m_bWalletUsed && HasItem(kWallet))
        return HintToWidget("Target_Boy");
    // From here on the hint only shows where to go, so the results are dropped and false is
    // returned.
    if (LanternWorkOpen())
        HintToWidget("Target_zoom_1");
    else if (m_bWalletUsed && !m_bCoinTaken)
        HintToWidget("Target_zoom_2");
    else if (HasPendingBehind(STATE_SCREEN_08))
        HintToWidget("Target_Screen_08");
    else
        HintToWidget("Target_Back0");
    return false;
}

bool TScreen_07::HasOwnPendingActions()
{
    // These are the conditions MakeHint tests in the street, without the exits. A new step has to
    // be added in both places, or in LanternWorkOpen, which they share.
    return !m_bOilerTaken || (!m_bStepLadderUsed && HasItem(kStepLadder)) || (!m_bWalletUsed && HasItem(kWallet)) ||
           LanternWorkOpen() || (m_bWalletUsed && !m_bCoinTaken);
}

std::vector<int> TScreen_07::OpenExits()
{
    // Target_Back and Target_Back0 lead to the same scene, so it is listed once.
    return {STATE_SCREEN_08, STATE_SCREEN_06};
}

THiddenObjectGame* NewScreen_07()
{
    // Nothing here keeps the pointer, so the new scene belongs to the caller.
    return new TScreen_07();
}
