#pragma once
// Module state of the file index, shared by the index and the group file access.
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "files/FileIndex.h"
#include "files/OsFile.h"

namespace fileindex {

struct State {
    std::mutex lock;
    bool built = false;
    std::string baseFolder;
    std::vector<std::filesystem::path> archives;
    // Beside each archive slot: the archive as its directory was last read. Its members are
    // read from that file only; one found otherwise at a member's open is listed again.
    struct ArchiveSeen {
        FileStamp stamp;
        bool refused = false; // its directory, read again, could not be read: nothing is read from it
    };
    std::vector<ArchiveSeen> archivesSeen;
    // Capacity is fixed at the build, so entry addresses stay put while entries are added.
    std::vector<FileIndexEntry> entries;
    size_t sortedCount = 0;
    uint32_t nextGeneration = 1;
    // Builds that read the base folder rather than take the listing kept from an earlier
    // build of the same untouched folder.
    uint64_t listingsRead = 0;
};

State& Globals();
// Looks up an index name (already upper-cased); the caller holds the lock.
int FindLocked(const State& s, std::string_view upperName);
// Reads the directory of an archive (slot from 1) anew from `file`, open on it as it is now
// and unguarded, and makes the entries of its members what it lists: a member at another place
// or of another size is made anew, one no longer listed is gone, a new one added (or taking the
// name over from an older file); an unreadable directory refuses the archive. Returns the log
// lines to write once the lock is let go.
std::string RelistArchiveLocked(State& s, uint8_t archive, const OsFile& file);
// Whether a handle of entry n (opened at `generation`, its member at baseOffset and size)
// whose archive file was found changed while it was read may read on: true when that file's
// directory as it is now holds the member at the same place, and the file is then read on
// as it is now; false, the file refused and said, otherwise.
bool ReadOnAfterChange(int n, uint32_t generation, OsFile& file, int32_t baseOffset, int32_t size);
// The line that names a member's archive as changed since it was listed, ended by `what`.
std::string ArchiveChangedLine(const State& s, uint8_t archive, const std::string& what);

} // namespace fileindex
