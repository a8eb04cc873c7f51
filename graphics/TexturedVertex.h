#pragma once
#include <cstdint>

namespace Fw {

// One vertex of the triangle and matrix blits: destination pixels, texture coordinates
// 0..1 across the source, and a 0xAARRGGBB colour. In triangle lists a colour of 0 on all
// three vertices means the triangle has no vertex colours.
#pragma pack(push, 1)
struct TexturedVertex {
    float x = 0;
    float y = 0;
    float u = 0;
    float v = 0;
    uint32_t color = 0;
};
#pragma pack(pop)
static_assert(sizeof(TexturedVertex) == 20, "vertex records are 20 bytes");

} // namespace Fw
