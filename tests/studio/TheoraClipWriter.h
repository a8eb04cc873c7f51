#pragma once
// Writes small Ogg Theora clips with libtheora's encoder, so that the video tests and the
// benchmark need no stored media. Header only: the benchmark and the fuzz seed maker
// include it too.
#include <ogg/ogg.h>
#include <theora/theoraenc.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace gvtest {

struct TheoraClipOptions {
    int width = 64; // the picture; the coded frame is rounded up to 16
    int height = 48;
    int picX = 0;
    int picY = 0;
    int frames = 30;
    int fpsNumerator = 30;
    int fpsDenominator = 1;
    int quality = 48; // 0..63
    // Y, Cb, Cr of picture pixel (x, y) in frame f; null: flat grey FrameLuma(f).
    std::function<void(int f, int x, int y, uint8_t& Y, uint8_t& U, uint8_t& V)> pixel;
};

// The grey level the default pattern gives frame f (distinct for the first 30 frames).
inline int FrameLuma(int f)
{
    return 20 + 7 * (f % 30);
}

inline std::string MakeTheoraClip(const TheoraClipOptions& o)
{
    th_info info;
    th_info_init(&info);
    info.frame_width = uint32_t((o.picX + o.width + 15) & ~15);
    info.frame_height = uint32_t((o.picY + o.height + 15) & ~15);
    info.pic_width = uint32_t(o.width);
    info.pic_height = uint32_t(o.height);
    info.pic_x = uint32_t(o.picX);
    info.pic_y = uint32_t(o.picY);
    info.colorspace = TH_CS_UNSPECIFIED;
    info.pixel_fmt = TH_PF_420;
    info.target_bitrate = 0;
    info.quality = o.quality;
    info.fps_numerator = uint32_t(o.fpsNumerator);
    info.fps_denominator = uint32_t(o.fpsDenominator);
    info.aspect_numerator = 1;
    info.aspect_denominator = 1;
    th_enc_ctx* enc = th_encode_alloc(&info);
    if (!enc)
        return std::string();

    std::string out;
    ogg_stream_state os;
    ogg_stream_init(&os, 0x5eed);
    ogg_page page;
    auto takePages = [&](bool flush) {
        while (flush ? ogg_stream_flush(&os, &page) > 0 : ogg_stream_pageout(&os, &page) > 0) {
            out.append(reinterpret_cast<const char*>(page.header), size_t(page.header_len));
            out.append(reinterpret_cast<const char*>(page.body), size_t(page.body_len));
        }
    };

    th_comment comment;
    th_comment_init(&comment);
    ogg_packet packet;
    bool first = true;
    while (th_encode_flushheader(enc, &comment, &packet) > 0) {
        ogg_stream_packetin(&os, &packet);
        if (first) // the identification header gets a page of its own
            takePages(true);
        first = false;
    }
    takePages(true);

    const int fw = int(info.frame_width), fh = int(info.frame_height);
    std::vector<uint8_t> Y(size_t(fw) * size_t(fh), 16), U(size_t(fw / 2) * size_t(fh / 2), 128),
        V(size_t(fw / 2) * size_t(fh / 2), 128);
    for (int f = 0; f < o.frames; ++f) {
        for (int y = 0; y < o.height; ++y) {
            for (int x = 0; x < o.width; ++x) {
                uint8_t py = uint8_t(FrameLuma(f)), pu = 128, pv = 128;
                if (o.pixel)
                    o.pixel(f, x, y, py, pu, pv);
                const int fx = x + o.picX, fy = y + o.picY;
                Y[size_t(fy) * size_t(fw) + size_t(fx)] = py;
                if (((fx | fy) & 1) == 0) {
                    U[size_t(fy / 2) * size_t(fw / 2) + size_t(fx / 2)] = pu;
                    V[size_t(fy / 2) * size_t(fw / 2) + size_t(fx / 2)] = pv;
                }
            }
        }
        th_ycbcr_buffer buf;
        buf[0] = {fw, fh, fw, Y.data()};
        buf[1] = {fw / 2, fh / 2, fw / 2, U.data()};
        buf[2] = {fw / 2, fh / 2, fw / 2, V.data()};
        th_encode_ycbcr_in(enc, buf);
        const int last = f == o.frames - 1;
        while (th_encode_packetout(enc, last, &packet) > 0)
            ogg_stream_packetin(&os, &packet);
        takePages(false);
    }
    takePages(true);
    th_comment_clear(&comment);
    th_encode_free(enc);
    th_info_clear(&info);
    ogg_stream_clear(&os);
    return out;
}

} // namespace gvtest
