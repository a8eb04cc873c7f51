#include "graphics/swtri/SoftwareRasteriser.h"

#include "graphics/swtri/TriangleFillers.h"

#include <algorithm>
#include <cmath>

namespace Fw {

namespace {

// Positions are 16.16 in 32 bits, so the clip is kept within what that can express.
constexpr int64_t kMinCoordinate = -32767;
constexpr int64_t kMaxCoordinate = 32767;

constexpr int kListSize = 64;

// Storage left uninitialised until written: a draw call should not clear kilobytes of
// records it mostly never uses.
template <class T>
union Slot {
    Slot() {}
    T value;
};

struct ClipScratch {
    Slot<TexturedVertex> pool[kListSize];
    int used = 0;
};

// Float to int32, truncating toward zero; out-of-range values saturate and NaN gives 0.
int32_t TruncateToInt(float f)
{
    if (std::isnan(f))
        return 0;
    if (f >= 2147483648.0f)
        return INT32_MAX;
    if (f <= -2147483648.0f)
        return INT32_MIN;
    return int32_t(f);
}

uint32_t LerpChannel(uint32_t p, uint32_t q, int shift, float t)
{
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
    if (scratch.used >= kListSize)
        return nullptr;
    const float pk = Axis == 0 ? p.x : p.y;
    const float qk = Axis == 0 ? q.x : q.y;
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
        if (m + 2 >= kListSize)
            return 0;
        if (curIn) {
            out[m++] = cur;
            if (!nextIn) {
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

void RasteriseTriangleStrip(const Rect& clipRect, const Color& colour, const TexturedVertex* vertices, int32_t count,
                            const SwTextureSource* texture, void* destination, int32_t pitch, int32_t format,
                            bool bilinear, bool vertexColours)
{
    const FillerTint tint{colour.alpha, colour.red, colour.green, colour.blue};
    const bool tinted = !(colour == Color::White);
    const bool textured = texture != nullptr;
    const bool blended = textured && (texture->hasPartialAlpha || texture->hasTransparent || bilinear);
    if (count < 3 || vertices == nullptr || destination == nullptr)
        return;
    // Without knowing the buffer's layout no pixel can be written safely.
    if (format != kFormatARGB8888 && format != kFormatRGB888 && format != kFormatRGB565 && format != kFormatRGB555)
        return;

    FillerClip clip;
    clip.x0 = int32_t(std::max<int64_t>(clipRect.x, kMinCoordinate));
    clip.y0 = int32_t(std::max<int64_t>(clipRect.y, kMinCoordinate));
    clip.x1 = int32_t(std::min<int64_t>(int64_t(clipRect.x) + clipRect.width - 1, kMaxCoordinate));
    clip.y1 = int32_t(std::min<int64_t>(int64_t(clipRect.y) + clipRect.height - 1, kMaxCoordinate));
    if (clip.x0 > clip.x1 || clip.y0 > clip.y1)
        return;
    const float xmin = float(clip.x0), ymin = float(clip.y0), xmax = float(clip.x1), ymax = float(clip.y1);

    FillerTexture fillerTexture;
    float texW = 0.0f, texH = 0.0f;
    bool pixelsFetched = false;
    int64_t stride = 0, texelCount = 0;
    if (textured) {
        texW = float(texture->width);
        texH = float(texture->height);
        if (texture->width > 0 && texture->height > 0) {
            const int64_t rowBytes = int64_t(texture->width) * 4;
            const int64_t pitchBytes = texture->pitch == 0 ? rowBytes : texture->pitch;
            if (pitchBytes >= rowBytes) {
                stride = pitchBytes / 4;
                texelCount = stride * (texture->height - 1) + texture->width;
                if (stride > INT32_MAX || texelCount > INT32_MAX)
                    texelCount = 0;
            }
        }
    }

    ClipScratch scratch;
    const TexturedVertex* listA[kListSize];
    const TexturedVertex* listB[kListSize];
    Slot<FillerVertex> convertedSlots[kListSize];

    for (int32_t k = 0; k + 2 < count; ++k) {
        const TexturedVertex* tri[3] = {&vertices[k], &vertices[k + 1], &vertices[k + 2]};
        if (k & 1)
            std::swap(tri[1], tri[2]);

        scratch.used = 0;
        int n = ClipStage<0, false>(tri, 3, listA, xmin, scratch);
        if (n)
            n = ClipStage<0, true>(listA, n, listB, xmax, scratch);
        if (n)
            n = ClipStage<1, false>(listB, n, listA, ymin, scratch);
        if (n)
            n = ClipStage<1, true>(listA, n, listB, ymax, scratch);
        if (n == 0)
            continue;

        // A coordinate that is not a number passes every clip test; such a triangle is dropped.
        bool finite = true;
        for (int i = 0; i < n; ++i)
            finite = finite && std::isfinite(listB[i]->x) && std::isfinite(listB[i]->y);
        if (!finite)
            continue;

        for (int i = 0; i < n; ++i) {
            const TexturedVertex& p = *listB[i];
            convertedSlots[i].value = FillerVertex{};
            FillerVertex& f = convertedSlots[i].value;
            f.x = TruncateToInt(p.x * 65536.0f);
            f.y = TruncateToInt(p.y * 65536.0f);
            if (textured) {
                const float pu = p.u * texW;
                const float pv = p.v * texH;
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
        if (textured && !pixelsFetched) {
            pixelsFetched = true;
            const uint32_t* px = texture->pixels;
            if (px == nullptr && texture->fetchPixels != nullptr)
                px = texture->fetchPixels(texture->fetchContext);
            fillerTexture.pixels = px;
            fillerTexture.width = int32_t(stride);
            fillerTexture.texelCount = px != nullptr ? int32_t(texelCount) : 0;
        }

        for (int i = 1; i + 1 < n; ++i) {
            FillerVertex fan[3] = {convertedSlots[0].value, convertedSlots[i].value, convertedSlots[i + 1].value};
            SelectTriangleFiller(textured, blended, vertexColours, tinted, bilinear, format, fan, destination, pitch,
                                 &fillerTexture, &tint, &clip);
        }
    }
}

} // namespace Fw
