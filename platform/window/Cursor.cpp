/*
 * Makes shared, read-only cursors of two kinds. A system cursor carries an id and a nominal 32 x
 * 32 size, while a mask cursor carries a hot spot and two bit planes that PixelAt decodes into
 * black, white, transparent or inverted. The built-in hands are drawn as text, turned into masks
 * by FromArt and handed to FromMasks, which checks the sizes. System cursors and the hands are
 * made on first request, and the same object is returned from then on.
 */
#include "platform/window/Cursor.h"

#include <array>
#include <map>
#include <mutex>
#include <string_view>

#include "platform/window/WindowCodes.h"

namespace platform {

namespace {

constexpr int kStandardIds[] = {IDC_ARROW,    IDC_IBEAM,    IDC_WAIT,   IDC_CROSS, IDC_UPARROW,
                                IDC_SIZENWSE, IDC_SIZENESW, IDC_SIZEWE, IDC_SIZENS, IDC_SIZEALL,
                                IDC_NO,       IDC_HAND,     IDC_APPSTARTING, IDC_HELP};

// 'X' black, '.' white, anything else transparent; rows shorter than 32 are padded.
CursorPtr FromArt(int hotX, int hotY, const std::array<std::string_view, 32>& rows)
{
    // Starting from AND 1 and XOR 0 makes the whole square transparent, so blank rows, short rows
    // and spaces need no work.
    std::vector<uint8_t> andMask(32 * 4, 0xFF), xorMask(32 * 4, 0);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < int(rows[y].size()) && x < 32; ++x) {
            // The leftmost pixel is the top bit of its byte: column 11 in row 4 is byte 4 * 4 + 1
            // = 17, bit 0x80 >> 3 = 0x10.
            const uint8_t bit = uint8_t(0x80 >> (x & 7));
            const size_t at = size_t(y * 4 + x / 8);
            if (rows[y][x] == 'X') {
                andMask[at] &= uint8_t(~bit);
            } else if (rows[y][x] == '.') {
                andMask[at] &= uint8_t(~bit);
                xorMask[at] |= bit;
            }
        }
    }
    return Cursor::FromMasks(hotX, hotY, 32, 32, std::move(andMask), std::move(xorMask));
}

} // namespace

CursorPtr Cursor::System(int id)
{
    // Never destroyed: windows and back ends may still ask for cursors while the program ends.
    static std::mutex& lock = *new std::mutex;
    static std::map<int, CursorPtr>& made = *new std::map<int, CursorPtr>;
    bool known = false;
    for (int s : kStandardIds)
        known = known || s == id;
    // Unknown ids are turned away before the map is touched, since made[id] would add an empty
    // entry for them.
    if (!known)
        return nullptr;
    // The lock covers both the lookup and the filling of the slot, so two threads asking for one
    // id get the same object.
    std::lock_guard<std::mutex> guard(lock);
    CursorPtr& slot = made[id];
    if (!slot) {
        // The constructor is private, so make_shared could not call it.
        auto c = std::shared_ptr<Cursor>(new Cursor());
        c->m_kind = Kind::System;
        c->m_id = id;
        c->m_width = c->m_height = 32;
        slot = c;
    }
    return slot;
}

CursorPtr Cursor::FromMasks(int hotX, int hotY, int width, int height, std::vector<uint8_t> andMask,
                            std::vector<uint8_t> xorMask)
{
    // Rows are padded to whole bytes, so 33 columns take 5 bytes. For a negative size the product
    // means nothing, but the test below rejects the size before comparing it.
    const size_t need = size_t((width + 7) / 8) * size_t(height);
    if (width <= 0 || height <= 0 || andMask.size() < need || xorMask.size() < need)
        return nullptr;
    auto c = std::shared_ptr<Cursor>(new Cursor());
    c->m_kind = Kind::Mask;
    c->m_width = width;
    c->m_height = height;
    c->m_hotX = hotX;
    c->m_hotY = hotY;
    c->m_and = std::move(andMask);
    c->m_xor = std::move(xorMask);
    return c;
}

Cursor::Pixel Cursor::PixelAt(int x, int y) const
{
    // A system cursor has no masks to read, so its pixels report Transparent, as does a point
    // outside a mask cursor.
    if (m_kind != Kind::Mask || x < 0 || y < 0 || x >= m_width || y >= m_height)
        return Pixel::Transparent;
    const size_t at = size_t(y * ((m_width + 7) / 8) + x / 8);
    const uint8_t bit = uint8_t(0x80 >> (x & 7));
    const bool a = (m_and[at] & bit) != 0, o = (m_xor[at] & bit) != 0;
    if (!a)
        return o ? Pixel::White : Pixel::Black;
    return o ? Pixel::Invert : Pixel::Transparent;
}

CursorPtr Cursor::PointingHand()
{
    static const CursorPtr c = FromArt(11, 4, {
        "", "", "", "",
        "           XX",
        "          X..X",
        "          X..X",
        "          X..X",
        "          X..X",
        "          X..XXX",
        "          X..X..XXX",
        "          X..X..X..XX",
        "       XX X..X..X..X.X",
        "      X..XX........X.X",
        "      X...X..........X",
        "       X..X..........X",
        "        X.X..........X",
        "         XX..........X",
        "          X..........X",
        "          X.........X",
        "           X........X",
        "           X........X",
        "            X......X",
        "            X......X",
        "            XXXXXXXX",
        "", "", "", "", "", "", ""});
    return c;
}

CursorPtr Cursor::OpenHand()
{
    static const CursorPtr c = FromArt(15, 10, {
        "", "", "",
        "              XX",
        "          XX X..X XX",
        "         X..XX..XX..X",
        "         X..XX..XX..X XX",
        "         X..XX..XX..XX..X",
        "         X..XX..XX..XX..X",
        "     XX  X..XX..XX..XX..X",
        "    X..X X..XX..XX..XX..X",
        "    X...XX..............X",
        "     X...X..............X",
        "      X..X..............X",
        "       X................X",
        "        X..............X",
        "         X.............X",
        "          X...........X",
        "           X..........X",
        "           X..........X",
        "           XXXXXXXXXXXX",
        "", "", "", "", "", "", "", "", "", "", ""});
    return c;
}

} // namespace platform
