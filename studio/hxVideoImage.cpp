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
#include <exception>
#include <string>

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
    while (!identified && ReadMore()) {
        while (ogg_sync_pageout(&s.sync, &page) > 0) {
            if (!ogg_page_bos(&page)) {
                s.QueuePage(&page);
                identified = true;
                break;
            }
            ogg_stream_state probe;
            ogg_stream_init(&probe, ogg_page_serialno(&page));
            ogg_stream_pagein(&probe, &page);
            const bool gotPacket = ogg_stream_packetout(&probe, &packet) == 1;
            if (m_headerCount == 0 && gotPacket && theora_decode_header(&s.info, &s.comment, &packet) >= 0) {
                s.stream = probe;
                s.haveStream = true;
                m_headerCount = 1;
            } else {
                ogg_stream_clear(&probe);
            }
        }
    }
    if (m_headerCount == 0)
        throw "No Theora stream found in Ogg file";

    while (m_headerCount < 3) {
        while (m_headerCount < 3) {
            const int got = ogg_stream_packetout(&s.stream, &packet);
            if (got == 0)
                break;
            if (got < 0 || theora_decode_header(&s.info, &s.comment, &packet) != 0)
                throw "Error parsing Theora stream headers; corrupt stream?";
            ++m_headerCount;
        }
        // Like the header packets, at least one page must follow them.
        if (ogg_sync_pageout(&s.sync, &page) > 0)
            s.QueuePage(&page);
        else if (!ReadMore())
            throw "End of file reached while searching for Theora headers.";
    }

    if ((s.info.frame_width & 1) || (s.info.offset_x & 1) || (s.info.offset_y & 1))
        throw "The decoder doesn't support odd picture size or offset.";
    if (s.info.width > kMaxVideoWidth || s.info.height > kMaxVideoHeight || s.info.frame_width > s.info.width ||
        s.info.frame_height > s.info.height)
        throw "The video frame is too large.";

    if (theora_decode_init(&s.decoder, &s.info) != 0)
        throw "Error parsing Theora stream headers; corrupt stream?";
    s.decoderReady = true;
    while (ogg_sync_pageout(&s.sync, &page) > 0)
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
            while (ogg_sync_pageout(&s.sync, &page) > 0)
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
    const int w = GetFrameWidth();
    const int h = GetFrameHeight();
    // The conversions read whole chroma pairs of 4:2:0 planes.
    if (w > yuv.y_width || h > yuv.y_height || (w + 1) / 2 > yuv.uv_width || (h + 1) / 2 > yuv.uv_height || !yuv.y ||
        !yuv.u || !yuv.v)
        throw "The decoded picture is smaller than its frame.";
    if (!params) {
        image->SetPixelsFromYUV(w, h, yuv.y, yuv.y_stride, yuv.u, yuv.uv_stride, yuv.v, yuv.uv_stride);
    } else if (params->alphaAtRight == 1) {
        image->SetPixelsFromYUVWithAlpha(w / 2, h, yuv.y, yuv.y_stride, yuv.u, yuv.uv_stride, yuv.v, yuv.uv_stride);
    } else {
        Fw::ChromaKey key;
        key.red = params->red;
        key.green = params->green;
        key.blue = params->blue;
        key.unused = params->alpha;
        key.tolerance = SaneKeyValue(params->threshold, -100.0f, 100.0f);
        key.gain = SaneKeyValue(params->alphaAdjust, -1000.0f, 1000.0f);
        key.mode = 0;
        image->SetPixelsFromYUVKeyed(w, h, yuv.y, yuv.y_stride, yuv.u, yuv.uv_stride, yuv.v, yuv.uv_stride, key);
    }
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
    Fw::WarnOut("video stopped: %s\n", reason ? reason : "unknown error");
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
