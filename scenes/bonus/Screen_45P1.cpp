// TScreen_45P1: the one-stroke drawing. The stroke follows the mouse from the press on, button
// held or not; leaving the grid or entering a drawn cell starts the level again from its pattern.
#include "scenes/bonus/Screen_45P1.h"

#include "game/GameApp.h"
#include "game/GameStates.h"
#include "game/ui/UiWidgets.h"
#include "localisation/LocTable.h"
#include "scenes/Scenes.h"
#include "scenes/bonus/BonusScenes.h"
#include "studio/hxManager.h"

#include <tinyxml.h>

namespace {

// Runs a grid puzzle as a small state machine on m_iCurState. Using the pencil calls
// StartNextLevel, which copies a pattern into m_bInitField and from there into m_strField;
// OnMouseDown begins a stroke, UpdateScene extends it by polling the mouse, and a full board goes
// to OnLevelComplete. Levels 1 and 2 lead straight on to StartNextLevel, while level 3 waits for
// its win animation, whose end handler sets the solved state. m_bInitField is the saved restart
// copy; m_strField is the working copy that UpdateSceneParticles paints onto the cell widgets.
const TSceneInfo kInfo45P1 = {.number = "45P1",
                          .stateId = STATE_SCREEN_45P1,
                          .kind = TSceneKind::Puzzle,
                          .folder = "screen\\screen_45_p1\\",
                          .outerElement = "SCREEN_45P1_State",
                          .innerElement = "Screen_45P1",
                          .sceneKey = 1451,
                          .musicTrack = 10,
                          .ambientTrack = 1,
                          .parentState = STATE_SCREEN_45,
                          .afterWinState = STATE_SCREEN_45,
                          .skipCallback = "s_45P1_skip",
                          .flyOutX = 450};

constexpr const char* kPencil45P1 = "inventory_CE_pencil";
constexpr int kCell45P1 = 60, kLeft = 151, kTop = 42;

// SaveState and LoadState both build their attribute names here, m_bInitField0 to m_bInitField8.
// With a changed name, rows in existing saves would not be found and LoadState would fall back to
// the patterns.
std::string RowName(int r)
{
    return "m_bInitField" + std::to_string(r);
}

} // namespace

// Indexed by level - 1, then row, then column. Level 1 has 32 of its 108 cells drawn in advance,
// which leaves 76 for the stroke.
const char* const TScreen_45P1::kPatterns[kLevels][kRows] = {
    {"000000000000", "0X000000XXX0", "0X0000000X00", "0X000XXX0000", "0X00XXXXX000", "0000XX00000X", "0000000XXX0X",
     "0000XXXX0000", "XXXXX0000000"},
    {"000000X00000", "000000X00000", "000000000000", "00000XXXXX00", "0000XXXXXX00", "0000XX000XX0", "000000000000",
     "000000000000", "0000XX000000"},
    {"00000XX00000", "00000X000000", "00000X000000", "0XXX0X00XX00", "0XXX000XXX00", "0X0000000XX0", "0X00X0000000",
     "0XXXX0000000", "00XXXX000000"},
};

TScreen_45P1::TScreen_45P1() : TPuzzleScene(kInfo45P1)
{
    SaveAnimation("use_pencil.xml", nullptr);
    SaveAnimation("win_level_1.xml", nullptr);
    SaveAnimation("win_level_2.xml", nullptr);
    // Of these animations only this one has an end handler: the solved state is set when it
    // finishes, not when the last cell is drawn.
    SaveAnimation("win_level_3.xml", [this] { OnWinLevel3End(); });
    SaveAnimation("mg_win.xml", nullptr);
    DealsIn(kPencil45P1, "Pencil");
}

// Accepts x from 152 to 870. For example 211 gives (211 - 151) / 60 = 1, and 870 gives 719 / 60 =
// 11, the last column.
int TScreen_45P1::ColumnFromX(int x)
{
    if (x < kLeft + 1 || x > 870)
        return -1;
    const int c = (x - kLeft) / kCell45P1;
    return c < kColumns ? c : -1;
}

// Accepts y from 43 to 581; the lowest accepted point gives 539 / 60 = 8, the last row.
int TScreen_45P1::RowFromY(int y)
{
    if (y < kTop + 1 || y > 581)
        return -1;
    const int r = (y - kTop) / kCell45P1;
    return r < kRows ? r : -1;
}

bool TScreen_45P1::ValidRow(const std::string& row)
{
    return row.size() == size_t(kColumns) && row.find_first_not_of("X0") == std::string::npos;
}

bool TScreen_45P1::IsBoardComplete() const
{
    // The size test matters for empty rows: they contain no character other than 'X' and would
    // otherwise pass as fully drawn.
    for (const std::string& row : m_strField)
        if (row.size() != size_t(kColumns) || row.find_first_not_of('X') != std::string::npos)
            return false;
    return true;
}

std::string TScreen_45P1::TaskText() const
{
    return LOC_GET_STRING("Renew the picture by drawing on ALL the cells. Click on a cell and drag cursor without "
                          "taking your hands - in one line. Already drawn cells are blocking your path, so be careful.");
}

// ---- entering and saving ----

void TScreen_45P1::RegisterObjects()
{
    AddTargetObject("Target_use_pencil", kCursorUse);
}

void TScreen_45P1::SaveState()
{
    TPuzzleScene::SaveState();
    if (TiXmlElement* inner = SavedRecord())
        for (int r = 0; r < kRows; ++r)
            inner->SetAttribute(RowName(r), m_bInitField[r]);
}

void TScreen_45P1::LoadState(bool flagsOnly)
{
    TPuzzleScene::LoadState(flagsOnly);
    TiXmlElement* inner = SavedRecord();
    if (!inner)
        return;
    // A save is outside input: a row that is not 12 cells of 'X' and '0' is the level's own.
    const int level = m_iCurState < 1 ? 1 : m_iCurState > kLevels ? kLevels : m_iCurState;
    // The clamp gives states without a pattern of their own a valid index: 0 falls back to level
    // 1, and 4 and 5 to level 3.
    for (int r = 0; r < kRows; ++r) {
        const char* text = inner->Attribute(RowName(r).c_str());
        m_bInitField[r] = text && ValidRow(text) ? std::string(text) : std::string(kPatterns[level - 1][r]);
    }
    // The cells drawn so far are not saved: the level starts again from its pattern.
    ResetLevel();
    // A flags-only load restores the data but leaves the cell widgets untouched.
    if (!flagsOnly)
        RefreshBoard();
}

// ---- the levels ----

void TScreen_45P1::StartNextLevel()
{
    // The first call comes from the pencil and opens play; later calls come from OnLevelComplete
    // and only advance the level.
    if (m_iCurState == 0) {
        Say(Line("How weird this painting sketch resembles the Katherines workshop..."));
        AddJournalTask("task_loc_45_CE_Painting_corresponding");
        m_iCurState = 1;
        BeginPlay();
    } else {
        ++m_iCurState;
    }
    // Only states 1 to 3 have a row set in kPatterns, so the index is guarded by IsPlayable.
    if (IsPlayable())
        for (int r = 0; r < kRows; ++r)
            m_bInitField[r] = kPatterns[m_iCurState - 1][r];
    ResetLevel();
    RefreshBoard();
}

void TScreen_45P1::ResetLevel()
{
    for (int r = 0; r < kRows; ++r)
        m_strField[r] = m_bInitField[r];
    // With both indices at -1 Drawing() is false, so after a restart the mouse draws nothing until
    // the next press inside the grid.
    m_iCurCol = m_iCurRow = -1;
}

void TScreen_45P1::OnLevelComplete()
{
    switch (m_iCurState) {
    case 1:
        PlaySavedAnimation("win_level_1");
        PlayRandomSuccess();
        Say(Line("A break abyss dissapeared on the painting, I wonder wheather it dissapeared in the "
                           "workshop?"));
        StartNextLevel();
        break;
    case 2:
        PlaySavedAnimation("win_level_2");
        PlayRandomSuccess();
        StartNextLevel();
        break;
    case 3:
        PlaySavedAnimation("win_level_3");
        Say(Line("Chainsow dissapeared too - there is nothing dangerous in the workshop now. But what is "
                           "that? Device with giant magnet?"));
        // State 4 is no longer playable, so neither a press nor UpdateScene can alter the board
        // while the win animation runs.
        m_iCurState = kLastLevelWon;
        PlayRandomSuccess();
        break;
    default:
        break;
    }
}

void TScreen_45P1::OnWinLevel3End()
{
    PlaySavedAnimation("mg_win");
    m_iCurState = kSolved;
    FinishPuzzle(); // back to the workshop 2 s later
}

void TScreen_45P1::OnSkip()
{
    // A skip passes over the first two levels, so their win animations are moved to their last
    // frame instead of being played.
    for (const char* shown : {"win_level_1.xml", "win_level_2.xml"})
        if (hxAnimation* a = ui::Animation(SceneFile(shown)))
            a->GoToEnd();
    RefreshBoard();
    OnSkipped();
    // Forcing state 3 makes OnLevelComplete take its last branch whatever level was being drawn,
    // so a skip ends through the same animation and handler as a real win.
    m_iCurState = kLevels;
    OnLevelComplete();
}

// ---- the stroke ----

bool TScreen_45P1::OnMouseDown(int x, int y, int button, int clicks)
{
    if (IsPlayable()) {
        // A press outside the grid stores -1 in at least one index, which makes Drawing() false.
        m_iCurCol = ColumnFromX(x);
        m_iCurRow = RowFromY(y);
        if (m_iCurCol >= 0 && m_iCurRow >= 0 && ValidRow(m_strField[m_iCurRow])) {
            m_strField[m_iCurRow][size_t(m_iCurCol)] = 'X';
            RefreshBoard();
        }
    }
    return TPuzzleScene::OnMouseDown(x, y, button, clicks);
}

void TScreen_45P1::UpdateScene()
{
    if (!Drawing())
        return;
    const int c = ColumnFromX(GetMouseX()), r = RowFromY(GetMouseY());
    if (c < 0 || r < 0 || !ValidRow(m_strField[r])) {
        // ResetLevel also clears the indices. The completeness test below then sees the pattern,
        // which still has free cells, and fails.
        ResetLevel();
    } else if (c != m_iCurCol || r != m_iCurRow) {
        // Reached only when the mouse has changed cells. Without that outer test the cell under
        // the resting mouse, already marked 'X', would restart the level at once.
        if (m_strField[r][size_t(c)] == 'X') {
            ResetLevel();
        } else {
            m_iCurCol = c;
            m_iCurRow = r;
            PlaySound("SE_s45p1_paint");
            m_strField[r][size_t(c)] = 'X';
        }
    }
    if (IsBoardComplete()) {
        OnLevelComplete();
        // The last level does not pass through ResetLevel, so the stroke is ended here for it.
        m_iCurCol = m_iCurRow = -1;
    }
    RefreshBoard();
}

void TScreen_45P1::UpdateSceneParticles()
{
    if (!IsPlayable())
        return;
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kColumns; ++c) {
            const bool drawn = size_t(c) < m_strField[r].size() && m_strField[r][size_t(c)] == 'X';
            // Cell widgets are named by number from 1 to 108, row by row: row 2, column 5 is 12 *
            // 2 + 5 + 1 = 30.
            SetWidgetProperty(std::to_string(kColumns * r + c + 1), "Color", drawn ? "0xFFffFFff" : "0");
        }
}

// ---- hot spots, hints and pending work ----

void TScreen_45P1::OnSpotClick(hxWidget*, const std::string& name)
{
    if (name == "Target_use_pencil") {
        const std::string carried = CarriedItem();
        if (carried.empty()) {
            Say(Line("This pencil image is so dim, maybe I could renew it with a coal pencil and see what "
                               "Katherine was drawing?"));
        } else if (carried == kPencil45P1) {
            PlaySound("SE_s45p1_use_pencil");
            // Moves the state from 0 to 1, which also ends the pencil's hint and its pending work.
            StartNextLevel();
            PlaySavedAnimation("use_pencil");
            ConsumeCarriedItem(kPencil45P1);
            RemoveTargetObject(name);
            RefreshBoard();
        }
    } else if (name == "BLOCKER") {
        Say(Line("An already drawn part of picture - it will block my way, so let's think our drawing path "
                           "ahead."));
    }
}

bool TScreen_45P1::MakeHint()
{
    if (HintAtPickableObject())
        return true;
    if (m_iCurState == 0 && HasItem(kPencil45P1))
        return HintToWidget("Target_use_pencil");
    HintNothingToDo();
    return false;
}

bool TScreen_45P1::HasOwnPendingActions()
{
    // State 4 still counts as pending because the puzzle is won only at state 5, set after the
    // last animation.
    return (m_iCurState == 0 && HasItem(kPencil45P1)) || (m_iCurState >= 1 && m_iCurState <= kLastLevelWon);
}

THiddenObjectGame* NewScreen_45P1()
{
    return new TScreen_45P1();
}
