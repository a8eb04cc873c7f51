#pragma once
// Voice-over: one line at a time from "sounds\voices\LANG00\", played as its own stream
// channel with a sequential id. Each play stops the previous line first.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class SndBytes;

class TVoice {
public:
    TVoice() = default;
    virtual ~TVoice();
    TVoice(const TVoice&) = delete;
    TVoice& operator=(const TVoice&) = delete;

    // The intros pass stereo and 0.78; scenes pass mono and 1.0. A missing file still opens
    // and starts a channel, with nothing queued. A line resumed after a load starts `from`
    // seconds into it.
    void Play(const std::string& name, bool stereo, float volume, float from = 0.0f);
    void Stop();

    int Channel() const { return m_channel; }
    int Size() const { return m_size; }

private:
    int m_channel = 0;
    int m_size = 0;
    std::shared_ptr<SndBytes> m_bytes;
};
