// TScreen_22: the dark workshop. Until the hammer opens the window only zoom 1 can be used;
// the light then shows the workbench and the corner.
#include "scenes/clocktower/Screen_22.h"

#include "game/GameApp.h"
#include "game/GameStates.h"
#include "game/ui/UiWidgets.h"
#include "localisation/LocTable.h"
#include "scenes/Scenes.h"
#include "scenes/common/StoryState.h"
#include "scenes/clocktower/ClockTowerScenes.h"
#include "studio/hxAnimation.h"
#include "studio/hxManager.h"
#include "studio/hxWidget.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Drives a workshop scene whose three zooms are chains of steps, each step recorded in a saved
// flag. Zoom 1 saws and hammers the window open, and m_bHammer2Used then uncovers the openers of
// zooms 2 and 3. Zoom 2 yields a sharp knife, a duct tape and a flute pipe in any order; zoom 3
// leads from the sieve through the sacking to the gunpowder. Clicks and animation ends set the
// flags and register the next spot, UpdateSceneParticles derives the picture from them, and the
// hint methods read the same flags to find the next step.
const TSceneInfo kInfo22 = {.number = "22",
                          .stateId = STATE_SCREEN_22,
                          .kind = TSceneKind::Location,
                          .folder = "screen\\Screen_22\\",
                          .outerElement = "Screen_22State",
                          .innerElement = "Screen_22State",
                          .sceneKey = 122,
                          .musicTrack = 1,
                          .ambientTrack = 8};

// These names are compared with CarriedItem and passed to HasItem, so one spelling serves clicks,
// hints and pending work.
constexpr const char* kHackSaw = "inventory_hack-saw";
constexpr const char* kHammer22 = "inventory_hammer2";
constexpr const char* kScissors22 = "inventory_scissors2";
constexpr const char* kBluntKnife22 = "inventory_blunt_knife";
constexpr const char* kReedPipe22 = "inventory_reed_pipe";
// These two keep folder and extension because they are also passed to SceneFile;
// PlaySavedAnimation is given the bare name, such as z2_use_brush_glue.
constexpr const char* kGlueAnimation = "zoom_2\\z2_use_brush_glue.xml";
constexpr const char* kTapeLoop = "zoom_2\\z2_loop_tape.xml";

} // namespace

TScreen_22::TScreen_22() : TLocationScene(kInfo22)
{
    SaveBool("m_bZoom1", m_bZoom1);
    SaveBool("m_bZoom2", m_bZoom2);
    SaveBool("m_bZoom3", m_bZoom3);
    SaveBool("m_bHackSawUsed", m_bHackSawUsed);
    SaveBool("m_bHammer2Used", m_bHammer2Used);
    SaveBool("m_bMetalPinTaken", m_bMetalPinTaken);
    SaveBool("m_bScissors2Used", m_bScissors2Used);
    SaveBool("m_bSieveTaken", m_bSieveTaken);
    SaveBool("m_bClickSacking", m_bClickSacking);
    SaveBool("m_bGunpowderTaken", m_bGunpowderTaken);
    // One pair of save names for each piece's left and top. The names count from 0 while the
    // widgets count from 1, so piece 1 is saved as m_vSackingPx0 and m_vSackingPy0.
    static const char* const kNames[kPieces][2] = {
        {"m_vSackingPx0", "m_vSackingPy0"}, {"m_vSackingPx1", "m_vSackingPy1"}, {"m_vSackingPx2", "m_vSackingPy2"},
        {"m_vSackingPx3", "m_vSackingPy3"}, {"m_vSackingPx4", "m_vSackingPy4"}, {"m_vSackingPx5", "m_vSackingPy5"},
    };
    for (int i = 0; i < kPieces; ++i) {
        SaveFloat(kNames[i][0], m_vSacking[i][0]);
        SaveFloat(kNames[i][1], m_vSacking[i][1]);
    }
    SaveBool("m_bBluntKnifeUsed", m_bBluntKnifeUsed);
    SaveBool("m_bSharpKnifeTaken", m_bSharpKnifeTaken);
    SaveBool("m_bBrushGlueUsed", m_bBrushGlueUsed);
    SaveBool("m_bTapeStripeAniClicked", m_bTapeStripeAniClicked);
    SaveBool("m_bReedPipeUsed", m_bReedPipeUsed);
    SaveBool("m_bDuckTapeTaken", m_bDuckTapeTaken);
    SaveBool("m_bDrelUsed", m_bDrelUsed);
    SaveBool("m_bFlutePipeTaken", m_bFlutePipeTaken);
    SaveBool("m_bTapeStripeFallPlayed", m_bTapeStripeFallPlayed);

    SaveAnimation("loop_light.xml", nullptr);
    // The light runs once and its end handler starts loop_light, so the two play one after the
    // other.
    SaveAnimation("light_ani.xml", [this] { OnLightAniEnd(); });
    SaveAnimation("zoom_1\\z1_use_hack-saw.xml", [this] { UpdateParticles(); });
    SaveAnimation("zoom_1\\z1_use_hammer2.xml", [this] { OnUseHammer2End(); });
    // This callback is where the tape story goes on: it runs when the loop, stopped by a click,
    // has finished its last pass.
    SaveAnimation(kTapeLoop, [this] { OnTapeLoopEnd(); });
    SaveAnimation("zoom_2\\use_blunt_knife.xml", nullptr);
    SaveAnimation("zoom_2\\z2_use_reed_pipe.xml", nullptr);
    SaveAnimation("zoom_2\\z2_make_flute_pipe.xml", nullptr);
    // The duct tape is put up by this callback and not by the use of the brush itself.
    SaveAnimation(kGlueAnimation, [this] { OnUseBrushGlueEnd(); });
    SaveAnimation("zoom_2\\z2_tape_stripe_fall.xml", nullptr);
    SaveAnimation("zoom_3\\z3_use_scissors2.xml", nullptr);
    SaveAnimation("zoom_3\\z3_click_sacking.xml", nullptr);

    DefineZoom(1, m_bZoom1, 126, 200);
    DefineZoom(2, m_bZoom2, 879, 349);
    DefineZoom(3, m_bZoom3, 464, 417);

    DealsIn(kHackSaw, "Hack Saw");
    DealsIn(kHammer22, "Hammer");
    DealsIn(kScissors22, "Scissors");
    DealsIn(kBluntKnife22, "Blunt Knife");
    DealsIn(kReedPipe22, "Reed Pipe");
}

// ---- entering ----

void TScreen_22::RegisterObjects()
{
    // The layout places the pieces; a saved game moves them after.
    for (int n = 1; n <= kPieces; ++n)
        if (hxWidget* piece = ui::Find(Piece(n))) {
            m_vSacking[n - 1][0] = piece->GetPropertyFloatByName("Left");
            m_vSacking[n - 1][1] = piece->GetPropertyFloatByName("Top");
        }
    // No piece is held on entry; 0 stands for none, as pieces count from 1.
    m_iDraggedPiece = 0;
    // Spots present from the start. The hammer, sacking and glue spots are missing here because
    // the step before each of them adds it.
    static const std::pair<const char*, int> kHotSpots[] = {
        {"Target_Back", kCursorBack},
        {"Target_zoom_1", kCursorZoom},
        {"Target_zoom_2", kCursorZoom},
        {"Target_zoom_3", kCursorZoom},
        {"dark_zoom_2", kCursorArrow},
        {"dark_zoom_3", kCursorArrow},
        {"z1_Target_use_hack-saw", kCursorUse},
        {"z2_Target_use_blunt_knife", kCursorUse},
        {"z2_tape_stripe_ani", kCursorUse},
        {"z2_Target_use_reed_pipe", kCursorUse},
        {"z2_hand-screw", kCursorHand},
        {"z3_Target_use_scissors2", kCursorUse},
    };
    for (const auto& [name, kind] : kHotSpots)
        AddTargetObject(name, kind);
    // The brush is registered at once, though its target appears only after the tape has fallen;
    // OnUsableObjectUsed guards the time before that.
    AddUsableObject("z2_brush_glue", "z2_Target_use_brush_glue", true, kCursorHand, false, false);
    AddPickableObject("z3_sieve", "inventory_sieve", LocGetInventory("Sieve"), "", true, false);
    RecordDeveloperLens(false, false);
}

void TScreen_22::StartPreRestoreLoops()
{
    // Starts the hanging tape's loop, which goes on until ClickWorkbench stops it.
    PlaySavedAnimation("z2_loop_tape", true);
}

// ---- the frame ----

bool TScreen_22::OnMouseUp(int, int, int, int)
{
    // Letting the button go ends a drag wherever the cursor is. The false result is the same
    // whether or not a piece was held.
    m_iDraggedPiece = 0;
    return false;
}

void TScreen_22::UpdateScene()
{
    if (m_iDraggedPiece >= 1 && m_iDraggedPiece <= kPieces) {
        // The limits apply to the cursor and not to the piece, so a piece's edge can pass them by
        // the grab offset. A piece at left 300 grabbed at 320 has the offset -20; with the cursor
        // at 350, inside the limits, its left becomes 330.
        const float x = std::clamp(float(GetMouseX()), kDragMinX, kDragMaxX);
        const float y = std::clamp(float(GetMouseY()), kDragMinY, kDragMaxY);
        m_vSacking[m_iDraggedPiece - 1][0] = m_vGrabOffset[0] + x;
        m_vSacking[m_iDraggedPiece - 1][1] = m_vGrabOffset[1] + y;
        // The drag changes only the stored positions; the refresh writes them to the widgets.
        UpdateParticles();
    }
    // The hand drill's look follows the cursor.
    if (m_bZoom2)
        UpdateParticles();
}

// ---- the view ----

void TScreen_22::UpdateSceneParticles()
{
    // Zoom 1 sparkles until both the pin is taken and the hammer used, since those two can be
    // finished in either order.
    ShowActionSparkle("Particle_zoom_1", !(m_bMetalPinTaken && m_bHammer2Used));
    // Zoom 2 starts to sparkle when the window opens and stops when all three of its products are
    // taken.
    ShowActionSparkle("Particle_zoom_2", m_bHammer2Used && !(m_bFlutePipeTaken && m_bDuckTapeTaken && m_bSharpKnifeTaken));
    ShowActionSparkle("Particle_zoom_3", m_bHammer2Used && !m_bGunpowderTaken);
    ShowActionSparkle("z1_Particle_use_hack-saw", m_bZoom1 && !m_bHackSawUsed);
    ShowActionSparkle("z1_Particle_use_hammer2", m_bZoom1 && !m_bHammer2Used);
    ShowActionSparkle("z2_Particle_use_blunt_knife", m_bZoom2 && !m_bBluntKnifeUsed);
    ShowActionSparkle("z2_Particle_hand-screw", m_bZoom2 && !m_bDrelUsed);
    ShowActionSparkle("z2_Particle_click_tape", m_bZoom2 && !m_bTapeStripeAniClicked);
    ShowActionSparkle("z2_Particle_brush_glue", m_bZoom2 && m_bTapeStripeAniClicked && !m_bBrushGlueUsed);
    // These three blocks only ever hide a sparkle and never show one; the same names are handed to
    // AddPickableObject along with their items.
    if (Difficulty() != 1 || !m_bBluntKnifeUsed)
        SetWidgetVisible("z2_Particle_sharp_knife", false);
    if (Difficulty() != 1 || !m_bBrushGlueUsed)
        SetWidgetVisible("z2_Particle_duct_tape2", false);
    if (Difficulty() != 1)
        SetWidgetVisible("z2_Particle_flute_pipe", false);

    // Until the hammer has been used these openers stay hidden, and dark_zoom_2 and dark_zoom_3
    // answer clicks with the line about the darkness.
    SetWidgetVisible("Target_zoom_2", m_bHammer2Used);
    SetWidgetVisible("Target_zoom_3", m_bHammer2Used);
    // All six pieces are written from the stored positions. The sixth is never dragged, so it just
    // keeps the place it was given.
    for (int n = 1; n <= kPieces; ++n)
        if (hxWidget* piece = ui::Find(Piece(n))) {
            piece->SetPropertyFloatByName("Left", m_vSacking[n - 1][0], 0);
            piece->SetPropertyFloatByName("Top", m_vSacking[n - 1][1], 0);
        }
    // The drill on the bench and the one on the cursor take turns: while it is unused, one has
    // full colour and the other has 0. After the drilling, the bench drill and its shadow stay at
    // 0.
    if (m_bDrelUsed) {
        SetWidgetProperty("z2_hand-screw", "Color", "0");
        SetWidgetProperty("z2_hand-screw_sh", "Color", "0");
    } else if (CarriedItem() == kDrill) {
        SetWidgetProperty("z2_hand-screw", "Color", "0");
        SetWidgetProperty("z2_hand-screw_sh", "Color", "0");
        SetWidgetProperty(kDrill, "Color", "0xFFFFFFFF");
    } else {
        SetWidgetProperty("z2_hand-screw", "Color", "0xFFFFFFFF");
        SetWidgetProperty("z2_hand-screw_sh", "Color", "0xFFFFFFFF");
        SetWidgetProperty(kDrill, "Color", "0");
    }
    SetWidgetVisible("plank", !m_bHackSawUsed);
    SetWidgetVisible("metal_pin", !m_bMetalPinTaken);
    SetWidgetVisible("sharp_knife", m_bBluntKnifeUsed && !m_bSharpKnifeTaken);
    // The tape passes through three pictures: hanging until the fall has been started, lying as a
    // stripe until it is glued, then a duct tape until it is picked up.
    SetWidgetVisible("tape_stripe_ani", !m_bTapeStripeFallPlayed);
    SetWidgetVisible("tape_stripe", m_bTapeStripeFallPlayed && !m_bBrushGlueUsed);
    SetWidgetVisible("duct_tape2", m_bBrushGlueUsed && !m_bDuckTapeTaken);
    SetWidgetVisible("flute_pipe", m_bReedPipeUsed && !m_bFlutePipeTaken);
    // The same widget shows the pipe before and after drilling: frame 0 once the reed pipe is laid
    // down, frame 1 when it has its holes.
    SetWidgetProperty("flute_pipe", "TileAnimFrameIndex", m_bDrelUsed ? "1" : "0");
    SetWidgetVisible("hand-screw", !m_bDrelUsed);
    // The latest step is tested first because earlier flags stay set. With the sieve taken and the
    // scissors used but the sacking still in place, the frame is 2. With none of the three done,
    // the frame is left alone.
    if (m_bClickSacking)
        SetWidgetProperty("zoom_3", "TileAnimFrameIndex", "3");
    else if (m_bScissors2Used)
        SetWidgetProperty("zoom_3", "TileAnimFrameIndex", "2");
    else if (m_bSieveTaken)
        SetWidgetProperty("zoom_3", "TileAnimFrameIndex", "1");
}

void TScreen_22::ShowZoom(int k, bool open, bool animated)
{
    // Zoom 2 refuses to close while the glue animation plays, as the end of that animation puts up
    // the duct tape.
    if (k == 2 && !open && IsAnimationPlaying(SceneFile(kGlueAnimation)))
        return;
    TLocationScene::ShowZoom(k, open, animated);
    // The brush is shown and hidden along with its zoom; the early return above leaves both as
    // they were.
    if (k == 2) {
        if (open)
            UnhideUsableObject("z2_brush_glue");
        else
            HideUsableObject("z2_brush_glue");
    }
}

// ---- hot spots ----

void TScreen_22::OnTargetObjectClick(hxWidget* widget)
{
    if (!widget)
        return;
    const std::string name = widget->GetName();
    const std::string carried = CarriedItem();
    static const std::vector<TExit> kExits = {{"Target_Back", STATE_SCREEN_24, "", false, true}};
    // Exits and zoom openers are tried first, so the names below are spots that neither of them
    // took.
    if (ClickExits(kExits, name) || ClickZoomOpener(name))
        return;
    if (name == "dark_zoom_2" || name == "dark_zoom_3") {
        Say(Line(
            "Too dark, I'd better open the window  - some light and fresh air won't hurt this place."));
    } else if (name == "z1_Target_use_hack-saw") {
        // The spots here share a pattern: empty hands get a remark, the right item does the step,
        // and any other item is ignored.
        if (carried.empty()) {
            Say(Line("Notches on boards. Maybe I could saw them off to open the window."));
            PlaySceneAnimation("zoom_1\\z1_click_hack-saw.xml", nullptr, false);
        } else if (carried == kHackSaw) {
            PlaySound("SE_s22z1_saw");
            m_bHackSawUsed = true;
            PlaySavedAnimation("z1_use_hack-saw");
            // The saw and the hammer are given back through ReleaseAfterUse, each with its own
            // list of uses, whereas the scissors, knife and reed pipe are consumed on the spot.
            ReleaseAfterUse(kHackSawUses);
            RemoveTargetObject(name);
            // Sawing opens two things at once: the spot for the hammer and the metal pin, which
            // can be taken before or after the hammering.
            AddTargetObject("z1_Target_use_hammer2", kCursorUse);
            AddPickableObject("z1_metal_pin", "inventory_metal_pin", LocGetInventory("Metal Pin"),
                              "z1_Particle_metal_pin", true, false);
        }
    } else if (name == "z1_Target_use_hammer2") {
        if (carried.empty()) {
            Say(Line("Window is nailed firmly from outside. I'd better use a hammer here."));
            PlaySceneAnimation("zoom_1\\z1_click_hammer2.xml", nullptr, false);
        } else if (carried == kHammer22) {
            PlaySound("SE_s22z1_hammer");
            // Set at the click, so the refresh below already uncovers zooms 2 and 3; they do not
            // wait for the light animation.
            m_bHammer2Used = true;
            PlaySavedAnimation("z1_use_hammer2");
            ReleaseAfterUse(kHammerUses);
            RemoveTargetObject(name);
            UpdateParticles();
        }
    } else if (name == "z3_Target_use_scissors2") {
        if (carried.empty()) {
            Say(Line("Sacking is tightly tied."));
        } else if (carried == kScissors22) {
            PlaySound("SE_s22z3_scissors");
            m_bScissors2Used = true;
            PlaySavedAnimation("z3_use_scissors2");
            ConsumeCarriedItem(kScissors22);
            RemoveTargetObject(name);
            UpdateParticles();
            // The sacking can be clicked only after it has been cut loose, so its spot is added
            // here.
            AddTargetObject("z3_Target_click_sacking", kCursorUse);
        }
    } else if (name == "z3_Target_click_sacking") {
        m_bClickSacking = true;
        PlaySavedAnimation("z3_click_sacking");
        Say(Line("I'd better move all this stuff aside if I want to find something."));
        RemoveTargetObject(name);
        PlaySound("SE_s22z3_cover");
        // Runs from 1 to 5 and leaves out the last piece, which therefore never becomes a hot
        // spot. The drag check further down must keep the same bounds.
        for (int n = 1; n < kPieces; ++n)
            AddTargetObject(Piece(n), kCursorHand);
        AddPickableObject("z3_gunpowder", "inventory_gunpowder", LocGetInventory("Gunpowder"), "", true, false);
    } else if (name.find("z3_u_") != std::string::npos) {
        // Only the five pieces the sacking click made hot spots can be dragged.
        const int n = std::atoi(name.c_str() + name.find("z3_u_") + 5);
        // The number starts after the five characters of the prefix: z3_u_3 gives 3 and is
        // accepted, z3_u_6 gives 6 and is refused. A name without digits gives 0 and is refused
        // too.
        if (n < 1 || n >= kPieces)
            return;
        m_iDraggedPiece = n;
        // Remembers how far the piece's corner lies from the cursor, so that the piece does not
        // jump to the cursor when it is grabbed. UpdateScene adds this offset back on each frame.
        m_vGrabOffset[0] = widget->GetPropertyFloatByName("Left") - float(GetMouseX());
        m_vGrabOffset[1] = widget->GetPropertyFloatByName("Top") - float(GetMouseY());
    } else {
        // Whatever matched no name above is passed on to the workbench of zoom 2.
        ClickWorkbench(name, carried);
    }
}

void TScreen_22::ClickWorkbench(const std::string& name, const std::string& carried)
{
    GameApp* app = App();
    if (name == "z2_Target_use_blunt_knife") {
        if (carried.empty()) {
            Say(Line("Nice greender - perfect for sharpening knives."));
            PlaySceneAnimation("zoom_2\\click_sharpener.xml", nullptr, false);
        } else if (carried == kBluntKnife22) {
            PlaySound("SE_s22z2_knife");
            m_bBluntKnifeUsed = true;
            PlaySavedAnimation("use_blunt_knife");
            ConsumeCarriedItem(kBluntKnife22);
            RemoveTargetObject(name);
            UpdateParticles();
            // The sharp knife can be picked up from the click on, without waiting for the
            // animation, unlike the duct tape.
            AddPickableObject("z2_sharp_knife", "inventory_sharp_knife", LocGetInventory("Sharp Knife"),
                              "z2_Particle_sharp_knife", true, false);
        }
    } else if (name == "z2_tape_stripe_ani") {
        // Marks the click only; m_bTapeStripeFallPlayed follows in OnTapeLoopEnd. In between, the
        // tape still hangs and the glue spot does not exist yet.
        m_bTapeStripeAniClicked = true;
        // The pass running now ends the loop, and the stripe falls.
        if (hxAnimation* loop = ui::Animation(SceneFile(kTapeLoop)))
            loop->StopLooping();
        RemoveTargetObject(name);
    } else if (name == "z2_Target_use_brush_glue") {
        Say(Line(
            "I could glue up this tape stripe to make a duct tape - good for catching fishing ledger-bait."));
    } else if (name == "z2_hand-screw") {
        // Hangs the drill on the cursor, after which CarriedItem is compared with kDrill below and
        // in the view refresh.
        if (app)
            app->GameCursor().AttachWidget(ui::Find(kDrill), 2, false);
    } else if (name == "z2_Target_use_reed_pipe") {
        if (carried.empty()) {
            // The remark depends on progress: a pipe already on the bench, a reed pipe taken in
            // the other scene, or neither.
            if (m_bReedPipeUsed)
                Say(Line("This pipe is missing holes. I'd better drill them if I need a flute pipe."));
            else if (StoryState::ReedPipeTaken24())
                Say(Line(
                    "This workbench is so dusty, but here I have all the instruments to make holes in reed pipe."));
            else
                Say(Line("This looks like a place where I could do some important work."));
        } else if (carried == kReedPipe22) {
            // The spot is kept after this step, because the drill is used on the same spot next.
            m_bReedPipeUsed = true;
            PlaySavedAnimation("z2_use_reed_pipe");
            ConsumeCarriedItem(kReedPipe22);
            UpdateParticles();
        } else if (carried == kDrill && !m_bReedPipeUsed) {
            // The drill without a pipe on the bench only brings a remark, so the pipe always has
            // to be laid down first.
            Say(Line("I may make holes in reed pipe with this hand drill."));
        } else if (carried == kDrill) {
            PlaySound("SE_s22z2_make_flute_pipe");
            m_bDrelUsed = true;
            PlaySavedAnimation("z2_make_flute_pipe");
            LetGoOfCarriedItem();
            AddPickableObject("z2_flute_pipe", "inventory_flute_pipe", LocGetInventory("Flute Pipe"),
                              "z2_Particle_flute_pipe", true, false);
            UpdateParticles();
        }
    }
}

void TScreen_22::OnUsableObjectUsed(TUsableObject& object)
{
    if (object.widgetName == "z2_brush_glue" && object.onWidgetName == "z2_Target_use_brush_glue") {
        // The brush does nothing before the stripe was clicked down.
        if (!m_bTapeStripeAniClicked)
            return;
        PlaySound("SE_s22z2_use_brush_glue");
        m_bBrushGlueUsed = true;
        PlaySavedAnimation("z2_use_brush_glue");
        UpdateParticles();
    }
    TLocationScene::OnUsableObjectUsed(object);
}

void TScreen_22::CloseZoom2IfDone()
{
    // Called after each of the three pickups, so their order does not matter: with knife and tape
    // taken the zoom stays open, and the flute pipe then closes it.
    if (m_bSharpKnifeTaken && m_bDuckTapeTaken && m_bFlutePipeTaken) {
        RemoveTargetObject("Target_zoom_2");
        CloseZoomWithTail(2);
    }
}

void TScreen_22::OnPickableObjectPicked(hxWidget* widget, TPickableObject& object)
{
    const std::string& name = object.widgetName;
    if (name == "z1_metal_pin") {
        m_bMetalPinTaken = true;
        // If the pin is taken before the hammering, the zoom stays open here and OnUseHammer2End
        // closes it.
        if (m_bHammer2Used) {
            RemoveTargetObject("Target_zoom_1");
            CloseZoomWithTail(1);
        }
    } else if (name == "z2_sharp_knife") {
        m_bSharpKnifeTaken = true;
        CloseZoom2IfDone();
    } else if (name == "z2_duct_tape2") {
        m_bDuckTapeTaken = true;
        CloseZoom2IfDone();
    } else if (name == "z2_flute_pipe") {
        m_bFlutePipeTaken = true;
        CloseZoom2IfDone();
    } else if (name == "z3_sieve") {
        m_bSieveTaken = true;
        AddTargetObject("z3_Target_use_scissors2", kCursorUse);
    } else if (name == "z3_gunpowder") {
        CloseZoomWithTail(3);
        RemoveTargetObject("Target_zoom_3");
        m_bGunpowderTaken = true;
    }
    // Comes after the branches so that the refresh sees the flags they have just set.
    UpdateParticles();
    TLocationScene::OnPickableObjectPicked(widget, object);
}

// ---- animation ends ----

void TScreen_22::OnUseHammer2End()
{
    PlaySavedAnimation("light_ani");
    // The counterpart of the check made when the pin is picked: whichever of the two comes last
    // closes the zoom for good.
    if (m_bMetalPinTaken && m_bHammer2Used) {
        RemoveTargetObject("Target_zoom_1");
        CloseZoomWithTail(1);
    }
}

void TScreen_22::OnLightAniEnd()
{
    PlaySavedAnimation("loop_light", true);
}

void TScreen_22::OnTapeLoopEnd()
{
    // Set before the refresh, which swaps the hanging tape for the fallen stripe. The brush gets
    // its target only now.
    m_bTapeStripeFallPlayed = true;
    PlaySavedAnimation("z2_tape_stripe_fall");
    Say(Line("This tape stripe hanged to catch flyes but it totally dryed up without glue."));
    AddTargetObject("z2_Target_use_brush_glue", kCursorUse);
    UpdateParticles();
}

void TScreen_22::OnUseBrushGlueEnd()
{
    AddPickableObject("z2_duct_tape2", "inventory_duct_tape2", LocGetInventory("Insert Tape"), "z2_Particle_duct_tape2",
                      true, false);
}

// ---- hints and pending work ----

bool TScreen_22::Zoom1HasWork() const
{
    // The saw and hammer terms need the item in hand; the pin term does not, so zoom 1 reports
    // work as long as the pin is not taken.
    return (!m_bHackSawUsed && HasItem(kHackSaw)) || (m_bHackSawUsed && !m_bHammer2Used && HasItem(kHammer22)) ||
           !m_bMetalPinTaken;
}

bool TScreen_22::Zoom2HasWork() const
{
    // Each product is followed step by step. Steps that start a chain ask for the open window, and
    // the later ones rely on the flag of the step before.
    return (m_bHammer2Used && !m_bBluntKnifeUsed && HasItem(kBluntKnife22)) || (m_bBluntKnifeUsed && !m_bSharpKnifeTaken) ||
           (m_bHammer2Used && !m_bReedPipeUsed && HasItem(kReedPipe22)) || (m_bReedPipeUsed && !m_bDrelUsed) ||
           (m_bDrelUsed && !m_bFlutePipeTaken) || (m_bHammer2Used && !m_bTapeStripeAniClicked) ||
           (m_bTapeStripeAniClicked && !m_bBrushGlueUsed) || (m_bBrushGlueUsed && !m_bDuckTapeTaken);
}

bool TScreen_22::Zoom3HasWork() const
{
    // The steps follow the order sieve, scissors, sacking, gunpowder; only the scissors must also
    // be in the player's hands.
    return (m_bHammer2Used && !m_bSieveTaken) || (m_bHammer2Used && !m_bScissors2Used && HasItem(kScissors22)) ||
           (m_bScissors2Used && !m_bClickSacking) || (m_bClickSacking && !m_bGunpowderTaken);
}

bool TScreen_22::Zoom1Hint()
{
    if (!m_bHackSawUsed && HasItem(kHackSaw))
        return HintToWidget("z1_Target_use_hack-saw");
    if (m_bHackSawUsed && !m_bHammer2Used && HasItem(kHammer22))
        return HintToWidget("z1_Target_use_hammer2");
    if (!m_bMetalPinTaken)
        return true;
    // Reached when nothing more can be done here with the items at hand, so the player is shown
    // the way out of the zoom.
    return HintToZoomClose();
}

bool TScreen_22::Zoom2Hint()
{
    THintInterface* hints = Hints();
    // A chain whose item is missing is skipped and does not block the rest: without the blunt
    // knife and the reed pipe, the hint goes on to the hanging tape.
    if (!m_bBluntKnifeUsed && HasItem(kBluntKnife22))
        return HintToWidget("z2_Target_use_blunt_knife");
    // Something is waiting to be picked up. MakeHint tries pickable objects before it gets here,
    // so this only reports the hint as used.
    if (m_bBluntKnifeUsed && !m_bSharpKnifeTaken)
        return true;
    if (!m_bReedPipeUsed && HasItem(kReedPipe22))
        return HintToWidget("z2_Target_use_reed_pipe");
    if (m_bReedPipeUsed && !m_bDrelUsed) {
        // Using the drill takes two places, the drill itself and the pipe on the bench, so a
        // second hint follows the first.
        HintToWidget("z2_hand-screw");
        if (hints)
            hints->SecondHintToWidgetName("z2_Target_use_reed_pipe");
        return true;
    }
    if (m_bDrelUsed && !m_bFlutePipeTaken)
        return true;
    if (!m_bTapeStripeAniClicked)
        return HintToWidget("z2_tape_stripe_ani");
    if (!m_bBrushGlueUsed) {
        HintToWidget("z2_brush_glue");
        if (hints)
            hints->SecondHintToWidgetName("z2_Target_use_brush_glue");
        return true;
    }
    if (!m_bDuckTapeTaken)
        return true;
    return HintToZoomClose();
}

bool TScreen_22::Zoom3Hint()
{
    // The sieve comes before all else in this zoom, and no other hint is given until it has been
    // taken.
    if (!m_bSieveTaken)
        return true;
    if (!m_bScissors2Used && HasItem(kScissors22))
        return HintToWidget("z3_Target_use_scissors2");
    if (m_bScissors2Used && !m_bClickSacking)
        return HintToWidget("z3_Target_click_sacking");
    if (m_bClickSacking && !m_bGunpowderTaken)
        return true;
    return HintToZoomClose();
}

bool TScreen_22::MakeHint()
{
    if (HintAtPickableObject())
        return true;
    // The work checks are evaluated now for all three zooms, while the hint calls are wrapped so
    // that they run only when asked for.
    const std::vector<TZoomHint> zooms = {{m_bZoom1, [this] { return Zoom1Hint(); }, Zoom1HasWork()},
                                          {m_bZoom2, [this] { return Zoom2Hint(); }, Zoom2HasWork()},
                                          {m_bZoom3, [this] { return Zoom3Hint(); }, Zoom3HasWork()}};
    bool used = false;
    // An open zoom settles the hint itself, and its result comes back through used; the openers
    // are considered only when that fails.
    if (HintInOpenZoom(zooms, used))
        return used;
    // The way back is never pointed at.
    if (!HintAtZoomWithWork(zooms))
        HintNothingToDo();
    return false;
}

bool TScreen_22::HasOwnPendingActions()
{
    // Uses the same checks as the hints, so a new step added to one of them counts in both places.
    return Zoom1HasWork() || Zoom2HasWork() || Zoom3HasWork();
}

std::vector<int> TScreen_22::OpenExits()
{
    // The same scene that Target_Back leads to; a new exit has to be added in both places.
    return {STATE_SCREEN_24};
}

THiddenObjectGame* NewScreen_22()
{
    return new TScreen_22();
}
