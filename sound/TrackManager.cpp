#include "sound/TrackManager.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "files/GrpFile.h"
#include "sound/SoundEngine.h"
#include "platform/Log.h"
#include "platform/dsound/DirectSound.h"
#include "sound/engine/SndConvert.h"
#include "sound/engine/SndDecode.h"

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
        m_thread = std::thread([this] { UpdateThreadProc(); });
}

TrackManager::~TrackManager()
{
    Shutdown();
}

uint16_t TrackManager::AddTrack(const std::string& path, float volume, bool once, const char* kind)
{
    TrackRecord r;
    r.volume = volume;
    r.once = once;
    r.path = path;
    const uint16_t number = uint16_t(m_tracks.size() + 1);
    SndSoundInfo info;
    r.bytes = SndOpenSoundFile(path, info);
    const bool read = r.bytes != nullptr;
    if (!read || !info.Playable()) {
        // The slot stays, silent: the tracks after it keep their numbers.
        // A file that is there but not a sound the game plays is not called missing.
        SndRefused(std::string(kind) + " track " + std::to_string(number) + " (" + path +
                   (read ? ") cannot be played: " + info.error : ") is missing or unreadable: no such file") +
                   "; its slot stays silent");
        r.bytes.reset();
        m_tracks.push_back(std::move(r));
        return 0;
    }
    SndReportUnplayable(path, info); // how channels beyond 5.1 are heard
    r.size = int(std::min<uint64_t>(r.bytes->Size(), INT32_MAX));
    r.info = std::make_shared<const SndSoundInfo>(info);
    r.playable = true;
    r.duration = float(info.Seconds());
    r.sampleRate = info.sampleRate;
    r.bitsPerSample = uint8_t(info.bits);
    // More than two channels are mixed down to the stream's two.
    r.stereo = info.mostChannels >= 2;
    m_tracks.push_back(std::move(r));
    return number;
}

uint16_t TrackManager::AddMusicTrack(const std::string& path, float volume, bool once)
{
    return AddTrack(path, volume, once, "Music");
}

uint16_t TrackManager::AddAmbientTrack(const std::string& path, float volume)
{
    return AddTrack(path, volume, false, "Ambience");
}

void TrackManager::SelectMusicTrack(uint16_t n)
{
    if (n == 0 || n > m_tracks.size())
        return;
    if (n == m_currentTrack)
        return;
    if (n == m_incomingTrack && m_incomingChannel)
        return;
    FadeTo(n, Track(n).once ? 0.1f : 2.0f, true);
}

void TrackManager::SelectAmbientTrack(uint16_t n)
{
    if (n == 0 || n > m_tracks.size())
        return;
    // While fading away from the current track, selecting it again fades it back in.
    if (n == m_currentTrack && !m_incomingChannel)
        return;
    if (n == m_incomingTrack && m_incomingChannel)
        return;
    FadeTo(n, Track(n).once ? 1.0f : 2.0f, false);
}

void TrackManager::FadeTo(uint16_t n, float fadeDuration, bool music)
{
    m_fadeDuration = fadeDuration;
    if (!m_currentTrack) {
        m_fadeEnd = 0;
        m_fadeDuration = 0;
        StartChannel(n, false, music);
        return;
    }
    // A third selection during a fade stops the outgoing track at once.
    if (m_incomingChannel) {
        SndStop(m_currentChannel);
        m_currentChannel = m_incomingChannel;
        m_currentTrack = m_incomingTrack;
        m_incomingChannel = 0;
        m_incomingTrack = 0;
    }
    m_fadeEnd = SndClockTime() + m_fadeDuration;
    StartChannel(n, true, music);
}

void TrackManager::StartChannel(uint16_t n, bool incoming, bool music)
{
    const float now = SndClockTime();
    const TrackRecord& t = Track(n);
    // Every track plays at the mix's rate; its samples are converted while they play.
    SndStreamFormat.sampleRate = int32_t(platform::dsound::kOutputRate);
    SndStreamFormat.bitsPerSample = 16;
    uint32_t flags = SndFlagFreeId | SndFlag20 | SndFlagStream | SndFlag2D;
    if (t.stereo)
        flags |= SndFlagStereoOut;
    const int channel = SndOpenChannel(music ? "MUSIC TRACK" : "AMBIENT TRACK", flags);
    const bool loop = !music || !t.once;
    if (SndChannel* ch = SndGetChannel(channel)) {
        ch->file = t.path;
        ch->volumeClass = music ? 1 : 0;
        ch->priority = 20;
        ch->soundClass = music ? 3 : 0;
        // A silent slot opens its channel with nothing queued, so fades and numbers go on
        // as for any track.
        if (t.playable) {
            if (loop)
                SndQueueLoopStart(channel);
            SndQueueSound(channel, t.bytes, *t.info);
            if (loop)
                SndQueueLoopEnd(channel);
        }
        ch->volume = 0;
        float offset = 0;
        if (t.duration > 0 && loop)
            offset = now - std::floor(now / t.duration) * t.duration;
        SndStart(channel, SndFlagLoop, offset);
    }
    if (incoming) {
        m_incomingChannel = channel;
        m_incomingTrack = n;
    } else {
        m_currentChannel = channel;
        m_currentTrack = n;
    }
}

void TrackManager::EndFinishedFade()
{
    const float t = SndClockTime();
    if (m_fadeEnd != 0 && m_fadeEnd < t) {
        SndStop(m_currentChannel);
        m_currentChannel = m_incomingChannel;
        m_currentTrack = m_incomingTrack;
        m_incomingChannel = 0;
        m_incomingTrack = 0;
        m_fadeEnd = 0;
    }
    UpdateFade();
}

void TrackManager::UpdateMusic()
{
    EndFinishedFade();
}

void TrackManager::UpdateAmbient()
{
    std::lock_guard<std::recursive_mutex> guard(AmbienceLock());
    EndFinishedFade();
}

void TrackManager::UpdateFade()
{
    const float t = SndClockTime();
    auto setVolume = [](int channel, float v) {
        if (SndChannel* ch = SndGetChannel(channel))
            ch->volume = std::max(0.0f, v);
    };
    if (!(m_fadeEnd > t)) {
        if (m_currentTrack)
            setVolume(m_currentChannel, Track(m_currentTrack).volume);
        return;
    }
    const float r = m_fadeDuration > 0 ? std::clamp((m_fadeEnd - t) / m_fadeDuration, 0.0f, 1.0f) : 0.0f;
    if (m_currentTrack)
        setVolume(m_currentChannel, Track(m_currentTrack).volume * r);
    if (m_incomingTrack)
        setVolume(m_incomingChannel, Track(m_incomingTrack).volume * (1 - r));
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
        std::lock_guard<std::mutex> guard(m_stopMutex);
        m_stop = false;
    }
    FreeTracks();
}

void TrackManager::FreeTracks()
{
    if (m_currentChannel)
        SndStop(m_currentChannel);
    if (m_incomingChannel)
        SndStop(m_incomingChannel);
    m_currentChannel = m_incomingChannel = 0;
    m_currentTrack = m_incomingTrack = 0;
    m_fadeEnd = 0;
    m_tracks.clear();
}

void TrackManager::UpdateThreadProc()
{
    // Waits on real time, not on the program clock: the thread must not move a test's
    // fake clock, and a quit request must end the wait at once.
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
            if (SndClockTime() > SndLastUpdateTime.load() + 0.1f) {
                SndUpdate();
                ++m_updateCount;
            }
        }
        // Off the frame: an effect's first play then finds its resampler made.
        SndMakeSpareResamplers();
        lock.lock();
    }
}
