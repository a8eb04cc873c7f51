#pragma once
// Music and ambience tracks with cross-fades. The music manager runs a timing thread that
// wakes every 10 ms and, holding the music timing lock, updates the sound engine; the
// ambience manager has no thread and works under the ambience lock.
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

class TrackManager {
public:
    // The music manager starts its timing thread at once; the ambience manager has none.
    explicit TrackManager(bool startTimingThread);
    ~TrackManager();
    TrackManager(const TrackManager&) = delete;
    TrackManager& operator=(const TrackManager&) = delete;

    // Once per logical update: end a finished cross-fade and set the fade volumes.
    void UpdateMusic();
    void UpdateAmbient();
    // Stops the timing thread, waiting for it without a time limit, then frees every track.
    void Shutdown();
    void FreeTracks();

    bool IsTimingThreadRunning() const { return m_thread.joinable(); }
    // How many times the timing thread has woken (diagnostics and tests).
    int TimingWakeCount() const { return m_wakeCount.load(); }

private:
    void TimingThreadProc();

    std::thread m_thread;
    std::mutex m_stopMutex;
    std::condition_variable m_stopSignal;
    bool m_stop = false;
    std::atomic<int> m_wakeCount{0};
};

// Held by the timing thread while it updates the sound engine, and by window creation for
// its whole run so that the engine is not updated while its device is re-created.
std::recursive_mutex& MusicTimingLock();
// Guards the ambience manager's tracks.
std::recursive_mutex& AmbienceLock();
