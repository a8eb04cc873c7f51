// The descriptor language: command reading, element splitting, quoting, defines and
// conversions, through a handler that records what it is given.
#include "graphics/DescParser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Fw;

namespace {

class Recorder : public DescParser {
public:
    struct Command {
        int line;
        std::string text;
    };
    std::vector<Command> commands;
    std::vector<std::string> errors;
    int errorLine = -1;
    std::string failOn; // a command name that makes the handler fail

    bool Error(const std::string& message) override
    {
        errors.push_back(message);
        errorLine = commandLine;
        return DescParser::Error(message);
    }
    bool HandleCommand(ListDataElement& command) override
    {
        commands.push_back({commandLine, ElementAsDisplayText(command)});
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
    EXPECT_TRUE(p.ExpandList(static_cast<ListDataElement&>(*static_cast<ListDataElement&>(*top).children.at(0)), *out));
    return out;
}

} // namespace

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
        Recorder r;
        EXPECT_TRUE(r.ParseBytes(c.input)) << c.input;
        EXPECT_EQ(r.Texts(), c.commands) << c.input;
        EXPECT_TRUE(r.errors.empty()) << c.input;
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
        std::string input = std::string(c.input) + ";after";
        EXPECT_FALSE(r.ParseBytes(input)) << c.input;
        ASSERT_EQ(r.errors.size(), 1u) << c.input;
        EXPECT_EQ(r.errors[0], c.message);
        EXPECT_EQ(r.errorText, c.message);
        EXPECT_EQ(r.errorLine, c.line) << c.input;
        for (auto& cmd : r.commands)
            EXPECT_NE(cmd.text, "(after)") << c.input;
    }
    Recorder handlerFails;
    handlerFails.failOn = "stop";
    EXPECT_FALSE(handlerFails.ParseBytes("a;stop;b"));
    EXPECT_EQ(handlerFails.Texts(), (Strings{"(a)", "(stop)"}));
}

TEST(DescReader, UnindentedLinesStartCommandsWhenAsked)
{
    Recorder r;
    r.options = 3;
    ASSERT_TRUE(r.ParseBytes("a 1\n  2\nb 3;c\n"));
    EXPECT_EQ(r.Texts(), (Strings{"(a, 1, 2)", "(b, 3)", "(c)"}));
}

TEST(DescReader, NestingDepthIsBounded)
{
    auto nested = [](int depth) { return "cmd " + std::string(size_t(depth), '(') + "x" + std::string(size_t(depth), ')'); };
    Recorder ok;
    EXPECT_TRUE(ok.ParseBytes(nested(DescParser::kMaxListDepth)));
    Recorder deep;
    EXPECT_FALSE(deep.ParseBytes(nested(DescParser::kMaxListDepth + 1)));
    EXPECT_EQ(deep.errorText, "List Nesting Too Deep");
    Recorder huge; // far beyond what the stack would bear if the splitter recursed freely
    EXPECT_FALSE(huge.ParseBytes(std::string(200000, '(')));
    EXPECT_EQ(huge.errorText, "List Nesting Too Deep");

    // Defines cannot stack lists beyond the bound either.
    Recorder d;
    const size_t depth = DescParser::kMaxListDepth - 2;
    d.SetDefine("L0", ListOf(d, std::string(depth, '(') + std::string(depth, ')')));
    ASSERT_EQ(DescParser::Depth(*d.GetDefine("L0")), int(depth));
    auto wrap = Split(d, "(L0)");
    ListDataElement out;
    EXPECT_TRUE(d.ExpandList(static_cast<ListDataElement&>(*wrap), out));
    auto deeper = Split(d, "((L0))");
    EXPECT_FALSE(d.ExpandList(static_cast<ListDataElement&>(*deeper), out));
    EXPECT_EQ(d.errorText, "List Nesting Too Deep");
}

TEST(DescReader, StripQuotesAndLiterals)
{
    struct Strip {
        const char* in;
        const char* out;
    } strips[] = {
        {"'it''s'", "it's"}, {"''", "'"},      {"'a'''b'", "a''b"}, {"\"abc\"", "abc"},
        {"abc", "abc"},      {"\"it''s\"", "it''s"}, {"'x\"y'", "x\"y"}, {"", ""},
    };
    for (const Strip& s : strips)
        EXPECT_EQ(DescParser::StripQuotes(s.in), s.out) << s.in;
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
    p.SetDefine("greeting", std::make_unique<SingleDataElement>("'hello'"));
    p.SetDefine("Pair", ListOf(p, "('a' 'b')"));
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
    ASSERT_EQ(p.errors.size(), 1u);
    EXPECT_EQ(p.errors[0], "Unable to Dereference \"x\"");
    EXPECT_FALSE(p.ElementAsIntList(E(6), ints)); // a nested list is no number
    EXPECT_TRUE(ints.empty());
    std::vector<double> reals;
    EXPECT_TRUE(p.ElementAsRealList(E(7), reals));
    EXPECT_EQ(reals, (std::vector<double>{1, 0.5, -0.25}));

    Strings texts;
    EXPECT_TRUE(p.ElementAsTextList(E(1), texts)); // a word naming a list define
    EXPECT_EQ(texts, (Strings{"a", "b"}));
    p.errors.clear();
    EXPECT_FALSE(p.ElementAsTextList(E(8), texts));
    ASSERT_EQ(p.errors.size(), 1u);
    EXPECT_EQ(p.errors[0], "Unable to Dereference \"Missing\""); // as written, not upper-cased
    EXPECT_FALSE(p.ElementAsTextList(E(0), texts)); // a single define is no list
    EXPECT_FALSE(p.ElementAsTextList(E(4), texts)); // the pair define expands to a list child

    ListDataElement list;
    EXPECT_TRUE(p.ElementAsList(E(4), list));
    EXPECT_EQ(DescParser::ElementAsDisplayText(list), "('hello', q's, (a, b))");
    EXPECT_TRUE(p.ElementAsList(E(1), list));
    EXPECT_EQ(DescParser::ElementAsDisplayText(list), "(a, b)");
    EXPECT_FALSE(p.ElementAsList(E(0), list));
    EXPECT_EQ(p.GetDefine("GREETING"), p.GetDefine("greeting"));
    EXPECT_EQ(p.GetDefine("nothing"), nullptr);
}
