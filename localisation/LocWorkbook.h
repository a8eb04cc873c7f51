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
// then tells why ("line 3: Error reading end tag."), and stays empty for a missing file.
bool LoadLocWorkbook(const std::string& path, std::string* problem = nullptr);
bool LoadLocWorkbookBytes(const std::string& bytes, std::string* problem = nullptr);

// Copies the Russian column of a workbook's rows into the entries whose key texts are equal
// but for white space (spreadsheet programs change the blanks of cells nobody edited). False,
// with the reason, when the workbook cannot be read or yields no text row; `unmatched` then
// gets the keys of the rows that reached no entry.
bool ImportWorkbook(const std::string& path, std::string* problem = nullptr,
                    std::vector<std::string>* unmatched = nullptr);
bool ImportWorkbookBytes(const std::string& bytes, std::string* problem = nullptr,
                         std::vector<std::string>* unmatched = nullptr);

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
