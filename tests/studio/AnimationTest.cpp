/*
 * Checks animations from the value of a single track up to the manager's update pass, saved play
 * states and the editor messages. The value tests evaluate tracks built in memory; the others use
 * a fixture with a target widget, a temporary folder with a file index and a clock moved by hand.
 * A play takes its position from that clock at 30 frames a second: a test moves the clock and
 * calls UpdateAnimations, which shows the frame on the widget and, once the play is over, calls
 * and deletes its completion functor. A functor is deleted once, whether it was called or not.
 */
#include "tests/studio/StudioTestSupport.h"

#include "files/FileIndex.h"
#include "platform/Log.h"
#include "studio/hxAnimationManager.h"
#include "studio/hxXml.h"
#include "tests/support/TestSupport.h"

#include <filesystem>
#include <functional>

using namespace studiotest;

namespace {

namespace fs = std::filesystem;

// Takes each key as frame, flags and value. With emplace, the first of two keys for one frame
// would stay, as in AddKey.
hxAnimationTrack Track(int type, int controller, std::initializer_list<std::tuple<int, int, const char*>> keys)
{
    hxAnimationTrack t;
    t.propertyType = type;
    t.controllerType = controller;
    for (auto& [frame, flags, value] : keys)
        t.keys.emplace(frame, hxAnimationKey(frame, flags, value));
    return t;
}

std::string ValueAt(const hxAnimationTrack& t, int frame, int ms = 0)
{
    std::string text = "<none>";
    if (!t.GetValueAt(frame, ms, text, nullptr, nullptr))
        return "<none>";
    return text;
}

TEST(AnimationValues, TracksEvaluateAsATable)
{
    // The ms column counts thousandths of a frame, not of a second: frame 19 with 500 is 19.5,
    // which gives 1.95 between 1.0 at 10 and 2.0 at 20. Before its first key a track has no value,
    // even at 9.999. From the last key on it gives that key's own text, "2.0", while a value
    // worked out between keys is printed with five decimals.
    const hxAnimationTrack two = Track(3, 1, {{10, 0, "1.0"}, {20, 0, "2.0"}});
    const hxAnimationTrack one = Track(1, 1, {{5, 0, "7"}});
    const hxAnimationTrack hold = Track(1, 1, {{10, kKeyHold, "3"}, {20, 0, "9"}});
    // Whole numbers are cut, not rounded: at frame 99 the value is 9.9 and shows as 9.
    const hxAnimationTrack ints = Track(1, 1, {{0, 0, "0"}, {100, 0, "10"}});
    // Each channel is blended by itself and cut: halfway, ff gives 7f and c1 gives 60.
    const hxAnimationTrack colour = Track(2, 1, {{0, 0, "0x00000000"}, {10, 0, "0xff8040c1"}});
    // Hex text in a whole-number track counts as 0, so halfway to 10 the value is 5. Read as 16 it
    // would give 13.
    const hxAnimationTrack hexInts = Track(1, 1, {{0, 0, "0x10"}, {10, 0, "10"}});
    struct {
        const hxAnimationTrack* track;
        int frame;
        int ms;
        const char* expected;
    } cases[] = {
        {&two, 0, 0, "<none>"},   {&two, 9, 999, "<none>"}, {&two, 10, 0, "1.00000"}, {&two, 15, 0, "1.50000"},
        {&two, 19, 500, "1.95000"}, {&two, 20, 0, "2.0"},   {&two, 500, 0, "2.0"},    {&two, -1, 0, "<none>"},
        {&one, 4, 0, "<none>"},   {&one, 5, 0, "7"},        {&one, 60, 0, "7"},       {&hold, 10, 0, "3"},
        {&hold, 19, 900, "3"},    {&hold, 20, 0, "9"},      {&ints, 99, 0, "9"},      {&ints, 50, 0, "5"},
        {&colour, 5, 0, "0x7f402060"}, {&hexInts, 5, 0, "5"},
    };
    for (auto& c : cases)
        EXPECT_EQ(ValueAt(*c.track, c.frame, c.ms), c.expected) << "frame " << c.frame << " ms " << c.ms;

    bool onKey = false;
    // Starts at -1, so the comparison with kKeyHold proves that the call wrote the flags.
    int flags = -1;
    std::string text;
    ASSERT_TRUE(hold.GetValueAt(10, 0, text, &onKey, &flags));
    EXPECT_TRUE(onKey);
    EXPECT_EQ(flags, kKeyHold);
    // Frame 12 still takes its value from the hold key at 10, but the position is not on a key.
    ASSERT_TRUE(hold.GetValueAt(12, 0, text, &onKey, &flags));
    EXPECT_FALSE(onKey);
}

TEST(AnimationValues, TwoKeySplineIsLinearAndOuterKeysBendIt)
{
    // With two keys there is no outer neighbour to bend the curve, so controller 2 must give the
    // same text as controller 1 for each of the three property types. Type 2 needs colour text,
    // hence its own end values.
    for (int type : {1, 2, 3}) {
        const char* a = type == 2 ? "0x10203040" : "0";
        const char* b = type == 2 ? "0xf0e0d0c0" : "100";
        const hxAnimationTrack linear = Track(type, 1, {{0, 0, a}, {30, 0, b}});
        const hxAnimationTrack spline = Track(type, 2, {{0, 0, a}, {30, 0, b}});
        // Samples a quarter of a frame past every third frame; the last sample lies beyond the end
        // key and must give that key's text for both controllers.
        for (int f = 0; f <= 30; f += 3)
            EXPECT_EQ(ValueAt(spline, f, 250), ValueAt(linear, f, 250)) << type << " at " << f;
    }
    // The third key bends the first section, so frame 5 is off the straight line's 5.00000. The
    // curve still passes exactly through the key at 10.
    const hxAnimationTrack bent = Track(3, 2, {{0, 0, "0"}, {10, 0, "10"}, {20, 0, "0"}});
    EXPECT_NE(ValueAt(bent, 5), "5.00000");
    EXPECT_EQ(ValueAt(bent, 10), "10.00000");
    // An unknown controller type has no way to work out a value between keys, but from the last
    // key on the key's own text needs no controller.
    const hxAnimationTrack unknown = Track(3, 7, {{0, 0, "0"}, {10, 0, "10"}});
    EXPECT_EQ(ValueAt(unknown, 5), "<none>");
    EXPECT_EQ(ValueAt(unknown, 10), "10");
}

class Animations : public StudioTest {
protected:
    // The index is built before any test writes a file, so Put has to register each file that it
    // adds.
    void SetUp() override
    {
        StudioTest::SetUp();
        BuildFileIndex(dir.Path().string());
        fs::create_directories(dir.Path() / "anim");
        target = MakeLeaf("target");
    }
    // Goes back in the reverse order of SetUp: the studio ends while the file index still exists.
    void TearDown() override
    {
        StudioTest::TearDown();
        FreeFileIndex();
    }
    hxAnimationManager& Anims() { return *hxAnimationManager::Get(); }
    // The index gets the name with its backslashes, as the animations ask for it. Only the copy
    // used for the disk path is changed to slashes.
    void Put(const std::string& relative, const std::string& text)
    {
        std::string rest = relative;
        for (char& c : rest)
            if (c == '\\')
                c = '/';
        gvtest::WriteFile(dir.Path() / rest, text);
        GrpRegisterLooseFile(relative);
    }
    // A run-time animation whose "Width" track shows the frame number.
    hxAnimation* FrameCounter(const std::string& name, int last)
    {
        // Width runs from 0 at frame 0 to last at frame last, so Shown() reads back the whole
        // frame reached. The total range is set to match, since Play is given no range of its own.
        hxAnimation* a = Anims().CreateAnimation(name);
        a->AddKey("Width", "target", kPropInt, 0, "0");
        a->AddKey("Width", "target", kPropInt, last, std::to_string(last).c_str());
        a->totalStart = 0;
        a->totalEnd = last;
        return a;
    }
    int Shown() { return target->width; }

    gvtest::TempDir dir;
    TestLeaf* target = nullptr;
};

// Wraps a lambda as a completion functor and counts its own deletion, so a test can tell a functor
// that was called from one that was only deleted. The counter must outlive the functor; with null
// the deletion is not counted.
struct Completion : ThxFunctorBase {
    explicit Completion(std::function<void(hxCallbackArgs*)> f, int* deleted = nullptr) : fn(std::move(f)), dead(deleted) {}
    ~Completion() override
    {
        if (dead)
            ++*dead;
    }
    void Call(hxCallbackArgs* args) override { fn(args); }
    std::function<void(hxCallbackArgs*)> fn;
    int* dead;
};

// Names target|Width twice with a key at 10 in both, gives other|Alpha no controller type and sets
// no working range, so loading it has to merge tracks and fill in defaults.
const char* kFile = R"(<?xml version="1.0" ?>
<AnimationContainer version="1">
    <Track name="target|Width" propertytype="1" controllertype="1">
        <Key frame="0" value="0" flags="0" />
        <Key frame="10" value="100" flags="3" />
    </Track>
    <Track name="target|Width" propertytype="1" controllertype="2">
        <Key frame="10" value="999" flags="0" />
        <Key frame="20" value="50" flags="0" />
    </Track>
    <Track name="other|Alpha" propertytype="3">
        <Key frame="0" value="0.5" flags="0" />
    </Track>
    <TotalRange start="5" end="70" />
</AnimationContainer>
)";

TEST_F(Animations, FilesMergeTracksAndWriteFlagsWithoutSelection)
{
    Put("anim\\a.xml", kFile);
    hxAnimation* a = Anims().GetAnimation("anim\\a.xml");
    ASSERT_NE(a, nullptr);
    EXPECT_FALSE(a->bRealTime);
    EXPECT_STREQ(a->GetFileName(), "anim\\a.xml");
    ASSERT_EQ(a->tracks.size(), 2u);
    const hxAnimationTrack& w = a->tracks.at("target|Width");
    // In the merge the later element sets the controller type, but a key already there stays:
    // frame 10 keeps "100" and not "999". Only the key at 20 is added.
    EXPECT_EQ(w.controllerType, 2);
    ASSERT_EQ(w.keys.size(), 3u);
    EXPECT_EQ(w.keys.at(10).value, "100");
    EXPECT_EQ(w.keys.at(10).flags, 3);
    EXPECT_EQ(a->tracks.at("other|Alpha").controllerType, 1);
    // The file has no working range, so 0 to 100 is the default.
    EXPECT_EQ(a->workingStart, 0);
    EXPECT_EQ(a->workingEnd, 100);
    EXPECT_EQ(a->totalStart, 5);
    EXPECT_EQ(a->totalEnd, 70);
    // The length counts from frame 0 and not from totalStart: 70 / 30 s, not 65 / 30 s.
    EXPECT_FLOAT_EQ(a->GetDuration(), 70.0f / 30.0f);

    ASSERT_TRUE(a->Save("anim\\b.xml"));
    TiXmlDocument doc;
    ASSERT_TRUE(LoadXmlFile(doc, "anim\\b.xml"));
    // Tracks in name order.
    const TiXmlElement* track = doc.RootElement()->FirstChildElement("Track");
    ASSERT_NE(track, nullptr);
    EXPECT_STREQ(track->Attribute("name"), "other|Alpha");
    track = track->NextSiblingElement("Track");
    ASSERT_NE(track, nullptr);
    const TiXmlElement* key = track->FirstChildElement("Key");
    ASSERT_NE(key, nullptr);
    key = key->NextSiblingElement("Key");
    ASSERT_NE(key, nullptr);
    EXPECT_STREQ(key->Attribute("frame"), "10");
    // The flags 3 lose the selection bit on the way to the file and become 1, so a selection made
    // in the editor is not saved.
    EXPECT_STREQ(key->Attribute("flags"), "1");
    // Loaded into an object of its own, outside the manager, so the data must come from the file
    // and not from a registered animation.
    hxAnimation back;
    ASSERT_TRUE(back.Load("anim\\b.xml"));
    EXPECT_EQ(back.tracks.at("target|Width").keys.size(), 3u);
    EXPECT_EQ(back.totalEnd, 70);
}

TEST_F(Animations, BrokenFilesLeaveAnEmptyAnimation)
{
    // In order: a key without flags, a track without a name, a track without a property type, a
    // container without a version, another root element and an empty file. A missing controller
    // type is no error, as kFile shows.
    const char* bad[] = {
        "<AnimationContainer version=\"1\"><Track name=\"t|p\" propertytype=\"1\"><Key frame=\"0\" value=\"1\"/></Track></AnimationContainer>",
        "<AnimationContainer version=\"1\"><Track propertytype=\"1\"/></AnimationContainer>",
        "<AnimationContainer version=\"1\"><Track name=\"t|p\"/></AnimationContainer>",
        "<AnimationContainer><Track name=\"t|p\" propertytype=\"1\"/></AnimationContainer>",
        "<Other version=\"1\"/>",
        "",
    };
    int n = 0;
    for (const char* text : bad) {
        const std::string name = "anim\\bad" + std::to_string(n++) + ".xml";
        Put(name, text);
        platform::ScopedLogCapture log;
        hxAnimation a;
        // Gives the animation something to lose: a failed load must also drop the tracks held
        // before it.
        a.AddKey("p", "t", 1, 3, "4");
        EXPECT_FALSE(a.Load(name)) << text;
        EXPECT_TRUE(a.tracks.empty()) << text;
        EXPECT_EQ(a.GetCurrentWholeFrame(), -1);
        EXPECT_FALSE(log.Text().empty()) << text;
        // The manager must answer null and register nothing, so that a broken file does not stay
        // behind as an empty animation.
        EXPECT_EQ(Anims().GetAnimation(name), nullptr);
        EXPECT_FALSE(Anims().IsRegistered(name));
    }
    EXPECT_EQ(Anims().GetAnimation("anim\\missing.xml"), nullptr);
    // The second request must fail like the first, which shows that no failed entry was kept.
    EXPECT_EQ(Anims().GetAnimation("anim\\missing.xml"), nullptr);
    EXPECT_EQ(Anims().Count(), 0u);
}

TEST_F(Animations, SetFrameClampsMillisecondsAndAppliesTracks)
{
    hxAnimation* a = Anims().CreateAnimation("run");
    a->AddKey("Width", "target", kPropInt, 0, "0");
    a->AddKey("Width", "target", kPropInt, 10, "10");
    a->AddKey("Width", "target", kPropInt, 10, "99"); // the first key of a frame stays
    a->AddKey("Label", "nobody", kPropText, 0, "x");  // a widget that does not exist
    a->AddKey("Missing", "target", kPropInt, 0, "1"); // a property the widget lacks
    // The 1500 thousandths are limited to 1000, so frame 7 becomes 8.0 and not 8.5. The two tracks
    // that have no target must not keep Width from being set.
    a->SetFrame(7, 1500, true);
    EXPECT_FLOAT_EQ(a->GetCurrentFrame(), 8.0f);
    EXPECT_EQ(Shown(), 8);
    // With false the frame moves on but nothing is written to the widget, which goes on showing 8.
    a->SetFrame(3, 0, false);
    EXPECT_EQ(Shown(), 8);
    EXPECT_EQ(a->GetCurrentWholeFrame(), 3);
    ASSERT_FALSE(target->textsSet.empty());
}

TEST_F(Animations, DirectApplyEqualsTheEditorBusPath)
{
    hxAnimation* a = Anims().CreateAnimation("both");
    a->AddKey("Color", "target", kPropColor, 0, "0x00000000");
    a->AddKey("Color", "target", kPropColor, 9, "0xff336699");
    a->AddKey("Alpha", "target", kPropFloat, 0, "0.0");
    a->AddKey("Alpha", "target", kPropFloat, 9, "3.0");
    a->AddKey("Left", "target", kPropFloat, 0, "0");
    a->AddKey("Left", "target", kPropFloat, 9, "90");
    // SetFrame writes to the widget directly outside editor mode and goes over the bus inside it;
    // both ways must leave the same texts. The 333 thousandths put the samples between whole
    // frames, so rounding is compared as well.
    for (int f = 0; f <= 9; ++f) {
        Mgr().SetEditorMode(false);
        a->SetFrame(f, 333, true);
        std::vector<std::string> direct;
        // Reads all properties and not just the three animated ones, so a side effect of one way
        // would show too.
        for (int i = 0; i < target->GetPropertyCount(); ++i)
            target->GetPropertyText(i, direct.emplace_back());
        Mgr().SetEditorMode(true);
        a->SetFrame(f, 333, true);
        std::vector<std::string> bus;
        for (int i = 0; i < target->GetPropertyCount(); ++i)
            target->GetPropertyText(i, bus.emplace_back());
        EXPECT_EQ(direct, bus) << f;
    }
    // A widget made anew under the same name is found again.
    Mgr().SetEditorMode(false);
    // The animation has already been applied to the old widget, so it must not go on using a
    // pointer to it.
    Mgr().DeleteWidget("target");
    TestLeaf* again = MakeLeaf("target");
    a->SetFrame(9, 0, true);
    // The text has alpha first, ff336699, while the constructor takes it last.
    EXPECT_EQ(again->tint, Fw::Color(0x33, 0x66, 0x99, 0xff));
}

TEST_F(Animations, PlayCompletesOnceAtTheFirstUpdatePastTheEnd)
{
    hxAnimation* a = FrameCounter("counter", 100);
    int calls = 0, deleted = 0;
    void* sender = nullptr;
    a->Play(new Completion([&](hxCallbackArgs* args) { ++calls, sender = args->sender; }, &deleted), false);
    EXPECT_TRUE(a->IsPlaying());
    EXPECT_EQ(Shown(), 0);
    // Microseconds since the play started: 100/30 s rounded up, then the last
    // microsecond before 101/30 s, then the first at or past it.
    clock.AdvanceMicroseconds(3333334);
    Anims().UpdateAnimations();
    EXPECT_EQ(Shown(), 100);
    clock.AdvanceMicroseconds(3366666 - 3333334);
    Anims().UpdateAnimations();
    // The last frame is shown for its whole length: frame 100 is reached at 100/30 s, but the play
    // ends only when frame 101 would begin.
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(Shown(), 100);
    clock.AdvanceMicroseconds(1);
    Anims().UpdateAnimations();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(sender, a);
    EXPECT_FALSE(a->IsPlaying());
    // The functor is deleted by now, so an ended play must not reach it in a later update.
    AdvanceSeconds(1);
    Anims().UpdateAnimations();
    EXPECT_EQ(calls, 1);
}

TEST_F(Animations, LoopedPlayRepeatsEveryTenFrames)
{
    hxAnimation* a = FrameCounter("loop", 10);
    int deleted = 0, calls = 0;
    a->PlayRange(0, 10, true, new Completion([&calls](hxCallbackArgs*) { ++calls; }, &deleted));
    std::vector<int> seen;
    // Sample a little after each frame boundary.
    for (int k = 0; k < 40; ++k) {
        // Sets absolute times from the start at 1000 ms, so rounding does not add up over the
        // passes. For k = 3 that is 1108 ms, a quarter into frame 3.
        clock.SetMs(1000 + uint32_t((k + 0.25) * 1000.0 / 30.0));
        Anims().UpdateAnimations();
        seen.push_back(Shown());
    }
    // The first pass shows 0..10, every later pass 1..10: a period of 10 frames.
    EXPECT_EQ(std::vector<int>(seen.begin(), seen.begin() + 11), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    // Compares samples 12 to 29 with those ten later, 22 to 39, all of them after the first pass.
    for (int k = 12; k + 10 < 40; ++k)
        EXPECT_EQ(seen[size_t(k)], seen[size_t(k + 10)]) << k;
    EXPECT_EQ(calls, 0) << "a loop never completes";
    a->StopLooping();
    AdvanceSeconds(1);
    Anims().UpdateAnimations();
    EXPECT_FALSE(a->IsPlaying());
    EXPECT_EQ(calls, 1) << "the pass that was running completes as a single play";
    EXPECT_EQ(deleted, 1);
}

TEST_F(Animations, CompletionMayStopReplayOrReleaseItsAnimation)
{
    // Stop inside the completion.
    hxAnimation* a = FrameCounter("stopper", 3);
    int deleted = 0;
    // Stop normally deletes the armed functor. Here that functor is the one being called, and it
    // must still be deleted just once.
    a->Play(new Completion([a](hxCallbackArgs*) { a->Stop(); }, &deleted), false);
    AdvanceSeconds(1);
    Anims().UpdateAnimations();
    EXPECT_EQ(deleted, 1);

    // A new play with a new functor from inside the completion.
    int second = 0;
    // The inner Play arms a new functor while the old one is still running. After this pass the
    // old one is gone, which makes 2, and the new one stays armed until its own play ends, which
    // makes 3.
    a->Play(new Completion([a, &second, &deleted](hxCallbackArgs*) {
                a->Play(new Completion([&second](hxCallbackArgs*) { ++second; }, &deleted), false);
            },
                           &deleted),
            false);
    AdvanceSeconds(1);
    Anims().UpdateAnimations();
    EXPECT_TRUE(a->IsPlaying());
    EXPECT_EQ(deleted, 2);
    AdvanceSeconds(1);
    Anims().UpdateAnimations();
    EXPECT_EQ(second, 1);
    EXPECT_EQ(deleted, 3);

    // Release (by name and by object), and release of the next animation in the pass.
    hxAnimation* b = FrameCounter("b_release", 2);
    hxAnimation* c = FrameCounter("c_victim", 2);
    // Handles are kept because the objects will be gone after the pass; Resolve gives null for a
    // released animation, where the old pointer could not be used.
    const hxAnimationHandle handleB = b->GetHandle();
    const hxAnimationHandle handleC = c->GetHandle();
    // Releases the animation whose completion is running and then c_victim, which comes next by
    // name and is due in the same pass. The pass must touch neither of them afterwards.
    b->Play(new Completion([this](hxCallbackArgs* args) {
                Anims().ReleaseAnimationObject(static_cast<hxAnimation*>(args->sender));
                Anims().ReleaseAnimation("c_victim");
            },
                           &deleted),
            false);
    // Has no functor, so the count rises only by that of b_release, to 4.
    c->Play(nullptr, false);
    AdvanceSeconds(1);
    Anims().UpdateAnimations();
    EXPECT_EQ(deleted, 4);
    EXPECT_EQ(Anims().Resolve(handleB), nullptr);
    EXPECT_EQ(Anims().Resolve(handleC), nullptr);
    EXPECT_FALSE(Anims().IsRegistered("b_release"));
    EXPECT_EQ(Anims().Resolve(a->GetHandle()), a);
}

// A pass updates the animations registered when it starts, in name order, even after a
// completion registered or released others during it (the pass walks the registry in place
// until such a change and then goes by the names still to come).
TEST_F(Animations, APassGoesOnAfterACompletionRegistersOrReleasesAnimations)
{
    int deleted = 0, laterDone = 0;
    hxAnimation* first = FrameCounter("a_first", 2);
    hxAnimation* later = FrameCounter("m_later", 2);
    FrameCounter("k_gone", 2)->Play(nullptr, false);
    hxAnimation* fresh = nullptr;
    first->Play(new Completion([&](hxCallbackArgs*) {
                    // The name b_new sorts after a_first and before m_later, so it lands in the
                    // part of the registry that the pass has yet to walk. The name k_gone,
                    // released here, lies there too and was playing.
                    fresh = FrameCounter("b_new", 9);
                    fresh->Play(nullptr, false);
                    Anims().ReleaseAnimation("k_gone");
                },
                                &deleted),
                false);
    later->Play(new Completion([&](hxCallbackArgs*) { ++laterDone; }, &deleted), false);
    AdvanceSeconds(1);
    Anims().UpdateAnimations();
    EXPECT_EQ(laterDone, 1) << "a name after the change is still reached in the same pass";
    // These are the functors of a_first and m_later; k_gone and b_new have none.
    EXPECT_EQ(deleted, 2);
    ASSERT_NE(fresh, nullptr);
    EXPECT_TRUE(fresh->IsPlaying());
    EXPECT_FALSE(Anims().IsRegistered("k_gone"));
    AdvanceSeconds(1);
    Anims().UpdateAnimations();
    EXPECT_FALSE(fresh->IsPlaying()) << "the animation registered in the pass runs from the next";
}

// A frame's update visits the animations that play, not every one the registry keeps: the
// animations of screens left long ago stay registered (stopped) for the next request, and
// every way a play starts or ends (Play, the end of a play, Stop, a saved record, StopAll,
// release) keeps the walk's set right. What plays again after a long session still plays.
TEST_F(Animations, APassVisitsOnlyThePlayingAnimations)
{
    Put("anim\\file.xml", kFile);
    hxAnimation* loaded = Anims().GetAnimation("anim\\file.xml");
    ASSERT_NE(loaded, nullptr);
    // Plays of 4 frames, all over within the second that follows.
    for (int i = 0; i < 300; ++i)
        FrameCounter("left_behind_" + std::to_string(i), 4)->Play(nullptr, false);
    AdvanceSeconds(1);
    Anims().UpdateAnimations();
    EXPECT_EQ(Anims().LastPassUpdates(), 300u) << "each play is advanced to its end";
    Anims().UpdateAnimations();
    EXPECT_EQ(Anims().LastPassUpdates(), 0u) << "ended plays are not walked";
    EXPECT_EQ(Anims().PlayingCount(), 0u);
    // The 300 made here and the loaded file: an ended play leaves the walk but not the registry.
    EXPECT_EQ(Anims().Count(), 301u);

    hxAnimation* counter = FrameCounter("counter", 10);
    // visited counts the animations that the step's one update walked, playing those still running
    // after it. The two differ when a play ends in that very pass: with two running and one at its
    // end they are 2 and 1.
    struct Step {
        const char* what;
        std::function<void()> act;
        size_t visited, playing;
    };
    TiXmlElement saved("saved");
    // The steps run in order and build on each other: the loop started in the first runs until
    // "stopped". counter is released in the last step but one and must not be used after it.
    const Step steps[] = {
        {"a loaded animation played again", [&] { loaded->Play(nullptr, true); }, 1, 1},
        {"a second one", [&] { counter->Play(nullptr, false); }, 2, 2},
        {"its play ends", [&] { AdvanceSeconds(1); }, 2, 1},
        {"stopped", [&] { loaded->Stop(); }, 0, 0},
        {"a record of a running play",
         [&] {
             counter->Play(nullptr, false);
             counter->SaveState(&saved, "counter");
             counter->Stop();
             // The record was taken while the animation ran, so loading it sets the stopped
             // animation playing again and puts it back in the walk.
             EXPECT_EQ(counter->LoadState("counter", &saved, nullptr), 1);
         },
         1, 1},
        {"a record of a stopped play",
         [&] {
             counter->Stop();
             counter->SaveState(&saved, "stopped");
             counter->Play(nullptr, false);
             // The opposite case: the record of a stopped animation ends the play started just
             // before, which then must not be walked.
             EXPECT_EQ(counter->LoadState("stopped", &saved, nullptr), 1);
         },
         0, 0},
        {"a playing one released", [&] { counter->Play(nullptr, true); Anims().ReleaseAnimation("counter"); }, 0, 0},
        {"StopAll", [&] { loaded->Play(nullptr, true); Anims().StopAllAnimations(); }, 0, 0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        Anims().UpdateAnimations();
        EXPECT_EQ(Anims().PlayingCount(), step.playing);
        EXPECT_EQ(Anims().LastPassUpdates(), step.visited);
    }
    EXPECT_TRUE(Anims().IsRegistered("anim\\file.xml"));
    loaded->Play(nullptr, false);
    // Nothing else plays now, so Width comes from the file's own track, whose key at frame 10 has
    // the value 100.
    AdvanceSeconds(10.0 / 30.0);
    Anims().UpdateAnimations();
    EXPECT_EQ(Shown(), 100) << "an animation loaded long ago plays when asked again";
}

TEST_F(Animations, StopAndReplacementDeleteTheArmedFunctorUncalled)
{
    hxAnimation* a = FrameCounter("armed", 50);
    int calls = 0, deleted = 0;
    a->Play(new Completion([&](hxCallbackArgs*) { ++calls; }, &deleted), false);
    // The second Play replaces the functor of the first, which is deleted without a call.
    a->Play(new Completion([&](hxCallbackArgs*) { ++calls; }, &deleted), false);
    EXPECT_EQ(deleted, 1);
    a->Replay(false); // playing: nothing
    EXPECT_TRUE(a->HasCompletion());
    a->Stop();
    EXPECT_EQ(deleted, 2);
    // Stop has deleted the functor, so Replay now starts the animation with none armed.
    a->Replay(false);
    EXPECT_TRUE(a->IsPlaying());
    EXPECT_FALSE(a->HasCompletion());
    a->Play(new Completion([&](hxCallbackArgs*) { ++calls; }, &deleted), false);
    // A release while playing also deletes the armed functor. Replacing, stopping and releasing
    // make the 3 deletions, and none of them counts as a completion.
    Anims().ReleaseAnimation("armed");
    EXPECT_EQ(deleted, 3);
    EXPECT_EQ(calls, 0);
}

TEST_F(Animations, SpeedAndGoToEnd)
{
    hxAnimation* a = FrameCounter("fast", 60);
    a->SetSpeed(2.0f);
    a->Play(nullptr, false);
    // Half a second at speed 2 is 0.5 * 30 * 2 = 30 frames.
    AdvanceSeconds(0.5);
    Anims().UpdateAnimations();
    EXPECT_EQ(Shown(), 30);
    a->GoToEnd();
    EXPECT_EQ(Shown(), 60);
    // GoToEnd only moves to the last frame; it does not end the play.
    EXPECT_TRUE(a->IsPlaying());
}

TEST_F(Animations, PlayStateSurvivesSaveAndLoad)
{
    hxAnimation* a = FrameCounter("state", 100);
    a->PlayRange(0, 100, false, nullptr);
    // The extra millisecond keeps rounding from leaving the clock just short of frame 40.
    AdvanceSeconds(40.0 / 30.0 + 0.001);
    Anims().UpdateAnimations();
    EXPECT_EQ(Shown(), 40);
    TiXmlElement saved("Scene");
    a->SaveState(&saved, "Anim");
    const TiXmlElement* e = saved.FirstChildElement("Anim");
    ASSERT_NE(e, nullptr);
    EXPECT_STREQ(e->Attribute("bPaused"), "0");
    EXPECT_STREQ(e->Attribute("currentFrame"), "40");
    EXPECT_STREQ(e->Attribute("bRealTime"), "1");

    // Stopped and set back to 0, so the 40 shown after loading can only come from the record.
    a->Stop();
    a->SetFrame(0, 0, true);
    int deleted = 0;
    // The answer 1 means that the element was found; the play is then running again and has taken
    // over the functor.
    EXPECT_EQ(a->LoadState("Anim", &saved, new Completion([](hxCallbackArgs*) {}, &deleted)), 1);
    EXPECT_EQ(Shown(), 40);
    EXPECT_TRUE(a->IsPlaying());
    // The play goes on from the restored frame, 40 + 10 = 50, however long ago its first start
    // was.
    AdvanceSeconds(10.0 / 30.0 + 0.001);
    Anims().UpdateAnimations();
    EXPECT_EQ(Shown(), 50);

    // A paused element shows its frame and stays stopped.
    TiXmlElement paused("Scene");
    // Works on a copy, so the first record stays as it was. LinkEndChild hands the copy to its new
    // parent, which deletes it.
    paused.LinkEndChild(new TiXmlElement(*e));
    paused.FirstChildElement("Anim")->SetAttribute("bPaused", 1);
    EXPECT_EQ(a->LoadState("Anim", &paused, nullptr), 1);
    // Loading the paused record with no functor replaced the one armed before, which is deleted
    // without a call.
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(Shown(), 40);
    EXPECT_FALSE(a->IsPlaying());
    AdvanceSeconds(1);
    Anims().UpdateAnimations();
    EXPECT_EQ(Shown(), 40);
    // An absent element and an absent record both answer 0.
    EXPECT_EQ(a->LoadState("Missing", &paused, nullptr), 0);
    EXPECT_EQ(a->LoadState("Anim", nullptr, nullptr), 0);
}

// A record without the animation (a save from before it was kept, or one of another state)
// leaves a running play as it is, its completion included; a record that lacks some of the
// play's attributes (a save of an older build) keeps the play's own values for them.
TEST_F(Animations, ARecordWithoutThePlayKeepsTheRunningAnimationAndItsCompletion)
{
    hxAnimation* a = FrameCounter("kept", 60);
    int calls = 0, deleted = 0;
    a->PlayRange(0, 60, false, new Completion([&](hxCallbackArgs*) { ++calls; }, &deleted));
    AdvanceSeconds(10.0 / 30.0 + 0.001);
    Anims().UpdateAnimations();
    ASSERT_EQ(Shown(), 10);
    TiXmlElement other("Scene");
    other.LinkEndChild(new TiXmlElement("OtherAnim"));
    int offeredDeleted = 0;
    auto* offered = new Completion([](hxCallbackArgs*) {}, &offeredDeleted);
    // The record has an element, but under another name, so the answer is 0 and the animation is
    // not touched.
    EXPECT_EQ(a->LoadState("Anim", &other, offered), 0);
    EXPECT_EQ(offeredDeleted, 0) << "not taken: the caller keeps it";
    delete offered;
    EXPECT_TRUE(a->IsPlaying());
    EXPECT_TRUE(a->HasCompletion());
    EXPECT_EQ(deleted, 0);
    // From frame 10, two seconds add 60 frames, well past the end at 60.
    AdvanceSeconds(2);
    Anims().UpdateAnimations();
    EXPECT_EQ(Shown(), 60);
    EXPECT_EQ(calls, 1) << "the play ends in its own completion";

    // An older record holds only the frame: the range and the flags stay those of the play.
    a->PlayRange(0, 60, false, nullptr);
    TiXmlElement older("Scene");
    auto* e = new TiXmlElement("Anim");
    e->SetAttribute("currentFrame", 30);
    older.LinkEndChild(e);
    int restoredCalls = 0;
    EXPECT_EQ(a->LoadState("Anim", &older, new Completion([&](hxCallbackArgs*) { ++restoredCalls; })), 1);
    EXPECT_EQ(Shown(), 30);
    EXPECT_TRUE(a->IsPlaying());
    EXPECT_FALSE(a->IsLooping());
    // From the restored 30 this gives 50, still before the end at 60, so the new functor must not
    // have been called yet.
    AdvanceSeconds(20.0 / 30.0 + 0.001);
    Anims().UpdateAnimations();
    EXPECT_EQ(Shown(), 50);
    EXPECT_EQ(restoredCalls, 0);
    AdvanceSeconds(1);
    Anims().UpdateAnimations();
    EXPECT_EQ(Shown(), 60);
    EXPECT_EQ(restoredCalls, 1);
}

TEST_F(Animations, PauseFreezesEveryAnimation)
{
    hxAnimation* a = FrameCounter("paused", 100);
    a->Play(nullptr, false);
    AdvanceSeconds(10.0 / 30.0 + 0.001);
    // The ten frames before the pause have not been shown yet. The update made during the pause
    // shows them, and the 5 seconds add nothing.
    hxGameClock::Pause();
    AdvanceSeconds(5);
    Anims().UpdateAnimations();
    EXPECT_EQ(Shown(), 10);
    hxGameClock::Resume();
    // Adds one frame to the ten; the millisecond left over from before the pause keeps the clock a
    // little past frame 11.
    AdvanceSeconds(1.0 / 30.0);
    Anims().UpdateAnimations();
    EXPECT_EQ(Shown(), 11);
}

TEST_F(Animations, PurgeStopAllAndCreateOnATakenName)
{
    Put("anim\\file.xml", kFile);
    ASSERT_NE(Anims().GetAnimation("anim\\file.xml"), nullptr);
    Anims().CreateAnimation("screen\\MainMenu\\intro.xml");
    Anims().CreateAnimation("MAINMENU_glow");
    Anims().CreateAnimation("door|flyout");
    hxAnimation* loaded = Anims().GetAnimation("anim\\file.xml");
    loaded->Play(nullptr, true);

    // Stops the animation loaded from a file but keeps it registered, while the ones made at run
    // time are removed, even one with MainMenu in its name.
    Anims().StopAllAnimations();
    EXPECT_TRUE(Anims().IsRegistered("anim\\file.xml"));
    EXPECT_FALSE(loaded->IsPlaying());
    EXPECT_FALSE(Anims().IsRegistered("door|flyout"));
    EXPECT_FALSE(Anims().IsRegistered("MAINMENU_glow"));

    Anims().CreateAnimation("screen\\MainMenu\\intro.xml");
    Anims().CreateAnimation("other");
    // Spares the name that contains MainMenu and drops the rest, loaded files included, so loaded
    // must not be used from here on.
    Anims().PurgeAnimations();
    EXPECT_TRUE(Anims().IsRegistered("screen\\MainMenu\\intro.xml"));
    EXPECT_FALSE(Anims().IsRegistered("other"));
    EXPECT_FALSE(Anims().IsRegistered("anim\\file.xml"));

    // A taken name gives the registered animation, emptied, and it is advanced.
    hxAnimation* first = FrameCounter("flight", 5);
    // Gives the animation a second track, Height. The next FrameCounter call empties it and adds
    // only Width, hence the size of 1.
    first->AddKey("Height", "target", kPropInt, 0, "77");
    hxAnimation* second = FrameCounter("flight", 5);
    EXPECT_EQ(second, first);
    EXPECT_EQ(second->tracks.size(), 1u);
    second->Play(nullptr, false);
    AdvanceSeconds(3.0 / 30.0 + 0.001);
    Anims().UpdateAnimations();
    EXPECT_EQ(Shown(), 3);
}

TEST_F(Animations, EditorMessages)
{
    Mgr().editorCallback = &BusLog::Callback;
    hxAnimation* editor = Anims().GetEditorAnimation();
    editor->AddKey("Width", "target", kPropInt, 0, "5");
    // The save is given the full disk path and the load below the indexed name; both mean the same
    // file.
    const std::string path = GetFileIndexBaseFolder() + "anim/editor.xml";
    EXPECT_EQ(Mgr().SendMessage(hxMessageWriter(kMsgSaveAnimation).PutInlineText(path.c_str()).Get(), -1, nullptr), 1);
    EXPECT_EQ(Mgr().SendMessage(hxMessageWriter(kMsgSaveAnimation).PutInlineText("/nonexistent/dir/x.xml").Get(), -1,
                                nullptr),
              2);
    Mgr().SendMessage(hxMessageWriter(kMsgNewAnimation).Get(), -1, nullptr);
    // The editor animation is asked for again instead of using the old pointer, so the check holds
    // even if the message put a new object in its place.
    EXPECT_TRUE(Anims().GetEditorAnimation()->tracks.empty());
    EXPECT_GE(BusLog::Count(kMsgAnimationChanged), 1);
    EXPECT_GE(BusLog::Count(kMsgRanges), 1);
    EXPECT_EQ(Mgr().SendMessage(hxMessageWriter(kMsgLoadAnimation).PutInlineText("anim\\editor.xml").Get(), -1, nullptr),
              1);
    // The one track is the Width track saved before the animation was emptied, so it was read back
    // from the file.
    EXPECT_EQ(Anims().GetEditorAnimation()->tracks.size(), 1u);
    EXPECT_EQ(Mgr().SendMessage(hxMessageWriter(kMsgLoadAnimation).PutInlineText("anim\\none.xml").Get(), -1, nullptr),
              2);
    // Carries a byte for whether the path is shown, then its first and last frame.
    Mgr().SendMessage(hxMessageWriter(kMsgPathDisplay).PutByte(false).Put(3).Put(9).Get(), -1, nullptr);
    EXPECT_FALSE(Anims().pathDisplay);
    EXPECT_EQ(Anims().pathStartFrame, 3);
    EXPECT_EQ(Anims().pathEndFrame, 9);
    Mgr().SendMessage(hxMessageWriter(kMsgEditorAnimationFlag).PutByte(true).Get(), -1, nullptr);
    EXPECT_TRUE(Anims().editorFlag);
}

TEST_F(Animations, ParticlePresetKeysAddATrackPerEmitter)
{
    fs::create_directories(dir.Path() / "screen" / "particles" / "tail");
    Put("screen\\particles\\tail\\layout.xml",
        "<WidgetLayout version=\"1\"><Widget class=\"Particle Source\" name=\"s1\"/>"
        "<Widget class=\"Particle Source\" name=\"s2\"/></WidgetLayout>");
    const int n = Mgr().SpawnParticlePreset();
    ASSERT_EQ(n, 1);
    hxAnimation* a = Anims().CreateAnimation("tail");
    // One call with one key adds a track for each emitter of the preset, here s1 and s2.
    Mgr().AddParticlePresetKey("Emit", "1", n, a, 4);
    EXPECT_EQ(a->tracks.size(), 2u);
    // The number before the widget name counts the emitters from 1, so s1 has 1 and s2 has 2.
    EXPECT_EQ(a->tracks.count("PARTICLE_1_1_s1|Emit"), 1u);
    // The call names no type, so kPropInt must come from the emitter's Emit property.
    EXPECT_EQ(a->tracks.at("PARTICLE_1_2_s2|Emit").propertyType, kPropInt);
}

} // namespace
