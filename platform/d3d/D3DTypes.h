/*
 * Supplies the vocabulary that callers and the software device share: state indexes, the values
 * stored under them, vertex format bits, capability flags, plain records and device identities. A
 * caller stores a value such as D3DBLEND_ONE under an index such as D3DRENDERSTATE_SRCBLEND, and
 * the device reads it back when it draws. The vertex format bits tell the device which optional
 * fields each vertex holds, and so how far apart the vertices lie.
 */
#pragma once
// Constants and records of the Direct3D 7 stand-in: a software device that draws
// pre-transformed vertices into DirectDraw stand-in surfaces. The numeric values are our
// own choice of the interface's well-known codes.
#include <cstdint>

#include "platform/ddraw/DDTypes.h"

namespace platform {

// Render states.
inline constexpr uint32_t D3DRENDERSTATE_ZENABLE = 7;
inline constexpr uint32_t D3DRENDERSTATE_ZWRITEENABLE = 14;
inline constexpr uint32_t D3DRENDERSTATE_SRCBLEND = 19;
inline constexpr uint32_t D3DRENDERSTATE_DESTBLEND = 20;
inline constexpr uint32_t D3DRENDERSTATE_CULLMODE = 22;
inline constexpr uint32_t D3DRENDERSTATE_DITHERENABLE = 26;
inline constexpr uint32_t D3DRENDERSTATE_ALPHABLENDENABLE = 27;
inline constexpr uint32_t D3DRENDERSTATE_SPECULARENABLE = 29;
inline constexpr uint32_t D3DRENDERSTATE_LIGHTING = 137;
// Exclusive bound of the render state indexes: the device accepts 255 and answers
// DDERR_INVALIDPARAMS to 256.
inline constexpr uint32_t kD3DRenderStateCount = 256;

// Blend factors.
inline constexpr uint32_t D3DBLEND_ZERO = 1;
inline constexpr uint32_t D3DBLEND_ONE = 2;
// Colour factors are taken channel by channel, so red is scaled by red and, in the alpha channel,
// alpha by alpha.
inline constexpr uint32_t D3DBLEND_SRCCOLOR = 3;
inline constexpr uint32_t D3DBLEND_INVSRCCOLOR = 4;
inline constexpr uint32_t D3DBLEND_SRCALPHA = 5;
inline constexpr uint32_t D3DBLEND_INVSRCALPHA = 6;
// Read from the target; a 32-bit target without alpha pixels counts as 255, which makes this
// factor 1.
inline constexpr uint32_t D3DBLEND_DESTALPHA = 7;
inline constexpr uint32_t D3DBLEND_INVDESTALPHA = 8;
inline constexpr uint32_t D3DBLEND_DESTCOLOR = 9;
inline constexpr uint32_t D3DBLEND_INVDESTCOLOR = 10;

inline constexpr uint32_t D3DCULL_NONE = 1;
// Names the winding that is dropped, not the one kept, as seen on a screen whose y grows downward.
inline constexpr uint32_t D3DCULL_CW = 2;
inline constexpr uint32_t D3DCULL_CCW = 3;

// Texture stage states.
inline constexpr uint32_t D3DTSS_COLOROP = 1;
inline constexpr uint32_t D3DTSS_COLORARG1 = 2;
inline constexpr uint32_t D3DTSS_COLORARG2 = 3;
inline constexpr uint32_t D3DTSS_ALPHAOP = 4;
inline constexpr uint32_t D3DTSS_ALPHAARG1 = 5;
inline constexpr uint32_t D3DTSS_ALPHAARG2 = 6;
inline constexpr uint32_t D3DTSS_ADDRESSU = 13;
inline constexpr uint32_t D3DTSS_ADDRESSV = 14;
inline constexpr uint32_t D3DTSS_MAGFILTER = 16;
inline constexpr uint32_t D3DTSS_MINFILTER = 17;
inline constexpr uint32_t D3DTSS_MIPFILTER = 18;
inline constexpr uint32_t kD3DTextureStageStateCount = 32;

inline constexpr uint32_t D3DTOP_DISABLE = 1;
inline constexpr uint32_t D3DTOP_SELECTARG1 = 2;
inline constexpr uint32_t D3DTOP_SELECTARG2 = 3;
// Multiplies the two arguments on a 0 to 255 scale: 128 with 128 gives 128 * 128 / 255, about 64.
inline constexpr uint32_t D3DTOP_MODULATE = 4;

inline constexpr uint32_t D3DTA_DIFFUSE = 0;
// With a single texture stage nothing comes before it, so this selects the same value as
// D3DTA_DIFFUSE.
inline constexpr uint32_t D3DTA_CURRENT = 1;
inline constexpr uint32_t D3DTA_TEXTURE = 2;

inline constexpr uint32_t D3DTADDRESS_WRAP = 1;
inline constexpr uint32_t D3DTADDRESS_MIRROR = 2;
inline constexpr uint32_t D3DTADDRESS_CLAMP = 3;

inline constexpr uint32_t D3DTFG_POINT = 1;
inline constexpr uint32_t D3DTFG_LINEAR = 2;
inline constexpr uint32_t D3DTFN_POINT = 1;
inline constexpr uint32_t D3DTFN_LINEAR = 2;
inline constexpr uint32_t D3DTFP_NONE = 1;
inline constexpr uint32_t D3DTFP_POINT = 2;
inline constexpr uint32_t D3DTFP_LINEAR = 3;

// Primitive types.
inline constexpr uint32_t D3DPT_POINTLIST = 1;
inline constexpr uint32_t D3DPT_LINELIST = 2;
inline constexpr uint32_t D3DPT_LINESTRIP = 3;
inline constexpr uint32_t D3DPT_TRIANGLELIST = 4;
inline constexpr uint32_t D3DPT_TRIANGLESTRIP = 5;
inline constexpr uint32_t D3DPT_TRIANGLEFAN = 6;

// Flexible vertex format bits.
inline constexpr uint32_t D3DFVF_XYZ = 0x002;
// DrawPrimitive refuses a format without this bit, since it takes positions as screen pixels and
// transforms nothing.
inline constexpr uint32_t D3DFVF_XYZRHW = 0x004;
inline constexpr uint32_t D3DFVF_DIFFUSE = 0x040;
inline constexpr uint32_t D3DFVF_SPECULAR = 0x080;
inline constexpr uint32_t D3DFVF_TEX1 = 0x100;
// Adds up to 0x1C4. The stride is 16 bytes of position, 4 of diffuse, 4 of specular and 8 of
// texture coordinates, 32 in all.
inline constexpr uint32_t D3DFVF_TLVERTEX = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1;

inline constexpr uint32_t D3DDP_WAIT = 0x00000001;

// The one flag that makes Clear write pixels; without it the call succeeds and leaves the surface
// alone.
inline constexpr uint32_t D3DCLEAR_TARGET = 0x1;
inline constexpr uint32_t D3DCLEAR_ZBUFFER = 0x2;
inline constexpr uint32_t D3DCLEAR_STENCIL = 0x4;

// Triangle texture capabilities.
inline constexpr uint32_t D3DPTEXTURECAPS_PERSPECTIVE = 0x00000001;
inline constexpr uint32_t D3DPTEXTURECAPS_POW2 = 0x00000002;
inline constexpr uint32_t D3DPTEXTURECAPS_ALPHA = 0x00000004;
inline constexpr uint32_t D3DPTEXTURECAPS_SQUAREONLY = 0x00000020;
inline constexpr uint32_t D3DPTEXTURECAPS_ALPHAPALETTE = 0x00000080;
inline constexpr uint32_t D3DPTEXTURECAPS_NONPOW2CONDITIONAL = 0x00000100;

// Palette with an alpha byte in each entry's flags.
inline constexpr uint32_t DDPCAPS_ALPHA = 0x00000400;

struct D3DPRIMCAPS {
    uint32_t textureCaps = 0;
};

struct D3DDEVICEDESC7 {
    D3DPRIMCAPS triCaps;
    D3DPRIMCAPS lineCaps;
    uint32_t minTextureWidth = 0;
    uint32_t minTextureHeight = 0;
    uint32_t maxTextureWidth = 0;
    uint32_t maxTextureHeight = 0;
    uint32_t maxTextureAspectRatio = 0;
    GUID deviceGUID;
};

// SetViewport accepts it only if x + width and y + height stay within the render target.
struct D3DVIEWPORT7 {
    uint32_t x = 0;
    uint32_t y = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    float minZ = 0.0f;
    float maxZ = 1.0f;
};

// Clear treats x2 and y2 as exclusive: x1 = 2 and x2 = 5 fill columns 2, 3 and 4.
struct D3DRECT {
    int32_t x1 = 0;
    int32_t y1 = 0;
    int32_t x2 = 0;
    int32_t y2 = 0;
};

// The transformed, lit vertex of the fixed layout D3DFVF_TLVERTEX (32 bytes).
struct D3DTLVERTEX {
    float sx = 0, sy = 0, sz = 0, rhw = 1;
    // Packed with alpha in the top byte, then red, green and blue: 0x80FF0000 is half-transparent
    // red.
    uint32_t color = 0;
    uint32_t specular = 0;
    // Fractions of the texture, not texels: 1.0 spans its whole width or height.
    float tu = 0, tv = 0;
};
// DrawPrimitive reads vertices from raw memory at computed offsets, so padding or a new field here
// would shift each later vertex.
static_assert(sizeof(D3DTLVERTEX) == 32, "transformed vertices are 32 bytes");

// Device identities.
inline constexpr GUID IID_IDirect3DHALDevice{0x84E63DE0, 0x46AA, 0x11CF, {0x81, 0x6F, 0x00, 0x00, 0xC0, 0x20, 0x15, 0x6E}};
inline constexpr GUID IID_IDirect3DRGBDevice{0xA4665C60, 0x2673, 0x11CF, {0xA3, 0x1A, 0x00, 0xAA, 0x00, 0xB9, 0x33, 0x56}};

} // namespace platform
