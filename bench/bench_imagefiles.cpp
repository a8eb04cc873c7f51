// Decoding a 1024x768 PNG and JPEG through the image readers (file index, group file
// access, our row handling) against calling libpng and libjpeg directly on the same file.
#include <csetjmp>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <png.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include "files/FileIndex.h"
#include "files/ImageLib.h"

namespace fs = std::filesystem;

namespace {

// The generator, the peers' pixel buffers and the items-processed figures all take the picture's
// size from here, so they change together.
constexpr int kWidth = 1024;
constexpr int kHeight = 768;

struct Fixture {
    fs::path dir;
    std::string png;
    std::string jpg;

    Fixture()
    {
        dir = fs::temp_directory_path() / ("gv-bench-imagefiles-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        // A picture with smooth areas, edges and translucency, like scene art.
        ImageLib::Image img(kWidth, kHeight);
        uint32_t noise = 12345;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                // A linear congruential step that wraps modulo 2^32. Its top four bits add 0 to 15
                // to red, so neighbouring pixels differ a little and the smooth ramp does not
                // compress to almost nothing.
                noise = noise * 1103515245u + 12345u;
                // The ramp alone reaches 254 at the last column; with noise the sum can pass 255
                // and the mask wraps it, so 254 + 15 = 269 becomes 13.
                uint32_t r = (x * 255 / kWidth + (noise >> 28)) & 0xFF;
                uint32_t g = (y * 255 / kHeight) & 0xFF;
                // Squares of 64 pixels in a checkerboard give the hard edges: x = 64, y = 0 sums
                // to 1, which is odd and gives 0xC0.
                uint32_t b = ((x / 64 + y / 64) % 2) ? 0xC0 : 0x30;
                // Opaque up to column 800, then alpha drops and climbs again: column 801 gives 1,
                // column 1023 gives 223 * 255 / 224 = 253.
                uint32_t a = (x > 800) ? static_cast<uint32_t>((x - 800) * 255 / 224) : 0xFF;
                img.bits[static_cast<size_t>(y) * kWidth + x] = a << 24 | r << 16 | g << 8 | b;
            }
        png = (dir / "scene.png").string();
        jpg = (dir / "scene.jpg").string();
        ImageLib::WritePNGImage(png, &img);
        ImageLib::WriteJPEGImage(jpg, &img, 90);
        // Called once both pictures are on disk, since the index is built from the folder.
        BuildFileIndex(dir.string());
    }
    ~Fixture()
    {
        // The error_code overload does not throw for a file system error, which would end the
        // program if it left a destructor.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

// The first benchmark that runs builds the pictures here, ahead of its timing loop; the others
// share them, and the folder goes at program exit.
Fixture& Files()
{
    static Fixture f;
    return f;
}

void BM_ReadPNGImage(benchmark::State& state)
{
    const std::string path = Files().png;
    for (auto _ : state) {
        // The image is owned by the pass and freed at its end, so that cost is timed too, while
        // the peers reuse one buffer.
        std::unique_ptr<ImageLib::Image> img(ImageLib::ReadPNGImage(path));
        if (!img)
            state.SkipWithError("PNG did not decode");
        benchmark::DoNotOptimize(img->bits);
    }
    // An item is one pixel, 786432 for each pass, so the rate column reads as pixels per second.
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

// Peer: libpng's own reader on the same file, into the same BGRA layout.
void BM_LibpngDirect(benchmark::State& state)
{
    const std::string path = Files().png;
    std::vector<uint32_t> pixels(static_cast<size_t>(kWidth) * kHeight);
    for (auto _ : state) {
        // libpng's simplified reader wants the struct zeroed and its version set before the first
        // call.
        png_image img{};
        img.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_file(&img, path.c_str())) {
            state.SkipWithError("libpng could not open the file");
            break;
        }
        // Set after the header is read, this asks for a conversion. The bytes B, G, R, A read as
        // 0xAARRGGBB on a little-endian machine, the packing the fixture uses.
        img.format = PNG_FORMAT_BGRA;
        // A row stride of 0 means rows without gaps, as in the buffer; a format that keeps alpha
        // and has no palette needs neither background nor colour map.
        png_image_finish_read(&img, nullptr, pixels.data(), 0, nullptr);
        png_image_free(&img);
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

void BM_ReadJPEGImage(benchmark::State& state)
{
    const std::string path = Files().jpg;
    for (auto _ : state) {
        std::unique_ptr<ImageLib::Image> img(ImageLib::ReadJPEGImage(path));
        if (!img)
            state.SkipWithError("JPEG did not decode");
        benchmark::DoNotOptimize(img->bits);
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

// mgr has to stay the first member: libjpeg holds only a pointer to it, and JpegExit casts that
// pointer back to the whole struct to reach jump.
struct JpegJump {
    jpeg_error_mgr mgr;
    jmp_buf jump;
};

// libjpeg requires that error_exit does not return; its default ends the process. The jump lands
// at the setjmp in BM_LibjpegDirect, which then yields 1.
void JpegExit(j_common_ptr c)
{
    std::longjmp(reinterpret_cast<JpegJump*>(c->err)->jump, 1);
}

// Peer: libjpeg with its stdio source, rows converted to the same 32-bit pixels.
void BM_LibjpegDirect(benchmark::State& state)
{
    const std::string path = Files().jpg;
    std::vector<uint32_t> pixels(static_cast<size_t>(kWidth) * kHeight);
    std::vector<JSAMPLE> row(static_cast<size_t>(kWidth) * 3);
    for (auto _ : state) {
        std::FILE* f = std::fopen(path.c_str(), "rb");
        jpeg_decompress_struct cinfo;
        JpegJump err;
        // The handler is in place before jpeg_create_decompress, because that call can already
        // report an error.
        cinfo.err = jpeg_std_error(&err.mgr);
        err.mgr.error_exit = JpegExit;
        if (!f || setjmp(err.jump)) {
            state.SkipWithError("libjpeg failed");
            break;
        }
        jpeg_create_decompress(&cinfo);
        jpeg_stdio_src(&cinfo, f);
        jpeg_read_header(&cinfo, TRUE);
        jpeg_start_decompress(&cinfo);
        while (cinfo.output_scanline < cinfo.output_height) {
            // jpeg_read_scanlines advances output_scanline, so the target row is worked out before
            // the call.
            uint32_t* out = pixels.data() + static_cast<size_t>(cinfo.output_scanline) * kWidth;
            JSAMPROW rp = row.data();
            jpeg_read_scanlines(&cinfo, &rp, 1);
            // JPEG has no alpha, so each pixel is made opaque.
            for (int x = 0; x < kWidth; ++x)
                out[x] = 0xFF000000u | uint32_t(row[x * 3]) << 16 | uint32_t(row[x * 3 + 1]) << 8 | row[x * 3 + 2];
        }
        jpeg_finish_decompress(&cinfo);
        jpeg_destroy_decompress(&cinfo);
        std::fclose(f);
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

// Console output as usual, plus each run's time kept for the ratio table.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}
    // Aggregates and failed runs are left out of the table, and a name reported twice keeps its
    // last time.
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs)
            if (!r.error_occurred && r.run_type == Run::RT_Iteration)
                times[r.benchmark_name()] = r.GetAdjustedCPUTime();
    }
    std::map<std::string, double> times;
};

} // namespace

// Registration: "<workload>/<decoder>".
int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RegisterBenchmark("png_1024x768/ours", BM_ReadPNGImage)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("png_1024x768/libpng", BM_LibpngDirect)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("jpeg_1024x768/ours", BM_ReadJPEGImage)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("jpeg_1024x768/libjpeg", BM_LibjpegDirect)->Unit(benchmark::kMillisecond);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::printf("\nlibrary time / our time, CPU (above 1: ours is faster)\n");
    for (const auto& [workload, peer] : {std::pair{"png_1024x768", "libpng"}, {"jpeg_1024x768", "libjpeg"}}) {
        auto ours = reporter.times.find(std::string(workload) + "/ours");
        auto other = reporter.times.find(std::string(workload) + "/" + peer);
        // A filter or a failed run can leave either side absent, and then no ratio is printed.
        // Both sides use milliseconds, so 12 for the library against 8 for ours prints 1.50x.
        if (ours != reporter.times.end() && other != reporter.times.end() && ours->second > 0)
            std::printf("  %-16s vs %-8s %6.2fx\n", workload, peer, other->second / ours->second);
    }
    benchmark::Shutdown();
    return 0;
}
