#pragma once
// String, path and format helpers under every layer of the program. 8-bit texts are in the
// program's ANSI code page (platform/CodePage.h).
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <string>

namespace Fw {

// This program runs on neither Windows 9x nor an older NT: the answers are fixed.
bool IsWindows9x();
bool IsVistaOrLater();

// The per-user data folder as an 8-bit text ending in a separator, or empty (names are
// then relative to the working folder).
std::string GetAppDataFolder();
void SetAppDataFolder(const std::string& folder);

// Byte values zero-extended, no code-page conversion.
std::u16string ConvertNarrowToWide(const std::string& s);
std::u16string ToWideString(const std::string& s);
// Through the current code page; empty when any character cannot be converted.
std::string ConvertWideToNarrow(const std::u16string& s);
std::string ToNarrowString(const std::u16string& s);

std::string TrimWhitespace(const std::string& s);
bool ParseInteger(const std::string& s, int& value);
bool ParseDouble(const std::string& s, double& value);
std::string CommaSeparate(int n);

std::string ResolveRelativePath(const std::string& base, const std::string& rel);
bool DeleteDirectoryTree(const std::string& folder);
void CreateDirectories(const std::string& path);
std::string GetFileNameNoExt(const std::string& path);
std::string GetFileFolder(const std::string& path);
std::string RemoveTrailingSlash(const std::string& path);
std::string AddTrailingSlash(const std::string& path);
int64_t GetFileModificationTime(const std::string& path);

// A program path (either separator) as a file-system path on this machine.
std::string NativePath(const std::string& path);

std::string FormatString(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string FormatStringV(const char* fmt, va_list args);
void DebugOut(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// The same for a warning the user should see (platform::LogWarning).
void WarnOut(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

std::string DecodeXmlEntities(const std::string& s);
std::u16string DecodeXmlEntitiesW(const std::u16string& s);

int FindSubstringNoCase(const char* text, const char* pattern);
struct StringLessNoCase {
    bool operator()(const std::string& a, const std::string& b) const;
};

void CollapseWhitespace(std::string& text);
int GetNthWord(const std::string& text, std::string& word, int n);
void CreatePathFolders(const std::string& filePath);
// Reads one line without its line end; false when nothing could be read.
bool ReadTextLine(std::string& line, std::FILE* file);
int MatchFileMask(const char* mask, const char* name);
int CompareNoCase(const char* a, const char* b);

// Allocation tracking for the leak report written at exit.
void InitLeakTracker();
void RecordAllocation(const void* address, int size, const char* file, int line);
void ForgetAllocation(const void* address);
void SetLeakReportWanted(bool wanted);
void WriteLeakReport();

} // namespace Fw
