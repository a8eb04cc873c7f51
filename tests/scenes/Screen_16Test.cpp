// The chapel: the curtain before zoom 1, the candlestick place and the X key, the stone-book
// statue that waits for the column shard, and the amber sphere after the third attribute's
// animation, whichever ends last and also across a reload.
#include "game/GameAnim.h"
#include "scenes/lodge/Screen_16.h"
#include "tests/scenes/SceneTest.h"

#include <algorithm>

namespace gvtest {
namespace {

// Same approach as the street's fixture: play by clicks and time, read the scene's members and
// lists. Item tests go through Give, which carries the item and clicks the spot in one step.
class Chapel : public SceneTest {
protected:
    TScreen_16& S() { return Scene<TScreen_16>(STATE_SCREEN_16); }

    void Enter()
    {
        NewGame();
        SwitchTo(STATE_SCREEN_16);
        Seconds(0.8);
    }
    std::string Line() const { return app->HintWindow().Text(); }
    // Returns the cursor kind of the first hot spot with this name, or 0 when there is none. Tests
    // compare with 0 to show that a spot is gone.
    int Kind(const std::string& name)
    {
        for (const auto& t : S().Targets())
            if (t.widgetName == name)
                return t.cursorKind;
        return 0;
    }
    // Items to be picked up are kept in a list apart from the hot spots, so Kind would not find
    // the amber sphere.
    bool HasPickable(const std::string& name)
    {
        const auto& p = S().Pickables();
        return std::any_of(p.begin(), p.end(), [&](const auto& o) { return o.widgetName == name; });
    }
    void OpenZoom(int k)
    {
        ASSERT_TRUE(Click("Target_zoom_" + std::to_string(k)));
        Seconds(0.6);
    }
    void Give(const char* spot, const char* item, const char* name)
    {
        Carry(item, name);
        ASSERT_TRUE(Click(spot));
    }
};

TEST_F(Chapel, TheFirstCurtainClickOnlyOpensTheCurtain)
{
    Enter();
    // One spot serves two purposes. It starts with the use cursor, for drawing the curtain, and
    // turns into a zoom spot when that is done; the first click must not open the zoom as well.
    EXPECT_EQ(Kind("Target_zoom_1"), TScreen_16::kCursorUse);
    ASSERT_TRUE(Click("Target_zoom_1"));
    Seconds(0.6);
    EXPECT_TRUE(S().m_bOpenShtorkClicked);
    EXPECT_FALSE(S().m_bZoom1);
    EXPECT_EQ(Kind("Target_zoom_1"), TScreen_16::kCursorZoom);
    ASSERT_TRUE(Reload()); // the kind comes back with the saved hot spots
    Seconds(1);
    EXPECT_EQ(Kind("Target_zoom_1"), TScreen_16::kCursorZoom);
    OpenZoom(1);
    EXPECT_TRUE(S().m_bZoom1);
    // The stone book stands in the way: the place for the candlestick shows once the book has been
    // taken.
    EXPECT_FALSE(Visible("z1_Target_use_monk_candlestick"));
    ASSERT_TRUE(Click("z1_stone_book"));
    Seconds(1.5);
    EXPECT_TRUE(S().m_bStoneBookTaken);
    ASSERT_TRUE(Click("z1_Target_use_monk_candlestick"));
    EXPECT_EQ(Line(), "Something was standing here, but was taken. Maybe a pair to the monk-shaped candlestick on "
                      "the right?");
    Give("z1_Target_use_monk_candlestick", "inventory_monk_candlestick", "Monk Candlestick");
    EXPECT_TRUE(S().m_bMonkCandlestickUsed);
    EXPECT_FALSE(app->Inventory().HasItem("inventory_monk_candlestick"));
    Seconds(1);
    ASSERT_TRUE(Click("z1_X_key"));
    Seconds(2);
    EXPECT_TRUE(S().m_bXKeyTaken);
    // Taking the key finishes zoom 1, so it closes without a click on the close field and takes
    // its hot spot and sparkle with it.
    EXPECT_FALSE(S().m_bZoom1);
    EXPECT_EQ(Kind("Target_zoom_1"), 0);
    EXPECT_FALSE(Visible("Particle_zoom_1"));
    EXPECT_TRUE(app->Inventory().HasItem("inventory_X_key"));
}

TEST_F(Chapel, TheStoneBookStatueTakesClicksOnlyAfterTheColumnShard)
{
    Enter();
    S().m_bOpenShtorkClicked = true;
    OpenZoom(2);
    Carry("inventory_stone_book", "Stone Book");
    ASSERT_TRUE(Click("z2_Target_use_stone_book"));
    // The shard still blocks the statue, so the carried book is neither used nor lost from the
    // inventory.
    Seconds(0.5);
    EXPECT_FALSE(S().m_bStoneBookUsed);
    EXPECT_TRUE(app->Inventory().HasItem("inventory_stone_book"));
    // The cursor is emptied so that the shard is clicked with bare hands.
    app->GameCursor().AttachWidget(nullptr, 0, false);
    ASSERT_TRUE(Click("z2_column_shard"));
    Seconds(1.5);
    EXPECT_TRUE(S().m_bColumnShardTaken);
    EXPECT_EQ(Kind("z2_Target_use_stone_book"), TScreen_16::kCursorUse);
    ASSERT_TRUE(Click("z2_Target_use_stone_book"));
    EXPECT_EQ(Line(), "This is archangel Malthael - patron of knowledge. But he is missing correct attribute in "
                      "his hands.");
    Give("z2_Target_use_stone_book", "inventory_stone_book", "Stone Book");
    EXPECT_TRUE(S().m_bStoneBookUsed);
}

TEST_F(Chapel, TheAmberSphereComesAfterTheThirdAttributeWhicheverEndsLast)
{
    // The attributes' animations last 1 s (sword), 1.5 s (spear) and 2 s (stone book).
    const std::vector<std::vector<const char*>> orders = {{"sword", "spear", "stone_book"},
                                                           {"stone_book", "spear", "sword"}};
    // The attributes are given two frames apart, so their animations overlap and the sphere
    // depends on the ends, not on the giving. In both orders the stone book is the last to end,
    // once as the last given and once as the first.
    for (const auto& order : orders) {
        SCOPED_TRACE(order[0]);
        Enter();
        OpenZoom(2);
        ASSERT_TRUE(Click("z2_column_shard"));
        Seconds(1.5);
        for (const char* attribute : order) {
            const std::string item = std::string("inventory_") + attribute;
            Give(("z2_Target_use_" + std::string(attribute)).c_str(), item.c_str(), attribute);
            Frames(2);
        }
        // All three are in place but no animation has ended, so the count is still 0.
        EXPECT_EQ(S().m_iAnglesDone, 0);
        Seconds(1.2);
        // After 1.2 s the sword's second is over, while the stone book's 2 s are not. The count is
        // therefore short of 3 in both orders, and the sphere must not be there yet.
        EXPECT_LT(S().m_iAnglesDone, 3);
        EXPECT_FALSE(HasPickable("z2_amber_sphere"));
        ASSERT_TRUE(Reload()); // leaving mid-animation: the ends still count
        Seconds(2);
        EXPECT_EQ(S().m_iAnglesDone, 3);
        EXPECT_TRUE(HasPickable("z2_amber_sphere"));
        EXPECT_TRUE(Visible("statues_rotated"));
        ASSERT_TRUE(Click("z2_amber_sphere"));
        Seconds(2);
        // With the sphere taken nothing is left to do in zoom 2, so it closes and its spot goes.
        EXPECT_TRUE(S().m_bAmberSphereTaken);
        EXPECT_FALSE(S().m_bZoom2);
        EXPECT_EQ(Kind("Target_zoom_2"), 0);
        EXPECT_EQ(MissingData(), "");
    }
}

TEST_F(Chapel, TheScraperTakesTheWaxIntoTheInventory)
{
    Enter();
    ASSERT_TRUE(Click("Target_use_scraper"));
    EXPECT_EQ(Line(), "I'd better find a tool to scrape this wax if I need it.");
    Give("Target_use_scraper", "inventory_scraper", "Scraper");
    EXPECT_TRUE(S().m_bScraperUsed);
    // The scraper is gone at once, while the wax arrives later, when the scraping has had its
    // time.
    EXPECT_FALSE(app->Inventory().HasItem("inventory_scraper"));
    Seconds(2);
    EXPECT_TRUE(app->Inventory().HasItem("inventory_wax"));
}

TEST_F(Chapel, HintsFollowTheThreeStrands)
{
    // The answer is true where the hinted spot is itself the thing to act on, and false where it
    // merely leads into a zoom. That is why Target_zoom_1 appears with both: true while the
    // curtain is to be drawn, false once it is open. Every row sets m_bTastyFoodTaken, which keeps
    // that item out of the hints.
    struct Row {
        const char* what;
        void (*set)(TScreen_16&);
        const char* item;
        bool answer;
        const char* first;
        int x;
    };
    const Row rows[] = {
        {"the curtain closed", [](TScreen_16& s) { s.m_bTastyFoodTaken = true; }, "", true, "Target_zoom_1", -1},
        {"the scraper held", [](TScreen_16& s) { s.m_bTastyFoodTaken = true; }, "inventory_scraper", true,
         "Target_use_scraper", -1},
        {"the book niche from the nave",
         [](TScreen_16& s) { s.m_bTastyFoodTaken = s.m_bOpenShtorkClicked = true; }, "", false, "Target_zoom_1", -1},
        {"the candlestick held in zoom 1",
         [](TScreen_16& s) { s.m_bTastyFoodTaken = s.m_bOpenShtorkClicked = s.m_bStoneBookTaken = s.m_bZoom1 = true; },
         "inventory_monk_candlestick", true, "z1_Target_use_monk_candlestick", -1},
        {"zoom 1 done",
         [](TScreen_16& s) {
             s.m_bTastyFoodTaken = s.m_bOpenShtorkClicked = s.m_bStoneBookTaken = s.m_bZoom1 = true;
             // With both things taken from zoom 1 and the candlestick in place, the hint in the
             // open zoom names no widget and gives a position instead.
             s.m_bMonkCandlestickUsed = s.m_bXKeyTaken = true;
         },
         "", false, "", 112},
        {"the spear before the sword",
         [](TScreen_16& s) { s.m_bTastyFoodTaken = s.m_bZoom2 = true; }, "inventory_spear", true,
         "z2_Target_use_spear", -1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        NewGame();
        HintRecorder hints;
        S().SetHintManager(&hints);
        if (*r.item)
            GiveItem(r.item, r.item);
        r.set(S());
        EXPECT_EQ(S().MakeHint(), r.answer);
        EXPECT_EQ(hints.first, r.first);
        EXPECT_EQ(hints.x, r.x);
    }
}

TEST_F(Chapel, TheRecordKeepsTheMembersInOrder)
{
    Enter();
    S().SaveState();
    TiXmlElement* r = SavedRecord("Screen_16State", "Screen_16State");
    // m_iAnglesDone is part of the record. The test of the sphere reloads with the count short of
    // 3 and relies on it being carried over.
    const std::vector<std::string> attributes = {
        "version", "m_bZoom1", "m_bZoom2", "m_bStoneBookTaken", "m_bXKeyTaken", "m_bMonkCandlestickUsed",
        "m_bColumnShardTaken", "m_bSwordUsed", "m_bSpearUsed", "m_bStoneBookUsed", "m_iAnglesDone",
        "m_bAmberSphereTaken", "m_bTastyFoodTaken", "m_bScraperUsed", "m_bOpenShtorkClicked"};
    EXPECT_EQ(AttributeNames(r), attributes);
    // The children follow in a fixed order as well, the scene's animations first and the hidden
    // object game last.
    const std::vector<std::string> children = {"open_shtork", "use_scraper", "z1_use_monk_candlestick",
                                               "angel_rotate", "use_sword", "use_spear", "use_stone_book",
                                               "HiddenObjectGame"};
    EXPECT_EQ(ChildNames(r), children);
}

} // namespace
} // namespace gvtest
