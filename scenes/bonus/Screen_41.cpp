// TScreen_41: the flying machine. Katherine runs off on the first entry; the items come in any
// order as they arrive; once the puzzle 41P1 is solved the painting is a portal to scene 46.
#include "scenes/bonus/Screen_41.h"

#include "studio/hxWidget.h"
#include "game/GameApp.h"
#include "game/GameFunctor.h"
#include "game/GameStates.h"
#include "game/ui/ZoomScreenFrame.h"
#include "localisation/LocTable.h"
#include "scenes/Scenes.h"
#include "scenes/bonus/BonusScenes.h"
#include "scenes/bonus/Screen_41P1.h"

namespace {

// Runs the flying machine room from a set of saved flags that clicks and pick-ups change.
// OnTargetObjectClick and OnPickableObjectPicked set a flag, start an animation where one is due
// and call UpdateParticles, which works out the hot spots and overlays again; MakeHint,
// HasOwnPendingActions and OpenExits read the same flags. The winding handle starts a chain spread
// over time: its close-up animation ends, zoom 2 closes, the frame's functor starts the machine in
// the room, and the scrap is laid out. The puzzle 41P1 is only read here, for its repairs and its
// solved state.
const TSceneInfo kInfo41 = {.number = "41",
                          .stateId = STATE_SCREEN_41,
                          .kind = TSceneKind::Location,
                          .folder = "screen\\screen_41\\",
                          .outerElement = "Screen_41State",
                          .innerElement = "Screen_41State",
                          .sceneKey = 141,
                          .musicTrack = 1,
                          .ambientTrack = 12,
                          .mapWalk = TMapWalk::SceneOnly,
                          .developerLens = true};

constexpr const char* kSolidBar = "inventory_CE_solid_bar";
constexpr const char* kDrybrush = "inventory_CE_drybrush";
constexpr const char* kYellowPaint = "inventory_CE_yellow_paint";
constexpr const char* kWindingHandle = "inventory_CE_winding_handle";
// The full path, as ShowZoom passes it to IsAnimationPlaying. It equals kInfo41.folder plus the
// name given to SaveAnimation in the constructor, so a renamed animation has to change in both
// places and in the short name that OnTargetObjectClick plays.
constexpr const char* kZ2Use = "screen\\screen_41\\zoom_2\\z2_use_winding_handle.xml";

const TScreen_41P1* Puzzle()
{
    // UpdateSceneParticles tests the result for null before it reads the repair flags.
    return TChapterScene::SceneAt<TScreen_41P1>(STATE_SCREEN_41P1);
}

} // namespace

TScreen_41::TScreen_41() : TLocationScene(kInfo41)
{
    SaveBool("m_bZoom1", m_bZoom1);
    SaveBool("m_bZoom2", m_bZoom2);
    SaveBool("m_bYellowPaintUsed", m_bYellowPaintUsed);
    SaveBool("m_bDrybrushUsed", m_bDrybrushUsed);
    SaveBool("m_bTasselOllTaken", m_bTasselOllTaken);
    SaveBool("m_bSSUsed", m_bSSUsed);
    SaveBool("m_bSolidBarUsed", m_bSolidBarUsed);
    SaveBool("m_bWindingHandleUsed", m_bWindingHandleUsed);
    SaveBool("m_bPaintingScrapTaken", m_bPaintingScrapTaken);
    SaveBool("m_bDryBrushTaken", m_bDryBrushTaken);
    SaveAnimation("use_SS.xml", nullptr);
    SaveAnimation("use_solid_bar.xml", nullptr);
    SaveAnimation("katherine_run.xml", nullptr);
    SaveAnimation("use_winding_handle.xml", nullptr);
    SaveAnimation("zoom_1\\ani_water.xml", nullptr);
    SaveAnimation("zoom_1\\ani_tassel.xml", nullptr);
    // This is the one saved animation here with an end step. Nothing else in the class closes zoom
    // 2 and arms the functor, so without it the machine would not start in the room.
    SaveAnimation("zoom_2\\z2_use_winding_handle.xml", [this] { OnZ2UseWindingHandleEnd(); });
    DefineZoom(1, m_bZoom1, 360, 540);
    DefineZoom(2, m_bZoom2, 160, 540, true);
    ZoomHidesFromHint(1, {"painting_scrap"});
    // Kept for the life of the scene, because the frame is handed only the raw pointer. The lambda
    // captures this, so the pointer is taken back from the frame in Leave and in the destructor.
    m_zoom2Closed.reset(MakeFunctor([this](hxCallbackArgs*) { OnZoom2Closed(); }));
    DealsIn("inventory_CE_brush", "Brush");
    DealsIn(kYellowPaint, "Yellow Paint");
    DealsIn(kDrybrush, "Drybrush");
    DealsIn(kSolidBar, "Solid Bar");
    DealsIn(kWindingHandle, "Winding Handle");
}

TScreen_41::~TScreen_41()
{
    // The frame may still hold the functor: forget it before it goes.
    if (GameApp* app = App(); app && app->MiniZoomFrame())
        app->MiniZoomFrame()->SetOnClosed(nullptr);
}

// ---- entering and leaving ----

void TScreen_41::RegisterObjects()
{
    static const std::pair<const char*, int> kHotSpots[] = {
        {"Target_Back", kCursorBack},
        {"Target_zoom_1", kCursorZoom},
        {"Target_zoom_2", kCursorZoom},
        {"Target_Screen_41_p1", kCursorZoom},
        {"Target_Screen_46", kCursorForward},
        {"Target_use_SS", kCursorUse},
        {"Target_use_solid_bar", kCursorUse},
        {"z1_Target_foto", kCursorUse},
        {"z1_Target_water", kCursorUse},
        {"z2_Target_use_winding_handle", kCursorUse},
    };
    for (const auto& [name, kind] : kHotSpots)
        AddTargetObject(name, kind);
}

void TScreen_41::RestoreScene()
{
    for (const char* loop : {"loop_SS.xml", "loop_after_start.xml", "loop_mg_glow.xml"})
        PlaySceneAnimation(loop, nullptr, true);
    RegisterScrapIfDue();
}

void TScreen_41::Leave()
{
    // The next scene's entry hides the frames: the machine's step belongs to this scene only.
    if (GameApp* app = App(); app && app->MiniZoomFrame())
        app->MiniZoomFrame()->SetOnClosed(nullptr);
    TLocationScene::Leave();
}

void TScreen_41::OnSceneEnterComplete()
{
    // State 0 means the first entry. The 1 set below makes later entries return here, so the
    // speech, the journal task and Katherine's run come once.
    if (m_iCurState != 0)
        return;
    Say(Line("You'll never catch me!"));
    PlayVoiceLine("Trailer_45_CE_Katherine_2_1");
    AddJournalTask("task_loc_41_CE_Portal_paintings");
    PlaySavedAnimation("katherine_run");
    m_iCurState = 1;
    UpdateParticles();
}

bool TScreen_41::IsSecondSightAvailable()
{
    return LensOwned() && !m_bSSUsed;
}

// ---- the view ----

void TScreen_41::UpdateSceneParticles()
{
    // The view is worked out from the flags, so a handler has to set its flag before it calls
    // UpdateParticles. With the lens used and the puzzle unsolved, Target_Screen_41_p1 is shown
    // and Target_Screen_46 hidden; after the win it is the other way round.
    const bool solved = PuzzleSolved(STATE_SCREEN_41P1);
    const TScreen_41P1* p = Puzzle();
    ShowActionSparkle("Particle_Screen_41_p1", !solved);
    ShowActionSparkle("Particle_zoom_1", !m_bTasselOllTaken);
    SetWidgetVisible("Target_Screen_41_p1", m_bSSUsed && !solved);
    SetWidgetVisible("Target_Screen_46", solved);
    SetWidgetVisible("Target_use_SS", !m_bSSUsed);
    SetWidgetVisible("yellow_fountain", !m_bYellowPaintUsed);
    SetWidgetVisible("orange_paintbrush", m_bDrybrushUsed && !m_bTasselOllTaken);
    // Each overlay repeats one repair of the puzzle in the room. Both give way to mg_glow once the
    // puzzle is solved.
    SetWidgetVisible("mg1", !solved && p && p->m_bPaintingScrapUsed);
    SetWidgetVisible("mg2", !solved && p && p->m_bOrangeBrushUsed);
    // There is no else: before the win this method leaves mg as it is.
    if (solved)
        SetWidgetVisible("mg", false);
    SetWidgetVisible("mg_glow", solved);
}

void TScreen_41::ShowZoom(int k, bool open, bool animated)
{
    // While the machine starts, the player neither opens nor closes its close-up; the entry's
    // restore of a zoom saved open still shows it, so the machine's end can close it.
    if (k == 2 && animated && IsAnimationPlaying(kZ2Use))
        return;
    TLocationScene::ShowZoom(k, open, animated);
}

// ---- hot spots ----

void TScreen_41::OnTargetObjectClick(hxWidget* widget)
{
    if (!widget)
        return;
    // A copy, so the name stays valid while RemoveTargetObject takes the clicked target away.
    const std::string name = widget->GetName();
    const std::string carried = CarriedItem();
    static const std::vector<TExit> kExits = {
        {"Target_Back", STATE_SCREEN_40, "", false, true},
        {"Target_Screen_41_p1", STATE_SCREEN_41P1, "", false, true},
        {"Target_Screen_46", STATE_SCREEN_46, "", false, true},
    };
    // Exits and zoom openers are tried first and end the click if they take it, so the branches
    // below see only the remaining spots.
    if (ClickExits(kExits, name) || ClickZoomOpener(name))
        return;
    if (name == "Target_use_SS") {
        // Any result but Lens leaves m_bSSUsed false and the spot in place. After Lens the flag
        // opens the way to 41P1, both as a hot spot and in OpenExits.
        if (ClickSecondSight() != TLensClick::Lens)
            return;
        m_bSSUsed = true;
        PlaySound("SE_use_ss_2nd");
        LetGoOfCarriedItem();
        PlaySavedAnimation("use_SS");
        UpdateParticles();
    } else if (name == "z1_Target_foto") {
        Say(Line("Black Widow and Katherine were friends for many years? Katherin must be upset that all "
                           "her associates were caught by me and Ostrevan."));
    } else if (name == "z1_Target_water") {
        // The basin takes the paint first and the brush second. A dry brush used too early only
        // brings a remark and stays with the player; after the paint, the same click consumes it.
        // An item that fits no branch does nothing.
        if (carried.empty()) {
            Say(m_bYellowPaintUsed ? Line("The color is correct now for painting...")
                                   : Line("Oh God! Hope it is only a red paint."));
        } else if (carried == kYellowPaint) {
            PlaySound("SE_s41z1_yellow_paint");
            m_bYellowPaintUsed = true;
            PlaySavedAnimation("ani_water");
            ConsumeCarriedItem(kYellowPaint);
            UpdateParticles();
        } else if (carried == kDrybrush && !m_bYellowPaintUsed) {
            Say(Line("I think washed out part of painting should be orange, not red. I awonder how could I "
                               "make an orange dye from this paint?"));
        } else if (carried == kDrybrush) {
            PlaySound("SE_s41z1_ani_tassel");
            m_bDrybrushUsed = true;
            PlaySavedAnimation("ani_tassel");
            ConsumeCarriedItem(kDrybrush);
            // The basin has no more use, so its spot goes and the finished brush becomes the thing
            // to click. Until it is picked up, m_bDrybrushUsed is true and m_bTasselOllTaken
            // false, which is the state that shows orange_paintbrush.
            RemoveTargetObject(name);
            AddPickableObject("z1_tassel_oll", "inventory_CE_orange_brush", LocGetInventory("Orange Brush"), "", true,
                              false);
            UpdateParticles();
        }
    } else if (name == "Target_use_solid_bar") {
        if (carried.empty()) {
            Say(Line("Hmm... no brush \x96 maybe it has fallen behind the bureau. I wonder how such massive "
                               "thing could be moved aside?"));
            PlaySceneAnimation("click_bu.xml", nullptr, false);
        } else if (carried == kSolidBar) {
            PlaySound("SE_s41_use_solid_bar");
            // From here until the dry brush is picked up, MakeHint and HasOwnPendingActions treat
            // the bureau as unfinished work.
            m_bSolidBarUsed = true;
            PlaySavedAnimation("use_solid_bar");
            ConsumeCarriedItem(kSolidBar);
            AddPickableObject("drybrush", kDrybrush, LocGetInventory("Drybrush"), "Particle_drybrush", true, false);
            UpdateParticles();
        }
    } else if (name == "z2_Target_use_winding_handle") {
        if (carried.empty()) {
            Say(Line("Too heavy, could not lift this flying machine myself. But I think it could be started "
                               "with winding handle. There is something under it."));
            PlaySceneAnimation("zoom_2\\z2_click.xml", nullptr, false);
        } else if (carried == kWindingHandle) {
            PlaySound("SE_s41z2_use_winding_handle");
            // The flag only makes the scrap due. It is not laid out here, because the close-up
            // still has to finish its animation and close.
            m_bWindingHandleUsed = true;
            PlaySavedAnimation("z2_use_winding_handle");
            RemoveTargetObject(name);
            ConsumeCarriedItem(kWindingHandle);
            UpdateParticles();
        }
    }
}

void TScreen_41::OnZ2UseWindingHandleEnd()
{
    // The functor is armed before the zoom is closed, so that this very closing runs
    // OnZoom2Closed. In the reverse order the closing could pass unnoticed.
    if (GameApp* app = App(); app && app->MiniZoomFrame())
        app->MiniZoomFrame()->SetOnClosed(m_zoom2Closed.get());
    CloseZoomWithTail(2);
    RemoveTargetObject("Target_zoom_2");
}

void TScreen_41::OnZoom2Closed()
{
    GameApp* app = App();
    // The frame may close when another scene is already current, and the machine must not play
    // there. The scrap is not lost: RestoreScene checks the flags at the next entry.
    if (!app || app->CurrentScreen() != this)
        return;
    PlaySound("SE_s41_use_winding_handle");
    PlaySavedAnimation("use_winding_handle");
    RegisterScrapIfDue();
}

void TScreen_41::RegisterScrapIfDue()
{
    // Both the restore and the frame's closing come here, so HasPickable keeps the scrap from
    // being registered twice. With the handle used but m_bZoom2 still true, the restore returns
    // here and OnZoom2Closed asks again later.
    if (!m_bWindingHandleUsed || m_bPaintingScrapTaken || m_bZoom2 || HasPickable(*this, "painting_scrap"))
        return;
    AddPickableObject("painting_scrap", "inventory_CE_painting_scrap", LocGetInventory("Painting Scrap"),
                      "Particle_painting_scrap", true, false);
    UpdateParticles();
}

void TScreen_41::OnPickableObjectPicked(hxWidget* widget, TPickableObject& object)
{
    // This refers into object, so the name is compared before the base class gets the object in
    // the last line.
    const std::string& name = object.widgetName;
    if (name == "z1_tassel_oll") {
        m_bTasselOllTaken = true;
        // Taking the orange brush ends the work in zoom 1, so the close-up shuts and its opener is
        // removed.
        CloseZoomWithTail(1);
        RemoveTargetObject("Target_zoom_1");
    } else if (name == "painting_scrap") {
        m_bPaintingScrapTaken = true;
    } else if (name == "drybrush") {
        m_bDryBrushTaken = true;
    }
    UpdateParticles();
    TLocationScene::OnPickableObjectPicked(widget, object);
}

// ---- hints and pending work ----

bool TScreen_41::Zoom1WorkOpen() const
{
    // A step that needs an item counts only while HasItem reports it: with the paint used and no
    // dry brush yet, the result is false. The last case needs no item, since the finished brush is
    // waiting in the basin.
    return (!m_bYellowPaintUsed && HasItem(kYellowPaint)) ||
           (m_bYellowPaintUsed && !m_bDrybrushUsed && HasItem(kDrybrush)) || (m_bDrybrushUsed && !m_bTasselOllTaken);
}

bool TScreen_41::MakeHint()
{
    if (HintAtPickableObject())
        return true;
    // An open close-up is dealt with before the room. If it has no step that can be done now, the
    // hint points at closing it.
    if (m_bZoom1) {
        if ((!m_bYellowPaintUsed && HasItem(kYellowPaint)) ||
            (m_bYellowPaintUsed && !m_bDrybrushUsed && HasItem(kDrybrush)))
            return HintToWidget("z1_Target_water");
        // The orange brush is due but HintAtPickableObject did not point at it, so the hint stops
        // here instead of telling the player to close the zoom.
        if (m_bDrybrushUsed && !m_bTasselOllTaken)
            return true;
        return HintToZoomClose();
    }
    if (m_bZoom2) {
        if (!m_bWindingHandleUsed && HasItem(kWindingHandle))
            return HintToWidget("z2_Target_use_winding_handle");
        return HintToZoomClose();
    }
    // The same holds for the scrap: it is still to come or to be taken, so no other work is
    // suggested in the meantime.
    if (m_bWindingHandleUsed && !m_bPaintingScrapTaken)
        return true;
    if (!m_bSolidBarUsed && HasItem(kSolidBar))
        return HintToWidget("Target_use_solid_bar");
    if (m_bSolidBarUsed && !m_bDryBrushTaken)
        return true;
    if (!m_bSSUsed) {
        // The spot counts even before the lens is in the HUD.
        HintSecondSight("Target_use_SS", true);
        return true;
    }
    // The first match wins: the basin, the machine, the puzzle, then the portal. The two exits
    // count only when HasPendingBehind finds work there.
    if (Zoom1WorkOpen())
        HintToWidget("Target_zoom_1");
    else if (!m_bWindingHandleUsed && HasItem(kWindingHandle))
        HintToWidget("Target_zoom_2");
    else if (HasPendingBehind(STATE_SCREEN_41P1))
        HintToWidget("Target_Screen_41_p1");
    else if (PuzzleSolved(STATE_SCREEN_41P1) && HasPendingBehind(STATE_SCREEN_46))
        HintToWidget("Target_Screen_46");
    else
        HintNothingToDo();
    return false;
}

bool TScreen_41::HasOwnPendingActions()
{
    // These conditions mirror the room's own steps in MakeHint, so a new step belongs in both. The
    // unused lens spot counts by itself, which makes a fresh room pending even with no items.
    return (m_bWindingHandleUsed && !m_bPaintingScrapTaken) || (!m_bSolidBarUsed && HasItem(kSolidBar)) ||
           (m_bSolidBarUsed && !m_bDryBrushTaken) || !m_bSSUsed || Zoom1WorkOpen() ||
           (!m_bWindingHandleUsed && HasItem(kWindingHandle));
}

std::vector<int> TScreen_41::OpenExits()
{
    std::vector<int> exits;
    // The puzzle stays in the list after the win, although its hot spot is hidden by then; scene
    // 46 joins it once the puzzle is solved.
    if (m_bSSUsed)
        exits.push_back(STATE_SCREEN_41P1);
    if (PuzzleSolved(STATE_SCREEN_41P1))
        exits.push_back(STATE_SCREEN_46);
    return exits;
}

THiddenObjectGame* NewScreen_41()
{
    return new TScreen_41();
}
