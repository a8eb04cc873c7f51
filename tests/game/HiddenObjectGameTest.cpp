// The scene base: callback names, object lists, the hidden-object click and its flight,
// the completion, miss clicks, flight frames, hint points and screen changes.
#include "SceneFixture.h"

#include "files/ImageLib.h"
#include "game/GameFunctor.h"
#include "game/ui/Menu.h"
#include "studio/hxAnimationManager.h"

using namespace gvtest;

namespace {

// The hint manager as the scene sees it, recording the points and effects it is asked for.
class TRecordingHints : public THintManager {
public:
    // Keeps the last point alone and ignores the layer, so a test reads it right after the hint it
    // asked for.
    void HintToPoint(int x, int y, int layer) override
    {
        hintX = x;
        hintY = y;
    }
    void PlayFoundEffectAt(int x, int y, int layer) override { ++foundEffects; }
    int hintX = 0, hintY = 0;
    int foundEffects = 0;
};

class HiddenObjectGameTest : public SceneFixture {
protected:
    // The widgets must be complete before StartScene, which builds the scene from them. The list
    // widgets come first because the find-list tests read their text.
    void SetUp() override
    {
        SceneFixture::SetUp();
        std::vector<TestWidget> widgets = ListWidgets();
        widgets.push_back(Bitmap("ho_key1", 200, 200, 50, 40));
        widgets.push_back(Bitmap("ho_key2", 300, 200, 50, 40));
        widgets.push_back(Bitmap("ho_key3", 400, 200, 50, 40));
        widgets.push_back(Bitmap("ho_lamp", 500, 300, 60, 60));
        widgets.push_back(Bitmap("door", 0, 0, 100, 300));
        // Sixteen small widgets for the random selection test; a step of 10 with a width of 8
        // keeps them from overlapping.
        for (int i = 0; i < 16; ++i)
            widgets.push_back(Bitmap("ho_" + std::to_string(i), 600 + 10 * i, 100, 8, 8));
        StartScene(widgets);
        app->ObjectsList().Clear();
        // Miss clicks are not penalised at difficulty 1, so the tests start at 3 and lower it
        // where that matters.
        SetDifficulty(3);
    }
    // The player's choice, where the game keeps it.
    void SetDifficulty(int level) { app->Menu()->m_difficulty.m_iLevel = level; }
    // Fires callback 0 with the widget's name and so skips the hit test: position and visibility
    // of the widget play no part in whether the click arrives.
    void Click(const std::string& widget) { Fire(scene->GetCallbackName(0), widget); }
    // Called by the tests that look at hints or effects; the others leave the scene's hint manager
    // as it is.
    void RecordHints() { scene->SetHintManager(&hints); }
    TRecordingHints hints;
    // Animation frames only: the game's own state machine would move on from the test layout.
    void Animate(int frames)
    {
        for (int i = 0; i < frames; ++i) {
            // 34 ms is a little more than one frame at 30 frames a second, so every pass moves the
            // animations on by at least one frame.
            clock.Advance(34);
            hxAnimationManager::Get()->UpdateAnimations();
        }
    }
};

TEST_F(HiddenObjectGameTest, CallbackNamesCarryTheInstanceNumber)
{
    // Created directly after the fixture's scene, so it takes the next instance number. The number
    // keeps the callbacks of two living scenes apart in the shared registry.
    TBareScene second;
    const int n = scene->GetInstanceNumber();
    EXPECT_EQ(second.GetInstanceNumber(), n + 1);
    // The capital O is part of the name; the widgets store these names as text, so the spelling
    // has to match exactly.
    EXPECT_EQ(scene->GetCallbackName(4), "OnTargetObjectMOuseEnterCallback" + std::to_string(n));
    EXPECT_EQ(second.GetCallbackName(4), "OnTargetObjectMOuseEnterCallback" + std::to_string(n + 1));
    EXPECT_EQ(second.GetCallbackName(14), "OnUsableObjectMouseLeaveCallback" + std::to_string(n + 1));
    for (int i = 0; i < THiddenObjectGame::kCallbackCount; ++i)
        EXPECT_TRUE(hxRegisterCallback::IsRegistered(second.GetCallbackName(i)));
}

TEST_F(HiddenObjectGameTest, SubObjectsShareOneEntryWithTheFirstSortOrder)
{
    scene->AddHiddenObject("Key", "ho_key1", 5, "", true, true, false, false);
    scene->AddHiddenObject("Key", "ho_key2", 7, "", true, true, false, false);
    scene->AddHiddenObject("Key", "ho_key3", 9, "", true, true, false, false);
    ASSERT_EQ(scene->HiddenObjects().size(), 1u);
    EXPECT_EQ(scene->HiddenObjects()[0].count, 3);
    EXPECT_EQ(scene->HiddenObjects()[0].sortOrder, 5);
    // The room is bounded: the 51st sub-object is refused.
    for (int i = 3; i < THiddenObjectGame::kMaxSubObjects; ++i)
        EXPECT_TRUE(scene->AddHiddenObject("Key", "ho_key1", 1, "", true, true, false, false));
    // Three sub-objects were there and the loop added 47, which makes 50. Reusing "ho_key1" is
    // accepted up to then, so the refusal comes from the limit and not from the repeated widget.
    EXPECT_FALSE(scene->AddHiddenObject("Key", "ho_key1", 1, "", true, true, false, false));
    EXPECT_EQ(scene->HiddenObjects()[0].count, THiddenObjectGame::kMaxSubObjects);
}

TEST_F(HiddenObjectGameTest, TargetsKeepTheirFirstKindAndClearObjectsKeepsThem)
{
    scene->AddTargetObject("door", 5);
    // The second call finds the target and changes nothing, so the kind stays 5 instead of
    // becoming 9.
    scene->AddTargetObject("door", 9);
    ASSERT_EQ(scene->Targets().size(), 1u);
    EXPECT_EQ(scene->Targets()[0].cursorKind, 5);
    EXPECT_EQ(Prop("door", "OnClickCallback"), scene->GetCallbackName(3));
    scene->AddHiddenObject("Key", "ho_key1", 1, "", true, true, false, false);
    // The hidden objects go even with all four arguments false, while the target list stays as it
    // was.
    scene->ClearObjects(false, false, false, false);
    EXPECT_TRUE(scene->HiddenObjects().empty());
    EXPECT_EQ(scene->Targets().size(), 1u);
    scene->RemoveTargetObject("door");
    // Removing a target must also take its callback off the widget, or a click on the door would
    // still reach the scene.
    EXPECT_EQ(Prop("door", "OnClickCallback"), "");
}

TEST_F(HiddenObjectGameTest, ClickFlightFoundThenCompletionOnce)
{
    scene->AddHiddenObject("Key", "ho_key1", 1, "", true, true, false, false);
    scene->AddHiddenObject("Key", "ho_key2", 1, "", true, true, false, false);
    // An entry whose name starts with "*" is left out of the completion: it stays unfound to the
    // end of this test and must not hold it back.
    scene->AddHiddenObject("*extra", "ho_lamp", 1, "", true, true, false, false);
    scene->FillObjectsList();
    EXPECT_EQ(Prop("HOList_BItem1", "Text"), "Key(0/2)");
    EXPECT_EQ(Prop("ho_key1", "OnClickCallback"), scene->GetCallbackName(0));

    RecordHints();
    Click("ho_key1");
    EXPECT_TRUE(scene->IsAnyHiddenObjectFlying());
    EXPECT_EQ(hints.foundEffects, 1);
    // A second click during the flight only empties the miss clicks.
    app->GameCursor().StartMissClickPenalty();
    // The penalty was started just above so that the effect of this click can be seen: it is
    // cleared, while the effect count stays 1 because no second flight begins.
    Click("ho_key1");
    EXPECT_FALSE(app->GameCursor().IsMissClickPenaltyActive());
    EXPECT_EQ(hints.foundEffects, 1);
    // The flight heads for the list entry.
    EXPECT_EQ(scene->FlyOutX(), 100 + 45);
    EXPECT_EQ(scene->FlyOutY(), 700 + 10);

    // 80 passes of 34 ms are 2.72 seconds, enough for the flight to land. The counter and the
    // found flag change on landing and not on the click.
    Animate(80);
    EXPECT_FALSE(scene->IsAnyHiddenObjectFlying());
    EXPECT_TRUE(scene->HiddenObjects()[0].sub[0].bFound);
    EXPECT_EQ(Prop("HOList_BItem1", "Text"), "Key(1/2)");
    EXPECT_EQ(Prop("ho_key1", "Visible"), "0");
    EXPECT_EQ(scene->allFound, 0);

    Click("ho_key2");
    Animate(80);
    EXPECT_EQ(Prop("HOList_BItem1", "StrikeOut"), "1");
    EXPECT_EQ(scene->allFound, 1); // the "*" entry is still open and does not count
    // Asking again after the completion must not report it a second time.
    scene->CheckAllHiddenObjectsFound();
    EXPECT_EQ(scene->allFound, 1);
}

TEST_F(HiddenObjectGameTest, LockedObjectsAndCarriedItemsIgnoreTheClick)
{
    // The first flag is false, which locks the object: it is listed and visible, but the click
    // starts no flight.
    scene->AddHiddenObject("Key", "ho_key1", 1, "", false, true, false, false);
    scene->AddHiddenObject("Lamp", "ho_lamp", 1, "", true, true, false, false);
    scene->FillObjectsList();
    Click("ho_key1");
    EXPECT_FALSE(scene->IsAnyHiddenObjectFlying());
    // With a widget on the cursor a click means using that item, so an object that could be taken
    // otherwise must stay where it is.
    app->GameCursor().AttachWidget(W("door"), 2, false);
    Click("ho_lamp");
    EXPECT_FALSE(scene->IsAnyHiddenObjectFlying());
    app->GameCursor().AttachWidget(nullptr, 0, true);
}

TEST_F(HiddenObjectGameTest, SixMissesWithinTwoSecondsBlockTheSeventh)
{
    scene->AddHiddenObject("Key", "ho_key1", 1, "", true, true, false, false);
    scene->FillObjectsList();
    app->GameCursor().SetKind(1);
    for (int i = 0; i < 6; ++i) {
        // The six clicks fall at 0 to 500 ms. The sixth starts the penalty but still returns
        // false; the return value tells whether a click was blocked, and the seventh is the first
        // that is.
        EXPECT_FALSE(scene->RegisterMissClick(900, 500)) << i;
        clock.Advance(100);
    }
    EXPECT_TRUE(app->GameCursor().IsMissClickPenaltyActive());
    EXPECT_TRUE(scene->RegisterMissClick(900, 500));
    clock.Advance(3100);
    EXPECT_FALSE(app->GameCursor().IsMissClickPenaltyActive());
    scene->ResetMissClicks();

    // Spread over more than two seconds, or at difficulty 1, nothing is blocked.
    for (int i = 0; i < 8; ++i) {
        // At 500 ms apart, six clicks in a row span 5 * 500 = 2500 ms, so six of them do not fit
        // into the two seconds.
        EXPECT_FALSE(scene->RegisterMissClick(900, 500));
        clock.Advance(500);
    }
    EXPECT_FALSE(app->GameCursor().IsMissClickPenaltyActive());
    SetDifficulty(1);
    for (int i = 0; i < 8; ++i)
        EXPECT_FALSE(scene->RegisterMissClick(900, 500));
    EXPECT_FALSE(app->GameCursor().IsMissClickPenaltyActive());
    // Other cursor kinds are not counted.
    SetDifficulty(3);
    // Empties the clicks counted before, so that the 0 at the end speaks for cursor kind 2 alone.
    scene->ResetMissClicks();
    app->GameCursor().SetKind(2);
    for (int i = 0; i < 8; ++i)
        scene->RegisterMissClick(900, 500);
    EXPECT_EQ(scene->MissClickCount(), 0u);
}

TEST_F(HiddenObjectGameTest, HoverKindsFollowTheObjectUnderThePointer)
{
    scene->AddTargetObject("door", 5);
    scene->AddPickableObject("ho_key1", "inv_key", "Key", "", true, false);
    // Callbacks 4 and 5 are enter and leave of a target, 7 and 8 those of a pickable object.
    // Leaving goes back to kind 1, whatever the kind was before.
    Fire(scene->GetCallbackName(4), "door");
    EXPECT_EQ(app->GameCursor().GetKind(), 5);
    Fire(scene->GetCallbackName(5), "door");
    EXPECT_EQ(app->GameCursor().GetKind(), 1);
    Fire(scene->GetCallbackName(7), "ho_key1");
    EXPECT_EQ(app->GameCursor().GetKind(), 14);
    // While something is carried, entering a hot spot keeps the kind; leaving still resets.
    app->GameCursor().AttachWidget(W("ho_lamp"), 2, false);
    // The door would set kind 5; the 14 left over from the pickable object shows that entering did
    // nothing.
    Fire(scene->GetCallbackName(4), "door");
    EXPECT_EQ(app->GameCursor().GetKind(), 14);
    Fire(scene->GetCallbackName(8), "ho_key1");
    EXPECT_EQ(app->GameCursor().GetKind(), 1);
    app->GameCursor().AttachWidget(nullptr, 0, true);
}

TEST_F(HiddenObjectGameTest, KeepRandomHiddenObjectsKeepsOrderAndUnwiresTheRest)
{
    for (int i = 0; i < 16; ++i)
        scene->AddHiddenObject("E" + std::to_string(i), "ho_" + std::to_string(i), i, "", true, true, false, false);
    // Connects the callbacks of all 16 widgets first. Without it the widgets without a callback at
    // the end would not tell which entries were dropped.
    scene->RefreshObjectWidgets();
    scene->KeepRandomHiddenObjects(12);
    ASSERT_EQ(scene->HiddenObjects().size(), 12u);
    // Starts below 0 because the first entry has sort order 0. Sort orders equal the order of
    // adding, so strictly rising values prove that the survivors were not shuffled.
    int last = -1, unwired = 0;
    for (const auto& e : scene->HiddenObjects()) {
        EXPECT_GT(e.sortOrder, last);
        last = e.sortOrder;
    }
    for (int i = 0; i < 16; ++i)
        if (Prop("ho_" + std::to_string(i), "OnClickCallback").empty())
            ++unwired;
    EXPECT_EQ(unwired, 4);
}

// Needs no fixture, since PlanFlight is static and works on its arguments alone.
TEST(FlightPlanTest, FrameCountsAndFinalSize)
{
    struct Case {
        int distance, frames, endFrame;
    } cases[] = {{60, 45, 45}, {300, 65, 50}, {1000, 135, 65}};
    for (const Case& c : cases) {
        // A 50 x 40 object keeps its size; its top left moves by the distance.
        const auto p = THiddenObjectGame::PlanFlight(50, 40, 0.0f, 0.0f, c.distance + 25, 20);
        // The target is the object's centre, hence the + 25 and the 20. From 300 to 1000 the
        // frames rise from 65 to 135, one for every 10 units; that slope would give 41 at 60, but
        // a short flight still gets 45.
        EXPECT_EQ(p.frames, c.frames) << c.distance;
        EXPECT_EQ(p.endFrame, c.endFrame) << c.distance;
        EXPECT_FLOAT_EQ(p.scale, 1.0f);
    }
    const auto big = THiddenObjectGame::PlanFlight(400, 200, 0.0f, 0.0f, 500, 500);
    // Both sides shrink to a quarter, 400 to 100 and 200 to 50, so a large object keeps its
    // proportions.
    EXPECT_EQ(big.endWidth, 100);
    EXPECT_EQ(big.endHeight, 50);
}

TEST_F(HiddenObjectGameTest, TaskObjectFliesToTheCornerAndAddsItsTask)
{
    scene->AddTaskObject("ho_lamp", "task_lamp", true, false);
    Fire(scene->GetCallbackName(9), "ho_lamp");
    EXPECT_EQ(scene->FlyOutX(), 0);
    EXPECT_EQ(scene->FlyOutY(), 700);
    // The click clears bVisible and adds the task at once, so neither depends on the flight
    // ending; bHidden and the widget follow on landing.
    EXPECT_FALSE(scene->Tasks()[0].bVisible);
    EXPECT_EQ(app->JournalTasks().back(), "task_lamp");
    Animate(200);
    EXPECT_TRUE(scene->Tasks()[0].bHidden);
    EXPECT_EQ(Prop("ho_lamp", "Visible"), "0");
}

// Two clues of one journal task: the task is listed once, the placeholder gives way as for
// every other task (finding a task object used to append the task whatever the list held).
TEST_F(HiddenObjectGameTest, TaskObjectsOfOneTaskListItOnce)
{
    // The placeholder stands between two real tasks, so the result also shows that dropping it
    // keeps the order of the others. The second clue finds "task_lamp" in the list and adds
    // nothing.
    app->SetJournalTasks({"task_a", "task_empty", "task_b"});
    scene->AddTaskObject("ho_lamp", "task_lamp", true, false);
    scene->AddTaskObject("ho_key1", "task_lamp", true, false);
    Fire(scene->GetCallbackName(9), "ho_lamp");
    Fire(scene->GetCallbackName(9), "ho_key1");
    EXPECT_EQ(app->JournalTasks(), (std::vector<std::string>{"task_a", "task_b", "task_lamp"}));
}

TEST_F(HiddenObjectGameTest, UsableObjectIsCarriedAndUsedOnItsTarget)
{
    scene->AddUsableObject("ho_lamp", "door", true, 0, false, false);
    EXPECT_EQ(scene->Targets().size(), 1u);
    // The usable object was added with cursor number 0, and its target gets kind 2.
    EXPECT_EQ(scene->Targets()[0].cursorKind, 2);
    Fire(scene->GetCallbackName(12), "ho_lamp");
    EXPECT_EQ(app->GameCursor().GetAttachment(), W("ho_lamp"));
    // The same target click as for a plain hot spot, but with the rightful item on the cursor: it
    // uses the item up, empties the cursor and removes the target, so it cannot be used twice.
    Fire(scene->GetCallbackName(3), "door");
    EXPECT_EQ(app->GameCursor().GetAttachment(), nullptr);
    EXPECT_FALSE(scene->Usables()[0].bVisible);
    EXPECT_TRUE(scene->Targets().empty());
}

TEST_F(HiddenObjectGameTest, HintPicksTheFirstHintableObject)
{
    scene->AddPickableObject("ho_key1", "inv_key", "Key", "", true, false);
    scene->AddPickableObject("ho_key2", "inv_key2", "Key2", "", true, false);
    scene->DisablePickableHint("ho_key1");
    RecordHints();
    int x = 0, y = 0;
    // Returns the widget and writes its centre into x and y. "ho_key1" comes first in the list but
    // has its hint disabled, so the search goes on to the second.
    EXPECT_EQ(scene->FindHintPickableObject(x, y), W("ho_key2"));
    EXPECT_EQ(x, 300 + 25);
    EXPECT_EQ(y, 200 + 20);
    EXPECT_TRUE(scene->HintAtPickableObject());
    EXPECT_EQ(hints.hintX, 325);
    EXPECT_EQ(hints.hintY, 220);
}

TEST_F(HiddenObjectGameTest, DoubleChangeScreenSwitchesOnce)
{
    int switches = 0;
    // The functor runs later, in the middle of the fade, and not in this call. It holds the local
    // counter by reference, so the frames below must run out before the test returns.
    scene->ChangeScreen(scene.get(), MakeFunctor([&](hxCallbackArgs*) { ++switches; }), "", false);
    scene->ChangeScreen(scene.get(), MakeFunctor([&](hxCallbackArgs*) { ++switches; }), "", false);
    Animate(30);
    EXPECT_EQ(switches, 1);
    // A forced change during a running fade restarts it with the new functor.
    int forced = 0;
    scene->ChangeScreen(scene.get(), MakeFunctor([&](hxCallbackArgs*) { ++switches; }), "", false);
    scene->ChangeScreen(scene.get(), MakeFunctor([&](hxCallbackArgs*) { ++forced; }), "", true);
    Animate(30);
    EXPECT_EQ(forced, 1);
    // Still 1: the forced change replaced the waiting functor, which therefore was not called.
    EXPECT_EQ(switches, 1);
    EXPECT_TRUE(hxAnimationManager::Get()->IsRegistered("HOZOOMANIM" + std::to_string(scene->GetInstanceNumber())));
}

// Has no scene of its own at the start, because the image must be on disk before the scene with
// its widget is built.
class HintPointTest : public SceneFixture {};

TEST_F(HintPointTest, RingShapedImageGetsThePointOnTheRing)
{
    // A 41 x 41 ring: solid between radius 12 and 16 around the centre, clear elsewhere.
    ImageLib::Image ring(41, 41);
    for (int y = 0; y < 41; ++y)
        for (int x = 0; x < 41; ++x) {
            const int d2 = (x - 20) * (x - 20) + (y - 20) * (y - 20);
            // Squared distances avoid a root: 12 * 12 = 144 and 16 * 16 = 256. Pixels on the ring
            // are opaque grey, the hole and the corners fully transparent.
            ring.bits[y * 41 + x] = d2 >= 144 && d2 <= 256 ? 0xff808080u : 0x00000000u;
        }
    std::filesystem::create_directories(data / "images");
    ASSERT_TRUE(ImageLib::WritePNGImage((data / "images" / "ring.png").string(), &ring));
    TestWidget w = Bitmap("ring", 100, 100, 41, 41);
    w.props["Image"] = "images\\ring.png";
    StartScene({w});
    int x = 20, y = 20;
    // x and y go in as the centre of the image, which lies in the hole, and come back as the
    // nearest point found on the solid part.
    scene->GetWidgetHintPoint(W("ring"), x, y);
    const int d2 = (x - 20) * (x - 20) + (y - 20) * (y - 20);
    EXPECT_GE(d2, 144) << x << "," << y;
    EXPECT_LE(d2, 256) << x << "," << y;
    // The square search rings reach the circle first at their corner: ring 9, top left.
    EXPECT_EQ(x, 11);
    // The corner of search ring 9 is 9 off in both directions: 81 + 81 = 162, inside 144 to 256.
    // Ring 8 gives at most 64 + 64 = 128 and still lies in the hole.
    EXPECT_EQ(y, 11);
    // The decoded image is kept: the next hint needs no file.
    std::filesystem::remove(data / "images" / "ring.png");
    // The first call moved the point onto the ring, so it goes back to the centre; otherwise the
    // start would already be solid and the image would not be searched.
    x = 20, y = 20;
    scene->GetWidgetHintPoint(W("ring"), x, y);
    EXPECT_EQ(x, 11);
    EXPECT_EQ(y, 11);
}

} // namespace
