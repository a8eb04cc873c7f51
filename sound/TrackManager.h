#pragma once
// Music and ambience: each a numbered list of tracks opened at registration, of which
// one plays and cross-fades to the next selected one. The music manager also runs the sound
// update thread: it wakes every 10 ms and, holding the music timing lock, runs the engine
// update when 0.1 s of clock time has passed since the last one. Selection and the fades
// run on the main thread.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class SndBytes;

struct SndSoundInfo;
struct TrackRecord {
    // A WAV track is read from its file as it plays; an Ogg one is held whole.
    std::shared_ptr<SndBytes> bytes;
    std::shared_ptr<const SndSoundInfo> info;
    std::string path;
    int size = 0;
    float duration = 0;
    float volume = 0;
    uint32_t sampleRate = 0;
    uint8_t bitsPerSample = 0;
    bool stereo = false;
    bool once = false;
    bool playable = false; // false: a missing or unreadable file keeps its slot, silent
};

class TrackManager {
public:
    // The music manager starts its update thread at once; the ambience manager has none.
    explicit TrackManager(bool startTimingThread);
    ~TrackManager();
    TrackManager(const TrackManager&) = delete;
    TrackManager& operator=(const TrackManager&) = delete;

    // Reads and appends a track; returns its number (from 1). A file that is missing or
    // cannot be played is named in a warning and still takes its number, as a silent slot
    // (the call returns 0), so that no later track moves.
    uint16_t AddMusicTrack(const std::string& path, float volume, bool once);
    uint16_t AddAmbientTrack(const std::string& path, float volume);
    void SelectMusicTrack(uint16_t n);
    void SelectAmbientTrack(uint16_t n);

    // Once per framework update on the main thread: end a finished cross-fade and set the
    // fade volumes.
    void UpdateMusic();
    void UpdateAmbient();
    // Stops the update thread, waiting for it without a time limit, then frees every track.
    void Shutdown();
    // Stops this manager's channels (their segments point into the track bytes) and frees
    // every track.
    void FreeTracks();

    int CurrentChannel() const { return m_currentChannel; }
    uint16_t CurrentTrack() const { return m_currentTrack; }
    int IncomingChannel() const { return m_incomingChannel; }
    uint16_t IncomingTrack() const { return m_incomingTrack; }
    float FadeEnd() const { return m_fadeEnd; }
    size_t TrackCount() const { return m_tracks.size(); }
    const TrackRecord& Track(uint16_t n) const { return m_tracks[size_t(n) - 1]; }

    bool IsTimingThreadRunning() const { return m_thread.joinable(); }
    // How many times the thread has woken and how many engine updates it ran.
    int TimingWakeCount() const { return m_wakeCount.load(); }
    int UpdateRunCount() const { return m_updateCount.load(); }

private:
    uint16_t AddTrack(const std::string& path, float volume, bool once, const char* kind);
    // Cross-fades from the current track to track n (or starts it when nothing plays).
    void FadeTo(uint16_t n, float fadeDuration, bool music);
    void StartChannel(uint16_t n, bool incoming, bool music);
    void EndFinishedFade();
    void UpdateFade();
    void UpdateThreadProc();

    std::vector<TrackRecord> m_tracks;
    int m_currentChannel = 0;
    uint16_t m_currentTrack = 0;
    int m_incomingChannel = 0;
    uint16_t m_incomingTrack = 0;
    float m_fadeEnd = 0;
    float m_fadeDuration = 0;

    std::thread m_thread;
    std::mutex m_stopMutex;
    std::condition_variable m_stopSignal;
    bool m_stop = false; // the quit request
    std::atomic<int> m_wakeCount{0};
    std::atomic<int> m_updateCount{0};
};

// Held by the update thread around each engine update, by window re-creation while it
// releases the sound device, and by SndInit and SndShutdown.
std::recursive_mutex& MusicTimingLock();
// Guards the ambience manager's update.
std::recursive_mutex& AmbienceLock();
