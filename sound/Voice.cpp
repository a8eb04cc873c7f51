#include "sound/Voice.h"

#include <algorithm>

#include "platform/Log.h"
#include "platform/dsound/DirectSound.h"
#include "sound/SoundEngine.h"
#include "sound/engine/SndConvert.h"

TVoice::~TVoice()
{
    Stop();
}

void TVoice::Play(const std::string& name, bool stereo, float volume, float from)
{
    Stop();
    // Every language uses the folder of language number 0.
    const std::string path = "sounds\\voices\\LANG0" + std::to_string(0) + "\\" + name + ".ogg";
    SndSoundInfo info;
    m_bytes = SndOpenSoundFile(path, info);
    m_size = m_bytes ? int(std::min<uint64_t>(m_bytes->Size(), INT32_MAX)) : 0;
    if (!m_bytes)
        SndRefused("voice file missing: " + path);
    // The stream stays at the output rate in 16 bits; a line of another rate or channel count is
    // converted while it plays, one that cannot be played is said and queues nothing.
    bool playable = false;
    if (m_bytes) {
        playable = info.Playable();
        SndReportUnplayable(path, info);
    }
    SndStreamFormat.sampleRate = int32_t(platform::dsound::kOutputRate);
    SndStreamFormat.bitsPerSample = 16;
    // Heard whole, however late its first voice comes.
    m_channel = SndOpenChannel("VOICE TRACK",
                               SndFlagStream | SndFlag2D | SndFlagNoCatchUp | (stereo ? SndFlagStereoOut : 0));
    if (SndChannel* ch = SndGetChannel(m_channel)) {
        ch->file = path;
        ch->priority = 20;
        ch->soundClass = 0;
        ch->volume = std::max(0.0f, volume);
    }
    if (playable)
        SndQueueSound(m_channel, m_bytes, info);
    SndStart(m_channel, SndFlagLoop, std::max(0.0f, from));
}

void TVoice::Stop()
{
    if (m_channel) {
        SndStop(m_channel);
        m_channel = 0;
    }
    m_bytes.reset();
    m_size = 0;
}
