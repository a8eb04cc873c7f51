/*
 * Draws textured or vertex-coloured triangle strips in 16.16 integer arithmetic, testing the
 * drawing flags at each pixel instead of picking a specialised filler from a table. DrawStrip
 * clips each triangle in float, converts the resulting polygon to fixed point and passes it as a
 * fan to FillTriangle. That steps the edges row by row and hands each pixel inside the clip to
 * PlotTextured or PlotUntextured, which blend according to the pixel format. The results depend on
 * where values are truncated or wrapped, so the order of shifts and multiplications is part of the
 * behaviour. Nothing but the destination buffer lasts between calls.
 */
#include "tests/swtri/NaiveRasteriser.h"

#include <cmath>
#include <vector>

namespace naive {
namespace {

struct Flags {
    // 0 is ARGB8888, 1 is RGB888, 2 is RGB565 and 3 is RGB555. Blocks 0 and 1 take four bytes per
    // pixel, the others two.
    int block;
    bool textured, blended, vertexColours, tinted, bilinear;
};

// Splits the index that DrawStrip adds up. 77 = 64 + 13 gives block 2 with blended, vertexColours
// and bilinear set.
Flags Decode(int index)
{
    return Flags{index >> 5, (index & 16) != 0, (index & 8) != 0, (index & 4) != 0, (index & 2) != 0,
                 (index & 1) != 0};
}

// Keeps the low 32 bits, so a result that is too large wraps instead of saturating.
int32_t Low32(int64_t v)
{
    return int32_t(uint32_t(uint64_t(v)));
}

// A reciprocal scaled by 2^48, truncated. d must not be zero; FillTriangle returns early in the
// cases that would make it so.
int64_t R(int32_t d)
{
    return (int64_t(1) << 48) / int64_t(d);
}

// The quotient D / d in 16.16. With D = 3.0 and d = 2.0, R is 2^31 and the result is 98304, or
// 1.5. The product is formed unsigned because a tiny d can push it past 64 bits, where signed
// overflow would be undefined.
int32_t S(int32_t D, int32_t d)
{
    const uint64_t product = uint64_t(int64_t(D)) * uint64_t(R(d));
    return Low32(int64_t(product) >> 32);
}

// A 16.16 product. The shift rounds towards minus infinity, so Q(-1, 1) is -1, not 0.
int32_t Q(int32_t s, int32_t t)
{
    return Low32((int64_t(s) * int64_t(t)) >> 16);
}

uint32_t Channel(uint32_t word, int shift)
{
    return (word >> shift) & 0xFF;
}

uint32_t Point(const Fw::FillerTexture& t, uint32_t u, uint32_t v)
{
    uint32_t column = u >> 16;
    uint32_t row = v >> 16;
    // Only the combined index is checked, not the column. At width 4, column 5 of row 0 reads
    // index 5, the second texel of row 1. Negative coordinates turn into large unsigned values,
    // and an index past the end yields 0, which is transparent.
    uint32_t index = row * uint32_t(t.width) + column;
    if (t.pixels != nullptr && index < uint32_t(t.texelCount))
        return t.pixels[index];
    return 0;
}

uint32_t Bilinear(const Fw::FillerTexture& t, uint32_t u, uint32_t v)
{
    // Texel centres lie at half positions, so half a texel is taken off before splitting into a
    // whole index and a fraction.
    uint32_t us = u - 0x8000;
    uint32_t vs = v - 0x8000;
    int32_t x0 = int32_t(us) >> 16;
    int32_t y0 = int32_t(vs) >> 16;
    // The set low bit keeps the weights within 32 bits. With both fractions zero, the first weight
    // would be 0x10000 * 0x10000 = 2^32, which wraps to 0 and loses the texel.
    uint32_t fu = (us & 0xFFFF) | 1;
    uint32_t fv = (vs & 0xFFFF) | 1;
    uint32_t i = uint32_t(y0) * uint32_t(t.width) + uint32_t(x0);
    uint32_t idx[4] = {i, i + 1, i + uint32_t(t.width), i + uint32_t(t.width) + 1};
    uint32_t P[4] = {(0x10000 - fu) * (0x10000 - fv), fu * (0x10000 - fv), (0x10000 - fu) * fv, fu * fv};
    uint32_t alpha = 0, sr = 0, sg = 0, sb = 0;
    for (int k = 0; k < 4; ++k) {
        uint32_t texel = 0;
        if (t.pixels != nullptr && idx[k] < uint32_t(t.texelCount))
            texel = t.pixels[idx[k]];
        // The weight includes the texel's alpha, so the sums below are colours already multiplied
        // by alpha. A full weight on an opaque texel gives 65534 * 255 >> 16 = 254.
        uint32_t w = ((P[k] >> 16) * (texel >> 24)) >> 16;
        alpha += w;
        sr += Channel(texel, 16) * w;
        sg += Channel(texel, 8) * w;
        sb += Channel(texel, 0) * w;
    }
    // The four weights add up to at most 254, so each colour sum stays below 65536 and fits its
    // byte after the shift.
    return (alpha << 24) | ((sr >> 8) << 16) | ((sg >> 8) << 8) | (sb >> 8);
}

// Each factor counts in 256ths, so 255 darkens slightly: 255 * 255 >> 8 = 254. The top byte of the
// result is zero; alpha has to be carried separately.
uint32_t Scale3(uint32_t x, uint32_t fr, uint32_t fg, uint32_t fb)
{
    uint32_t r = (Channel(x, 16) * fr) >> 8;
    uint32_t g = (Channel(x, 8) * fg) >> 8;
    uint32_t b = (Channel(x, 0) * fb) >> 8;
    return ((r & 0xFF) << 16) | ((g & 0xFF) << 8) | (b & 0xFF);
}

uint32_t P565(uint32_t c)
{
    return ((Channel(c, 16) >> 3) << 11) | ((Channel(c, 8) >> 2) << 5) | (Channel(c, 0) >> 3);
}

uint32_t P555(uint32_t c)
{
    return ((Channel(c, 16) >> 3) << 10) | ((Channel(c, 8) >> 3) << 5) | (Channel(c, 0) >> 3);
}

// s must already be scaled by w, because the packed words are added without a clamp and an
// overflowing channel would carry into its neighbour. For full red at w = 128, k is 15, the
// destination keeps 31 * 15 >> 5 = 14, and a source of 15 makes 29 of 31.
uint16_t B565(uint16_t d, uint32_t s, uint32_t w)
{
    uint32_t k = (255 - w) >> 3;
    uint32_t r = (((d >> 11) & 31) * k) >> 5;
    uint32_t g = (((d >> 5) & 63) * k) >> 5;
    uint32_t b = ((d & 31) * k) >> 5;
    return uint16_t(((r << 11) | (g << 5) | b) + s);
}

uint16_t B555(uint16_t d, uint32_t s, uint32_t w)
{
    uint32_t k = (255 - w) >> 3;
    uint32_t r = (((d >> 10) & 31) * k) >> 5;
    uint32_t g = (((d >> 5) & 31) * k) >> 5;
    uint32_t b = ((d & 31) * k) >> 5;
    return uint16_t(((r << 10) | (g << 5) | b) + s);
}

// s is expected to be multiplied by A already. With d = 200, s = 50 and A = 64 a channel becomes
// 50 + (200 * 191 >> 8) = 199. The result's alpha byte is always 255.
uint32_t B888(uint32_t d, uint32_t s, uint32_t A)
{
    uint32_t sum = 0;
    for (int shift : {16, 8, 0})
        sum += (Channel(s, shift) + ((Channel(d, shift) * (255 - A)) >> 8)) << shift;
    return 0xFF000000u | (sum & 0xFFFFFF);
}

// Blends over a destination that has its own alpha, then divides by the combined coverage n, since
// stored colours aren't multiplied by alpha. An opaque destination with A = 128 gives n = 256, and
// a channel of 200 under a source of 100 becomes (199 * 128 + 25600) / 256 = 199.
void B8888(uint32_t* p, uint32_t A, uint32_t sr, uint32_t sg, uint32_t sb)
{
    uint32_t d = *p;
    uint32_t da = d >> 24;
    uint32_t n = 256 - (((256 - da) * (256 - A)) >> 8);
    if (n == 0)
        return; // no defined divisor: the pixel stays
    uint32_t out = (n - 1) << 24;
    const uint32_t src[3] = {sr, sg, sb};
    const int shifts[3] = {16, 8, 0};
    for (int c = 0; c < 3; ++c) {
        int k = shifts[c];
        uint32_t dc = (Channel(d, k) * da) >> 8;
        // For red the shift leaves 16 bits, so the unshifted sum must stay below 65536. The
        // sources passed in are already multiplied by A, which makes room for the destination's
        // share.
        uint32_t numerator = ((dc * (256 - A)) << k) + ((256 * src[c]) << k);
        uint32_t q = numerator / n;
        out |= ((q >> k) & 0xFF) << k;
    }
    *p = out;
}

struct Pixel {
    void* address;
    int block;
};

// Ignores the top byte of colour: blocks 0 and 1 store alpha 255, and the 16-bit formats have no
// place for it.
void StoreOpaque(Pixel px, uint32_t colour)
{
    if (px.block <= 1)
        *static_cast<uint32_t*>(px.address) = 0xFF000000u | (colour & 0xFFFFFF);
    else if (px.block == 2)
        *static_cast<uint16_t*>(px.address) = uint16_t(P565(colour));
    else
        *static_cast<uint16_t*>(px.address) = uint16_t(P555(colour));
}

void PlotUntextured(Pixel px, uint32_t a, uint32_t r, uint32_t g, uint32_t b)
{
    // This has to come before the unsigned comparison below, where -1 would read as 0xFFFFFFFF and
    // be drawn opaque.
    if (int32_t(a) < 0)
        return; // an alpha just below zero counts as transparent
    // The channels are 16.16, so this means an alpha above 240.0, stored without blending. At 8.0
    // or below the pixel is left alone.
    if (a > 0xF00000) {
        switch (px.block) {
        case 0:
        case 1:
            *static_cast<uint32_t*>(px.address) =
                0xFF000000u | (Channel(r, 16) << 16) | (Channel(g, 16) << 8) | Channel(b, 16);
            break;
        case 2:
            *static_cast<uint16_t*>(px.address) =
                uint16_t(((r >> 8) & 0xF800) | ((g >> 13) & 0x07E0) | ((b >> 19) & 0x001F));
            break;
        default:
            *static_cast<uint16_t*>(px.address) =
                uint16_t(((r >> 9) & 0x7C00) | ((g >> 14) & 0x03E0) | ((b >> 19) & 0x001F));
        }
        return;
    }
    if (a <= 0x80000)
        return;
    uint32_t A = a >> 16;
    switch (px.block) {
    case 0: {
        // The channels keep different amounts of fraction: red all of it, green eight bits, blue
        // none. At A = 200 a value of 1.5 gives 1 for red and green but 0 for blue.
        uint32_t sr = ((r * A) >> 24) & 0xFF;
        uint32_t sg = (((g >> 8) * A) >> 16) & 0xFF;
        uint32_t sb = (((b >> 16) * A) >> 8) & 0xFF;
        B8888(static_cast<uint32_t*>(px.address), A, sr, sg, sb);
        break;
    }
    case 1: {
        uint32_t s = (((Channel(r, 16) * A) >> 8) << 16) | (((Channel(g, 16) * A) >> 8) << 8) |
                     ((Channel(b, 16) * A) >> 8);
        auto* p = static_cast<uint32_t*>(px.address);
        *p = B888(*p, s, A);
        break;
    }
    case 2: {
        // Red and blue are scaled in one multiplication. A is at most 240 here, so blue's product
        // reaches 255 * 240 = 61200 and can't carry into red's bits.
        uint32_t rb = ((((r & 0xFF0000) | (b >> 16)) * A) >> 8) & 0xFF00FF;
        uint32_t s = ((rb >> 8) & 0xF800) | ((((g & 0xFF0000) * A) >> 21) & 0x07E0) | ((rb >> 3) & 0x001F);
        auto* p = static_cast<uint16_t*>(px.address);
        *p = B565(*p, s, A);
        break;
    }
    default: {
        uint32_t rb = ((((r & 0xFF0000) | (b >> 16)) * A) >> 8) & 0xFF00FF;
        uint32_t s = ((rb >> 9) & 0x7C00) | ((((g & 0xFF0000) * A) >> 22) & 0x03E0) | ((rb >> 3) & 0x001F);
        auto* p = static_cast<uint16_t*>(px.address);
        *p = B555(*p, s, A);
    }
    }
}

void PlotTextured(Pixel px, const Flags& f, const Fw::FillerTexture& tex, const Fw::FillerTint& tint, uint32_t u,
                  uint32_t v, uint32_t a, uint32_t r, uint32_t g, uint32_t b)
{
    uint32_t S = f.bilinear ? Bilinear(tex, u, v) : Point(tex, u, v);
    // Without the blended flag the texel's own alpha is ignored and taken as 255.
    uint32_t alphaS = f.blended ? (S >> 24) : 255;
    if (f.blended && alphaS <= 8)
        return;
    uint32_t C, A;
    bool alwaysOpaque = false;
    // The texel goes through unscaled here. Passing it through a factor of 255 would darken 255 to
    // 254.
    if (!f.vertexColours && !f.tinted) {
        C = S & 0xFFFFFF;
        A = alphaS;
        alwaysOpaque = !f.blended;
    } else {
        uint32_t k[4];
        uint32_t T[4] = {uint32_t(tint.alpha), uint32_t(tint.red), uint32_t(tint.green), uint32_t(tint.blue)};
        uint32_t V[4] = {a, r, g, b};
        for (int c = 0; c < 4; ++c) {
            if (f.vertexColours && f.tinted)
                k[c] = (V[c] * T[c]) >> 24;
            else if (f.vertexColours)
                k[c] = V[c] >> 16;
            else
                k[c] = T[c];
        }
        C = Scale3(S, k[1], k[2], k[3]);
        // The filtered colour already contains the texel's alpha. Multiplying by k[0] as well
        // makes it match A, which holds both.
        if (f.bilinear)
            C = Scale3(C, k[0], k[0], k[0]);
        A = (alphaS * k[0]) >> 8;
    }
    // Only the untinted, uncoloured, unblended case is opaque regardless. Elsewhere A decides: an
    // unblended texture with a tint alpha of 128 has A = 255 * 128 >> 8 = 127 and is blended.
    if (alwaysOpaque || A >= 240) {
        StoreOpaque(px, C);
        return;
    }
    // Point-sampled colours haven't met alpha yet and are scaled here; scaling bilinear ones again
    // would darken them twice.
    uint32_t src = f.bilinear ? C : Scale3(C, A, A, A);
    switch (px.block) {
    case 0:
        B8888(static_cast<uint32_t*>(px.address), A, Channel(src, 16), Channel(src, 8), Channel(src, 0));
        break;
    case 1: {
        auto* p = static_cast<uint32_t*>(px.address);
        *p = B888(*p, src, A);
        break;
    }
    case 2: {
        auto* p = static_cast<uint16_t*>(px.address);
        *p = B565(*p, P565(src), A);
        break;
    }
    default: {
        auto* p = static_cast<uint16_t*>(px.address);
        *p = B555(*p, P555(src), A);
    }
    }
}

} // namespace

// Sorts the vertices by y and walks the long edge from top to bottom against the two short ones.
// Colours and texture coordinates are tracked along the long edge only, and one gradient per
// quantity carries them across the row. input is copied, so the tint isn't written back to the
// caller's vertices.
void FillTriangle(int index, const Fw::FillerVertex* input, void* destination, int32_t pitch,
                  const Fw::FillerTexture& texture, const Fw::FillerTint& tint, const Fw::FillerClip& clip)
{
    Flags f = Decode(index);
    if (!f.textured && !f.vertexColours)
        return;
    Fw::FillerVertex vtx[3] = {input[0], input[1], input[2]};
    // Untextured pixels take their tint here, once per vertex, because PlotUntextured knows
    // nothing of it. Textured ones are tinted per pixel.
    if (!f.textured && f.tinted) {
        for (auto& x : vtx) {
            x.a = int32_t((uint32_t(x.a) * uint32_t(tint.alpha)) >> 8);
            x.r = int32_t((uint32_t(x.r) * uint32_t(tint.red)) >> 8);
            x.g = int32_t((uint32_t(x.g) * uint32_t(tint.green)) >> 8);
            x.b = int32_t((uint32_t(x.b) * uint32_t(tint.blue)) >> 8);
        }
    }
    // Quantities: a, r, g, b, u, v.
    auto get = [](const Fw::FillerVertex& x, int q) {
        const int32_t values[6] = {x.a, x.r, x.g, x.b, x.u, x.v};
        return values[q];
    };

    const Fw::FillerVertex* T = &vtx[0];
    const Fw::FillerVertex* M = &vtx[1];
    const Fw::FillerVertex* B = &vtx[2];
    // Three compare-and-swap steps leave T, M and B in rising y; equal heights stay as they are.
    if (T->y > M->y)
        std::swap(T, M);
    if (M->y > B->y)
        std::swap(M, B);
    if (T->y > M->y)
        std::swap(T, M);
    // Rounds up to the first whole row at or below the vertex. Rows run from F up to but not
    // including E, so 2.5 to 5.0 covers rows 3 and 4, and triangles meeting at a row don't both
    // draw it.
    int32_t F = (T->y + 0xFFFF) >> 16;
    int32_t E = (B->y + 0xFFFF) >> 16;
    int32_t Mr = (M->y + 0xFFFF) >> 16;
    // No row is crossed. Returning here also guarantees that dyL is above zero for the divisions
    // that follow.
    if (F == E)
        return;
    int32_t dyL = B->y - T->y;
    int32_t sxL = S(B->x - T->x, dyL);
    int32_t scL[6];
    for (int q = 0; q < 6; ++q)
        scL[q] = S(get(*B, q) - get(*T, q), dyL);
    // The long edge's x at the height of M. If it equals M's own x the triangle has no width, and
    // w below would be a zero divisor.
    int32_t xM = T->x + Q(sxL, M->y - T->y);
    if (xM == M->x)
        return;
    bool longLeft = xM < M->x;
    // The distance from T down to the first whole row. Edge and quantities are moved by it so that
    // they hold their values on the row itself.
    int32_t pT = (F << 16) - T->y;
    int32_t xL = T->x + Q(sxL, pT);
    int32_t cL[6];
    for (int q = 0; q < 6; ++q)
        cL[q] = get(*T, q) + Q(scL[q], pT);
    int32_t w = M->x - xM;
    int32_t gc[6];
    for (int q = 0; q < 6; ++q) {
        // The difference between M and the long edge at the same height, divided by w, is the
        // change per pixel: 30 against 10 over 10 pixels gives 2. When the long edge is on the
        // right, w is negative and the gradient still refers to a step to the right.
        int64_t D = int64_t(get(*M, q)) - int64_t(get(*T, q)) - ((int64_t(scL[q]) * int64_t(M->y - T->y)) >> 16);
        gc[q] = Low32(int64_t(uint64_t(D) * uint64_t(R(w))) >> 32);
    }
    int P = f.block <= 1 ? 4 : 2;
    // The pitch comes in bytes and is turned into whole pixels: 64 bytes are 16 pixels in blocks 0
    // and 1, and 32 in the others.
    int64_t pixelPitch = int64_t(uint32_t(pitch)) / P;

    int32_t xS = 0, sxS = 0;
    // Draws one row, then moves both edges and the long edge's quantities to the next. It must run
    // once for each row in order, as it keeps its position in the captured variables.
    auto runRow = [&](int32_t y) {
        int32_t xl = longLeft ? xL : xS;
        int32_t xr = longLeft ? xS : xL;
        // Both ends round up and the right one is excluded: from 2.25 to 5.0 the columns are 3 and
        // 4. A right end at or before the left one gives no pixels.
        int32_t start = int32_t((uint32_t(xl) + 0xFFFF) & 0xFFFF0000u);
        int32_t end = int32_t((uint32_t(xr) + 0xFFFF) & 0xFFFF0000u);
        int32_t count = (end - start) >> 16;
        int32_t column = start >> 16;
        // The offset from the long edge to the first pixel, negative when that edge is on the
        // right.
        int32_t N = start - xL;
        int32_t c[6];
        for (int q = 0; q < 6; ++q)
            c[q] = cL[q] + Q(gc[q], N);
        for (int32_t i = 0; i < count; ++i) {
            int32_t x = column + i;
            if (x >= clip.x0 && x <= clip.x1 && y >= clip.y0 && y <= clip.y1) {
                Pixel px{static_cast<unsigned char*>(destination) + (int64_t(y) * pixelPitch + x) * P, f.block};
                int32_t u = c[4], v = c[5];
                if (f.textured)
                    PlotTextured(px, f, texture, tint, uint32_t(u), uint32_t(v), uint32_t(c[0]), uint32_t(c[1]),
                                 uint32_t(c[2]), uint32_t(c[3]));
                else
                    PlotUntextured(px, uint32_t(c[0]), uint32_t(c[1]), uint32_t(c[2]), uint32_t(c[3]));
            }
            // Also runs for pixels outside the clip, so that those inside get the values that
            // belong to their column.
            for (int q = 0; q < 6; ++q)
                c[q] += gc[q];
        }
        xL += sxL;
        xS += sxS;
        for (int q = 0; q < 6; ++q)
            cL[q] += scL[q];
    };

    // Rows exist above M only if M lies below T, so the short edge's height isn't zero. A flat top
    // goes straight to the lower part.
    if (Mr - F != 0) {
        sxS = S(M->x - T->x, M->y - T->y);
        xS = T->x + Q(sxS, pT);
        for (int32_t y = F; y < Mr; ++y)
            runRow(y);
    }
    if (E - Mr == 0)
        return;
    // Only the short edge starts afresh from M. The long edge carries on from where the upper rows
    // left it.
    sxS = S(B->x - M->x, B->y - M->y);
    int32_t pM = (Mr << 16) - M->y;
    xS = M->x + Q(sxS, pM);
    for (int32_t y = Mr; y < E; ++y)
        runRow(y);
}

namespace {

// The point where the edge P-Qv meets the line at c. ClipAgainst passes the outside vertex as P
// whichever way the edge runs, so rounding is the same for both directions. One end lies strictly
// outside and the other doesn't, so the divisor isn't zero.
Fw::TexturedVertex Cross(const Fw::TexturedVertex& P, const Fw::TexturedVertex& Qv, float c, bool onX)
{
    float pk = onX ? P.x : P.y;
    float qk = onX ? Qv.x : Qv.y;
    float t = (c - pk) / (qk - pk);
    Fw::TexturedVertex r;
    r.x = (Qv.x - P.x) * t + P.x;
    r.y = (Qv.y - P.y) * t + P.y;
    r.u = (Qv.u - P.u) * t + P.u;
    r.v = (Qv.v - P.v) * t + P.v;
    r.color = 0;
    for (int shift = 24; shift >= 0; shift -= 8) {
        int pc = int((P.color >> shift) & 0xFF);
        int qc = int((Qv.color >> shift) & 0xFF);
        // Truncates: halfway from 0 to 255 gives 127.
        int value = int(float(qc - pc) * t + float(pc));
        r.color |= uint32_t(value & 0xFF) << shift;
    }
    return r;
}

std::vector<Fw::TexturedVertex> ClipAgainst(const std::vector<Fw::TexturedVertex>& in, float c, bool onX, bool max)
{
    auto outside = [&](const Fw::TexturedVertex& v) {
        float k = onX ? v.x : v.y;
        // Strict comparisons make a vertex on the edge count as inside, so it keeps its exact
        // values.
        return max ? k > c : k < c;
    };
    std::vector<Fw::TexturedVertex> out;
    for (size_t i = 0; i < in.size(); ++i) {
        const auto& cur = in[i];
        const auto& next = in[(i + 1) % in.size()];
        // Each vertex is judged together with its successor. An edge going out adds its start and
        // the crossing, one coming in only the crossing, so a triangle with one vertex outside
        // becomes a quad.
        if (!outside(cur) && !outside(next)) {
            out.push_back(cur);
        } else if (outside(cur) && !outside(next)) {
            out.push_back(Cross(cur, next, c, onX));
        } else if (!outside(cur) && outside(next)) {
            out.push_back(cur);
            out.push_back(Cross(next, cur, c, onX));
        }
    }
    return out;
}

} // namespace

void DrawStrip(const Fw::Rect& clipRect, const Fw::Color& colour, const Fw::TexturedVertex* v, int32_t count,
               const Texture* texture, void* destination, int32_t pitch, int32_t format, bool bilinear,
               bool vertexColours)
{
    // The clip's far edges are inclusive, so x = 2 with width 10 ends at 11.
    Fw::FillerClip clip{clipRect.x, clipRect.y, clipRect.x + clipRect.width - 1, clipRect.y + clipRect.height - 1};
    float xmin = float(clip.x0), ymin = float(clip.y0), xmax = float(clip.x1), ymax = float(clip.y1);
    Fw::FillerTint tint{colour.alpha, colour.red, colour.green, colour.blue};
    bool tinted = colour.red != 255 || colour.green != 255 || colour.blue != 255 || colour.alpha != 255;
    bool textured = texture != nullptr;
    // Bilinear filtering forces blending, as neighbours past the end of the texture are read as
    // transparent.
    bool blended = textured && (texture->hasPartialAlpha || texture->hasTransparent || bilinear);
    if (count < 3)
        return;
    int index = 16 * textured + 8 * blended + 4 * vertexColours + 2 * tinted + bilinear;
    if (format == 0x888)
        index += 0x20;
    else if (format == 0x565)
        index += 0x40;
    else if (format == 0x555)
        index += 0x60;
    else if (format != 0x8888)
        return;
    Fw::FillerTexture tex;
    if (textured) {
        tex.pixels = texture->pixels;
        tex.width = texture->width;
        tex.texelCount = texture->width * texture->height;
    }
    for (int32_t k = 0; k <= count - 3; ++k) {
        std::vector<Fw::TexturedVertex> poly;
        // Odd triangles swap their last two vertices to keep the same winding along the strip.
        if (k % 2 == 0)
            poly = {v[k], v[k + 1], v[k + 2]};
        else
            poly = {v[k], v[k + 2], v[k + 1]};
        // The order of the four cuts decides which vertex comes first, and so how the polygon is
        // divided into a fan.
        poly = ClipAgainst(poly, xmin, true, false);
        if (poly.size() >= 3)
            poly = ClipAgainst(poly, xmax, true, true);
        if (poly.size() >= 3)
            poly = ClipAgainst(poly, ymin, false, false);
        if (poly.size() >= 3)
            poly = ClipAgainst(poly, ymax, false, true);
        if (poly.size() < 3)
            continue;
        std::vector<Fw::FillerVertex> fv;
        for (const auto& p : poly) {
            Fw::FillerVertex x;
            // Conversion follows clipping, since coordinates far outside the clip may not fit
            // 16.16.
            x.x = int32_t(p.x * 65536.0f);
            x.y = int32_t(p.y * 65536.0f);
            if (textured) {
                float pu = p.u * float(texture->width);
                float pv = p.v * float(texture->height);
                x.u = int32_t(pu * 65536.0f);
                x.v = int32_t(pv * 65536.0f);
            }
            if (vertexColours) {
                x.a = int32_t(((p.color >> 24) & 0xFF) << 16);
                x.r = int32_t(((p.color >> 16) & 0xFF) << 16);
                x.g = int32_t(((p.color >> 8) & 0xFF) << 16);
                x.b = int32_t((p.color & 0xFF) << 16);
            }
            fv.push_back(x);
        }
        // All triangles share vertex 0, so n vertices give n - 2 of them: five give (0, 1, 2), (0,
        // 2, 3) and (0, 3, 4).
        for (size_t i = 1; i + 1 < fv.size(); ++i) {
            Fw::FillerVertex tri[3] = {fv[0], fv[i], fv[i + 1]};
            FillTriangle(index, tri, destination, pitch, tex, tint, clip);
        }
    }
}

} // namespace naive
