// TScreen_52P1: the code machine. The file opens the cover, the red, green and blue pieces make
// it run; every load, a reset and a lost tenth try put the wheels back at the start digits.
#include "scenes/bonus/Screen_52P1.h"

#include "game/GameStates.h"
#include "localisation/LocTable.h"
#include "scenes/Scenes.h"

#include <algorithm>

namespace {

// The hub is both the parent and the state named for after the win.
const TSceneInfo kInfo52P1 = {.number = "52P1",
                          .stateId = STATE_SCREEN_52P1,
                          .kind = TSceneKind::Puzzle,
                          .folder = "screen\\screen_52_p1\\",
                          .outerElement = "SCREEN_52P1_State",
                          .innerElement = "Screen_52P1",
                          .sceneKey = 1521,
                          .musicTrack = 10,
                          .ambientTrack = 1,
                          .parentState = STATE_SCREEN_52,
                          .afterWinState = STATE_SCREEN_52,
                          .skipCallback = "s_52P1_skip",
                          .flyOutX = 520};

constexpr const char* kFile = "inventory_CE_file";
constexpr const char* kRedPiece = "inventory_CE_red_puzzle";
constexpr const char* kGreenPiece = "inventory_CE_green_puzzle";
constexpr const char* kBluePiece = "inventory_CE_blue_puzzle";
// RegisterObjects and UpdateSceneParticles build the spot names from this prefix and WheelOf takes
// them apart again, so all three follow a change here. The digit pictures have a prefix of their
// own, numbers_.
constexpr const char* kWheelSpot52P1 = "Target_numbers_";

// The wheel of a wheel spot's name: exactly one digit 1..4 after the prefix, else 0.
int WheelOf(const std::string& name)
{
    const std::string prefix = kWheelSpot52P1;
    // The length is tested first, so name.back() below never meets an empty string.
    // Target_numbers_3 gives 3; Target_numbers_12 is one character too long and gives 0;
    // Target_numbers_9 passes here but fails the range check.
    if (name.size() != prefix.size() + 1 || name.compare(0, prefix.size(), prefix) != 0)
        return 0;
    const int k = name.back() - '0';
    return k >= 1 && k <= TScreen_52P1::kWheels ? k : 0;
}

} // namespace

TScreen_52P1::TScreen_52P1() : TPuzzleScene(kInfo52P1)
{
    SaveBool("m_bFileUsed", m_bFileUsed);
    SaveBool("m_bRedPuzzleUsed", m_bRedPuzzleUsed);
    SaveBool("m_bGreenPuzzleUsed", m_bGreenPuzzleUsed);
    SaveBool("m_bBluePuzzleUsed", m_bBluePuzzleUsed);
    // Try sets the counter back as soon as it reaches kMaxTries, so it stays inside this range.
    SaveInt("m_iTriesCnt", m_iTriesCnt, 0, kMaxTries);
    for (const char* anim :
         {"use_file.xml", "use_red_puzzle.xml", "use_green_puzzle.xml", "use_blue_puzzle.xml", "mg_start.xml", "mg_win.xml"})
        SaveAnimation(anim, nullptr);
    DealsIn(kFile, "File");
    DealsIn(kRedPiece, "Red Puzzle");
    DealsIn(kGreenPiece, "Green Puzzle");
    DealsIn(kBluePiece, "Blue Puzzle");
    ResetCode();
}

std::string TScreen_52P1::TaskText() const
{
    return LOC_GET_STRING("Crack the code for this machine. All digits are different. After each try machine prints "
                          "which puzzles are on correct positions (B) and total number of correct puzzles on playfield "
                          "(A). Remember - you have a limited number of tries till code will reset.");
}

// ---- entering and loading ----

void TScreen_52P1::RegisterObjects()
{
    // The spot for the coloured pieces is not registered here: OnSpotClick adds Target_use_puzzles
    // once the file has been used.
    AddTargetObject("Target_use_file", kCursorUse);
    for (int k = 1; k <= kWheels; ++k)
        AddTargetObject(Numbered(kWheelSpot52P1, k), kCursorArrow);
    AddTargetObject("CHECK_button", kCursorArrow);
    AddTargetObject("RESET_button", kCursorArrow);
}

void TScreen_52P1::LoadState(bool flagsOnly)
{
    // Asked before the base class loads, so the answer cannot be affected by the load. The reset
    // below has to come after it, because the load may bring back a try count whose rows are gone,
    // and the board would then show fewer tries left beside blank rows.
    const bool recorded = SavedRecord() != nullptr;
    TPuzzleScene::LoadState(flagsOnly);
    // The machine itself is never saved: a loaded game shows it at its start.
    if (recorded)
        ResetCode();
    // With flagsOnly this override leaves the widgets untouched.
    if (!flagsOnly)
        RefreshBoard();
}

// ---- clicks ----

void TScreen_52P1::OnSpotClick(hxWidget*, const std::string& name)
{
    // The item in hand decides what the two item spots do: an empty hand gets a remark, a fitting
    // item is used up, and any other item has no effect.
    const std::string carried = CarriedItem();
    if (name == "Target_use_file") {
        if (carried.empty()) {
            Say(Line("Screwed tight."));
            PlaySceneAnimation("click_bolt.xml", nullptr, false);
        } else if (carried == kFile) {
            PlaySound("SE_s52p1_use_file");
            // This flag moves MakeHint and HasOwnPendingActions on from the file to the coloured
            // pieces.
            m_bFileUsed = true;
            PlaySavedAnimation("use_file");
            ConsumeCarriedItem(kFile);
            RemoveTargetObject(name);
            AddTargetObject("Target_use_puzzles", kCursorUse);
            RefreshBoard();
        }
    } else if (name == "Target_use_puzzles") {
        if (carried.empty())
            Say(Line("Some puzzles are missing: red, green, blue."));
        else if (carried == kRedPiece)
            FitPiece(m_bRedPuzzleUsed, kRedPiece, "use_red_puzzle");
        else if (carried == kGreenPiece)
            FitPiece(m_bGreenPuzzleUsed, kGreenPiece, "use_green_puzzle");
        else if (carried == kBluePiece)
            FitPiece(m_bBluePuzzleUsed, kBluePiece, "use_blue_puzzle");
    } else if (const int k = WheelOf(name); k != 0) {
        TurnWheel(k);
        RefreshBoard();
    } else if (name == "CHECK_button") {
        Try();
        RefreshBoard();
    } else if (name == "RESET_button") {
        PlaySceneAnimation("reset.xml", nullptr, false);
        ResetCode();
        RefreshBoard();
    }
}

// flag refers to one of the three members, so setting it already counts in the test below. The
// pieces may come in any order; whichever is third starts the play.
void TScreen_52P1::FitPiece(bool& flag, const char* item, const char* animation)
{
    flag = true;
    PlaySavedAnimation(animation);
    ConsumeCarriedItem(item);
    if (m_bRedPuzzleUsed && m_bGreenPuzzleUsed && m_bBluePuzzleUsed) {
        StartPuzzle();
        RemoveTargetObject("Target_use_puzzles");
    }
    RefreshBoard();
}

void TScreen_52P1::StartPuzzle()
{
    PlaySavedAnimation("mg_start");
    // IsPlayable turns true here, ahead of BeginPlay and of the redraw, which shows the wheel
    // spots only when the state is above kWaiting.
    m_iCurState = kInPlay;
    BeginPlay();
    RefreshBoard();
}

// ---- the wheels and the tries ----

bool TScreen_52P1::IsDigitUsedElsewhere(int position) const
{
    // A position outside the digits counts as not used elsewhere.
    if (position < 0 || position >= int(m_strDigits.size()))
        return false;
    for (int i = 0; i < int(m_strDigits.size()); ++i)
        if (i != position && m_strDigits[size_t(i)] == m_strDigits[size_t(position)])
            return true;
    return false;
}

void TScreen_52P1::TurnWheel(int k)
{
    // Wheel 2 stays at 9, which is also the second digit of kCode, so every weighed try has at
    // least one digit in place.
    if (k < 1 || k > kWheels || k == 2 || m_strDigits.size() != size_t(kWheels))
        return;
    const size_t p = size_t(k - 1);
    // Ten steps at most: three digits are taken, so one of any ten is free.
    for (int step = 0; step < 10; ++step) {
        // From 5976, wheel 1 passes 6 and 7, shown by wheels 4 and 3, and stops at 8, giving 8976.
        // After 9 comes 0. The start digits all differ and each turn keeps them so.
        m_strDigits[p] = m_strDigits[p] == '9' ? '0' : char(m_strDigits[p] + 1);
        if (!IsDigitUsedElsewhere(int(p)))
            break;
    }
}

int TScreen_52P1::CountDigitsInPlace() const
{
    int b = 0;
    for (size_t i = 0; i < m_strCode.size() && i < m_strDigits.size(); ++i)
        if (m_strCode[i] == m_strDigits[i])
            ++b;
    return b;
}

// Digits already in place are left out, and the break counts each code digit once at most. For
// 8912 against the code 1928, the 1, 2 and 8 stand elsewhere and the 9 is in place, so the machine
// prints 3A 1B.
int TScreen_52P1::CountDigitsPresent() const
{
    int a = 0;
    for (size_t i = 0; i < m_strCode.size(); ++i)
        for (size_t j = 0; j < m_strDigits.size(); ++j)
            if (j != i && m_strDigits[j] == m_strCode[i]) {
                ++a;
                break;
            }
    return a;
}

void TScreen_52P1::Try()
{
    // Counted before anything else, so the first press plays try_1.xml and the ninth try_9.xml.
    // The ninth is the last that can win.
    ++m_iTriesCnt;
    if (m_iTriesCnt >= kMaxTries) {
        // The tenth press is not weighed, whatever the wheels show.
        PlaySceneAnimation("mg_lose.xml", nullptr, false);
        ResetCode();
        return;
    }
    PlaySceneAnimation("try_" + std::to_string(m_iTriesCnt) + ".xml", nullptr, false);
    const int b = CountDigitsInPlace(), a = CountDigitsPresent();
    m_vResults.push_back(std::to_string(a) + "A " + std::to_string(b) + "B");
    m_vTriedDigits.push_back(m_strDigits);
    // The row is stored before this test, so the winning try appears on the board as well.
    if (m_strDigits == m_strCode)
        OnSolved();
}

// The counter and both row lists are cleared together because the board reads them side by side.
// The fitted pieces and m_iCurState are left alone, so after a reset or a lost round the play
// simply goes on from the start digits.
void TScreen_52P1::ResetCode()
{
    m_iTriesCnt = 0;
    m_strDigits = kStartDigits;
    m_strCode = kCode;
    m_vResults.clear();
    m_vTriedDigits.clear();
}

// ---- the win ----

void TScreen_52P1::OnSkip()
{
    RefreshBoard();
    OnSkipped();
    OnSolved();
}

// Reached both from a matching try and from a skip.
void TScreen_52P1::OnSolved()
{
    PlaySavedAnimation("mg_win");
    m_iCurState = kSolved;
    FinishPuzzle();
}

// ---- the board ----

void TScreen_52P1::UpdateSceneParticles()
{
    for (int k = 1; k <= kWheels; ++k) {
        SetWidgetVisible(Numbered(kWheelSpot52P1, k), m_iCurState > kWaiting);
        // The digit's own character is the frame index, so a wheel at 7 shows frame 7. The length
        // test keeps a short digit string from being read past its end.
        const char digit = size_t(k - 1) < m_strDigits.size() ? m_strDigits[size_t(k - 1)] : '0';
        SetWidgetProperty(Numbered("numbers_", k), "TileAnimFrameIndex", std::string(1, digit));
    }
    // Shows 10 at the start and 1 after the ninth press.
    SetWidgetProperty("tryes_counter", "Text", std::to_string(kMaxTries - m_iTriesCnt));
    for (int n = 1; n <= kRows; ++n) {
        const size_t row = size_t(n - 1);
        // Rows past the counter are written as empty text, which is what wipes the board after a
        // reset.
        const bool tried = n <= m_iTriesCnt;
        SetWidgetProperty(Numbered("G_", n), "Text", tried && row < m_vResults.size() ? m_vResults[row] : "");
        SetWidgetProperty(Numbered("R_", n), "Text", tried && row < m_vTriedDigits.size() ? m_vTriedDigits[row] : "");
    }
}

// ---- hints and pending work ----

bool TScreen_52P1::HasPieceToFit() const
{
    return (!m_bRedPuzzleUsed && HasItem(kRedPiece)) || (!m_bGreenPuzzleUsed && HasItem(kGreenPiece)) ||
           (!m_bBluePuzzleUsed && HasItem(kBluePiece));
}

bool TScreen_52P1::MakeHint()
{
    // Pickable objects come first, then the file, then the pieces. The code itself gets no hint:
    // while the wheels are in play the last branch is reached.
    if (HintAtPickableObject())
        return true;
    if (!m_bFileUsed && HasItem(kFile))
        return HintToWidget("Target_use_file");
    // Pieces found before the cover is open are not hinted, since their spot does not exist until
    // the file is used.
    if (m_bFileUsed && HasPieceToFit())
        return HintToWidget("Target_use_puzzles");
    HintNothingToDo();
    return false;
}

bool TScreen_52P1::HasOwnPendingActions()
{
    if (!m_bFileUsed && HasItem(kFile))
        return true;
    if (m_bFileUsed && HasPieceToFit())
        return true;
    // A machine in play counts as pending even when the inventory holds nothing for it.
    return m_iCurState == kInPlay;
}

bool TScreen_52P1::HasPendingActions(std::vector<int>& visited)
{
    // A second question within the same walk gets false, so the machine is counted once.
    if (std::find(visited.begin(), visited.end(), kWalkKey) != visited.end())
        return false;
    visited.push_back(kWalkKey);
    return HasOwnPendingActions();
}

THiddenObjectGame* NewScreen_52P1()
{
    return new TScreen_52P1();
}
