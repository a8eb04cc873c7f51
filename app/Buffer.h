#pragma once
// A growable byte array written and read at bit granularity. Bits fill each byte from the
// least significant bit up and wider numbers are stored lowest byte first, so the stream
// is the same on every machine. Reading past the end yields zeros and never reads outside
// the data.
#include <cstdint>
#include <string>
#include <vector>

namespace Fw {

class Buffer {
public:
    Buffer() = default;
    virtual ~Buffer() = default;
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;

    void WriteByte(uint8_t b);
    void WriteBits(uint32_t value, int count);
    void WriteInt32(uint32_t value);
    // Refuses (returns false, writes nothing) a text whose length the 16-bit length field
    // cannot carry: the reader would take it as empty and misread everything after it.
    bool WriteString(const std::string& s);
    void WriteBytes(const uint8_t* data, int count);

    uint8_t ReadByte();
    uint32_t ReadBits(int count, bool signExtend = false);
    uint32_t ReadInt32();
    std::string ReadString();
    void ReadBytes(uint8_t* data, int count);

    void Clear();

    // Bits not yet read.
    int BitsLeft() const { return m_bitCount > m_readPos ? m_bitCount - m_readPos : 0; }

    std::vector<uint8_t> data;
    int dataBitCount() const { return m_bitCount; }
    int readBitPos() const { return m_readPos; }
    void setReadBitPos(int pos) { m_readPos = pos < 0 ? 0 : pos; }
    int writeBitPos() const { return m_writePos; }
    // Replaces the contents with bytes read from a file; every bit is readable.
    void Assign(const uint8_t* bytes, size_t count);

    static constexpr int kMaxStringLength = 0x7FFF;

private:
    int m_bitCount = 0;
    int m_readPos = 0;
    int m_writePos = 0;
};

} // namespace Fw
