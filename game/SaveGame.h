#pragma once
// Writing and reading save documents on disk, and the checks that keep a player name from
// steering a path. The save game itself (SaveGame, LoadGame and the progress readers) are
// members of GameApp.
#include <ctime>
#include <functional>
#include <string>

class TiXmlDocument;

// The save game format version; files of any other version are refused.
constexpr int kSaveGameVersion = 18;
// Larger files are refused unread: no real save comes near it.
constexpr long long kMaxSaveFileBytes = 16ll << 20;
// An unreadable save of at least this size is set aside instead of being treated as new.
constexpr long long kMinDamagedSaveBytes = 10;

// The profile dialog's name rules, checked again wherever a name becomes a path: not
// empty, at most 64 bytes, no "..", no path separators or drive colon, no control
// characters, no leading or trailing space or dot.
bool IsSafePlayerName(const std::string& name);

// Writes the document as the XML library prints it into a temporary file beside path,
// flushed to disk and renamed over path; false (and path untouched) on any failure.
bool WriteSaveDocument(const TiXmlDocument& doc, const std::string& path);
// Called once by WriteSaveDocument after part of the bytes reached the temporary file
// (tests interrupt the writer there).
extern std::function<void()> gSaveWriteProbe;

// Reads path into doc: false when it is missing, larger than kMaxSaveFileBytes, empty, holds
// a zero byte or is not well formed.
bool ReadSaveDocument(TiXmlDocument& doc, const std::string& path);
// Moves an unreadable save of kMinDamagedSaveBytes or more to the first free name of
// "<path>.bad", "<path>.bad2", ... (at most kMaxDamagedSaves); true when it was moved.
bool SetDamagedSaveAside(const std::string& path);
constexpr int kMaxDamagedSaves = 100;
// The n-th name a damaged save of path is set aside under (1: "<path>.bad").
std::string DamagedSaveName(const std::string& path, int n);

// The longest age in seconds that a saved time keeps; older ones mean the same to every timer.
constexpr double kMaxSavedSeconds = 1e6;
// A saved age in seconds as the timers can use it: within 0 to kMaxSavedSeconds, and 0 for
// a value that is no number. A damaged file may hold -inf or 1e300, which would otherwise
// become an infinite time and an undefined conversion at the next save.
float ClampSavedSeconds(double seconds);

// The developer quick-save's file name from a local time: "MMDD_hhmmss.xml".
std::string QuickSaveFileName(const std::tm& local);
