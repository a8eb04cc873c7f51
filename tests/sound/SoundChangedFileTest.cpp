// A sound whose file changed under the running game so that it can no longer be read as the
// file index found it: refused in one line naming it, never played, never a crash.
#include "files/FileIndex.h"
#include "files/GrpArchive.h"
#include "platform/Log.h"
#include "sound/SoundEffects.h"
#include "sound/SoundEngine.h"
#include "sound/engine/SndConvert.h"
#include "tests/sound/SoundFiles.h"
#include "tests/sound/ToneMeasure.h"
#include "tests/sound/WavDeviceTest.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;
namespace ds = platform::dsound;

namespace {

class ChangedSound : public soundtest::WavDeviceTest {
protected:
    void ReleasePlayers() override { effects.reset(); }

    // The archive "sounds.grp" in the data folder holding `members` (index name, bytes),
    // written by the game's own packer.
    void WriteArchive(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& members)
    {
        std::vector<GrpPackRecord> records;
        for (const auto& [name, bytes] : members) {
            const fs::path loose = dir / "packing" / std::to_string(records.size());
            fs::create_directories(loose.parent_path());
            soundtest::PutDataFile(loose.parent_path(), loose.filename().string(), bytes);
            records.push_back({name, uint32_t(bytes.size()), 0, loose});
        }
        std::string error;
        ASSERT_TRUE(WriteGroupArchive(records, dir / "data" / "sounds.grp", error)) << error;
    }

    // The rendered mix while the game plays the sound "sounds\t\fx.wav" as an effect or as a
    // static channel.
    std::vector<int16_t> PlayAndRender(bool asEffect)
    {
        if (asEffect) {
            effects = std::make_unique<TSoundEffects>();
            effects->AddEffect("SE_UNDER_TEST", "t\\fx.wav", 1.0f, 0);
            effects->PlaySound("SE_UNDER_TEST", false);
        } else if (const int id = SndOpenChannel("t\\fx.wav", SndFlag2D)) {
            SndStart(id, 0, 0);
        }
        for (int i = 0; i < 5; ++i) {
            device->Advance(4410);
            clock.AdvanceMicroseconds(100000);
            SndUpdate();
        }
        EndEngine();
        return soundtest::RenderedSamples(dir / "out.wav");
    }

    std::unique_ptr<TSoundEffects> effects;
};

} // namespace

// The sound lies in a group archive (as shipped data or a modder's pack does); the archive is
// rewritten or cut short after the game listed it, so the sound's bytes are no longer where
// the listing says, and an archive's member cannot be looked at again on its own. Played as
// an effect and as a static channel: one refusal through the signal, its line naming the
// sound; the mix silent; the same archive left as it was plays the tone with no line.
TEST_F(ChangedSound, ASoundWhoseArchiveChangedUnderTheGameIsRefusedNamedAndSilent)
{
    const std::vector<uint8_t> tone = soundtest::CorpusFile("tone1k_22050_mono.wav");
    const std::vector<uint8_t> filler(4096, 0x55);
    const struct {
        const char* what;
        std::function<void()> change; // after the game listed the archive; null: left as it was
        bool cutInPlace = false;
    } rows[] = {
        {"left as it was", nullptr},
        {"rewritten without the sound (a modder's new pack)",
         [&] { WriteArchive({{"TEXT\\README.TXT", filler}}); }},
        {"rewritten with the sound alone, cut short",
         [&] { WriteArchive({{"SOUNDS\\T\\FX.WAV", std::vector<uint8_t>(tone.begin(), tone.begin() + 600)}}); }},
        {"cut short in place (a copy broken off)",
         [&] { fs::resize_file(dir / "data" / "sounds.grp", fs::file_size(dir / "data" / "sounds.grp") / 2); },
         true},
    };
    for (bool asEffect : {true, false})
        for (const auto& r : rows) {
            const std::string what = std::string(r.what) + (asEffect ? ", as an effect" : ", as a static channel");
            TearDown();
            SetUp();
            fs::remove_all(dir / "data");
            fs::create_directories(dir / "data");
            WriteArchive({{"TEXT\\README.TXT", filler}, {"SOUNDS\\T\\FX.WAV", tone}});
            BuildFileIndex((dir / "data").string());
            ASSERT_GE(FindFileIndexEntry("sounds\\t\\fx.wav"), 0) << what;
            if (r.change)
                r.change();
            platform::ScopedLogCapture log;
            const uint64_t before = SndRefusalCount();
            const std::vector<int16_t> out = PlayAndRender(asEffect);
            const std::vector<std::string> lines = SndRefusalsSince(before);
            if (!r.change) {
                EXPECT_TRUE(lines.empty()) << what << ": " << log.Text();
                EXPECT_GT(soundtest::MeasureTone(out, 0, ds::kOutputRate).rms, 3000.0) << what << ": the tone is heard";
                continue;
            }
            ASSERT_EQ(lines.size(), 1u) << what << ": " << log.Text();
            // A static channel's file is looked into where the listing says before it is read
            // whole: in an archive rewritten over that place, what stands there now is named.
            const std::string said = asEffect || r.cutInPlace
                                         ? "Sound sounds\\t\\fx.wav: it changed since it was read and cannot be "
                                           "read again: it cannot be played"
                                         : "Sound sounds\\t\\fx.wav: a file of no sound kind the game knows";
            EXPECT_EQ(lines[0].substr(0, said.size()), said) << what;
            EXPECT_EQ(log.Text().find("missing"), std::string::npos) << what << ": " << log.Text();
            ASSERT_FALSE(out.empty()) << what << ": the mix was rendered";
            EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](int16_t v) { return v == 0; }))
                << what << ": the mix is not silent (peak "
                << *std::max_element(out.begin(), out.end(), [](int16_t x, int16_t y) { return std::abs(x) < std::abs(y); })
                << ")";
        }
}
