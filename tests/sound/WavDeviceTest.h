#pragma once
// The engine on the WAV-file device, moved on by hand in the 0.1 s updates of the music
// thread, with a data folder indexed for the game's file access. The device writes
// dir/out.wav; a fixture ends the engine (EndEngine) before it reads the file back.
#include <gtest/gtest.h>

#include <memory>

#include "files/FileIndex.h"
#include "platform/Clock.h"
#include "platform/dsound/DirectSound.h"
#include "sound/SoundEngine.h"
#include "tests/support/TestSupport.h"

namespace soundtest {

class WavDeviceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::dsound::SetAudioBackend(platform::dsound::AudioBackend::WavFile);
        platform::dsound::SetWavOutputPath(dir / "out.wav");
        platform::dsound::SetManualAdvance(true);
        SndSetHostHooks({});
        SndShutdown();
        ASSERT_TRUE(SndInit(&window));
        device = platform::dsound::LastCreatedDevice();
        ASSERT_TRUE(device);
    }
    void TearDown() override
    {
        EndEngine();
        FreeFileIndex();
        platform::dsound::SetWavOutputPath({});
        platform::dsound::SetManualAdvance(false);
        platform::dsound::ClearAudioBackendOverride();
    }

    // What a fixture plays goes before the engine that plays it.
    virtual void ReleasePlayers() {}
    // Ends the players, the device (which closes out.wav) and the engine.
    void EndEngine()
    {
        ReleasePlayers();
        device.reset();
        SndShutdown();
    }

    platform::FakeClock clock{100000};
    platform::ScopedClock scoped{clock};
    gvtest::TempDir dir;
    int window = 0;
    std::shared_ptr<platform::dsound::Device> device;
};

} // namespace soundtest
