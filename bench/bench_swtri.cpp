// The software triangle rasteriser against pixman (transformed composites and
// pixman_composite_triangles) and Mesa's software OpenGL (OSMesa, llvmpipe on one thread),
// on the same workloads in one run; prints peer time / our time per workload at the end.
#include "graphics/swtri/SoftwareRasteriser.h"
#include "graphics/swtri/TriangleFillers.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#ifdef GV_HAVE_PIXMAN
#include <pixman.h>
#endif
#ifdef GV_HAVE_OSMESA
#include <GL/gl.h>
#include <GL/osmesa.h>
#endif

namespace {

// These two sizes set both the destination of the full-screen workloads and the texture that
// Screen() builds, so changing them alters the pixels written and the source memory read together.
constexpr int kScreenW = 1360;
constexpr int kScreenH = 768;
// A 256 x 256 sprite has a diagonal of about 362 pixels, so it fits in this square at any rotation
// and is never clipped.
constexpr int kSpriteDest = 512;
// Particles() generates this many triangles and Pixman_Triangles indexes them by the same count,
// so both must use this constant. The registered workload names spell out 500 as text and need
// changing along with it.
constexpr int kParticles = 500;

// ---------------------------------------------------------------------------------------------
// Shared scenes

struct Texture {
    int w = 0, h = 0;
    std::vector<uint32_t> texels; // straight ARGB
    // The same pixels with each colour channel multiplied by alpha, the form pixman composites.
    // The other two engines read the straight texels.
    std::vector<uint32_t> premultiplied;
};

// Fills both pixel copies in one pass from a red ramp across, a green ramp down and an XOR pattern
// in blue. Alpha is 255 everywhere unless alphaDisc asks for a soft-edged disc.
Texture MakeTexture(int w, int h, bool alphaDisc)
{
    Texture t;
    t.w = w;
    t.h = h;
    t.texels.resize(size_t(w) * h);
    t.premultiplied.resize(t.texels.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint32_t a = 255;
            if (alphaDisc) {
                // The half-pixel offset measures from texel centres, and r is scaled so that 1.0
                // lies at the middle of an edge; the corners lie beyond it and come out
                // transparent.
                const double dx = (x + 0.5) / w - 0.5, dy = (y + 0.5) / h - 0.5;
                const double r = std::sqrt(dx * dx + dy * dy) * 2.0;
                // Alpha stays at 255 up to r = 2/3 and then falls linearly to 0 at r = 1. For
                // example r = 0.8 gives 0.2 * 3 = 0.6, which rounds to 153. The disc therefore
                // holds opaque, partly transparent and fully transparent texels.
                a = r >= 1.0 ? 0u : uint32_t(std::lround(255.0 * std::min(1.0, (1.0 - r) * 3.0)));
            }
            // The divisor makes the last column reach exactly 255, and the max keeps a texture one
            // texel wide from dividing by zero.
            const uint32_t r = uint32_t(x * 255 / std::max(1, w - 1));
            const uint32_t g = uint32_t(y * 255 / std::max(1, h - 1));
            // The mask matters for the full-screen texture, where x exceeds 255 and the extra bits
            // would spill into green.
            const uint32_t b = uint32_t((x ^ y) & 0xFF);
            t.texels[size_t(y) * w + x] = (a << 24) | (r << 16) | (g << 8) | b;
            // Integer division rounds down, so a channel never exceeds its alpha: 200 at alpha 153
            // becomes 200 * 153 / 255 = 120.
            t.premultiplied[size_t(y) * w + x] = (a << 24) | ((r * a / 255) << 16) | ((g * a / 255) << 8) | (b * a / 255);
        }
    return t;
}

// Built on the first call and then shared. The benchmark lambdas call it while preparing
// arguments, so the building stays out of the timed loops.
const Texture& Sprite()
{
    static const Texture t = MakeTexture(256, 256, true);
    return t;
}
const Texture& Screen()
{
    static const Texture t = MakeTexture(kScreenW, kScreenH, false);
    return t;
}
const Texture& Particle()
{
    static const Texture t = MakeTexture(32, 32, true);
    return t;
}

// A source rectangle of w x h mapped by rotation `angle` and scale around the destination point
// (cx, cy): the four corners in strip order, and the inverse mapping for pixman.
struct Quad {
    // Top left, top right, bottom left, bottom right, so a strip yields the triangles 0-1-2 and
    // 1-2-3, which share the diagonal.
    Fw::TexturedVertex v[4];
    double inverse[2][3]; // destination pixel -> source texel
};

// Computes the forward mapping for the vertices and its inverse from the same parameters, so that
// the triangle engines and pixman draw the same picture. Scale must not be zero, because the
// inverse divides by it.
Quad MakeQuad(int w, int h, double angle, double scale, double cx, double cy)
{
    Quad q{};
    // Scale is folded into the sine and cosine, so each corner needs a single 2 x 2 multiplication
    // before the centre is added.
    const double c = std::cos(angle) * scale, s = std::sin(angle) * scale;
    const double corners[4][2] = {{-w * 0.5, -h * 0.5}, {w * 0.5, -h * 0.5}, {-w * 0.5, h * 0.5}, {w * 0.5, h * 0.5}};
    const float uv[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    for (int i = 0; i < 4; ++i) {
        q.v[i].x = float(c * corners[i][0] - s * corners[i][1] + cx);
        q.v[i].y = float(s * corners[i][0] + c * corners[i][1] + cy);
        q.v[i].u = uv[i][0];
        q.v[i].v = uv[i][1];
        q.v[i].color = 0xFFFFFFFF;
    }
    // Inverse: src = R^-1 (dst - centre) / scale + half size.
    const double ic = std::cos(angle) / scale, is = std::sin(angle) / scale;
    // The last column moves the destination centre onto the middle of the source. For the sprite
    // quad, (256, 256) maps to (128, 128), because the rotated terms cancel and only w / 2 and h /
    // 2 remain.
    q.inverse[0][0] = ic;
    q.inverse[0][1] = is;
    q.inverse[0][2] = -ic * cx - is * cy + w * 0.5;
    q.inverse[1][0] = -is;
    q.inverse[1][1] = ic;
    q.inverse[1][2] = is * cx - ic * cy + h * 0.5;
    return q;
}

struct ParticleSet {
    std::vector<Fw::TexturedVertex> v; // 3 per triangle
};

// The fixed seed gives every engine the same triangles on every run. Changing the order or number
// of random draws below changes the whole scene.
const ParticleSet& Particles()
{
    static const ParticleSet set = [] {
        ParticleSet p;
        std::mt19937 rng(42);
        // Centres keep 20 pixels from the border while the radius goes up to 36, so some triangles
        // can cross the screen edge and need clipping.
        std::uniform_real_distribution<float> px(20.0f, kScreenW - 20.0f), py(20.0f, kScreenH - 20.0f),
            size(12.0f, 36.0f), ang(0.0f, 6.2831853f);
        for (int i = 0; i < kParticles; ++i) {
            const float x = px(rng), y = py(rng), r = size(rng), a = ang(rng);
            // Alpha is fixed at 0xC0, so each particle blends with what lies below it; only the
            // colour bits are random.
            const uint32_t colour = 0xC0000000u | (rng() & 0xFFFFFF);
            for (int k = 0; k < 3; ++k) {
                Fw::TexturedVertex t;
                // The step is a third of a full turn, which puts the three corners of an
                // equilateral triangle on a circle of radius r.
                const float b = a + float(k) * 2.0943951f;
                t.x = x + r * std::cos(b);
                t.y = y + r * std::sin(b);
                // The texture coordinates use the same angle on a circle of radius 0.5 around the
                // texture's middle, so the corners touch the rim of the particle disc, where it
                // has faded out. Angle 0 gives (1, 0.5).
                t.u = 0.5f + 0.5f * std::cos(b);
                t.v = 0.5f + 0.5f * std::sin(b);
                t.color = colour;
                p.v.push_back(t);
            }
        }
        return p;
    }();
    return set;
}

// Makes a view that points into the texture's own texels, so the texture must outlive it. The
// alpha flags come from scanning the texels: the disc textures set both, the opaque screen texture
// sets neither.
Fw::SwTextureSource Source(const Texture& t)
{
    Fw::SwTextureSource s;
    s.pixels = t.texels.data();
    s.width = t.w;
    s.height = t.h;
    for (uint32_t texel : t.texels) {
        const uint32_t a = texel >> 24;
        s.hasTransparent = s.hasTransparent || a == 0;
        s.hasPartialAlpha = s.hasPartialAlpha || (a > 0 && a < 255);
    }
    return s;
}

// Fills an opaque destination with a repeatable scattered pattern in which each colour channel
// stays at or below 127. Index 0 gives 0xFF000000 and index 1 gives 0xFF377931.
std::vector<uint32_t> Backdrop(int w, int h)
{
    std::vector<uint32_t> d(size_t(w) * h);
    for (size_t i = 0; i < d.size(); ++i)
        d[i] = 0xFF000000u | uint32_t((i * 2654435761u) & 0x7F7F7F);
    return d;
}

// One tint for all engines; pixman needs it premultiplied as a mask, while the others take it as a
// straight vertex or draw colour.
const Fw::Color kTint(128, 200, 255, 200);

enum Filter { kPoint = 0, kBilinear = 1 };

// ---------------------------------------------------------------------------------------------
// Ours

void Ours_Quad(benchmark::State& state, const Texture& tex, const Quad& q, int dw, int dh, bool bilinear,
               const Fw::Color& colour)
{
    // The fillers, the backdrop and the alpha scan are all prepared ahead of the loop, so an
    // iteration times just the rasteriser call.
    Fw::InitTriangleFillers();
    // The destination is not refilled between iterations, since that would be timed too; each
    // round draws over the result of the one before.
    std::vector<uint32_t> dest = Backdrop(dw, dh);
    const Fw::SwTextureSource src = Source(tex);
    for (auto _ : state) {
        Fw::RasteriseTriangleStrip(Fw::Rect(0, 0, dw, dh), colour, q.v, 4, &src, dest.data(), dw * 4,
                                   Fw::kFormatARGB8888, bilinear, false);
        benchmark::DoNotOptimize(dest.data());
    }
    state.SetItemsProcessed(state.iterations());
}

// Draws each particle with its own three-vertex strip call, so the cost of setting up a call
// counts 500 times per iteration. The flat variant passes no texture.
void Ours_Particles(benchmark::State& state, bool textured)
{
    Fw::InitTriangleFillers();
    std::vector<uint32_t> dest = Backdrop(kScreenW, kScreenH);
    const Fw::SwTextureSource src = Source(Particle());
    const ParticleSet& p = Particles();
    for (auto _ : state) {
        for (size_t i = 0; i < p.v.size(); i += 3)
            Fw::RasteriseTriangleStrip(Fw::Rect(0, 0, kScreenW, kScreenH), Fw::Color::White, &p.v[i], 3,
                                       textured ? &src : nullptr, dest.data(), kScreenW * 4, Fw::kFormatARGB8888,
                                       textured, true);
        benchmark::DoNotOptimize(dest.data());
    }
}

// ---------------------------------------------------------------------------------------------
// pixman

#ifdef GV_HAVE_PIXMAN
struct PixmanImage {
    // Takes over the reference returned by a pixman create call and drops it on destruction.
    // Pixman does not copy the pixels behind a bits image, so the vector holding them must be
    // declared before the wrapper and so outlive it.
    pixman_image_t* image = nullptr;
    explicit PixmanImage(pixman_image_t* i) : image(i) {}
    ~PixmanImage()
    {
        if (image)
            pixman_image_unref(image);
    }
};

// Pixman walks destination pixels and maps each back into the source, so this uses the quad's
// inverse matrix; the vertices serve only to find the box to composite.
void Pixman_Quad(benchmark::State& state, const Texture& tex, const Quad& q, int dw, int dh, bool bilinear,
                 bool tinted, pixman_op_t op)
{
    std::vector<uint32_t> dest = Backdrop(dw, dh);
    // A private copy, because pixman takes a non-const pixel pointer and the shared texture is
    // const.
    std::vector<uint32_t> texels = tex.premultiplied;
    PixmanImage src(pixman_image_create_bits(PIXMAN_a8r8g8b8, tex.w, tex.h, texels.data(), tex.w * 4));
    PixmanImage dst(pixman_image_create_bits(PIXMAN_a8r8g8b8, dw, dh, dest.data(), dw * 4));
    pixman_transform_t t;
    pixman_transform_init_identity(&t);
    // Only the upper two rows are replaced. The third keeps its identity values, which makes the
    // transform affine.
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c)
            t.matrix[r][c] = pixman_double_to_fixed(q.inverse[r][c]);
    pixman_image_set_transform(src.image, &t);
    pixman_image_set_filter(src.image, bilinear ? PIXMAN_FILTER_BILINEAR : PIXMAN_FILTER_NEAREST, nullptr, 0);
    // Samples outside the source read as transparent, so with the OVER operator the corners of the
    // box outside the rotated quad leave the destination alone.
    pixman_image_set_repeat(src.image, PIXMAN_REPEAT_NONE);
    std::unique_ptr<PixmanImage> mask;
    if (tinted) {
        // Multiplying by 257 widens 8 bits to 16 exactly: 255 becomes 65535.
        const uint16_t a = uint16_t(kTint.alpha * 257);
        // The colour is premultiplied and widened in one step. A channel of 128 at alpha 200 gives
        // 128 * 200 * 257 / 255 = 25800.
        const pixman_color_t colour{uint16_t(kTint.red * kTint.alpha * 257 / 255),
                                    uint16_t(kTint.green * kTint.alpha * 257 / 255),
                                    uint16_t(kTint.blue * kTint.alpha * 257 / 255), a};
        mask = std::make_unique<PixmanImage>(pixman_image_create_solid_fill(&colour));
        // Makes the mask multiply each channel separately; without it pixman would apply the
        // mask's alpha alone and lose the tint colour.
        pixman_image_set_component_alpha(mask->image, 1);
    }
    // The destination box the quad covers.
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (const auto& v : q.v) {
        x0 = std::min(x0, v.x);
        y0 = std::min(y0, v.y);
        x1 = std::max(x1, v.x);
        y1 = std::max(y1, v.y);
    }
    // Bounds are rounded outwards, then clipped to the destination. The sprite quad spans about
    // 81.15 to 430.85 on each axis, so the box starts at 81 and is 431 - 81 = 350 wide.
    const int bx = std::max(0, int(std::floor(x0))), by = std::max(0, int(std::floor(y0)));
    const int bw = std::min(dw, int(std::ceil(x1))) - bx, bh = std::min(dh, int(std::ceil(y1))) - by;
    for (auto _ : state) {
        // The source origin repeats the destination origin because the transform expects
        // destination coordinates; passing 0, 0 would shift the picture by the box offset.
        pixman_image_composite32(op, src.image, mask ? mask->image : nullptr, dst.image, bx, by, 0, 0, bx, by, bw, bh);
        benchmark::DoNotOptimize(dest.data());
    }
}

// Uses a single solid colour for every triangle, unlike the other engines, which take each
// particle's own colour. It is premultiplied, so no channel exceeds the alpha, which corresponds
// to the particles' 0xC0.
void Pixman_Triangles(benchmark::State& state)
{
    std::vector<uint32_t> dest = Backdrop(kScreenW, kScreenH);
    PixmanImage dst(pixman_image_create_bits(PIXMAN_a8r8g8b8, kScreenW, kScreenH, dest.data(), kScreenW * 4));
    const pixman_color_t colour{0x6000, 0x9000, 0xC000, 0xC0C0};
    PixmanImage src(pixman_image_create_solid_fill(&colour));
    const ParticleSet& p = Particles();
    std::vector<pixman_triangle_t> tris(kParticles);
    for (int i = 0; i < kParticles; ++i) {
        // The corners are separate members, so this pointer array lets the inner loop reach them
        // by index. The conversion to fixed point is done before timing starts.
        pixman_point_fixed_t* pts[3] = {&tris[size_t(i)].p1, &tris[size_t(i)].p2, &tris[size_t(i)].p3};
        for (int k = 0; k < 3; ++k) {
            pts[k]->x = pixman_double_to_fixed(p.v[size_t(i) * 3 + size_t(k)].x);
            pts[k]->y = pixman_double_to_fixed(p.v[size_t(i) * 3 + size_t(k)].y);
        }
    }
    for (auto _ : state) {
        // One call per triangle, as the game draws them; a single call would merge overlaps.
        for (int i = 0; i < kParticles; ++i)
            pixman_composite_triangles(PIXMAN_OP_OVER, src.image, dst.image, PIXMAN_a8, 0, 0, 0, 0, 1,
                                       &tris[size_t(i)]);
        benchmark::DoNotOptimize(dest.data());
    }
}
#endif

// ---------------------------------------------------------------------------------------------
// OSMesa (llvmpipe)

#ifdef GV_HAVE_OSMESA
struct Gl {
    OSMesaContext ctx = nullptr;
    // OSMesa renders straight into this memory, so it belongs to the shared object and must not be
    // reallocated while the context is still drawing to it.
    std::vector<uint32_t> buffer;
    int w = 0, h = 0;

    static Gl& Get()
    {
        static Gl gl;
        return gl;
    }
    // Prepares the one shared context for a benchmark with a fresh backdrop and a matching
    // projection. It returns false when no context can be made or bound, and the callers then skip
    // their run.
    bool Bind(int width, int height)
    {
        // Created once and reused by later benchmarks. BGRA byte order matches the ARGB words of
        // the other engines on a little-endian machine, and no depth, stencil or accumulation
        // buffer is requested.
        if (!ctx)
            ctx = OSMesaCreateContextExt(OSMESA_BGRA, 0, 0, 0, nullptr);
        if (!ctx)
            return false;
        w = width;
        h = height;
        // The assignment can move the pixels to a new address, so it has to come before
        // OSMesaMakeCurrent hands that address to the context.
        buffer = Backdrop(width, height);
        if (!OSMesaMakeCurrent(ctx, buffer.data(), GL_UNSIGNED_BYTE, width, height))
            return false;
        glViewport(0, 0, width, height);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        // Swapping bottom and top puts the origin at the top left with y growing downwards, so the
        // shared vertices can be used unchanged as pixel positions.
        glOrtho(0, width, height, 0, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glDisable(GL_DEPTH_TEST);
        return true;
    }
    // Needs a successful Bind first, as it works on the current context. It leaves the texture
    // bound and texturing enabled, and the caller deletes the returned name.
    GLuint Upload(const Texture& t, bool bilinear)
    {
        GLuint id = 0;
        glGenTextures(1, &id);
        glBindTexture(GL_TEXTURE_2D, id);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t.w, t.h, 0, GL_BGRA, GL_UNSIGNED_BYTE, t.texels.data());
        const GLint f = bilinear ? GL_LINEAR : GL_NEAREST;
        // The default minifying filter expects mipmaps. Only level 0 is uploaded, so without this
        // setting the texture would be incomplete.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, f);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, f);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        glEnable(GL_TEXTURE_2D);
        return id;
    }
};

// Sets the state explicitly in both directions, because the context is shared and would otherwise
// keep the previous benchmark's blending.
void SetBlend(bool blend)
{
    if (blend) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    } else {
        glDisable(GL_BLEND);
    }
}

void OSMesa_Quad(benchmark::State& state, const Texture& tex, const Quad& q, int dw, int dh, bool bilinear,
                 bool blend, const Fw::Color& colour)
{
    Gl& gl = Gl::Get();
    if (!gl.Bind(dw, dh)) {
        state.SkipWithError("no OSMesa context");
        return;
    }
    GLuint id = gl.Upload(tex, bilinear);
    SetBlend(blend);
    for (auto _ : state) {
        glColor4ub(GLubyte(colour.red), GLubyte(colour.green), GLubyte(colour.blue), GLubyte(colour.alpha));
        glBegin(GL_TRIANGLE_STRIP);
        for (const auto& v : q.v) {
            glTexCoord2f(v.u, v.v);
            glVertex2f(v.x, v.y);
        }
        glEnd();
        // Waits until the pixels are really drawn; without it the loop could time little more than
        // queuing the commands.
        glFinish();
    }
    glDeleteTextures(1, &id);
}

void OSMesa_Particles(benchmark::State& state, bool textured)
{
    Gl& gl = Gl::Get();
    if (!gl.Bind(kScreenW, kScreenH)) {
        state.SkipWithError("no OSMesa context");
        return;
    }
    GLuint id = 0;
    if (textured)
        id = gl.Upload(Particle(), true);
    else
        glDisable(GL_TEXTURE_2D);
    SetBlend(true);
    const ParticleSet& p = Particles();
    std::vector<float> xy, uv;
    std::vector<uint8_t> rgba;
    // Splits the vertices into the separate arrays OpenGL reads and reorders the colour bytes from
    // ARGB to RGBA: 0xC0112233 becomes 11, 22, 33, C0.
    for (const auto& v : p.v) {
        xy.insert(xy.end(), {v.x, v.y});
        uv.insert(uv.end(), {v.u, v.v});
        rgba.insert(rgba.end(), {uint8_t(v.color >> 16), uint8_t(v.color >> 8), uint8_t(v.color), uint8_t(v.color >> 24)});
    }
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glVertexPointer(2, GL_FLOAT, 0, xy.data());
    glColorPointer(4, GL_UNSIGNED_BYTE, 0, rgba.data());
    if (textured) {
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(2, GL_FLOAT, 0, uv.data());
    }
    for (auto _ : state) {
        // One call covers all the triangles. OpenGL still blends them one after another in order,
        // so overlaps come out as with separate calls.
        glDrawArrays(GL_TRIANGLES, 0, GLsizei(p.v.size()));
        glFinish();
    }
    // The arrays are local and die on return, so the shared context must stop referring to them
    // before another benchmark draws.
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    if (id)
        glDeleteTextures(1, &id);
}
#endif

// ---------------------------------------------------------------------------------------------
// Registration: "<workload>/<engine>".

const Quad& SpriteQuad()
{
    // The angle is about 30 degrees, at the sprite's own size, centred in the square destination.
    static const Quad q = MakeQuad(256, 256, 0.5236, 1.0, kSpriteDest * 0.5, kSpriteDest * 0.5);
    return q;
}
const Quad& ScreenQuad()
{
    // About 3 degrees, enlarged by 1.15 so that the turned quad still covers every screen corner:
    // a corner lies at most about 699 by 419 from the centre along the quad's axes, within its
    // half size of 782 by 441.6. Pixman's plain copy therefore writes no transparent border.
    static const Quad q = MakeQuad(kScreenW, kScreenH, 0.0524, 1.15, kScreenW * 0.5, kScreenH * 0.5);
    return q;
}

void RegisterAll()
{
    // Textures and quads are held as functions, so they are built when a benchmark first runs and
    // not at registration.
    struct QuadCase {
        const char* name;
        const Texture& (*tex)();
        const Quad& (*quad)();
        int w, h;
        bool bilinear, tinted;
    };
    static const QuadCase cases[] = {
        {"sprite_rotated/point", Sprite, SpriteQuad, kSpriteDest, kSpriteDest, false, false},
        {"sprite_rotated/bilinear", Sprite, SpriteQuad, kSpriteDest, kSpriteDest, true, false},
        {"sprite_rotated/bilinear_tinted", Sprite, SpriteQuad, kSpriteDest, kSpriteDest, true, true},
        {"matrix_fullscreen/point", Screen, ScreenQuad, kScreenW, kScreenH, false, false},
        {"matrix_fullscreen/bilinear", Screen, ScreenQuad, kScreenW, kScreenH, true, false},
        {"matrix_fullscreen/bilinear_tinted", Screen, ScreenQuad, kScreenW, kScreenH, true, true},
    };
    for (const QuadCase& c : cases) {
        const Fw::Color colour = c.tinted ? kTint : Fw::Color::White;
        // The full-screen source is opaque: point sampling overwrites (a copy), anything else blends.
        const bool opaqueCopy = c.tex == Screen && !c.bilinear && !c.tinted;
        // The case is captured by value because the lambda runs after this loop has ended. The
        // "/swtri" ending is what main() looks for, and the peers must share the text before it to
        // be paired.
        benchmark::RegisterBenchmark((std::string(c.name) + "/swtri").c_str(), [c, colour](benchmark::State& s) {
            Ours_Quad(s, c.tex(), c.quad(), c.w, c.h, c.bilinear, colour);
        })->Unit(benchmark::kMicrosecond);
#ifdef GV_HAVE_PIXMAN
        benchmark::RegisterBenchmark((std::string(c.name) + "/pixman").c_str(), [c, opaqueCopy](benchmark::State& s) {
            Pixman_Quad(s, c.tex(), c.quad(), c.w, c.h, c.bilinear, c.tinted, opaqueCopy ? PIXMAN_OP_SRC : PIXMAN_OP_OVER);
        })->Unit(benchmark::kMicrosecond);
#endif
#ifdef GV_HAVE_OSMESA
        benchmark::RegisterBenchmark((std::string(c.name) + "/osmesa").c_str(),
                                     [c, colour, opaqueCopy](benchmark::State& s) {
                                         OSMesa_Quad(s, c.tex(), c.quad(), c.w, c.h, c.bilinear, !opaqueCopy, colour);
                                     })
            ->Unit(benchmark::kMicrosecond);
#endif
        (void)opaqueCopy;
    }
    benchmark::RegisterBenchmark("particles_500/textured_coloured/swtri", [](benchmark::State& s) { Ours_Particles(s, true); })
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("particles_500/flat/swtri", [](benchmark::State& s) { Ours_Particles(s, false); })
        ->Unit(benchmark::kMicrosecond);
#ifdef GV_HAVE_PIXMAN
    // Pixman has no textured particle entry, so the ratio table compares that workload with OSMesa
    // alone.
    benchmark::RegisterBenchmark("particles_500/flat/pixman", Pixman_Triangles)->Unit(benchmark::kMicrosecond);
#endif
#ifdef GV_HAVE_OSMESA
    benchmark::RegisterBenchmark("particles_500/textured_coloured/osmesa",
                                 [](benchmark::State& s) { OSMesa_Particles(s, true); })
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("particles_500/flat/osmesa", [](benchmark::State& s) { OSMesa_Particles(s, false); })
        ->Unit(benchmark::kMicrosecond);
#endif
}

// Console output as usual, plus each run's time kept for the ratio table.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}
    // Prints through the base class first, then stores per-iteration times. Failed runs and
    // aggregates such as means are left out, and a name reported again keeps its latest time.
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs)
            if (!r.error_occurred && r.run_type == Run::RT_Iteration)
                times[r.benchmark_name()] = r.GetAdjustedRealTime();
    }
    std::map<std::string, double> times;
};

} // namespace

int main(int argc, char** argv)
{
    // llvmpipe reads its thread count when the first context is made.
    setenv("LP_NUM_THREADS", "1", 1);
    benchmark::Initialize(&argc, argv);
    RegisterAll();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::printf("\npeer time / swtri time (above 1: swtri is faster)\n");
    for (const auto& [name, ours] : reporter.times) {
        const std::string suffix = "/swtri";
        // Only our own results start a table row; peer entries are looked up from them.
        if (name.size() < suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        const std::string workload = name.substr(0, name.size() - suffix.size());
        for (const char* peer : {"pixman", "osmesa"}) {
            auto it = reporter.times.find(workload + "/" + peer);
            // A peer that was not built, was filtered out or was skipped has no entry and gets no
            // line. A peer time of 300 against our 100 prints as 3.00x.
            if (it != reporter.times.end() && ours > 0)
                std::printf("  %-40s vs %-7s %6.2fx\n", workload.c_str(), peer, it->second / ours);
        }
    }
    benchmark::Shutdown();
    return 0;
}
