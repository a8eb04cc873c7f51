// TScreen_43P1: the bead game. Whole cell records move when beads move, so a bead widget keeps its
// name for ever; beads that vanish wait in the pool until they drop in again at the top.
#include "scenes/bonus/Screen_43P1.h"

#include "game/GameApp.h"
#include "game/GameStates.h"
#include "game/ui/UiWidgets.h"
#include "localisation/LocTable.h"
#include "scenes/Scenes.h"
#include "studio/hxWidget.h"

#include <tinyxml.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <utility>

namespace {

// Plays a match-three board on which a block two cells wide and two high has to reach a goal cell.
// ClickBead exchanges two cells and starts a small state machine that UpdateScene advances through
// StepBoard: exchange, then back or vanish, then fall, until the board is idle. The cells hold the
// beads on the board, the pool those off it, and m_stateTime the moment from which the current
// movement is measured; the view is computed from these. Reaching the goal, or skipping, leads to
// OnSolved, and the end of the win animation hands out the picture piece.
const TSceneInfo kInfo43P1 = {.number = "43P1",
                          .stateId = STATE_SCREEN_43P1,
                          .kind = TSceneKind::Puzzle,
                          .folder = "screen\\screen_43_p1\\",
                          .outerElement = "SCREEN_43P1_State",
                          .innerElement = "Screen_43P1",
                          .sceneKey = 1431,
                          .musicTrack = 10,
                          .ambientTrack = 1,
                          .parentState = STATE_SCREEN_43,
                          .afterWinState = STATE_SCREEN_43,
                          .skipCallback = "s_43P1_skip",
                          .flyOutX = 430};

constexpr const char* kWinAnimation = "screen\\screen_43_p1\\p1_ani_win.xml";
// Has to equal what PieceItem(2) builds in scene 43, or the picture there would not accept the
// piece.
constexpr const char* kPiece = "inventory_CE_picture_piece2";
constexpr float kCell43P1 = 56.0f;

std::string CellAttribute(const char* field, int c, int r)
{
    // For example "m_iCell_wx" with column 3 and row 7 gives "m_iCell_wx_3_7". SaveState and
    // ReadBoard both build their keys here, so a changed format makes older saves unreadable.
    return std::string(field) + "_" + std::to_string(c) + "_" + std::to_string(r);
}

// A two-digit number of a bead name; -1 when the characters are no digits.
int TwoDigits(const std::string& s, size_t at)
{
    // The length is checked first so that both characters exist. The casts are needed because
    // isdigit is undefined for a negative char.
    if (at + 2 > s.size() || !std::isdigit(static_cast<unsigned char>(s[at])) ||
        !std::isdigit(static_cast<unsigned char>(s[at + 1])))
        return -1;
    return (s[at] - '0') * 10 + (s[at + 1] - '0');
}

float Clamp01(float v)
{
    return std::clamp(v, 0.0f, 1.0f);
}

void SetFloat43P1(const std::string& widget, const char* property, float value)
{
    if (hxWidget* w = ui::Find(widget))
        w->SetPropertyFloatByName(property, value, 0);
}

} // namespace

// A string is a row and a character a column, with A to D standing for colours 0 to 3. Row 0 of
// the board has no string, which is why SetUpBoard reads entry r - 1.
const char* const TScreen_43P1::kBoardTable[10] = {
    "ABCDABCDAB", "AABCDAACDA", "CDABCDACBD", "BCDABBDABC", "ACADABCDAB",
    "DABCDACBAD", "CADBCDABCD", "BCCABCDABC", "ABCABBCDAB", "DABCDABCDA",
};

TScreen_43P1::TScreen_43P1() : TPuzzleScene(kInfo43P1)
{
    // Gives the cells valid contents before a load: ReadBoard begins with the present cells and
    // keeps their values where an attribute is missing.
    SetUpBoard();
    // The board's cells and the block are written after the skip time by SaveState itself.
    SaveAnimation("p1_ani_win.xml", [this] { OnWinEnd(); });
    DealsIn("inventory_relief_part", "Relief Part");
}

std::string TScreen_43P1::BeadName(int wx, int wy)
{
    char name[16];
    // BeadName(3, 7) gives "t03_07". The two-digit padding fixes the length at six and the numbers
    // at positions 1 and 4, which OnSpotClick and ClickBead depend on.
    std::snprintf(name, sizeof name, "t%02d_%02d", wx, wy);
    return name;
}

void TScreen_43P1::SetUpBoard()
{
    for (TCell& cell : m_cells)
        cell = TCell();
    for (int c = 0; c < kColumns; ++c)
        for (int r = 1; r < kRows; ++r) {
            TCell& cell = Cell(c, r);
            cell.colour = kBoardTable[r - 1][c] - 'A';
            cell.name = BeadName(c + 1, r);
            // These two numbers are the bead's identity, counted from 1, not its place. They match
            // the cell only at the start and travel with the bead afterwards.
            cell.wx = c + 1;
            cell.wy = r;
        }
    // The block's position is its top left cell, so at the start it covers columns 0 and 1 in rows
    // 1 and 2.
    m_iBlockX = 0;
    m_iBlockY = 1;
    m_selC = m_selR = -1;
    std::fill(std::begin(m_match), std::end(m_match), 0);
    std::fill(std::begin(m_fallRow), std::end(m_fallRow), -1);
    m_boardState = kIdle;
    m_stateTime = 0.0f;
}

std::string TScreen_43P1::TaskText() const
{
    return LOC_GET_STRING("Drag and exchange color beads to make rows or lines of 3 or more elements of the same color "
                          "- they will disappear. The goal is to clear a way for picture piece so it will go to the "
                          "BOTTOM RIGHT corner so it could be taken out. Clear beads around it so it could move.");
}

// ---- entering and saving ----

void TScreen_43P1::RegisterObjects()
{
    // Spots belong to bead widgets, not to cells, so they need no new registration when beads
    // move; ClickBead looks up the cell.
    for (int r = 1; r <= 10; ++r)
        for (int c = 1; c <= 10; ++c)
            AddTargetObject(BeadName(c, r), kCursorArrow);
}

void TScreen_43P1::SaveState()
{
    TPuzzleScene::SaveState();
    TiXmlElement* inner = SavedRecord();
    if (!inner)
        return;
    // An exchange under way that makes no run is saved as gone back: the state is not saved, and
    // the board read would keep it.
    TCell board[kCells];
    std::copy(std::begin(m_cells), std::end(m_cells), std::begin(board));
    if (m_boardState == kExchange) {
        // FindMatches writes its flags into m_match, so they are cleared again. Only the copy is
        // swapped back, and the exchange on the live board goes on. The state kExchangeBack needs
        // no such care, because StepBoard has already restored the cells when it enters it.
        const bool run = FindMatches();
        std::fill(std::begin(m_match), std::end(m_match), 0);
        if (!run)
            std::swap(board[Index(m_aC, m_aR)], board[Index(m_bC, m_bR)]);
    }
    // The base wrote "version" and the skip time; the board and the block follow in that order.
    for (int c = 0; c < kColumns; ++c)
        for (int r = 0; r < kRows; ++r) {
            const TCell& cell = board[Index(c, r)];
            inner->SetAttribute(CellAttribute("m_iCell_color", c, r), cell.colour);
            inner->SetAttribute(CellAttribute("m_iCell_wname", c, r), cell.name);
            inner->SetAttribute(CellAttribute("m_iCell_wx", c, r), cell.wx);
            inner->SetAttribute(CellAttribute("m_iCell_wy", c, r), cell.wy);
        }
    inner->SetAttribute("m_iBlockX", m_iBlockX);
    inner->SetAttribute("m_iBlockY", m_iBlockY);
}

bool TScreen_43P1::ReadBoard(const TiXmlElement* inner)
{
    // Values are read and checked in a copy, and m_cells changes only after every cell has passed,
    // so a rejected save leaves no half-read board behind.
    TCell board[kCells];
    std::copy(std::begin(m_cells), std::end(m_cells), std::begin(board));
    std::set<std::string> seen;
    for (int c = 0; c < kColumns; ++c)
        for (int r = 0; r < kRows; ++r) {
            TCell& cell = board[Index(c, r)];
            inner->QueryIntAttribute(CellAttribute("m_iCell_color", c, r), &cell.colour);
            if (const char* name = inner->Attribute(CellAttribute("m_iCell_wname", c, r).c_str()))
                cell.name = name;
            inner->QueryIntAttribute(CellAttribute("m_iCell_wx", c, r), &cell.wx);
            inner->QueryIntAttribute(CellAttribute("m_iCell_wy", c, r), &cell.wy);
            // A save is outside input: an empty cell is empty through and through, a bead is one
            // of the hundred, named after its numbers, in one of the four colours, and only once.
            if (cell.colour == kEmpty || cell.name.empty()) {
                if (cell.colour != kEmpty || !cell.name.empty())
                    return false;
                // Clears numbers that an empty cell may have carried along in the save.
                cell = TCell();
                continue;
            }
            // A cell named "t03_07" passes with the numbers 3 and 7 but fails with 4 and 7. The
            // insert into the set fails for a name already seen, which catches a bead that appears
            // twice.
            if (r == 0 || cell.colour < 0 || cell.colour > 3 || cell.wx < 1 || cell.wx > 10 || cell.wy < 1 ||
                cell.wy > 10 || cell.name != BeadName(cell.wx, cell.wy) || !seen.insert(cell.name).second)
                return false;
        }
    std::copy(std::begin(board), std::end(board), std::begin(m_cells));
    return true;
}

void TScreen_43P1::LoadState(bool flagsOnly)
{
    TPuzzleScene::LoadState(flagsOnly);
    TiXmlElement* inner = SavedRecord();
    if (inner && !ReadBoard(inner)) {
        SetUpBoard(); // the start as a whole: the table and the block at home
    } else if (inner) {
        int x = m_iBlockX, y = m_iBlockY;
        inner->QueryIntAttribute("m_iBlockX", &x);
        inner->QueryIntAttribute("m_iBlockY", &y);
        // The block covers two columns and two rows of the board.
        const bool inside = x >= 0 && x <= kWinX && y >= 1 && y <= kWinY;
        // The pair is taken or dropped as a whole: if only y is out of range, x goes back to 0 as
        // well.
        m_iBlockX = inside ? x : 0;
        m_iBlockY = inside ? y : 1;
    }
    m_selC = m_selR = -1;
    std::fill(std::begin(m_match), std::end(m_match), 0);
    std::fill(std::begin(m_fallRow), std::end(m_fallRow), -1);
    // Zero makes the passed test in StepBoard true at once, so a board loaded with holes or a run
    // moves on at the first step.
    m_stateTime = 0.0f;
    // The pool is not saved: a board left while beads vanished or fell gets its beads back from
    // the widgets that lie on no cell, and the fall goes on; a run left standing vanishes.
    RebuildPool();
    // Holes are looked for first, since runs are to be judged on a full board and a finished fall
    // checks for them itself. When FindMatches is called it also leaves the flags that Vanish will
    // need.
    if (HasHoles())
        m_boardState = kFalling;
    else if (FindMatches())
        m_boardState = kVanishing;
    else
        m_boardState = kIdle;
    if (!flagsOnly)
        RefreshBoard();
}

bool TScreen_43P1::HasHoles() const
{
    for (int c = 0; c < kColumns; ++c)
        for (int r = 1; r < kRows; ++r)
            if (Cell(c, r).colour == kEmpty)
                return true;
    return false;
}

void TScreen_43P1::RebuildPool()
{
    std::set<std::string> onBoard;
    for (int c = 0; c < kColumns; ++c)
        for (int r = 1; r < kRows; ++r)
            if (!Cell(c, r).name.empty())
                onBoard.insert(Cell(c, r).name);
    m_pool.clear();
    // Counting down puts t01_01 at the back when it is off the board, and FallStep takes from the
    // back. The colour stays kEmpty until the bead drops in again.
    for (int wy = 10; wy >= 1; --wy)
        for (int wx = 10; wx >= 1; --wx) {
            const std::string name = BeadName(wx, wy);
            if (!onBoard.count(name))
                m_pool.push_back({kEmpty, name, wx, wy});
        }
}

void TScreen_43P1::ResetPuzzle()
{
    SetUpBoard();
    // SetUpBoard has put every bead back on the board. One left in the pool would be hidden by the
    // view although it lies on a cell.
    m_pool.clear();
    RefreshBoard();
}

// ---- clicks ----

void TScreen_43P1::OnSpotClick(hxWidget*, const std::string& name)
{
    if (name.size() == 6 && name[0] == 't')
        ClickBead(name);
}

void TScreen_43P1::ClickBead(const std::string& name)
{
    // Clicks count only on a resting board; otherwise a second exchange would overwrite the cells
    // and the time of the one under way.
    if (m_boardState != kIdle)
        return;
    const int wx = TwoDigits(name, 1), wy = TwoDigits(name, 4);
    if (wx < 0 || wy < 0)
        return;
    int clickedC = -1, clickedR = -1;
    // The search goes by the bead's own numbers, because it may have moved far from where it
    // began. The break leaves only the inner loop, so the outer condition stops the rest.
    for (int c = 0; c < kColumns && clickedC < 0; ++c)
        for (int r = 0; r < kRows; ++r)
            if (!Cell(c, r).name.empty() && Cell(c, r).wx == wx && Cell(c, r).wy == wy) {
                clickedC = c;
                clickedR = r;
                break;
            }
    if (clickedC < 0)
        return;
    if (clickedC == m_selC && clickedR == m_selR) {
        m_selC = m_selR = -1;
    } else if (m_selC < 0) {
        m_selC = clickedC;
        m_selR = clickedR;
    } else {
        // Only direct neighbours may change places: from (3, 4) to (3, 5) the sum is 1, while to
        // the diagonal (4, 5) it is 2. The selection is dropped in either case.
        if (std::abs(clickedC - m_selC) + std::abs(clickedR - m_selR) == 1) {
            // The cells change places immediately; a and b are remembered only so that
            // CellPosition can show the beads sliding there.
            std::swap(Cell(clickedC, clickedR), Cell(m_selC, m_selR));
            m_aC = clickedC;
            m_aR = clickedR;
            m_bC = m_selC;
            m_bR = m_selR;
            m_stateTime = GameNow();
            m_boardState = kExchange;
            StopSound("SE_s43p1_swap");
            PlaySound("SE_s43p1_swap");
        }
        m_selC = m_selR = -1;
    }
    RefreshBoard();
}

// ---- the board's rules ----

bool TScreen_43P1::UnderBlock(int c, int r) const
{
    return c >= m_iBlockX && c <= m_iBlockX + 1 && r >= m_iBlockY && r <= m_iBlockY + 1;
}

bool TScreen_43P1::FindMatches()
{
    std::fill(std::begin(m_match), std::end(m_match), 0);
    bool found = false;
    // One line of cells: a run of three or more equal colours is flagged; an empty cell ends a
    // run unflagged.
    auto scan = [&](int count, auto cellAt) {
        int start = 0;
        // The loop runs one past the last cell so that a run reaching the edge is closed too; the
        // i < count test comes first and keeps that cell from being read. For colours A A A B the
        // change at i = 3 gives 3 - 0 = 3, so cells 0 to 2 are flagged.
        for (int i = 1; i <= count; ++i) {
            const auto colourAt = [&](int k) {
                const auto [c, r] = cellAt(k);
                // A bead under the block does not lend its colour to a run. The block fills only
                // two cells of a line, so it cannot make a run of three by itself.
                return UnderBlock(c, r) ? kBlockColour : Cell(c, r).colour;
            };
            const int first = colourAt(start);
            if (i < count && colourAt(i) == first)
                continue;
            if (first != kEmpty && i - start >= 3) {
                for (int k = start; k < i; ++k) {
                    const auto [c, r] = cellAt(k);
                    m_match[Index(c, r)] = 1;
                }
                found = true;
            }
            start = i;
        }
    };
    // Cells are only flagged here, not emptied, so a bead at the crossing of a column run and a
    // row run counts for both.
    for (int c = 0; c < kColumns; ++c)
        scan(kRows, [c](int r) { return std::pair{c, r}; });
    for (int r = 0; r < kRows; ++r)
        scan(kColumns, [r](int c) { return std::pair{c, r}; });
    return found;
}

void TScreen_43P1::Vanish()
{
    for (int c = 0; c < kColumns; ++c)
        for (int r = kRows - 1; r >= 1; --r) {
            if (!m_match[Index(c, r)])
                continue;
            // The whole record goes to the pool before the cell is blanked, so the bead's name and
            // numbers are not lost and it can drop in again later.
            m_pool.push_back(Cell(c, r));
            Cell(c, r) = TCell();
        }
    // Both cells right of the block free: it moves right (beyond column 9 they always are).
    if (Cell(m_iBlockX + 2, m_iBlockY).colour == kEmpty && Cell(m_iBlockX + 2, m_iBlockY + 1).colour == kEmpty) {
        // The block moves one column at most in a single vanish, however many cells to its right
        // are free.
        PlaySound("SE_s43p1_block");
        m_iBlockX = std::min(m_iBlockX + 1, kWinX);
        if (m_iBlockX == kWinX && m_iBlockY == kWinY)
            OnSolved();
    }
}

bool TScreen_43P1::FallStep()
{
    // Every hole must find a bead to drop in: the pool holds exactly the beads off the board.
    int holes = 0;
    for (int c = 0; c < kColumns; ++c)
        for (int r = 1; r < kRows; ++r)
            holes += Cell(c, r).colour == kEmpty ? 1 : 0;
    // With too few beads in the pool some holes would stay open, so it is built anew from the
    // widgets that lie on no cell.
    if (int(m_pool.size()) < holes)
        RebuildPool();

    bool fell = false;
    for (int c = 0; c < kColumns; ++c) {
        m_fallRow[c] = -1;
        // Searches from the bottom up, so it finds the lowest hole of the column; -1 stays when
        // there is none.
        for (int r = kRows - 1; r >= 1; --r)
            if (Cell(c, r).colour == kEmpty) {
                m_fallRow[c] = r;
                break;
            }
        const int a = m_fallRow[c];
        if (a < 0)
            continue;
        // The part above the lowest hole moves down one row, other holes included, and row 1 is
        // refilled further down. With holes in rows 4 and 5, rows 1 to 4 go to 2 to 5; the upper
        // hole is now in row 5 and is closed by the next step.
        for (int r = a; r > 1; --r)
            Cell(c, r) = Cell(c, r - 1);
        Cell(c, 1) = TCell();
        if (a > 1)
            fell = true;
    }
    // The block sinks one row only if both of its columns have their lowest hole below its top
    // row. With the block at row 1 and holes at row 5 in both columns it goes to row 2; with a
    // hole in just one of them it stays.
    const int fx = m_fallRow[m_iBlockX], fx1 = m_fallRow[m_iBlockX + 1];
    if (fx >= 0 && fx1 >= 0 && fx > m_iBlockY && fx1 > m_iBlockY) {
        PlaySound("SE_s43p1_block");
        m_iBlockY = std::min(m_iBlockY + 1, kWinY);
        if (m_iBlockX == kWinX && m_iBlockY == kWinY)
            OnSolved();
    }
    for (int c = 0; c < kColumns; ++c) {
        const int a = m_fallRow[c];
        // Never taken from an empty pool: the hole then stays and no longer counts as a fall.
        if (a < 0 || m_pool.empty())
            continue;
        TCell bead = m_pool.back();
        m_pool.pop_back();
        int colour = std::rand() % 4;
        // Draws again until the colour differs from the cell at a - 1. For a of 1 or 2 that would
        // be row 0 or the row 1 just emptied, so the first draw stands.
        while (a > 2 && colour == Cell(c, a - 1).colour)
            colour = std::rand() % 4;
        bead.colour = colour;
        Cell(c, 1) = bead;
        fell = true;
    }
    // The flags describe positions, and the beads have moved. The fall rows are kept, because
    // CellPosition needs them to draw the fall.
    std::fill(std::begin(m_match), std::end(m_match), 0);
    return fell;
}

void TScreen_43P1::StepBoard(float now)
{
    // A time of zero means there is nothing to wait for, so the step is taken at once.
    const auto passed = [&](float seconds) { return m_stateTime == 0.0f || now - m_stateTime >= seconds; };
    switch (m_boardState) {
    case kExchange:
        if (passed(kExchangeSeconds)) {
            m_stateTime = now;
            if (FindMatches()) {
                m_boardState = kVanishing;
                PlaySound("SE_s43p1_eliminate");
            } else {
                StopSound("SE_s43p1_swap");
                PlaySound("SE_s43p1_swap");
                m_boardState = kExchangeBack;
                // The cells are restored at the start of the way back, and kExchangeBack only
                // gives the slide time to be seen.
                std::swap(Cell(m_aC, m_aR), Cell(m_bC, m_bR));
                std::swap(m_aC, m_bC);
                std::swap(m_aR, m_bR);
            }
        }
        break;
    case kExchangeBack:
        if (passed(kExchangeSeconds)) {
            m_stateTime = 0.0f;
            m_boardState = kIdle;
        }
        break;
    case kVanishing:
        if (passed(kVanishSeconds)) {
            m_stateTime = now;
            m_boardState = kFalling;
            // Vanish has to come before FallStep: it checks for free cells beside the block, and
            // the fall would fill them.
            Vanish();
            FallStep();
        }
        break;
    case kFalling:
        if (passed(kFallSeconds)) {
            m_stateTime = now + kFallSeconds;
            RefreshBoard();
            // The fall repeats until a step moves nothing and drops nothing in. Only then are new
            // runs looked for, so one exchange can set off a chain of vanishing and falling before
            // the board rests.
            if (FallStep()) {
                m_boardState = kFalling;
                m_stateTime = now;
            } else if (FindMatches()) {
                m_stateTime = now;
                m_boardState = kVanishing;
                PlaySound("SE_s43p1_eliminate");
            } else {
                m_boardState = kIdle;
                m_stateTime = 0.0f;
            }
        }
        break;
    default:
        return;
    }
    // Redraws at each step while something moves, since positions and sizes depend on the time
    // passed. An idle board returns above without it.
    RefreshBoard();
}

void TScreen_43P1::UpdateScene()
{
    StepBoard(GameNow());
}

// ---- the win ----

void TScreen_43P1::OnSkip()
{
    RefreshBoard();
    OnSkipped();
    // Skipping joins the normal win path without moving the block, so the player gets the piece
    // through OnWinEnd just the same.
    OnSolved();
}

void TScreen_43P1::OnSolved()
{
    // Vanish and FallStep run in the same step and may both report the goal, and a skip can come
    // on top; the guard keeps the win from starting again.
    if (IsAnimationPlaying(kWinAnimation) || m_iCurState == kSolved)
        return;
    PlaySavedAnimation("p1_ani_win");
    FinishPuzzle(false); // the return starts when the piece is taken
}

void TScreen_43P1::OnWinEnd()
{
    AddPickableObject("p1_linen_f", kPiece, LocGetInventory("Picture Piece"), "", true, false);
    // The piece is picked up as soon as it is added, so no click is needed before the return to
    // scene 43 begins.
    PickObject("p1_linen_f");
    StartReturn(STATE_SCREEN_43);
    m_iCurState = kSolved;
}

// ---- the view ----

void TScreen_43P1::CellPosition(int c, int r, float now, float& left, float& top) const
{
    // The resting place: column 0, row 1 lies at 233, 30, and each further cell is 56 away.
    left = kCell43P1 * float(c) + 233.0f;
    top = kCell43P1 * float(r) - 26.0f;
    if (m_boardState == kExchange || m_boardState == kExchangeBack) {
        // The factor 5 makes the slide last a fifth of a second. Halfway from column 3 to column 4
        // the left edge is 3.5 * 56 + 233 = 429, midway between 401 and 457.
        const float t = m_stateTime == 0.0f ? 1.0f : Clamp01((now - m_stateTime) * 5.0f);
        int fromC = c, fromR = r;
        if (c == m_aC && r == m_aR) {
            fromC = m_bC;
            fromR = m_bR;
        } else if (c == m_bC && r == m_bR) {
            fromC = m_aC;
            fromR = m_aR;
        } else {
            return;
        }
        left = (float(fromC) * (1.0f - t) + float(c) * t) * kCell43P1 + 233.0f;
        top = (float(fromR) * (1.0f - t) + float(r) * t - 1.0f) * kCell43P1 + 30.0f;
    } else if (m_boardState == kFalling && c >= 0 && c < kColumns && r <= m_fallRow[c]) {
        // Cells down to the fall row start one row higher and arrive after a twentieth of a
        // second: row 3 goes from 86 to its resting 142. Cells below the fall row have not moved
        // and keep their place.
        const float f = Clamp01((now - m_stateTime) * 20.0f);
        top = (float(r) - 2.0f + f) * kCell43P1 + 30.0f;
    }
}

void TScreen_43P1::UpdateSceneParticles()
{
    static const char* const kImages[] = {"screen\\screen_43_p1\\p1_blue", "screen\\screen_43_p1\\p1_green",
                                          "screen\\screen_43_p1\\p1_yellow", "screen\\screen_43_p1\\p1_red"};
    const float now = GameNow();
    for (int c = 0; c < kColumns; ++c)
        for (int r = 1; r < kRows; ++r) {
            const TCell& cell = Cell(c, r);
            if (cell.name.empty())
                continue;
            float left = 0, top = 0;
            CellPosition(c, r, now, left, top);
            SetFloat43P1(cell.name, "Left", left);
            SetFloat43P1(cell.name, "Top", top);
            float scale = 1.0f;
            // Flagged beads shrink to nothing within a tenth of a second; the others keep full
            // size.
            if (m_boardState == kVanishing && m_match[Index(c, r)])
                scale = m_stateTime == 0.0f ? 0.0f : Clamp01(1.0f - (now - m_stateTime) * 10.0f);
            SetFloat43P1(cell.name, "Scale", scale);
            // Colours 0 to 2 have their own image and any other value takes the last, so the index
            // stays within the table. The plain image marks the selected bead, "_c" the rest.
            std::string image = kImages[cell.colour >= 0 && cell.colour < 3 ? cell.colour : 3];
            if (c != m_selC || r != m_selR)
                image += "_c";
            SetWidgetProperty(cell.name, "Image", image);
            SetWidgetVisible(cell.name, true);
        }
    // Widgets keep their last place, so a bead waiting in the pool has to be hidden or it would
    // still show on the board.
    for (const TCell& bead : m_pool)
        SetWidgetVisible(bead.name, false);
    // The same formula as a resting cell, without the time: the block jumps from cell to cell and
    // does not slide.
    SetFloat43P1("p1_linen", "Left", kCell43P1 * float(m_iBlockX) + 233.0f);
    SetFloat43P1("p1_linen", "Top", kCell43P1 * float(m_iBlockY) - 26.0f);
}

THiddenObjectGame* NewScreen_43P1()
{
    return new TScreen_43P1();
}
