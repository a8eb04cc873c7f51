// The text and picture find-lists: entry texts, strike-outs, colours, special names, save
// and load, and damaged saves.
#include "SceneFixture.h"

#include "studio/hxTextLabel.h"

#include <tinyxml.h>

using namespace gvtest;

namespace {

// Drives the find-lists through their calls and reads the outcome back as widget properties. The
// fixture starts a scene with the list's widgets and empties the text list, so the first entry a
// test adds lands in row 1. Tests add entries, set found counts and compare text, colour,
// strike-out and visibility. Later ones send a list through a Scene element and back, or feed it
// counts that do not fit. The dummy list is tested without the fixture, as it needs no widgets.
class HiddenObjectsListTest : public SceneFixture {
protected:
    void SetUp() override
    {
        SceneFixture::SetUp();
        StartScene(ListWidgets());
        list = &app->ObjectsList();
        list->Clear();
    }
    THiddenObjectsList* list = nullptr;
};

TEST_F(HiddenObjectsListTest, CountedEntryShowsProgressAndStrikesOutWhenComplete)
{
    // The second argument ends up as sortOrder, the third is the number to find and the fourth
    // becomes hasDependency.
    list->AddItem("Key", 1, 3, false);
    EXPECT_EQ(Prop("HOList_BItem1", "Text"), "Key(0/3)");
    EXPECT_EQ(Prop("HOList_BItem1", "Color"), "0xffcccbc3");
    // The count is absolute, not an increment: 2 and then 3 gives 3 of 3. Only reaching the total
    // strikes the row out and changes its colour.
    list->SetItemFoundCount("Key", 2);
    EXPECT_EQ(Prop("HOList_BItem1", "Text"), "Key(2/3)");
    EXPECT_EQ(Prop("HOList_BItem1", "StrikeOut"), "0");
    list->SetItemFoundCount("Key", 3);
    EXPECT_EQ(Prop("HOList_BItem1", "StrikeOut"), "1");
    EXPECT_EQ(Prop("HOList_BItem1", "Color"), "0xff50515e");
    list->SetItemFoundCount("Nobody", 1); // unknown names change nothing
    EXPECT_EQ(list->GetEntry(1).numFound, 3);
}

TEST_F(HiddenObjectsListTest, SpecialNamesAndModes)
{
    list->AddItem("Apple", 1, 1, false);
    // A leading * keeps the row but blanks its text, so Lamp still goes to row 3.
    list->AddItem("*secret", 1, 1, false);
    list->AddItem("Lamp", 1, 2, true);
    EXPECT_EQ(Prop("HOList_BItem1", "Text"), "Apple");
    EXPECT_EQ(Prop("HOList_BItem2", "Text"), "");
    EXPECT_EQ(Prop("HOList_BItem3", "Color"), "0xffffff00");

    // This entry also leaves its row blank and reports what remains in the central text: 5 - 1 =
    // 4, then nothing at 5 of 5.
    list->AddItem("#difference", 1, 5, false);
    list->SetItemFoundCount("#difference", 1);
    EXPECT_EQ(Prop("HOList_BItem4", "Text"), "");
    EXPECT_NE(Prop("gamemenu_centraltext", "Text").find('4'), std::string::npos);
    list->SetItemFoundCount("#difference", 5);
    EXPECT_EQ(Prop("gamemenu_centraltext", "Text"), "");

    // A digit name is repeated once per object, so 3 gives 666. Progress strikes out that many
    // characters, which is why StrikeOut is already on at 2 of 3.
    list->AddItem("6", 1, 3, false);
    EXPECT_EQ(Prop("HOList_BItem5", "Text"), "666");
    list->SetItemFoundCount("6", 2);
    auto* label = dynamic_cast<hxTextLabel*>(W("HOList_BItem5"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->strikeOutLength, 2);
    EXPECT_EQ(Prop("HOList_BItem5", "StrikeOut"), "1");

    list->Clear();
    list->SetNamesOnly(true);
    list->AddItem("Coin", 1, 3, false);
    EXPECT_EQ(Prop("HOList_BItem1", "Text"), "Coin");
    list->SetItemFoundCount("Coin", 3);
    EXPECT_EQ(Prop("HOList_BItem1", "StrikeOut"), "1");
    list->SetNamesOnly(false);
}

TEST_F(HiddenObjectsListTest, BigModeHoldsNineSmallModeTwelve)
{
    // Ten adds against nine big rows: the tenth is dropped without disturbing the others.
    for (int i = 0; i < 10; ++i)
        list->AddItem("I" + std::to_string(i), 1, 1, false);
    EXPECT_EQ(list->UsedCount(), 9);
    list->SetBigItemMode(false);
    list->Clear();
    EXPECT_EQ(Prop("HOList_Item1", "Visible"), "1");
    EXPECT_EQ(Prop("HOList_BItem1", "Visible"), "0");
    // Row n holds I(n-1), so row 12 shows I11 and the thirteenth name, I12, is dropped.
    for (int i = 0; i < 13; ++i)
        list->AddItem("I" + std::to_string(i), 1, 1, false);
    EXPECT_EQ(list->UsedCount(), 12);
    EXPECT_EQ(Prop("HOList_Item12", "Text"), "I11");
}

TEST_F(HiddenObjectsListTest, SaveAndLoadReproduceTheList)
{
    // One entry is part found, the other complete and dependent, so text, colour and strike-out
    // each have something to lose in the round trip.
    list->AddItem("Key", 4, 3, false);
    list->AddItem("Rope", 6, 1, true);
    list->SetItemFoundCount("Key", 2);
    list->SetItemFoundCount("Rope", 1);
    const std::string text1 = Prop("HOList_BItem1", "Text");
    const std::string colour2 = Prop("HOList_BItem2", "Color");

    TiXmlElement scene("Scene");
    list->Save(&scene);
    TiXmlElement* saved = scene.FirstChildElement("HiddenObjectsList");
    ASSERT_NE(saved, nullptr);
    EXPECT_STREQ(saved->Attribute("usedCount"), "2");

    // Emptied first, so that whatever the checks below see came from Load.
    list->Clear();
    EXPECT_TRUE(list->IsEmpty());
    ASSERT_TRUE(list->Load(&scene));
    EXPECT_EQ(list->UsedCount(), 2);
    EXPECT_EQ(Prop("HOList_BItem1", "Text"), text1);
    EXPECT_EQ(Prop("HOList_BItem2", "Color"), colour2);
    EXPECT_EQ(Prop("HOList_BItem2", "StrikeOut"), "1");
    EXPECT_EQ(list->GetEntry(1).sortOrder, 4);
    EXPECT_TRUE(list->GetEntry(2).hasDependency);
}

TEST_F(HiddenObjectsListTest, DamagedSavesAreRefused)
{
    // 100 and 13 exceed even the twelve small rows and -1 is below zero. Thirteen items are
    // supplied, so 13 is not refused for lack of them.
    for (int used : {100, 13, -1}) {
        TiXmlElement scene("Scene");
        TiXmlElement saved("HiddenObjectsList");
        saved.SetAttribute("usedCount", used);
        for (int i = 0; i < 13; ++i) {
            TiXmlElement item("Item");
            item.SetAttribute("displayName", "X" + std::to_string(i));
            item.SetAttribute("count", 1);
            saved.InsertEndChild(item);
        }
        // InsertEndChild stores a copy, so the items must already be in place here.
        scene.InsertEndChild(saved);
        // An entry from before the load shows that a refusal also empties the list.
        list->AddItem("Old", 1, 1, false);
        EXPECT_FALSE(list->Load(&scene)) << used;
        EXPECT_TRUE(list->IsEmpty()) << used;
    }
    // Fewer Item children than the count: the ones present are read.
    TiXmlElement scene("Scene");
    TiXmlElement saved("HiddenObjectsList");
    saved.SetAttribute("usedCount", 3);
    TiXmlElement item("Item");
    item.SetAttribute("displayName", "Only");
    item.SetAttribute("count", 1);
    saved.InsertEndChild(item);
    scene.InsertEndChild(saved);
    EXPECT_TRUE(list->Load(&scene));
    EXPECT_EQ(list->UsedCount(), 1);
}

TEST_F(HiddenObjectsListTest, PictureListShowsRegisteredEntriesUntilFound)
{
    THiddenObjectsListPic& pic = app->PictureObjectsList();
    pic.RemoveAllItems();
    EXPECT_TRUE(pic.IsEmpty());
    // Registering ties the name to its widget but adds nothing to the list; that takes AddItem.
    pic.AddEntry("Key", "HOList_BItem1", 2);
    pic.AddItem("Unknown", 0, 1, false); // unregistered: ignored
    EXPECT_TRUE(pic.IsEmpty());
    pic.AddItem("Key", 0, 2, false);
    EXPECT_FALSE(pic.IsEmpty());
    EXPECT_EQ(Prop("HOList_BItem1", "Visible"), "1");
    EXPECT_GT(pic.GetRemainingAppearFrames(), 0);
    int x = 0, y = 0;
    pic.GetItemCenter("Key", x, y);
    EXPECT_EQ(x, 100 + 45);
    EXPECT_EQ(y, 700 + 10);
    // Finding 2 of 2 hides the picture, yet the entry keeps its count for the save below.
    pic.SetItemFoundCount("Key", 2);
    EXPECT_EQ(Prop("HOList_BItem1", "Visible"), "0");

    TiXmlElement scene("Scene");
    pic.Save(&scene);
    pic.RemoveAllItems();
    pic.Load(&scene);
    ASSERT_EQ(pic.Entries().count("Key"), 1u);
    EXPECT_EQ(pic.Entries().at("Key").numFound, 2);
    EXPECT_TRUE(pic.IsListVisible());
}

TEST(HiddenObjectsListDummyTest, IsAlwaysEmpty)
{
    THiddenObjectsListDummy dummy;
    dummy.AddItem("A", 1, 1, false);
    EXPECT_TRUE(dummy.IsEmpty());
}

} // namespace
