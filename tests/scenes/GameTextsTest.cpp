// The lines the game layer itself shows in the message window and in its dialogs have their
// rows in the generated text table, so a translation can reach them; its stand-alone
// cut-scenes show theirs.
#include "localisation/LocTable.h"
#include "tests/scenes/SceneTest.h"

namespace gvtest {
namespace {

class GameTexts : public SceneTest {};

TEST_F(GameTexts, EveryLineTheGameLayerShowsHasARow)
{
    ASSERT_FALSE(gLocTable.entries.empty()) << "the data folder's text table is not loaded";
    // The section of a line: "" is the common one, which every lookup may fall back on.
    const struct {
        const char* section;
        const char* text;
    } rows[] = {
        {"HintManager_msg", "Hint and skip function is blocked in professional mode..."},
        {"", "Nothing to do here now..."},
        {"", "I feel something strange here... I'd better look on it through lens."},
        {"GameCursor_msg", "It doesn't work here..."},
        {"GameCursor_msg", "Nothing mistical here..."},
        {"GameCursor_msg", "See no mysterious things in here..."},
        {"GameCursor_msg", "Second sight reveals nothing here..."},
        {"", "Find %d differences in the pictures"},
        {"", "Congratulations! You've completed the main game. The bonus game play has been unlocked. "
             "Select \x91play\x92 and explore the bonus chapter!"},
        {"", "Congratulations! You've completed the Bonus Chapter. Thank you for playing the game! Hope "
             "you've enjoyed it."},
        {"", "Gravenmoor: Velmorath"},
        {"", "Collector's Edition"},
    };
    for (const auto& row : rows)
        EXPECT_LT(LocFindEntryNode(row.text, row.section), gLocTable.entries.size())
            << "[" << row.section << "] " << row.text;
}

// The game's three stand-alone cut-scenes show their phrase while its voice runs, then go on
// to their end state by themselves.
TEST_F(GameTexts, TheStandAloneCutScenesShowTheirPhraseAndEndInTheirState)
{
    const struct {
        int state, end;
        const char* text;
    } rows[] = {
        {STATE_TRAILER1, STATE_SCREEN_01, "The night train sets off, and my journey to Gravenmoor begins."},
        {STATE_TRAILER2, STATE_MAIN_MENU, "The villains are caught, yet Gravenmoor keeps a secret or two."},
        {STATE_TRAILER3, STATE_MAIN_MENU, "The last secret of Gravenmoor is told."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.state);
        NewGame();
        SwitchTo(row.state);
        Seconds(1.2); // the start animation
        EXPECT_EQ(app->m_iState, row.state);
        EXPECT_TRUE(Visible("Phrase1"));
        EXPECT_EQ(Prop("Phrase1", "Text"), row.text);
        Seconds(4); // the voice, the pause, the fade-out
        EXPECT_EQ(app->m_iState, row.end);
    }
    EXPECT_EQ(MissingData(), "");
}

} // namespace
} // namespace gvtest
