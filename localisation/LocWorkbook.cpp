#include "localisation/LocWorkbook.h"

#include "files/FileIndex.h"
#include "files/GrpFile.h"
#include "files/XmlDepth.h"
#include "localisation/LocTable.h"
#include "platform/AtomicFile.h"
#include "platform/FileRead.h"
#include "platform/Log.h"

#include <tinyxml.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <mutex>
#include <set>
#include <sstream>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

const char kKeyHeading12[] = "Original (DONT EDIT!!!)";
const char kKeyHeading3[] = "GAME KEY (DONT EDIT)";
const char kBannerStars[] = "*******************************************";
const char* const kLanguageHeadings[13] = {"ENGLISH",    "RUSSIAN",    "GERMAN",  "FRENCH",   "DUTCH",
                                           "KOREAN",     "JAPANESE",   "SPANISH", "PORTUGUESE", "ITALIEN",
                                           "SWEDISCH",   "NORWEGIAN",  "FINNISH"};

int Format() { return gLocTable.workbookFormat == 1 ? 1 : gLocTable.workbookFormat == 2 ? 2 : 3; }

std::string LowerAscii(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return s;
}

// ---------------------------------------------------------------- writing

// Cell texts keep their blanks, so this program never lets the XML library condense white
// space. The setting is the library's global: it is set once before main runs, never
// switched around a parse while another thread may be parsing.
struct KeepBlanks {
    KeepBlanks() { TiXmlBase::SetCondenseWhiteSpace(false); }
} gKeepBlanks;

// XML 1.0 has no control characters but these; a reference to any other makes the file
// unreadable for every other tool.
bool AllowedInXml(unsigned char c) { return c >= 32 || c == '\t' || c == '\n' || c == '\r'; }

// The library's escaping, except that '&' is always escaped: the library passes "&#x"
// through as it stands, which would turn a text holding "&#x41;" into "A" on reading.
// Control characters XML cannot hold are dropped; returns whether any was.
bool Escape(std::string& out, const std::string& text)
{
    static const char kHex[] = "0123456789ABCDEF";
    bool dropped = false;
    for (char ch : text) {
        const unsigned char c = (unsigned char)ch;
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default:
            if (!AllowedInXml(c)) {
                dropped = true;
            } else if (c < 32) {
                out += "&#x";
                out += kHex[c >> 4];
                out += kHex[c & 15];
                out += ';';
            } else {
                out += ch;
            }
        }
    }
    return dropped;
}

std::string CellText(const TLocEntry& e, int col)
{
    if (col == 6 || col == 7)
        return e[col];
    return WideToUtf8(CodePageToWide(e[col], col == kLocColRussian ? 1 : 0));
}

struct Writer {
    std::string out;
    const LocWarning& warn;
    bool dropped = false; // a control character left the texts of the current row

    void Line(int depth, const std::string& text)
    {
        out.append(size_t(depth) * 4, ' ');
        out += text;
        out += '\n';
    }
    void Cell(int depth, const std::string& utf8, const char* style, const std::string* href = nullptr)
    {
        std::string open = "<Cell";
        if (style) {
            open += " ss:StyleID=\"";
            open += style;
            open += '"';
        }
        if (href) {
            open += " ss:HRef=\"";
            dropped |= Escape(open, *href);
            open += '"';
        }
        open += '>';
        Line(depth, open);
        if (utf8.empty()) {
            Line(depth + 1, "<Data ss:Type=\"String\" />");
        } else {
            std::string data = "<Data ss:Type=\"String\">";
            dropped |= Escape(data, utf8);
            data += "</Data>";
            Line(depth + 1, data);
        }
        Line(depth, "</Cell>");
    }
    void HeaderRow(int depth, const char* keyHeading)
    {
        Line(depth, "<Row>");
        Cell(depth + 1, keyHeading, "s63");
        for (const char* h : kLanguageHeadings)
            Cell(depth + 1, h, "s63");
        Line(depth, "</Row>");
    }
    void BannerRow(int depth, const std::string& utf8)
    {
        Line(depth, "<Row>");
        Cell(depth + 1, "", "s63");
        Cell(depth + 1, utf8, "s63");
        Line(depth, "</Row>");
    }
    void DataRow(int depth, const TLocEntry& e, bool scramble, const std::string* sectionCell)
    {
        dropped = false;
        Line(depth, "<Row>");
        std::string key = CellText(e, kLocColKey);
        if (scramble)
            key = LocScrambleKey(key);
        const std::string note = CellText(e, kLocColNote);
        Cell(depth + 1, key, nullptr, e[kLocColNote].empty() ? nullptr : &note);
        for (int col = 1; col <= kLocColNote; ++col) {
            if (col == kLocColSection && sectionCell)
                Cell(depth + 1, *sectionCell, nullptr);
            else
                Cell(depth + 1, CellText(e, col), nullptr);
        }
        Line(depth, "</Row>");
        if (dropped) {
            std::string key = CellText(e, kLocColKey);
            key.erase(std::remove_if(key.begin(), key.end(), [](char c) { return !AllowedInXml((unsigned char)c); }),
                      key.end());
            warn("Control characters dropped from the texts of \"" + key + "\"\n");
        }
    }
};

void WriteBanner(Writer& w, const std::string& title)
{
    w.BannerRow(3, "");
    w.BannerRow(3, kBannerStars);
    w.BannerRow(3, WideToUtf8(CodePageToWide(title, 0)));
    w.BannerRow(3, kBannerStars);
    w.BannerRow(3, "");
}

std::string SheetAttr(const std::string& name)
{
    std::string s = "<Worksheet ss:Name=\"";
    Escape(s, WideToUtf8(CodePageToWide(name, 0)));
    return s + "\">";
}

// ---------------------------------------------------------------- reading

// The format's elements and attributes belong to this namespace, whatever prefix a file
// gives it: spreadsheet programs write "ss:Worksheet" with the prefix declared on the root,
// this program's older files "Worksheet" under a default namespace and "ss:" attributes
// without declaring the prefix. The settings such programs add (document properties,
// window and print options, names) come in other namespaces and are passed over.
constexpr std::string_view kSpreadsheetNs = "urn:schemas-microsoft-com:office:spreadsheet";

// The namespace declarations in scope at an element, its own before those around it. The
// XML library knows no namespaces: it keeps every name as written, prefix and all.
class NsScope {
public:
    NsScope() = default;
    NsScope(const TiXmlElement& e, const NsScope& outer) : m_outer(&outer)
    {
        for (const TiXmlAttribute* a = e.FirstAttribute(); a; a = a->Next()) {
            const std::string& n = a->NameTStr();
            if (n.compare(0, 5, "xmlns") != 0)
                continue;
            if (n.size() == 5)
                m_own.emplace_back(std::string_view(), &a->ValueStr());
            else if (n[5] == ':')
                m_own.emplace_back(std::string_view(n).substr(6), &a->ValueStr());
        }
    }

    // Whether a name as written is the format's `local`. An attribute without a prefix has no
    // namespace and is taken; so is an element in no namespace at all, as hand-made files
    // and older ones write them, and the prefix "ss" where a file does not declare it.
    bool IsSpreadsheet(std::string_view written, std::string_view local, bool attribute) const
    {
        const size_t colon = written.find(':');
        const bool prefixed = colon != std::string_view::npos;
        if (written.substr(prefixed ? colon + 1 : 0) != local)
            return false;
        if (attribute && !prefixed)
            return true;
        const std::string_view prefix = prefixed ? written.substr(0, colon) : std::string_view();
        const std::string* ns = Find(prefix);
        if (!ns)
            return !prefixed || prefix == "ss";
        return ns->empty() ? !prefixed : *ns == kSpreadsheetNs;
    }

private:
    // The namespace a prefix ("" for the default one) stands for; null when undeclared.
    const std::string* Find(std::string_view prefix) const
    {
        for (const NsScope* s = this; s; s = s->m_outer)
            for (auto it = s->m_own.rbegin(); it != s->m_own.rend(); ++it)
                if (it->first == prefix)
                    return it->second;
        return nullptr;
    }

    const NsScope* m_outer = nullptr;
    std::vector<std::pair<std::string_view, const std::string*>> m_own;
};

// Calls `f`(child, its scope) for each child element that is the format's `local`, until
// `f` returns false.
template <class F>
void ForEachChild(const TiXmlElement& parent, const NsScope& scope, std::string_view local, F f)
{
    for (const TiXmlElement* c = parent.FirstChildElement(); c; c = c->NextSiblingElement()) {
        const NsScope inner(*c, scope);
        if (inner.IsSpreadsheet(c->ValueStr(), local, false) && !f(*c, inner))
            return;
    }
}

const std::string* SpreadsheetAttribute(const TiXmlElement& e, const NsScope& scope, std::string_view local)
{
    for (const TiXmlAttribute* a = e.FirstAttribute(); a; a = a->Next())
        if (scope.IsSpreadsheet(a->NameTStr(), local, true))
            return &a->ValueStr();
    return nullptr;
}

bool IntAttribute(const TiXmlElement& e, const NsScope& scope, std::string_view local, int& value)
{
    const std::string* s = SpreadsheetAttribute(e, scope, local);
    if (!s)
        return false;
    char* end = nullptr;
    const long long v = std::strtoll(s->c_str(), &end, 10);
    if (end == s->c_str())
        return false;
    value = int(std::clamp<long long>(v, INT_MIN / 2, INT_MAX / 2));
    return true;
}

// A cell's text: all of it, as a spreadsheet program writes a text of several fonts as
// markup inside the Data element.
void AppendTexts(const TiXmlNode& node, std::string& out)
{
    for (const TiXmlNode* n = node.FirstChild(); n; n = n->NextSibling()) {
        if (const TiXmlText* t = n->ToText())
            out += t->ValueStr();
        else if (n->ToElement())
            AppendTexts(*n, out);
    }
}

std::string ReplaceAll(std::string s, const std::string& what, const std::string& with)
{
    for (size_t p = s.find(what); p != std::string::npos; p = s.find(what, p + with.size()))
        s.replace(p, what.size(), with);
    return s;
}

std::string ConvertCell(const std::string& utf8, int column)
{
    if (column == kLocColKey)
        return WideToCodePage(Utf8ToWide(utf8), 0);
    if (column == 6 || column == 7) {
        std::u16string out;
        for (char16_t c : Utf8ToWide(utf8)) {
            if (c == u'\u2026')
                out += u"...";
            else
                out += c;
        }
        return WideToUtf8(out);
    }
    // The closing single quote (0x92) stays: the fonts draw it, and the texts show the curly
    // quotes the sources and translators wrote instead of a straight apostrophe.
    return ReplaceAll(WideToCodePage(Utf8ToWide(utf8), column == kLocColRussian ? 1 : 0), "\x85", "...");
}

enum class Walk { Load, Import };

// "A", "B", ..., "Z", "AA": a column as spreadsheet programs name it.
std::string ColumnName(int col)
{
    std::string name;
    for (int n = col + 1; n > 0; n = (n - 1) / 26)
        name.insert(name.begin(), char('A' + (n - 1) % 26));
    return name;
}

// The columns a Table's cells merged downwards still cover: for each column, how many of
// the rows to come. A spreadsheet program writes the rows below such a cell without the
// covered cells and without "Index": the next cell of such a row stands past them.
using Coverage = std::array<int, kLocColumns>;

// One row's cells, read.
struct RowCells {
    TLocEntry e;
    std::string keyUtf8; // column A as written, for what is said about the row
};

// Reads a row's cells by column: counted from 0, a cell's "Index" (counted from 1) moving it
// on to that column, a cell merged across columns moving the next one past them, columns
// covered by a cell merged down from a row above passed over. Spreadsheet programs leave
// out empty cells this way; one with no Data leaves its column empty. A cell whose "Index"
// goes back to a column already read makes the row unreadable: false, with why.
bool ReadCells(const TiXmlElement& row, const NsScope& scope, Coverage& covered, RowCells& out, std::string& why)
{
    Coverage below{};
    for (size_t c = 0; c < below.size(); ++c)
        below[c] = std::max(0, covered[c] - 1);
    int col = 0;
    bool ok = true;
    ForEachChild(row, scope, "Cell", [&](const TiXmlElement& cell, const NsScope& cellScope) {
        int n;
        if (IntAttribute(cell, cellScope, "Index", n)) {
            if (n < 1 || n - 1 < col) {
                why = "a Cell's ss:Index=\"" + std::to_string(n) + "\" " +
                      (n < 1 ? std::string("is no column (they count from 1)")
                             : "goes back to column " + ColumnName(n - 1) + " after column " + ColumnName(col - 1) +
                                   " (cells go forwards)");
                ok = false;
                return false;
            }
            col = n - 1;
        }
        while (col < kLocColumns && covered[size_t(col)] > 0)
            ++col;
        if (col >= kLocColumns)
            return false;
        ForEachChild(cell, cellScope, "Data", [&](const TiXmlElement& data, const NsScope&) {
            std::string text;
            AppendTexts(data, text);
            if (col == kLocColKey)
                out.keyUtf8 = text;
            out.e[size_t(col)] = ConvertCell(text, col);
            return false;
        });
        const int across = IntAttribute(cell, cellScope, "MergeAcross", n) && n > 0 ? std::min(n, kLocColumns) : 0;
        if (IntAttribute(cell, cellScope, "MergeDown", n) && n > 0)
            for (int c = col; c <= col + across && c < kLocColumns; ++c)
                below[size_t(c)] = std::max(below[size_t(c)], n);
        col += 1 + across;
        return true;
    });
    covered = below;
    return ok;
}

// The depth is checked before (WalkWorkbook).
bool ParseWorkbook(const std::string& bytes, TiXmlDocument& doc, std::string* problem)
{
    ParseUtf8Xml(doc, bytes);
    if (doc.Error()) {
        const std::string what = "line " + std::to_string(doc.ErrorRow()) + ": " + doc.ErrorDesc();
        // Whoever asks why says it, once.
        if (problem)
            *problem = what;
        else
            platform::LogWarning("Workbook not read: " + what + "\n");
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- rows one at a time

// The library builds a node for every cell, data element and attribute: the whole
// workbook's tree is tens of megabytes of small blocks, allocated, faulted in and freed
// again at every start, whose holes then stay resident. So the text is cut into its rows
// and a skeleton in which each row is a placeholder (<Row i="n"/>); the library parses the
// skeleton and then each row on its own, into one small tree used over and over. The cut
// follows the library's reading of the markup it accepts; anything else (a processing
// instruction inside an element, a declaration with other than its plain values, unquoted
// or non-ASCII names, a byte the library's UTF-8 reading could take together with a '<' or
// a quote, a zero byte) gives up the cut, and so does any piece that does not parse: the
// whole text is then parsed as it stands, with the library's own error.
struct WorkbookRows {
    std::string skeleton;
    std::vector<std::string> rows;
};

class RowCutter {
public:
    explicit RowCutter(std::string_view text) : m_t(text) {}

    bool Cut(WorkbookRows& out)
    {
        if (!PlainBytes())
            return false;
        out.skeleton.reserve(4096);
        size_t copied = 0; // the skeleton holds the text up to here
        std::string row;   // the row being cut, so far
        while (true) {
            const size_t lt = m_t.find('<', m_i);
            if (lt == std::string_view::npos)
                break;
            // Blanks between two pieces of markup make no node; in a row they are left out,
            // which spares the library's reading of the indentation.
            const std::string_view text = m_t.substr(m_i, lt - m_i);
            if (m_rowAt != std::string_view::npos && !Blank(text))
                row.append(text);
            m_i = lt;
            bool rowEnds = false;
            size_t rowBegins = std::string_view::npos;
            if (Follows("<!--")) {
                if (!SkipPast("-->", 4))
                    return false;
            } else if (Follows("<![CDATA[")) {
                if (!SkipPast("]]>", 9))
                    return false;
            } else if (Follows("<?")) {
                if (!m_open.empty() || !Instruction())
                    return false;
            } else if (Follows("</")) {
                if (m_open.empty())
                    return false;
                const std::string_view name = m_open.back();
                m_i += 2;
                if (m_t.substr(m_i, name.size()) != name)
                    return false;
                m_i += name.size();
                SkipSpace();
                if (At(m_i) != '>')
                    return false;
                ++m_i;
                m_open.pop_back();
                rowEnds = m_rowAt != std::string_view::npos && m_open.size() == m_rowDepth;
            } else {
                const size_t start = m_i;
                std::string_view name;
                bool empty = false;
                const bool outsideRow = m_rowAt == std::string_view::npos;
                m_declarations.clear();
                if (!StartTag(name, empty, outsideRow ? &m_declarations : nullptr))
                    return false;
                // Any prefix: which namespace it stands for is the walk's to say, from the
                // placeholder, which keeps the row's name and its declarations.
                const bool first = outsideRow && name.substr(name.find(':') + 1) == "Row";
                if (first) {
                    rowBegins = start;
                    m_rowAt = start;
                    m_rowDepth = m_open.size();
                    rowEnds = empty;
                    row.clear();
                    m_placeholder = "<";
                    m_placeholder += name;
                    m_placeholder += m_declarations;
                }
                if (!empty)
                    m_open.push_back(name);
            }
            if (m_rowAt != std::string_view::npos)
                row.append(m_t.substr(lt, m_i - lt));
            if (rowBegins != std::string_view::npos) {
                out.skeleton.append(m_t.substr(copied, rowBegins - copied));
                copied = rowBegins;
            }
            if (rowEnds) {
                out.skeleton += m_placeholder + " i=\"" + std::to_string(out.rows.size()) + "\" />";
                out.rows.push_back(std::move(row));
                row = std::string();
                copied = m_i;
                m_rowAt = std::string_view::npos;
            }
        }
        if (m_rowAt != std::string_view::npos)
            return false;
        out.skeleton.append(m_t.substr(copied));
        return true;
    }

private:
    char At(size_t i) const { return i < m_t.size() ? m_t[i] : '\0'; }
    bool Follows(std::string_view s) const { return m_t.substr(m_i, s.size()) == s; }
    static bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
    static bool Blank(std::string_view text)
    {
        for (char c : text)
            if (!IsSpace(c))
                return false;
        return true;
    }
    static bool NameStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
    static bool NameChar(char c)
    {
        return NameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == ':';
    }
    void SkipSpace()
    {
        while (IsSpace(At(m_i)))
            ++m_i;
    }
    // Past the first `end` that starts `from` bytes on.
    bool SkipPast(std::string_view end, size_t from)
    {
        const size_t at = m_t.find(end, m_i + from);
        if (at == std::string_view::npos)
            return false;
        m_i = at + end.size();
        return true;
    }
    bool Name(std::string_view& name)
    {
        const size_t start = m_i;
        if (!NameStart(At(m_i)))
            return false;
        while (NameChar(At(m_i)))
            ++m_i;
        name = m_t.substr(start, m_i - start);
        return true;
    }
    // A quoted value at its quote (no '<' or '>' in it when `plain`).
    bool Quoted(bool plain)
    {
        const char quote = At(m_i);
        if (quote != '"' && quote != '\'')
            return false;
        const size_t close = m_t.find(quote, m_i + 1);
        if (close == std::string_view::npos ||
            (plain && m_t.substr(m_i, close - m_i).find_first_of("<>") != std::string_view::npos))
            return false;
        m_i = close + 1;
        return true;
    }
    // "<?...>" before the root. Markup the library does not know ends at the first '>'; its
    // declaration ("<?xml", any case) reads quoted values that may hold one, so only the
    // plain form "<?xml name="value" ... ?>" with the three names it knows is taken.
    bool Instruction()
    {
        const size_t gt = m_t.find('>', m_i);
        if (gt == std::string_view::npos)
            return false;
        std::string tag(m_t.substr(m_i, 5));
        for (char& c : tag)
            c = char(std::tolower((unsigned char)c));
        if (tag != "<?xml") {
            m_i = gt + 1;
            return true;
        }
        m_i += 5;
        while (true) {
            const size_t before = m_i;
            SkipSpace();
            if (Follows("?>")) {
                m_i += 2;
                return true;
            }
            std::string_view name;
            if (m_i == before || !Name(name) ||
                (name != "version" && name != "encoding" && name != "standalone") || !Value(true))
                return false;
        }
    }
    // An attribute's '=' and quoted value, after its name.
    bool Value(bool plain)
    {
        SkipSpace();
        if (At(m_i) != '=')
            return false;
        ++m_i;
        SkipSpace();
        return Quoted(plain);
    }
    // "<name attr="value" ...>" or ".../>"; values quoted. Adds the namespace declarations
    // among the attributes, as written, to `declarations` when given.
    bool StartTag(std::string_view& name, bool& empty, std::string* declarations)
    {
        ++m_i;
        if (!Name(name))
            return false;
        const char next = At(m_i);
        if (!IsSpace(next) && next != '/' && next != '>')
            return false;
        while (true) {
            SkipSpace();
            if (At(m_i) == '>') {
                ++m_i;
                return true;
            }
            if (At(m_i) == '/') {
                if (At(m_i + 1) != '>')
                    return false;
                m_i += 2;
                empty = true;
                return true;
            }
            std::string_view attribute;
            const size_t at = m_i;
            if (!Name(attribute) || !Value(false))
                return false;
            if (declarations && attribute.substr(0, 5) == "xmlns" &&
                (attribute.size() == 5 || attribute[5] == ':')) {
                *declarations += ' ';
                declarations->append(m_t.substr(at, m_i - at));
            }
        }
    }
    // No zero byte (the library stops there) and no UTF-8 lead byte whose sequence holds a
    // '<', a quote or runs past the end: then reading bytes finds the markup where the
    // library's UTF-8 reading does.
    bool PlainBytes() const
    {
        const auto* p = reinterpret_cast<const unsigned char*>(m_t.data());
        const size_t n = m_t.size();
        if (std::memchr(p, 0, n))
            return false;
        for (size_t i = 0; i < n; ++i) {
            const unsigned char c = p[i];
            if (c < 0xC2)
                continue;
            const size_t length = c <= 0xDF ? 2 : c <= 0xEF ? 3 : c <= 0xF4 ? 4 : 1;
            for (size_t k = 1; k < length; ++k) {
                const unsigned char f = i + k < n ? p[i + k] : 0;
                if (f == '<' || f == '"' || f == '\'' || f == 0)
                    return false;
            }
        }
        return true;
    }

    std::string_view m_t;
    size_t m_i = 0;
    std::vector<std::string_view> m_open;    // names of the open elements
    size_t m_rowAt = std::string_view::npos; // where the row being cut begins
    size_t m_rowDepth = 0;                   // open elements around it
    std::string m_placeholder;               // its start tag in the skeleton, less the end
    std::string m_declarations;              // the namespace declarations of a start tag
};

// Why a workbook gave no text row, as the tools and the game say it.
std::string NoTextRow(size_t sheets, const std::string* tableless, size_t rows, int format)
{
    std::string why = "no text row: ";
    if (sheets == 0)
        return why + "its Workbook has no Worksheet";
    if (rows == 0 && tableless)
        return why + "its Worksheet \"" + *tableless + "\" has no Table";
    if (rows == 0)
        return why + "its Table has no Row";
    return why + "none of its " + std::to_string(rows) + " rows has a key in column A" +
           (format == 1 ? std::string() : " and a section in column R");
}

// What a walk met besides the rows it took.
struct WalkCount {
    // Rows with a key in column A but no section in column R (formats 2 and 3): passed over.
    size_t withoutSection = 0;
    std::string firstWithoutSection; // its key, UTF-8
    // Rows whose column A a key cell merged down from a row above covers: their own key is
    // gone, so they reach no text.
    size_t underMergedKey = 0;
    int firstUnderMergedKey = 0; // its row, counted from 1
    std::string mergedKey;       // the key merged over it, UTF-8
    int mergedKeyRow = 0;        // and that key's row
};

// A row taken: its 20 columns and its key as the workbook wrote it (UTF-8, unscrambled).
struct TakenRow {
    TLocEntry e;
    std::string keyUtf8;
};

// Walks every usable row of a parsed workbook; `rowOf` gives the row element to read for
// each row element of the document (null: the walk stops, `rowsRead` false). False, with
// the reason, when no row is taken or a row cannot be read. A Worksheet without a Table is
// passed over: spreadsheet programs write one for an empty sheet.
template <class Take, class RowOf>
bool WalkDocument(const TiXmlDocument& doc, Walk walk, Take take, RowOf rowOf, bool& rowsRead, std::string* problem,
                  WalkCount* count)
{
    rowsRead = true;
    const NsScope outside;
    const TiXmlElement* book = doc.FirstChildElement();
    while (book && !NsScope(*book, outside).IsSpreadsheet(book->ValueStr(), "Workbook", false))
        book = book->NextSiblingElement();
    if (!book) {
        if (problem)
            *problem = "no Workbook element of the namespace " + std::string(kSpreadsheetNs);
        return false;
    }
    const NsScope bookScope(*book, outside);
    const int format = Format();
    const std::string heading = format == 3 ? kKeyHeading3 : kKeyHeading12;
    size_t sheets = 0, rows = 0, taken = 0;
    std::optional<std::string> tableless; // the first sheet without a Table
    std::string failure;                  // why a row could not be read
    ForEachChild(*book, bookScope, "Worksheet", [&](const TiXmlElement& sheet, const NsScope& sheetScope) {
        ++sheets;
        const std::string* name = SpreadsheetAttribute(sheet, sheetScope, "Name");
        bool hasTable = false;
        ForEachChild(sheet, sheetScope, "Table", [&](const TiXmlElement& table, const NsScope& tableScope) {
            hasTable = true;
            if (format == 1 && !name)
                return false; // a sheet without a name has no section
            const std::string sheetName = name ? LowerAscii(ConvertCell(*name, kLocColSection)) : std::string();
            const bool common = sheetName.find("common") != std::string::npos;
            Coverage covered{};
            int rowNumber = 0; // counted from 1, as the sheet shows it
            std::string mergedKey; // the last key cell merged down, UTF-8, and its row
            int mergedKeyRow = 0;
            ForEachChild(table, tableScope, "Row", [&](const TiXmlElement& row, const NsScope&) {
                const TiXmlElement* content = rowOf(&row);
                if (!content) {
                    rowsRead = false;
                    return false;
                }
                ++rows;
                const NsScope rowScope(*content, tableScope);
                // A row that says where it stands skips the rows before it, and with them
                // what merged cells cover.
                int at;
                if (IntAttribute(*content, rowScope, "Index", at) && at > rowNumber + 1) {
                    const int gap = at - rowNumber - 1;
                    for (int& c : covered)
                        c = std::max(0, c - gap);
                    rowNumber = at;
                } else {
                    ++rowNumber;
                }
                RowCells cells;
                std::string why;
                const bool keyCovered = covered[kLocColKey] > 0;
                if (!ReadCells(*content, rowScope, covered, cells, why)) {
                    failure = "row " + std::to_string(rowNumber) + " of the Worksheet \"" + (name ? *name : "") +
                              "\": " + why;
                    return false;
                }
                if (keyCovered) {
                    if (count && count->underMergedKey++ == 0) {
                        count->firstUnderMergedKey = rowNumber;
                        count->mergedKey = mergedKey;
                        count->mergedKeyRow = mergedKeyRow;
                    }
                    return true;
                }
                if (covered[kLocColKey] > 0) {
                    mergedKey = format == 3 ? LocScrambleKey(cells.keyUtf8) : cells.keyUtf8;
                    mergedKeyRow = rowNumber;
                }
                TLocEntry& e = cells.e;
                const std::string section = std::move(e[kLocColSection]);
                if (e[kLocColKey].empty() || e[kLocColKey] == heading)
                    return true;
                if (format == 3) {
                    e[kLocColKey] = LocScrambleKey(e[kLocColKey]);
                    cells.keyUtf8 = LocScrambleKey(cells.keyUtf8);
                }
                if (format != 1 && section.empty()) {
                    if (count && count->withoutSection++ == 0)
                        count->firstWithoutSection = cells.keyUtf8;
                    return true;
                }
                if (format == 1)
                    e[kLocColSection] = !common ? sheetName : walk == Walk::Import ? std::string() : section;
                else
                    e[kLocColSection] = section == "Common" ? std::string() : section;
                ++taken;
                take(TakenRow{std::move(e), std::move(cells.keyUtf8)});
                return true;
            });
            return false;
        });
        if (!hasTable && !tableless)
            tableless = name ? *name : std::string();
        return rowsRead && failure.empty();
    });
    if (!rowsRead)
        return false;
    if (!failure.empty()) {
        if (problem)
            *problem = failure;
        return false;
    }
    if (taken == 0) {
        if (problem)
            *problem = NoTextRow(sheets, tableless ? &*tableless : nullptr, rows, format);
        return false;
    }
    return true;
}

// The rows parsed one at a time; nullopt when the cut or a piece fails and the whole text
// must be parsed instead (what `take` got by then is to be dropped).
template <class Take>
std::optional<bool> WalkWorkbookByRows(const std::string& bytes, Walk walk, Take take, std::string* problem,
                                       WalkCount* count)
{
    WorkbookRows pieces;
    if (!RowCutter(bytes).Cut(pieces))
        return std::nullopt;
    TiXmlDocument doc;
    ParseUtf8Xml(doc, std::move(pieces.skeleton));
    if (doc.Error())
        return std::nullopt;
    TiXmlDocument rowDoc;
    std::vector<bool> parsed(pieces.rows.size(), false);
    const auto parse = [&](size_t n) -> const TiXmlElement* {
        parsed[n] = true;
        rowDoc.Clear();
        ParseUtf8Xml(rowDoc, std::move(pieces.rows[n]));
        return rowDoc.Error() ? nullptr : rowDoc.RootElement();
    };
    const auto rowOf = [&](const TiXmlElement* placeholder) -> const TiXmlElement* {
        int n = -1;
        if (placeholder->QueryIntAttribute("i", &n) != TIXML_SUCCESS || n < 0 || size_t(n) >= parsed.size() || parsed[size_t(n)])
            return nullptr;
        return parse(size_t(n));
    };
    bool rowsRead = true;
    std::string why;
    WalkCount seen;
    const bool walked = WalkDocument(doc, walk, take, rowOf, rowsRead, &why, &seen);
    if (!rowsRead)
        return std::nullopt;
    // Rows the walk does not read must parse too, as they do in the whole document.
    for (size_t n = 0; n < parsed.size(); ++n)
        if (!parsed[n] && !parse(n))
            return std::nullopt;
    if (!walked) {
        if (problem)
            *problem = why;
        return false;
    }
    if (count)
        *count = std::move(seen);
    return true;
}

// Why a file cannot be a workbook before it is parsed; empty when it may be one. The XML
// library reads a DOCTYPE's internal subset as far as its first '>' and then finds no
// workbook at all; a zip file (an .ods or .xlsx saved under the workbook's name) gives it
// no document.
std::string NotAWorkbook(std::string_view bytes)
{
    if (bytes.substr(0, 4) == std::string_view("PK\x03\x04", 4))
        return "it is a zip file (an .ods or .xlsx workbook), not an Excel 2003 XML one";
    size_t i = 0, line = 1;
    const auto skipTo = [&](std::string_view end) {
        const size_t at = bytes.find(end, i);
        const size_t stop = at == std::string_view::npos ? bytes.size() : at + end.size();
        line += size_t(std::count(bytes.begin() + long(i), bytes.begin() + long(stop), '\n'));
        i = stop;
    };
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF")
        i = 3;
    while (i < bytes.size()) {
        const char c = bytes[i];
        if (c == '\n') {
            ++line;
            ++i;
        } else if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
        } else if (bytes.substr(i, 4) == "<!--") {
            skipTo("-->");
        } else if (bytes.substr(i, 2) == "<?") {
            skipTo("?>");
        } else if (bytes.substr(i, 9) == "<!DOCTYPE") {
            return "it has a DOCTYPE (line " + std::to_string(line) + "), which an Excel 2003 XML workbook has not";
        } else {
            break;
        }
    }
    return {};
}

// Walks every usable row of a workbook; `take` gets each TakenRow.
template <class Take>
bool WalkWorkbook(const std::string& bytes, Walk walk, Take take, std::string* problem = nullptr,
                  WalkCount* count = nullptr)
{
    std::string why = NotAWorkbook(bytes);
    if (why.empty())
        Fw::CheckXmlDepth(bytes, &why);
    if (!why.empty()) {
        // Whoever asks why says it, once.
        if (problem)
            *problem = why;
        else
            platform::LogWarning("Workbook not read: " + why + "\n");
        return false;
    }
    // The rows are handed over only once the whole workbook has been read: a row that
    // cannot be read refuses the rows before it too, and the table stays as it was.
    std::vector<TakenRow> taken;
    const auto gather = [&taken](TakenRow&& r) { taken.push_back(std::move(r)); };
    std::optional<bool> walked = WalkWorkbookByRows(bytes, walk, gather, problem, count);
    if (!walked) {
        taken.clear();
        TiXmlDocument doc;
        if (!ParseWorkbook(bytes, doc, problem))
            return false;
        bool rowsRead = true;
        walked = WalkDocument(
            doc, walk, gather, [](const TiXmlElement* row) { return row; }, rowsRead, problem, count);
    }
    if (!*walked)
        return false;
    for (TakenRow& r : taken)
        take(std::move(r));
    return true;
}

// Whether two keys are the same text but for white space. LibreOffice Calc saves a cell it
// was never asked to change with a blank more in every run of several and without its tabs
// and line breaks; any other difference (punctuation, letter case) keeps them apart.
bool KeysEqualButBlanks(std::string_view a, std::string_view b)
{
    if (a == b)
        return true;
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    size_t i = 0, j = 0;
    while (true) {
        while (i < a.size() && blank(a[i]))
            ++i;
        while (j < b.size() && blank(b[j]))
            ++j;
        if (i == a.size() || j == b.size())
            return i == a.size() && j == b.size();
        if (a[i++] != b[j++])
            return false;
    }
}

// A file written under the data folder replaces what the file index knows of it.
void RegisterWithIndex(const std::string& path)
{
    if (!IsFileIndexBuilt())
        return;
    const std::string base = GetFileIndexBaseFolder();
    std::error_code ec;
    const std::string full = std::filesystem::absolute(path, ec).lexically_normal().string();
    if (base.empty() || full.compare(0, base.size(), base) != 0)
        return;
    std::string rel = full.substr(base.size());
    std::replace(rel.begin(), rel.end(), '/', '\\');
    GrpRegisterLooseFile(rel);
}

} // namespace

void LocLogWarning(const std::string& line) { platform::LogWarning(line); }

std::string LocScrambleKey(const std::string& text)
{
    // ROT13: each letter to the one 13 places on, so a second pass restores it.
    std::string out = text;
    for (char& c : out) {
        if (c >= 'a' && c <= 'z')
            c = char('a' + (c - 'a' + 13) % 26);
        else if (c >= 'A' && c <= 'Z')
            c = char('A' + (c - 'A' + 13) % 26);
    }
    return out;
}

std::string WorkbookText(const LocWarning& warn)
{
    Writer w{{}, warn};
    // Room for the whole document at once: a table of thousands of texts makes megabytes,
    // and growing the text step by step copies it over and over.
    size_t estimate = 4096;
    for (const TLocEntry& e : gLocTable.entries) {
        estimate += 1200; // the markup of a row of 19 cells
        for (const std::string& col : e.columns)
            estimate += col.size() * 2;
    }
    w.out.reserve(estimate);
    w.out += "<?xml version=\"1.0\" ?>\n";
    w.out += "<?mso-application progid=\"Excel.Sheet\"?>\n";
    // The "ss:" prefix of the attributes is declared too: without it a reader that knows
    // namespaces refuses the file.
    w.Line(0, "<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\" "
              "xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\">");
    w.Line(1, "<Styles>");
    w.Line(2, "<Style ss:ID=\"s62\">");
    w.Line(3, "<Alignment ss:Vertical=\"Bottom\" ss:WrapText=\"1\" />");
    w.Line(2, "</Style>");
    w.Line(2, "<Style ss:ID=\"s63\">");
    w.Line(3, "<Font ss:Bold=\"1\" />");
    w.Line(2, "</Style>");
    w.Line(1, "</Styles>");
    const int format = Format();
    const char kPlainColumn[] = "<Column ss:Width=\"300\" ss:StyleID=\"s62\" />";
    if (format == 1) {
        std::set<std::string> names;
        for (const TLocEntry& e : gLocTable.entries)
            names.insert(e[kLocColSection]);
        for (const std::string& name : names) {
            w.Line(1, SheetAttr(name.empty() ? "Common" : name));
            w.Line(2, "<Table>");
            for (int i = 0; i < 4; ++i)
                w.Line(3, kPlainColumn);
            w.HeaderRow(3, kKeyHeading12);
            for (const TLocEntry& e : gLocTable.entries)
                if (e[kLocColSection] == name)
                    w.DataRow(3, e, false, nullptr);
            w.Line(2, "</Table>");
            w.Line(1, "</Worksheet>");
        }
    } else {
        w.Line(1, SheetAttr("LocKit"));
        w.Line(2, "<Table>");
        if (format == 2) {
            for (int i = 0; i < 4; ++i)
                w.Line(3, kPlainColumn);
        } else {
            w.Line(3, "<Column ss:Width=\"300\" ss:StyleID=\"s62\" ss:Hidden=\"1\" ss:AutoFitWidth=\"0\" />");
            for (int i = 0; i < 6; ++i)
                w.Line(3, kPlainColumn);
        }
        w.HeaderRow(3, format == 3 ? kKeyHeading3 : kKeyHeading12);
        for (const TLocSectionPair& p : LocOrderedSections(gLocTable)) {
            if (format == 2 && p.name == "gamemenu_layout")
                continue;
            WriteBanner(w, p.title);
            const std::string sectionCell = WideToUtf8(CodePageToWide(p.name.empty() ? "Common" : p.name, 0));
            for (TLocEntry& e : gLocTable.entries) {
                if (e[kLocColSection] != p.name)
                    continue;
                if (format == 2 && e[kLocColEnglish].empty())
                    e[kLocColEnglish] = e[kLocColKey];
                w.DataRow(3, e, format == 3, &sectionCell);
            }
        }
        w.Line(2, "</Table>");
        w.Line(1, "</Worksheet>");
    }
    w.Line(0, "</Workbook>");
    return w.out;
}

bool ExportWorkbook(const std::string& path, const LocWarning& warn)
{
    if (!platform::WriteFileAtomically(path, WorkbookText(warn)))
        return false;
    RegisterWithIndex(path);
    return true;
}

void ParseUtf8Xml(TiXmlDocument& doc, std::string text)
{
    text.append(8, '\0');
    doc.Parse(text.c_str(), nullptr, TIXML_ENCODING_UTF8);
}

bool LocReadDataFile(const std::string& path, std::string& bytes, std::string* problem)
{
    bytes.clear();
    if (IsFileIndexBuilt()) {
        // A loose file of the index or one packed in a group archive; the size is known at open.
        if (GrpFile* f = GrpOpenStripped(path)) {
            const int32_t size = GrpGetSize(f);
            bool ok = size >= 0 && uint64_t(size) <= kMaxWorkbookBytes;
            if (ok) {
                bytes.resize(size_t(size));
                ok = bytes.empty() || GrpRead(bytes.data(), f, uint32_t(size)) == uint32_t(size);
            }
            GrpClose(f);
            if (ok)
                return true;
            bytes.clear();
            if (problem)
                *problem = size >= 0 && uint64_t(size) > kMaxWorkbookBytes
                               ? platform::DescribeFileRead(platform::FileReadResult::TooLarge, kMaxWorkbookBytes)
                               : platform::DescribeFileRead(platform::FileReadResult::Failed, 0);
            return false;
        }
    }
    const platform::FileReadResult r = platform::ReadRegularFile(path, bytes, kMaxWorkbookBytes);
    if (r == platform::FileReadResult::Ok)
        return true;
    if (problem && r != platform::FileReadResult::Missing)
        *problem = platform::DescribeFileRead(r, kMaxWorkbookBytes);
    return false;
}

namespace {

// The rows of the last workbook the process loaded, with the text and format they were read
// from. Every start of the game reads loc.xml (2.7 MB) again, and a process that starts it
// more than once (the play-through harness's restarts) mostly reads the same text: it takes
// the rows it read before. The whole text is the key, so any change is read anew; a refused
// text is never kept, so its reason is told each time.
struct LoadedWorkbook {
    std::mutex lock;
    int format = 0;
    std::string bytes;
    std::vector<TLocEntry> rows;
};

LoadedWorkbook& LastLoaded()
{
    static LoadedWorkbook last;
    return last;
}

} // namespace

bool LoadLocWorkbookBytes(const std::string& bytes, std::string* problem)
{
    LoadedWorkbook& last = LastLoaded();
    std::lock_guard<std::mutex> lock(last.lock);
    auto& entries = gLocTable.entries;
    if (last.format == Format() && last.bytes == bytes) {
        entries.insert(entries.end(), last.rows.begin(), last.rows.end());
        gLocTable.Touch();
        return true;
    }
    std::vector<TLocEntry> rows;
    const bool ok = WalkWorkbook(bytes, Walk::Load, [&rows](TakenRow&& r) { rows.push_back(std::move(r.e)); }, problem);
    if (ok) {
        entries.insert(entries.end(), rows.begin(), rows.end());
        last.format = Format();
        last.bytes = bytes;
        last.rows = std::move(rows);
    }
    gLocTable.Touch();
    return ok;
}

bool LoadLocWorkbook(const std::string& path, std::string* problem)
{
    std::string bytes;
    return LocReadDataFile(path, bytes, problem) && LoadLocWorkbookBytes(bytes, problem);
}

bool ImportWorkbookBytes(const std::string& bytes, std::string* problem, TLocImportReport* report)
{
    std::vector<TakenRow> rows;
    WalkCount count;
    if (!WalkWorkbook(
            bytes, Walk::Import, [&rows](TakenRow&& r) { rows.push_back(std::move(r)); }, problem, &count))
        return false;
    auto& entries = gLocTable.entries;
    // Each row goes first to the texts of its own key and section, so that a key in two
    // sections gets each section's translation whatever the order of the sections in the
    // table; only a row that finds none goes by the loose lookup, to the run of equal keys
    // it finds, and never over a text a row of its own section has set.
    std::unordered_map<std::string, std::vector<size_t>> bySection;
    for (size_t i = 0; i < entries.size(); ++i)
        bySection[entries[i][kLocColSection]].push_back(i);
    std::vector<char> setByOwn(entries.size(), 0), set(entries.size(), 0);
    std::vector<std::string> before(entries.size());
    for (size_t i = 0; i < entries.size(); ++i)
        before[i] = entries[i][kLocColRussian];
    std::vector<const TakenRow*> loose;
    for (const TakenRow& r : rows) {
        bool found = false;
        if (const auto it = bySection.find(r.e[kLocColSection]); it != bySection.end())
            for (size_t i : it->second)
                if (KeysEqualButBlanks(entries[i][kLocColKey], r.e[kLocColKey])) {
                    entries[i][kLocColRussian] = r.e[kLocColRussian];
                    setByOwn[i] = set[i] = 1;
                    found = true;
                }
        if (!found)
            loose.push_back(&r);
    }
    TLocImportReport out;
    out.rowsRead = rows.size();
    out.rowsWithoutSection = count.withoutSection;
    out.firstWithoutSection = count.firstWithoutSection;
    out.rowsUnderMergedKey = count.underMergedKey;
    out.firstUnderMergedKey = count.firstUnderMergedKey;
    out.mergedKey = count.mergedKey;
    out.mergedKeyRow = count.mergedKeyRow;
    for (const TakenRow* r : loose) {
        bool reached = false;
        for (size_t pos = LocFindEntryNode(r->e[kLocColKey], r->e[kLocColSection]);
             pos < entries.size() && KeysEqualButBlanks(entries[pos][kLocColKey], r->e[kLocColKey]); ++pos) {
            reached = true;
            if (setByOwn[pos])
                continue;
            entries[pos][kLocColRussian] = r->e[kLocColRussian];
            set[pos] = 1;
        }
        if (!reached)
            out.unmatched.push_back(r->keyUtf8);
    }
    for (size_t i = 0; i < entries.size(); ++i) {
        if (!set[i])
            continue;
        const std::string& now = entries[i][kLocColRussian];
        out.textsSet += !now.empty();
        if (now != before[i]) {
            ++out.textsChanged;
            if (now.empty() && out.textsEmptied++ == 0)
                out.firstEmptied = WideToUtf8(CodePageToWide(entries[i][kLocColKey], 0));
        }
    }
    if (report)
        *report = std::move(out);
    return true;
}

bool ImportWorkbook(const std::string& path, std::string* problem, TLocImportReport* report)
{
    std::string bytes;
    return LocReadDataFile(path, bytes, problem) && ImportWorkbookBytes(bytes, problem, report);
}

void LocReloadWorkbook(const std::string& path)
{
    std::vector<TLocEntry> previous;
    previous.swap(gLocTable.entries);
    gLocTable.Touch();
    std::string problem;
    if (!LoadLocWorkbook(path, &problem))
        platform::LogWarning("Texts: " + path + " is not read again: " + (problem.empty() ? "it is missing" : problem) +
                             "; the texts stay as they were\n");
    if (gLocTable.entries.empty())
        gLocTable.entries.swap(previous);
    gLocTable.Touch();
}
