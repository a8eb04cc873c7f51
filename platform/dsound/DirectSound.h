#pragma once
// The DirectSound 8 stand-in: a device with a primary buffer and a 3-D listener, and
// secondary buffers with circular Lock/Unlock, Play/Stop, a play cursor, volume in
// hundredths of a decibel, pan, frequency and stored 3-D values. The device mixes every
// playing buffer into 44.1 kHz 16-bit stereo, resampling each to the output rate.
//
// Output back ends (chosen like the window back end; see AudioBackend):
//  - SDL2 audio: the real one; SDL's audio thread pulls the mix.
//  - Null: nothing pulls; tests and headless runs move time on with Device::Advance.
//  - WAV file: the mix goes into a RIFF WAV file, finished when the device goes (written
//    beside the target and renamed over it). It follows the program's clock (platform
//    Clock): a thread renders what is due every 10 ms, and every buffer call that plays,
//    stops, locks or asks for a position renders up to the clock's time first, so a run
//    on a fake clock that moves faster than real time is heard whole. With
//    SetManualAdvance on, Device::Advance alone moves it (tests).
// Objects are shared through std::shared_ptr; "releasing" an interface drops a pointer.
// 3-D values are stored and read back but do not change the mix: the engine attenuates
// and pans by itself.
#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/ddraw/DxResults.h"

namespace platform::dsound {

constexpr uint32_t kOutputRate = 44100;

// Buffer capabilities.
constexpr uint32_t DSBCAPS_PRIMARYBUFFER = 0x1;
constexpr uint32_t DSBCAPS_STATIC = 0x2;
constexpr uint32_t DSBCAPS_CTRL3D = 0x10;
constexpr uint32_t DSBCAPS_CTRLFREQUENCY = 0x20;
constexpr uint32_t DSBCAPS_CTRLPAN = 0x40;
constexpr uint32_t DSBCAPS_CTRLVOLUME = 0x80;

constexpr uint32_t DSBPLAY_LOOPING = 0x1;
constexpr uint32_t DSBLOCK_FROMWRITECURSOR = 0x1;
constexpr uint32_t DSBLOCK_ENTIREBUFFER = 0x2;

constexpr uint32_t DSSCL_NORMAL = 1;
constexpr uint32_t DSSCL_PRIORITY = 2;

constexpr uint32_t DS3D_IMMEDIATE = 0;
constexpr uint32_t DS3D_DEFERRED = 1;

constexpr int32_t DSBVOLUME_MIN = -10000;
constexpr int32_t DSBVOLUME_MAX = 0;
constexpr int32_t DSBPAN_LEFT = -10000;
constexpr int32_t DSBPAN_RIGHT = 10000;
constexpr uint32_t DSBFREQUENCY_MIN = 100;
constexpr uint32_t DSBFREQUENCY_MAX = 200000;

constexpr uint16_t WAVE_FORMAT_PCM = 1;

struct WaveFormat {
    uint16_t formatTag = WAVE_FORMAT_PCM;
    uint16_t channels = 0;
    uint32_t samplesPerSec = 0;
    uint32_t avgBytesPerSec = 0;
    uint16_t blockAlign = 0;
    uint16_t bitsPerSample = 0;
};

struct BufferDesc {
    uint32_t flags = 0;
    uint32_t bufferBytes = 0;
    const WaveFormat* format = nullptr; // null for the primary buffer
};

struct Vector3 {
    float x = 0, y = 0, z = 0;
};

class Device;

// The device a buffer renders up to the clock before it answers; null once the device is
// gone. Read and cleared under the device's mutex.
struct DevicePacer {
    Device* device = nullptr;
};

// The 3-D side of a buffer made with DSBCAPS_CTRL3D.
class Buffer3D {
public:
    HRESULT SetPosition(float x, float y, float z, uint32_t apply);
    HRESULT SetVelocity(float x, float y, float z, uint32_t apply);
    HRESULT SetMinDistance(float d, uint32_t apply);
    HRESULT SetMaxDistance(float d, uint32_t apply);
    HRESULT SetConeAngles(uint32_t inside, uint32_t outside, uint32_t apply);
    HRESULT SetConeOrientation(float x, float y, float z, uint32_t apply);
    HRESULT SetConeOutsideVolume(int32_t volume, uint32_t apply);

    Vector3 position, velocity, coneOrientation{0, 0, 1};
    float minDistance = 1, maxDistance = 1e9f;
    uint32_t coneInside = 360, coneOutside = 360;
    int32_t coneOutsideVolume = 0;
};

class Buffer {
public:
    // Circular lock: bytes from offset (or from the write cursor), split at the end of the
    // buffer into two parts. The second part is null when the range does not wrap.
    HRESULT Lock(uint32_t offset, uint32_t bytes, void** part1, uint32_t* bytes1, void** part2,
                 uint32_t* bytes2, uint32_t flags);
    HRESULT Unlock(void* part1, uint32_t bytes1, void* part2, uint32_t bytes2);
    HRESULT Play(uint32_t reserved, uint32_t priority, uint32_t flags);
    HRESULT Stop();
    HRESULT SetCurrentPosition(uint32_t bytes);
    HRESULT GetCurrentPosition(uint32_t* play, uint32_t* write);
    HRESULT SetVolume(int32_t hundredthsDb);
    HRESULT GetVolume(int32_t* hundredthsDb);
    HRESULT SetPan(int32_t pan);
    HRESULT GetPan(int32_t* pan);
    HRESULT SetFrequency(uint32_t hz); // 0 = the format's own rate
    HRESULT GetFrequency(uint32_t* hz);
    HRESULT SetFormat(const WaveFormat& format); // primary buffer only
    HRESULT GetFormat(WaveFormat* format);
    // The 3-D interface, null unless the buffer was made with DSBCAPS_CTRL3D.
    std::shared_ptr<Buffer3D> Get3D() const { return m_3d; }

    bool IsPlaying() const;
    bool IsLooping() const;
    uint32_t Size() const { return uint32_t(m_bytes.size()); }
    uint32_t Flags() const { return m_flags; }
    const WaveFormat& Format() const { return m_format; }

private:
    friend class Device;
    Buffer(std::shared_ptr<std::recursive_mutex> mutex, std::shared_ptr<DevicePacer> pacer, const BufferDesc& desc);
    // Renders the device's mix up to the program clock (a WAV-file device on its clock).
    void FollowClock();

    // Shared with the device, so a buffer kept past its device stays safe to call.
    std::shared_ptr<std::recursive_mutex> m_mutex;
    std::shared_ptr<DevicePacer> m_pacer;
    uint32_t m_flags = 0;
    WaveFormat m_format;
    std::vector<uint8_t> m_bytes;
    std::shared_ptr<Buffer3D> m_3d;
    bool m_primary = false;
    bool m_playing = false;
    bool m_looping = false;
    bool m_locked = false;
    uint64_t m_position = 0; // frames in 32.32 fixed point
    int32_t m_volume = 0;
    int32_t m_pan = 0;
    uint32_t m_frequency = 0;
    float m_gainLeft = 1, m_gainRight = 1;
    void UpdateGains();
    void MixInto(int32_t* accum, uint32_t frames);
};

class Listener {
public:
    HRESULT SetDistanceFactor(float f, uint32_t apply);
    HRESULT SetRolloffFactor(float f, uint32_t apply);
    HRESULT SetDopplerFactor(float f, uint32_t apply);
    HRESULT SetPosition(float x, float y, float z, uint32_t apply);
    HRESULT CommitDeferredSettings();

    float distanceFactor = 1, rolloffFactor = 1, dopplerFactor = 1;
    Vector3 position;
    int commits = 0;
};

enum class AudioBackend { Sdl, Null, WavFile };

class Device {
public:
    ~Device();
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    HRESULT SetCooperativeLevel(void* window, uint32_t level);
    // Fails (null) without a cooperative level, for a bad format or size, or when a
    // failure was injected.
    std::shared_ptr<Buffer> CreateSoundBuffer(const BufferDesc& desc, HRESULT* result = nullptr);
    std::shared_ptr<Listener> GetListener() const { return m_listener; }

    // Null and WAV-file devices: mixes the next frames (stereo 16-bit, into out when given).
    void Advance(uint32_t frames, int16_t* out = nullptr);
    // Mixes every playing buffer; the SDL back end calls it from its audio thread.
    void Render(int16_t* out, uint32_t frames);
    AudioBackend Backend() const { return m_backend; }
    uint64_t FramesRendered() const;

private:
    friend std::shared_ptr<Device> CreateDevice(HRESULT* result);
    friend class Buffer;
    explicit Device(AudioBackend backend);
    bool OpenOutput();
    void CloseOutput();
    // A WAV-file device not advanced by hand: mixes what the program clock says is due.
    void FollowClock();

    AudioBackend m_backend;
    std::shared_ptr<std::recursive_mutex> m_mutex;
    std::shared_ptr<DevicePacer> m_pacer;
    uint32_t m_cooperativeLevel = 0;
    std::vector<std::weak_ptr<Buffer>> m_buffers;
    std::shared_ptr<Listener> m_listener;
    std::vector<int32_t> m_accum;
    uint64_t m_framesRendered = 0;
    // SDL
    uint32_t m_sdlDevice = 0;
    bool m_sdlAudioInit = false;
    // WAV file
    std::FILE* m_wavFile = nullptr;
    std::filesystem::path m_wavPath, m_wavTempPath;
    uint64_t m_wavDataBytes = 0;
    std::thread m_pump;
    std::atomic<bool> m_pumpStop{false};
    bool m_followsClock = false;
    int64_t m_clockStart = 0;       // the clock's counter at frame 0 of the clock's mix
    uint64_t m_clockFramesDone = 0; // frames mixed on the clock
};

// The device of the chosen back end, or null (result set) when none can be opened or a
// failure was injected. The most recently created device stays reachable for tests.
std::shared_ptr<Device> CreateDevice(HRESULT* result = nullptr);
std::shared_ptr<Device> LastCreatedDevice();

// The canonical 44-byte header of 16-bit PCM, as the WAV-file device writes its mix.
std::array<uint8_t, 44> PcmWavHeader(uint16_t channels, uint32_t rate, uint32_t dataBytes);

// GV_SOUND_WAV=<file> selects the WAV-file device; otherwise SDL with the SDL window back
// end and the null device headless. Tests and tools may force one.
AudioBackend GetAudioBackend();
void SetAudioBackend(AudioBackend b);
void ClearAudioBackendOverride();
// Whether a test or tool forced the back end (SetAudioBackend) instead of the environment.
bool AudioBackendForced();
void SetWavOutputPath(const std::filesystem::path& path);
// WAV-file devices made afterwards render only through Device::Advance.
void SetManualAdvance(bool manual);
bool ManualAdvance();
// The WAV file path set by SetWavOutputPath ("" when none).
std::filesystem::path WavOutputPath();

// Failure injection: the next `count` calls of the operation fail.
enum class FailOp { CreateDevice, PriorityLevel, CreatePrimary, CreateBuffer, Lock, PlayLost, Count };
void FailNext(FailOp op, int count = 1);
void ClearFailures();
// How many calls of the operation are still to fail.
int ArmedFailures(FailOp op);

// Volume and pan in the DirectSound scale to linear gains.
float GainOfVolume(int32_t hundredthsDb);

} // namespace platform::dsound
