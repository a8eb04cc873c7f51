// The option reader the programs share.
#include "base/Options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Keeps the parser's result beside what the two handlers stored, so one case can check both.
struct Parsed {
    Fw::TParsedArgs args;
    std::string name;
    bool flag = false;
};

// Takes the arguments by value because it adds to them. The handlers write into p by reference,
// which holds because ParseOptions runs them before p is returned and the table goes away.
Parsed Parse(std::vector<const char*> args)
{
    Parsed p;
    Fw::TOptionTable t;
    t.program = "prog";
    t.synopsis = "prog [OPTION...] FILE";
    // The second field names the value and shows up in the error "--name needs a value (N)". A
    // nullptr there makes a plain flag, so "--flag=1" is refused.
    t.options = {{"--name", "N", "a name",
                  [&p](const std::string& v) -> std::string {
                      // A non-empty string from a handler refuses the value and becomes the error
                      // text as it stands; an empty one accepts it.
                      if (v == "bad")
                          return "--name refuses bad";
                      p.name = v;
                      return {};
                  }},
                 {"--flag", nullptr, "a flag", [&p](const std::string&) -> std::string {
                      p.flag = true;
                      return {};
                  }}};
    // Stands in for argv[0], which the parser skips: "prog" never turns up among the expected
    // operands.
    args.insert(args.begin(), "prog");
    p.args = Fw::ParseOptions(t, int(args.size()), args.data());
    return p;
}

TEST(Options, ValuesFlagsAndOperands)
{
    using Action = Fw::TParsedArgs::Action;
    struct Case {
        std::vector<const char*> args;
        Action action;
        const char* name;
        bool flag;
        std::vector<std::string> operands;
        const char* error;
    };
    // "--name=y=z" splits at its first "=", giving the value "y=z". Reading goes on after a help
    // or version request: "-h --bogus" is still an error, while in "--version -h" the first
    // request stands.
    const Case cases[] = {
        {{"a", "--name", "x", "-b"}, Action::Run, "x", false, {"a", "-b"}, ""},
        {{"--name=y=z", "--flag", "--", "-"}, Action::Run, "y=z", true, {"-"}, ""},
        // "--" ends the options: help, an unknown option, a second "--" and "" are operands.
        {{"--", "--help", "-h", "--bogus", "--", ""}, Action::Run, "", false, {"--help", "-h", "--bogus", "--", ""}, ""},
        {{"--name", "x", "--", "--name", "y"}, Action::Run, "x", false, {"--name", "y"}, ""},
        {{"--name", "--"}, Action::Run, "--", false, {}, ""}, // a value is never the end of the options
        {{"--name", "--flag"}, Action::Run, "--flag", false, {}, ""}, // a value may start with dashes
        {{"-h", "--bogus"}, Action::UsageError, "", false, {}, "unknown option --bogus"},
        {{"--version", "-h"}, Action::Version, "", false, {}, ""},
        {{"x", "-h", "--help"}, Action::Help, "", false, {"x"}, ""},
        {{"--name"}, Action::UsageError, "", false, {}, "--name needs a value (N)"},
        {{"--name", "bad"}, Action::UsageError, "", false, {}, "--name refuses bad"},
        {{"--flag=1"}, Action::UsageError, "", false, {}, "--flag takes no value"},
        {{"--version=2"}, Action::UsageError, "", false, {}, "--version takes no value"},
        {{"-help"}, Action::Run, "", false, {"-help"}, ""}, // one dash: the program's to read
    };
    for (const Case& c : cases) {
        const Parsed p = Parse(c.args);
        std::string line;
        for (const char* a : c.args)
            line += std::string(a) + " ";
        EXPECT_EQ(p.args.action, c.action) << line;
        EXPECT_EQ(p.args.error, c.error) << line;
        // After a usage error only the action and the message count; the row's name, flag and
        // operands are left unchecked.
        if (c.action == Action::UsageError)
            continue;
        EXPECT_EQ(p.name, c.name) << line;
        EXPECT_EQ(p.flag, c.flag) << line;
        EXPECT_EQ(p.args.operands, c.operands) << line;
    }
}

// Fills the parsed results by hand, so the replies are tested without ParseOptions. Help goes to
// out with code 0, a usage error to err with code 2.
TEST(Options, RepliesGoToTheRightStreamWithTheRightCode)
{
    Fw::TOptionTable t;
    t.program = "prog";
    t.synopsis = "prog FILE";
    t.about = "Does a thing.";
    // No argument is parsed here, so the option needs no handler.
    t.options = {{"--name", "N", "a name", nullptr}};
    t.notes = "Notes.\n";
    Fw::TParsedArgs help;
    help.action = Fw::TParsedArgs::Action::Help;
    const Fw::TOptionReply h = Fw::OptionReply(t, help);
    EXPECT_EQ(h.code, 0);
    EXPECT_EQ(h.err, "");
    EXPECT_EQ(h.out, "Usage: prog FILE\nDoes a thing.\n\nOptions:\n"
                     "  --name N                a name\n"
                     "  --help, -h              print this help and end\n"
                     "  --version               print the version and end\n"
                     "\nNotes.\n");
    Fw::TParsedArgs version;
    version.action = Fw::TParsedArgs::Action::Version;
    // rfind from position 0 can match only at the start. The version after "prog " stays open, so
    // a new one doesn't break the test.
    EXPECT_EQ(Fw::OptionReply(t, version).out.rfind("prog ", 0), 0u);
    const Fw::TOptionReply e = Fw::UsageError(t, "no FILE");
    EXPECT_EQ(e.code, 2);
    EXPECT_EQ(e.out, "");
    // One line: the reason stays on a terminal's screen, the usage is a --help away.
    EXPECT_EQ(e.err, "prog: no FILE (see --help)\n");
    // A result with no action set gives -1, which a caller can tell from the exit codes 0 and 2.
    EXPECT_EQ(Fw::OptionReply(t, Fw::TParsedArgs{}).code, -1);
}

} // namespace
