#pragma once
// The file index: one process-wide table of every data file, loose under the base folder
// (the program's folder) or inside a group archive ("*.grp") in it. Files are named by
// their path relative to the base folder with backslashes between folders; names are kept
// upper-cased and every name asked for is upper-cased, so letter case is free, but a
// forward slash never matches a backslash. Each entry keeps the real path of the file it
// reads (the loose file, or the archive that holds it), so data whose on-disk letter case
// differs from the names the game uses still opens.
//
// Entries are numbered; numbers stay valid until the next BuildFileIndex. All operations
// take the index's lock, so the loading worker may preload while the main thread opens
// and reads other files.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class OsFile;

struct FileIndexEntry {
    std::string name;        // relative, backslash-separated, upper case
    int32_t baseOffset = 0;  // where the bytes begin inside the archive; 0 for a loose file
    int32_t size = 0;
    std::shared_ptr<OsFile> osHandle; // shared by the entry's open GrpFile handles; null while closed
    int32_t openCount = 0;
    uint32_t timeStamp = 0;  // last write, whole seconds since 1601-01-01, low 32 bits
    // The whole file after preloading (one spare zero byte at the end). Another thread may
    // set it at any time: read it through GetFileIndexMemoryCopy.
    std::shared_ptr<const std::vector<uint8_t>> memory;
    uint8_t archive = 0;     // 0 for a loose file, else the slot (from 1) in the archive table
    std::string diskPath;    // the loose file, or the archive that holds the member
    uint32_t generation = 0; // changes whenever the entry is made anew
    // A loose file's size and time as an earlier start listed them: its first open takes
    // them from the file (written through a name no watch hears, it is read whole).
    bool listedEarlier = false;
    // A member its archive no longer holds as the archive was listed again after a change:
    // it opens and reads nothing, as from an archive cut short.
    bool gone = false;
    bool goneSaid = false;
};

constexpr int kMaxGroupArchives = 128;
constexpr int kFileIndexSpareEntries = 1024;

// Builds the index for a base folder, replacing an existing one.
void BuildFileIndex(const std::string& folder);
void FreeFileIndex();
bool IsFileIndexBuilt();

// The folder the index was built for, ending in '/' (empty before the first build).
std::string GetFileIndexBaseFolder();
// The archive path table: slot n (from 1) is element n - 1.
std::vector<std::filesystem::path> GetGroupArchivePaths();

// Entry number of a name, or -1 when absent, unsafe or no index is built.
int FindFileIndexEntry(std::string_view name);
int GetFileIndexEntryCount();
// The entry, or null for a number out of range.
const FileIndexEntry* GetFileIndexEntry(int n);
std::shared_ptr<const std::vector<uint8_t>> GetFileIndexMemoryCopy(int n);

// Adds a loose file to the index or refreshes the entry of that name after the file was
// written. Returns the entry number, or -1 when the name is unsafe, the file cannot be
// opened or the index has no room left. Handles already open on the old entry keep reading the old file.
int GrpRegisterLooseFile(std::string_view name);
// Loads an entry's whole file into its memory copy.
void GrpPreloadEntry(int n);
// Preloads every entry whose name contains the text (any letter case).
void GrpPreloadMatching(std::string_view text);

// True for a relative data name that stays under the base folder: no part between
// separators (backslash or slash) is empty, "." or "..". One trailing separator names a
// folder; the empty name is the base folder itself. Names read from data (a journal task
// in a save, a cut-scene folder, an image in a layout) are joined onto folders, so every
// lookup and every path made from a name refuses the others.
bool IsSafeDataName(std::string_view name);

// Index name of a relative path: letters a to z upper-cased, nothing else changed.
std::string FileIndexName(std::string_view name);
// The real path of a relative data name under the base folder: backslashes become folder
// separators and each part is matched to what is on disk ignoring letter case (an exact
// match is preferred). Parts that do not exist are kept as given. An unsafe name (see
// IsSafeDataName) gives the empty path, which opens nothing.
std::filesystem::path ResolveFileIndexPath(std::string_view name);
// File time of a last-write time in seconds since 1970, as the index keeps it.
uint32_t FileIndexTimeStamp(int64_t unixSeconds);
// True when stamp a is later than stamp b. Stamps wrap every 2^32 seconds (last in April
// 2009), so they are compared by their distance, which is right for any two files
// written within 68 years of each other.
bool IsNewerTimeStamp(uint32_t a, uint32_t b);
