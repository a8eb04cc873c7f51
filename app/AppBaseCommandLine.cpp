// The command line of the application object: the grammar and the framework's switches.
#include "app/AppBase.h"

#include "base/Utils.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <utility>
#include <vector>

namespace Fw {

namespace {

std::string& ProcessCommandLineOverride()
{
    static std::string text;
    return text;
}
bool gHasCommandLineOverride = false;

// The process command line as one text, the way the system hands it to a program: the
// program name in quotes, then the arguments separated by blanks, each argument that
// holds a blank in quotes.
std::string ReadProcessCommandLine()
{
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string text;
    size_t start = 0;
    bool first = true;
    while (start < raw.size()) {
        size_t end = raw.find('\0', start);
        if (end == std::string::npos)
            end = raw.size();
        const std::string arg = raw.substr(start, end - start);
        if (first) {
            text = "\"" + arg + "\"";
            first = false;
        } else {
            text += ' ';
            text += arg.find_first_of(" \t") != std::string::npos ? "\"" + arg + "\"" : arg;
        }
        start = end + 1;
    }
    return text;
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

} // namespace

void SetProcessCommandLine(const std::string& text)
{
    ProcessCommandLineOverride() = text;
    gHasCommandLineOverride = true;
}

bool AppBase::IsAbsolutePath(const std::string& path)
{
    if (!path.empty() && path[0] == '/')
        return true;
    return path.size() >= 2 && (path[1] == ':' || (path.size() >= 3 && path[2] == '\\'));
}

namespace {

// The text after the program's name ("" when there is none).
std::string ArgumentsText()
{
    const std::string line = gHasCommandLineOverride ? ProcessCommandLineOverride() : ReadProcessCommandLine();
    size_t nameEnd = 0;
    if (!line.empty() && line[0] == '"') {
        nameEnd = line.find('"', 1);
        if (nameEnd == std::string::npos)
            return std::string();
    }
    const size_t blank = line.find_first_of(" \t", nameEnd);
    return blank == std::string::npos ? std::string() : line.substr(blank + 1);
}

// The parameters of the text as (name, value), in order: the grammar alone, no effect.
std::vector<std::pair<std::string, std::string>> SplitParameters(const std::string& text)
{
    std::vector<std::pair<std::string, std::string>> params;
    std::string name;
    std::string value;
    bool inQuotes = false;
    bool afterEquals = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        bool ends = false;
        if (c == '"') {
            inQuotes = !inQuotes;
            ends = !inQuotes;
        } else if (IsBlank(c) && !inQuotes) {
            ends = true;
        } else if (c == '=') {
            afterEquals = true; // a further "=" is dropped
        } else if (afterEquals) {
            value += c;
        } else {
            name += c;
        }
        if ((ends || i + 1 == text.size()) && !name.empty()) {
            params.emplace_back(name, value);
            name.clear();
            value.clear();
            afterEquals = false;
        }
    }
    return params;
}

} // namespace

void AppBase::ParseCommandLine()
{
    commandLineParsed = true;
    const std::string text = ArgumentsText();
    if (!text.empty())
        ParseCommandLineText(text);
}

void AppBase::ParseCommandLineText(const std::string& text)
{
    // Copies: the handler may end the process or be overridden to keep them.
    for (const auto& [name, value] : SplitParameters(text))
        HandleCommandLineParam(name, value);
}

bool AppBase::ScreenSaverAsked() const
{
    if (commandLineParsed)
        return screenSaverMode;
    for (const auto& param : SplitParameters(ArgumentsText()))
        if (param.first == "-screensaver")
            return true;
    return false;
}

void AppBase::HandleCommandLineParam(const std::string& name, const std::string& value)
{
    // Numbered recordings are found where they are written: relative names live in the
    // per-user data folder.
    const std::string demoFolder = IsAbsolutePath(demoPrefix) ? std::string() : GetAppDataFolder();
    if (name == "-play") {
        playingDemo = true;
        recordingDemo = false;
    } else if (name == "-recnum") {
        int n = 0;
        if (!ParseInteger(value, n) || n <= 0)
            n = 5;
        const int k = FindLatestDemoNumber(demoFolder + demoPrefix, n, true) + 1;
        demoFileName = demoFolder + demoPrefix + std::to_string(k) + ".dmo";
        recordingDemo = true;
        playingDemo = false;
    } else if (name == "-playnum") {
        int n = 0;
        if (!ParseInteger(value, n))
            n = 0;
        const int m = n - 1 < 0 ? 0 : n - 1;
        const int number = FindLatestDemoNumber(demoFolder + demoPrefix, m, false) - m;
        demoFileName = demoFolder + demoPrefix + std::to_string(number) + ".dmo";
        playingDemo = true;
        recordingDemo = false;
    } else if (name == "-record") {
        recordingDemo = true;
        playingDemo = false;
    } else if (name == "-demofile") {
        demoFileName = IsAbsolutePath(value) ? value : GetAppDataFolder() + value;
    } else if (name == "-crash") {
        // Accepted; it asks for nothing in this program.
    } else if (name == "-screensaver") {
        screenSaverMode = true;
    } else if (name == "-changedir") {
        startFolder = value;
    } else if (name == "-editor") {
        // Read by the program entry.
    } else if (name == "-4:3") {
        switch4x3 = true;
    } else if (name == "-16:9") {
        switch16x9 = true;
    } else if (name == "-16:10") {
        switch16x10 = true;
    } else if (name.find("-screen") != std::string::npos) {
        // Read by the program entry.
    } else {
        ShowFatalError(GetLocalizedText("INVALID_COMMANDLINE_PARAM", "Invalid command line parameter: ") + name);
        ExitWithDisplayRestore(0);
    }
}

int AppBase::FindLatestDemoNumber(const std::string& prefix, int keep, bool deleteOldest)
{
    namespace fs = std::filesystem;
    const size_t slash = prefix.find_last_of("/\\");
    const std::string folder = slash == std::string::npos ? std::string(".") : prefix.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? prefix : prefix.substr(slash + 1);

    std::map<int, fs::path> numbers; // by number, with the name found on disk
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string file = it->path().filename().string();
        if (file.size() <= base.size() + 4)
            continue;
        if (CompareNoCase(file.substr(0, base.size()).c_str(), base.c_str()) != 0)
            continue;
        if (CompareNoCase(file.substr(file.size() - 4).c_str(), ".dmo") != 0)
            continue;
        const std::string digits = file.substr(base.size(), file.size() - base.size() - 4);
        if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos)
            continue;
        numbers.emplace(std::stoi(digits), it->path());
    }
    if (numbers.empty())
        return 0;
    if (deleteOldest && int(numbers.size()) >= keep) {
        fs::remove(numbers.begin()->second, ec);
    }
    return numbers.rbegin()->first;
}

} // namespace Fw
