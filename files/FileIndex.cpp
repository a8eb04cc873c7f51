#include "files/FileIndex.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "files/FileIndexState.h"
#include "files/GrpArchive.h"
#include "files/GrpFile.h"
#include "files/OsFile.h"
#include "files/TreeWatch.h"
#include "platform/CodePage.h"
#include "platform/Log.h"
#include "platform/window/WindowSystem.h"

namespace fs = std::filesystem;

namespace fileindex {

State& Globals()
{
    static State s;
    return s;
}

int FindLocked(const State& s, std::string_view upperName)
{
    if (s.entries.empty())
        return -1;
    auto begin = s.entries.begin();
    auto end = begin + std::ptrdiff_t(s.sortedCount);
    auto it = std::lower_bound(begin, end, upperName,
                               [](const FileIndexEntry& e, std::string_view n) { return std::string_view(e.name) < n; });
    if (it != end && it->name == upperName)
        return int(it - begin);
    for (size_t i = s.sortedCount; i < s.entries.size(); ++i)
        if (s.entries[i].name == upperName)
            return int(i);
    return -1;
}

std::string ArchiveChangedLine(const State& s, uint8_t archive, const std::string& what)
{
    return "Group archive " + s.archives[archive - 1u].string() + " changed since the game listed it: " + what + "\n";
}

namespace {

// The directory of an archive file (unguarded) as the file stood throughout the read, and
// that state in `stamp`: a directory read while a copy wrote over it could be half of each.
bool ReadSteadyDirectory(const OsFile& file, FileStamp& stamp, std::vector<GrpDirEntry>& dir, std::string& error)
{
    for (int tries = 0; tries < 3; ++tries) {
        FileStamp before, after;
        if (!file.Current(before)) {
            error = "it cannot be looked at";
            return false;
        }
        const bool read = ReadGroupArchiveDirectory(file, dir, error);
        if (!file.Current(after)) {
            error = "it cannot be looked at";
            dir.clear();
            return false;
        }
        stamp = after;
        if (before == after)
            return read;
    }
    error = "it was being written while its directory was read";
    dir.clear();
    return false;
}

// The listed name of each member, sorted, one a name (of equal names the newest, as a build
// keeps).
struct Listed {
    std::string name;
    const GrpDirEntry* member;
    bool used = false;
};

std::vector<Listed> ListedNames(const std::vector<GrpDirEntry>& dir)
{
    std::vector<Listed> listed;
    listed.reserve(dir.size());
    for (const GrpDirEntry& d : dir)
        listed.push_back({FileIndexName(d.name), &d});
    std::stable_sort(listed.begin(), listed.end(), [](const Listed& a, const Listed& b) { return a.name < b.name; });
    size_t out = 0;
    for (size_t i = 0; i < listed.size(); ++out) {
        size_t best = i, j = i + 1;
        for (; j < listed.size() && listed[j].name == listed[i].name; ++j)
            if (IsNewerTimeStamp(listed[j].member->timeStamp, listed[best].member->timeStamp))
                best = j;
        listed[out] = listed[best];
        i = j;
    }
    listed.resize(out);
    return listed;
}

Listed* FindListed(std::vector<Listed>& listed, std::string_view name)
{
    auto it = std::lower_bound(listed.begin(), listed.end(), name,
                               [](const Listed& l, std::string_view n) { return std::string_view(l.name) < n; });
    return it != listed.end() && it->name == name ? &*it : nullptr;
}

// The entry stands for other bytes from now on: handles opened before keep their own file.
void MakeAnew(State& s, FileIndexEntry& e)
{
    e.generation = s.nextGeneration++;
    e.osHandle.reset();
    e.openCount = 0;
    e.memory.reset();
    e.listedEarlier = false;
    e.gone = false;
    e.goneSaid = false;
}

} // namespace

std::string RelistArchiveLocked(State& s, uint8_t archive, const OsFile& file)
{
    State::ArchiveSeen& a = s.archivesSeen[archive - 1u];
    std::vector<GrpDirEntry> dir;
    std::string error;
    a.refused = !ReadSteadyDirectory(file, a.stamp, dir, error);
    if (a.refused)
        return ArchiveChangedLine(s, archive, "its directory cannot be read (" + error + "): nothing more is read from it");
    std::vector<Listed> listed = ListedNames(dir);
    size_t anew = 0, gone = 0, added = 0;
    for (FileIndexEntry& e : s.entries) {
        if (e.archive != archive)
            continue;
        Listed* l = FindListed(listed, e.name);
        if (!l) {
            if (!e.gone) {
                MakeAnew(s, e);
                e.gone = true;
                ++gone;
            }
            continue;
        }
        l->used = true;
        const GrpDirEntry& d = *l->member;
        if (e.gone || e.baseOffset != int32_t(d.offset) || e.size != int32_t(d.size) || e.timeStamp != d.timeStamp) {
            MakeAnew(s, e);
            e.baseOffset = int32_t(d.offset);
            e.size = int32_t(d.size);
            e.timeStamp = d.timeStamp;
            ++anew;
        }
    }
    std::string lines;
    for (const Listed& l : listed) {
        if (l.used)
            continue;
        const GrpDirEntry& d = *l.member;
        int n = FindLocked(s, l.name);
        if (n >= 0 && !IsNewerTimeStamp(d.timeStamp, s.entries[size_t(n)].timeStamp))
            continue; // a newer file of the name is read, as a build keeps it
        if (n < 0) {
            if (s.entries.size() >= s.entries.capacity()) {
                lines += "File index is full; " + d.name + " is not added\n";
                continue;
            }
            n = int(s.entries.size());
            s.entries.emplace_back();
            s.entries.back().name = l.name;
        }
        FileIndexEntry& e = s.entries[size_t(n)];
        MakeAnew(s, e);
        e.archive = archive;
        e.diskPath = s.archives[archive - 1u].string();
        e.baseOffset = int32_t(d.offset);
        e.size = int32_t(d.size);
        e.timeStamp = d.timeStamp;
        ++added;
    }
    return ArchiveChangedLine(s, archive,
                              "it is listed again (" + std::to_string(dir.size()) + " members; " +
                                  std::to_string(anew) + " read from their new places, " + std::to_string(added) +
                                  " added, " + std::to_string(gone) + " no longer in it)") +
           lines;
}

bool ReadOnAfterChange(int n, uint32_t generation, OsFile& file, int32_t baseOffset, int32_t size)
{
    std::string line;
    bool readOn = false;
    {
        State& s = Globals();
        std::lock_guard<std::mutex> lock(s.lock);
        if (n >= 0 && size_t(n) < s.entries.size() && s.entries[size_t(n)].generation == generation &&
            s.entries[size_t(n)].archive != 0 && s.entries[size_t(n)].archive <= s.archivesSeen.size()) {
            const FileIndexEntry& e = s.entries[size_t(n)];
            std::vector<GrpDirEntry> dir;
            std::string error;
            FileStamp now;
            const std::shared_ptr<OsFile> same = file.SameFile();
            if (same && ReadSteadyDirectory(*same, now, dir, error)) {
                std::vector<Listed> listed = ListedNames(dir);
                const Listed* l = FindListed(listed, e.name);
                readOn = l && int32_t(l->member->offset) == baseOffset && int32_t(l->member->size) == size &&
                         l->member->timeStamp == e.timeStamp;
            }
            if (readOn) {
                file.SeenAgain(now);
            } else {
                line = ArchiveChangedLine(s, e.archive, e.name + " is not read further from it where it was read");
                // Its next open lists the archive again rather than share this file.
                FileIndexEntry& shared = s.entries[size_t(n)];
                if (shared.osHandle.get() == &file) {
                    shared.osHandle.reset();
                    shared.openCount = 0;
                }
            }
        }
        if (!readOn)
            file.Refuse();
    }
    if (!line.empty())
        platform::LogWarning(line);
    return readOn;
}

} // namespace fileindex

using fileindex::Globals;
using fileindex::State;

namespace {

struct FileListingRecord {
    std::string name; // index name
    std::string diskPath;
    int32_t baseOffset = 0;
    int32_t size = 0;
    uint32_t timeStamp = 0;
    uint8_t archive = 0;
};

bool EqualNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z')
            x = char(x - 32);
        if (y >= 'a' && y <= 'z')
            y = char(y - 32);
        if (x != y)
            return false;
    }
    return true;
}

// True when it warned.
bool WarnNonEnglishName(const std::string& folder, const std::string& name)
{
    for (unsigned char c : name) {
        if (c >= 0x80) {
            // Names on disk are UTF-8; the message is program text in the 8-bit code page.
            std::string path = folder + name;
            if (platform::IsValidUtf8(path))
                path = platform::Utf8ToAnsi(path);
            std::string text = "Incorrect filename <" + path +
                               ">! Please, remove this file, it contains non-english symbols and may cause the problems";
            platform::WindowSystem::Current().MessageBox(nullptr, text, "Error", platform::MB_OK);
            return true;
        }
    }
    return false;
}

// Loose files below the base folder; folders whose name begins with '.' are not entered.
// Folders already walked, by device and inode: a linked folder is entered once, so a link
// that points back up the tree cannot make the walk go round.
using FolderIds = std::set<std::pair<dev_t, ino_t>>;

// One name of a folder: a folder to enter, or a regular file with its size and time.
struct LooseName {
    std::string name;
    bool isDir = false;
    int64_t size = 0;
    int64_t mtime = 0;
};

// One read of the folder: the kind comes with each name, so only files (and links, whose
// target decides) are looked up, and each by its name in the open folder rather than by a
// whole path walked from the root again. Thousands of files are indexed at every start.
bool ReadFolder(const std::string& folder, FolderIds& walked, std::vector<LooseName>& names, TreeWatch& watch)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        watch.Spoil();
        return false;
    }
    struct stat fst;
    if (::fstat(fd, &fst) != 0 || !walked.insert({fst.st_dev, fst.st_ino}).second) {
        ::close(fd);
        return false;
    }
    watch.Watch(fd);
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return false;
    }
    while (const dirent* d = ::readdir(dir)) {
        const char* name = d->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
            continue;
        LooseName n;
        bool file = d->d_type == DT_REG;
        n.isDir = d->d_type == DT_DIR;
        struct stat st;
        if (file || d->d_type == DT_LNK || d->d_type == DT_UNKNOWN) {
            // Links are followed, as for any file the game opens.
            const bool found = ::fstatat(fd, name, &st, 0) == 0;
            // What a link names, or a file's other name, changes where no watch on this
            // folder hears it.
            if (d->d_type == DT_UNKNOWN)
                watch.Spoil();
            else if (d->d_type == DT_LNK || (found && S_ISREG(st.st_mode) && st.st_nlink > 1))
                watch.LookAgain(folder + name, found ? &st : nullptr);
            if (!found)
                continue;
            n.isDir = S_ISDIR(st.st_mode);
            file = S_ISREG(st.st_mode);
        }
        if (!n.isDir && !file)
            continue;
        if (file) {
            n.size = int64_t(st.st_size);
            n.mtime = int64_t(st.st_mtim.tv_sec);
        }
        n.name = name;
        names.push_back(std::move(n));
    }
    ::closedir(dir);
    return true;
}

// `folder` ends in '/'.
void ListLooseFiles(const std::string& folder, const std::string& relPrefix, std::vector<FileListingRecord>& listing,
                    FolderIds& walked, TreeWatch& watch)
{
    std::vector<LooseName> names;
    if (!ReadFolder(folder, walked, names, watch))
        return;
    // Directory order is arbitrary here; a fixed order keeps builds reproducible.
    std::sort(names.begin(), names.end(), [](const LooseName& a, const LooseName& b) {
        return a.name != b.name ? a.name < b.name : a.isDir < b.isDir;
    });
    for (LooseName& n : names) {
        const std::string& name = n.name;
        // A warning is given at every start: a tree that gives one is read again each time.
        if (WarnNonEnglishName(folder, name))
            watch.Spoil();
        if (n.isDir) {
            if (name[0] == '.')
                continue;
            ListLooseFiles(folder + name + "/", relPrefix + name + "\\", listing, walked, watch);
            continue;
        }
        // A plain text: a path object would split every one of thousands of paths into parts.
        std::string p = folder + name;
        if (uint64_t(n.size) > uint64_t(INT32_MAX)) {
            platform::LogWarning("File index: " + p + " is too large and is left out\n");
            watch.Spoil();
            continue;
        }
        FileListingRecord r;
        r.name = FileIndexName(relPrefix + name);
        r.diskPath = std::move(p);
        r.size = int32_t(n.size);
        r.timeStamp = FileIndexTimeStamp(n.mtime);
        listing.push_back(std::move(r));
    }
}

void FreeLocked(State& s)
{
    s.built = false;
    s.entries.clear();
    s.entries.shrink_to_fit();
    s.sortedCount = 0;
}

// The listings of the last few base folders built twice, each with the watch that says it
// still holds.
struct KeptListing {
    std::string baseFolder;
    std::vector<fs::path> archives;
    std::vector<State::ArchiveSeen> archivesSeen;
    std::vector<FileIndexEntry> entries; // as built: no handles, no memory copies
    std::unique_ptr<TreeWatch> watch;
};
// A test process alternates the placeholder data with a folder or two of its own.
constexpr size_t kKeptListings = 4;

std::vector<KeptListing>& KeptListings()
{
    static std::vector<KeptListing> kept;
    return kept;
}

// The entries of the base folder's kept listing when nothing under it changed since it was
// read; false (and the listing dropped) otherwise. The caller holds the index's lock.
bool TakeKeptListing(State& s)
{
    std::vector<KeptListing>& kept = KeptListings();
    auto it = std::find_if(kept.begin(), kept.end(), [&](const KeptListing& k) { return k.baseFolder == s.baseFolder; });
    if (it == kept.end())
        return false;
    if (!it->watch->Untouched()) {
        kept.erase(it);
        return false;
    }
    std::rotate(it, it + 1, kept.end()); // the last used goes last, the least recently used first
    const KeptListing& k = kept.back();
    s.archives = k.archives;
    s.archivesSeen = k.archivesSeen;
    s.entries.reserve(k.entries.size() + kFileIndexSpareEntries);
    s.entries.assign(k.entries.begin(), k.entries.end());
    for (FileIndexEntry& e : s.entries) {
        e.generation = s.nextGeneration++;
        e.listedEarlier = e.archive == 0;
    }
    return true;
}

// Whether the base folder was built before in this process, remembering it for the next
// time. A process starts the game once (a player's) or many times (the tests, gv_play, the
// benchmarks): a listing is watched and kept only from the second build of its folder on, so
// a single start pays for no watch and no second copy.
bool BuiltBefore(const std::string& baseFolder)
{
    static std::vector<std::string> built; // the last few, the most recent last
    auto it = std::find(built.begin(), built.end(), baseFolder);
    const bool before = it != built.end();
    if (before)
        built.erase(it);
    else if (built.size() >= 2 * kKeptListings)
        built.erase(built.begin());
    built.push_back(baseFolder);
    return before;
}

void KeepListing(const State& s, std::unique_ptr<TreeWatch> watch)
{
    std::vector<KeptListing>& kept = KeptListings();
    kept.erase(std::remove_if(kept.begin(), kept.end(), [&](const KeptListing& k) { return k.baseFolder == s.baseFolder; }),
               kept.end());
    if (watch->Spoilt())
        return;
    if (kept.size() >= kKeptListings)
        kept.erase(kept.begin());
    kept.push_back(KeptListing{s.baseFolder, s.archives, s.archivesSeen, s.entries, std::move(watch)});
}

} // namespace

bool IsSafeDataName(std::string_view name)
{
    if (name.empty())
        return true;
    if (name.back() == '\\' || name.back() == '/')
        name.remove_suffix(1);
    size_t start = 0;
    for (;;) {
        const size_t end = std::min(name.find('\\', start), name.find('/', start));
        const std::string_view part = name.substr(start, end == std::string_view::npos ? end : end - start);
        if (part.empty() || part == "." || part == "..")
            return false;
        if (end == std::string_view::npos)
            return true;
        start = end + 1;
    }
}

std::string FileIndexName(std::string_view name)
{
    std::string out(name);
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = char(c - 32);
    return out;
}

uint32_t FileIndexTimeStamp(int64_t unixSeconds)
{
    constexpr int64_t kSeconds1601To1970 = 11644473600;
    return uint32_t(uint64_t(unixSeconds + kSeconds1601To1970));
}

bool IsNewerTimeStamp(uint32_t a, uint32_t b) { return int32_t(a - b) > 0; }

namespace {

fs::path ResolveUnder(const std::string& baseFolder, std::string_view name)
{
    if (!IsSafeDataName(name))
        return fs::path();
    fs::path p = baseFolder.empty() ? fs::path(".") : fs::path(baseFolder);
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find('\\', start);
        if (end == std::string_view::npos)
            end = name.size();
        std::string part(name.substr(start, end - start));
        start = end + 1;
        if (part.empty())
            continue;
        std::error_code ec;
        fs::path exact = p / part;
        if (!fs::exists(exact, ec)) {
            fs::directory_iterator it(p, ec), last;
            for (; !ec && it != last; it.increment(ec)) {
                std::string cand = it->path().filename().string();
                if (EqualNoCase(cand, part)) {
                    exact = p / cand;
                    break;
                }
            }
        }
        p = exact;
    }
    return p;
}

} // namespace

fs::path ResolveFileIndexPath(std::string_view name) { return ResolveUnder(GetFileIndexBaseFolder(), name); }

void FreeFileIndex()
{
    State& s = Globals();
    std::lock_guard<std::mutex> lock(s.lock);
    FreeLocked(s);
}

bool IsFileIndexBuilt()
{
    State& s = Globals();
    std::lock_guard<std::mutex> lock(s.lock);
    return s.built;
}

std::string GetFileIndexBaseFolder()
{
    State& s = Globals();
    std::lock_guard<std::mutex> lock(s.lock);
    return s.baseFolder;
}

std::vector<fs::path> GetGroupArchivePaths()
{
    State& s = Globals();
    std::lock_guard<std::mutex> lock(s.lock);
    return s.archives;
}

void BuildFileIndex(const std::string& folder)
{
    State& s = Globals();
    std::lock_guard<std::mutex> lock(s.lock);
    FreeLocked(s);
    s.archives.clear();
    s.archivesSeen.clear();
    s.baseFolder = folder;
    if (s.baseFolder.empty() || s.baseFolder.back() != '/')
        s.baseFolder += '/';
    const fs::path base(s.baseFolder);
    if (TakeKeptListing(s)) {
        s.sortedCount = s.entries.size();
        s.built = true;
        return;
    }
    ++s.listingsRead;

    // Watched before it is read, so a change while it is read is heard too. A first build
    // watches nothing (the watch is spoilt from the start) and keeps nothing.
    auto watch = std::make_unique<TreeWatch>(BuiltBefore(s.baseFolder));
    if (const int fd = watch->Spoilt() ? -1 : ::open(s.baseFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        fd >= 0) {
        struct stat st;
        // The name may come to mean another folder (one above it renamed).
        if (::fstat(fd, &st) == 0)
            watch->LookAgain(s.baseFolder, &st);
        else
            watch->Spoil();
        watch->Watch(fd);
        ::close(fd);
    } else {
        watch->Spoil();
    }

    std::vector<FileListingRecord> listing;

    // Archives in the base folder itself; their members come before the loose files.
    std::vector<std::string> archiveNames;
    {
        std::error_code ec;
        fs::directory_iterator it(base, ec), end;
        for (; !ec && it != end; it.increment(ec)) {
            std::string name = it->path().filename().string();
            std::error_code tec;
            if (name.size() >= 4 && EqualNoCase(std::string_view(name).substr(name.size() - 4), ".grp") &&
                it->is_regular_file(tec))
                archiveNames.push_back(name);
        }
        std::sort(archiveNames.begin(), archiveNames.end());
    }
    for (auto& name : archiveNames) {
        fs::path path = base / name;
        if (s.archives.size() >= size_t(kMaxGroupArchives)) {
            platform::LogWarning("File index: more than " + std::to_string(kMaxGroupArchives) +
                                        " group archives; " + path.string() + " is left out\n");
            watch->Spoil();
            continue;
        }
        s.archives.push_back(path);
        s.archivesSeen.emplace_back();
        uint8_t slot = uint8_t(s.archives.size());
        auto file = OsFile::OpenRead(path);
        if (!file) {
            watch->Spoil();
            continue;
        }
        // Taken before the directory is read, so a write while it is read shows later.
        s.archivesSeen.back().stamp = file->OpenedAs();
        // The archive itself, not only its folder, is written where a watch on the folder
        // does not hear it when it is a link or has a second name. (As a loose file of the
        // folder, its name is looked up again too.) A write through a shared mapping is
        // heard by no watch: its times are compared instead.
        watch->Watch(file->Descriptor());
        if (struct stat st; !watch->Spoilt() && ::fstat(file->Descriptor(), &st) == 0)
            watch->KeepTimes(path.string(), st);
        std::vector<GrpDirEntry> dir;
        std::string error;
        if (!ReadGroupArchiveDirectory(*file, dir, error)) {
            platform::LogWarning("Group archive " + path.string() + " is refused: " + error + "\n");
            watch->Spoil();
            continue;
        }
        for (auto& d : dir) {
            FileListingRecord r;
            r.name = FileIndexName(d.name);
            r.diskPath = path.string();
            r.baseOffset = int32_t(d.offset);
            r.size = int32_t(d.size);
            r.timeStamp = d.timeStamp;
            r.archive = slot;
            listing.push_back(std::move(r));
        }
    }

    FolderIds walked;
    ListLooseFiles(s.baseFolder, "", listing, walked, *watch);

    s.entries.reserve(listing.size() + kFileIndexSpareEntries);
    s.entries.resize(listing.size());

    for (size_t i = 0; i < listing.size(); ++i) {
        FileListingRecord& r = listing[i];
        FileIndexEntry& e = s.entries[i];
        e.name = std::move(r.name);
        e.size = r.size;
        e.timeStamp = r.timeStamp;
        e.archive = r.archive;
        e.baseOffset = r.baseOffset;
        e.diskPath = std::move(r.diskPath);
        e.generation = s.nextGeneration++;
    }

    // Sort by name; of equal names keep the newest.
    std::stable_sort(s.entries.begin(), s.entries.end(),
                     [](const FileIndexEntry& a, const FileIndexEntry& b) { return a.name < b.name; });
    size_t out = 0;
    for (size_t i = 0; i < s.entries.size();) {
        size_t j = i + 1, best = i;
        while (j < s.entries.size() && s.entries[j].name == s.entries[i].name) {
            if (IsNewerTimeStamp(s.entries[j].timeStamp, s.entries[best].timeStamp))
                best = j;
            ++j;
        }
        if (out != best)
            s.entries[out] = std::move(s.entries[best]);
        ++out;
        i = j;
    }
    s.entries.resize(out);

    s.sortedCount = s.entries.size();
    s.built = true;
    KeepListing(s, std::move(watch));
}

int FindFileIndexEntry(std::string_view name)
{
    State& s = Globals();
    std::lock_guard<std::mutex> lock(s.lock);
    if (!s.built || !IsSafeDataName(name))
        return -1;
    return fileindex::FindLocked(s, FileIndexName(name));
}

int GetFileIndexEntryCount()
{
    State& s = Globals();
    std::lock_guard<std::mutex> lock(s.lock);
    return int(s.entries.size());
}

const FileIndexEntry* GetFileIndexEntry(int n)
{
    State& s = Globals();
    std::lock_guard<std::mutex> lock(s.lock);
    if (n < 0 || size_t(n) >= s.entries.size())
        return nullptr;
    return &s.entries[size_t(n)];
}

std::shared_ptr<const std::vector<uint8_t>> GetFileIndexMemoryCopy(int n)
{
    State& s = Globals();
    std::lock_guard<std::mutex> lock(s.lock);
    if (n < 0 || size_t(n) >= s.entries.size())
        return nullptr;
    return s.entries[size_t(n)].memory;
}

int GrpRegisterLooseFile(std::string_view name)
{
    State& s = Globals();
    std::lock_guard<std::mutex> lock(s.lock);
    if (!s.built || !IsSafeDataName(name))
        return -1;
    std::string upper = FileIndexName(name);
    int n = fileindex::FindLocked(s, upper);
    if (n < 0 && s.entries.size() >= s.entries.capacity()) {
        platform::LogWarning("File index is full; " + std::string(name) + " is not added\n");
        return -1;
    }
    fs::path disk = ResolveUnder(s.baseFolder, name);
    auto file = OsFile::OpenRead(disk);
    if (!file)
        return -1;
    struct stat st;
    if (::fstat(file->Descriptor(), &st) != 0 || uint64_t(st.st_size) > uint64_t(INT32_MAX))
        return -1;
    if (n < 0) {
        n = int(s.entries.size());
        s.entries.emplace_back();
        s.entries.back().name = upper;
    }
    FileIndexEntry& e = s.entries[size_t(n)];
    e.size = int32_t(st.st_size);
    e.timeStamp = FileIndexTimeStamp(st.st_mtim.tv_sec);
    e.baseOffset = 0;
    e.osHandle.reset();
    e.openCount = 0;
    e.archive = 0;
    e.memory.reset();
    e.diskPath = disk.string();
    e.generation = s.nextGeneration++;
    e.listedEarlier = false;
    e.gone = false;
    e.goneSaid = false;
    return n;
}

void GrpPreloadEntry(int n)
{
    std::string name;
    uint32_t generation;
    {
        State& s = Globals();
        std::lock_guard<std::mutex> lock(s.lock);
        if (n < 0 || size_t(n) >= s.entries.size() || s.entries[size_t(n)].memory)
            return;
        name = s.entries[size_t(n)].name;
        generation = s.entries[size_t(n)].generation;
    }
    GrpFile* f = GrpOpen(name);
    if (!f)
        return;
    auto buffer = std::make_shared<std::vector<uint8_t>>(size_t(f->size) + 1, uint8_t(0));
    uint32_t got = GrpRead(buffer->data(), f, uint32_t(f->size));
    bool complete = got == uint32_t(f->size);
    GrpClose(f);
    if (!complete) {
        platform::LogWarning("File index: " + name + " could not be read whole; not preloaded\n");
        return;
    }
    State& s = Globals();
    std::lock_guard<std::mutex> lock(s.lock);
    if (size_t(n) < s.entries.size() && s.entries[size_t(n)].generation == generation && !s.entries[size_t(n)].memory)
        s.entries[size_t(n)].memory = std::move(buffer);
}

void GrpPreloadMatching(std::string_view text)
{
    std::string upper = FileIndexName(text);
    std::vector<int> matches;
    {
        State& s = Globals();
        std::lock_guard<std::mutex> lock(s.lock);
        for (size_t i = 0; i < s.entries.size(); ++i)
            if (s.entries[i].name.find(upper) != std::string::npos)
                matches.push_back(int(i));
    }
    for (int n : matches)
        GrpPreloadEntry(n);
}
