#include "studio/hxVideoImage.h"

#include "base/Utils.h"
#include "graphics/MemoryImage.h"
#include "studio/hxManager.h"

#include <ogg/ogg.h>
#include <theora/theora.h>

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

namespace {

constexpr long kReadBlock = 65536;
// A header may announce frames of up to a million pixels a side; decoding one would take
// gigabytes before the first frame is seen. The coded frame may be at most twice the
// 1024 x 768 screen each way (the widest layer is 1360 pixels), so the decoder's reference
// frames and our picture stay near 30 MB.
constexpr uint32_t kMaxVideoWidth = 2048;
constexpr uint32_t kMaxVideoHeight = 1536;

// Keying values from layout text can be anything; keep them where the keyed conversion's
// integer arithmetic stays in range.
float SaneKeyValue(float value, float low, float high)
{
    if (!std::isfinite(value))
        return 0.0f;
    return std::clamp(value, low, high);
}

// How far the chroma planes are subsampled: a shift of the pixel's column and row.
struct ChromaLayout {
    int xShift = 1;
    int yShift = 1;
};

bool LayoutOf(theora_pixelformat format, ChromaLayout& layout)
{
    switch (format) {
    case OC_PF_420:
        layout = {1, 1};
        return true;
    case OC_PF_422:
        layout = {1, 0};
        return true;
    case OC_PF_444:
        layout = {0, 0};
        return true;
    default:
        return false;
    }
}

// The image's own YUV conversion, for one sample: full-range luma, chroma centred on 128.
uint32_t SampleToRgb(int y, int u, int v)
{
    auto clamp = [](int c) { return uint32_t(c < 0 ? 0 : (c > 255 ? 255 : c)); };
    u -= 128;
    v -= 128;
    return clamp((256 * y + 359 * v) >> 8) << 16 | clamp((256 * y - 88 * u - 183 * v) >> 8) << 8 |
           clamp((256 * y + 453 * u) >> 8);
}

uint32_t AlphaOfLuma(int a)
{
    return a <= 39 ? 0u : (a >= 200 ? 255u : uint32_t(a * 128 / 100));
}

// A 4:2:0 copy of finer chroma planes, each sample the rounded mean of those it covers: the
// keyed conversion works on 4:2:0 pairs only.
std::vector<uint8_t> Subsample(const uint8_t* plane, int stride, ChromaLayout layout, int w, int h)
{
    const int cw = (w + 1) / 2, ch = (h + 1) / 2;
    std::vector<uint8_t> out(size_t(cw) * size_t(ch));
    const int planeW = (w + (1 << layout.xShift) - 1) >> layout.xShift;
    const int planeH = (h + (1 << layout.yShift) - 1) >> layout.yShift;
    for (int j = 0; j < ch; ++j) {
        for (int k = 0; k < cw; ++k) {
            int sum = 0, n = 0;
            for (int dy = 0; dy < 2; ++dy) {
                for (int dx = 0; dx < 2; ++dx) {
                    const int px = (2 * k + dx) >> layout.xShift, py = (2 * j + dy) >> layout.yShift;
                    if (px < planeW && py < planeH) {
                        sum += plane[size_t(py) * size_t(stride) + size_t(px)];
                        ++n;
                    }
                }
            }
            out[size_t(j) * size_t(cw) + size_t(k)] = uint8_t((sum + n / 2) / std::max(n, 1));
        }
    }
    return out;
}

// A Theora identification header whose chroma layout is the reserved one.
bool HasReservedPixelFormat(const ogg_packet& packet)
{
    constexpr long kLayoutByte = 41; // after the 7-byte tag and the fixed-width fields
    return packet.packet && packet.bytes > kLayoutByte && std::memcmp(packet.packet, "\x80theora", 7) == 0 &&
           ((packet.packet[kLayoutByte] >> 3) & 3) == OC_PF_RSVD;
}

// Why libtheora refused one of the three header packets (n: 0 identification, 1 comment,
// 2 setup), in its own error's terms.
const char* HeaderRefusal(int n, int error)
{
    static const char* const kVersion = "The video's Theora version is newer than the decoder's.";
    static const char* const kDamaged[] = {"The video's Theora identification header is damaged.",
                                           "The video's Theora comment header is damaged.",
                                           "The video's Theora setup header is damaged."};
    static const char* const kAbsent[] = {"No Theora stream found in Ogg file",
                                          "The video's Theora headers stop after the identification header.",
                                          "The video's Theora headers stop after the comment header."};
    n = std::clamp(n, 0, 2);
    if (error == OC_VERSION)
        return kVersion;
    if (error == OC_NOTFORMAT)
        return kAbsent[n];
    return kDamaged[n];
}

} // namespace

bool hxSameChromaKey(const hxChromaKeyParams& a, const hxChromaKeyParams& b)
{
    return a.red == b.red && a.green == b.green && a.blue == b.blue && a.alpha == b.alpha &&
           std::bit_cast<uint32_t>(a.threshold) == std::bit_cast<uint32_t>(b.threshold) &&
           std::bit_cast<uint32_t>(a.alphaAdjust) == std::bit_cast<uint32_t>(b.alphaAdjust);
}

bool hxIsVideoEditorMode()
{
    const hxManager* m = hxManager::Get();
    return m && m->IsEditorMode();
}

// ---- decoder ---------------------------------------------------------------------------

struct hxVideoDecoder::State {
    ogg_sync_state sync{};
    ogg_stream_state stream{};
    bool haveStream = false;
    theora_info info{};
    theora_comment comment{};
    theora_state decoder{};
    bool decoderReady = false;
    // libtheora leaves its output picture undefined until a packet decodes; until then
    // there is nothing to convert.
    bool havePicture = false;
    int64_t consumed = 0;    // bytes of the stream taken out of the sync buffer
    int64_t damagedAt = -1;  // where the first page that failed its checksum began
    bool sawPage = false;    // whether any whole page was found

    State()
    {
        ogg_sync_init(&sync);
        theora_info_init(&info);
        theora_comment_init(&comment);
    }
    ~State()
    {
        if (haveStream)
            ogg_stream_clear(&stream);
        if (decoderReady)
            theora_clear(&decoder);
        theora_comment_clear(&comment);
        theora_info_clear(&info);
        ogg_sync_clear(&sync);
    }
    State(const State&) = delete;
    State& operator=(const State&) = delete;

    // Pages of other streams are refused by libogg; that is how they are skipped.
    void QueuePage(ogg_page* page)
    {
        if (haveStream)
            ogg_stream_pagein(&stream, page);
    }

    // The next whole page from the bytes read: 1, or 0 when more are needed.
    int NextPage(ogg_page* page)
    {
        for (;;) {
            const unsigned char* at = sync.data + sync.returned;
            const long available = long(sync.fill) - long(sync.returned);
            const long got = ogg_sync_pageseek(&sync, page);
            if (got == 0)
                return 0;
            if (got > 0) {
                consumed += got;
                sawPage = true;
                return 1;
            }
            // libogg skips what is not a whole page with its checksum: bytes skipped from a
            // capture pattern on were a page that failed its checksum.
            if (damagedAt < 0 && available >= 4 && std::memcmp(at, "OggS", 4) == 0)
                damagedAt = consumed;
            consumed += -got;
        }
    }

    // The reason given, or the damaged page that explains it when one was skipped.
    const char* DamageOr(const char* reason) const
    {
        if (damagedAt < 0)
            return reason;
        // Thrown texts outlive the decoder that throws them; the catcher reads this at once.
        thread_local std::string damage;
        damage = "The Ogg page at byte " + std::to_string(damagedAt) + " of the video is damaged (its checksum fails).";
        return damage.c_str();
    }
};

hxVideoDecoder::hxVideoDecoder(std::istream* source) : m_state(std::make_unique<State>()), m_source(source)
{
    ReadHeaders();
}

hxVideoDecoder::~hxVideoDecoder() = default;

bool hxVideoDecoder::ReadMore()
{
    if (!m_source)
        return false;
    char* buffer = ogg_sync_buffer(&m_state->sync, kReadBlock);
    if (!buffer)
        return false;
    m_source->read(buffer, kReadBlock);
    const std::streamsize got = m_source->gcount();
    if (got <= 0)
        return false;
    ogg_sync_wrote(&m_state->sync, long(got));
    return true;
}

void hxVideoDecoder::ReadHeaders()
{
    State& s = *m_state;
    ogg_page page;
    ogg_packet packet;

    // Beginning-of-stream pages open the logical streams; the first one whose first packet
    // is a Theora header is ours. The first other page ends the search.
    bool identified = false;
    bool anyBytes = false;
    while (!identified && ReadMore()) {
        anyBytes = true;
        while (s.NextPage(&page) > 0) {
            if (!ogg_page_bos(&page)) {
                s.QueuePage(&page);
                identified = true;
                break;
            }
            ogg_stream_state probe;
            ogg_stream_init(&probe, ogg_page_serialno(&page));
            ogg_stream_pagein(&probe, &page);
            const bool gotPacket = ogg_stream_packetout(&probe, &packet) == 1;
            const int error =
                m_headerCount == 0 && gotPacket ? theora_decode_header(&s.info, &s.comment, &packet) : OC_NOTFORMAT;
            if (error >= 0) {
                s.stream = probe;
                s.haveStream = true;
                m_headerCount = 1;
                continue;
            }
            const bool theora = gotPacket && packet.bytes >= 7 && std::memcmp(packet.packet, "\x80theora", 7) == 0;
            const bool reservedLayout = gotPacket && HasReservedPixelFormat(packet);
            ogg_stream_clear(&probe);
            if (m_headerCount == 0 && theora) {
                // libtheora refuses a reserved layout as a damaged header; say what it is.
                if (reservedLayout)
                    throw "The decoder doesn't support the video's pixel format.";
                throw HeaderRefusal(0, error);
            }
        }
    }
    if (m_headerCount == 0) {
        if (!anyBytes)
            throw "The video file is empty.";
        if (!s.sawPage && s.damagedAt < 0)
            throw "The video file is not an Ogg file.";
        throw s.DamageOr("No Theora stream found in Ogg file");
    }

    while (m_headerCount < 3) {
        while (m_headerCount < 3) {
            const int got = ogg_stream_packetout(&s.stream, &packet);
            if (got == 0)
                break;
            if (got < 0)
                throw s.DamageOr("Pages of the video's Theora headers are lost (the stream has a gap).");
            if (const int error = theora_decode_header(&s.info, &s.comment, &packet); error != 0)
                throw s.DamageOr(HeaderRefusal(m_headerCount, error));
            ++m_headerCount;
        }
        // Like the header packets, at least one page must follow them.
        if (s.NextPage(&page) > 0)
            s.QueuePage(&page);
        else if (!ReadMore())
            throw s.DamageOr("End of file reached while searching for Theora headers.");
    }

    if ((s.info.frame_width & 1) || (s.info.offset_x & 1) || (s.info.offset_y & 1))
        throw "The decoder doesn't support odd picture size or offset.";
    ChromaLayout layout;
    if (!LayoutOf(s.info.pixelformat, layout))
        throw "The decoder doesn't support the video's pixel format.";
    if (s.info.width > kMaxVideoWidth || s.info.height > kMaxVideoHeight || s.info.frame_width > s.info.width ||
        s.info.frame_height > s.info.height)
        throw "The video frame is too large.";

    if (theora_decode_init(&s.decoder, &s.info) != 0)
        throw "Error parsing Theora stream headers; corrupt stream?";
    s.decoderReady = true;
    while (s.NextPage(&page) > 0)
        s.QueuePage(&page);
    int level = 0;
    theora_control(&s.decoder, TH_DECCTL_SET_PPLEVEL, &level, sizeof(level));
}

double hxVideoDecoder::GetFps()
{
    const theora_info& info = m_state->info;
    if (info.fps_denominator == 0)
        return 0.0;
    return double(info.fps_numerator) / double(info.fps_denominator);
}

int hxVideoDecoder::GetFrameWidth()
{
    return int(m_state->info.frame_width);
}

int hxVideoDecoder::GetFrameHeight()
{
    return int(m_state->info.frame_height);
}

int hxVideoDecoder::GetOffsetX()
{
    return int(m_state->info.offset_x);
}

int hxVideoDecoder::GetOffsetY()
{
    return int(m_state->info.offset_y);
}

int hxVideoDecoder::GetFrameIndex()
{
    return m_frameIndex;
}

int hxVideoDecoder::DecodeFrames(int count, Fw::MemoryImage* image, const hxChromaKeyParams* params)
{
    State& s = *m_state;
    if (count <= 0) {
        if (m_frameIndex >= 0)
            Convert(image, params);
        return 0;
    }
    ogg_packet packet;
    ogg_page page;
    for (int i = 0; i < count; ++i) {
        while (ogg_stream_packetout(&s.stream, &packet) != 1) {
            if (!ReadMore()) {
                if (i > 0)
                    Convert(image, params);
                m_frameIndex += i;
                return i;
            }
            while (s.NextPage(&page) > 0)
                s.QueuePage(&page);
        }
        // A packet the decoder refuses leaves the previous picture; the frame still counts.
        if (theora_decode_packetin(&s.decoder, &packet) >= 0)
            s.havePicture = true;
    }
    Convert(image, params);
    m_frameIndex += count;
    return count;
}

void hxVideoDecoder::Convert(Fw::MemoryImage* image, const hxChromaKeyParams* params)
{
    if (!image || !m_state->havePicture)
        return;
    image->SetAlphaFlags(params != nullptr, false);
    yuv_buffer yuv;
    if (theora_decode_YUVout(&m_state->decoder, &yuv) != 0)
        throw "The decoder gave no picture.";
    ChromaLayout layout;
    if (!LayoutOf(m_state->info.pixelformat, layout))
        throw "The decoder doesn't support the video's pixel format.";
    const int w = GetFrameWidth();
    const int h = GetFrameHeight();
    // The picture region lies at its offset inside the coded frame (offsets are even, so
    // its chroma starts on a whole sample in every layout).
    const int x0 = GetOffsetX(), y0 = GetOffsetY();
    const int chromaW = (w + (1 << layout.xShift) - 1) >> layout.xShift;
    const int chromaH = (h + (1 << layout.yShift) - 1) >> layout.yShift;
    const int chromaX0 = x0 >> layout.xShift, chromaY0 = y0 >> layout.yShift;
    if (x0 < 0 || y0 < 0 || x0 + w > yuv.y_width || y0 + h > yuv.y_height || chromaX0 + chromaW > yuv.uv_width ||
        chromaY0 + chromaH > yuv.uv_height || !yuv.y || !yuv.u || !yuv.v)
        throw "The decoded picture is smaller than its frame.";
    yuv.y += ptrdiff_t(y0) * yuv.y_stride + x0;
    yuv.u += ptrdiff_t(chromaY0) * yuv.uv_stride + chromaX0;
    yuv.v += ptrdiff_t(chromaY0) * yuv.uv_stride + chromaX0;

    if (params && params->alphaAtRight != 1) {
        Fw::ChromaKey key;
        key.red = params->red;
        key.green = params->green;
        key.blue = params->blue;
        key.unused = params->alpha;
        key.tolerance = SaneKeyValue(params->threshold, -100.0f, 100.0f);
        key.gain = SaneKeyValue(params->alphaAdjust, -1000.0f, 1000.0f);
        key.mode = 0;
        if (layout.xShift && layout.yShift) {
            image->SetPixelsFromYUVKeyed(w, h, yuv.y, yuv.y_stride, yuv.u, yuv.uv_stride, yuv.v, yuv.uv_stride, key);
        } else {
            const std::vector<uint8_t> u = Subsample(yuv.u, yuv.uv_stride, layout, w, h);
            const std::vector<uint8_t> v = Subsample(yuv.v, yuv.uv_stride, layout, w, h);
            image->SetPixelsFromYUVKeyed(w, h, yuv.y, yuv.y_stride, u.data(), (w + 1) / 2, v.data(), (w + 1) / 2,
                                         key);
        }
        return;
    }
    const bool alphaAtRight = params != nullptr;
    if (layout.xShift && layout.yShift) {
        if (alphaAtRight)
            image->SetPixelsFromYUVWithAlpha(w / 2, h, yuv.y, yuv.y_stride, yuv.u, yuv.uv_stride, yuv.v,
                                             yuv.uv_stride);
        else
            image->SetPixelsFromYUV(w, h, yuv.y, yuv.y_stride, yuv.u, yuv.uv_stride, yuv.v, yuv.uv_stride);
        return;
    }
    // Finer chroma: every pixel takes its own chroma sample, converted as the image converts
    // a 4:2:0 pair.
    const int outW = alphaAtRight ? w / 2 : w;
    std::vector<uint32_t> pixels(size_t(outW) * size_t(h));
    for (int r = 0; r < h; ++r) {
        const uint8_t* yRow = yuv.y + ptrdiff_t(r) * yuv.y_stride;
        const ptrdiff_t chromaRow = ptrdiff_t(r >> layout.yShift) * yuv.uv_stride;
        const uint8_t* uRow = yuv.u + chromaRow;
        const uint8_t* vRow = yuv.v + chromaRow;
        uint32_t* out = pixels.data() + size_t(r) * size_t(outW);
        for (int x = 0; x < outW; ++x) {
            const uint32_t rgb = SampleToRgb(yRow[x], uRow[x >> layout.xShift], vRow[x >> layout.xShift]);
            out[x] = (alphaAtRight ? AlphaOfLuma(yRow[outW + x]) : 0xFFu) << 24 | rgb;
        }
    }
    image->SetPixels(pixels.data(), outW, h, false);
}

// ---- controller ------------------------------------------------------------------------

hxVideoController::hxVideoController(std::istream* stream, bool inMemory) : m_input(stream)
{
    if (!stream)
        throw "No input data stream attached to video controller.";
    stream->seekg(0, std::ios::end);
    const std::streamoff end = stream->fail() ? -1 : std::streamoff(stream->tellg());
    m_streamSize = end < 0 ? -1 : int64_t(end);
    stream->seekg(0, std::ios::beg);

    if (!inMemory && m_streamSize >= 0 && m_streamSize <= kVideoMemoryCopyLimit) {
        std::string bytes(size_t(m_streamSize), '\0');
        stream->read(bytes.data(), std::streamsize(bytes.size()));
        bytes.resize(size_t(std::max<std::streamsize>(stream->gcount(), 0)));
        m_memoryStream = std::make_unique<std::stringstream>(std::move(bytes), std::ios::in | std::ios::out |
                                                                                   std::ios::binary);
        stream->clear();
        stream->seekg(0, std::ios::beg);
    }
    RecreateDecoder();
}

hxVideoController::~hxVideoController()
{
    m_decoder.reset();
    m_memoryStream.reset();
    m_input.reset();
}

void hxVideoController::RecreateDecoder()
{
    std::istream* source = m_memoryStream ? static_cast<std::istream*>(m_memoryStream.get()) : m_input.get();
    source->clear();
    source->seekg(0, std::ios::beg);
    // The old decoder goes only once the new one stands, so that a failed rewind leaves a
    // decoder to answer the frame rate and size.
    auto fresh = std::make_unique<hxVideoDecoder>(source);
    m_decoder = std::move(fresh);
}

hxVideoDecoder* hxVideoController::GetDecoder()
{
    return m_decoder.get();
}

int hxVideoController::GetFrameCount()
{
    return m_frameCount;
}

int hxVideoController::GetStreamSize() const
{
    return int(std::min<int64_t>(m_streamSize, INT_MAX));
}

int hxVideoController::Stop(const char* reason, int* out)
{
    if (m_name.empty())
        Fw::WarnOut("video stopped: %s\n", reason ? reason : "unknown error");
    else
        Fw::WarnOut("Clip \"%s\" stopped: %s\n", m_name.c_str(), reason ? reason : "unknown error");
    m_stopped = true;
    // The frame in the image is the last one there is: later requests settle on it.
    m_frameCount = m_shownFrame + 1;
    *out = m_shownFrame;
    return -1;
}

int hxVideoController::DecodeFrame(int n, Fw::MemoryImage* image, const hxChromaKeyParams* params, int* out)
{
    int ignored = 0;
    if (!out)
        out = &ignored;
    if (m_frameCount != -1 && unsigned(n) >= unsigned(m_frameCount)) {
        *out = -1;
        return -1;
    }
    if (n < 0) {
        *out = -1;
        return -1;
    }
    if (m_stopped || !image) {
        *out = m_shownFrame;
        return -1;
    }
    try {
        if (m_decoder->GetFrameIndex() > n || m_decoder->GetFrameIndex() < 0)
            RecreateDecoder();
        const int index = m_decoder->GetFrameIndex();
        int64_t steps = int64_t(n) - index;
        int result = 1;
        if (steps > kVideoFramesPerRequest && !hxIsVideoEditorMode()) {
            Fw::DebugOut("ogg skip = %d\n", int(steps));
            steps = kVideoFramesPerRequest;
            result = 0;
        }
        steps = std::min<int64_t>(steps, INT_MAX - 1);
        *out = int(index + steps);
        const int decoded = m_decoder->DecodeFrames(int(steps), image, params);
        if (decoded >= steps) {
            m_shownFrame = *out;
            return result;
        }
        // The stream ended during the request: it holds the frames up to the last decoded.
        m_frameCount = index + decoded + 1;
        *out = index + decoded;
        m_shownFrame = *out;
        return -1;
    } catch (const char* text) {
        return Stop(text, out);
    } catch (const std::exception& e) {
        return Stop(e.what(), out);
    }
}
