#pragma once
// The sound engine's entry points used by the application frame. The engine is a module
// of functions over global state; a device is opened only by the SDL back end, and only
// once the mixer exists, so for now the engine keeps its state without a device.
#include <atomic>

// Starts the engine for the window (voices, caches and the device). Returns whether the
// engine is running afterwards.
bool SndInit(void* window);
// Stops and frees all channels and segments and releases the device and the caches.
void SndShutdown();
// Under the channel lock, frees every voice and releases the device (the window is about
// to be destroyed and made again).
void SndReleaseDevice();
// Brings the engine's clock up to date and unlinks removed list nodes.
void SndCompactLists();
// True between SndInit and SndShutdown.
bool SndIsRunning();
// The window the engine was started for, null when it is not running.
void* SndGetWindow();

// The application's activation, told by the window procedure: active marks the application
// active and records the activation time (game-clock seconds); inactive marks it inactive
// and requests a device reset.
void SndNotifyActivation(bool active, float clockTime);

// Activity flags: set through SndNotifyActivation, read by the engine's update, which
// re-creates the device some time after the application becomes active again.
extern std::atomic<bool> gSndAppActive;
extern std::atomic<float> gSndActivationTime; // game-clock seconds of the last activation
extern std::atomic<bool> gSndDeviceResetRequested;
