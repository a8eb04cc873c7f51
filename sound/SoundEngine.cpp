#include "sound/SoundEngine.h"

#include <mutex>

std::atomic<bool> gSndAppActive{true};
std::atomic<float> gSndActivationTime{0.0f};
std::atomic<bool> gSndDeviceResetRequested{false};

void SndNotifyActivation(bool active, float clockTime)
{
    gSndAppActive = active;
    if (active)
        gSndActivationTime = clockTime;
    else
        gSndDeviceResetRequested = true;
}

namespace {

// Guards the channels and the voices; the device release runs under it.
std::recursive_mutex& ChannelLock()
{
    static std::recursive_mutex lock;
    return lock;
}

bool gRunning = false;
void* gWindow = nullptr;

} // namespace

bool SndInit(void* window)
{
    std::lock_guard<std::recursive_mutex> guard(ChannelLock());
    gRunning = true;
    gWindow = window;
    return true;
}

void SndShutdown()
{
    std::lock_guard<std::recursive_mutex> guard(ChannelLock());
    gRunning = false;
    gWindow = nullptr;
}

void SndReleaseDevice()
{
    std::lock_guard<std::recursive_mutex> guard(ChannelLock());
    // No device is open yet, so there is nothing to release.
}

void SndCompactLists()
{
    // No lists exist yet.
}

bool SndIsRunning()
{
    std::lock_guard<std::recursive_mutex> guard(ChannelLock());
    return gRunning;
}

void* SndGetWindow()
{
    std::lock_guard<std::recursive_mutex> guard(ChannelLock());
    return gWindow;
}
