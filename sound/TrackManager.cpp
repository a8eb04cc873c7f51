#include "sound/TrackManager.h"

#include <chrono>

#include "sound/SoundEngine.h"

std::recursive_mutex& MusicTimingLock()
{
    static std::recursive_mutex lock;
    return lock;
}

std::recursive_mutex& AmbienceLock()
{
    static std::recursive_mutex lock;
    return lock;
}

TrackManager::TrackManager(bool startTimingThread)
{
    if (startTimingThread)
        m_thread = std::thread([this] { TimingThreadProc(); });
}

TrackManager::~TrackManager()
{
    Shutdown();
}

void TrackManager::UpdateMusic()
{
    // No track is registered yet, so no cross-fade can be running.
}

void TrackManager::UpdateAmbient()
{
    std::lock_guard<std::recursive_mutex> guard(AmbienceLock());
}

void TrackManager::Shutdown()
{
    if (m_thread.joinable()) {
        {
            std::lock_guard<std::mutex> guard(m_stopMutex);
            m_stop = true;
        }
        m_stopSignal.notify_all();
        m_thread.join();
    }
    FreeTracks();
}

void TrackManager::FreeTracks()
{
    // No tracks are held yet.
}

void TrackManager::TimingThreadProc()
{
    // Waits on real time, not on the program clock: the thread must not move a test's
    // fake clock, and a stop request must end the wait at once.
    std::unique_lock<std::mutex> lock(m_stopMutex);
    while (!m_stop) {
        m_stopSignal.wait_for(lock, std::chrono::milliseconds(10), [this] { return m_stop; });
        if (m_stop)
            break;
        // Not holding the stop mutex while waiting for the timing lock: a caller that holds
        // the timing lock may be the one stopping the thread.
        lock.unlock();
        {
            std::lock_guard<std::recursive_mutex> timing(MusicTimingLock());
            ++m_wakeCount;
            if (SndClockTime() > SndLastUpdateTime.load() + 0.1f)
                SndUpdate();
        }
        lock.lock();
    }
}
