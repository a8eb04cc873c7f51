/*
 * Edits the editor's animation through the message bus and checks the tracks, key flags and
 * notices that come of it. Most tests add keys to the track "w|Left", send a message with Send and
 * read the tracks back. SetUp points the manager's editor callback at BusLog, which is cleared
 * before a step whose notices are counted. It also sets editorFlag, without which a property
 * change records no key.
 */
#include "studio/hxAnimation.h"
#include "studio/hxAnimationEditing.h"
#include "studio/hxAnimationManager.h"
#include "tests/studio/StudioTestSupport.h"
#include "tests/support/TestSupport.h"

using namespace studiotest;

namespace {

class AnimationEditing : public StudioTest {
protected:
    void SetUp() override
    {
        StudioTest::SetUp();
        Mgr().editorCallback = &BusLog::Callback;
        Anims().editorFlag = true;
    }
    static hxAnimationManager& Anims() { return *hxAnimationManager::Get(); }
    static hxAnimation& Editor() { return *Anims().GetEditorAnimation(); }
    // The track must exist, since at throws for a missing name instead of adding an empty track.
    static std::vector<int> Frames(const std::string& track)
    {
        std::vector<int> out;
        for (const auto& [frame, key] : Editor().tracks.at(track).keys)
            out.push_back(frame);
        return out;
    }
    // A track "w|Left" with keys at the frames.
    static void Keys(const std::vector<int>& frames, const char* property = "Left")
    {
        // Each key has its own frame number as value, so a key at 15 holds "15".
        for (int f : frames)
            Editor().AddKey(property, "w", 3, f, std::to_string(f).c_str());
    }
    static int Send(const hxMessageWriter& m) { return hxManager::Get()->SendMessage(m.Get(), kBusAll, nullptr); }
    // Begins a message with the widget and the property it is for. The caller appends the
    // operands, in the order the message code expects.
    static hxMessageWriter Addressed(int code, const char* property)
    {
        hxMessageWriter m(code);
        m.PutArray("w").PutArray(property);
        return m;
    }
    // Reports that Left of w went from oldText to newText, which is the message that recording
    // listens to.
    static void Change(const char* oldText, const char* newText, int flags = 0)
    {
        Send(hxMessageWriter(kMsgPropertyChanged).Put(3).PutText("w").PutText("Left").PutText(oldText).PutText(newText).Put(flags));
    }
};

TEST_F(AnimationEditing, RecordingKeepsTheOldValueAtFrameZero)
{
    // The track does not exist yet when the change arrives at frame 25, so two keys appear: the
    // old value 10 at frame 0 and the new value 30 at frame 25.
    Editor().SetFrame(25, 0, false);
    BusLog::Messages().clear();
    Change("10", "30");
    EXPECT_EQ(Frames("w|Left"), (std::vector<int>{0, 25}));
    EXPECT_EQ(Editor().tracks.at("w|Left").keys.at(0).value, "10");
    EXPECT_EQ(Editor().tracks.at("w|Left").keys.at(25).value, "30");
    EXPECT_EQ(BusLog::Count(kMsgAnimationChanged), 1);
    // Frame 25 already has a key, so only its value changes. The log is not cleared in between,
    // and the count of 1 is still the notice of the first change.
    Change("30", "40");
    EXPECT_EQ(Editor().tracks.at("w|Left").keys.at(25).value, "40");
    EXPECT_EQ(BusLog::Count(kMsgAnimationChanged), 1) << "a replaced key sends no notice";

    // Changes from animations (flag 1), text properties and a clear editor flag record nothing.
    Change("40", "50", 1);
    Send(hxMessageWriter(kMsgPropertyChanged).Put(0).PutText("w").PutText("Image").PutText("a").PutText("b").Put(0));
    Anims().editorFlag = false;
    // Moves to a frame without a key, so a change recorded in spite of the clear flag would show
    // as 30 in the list.
    Editor().SetFrame(30, 0, false);
    Change("40", "60");
    EXPECT_EQ(Frames("w|Left"), (std::vector<int>{0, 25}));
    EXPECT_EQ(Editor().tracks.count("w|Image"), 0u);
}

TEST_F(AnimationEditing, RecordingAtFrameZeroLeavesOneKey)
{
    // Here the old and the new value want the same frame, and the new one must win.
    Editor().SetFrame(0, 0, false);
    Change("10", "30");
    EXPECT_EQ(Frames("w|Left"), (std::vector<int>{0}));
    EXPECT_EQ(Editor().tracks.at("w|Left").keys.at(0).value, "30");
}

TEST_F(AnimationEditing, KeyAndFrameOperations)
{
    // The second number is a length, not an end frame: deleting keys from 10 over 20 frames takes
    // 25 as well as 10 and 15. Deleting 5 frames from 10 drops the key at 12 and pulls 20 back to
    // 15; inserting 5 pushes 12 on to 17.
    struct Case {
        int code;
        int a, b;
        std::vector<int> keys, after;
    } cases[] = {
        {kMsgDeleteKeys, 10, 20, {5, 10, 15, 25}, {5}},
        {kMsgDeleteKeys, 30, 40, {5, 10}, {5, 10}},
        {kMsgDeleteFrames, 10, 5, {5, 12, 20}, {5, 15}},
        {kMsgInsertFrames, 10, 5, {5, 12}, {5, 17}},
    };
    for (const Case& c : cases) {
        Editor().tracks.clear();
        Keys(c.keys);
        BusLog::Messages().clear();
        Send(Addressed(c.code, "Left").Put(c.a).Put(c.b));
        EXPECT_EQ(Frames("w|Left"), c.after) << c.code;
        // The second case deletes no key and still gives one notice, so the notice depends on the
        // track being found, not on a key being removed.
        EXPECT_EQ(BusLog::Count(kMsgAnimationChanged), 1);
    }
    // A named track that does not exist: nothing, silently.
    BusLog::Messages().clear();
    Send(Addressed(kMsgDeleteKeys, "Top").Put(0).Put(100));
    EXPECT_EQ(BusLog::Count(kMsgAnimationChanged), 0);
}

TEST_F(AnimationEditing, StarAddressesEveryTrackOfTheWidget)
{
    Keys({0, 10});
    Keys({5}, "Top");
    Editor().AddKey("Left", "other", 3, 3, "1");
    // A track that loses its last key is removed itself, hence the counts of 0. The star stands
    // for the properties of w only, so the track of the other widget stays.
    Send(Addressed(kMsgDeleteKeys, "*").Put(0).Put(1000));
    EXPECT_EQ(Editor().tracks.count("w|Left"), 0u);
    EXPECT_EQ(Editor().tracks.count("w|Top"), 0u);
    EXPECT_EQ(Editor().tracks.count("other|Left"), 1u);
}

TEST_F(AnimationEditing, HoldKeysAndControllerTypes)
{
    Keys({0, 20});
    // The hold messages carry no frame and work at the current one, which must therefore be set
    // first.
    Editor().SetFrame(20, 0, false);
    Send(Addressed(kMsgSetHoldKey, "Left"));
    EXPECT_EQ(Editor().tracks.at("w|Left").keys.at(20).flags & kKeyHold, kKeyHold);
    Send(Addressed(kMsgClearHoldKey, "Left"));
    EXPECT_EQ(Editor().tracks.at("w|Left").keys.at(20).flags & kKeyHold, 0);
    // Between keys a hold key takes the value there.
    Editor().SetFrame(10, 0, false);
    Send(Addressed(kMsgSetHoldKey, "Left"));
    ASSERT_EQ(Frames("w|Left"), (std::vector<int>{0, 10, 20}));
    EXPECT_EQ(Editor().tracks.at("w|Left").keys.at(10).flags & kKeyHold, kKeyHold);
    Send(Addressed(kMsgSetControllerType, "Left").Put(2));
    EXPECT_EQ(Editor().tracks.at("w|Left").controllerType, 2);
}

TEST_F(AnimationEditing, SelectingAndMovingKeys)
{
    Keys({5, 15});
    Send(hxMessageWriter(kMsgSelectKeys).PutArray("w").Put(10).Put(20).PutByte(false));
    EXPECT_EQ(Editor().tracks.at("w|Left").keys.at(15).flags & kKeySelected, kKeySelected);
    EXPECT_EQ(Editor().tracks.at("w|Left").keys.at(5).flags & kKeySelected, 0);
    // With the byte true the keys in the range are toggled: 5 was clear and becomes selected, 15
    // was selected and becomes clear.
    Send(hxMessageWriter(kMsgSelectKeys).PutArray("w").Put(0).Put(20).PutByte(true));
    EXPECT_EQ(Editor().tracks.at("w|Left").keys.at(5).flags & kKeySelected, kKeySelected);
    EXPECT_EQ(Editor().tracks.at("w|Left").keys.at(15).flags & kKeySelected, 0);

    // A selected key at 10 stops one frame short of the unselected key at 14.
    Editor().tracks.clear();
    Keys({10, 14});
    Editor().tracks.at("w|Left").keys.at(10).flags |= kKeySelected;
    BusLog::Messages().clear();
    // The full move of 10 would put the key at 20, beyond its neighbour; it is cut to 3, so the
    // order of the keys never changes.
    Send(hxMessageWriter(kMsgMoveSelectedKeys).Put(10));
    EXPECT_EQ(Frames("w|Left"), (std::vector<int>{13, 14}));
    EXPECT_EQ(BusLog::Count(kMsgAnimationChanged), 1);
}

TEST_F(AnimationEditing, RangesAndKeyReports)
{
    Keys({0, 50, 150});
    BusLog::Messages().clear();
    Send(hxMessageWriter(kMsgSetRanges).Put(0).Put(100).Put(0).Put(200));
    EXPECT_EQ(Editor().workingEnd, 100);
    EXPECT_EQ(Editor().totalEnd, 200);
    EXPECT_EQ(BusLog::Count(kMsgRanges), 1);
    Send(hxMessageWriter(kMsgReportKeys).PutArray("w"));
    // There are three keys but two reports, in line with the working range 0 to 100 set above,
    // which leaves the key at 150 outside.
    EXPECT_EQ(BusLog::Count(kMsgKeyReport), 2);
}

// A widget that counts the bus messages of one code reaching it.
class Listener : public TestLeaf {
public:
    using TestLeaf::TestLeaf;
    // Sorts the message into one of the two counters, then lets the base class answer, so that
    // counting does not alter the result.
    int HandleMessage(const hxMessage* message, int flags, const char* name) override
    {
        const int code = hxMessageCodeOf(message);
        if (code == kMsgSaveAnimation || code == kMsgLoadAnimation)
            ++heard;
        else
            ++others;
        return TestLeaf::HandleMessage(message, flags, name);
    }
    int heard = 0;
    int others = 0;
};

hxWidget* CreateListener(const hxCreateInfo& info) { return new Listener(info); }

TEST_F(AnimationEditing, SaveAndLoadAnswersStopTheBus)
{
    hxRegisterClass("EditListener", &CreateListener);
    // The cast gives null if the manager built some other class, so the assertion also proves that
    // the registered factory was used.
    auto* listener = dynamic_cast<Listener*>(Mgr().CreateWidget("EditListener", "listener", nullptr, ""));
    ASSERT_NE(listener, nullptr);
    gvtest::TempDir dir;
    Keys({0, 10});
    const std::string path = (dir / "edit.xml").string();
    const std::string nowhere = (dir / "no/such/dir/x.xml").string();
    // A save or a load answers 1 when it worked and 2 when it failed.
    EXPECT_EQ(Send(hxMessageWriter(kMsgSaveAnimation).PutInlineText(path.c_str())), 1);
    EXPECT_EQ(Send(hxMessageWriter(kMsgSaveAnimation).PutInlineText(nowhere.c_str())), 2);
    EXPECT_EQ(Send(hxMessageWriter(kMsgLoadAnimation).PutInlineText(path.c_str())), 1);
    EXPECT_EQ(Send(hxMessageWriter(kMsgLoadAnimation).PutInlineText(nowhere.c_str())), 2);
    EXPECT_EQ(listener->heard, 0) << "an answered save or load goes no further along the bus";
    // Without a message that does reach the listener, a count of 0 above could also mean that it
    // was never on the bus.
    Send(hxMessageWriter(kMsgSetProperty).PutText("Label").PutText("x").Put(0));
    EXPECT_EQ(listener->others, 1) << "the listener does hear what the animations leave alone";
}

TEST_F(AnimationEditing, SaveAndLoadAnswerOnTheBus)
{
    gvtest::TempDir dir;
    const std::string path = (dir / "edit.xml").string();
    Keys({0, 10});
    EXPECT_EQ(Send(hxMessageWriter(kMsgSaveAnimation).PutInlineText(path.c_str())), 1);
    EXPECT_EQ(Send(hxMessageWriter(kMsgSaveAnimation).PutInlineText((dir / "no/such/dir/x.xml").string().c_str())), 2);
    // Emptied first, so the frames compared below can only come from the file.
    Editor().tracks.clear();
    EXPECT_EQ(Send(hxMessageWriter(kMsgLoadAnimation).PutInlineText(path.c_str())), 1);
    EXPECT_EQ(Frames("w|Left"), (std::vector<int>{0, 10}));
    EXPECT_EQ(Send(hxMessageWriter(kMsgLoadAnimation).PutInlineText((dir / "missing.xml").string().c_str())), 2);
}

TEST_F(AnimationEditing, WidgetPathFollowsItsTracks)
{
    TestLeaf* w = MakeLeaf("w");
    w->SetPropertyTextByName("Top", "7", 0);
    Editor().AddKey("Left", "w", 3, 2, "10.9");
    Editor().AddKey("Left", "w", 3, 4, "30");
    Editor().tracks.at("w|Left").keys.at(2).flags |= kKeyHold;
    std::vector<hxPathPoint> path;
    Anims().GetEditorPath("w", path);
    // One point for each frame from the first key at 2 to the last at 4; the middle one lies
    // between keys.
    ASSERT_EQ(path.size(), 3u);
    // The value 10.9 is cut to a whole number, not rounded to 11.
    EXPECT_EQ(path[0].x, 10);
    EXPECT_EQ(path[0].y, 7); // no Top track: the widget's own value
    EXPECT_EQ(path[0].onKey, 1);
    EXPECT_EQ(path[0].hold, 1);
    EXPECT_EQ(path[1].onKey, 0);
    EXPECT_EQ(path[2].x, 30);
    // The vector still holds the three points, so this also shows that a widget without tracks
    // clears it.
    Anims().GetEditorPath("nobody", path);
    EXPECT_TRUE(path.empty());
}

} // namespace
