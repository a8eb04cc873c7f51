// TScreen_32: the road to the castle. The book of fireworks (zoom 2) gives the chest key; the
// chest (zoom 1) gives the oil bottle, the tweezers for the stuck fuse and the funnel for the
// keyhole, whose gunpowder charge lit with the burning fuse frees the firecracker cylinder;
// the firecracker is put together on the book's scheme and thrown at the bat, the antidote
// cures the horse. The bow (zoom 3) takes the arrow, the lamp lights the torch of the wall.
#include "scenes/castle/Screen_32.h"

#include "game/GameApp.h"
#include "game/GameFunctor.h"
#include "game/GameStates.h"
#include "game/ui/HintManager.h"
#include "localisation/LocTable.h"
#include "scenes/Scenes.h"

namespace {

const TSceneInfo kInfo32 = {.number = "32",
                          .stateId = STATE_SCREEN_32,
                          .kind = TSceneKind::Location,
                          .folder = "screen\\screen_32\\",
                          .outerElement = "Screen_32State",
                          .innerElement = "Screen_32State",
                          .sceneKey = 132,
                          .musicTrack = 4,
                          .ambientTrack = 13};

// These ids are shared between the code that registers an item, the click handlers that compare it
// with the carried one and the hint code that asks for it with HasItem. The strings must agree in
// all three places, hence one constant each; items named only once, such as the bow and the oil
// bottle, are spelled at their call.
constexpr const char* kRoundPlate = "inventory_round_plate";
constexpr const char* kGunpowder32 = "inventory_gunpowder2";
constexpr const char* kChestKey = "inventory_chest_key";
constexpr const char* kLongFuse = "inventory_long_fuse";
constexpr const char* kBurningFuse = "inventory_burning_fuse";
constexpr const char* kCylinder = "inventory_firecracker_cylinder";
constexpr const char* kFirecracker = "inventory_firecracker";
constexpr const char* kArrow = "inventory_arrow";
constexpr const char* kTorch32 = "inventory_torch";
constexpr const char* kAntidote32 = "inventory_antidot";
// The two bat files carry their extension here because they go through SceneFile,
// PlaySceneAnimation or SaveAnimation. PlaySavedAnimation takes the short form instead, so the
// same circling is started as "loop_bat".
constexpr const char* kLoopBat = "loop_bat.xml";
constexpr const char* kBatsFly = "bats_fly_from_castle.xml";

constexpr const char* kNoPowderLine = "Too small hole gunpowder fall apart. Maybe a funnel will help.";
constexpr const char* kNothingToBurnLine = "Nothing to burn up. I need some gunpowder.";

} // namespace

TScreen_32::TScreen_32() : TCastleLocation(kInfo32)
{
    // The puzzle's progress lives in these flags: clicks, hints and the view are all worked out
    // from them. A new flag needs its own line here, or the step it stands for will not be kept
    // with the others.
    SaveBool("m_bZoom1", m_bZoom1);
    SaveBool("m_bZoom2", m_bZoom2);
    SaveBool("m_bZoom3", m_bZoom3);
    SaveBool("m_bArrowUsed", m_bArrowUsed);
    SaveBool("m_bBowTaken", m_bBowTaken);
    SaveBool("m_bChestKeyUsed", m_bChestKeyUsed);
    SaveBool("m_bOilBottleTaken", m_bOilBottleTaken);
    SaveBool("m_bTweezersUsed", m_bTweezersUsed);
    SaveBool("m_bLongFuseTaken", m_bLongFuseTaken);
    SaveBool("m_bFunnelUsed", m_bFunnelUsed);
    SaveBool("m_bFunnelTaken", m_bFunnelTaken);
    SaveBool("m_bFirecrackerCylinderTaken", m_bFirecrackerCylinderTaken);
    SaveBool("m_bBookOpenClicked", m_bBookOpenClicked);
    SaveBool("m_bChestKeyTaken", m_bChestKeyTaken);
    SaveBool("m_bZ1Gunpowder2Used", m_bZ1Gunpowder2Used);
    SaveBool("m_bZ2Gunpowder2Used", m_bZ2Gunpowder2Used);
    SaveBool("m_bZ1BurningFuseUsed", m_bZ1BurningFuseUsed);
    SaveBool("m_bZ2BurningFuseUsed", m_bZ2BurningFuseUsed);
    SaveBool("m_bFirecrackerCylinderUsed", m_bFirecrackerCylinderUsed);
    SaveBool("m_bRoundPlateUsed", m_bRoundPlateUsed);
    SaveBool("m_bFirecrackerTaken", m_bFirecrackerTaken);
    SaveBool("m_bRoundPlateTaken", m_bRoundPlateTaken);
    SaveBool("m_bGunpowderTaken", m_bGunpowderTaken);
    SaveBool("m_bFireCrackerUsed", m_bFireCrackerUsed);
    SaveBool("m_bAntidotUsed", m_bAntidotUsed);
    SaveBool("m_bOpenLampClicked", m_bOpenLampClicked);
    SaveBool("m_bLongFuseUsed", m_bLongFuseUsed);
    SaveBool("m_bTorchUsed", m_bTorchUsed);

    // The end callbacks are bound here, not where the animation is started, so later code needs
    // only a name. They carry the story on: the end of firecracker_boom starts use_antidote, and
    // the end of use_antidote opens the way to STATE_SCREEN_33. Dropping a callback would break
    // that chain.
    SaveAnimation("firecracker_boom.xml", [this] { OnFirecrackerBoomEnd(); });
    SaveAnimation("use_antidote.xml", [this] { OnUseAntidoteEnd(); });
    SaveAnimation("open_lamp.xml", nullptr);
    SaveAnimation("burning_fuse.xml", [this] { OnBurningFuseEnd(); });
    SaveAnimation("torch.xml", [this] { OnTorchEnd(); });
    SaveAnimation(kLoopBat, nullptr);
    SaveAnimation("zoom_1\\z1_use_chest_key.xml", nullptr);
    SaveAnimation("zoom_1\\z1_use_gunpowder2.xml", [this] { OnZ1UseGunpowder2End(); });
    SaveAnimation("zoom_1\\z1_boom.xml", nullptr);
    SaveAnimation("zoom_1\\z1_u_tweezers.xml", nullptr);
    SaveAnimation("zoom_1\\z1_u_funnel.xml", nullptr);
    SaveAnimation("zoom_2\\z2_book_open.xml", nullptr);
    // These four file names begin with a digit and get an explicit name, x1 to x4, which is what
    // ClickFirecrackerScheme plays. The animations without such a name are played by their file
    // name less folder and extension, as with "z1_boom".
    SaveAnimation("zoom_2\\1_firecracker_cylinder.xml", "x1_firecracker_cylinder", nullptr);
    SaveAnimation("zoom_2\\2_gunpowder2.xml", "x2_gunpowder2", nullptr);
    SaveAnimation("zoom_2\\3_round_plate.xml", "x3_round_plate", nullptr);
    SaveAnimation("zoom_2\\4_burning_fuse.xml", "x4_burning_fuse", nullptr);
    SaveAnimation("zoom_3\\z3_use_arrow.xml", nullptr);

    DefineZoom(1, m_bZoom1, 400, 540);
    DefineZoom(2, m_bZoom2, 820, 460);
    DefineZoom(3, m_bZoom3, 265, 125);

    // These nine items are exactly the ones the click handlers below compare with the carried
    // item. The antidote is not among them: no click applies it, it is used up when the
    // firecracker's explosion ends.
    DealsIn(kArrow, "Arrow");
    DealsIn(kChestKey, "Chest Key");
    DealsIn(kGunpowder32, "Gunpowder");
    DealsIn(kBurningFuse, "Burning Fuse");
    DealsIn(kCylinder, "Firecracker Cylinder");
    DealsIn(kRoundPlate, "Round Plate");
    DealsIn(kFirecracker, "Firecracker");
    DealsIn(kLongFuse, "Long Fuse");
    DealsIn(kTorch32, "Torch");
}

// ---- entering ----

void TScreen_32::RegisterObjects()
{
    // Only spots that can be clicked from the start belong here. The later ones are added by the
    // step that unlocks them: the funnel adds the gunpowder spot, the gunpowder adds the fuse
    // spot, the opened book adds the scheme, and the cured horse adds the exit.
    static const std::pair<const char*, int> kHotSpots[] = {
        {"Target_zoom_1", kCursorZoom},
        {"Target_zoom_2", kCursorZoom},
        {"Target_zoom_3", kCursorZoom},
        {"Target_BAT", kCursorUse},
        {"Target_reins", kCursorUse},
        {"Target_lamp", kCursorUse},
        {"z1_Target_use_chest_key", kCursorUse},
        {"z2_Target_book_open", kCursorHand},
        {"z3_Target_use_arrow", kCursorUse},
    };
    for (const auto& [name, kind] : kHotSpots)
        AddTargetObject(name, kind);
    // The round plate and the gunpowder lie in the open from the start. The other pickable items
    // are registered only when the step that uncovers them has been made.
    AddPickableObject("round_plate", kRoundPlate, LocGetInventory("Round Plate"), "Particle_round_plate", true, false);
    AddPickableObject("gunpowder2", kGunpowder32, LocGetInventory("Gunpowder"), "Particle_gunpowder2", true, false);
}

void TScreen_32::RestoreScene()
{
    PlaySceneAnimation("loop_light.xml", nullptr, true);
    // The bat circles once it has come: a save made during its flight in kept no circling.
    if (m_iCurState == 1 && !m_bFireCrackerUsed && !IsAnimationPlaying(SceneFile(kLoopBat)) &&
        !IsAnimationPlaying(SceneFile(kBatsFly)))
        PlaySavedAnimation("loop_bat", true);
}

void TScreen_32::OnSceneEnterComplete()
{
    // State 0 means the bat has not come yet. The state becomes 1 as soon as the flight starts,
    // not when it ends, so the arrival is not started again on a later entry; RestoreScene relies
    // on the same value to bring the circling back.
    if (m_iCurState == 0) {
        PlaySound("SE_s32_horsego");
        PlaySceneAnimation(kBatsFly, MakeFunctor([this](hxCallbackArgs*) { OnBatsFlyEnd(); }), false);
        m_iCurState = 1;
    }
}

void TScreen_32::OnBatsFlyEnd()
{
    // Runs when the flight in is over, so the circling bat takes over from the arriving one and
    // the two are not shown together.
    Say(Line("Oh no! What a monster. I'd better save the horse if I want to go to castle."));
    PlaySavedAnimation("loop_bat", true);
}

// ---- the view ----

void TScreen_32::UpdateSceneParticles()
{
    // These widgets belong to objects that are registered during play, such as the oil bottle
    // after the chest is unlocked. Without this list they would show before their step. A new
    // object added by a later step belongs here too.
    HideUntilRegistered({"z1_oil_bottle", "z1_long_fuse", "z1_firecracker_cylinder", "z1_u_tweezers", "z1_u_funnel",
                         "z2_chest_key", "z2_firecracker", "z3_bow", "burning_fuse", "torchlight"});
    // From here down the view is derived from the flags alone, so the method can be called after
    // any change and gives the same picture for the same flags. Callers must set their flag first
    // and call UpdateParticles afterwards.
    ShowActionSparkle("Particle_use_antidote", !m_bAntidotUsed);
    ShowActionSparkle("Particle_zoom_1", !m_bFirecrackerCylinderTaken);
    // Zoom 2 is visited twice: first for the chest key, much later for the finished firecracker.
    // Its sparkle therefore goes out only when both are taken, while zooms 1 and 3 each wait for a
    // single last item.
    ShowActionSparkle("Particle_zoom_2", !(m_bChestKeyTaken && m_bFirecrackerTaken));
    ShowActionSparkle("Particle_zoom_3", !m_bBowTaken);
    SetWidgetVisible("1_oil_bottle", m_bChestKeyUsed && !m_bOilBottleTaken);
    // The tweezers and the fuse follow one another. With the chest unlocked the tweezers show;
    // once they are used they vanish and the long fuse shows in the next line, until it is taken.
    SetWidgetVisible("1_u_tweezers", m_bChestKeyUsed && !m_bTweezersUsed);
    SetWidgetVisible("1_long_fuse", m_bTweezersUsed && !m_bLongFuseTaken);
    // The small box appears once the charge has gone off. Taking the cylinder does not hide it but
    // sets it to frame 0.
    SetWidgetVisible("1_minibox", m_bZ1BurningFuseUsed);
    if (m_bFirecrackerCylinderTaken)
        SetWidgetProperty("1_minibox", "TileAnimFrameIndex", "0");
    SetWidgetVisible("1_box_open", m_bChestKeyUsed);
    SetWidgetVisible("2_chest_key", m_bBookOpenClicked && !m_bChestKeyUsed);
    SetWidgetVisible("2_book_open", m_bBookOpenClicked);
    SetWidgetVisible("2_fireckracker", m_bFirecrackerCylinderUsed && !m_bFirecrackerTaken);
    // The bow has two frames, 1 with the arrow on it and 0 without, so the picture follows
    // m_bArrowUsed until the bow is taken and the widget is hidden.
    SetWidgetProperty("3_bow", "TileAnimFrameIndex", m_bArrowUsed ? "1" : "0");
    SetWidgetVisible("3_bow", !m_bBowTaken);
}

// ---- hot spots ----

void TScreen_32::ThrowFirecracker(bool withSound)
{
    // Both the bat and the reins lead here, and the use is always booked on Target_BAT, even when
    // the reins were clicked. The reins spot therefore has to be removed by hand, or it would
    // still answer after the bat is gone.
    UseCarriedItem({.spot = "Target_BAT",
                    .item = kFirecracker,
                    .sound = withSound ? "SE_s32z1_boom" : "",
                    .animation = "firecracker_boom",
                    .flag = &m_bFireCrackerUsed,
                    .beforeRefresh = [this] { RemoveTargetObject("Target_reins"); }});
}

void TScreen_32::OnSpotClick(hxWidget*, const std::string& name)
{
    static const std::vector<TExit> kExits = {{"Target_Screen_33", STATE_SCREEN_33, "", true, true}};
    if (ClickExits(kExits, name) || ClickZoomOpener(name))
        return;
    // Exits and zoom openers have been dealt with by now, whatever is in hand. For the puzzle
    // spots an empty string means nothing is carried, which mostly earns a spoken clue; an item
    // that fits no branch is passed over without a word.
    const std::string carried = CarriedItem();
    if (name == "Target_BAT") {
        if (carried.empty()) {
            Say(Line("I am afraid of it. It seems dangerous. How could one get rid of this giant bat?!"));
            PlaySceneAnimation("click_bat.xml", nullptr, false);
            PlaySound("SE_s32_click_bat");
        } else if (carried == kFirecracker) {
            ThrowFirecracker(true);
        }
    } else if (name == "Target_reins") {
        if (carried.empty()) {
            Say(Line("Hmm... It is afraid of loud sounds. But how may I make a more louder sound to frighten it?"));
            PlaySceneAnimation("click_reins.xml", nullptr, false);
        } else if (carried == kFirecracker) {
            ThrowFirecracker(false);
        }
    } else if (name == "z3_Target_use_arrow") {
        if (carried == kArrow) {
            UseCarriedItem({.spot = "z3_Target_use_arrow",
                            .item = kArrow,
                            .animation = "z3_use_arrow",
                            .flag = &m_bArrowUsed,
                            .then =
                                [this] {
                                    AddPickableObject("z3_bow", "inventory_bow", LocGetInventory("Bow"), "", true,
                                                      false);
                                    RefreshObjectWidgets();
                                },
                            .animationBeforeFlag = true});
        } else if (carried.empty()) {
            Say(Line("I'll need to arm an arrow to use this bow."));
        }
    } else if (name == "z1_Target_use_chest_key") {
        if (carried == kChestKey) {
            // Unlocking the chest releases three things at once: the oil bottle to take, and the
            // tweezers and the funnel to use on their spots inside the same zoom. The last two
            // never go through the carried-item branches; OnUsableObjectUsed handles them.
            UseCarriedItem({.spot = "z1_Target_use_chest_key",
                            .item = kChestKey,
                            .animation = "z1_use_chest_key",
                            .flag = &m_bChestKeyUsed,
                            .then =
                                [this] {
                                    AddPickableObject("z1_oil_bottle", "inventory_oil_bottle",
                                                      LocGetInventory("Oil Bottle"), "z1_Particle_oil_bottle", true,
                                                      false);
                                    AddUsableObject("z1_u_tweezers", "z1_Target_u_tweezers", true, kCursorHand,
                                                    false, false);
                                    AddUsableObject("z1_u_funnel", "z1_Target_u_funnel", true, kCursorHand, false,
                                                    false);
                                    RefreshObjectWidgets();
                                },
                            .animationBeforeFlag = true});
        } else if (carried.empty()) {
            Say(Line("Each lock has it's key."));
            PlaySceneAnimation("zoom_1\\z1_click.xml", nullptr, false);
        }
    } else if (name == "z1_Target_u_tweezers") {
        Say(Line("Stuck too deep, could not take this fuse with my bare hands."));
        PlaySceneAnimation("zoom_1\\z1_click_fuse.xml", nullptr, false);
    } else if (name == "z1_Target_u_funnel") {
        // Without the funnel the powder only plays a failure. No use is recorded and no flag
        // changes, so the player can come back with the same gunpowder after placing the funnel.
        if (carried == kGunpowder32) {
            Say(Line(kNoPowderLine));
            PlaySceneAnimation("zoom_1\\z1_fail_gunpowder2.xml", nullptr, false);
        } else if (carried == kBurningFuse) {
            Say(Line(kNothingToBurnLine));
        } else if (carried.empty()) {
            Say(Line("What an intricate keyhole. Maybe I should follow the advice and blow the lock up with "
                     "gunpowder."));
        }
    } else if (name == "z1_Target_use_gunpowder2") {
        if (carried == kGunpowder32) {
            // Gunpowder is needed twice, here and in the firecracker, so otherUseMade points at
            // the flag of the other use. This one comes first: the firecracker asks for its
            // cylinder before the powder, and the cylinder is freed only by this charge.
            UseCarriedItem({.spot = "z1_Target_use_gunpowder2",
                            .item = kGunpowder32,
                            .animation = "z1_use_gunpowder2",
                            .flag = &m_bZ1Gunpowder2Used,
                            .then = [this] { AddTargetObject("z1_Target_use_burning_fuse", kCursorUse); },
                            .animationBeforeFlag = true,
                            .otherUseMade = &m_bZ2Gunpowder2Used});
        } else if (carried == kBurningFuse) {
            Say(Line(kNothingToBurnLine));
        } else if (carried.empty()) {
            Say(Line(kNoPowderLine));
        }
    } else if (name == "z1_Target_use_burning_fuse") {
        if (carried == kBurningFuse) {
            // The fuse is shared with the firecracker in the same way as the gunpowder. Lighting
            // the charge is what makes the cylinder available, so this use also precedes the one
            // in the book.
            UseCarriedItem({.spot = "z1_Target_use_burning_fuse",
                            .item = kBurningFuse,
                            .sound = "SE_s32z1_boom",
                            .animation = "z1_boom",
                            .flag = &m_bZ1BurningFuseUsed,
                            .then =
                                [this] {
                                    AddPickableObject("z1_firecracker_cylinder", kCylinder,
                                                      LocGetInventory("Firecracker Cylinder"),
                                                      "z1_Particle_firecracker_cylinder", true, false);
                                    RefreshObjectWidgets();
                                },
                            .animationBeforeFlag = true,
                            .otherUseMade = &m_bZ2BurningFuseUsed});
        } else if (carried.empty()) {
            Say(Line("All is set up. The final step is to burn up the gunpowder with fuse."));
        }
    } else if (name == "z2_Target_book_open") {
        PlaySound("SE_s32z2_book_open");
        // The flag is set before UpdateParticles below, which reads it to show the open book. The
        // opening spot is then replaced by the scheme spot, so the book is opened once and later
        // clicks go to the assembly.
        m_bBookOpenClicked = true;
        Say(Line("Fireworks? How interesting - loud sound may frighten a dire bat scarring our horse."));
        PlaySavedAnimation("z2_book_open");
        RemoveTargetObject(name);
        UpdateParticles();
        AddPickableObject("z2_chest_key", kChestKey, LocGetInventory("Chest Key"), "z2_Particle_chest_key", true,
                          false);
        RefreshObjectWidgets();
        AddTargetObject("z2_Target_make_firecracker", kCursorUse);
    } else if (name == "z2_Target_make_firecracker") {
        ClickFirecrackerScheme(carried);
    } else if (name == "Target_lamp") {
        ClickLamp(carried);
    }
}

void TScreen_32::ClickFirecrackerScheme(const std::string& carried)
{
    // The scheme stays until the last step; each step plays before its flag is set.
    const char* const scheme = "z2_Target_make_firecracker";
    // Each branch asks for the right item, for the previous step's flag and for its own flag still
    // being false. That fixes the order: cylinder, gunpowder, round plate, burning fuse. For
    // example, the plate offered straight after the cylinder fails because m_bZ2Gunpowder2Used is
    // false, and nothing happens.
    if (carried == kCylinder && !m_bFirecrackerCylinderUsed) {
        UseCarriedItem({.spot = scheme, .item = kCylinder, .animation = "x1_firecracker_cylinder",
                        .flag = &m_bFirecrackerCylinderUsed, .removeSpot = false, .animationBeforeFlag = true});
    } else if (carried == kGunpowder32 && m_bFirecrackerCylinderUsed && !m_bZ2Gunpowder2Used) {
        UseCarriedItem({.spot = scheme, .item = kGunpowder32, .animation = "x2_gunpowder2",
                        .flag = &m_bZ2Gunpowder2Used, .removeSpot = false, .animationBeforeFlag = true,
                        .otherUseMade = &m_bZ1Gunpowder2Used});
    } else if (carried == kRoundPlate && m_bZ2Gunpowder2Used && !m_bRoundPlateUsed) {
        UseCarriedItem({.spot = scheme, .item = kRoundPlate, .animation = "x3_round_plate",
                        .flag = &m_bRoundPlateUsed, .removeSpot = false, .animationBeforeFlag = true});
    } else if (carried == kBurningFuse && m_bRoundPlateUsed && !m_bZ2BurningFuseUsed) {
        // The last step leaves out removeSpot = false, unlike the three before it, so the scheme
        // goes away with it. The finished firecracker is then registered as an item to be taken
        // from the page.
        UseCarriedItem({.spot = scheme,
                        .item = kBurningFuse,
                        .animation = "x4_burning_fuse",
                        .flag = &m_bZ2BurningFuseUsed,
                        .beforeRefresh =
                            [this] {
                                Say(Line("A loud fireckracker is armed and burning. Let's throw it to the dire bat "
                                         "and hope it'll frighten a monster."));
                            },
                        .then =
                            [this] {
                                AddPickableObject("z2_firecracker", kFirecracker, LocGetInventory("Firecracker"),
                                                  "z2_Particle_smoke", true, false);
                                RefreshObjectWidgets();
                            },
                        .animationBeforeFlag = true,
                        .otherUseMade = &m_bZ1BurningFuseUsed});
    } else if (!carried.empty()) {
        // An item out of turn, or one that has no place in the scheme, ends here in silence. The
        // clues below are for an empty hand only, and the first step not yet made decides which
        // one is spoken.
        return;
    } else if (!m_bFirecrackerCylinderUsed) {
        Say(Line("Hmm... a detailed scheme of making a firecracker - nice!  I may assemble a firecracker here. First "
                 "I'll need a firecracker cylinder."));
    } else if (!m_bZ2Gunpowder2Used) {
        Say(Line("Now it must be filled with gunpowder."));
    } else if (!m_bRoundPlateUsed) {
        Say(Line("The next step is to close the firecracker firmly with round plate."));
    } else if (!m_bZ2BurningFuseUsed) {
        Say(Line("And a final step is to put in a burning fuse."));
    }
}

void TScreen_32::ClickLamp(const std::string& carried)
{
    // The lamp has to be opened with an empty hand first. Until m_bOpenLampClicked is set, both
    // the fuse and the torch are ignored here.
    if (carried.empty()) {
        if (!m_bOpenLampClicked) {
            PlaySavedAnimation("open_lamp");
            m_bOpenLampClicked = true;
        } else {
            Say(Line("Open flame could set something on the fire."));
        }
    } else if (m_bOpenLampClicked && carried == kLongFuse) {
        // The spot is kept after the fuse because the torch is lit at the same lamp. The burning
        // fuse itself is handed over later, when the burning_fuse animation ends.
        UseCarriedItem({.spot = "Target_lamp", .item = kLongFuse, .sound = "SE_s32_burning_fuse",
                        .animation = "burning_fuse", .flag = &m_bLongFuseUsed, .removeSpot = false,
                        .animationBeforeFlag = true});
    } else if (m_bOpenLampClicked && carried == kTorch32) {
        UseCarriedItem({.spot = "Target_lamp", .item = kTorch32, .sound = "SE_s32_burning_fuse",
                        .animation = "torch", .flag = &m_bTorchUsed, .animationBeforeFlag = true});
    }
}

void TScreen_32::OnUsableObjectUsed(TUsableObject& object)
{
    // Tools from the chest arrive here once applied. The tweezers free the long fuse; the funnel
    // opens the spot where gunpowder can be poured, which is the only place that spot is added.
    if (object.widgetName == "z1_u_tweezers") {
        m_bTweezersUsed = true;
        PlaySavedAnimation("z1_u_tweezers");
        AddPickableObject("z1_long_fuse", kLongFuse, LocGetInventory("Long Fuse"), "z1_Particle_long_fuse", true,
                          false);
        RefreshObjectWidgets();
        UpdateParticles();
    } else if (object.widgetName == "z1_u_funnel") {
        m_bFunnelUsed = true;
        PlaySavedAnimation("z1_u_funnel");
        AddTargetObject("z1_Target_use_gunpowder2", kCursorUse);
        UpdateParticles();
    }
    TCastleLocation::OnUsableObjectUsed(object);
}

void TScreen_32::OnPickableObjectPicked(hxWidget* widget, TPickableObject& object)
{
    const std::string& name = object.widgetName;
    if (name == "z1_oil_bottle") {
        m_bOilBottleTaken = true;
    } else if (name == "z1_long_fuse") {
        m_bLongFuseTaken = true;
    } else if (name == "z1_firecracker_cylinder") {
        m_bFirecrackerCylinderTaken = true;
        // The cylinder is the last thing zoom 1 is held open for, so taking it removes the opener
        // and closes the zoom. The bow does the same for zoom 3 below.
        RemoveTargetObject("Target_zoom_1");
        CloseZoomWithTail(1);
    } else if (name == "z2_chest_key" || name == "z2_firecracker") {
        (name == "z2_chest_key" ? m_bChestKeyTaken : m_bFirecrackerTaken) = true;
        // The key comes first and the firecracker last, so after the key this test is still false
        // and the zoom stays available for the assembly. Only the second pick closes it for good.
        if (m_bChestKeyTaken && m_bFirecrackerTaken) {
            CloseZoomWithTail(2);
            RemoveTargetObject("Target_zoom_2");
        }
    } else if (name == "z3_bow") {
        m_bBowTaken = true;
        RemoveTargetObject("Target_zoom_3");
        CloseZoomWithTail(3);
    } else if (name == "round_plate") {
        m_bRoundPlateTaken = true;
    } else if (name == "gunpowder2") {
        m_bGunpowderTaken = true;
    }
    // Comes after the branches because the view reads the flags they have just set. Items without
    // a branch, such as the burning fuse and the burning torchlight, need no flag here and go
    // straight on to the base class.
    UpdateParticles();
    TCastleLocation::OnPickableObjectPicked(widget, object);
}

// ---- animation ends ----

void TScreen_32::OnFirecrackerBoomEnd()
{
    // The cure follows the explosion by itself, without a click from the player. The flag is set
    // before UpdateParticles so that the antidote's sparkle goes out as the animation starts.
    m_bAntidotUsed = true;
    // The cure takes the antidote: it does not stay in the bar to be carried about.
    if (GameApp* app = App())
        app->Inventory().RemoveItem(kAntidote32);
    PlaySavedAnimation("use_antidote");
    UpdateParticles();
}

void TScreen_32::OnUseAntidoteEnd()
{
    // The way to the next screen is opened only here, at the end of the cure, so the player cannot
    // leave while the horse is still being treated.
    AddTargetObject("Target_Screen_33", kCursorForward);
    UpdateParticles();
}

void TScreen_32::OnBurningFuseEnd()
{
    // The lit fuse is registered and picked in one go, so it goes to the player without a click.
    // Registering must come first, since PickObject finds the object by its name. OnTorchEnd works
    // alike.
    AddPickableObject("burning_fuse", kBurningFuse, LocGetInventory("Burning Fuse"), "", true, false);
    PickObject("burning_fuse");
}

void TScreen_32::OnTorchEnd()
{
    AddPickableObject("torchlight", "inventory_burning_torchlight", LocGetInventory("Burning Torchlight"),
                      "Particle_torchlight", true, false);
    PickObject("torchlight");
}

void TScreen_32::OnZ1UseGunpowder2End()
{
    m_bFunnelTaken = true;
}

// ---- hints and pending work ----

bool TScreen_32::KeyholeStepInBar() const
{
    // True when the keyhole's next step can be made with what is in the bar. Powder counts only
    // after the funnel, the burning fuse only after the powder.
    return (m_bFunnelUsed && !m_bZ1Gunpowder2Used && HasItem(kGunpowder32)) ||
           (m_bZ1Gunpowder2Used && !m_bZ1BurningFuseUsed && HasItem(kBurningFuse));
}

bool TScreen_32::FirecrackerStepInBar() const
{
    // Repeats the order of ClickFirecrackerScheme, and the two must be changed together. With the
    // cylinder and powder in place but no plate yet, a burning fuse in the bar does not count,
    // since the scheme would refuse it.
    return (HasItem(kCylinder) && !m_bFirecrackerCylinderUsed) ||
           (m_bFirecrackerCylinderUsed && !m_bZ2Gunpowder2Used && HasItem(kGunpowder32)) ||
           (m_bZ2Gunpowder2Used && !m_bRoundPlateUsed && HasItem(kRoundPlate)) ||
           (m_bRoundPlateUsed && !m_bZ2BurningFuseUsed && HasItem(kBurningFuse));
}

bool TScreen_32::Zoom1Work() const
{
    // Work here means something the player can do now: a key to use, a tool or item still in the
    // open chest, or a keyhole step whose item is in the bar. Lacking powder or a fuse is not work
    // for this zoom, so the hint can point elsewhere.
    return (HasItem(kChestKey) && !m_bChestKeyUsed) || (m_bChestKeyUsed && (!m_bOilBottleTaken || !m_bFunnelUsed)) ||
           KeyholeStepInBar() || (m_bZ1BurningFuseUsed && !m_bFirecrackerCylinderTaken) ||
           (m_bChestKeyUsed && !m_bTweezersUsed) || (m_bTweezersUsed && !m_bLongFuseTaken);
}

bool TScreen_32::Zoom2Work() const
{
    return !m_bBookOpenClicked || !m_bChestKeyTaken || FirecrackerStepInBar() ||
           (m_bZ2BurningFuseUsed && !m_bFirecrackerTaken);
}

bool TScreen_32::Zoom3Work() const
{
    // The bow is work only once the arrow is on it: before that the arrow is still to be
    // fetched from the wall, and zoom 3 has nothing to do.
    return (HasItem(kArrow) && !m_bArrowUsed) || (m_bArrowUsed && !m_bBowTaken);
}

bool TScreen_32::MakeHint()
{
    if (HintAtPickable())
        return true;
    // Inside a zoom the hint stays with that zoom: it names the next step there or, if there is
    // none, tells the player to close it. The wider scene is considered only when no zoom is open.
    if (m_bZoom1) {
        THintInterface* hints = Hints();
        if (HasItem(kChestKey) && !m_bChestKeyUsed)
            return HintToWidget("z1_Target_use_chest_key");
        if (m_bChestKeyUsed && !m_bFunnelUsed) {
            // A tool needs two marks, the thing to take and the spot to apply it to. The hint
            // manager may be absent, so the second mark is guarded.
            HintToWidget("z1_u_funnel");
            if (hints)
                hints->SecondHintToWidgetName("z1_Target_u_funnel");
            return true;
        }
        if (m_bFunnelUsed && !m_bZ1Gunpowder2Used && HasItem(kGunpowder32))
            return HintToWidget("z1_Target_use_gunpowder2");
        if (m_bZ1Gunpowder2Used && !m_bZ1BurningFuseUsed && HasItem(kBurningFuse))
            return HintToWidget("z1_Target_use_burning_fuse");
        if (m_bChestKeyUsed && !m_bTweezersUsed) {
            HintToWidget("z1_u_tweezers");
            if (hints)
                hints->SecondHintToWidgetName("z1_Target_u_tweezers");
            return true;
        }
        return HintToZoomClose();
    }
    if (m_bZoom2) {
        if (!m_bBookOpenClicked)
            return HintToWidget("z2_Target_book_open");
        if (FirecrackerStepInBar()) {
            if (THintInterface* hints = Hints())
                hints->HintToPoint(361, 426, 0);
            return true;
        }
        return HintToZoomClose();
    }
    if (m_bZoom3)
        return HasItem(kArrow) && !m_bArrowUsed ? HintToWidget("z3_Target_use_arrow") : HintToZoomClose();
    // With no zoom open, the checks run from the end of the puzzle backwards: a firecracker in the
    // bar goes before the lamp, and the lamp before the zooms. The exit is hinted only when the
    // horse is cured and work remains behind it.
    if (HasItem(kFirecracker) && !m_bFireCrackerUsed)
        return HintToWidget("Target_BAT");
    if (m_bFireCrackerUsed && HasItem(kAntidote32) && !m_bAntidotUsed)
        return HintToWidget("Target_use_antidote");
    if (!m_bOpenLampClicked || (HasItem(kLongFuse) && !m_bLongFuseUsed) || (HasItem(kTorch32) && !m_bTorchUsed))
        return HintToWidget("Target_lamp");
    if (Zoom1Work())
        HintToWidget("Target_zoom_1");
    else if (Zoom2Work())
        HintToWidget("Target_zoom_2");
    else if (Zoom3Work())
        HintToWidget("Target_zoom_3");
    else if (m_bAntidotUsed && HasPendingBehind(STATE_SCREEN_33))
        HintToWidget("Target_Screen_33");
    else
        HintNothingToDo();
    return false;
}

bool TScreen_32::HasOwnPendingActions()
{
    // Gathers the work of the open scene and of all three zooms, without regard to which zoom is
    // open. One test is wider than in Zoom1Work: after the blast the scene counts as unfinished
    // until the cylinder is used, not merely taken.
    return !m_bRoundPlateTaken || !m_bGunpowderTaken || (HasItem(kFirecracker) && !m_bFireCrackerUsed) ||
           (m_bFireCrackerUsed && HasItem(kAntidote32) && !m_bAntidotUsed) || !m_bOpenLampClicked ||
           (m_bOpenLampClicked && ((HasItem(kLongFuse) && !m_bLongFuseUsed) || (HasItem(kTorch32) && !m_bTorchUsed))) ||
           (HasItem(kChestKey) && !m_bChestKeyUsed) || (m_bChestKeyUsed && (!m_bOilBottleTaken || !m_bFunnelUsed)) ||
           KeyholeStepInBar() || FirecrackerStepInBar() || (m_bZ1BurningFuseUsed && !m_bFirecrackerCylinderUsed) ||
           (m_bChestKeyUsed && !m_bTweezersUsed) || (m_bTweezersUsed && !m_bLongFuseTaken) || !m_bBookOpenClicked ||
           !m_bChestKeyTaken || (m_bZ2BurningFuseUsed && !m_bFirecrackerTaken) || Zoom3Work();
}

bool TScreen_32::HasPendingActions(std::vector<int>& visited)
{
    // The search goes on to the wall and back to the square, so screens can lead to each other in
    // a ring. The shared visited list breaks it: a screen asked a second time answers false at
    // once instead of recursing.
    if (!Visit(visited))
        return false;
    if (HasOwnPendingActions())
        return true;
    THiddenObjectGame* wall = SceneObject(STATE_SCREEN_33);
    if (wall && wall->HasPendingActions(visited))
        return true;
    THiddenObjectGame* square = SceneObject(STATE_SCREEN_31);
    return square && square->HasPendingActions(visited);
}

void TScreen_32::CollectScreens(std::vector<int>& visited)
{
    if (!Visit(visited))
        return;
    // Unlike HasPendingActions, this walk goes on only to the wall and does not turn back to the
    // square.
    if (THiddenObjectGame* wall = SceneObject(STATE_SCREEN_33))
        wall->CollectScreens(visited);
}

THiddenObjectGame* NewScreen_32()
{
    // The screen is made with new and returned as a bare pointer, so whoever calls this takes over
    // its lifetime.
    return new TScreen_32();
}
