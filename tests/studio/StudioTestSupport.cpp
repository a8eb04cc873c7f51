/*
 * Gives the studio tests a recording widget class, a log of bus messages and the setup around each
 * test. SetUp starts the studio layer on a fake clock and registers TestLeaf by name, so MakeLeaf
 * can create leaves through the manager. BusLog decodes messages into one process-wide list, which
 * Codes and Count read and SetUp empties. TearDown stops the studio before the application and
 * clock it was started with go away.
 */
#include "tests/studio/StudioTestSupport.h"

#include <cstring>

namespace studiotest {

namespace {
// A row's position is the index i in GetPropertyText and SetPropertyText, so a new property needs
// the same number in both switches. The null name ends the table.
const hxPropertyInfo kLeafProperties[] = {
    {"Top", kPropFloat},  {"Left", kPropFloat},  {"Width", kPropInt}, {"Height", kPropInt},
    {"zOrder", kPropInt}, {"Visible", kPropInt}, {"Layer", kPropInt}, {"Color", kPropColor},
    {"Alpha", kPropFloat}, {"Label", kPropText}, {nullptr, 0},
};
} // namespace

TestLeaf::TestLeaf(const hxCreateInfo& info) : hxWidgetEx<Fw::Widget>(kLeafProperties, info)
{
    zOrder = 1;
}

void TestLeaf::GetPropertyText(int i, std::string& out)
{
    switch (i) {
    case 0: out = hxPositionText(GetTop()); break;
    case 1: out = hxPositionText(GetLeft()); break;
    case 2: out = hxIntText(width); break;
    case 3: out = hxIntText(height); break;
    case 4: out = hxIntText(zOrder); break;
    case 5: out = hxIntText(visible ? 1 : 0); break;
    case 6: out = hxIntText(m_layer); break;
    case 7: out = hxColorText(tint); break;
    case 8: out = hxFloatText(alpha); break;
    case 9: out = label; break;
    default: break;
    }
}

void TestLeaf::SetPropertyText(int i, const std::string& text, int flags)
{
    if (i < 0 || i > 9)
        return;
    // Recorded before parsing, so the log holds the raw text even when the value stays the same.
    textsSet.push_back(text);
    switch (i) {
    case 0: SetTop(FloatFromText(text, this, i, GetTop(), flags)); break;
    case 1: SetLeft(FloatFromText(text, this, i, GetLeft(), flags)); break;
    case 2: SetWidth(IntFromText(text, this, i, width, flags)); break;
    case 3: SetHeight(IntFromText(text, this, i, height, flags)); break;
    case 4: SetZOrder(IntFromText(text, this, i, zOrder, flags)); break;
    case 5: visible = IntFromText(text, this, i, visible ? 1 : 0, flags) != 0; break;
    case 6: m_layer = IntFromText(text, this, i, m_layer, flags); break;
    case 7: tint = ColorFromText(text, this, i, tint, flags); break;
    case 8: alpha = FloatFromText(text, this, i, alpha, flags); break;
    case 9: label = ReportTextChange(text, this, i, label, flags); break;
    }
}

hxWidget* CreateTestLeaf(const hxCreateInfo& info)
{
    return new TestLeaf(info);
}

std::vector<BusEntry>& BusLog::Messages()
{
    static std::vector<BusEntry> messages;
    return messages;
}

int BusLog::Callback(const hxMessage* m, int flags, const char* name)
{
    BusEntry e;
    hxMessageReader r(m);
    e.code = r.Code();
    e.flags = flags;
    e.name = name ? name : "";
    if (e.code == kMsgPropertyChanged) {
        // The reader moves forward through the message, so these reads must keep the payload's
        // order: type, four texts, flags.
        e.ints.push_back(r.Get<int>());
        for (int k = 0; k < 4; ++k) {
            const char* t = r.Text();
            e.texts.push_back(t ? t : "");
        }
        e.ints.push_back(r.Get<int>());
    }
    Messages().push_back(e);
    return 0;
}

std::vector<int> BusLog::Codes()
{
    std::vector<int> codes;
    for (auto& m : Messages())
        codes.push_back(m.code);
    return codes;
}

int BusLog::Count(int code)
{
    int n = 0;
    for (auto& m : Messages())
        n += m.code == code;
    return n;
}

void StudioTest::SetUp()
{
    // The fake clock must be in place before the game clock starts, or the game clock would start
    // on another one.
    scopedClock = std::make_unique<platform::ScopedClock>(clock);
    hxGameClock::Start();
    app = std::make_unique<StudioApp>();
    hxRegisterClass("TestLeaf", &CreateTestLeaf);
    hxInit(app.get(), false);
    // The list outlives a test; clearing it last also drops messages logged during hxInit.
    BusLog::Messages().clear();
}

void StudioTest::TearDown()
{
    hxShutdown();
    app.reset();
    scopedClock.reset();
}

TestLeaf* StudioTest::MakeLeaf(const std::string& name, hxWidget* parent)
{
    // Null when the manager returns no widget or one of another class.
    return dynamic_cast<TestLeaf*>(Mgr().CreateWidget("TestLeaf", name.c_str(), parent, ""));
}

} // namespace studiotest
