// TScreen_37: the picture gallery. The lace's animation ends in the found window and then in
// the first cut-scene; afterwards the heroine and the four paintings take clicks. A
// silhouette set into its painting plays its animation (Morvayne's and the Piper's lead to
// a cut-scene each) and offers the puzzle part behind it, which goes straight to the bar.
#include "scenes/castle/Screen_37.h"

#include "game/GameApp.h"
#include "game/GameFunctor.h"
#include "game/GameStates.h"
#include "game/ui/Trailer.h"
#include "localisation/LocTable.h"
#include "scenes/Scenes.h"
#include "scenes/common/StoryState.h"

#include <algorithm>

namespace {

// Runs a gallery where taking a lace starts the story and four paintings each accept one
// silhouette. The kPaintings table drives clicks, hints and pending work, so the four share the
// same code. Clicks set saved flags and start saved animations, whose end callbacks carry the
// story on: lace, found window, first cut-scene, then the paintings. Each cut-scene has a playing
// and a played flag, which let OnSceneEnterComplete start an interrupted one again.
const TSceneInfo kInfo37 = {.number = "37",
                          .stateId = STATE_SCREEN_37,
                          .kind = TSceneKind::Location,
                          .folder = "screen\\screen_37\\",
                          .outerElement = "Screen_37State",
                          .innerElement = "Screen_37State",
                          .sceneKey = 137,
                          .musicTrack = 5,
                          .ambientTrack = 1};

constexpr const char* kLace = "inventory_lace";

constexpr const char* kOliviaLine = "Olivia! She's chained to this train. There is a way to free her - catch all this "
                                    "villains trainmaster Ostrevan is chasing and find Count Vladislav Orlok who harmed "
                                    "my Olivia.";
constexpr const char* kWrongLine =
    "This silhuette does not match here - I'd better try to put it in the correct picture.";
constexpr const char* kMissingLine = "Only the person in the picture has been cut out. Olivia's soul will be chained to "
                                     "this train till all villains occupy places in painting-prisons they deserve.";

} // namespace

// Each row ties a painting's spot to its silhouette, its animation and the puzzle part behind it,
// with pointers to the two saved flags, used and taken. The order of the rows is also the order in
// which MakeHint looks for work. SetSilhouette keeps a reference to a row, so the rows have to
// stay in static storage.
const TScreen_37::TPainting TScreen_37::kPaintings[4] = {
    {"Target_use_Blue_Beard_silhouette", "inventory_Blue_Beard_silhouette", "Blue Beard Silhouette",
     "SS1_glow.xml", "SE_FEAR_AMB1", "use_Blue_Beard_silhouette", &TScreen_37::m_bBlueBeardSilhoutteUsed,
     "Target_Rome_puzzle_part1", "Rome_puzzle_part1", "inventory_Rome_puzzle_part1", "Rome Puzzle Part 1", "",
     &TScreen_37::m_bRomePuzzlePart1Taken, true, true,
     "Blue Beard was seized up with anger. This vice helped us to 'reward' him according to what he deserves. And "
     "allowed his victims rest in peace."},
    {"Target_use_Morvayne_silhouette", "inventory_Morvayne_silhouette", "Morvayne Silhouette",
     "SS2_glow.xml", "SE_FEAR_AMB2", "use_Morvayne_silhouette", &TScreen_37::m_bMorvayneSilhouetteUsed,
     "Target_Hamelin_puzzle_part1", "Hamelin_puzzle_part1", "inventory_Hamelin_puzzle_part1", "Hamelin Puzzle Part 1",
     "Particle_Hamelin_puzzle_part1", &TScreen_37::m_bHamelinPuzzlePart1Taken, false, true,
     "Morvayne was seized up with anger. This vice helped us to 'reward' him according to what he deserves. And "
     "allowed his victims rest in peace."},
    {"Target_use_The_Piper_silhouette", "inventory_The_Piper_silhouette", "The Piper Silhouette",
     "SS3_glow.xml", "SE_FEAR_AMB3", "use_Piper_silhouette", &TScreen_37::m_bPiperSilhouetteUsed,
     "Target_Prague_puzzle_part1", "Prague_puzzle_part1", "inventory_Prague_puzzle_part1", "Prague Puzzle Part 1",
     "Particle_Prague_puzzle_part1", &TScreen_37::m_bPraguePuzzlePart1Taken, false, false, ""},
    {"Target_use_Black_Widow_silhouette", "inventory_Black_Widow_silhouette", "Black Widow Silhouette",
     "SS4_glow.xml", "SE_FEAR_AMB3", "use_Black_Widow_silhouette",
     &TScreen_37::m_bBlackWidowSilhouetteUsed, "Target_Transylvania_puzzle_part1", "Transylvania_puzzle_part1",
     "inventory_Transylvania_puzzle_part1", "Transylvania Puzzle Part 1", "Particle_Transylvania_puzzle_part1",
     &TScreen_37::m_bTransylvaniaPuzzlePart1Taken, false, false, ""},
};

TScreen_37::TScreen_37() : TLocationScene(kInfo37)
{
    SaveBool("m_bLaceClicked", m_bLaceClicked);
    SaveBool("m_bLaceTaken", m_bLaceTaken);
    SaveBool("m_bBlueBeardSilhuetteAppeared", m_bBlueBeardSilhuetteAppeared);
    SaveBool("m_bBlueBeardSilhoutteUsed", m_bBlueBeardSilhoutteUsed);
    SaveBool("m_bRomePuzzlePart1Taken", m_bRomePuzzlePart1Taken);
    SaveBool("m_bHamelinPuzzlePart1Taken", m_bHamelinPuzzlePart1Taken);
    SaveBool("m_bMorvayneSilhouetteUsed", m_bMorvayneSilhouetteUsed);
    SaveBool("m_bTransylvaniaPuzzlePart1Taken", m_bTransylvaniaPuzzlePart1Taken);
    SaveBool("m_bPraguePuzzlePart1Taken", m_bPraguePuzzlePart1Taken);
    SaveBool("m_bBlackWidowSilhouetteUsed", m_bBlackWidowSilhouetteUsed);
    SaveBool("m_bPiperSilhouetteUsed", m_bPiperSilhouetteUsed);
    SaveBool("m_bTrailer1Playing", m_bTrailer1Playing);
    SaveBool("m_bTrailer1Played", m_bTrailer1Played);
    SaveBool("m_bTrailer2Playing", m_bTrailer2Playing);
    SaveBool("m_bTrailer2Played", m_bTrailer2Played);
    SaveBool("m_bTrailer3Playing", m_bTrailer3Playing);
    SaveBool("m_bTrailer3Played", m_bTrailer3Played);

    // The end callbacks are given here and not where the animations are started, so
    // PlaySavedAnimation needs just a name. Blue Beard and Black Widow share one callback, while
    // the other two silhouettes lead on to cut-scenes.
    SaveAnimation("click_lace.xml", [this] { OnLaceEnd(); });
    SaveAnimation("SHOW.xml", nullptr);
    SaveAnimation("use_Blue_Beard_silhouette.xml", [this] { OnSilhouetteEnd(); });
    SaveAnimation("use_Morvayne_silhouette.xml", [this] { OnMorvayneSilhouetteEnd(); });
    SaveAnimation("use_Black_Widow_silhouette.xml", [this] { OnSilhouetteEnd(); });
    SaveAnimation("use_Piper_silhouette.xml", [this] { OnPiperSilhouetteEnd(); });

    m_pTrailer1 = CreateTrailer("screen\\Trailer_37_Olivia_1", 1);
    m_pTrailer2 = CreateTrailer("screen\\Trailer_37_Olivia_2", 2);
    m_pTrailer3 = CreateTrailer("screen\\Trailer_06_Olivia_3", 3);
    for (const TPainting& p : kPaintings)
        DealsIn(p.silhouette, p.silhouetteName);
    // The found window is handed a bare pointer to this functor, so the scene keeps it as a member
    // for as long as it may be called.
    m_laceShown.reset(MakeFunctor([this](hxCallbackArgs*) { OnLaceShown(); }));
}

// ---- entering ----

void TScreen_37::Enter()
{
    EnterCommonSteps();
    // Only the way back and the lace are registered here; the spots for Olivia and the paintings
    // are added by the story callbacks as the lace and the first cut-scene are done.
    AddTargetObject("Target_Back", kCursorBack);
    AddTargetObject("click_lace", kCursorHand);
    FillObjectsList();
    GiveTesterItems();
    LoadState(false);
    CloseShowingTutorialMessage();
    PlaySceneAnimation("loop_after_start.xml", nullptr, true);
    PlayFadeIn();
    GameApp* app = App();
    if (app)
        app->InGameMenu().SetFinalAction("");
    StartFearSounds(8, 8);
    SelectAmbientTrack(Info().ambientTrack);
    SelectMusic();
    UpdateParticles();
}

void TScreen_37::OnSceneEnterComplete()
{
    // A cut-scene cut short by leaving or loading runs again from its beginning.
    const struct {
        // The playing flag is not cleared at the end of a cut-scene, so it takes both flags to
        // tell an interrupted one (playing, not played) from a finished one.
        bool playing, played;
        TTrailer* trailer;
        void (TScreen_37::*end)();
    } kCutScenes[] = {
        {m_bTrailer1Playing, m_bTrailer1Played, m_pTrailer1, &TScreen_37::OnTrailer1End},
        {m_bTrailer2Playing, m_bTrailer2Played, m_pTrailer2, &TScreen_37::OnTrailer2End},
        {m_bTrailer3Playing, m_bTrailer3Played, m_pTrailer3, &TScreen_37::OnTrailer3End},
    };
    // The lambda copies the end method out of the row, because kCutScenes is local and gone by the
    // time the cut-scene ends. The ordinary starts choose their music first and pass kKeepMusic;
    // here no track has been chosen for the cut-scene, and 1 is passed instead.
    for (const auto& c : kCutScenes)
        if (c.playing && !c.played)
            StartCutScene(c.trailer, [this, end = c.end] { (this->*end)(); }, 1);
}

// ---- the view ----

void TScreen_37::UpdateSceneParticles()
{
    const bool morvayneCaught = StoryState::CatchMorvaynePlayed06();
    // Sparkles show on difficulty 1 alone. The one for the Rome part shows between setting Blue
    // Beard and taking the part, and Morvayne's waits until his capture has played.
    if (Difficulty() == 1) {
        SetWidgetVisible("Particle_use_Blue_Beard_silhouette", !m_bBlueBeardSilhoutteUsed);
        SetWidgetVisible("Particle_Rome_puzzle_part1", m_bBlueBeardSilhoutteUsed && !m_bRomePuzzlePart1Taken);
        SetWidgetVisible("Particle_use_Morvayne_silhouette", morvayneCaught && !m_bMorvayneSilhouetteUsed);
    } else {
        for (const char* sparkle : {"Particle_use_Blue_Beard_silhouette", "Particle_Rome_puzzle_part1",
                                    "Particle_use_Morvayne_silhouette", "Particle_use_The_Piper_silhouette",
                                    "Particle_use_Black_Widow_silhouette"})
            SetWidgetVisible(sparkle, false);
    }
    // The lace disappears with m_bLaceTaken, not with the click, so it stays in view while its
    // animation runs.
    for (const char* lace : {"lace", "lace_sh", "Particle_lace"})
        SetWidgetVisible(lace, !m_bLaceTaken);
    for (const TPainting& p : kPaintings)
        SetWidgetVisible(p.spot, !(this->*p.used));
}

// ---- hot spots ----

void TScreen_37::OnTargetObjectClick(hxWidget* widget)
{
    if (!widget)
        return;
    const std::string name = widget->GetName();
    static const std::vector<TExit> kExits = {{"Target_Back", STATE_SCREEN_06, "", false, true}};
    if (ClickExits(kExits, name))
        return;
    // The click sets just m_bLaceClicked; m_bLaceTaken follows in OnLaceEnd. Removing the spot at
    // once keeps a second click from starting the animation again.
    if (name == "click_lace") {
        m_bLaceClicked = true;
        PlaySavedAnimation("click_lace");
        RemoveTargetObject(name);
        PlaySound("SE_s37belttake");
        UpdateParticles();
        return;
    }
    if (name == "Target_Olivia") {
        Say(Line(kOliviaLine));
        return;
    }
    // A row answers to two names, the painting and the part behind it. The part's spot is added
    // when the silhouette is set, so TakePart cannot come first.
    for (const TPainting& p : kPaintings) {
        if (name == p.spot) {
            ClickPainting(p);
            return;
        }
        if (name == p.partSpot) {
            TakePart(p);
            return;
        }
    }
}

// The cursor decides the answer. Empty, the painting glows and a line is spoken; with the right
// silhouette it is set; with another painting's silhouette there is a refusal, unless the row asks
// for silence.
void TScreen_37::ClickPainting(const TPainting& p)
{
    const std::string carried = CarriedItem();
    if (carried.empty()) {
        PlaySceneAnimation(p.glow, nullptr, false);
        if (p.linesWhenSet && this->*p.used) {
            Say(Line(p.setLine));
        } else {
            Say(Line(kMissingLine));
            PlaySound(p.fearSound);
        }
        return;
    }
    if (carried == p.silhouette) {
        SetSilhouette(p);
        return;
    }
    // The painting's own silhouette has already returned above, so a match here belongs to a
    // different painting.
    const bool otherSilhouette = std::any_of(std::begin(kPaintings), std::end(kPaintings),
                                             [&](const TPainting& q) { return carried == q.silhouette; });
    // Any other item goes back through the cursor's drop check.
    if (otherSilhouette && !p.refusesSilently)
        Say(Line(kWrongLine));
}

// Passes the address of the row's used flag for UseCarriedItem to work on, and adds the part's
// spot as the follow-up step. The follow-up holds p by reference, which is sound for rows of
// kPaintings but would not be for a temporary copy.
void TScreen_37::SetSilhouette(const TPainting& p)
{
    UseCarriedItem({.spot = p.spot,
                    .item = p.silhouette,
                    .sound = "SE_Blue_Beard_silhouette",
                    .animation = p.setAnimation,
                    .flag = &(this->*p.used),
                    .removeSpot = false,
                    .then = [this, &p] { AddTargetObject(p.partSpot, kCursorHand); }});
}

void TScreen_37::TakePart(const TPainting& p)
{
    // Set before UpdateParticles, which reads it for the Rome sparkle, and it also closes the
    // painting's work in PaintingWorkOpen.
    this->*p.partTaken = true;
    AddPickableObject(p.partPickable, p.partItem, LocGetInventory(p.partName), p.partSparkle, true, false);
    // The part is registered as a pickable object and picked in the next step, so one click on the
    // spot is enough. The two calls have to stay in this order.
    PickObject(p.partPickable);
    RemoveTargetObject(p.partSpot);
    UpdateParticles();
}

// ---- story callbacks ----

void TScreen_37::OnLaceEnd()
{
    GameApp* app = App();
    // Without an app nothing is given and m_bLaceTaken stays false, so the scene still counts as
    // having pending work.
    if (!app)
        return;
    const std::string name = LocGetInventory("Lace");
    // The first cut-scene does not start here: the window gets m_laceShown, which leads to
    // OnLaceShown.
    app->FoundWindow().Show({{kLace, name}}, m_laceShown.get());
    m_bLaceTaken = true;
    app->Inventory().AddItem(name, kLace, nullptr, false, false);
    // Blue Beard's painting is registered already at this point; the other three wait for
    // OnTrailer1End.
    AddTargetObject("Target_use_Blue_Beard_silhouette", kCursorUse);
    // Set while the found window is still up. If the player leaves before the cut-scene begins,
    // OnSceneEnterComplete finds playing without played and starts it on the next entry.
    m_bTrailer1Playing = true;
    UpdateParticles();
}

void TScreen_37::OnLaceShown()
{
    // The track is chosen before the cut-scene, which is then told to leave the music alone.
    SelectMusicTrack(1);
    PlaySound("SE_FEAR_AMB1");
    StartCutScene(m_pTrailer1, [this] { OnTrailer1End(); }, kKeepMusic);
}

void TScreen_37::OnTrailer1End()
{
    // From here on OnSceneEnterComplete no longer repeats the first cut-scene, and Olivia and all
    // four paintings become targets.
    m_bTrailer1Played = true;
    SelectMusicTrack(5);
    ShowHud();
    PlaySavedAnimation("SHOW");
    AddTargetObject("Target_Olivia", kCursorArrow);
    for (const char* spot : {"Target_use_Black_Widow_silhouette", "Target_use_Blue_Beard_silhouette",
                             "Target_use_Morvayne_silhouette", "Target_use_The_Piper_silhouette"})
        AddTargetObject(spot, kCursorUse);
}

void TScreen_37::OnSilhouetteEnd()
{
    SelectMusicTrack(7);
}

void TScreen_37::OnMorvayneSilhouetteEnd()
{
    SelectMusicTrack(7);
    // Set before the start, so a cut-scene broken off by leaving the scene is known to be
    // unfinished.
    m_bTrailer2Playing = true;
    StartCutScene(m_pTrailer2, [this] { OnTrailer2End(); }, kKeepMusic);
}

void TScreen_37::OnPiperSilhouetteEnd()
{
    SelectMusicTrack(7);
    m_bTrailer3Playing = true;
    StartCutScene(m_pTrailer3, [this] { OnTrailer3End(); }, kKeepMusic);
}

void TScreen_37::OnTrailer2End()
{
    m_bTrailer2Played = true;
    // Puts back track 5, the scene's own music from kInfo37, after the track 7 chosen when the
    // silhouette's animation ended.
    SelectMusicTrack(5);
    ShowHud();
    UpdateParticles();
}

void TScreen_37::OnTrailer3End()
{
    m_bTrailer3Played = true;
    SelectMusicTrack(5);
    ShowHud();
    UpdateParticles();
}

// ---- hints and pending work ----

bool TScreen_37::PaintingWorkOpen(const TPainting& p) const
{
    // A painting has work when its silhouette is set but the part is not taken, or when it is not
    // set and the player holds its silhouette. An unset painting whose silhouette is not yet found
    // does not count, so it brings no hint and does not hold the scene open.
    return this->*p.used ? !(this->*p.partTaken) : HasItem(p.silhouette);
}

bool TScreen_37::MakeHint()
{
    if (HintAtPickableObject())
        return true;
    if (!m_bLaceClicked)
        return HintToWidget("click_lace");
    // While the lace's animation runs there is nothing to point at, so no hint is given.
    if (!m_bLaceTaken)
        return false;
    // The first row with open work wins. The hint goes to the part if the silhouette is already
    // set, otherwise to the painting.
    for (const TPainting& p : kPaintings)
        if (PaintingWorkOpen(p))
            return HintToWidget(this->*p.used ? p.partSpot : p.spot);
    HintNothingToDo();
    return false;
}

bool TScreen_37::HasPendingActions(std::vector<int>& visited)
{
    // A scene already visited answers false, so scenes asking one another come to an end.
    if (!Visit(visited))
        return false;
    // The lace counts as pending until it is actually taken, not just clicked; after that any
    // painting with open work is enough.
    return !m_bLaceClicked || !m_bLaceTaken ||
           std::any_of(std::begin(kPaintings), std::end(kPaintings), [this](const TPainting& p) {
               return PaintingWorkOpen(p);
           });
}

void TScreen_37::CollectScreens(std::vector<int>& visited)
{
    // The gallery adds no key of its own: the chapter map never shows it.
    if (std::find(visited.begin(), visited.end(), Info().sceneKey) != visited.end())
        return;
    // The search goes on to the hub, with the list passed along unchanged by this scene.
    if (THiddenObjectGame* hub = SceneObject(STATE_SCREEN_06))
        hub->CollectScreens(visited);
}

THiddenObjectGame* NewScreen_37()
{
    return new TScreen_37();
}
