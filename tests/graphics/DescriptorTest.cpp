// The descriptor language: command reading, element splitting, quoting, defines and
// conversions, through a handler that records what it is given.
#include "graphics/DescParser.h"
#include "graphics/GraphicsServices.h"

#include "files/FileIndex.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Fw;

namespace {

// Stands in for a real command handler: it stores each command as display text and each error as
// reported, so a test can compare a whole parse with plain strings.
class Recorder : public DescParser {
public:
    struct Command {
        int line;
        std::string text;
    };
    std::vector<Command> commands;
    std::vector<std::string> errors;
    // Stays -1 until Error runs, so a test can tell "no error" from a real line number, which
    // counts from 1.
    int errorLine = -1;
    std::string failOn; // a command name that makes the handler fail

    // Records the message, then passes it on to the base class, whose result is returned. The base
    // call has to stay, because the tests also read errorText, which this override does not set
    // itself.
    bool Error(const std::string& message) override
    {
        errors.push_back(message);
        // The line is copied while the error is being reported. The parser's own commandLine is
        // back at 0 after a successful parse, so it is no lasting record.
        errorLine = commandLine;
        return DescParser::Error(message);
    }
    // Called for a command that has been split into elements. The first child is cast to a single
    // element without a check, which relies on the parser reporting a command that begins with a
    // list, such as "(a) b", as "Missing Command".
    bool HandleCommand(ListDataElement& command) override
    {
        // Recorded before the result is decided, so a command that is made to fail still appears
        // in commands.
        commands.push_back({commandLine, ElementAsDisplayText(command)});
        // A false result makes the parse stop and fail. With failOn left empty, any command with a
        // non-empty name succeeds.
        return static_cast<SingleDataElement&>(*command.children[0]).text != failOn;
    }
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> r;
        for (auto& c : commands)
            r.push_back(c.text);
        return r;
    }
};

using Strings = std::vector<std::string>;

// Splits a text into its top-level elements without running a command. A failed split is reported
// with the text, but the list is still returned, so the caller carries on with whatever was split.
std::unique_ptr<DataElement> Split(DescParser& p, const std::string& text)
{
    auto list = std::make_unique<ListDataElement>();
    EXPECT_TRUE(p.SplitElements(text, *list, false)) << text;
    return list;
}

// The expanded first element of a text, as the define command stores list values.
std::unique_ptr<DataElement> ListOf(DescParser& p, const std::string& text)
{
    auto top = Split(p, text);
    auto out = std::make_unique<ListDataElement>();
    // The inner cast opens the list made by Split, at(0) takes its first element, and the outer
    // cast treats that element as a list. The text must therefore begin with a bracketed list:
    // "('a' 'b')" gives a list of two entries, not a list holding a list.
    EXPECT_TRUE(p.ExpandList(static_cast<ListDataElement&>(*static_cast<ListDataElement&>(*top).children.at(0)), *out));
    return out;
}

} // namespace

// Each input is parsed with default options and compared with the display text of its commands,
// where elements are joined by ", " and lists are put in brackets. Blank input, comments and empty
// commands between semicolons produce no command at all.
TEST(DescReader, CommandsAreCutByComments_Separators_AndQuotes)
{
    struct Case {
        const char* input;
        Strings commands;
    } cases[] = {
        {"", {}},
        {"# only a comment\n   # indented comment\n\n\n", {}},
        {"a 1;b 2", {"(a, 1)", "(b, 2)"}},
        {"a 1;", {"(a, 1)"}},
        {"a 1;;  ;\n", {"(a, 1)"}},
        {"a\n  1\n\t2", {"(a, 1, 2)"}},            // newlines separate like blanks
        {"a 1; # note\nb 2", {"(a, 1)", "(b, 2)"}}, // "#" after ";" is a comment
        {"a 1;   b 2 # x", {"(a, 1)", "(b, 2, #, x)"}}, // mid-command "#" is ordinary
        {"a 'x;y' \"p;q\"", {"(a, 'x;y', \"p;q\")"}},
        {"a 'x\n    y'", {"(a, 'x\ny')"}},           // leading blanks dropped inside quotes too
        {"a 'x\n# gone\ny'", {"(a, 'x\ny')"}},        // and a line-start "#" comments inside quotes
        {"a 1\r\nb\r\n", {"(a, 1, b)"}},
        {"a x\\ y", {"(a, x y)"}},                   // a backslash outside quotes escapes the blank
        {"a 'it\\'s'", {"(a, 'it's')"}},             // an escaped quote does not close
        {"a 'x\\\\y'", {"(a, 'x\\y')"}},             // a doubled backslash inside quotes
        {"a \"it's\"", {"(a, \"it's\")"}},
        {"a (x)y ((p q) r)", {"(a, (x), y, ((p, q), r))"}},
        {"a (x,,y)", {"(a, (x, y))"}},
    };
    for (const Case& c : cases) {
        // A new Recorder for each case keeps commands and errors from one input out of the next
        // comparison.
        Recorder r;
        EXPECT_TRUE(r.ParseBytes(c.input)) << c.input;
        EXPECT_EQ(r.Texts(), c.commands) << c.input;
        EXPECT_TRUE(r.errors.empty()) << c.input;
        // A finished parse clears its position: neither the line nor the text of the last command
        // stays behind.
        EXPECT_EQ(r.commandLine, 0);
        EXPECT_TRUE(r.commandText.empty());
    }
}

TEST(DescReader, CommandLineIsTheLineOfTheFirstCharacter)
{
    Recorder r;
    ASSERT_TRUE(r.ParseBytes("\n# comment\n\n  first 1;\nsecond\n 2; third"));
    ASSERT_EQ(r.commands.size(), 3u);
    EXPECT_EQ(r.commands[0].line, 4);
    EXPECT_EQ(r.commands[1].line, 5);
    EXPECT_EQ(r.commands[2].line, 6);
}

// Each faulty input must give exactly one message, with the line on which its command starts. In
// the first case two newlines come before the command, so the line is 3.
TEST(DescReader, ErrorsCarryTheirMessageAndStopTheParse)
{
    struct Case {
        const char* input;
        const char* message;
        int line;
    } cases[] = {
        {"ok;\n\n a 'x", "Unterminated Single Quotes", 3},
        {"a \"x", "Unterminated Double Quotes", 1},
        {"a (x (y)", "Unterminated List", 1},
        {"a x(y)", "Unexpected List Start", 1},
        {"a x)", "Unexpected List End", 1},
        {"\n(a) b", "Missing Command", 2},
    };
    for (const Case& c : cases) {
        Recorder r;
        // A valid command is added behind the faulty one to show that parsing does not resume.
        // After an unclosed quote it is swallowed by the quoted text; in the other cases it is a
        // command of its own that must not be reached.
        std::string input = std::string(c.input) + ";after";
        EXPECT_FALSE(r.ParseBytes(input)) << c.input;
        ASSERT_EQ(r.errors.size(), 1u) << c.input;
        EXPECT_EQ(r.errors[0], c.message);
        EXPECT_EQ(r.errorText, c.message);
        EXPECT_EQ(r.errorLine, c.line) << c.input;
        for (auto& cmd : r.commands)
            EXPECT_NE(cmd.text, "(after)") << c.input;
    }
    // A handler that returns false ends the parse as well, with no message needed: "stop" is
    // recorded because the handler did run, and "b" is never handed over.
    Recorder handlerFails;
    handlerFails.failOn = "stop";
    EXPECT_FALSE(handlerFails.ParseBytes("a;stop;b"));
    EXPECT_EQ(handlerFails.Texts(), (Strings{"(a)", "(stop)"}));
}

TEST(DescReader, UnindentedLinesStartCommandsWhenAsked)
{
    Recorder r;
    // With this value a line that starts without a blank begins a new command, while the indented
    // "2" still belongs to "a". With the default options a newline is only a blank, as the "a
    // 1\r\nb\r\n" case above shows. Semicolons separate in both.
    r.options = 3;
    ASSERT_TRUE(r.ParseBytes("a 1\n  2\nb 3;c\n"));
    EXPECT_EQ(r.Texts(), (Strings{"(a, 1, 2)", "(b, 3)", "(c)"}));
}

TEST(DescReader, NestingDepthIsBounded)
{
    // Builds a command whose argument is x inside the given number of brackets, so nested(2) is
    // "cmd ((x))". The command's own element list does not count towards the bound.
    auto nested = [](int depth) { return "cmd " + std::string(size_t(depth), '(') + "x" + std::string(size_t(depth), ')'); };
    Recorder ok;
    EXPECT_TRUE(ok.ParseBytes(nested(DescParser::kMaxListDepth)));
    Recorder deep;
    EXPECT_FALSE(deep.ParseBytes(nested(DescParser::kMaxListDepth + 1)));
    EXPECT_EQ(deep.errorText, "List Nesting Too Deep");
    // None of these brackets is closed and there is no command word, yet the depth error is the
    // one expected: the bound has to act on the way down, before the missing ends are noticed.
    Recorder huge; // far beyond what the stack would bear if the splitter recursed freely
    EXPECT_FALSE(huge.ParseBytes(std::string(200000, '(')));
    EXPECT_EQ(huge.errorText, "List Nesting Too Deep");

    // Defines cannot stack lists beyond the bound either.
    Recorder d;
    // Two levels below the bound, to leave room for the outer list made by Split and for one pair
    // of brackets around the name.
    const size_t depth = DescParser::kMaxListDepth - 2;
    d.SetDefine("L0", ListOf(d, std::string(depth, '(') + std::string(depth, ')')));
    ASSERT_EQ(DescParser::Depth(*d.GetDefine("L0")), int(depth));
    // Expanding "(L0)" puts the define inside two lists, so the depth is (kMaxListDepth - 2) + 2,
    // exactly the bound, and is accepted. The text itself is shallow; the depth comes from what
    // the name stands for.
    auto wrap = Split(d, "(L0)");
    ListDataElement out;
    EXPECT_TRUE(d.ExpandList(static_cast<ListDataElement&>(*wrap), out));
    // One more pair of brackets gives kMaxListDepth + 1, which must be refused even though both
    // the define and this text are within the bound by themselves.
    auto deeper = Split(d, "((L0))");
    EXPECT_FALSE(d.ExpandList(static_cast<ListDataElement&>(*deeper), out));
    EXPECT_EQ(d.errorText, "List Nesting Too Deep");
}

TEST(DescReader, StripQuotesAndLiterals)
{
    // Only single quotes have a doubled form: 'it''s' becomes it's, while the same pair inside
    // double quotes stays as it is. In 'a'''b' the three inner quotes become two, since one pair
    // collapses and the third is left. The bare pair '' gives one quote, not an empty text.
    struct Strip {
        const char* in;
        const char* out;
    } strips[] = {
        {"'it''s'", "it's"}, {"''", "'"},      {"'a'''b'", "a''b"}, {"\"abc\"", "abc"},
        {"abc", "abc"},      {"\"it''s\"", "it''s"}, {"'x\"y'", "x\"y"}, {"", ""},
    };
    for (const Strip& s : strips)
        EXPECT_EQ(DescParser::StripQuotes(s.in), s.out) << s.in;
    // The first character decides: a digit, a sign or either kind of quote makes a literal, even
    // when the rest is no number, as in "9x" and "-a". Letters, an underscore, a byte outside
    // ASCII and the empty text do not.
    struct Lit {
        const char* text;
        bool literal;
    } lits[] = {{"0", true},   {"9x", true}, {"-a", true}, {"+", true}, {"'q'", true},
                {"\"q\"", true}, {"abc", false}, {"", false}, {"\xB2", false}, {"_1", false}};
    for (const Lit& l : lits)
        EXPECT_EQ(DescParser::IsLiteral(l.text), l.literal) << l.text;
}

TEST(DescReader, ConversionsDereferenceDefines)
{
    Recorder p;
    // The define keeps its quotes when stored this way; they go only when it is read as text. It
    // is stored in lower case and used below as "Greeting", so the lookup must ignore case.
    p.SetDefine("greeting", std::make_unique<SingleDataElement>("'hello'"));
    p.SetDefine("Pair", ListOf(p, "('a' 'b')"));
    // The checks below refer to these elements by position, from E(0) for Greeting to E(8) for
    // Missing. Inserting one in the middle shifts all the later indices.
    auto top = Split(p, "Greeting pair 'lit' (1 0x1F -12) (Greeting 'q''s' pair) (1 x 2) (1 (2) 3) (1 0.5 -0.25) Missing");
    auto E = [&](size_t i) -> DataElement& { return *static_cast<ListDataElement&>(*top).children.at(i); };

    std::string text;
    EXPECT_TRUE(p.ElementAsText(E(0), text));
    EXPECT_EQ(text, "hello");
    EXPECT_FALSE(p.ElementAsText(E(1), text)); // a list define is no text
    EXPECT_TRUE(p.ElementAsText(E(2), text));
    EXPECT_EQ(text, "lit");
    EXPECT_TRUE(p.ElementAsText(E(8), text)); // no define: the word itself
    EXPECT_EQ(text, "Missing");

    std::vector<int> ints;
    EXPECT_TRUE(p.ElementAsIntList(E(3), ints));
    EXPECT_EQ(ints, (std::vector<int>{1, 31, -12}));
    EXPECT_FALSE(p.ElementAsIntList(E(5), ints)); // x names no define
    // One message in total also shows that the failed text conversion of the list define above
    // reported nothing.
    ASSERT_EQ(p.errors.size(), 1u);
    EXPECT_EQ(p.errors[0], "Unable to Dereference \"x\"");
    EXPECT_FALSE(p.ElementAsIntList(E(6), ints)); // a nested list is no number
    // The 1 that stands before the nested list is not kept: this failed conversion leaves an empty
    // result, not a partial one.
    EXPECT_TRUE(ints.empty());
    std::vector<double> reals;
    EXPECT_TRUE(p.ElementAsRealList(E(7), reals));
    EXPECT_EQ(reals, (std::vector<double>{1, 0.5, -0.25}));

    Strings texts;
    EXPECT_TRUE(p.ElementAsTextList(E(1), texts)); // a word naming a list define
    EXPECT_EQ(texts, (Strings{"a", "b"}));
    // Emptied so that the next count covers only the conversion of Missing.
    p.errors.clear();
    EXPECT_FALSE(p.ElementAsTextList(E(8), texts));
    ASSERT_EQ(p.errors.size(), 1u);
    EXPECT_EQ(p.errors[0], "Unable to Dereference \"Missing\""); // as written, not upper-cased
    EXPECT_FALSE(p.ElementAsTextList(E(0), texts)); // a single define is no list
    EXPECT_FALSE(p.ElementAsTextList(E(4), texts)); // the pair define expands to a list child

    ListDataElement list;
    // ElementAsList accepts the nested list that ElementAsTextList has just refused. In the
    // display text 'hello' still has its quotes, because the define is copied as stored, while the
    // literal 'q''s' has been stripped to q's.
    EXPECT_TRUE(p.ElementAsList(E(4), list));
    EXPECT_EQ(DescParser::ElementAsDisplayText(list), "('hello', q's, (a, b))");
    EXPECT_TRUE(p.ElementAsList(E(1), list));
    EXPECT_EQ(DescParser::ElementAsDisplayText(list), "(a, b)");
    EXPECT_FALSE(p.ElementAsList(E(0), list));
    // Both spellings must return the same pointer, so there is one define and not a second one
    // under another case.
    EXPECT_EQ(p.GetDefine("GREETING"), p.GetDefine("greeting"));
    EXPECT_EQ(p.GetDefine("nothing"), nullptr);
}

// ---------------------------------------------------------------------------------------
// The font descriptor commands.

#include "graphics/DDImage.h"
#include "graphics/FontData.h"

namespace {

// Runs descriptor text through a FontData, collecting the messages it reports (without
// the header and the command line part), with layer images made in memory.
class DescriptorRun {
public:
    FontData data;
    std::vector<std::string> messages;
    std::vector<std::string> imagePaths;

    // Installs the services of this run in place of the current ones and keeps the earlier
    // pointer. The header ends with a line break because ShowFatalError cuts the message there,
    // and sourcePath supplies the folder against which relative image names are resolved.
    DescriptorRun()
    {
        m_prevServices = SetGraphicsServices(&m_services);
        data.errorHeader = "Font Descriptor Error in test.txt\r\n";
        data.sourcePath = "fonts\\LANG0\\test.txt";
    }
    // Puts the earlier services back before the members are destroyed, so the global pointer does
    // not outlive m_services. Two runs alive in one test work because locals are destroyed in
    // reverse order, each restoring what it found.
    ~DescriptorRun()
    {
        SetGraphicsServices(m_prevServices);
    }
    bool Run(const std::string& text) { return data.ParseBytes(text); }
    // Looks the name up without adding it and returns null when there is no such layer. Pass the
    // name in upper case: a layer created as Main is found as "MAIN".
    GlyphLayer* Layer(const std::string& name)
    {
        auto it = data.layerIndex.find(name);
        return it == data.layerIndex.end() ? nullptr : it->second;
    }

private:
    // Messages without the header and the command line part; layer images made in memory.
    struct Services : GraphicsServices {
        explicit Services(DescriptorRun& r) : run(r) {}
        void ShowFatalError(AppBase*, const std::string& m) override
        {
            // Takes what follows the first line break, so the header must contain no earlier one,
            // and then cuts at " on Line ". If that part is absent, find returns npos and the
            // whole rest is kept.
            std::string s = m.substr(m.find("\r\n") + 2);
            run.messages.push_back(s.substr(0, s.find(" on Line ")));
        }
        void LoadFontImage(AppBase*, const std::string& path, SharedImageHandle& h) override
        {
            run.imagePaths.push_back(path);
            // A path containing "missing" leaves the handle without an image, which is how a test
            // brings about "Failed to Load Image".
            if (path.find("missing") != std::string::npos)
                return;
            auto* img = new DDImage(nullptr);
            // The size matters to the rectangle tests: images are 16 wide and 8 high, so (15 0 1
            // 8) just fits, while (8 0 9 8) reaches 17 and (0 1 16 8) reaches 9.
            img->Allocate(16, 8);
            img->GetPixels();
            // Nothing in this class deletes the image, so the handle is marked as its owner before
            // it receives the pointer.
            h.ownsUnshared = true;
            h.SetUnsharedImage(img);
        }
        DescriptorRun& run;
    };
    Services m_services{*this};
    GraphicsServices* m_prevServices = nullptr;
};

} // namespace

// Messages are compared letter for letter and in order. Some failures give two: an unknown layer
// reports "Undefined Layer", and then the command that needed it reports its parameter as invalid.
// In the last span case the third span would start at 4000000000, past the int range.
TEST(FontDescriptor, EveryErrorHasItsMessage)
{
    const std::string layer = "CreateLayer L;";
    const std::string imaged = "CreateLayer L;LayerSetImage L 'glyphs.png';";
    struct Case {
        std::string text;
        Strings messages;
    } cases[] = {
        {"Bogus 1", {"Unknown Command"}},
        {"CreateLayer", {"Invalid Number of Parameters"}},
        {layer + "LayerSetAscent L 1 2", {"Invalid Number of Parameters"}},
        {layer + "createlayer l", {"Layer Already Exists"}},
        {layer + "CreateLayerFrom L L", {"Layer Already Exists"}},
        {"LayerSetAscent Nope 3", {"Undefined Layer", "Invalid Paramater Type"}},
        {"CreateLayerFrom X Nope", {"Undefined Layer", "Invalid Paramater Type"}},
        {layer + "LayerSetDrawMode L 2", {"Invalid Paramater Type"}},
        {layer + "LayerSetAscent L x", {"Invalid Paramater Type"}},
        {layer + "LayerSetAscent (L) 1", {"Invalid Paramater Type"}},
        {layer + "LayerSetOffset L (1 2 3)", {"Invalid Paramater Type"}},
        {layer + "LayerSetColorMult L (1 1 1)", {"Invalid Paramater Type"}},
        {layer + "LayerSetColorAdd L 0xZZ", {"Invalid Paramater Type"}},
        {layer + "LayerSetCharWidths L ('a' 'b') (1)", {"List Size Mismatch"}},
        {layer + "LayerSetCharWidths L (a) (1)", {"Unable to Dereference \"a\"", "Invalid Paramater Type"}},
        {"LayerSetCharWidths Nope ('a') (1 2)", {"Undefined Layer", "Invalid Paramater Type"}},
        {layer + "LayerSetCharOrders L ('ab') (1)", {"Invalid Paramater Type"}},
        {layer + "LayerSetCharOffsets L ('a') ((1 2 3))", {"Invalid Paramater Type"}},
        {layer + "LayerSetKerningPairs L ('a') (1)", {"Invalid Paramater Type"}},
        {layer + "LayerSetImageMap L ('a') ((0 0 1 1))", {"Layer image not set"}},
        {layer + "LayerSetImage L 'missing.png'", {"Failed to Load Image"}},
        {imaged + "LayerSetImageMap L ('a') ((8 0 9 8))", {"Image rectangle out of bounds"}},
        {imaged + "LayerSetImageMap L ('a') ((0 1 16 8))", {"Image rectangle out of bounds"}},
        {imaged + "LayerSetImageMap L ('a') ((-1 0 2 2))", {"Image rectangle out of bounds"}},
        {imaged + "LayerSetImageMap L ('a') ((4 0 -2 2))", {"Image rectangle out of bounds"}},
        {imaged + "LayerSetImageMap L ('a') ((0 0 1))", {"Invalid Paramater Type"}},
        {imaged + "LayerSetImageMap L ('U+4E00') ((0 0 1))", {"Invalid Paramater Type"}},
        {"Define 1abc 3", {"Invalid Paramater Type"}},
        {"Define (x) 3", {"Invalid Paramater Type"}},
        {"Define X (a)", {"Unable to Dereference \"a\""}},
        {"SetDefaultPointSize 1.5", {"Invalid Paramater Type"}},
        {"SetCharMap ('a' 'b') ('x')", {"List Size Mismatch"}},
        {"CreateHorzSpanRectList R (1 2 3) (4)", {"Invalid Paramater Type"}},
        {"CreateHorzSpanRectList R (0 0 1 1) (2000000000 2000000000 2000000000)", {"Invalid Paramater Type"}},
        {"(x) y", {"Missing Command"}},
    };
    for (const Case& c : cases) {
        DescriptorRun run;
        // The added command would set the ascent to 77 if parsing went on after the failure. Cases
        // that create no layer L skip the check below, as there is nothing to look at.
        EXPECT_FALSE(run.Run(c.text + ";LayerSetAscent L 77")) << c.text;
        EXPECT_EQ(run.messages, c.messages) << c.text;
        if (GlyphLayer* l = run.Layer("L")) {
            EXPECT_NE(l->ascent, 77) << c.text; // the parse stopped at the failure
        }
    }
}

TEST(FontDescriptor, AcceptedCommandsFillTheLayers)
{
    DescriptorRun run;
    // Layer and command names are written in mixed case on purpose. The second rectangle carries a
    // fifth value, 99, which is accepted and has no effect on the stored rectangle. Order counts
    // too: CreateLayerFrom comes after the settings it is expected to copy.
    ASSERT_TRUE(run.Run(R"(
        createlayer Main; SETDEFAULTPOINTSIZE 14;
        LayerSetImage main 'img/glyphs.png';
        LayerSetImageMap MAIN ('a' 'U+4E00' '0x0041') ((0 0 5 8) (5 0 11 8 99) (15 0 1 8));
        LayerSetCharWidths Main ('a' 'U+4E8C') (6 12);
        LayerSetCharOffsets Main ('a') ((1 -2));
        LayerSetCharOrders Main ('a') (3);
        LayerSetKerningPairs Main ('aV' 'ab') (-300 5);
        LayerSetColorMult Main 0x00FF0000; LayerSetColorAdd Main (1 0.5 0 1);
        LayerSetDrawMode Main 1; LayerSetOffset Main (2 -3); LayerSetSpacing Main 4;
        LayerPointRange Main 10 -1; LayerSetPointSize Main 12; LayerSetHeight Main 9;
        LayerSetAscent Main 7; LayerSetAscentPadding Main 2; LayerSetLineSpacingOffset Main -1;
        LayerSetBaseOrder Main -5;
        LayerRequireTags Main ('bold' 'Big'); LayerExcludeTags Main ('thin');
        CreateLayerFrom Copy Main;
        SetCharMap ('x' 'y') ('a' 'a');
    )")) << run.messages.at(0);
    // The relative name is joined to the folder of sourcePath and its slash becomes a backslash.
    // The single entry also shows that copying the layer loaded no second image.
    ASSERT_EQ(run.imagePaths, (Strings{"fonts\\LANG0\\img\\glyphs.png"}));
    GlyphLayer* m = run.Layer("MAIN");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(run.data.defaultPointSize, 14);
    EXPECT_EQ(m->glyphs['a'].imageRect, Rect(0, 0, 5, 8));
    EXPECT_EQ(m->glyphs['A'].imageRect, Rect(15, 0, 1, 8)); // four characters: code 0x41
    ASSERT_NE(m->pages[0x4E], nullptr);                      // page 78
    EXPECT_EQ((*m->pages[0x4E])[0x00].imageRect, Rect(5, 0, 11, 8));
    // A 16-bit code is split into a page and a place in it: U+4E8C is entry 0x8C of page 0x4E. Its
    // width can be set although the image map gave it no rectangle.
    EXPECT_EQ((*m->pages[0x4E])[0x8C].width, 12);
    EXPECT_EQ(m->glyphs['a'].width, 6);
    EXPECT_EQ(m->glyphs['a'].offsetX, 1);
    EXPECT_EQ(m->glyphs['a'].offsetY, -2);
    EXPECT_EQ(m->glyphs['a'].order, 3);
    // The first character of the pair owns the table and the second is the index. Keeping the low
    // 8 bits of -300 gives -300 + 256 = -44.
    EXPECT_EQ(m->glyphs['a'].kerning[static_cast<unsigned char>('V')], int8_t(-44)); // -300 truncated to 8 bits
    EXPECT_EQ(m->glyphs['a'].kerning[static_cast<unsigned char>('b')], 5);
    EXPECT_EQ(m->defaultHeight, 8); // computed before the offsets were set
    EXPECT_EQ(m->colorMult, Color(255, 0, 0, 255));
    // List channels are multiplied by 255 and cut to whole numbers, so 0.5 gives 127.5 and then
    // 127.
    EXPECT_EQ(m->colorAdd, Color(255, 127, 0, 255));
    EXPECT_EQ(m->drawMode, 1);
    EXPECT_EQ(m->offsetX, 2);
    EXPECT_EQ(m->offsetY, -3);
    EXPECT_EQ(m->spacing, 4);
    EXPECT_EQ(m->minPointSize, 10);
    EXPECT_EQ(m->maxPointSize, -1);
    EXPECT_EQ(m->pointSize, 12);
    EXPECT_EQ(m->height, 9);
    EXPECT_EQ(m->ascent, 7);
    EXPECT_EQ(m->ascentPadding, 2);
    EXPECT_EQ(m->lineSpacingOffset, -1);
    EXPECT_EQ(m->baseOrder, -5);
    // Tags are stored in upper case, whatever case the descriptor used.
    EXPECT_EQ(m->requiredTags, (Strings{"BOLD", "BIG"}));
    EXPECT_EQ(m->excludedTags, (Strings{"THIN"}));
    EXPECT_EQ(run.data.charMap[static_cast<unsigned char>('x')], 'a');
    // A character that SetCharMap did not name maps to itself.
    EXPECT_EQ(run.data.charMap[static_cast<unsigned char>('z')], 'z');

    GlyphLayer* c = run.Layer("COPY");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->glyphs['a'].kerning[static_cast<unsigned char>('V')], int8_t(-44));
    EXPECT_EQ(c->baseOrder, -5);
    EXPECT_EQ(c->requiredTags, m->requiredTags);
    EXPECT_EQ(c->GetImage(), m->GetImage()); // referred to, not copied
    EXPECT_EQ(c->pages[0x4E], nullptr);      // 16-bit pages are not copied
    ASSERT_EQ(run.data.layers.size(), 2u);
    // layerIndex points to the same objects that layers owns, and the layers stand in the order of
    // their creation.
    EXPECT_EQ(run.data.layers[0].get(), m);
}

TEST(FontDescriptor, DefinesAndSpanLists)
{
    DescriptorRun run;
    // For Spans the list gives x 4, y 7 and height 12, and each width moves the next start: 4, 4 +
    // 10 = 14, 14 + 20 = 34. The third value, 99, is not used, since the widths come from the
    // second list.
    ASSERT_TRUE(run.Run(R"(
        Define A 'x'; Define B a; Define A A;
        Define Chars ('p' b 7);
        CreateHorzSpanRectList Spans (4 7 99 12) (10 20 5);
        CreateHorzSpanRectList Big (0 0 1 1) (2000000000 2000000000);
    )")) << run.messages.at(0);
    // Dereferences the result of GetDefine directly, so it may be called only with names the text
    // above has defined.
    auto text = [&](const char* n) { return DescParser::ElementAsDisplayText(*run.data.GetDefine(n)); };
    EXPECT_EQ(text("B"), "'x'");  // a copy of the define it named
    EXPECT_EQ(text("a"), "A");    // the old A was deleted before its name was looked up
    EXPECT_EQ(text("chars"), "(p, 'x', 7)"); // quotes stripped, defines copied in
    EXPECT_EQ(text("SPANS"), "((4, 7, 10, 12), (14, 7, 20, 12), (34, 7, 5, 12))");
    // The end of the last span is never needed, so it may lie past the integer range.
    EXPECT_EQ(text("BIG"), "((0, 0, 2000000000, 1), (2000000000, 0, 2000000000, 1))");
}

TEST(FontDescriptor, ColoursReadFromWordsAndLists)
{
    // A number is read as four bytes with alpha on top, then red, green and blue: 0x01020304 gives
    // red 2, green 3, blue 4 and alpha 1. A top byte of 0 counts as 255, so plain 255 is opaque
    // blue. In a list, a written alpha of 0 stays 0.
    struct Case {
        const char* value;
        Color colour;
    } cases[] = {
        {"0x00FF0000", Color(255, 0, 0, 255)},  // top byte 0 is opaque
        {"0x80FF0000", Color(255, 0, 0, 128)},
        {"0x01020304", Color(2, 3, 4, 1)},
        {"(1 0.5 0 1)", Color(255, 127, 0, 255)},
        {"(2 -1 0 0)", Color(510, -255, 0, 0)}, // not clamped
        {"255", Color(0, 0, 255, 255)},
    };
    for (const Case& c : cases) {
        DescriptorRun run;
        ASSERT_TRUE(run.Run(std::string("CreateLayer L; LayerSetColorMult L ") + c.value)) << c.value;
        EXPECT_EQ(run.Layer("L")->colorMult, c.colour) << c.value;
    }
    // Past the int range a channel takes its end.
    const std::string huge = "1" + std::string(130, '0');
    DescriptorRun run;
    ASSERT_TRUE(run.Run("CreateLayer L; LayerSetColorMult L (" + huge + " -" + huge + " 0 0)"));
    EXPECT_EQ(run.Layer("L")->colorMult, Color(2147483647, -2147483647 - 1, 0, 0));
}

TEST(FontDescriptor, FailedEntriesDoNotStopTheOthers)
{
    DescriptorRun run;
    // 'bc' is not a single character, so its entry fails and the command returns false with one
    // message, but the entries before and after it are still stored.
    EXPECT_FALSE(run.Run("SetCharMap ('a' 'bc' 'd') ('x' 'y' 'z')"));
    EXPECT_EQ(run.messages, (Strings{"Invalid Paramater Type"}));
    EXPECT_EQ(run.data.charMap[static_cast<unsigned char>('a')], 'x');
    EXPECT_EQ(run.data.charMap[static_cast<unsigned char>('d')], 'z');
    DescriptorRun sizes;
    // The lengths are compared before anything is stored, so here, unlike with a bad entry, even
    // the first pair has no effect.
    EXPECT_FALSE(sizes.Run("CreateLayer L; LayerSetCharWidths L ('a' 'b') (1 2 3)"));
    EXPECT_EQ(sizes.Layer("L")->glyphs['a'].width, 0); // a size mismatch stores nothing
}

TEST(DescReader, ParseFileTakesDataNamesAndAbsolutePathsUnderTheBaseFolder)
{
    gvtest::TempDir dir;
    // Written before the index is built, so that the index can take it in.
    gvtest::WriteFile(dir / "fonts" / "one.txt", "Define A 1;");
    BuildFileIndex(dir.Path().string());
    // The base folder is read back from the index, not taken from the temporary folder. The paths
    // below are appended to it directly, so it has to end with a separator.
    const std::string base = GetFileIndexBaseFolder();
    ASSERT_FALSE(base.empty());
    for (const std::string& path : {std::string("fonts\\one.txt"), std::string("FONTS\\ONE.TXT"), base + "fonts/one.txt",
                                    base + "fonts\\one.txt"}) {
        Recorder r;
        EXPECT_TRUE(r.ParseFile(path)) << path;
        // Recorder does not carry out Define; it records it like any other command, which is
        // enough to show that the file was found and read.
        EXPECT_EQ(r.Texts(), Strings{"(Define, A, 1)"}) << path;
    }
    Recorder missing;
    EXPECT_FALSE(missing.ParseFile(base + "fonts/two.txt"));
    EXPECT_TRUE(missing.commands.empty());
}
