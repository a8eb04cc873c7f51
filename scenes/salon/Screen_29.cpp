// TScreen_29: the bar and its kitchen. The boy greets the heroine and, after zoom 2 closes
// the first time, tells of the Black Widow; the kitchen makes the dye for the cocktail.
#include "scenes/salon/Screen_29.h"

#include "game/GameApp.h"
#include "game/GameFunctor.h"
#include "game/GameStates.h"
#include "game/ui/ZoomScreenFrame.h"
#include "localisation/LocTable.h"
#include "scenes/Scenes.h"
#include "scenes/salon/Screen_38.h"

namespace {

const TSceneInfo kInfo29 = {.number = "29",
                          .stateId = STATE_SCREEN_29,
                          .kind = TSceneKind::Location,
                          .folder = "screen\\screen_29\\",
                          .outerElement = "Screen_29State",
                          .innerElement = "Screen_29State",
                          .sceneKey = 129,
                          .musicTrack = 1,
                          .ambientTrack = 6};

// These item names are compared with CarriedItem() in the click handlers and passed to HasItem()
// by the hints, so one changed spelling would break both.
constexpr const char* kHandle = "inventory_kitchen_door-handle";
constexpr const char* kLens29 = "inventory_lens2";
constexpr const char* kWaterBucket29 = "inventory_water_bucket2";
constexpr const char* kOnionPeel = "inventory_onion_peel";
constexpr const char* kGlove29 = "inventory_glove2";
constexpr const char* kMatchSound = "SE_s29z3_use_match";
// Shared by the lens spot and the pan, which give the same answer while the matches are still to
// be found.
constexpr const char* kNoMatches = "What a bright light, but no sign of matches box. Maybe a lens would be useful here?";
// The numbers are keys, not the playing order: the greeting (2) comes before the story (1). Each
// must match its CreateTrailer call and its slot in kEnds.
constexpr int kBoyAboutBlackWidow = 1, kBoyHello = 2, kBoyWorried = 3;

// May return null, so callers test the pointer before reading it. It is const because this scene
// only reads the salon's progress and never changes it.
const TScreen_38* Salon()
{
    return TChapterScene::SceneAt<TScreen_38>(STATE_SCREEN_38);
}

} // namespace

// Binds the saved flags and animations, then the zooms, cut-scenes and items. The handlers further
// down rely on these bindings, for instance when they start an animation by its short name.
TScreen_29::TScreen_29() : TSalonLocation(kInfo29)
{
    SaveBool("m_bZoom1", m_bZoom1);
    SaveBool("m_bZoom2", m_bZoom2);
    SaveBool("m_bZoom3", m_bZoom3);
    SaveBool("m_bZoom4", m_bZoom4);
    SaveBool("m_bChampagneTaken", m_bChampagneTaken);
    SaveBool("m_bZ4DoorClosedClicked", m_bZ4DoorClosedClicked);
    SaveBool("m_bWineGlassTaken", m_bWineGlassTaken);
    SaveBool("m_bMagnetTaken", m_bMagnetTaken);
    SaveBool("m_bPencilTaken", m_bPencilTaken);
    SaveBool("m_bZoom2OnceOpened", m_bZoom2OnceOpened);
    SaveBool("m_bZoom2OnceClosed", m_bZoom2OnceClosed);
    SaveBool("m_bTrailer1Playing", m_bTrailer1Playing);
    SaveBool("m_bTrailer1Played", m_bTrailer1Played);
    SaveBool("m_bTrailer2Played", m_bTrailer2Played);
    SaveBool("m_bTrailer3Playing", m_bTrailer3Playing);
    SaveBool("m_bTrailer3Played", m_bTrailer3Played);
    SaveBool("m_bKitchenDoorHandleUsed", m_bKitchenDoorHandleUsed);
    SaveBool("m_bBucket2Taken", m_bBucket2Taken);
    SaveBool("m_bChiselTaken", m_bChiselTaken);
    SaveBool("m_bLens2Used", m_bLens2Used);
    SaveBool("m_bWaterBucket2Used", m_bWaterBucket2Used);
    SaveBool("m_bWaterBoiledPlayed", m_bWaterBoiledPlayed);
    SaveBool("m_bOnionPeelUsed", m_bOnionPeelUsed);
    SaveBool("m_bGloveUsed", m_bGloveUsed);
    SaveBool("m_bDyeStuffTaken", m_bDyeStuffTaken);
    SaveBool("m_bUseMatchPlayed", m_bUseMatchPlayed);
    SaveBool("m_bSugarBasinTaken", m_bSugarBasinTaken);
    SaveBool("m_bBoomAniPlayed", m_bBoomAniPlayed);

    SaveAnimation("boom_ani.xml", [this] { OnBoomAniEnd(); });
    SaveAnimation("zoom_2\\z2_zoom_enter.xml", [this] { OnZ2ZoomEnterEnd(); });
    SaveAnimation("zoom_3\\use_kitchen_door-handle.xml", nullptr);
    SaveAnimation("zoom_3\\use_match.xml", [this] { OnUseMatchEnd(); });
    SaveAnimation("zoom_3\\use_lens2.xml", nullptr);
    SaveAnimation("zoom_3\\use_water_bucket2.xml", [this] { OnUseWaterBucket2End(); });
    SaveAnimation("zoom_3\\dye_stuff_ok.xml", nullptr);
    SaveAnimation("zoom_3\\use_glove2.xml", [this] { OnUseGlove2End(); });
    SaveAnimation("zoom_3\\water_boiled.xml", nullptr);
    SaveAnimation("zoom_4\\z4_door_open.xml", nullptr);

    DefineZoom(1, m_bZoom1, 126, 413);
    DefineZoom(2, m_bZoom2, 754, 570);
    DefineZoom(3, m_bZoom3, 940, 320);
    DefineZoom(4, m_bZoom4, 740, 250);

    CreateTrailer("screen\\Trailer_29_Boy_about_BlackWidow", kBoyAboutBlackWidow);
    CreateTrailer("screen\\Trailer_29_Boy_Hello", kBoyHello);
    CreateTrailer("screen\\Trailer_29_Boy_worried", kBoyWorried);

    // The frame keeps raw pointers to these; the scene owns them.
    m_zoom2Opened.reset(MakeFunctor([this](hxCallbackArgs*) { OnZoom2Opened(); }));
    m_zoom2Closed.reset(MakeFunctor([this](hxCallbackArgs*) { OnZoom2Closed(); }));

    // The same five items that the door, the lens spot and the pan accept in the click handlers.
    // An item given a new use there belongs in this list too.
    DealsIn(kHandle, "Kitchen Door Handle");
    DealsIn(kLens29, "Lens");
    DealsIn(kWaterBucket29, "Water Bucket");
    DealsIn(kOnionPeel, "Onion Peel");
    DealsIn(kGlove29, "Glove");
}

// The frame holds raw pointers to functors that die with this scene, so both are cleared here;
// otherwise the frame could call freed memory. The application or its frame may already be gone,
// hence both tests.
TScreen_29::~TScreen_29()
{
    if (GameApp* app = App(); app && app->ZoomFrame()) {
        app->ZoomFrame()->SetOnOpened(nullptr);
        app->ZoomFrame()->SetOnClosed(nullptr);
    }
}

// ---- entering ----

void TScreen_29::RegisterObjects()
{
    // Only what can be used from the start is registered here. The cupboard door, the wine glass,
    // the magnet, the bucket, the chisel, the dye and the sugar basin are added later, each by the
    // step that uncovers it.
    AddTargetObject("Target_Back", kCursorBack);
    AddTargetObject("Target_Screen_38", kCursorZoom);
    for (const char* spot :
         {"z2_Target_coffee", "z3_Target_use_kitchen_door-handle", "z3_Target_use_lens2", "z3_Target_pan"})
        AddTargetObject(spot, kCursorUse);
    for (int k = 2; k <= 4; ++k)
        AddTargetObject("Target_zoom_" + std::to_string(k), kCursorZoom);
    AddPickableObject("z2_pencil", "inventory_pencil", LocGetInventory("Pencil"), "z2_Particle_pencil", true, false);
    AddPickableObject("z4_champagne", "inventory_champagne", LocGetInventory("Champagne"), "", true, false);
    // The zoom frame's functors of an earlier visit are not this one's.
    if (GameApp* app = App(); app && app->ZoomFrame()) {
        app->ZoomFrame()->SetOnOpened(nullptr);
        app->ZoomFrame()->SetOnClosed(nullptr);
    }
}

void TScreen_29::RestoreScene()
{
    GameApp* app = App();
    if (app && IsTesterProfile())
        app->SetHasLens(true);
    // The boy's idle animation is started whatever the progress; UpdateSceneParticles hides its
    // widget once the third cut-scene has been played.
    PlaySceneAnimation("boy_idle.xml", nullptr, true);
    PlaySceneAnimation("zoom_3\\loop_fire_big.xml", nullptr, true);
    PlaySceneAnimation("zoom_3\\match_fire_loop.xml", nullptr, true);
}

// Plays one of the boy's cut-scenes and marks it as played only when it ends, so one that was cut
// short still counts as unplayed.
void TScreen_29::StartBoyCutScene(int ordinal)
{
    // Indexed by the ordinal: kBoyHello is 2, so kEnds[2] sets m_bTrailer2Played. Slot 0 only
    // fills the gap below the first ordinal; it is an empty function, and calling it would throw.
    static const std::function<void(TScreen_29*)> kEnds[] = {
        nullptr,
        [](TScreen_29* s) { s->m_bTrailer1Played = true; },
        [](TScreen_29* s) { s->m_bTrailer2Played = true; },
        [](TScreen_29* s) { s->m_bTrailer3Played = true; },
    };
    // The ordinal is captured by value because the callback runs after this method has returned.
    // The played flag is set before UpdateParticles, which reads m_bTrailer3Played to hide the
    // idle boy.
    StartCutScene(Trailer(ordinal), [this, ordinal] {
        ShowHud();
        kEnds[ordinal](this);
        UpdateParticles();
    });
}

void TScreen_29::OnSceneEnterComplete()
{
    // The flag is set at the end of the greeting, so a player who left in the middle of it is
    // greeted again.
    if (!m_bTrailer2Played)
        StartBoyCutScene(kBoyHello);
    // Saved while zoom 2 closed for the first time: the frame's end of the close, which starts
    // the boy's story, is not saved. The close has happened; its cut-scene starts here.
    if (m_bZoom2OnceOpened && !m_bZoom2 && !m_bZoom2OnceClosed)
        m_bZoom2OnceClosed = m_bTrailer1Playing = true;
    // Saved while the boy spoke of the Black Widow: he speaks again. The worried boy is not.
    if (m_bTrailer1Playing && !m_bTrailer1Played)
        StartBoyCutScene(kBoyAboutBlackWidow);
    // The boom waits for m_bS38Clicked in the salon, so it can only start on an entry after that
    // click. Its flag is set at the start and not at the end, which keeps a later entry from
    // starting it twice. OnBoomAniEnd carries on with the sugar basin and the worried boy.
    const TScreen_38* salon = Salon();
    if (salon && salon->m_bS38Clicked && !m_bBoomAniPlayed) {
        PlaySound("SE_s29_boom_ani");
        m_bBoomAniPlayed = true;
        PlaySavedAnimation("boom_ani");
        UpdateParticles();
    }
}

// ---- the view ----

void TScreen_29::UpdateSceneParticles()
{
    // Rebuilds the view from the flags of this scene and of scene 38, so it can be called after
    // any change. A handler must set its flag before calling UpdateParticles, or the old state is
    // drawn.
    const TScreen_38* salon = Salon();
    // Reads a salon flag through a member pointer and gives false when there is no salon, so a
    // null scene looks like an untouched one: the post box key is shown, the lemon and the sugar
    // are not.
    auto s38 = [salon](bool TScreen_38::*flag) { return salon && salon->*flag; };
    SetWidgetVisible("Particle_Boy", false);
    ShowActionSparkle("Particle_Screen_38", !s38(&TScreen_38::m_bGlassPoisonessCocktailTaken));
    ShowActionSparkle("Particle_zoom_2", !m_bPencilTaken);
    // The dye counts as well as the bucket and the chisel, so the sparkle is wanted until the last
    // kitchen step is done.
    ShowActionSparkle("Particle_zoom_3", !(m_bBucket2Taken && m_bChiselTaken && m_bDyeStuffTaken));
    ShowActionSparkle("Particle_zoom_4", !(m_bWineGlassTaken && m_bMagnetTaken));
    SetWidgetVisible("scr38", !s38(&TScreen_38::m_bS38Clicked));
    SetWidgetVisible("scr38_2", s38(&TScreen_38::m_bS38Clicked));
    // The later stage wins: with the pencil taken the frame is 2, with the zoom only opened it is
    // 1. Before either, the property is left alone.
    if (m_bPencilTaken || m_bZoom2OnceOpened)
        SetWidgetProperty("zoom2", "TileAnimFrameIndex", m_bPencilTaken ? "2" : "1");
    if (m_bChampagneTaken || m_bZ4DoorClosedClicked)
        SetWidgetProperty("zoom4", "TileAnimFrameIndex", m_bChampagneTaken ? "2" : "1");
    SetWidgetVisible("zoom4", !m_bMagnetTaken);
    SetWidgetVisible("38_post_box_key", !s38(&TScreen_38::m_bPostBoxKeyTaken));
    SetWidgetVisible("38_lemon", s38(&TScreen_38::m_bLemonUsed));
    SetWidgetVisible("38_sugar", s38(&TScreen_38::m_bSugarBasinUsed));
    // Same pattern: the knife's frame 2 takes precedence over frame 1 of m_bLvlLemonUsed.
    if (s38(&TScreen_38::m_bManicureKnifeUsed) || s38(&TScreen_38::m_bLvlLemonUsed))
        SetWidgetProperty("38_lemon", "TileAnimFrameIndex", s38(&TScreen_38::m_bManicureKnifeUsed) ? "2" : "1");
    SetWidgetVisible("38_shaker_full", s38(&TScreen_38::m_bGinBottleUsed) || s38(&TScreen_38::m_bLemonUsed) ||
                                           s38(&TScreen_38::m_bChampagneUsed));
    const bool glassTaken = s38(&TScreen_38::m_bGlassPoisonessCocktailTaken);
    SetWidgetVisible("38_poison_glass", !glassTaken && s38(&TScreen_38::m_bWineGlassUsed));
    const bool dyed = s38(&TScreen_38::m_bDyeStuffUsed), poisoned = s38(&TScreen_38::m_bPoisonUsed);
    // The latest stage is tested first. With the shaker clicked and the poison in but no dye, the
    // frame is 2; the dye makes it 3. Once the glass is taken its widget is hidden, so the frame
    // no longer matters.
    if (!glassTaken && (dyed || poisoned || s38(&TScreen_38::m_bShakerClicked)))
        SetWidgetProperty("38_poison_glass", "TileAnimFrameIndex", dyed ? "3" : poisoned ? "2" : "1");
    SetWidgetVisible("boy_idle", !m_bTrailer3Played);
}

void TScreen_29::ShowZoom(int k, bool open, bool animated)
{
    GameApp* app = App();
    TZoomScreenFrame* frame = app ? app->ZoomFrame() : nullptr;
    // An animated request made while the frame is busy is dropped before the base class sees it,
    // so the functors and sounds below stay as they were too.
    if (animated && IsZoomFrameBusy(k))
        return;
    TSalonLocation::ShowZoom(k, open, animated);
    if (k == 2 && frame)
        open ? frame->SetOnClosed(m_zoom2Closed.get()) : frame->SetOnOpened(m_zoom2Opened.get());
    // The sound of the burning match belongs to the open zoom: opening it starts the sound again
    // if the match was used on an earlier look, and closing it stops the sound.
    if (k == 3) {
        if (open && m_bUseMatchPlayed)
            PlaySound(kMatchSound, true);
        else if (!open)
            StopSound(kMatchSound);
    }
}

// ---- hot spots ----

void TScreen_29::OnTargetObjectClick(hxWidget* widget)
{
    if (!widget)
        return;
    const std::string name = widget->GetName();
    static const std::vector<TExit> kExits = {
        {"Target_Back", STATE_SCREEN_28, "", false, true},
        {"Target_Screen_38", STATE_SCREEN_38, "", true, true},
    };
    // Exits and zoom openers are tried first and end the click when they take it; what follows
    // handles only the scene's own spots.
    if (ClickExits(kExits, name) || ClickZoomOpener(name))
        return;
    // Empty when nothing is carried. The door, the lens spot and the pan do nothing at all when
    // the carried item does not fit.
    const std::string carried = CarriedItem();
    // This spot exists only after the champagne has been picked. The glass and the magnet become
    // pickable at the click, without waiting for the door's animation to end.
    if (name == "z4_door_closed") {
        PlaySound("SE_s29z4_door_open");
        m_bZ4DoorClosedClicked = true;
        PlaySavedAnimation("z4_door_open");
        RemoveTargetObject(name);
        AddPickableObject("z4_wine_glass", "inventory_wine_glass", LocGetInventory("Wine Glass"), "", true, false);
        AddPickableObject("z4_magnet", "inventory_magnet", LocGetInventory("Magnet"), "", true, false);
        UpdateParticles();
    } else if (name == "z2_Target_coffee") {
        Say(Line("This coffe is poisoned. I suspect it was gifted to me by a villian I am chasing, but I have to act "
                 "carefully not to raise her attention."));
    } else if (name == "z3_Target_use_kitchen_door-handle") {
        if (carried.empty()) {
            Say(Line("Hmm... no handle? Maybe, somebody accidentaly broke it?"));
            PlaySceneAnimation("zoom_3\\click_door.xml", nullptr, false);
        } else if (carried == kHandle) {
            PlaySound("SE_s29z3_use_kitchen_door");
            m_bKitchenDoorHandleUsed = true;
            PlaySavedAnimation("use_kitchen_door-handle");
            // The handle is used up, whereas the lens and the glove go through ReleaseAfterUse
            // with their own list of uses.
            ConsumeCarriedItem(kHandle);
            RemoveTargetObject(name);
            UpdateParticles();
            // The bucket and the chisel are behind the kitchen door, so they are registered only
            // once the handle has opened it.
            AddPickableObject("z3_bucket2", "inventory_bucket2", LocGetInventory("Bucket"), "z3_Particle_bucket2_take",
                              true, false);
            AddPickableObject("z3_chisel", "inventory_chisel", LocGetInventory("Chisel"), "z3_Particle_chisel_take",
                              true, false);
        }
    } else if (name == "z3_Target_use_lens2") {
        // The spot takes two clicks: one with the lens, which leaves the spot in place, and one
        // with an empty hand, which uses the match and removes it. An empty hand before the lens
        // gets only the remark.
        if (carried.empty()) {
            if (!m_bLens2Used) {
                Say(Line(kNoMatches));
                return;
            }
            m_bUseMatchPlayed = true;
            PlaySavedAnimation("use_match");
            RemoveTargetObject(name);
        } else if (carried == kLens29) {
            PlaySound("SE_s29z3_use_lens2");
            m_bLens2Used = true;
            PlaySavedAnimation("use_lens2");
            ReleaseAfterUse(kLensUses);
            UpdateParticles();
        }
    } else if (name == "z3_Target_pan") {
        ClickPan();
    }
}

void TScreen_29::ClickPan()
{
    const std::string carried = CarriedItem();
    if (carried.empty()) {
        // Picks the remark by what is still missing. With neither match nor water it speaks of the
        // matches; with the match but no water, of boiling water here; with water but no match, of
        // the gas. With both it suggests the onion peel, and after that it warns of the heat.
        if (!m_bUseMatchPlayed && !m_bWaterBucket2Used)
            Say(Line(kNoMatches));
        else if (!m_bWaterBucket2Used)
            Say(Line("Water could be boiled here."));
        else if (!m_bUseMatchPlayed)
            Say(Line("I'd better fire up the gas to boil water here."));
        else if (!m_bOnionPeelUsed)
            Say(Line("I may cook something in this boiling water or maybe make some dye stuff from onion peels."));
        else
            Say(Line("That's too hot for my bare hand!"));
    } else if (carried == kWaterBucket29) {
        // Water is accepted whether or not the fire burns; OnUseWaterBucket2End decides whether it
        // boils at once.
        PlaySound("SE_s29z3_use_water_bucket2");
        m_bWaterBucket2Used = true;
        PlaySavedAnimation("use_water_bucket2");
        ConsumeCarriedItem(kWaterBucket29);
        UpdateParticles();
    } else if (carried == kOnionPeel) {
        // m_bWaterBoiledPlayed is set only by BoilIfReady, so this one test covers both fire and
        // water. The peel stays in hand when refused.
        if (!m_bWaterBoiledPlayed) {
            Say(Line("A boiling water is needed to make dye stuff from this onion peels."));
            return;
        }
        PlaySound("SE_s29z3_dye_stuff_ok");
        m_bOnionPeelUsed = true;
        PlaySavedAnimation("dye_stuff_ok");
        ConsumeCarriedItem(kOnionPeel);
        UpdateParticles();
    } else if (carried == kGlove29) {
        if (!m_bOnionPeelUsed) {
            Say(Line("There's nothing to take..."));
            return;
        }
        // The dye is not handed over here: OnUseGlove2End gives it when the animation ends.
        m_bGloveUsed = true;
        PlaySavedAnimation("use_glove2");
        ReleaseAfterUse(kGloveUses);
        UpdateParticles();
    }
}

void TScreen_29::OnPickableObjectPicked(hxWidget* widget, TPickableObject& object)
{
    const std::string& name = object.widgetName;
    // Cleared for a name this scene does not know, as then none of the flags behind its view has
    // changed. The base class is told of the pick in either case.
    bool refresh = true;
    if (name == "z2_pencil") {
        m_bPencilTaken = true;
    } else if (name == "z4_champagne") {
        m_bChampagneTaken = true;
        AddTargetObject("z4_door_closed", kCursorUse);
    } else if (name == "z4_wine_glass" || name == "z4_magnet") {
        (name == "z4_wine_glass" ? m_bWineGlassTaken : m_bMagnetTaken) = true;
        // The two can be picked in either order; the second pick removes the opener and closes the
        // zoom, as nothing is left inside.
        if (m_bWineGlassTaken && m_bMagnetTaken) {
            RemoveTargetObject("Target_zoom_4");
            CloseZoomWithTail(4);
        }
    } else if (name == "z3_bucket2" || name == "z3_chisel" || name == "z3_dye_stuff") {
        (name == "z3_bucket2" ? m_bBucket2Taken : name == "z3_chisel" ? m_bChiselTaken : m_bDyeStuffTaken) = true;
        // The bucket and the chisel alone do not close the kitchen, because the pan still has to
        // yield the dye.
        if (m_bBucket2Taken && m_bChiselTaken && m_bDyeStuffTaken) {
            RemoveTargetObject("Target_zoom_3");
            CloseZoomWithTail(3);
        }
    } else if (name == "take_sugar-basin") {
        m_bSugarBasinTaken = true;
    } else {
        refresh = false;
    }
    if (refresh)
        UpdateParticles();
    TSalonLocation::OnPickableObjectPicked(widget, object);
}

// ---- ends ----

void TScreen_29::OnZoom2Opened()
{
    // Only the first call gets past this test, so the remark about the coffee, made when the
    // animation ends, is not repeated at later openings.
    if (m_bZoom2OnceOpened)
        return;
    PlaySavedAnimation("z2_zoom_enter");
    m_bZoom2OnceOpened = true;
    UpdateParticles();
}

void TScreen_29::OnZ2ZoomEnterEnd()
{
    Say(Line("Oh no! Is this coffee poisoned?! It must be that Lady from beauty salon."));
}

void TScreen_29::OnZoom2Closed()
{
    if (m_bZoom2OnceClosed)
        return;
    // Set before the cut-scene starts, so that a save made during it is recognised by
    // OnSceneEnterComplete and the story is told again.
    m_bTrailer1Playing = true;
    m_bZoom2OnceClosed = true;
    StartBoyCutScene(kBoyAboutBlackWidow);
}

// Makes no check of its own: the caller must know that both the match and the water have been
// used. The flag is set at once, so the onion peel is accepted while the boiling animation still
// runs.
void TScreen_29::BoilIfReady()
{
    PlaySavedAnimation("water_boiled");
    m_bWaterBoiledPlayed = true;
}

void TScreen_29::OnUseMatchEnd()
{
    PlaySound(kMatchSound, true);
    // Fire and water may come in either order, so each end handler looks at the other's flag. With
    // the water already in, it boils here; otherwise OnUseWaterBucket2End sees to it.
    if (m_bWaterBucket2Used)
        BoilIfReady();
}

void TScreen_29::OnUseWaterBucket2End()
{
    if (m_bUseMatchPlayed)
        BoilIfReady();
}

void TScreen_29::OnUseGlove2End()
{
    // The dye must be registered before it can be picked. Picking it straight away spares the
    // player a further click.
    AddPickableObject("z3_dye_stuff", "inventory_dye_stuff", LocGetInventory("Dye Stuff"), "", true, false);
    PickObject("z3_dye_stuff");
}

void TScreen_29::OnBoomAniEnd()
{
    Say(Line("Whoa! What a mess, almost all ingredients for cocktail are spoiled. Now I have to find a replacement for "
             "them."));
    AddPickableObject("take_sugar-basin", "inventory_sugar-basin", LocGetInventory("Sugar Basin"),
                      "Particle_take_sugar-basin", true, false);
    // Also marks the sugar basin as on offer: the hints and OwnWorkOpen count the basin only from
    // here on.
    m_bTrailer3Playing = true;
    StartBoyCutScene(kBoyWorried);
    UpdateParticles();
}

// ---- hints and pending work ----

bool TScreen_29::KitchenPointed() const
{
    // True when a kitchen step can be done now with what the player holds. For example, with the
    // door open and the lens unused it is true only if the lens is in the inventory. Using the
    // match needs no item, so there the flags are enough.
    return (!m_bKitchenDoorHandleUsed && HasItem(kHandle)) ||
           (m_bKitchenDoorHandleUsed && !m_bLens2Used && HasItem(kLens29)) || (m_bLens2Used && !m_bUseMatchPlayed) ||
           (m_bKitchenDoorHandleUsed && !m_bWaterBucket2Used && HasItem(kWaterBucket29)) ||
           (m_bWaterBoiledPlayed && !m_bOnionPeelUsed && HasItem(kOnionPeel)) ||
           (m_bOnionPeelUsed && m_bUseMatchPlayed && !m_bGloveUsed && HasItem(kGlove29));
}

bool TScreen_29::KitchenWorkOpen() const
{
    // Adds the bucket and the chisel, which need no item once the door is open. The dye has no
    // term of its own, since the glove step picks it by itself.
    return KitchenPointed() || (m_bKitchenDoorHandleUsed && (!m_bBucket2Taken || !m_bChiselTaken));
}

bool TScreen_29::CupboardWorkOpen() const
{
    return !m_bChampagneTaken || !m_bZ4DoorClosedClicked || !m_bWineGlassTaken || !m_bMagnetTaken;
}

bool TScreen_29::OwnWorkOpen() const
{
    // The pencil and the cupboard count as work until done, whatever the player holds; the kitchen
    // counts only when a step is possible.
    return (m_bTrailer3Playing && !m_bSugarBasinTaken) || !m_bPencilTaken || KitchenWorkOpen() ||
           CupboardWorkOpen();
}

bool TScreen_29::MakeHint()
{
    if (HintAtPickableObject())
        return true;
    // While a zoom is open the hint stays inside it, and points to closing it when nothing can be
    // done there.
    if (m_bZoom2)
        return m_bPencilTaken ? HintToZoomClose() : true;
    if (m_bZoom3) {
        if (!m_bKitchenDoorHandleUsed && HasItem(kHandle))
            return HintToWidget("z3_Target_use_kitchen_door-handle");
        // Comes before the lens and the pan, so neither is pointed at until both the bucket and
        // the chisel are taken.
        if (m_bKitchenDoorHandleUsed && (!m_bBucket2Taken || !m_bChiselTaken))
            return true;
        if ((m_bKitchenDoorHandleUsed && !m_bLens2Used && HasItem(kLens29)) || (m_bLens2Used && !m_bUseMatchPlayed))
            return HintToWidget("z3_Target_use_lens2");
        // The door and lens cases have returned by now, so whatever still makes KitchenPointed
        // true is a step at the pan: water, peel or glove.
        if (KitchenPointed())
            return HintToWidget("z3_Target_pan");
        return HintToZoomClose();
    }
    if (m_bZoom4) {
        if (!m_bChampagneTaken)
            return true;
        if (!m_bZ4DoorClosedClicked)
            return HintToWidget("z4_door_closed");
        if (!m_bWineGlassTaken || !m_bMagnetTaken)
            return true;
        return HintToZoomClose();
    }
    if (m_bTrailer3Playing && !m_bSugarBasinTaken)
        return true;
    // With no zoom open the first place with work wins: pencil, kitchen, cupboard, then the salon.
    // With the pencil taken and no usable kitchen item, the hint goes to zoom 4 while the cupboard
    // still holds something.
    if (!m_bPencilTaken)
        HintToWidget("Target_zoom_2");
    else if (KitchenWorkOpen())
        HintToWidget("Target_zoom_3");
    else if (CupboardWorkOpen())
        HintToWidget("Target_zoom_4");
    else if (HasPendingBehind(STATE_SCREEN_38))
        HintToWidget("Target_Screen_38");
    else
        HintNothingToDo();
    return false;
}

std::vector<int> TScreen_29::OpenExits()
{
    // Scene 38 is asked first; the street only when the salon has nothing.
    return {STATE_SCREEN_38, STATE_SCREEN_28};
}

THiddenObjectGame* NewScreen_29()
{
    return new TScreen_29();
}
