#include "platform/dsound/DirectSound.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <thread>

#include "tests/support/TestSupport.h"

namespace ds = platform::dsound;

namespace {

class NullDevice : public ::testing::Test {
protected:
    void SetUp() override
    {
        ds::SetAudioBackend(ds::AudioBackend::Null);
        device = ds::CreateDevice();
        ASSERT_TRUE(device);
        int window = 0;
        ASSERT_EQ(device->SetCooperativeLevel(&window, ds::DSSCL_PRIORITY), platform::DS_OK);
    }
    void TearDown() override
    {
        ds::ClearFailures();
        ds::ClearAudioBackendOverride();
    }

    std::shared_ptr<ds::Buffer> Make(int channels, int rate, int bits, uint32_t bytes, uint32_t caps)
    {
        ds::WaveFormat f{ds::WAVE_FORMAT_PCM, uint16_t(channels), uint32_t(rate),
                         uint32_t(rate * channels * bits / 8), uint16_t(channels * bits / 8), uint16_t(bits)};
        ds::BufferDesc d{caps, bytes, &f};
        return device->CreateSoundBuffer(d);
    }

    static void Fill(ds::Buffer& b, const void* src, uint32_t n)
    {
        void *p1, *p2;
        uint32_t n1, n2;
        ASSERT_EQ(b.Lock(0, n, &p1, &n1, &p2, &n2, 0), platform::DS_OK);
        std::memcpy(p1, src, n1);
        if (p2)
            std::memcpy(p2, static_cast<const uint8_t*>(src) + n1, n2);
        b.Unlock(p1, n1, p2, n2);
    }

    std::shared_ptr<ds::Device> device;
};

TEST_F(NullDevice, VolumeAndPanScaleAMonoBufferOnBothSides)
{
    std::vector<int16_t> pcm(1000, 10000);
    struct Case {
        int32_t volume, pan;
        double left, right;
    } cases[] = {
        {0, 0, 1.0, 1.0},
        {-2000, 0, 0.1, 0.1},
        {0, 1000, 0.316, 1.0},
        {0, -1000, 1.0, 0.316},
        {-10000, 0, 0.0, 0.0},
    };
    for (const Case& c : cases) {
        auto b = Make(1, 44100, 16, 2000, ds::DSBCAPS_CTRLVOLUME | ds::DSBCAPS_CTRLPAN | ds::DSBCAPS_STATIC);
        Fill(*b, pcm.data(), 2000);
        ASSERT_EQ(b->SetVolume(c.volume), platform::DS_OK);
        ASSERT_EQ(b->SetPan(c.pan), platform::DS_OK);
        b->Play(0, 0, 0);
        std::vector<int16_t> out(200);
        device->Advance(100, out.data());
        EXPECT_NEAR(out[20], 10000 * c.left, 10000 * 0.002 + 1) << c.volume << " " << c.pan;
        EXPECT_NEAR(out[21], 10000 * c.right, 10000 * 0.002 + 1) << c.volume << " " << c.pan;
        b->Stop();
    }
}

TEST_F(NullDevice, EightBitMidpointIsSilenceAndOneShotsStopAtTheirEnd)
{
    std::vector<uint8_t> pcm(300, 0x80);
    auto b = Make(1, 44100, 8, 300, ds::DSBCAPS_CTRLVOLUME);
    Fill(*b, pcm.data(), 300);
    b->Play(0, 0, 0);
    std::vector<int16_t> out(1000);
    device->Advance(500, out.data());
    for (int16_t s : out)
        ASSERT_EQ(s, 0);
    EXPECT_FALSE(b->IsPlaying());
}

TEST_F(NullDevice, HalfRateBufferMovesHalfAsFastAndLoops)
{
    auto b = Make(1, 22050, 16, 22050 * 2 * 3, ds::DSBCAPS_CTRLVOLUME | ds::DSBCAPS_CTRLFREQUENCY);
    b->Play(0, 0, ds::DSBPLAY_LOOPING);
    device->Advance(44100);
    uint32_t play = 0, write = 0;
    b->GetCurrentPosition(&play, &write);
    EXPECT_EQ(play, 22050u * 2);
    ASSERT_EQ(b->SetFrequency(44100), platform::DS_OK);
    device->Advance(44100 * 2);
    b->GetCurrentPosition(&play, &write);
    // 22050 + 88200 frames wrap the 66150-frame buffer once.
    EXPECT_EQ(play, 44100u * 2);
    EXPECT_EQ(b->SetFrequency(50), platform::DSERR_INVALIDPARAM);
}

TEST_F(NullDevice, LockWrapsAtTheEndOfTheRing)
{
    auto b = Make(2, 44100, 16, 176400, ds::DSBCAPS_CTRLVOLUME);
    void *p1, *p2;
    uint32_t n1, n2;
    ASSERT_EQ(b->Lock(176000, 1000, &p1, &n1, &p2, &n2, 0), platform::DS_OK);
    EXPECT_EQ(n1, 400u);
    EXPECT_EQ(n2, 600u);
    EXPECT_NE(p2, nullptr);
    EXPECT_EQ(b->Unlock(p1, n1, p2, n2), platform::DS_OK);
    EXPECT_EQ(b->Lock(0, 176401, &p1, &n1, &p2, &n2, 0), platform::DSERR_INVALIDPARAM);
    EXPECT_EQ(b->Lock(176400, 4, &p1, &n1, &p2, &n2, 0), platform::DSERR_INVALIDPARAM);
    ds::FailNext(ds::FailOp::Lock);
    EXPECT_TRUE(platform::Failed(b->Lock(0, 4, &p1, &n1, &p2, &n2, 0)));
    EXPECT_EQ(b->Lock(0, 4, &p1, &n1, &p2, &n2, 0), platform::DS_OK);
}

TEST_F(NullDevice, BadFormatsAndMissingControlsAreRefused)
{
    EXPECT_FALSE(Make(3, 44100, 16, 600, 0));
    EXPECT_FALSE(Make(1, 44100, 12, 600, 0));
    EXPECT_FALSE(Make(1, 0, 16, 600, 0));
    EXPECT_FALSE(Make(2, 44100, 16, 6, 0)) << "a partial frame";
    EXPECT_FALSE(Make(2, 44100, 16, 400, ds::DSBCAPS_CTRL3D)) << "3-D buffers are mono";
    auto b = Make(1, 44100, 16, 400, 0);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->SetVolume(-100), platform::DSERR_CONTROLUNAVAIL);
    EXPECT_EQ(b->SetPan(100), platform::DSERR_CONTROLUNAVAIL);
    EXPECT_EQ(b->SetFrequency(22050), platform::DSERR_CONTROLUNAVAIL);
    EXPECT_EQ(b->Get3D(), nullptr);
}

TEST(DirectSoundDevice, NoCooperativeLevelNoBuffersAndBuffersOutliveTheirDevice)
{
    ds::SetAudioBackend(ds::AudioBackend::Null);
    auto device = ds::CreateDevice();
    ASSERT_TRUE(device);
    ds::WaveFormat f{ds::WAVE_FORMAT_PCM, 1, 44100, 88200, 2, 16};
    ds::BufferDesc d{ds::DSBCAPS_CTRLVOLUME, 400, &f};
    platform::HRESULT hr = 0;
    EXPECT_FALSE(device->CreateSoundBuffer(d, &hr));
    EXPECT_EQ(hr, platform::DSERR_PRIOLEVELNEEDED);
    EXPECT_EQ(device->SetCooperativeLevel(nullptr, ds::DSSCL_NORMAL), platform::DSERR_INVALIDPARAM);
    int window = 0;
    ds::FailNext(ds::FailOp::PriorityLevel);
    EXPECT_EQ(device->SetCooperativeLevel(&window, ds::DSSCL_PRIORITY), platform::DSERR_OTHERAPPHASPRIO);
    ASSERT_EQ(device->SetCooperativeLevel(&window, ds::DSSCL_NORMAL), platform::DS_OK);
    auto b = device->CreateSoundBuffer(d);
    ASSERT_TRUE(b);
    device.reset();
    EXPECT_EQ(b->Play(0, 0, 0), platform::DS_OK);
    EXPECT_EQ(b->Stop(), platform::DS_OK);
    ds::FailNext(ds::FailOp::CreateDevice);
    EXPECT_FALSE(ds::CreateDevice());
    ds::ClearAudioBackendOverride();
}

TEST(DirectSoundDevice, WavFileDeviceWritesTheMixAsOneSecondOfData)
{
    gvtest::TempDir dir;
    const auto path = dir / "mix.wav";
    ds::SetAudioBackend(ds::AudioBackend::WavFile);
    ds::SetWavOutputPath(path);
    ds::SetManualAdvance(true);
    {
        auto device = ds::CreateDevice();
        ASSERT_TRUE(device);
        int window = 0;
        device->SetCooperativeLevel(&window, ds::DSSCL_PRIORITY);
        ds::WaveFormat f{ds::WAVE_FORMAT_PCM, 1, 44100, 88200, 2, 16};
        ds::BufferDesc d{ds::DSBCAPS_CTRLVOLUME, 88200, &f};
        auto b = device->CreateSoundBuffer(d);
        std::vector<int16_t> pcm(44100, 1234);
        void *p1, *p2;
        uint32_t n1, n2;
        ASSERT_EQ(b->Lock(0, 88200, &p1, &n1, &p2, &n2, 0), platform::DS_OK);
        std::memcpy(p1, pcm.data(), n1);
        b->Unlock(p1, n1, p2, n2);
        b->Play(0, 0, ds::DSBPLAY_LOOPING);
        for (int i = 0; i < 10; ++i)
            device->Advance(4410);
        EXPECT_FALSE(std::filesystem::exists(path)) << "the file appears whole when the device goes";
    }
    ds::SetWavOutputPath({});
    ds::SetManualAdvance(false);
    ds::ClearAudioBackendOverride();
    const std::string bytes = gvtest::ReadFile(path);
    ASSERT_EQ(bytes.size(), 44u + 176400u);
    uint32_t dataSize;
    std::memcpy(&dataSize, bytes.data() + 40, 4);
    EXPECT_EQ(dataSize, 176400u);
    EXPECT_EQ(bytes.substr(36, 4), "data");
    int16_t s;
    std::memcpy(&s, bytes.data() + 44 + 1000, 2);
    EXPECT_EQ(s, 1234);
}

TEST(DirectSoundDevice, WavFileDeviceRendersInRealTimeByItself)
{
    gvtest::TempDir dir;
    const auto path = dir / "live.wav";
    ds::SetAudioBackend(ds::AudioBackend::WavFile);
    ds::SetWavOutputPath(path);
    {
        auto device = ds::CreateDevice();
        ASSERT_TRUE(device);
        while (device->FramesRendered() < 4410)
            std::this_thread::yield();
    }
    ds::SetWavOutputPath({});
    ds::ClearAudioBackendOverride();
    const std::string bytes = gvtest::ReadFile(path);
    ASSERT_GE(bytes.size(), 44u + 4410u * 4);
    uint32_t dataSize;
    std::memcpy(&dataSize, bytes.data() + 40, 4);
    EXPECT_EQ(dataSize, bytes.size() - 44);
}

} // namespace
