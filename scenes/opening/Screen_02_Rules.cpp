/*
 * Answers three questions from the corridor's saved progress and a few outside facts: where a hint
 * goes, whether the corridor itself still has something to do, and how far the book turns.
 * CorridorHint hands over to the rule of an open zoom, and with no zoom open it walks the corridor
 * view's checks from the top, where the first that holds decides. The HasWork helpers feed both
 * the openers' hints and CorridorHasOwnWork. Nothing is stored here and both structs are read
 * only, so a result depends on the arguments alone.
 */
#include "scenes/opening/Screen_02_Rules.h"

#include "game/GameStates.h"

namespace {

// The answer flag is passed by the caller because pointing is not the same as using the charge:
// spots where something can be done pass true, while zoom openers and exits pass false.
TCorridorHint To(const char* widget, bool answer)
{
    TCorridorHint h;
    h.kind = TCorridorHint::kWidget;
    h.widget = widget;
    h.answer = answer;
    return h;
}

// The kind stays kNone, so nothing is pointed at, and only the answer tells the caller whether the
// charge goes.
TCorridorHint Silent(bool answer)
{
    TCorridorHint h;
    h.answer = answer;
    return h;
}

TCorridorHint ToClose()
{
    // The answer keeps its default false, so being sent to the close control costs no charge.
    TCorridorHint h;
    h.kind = TCorridorHint::kPoint;
    return h;
}

TCorridorHint Zoom1(const TCorridorState& s, const TCorridorWorld& w)
{
    if (!s.m_bSilverFlowerUsed && w.Holds("inventory_silver_flower"))
        return To("z1_Target_use_silver_flower", true);
    return ToClose();
}

TCorridorHint Zoom2(const TCorridorState& s, const TCorridorWorld& w)
{
    // The window is hinted twice in this zoom: first for its message, then again once the
    // conductor's key has been used and the window is still shut.
    if (!s.m_bWindowMessageShown)
        return To("z2_window", true);
    if (!s.m_bConductorKeyUsed && w.Holds("inventory_conductor_key"))
        return To("z2_Target_use_conductor_key", true);
    if (s.m_bConductorKeyUsed && !s.m_bWindowOpened)
        return To("z2_window", true);
    if (s.m_bWindowOpened && !s.m_bKerchiefTaken)
        return To("z2_take_kerchief", true);
    return ToClose();
}

TCorridorHint Zoom3(const TCorridorState& s, const TCorridorWorld& w)
{
    const int p = s.m_iCurPage;
    if (!s.m_bGlassTaken && w.vestibuleTrailer2Shown)
        return Silent(false);
    if (!s.m_bTowelTaken)
        return Silent(false);
    if (w.vestibuleTrailer2Shown && !s.m_bCorkscrewUsed && w.Holds("inventory_corkscrew"))
        return To("z3_Target_use_corkscrew", true);
    if (s.m_bCorkscrewUsed && !s.m_bCorkTaken)
        return Silent(false);
    // The only hint with two widgets: the lens on the HUD is named along with the spot it has to
    // be used on.
    if (s.m_bCorkTaken && w.ssPresent && !s.m_bSSZ3Used) {
        TCorridorHint h = To("z3_Target_SS", true);
        h.secondWidget = "GAMEMENU_L_SS_glow_ani";
        return h;
    }
    if (s.m_bSSZ3Used && !s.m_bIntricateKeyUsed && w.Holds("inventory_intricate_key"))
        return To("z3_Target_use_medallion", true);
    // Page 4 is the last page until torn pages go back (see CorridorLastPage), so pages 1 to 3 get
    // the page-turning spot and page 4 falls through to the checks below.
    if (s.m_bIntricateKeyUsed && p < 4)
        return To("z3_Target_next", true);
    if (p >= 5 && !s.m_bEmeraldTaken)
        return Silent(false);
    // The handle's spot answers on the emerald's page only (an emerald taken early waits).
    if (p == 4 && s.m_bEmeraldTaken && !s.m_bHandleWithoutDowelUsed && w.Holds("inventory_handle_without_dowel"))
        return To("z3_Target_use_handle_without_dowel", true);
    if (s.m_bHandleWithoutDowelUsed && !s.m_bDoorHandleTaken)
        return Silent(false);
    if (s.m_bDoorHandleTaken && !s.m_bBookPages1Used && w.Holds("inventory_book_pages_1"))
        return To("z3_Target_use_book_pages_1", true);
    if (s.m_bBookPages1Used && p < 8)
        return To("z3_Target_next", true);
    if (p >= 8 && !s.m_bBookPages3Used && w.Holds("inventory_book_pages_3"))
        return To("z3_Target_use_book_pages_3", true);
    if (s.m_bBookPages3Used && p < 9)
        return To("z3_Target_next", true);
    // The letter lies on page 9; the pickable check before us points at it when it may.
    if (p >= 9 && !s.m_bLetterTaken)
        return Silent(true);
    return ToClose();
}

// The work inside zoom 3, in story order, as the corridor's view hints it (at its opener).
bool Zoom3HasWork(const TCorridorState& s, const TCorridorWorld& w)
{
    const int p = s.m_iCurPage;
    // Steps that need an item count only while the inventory holds it. With the intricate key used
    // and the book on page 2, for example, the page turn alone makes this true.
    return (s.m_bTrailer2Shown && !s.m_bGlassTaken) || (s.m_bTrailer2Shown && !s.m_bTowelTaken) ||
           (s.m_bTrailer2Shown && !s.m_bCorkscrewUsed && w.Holds("inventory_corkscrew")) ||
           (s.m_bCorkscrewUsed && !s.m_bCorkTaken) || (s.m_bCorkTaken && w.ssPresent && !s.m_bSSZ3Used) ||
           (s.m_bSSZ3Used && !s.m_bIntricateKeyUsed && w.Holds("inventory_intricate_key")) ||
           (s.m_bIntricateKeyUsed && p < 4) || (p >= 4 && !s.m_bEmeraldTaken) ||
           (p == 4 && s.m_bEmeraldTaken && !s.m_bHandleWithoutDowelUsed && w.Holds("inventory_handle_without_dowel")) ||
           (s.m_bHandleWithoutDowelUsed && !s.m_bDoorHandleTaken) ||
           (s.m_bDoorHandleTaken && !s.m_bBookPages1Used && w.Holds("inventory_book_pages_1")) ||
           (s.m_bBookPages1Used && p < 8) || (p >= 8 && !s.m_bBookPages3Used && w.Holds("inventory_book_pages_3")) ||
           (s.m_bBookPages3Used && p < 9) || (p >= 9 && !s.m_bLetterTaken);
}

bool Zoom2HasWork(const TCorridorState& s, const TCorridorWorld& w)
{
    return !s.m_bWindowMessageShown || (!s.m_bConductorKeyUsed && w.Holds("inventory_conductor_key")) ||
           (s.m_bConductorKeyUsed && !s.m_bWindowOpened) || (s.m_bWindowOpened && !s.m_bKerchiefTaken);
}

} // namespace

TCorridorHint CorridorHint(const TCorridorState& s, const TCorridorWorld& w)
{
    if (s.m_bZoom1)
        return Zoom1(s, w);
    if (s.m_bZoom2)
        return Zoom2(s, w);
    if (s.m_bZoom3)
        return Zoom3(s, w);

    if (s.m_bTrailer2Shown && !s.m_bBroomUsed && w.Holds("inventory_broom"))
        return To("Target_use_broom", true);
    if (s.m_bTrailer2Shown && !s.m_bHandleWithoutDowelTaken)
        return Silent(false);
    // From here on the hint leads to an opener or an exit rather than to the action itself, so it
    // costs no charge; the zoom's own rule takes over once it is open.
    if (!s.m_bSilverFlowerUsed && w.Holds("inventory_silver_flower"))
        return To("Target_zoom_1", false);
    if (Zoom2HasWork(s, w))
        return To("Target_zoom_2", false);
    if (Zoom3HasWork(s, w))
        return To("Target_zoom_3", false);
    // The stage is tested first, so the work beyond this exit is not even asked for until the
    // luggage has fallen. The two exits below are gated the same way by their own flags.
    if (w.curState >= 1 && w.ExitHasWork(STATE_SCREEN_02H1))
        return To("Target_Screen_02_h1", false);
    if (s.m_bTrailer2Shown && s.m_bBroomUsed && w.ExitHasWork(STATE_SCREEN_03))
        return To("Target_Screen_03", false);
    if (s.m_bSilverFlowerUsed && w.ExitHasWork(STATE_SCREEN_06))
        return To("Target_Screen_06", false);
    TCorridorHint h;
    h.kind = TCorridorHint::kNothingToDo;
    return h;
}

bool CorridorHasOwnWork(const TCorridorState& s, const TCorridorWorld& w)
{
    // The third cut-scene counts as work while it is due, although CorridorHint has no spot to
    // point at for it.
    return (s.m_bTrailer2Shown && ((!s.m_bBroomUsed && w.Holds("inventory_broom")) || !s.m_bHandleWithoutDowelTaken)) ||
           (w.vestibuleCatchMorvayne && !s.m_bTrailer3Shown) ||
           (!s.m_bSilverFlowerUsed && w.Holds("inventory_silver_flower")) || Zoom2HasWork(s, w) ||
           Zoom3HasWork(s, w);
}

int CorridorLastPage(const TCorridorState& s)
{
    // Pages 3 extend the book only on top of pages 1: neither gives 4, pages 1 alone 8, both 9,
    // and pages 3 alone still 4.
    if (s.m_bBookPages1Used && s.m_bBookPages3Used)
        return 9;
    return s.m_bBookPages1Used ? 8 : 4;
}
