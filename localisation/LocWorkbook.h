#pragma once
// Translation workbooks: the table as an Excel 2003 XML spreadsheet in one of three formats
// (gLocTable.workbookFormat: 1 one sheet per section, 2 one sheet "LocKit" with banner rows,
// anything else the same with a hidden, letter-scrambled key column).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TiXmlDocument;

// Receives the writers' warnings, one line each (default: the debug log).
using LocWarning = std::function<void(const std::string&)>;
void LocLogWarning(const std::string& line);

// Writes the table as a workbook of the current format, through a temporary file and a
// rename. False when the file cannot be written (the old one stays). Control characters
// other than tab, line feed and carriage return, which XML cannot hold, are dropped from
// the texts with a warning naming the entry's key.
bool ExportWorkbook(const std::string& path, const LocWarning& warn = LocLogWarning);
// The document text ExportWorkbook writes (format 2 fills empty English columns in the table).
std::string WorkbookText(const LocWarning& warn = LocLogWarning);

// Appends the rows of a workbook of the current format to the table. False when the file
// cannot be read or is not a workbook; the rows read before a damaged part stay. `problem`
// then tells why ("line 3: Error reading end tag."), and stays empty for a missing file;
// without `problem` the reason goes to the log.
bool LoadLocWorkbook(const std::string& path, std::string* problem = nullptr);
bool LoadLocWorkbookBytes(const std::string& bytes, std::string* problem = nullptr);

// What an import did.
struct TLocImportReport {
    size_t rowsRead = 0;     // text rows of the workbook: a key in column A and a section
    size_t textsSet = 0;     // texts to which a row gave a Russian text (an empty cell sets none)
    size_t textsChanged = 0; // of those, the texts whose Russian is now different
    size_t textsEmptied = 0; // of those, the texts that held a translation and now hold none
    std::string firstEmptied;               // the key of the first of them, UTF-8
    size_t rowsWithoutSection = 0;          // rows with a key but no section: passed over
    std::string firstWithoutSection;        // the key of the first of them, UTF-8
    std::vector<std::string> unmatched;     // the keys (UTF-8) of the rows that reach no text
    size_t rowsUnderMergedKey = 0;          // rows whose key cell a key merged down covers
    int firstUnderMergedKey = 0;            // the first of them (its row, counted from 1),
    std::string mergedKey;                  // the key merged over it (UTF-8)
    int mergedKeyRow = 0;                   // and that key's row
    size_t RowsPassedOver() const { return rowsWithoutSection + unmatched.size() + rowsUnderMergedKey; }
};

// Copies the Russian column of a workbook's rows into the texts whose key texts are equal
// but for white space (spreadsheet programs change the blanks of cells nobody edited): a row
// goes to the texts of its own key and section; one that finds none goes by the loose lookup
// to the run of equal keys it finds. False, with the reason, when the workbook cannot be read
// or yields no text row (the table is then left as it was).
bool ImportWorkbook(const std::string& path, std::string* problem = nullptr, TLocImportReport* report = nullptr);
bool ImportWorkbookBytes(const std::string& bytes, std::string* problem = nullptr, TLocImportReport* report = nullptr);

// Loads the workbook in place of the table; keeps the old entries when it yields none.
void LocReloadWorkbook(const std::string& path);

// The key column's scramble of format 3: a letter substitution that is its own inverse.
std::string LocScrambleKey(const std::string& text);

// The largest workbook or data file the readers take (the save reader's limit): a link to an
// endless device or a runaway file is refused instead of filling the memory.
constexpr uint64_t kMaxWorkbookBytes = 16ull << 20;

// Reads a data file the way documents are loaded: through the file index when it holds the
// file (loose or packed), else from disk, where only a regular file is read (a FIFO or a
// device never blocks or grows the read). False when neither works or the file is larger
// than kMaxWorkbookBytes; `problem` then tells why, and stays empty for a missing file.
bool LocReadDataFile(const std::string& path, std::string& bytes, std::string* problem = nullptr);

// The XML library's parse of UTF-8 text, from a copy with spare zeros after it: on damaged
// text that ends in a UTF-8 lead byte the library's name reader steps over the terminator
// by the sequence's length and would read on past the buffer.
void ParseUtf8Xml(TiXmlDocument& doc, std::string text);
