/*
 * Plays short sounds by key from a table of effects, each caching its file's bytes and one engine
 * channel. PlaySound looks the key up, trims the cache, then lets the effect load, open and queue
 * whatever is not ready before starting it. Channels and bytes are given up separately: reclaiming
 * frees a channel and keeps the bytes, while unloading drops both. Either way the choice falls on
 * the idle effect with the oldest lastPlayTime, so a playing sound is not cut off to make room.
 */
#include "sound/SoundEffects.h"

#include <algorithm>
#include <cstdio>

#include "platform/Log.h"
#include "platform/Random.h"
#include "platform/dsound/DirectSound.h"
#include "sound/SoundEngine.h"
#include "sound/engine/SndConvert.h"
#include "sound/engine/SndDecode.h"

namespace {

std::string Lower(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return s;
}

// The trace lines are formatted into 256 characters, as the debugger output takes them.
void TraceKey(const std::string& key)
{
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, "PlaySound = %s\n", key.c_str());
    platform::OutputDebugString(buffer);
}

void TraceTotal(int total)
{
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, "total_size = %d\n", total);
    platform::OutputDebugString(buffer);
}

} // namespace

TSoundEffect::TSoundEffect(const std::string& f, float v, int c, TSoundEffects* owner)
    : volume(v), soundClass(c), file(Lower(f)), m_owner(owner)
{
}

TSoundEffect::~TSoundEffect()
{
    if (channel)
        SndStop(channel);
}

bool TSoundEffect::IsIdle() const
{
    // No channel, or an id the engine does not know, counts as idle.
    const SndChannel* ch = channel ? SndGetChannel(channel) : nullptr;
    return !ch || !(ch->flags & SndFlagPlaying);
}

void TSoundEffect::Unload()
{
    if (SndGetChannel(channel))
        SndHalt(channel);
    // The channel must go before the bytes, because its queued sound reads from them.
    SndStop(channel);
    channel = 0;
    cachedBytes.reset();
    cachedSize = 0;
}

void TSoundEffect::Play(bool loop)
{
    lastPlayTime = SndClockTime();
    if (SndGetChannel(channel))
        SndHalt(channel);
    // Loop markers are queued with the sound, so a change between looping and single play needs a
    // new channel; otherwise the old one is started again from 0.0.
    PrepareChannel(loop, loop != looped);
    looped = loop;
    if (channel)
        SndStart(channel, SndFlagNoCatchUp | SndFlagLoop, 0.0f);
}

void TSoundEffect::PrepareChannel(bool loop, bool recreate)
{
    if (!cachedBytes) {
        std::vector<uint8_t> bytes;
        if (const SndFileRead read = SndReadDataFile("sounds\\" + file, bytes); read != SndFileRead::Read) {
            if (read == SndFileRead::Missing)
                SndRefused("sound file missing: sounds\\" + file);
            return;
        }
        cachedBytes = std::make_unique<uint8_t[]>(bytes.size() + 1);
        std::copy(bytes.begin(), bytes.end(), cachedBytes.get());
        cachedSize = int(bytes.size());
        // A file that probes as unplayable stays cached, so later plays neither read nor report it
        // again until it is unloaded.
        info = SndProbeSound(cachedBytes.get(), size_t(cachedSize));
        SndReportUnplayable("sounds\\" + file, info);
    }
    if (SndGetChannel(channel))
        SndHalt(channel);
    // The channel still has its sound queued, so a replay needs nothing more.
    if (channel && !recreate)
        return;
    if (recreate) {
        if (channel)
            SndStop(channel);
        channel = 0;
    }
    if (!cachedBytes || !info.Playable())
        return;
    // The channel plays at the mix's rate in 16 bits: the samples are converted to it while
    // they play, so that the mixer never has to interpolate.
    SndStreamFormat.sampleRate = int32_t(platform::dsound::kOutputRate);
    SndStreamFormat.bitsPerSample = 16;
    uint32_t flags = SndFlagFreeId | SndFlag20 | SndFlagStream | SndFlag2D;
    if (info.mostChannels >= 2)
        flags |= SndFlagStereoOut;
    channel = SndOpenChannel(file.c_str(), flags);
    // Every free id is held: the idle effect played longest ago gives its channel up.
    if (channel == 0 && m_owner && m_owner->ReclaimChannel(this))
        channel = SndOpenChannel(file.c_str(), flags);
    SndChannel* ch = SndGetChannel(channel);
    if (!ch)
        return;
    ch->file = "sounds\\" + file;
    ch->volumeClass = 0;
    ch->priority = 10;
    // A class outside 0 to 15 is not stored, and the channel keeps the class it was opened with.
    if (soundClass >= 0 && soundClass < 16)
        ch->soundClass = uint8_t(soundClass);
    ch->volume = std::max(0.0f, volume);
    // Start marker, sound and end marker are queued in this order so that the loop encloses the
    // sound.
    if (loop)
        SndQueueLoopStart(channel);
    // Queued with what the probe read of the bytes: they are not parsed again.
    SndQueueSound(channel, SndMemoryBytes(cachedBytes.get(), size_t(cachedSize)), info);
    if (loop)
        SndQueueLoopEnd(channel);
}

void TSoundEffects::AddEffect(const std::string& key, const std::string& file, float volume, int soundClass)
{
    // emplace keeps an existing entry, so a repeated key leaves the first row in force.
    m_table.emplace(key, std::make_unique<TSoundEffect>(file, volume, soundClass, this));
}

void TSoundEffects::BuildTable()
{
    for (int i = 0; i < kSoundEffectRowCount; ++i) {
        const TSoundEffectRow& r = kSoundEffectRows[i];
        AddEffect(r.key, r.file, r.volume, r.soundClass);
    }
}

TSoundEffect* TSoundEffects::Find(const std::string& key)
{
    auto it = m_table.find(key);
    return it == m_table.end() ? nullptr : it->second.get();
}

void TSoundEffects::PlaySound(const std::string& key, bool loop)
{
    TSoundEffect* e = Find(key);
    if (!e)
        return;
    // Trimming comes before loading, so the file read by this play can take the total past the
    // budget until a later call trims again.
    TrimCache();
    e->Play(loop);
    TraceKey(key);
}

void TSoundEffects::StopSound(const std::string& key)
{
    TSoundEffect* e = Find(key);
    if (e && SndGetChannel(e->channel))
        SndHalt(e->channel);
}

void TSoundEffects::StopLooped()
{
    // looped stays set after the stop, so the next looping play can reuse the channel with its
    // markers.
    for (auto& [key, e] : m_table)
        if (e->looped)
            StopSound(key);
}

void TSoundEffects::PlayRandomSuccess()
{
    static const char* const keys[3] = {"SE_SUCCESS1", "SE_SUCCESS2", "SE_SUCCESS3"};
    PlaySound(keys[platform::Rand() % 3], false);
}

int TSoundEffects::TotalCachedSize() const
{
    int64_t total = 0;
    for (const auto& [key, e] : m_table)
        total += e->cachedSize;
    return int(std::min<int64_t>(total, 0x7FFFFFFF));
}

void TSoundEffects::TrimCache()
{
    // At most this many effects keep their channel: each holds a decoder of some hundred
    // kilobytes, which the byte budget does not see, and without a bound every effect played
    // once kept its decoder for the rest of the run.
    constexpr int kHeldChannels = 16;
    int held = 0;
    for (const auto& [key, e] : m_table)
        held += SndGetChannel(e->channel) ? 1 : 0;
    // With 18 channels held, two are reclaimed; the loop ends early when no idle channel is left.
    for (; held > kHeldChannels && ReclaimChannel(nullptr); --held) {
    }
    const int total = TotalCachedSize();
    TraceTotal(total);
    if (total <= kCacheBudget)
        return;
    TSoundEffect* victim = nullptr;
    for (auto& [key, e] : m_table) {
        if (!e->cachedBytes || !e->IsIdle())
            continue;
        if (!victim || e->lastPlayTime < victim->lastPlayTime)
            victim = e.get();
    }
    // At most one effect is unloaded per call: with 5,000,000 bytes cached and a victim of
    // 300,000, the 4,700,000 left are still over the budget of 4,194,304 until a later call.
    if (victim)
        victim->Unload();
}

bool TSoundEffects::ReclaimChannel(const TSoundEffect* except)
{
    TSoundEffect* victim = nullptr;
    for (auto& [key, e] : m_table) {
        if (e.get() == except || !SndGetChannel(e->channel) || !e->IsIdle())
            continue;
        if (!victim || e->lastPlayTime < victim->lastPlayTime)
            victim = e.get();
    }
    if (!victim)
        return false;
    SndStop(victim->channel);
    // The bytes stay cached, and the zero id makes the next play open a channel without reading
    // the file.
    victim->channel = 0;
    return true;
}
