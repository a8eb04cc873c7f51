#pragma once
// The decoders: a sound's samples as float frames, from libsndfile (WAV, Wave64, AIFF, CAF,
// behind the header their reader wrote) or vorbisfile (the Ogg forms).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sound/engine/SndContainer.h"
#include "sound/engine/SndDecode.h"
#include "sound/engine/SndOggProbe.h"

// A decoder over the image giving float frames of its own channels, never across a link.
class SndSource {
public:
    virtual ~SndSource() = default;
    virtual bool Seek(int64_t frame) = 0;
    // Up to n frames of `channels` channels; 0 at the end or on a fault.
    virtual long Read(float* dst, long n, int channels) = 0;

    // Why the samples could not all be decoded, in words for the player ("" while they can).
    std::string fault;
};

namespace snd {

class WavSource final : public SndSource {
public:
    // Over what the probe read of the bytes (`opened`, null to read them now): its open of
    // libsndfile is taken over when it still has it.
    WavSource(std::shared_ptr<SndBytes> bytes, const std::shared_ptr<SndOpened>& opened);
    bool Open() const { return m_file && m_file->file != nullptr; }
    const SF_INFO& Info() const { return m_file->info; }
    SNDFILE* File() const { return m_file->file; }
    // The container reader's reading of the bytes (null when none took them).
    const SndLayout* Layout() const { return m_layout.get(); }
    bool Seek(int64_t frame) override;
    long Read(float* dst, long n, int channels) override;

private:
    std::shared_ptr<SndBytes> m_bytes;
    std::shared_ptr<const SndLayout> m_layout; // null: bytes of no container the game reads
    std::unique_ptr<SndFile> m_file;
    int64_t m_at = 0; // the frame the next read gives
};

class OggSource final : public SndSource {
public:
    OggSource(const uint8_t* d, size_t n) : m_stream(OpenOggFromMemory(d, n)) {}
    ~OggSource() override { CloseOggStream(m_stream); }
    OggVorbis_File* File() const { return m_stream ? &m_stream->vf : nullptr; }

    // Lengths counted by decoding (granule positions that cannot be trusted): a seek
    // decodes from the start.
    void SeekByDecoding() { m_counted = true; }

    // vorbisfile's seek inside a later link of a chain may land a packet late: the frame the
    // first read comes from is checked, and else the link is decoded from its start.
    bool Seek(int64_t frame) override;

    long Read(float* dst, long n, int channels) override;

private:
    // The next packet's frames into m_pending (interleaved); their number.
    long Decode();

    // Decodes a packet and tells whether it begins at the frame.
    bool Check(int64_t frame);

    OggMemStream* m_stream;
    bool m_counted = false;
    std::vector<float> m_pending;
    size_t m_pendingAt = 0;
    int m_pendingChannels = 0;
};

} // namespace snd
