/*
 * Checks a command line against a table of options and turns the outcome into text and an exit
 * code. ParseOptions walks the arguments once, runs each option's callback as it meets it,
 * collects the operands and stops at the first error. OptionReply takes that result and builds the
 * help, version or error text, or a code of -1 when the program should go on and run. PrintReply
 * writes the texts and hands the code back.
 */
#include "base/Options.h"

#include <algorithm>
#include <cstdio>

#ifndef GV_PRODUCT_VERSION
#define GV_PRODUCT_VERSION ""
#endif

namespace Fw {

namespace {

// The first entry wins if a name occurs twice. The pointer leads into the table and is valid only
// as long as the table is.
const TOption* FindOption(const TOptionTable& table, const std::string& name)
{
    for (const TOption& o : table.options)
        if (name == o.name)
            return &o;
    return nullptr;
}

} // namespace

// Options before an error have already been applied when it is found; nothing is undone.
TParsedArgs ParseOptions(const TOptionTable& table, int argc, const char* const* argv)
{
    TParsedArgs parsed;
    // An error replaces an earlier request: "--help --bogus" ends as a usage error.
    const auto fail = [&parsed](std::string why) {
        parsed.action = TParsedArgs::Action::UsageError;
        parsed.error = std::move(why);
        return parsed;
    };
    // The first request wins, so "--version --help" prints the version. Parsing goes on
    // afterwards, and later options are still applied and checked.
    const auto ask = [&parsed](TParsedArgs::Action action) {
        if (parsed.action == TParsedArgs::Action::Run)
            parsed.action = action;
    };
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i] ? argv[i] : "";
        // "--" ends the options: what follows is an operand, whatever it looks like.
        if (arg == "--") {
            for (++i; i < argc; ++i)
                parsed.operands.push_back(argv[i] ? argv[i] : "");
            break;
        }
        if (arg == "-h") {
            ask(TParsedArgs::Action::Help);
            continue;
        }
        // One-dash words are the program's own to read.
        if (arg.size() < 3 || arg.compare(0, 2, "--") != 0) {
            parsed.operands.push_back(std::move(arg));
            continue;
        }
        bool hasInline = false;
        std::string value;
        // Split at the first equals sign: "--a=b=c" gives "--a" and "b=c". In "--a=" the empty
        // value counts as given, so the next word is not taken.
        if (const size_t eq = arg.find('='); eq != std::string::npos) {
            hasInline = true;
            value = arg.substr(eq + 1);
            arg.resize(eq);
        }
        if (arg == "--help" || arg == "--version") {
            if (hasInline)
                return fail(arg + " takes no value");
            ask(arg == "--help" ? TParsedArgs::Action::Help : TParsedArgs::Action::Version);
            continue;
        }
        const TOption* option = FindOption(table, arg);
        if (!option)
            return fail("unknown option " + arg);
        if (!option->value) {
            if (hasInline)
                return fail(arg + " takes no value");
        } else if (!hasInline) {
            // The next word is taken as the value whatever it looks like, even if it begins with
            // two dashes.
            if (i + 1 >= argc || !argv[i + 1])
                return fail(arg + " needs a value (" + option->value + ")");
            value = argv[++i];
        }
        // An option without a value gets an empty string. The callback reports a refusal by
        // returning its reason.
        if (option->apply)
            if (std::string why = option->apply(value); !why.empty())
                return fail(why);
    }
    return parsed;
}

std::string UsageLine(const std::string& left, const std::string& help)
{
    std::string line = "  " + left;
    // Help starts at column 26, or two spaces after a longer name: 10 characters are padded from
    // 12 to 26, while 30 give 34.
    line.resize(std::max<size_t>(line.size() + 2, 26), ' ');
    return line + help + "\n";
}

std::string OptionUsage(const TOptionTable& table)
{
    std::string out = "Usage: " + table.synopsis + "\n";
    if (!table.about.empty())
        out += table.about + "\n";
    out += "\nOptions:\n";
    for (const TOption& o : table.options)
        out += UsageLine(std::string(o.name) + (o.value ? std::string(" ") + o.value : std::string()), o.help);
    out += UsageLine("--help, -h", "print this help and end");
    out += UsageLine("--version", "print the version and end");
    if (!table.notes.empty())
        out += "\n" + table.notes;
    return out;
}

std::string OptionVersion(const TOptionTable& table)
{
    const std::string version = GV_PRODUCT_VERSION;
    return version.empty() ? table.program : table.program + " " + version;
}

std::string UsageErrorLine(const std::string& program, const std::string& why)
{
    return program + ": " + why + " (see --help)\n";
}

TOptionReply UsageError(const TOptionTable& table, const std::string& why)
{
    // One line: the whole usage after it would scroll the reason off a terminal.
    return {2, std::string(), UsageErrorLine(table.program, why)};
}

TOptionReply OptionReply(const TOptionTable& table, const TParsedArgs& parsed)
{
    switch (parsed.action) {
    case TParsedArgs::Action::Help:
        return {0, OptionUsage(table), std::string()};
    case TParsedArgs::Action::Version:
        return {0, OptionVersion(table) + "\n", std::string()};
    case TParsedArgs::Action::UsageError:
        return UsageError(table, parsed.error);
    case TParsedArgs::Action::Run:
        break;
    }
    // No real exit code: -1 tells the caller to carry on, with nothing to print.
    return {-1, std::string(), std::string()};
}

int PrintReply(const TOptionReply& reply)
{
    std::fputs(reply.out.c_str(), stdout);
    std::fputs(reply.err.c_str(), stderr);
    std::fflush(stdout);
    return reply.code;
}

} // namespace Fw
