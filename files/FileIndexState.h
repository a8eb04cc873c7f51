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
    // Beside each archive slot: the archive as its directory was read. Its members are read
    // from that file only; one changed since is said once a build.
    struct ArchiveSeen {
        FileStamp stamp;
        bool toldChanged = false;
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
// The line that says the archive of entry n (opened at `generation`) changed since it was
// listed, the first time it is found so in this build; empty otherwise. The caller holds
// the lock and logs the line after letting it go.
std::string ArchiveChangedLineLocked(State& s, int n, uint32_t generation);
// The same, taking the lock and logging the line.
void TellArchiveChanged(int n, uint32_t generation);

} // namespace fileindex
