// TScreen_40: the gargoyle wall. The chapter's start cut-scene plays once after the first
// fade-in; the solid bar and the yellow paint lie in the view, the winding handle in the close-up,
// and the glowing line is lit one segment a click until the passage opens.
#include "scenes/bonus/Screen_40.h"

#include "studio/hxWidget.h"
#include "game/GameApp.h"
#include "game/GameStates.h"
#include "localisation/LocTable.h"
#include "scenes/Scenes.h"

namespace {

const TSceneInfo kInfo40 = {.number = "40",
                          .stateId = STATE_SCREEN_40,
                          .kind = TSceneKind::Location,
                          .folder = "screen\\screen_40\\",
                          .outerElement = "Screen_40State",
                          .innerElement = "Screen_40State",
                          .sceneKey = 140,
                          .musicTrack = 1,
                          .ambientTrack = 11,
                          .flyOutX = 400,
                          .mapWalk = TMapWalk::SceneOnly};

constexpr const char* kWin40 = "screen\\screen_40\\zoom_1\\z1_G_5_win.xml";
constexpr const char* kLineHint = "What if I connect the glowing line from gargoyles glowing paw to the glowing eye?";
constexpr const char* kSegmentPrefix = "z1_Target_G_";

std::string Segment(const char* prefix, int k)
{
    return prefix + std::to_string(k);
}

} // namespace

TScreen_40::TScreen_40() : TLocationScene(kInfo40)
{
    SaveBool("m_bZoom1", m_bZoom1);
    SaveBool("m_bSolidBarTaken", m_bSolidBarTaken);
    SaveBool("m_bYellowPaintTaken", m_bYellowPaintTaken);
    SaveBool("m_bWindingHandleTaken", m_bWindingHandleTaken);
    SaveInt("m_iGActive", m_iGActive, 0, kLineDone);
    SaveAnimation("zoom_1\\z1_G_5_win.xml", [this] { OnZ1G5WinEnd(); });
    SaveAnimation("door_open.xml", nullptr);
    DefineZoom(1, m_bZoom1, 150, 340);
    ZoomHidesFromHint(1, {"solid_bar", "yellow_paint"});
    CreateTrailer("screen\\Trailer_40_CE_start", 1);
    DealsIn("inventory_CE_solid_bar", "Solid Bar");
}

// ---- entering ----

void TScreen_40::RegisterObjects()
{
    AddTargetObject("Target_zoom_1", kCursorZoom);
    AddTargetObject("Target_Screen_41", kCursorForwardLeft);
    for (const char* spot : {"Target_click", "z1_Target_G_1", "z1_Target_G_2", "z1_Target_G_3", "z1_Target_G_4",
                             "z1_Target_G_5", "z1_G_ani", "z1_G_0"})
        AddTargetObject(spot, kCursorUse);
    AddPickableObject("solid_bar", "inventory_CE_solid_bar", LocGetInventory("Solid Bar"), "Particle_solid_bar", true,
                      false);
    AddPickableObject("yellow_paint", "inventory_CE_yellow_paint", LocGetInventory("Yellow Paint"),
                      "Particle_yellow_paint", true, false);
    AddPickableObject("z1_winding_handle", "inventory_CE_winding_handle", LocGetInventory("Winding Handle"),
                      "z1_Particle_winding_handle", true, false);
}

void TScreen_40::RestoreScene()
{
    // In the bonus chapter the lens is offered and the chapter map is not.
    if (GameApp* app = App()) {
        app->SetHasLens(true);
        app->SetHasMap(false);
    }
    for (const char* loop : {"loop_light.xml", "zoom_1\\z1_loop_light.xml", "zoom_1\\z1_loop_glow.xml"})
        PlaySceneAnimation(loop, nullptr, true);
}

void TScreen_40::FinishEnter()
{
    StartFearSounds();
}

void TScreen_40::OnSceneEnterComplete()
{
    if (m_iCurState != 0)
        return;
    PlaySound("SE_s40_trailer_start");
    StartCutScene(Trailer(1), [this] { OnTrailer1End(); }, 1);
}

void TScreen_40::OnTrailer1End()
{
    StopSound("SE_s40_trailer_start");
    AddJournalTask("task_loc_40_CE_Start");
    m_iCurState = 1;
    ShowHud();
    UpdateParticles();
}

// ---- the view ----

void TScreen_40::UpdateSceneParticles()
{
    ShowActionSparkle("Particle_zoom_1", m_iGActive < kLineDone);
    SetWidgetVisible("Target_Screen_41", m_iGActive >= 5);
    SetWidgetVisible("Target_click", m_iGActive < 5);
    for (const char* lit : {"z1_G_0", "z1_G_ani"}) {
        SetWidgetProperty(lit, "Color", kTextColour);
        SetWidgetProperty(lit, "IgnoreMouseClicks", "0");
    }
    for (int k = 1; k <= 5; ++k) {
        if (m_bZoom1)
            SetWidgetVisible(Segment("z1_G_", k), m_iGActive >= k + 1);
        // Only the segment that is next takes clicks: that alone keeps the order.
        SetWidgetProperty(Segment(kSegmentPrefix, k), "IgnoreMouseClicks", m_iGActive == k ? "0" : "1");
    }
    SetWidgetVisible("1_winding_handle", !m_bWindingHandleTaken);
    SetWidgetVisible("1_glow", m_iGActive >= 5);
}

void TScreen_40::ShowZoom(int k, bool open, bool animated)
{
    // The player cannot open or close the close-up while the line's win plays; the entry's own
    // restore of a zoom saved open still shows it, so the win's end can close it.
    if (k != 1 || (animated && IsAnimationPlaying(kWin40)))
        return;
    TLocationScene::ShowZoom(k, open, animated);
}

// ---- hot spots ----

void TScreen_40::OnTargetObjectClick(hxWidget* widget)
{
    if (!widget)
        return;
    const std::string name = widget->GetName();
    static const std::vector<TExit> kExits = {{"Target_Screen_41", STATE_SCREEN_41, "", false, true}};
    if (ClickExits(kExits, name) || ClickZoomOpener(name))
        return;
    if (name == "Target_click") {
        Say(Line("Whole stone. But there should be a seret passage for sure! I wonder how it is opened?"));
    } else if (name == "z1_G_ani" || name == "z1_G_0") {
        Say(Line(kLineHint));
    } else if (name.find(kSegmentPrefix) != std::string::npos) {
        Say(Line(kLineHint));
        // Only the active segment takes clicks; a line already complete does not grow.
        if (!SegmentWorkOpen())
            return;
        ++m_iGActive;
        if (m_iGActive == kLineDone)
            PlaySavedAnimation("z1_G_5_win");
        UpdateParticles();
    }
}

void TScreen_40::OnPickableObjectPicked(hxWidget* widget, TPickableObject& object)
{
    const std::string& name = object.widgetName;
    if (name == "solid_bar") {
        m_bSolidBarTaken = true;
    } else if (name == "yellow_paint") {
        m_bYellowPaintTaken = true;
    } else if (name == "z1_winding_handle") {
        m_bWindingHandleTaken = true;
        m_iGActive = 1;
    }
    UpdateParticles();
    TLocationScene::OnPickableObjectPicked(widget, object);
}

void TScreen_40::OnZ1G5WinEnd()
{
    PlaySound("SE_s40_door_open");
    PlaySavedAnimation("door_open");
    // The tail's end raises the zoom's close name: the zoom closes with the slow animation.
    CloseZoomWithTail(1);
    RemoveTargetObject("Target_zoom_1");
    UpdateParticles();
}

// ---- hints and pending work ----

bool TScreen_40::MakeHint()
{
    if (HintAtPickableObject())
        return true;
    if (m_bZoom1) {
        if (!m_bWindingHandleTaken)
            return true;
        if (SegmentWorkOpen())
            return HintToWidget(Segment(kSegmentPrefix, m_iGActive));
        return HintToZoomClose();
    }
    if (!m_bSolidBarTaken || !m_bYellowPaintTaken)
        return true;
    if (!m_bWindingHandleTaken || SegmentWorkOpen()) {
        HintToWidget("Target_zoom_1");
        return false;
    }
    if (m_iGActive == kLineDone && HasPendingBehind(STATE_SCREEN_41))
        HintToWidget("Target_Screen_41");
    else
        HintNothingToDo();
    return false;
}

bool TScreen_40::HasOwnPendingActions()
{
    return !m_bSolidBarTaken || !m_bYellowPaintTaken || !m_bWindingHandleTaken || SegmentWorkOpen();
}

std::vector<int> TScreen_40::OpenExits()
{
    if (m_iGActive == kLineDone)
        return {STATE_SCREEN_41};
    return {};
}

THiddenObjectGame* NewScreen_40()
{
    return new TScreen_40();
}
