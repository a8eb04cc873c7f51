#include "app/Buffer.h"

#include <gtest/gtest.h>

using Fw::Buffer;

TEST(Buffer, BitOrderAcrossBytes)
{
    Buffer b;
    b.WriteBits(5, 3);
    b.WriteByte(0xFF);
    ASSERT_EQ(b.data.size(), 2u);
    EXPECT_EQ(b.data[0], 0xFD);
    EXPECT_EQ(b.data[1], 0x07);
    EXPECT_EQ(b.dataBitCount(), 11);
    EXPECT_EQ(b.ReadBits(3), 5u);
    EXPECT_EQ(b.ReadByte(), 0xFF);
    EXPECT_EQ(b.ReadBits(5), 0u);  // past the end: nothing more to read
}

TEST(Buffer, SignedReads)
{
    Buffer b;
    b.WriteBits(uint32_t(-1), 3);
    b.WriteBits(2, 3);
    EXPECT_EQ(int32_t(b.ReadBits(3, true)), -1);
    EXPECT_EQ(int32_t(b.ReadBits(3, true)), 2);
    b.setReadBitPos(0);
    EXPECT_EQ(b.ReadBits(3, false), 7u);
    b.setReadBitPos(0);
    EXPECT_EQ(b.ReadBits(32, true), 23u);  // stops at the end; its last bit, 0, extends nothing
}

TEST(Buffer, IntegersAndStrings)
{
    Buffer b;
    b.WriteInt32(258);
    EXPECT_EQ(b.data, (std::vector<uint8_t>{0x02, 0x01, 0x00, 0x00}));
    b.Clear();
    EXPECT_TRUE(b.WriteString("abc"));
    EXPECT_EQ(b.data, (std::vector<uint8_t>{0x03, 0x00, 'a', 'b', 'c'}));
    EXPECT_EQ(b.ReadString(), "abc");

    // Unaligned round trip of every kind of field.
    Buffer u;
    u.WriteBits(1, 1);
    u.WriteInt32(0xDEADBEEF);
    u.WriteString("hello");
    const uint8_t raw[3] = {1, 2, 3};
    u.WriteBytes(raw, 3);
    EXPECT_EQ(u.ReadBits(1), 1u);
    EXPECT_EQ(u.ReadInt32(), 0xDEADBEEFu);
    EXPECT_EQ(u.ReadString(), "hello");
    uint8_t back[3] = {};
    u.ReadBytes(back, 3);
    EXPECT_EQ(back[2], 3);
}

TEST(Buffer, RefusesStringsItsLengthCannotCarry)
{
    Buffer b;
    EXPECT_FALSE(b.WriteString(std::string(0x8000, 'x')));
    EXPECT_EQ(b.dataBitCount(), 0);  // the stream is untouched
    EXPECT_TRUE(b.WriteString(std::string(0x7FFF, 'y')));
    EXPECT_EQ(b.ReadString().size(), 0x7FFFu);

    // A stored length of 0x8000 or more reads back as empty.
    Buffer d;
    d.WriteByte(0x00);
    d.WriteByte(0x80);
    d.WriteByte('z');
    EXPECT_EQ(d.ReadString(), "");
    EXPECT_EQ(d.ReadByte(), 'z');
}

TEST(Buffer, ReadsPastTheEndYieldZerosWithoutMoving)
{
    Buffer b;
    EXPECT_EQ(b.ReadByte(), 0);
    EXPECT_EQ(b.readBitPos(), 0);
    b.WriteBits(3, 4);
    b.setReadBitPos(1);
    EXPECT_EQ(b.ReadByte(), 0);  // needs a second byte that is not there
    EXPECT_EQ(b.readBitPos(), 1);
    EXPECT_EQ(b.ReadInt32(), 0u);
    b.Clear();
    EXPECT_EQ(b.dataBitCount(), 0);
    b.WriteByte(9);
    EXPECT_EQ(b.ReadByte(), 9);
}
