#include "sound/Voice.h"

#include <algorithm>

#include "files/GrpFile.h"
#include "platform/Log.h"
#include "sound/SoundEngine.h"

TVoice::~TVoice()
{
    Stop();
}

void TVoice::Play(const std::string& name, bool stereo, float volume, float from)
{
    Stop();
    // Every language uses the folder of language number 0.
    const std::string path = "sounds\\voices\\LANG0" + std::to_string(0) + "\\" + name + ".ogg";
    const bool found = GrpReadWholeFile(path, m_bytes);
    m_size = int(m_bytes.size());
    if (!found)
        platform::LogWarning("voice file missing: " + path + "\n");
    SndStreamFormat.sampleRate = 44100;
    SndStreamFormat.bitsPerSample = 16;
    m_channel = SndOpenChannel("VOICE TRACK", SndFlagStream | SndFlag2D | (stereo ? SndFlagStereoOut : 0));
    if (SndChannel* ch = SndGetChannel(m_channel)) {
        ch->priority = 20;
        ch->soundClass = 0;
        ch->volume = std::max(0.0f, volume);
    }
    if (found)
        SndQueueOgg(m_channel, m_bytes.data(), m_size);
    SndStart(m_channel, SndFlagLoop, std::max(0.0f, from));
}

void TVoice::Stop()
{
    if (m_channel) {
        SndStop(m_channel);
        m_channel = 0;
    }
    m_bytes.clear();
    m_size = 0;
}
