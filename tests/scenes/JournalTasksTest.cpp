// The journal task list on the running game: a scene's task takes the placeholder's page,
// is listed once, renews the book, and the journal lists it unless it is a page's second
// part.
#include "game/GameAnim.h"
#include "game/GameStates.h"
#include "scenes/castle/Screen_31.h"
#include "tests/scenes/CastleTest.h"

namespace gvtest {
namespace {

constexpr const char* kRenew = "screen\\GameMenu\\animations\\book_renew.xml";
constexpr const char* kLoop = "screen\\GameMenu\\animations\\book_loop.xml";
constexpr const char* kTask = "task_loc_31_Olivia_taken"; // the end of the town square's first cut-scene

using Tasks = std::vector<std::string>;

class JournalTasks : public CastleTest {};

TEST_F(JournalTasks, AScenesTaskTakesThePlaceholdersPlaceOnceAndRenewsTheBook)
{
    const struct {
        Tasks before, after, shown; // the list before and after; what the journal lists
        bool renewed;
    } cases[] = {
        {{"task_empty"}, {kTask}, {kTask}, true}, // a new game's list
        // The last entry moves into the placeholder's place before the task is appended.
        {{"task_a", "task_empty", "task_b"}, {"task_a", "task_b", kTask}, {"task_a", "task_b", kTask}, true},
        {{"task_a", kTask}, {"task_a", kTask}, {"task_a", kTask}, false}, // listed already: nothing happens
        {{"task_a_p2"}, {"task_a_p2", kTask}, {kTask}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before.back());
        NewGame();
        app->SetJournalTasks(c.before);
        SwitchTo(STATE_SCREEN_31);
        Seconds(6); // the fade-in, the cut-scene and its phrase
        ASSERT_TRUE(Scene<TScreen_31>(STATE_SCREEN_31).m_bTrailer1Played);
        EXPECT_EQ(app->JournalTasks(), c.after);
        EXPECT_EQ(app->GetVisibleJournalTasks(), c.shown);
        EXPECT_EQ(GameAnim::IsPlaying(kRenew) || GameAnim::IsPlaying(kLoop), c.renewed);
    }
    EXPECT_EQ(MissingData(), "");
}

// The book button with no task opens nothing and leaves the journal closed: the lens button
// stays up and takes the lens on the cursor (an open journal would hide it till the scene
// is left, and a second press could not close an empty journal).
TEST_F(JournalTasks, TheBookWithNoTaskLeavesTheLensButtonVisibleAndUsable)
{
    NewGame();
    app->SetJournalTasks({});
    app->SetHasLens(true);
    SwitchTo(STATE_SCREEN_15);
    Seconds(1.2);
    ASSERT_TRUE(Visible("GAMEMENU_L_SS_button"));
    for (int press = 0; press < 2; ++press) {
        ASSERT_TRUE(Click("GAMEMENU_L_book"));
        Frames(2);
        EXPECT_FALSE(app->InGameMenu().IsJournalOpen());
        EXPECT_TRUE(Visible("GAMEMENU_L_SS_button"));
    }
    ASSERT_TRUE(Click("GAMEMENU_L_SS_button"));
    EXPECT_EQ(Carried(), "GAMEMENU_L_SS_glow_ani");
}

} // namespace
} // namespace gvtest
