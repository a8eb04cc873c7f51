#pragma once
// The export scan: brings the table up to date with the texts handed to lookups in the
// sources and the texts on layouts and in cut-scene phrase files. Folders are real paths;
// sections are worked out from the data-relative part, with "\" between folders. The scans
// read each folder once and follow no link to a folder, nor a file link out of the tree.
// The source forms besides the macros of LocTable.h, and the rule a text must follow to be
// found, are in docs/texts.md.
#include <string>

void LocClearUsageMarks();
void LocRemoveUnusedEntries();
void AddScannedText(std::string text, const std::string& section, const std::string& note);

// The data folder the scan reads layouts under; set by the
// tool before it scans (default: the file index's base folder).
void LocSetScanDataFolder(const std::string& folder);

void ScanSourceFolder(const std::string& folder);
void ScanSourceFile(const std::string& path, const std::string& fileBase);
void ScanScreenFolder(const std::string& folder);
void ScanLayoutFile(const std::string& path);
void ScanTrailerTextFile(const std::string& path);
// The picture of a widget under a data-relative folder ("screen\inventory"), or "": its path
// relative to the data folder, with '/' ("screen/inventory/key.png"), as loc.xml links it.
std::string FindWidgetImagePath(const std::string& folder, const std::string& widgetName);

// The section of texts on a layout: the folder after the first "screen\" + "_layout", or
// the common section. Letter case and "/" or "\" do not matter.
std::string LocLayoutSection(const std::string& path);
// The section of a cut-scene phrase file: "trailer_" + the folders after "screen\".
std::string LocTrailerSection(const std::string& path);
