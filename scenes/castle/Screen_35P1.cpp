// TScreen_35P1: the rings of the protective circle. A press on a ring band takes that ring;
// moving the mouse turns it about the circle's centre (above the screen) within 50 degrees
// and the other two rings with it; the release snaps the turn to whole slots of 10 degrees.
// A release without a turn is a click: two clicks in one ring exchange two segments.
#include "scenes/castle/Screen_35P1.h"

#include "game/GameAnim.h"
#include "game/GameApp.h"
#include "game/GameStates.h"
#include "game/ui/UiWidgets.h"
#include "localisation/LocTable.h"
#include "scenes/Scenes.h"
#include "studio/hxManager.h"
#include "studio/hxMotion.h"
#include "studio/hxWidget.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Runs a puzzle of three turning rings, each described by one angle and by which segment stands in
// which of 17 slots. A press records the ring, the mouse position and the angles of all rings.
// Each frame of the drag recomputes the angles from that record. The release treats a tiny turn as
// a click, snaps the angles, plays the ring animations and tests for the win, in that order. The
// mouse handlers and the drag work only while m_iCurState is 0; OnSolved sets it to 2.
const TSceneInfo kInfo35P1 = {.number = "35P1",
                          .stateId = STATE_SCREEN_35P1,
                          .kind = TSceneKind::Puzzle,
                          .folder = "screen\\screen_35_p1\\",
                          .outerElement = "SCREEN_35P1_State",
                          .innerElement = "Screen_35P1",
                          .sceneKey = 1351,
                          .musicTrack = 10,
                          .ambientTrack = 1,
                          .parentState = STATE_SCREEN_35,
                          .afterWinState = STATE_SCREEN_35,
                          .skipCallback = "s_35P1_skip"};

constexpr float kDegrees35P1 = 57.295776f;
constexpr float kRadians35P1 = 0.017453292f;
constexpr float kPi35P1 = 3.14159265f;
constexpr int kMiddleSlot = 8;
// The bands of the rings: ring r for kBand[r] < d <= kBand[r + 1].
constexpr float kBand[TScreen_35P1::kRings + 1] = {788.0f, 930.0f, 1113.0f, 1298.0f};
// How each ring turns when ring c is turned by t: ring r by kGear[c][r] x t.
constexpr int kGear[TScreen_35P1::kRings][TScreen_35P1::kRings] = {{1, -1, 1}, {-1, 1, -1}, {1, -1, 1}};

std::string RingAnimation(int ring, bool aligned)
{
    return "screen\\screen_35_p1\\c" + std::to_string(ring + 1) + (aligned ? ".xml" : "b.xml");
}

float DirectionFromCentre(float x, float y)
{
    return GetVectorAngle(x - TScreen_35P1::kCentreX, y - TScreen_35P1::kCentreY);
}

} // namespace

TScreen_35P1::TScreen_35P1() : TPuzzleScene(kInfo35P1)
{
    // The board must be filled before any load: the zeroed m_iValue would put all 17 segments of a
    // ring in slot 8.
    StartBoard(m_iValue);
    for (int r = 0; r < kRings; ++r) {
        // The segments share the angles' key stem: the angle of ring 1 is under "m_fAngle1", and
        // its segment values add the segment index after that.
        SaveFloat(Numbered("m_fAngle", r), m_fAngle[r]);
        for (int i = 0; i < kSegments; ++i)
            SaveInt(Numbered(Numbered("m_fAngle", r), i), m_iValue[r][i], -kMiddleSlot, kSegments - 1 - kMiddleSlot);
    }
    for (const char* win : {"win_1.xml", "win_2.xml", "win_3.xml"})
        SaveAnimation(win, nullptr);
    DealsIn("inventory_relief_part", "Relief Part");
}

// Each special segment trades values with another one, so every slot stays filled once. In ring 0,
// segment 0 would get -8 and segment 6 would get -2; the two assignments swap them. A change here
// has to keep such pairs, or two segments would share a slot.
void TScreen_35P1::StartBoard(int values[kRings][kSegments])
{
    for (int r = 0; r < kRings; ++r)
        for (int i = 0; i < kSegments; ++i)
            values[r][i] = i - kMiddleSlot;
    values[0][0] = -2;
    values[0][kSpecialSegment] = -8;
    values[1][kSpecialSegment] = 7;
    values[1][15] = -2;
    values[2][kSpecialSegment] = 2;
    values[2][10] = -2;
}

// Both numbers are raised by one, so the special segment 6 of ring 0 is widget "1_07".
std::string TScreen_35P1::SegmentWidget(int ring, int segment)
{
    char name[32];
    std::snprintf(name, sizeof name, "%d_%02d", ring + 1, segment + 1);
    return name;
}

// The outer edge of a band belongs to it and the inner edge does not: (518, 260) lies 930 from the
// centre and is ring 0, (518, 261) is ring 1, and a distance of exactly 788 is no ring.
int TScreen_35P1::RingAt(float x, float y)
{
    const float d = std::hypot(x - kCentreX, y - kCentreY);
    for (int r = 0; r < kRings; ++r)
        if (d > kBand[r] && d <= kBand[r + 1])
            return r;
    return -1;
}

// Tests that the special segment's drawn rotation is zero. With value -8 the ring must be turned
// by 80 degrees, with value 2 by -20. The tolerance of 0.05 degrees absorbs the rounding between
// radians and degrees.
bool TScreen_35P1::IsAligned(int ring) const
{
    return std::fabs(m_fAngle[ring] * kDegrees35P1 + 10.0f * float(m_iValue[ring][kSpecialSegment])) < 0.05f;
}

// On a fresh board, turning alone cannot solve this: the gears give angles t, -t, t, while the
// start values -8, 7 and 2 need 80, -70 and -20 degrees. Swaps must first bring the special values
// to the form v, -v, v, such as 2, -2, 2 at t = -20.
bool TScreen_35P1::IsSolved() const
{
    for (int r = 0; r < kRings; ++r)
        if (!IsAligned(r))
            return false;
    return true;
}

// ---- entering and saving ----

void TScreen_35P1::RegisterObjects()
{
    char name[32];
    for (int i = 1; i <= 16; ++i) {
        std::snprintf(name, sizeof name, "POS_%02d", i);
        AddTargetObject(name, kCursorUse);
    }
}

std::string TScreen_35P1::TaskText() const
{
    return LOC_GET_STRING("I need to make a breach in a protective circle to stop the villian and save Olivia.");
}

void TScreen_35P1::LoadState(bool flagsOnly)
{
    TPuzzleScene::LoadState(flagsOnly);
    // A save is outside input: each ring must hold every slot once and a finite angle, or
    // it starts afresh.
    int start[kRings][kSegments];
    StartBoard(start);
    for (int r = 0; r < kRings; ++r) {
        bool slotTaken[kSegments] = {};
        bool valid = std::isfinite(m_fAngle[r]);
        // Seventeen different slots within 0..16 fill the ring completely, so testing range and
        // duplicates is enough.
        for (int i = 0; i < kSegments && valid; ++i) {
            const int slot = m_iValue[r][i] + kMiddleSlot;
            valid = slot >= 0 && slot < kSegments && !slotTaken[slot];
            if (valid)
                slotTaken[slot] = true;
        }
        // Each ring is judged by itself; a bad one is reset and the others keep their loaded
        // state.
        if (!valid) {
            std::copy(start[r], start[r] + kSegments, m_iValue[r]);
            m_fAngle[r] = 0.0f;
        }
    }
    // The drag and the selection are not among the saved members, so they are cleared here.
    m_iDragRing = -1;
    m_iSelRing = m_iSelSegment = -1;
    if (!flagsOnly)
        RefreshBoard();
}

// ---- the board ----

void TScreen_35P1::UpdateSceneParticles()
{
    for (int r = 0; r < kRings; ++r)
        for (int i = 0; i < kSegments; ++i) {
            hxWidget* w = ui::Find(SegmentWidget(r, i));
            if (!w)
                continue;
            w->SetPropertyFloatByName("Rotate", 10.0f * float(m_iValue[r][i]) + m_fAngle[r] * kDegrees35P1, 0);
            const bool selected = m_iCurState == 0 && r == m_iSelRing && i == m_iSelSegment;
            w->SetPropertyTextByName("Color", selected ? "0xffff00e4" : "0xFFffFFff", 0);
        }
}

// Starts from the angles at the press, so repeated calls during a drag replace each other and do
// not add up. Turning ring 1 by 10 degrees turns rings 0 and 2 by -10.
void TScreen_35P1::TurnRings(int c, float t)
{
    for (int r = 0; r < kRings; ++r)
        m_fAngle[r] = m_fAngleAtPress[r] + float(kGear[c][r]) * t;
}

void TScreen_35P1::OnTargetObjectClick(hxWidget* widget)
{
    // The slots' hot spots answer nothing: the board takes its presses itself.
    if (widget)
        ClickBack(widget->GetName());
}

bool TScreen_35P1::OnMouseDown(int x, int y, int button, int clicks)
{
    if (m_iCurState == 0) {
        m_fPressX = float(GetMouseX());
        m_fPressY = float(GetMouseY());
        m_iDragRing = RingAt(m_fPressX, m_fPressY);
        // TurnRings measures from this copy, so it is taken for all rings and not just the pressed
        // one.
        if (m_iDragRing >= 0)
            std::copy(m_fAngle, m_fAngle + kRings, m_fAngleAtPress);
        for (int r = 0; r < kRings; ++r)
            m_bAlignedAtPress[r] = IsAligned(r);
    }
    return TPuzzleScene::OnMouseDown(x, y, button, clicks);
}

void TScreen_35P1::UpdateScene()
{
    if (m_iCurState != 0 || m_iDragRing < 0)
        return;
    const int c = m_iDragRing;
    const float a = DirectionFromCentre(float(GetMouseX()), float(GetMouseY()));
    const float b = DirectionFromCentre(m_fPressX, m_fPressY);
    // Ring angles run against the mouse direction, hence the minus. Wrapping keeps the turn small
    // where the direction jumps by a full circle.
    float t = -WrapAngle(a - b);
    // Only the dragged ring is held within its limits.
    const float turned = std::clamp(m_fAngleAtPress[c] + t, -kMaxDragAngle, kMaxDragAngle);
    // The clamped part is taken back out of t before the other rings follow. Pressed at 40 degrees
    // and pulled by 30, the ring stops at 50 and t becomes 10.
    t = turned - m_fAngleAtPress[c];
    TurnRings(c, t);
    RefreshBoard();
}

void TScreen_35P1::ClickSegment(int ring)
{
    const float direction = DirectionFromCentre(m_fPressX, m_fPressY);
    // Rounds to the nearest slot, with the ring's own turn taken out. If the negated bracket is 90
    // degrees, this gives floor(9.5) - 1 = 8, the middle slot; the same point on a ring turned by
    // 10 degrees gives slot 7.
    const int slot = int(std::floor(-(direction - kPi35P1 + m_fAngle[ring]) * kDegrees35P1 * 0.1f + 0.5f)) - 1;
    int clicked = -1;
    for (int i = 0; i < kSegments && clicked < 0; ++i)
        if (m_iValue[ring][i] + kMiddleSlot == slot)
            clicked = i;
    if (m_iSelRing < 0 && clicked >= 0) {
        m_iSelRing = ring;
        m_iSelSegment = clicked;
    } else {
        // A second click on the same segment swaps it with itself, which just drops the selection.
        // A click in another ring or beside the segments also drops it without a swap.
        if (m_iSelRing == ring && clicked >= 0)
            std::swap(m_iValue[ring][m_iSelSegment], m_iValue[ring][clicked]);
        m_iSelRing = m_iSelSegment = -1;
    }
    RefreshBoard();
}

// Both animations of every ring are stopped first, then only rings whose alignment differs from
// the one noted at the press play the matching one.
void TScreen_35P1::PlayRingAnimations()
{
    for (int r = 0; r < kRings; ++r) {
        GameAnim::Stop(RingAnimation(r, true));
        GameAnim::Stop(RingAnimation(r, false));
    }
    for (int r = 0; r < kRings; ++r) {
        const bool aligned = IsAligned(r);
        if (aligned != m_bAlignedAtPress[r])
            GameAnim::Play(RingAnimation(r, aligned), nullptr, false);
    }
}

bool TScreen_35P1::OnMouseUp(int, int, int, int)
{
    if (m_iCurState != 0 || m_iDragRing < 0) {
        m_iDragRing = -1;
        return false;
    }
    const int c = m_iDragRing;
    const float diff = m_fAngleAtPress[c] - m_fAngle[c];
    if (std::fabs(diff) < kClickAngle)
        ClickSegment(c);
    const float diffDegrees = diff * kDegrees35P1;
    // Rounds to whole slots by adding half a slot before the cast cuts towards zero: 27 degrees
    // gives 3, -27 gives -3. A click gives 0, so the TurnRings call below puts back its slight
    // turn.
    const int k = int(diff > 0.0f ? (diffDegrees + 5.0f) * 0.1f : (diffDegrees - 5.0f) * 0.1f);
    TurnRings(c, -10.0f * float(k) * kRadians35P1);
    PlayRingAnimations();
    // Tested after both the swap and the snap, since either one can complete the board.
    if (m_iCurState == 0 && IsSolved())
        OnSolved();
    RefreshBoard();
    m_iDragRing = -1;
    return false;
}

// ---- the win ----

void TScreen_35P1::OnSolved()
{
    for (const char* win : {"win_1", "win_2", "win_3"})
        GameAnim::Play(SceneFile(std::string(win) + ".xml"), nullptr, false);
    // Set before the refresh, so the selected segment loses its highlight, and the mouse handlers
    // stop taking rings.
    m_iCurState = 2;
    RefreshBoard();
    FinishPuzzle();
}

void TScreen_35P1::OnSkip()
{
    // A skip plays the aligned animation of every ring and then ends in the same OnSolved as a
    // played win.
    for (int r = 0; r < kRings; ++r)
        GameAnim::Play(RingAnimation(r, true), nullptr, false);
    RefreshBoard();
    OnSkipped();
    OnSolved();
}

THiddenObjectGame* NewScreen_35P1()
{
    return new TScreen_35P1();
}
