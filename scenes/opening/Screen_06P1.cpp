// TScreen_06P1: the route map. Flag pieces on the flag spot start a country's riddles; the
// riddle board judges the pictures dropped on the map; three right pictures or a skip
// finish the country and the scene returns to the hub by itself.
#include "scenes/opening/Screen_06P1.h"

#include "app/Widget.h"
#include "app/WidgetManager.h"
#include "game/GameAnim.h"
#include "game/GameApp.h"
#include "game/GameCursor.h"
#include "game/GameFunctor.h"
#include "game/GameStates.h"
#include "game/ui/UiWidgets.h"
#include "localisation/LocTable.h"
#include "platform/Random.h"
#include "scenes/Scenes.h"
#include "scenes/opening/Screen_01.h"
#include "sound/TrackManager.h"
#include "studio/hxCallbacks.h"
#include "studio/hxGameClock.h"

#include <tinyxml.h>

namespace {

// Dynamic initialisation of kInfo06P1 calls this, so no other static object may construct a
// TScreen_06P1, because the scene description might not be filled in yet.
TSceneInfo MakeInfo06P1()
{
    // These values are matched to the leading members of TSceneInfo by position, so reordering
    // that struct changes their meaning here. The remaining members are set by name.
    TSceneInfo info = {"06P1", STATE_SCREEN_06P1, TSceneKind::Puzzle, "screen\\screen_06_p1\\",
                       "SCREEN_06P1_State", "Screen_06P1", 1061};
    info.musicTrack = 4;
    info.ambientTrack = 1;
    // The same hub state serves both ways out: leaving by the back control and finishing a
    // country.
    info.parentState = STATE_SCREEN_06;
    info.afterWinState = STATE_SCREEN_06;
    info.skipCallback = TScreen_06P1::kSkipCallback;
    info.skipTimeUnit = TSkipTimeUnit::WholeSeconds;
    return info;
}
const TSceneInfo kInfo06P1 = MakeInfo06P1();

// Five countries take two states apiece: an even state waits for the flags and the odd one after
// it runs the riddles. State 10 means that the fifth country is finished.
constexpr int kLastState = 10;
// Completed with row and picture number, so row 2, picture 4 gives "Screen\\screen_06_p1\\p_2_4".
constexpr const char* kPictureFolder = "Screen\\screen_06_p1\\p_";

using Text = std::string (*)();

// Picture names by row, picture 1..6 (the sixth belongs to no country).
const Text kPictureNames[TRouteMapBoard::kRows][TRouteMapBoard::kSlots] = {
    {[] { return LOC_GET_STRING("The Eiffel Tower"); }, [] { return LOC_GET_STRING("Coliseum"); },
     [] { return LOC_GET_STRING("Burger house"); }, [] { return LOC_GET_STRING("Clock tower"); },
     [] { return LOC_GET_STRING("Vampire castle"); }, [] { return LOC_GET_STRING("Carriage"); }},
    {[] { return LOC_GET_STRING("Croissant"); }, [] { return LOC_GET_STRING("Spaghetti"); },
     [] { return LOC_GET_STRING("Sausage"); }, [] { return LOC_GET_STRING("Pretzel"); },
     [] { return LOC_GET_STRING("Borsch"); }, [] { return LOC_GET_STRING("Weasel"); }},
    {[] { return LOC_GET_STRING("Mime"); }, [] { return LOC_GET_STRING("Cardinal"); },
     [] { return LOC_GET_STRING("Burger"); }, [] { return LOC_GET_STRING("Golem"); },
     [] { return LOC_GET_STRING("Vampire"); }, [] { return LOC_GET_STRING("Monsieur"); }},
};

// Indexed by country - 1 and by the zero-based riddle stage. The entries are functions, so the
// text is looked up when it is spoken and not while static objects are being built.
const Text kRiddles[TRouteMapBoard::kCountries][TRouteMapBoard::kStages] = {
    {[] { return LOC_GET_STRING("Most famous building in Paris, it raises high into the clouds."); },
     [] { return LOC_GET_STRING("Sweet meal of France, tastes best with coffee."); },
     [] { return LOC_GET_STRING("He entertains people on streets."); }},
    {[] { return LOC_GET_STRING("Most famous building in Rome, remembering the gladiators fights."); },
     [] { return LOC_GET_STRING("Tasty meal of Italy."); },
     [] { return LOC_GET_STRING("High authority of church origins from Vatican."); }},
    {[] { return LOC_GET_STRING("House of German cityes."); },
     [] { return LOC_GET_STRING("Meat meal tastes with beer."); },
     [] { return LOC_GET_STRING("He likes beer and dancing, who is he?"); }},
    {[] { return LOC_GET_STRING("The most famous building in Prague."); },
     [] { return LOC_GET_STRING("Twisted and salty could be found in every tavern of Prague."); },
     [] { return LOC_GET_STRING("He is made of clay, but alive..."); }},
    {[] { return LOC_GET_STRING("High in the mountains, deep in the snow - but it is not a house at all."); },
     [] { return LOC_GET_STRING("Meal red like blood? - No its only beet soup."); },
     [] { return LOC_GET_STRING("Horror of the night from fearful tales."); }},
};

// Indexed by country - 1 in the order Paris, Rome, Hamelin, Prague, Transylvania. The other
// country tables and the numbers in the animation file names follow the same order.
const Text kWrongLines[TRouteMapBoard::kCountries] = {
    [] { return LOC_GET_STRING("Hmm... I don't think that it is associated with France."); },
    [] { return LOC_GET_STRING("Hmm... I don't think that it is associated with Italy."); },
    [] { return LOC_GET_STRING("Hmm... I don't think that it is associated with Germany."); },
    [] { return LOC_GET_STRING("Hmm... I don't think that it is associated with Prague."); },
    [] { return LOC_GET_STRING("Hmm... I don't think that it is associated with Transylvania."); },
};

const Text kTaskLines[TRouteMapBoard::kCountries] = {
    [] {
        return LOC_GET_STRING("Drag and put a correct puzzle to the map so train could go further. You have to solve a "
                              "riddle and put a correct item associated with France.");
    },
    [] {
        return LOC_GET_STRING("Drag and put a correct puzzle to the map so train could go further. You have to solve a "
                              "riddle and put a correct item associated with Italy.");
    },
    [] {
        return LOC_GET_STRING("Drag and put a correct puzzle to the map so train could go further. You have to solve a "
                              "riddle and put a correct item associated with Germany.");
    },
    [] {
        return LOC_GET_STRING("Drag and put a correct puzzle to the map so train could go further. You have to solve a "
                              "riddle and put a correct item associated with Prague.");
    },
    [] {
        return LOC_GET_STRING("Drag and put a correct puzzle to the map so train could go further. You have to solve a "
                              "riddle and put a correct item associated with Transylvania.");
    },
};

// The second-flag prompts of the four countries with two flag pieces.
const Text kSecondFlagLines[4] = {
    [] { return LOC_GET_STRING("We are in France but to what city we're heading? I'd better put a second flag."); },
    [] { return LOC_GET_STRING("We are in Italy but to what city we're heading? I'd better put a second flag."); },
    [] { return LOC_GET_STRING("We are in Germany but to what city we're heading? I'd better put a second flag."); },
    [] { return LOC_GET_STRING("We are in Prague but to what city we're heading? I'd better put a second flag."); },
};

std::string TutorialText()
{
    return LOC_GET_STRING("Mini-Games are puzzles you have to solve in order to move forward in the game. If you can't "
                          "solve a mini game, you can wait for the Skip button to charge up and skip the game.");
}
constexpr const char* kTutorialWidget = "GAMEMENU_R_HINTSKIP_button";

// The table size is deduced from the argument, and an index outside it gives an empty string.
// kSecondFlagLines has four entries, so index 4 (the fifth country) would yield no text instead of
// reading past the end. The sign test comes first because the cast would turn -1 into a huge
// value.
template <size_t N>
std::string TextAt(const Text (&table)[N], int i)
{
    return i >= 0 && size_t(i) < N ? table[i]() : std::string();
}

// A plain function with the signature the board takes as its random source, which keeps the board
// itself free of the platform header.
int Random()
{
    return platform::Rand();
}

std::string Str(int v)
{
    return std::to_string(v);
}

// "start_level_1_1.xml" -> "start_level_1_1", the name of a saved animation.
std::string ShortOf(const std::string& file)
{
    // Cuts at the last dot. Without a dot rfind returns npos and substr returns the whole name.
    return file.substr(0, file.rfind('.'));
}

bool IsWaitingState(int state)
{
    // State 10 is even too but has to be excluded: state / 2 + 1 would name a sixth country, which
    // does not exist.
    return state >= 0 && state <= 8 && state % 2 == 0;
}

} // namespace

TScreen_06P1::TScreen_06P1() : TPuzzleScene(kInfo06P1)
{
    // Shuffled first: the save table keeps the values the scene starts with.
    m_board.ShuffleCurrentRow(Random);
    // The values registered here come back from a save straight into the members, which is why
    // LoadState runs CheckSavedValues before the board is used.
    SaveBool("m_bParisPuzzle1Used", m_bParisPuzzle1Used);
    SaveBool("m_bParisPuzzle2Used", m_bParisPuzzle2Used);
    SaveBool("m_bRomePuzzle1Used", m_bRomePuzzle1Used);
    SaveBool("m_bRomePuzzle2Used", m_bRomePuzzle2Used);
    SaveBool("m_bHamelinPuzzle1Used", m_bHamelinPuzzle1Used);
    SaveBool("m_bHamelinPuzzle2Used", m_bHamelinPuzzle2Used);
    SaveBool("m_bPraguePuzzle1Used", m_bPraguePuzzle1Used);
    SaveBool("m_bPraguePuzzle2Used", m_bPraguePuzzle2Used);
    SaveBool("m_bTransylvaniaPuzzle1Used", m_bTransylvaniaPuzzle1Used);
    SaveBool("m_bTransylvaniaPostageStampUsed", m_bTransylvaniaPostageStampUsed);
    SaveBool("m_bToothpickUsed", m_bToothpickUsed);
    SaveInt("m_iCurStage", m_board.m_iCurStage);
    // The board's cells are saved one by one, so a load can bring back a row that is no valid
    // arrangement. CheckSavedValues passes the rows through the board again for that reason.
    for (int r = 0; r < TRouteMapBoard::kRows; ++r)
        for (int c = 0; c < TRouteMapBoard::kSlots; ++c)
            SaveInt(Numbered(Numbered("m_iMapID", r), c), m_board.m_iMapID[r][c]);
    SaveInt("m_iCurrentMessage", m_iCurrentMessage);

    // One callback serves the five countries, since OnSecondFlagPlaced works out the country from
    // m_iCurState.
    auto second = [this] { OnSecondFlagPlaced(); };
    for (int k = 1; k <= 5; ++k) {
        SaveAnimation("use_puzzle_part1_" + Str(k) + ".xml", nullptr);
        // The toothpick belongs to the fifth country alone and is registered between its two flag
        // animations, the order in which the player triggers them.
        if (k == 5)
            SaveAnimation("use_toothpick.xml", nullptr);
        // The end of this animation is what starts the riddles. A country whose second flag
        // animation lost this callback would never leave its waiting state.
        SaveAnimation("use_puzzle_part2_" + Str(k) + ".xml", second);
    }
    for (int k = 1; k <= 5; ++k) {
        // Number n is the board stage plus one: 1 plays when the riddles open, 2 and 3 after the
        // first two right pictures, 4 after the third. OnStartLevelEnd acts only on the last of
        // these.
        for (int n = 1; n <= 4; ++n)
            SaveAnimation("start_level_" + Str(n) + "_" + Str(k) + ".xml", [this] { OnStartLevelEnd(); });
        // No callback is needed, because OnSkip finishes the country itself without waiting for
        // this animation.
        SaveAnimation("start_level_s_" + Str(k) + ".xml", nullptr);
    }

    // These item names must match the strings that ClickFlagSpot compares with the carried item,
    // down to the hyphen in the postage stamp's name.
    DealsIn("inventory_Paris_puzzle_part2", "Paris Puzzle");
    DealsIn("inventory_Rome_puzzle_part1", "Rome Puzzle");
    DealsIn("inventory_Rome_puzzle_part2", "Rome Puzzle");
    DealsIn("inventory_Hamelin_puzzle_part1", "Hamelin Puzzle");
    DealsIn("inventory_Hamelin_puzzle_part2", "Hamelin Puzzle");
    DealsIn("inventory_Prague_puzzle_part1", "Prague Puzzle");
    DealsIn("inventory_Prague_puzzle_part2", "Prague Puzzle");
    DealsIn("inventory_Transylvania_puzzle_part1", "Transylvania Puzzle");
    DealsIn("inventory_toothpick", "Toothpick");
    DealsIn("inventory_Transylvania_postage-stamp", "Transylvania Postage Stamp");
}

TScreen_06P1::~TScreen_06P1() = default;

// ---- progress ----

int TScreen_06P1::GetCountry() const
{
    // Maps states 1 and 2 to country 1, 3 and 4 to country 2, up to 9 and 10 to country 5. State 0
    // also gives 1, since -1 / 2 truncates to 0. In an even state this is the country just
    // finished, while the flag code uses m_iCurState / 2 + 1 for the next one: state 4 gives 2
    // here and 3 there.
    const int country = (m_iCurState - 1) / 2 + 1;
    return country < 1 ? 1 : country > TRouteMapBoard::kCountries ? TRouteMapBoard::kCountries : country;
}

bool TScreen_06P1::FirstFlag(int country) const
{
    // The switch hides the separately named save members behind a country number from 1 to 5.
    // Other numbers count as not placed.
    switch (country) {
    case 1: return m_bParisPuzzle1Used;
    case 2: return m_bRomePuzzle1Used;
    case 3: return m_bHamelinPuzzle1Used;
    case 4: return m_bPraguePuzzle1Used;
    case 5: return m_bTransylvaniaPuzzle1Used;
    default: return false;
    }
}

bool TScreen_06P1::SecondFlag(int country) const
{
    switch (country) {
    case 1: return m_bParisPuzzle2Used;
    case 2: return m_bRomePuzzle2Used;
    case 3: return m_bHamelinPuzzle2Used;
    case 4: return m_bPraguePuzzle2Used;
    // The fifth country has no second puzzle piece. The stamp takes its place, and the toothpick
    // is only a step on the way and not a flag.
    case 5: return m_bTransylvaniaPostageStampUsed;
    default: return false;
    }
}

bool TScreen_06P1::IsOneFlagPlaced() const
{
    const int k = m_iCurState / 2 + 1;
    return IsWaitingState(m_iCurState) && FirstFlag(k) && !SecondFlag(k);
}

bool TScreen_06P1::AreBothFlagsPlaced() const
{
    // In state 2 the country waiting for flags is 2 / 2 + 1 = 2. The state test comes first in the
    // condition, so riddle states and state 10 are ruled out whatever the flags say.
    const int k = m_iCurState / 2 + 1;
    return IsWaitingState(m_iCurState) && FirstFlag(k) && SecondFlag(k);
}

bool TScreen_06P1::IsAwaitingFlags() const
{
    // A country that has just been finished already has an even state while the return to the hub
    // is pending. Without the time test the map would look as if it were waiting for the next
    // country's flags.
    if (m_fReturnTime != 0.0f || !IsWaitingState(m_iCurState))
        return false;
    const int k = m_iCurState / 2 + 1;
    // For the fifth country the first piece alone decides, because the toothpick is refused until
    // it lies there and the stamp is refused until the toothpick is used.
    return k == 5 ? !m_bTransylvaniaPuzzle1Used : !FirstFlag(k) && !SecondFlag(k);
}

bool TScreen_06P1::IsStartAnimationPlaying() const
{
    // Polls the twenty files registered in the constructor. The skip animations, start_level_s_,
    // are not among them and so do not block leaving the map.
    for (int n = 1; n <= 4; ++n)
        for (int k = 1; k <= 5; ++k)
            if (GameAnim::IsPlaying(SceneFile("start_level_" + Str(n) + "_" + Str(k) + ".xml")))
                return true;
    return false;
}

void TScreen_06P1::SetAnimationSpeed(const std::string& shortFile, float speed)
{
    // Takes the file name with its extension, unlike PlaySavedAnimation, which gets the name
    // without it. The callers set the speed after starting the animation, and nothing happens when
    // the animation is not found.
    if (hxAnimation* a = ui::Animation(SceneFile(shortFile)))
        a->SetSpeed(speed);
}

// ---- entering, leaving, saving ----

void TScreen_06P1::RegisterObjects()
{
    AddTargetObject("Target_use_puzzle_part", kCursorUse);
    AddTargetObject("Target_puzzle", kCursorUse);
    for (int r = 1; r <= TRouteMapBoard::kRows; ++r)
        for (int c = 1; c <= TRouteMapBoard::kSlots; ++c)
            AddTargetObject("p_" + Str(r) + "_" + Str(c), kCursorHand);
}

bool TScreen_06P1::IsWon() const
{
    // The tester stays after the riddles, as FinishRiddles keeps them.
    return m_iCurState == kLastState && !IsTesterProfile();
}

bool TScreen_06P1::IsPlayable() const
{
    // The odd states, in which a country's riddles are open. In the even ones the player has flags
    // to place or the map is finished.
    return m_iCurState >= 1 && m_iCurState <= 9 && m_iCurState % 2 == 1;
}

std::string TScreen_06P1::TaskText() const
{
    // GetCountry stays within 1 to 5, so the index is valid in the waiting states as well.
    return TextAt(kTaskLines, GetCountry() - 1);
}

void TScreen_06P1::CheckSavedValues()
{
    // A damaged or foreign save must not take the board outside its tables.
    if (m_iCurState < 0)
        m_iCurState = 0;
    if (m_iCurState > kLastState)
        m_iCurState = kLastState;
    // The load wrote the stage directly into the board, so it is passed through the board's own
    // setter to be brought into range.
    m_board.SetStage(m_board.m_iCurStage);
    for (int r = 0; r < TRouteMapBoard::kRows; ++r) {
        // The row is copied first so that SetRow reads from a separate array and not from the one
        // it is replacing.
        int row[TRouteMapBoard::kSlots];
        for (int c = 0; c < TRouteMapBoard::kSlots; ++c)
            row[c] = m_board.m_iMapID[r][c];
        m_board.SetRow(r, row);
    }
}

void TScreen_06P1::LoadState(bool flagsOnly)
{
    TChapterScene::LoadState(flagsOnly);
    // Has to come before the refresh below, which uses the state, the stage and the picture
    // numbers to choose texts and images.
    CheckSavedValues();
    if (!flagsOnly)
        UpdateParticles();
}

void TScreen_06P1::GoBack()
{
    // The animation test comes first, so the back control is not even asked while a start
    // animation runs.
    if (IsStartAnimationPlaying() || !BackControlClick())
        return;
    LeaveToParent();
    KeepSkipTime();
}

bool TScreen_06P1::OnMouseDown(int x, int y, int, int)
{
    // Message 0 is the tutorial text on screen. A press anywhere moves the counter on to 1, after
    // which this no longer fires.
    if (m_iCurrentMessage == 0)
        NextTutorialStep();
    GameApp* app = App();
    // The result depends only on whether the inventory was hit. Advancing the tutorial does not
    // consume the press.
    return app && app->Inventory().HitTest(x, y, 0, 0);
}

// ---- clicks ----

void TScreen_06P1::OnTargetObjectClick(hxWidget* widget)
{
    if (!widget)
        return;
    const std::string name = widget->GetName();
    GameApp* app = App();
    if (!app)
        return;
    // The map is not left while a riddle's start animation runs.
    if (name == "Target_Back" && IsStartAnimationPlaying())
        return;
    if (ClickBack(name))
        return;
    // A substring test is enough because the flag spot's and the map's names do not contain "p_".
    // A new target with "p_" in its name would be picked up as a picture here, so it would need
    // its own branch above.
    if (name.find("p_") != std::string::npos) {
        app->GameCursor().AttachWidget(widget, 2, false);
        return;
    }
    if (name == "Target_puzzle") {
        ClickMap();
        return;
    }
    if (name == "Target_use_puzzle_part")
        ClickFlagSpot();
}

void TScreen_06P1::ClickMap()
{
    GameApp* app = App();
    if (!app)
        return;
    const std::string carried = CarriedItem();
    if (carried.empty()) {
        // With an empty hand the current riddle is repeated. After the third right picture the
        // stage equals kStages and there is no riddle left to read, hence the range test.
        if (m_board.m_iCurStage >= 0 && m_board.m_iCurStage < TRouteMapBoard::kStages)
            Say(kRiddles[GetCountry() - 1][m_board.m_iCurStage]());
        return;
    }
    // An inventory item falls out here and stays on the cursor. Only board pictures are accepted
    // by the map.
    if (carried.find("p_") == std::string::npos)
        return;
    int row = 0, slot = 0;
    // A widget that merely has "p_" in its name is no picture of the board: ignored.
    if (!TRouteMapBoard::ParsePictureName(carried, row, slot))
        return;
    // The picture leaves the cursor whether it is right or wrong. The name was copied into carried
    // above, so it can still be judged afterwards.
    LetGoOfCarriedItem(true);
    const int country = GetCountry();
    // Taken before the drop is judged, because the two halves of the restart use different stages:
    // A belongs to the row the player was on, B to the stage the board holds afterwards.
    const int stageBefore = m_board.m_iCurStage;
    if (m_board.DropPicture(carried, country, Random) == TRouteMapBoard::Drop::Right) {
        PlaySound("SE_smalltrain");
        // The stage has already moved on by now. A right picture at stage 0 leaves stage 1 and
        // plays start_level_2, and the third one leaves stage 3 and plays start_level_4, whose end
        // finishes the country.
        const std::string file = "start_level_" + Str(m_board.m_iCurStage + 1) + "_" + Str(country) + ".xml";
        PlaySavedAnimation(ShortOf(file));
        SetAnimationSpeed(file, 2.0f);
    } else {
        PlaySound("SE_CLICK_FAIL");
        Say(TextAt(kWrongLines, country - 1));
        // The restart animations exist for the three rows only.
        if (stageBefore < TRouteMapBoard::kStages)
            PlaySceneAnimation("restart_A_level_" + Str(stageBefore + 1) + ".xml",
                               MakeFunctor([this](hxCallbackArgs*) { OnRestartAEnd(); }), false);
    }
    UpdateParticles();
}

void TScreen_06P1::ClickFlagSpot()
{
    GameApp* app = App();
    if (!app)
        return;
    const std::string carried = CarriedItem();
    // With an empty hand the spot only tells the player what is missing and changes no state.
    if (carried.empty()) {
        const int state = m_iCurState;
        if (state == 0 || state == 2 || state == 4 || state == 6) {
            const int k = state / 2 + 1;
            // The second-flag line is used as soon as either piece lies on the map, since the two
            // can be placed in any order.
            if (!FirstFlag(k) && !SecondFlag(k))
                Say(Line("I think country flags are missing here..."));
            else
                Say(TextAt(kSecondFlagLines, k - 1));
        } else if (state == 8) {
            // Checked in the order the fifth country demands: puzzle piece, toothpick, stamp.
            if (!m_bTransylvaniaPuzzle1Used)
                Say(Line("I think country flags are missing here..."));
            else if (m_bToothpickUsed)
                Say(Line("Now I may put a stamp with flag here as a substitude for flag puzzle."));
            else
                Say(Line("If I could not find a second puzzle I'd better find a substitude - maybe, pin "
                                   "something with toothpick."));
        }
        return;
    }

    // Pairs an item with the flag it sets and the flag of its partner, through pointers to
    // members, so that one loop handles the eight pieces of the first four countries.
    struct Piece {
        const char* item;
        bool TScreen_06P1::*flag;
        bool TScreen_06P1::*other;
        int country;
    };
    static const Piece kPieces[] = {
        {"inventory_Paris_puzzle_part1", &TScreen_06P1::m_bParisPuzzle1Used, &TScreen_06P1::m_bParisPuzzle2Used, 1},
        {"inventory_Paris_puzzle_part2", &TScreen_06P1::m_bParisPuzzle2Used, &TScreen_06P1::m_bParisPuzzle1Used, 1},
        {"inventory_Rome_puzzle_part1", &TScreen_06P1::m_bRomePuzzle1Used, &TScreen_06P1::m_bRomePuzzle2Used, 2},
        {"inventory_Rome_puzzle_part2", &TScreen_06P1::m_bRomePuzzle2Used, &TScreen_06P1::m_bRomePuzzle1Used, 2},
        {"inventory_Hamelin_puzzle_part1", &TScreen_06P1::m_bHamelinPuzzle1Used, &TScreen_06P1::m_bHamelinPuzzle2Used,
         3},
        {"inventory_Hamelin_puzzle_part2", &TScreen_06P1::m_bHamelinPuzzle2Used, &TScreen_06P1::m_bHamelinPuzzle1Used,
         3},
        {"inventory_Prague_puzzle_part1", &TScreen_06P1::m_bPraguePuzzle1Used, &TScreen_06P1::m_bPraguePuzzle2Used, 4},
        {"inventory_Prague_puzzle_part2", &TScreen_06P1::m_bPraguePuzzle2Used, &TScreen_06P1::m_bPraguePuzzle1Used, 4},
    };
    for (const Piece& piece : kPieces) {
        if (carried != piece.item)
            continue;
        PlaySound("SE_06p1open");
        // Set before the animation starts, because OnSecondFlagPlaced reads both flags when the
        // second animation ends.
        this->*piece.flag = true;
        // The animation follows the order of placing and not the piece. If Rome's part 2 comes
        // first, it plays use_puzzle_part1_2. Part 1 then plays use_puzzle_part2_2, the one whose
        // end starts the riddles.
        const std::string file =
            std::string(this->*piece.other ? "use_puzzle_part2_" : "use_puzzle_part1_") + Str(piece.country) + ".xml";
        PlaySavedAnimation(ShortOf(file));
        SetAnimationSpeed(file, 2.0f);
        ConsumeCarriedItem(piece.item);
        UpdateParticles();
        return;
    }
    // Handled outside the table because this piece has no partner flag: the toothpick and the
    // stamp complete the country instead.
    if (carried == "inventory_Transylvania_puzzle_part1") {
        PlaySound("SE_06p1open");
        m_bTransylvaniaPuzzle1Used = true;
        PlaySavedAnimation("use_puzzle_part1_5");
        SetAnimationSpeed("use_puzzle_part1_5.xml", 2.0f);
        ConsumeCarriedItem(carried);
        UpdateParticles();
    } else if (carried == "inventory_toothpick") {
        if (!m_bTransylvaniaPuzzle1Used) {
            // Refused: the toothpick stays on the cursor.
            KeepCarriedItem();
            Say(Line("Maybe it would be usefull later, but now I'd better put a puzzle here."));
            return;
        }
        m_bToothpickUsed = true;
        PlaySavedAnimation("use_toothpick");
        Say(Line("Now I may put a stamp with flag here as a substitude for flag puzzle."));
        ConsumeCarriedItem(carried);
        UpdateParticles();
    } else if (carried == "inventory_Transylvania_postage-stamp") {
        if (!m_bToothpickUsed) {
            // Refused like the toothpick above: the stamp stays on the cursor, so the player can
            // still use it after pinning.
            KeepCarriedItem();
            PlaySceneAnimation("click_Transylvania_postage-stamp.xml", nullptr, false);
            Say(Line("Ouch! I think this is correct, but I'd better pin something down first so this flag "
                               "could stay in place."));
            return;
        }
        m_bTransylvaniaPostageStampUsed = true;
        // The stamp plays the fifth country's second flag animation, so its end opens the riddles
        // in the same way as for the other countries.
        PlaySavedAnimation("use_puzzle_part2_5");
        ConsumeCarriedItem(carried);
        UpdateParticles();
    }
}

// ---- story steps ----

void TScreen_06P1::OnSecondFlagPlaced()
{
    // Guards against an animation that ends when the state has already moved on or when a flag is
    // missing.
    if (!AreBothFlagsPlaced())
        return;
    // Has to be read before StartRiddles changes the state. Afterwards the state is odd.
    const int k = m_iCurState / 2 + 1;
    PlaySound("SE_smalltrain");
    const std::string file = "start_level_1_" + Str(k) + ".xml";
    // Needs no end callback, since the riddles are started right below and the stage is still far
    // from the end.
    PlaySceneAnimation(file, nullptr, false);
    SetAnimationSpeed(file, 2.0f);
    StartRiddles();
    UpdateParticles();
}

void TScreen_06P1::StartRiddles()
{
    // A negative message number means that the tutorial has not been shown on this map yet, so it
    // appears with the first riddles only.
    if (m_iCurrentMessage < 0)
        NextTutorialStep();
    if (!IsWaitingState(m_iCurState))
        return;
    const int k = m_iCurState / 2 + 1;
    m_board.m_iCurStage = 0;
    // Turns the waiting state into the riddle state of the same country: state 4 gives k = 3 and
    // becomes 5.
    m_iCurState = 2 * k - 1;
    // Called once stage and state are set, because IsPlayable and TaskText are computed from
    // m_iCurState.
    BeginPlay();
}

void TScreen_06P1::FinishRiddles()
{
    // Makes a second call harmless. After a skip the state is even, so a start animation that ends
    // later cannot finish the country twice.
    if (m_iCurState < 1 || m_iCurState > 9 || m_iCurState % 2 == 0)
        return;
    PlaySound("SE_x1_wood_open_key");
    ++m_iCurState;
    // The tester stays to place the next country's flags.
    FinishPuzzle(!IsTesterProfile());
}

void TScreen_06P1::OnSkip()
{
    if (m_iCurState % 2 == 1) {
        // The name must be built before FinishRiddles raises the state. In state 3 it gives
        // country 2, while in state 4 the same formula would give 3.
        const std::string file = "start_level_s_" + Str(m_iCurState / 2 + 1) + ".xml";
        PlaySavedAnimation(ShortOf(file));
        SetAnimationSpeed(file, 2.0f);
    }
    FinishRiddles();
    UpdateParticles();
}

void TScreen_06P1::OnStartLevelEnd()
{
    // Runs after the intermediate animations as well, when the stage is 1 or 2 and the riddles
    // simply go on.
    if (m_board.m_iCurStage >= TRouteMapBoard::kStages)
        FinishRiddles();
}

void TScreen_06P1::OnRestartAEnd()
{
    // Reads the stage when the first half has ended, so the second half is played for the row the
    // player now has to solve.
    if (m_board.m_iCurStage < TRouteMapBoard::kStages)
        PlaySceneAnimation("restart_B_level_" + Str(m_board.m_iCurStage + 1) + ".xml", nullptr, false);
}

void TScreen_06P1::NextTutorialStep()
{
    auto* first = SceneAt<TScreen_01>(STATE_SCREEN_01);
    // The tutorial belongs to players who started it in the first scene. For the others the
    // counter stays as it is and no text appears.
    if (!first || !first->m_bTutorialStarted)
        return;
    ++m_iCurrentMessage;
    ShowTutorialStep();
}

void TScreen_06P1::ShowTutorialStep()
{
    // The list has a single step, so message 0 shows the text and message 1 lies past its end.
    TChapterScene::ShowTutorialStep({{kTutorialWidget, TutorialText()}}, m_iCurrentMessage);
}

// ---- hints and pending work ----

bool TScreen_06P1::MakeHint()
{
    // Items lying in the scene take precedence over hints about using them.
    if (HintAtPickableObject())
        return true;
    THintInterface* hints = Hints();
    if (!hints)
        return false;
    static const char* const kFirst[] = {"inventory_Paris_puzzle_part1", "inventory_Rome_puzzle_part1",
                                         "inventory_Hamelin_puzzle_part1", "inventory_Prague_puzzle_part1"};
    static const char* const kSecond[] = {"inventory_Paris_puzzle_part2", "inventory_Rome_puzzle_part2",
                                          "inventory_Hamelin_puzzle_part2", "inventory_Prague_puzzle_part2"};
    const int state = m_iCurState;
    if (state == 0 || state == 2 || state == 4 || state == 6) {
        const int k = state / 2 + 1;
        // A hint needs both an unplaced flag and its piece in the inventory. The first pieces are
        // pointed at the left side of the map, the second ones at the right.
        if (!FirstFlag(k) && HasItem(kFirst[k - 1])) {
            hints->HintToPoint(235, 139, 0);
            return true;
        }
        if (!SecondFlag(k) && HasItem(kSecond[k - 1])) {
            hints->HintToPoint(785, 139, 0);
            return true;
        }
    } else if (state == 8) {
        if (!m_bTransylvaniaPuzzle1Used && HasItem("inventory_Transylvania_puzzle_part1")) {
            hints->HintToPoint(235, 139, 0);
            return true;
        }
        // Offered only once the puzzle piece lies there, matching the order ClickFlagSpot
        // enforces, so a hint does not lead to a refusal.
        if (m_bTransylvaniaPuzzle1Used && !m_bToothpickUsed && HasItem("inventory_toothpick")) {
            hints->HintToPoint(785, 139, 0);
            return true;
        }
        if (m_bToothpickUsed && !m_bTransylvaniaPostageStampUsed && HasItem("inventory_Transylvania_postage-stamp")) {
            hints->HintToPoint(785, 139, 0);
            return true;
        }
    }
    HintNothingToDo();
    return false;
}

bool TScreen_06P1::HasOwnPendingActions()
{
    static const char* const kFirst[] = {"inventory_Paris_puzzle_part1", "inventory_Rome_puzzle_part1",
                                         "inventory_Hamelin_puzzle_part1", "inventory_Prague_puzzle_part1"};
    static const char* const kSecond[] = {"inventory_Paris_puzzle_part2", "inventory_Rome_puzzle_part2",
                                          "inventory_Hamelin_puzzle_part2", "inventory_Prague_puzzle_part2"};
    const int state = m_iCurState;
    if (state == 0 || state == 2 || state == 4 || state == 6) {
        const int k = state / 2 + 1;
        // A missing flag counts as work here only when its piece is already in the inventory.
        // Otherwise the player has to find it in another scene first.
        if ((!FirstFlag(k) && HasItem(kFirst[k - 1])) || (!SecondFlag(k) && HasItem(kSecond[k - 1])))
            return true;
    }
    if (state == 1 || state == 3 || state == 5 || state == 7)
        return true;
    if (state == 8) {
        if (!m_bTransylvaniaPuzzle1Used && HasItem("inventory_Transylvania_puzzle_part1"))
            return true;
        if (m_bTransylvaniaPuzzle1Used && !m_bToothpickUsed && HasItem("inventory_toothpick"))
            return true;
    }
    return m_bToothpickUsed && !m_bTransylvaniaPostageStampUsed && HasItem("inventory_Transylvania_postage-stamp");
}

// ---- the board on screen ----

void TScreen_06P1::UpdateScene()
{
    UpdateBoard();
}

void TScreen_06P1::UpdateBoard()
{
    GameApp* app = App();
    hxManager* m = hxManager::Get();
    if (!app || !m)
        return;
    const std::string carried = CarriedItem();
    const int stage = m_board.m_iCurStage;
    for (int r = 1; r <= TRouteMapBoard::kRows; ++r) {
        for (int c = 1; c <= TRouteMapBoard::kSlots; ++c) {
            const std::string name = "p_" + Str(r) + "_" + Str(c);
            // Only rows that are not solved yet are scaled: the picture on the cursor is shown at
            // full size, the others at 0.65.
            if (r > stage)
                if (hxWidget* w = m->FindWidget(name))
                    w->SetPropertyFloatByName("Scale", carried == name ? 1.0f : 0.65f, 0);
            // There is one set of six shadows for the row being solved, not one per row. The
            // shadow of the carried picture is made invisible so that none stays behind in its
            // empty slot.
            if (r == stage + 1)
                SetWidgetProperty("p_" + Str(c) + "_sh", "Color", carried == name ? "0" : "0xFFFFFFFF");
        }
    }

    // The name of the picture under the mouse, beside the cursor.
    Fw::WidgetManager* wm = app->widgetManager;
    // The pointer may be null here. The cast then gives null as well, the name stays empty and the
    // label is cleared below.
    Fw::Widget* under = wm ? wm->GetWidgetAt(wm->lastMouseX, wm->lastMouseY, nullptr, nullptr) : nullptr;
    auto* hovered = dynamic_cast<hxWidget*>(under);
    const std::string hoveredName = hovered ? hovered->GetName() : std::string();
    if (hoveredName.find("p_") == std::string::npos) {
        SetWidgetProperty("CURSOR_over_text", "Text", "");
        return;
    }
    int row = 0, slot = 0;
    std::string text;
    if (TRouteMapBoard::ParsePictureName(hoveredName, row, slot)) {
        // The slot's number is not the picture's number. If slot 2 of row 1 holds picture 5, the
        // label reads "Vampire castle". The range test protects the name table from an empty or
        // invalid cell.
        const int n = m_board.PictureAt(row, slot);
        if (n >= 1 && n <= TRouteMapBoard::kSlots)
            text = kPictureNames[row - 1][n - 1]();
    }
    if (hxWidget* label = m->FindWidget("CURSOR_over_text")) {
        // The offset of 40 in both directions keeps the label from lying under the cursor.
        label->SetPropertyFloatByName("Left", float(GetCursorX() + 40), 0);
        label->SetPropertyFloatByName("Top", float(GetCursorY() + 40), 0);
        label->SetPropertyTextByName("Text", text, 0);
    }
}

void TScreen_06P1::UpdateSceneParticles()
{
    // An even state already belongs to the next country, but until the return to the hub is done
    // the finished one must stay in the title. State 2 shows PARIS while the return is pending and
    // ROME afterwards. State 10 without a pending return leaves the title empty.
    const bool pending = m_fReturnTime != 0.0f;
    const int s = m_iCurState;
    std::string city;
    if (s <= 1 || (s == 2 && pending))
        city = LOC_GET_STRING("PARIS");
    else if (s <= 3 || (s == 4 && pending))
        city = LOC_GET_STRING("ROME");
    else if (s <= 5 || (s == 6 && pending))
        city = LOC_GET_STRING("HAMELIN");
    else if (s <= 7 || (s == 8 && pending))
        city = LOC_GET_STRING("PRAGUE");
    else if (s <= 9 || (s == 10 && pending))
        city = LOC_GET_STRING("TRANSYLVANIA");
    SetWidgetProperty("city_TEXT_name", "Text", city);

    const int stage = m_board.m_iCurStage;
    for (int r = 1; r <= TRouteMapBoard::kRows; ++r) {
        for (int c = 1; c <= TRouteMapBoard::kSlots; ++c) {
            const std::string name = "p_" + Str(r) + "_" + Str(c);
            // Solved rows ignore the shuffle and show picture c in slot c.
            if (r <= stage) {
                SetWidgetProperty(name, "Image", kPictureFolder + Str(r) + "_" + Str(c));
                // UpdateBoard no longer scales a row once it is solved, so a picture dropped at
                // full size would stay enlarged without this reset.
                SetWidgetProperty(name, "Scale", "0.65");
            } else {
                SetWidgetProperty(name, "Image", kPictureFolder + Str(r) + "_" + Str(m_board.PictureAt(r, c)));
            }
        }
    }
    // Applies only while no flag of the next country is placed and no return is pending. Otherwise
    // the widget's position is left alone.
    if (IsAwaitingFlags())
        if (hxWidget* lid = ui::Find("city_krishk"))
            lid->SetPropertyFloatByName("Top", 0.0f, 0);
}

THiddenObjectGame* NewScreen_06P1()
{
    // Returned as a raw pointer, so the caller takes over the scene object.
    return new TScreen_06P1();
}
