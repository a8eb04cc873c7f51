// The lines the game layer itself shows in the message window and in its dialogs have their
// rows in the generated text table, so a translation can reach them.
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

} // namespace
} // namespace gvtest
