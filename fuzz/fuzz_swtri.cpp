// Feeds arbitrary strips, clips, colours, textures and formats to the software triangle
// rasteriser and checks that it writes nothing outside the clip rectangle.
#include "graphics/swtri/SoftwareRasteriser.h"
#include "graphics/swtri/TriangleFillers.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Hands out the fuzzer's bytes as typed values, in order. The order of the Get calls below is
// therefore the input's layout, and moving one changes what a saved input means.
class Reader {
public:
    Reader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    template <class T>
    T Get()
    {
        // A read that would pass the end gives zero rather than a partial value, yet the position
        // still advances, so Done turns true and loops on it end.
        T value{};
        if (m_pos + sizeof(T) <= m_size)
            std::memcpy(&value, m_data + m_pos, sizeof(T));
        m_pos += sizeof(T);
        return value;
    }
    bool Done() const { return m_pos >= m_size; }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
};

constexpr int kDestW = 48;
constexpr int kDestH = 40;
constexpr int kGuard = 4096;
constexpr uint8_t kFill = 0xA5;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The static initialiser runs the filler setup once per process, ahead of the first rasterise
    // call.
    static const bool ready = (Fw::InitTriangleFillers(), true);
    (void)ready;
    Reader in(data, size);

    const uint8_t flags = in.Get<uint8_t>();
    static const int32_t kFormats[] = {Fw::kFormatARGB8888, Fw::kFormatRGB888, Fw::kFormatRGB565,
                                       Fw::kFormatRGB555, 0, 0x1234};
    // The upper four bits choose the format, and two of them are reused below: 0x40 also turns the
    // texture on, 0x80 is passed to the rasteriser.
    const int32_t format = kFormats[(flags >> 4) % 6];
    const int pixelSize = format == Fw::kFormatRGB565 || format == Fw::kFormatRGB555 ? 2 : 4;

    // The clip lies inside the destination (the caller's side of the contract); its size and
    // place are free within that.
    const int cx = in.Get<uint8_t>() % kDestW;
    const int cy = in.Get<uint8_t>() % kDestH;
    // The + 1 lets the clip reach the right edge and keeps the divisor above zero: cx = 40 allows
    // widths 0 to 8. A width of 0 leaves no byte that may change.
    const int cw = in.Get<uint8_t>() % (kDestW - cx + 1);
    const int ch = in.Get<uint8_t>() % (kDestH - cy + 1);
    const Fw::Rect clip(cx, cy, cw, ch);

    Fw::Color colour;
    colour.red = in.Get<int16_t>();
    colour.green = in.Get<int16_t>();
    colour.blue = in.Get<int16_t>();
    colour.alpha = in.Get<int16_t>();
    // White replaces the colour only after its four values were read, so the later fields keep
    // their place in the input.
    if (flags & 8)
        colour = Fw::Color::White;

    const int tw = in.Get<uint8_t>() % 20;
    const int th = in.Get<uint8_t>() % 20;
    std::vector<uint32_t> texels(size_t(tw) * size_t(th));
    for (auto& t : texels)
        t = in.Get<uint32_t>();
    Fw::SwTextureSource texture;
    // Either side may be 0, which gives a texture without pixels.
    texture.pixels = texels.empty() ? nullptr : texels.data();
    texture.width = tw;
    texture.height = th;
    // Both alpha flags come from the input, not from the texels, so they may contradict them.
    texture.hasTransparent = (flags & 4) != 0;
    texture.hasPartialAlpha = (flags & 2) != 0;

    std::vector<Fw::TexturedVertex> strip;
    while (!in.Done() && strip.size() < 16) {
        Fw::TexturedVertex v;
        // Raw bits become floats, so NaN, infinities and huge coordinates occur.
        v.x = in.Get<float>();
        v.y = in.Get<float>();
        v.u = in.Get<float>();
        v.v = in.Get<float>();
        v.color = in.Get<uint32_t>();
        strip.push_back(v);
    }

    // Bit 0 makes the pitch odd, no longer a multiple of the pixel size.
    const int pitch = kDestW * pixelSize + int(flags & 1);
    std::vector<uint8_t> buffer(size_t(kGuard) * 2 + size_t(pitch) * kDestH, kFill);
    uint8_t* destination = buffer.data() + kGuard;
    Fw::RasteriseTriangleStrip(clip, colour, strip.data(), int32_t(strip.size()), (flags & 0x40) ? &texture : nullptr,
                               destination, pitch, format, (flags & 0x80) != 0, (flags & 1) != 0);

    // Rows are checked at whole-pixel spacing: a pitch of 193 with 4-byte pixels gives 192.
    const int rowBytes = pitch / pixelSize * pixelSize;
    for (size_t i = 0; i < buffer.size(); ++i) {
        // Signed, so that the guard ahead of the destination gives negative offsets, which stay
        // outside.
        const long offset = long(i) - kGuard;
        bool inside = false;
        if (offset >= 0) {
            const long row = offset / rowBytes;
            const long col = (offset % rowBytes) / pixelSize;
            inside = row >= cy && row < cy + ch && col >= cx && col < cx + cw;
        }
        if (!inside && buffer[i] != kFill)
            std::abort();
    }
    return 0;
}
