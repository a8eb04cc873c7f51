/*
 * Instantiates the filler bodies for the flag and format combinations at compile time and
 * dispatches triangles to them through a table. InitTriangleFillers has to run before the first
 * draw, because SelectTriangleFiller draws nothing while the entries are null. TriangleFillerIndex
 * packs the flags and format into an index and FillerFor unpacks the same bits, so the two must
 * change together. The bodies differ in the pixel stage they give to WalkTriangle, which does the
 * walking for all of them.
 */
#include "graphics/swtri/TriangleFillers.h"

#include "graphics/swtri/FillerStages.h"

#include <algorithm>
#include <array>
#include <utility>

namespace Fw {

TriangleFiller TriangleFillerTable[128] = {};

namespace {

using namespace swtri;

template <Dest D, bool Tinted>
void UntexturedFiller(FillerVertex* vertices, void* destination, int32_t pitch, const FillerTexture*,
                      const FillerTint* tint, const FillerClip* clip)
{
    if constexpr (Tinted) {
        // The draw colour is folded into the vertex colours once, on a copy of the records.
        FillerVertex folded[3] = {vertices[0], vertices[1], vertices[2]};
        // Unsigned because a full channel times a full tint, 16711680 * 255 = 4261478400, fits 32
        // bits only without a sign. The shift divides by 256, not 255, so a tint of 255 darkens
        // slightly: 255 becomes about 254.
        const uint32_t ta = uint32_t(tint->alpha), tr = uint32_t(tint->red), tg = uint32_t(tint->green),
                       tb = uint32_t(tint->blue);
        for (FillerVertex& v : folded) {
            v.a = int32_t((uint32_t(v.a) * ta) >> 8);
            v.r = int32_t((uint32_t(v.r) * tr) >> 8);
            v.g = int32_t((uint32_t(v.g) * tg) >> 8);
            v.b = int32_t((uint32_t(v.b) * tb) >> 8);
        }
        WalkTriangle(folded, destination, pitch, *clip, ColourStage<D>{});
    } else {
        WalkTriangle(vertices, destination, pitch, *clip, ColourStage<D>{});
    }
}

template <Dest D, bool Blended, bool VertexColours, bool Tinted, bool Bilinear>
void TexturedFiller(FillerVertex* vertices, void* destination, int32_t pitch, const FillerTexture* texture,
                    const FillerTint* tint, const FillerClip* clip)
{
    // The stage is built once per triangle and dereferences the texture, so that pointer must not
    // be null here.
    const auto stage = MakeTextureStage<D, Blended, VertexColours, Tinted, Bilinear>(*texture, tint);
    WalkTriangle(vertices, destination, pitch, *clip, stage);
}

// The body that serves table entry I.
template <int I>
constexpr TriangleFiller FillerFor()
{
    // Entry 53, for example, is 32 + 16 + 4 + 1: block 1 (0x888), textured, vertex colours,
    // bilinear.
    constexpr int block = I >> 5;
    constexpr bool bilinear = I & 1, tinted = I & 2, vertexColours = I & 4, blended = I & 8, textured = I & 16;
    constexpr Dest dest = block == 0 ? Dest::ARGB : block == 1 ? Dest::RGB : block == 2 ? Dest::R565 : Dest::R555;
    if constexpr (!textured && !vertexColours) {
        // With neither texture nor vertex colours there is no colour source, so nothing is drawn
        // even when a tint is set.
        return &NullTriangleFiller;
    } else if constexpr (!textured) {
        // Blended and bilinear have no effect without a texture, so entries that differ only in
        // those bits share a body.
        return &UntexturedFiller<dest, tinted>;
    } else if constexpr (dest == Dest::RGB && !blended && !vertexColours && !tinted) {
        // Plain opaque copies store the same word into both 32-bit layouts.
        return &TexturedFiller<Dest::ARGB, false, false, false, bilinear>;
    } else {
        return &TexturedFiller<dest, blended, vertexColours, tinted, bilinear>;
    }
}

template <int... I>
constexpr std::array<TriangleFiller, sizeof...(I)> MakeTable(std::integer_sequence<int, I...>)
{
    return {FillerFor<I>()...};
}

constexpr std::array<TriangleFiller, 128> kFillers = MakeTable(std::make_integer_sequence<int, 128>{});

} // namespace

void NullTriangleFiller(FillerVertex*, void*, int32_t, const FillerTexture*, const FillerTint*, const FillerClip*) {}

void InitTriangleFillers()
{
    std::copy(kFillers.begin(), kFillers.end(), TriangleFillerTable);
}

int TriangleFillerIndex(bool textured, bool blended, bool vertexColours, bool tinted, bool bilinear, int32_t format)
{
    // The flags fill the low five bits and the format adds a multiple of 32, so they cannot
    // collide: textured and tinted onto 0x565 is 16 + 2 + 64 = 82. An unknown format stays in the
    // 0x8888 block, so callers must reject it beforehand, as StripFrontEnd::Begin does.
    int index = 16 * textured + 8 * blended + 4 * vertexColours + 2 * tinted + int(bilinear);
    if (format == kFormatRGB888)
        index += 0x20;
    else if (format == kFormatRGB565)
        index += 0x40;
    else if (format == kFormatRGB555)
        index += 0x60;
    return index;
}

void SelectTriangleFiller(bool textured, bool blended, bool vertexColours, bool tinted, bool bilinear, int32_t format,
                          FillerVertex* vertices, void* destination, int32_t pitch, const FillerTexture* texture,
                          const FillerTint* tint, const FillerClip* clip)
{
    const TriangleFiller filler =
        TriangleFillerTable[TriangleFillerIndex(textured, blended, vertexColours, tinted, bilinear, format)];
    if (filler != nullptr)
        filler(vertices, destination, pitch, texture, tint, clip);
}

} // namespace Fw
