// The framework's XML pull parser: item streams, section paths and its error texts.
#include <string>

#include <gtest/gtest.h>

#include "files/FileIndex.h"
#include "files/XmlDepth.h"
#include "files/XmlPullParser.h"
#include "tests/support/TestSupport.h"

namespace {

// The items of a document as one line: start tags "<name a=v b=w>@section", end tags
// "</name>@section", text "T(text)", instructions "?target(body)", comments "!(body)",
// then "ERR(text)" when the parser failed.
std::string Scan(const std::string& doc, bool passComments = false)
{
    // Drains the parser until NextElement returns false, which means either end of input or
    // failure. HasFailed tells the two apart afterwards, so items delivered before an error stay
    // in front of the ERR part.
    Fw::XmlPullParser p;
    p.SetBytes(doc, "test.xml");
    p.SetPassComments(passComments);
    Fw::XmlItem item;
    std::string out;
    while (p.NextElement(&item)) {
        if (!out.empty())
            out += ' ';
        switch (item.kind) {
        case Fw::XmlItem::StartTag:
            out += "<" + item.name;
            // The order list supplies the names and the map the values. A repeated name is
            // therefore printed twice, both times with the last value: k="1" k="2" gives "k=2
            // k=2".
            for (const std::string& n : item.attributeOrder)
                out += " " + n + "=" + item.attributes[n];
            out += ">@" + item.section;
            break;
        case Fw::XmlItem::EndTag: out += "</" + item.name + ">@" + item.section; break;
        case Fw::XmlItem::Text: out += "T(" + item.name + ")"; break;
        case Fw::XmlItem::Instruction: out += "?" + item.name + "(" + item.instructionText + ")"; break;
        case Fw::XmlItem::Comment: out += "!(" + item.instructionText + ")"; break;
        default: out += "?kind"; break;
        }
    }
    if (p.HasFailed())
        out += (out.empty() ? "" : " ") + std::string("ERR(") + p.GetErrorText() + ")";
    return out;
}

struct Case {
    const char* what;
    const char* doc;
    const char* items;
};

TEST(XmlPullParser, ItemStreams)
{
    // A start tag carries the path of the elements around it, while an end tag's path includes the
    // element itself: b inside a gives "<b>@a" and then "</b>@a/b". An empty element yields both
    // items. Only double quotes delimit a value, so b='x' is taken as a name with an empty value
    // and prints its own equals sign.
    const Case cases[] = {
        {"nested with attributes", "<a x=\"1\" y=\"two words\"><b/></a>",
         "<a x=1 y=two words>@ <b>@a </b>@a/b </a>@a"},
        {"empty element right after the value", "<a b=\"1\"/>", "<a b=1>@ </a>@a"},
        {"empty element after a blank", "<a b=\"1\" />", "<a b=1>@ </a>@a"},
        {"empty element without attributes", "<r><e/></r>", "<r>@ <e>@r </e>@r/e </r>@r"},
        {"single quotes are ordinary", "<a b='x'/>", "<a b='x'>@ </a>@a"},
        {"blanks around =", "<a b = \"1\" c=\"2\"></a>", "<a b=1 c=2>@ </a>@a"},
        {"attribute without a value", "<a flag other=\"x\"></a>", "<a flag= other=x>@ </a>@a"},
        {"equals sign inside a quoted value", "<a f=\"x=y\"></a>", "<a f=x=y>@ </a>@a"},
        {"text keeps single blanks", "<a>  one   two\n\tthree  </a>", "<a>@ T(one two three) </a>@a"},
        {"entities in text and values", "<a v=\"&lt;&amp;&quot;\">x &gt; y</a>", "<a v=<&\">@ T(x > y) </a>@a"},
        {"declaration keeps its body", "<?xml version=\"1.0\"?><r/>", "?xml( version=\"1.0\") <r>@ </r>@r"},
        {"comments are skipped", "<r><!-- note --></r>", "<r>@ </r>@r"},
        {"comment without blanks", "<r><!--note--><!----></r>", "<r>@ </r>@r"},
        {"repeated attribute is listed twice", "<a k=\"1\" k=\"2\"></a>", "<a k=2 k=2>@ </a>@a"},
        {"end of input between items", "<a></a>  \n ", "<a>@ </a>@a"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Scan(c.doc), c.items) << c.what;
}

TEST(XmlPullParser, ElementsNestedPastTheLimitEndTheInput)
{
    // Each item carries the path of open elements, so depth would cost time squared.
    for (int levels : {Fw::kMaxXmlDepth, Fw::kMaxXmlDepth + 1, 100000}) {
        // The three depths are the deepest one allowed, one level more, and one far beyond the
        // limit.
        std::string doc;
        for (int i = 0; i < levels; ++i)
            doc += "<a>";
        for (int i = 0; i < levels; ++i)
            doc += "</a>";
        Fw::XmlPullParser p;
        p.SetBytes(doc, "deep.xml");
        Fw::XmlItem item;
        int items = 0;
        while (p.NextElement(&item))
            ++items;
        if (levels <= Fw::kMaxXmlDepth) {
            EXPECT_FALSE(p.HasFailed()) << p.GetErrorText();
            // Each element gives a start and an end item, so 256 levels give 512.
            EXPECT_EQ(items, 2 * levels);
        } else {
            EXPECT_EQ(p.GetErrorText(), "Elements Nested Deeper Than 256 Levels");
            // The 256 permitted start tags are delivered and the next one fails, so no end tag is
            // reached.
            EXPECT_EQ(items, Fw::kMaxXmlDepth);
        }
    }
}

TEST(XmlPullParser, CommentsPassedOnRequest)
{
    // One leading blank is dropped and the trailing one kept. A "--" inside the body does not end
    // the comment; only "-->" does.
    EXPECT_EQ(Scan("<r><!-- a -- b --></r>", true), "<r>@ !(a -- b ) </r>@r");
    EXPECT_EQ(Scan("<r><!--tight--></r>", true), "<r>@ !(tight) </r>@r");
}

TEST(XmlPullParser, ErrorTexts)
{
    // Items completed before the error are still delivered. The byte-order mark makes the input
    // UTF-8, where a final 0xC3 is an unfinished two-byte sequence. Between items that gives
    // "Illegal Character", but inside running text it gives "Unexpected End of File", and the text
    // "x" is not delivered.
    const Case cases[] = {
        {"mismatched end", "<a></b>", "<a>@ ERR(End 'b' Doesn't Match Start 'a')"},
        {"end without start", "</a>", "ERR(Unexpected End)"},
        {"> in text", "<a>x > y</a>", "<a>@ ERR(Unexpected '>')"},
        {"> outside everything", ">", "ERR(Unexpected '>')"},
        {"< inside a tag", "<a <b>", "ERR(Unexpected '<')"},
        {"control character", "<a>\x01</a>", "<a>@ ERR(Illegal Character)"},
        {"end of file inside a tag", "<a b=\"1\"", "ERR(Unexpected End of File)"},
        {"end of file inside a comment", "<r><!-- open", "<r>@ ERR(Unexpected End of File)"},
        {"undecodable UTF-8 between items", "\xEF\xBB\xBF<a></a>\xC3", "<a>@ </a>@a ERR(Illegal Character)"},
        {"undecodable UTF-8 inside an item", "\xEF\xBB\xBF<a>x\xC3", "<a>@ ERR(Unexpected End of File)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Scan(c.doc), c.items) << c.what;
}

TEST(XmlPullParser, LineNumberAndSectionKeptForTheReport)
{
    Fw::XmlPullParser p;
    p.SetBytes("<a>\n<b>\n\n</c>", "res.xml");
    Fw::XmlItem item;
    while (p.NextElement(&item)) {
    }
    EXPECT_TRUE(p.HasFailed());
    EXPECT_EQ(p.GetErrorText(), "End 'c' Doesn't Match Start 'b'");
    EXPECT_EQ(p.GetLineNumber(), 4);
    // The failed end tag closes nothing, so the path still names both open elements.
    EXPECT_EQ(p.GetSection(), "a/b");
    EXPECT_EQ(p.GetFileName(), "res.xml");
}

TEST(XmlPullParser, EncodingsOfTheInput)
{
    // UTF-16 little-endian with a byte-order mark, a non-ASCII letter in a value.
    std::string le("\xFF\xFE", 2);
    for (char16_t c : std::u16string(u"<a v=\"\u00e9\"/>")) {
        // The low byte goes first, as the mark FF FE announces: U+00E9 becomes E9 00.
        le += static_cast<char>(c & 0xFF);
        le += static_cast<char>(c >> 8);
    }
    EXPECT_EQ(Scan(le), "<a v=\xE9>@ </a>@a");
    // UTF-8 and 8-bit code-page text give the same 8-bit value.
    EXPECT_EQ(Scan("<a v=\"\xC3\xA9\"/>"), "<a v=\xE9>@ </a>@a");
    // Without a mark, 0xE9 followed by a quote is not valid UTF-8, so the byte is taken as
    // code-page text and kept.
    EXPECT_EQ(Scan("<a v=\"\xE9\"/>"), "<a v=\xE9>@ </a>@a");
    // An odd byte at the end of UTF-16 input cannot be decoded.
    EXPECT_EQ(Scan(le + "x"), "<a v=\xE9>@ </a>@a ERR(Illegal Character)");
}

TEST(XmlPullParser, OpensFiles)
{
    gvtest::TempDir dir;
    gvtest::WriteFile(dir / "r.xml", "<r/>");
    // Runs after r.xml is written, so that the index can list it.
    BuildFileIndex(dir.Path().string());
    Fw::XmlPullParser p;
    ASSERT_TRUE(p.OpenFile((dir / "r.xml").string()));
    Fw::XmlItem item;
    ASSERT_TRUE(p.NextElement(&item));
    EXPECT_EQ(item.name, "r");
    // A failed open is reported by the return value, here on a parser that has already read
    // another file.
    EXPECT_FALSE(p.OpenFile((dir / "absent.xml").string()));
}

} // namespace
