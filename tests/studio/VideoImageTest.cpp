#include "studio/hxVideoImage.h"
#include "studio/hxManager.h"

#include "graphics/MemoryImage.h"
#include "platform/Log.h"
#include "tests/studio/TheoraClipWriter.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// Which frame of the default grey pattern the image shows, by its centre pixel: the
// frame whose grey level converts nearest to it.
int ShownFrame(Fw::MemoryImage& image, int frames = 30)
{
    const uint32_t pixel = image.GetPixels()[size_t(image.height / 2) * size_t(image.width) + size_t(image.width / 2)];
    const int green = int((pixel >> 8) & 0xFF);
    int best = -1, bestDistance = 1 << 30;
    for (int f = 0; f < frames; ++f) {
        Fw::MemoryImage ref;
        uint8_t y[4];
        uint8_t u = 128, v = 128;
        std::memset(y, gvtest::FrameLuma(f), sizeof(y));
        ref.SetPixelsFromYUV(2, 2, y, 2, &u, 1, &v, 1);
        const int distance = std::abs(int((ref.GetPixels()[0] >> 8) & 0xFF) - green);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = f;
        }
    }
    return best;
}

std::string Clip(int frames = 30, int width = 64, int height = 48)
{
    gvtest::TheoraClipOptions o;
    o.frames = frames;
    o.width = width;
    o.height = height;
    return gvtest::MakeTheoraClip(o);
}

std::unique_ptr<hxVideoController> Controller(const std::string& bytes)
{
    return std::make_unique<hxVideoController>(new std::istringstream(bytes, std::ios::in | std::ios::binary), true);
}

// The text a construction throws, or "" when it succeeds.
std::string ConstructionError(const std::string& bytes)
{
    try {
        Controller(bytes);
    } catch (const char* text) {
        return text;
    }
    return std::string();
}

// Ogg's page checksum (CRC-32, polynomial 0x04C11DB7, not reflected, over the page with its
// checksum field zeroed).
void FixPageChecksum(std::string& bytes, size_t page)
{
    const size_t segments = uint8_t(bytes[page + 26]);
    size_t size = 27 + segments;
    for (size_t i = 0; i < segments; ++i)
        size += uint8_t(bytes[page + 27 + i]);
    for (int i = 0; i < 4; ++i)
        bytes[page + 22 + size_t(i)] = 0;
    uint32_t crc = 0;
    for (size_t i = 0; i < size; ++i) {
        crc ^= uint32_t(uint8_t(bytes[page + i])) << 24;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    for (int i = 0; i < 4; ++i)
        bytes[page + 22 + size_t(i)] = char((crc >> (8 * i)) & 0xFF);
}

#define ASSERT_CONSTRUCTS(bytes) ASSERT_EQ(ConstructionError(bytes), "")

// Offset of the n-th Ogg page (from 0).
size_t PageOffset(const std::string& bytes, int n)
{
    size_t at = 0;
    for (int i = 0; i < n; ++i)
        at = bytes.find("OggS", at + 1);
    return at;
}

// The studio started as "-editor" starts it (no editor library here, so the bus runs alone).
class ScopedEditorMode {
public:
    explicit ScopedEditorMode(bool on) { hxInit(nullptr, on); }
    ~ScopedEditorMode() { hxShutdown(); }
};

class VideoControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        clip = Clip();
        video = Controller(clip);
    }
    int Request(int n, const hxChromaKeyParams* params = nullptr)
    {
        return video->DecodeFrame(n, &image, params, &out);
    }

    std::string clip;
    std::unique_ptr<hxVideoController> video;
    Fw::MemoryImage image;
    int out = -99;
};

} // namespace

TEST_F(VideoControllerTest, DecodesForwardAtMostTenFramesPerRequest)
{
    EXPECT_EQ(video->GetDecoder()->GetFrameWidth(), 64);
    EXPECT_EQ(video->GetDecoder()->GetFrameHeight(), 48);
    EXPECT_DOUBLE_EQ(video->GetDecoder()->GetFps(), 30.0);

    EXPECT_EQ(Request(0), 1);
    EXPECT_EQ(out, 0);
    EXPECT_EQ(image.width, 64);
    EXPECT_EQ(image.height, 48);
    EXPECT_EQ(ShownFrame(image), 0);

    platform::ScopedLogCapture log;
    EXPECT_EQ(Request(25), 0);
    EXPECT_EQ(out, 10);
    EXPECT_EQ(video->GetDecoder()->GetFrameIndex(), 10);
    EXPECT_EQ(ShownFrame(image), 10);
    EXPECT_NE(log.Text().find("ogg skip = 25\n"), std::string::npos);

    EXPECT_EQ(Request(25), 0);
    EXPECT_EQ(out, 20);
    EXPECT_EQ(Request(25), 1);
    EXPECT_EQ(out, 25);
    EXPECT_EQ(ShownFrame(image), 25);
    EXPECT_EQ(video->GetFrameCount(), -1);
}

TEST_F(VideoControllerTest, EditorModeDecodesTheWholeWay)
{
    ScopedEditorMode editor(true);
    ASSERT_EQ(Request(0), 1);
    platform::ScopedLogCapture log;
    EXPECT_EQ(Request(25), 1);
    EXPECT_EQ(out, 25);
    EXPECT_EQ(ShownFrame(image), 25);
    EXPECT_EQ(log.Text().find("ogg skip"), std::string::npos);
}

TEST_F(VideoControllerTest, RewindsForAFrameBehindAndReconvertsTheSameFrame)
{
    ASSERT_EQ(Request(7), 1);
    EXPECT_EQ(ShownFrame(image), 7);
    EXPECT_EQ(Request(3), 1);
    EXPECT_EQ(out, 3);
    EXPECT_EQ(video->GetDecoder()->GetFrameIndex(), 3);
    EXPECT_EQ(ShownFrame(image), 3);

    // The same frame again with a chroma block: converted anew, nothing decoded.
    const int changes = image.changeCount;
    hxChromaKeyParams key;
    key.green = 255;
    key.alpha = 255;
    EXPECT_EQ(Request(3, &key), 1);
    EXPECT_EQ(video->GetDecoder()->GetFrameIndex(), 3);
    EXPECT_GT(image.changeCount, changes);
    EXPECT_TRUE(image.hasTransparency);
}

TEST(VideoController, TheEndOfTheStreamSetsTheFrameCount)
{
    Fw::MemoryImage image;
    auto video = Controller(Clip(5));
    int out = 0;
    EXPECT_EQ(video->DecodeFrame(8, &image, nullptr, &out), -1);
    EXPECT_EQ(out, 4);
    EXPECT_EQ(video->GetFrameCount(), 5);
    EXPECT_EQ(ShownFrame(image), 4);

    // Once the count is known, a request at or past it decodes nothing.
    const int changes = image.changeCount;
    for (int n : {5, 9, -1}) {
        out = 0;
        EXPECT_EQ(video->DecodeFrame(n, &image, nullptr, &out), -1) << n;
        EXPECT_EQ(out, -1) << n;
    }
    EXPECT_EQ(image.changeCount, changes);
    EXPECT_EQ(video->DecodeFrame(2, &image, nullptr, &out), 1);
    EXPECT_EQ(ShownFrame(image), 2);
}

TEST(VideoController, CopiesStreamsOfUpToTwoMegabytesIntoMemory)
{
    gvtest::TempDir dir;
    const std::string clip = Clip(4);
    struct Case {
        size_t size;
        bool copied;
    } cases[] = {{2097152, true}, {2097153, false}};
    for (const Case& c : cases) {
        // Zero bytes after the last page are skipped by the demultiplexer.
        std::string bytes = clip;
        bytes.resize(c.size, '\0');
        const auto path = dir / ("clip" + std::to_string(c.size) + ".ogg");
        gvtest::WriteFile(path, bytes);
        hxVideoController video(new std::ifstream(path, std::ios::binary), false);
        EXPECT_EQ(video.HoldsMemoryCopy(), c.copied) << c.size;
        EXPECT_EQ(video.GetStreamSize(), int(c.size));
        Fw::MemoryImage image;
        int out = 0;
        EXPECT_EQ(video.DecodeFrame(2, &image, nullptr, &out), 1);
        EXPECT_EQ(video.DecodeFrame(1, &image, nullptr, &out), 1); // rewind through the source
        EXPECT_EQ(ShownFrame(image), 1);
    }
}

TEST(VideoController, AlphaAtRightHalvesTheWidth)
{
    gvtest::TheoraClipOptions o;
    o.width = 640;
    o.height = 240;
    o.frames = 2;
    // Left half grey, right half its alpha: white at the top, black at the bottom.
    o.pixel = [](int, int x, int y, uint8_t& Y, uint8_t& U, uint8_t& V) {
        U = V = 128;
        Y = x < 320 ? 120 : (y < 120 ? 235 : 16);
    };
    auto video = Controller(gvtest::MakeTheoraClip(o));
    Fw::MemoryImage image;
    hxChromaKeyParams params;
    params.alphaAtRight = 1;
    int out = 0;
    ASSERT_EQ(video->DecodeFrame(0, &image, &params, &out), 1);
    EXPECT_EQ(image.width, 320);
    EXPECT_EQ(image.height, 240);
    const uint32_t* p = image.GetPixels();
    EXPECT_EQ(p[size_t(40) * 320 + 160] >> 24, 255u);
    EXPECT_EQ(p[size_t(200) * 320 + 160] >> 24, 0u);
}

TEST(VideoController, ChromaKeyClearsTheKeyColour)
{
    gvtest::TheoraClipOptions o;
    o.frames = 1;
    // Saturated green on the left, grey on the right.
    o.pixel = [](int, int x, int, uint8_t& Y, uint8_t& U, uint8_t& V) {
        if (x < 32) {
            Y = 145, U = 54, V = 34;
        } else {
            Y = 128, U = V = 128;
        }
    };
    auto video = Controller(gvtest::MakeTheoraClip(o));
    Fw::MemoryImage image;
    hxChromaKeyParams key;
    key.green = 255;
    key.alpha = 255;
    int out = 0;
    ASSERT_EQ(video->DecodeFrame(0, &image, &key, &out), 1);
    const uint32_t* p = image.GetPixels();
    EXPECT_EQ(p[size_t(24) * 64 + 10] >> 24, 0u);
    EXPECT_GT(p[size_t(24) * 64 + 50] >> 24, 250u);
}

TEST(VideoController, BadStreamsAreRefusedWithTheirReason)
{
    const std::string clip = Clip(3);
    const size_t second = PageOffset(clip, 1);
    std::string badHeader = clip;
    // The comment header packet begins at the body of the second page: break its type.
    const size_t body = second + 27 + size_t(uint8_t(clip[second + 26]));
    badHeader[body] = 0x7F;
    // The same with the page's checksum mended: the header itself is what is damaged.
    std::string badComment = badHeader;
    FixPageChecksum(badComment, second);
    // The identification header (the first page's body): a frame of no width, a version of
    // the future, and bytes changed without mending the checksum.
    const size_t idBody = 27 + size_t(uint8_t(clip[26]));
    std::string noWidth = clip;
    noWidth[idBody + 10] = 0;
    noWidth[idBody + 11] = 0;
    FixPageChecksum(noWidth, 0);
    std::string future = clip;
    future[idBody + 7] = 9;
    FixPageChecksum(future, 0);
    std::string flipped = clip;
    flipped[idBody + 12] ^= 0x10;

    gvtest::TheoraClipOptions odd;
    odd.width = 62 + 1;
    odd.frames = 2;
    // Wider or taller than twice the screen: refused before the decoder takes its memory.
    gvtest::TheoraClipOptions wide;
    wide.width = 2064;
    wide.frames = 1;
    gvtest::TheoraClipOptions tall;
    tall.height = 1552;
    tall.frames = 1;
    gvtest::TheoraClipOptions largest;
    largest.width = 2048;
    largest.height = 1536;
    largest.frames = 1;

    struct Case {
        const char* what;
        std::string bytes;
        std::string error;
    } cases[] = {
        {"empty", "", "The video file is empty."},
        {"not ogg", std::string(5000, 'x'), "The video file is not an Ogg file."},
        {"first page not bos", clip.substr(second), "No Theora stream found in Ogg file"},
        {"cut in the headers", clip.substr(0, second + 40), "End of file reached while searching for Theora headers."},
        {"no frames", Clip(0), "End of file reached while searching for Theora headers."},
        {"bad comment header", badComment, "The video's Theora comment header is damaged."},
        {"bad comment page", badHeader,
         "The Ogg page at byte " + std::to_string(second) + " of the video is damaged (its checksum fails)."},
        {"frame of no width", noWidth, "The video's Theora identification header is damaged."},
        {"newer version", future, "The video's Theora version is newer than the decoder's."},
        {"bad first page", flipped, "The Ogg page at byte 0 of the video is damaged (its checksum fails)."},
        {"odd width", gvtest::MakeTheoraClip(odd), "The decoder doesn't support odd picture size or offset."},
        {"too wide", gvtest::MakeTheoraClip(wide), "The video frame is too large."},
        {"too tall", gvtest::MakeTheoraClip(tall), "The video frame is too large."},
        {"largest", gvtest::MakeTheoraClip(largest), ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ConstructionError(c.bytes), c.error) << c.what;

    try {
        hxVideoController video(nullptr, true);
        ADD_FAILURE() << "a null stream was accepted";
    } catch (const char* text) {
        EXPECT_STREQ(text, "No input data stream attached to video controller.");
    }
}

TEST(VideoController, OddHeightWithEvenWidthAndOffsetsPlays)
{
    gvtest::TheoraClipOptions o;
    o.width = 64;
    o.height = 47;
    o.frames = 2;
    const std::string clip = gvtest::MakeTheoraClip(o);
    ASSERT_CONSTRUCTS(clip);
    auto video = Controller(clip);
    EXPECT_EQ(video->GetDecoder()->GetFrameHeight(), 47);
    Fw::MemoryImage image;
    int out = 0;
    EXPECT_EQ(video->DecodeFrame(1, &image, nullptr, &out), 1);
    EXPECT_EQ(image.height, 47);
}

TEST(VideoController, ACutStreamEndsEarlyWithoutHarm)
{
    gvtest::TheoraClipOptions o;
    o.width = 128;
    o.height = 96;
    o.pixel = [](int f, int x, int y, uint8_t& Y, uint8_t& U, uint8_t& V) {
        Y = uint8_t((uint32_t(x * 37 + y * 91 + f * 53) * 2654435761u) >> 24);
        U = uint8_t(x + f);
        V = uint8_t(y * 3);
    };
    const std::string clip = gvtest::MakeTheoraClip(o);
    // Half-way through the frame pages (the headers take the first two).
    const size_t frames = PageOffset(clip, 2);
    const std::string cut = clip.substr(0, frames + (clip.size() - frames) / 2);
    ASSERT_CONSTRUCTS(cut);
    auto video = Controller(cut);
    Fw::MemoryImage image;
    int out = 0;
    int result = 0;
    ScopedEditorMode editor(true);
    result = video->DecodeFrame(29, &image, nullptr, &out);
    EXPECT_EQ(result, -1);
    EXPECT_GT(video->GetFrameCount(), 0);
    EXPECT_LT(video->GetFrameCount(), 30);
    EXPECT_EQ(out, video->GetFrameCount() - 1);
}

TEST(VideoController, AFailedRewindStopsTheVideoAndLogs)
{
    auto* stream = new std::istringstream(Clip(), std::ios::in | std::ios::binary);
    hxVideoController video(stream, true);
    video.SetName("movies\\clip.ogg");
    Fw::MemoryImage image;
    int out = 0;
    ASSERT_EQ(video.DecodeFrame(6, &image, nullptr, &out), 1);
    stream->str("this is no longer a video");

    platform::ScopedLogCapture log;
    EXPECT_EQ(video.DecodeFrame(2, &image, nullptr, &out), -1);
    EXPECT_EQ(out, 6);
    EXPECT_TRUE(video.IsStopped());
    EXPECT_EQ(log.Text(), "Clip \"movies\\clip.ogg\" stopped: The video file is not an Ogg file.\n");
    EXPECT_EQ(ShownFrame(image), 6);
    ASSERT_NE(video.GetDecoder(), nullptr);
    EXPECT_DOUBLE_EQ(video.GetDecoder()->GetFps(), 30.0);
    // Later requests settle on the frame shown.
    EXPECT_EQ(video.GetFrameCount(), 7);
    EXPECT_EQ(video.DecodeFrame(9, &image, nullptr, &out), -1);
    EXPECT_EQ(out, -1);
}

TEST(VideoController, NothingIsConvertedBeforeAPacketDecodes)
{
    // The first frame packet made into a header packet: the decoder refuses it.
    std::string clip = Clip(6);
    const size_t page = PageOffset(clip, 2);
    const size_t segments = uint8_t(clip[page + 26]);
    size_t bodyLength = 0;
    for (size_t k = 0; k < segments; ++k)
        bodyLength += uint8_t(clip[page + 27 + k]);
    clip[page + 27 + segments] = char(0x80);
    ogg_page header;
    header.header = reinterpret_cast<unsigned char*>(&clip[page]);
    header.header_len = long(27 + segments);
    header.body = reinterpret_cast<unsigned char*>(&clip[page + 27 + segments]);
    header.body_len = long(bodyLength);
    ogg_page_checksum_set(&header);

    auto video = Controller(clip);
    Fw::MemoryImage image;
    int out = 0;
    EXPECT_EQ(video->DecodeFrame(0, &image, nullptr, &out), 1);
    EXPECT_EQ(image.changeCount, 0);
    EXPECT_FALSE(video->IsStopped());
    EXPECT_EQ(video->DecodeFrame(3, &image, nullptr, &out), 1);
    EXPECT_EQ(image.width, 64);
}

TEST(VideoChromaKey, ComparesTheSixLeadingFieldsOnly)
{
    hxChromaKeyParams a, b;
    EXPECT_TRUE(hxSameChromaKey(a, b));
    b.alphaAtRight = 1;
    EXPECT_TRUE(hxSameChromaKey(a, b));
    b.threshold = 0.25f;
    EXPECT_FALSE(hxSameChromaKey(a, b));
    b = a;
    b.alpha = 1;
    EXPECT_FALSE(hxSameChromaKey(a, b));
}

namespace {

std::string ReadClipFile(const std::string& name)
{
    std::ifstream in(std::string(GV_STUDIO_CLIPS) + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The picture ffmpeg decodes from a clip, as the image's own 4:2:0 conversion draws each of
// its samples: the planes are doubled each way, so every pixel of the 2W x 2H picture's even
// rows and columns has a chroma pair of its own. With alpha the colour half and the alpha
// half are W / 2 wide each.
Fw::MemoryImage ReferencePicture(const std::string& planes, size_t at, int w, int h, int xShift, int yShift,
                                 bool alphaAtRight)
{
    const int cw = w >> xShift, ch = h >> yShift;
    const uint8_t* y = reinterpret_cast<const uint8_t*>(planes.data()) + at;
    const uint8_t* u = y + size_t(w) * size_t(h);
    const uint8_t* v = u + size_t(cw) * size_t(ch);
    std::vector<uint8_t> y2(size_t(4 * w * h)), u2(size_t(w * h)), v2(size_t(w * h));
    for (int r = 0; r < 2 * h; ++r)
        for (int x = 0; x < 2 * w; ++x)
            y2[size_t(r * 2 * w + x)] = y[(r / 2) * w + x / 2];
    for (int r = 0; r < h; ++r) {
        for (int x = 0; x < w; ++x) {
            u2[size_t(r * w + x)] = u[(r >> yShift) * cw + (x >> xShift)];
            v2[size_t(r * w + x)] = v[(r >> yShift) * cw + (x >> xShift)];
        }
    }
    Fw::MemoryImage ref;
    if (alphaAtRight)
        ref.SetPixelsFromYUVWithAlpha(w, 2 * h, y2.data(), 2 * w, u2.data(), w, v2.data(), w);
    else
        ref.SetPixelsFromYUV(2 * w, 2 * h, y2.data(), 2 * w, u2.data(), w, v2.data(), w);
    return ref;
}

// The largest difference of any channel, alpha included, between the image and the
// reference's even pixels.
int LargestDifference(Fw::MemoryImage& image, Fw::MemoryImage& ref)
{
    int largest = 0;
    for (int r = 0; r < image.height; ++r) {
        for (int x = 0; x < image.width; ++x) {
            const uint32_t a = image.GetPixels()[size_t(r * image.width + x)];
            const uint32_t b = ref.GetPixels()[size_t(2 * r * ref.width + 2 * x)];
            for (int shift = 0; shift < 32; shift += 8)
                largest = std::max(largest, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
        }
    }
    return largest;
}

} // namespace

// Clips ffmpeg made from PNG frames in each chroma layout (tests/studio/clips/README.md),
// drawn as ffmpeg's own decoder gives their planes.
TEST(VideoController, ClipsOfEveryChromaLayoutAreDrawnAsFfmpegDecodesThem)
{
    struct Case {
        const char* clip;
        const char* planes;
        int xShift, yShift;
    } cases[] = {
        {"yuv420.ogg", "yuv420.yuv", 1, 1},
        {"yuv422.ogg", "yuv422.yuv", 1, 0},
        {"yuv444.ogg", "yuv444.yuv", 0, 0},
    };
    constexpr int kW = 48, kH = 32, kFrames = 3;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clip);
        const std::string planes = ReadClipFile(c.planes);
        const size_t frameBytes = size_t(kW * kH + 2 * (kW >> c.xShift) * (kH >> c.yShift));
        ASSERT_EQ(planes.size(), frameBytes * kFrames);
        for (bool alphaAtRight : {false, true}) {
            auto video = Controller(ReadClipFile(c.clip));
            hxChromaKeyParams params{};
            params.alphaAtRight = 1;
            for (int f = 0; f < kFrames; ++f) {
                Fw::MemoryImage image;
                int out = -1;
                ASSERT_EQ(video->DecodeFrame(f, &image, alphaAtRight ? &params : nullptr, &out), 1);
                ASSERT_EQ(image.width, alphaAtRight ? kW / 2 : kW);
                ASSERT_EQ(image.height, kH);
                Fw::MemoryImage ref =
                    ReferencePicture(planes, frameBytes * size_t(f), kW, kH, c.xShift, c.yShift, alphaAtRight);
                EXPECT_LE(LargestDifference(image, ref), 2) << "frame " << f << (alphaAtRight ? " with alpha" : "");
            }
        }
    }
}

TEST(VideoController, KeyedClipOfFineChromaKeysItsBackground)
{
    // The yellow disc of the clips, keyed out: its pixels go transparent, the rest stays.
    auto video = Controller(ReadClipFile("yuv444.ogg"));
    hxChromaKeyParams params{};
    params.red = 255;
    params.green = 255;
    params.blue = 0;
    params.threshold = 0.3f;
    params.alphaAdjust = 1.0f;
    Fw::MemoryImage image;
    int out = -1;
    ASSERT_EQ(video->DecodeFrame(0, &image, &params, &out), 1);
    ASSERT_EQ(image.width, 48);
    EXPECT_LT(image.GetPixels()[size_t(22 * 48 + 36)] >> 24, 0x40u);  // inside the disc
    EXPECT_GE(image.GetPixels()[size_t(2 * 48 + 2)] >> 24, 0xF0u);    // the red corner
}

TEST(VideoController, ReservedChromaLayoutIsRefusedWithItsReason)
{
    std::string clip = ReadClipFile("yuv420.ogg");
    ASSERT_EQ(clip.compare(0, 4, "OggS"), 0);
    const size_t body = 27 + size_t(uint8_t(clip[26]));
    ASSERT_EQ(clip.compare(body + 1, 6, "theora"), 0);
    clip[body + 41] = char((uint8_t(clip[body + 41]) & ~0x18) | (1 << 3));
    FixPageChecksum(clip, 0);
    EXPECT_EQ(ConstructionError(clip), "The decoder doesn't support the video's pixel format.");
}

// A clip whose picture lies at (8, 8) of its 64 x 48 coded frame, written by libtheora's
// encoder, is drawn as ffmpeg decodes it: the picture region, pixel for pixel. ffmpeg is
// asked for its RGB with the samples read as full range, the range the image converts
// with, and with unaligned cropping, without which it keeps the frame's left columns to
// keep its rows aligned.
TEST(VideoController, APictureInsideItsFrameIsDrawnAsFfmpegDecodesIt)
{
    constexpr int kW = 48, kH = 32, kFrames = 3;
    gvtest::TheoraClipOptions o;
    o.width = kW;
    o.height = kH;
    o.picX = 8;
    o.picY = 8;
    o.frames = kFrames;
    o.pixel = [](int f, int x, int y, uint8_t& Y, uint8_t& U, uint8_t& V) {
        Y = uint8_t(30 + 4 * x + 3 * f);
        U = uint8_t(60 + 4 * y);
        V = uint8_t(200 - 2 * x);
        if (x < 4 && y < 4) { // a mark in the picture's own corner
            Y = 235;
            U = 40;
            V = 220;
        }
    };
    const std::string clip = gvtest::MakeTheoraClip(o);
    gvtest::TempDir dir;
    gvtest::WriteFile(dir / "clip.ogv", clip);
    const std::string command = "ffmpeg -nostdin -v error -flags unaligned -i '" + (dir / "clip.ogv").string() +
                                "' -vf scale=in_range=full:out_range=full:in_color_matrix=bt601 -f rawvideo "
                                "-pix_fmt rgb24 '" + (dir / "clip.rgb").string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const std::string rgb = gvtest::ReadFile(dir / "clip.rgb");
    ASSERT_EQ(rgb.size(), size_t(kW * kH * 3 * kFrames));

    auto video = Controller(clip);
    EXPECT_EQ(video->GetDecoder()->GetOffsetX(), 8);
    EXPECT_EQ(video->GetDecoder()->GetOffsetY(), 8);
    for (int f = 0; f < kFrames; ++f) {
        SCOPED_TRACE("frame " + std::to_string(f));
        Fw::MemoryImage image;
        int out = -1;
        ASSERT_EQ(video->DecodeFrame(f, &image, nullptr, &out), 1);
        ASSERT_EQ(image.width, kW);
        ASSERT_EQ(image.height, kH);
        int largest = 0, worstX = 0, worstY = 0;
        for (int y = 0; y < kH; ++y) {
            for (int x = 0; x < kW; ++x) {
                const uint32_t p = image.GetPixels()[size_t(y * kW + x)];
                const auto* q = reinterpret_cast<const uint8_t*>(rgb.data()) + (size_t(f) * kW * kH + size_t(y * kW + x)) * 3;
                for (int c = 0; c < 3; ++c) {
                    const int d = std::abs(int((p >> (16 - 8 * c)) & 0xFF) - int(q[c]));
                    if (d > largest) {
                        largest = d;
                        worstX = x;
                        worstY = y;
                    }
                }
            }
        }
        EXPECT_LE(largest, 2) << "at (" << worstX << ", " << worstY << ")";
    }
}
