#include "sound/engine/SndSource.h"

#include <algorithm>

namespace snd {

namespace {

// Whether the probe's libsndfile reads these very bytes.
bool SameBytes(const SndBytes& a, const SndBytes& b)
{
    return &a == &b || (a.Memory() && a.Memory() == b.Memory() && a.Size() == b.Size());
}

} // namespace

WavSource::WavSource(std::shared_ptr<SndBytes> bytes, const std::shared_ptr<SndOpened>& opened) : m_bytes(std::move(bytes))
{
    if (opened) {
        m_layout = opened->layout;
        std::unique_ptr<SndFile> probed = opened->Take();
        if (probed && SameBytes(*probed->bytes, *m_bytes))
            m_file = std::move(probed);
    } else {
        // Bytes no probe has read: their container is read here.
        m_layout = ReadSoundLayout(*m_bytes);
    }
    if (!m_file && m_layout && m_layout->fault.empty())
        m_file = std::make_unique<SndFile>(m_bytes, *m_layout);
}

bool WavSource::Seek(int64_t frame)
{
    if (!m_file)
        return false;
    if (sf_seek(m_file->file, frame, SEEK_SET) == frame) {
        m_at = frame;
        return true;
    }
    // Some decoders cannot seek at all (libsndfile's GSM 6.10 in a WAV whose data ends in
    // part of a block): the file is read again from its start up to the frame.
    if (frame < m_at || !m_file->file) {
        m_file = std::make_unique<SndFile>(m_bytes, *m_layout);
        m_at = 0;
        if (!m_file->file)
            return false;
    }
    std::vector<float> skip(size_t(std::max(m_file->info.channels, 1)) * 1024);
    while (m_at < frame) {
        const sf_count_t got = sf_readf_float(m_file->file, skip.data(), std::min<sf_count_t>(frame - m_at, 1024));
        if (got <= 0)
            return false;
        m_at += got;
    }
    return true;
}

long WavSource::Read(float* dst, long n, int channels)
{
    if (!m_file || channels != m_file->info.channels)
        return 0;
    const long got = long(std::max<sf_count_t>(sf_readf_float(m_file->file, dst, n), 0));
    m_at += got;
    return got;
}

bool OggSource::Seek(int64_t frame)
{
    m_pending.clear();
    m_pendingAt = 0;
    int64_t at = 0;
    if (!m_counted) {
        if (ov_pcm_seek(&m_stream->vf, frame) == 0 && Check(frame))
            return true;
        for (int i = 0; i < ov_streams(&m_stream->vf); ++i) {
            const int64_t n = std::max<int64_t>(ov_pcm_total(&m_stream->vf, i), 0);
            if (frame < at + n)
                break;
            at += n;
        }
        m_pending.clear();
        // A damaged page can leave vorbisfile unable to seek at all: then the stream is
        // decoded from its start, as when its lengths were counted.
        if (ov_pcm_seek(&m_stream->vf, at) != 0 || !Check(at)) {
            m_pending.clear();
            at = 0;
            if (ov_raw_seek(&m_stream->vf, 0) != 0)
                return false;
        }
    } else if (ov_raw_seek(&m_stream->vf, 0) != 0) {
        return false;
    }
    // Decoded forward to the frame: what comes before it is dropped.
    while (true) {
        const int64_t have = int64_t(m_pending.size()) / std::max(m_pendingChannels, 1);
        if (frame < at + have) {
            m_pendingAt = size_t(frame - at) * size_t(m_pendingChannels);
            return true;
        }
        at += have;
        m_pending.clear();
        if (Decode() <= 0)
            return false;
    }
}

long OggSource::Read(float* dst, long n, int channels)
{
    if (m_pendingAt >= m_pending.size() && Decode() <= 0)
        return 0;
    const long have = long((m_pending.size() - m_pendingAt) / size_t(std::max(m_pendingChannels, 1)));
    const long got = std::min(n, have);
    if (m_pendingChannels != channels) {
        // A link of another layout than the part expects is a stream that lied: silence.
        std::fill(dst, dst + size_t(got) * size_t(channels), 0.0f);
    } else {
        std::copy(m_pending.begin() + std::ptrdiff_t(m_pendingAt),
                  m_pending.begin() + std::ptrdiff_t(m_pendingAt + size_t(got) * size_t(channels)), dst);
    }
    m_pendingAt += size_t(got) * size_t(m_pendingChannels);
    return got;
}

long OggSource::Decode()
{
    float** pcm = nullptr;
    int section = 0;
    m_pending.clear();
    m_pendingAt = 0;
    long got = ov_read_float(&m_stream->vf, &pcm, 4096, &section);
    // A gap (a page lost or broken) is passed over, and said.
    for (int holes = 0; got == OV_HOLE && holes < 64; ++holes) {
        if (fault.empty())
            fault = "its Ogg Vorbis stream has a damaged or missing page";
        got = ov_read_float(&m_stream->vf, &pcm, 4096, &section);
    }
    if (got < 0 && fault.empty())
        fault = "its Ogg Vorbis stream is damaged after frame " +
                std::to_string(std::max<ogg_int64_t>(ov_pcm_tell(&m_stream->vf), 0));
    if (got <= 0)
        return 0;
    const vorbis_info* vi = ov_info(&m_stream->vf, section);
    m_pendingChannels = vi ? vi->channels : 0;
    if (m_pendingChannels <= 0)
        return 0;
    m_pending.resize(size_t(got) * size_t(m_pendingChannels));
    for (long i = 0; i < got; ++i)
        for (int k = 0; k < m_pendingChannels; ++k)
            m_pending[size_t(i) * size_t(m_pendingChannels) + size_t(k)] = pcm[k][i];
    return got;
}

bool OggSource::Check(int64_t frame)
{
    const long got = Decode();
    return got > 0 && ov_pcm_tell(&m_stream->vf) - got == frame;
}

} // namespace snd
