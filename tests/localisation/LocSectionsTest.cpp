/*
 * Checks the order and titles of the table's sections, and the ini file that is written and read
 * by that order. Sections are registered with a title, rows are added, and LocOrderedSections or
 * the exported file shows the outcome. The ini tests go through a file in a temporary folder and
 * touch only the English column. Its keys are row positions in gLocTable, so a file fits only a
 * table whose rows stand in the same order.
 */
#include "LocFixture.h"
#include "tests/support/TestSupport.h"

#include "platform/PrivateProfile.h"

class LocSectionsTest : public LocFixture {};

TEST_F(LocSectionsTest, GameRegistryAndItsOrder)
{
    LocRegisterGameSections();
    ASSERT_EQ(gLocTable.sections.size(), 183u);
    EXPECT_EQ(gLocTable.sections.front().name, "intro1_layout");
    EXPECT_EQ(gLocTable.sections.back().name, "inventory");
    Add("a", "");
    Add("b", "screen_01_msg");
    const auto list = LocOrderedSections(gLocTable);
    // Of the 183 registered sections only the two that hold rows are listed, in the registry's
    // order and not in that of the rows.
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].name, "screen_01_msg");
    EXPECT_EQ(list[0].title, "Start Screen (BBT)");
    EXPECT_EQ(list[1].name, "");
    EXPECT_EQ(list[1].title, "Common");
    EXPECT_EQ(gLocTable.sections[2].name, "screen_01_msg"); // respelt as the table has it
}

TEST_F(LocSectionsTest, UnregisteredAndCaseTwins)
{
    LocRegisterSection("Screen_01_msg", "Start");
    LocRegisterSection("unused", "Never held");
    Add("a", "zz_misspelt");
    Add("b", "screen_01_msg");
    Add("c", "Screen_01_MSG");
    const auto list = LocOrderedSections(gLocTable);
    // "unused" holds no row and drops out. Sections nobody registered follow the registered ones
    // in byte order, with their name as title.
    ASSERT_EQ(list.size(), 3u);
    // "Screen_01_MSG" sorts before "screen_01_msg" byte-wise and takes the registered place.
    EXPECT_EQ(list[0].name, "Screen_01_MSG");
    EXPECT_EQ(list[0].title, "Start");
    EXPECT_EQ(list[1].name, "screen_01_msg");
    EXPECT_EQ(list[1].title, "screen_01_msg");
    EXPECT_EQ(list[2].name, "zz_misspelt");
}

class LocIniTest : public LocFixture {
protected:
    std::string Path() const { return (m_dir / "loc.ini").string(); }
    gvtest::TempDir m_dir;
};

TEST_F(LocIniTest, ExportWritesSectionsInOrderWithTableWideNumbers)
{
    LocRegisterSection("b", "Bee");
    Add("one", "a", {"One"});
    Add("two", "b", {"Two"});
    Add("three", "a", {"Three"});
    Add("four", "", {"Four"});
    ASSERT_TRUE(ExportLocIni(Path()));
    // The numbers count through the whole table: "three" is the third row and becomes KEY000002,
    // though it is the second key of [a].
    EXPECT_EQ(gvtest::ReadFile(Path()), "[b]\r\nSECTION Comment=<<< Bee >>>\r\nKEY000001=Two\r\n"
                                        "[]\r\nSECTION Comment=<<< Common >>>\r\nKEY000003=Four\r\n"
                                        "[a]\r\nSECTION Comment=<<< a >>>\r\nKEY000000=One\r\nKEY000002=Three\r\n");
}

TEST_F(LocIniTest, LoadChangesOnlyTheEnglishColumnOfHeldEntries)
{
    Add("one", "a", {"One", "Odin"});
    Add("two", "b", {"Two"});
    Add("three", "a", {"Three"});
    // [A] reaches section "a" despite its case. The marker value leaves "Three" alone, and number
    // 9 has no row.
    gvtest::WriteFile(Path(), "[A]\nKEY000000=Uno\nKEY000002=###STRINGISNOFOUND###\nKEY000009=Stray\n"
                              "[b]\nKEY000001=\n");
    LoadLocIni(Path());
    EXPECT_EQ(gLocTable.entries[0][1], "Uno");
    EXPECT_EQ(gLocTable.entries[0][2], "Odin");
    EXPECT_EQ(gLocTable.entries[1][1], ""); // an empty value empties the column
    EXPECT_EQ(gLocTable.entries[2][1], "Three");
    EXPECT_EQ(gLocTable.entries.size(), 3u);
    // A missing file changes nothing.
    LocReloadIni((m_dir / "none.ini").string());
    EXPECT_EQ(gLocTable.entries[0][1], "Uno");
}

TEST_F(LocIniTest, RewriteKeepsStaleKeysAndRoundTrips)
{
    Add("one", "a", {"One"});
    Add("two", "a", {"Two"});
    ASSERT_TRUE(ExportLocIni(Path()));
    gLocTable.entries.pop_back();
    gLocTable.entries[0][1] = "Changed";
    gLocTable.Touch();
    // Writing over an existing file updates its keys one by one, so KEY000001 survives though its
    // row is gone.
    ASSERT_TRUE(ExportLocIni(Path()));
    EXPECT_EQ(platform::GetPrivateProfileString("a", "KEY000001", "#", Path()), "Two");
    EXPECT_EQ(platform::GetPrivateProfileString("a", "KEY000000", "#", Path()), "Changed");
    // A long text reads back cut to 4095 characters; a text with a line break is left out.
    gLocTable.entries[0][1] = std::string(5000, 'x');
    Add("multi", "a", {"two\nlines"});
    const std::string fresh = (m_dir / "fresh.ini").string();
    ASSERT_TRUE(ExportLocIni(fresh));
    // Emptied so that the text checked below can only come from the file.
    gLocTable.entries[0][1].clear();
    gLocTable.entries[1][1] = "kept";
    LoadLocIni(fresh);
    EXPECT_EQ(gLocTable.entries[0][1], std::string(4095, 'x'));
    EXPECT_EQ(gLocTable.entries[1][1], "kept");
}
