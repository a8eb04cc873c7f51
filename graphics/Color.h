#pragma once
#include <cstdint>

namespace Fw {

// Components 0..255; alpha 255 is opaque. Packed as 0xAARRGGBB where one word is needed.
struct Color {
    int red = 0;
    int green = 0;
    int blue = 0;
    int alpha = 255;

    constexpr Color() = default;
    constexpr Color(int r, int g, int b, int a = 255) : red(r), green(g), blue(b), alpha(a) {}

    static constexpr Color FromARGB(uint32_t argb)
    {
        return Color(int((argb >> 16) & 0xFF), int((argb >> 8) & 0xFF), int(argb & 0xFF), int(argb >> 24));
    }
    constexpr uint32_t ToARGB() const
    {
        return (uint32_t(alpha & 0xFF) << 24) | (uint32_t(red & 0xFF) << 16) | (uint32_t(green & 0xFF) << 8) |
               uint32_t(blue & 0xFF);
    }
    constexpr bool operator==(const Color&) const = default;

    // Opaque white: "no tint" to every image drawing operation.
    static const Color White;
    static const Color Black;
};

inline constexpr Color Color::White{255, 255, 255, 255};
inline constexpr Color Color::Black{0, 0, 0, 255};

} // namespace Fw
