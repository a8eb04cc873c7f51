#include "localisation/LocScan.h"

#include "files/FileIndex.h"
#include "files/GrpFile.h"
#include "files/XmlDepth.h"
#include "localisation/LocTable.h"
#include "localisation/LocWorkbook.h"
#include "platform/Log.h"

#include <tinyxml.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <filesystem>
#include <functional>
#include <set>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string gDataFolder;

std::string Lower(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return s;
}

std::string Backslashed(std::string s)
{
    std::replace(s.begin(), s.end(), '/', '\\');
    return s;
}

std::string DataFolder()
{
    std::string f = gDataFolder.empty() ? GetFileIndexBaseFolder() : gDataFolder;
    if (!f.empty() && f.back() != '/')
        f += '/';
    return f;
}

// The part of a path below the data folder, so that a data folder which itself lies under
// some "screen" folder does not decide the section.
std::string DataRelative(const std::string& path)
{
    const std::string base = DataFolder();
    if (!base.empty() && path.compare(0, base.size(), base) == 0)
        return path.substr(base.size());
    return path;
}

bool LoadDocument(const std::string& path, TiXmlDocument& doc)
{
    std::string bytes;
    if (!LocReadDataFile(path, bytes))
        return false;
    std::string why;
    if (!Fw::CheckXmlDepth(bytes, &why)) {
        platform::LogWarning("Not read: " + path + ": " + why + "\n");
        return false;
    }
    ParseUtf8Xml(doc, std::move(bytes));
    return !doc.Error();
}

// Directory entries sorted by name, so a scan does not depend on the file system's order.
std::vector<fs::directory_entry> List(const std::string& folder)
{
    std::vector<fs::directory_entry> out;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        out.push_back(*it);
    std::sort(out.begin(), out.end(),
              [](const auto& a, const auto& b) { return a.path().filename() < b.path().filename(); });
    return out;
}

std::string WithSlash(std::string folder)
{
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder;
}

// Walks a folder tree in name order and hands each file (path, name) to `onFile`. A link is
// never followed into a folder, each folder is read once (by its real identity), and a file
// link that leads out of the tree is skipped: links planted in the tree cannot make the scan
// run for ever or read outside it.
class FolderWalk {
public:
    explicit FolderWalk(std::function<void(const std::string& path, const std::string& name)> onFile,
                        std::function<bool(const std::string& name)> skipFolder = {})
        : m_onFile(std::move(onFile)), m_skipFolder(std::move(skipFolder))
    {
    }

    void Run(const std::string& folder)
    {
        std::error_code ec;
        m_root = fs::canonical(folder, ec);
        if (ec)
            return;
        Walk(WithSlash(folder));
    }

private:
    void Walk(const std::string& dir)
    {
        struct stat st;
        if (::stat(dir.c_str(), &st) != 0 || !m_seen.insert({st.st_dev, st.st_ino}).second)
            return;
        for (const fs::directory_entry& d : List(dir)) {
            const std::string name = d.path().filename().string();
            std::error_code ec;
            if (d.is_symlink(ec)) {
                std::error_code rec;
                const fs::path real = fs::canonical(d.path(), rec);
                if (rec || fs::is_directory(real, rec) || !Inside(real)) {
                    platform::LogWarning("Scan: skipped the link " + dir + name + "\n");
                    continue;
                }
            } else if (d.is_directory(ec)) {
                if (!name.empty() && name[0] != '.' && !(m_skipFolder && m_skipFolder(name)))
                    Walk(dir + name + "/");
                continue;
            }
            m_onFile(dir + name, name);
        }
    }

    bool Inside(const fs::path& real) const
    {
        auto r = m_root.begin();
        auto p = real.begin();
        for (; r != m_root.end(); ++r, ++p)
            if (p == real.end() || *p != *r)
                return false;
        return true;
    }

    std::function<void(const std::string&, const std::string&)> m_onFile;
    std::function<bool(const std::string&)> m_skipFolder;
    fs::path m_root;
    std::set<std::pair<dev_t, ino_t>> m_seen;
};

// The source with its comments blanked out, and the insides of its literals too when asked,
// line ends kept so that positions match the source's.
std::string Blanked(const std::string& s, bool literals)
{
    std::string out = s;
    const auto blank = [&out](size_t& pos, size_t end) {
        for (; pos < end; ++pos)
            if (out[pos] != '\n')
                out[pos] = ' ';
    };
    for (size_t pos = 0; pos < out.size();) {
        const char c = out[pos];
        if (c == '"' || c == '\'') {
            const char q = c;
            for (++pos; pos < out.size() && out[pos] != q;) {
                const size_t next = std::min(out.size(), pos + (out[pos] == '\\' ? 2 : 1));
                if (literals)
                    blank(pos, next);
                pos = next;
            }
            ++pos;
        } else if (out.compare(pos, 2, "//") == 0) {
            blank(pos, std::min(out.size(), out.find('\n', pos)));
        } else if (out.compare(pos, 2, "/*") == 0) {
            const size_t close = out.find("*/", pos + 2);
            blank(pos, close == std::string::npos ? out.size() : close + 2);
        } else {
            ++pos;
        }
    }
    return out;
}

// Text in a comment is no text of the game, and a bracket in a comment must not count.
std::string WithoutComments(const std::string& s) { return Blanked(s, false); }

// What is left is code, where a lookup's name is a call.
std::string CodeOnly(const std::string& s) { return Blanked(s, true); }

// The text of a double-quoted string starting at or after `pos`; `pos` moves past its
// closing quote (or to the end when there is none). False when there is no quote at all.
bool NextQuoted(const std::string& s, size_t& pos, std::string& out)
{
    const size_t open = s.find('"', pos);
    if (open == std::string::npos) {
        pos = s.size();
        return false;
    }
    const size_t close = s.find('"', open + 1);
    if (close == std::string::npos) {
        out = s.substr(open + 1);
        pos = s.size();
    } else {
        out = s.substr(open + 1, close - open - 1);
        pos = close + 1;
    }
    return true;
}

// Whether a literal starts the argument that follows `pos`: nothing but blanks and one
// opening bracket or comma before its quote; line ends count as blanks when `lineEnds`.
bool LiteralArgumentAt(const std::string& s, size_t pos, bool lineEnds)
{
    bool punctuation = false;
    for (; pos < s.size(); ++pos) {
        const char c = s[pos];
        if (c == '"')
            return true;
        if (c == ' ' || c == '\t' || (lineEnds && (c == '\r' || c == '\n')))
            continue;
        if ((c == '(' || c == ',') && !punctuation) {
            punctuation = true;
            continue;
        }
        return false;
    }
    return false;
}

enum class Form { Get, GetC, HoItem, String, PicItem, ScrString, HoPicItem };

struct FormDef {
    const char* token;
    Form form;
};

// Each token is split so that a scan of this file does not take them for texts.
const std::string kLocGet = std::string("Loc.") + "Get(";
const std::string kLocGetC = std::string("Loc.") + "GetC(";
const std::string kHoItem = std::string("LOC_GET_") + "HOITEM";
const std::string kString = std::string("LOC_GET_") + "STRING";
const std::string kPicItem = std::string("LOC_GET_") + "PICITEM";
const std::string kScrString = std::string("LOC_GET_") + "SCRSTRING";
const std::string kHoPicItem = std::string("LOC_GET_") + "HOPICITEM";

bool IsNameChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

size_t SkipBlanks(const std::string& s, size_t pos)
{
    while (pos < s.size() && (s[pos] == ' ' || s[pos] == '\t' || s[pos] == '\r' || s[pos] == '\n'))
        ++pos;
    return pos;
}

// ---- the C++ forms the game's own sources hand texts in ----

// The value of a literal's escapes; a backslash that starts none stays as it is.
std::string DecodeEscapes(const std::string& body)
{
    std::string out;
    for (size_t i = 0; i < body.size(); ++i) {
        if (body[i] != '\\' || i + 1 == body.size()) {
            out += body[i];
            continue;
        }
        const char c = body[++i];
        auto hex = [](char h) {
            return h >= '0' && h <= '9' ? h - '0' : h >= 'a' && h <= 'f' ? h - 'a' + 10 : h >= 'A' && h <= 'F' ? h - 'A' + 10 : -1;
        };
        switch (c) {
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        case 'a': out += '\a'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'v': out += '\v'; break;
        case 'x': {
            unsigned v = 0;
            size_t j = i + 1;
            for (; j < body.size() && hex(body[j]) >= 0; ++j)
                v = v * 16 + unsigned(hex(body[j]));
            if (j == i + 1) {
                out += "\\x";
                break;
            }
            out += char(v & 0xFF);
            i = j - 1;
            break;
        }
        default:
            if (c >= '0' && c <= '7') {
                unsigned v = 0;
                size_t j = i;
                for (; j < body.size() && j < i + 3 && body[j] >= '0' && body[j] <= '7'; ++j)
                    v = v * 8 + unsigned(body[j] - '0');
                out += char(v & 0xFF);
                i = j - 1;
            } else {
                out += c; // \\ \" \' \?
            }
        }
    }
    return out;
}

// Past the literal (string or character) that starts at `pos`, its escapes honoured; as
// the forms' texts, it may hold line ends.
size_t SkipLiteral(const std::string& s, size_t pos)
{
    const char q = s[pos++];
    while (pos < s.size() && s[pos] != q)
        pos += s[pos] == '\\' ? 2 : 1;
    return std::min(pos + 1, s.size());
}

// Past blanks, line ends and comments.
size_t SkipSpace(const std::string& s, size_t pos)
{
    for (;;) {
        pos = SkipBlanks(s, pos);
        if (s.compare(pos, 2, "//") == 0) {
            pos = s.find('\n', pos);
            if (pos == std::string::npos)
                return s.size();
        } else if (s.compare(pos, 2, "/*") == 0) {
            pos = s.find("*/", pos + 2);
            if (pos == std::string::npos)
                return s.size();
            pos += 2;
        } else {
            return pos;
        }
    }
}

// The literal at `pos` with the literals that follow it joined, as the compiler joins them,
// its escapes decoded; `pos` moves past it.
std::string ReadLiteralGroup(const std::string& s, size_t& pos)
{
    std::string out;
    while (pos < s.size() && s[pos] == '"') {
        const size_t end = SkipLiteral(s, pos);
        out += DecodeEscapes(s.substr(pos + 1, end - pos - 2));
        pos = SkipSpace(s, end);
    }
    return out;
}

// The end of the bracketed group whose opening bracket is at `open` (past its closing one);
// `commas` receives the positions of its top-level commas.
size_t GroupEnd(const std::string& s, size_t open, std::vector<size_t>* commas = nullptr)
{
    int depth = 0;
    for (size_t pos = open; pos < s.size();) {
        const char c = s[pos];
        if (c == '"' || c == '\'') {
            pos = SkipLiteral(s, pos);
            continue;
        }
        if (s.compare(pos, 2, "//") == 0 || s.compare(pos, 2, "/*") == 0) {
            pos = SkipSpace(s, pos);
            continue;
        }
        if (c == '(' || c == '[' || c == '{')
            ++depth;
        else if (c == ')' || c == ']' || c == '}') {
            if (--depth == 0)
                return pos + 1;
        } else if (c == ',' && depth == 1 && commas)
            commas->push_back(pos);
        ++pos;
    }
    return s.size();
}

struct Span {
    size_t begin, end;
};

// The top-level parts of the bracketed group at `open`, split at its commas.
std::vector<Span> GroupParts(const std::string& s, size_t open)
{
    std::vector<size_t> commas;
    const size_t end = GroupEnd(s, open, &commas);
    std::vector<Span> parts;
    size_t from = open + 1;
    for (size_t c : commas) {
        parts.push_back({from, c});
        from = c + 1;
    }
    parts.push_back({from, end > open + 1 ? end - 1 : end});
    return parts;
}

// Every text of an expression: each literal (joined as the compiler joins them), so both
// branches of `cond ? "a" : "b"` count; and each constant it names that `defs` holds.
void ExpressionTexts(const std::string& s, Span part, const std::map<std::string, std::vector<std::string>>& defs,
                     std::vector<std::string>& out)
{
    for (size_t pos = part.begin; pos < part.end;) {
        const char c = s[pos];
        if (c == '"') {
            out.push_back(ReadLiteralGroup(s, pos));
        } else if (c == '\'') {
            pos = SkipLiteral(s, pos);
        } else if (IsNameChar(c) && (pos == 0 || !IsNameChar(s[pos - 1]))) {
            size_t end = pos;
            while (end < part.end && IsNameChar(s[end]))
                ++end;
            bool member = pos > 0 && (s[pos - 1] == '.' || (pos > 1 && s.compare(pos - 2, 2, "->") == 0));
            // A row of a table picked by a field ("kCries[i].line") is the field's text.
            size_t after = SkipSpace(s, end);
            if (after < part.end && s[after] == '[')
                after = SkipSpace(s, GroupEnd(s, after));
            member = member || (after < part.end && (s[after] == '.' || s.compare(after, 2, "->") == 0));
            if (auto it = defs.find(s.substr(pos, end - pos)); !member && it != defs.end())
                out.insert(out.end(), it->second.begin(), it->second.end());
            pos = end;
        } else {
            ++pos;
        }
    }
}

// Every literal of the initializer at `pos` (a literal group or a braced list).
std::vector<std::string> InitializerTexts(const std::string& s, size_t pos)
{
    std::vector<std::string> out;
    pos = SkipSpace(s, pos);
    if (pos < s.size() && s[pos] == '"')
        out.push_back(ReadLiteralGroup(s, pos));
    else if (pos < s.size() && s[pos] == '{')
        ExpressionTexts(s, {pos, GroupEnd(s, pos)}, {}, out);
    return out;
}

// The constants a file defines from literals: `name = "..."`, `name[] = {"...", ...}`.
void CollectConstants(const std::string& s, std::map<std::string, std::vector<std::string>>& defs)
{
    for (size_t eq = s.find('='); eq != std::string::npos; eq = s.find('=', eq + 1)) {
        if ((eq + 1 < s.size() && s[eq + 1] == '=') || (eq > 0 && std::strchr("=!<>+-*/%&|^", s[eq - 1])))
            continue;
        size_t end = eq;
        while (end > 0 && (s[end - 1] == ' ' || s[end - 1] == '\t'))
            --end;
        if (end > 0 && s[end - 1] == ']') { // name[N]
            const size_t open = s.rfind('[', end - 1);
            if (open == std::string::npos)
                continue;
            end = open;
        }
        size_t begin = end;
        while (begin > 0 && IsNameChar(s[begin - 1]))
            --begin;
        if (begin == end || begin == 0 || (s[begin - 1] != ' ' && s[begin - 1] != '*' && s[begin - 1] != '\t'))
            continue; // a member or an element assigned to, not a definition
        std::vector<std::string> texts = InitializerTexts(s, eq + 1);
        if (!texts.empty()) {
            auto& v = defs[s.substr(begin, end - begin)];
            v.insert(v.end(), texts.begin(), texts.end());
        }
    }
}

// The lookups the sources call with a text, the argument holding it, and whose section
// the lookup uses.
enum class LookupSection { Lines, SourceMsg, SourceFile, Inventory, Common };

struct CallForm {
    std::string token;
    size_t textArg;
    LookupSection section;
    // A function of the sources found handing its parameter on: counted where it is called
    // by its name, not as a member of some object ("item.Get(...)" is another class's).
    bool found = false;
};

// The fields of table rows that a lookup is handed ("Line(row.line)",
// "LocGetInventory(p.partName)"), by the source file (path without its extension) that
// holds the lookup, and the section of that lookup. Such a field counts for the row types
// that file or its header declares, so a field of the same name elsewhere is no text.
std::map<std::pair<std::string, std::string>, LookupSection>& TextFields()
{
    static std::map<std::pair<std::string, std::string>, LookupSection> fields;
    return fields;
}

std::string Stem(const std::string& path)
{
    const size_t dot = path.rfind('.');
    const size_t slash = path.find_last_of("/\\");
    return dot == std::string::npos || (slash != std::string::npos && dot < slash) ? path : path.substr(0, dot);
}

std::string SectionOf(LookupSection kind, const std::string& fileBase)
{
    switch (kind) {
    case LookupSection::Lines:
    case LookupSection::SourceMsg: return fileBase + "_msg";
    case LookupSection::SourceFile: return fileBase;
    case LookupSection::Inventory: return "inventory";
    case LookupSection::Common: break;
    }
    return {};
}

// A field of a table row that holds a text, and the section its texts are filed under in a
// table of the file `fileBase`: a field some lookup is handed, or a scene line's field
// ("line", "lineWhenNothing", ...).
std::optional<std::string> FieldSection(const std::string& stem, const std::string& field, const std::string& fileBase)
{
    if (auto it = TextFields().find({stem, field}); it != TextFields().end())
        return SectionOf(it->second, fileBase);
    if (field.compare(0, 4, "line") == 0 && (field.size() == 4 || (field[4] >= 'A' && field[4] <= 'Z')))
        return fileBase + "_msg";
    return std::nullopt;
}

bool IsWordAt(const std::string& s, size_t at, const std::string& word)
{
    return s.compare(at, word.size(), word) == 0 && (at == 0 || !IsNameChar(s[at - 1])) &&
           (at + word.size() >= s.size() || !IsNameChar(s[at + word.size()]));
}

// The row types of the sources: each struct's fields in order, and the fields that hold
// rows of another row type (`std::vector<TFindEntry> pool;`).
struct RowTypes {
    std::map<std::string, std::vector<std::string>> fields;
    std::map<std::string, std::string> stems; // the file declaring each
    std::map<std::string, std::string> rowFields;
};

RowTypes& Rows()
{
    static RowTypes rows;
    return rows;
}

// Members that are no field of a row: a static, a type, a name brought in.
const char* const kNoField[] = {"static ", "using ", "struct ", "class ", "enum ", "typedef ", "friend "};

void CollectRowTypes(const std::string& s, const std::string& stem)
{
    RowTypes& rows = Rows();
    std::vector<std::pair<std::string, std::string>> typed; // field, its type text
    for (size_t at = s.find("struct "); at != std::string::npos; at = s.find("struct ", at + 1)) {
        if (at > 0 && IsNameChar(s[at - 1]))
            continue;
        size_t pos = SkipSpace(s, at + 7);
        const size_t nameBegin = pos;
        while (pos < s.size() && IsNameChar(s[pos]))
            ++pos;
        const std::string name = s.substr(nameBegin, pos - nameBegin);
        pos = SkipSpace(s, pos);
        if (name.empty() || pos >= s.size() || s[pos] != '{')
            continue;
        const size_t end = GroupEnd(s, pos);
        std::vector<std::string> fields;
        size_t from = pos + 1;
        for (size_t p = from; p < end - 1;) {
            const char c = s[p];
            if (c == '"' || c == '\'') {
                p = SkipLiteral(s, p);
            } else if (c == '(' || c == '{' || c == '[') {
                p = GroupEnd(s, p); // a member function's body or a brace initializer
                if (c == '{' && s.find_first_not_of(" \t\r\n", p) != std::string::npos &&
                    s[s.find_first_not_of(" \t\r\n", p)] != ';') {
                    from = p; // a function body ends the member without a semicolon
                }
            } else if (c == ';') {
                std::string decl = s.substr(from, p - from);
                from = p + 1;
                ++p;
                if (const size_t init = decl.find_first_of("={"); init != std::string::npos)
                    decl.resize(init); // "= value" or "{value}"
                const size_t first = decl.find_first_not_of(" \t\r\n");
                if (first == std::string::npos || decl.find('(') != std::string::npos ||
                    std::any_of(std::begin(kNoField), std::end(kNoField),
                                [&](const char* w) { return decl.compare(first, std::strlen(w), w) == 0; }))
                    continue;
                size_t e = decl.find_last_not_of(" \t\r\n");
                if (e == std::string::npos || !IsNameChar(decl[e]))
                    continue;
                size_t b = e;
                while (b > 0 && IsNameChar(decl[b - 1]))
                    --b;
                fields.push_back(decl.substr(b, e + 1 - b));
                typed.emplace_back(fields.back(), decl.substr(0, b));
            } else {
                ++p;
            }
        }
        if (!fields.empty()) {
            rows.fields[name] = std::move(fields);
            rows.stems[name] = stem;
        }
    }
    for (const auto& [field, type] : typed)
        for (const auto& [name, fields] : rows.fields)
            if (type.find("<" + name + ">") != std::string::npos || type.find(" " + name + " ") != std::string::npos)
                rows.rowFields[field] = name;
}

// The section of a designated field ".name = ": that of a row type declaring the field.
std::optional<std::string> DesignatedSection(const std::string& field, const std::string& fileBase)
{
    for (const auto& [type, fields] : Rows().fields)
        if (std::find(fields.begin(), fields.end(), field) != fields.end())
            if (auto section = FieldSection(Rows().stems[type], field, fileBase))
                return section;
    return FieldSection({}, field, fileBase);
}

// The texts of the rows of a braced list of rows of `type`, under the sections of their
// fields. A row may hold its fields in order or designated; a list of lists is walked down.
void RowTexts(const std::string& s, size_t open, const std::string& type, const std::string& fileBase,
              const std::map<std::string, std::vector<std::string>>& defs)
{
    const auto it = Rows().fields.find(type);
    if (it == Rows().fields.end())
        return;
    const std::vector<std::string>& fields = it->second;
    const std::vector<Span> parts = GroupParts(s, open);
    const size_t first = SkipSpace(s, parts.front().begin);
    const bool listOfRows = first < s.size() && s[first] == '{';
    if (listOfRows) {
        for (const Span& p : parts) {
            const size_t b = SkipSpace(s, p.begin);
            if (b < p.end && s[b] == '{')
                RowTexts(s, b, type, fileBase, defs);
        }
        return;
    }
    for (size_t i = 0; i < parts.size() && i < fields.size(); ++i) {
        const size_t b = SkipSpace(s, parts[i].begin);
        if (b < s.size() && s[b] == '.')
            return; // designated: filed by the designated form
        const std::optional<std::string> section = FieldSection(Rows().stems[type], fields[i], fileBase);
        if (section) {
            std::vector<std::string> texts;
            ExpressionTexts(s, parts[i], defs, texts);
            for (const std::string& t : texts)
                AddScannedText(LocSourceText(t), *section, {});
        }
    }
}

// A form's text as the compiler reads it: its escapes decoded and the literals that follow
// it joined. (A backslash before the quote that ended the text stays a backslash.)
void JoinRest(const std::string& s, size_t& pos, std::string& text)
{
    text = DecodeEscapes(text);
    size_t next = SkipSpace(s, pos);
    if (next < s.size() && s[next] == '"') {
        text += ReadLiteralGroup(s, next);
        pos = next;
    }
}

// Functions that hand one of their parameters to a lookup, found in the sources.
std::vector<CallForm>& WrapperForms()
{
    static std::vector<CallForm> forms;
    return forms;
}

const std::vector<CallForm>& BaseCallForms()
{
    // The tokens are split so this file holds none of them.
    static const std::vector<CallForm> calls = {
        {std::string("Li") + "ne(", 0, LookupSection::Lines},
        {std::string("LOC_GET_") + "STRING(", 0, LookupSection::SourceMsg},
        {std::string("LocGet") + "String(", 1, LookupSection::SourceMsg},
        {std::string("LocGet") + "FileString(", 1, LookupSection::SourceFile},
        {std::string("LocGet") + "Inventory(", 0, LookupSection::Inventory},
        {std::string("LocGet") + "Common(", 0, LookupSection::Common},
        {std::string("LocGet") + "CommonString(", 0, LookupSection::Common},
    };
    return calls;
}

std::vector<CallForm> CallForms()
{
    std::vector<CallForm> all = BaseCallForms();
    all.insert(all.end(), WrapperForms().begin(), WrapperForms().end());
    return all;
}

// Each lookup call of the file: its form, its arguments and the open bracket. `code` is the
// file's CodeOnly: a lookup's name in a literal or a comment is no call.
template <class Fn>
void ForEachLookup(const std::string& file, const std::string& code, Fn&& fn)
{
    for (const CallForm& c : CallForms())
        for (size_t at = code.find(c.token); at != std::string::npos; at = code.find(c.token, at + 1)) {
            if (at > 0 && (IsNameChar(file[at - 1]) || file[at - 1] == ':'))
                continue; // another function, or its definition
            if (c.found && at > 0 && (file[at - 1] == '.' || (file[at - 1] == '>' && at > 1 && file[at - 2] == '-' &&
                                                               !(at >= 6 && file.compare(at - 6, 6, "this->") == 0))))
                continue;
            const std::vector<Span> args = GroupParts(file, at + c.token.size() - 1);
            if (args.size() > c.textArg)
                fn(c, args);
        }
}

// A function whose parameter a lookup is handed whole ("AddZoomItem(int zoom, ..., const
// char* name) { ... LocGetInventory(name) ... }") is a lookup form itself, when that
// parameter is a text: a number or an object handed on is no text the callers write.
void CollectWrapper(const std::string& file, const std::string& code, const CallForm& c, Span arg)
{
    const size_t b = SkipSpace(file, arg.begin);
    size_t e = b;
    while (e < arg.end && IsNameChar(file[e]))
        ++e;
    if (e == b || SkipSpace(file, e) != arg.end || (file[b] >= '0' && file[b] <= '9'))
        return;
    const std::string param = file.substr(b, e - b);
    // The function the call stands in: the last "name(params) [const] {" before it at the
    // outermost level of braces.
    int depth = 0;
    for (size_t pos = b; pos-- > 0;) {
        const char ch = code[pos];
        if (ch == '}')
            ++depth;
        else if (ch == '{' && depth > 0)
            --depth;
        else if (ch == '{') {
            size_t close = pos;
            while (close > 0 && (file[close - 1] == ' ' || file[close - 1] == '\n' || file[close - 1] == '\r' ||
                                 file[close - 1] == '\t' || IsNameChar(file[close - 1])))
                --close; // " const", "override"
            if (close == 0 || file[close - 1] != ')')
                continue;
            int d = 0;
            size_t open = close - 1;
            for (; open > 0; --open) {
                if (code[open] == ')')
                    ++d;
                else if (code[open] == '(' && --d == 0)
                    break;
            }
            size_t nameEnd = open;
            size_t nameBegin = nameEnd;
            while (nameBegin > 0 && IsNameChar(file[nameBegin - 1]))
                --nameBegin;
            if (nameBegin == nameEnd)
                return;
            const std::vector<Span> params = GroupParts(file, open);
            for (size_t i = 0; i < params.size(); ++i) {
                std::string decl = file.substr(params[i].begin, params[i].end - params[i].begin);
                if (const size_t eq = decl.find('='); eq != std::string::npos)
                    decl.resize(eq);
                const size_t last = decl.find_last_not_of(" \t\r\n");
                if (last == std::string::npos || last + 1 < param.size() ||
                    decl.compare(last + 1 - param.size(), param.size(), param) != 0 ||
                    (last + 1 > param.size() && IsNameChar(decl[last - param.size()])))
                    continue;
                if (decl.find("char") == std::string::npos && decl.find("string") == std::string::npos)
                    return;
                const std::string token = file.substr(nameBegin, nameEnd - nameBegin) + "(";
                for (const CallForm& f : WrapperForms())
                    if (f.token == token)
                        return;
                WrapperForms().push_back({token, i, c.section, true});
                return;
            }
            return;
        }
    }
}

// The row fields the file's lookups are handed: "row.line", "p->partName".
void CollectTextFields(const std::string& file, const std::string& stem)
{
    const std::string code = CodeOnly(file);
    ForEachLookup(file, code, [&](const CallForm& c, const std::vector<Span>& args) {
        const Span a = args[c.textArg];
        CollectWrapper(file, code, c, a);
        for (size_t pos = a.begin; pos < a.end; ++pos) {
            size_t from = 0;
            if (code[pos] == '.' && pos > 0 && (IsNameChar(code[pos - 1]) || code[pos - 1] == ')' || code[pos - 1] == ']'))
                from = pos + 1;
            else if (code.compare(pos, 2, "->") == 0)
                from = pos + 2;
            else
                continue;
            size_t end = from;
            while (end < a.end && IsNameChar(file[end]))
                ++end;
            if (end > from && !(file[from] >= '0' && file[from] <= '9') && SkipSpace(file, end) < file.size() &&
                file[SkipSpace(file, end)] != '(')
                TextFields().emplace(std::make_pair(stem, file.substr(from, end - from)), c.section);
        }
    });
}

// The texts of the game's own sources in the forms docs/texts.md sets out:
// - a lookup (or a function handing its parameter to one) called with its text: every
//   literal of the text argument (both branches of a condition), every constant of the file
//   or of its header that the argument names, and the element of a table's rows that a
//   structured binding in the argument stands for;
// - a table row's field that a lookup is handed, or a scene line's field ("line..."): given
//   as a designated initializer, written in place in a table of the row type, or in the rows
//   of a list field (".pool = {{...}}").
void ScanSceneTexts(const std::string& file, const std::string& fileBase, const std::string& header)
{
    std::map<std::string, std::vector<std::string>> defs;
    CollectConstants(file, defs);
    CollectConstants(header, defs);
    const std::string code = CodeOnly(file);
    // Structured bindings over a table: "for (const auto& [present, line] : tests)" makes
    // `line` stand for the second element of each row, inside that loop only.
    struct Binding {
        std::string table;
        size_t index;
        size_t scopeBegin, scopeEnd;
    };
    std::multimap<std::string, Binding> bindings;
    for (size_t at = code.find('['); at != std::string::npos; at = code.find('[', at + 1)) {
        const size_t close = code.find(']', at);
        if (close == std::string::npos)
            break;
        size_t pos = SkipSpace(code, close + 1);
        if (pos >= code.size() || code[pos] != ':' || (pos + 1 < code.size() && code[pos + 1] == ':'))
            continue;
        pos = SkipSpace(code, pos + 1);
        size_t end = pos;
        while (end < code.size() && IsNameChar(code[end]))
            ++end;
        const std::string table = code.substr(pos, end - pos);
        // The loop's body: after the bracket that closes the loop's head.
        size_t head = end;
        for (int depth = 0; head < code.size(); ++head) {
            const char ch = code[head];
            if (ch == '(' || ch == '[' || ch == '{')
                ++depth;
            else if (ch == ')' && depth-- == 0)
                break;
            else if (ch == ']' || ch == '}')
                --depth;
        }
        size_t body = SkipSpace(code, std::min(head + 1, code.size()));
        size_t scopeEnd = body;
        if (body < code.size() && code[body] == '{') {
            scopeEnd = GroupEnd(file, body);
        } else {
            for (int depth = 0; scopeEnd < code.size(); ++scopeEnd) {
                const char ch = code[scopeEnd];
                if (ch == '(' || ch == '[' || ch == '{')
                    ++depth;
                else if (ch == ')' || ch == ']' || ch == '}')
                    --depth;
                else if (ch == ';' && depth <= 0)
                    break;
            }
        }
        size_t index = 0;
        for (size_t p = at + 1; p < close; ++index) {
            p = SkipSpace(code, p);
            size_t e = p;
            while (e < close && IsNameChar(code[e]))
                ++e;
            if (e == p)
                break;
            bindings.emplace(code.substr(p, e - p), Binding{table, index, close, scopeEnd});
            p = SkipSpace(code, e);
            if (p < close && code[p] == ',')
                ++p;
        }
    }
    ForEachLookup(file, code, [&](const CallForm& c, const std::vector<Span>& args) {
        std::string section = SectionOf(c.section, fileBase);
        if ((c.section == LookupSection::SourceMsg || c.section == LookupSection::SourceFile) && c.textArg == 1) {
            // The lookup's section comes from the source name it is given: __FILE__ or a
            // literal name; any other expression names this file.
            size_t pos = SkipSpace(file, args[0].begin);
            if (pos < file.size() && file[pos] == '"')
                section = LocSourceBaseName(ReadLiteralGroup(file, pos)) +
                          (c.section == LookupSection::SourceMsg ? "_msg" : "");
        }
        std::vector<std::string> texts;
        ExpressionTexts(file, args[c.textArg], defs, texts);
        // A name of the code (not a word of a literal) bound to an element of a table's rows
        // by a loop the call stands in.
        const Span a = args[c.textArg];
        for (size_t pos = a.begin; pos < a.end; ++pos) {
            if (!IsNameChar(code[pos]) || (pos > 0 && IsNameChar(code[pos - 1])))
                continue;
            size_t end = pos;
            while (end < a.end && IsNameChar(code[end]))
                ++end;
            const auto [first, last] = bindings.equal_range(code.substr(pos, end - pos));
            for (auto b = first; b != last; ++b) {
                if (pos < b->second.scopeBegin || pos >= b->second.scopeEnd)
                    continue;
                for (size_t t = code.find(b->second.table); t != std::string::npos;
                     t = code.find(b->second.table, t + 1)) {
                    if (!IsWordAt(code, t, b->second.table))
                        continue;
                    size_t p = SkipSpace(file, t + b->second.table.size());
                    if (p < file.size() && file[p] == '[')
                        p = SkipSpace(file, GroupEnd(file, p));
                    if (p < file.size() && file[p] == '=')
                        p = SkipSpace(file, p + 1);
                    if (p >= file.size() || file[p] != '{')
                        continue;
                    for (const Span& row : GroupParts(file, p)) {
                        const size_t r = SkipSpace(file, row.begin);
                        if (r >= file.size() || file[r] != '{')
                            continue;
                        const std::vector<Span> cells = GroupParts(file, r);
                        if (b->second.index < cells.size())
                            ExpressionTexts(file, cells[b->second.index], {}, texts);
                    }
                    break;
                }
            }
            pos = end;
        }
        for (const std::string& t : texts)
            AddScannedText(LocSourceText(t), section, {});
    });
    // Designated fields.
    for (size_t at = code.find('.'); at != std::string::npos; at = code.find('.', at + 1)) {
        if (at > 0 && (IsNameChar(code[at - 1]) || code[at - 1] == '.'))
            continue;
        size_t pos = at + 1;
        while (pos < file.size() && IsNameChar(file[pos]))
            ++pos;
        const std::string field = file.substr(at + 1, pos - at - 1);
        pos = SkipSpace(file, pos);
        if (field.empty() || pos >= file.size() || file[pos] != '=' || (pos + 1 < file.size() && file[pos + 1] == '='))
            continue;
        pos = SkipSpace(file, pos + 1);
        if (const std::optional<std::string> section = DesignatedSection(field, fileBase);
            section && pos < file.size() && file[pos] == '"') {
            AddScannedText(LocSourceText(ReadLiteralGroup(file, pos)), *section, {});
        } else if (auto row = Rows().rowFields.find(field); row != Rows().rowFields.end() && pos < file.size() &&
                                                           file[pos] == '{') {
            RowTexts(file, pos, row->second, fileBase, defs);
        }
    }
    // Tables of a row type: "TCry kCries[5] = {", "std::vector<TMend> kMends = {".
    for (const auto& [type, fields] : Rows().fields) {
        const std::string& stem = Rows().stems[type];
        if (std::none_of(fields.begin(), fields.end(),
                         [&](const std::string& f) { return FieldSection(stem, f, fileBase); }))
            continue;
        for (size_t at = code.find(type); at != std::string::npos; at = code.find(type, at + 1)) {
            if (!IsWordAt(code, at, type))
                continue;
            size_t pos = SkipSpace(file, at + type.size());
            if (pos < file.size() && file[pos] == '>')
                pos = SkipSpace(file, pos + 1);
            else if (pos < file.size() && file[pos] == ',') { // std::array<T, N>
                const size_t close = file.find('>', pos);
                if (close == std::string::npos)
                    continue;
                pos = SkipSpace(file, close + 1);
            }
            const size_t nameBegin = pos;
            while (pos < file.size() && (IsNameChar(file[pos]) || file.compare(pos, 2, "::") == 0))
                pos += file[pos] == ':' ? 2 : 1;
            if (pos == nameBegin)
                continue;
            pos = SkipSpace(file, pos);
            if (pos < file.size() && file[pos] == '[')
                pos = SkipSpace(file, GroupEnd(file, pos));
            if (pos < file.size() && file[pos] == '=')
                pos = SkipSpace(file, pos + 1);
            if (pos < file.size() && file[pos] == '{')
                RowTexts(file, pos, type, fileBase, defs);
        }
    }
}

} // namespace

void LocSetScanDataFolder(const std::string& folder) { gDataFolder = folder; }

void LocClearUsageMarks()
{
    for (TLocEntry& e : gLocTable.entries)
        e[kLocColUsage].clear();
}

void LocRemoveUnusedEntries()
{
    auto& v = gLocTable.entries;
    v.erase(std::remove_if(v.begin(), v.end(), [](const TLocEntry& e) { return e[kLocColUsage].empty(); }), v.end());
    gLocTable.Touch();
}

void AddScannedText(std::string text, const std::string& section, const std::string& note)
{
    for (char& c : text)
        if (c == '\r' || c == '\n')
            c = ' ';
    const size_t b = text.find_first_not_of(' ');
    if (b == std::string::npos)
        return;
    text = text.substr(b, text.find_last_not_of(' ') - b + 1);
    const size_t pos = LocFindEntryNode(text, section);
    if (pos < gLocTable.entries.size()) {
        gLocTable.SetSection(pos, section);
        TLocEntry& e = gLocTable.entries[pos];
        e[kLocColNote] = note;
        e[kLocColUsage] = "C";
    } else {
        TLocEntry e;
        e[kLocColKey] = text;
        e[kLocColEnglish] = text;
        e[kLocColSection] = section;
        e[kLocColNote] = note;
        e[kLocColUsage] = "C";
        gLocTable.Append(std::move(e));
    }
}

namespace {
// The project's code that only exercises the game (its tests, fuzzers and benchmarks) hands
// lookups texts of its own: they are no texts of the game, and one of them matching a
// game's text would move that text into its section.
bool IsNotGameCode(const std::string& folderName)
{
    const std::string n = Lower(folderName);
    return n == "tests" || n == "fuzz" || n == "bench";
}
} // namespace

void ScanSourceFolder(const std::string& folder)
{
    // The row types first: a table may use a type that another file declares.
    Rows() = {};
    TextFields().clear();
    WrapperForms().clear();
    FolderWalk([](const std::string& path, const std::string& name) {
        const std::string lower = Lower(name);
        std::string text;
        if ((lower.find(".cpp") != std::string::npos || lower.ends_with(".h")) && LocReadDataFile(path, text) &&
            text.find('\0') == std::string::npos) {
            text = WithoutComments(text);
            CollectRowTypes(text, Stem(path));
            CollectTextFields(text, Stem(path));
        }
    }, IsNotGameCode).Run(folder);
    FolderWalk([](const std::string& path, const std::string& name) {
        const std::string lower = Lower(name);
        const size_t cpp = lower.find(".cpp");
        // The file is opened by its real name: on this file system letter case counts.
        if (cpp != std::string::npos)
            ScanSourceFile(path, lower.substr(0, cpp));
    }, IsNotGameCode).Run(folder);
}

void ScanSourceFile(const std::string& path, const std::string& fileBase)
{
    std::string file;
    // A name like "x.cpp.o" passes the name test; a file holding zero bytes is no source.
    if (!LocReadDataFile(path, file) || file.find('\0') != std::string::npos)
        return;
    std::string folderBase = fileBase;
    {
        std::string first = file.substr(0, std::min<size_t>(file.size(), 1023));
        const size_t nl = first.find('\n');
        if (nl != std::string::npos)
            first = first.substr(0, nl + 1);
        if (first.find("//#*#") != std::string::npos) {
            first = first.substr(0, first.find_first_of("\r\n"));
            folderBase = first.size() > 5 ? first.substr(5) : std::string();
        }
    }
    const FormDef forms[] = {{kLocGet.c_str(), Form::Get},         {kLocGetC.c_str(), Form::GetC},
                             {kHoItem.c_str(), Form::HoItem},      {kString.c_str(), Form::String},
                             {kPicItem.c_str(), Form::PicItem},    {kScrString.c_str(), Form::ScrString},
                             {kHoPicItem.c_str(), Form::HoPicItem}};
    // A form counts where it stands in code: its name in a literal or a comment is no call.
    const std::string calls = CodeOnly(file);
    for (const FormDef& f : forms) {
        const std::string token = f.token;
        size_t search = 0;
        for (;;) {
            const size_t at = calls.find(token, search);
            if (at == std::string::npos)
                break;
            size_t pos = at + token.size();
            std::string note;
            if (f.form == Form::HoItem) {
                const size_t lineStart = file.rfind('\n', at);
                const size_t from = lineStart == std::string::npos ? 0 : lineStart + 1;
                const std::string before = file.substr(from, at - from);
                const size_t call = before.find("AddHiddenObject");
                if (call == std::string::npos) {
                    search = at + 1;
                    continue;
                }
                size_t wpos = call + std::string("AddHiddenObject").size() + 1;
                std::string widget;
                if (wpos <= before.size() && NextQuoted(before, wpos, widget))
                    note = FindWidgetImagePath("screen\\" + folderBase, widget);
            } else if (f.form == Form::PicItem || f.form == Form::HoPicItem) {
                std::string widget;
                if (!LiteralArgumentAt(file, pos, true)) {
                    search = pos;
                    continue;
                }
                NextQuoted(file, pos, widget);
                note = FindWidgetImagePath(f.form == Form::PicItem ? std::string("screen\\inventory")
                                                                   : "screen\\" + folderBase,
                                           widget);
            }
            // The text must begin on the line of the form, as the form's argument: a literal
            // further on ("LOC_GET_STRING(kLines[i]), \"0xffffffff\")") is another call's.
            if (!LiteralArgumentAt(file, pos, false)) {
                search = pos;
                continue;
            }
            std::string text;
            NextQuoted(file, pos, text);
            JoinRest(file, pos, text);
            std::string section;
            switch (f.form) {
            case Form::Get:
            case Form::GetC: break;
            case Form::HoItem: section = fileBase; break;
            case Form::String: section = fileBase + "_msg"; break;
            case Form::PicItem: section = "inventory"; break;
            case Form::HoPicItem: section = folderBase; break;
            case Form::ScrString:
                section = text;
                text.clear();
                if (!LiteralArgumentAt(file, pos, true)) {
                    search = pos;
                    continue;
                }
                NextQuoted(file, pos, text);
                JoinRest(file, pos, text);
                break;
            }
            AddScannedText(LocSourceText(text), section, note);
            search = pos;
        }
    }
    std::string header;
    {
        const size_t dot = path.rfind('.');
        if (dot != std::string::npos && !LocReadDataFile(path.substr(0, dot) + ".h", header))
            header.clear();
    }
    const std::string code = WithoutComments(file);
    header = WithoutComments(header);
    CollectRowTypes(code, Stem(path));
    CollectRowTypes(header, Stem(path));
    CollectTextFields(code, Stem(path));
    ScanSceneTexts(code, fileBase, header);
}

void ScanScreenFolder(const std::string& folder)
{
    FolderWalk([](const std::string& path, const std::string& name) {
        const std::string lower = Lower(name);
        if (lower.find(".xml") != std::string::npos)
            ScanLayoutFile(path);
        else if (lower == "text")
            ScanTrailerTextFile(path);
    }).Run(folder);
}

std::string LocLayoutSection(const std::string& path)
{
    const std::string p = Lower(Backslashed(DataRelative(path)));
    const size_t at = p.find("screen\\");
    if (at == std::string::npos)
        return {};
    const size_t from = at + 7;
    const size_t end = p.find('\\', from);
    return p.substr(from, end == std::string::npos ? std::string::npos : end - from) + "_layout";
}

std::string LocTrailerSection(const std::string& path)
{
    const std::string p = Lower(Backslashed(DataRelative(path)));
    const size_t at = p.find("screen\\");
    const size_t last = p.rfind('\\');
    std::string mid;
    if (at != std::string::npos && last != std::string::npos && last >= at + 7)
        mid = p.substr(at + 7, last - at - 7);
    std::replace(mid.begin(), mid.end(), '\\', '_');
    return "trailer_" + mid;
}

void ScanLayoutFile(const std::string& path)
{
    TiXmlDocument doc;
    if (!LoadDocument(path, doc))
        return;
    const TiXmlElement* layout = doc.FirstChildElement("WidgetLayout");
    if (!layout)
        return;
    const std::string section = LocLayoutSection(path);
    for (const TiXmlElement* w = layout->FirstChildElement("Widget"); w; w = w->NextSiblingElement("Widget")) {
        const TiXmlElement* text = w->FirstChildElement("Text");
        const char* value = text ? text->Attribute("value") : nullptr;
        if (value)
            AddScannedText(WideToAnsi(Utf8ToWide(value)), section, {});
    }
}

void ScanTrailerTextFile(const std::string& path)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return;
    const std::string section = LocTrailerSection(path);
    char buf[1024];
    for (;;) {
        if (!std::fgets(buf, sizeof buf, f))
            break;
        if (!std::fgets(buf, sizeof buf, f))
            break;
        std::string line = buf;
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
            line.pop_back();
        if (!line.empty())
            AddScannedText(line, section, {});
        if (!std::fgets(buf, sizeof buf, f) || !std::fgets(buf, sizeof buf, f))
            break;
    }
    std::fclose(f);
}

std::string FindWidgetImagePath(const std::string& folder, const std::string& widgetName)
{
    GrpFolderFind find;
    find.pattern = folder + "\\*.*";
    for (int ok = GrpFindFirstFolder(find); ok; ok = GrpFindNextFolder(find)) {
        const std::string sub = find.foundName;
        std::string r = FindWidgetImagePath(folder + "\\" + sub, widgetName);
        if (!r.empty())
            return r;
    }
    TiXmlDocument doc;
    if (!LoadDocument(folder + "\\layout.xml", doc)) {
        // Not in the index: the loose file under the data folder.
        std::string rel = folder + "\\layout.xml";
        std::replace(rel.begin(), rel.end(), '\\', '/');
        if (DataFolder().empty() || !LoadDocument(DataFolder() + rel, doc))
            return {};
    }
    const TiXmlElement* layout = doc.FirstChildElement("WidgetLayout");
    if (!layout)
        return {};
    for (const TiXmlElement* w = layout->FirstChildElement("Widget"); w; w = w->NextSiblingElement("Widget")) {
        const TiXmlElement* image = w->FirstChildElement("Image");
        const char* name = w->Attribute("name");
        if (!image || !name || widgetName != name)
            continue;
        const char* v = image->Attribute("value");
        const std::string imageName = v ? v : "";
        const bool png = FindFileIndexEntry(imageName + ".png") >= 0;
        // Relative to the workbook, which lies in the data folder: the link opens on the
        // translator's machine, and says nothing of where the exporter keeps the data.
        std::string rel = imageName + (png ? ".png" : ".jpg");
        std::replace(rel.begin(), rel.end(), '\\', '/');
        return rel;
    }
    return {};
}
