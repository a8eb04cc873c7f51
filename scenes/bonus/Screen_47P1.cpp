// TScreen_47P1: the colour-cycling picture. The parts take clicks only once the sketch is used;
// they stay registered after the win, so a click in the two seconds before the change still
// turns a part.
#include "scenes/bonus/Screen_47P1.h"

#include "game/GameStates.h"
#include "localisation/LocTable.h"
#include "platform/Random.h"
#include "scenes/Scenes.h"
#include "scenes/bonus/BonusScenes.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

namespace {

const TSceneInfo kInfo47P1 = {.number = "47P1",
                          .stateId = STATE_SCREEN_47P1,
                          .kind = TSceneKind::Puzzle,
                          .folder = "screen\\screen_47_p1\\",
                          .outerElement = "SCREEN_47P1_State",
                          .innerElement = "Screen_47P1",
                          .sceneKey = 1471,
                          .musicTrack = 10,
                          .ambientTrack = 1,
                          .parentState = STATE_SCREEN_47,
                          .afterWinState = STATE_SCREEN_48,
                          .skipCallback = "s_47P1_skip",
                          .flyOutX = 470};

constexpr const char* kSketch = "inventory_CE_reference_sketch";
constexpr const char* kLayerSuffix[TScreen_47P1::kColours] = {"_A", "_B", "_C", "_O"};

std::string SpotOfPart(int n)
{
    char name[16];
    std::snprintf(name, sizeof name, "Target_%02d", n);
    return name;
}

} // namespace

TScreen_47P1::TScreen_47P1() : TPuzzleScene(kInfo47P1)
{
    for (int i = 0; i < kParts; ++i) {
        m_iPaintCode[i] = platform::Rand() % kColours;
        SaveInt(Numbered("m_iPaintCode", i), m_iPaintCode[i], 0, kColours - 1);
    }
    SaveAnimation("p1_ani_picture.xml", nullptr);
    SaveAnimation("p1_ani_win.xml", nullptr);
    DealsIn(kSketch, "Reference Sketch");
}

int TScreen_47P1::PartOfSpot(const std::string& name)
{
    static const std::string prefix = "Target_";
    if (name.size() != prefix.size() + 2 || name.compare(0, prefix.size(), prefix) != 0)
        return 0;
    const char tens = name[prefix.size()], ones = name[prefix.size() + 1];
    if (tens < '0' || tens > '9' || ones < '0' || ones > '9')
        return 0;
    const int n = (tens - '0') * 10 + (ones - '0');
    return n >= 1 && n <= kParts ? n : 0;
}

bool TScreen_47P1::IsSolved() const
{
    for (int code : m_iPaintCode)
        if (code != kSketchColour)
            return false;
    return true;
}

std::string TScreen_47P1::TaskText() const
{
    return LOC_GET_STRING(
        "Click on all parts of picture to change their color to correct one, shown on the reference sketch.");
}

// ---- entering and saving ----

void TScreen_47P1::RegisterObjects()
{
    AddTargetObject("Target_picture", kCursorUse);
}

// ---- the picture ----

void TScreen_47P1::StartPuzzle()
{
    m_iCurState = kInPlay;
    BeginPlay();
    for (int n = 1; n <= kParts; ++n)
        AddTargetObject(SpotOfPart(n), kCursorArrow);
    RefreshBoard();
}

void TScreen_47P1::OnSolved()
{
    PlayRandomSuccess();
    PlaySavedAnimation("p1_ani_win");
    m_iCurState = kSolved;
    FinishPuzzle(); // on to the music store 2 s later
}

void TScreen_47P1::OnSkip()
{
    // The parts keep their colours: the win animation covers the picture.
    RefreshBoard();
    OnSkipped();
    OnSolved();
}

void TScreen_47P1::OnSpotClick(hxWidget*, const std::string& name)
{
    if (name == "Target_picture") {
        const std::string carried = CarriedItem();
        if (carried.empty()) {
            Say(Line("There is something strange with this picture. Is that Katherine's magic? I'd better "
                               "find a to renew this portal-painting."));
        } else if (carried == kSketch) {
            PlaySavedAnimation("p1_ani_picture");
            ConsumeCarriedItem(kSketch);
            RemoveTargetObject(name);
            RefreshBoard();
            StartPuzzle();
        }
        return;
    }
    const int n = PartOfSpot(name);
    if (n == 0)
        return;
    int& code = m_iPaintCode[n - 1];
    code = (code + 1) % kColours;
    // Only a picture in play is won: turning parts in the seconds before the change, or on a
    // later visit, never wins it a second time.
    if (m_iCurState == kInPlay && IsSolved())
        OnSolved();
    RefreshBoard();
}

void TScreen_47P1::UpdateSceneParticles()
{
    // The painting's own spot lies over the parts until the sketch is laid on it.
    SetWidgetVisible("Target_picture", m_iCurState == 0);
    for (int n = 1; n <= kParts; ++n)
        for (int c = 0; c < kColours; ++c)
            SetWidgetVisible(std::to_string(n) + kLayerSuffix[c], m_iPaintCode[n - 1] == c);
}

// ---- hints and pending work ----

bool TScreen_47P1::MakeHint()
{
    if (HintAtPickableObject())
        return true;
    if (m_iCurState == 0 && HasItem(kSketch))
        return HintToWidget("Target_picture");
    HintNothingToDo();
    return false;
}

bool TScreen_47P1::HasOwnPendingActions()
{
    return (m_iCurState == 0 && HasItem(kSketch)) || m_iCurState == kInPlay;
}

THiddenObjectGame* NewScreen_47P1()
{
    return new TScreen_47P1();
}
