// TScreen_21H1: the music shop. The jingles of the tambourine are carried by a click; the
// trombone's slide, the quills, the handle and the key are the base's usable objects.
#include "scenes/clocktower/Screen_21H1.h"

#include "game/GameApp.h"
#include "game/GameStates.h"
#include "localisation/LocTable.h"
#include "scenes/Scenes.h"
#include "scenes/common/StoryState.h"
#include "studio/hxWidget.h"

#include <cstdlib>

namespace {

// Runs a hidden-object search in two rounds, where some listed objects cannot be found until a
// shop object has been brought to its spot. FindList hands the base the data of each round, and
// the Register methods set up what can be clicked or dragged in it. A finished use sets its saved
// flag, plays its animation and unlocks the listed object through MakeFindable. The two tambourine
// jingles go another way: a click hangs them on the cursor and a second click places them, so
// OnTargetObjectClick handles them instead of OnUsableObjectUsed.
const TSceneInfo kInfo21H1 = {.number = "21H1",
                          .stateId = STATE_SCREEN_21H1,
                          .kind = TSceneKind::HiddenObject,
                          .folder = "screen\\Screen_21_h1\\",
                          .outerElement = "Screen_21H1State",
                          .innerElement = "Screen_21H1State",
                          .sceneKey = 1211,
                          .musicTrack = 10,
                          .ambientTrack = 1,
                          .parentState = STATE_SCREEN_21};

// Common start of both jingle widget names; the digit after it tells them apart, and the click
// code relies on that digit coming last.
constexpr const char* kJingle = "u_tambourine";

} // namespace

TScreen_21H1::TScreen_21H1() : THiddenObjectScene(kInfo21H1)
{
    SaveBool("m_bTromboneUsed", m_bTromboneUsed);
    SaveBool("m_bTambourineUsed0", m_bTambourineUsed0);
    SaveBool("m_bTambourineUsed1", m_bTambourineUsed1);
    SaveBool("m_bFeatherInkUsed", m_bFeatherInkUsed);
    SaveBool("m_bFeatherUsed", m_bFeatherUsed);
    SaveBool("m_bHandleUsed", m_bHandleUsed);
    SaveBool("m_bKeyUsed", m_bKeyUsed);

    // Played from OnUseTambourineEnd once both jingles are in place; nothing has to follow it,
    // hence the null callback.
    SaveAnimation("tambourine.xml", nullptr);
    // Both jingles end in the same handler, which looks at the two flags, so they can be placed in
    // either order.
    SaveAnimation("use_tambourine1.xml", [this] { OnUseTambourineEnd(); });
    SaveAnimation("use_tambourine2.xml", [this] { OnUseTambourineEnd(); });
    for (const char* use : {"use_trombone.xml", "use_feather_ink.xml", "use_feather.xml", "use_handle.xml",
                            "use_key.xml"})
        SaveAnimation(use, nullptr);
}

const THiddenObjectScene::TFindList* TScreen_21H1::FindList(int n) const
{
    // The lists are static because the caller gets a pointer to them. The widgets under locked are
    // the ones passed to MakeFindable when their use is done, so the two spellings must stay
    // equal. Two entries may share a shown name, like the monkeys, as long as their widgets
    // differ.
    static const TFindList first = {
        .pool = {{"Didgeridoo", "i_didgeridoo"},
                 {"Bell", "i_bell"},
                 {"Metronome Coin", "i_metronome"},
                 {"Piano", "i_piano"},
                 {"Camerton", "i_camerton"},
                 {"Castanets", "i_castanets"},
                 {"Drumsticks", "i_drumsticks"},
                 {"Harp", "i_harp"}},
        .kept = 8,
        .locked = {{"Trombone", "i_trombone"}, {"Tambourine", "i_tambourine"}},
        .always = {{"Monkey", "i_monkey1"}, {"Monkey", "i_monkey2"}, {"String", "i_string"}},
        .rewardWidget = "inventory_fishing-line",
        .rewardName = "Fishing Line",
    };
    static const TFindList second = {
        .pool = {{"Klaxon", "i_klaxon"},
                 {"Mandolin", "i_mandolin"},
                 {"Organ Roller", "i_organ_roller"},
                 {"Treble Clef", "i_treble_clef"},
                 {"Viking Horn", "i_viking_horn"},
                 {"Whistle", "i_whistle"},
                 {"Xylophone", "i_xylophone"},
                 {"Guitar", "i_guitar"}},
        .kept = 8,
        .locked = {{"Half Note", "i_half-note"}, {"Music Box", "i_music_box"}, {"Flute Tip", "i_flute_tip"}},
        .always = {{"Maracas", "i_maracas1"}, {"Maracas", "i_maracas2"}},
        .rewardWidget = "inventory_flute_tip",
        .rewardName = "Flute Tip",
    };
    // Any round other than 0 or 1 has no list and yields null.
    return n == 0 ? &first : n == 1 ? &second : nullptr;
}

bool TScreen_21H1::SecondListWhen() const
{
    return StoryState::OldBootUsed21();
}

void TScreen_21H1::RegisterObjects()
{
    AddTargetObject("Target_click_poster", kCursorArrow);
    AddTargetObject("u_tambourine1", kCursorHand);
    AddTargetObject("u_tambourine2", kCursorHand);
    AddTargetObject("Target_use_tambourine", kCursorUse);
    AddUsableObject("u_trombone", "Target_use_trombone", true, kCursorHand, false, false);
}

void TScreen_21H1::RegisterSecondListObjects()
{
    // The first round's trombone slide is dropped before the four objects of the second round are
    // registered.
    RemoveAllUsableObjects();
    // Two feathers are needed: u_feather goes to the ink, and u_feather2 draws the half-note. Only
    // the second one unlocks a listed object.
    AddUsableObject("u_feather", "Target_use_feather_ink", true, kCursorHand, false, false);
    AddUsableObject("u_feather2", "Target_use_feather", true, kCursorHand, false, false);
    AddUsableObject("u_handle", "Target_use_handle", true, kCursorHand, false, false);
    AddUsableObject("u_key", "Target_use_key", true, kCursorHand, false, false);
}

void TScreen_21H1::RefreshObjects()
{
    // Taken before the base call, so the poster's journal task depends on the state at entry even
    // if the base changes m_iCurState.
    const bool first = m_iCurState == kFirstList;
    THiddenObjectScene::RefreshObjects();
    if (first)
        AddJournalTask(kPlakatTask);
}

void TScreen_21H1::UpdateSceneParticles()
{
    // During the first list the ink and the music box ignore clicks, since their objects belong to
    // the second round.
    const char* lockedFirst = m_iCurState == kFirstList ? "1" : "0";
    SetWidgetProperty("Target_use_feather_ink", "IgnoreMouseClicks", lockedFirst);
    SetWidgetProperty("Target_use_handle", "IgnoreMouseClicks", lockedFirst);
    // A jingle's widget is shown exactly as long as its flag is unset, so the flag must be set
    // before the view is refreshed.
    SetWidgetVisible("u_tambourine1", !m_bTambourineUsed0);
    SetWidgetVisible("u_tambourine2", !m_bTambourineUsed1);
}

void TScreen_21H1::MakeFindable(const char* widget)
{
    // Both calls go together: the object is made accessible and its dependency is cleared, which
    // frees an entry from the locked part of a list.
    MakeHiddenObjectAccessible(widget);
    ClearHiddenObjectDependency(widget);
}

// ---- clicks ----

void TScreen_21H1::OnTargetObjectClick(hxWidget* widget)
{
    if (!widget)
        return;
    const std::string name = widget->GetName();
    if (ClickBack(name))
        return;
    GameApp* app = App();
    const std::string carried = CarriedItem();
    // The test matches u_tambourine1 and u_tambourine2 but not Target_use_tambourine, because
    // there the letter before the underscore is an e.
    if (name.find(kJingle) != std::string::npos) {
        if (app)
            app->GameCursor().AttachWidget(widget, 2, false);
    } else if (name == "Target_use_trombone") {
        // Clicking here only speaks; the slide itself arrives through OnUsableObjectUsed.
        Say(Line("The trombone is missing its sli-i-i-de."));
    } else if (name == "Target_use_tambourine") {
        if (carried.empty()) {
            Say(Line("This tambourine needs more jingle."));
            return;
        }
        // Anything carried that is not a jingle is ignored without a word.
        if (carried.find(kJingle) == std::string::npos)
            return;
        // Only the two jingles exist: any other number is no jingle of this tambourine.
        const int k = std::atoi(carried.c_str() + std::string(kJingle).size());
        // For u_tambourine2 the text after the prefix is "2", so k is 2. Without digits atoi gives
        // 0, which is refused here as well.
        if (k != 1 && k != 2)
            return;
        (k == 1 ? m_bTambourineUsed0 : m_bTambourineUsed1) = true;
        PlaySavedAnimation("use_tambourine" + std::to_string(k));
        LetGoOfCarriedItem();
        UpdateParticles();
    } else if (name == "Target_use_feather_ink") {
        Say(Line("Black ink."));
    } else if (name == "Target_use_feather") {
        // Only empty hands and the dry feather get an answer; the inked feather is handled as a
        // usable object.
        if (carried.empty())
            Say(Line("A half-note could be drawn here."));
        else if (carried == "u_feather")
            Say(Line("Could not draw without using ink."));
    } else if (name == "Target_use_handle") {
        Say(Line("This music box is missing a handle."));
    } else if (name == "Target_use_key") {
        Say(Line("Could not unlock and open without a key."));
    } else if (name == "Target_click_poster") {
        Say(Line("A scheme of assembling a pipe, like Piper's one. May be useful to remember."));
    }
}

void TScreen_21H1::OnUsableObjectUsed(TUsableObject& object)
{
    struct TUse {
        const char* usable;
        const char* spot;
        bool TScreen_21H1::*flag;
        const char* animation;
        const char* findable;
    };
    // One row per usable object: the pair of widgets that must match, the flag to set, the
    // animation, and the listed object to unlock. A null in the last column means the use unlocks
    // nothing, as with dipping the feather.
    static const TUse kUses[] = {
        {"u_trombone", "Target_use_trombone", &TScreen_21H1::m_bTromboneUsed, "use_trombone", "i_trombone"},
        {"u_feather", "Target_use_feather_ink", &TScreen_21H1::m_bFeatherInkUsed, "use_feather_ink", nullptr},
        {"u_feather2", "Target_use_feather", &TScreen_21H1::m_bFeatherUsed, "use_feather", "i_half-note"},
        {"u_handle", "Target_use_handle", &TScreen_21H1::m_bHandleUsed, "use_handle", "i_music_box"},
        {"u_key", "Target_use_key", &TScreen_21H1::m_bKeyUsed, "use_key", "i_flute_tip"},
    };
    for (const TUse& use : kUses) {
        // Both names must match, so an object dropped on another row's spot changes no flag.
        if (object.widgetName != use.usable || object.onWidgetName != use.spot)
            continue;
        this->*use.flag = true;
        PlaySavedAnimation(use.animation);
        if (use.findable)
            MakeFindable(use.findable);
        UpdateParticles();
        break;
    }
    // The base is told of every use, whether or not a row matched.
    THiddenObjectScene::OnUsableObjectUsed(object);
}

void TScreen_21H1::OnUseTambourineEnd()
{
    // The first jingle's animation ends here too, and then one flag is still unset, so nothing
    // happens until the other is placed.
    if (!m_bTambourineUsed0 || !m_bTambourineUsed1)
        return;
    PlaySavedAnimation("tambourine");
    RemoveTargetObject("Target_use_tambourine");
    MakeFindable("i_tambourine");
}

// ---- hints and pending work ----

bool TScreen_21H1::MakeHint()
{
    // Listed and usable objects are tried first; the jingles need their own hint below because
    // they are registered as plain targets.
    if (HintAtHiddenObject() || HintAtUsableObject())
        return true;
    THintInterface* hints = Hints();
    if (m_iCurState == kFirstList && hints && (!m_bTambourineUsed0 || !m_bTambourineUsed1)) {
        // Points at the first jingle still missing and then at the tambourine. With jingle 1
        // placed and jingle 2 not, it points at u_tambourine2.
        hints->HintToWidgetName(!m_bTambourineUsed0 ? "u_tambourine1" : "u_tambourine2");
        hints->SecondHintToWidgetName("Target_use_tambourine");
        return true;
    }
    HintNothingToDo();
    return false;
}

bool TScreen_21H1::HasPendingActions(std::vector<int>& visited)
{
    // A scene already in the visited list reports no work.
    if (!Visit(visited))
        return false;
    // The first search counts as work only after the blunt knife was taken, and the pause between
    // the lists only once SecondListWhen holds. A second search under way counts without a
    // condition.
    return (m_iCurState == kFirstList && StoryState::BluntKnifeTaken23()) ||
           (m_iCurState == kBetweenLists && SecondListWhen()) || m_iCurState == kSecondList;
}

THiddenObjectGame* NewScreen_21H1()
{
    return new TScreen_21H1();
}
