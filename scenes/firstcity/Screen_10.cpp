// TScreen_10: the mansion hall. The casket takes the image piece and gives the seal ring; the
// letter sheet laid on the door's bird outline is cut into a template with the knife, the
// template cuts a glass bird at the cutting place, and the bird in the door's window opens the
// way to the globe room. The lens shows traces on the hall and then a spot in zoom 3 that gives
// the coloured glass shard after three hits. After scene 12's first cut-scene a poltergeist
// drives the player out.
#include "scenes/firstcity/Screen_10.h"

#include "game/GameAnim.h"
#include "game/GameApp.h"
#include "game/GameFunctor.h"
#include "game/GameStates.h"
#include "game/ui/UiWidgets.h"
#include "game/ui/ZoomScreenFrame.h"
#include "localisation/LocTable.h"
#include "scenes/Scenes.h"
#include "scenes/firstcity/FirstCityScenes.h"

namespace {

const TSceneInfo kInfo10 = {"10", STATE_SCREEN_10, TSceneKind::Location, "screen\\Screen_10\\", "Screen_10State",
                          "Screen_10State", 110, 5, 1};

// Hands are matched against these names by content, because CarriedItem() is stored in a
// std::string before most comparisons.
constexpr const char* kKnife10 = "inventory_knife";
constexpr const char* kImagePiece = "inventory_image_piece";
constexpr const char* kLetterSheet = "inventory_letter_sheet";
constexpr const char* kGlass = "inventory_rectangular_glass";
constexpr const char* kTemplate = "inventory_bird_template";
constexpr const char* kBird = "inventory_bird";
// The cutter is a widget of zoom 4 and not an inventory item: it rides on the cursor, so it has no
// DealsIn entry and is never passed to ConsumeCarriedItem().
constexpr const char* kCutter = "z4_glasscutter_ani";
constexpr const char* kLeaveLine = "I have to leave now not to be caught by murderer BlueBeard in anger.";
constexpr const char* kTemplateLine = "I need a template if I want to cut something special of this glass.";
// One-shot door animations that hold back an animated close of zoom 2. The zoom's idle loop is
// left out on purpose: it runs until the door opens, so listing it would keep the zoom from
// closing at all.
const char* const kZoom2Actions[] = {"zoom_2\\z2_use_letter_sheet.xml", "zoom_2\\z2_use_knife.xml",
                                     "zoom_2\\z2_use_bird.xml", "zoom_2\\z2_door_open.xml"};

} // namespace

// The Save calls follow the declaration order in the header, which is the save order there; a new
// member has to go in at the same place in both.
TScreen_10::TScreen_10() : TLocationScene(kInfo10)
{
    SaveBool("m_bZoom1", m_bZoom1);
    SaveBool("m_bZoom2", m_bZoom2);
    SaveBool("m_bZoom3", m_bZoom3);
    SaveBool("m_bZoom4", m_bZoom4);
    SaveBool("m_bKnifeClicked", m_bKnifeClicked);
    SaveBool("m_bImagePieceUsed", m_bImagePieceUsed);
    SaveBool("m_bShkatulkKrishkClicked", m_bShkatulkKrishkClicked);
    SaveBool("m_bKnifeTaken", m_bKnifeTaken);
    SaveBool("m_bSealRingTaken", m_bSealRingTaken);
    SaveBool("m_bGlassUsed", m_bGlassUsed);
    SaveBool("m_bBirdTemplateUsed", m_bBirdTemplateUsed);
    SaveBool("m_bGlassCutterUsed", m_bGlassCutterUsed);
    SaveBool("m_bBirdTaken", m_bBirdTaken);
    SaveBool("m_bLetterSheetUsed", m_bLetterSheetUsed);
    SaveBool("m_bKnifeUsed", m_bKnifeUsed);
    SaveBool("m_bBirdUsed", m_bBirdUsed);
    SaveBool("m_bUpRoundClicked", m_bUpRoundClicked);
    SaveBool("m_bBirdTemplateTaken", m_bBirdTemplateTaken);
    SaveBool("m_bSSUsed", m_bSSUsed);
    SaveBool("m_bZ3SSUsed", m_bZ3SSUsed);
    // The counter names an animation file.
    SaveInt("m_iZ3ClickCounter", m_iZ3ClickCounter, 0, kZ3Clicks, TOutOfRange::Clamp);
    SaveBool("m_bColoredGlassShardTaken", m_bColoredGlassShardTaken);

    // PlaySavedAnimation() is later called with the bare file name, so
    // "zoom_1\z1_use_image_piece.xml" is played as "z1_use_image_piece". The handler that should
    // run at the end is given here, since the calls that start these animations pass none.
    SaveAnimation("zoom_1\\z1_use_image_piece.xml", nullptr);
    SaveAnimation("zoom_1\\z1_shkatulk_krishk.xml", nullptr);
    SaveAnimation("zoom_2\\z2_loop_after_start.xml", nullptr);
    SaveAnimation("zoom_2\\z2_use_letter_sheet.xml", nullptr);
    SaveAnimation("zoom_2\\z2_use_knife.xml", [this] { OnKnifeCutEnd(); });
    SaveAnimation("zoom_2\\z2_use_bird.xml", nullptr);
    SaveAnimation("zoom_2\\z2_door_open.xml", nullptr);
    SaveAnimation("zoom_4\\z4_use_glass.xml", nullptr);
    SaveAnimation("zoom_4\\z4_use_bird_template.xml", nullptr);
    SaveAnimation("zoom_4\\z4_cut_the_bird.xml", [this] { OnBirdCut(); });
    SaveAnimation("use_ss.xml", [this] { OnSecondSightEnd(); });
    SaveAnimation("poltergeist_start.xml", [this] { OnPoltergeistStarted(); });
    SaveAnimation("loop_poltergeist.xml", nullptr);

    // The first argument is the zoom number used throughout: ShowZoom() and CloseZoomWithTail()
    // take it, and the opener's hot spot is named "Target_zoom_" plus that number.
    DefineZoom(1, m_bZoom1, 83, 426);
    DefineZoom(2, m_bZoom2, 350, 76);
    DefineZoom(3, m_bZoom3, 301, 366);
    DefineZoom(4, m_bZoom4, 952, 458);

    DealsIn(kImagePiece, "Image Piece");
    DealsIn(kGlass, "Glass");
    DealsIn(kTemplate, "Bird Template");
    DealsIn(kLetterSheet, "Letter Sheet");
    DealsIn(kKnife10, "Knife");
    DealsIn(kBird, "Bird");
}

// ---- entering ----

void TScreen_10::RegisterObjects()
{
    // Only the spots of the first stage are registered here. The casket lid, the knife, bird and
    // opening spots of the door and the click spot of zoom 3 are added by the handlers when the
    // step before them is done. Target_Screen_11 exists from the start but stays hidden until the
    // door is open.
    static const std::pair<const char*, int> kHotSpots[] = {
        {"Target_Back", kCursorBack},
        {"Target_Screen_11", kCursorForward},
        {"Target_zoom_1", kCursorZoom},
        {"Target_zoom_2", kCursorZoom},
        {"Target_zoom_3", kCursorZoom},
        {"Target_zoom_4", kCursorZoom},
        {"Target_SS", kCursorArrow},
        {"z3_Target_SS", kCursorArrow},
        {"z1_Target_use_image_piece", kCursorUse},
        {"z2_Target_use_letter_sheet", kCursorUse},
        {"z4_glasscutter", kCursorHand},
        {"z4_Target_USE", kCursorUse},
    };
    for (const auto& [name, kind] : kHotSpots)
        AddTargetObject(name, kind);
    // The knife can be taken at once. The seal ring, the template, the bird and the shard become
    // pickable later, in the handlers that uncover them.
    AddPickableObject("z1_knife", kKnife10, LocGetInventory("Knife"), "", true, false);
}

void TScreen_10::StartPreRestoreLoops()
{
    PlaySceneAnimation("loop_SS.xml", nullptr, true);
    // The door's idle loop belongs to the shut door only. ClickDoor() stops it on opening, and
    // without this test it would start again on the next entry.
    if (!m_bUpRoundClicked)
        PlaySavedAnimation("z2_loop_after_start", true);
    PlaySceneAnimation("zoom_3\\z3_loop_after_start.xml", nullptr, true);
    PlaySceneAnimation("zoom_3\\loop_SS.xml", nullptr, true);
}

void TScreen_10::LoadState(bool flagsOnly)
{
    // The base call has to come first, because the code below reads flags that it loads.
    TLocationScene::LoadState(flagsOnly);
    // With flagsOnly set, or with no saved record, the method ends with the members dealt with and
    // leaves the widgets alone.
    if (flagsOnly || !SavedRecord())
        return;
    if (m_bSSUsed)
        SetWidgetProperty("10_Bluebeards_Hall", "Image", "");
    UpdateParticles();
}

void TScreen_10::RestoreScene()
{
    PlaySceneAnimation("loop_after_start.xml", nullptr, true);
    CloseShowingTutorialMessage();
    RecordDeveloperLens(false, false);
}

int TScreen_10::MusicTrack() const
{
    // The condition is the one that starts the poltergeist in OnSceneEnterComplete(), so the music
    // and the haunting change together.
    return FirstCityTurned() ? 7 : 5;
}

void TScreen_10::OnSceneEnterComplete()
{
    // The steps are separate ifs, not else branches, so a single entry can pass through several.
    // On a first visit with FirstCityTurned() already true, m_iCurState goes 0, 1, 2 in this one
    // call and the fear sounds start as well; an entry that finds it at 2 starts only the sounds.
    if (m_iCurState == 0) {
        Say(Line("Now I have to find any evidence of evil nature of house owner, as I was asked. Not to make a fatal mistake."));
        m_iCurState = 1;
    }
    if (m_iCurState == 1 && FirstCityTurned()) {
        PlaySavedAnimation("poltergeist_start");
        Say(Line(kLeaveLine));
        // The way on and the casket are withdrawn, and the new "back" spot answers clicks with the
        // leave line. Target_Back is kept, so the player can still go out to scene 9.
        RemoveTargetObject("Target_Screen_11");
        RemoveTargetObject("Target_zoom_1");
        AddTargetObject("back", kCursorArrow);
        m_iCurState = 2;
    }
    if (m_iCurState == 2) {
        PlaySound("SE_FEAR_AMB3");
        StartFearSounds();
    }
}

// ---- the frame ----

void TScreen_10::UpdateScene()
{
    // The cutter has two looks, one lying in the zoom with its shadow and one on the cursor. Both
    // are worked out from the cursor each time, so dropping the cutter needs no handler of its
    // own. If it is not carried and the bird is already cut, all three widgets get colour 0.
    const bool carried = CarriedItem() == kCutter;
    const char* lying = carried || m_bGlassCutterUsed ? "0" : kTextColour;
    SetWidgetProperty("z4_glasscutter", "Color", lying);
    SetWidgetProperty("z4_glasscutter_sh", "Color", lying);
    SetWidgetProperty(kCutter, "Color", carried ? kTextColour : "0");
}

// ---- the view ----

void TScreen_10::UpdateSceneParticles()
{
    // Everything here is derived from the flags alone, so it can run again at any moment. Handlers
    // must set their flag before they call UpdateParticles(), or the view keeps showing the
    // earlier stage.
    ShowActionSparkle("Particle_zoom_1", !(m_bKnifeTaken && m_bSealRingTaken));
    ShowActionSparkle("Particle_zoom_2", !m_bUpRoundClicked);
    ShowActionSparkle("Particle_zoom_3", m_bSSUsed && !m_bColoredGlassShardTaken);
    ShowActionSparkle("Particle_zoom_4", !m_bBirdTaken);
    ShowActionSparkle("z3_Particle_SS", m_bZoom3 && !m_bZ3SSUsed);
    SetWidgetVisible("z3_Target_SS", m_bZoom3 && !m_bZ3SSUsed);
    SetWidgetVisible("1_knife", !m_bKnifeTaken);
    SetWidgetVisible("Target_zoom_2", !m_bUpRoundClicked);
    // Zoom 3 can be opened only after the lens has been used on the hall, which is also why its
    // sparkle above tests m_bSSUsed.
    SetWidgetVisible("Target_zoom_3", m_bSSUsed);
    SetWidgetVisible("Target_SS", !m_bSSUsed);
    ShowSecondSightSparkle("Particle_SS", !m_bSSUsed);
    SetWidgetVisible("Target_Screen_11", m_bUpRoundClicked);
    // The flags stay set once a stage is passed, so the latest stage is tested first. With the
    // piece used and the lid clicked but the ring still inside, the frame is "2". Frame numbers do
    // not follow the order of play: the untouched casket is "1" and the one with its piece in is
    // "0".
    const char* casket = m_bSealRingTaken           ? "3"
                         : m_bShkatulkKrishkClicked ? "2"
                         : m_bImagePieceUsed        ? "0"
                                                    : "1";
    SetWidgetProperty("1_shkatulk", "TileAnimFrameIndex", casket);
    // Frame "2" shows only while the sheet lies uncut on the door. After the cut the door returns
    // to "0" until it is opened, which gives "1".
    const char* door = m_bUpRoundClicked ? "1" : (m_bLetterSheetUsed && !m_bKnifeUsed) ? "2" : "0";
    SetWidgetProperty("2_door", "TileAnimFrameIndex", door);
    // Latest stage first again, with frames out of play order: empty "0", glass laid "1", template
    // on it "4", bird cut "3", bird taken "2".
    const char* glass = m_bBirdTaken          ? "2"
                        : m_bGlassCutterUsed  ? "3"
                        : m_bBirdTemplateUsed ? "4"
                        : m_bGlassUsed        ? "1"
                                              : "0";
    SetWidgetProperty("4_glass", "TileAnimFrameIndex", glass);
}

// Only an animated close of zoom 2 can be refused. Opening, closing without animation and the
// other zooms go straight to the base class.
void TScreen_10::ShowZoom(int k, bool open, bool animated)
{
    if (k == 2 && !open && animated) {
        if (IsZoomFrameBusy(k))
            return;
        // The door's own animations end with the zoom as they left it.
        for (const char* file : kZoom2Actions)
            if (IsAnimationPlaying(SceneFile(file)))
                return;
    }
    TLocationScene::ShowZoom(k, open, animated);
}

bool TScreen_10::IsSecondSightAvailable()
{
    // The lens has two uses here, first on the hall and then inside zoom 3. After the first use it
    // is available only while zoom 3 is open: with m_bSSUsed set and the zoom shut the result is
    // false, even if m_bZ3SSUsed is still false.
    return LensOwned() && (!m_bSSUsed || (m_bZoom3 && !m_bZ3SSUsed));
}

// ---- hot spots ----

void TScreen_10::OnTargetObjectClick(hxWidget* widget)
{
    if (!widget)
        return;
    // The name is copied, so it stays valid after the handlers below remove the hot spot it came
    // from.
    const std::string name = widget->GetName();
    const std::string carried = CarriedItem();
    static const std::vector<TExit> kExits = {
        {"Target_Back", STATE_SCREEN_09, "", false, true},
        {"Target_Screen_11", STATE_SCREEN_11},
    };
    if (name == "back") {
        Say(Line(kLeaveLine));
        return;
    }
    // Exits and zoom openers get the click before the puzzle spots; once either has handled it,
    // nothing below runs.
    if (ClickExits(kExits, name) || ClickZoomOpener(name))
        return;
    // The use spots share one pattern: an empty hand gets a spoken clue, the right item is used,
    // and any other item is passed over with no change of state.
    if (name == "z1_Target_use_image_piece") {
        if (carried.empty()) {
            Say(Line("Locked. Half of the porcelain image piece is missing."));
            PlaySceneAnimation("zoom_1\\z1_click.xml", nullptr, false);
        } else if (carried == kImagePiece) {
            m_bImagePieceUsed = true;
            PlaySavedAnimation("z1_use_image_piece");
            ConsumeCarriedItem(kImagePiece);
            RemoveTargetObject(name);
            // The lid becomes clickable only now, in place of the removed use spot, so the casket
            // cannot be opened before the image piece is in.
            AddTargetObject("z1_shkatulk_krishk", kCursorHand);
            UpdateParticles();
        }
    } else if (name == "z1_shkatulk_krishk") {
        PlaySound("SE_x1_door_lock");
        m_bShkatulkKrishkClicked = true;
        PlaySavedAnimation("z1_shkatulk_krishk");
        // The ring is registered only when the lid opens, which keeps it out of reach and out of
        // the hints until then.
        AddPickableObject("z1_seal-ring", "inventory_seal-ring", LocGetInventory("Seal Ring"), "", true, false);
        RemoveTargetObject(name);
        UpdateParticles();
    } else if (name == "z4_glasscutter") {
        GameApp* app = App();
        // Attaching the widget to the cursor is what makes CarriedItem() match kCutter in
        // UpdateScene() and ClickCuttingPlace(). Without the application object or the widget the
        // click does nothing.
        if (hxWidget* cutter = ui::Find(kCutter); app && cutter)
            app->GameCursor().AttachWidget(cutter, kCursorUse, false);
    } else if (name == "z4_Target_USE") {
        ClickCuttingPlace();
    } else if (name.rfind("z2_", 0) == 0) {
        // All spots whose names begin with "z2_" belong to the door and are told apart there.
        ClickDoor(name);
    } else if (name == "Target_SS") {
        // Any result other than Lens leaves the flag unset and the spot in place, so the player
        // can try again.
        if (ClickSecondSight() != TLensClick::Lens)
            return;
        m_bSSUsed = true;
        LetGoOfCarriedItem();
        PlaySound("SE_x0_mystichit");
        SelectMusicTrack(9);
        // The HUD comes back in OnSecondSightEnd(), which the constructor ties to the end of
        // "use_ss". Starting that animation without its handler would leave the HUD hidden and the
        // second-sight music on.
        HideHud();
        PlaySavedAnimation("use_ss");
        AddJournalTask("task_loc_10_traces");
        UpdateParticles();
    } else if (name == "z3_Target_SS") {
        if (ClickSecondSight() != TLensClick::Lens)
            return;
        m_bZ3SSUsed = true;
        LetGoOfCarriedItem();
        PlaySound("SE_x0_mystichit");
        SelectMusicTrack(9);
        // Unlike on the hall, the HUD stays up here, so only the music has to be put back. The
        // lambda captures nothing and therefore does not depend on the scene object.
        PlaySceneAnimation("zoom_3\\z3_ss.xml", MakeFunctor([](hxCallbackArgs*) { SelectMusicTrack(5); }), false);
        RemoveTargetObject(name);
        AddTargetObject("z3_Target_CLICK", kCursorHand);
        UpdateParticles();
    } else if (name == "z3_Target_CLICK") {
        // The counter forms part of the file name, so it must not go past kZ3Clicks: a fourth
        // click would ask for z3_click_4.xml.
        if (m_iZ3ClickCounter >= kZ3Clicks)
            return;
        // The first click takes the counter from 0 to 1 and plays z3_click_1.xml. Clicks one and
        // two have wood sounds of their own; the third falls to the last branch, which removes the
        // spot and uncovers the shard.
        ++m_iZ3ClickCounter;
        PlaySceneAnimation("zoom_3\\z3_click_" + std::to_string(m_iZ3ClickCounter) + ".xml", nullptr, false);
        if (m_iZ3ClickCounter == 1) {
            PlaySound("SE_x10_hitwood1");
        } else if (m_iZ3ClickCounter == 2) {
            PlaySound("SE_x10_hitwood2");
        } else {
            PlaySound("SE_CHEST");
            RemoveTargetObject(name);
            AddPickableObject("z3_colored_glass_shard", "inventory_colored_glass_shard",
                              LocGetInventory("Colored Glass Shard"), "", true, false);
        }
    }
}

void TScreen_10::ClickCuttingPlace()
{
    // One hot spot serves three steps, and the flags decide which is due: glass, then template,
    // then cutter. An item brought too early gets a line and an early return, before any flag is
    // set or anything is consumed, so the player keeps it.
    const std::string carried = CarriedItem();
    if (carried.empty()) {
        if (!m_bGlassUsed) {
            Say(Line("I may pinch a glass here if I want it to be cut."));
            PlaySceneAnimation("zoom_4\\z4_click.xml", nullptr, false);
        } else if (!m_bBirdTemplateUsed) {
            Say(Line(kTemplateLine));
        }
    } else if (carried == kGlass && !m_bGlassUsed) {
        m_bGlassUsed = true;
        Say(Line(kTemplateLine));
        PlaySavedAnimation("z4_use_glass");
        ConsumeCarriedItem(kGlass);
        UpdateParticles();
    } else if (carried == kTemplate && !m_bBirdTemplateUsed) {
        if (!m_bGlassUsed) {
            Say(Line("I need to use glass first..."));
            return;
        }
        m_bBirdTemplateUsed = true;
        PlaySavedAnimation("z4_use_bird_template");
        ConsumeCarriedItem(kTemplate);
        UpdateParticles();
    } else if (carried == kCutter && !m_bGlassCutterUsed) {
        if (!m_bBirdTemplateUsed) {
            Say(Line(kTemplateLine));
            return;
        }
        // The cutter is not consumed; m_bGlassCutterUsed makes UpdateScene() stop showing it in
        // its place. The bird itself becomes pickable only when this animation ends, in
        // OnBirdCut().
        PlaySound("SE_x10_cutting");
        m_bGlassCutterUsed = true;
        PlaySavedAnimation("z4_cut_the_bird");
        UpdateParticles();
    }
}

void TScreen_10::ClickDoor(const std::string& name)
{
    // The spots form a chain of letter sheet, knife, bird and opening, and each removes itself
    // when used, so no two of them exist together. The bird spot is not added here but in
    // OnKnifeCutEnd(), which leaves the door without a use spot while the cutting plays.
    const std::string carried = CarriedItem();
    if (name == "z2_Target_use_letter_sheet") {
        if (carried.empty()) {
            Say(Line("The door is blocked, but I don\x92t see a lock. Maybe it is all about a bird?"));
            PlaySceneAnimation("zoom_2\\z2_click_1.xml", nullptr, false);
        } else if (carried == kLetterSheet) {
            m_bLetterSheetUsed = true;
            PlaySavedAnimation("z2_use_letter_sheet");
            ConsumeCarriedItem(kLetterSheet);
            RemoveTargetObject(name);
            UpdateParticles();
            AddTargetObject("z2_Target_use_knife", kCursorUse);
        }
    } else if (name == "z2_Target_use_knife") {
        if (carried.empty()) {
            Say(Line("What a vivid outline. I think I may cut a bird template from paper to make a bird stained-glass window for this door."));
        } else if (carried == kKnife10) {
            PlaySound("SE_x10_cutting");
            m_bKnifeUsed = true;
            PlaySavedAnimation("z2_use_knife");
            LetGoOfCarriedItem(); // the knife goes back to the inventory: scene 11 needs it
            RemoveTargetObject(name);
            UpdateParticles();
        }
    } else if (name == "z2_Target_use_bird") {
        if (carried.empty()) {
            Say(Line("If I could make a stained-glass bird for this window to open this door."));
        } else if (carried == kBird) {
            m_bBirdUsed = true;
            PlaySavedAnimation("z2_use_bird");
            ConsumeCarriedItem(kBird);
            RemoveTargetObject(name);
            UpdateParticles();
            AddTargetObject("z2_b_up_round", kCursorHand);
        }
    } else if (name == "z2_b_up_round") {
        PlaySound("SE_x10_dooropen");
        m_bUpRoundClicked = true;
        // The idle loop is stopped before the opening starts, so the two do not run over each
        // other on the same door.
        GameAnim::Stop(SceneFile("zoom_2\\z2_loop_after_start.xml"));
        GameAnim::Play(SceneFile("zoom_2\\z2_door_open.xml"), MakeFunctor([this](hxCallbackArgs*) { OnDoorOpened(); }),
                       false);
        RemoveTargetObject(name);
        // Only the opener goes now. The zoom itself stays up so that the opening can be seen, and
        // OnDoorOpened() closes it at the end.
        RemoveTargetObject("Target_zoom_2");
        UpdateParticles();
    }
}

// ---- completions ----

void TScreen_10::OnKnifeCutEnd()
{
    // The flag is set here because OnPickableObjectPicked() has no branch for the template.
    m_bBirdTemplateTaken = true;
    AddPickableObject("z2_bird_template", kTemplate, LocGetInventory("Bird Template"), "", true, false);
    // The template is registered and picked in one go, so the player gets it without a click.
    // Registering has to come first, since the pick goes by that widget name.
    PickObject("z2_bird_template");
    AddTargetObject("z2_Target_use_bird", kCursorUse);
}

void TScreen_10::OnDoorOpened()
{
    // The opener was already removed in ClickDoor(), so the plain close is enough here and
    // CloseZoomForGood() is not needed.
    CloseZoomWithTail(2);
}

void TScreen_10::OnBirdCut()
{
    AddPickableObject("z4_bird", kBird, LocGetInventory("Bird"), "", true, false);
}

void TScreen_10::OnSecondSightEnd()
{
    SelectMusicTrack(5);
    ShowHud();
}

void TScreen_10::OnPoltergeistStarted()
{
    PlaySavedAnimation("loop_poltergeist", true);
}

// ---- picking ----

void TScreen_10::CloseZoomForGood(int k)
{
    CloseZoomWithTail(k);
    RemoveTargetObject("Target_zoom_" + std::to_string(k));
}

void TScreen_10::OnPickableObjectPicked(hxWidget* widget, TPickableObject& object)
{
    const std::string& name = object.widgetName;
    if (name == "z1_knife") {
        // The knife and the ring can be taken in either order, and each branch checks the other's
        // flag, so the zoom closes on whichever comes second.
        m_bKnifeTaken = true;
        if (m_bSealRingTaken)
            CloseZoomForGood(1);
        UpdateParticles();
    } else if (name == "z1_seal-ring") {
        m_bSealRingTaken = true;
        if (m_bKnifeTaken)
            CloseZoomForGood(1);
        UpdateParticles();
    } else if (name == "z3_colored_glass_shard") {
        m_bColoredGlassShardTaken = true;
        CloseZoomForGood(3);
        UpdateParticles();
    } else if (name == "z4_bird") {
        m_bBirdTaken = true;
        CloseZoomForGood(4);
        UpdateParticles();
    }
    // The base class is called last, when the scene's flags already include this pick.
    TLocationScene::OnPickableObjectPicked(widget, object);
}

// ---- hints and pending work ----

bool TScreen_10::CasketHasWork() const
{
    // A step that needs an item counts as work only while the player has it. With the knife taken
    // and no image piece in hand this is false, although the ring is still in the casket; the
    // player has to go elsewhere first.
    return !m_bKnifeTaken || (!m_bImagePieceUsed && HasItem(kImagePiece)) ||
           (m_bImagePieceUsed && !m_bShkatulkKrishkClicked) || (m_bShkatulkKrishkClicked && !m_bSealRingTaken);
}

bool TScreen_10::DoorHasWork() const
{
    // The third condition is true just while the cutting animation runs, between the knife click
    // and OnKnifeCutEnd().
    return (!m_bLetterSheetUsed && HasItem(kLetterSheet)) || (m_bLetterSheetUsed && !m_bKnifeUsed && HasItem(kKnife10)) ||
           (m_bKnifeUsed && !m_bBirdTemplateTaken) || (m_bKnifeUsed && !m_bBirdUsed && HasItem(kBird)) ||
           (m_bBirdUsed && !m_bUpRoundClicked);
}

bool TScreen_10::CornerHasWork() const
{
    // Covers zoom 3 from the first lens use to the shard without a gap: a counter of 2 is caught
    // by the second condition, a counter of 3 with the shard untaken by the third.
    return (m_bSSUsed && !m_bZ3SSUsed) || (m_bZ3SSUsed && m_iZ3ClickCounter < kZ3Clicks) ||
           (m_iZ3ClickCounter >= kZ3Clicks && !m_bColoredGlassShardTaken);
}

bool TScreen_10::CuttingHasWork() const
{
    // A template in hand is no work until the glass lies there, matching the refusal in
    // ClickCuttingPlace(). The cutter step asks for no item because the cutter is kept in the
    // zoom.
    return (!m_bGlassUsed && HasItem(kGlass)) || (m_bGlassUsed && !m_bBirdTemplateUsed && HasItem(kTemplate)) ||
           (m_bBirdTemplateUsed && !m_bGlassCutterUsed) || (m_bGlassCutterUsed && !m_bBirdTaken);
}

bool TScreen_10::MakeHint()
{
    if (HintAtPickableObject())
        return true;
    if (m_bZoom1) {
        // The untaken knife is a matter for HintAtPickableObject() above. If that gave no hint,
        // false is better than sending the player out of a zoom that still holds something.
        if (!m_bKnifeTaken)
            return false;
        if (!m_bImagePieceUsed && HasItem(kImagePiece))
            return HintToWidget("z1_Target_use_image_piece");
        if (m_bImagePieceUsed && !m_bShkatulkKrishkClicked)
            return HintToWidget("z1_shkatulk_krishk");
        if (m_bShkatulkKrishkClicked && !m_bSealRingTaken)
            return false;
        return HintToZoomClose();
    }
    if (m_bZoom2) {
        if (!m_bLetterSheetUsed && HasItem(kLetterSheet))
            return HintToWidget("z2_Target_use_letter_sheet");
        if (m_bLetterSheetUsed && !m_bKnifeUsed && HasItem(kKnife10))
            return HintToWidget("z2_Target_use_knife");
        // During the cut there is nothing to click, so no hint is given until the template has
        // been handed over.
        if (m_bKnifeUsed && !m_bBirdTemplateTaken)
            return false;
        if (m_bKnifeUsed && !m_bBirdUsed && HasItem(kBird))
            return HintToWidget("z2_Target_use_bird");
        if (m_bBirdUsed && !m_bUpRoundClicked)
            return HintToWidget("z2_b_up_round");
        return HintToZoomClose();
    }
    if (m_bZoom3) {
        if (!m_bZ3SSUsed)
            return HintSecondSight("z3_Target_SS", true);
        if (m_iZ3ClickCounter < kZ3Clicks)
            return HintToWidget("z3_Target_CLICK");
        if (!m_bColoredGlassShardTaken)
            return false;
        return HintToZoomClose();
    }
    if (m_bZoom4) {
        if (!m_bGlassUsed && HasItem(kGlass))
            return HintToWidget("z4_Target_USE");
        if (m_bGlassUsed && !m_bBirdTemplateUsed && HasItem(kTemplate))
            return HintToWidget("z4_Target_USE");
        if (m_bBirdTemplateUsed && !m_bGlassCutterUsed) {
            // This step takes two clicks, so both places are shown: the cutter to pick up and the
            // spot to use it on. The second hint is left out if there is no hint interface.
            HintToWidget("z4_glasscutter");
            if (THintInterface* hints = Hints())
                hints->SecondHintToWidgetName("z4_Target_USE");
            return true;
        }
        if (m_bGlassCutterUsed && !m_bBirdTaken)
            return false;
        return HintToZoomClose();
    }
    if (LensOwned() && !m_bSSUsed)
        return HintSecondSight("Target_SS", true);
    // These conditions repeat the tests of the zoom branches above, so a zoom named here has a
    // next step once it is opened. If one is changed, the other has to follow. The exit stands
    // last, after the hall's own work.
    return HintFirstOpenSpot(*this, {{CasketHasWork(), "Target_zoom_1"},
                                     {DoorHasWork(), "Target_zoom_2"},
                                     {CornerHasWork(), "Target_zoom_3"},
                                     {CuttingHasWork(), "Target_zoom_4"},
                                     {m_bUpRoundClicked && HasPendingBehind(STATE_SCREEN_11), "Target_Screen_11"}});
}

bool TScreen_10::HasOwnPendingActions()
{
    return (LensOwned() && !m_bSSUsed) || CasketHasWork() || DoorHasWork() || CornerHasWork() || CuttingHasWork();
}

std::vector<int> TScreen_10::OpenExits()
{
    // The way back to scene 9 is open in every state, while scene 11 joins it only when the door
    // has been opened.
    if (m_bUpRoundClicked)
        return {STATE_SCREEN_11, STATE_SCREEN_09};
    return {STATE_SCREEN_09};
}

THiddenObjectGame* NewScreen_10()
{
    return new TScreen_10();
}
