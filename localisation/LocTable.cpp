#include "localisation/LocTable.h"

#include "localisation/LocEncoding.h"
#include "platform/AtomicFile.h"
#include "platform/CodePage.h"
#include "platform/Folders.h"
#include "platform/Log.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <set>
#include <utility>

TLocTable gLocTable;

namespace {

// The default "C" classification: the lookups must not change with the user's locale.
constexpr bool CountsSlow(unsigned char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '-' ||
           c == '(' || c == ')' || c == '+' || c == '=';
}

constexpr unsigned char LowerAscii(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c; }

// Each byte lower-cased when it counts, 0 when it is skipped.
struct FoldTable {
    unsigned char fold[256];
    constexpr FoldTable() : fold()
    {
        for (int c = 0; c < 256; ++c)
            fold[c] = CountsSlow((unsigned char)c) ? LowerAscii((unsigned char)c) : 0;
    }
};
constexpr FoldTable kFold;

inline bool Counts(unsigned char c) { return kFold.fold[c] != 0; }

constexpr uint64_t kFnvBasis = 1469598103934665603ull;
constexpr uint64_t kFnvPrime = 1099511628211ull;

// Hash of the characters that count, lower-cased: equal for texts that match loosely.
uint64_t LooseHash(std::string_view text)
{
    uint64_t h = kFnvBasis;
    for (char ch : text) {
        const unsigned char c = kFold.fold[(unsigned char)ch];
        if (c)
            h = (h ^ c) * kFnvPrime;
    }
    return h;
}

uint64_t SectionHash(uint64_t keyHash, std::string_view section)
{
    uint64_t h = keyHash ^ 0x9E3779B97F4A7C15ull;
    for (char c : section)
        h = (h ^ (unsigned char)c) * kFnvPrime;
    return (h ^ section.size()) * kFnvPrime;
}

const std::string& ShownColumn(const TLocTable& t, const TLocEntry& e)
{
    const size_t col = size_t(t.language) + 1;
    if (t.editorMode || col >= kLocColumns || e[col].empty())
        return e[kLocColKey];
    return e[col];
}

bool IsAscii(std::string_view s)
{
    for (char c : s)
        if ((unsigned char)c >= 0x80)
            return false;
    return true;
}

// Runs `f` on the literal in the table's 8-bit form, copying only when it must convert.
template <class F>
std::string WithSourceText(std::string_view literal, F f)
{
    if (IsAscii(literal) || !platform::IsValidUtf8(literal))
        return f(literal);
    const std::string converted = platform::Utf8ToAnsi(literal, platform::CodePage::Cp1252);
    return f(std::string_view(converted));
}

// A translator's list: the file its variable names, relative to the folder the program
// started in (start-up changes the working folder), opened once and kept for the whole run,
// so a start after a start in one process goes on in the same file. A refusal or a failed
// write is said once; the list then stops.
class TListFile {
public:
    explicit TListFile(const char* variable) : m_variable(variable) {}
    ~TListFile() { Close(); }
    TListFile(const TListFile&) = delete;
    TListFile& operator=(const TListFile&) = delete;

    // Whether the list goes to another file (or stops, for "") from now on.
    bool Use(const std::string& path)
    {
        const std::string absolute = path.empty() ? std::string() : platform::AbsoluteFromStart(path).string();
        if (absolute == m_path)
            return false;
        Close();
        m_path = absolute;
        if (m_path.empty())
            return true;
        m_fd = platform::OpenForAppending(m_path);
        if (m_fd < 0)
            platform::LogWarning(std::string("Texts: ") + m_variable + " names " + m_path +
                                 ", which is not written: " + platform::LastWriteError(errno) + "\n");
        return true;
    }
    bool Active() const { return m_fd >= 0; }
    void Append(std::string line)
    {
        if (m_fd < 0)
            return;
        std::replace(line.begin(), line.end(), '\n', ' ');
        line += '\n';
        if (platform::WriteAll(m_fd, line))
            return;
        platform::LogWarning(std::string("Texts: ") + m_variable + ": cannot write to " + m_path + ": " +
                             std::strerror(errno) + "; nothing more is listed there.\n");
        Close();
    }

private:
    void Close()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

    const char* m_variable;
    std::string m_path; // absolute; "" while nothing is listed
    int m_fd = -1;
};

// Where the texts shown without a translation of the current language go, and those
// already listed there.
TListFile gMissFile("$GV_LOC_MISSES");
std::set<std::pair<std::string, std::string>> gMissesListed;

} // namespace

// A label shows a looked-up text and looks it up again: such a text is shown translated,
// though no row is keyed by it.
bool LocIsTextOfCurrentLanguage(std::string_view text)
{
    const TLocTable& t = gLocTable;
    const size_t col = size_t(t.language) + 1;
    if (col >= kLocColumns)
        return false;
    // The entries of each loose key of the language's column, built again when the table
    // or the language changes; only the miss check asks, so the game pays nothing for it.
    static struct {
        uint64_t generation = ~uint64_t(0);
        size_t size = 0, col = 0;
        std::unordered_map<uint64_t, std::vector<uint32_t>> byKey;
    } index;
    if (index.generation != t.Generation() || index.size != t.entries.size() || index.col != col) {
        index.byKey.clear();
        for (size_t i = 0; i < t.entries.size(); ++i)
            if (!t.entries[i][col].empty())
                index.byKey[LooseHash(t.entries[i][col])].push_back(uint32_t(i));
        index.generation = t.Generation();
        index.size = t.entries.size();
        index.col = col;
    }
    const auto it = index.byKey.find(LooseHash(text));
    if (it == index.byKey.end())
        return false;
    // A column changed without a Touch() no longer matches: checked, not trusted.
    return std::any_of(it->second.begin(), it->second.end(), [&](uint32_t pos) {
        return pos < t.entries.size() && !t.entries[pos][col].empty() && LocTextsMatch(t.entries[pos][col], text);
    });
}

namespace {

// The text without a count at its end ("Dice (1/2)", "Loading: 40%"): what a lookup gave
// before the game put the count to it. The text as it is when it ends in no digit.
std::string_view WithoutCount(std::string_view text)
{
    size_t end = text.size();
    bool digits = false;
    for (; end > 0 && std::strchr(" ()/%:0123456789", text[end - 1]) && text[end - 1] != '\0'; --end)
        digits |= text[end - 1] >= '0' && text[end - 1] <= '9';
    return digits ? text.substr(0, end) : text;
}

// A text of digits, blanks and signs alone (a page number, "(1/2)") is nothing a translator
// can add a row for. Bytes from 0xC0 on are letters in code pages 1251 and 1252 alike.
bool HasLetter(std::string_view text)
{
    return std::any_of(text.begin(), text.end(), [](char ch) {
        const unsigned char c = (unsigned char)ch;
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c >= 0xC0;
    });
}

// Lists the looked-up text when the table gives nothing of the current language for it.
void NoteShown(std::string_view text, std::string_view section, size_t pos)
{
    if (!gMissFile.Active() || gLocTable.editorMode)
        return;
    const TLocTable& t = gLocTable;
    const size_t col = size_t(t.language) + 1;
    if (pos < t.entries.size() && col < kLocColumns && !t.entries[pos][col].empty())
        return;
    if (!HasLetter(text) || gMissesListed.count({std::string(section), std::string(text)}) ||
        LocIsTextOfCurrentLanguage(text) || LocIsTextOfCurrentLanguage(WithoutCount(text)))
        return;
    if (!gMissesListed.emplace(std::string(section), std::string(text)).second)
        return;
    // The texts missed are keys, code page 1252 as the table keeps them; a translator's editor
    // reads UTF-8.
    gMissFile.Append(std::string(section) + "\t" + platform::AnsiToUtf8(text, platform::CodePage::Cp1252));
}

std::string InSectionOrAsGiven(std::string_view text, std::string_view section)
{
    const size_t pos = gLocTable.FindNode(text, section);
    NoteShown(text, section, pos);
    return pos == gLocTable.entries.size() ? std::string(text) : gLocTable.Shown(pos);
}

} // namespace

// A start after a start in one process (the play-through harness's restarts) goes on listing
// into the same file: a text listed once stays listed once.
void LocListMissesIn(const std::string& path)
{
    if (gMissFile.Use(path))
        gMissesListed.clear();
}

namespace {
// Where the texts too big for their box go, and those already listed there.
TListFile gOverflowFile("$GV_LOC_OVERFLOWS");
std::set<std::string> gOverflowsListed;
} // namespace

void LocListOverflowsIn(const std::string& path)
{
    if (gOverflowFile.Use(path))
        gOverflowsListed.clear();
}

bool LocListingOverflows() { return gOverflowFile.Active(); }

void LocNoteOverflow(const std::string& layout, const std::string& widget, const std::string& text,
                     const std::string& why)
{
    if (!gOverflowFile.Active())
        return;
    std::string path = layout;
    std::replace(path.begin(), path.end(), '\\', '/');
    if (!gOverflowsListed.insert(path + '\t' + widget + '\t' + text).second)
        return;
    gOverflowFile.Append(path + '\t' + widget + '\t' + LocTextToUtf8(text) + '\t' + LocTextToUtf8(why));
}

bool LocTextsMatch(std::string_view a, std::string_view b)
{
    if (a == b)
        return true;
    size_t i = 0, j = 0;
    for (;;) {
        while (i < a.size() && !Counts((unsigned char)a[i]))
            ++i;
        while (j < b.size() && !Counts((unsigned char)b[j]))
            ++j;
        if (i == a.size())
            return j == b.size();
        if (j == b.size())
            return false;
        if (kFold.fold[(unsigned char)a[i]] != kFold.fold[(unsigned char)b[j]])
            return false;
        ++i;
        ++j;
    }
}

bool TLocTable::IndexIsCurrent() const
{
    return m_index.generation == m_generation && m_index.size == entries.size();
}

const TLocTable::Index& TLocTable::CurrentIndex() const
{
    if (IndexIsCurrent())
        return m_index;
    m_index.any.clear();
    m_index.bySection.clear();
    m_index.any.reserve(entries.size());
    m_index.bySection.reserve(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        const uint64_t h = LooseHash(entries[i][kLocColKey]);
        m_index.any[h].push_back(uint32_t(i));
        m_index.bySection[SectionHash(h, entries[i][kLocColSection])].push_back(uint32_t(i));
    }
    m_index.generation = m_generation;
    m_index.size = entries.size();
    return m_index;
}

void TLocTable::Append(TLocEntry entry)
{
    const bool keep = IndexIsCurrent();
    const uint64_t h = LooseHash(entry[kLocColKey]);
    const uint64_t sh = SectionHash(h, entry[kLocColSection]);
    entries.push_back(std::move(entry));
    Touch(); // the lookup cache may hold a miss for this text
    if (!keep)
        return;
    const uint32_t pos = uint32_t(entries.size() - 1);
    m_index.any[h].push_back(pos);
    m_index.bySection[sh].push_back(pos);
    m_index.generation = m_generation;
    m_index.size = entries.size();
}

void TLocTable::SetSection(size_t pos, std::string section)
{
    TLocEntry& e = entries[pos];
    if (e[kLocColSection] == section)
        return;
    const bool keep = IndexIsCurrent();
    const uint64_t h = LooseHash(e[kLocColKey]);
    const uint64_t from = SectionHash(h, e[kLocColSection]), to = SectionHash(h, section);
    e[kLocColSection] = std::move(section);
    Touch();
    if (!keep || from == to)
        return;
    // Both lists stay in table order: lookups take the first fitting entry.
    std::vector<uint32_t>& old = m_index.bySection[from];
    old.erase(std::remove(old.begin(), old.end(), uint32_t(pos)), old.end());
    if (old.empty())
        m_index.bySection.erase(from);
    std::vector<uint32_t>& now = m_index.bySection[to];
    now.insert(std::lower_bound(now.begin(), now.end(), uint32_t(pos)), uint32_t(pos));
    m_index.generation = m_generation;
}

size_t TLocTable::FindNode(std::string_view text, std::string_view section) const
{
    if (m_cache.empty())
        m_cache.resize(kCacheSlots);
    const size_t h = std::hash<std::string_view>()(text) * 31 + std::hash<std::string_view>()(section);
    CacheSlot& slot = m_cache[h % kCacheSlots];
    if (slot.generation == m_generation && slot.size == entries.size() && slot.text == text && slot.section == section)
        return slot.pos;
    const size_t pos = FindNodeIndexed(text, section);
    slot.generation = m_generation;
    slot.size = entries.size();
    slot.text.assign(text);
    slot.section.assign(section);
    slot.pos = pos;
    return pos;
}

size_t TLocTable::FindNodeIndexed(std::string_view text, std::string_view section) const
{
    const Index& index = CurrentIndex();
    const uint64_t h = LooseHash(text);
    if (section.empty()) {
        auto it = index.any.find(h);
        if (it != index.any.end())
            for (uint32_t pos : it->second)
                if (LocTextsMatch(entries[pos][kLocColKey], text))
                    return pos;
        return entries.size();
    }
    auto it = index.bySection.find(SectionHash(h, section));
    if (it != index.bySection.end())
        for (uint32_t pos : it->second)
            if (entries[pos][kLocColSection] == section && LocTextsMatch(entries[pos][kLocColKey], text))
                return pos;
    return entries.size();
}

const std::string& TLocTable::Shown(size_t pos) const { return ShownColumn(*this, entries[pos]); }

std::string LocSourceBaseName(std::string_view path)
{
    const size_t slash = path.find_last_of("\\/");
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const size_t dot = name.rfind('.');
    if (dot == std::string_view::npos)
        return {};
    std::string out;
    for (char c : name.substr(0, dot))
        if (c != '.')
            out += char(LowerAscii((unsigned char)c));
    return out;
}

std::string LocSourceText(std::string_view literal)
{
    if (IsAscii(literal) || !platform::IsValidUtf8(literal))
        return std::string(literal);
    return platform::Utf8ToAnsi(literal, platform::CodePage::Cp1252);
}

std::string LocGet(std::string_view text, std::string_view section)
{
    if (text.empty())
        return {};
    const TLocTable& t = gLocTable;
    size_t pos = t.FindNode(text, section);
    if (pos == t.entries.size() && !section.empty())
        pos = t.FindNode(text, {});
    NoteShown(text, section, pos);
    return pos == t.entries.size() ? std::string(text) : t.Shown(pos);
}

std::string LocGetString(std::string_view sourceFile, std::string_view text)
{
    const std::string section = LocSourceBaseName(sourceFile) + "_msg";
    return WithSourceText(text, [&](std::string_view t) { return LocGet(t, section); });
}

std::string LocGetFileString(std::string_view sourceFile, std::string_view text)
{
    const std::string section = LocSourceBaseName(sourceFile);
    return WithSourceText(text, [&](std::string_view t) { return LocGet(t, section); });
}

std::string LocGetInventory(std::string_view text)
{
    return WithSourceText(text, [](std::string_view t) { return InSectionOrAsGiven(t, "inventory"); });
}

std::string LocGetCommon(std::string_view text)
{
    if (text.empty())
        return {};
    return WithSourceText(text, [](std::string_view t) { return InSectionOrAsGiven(t, {}); });
}

std::string LocGetCommonString(const std::string& text)
{
    return WithSourceText(text, [](std::string_view t) { return InSectionOrAsGiven(t, {}); });
}

std::optional<TLocEntry> LocFindEntry(std::string_view text, std::string_view section)
{
    const size_t pos = gLocTable.FindNode(text, section);
    if (pos == gLocTable.entries.size())
        return std::nullopt;
    return gLocTable.entries[pos];
}

size_t LocFindEntryNode(std::string_view text, std::string_view section) { return gLocTable.FindNode(text, section); }
