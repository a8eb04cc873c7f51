#pragma once
// Writing and reading save documents on disk, and the checks that keep a player name from
// steering a path: the reading in SaveDocument.cpp, the writing in SaveWrite.cpp. The save game
// itself (SaveGame, LoadGame and the progress readers) are members of GameApp
// (GameAppSave.cpp), and a failed save is told by SaveFailure.cpp.
#include <ctime>
#include <functional>
#include <string>
#include <vector>

class TiXmlDocument;
class TiXmlNode;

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
// flushed to disk and renamed over path; false (and path untouched) on any failure. Every
// string goes out as UTF-8 (a byte that is none, such as a Windows-1252 name, as its
// character of the program's code page), and a document larger than the reader takes is not
// written (errno EFBIG): what the game writes, ReadSaveDocument reads back the same.
bool WriteSaveDocument(const TiXmlDocument& doc, const std::string& path);
// Why the last WriteSaveDocument of this thread failed (error: its errno).
std::string SaveWriteError(int error);
// True when the last WriteSaveDocument of this thread refused the document itself (larger than
// the game reads back) before any file was touched.
bool SaveWriteRefused();
// Called once by WriteSaveDocument after part of the bytes reached the temporary file
// (tests interrupt the writer there).
extern std::function<void()> gSaveWriteProbe;

// Reads path into doc: false when it is missing, larger than kMaxSaveFileBytes, empty, holds
// a zero byte or is not well formed, or when the game would write it back larger than that.
// The document is what the game's writer writes back and reads again unchanged: bytes that
// are not UTF-8 are read as the program's code page, a value the writer would print in
// another form is taken in the form it comes back in, and of the elements the writers
// replace (the root, the journal, the interface's and the scenes' records: every writer
// replaces the first) only the first copy is kept. What was changed, and why a save was refused, go to `notes`, one line
// each.
bool ReadSaveDocument(TiXmlDocument& doc, const std::string& path, std::vector<std::string>* notes = nullptr);
// Drops the text standing between elements under top (none in a save the game writes), said
// in one line to `note`; text that is an element's whole content stays. The reader applies it
// to what it reads and the game's save to its document before writing.
void DropTextBetweenElements(TiXmlNode* top, const std::function<void(std::string)>& note);
// Why a document ReadSaveDocument read is no save of this game (no root, another root, no or
// another version); "" when it is one.
std::string WhyNoSaveGame(const TiXmlDocument& doc);
// Sets a save the game cannot use aside (SetDamagedSaveAside) and says so in one line with
// `why` (the reader's refusal or WhyNoSaveGame) and the name it is kept under; true when moved.
bool SetUnusableSaveAside(const std::string& path, const std::string& why);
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
