// Developer value tuning: literal parsing, tag texts, and re-reading edited sources into
// the records of registered sites.
#include "TestApp.h"

#include "app/ValueTuning.h"
#include "app/WidgetManager.h"
#include "platform/window/HeadlessWindowBackend.h"
#include "platform/window/WindowCodes.h"
#include "platform/window/WindowSystem.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

// The short site names last: they would clash with names in the headers above.
#include "app/ValueTuningMacros.h"

namespace {

namespace fs = std::filesystem;

TEST(ModValParse, IntegersRealsAndTexts)
{
    // Makes the name known for the "kTuneWidth)" case below; kOther is not registered here and has
    // to fail.
    Fw::GetModValConstants()["kTuneWidth"] = 640;
    struct IntCase {
        const char* text;
        bool ok;
        int value;
    };
    // A number counts only if the closing parenthesis follows it directly: "12" fails for lack of
    // one, while "7) + 1" stops at it and gives 7. A leading space fails as well.
    const IntCase ints[] = {
        {"0x1F)", true, 31}, {"-12)", true, -12},     {"7) + 1", true, 7},    {"1.5f)", false, 0},
        {" 5)", false, 0},   {"12", false, 0},        {"kTuneWidth)", true, 640}, {"kOther)", false, 0},
        {"0X1f)", true, 31}, {"10x2)", false, 0},
    };
    for (const IntCase& c : ints) {
        // The starting value differs from every expected one, which shows that a failed parse sets
        // the result to 0 and does not leave it alone.
        int v = -99;
        EXPECT_EQ(Fw::ParseModValInt(c.text, v), c.ok) << c.text;
        EXPECT_EQ(v, c.value) << c.text;
    }
    struct RealCase {
        const char* text;
        bool ok;
        double value;
    };
    const RealCase reals[] = {
        {"1.5f)", true, 1.5}, {"-2.25)", true, -2.25}, {"3)", true, 3.0}, {"1.5x)", false, 0.0}, {"\"a\")", false, 0.0},
    };
    for (const RealCase& c : reals) {
        double v = -99;
        // The output comes first here, the reverse of ParseModValInt.
        EXPECT_EQ(Fw::ParseModValDouble(v, c.text), c.ok) << c.text;
        EXPECT_DOUBLE_EQ(v, c.value) << c.text;
    }
    struct TextCase {
        const char* text;
        bool ok;
        const char* value;
    };
    // Escapes are decoded, and text is accepted once its closing quote is found, even with only
    // spaces after it. An unknown escape or a missing quote fails and empties the result.
    const TextCase texts[] = {
        {"\"a\\tb\")", true, "a\tb"},      {"\"q\\\"x\\\\\"  ", true, "q\"x\\"}, {"\"line\\n\"", true, "line\n"},
        {"\"bad\\z\")", false, ""},        {"\"open", false, ""},                {"5)", false, ""},
    };
    for (const TextCase& c : texts) {
        std::string v = "junk";
        EXPECT_EQ(Fw::ParseModValString(v, c.text), c.ok) << c.text;
        EXPECT_EQ(v, c.value) << c.text;
    }
}

TEST(ModValParse, TagTextsEndInOrderingNumberAndLine)
{
    struct Case {
        const char* text;
        bool ok;
        const char* path;
        int n, m;
    };
    // Nothing separates the path from the ordering number, so the text only makes sense read from
    // its end: line, comma, ordering, and the rest is the path. "a1,2,3" thus gives 3, then 2,
    // then "a1,". "12,34" fails because no path is left, and a failure leaves the text whole.
    const Case cases[] = {
        {"C:\\src\\scene.cpp12,34", true, "C:\\src\\scene.cpp", 12, 34},
        {"a1,2,3", true, "a1,", 2, 3},
        {"scene.cpp1234", false, "scene.cpp1234", 0, 0},
        {"12,34", false, "12,34", 0, 0},
        {"scene.cpp", false, "scene.cpp", 0, 0},
        {"x,34", false, "x,34", 0, 0},
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        int n = 0, m = 0;
        EXPECT_EQ(Fw::SplitModValNumbers(text, &n, &m), c.ok) << c.text;
        EXPECT_EQ(text, c.path);
        EXPECT_EQ(n, c.n);
        EXPECT_EQ(m, c.m);
    }
    Fw::ModValRecord* r = Fw::RegisterModValUse("tag/file.cpp3,9");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(Fw::GetModValRegistry().at("tag/file.cpp").sites.at(3).line, 9);
    EXPECT_EQ(Fw::RegisterModValUse("tag/file.cpp"), nullptr);
}

TEST(ModValParse, ASiteTakesItsCompiledValueUntilReRead)
{
    // The declaration of width must stay on the very next line, with no comment or blank line
    // between them, or the count of sites found on that line drops to 0.
    const int line = __LINE__ + 1;
    const int width = M(7);
    const char* name = M1("hero");
    EXPECT_EQ(width, 7);
    EXPECT_STREQ(name, "hero");
    const Fw::ModValFile& file = Fw::GetModValRegistry().at(__FILE__);
    EXPECT_TRUE(file.used);
    int found = 0;
    // Adds 1 for each site registered on the line of width; the site of name is one line further
    // down and does not count.
    for (const auto& [n, site] : file.sites)
        found += site.line == line;
    EXPECT_EQ(found, 1);
}

class ModValReparse : public ::testing::Test {
protected:
    // The sites of this program register once, on first use: what they registered is put
    // back afterwards, so tests of compiled sites pass in any order.
    void SetUp() override
    {
        // The copy has to be taken before the reset, which empties the registry that the tests
        // then fill themselves.
        saved = Fw::GetModValRegistry();
        Fw::ResetModValRegistry();
    }
    void TearDown() override
    {
        Fw::ResetModValRegistry();
        Fw::GetModValRegistry() = saved;
    }
    Fw::ModValRegistry saved;
    // Writes the source and dates it after everything seen so far.
    void WriteSource(const std::string& text)
    {
        // Two writes in quick succession could get the same file time and look unchanged. Moving
        // the stamp on by an hour each time makes every write count as an edit.
        gvtest::WriteFile(source, text);
        stamp += std::chrono::hours(1);
        fs::last_write_time(source, stamp);
    }
    // Registers under the same path that WriteSource writes. The number orders the sites and the
    // line must match the text, counting from 1.
    Fw::ModValRecord& Site(int n, int line) { return Fw::RegisterModValUse(source.string(), n, line); }
    std::vector<std::pair<std::string, std::string>> Boxes()
    {
        std::vector<std::pair<std::string, std::string>> out;
        const auto& all = Headless().MessageBoxes();
        // The back end keeps every box it was asked to show, so only those from boxBase onward are
        // returned.
        for (size_t i = boxBase; i < all.size(); ++i)
            out.emplace_back(all[i].text, all[i].caption);
        return out;
    }
    platform::HeadlessWindowBackend& Headless()
    {
        // The cast holds because ws is created with the headless back end.
        return static_cast<platform::HeadlessWindowBackend&>(ws->GetBackend());
    }

    platform::ScopedWindowSystem ws{platform::Backend::Headless};
    gvtest::TempDir dir;
    // Built from dir, which therefore has to be declared before it.
    fs::path source = dir / "tuned.cpp";
    fs::file_time_type stamp = fs::file_time_type::clock::now();
    size_t boxBase = 0; // boxes before this one are forgotten
    void ForgetBoxes() { boxBase = Headless().MessageBoxes().size(); }
};

TEST_F(ModValReparse, EditedSourcesAreReadIntoTheRecords)
{
    // Line by line: a hexadecimal integer; a real after a commented-out site; a text followed by a
    // site in a comment; two sites followed by one inside a string; and a site at the start of its
    // line. Those in comments and strings must not be taken for real ones, or the later values
    // would shift.
    WriteSource("int a = M(0x1F);\n"
                "/* M(99) in a comment */ float b = M(1.5f);\n"
                "const char* c = M(\"a\\tb\"); // M(5) after a comment\n"
                "int d = M(3) + M2(4); const char* s = \"M(8)\";\n"
                "M(6) starts the line\n");
    Fw::ModValRecord& a = Site(0, 1);
    Fw::ModValRecord& b = Site(1, 2);
    Fw::ModValRecord& c = Site(2, 3);
    Fw::ModValRecord& d1 = Site(3, 4);
    Fw::ModValRecord& d2 = Site(4, 4);
    Fw::ModValRecord& e = Site(5, 5);
    ASSERT_TRUE(Fw::ReparseModValues());
    EXPECT_EQ(a.intValue, 31);
    // A literal fills only the member for its own kind: 31 leaves realValue at 0, and 1.5f leaves
    // intValue at 0.
    EXPECT_DOUBLE_EQ(a.realValue, 0.0);
    EXPECT_EQ(b.intValue, 0);
    EXPECT_DOUBLE_EQ(b.realValue, 1.5);
    EXPECT_EQ(c.textValue, "a\tb");
    EXPECT_EQ(d1.intValue, 3);
    EXPECT_EQ(d2.intValue, 4);
    EXPECT_FALSE(e.valid); // not a site at the start of a line
    // The second argument is the compiled value; a record that has been read wins over it, so the
    // result is 31 and not 5.
    EXPECT_EQ(Fw::ModValValue(a, 5), 31);

    WriteSource("int a = M(-12);\n"
                "float b = M(2.25);\n"
                "const char* c = M(\"new\");\n"
                "int d = M(30) + M2(40);\n");
    ASSERT_TRUE(Fw::ReparseModValues());
    // The references taken before the first re-read are still good: the records are updated in
    // place.
    EXPECT_EQ(a.intValue, -12);
    EXPECT_DOUBLE_EQ(b.realValue, 2.25);
    EXPECT_EQ(c.textValue, "new");
    EXPECT_EQ(d1.intValue, 30);
    EXPECT_EQ(d2.intValue, 40);
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(ModValReparse, NoChangeWarnsWithTheFilesParsed)
{
    // No site is registered yet, so there is nothing to parse, and the box lists "none".
    EXPECT_FALSE(Fw::ReparseModValues());
    WriteSource("int a = M(1);\n");
    Site(0, 1);
    // The first read of a file counts as a change. The second call finds the same file time,
    // returns false and lists the file.
    ASSERT_TRUE(Fw::ReparseModValues());
    EXPECT_FALSE(Fw::ReparseModValues());
    const auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0], std::make_pair(std::string("WARNING: No file changes detected.  Files parsed: \r\n  none"),
                                       std::string("MODVAL WARNING!")));
    EXPECT_EQ(boxes[1].first, "WARNING: No file changes detected.  Files parsed: \r\n  " + source.string());
}

TEST_F(ModValReparse, ErrorsNameTheFileAndLine)
{
    struct Case {
        const char* text;
        std::string message; // after "ERROR in <path>"
    };
    const Case cases[] = {
        {"int a = M( 5);\n", " on line 1.  Parsing Error."},
        {"int a = M(5);\nconst char* s = \"open;\n", " on line 2: Error parsing quotes"},
        {"int a = M(5);\n/* never closed\n\n", " on line 3: Error parsing c comment"},
        {"int a = M(5);\n// continued \\\n", " on line 2: Error parsing c++ comment"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // All cases use the same path, so the registry is emptied and earlier boxes are skipped;
        // each case then has exactly one box of its own.
        Fw::ResetModValRegistry();
        ForgetBoxes();
        WriteSource(c.text);
        Site(0, 1);
        EXPECT_FALSE(Fw::ReparseModValues());
        ASSERT_EQ(Boxes().size(), 1u);
        EXPECT_EQ(Boxes()[0].first, "ERROR in " + source.string() + c.message);
        EXPECT_EQ(Boxes()[0].second, "MODVAL ERROR");
    }
    Fw::ResetModValRegistry();
    ForgetBoxes();
    // Registered but never written, so opening it fails. This caption ends in an exclamation mark,
    // unlike that of the parsing errors.
    Fw::RegisterModValUse((dir / "gone.cpp").string(), 0, 1);
    EXPECT_FALSE(Fw::ReparseModValues());
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0], std::make_pair("ERROR: Unable to open " + (dir / "gone.cpp").string() + " for reparsing.",
                                         std::string("MODVAL ERROR!")));
}

TEST_F(ModValReparse, AltRThatFindsNothingClearsTheHeldKeys)
{
    gvtest::TestApp app;
    app.widgetManager->keyDown[int{'W'}] = true; // a key code, as the window's key events give it
    app.altDown = true;
    // The registry is empty after SetUp, so the re-read finds nothing and shows its one warning
    // box; W must no longer count as held afterwards.
    app.HandleDebugKey('R');
    EXPECT_FALSE(app.widgetManager->keyDown[int{'W'}]);
    EXPECT_EQ(Boxes().size(), 1u);
}

} // namespace
