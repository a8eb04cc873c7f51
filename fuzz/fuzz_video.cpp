// Any bytes read as an Ogg Theora video are refused with a text at construction, or play:
// every request answers -1, 0 or 1 with a frame number in range, the image stays within
// the frame's size, and nothing reads or writes outside its buffers.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>

#include <ogg/ogg.h>

#include "graphics/MemoryImage.h"
#include "platform/Log.h"
#include "studio/hxVideoImage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = [] {
        platform::SetLogSink([](std::string_view) {});
        return true;
    }();
    (void)quiet;

    // Pages carry a checksum; mended here, mutations reach the Theora packets instead of
    // only the page framing.
    std::string bytes(reinterpret_cast<const char*>(data), size);
    for (size_t at = bytes.find("OggS"); at != std::string::npos; at = bytes.find("OggS", at + 1)) {
        if (at + 27 > bytes.size())
            break;
        const size_t segments = uint8_t(bytes[at + 26]);
        const size_t headerLength = 27 + segments;
        if (at + headerLength > bytes.size())
            break;
        size_t bodyLength = 0;
        for (size_t k = 0; k < segments; ++k)
            bodyLength += uint8_t(bytes[at + 27 + k]);
        if (at + headerLength + bodyLength > bytes.size())
            break;
        ogg_page page;
        page.header = reinterpret_cast<unsigned char*>(&bytes[at]);
        page.header_len = long(headerLength);
        page.body = reinterpret_cast<unsigned char*>(&bytes[at + headerLength]);
        page.body_len = long(bodyLength);
        ogg_page_checksum_set(&page);
    }

    std::unique_ptr<hxVideoController> video;
    try {
        auto* stream = new std::istringstream(bytes, std::ios::in | std::ios::binary);
        video = std::make_unique<hxVideoController>(stream, true);
    } catch (const char*) {
        return 0;
    }
    hxVideoDecoder* decoder = video->GetDecoder();
    if (!decoder)
        std::abort();
    const int width = decoder->GetFrameWidth();
    const int height = decoder->GetFrameHeight();
    if (width < 0 || height < 0 || (width & 1))
        std::abort();

    hxChromaKeyParams keyed;
    keyed.green = 255;
    keyed.alpha = 255;
    hxChromaKeyParams right;
    right.alphaAtRight = 1;
    const hxChromaKeyParams* params[] = {nullptr, &keyed, &right};
    const int frames[] = {0, 3, 14, 2, 40, 1, 1};

    Fw::MemoryImage image;
    int furthest = -1;
    for (size_t i = 0; i < sizeof(frames) / sizeof(frames[0]); ++i) {
        int out = -99;
        furthest = std::max(furthest, frames[i]);
        const int result = video->DecodeFrame(frames[i], &image, params[i % 3], &out);
        // A stopped video keeps showing its last frame, which may lie past the request.
        if (result < -1 || result > 1 || out < -1 || out > furthest)
            std::abort();
        if (image.width > width || image.height > height)
            std::abort();
        if (const uint32_t* pixels = image.PixelData()) {
            volatile uint32_t sum = 0;
            for (size_t k = 0, n = size_t(image.width) * size_t(image.height); k < n; ++k)
                sum = sum + pixels[k];
        }
    }
    return 0;
}
