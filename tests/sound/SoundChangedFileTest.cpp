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
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <vector>

namespace fs = std::filesystem;
namespace ds = platform::dsound;

namespace {

class ChangedSound : public soundtest::WavDeviceTest {
protected:
    void ReleasePlayers() override { effects.reset(); }

    // The archive "sounds.grp" in the data folder (or `to`) holding `members` (index name,
    // bytes), written by the game's own packer.
    void WriteArchive(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& members,
                      const fs::path& to = {})
    {
        std::vector<GrpPackRecord> records;
        for (const auto& [name, bytes] : members) {
            const fs::path loose = dir / "packing" / std::to_string(records.size());
            fs::create_directories(loose.parent_path());
            soundtest::PutDataFile(loose.parent_path(), loose.filename().string(), bytes);
            records.push_back({name, uint32_t(bytes.size()), 0, loose});
        }
        std::string error;
        ASSERT_TRUE(WriteGroupArchive(records, to.empty() ? dir / "data" / "sounds.grp" : to, error)) << error;
    }

    // The same, written over the archive's own bytes (a copy tool writing in place) where the
    // new archive is as long as the old. Written again until its time differs from `listed`
    // (the archive's as the game listed it): a kernel with coarse timestamps may give a
    // write within one tick the time it had.
    void RewriteArchiveInPlace(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& members,
                               const timespec& listed)
    {
        const fs::path grp = dir / "data" / "sounds.grp";
        WriteArchive(members, dir / "new.grp");
        std::ifstream in(dir / "new.grp", std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_EQ(bytes.size(), fs::file_size(grp)) << "the new archive is as long as the old";
        ASSERT_TRUE(gvtest::WriteOverUntilTimeMoves(grp, bytes, listed)) << "written in place";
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
// changed after the game listed it. Where the archive, listed again, still holds the sound
// (its time set, replaced by rename with the sound at another place) the sound is read from
// the new listing and plays the tone with no refusal. Where it does not (rewritten without
// it, cut short, another sound where this one was): one refusal through the signal, its line
// naming the sound as changed; the archive named in the log; the mix silent. Played as an
// effect and as a static channel.
TEST_F(ChangedSound, ASoundWhoseArchiveChangedUnderTheGameIsReadFromItsNewListingOrRefused)
{
    const std::vector<uint8_t> tone = soundtest::CorpusFile("tone1k_22050_mono.wav");
    const std::vector<uint8_t> filler(4096, 0x55);
    struct stat listed{}; // the archive as the game listed it
    const struct {
        const char* what;
        std::function<void()> change; // after the game listed the archive; null: left as it was
        bool heard;
    } rows[] = {
        {"left as it was", nullptr, true},
        {"only its time set (touched)",
         [&] {
             const struct timespec times[2] = {listed.st_atim, {listed.st_mtim.tv_sec + 1, listed.st_mtim.tv_nsec}};
             ASSERT_EQ(::utimensat(AT_FDCWD, (dir / "data" / "sounds.grp").c_str(), times, 0), 0);
         },
         true},
        {"replaced by rename, the sound at another place",
         [&] {
             WriteArchive({{"TEXT\\README.TXT", std::vector<uint8_t>(9000, 0x33)}, {"SOUNDS\\T\\FX.WAV", tone}});
         },
         true},
        {"rewritten without the sound (a modder's new pack)",
         [&] { WriteArchive({{"TEXT\\README.TXT", filler}}); }, false},
        {"cut short in place (a copy broken off)",
         [&] { fs::resize_file(dir / "data" / "sounds.grp", fs::file_size(dir / "data" / "sounds.grp") / 2); },
         false},
        // Another sound's bytes now stand where the listing put this one's.
        {"rewritten in place, the sound's range still inside, the sound gone",
         [&] { RewriteArchiveInPlace({{"TEXT\\README.TXT", filler}, {"SOUNDS\\T\\GX.WAV", tone}}, listed.st_mtim); },
         false},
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
            ASSERT_EQ(::stat((dir / "data" / "sounds.grp").c_str(), &listed), 0) << what;
            if (r.change)
                r.change();
            platform::ScopedLogCapture log;
            const uint64_t before = SndRefusalCount();
            const std::vector<int16_t> out = PlayAndRender(asEffect);
            const std::vector<std::string> lines = SndRefusalsSince(before);
            // Nothing is read from an archive that is not the one listed, and the log names it.
            const std::string archive = "Group archive " + (dir / "data" / "sounds.grp").string() +
                                        " changed since the game listed it";
            EXPECT_EQ(log.Text().find(archive) != std::string::npos, r.change != nullptr) << what << ": " << log.Text();
            if (r.heard) {
                EXPECT_TRUE(lines.empty()) << what << ": " << log.Text();
                EXPECT_GT(soundtest::MeasureTone(out, 0, ds::kOutputRate).rms, 3000.0) << what << ": the tone is heard";
                continue;
            }
            ASSERT_EQ(lines.size(), 1u) << what << ": " << log.Text();
            // An effect's file is read whole, a static channel's looked into first: either way
            // the bytes the listing promised do not come, and that is what is said.
            EXPECT_EQ(lines[0], "Sound sounds\\t\\fx.wav: it changed since it was read and cannot be read again: it "
                                "cannot be played")
                << what;
            EXPECT_EQ(log.Text().find("missing"), std::string::npos) << what << ": " << log.Text();
            ASSERT_FALSE(out.empty()) << what << ": the mix was rendered";
            EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](int16_t v) { return v == 0; }))
                << what << ": the mix is not silent (peak "
                << *std::max_element(out.begin(), out.end(), [](int16_t x, int16_t y) { return std::abs(x) < std::abs(y); })
                << ")";
        }
}
