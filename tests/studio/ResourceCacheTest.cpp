/*
 * Exercises the cache that turns resource names into images, hit masks, fonts and video frames,
 * using small files written into a test directory. A request finds or loads an entry and stamps it
 * with the current time and game state, and TrimCache later uses those stamps to choose what to
 * evict. Time comes from a variable the tests set, so the order of eviction is exact. Video
 * requests also advance a decoder by a limited number of frames, so a distant frame takes several
 * requests. Files must be in the file index before the cache can find them.
 */
#include "studio/hxResourceCache.h"
#include "graphics/GraphicsServices.h"

#include "files/HitMask.h"
#include "graphics/DDImage.h"
#include "graphics/FontData.h"
#include "graphics/ImageFont.h"
#include "platform/Log.h"
#include "tests/studio/StudioCacheFixture.h"
#include "tests/studio/TheoraClipWriter.h"

#include <gtest/gtest.h>

namespace {

// A global because the cache takes a plain function as its time source, and such a function has no
// fixture to read from.
double gNow = 0.0;
double Now()
{
    return gNow;
}

class ResourceCacheTest : public gvtest::StudioCacheFixture {
protected:
    ResourceCacheTest() : cache(&app, std::filesystem::path())
    {
        // The variable outlives each test, so it is reset here, or a test would start at the time
        // the previous one left.
        gNow = 0.0;
        cache.SetTimeSource(&Now);
    }

    // A missing image gives 0, so a failed load shows up as a wrong colour and not as a crash.
    uint32_t Pixel(Fw::DDImage* image) { return image ? image->GetPixels()[0] : 0; }

    // As a member of the derived fixture it is destroyed before the base class and the app whose
    // address it was given.
    hxResourceCache cache;
};

// Only the frame count varies. The remaining options keep their defaults, which the tests below
// see as 64 by 48 pixels at 30 frames per second.
std::string Clip(int frames)
{
    gvtest::TheoraClipOptions o;
    o.frames = frames;
    return gvtest::MakeTheoraClip(o);
}

} // namespace

TEST_F(ResourceCacheTest, KeysIgnoreLetterCaseAndFindPngAndJpgFallbacks)
{
    WritePng("pics\\a.png", 2, 2, 0xFFFF0000);
    WritePng("pics\\b.png", 2, 2, 0xFF00FF00);

    EXPECT_EQ(cache.GetImage(""), nullptr);
    EXPECT_EQ(cache.ImageCount(), 0u);

    Fw::DDImage* a = cache.GetImage("pics\\A.png");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(Pixel(a), 0xFFFF0000u);
    EXPECT_EQ(cache.GetImage("PICS\\a.PNG"), a);
    // Stored with its extension, found without it.
    EXPECT_EQ(cache.GetImage("pics\\a"), a);
    EXPECT_EQ(cache.ImageCount(), 1u);

    // Stored without extension: the name with ".png" is another key and loads again.
    Fw::DDImage* b = cache.GetImage("pics\\b");
    ASSERT_NE(b, nullptr);
    ASSERT_NE(cache.FindEntry("pics\\b"), nullptr);
    Fw::DDImage* b2 = cache.GetImage("pics\\b.png");
    ASSERT_NE(b2, nullptr);
    EXPECT_NE(b2, b);
    // The three entries are "pics\a.png", "pics\b" and "pics\b.png". The last two hold the same
    // picture twice.
    EXPECT_EQ(cache.ImageCount(), 3u);
}

TEST(ResourceCacheKeys, OnlyLettersAToZChangeCase)
{
    // Every byte value, at every position of an eight-byte word and in the tail.
    for (int c = 0; c < 256; ++c) {
        // The lengths lie below, at and just above one word of eight bytes, and 23 makes two words
        // with the longest possible tail of seven.
        for (size_t length : {1u, 7u, 8u, 9u, 23u}) {
            for (size_t at = 0; at < length; ++at) {
                // The neighbours are capitals that must change themselves, so a carry or mask that
                // spills from one byte into the next is caught.
                std::string name(length, 'Q');
                name[at] = char(c);
                std::string expected(length, 'q');
                // Adding 32 turns 'A' (65) into 'a' (97). The bytes next to the range, '@' and
                // '[', stay as they are, and so does 0xC1, which is 'A' with the top bit set.
                expected[at] = char(c >= 'A' && c <= 'Z' ? c + 32 : c);
                ASSERT_EQ(hxResourceCache::KeyOf(name), expected) << c << " " << length << " " << at;
            }
        }
    }
    EXPECT_EQ(hxResourceCache::KeyOf(""), "");
}

TEST_F(ResourceCacheTest, MissingImagesCacheNothingAndAreTriedAgain)
{
    EXPECT_EQ(cache.GetImage("pics\\late.png"), nullptr);
    EXPECT_EQ(cache.GetHitMask("pics\\late.png"), nullptr);
    EXPECT_EQ(cache.ImageCount(), 0u);
    // The file appears only after two failed requests, so the load below succeeds only if a
    // failure is not remembered.
    WritePng("pics\\late.png", 3, 1, 0xFF0000FF);
    EXPECT_NE(cache.GetImage("pics\\late.png"), nullptr);
    EXPECT_EQ(cache.ImageCount(), 1u);
}

TEST_F(ResourceCacheTest, HitMasksComeWithTheImage)
{
    ImageLib::Image img(2, 1);
    // One pixel has alpha 0xFF and the other 0x10. Only the first may set its bit, so faint pixels
    // do not count as hits.
    img.bits[0] = 0xFF000000;
    img.bits[1] = 0x10000000;
    std::filesystem::create_directories(dir / "pics");
    ASSERT_TRUE(ImageLib::WritePNGImage((dir / "pics" / "m.png").string(), &img));
    // The picture was written directly to disk, so the index has to be rebuilt before the cache
    // can find it.
    BuildFileIndex(dir.Path().string());

    // The mask is requested before the image on purpose: this request loads both into one entry,
    // and the count is still 1 at the end.
    HitMask* mask = cache.GetHitMask("pics\\M.png");
    ASSERT_NE(mask, nullptr);
    EXPECT_TRUE(TestHitMaskBit(0, 0, mask));
    EXPECT_FALSE(TestHitMaskBit(1, 0, mask));
    ASSERT_NE(cache.GetImage("pics\\m.png"), nullptr);
    EXPECT_EQ(cache.GetHitMask("pics\\m"), mask);
    EXPECT_EQ(cache.ImageCount(), 1u);
}

TEST_F(ResourceCacheTest, FontNamesKeepTheirLetterCase)
{
    // A font file that is missing is reported as a fatal error: keep it quiet here.
    struct QuietFontErrors : Fw::GraphicsServices {
        void ShowFatalError(Fw::AppBase*, const std::string&) override {}
    } quiet;
    // Declared after quiet, so the earlier services are back in place before quiet is destroyed.
    Fw::ScopedGraphicsServices scoped(&quiet);
    Fw::ImageFont* lower = cache.GetFont("fonts\\none.txt");
    Fw::ImageFont* upper = cache.GetFont("FONTS\\NONE.txt");
    // Unlike an image, a missing font still gives an object, and that object is cached: the same
    // spelling returns it again, while another spelling makes a second one.
    ASSERT_NE(lower, nullptr);
    EXPECT_NE(lower, upper);
    EXPECT_EQ(cache.GetFont("fonts\\none.txt"), lower);
    EXPECT_EQ(cache.FontCount(), 2u);
}

// Each 512 x 256 image counts 1 MB for its pixels and 16 KB for its mask.
class CacheTrimTest : public ResourceCacheTest {
protected:
    // Time and state are set before the request because GetImage stamps the entry with the values
    // current at that moment.
    void Use(const std::string& name, double time, int state)
    {
        gNow = time;
        cache.SetGameState(state);
        ASSERT_NE(cache.GetImage(name), nullptr) << name;
    }
    void SetUp() override
    {
        for (const char* name : {"a", "b", "c", "d"})
            WritePng(std::string("big\\") + name + ".png", 512, 256, 0xFF808080, false);
        // All four files are on disk by now, so one rebuild of the index covers them.
        BuildFileIndex(dir.Path().string());
        cache.SetBudgetMegabytes(2);
    }
};

TEST_F(CacheTrimTest, EvictsTheOldestOutsideTheCurrentState)
{
    // The image c is the oldest but belongs to state 2, which is current when trimming. Of the
    // other two, b at 3.0 is older than a at 5.0 and goes first.
    Use("big\\a.png", 5.0, 1);
    Use("big\\b.png", 3.0, 1);
    Use("big\\c.png", 1.0, 2);
    // Three images come to 3 MB and 48 KB, reported as 3. Without b it is 2 MB and 32 KB, reported
    // as 2, and trimming stops there although the masks lie above the budget.
    EXPECT_EQ(cache.GetUsageMegabytes(), 3);
    cache.SetGameState(2);
    cache.TrimCache();
    EXPECT_EQ(cache.FindEntry("big\\b.png"), nullptr);
    EXPECT_NE(cache.FindEntry("big\\a.png"), nullptr);
    EXPECT_NE(cache.FindEntry("big\\c.png"), nullptr);
    EXPECT_EQ(cache.GetUsageMegabytes(), 2);
}

TEST_F(CacheTrimTest, EqualTimesGoInKeyOrder)
{
    // Loaded in the order d, b, c, so evicting b shows that ties are settled by key and not by the
    // order of loading.
    Use("big\\d.png", 4.0, 1);
    Use("big\\b.png", 4.0, 1);
    Use("big\\c.png", 4.0, 1);
    // No entry was used in state 7, so all three may be evicted.
    cache.SetGameState(7);
    cache.TrimCache();
    EXPECT_EQ(cache.FindEntry("big\\b.png"), nullptr);
    EXPECT_NE(cache.FindEntry("big\\c.png"), nullptr);
    EXPECT_NE(cache.FindEntry("big\\d.png"), nullptr);
}

TEST_F(CacheTrimTest, KeepsEverythingUsedInTheCurrentState)
{
    for (const char* name : {"big\\a.png", "big\\b.png", "big\\c.png", "big\\d.png"})
        Use(name, 1.0, 3);
    // Twice the budget, yet nothing goes: the budget gives way to entries in use in the current
    // state.
    EXPECT_EQ(cache.GetUsageMegabytes(), 4);
    cache.TrimCache();
    EXPECT_EQ(cache.ImageCount(), 4u);
    // A request in another state moves an image out of the protection of the old one.
    Use("big\\a.png", 2.0, 4);
    cache.TrimCache();
    EXPECT_EQ(cache.ImageCount(), 2u);
    EXPECT_NE(cache.FindEntry("big\\a.png"), nullptr);
}

// The estimate is kept as entries come and go: a release takes its image out once, and a
// load after it counts it again.
TEST_F(CacheTrimTest, TheEstimateFollowsReleasesAndLoads)
{
    Use("big\\a.png", 1.0, 1);
    Use("big\\b.png", 2.0, 1);
    Use("big\\c.png", 3.0, 1);
    EXPECT_EQ(cache.GetUsageMegabytes(), 3);
    cache.ReleaseImage("BIG\\B.PNG");
    EXPECT_EQ(cache.GetUsageMegabytes(), 2);
    cache.ReleaseImage("big\\b.png"); // no longer there: nothing more to take out
    EXPECT_EQ(cache.GetUsageMegabytes(), 2);
    // Reloading gives b a new stamp of 4.0. In the trim below a (1.0) and c (3.0) are therefore
    // the oldest, and b stays although it was first loaded before c.
    Use("big\\b.png", 4.0, 1);
    Use("big\\d.png", 5.0, 1);
    EXPECT_EQ(cache.GetUsageMegabytes(), 4);
    cache.SetGameState(2);
    cache.TrimCache();
    EXPECT_EQ(cache.GetUsageMegabytes(), 2);
    EXPECT_NE(cache.FindEntry("big\\b.png"), nullptr);
    EXPECT_NE(cache.FindEntry("big\\d.png"), nullptr);
}

TEST_F(ResourceCacheTest, ReleaseImageForgetsTheEntry)
{
    WritePng("pics\\r.png", 2, 2, 0xFF123456);
    ASSERT_NE(cache.GetImage("pics\\r.png"), nullptr);
    cache.ReleaseImage("PICS\\R.PNG");
    EXPECT_EQ(cache.ImageCount(), 0u);
    cache.ReleaseImage("pics\\absent.png");
    EXPECT_EQ(cache.ImageCount(), 0u);
}

// A kept request skips the look-up by name but does everything else a request does; it is
// answered only by the cache and the table it was made with.
TEST_F(ResourceCacheTest, AKeptRequestStampsItsEntryAndHoldsOnlyWhileTheTableStands)
{
    WritePng("pics\\k.png", 2, 2, 0xFFFF0000);
    hxKeptImage kept;
    // Frame -1 asks for the still image. The first request goes by name and fills in kept, whose
    // generation is then no longer 0.
    Fw::DDImage* k = cache.GetImage("pics\\k", -1, nullptr, kept);
    ASSERT_NE(k, nullptr);
    EXPECT_NE(kept.generation, 0u);
    // Time and state both change before the second request, so the stamps checked below can only
    // come from the request that used kept.
    gNow = 5.0;
    cache.SetGameState(3);
    EXPECT_EQ(cache.GetImage("pics\\k", -1, nullptr, kept), k);
    const hxCacheEntry* entry = cache.FindEntry("pics\\k");
    ASSERT_NE(entry, nullptr);
    EXPECT_FLOAT_EQ(entry->lastUseTime, 5.0f);
    EXPECT_EQ(entry->lastUseState, 3);

    // Another cache loads its own picture for the same kept request, and the first still
    // answers with its own after it.
    hxResourceCache other(&app, std::filesystem::path());
    // This request makes kept describe the other cache's entry. The first cache must notice that
    // and look the name up again, or it would hand out a picture owned by someone else.
    Fw::DDImage* mine = other.GetImage("pics\\k", -1, nullptr, kept);
    ASSERT_NE(mine, nullptr);
    EXPECT_NE(mine, k);
    EXPECT_EQ(cache.GetImage("pics\\k", -1, nullptr, kept), k);

    // Every change to the table is a new generation; a name that finds nothing keeps nothing.
    const uint64_t before = cache.Generation();
    WritePng("pics\\m.png", 2, 2, 0xFF00FF00);
    ASSERT_NE(cache.GetImage("pics\\m.png"), nullptr);
    EXPECT_NE(cache.Generation(), before);
    // A failed request resets the generation to 0, so kept cannot go on answering with the picture
    // it held before.
    EXPECT_EQ(cache.GetImage("pics\\absent.png", -1, nullptr, kept), nullptr);
    EXPECT_EQ(kept.generation, 0u);
    EXPECT_EQ(cache.GetImage("pics\\k", -1, nullptr, kept), k);
    const uint64_t loaded = cache.Generation();
    // Releasing must change the generation as loading does, or a kept request could still answer
    // with an image that is gone.
    cache.ReleaseImage("pics\\m.png");
    EXPECT_NE(cache.Generation(), loaded);
}

class CacheVideoTest : public ResourceCacheTest {
protected:
    // Requests the frame as the bitmap widget does: again while the step count changes.
    Fw::DDImage* CatchUp(const std::string& name, int frame, const hxChromaKeyParams* params = nullptr)
    {
        Fw::DDImage* image = nullptr;
        // Bounded so that a decoder that never settles fails the test instead of hanging it. At
        // ten frames a step, the longest request here needs only a few rounds.
        for (int guard = 0; guard < 100; ++guard) {
            const uint32_t before = cache.GetVideoStepCount();
            image = cache.GetImage(name, frame, params);
            // An unchanged count means this request did not have to stop short, so the image shows
            // the frame asked for or the last one there is.
            if (cache.GetVideoStepCount() == before)
                return image;
        }
        ADD_FAILURE() << "the step count never settled";
        return image;
    }
};

TEST_F(CacheVideoTest, VideoImagesPlayThroughTheCache)
{
    WriteData("movies\\clip.ogg", Clip(30));
    Fw::DDImage* image = cache.GetImage("movies\\Clip.ogg", 5);
    ASSERT_NE(image, nullptr);
    // The image keeps the spelling of the first request, while the entry is found under its
    // lower-case key.
    EXPECT_EQ(image->filePath, "movies\\Clip.ogg");
    EXPECT_EQ(image->width, 64);
    const hxCacheEntry* entry = cache.FindEntry("movies\\clip.ogg");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->currentFrame, 5);
    ASSERT_NE(entry->hitMask, nullptr);
    // The last pixel of a 64 by 48 picture, so the mask has to cover the whole frame.
    EXPECT_TRUE(TestHitMaskBit(63, 47, entry->hitMask.get()));
    ASSERT_NE(cache.GetVideoController("MOVIES\\CLIP.OGG"), nullptr);
    EXPECT_DOUBLE_EQ(cache.GetVideoController("movies\\clip.ogg")->GetDecoder()->GetFps(), 30.0);

    const uint32_t steps = cache.GetVideoStepCount();
    // One request advances at most ten frames, so from 5 the video reaches 15, not 25, and the
    // step count rises by one to tell the caller to ask again.
    EXPECT_EQ(cache.GetImage("movies\\clip.ogg", 25), image);
    EXPECT_EQ(entry->currentFrame, 15);
    EXPECT_EQ(cache.GetVideoStepCount(), steps + 1);
    EXPECT_EQ(CatchUp("movies\\clip.ogg", 25), image);
    EXPECT_EQ(entry->currentFrame, 25);

    // Past the end: the count becomes known and later requests are clamped to the last.
    CatchUp("movies\\clip.ogg", 80);
    // The count is learnt only by running into the end: 30 frames, the last of which has index 29.
    EXPECT_EQ(cache.GetVideoController("movies\\clip.ogg")->GetFrameCount(), 30);
    EXPECT_EQ(entry->currentFrame, 29);
    EXPECT_EQ(cache.GetImage("movies\\clip.ogg", 200), image);
    EXPECT_EQ(entry->currentFrame, 29);

    // A still-image request never touches the video's frame.
    EXPECT_EQ(cache.GetImage("movies\\clip.ogg"), image);
    EXPECT_EQ(cache.GetVideoController("pics\\none.png"), nullptr);
}

TEST_F(CacheVideoTest, AFrameBeyondTheCountIsClampedToTheLast)
{
    WriteData("movies\\short.ogg", Clip(3));
    // Frame 5 is within one request's reach, so the end after frame 2 is found at once and no
    // second request is needed.
    ASSERT_NE(cache.GetImage("movies\\short.ogg", 5), nullptr);
    const hxCacheEntry* entry = cache.FindEntry("movies\\short.ogg");
    EXPECT_EQ(entry->currentFrame, 2);
    EXPECT_EQ(entry->video->GetFrameCount(), 3);
    const int changes = entry->image->changeCount;
    cache.GetImage("movies\\short.ogg", 5);
    // The repeated request is clamped to frame 2, which is already showing, so the picture is not
    // converted again.
    EXPECT_EQ(entry->image->changeCount, changes);
}

TEST_F(CacheVideoTest, ConvertsAgainOnlyWhenTheKeyFieldsChange)
{
    WriteData("movies\\clip.ogg", Clip(10));
    hxChromaKeyParams key;
    key.green = 255;
    key.alpha = 255;
    ASSERT_NE(cache.GetImage("movies\\clip.ogg", 4, &key), nullptr);
    const hxCacheEntry* entry = cache.FindEntry("movies\\clip.ogg");
    int changes = entry->image->changeCount;

    cache.GetImage("movies\\clip.ogg", 4, &key);
    EXPECT_EQ(entry->image->changeCount, changes);
    hxChromaKeyParams flagOnly = key;
    // This field is not among those compared, so a different value alone must not cause a
    // conversion.
    flagOnly.alphaAtRight = 2;
    cache.GetImage("movies\\clip.ogg", 4, &flagOnly);
    EXPECT_EQ(entry->image->changeCount, changes);

    hxChromaKeyParams other = key;
    other.threshold = 0.1f;
    cache.GetImage("movies\\clip.ogg", 4, &other);
    EXPECT_GT(entry->image->changeCount, changes);
    changes = entry->image->changeCount;
    // From keyed to plain is a change too.
    cache.GetImage("movies\\clip.ogg", 4, nullptr);
    EXPECT_GT(entry->image->changeCount, changes);
    // The plain request clears this flag but leaves the old threshold in params, so params say
    // nothing about the current picture unless the flag is set.
    EXPECT_FALSE(entry->convertedWithParams);
    EXPECT_EQ(entry->params.threshold, 0.1f);
}

TEST_F(CacheVideoTest, BadVideosGiveNullAndCacheNothing)
{
    gvtest::TheoraClipOptions odd;
    odd.width = 63;
    odd.frames = 2;
    WriteData("movies\\odd.ogg", gvtest::MakeTheoraClip(odd));
    WriteData("movies\\empty.ogg", Clip(0));
    WriteData("movies\\junk.ogg", std::string(300, 'j'));
    const std::string clip = Clip(5);
    // The first 100 bytes still pass as an Ogg file but end before the Theora headers are
    // complete, hence a different reason from the one for junk.
    WriteData("movies\\cut.ogg", clip.substr(0, 100));

    // Starts before the first request, because each clip is named only on its first failure.
    platform::ScopedLogCapture log;
    // Every frame asks again: each refused clip is named once, with the decoder's reason,
    // which the widget's question for the failure gets too; an absent clip is no clip.
    for (int frame = 0; frame < 50; ++frame) {
        // The order of the names fixes the order of the four log lines expected below.
        for (const char* name : {"movies\\odd.ogg", "movies\\empty.ogg", "movies\\junk.ogg", "movies\\cut.ogg",
                                 "movies\\absent.ogg"}) {
            EXPECT_EQ(cache.GetImage(name, frame), nullptr) << name;
            EXPECT_EQ(cache.GetImage(name), nullptr) << name;
            EXPECT_EQ(cache.GetHitMask(name), nullptr) << name;
        }
    }
    EXPECT_EQ(cache.ImageCount(), 0u);
    EXPECT_EQ(log.Text(), "Clip \"movies\\odd.ogg\" shows no picture: The decoder doesn't support odd picture size or "
                          "offset.\n"
                          "Clip \"movies\\empty.ogg\" shows no picture: End of file reached while searching for Theora "
                          "headers.\n"
                          "Clip \"movies\\junk.ogg\" shows no picture: The video file is not an Ogg file.\n"
                          "Clip \"movies\\cut.ogg\" shows no picture: End of file reached while searching for Theora "
                          "headers.\n");
    // The reason is found under any letter case, as the images are. An absent file has no reason
    // to give.
    EXPECT_EQ(cache.LoadFailure("MOVIES\\ODD.OGG"), "The decoder doesn't support odd picture size or offset.");
    EXPECT_EQ(cache.LoadFailure("movies\\absent.ogg"), "");
}

TEST_F(CacheVideoTest, APreloadedVideoPlaysFromMemory)
{
    WriteData("movies\\clip.ogg", Clip(6));
    // Preloading takes the index number and not the name, so the entry is looked up first, and a
    // negative result means it was not found.
    const int n = FindFileIndexEntry("movies\\clip.ogg");
    ASSERT_GE(n, 0);
    GrpPreloadEntry(n);
    // With the file gone from disk, the frames below can only come from the preloaded data.
    std::filesystem::remove(DiskPath("movies\\clip.ogg"));
    ASSERT_NE(cache.GetImage("movies\\clip.ogg", 3), nullptr);
    EXPECT_EQ(cache.FindEntry("movies\\clip.ogg")->currentFrame, 3);
    // The controller plays from the preloaded bytes without holding a copy of its own.
    EXPECT_FALSE(cache.GetVideoController("movies\\clip.ogg")->HoldsMemoryCopy());
}
