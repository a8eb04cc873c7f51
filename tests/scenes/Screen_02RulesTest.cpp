// The corridor's hint and pending-work rules, case by case along the story.
#include "scenes/opening/Screen_02_Rules.h"

#include "game/GameStates.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

namespace {

// One corridor situation built from scratch for each case. A step changes only what its case is
// about, so everything else relies on the default state and world standing for a new game. The two
// sets feed the callbacks that Decide and Pending install.
struct Story {
    TCorridorState s;
    TCorridorWorld w;
    // Inventory names matched by exact string. An item is held only while its name is in this set,
    // whatever the flags in s say about it having been used.
    std::set<std::string> items;
    // Screen state ids whose screens report work of their own. Only Decide connects this set to
    // the world, so filling it for Pending has no effect.
    std::set<int> busyExits;
};

using Step = std::function<void(Story&)>;

// The book open at page p with the lens used and the three pieces on the table taken.
void BookOpen(Story& x, int p)
{
    // Everything from here on is plain assignment, so a step that needs an earlier moment must
    // call BookOpen first and reset flags afterwards. Called last, it would overwrite them. The
    // broom, the emerald and all later book flags are left alone, which is why the cases set those
    // themselves.
    x.w.vestibuleTrailer2Shown = true;
    x.s.m_bTrailer2Shown = true;
    x.s.m_bHandleWithoutDowelTaken = true;
    // The window's whole chain is finished here, so that no window task can be picked ahead of the
    // table in the corridor view.
    x.s.m_bWindowMessageShown = x.s.m_bConductorKeyUsed = x.s.m_bWindowOpened = x.s.m_bKerchiefTaken = true;
    x.s.m_bGlassTaken = x.s.m_bTowelTaken = x.s.m_bCorkscrewUsed = x.s.m_bCorkTaken = true;
    x.w.ssPresent = true;
    x.s.m_bBookViehalaPlayed = x.s.m_bSSZ3Used = x.s.m_bIntricateKeyUsed = true;
    x.s.m_iCurPage = p;
}

// Builds a fresh Story, applies the step and returns what CorridorHint chooses for it. No state
// carries over from one call to the next.
TCorridorHint Decide(const Step& step)
{
    Story x;
    step(x);
    // The callbacks capture x by reference and are installed after the step, so they read the
    // final sets, and a step cannot supply callbacks of its own. They must not outlive this call,
    // since x is a local.
    x.w.holds = [&x](const std::string& item) { return x.items.count(item) > 0; };
    x.w.exitHasWork = [&x](int state) { return x.busyExits.count(state) > 0; };
    return CorridorHint(x.s, x.w);
}

// The counterpart of Decide for CorridorHasOwnWork. It installs only the holds callback, so what
// is tested here is the corridor's own work and not that of the screens behind its exits.
bool Pending(const Step& step)
{
    Story x;
    step(x);
    x.w.holds = [&x](const std::string& item) { return x.items.count(item) > 0; };
    return CorridorHasOwnWork(x.s, x.w);
}

// Short names keep the table rows readable. In the tables below only W rows name a widget; P, N
// and Z rows expect an empty name.
constexpr auto W = TCorridorHint::kWidget;
constexpr auto P = TCorridorHint::kPoint;
constexpr auto N = TCorridorHint::kNone;
constexpr auto Z = TCorridorHint::kNothingToDo;

// One row: a step, and the kind, widget and answer expected from it. The second widget has no
// column, so the lens test checks it separately.
struct HintCase {
    const char* what;
    Step step;
    TCorridorHint::Kind kind;
    const char* widget;
    // Whether the hint is expected to use up the charge. It is independent of kind: a W row can be
    // free, and one N row does use it.
    bool answer;
};

// The EXPECT macros do not stop the test, so one bad row still lets the other fields and rows be
// checked. The text in what is printed to tell which row failed.
void Check(const HintCase& c)
{
    const TCorridorHint h = Decide(c.step);
    EXPECT_EQ(h.kind, c.kind) << c.what;
    EXPECT_EQ(h.widget, c.widget) << c.what;
    EXPECT_EQ(h.answer, c.answer) << c.what;
}

} // namespace

TEST(CorridorHints, InsideTheCloseUpsTheActionItselfUsesTheCharge)
{
    // Each step raises a zoom flag to put the player inside a close-up. Rows often come in pairs
    // that differ by one flag or item, such as the same window with and without
    // inventory_conductor_key, which the row texts call the knob.
    const HintCase cases[] = {
        {"zoom 1, flower held", [](Story& x) { x.s.m_bZoom1 = true; x.items = {"inventory_silver_flower"}; }, W,
         "z1_Target_use_silver_flower", true},
        {"zoom 1, flower used: the close control, free",
         [](Story& x) { x.s.m_bZoom1 = true; x.s.m_bSilverFlowerUsed = true; x.items = {"inventory_silver_flower"}; },
         P, "", false},
        {"zoom 1, nothing held", [](Story& x) { x.s.m_bZoom1 = true; }, P, "", false},
        {"zoom 1 wins over zoom 2", [](Story& x) { x.s.m_bZoom1 = x.s.m_bZoom2 = true; }, P, "", false},
        {"zoom 2, first visit", [](Story& x) { x.s.m_bZoom2 = true; }, W, "z2_window", true},
        {"zoom 2, knob held",
         [](Story& x) { x.s.m_bZoom2 = x.s.m_bWindowMessageShown = true; x.items = {"inventory_conductor_key"}; }, W,
         "z2_Target_use_conductor_key", true},
        {"zoom 2, knob not held", [](Story& x) { x.s.m_bZoom2 = x.s.m_bWindowMessageShown = true; }, P, "", false},
        {"zoom 2, lock open",
         [](Story& x) { x.s.m_bZoom2 = x.s.m_bWindowMessageShown = x.s.m_bConductorKeyUsed = true; }, W, "z2_window",
         true},
        {"zoom 2, window open",
         [](Story& x) {
             x.s.m_bZoom2 = x.s.m_bWindowMessageShown = x.s.m_bConductorKeyUsed = x.s.m_bWindowOpened = true;
         },
         W, "z2_take_kerchief", true},
        {"zoom 3, glass there after the villain", [](Story& x) { x.s.m_bZoom3 = x.w.vestibuleTrailer2Shown = true; },
         N, "", false},
        {"zoom 3, towel there", [](Story& x) { x.s.m_bZoom3 = true; }, N, "", false},
        {"zoom 3, corkscrew held",
         [](Story& x) {
             x.s.m_bZoom3 = x.w.vestibuleTrailer2Shown = x.s.m_bGlassTaken = x.s.m_bTowelTaken = true;
             x.items = {"inventory_corkscrew"};
         },
         W, "z3_Target_use_corkscrew", true},
        {"zoom 3, cork lying",
         [](Story& x) { x.s.m_bZoom3 = x.s.m_bTowelTaken = x.s.m_bCorkscrewUsed = true; }, N, "", false},
        {"zoom 3, key held for the niche",
         [](Story& x) {
             BookOpen(x, 1);
             // Takes back one flag that BookOpen set, so the niche is waiting again while the lens
             // stays used. This has to follow the BookOpen call.
             x.s.m_bIntricateKeyUsed = false;
             x.s.m_bZoom3 = true;
             x.items = {"inventory_intricate_key"};
         },
         W, "z3_Target_use_medallion", true},
        {"zoom 3, book open below page 4", [](Story& x) { BookOpen(x, 3); x.s.m_bZoom3 = true; }, W, "z3_Target_next",
         true},
        {"zoom 3, page 4, emerald there: nothing said",
         [](Story& x) { BookOpen(x, 4); x.s.m_bZoom3 = true; }, P, "", false},
        {"zoom 3, page 5, emerald there", [](Story& x) { BookOpen(x, 5); x.s.m_bZoom3 = true; }, N, "", false},
        {"zoom 3, handle held",
         [](Story& x) {
             // Page 4 is the last page until the first torn pages are in, so turning on is no
             // option here and the held handle is what the hint points to.
             BookOpen(x, 4);
             x.s.m_bZoom3 = x.s.m_bEmeraldTaken = true;
             x.items = {"inventory_handle_without_dowel"};
         },
         W, "z3_Target_use_handle_without_dowel", true},
        {"zoom 3, door handle lying",
         [](Story& x) { BookOpen(x, 4); x.s.m_bZoom3 = x.s.m_bEmeraldTaken = x.s.m_bHandleWithoutDowelUsed = true; }, N,
         "", false},
        {"zoom 3, first pages held",
         [](Story& x) {
             BookOpen(x, 4);
             x.s.m_bZoom3 = x.s.m_bEmeraldTaken = x.s.m_bHandleWithoutDowelUsed = x.s.m_bDoorHandleTaken = true;
             x.items = {"inventory_book_pages_1"};
         },
         W, "z3_Target_use_book_pages_1", true},
        {"zoom 3, first pages in, page 6",
         [](Story& x) {
             // With the first pages in, the last page moves from 4 to 8. Page 6 is below that, so
             // the hint is to turn the page, with no item needed.
             BookOpen(x, 6);
             x.s.m_bZoom3 = x.s.m_bEmeraldTaken = x.s.m_bHandleWithoutDowelUsed = x.s.m_bDoorHandleTaken = true;
             x.s.m_bBookPages1Used = true;
         },
         W, "z3_Target_next", true},
        {"zoom 3, page 8, second pages held",
         [](Story& x) {
             // Page 8 is the last page while the second torn pages are missing, so the hint turns
             // from paging to the held pages.
             BookOpen(x, 8);
             x.s.m_bZoom3 = x.s.m_bEmeraldTaken = x.s.m_bHandleWithoutDowelUsed = x.s.m_bDoorHandleTaken = true;
             x.s.m_bBookPages1Used = true;
             x.items = {"inventory_book_pages_3"};
         },
         W, "z3_Target_use_book_pages_3", true},
        {"zoom 3, page 9, letter still there: the charge without a flight",
         [](Story& x) {
             BookOpen(x, 9);
             x.s.m_bZoom3 = x.s.m_bEmeraldTaken = x.s.m_bHandleWithoutDowelUsed = x.s.m_bDoorHandleTaken = true;
             x.s.m_bBookPages1Used = x.s.m_bBookPages3Used = true;
         },
         N, "", true},
        {"zoom 3, letter taken",
         [](Story& x) {
             BookOpen(x, 9);
             x.s.m_bZoom3 = x.s.m_bEmeraldTaken = x.s.m_bHandleWithoutDowelUsed = x.s.m_bDoorHandleTaken = true;
             x.s.m_bBookPages1Used = x.s.m_bBookPages3Used = x.s.m_bLetterTaken = true;
         },
         P, "", false},
    };
    for (const HintCase& c : cases)
        Check(c);
}

TEST(CorridorHints, TheLensSpotTakesBothHintsAtOnce)
{
    const TCorridorHint h = Decide([](Story& x) {
        BookOpen(x, 1);
        // Returns to the moment before the lens was used. The key flag is cleared too, because the
        // niche comes after the lens. BookOpen has already set ssPresent, which the first half of
        // this test needs.
        x.s.m_bSSZ3Used = x.s.m_bIntricateKeyUsed = false;
        x.s.m_bZoom3 = true;
    });
    EXPECT_EQ(h.kind, W);
    EXPECT_EQ(h.widget, "z3_Target_SS");
    EXPECT_EQ(h.secondWidget, "GAMEMENU_L_SS_glow_ani");
    EXPECT_TRUE(h.answer);

    // Without the lens the spot is not a task yet.
    const TCorridorHint without = Decide([](Story& x) {
        BookOpen(x, 1);
        x.s.m_bSSZ3Used = x.s.m_bIntricateKeyUsed = false;
        x.w.ssPresent = false;
        x.s.m_bZoom3 = true;
    });
    EXPECT_EQ(without.kind, P);
}

TEST(CorridorHints, TheCorridorViewShowsTheWayForFreeButTheBroomUsesTheCharge)
{
    // No zoom flag is set in these rows, so the corridor itself is in view. The broom row leaves
    // the window unseen and still expects the broom, which shows that it comes before the window's
    // hint.
    const HintCase cases[] = {
        {"broom held after Olivia",
         [](Story& x) { x.s.m_bTrailer2Shown = true; x.items = {"inventory_broom"}; }, W, "Target_use_broom", true},
        {"handle lying after Olivia", [](Story& x) { x.s.m_bTrailer2Shown = x.s.m_bBroomUsed = true; }, N, "", false},
        {"flower held", [](Story& x) { x.s.m_bWindowMessageShown = true; x.items = {"inventory_silver_flower"}; }, W,
         "Target_zoom_1", false},
        {"window never seen", [](Story&) {}, W, "Target_zoom_2", false},
        {"kerchief waiting",
         [](Story& x) { x.s.m_bWindowMessageShown = x.s.m_bConductorKeyUsed = x.s.m_bWindowOpened = true; }, W,
         "Target_zoom_2", false},
        {"the table after Olivia",
         [](Story& x) {
             x.s.m_bWindowMessageShown = x.s.m_bKerchiefTaken = true;
             x.s.m_bTrailer2Shown = x.s.m_bBroomUsed = x.s.m_bHandleWithoutDowelTaken = true;
         },
         W, "Target_zoom_3", false},
        {"emerald on page 4", [](Story& x) { BookOpen(x, 4); x.s.m_bBroomUsed = true; }, W, "Target_zoom_3", false},
        {"luggage has work",
         [](Story& x) {
             x.s.m_bWindowMessageShown = x.s.m_bKerchiefTaken = true;
             // This is what makes the luggage exit count. The next row leaves curState at its
             // default with the same exit busy and expects nothing to do.
             x.w.curState = 1;
             // The second exit is busy as well, but m_bSilverFlowerUsed is not set, so its door is
             // shut and it must not compete.
             x.busyExits = {STATE_SCREEN_02H1, STATE_SCREEN_06};
         },
         W, "Target_Screen_02_h1", false},
        {"luggage not fallen: its work does not count",
         [](Story& x) {
             x.s.m_bWindowMessageShown = x.s.m_bKerchiefTaken = true;
             x.busyExits = {STATE_SCREEN_02H1};
         },
         Z, "", false},
        {"dining car behind the swept glass",
         [](Story& x) {
             // The book is played through to the letter so that nothing at the table is left to
             // claim the hint before the exit does.
             BookOpen(x, 9);
             x.s.m_bEmeraldTaken = x.s.m_bHandleWithoutDowelUsed = x.s.m_bDoorHandleTaken = true;
             x.s.m_bBookPages1Used = x.s.m_bBookPages3Used = x.s.m_bLetterTaken = x.s.m_bBroomUsed = true;
             x.busyExits = {STATE_SCREEN_03};
         },
         W, "Target_Screen_03", false},
        {"vestibule behind the open door",
         [](Story& x) {
             // This row and the next differ only in m_bSilverFlowerUsed. The same busy exit gives
             // a way to go with it and nothing to do without it.
             x.s.m_bWindowMessageShown = x.s.m_bKerchiefTaken = x.s.m_bSilverFlowerUsed = true;
             x.busyExits = {STATE_SCREEN_06};
         },
         W, "Target_Screen_06", false},
        {"vestibule door still shut",
         [](Story& x) {
             x.s.m_bWindowMessageShown = x.s.m_bKerchiefTaken = true;
             x.busyExits = {STATE_SCREEN_06};
         },
         Z, "", false},
    };
    for (const HintCase& c : cases)
        Check(c);
}

TEST(CorridorPending, OwnWorkFollowsTheStoryAndHeldItems)
{
    // A task that needs an item counts as pending only while the item is held, as the two knob
    // rows show. Things lying in view count without any item.
    const struct {
        const char* what;
        Step step;
        bool pending;
    } cases[] = {
        {"new game: the window's ghost text waits", [](Story&) {}, true},
        {"window done, nothing held", [](Story& x) { x.s.m_bWindowMessageShown = x.s.m_bKerchiefTaken = true; }, false},
        {"window seen, knob not held", [](Story& x) { x.s.m_bWindowMessageShown = true; }, false},
        {"window seen, knob held",
         [](Story& x) { x.s.m_bWindowMessageShown = true; x.items = {"inventory_conductor_key"}; }, true},
        {"cut-scene 1023 waits",
         [](Story& x) { x.s.m_bWindowMessageShown = x.s.m_bKerchiefTaken = x.w.vestibuleCatchMorvayne = true; }, true},
        {"cut-scene 1023 seen",
         [](Story& x) {
             x.s.m_bWindowMessageShown = x.s.m_bKerchiefTaken = x.w.vestibuleCatchMorvayne = true;
             x.s.m_bTrailer3Shown = true;
         },
         false},
        {"handle lying after Olivia",
         [](Story& x) { x.s.m_bWindowMessageShown = x.s.m_bKerchiefTaken = x.s.m_bTrailer2Shown = true; }, true},
        {"book at page 9, letter there", [](Story& x) {
             BookOpen(x, 9);
             // All the table's other tasks are done, leaving the letter as the only reason for a
             // true result. The next row adds m_bLetterTaken and expects false.
             x.s.m_bBroomUsed = x.s.m_bEmeraldTaken = x.s.m_bHandleWithoutDowelUsed = x.s.m_bDoorHandleTaken = true;
             x.s.m_bBookPages1Used = x.s.m_bBookPages3Used = true;
         },
         true},
        {"book done", [](Story& x) {
             BookOpen(x, 9);
             x.s.m_bBroomUsed = x.s.m_bEmeraldTaken = x.s.m_bHandleWithoutDowelUsed = x.s.m_bDoorHandleTaken = true;
             x.s.m_bBookPages1Used = x.s.m_bBookPages3Used = x.s.m_bLetterTaken = true;
         },
         false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Pending(c.step), c.pending) << c.what;
}

TEST(CorridorBook, TheTornPagesSetTheLastPage)
{
    // One state is carried through all three checks, so the flags add up in story order: 4 with no
    // torn pages in, 8 with the first, 9 with both. The second pages without the first are not
    // covered.
    TCorridorState s;
    EXPECT_EQ(CorridorLastPage(s), 4);
    s.m_bBookPages1Used = true;
    EXPECT_EQ(CorridorLastPage(s), 8);
    s.m_bBookPages3Used = true;
    EXPECT_EQ(CorridorLastPage(s), 9);
}
