/*
 * Software mixer behind a DirectSound-shaped interface. A Device keeps weak references to the
 * Buffers it created, and Render sums the playing ones into 16-bit stereo at kOutputRate. The SDL
 * callback calls Render directly, while a WAV device goes through Advance, driven either by the
 * program clock in FollowClock or by a caller stepping it by hand. Device and Buffers share one
 * recursive mutex, plus a pacer through which a Buffer call brings a clock-driven mix up to date.
 * A cooperative level must be set before buffers can be created, and CloseOutput must run before
 * the Device's state goes away.
 */
#include "platform/dsound/DirectSound.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>
#include <cstring>
#include <optional>

#include "platform/AtomicFile.h"
#include "platform/Backend.h"
#include "platform/Clock.h"
#include "platform/Log.h"

namespace platform::dsound {

namespace {
// Declared ahead because PcmWavHeader, which lies outside the unnamed namespace, uses them before
// their definitions.
void PutU16(uint8_t* p, uint16_t v);
void PutU32(uint8_t* p, uint32_t v);
} // namespace

std::array<uint8_t, 44> PcmWavHeader(uint16_t channels, uint32_t rate, uint32_t dataBytes)
{
    // 16-bit samples only: two channels give 4 bytes a frame, which also scales the byte rate
    // below.
    const uint16_t frameBytes = uint16_t(channels * 2);
    std::array<uint8_t, 44> h{};
    std::memcpy(h.data(), "RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes, so 44 header bytes count as 36. The sum
    // wraps if dataBytes exceeds 0xFFFFFFFF - 36; CloseOutput caps its count for that reason.
    PutU32(h.data() + 4, 36 + dataBytes);
    std::memcpy(h.data() + 8, "WAVEfmt ", 8);
    PutU32(h.data() + 16, 16);
    PutU16(h.data() + 20, WAVE_FORMAT_PCM);
    PutU16(h.data() + 22, channels);
    PutU32(h.data() + 24, rate);
    PutU32(h.data() + 28, rate * frameBytes);
    PutU16(h.data() + 32, frameBytes);
    PutU16(h.data() + 34, 16);
    std::memcpy(h.data() + 36, "data", 4);
    PutU32(h.data() + 40, dataBytes);
    return h;
}

namespace {

// Failures still to be produced for each operation. Atomic, because TakeFailure runs without
// gConfigMutex.
std::array<std::atomic<int>, size_t(FailOp::Count)> gFailures{};
// Guards the backend override, the WAV path and the last-device reference below; the two atomics
// do without it.
std::mutex gConfigMutex;
std::optional<AudioBackend> gBackendOverride;
std::filesystem::path gWavPath;
std::weak_ptr<Device> gLastDevice;
std::atomic<bool> gManualAdvance{false};

// Uses up one armed failure and tells whether there was one. The count drops only by
// compare-exchange from a positive value, so two threads cannot take the same failure and it never
// goes below zero.
bool TakeFailure(FailOp op)
{
    std::atomic<int>& n = gFailures[size_t(op)];
    int v = n.load();
    while (v > 0) {
        // On failure v is reloaded with the current count, so the loop tests it afresh.
        if (n.compare_exchange_weak(v, v - 1))
            return true;
    }
    return false;
}

void PutU16(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

// Bytes go out lowest first whatever the host's byte order, as WAV requires.
void PutU32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

std::array<uint8_t, 44> WavHeader(uint32_t dataBytes)
{
    return PcmWavHeader(2, kOutputRate, dataBytes);
}

// Gain in 1/32768 steps.
int32_t Q15(float g)
{
    return int32_t(std::lround(std::clamp(g, 0.0f, 1.0f) * 32768.0f));
}

// One buffer's contribution. Linear interpolation between neighbouring frames; the
// position is 32.32 fixed point so that long buffers keep exact rates.
template <int Bits, int Channels>
uint32_t MixLoop(const uint8_t* data, uint64_t frameCount, uint64_t& pos, uint64_t step, bool loop,
                 int32_t gl, int32_t gr, int32_t* accum, uint32_t frames)
{
    auto sample = [data](uint64_t frame, int ch) -> int32_t {
        // 8-bit PCM is unsigned around 128. Centred and shifted it reaches the 16-bit scale: 0
        // becomes -32768, 128 becomes 0, 255 becomes 32512.
        if constexpr (Bits == 8)
            return (int32_t(data[frame * Channels + ch]) - 128) << 8;
        else {
            const uint8_t* p = data + (frame * Channels + ch) * 2;
            return int16_t(uint16_t(p[0] | (p[1] << 8)));
        }
    };
    const uint64_t end = frameCount << 32;
    uint32_t done = 0;
    for (; done < frames; ++done) {
        if (pos >= end) {
            if (!loop)
                break;
            // The remainder keeps the overshoot past the end, fraction included, so a loop does
            // not drift in pitch or time. It also copes with a step longer than the whole buffer.
            pos %= end;
        }
        const uint64_t i0 = pos >> 32;
        uint64_t i1 = i0 + 1;
        // The last frame has no right neighbour: a loop blends into frame 0, a one-shot holds its
        // last value.
        if (i1 >= frameCount)
            i1 = loop ? 0 : i0;
        // Top 15 bits of the fraction. The widest sample difference, 65535, times 32767 still fits
        // in 32 bits. Halfway between 100 and 200, frac is 16384 and the result is 150.
        const int32_t frac = int32_t((pos >> 17) & 0x7fff);
        int32_t l0 = sample(i0, 0), l1 = sample(i1, 0);
        int32_t l = l0 + (((l1 - l0) * frac) >> 15);
        int32_t r = l;
        if constexpr (Channels == 2) {
            int32_t r0 = sample(i0, 1), r1 = sample(i1, 1);
            r = r0 + (((r1 - r0) * frac) >> 15);
        }
        // Added, not stored, since other buffers share the accumulator. A mono source feeds both
        // sides, each with its own gain. Clipping waits until Render has the full sum.
        accum[done * 2] += (l * gl) >> 15;
        accum[done * 2 + 1] += (r * gr) >> 15;
        pos += step;
    }
    // Less than `frames` only when a one-shot ran out, which is how MixInto learns of the end.
    return done;
}

} // namespace

// Turns hundredths of a decibel into a linear factor: 0 gives 1.0, -600 about 0.5, -2000 gives
// 0.1. The bottom of the range is true silence, and positive values are held at 1.0, so nothing is
// amplified.
float GainOfVolume(int32_t hundredthsDb)
{
    if (hundredthsDb <= DSBVOLUME_MIN)
        return 0.0f;
    return float(std::pow(10.0, double(std::min(hundredthsDb, 0)) / 2000.0));
}

// ---- Buffer3D ----------------------------------------------------------------------

HRESULT Buffer3D::SetPosition(float x, float y, float z, uint32_t)
{
    // The trailing argument is ignored by all these setters, so a value is stored at once whether
    // or not the caller asked to defer it. MixInto works from the volume and pan gains alone.
    position = {x, y, z};
    return DS_OK;
}

HRESULT Buffer3D::SetVelocity(float x, float y, float z, uint32_t)
{
    velocity = {x, y, z};
    return DS_OK;
}

HRESULT Buffer3D::SetMinDistance(float d, uint32_t)
{
    minDistance = d;
    return DS_OK;
}

HRESULT Buffer3D::SetMaxDistance(float d, uint32_t)
{
    maxDistance = d;
    return DS_OK;
}

HRESULT Buffer3D::SetConeAngles(uint32_t inside, uint32_t outside, uint32_t)
{
    coneInside = inside;
    coneOutside = outside;
    return DS_OK;
}

HRESULT Buffer3D::SetConeOrientation(float x, float y, float z, uint32_t)
{
    coneOrientation = {x, y, z};
    return DS_OK;
}

HRESULT Buffer3D::SetConeOutsideVolume(int32_t volume, uint32_t)
{
    coneOutsideVolume = volume;
    return DS_OK;
}

// ---- Listener ----------------------------------------------------------------------

HRESULT Listener::SetDistanceFactor(float f, uint32_t)
{
    distanceFactor = f;
    return DS_OK;
}

HRESULT Listener::SetRolloffFactor(float f, uint32_t)
{
    rolloffFactor = f;
    return DS_OK;
}

HRESULT Listener::SetDopplerFactor(float f, uint32_t)
{
    dopplerFactor = f;
    return DS_OK;
}

HRESULT Listener::SetPosition(float x, float y, float z, uint32_t)
{
    position = {x, y, z};
    return DS_OK;
}

// The setters have already stored their values, so there is nothing left to apply; the call is
// merely counted.
HRESULT Listener::CommitDeferredSettings()
{
    ++commits;
    return DS_OK;
}

// ---- Buffer ------------------------------------------------------------------------

Buffer::Buffer(std::shared_ptr<std::recursive_mutex> mutex, std::shared_ptr<DevicePacer> pacer,
               const BufferDesc& desc)
    : m_mutex(std::move(mutex)), m_pacer(std::move(pacer)), m_flags(desc.flags), m_primary((desc.flags & DSBCAPS_PRIMARYBUFFER) != 0)
{
    // The caller's format is copied, so its structure need not outlive this call. Without one, the
    // buffer takes the mixer's own output format.
    if (desc.format)
        m_format = *desc.format;
    else
        m_format = WaveFormat{WAVE_FORMAT_PCM, 2, kOutputRate, kOutputRate * 4, 4, 16};
    // Silence is 0x80 in unsigned 8-bit PCM and 0 in 16-bit. A primary buffer gets no storage, and
    // Lock and MixInto both turn it away.
    if (!m_primary)
        m_bytes.assign(desc.bufferBytes, m_format.bitsPerSample == 8 ? 0x80 : 0);
    if (desc.flags & DSBCAPS_CTRL3D)
        m_3d = std::make_shared<Buffer3D>();
}

// Mixes whatever is due up to now, if the device still exists. A Buffer may outlive its Device,
// whose destructor clears the pointer under this same mutex. Callers already hold the lock, hence
// a recursive one.
void Buffer::FollowClock()
{
    std::lock_guard<std::recursive_mutex> guard(*m_mutex);
    if (m_pacer && m_pacer->device)
        m_pacer->device->FollowClock();
}

HRESULT Buffer::Lock(uint32_t offset, uint32_t bytes, void** part1, uint32_t* bytes1, void** part2,
                     uint32_t* bytes2, uint32_t flags)
{
    std::lock_guard<std::recursive_mutex> guard(*m_mutex);
    // Frames already due are mixed from the old contents before the caller gets pointers to
    // overwrite them. The other calls that change playback do the same, so a change takes effect
    // at its own moment on the clock.
    FollowClock();
    // Outputs are cleared before any check, so an early failure does not leave stale pointers with
    // the caller.
    if (part1)
        *part1 = nullptr;
    if (bytes1)
        *bytes1 = 0;
    if (part2)
        *part2 = nullptr;
    if (bytes2)
        *bytes2 = 0;
    if (TakeFailure(FailOp::Lock))
        return DSERR_BUFFERLOST;
    const uint32_t size = Size();
    if (m_primary || !part1 || !bytes1 || size == 0)
        return DSERR_INVALIDCALL;
    // Replaces the caller's offset with the current write position.
    if (flags & DSBLOCK_FROMWRITECURSOR) {
        uint32_t play = 0;
        GetCurrentPosition(&play, &offset);
    }
    if (flags & DSBLOCK_ENTIREBUFFER)
        bytes = size;
    if (bytes == 0 || bytes > size || offset >= size)
        return DSERR_INVALIDPARAM;
    // A range running past the end wraps to the start. With size 1000, offset 800 and 300 bytes,
    // part1 is 200 bytes at 800 and part2 is 100 bytes at 0.
    const uint32_t first = std::min(bytes, size - offset);
    *part1 = m_bytes.data() + offset;
    *bytes1 = first;
    if (first < bytes) {
        if (!part2 || !bytes2)
            return DSERR_INVALIDPARAM;
        *part2 = m_bytes.data();
        *bytes2 = bytes - first;
    }
    // The pointers lead straight into m_bytes, so Unlock has nothing to copy back and only clears
    // this flag.
    m_locked = true;
    return DS_OK;
}

HRESULT Buffer::Unlock(void* part1, uint32_t bytes1, void* part2, uint32_t bytes2)
{
    std::lock_guard<std::recursive_mutex> guard(*m_mutex);
    if (!m_locked)
        return DSERR_INVALIDCALL;
    m_locked = false;
    return DS_OK;
}

HRESULT Buffer::Play(uint32_t, uint32_t, uint32_t flags)
{
    std::lock_guard<std::recursive_mutex> guard(*m_mutex);
    FollowClock();
    if (TakeFailure(FailOp::PlayLost))
        return DSERR_BUFFERLOST;
    // The position is left alone: a stopped buffer resumes where it was, and a playing one is not
    // restarted.
    m_playing = true;
    // A primary buffer counts as looping whatever the flags say.
    m_looping = m_primary || (flags & DSBPLAY_LOOPING) != 0;
    return DS_OK;
}

HRESULT Buffer::Stop()
{
    std::lock_guard<std::recursive_mutex> guard(*m_mutex);
    FollowClock();
    // Keeps the position; rewinding takes SetCurrentPosition.
    m_playing = false;
    return DS_OK;
}

HRESULT Buffer::SetCurrentPosition(uint32_t bytes)
{
    std::lock_guard<std::recursive_mutex> guard(*m_mutex);
    FollowClock();
    if (m_primary)
        return DSERR_INVALIDCALL;
    if (bytes >= Size())
        return DSERR_INVALIDPARAM;
    // Rounds down to a whole frame and drops the fraction: with 4-byte frames, byte 7 becomes
    // frame 1. The minimum of 1 avoids dividing by zero.
    const uint32_t align = std::max<uint32_t>(1, m_format.blockAlign);
    m_position = uint64_t(bytes / align) << 32;
    return DS_OK;
}

HRESULT Buffer::GetCurrentPosition(uint32_t* play, uint32_t* write)
{
    std::lock_guard<std::recursive_mutex> guard(*m_mutex);
    FollowClock();
    const uint32_t align = std::max<uint32_t>(1, m_format.blockAlign);
    const uint32_t bytes = m_primary ? 0 : uint32_t((m_position >> 32) * align);
    if (play)
        *play = bytes;
    // Both cursors are the same, as the mixer reads the bytes directly with no lead between
    // playing and writing.
    if (write)
        *write = bytes;
    return DS_OK;
}

HRESULT Buffer::SetVolume(int32_t v)
{
    std::lock_guard<std::recursive_mutex> guard(*m_mutex);
    FollowClock();
    if (!(m_flags & DSBCAPS_CTRLVOLUME))
        return DSERR_CONTROLUNAVAIL;
    if (v < DSBVOLUME_MIN || v > DSBVOLUME_MAX)
        return DSERR_INVALIDPARAM;
    m_volume = v;
    UpdateGains();
    return DS_OK;
}

HRESULT Buffer::GetVolume(int32_t* v)
{
    std::lock_guard<std::recursive_mutex> guard(*m_mutex);
    if (v)
        *v = m_volume;
    return DS_OK;
}

HRESULT Buffer::SetPan(int32_t pan)
{
    std::lock_guard<std::recursive_mutex> guard(*m_mutex);
    FollowClock();
    if (!(m_flags & DSBCAPS_CTRLPAN))
        return DSERR_CONTROLUNAVAIL;
    if (pan < DSBPAN_LEFT || pan > DSBPAN_RIGHT)
        return DSERR_INVALIDPARAM;
    m_pan = pan;
    UpdateGains();
    return DS_OK;
}

HRESULT Buffer::GetPan(int32_t* pan)
{
    std::lock_guard<std::recursive_mutex> guard(*m_mutex);
    if (pan)
        *pan = m_pan;
    return DS_OK;
}

HRESULT Buffer::SetFrequency(uint32_t hz)
{
    std::lock_guard<std::recursive_mutex> guard(*m_mutex);
    FollowClock();
    if (!(m_flags & DSBCAPS_CTRLFREQUENCY))
        return DSERR_CONTROLUNAVAIL;
    // Zero is accepted outside the range and means the format's own rate, which GetFrequency then
    // reports.
    if (hz != 0 && (hz < DSBFREQUENCY_MIN || hz > DSBFREQUENCY_MAX))
        return DSERR_INVALIDPARAM;
    m_frequency = hz;
    return DS_OK;
}

HRESULT Buffer::GetFrequency(uint32_t* hz)
{
    std::lock_guard<std::recursive_mutex> guard(*m_mutex);
    if (hz)
        *hz = m_frequency ? m_frequency : m_format.samplesPerSec;
    return DS_OK;
}

HRESULT Buffer::SetFormat(const WaveFormat& format)
{
    std::lock_guard<std::recursive_mutex> guard(*m_mutex);
    // Only the primary's format can change, and it is just kept for GetFormat: output remains
    // 16-bit stereo at kOutputRate. A secondary buffer's bytes are laid out for the format it was
    // created with.
    if (!m_primary)
        return DSERR_INVALIDCALL;
    if (format.formatTag != WAVE_FORMAT_PCM || format.channels == 0 || format.channels > 2 ||
        (format.bitsPerSample != 8 && format.bitsPerSample != 16) || format.samplesPerSec == 0)
        return DSERR_BADFORMAT;
    m_format = format;
    return DS_OK;
}

HRESULT Buffer::GetFormat(WaveFormat* format)
{
    std::lock_guard<std::recursive_mutex> guard(*m_mutex);
    if (format)
        *format = m_format;
    return DS_OK;
}

// Tells the state as of the last mix; unlike Play or Stop, it does not catch up with the clock
// first.
bool Buffer::IsPlaying() const
{
    std::lock_guard<std::recursive_mutex> guard(*m_mutex);
    return m_playing;
}

bool Buffer::IsLooping() const
{
    std::lock_guard<std::recursive_mutex> guard(*m_mutex);
    return m_looping;
}

void Buffer::UpdateGains()
{
    // Pan attenuates the far side only; the near side keeps the volume.
    const float g = GainOfVolume(m_volume);
    // Positive pan lowers the left side, negative the right. Pan 600 at full volume gives about
    // 0.5 left and 1.0 right.
    m_gainLeft = g * (m_pan > 0 ? GainOfVolume(-m_pan) : 1.0f);
    m_gainRight = g * (m_pan < 0 ? GainOfVolume(m_pan) : 1.0f);
}

// Adds this buffer to the interleaved stereo accumulator. Takes no lock itself: Render calls it
// with the shared mutex held.
void Buffer::MixInto(int32_t* accum, uint32_t frames)
{
    if (!m_playing || m_primary)
        return;
    const uint32_t align = m_format.blockAlign;
    const uint32_t channels = m_format.channels;
    const uint32_t bits = m_format.bitsPerSample;
    // MixLoop computes its offsets from bits and channels while frameCount comes from align. Were
    // they to disagree, it could read beyond m_bytes, so such a buffer is stopped instead.
    if (align == 0 || align != channels * (bits / 8)) {
        m_playing = false;
        return;
    }
    const uint64_t frameCount = m_bytes.size() / align;
    const uint32_t rate = m_frequency ? m_frequency : m_format.samplesPerSec;
    if (frameCount == 0 || rate == 0) {
        m_playing = false;
        return;
    }
    // Source frames per output frame in 32.32. A rate of half kOutputRate gives 0x80000000, so
    // each source frame spans two output frames.
    const uint64_t step = (uint64_t(rate) << 32) / kOutputRate;
    const int32_t gl = Q15(m_gainLeft), gr = Q15(m_gainRight);
    uint32_t done = 0;
    const uint8_t* d = m_bytes.data();
    if (bits == 16 && channels == 1)
        done = MixLoop<16, 1>(d, frameCount, m_position, step, m_looping, gl, gr, accum, frames);
    else if (bits == 16 && channels == 2)
        done = MixLoop<16, 2>(d, frameCount, m_position, step, m_looping, gl, gr, accum, frames);
    else if (bits == 8 && channels == 1)
        done = MixLoop<8, 1>(d, frameCount, m_position, step, m_looping, gl, gr, accum, frames);
    else if (bits == 8 && channels == 2)
        done = MixLoop<8, 2>(d, frameCount, m_position, step, m_looping, gl, gr, accum, frames);
    else
        done = 0;
    // One that ends exactly on the last requested frame still counts as playing until the next
    // mix, which then gets 0 frames from it.
    if (done < frames) {
        // A one-shot buffer that reached its end stops and rewinds.
        m_playing = false;
        m_position = 0;
    }
}

// ---- Device ------------------------------------------------------------------------

Device::Device(AudioBackend backend)
    : m_backend(backend), m_mutex(std::make_shared<std::recursive_mutex>()), m_pacer(std::make_shared<DevicePacer>()),
      m_listener(std::make_shared<Listener>())
{
    m_pacer->device = this;
}

// The output closes before the mutex is taken: closing waits for the pump thread or the SDL
// callback, and both need that mutex to finish.
Device::~Device()
{
    CloseOutput();
    std::lock_guard<std::recursive_mutex> guard(*m_mutex);
    m_pacer->device = nullptr;
}

// Mixes all frames that have come due on the program clock since m_clockStart. Called by the pump
// thread and by Buffer methods; the mutex keeps them from mixing the same stretch twice.
void Device::FollowClock()
{
    std::lock_guard<std::recursive_mutex> guard(*m_mutex);
    if (!m_followsClock)
        return;
    const int64_t now = QueryPerformanceCounter(), frequency = std::max<int64_t>(1, QueryPerformanceFrequency());
    // Clock reading at which a given frame count falls due. The product is taken in 128 bits
    // because frames times frequency can outgrow 64.
    const auto onClock = [&](uint64_t frames) {
        return m_clockStart + int64_t(__int128(frames) * frequency / kOutputRate);
    };
    // A clock put back or swapped for another (a test's fake one) starts the count anew
    // where the mix stands, as does a jump of minutes: nothing that long is waited for.
    constexpr uint64_t kLongestGap = uint64_t(kOutputRate) * 30;
    if (now < onClock(m_clockFramesDone)) {
        // Moves the start so that the frames already mixed end exactly now; the count itself never
        // goes back.
        m_clockStart = now - (onClock(m_clockFramesDone) - m_clockStart);
        return;
    }
    const uint64_t due = uint64_t(__int128(now - m_clockStart) * kOutputRate / frequency);
    // Over 30 seconds behind, the gap is dropped rather than mixed, and the start moves as above.
    if (due - m_clockFramesDone > kLongestGap) {
        m_clockStart = now - (onClock(m_clockFramesDone) - m_clockStart);
        return;
    }
    // Blocks of at most 4096 frames bound the scratch memory. The count moves only after Advance,
    // so nothing beneath Advance may call FollowClock, or the same frames would be mixed again.
    while (m_clockFramesDone < due) {
        const uint32_t frames = uint32_t(std::min<uint64_t>(due - m_clockFramesDone, 4096));
        Advance(frames);
        m_clockFramesDone += frames;
    }
}

namespace {

// Sends stderr to /dev/null for its lifetime (when `on`).
class QuietStderr {
public:
    explicit QuietStderr(bool on)
    {
        if (!on)
            return;
        // Text still buffered must go to the old target before descriptor 2 is switched. The
        // switch affects the whole process, not just this thread.
        std::fflush(stderr);
        m_saved = ::dup(2);
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        // If any step fails, stderr stays as it was, and -1 tells Restore there is nothing to
        // undo.
        if (m_saved < 0 || null < 0 || ::dup2(null, 2) < 0) {
            if (m_saved >= 0)
                ::close(m_saved);
            m_saved = -1;
        }
        if (null >= 0)
            ::close(null);
    }
    ~QuietStderr() { Restore(); }
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;
    // May be called early, to let a message through, and again by the destructor: the second call
    // does nothing.
    void Restore()
    {
        if (m_saved < 0)
            return;
        std::fflush(stderr);
        ::dup2(m_saved, 2);
        ::close(m_saved);
        m_saved = -1;
    }

private:
    int m_saved = -1;
};

// One line a run: the device is asked for again at every window re-creation.
void SayNoSound(const std::string& why)
{
    static std::atomic<bool> said{false};
    // exchange returns the old value, so just one caller sees false, even with several threads.
    if (!said.exchange(true))
        LogWarning("No sound: no sound device could be opened (" + why + "); the game plays silent.\n");
    else
        OutputDebugString("audio: " + why + "\n");
}

} // namespace

// Starts whatever moves the mix forward for this backend. False makes CreateDevice fail. The null
// backend starts nothing, so its frames advance only when someone calls Advance or Render.
bool Device::OpenOutput()
{
    switch (m_backend) {
    case AudioBackend::Null:
        return true;
    case AudioBackend::WavFile: {
        {
            std::lock_guard<std::mutex> guard(gConfigMutex);
            m_wavPath = gWavPath;
        }
        // A path set by SetWavOutputPath wins over the environment variable.
        if (m_wavPath.empty())
            if (const char* env = std::getenv("GV_SOUND_WAV"))
                m_wavPath = env;
        if (m_wavPath.empty())
            return false;
        // The mix is renamed over the file at the end: never over what is not a file.
        if (const std::string why = DescribeWriteTarget(m_wavPath); !why.empty()) {
            LogWarning("audio: " + m_wavPath.string() + " is not written: " + why + "\n");
            return false;
        }
        // Beside it as every file that replaces another, so that it keeps the old one's owner.
        std::string temp;
        m_wavFile = CreateTempBeside(m_wavPath, temp);
        if (!m_wavFile)
            return false;
        m_wavTempPath = temp;
        // Holds the place of the 44 header bytes; CloseOutput writes the real length over it once
        // known.
        const auto h = WavHeader(0);
        if (std::fwrite(h.data(), 1, h.size(), m_wavFile) != h.size()) {
            std::fclose(m_wavFile);
            m_wavFile = nullptr;
            std::remove(m_wavTempPath.c_str());
            return false;
        }
        // With manual advance there is no thread and m_followsClock stays false, so the file grows
        // only through explicit Advance calls.
        if (!gManualAdvance) {
            // The program's clock, so that what the game plays at a time is in the file at
            // that time however fast the clock runs; the thread wakes on real time and
            // never reads the clock in a way that moves it.
            m_followsClock = true;
            m_clockStart = QueryPerformanceCounter();
            // Keeps the file going while the game makes no buffer calls. The clock start is set
            // beforehand, since the thread reads it on its first pass.
            m_pump = std::thread([this] {
                while (!m_pumpStop) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                    FollowClock();
                }
            });
        }
        return true;
    }
    case AudioBackend::Sdl: {
        // The sound libraries under SDL (ALSA above all) print their own errors straight to
        // the terminal, a dozen lines for a machine without a sound card; the trace keeps them.
        QuietStderr quiet(!TraceOutput());
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            // stderr has to be back before the warning is written, or it would be swallowed too.
            quiet.Restore();
            SayNoSound(SDL_GetError());
            return false;
        }
        m_sdlAudioInit = true;
        SDL_AudioSpec want{};
        want.freq = int(kOutputRate);
        want.format = AUDIO_S16SYS;
        want.channels = 2;
        want.samples = 1024;
        want.userdata = this;
        // Runs on SDL's audio thread. A frame is two 16-bit samples, so len / 4 is the frame
        // count: 4096 bytes are 1024 frames.
        want.callback = [](void* user, Uint8* stream, int len) {
            static_cast<Device*>(user)->Render(reinterpret_cast<int16_t*>(stream), uint32_t(len) / 4);
        };
        SDL_AudioSpec have{};
        // The final 0 allows no format changes: SDL converts if the hardware differs, and the
        // callback can rely on the layout asked for.
        m_sdlDevice = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (m_sdlDevice == 0) {
            // Copied first, because shutting the subsystem down may change SDL's error text.
            const std::string why = SDL_GetError();
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            quiet.Restore();
            SayNoSound(why);
            m_sdlAudioInit = false;
            return false;
        }
        // SDL opens devices paused; the callback starts from here on.
        SDL_PauseAudioDevice(m_sdlDevice, 0);
        return true;
    }
    }
    return false;
}

// Stops every source of mixing, then finishes the WAV file. Each part checks its own handle, so a
// second call does nothing.
void Device::CloseOutput()
{
    {
        std::lock_guard<std::recursive_mutex> guard(*m_mutex);
        // From here on Buffer calls no longer mix through FollowClock, so none of them writes to
        // the file while it is being closed.
        m_followsClock = false;
    }
    if (m_pump.joinable()) {
        m_pumpStop = true;
        // Joined without the mutex, which the pump may be waiting for inside FollowClock.
        m_pump.join();
    }
    if (m_sdlDevice) {
        SDL_CloseAudioDevice(m_sdlDevice); // waits for a running callback
        m_sdlDevice = 0;
    }
    if (m_sdlAudioInit) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        m_sdlAudioInit = false;
    }
    if (m_wavFile) {
        const auto h = WavHeader(uint32_t(std::min<uint64_t>(m_wavDataBytes, 0xFFFFFFFFu - 36)));
        bool ok = std::fseek(m_wavFile, 0, SEEK_SET) == 0 && std::fwrite(h.data(), 1, h.size(), m_wavFile) == h.size();
        // fclose comes first in the expression so that it runs even after a failed write, and its
        // own failure, such as a full disk on the last flush, counts as well.
        ok = std::fclose(m_wavFile) == 0 && ok;
        m_wavFile = nullptr;
        std::error_code ec;
        // Only a complete file replaces the target; otherwise the temporary is removed and any
        // earlier recording stays.
        if (ok)
            std::filesystem::rename(m_wavTempPath, m_wavPath, ec);
        if (!ok || ec)
            std::filesystem::remove(m_wavTempPath, ec);
    }
}

HRESULT Device::SetCooperativeLevel(void* window, uint32_t level)
{
    std::lock_guard<std::recursive_mutex> guard(*m_mutex);
    if (!window || (level != DSSCL_NORMAL && level != DSSCL_PRIORITY))
        return DSERR_INVALIDPARAM;
    if (level == DSSCL_PRIORITY && TakeFailure(FailOp::PriorityLevel))
        return DSERR_OTHERAPPHASPRIO;
    // Both accepted levels are nonzero; CreateSoundBuffer takes zero to mean that no level was
    // set.
    m_cooperativeLevel = level;
    return DS_OK;
}

std::shared_ptr<Buffer> Device::CreateSoundBuffer(const BufferDesc& desc, HRESULT* result)
{
    std::lock_guard<std::recursive_mutex> guard(*m_mutex);
    // Reports the error if the caller wants it and returns an empty pointer, so each check below
    // is a single return.
    auto fail = [&](HRESULT hr) {
        if (result)
            *result = hr;
        return std::shared_ptr<Buffer>();
    };
    if (m_cooperativeLevel == 0)
        return fail(DSERR_PRIOLEVELNEEDED);
    const bool primary = (desc.flags & DSBCAPS_PRIMARYBUFFER) != 0;
    if (primary) {
        // Armed failures are taken before the description is checked, so even an invalid request
        // uses one up.
        if (TakeFailure(FailOp::CreatePrimary))
            return fail(DSERR_GENERIC);
        if (desc.bufferBytes != 0 || desc.format)
            return fail(DSERR_INVALIDPARAM);
    } else {
        if (TakeFailure(FailOp::CreateBuffer))
            return fail(DSERR_OUTOFMEMORY);
        const WaveFormat* f = desc.format;
        if (!f || f->formatTag != WAVE_FORMAT_PCM || f->channels < 1 || f->channels > 2 ||
            (f->bitsPerSample != 8 && f->bitsPerSample != 16) || f->samplesPerSec < DSBFREQUENCY_MIN ||
            f->samplesPerSec > DSBFREQUENCY_MAX || f->blockAlign != f->channels * f->bitsPerSample / 8)
            return fail(DSERR_BADFORMAT);
        // A buffer holds whole frames, at least one, and at most 0x0FFFFFFF bytes.
        if (desc.bufferBytes < f->blockAlign || desc.bufferBytes > 0x0FFFFFFFu || desc.bufferBytes % f->blockAlign)
            return fail(DSERR_INVALIDPARAM);
        // 3D buffers must be mono.
        if ((desc.flags & DSBCAPS_CTRL3D) && f->channels != 1)
            return fail(DSERR_INVALIDPARAM);
    }
    std::shared_ptr<Buffer> b(new Buffer(m_mutex, m_pacer, desc));
    // Works out the gains from the initial volume and pan, before any setter has run.
    b->UpdateGains();
    // Held weakly: the caller's pointer alone keeps a buffer alive, and dropping it silences the
    // sound.
    m_buffers.push_back(b);
    if (result)
        *result = DS_OK;
    return b;
}

// Mixes the next frames of all live buffers and moves their positions on. With a null `out` the
// samples are discarded but the buffers still progress.
void Device::Render(int16_t* out, uint32_t frames)
{
    std::lock_guard<std::recursive_mutex> guard(*m_mutex);
    m_accum.assign(size_t(frames) * 2, 0);
    size_t keep = 0;
    for (size_t i = 0; i < m_buffers.size(); ++i) {
        std::shared_ptr<Buffer> b = m_buffers[i].lock();
        if (!b)
            continue;
        b->MixInto(m_accum.data(), frames);
        // Live entries slide down over expired ones, so the list is pruned in the same pass and
        // keeps its order.
        m_buffers[keep++] = m_buffers[i];
    }
    m_buffers.resize(keep);
    // Sums are clipped here, once: two buffers adding up to 40000 come out as 32767.
    if (out)
        for (size_t i = 0; i < m_accum.size(); ++i)
            out[i] = int16_t(std::clamp(m_accum[i], -32768, 32767));
    m_framesRendered += frames;
}

void Device::Advance(uint32_t frames, int16_t* out)
{
    std::vector<int16_t> local;
    // The file needs the samples even when the caller does not, so they go to a local block.
    if (!out && m_wavFile) {
        local.resize(size_t(frames) * 2);
        out = local.data();
    }
    Render(out, frames);
    if (m_wavFile && out) {
        const size_t bytes = size_t(frames) * 4;
        // Only a block written whole counts towards the length in the final header.
        if (std::fwrite(out, 1, bytes, m_wavFile) == bytes)
            m_wavDataBytes += bytes;
    }
}

uint64_t Device::FramesRendered() const
{
    std::lock_guard<std::recursive_mutex> guard(*m_mutex);
    return m_framesRendered;
}

// ---- creation and configuration ------------------------------------------------------

std::shared_ptr<Device> CreateDevice(HRESULT* result)
{
    if (TakeFailure(FailOp::CreateDevice)) {
        if (result)
            *result = DSERR_NODRIVER;
        return nullptr;
    }
    std::shared_ptr<Device> d(new Device(GetAudioBackend()));
    if (!d->OpenOutput()) {
        if (result)
            *result = DSERR_NODRIVER;
        return nullptr;
    }
    {
        std::lock_guard<std::mutex> guard(gConfigMutex);
        // Recorded only after the output opened, and weakly, so LastCreatedDevice returns null
        // once the device is gone.
        gLastDevice = d;
    }
    if (result)
        *result = DS_OK;
    return d;
}

std::shared_ptr<Device> LastCreatedDevice()
{
    std::lock_guard<std::mutex> guard(gConfigMutex);
    return gLastDevice.lock();
}

// Picks in order: the override, a non-empty GV_SOUND_WAV, then null output for a headless platform
// and SDL otherwise. A path given to SetWavOutputPath does not by itself select the WAV backend.
AudioBackend GetAudioBackend()
{
    {
        std::lock_guard<std::mutex> guard(gConfigMutex);
        if (gBackendOverride)
            return *gBackendOverride;
    }
    const char* wav = std::getenv("GV_SOUND_WAV");
    if (wav && *wav)
        return AudioBackend::WavFile;
    return platform::GetBackend() == platform::Backend::Headless ? AudioBackend::Null : AudioBackend::Sdl;
}

void SetAudioBackend(AudioBackend b)
{
    std::lock_guard<std::mutex> guard(gConfigMutex);
    gBackendOverride = b;
}

void ClearAudioBackendOverride()
{
    std::lock_guard<std::mutex> guard(gConfigMutex);
    gBackendOverride.reset();
}

// True only for SetAudioBackend; a choice made through the environment does not count.
bool AudioBackendForced()
{
    std::lock_guard<std::mutex> guard(gConfigMutex);
    return gBackendOverride.has_value();
}

// Read when a device opens. One already open has its own copy and keeps writing to the earlier
// path.
void SetWavOutputPath(const std::filesystem::path& path)
{
    std::lock_guard<std::mutex> guard(gConfigMutex);
    gWavPath = path;
}

std::filesystem::path WavOutputPath()
{
    std::lock_guard<std::mutex> guard(gConfigMutex);
    return gWavPath;
}

// Looked at only when a WAV device opens, so it must be set before CreateDevice; changing it later
// does not start or stop a pump.
void SetManualAdvance(bool manual)
{
    gManualAdvance = manual;
}

bool ManualAdvance()
{
    return gManualAdvance;
}

// Sets the count rather than adding to it. FailNext(FailOp::Lock, 2) makes the next two Lock calls
// fail and lets the third through.
void FailNext(FailOp op, int count)
{
    gFailures[size_t(op)] = count;
}

int ArmedFailures(FailOp op)
{
    return gFailures[size_t(op)].load();
}

void ClearFailures()
{
    for (auto& f : gFailures)
        f = 0;
}

} // namespace platform::dsound
