#pragma once
// The named sound effects: every short sound of the game is played by its "SE_" key. An
// effect reads its file on first play, keeps the bytes and one engine channel, and replays
// that channel; a 4 MB budget drops the bytes of the idle effect played longest ago.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "sound/engine/SndConvert.h"
#include "sound/engine/SndDecode.h"

struct TSoundEffectRow {
    const char* key;
    const char* file; // under "sounds\"
    float volume;
    int soundClass;
};
extern const TSoundEffectRow kSoundEffectRows[];
extern const int kSoundEffectRowCount;

class TSoundEffects;

class TSoundEffect {
public:
    TSoundEffect(const std::string& file, float volume, int soundClass, TSoundEffects* owner = nullptr);
    // Stops the channel first: its queued segment points into the bytes.
    ~TSoundEffect();
    TSoundEffect(const TSoundEffect&) = delete;
    TSoundEffect& operator=(const TSoundEffect&) = delete;

    void Play(bool loop);
    void PrepareChannel(bool loop, bool recreate);
    // Frees the cached bytes and the channel.
    void Unload();
    bool IsIdle() const;

    int channel = 0;
    float volume;
    bool looped = false;
    int soundClass;
    std::string file;
    int cachedSize = 0;
    std::unique_ptr<uint8_t[]> cachedBytes;
    SndSoundInfo info; // what the cached bytes hold
    float lastPlayTime = 0;

private:
    TSoundEffects* m_owner;
};

class TSoundEffects {
public:
    static constexpr int kCacheBudget = 0x400000;

    void BuildTable();
    void PlaySound(const std::string& key, bool loop);
    void StopSound(const std::string& key);
    void StopLooped();
    void PlayRandomSuccess();
    void TrimCache();

    // The record of a key, or null.
    TSoundEffect* Find(const std::string& key);
    int TotalCachedSize() const;
    size_t Size() const { return m_table.size(); }
    // Adds one row (tests and tools; BuildTable adds the program's rows).
    void AddEffect(const std::string& key, const std::string& file, float volume, int soundClass);

    // All free channel ids are taken: frees the channel of the idle effect played longest
    // ago, other than `except`. Returns whether one was freed.
    bool ReclaimChannel(const TSoundEffect* except);

private:
    std::map<std::string, std::unique_ptr<TSoundEffect>> m_table;
};
