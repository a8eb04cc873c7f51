#pragma once
// The sound engine: a module of functions over global tables. Callers open channels and
// hold their integer ids; the engine update hands each playing, audible channel one of 32
// voices (hardware buffers of the DirectSound stand-in) by priority, and feeds stream
// channels into 176400-byte ring buffers. The engine is entered by the main thread and by
// the music track manager's update thread (which runs SndUpdate): opening, starting,
// halting, stopping and queueing hold SndChannelLock, as each group update does.
//
// Host hooks: the engine sits below the application and the studio layer, so the clocks
// and the main window come through SndSetHostHooks, which the upper layers install at
// start-up. Until then the clock time is the performance counter in seconds, the game time
// equals the clock time, and the window is the one given to SndInit.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

struct SndList;
struct SndListNode;
struct OggMemStream;
struct SndConvert;
class SndBytes;
struct SndSoundInfo;

// ---- host hooks -------------------------------------------------------------------------

struct SndHostHooks {
    float (*clockTime)() = nullptr;  // seconds; keeps running while the game is paused
    float (*gameTime)() = nullptr;   // seconds; stands still while the game is paused
    void* (*mainWindow)() = nullptr; // the application's current main window
};
// Installs the hooks; null members fall back to the defaults above.
void SndSetHostHooks(const SndHostHooks& hooks);
float SndClockTime();
float SndGameTime();

// ---- channel flags ----------------------------------------------------------------------

constexpr uint32_t SndFlagOutOfRange = 0x2;
constexpr uint32_t SndFlag2D = 0x4;
constexpr uint32_t SndFlagPlaying = 0x8;
constexpr uint32_t SndFlagLoop = 0x10;
constexpr uint32_t SndFlag20 = 0x20;
constexpr uint32_t SndFlagStream = 0x80;
constexpr uint32_t SndFlagCone = 0x100;
constexpr uint32_t SndFlagAtListener = 0x400;
constexpr uint32_t SndFlagStereoOut = 0x800;
constexpr uint32_t SndFlagCommitPending = 0x1000;
constexpr uint32_t SndFlagKeepVoice = 0x2000;
constexpr uint32_t SndFlagFrequency = 0x4000;
constexpr uint32_t SndFlagAbsoluteVolume = 0x10000;
constexpr uint32_t SndFlagNoCatchUp = 0x20000;
constexpr uint32_t SndFlagFreeId = 0x40000;
constexpr uint32_t SndFlagStereoSource = 0x100000;

constexpr int SndSegLoopStart = 1;
constexpr int SndSegLoopEnd = 2;
constexpr int SndSegData = 4;

constexpr int kSndVoiceCount = 32;
constexpr int kSndStreamRingBytes = 176400;

struct SndVec3 {
    float x = 0, y = 0, z = 0;
};

struct SndChannel {
    int32_t id = 0;
    int32_t voice = -1;
    // Callers read the flags and write the volume while the music thread updates them.
    std::atomic<uint32_t> flags{0};
    std::atomic<float> volume{1.0f};
    uint32_t frequency = 0;
    float range = 1000.0f;
    SndVec3 position;
    SndVec3 velocity;
    SndVec3 coneOrientation;
    float coneOutsideGain = 0;
    float coneInsideAngle = 0;
    float coneOutsideAngle = 0;
    double duration = 0;
    double startOffset = 0;
    double startTime = 0;
    double startCalledAt = 0; // the class time SndStart ran: startTime before it less the start offset
    double writtenTime = 0;
    int32_t sampleRate = 0;
    int32_t frameBytes = 0;
    std::string name;
    std::string file; // the sound file it plays, for the lines that name it ("" : the name)
    int32_t priority = 0;
    uint8_t soundClass = 0;
    uint8_t voiceCategory = 0;
    SndList* segments = nullptr;
    SndListNode* categoryNode = nullptr;
    uint8_t stopRequest = 0;
    uint8_t volumeClass = 0;
    uint8_t startedOnce = 0;
};

struct SndSegment {
    int32_t type = 0;
    int32_t loopCount = 0;
    double length = 0; // frames
    const uint8_t* pcm = nullptr;
    OggMemStream* decoder = nullptr;
    int32_t size = 0;
    // Owned: set when the samples differ in rate, channels or size from the channel's.
    SndConvert* convert = nullptr;
};

// ---- engine-wide state --------------------------------------------------------------------

struct SndStreamFormatT {
    int32_t sampleRate = 44100;
    int32_t bitsPerSample = 16;
};
extern SndStreamFormatT SndStreamFormat;
// Written by the options screen on the main thread, read by the update on the music thread.
extern std::atomic<float> SndClassVolume[16];
extern std::atomic<float> SndClassGain[16];
extern std::atomic<uint16_t> SndMutedClasses;
extern std::atomic<uint32_t> SndEngineFlags;
constexpr uint32_t SndEngineHasDevice = 0x1;
constexpr uint32_t SndEngineEax2 = 0x20;
struct SndListenerT {
    SndVec3 position;
    SndVec3 velocity;
};
extern SndListenerT SndListener;

// Reset and timing state read by the update.
extern std::atomic<bool> SndAppActive;
extern std::atomic<float> SndActivateTime;
extern std::atomic<bool> SndResetRequested;
extern std::atomic<float> SndLastUpdateTime;

// The application's activation: active marks the application active and records the
// activation time (the device comes back 0.1 s later); inactive marks it inactive and
// requests a device release, which the next update carries out.
void SndNotifyActivation(bool active, float clockTime);

// ---- start-up and shut-down ---------------------------------------------------------------

// Starts the engine for the window (voice groups, sample cache, the device). Returns
// whether the engine runs afterwards (also without a device).
bool SndInit(void* window);
// Frees every channel, voice and the sample cache and releases the device.
void SndShutdown();
// Under the channel lock, frees every voice and releases the device; the device comes
// back through the reset path once the application is active again.
void SndReleaseDevice();
// Unlinks list nodes flagged as removed (at shut-down).
void SndCompactLists();
bool SndIsRunning();
void* SndGetWindow();

// ---- channels ------------------------------------------------------------------------------

// Returns the new channel id, 0 on failure.
int SndOpenChannel(const char* name, uint32_t flags);
void SndStart(int id, uint32_t addFlags, float startOffset);
SndChannel* SndHalt(int id);
void SndStop(int id);
SndChannel* SndGetChannel(int id);
void SndQueueLoopStart(int id);
void SndQueueLoopEnd(int id);
// wavImage: a RIFF WAV file image of `size` bytes, kept alive by the caller until it stops
// the channel. Samples of another rate, channel count or size than the channel's are
// converted while they play; a sound that cannot be played queues nothing (a line says why).
void SndQueueWav(int id, const uint8_t* wavImage, int32_t size);
// data: the game's Ogg form (a 44-byte WAV header followed by an Ogg Vorbis stream) or a
// plain Ogg Vorbis stream; converted as above. A WAV image given here plays as one. Bytes
// that hold no playable sound queue a silent segment of the length the header states.
void SndQueueOgg(int id, const uint8_t* data, int32_t size);
// A sound as SndOpenSoundFile gives it (a long WAV read from its file as it plays), with
// what the probe found; the channel keeps the bytes. One that cannot be played queues
// nothing (a line says why).
void SndQueueSound(int id, std::shared_ptr<SndBytes> bytes, const SndSoundInfo& info);
bool SndIsSilent(const SndChannel* channel);

// ---- update --------------------------------------------------------------------------------

void SndUpdate();
double SndGetClassTime(int soundClass);

// Guards channels, voices and voice groups.
std::recursive_mutex& SndChannelLock();

// ---- diagnostics for tests and tools ----------------------------------------------------------

// Channel id held by a voice (0 when free).
int SndVoiceChannel(int voice);
// The voice buffer's play state (true while started), and whether a buffer exists.
bool SndVoiceHasBuffer(int voice);
int SndVoicesInUse();
// True when the engine currently holds an output device.
bool SndDeviceReady();
