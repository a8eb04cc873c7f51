#pragma once
// Reading a whole file that comes from outside the program (a translator's workbook, an ini
// file): only a regular file, only up to a size, and never waiting on a FIFO.
#include <cstdint>
#include <filesystem>
#include <string>

namespace platform {

enum class FileReadResult {
    Ok,
    Missing,    // nothing under the name
    NotRegular, // a device, a FIFO, a socket or a folder (links are followed)
    TooLarge,   // more than the caller's limit
    Failed,     // there, but it cannot be opened or read
};

// Reads the whole of `path` into `bytes` (emptied unless Ok). A file that grows past
// `maxBytes` while it is read is refused as TooLarge too.
FileReadResult ReadRegularFile(const std::filesystem::path& path, std::string& bytes, uint64_t maxBytes);

// A reason for a message: "it is not a regular file", "it is larger than 16 MB" ...
std::string DescribeFileRead(FileReadResult result, uint64_t maxBytes);

enum class FolderState { Ok, Missing, NotFolder, Empty, Unreadable };
// A folder given to read from; a link to a folder counts as the folder. Ok: a folder with
// something in it.
FolderState InspectInputFolder(const std::filesystem::path& folder);
// Why it cannot serve: "it is missing", "it is not a folder", "it is empty", "it cannot be
// read"; "" when Ok.
std::string DescribeInputFolder(const std::filesystem::path& folder);

} // namespace platform
