#pragma once
// The engine's only contact with the output: one device with its primary buffer and
// listener, and one buffer per voice (a static voice holding a whole sample, or a stream
// voice holding a 176400-byte ring). Every wrapper does nothing when the object it needs
// is missing, and sends a value only when it differs from the voice's cache.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/dsound/DirectSound.h"
#include "sound/SoundEngine.h"

struct SndVoice {
    int32_t channelId = 0;
    uint32_t flags = 0; // 0x8: started and not stopped since
    uint8_t groupTag = 0;
    SndVec3 positionCache;
    SndVec3 velocityCache;
    int32_t volumeCache = -1;
    uint32_t frequencyCache = 0;
    int32_t coneOutsideVolumeCache = 0;
    int32_t coneInsideCache = 0, coneOutsideCache = 0;
    SndVec3 coneOrientationCache;
    float minDistanceCache = 0, maxDistanceCache = 0;
    uint8_t* lockPos1 = nullptr;
    int32_t lockFree1 = 0;
    uint8_t* lockPos2 = nullptr;
    int32_t lockFree2 = 0;
    void* lockOrig1 = nullptr;
    void* lockOrig2 = nullptr;
    int32_t lockBytes1 = 0, lockBytes2 = 0;
    int32_t writeCursor = 0;
    int32_t rate = 0;
    int32_t frameBytes = 0;
    int32_t bufferBytes = 0;
    std::shared_ptr<platform::dsound::Buffer> buffer;
    std::shared_ptr<platform::dsound::Buffer3D> buffer3d;
};
constexpr uint32_t kSndVoicePlaying = 0x8;

extern SndVoice SndVoices[kSndVoiceCount];

struct DsDeviceState {
    std::shared_ptr<platform::dsound::Device> device;
    std::shared_ptr<platform::dsound::Buffer> primary;
    std::shared_ptr<platform::dsound::Listener> listener;
    std::shared_ptr<platform::dsound::Buffer> probe;
    bool comInitialised = false;
    std::atomic<bool> ready{false};
};
extern DsDeviceState DsDevice;

// deviceGuid: null the default device; kDsNoDevice fails at once.
inline void* const kDsNoDevice = reinterpret_cast<void*>(intptr_t(-1));
bool DsCreateDevice(void* window, void* deviceGuid);
void DsRelease(bool shutDownCom);
std::shared_ptr<platform::dsound::Buffer> DsCreatePrimary(bool setFormat);
std::shared_ptr<platform::dsound::Buffer> DsCreateBuffer(int blockAlign, int rate, int bytes, int bits, uint32_t flags);
void DsLoadStaticVoice(SndVoice& voice, const std::string& sampleName, uint32_t channelFlags);
// A static voice's buffer made again from its file converted with a fresh ratio, so that
// its frames play at `frequency` a second; playing, it goes on from where it was.
void DsReloadStaticVoice(SndVoice& voice, const SndChannel& channel, uint32_t frequency);
void DsCreateStreamVoice(uint32_t channelFlags, SndVoice& voice, int frameBytes, int rate);
void DsReleaseVoice(SndVoice& voice);
void DsStopVoice(SndVoice& voice);
void DsPlayVoice(bool loop, SndVoice& voice);
void DsSetPlayPosition(int bytes, SndVoice& voice);
int DsGetPlayCursor(SndVoice& voice);
void DsSetVoicePosition(const SndChannel& channel, const SndVec3& position, SndVoice& voice);
void DsSetVoiceVelocity(const SndChannel& channel, SndVoice& voice);
void DsDisableRolloff(SndVoice& voice);
void DsSetConeAngles(SndVoice& voice, int outsideDegrees, int insideDegrees);
void DsSetConeOrientation(SndVoice& voice, const SndVec3& direction);
void DsSetListenerDefaults();
// Ring-buffer access for the stream feeder.
double DsLockStream(SndVoice& voice, double seconds);
void DsWriteStream(SndVoice& voice, const uint8_t* bytes, int count);
void DsFillStream(SndVoice& voice, uint8_t value, int count);
void DsUnlockStream(SndVoice& voice);
