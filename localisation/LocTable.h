#pragma once
// The text table: every text the player reads, keyed by its English text as written in the
// sources and layouts, with one column per language. Lookups hand in the English text and
// the section of the caller and get the text of the current language back, or the key text
// when the table has nothing better.
//
// Texts are 8-bit: code page 1252 for most columns, 1251 for the Russian column, UTF-8 for
// the Korean and Japanese columns. Our sources are UTF-8, so the lookups meant for source
// literals (all but LocGet) turn a literal with non-ASCII letters into code page 1252 first.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "localisation/LocEncoding.h"

constexpr int kLocColumns = 20;
constexpr int kLocColKey = 0;
constexpr int kLocColEnglish = 1;
constexpr int kLocColRussian = 2;
constexpr int kLocColSection = 17;
constexpr int kLocColNote = 18;
constexpr int kLocColUsage = 19;

// One text: column 0 the key text, 1..16 the languages (language n in column n + 1),
// 17 the section, 18 the picture note, 19 the usage mark ("C" when the last export met it).
struct TLocEntry {
    std::array<std::string, kLocColumns> columns;

    std::string& operator[](size_t i) { return columns[i]; }
    const std::string& operator[](size_t i) const { return columns[i]; }
    bool operator==(const TLocEntry&) const = default;
};

struct TLocSection {
    std::string name;
    std::string comment;
};

class TLocTable {
public:
    // Every text in insertion order; searches take the first hit from the front.
    // Whoever adds, removes or reorders entries, or changes column 0 or 17, calls Touch().
    std::vector<TLocEntry> entries;
    uint8_t language = 0;
    bool editorMode = false;
    int workbookFormat = 1;
    std::vector<TLocSection> sections;

    void Touch() { ++m_generation; }
    // Changes with every Touch(): what was worked out from the entries before is stale.
    uint64_t Generation() const { return m_generation; }

    // Appends an entry, or moves an entry to another section, keeping the lookup index as
    // it is instead of rebuilding it: filing thousands of texts stays linear.
    void Append(TLocEntry entry);
    void SetSection(size_t pos, std::string section);

    // Position of the first entry whose key matches `text` loosely and whose section fits
    // (an empty section fits every entry); entries.size() when there is none.
    size_t FindNode(std::string_view text, std::string_view section) const;
    // The text shown for the entry at `pos`.
    const std::string& Shown(size_t pos) const;

private:
    struct Index {
        uint64_t generation = ~uint64_t(0);
        size_t size = 0;
        // Positions, in table order, of the entries with one normalised key ...
        std::unordered_map<uint64_t, std::vector<uint32_t>> any;
        // ... and of those with one normalised key in one section.
        std::unordered_map<uint64_t, std::vector<uint32_t>> bySection;
    };
    const Index& CurrentIndex() const;
    bool IndexIsCurrent() const;
    size_t FindNodeIndexed(std::string_view text, std::string_view section) const;

    // Recent lookups by their exact bytes: callers repeat the same literals every frame,
    // and comparing bytes is much cheaper than the loose comparison.
    struct CacheSlot {
        uint64_t generation = ~uint64_t(0);
        size_t size = 0;
        std::string text;
        std::string section;
        size_t pos = 0;
    };
    static constexpr size_t kCacheSlots = 4096;

    uint64_t m_generation = 0;
    mutable Index m_index;
    mutable std::vector<CacheSlot> m_cache;
};

// The one global table.
extern TLocTable gLocTable;

// The loose comparison: letters, digits and _ - ( ) + = count, case ignored, the rest skipped.
bool LocTextsMatch(std::string_view a, std::string_view b);

// The lower-cased base name of a source file ("...\Screen_08H1.cpp" gives screen_08h1);
// "\" and "/" both separate folders. A name without a dot gives "".
std::string LocSourceBaseName(std::string_view path);

// A UTF-8 source literal in the table's 8-bit form (code page 1252); other text unchanged.
std::string LocSourceText(std::string_view literal);

// A translator's check: from now on every lookup whose text the table cannot show in the
// current language (no entry, or an empty column) appends "section<TAB>text" to the file,
// once each ("" stops it). A text that is itself some entry's text in the current language
// (a label showing a looked-up text looks that text up again), or is one followed by a count
// ("Dice (1/2)"), is shown as it should be and is not listed. The start-up sets it from
// $GV_LOC_MISSES. Both lists are a path relative to the folder the program started in, one
// file for the run (set again to the same path, it goes on there), written only when it is a
// regular file or a new name; a refused name or a failed write is said once in one line.
void LocListMissesIn(const std::string& path);
// A translator's check: from now on every text a label shows that does not fit its box (a row
// wider than the box, or more rows than its height shows) appends
// "layout<TAB>widget<TAB>text<TAB>why" to the file in UTF-8, once for each layout, widget and
// text ("" stops it). The start-up sets it from $GV_LOC_OVERFLOWS.
void LocListOverflowsIn(const std::string& path);
bool LocListingOverflows();
// The label's report: its layout ("screen\\HUD\\layout.xml"), its name, the text it shows
// (in the current language) and why it does not fit.
void LocNoteOverflow(const std::string& layout, const std::string& widget, const std::string& text,
                     const std::string& why);
// Whether the text is some entry's text in the current language (matched loosely): a text a
// lookup gave already, which no row is keyed by.
bool LocIsTextOfCurrentLanguage(std::string_view text);

std::string LocGet(std::string_view text, std::string_view section);
std::string LocGetString(std::string_view sourceFile, std::string_view text);
std::string LocGetFileString(std::string_view sourceFile, std::string_view text);
std::string LocGetInventory(std::string_view text);
std::string LocGetCommon(std::string_view text);
std::string LocGetCommonString(const std::string& text);
std::optional<TLocEntry> LocFindEntry(std::string_view text, std::string_view section);
size_t LocFindEntryNode(std::string_view text, std::string_view section);

// The forms in which sources hand texts to the table; the export scan finds them by these
// names, so every text a scene shows is written out as a literal in one of them.
#define LOC_GET_STRING(text) LocGetString(__FILE__, text)
#define LOC_GET_HOITEM(text) LocGetFileString(__FILE__, text)
#define LOC_GET_HOPICITEM(widget, text) LocGetFileString(__FILE__, text)
#define LOC_GET_PICITEM(widget, text) LocGetInventory(text)
#define LOC_GET_SCRSTRING(section, text) LocGet(LocSourceText(text), section)
struct TLocCommonAccess {
    std::string Get(const std::string& text) const { return LocGetCommonString(text); }
    std::string GetC(std::string_view text) const { return LocGetCommon(text); }
};
inline constexpr TLocCommonAccess Loc{};

// Sections (registration order) and the order in which loc.ini and the single-sheet
// workbooks walk them.
void LocRegisterSection(const std::string& name, const std::string& comment);
// The game's own list of sections.
void LocRegisterGameSections();
struct TLocSectionPair {
    std::string name;
    std::string title; // "Common" for the common section
};
std::vector<TLocSectionPair> LocOrderedSections(TLocTable& table);

// The English column in an ini file, one ini section per text section.
bool ExportLocIni(const std::string& path);
void LoadLocIni(const std::string& path);
void LocReloadIni(const std::string& path);
