/*
 * Reads outside files whole under a size limit and tells whether an input folder can be used, each
 * with a result code and a matching phrase for messages. ReadRegularFile checks type and size by
 * name, opens, then checks the descriptor again before it reads. Failures come back as results,
 * and the caller's buffer is emptied on each of them.
 */
#include "platform/FileRead.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

FileReadResult ReadRegularFile(const std::filesystem::path& path, std::string& bytes, uint64_t maxBytes)
{
    bytes.clear();
    struct stat st;
    // Asked before opening: some devices act on an open alone.
    if (::stat(path.c_str(), &st) != 0)
        return errno == ENOENT || errno == ENOTDIR ? FileReadResult::Missing : FileReadResult::Failed;
    if (!S_ISREG(st.st_mode))
        return FileReadResult::NotRegular;
    if (uint64_t(st.st_size) > maxBytes)
        return FileReadResult::TooLarge;
    int fd;
    do {
        // Without O_NONBLOCK the open of a FIFO put there since the stat would wait for a writer.
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return errno == ENOENT ? FileReadResult::Missing : FileReadResult::Failed;
    FileReadResult result = FileReadResult::Ok;
    // The name may lead to another file since the stat, so type and size are asked again of what
    // was really opened.
    if (::fstat(fd, &st) != 0) {
        result = FileReadResult::Failed;
    } else if (!S_ISREG(st.st_mode)) {
        result = FileReadResult::NotRegular;
    } else if (uint64_t(st.st_size) > maxBytes) {
        result = FileReadResult::TooLarge;
    } else {
        // The size is only a first guess: files in /proc report 0 and are still read whole by the
        // growth below.
        bytes.resize(size_t(st.st_size));
        size_t done = 0;
        for (;;) {
            // With a limit of 100 and a file of 100 bytes, the buffer grows to 101. A read of 0
            // then ends it as Ok; a read of 1 makes done 101, which is TooLarge.
            if (done == bytes.size()) {
                // The file may have grown since the fstat: read on, one byte past the limit at most.
                if (bytes.size() > maxBytes)
                    break;
                // Up to one byte past the limit: a limit of the largest size must not wrap.
                const uint64_t room = maxBytes - bytes.size();
                bytes.resize(bytes.size() + size_t(room >= 65536 ? 65536 : room + 1));
            }
            const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                result = FileReadResult::Failed;
                break;
            }
            if (n == 0)
                break;
            done += size_t(n);
        }
        // Drops the part of the buffer that no read filled, whether from the growth or because the
        // file shrank.
        bytes.resize(done);
        if (result == FileReadResult::Ok && done > maxBytes)
            result = FileReadResult::TooLarge;
    }
    ::close(fd);
    if (result != FileReadResult::Ok)
        bytes.clear();
    return result;
}

std::string DescribeFileRead(FileReadResult result, uint64_t maxBytes)
{
    switch (result) {
    case FileReadResult::Ok: return "it was read";
    case FileReadResult::Missing: return "it is missing";
    case FileReadResult::NotRegular: return "it is not a regular file";
    case FileReadResult::TooLarge:
        // Only whole multiples of 2^20 are given in MB, so the number is exact: 16777216 reads as
        // 16 MB, 1000 as 1000 bytes.
        if (maxBytes % (1u << 20) == 0)
            return "it is larger than " + std::to_string(maxBytes >> 20) + " MB";
        return "it is larger than " + std::to_string(maxBytes) + " bytes";
    case FileReadResult::Failed: break;
    }
    return "it cannot be read";
}

FolderState InspectInputFolder(const std::filesystem::path& folder)
{
    std::error_code ec;
    const std::filesystem::file_status st = std::filesystem::status(folder, ec);
    // Asked before ec, which may be set for a missing name too and would turn it into Unreadable.
    if (st.type() == std::filesystem::file_type::not_found)
        return FolderState::Missing;
    if (ec)
        return FolderState::Unreadable;
    if (st.type() != std::filesystem::file_type::directory)
        return FolderState::NotFolder;
    std::filesystem::directory_iterator it(folder, ec);
    // A failed open also leaves the end iterator, so without this check an unreadable folder would
    // pass for an empty one.
    if (ec)
        return FolderState::Unreadable;
    return it == std::filesystem::directory_iterator() ? FolderState::Empty : FolderState::Ok;
}

std::string DescribeInputFolder(const std::filesystem::path& folder)
{
    switch (InspectInputFolder(folder)) {
    case FolderState::Ok: return {};
    case FolderState::Missing: return "it is missing";
    case FolderState::NotFolder: return "it is not a folder";
    case FolderState::Empty: return "it is empty";
    case FolderState::Unreadable: break;
    }
    return "it cannot be read";
}

} // namespace platform
