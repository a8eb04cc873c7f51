// Developer value tuning: the registry of tuning sites and the re-reading of the sources.
#include "app/ValueTuning.h"

#include "base/Utils.h"
#include "platform/window/WindowCodes.h"
#include "platform/window/WindowSystem.h"

#include <cctype>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>

namespace Fw {

namespace {

// Newest file time accounted for so far. 0 means no check has run yet, and ReparseModValues then
// starts from the executable's own file time.
int64_t gLastCheckTime = 0;

// Records are handed out by reference to their sites and never move or go away.
std::deque<ModValRecord>& Records()
{
    // Appending to a deque leaves references to its elements valid, which a vector would not. It
    // is never deleted, so records can still be read while statics are destroyed at exit.
    static auto* records = new std::deque<ModValRecord>();
    return *records;
}

void ShowModValBox(const std::string& text, const char* caption, uint32_t icon)
{
    platform::WindowSystem::Current().MessageBox(nullptr, text, caption, platform::MB_OK | icon);
}

bool IsLetter(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The text after the '(' of a site, when the characters before it make one: M with a
// non-letter before it, or M and one digit 1 to 9 with a non-letter before the M.
bool IsSiteAt(const std::string& line, size_t paren)
{
    // In "x = M(5)" the parenthesis is at 5, with 'M' at 4 and a space at 3. The length test keeps
    // the index in range and means that an M in the first column is no site.
    if (paren >= 2 && line[paren - 1] == 'M' && !IsLetter(line[paren - 2]))
        return true;
    return paren >= 3 && line[paren - 1] >= '1' && line[paren - 1] <= '9' && line[paren - 2] == 'M' &&
           !IsLetter(line[paren - 3]);
}

// Re-reads one file's sites. Returns false after showing an error.
bool ReparseFile(const std::string& path, ModValFile& file)
{
    std::ifstream in(NativePath(path));
    if (!in) {
        ShowModValBox("ERROR: Unable to open " + path + " for reparsing.", "MODVAL ERROR!", platform::MB_ICONERROR);
        return false;
    }
    // Walks the sites by ordering number in step with the lines and only moves forward, so it
    // relies on line numbers not falling as ordering numbers rise.
    auto tag = file.sites.begin();
    bool inBlockComment = false;
    bool inString = false;
    bool lineCommentContinues = false;
    auto scanError = [&](const char* what, int lineNo) {
        ShowModValBox(FormatString("ERROR in %s on line %d: Error parsing %s", path.c_str(), lineNo, what),
                      "MODVAL ERROR", platform::MB_ICONERROR);
        return false;
    };
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        // A file with CRLF endings leaves a '\r' here, which would hide a trailing backslash from
        // the test below.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const bool endsInBackslash = !line.empty() && line.back() == '\\';
        // A line comment ending in a backslash takes in the whole next line, and goes on further
        // only if that one ends in a backslash too.
        if (lineCommentContinues) {
            lineCommentContinues = endsInBackslash;
            continue;
        }
        bool stringContinues = false;
        size_t i = 0;
        while (i < line.size()) {
            if (inBlockComment) {
                const size_t end = line.find("*/", i);
                if (end == std::string::npos) {
                    i = line.size();
                } else {
                    inBlockComment = false;
                    i = end + 2;
                }
                continue;
            }
            const char c = line[i];
            if (inString) {
                if (c == '\\') {
                    if (i + 1 < line.size()) {
                        i += 2;
                    } else {
                        // A backslash as the last character carries the string over to the next
                        // line.
                        stringContinues = true;
                        ++i;
                    }
                    continue;
                }
                if (c == '"')
                    inString = false;
                ++i;
                continue;
            }
            const char next = i + 1 < line.size() ? line[i + 1] : '\0';
            if (c == '"') {
                inString = true;
            } else if (c == '/' && next == '*') {
                inBlockComment = true;
                i += 2;
                continue;
            } else if (c == '/' && next == '/') {
                lineCommentContinues = endsInBackslash;
                break;
            } else if (c == '(' && IsSiteAt(line, i)) {
                // Passes over registered sites of earlier lines that met no match. If none is
                // registered for this line, the occurrence is left alone.
                while (tag != file.sites.end() && tag->second.line < lineNo)
                    ++tag;
                if (tag != file.sites.end() && tag->second.line == lineNo) {
                    ModValRecord* record = tag->second.record;
                    ++tag;
                    const std::string text = line.substr(i + 1);
                    std::string s;
                    int n = 0;
                    double d = 0.0;
                    bool textOk = false, intOk = false, realOk = false;
                    // The integer parser insists on ')' after the digits, so "2.5)" fails there at
                    // the '.' and only then reaches the double parser.
                    if (!(textOk = ParseModValString(s, text)) && !(intOk = ParseModValInt(text, n)))
                        realOk = ParseModValDouble(d, text);
                    if (!textOk && !intOk && !realOk) {
                        ShowModValBox(FormatString("ERROR in %s on line %d.  Parsing Error.", path.c_str(), lineNo),
                                      "MODVAL ERROR", platform::MB_ICONERROR);
                        return false;
                    }
                    record->intValue = intOk ? n : 0;
                    record->realValue = realOk ? d : 0.0;
                    record->textValue = textOk ? s : std::string();
                    record->valid = true;
                }
            }
            ++i;
        }
        if (inString && !stringContinues)
            return scanError("quotes", lineNo);
    }
    if (inString)
        return scanError("quotes", lineNo);
    if (inBlockComment)
        return scanError("c comment", lineNo);
    if (lineCommentContinues)
        return scanError("c++ comment", lineNo);
    return true;
}

} // namespace

ModValRegistry& GetModValRegistry()
{
    static ModValRegistry registry;
    return registry;
}

std::map<std::string, int>& GetModValConstants()
{
    static std::map<std::string, int> constants;
    return constants;
}

bool SplitModValNumbers(std::string& text, int* n, int* m)
{
    // Scans back over digits and one comma. For "src/a.cpp12,340" it stops behind the 'p' at pos
    // 9, giving n = 12, m = 340 and leaving "src/a.cpp".
    size_t pos = text.size();
    bool commaSeen = false;
    while (pos > 0) {
        const char c = text[pos - 1];
        if (c == ',' && !commaSeen) {
            commaSeen = true;
        } else if (!IsDigit(c)) {
            break;
        }
        --pos;
    }
    // The scan must have moved and must not have reached the start.
    if (pos == text.size() || pos == 0)
        return false;
    int a = 0, b = 0;
    // A tail such as "12" or ",340" yields fewer than two numbers. The text is cut only after this
    // test, so a failure leaves it unchanged.
    if (std::sscanf(text.c_str() + pos, "%d,%d", &a, &b) != 2)
        return false;
    text.resize(pos);
    if (n)
        *n = a;
    if (m)
        *m = b;
    return true;
}

ModValRecord& RegisterModValUse(const std::string& file, int n, int line)
{
    ModValFile& entry = GetModValRegistry()[file];
    entry.used = true;
    ModValSite& site = entry.sites[n];
    site.line = line;
    // A repeated registration updates the line but keeps the record, since references to it are
    // already held.
    if (!site.record) {
        Records().emplace_back();
        site.record = &Records().back();
    }
    return *site.record;
}

ModValRecord* RegisterModValUse(const std::string& tagText)
{
    std::string path = tagText;
    int n = 0, m = 0;
    if (!SplitModValNumbers(path, &n, &m))
        return nullptr;
    return &RegisterModValUse(path, n, m);
}

bool ParseModValInt(const std::string& text, int& value)
{
    value = 0;
    if (!text.empty() && (IsLetter(text[0]) || text[0] == '_')) {
        // The whole identifier is looked up, so "kMax)" searches for "kMax". An unknown name falls
        // through to the number loop, which stops at its first character and fails.
        size_t end = 0;
        while (end < text.size() && (IsLetter(text[end]) || IsDigit(text[end]) || text[end] == '_'))
            ++end;
        const auto& constants = GetModValConstants();
        auto it = constants.find(text.substr(0, end));
        if (it != constants.end()) {
            value = it->second;
            return true;
        }
    }
    size_t i = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (negative)
        ++i;
    bool hex = false;
    // Unsigned, so that too many digits wrap around instead of overflowing a signed int. For
    // "0x1F)" the 'x' at index 1 switches to hex, and the digits give 1, then 1 * 16 + 15 = 31.
    uint32_t v = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (!hex && IsDigit(c)) {
            v = v * 10 + uint32_t(c - '0');
        } else if (hex && std::isxdigit(static_cast<unsigned char>(c))) {
            v = v * 16 + uint32_t(IsDigit(c) ? c - '0' : (std::tolower(static_cast<unsigned char>(c)) - 'a' + 10));
        } else if ((c == 'x' || c == 'X') && i == 1 && v == 0 && !hex) {
            hex = true;
        } else {
            break;
        }
    }
    if (i >= text.size() || text[i] != ')')
        return false;
    // Negating while still unsigned lets "-2147483648)" through without signed overflow.
    value = negative ? int(0u - v) : int(v);
    return true;
}

bool ParseModValDouble(double& value, const std::string& text)
{
    value = 0.0;
    size_t i = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (negative)
        ++i;
    // For "-1.25f)" this adds up 1, 2 * 0.1 and 5 * 0.01, then negates. Exponents are not read:
    // "1e5)" stops at the 'e' and fails.
    double v = 0.0;
    while (i < text.size() && IsDigit(text[i]))
        v = v * 10.0 + (text[i++] - '0');
    if (i < text.size() && text[i] == '.') {
        ++i;
        double scale = 0.1;
        while (i < text.size() && IsDigit(text[i])) {
            v += (text[i++] - '0') * scale;
            scale *= 0.1;
        }
    }
    if (i < text.size() && text[i] == 'f')
        ++i;
    if (i >= text.size() || text[i] != ')')
        return false;
    value = negative ? -v : v;
    return true;
}

bool ParseModValString(std::string& value, const std::string& text)
{
    value.clear();
    if (text.empty() || text[0] != '"')
        return false;
    // Collected apart, so value stays empty unless the closing quote is found.
    std::string s;
    for (size_t i = 1; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') {
            value = s;
            return true;
        }
        if (c != '\\') {
            s += c;
            continue;
        }
        if (++i >= text.size())
            return false;
        switch (text[i]) {
        case '"': s += '"'; break;
        case '\\': s += '\\'; break;
        case 'n': s += '\n'; break;
        case 't': s += '\t'; break;
        // Any other escape fails the parse, which ReparseFile reports as an error, since the
        // number parsers reject a leading quote too.
        default: return false;
        }
    }
    return false;
}

bool ReparseModValues()
{
    if (gLastCheckTime == 0) {
        // Sources edited after the program was built count as changed.
        std::error_code ec;
        const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
        gLastCheckTime = ec ? 0 : GetFileModificationTime(self.string());
        // Without a usable time, 1 makes files with any later time count as changed, and being
        // nonzero it keeps this block from running again.
        if (gLastCheckTime <= 0)
            gLastCheckTime = 1;
    }
    bool changed = false;
    std::string parsed;
    for (auto& [path, file] : GetModValRegistry()) {
        if (!file.used)
            continue;
        const int64_t t = GetFileModificationTime(path);
        // The mark rises during the walk: from 100, files of 150 and 120 leave it at 150. The
        // second is not counted, but changed is already true by then.
        if (t > gLastCheckTime) {
            gLastCheckTime = t;
            changed = true;
        }
        if (!parsed.empty())
            parsed += "\r\n  ";
        parsed += path;
        if (!ReparseFile(path, file))
            return false;
    }
    if (changed)
        return true;
    ShowModValBox("WARNING: No file changes detected.  Files parsed: \r\n  " + (parsed.empty() ? "none" : parsed),
                  "MODVAL WARNING!", platform::MB_ICONWARNING);
    return false;
}

void ResetModValRegistry()
{
    // The records live outside the registry, so clearing it leaves the references held by sites
    // intact.
    GetModValRegistry().clear();
    gLastCheckTime = 0;
}

} // namespace Fw
