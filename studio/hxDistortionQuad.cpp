/*
 * Turns eight corner fractions into a quad and works with that quad in both directions. Compute
 * places the corners, and Draw has BuildTriangles cut the quad into a grid whose vertices carry
 * image coordinates, then blits it. MapToQuad goes the other way, from a point back to a position
 * in a mask. For editing, CornerNear picks a corner and CornerValues turns its new place back into
 * fractions. The functions keep no state between calls, and each takes corners in the order
 * top-left, top-right, bottom-right, bottom-left.
 */
#include "studio/hxDistortionQuad.h"

#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "studio/hxWidget.h"

#include <algorithm>
#include <cmath>

namespace hxDistortion {

bool IsDistorted(const std::array<float, 8>& d)
{
    return std::any_of(d.begin(), d.end(), [](float v) { return v != 0; });
}

Quad Compute(const std::array<float, 8>& d, float w, float h, float rotateDegrees, float scale)
{
    // Positive fractions move a corner inwards from its own edges: with w = 200 and d[2] = 0.25
    // the top-right corner lands at x = 150.
    Quad q = {Point{d[0] * w, d[1] * h}, Point{w - d[2] * w, d[3] * h}, Point{w - d[4] * w, h - d[5] * h},
              Point{d[6] * w, h - d[7] * h}};
    // Degrees to radians with the sign flipped; as y grows downwards, a positive angle turns the
    // quad counter-clockwise on screen.
    const float a = rotateDegrees * -0.017453292f;
    const float cs = std::cos(a) * scale;
    const float sn = std::sin(a) * scale;
    const float cx = w / 2, cy = h / 2;
    // Taken relative to the centre and moved back afterwards, so rotation and scale leave the
    // centre in place.
    for (Point& p : q) {
        const float x = p.x - cx, y = p.y - cy;
        p = Point{x * cs - y * sn + cx, y * cs + x * sn + cy};
    }
    return q;
}

static int EdgeLength(const Point& a, const Point& b)
{
    return hxToInt(std::sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y)));
}

void GridSize(const Quad& q, int* columns, int* rows)
{
    // The top and bottom edges decide the columns, the right and left edges the rows. A longer
    // edge of 200 gives 1 + 200 / 64 = 4 cells.
    const int e0 = EdgeLength(q[0], q[1]), e1 = EdgeLength(q[1], q[2]);
    const int e2 = EdgeLength(q[2], q[3]), e3 = EdgeLength(q[3], q[0]);
    *columns = std::min(50, 1 + std::max(e0, e2) / 64);
    *rows = std::min(50, 1 + std::max(e1, e3) / 64);
}

void BuildTriangles(const Quad& q, const Fw::Rect& clip, const Fw::Rect& source, int imageW, int imageH,
                    std::vector<Fw::TexturedVertex>* out)
{
    out->clear();
    // The image size divides the source coordinates below; without one the output stays empty.
    if (imageW <= 0 || imageH <= 0)
        return;
    int columns = 1, rows = 1;
    GridSize(q, &columns, &rows);
    const float uLeft = float(source.x) / imageW, vTop = float(source.y) / imageH;
    const float uRight = float(source.x + source.width) / imageW;
    const float vBottom = float(source.y + source.height) / imageH;
    const float kx0 = float(clip.x), kx1 = float(clip.x + clip.width);
    const float ky0 = float(clip.y), ky1 = float(clip.y + clip.height);

    // Walks down the left and right edges by t, then across between those two points by s. The
    // image coordinates come from s and t, not from the clamped position, so a vertex pulled to
    // the clip edge keeps its place in the image.
    auto vertex = [&](float s, float t, bool* moved) {
        const float lx = q[0].x + (q[3].x - q[0].x) * t, ly = q[0].y + (q[3].y - q[0].y) * t;
        const float rx = q[1].x + (q[2].x - q[1].x) * t, ry = q[1].y + (q[2].y - q[1].y) * t;
        Fw::TexturedVertex v;
        v.x = lx + (rx - lx) * s;
        v.y = ly + (ry - ly) * s;
        v.u = uLeft + (uRight - uLeft) * s;
        v.v = vTop + (vBottom - vTop) * t;
        const float cx = std::clamp(v.x, kx0, kx1), cy = std::clamp(v.y, ky0, ky1);
        *moved = cx != v.x || cy != v.y;
        v.x = cx;
        v.y = cy;
        return v;
    };
    auto add = [&](float s0, float t0, float s1, float t1, float s2, float t2) {
        bool m0, m1, m2;
        const Fw::TexturedVertex a = vertex(s0, t0, &m0), b = vertex(s1, t1, &m1), c = vertex(s2, t2, &m2);
        if (m0 && m1 && m2)
            return;
        out->push_back(a);
        out->push_back(b);
        out->push_back(c);
    };
    out->reserve(size_t(columns) * size_t(rows) * 6);
    for (int r = 0; r < rows; ++r) {
        const float t0 = float(r) / rows, t1 = float(r + 1) / rows;
        for (int c = 0; c < columns; ++c) {
            const float s0 = float(c) / columns, s1 = float(c + 1) / columns;
            // The two triangles of a cell share the diagonal from its top-left to its
            // bottom-right, so they cover it without a gap.
            add(s0, t0, s1, t0, s1, t1);
            add(s1, t1, s0, t0, s0, t1);
        }
    }
}

void Draw(Fw::Graphics& g, const Fw::Rect& clip, const Quad& q, const Fw::Rect& source, Fw::Image* image)
{
    if (!image || !g.destination)
        return;
    std::vector<Fw::TexturedVertex> tris;
    BuildTriangles(q, clip, source, image->width, image->height, &tris);
    // White leaves the image untinted when the graphics state does not ask for colouring.
    const Fw::Color color = g.colorizeImages ? g.color : Fw::Color::White;
    const int total = int(tris.size() / 3);
    for (int first = 0; first < total; first += 100) {
        // The last batch takes the remainder: 250 triangles go out as 100, 100 and 50.
        const int count = std::min(100, total - first);
        g.destination->BlitTriangles(*image, &tris[size_t(first) * 3], count, g.clipRect, color, g.drawMode,
                                     g.translateX, g.translateY, g.bilinear);
    }
}

static float Cross(float mx, float my, float nx, float ny)
{
    return mx * ny - my * nx;
}

bool MapToQuad(const Quad& q, float x, float y, int maskW, int maskH, int* maskX, int* maskY)
{
    // With h the point relative to corner 0, h = u*e + v*f + u*v*g, where g is how far the right
    // edge differs from the left. Crossing h - v*f with e + v*g removes u and leaves a*v*v + b*v +
    // c = 0.
    const float ex = q[1].x - q[0].x, ey = q[1].y - q[0].y;
    const float fx = q[3].x - q[0].x, fy = q[3].y - q[0].y;
    const float dx = q[2].x - q[1].x, dy = q[2].y - q[1].y;
    const float gx = dx - fx, gy = dy - fy;
    const float hx = x - q[0].x, hy = y - q[0].y;
    const float a = Cross(fx, fy, dx, dy);
    const float b = Cross(fx, fy, ex, ey) - Cross(hx, hy, gx, gy);
    const float c = Cross(ex, ey, hx, hy);
    const float disc = b * b - 4 * a * c;
    if (disc < 0 || std::fabs(2 * a) <= 0.000001f)
        return false;
    const float root = std::sqrt(disc);
    const float r1 = (root - b) / (2 * a), r2 = (-b - root) / (2 * a);
    // Only a root within 0..1 lies between the top and bottom edges; r1 is taken if both do.
    float v;
    if (r1 >= 0 && r1 <= 1)
        v = r1;
    else if (r2 >= 0 && r2 <= 1)
        v = r2;
    else
        return false;
    // With v known, u follows from either axis. The larger component is the divisor, which avoids
    // dividing by almost zero on a steep or flat row.
    const float ddx = ex + v * gx, ddy = ey + v * gy;
    float u;
    if (std::fabs(ddx) > std::fabs(ddy) && std::fabs(ddx) > 0.000001f)
        u = (hx - v * fx) / ddx;
    else if (std::fabs(ddy) > 0.000001f)
        u = (hy - v * fy) / ddy;
    else
        return false;
    if (u < 0 || u > 1)
        return false;
    *maskX = hxToInt(maskW * u + 0.5f);
    *maskY = hxToInt(maskH * v + 0.5f);
    return true;
}

int CornerNear(const Quad& q, float x, float y)
{
    // Distances stay squared, so the limit of 900 is 30 pixels, exclusive. On a tie the lower
    // corner number wins.
    double best = 10000000000.0;
    int corner = -1;
    for (int i = 0; i < 4; ++i) {
        const double d = double(q[size_t(i)].x - x) * (q[size_t(i)].x - x) + double(q[size_t(i)].y - y) * (q[size_t(i)].y - y);
        if (d < best) {
            best = d;
            corner = i;
        }
    }
    return best < 900 ? corner : -1;
}

Point CornerValues(int corner, float px, float py, int width, int height)
{
    // At least 1, so an empty widget does not cause a division by zero.
    const float w = float(std::max(1, width)), h = float(std::max(1, height));
    Point p;
    // Undoes the corner placement of Compute for an unrotated, unscaled quad: corner 1 at px = 150
    // in a width of 200 gives 50 / 200 = 0.25.
    switch (corner) {
    case 0: p = Point{px / w, py / h}; break;
    case 1: p = Point{(w - px) / w, py / h}; break;
    case 2: p = Point{(w - px) / w, (h - py) / h}; break;
    default: p = Point{px / w, (h - py) / h}; break;
    }
    p.x = std::clamp(p.x, 0.0f, 1.0f);
    p.y = std::clamp(p.y, 0.0f, 1.0f);
    return p;
}

void DrawOutline(Fw::Graphics& g, const Quad& q)
{
    // The colour stays set on g after the return.
    g.color = Fw::Color(0, 255, 0, 255);
    for (int i = 0; i < 4; ++i) {
        const Point& a = q[size_t(i)];
        // The modulo joins the last corner to the first and closes the outline.
        const Point& b = q[size_t((i + 1) % 4)];
        g.DrawLine(hxToInt(a.x), hxToInt(a.y), hxToInt(b.x), hxToInt(b.y));
    }
}

} // namespace hxDistortion
