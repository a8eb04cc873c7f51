// Image file readers and writers against files made by other tools and decoded by
// reference decoders, the alpha-companion rules, damaged files and hit masks.
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <png.h>

#include <gtest/gtest.h>

#include "files/FileIndex.h"
#include "files/HitMask.h"
#include "files/ImageLib.h"
#include "files/J2kCodec.h"
#include "platform/Log.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;
using ImageLib::Image;

namespace {

using Pixels = std::vector<uint32_t>;

// The readers open through the file index: index the folder once its files are written.
void Index(const fs::path& dir)
{
    // The index holds what the folder held when it was built, so a test that adds files later
    // calls this again before reading them, as the truncated JPEG test does.
    BuildFileIndex(dir.string());
}
using ImagePtr = std::unique_ptr<Image>;

// The real ImageMagick; a "convert" found first on the PATH may be something else.
std::string ConvertTool()
{
    // The fixed paths are tried in order, so the version-named binary wins over the plain one when
    // both are installed.
    for (const char* p : {"/usr/bin/convert-im6.q16", "/usr/bin/convert"})
        if (fs::exists(p))
            return p;
    // An empty string means no tool was found; WithConvert::SetUp turns that into a skipped test
    // rather than a failure.
    return {};
}

// The command goes through the shell, so callers must quote the paths in it. Error output is
// thrown away, and callers compare the result with 0 and read nothing more from it, since
// std::system returns a platform-coded status.
int RunTool(const std::string& cmd)
{
    return std::system((cmd + " 2>/dev/null").c_str());
}

// Single quotes keep blanks and brackets in a path from being taken apart by the shell. The path
// itself must hold no single quote, which would end the quoting early.
std::string Q(const fs::path& p)
{
    return "'" + p.string() + "'";
}

// A test picture: colours and alpha vary across it, so row order, channel order and
// alpha handling all show in the pixels.
Pixels MakePicture(int w, int h, bool withAlpha, bool fewColours)
{
    Pixels px(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Both sides must be at least 2, because the ramps divide by w - 1 and h - 1. With w =
            // 37, column 18 gets red 18 * 255 / 36 = 127 and column 36 gets 255. Blue wraps round:
            // x + y = 7 gives 259, which is kept as 3.
            uint32_t r = (x * 255 / (w - 1)) & 0xFF, g = (y * 255 / (h - 1)) & 0xFF, b = ((x + y) * 37) & 0xFF;
            if (fewColours) {
                // Keeping the top two bits leaves four levels each of red and green, and blue
                // takes two values, so there are at most 4 * 4 * 2 = 32 colours. That fits the
                // "-colors 32" of the GIF cases, so the tool need not merge colours.
                r &= 0xC0;
                g &= 0xC0;
                b = (x / 4 % 2) ? 0x40 : 0xA0;
            }
            uint32_t a = 0xFF;
            // With few colours a pixel is either fully clear or fully opaque, because a GIF can
            // hold nothing in between. Otherwise alpha runs through many levels, so a reader that
            // premultiplies or drops it is caught.
            if (withAlpha)
                a = fewColours ? ((x + y) % 5 == 0 ? 0 : 0xFF) : ((x * 7 + y * 13) & 0xFF);
            px[static_cast<size_t>(y) * w + x] = a << 24 | r << 16 | g << 8 | b;
        }
    return px;
}

// Turns 0xAARRGGBB words into the byte order of ImageMagick's rgba: format, red first and alpha
// last: 0x80112233 is written as 11 22 33 80. Shifting instead of copying memory keeps this
// independent of the machine's byte order.
void WriteRgba(const fs::path& p, const Pixels& px)
{
    std::string bytes;
    for (uint32_t v : px) {
        bytes += static_cast<char>(v >> 16);
        bytes += static_cast<char>(v >> 8);
        bytes += static_cast<char>(v);
        bytes += static_cast<char>(v >> 24);
    }
    gvtest::WriteFile(p, bytes);
}

// ImageMagick's own decoding of a file, as 8-bit RGBA.
bool ReferenceDecode(const std::string& tool, const fs::path& file, int w, int h, Pixels& out)
{
    // The suffix is appended to the full name, so rgba.png and rgba.gif would get separate raw
    // files, and the raw file lands in the same folder as the picture. That folder must be
    // writable.
    fs::path raw = file;
    raw += ".ref.rgba";
    // "[0]" takes the first frame, so a file with several images still yields one picture, and
    // "-depth 8" brings 16-bit samples down to the 8 bits that the comparison uses.
    if (RunTool(tool + " " + Q(file) + "[0] -depth 8 rgba:" + Q(raw)) != 0)
        return false;
    // Raw output carries no dimensions, so its length is the one check that the tool saw the
    // expected size: 37 x 23 pixels must give 3404 bytes.
    std::string bytes = gvtest::ReadFile(raw);
    if (bytes.size() != static_cast<size_t>(w) * h * 4)
        return false;
    out.resize(static_cast<size_t>(w) * h);
    for (size_t i = 0; i < out.size(); ++i) {
        // The step through uint8_t matters where char is signed: a byte 0x80 would otherwise widen
        // to 0xFFFFFF80 and overwrite the other channels when the four are joined.
        auto b = [&](size_t k) { return static_cast<uint32_t>(static_cast<uint8_t>(bytes[i * 4 + k])); };
        out[i] = b(3) << 24 | b(0) << 16 | b(1) << 8 | b(2);
    }
    return true;
}

// The pixels are stored as opaque 0xAARRGGBB words whatever the file held, so the component count
// is kept apart to let a test tell a grey file from a colour one.
struct JpegRef {
    int width = 0, height = 0, components = 0;
    Pixels px;
};

// The library's error manager has to stay the first member: libjpeg hands back a pointer to it,
// and RefJpegExit casts that pointer to the whole structure to reach the jump buffer.
struct RefJpegError {
    jpeg_error_mgr mgr;
    jmp_buf jump;
};

// Takes the place of libjpeg's default handler, which would end the whole test program. The
// library does not expect this function to return, so it jumps back to the setjmp in
// LibjpegDecode.
void RefJpegExit(j_common_ptr c)
{
    std::longjmp(reinterpret_cast<RefJpegError*>(c->err)->jump, 1);
}

// libjpeg called directly with its defaults.
bool LibjpegDecode(const fs::path& file, JpegRef& ref)
{
    std::FILE* f = std::fopen(file.c_str(), "rb");
    if (!f)
        return false;
    jpeg_decompress_struct cinfo;
    RefJpegError err;
    // The error manager is set before jpeg_create_decompress because that call can already report
    // an error through it.
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = RefJpegExit;
    // The direct call returns 0 and decoding goes on below. An error inside libjpeg comes back
    // here with 1, and the decompressor and the file are released before the failure is reported.
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        std::fclose(f);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_stdio_src(&cinfo, f);
    jpeg_read_header(&cinfo, TRUE);
    jpeg_start_decompress(&cinfo);
    // The output size and component count are valid once jpeg_start_decompress has run, so they
    // are read after it and not after the header.
    ref.width = static_cast<int>(cinfo.output_width);
    ref.height = static_cast<int>(cinfo.output_height);
    ref.components = cinfo.output_components;
    ref.px.assign(static_cast<size_t>(ref.width) * ref.height, 0);
    std::vector<JSAMPLE> row(static_cast<size_t>(ref.width) * ref.components);
    while (cinfo.output_scanline < cinfo.output_height) {
        // The row number is taken before the read, because jpeg_read_scanlines moves
        // output_scanline on to the next row.
        size_t y = cinfo.output_scanline;
        JSAMPROW rp = row.data();
        jpeg_read_scanlines(&cinfo, &rp, 1);
        for (int x = 0; x < ref.width; ++x) {
            const JSAMPLE* s = &row[static_cast<size_t>(x) * ref.components];
            // A grey sample is copied into three channels by one multiplication: 0x7F * 0x010101
            // is 0x7F7F7F. Files with more components are taken as red, green, blue in that order.
            uint32_t v = ref.components == 1 ? s[0] * 0x010101u : (uint32_t(s[0]) << 16 | uint32_t(s[1]) << 8 | s[2]);
            ref.px[y * ref.width + x] = 0xFF000000u | v;
        }
    }
    // Finishing is an error unless every row was read, which the loop above has ensured.
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    std::fclose(f);
    return true;
}

// libpng's simplified reader, as BGRA words.
bool LibpngDecode(const fs::path& file, int& w, int& h, Pixels& px)
{
    png_image img{};
    // The simplified API requires a zeroed structure with its version filled in before the first
    // call.
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&img, file.c_str()))
        return false;
    // Set between the two read calls, this makes libpng convert any kind of PNG to one layout. The
    // bytes B, G, R, A read as 0xAARRGGBB words on a little-endian machine, which is the form the
    // test pictures use.
    img.format = PNG_FORMAT_BGRA;
    w = static_cast<int>(img.width);
    h = static_cast<int>(img.height);
    px.assign(static_cast<size_t>(w) * h, 0);
    // A row stride of 0 means rows packed without gaps, as the vector expects. No background is
    // given because the format keeps alpha, and no colour map because the output is not indexed.
    bool ok = png_image_finish_read(&img, nullptr, px.data(), 0, nullptr) != 0;
    png_image_free(&img);
    return ok;
}

::testing::AssertionResult SamePixels(const Image* img, const Pixels& ref, int w, int h, bool transparentIsZero)
{
    if (!img)
        return ::testing::AssertionFailure() << "no image: " << ImageLib::LastError();
    // The size is checked before the pixels, since the loop walks the reference's length and would
    // run past a smaller image.
    if (img->width != w || img->height != h)
        return ::testing::AssertionFailure() << "size " << img->width << "x" << img->height;
    for (size_t i = 0; i < ref.size(); ++i) {
        uint32_t want = ref[i];
        // ImageMagick may keep a colour beneath a clear pixel, while the GIF reader gives plain
        // zero. With the flag set, a reference of 0x00C04040 is therefore compared as 0.
        if (transparentIsZero && (want >> 24) == 0)
            want = 0;
        if (img->bits[i] != want) {
            char buf[96];
            // The flat index is turned back into coordinates for the message: at width 37, index
            // 40 is pixel (3,1).
            std::snprintf(buf, sizeof buf, "pixel (%zu,%zu): got %08X want %08X", i % w, i / w, img->bits[i], want);
            return ::testing::AssertionFailure() << buf;
        }
    }
    return ::testing::AssertionSuccess();
}

// Base for tests that need the external tool. GoogleTest builds a fresh fixture for each test, so
// each one gets its own temporary folder and cannot pick up another test's files.
class WithConvert : public ::testing::Test {
protected:
    // A skip raised in SetUp also keeps the test body from running, so the bodies can use m_tool
    // without checking it.
    void SetUp() override
    {
        m_tool = ConvertTool();
        if (m_tool.empty())
            GTEST_SKIP() << "ImageMagick convert is not installed";
    }

    // Writes the picture through ImageMagick into the named file.
    fs::path Make(const Pixels& px, int w, int h, const std::string& options, const std::string& name)
    {
        // The source pixels are kept under a name built from the output's name, so a test could
        // make several files in one folder without one overwriting another's source.
        fs::path raw = m_dir / (name + ".src.rgba");
        WriteRgba(raw, px);
        fs::path out = m_dir / name;
        // Options ending in "FORMAT:" pick the encoder: the output name follows without a blank.
        const bool format = !options.empty() && options.back() == ':';
        // Raw input has no header, so size and depth must stand before the file they describe.
        // With the options "PNG32:" the command ends in PNG32:'path', while "-quality 100" is
        // followed by a blank and the path.
        int rc = RunTool(m_tool + " -size " + std::to_string(w) + "x" + std::to_string(h) + " -depth 8 rgba:" + Q(raw) +
                     " " + options + (format ? "" : " ") + Q(out));
        // An ASSERT cannot be used here, because it returns without a value and this method
        // returns a path. After a failure the test goes on and stops at its own decode check.
        EXPECT_EQ(rc, 0) << "convert failed for " << name;
        return out;
    }

    std::string m_tool;
    gvtest::TempDir m_dir;
};

struct ToolCase {
    const char* name;    // file name; its extension picks the reader
    const char* options; // ImageMagick options, a trailing "FORMAT:" picks the encoder
    bool alpha;
    bool fewColours;
    bool transparentIsZero;
};

// Joins the tool fixture with a table row as parameter: each row becomes one test with its own
// folder, so a format that breaks is reported by name without hiding the others.
class ToolMadeFiles : public WithConvert, public ::testing::WithParamInterface<ToolCase> {};

// The expected pixels come from decoding the finished file and not from the source picture.
// Whatever the encoder changed, such as reduced colours or grey levels, is then in the reference
// too and only the reader is under test.
TEST_P(ToolMadeFiles, DecodeToTheReferencePixels)
{
    const ToolCase& c = GetParam();
    // An odd width leaves rows that do not end on a byte or word boundary: at 2 bits per pixel, 37
    // pixels take 74 bits, so the tenth byte is partly padding that the reader must skip.
    const int w = 37, h = 23;
    Pixels src = MakePicture(w, h, c.alpha, c.fewColours);
    fs::path file = Make(src, w, h, c.options, c.name);
    Pixels ref;
    ASSERT_TRUE(ReferenceDecode(m_tool, file, w, h, ref));
    Index(m_dir.Path());
    // The JPEG 2000 reader works through a library that has to be set before the first read, so it
    // is loaded here for those two extensions.
    if (file.extension() == ".j2k" || file.extension() == ".jp2") {
        ImageLib::SetJ2KLibrary(ImageLib::J2kLoadLibrary("j2k-codec.dll"));
        for (uint32_t& v : ref)
            v |= 0xFF000000u; // the reader makes every pixel opaque
    }
    // The false argument turns off the lookup of an alpha companion, so the pixels come from this
    // one file.
    ImagePtr img(ImageLib::GetImage(file.string(), false));
    EXPECT_TRUE(SamePixels(img.get(), ref, w, h, c.transparentIsZero));
}

INSTANTIATE_TEST_SUITE_P(
    Formats, ToolMadeFiles,
    ::testing::Values(ToolCase{"rgba.png", "PNG32:", true, false, false},
                      ToolCase{"rgb.png", "PNG24:", false, false, false},
                      ToolCase{"palette.png", "PNG8:", true, true, false},
                      ToolCase{"grey.png", "-colorspace Gray -type Grayscale PNG:", false, false, false},
                      ToolCase{"greyalpha.png", "-colorspace Gray -type GrayscaleAlpha PNG:", true, false, false},
                      ToolCase{"grey2bit.png", "-colorspace Gray -type Grayscale -depth 2 PNG:", false, false, false},
                      ToolCase{"rgba16.png", "-depth 16 PNG64:", true, false, false},
                      ToolCase{"rgb16.png", "-depth 16 PNG48:", false, false, false},
                      ToolCase{"interlaced.png", "-interlace PNG PNG32:", true, false, false},
                      ToolCase{"interlaced16.png", "-interlace PNG -depth 16 PNG64:", true, false, false},
                      ToolCase{"plain.gif", "+dither -colors 32", false, true, true},
                      ToolCase{"interlaced.gif", "+dither -colors 32 -interlace GIF", false, true, true},
                      ToolCase{"transparent.gif", "+dither -colors 32", true, true, true},
                      ToolCase{"topleft.tga", "-orient TopLeft -compress None", true, false, false},
                      ToolCase{"lossless.jp2", "-quality 100", false, false, false},
                      ToolCase{"codestream.j2k", "-quality 100", false, false, false},
                      ToolCase{"withalpha.jp2", "-quality 100", true, false, false}),
    [](const auto& info) {
        // GoogleTest takes only letters, digits and underscores in test names, so "rgba.png"
        // becomes "rgba_png". The results must stay distinct, which a new row should keep in mind.
        std::string n = info.param.name;
        for (char& ch : n)
            if (!isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return n;
    });

struct JpegCase {
    const char* name;
    const char* options;
};

class ToolMadeJpeg : public WithConvert, public ::testing::WithParamInterface<JpegCase> {};

// JPEG loses detail when written, so the source picture is no yardstick. The reader must match
// libjpeg's default decoding to the last bit, which would fail if it chose another transform or
// chroma upsampling with different results.
TEST_P(ToolMadeJpeg, DecodesLikeLibjpeg)
{
    // Neither side is a multiple of 8, so the right and lower edges fall inside a block: 45 is
    // five blocks and 5 pixels, 29 is three blocks and 5 rows. The padding there must not reach
    // the image.
    const int w = 45, h = 29;
    fs::path file = Make(MakePicture(w, h, false, false), w, h, GetParam().options, GetParam().name);
    JpegRef ref;
    ASSERT_TRUE(LibjpegDecode(file, ref));
    Index(m_dir.Path());
    ImagePtr img(ImageLib::GetImage(file.string(), false));
    EXPECT_TRUE(SamePixels(img.get(), ref.px, w, h, false));
}

INSTANTIATE_TEST_SUITE_P(Kinds, ToolMadeJpeg,
                         ::testing::Values(JpegCase{"baseline.jpg", "-quality 90"},
                                           JpegCase{"progressive.jpg", "-quality 85 -interlace Plane"},
                                           JpegCase{"grey.jpg", "-colorspace Gray"},
                                           JpegCase{"subsampled.jpg", "-sampling-factor 2x2 -quality 70"}),
                         [](const auto& info) { return std::string(info.param.name).substr(0, std::string(info.param.name).find('.')); });

TEST_F(WithConvert, BottomLeftTgaIsRefused)
{
    // ImageMagick's default TGA origin is bottom-left, which the reader does not take.
    fs::path file = Make(MakePicture(8, 4, true, false), 8, 4, "-compress None", "bottom.tga");
    // The TGA reader is called directly, so the error text is its own and no other file names are
    // tried.
    Index(m_dir.Path());
    ImagePtr img(ImageLib::ReadTGAImage(file.string()));
    EXPECT_EQ(img, nullptr);
    EXPECT_NE(ImageLib::LastError().find("descriptor 0x08"), std::string::npos) << ImageLib::LastError();
}

// ---- Writers, read back by the reference libraries --------------------------------------

TEST(ImageWriters, PngWrittenReadsBackThroughLibpng)
{
    gvtest::TempDir dir;
    const int w = 31, h = 17;
    Pixels src = MakePicture(w, h, true, false);
    Image img(w, h);
    std::copy(src.begin(), src.end(), img.bits);
    fs::path out = dir / "written.png";
    ASSERT_TRUE(ImageLib::WritePNGImage(out.string(), &img)) << ImageLib::LastError();
    // The writer works through a temporary name beside the target; after a success nothing may be
    // left under it.
    EXPECT_FALSE(fs::exists(dir / "written.png.tmp"));
    int rw = 0, rh = 0;
    Pixels back;
    ASSERT_TRUE(LibpngDecode(out, rw, rh, back));
    ASSERT_EQ(rw, w);
    ASSERT_EQ(rh, h);
    // PNG is lossless, so colours and partial alpha must come back without any difference,
    // including colours beneath clear pixels.
    EXPECT_EQ(back, src);
}

TEST(ImageWriters, JpegWrittenReadsBackThroughLibjpeg)
{
    gvtest::TempDir dir;
    const int w = 40, h = 24;
    // Smooth ramps keep JPEG's loss small. The factors stay below 256 at this size, with red
    // reaching 39 * 6 = 234 and green 23 * 10 = 230, so no channel spills into its neighbour.
    // Alpha varies to show that it has no effect on the colours.
    Pixels src(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            src[static_cast<size_t>(y) * w + x] = uint32_t(x * 3) << 24 | uint32_t(x * 6) << 16 | uint32_t(y * 10) << 8 | 0x80;
    Image img(w, h);
    std::copy(src.begin(), src.end(), img.bits);
    fs::path out = dir / "written.jpg";
    ASSERT_TRUE(ImageLib::WriteJPEGImage(out.string(), &img, 95)) << ImageLib::LastError();
    JpegRef ref;
    ASSERT_TRUE(LibjpegDecode(out, ref));
    ASSERT_EQ(ref.width, w);
    ASSERT_EQ(ref.height, h);
    EXPECT_EQ(ref.components, 3);
    // Alpha is dropped; colours survive within JPEG's loss at this quality.
    long total = 0;
    // Sums the differences over red, green and blue; stopping at bit 24 leaves alpha out. There
    // are 40 * 24 * 3 = 2880 samples, so an average below 2 means a total below 5760.
    for (size_t i = 0; i < src.size(); ++i)
        for (int s = 0; s < 24; s += 8)
            total += std::abs(int((src[i] >> s) & 0xFF) - int((ref.px[i] >> s) & 0xFF));
    EXPECT_LT(double(total) / (src.size() * 3), 2.0);
}

TEST(ImageWriters, BackslashesSeparateFolders)
{
    gvtest::TempDir dir;
    fs::create_directories(dir / "shots");
    Image img(2, 2);
    std::fill(img.bits, img.bits + 4, 0xFF445566u);
    // The path mixes separators: the temporary folder has the platform's own and the rest has
    // backslashes. The writer must convert them, or one oddly named file would appear in place of
    // one inside shots.
    EXPECT_TRUE(ImageLib::WritePNGImage(dir.Path().string() + "\\shots\\a.png", &img));
    EXPECT_TRUE(ImageLib::WriteJPEGImage(dir.Path().string() + "\\shots\\a.jpg", &img, 80));
    EXPECT_TRUE(fs::exists(dir / "shots" / "a.png"));
    EXPECT_TRUE(fs::exists(dir / "shots" / "a.jpg"));
}

TEST(ImageWriters, FailedWriteLeavesTheOldFileAndNoTemporary)
{
    gvtest::TempDir dir;
    Image img(4, 4);
    std::fill(img.bits, img.bits + 16, 0xFF102030u);
    // The parent folder does not exist and the writers do not create it, so both report failure
    // and leave a reason in LastError.
    EXPECT_FALSE(ImageLib::WritePNGImage((dir / "missing" / "a.png").string(), &img));
    EXPECT_FALSE(ImageLib::WriteJPEGImage((dir / "missing" / "a.jpg").string(), &img, 80));
    EXPECT_FALSE(ImageLib::LastError().empty());
    // An existing file survives a write that fails.
    gvtest::WriteFile(dir / "old.png", "previous");
    // An image without pixels and a null image must both be turned down before the target is
    // touched, as the unchanged content checked below shows.
    Image empty;
    EXPECT_FALSE(ImageLib::WritePNGImage((dir / "old.png").string(), &empty));
    EXPECT_FALSE(ImageLib::WriteJPEGImage((dir / "old.png").string(), nullptr, 80));
    EXPECT_EQ(gvtest::ReadFile(dir / "old.png"), "previous");
    // A write that cannot replace the target (a folder stands there) keeps it and cleans up.
    fs::create_directories(dir / "taken.png" / "x");
    // The target is a folder with something in it, which a rename cannot replace. The failure thus
    // comes at the last step, after the image itself could be written, and the temporary file has
    // to be removed then.
    EXPECT_FALSE(ImageLib::WritePNGImage((dir / "taken.png").string(), &img));
    EXPECT_TRUE(fs::is_directory(dir / "taken.png" / "x"));
    EXPECT_FALSE(fs::exists(dir / "taken.png.tmp"));
}

// ---- Dispatcher and alpha companions -----------------------------------------------------

Image* Solid(int w, int h, uint32_t argb)
{
    // The caller owns the returned image; the two helpers below put it straight into an ImagePtr.
    Image* img = new Image(w, h);
    std::fill(img->bits, img->bits + static_cast<size_t>(w) * h, argb);
    return img;
}

// Returns nothing because ASSERT needs a void function. A failed ASSERT leaves this helper but not
// the calling test, which then fails at its own checks.
void WritePng(const fs::path& p, int w, int h, uint32_t argb)
{
    ImagePtr img(Solid(w, h, argb));
    ASSERT_TRUE(ImageLib::WritePNGImage(p.string(), img.get()));
}

void WriteJpg(const fs::path& p, int w, int h, uint32_t argb)
{
    ImagePtr img(Solid(w, h, argb));
    ASSERT_TRUE(ImageLib::WriteJPEGImage(p.string(), img.get(), 100));
}

// A pure colour through JPEG at quality 100 comes back within a step or two.
bool Near(uint32_t got, uint32_t want)
{
    // All four channels are compared, alpha included, with up to 3 steps allowed in each. Callers
    // that care about colour alone set the alpha bits on the value they pass in.
    for (int s = 0; s < 32; s += 8)
        if (std::abs(int((got >> s) & 0xFF) - int((want >> s) & 0xFF)) > 3)
            return false;
    return true;
}

TEST(GetImage, ExtensionOrderAndExplicitExtension)
{
    gvtest::TempDir dir;
    // The two files share a base name but differ in colour, red for .jpg and blue for .png, so the
    // pixel shows which of them was read.
    WriteJpg(dir / "back.jpg", 4, 4, 0xFFFF0000u);
    WritePng(dir / "back.png", 4, 4, 0xFF0000FFu);
    fs::create_directories(dir / "v1.2");
    WritePng(dir / "v1.2" / "pic.png", 2, 2, 0xFF00FF00u);
    Index(dir.Path());
    ImagePtr any(ImageLib::GetImage((dir / "back").string(), false));
    ASSERT_TRUE(any);
    EXPECT_TRUE(Near(any->bits[0], 0xFFFF0000u)) << std::hex << any->bits[0]; // .jpg comes before .png
    ImagePtr png(ImageLib::GetImage((dir / "back.png").string(), false));
    ASSERT_TRUE(png);
    EXPECT_EQ(png->bits[0], 0xFF0000FFu);
    ImagePtr upper(ImageLib::GetImage((dir / "back.PNG").string(), false));
    ASSERT_TRUE(upper); // the extension compares without case, the reader gets ".png"
    EXPECT_EQ(upper->bits[0], 0xFF0000FFu);
    // An extension outside the reader's list gives null even though back.jpg and back.png are
    // there; it is not dropped to try the base name.
    for (const char* ext : {".jpeg", ".bmp"})
        EXPECT_EQ(ImagePtr(ImageLib::GetImage((dir / ("back" + std::string(ext))).string(), false)), nullptr) << ext;
    // A dot in a folder name is not an extension.
    EXPECT_TRUE(ImagePtr(ImageLib::GetImage((dir / "v1.2" / "pic").string(), false)));
}

TEST(GetImage, RelativeNamesThroughTheIndexIgnoreLetterCase)
{
    gvtest::TempDir dir;
    fs::create_directories(dir / "images");
    fs::create_directories(dir / "screen" / "x");
    // The names on disk are in capitals and the test asks in small letters with backslashes, so a
    // match has to come from the index and not from the file system.
    WriteJpg(dir / "images" / "BACK.JPG", 4, 4, 0xFFFF0000u);
    WritePng(dir / "images" / "BACK.PNG", 4, 4, 0xFF0000FFu);
    WriteJpg(dir / "screen" / "x" / "BG.JPG", 2, 2, 0xFF00FF00u);
    WritePng(dir / "screen" / "x" / "BG_.PNG", 2, 2, 0xFF909090u);
    Index(dir.Path());
    ImagePtr any(ImageLib::GetImage("images\\back", false));
    ASSERT_TRUE(any);
    EXPECT_TRUE(Near(any->bits[0], 0xFFFF0000u));
    ImagePtr png(ImageLib::GetImage("images\\back.png", false));
    ASSERT_TRUE(png);
    EXPECT_EQ(png->bits[0], 0xFF0000FFu);
    ImagePtr bg(ImageLib::LoadImageWithAlpha("screen\\x\\bg"));
    ASSERT_TRUE(bg);
    EXPECT_EQ(bg->bits[0] >> 24, 0x90u);
    // Alpha was already checked against the companion's blue byte 0x90, so it is forced to 255
    // here and the comparison covers the JPEG's colour alone.
    EXPECT_TRUE(Near(bg->bits[0] | 0xFF000000u, 0xFF00FF00u));
}

TEST(GetImage, JpegWithUnderscorePngAlpha)
{
    gvtest::TempDir dir;
    WriteJpg(dir / "bg.jpg", 6, 5, 0xFF2050F0u);
    WritePng(dir / "bg_.png", 6, 5, 0xFF7F7F7Fu); // grey 0x7F: the blue byte is the alpha
    Index(dir.Path());
    ImagePtr img(ImageLib::LoadImageWithAlpha((dir / "bg").string()));
    ASSERT_TRUE(img);
    EXPECT_EQ(img->bits[0] >> 24, 0x7Fu);
    EXPECT_TRUE(Near(img->bits[0] | 0xFF000000u, 0xFF2050F0u)) << std::hex << img->bits[0];
    // Without alpha lookup the JPEG stays opaque.
    ImagePtr plain(ImageLib::GetImage((dir / "bg").string(), false));
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->bits[0] >> 24, 0xFFu);
}

TEST(GetImage, PrefixedUnderscoreCompanionIsFoundFirst)
{
    gvtest::TempDir dir;
    WriteJpg(dir / "pic.jpg", 3, 3, 0xFF808080u);
    WritePng(dir / "_pic.jpg.png", 3, 3, 0xFF000011u); // never looked at: ".jpg.png" is no reader's name
    WriteJpg(dir / "_pic.jpg", 3, 3, 0xFF404040u);     // folder + "_" + file name
    WritePng(dir / "pic.jpg_.png", 3, 3, 0xFF000022u); // only tried when the first is absent
    Index(dir.Path());
    ImagePtr img(ImageLib::LoadImageWithAlpha((dir / "pic.jpg").string()));
    ASSERT_TRUE(img);
    // Each candidate has its own grey, so the alpha names its source: 0x40 for _pic.jpg, 0x22 for
    // pic.jpg_.png and 0x11 for _pic.jpg.png. The tolerance is needed because the winning
    // companion is itself a JPEG, and 3 steps cannot confuse these values.
    EXPECT_TRUE(Near(img->bits[0] >> 24, 0x40)) << std::hex << img->bits[0];
}

TEST(GetImage, AlphaOnlyCompanionTakesTheAlphaOnlyColour)
{
    gvtest::TempDir dir;
    // There is no "glow" picture, only its companion. The result then has one flat colour and
    // takes its shape from the companion's alpha.
    WritePng(dir / "glow_.png", 5, 2, 0xFF3A3A3Au);
    Index(dir.Path());
    ImagePtr white(ImageLib::LoadImageWithAlpha((dir / "glow").string()));
    ASSERT_TRUE(white);
    EXPECT_EQ(white->bits[0], 0x3AFFFFFFu);
    ImageLib::SetAlphaOnlyColor(0x123456);
    ImagePtr tinted(ImageLib::LoadImageWithAlpha((dir / "glow").string()));
    // The colour is state shared by the whole library, so it is put back before the next ASSERT
    // could end the test and leave the tint for later tests.
    ImageLib::SetAlphaOnlyColor(0xFFFFFF);
    ASSERT_TRUE(tinted);
    EXPECT_EQ(tinted->bits[9], 0x3A123456u);
}

TEST(GetImage, CompanionOfAnotherSizeLeavesAlphaAlone)
{
    gvtest::TempDir dir;
    WritePng(dir / "door.png", 4, 4, 0x80112233u);
    // Its blue byte is 0, so if this 4 x 5 companion were applied to the 4 x 4 picture, alpha
    // would turn 0 instead of staying 0x80.
    WritePng(dir / "door_.png", 4, 5, 0xFF000000u);
    Index(dir.Path());
    ImagePtr img(ImageLib::LoadImageWithAlpha((dir / "door").string()));
    ASSERT_TRUE(img);
    EXPECT_EQ(img->bits[0], 0x80112233u);
}

TEST(GetImage, NothingFoundGivesNullWithReason)
{
    gvtest::TempDir dir;
    // The signature is right and what follows is not, so the file passes a check of the first
    // bytes and fails inside the PNG library.
    gvtest::WriteFile(dir / "broken.png", "\x89PNG\r\n\x1a\n garbage");
    Index(dir.Path());
    EXPECT_EQ(ImagePtr(ImageLib::LoadImageWithAlpha((dir / "nothing").string())), nullptr);
    EXPECT_NE(ImageLib::LastError().find("cannot open"), std::string::npos);
    EXPECT_EQ(ImagePtr(ImageLib::GetImage((dir / "broken").string(), true)), nullptr);
    // Searching backwards from position 0 can match only at the start, so this tests that the
    // message begins with "PNG: ".
    EXPECT_EQ(ImageLib::LastError().rfind("PNG: ", 0), 0u) << ImageLib::LastError();
}

// ---- files other programs made (tests/files/pictures) ------------------------------------

// Each committed picture against ImageMagick's decoding of the same file, made at test time.
TEST_F(WithConvert, CommittedPicturesDecodeAsImageMagickDecodesThem)
{
    enum Check {
        Exact,       // every pixel equal
        Opaque,      // equal with alpha 255 (JPEG 2000 is drawn opaque)
        ZeroIfClear, // equal, a transparent pixel 0 (GIF)
        Inks,        // CMYK turned into colour: within one level
        CutShort,    // equal, and libjpeg's warning is said
    };
    const struct {
        const char* file;
        Check check;
    } cases[] = {
        {"rgba.png", Exact},           {"rgb.png", Exact},
        {"palette.png", Exact},        {"grey.png", Exact},
        {"grey16.png", Exact},         {"greyalpha.png", Exact},
        {"grey2bit.png", Exact},       {"rgba16.png", Exact},
        {"interlaced.png", Exact},     {"baseline.jpg", Exact},
        {"progressive.jpg", Exact},    {"grey.jpg", Exact},
        {"subsampled420.jpg", Exact},  {"subsampled422.jpg", Exact},
        {"subsampled444.jpg", Exact},  {"cmyk.jpg", Inks},
        {"cut.jpg", CutShort},         {"plain.gif", ZeroIfClear},
        {"transparent.gif", ZeroIfClear}, {"topleft.tga", Exact},
        {"rgb.jp2", Opaque},           {"rgba.jp2", Opaque},
        {"grey.jp2", Opaque},          {"rgb16.jp2", Opaque},
        {"codestream.j2k", Opaque},
    };
    // One size holds for the whole folder: ReferenceDecode turns down a file of any other size, so
    // a picture added to the table must be 37 x 23.
    constexpr int kW = 37, kH = 23;
    // The pictures are copied because ReferenceDecode writes its raw output next to its input,
    // which would otherwise litter the committed folder.
    for (const auto& entry : fs::directory_iterator(GV_PICTURES))
        fs::copy_file(entry.path(), m_dir / entry.path().filename());
    Index(m_dir.Path());
    ImageLib::SetJ2KLibrary(ImageLib::J2kLoadLibrary("j2k-codec.dll"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const fs::path file = m_dir / c.file;
        Pixels ref;
        ASSERT_TRUE(ReferenceDecode(m_tool, file, kW, kH, ref));
        // A new capture starts for each picture and after the reference decoding, so a warning
        // found in it comes from this reader and this file.
        platform::ScopedLogCapture log;
        ImagePtr img(ImageLib::GetImage(file.string(), false));
        ASSERT_TRUE(img) << ImageLib::LastError();
        ASSERT_EQ(img->width, kW);
        ASSERT_EQ(img->height, kH);
        int largest = 0;
        for (size_t i = 0; i < ref.size(); ++i) {
            uint32_t want = ref[i];
            if (c.check == Opaque)
                want |= 0xFF000000u;
            if (c.check == ZeroIfClear && (want >> 24) == 0)
                want = 0;
            // Keeps the largest difference in any one channel over the whole picture. One pixel
            // with 0x11 against 0x10 in red is enough to make it 1, which passes for the CMYK file
            // and fails for the rest.
            for (int shift = 0; shift < 32; shift += 8)
                largest = std::max(largest, std::abs(int((img->bits[i] >> shift) & 0xFF) - int((want >> shift) & 0xFF)));
        }
        EXPECT_LE(largest, c.check == Inks ? 1 : 0);
        const bool warned = log.Text().find("JPEG: Premature end of JPEG file in " + file.string()) != std::string::npos;
        // Comparing two truth values checks both ways: the shortened file must cause the warning,
        // and the other files must not.
        EXPECT_EQ(warned, c.check == CutShort) << log.Text();
    }
}

// Files that are there but are no picture the readers take: null, with the reader's reason
// and the names tried.
TEST(GetImage, CommittedUnreadablePicturesGiveTheReaderReason)
{
    // The reason must open the message, while the list of names may stand anywhere in it. For
    // "torn" the list goes on past .png to other extensions, yet the PNG reader's message has to
    // be the one that is kept.
    const struct {
        const char* asked; // as a layout names it
        const char* reason;
        const char* tried;
    } cases[] = {
        {"torn", "PNG: Read Error: the file ends early in ", "names tried: @torn.tga .jpg .png .gif .j2k .jp2, @_torn.tga"},
        {"jpegbytes.png", "PNG: Not a PNG file in ", "names tried: @jpegbytes.png, @_jpegbytes.png"},
        {"webpbytes.png", "PNG: Not a PNG file in ", "names tried: @webpbytes.png, @_webpbytes.png"},
        {"empty.png", "PNG: the file is empty: ", "names tried: @empty.png"},
        {"bottomleft", "TGA: unsupported pixel depth 32 / descriptor 0x08 (only 32-bit, top-left)",
         "names tried: @bottomleft.tga .jpg"},
        {"nothing", "cannot open ", "names tried: @nothing.tga .jpg .png .gif .j2k .jp2, @_nothing.tga"},
    };
    gvtest::TempDir dir;
    for (const auto& entry : fs::directory_iterator(GV_PICTURES))
        fs::copy_file(entry.path(), dir / entry.path().filename());
    Index(dir.Path());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asked);
        EXPECT_EQ(ImagePtr(ImageLib::LoadImageWithAlpha((dir / c.asked).string())), nullptr);
        const std::string& why = ImageLib::LastError();
        EXPECT_EQ(why.rfind(c.reason, 0), 0u) << why;
        // The "@" marks become the folder with a trailing separator, which joining with an empty
        // name produces, so "@torn.tga" turns into the full path of torn.tga.
        std::string tried = c.tried; // @: the folder
        for (size_t at = tried.find('@'); at != std::string::npos; at = tried.find('@', at))
            tried.replace(at, 1, (dir / "").string());
        EXPECT_NE(why.find(tried), std::string::npos) << why;
    }
}

// ---- TGA ---------------------------------------------------------------------------------

std::string TgaHeader(int type, int w, int h, int depth, int descriptor, int idLength = 0)
{
    // Starting from 18 zero bytes leaves the fields not set below at zero, so there is no colour
    // map and the origin is 0.
    std::string s(18, '\0');
    s[0] = static_cast<char>(idLength);
    s[2] = static_cast<char>(type);
    // Sizes are stored low byte first: a width of 2 gives 02 00 and 65535 gives FF FF.
    s[12] = static_cast<char>(w & 0xFF);
    s[13] = static_cast<char>(w >> 8);
    s[14] = static_cast<char>(h & 0xFF);
    s[15] = static_cast<char>(h >> 8);
    s[16] = static_cast<char>(depth);
    s[17] = static_cast<char>(descriptor);
    return s;
}

TEST(Tga, ReadsTopLeftBgraAndSkipsTheImageId)
{
    // The header announces a 3-byte id, and "ID!" fills it; a reader that ignored it would take
    // those letters as the first pixel. Pixel bytes stand in the order B, G, R, A, so 01 02 03 04
    // becomes 0x04030201.
    std::string f = TgaHeader(2, 2, 1, 32, 0x28, 3) + "ID!" + std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8);
    ImagePtr img(ImageLib::DecodeTGA(reinterpret_cast<const uint8_t*>(f.data()), f.size()));
    ASSERT_TRUE(img);
    EXPECT_EQ(img->bits[0], 0x04030201u);
    EXPECT_EQ(img->bits[1], 0x08070605u);
}

TEST(Tga, DamagedOrUnsupportedFilesGiveNullWithReason)
{
    // The sizes sit close to the limits: 10 bytes is short of the 18-byte header, and 4 x 4 pixels
    // need 64 bytes where 63 are given. The huge case has no pixels behind it at all, yet it must
    // be refused for its size and not as truncated.
    struct Case {
        const char* what;
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"short header", std::string(10, '\0'), "header is truncated"},
        {"24-bit", TgaHeader(2, 1, 1, 24, 0x20) + "abc", "pixel depth 24"},
        {"bottom-left", TgaHeader(2, 1, 1, 32, 0x08) + "abcd", "descriptor 0x08"},
        {"run-length", TgaHeader(10, 1, 1, 32, 0x28) + "abcde", "image type 10"},
        {"no pixels", TgaHeader(2, 0, 5, 32, 0x28), "no pixels"},
        {"truncated pixels", TgaHeader(2, 4, 4, 32, 0x28) + std::string(63, 'x'), "truncated"},
        {"huge", TgaHeader(2, 65535, 65535, 32, 0x28), "too large"},
        {"id past end", TgaHeader(2, 1, 1, 32, 0x28, 200) + "abcd", "truncated"},
    };
    for (const Case& c : cases) {
        ImagePtr img(ImageLib::DecodeTGA(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size()));
        EXPECT_EQ(img, nullptr) << c.what;
        EXPECT_NE(ImageLib::LastError().find(c.reason), std::string::npos) << c.what << ": " << ImageLib::LastError();
    }
}

// ---- GIF ---------------------------------------------------------------------------------

// A small GIF encoder: literal codes only, with a clear code whenever the next code
// would grow the code size (or never, to fill the table).
class GifWriter {
public:
    // The minimum code size is separate from the palette size, so tests can code indices that the
    // colour table does not have. The default of 4 allows indices 0 to 15.
    explicit GifWriter(int minCodeSize = 4) : m_min(minCodeSize) {}

    std::string Build(int w, int h, const std::vector<uint8_t>& indices, int paletteBits, bool interlaced,
                      int transparent = -1, bool clearWhenFull = true, const std::string& extra = {})
    {
        std::string s = "GIF89a";
        Put16(s, w);
        Put16(s, h);
        // The high bit announces a global colour table and the low three bits hold its size as a
        // power of two less one: 4 palette bits give 0x83 and 16 entries.
        s += static_cast<char>(0x80 | (paletteBits - 1));
        s += '\0';
        s += '\0';
        // This formula must stay in step with GifColour, which the tests use for the expected
        // pixels. Entry 3 is 30 CF 0F.
        for (int i = 0; i < (1 << paletteBits); ++i) {
            s += static_cast<char>(i * 16);
            s += static_cast<char>(255 - i * 16);
            s += static_cast<char>(i * 5);
        }
        s += extra;
        if (transparent >= 0) {
            // The transparent index applies to the image that follows, so this block comes after
            // the extra extensions and right before the image. A negative index leaves the block
            // out.
            s += "\x21\xF9\x04\x01";
            // The two zero bytes need an explicit length, because a plain literal would end at the
            // first of them.
            s += std::string("\0\0", 2);
            s += static_cast<char>(transparent);
            s += '\0';
        }
        s += ',';
        Put16(s, 0);
        Put16(s, 0);
        Put16(s, w);
        Put16(s, h);
        s += static_cast<char>(interlaced ? 0x40 : 0);
        s += static_cast<char>(m_min);
        std::string data = Encode(indices, clearWhenFull);
        // Image data travels in blocks of at most 255 bytes, each led by its length: 600 bytes
        // become 255, 255 and 90. A block of length 0 then closes the data, which is why no empty
        // block may be written here.
        for (size_t i = 0; i < data.size(); i += 255) {
            size_t n = std::min<size_t>(255, data.size() - i);
            s += static_cast<char>(n);
            s += data.substr(i, n);
        }
        s += '\0';
        s += ';';
        return s;
    }

private:
    static void Put16(std::string& s, int v)
    {
        s += static_cast<char>(v & 0xFF);
        s += static_cast<char>((v >> 8) & 0xFF);
    }

    std::string Encode(const std::vector<uint8_t>& indices, bool clearWhenFull)
    {
        // With a minimum of 4, codes 0 to 15 are colours, 16 is clear and 17 is the end. Codes
        // start 5 bits wide and the first free table entry is 18.
        const int clear = 1 << m_min;
        int size = m_min + 1, nextFree = clear + 2;
        bool afterReset = true;
        std::string out;
        uint32_t acc = 0;
        int bits = 0;
        auto emit = [&](int code) {
            // Codes are packed from the low bit up. Clear (16) followed by index 5 at 5 bits each
            // gives 16 + (5 << 5) = 0xB0 as the first byte, with two bits kept for the next one.
            acc |= static_cast<uint32_t>(code) << bits;
            bits += size;
            while (bits >= 8) {
                out += static_cast<char>(acc & 0xFF);
                acc >>= 8;
                bits -= 8;
            }
        };
        emit(clear);
        for (uint8_t idx : indices) {
            // Clearing one entry before the width would grow keeps it constant for the whole
            // stream. With a minimum of 4 this happens when nextFree is 31, so each clear is
            // followed by up to 14 indices.
            if (clearWhenFull && !afterReset && nextFree + 1 == (1 << size)) {
                emit(clear);
                size = m_min + 1;
                nextFree = clear + 2;
                afterReset = true;
            }
            emit(idx);
            // A decoder has no previous code right after a clear and so adds no entry for the
            // first one. The counter has to skip it too, or the two sides would change width at
            // different codes.
            if (afterReset) {
                afterReset = false;
                continue;
            }
            // Follows the decoder's table, which gains one entry per code though this encoder
            // never uses those entries. The width grows at each power of two but stays at 12 bits
            // once the table holds 4096.
            if (nextFree < 4096) {
                ++nextFree;
                if (nextFree == (1 << size) && nextFree < 4096)
                    ++size;
            }
        }
        emit(clear + 1);
        // The last bits are padded with zeros to a full byte; without this the end code could be
        // cut off.
        if (bits > 0)
            out += static_cast<char>(acc & 0xFF);
        return out;
    }

    int m_min;
};

// The palette entry that GifWriter::Build writes for this index, as an opaque word: index 3 gives
// 0xFF30CF0F.
uint32_t GifColour(int i)
{
    return 0xFF000000u | uint32_t(i * 16 & 0xFF) << 16 | uint32_t((255 - i * 16) & 0xFF) << 8 | uint32_t(i * 5 & 0xFF);
}

ImagePtr DecodeGif(const std::string& s)
{
    return ImagePtr(ImageLib::DecodeGIF(reinterpret_cast<const uint8_t*>(s.data()), s.size()));
}

TEST(Gif, InterlacedRowsFillInPassOrder)
{
    const int w = 3, h = 10;
    std::vector<uint8_t> idx;
    for (int k = 0; k < h; ++k)
        idx.insert(idx.end(), w, static_cast<uint8_t>(k)); // the k-th row of the stream has index k
    ImagePtr img = DecodeGif(GifWriter().Build(w, h, idx, 4, true));
    ASSERT_TRUE(img) << ImageLib::LastError();
    // Interlacing sends rows 0 and 8 first, then 4, then 2 and 6, then the odd rows. Stream row 3
    // therefore belongs at picture row 2. Ten rows are enough for each of the four passes to hold
    // at least one.
    const int order[h] = {0, 8, 4, 2, 6, 1, 3, 5, 7, 9};
    for (int k = 0; k < h; ++k)
        EXPECT_EQ(img->bits[order[k] * w], GifColour(k)) << "stream row " << k;
}

TEST(Gif, TransparentIndexGivesZeroAndOtherExtensionsAreSkipped)
{
    std::vector<uint8_t> idx = {5, 1, 5, 2};
    // The length is given because the block ends in a zero byte that a plain literal would lose;
    // the application block below needs it for the same reason.
    std::string comment = std::string("\x21\xFE\x03hey\x00", 7);
    std::string app = std::string("\x21\xFF\x0bNETSCAPE2.0\x03\x01\x00\x00\x00", 19);
    ImagePtr img = DecodeGif(GifWriter().Build(2, 2, idx, 4, false, 5, true, comment + app));
    ASSERT_TRUE(img) << ImageLib::LastError();
    EXPECT_EQ(img->bits[0], 0u);
    EXPECT_EQ(img->bits[1], GifColour(1));
    EXPECT_EQ(img->bits[2], 0u);
    EXPECT_EQ(img->bits[3], GifColour(2));
}

TEST(Gif, FullTableWithoutClearStopsDecoding)
{
    // The 5000 pixels are chosen to outlast the table: without a clear it is full after 4079 of
    // them, so the stop falls inside the picture.
    const int w = 100, h = 50;
    std::vector<uint8_t> idx(static_cast<size_t>(w) * h, 1);
    ImagePtr img = DecodeGif(GifWriter().Build(w, h, idx, 4, false, -1, false));
    ASSERT_TRUE(img) << ImageLib::LastError();
    // One code right after the clear adds no entry; entries 18..4095 take 4078 more.
    EXPECT_EQ(img->bits[4078], GifColour(1));
    EXPECT_EQ(img->bits[4079], 0u);
    EXPECT_EQ(img->bits[w * h - 1], 0u);
}

TEST(Gif, MinimumCodeSizesUpToElevenDecode)
{
    const int w = 40, h = 30;
    std::vector<uint8_t> idx(static_cast<size_t>(w) * h);
    // The added i / 13 shifts the pattern as it goes, so a lost or doubled code shows up as wrong
    // pixels. The values stay within the 16 palette entries.
    for (size_t i = 0; i < idx.size(); ++i)
        idx[i] = static_cast<uint8_t>((i * 7 + i / 13) % 16);
    // Within 1200 pixels the sizes up to 10 still pass through a clear code; at 10 it comes after
    // 1022 indices. At 11 the codes are 12 bits from the start and the picture ends before the
    // first clear is due.
    for (int m : {4, 8, 9, 10, 11}) {
        SCOPED_TRACE(m);
        ImagePtr img = DecodeGif(GifWriter(m).Build(w, h, idx, 4, false));
        ASSERT_TRUE(img) << ImageLib::LastError();
        for (size_t i = 0; i < idx.size(); ++i)
            ASSERT_EQ(img->bits[i], GifColour(idx[i])) << "pixel " << i;
    }
}

TEST(Gif, IndicesBeyondTheColourTableAreOpaqueBlack)
{
    std::vector<uint8_t> idx = {3, 9};
    ImagePtr img = DecodeGif(GifWriter().Build(2, 1, idx, 2, false)); // a table of 4 colours
    ASSERT_TRUE(img) << ImageLib::LastError();
    EXPECT_EQ(img->bits[0], GifColour(3));
    EXPECT_EQ(img->bits[1], 0xFF000000u);
}

TEST(Gif, DamagedFilesGiveNullWithReason)
{
    std::vector<uint8_t> idx(16, 2);
    const std::string good = GifWriter().Build(4, 4, idx, 4, false);
    auto withByte = [&](size_t at, char v) {
        std::string s = good;
        s[at] = v;
        return s;
    };
    // Offset 61 is the comma that starts the image. From there, width is at 5, height at 7, flags
    // at 9 and code size at 10. Setting byte 8 to 0x80 makes the height 0x8004, which is negative
    // as a signed 16-bit number.
    const size_t descriptor = 6 + 7 + 48; // header, screen, 16-colour table
    struct Case {
        const char* what;
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"not a gif", "PNG89a", "not a GIF"},
        {"short screen", good.substr(0, 9), "screen descriptor"},
        {"short palette", good.substr(0, 30), "global colour table"},
        {"trailer only", good.substr(0, descriptor) + ";", "no image"},
        {"no image", good.substr(0, descriptor), "no image"},
        {"zero width", withByte(descriptor + 5, 0), "invalid image size"},
        {"negative height", withByte(descriptor + 8, '\x80'), "invalid image size"},
        {"code size 12", withByte(descriptor + 10, 12), "LZW code size"},
        {"code size 0", withByte(descriptor + 10, 0), "LZW code size"},
        {"short descriptor", good.substr(0, descriptor + 4), "descriptor is truncated"},
        {"short extension", good.substr(0, descriptor) + "!\xF9\x09\x01", "extension block"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DecodeGif(c.bytes), nullptr) << c.what;
        EXPECT_NE(ImageLib::LastError().find(c.reason), std::string::npos) << c.what << ": " << ImageLib::LastError();
    }
    // Data that ends early leaves the rest transparent black rather than failing.
    ImagePtr cut = DecodeGif(good.substr(0, descriptor + 13));
    // The cut keeps the descriptor, the code size, the block length and a single data byte. That
    // byte holds the 5-bit clear code and no complete index, so no pixel gets drawn.
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->bits[15], 0u);
}

// ---- PNG damage --------------------------------------------------------------------------

TEST(Png, TruncatedFileGivesNullWithLibraryReason)
{
    gvtest::TempDir dir;
    WritePng(dir / "ok.png", 20, 20, 0xFF102030u);
    std::string bytes = gvtest::ReadFile(dir / "ok.png");
    // The cuts fall at different depths: right after the 8-byte signature, a few bytes past the 33
    // that signature and header chunk take, and 8 bytes before the 12-byte end chunk.
    for (size_t cut : {size_t(8), size_t(40), bytes.size() - 20}) {
        std::string part = bytes.substr(0, cut);
        ImagePtr img(ImageLib::DecodePNG(reinterpret_cast<const uint8_t*>(part.data()), part.size()));
        EXPECT_EQ(img, nullptr) << cut;
        EXPECT_EQ(ImageLib::LastError().rfind("PNG: ", 0), 0u);
    }
    std::string part = bytes.substr(0, 40);
    ImageLib::DecodePNG(reinterpret_cast<const uint8_t*>(part.data()), part.size());
    EXPECT_NE(ImageLib::LastError().find("Read Error"), std::string::npos) << ImageLib::LastError();
}

TEST(Jpeg, EmptyAndTruncatedFiles)
{
    gvtest::TempDir dir;
    gvtest::WriteFile(dir / "empty.jpg", "");
    Index(dir.Path());
    EXPECT_EQ(ImagePtr(ImageLib::ReadJPEGImage((dir / "empty.jpg").string())), nullptr);
    EXPECT_NE(ImageLib::LastError().find("JPEG: "), std::string::npos);
    WriteJpg(dir / "full.jpg", 64, 64, 0xFF336699u);
    std::string bytes = gvtest::ReadFile(dir / "full.jpg");
    // Cut inside the entropy data: the library finishes with a fake end of image.
    gvtest::WriteFile(dir / "cut.jpg", bytes.substr(0, bytes.size() - 30));
    gvtest::WriteFile(dir / "head.jpg", bytes.substr(0, 30));
    // The cut files were written after the first index was built, so the folder is indexed again
    // before they are read.
    Index(dir.Path());
    ImagePtr cut(ImageLib::ReadJPEGImage((dir / "cut.jpg").string()));
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->width, 64);
    // Cut inside the header: no image.
    EXPECT_EQ(ImagePtr(ImageLib::ReadJPEGImage((dir / "head.jpg").string())), nullptr);
}

// ---- JPEG-2000 library contract -----------------------------------------------------------

int OldVersion()
{
    // Takes the place of the library's version function in the next test and reports a version
    // that the reader must turn down.
    return 0x110000;
}

TEST(J2k, UnusableLibraryIsFreedAndStaysUnusable)
{
    gvtest::TempDir dir;
    gvtest::WriteFile(dir / "x.j2k", "\xFF\x4F\xFF\x51");
    Index(dir.Path());
    ImageLib::SetJ2KLibrary(nullptr);
    EXPECT_EQ(ImagePtr(ImageLib::ReadJ2KImage((dir / "x.j2k").string())), nullptr);

    ImageLib::J2kModule* old = ImageLib::J2kLoadLibrary("j2k-codec.dll");
    // Only the version entry is redirected, so the refusal can come from the version number and
    // not from an absent function.
    for (auto& e : old->exports)
        if (e.first == "_J2K_getVersion@0")
            e.second = reinterpret_cast<void*>(&OldVersion);
    ImageLib::SetJ2KLibrary(old);
    EXPECT_EQ(ImagePtr(ImageLib::ReadJ2KImage((dir / "x.j2k").string())), nullptr);
    // After a refusal the reader holds no library, so the test must not touch the module behind
    // "old" again. The same goes for "partial" below.
    EXPECT_EQ(ImageLib::GetJ2KLibrary(), nullptr);

    ImageLib::J2kModule* partial = ImageLib::J2kLoadLibrary("j2k-codec.dll");
    // Dropping one entry point is enough to make the library unusable; the reader must not start
    // with part of its functions.
    partial->exports.pop_back();
    ImageLib::SetJ2KLibrary(partial);
    EXPECT_EQ(ImagePtr(ImageLib::ReadJ2KImage((dir / "x.j2k").string())), nullptr);
    EXPECT_EQ(ImageLib::GetJ2KLibrary(), nullptr);
    EXPECT_EQ(ImageLib::J2kLoadLibrary("other.dll"), nullptr);
}

TEST(J2k, DamagedFileGivesNullWithReason)
{
    gvtest::TempDir dir;
    // The library is set anew because another test may have left none, and without one the read
    // would fail before it looked at the file.
    ImageLib::SetJ2KLibrary(ImageLib::J2kLoadLibrary("j2k-codec.dll"));
    gvtest::WriteFile(dir / "bad.jp2", "not a jpeg-2000 file at all");
    Index(dir.Path());
    EXPECT_EQ(ImagePtr(ImageLib::ReadJ2KImage((dir / "bad.jp2").string())), nullptr);
    EXPECT_NE(ImageLib::LastError().find("not a JPEG-2000 file"), std::string::npos) << ImageLib::LastError();
    // The explicit length keeps the zero byte. The marker announces 0x29 = 41 bytes, as for a
    // picture with one component, but the file ends right there.
    gvtest::WriteFile(dir / "cut.j2k", std::string("\xFF\x4F\xFF\x51\x00\x29", 6));
    Index(dir.Path());
    EXPECT_EQ(ImagePtr(ImageLib::ReadJ2KImage((dir / "cut.j2k").string())), nullptr);
    EXPECT_NE(ImageLib::LastError().find("header"), std::string::npos) << ImageLib::LastError();
}

// A codestream that holds only its size marker, declaring the given picture and tile grid.
std::string J2kSizeMarker(uint32_t width, uint32_t height, uint32_t tileW, uint32_t tileH, int components)
{
    std::string s("\xFF\x4F\xFF\x51", 4);
    // Writes a number high byte first, as JPEG 2000 stores it: 41 in two bytes becomes 00 29.
    auto be = [&s](uint32_t v, int bytes) {
        for (int i = bytes - 1; i >= 0; --i)
            s += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    // The length counts itself and all the fields below, 2 + 2 + 8 * 4 + 2 = 38 bytes, and three
    // more for each component.
    be(uint32_t(38 + 3 * components), 2);
    be(0, 2);
    for (uint32_t v : {width, height, 0u, 0u, tileW, tileH, 0u, 0u})
        be(v, 4);
    be(uint32_t(components), 2);
    for (int c = 0; c < components; ++c)
        s += std::string("\x07\x01\x01", 3);
    // Zeros stand where the tiles would be. There is no picture to decode, so a refusal with the
    // right reason must rest on the declared sizes.
    return s + std::string(64, '\0');
}

TEST(J2k, HugeDeclaredImagesAndTileGridsAreRefusedFromTheSizeMarker)
{
    gvtest::TempDir dir;
    ImageLib::SetJ2KLibrary(ImageLib::J2kLoadLibrary("j2k-codec.dll"));
    // Wraps a codestream as a .jp2 file: a signature box, a file type box of 0x14 = 20 bytes, and
    // a codestream box whose length 0 means that it runs to the end of the file.
    const std::string jp2Boxes = std::string("\0\0\0\x0CjP  \x0D\x0A\x87\x0A", 12) +
                                 std::string("\0\0\0\x14" "ftypjp2 \0\0\0\0jp2 ", 20) + std::string("\0\0\0\0jp2c", 8);
    // The wide case covers just 1.6 million pixels but has a very long side, while the area case
    // has about 268 million. 8192 / 32 gives 256 x 256 = 65536 tiles. The components case has only
    // 64 tiles, but 300 components turn them into 19200 tile parts.
    const struct {
        const char* name;
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"wide.j2k", J2kSizeMarker(100000, 16, 100000, 16, 3), "too large"},
        {"area.j2k", J2kSizeMarker(16384, 16384, 16384, 16384, 1), "too large"},
        {"tiles.j2k", J2kSizeMarker(8192, 8192, 32, 32, 3), "too many tiles"},
        {"components.j2k", J2kSizeMarker(4096, 4096, 512, 512, 300), "too many tiles"},
        {"tiles.jp2", jp2Boxes + J2kSizeMarker(8000, 8000, 16, 16, 3), "too many tiles"},
    };
    for (const auto& c : cases)
        gvtest::WriteFile(dir / c.name, c.bytes);
    Index(dir.Path());
    for (const auto& c : cases) {
        EXPECT_EQ(ImagePtr(ImageLib::ReadJ2KImage((dir / c.name).string())), nullptr) << c.name;
        EXPECT_NE(ImageLib::LastError().find(c.reason), std::string::npos) << c.name << ": " << ImageLib::LastError();
    }
}

// ---- Hit masks ---------------------------------------------------------------------------

TEST(HitMaskTest, AlphaThresholdAndBitLayout)
{
    // 37 pixels wide: one full 32-pixel word and a 5-pixel tail in the next byte.
    Image img(37, 2);
    // White with alpha 0 everywhere: a mask that looked at colour would set these pixels, so the
    // bits found below come from alpha alone.
    std::fill(img.bits, img.bits + 74, 0x00FFFFFFu);
    img.bits[0] = 0xAFFFFFFFu;       // just below: clear
    img.bits[1] = 0xB0000000u;       // threshold: set
    img.bits[31] = 0xFF000000u;      // last pixel of the word
    img.bits[33] = 0xB0123456u;      // inside the tail
    img.bits[37 + 36] = 0xC0000000u; // last pixel of row 1
    HitMask mask;
    CreateHitMaskFromImage(&mask, &img);
    EXPECT_EQ(mask.width, 37);
    EXPECT_EQ(mask.bytesPerRow, 5);
    // Two rows of 5 bytes, since 37 bits round up to 5 bytes, and one byte beyond the rows that
    // the mask made from an image carries.
    ASSERT_EQ(mask.bits.size(), 5u * 2 + 1);
    // Pixel x sits in byte x / 8 of its row, lowest bit first: pixel 1 is 0x02 in byte 0 and pixel
    // 31 is 0x80 in byte 3. Pixel 36 of row 1 is bit 4 of byte 5 + 4 = 9, hence 0x10.
    EXPECT_EQ(mask.bits[0], 0x02);
    EXPECT_EQ(mask.bits[3], 0x80);
    EXPECT_EQ(mask.bits[4], 0x02);
    EXPECT_EQ(mask.bits[9], 0x10);
    EXPECT_FALSE(TestHitMaskBit(0, 0, &mask));
    EXPECT_TRUE(TestHitMaskBit(1, 0, &mask));
    EXPECT_FALSE(TestHitMaskBit(2, 0, &mask));
    EXPECT_TRUE(TestHitMaskBit(36, 1, &mask));
    // Points outside the mask count as hits, so a caller has to check the bounds itself first. The
    // values 37 and 2 are the first ones past the right and lower edges.
    for (auto [x, y] : {std::pair{-1, 0}, {37, 0}, {0, -1}, {0, 2}})
        EXPECT_TRUE(TestHitMaskBit(x, y, &mask)) << x << "," << y;
    // This overload allocates the mask and hands it to the caller, and it must produce the same
    // bits as the one that fills an existing mask.
    std::unique_ptr<HitMask> made(CreateHitMaskFromImage(&img));
    EXPECT_EQ(made->bits, mask.bits);
}

TEST(HitMaskTest, FilledMaskHitsEverywhere)
{
    HitMask mask;
    CreateFilledHitMask(10, 3, &mask);
    // Ten pixels need two bytes per row, and unlike a mask made from an image, the filled one has
    // exactly 3 * 2 = 6 bytes with none added.
    EXPECT_EQ(mask.bytesPerRow, 2);
    EXPECT_EQ(mask.bits.size(), 6u);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 10; ++x)
            EXPECT_TRUE(TestHitMaskBit(x, y, &mask));
}

} // namespace
