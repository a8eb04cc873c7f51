// First image of a GIF file, decoded by our own LZW decoder.
#include <cstdio>

#include "base/ByteOrder.h"
#include <cstring>
#include <memory>
#include <vector>

#include "files/ImageLib.h"
#include "files/ImageReaderFile.h"

namespace ImageLib {

namespace {

constexpr int kTableSize = 4096;
// One slot more than the table: a string is shorter than the table, and a code naming the entry
// still being made pushes one index more.
constexpr int kStackSize = 4097;

// The result is null in every case, so a failed check can record its message and leave in one
// statement.
Image* Fail(const std::string& why)
{
    SetLastError("GIF: " + why);
    return nullptr;
}

// Bounds-checked cursor over the file bytes.
struct Cursor {
    const uint8_t* data;
    size_t size;
    size_t pos = 0;

    // Subtracting avoids overflow for a large n, but relies on pos never passing size, so pos may
    // only move over bytes already checked.
    bool Has(size_t n) const { return size - pos >= n; }
    int Byte() { return pos < size ? data[pos++] : -1; }
    // Does no bounds check; the caller must have asked Has for both bytes first.
    unsigned U16()
    {
        unsigned v = LoadLE16(data + pos);
        pos += 2;
        return v;
    }
};

// Reads a colour table of n entries into the palette; false when the file ends first.
bool ReadColourTable(Cursor& c, int n, uint32_t* palette)
{
    if (!c.Has(static_cast<size_t>(n) * 3))
        return false;
    for (int i = 0; i < n; ++i) {
        const uint8_t* p = c.data + c.pos;
        // The file stores red, green, blue: bytes 255, 128, 0 become 0xFFFF8000.
        palette[i] = 0xFF000000u | static_cast<uint32_t>(p[0]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[2];
        c.pos += 3;
    }
    return true;
}

// The LZW code reader over the image's data sub-blocks.
class LzwDecoder {
public:
    // The cursor is held by reference, so it must outlive the decoder.
    LzwDecoder(Cursor& c, int minCodeSize) : m_c(c), m_min(minCodeSize)
    {
        // For a code size of 8, codes 0 to 255 are literals, 256 clears the table, 257 ends the
        // data and 258 is the first free entry.
        m_clear = 1 << m_min;
        m_end = m_clear + 1;
        for (int i = 0; i < m_clear && i < kTableSize; ++i) {
            m_prefix[i] = 0;
            // The cast wraps literals above 255 (300 becomes 44), which keeps every index inside a
            // 256-entry palette.
            m_suffix[i] = static_cast<uint8_t>(i);
        }
        Reset();
    }

    // The next palette index, or -1 when decoding has ended.
    int NextIndex()
    {
        // One code may yield many indices; they wait on the stack, and the next code is decoded
        // only once it is empty.
        while (m_sp == 0) {
            if (m_done || !DecodeCode())
                return -1;
        }
        return m_stack[--m_sp];
    }

private:
    void Reset()
    {
        // Old entries need no wiping, because codes above m_nextFree are refused until their slots
        // are rewritten.
        m_codeSize = m_min + 1;
        m_mask = (1 << m_codeSize) - 1;
        m_nextFree = m_clear + 2;
        m_prev = -1;
    }

    int NextDataByte()
    {
        // A code may straddle two sub-blocks, so the length byte is consumed here, out of
        // ReadCode's sight. A zero length or the end of the file ends the data.
        if (m_blockLeft == 0) {
            int n = m_c.Byte();
            if (n <= 0)
                return -1;
            m_blockLeft = n;
        }
        int b = m_c.Byte();
        if (b < 0)
            return -1;
        --m_blockLeft;
        return b;
    }

    int ReadCode()
    {
        while (m_bits < m_codeSize) {
            int b = NextDataByte();
            if (b < 0)
                return -1;
            // Codes are packed lowest bit first, so each new byte goes above the bits still held.
            // With codes of at most 12 bits, no more than 19 bits are ever held.
            m_held |= static_cast<uint32_t>(b) << m_bits;
            m_bits += 8;
        }
        int code = static_cast<int>(m_held & static_cast<uint32_t>(m_mask));
        m_held >>= m_codeSize;
        m_bits -= m_codeSize;
        return code;
    }

    bool Push(uint8_t v)
    {
        if (m_sp >= kStackSize)
            return false;
        m_stack[m_sp++] = v;
        return true;
    }

    // Decodes one code onto the stack; false ends decoding.
    bool DecodeCode()
    {
        for (;;) {
            int code = ReadCode();
            // A code equal to m_nextFree passes, since it names the entry this step is about to
            // make.
            if (code < 0 || code > m_nextFree || code == m_end)
                return Stop();
            if (code == m_clear) {
                Reset();
                continue;
            }
            if (m_prev == -1) {
                // Only a literal can follow a reset; anything else names an entry not yet made.
                if (code >= m_clear)
                    return Stop();
                Push(m_suffix[code]);
                m_first = m_suffix[code];
                m_prev = code;
                return true;
            }
            const int read = code;
            // The string is then the previous one plus its own first index. With code size 2,
            // codes 4, 1, 6 give a reset, index 1, then 1 1, and entry 6 becomes prefix 1, suffix
            // 1.
            if (code == m_nextFree) {
                if (!Push(m_first))
                    return Stop();
                code = m_prev;
            }
            // Pushes from the last index back to the first, so popping restores the order. A
            // prefix is always lower than its entry, so the walk ends at a literal.
            while (code >= m_clear) {
                if (!Push(m_suffix[code]))
                    return Stop();
                code = m_prefix[code];
            }
            m_first = m_suffix[code];
            if (m_nextFree >= kTableSize)
                return Stop();
            if (!Push(m_first))
                return Stop();
            m_prefix[m_nextFree] = static_cast<uint16_t>(m_prev);
            m_suffix[m_nextFree] = m_first;
            ++m_nextFree;
            // Codes widen as soon as the next free entry needs another bit: at 512 the mask 511
            // gives zero, and 9-bit codes become 10-bit.
            if ((m_nextFree & m_mask) == 0 && m_nextFree < kTableSize) {
                ++m_codeSize;
                m_mask = 2 * m_mask + 1;
            }
            // The code as read is kept, because the walk above has reduced code to a literal.
            m_prev = read;
            return true;
        }
    }

    bool Stop()
    {
        m_done = true;
        m_sp = 0;
        return false;
    }

    Cursor& m_c;
    int m_min;
    int m_clear = 0, m_end = 0, m_codeSize = 0, m_mask = 0, m_nextFree = 0, m_prev = -1;
    uint8_t m_first = 0;
    int m_blockLeft = 0;
    uint32_t m_held = 0;
    int m_bits = 0;
    bool m_done = false;
    uint16_t m_prefix[kTableSize] = {};
    uint8_t m_suffix[kTableSize] = {};
    uint8_t m_stack[kStackSize] = {};
    int m_sp = 0;
};

} // namespace

Image* DecodeGIF(const uint8_t* data, size_t size)
{
    Cursor c{data, size};
    if (!c.Has(6) || (std::memcmp(data, "GIF87", 5) != 0 && std::memcmp(data, "GIF89", 5) != 0))
        return Fail("not a GIF file");
    c.pos = 6;
    if (!c.Has(7))
        return Fail("screen descriptor is truncated");
    // The screen size is skipped; the result takes its size from the image descriptor.
    c.U16();
    c.U16();
    const int screenFlags = c.Byte();
    c.pos += 2; // background index, aspect
    // Indices beyond the colour table (or without any table) draw opaque black.
    uint32_t globalPalette[256];
    for (uint32_t& p : globalPalette)
        p = 0xFF000000u;
    if (screenFlags & 0x80) {
        // The low three flag bits give 2 to 256 entries, so the table always fits the array.
        if (!ReadColourTable(c, 1 << ((screenFlags & 7) + 1), globalPalette))
            return Fail("global colour table is truncated");
    }

    int transparent = -1;
    for (;;) {
        int intro = c.Byte();
        if (intro < 0 || intro == ';')
            return Fail("file holds no image");
        if (intro == ',')
            break;
        if (intro != '!')
            continue;
        int label = c.Byte();
        if (label < 0)
            return Fail("file holds no image");
        size_t lastBlock = 0, lastSize = 0;
        for (;;) {
            int n = c.Byte();
            if (n <= 0)
                break;
            if (!c.Has(static_cast<size_t>(n)))
                return Fail("extension block is truncated");
            lastBlock = c.pos;
            lastSize = static_cast<size_t>(n);
            c.pos += static_cast<size_t>(n);
        }
        // In a graphic control block, bit 0 of the first byte says that the fourth byte holds a
        // transparent index.
        if (label == 0xF9 && lastSize >= 4 && (data[lastBlock] & 1))
            transparent = data[lastBlock + 3];
    }

    if (!c.Has(9))
        return Fail("image descriptor is truncated");
    c.U16();
    c.U16();
    // Sizes from 32768 up turn negative here and are refused below: 40000 reads as -25536.
    const int width = static_cast<int16_t>(c.U16());
    const int height = static_cast<int16_t>(c.U16());
    const int flags = c.Byte();
    if (width <= 0 || height <= 0) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "invalid image size %dx%d", width, height);
        return Fail(buf);
    }
    if (width > kMaxImageSide || height > kMaxImageSide ||
        static_cast<int64_t>(width) * height > kMaxImagePixels)
        return Fail("image is too large");
    uint32_t localPalette[256];
    const uint32_t* palette = globalPalette;
    if (flags & 0x80) {
        for (uint32_t& p : localPalette)
            p = 0xFF000000u;
        if (!ReadColourTable(c, 1 << ((flags & 7) + 1), localPalette))
            return Fail("local colour table is truncated");
        palette = localPalette;
    }
    const bool interlaced = (flags & 0x40) != 0;

    const int minCodeSize = c.Byte();
    // At 11 the first codes are already 12 bits wide, the most the table can number. A missing
    // byte reads as -1 and is refused too.
    if (minCodeSize < 1 || minCodeSize > 11) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "invalid LZW code size %d", minCodeSize);
        return Fail(buf);
    }

    // Pixels the data does not reach stay transparent black.
    Image* img = new Image(width, height);
    std::memset(img->bits, 0, static_cast<size_t>(width) * height * 4);
    auto lzw = std::make_unique<LzwDecoder>(c, minCodeSize);

    static const int kPassStart[4] = {0, 4, 2, 1};
    static const int kPassStep[4] = {8, 8, 4, 2};
    int pass = 0;
    int row = 0;
    for (int done = 0; done < height; ++done) {
        uint32_t* out = img->bits + static_cast<size_t>(row) * width;
        for (int x = 0; x < width; ++x) {
            int index = lzw->NextIndex();
            // Data that ends early still gives a picture, with the rows decoded so far.
            if (index < 0)
                return img;
            out[x] = index == transparent ? 0u : palette[index];
        }
        if (!interlaced) {
            ++row;
            continue;
        }
        row += kPassStep[pass];
        // A loop, since short images skip whole passes: height 3 visits row 0, passes over row 4,
        // then visits 2 and 1.
        while (row >= height && pass < 3) {
            ++pass;
            row = kPassStart[pass];
        }
    }
    return img;
}

Image* ReadGIFImage(const std::string& path)
{
    return ReadWholeFileAndDecode(path, "GIF", &DecodeGIF);
}

} // namespace ImageLib
