/*
 * Checks the XML helpers laid over TinyXML: loading and saving through the file index, reading
 * attributes, and refusing documents that nest too deeply. The fixture cases write files into a
 * temporary folder, build the index over it, then load by an indexed name or an absolute path. The
 * remaining cases need no files and work on text and elements in memory. The depth cases set a
 * count made on the raw text against the tree the library builds, since that count decides whether
 * a text is parsed at all.
 */
#include <gtest/gtest.h>

#include <climits>
#include <functional>

#include "files/FileIndex.h"
#include "files/XmlDepth.h"
#include "platform/Log.h"
#include "studio/hxXml.h"
#include "tests/files/GrpTestSupport.h"
#include "tests/support/TestSupport.h"

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The index is state of the process, not of this object, so a test puts its files in place first,
// calls Index(), and TearDown frees the index before dir is destroyed.
class XmlAccess : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(dir.Path() / "screen");
    }
    void TearDown() override { FreeFileIndex(); }
    void Index() { BuildFileIndex(dir.Path().string()); }
    // The tests append a relative path straight to this, so the base folder has to end in a
    // separator.
    std::string Base() { return GetFileIndexBaseFolder(); }

    gvtest::TempDir dir;
};

TEST_F(XmlAccess, LayoutInsideAGroupArchiveLoads)
{
    // The entry is stored in upper case and asked for in lower case, so the lookup has to ignore
    // case.
    grptest::Put(dir / "data.grp",
                 grptest::ArchiveBytes({{"SCREEN\\PACKED\\LAYOUT.XML",
                                         "<?xml version=\"1.0\" ?>\r\n<WidgetLayout version=\"1\">\r\n</WidgetLayout>\r\n",
                                         0x10000}}));
    Index();
    TiXmlDocument doc;
    ASSERT_TRUE(LoadXmlFile(doc, "screen\\packed\\layout.xml"));
    ASSERT_NE(doc.RootElement(), nullptr);
    EXPECT_STREQ(doc.RootElement()->Value(), "WidgetLayout");
    // The document carries the name it was asked for, not the archive's spelling.
    EXPECT_EQ(doc.ValueStr(), "screen\\packed\\layout.xml");
}

TEST_F(XmlAccess, SavedFileIsSeenByTheNextLoad)
{
    // The old content is on disk before the index is built, so a load that served stale bytes
    // would show "Old".
    grptest::Put(dir / "screen" / "state.xml", "<Old />");
    Index();
    TiXmlDocument doc;
    // LinkEndChild takes ownership of the node, so the nodes must come from new and are not
    // deleted here.
    doc.LinkEndChild(new TiXmlDeclaration("1.0", "", ""));
    auto* root = new TiXmlElement("New");
    root->SetAttribute("value", 7);
    doc.LinkEndChild(root);
    const std::string absolute = Base() + "screen/state.xml";
    ASSERT_TRUE(SaveXmlFile(doc, absolute));

    // One file under two spellings: saved by its absolute path, it must read back as new through
    // the index's backslash name as well.
    for (const std::string& name : {std::string("screen\\state.xml"), absolute}) {
        TiXmlDocument back;
        ASSERT_TRUE(LoadXmlFile(back, name)) << name;
        ASSERT_NE(back.RootElement(), nullptr);
        EXPECT_STREQ(back.RootElement()->Value(), "New") << name;
    }
    // A file that did not exist before is entered in the index too.
    ASSERT_TRUE(SaveXmlFile(doc, "screen\\fresh.xml"));
    EXPECT_GE(FindFileIndexEntry("screen\\fresh.xml"), 0);
    // The save must leave no temporary file beside the finished one.
    EXPECT_FALSE(fs::exists(dir.Path() / "screen" / "fresh.xml.tmp"));
}

// A process that loads a document once (a player's start) keeps no copy of it; from the
// second load on the parse is shared while the bytes stay the same.
TEST_F(XmlAccess, AKeptDocumentIsKeptFromItsSecondLoadOn)
{
    // A name of this test's own: the kept documents are the process's.
    const std::string name = (dir.Path() / "screen" / "kept.xml").string();
    grptest::Put(dir / "screen" / "kept.xml", "<Kept />");
    Index();
    const auto first = LoadKeptXmlFile(name);
    const auto second = LoadKeptXmlFile(name);
    const auto third = LoadKeptXmlFile(name);
    ASSERT_NE(first->RootElement(), nullptr);
    // Both pointers are still held here, so the second document cannot have reused the first one's
    // address and the comparison means what it says.
    EXPECT_NE(second, first) << "the first load was kept";
    EXPECT_EQ(third, second) << "the second load was not kept";
    // A count of 1 leaves this local as the sole owner.
    EXPECT_EQ(first.use_count(), 1) << "something holds the first load";
}

TEST_F(XmlAccess, MissingEmptyAndBrokenFilesGiveFalse)
{
    grptest::Put(dir / "empty.xml", "");
    grptest::Put(dir / "broken.xml", "<a><b></a>");
    Index();
    platform::ScopedLogCapture log;
    TiXmlDocument doc;
    EXPECT_FALSE(LoadXmlFile(doc, "empty.xml"));
    // Read before the next load, which reuses the same document and its error state.
    EXPECT_EQ(doc.ErrorId(), TiXmlBase::TIXML_ERROR_DOCUMENT_EMPTY);
    EXPECT_FALSE(LoadXmlFile(doc, "broken.xml"));
    EXPECT_FALSE(LoadXmlFile(doc, "missing.xml"));
    EXPECT_EQ(doc.ErrorId(), TiXmlBase::TIXML_ERROR_OPENING_FILE);
    EXPECT_NE(log.Text().find("missing.xml"), std::string::npos);
}

TEST(XmlText, DamagedTextEndingInALeadByteFailsCleanly)
{
    // Names and attribute names cut off inside a UTF-8 sequence.
    for (const char* text : {"<a \xF0", "<a b\xF4", "<\xEF", "<a><b \xC3"}) {
        // The lead bytes promise more than the text holds: F0 and F4 start four-byte sequences, EF
        // three, C3 two, and the terminator follows at once. The parser must stop there instead of
        // stepping past the end.
        TiXmlDocument doc;
        EXPECT_FALSE(ParseXmlText(doc, text)) << text;
    }
    TiXmlDocument doc;
    EXPECT_TRUE(ParseXmlText(doc, "<a>\r\n<b/>\r</a>"));
}

// A save of an older build lacks the attributes added since: each reader leaves its target
// as it was (the constructor's value), whatever its type, and still reads one that is there.
TEST(XmlAttributes, AMissingAttributeKeepsTheTargetsValue)
{
    TiXmlElement old("Record");
    TiXmlElement now("Record");
    now.SetAttribute("i", "0");
    now.SetAttribute("b", "0");
    now.SetAttribute("f", "0.0");
    now.SetAttribute("s", "");
    // The starting values differ from the zeros and the empty string in `now`, so a kept target
    // and a read one can be told apart.
    int i = 7;
    bool b = true;
    float f = 2.5f;
    std::string s = "kept";
    const struct {
        const char* type;
        std::function<void(const TiXmlElement*)> read;
        std::function<bool()> kept;
        std::function<bool()> zeroed;
    } readers[] = {
        {"int", [&](const TiXmlElement* r) { ReadXmlIntAttribute(r, "i", &i); }, [&] { return i == 7; },
         [&] { return i == 0; }},
        {"bool", [&](const TiXmlElement* r) { ReadXmlBoolAttribute(r, "b", &b); }, [&] { return b; },
         [&] { return !b; }},
        {"float", [&](const TiXmlElement* r) { ReadXmlFloatAttribute(r, "f", &f); }, [&] { return f == 2.5f; },
         [&] { return f == 0.0f; }},
        {"string", [&](const TiXmlElement* r) { ReadXmlStringAttribute(r, &s, "s"); }, [&] { return s == "kept"; },
         [&] { return s.empty(); }},
    };
    for (const auto& r : readers) {
        // The order matters: the absent attribute and the null element come first, because reading
        // `now` overwrites the target and kept() would fail from then on.
        r.read(&old);
        EXPECT_TRUE(r.kept()) << r.type << ": an absent attribute";
        r.read(nullptr);
        EXPECT_TRUE(r.kept()) << r.type << ": no element";
        r.read(&now);
        EXPECT_TRUE(r.zeroed()) << r.type << ": a present attribute is read";
    }
}

TEST(XmlAttributes, ShortcutsAndHelpers)
{
    TiXmlElement e("E");
    // Digits are read up to the first other character, so "42x" gives 42; for the bool, "2" counts
    // as true; the string of 5000 characters is cut to 4096.
    e.SetAttribute("i", "42x");
    e.SetAttribute("b", "2");
    e.SetAttribute("f", "1.25");
    e.SetAttribute("s", std::string(5000, 'q'));
    int i = -1;
    bool b = false;
    float f = -1;
    std::string s;
    ReadXmlIntAttribute(&e, "i", &i);
    ReadXmlBoolAttribute(&e, "b", &b);
    ReadXmlFloatAttribute(&e, "f", &f);
    ReadXmlStringAttribute(&e, &s, "s");
    EXPECT_EQ(i, 42);
    EXPECT_TRUE(b);
    EXPECT_FLOAT_EQ(f, 1.25f);
    EXPECT_EQ(s.size(), 4096u);
    // Integers beyond the int range saturate instead of wrapping.
    e.SetAttribute("big", "99999999999");
    e.SetAttribute("small", "-99999999999");
    ReadXmlIntAttribute(&e, "big", &i);
    EXPECT_EQ(i, INT_MAX);
    ReadXmlIntAttribute(&e, "small", &i);
    EXPECT_EQ(i, INT_MIN);

    TiXmlElement parent("P");
    parent.LinkEndChild(new TiXmlElement("State"));
    parent.LinkEndChild(new TiXmlElement("State"));
    // One call removes one match: of two "State" children one remains. A name with no match leaves
    // the children alone.
    RemoveXmlChildElement("State", &parent);
    RemoveXmlChildElement("Other", &parent);
    int n = 0;
    for (TiXmlElement* c = parent.FirstChildElement("State"); c; c = c->NextSiblingElement("State"))
        ++n;
    EXPECT_EQ(n, 1);

    // The ending is the first argument, and a text equal to the ending does not count as ending
    // with it.
    EXPECT_FALSE(EndsWith("xml", "xml"));
    EXPECT_TRUE(EndsWith("xml", "a.xml"));
    char* copy = DuplicateString("abc");
    EXPECT_STREQ(copy, "abc");
    // The copy belongs to the caller and was made with new[], hence delete[].
    delete[] copy;
    EXPECT_EQ(DuplicateString(nullptr), nullptr);
    EXPECT_EQ(GetModuleFolder().back(), '/');
}

} // namespace

namespace {

// The nesting the library really builds, against the count made on the text beforehand:
// the count may never fall short, or a deep document slips through to the recursive parse.
TEST(XmlDepth, TheCountOnTheTextNeverFallsShortOfTheParsedTree)
{
    // The two declarations choose how a byte above 0x7F is read: without an encoding the text is
    // UTF-8, with windows-1252 each byte stands alone.
    const std::string utf8 = "<?xml version=\"1.0\" ?>";
    const std::string legacy = "<?xml version=\"1.0\" encoding=\"windows-1252\" ?>";
    struct Case {
        const char* what;
        std::string text;
        int depth; // of the parsed tree
    };
    // In "<a>\xE0</a>x<b/></a>" read as UTF-8, E0 leads three bytes and takes "</" with it. "a>x"
    // is then plain text, <b/> lies inside <a>, and the depth is 2. Read as 8-bit text, a close
    // after such a byte counts, and a following <b/> is a sibling at depth 1.
    const std::vector<Case> cases = {
        {"plain", "<a><b><c/></b><b></b></a>", 3},
        {"comment hides tags", "<a><!-- <b><c> --></a>", 1},
        {"comment hides a close", "<a><!-- </a> --><b/></a>", 2},
        {"comment opener is not its end", "<a><!--></a--><b/></a>", 2},
        {"cdata hides tags", "<a><![CDATA[</a><b>]]><b/></a>", 2},
        {"quoted value holds markup", "<a x=\"></a><b>\" y='</a>'><b/></a>", 2},
        {"unknown ends at its first '>'", "<a><!DOCTYPE x \"></a>\"><b/></a>", 1},
        {"instruction ends at its first '>'", "<a><?php x=\"></a>\"?><b/></a>", 1},
        {"declaration value holds a close", "<a><?xml version=\"</a>\" ?><b/></a>", 2},
        {"lead byte swallows a close (UTF-8)", utf8 + "<a>\xE0</a>x<b/></a>", 2},
        {"lead byte swallows a quote (UTF-8)", utf8 + "<a x=\"\xE0\"> </a> \"><b/></a>", 2},
        {"four-byte lead (UTF-8)", utf8 + "<a>\xF0</a><b/></a>", 2},
        {"lead byte steps over a zero byte (UTF-8)", utf8 + std::string("<a>\xC3\0<b><c/></b></a>", 19), 3},
        {"lead byte without a declaration (8-bit)", "<a>\xF0</a><b/></a>", 1},
        {"lead byte before a close (8-bit)", legacy + "<a>\xE0</a>", 1},
        {"mark makes UTF-8", "\xEF\xBB\xBF<a>\xE0</a>x<b/></a>", 2},
        {"zero byte ends the text", std::string("<a><b></b></a>\0<c><c><c>", 24), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TiXmlDocument doc;
        // The parser gets a C string, while the scan below gets the whole string, including what
        // follows an embedded zero byte.
        doc.Parse(c.text.c_str());
        EXPECT_EQ(XmlTreeDepth(&doc), c.depth) << doc.ErrorDesc();
        EXPECT_GE(Fw::XmlElementDepth(c.text, 1000), XmlTreeDepth(&doc));
        // The count may be one too high, but no more, or documents within the limit would be
        // refused.
        EXPECT_LE(Fw::XmlElementDepth(c.text, 1000), c.depth + 1);
    }
}

TEST(XmlDepth, TheScanReadsUtf8SequencesAsTheLibraryDoes)
{
    // Wrong lengths would let a close or a quote be seen where the library sees none.
    for (int b = 0; b < 256; ++b) {
        const int length = TiXmlBase::utf8ByteTable[b];
        std::string text = "<?xml version=\"1.0\" ?><a>";
        text += char(b);
        text += "</a><b/></a>";
        // A byte of length 2 or more swallows at least the '<' of "</a>", so <b/> stays inside <a>
        // (depth 2); otherwise the close is seen and <b/> is a sibling (depth 1).
        const int expected = (b != '<' && length >= 2) ? 2 : 1;
        // These have a meaning of their own: end of text, start of markup, start of an entity.
        if (b == 0 || b == '<' || b == '&')
            continue;
        EXPECT_EQ(Fw::XmlElementDepth(text, 1000), expected) << "byte " << b;
    }
}

TEST(XmlDepth, DocumentsDeeperThanTheLimitAreRefusedBeforeParsing)
{
    // nested(2) gives "<a><a></a></a>"; other tags add a sibling at each level or leave the
    // elements unclosed.
    auto nested = [](int levels, const char* open = "<a>", const char* close = "</a>") {
        std::string text;
        for (int i = 0; i < levels; ++i)
            text += open;
        for (int i = 0; i < levels; ++i)
            text += close;
        return text;
    };
    TiXmlDocument doc;
    // Exactly the limit is still accepted; the loop below starts one level above it.
    EXPECT_TRUE(ParseXmlText(doc, nested(Fw::kMaxXmlDepth)));
    EXPECT_EQ(XmlTreeDepth(&doc), Fw::kMaxXmlDepth);
    for (const std::string& text : {nested(Fw::kMaxXmlDepth + 1), nested(100000), nested(100000, "<a/><a>", "</a>"),
                                    nested(1000000, "<a>", "")}) {
        // A capture for each text, so an earlier refusal's message cannot satisfy this check.
        platform::ScopedLogCapture log;
        EXPECT_FALSE(ParseXmlText(doc, text));
        // The document still held the accepted tree, so a refusal must also clear what was there.
        EXPECT_EQ(doc.RootElement(), nullptr);
        // The limit is written out here but taken from Fw::kMaxXmlDepth above; the two have to
        // stay in step.
        EXPECT_NE(log.Text().find("nested deeper than 256 levels"), std::string::npos) << log.Text();
    }
    // Read as UTF-8 (a byte-order mark first), the library takes a byte-order mark, U+FFFE
    // or U+FFFF between a declaration's words for white space and parses on; the depth is
    // measured the same way, or a deep document behind such a declaration went through.
    for (const char* space : {"\xEF\xBB\xBF", "\xEF\xBF\xBE", "\xEF\xBF\xBF"}) {
        const std::string declaration = std::string("\xEF\xBB\xBF<?xml version ") + space + "=" + space +
                                        "\"1.0\"" + space + "encoding=\"windows-1252\" ?>";
        // The shallow text goes first: it shows the declaration itself is accepted, so the refusal
        // below comes from the depth.
        ASSERT_TRUE(ParseXmlText(doc, declaration + nested(3))) << "the library reads the declaration";
        EXPECT_EQ(XmlTreeDepth(&doc), 3);
        platform::ScopedLogCapture log;
        EXPECT_FALSE(ParseXmlText(doc, declaration + nested(100000)));
        EXPECT_NE(log.Text().find("nested deeper than 256 levels"), std::string::npos) << log.Text();
    }
    // Siblings are not depth: a long flat document loads.
    std::string flat = "<r>";
    for (int i = 0; i < 100000; ++i)
        flat += "<a/>";
    EXPECT_TRUE(ParseXmlText(doc, flat + "</r>"));
}

} // namespace
