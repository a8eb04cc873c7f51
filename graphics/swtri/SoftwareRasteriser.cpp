/*
 * Turns a triangle strip into filled pixels: a triangle is clipped against the four sides of the
 * clip rectangle, converted to 16.16 and handed on as a fan to the filler that fits the draw's
 * flags. Begin has to succeed before Polygon is called, because Polygon reads the limits and
 * texture sizes it sets. The clip stages pass lists of pointers, either to the caller's vertices
 * or to crossings kept in a scratch pool, so vertices are not copied from stage to stage. Polygon
 * fetches the texture's pixels only after a triangle has survived clipping.
 */
#include "graphics/swtri/SoftwareRasteriser.h"

#include "graphics/swtri/FrontEnd.h"
#include "graphics/swtri/TriangleFillers.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace Fw {

namespace {

// Positions are 16.16 in 32 bits, so the clip is kept within what that can express.
constexpr int64_t kMinCoordinate = -32767;
// 32767 * 65536 is 2147418112, which fits an int32_t; 32768 * 65536 would be one past its maximum.
constexpr int64_t kMaxCoordinate = 32767;

constexpr int kListSize = swtri::kPolygonCapacity;

// Storage left uninitialised until written: a draw call should not clear kilobytes of
// records it mostly never uses.
template <class T>
union Slot {
    // The empty constructor is needed for types with member initialisers, such as FillerVertex,
    // which would otherwise delete the union's default constructor.
    Slot() {}
    T value;
};

// Holds the vertices made by clipping. The stages' lists point into the pool, so slots are not
// reused between stages and the scratch must outlive the conversion to fixed point.
struct ClipScratch {
    Slot<TexturedVertex> pool[kListSize];
    int used = 0;
};

// Float to int32, truncating toward zero; out-of-range values saturate and NaN gives 0.
int32_t TruncateToInt(float f)
{
    // NaN fails both range tests below and would reach the cast, which is undefined for it.
    if (std::isnan(f))
        return 0;
    // The limit is 2^31 because INT32_MAX itself has no exact float value.
    if (f >= 2147483648.0f)
        return INT32_MAX;
    if (f <= -2147483648.0f)
        return INT32_MIN;
    return int32_t(f);
}

uint32_t LerpChannel(uint32_t p, uint32_t q, int shift, float t)
{
    // Signed, so that a falling channel gives a negative difference: from 200 to 100 at t = 0.25
    // the result is 175. The clamp keeps a result from spilling into the neighbouring channel.
    const int pc = int((p >> shift) & 0xFFu);
    const int qc = int((q >> shift) & 0xFFu);
    const float value = float(qc - pc) * t + float(pc);
    const int32_t c = std::clamp(TruncateToInt(value), 0, 255);
    return uint32_t(c) << shift;
}

// The vertex where the edge from the outside vertex p to the inside vertex q crosses the
// clip value c on x (Axis 0) or y (Axis 1).
template <int Axis>
const TexturedVertex* Crossing(const TexturedVertex& p, const TexturedVertex& q, float c, ClipScratch& scratch)
{
    // A full pool gives null, which ClipStage turns into a dropped triangle.
    if (scratch.used >= kListSize)
        return nullptr;
    const float pk = Axis == 0 ? p.x : p.y;
    const float qk = Axis == 0 ? q.x : q.y;
    // For finite input the divisor is not zero, since p lies strictly beyond c and q does not.
    // With p.x = -10, q.x = 30 and c = 0, t is 0.25, and u, v and the colour are taken a quarter
    // of the way along too.
    const float t = (c - pk) / (qk - pk);
    TexturedVertex r;
    r.x = (q.x - p.x) * t + p.x;
    r.y = (q.y - p.y) * t + p.y;
    r.u = (q.u - p.u) * t + p.u;
    r.v = (q.v - p.v) * t + p.v;
    r.color = LerpChannel(p.color, q.color, 24, t) | LerpChannel(p.color, q.color, 16, t) |
              LerpChannel(p.color, q.color, 8, t) | LerpChannel(p.color, q.color, 0, t);
    Slot<TexturedVertex>& slot = scratch.pool[scratch.used++];
    slot.value = r;
    return &slot.value;
}

// One clip stage over the closed ring in[0..n-1]; returns the output count, 0 when fewer
// than three vertices are left.
template <int Axis, bool Max>
int ClipStage(const TexturedVertex* const* in, int n, const TexturedVertex** out, float c, ClipScratch& scratch)
{
    // The comparison is strict, so a vertex exactly on the limit is kept. NaN compares false and
    // also counts as inside, which is why Polygon tests for finite values afterwards.
    auto outside = [c](const TexturedVertex* v) {
        const float k = Axis == 0 ? v->x : v->y;
        return Max ? k > c : k < c;
    };
    int m = 0;
    for (int i = 0; i < n; ++i) {
        const TexturedVertex* cur = in[i];
        const TexturedVertex* next = in[i + 1 < n ? i + 1 : 0];
        const bool curIn = !outside(cur);
        const bool nextIn = !outside(next);
        // One step can append two entries, so room for both is checked first.
        if (m + 2 >= kListSize)
            return 0;
        if (curIn) {
            out[m++] = cur;
            if (!nextIn) {
                // The outside vertex goes first here as in the entering case below. Two triangles
                // that walk a shared edge in opposite directions thus compute the same crossing,
                // leaving no crack between them.
                if (!(out[m++] = Crossing<Axis>(*next, *cur, c, scratch)))
                    return 0;
            }
        } else if (nextIn) {
            if (!(out[m++] = Crossing<Axis>(*cur, *next, c, scratch)))
                return 0;
        }
    }
    return m >= 3 ? m : 0;
}

} // namespace

namespace swtri {

bool StripFrontEnd::Begin(const Rect& clipRect, const Color& colour, const SwTextureSource* source,
                          void* destination, int32_t format, bool bilinear)
{
    tint = FillerTint{colour.alpha, colour.red, colour.green, colour.blue};
    tinted = !(colour == Color::White);
    textured = source != nullptr;
    blended = textured && (source->hasPartialAlpha || source->hasTransparent || bilinear);
    m_source = source;
    m_pixelsFetched = false;
    texture = FillerTexture{};
    if (destination == nullptr)
        return false;
    // Without knowing the buffer's layout no pixel can be written safely.
    if (format != kFormatARGB8888 && format != kFormatRGB888 && format != kFormatRGB565 && format != kFormatRGB555)
        return false;

    clip.x0 = int32_t(std::max<int64_t>(clipRect.x, kMinCoordinate));
    clip.y0 = int32_t(std::max<int64_t>(clipRect.y, kMinCoordinate));
    // Widened to 64 bits before the addition, so a large x plus width cannot overflow. The bound
    // is inclusive: x = 10 and width = 20 give 29, and width 0 gives a bound below x0, caught as
    // empty.
    clip.x1 = int32_t(std::min<int64_t>(int64_t(clipRect.x) + clipRect.width - 1, kMaxCoordinate));
    clip.y1 = int32_t(std::min<int64_t>(int64_t(clipRect.y) + clipRect.height - 1, kMaxCoordinate));
    if (clip.x0 > clip.x1 || clip.y0 > clip.y1)
        return false;
    m_xmin = float(clip.x0);
    m_ymin = float(clip.y0);
    m_xmax = float(clip.x1);
    m_ymax = float(clip.y1);

    m_texW = m_texH = 0.0f;
    m_stride = m_texelCount = 0;
    if (textured) {
        m_texW = float(source->width);
        m_texH = float(source->height);
        if (source->width > 0 && source->height > 0) {
            const int64_t rowBytes = int64_t(source->width) * 4;
            const int64_t pitchBytes = source->pitch == 0 ? rowBytes : source->pitch;
            if (pitchBytes >= rowBytes) {
                m_stride = pitchBytes / 4;
                // The last row counts only its width, not its padding: width 100, height 3 and
                // pitch 512 give a stride of 128 and 128 * 2 + 100 = 356 texels. Unusable sizes
                // leave the count at 0 while the draw itself goes on.
                m_texelCount = m_stride * (source->height - 1) + source->width;
                if (m_stride > INT32_MAX || m_texelCount > INT32_MAX)
                    m_texelCount = 0;
            }
        }
    }
    return true;
}

int StripFrontEnd::Polygon(const TexturedVertex* vertices, int32_t k, bool vertexColours, FillerVertex* out)
{
    const TexturedVertex* tri[3] = {&vertices[k], &vertices[k + 1], &vertices[k + 2]};
    // Neighbouring strip triangles wind in opposite directions; swapping the last two vertices of
    // odd ones gives them all the same order, so k = 1 uses vertices 1, 3, 2.
    if (k & 1)
        std::swap(tri[1], tri[2]);

    ClipScratch scratch;
    const TexturedVertex* listA[kListSize];
    const TexturedVertex* listB[kListSize];
    // The two lists alternate as input and output, so after four stages the polygon is in listB.
    int n = ClipStage<0, false>(tri, 3, listA, m_xmin, scratch);
    if (n)
        n = ClipStage<0, true>(listA, n, listB, m_xmax, scratch);
    if (n)
        n = ClipStage<1, false>(listB, n, listA, m_ymin, scratch);
    if (n)
        n = ClipStage<1, true>(listA, n, listB, m_ymax, scratch);
    if (n == 0)
        return 0;

    // A coordinate that is not a number passes every clip test; such a triangle is dropped.
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(listB[i]->x) || !std::isfinite(listB[i]->y))
            return 0;

    for (int i = 0; i < n; ++i) {
        const TexturedVertex& p = *listB[i];
        FillerVertex& f = out[i];
        f = FillerVertex{};
        f.x = TruncateToInt(p.x * 65536.0f);
        f.y = TruncateToInt(p.y * 65536.0f);
        if (textured) {
            // Texture coordinates are scaled to texels first: u = 0.5 on a texture 256 wide
            // becomes 128, stored as 8388608.
            const float pu = p.u * m_texW;
            const float pv = p.v * m_texH;
            f.u = TruncateToInt(pu * 65536.0f);
            f.v = TruncateToInt(pv * 65536.0f);
        }
        if (vertexColours) {
            f.a = int32_t((p.color >> 24) << 16);
            f.r = int32_t(((p.color >> 16) & 0xFFu) << 16);
            f.g = int32_t(((p.color >> 8) & 0xFFu) << 16);
            f.b = int32_t((p.color & 0xFFu) << 16);
        }
    }
    FetchTexture();
    return n;
}

void StripFrontEnd::FetchTexture()
{
    if (!textured || m_pixelsFetched)
        return;
    // Set before the fetch, so a source that returns null is not asked again in this draw.
    m_pixelsFetched = true;
    const uint32_t* px = m_source->pixels;
    if (px == nullptr && m_source->fetchPixels != nullptr)
        px = m_source->fetchPixels(m_source->fetchContext);
    texture.pixels = px;
    texture.width = int32_t(m_stride);
    // Without pixels the count is 0, so no texel index is in range.
    texture.texelCount = px != nullptr ? int32_t(m_texelCount) : 0;
}

} // namespace swtri

void RasteriseTriangleStrip(const Rect& clipRect, const Color& colour, const TexturedVertex* vertices, int32_t count,
                            const SwTextureSource* texture, void* destination, int32_t pitch, int32_t format,
                            bool bilinear, bool vertexColours)
{
    swtri::StripFrontEnd front;
    if (!front.Begin(clipRect, colour, texture, destination, format, bilinear) || count < 3 || vertices == nullptr)
        return;
    Slot<FillerVertex[kListSize]> polygon;
    for (int32_t k = 0; k + 2 < count; ++k) {
        const int n = front.Polygon(vertices, k, vertexColours, polygon.value);
        // A polygon of n vertices gives n - 2 triangles around vertex 0: for n = 5 these are
        // 0-1-2, 0-2-3 and 0-3-4. A dropped triangle, n = 0, skips the loop.
        for (int i = 1; i + 1 < n; ++i) {
            // Fillers take their vertices through a non-const pointer; the copy keeps the polygon
            // intact for the rest of the fan.
            FillerVertex fan[3] = {polygon.value[0], polygon.value[i], polygon.value[i + 1]};
            SelectTriangleFiller(front.textured, front.blended, vertexColours, front.tinted, bilinear, format, fan,
                                 destination, pitch, &front.texture, &front.tint, &front.clip);
        }
    }
}

} // namespace Fw
