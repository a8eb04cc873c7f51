/*
 * Packs bytes, bit fields, numbers and strings into one bit stream and takes them out again.
 * Reading and writing keep separate bit positions, so values must be read in the order and with
 * the widths they were written. Wider values go through WriteByte and ReadByte, which work at any
 * bit offset. No type marks are stored.
 */
#include "app/Buffer.h"

#include <algorithm>

namespace Fw {

void Buffer::WriteByte(uint8_t b)
{
    // The array ends with the byte that holds the last written bit. At offset 3 the byte 0xFF puts
    // 0xF8 into that byte and 0x07 into a new one.
    const int s = m_writePos % 8;
    if (s == 0) {
        data.push_back(b);
    } else {
        data.back() |= uint8_t(b << s);
        data.push_back(uint8_t(b >> (8 - s)));
    }
    m_writePos += 8;
    m_bitCount = std::max(m_bitCount, m_writePos);
}

void Buffer::WriteBits(uint32_t value, int count)
{
    count = std::clamp(count, 0, 32);
    for (int i = 0; i < count; ++i) {
        if (m_writePos % 8 == 0)
            data.push_back(0);
        if ((value >> i) & 1u)
            data[size_t(m_writePos / 8)] |= uint8_t(1u << (m_writePos % 8));
        ++m_writePos;
    }
    m_bitCount = std::max(m_bitCount, m_writePos);
}

void Buffer::WriteInt32(uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        WriteByte(uint8_t(value >> (8 * i)));
}

bool Buffer::WriteString(const std::string& s)
{
    if (s.size() > size_t(kMaxStringLength))
        return false;
    // Length first, low byte then high byte, without a closing zero.
    WriteByte(uint8_t(s.size() & 0xFF));
    WriteByte(uint8_t((s.size() >> 8) & 0xFF));
    for (char c : s)
        WriteByte(uint8_t(c));
    return true;
}

void Buffer::WriteBytes(const uint8_t* bytes, int count)
{
    for (int i = 0; i < count; ++i)
        WriteByte(bytes[i]);
}

// When fewer than 8 bits remain it returns 0 and leaves the position where it was.
uint8_t Buffer::ReadByte()
{
    const int p = m_readPos;
    const int s = p % 8;
    // An aligned read needs byte p / 8, an unaligned one also the byte after it.
    if (size_t((p + 7) / 8) >= data.size())
        return 0;
    uint8_t result;
    if (s == 0)
        result = data[size_t(p / 8)];
    else
        result = uint8_t((data[size_t(p / 8)] >> s) | (data[size_t(p / 8) + 1] << (8 - s)));
    m_readPos += 8;
    return result;
}

uint32_t Buffer::ReadBits(int count, bool signExtend)
{
    count = std::clamp(count, 0, 32);
    uint32_t result = 0;
    uint32_t last = 0;
    for (int i = 0; i < count; ++i) {
        if (size_t(m_readPos / 8) >= data.size())
            break;
        last = (data[size_t(m_readPos / 8)] >> (m_readPos % 8)) & 1u;
        ++m_readPos;
        result |= last << i;
    }
    // The last bit read is the sign: 4 bits 1110 give 0xFFFFFFFE, or -2. At 32 bits there is
    // nothing to extend, and the shift would be undefined.
    if (signExtend && last && count < 32)
        result |= ~0u << count;
    return result;
}

uint32_t Buffer::ReadInt32()
{
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= uint32_t(ReadByte()) << (8 * i);
    return v;
}

std::string Buffer::ReadString()
{
    uint8_t lo = ReadByte();
    uint8_t hi = ReadByte();
    int16_t length = int16_t(uint16_t(lo | (hi << 8)));
    std::string s;
    if (length <= 0)
        return s;
    s.reserve(size_t(length));
    for (int i = 0; i < length; ++i)
        s += char(ReadByte());
    return s;
}

void Buffer::ReadBytes(uint8_t* bytes, int count)
{
    for (int i = 0; i < count; ++i)
        bytes[i] = ReadByte();
}

void Buffer::Clear()
{
    data.clear();
    m_bitCount = m_readPos = m_writePos = 0;
}

void Buffer::Assign(const uint8_t* bytes, size_t count)
{
    data.assign(bytes, bytes + count);
    m_bitCount = m_writePos = int(std::min<size_t>(count, size_t(INT32_MAX / 8)) * 8);
    m_readPos = 0;
}

} // namespace Fw
