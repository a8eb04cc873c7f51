#pragma once
// Translation workbooks: the table as an Excel 2003 XML spreadsheet in one of three formats
// (gLocTable.workbookFormat: 1 one sheet per section, 2 one sheet "LocKit" with banner rows,
// anything else the same with a hidden, letter-scrambled key column).
#include <string>

// Writes the table as a workbook of the current format, through a temporary file and a
// rename. False when the file cannot be written (the old one stays).
bool ExportWorkbook(const std::string& path);
// The document text ExportWorkbook writes (format 2 fills empty English columns in the table).
std::string WorkbookText();

// Appends the rows of a workbook of the current format to the table. False when the file
// cannot be read or is not a workbook; the rows read before a damaged part stay.
bool LoadLocWorkbook(const std::string& path);
bool LoadLocWorkbookBytes(const std::string& bytes);

// Copies the Russian column of a workbook's rows into the entries with byte-equal key texts.
bool ImportWorkbook(const std::string& path);
bool ImportWorkbookBytes(const std::string& bytes);

// Loads the workbook in place of the table; keeps the old entries when it yields none.
void LocReloadWorkbook(const std::string& path);

// The key column's scramble of format 3: a letter substitution that is its own inverse.
std::string LocScrambleKey(const std::string& text);

// Reads a data file the way documents are loaded: through the file index when it holds the
// file (loose or packed), else from disk. False when neither works.
bool LocReadDataFile(const std::string& path, std::string& bytes);
