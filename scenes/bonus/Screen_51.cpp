// TScreen_51: the frozen room. Each use of the gas jet melts a part of the ice with its own
// animation and line; the jet stays in hand until the third.
#include "scenes/bonus/Screen_51.h"

#include "game/GameStates.h"
#include "localisation/LocTable.h"
#include "scenes/Scenes.h"
#include "studio/hxWidget.h"

#include <algorithm>
#include <string>

namespace {

const TSceneInfo kInfo51 = {.number = "51",
                          .stateId = STATE_SCREEN_51,
                          .kind = TSceneKind::Location,
                          .folder = "screen\\screen_51\\",
                          .outerElement = "Screen_51State",
                          .innerElement = "Screen_51State",
                          .sceneKey = 151,
                          .musicTrack = 1,
                          .ambientTrack = 11,
                          .mapWalk = TMapWalk::SceneOnly};

constexpr const char* kIce = "Target_use_gas-jet";
constexpr const char* kPainting = "Target_Screen_51_p1";

} // namespace

TScreen_51::TScreen_51() : TLocationScene(kInfo51)
{
    // The count names the next melting animation.
    SaveInt("m_iGasJetUsed", m_iGasJetUsed, 0, kMeltSteps, TOutOfRange::Clamp);
    for (int k = 1; k <= kMeltSteps; ++k)
        SaveAnimation("melt" + std::to_string(k) + ".xml", nullptr);
    DealsIn("inventory_CE_lock_pick", "Lock Pick");
    DealsIn(kGasJet, "Gas Jet");
}

// ---- entering ----

void TScreen_51::RegisterObjects()
{
    AddTargetObject("Target_Back", kCursorBack);
    AddTargetObject(kPainting, kCursorZoom);
    AddTargetObject("Target_Screen_52", kCursorZoom);
    AddTargetObject(kIce, kCursorUse);
}

void TScreen_51::RestoreScene()
{
    PlaySceneAnimation("loop_glow.xml", nullptr, true);
}

// ---- the view ----

void TScreen_51::UpdateSceneParticles()
{
    // The painting is reached only once the ice is gone: its rune pairs, solved, lead on to
    // the hub, and nothing there leads back for the gas jet that scene 45 needs.
    const bool solved = PuzzleSolved(STATE_SCREEN_51P1);
    const bool painting = !solved && !IceLeft();
    ShowActionSparkle("Particle_Screen_51_p1", painting);
    ShowActionSparkle("Particle_use_gas-jet", IceLeft());
    SetWidgetVisible(kPainting, painting);
    SetWidgetVisible("Target_Screen_52", solved);
}

// ---- hot spots ----

void TScreen_51::OnTargetObjectClick(hxWidget* widget)
{
    if (!widget)
        return;
    const std::string name = widget->GetName();
    static const std::vector<TExit> kExits = {
        {"Target_Back", STATE_SCREEN_50, "", false, true},
        {kPainting, STATE_SCREEN_51P1, "", false, true},
        {"Target_Screen_52", STATE_SCREEN_52, "", false, true},
    };
    if (name == kPainting && IceLeft())
        return;
    if (ClickExits(kExits, name) || name != kIce)
        return;
    const std::string carried = CarriedItem();
    if (carried.empty())
        Say(Line("Looks like Katherine spilled liquid oxygen and made such a mess to stop me. A frozen trap "
                           "for me? Maybe, I could melt all this ice to make a way to portal painting?"));
    else if (carried == kGasJet && IceLeft())
        Melt();
}

void TScreen_51::Melt()
{
    PlaySound("SE_s51_melt");
    ++m_iGasJetUsed;
    PlaySavedAnimation("melt" + std::to_string(m_iGasJetUsed));
    if (m_iGasJetUsed == 1)
        Say(Line("Gas-jet works. Ice melts!"));
    else if (m_iGasJetUsed == 2)
        Say(Line("A little bit more and way is free!"));
    else
        Say(Line("Now I may come to picture. I must hurry till it has not frozen again."));
    if (IceLeft()) {
        KeepCarriedItem();
    } else {
        // Scene 45 burns the magnet's chain with it: the jet goes back to its slot.
        LetGoOfCarriedItem();
        RemoveTargetObject(kIce);
        const auto& targets = Targets();
        if (std::none_of(targets.begin(), targets.end(), [](const auto& t) { return t.widgetName == kPainting; }))
            AddTargetObject(kPainting, kCursorZoom);
    }
    UpdateParticles();
}

// ---- hints and pending work ----

bool TScreen_51::MakeHint()
{
    if (HintAtPickableObject())
        return true;
    if (IceLeft() && HasItem(kGasJet))
        return HintToWidget(kIce);
    if (!IceLeft() && HasPendingBehind(STATE_SCREEN_51P1))
        HintToWidget(kPainting);
    else if (PuzzleSolved(STATE_SCREEN_51P1) && HasPendingBehind(STATE_SCREEN_52))
        HintToWidget("Target_Screen_52");
    else
        HintNothingToDo();
    return false;
}

bool TScreen_51::HasOwnPendingActions()
{
    return IceLeft() && HasItem(kGasJet);
}

std::vector<int> TScreen_51::OpenExits()
{
    std::vector<int> exits;
    if (!IceLeft())
        exits.push_back(STATE_SCREEN_51P1);
    if (PuzzleSolved(STATE_SCREEN_51P1))
        exits.push_back(STATE_SCREEN_52);
    return exits;
}

THiddenObjectGame* NewScreen_51()
{
    return new TScreen_51();
}
