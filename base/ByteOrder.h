#pragma once
// Integers in byte buffers: little-endian, the order of every binary file the program reads
// or writes (archives, sound lists, wave headers, images, demos), and big-endian, the order of
// the AIFF, CAF and RIFX sounds it reads.
#include <cstdint>
#include <vector>

inline uint16_t LoadLE16(const uint8_t* p)
{
    return uint16_t(uint32_t(p[0]) | uint32_t(p[1]) << 8);
}

inline uint32_t LoadLE32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

inline uint64_t LoadLE64(const uint8_t* p)
{
    return uint64_t(LoadLE32(p)) | uint64_t(LoadLE32(p + 4)) << 32;
}

inline uint16_t LoadBE16(const uint8_t* p)
{
    return uint16_t(uint32_t(p[0]) << 8 | uint32_t(p[1]));
}

inline uint32_t LoadBE32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

inline uint64_t LoadBE64(const uint8_t* p)
{
    return uint64_t(LoadBE32(p)) << 32 | LoadBE32(p + 4);
}

inline void StoreLE32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

inline void AppendLE32(std::vector<uint8_t>& out, uint32_t v)
{
    uint8_t b[4];
    StoreLE32(b, v);
    out.insert(out.end(), b, b + 4);
}
