#include "studio/FolderWatch.h"
#include "studio/hxResourceCache.h"

#include "graphics/DDImage.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "tests/studio/StudioCacheFixture.h"
#include "tests/studio/TheoraClipWriter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace {

// The watch thread sees changes through the kernel: wait until it has queued something. The
// bound (a minute) only ends a watch that never queues; a busy machine's thread comes far sooner.
bool WaitFor(const std::function<bool()>& done)
{
    for (int i = 0; i < 6000; ++i) {
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
}

// Waits until the watch has queued the name; the queue is taken to look into it and put
// back by nobody, so callers use it only where the queue is theirs alone.
bool WaitForName(FolderWatch& watch, const std::string& name, std::set<std::string>* seen)
{
    return WaitFor([&] {
        for (auto& n : watch.TakeChangedPaths())
            seen->insert(n);
        return seen->count(name) > 0;
    });
}

class FolderWatchTest : public ::testing::Test {
protected:
    gvtest::TempDir dir;
    platform::FakeClock clock{100000};
    platform::ScopedClock scoped{clock};
    FolderWatch watch;
};

} // namespace

TEST(FolderWatchNames, RelativePathsTakeTheIndexForm)
{
    struct Case {
        std::string in, out;
    } cases[] = {
        {"pics/a.png", "PICS\\A.PNG"},
        {"Loc.Xml", "LOC.XML"},
        {"deep/er/x.Jpg", "DEEP\\ER\\X.JPG"},
        {std::string(300, 'a'), std::string(259, 'A')},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FolderWatch::IndexName(c.in), c.out) << c.in;
}

TEST_F(FolderWatchTest, QueuesChangedFilesOfTheWholeTree)
{
    std::filesystem::create_directories(dir / "pics" / "inner");
    ASSERT_TRUE(watch.Start(dir.Path()));
    EXPECT_TRUE(watch.IsRunning());
    EXPECT_EQ(watch.LastChangeTick(), 100000u);

    std::set<std::string> seen;
    clock.Advance(50);
    gvtest::WriteFile(dir / "pics" / "inner" / "Deep.png", "x");
    ASSERT_TRUE(WaitForName(watch, "PICS\\INNER\\DEEP.PNG", &seen));
    EXPECT_EQ(watch.LastChangeTick(), 100050u);

    // A folder made while the watch runs is watched too, with what was written into it.
    std::filesystem::create_directories(dir / "new");
    gvtest::WriteFile(dir / "new" / "first.txt", "1");
    ASSERT_TRUE(WaitForName(watch, "NEW\\FIRST.TXT", &seen));
    gvtest::WriteFile(dir / "new" / "second.txt", "2");
    ASSERT_TRUE(WaitForName(watch, "NEW\\SECOND.TXT", &seen));

    // A folder moved away takes its watches along; one moved in is watched.
    std::filesystem::rename(dir / "new", dir / "renamed");
    gvtest::WriteFile(dir / "renamed" / "third.txt", "3");
    ASSERT_TRUE(WaitForName(watch, "RENAMED\\THIRD.TXT", &seen));
    EXPECT_EQ(seen.count("NEW"), 0u);

    watch.Stop();
    EXPECT_FALSE(watch.IsRunning());
}

TEST_F(FolderWatchTest, OnlyTopLevelLocalisationFilesRequestAReload)
{
    std::filesystem::create_directories(dir / "sub");
    ASSERT_TRUE(watch.Start(dir.Path()));
    std::set<std::string> seen;

    gvtest::WriteFile(dir / "sub" / "LOC.XML", "x");
    gvtest::WriteFile(dir / "sub" / "loc.ini", "x");
    ASSERT_TRUE(WaitForName(watch, "SUB\\LOC.INI", &seen));
    EXPECT_FALSE(watch.TakeLocXmlReloadRequest());
    EXPECT_FALSE(watch.TakeLocIniReloadRequest());

    gvtest::WriteFile(dir / "loc.xml", "x"); // any letter case on disk
    ASSERT_TRUE(WaitForName(watch, "LOC.XML", &seen));
    EXPECT_TRUE(watch.TakeLocXmlReloadRequest());
    EXPECT_FALSE(watch.TakeLocXmlReloadRequest()); // taken once
    EXPECT_FALSE(watch.TakeLocIniReloadRequest());

    gvtest::WriteFile(dir / "Loc.Ini", "x");
    ASSERT_TRUE(WaitForName(watch, "LOC.INI", &seen));
    EXPECT_TRUE(watch.TakeLocIniReloadRequest());
}

TEST_F(FolderWatchTest, AFolderThatCannotBeWatchedIsRefused)
{
    EXPECT_FALSE(watch.Start(dir / "absent"));
    EXPECT_FALSE(watch.IsRunning());
}

// The cache with a real watch on its program folder.
class CacheRefreshTest : public gvtest::StudioCacheFixture {
protected:
    CacheRefreshTest() { scoped = std::make_unique<platform::ScopedClock>(clock); }
    ~CacheRefreshTest() override
    {
        cache.reset();
        scoped.reset();
    }
    void StartCache() { cache = std::make_unique<hxResourceCache>(&app, dir.Path()); }
    // Waits until the watch thread has seen every change made so far: events come in
    // order, so once an empty file made after them (one event) is queued, they are too.
    void Settle()
    {
        const std::string name = "settle" + std::to_string(++settles) + ".txt";
        const int fd = ::open((dir / name).c_str(), O_CREAT | O_EXCL | O_WRONLY, 0644);
        ASSERT_GE(fd, 0);
        ::close(fd);
        std::string upper = name;
        for (char& c : upper)
            c = char(std::toupper(static_cast<unsigned char>(c)));
        ASSERT_TRUE(WaitFor([&] { return cache->Watch().IsQueued(upper); }));
    }
    uint32_t Pixel(const std::string& name)
    {
        Fw::DDImage* image = cache->GetImage(name);
        return image ? image->GetPixels()[0] : 0;
    }

    platform::FakeClock clock{500000};
    std::unique_ptr<platform::ScopedClock> scoped;
    std::unique_ptr<hxResourceCache> cache;
    int settles = 0;
};

TEST_F(CacheRefreshTest, ChangesApplyAfterTwoQuietSeconds)
{
    WritePng("pics\\a.png", 2, 2, 0xFFFF0000);
    StartCache();
    ASSERT_EQ(Pixel("pics\\a"), 0xFFFF0000u);

    clock.Advance(100);
    WritePng("pics\\a.png", 3, 3, 0xFF0000FF, false); // another size: the index learns it
    Settle();
    clock.Advance(1999);
    EXPECT_EQ(Pixel("pics\\a"), 0xFFFF0000u);
    clock.Advance(1);
    EXPECT_EQ(Pixel("pics\\a"), 0xFF0000FFu);
    EXPECT_EQ(cache->GetImage("pics\\a")->width, 3);
    EXPECT_FALSE(cache->Watch().HasChangedPaths());
}

TEST_F(CacheRefreshTest, AReloadedImageCountsAtItsNewSize)
{
    WritePng("pics\\a.png", 2, 2, 0xFFFF0000);
    StartCache();
    ASSERT_EQ(Pixel("pics\\a"), 0xFFFF0000u);
    EXPECT_EQ(cache->GetUsageMegabytes(), 0);
    clock.Advance(100);
    WritePng("pics\\a.png", 1024, 512, 0xFF0000FF, false); // 4 MB of pixels
    Settle();
    clock.Advance(2000);
    EXPECT_EQ(Pixel("pics\\a"), 0xFF0000FFu);
    EXPECT_EQ(cache->GetUsageMegabytes(), 4);
    cache->ReleaseImage("pics\\a");
    EXPECT_EQ(cache->GetUsageMegabytes(), 0);
}

TEST_F(CacheRefreshTest, ALaterChangeRestartsTheQuietTime)
{
    WritePng("pics\\a.png", 2, 2, 0xFFFF0000);
    WritePng("pics\\b.png", 2, 2, 0xFFFF0000);
    StartCache();
    ASSERT_EQ(Pixel("pics\\a"), 0xFFFF0000u);
    ASSERT_EQ(Pixel("pics\\b"), 0xFFFF0000u);

    clock.Advance(2500);
    EXPECT_EQ(Pixel("pics\\a"), 0xFFFF0000u); // an empty batch: only the tick moves
    WritePng("pics\\a.png", 2, 2, 0xFF00FF00, false);
    Settle();
    clock.Advance(1500);
    gvtest::WriteFile(dir / "pics" / "other.txt", "x");
    Settle();
    EXPECT_EQ(cache->Watch().LastChangeTick(), clock.TickCount());
    clock.Advance(1500); // 3 s after the first change, 1.5 s after the second
    EXPECT_EQ(Pixel("pics\\a"), 0xFFFF0000u);
    clock.Advance(500);
    EXPECT_EQ(Pixel("pics\\a"), 0xFF00FF00u);
}

TEST_F(CacheRefreshTest, OnlyKeysThatTheChangedNamesExtendAreReloaded)
{
    WritePng("pics\\a.png", 2, 2, 0xFFFF0000);
    WritePng("pics\\exact.png", 2, 2, 0xFFFF0000);
    WritePng("pics\\other.png", 2, 2, 0xFFFF0000);
    StartCache();
    ASSERT_EQ(Pixel("pics\\a"), 0xFFFF0000u);          // key without extension
    ASSERT_EQ(Pixel("pics\\exact.png"), 0xFFFF0000u);  // key is the changed name itself
    ASSERT_EQ(Pixel("pics\\other"), 0xFFFF0000u);

    // Queued: the exact name of one key and a longer name that extends "pics\a".
    gvtest::TempDir elsewhere;
    ImageLib::Image green(2, 2);
    for (int i = 0; i < 4; ++i)
        green.bits[i] = 0xFF00FF00;
    ASSERT_TRUE(ImageLib::WritePNGImage((elsewhere / "green.png").string(), &green));
    const std::string bytes = gvtest::ReadFile(elsewhere / "green.png");
    ASSERT_EQ(bytes.size(), std::filesystem::file_size(DiskPath("pics\\a.png")));
    gvtest::WriteFile(DiskPath("pics\\exact.png"), bytes);
    gvtest::WriteFile(dir / "pics" / "ab.txt", "x");
    Settle();
    // Then, unseen by the stopped watch, every picture turns green.
    cache->Watch().Stop();
    for (const char* name : {"pics\\a.png", "pics\\exact.png", "pics\\other.png"})
        gvtest::WriteFile(DiskPath(name), bytes);

    clock.Advance(2000);
    EXPECT_EQ(Pixel("pics\\a"), 0xFF00FF00u);
    EXPECT_EQ(Pixel("pics\\exact.png"), 0xFFFF0000u);
    EXPECT_EQ(Pixel("pics\\other"), 0xFFFF0000u);
}

TEST_F(CacheRefreshTest, AFailedReloadLeavesAnEmptyEntryUntilTheNextChange)
{
    WriteData("movies\\clip.ogg", gvtest::MakeTheoraClip({}));
    WritePng("pics\\gone.png", 2, 2, 0xFFFF0000);
    StartCache();
    ASSERT_NE(cache->GetImage("pics\\gone"), nullptr);
    ASSERT_NE(cache->GetImage("movies\\clip.ogg", 0), nullptr);

    std::filesystem::remove(DiskPath("pics\\gone.png"));
    gvtest::WriteFile(dir / "movies" / "clip.ogg.bak", "x");
    Settle();
    clock.Advance(2000);
    // The still image's file is gone; the video key is refreshed as an image and fails.
    EXPECT_EQ(cache->GetImage("pics\\gone"), nullptr);
    EXPECT_EQ(cache->GetImage("movies\\clip.ogg", 3), nullptr);
    EXPECT_EQ(cache->ImageCount(), 2u);
    EXPECT_EQ(cache->GetUsageMegabytes(), 0);
}

// A clip the decoder refused is named once and not read at every draw; a modder's fixed
// file is tried again once the watch has seen it change, and plays.
TEST_F(CacheRefreshTest, ARefusedClipIsTriedAgainOnceItsFileChanges)
{
    WriteData("movies\\clip.ogg", std::string(300, 'j'));
    StartCache();
    platform::ScopedLogCapture log;
    for (int frame = 0; frame < 5; ++frame)
        EXPECT_EQ(cache->GetImage("movies\\clip.ogg", frame), nullptr);
    EXPECT_EQ(log.Text(), "Clip \"movies\\clip.ogg\" shows no picture: The video file is not an Ogg file.\n");

    clock.Advance(100);
    gvtest::WriteFile(DiskPath("movies\\clip.ogg"), gvtest::MakeTheoraClip({}));
    Settle();
    clock.Advance(1999);
    EXPECT_EQ(cache->GetImage("movies\\clip.ogg", 0), nullptr);
    clock.Advance(1);
    Fw::DDImage* image = cache->GetImage("movies\\clip.ogg", 0);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width, 64);
    EXPECT_EQ(cache->LoadFailure("movies\\clip.ogg"), "");
}
