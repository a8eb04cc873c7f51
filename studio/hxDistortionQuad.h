#pragma once
// The distorted quadrilateral an image widget can be drawn onto: its corners from the
// eight displacement fractions, the triangle grid that stretches an image over it, the
// inverse map for hit tests, and the corner values an editor drag sets.
#include "graphics/Color.h"
#include "graphics/Rect.h"
#include "graphics/TexturedVertex.h"

#include <array>
#include <vector>

namespace Fw {
class Graphics;
class Image;
} // namespace Fw

namespace hxDistortion {

struct Point {
    float x = 0;
    float y = 0;
};
using Quad = std::array<Point, 4>; // top-left, top-right, bottom-right, bottom-left

// d holds Distortion1x, 1y, 2x, 2y, 3x, 3y, 4x, 4y.
bool IsDistorted(const std::array<float, 8>& d);

// rotateDegrees turns the quad about the centre; scale is Scale x AnimScale x zoom.
Quad Compute(const std::array<float, 8>& d, float width, float height, float rotateDegrees, float scale);

// Grid size for the quad: one cell per 64 pixels of the longer opposite edge, 1..50.
void GridSize(const Quad& q, int* columns, int* rows);

// The triangles of the grid over the source rectangle of a W x H image, each vertex moved
// into the clip rectangle; triangles with all three vertices outside are dropped.
void BuildTriangles(const Quad& q, const Fw::Rect& clip, const Fw::Rect& source, int imageW, int imageH,
                    std::vector<Fw::TexturedVertex>* out);

// Draws the source rectangle of the image onto the quad through the destination's
// triangle blit, in batches of 100 triangles.
void Draw(Fw::Graphics& g, const Fw::Rect& clip, const Quad& q, const Fw::Rect& source, Fw::Image* image);

// Widget point to mask position; false when the point lies outside the quad.
bool MapToQuad(const Quad& q, float x, float y, int maskW, int maskH, int* maskX, int* maskY);

// The nearest corner (0..3) within 30 pixels of the local point, or -1.
int CornerNear(const Quad& q, float x, float y);

// The two fractions (x, y) that put corner (0..3) at the local point, clamped to 0..1.
Point CornerValues(int corner, float px, float py, int width, int height);

void DrawOutline(Fw::Graphics& g, const Quad& q);

} // namespace hxDistortion
