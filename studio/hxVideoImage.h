#pragma once
// Theora videos in Ogg files shown as images. The resource cache keeps one
// hxVideoController per video image; the controller owns the input stream and brings the
// image to a requested frame number (from 0), decoding forwards and rebuilding its
// decoder from the start of the stream when the target lies behind.
//
// Construction errors are thrown as plain texts (const char*), which the resource cache
// catches and then treats the video as missing. Errors while playing never escape:
// DecodeFrame stops that video, logs the reason and answers as at the end of the stream.
#include <cstdint>
#include <istream>
#include <memory>
#include <sstream>
#include <string>

namespace Fw {
class MemoryImage;
}

// The chroma-key block that goes with a video frame request. The bitmap widget owns and
// fills it from its ChromaKeyColor, ChromaKeyThreshold, ChromaKeyAlphaAdjust and
// AlphaChannelIsAtRight properties; requests pass a pointer to it or null.
struct hxChromaKeyParams {
    int red = 0;
    int green = 0;
    int blue = 0;
    int alpha = 0;
    float threshold = 0.5f;
    float alphaAdjust = 1.0f;
    uint8_t alphaAtRight = 0; // 1: each frame carries its alpha in the right half
};

// The six leading fields (key colour, threshold, alpha adjustment) compared bit for bit;
// the alpha-at-right flag is not part of the comparison.
bool hxSameChromaKey(const hxChromaKeyParams& a, const hxChromaKeyParams& b);

// The widget manager's editor mode, which lifts the limit of frames decoded per request;
// off without a manager.
bool hxIsVideoEditorMode();

// Frames a request decodes at most outside editor mode.
constexpr int kVideoFramesPerRequest = 10;
// Streams of up to this many bytes are copied into memory at construction.
constexpr int64_t kVideoMemoryCopyLimit = 2097152;

// Demultiplexes one Ogg stream with libogg and decodes its Theora packets with libtheora's
// legacy decoding interface into a memory image.
class hxVideoDecoder {
public:
    // Reads the headers from the source (not owned). Throws const char* on failure.
    explicit hxVideoDecoder(std::istream* source);
    hxVideoDecoder(const hxVideoDecoder&) = delete;
    hxVideoDecoder& operator=(const hxVideoDecoder&) = delete;
    virtual ~hxVideoDecoder();

    virtual double GetFps();
    virtual int GetFrameWidth();
    virtual int GetFrameHeight();
    // Decodes up to count frames and converts the last one into the image; count 0
    // converts the current frame again. Returns the frames decoded (fewer at the end of
    // the stream). Throws const char* when a frame cannot be converted.
    virtual int DecodeFrames(int count, Fw::MemoryImage* image, const hxChromaKeyParams* params);
    // The number of the frame last decoded, -1 before the first.
    virtual int GetFrameIndex();
    virtual int GetOffsetX();
    virtual int GetOffsetY();

private:
    struct State;
    bool ReadMore();
    void Convert(Fw::MemoryImage* image, const hxChromaKeyParams* params);
    void ReadHeaders();

    std::unique_ptr<State> m_state;
    std::istream* m_source;
    uint8_t m_headerCount = 0;
    int m_frameIndex = -1;
};

class hxVideoController {
public:
    // Takes ownership of the stream; inMemory tells that it already holds the bytes in
    // memory. Throws const char* when the stream is null or holds no playable video.
    hxVideoController(std::istream* stream, bool inMemory);
    hxVideoController(const hxVideoController&) = delete;
    hxVideoController& operator=(const hxVideoController&) = delete;
    virtual ~hxVideoController();

    // The current decoder (valid until the next rewind). A stopped video keeps its last
    // decoder so that its frame rate and size can still be read.
    virtual hxVideoDecoder* GetDecoder();
    // Brings the image to frame n. Returns 1 when frame n is in the image, 0 when the
    // request stopped short after the per-request limit, -1 when n lies at or beyond the
    // end of the stream (or the video stopped on an error). out receives the number of the
    // frame now in the image (-1 when there is none or n is beyond a known end).
    virtual int DecodeFrame(int n, Fw::MemoryImage* image, const hxChromaKeyParams* params, int* out);
    // The number of frames, -1 until a request ran into the end of the stream.
    virtual int GetFrameCount();

    // Bytes of the input stream as measured at construction, -1 for a failed stream.
    int GetStreamSize() const;
    // Whether the input was copied into memory at construction.
    bool HoldsMemoryCopy() const { return m_memoryStream != nullptr; }
    // Whether an error stopped the video.
    bool IsStopped() const { return m_stopped; }
    // The file name that the line of a stop names.
    void SetName(std::string name) { m_name = std::move(name); }

private:
    void RecreateDecoder();
    int Stop(const char* reason, int* out);

    std::unique_ptr<std::istream> m_input;
    std::unique_ptr<hxVideoDecoder> m_decoder;
    int m_frameCount = -1;
    int64_t m_streamSize = -1;
    std::unique_ptr<std::stringstream> m_memoryStream;
    bool m_stopped = false;
    int m_shownFrame = -1; // the frame in the image, kept for a stopped video
    std::string m_name;
};
