// Video images: decoding and converting a 1024x768 Theora clip through the video
// controller into a memory image, against libogg + libtheora called directly with a plain
// YUV to ARGB loop on the same clip. And the resource cache's lookups as widgets make them
// while drawing: 1000 image requests by name.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <ogg/ogg.h>
#include <theora/theora.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include "app/AppBase.h"
#include "files/FileIndex.h"
#include "files/ImageLib.h"
#include "graphics/DDImage.h"
#include "graphics/MemoryImage.h"
#include "platform/Log.h"
#include "studio/hxResourceCache.h"
#include "studio/hxVideoImage.h"
#include "tests/studio/TheoraClipWriter.h"

namespace fs = std::filesystem;

namespace {

// Both sizes are multiples of 16, the block size Theora pads frames to, so the decoded planes have
// no border and PlainConvert can start at their first sample.
constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr int kFrames = 24;

// Scene-like motion: a drifting gradient with texture and a moving block.
const std::string& Clip()
{
    // Encoded once, on first use, so both decoders work on identical bytes.
    static const std::string clip = [] {
        gvtest::TheoraClipOptions o;
        o.width = kWidth;
        o.height = kHeight;
        o.frames = kFrames;
        o.quality = 40;
        o.pixel = [](int f, int x, int y, uint8_t& Y, uint8_t& U, uint8_t& V) {
            // Hashes the position alone, so the texture stays still while the gradient drifts. Its
            // top three bits add 0 to 7 to the luma, whose maximum of 16 + 199 + 7 = 222 still
            // fits a byte.
            const uint32_t h = uint32_t(x * 73856093u) ^ uint32_t(y * 19349663u);
            Y = uint8_t(16 + ((x + y + f * 6) % 200) + (h >> 29));
            U = uint8_t(96 + ((x + f * 3) >> 4) % 64);
            V = uint8_t(96 + ((y + f * 2) >> 4) % 64);
            // The block moves 10 pixels per frame, from columns 201-399 in frame 0 to 431-629 in
            // frame 23, so it stays inside the picture.
            if (x > 200 + f * 10 && x < 400 + f * 10 && y > 300 && y < 460)
                Y = 220, U = 90, V = 160;
        };
        return gvtest::MakeTheoraClip(o);
    }();
    return clip;
}

// Every controller gets a new stream over its own copy of the clip, so decoding starts again from
// the beginning.
std::unique_ptr<hxVideoController> NewController()
{
    return std::make_unique<hxVideoController>(new std::istringstream(Clip(), std::ios::in | std::ios::binary), true);
}

// Decodes one frame per iteration, in rising order. After frame 23 a new controller replaces the
// old one with the timer paused, so the cost of opening the clip is not counted.
void BM_VideoController(benchmark::State& state)
{
    auto video = NewController();
    Fw::MemoryImage image;
    int frame = 0;
    int out = 0;
    for (auto _ : state) {
        if (frame == kFrames) {
            state.PauseTiming();
            video = NewController();
            frame = 0;
            state.ResumeTiming();
        }
        video->DecodeFrame(frame++, &image, nullptr, &out);
        benchmark::DoNotOptimize(image.PixelData());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_VideoController)->Unit(benchmark::kMillisecond);

// libogg and libtheora's legacy interface called directly, then a plain conversion loop.
struct PlainDecoder {
    ogg_sync_state sync;
    ogg_stream_state stream;
    theora_info info;
    theora_comment comment;
    theora_state decoder;
    size_t fed = 0;

    // Feeds the whole clip to libogg at once and moves every page into the stream. The three
    // header packets are consumed here and the video packets stay queued, so Next() has no page
    // parsing left to do.
    PlainDecoder()
    {
        ogg_sync_init(&sync);
        theora_info_init(&info);
        theora_comment_init(&comment);
        const std::string& clip = Clip();
        char* buffer = ogg_sync_buffer(&sync, long(clip.size()));
        std::copy(clip.begin(), clip.end(), buffer);
        ogg_sync_wrote(&sync, long(clip.size()));
        ogg_page page;
        ogg_packet packet;
        int headers = 0;
        bool haveStream = false;
        while (ogg_sync_pageout(&sync, &page) > 0) {
            // The stream takes its serial number from the first page, so the clip is expected to
            // hold a single logical stream.
            if (!haveStream) {
                ogg_stream_init(&stream, ogg_page_serialno(&page));
                haveStream = true;
            }
            ogg_stream_pagein(&stream, &page);
            // Theora starts with exactly three header packets. Stopping there keeps the first
            // video packet in the queue for Next().
            while (headers < 3 && ogg_stream_packetout(&stream, &packet) == 1) {
                theora_decode_header(&info, &comment, &packet);
                ++headers;
            }
        }
        // Has to follow the loop, because the decoder is set up from the info that the headers
        // filled in.
        theora_decode_init(&decoder, &info);
    }
    ~PlainDecoder()
    {
        ogg_stream_clear(&stream);
        theora_clear(&decoder);
        theora_comment_clear(&comment);
        theora_info_clear(&info);
        ogg_sync_clear(&sync);
    }
    // Returns false once the queued packets run out. The planes in yuv belong to the decoder, so
    // they must be used before the next call and before the decoder is replaced.
    bool Next(yuv_buffer& yuv)
    {
        ogg_packet packet;
        if (ogg_stream_packetout(&stream, &packet) != 1)
            return false;
        theora_decode_packetin(&decoder, &packet);
        return theora_decode_YUVout(&decoder, &yuv) == 0;
    }
};

inline uint8_t Clamp(int v)
{
    return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
}

// Expects 4:2:0 planes: each chroma sample serves a 2 x 2 block of pixels, hence the halved row
// and column. Rows are stepped by the strides, which may be wider than the picture.
void PlainConvert(const yuv_buffer& yuv, int w, int h, uint32_t* out)
{
    for (int r = 0; r < h; ++r) {
        const uint8_t* Y = yuv.y + ptrdiff_t(r) * yuv.y_stride;
        const uint8_t* U = yuv.u + ptrdiff_t(r / 2) * yuv.uv_stride;
        const uint8_t* V = yuv.v + ptrdiff_t(r / 2) * yuv.uv_stride;
        uint32_t* row = out + size_t(r) * size_t(w);
        for (int x = 0; x < w; ++x) {
            const int y = Y[x], u = U[x / 2] - 128, v = V[x / 2] - 128;
            // The factors are scaled by 256 and shifted back by 8, so 359 stands for about 1.402.
            // With y = 100, u = 0 and v = 50, red is 43550 >> 8 = 170, green is 16450 >> 8 = 64
            // and blue is 100. Clamping handles sums outside 0 to 255.
            row[x] = 0xFF000000u | uint32_t(Clamp((256 * y + 359 * v) >> 8)) << 16 |
                     uint32_t(Clamp((256 * y - 88 * u - 183 * v) >> 8)) << 8 | Clamp((256 * y + 453 * u) >> 8);
        }
    }
}

void BM_PlainTheoraAndLoop(benchmark::State& state)
{
    auto decoder = std::make_unique<PlainDecoder>();
    std::vector<uint32_t> pixels(size_t(kWidth) * kHeight);
    for (auto _ : state) {
        yuv_buffer yuv;
        if (!decoder->Next(yuv)) {
            state.PauseTiming();
            decoder = std::make_unique<PlainDecoder>();
            state.ResumeTiming();
            // The failed call produced no picture, so the new decoder must deliver its first frame
            // here for this iteration to convert one.
            decoder->Next(yuv);
        }
        PlainConvert(yuv, kWidth, kHeight, pixels.data());
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlainTheoraAndLoop)->Unit(benchmark::kMillisecond);

// ---- cache lookups ---------------------------------------------------------------------

class BenchApp : public Fw::AppBase {
public:
    BenchApp()
    {
        commandLineParsed = true;
        useLoadingThread = false;
    }
    void OnFrame() override {}
};

struct CacheFixture {
    fs::path dir;
    // Declared before the cache, which holds on to a pointer to it, so that it is destroyed after
    // the cache.
    BenchApp app;
    std::unique_ptr<hxResourceCache> cache;
    std::vector<std::string> names; // as widgets write them: mixed case, some without extension

    // Writes 300 small images, indexes them and requests each name once, so that first-time
    // loading happens here and not inside a timed loop.
    CacheFixture()
    {
        // The process id keeps benchmarks running at the same time out of each other's folders.
        dir = fs::temp_directory_path() / ("gv-bench-video-" + std::to_string(::getpid()));
        fs::create_directories(dir / "scenes" / "screen_16");
        ImageLib::Image img(4, 4);
        for (int i = 0; i < 16; ++i)
            img.bits[i] = 0xFF808080;
        for (int i = 0; i < 300; ++i)
            ImageLib::WritePNGImage((dir / "scenes" / "screen_16" / ("object_" + std::to_string(i) + ".png")).string(),
                                    &img);
        // The files must exist before they are indexed, and the index must be ready before the
        // first image request.
        BuildFileIndex(dir.string());
        cache = std::make_unique<hxResourceCache>(&app, fs::path());
        for (int i = 0; i < 300; ++i) {
            // Entry 0 asks for "Scenes\Screen_16\Object_0" while the file is
            // scenes/screen_16/object_0.png, so lookups must cope with case, separators and, for
            // even numbers, the absent extension.
            std::string name = "Scenes\\Screen_16\\Object_" + std::to_string(i);
            if (i % 2)
                name += ".png";
            names.push_back(name);
            cache->GetImage(name);
        }
    }
    // The cache goes before the file index, and the folder last. The error code form of remove_all
    // reports failure without throwing from the destructor.
    ~CacheFixture()
    {
        cache.reset();
        FreeFileIndex();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

CacheFixture& SharedCache()
{
    static CacheFixture fixture;
    return fixture;
}

void BM_CacheLookups1000(benchmark::State& state)
{
    CacheFixture& fixture = SharedCache();
    fixture.cache->SetTimeSource(nullptr); // the default: the clock, read per request
    for (auto _ : state) {
        // 7 and 300 share no factor, so the steps visit every name before repeating: 1000 requests
        // make three full rounds and 100 more.
        for (int i = 0; i < 1000; ++i)
            benchmark::DoNotOptimize(fixture.cache->GetImage(fixture.names[size_t(i * 7) % fixture.names.size()]));
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_CacheLookups1000)->Unit(benchmark::kMicrosecond);

// The same with a time source that costs nothing (a game time read once per frame): the
// cache's own work, without the clock read that every request's stamp makes by default.
double FrameTime()
{
    return 1.0;
}
void BM_CacheLookups1000_FrameTime(benchmark::State& state)
{
    CacheFixture& fixture = SharedCache();
    fixture.cache->SetTimeSource(&FrameTime);
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i)
            benchmark::DoNotOptimize(fixture.cache->GetImage(fixture.names[size_t(i * 7) % fixture.names.size()]));
    }
    state.SetItemsProcessed(state.iterations() * 1000);
    // The fixture is shared, so the default time source is put back for whatever runs next.
    fixture.cache->SetTimeSource(nullptr);
}
BENCHMARK(BM_CacheLookups1000_FrameTime)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    platform::SetLogSink([](std::string_view) {}); // "ogg skip" lines and the like
    benchmark::Initialize(&argc, argv);
    // Arguments the library did not recognise end the program before anything is measured.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
