/*
 * Builds test input on disk and in memory: files with a chosen modification time, and whole
 * archives assembled as byte strings. ArchiveBytes composes the directory with the little-endian
 * writers and returns a string that Put can store. The functions keep no state, and being inline
 * they can be included by several test sources.
 */
#pragma once
// Small helpers shared by the file index, group file and archive tests.
#include <cstdint>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "files/GrpArchive.h"
#include "tests/support/TestSupport.h"

namespace grptest {

namespace fs = std::filesystem;

// Seconds since 1970 of a calendar day (UTC).
inline int64_t UnixDay(int year, int month, int day)
{
    std::tm tm{};
    // The tm fields count years from 1900 and months from 0, so 2 January 1970 becomes 70, 0, 2
    // and gives 86400.
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    return int64_t(timegm(&tm));
}

inline void SetModified(const fs::path& p, int64_t unixSeconds)
{
    struct timespec ts[2] = {{time_t(unixSeconds), 0}, {time_t(unixSeconds), 0}};
    ::utimensat(AT_FDCWD, p.c_str(), ts, 0);
}

inline void Put(const fs::path& p, const std::string& bytes, int64_t modified = 0)
{
    // Written first, because writing would reset a time set earlier. A modified value of 0 keeps
    // the time of the write.
    gvtest::WriteFile(p, bytes);
    if (modified)
        SetModified(p, modified);
}

inline void PutU16(std::string& s, uint32_t v)
{
    s += char(v & 0xFF);
    s += char((v >> 8) & 0xFF);
}
inline void PutU32(std::string& s, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        s += char((v >> (8 * i)) & 0xFF);
}
inline uint32_t GetU32(const std::string& s, size_t at)
{
    // Each char goes through uint8_t first; a signed 0xFF would otherwise widen to 0xFFFFFFFF.
    // Needs four bytes from at.
    return uint32_t(uint8_t(s[at])) | uint32_t(uint8_t(s[at + 1])) << 8 | uint32_t(uint8_t(s[at + 2])) << 16 |
           uint32_t(uint8_t(s[at + 3])) << 24;
}

struct Member {
    std::string name;
    std::string data;
    uint32_t stamp = 0;
};

// An archive written byte by byte from the format, independent of the packing tool.
inline std::string ArchiveBytes(const std::vector<Member>& members)
{
    std::string dir;
    size_t dirSize = 0;
    // Besides the name, an entry takes 14 bytes: length 2, offset 4, size 4, stamp 4.
    for (auto& m : members)
        dirSize += m.name.size() + 14;
    // Offsets count from the start of the archive. Two five-letter names make 38 directory bytes,
    // so the first member starts at 54.
    uint32_t offset = uint32_t(16 + dirSize);
    std::string data;
    for (auto& m : members) {
        PutU16(dir, uint32_t(m.name.size()));
        dir += m.name;
        PutU32(dir, offset);
        PutU32(dir, uint32_t(m.data.size()));
        PutU32(dir, m.stamp);
        offset += uint32_t(m.data.size());
        data += m.data;
    }
    std::string out;
    PutU32(out, 0x47525046);
    PutU32(out, 1);
    PutU32(out, uint32_t(members.size()));
    PutU32(out, uint32_t(dirSize));
    out += dir;
    out += data;
    // Comes last because it needs the final archive length. Only the directory range after the
    // 16-byte header is passed.
    ScrambleGroupDirectory(uint32_t(out.size()), reinterpret_cast<uint8_t*>(out.data()) + 16, dir.size());
    return out;
}

} // namespace grptest
