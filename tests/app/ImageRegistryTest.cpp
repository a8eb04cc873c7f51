#include "app/AppBase.h"
#include "graphics/SharedImageHandle.h"
#include "files/FileIndex.h"
#include "files/HitMask.h"
#include "files/ImageLib.h"
#include "graphics/DDImage.h"
#include "graphics/DDInterface.h"
#include "platform/ddraw/DDAdapter.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

class RegistryApp : public Fw::AppBase {
public:
    RegistryApp()
    {
        commandLineParsed = true;
        useLoadingThread = false;
    }
    void OnFrame() override {}
    Fw::DDImage* CreateImageFromFile(const std::string& name, bool commit) override
    {
        loads.push_back(name);
        if (duringLoad)
            duringLoad();
        return Fw::AppBase::CreateImageFromFile(name, commit);
    }
    std::vector<std::string> loads;
    std::function<void()> duringLoad;
};

class ImageRegistryFixture : public ::testing::Test {
protected:
    ~ImageRegistryFixture() override { FreeFileIndex(); }

    // A 2 x 2 PNG (red, transparent, green, blue) under images\, indexed; returns its
    // data name.
    std::string WriteFixture(const std::string& name)
    {
        ImageLib::Image img(2, 2);
        img.bits[0] = 0xFFFF0000;
        img.bits[1] = 0x00000000;
        img.bits[2] = 0xFF00FF00;
        img.bits[3] = 0xFF0000FF;
        std::filesystem::create_directories(dir / "images");
        EXPECT_TRUE(ImageLib::WritePNGImage((dir / "images" / name).string(), &img));
        BuildFileIndex(dir.Path().string());
        return "images\\" + name;
    }

    platform::ScopedDDAdapter adapter;
    RegistryApp app;
    gvtest::TempDir dir;
};

} // namespace

TEST_F(ImageRegistryFixture, NamesAreSharedWithoutRegardToCase)
{
    std::string path = WriteFixture("a.png");
    std::string upper = "IMAGES\\A.PNG";
    bool firstNew = false, secondNew = true, otherNew = false;
    Fw::SharedImageHandle a = app.GetSharedImage(path, "", &firstNew);
    Fw::SharedImageHandle b = app.GetSharedImage(upper, "", &secondNew);
    Fw::SharedImageHandle c = app.GetSharedImage(path, "small", &otherNew);
    EXPECT_TRUE(firstNew);
    EXPECT_FALSE(secondNew);
    EXPECT_TRUE(otherNew);
    ASSERT_NE(a.GetImage(), nullptr);
    EXPECT_EQ(a.GetImage(), b.GetImage());
    EXPECT_NE(c.GetImage(), a.GetImage());
    EXPECT_EQ(a.sharedImage, b.sharedImage);
    EXPECT_EQ(a.sharedImage->refCount, 2u);
    EXPECT_EQ(app.sharedImages.size(), 2u);
    EXPECT_EQ(app.loads.size(), 2u);
    EXPECT_EQ(a.GetImage()->width, 2);
    EXPECT_EQ(a.GetImage()->GetPixels()[2], 0xFF00FF00u);
}

TEST_F(ImageRegistryFixture, LastReleaseFreesTheImageAtTheNextUpdate)
{
    std::string path = WriteFixture("b.png");
    bool isNew = false;
    Fw::SharedImageHandle h = app.GetSharedImage(path, "", &isNew);
    Fw::SharedImageHandle copy = h;
    Fw::DDImage* image = h.GetImage();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(h.sharedImage->refCount, 2u);
    h.Release();
    EXPECT_FALSE(app.sharedImagesDirty);
    copy.Release();
    EXPECT_TRUE(app.sharedImagesDirty);
    EXPECT_EQ(app.memoryImages.count(image), 1u);  // still alive until the clean-up
    ASSERT_EQ(app.sharedImages.size(), 1u);
    app.CleanSharedImages();
    EXPECT_FALSE(app.sharedImagesDirty);
    EXPECT_EQ(app.sharedImages.size(), 0u);
    EXPECT_EQ(app.memoryImages.count(image), 0u);

    // A later request loads it again.
    Fw::SharedImageHandle again = app.GetSharedImage(path, "", &isNew);
    EXPECT_TRUE(isNew);
    EXPECT_EQ(app.loads.size(), 2u);
    // Entries still referenced survive a clean-up.
    app.sharedImagesDirty = true;
    app.CleanSharedImages();
    EXPECT_NE(again.GetImage(), nullptr);
}

TEST_F(ImageRegistryFixture, BangNamesGiveAnEmptyImageAndMissingFilesNone)
{
    bool isNew = false;
    Fw::SharedImageHandle bang = app.GetSharedImage("!glyphs", "", &isNew);
    EXPECT_TRUE(isNew);
    ASSERT_NE(bang.GetImage(), nullptr);
    EXPECT_EQ(bang.GetImage()->width, 0);
    EXPECT_TRUE(app.loads.empty());

    Fw::SharedImageHandle missing = app.GetSharedImage("images\\none.png", "", &isNew);
    EXPECT_TRUE(isNew);
    EXPECT_EQ(missing.GetImage(), nullptr);
    ASSERT_NE(missing.sharedImage, nullptr);
    EXPECT_EQ(missing.sharedImage->refCount, 1u);
}

TEST_F(ImageRegistryFixture, HandlesOwnUnsharedImagesOnlyWhenTold)
{
    auto* owned = new Fw::DDImage(nullptr);
    Fw::DDImage borrowed(nullptr);
    {
        Fw::SharedImageHandle h;
        h.ownsUnshared = true;
        h.SetUnsharedImage(owned);
        EXPECT_EQ(h.GetImage(), owned);
        EXPECT_EQ(app.memoryImages.count(owned), 1u);
    }
    EXPECT_EQ(app.memoryImages.count(owned), 0u);  // deleted with its handle
    {
        Fw::SharedImageHandle h;
        h.SetUnsharedImage(&borrowed);
        Fw::SharedImageHandle other;
        other.Assign(h);  // takes no unshared image
        EXPECT_EQ(other.GetImage(), nullptr);
    }
    EXPECT_EQ(app.memoryImages.count(&borrowed), 1u);
}

TEST_F(ImageRegistryFixture, ASecondThreadWaitsForTheImageBeingLoaded)
{
    std::string path = WriteFixture("c.png");
    Fw::DDImage* seen = nullptr;
    std::mutex m;
    std::condition_variable cv;
    bool secondDone = false;
    std::thread second;
    bool fired = false;
    app.duringLoad = [&] {
        if (fired)
            return;
        fired = true;
        // While this thread is inside the load, another asks for the same image.
        second = std::thread([&] {
            Fw::SharedImageHandle h = app.GetSharedImage(path, "", nullptr);
            std::lock_guard<std::mutex> g(m);
            seen = h.GetImage();
            secondDone = true;
            cv.notify_all();
        });
        // An unguarded table would let it return at once with the empty entry; give it
        // the chance to do so before the load completes.
        std::unique_lock<std::mutex> lock(m);
        cv.wait_for(lock, std::chrono::milliseconds(200), [&] { return secondDone; });
    };
    Fw::SharedImageHandle first = app.GetSharedImage(path, "", nullptr);
    second.join();
    ASSERT_NE(first.GetImage(), nullptr);
    EXPECT_EQ(seen, first.GetImage());
    EXPECT_EQ(app.loads.size(), 1u);
}

TEST_F(ImageRegistryFixture, FilesLoadIntoDisplayImagesWithHitMasks)
{
    std::string path = WriteFixture("d.png");
    Fw::DDImage* image = app.CreateImageFromFile(path, true);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->filePath, path);
    EXPECT_TRUE(image->hasTransparency);
    EXPECT_FALSE(image->hasPartialAlpha);
    EXPECT_EQ(app.memoryImages.count(image), 1u);
    delete image;
    EXPECT_EQ(app.CreateImageFromFile("images\\none.png", true), nullptr);

    Fw::DDImage* loaded = nullptr;
    void* mask = nullptr;
    EXPECT_TRUE(app.LoadImageWithHitMask(path, &loaded, &mask));
    ASSERT_NE(loaded, nullptr);
    ASSERT_NE(mask, nullptr);
    auto* hit = static_cast<HitMask*>(mask);
    EXPECT_TRUE(TestHitMaskBit(0, 0, hit));
    EXPECT_FALSE(TestHitMaskBit(1, 0, hit));
    delete hit;
    delete loaded;

    void* untouched = &app;
    EXPECT_FALSE(app.LoadImageWithHitMask("images\\none.png", &loaded, &untouched));
    EXPECT_EQ(loaded, nullptr);
    EXPECT_EQ(untouched, &app);
}

TEST_F(ImageRegistryFixture, CopyOfARectangleKeepsCels)
{
    Fw::MemoryImage source;
    std::vector<uint32_t> px(16);
    for (int i = 0; i < 16; i++)
        px[size_t(i)] = 0xFF000000u | uint32_t(i * 16);
    source.SetPixels(px.data(), 4, 4, true);
    source.celRows = 2;
    source.celCols = 2;
    Fw::DDImage* copy = app.CopyImageRect(Fw::Rect(1, 2, 2, 2), &source);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->width, 2);
    EXPECT_EQ(copy->celRows, 2);
    // Source pixels (1, 2) and (2, 3); composited onto the new transparent picture, so
    // allow the compositing's rounding.
    uint32_t* p = copy->GetPixels();
    EXPECT_NEAR(int(p[0] & 0xFF), 9 * 16, 1);
    EXPECT_NEAR(int(p[3] & 0xFF), 14 * 16, 1);
    delete copy;
}
