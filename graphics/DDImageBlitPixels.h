#pragma once
// Per-pixel formulas of the display image's software blits. Every blit loop is one template
// over the destination pixel type and one of these small formula records, so that the inner
// loop holds no format or mode test. All arithmetic is unsigned 32-bit and wraps.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "graphics/Color.h"
#include "graphics/DisplayChannels.h"

namespace Fw::blitpx {

inline uint32_t A(uint32_t v) { return v >> 24; }

// The 5-6-5 and 5-5-5 layouts in their spread form: green moved to the upper half so that
// one multiply scales all three channels.
struct L565 {
    static constexpr uint32_t K = 0x07E0F81F;
    static uint32_t S(uint32_t d) { return (d | d << 16) & K; }
    static uint32_t Q(uint32_t q) { return ((q << 16) | (q & 0xF81F)) & K; }
    static uint32_t E(uint32_t p) { return ((p & 0xFC00) << 11) | ((p >> 3) & 0x1F) | ((p >> 8) & 0xF800); }
};
struct L555 {
    static constexpr uint32_t K = 0x03E07C1F;
    static uint32_t S(uint32_t d) { return (d | d << 16) & K; }
    static uint32_t Q(uint32_t q) { return ((q << 16) | (q & 0x7C1F)) & K; }
    static uint32_t E(uint32_t p) { return ((p & 0xF800) << 10) | ((p >> 3) & 0x1F) | ((p >> 9) & 0x7C00); }
};
inline uint32_t Fold(uint32_t x) { return (x | x >> 16) & 0xFFFF; }

// Destination masks, shifts, bit counts and saturation tables of one surface.
struct Format {
    uint32_t m[3] = {};
    int s[3] = {};
    int b[3] = {};
    const int* t[3] = {};
    uint32_t tmax[3] = {};  // last valid table index

    Format(const DisplayChannels& d, uint32_t rm, uint32_t gm, uint32_t bm)
    {
        m[0] = rm;
        m[1] = gm;
        m[2] = bm;
        s[0] = d.redShift;
        s[1] = d.greenShift;
        s[2] = d.blueShift;
        b[0] = d.redBits;
        b[1] = d.greenBits;
        b[2] = d.blueBits;
        const std::vector<int>* tables[3] = {&d.redSaturation, &d.greenSaturation, &d.blueSaturation};
        static const int zero = 0;
        for (int i = 0; i < 3; i++) {
            t[i] = tables[i]->empty() ? &zero : tables[i]->data();
            tmax[i] = tables[i]->empty() ? 0 : uint32_t(tables[i]->size() - 1);
        }
    }
    // A table index past the end (a surface whose masks disagree with the display's channel
    // data) is held at the last entry instead of reading beyond the table.
    uint32_t Sat(int c, uint32_t i) const { return uint32_t(t[c][std::min(i, tmax[c])]); }
};

// Colour factors of a call: kC = component * alpha / 255.
struct Tint {
    uint32_t r, g, b, a, k[3];
    explicit Tint(const Color& c)
        : r(uint32_t(c.red)), g(uint32_t(c.green)), b(uint32_t(c.blue)), a(uint32_t(c.alpha)),
          k{r * a / 255, g * a / 255, b * a / 255}
    {
    }
    bool Grey() const { return k[0] == k[1] && k[1] == k[2]; }
};

// Run kinds of the run-length walk.
enum Kind { Skip = 0, Whole = 1, Each = 2 };

// ---- display-format words, white: copy, skip or fade the destination and add ----

template <class L>
struct WhitePacked {
    int Classify(uint32_t q) const { return A(q) == 255 ? Whole : A(q) == 0 ? Skip : Each; }
    uint32_t Opaque(uint32_t, uint32_t q) const { return q; }
    uint32_t Blend(uint32_t d, uint32_t q) const
    {
        const uint32_t r = (L::S(d) * ((256 - A(q)) >> 3)) >> 5 & L::K;
        return Fold(r) + q;
    }
};

struct WhiteMask16 {
    uint32_t m[3];
    int Classify(uint32_t q) const { return A(q) == 255 ? Whole : A(q) == 0 ? Skip : Each; }
    uint32_t Opaque(uint32_t, uint32_t q) const { return q; }
    uint32_t Blend(uint32_t d, uint32_t q) const
    {
        const uint32_t f = 256 - A(q);
        return (((d & m[0]) * f) >> 8 & m[0]) + (((d & m[1]) * f) >> 8 & m[1]) + (((d & m[2]) * f) >> 8 & m[2]) + q;
    }
};

struct White32 {
    int Classify(uint32_t q) const { return A(q) == 255 ? Whole : A(q) == 0 ? Skip : Each; }
    uint32_t Opaque(uint32_t, uint32_t q) const { return q; }
    uint32_t Blend(uint32_t d, uint32_t q) const
    {
        const uint32_t f = 256 - A(q);
        return ((d & 0x00FF00FF) * f >> 8 & 0x00FF00FF) + ((d & 0x0000FF00) * f >> 8 & 0x0000FF00) + q;
    }
};

// ---- display-format words, colourised ----

template <class L>
struct GreyPacked {
    uint32_t k, a;
    int Classify(uint32_t q) const { return A(q) == 0 ? Skip : (A(q) == 255 && a == 255) ? Whole : Each; }
    uint32_t Opaque(uint32_t, uint32_t q) const { return Fold((L::Q(q) * (k >> 3)) >> 5 & L::K); }
    uint32_t Blend(uint32_t d, uint32_t q) const
    {
        const uint32_t f = 256 - A(q) * a / 255;
        return Fold((L::Q(q) * (k >> 3) + L::S(d) * (f >> 3)) >> 5 & L::K);
    }
};

struct Grey32 {
    uint32_t k, a;
    int Classify(uint32_t q) const { return A(q) == 0 ? Skip : (A(q) == 255 && a == 255) ? Whole : Each; }
    uint32_t Opaque(uint32_t, uint32_t q) const
    {
        return ((q & 0x00FF00FF) * k >> 8 & 0x00FF00FF) | ((q & 0x0000FF00) * k >> 8 & 0x0000FF00);
    }
    uint32_t Blend(uint32_t d, uint32_t q) const
    {
        const uint32_t f = 256 - A(q) * a / 255;
        return (((d & 0x00FF00FF) * f + (q & 0x00FF00FF) * k) >> 8 & 0x00FF00FF) |
               (((d & 0x0000FF00) * f + (q & 0x0000FF00) * k) >> 8 & 0x0000FF00);
    }
};

struct ColourMask {
    uint32_t m[3], k[3], a;
    int Classify(uint32_t q) const { return A(q) == 0 ? Skip : (A(q) == 255 && a == 255) ? Whole : Each; }
    uint32_t Opaque(uint32_t, uint32_t q) const
    {
        return (((q & m[0]) * k[0] >> 8) & m[0]) + (((q & m[1]) * k[1] >> 8) & m[1]) +
               (((q & m[2]) * k[2] >> 8) & m[2]);
    }
    uint32_t Blend(uint32_t d, uint32_t q) const
    {
        const uint32_t f = 256 - A(q) * a / 255;
        uint32_t v = 0;
        for (int c = 0; c < 3; c++)
            v += (((d & m[c]) * f + (q & m[c]) * k[c]) >> 8) & m[c];
        return v;
    }
};

// ---- additive, saturating through the display's tables ----

struct AddWhite {
    const Format* fmt;
    int Classify(uint32_t q) const { return (q & 0x00FFFFFF) == 0 ? Skip : Each; }
    uint32_t Opaque(uint32_t d, uint32_t q) const { return Blend(d, q); }
    uint32_t Blend(uint32_t d, uint32_t q) const
    {
        const Format& f = *fmt;
        uint32_t v = 0;
        for (int c = 0; c < 3; c++)
            v |= f.Sat(c, ((d & f.m[c]) + (q & f.m[c])) >> f.s[c]) << f.s[c];
        return v;
    }
};

// White additive on 8-8-8: the saturation table is min(i, 255), so the three byte sums saturate
// in two lanes each without a lookup.
struct AddWhite888 {
    int Classify(uint32_t q) const { return (q & 0x00FFFFFF) == 0 ? Skip : Each; }
    uint32_t Opaque(uint32_t d, uint32_t q) const { return Blend(d, q); }
    uint32_t Blend(uint32_t d, uint32_t q) const
    {
        uint32_t rb = (d & 0x00FF00FF) + (q & 0x00FF00FF);
        uint32_t g = (d & 0x0000FF00) + (q & 0x0000FF00);
        const uint32_t orb = rb & 0x01000100, og = g & 0x00010000;
        rb = (rb | (orb - (orb >> 8))) & 0x00FF00FF;
        g = (g | (og - (og >> 8))) & 0x0000FF00;
        return rb | g;
    }
};

struct AddColour {
    const Format* fmt;
    uint32_t k[3];
    int Classify(uint32_t q) const { return (q & 0x00FFFFFF) == 0 ? Skip : Each; }
    uint32_t Opaque(uint32_t d, uint32_t q) const { return Blend(d, q); }
    uint32_t Blend(uint32_t d, uint32_t q) const
    {
        const Format& f = *fmt;
        uint32_t v = 0;
        for (int c = 0; c < 3; c++)
            v |= f.Sat(c, ((d & f.m[c]) >> f.s[c]) + ((((q & f.m[c]) >> f.s[c]) * k[c]) >> 8)) << f.s[c];
        return v;
    }
};

// ---- straight colour of the palette-drawing case ----

template <class L>
struct StraightPacked {
    uint32_t Blend(uint32_t d, uint32_t p) const
    {
        const uint32_t s = L::S(d);
        return Fold((s + (((L::E(p) - s) * (p >> 27)) >> 5)) & L::K);
    }
};

struct StraightMask16 {
    uint32_t m[3];
    uint32_t Blend(uint32_t d, uint32_t p) const
    {
        const uint32_t a = A(p), ia = 256 - a;
        const uint32_t C[3] = {(p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF};
        uint32_t v = 0;
        for (int c = 0; c < 3; c++)
            v += ((d & m[c]) * ia + ((C[c] * a * m[c]) >> 8) + (m[c] >> 1)) >> 8 & m[c];
        return v;
    }
};

struct Straight32 {
    uint32_t Blend(uint32_t d, uint32_t p) const
    {
        const uint32_t a = A(p);
        const uint32_t rb = ((d & 0x00FF00FF) + ((((p & 0x00FF00FF) - (d & 0x00FF00FF)) * a) >> 8)) & 0x00FF00FF;
        const uint32_t g = ((d & 0x0000FF00) + ((((p & 0x0000FF00) - (d & 0x0000FF00)) * a) >> 8)) & 0x0000FF00;
        return rb | g;
    }
};

struct StraightMask32 {
    uint32_t m[3];
    uint32_t Blend(uint32_t d, uint32_t p) const
    {
        const uint32_t a = A(p), ia = 256 - a;
        const uint32_t C[3] = {(p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF};
        uint32_t v = 0;
        for (int c = 0; c < 3; c++)
            v += ((d & m[c]) * ia + ((C[c] * a) >> 8) * m[c] + (m[c] >> 1)) >> 8 & m[c];
        return v;
    }
};

// ---- nearest-neighbour stretch ----

struct NearestWhite {
    uint32_t m[3];
    uint32_t Pixel(uint32_t d, uint32_t q) const
    {
        if (q <= 0x00FFFFFF)
            return d;
        const uint32_t f = 256 - A(q);
        return (((d & m[0]) * f) >> 8 & m[0]) + (((d & m[1]) * f) >> 8 & m[1]) + (((d & m[2]) * f) >> 8 & m[2]) + q;
    }
};

struct NearestColour {
    uint32_t m[3], k[3], a;
    uint32_t Pixel(uint32_t d, uint32_t q) const
    {
        const uint32_t s = A(q) * a / 255;
        if (s == 0)
            return d;
        const uint32_t f = 256 - s;
        uint32_t v = 0;
        for (int c = 0; c < 3; c++)
            v += (((d & m[c]) * f + (q & m[c]) * k[c]) >> 8) & m[c];
        return v;
    }
};

template <class Add>
struct NearestAdd {
    Add add;
    uint32_t Pixel(uint32_t d, uint32_t q) const { return q == 0 ? d : add.Blend(d, q); }
};

} // namespace Fw::blitpx
