// TScreen_17P1: the rotating tiles. State 0 waits for the pattern chains, 1 is the board in
// play (the HUD's skip charges), 2 solved with the bird statuette lying, 3 the statuette taken
// and the return to the cellar due.
#include "scenes/lodge/Screen_17P1.h"

#include "platform/StringCase.h"
#include "game/GameAnim.h"
#include "game/GameApp.h"
#include "game/GameStates.h"
#include "game/ui/UiWidgets.h"
#include "localisation/LocTable.h"
#include "scenes/Scenes.h"
#include "studio/hxManager.h"
#include "studio/hxWidget.h"

#include <tinyxml.h>

#include <cctype>
#include <cstdio>

namespace {

// Runs a sixteen by sixteen board of tiles, each turned by clicks through three positions until
// every link point meets one of a neighbour. A tile's kind is read from its widget's image, while
// its position code is kept in the saved record. Using the pattern chains starts play; a click
// then advances one code and tests the whole board, and a skip writes a stored solution instead.
// Both ways end in OnPuzzleSolved, which lays out the statuette, and picking that up starts the
// return to the cellar.
const TSceneInfo kInfo17P1 = {.number = "17P1",
                          .stateId = STATE_SCREEN_17P1,
                          .kind = TSceneKind::Puzzle,
                          .folder = "screen\\Screen_17_p1\\",
                          .outerElement = "SCREEN_17P1_State",
                          .innerElement = "Screen_17P1",
                          .sceneKey = 1171,
                          .musicTrack = 10,
                          .ambientTrack = 1,
                          .parentState = STATE_SCREEN_17,
                          .afterWinState = STATE_SCREEN_17,
                          .skipCallback = "s_17P1_skip",
                          .skipTimeUnit = TSkipTimeUnit::WholeSeconds};

// The board's area on the screen and the size of a cell.
constexpr int kBoardLeft17P1 = 209, kBoardRight = 807, kBoardTop17P1 = 90, kBoardBottom = 578;
// Sixteen cells cover 592 by 480 pixels of an area 598 by 488, and CellFromPoint gives the
// remaining strip to the last column and row.
constexpr int kCellWidth17P1 = 37, kCellHeight17P1 = 30;

// The solved codes of each column, top row first.
constexpr const char* kSolution[TTileBoard::kSize] = {
    "0100001000110011", "0101100210001000", "0200021002000000", "1002120000000002",
    "0000000000000000", "0000200210000001", "0010010012210200", "2002200110000002",
    "0010010002000100", "1102200000000000", "0220012001101212", "1000210021021000",
    "0010010001000220", "0002200120011001", "0010010001000200", "2002200220020002"};

// A cell's widget, or null: a cell without a widget has no tile, so its absence is no fault.
hxWidget* CellWidgetIfAny(int r, int c)
{
    // Without a manager the answer is null as well, so callers need only one check.
    hxManager* m = hxManager::Get();
    return m ? m->FindWidgetIfAny(TScreen_17P1::CellWidget(r, c)) : nullptr;
}

} // namespace

// ---- the board ----

TTileBoard::TTileBoard()
{
    // '0' marks an empty cell, which has no links; the board stays empty until ReadTileKinds fills
    // it.
    for (auto& row : kind)
        for (char& k : row)
            k = '0';
}

// Gives the points a tile's lines reach, as x and y from the cell's centre, with x growing
// rightwards and y upwards. Lower-case kinds are the upper-case ones mirrored top to bottom. An
// 'A' tile goes from {0, -1} at code 0 to {1, 1} at 1 and {-1, 1} at 2.
std::vector<TTileBoard::TPoint> TTileBoard::GetTileLinks(char kind, int code)
{
    const int o = code == 0 ? 0 : (code == 1 ? 1 : 2);
    switch (kind) {
    case 'A':
        return {o == 0 ? TPoint{0, -1} : (o == 1 ? TPoint{1, 1} : TPoint{-1, 1})};
    case 'B':
        // A 'B' tile reaches two of its three points, and the code picks the one left out: the
        // bottom point at 0, the upper left at 1, the upper right at 2.
        if (o == 0)
            return {{-1, 1}, {1, 1}};
        return o == 1 ? std::vector<TPoint>{{0, -1}, {1, 1}} : std::vector<TPoint>{{0, -1}, {-1, 1}};
    case 'C':
        // 'C' and 'D', like 'c' and 'd', reach all three points at any code, so turning them never
        // affects whether the board is solved.
        return {{-1, 1}, {1, 1}, {0, -1}};
    case 'D':
        return {{0, -1}, {-1, 1}, {1, 1}};
    case 'a':
        return {o == 0 ? TPoint{0, 1} : (o == 1 ? TPoint{1, -1} : TPoint{-1, -1})};
    case 'b':
        if (o == 0)
            return {{-1, -1}, {1, -1}};
        return o == 1 ? std::vector<TPoint>{{0, 1}, {1, -1}} : std::vector<TPoint>{{0, 1}, {-1, -1}};
    case 'c':
    case 'd':
        return {{0, 1}, {-1, -1}, {1, -1}};
    default:
        return {};
    }
}

bool TTileBoard::IsLinked(int r, int c, int x, int y) const
{
    // Cells off the board link to nothing, so IsSolved can probe around an edge cell without
    // checking its bounds, and a line pointing off the board finds no partner there.
    if (r < 0 || r >= kSize || c < 0 || c >= kSize)
        return false;
    for (const TPoint& p : GetTileLinks(kind[r][c], Code(r, c)))
        if (p.first == x && p.second == y)
            return true;
    return false;
}

// Tests the links themselves and never compares with kSolution, so any arrangement that joins
// every point wins. A board without tiles counts as solved.
bool TTileBoard::IsSolved() const
{
    for (int r = 0; r < kSize; ++r) {
        for (int c = 0; c < kSize; ++c) {
            if (kind[r][c] == '0')
                continue;
            for (const TPoint& p : GetTileLinks(kind[r][c], Code(r, c))) {
                bool matched = false;
                for (int dc = -1; dc <= 1 && !matched; ++dc)
                    for (int dr = -1; dr <= 1 && !matched; ++dr)
                        matched = (dr != 0 || dc != 0) && IsLinked(r + dr, c + dc, p.first - 2 * dc, p.second + 2 * dr);
                if (!matched)
                    return false;
            }
        }
    }
    return true;
}

int TTileBoard::NextCode(int code)
{
    // The added 3 and second remainder keep the result in 0..2 even for a negative code: 2 gives
    // 0, and -5 gives -4 % 3 = -1, then 2.
    return ((code + 1) % 3 + 3) % 3;
}

char TTileBoard::KindFromImage(const std::string& image)
{
    // The kind sits in characters 20 and 21 of the image text, so anything shorter, an empty text
    // included, is read as no tile.
    if (image.size() < 22)
        return '0';
    const std::string lower = StringToLower(image.substr(20, 2));
    // A leading '1' keeps the letter in lower case, and any other character turns it to upper case
    // by the ASCII distance of 32: "1b" gives 'b', "2b" gives 'B'. This relies on the second
    // character being a letter.
    return lower[0] == '1' ? lower[1] : char(lower[1] - 32);
}

bool TTileBoard::CellFromPoint(int x, int y, int& r, int& c)
{
    // The edges belong to the board. A point outside returns false and leaves r and c untouched.
    if (x < kBoardLeft17P1 || x > kBoardRight || y < kBoardTop17P1 || y > kBoardBottom)
        return false;
    c = (x - kBoardLeft17P1) / kCellWidth17P1;
    r = (y - kBoardTop17P1) / kCellHeight17P1;
    // At x = 807 the division gives 598 / 37 = 16, one past the last column, and is brought back
    // to 15; the row needs the same at y = 570 and below on the screen.
    c = c > kSize - 1 ? kSize - 1 : c;
    r = r > kSize - 1 ? kSize - 1 : r;
    return true;
}

std::string TTileBoard::CodeText() const
{
    std::string text(kCells, '0');
    // A code a save brought outside 0..2 links as 2 and is written so.
    for (int i = 0; i < kCells; ++i)
        text[size_t(i)] = char('0' + (code[i] >= 0 && code[i] <= 2 ? code[i] : 2));
    return text;
}

void TTileBoard::ReadCodeText(const std::string& text)
{
    // A short text changes only the cells it covers and a long one is cut at the board's size.
    // Digits are not range-checked here; GetTileLinks, NextCode and CodeText each cope with a
    // stray code.
    const size_t n = text.size() < size_t(kCells) ? text.size() : size_t(kCells);
    for (size_t i = 0; i < n; ++i)
        code[i] = text[i] - '0';
}

void TTileBoard::SetSolution()
{
    // kSolution is stored by column, hence the swapped indices: its first string has '1' as second
    // character, so row 1 of column 0 gets code 1.
    for (int c = 0; c < kSize; ++c)
        for (int r = 0; r < kSize; ++r)
            Code(r, c) = kSolution[c][r] - '0';
}

// ---- the scene ----

TScreen_17P1::TScreen_17P1() : TPuzzleScene(kInfo17P1)
{
    SaveBool("m_bPatternChainsUsed", m_bPatternChainsUsed);
    // m_iCellCode follows as the record's last attribute (SaveState).
    SaveAnimationFile("use_pattern_chains", "screen\\Screen_17_p1\\use_pattern_chains.xml", true, nullptr);
    SaveAnimationFile("WIN_17_p1", "screen\\Screen_17_p1\\WIN_17_p1.xml", true, nullptr);
    DealsIn(kPatternChains, "Pattern Chains");
}

std::string TScreen_17P1::CellWidget(int r, int c)
{
    char name[16];
    // Row comes first and both numbers take two digits, so row 3, column 11 is "03_11". The
    // widgets in the scene have to follow this pattern to be found.
    std::snprintf(name, sizeof name, "%02d_%02d", r, c);
    return name;
}

std::string TScreen_17P1::TaskText() const
{
    return LOC_GET_STRING("Rotate all the puzzles to complete a pattern. So all dots are connected with lines.");
}

void TScreen_17P1::RegisterObjects()
{
    // Only the chains' target is registered here; the board's own "Target_click" is added by
    // StartPuzzle.
    AddTargetObject("Target_use_pattern_chains", kCursorUse);
}

void TScreen_17P1::RestoreScene()
{
    // Tile kinds are not part of the saved record, so they are read from the widgets again.
    ReadTileKinds();
}

void TScreen_17P1::ReadTileKinds()
{
    for (int r = 0; r < TTileBoard::kSize; ++r) {
        for (int c = 0; c < TTileBoard::kSize; ++c) {
            hxWidget* w = CellWidgetIfAny(r, c);
            std::string image;
            if (w)
                w->GetPropertyTextByName("Image", image);
            m_board.kind[r][c] = w ? TTileBoard::KindFromImage(image) : '0';
        }
    }
}

void TScreen_17P1::SaveState()
{
    // The base class saves first, so that the code text is then added to the record it leaves.
    // Without a record only the member is refreshed.
    TPuzzleScene::SaveState();
    m_iCellCode = m_board.CodeText();
    if (TiXmlElement* record = SavedRecord())
        record->SetAttribute("m_iCellCode", m_iCellCode.c_str());
}

void TScreen_17P1::LoadState(bool flagsOnly)
{
    TPuzzleScene::LoadState(flagsOnly);
    const TiXmlElement* record = SavedRecord();
    const char* text = record ? record->Attribute("m_iCellCode") : nullptr;
    // A record without the attribute leaves the codes as they were.
    if (!text)
        return;
    m_iCellCode = text;
    m_board.ReadCodeText(m_iCellCode);
    // With flagsOnly the codes are still read, but the visual update is skipped.
    if (!flagsOnly)
        UpdateParticles();
}

// ---- the frame ----

void TScreen_17P1::UpdateScene()
{
    if (m_iCurState != 1)
        return;
    hxManager* m = hxManager::Get();
    // The former cell turns white before the one under the mouse is coloured; in the other order a
    // mouse resting on one cell would lose its highlight.
    if (!m_lastHighlighted.empty() && m && m->FindWidgetIfAny(m_lastHighlighted))
        SetWidgetProperty(m_lastHighlighted, "Color", "0xFFFFFFFF");
    int r = 0, c = 0;
    if (TTileBoard::CellFromPoint(GetMouseX(), GetMouseY(), r, c) && CellWidgetIfAny(r, c)) {
        m_lastHighlighted = CellWidget(r, c);
        SetWidgetProperty(m_lastHighlighted, "Color", "0xFFFF0000");
    }
}

void TScreen_17P1::UpdateSceneParticles()
{
    ShowActionSparkle("Particle_use_pattern_chains", !m_bPatternChainsUsed);
    for (int r = 0; r < TTileBoard::kSize; ++r)
        for (int c = 0; c < TTileBoard::kSize; ++c)
            if (hxWidget* cell = CellWidgetIfAny(r, c))
                cell->SetPropertyTextByName("TileAnimFrameIndex", std::to_string(m_board.Code(r, c)), 0);
}

// ---- hot spots ----

void TScreen_17P1::OnTargetObjectClick(hxWidget* widget)
{
    if (!widget)
        return;
    const std::string name = widget->GetName();
    if (ClickBack(name))
        return;
    if (name == "Target_use_pattern_chains") {
        const std::string carried = CarriedItem();
        if (carried.empty()) {
            // An empty hand gets the remark and the chains start the puzzle; any other carried
            // item does nothing.
            Say(Line("Ouch, this pattern seems missing part of its' chains."));
        } else if (carried == kPatternChains) {
            PlaySavedAnimation("use_pattern_chains");
            m_bPatternChainsUsed = true;
            ConsumeCarriedItem(kPatternChains);
            RemoveTargetObject(name);
            StartPuzzle();
            UpdateParticles();
        }
    } else if (name == "Target_click") {
        int r = 0, c = 0;
        // Turns the cell under the mouse one step. An empty cell's code moves too, but without
        // links it can't influence the result.
        if (TTileBoard::CellFromPoint(GetMouseX(), GetMouseY(), r, c))
            m_board.Code(r, c) = TTileBoard::NextCode(m_board.Code(r, c));
        if (m_board.IsSolved()) {
            // The target goes before the win is handled, so later clicks can't turn the finished
            // board or win a second time.
            RemoveTargetObject("Target_click");
            OnPuzzleSolved();
        }
        UpdateParticles();
    }
}

void TScreen_17P1::StartPuzzle()
{
    // State 1 is what UpdateScene and OnSkip look for before they act.
    m_iCurState = 1;
    BeginPlay();
    AddTargetObject("Target_click", kCursorArrow);
}

// Shared ending of a played win and a skip; both callers have already removed "Target_click".
void TScreen_17P1::OnPuzzleSolved()
{
    PlaySavedAnimation("WIN_17_p1");
    AddPickableObject("bird_statuette", "inventory_bird_statuette", LocGetInventory("Bird Statuette"),
                      "Particle_bird_statuette", true, false);
    // State 2 also meets the condition in TScreen_17H1::SecondListWhen, opening the second
    // hidden-object list before the statuette is picked up.
    m_iCurState = 2;
    FinishPuzzle(false);
    UpdateParticles();
}

void TScreen_17P1::OnSkip()
{
    // A skip that comes when the board is no longer in play changes nothing.
    if (m_iCurState != 1)
        return;
    // The solution is written and drawn without asking IsSolved. OnPuzzleSolved then moves the
    // state to 2, so a repeated skip stops at the check above.
    m_board.SetSolution();
    UpdateParticles();
    RemoveTargetObject("Target_click");
    OnPuzzleSolved();
    OnSkipped();
}

void TScreen_17P1::OnPickableObjectPicked(hxWidget* widget, TPickableObject& object)
{
    if (object.widgetName == "bird_statuette") {
        // State 3 ends this scene's pending work. The base handler below still runs for this
        // object as for any other.
        m_iCurState = 3;
        StartReturn(STATE_SCREEN_17);
        UpdateParticles();
    }
    TPuzzleScene::OnPickableObjectPicked(widget, object);
}

// ---- hints and pending work ----

bool TScreen_17P1::MakeHint()
{
    // Something lying ready to be picked up takes precedence over the chains. While the board is
    // in play no tile is pointed out, and the hint ends as nothing to do.
    if (HintAtPickableObject())
        return true;
    if (!m_bPatternChainsUsed && HasItem(kPatternChains))
        return HintToWidget("Target_use_pattern_chains");
    HintNothingToDo();
    return false;
}

bool TScreen_17P1::HasOwnPendingActions()
{
    // Work is pending when the chains are held but unused, when the board is in play, or when the
    // statuette lies waiting. State 0 without the chains is not pending, as the player can do
    // nothing here yet.
    return (!m_bPatternChainsUsed && HasItem(kPatternChains)) || m_iCurState == 1 || m_iCurState == 2;
}

THiddenObjectGame* NewScreen_17P1()
{
    return new TScreen_17P1();
}
