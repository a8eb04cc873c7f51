// TScreen_12: the hidden room. The lens shows the murdered wives' ghosts and opens the two
// zooms: the dress (the evidence) and the writing place, where the ink pot and the feather
// write the letter that Mary's medallion proves. Closing the writing place then starts the
// chanting ghosts' cut-scene; at its end the villain is near and a poltergeist starts.
#include "scenes/firstcity/Screen_12.h"

#include "game/GameApp.h"
#include "game/GameStates.h"
#include "game/ui/ZoomScreenFrame.h"
#include "localisation/LocTable.h"
#include "scenes/Scenes.h"
#include "scenes/firstcity/FirstCityScenes.h"

namespace {

// Leads the player along a chain of steps recorded in saved bools: the lens, the strip, ink pot
// and feather in either order, the letter, the medallion, the cut-scene. Clicks arrive in
// OnTargetObjectClick, which hands the writing steps to ClickWritingPlace and ClickLetter. Two
// animations report back through OnSecondSightEnd, which opens the way to the zooms, and
// OnMedallionLeft, which closes zoom 2. ShowZoom watches for that closing and starts the
// cut-scene, which ends in OnGhostTrailerEnd. The hints are worked out from the same flags.
const TSceneInfo kInfo12 = {"12", STATE_SCREEN_12, TSceneKind::Location, "screen\\Screen_12\\", "Screen_12State",
                          "Screen_12State", 112, 5, 1};

constexpr const char* kInkPot = "inventory_ink-pot";
constexpr const char* kFeather = "inventory_writing-feather";
constexpr const char* kMedallion = "inventory_Marys_medallion";
constexpr const char* kFeatherSpot = "z2_writing-feather";
constexpr const char* kWhisperLoop = "SE_x12_whisper_loop";
constexpr const char* kHostLine =
    "Host should come back in minutes and it would be dangerous if murderer will catch us in his own house.";

} // namespace

TScreen_12::TScreen_12() : TLocationScene(kInfo12)
{
    SaveBool("m_bZoom1", m_bZoom1);
    SaveBool("m_bZoom2", m_bZoom2);
    SaveBool("m_bStripClicked", m_bStripClicked);
    SaveBool("m_bMarysMedallionTaken", m_bMarysMedallionTaken);
    SaveBool("m_bInkPotUsed", m_bInkPotUsed);
    SaveBool("m_bWritingFeatherUsed", m_bWritingFeatherUsed);
    SaveBool("m_bMarysMedallionUsed", m_bMarysMedallionUsed);
    SaveBool("m_bScrWritingFeatherUsed", m_bScrWritingFeatherUsed);
    SaveBool("m_bSSUsed", m_bSSUsed);
    SaveBool("m_bTrailer1Shown", m_bTrailer1Shown);
    SaveBool("m_bTrailer1Started", m_bTrailer1Started);

    // PlaySavedAnimation is later given these file names without folder and extension, so renaming
    // a file means changing its calls too. The completions are bound here, because the calls that
    // play the animations pass none.
    SaveAnimation("loop_poltergeist.xml", nullptr);
    SaveAnimationFile("use_SS", "screen\\screen_12\\use_SS.xml", true, [this] { OnSecondSightEnd(); });
    SaveAnimation("zoom_2\\z2_click_1.xml", nullptr);
    SaveAnimation("zoom_2\\z2_ink-pot.xml", nullptr);
    SaveAnimation("zoom_2\\z2_writing-feather.xml", nullptr);
    SaveAnimation("zoom_2\\z2_write_letter.xml", nullptr);
    SaveAnimation("zoom_2\\z2_Marys_medallion.xml", [this] { OnMedallionLeft(); });

    DefineZoom(1, m_bZoom1, 845, 493);
    DefineZoom(2, m_bZoom2, 526, 341);

    CreateTrailer("screen\\Trailer_12_Ghosts_chanting", 1);

    DealsIn(kInkPot, "Ink Pot");
    DealsIn(kFeather, "Writing Feather");
    DealsIn(kMedallion, "Marys Medallion");
}

// ---- entering ----

void TScreen_12::RegisterObjects()
{
    static const std::pair<const char*, int> kHotSpots[] = {
        {"Target_Back", kCursorBack},
        {"Target_SS", kCursorUse},
        {"z1_Target_info", kCursorArrow},
        {"z2_Target_CLICK", kCursorHand},
    };
    for (const auto& [name, kind] : kHotSpots)
        AddTargetObject(name, kind);
}

void TScreen_12::RestoreScene()
{
    CloseShowingTutorialMessage();
    PlaySceneAnimation("loop_SS.xml", nullptr, true);
    PlaySceneAnimation("loop_after_start.xml", nullptr, true);
    RecordDeveloperLens(false, false);
}

int TScreen_12::MusicTrack() const
{
    // OnSecondSightEnd repeats this choice and OnGhostTrailerEnd selects 7 itself, so a change of
    // track has to be made in all three.
    return m_bTrailer1Shown ? 7 : 5;
}

void TScreen_12::OnSceneEnterComplete()
{
    AddJournalTask("task_loc_11_hidden_room");
    // A cut-scene broken off by leaving the scene or the program starts again from its start.
    if (m_bTrailer1Started && !m_bTrailer1Shown)
        StartGhostCutScene();
    if (m_bTrailer1Shown) {
        PlaySound("SE_woman_scream");
        StartFearSounds();
    }
}

// ---- the view ----

void TScreen_12::UpdateSceneParticles()
{
    ShowActionSparkle("Particle_zoom_1", m_bSSUsed && !m_bMarysMedallionTaken);
    SetWidgetVisible("Particle_zoom_2", false);
    // The openers become visible as soon as the lens is used, yet they are registered as targets
    // only in OnSecondSightEnd, when the ghost animation is over.
    SetWidgetVisible("Target_zoom_1", m_bSSUsed);
    SetWidgetVisible("Target_zoom_2", m_bSSUsed);
    ShowSecondSightSparkle("Particle_SS", !m_bSSUsed);
    // Exactly one of the two targets takes clicks at a time: WRITE until both ink pot and feather
    // are in, LETTER from then on. The letter therefore can't be started with only one of them in
    // place.
    const bool bothIn = m_bInkPotUsed && m_bWritingFeatherUsed;
    SetWidgetProperty("z2_Target_LETTER", "IgnoreMouseClicks", bothIn ? "0" : "1");
    SetWidgetProperty("z2_Target_WRITE", "IgnoreMouseClicks", bothIn ? "1" : "0");
    if (m_bScrWritingFeatherUsed) {
        SetWidgetVisible(kFeatherSpot, false);
        SetWidgetVisible(std::string(kFeatherSpot) + "_sh", false);
    }
}

void TScreen_12::ShowZoom(int k, bool open, bool animated)
{
    // An animated request that comes while the zoom's frame is busy is dropped, not queued.
    if (animated && IsZoomFrameBusy(k))
        return;
    TLocationScene::ShowZoom(k, open, animated);
    // It doesn't matter who closes the zoom. m_bMarysMedallionUsed is set at the click, so a
    // player who closes it before the medallion's animation ends starts the cut-scene just as
    // OnMedallionLeft does. m_bTrailer1Started keeps a later closing from starting it a second
    // time.
    if (k == 2 && !open && animated && m_bScrWritingFeatherUsed && m_bMarysMedallionUsed && !m_bTrailer1Started) {
        m_bTrailer1Started = true;
        StartGhostCutScene();
    }
}

// Shared by the first start and by the restart on entering. The whisper is started as a loop and
// runs until OnGhostTrailerEnd stops it.
void TScreen_12::StartGhostCutScene()
{
    PlaySound(kWhisperLoop, true);
    StartCutScene(Trailer(1), [this] { OnGhostTrailerEnd(); }, kKeepMusic);
}

// ---- hot spots ----

void TScreen_12::OnTargetObjectClick(hxWidget* widget)
{
    if (!widget)
        return;
    const std::string name = widget->GetName();
    static const std::vector<TExit> kExits = {{"Target_Back", STATE_SCREEN_11, "", false, true}};
    if (ClickExits(kExits, name) || ClickZoomOpener(name))
        return;
    if (name == "z1_Target_info") {
        Say(Line("This dress seems to be prepared to take it's place in round dance of death in this vilians den of horror... It is an evidence of villains vile plans."));
        // The opener goes at the first look, so the dress can't be opened again once its zoom is
        // closed.
        RemoveTargetObject("Target_zoom_1");
    } else if (name == "z2_Target_CLICK") {
        m_bStripClicked = true;
        PlaySavedAnimation("z2_click_1");
        RemoveTargetObject(name);
        AddTargetObject("z2_Target_WRITE", kCursorUse);
        AddTargetObject("z2_Target_LETTER", kCursorUse);
        PlaySound("SE_x2h_paper");
    } else if (name == "back") {
        Say(Line(kHostLine));
    } else if (name == "z2_Target_WRITE") {
        ClickWritingPlace();
    } else if (name == kFeatherSpot) {
        if (GameApp* app = App())
            app->GameCursor().AttachWidget(widget, 2, false);
    } else if (name == "z2_Target_LETTER") {
        ClickLetter();
    } else if (name == "Target_SS") {
        // Any answer but Lens leaves the scene as it is. Past this point the HUD is hidden and the
        // music changed, and both are put back in OnSecondSightEnd.
        if (ClickSecondSight() != TLensClick::Lens)
            return;
        m_bSSUsed = true;
        LetGoOfCarriedItem();
        RemoveTargetObject(name);
        PlaySound("SE_x12_whisper");
        PlaySound("SE_x0_mystichit");
        SelectMusicTrack(9);
        HideHud();
        AddJournalTask("task_loc_12_SS_7_Ghost_wives");
        PlaySavedAnimation("use_SS");
        UpdateParticles();
    }
}

void TScreen_12::ClickWritingPlace()
{
    const std::string carried = CarriedItem();
    if (carried.empty()) {
        Say(Line("I need an ink and something to write a note."));
    } else if (carried == kInkPot && !m_bInkPotUsed) {
        m_bInkPotUsed = true;
        PlaySavedAnimation("z2_ink-pot");
        ConsumeCarriedItem(kInkPot);
        // Whichever of the two items comes second finds the other's flag set, removes the WRITE
        // target and refreshes the view, which hands the clicks to LETTER. With the first item
        // there is nothing to switch yet.
        if (m_bWritingFeatherUsed) {
            RemoveTargetObject("z2_Target_WRITE");
            UpdateParticles();
        }
    } else if (carried == kFeather && !m_bWritingFeatherUsed) {
        m_bWritingFeatherUsed = true;
        PlaySavedAnimation("z2_writing-feather");
        ConsumeCarriedItem(kFeather);
        // The feather put down here becomes something to lift again: its widget, not the inventory
        // item, is what ClickLetter expects on the cursor.
        AddTargetObject(kFeatherSpot, kCursorHand);
        if (m_bInkPotUsed) {
            RemoveTargetObject("z2_Target_WRITE");
            UpdateParticles();
        }
    }
}

void TScreen_12::ClickLetter()
{
    const std::string carried = CarriedItem();
    if (carried.empty()) {
        Say(m_bScrWritingFeatherUsed
                ? Line("Now we need to leave a proof - put something that belonged to Mary - the last wife of Blue Beard.")
                : Line("I should leave a note to villain. I think the letter from his current wife breaking with him will make him go to rage and attract to our train."));
    } else if (carried == kFeatherSpot && !m_bScrWritingFeatherUsed) {
        PlaySound("SE_x12_letter");
        // The feather on the cursor is a widget of the scene, so it is only let go; the inventory
        // feather was already consumed in ClickWritingPlace. UpdateParticles then hides the widget
        // and its _sh partner.
        LetGoOfCarriedItem();
        m_bScrWritingFeatherUsed = true;
        PlaySavedAnimation("z2_write_letter");
        UpdateParticles();
        AddJournalTask("task_loc_12_z2_letter_medallion");
    } else if (carried == kMedallion && m_bScrWritingFeatherUsed && !m_bMarysMedallionUsed) {
        m_bMarysMedallionUsed = true;
        PlaySavedAnimation("z2_Marys_medallion");
        ConsumeCarriedItem(kMedallion);
        RemoveTargetObject("z2_Target_LETTER");
        PlaySound("SE_x12_medalion");
    }
}

// ---- completions ----

void TScreen_12::OnSecondSightEnd()
{
    SelectMusicTrack(m_bTrailer1Shown ? 7 : 5);
    ShowHud();
    AddTargetObject("Target_zoom_1", kCursorZoom);
    AddTargetObject("Target_zoom_2", kCursorZoom);
}

void TScreen_12::OnMedallionLeft()
{
    // The player may have closed the zoom while the animation ran. ShowZoom has then started the
    // cut-scene already, and there is nothing left to close.
    if (m_bZoom2)
        ShowZoom(2, false, true);
}

void TScreen_12::OnGhostTrailerEnd()
{
    // From here on MusicTrack answers 7, and OnSceneEnterComplete plays the scream on entering
    // instead of starting the cut-scene again.
    m_bTrailer1Shown = true;
    ShowHud();
    Say(Line(kHostLine));
    SelectMusicTrack(7);
    PlaySound("SE_woman_scream");
    PlaySound("SE_FEAR_AMB1");
    StartFearSounds();
    PlaySavedAnimation("loop_poltergeist", true);
    AddTargetObject("back", kCursorArrow);
    StopSound(kWhisperLoop);
}

// ---- picking ----

void TScreen_12::OnPickableObjectPicked(hxWidget* widget, TPickableObject& object)
{
    // The dress's zoom is prepared for a medallion of its own; the scene registers none.
    if (object.widgetName == "z1_Marys_medallion") {
        m_bMarysMedallionTaken = true;
        CloseZoomWithTail(1);
        RemoveTargetObject("Target_zoom_1");
        UpdateParticles();
    }
    TLocationScene::OnPickableObjectPicked(widget, object);
}

// ---- hints and pending work ----

bool TScreen_12::WritingPlaceHasWork() const
{
    // Lists the steps possible right now. Items count only while the player holds them, but the
    // strip and the writing need nothing from the inventory. MakeHint tests the same steps one by
    // one inside zoom 2; if the two differed, a hint could lead into the zoom and then straight
    // out again.
    return !m_bStripClicked || (!m_bWritingFeatherUsed && HasItem(kFeather)) ||
           (!m_bInkPotUsed && HasItem(kInkPot)) ||
           (m_bWritingFeatherUsed && m_bInkPotUsed && !m_bScrWritingFeatherUsed) ||
           (m_bScrWritingFeatherUsed && !m_bMarysMedallionUsed && HasItem(kMedallion));
}

bool TScreen_12::MakeHint()
{
    if (HintAtPickableObject())
        return true;
    if (m_bZoom1)
        return HintToZoomClose();
    if (m_bZoom2) {
        if (!m_bStripClicked)
            return HintToWidget("z2_Target_CLICK");
        if ((!m_bWritingFeatherUsed && HasItem(kFeather)) || (!m_bInkPotUsed && HasItem(kInkPot)))
            return HintToWidget("z2_Target_WRITE");
        if (m_bWritingFeatherUsed && m_bInkPotUsed && !m_bScrWritingFeatherUsed) {
            // Writing takes two clicks, first on the feather and then on the letter, so the hint
            // marks both widgets.
            HintToWidget(kFeatherSpot);
            if (THintInterface* hints = Hints())
                hints->SecondHintToWidgetName("z2_Target_LETTER");
            return true;
        }
        if (m_bScrWritingFeatherUsed && !m_bMarysMedallionUsed && HasItem(kMedallion))
            return HintToWidget("z2_Target_LETTER");
        return HintToZoomClose();
    }
    if (!m_bSSUsed)
        return HintSecondSight("Target_SS", true);
    return HintFirstOpenSpot(*this, {{WritingPlaceHasWork(), "Target_zoom_2"}});
}

bool TScreen_12::HasOwnPendingActions()
{
    return !m_bSSUsed || WritingPlaceHasWork();
}

void TScreen_12::CollectScreens(std::vector<int>& visited)
{
    // A false answer from Visit ends the walk at this room. Otherwise it goes on to scene 11, the
    // one room the exit Target_Back leads to.
    if (!Visit(visited))
        return;
    if (THiddenObjectGame* room = SceneObject(STATE_SCREEN_11))
        room->CollectScreens(visited);
}

THiddenObjectGame* NewScreen_12()
{
    return new TScreen_12();
}
