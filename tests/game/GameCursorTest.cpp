// The game cursor: kinds, the drop check and its guard after a restore, the message rules
// of a failed drop, the miss-click penalty, fly-backs, save and load.
#include "SceneFixture.h"

#include <tinyxml.h>

using namespace gvtest;

namespace {

// Drives the game cursor by hand through a fixture that builds a cursor layout and a scene with
// two widgets to carry. Two measures of time matter: drop checks and the guard after a restore
// count frames, set with FrameTo, while the penalty, the animations and the age of a hint text
// follow the fixture's clock. Nothing advances by itself, so a test moves the frame or clock and
// then calls ResolvePendingDrop, Place or UpdateAnimations. Kinds number this list from 1: kind 3
// is cursor_scroll_left and kind 13 is cursor_zoom.
const char* const kKindWidgets[] = {"cursor_arrow", "cursor_action", "cursor_scroll_left", "cursor_scroll_right",
                                    "cursor_goback", "cursor_gofwd", "cursor_goleft", "cursor_goright",
                                    "cursor_gofr", "cursor_gofl", "cursor_gobr", "cursor_gobl",
                                    "cursor_zoom", "cursor_hand", "cursor_SS"};

class GameCursorTest : public SceneFixture {
protected:
    // The order matters: the layout file must be in place before LoadLayout reads it, and the base
    // set-up must come before app is used.
    void SetUp() override
    {
        SceneFixture::SetUp();
        std::vector<TestWidget> cursor;
        for (const char* name : kKindWidgets)
            cursor.push_back(Bitmap(name, 0, 0, 32, 32));
        Put("screen\\cursor\\layout.xml", SceneLayoutXml(cursor));
        // The positions are checked later: 500 and 710 for the key, 900 as the place the lens
        // flies back to.
        StartScene({Bitmap("inv_key", 500, 710, 80, 60), Bitmap("GAMEMENU_L_SS_glow_ani", 900, 700, 60, 60)});
        c = &app->GameCursor();
        c->LoadLayout();
        // The frame that the numbers in the tests count from: a check scheduled now is due at 103.
        app->SetFrameCount(100);
    }
    // Sets the counter only; a due drop check still waits for ResolvePendingDrop, and the clock
    // stays where it is.
    void FrameTo(int frame) { app->SetFrameCount(frame); }

    TGameCursor* c = nullptr;
};

TEST_F(GameCursorTest, KindsShowTheirWidgetOrSystemCursor)
{
    EXPECT_EQ(c->GetKind(), 1);
    c->SetKind(3);
    c->ApplyKind();
    EXPECT_EQ(c->GetCurrentWidget(), W("cursor_scroll_left"));
    EXPECT_EQ(Prop("cursor_scroll_left", "Visible"), "1");
    EXPECT_EQ(Prop("cursor_arrow", "Visible"), "0");
    // With the custom cursor on, the widget is the pointer and the system cursor is 0. Turning
    // customCursor off takes effect at the next ApplyKind.
    EXPECT_EQ(c->GetSystemCursor(), 0);
    app->customCursor = false;
    c->ApplyKind();
    EXPECT_EQ(c->GetSystemCursor(), 32512);
    c->SetKind(13);
    c->ApplyKind();
    EXPECT_EQ(c->GetSystemCursor(), 116);
    // Something hanging shows the hand whatever the kind.
    c->AttachWidget(W("inv_key"), 1, true);
    // The kind is still 13 here, yet the hand replaces both the zoom widget and the system cursor
    // 116.
    c->ApplyKind();
    EXPECT_EQ(c->GetCurrentWidget(), W("cursor_hand"));
    EXPECT_EQ(c->GetSystemCursor(), 111);
    app->customCursor = true;
}

TEST_F(GameCursorTest, DroppedItemReturnsAfterThreeFramesWithItsMessage)
{
    // The item has to be in the inventory for the failed drop to bring its message; the rules test
    // below covers the case where it is not.
    app->Inventory().AddItem("Key", "inv_key", nullptr, false, false);
    c->AttachWidget(W("inv_key"), 1, true);
    EXPECT_EQ(Prop("inv_key", "zOrder"), "249");
    c->ScheduleDropCheck();
    EXPECT_EQ(c->GetPendingDropFrame(), 103u);
    // The due frame itself is too early: at 103 the item still hangs, and 104 is the first frame
    // that resolves the drop.
    FrameTo(103);
    c->ResolvePendingDrop();
    EXPECT_EQ(c->GetAttachment(), W("inv_key"));
    clock.Advance(1000);
    FrameTo(104);
    c->ResolvePendingDrop();
    EXPECT_EQ(c->GetAttachment(), nullptr);
    // The item flies back to its slot.
    EXPECT_TRUE(hxAnimationManager::Get()->IsRegistered("inv_key|flyout"));
    EXPECT_EQ(app->HintWindow().Text(), "It doesn't work here...");
    EXPECT_EQ(Prop("inv_key", "Left"), "500.000000");
    // 0 means that no check is pending.
    EXPECT_EQ(c->GetPendingDropFrame(), 0u);
}

TEST_F(GameCursorTest, FailedDropMessageRules)
{
    struct Case {
        const char* what;
        bool inInventory;
        bool recentText;
        bool message;
    } cases[] = {{"normal", true, false, true}, {"not in the bar", false, false, false}, {"text too recent", true, true, false}};
    // All rows share one app, so each round first clears the hint, lets a second pass and empties
    // the inventory. Otherwise the message of one row would count as recent text in the next.
    for (const Case& k : cases) {
        app->HintWindow().ShowText("", "");
        clock.Advance(1000);
        app->Inventory().Clear();
        if (k.inInventory)
            app->Inventory().AddItem("Key", "inv_key", nullptr, false, false);
        // Shown after the clock was advanced, so no time lies between this text and the failed
        // drop.
        if (k.recentText)
            app->HintWindow().ShowText("other", "");
        c->AttachWidget(W("inv_key"), 1, true);
        // Sets the counter back from 204 in later rounds, so that each row schedules at 200, is
        // due at 203 and resolves at 204.
        FrameTo(200);
        c->ScheduleDropCheck();
        FrameTo(204);
        c->ResolvePendingDrop();
        // Visibility alone would not do: in the last row the window may still show "other", so the
        // text is compared as well.
        EXPECT_EQ(app->HintWindow().IsVisible() && app->HintWindow().Text() == "It doesn't work here...", k.message)
            << k.what;
        EXPECT_EQ(c->GetAttachment(), nullptr) << k.what;
    }
    // A used attachment cancels the check.
    c->AttachWidget(W("inv_key"), 1, true);
    c->ScheduleDropCheck();
    c->CancelDropCheck();
    FrameTo(300);
    c->ResolvePendingDrop();
    EXPECT_EQ(c->GetAttachment(), W("inv_key"));
}

TEST_F(GameCursorTest, RestoredAttachmentIgnoresClicksForTenFrames)
{
    c->AttachWidget(W("inv_key"), 1, true);
    TiXmlElement root("Save");
    c->Save(&root);
    // Empties the cursor, so that the attachment seen after Load can only come from the saved
    // element.
    c->AttachWidget(nullptr, 0, true);
    // Moves well away from frame 100, where the save was made, to show that the guard counts from
    // the load. Loaded at 500, it still refuses a check at 510; at 511 one is accepted and falls
    // due at 511 + 3 = 514.
    FrameTo(500);
    c->Load(&root);
    EXPECT_EQ(c->GetAttachment(), W("inv_key"));
    FrameTo(510);
    c->ScheduleDropCheck();
    EXPECT_EQ(c->GetPendingDropFrame(), 0u);
    FrameTo(511);
    c->ScheduleDropCheck();
    EXPECT_EQ(c->GetPendingDropFrame(), 514u);
}

TEST_F(GameCursorTest, SaveWithoutAttachmentWritesVersionAndKind)
{
    c->SetKind(5);
    TiXmlElement root("Save");
    c->Save(&root);
    c->Save(&root); // replaces, never duplicates
    TiXmlElement* e = root.FirstChildElement("Cursor");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->NextSiblingElement("Cursor"), nullptr);
    int attributes = 0;
    // Counting the attributes catches any attachment data written without an attachment, which the
    // checks by name below would miss.
    for (const TiXmlAttribute* a = e->FirstAttribute(); a; a = a->Next())
        ++attributes;
    EXPECT_EQ(attributes, 2);
    EXPECT_STREQ(e->Attribute("version"), "1");
    EXPECT_STREQ(e->Attribute("kind"), "5");

    c->AttachWidget(W("inv_key"), 2, false);
    c->Save(&root);
    // Looked up again because Save replaces the element, so the earlier pointer no longer stands
    // for the saved state.
    e = root.FirstChildElement("Cursor");
    EXPECT_STREQ(e->Attribute("AttachmentWidget"), "inv_key");
    EXPECT_STREQ(e->Attribute("AttachmentBehaviour"), "2");
    EXPECT_STREQ(e->Attribute("iAttachmentOnLevelY"), "710");
    // A kind out of the table from a damaged save falls back to the arrow.
    e->SetAttribute("kind", 99);
    c->Load(&root);
    EXPECT_EQ(c->GetKind(), 1);
}

TEST_F(GameCursorTest, PenaltySpinsTheArrowForThreeSeconds)
{
    // A kind other than the arrow, so the test can tell the penalty's arrow from the cursor's
    // normal look and see the zoom return.
    c->SetKind(13);
    c->StartMissClickPenalty();
    EXPECT_TRUE(c->IsMissClickPenaltyActive());
    clock.Advance(250);
    c->Place();
    // A full turn takes a second: 250 ms give 360 * 0.25 = 90 degrees. After 1250 ms the angle is
    // 450, so it is not brought back below 360.
    EXPECT_NEAR(W("cursor_arrow")->GetPropertyFloatByName("Rotate"), 90.0f, 2.0f);
    EXPECT_EQ(Prop("cursor_arrow", "Visible"), "1");
    EXPECT_EQ(Prop("cursor_zoom", "Visible"), "0");
    clock.Advance(1000);
    c->Place();
    EXPECT_NEAR(W("cursor_arrow")->GetPropertyFloatByName("Rotate"), 450.0f, 2.0f);
    // Brings the total to 250 + 1000 + 1800 = 3050 ms, just past the three seconds. The penalty is
    // over by the clock alone, before Place swaps the widgets back.
    clock.Advance(1800);
    EXPECT_FALSE(c->IsMissClickPenaltyActive());
    c->Place();
    EXPECT_EQ(Prop("cursor_zoom", "Visible"), "1");
    EXPECT_FLOAT_EQ(W("cursor_zoom")->GetPropertyFloatByName("Rotate"), 0.0f);
}

TEST_F(GameCursorTest, LensDroppedOnNothingFliesBack)
{
    c->AttachWidget(W("GAMEMENU_L_SS_glow_ani"), 2, false);
    // Stands in for the player dragging the lens away; the flight must end at 900 again, not here.
    W("GAMEMENU_L_SS_glow_ani")->SetPropertyFloatByName("Left", 300.0f, 0);
    c->ScheduleDropCheck();
    FrameTo(104);
    c->ResolvePendingDrop();
    EXPECT_EQ(c->GetAttachment(), nullptr);
    EXPECT_NE(app->HintWindow().Text().find("here"), std::string::npos);
    EXPECT_TRUE(c->HasFlyBacks());
    // 60 steps of 34 ms make 2040 ms, enough for the flight to end. The animations move only when
    // UpdateAnimations runs, so advancing the clock alone would leave the lens in the air.
    for (int i = 0; i < 60; ++i) {
        clock.Advance(34);
        hxAnimationManager::Get()->UpdateAnimations();
    }
    EXPECT_FALSE(c->HasFlyBacks());
    EXPECT_EQ(c->FlyBackCount(), 0u);
    EXPECT_NEAR(W("GAMEMENU_L_SS_glow_ani")->GetPropertyFloatByName("Left"), 900.0f, 1.0f);
}

TEST_F(GameCursorTest, StoppedFlyBackLeavesNoStaleEntry)
{
    c->AttachWidget(W("GAMEMENU_L_SS_glow_ani"), 2, false);
    // Starts the flight directly, without a drop check, so no frames have to pass.
    c->FlyAttachmentBack(W("GAMEMENU_L_SS_glow_ani"));
    EXPECT_TRUE(c->HasFlyBacks());
    // A screen change stops every animation: the fly-back's end never comes.
    hxAnimationManager::Get()->StopAllAnimations();
    // With no end to clear the entry, HasFlyBacks must still answer false; code waiting for the
    // flights to finish would otherwise wait for good.
    EXPECT_FALSE(c->HasFlyBacks());
}

} // namespace
