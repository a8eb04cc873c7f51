#pragma once
// Group archives ("*.grp"): a 16-byte header (magic, version, member count, directory
// size; little-endian u32 each), a scrambled directory of members and the members' bytes
// one after another. Also the content tool behind "-makegroup".
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

class OsFile;

constexpr uint32_t kGrpMagic = 0x47525046; // "FPRG" in file order
constexpr uint32_t kGrpVersion = 1;
constexpr size_t kGrpHeaderSize = 16;
// A directory entry is its name plus u16 length, u32 offset, size and time stamp.
constexpr size_t kGrpDirEntryFixedSize = 14;

struct GrpDirEntry {
    std::string name;
    uint32_t offset = 0;
    uint32_t size = 0;
    uint32_t timeStamp = 0;
};

// XORs the directory bytes with the key sequence seeded from the archive's whole size;
// the same call scrambles and unscrambles.
void ScrambleGroupDirectory(uint32_t archiveSize, uint8_t* bytes, size_t count);

// Reads the directory of an archive from its first bytes (header and scrambled directory;
// `size` may be more) and the archive's whole size. Everything is checked against the
// archive: false with `error` set when anything is wrong, and `out` stays empty.
bool ParseGroupArchiveDirectory(const uint8_t* data, size_t size, uint64_t archiveSize,
                                std::vector<GrpDirEntry>& out, std::string& error);
// The same for an open archive file.
bool ReadGroupArchiveDirectory(const OsFile& file, std::vector<GrpDirEntry>& out, std::string& error);

// One file found for packing: index name, size, time stamp and where it lies.
struct GrpPackRecord {
    std::string name;
    uint32_t size = 0;
    uint32_t timeStamp = 0;
    std::filesystem::path diskPath;
};

// What a packing tool could not pack: one line a file, and how many it refused.
struct GrpPackProblems {
    std::string lines; // each ended by "\n"
    int refused = 0;   // files that are not regular (devices, FIFOs, broken links)
    int matched = 0;   // names a mask matched that are not folders (listed, refused or outside)
};
// Adds a line to `problems`, or logs it as a warning without them.
void GrpReportPackProblem(GrpPackProblems* problems, const std::string& line);

// Appends the files that match the pattern (a path relative to the base folder whose last
// part is a mask with '*' and '?', matched ignoring case); recursive also lists the
// sub-folders that the mask matches, with the same mask. A match that is neither a file nor
// a folder, and a link that leads out of the base folder, is named in `problems` (without
// it, as log warnings) and not listed; links to folders are not followed.
void ListFilesForPacking(std::vector<GrpPackRecord>& listing, std::string_view pattern, bool recursive,
                         GrpPackProblems* problems = nullptr);

// Writes an archive of the listed files at `path` (through a temporary file that replaces
// `path` only when everything was written). False with `error` set on failure.
bool WriteGroupArchive(std::vector<GrpPackRecord> records, const std::filesystem::path& path, std::string& error);

// The "-makegroup" tool: packs the files named by "group.cfg" in the base folder into
// "newgrp.grp" in the output folder (by default the working directory). The file index
// must be built. False when nothing was written: the list is missing or no regular file, or
// names a file that is not a regular one. The reasons go to `problems` when given, else to
// the log as warnings.
bool MakeGroupArchive(const std::filesystem::path& outputFolder = std::filesystem::current_path(),
                      GrpPackProblems* problems = nullptr);

// The "-packscr" tool: copies the "screen" folder tree into "SCREEN_PACKED" in the output
// folder (by default the working directory), writing each PNG image as a JPEG colour file
// NAME.JPG (quality 90 when fully opaque, else 96 plus a greyscale alpha file NAME_.PNG).
// Each source name is written to standard output. The file index must be built. No output
// is written through a link found in the output tree. False when any file was not packed
// (each is named in `problems` when given, else in the log as warnings), when "screen" is
// missing or empty, or when the output refuses a file (named once; the run stops there);
// a failed run removes every file and folder it made.
bool PackScreens(const std::filesystem::path& outputFolder = std::filesystem::current_path(),
                 GrpPackProblems* problems = nullptr);
