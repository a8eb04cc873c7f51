/*
 * Runs the widget manager, its message bus and the XML layout files against a live app object,
 * with small leaf widgets whose fields can be read back. The first tests work on widgets made by
 * hand; those built on LayoutFiles write layout texts into a temporary folder, enter them in the
 * file index and load them by backslash path. Deletion has two steps: a widget leaves the
 * manager's map at once, and ProcessDeferredDeletes finishes the work later, so framework links
 * are checked after that call. The save tests compare text snapshots taken on both sides of a
 * manager restart.
 */
#include "tests/studio/StudioTestSupport.h"

#include "files/FileIndex.h"
#include "platform/Log.h"
#include "studio/WidgetLayout.h"
#include "studio/hxWidgetClasses.h"
#include "studio/hxXml.h"
#include "tests/support/TestSupport.h"

#include <filesystem>
#include <map>

using namespace studiotest;

namespace {

namespace fs = std::filesystem;

class WidgetManagerTest : public StudioTest {};

TEST_F(WidgetManagerTest, ScreenMarginShiftsWidgetsAndMouse)
{
    // The margin is what a 1360 wide window leaves on each side of the 1024 wide layout: (1360 -
    // 1024) / 2 = 168.
    app->width = 1360;
    MakeScreen();
    TestLeaf* w = MakeLeaf("w");
    // Left is a layout position and x a framework one, so Left 0 has to land at x 168.
    w->SetPropertyTextByName("Left", "0", 0);
    EXPECT_EQ(Mgr().GetScreenMarginX(), 168);
    EXPECT_FLOAT_EQ(w->x, 168.0f);
    // The mouse goes the opposite way: window x 200 becomes layout x 200 - 168 = 32. There is no
    // vertical margin, so y stays 50.
    app->widgetManager->lastMouseX = 200;
    app->widgetManager->lastMouseY = 50;
    EXPECT_EQ(GetMouseX(), 32);
    EXPECT_EQ(GetMouseY(), 50);
}

TEST_F(WidgetManagerTest, ScrollingFollowsTheWidestLayer)
{
    hxWidget* screen = MakeScreen();
    screen->SetPropertyTextByName("Layer0Width", "2048", 0);
    TestLeaf* w = MakeLeaf("w");
    w->SetPropertyTextByName("Left", "10", 0);
    // The range is the widest layer less the visible 1024: 2048 - 1024 = 1024.
    EXPECT_EQ(Mgr().GetScrollRange(), 1024);
    // Each case pairs a requested position with the layer offset it must give, which is the
    // negated position after clamping to 0..1024. So 5000 is cut to 1024 and gives -1024, and -5
    // gives 0.
    struct {
        float position;
        float offset;
    } cases[] = {{512, -512}, {-5, 0}, {5000, -1024}, {0, 0}};
    for (auto& c : cases) {
        Mgr().ScrollLayers(c.position);
        EXPECT_FLOAT_EQ(Mgr().GetLayerOffsetX(0), c.offset) << c.position;
        // Layer 1 is not wider than the view, so it stays put while layer 0 moves.
        EXPECT_FLOAT_EQ(Mgr().GetLayerOffsetX(1), 0.0f);
        EXPECT_FLOAT_EQ(Mgr().GetLayerScrollX(0), -c.offset);
        EXPECT_FLOAT_EQ(w->x, 10.0f + c.offset) << "positions are re-applied";
        EXPECT_FLOAT_EQ(w->GetLeft(), 10.0f) << "the layout position never scrolls";
    }
    // A second layer of the same width does not take over: on a tie the lower index stays the
    // widest.
    screen->SetPropertyTextByName("Layer2Width", "2048", 0);
    EXPECT_EQ(Mgr().GetWidestLayer(), 0);
    screen->SetPropertyTextByName("Layer2Width", "3000", 0);
    EXPECT_EQ(Mgr().GetWidestLayer(), 2);
    // Asking for a layer number as high as 12 gives width 0 instead of reading past the layers.
    EXPECT_EQ(Mgr().GetLayerWidth(12), 0);
    // Message 49 scrolls by a fraction of the range.
    Mgr().SendMessage(hxMessageWriter(kMsgScrollLayers).Put(0.5f).Get(), -1, nullptr);
    // Layer 2 now sets the range, 3000 - 1024 = 1976, and half of that is 988.
    EXPECT_FLOAT_EQ(Mgr().GetLayerOffsetX(2), -988.0f);
}

TEST_F(WidgetManagerTest, NamedBusMessageReachesOnlyThatWidget)
{
    TestLeaf* door = MakeLeaf("door");
    // This name begins with "door", so matching by prefix instead of by the whole name would put
    // the label on the wrong widget.
    TestLeaf* other = MakeLeaf("doormat");
    Mgr().editorCallback = &BusLog::Callback;
    const hxMessageWriter set = hxMessageWriter(kMsgSetProperty).PutText("Label").PutText("hit").Put(0);
    Mgr().SendMessage(set.Get(), kBusNamed, "door");
    EXPECT_EQ(door->label, "hit");
    EXPECT_EQ(other->label, "");
    // The editor callback sees it before the widget.
    ASSERT_EQ(BusLog::Messages().size(), 1u);
    EXPECT_EQ(BusLog::Messages()[0].name, "door");
    // With more bits the map is walked and "all" wins.
    Mgr().SendMessage(set.Get(), kBusNamed | kBusAll, "door");
    // The name "door" is still passed along, yet the other widget gets the text too, which shows
    // that the name no longer narrows the target.
    EXPECT_EQ(other->label, "hit");
    // Both labels are emptied before the next message, so a "hit" found afterwards can only come
    // from the selection.
    other->label.clear();
    other->SetEditorSelected(1);
    door->label.clear();
    Mgr().SendMessage(set.Get(), kBusSelected, nullptr);
    EXPECT_EQ(other->label, "hit");
    EXPECT_EQ(door->label, "");
}

TEST_F(WidgetManagerTest, TakenNameCreatesNothingNew)
{
    MakeScreen();
    TestLeaf* first = MakeLeaf("dup");
    // Counting the parent's children catches a widget that was built and attached before its name
    // turned out to be taken.
    const size_t children = first->parent->children.size();
    // Asking again with the same class hands back the existing widget. With another class the
    // answer is null, since the caller could not use the widget found as the class it asked for.
    EXPECT_EQ(Mgr().CreateWidget("TestLeaf", "dup", nullptr, ""), first);
    EXPECT_EQ(Mgr().CreateWidget("Bitmap", "dup", nullptr, ""), nullptr);
    EXPECT_EQ(first->parent->children.size(), children);
    EXPECT_EQ(Mgr().CreateWidget("NoSuchClass", "x", nullptr, ""), nullptr);
}

TEST_F(WidgetManagerTest, RenameKeepsTheWidgetFindable)
{
    TestLeaf* w = MakeLeaf("old");
    // Both names travel inside the message, so no widget name is given to the bus. The map is
    // keyed by name, so the entry has to move to the new key along with the widget's own name.
    Mgr().SendMessage(hxMessageWriter(kMsgRename).PutArray("old").PutArray("new").Get(), -1, nullptr);
    EXPECT_EQ(Mgr().FindWidget("old"), nullptr);
    EXPECT_EQ(Mgr().FindWidget("new"), w);
    EXPECT_EQ(w->GetName(), "new");
}

TEST_F(WidgetManagerTest, ClearKeepsScreenClassOnly)
{
    // The two widgets are crossed on purpose: one has the class Screen under another name, the
    // other is a Bitmap called "Screen". Only the class may decide which one survives the clear.
    hxWidget* intro = Mgr().CreateWidget("Screen", "Intro", nullptr, "");
    Mgr().CreateWidget("Bitmap", "Screen", nullptr, "");
    MakeLeaf("a");
    // An odd rectangle is set first, so that the check below proves the clear put the default
    // back.
    Mgr().SetLayerRect(3, Fw::Rect(1, 2, 3, 4));
    Mgr().ClearWidgets();
    EXPECT_EQ(Mgr().FindWidget("Intro"), intro);
    EXPECT_EQ(Mgr().FindWidget("Screen"), nullptr);
    EXPECT_EQ(Mgr().FindWidget("a"), nullptr);
    Fw::Rect r;
    Mgr().GetLayerRect(&r, 3);
    // The default rectangle covers the 1024 wide layout plus a margin of 168 on both sides: it
    // starts at -168 and is 1024 + 2 * 168 = 1360 wide.
    EXPECT_EQ(r, Fw::Rect(-168, 0, 1360, 768));
}

TEST_F(WidgetManagerTest, DeletedParentLeavesNoDanglingReferences)
{
    TestLeaf* parent = MakeLeaf("parent");
    TestLeaf* child = MakeLeaf("child", parent);
    // A child holds two links to its parent, the studio one read by GetParent and the framework's
    // parent field. Both have to be cleared when the parent goes.
    EXPECT_EQ(child->GetParent(), parent);
    EXPECT_EQ(child->parent, parent);
    Mgr().DeleteWidget("parent");
    // The studio link must be gone as soon as the delete returns; the framework link is looked at
    // only after the deferred deletes have run.
    EXPECT_EQ(child->GetParent(), nullptr);
    app->ProcessDeferredDeletes();
    EXPECT_EQ(child->parent, nullptr);
    // Deleting the orphan afterwards must work without reaching for the parent that no longer
    // exists.
    Mgr().DeleteWidget("child");
}

// Deletes itself from its framework update.
class SelfDeleting : public TestLeaf {
public:
    using TestLeaf::TestLeaf;
    void Update() override
    {
        ++updates;
        // This takes the widget out of the manager's map while the walk that called Update is
        // still standing on it. The object itself has to last until the deferred deletes.
        hxManager::Get()->DeleteWidget(GetName());
    }
    int updates = 0;
};

TEST_F(WidgetManagerTest, WidgetDeletingItselfDuringTheUpdateWalkIsSafe)
{
    // CreateWidget finds classes by their registered name, so a test class needs a factory entered
    // here before it can be made.
    hxRegisterClass("SelfDeleting", [](const hxCreateInfo& info) -> hxWidget* { return new SelfDeleting(info); });
    MakeScreen();
    // Three in a row make the walk meet one removal straight after another, and "stays" has to be
    // left alone by all of them.
    for (const char* n : {"s1", "s2", "s3"})
        Mgr().CreateWidget("SelfDeleting", n, nullptr, "");
    MakeLeaf("stays");
    ++app->widgetManager->updateCount; // a new update tick
    Fw::ModalFlags flags = app->widgetManager->MakeWalkFlags();
    app->widgetManager->UpdateAll(flags);
    // Only Screen and "stays" are left, and that already holds before the deferred deletes run.
    EXPECT_EQ(Mgr().GetWidgets().size(), 2u);
    app->ProcessDeferredDeletes();
    EXPECT_NE(Mgr().FindWidget("stays"), nullptr);
}

// Deletes the widget after it in name order when asked to report itself.
class NeighbourDeleting : public TestLeaf {
public:
    using TestLeaf::TestLeaf;
    int HandleMessage(const hxMessage* m, int flags, const char* name) override
    {
        // The bus visits widgets in name order, and a name with "x" added comes directly after the
        // name itself. The widget removed here is therefore the next one the walk would step to.
        if (hxMessageCodeOf(m) == kMsgReportYourself)
            hxManager::Get()->DeleteWidget(GetName() + "x");
        // The message still goes to the base class, so apart from the deletion this widget answers
        // like an ordinary leaf.
        return TestLeaf::HandleMessage(m, flags, name);
    }
};

TEST_F(WidgetManagerTest, BusWalkSurvivesDeletionOfTheNextWidget)
{
    hxRegisterClass("NeighbourDeleting",
                    [](const hxCreateInfo& info) -> hxWidget* { return new NeighbourDeleting(info); });
    // The map ends up as a, ax, b, bx, c, cx. Handling "a" removes "ax", so the walk must go on at
    // "b", and a next position saved before the call would point at a removed entry.
    for (const char* n : {"a", "b", "c"}) {
        Mgr().CreateWidget("NeighbourDeleting", n, nullptr, "");
        MakeLeaf(std::string(n) + "x");
    }
    Mgr().SendMessage(hxMessageWriter(kMsgReportYourself).Get(), kBusAll, nullptr);
    // The three deleting widgets remain and their neighbours are gone, so every one of them was
    // reached.
    EXPECT_EQ(Mgr().GetWidgets().size(), 3u);
    Mgr().ClearWidgets();
    app->ProcessDeferredDeletes();
}

// ---- layout files ----

class LayoutFiles : public StudioTest {
protected:
    // The index is built over the fresh temporary folder after the base class is up, so layout
    // names resolve below that folder. Files written later have to be entered one by one, which
    // Put does.
    void SetUp() override
    {
        StudioTest::SetUp();
        BuildFileIndex(dir.Path().string());
    }
    // The steps run in reverse of SetUp: the base class is taken down while the file index still
    // exists, and the index is freed last.
    void TearDown() override
    {
        StudioTest::TearDown();
        FreeFileIndex();
    }
    // Writes a file under the base folder and enters it in the index.
    void Put(const std::string& relative, const std::string& text)
    {
        fs::path p = dir.Path();
        // The disk path is made from a copy with forward slashes, so that folders are really
        // created on systems where a backslash is an ordinary character. The index gets the
        // original spelling, which is the one the tests load by.
        std::string rest = relative;
        for (char& c : rest)
            if (c == '\\')
                c = '/';
        p /= rest;
        fs::create_directories(p.parent_path());
        // Write first, then register. Calling Put again with the same name replaces the text,
        // which the late layout test depends on.
        gvtest::WriteFile(p, text);
        GrpRegisterLooseFile(relative);
    }
    // Collects everything a save should preserve as plain text: widget name, then key, then value.
    // The "@" and "#" prefixes keep class, parent and raw data apart from real property names, so
    // two snapshots can be compared with ==.
    std::map<std::string, std::map<std::string, std::string>> Snapshot()
    {
        std::map<std::string, std::map<std::string, std::string>> all;
        for (auto& [name, w] : Mgr().GetWidgets()) {
            auto& props = all[name];
            props["@class"] = w->GetClassName();
            props["@parent"] = w->GetParent() ? w->GetParent()->GetName() : "";
            // The index operator creates the entry and GetPropertyText fills it in place, so a
            // property with an empty text still appears in the snapshot.
            for (int i = 0; i < w->GetPropertyCount(); ++i)
                w->GetPropertyText(i, props[w->GetPropertyName(i)]);
            for (int i = 0; i < w->GetRawDataCount(); ++i)
                props["#" + std::to_string(i)] = w->GetRawData(i);
        }
        return all;
    }
    // Replaces the manager but keeps the app, the folder and the file index, which belong to the
    // fixture. Widget pointers taken before this call must not be used after it.
    void Restart()
    {
        hxShutdown();
        hxInit(app.get(), false);
    }

    // The test framework builds a new fixture object for each test, so each one gets its own
    // folder and files cannot leak between them.
    gvtest::TempDir dir;
};

// The order and content are awkward on purpose: a Bitmap stands before Screen, beta names a parent
// and an editor flag, and Unknown is a property that TestLeaf does not have and must skip without
// failing the load.
const char* kScreenFirstLayout = R"(<?xml version="1.0" ?>
<WidgetLayout version="1">
  <Widget class="Bitmap" name="alpha">
    <Top value="5" />
    <Image value="pics\a" />
  </Widget>
  <Widget class="Screen" name="Screen">
    <Color value="0xff112233" />
    <OverlayColor value="0x00000000" />
    <Layer0Width value="1024" />
  </Widget>
  <Widget class="TestLeaf" name="beta" parent="alpha" editorHidden="1">
    <Label value="hello" />
    <Unknown value="ignored" />
  </Widget>
</WidgetLayout>
)";

TEST_F(LayoutFiles, ScreenComesFirstAndParentsAttach)
{
    Put("screen\\a\\layout.xml", kScreenFirstLayout);
    ASSERT_TRUE(Mgr().LoadLayout("screen\\a\\layout.xml", true));
    hxWidget* screen = Mgr().FindWidget("Screen");
    hxWidget* alpha = Mgr().FindWidget("alpha");
    // The cast gives null both for a missing widget and for one of the wrong class, so the
    // assertion below covers both.
    auto* beta = dynamic_cast<TestLeaf*>(Mgr().FindWidget("beta"));
    ASSERT_TRUE(screen && alpha && beta);
    EXPECT_EQ(alpha->GetParent(), screen) << "parentless widgets go below Screen";
    EXPECT_STREQ(alpha->GetClassName(), "Bitmap");
    EXPECT_EQ(beta->GetParent(), alpha);
    EXPECT_TRUE(beta->IsEditorHidden());
    EXPECT_EQ(beta->label, "hello");
    EXPECT_EQ(beta->FindPropertyIndex("Unknown"), -1);
    ASSERT_NE(Mgr().GetLayout("screen\\a\\layout.xml"), nullptr);
    // The layout's set holds every widget the file made: Screen, alpha and beta.
    EXPECT_EQ(Mgr().GetLayout("screen\\a\\layout.xml")->size(), 3u);
    EXPECT_EQ(Mgr().FindLayoutOfWidget("beta"), "screen\\a\\layout.xml");
}

TEST_F(LayoutFiles, SecondLoadReusesWidgetsAndKeepsTheFirstSet)
{
    Put("screen\\a\\layout.xml", kScreenFirstLayout);
    ASSERT_TRUE(Mgr().LoadLayout("screen\\a\\layout.xml", true));
    hxWidget* beta = Mgr().FindWidget("beta");
    // The label is changed between the loads so that the second one has something visible to
    // overwrite.
    beta->SetPropertyTextByName("Label", "changed", 0);
    const size_t count = Mgr().GetWidgets().size();
    ASSERT_TRUE(Mgr().LoadLayout("screen\\a\\layout.xml", true));
    EXPECT_EQ(Mgr().GetWidgets().size(), count);
    EXPECT_EQ(Mgr().FindWidget("beta"), beta);
    EXPECT_EQ(dynamic_cast<TestLeaf*>(beta)->label, "hello") << "properties are applied again";
    EXPECT_EQ(Mgr().GetLayout("screen\\a\\layout.xml")->size(), 3u);
    // Both loads are served by one parsed document, since the cache keeps one entry per file.
    EXPECT_EQ(hxLayoutCache::Get()->Size(), 1u);
}

// Parsed layouts are kept within a budget of their text: the least recently used one goes
// first, the one in use stays, and a layout let go loads again from its file.
TEST_F(LayoutFiles, TheLayoutCacheKeepsRecentLayoutsWithinItsBudget)
{
    // Each layout a little over a quarter of the budget: three fit, a fourth pushes one out.
    const size_t quarter = hxLayoutCache::kBudgetTextBytes / 4 + 1024;
    // The padding sits in an XML comment: it counts towards the text size but adds no widget, so
    // each file yields just one leaf whose name and label match.
    auto layout = [&](const std::string& widget) {
        std::string xml = "<?xml version=\"1.0\" ?>\n<WidgetLayout version=\"1\">\n<!--";
        xml.append(quarter, 'x');
        return xml + "-->\n<Widget class=\"TestLeaf\" name=\"" + widget + "\"><Label value=\"" + widget +
               "\" /></Widget>\n</WidgetLayout>\n";
    };
    const char* names[] = {"screen\\a\\layout.xml", "screen\\b\\layout.xml", "screen\\c\\layout.xml",
                           "screen\\d\\layout.xml"};
    const char* widgets[] = {"wa", "wb", "wc", "wd"};
    for (int i = 0; i < 4; ++i)
        Put(names[i], layout(widgets[i]));
    hxLayoutCache* cache = hxLayoutCache::Get();
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(Mgr().LoadLayout(names[i], true));
    EXPECT_EQ(cache->Size(), 3u);
    ASSERT_TRUE(Mgr().LoadLayout(names[0], true)); // a used again: b is now the oldest
    ASSERT_TRUE(Mgr().LoadLayout(names[3], true));
    EXPECT_LE(cache->TextBytes(), hxLayoutCache::kBudgetTextBytes);
    // With "a" used again, "b" was the one pushed out by "d", leaving a, c and d.
    EXPECT_EQ(cache->Size(), 3u);
    // b was let go and reads its file again; the cache stays within its budget.
    Mgr().ClearWidgets();
    // The widgets were cleared just before, so finding "wb" proves that this load made it from the
    // file.
    ASSERT_TRUE(Mgr().LoadLayout(names[1], true));
    ASSERT_NE(Mgr().FindWidget("wb"), nullptr);
    EXPECT_EQ(dynamic_cast<TestLeaf*>(Mgr().FindWidget("wb"))->label, "wb");
    EXPECT_LE(cache->TextBytes(), hxLayoutCache::kBudgetTextBytes);

    // A layout larger than the whole budget is still loaded, and kept alone.
    Put("screen\\big\\layout.xml", layout("big") + std::string(hxLayoutCache::kBudgetTextBytes, ' '));
    // The extra spaces stand after the closing root tag, where XML allows white space, so only the
    // size of this text is unusual.
    ASSERT_TRUE(Mgr().LoadLayout("screen\\big\\layout.xml", true));
    EXPECT_NE(Mgr().FindWidget("big"), nullptr);
    EXPECT_EQ(cache->Size(), 1u);
}

// A layout that cannot be read (damaged, or half copied in while the game runs) fails its load
// and is read again at the next one: once whole, it loads.
TEST_F(LayoutFiles, ALayoutThatFailedToReadLoadsOnceItIsWhole)
{
    const std::string whole = "<?xml version=\"1.0\" ?>\n<WidgetLayout version=\"1\">\n"
                              "<Widget class=\"TestLeaf\" name=\"later\"><Label value=\"x\" /></Widget>\n"
                              "</WidgetLayout>\n";
    // Half of the text ends before the closing tags, as a file does while it is still being
    // copied.
    Put("screen\\late\\layout.xml", whole.substr(0, whole.size() / 2));
    EXPECT_FALSE(Mgr().LoadLayout("screen\\late\\layout.xml", true));
    EXPECT_EQ(Mgr().FindWidget("later"), nullptr);
    // A failed parse must leave nothing in the cache, or the next load would be answered from the
    // failure and not from the file.
    EXPECT_EQ(hxLayoutCache::Get()->Size(), 0u);
    Put("screen\\late\\layout.xml", whole);
    ASSERT_TRUE(Mgr().LoadLayout("screen\\late\\layout.xml", true));
    EXPECT_NE(Mgr().FindWidget("later"), nullptr);
    EXPECT_EQ(hxLayoutCache::Get()->Size(), 1u);
}

TEST_F(LayoutFiles, PartialLoadAppliesOnlyOverlayColorToScreen)
{
    Put("screen\\a\\layout.xml", kScreenFirstLayout);
    Put("screen\\hint\\layout.xml", R"(<WidgetLayout version="1">
  <Widget class="Screen" name="Screen">
    <Color value="0xffffffff" />
    <OverlayColor value="0x80000000" />
  </Widget>
  <Widget class="TestLeaf" name="hint"><Label value="h" /></Widget>
</WidgetLayout>)");
    ASSERT_TRUE(Mgr().LoadLayout("screen\\a\\layout.xml", true));
    // The last argument tells a full load (true) from a partial one (false). The partial load
    // leaves the existing Screen's Color alone and takes just its OverlayColor, while the new
    // widget "hint" gets its own properties as usual.
    ASSERT_TRUE(Mgr().LoadLayout("screen\\hint\\layout.xml", false));
    std::string color, overlay, label;
    Mgr().FindWidget("Screen")->GetPropertyTextByName("Color", color);
    Mgr().FindWidget("Screen")->GetPropertyTextByName("OverlayColor", overlay);
    Mgr().FindWidget("hint")->GetPropertyTextByName("Label", label);
    EXPECT_EQ(color, "0xff112233");
    EXPECT_EQ(overlay, "0x80000000");
    EXPECT_EQ(label, "h");
}

TEST_F(LayoutFiles, SaveThenLoadInAFreshManagerReproducesEveryText)
{
    // A class that keeps every text and raw data block it is given, in the order set.
    hxRegisterClass("Keeper", &hxCreatePlaceholder);
    std::string layout = kScreenFirstLayout;
    // The 14 characters are the length of class="Bitmap" with its quotes. The first match belongs
    // to alpha, the widget that must carry raw data.
    layout.replace(layout.find("class=\"Bitmap\""), 14, "class=\"Keeper\"");
    Put("screen\\a\\layout.xml", layout);
    ASSERT_TRUE(Mgr().LoadLayout("screen\\a\\layout.xml", true));
    hxWidget* alpha = Mgr().FindWidget("alpha");
    // Blocks 0 and 2 are set and 1 is left as a gap. The file must still list all three, so that
    // "tail" comes back under index 2.
    alpha->SetRawData(0, "1,2;3,4");
    alpha->SetRawData(2, "tail");
    alpha->SetPropertyTextByName("Left", "12.5", 0);
    TestLeaf* gamma = MakeLeaf("gamma");
    gamma->SetPropertyTextByName("Color", "0x80ff0000", 0);
    gamma->SetPropertyTextByName("Alpha", "0.125", 0);
    // Snapshot does not record the frozen flag, so it gets its own check after the reload.
    gamma->SetEditorFrozen(true);
    const auto before = Snapshot();

    // Saving takes a full path with forward slashes, while loading uses the index name below the
    // base folder.
    const std::string saved = GetFileIndexBaseFolder() + "screen/saved.xml";
    ASSERT_TRUE(Mgr().SaveLayout(saved));
    Restart();
    ASSERT_TRUE(Mgr().LoadLayout("screen\\saved.xml", true));
    EXPECT_EQ(Snapshot(), before);
    EXPECT_TRUE(Mgr().FindWidget("gamma")->IsEditorFrozen());

    // The writer's order: widgets by name, properties in table order, then raw data.
    TiXmlDocument doc;
    ASSERT_TRUE(LoadXmlFile(doc, "screen\\saved.xml"));
    std::vector<std::string> names;
    for (TiXmlElement* e = doc.RootElement()->FirstChildElement("Widget"); e; e = e->NextSiblingElement("Widget"))
        names.push_back(e->Attribute("name"));
    // The names are sorted by character code, and a capital S comes before the lower case letters,
    // so Screen leads without special treatment.
    EXPECT_EQ(names, (std::vector<std::string>{"Screen", "alpha", "beta", "gamma"}));
    // The second Widget element is alpha. Its Left was set after the load and therefore follows
    // Top and Image, because a Keeper lists properties in the order they were set.
    TiXmlElement* alphaElement = doc.RootElement()->FirstChildElement("Widget")->NextSiblingElement("Widget");
    std::vector<std::string> children;
    for (TiXmlElement* c = alphaElement->FirstChildElement(); c; c = c->NextSiblingElement())
        children.push_back(c->Value());
    EXPECT_EQ(children, (std::vector<std::string>{"Top", "Image", "Left", "ZZZRAWData0", "ZZZRAWData1",
                                                  "ZZZRAWData2"}));
}

// Texts a layout may give each kind of property; every class is given them in turns, so that
// neighbouring properties get different texts.
const std::map<int, std::vector<std::string>> kLayoutTexts = {
    {kPropInt, {"7", "-3", "0x20", "1", "359", "10", "0"}},
    {kPropFloat, {"12.5", "-0.125", "1234.5678", "0.3", "2"}},
    {kPropColor, {"0x80ff0000", "0xff00ff00", "0x00000000", "0xFFFFFFFF"}},
    {kPropText, {"pics\\a", "hello world", "", "2-5,9"}},
};

TEST_F(LayoutFiles, EveryRealClassKeepsEveryPropertyTextThroughSaveAndLoad)
{
    // Round 0 keeps the defaults; the others give every property a text of its kind.
    for (int round = 0; round < 4; ++round) {
        Restart();
        // "Screen" first, as loading makes it, so that the others hang below it both times.
        for (const std::string className : {"Screen", "Bitmap", "TextLabel", "Edit", "CheckBox", "Slider", "List",
                                            "Particle Source", "Rope", "Sinus"}) {
            // The lower case prefix makes the other names sort after "Screen" in the saved file,
            // and it also puts a space into each name.
            const std::string name = className == "Screen" ? className : "w " + className;
            hxWidget* w = Mgr().CreateWidget(className.c_str(), name.c_str(), nullptr, "");
            ASSERT_NE(w, nullptr) << className;
            for (int i = 0; round > 0 && i < w->GetPropertyCount(); ++i) {
                const std::vector<std::string>& texts = kLayoutTexts.at(w->GetPropertyType(i));
                // Adding the round moves each property on to another text. For an int property at
                // index 0, round 1 gives "-3" and round 2 gives "0x20".
                w->SetPropertyTextByName(w->GetPropertyName(i), texts[size_t(i + round) % texts.size()], 0);
            }
        }
        ASSERT_EQ(Mgr().GetWidgets().size(), 10u);
        // The snapshot is read back from the widgets, so a text the widget clamps or rewrites when
        // it is set counts in its rewritten form.
        const auto before = Snapshot();
        ASSERT_TRUE(Mgr().SaveLayout(GetFileIndexBaseFolder() + "first.xml"));
        Restart();
        ASSERT_TRUE(Mgr().LoadLayout("first.xml", true));
        const auto after = Snapshot();
        for (const auto& [name, props] : before)
            for (const auto& [property, text] : props)
                EXPECT_EQ(after.at(name).at(property), text) << name << " " << property << " in round " << round;
        ASSERT_TRUE(Mgr().SaveLayout(GetFileIndexBaseFolder() + "second.xml"));
        // A second save has to match the first byte for byte. This also covers what Snapshot does
        // not read, such as attributes and the order of elements.
        EXPECT_EQ(gvtest::ReadFile(dir.Path() / "second.xml"), gvtest::ReadFile(dir.Path() / "first.xml"))
            << "round " << round;
    }
}

TEST_F(LayoutFiles, AParticleSourceFromALayoutTakesClicksAsEveryNewWidgetDoes)
{
    // The emitter spans the strip: only the game's own trails and effects let clicks through.
    Put("screen\\p\\layout.xml", R"(<WidgetLayout version="1">
  <Widget class="Screen" name="Screen"/>
  <Widget class="Bitmap" name="below"><Width value="50"/><Height value="50"/><OnClickCallback value="open"/></Widget>
  <Widget class="Particle Source" name="spark"><SourceX value="20"/><IgnoreMouseClicks value="1"/></Widget>
  <Widget class="Bitmap" name="glass"><IgnoreMouseClicks value="1"/></Widget>
</WidgetLayout>)");
    ASSERT_TRUE(Mgr().LoadLayout("screen\\p\\layout.xml", true));
    Fw::Widget* spark = Mgr().FindWidget("spark")->GetFwWidget();
    Fw::Widget* below = Mgr().FindWidget("below")->GetFwWidget();
    EXPECT_TRUE(spark->mouseVisible) << "the class has no IgnoreMouseClicks to read";
    EXPECT_FALSE(Mgr().FindWidget("glass")->GetFwWidget()->mouseVisible);
    // A point on "below", in the manager's coordinates.
    const int x = int(below->parent->x + below->x) + 10, y = int(below->parent->y + below->y) + 10;
    // "glass" is the last widget in the file but ignores the mouse, so the hit test passes it by
    // and stops at the emitter.
    EXPECT_EQ(app->widgetManager->GetWidgetAt(x, y, nullptr, nullptr), spark);

    hxIgnoreMouseClicks(Mgr().FindWidget("spark"));
    EXPECT_FALSE(spark->mouseVisible);
    EXPECT_EQ(app->widgetManager->GetWidgetAt(x, y, nullptr, nullptr), below);
}

// One faulty text and what its failure may cost. The flag clears is true when the existing widgets
// are already gone by the time the fault is noticed; a text that fails as a document, or has the
// wrong root, leaves them in place.
struct BadLayout {
    const char* what;
    const char* text;
    bool clears;
};

TEST_F(LayoutFiles, BadLayoutsFailWithoutCrashing)
{
    const BadLayout cases[] = {
        {"no root", "<Other version=\"1\"/>", false},
        {"not XML", "<WidgetLayout", false},
        {"no version", "<WidgetLayout><Widget class=\"TestLeaf\" name=\"n\"/></WidgetLayout>", true},
        {"no class", "<WidgetLayout version=\"1\"><Widget class=\"TestLeaf\" name=\"n\"/><Widget name=\"m\"/></WidgetLayout>",
         true},
        {"no name", "<WidgetLayout version=\"1\"><Widget class=\"TestLeaf\"/></WidgetLayout>", true},
        {"no value",
         "<WidgetLayout version=\"1\"><Widget class=\"TestLeaf\" name=\"n\"><Label/></Widget></WidgetLayout>", true},
    };
    int k = 0;
    for (const BadLayout& c : cases) {
        MakeScreen();
        MakeLeaf("existing");
        // Each case has a file name of its own, so nothing remembered under an earlier name can
        // answer for it.
        const std::string file = "bad" + std::to_string(k++) + ".xml";
        Put(file, c.text);
        platform::ScopedLogCapture log;
        EXPECT_FALSE(Mgr().LoadLayout(file, true)) << c.what;
        EXPECT_EQ(Mgr().FindWidget("existing") == nullptr, c.clears) << c.what;
        // In the "no class" case a good widget "n" stands before the faulty one, so a failed load
        // must not leave the first part of its widgets behind.
        EXPECT_EQ(Mgr().FindWidget("n"), nullptr) << c.what;
        EXPECT_NE(Mgr().FindWidget("Screen"), nullptr) << c.what;
        // Each failure has to leave some text in the log; the capture lasts for one turn of the
        // loop.
        EXPECT_FALSE(log.Text().empty()) << c.what;
        // The first two cases leave "existing" alive, so it is removed here to let every turn
        // start from the same state.
        Mgr().ClearWidgets();
    }
    EXPECT_FALSE(Mgr().LoadLayout("missing.xml", true));
}

TEST_F(LayoutFiles, DeleteByNameThenCloseLayoutIsSafe)
{
    Put("screen\\a\\layout.xml", kScreenFirstLayout);
    ASSERT_TRUE(Mgr().LoadLayout("screen\\a\\layout.xml", true));
    Mgr().DeleteWidget("alpha");
    app->ProcessDeferredDeletes();
    // Deleting by name also takes the widget out of the layout's set, 3 to 2, so that closing the
    // layout does not try to delete it a second time.
    EXPECT_EQ(Mgr().GetLayout("screen\\a\\layout.xml")->size(), 2u);
    Mgr().CloseLayout("screen\\a\\layout.xml");
    app->ProcessDeferredDeletes();
    EXPECT_EQ(Mgr().GetLayout("screen\\a\\layout.xml"), nullptr);
    EXPECT_EQ(Mgr().FindWidget("beta"), nullptr);
    EXPECT_EQ(Mgr().FindWidget("Screen"), nullptr) << "the layout created it, closing deletes it";
    // Closing a name that was never loaded does nothing.
    Mgr().CloseLayout("never loaded");
}

// Particle presets are closed by the layout map's own keys; with a window up that holds the
// game the close looks its key up among the holding windows, after the layout is gone.
TEST_F(LayoutFiles, ClosingEveryParticlePresetBesideAWindowThatHoldsTheGame)
{
    Put(kParticleTailLayout, R"(<WidgetLayout version="1">
  <Widget class="Particle Source" name="spark"/>
</WidgetLayout>)");
    Put("screen\\menu\\layout.xml", R"(<WidgetLayout version="1">
  <Widget class="TestLeaf" name="menu_ok"/>
</WidgetLayout>)");
    // The game hands the manager its table of the order; here one window holds the game.
    struct Order {
        // Installing the table in a constructor and removing it in the destructor clears it even
        // when a failed ASSERT leaves the test early.
        explicit Order(hxManager& m) : manager(m)
        {
            manager.layoutOrder = [](const std::string& key, bool) {
                return key == "screen\\menu\\layout.xml" ? hxLayoutOrder{175, 189} : hxLayoutOrder{};
            };
        }
        ~Order() { manager.layoutOrder = nullptr; }
        hxManager& manager;
    } const order(Mgr());
    ASSERT_TRUE(Mgr().LoadLayout("screen\\menu\\layout.xml", true));
    ASSERT_TRUE(Mgr().HoldGame("screen\\menu\\layout.xml"));
    // Two presets are spawned so that the removal has to go on to another map entry after erasing
    // the first.
    EXPECT_EQ(Mgr().SpawnParticlePreset(), 1);
    EXPECT_EQ(Mgr().SpawnParticlePreset(), 2);
    Mgr().RemoveAllParticlePresets();
    EXPECT_EQ(Mgr().GetLayout("PARTICLE_1"), nullptr);
    EXPECT_EQ(Mgr().GetLayout("PARTICLE_2"), nullptr);
    // The window's hold must outlast the removal of the presets and end only when its own layout
    // closes.
    EXPECT_EQ(Mgr().HoldingLayout(), "screen\\menu\\layout.xml");
    Mgr().CloseLayout("screen\\menu\\layout.xml");
    EXPECT_EQ(Mgr().HoldingLayout(), "");
}

TEST_F(LayoutFiles, OneWidgetFromAParsedLayout)
{
    TiXmlDocument doc;
    doc.Parse(R"(<WidgetLayout version="1">
  <Widget class="TestLeaf" name="item1"><Left value="40"/><Label value="one"/></Widget>
  <Widget class="TestLeaf" name="item2"><Label value="two"/></Widget>
</WidgetLayout>)");
    EXPECT_TRUE(Mgr().LoadWidgetFromLayout(&doc, "item2"));
    // A name that is not in the document counts as success and creates nothing.
    EXPECT_TRUE(Mgr().LoadWidgetFromLayout(&doc, "nothing"));
    EXPECT_EQ(Mgr().FindWidget("item1"), nullptr);
    auto* item = dynamic_cast<TestLeaf*>(Mgr().FindWidget("item2"));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->label, "two");
    // A widget made this way belongs to no layout, so closing layouts will not remove it.
    EXPECT_TRUE(Mgr().GetLayouts().empty());
}

TEST_F(LayoutFiles, ParticlePresetsAreNumberedCopiesOfTheTailEmitters)
{
    Put(kParticleTailLayout, R"(<WidgetLayout version="1">
  <Widget class="Screen" name="Screen"/>
  <Widget class="Particle Source" name="sparkA"><ParticleBirthSpeed value="10"/></Widget>
  <Widget class="Bitmap" name="picture"/>
  <Widget class="Particle Source" name="SCREEN"/>
  <Widget class="Particle Source" name="sparkB"><ParticleBirthSpeed value="20"/></Widget>
</WidgetLayout>)");
    EXPECT_EQ(Mgr().SpawnParticlePreset(), 1);
    EXPECT_EQ(Mgr().SpawnParticlePreset(), 2);
    ASSERT_NE(Mgr().GetLayout("PARTICLE_2"), nullptr);
    // The file has three emitters but the set has two: the one called "SCREEN" is left out, as is
    // the Bitmap.
    EXPECT_EQ(Mgr().GetLayout("PARTICLE_2")->size(), 2u);
    // A copy's name is made of the preset number, a running number and the original name. The
    // running number counts copies only, so sparkB gets 2 although it is the fifth widget in the
    // file.
    hxWidget* a = Mgr().FindWidget("PARTICLE_2_1_sparkA");
    ASSERT_NE(a, nullptr);
    EXPECT_NE(Mgr().FindWidget("PARTICLE_2_2_sparkB"), nullptr);
    EXPECT_EQ(Mgr().FindWidget("Screen"), nullptr) << "only emitters are copied";
    std::string rate;
    a->GetPropertyTextByName("ParticleBirthSpeed", rate);
    EXPECT_EQ(rate, "10.000000");
    Mgr().RemoveParticlePreset(1);
    EXPECT_EQ(Mgr().FindWidget("PARTICLE_1_1_sparkA"), nullptr);
    // The number 0 was never handed out, and removing it must do nothing.
    Mgr().RemoveParticlePreset(0);
    Mgr().RemoveAllParticlePresets();
    EXPECT_TRUE(Mgr().GetWidgets().empty());
    // Numbers are not reused: with every preset gone, the next is still 3.
    EXPECT_EQ(Mgr().SpawnParticlePreset(), 3);
}

} // namespace
