// The salon in Prague: the explosion back to the bar, the shaker's first missing thing, the
// pieces carried from the table, the cocktail's poison and dye, the glass and the way back.
#include "scenes/salon/Screen_29.h"
#include "scenes/salon/Screen_38.h"
#include "tests/scenes/SalonSceneTest.h"

namespace gvtest {
namespace {

// Plays the salon through clicks and carried items, and checks the spoken line and the scene's
// flags after each step. Inventory items go through Use, while things lying on the table go
// through Piece, which picks them up with a click.
class CocktailSalon : public SalonSceneTest {
protected:
    TScreen_38& S() { return Scene<TScreen_38>(STATE_SCREEN_38); }

    void Enter()
    {
        NewGame();
        SwitchTo(STATE_SCREEN_38);
        Seconds(0.8);
    }
    // Checks that the spot took the click, not that it accepted the item, so the same helper
    // serves the refused uses below.
    void Use(const char* item, const char* display, const char* spot)
    {
        Carry(item, display);
        ASSERT_TRUE(Click(spot)) << item;
    }
    void Piece(const char* piece)
    {
        ASSERT_TRUE(Click(piece));
        // A piece from the table hangs on the cursor under its own widget name. The empty name
        // after the shaker click shows that it was accepted.
        ASSERT_EQ(Carried(), piece);
        ASSERT_TRUE(Click("Target_shaker"));
        EXPECT_EQ(Carried(), "");
    }
};

TEST_F(CocktailSalon, TheFirstClickExplodesAndSendsTheHeroineToTheBarWhereTheBoomFollows)
{
    Enter();
    ASSERT_TRUE(Click("Target_click"));
    EXPECT_TRUE(S().m_bS38Clicked);
    Seconds(3);
    EXPECT_EQ(app->State(), STATE_SCREEN_29);
    EXPECT_TRUE(Scene<TScreen_29>(STATE_SCREEN_29).m_bBoomAniPlayed);
}

TEST_F(CocktailSalon, TheShakerNamesTheFirstMissingThingThenTheCocktailIsPoisonedDyedAndTaken)
{
    Enter();
    // Stands in for the first click, which would otherwise set off the explosion and leave for the
    // bar.
    S().m_bS38Clicked = true;
    ASSERT_TRUE(Click("Target_shaker"));
    EXPECT_EQ(Line(), "To make a French cocktail champagne have to be poured in this shaker.");
    Use("inventory_champagne", "Champagne", "Target_shaker");
    Use("inventory_gin_bottle", "Gin Bottle", "Target_shaker");
    Use("inventory_lemon", "Lemon", "Target_use_lemon");
    Use("inventory_manicure_knife", "Manicure Knife", "Target_use_lemon");
    EXPECT_FALSE(Visible("Target_use_sugar-basin"));
    Carry("inventory_sugar-basin", "Sugar Basin");
    // The basin's spot is hidden until the basin is carried; one frame runs between picking it up
    // and clicking the spot.
    Frames(1);
    ASSERT_TRUE(Click("Target_use_sugar-basin"));
    EXPECT_TRUE(S().m_bSugarBasinUsed);
    Piece("u_shugar");
    Piece("u_ice");
    Use("inventory_wine_glass", "Wine Glass", "Target_use_wine_glass");
    // The lemon is in place and cut, but its juice is not in the shaker.
    ASSERT_TRUE(Click("Target_shaker"));
    // Champagne, gin, sugar and ice are in by now, so the line moves on from champagne to lemon
    // juice. Cutting the lemon does not count until u_lemon_use has been carried over.
    EXPECT_EQ(Line(), "To make a French cocktail lemon juice have to be poured in this shaker.");
    EXPECT_FALSE(S().m_bShakerClicked);
    Piece("u_lemon_use");
    EXPECT_FALSE(Visible("u_lemon_use"));
    Use("inventory_poison", "Poison", "Target_cocktail"); // not before mixing
    EXPECT_FALSE(S().m_bPoisonUsed);
    // The refused poison still hangs on the cursor. It is put down so that the shaker is clicked
    // with an empty hand, which is what mixes the cocktail.
    app->GameCursor().AttachWidget(nullptr, 0, false);
    ASSERT_TRUE(Click("Target_shaker"));
    EXPECT_TRUE(S().m_bShakerClicked);
    Use("inventory_dye_stuff", "Dye Stuff", "Target_cocktail"); // not before the poison
    EXPECT_FALSE(S().m_bDyeStuffUsed);
    Use("inventory_poison", "Poison", "Target_cocktail");
    EXPECT_TRUE(S().m_bPoisonUsed);
    Use("inventory_dye_stuff", "Dye Stuff", "Target_cocktail");
    EXPECT_TRUE(S().m_bDyeStuffUsed);
    Seconds(0.6);
    ASSERT_TRUE(Click("glass_poisoness_cocktail"));
    // Two stages: after 1.5 seconds the cocktail is in the inventory and the salon is still on
    // show, and two seconds later the bar is.
    Seconds(1.5);
    EXPECT_TRUE(app->Inventory().HasItem("inventory_poisoness_cocktail"));
    EXPECT_EQ(app->State(), STATE_SCREEN_38);
    Seconds(2);
    EXPECT_EQ(app->State(), STATE_SCREEN_29);
    EXPECT_EQ(MissingData(), "");
}

TEST_F(CocktailSalon, AfterTheBarsBoomEveryEntryGreetsWithTheGlassLine)
{
    NewGame();
    Scene<TScreen_29>(STATE_SCREEN_29).m_bBoomAniPlayed = true;
    for (int entry = 0; entry < 2; ++entry) {
        // Replaces the text left by the previous pass; without it the second entry could pass on
        // the first one's line.
        app->HintWindow().ShowText("before", TChapterScene::kTextColour);
        SwitchTo(STATE_SCREEN_38);
        Seconds(0.8);
        EXPECT_EQ(Line(), "Now all I have to do is pour a cocktail in appropriate glass.");
        SwitchTo(STATE_SCREEN_29);
        Seconds(0.3);
    }
}

} // namespace
} // namespace gvtest
