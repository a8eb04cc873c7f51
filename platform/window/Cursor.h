#pragma once
// A mouse cursor: one of the system's standard cursors (by IDC_ id) or a two-colour
// cursor made from AND and XOR masks, as the program's built-in hand cursors are.
#include <cstdint>
#include <memory>
#include <vector>

namespace platform {

class Cursor;
using CursorPtr = std::shared_ptr<const Cursor>;

class Cursor {
public:
    enum class Kind { System, Mask };
    enum class Pixel { Black, White, Transparent, Invert };

    // A standard cursor; null for an id the system does not have.
    static CursorPtr System(int id);
    // Masks are rows of ceil(width / 8) bytes, most significant bit leftmost.
    // AND 0 XOR 0 black, AND 0 XOR 1 white, AND 1 XOR 0 transparent, AND 1 XOR 1 inverted.
    static CursorPtr FromMasks(int hotX, int hotY, int width, int height,
                               std::vector<uint8_t> andMask, std::vector<uint8_t> xorMask);
    // The program's two built-in 32 x 32 cursors: black outline, white inside.
    static CursorPtr PointingHand(); // hot spot at column 11, row 4
    static CursorPtr OpenHand();     // hot spot at column 15, row 10

    Kind GetKind() const { return m_kind; }
    int SystemId() const { return m_id; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    int HotX() const { return m_hotX; }
    int HotY() const { return m_hotY; }
    Pixel PixelAt(int x, int y) const;
    const std::vector<uint8_t>& AndMask() const { return m_and; }
    const std::vector<uint8_t>& XorMask() const { return m_xor; }

private:
    Cursor() = default;
    Kind m_kind = Kind::System;
    int m_id = 0;
    int m_width = 0, m_height = 0, m_hotX = 0, m_hotY = 0;
    std::vector<uint8_t> m_and, m_xor;
};

} // namespace platform
