/*
 * Trims, parses, converts, formats and compares text, reworks paths in either separator style,
 * walks and changes folders on disk, and keeps a table of live allocations. The path functions
 * that touch the disk first turn their argument into forward slashes through NativePath, while the
 * purely textual ones accept both separators. The message functions format through FormatStringV
 * and hand the result to the platform log. Two pieces of state outlive a call: the application
 * data folder and the leak tracker. The tracker records nothing until InitLeakTracker has run, and
 * WriteLeakReport stays silent unless SetLeakReportWanted asked for it.
 */
#include "base/Utils.h"

#include "platform/CodePage.h"
#include "platform/Log.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <vector>

namespace Fw {

namespace fs = std::filesystem;

namespace {

// Empty until SetAppDataFolder stores a folder; no lock guards it.
std::string gAppDataFolder;

bool IsSep(char c) { return c == '\\' || c == '/'; }

// The cast to unsigned char matters: tolower and toupper are undefined for negative values, which
// a byte above 0x7F would be where char is signed.
char Lower(char c) { return char(std::tolower((unsigned char)c)); }
char Upper(char c) { return char(std::toupper((unsigned char)c)); }

} // namespace

bool IsWindows9x() { return false; }
bool IsVistaOrLater() { return true; }

std::string GetAppDataFolder() { return gAppDataFolder; }

void SetAppDataFolder(const std::string& folder)
{
    if (!IsVistaOrLater())
        return;
    gAppDataFolder = folder;
    // The native separator: this text becomes real file names on this machine.
    if (!gAppDataFolder.empty() && !IsSep(gAppDataFolder.back()))
        gAppDataFolder += '/';
}

std::u16string ConvertNarrowToWide(const std::string& s)
{
    std::u16string out;
    out.reserve(s.size());
    // Going through unsigned char keeps byte 0xE9 as 0x00E9; a signed char would be extended to
    // 0xFFE9.
    for (char c : s)
        out += char16_t((unsigned char)c);
    return out;
}
std::u16string ToWideString(const std::string& s) { return ConvertNarrowToWide(s); }

// Gives the whole text or nothing: one character that fails makes the result empty, so a caller
// cannot tell that from an empty input by the result alone.
std::string ConvertWideToNarrow(const std::u16string& s)
{
    const char kMarker = '\x01';
    std::string out = platform::WideToAnsi(s, platform::GetAnsiCodePage(), kMarker);
    // A marker byte means failure only if the source character at the same index is not itself 1,
    // so a text that really holds that control character still converts.
    for (size_t i = 0; i < out.size(); ++i)
        if (out[i] == kMarker && s[i] != 1)
            return {};
    // A surrogate pair shortens the text by one; it cannot be converted anyway.
    if (out.size() != s.size())
        return {};
    return out;
}
std::string ToNarrowString(const std::u16string& s) { return ConvertWideToNarrow(s); }

// Narrows the half-open range b..e from both ends; a text of blanks only ends with b == e and
// gives an empty string.
std::string TrimWhitespace(const std::string& s)
{
    size_t b = 0, e = s.size();
    while (b < e && std::isspace((unsigned char)s[b]))
        ++b;
    while (e > b && std::isspace((unsigned char)s[e - 1]))
        --e;
    return s.substr(b, e - b);
}

// Accepts decimal digits after an optional '-', or hex digits after a prefix; blanks and '+' are
// refused. On failure value is 0, so a caller that ignores the result still reads a defined
// number.
bool ParseInteger(const std::string& s, int& value)
{
    value = 0;
    if (s.empty())
        return false;
    size_t i = 0;
    bool negative = false;
    if (s[0] == '-') {
        negative = true;
        i = 1;
    }
    unsigned base = 10;
    unsigned v = 0;  // wraps like the 32-bit arithmetic the data was written for
    for (; i < s.size(); ++i) {
        char c = s[i];
        int digit;
        // The 'x' counts as a prefix only at index 1 with nothing but zero read so far. "0x1F"
        // then gives 1, and 1 * 16 + 15 = 31.
        if (base == 10 && (c == 'x' || c == 'X') && i == 1 && v == 0) {
            base = 16;
            continue;
        }
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else {
            value = 0;
            return false;
        }
        v = v * base + unsigned(digit);
    }
    // Negating while still unsigned avoids signed overflow: "-2147483648" comes out as the
    // smallest int. Without a sign, "4294967295" wraps to -1.
    value = negative ? int(0u - v) : int(v);
    return true;
}

// Reads digits with at most one '.', which is the decimal point whatever the locale. An exponent,
// a '+' or a second point is refused and leaves value at 0.
bool ParseDouble(const std::string& s, double& value)
{
    value = 0;
    if (s.empty())
        return false;
    size_t i = 0;
    bool negative = false;
    if (s[0] == '-') {
        negative = true;
        i = 1;
    }
    double v = 0;
    bool fraction = false;
    double weight = 0.1;
    for (; i < s.size(); ++i) {
        char c = s[i];
        if (c == '.' && !fraction) {
            fraction = true;
        } else if (c >= '0' && c <= '9') {
            if (fraction) {
                // Each fraction digit is added at a tenth of the previous weight: "12.5" reaches
                // 12, then adds 5 * 0.1.
                v += (c - '0') * weight;
                weight *= 0.1;
            } else {
                v = v * 10 + (c - '0');
            }
        } else {
            value = 0;
            return false;
        }
    }
    value = negative ? -v : v;
    return true;
}

std::string CommaSeparate(int n)
{
    if (n < 0)
        return {};
    std::string digits = std::to_string(n);
    std::string out;
    // The number of digits before the first full group of three. 12345 has lead 2, so the comma
    // goes before index 2: "12,345". With lead 0 the i > 0 test keeps a comma from opening the
    // text.
    int lead = int(digits.size()) % 3;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (int(i) - lead) % 3 == 0)
            out += ',';
        out += digits[i];
    }
    return out;
}

// Joins rel to the folder baseIn. For "C:\game\data" and "..\art\a.png" the drive is set aside,
// ".." removes "data\", "art" is appended and the result is "C:\game\art\a.png". A rel with its
// own drive is returned unchanged.
std::string ResolveRelativePath(const std::string& baseIn, const std::string& relIn)
{
    if (relIn.size() >= 2 && relIn[1] == ':')
        return relIn;
    const bool backslash = baseIn.find('\\') != std::string::npos || relIn.find('\\') != std::string::npos;
    const char sep = backslash ? '\\' : '/';
    std::string drive;
    std::string base = baseIn;
    std::string rel = relIn;
    if (base.size() >= 2 && base[1] == ':') {
        drive = base.substr(0, 2);
        base = base.substr(2);
    }
    if (!base.empty() && !IsSep(base.back()))
        base += sep;
    // Interprets only the leading components of rel. It stops at the first ordinary name, so a
    // ".." after that stays in the text, and when base runs empty: "a" with "../../b" gives
    // "../b".
    while (!base.empty()) {
        size_t cut = rel.find_first_of("\\/");
        if (cut == std::string::npos)
            break;
        std::string component = rel.substr(0, cut);
        rel = rel.substr(cut + 1);
        if (component == "..") {
            // base ends in a separator: find the folder before it
            size_t end = base.size() - 1;
            // When base is a lone separator, end is 0 and the search finds that separator itself;
            // start becomes 1 and nothing is erased, so ".." at the root stays there.
            size_t start = base.find_last_of("\\/", end == 0 ? std::string::npos : end - 1);
            start = (start == std::string::npos) ? 0 : start + 1;
            std::string last = base.substr(start, end - start);
            // A base that already climbs cannot be shortened, so another ".." is added to it
            // instead.
            if (last == "..")
                base += std::string("..") + sep;
            else
                base.erase(start);
            continue;
        }
        // An empty component means rel began with a separator or has two in a row: the path
        // restarts at the root of the base's drive.
        if (component.empty()) {
            base = std::string(1, sep);
            break;
        }
        if (component == ".")
            continue;
        base += component;
        base += sep;
        break;
    }
    std::string out = drive + base + rel;
    const char other = sep == '\\' ? '/' : '\\';
    std::replace(out.begin(), out.end(), other, sep);
    return out;
}

std::string NativePath(const std::string& path)
{
    std::string out = path;
    std::replace(out.begin(), out.end(), '\\', '/');
    return out;
}

namespace {
// Never follows symbolic links: a link inside the tree is removed as a link.
bool DeleteTree(const fs::path& folder)
{
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec)
        return false;
    bool ok = true;
    // The entries are gathered before anything is removed, because whether a running
    // directory_iterator notices deletions is unspecified.
    std::vector<fs::directory_entry> entries;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) {
            ok = false;
            break;
        }
        entries.push_back(*it);
    }
    // A failed entry does not stop the loop: as much as possible is deleted and the result only
    // reports that something stayed.
    for (const auto& e : entries) {
        std::error_code sec;
        auto st = fs::symlink_status(e.path(), sec);
        if (!sec && fs::is_directory(st)) {
            if (!DeleteTree(e.path()))
                ok = false;
        } else if (!fs::remove(e.path(), sec) || sec) {
            ok = false;
        }
    }
    if (!fs::remove(folder, ec) || ec)
        ok = false;
    return ok;
}
} // namespace

bool DeleteDirectoryTree(const std::string& folder)
{
    if (folder.size() < 2)
        return false;
    std::string native = NativePath(folder);
    // A trailing slash would make the status query follow a symbolic link to its target, and the
    // link would then pass as a folder.
    while (native.size() > 1 && native.back() == '/')
        native.pop_back();
    std::error_code ec;
    auto st = fs::symlink_status(native, ec);
    if (ec || !fs::is_directory(st))
        return false;
    return DeleteTree(native);
}

// Creates each parent in turn: "a/b/c" makes "a", "a/b", then "a/b/c". Errors are dropped, so a
// caller learns of a failure only when it uses the folder.
void CreateDirectories(const std::string& path)
{
    std::string native = NativePath(path);
    std::error_code ec;
    // Starting at 1 skips a leading '/', which would give an empty name.
    for (size_t i = 1; i < native.size(); ++i)
        if (native[i] == '/')
            fs::create_directory(native.substr(0, i), ec);
    if (!native.empty())
        fs::create_directory(native, ec);
}

std::string GetFileNameNoExt(const std::string& path)
{
    size_t sep = path.find_last_of("\\/");
    std::string name = sep == std::string::npos ? path : path.substr(sep + 1);
    // Searched in the name alone, so a dot in a folder does not count: "v1.2/readme" gives
    // "readme". Only the last extension goes: "b.tar.gz" gives "b.tar".
    size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string GetFileFolder(const std::string& path)
{
    size_t sep = path.find_last_of("\\/");
    return sep == std::string::npos ? std::string() : path.substr(0, sep);
}

std::string RemoveTrailingSlash(const std::string& path)
{
    if (!path.empty() && IsSep(path.back()))
        return path.substr(0, path.size() - 1);
    return path;
}

std::string AddTrailingSlash(const std::string& path)
{
    // An empty path stays empty, since adding a separator would turn the working folder into the
    // root.
    if (path.empty() || IsSep(path.back()))
        return path;
    return path + '\\';
}

// Gives the time in seconds, or 0 when no regular file is found. With '*' or '?' in the path, only
// the last part is a mask; the folder part is taken literally.
int64_t GetFileModificationTime(const std::string& path)
{
    std::string native = NativePath(path);
    struct stat st;
    if (native.find_first_of("*?") == std::string::npos) {
        if (::stat(native.c_str(), &st) == 0 && S_ISREG(st.st_mode))
            return int64_t(st.st_mtime);
        return 0;
    }
    fs::path p(native);
    fs::path folder = p.has_parent_path() ? p.parent_path() : fs::path(".");
    std::string mask = p.filename().string();
    std::error_code ec;
    std::vector<std::string> names;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        names.push_back(it->path().filename().string());
    // Directory order is unspecified; sorting makes the chosen file the first match in byte order,
    // not the newest.
    std::sort(names.begin(), names.end());
    for (const std::string& n : names) {
        // Whole-name match: the mask rule alone accepts prefixes.
        if (MatchFileMask(mask.c_str(), n.c_str()) && MatchFileMask(n.c_str(), n.c_str())) {
            fs::path full = folder / n;
            if (::stat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode))
                return int64_t(st.st_mtime);
        }
    }
    return 0;
}

std::string FormatStringV(const char* fmt, va_list args)
{
    char small[160];
    va_list copy;
    // vsnprintf uses up the list it is given, so each of the two passes works on its own copy and
    // args stays usable.
    va_copy(copy, args);
    int n = std::vsnprintf(small, sizeof small, fmt, copy);
    va_end(copy);
    if (n < 0)
        return {};
    if (size_t(n) < sizeof small)
        return std::string(small, size_t(n));
    // One byte more than the text for the terminating zero, which the resize below cuts off again.
    // Texts of up to 159 characters never get here.
    std::string out(size_t(n) + 1, '\0');
    va_copy(copy, args);
    std::vsnprintf(out.data(), out.size(), fmt, copy);
    va_end(copy);
    out.resize(size_t(n));
    return out;
}

std::string FormatString(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    std::string s = FormatStringV(fmt, args);
    va_end(args);
    return s;
}

void DebugOut(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    std::string s = FormatStringV(fmt, args);
    va_end(args);
    platform::OutputDebugString(s);
}

void WarnOut(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    std::string s = FormatStringV(fmt, args);
    va_end(args);
    platform::LogWarning(s);
}

namespace {
// Decodes in one pass for both character widths. An '&' with no ';' after it is kept as it is; an
// entity with an unknown name becomes a single '&' and its name is dropped.
template <class Str>
Str DecodeEntities(const Str& s)
{
    using Ch = typename Str::value_type;
    Str out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != Ch('&')) {
            out += s[i];
            continue;
        }
        size_t semi = s.find(Ch(';'), i + 1);
        if (semi == Str::npos) {
            out += s[i];
            continue;
        }
        std::string name;
        // Wide characters from 0x80 up become a filler that occurs in no entity name, so that
        // cutting them to 8 bits cannot produce a false match.
        for (size_t k = i + 1; k < semi; ++k)
            name += char(s[k] < 0x80 ? char(s[k]) : '\x7f');
        Ch c = Ch('&');
        if (name == "lt") c = Ch('<');
        else if (name == "amp") c = Ch('&');
        else if (name == "gt") c = Ch('>');
        else if (name == "quot") c = Ch('"');
        else if (name == "apos") c = Ch('\'');
        else if (name == "nbsp") c = Ch(' ');
        else if (name == "cr") c = Ch('\n');
        out += c;
        // Continues after the ';', so decoded output is not decoded again: "&amp;lt;" gives
        // "&lt;".
        i = semi;
    }
    return out;
}
} // namespace

std::string DecodeXmlEntities(const std::string& s) { return DecodeEntities(s); }
std::u16string DecodeXmlEntitiesW(const std::u16string& s) { return DecodeEntities(s); }

int FindSubstringNoCase(const char* text, const char* pattern)
{
    if (!text || !pattern)
        return -1;
    size_t tn = std::strlen(text), pn = std::strlen(pattern);
    if (pn == 0)
        return tn > 0 ? 0 : -1;
    // Written as a sum because tn - pn would wrap around when the pattern is longer than the text.
    for (size_t i = 0; i + pn <= tn; ++i) {
        size_t k = 0;
        while (k < pn && Lower(text[i + k]) == Lower(pattern[k]))
            ++k;
        if (k == pn)
            return int(i);
    }
    return -1;
}

// Names that differ only in case are equivalent under this order, so an ordered container using it
// holds them as one key.
bool StringLessNoCase::operator()(const std::string& a, const std::string& b) const
{
    return CompareNoCase(a.c_str(), b.c_str()) < 0;
}

// Line feeds vanish without leaving a blank ("a\nb" gives "ab"), while a run of blanks and tabs
// becomes one blank, written only once another character follows.
void CollapseWhitespace(std::string& text)
{
    std::string out;
    bool pendingBlank = false;
    for (char c : text) {
        if (c == '\n')
            continue;
        if (c == ' ' || c == '\t') {
            if (!out.empty())
                pendingBlank = true;
            continue;
        }
        if (pendingBlank) {
            out += ' ';
            pendingBlank = false;
        }
        out += c;
    }
    if (out.size() > 2047)
        out.resize(2047);
    // The cut to 2047 characters can fall just after a blank, which has to go too.
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    text = out;
}

// Counts words from 0 and returns 1 if word n exists, else 0 with word empty. Each blank
// separates, so two in a row enclose an empty word. As word is cleared first, it must not be the
// same string as text.
int GetNthWord(const std::string& text, std::string& word, int n)
{
    word.clear();
    if (n < 0)
        return 0;
    size_t pos = 0;
    for (int i = 0; i < n; ++i) {
        size_t blank = text.find(' ', pos);
        if (blank == std::string::npos)
            return 0;
        pos = blank + 1;
    }
    size_t end = text.find(' ', pos);
    word = text.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
    return 1;
}

void CreatePathFolders(const std::string& filePath)
{
    std::string folder = GetFileFolder(filePath);
    if (!folder.empty())
        CreateDirectories(folder);
}

bool ReadTextLine(std::string& line, std::FILE* file)
{
    line.clear();
    if (!file)
        return false;
    // Tells an empty line from the end of the file: a lone '\n' sets it, and a last line without a
    // line end is still delivered.
    bool any = false;
    int c;
    while ((c = std::fgetc(file)) != EOF) {
        any = true;
        if (c == '\n')
            break;
        line += char(c);
    }
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
        line.pop_back();
    return any;
}

int MatchFileMask(const char* mask, const char* name)
{
    while (*mask && *name) {
        if (*mask == '?') {
            ++mask;
            ++name;
        } else if (*mask == '*') {
            // The star runs to the first occurrence of the mask character after it, with no second
            // try further on. It does not cross a backslash unless that is the character sought;
            // as the last mask character it seeks the terminating zero.
            char next = mask[1];
            while (*name && *name != next) {
                if (*name == '\\' && next != '\\')
                    return 0;
                ++name;
            }
            ++mask;
        } else {
            if (*mask != *name)
                return 0;
            ++mask;
            ++name;
        }
    }
    return 1;
}

// Folds to upper case, which puts '_' after the letters; folding to lower case would reorder
// containers sorted by StringLessNoCase. A shorter text sorts before a longer one it begins, as
// its terminating zero is the smaller byte.
int CompareNoCase(const char* a, const char* b)
{
    for (;; ++a, ++b) {
        char ca = Upper(*a), cb = Upper(*b);
        if (ca != cb)
            return (unsigned char)ca < (unsigned char)cb ? -1 : 1;
        if (!ca)
            return 0;
    }
}

namespace {
struct AllocationRecord {
    int size;
    std::string file;
    int line;
};
struct LeakTracker {
    // Guards records and enabled.
    std::mutex mutex;
    std::map<const void*, AllocationRecord> records;
    bool enabled = false;
    bool report = false;
};
LeakTracker& Tracker()
{
    // Built on first use, so allocations recorded during static initialization find a constructed
    // tracker.
    static LeakTracker t;
    return t;
}
} // namespace

// Starts afresh: earlier records are forgotten, so only blocks recorded from here on can show up
// as leaks.
void InitLeakTracker()
{
    LeakTracker& t = Tracker();
    std::lock_guard<std::mutex> lock(t.mutex);
    t.records.clear();
    t.enabled = true;
}

void RecordAllocation(const void* address, int size, const char* file, int line)
{
    LeakTracker& t = Tracker();
    std::lock_guard<std::mutex> lock(t.mutex);
    // A reused address overwrites its old record. The file name is copied, so the caller's text
    // need not outlive the call.
    if (t.enabled)
        t.records[address] = {size, file ? file : "", line};
}

void ForgetAllocation(const void* address)
{
    LeakTracker& t = Tracker();
    std::lock_guard<std::mutex> lock(t.mutex);
    // Erasing an address that was never recorded does nothing, so blocks from before
    // InitLeakTracker may be passed here.
    t.records.erase(address);
}

void SetLeakReportWanted(bool wanted) { Tracker().report = wanted; }

void WriteLeakReport()
{
    LeakTracker& t = Tracker();
    if (!t.report)
        return;
    // Held to the end of the report; nothing called below may enter the tracker again, because
    // std::mutex is not recursive.
    std::lock_guard<std::mutex> lock(t.mutex);
    // If the file cannot be opened, the report still goes to the debug output; hence the tests of
    // f.
    std::FILE* f = std::fopen("mem_leaks.txt", "wt");
    std::time_t now = std::time(nullptr);
    char timeText[64] = "";
    std::tm tmNow{};
    if (localtime_r(&now, &tmNow))
        asctime_r(&tmNow, timeText);
    // asctime_r ends its text with a line feed, so a blank line follows the heading.
    std::string head = FormatString("Memory Leak Report for %s\n", timeText);
    if (f)
        std::fputs(head.c_str(), f);
    platform::OutputDebugString("\n");
    platform::OutputDebugString(head);
    long long total = 0;
    for (const auto& [addr, rec] : t.records) {
        std::string line = FormatString("%s(%d) : Leak %d byte%s\n", rec.file.c_str(), rec.line, rec.size,
                                        rec.size > 1 ? "s" : "");
        platform::OutputDebugString(line);
        if (f)
            std::fputs(line.c_str(), f);
        total += rec.size;
    }
    std::string rule = std::string(59, '-') + "\n";
    std::string sum = FormatString("Total Unfreed: %d bytes (%dKB)\n\n", int(total), int(total / 1024));
    if (f) {
        std::fputs(rule.c_str(), f);
        std::fputs(sum.c_str(), f);
        std::fclose(f);
    }
    platform::OutputDebugString(rule);
    platform::OutputDebugString(sum);
}

} // namespace Fw
