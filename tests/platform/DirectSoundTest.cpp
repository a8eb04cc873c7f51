/*
 * Checks the sound layer from the mixed samples and play positions it produces, through three
 * outputs: a null device that tests move on by hand, one that writes a WAV file, and SDL's audio
 * device. The output, the WAV path, manual advance and injected failures are process-wide
 * settings. They are made before the device is created and must be undone afterwards, or later
 * tests would inherit them. Device time is counted in output frames of 16-bit stereo, while buffer
 * positions are in bytes of the buffer's own format. The WAV tests read the file after the device
 * has gone, because that is when it is complete.
 */
#include "platform/dsound/DirectSound.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <thread>

#include <SDL.h>

#include "platform/Clock.h"
#include "tests/support/TestSupport.h"

namespace ds = platform::dsound;

namespace {

// Gives each test a device that produces sound only when Advance is called, so results do not
// depend on timing. The cooperative level is set here because buffers cannot be created without
// it.
class NullDevice : public ::testing::Test {
protected:
    void SetUp() override
    {
        ds::SetAudioBackend(ds::AudioBackend::Null);
        device = ds::CreateDevice();
        ASSERT_TRUE(device);
        // The address of a local serves as the window; what the call checks is that it is not
        // null, as a later test shows.
        int window = 0;
        ASSERT_EQ(device->SetCooperativeLevel(&window, ds::DSSCL_PRIORITY), platform::DS_OK);
    }
    void TearDown() override
    {
        // A failure that was requested but not used up would otherwise strike in the next test.
        ds::ClearFailures();
        ds::ClearAudioBackendOverride();
    }

    // Derives the byte rate and frame size from the other values: stereo 16-bit at 44100 Hz gives
    // 176400 bytes a second and 4 bytes a frame. A refused format comes back as a null pointer,
    // which the tests of bad formats rely on. The description points at a local, so it is valid
    // just for this call.
    std::shared_ptr<ds::Buffer> Make(int channels, int rate, int bits, uint32_t bytes, uint32_t caps)
    {
        ds::WaveFormat f{ds::WAVE_FORMAT_PCM, uint16_t(channels), uint32_t(rate),
                         uint32_t(rate * channels * bits / 8), uint16_t(channels * bits / 8), uint16_t(bits)};
        ds::BufferDesc d{caps, bytes, &f};
        return device->CreateSoundBuffer(d);
    }

    // Writes n bytes from the start of the buffer. A lock may come back in two parts, the second
    // with a null pointer if the range did not wrap, so the source is continued at n1.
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
        // Volume and pan are in hundredths of a decibel. -2000 is -20 dB, a factor of 0.1; a pan
        // of 1000 lowers the left side by 10 dB, a factor of 0.316, and leaves the right alone.
        // -10000 counts as silence.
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
        // 100 frames of two samples each.
        std::vector<int16_t> out(200);
        device->Advance(100, out.data());
        // Samples 20 and 21 are the left and right of frame 10. The tolerance is 21 steps, enough
        // for rounding and for 0.316 being a shortened value.
        EXPECT_NEAR(out[20], 10000 * c.left, 10000 * 0.002 + 1) << c.volume << " " << c.pan;
        EXPECT_NEAR(out[21], 10000 * c.right, 10000 * 0.002 + 1) << c.volume << " " << c.pan;
        b->Stop();
    }
}

TEST_F(NullDevice, EightBitMidpointIsSilenceAndOneShotsStopAtTheirEnd)
{
    // Eight-bit samples are unsigned with their middle at 0x80. Read as signed or without the
    // offset, this buffer would come out as a loud constant level.
    std::vector<uint8_t> pcm(300, 0x80);
    auto b = Make(1, 44100, 8, 300, ds::DSBCAPS_CTRLVOLUME);
    Fill(*b, pcm.data(), 300);
    b->Play(0, 0, 0);
    std::vector<int16_t> out(1000);
    // Runs 200 frames past the 300 the buffer holds, so the check covers the silence after its end
    // as well, and the buffer has stopped by itself.
    device->Advance(500, out.data());
    for (int16_t s : out)
        ASSERT_EQ(s, 0);
    EXPECT_FALSE(b->IsPlaying());
}

TEST_F(NullDevice, HalfRateBufferMovesHalfAsFastAndLoops)
{
    // Three seconds at 22050 Hz: 66150 frames or 132300 bytes.
    auto b = Make(1, 22050, 16, 22050 * 2 * 3, ds::DSBCAPS_CTRLVOLUME | ds::DSBCAPS_CTRLFREQUENCY);
    b->Play(0, 0, ds::DSBPLAY_LOOPING);
    device->Advance(44100);
    uint32_t play = 0, write = 0;
    b->GetCurrentPosition(&play, &write);
    // One second of output consumed 22050 source frames, and positions count bytes, two to a
    // frame.
    EXPECT_EQ(play, 22050u * 2);
    ASSERT_EQ(b->SetFrequency(44100), platform::DS_OK);
    device->Advance(44100 * 2);
    // Fetched after the rate was doubled in mid-play: the change applies from the current position
    // on and does not restart the buffer.
    b->GetCurrentPosition(&play, &write);
    // 22050 + 88200 frames wrap the 66150-frame buffer once.
    EXPECT_EQ(play, 44100u * 2);
    // Below 100 Hz, the lowest frequency DirectSound accepts.
    EXPECT_EQ(b->SetFrequency(50), platform::DSERR_INVALIDPARAM);
}

TEST_F(NullDevice, LockWrapsAtTheEndOfTheRing)
{
    auto b = Make(2, 44100, 16, 176400, ds::DSBCAPS_CTRLVOLUME);
    void *p1, *p2;
    uint32_t n1, n2;
    // The range runs past the end of the 176400 bytes: 400 remain from 176000 on, and the other
    // 600 start again at the beginning.
    ASSERT_EQ(b->Lock(176000, 1000, &p1, &n1, &p2, &n2, 0), platform::DS_OK);
    EXPECT_EQ(n1, 400u);
    EXPECT_EQ(n2, 600u);
    EXPECT_NE(p2, nullptr);
    EXPECT_EQ(b->Unlock(p1, n1, p2, n2), platform::DS_OK);
    // One byte more than the buffer holds; a longer range would overlap itself.
    EXPECT_EQ(b->Lock(0, 176401, &p1, &n1, &p2, &n2, 0), platform::DSERR_INVALIDPARAM);
    // An offset equal to the size is already outside; it is not taken as a wrap to 0.
    EXPECT_EQ(b->Lock(176400, 4, &p1, &n1, &p2, &n2, 0), platform::DSERR_INVALIDPARAM);
    // Applies to one call, so the same lock is refused once and then granted.
    ds::FailNext(ds::FailOp::Lock);
    EXPECT_TRUE(platform::Failed(b->Lock(0, 4, &p1, &n1, &p2, &n2, 0)));
    EXPECT_EQ(b->Lock(0, 4, &p1, &n1, &p2, &n2, 0), platform::DS_OK);
}

// Creation refuses what the mixer cannot play, and each control must be asked for when the buffer
// is made. The 6 bytes are one and a half stereo frames of 4 bytes.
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

// Stays outside the fixture because it needs a device whose cooperative level has not been set
// yet.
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
    // Simulates another program holding priority. The normal level succeeds afterwards and is
    // enough to create buffers.
    ds::FailNext(ds::FailOp::PriorityLevel);
    EXPECT_EQ(device->SetCooperativeLevel(&window, ds::DSSCL_PRIORITY), platform::DSERR_OTHERAPPHASPRIO);
    ASSERT_EQ(device->SetCooperativeLevel(&window, ds::DSSCL_NORMAL), platform::DS_OK);
    auto b = device->CreateSoundBuffer(d);
    ASSERT_TRUE(b);
    // The buffer must stay usable after the caller's last device handle is gone, so Play and Stop
    // are called on it without one.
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
    // Keeps the device from rendering on its own, so that the file's length is set by the Advance
    // calls alone.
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
        // Ten steps of 4410 frames make one second, 44100 frames.
        for (int i = 0; i < 10; ++i)
            device->Advance(4410);
        EXPECT_FALSE(std::filesystem::exists(path)) << "the file appears whole when the device goes";
    }
    ds::SetWavOutputPath({});
    ds::SetManualAdvance(false);
    ds::ClearAudioBackendOverride();
    const std::string bytes = gvtest::ReadFile(path);
    // A 44-byte header, then 44100 frames of 4 bytes.
    ASSERT_EQ(bytes.size(), 44u + 176400u);
    uint32_t dataSize;
    // The size of the data chunk stands at offset 40, right after its name at 36. Copying it
    // straight into an integer relies on a little-endian machine, as WAV files are.
    std::memcpy(&dataSize, bytes.data() + 40, 4);
    EXPECT_EQ(dataSize, 176400u);
    EXPECT_EQ(bytes.substr(36, 4), "data");
    int16_t s;
    // 1000 bytes into the samples is the left side of frame 250, and at full volume the source
    // level passes through unchanged.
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
        // Nothing here calls Advance; the count grows from the device's own rendering. 4410 frames
        // are a tenth of a second.
        while (device->FramesRendered() < 4410)
            std::this_thread::yield();
    }
    ds::SetWavOutputPath({});
    ds::ClearAudioBackendOverride();
    const std::string bytes = gvtest::ReadFile(path);
    // A lower bound, because more frames may be rendered between the last look at the count and
    // the end of the device. The header must still match the real length.
    ASSERT_GE(bytes.size(), 44u + 4410u * 4);
    uint32_t dataSize;
    std::memcpy(&dataSize, bytes.data() + 40, 4);
    EXPECT_EQ(dataSize, bytes.size() - 44);
}

// What the program takes with nothing forced: the device the environment names. A WAV
// file from GV_SOUND_WAV, rendered by the device's own thread; headless, none.
TEST(DirectSoundDevice, UnforcedTheEnvironmentChoosesTheDeviceAndTheWavFileRendersByItself)
{
    // These three checks guard the test's premise: a setting left over from another test would
    // decide in place of the environment.
    ASSERT_FALSE(ds::AudioBackendForced());
    ASSERT_FALSE(ds::ManualAdvance());
    ASSERT_EQ(std::getenv("GV_SOUND_WAV"), nullptr);
    EXPECT_EQ(ds::GetAudioBackend(), ds::AudioBackend::Null); // the tests run headless

    gvtest::TempDir dir;
    const auto path = dir / "from_env.wav";
    ::setenv("GV_SOUND_WAV", path.c_str(), 1);
    EXPECT_EQ(ds::GetAudioBackend(), ds::AudioBackend::WavFile);
    {
        auto device = ds::CreateDevice();
        // Guarded rather than asserted at once: a fatal check here would leave the test with the
        // environment variable still set for those that follow.
        if (device)
            while (device->FramesRendered() < 4410)
                std::this_thread::yield();
        ::unsetenv("GV_SOUND_WAV");
        ASSERT_TRUE(device);
    }
    const std::string bytes = gvtest::ReadFile(path);
    ASSERT_GE(bytes.size(), 44u + 4410u * 4);
    uint32_t dataSize;
    std::memcpy(&dataSize, bytes.data() + 40, 4);
    EXPECT_EQ(dataSize, bytes.size() - 44);
}

// A WAV-file device renders on the program's clock, not on real time: a fake clock moved on
// by 2.5 s puts exactly 2.5 s into the file however fast the run goes, a buffer's play
// position has moved with it as soon as the program asks, and a clock that stands still
// renders nothing.
TEST(DirectSoundDevice, WavFileFollowsTheProgramClock)
{
    platform::FakeClock clock{5000};
    // Put in place before the device exists, so the device measures from 5000 and has nothing due
    // until the clock moves.
    platform::ScopedClock scoped{clock};
    gvtest::TempDir dir;
    const auto path = dir / "clock.wav";
    constexpr uint32_t kDue = 110250; // frames of 2.5 s at 44.1 kHz
    {
        ds::SetAudioBackend(ds::AudioBackend::WavFile);
        ds::SetWavOutputPath(path);
        auto device = ds::CreateDevice();
        // The overrides can go as soon as the device exists; it keeps the output and path it was
        // created with.
        ds::SetWavOutputPath({});
        ds::ClearAudioBackendOverride();
        ASSERT_TRUE(device);
        int window = 0;
        ASSERT_EQ(device->SetCooperativeLevel(&window, ds::DSSCL_PRIORITY), platform::DS_OK);
        ds::WaveFormat f{ds::WAVE_FORMAT_PCM, 1, 44100, 88200, 2, 16};
        // Longer than the 2.5 s played, so the buffer neither ends nor wraps before the last
        // check.
        auto b = device->CreateSoundBuffer({ds::DSBCAPS_CTRLVOLUME, 4 * 88200, &f}); // 4 s
        ASSERT_TRUE(b);
        void *p1, *p2;
        uint32_t n1, n2;
        ASSERT_EQ(b->Lock(0, 4 * 88200, &p1, &n1, &p2, &n2, 0), platform::DS_OK);
        std::vector<int16_t> level(4 * 44100, 1000);
        std::memcpy(p1, level.data(), n1);
        b->Unlock(p1, n1, p2, n2);
        ASSERT_EQ(b->Play(0, 0, 0), platform::DS_OK);
        // Starts at 1 so that reading 0 proves the call wrote the position.
        uint32_t play = 1;
        b->GetCurrentPosition(&play, nullptr);
        EXPECT_EQ(play, 0u) << "the clock stood still";

        clock.Advance(2500);
        // Asking for the position makes the device catch up with the clock first, so no wait is
        // needed between the two calls.
        b->GetCurrentPosition(&play, nullptr);
        EXPECT_EQ(play, kDue * 2) << "the buffer's position after 2.5 s of the clock";
        EXPECT_EQ(device->FramesRendered(), kDue);
    }
    const std::string bytes = gvtest::ReadFile(path);
    // Closing the device added nothing, since the clock had not moved again.
    ASSERT_EQ(bytes.size(), 44u + kDue * 4);
    std::vector<int16_t> mix(kDue * 2);
    std::memcpy(mix.data(), bytes.data() + 44, mix.size() * 2);
    EXPECT_EQ(std::count(mix.begin(), mix.end(), int16_t(1000)), std::ptrdiff_t(mix.size()))
        << "the buffer heard on both sides from the clock's first frame to its last";
}

// The real output path: the SDL audio device, here SDL's file-writing driver, pulls the mix
// on SDL's audio thread. A known effect (a quarter second of a 441 Hz tone at 22050 Hz, mono)
// must come out whole: as long as its source, at its level, on both sides, without gaps.
TEST(DirectSoundDevice, SdlOutputWritesAnEffectWholeThroughSdlsDiskDriver)
{
    gvtest::TempDir dir;
    const std::filesystem::path raw = dir / "out.raw";
    // Set for this test only: SDL reads them when its audio starts.
    struct Env {
        // Sets a variable and removes it at the end of the test. Only the pointer to the name is
        // kept, so it has to be a string that lives as long, such as the literals used here.
        Env(const char* name, const std::string& value) : name(name) { ::setenv(name, value.c_str(), 1); }
        ~Env() { ::unsetenv(name); }
        const char* name;
    };
    const Env driver("SDL_AUDIODRIVER", "disk"), file("SDL_DISKAUDIOFILE", raw.string()),
        delay("SDL_DISKAUDIODELAY", "2"); // ms a buffer: about ten times real time
    // If SDL's audio were already running, it would have read the variables before they were set
    // and the disk driver would not be used.
    ASSERT_FALSE(SDL_WasInit(SDL_INIT_AUDIO)) << "SDL audio already runs in this process";

    // A quarter of 22050 in whole numbers is 5512 frames, half a frame short of 0.25 s; the
    // duration check below allows for that.
    constexpr int kRate = 22050, kFrames = kRate / 4, kLevel = 12000;
    std::vector<int16_t> tone(kFrames);
    for (int i = 0; i < kFrames; ++i) // a cosine: the first and last samples are far from 0
        tone[size_t(i)] = int16_t(std::lround(kLevel * std::cos(2.0 * M_PI * 441.0 * i / kRate)));

    uint64_t silentBefore = 0;
    {
        ds::SetAudioBackend(ds::AudioBackend::Sdl);
        std::shared_ptr<ds::Device> device = ds::CreateDevice();
        ds::ClearAudioBackendOverride();
        ASSERT_TRUE(device) << SDL_GetError();
        ASSERT_STREQ(SDL_GetCurrentAudioDriver(), "disk");
        int window = 0;
        ASSERT_EQ(device->SetCooperativeLevel(&window, ds::DSSCL_PRIORITY), platform::DS_OK);
        ds::WaveFormat f{ds::WAVE_FORMAT_PCM, 1, kRate, kRate * 2, 2, 16};
        auto b = device->CreateSoundBuffer({ds::DSBCAPS_STATIC | ds::DSBCAPS_CTRLVOLUME, kFrames * 2, &f});
        ASSERT_TRUE(b);
        void *p1, *p2;
        uint32_t n1, n2;
        ASSERT_EQ(b->Lock(0, kFrames * 2, &p1, &n1, &p2, &n2, 0), platform::DS_OK);
        std::memcpy(p1, tone.data(), n1);
        b->Unlock(p1, n1, p2, n2);

        // Every wait is bounded and polls the device's own state.
        const auto until = [](auto done) {
            // At most 4000 waits of 5 ms, about 20 seconds. The condition is tested once more at
            // the end, so a success during the last wait still counts.
            for (int i = 0; i < 4000 && !done(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            return done();
        };
        ASSERT_TRUE(until([&] { return device->FramesRendered() > 0; })) << "SDL's audio thread never pulled";
        // Taken before Play, which makes it a lower bound for the frame where the tone may begin.
        silentBefore = device->FramesRendered();
        ASSERT_EQ(b->Play(0, 0, 0), platform::DS_OK);
        ASSERT_TRUE(until([&] { return !b->IsPlaying(); })) << "the effect never ended";
        // Lets a further tenth of a second be rendered, so the file goes on with silence and does
        // not stop right at the tone's last sample.
        const uint64_t after = device->FramesRendered() + ds::kOutputRate / 10;
        ASSERT_TRUE(until([&] { return device->FramesRendered() > after; }));
    } // closing the device closes SDL's file

    // The driver writes the device's stream as it is: 16-bit stereo frames at the output rate.
    std::ifstream in(raw, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 0u);
    ASSERT_EQ(bytes.size() % 4, 0u);
    std::vector<int16_t> pcm(bytes.size() / 2);
    std::memcpy(pcm.data(), bytes.data(), bytes.size());
    const size_t frames = pcm.size() / 2;
    ASSERT_GT(frames, silentBefore);

    // first equal to frames means that no sound has been found yet.
    size_t first = frames, last = 0, longestGap = 0, gap = 0, crossings = 0;
    int peak = 0;
    double sumSquares = 0.0;
    for (size_t i = 0; i < frames; ++i) {
        const int l = pcm[2 * i], r = pcm[2 * i + 1];
        ASSERT_EQ(l, r) << "frame " << i << ": a centred effect is the same on both sides";
        if (l == 0) {
            ++gap;
            continue;
        }
        // Silence before the first sample is not a hole in the tone. Silence after the last one is
        // not counted either, because a gap is recorded when sound returns.
        if (first == frames)
            first = i;
        else
            longestGap = std::max(longestGap, gap);
        gap = 0;
        // Compares signs with the last non-zero sample, so a crossing that lands exactly on 0 is
        // still counted once.
        if (last && (pcm[2 * last] < 0) != (l < 0))
            ++crossings;
        last = i;
        peak = std::max(peak, std::abs(l));
        sumSquares += double(l) * l;
    }
    ASSERT_LT(first, frames) << "the file holds only silence";
    const double seconds = double(last - first + 1) / ds::kOutputRate;
    // Allows three output frames either way for the cut quarter second and for the rate conversion
    // at the ends.
    EXPECT_NEAR(seconds, 0.25, 3.0 / ds::kOutputRate) << "from frame " << first << " to " << last;
    // A single zero is allowed because the wave may pass exactly through 0.
    EXPECT_LE(longestGap, 1u) << "the tone has a hole";
    EXPECT_NEAR(peak, kLevel, kLevel / 100);
    // The root mean square of a sine wave is its peak divided by the square root of 2, about 8485
    // here. Dropouts or a wrong level in the middle would lower it even if the peak is right.
    EXPECT_NEAR(std::sqrt(sumSquares / double(last - first + 1)), kLevel / std::sqrt(2.0), kLevel / 100.0);
    // 441 Hz for 0.25 s is 110.25 periods with two crossings each, about 220.
    EXPECT_NEAR(double(crossings), 2 * 441 * 0.25, 2.0); // the pitch: played at its own rate
    EXPECT_GE(first, silentBefore) << "the tone came before it was played";
}

} // namespace
