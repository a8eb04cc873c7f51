// TScreen_34H1: the well's hidden objects, two lists of twelve. The first list keeps its nine
// pool things and adds the lily (four flowers, the last one drawn with the chalk), the hook
// and the mouse; the second keeps eight of its nine and adds the crowbar, the cat, the watch
// and the boat.
#include "scenes/castle/Screen_34H1.h"

#include "game/GameStates.h"
#include "scenes/Scenes.h"
#include "scenes/castle/Screen_35.h"

namespace {

// Runs the well's hidden-object screen, where two lists are played in turn and some things can be
// found only after a small task. The static lists name what is findable and what starts locked,
// and the base scene fetches them through FindList and SecondListWhen. Clicks on the basket and
// the mirror set saved flags, while loose pieces put in their places go through
// OnUsableObjectUsed, which frees the thing they complete. The mirror flag is shared: the click
// sets it, and the chalk's spoken line, its use and the hint order all depend on it.
const TSceneInfo kInfo34H1 = {.number = "34H1",
                          .stateId = STATE_SCREEN_34H1,
                          .kind = TSceneKind::HiddenObject,
                          .folder = "screen\\screen_34_h1\\",
                          .outerElement = "Screen_34H1State",
                          .innerElement = "Screen_34H1State",
                          .sceneKey = 1341,
                          .musicTrack = 10,
                          .ambientTrack = 1,
                          .parentState = STATE_SCREEN_34};

// The three flowers of the lily that are there from the start.
constexpr const char* kFreeFlowers[] = {"i_lily1", "i_lily2", "i_lily3"};

} // namespace

// The list is a function-local static, built on the first call and alive until the program ends,
// so the pointer FindList takes to it stays valid. Four locked rows carry the name Lily and form
// one entry: 9 pool things plus lily, hook and mouse make 12.
const THiddenObjectScene::TFindList& TScreen_34H1::FirstList()
{
    static const TFindList list = {
        .pool = {{"Horse", "i_horse"},
                 {"Saturn", "i_Saturn"},
                 {"Faun", "i_faun"},
                 {"Heart", "i_heart"},
                 {"Horn", "i_horn"},
                 {"Pearl", "i_pearl"},
                 {"Pyramid", "i_pyramid"},
                 {"Snail", "i_snail"},
                 {"Star", "i_star"}},
        .kept = 9,
        // Entered locked; the lily's first three flowers are freed as soon as the list stands.
        .locked = {{"Lily", "i_lily1"},
                   {"Lily", "i_lily2"},
                   {"Lily", "i_lily3"},
                   {"Lily", "i_lily4"},
                   {"Grappling Hook", "i_grappling_hook"},
                   {"Mouse", "i_mouse"}},
        .always = {},
        .rewardWidget = "inventory_grappling_hook",
        .rewardName = "Grappling Hook",
    };
    return list;
}

// Here kept is 8 out of a pool of 9, so one pool thing is left out. With three locked things and
// the crowbar, which is under always and needs no task, the total is again 12.
const THiddenObjectScene::TFindList& TScreen_34H1::SecondList()
{
    static const TFindList list = {
        .pool = {{"Basket", "i_basket"},
                 {"Mirror", "i_mirror"},
                 {"Thick Bone", "i_thick_bone"},
                 {"Weight", "i_weight"},
                 {"Wings", "i_wings"},
                 {"Helmet", "i_helmet"},
                 {"Bell", "i_bell"},
                 {"Ruby", "i_ruby"},
                 {"Sun", "i_sun"}},
        .kept = 8,
        .locked = {{"Cat", "i_cat"}, {"Watch", "i_watch"}, {"Boat", "i_boat"}},
        .always = {{"Crowbar", "i_crowbar"}},
        .rewardWidget = "inventory_crowbar",
        .rewardName = "Crowbar",
    };
    return list;
}

TScreen_34H1::TScreen_34H1() : THiddenObjectScene(kInfo34H1)
{
    // Both flags must survive a reload, since the chalk and the hints read them later. The strings
    // are the names used in the save, so changing one breaks its link with existing saves.
    SaveBool("m_bBasketClicked", m_bBasketClicked);
    SaveBool("m_bMirrorClicked", m_bMirrorClicked);
    // These are the one-time task animations, registered with no end callback. PlaySavedAnimation
    // is later given the same names without the .xml ending.
    for (const char* file : {"click_basket.xml", "click_mirror.xml", "use_grappling_hook.xml", "use_chalk.xml",
                             "use_cat.xml", "use_watch.xml", "use_sail.xml"})
        SaveAnimation(file, nullptr);
}

// Numbers start at 0, and any n other than 0 or 1 gives nullptr, meaning there is no such list.
const THiddenObjectScene::TFindList* TScreen_34H1::FindList(int n) const
{
    return n == 0 ? &FirstList() : n == 1 ? &SecondList() : nullptr;
}

// Reads the flag straight from the hall's scene object. If that object cannot be had, the answer
// is false and the second list stays closed.
bool TScreen_34H1::SecondListWhen() const
{
    const TScreen_35* hall = SceneAt<TScreen_35>(STATE_SCREEN_35);
    return hall && hall->m_bTorchlightTaken;
}

void TScreen_34H1::RegisterObjects()
{
    AddTargetObject("Target_click_basket", kCursorUse);
    AddTargetObject("Target_click_mirror", kCursorUse);
    AddUsableObject("u_grappling_hook", "Target_use_grappling_hook", true, kCursorHand, false, false);
    AddUsableObject("u_chalk", "Target_use_chalk", true, kCursorHand, false, false);
}

// The light loop is not among the saved animations of the constructor, so it has to be started
// here.
void TScreen_34H1::RestoreScene()
{
    // The lily's entry is one of four that needs a task, but only its drawn flower waits.
    for (const char* flower : kFreeFlowers)
        MakeHiddenObjectAccessible(flower);
    PlaySceneAnimation("loop_light.xml", nullptr, true);
}

void TScreen_34H1::RegisterSecondListObjects()
{
    // Clears the first list's hook and chalk before the second list's own pieces are added.
    RemoveAllUsableObjects();
    AddUsableObject("u_cat", "Target_use_cat", true, kCursorHand, false, false);
    AddUsableObject("u_watch", "Target_use_watch", true, kCursorHand, false, false);
    AddUsableObject("u_sails", "Target_use_sail", true, kCursorHand, false, false);
}

// Basket and mirror spots are removed once clicked, so each does its work one time. The places for
// loose pieces stay, and a click on one only gives a spoken clue.
void TScreen_34H1::OnSpotClick(hxWidget*, const std::string& name)
{
    if (name == "Target_click_basket") {
        m_bBasketClicked = true;
        PlaySavedAnimation("click_basket");
        MakeHiddenObjectAccessible("i_mouse");
        ClearHiddenObjectDependency("i_mouse");
        RemoveTargetObject(name);
    } else if (name == "Target_click_mirror") {
        m_bMirrorClicked = true;
        PlaySavedAnimation("click_mirror");
        RemoveTargetObject(name);
    } else if (name == "Target_use_grappling_hook") {
        Say(Line("I'd better tie a hook for grappling to it. It is no use of a rope alone."));
    } else if (name == "Target_use_chalk") {
        Say(Line(m_bMirrorClicked ? "Half finished chalk drawing of lily..."
                                  : "Too dark... If only I could somehow reflect light here."));
    } else if (name == "Target_use_cat") {
        Say(Line("China cat has lost his head."));
    } else if (name == "Target_use_watch") {
        Say(Line("But, where are watch hands?"));
        PlaySceneAnimation("click_watch.xml", nullptr, false);
    } else if (name == "Target_use_sail") {
        Say(Line("What a boat without a sails?"));
    }
}

// Being accessible and having no dependency are two separate states, so both calls are needed: the
// first lets the thing be found, the second takes its entry out of the task colour.
void TScreen_34H1::FreeHiddenObject(const char* animation, const char* widget)
{
    PlaySavedAnimation(animation);
    MakeHiddenObjectAccessible(widget);
    ClearHiddenObjectDependency(widget);
}

// Each piece is matched by its widget name to the thing it completes. The base handler runs last
// and finishes the use, so a path that returns early leaves the piece unused.
void TScreen_34H1::OnUsableObjectUsed(TUsableObject& object)
{
    const std::string& piece = object.widgetName;
    if (piece == "u_grappling_hook") {
        FreeHiddenObject("use_grappling_hook", "i_grappling_hook");
    } else if (piece == "u_chalk") {
        if (!m_bMirrorClicked) {
            // Too dark to draw: the chalk stays on the cursor and its place stays.
            Say(Line("Too dark - I don't see what I am drawing."));
            return;
        }
        FreeHiddenObject("use_chalk", "i_lily4");
        // The entry is drawn from its first flower's mark: the whole lily leaves the task colour.
        for (const char* flower : kFreeFlowers)
            ClearHiddenObjectDependency(flower);
    } else if (piece == "u_cat") {
        FreeHiddenObject("use_cat", "i_cat");
    } else if (piece == "u_watch") {
        FreeHiddenObject("use_watch", "i_watch");
    } else if (piece == "u_sails") {
        FreeHiddenObject("use_sail", "i_boat");
    }
    THiddenObjectScene::OnUsableObjectUsed(object);
}

// Things that can be found now come first, then the tasks. In the first list the mirror goes
// before the loose pieces because the chalk is refused until it has been clicked; with mirror and
// basket both done, a usable piece is hinted.
bool TScreen_34H1::MakeHint()
{
    if (m_iCurState == kFirstList) {
        if (HintAtHiddenObject())
            return true;
        if (!m_bMirrorClicked)
            return HintToWidget("Target_click_mirror");
        if (!m_bBasketClicked)
            return HintToWidget("Target_click_basket");
        if (HintAtUsableObject())
            return true;
    } else if (m_iCurState == kSecondList && (HintAtHiddenObject() || HintAtUsableObject())) {
        return true;
    }
    // Reached when the current list offers nothing to point at, or when neither list is being
    // played.
    HintNothingToDo();
    return false;
}

THiddenObjectGame* NewScreen_34H1()
{
    return new TScreen_34H1();
}
