#pragma once
// The command-line options of the programs (the game, loctool, contentkit, gv_play), read
// one way: "--name value" or "--name=value", "-h" and "--help" print the usage on stdout and
// end with 0, "--version" prints the version, an unknown "--" name prints one line on
// stderr (the reason, and "see --help") and ends with 2; "--" ends the options, every argument after it is an operand. Every other argument is an operand the program reads itself (the game's
// one-dash switches, a tool's switches, file names).
#include <functional>
#include <string>
#include <vector>

namespace Fw {

struct TOption {
    const char* name;  // "--data"
    const char* value; // the value's name in the usage ("FOLDER"); null: the option takes none
    const char* help;  // one line
    // Takes the value (empty for an option without one); returns why it is refused, or "".
    std::function<std::string(const std::string& value)> apply;
};

struct TOptionTable {
    std::string program;  // "gravenmoor", the first word of every message
    std::string synopsis; // after "Usage: ", one or more lines
    std::string about;    // a line under the synopsis; may be empty
    std::vector<TOption> options;
    std::string notes; // text after the options (switches, environment variables)
};

struct TParsedArgs {
    enum class Action { Run, Help, Version, UsageError };
    Action action = Action::Run;
    std::string error;                 // for UsageError
    std::vector<std::string> operands; // every argument that is not an option, in order
};

// Reads argv[1..argc-1]. The first of --help, -h and --version wins; an option's refusal or an
// unknown option ends the reading with UsageError.
TParsedArgs ParseOptions(const TOptionTable& table, int argc, const char* const* argv);

// The help text: synopsis, about, one line an option (with -h and --version), notes.
std::string OptionUsage(const TOptionTable& table);
// One line of the help: "  " and `left` in a column of 24, then `help`.
std::string UsageLine(const std::string& left, const std::string& help);
// "<program> <version>".
std::string OptionVersion(const TOptionTable& table);

// What the program prints and the exit code with which it ends at once.
struct TOptionReply {
    int code = 0;
    std::string out; // for stdout
    std::string err; // for stderr
};
// The reply to help, version or a usage error; code -1 and no text when the program runs.
TOptionReply OptionReply(const TOptionTable& table, const TParsedArgs& parsed);
// "<program>: <why> (see --help)" and its line end: what a usage error prints.
std::string UsageErrorLine(const std::string& program, const std::string& why);
// A usage error the program finds itself (a wrong operand): its one line on stderr, code 2.
TOptionReply UsageError(const TOptionTable& table, const std::string& why);
// Writes the reply's texts to stdout and stderr and gives its code.
int PrintReply(const TOptionReply& reply);

} // namespace Fw
