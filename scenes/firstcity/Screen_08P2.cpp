// TScreen_08P2: the poster puzzle. An item is selected with one click and exchanged with the
// item of the same row on another poster with the next; items in their place take no clicks.
#include "scenes/firstcity/Screen_08P2.h"

#include "app/Widget.h"
#include "app/WidgetManager.h"
#include "game/GameAnim.h"
#include "game/GameApp.h"
#include "game/GameStates.h"
#include "game/ui/UiWidgets.h"
#include "localisation/LocTable.h"
#include "scenes/Scenes.h"
#include "scenes/firstcity/FirstCityScenes.h"
#include "sound/SoundEffects.h"

#include <tinyxml.h>

#include <utility>

namespace {

// Runs a puzzle of exchanging items between posters, row by row. m_sRow is the whole board: the
// character at poster - 1 in row - 1 is the letter shown there, while widget names and the
// selection count from 1. A click passes through ReadItem to Exchange, which edits the board, and
// UpdateSceneParticles then shows the one matching widget of the four at each place. Solving or
// skipping sets state 2 and offers the matches, and taking them leads back to the square.
const TSceneInfo kInfo08P2 = {.number = "08P2",
                          .stateId = STATE_SCREEN_08P2,
                          .kind = TSceneKind::Puzzle,
                          .folder = "screen\\Screen_08_p2\\",
                          .outerElement = "SCREEN_08P2_State",
                          .innerElement = "Screen_08P2",
                          .sceneKey = 1083,
                          .musicTrack = 6,
                          .ambientTrack = 1,
                          .parentState = STATE_SCREEN_08,
                          .afterWinState = STATE_SCREEN_08,
                          .skipCallback = "s_08P2_skip",
                          .skipTimeUnit = TSkipTimeUnit::WholeSeconds};

constexpr const char* kWin08P2 = "screen\\screen_08_p2\\WIN_08_p2.xml";
const char* const kRowNames[TScreen_08P2::kRows] = {"m_sRow0", "m_sRow1", "m_sRow2", "m_sRow3"};

std::string CharToString(char c)
{
    return std::string(1, c);
}

// Builds the name that ReadItem takes apart, so the two must keep the same layout.
std::string ItemWidget(int poster, int row, char letter)
{
    return "ITEM" + std::to_string(poster) + "_" + std::to_string(row) + "_" + CharToString(letter);
}

// Poster and row of an item widget's name ("ITEM3_2_B": 3, 2); false for any other name.
bool ReadItem(const std::string& name, int& poster, int& row)
{
    // Seven characters, as in "ITEM3_2", are the least that makes both digit positions readable. A
    // longer ending is ignored, so the name of a glow widget gives the same place as its item.
    if (name.size() < 7 || name.compare(0, 4, "ITEM") != 0)
        return false;
    // Both outputs are written before the range test, so after a false result they may hold
    // unusable numbers and the caller must not use them.
    poster = name[4] - '0';
    row = name[6] - '0';
    return poster >= 1 && poster <= TScreen_08P2::kPosters && row >= 1 && row <= TScreen_08P2::kRows;
}

} // namespace

// One string for each row, one letter for each poster: "BADC" puts B on poster 1, A on 2, D on 3
// and C on 4. Every row holds each letter once, so exchanges within the row can solve it, and no
// item starts in its place.
const char* const TScreen_08P2::kStartRows[kRows] = {"BADC", "BCDA", "BDAC", "CDAB"};

TScreen_08P2::TScreen_08P2() : TPuzzleScene(kInfo08P2)
{
    for (int r = 0; r < kRows; ++r)
        m_sRow[r] = kStartRows[r];
    SaveBool("m_bMatchesTaken", m_bMatchesTaken);
    SaveAnimationFile("WIN_08_p2", kWin08P2, true, nullptr);
    DealsIn("inventory_bonnet", "Bonnet");
}

bool TScreen_08P2::ValidRow(const std::string& row)
{
    // The length matters as much as the letters, since the drawing and Exchange index a row by
    // poster without a further check.
    if (row.size() != kPosters)
        return false;
    for (char c : row)
        if (c < 'A' || c > 'D')
            return false;
    return true;
}

bool TScreen_08P2::IsSolved() const
{
    for (const std::string& row : m_sRow)
        if (row != kSolvedRow)
            return false;
    return true;
}

// ---- entering and saving ----

void TScreen_08P2::RegisterObjects()
{
    // All four letters of every place are registered, because an exchange changes only which
    // widget is visible.
    for (int p = 1; p <= kPosters; ++p)
        for (int r = 1; r <= kRows; ++r)
            for (char l = 'A'; l <= 'D'; ++l)
                AddTargetObject(ItemWidget(p, r, l), kCursorArrow);
}

int TScreen_08P2::MusicTrack() const
{
    return FirstCityTurned() ? 7 : 6;
}

std::string TScreen_08P2::TaskText() const
{
    return LOC_GET_STRING("Items on this posters seem to get confused. Puzzle out correct items for each person. Click on item on one poster and than on the other one to exchange them. When item is in correct position it does not highlight.");
}

void TScreen_08P2::SaveState()
{
    // The base class saves first, then the rows are added to the record by hand. Without a record
    // they are not written.
    TPuzzleScene::SaveState();
    TiXmlElement* inner = SavedRecord();
    if (!inner)
        return;
    for (int r = 0; r < kRows; ++r)
        inner->SetAttribute(kRowNames[r], m_sRow[r]);
}

void TScreen_08P2::LoadState(bool flagsOnly)
{
    TPuzzleScene::LoadState(flagsOnly);
    TiXmlElement* inner = SavedRecord();
    if (!inner)
        return;
    // A save is outside input: a row that is not four letters A..D keeps the start board's.
    for (int r = 0; r < kRows; ++r) {
        // Attribute gives null when the row is absent from the record, and that row too falls back
        // to the start board.
        const char* text = inner->Attribute(kRowNames[r]);
        m_sRow[r] = text && ValidRow(text) ? std::string(text) : std::string(kStartRows[r]);
    }
    if (!flagsOnly)
        RefreshPosters();
}

// ---- the board ----

void TScreen_08P2::Exchange(int poster, int row)
{
    // Zero means nothing is selected, which works because real posters and rows count from 1.
    if (m_iSelectedPoster == 0 && m_iSelectedRow == 0) {
        m_iSelectedPoster = poster;
        m_iSelectedRow = row;
        return;
    }
    // A second click in another row exchanges nothing and just drops the selection. In row "BADC",
    // clicks on posters 1 and 2 give "ABDC"; clicking the same item twice swaps it with itself and
    // so deselects it.
    if (row == m_iSelectedRow) {
        std::string& letters = m_sRow[row - 1];
        std::swap(letters[size_t(m_iSelectedPoster - 1)], letters[size_t(poster - 1)]);
        if (IsSolved())
            SolvePuzzle();
    }
    m_iSelectedPoster = 0;
    m_iSelectedRow = 0;
}

void TScreen_08P2::SolvePuzzle()
{
    // Changes nothing after a winning exchange, but a skip arrives here with the board still
    // mixed.
    for (std::string& row : m_sRow)
        row = kSolvedRow;
    PlaySound("SE_x0_woosh2");
    GameAnim::Play(kWin08P2, nullptr, false);
    AddTargetObject("Target_matches", kCursorHand);
    RefreshCursorKind();
    GameApp* app = App();
    if (app && app->SoundEffects())
        app->SoundEffects()->PlayRandomSuccess();
    // Must come before MakeHint can point at the matches, as it tests for this state.
    m_iCurState = 2;
    if (app)
        app->InGameMenu().SetFinalAction("");
    RefreshPosters();
}

void TScreen_08P2::OnSkip()
{
    SolvePuzzle();
    RefreshPosters();
    OnSkipped();
}

void TScreen_08P2::UpdateSceneParticles()
{
    int hoverPoster = 0, hoverRow = 0;
    GameApp* app = App();
    if (Fw::WidgetManager* wm = app ? app->widgetManager : nullptr) {
        Fw::Widget* over = wm->GetWidgetAt(wm->lastMouseX, wm->lastMouseY, nullptr, nullptr);
        const std::string name = over ? over->GetName() : std::string();
        // Clears both numbers on failure, since ReadItem may have left partial values in them.
        if (name.find("ITEM") == std::string::npos || !ReadItem(name.substr(name.find("ITEM")), hoverPoster, hoverRow))
            hoverPoster = hoverRow = 0;
    }
    for (int p = 1; p <= kPosters; ++p)
        for (int r = 1; r <= kRows; ++r) {
            // For poster 2 in row "BADC" this is A, while B belongs there, so the item still takes
            // clicks.
            const char c = m_sRow[r - 1][size_t(p - 1)];
            const bool inPlace = c == char('A' + p - 1);
            for (char l = 'A'; l <= 'D'; ++l) {
                const std::string name = ItemWidget(p, r, l);
                hxWidget* w = ui::Find(name);
                if (!w)
                    continue;
                SetWidgetVisible(name, c == l);
                SetWidgetProperty(name, "IgnoreMouseClicks", inPlace ? "1" : "0");
                const bool selected = p == m_iSelectedPoster && r == m_iSelectedRow;
                // Once an item is selected, hovering lights up only its own row, the only one
                // where the next click can exchange.
                const bool hovered = p == hoverPoster && r == hoverRow && (m_iSelectedRow == 0 || m_iSelectedRow == r);
                // The glow is a separate widget and is set only where the layout has one.
                if (ui::Find(name + "_glow"))
                    SetWidgetVisible(name + "_glow", c == l && (selected || hovered));
            }
        }
}

// ---- the pointer and clicks ----

void TScreen_08P2::OnTargetObjectMouseEnter(hxCallbackArgs* args)
{
    // The hover glow is worked out from the pointer during a refresh, so entering and leaving an
    // item must each ask for one.
    RefreshPosters();
    TPuzzleScene::OnTargetObjectMouseEnter(args);
}

void TScreen_08P2::OnTargetObjectMouseLeave(hxCallbackArgs* args)
{
    RefreshPosters();
    TPuzzleScene::OnTargetObjectMouseLeave(args);
}

void TScreen_08P2::OnTargetObjectClick(hxWidget* widget)
{
    if (!widget)
        return;
    const std::string name = widget->GetName();
    if (ClickBack(name))
        return;
    if (name == "Target_matches") {
        m_bMatchesTaken = true;
        // The matches are added as a pickable object and picked in the same click; they must exist
        // before PickObject can name them.
        AddPickableObject("matches", "inventory_matches", LocGetInventory("Matches"), "Particle_matches", true,
                          false);
        PickObject("matches");
        RemoveTargetObject(name);
        StartReturn(STATE_SCREEN_08);
        RefreshPosters();
        return;
    }
    int poster = 0, row = 0;
    const size_t at = name.find("ITEM");
    // The item name is read from where "ITEM" begins, so a prefix before it does no harm.
    if (at != std::string::npos && ReadItem(name.substr(at), poster, row)) {
        Exchange(poster, row);
        RefreshPosters();
    }
}

bool TScreen_08P2::MakeHint()
{
    if (HintAtPickableObject())
        return true;
    // Only the matches are hinted at; while the board is unsolved the hint reports nothing to do.
    if (m_iCurState == 2 && !m_bMatchesTaken)
        return HintToWidget("Target_matches");
    HintNothingToDo();
    return false;
}

THiddenObjectGame* NewScreen_08P2()
{
    return new TScreen_08P2();
}
