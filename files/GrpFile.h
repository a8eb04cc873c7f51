#pragma once
// Group file access: the one way data files are read. A GrpFile is an open file of the
// file index, loose or inside a group archive, with its own read position. Handles of one
// entry share its operating-system file and read by absolute offset, so they never
// disturb each other. A handle is used on the thread that opened it.
//
// A member of a group archive is read only from the archive file its listing came from. An
// archive found changed at a member's open (another file under its name, or written since,
// as its size, inode and modification time tell) is listed again and its members read from
// the new listing; a member it no longer holds, or every member of one whose directory does
// not read, delivers nothing, as an archive cut short does, and the log says so. A handle
// open across the change reads on from its own file where the member still stands as it
// was. Loose files are read as they are.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class OsFile;

struct GrpFile {
    std::shared_ptr<OsFile> osHandle;
    int32_t baseOffset = 0;
    int32_t size = 0;
    int32_t position = 0; // always within 0..size; the end is reached when it equals size
    int entry = -1;
    std::vector<uint8_t> memory; // private copy of the whole file (GrpLoadIntoMemory)
    bool hasMemory = false;
    // Internal: the entry's shared copy once seen, and the entry generation opened.
    std::shared_ptr<const std::vector<uint8_t>> sharedMemory;
    uint32_t generation = 0;
};

// A new handle, or null when the name is not in the index or the file cannot be opened.
GrpFile* GrpOpen(std::string_view name);
// Opens a path that may be absolute under the base folder: the base folder is dropped
// (and '/' in the rest read as '\'); any other path is opened as a relative name.
GrpFile* GrpOpenStripped(std::string_view path);
void GrpClose(GrpFile* file);
// The whole file of a name GrpOpenStripped takes; false, with the bytes empty, when it cannot
// be opened or read whole.
bool GrpReadWholeFile(std::string_view path, std::vector<uint8_t>& bytes);
bool GrpReadWholeFile(std::string_view path, std::string& bytes);

namespace Fw {
// True when the handle is null or at its end.
bool GrpEof(const GrpFile* file);
} // namespace Fw

// Origin 0 from the start, 1 from the position, 2 from the end; the result is clamped to
// 0..size and returned. Another origin leaves the position as it is.
int32_t GrpSeek(GrpFile* file, int32_t offset, int origin);
int32_t GrpTell(const GrpFile* file);
int32_t GrpGetSize(const GrpFile* file);
// Copies up to count bytes from the position, clamped to the end of the file; returns the
// bytes delivered (fewer when the disk delivers fewer) and advances the position by them.
uint32_t GrpRead(void* buffer, GrpFile* file, uint32_t count);

constexpr int kGrpLineMax = 511;
// Reads one text line of at most 511 characters (the rest of a longer line is skipped)
// without its line end, and moves past the line feed; an empty line at the end of the file.
void GrpReadLine(std::string& line, GrpFile* file);
// The same into a buffer of at least 512 bytes.
void GrpReadLine(char* buffer, GrpFile* file);

// Gives the handle a private copy of the whole file, so many small reads cost no disk
// access. Nothing happens when the file cannot be read whole.
void GrpLoadIntoMemory(GrpFile* file);
// Reads count bytes at an absolute offset of an OS file; returns the bytes delivered.
size_t GrpReadAt(const OsFile& file, uint64_t offset, void* buffer, size_t count);

// Enumeration of the sub-folders of a folder over the index, also of folders that exist
// only inside archives. The caller sets the pattern (a relative folder path whose last
// part is a mask, such as "screen\*") before the first call.
struct GrpFolderFind {
    std::string foundName;
    std::string pattern;
    int next = 0;
};
int GrpFindFirstFolder(GrpFolderFind& find);
int GrpFindNextFolder(GrpFolderFind& find);
