// The base element "HiddenObjectGame" of every scene's save: attributes, the seven lists,
// the two reading modes, flights in progress and hostile element counts.
#include "GameFixture.h"

#include "studio/hxAnimation.h"
#include "studio/hxAnimationManager.h"
#include "studio/hxXml.h"

#include <memory>

using namespace gvtest;

namespace {

// A scene whose flights are plain 30-frame animations of the registry; a flight that ends
// marks its sub-object found and counts it, as the find-list would.
class TFlightScene : public THiddenObjectGame {
public:
    // Starts a flight and a trail animation and keeps their handles in the sub-object, without
    // moving a widget. Tick reaches just the animations made through here, so the reload test can
    // land its flight only if Load restarts flights by this override. Both indexes are used
    // unchecked and must be in range.
    void FlyOutHiddenObject(int entry, int sub) override
    {
        SubObject& so = HiddenObjects()[size_t(entry)].sub[size_t(sub)];
        so.flightAnimation = NewAnimation();
        so.trailAnimation = NewAnimation();
    }
    // The callback carries the animation that ended, not the object, so the owner is found by
    // resolving the stored flight handles and comparing each with the sender. A sub-object without
    // a flight does not match.
    void OnObjectFlightEnd(hxCallbackArgs* args) override
    {
        for (THiddenObject& e : HiddenObjects())
            for (SubObject& so : e.sub)
                if (Animation(so.flightAnimation) == args->sender) {
                    so.bFound = true;
                    ++foundInList;
                }
    }
    void OnTrailEnd(hxCallbackArgs*) override { ++trailsEnded; }
    void RefreshObjectWidgets() override { ++refreshes; }
    // Drives this scene's animations to an absolute game time, so a test can jump to an exact
    // frame without moving the clock. Handles are resolved on each call and skipped when they give
    // null. The loop walks the vector directly, so a callback run by Update must not start a new
    // animation here.
    void Tick(double now)
    {
        for (const hxAnimationHandle& h : m_animations)
            if (hxAnimation* a = Animation(h))
                a->Update(now);
    }
    static hxAnimation* Animation(const hxAnimationHandle& h) { return hxAnimationManager::Get()->Resolve(h); }

    int foundInList = 0;
    int trailsEnded = 0;
    int refreshes = 0;

private:
    hxAnimationHandle NewAnimation()
    {
        // The counter is static and so shared by all scenes: the saved scene and the reloaded one
        // keep their animations in the same manager and still ask for different names.
        static int serial = 0;
        hxAnimation* a = hxAnimationManager::Get()->CreateAnimation("test_flight_" + std::to_string(++serial));
        // Frames 0 to 30 make the flight last one second at the rate the tests count with, so half
        // a second is frame 15.
        a->totalStart = 0;
        a->totalEnd = 30;
        a->Play(nullptr, false);
        m_animations.push_back(a->GetHandle());
        return m_animations.back();
    }
    std::vector<hxAnimationHandle> m_animations;
};

// Returns the names in document order, so comparing the whole vector catches a missing, an added
// and a reordered attribute alike.
std::vector<std::string> AttributeNames(const TiXmlElement* e)
{
    std::vector<std::string> names;
    for (const TiXmlAttribute* a = e->FirstAttribute(); a; a = a->Next())
        names.emplace_back(a->Name());
    return names;
}

// Gives one name per child element, repeats included, so the result shows both the order of the
// lists and the number of their entries.
std::vector<std::string> ChildNames(const TiXmlElement* e)
{
    std::vector<std::string> names;
    for (const TiXmlElement* c = e->FirstChildElement(); c; c = c->NextSiblingElement())
        names.emplace_back(c->Value());
    return names;
}

// A scene with one of everything.
void Fill(THiddenObjectGame& g)
{
    g.SetFlyOutPoint(11, 12);
    g.SetInventoryFlyOutPoint(13, 14);
    g.bGameEndCalled = true;
    g.m_iCurState = 5;
    // The three calls share the display name "Vase" and so build one entry with three sub-objects.
    // The entry keeps the sort order of the first call, 3, although the later ones pass 9.
    g.AddHiddenObject("Vase", "vase_1", 3, "", true, true, false, false);
    g.AddHiddenObject("Vase", "vase_2", 9, "inv_vase", true, true, true, true);
    g.AddHiddenObject("Vase", "vase_3", 9, "", false, false, false, false);
    // AddHiddenObject has no argument for this flag, so it is set directly. The round trip needs
    // it on in the saved scene to show that loading drops it.
    g.HiddenObjects()[0].sub[1].bHandCursor = true;
    g.AddTargetObject("door", 2);
    g.AddHideObject("secret");
    g.AddStencilObject("inv_key", "keyhole_hint");
    g.AddPickableObject("key", "inv_key", "Old key", "key_sparkle", true, false);
    // Switched off so that the reloaded value, which is on, cannot be mistaken for one that was
    // merely carried over.
    g.Pickables()[0].bHintEnabled = false;
    // This also adds the target "hook" behind "door", which is why a filled scene has two targets
    // after a single AddTargetObject call.
    g.AddUsableObject("rope", "hook", true, 2, false, true);
    g.AddTaskObject("letter", "task_letter", true, false);
}

} // namespace

class HiddenObjectGameSaveTest : public GameFixture {
protected:
    // Stands for the screen's element: Save puts "HiddenObjectGame" below it and Load looks for
    // that child, so both take the parent. GoogleTest builds a new fixture for each test, so it
    // starts empty every time.
    TiXmlElement holder{"Screen_05State"};
};

TEST_F(HiddenObjectGameSaveTest, AnEmptySceneWritesItsSixAttributesOnly)
{
    THiddenObjectGame g;
    g.Save(&holder);
    const TiXmlElement* e = holder.FirstChildElement("HiddenObjectGame");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(AttributeNames(e), (std::vector<std::string>{"flyOut_x", "flyOut_y", "inventory_flyOut_x",
                                                           "inventory_flyOut_y", "bGameEndCalled", "m_iCurState"}));
    // Empty lists leave no elements behind, not even an entry with a count of 0.
    EXPECT_EQ(e->FirstChild(), nullptr);
}

TEST_F(HiddenObjectGameSaveTest, EveryListRoundTripsInOrder)
{
    THiddenObjectGame g;
    Fill(g);
    g.Save(&holder);
    const TiXmlElement* e = holder.FirstChildElement("HiddenObjectGame");
    // The usable object made its "on" widget a target too.
    EXPECT_EQ(ChildNames(e), (std::vector<std::string>{"HiddenObject", "TargetObject", "TargetObject", "HideObject",
                                                       "StencilObject", "PickableObject", "UsableObject",
                                                       "TaskObject"}));
    const TiXmlElement* h = e->FirstChildElement("HiddenObject");
    EXPECT_STREQ(h->Attribute("count"), "3");
    EXPECT_EQ(ChildNames(h).size(), 3u);
    // The second sub-object is "vase_2", the one added with all four flags set.
    EXPECT_STREQ(h->FirstChildElement()->NextSiblingElement()->Attribute("bFound"), "1");
    EXPECT_EQ(AttributeNames(h->FirstChildElement()),
              (std::vector<std::string>{"Widget", "InventoryWidget", "bAccesible", "bVisible", "bFound",
                                        "bHasDependency", "bHandCursor"}));
    EXPECT_EQ(AttributeNames(e->FirstChildElement("UsableObject")),
              (std::vector<std::string>{"widgetName", "onWidgetName", "bVisible", "bHidden", "bTargetHidden",
                                        "cursor_kind"}));

    THiddenObjectGame back;
    back.Load(&holder, false);
    EXPECT_EQ(back.FlyOutX(), 11);
    EXPECT_EQ(back.InvFlyOutY(), 14);
    EXPECT_TRUE(back.bGameEndCalled);
    EXPECT_EQ(back.m_iCurState, 5);
    ASSERT_EQ(back.HiddenObjects().size(), 1u);
    const THiddenObjectGame::THiddenObject& vase = back.HiddenObjects()[0];
    EXPECT_EQ(vase.displayName, "Vase");
    // The sort order belongs to the entry, so 3 comes back and the 9 of the later sub-objects is
    // gone.
    EXPECT_EQ(vase.sortOrder, 3);
    ASSERT_EQ(vase.count, 3);
    EXPECT_EQ(vase.sub[1].widgetName, "vase_2");
    EXPECT_EQ(vase.sub[1].inventoryWidgetName, "inv_vase");
    EXPECT_TRUE(vase.sub[1].bFound && vase.sub[1].bHasDependency);
    EXPECT_FALSE(vase.sub[1].bHandCursor); // read, but added as always without it
    EXPECT_FALSE(vase.sub[2].bAccesible || vase.sub[2].bVisible);
    // "hook" stands in the save as a target of its own and is named again by the usable object,
    // yet it must come back once: a target that already exists is not added a second time.
    ASSERT_EQ(back.Targets().size(), 2u);
    EXPECT_EQ(back.Targets()[0].cursorKind, 2);
    EXPECT_EQ(back.Targets()[1].widgetName, "hook");
    EXPECT_EQ(back.Hides()[0], "secret");
    EXPECT_EQ(back.Stencils()[0].widgetName, "keyhole_hint");
    ASSERT_EQ(back.Pickables().size(), 1u);
    EXPECT_EQ(back.Pickables()[0].invName, "Old key");
    EXPECT_TRUE(back.Pickables()[0].bHintEnabled); // switched on again
    ASSERT_EQ(back.Usables().size(), 1u);
    EXPECT_EQ(back.Usables()[0].cursor_kind, 2);
    EXPECT_TRUE(back.Usables()[0].bTargetHidden);
    ASSERT_EQ(back.Tasks().size(), 1u);
    EXPECT_EQ(back.Tasks()[0].taskItemName, "task_letter");

    // Loading again replaces the lists instead of adding to them.
    back.Load(&holder, false);
    // Appending would give 6 sub-objects here, since the second load brings the same three under
    // the same display name.
    EXPECT_EQ(back.HiddenObjects()[0].count, 3);
    EXPECT_EQ(back.Targets().size(), 2u);
}

TEST_F(HiddenObjectGameSaveTest, FieldsOnlyChangesTheProgressNumberOnly)
{
    THiddenObjectGame saved;
    saved.m_iCurState = 7;
    // The 99 is a decoy: the scene loaded into has 11, so a load that took over the fly-out point
    // would show at once.
    saved.SetFlyOutPoint(99, 0);
    saved.Save(&holder);

    THiddenObjectGame g;
    Fill(g);
    g.Load(&holder, true);
    EXPECT_EQ(g.m_iCurState, 7);
    EXPECT_EQ(g.FlyOutX(), 11);
    EXPECT_TRUE(g.bGameEndCalled);
    // The save holds no list elements, so a load that touched the lists would have emptied them.
    EXPECT_EQ(g.HiddenObjects()[0].count, 3);
    EXPECT_EQ(g.Targets().size(), 2u);

    // Without the element: nothing changes with fieldsOnly, the lists empty without.
    TiXmlElement none("Empty");
    g.Load(&none, true);
    EXPECT_EQ(g.m_iCurState, 7);
    EXPECT_EQ(g.Targets().size(), 2u);
    g.Load(&none, false);
    EXPECT_TRUE(g.HiddenObjects().empty() && g.Targets().empty() && g.Pickables().empty());
    // Even the full load leaves the progress number alone when the element is missing; the lists
    // are emptied, but the number has nothing to replace it.
    EXPECT_EQ(g.m_iCurState, 7);
}

TEST_F(HiddenObjectGameSaveTest, HostileCountsAndMissingAttributesLoadSafely)
{
    // One damaged save and what must remain of it. The sub-object number is compared only when an
    // entry is expected, because there is no first entry to look at otherwise.
    struct Case {
        const char* name;
        std::string xml;
        size_t entries;
        int subObjects; // of the first entry
    };
    // Builds n sub-objects with different widget names, so the number that survives depends on the
    // count and the limit and not on equal names.
    auto subs = [](int n) {
        std::string s;
        for (int i = 0; i < n; ++i)
            s += "<SubObject Widget=\"w" + std::to_string(i) + "\" bFound=\"1\" />";
        return s;
    };
    // The smaller of the count, the children present and the room for 50 sub-objects decides: 60
    // with 60 children gives 50, 1000000 with 3 gives 3. A count of -5 or none at all reads no
    // children, and then no entry appears. "2x" still counts as 2.
    const std::vector<Case> cases = {
        {"sixty sub-objects", "<HiddenObjectGame><HiddenObject count=\"60\" displayName=\"A\">" + subs(60) +
                                  "</HiddenObject></HiddenObjectGame>",
         1, 50},
        {"count above the children", "<HiddenObjectGame><HiddenObject count=\"1000000\" displayName=\"A\">" + subs(3) +
                                         "</HiddenObject></HiddenObjectGame>",
         1, 3},
        {"negative count", "<HiddenObjectGame><HiddenObject count=\"-5\" displayName=\"A\">" + subs(3) +
                               "</HiddenObject></HiddenObjectGame>",
         0, 0},
        {"wrong types", "<HiddenObjectGame m_iCurState=\"lots\"><HiddenObject count=\"2x\" sortOrder=\"\">" + subs(2) +
                            "</HiddenObject><TargetObject Cursor=\"99999999999999\" /></HiddenObjectGame>",
         1, 2},
        {"no attributes", "<HiddenObjectGame><HiddenObject><SubObject /></HiddenObject><PickableObject /></HiddenObjectGame>",
         0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TiXmlDocument doc;
        ASSERT_TRUE(ParseXmlText(doc, "<S>" + c.xml + "</S>"));
        THiddenObjectGame g;
        // None of the cases has a flyOut_x attribute, so 42 must survive the load; a missing
        // attribute may not reset the field to 0.
        g.SetFlyOutPoint(42, 0);
        g.Load(doc.RootElement(), false);
        EXPECT_EQ(g.FlyOutX(), 42); // missing: unchanged
        // Stops the test on a wrong size, because the check below indexes the first entry.
        ASSERT_EQ(g.HiddenObjects().size(), c.entries);
        if (c.entries) {
            EXPECT_EQ(g.HiddenObjects()[0].count, c.subObjects);
        }
    }

    // Far too many objects of one kind stop at the list limit instead of running on.
    std::string many = "<S><HiddenObjectGame>";
    // The names carry the index because targets of one name and entries of one display name are
    // merged; equal names would leave one of each and the limit would not be reached. 5000 of both
    // kinds are offered and 1000 of each stay.
    for (int i = 0; i < 5000; ++i)
        many += "<TargetObject Widget=\"t" + std::to_string(i) + "\" /><HiddenObject count=\"1\" displayName=\"n" + std::to_string(i) +
                "\"><SubObject /></HiddenObject>";
    TiXmlDocument doc;
    ASSERT_TRUE(ParseXmlText(doc, many + "</HiddenObjectGame></S>"));
    THiddenObjectGame g;
    g.Load(doc.RootElement(), false);
    EXPECT_EQ(g.Targets().size(), 1000u);
    EXPECT_EQ(g.HiddenObjects().size(), 1000u);
}

TEST_F(HiddenObjectGameSaveTest, AnObjectSavedInMidFlightIsFoundAfterTheReload)
{
    // Creates the animation manager only if none exists and remembers that, so that the end of the
    // test destroys its own manager and not one that belongs to somebody else.
    const bool ownManager = hxAnimationManager::Get() == nullptr;
    if (ownManager)
        hxAnimationManager::Create();
    // Read before the flight starts, so that t0 + 0.5 lies half a second into it: 0.5 s at 30
    // frames a second is frame 15.
    const double t0 = hxGameClock::GetGameTime();
    TFlightScene before;
    before.AddHiddenObject("Vase", "vase_1", 0, "", false, true, false, false);
    before.FlyOutHiddenObject(0, 0);
    before.Tick(t0 + 0.5); // frame 15 of 30
    before.Save(&holder);
    const TiXmlElement* sub = holder.FirstChildElement()->FirstChildElement("HiddenObject")->FirstChildElement();
    ASSERT_NE(sub->FirstChildElement("Animation"), nullptr);
    ASSERT_NE(sub->FirstChildElement("PAnimation"), nullptr);
    EXPECT_STREQ(sub->FirstChildElement("Animation")->Attribute("currentFrame"), "15");

    TFlightScene after;
    after.Load(&holder, false);
    EXPECT_EQ(after.refreshes, 1);
    // Serial 0 means no flight. The check has to stop the test here, because the next line
    // resolves the handle and calls a method on the result.
    ASSERT_NE(after.HiddenObjects()[0].sub[0].flightAnimation.serial, 0u);
    EXPECT_EQ(TFlightScene::Animation(after.HiddenObjects()[0].sub[0].flightAnimation)->GetCurrentWholeFrame(), 15);
    const double t1 = hxGameClock::GetGameTime();
    // The flight resumes at the saved frame and not at the start: 15 + 0.3 * 30 = 24.
    after.Tick(t1 + 0.3); // frame 24: still in the air
    EXPECT_EQ(after.foundInList, 0);
    // 15 + 0.6 * 30 = 33 is past the end. A flight restarted from frame 0 would stand at 18 and
    // the object would not be found yet.
    after.Tick(t1 + 0.6); // past frame 30: it lands
    EXPECT_EQ(after.foundInList, 1);
    EXPECT_TRUE(after.HiddenObjects()[0].sub[0].bFound);
    EXPECT_EQ(after.trailsEnded, 1);

    // A flight saved without its trail leaves no completion behind.
    TiXmlDocument doc;
    ASSERT_TRUE(ParseXmlText(doc, "<S><HiddenObjectGame><HiddenObject count=\"1\" displayName=\"V\"><SubObject>"
                                  "<Animation startFrame=\"0\" endFrame=\"30\" currentFrame=\"29\" /></SubObject>"
                                  "</HiddenObject></HiddenObjectGame></S>"));
    TFlightScene partial;
    partial.Load(doc.RootElement(), false);
    partial.Tick(hxGameClock::GetGameTime() + 1.0);
    EXPECT_EQ(partial.foundInList, 1);
    // The override starts a trail animation in any case, so 0 means that its end is not reported
    // to OnTrailEnd when the save had no PAnimation.
    EXPECT_EQ(partial.trailsEnded, 0);
    if (ownManager)
        hxAnimationManager::Destroy();
}

TEST_F(HiddenObjectGameSaveTest, AThousandEntriesOfFiftyFlyingObjectsLoadABoundedPart)
{
    const bool ownManager = hxAnimationManager::Get() == nullptr;
    if (ownManager)
        hxAnimationManager::Create();
    std::string xml = "<S><HiddenObjectGame>";
    // Asks for 1000 * 50 = 50000 sub-objects, each in flight. Neither the entry limit nor the
    // sub-object limit is exceeded, so what is tested is a bound on their total.
    for (int e = 0; e < 1000; ++e) {
        xml += "<HiddenObject count=\"50\" displayName=\"n" + std::to_string(e) + "\">";
        for (int i = 0; i < 50; ++i)
            xml += "<SubObject Widget=\"w\"><Animation startFrame=\"0\" endFrame=\"30\" currentFrame=\"3\" />"
                   "<PAnimation startFrame=\"0\" endFrame=\"30\" currentFrame=\"3\" /></SubObject>";
        xml += "</HiddenObject>";
    }
    TiXmlDocument doc;
    ASSERT_TRUE(ParseXmlText(doc, xml + "</HiddenObjectGame></S>"));
    TFlightScene g;
    g.Load(doc.RootElement(), false);
    size_t objects = 0, flying = 0, arrived = 0;
    for (const THiddenObjectGame::THiddenObject& e : g.HiddenObjects())
        for (const THiddenObjectGame::SubObject& so : e.sub) {
            ++objects;
            flying += so.flightAnimation.serial != 0;
            arrived += so.bFound;
        }
    // 2000 sub-objects remain, which is as much as 40 full entries.
    EXPECT_EQ(objects, 2000u);
    EXPECT_EQ(flying, 32u);
    // An object whose flight is not resumed must be marked found, or it could be neither flying
    // nor collected after the load: 2000 - 32 = 1968.
    EXPECT_EQ(arrived, objects - flying); // the rest count as landed
    if (ownManager)
        hxAnimationManager::Destroy();
}
