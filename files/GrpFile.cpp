#include "files/GrpFile.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <sys/stat.h>

#include "base/Utils.h"
#include "files/FileIndexState.h"
#include "files/OsFile.h"
#include "platform/Log.h"

using fileindex::Globals;
using fileindex::State;

namespace {

// The entry's shared memory copy, remembered in the handle once it exists.
const std::vector<uint8_t>* SharedCopy(GrpFile* f)
{
    if (!f->sharedMemory) {
        State& s = Globals();
        std::lock_guard<std::mutex> lock(s.lock);
        if (f->entry >= 0 && size_t(f->entry) < s.entries.size() &&
            s.entries[size_t(f->entry)].generation == f->generation)
            f->sharedMemory = s.entries[size_t(f->entry)].memory;
    }
    return f->sharedMemory.get();
}

// A member is read only from the archive file its entry was listed from: an archive found
// changed at a member's open (another file under its name, or written since) is listed again,
// and its members read from that listing. A member the new listing lacks, or an archive whose
// directory cannot be read, gives a handle that reads nothing (a copy preloaded before the
// change aside), as from an archive cut short, so each reader's own refusal names it. The
// open a member's file already had is looked at by each read.
GrpFile* OpenLocked(State& s, std::string_view name, std::string& changedLines)
{
    if (!s.built || !IsSafeDataName(name))
        return nullptr;
    int n = fileindex::FindLocked(s, FileIndexName(name));
    if (n < 0)
        return nullptr;
    FileIndexEntry& e = s.entries[size_t(n)];
    std::shared_ptr<OsFile> file = e.osHandle;
    if (file) {
        ++e.openCount;
    } else {
        file = OsFile::OpenRead(e.diskPath);
        if (!file)
            return nullptr;
        if (e.listedEarlier) {
            // A file written through a second name made since it was listed sent no event
            // that its folder's watch hears.
            e.listedEarlier = false;
            struct stat st;
            if (::fstat(file->Descriptor(), &st) == 0 && S_ISREG(st.st_mode) &&
                uint64_t(st.st_size) <= uint64_t(INT32_MAX) &&
                (int32_t(st.st_size) != e.size || FileIndexTimeStamp(st.st_mtim.tv_sec) != e.timeStamp)) {
                e.size = int32_t(st.st_size);
                e.timeStamp = FileIndexTimeStamp(st.st_mtim.tv_sec);
                e.memory.reset();
            }
        }
        if (e.archive != 0 && e.archive <= s.archivesSeen.size()) {
            const fileindex::State::ArchiveSeen& a = s.archivesSeen[e.archive - 1u];
            if (!(file->OpenedAs() == a.stamp))
                changedLines += fileindex::RelistArchiveLocked(s, e.archive, *file);
            if (a.refused || e.gone) {
                if (e.gone && !e.goneSaid) {
                    e.goneSaid = true;
                    changedLines += fileindex::ArchiveChangedLine(s, e.archive, e.name + " is no longer in it");
                }
                // Counted nowhere: nothing is read through it.
                file.reset();
            } else {
                // The stamp of the listing just read, the file open since.
                file->ReadOnlyWhile(a.stamp);
            }
        }
        if (file) {
            e.osHandle = file;
            e.openCount = 1;
        }
    }
    auto* f = new GrpFile;
    f->osHandle = std::move(file);
    f->baseOffset = e.baseOffset;
    f->size = e.size;
    f->entry = n;
    f->generation = e.generation;
    f->sharedMemory = e.gone ? nullptr : e.memory;
    return f;
}

int FindFolder(GrpFolderFind& find, size_t start, bool skipPrevious)
{
    State& s = Globals();
    std::lock_guard<std::mutex> lock(s.lock);
    size_t slash = find.pattern.rfind('\\');
    size_t prefix = slash == std::string::npos ? 0 : slash + 1;
    std::string_view mask = std::string_view(find.pattern).substr(prefix);
    std::string previous = find.foundName;
    for (size_t i = start; i < s.entries.size(); ++i) {
        const std::string& name = s.entries[i].name;
        if (name.size() < prefix)
            continue;
        bool same = true;
        for (size_t k = 0; k < prefix && same; ++k)
            same = std::tolower(static_cast<unsigned char>(name[k])) ==
                   std::tolower(static_cast<unsigned char>(find.pattern[k]));
        if (!same)
            continue;
        size_t end = name.find('\\', prefix);
        if (end == std::string::npos)
            continue; // a file directly in the folder
        std::string_view sub = std::string_view(name).substr(prefix, end - prefix);
        if (skipPrevious && sub.size() == previous.size() &&
            std::equal(sub.begin(), sub.end(), previous.begin(), [](char a, char b) {
                return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
            }))
            continue;
        if (!Fw::MatchFileMask(std::string(mask).c_str(), std::string(sub).c_str()))
            continue;
        find.foundName.assign(sub);
        find.next = int(i);
        return 1;
    }
    find.foundName.clear();
    find.next = int(s.entries.size()) + 1;
    return 0;
}

} // namespace

GrpFile* GrpOpen(std::string_view name)
{
    std::string changedLines;
    GrpFile* f = nullptr;
    {
        State& s = Globals();
        std::lock_guard<std::mutex> lock(s.lock);
        f = OpenLocked(s, name, changedLines);
    }
    if (!changedLines.empty())
        platform::LogWarning(changedLines);
    return f;
}

GrpFile* GrpOpenStripped(std::string_view path)
{
    std::string base = GetFileIndexBaseFolder();
    if (!base.empty() && path.size() > base.size() && path.substr(0, base.size()) == base) {
        std::string rest(path.substr(base.size()));
        std::replace(rest.begin(), rest.end(), '/', '\\');
        return GrpOpen(rest);
    }
    return GrpOpen(path);
}

namespace {

template <class Bytes>
bool ReadWholeFile(std::string_view path, Bytes& bytes)
{
    bytes.clear();
    GrpFile* f = GrpOpenStripped(path);
    if (!f)
        return false;
    bytes.resize(size_t(std::max(0, GrpGetSize(f))));
    const uint32_t got = bytes.empty() ? 0 : GrpRead(bytes.data(), f, uint32_t(bytes.size()));
    GrpClose(f);
    if (got == bytes.size())
        return true;
    bytes.clear();
    return false;
}

} // namespace

bool GrpReadWholeFile(std::string_view path, std::vector<uint8_t>& bytes)
{
    return ReadWholeFile(path, bytes);
}

bool GrpReadWholeFile(std::string_view path, std::string& bytes)
{
    return ReadWholeFile(path, bytes);
}

void GrpClose(GrpFile* file)
{
    if (!file)
        return;
    {
        State& s = Globals();
        std::lock_guard<std::mutex> lock(s.lock);
        if (file->entry >= 0 && size_t(file->entry) < s.entries.size()) {
            FileIndexEntry& e = s.entries[size_t(file->entry)];
            // A handle of an entry that was made anew since it was opened only holds its own file.
            if (e.generation == file->generation && file->osHandle && file->osHandle == e.osHandle &&
                --e.openCount < 1) {
                e.openCount = 0;
                e.osHandle.reset();
            }
        }
    }
    delete file;
}

int32_t GrpSeek(GrpFile* file, int32_t offset, int origin)
{
    if (!file)
        return 0;
    int64_t target;
    switch (origin) {
    case 0: target = offset; break;
    case 1: target = int64_t(file->position) + offset; break;
    case 2: target = int64_t(file->size) + offset; break;
    default: return file->position;
    }
    target = std::clamp<int64_t>(target, 0, file->size);
    file->position = int32_t(target);
    return file->position;
}

int32_t GrpTell(const GrpFile* file) { return file ? file->position : 0; }
int32_t GrpGetSize(const GrpFile* file) { return file ? file->size : 0; }

size_t GrpReadAt(const OsFile& file, uint64_t offset, void* buffer, size_t count)
{
    return file.ReadAt(offset, buffer, count);
}

uint32_t GrpRead(void* buffer, GrpFile* file, uint32_t count)
{
    if (!file || !buffer)
        return 0;
    uint32_t left = uint32_t(file->size - file->position);
    if (count > left)
        count = left;
    if (count == 0)
        return 0;
    const uint8_t* source = nullptr;
    if (file->hasMemory)
        source = file->memory.data();
    else if (const std::vector<uint8_t>* shared = SharedCopy(file); shared && shared->size() >= size_t(file->size))
        source = shared->data();
    if (source) {
        std::memcpy(buffer, source + file->position, count);
        file->position += int32_t(count);
        return count;
    }
    if (!file->osHandle)
        return 0;
    const uint64_t at = uint64_t(file->baseOffset) + uint64_t(file->position);
    size_t got = GrpReadAt(*file->osHandle, at, buffer, count);
    // Its archive changed under it: read on where the member still stands as it was.
    if (got < count && file->osHandle->Changed() && !file->osHandle->Refused() &&
        fileindex::ReadOnAfterChange(file->entry, file->generation, *file->osHandle, file->baseOffset, file->size))
        got = GrpReadAt(*file->osHandle, at, buffer, count);
    file->position += int32_t(got);
    return uint32_t(got);
}

void GrpReadLine(std::string& line, GrpFile* file)
{
    line.clear();
    if (!file)
        return;
    int32_t start = file->position;
    char buf[kGrpLineMax];
    uint32_t got = GrpRead(buf, file, kGrpLineMax);
    const char* lf = static_cast<const char*>(std::memchr(buf, '\n', got));
    int64_t lineEnd; // characters before the line feed
    if (lf) {
        lineEnd = lf - buf;
        line.assign(buf, size_t(lineEnd));
    } else {
        line.assign(buf, got);
        lineEnd = got;
        if (got == kGrpLineMax) {
            // Longer than a line may be: skip to the line feed.
            char scratch[kGrpLineMax];
            for (;;) {
                uint32_t n = GrpRead(scratch, file, kGrpLineMax);
                if (n == 0)
                    break;
                const char* f = static_cast<const char*>(std::memchr(scratch, '\n', n));
                if (f) {
                    lineEnd += f - scratch;
                    break;
                }
                lineEnd += n;
            }
        }
    }
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
        line.pop_back();
    file->position = int32_t(std::clamp<int64_t>(int64_t(start) + lineEnd + 1, 0, file->size));
}

void GrpReadLine(char* buffer, GrpFile* file)
{
    if (!buffer)
        return;
    std::string line;
    GrpReadLine(line, file);
    std::memcpy(buffer, line.data(), line.size());
    buffer[line.size()] = '\0';
}

void GrpLoadIntoMemory(GrpFile* file)
{
    if (!file || file->hasMemory || SharedCopy(file) || !file->osHandle)
        return;
    std::vector<uint8_t> copy(size_t(file->size));
    if (GrpReadAt(*file->osHandle, uint64_t(file->baseOffset), copy.data(), copy.size()) != copy.size())
        return; // keep reading from disk, where a short read shows
    file->memory = std::move(copy);
    file->hasMemory = true;
}

int GrpFindFirstFolder(GrpFolderFind& find)
{
    find.foundName.clear();
    return FindFolder(find, 0, false);
}

int GrpFindNextFolder(GrpFolderFind& find)
{
    if (find.next < 0)
        return FindFolder(find, 0, true);
    return FindFolder(find, size_t(find.next) + 1, true);
}

namespace Fw {

bool GrpEof(const GrpFile* file) { return !file || file->position == file->size; }

} // namespace Fw
