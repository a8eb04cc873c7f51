#pragma once
// An image cut into a grid of textures that the device accepts (size limits, powers of
// two, aspect ratio), owned by the image and built, refreshed and deleted by the 3D
// renderer.
#include <memory>
#include <vector>

namespace platform {
class DirectDrawSurface;
class DirectDrawPalette;
} // namespace platform

namespace Fw {

struct TexturePiece {
    std::shared_ptr<platform::DirectDrawSurface> texture;
    int width = 0;
    int height = 0;
};

// Renderer-wide texture settings, written by the renderer's device set-up.
struct D3DTextureSettings {
    int formats = 0;  // bits of D3DTextureFormat.h
    int minWidth = 64, minHeight = 64;
    int maxWidth = 64, maxHeight = 64;
    int maxAspect = 0;
    bool linearFiltering = false;
};
D3DTextureSettings& TextureSettings();

class D3DInterface;

class ImageTextureSet {
public:
    D3DInterface* renderer = nullptr;  // the one that made the set and lists its image
    std::vector<TexturePiece> pieces;  // row-major
    std::shared_ptr<platform::DirectDrawPalette> palette;
    int imageWidth = 0;
    int imageHeight = 0;
    int columns = 0;
    int rows = 0;
    int pieceWidth = 64;
    int pieceHeight = 64;
    int changeCounter = 0;
    int textureMemory = 0;
    float maxU = 0;
    float maxV = 0;
    int format = 0;
    int textureHints = 0;

    // Sizes the grid for an image of w x h with the given hints.
    void BuildPieceGrid(int w, int h, int hints);
    // The texture of the piece holding (x, y); width and height come in as the rest of the
    // source rect and go out as the part inside this piece; texture coordinates of its edges.
    platform::DirectDrawSurface* GetPiece(int x, int y, int& width, int& height, float& leftU, float& topV,
                                          float& rightU, float& bottomV) const;
    void ReleaseTextures();
};

// The standard piece size of an image dimension below the maximum texture size.
int PieceSizeTableEntry(int dimension);
// A piece size for (width, height); the edge flag sizes remainders.
void GetTexturePieceSize(int& width, int& height, bool edge, int hints);

} // namespace Fw
