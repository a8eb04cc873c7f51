#pragma once
// Sound files made on the fly for tests and benchmarks: PCM WAV images and the game's Ogg
// form (a 44-byte WAV header giving the decoded format and size, then the Ogg stream),
// encoded with libvorbisenc.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <vorbis/vorbisenc.h>

namespace soundtest {

inline void PutU16(std::vector<uint8_t>& v, size_t at, uint16_t x)
{
    v[at] = uint8_t(x);
    v[at + 1] = uint8_t(x >> 8);
}

inline void PutU32(std::vector<uint8_t>& v, size_t at, uint32_t x)
{
    for (int i = 0; i < 4; ++i)
        v[at + size_t(i)] = uint8_t(x >> (8 * i));
}

// Writes a data file under root; `relative` names it as the game does, "\\" between folders.
inline void PutDataFile(const std::filesystem::path& root, std::string relative, const std::vector<uint8_t>& bytes)
{
    for (char& c : relative)
        if (c == '\\')
            c = '/';
    const std::filesystem::path p = root / relative;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// The canonical 44-byte header.
inline std::vector<uint8_t> WavHeader(int channels, int rate, int bits, uint32_t dataBytes)
{
    std::vector<uint8_t> h(44, 0);
    std::memcpy(h.data(), "RIFF", 4);
    PutU32(h, 4, 36 + dataBytes);
    std::memcpy(h.data() + 8, "WAVEfmt ", 8);
    PutU32(h, 16, 16);
    PutU16(h, 20, 1);
    PutU16(h, 22, uint16_t(channels));
    PutU32(h, 24, uint32_t(rate));
    const int align = channels * bits / 8;
    PutU32(h, 28, uint32_t(rate * align));
    PutU16(h, 32, uint16_t(align));
    PutU16(h, 34, uint16_t(bits));
    std::memcpy(h.data() + 36, "data", 4);
    PutU32(h, 40, dataBytes);
    return h;
}

inline std::vector<uint8_t> WavImage(int channels, int rate, const std::vector<int16_t>& samples)
{
    std::vector<uint8_t> v = WavHeader(channels, rate, 16, uint32_t(samples.size() * 2));
    const size_t at = v.size();
    v.resize(at + samples.size() * 2);
    if (!samples.empty()) // an empty vector's data() may be null, which memcpy must not get
        std::memcpy(v.data() + at, samples.data(), samples.size() * 2);
    return v;
}

// A WAV file as other tools write them: any format tag and sample size, the sample bytes
// as given, and optionally a "LIST" chunk of `listBytes` payload bytes before the data
// chunk, followed by its pad byte when the size is odd (RIFF keeps chunks on even offsets).
inline std::vector<uint8_t> RiffWav(int channels, int rate, int bits, const std::vector<uint8_t>& data,
                                    int formatTag = 1, int listBytes = -1)
{
    std::vector<uint8_t> v = WavHeader(channels, rate, bits, uint32_t(data.size()));
    PutU16(v, 20, uint16_t(formatTag));
    if (listBytes >= 0) {
        std::vector<uint8_t> list(8 + size_t(listBytes) + size_t(listBytes & 1), 'x');
        std::memcpy(list.data(), "LIST", 4);
        PutU32(list, 4, uint32_t(listBytes));
        if (listBytes & 1)
            list.back() = 0;
        v.insert(v.begin() + 36, list.begin(), list.end());
    }
    v.insert(v.end(), data.begin(), data.end());
    PutU32(v, 4, uint32_t(v.size() - 8));
    return v;
}

// Interleaved samples whose every frame differs from its neighbours (so a gap or a
// repeated frame shows), for `frames` frames.
inline std::vector<int16_t> DistinctSamples(int frames, int channels)
{
    std::vector<int16_t> s(size_t(frames) * size_t(channels));
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            s[size_t(i) * size_t(channels) + size_t(c)] = int16_t(((i * 37 + c * 11) % 60000) - 30000);
    return s;
}

inline std::vector<int16_t> Sine(int frames, int channels, int rate, double hz)
{
    std::vector<int16_t> s(size_t(frames) * size_t(channels));
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            s[size_t(i) * size_t(channels) + size_t(c)] =
                int16_t(12000 * std::sin(2 * M_PI * hz * (c + 1) * i / rate));
    return s;
}

// The Ogg Vorbis stream of the samples.
inline std::vector<uint8_t> EncodeOgg(const std::vector<int16_t>& samples, int channels, int rate, float quality = 0.3f)
{
    std::vector<uint8_t> out;
    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, channels, rate, quality) != 0)
        std::abort();
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block vb;
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, 1234);
    ogg_packet h0, h1, h2;
    vorbis_analysis_headerout(&vd, &vc, &h0, &h1, &h2);
    ogg_stream_packetin(&os, &h0);
    ogg_stream_packetin(&os, &h1);
    ogg_stream_packetin(&os, &h2);
    ogg_page og;
    auto put = [&](const ogg_page& p) {
        out.insert(out.end(), p.header, p.header + p.header_len);
        out.insert(out.end(), p.body, p.body + p.body_len);
    };
    while (ogg_stream_flush(&os, &og))
        put(og);
    const size_t frames = samples.size() / size_t(channels);
    size_t done = 0;
    bool eos = false;
    while (!eos) {
        const size_t n = std::min<size_t>(4096, frames - done);
        if (n == 0) {
            vorbis_analysis_wrote(&vd, 0);
        } else {
            float** buf = vorbis_analysis_buffer(&vd, int(n));
            for (size_t i = 0; i < n; ++i)
                for (int c = 0; c < channels; ++c)
                    buf[c][i] = samples[(done + i) * size_t(channels) + size_t(c)] / 32768.0f;
            vorbis_analysis_wrote(&vd, int(n));
            done += n;
        }
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet op;
            while (vorbis_bitrate_flushpacket(&vd, &op)) {
                ogg_stream_packetin(&os, &op);
                while (ogg_stream_pageout(&os, &og)) {
                    put(og);
                    if (ogg_page_eos(&og))
                        eos = true;
                }
            }
        }
        if (n == 0)
            eos = true;
    }
    while (ogg_stream_flush(&os, &og))
        put(og);
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return out;
}

// The game's Ogg form: header (decoded format and size) + Ogg stream.
inline std::vector<uint8_t> GameOgg(const std::vector<int16_t>& samples, int channels, int rate, float quality = 0.3f)
{
    std::vector<uint8_t> v = WavHeader(channels, rate, 16, uint32_t(samples.size() * 2));
    std::vector<uint8_t> ogg = EncodeOgg(samples, channels, rate, quality);
    v.insert(v.end(), ogg.begin(), ogg.end());
    return v;
}

} // namespace soundtest
