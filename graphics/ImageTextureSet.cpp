/*
 * Cuts an image into a grid of textures whose sides fit the limits in TextureSettings, and finds
 * the texture and coordinates for a part of that image. BuildPieceGrid has to run first: it sizes
 * the inner pieces, then the last column, the last row and their corner, through
 * GetTexturePieceSize. GetPiece answers for one piece at a time, so a larger rectangle takes
 * several calls, each starting where the last part ended.
 */
#include "graphics/ImageTextureSet.h"

#include <algorithm>
#include <array>

#include "platform/ddraw/DirectDrawPalette.h"
#include "platform/ddraw/DirectDrawSurface.h"

namespace Fw {

D3DTextureSettings& TextureSettings()
{
    static D3DTextureSettings s;
    return s;
}

namespace {

int NextPow2(int d)
{
    int b = 1;
    while (b < d)
        b <<= 1;
    return b;
}

bool IsPow2(int v) { return v > 0 && (v & (v - 1)) == 0; }

// The next power of two is taken if it wastes at most 64 pixels, otherwise the largest smaller
// power whose remainder is below 64 or itself a power of two. 400 would waste 112 in 512 and
// leaves 144 with 256, but only 16 with 128, so its entry is 128.
const std::array<int, 1024>& PieceTable()
{
    static const std::array<int, 1024> table = [] {
        std::array<int, 1024> t{};
        for (int d = 0; d < 1024; ++d) {
            const int b = NextPow2(std::max(d, 1));
            if (b - d <= 64) {
                t[size_t(d)] = b;
                continue;
            }
            int entry = b;
            for (int c = b / 2; c >= 1; c /= 2) {
                if (d % c < 64 || IsPow2(d % c)) {
                    entry = c;
                    break;
                }
            }
            t[size_t(d)] = entry;
        }
        return t;
    }();
    return table;
}

} // namespace

int PieceSizeTableEntry(int dimension)
{
    if (dimension < 0 || dimension >= 1024)
        return 0;
    return PieceTable()[size_t(dimension)];
}

void GetTexturePieceSize(int& width, int& height, bool edge, int hints)
{
    // Hint bit 2 forces 64 x 64 and passes over the limits below.
    if (hints & 2) {
        width = height = 64;
        return;
    }
    const D3DTextureSettings& s = TextureSettings();
    auto size = [&](int d, int maximum) {
        if (d >= maximum)
            return maximum;
        if (edge || (hints & 1))
            return NextPow2(std::max(d, 1));
        return PieceSizeTableEntry(std::max(d, 0));
    };
    width = std::max(size(width, s.maxWidth), s.minWidth);
    height = std::max(size(height, s.maxHeight), s.minHeight);
    // Doubling stops at the limit of int; a device aspect of 0 would never be met.
    const long long aspect = std::max(s.maxAspect, 1);
    // Doubles the short side until the ratio fits: with an aspect limit of 8, 256 x 16 becomes 256
    // x 32.
    while (height < width && height * aspect < width && height < (1 << 30))
        height *= 2;
    while (width < height && width * aspect < height && width < (1 << 30))
        width *= 2;
}

void ImageTextureSet::BuildPieceGrid(int w, int h, int hints)
{
    int pw = w, ph = h;
    GetTexturePieceSize(pw, ph, false, hints);
    int rw = pw, rh = ph;
    if (w % pw) {
        rw = w % pw;
        rh = ph;
        GetTexturePieceSize(rw, rh, true, hints);
    }
    int bw = pw, bh = ph;
    if (h % ph) {
        bw = pw;
        bh = h % ph;
        GetTexturePieceSize(bw, bh, true, hints);
    }
    // The corner starts from the sizes already chosen for the last column and row, and is stored
    // last because both loops below write it too.
    int cw = rw, ch = bh;
    GetTexturePieceSize(cw, ch, true, hints);

    pieceWidth = pw;
    pieceHeight = ph;
    columns = (w + pw - 1) / pw;
    rows = (h + ph - 1) / ph;
    pieces.assign(size_t(columns) * size_t(rows), TexturePiece{nullptr, pw, ph});
    for (int r = 0; r < rows; ++r) {
        pieces[size_t(r) * size_t(columns) + size_t(columns - 1)].width = rw;
        pieces[size_t(r) * size_t(columns) + size_t(columns - 1)].height = rh;
    }
    for (int c = 0; c < columns; ++c) {
        pieces[size_t(rows - 1) * size_t(columns) + size_t(c)].width = bw;
        pieces[size_t(rows - 1) * size_t(columns) + size_t(c)].height = bh;
    }
    if (!pieces.empty()) {
        pieces.back().width = cw;
        pieces.back().height = ch;
    }
    maxU = float(w) / float(pw);
    maxV = float(h) / float(ph);
}

platform::DirectDrawSurface* ImageTextureSet::GetPiece(int x, int y, int& width, int& height, float& leftU,
                                                       float& topV, float& rightU, float& bottomV) const
{
    const size_t index = size_t(y / pieceHeight) * size_t(columns) + size_t(x / pieceWidth);
    if (x < 0 || y < 0 || index >= pieces.size()) {
        width = height = 0;
        return nullptr;
    }
    const TexturePiece& p = pieces[index];
    const int lx = x % pieceWidth, ly = y % pieceHeight;
    // Cuts the request at the piece's edge: 100 pixels from x = 200 in a 256-wide piece come back
    // as width 56.
    const int right = std::min(p.width, lx + width);
    const int bottom = std::min(p.height, ly + height);
    width = right - lx;
    height = bottom - ly;
    leftU = float(lx) / float(p.width);
    topV = float(ly) / float(p.height);
    rightU = float(right) / float(p.width);
    bottomV = float(bottom) / float(p.height);
    return p.texture.get();
}

void ImageTextureSet::ReleaseTextures()
{
    // The grid and its sizes stay, so textures can be built into it again.
    for (TexturePiece& p : pieces)
        p.texture.reset();
    palette.reset();
    textureMemory = 0;
}

} // namespace Fw
