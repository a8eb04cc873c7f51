#include "sound/engine/SndConvert.h"

#include <algorithm>
#include <cstring>
#include <numeric>

#include <soxr.h>

#include "platform/Log.h"
#include "sound/engine/SndMix.h"
#include "sound/engine/SndResamplers.h"
#include "sound/engine/SndSource.h"

using namespace snd;

namespace {

size_t ResamplerInput(void* state, soxr_in_t* data, size_t requested);

constexpr long kChunk = kResamplerChunk;
// Source frames decoded ahead of a sought place and thrown away with their output, so the
// resampler's filter is full of the sound when the asked-for frame comes (its half length
// at the high quality is under 200 frames of the lower rate).
constexpr int64_t kPrimeFrames = 512;

bool NeedsResampler(const SndConvert::Part& p, uint32_t dstRate)
{
    return p.rate != dstRate;
}

size_t ResamplerInput(void* state, soxr_in_t* data, size_t requested)
{
    auto& c = *static_cast<SndConvert*>(state);
    const long got = DecodeMixed(c, long(std::min<size_t>(requested, size_t(kChunk))));
    *data = c.mixed.data();
    return size_t(got);
}

// Float frames of the part from c.next on into c.out; returns how many (fewer at its end).
long Pull(SndConvert& c, long n)
{
    const long w = c.parts[size_t(c.part)].work;
    c.out.resize(size_t(n) * size_t(w));
    long done = 0;
    if (!c.resampler) {
        while (done < n) {
            const long got = DecodeMixed(c, n - done);
            if (got <= 0)
                break;
            std::copy(c.mixed.begin(), c.mixed.begin() + got * w, c.out.begin() + done * w);
            done += got;
        }
    } else {
        while (done < n) {
            const size_t got = soxr_output(c.resampler, c.out.data() + done * w, size_t(n - done));
            if (got == 0)
                break;
            done += long(got);
        }
    }
    c.next += done;
    return done;
}

ResamplerKind ResamplerKindOf(const SndConvert& c, int part)
{
    const SndConvert::Part& p = c.parts[size_t(part)];
    return {p.rate, c.dstRate, unsigned(p.work)};
}

// Makes the pipeline give output frame f of part i next.
void Position(SndConvert& c, int i, int64_t f)
{
    const SndConvert::Part& p = c.parts[size_t(i)];
    if (c.part != i) {
        if (c.resampler)
            GiveResampler(ResamplerKindOf(c, c.part), c.resampler);
        c.resampler = nullptr;
        c.part = i;
        if (NeedsResampler(p, c.dstRate))
            c.resampler = TakeResampler(ResamplerKindOf(c, i));
    }
    const int64_t local = f - p.outStart;
    int64_t from = local; // the source frame to decode from
    int64_t at = local;   // the output frame it gives
    if (c.resampler) {
        // Output frame k of a run from source frame s lies at s/rate + k/dstRate: runs start
        // on source frames where that is a whole output frame, a little before the one asked.
        const uint64_t g = std::gcd(uint64_t(p.rate), uint64_t(c.dstRate));
        const int64_t period = int64_t(p.rate / g), step = int64_t(c.dstRate / g);
        const int64_t s = int64_t(uint64_t(local) * p.rate / c.dstRate) - kPrimeFrames;
        from = s <= 0 ? 0 : s / period * period;
        at = from / period * step;
        soxr_clear(c.resampler);
        soxr_set_input_fn(c.resampler, ResamplerInput, &c, size_t(kChunk));
    }
    c.sourceLeft = std::max<int64_t>(0, p.sourceFrames - from);
    if ((NeedsResampler(p, c.dstRate) && !c.resampler) || !c.source->Seek(p.sourceStart + from))
        c.sourceLeft = 0;
    c.next = p.outStart + at;
    while (c.next < f) {
        const long skip = long(std::min<int64_t>(f - c.next, 4096));
        if (Pull(c, skip) < skip) {
            c.next = f;
            c.sourceLeft = 0;
        }
    }
}

// Float frames of `work` channels to the channel's samples (one channel heard on both
// sides when the channel has two).
void Store(const float* v, long frames, int work, int channels, int bits, uint8_t* out)
{
    // Rounded by truncating a positive value (in double, where adding the bias loses no
    // bit of the sample): no branch, no library call. The lower bound is a comparison that
    // NaN fails, so that none can reach the conversion to int.
    const auto sample = [](float x) {
        const double v = double(x) * 32768.0;
        const double y = std::min(v > -32768.0 ? v : -32768.0, 32767.0);
        return int16_t(int(y + 32768.5) - 32768);
    };
    const size_t n = size_t(frames) * size_t(channels);
    if (bits == 8) {
        for (size_t i = 0; i < n; ++i)
            out[i] = uint8_t((sample(v[work == channels ? i : i / size_t(channels)]) >> 8) + 128);
        return;
    }
    // Little-endian 16-bit samples.
    if (work == channels) {
        for (size_t i = 0; i < n; ++i) {
            const uint16_t x = uint16_t(sample(v[i]));
            out[2 * i] = uint8_t(x);
            out[2 * i + 1] = uint8_t(x >> 8);
        }
    } else {
        for (size_t i = 0; i < size_t(frames); ++i) {
            const uint16_t x = uint16_t(sample(v[i]));
            out[4 * i] = out[4 * i + 2] = uint8_t(x);
            out[4 * i + 1] = out[4 * i + 3] = uint8_t(x >> 8);
        }
    }
}

} // namespace

void SndReportPlayFaults(SndConvert& c, const std::string& name)
{
    if (!c.fault.empty() && !c.faultSaid) {
        c.faultSaid = true;
        SndRefused("Sound " + name + ": " + c.fault + ": it cannot be played whole");
    }
    // Whether any sample is a number is known once one is, or at the end.
    if (c.nonFinite && !c.nonFiniteSaid && (c.finite || c.ended)) {
        c.nonFiniteSaid = true;
        if (c.finite)
            platform::LogWarning("Sound " + name + " holds samples that are not numbers: they are played as silence\n");
        else
            SndRefused("Sound " + name + ": not one of its samples is a number (all are NaN or infinite): it cannot be played");
    }
    if (c.overFullScale && !c.overFullScaleSaid) {
        c.overFullScaleSaid = true;
        platform::LogWarning("Sound " + name + " holds samples beyond full scale: they are played at full scale\n");
    }
}

// ---- conversion ------------------------------------------------------------------------------

uint64_t SndConvertedFrames(uint64_t srcFrames, uint32_t srcRate, uint32_t dstRate)
{
    if (srcRate == 0)
        return 0;
    if (srcRate == dstRate)
        return srcFrames;
    return (srcFrames * dstRate + srcRate / 2) / srcRate;
}

SndConvert::SndConvert(const uint8_t* data, size_t size, const SndSoundInfo& info, uint32_t rate, int channels,
                       int bits)
    : SndConvert(data ? SndMemoryBytes(data, size) : nullptr, info, rate, channels, bits)
{
}

SndConvert::SndConvert(std::shared_ptr<SndBytes> image, const SndSoundInfo& info, uint32_t rate, int channels,
                       int bits)
    : bytes(std::move(image)), dstRate(rate), dstChannels(channels), dstBits(bits)
{
    if (!info.Playable() || !bytes || rate < kMinRate || rate > kMaxRate || (channels != 1 && channels != 2) ||
        (bits != 8 && bits != 16))
        return;
    const uint8_t* data = bytes->Memory();
    if (info.form == SndForm::Libsndfile) {
        auto wav = std::make_unique<WavSource>(bytes, info.opened);
        if (!wav->Open())
            return;
        Part p;
        p.rate = uint32_t(wav->Info().samplerate);
        p.channels = wav->Info().channels;
        p.sourceFrames = wav->Info().frames;
        std::vector<Speaker> speakers = WavSpeakers(p.channels);
        // The container reader's placing of the channels, where the header gives one for
        // exactly these channels; libsndfile's own map is never asked for (it is sized by the
        // layout it read, not by the channels).
        if (const SndLayout* layout = wav->Layout(); p.channels >= 2 && layout && layout->speakers.size() == size_t(p.channels))
            speakers = layout->speakers;
        p.mix = MixMatrix(speakers, channels);
        parts.push_back(std::move(p));
        source = std::move(wav);
    } else {
        // The Ogg forms are compressed: their bytes are read whole.
        if (!data || info.offset + info.bytes > bytes->Size())
            return;
        auto ogg = std::make_unique<OggSource>(data + info.offset, info.bytes);
        OggVorbis_File* vf = ogg->File();
        if (!vf)
            return;
        const int links = int(ov_streams(vf));
        bool counted = false;
        const std::vector<int64_t> lengths = LinkFrames(vf, &counted);
        if (counted)
            ogg->SeekByDecoding();
        int64_t start = 0;
        for (int i = 0; i < links; ++i) {
            const vorbis_info* vi = ov_info(vf, i);
            const int64_t n = lengths[size_t(i)];
            if (!vi || vi->channels <= 0 || vi->rate <= 0)
                return;
            Part p;
            p.rate = uint32_t(vi->rate);
            p.channels = vi->channels;
            p.sourceStart = start;
            p.sourceFrames = std::max<int64_t>(n, 0);
            start += p.sourceFrames;
            p.mix = MixMatrix(VorbisSpeakers(p.channels), channels);
            parts.push_back(std::move(p));
        }
        // The game's header gives the length of a single stream.
        if (parts.size() == 1)
            parts[0].sourceFrames = int64_t(std::min<uint64_t>(info.frames, INT64_MAX / 2));
        source = std::move(ogg);
    }
    int64_t out = 0;
    for (Part& p : parts) {
        // One channel is resampled once and heard on both sides after.
        p.work = p.channels == 1 ? 1 : dstChannels;
        p.identity = p.channels == p.work && (p.channels == 1 || (p.mix.size() == 4 && p.mix[0] == 1 && p.mix[1] == 0 &&
                                                                  p.mix[2] == 0 && p.mix[3] == 1));
        p.outStart = out;
        p.outFrames = int64_t(SndConvertedFrames(uint64_t(p.sourceFrames), p.rate, dstRate));
        out += p.outFrames;
    }
    totalFrames = uint64_t(out);
}

SndConvert::~SndConvert()
{
    if (resampler)
        GiveResampler(ResamplerKindOf(*this, part), resampler);
}

void SndConvertFrames(SndConvert& c, int64_t first, int frames, uint8_t* out)
{
    const size_t outFrame = size_t(c.dstChannels) * size_t(c.dstBits / 8);
    if (frames <= 0 || outFrame == 0)
        return;
    const uint8_t silence = c.dstBits == 8 ? 0x80 : 0;
    std::memset(out, silence, size_t(frames) * outFrame);
    if (!c.source)
        return;
    int done = 0;
    while (done < frames) {
        const int64_t f = first + done;
        auto it = std::find_if(c.parts.begin(), c.parts.end(),
                               [&](const SndConvert::Part& p) { return f >= p.outStart && f < p.outStart + p.outFrames; });
        if (it == c.parts.end())
            return;
        const int i = int(it - c.parts.begin());
        // Round again: the pipeline that gave the last frames goes on (within a frame of the
        // end, the rounding of the feeder's spans).
        if (c.loop && c.parts.size() == 1 && c.part == 0 && f == 0 && c.next >= int64_t(c.totalFrames) - 1 &&
            c.next <= int64_t(c.totalFrames))
            c.next = 0;
        if (c.part != i || c.next != f)
            Position(c, i, f);
        const long want = long(std::min<int64_t>({frames - done, it->outStart + it->outFrames - f, 4096}));
        const long got = Pull(c, want);
        Store(c.out.data(), got, it->work, c.dstChannels, c.dstBits, out + size_t(done) * outFrame);
        if (got < want) {
            // The decoder ran dry before the length said: silence to the part's end.
            c.next = f + want;
            c.sourceLeft = 0;
        }
        done += int(want);
    }
}
