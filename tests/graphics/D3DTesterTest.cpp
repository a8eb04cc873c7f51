/*
 * Runs Fw::D3DTester against a configurable DirectDraw and Direct3D system and checks the failure
 * reason, the warning and what is cached in the registry. Each test adjusts the adapter or device
 * configuration, runs a new tester and reads its public fields. DrawPrimitive counts tell whether
 * the test scenes were really drawn or a cached verdict was used. Since the cache outlives a
 * tester, tests that try several configurations either turn it off or empty the registry between
 * runs.
 */
#include "graphics/D3DTester.h"
#include "platform/d3d/Direct3D.h"
#include "platform/ddraw/DDAdapter.h"
#include "platform/ddraw/DirectDraw.h"
#include "platform/Registry.h"
#include "tests/app/TestApp.h"
#include "tests/support/TestSupport.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace platform;

namespace {

class D3DTesterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ::setenv("GV_REGISTRY_FILE", (m_dir / "registry.dat").c_str(), 1);
        RegistryReload();
        m_app.registryKey = "Studio\\Game";
        m_oldCwd = std::filesystem::current_path();
        // The tester is given no path for its card lists, so the working directory is moved to
        // where the tests write them. TearDown moves it back before the temporary directory object
        // is destroyed.
        std::filesystem::current_path(m_dir.Path());
    }
    void TearDown() override
    {
        std::filesystem::current_path(m_oldCwd);
        ::unsetenv("GV_REGISTRY_FILE");
        RegistryReload();
    }

    // One test run as the display makes it: a fresh tester on the adapter's DirectDraw.
    void Run(Fw::D3DTester& t)
    {
        std::shared_ptr<DirectDraw> dd;
        // A failed ASSERT leaves only this helper; the calling test would go on with an untested
        // tester.
        ASSERT_EQ(DirectDrawCreateEx(nullptr, dd), DD_OK);
        t.Test(reinterpret_cast<DDWindow>(0x10), dd);
    }

    // A missing key and a missing value give marker strings, so they cannot be confused with an
    // empty cached text, which is how a pass is stored.
    static std::string CachedString(const char* name)
    {
        HKEY k = nullptr;
        if (RegOpenKeyEx(HKEY_CURRENT_USER, "SOFTWARE\\Studio\\Game\\Test3D", 0, KEY_READ, &k) != ERROR_SUCCESS)
            return "<no key>";
        char buf[512] = {};
        uint32_t type = 0, len = sizeof buf;
        const bool ok = RegQueryValueEx(k, name, &type, reinterpret_cast<uint8_t*>(buf), &len) == ERROR_SUCCESS;
        RegCloseKey(k);
        return ok ? std::string(buf) : "<missing>";
    }

    gvtest::TempDir m_dir;
    ScopedDDAdapter m_adapter;
    ScopedD3DSystem m_d3d;
    gvtest::TestApp m_app;
    std::filesystem::path m_oldCwd;
};

} // namespace

TEST_F(D3DTesterTest, PassesOnTheStandInAndCachesTheVerdict)
{
    Fw::D3DTester first;
    Run(first);
    EXPECT_EQ(first.failureReason, "");
    // No card lists, an unknown name and no readable driver file: only a warning.
    EXPECT_EQ(first.warning, "Unsupported video card: " + m_adapter.Config().description);
    EXPECT_TRUE(first.resultIsNew);
    EXPECT_EQ(CachedString("FailureReason"), "");
    EXPECT_EQ(CachedString("Warning"), first.warning);
    const int draws = D3DSystem::Get().CallCount(D3DOp::DrawPrimitive);
    // Four blend tests with two images each and one clip test make 4 * 2 + 1 = 9 draws.
    EXPECT_EQ(draws, 9);  // two images in each blend test, one in the clip test

    // A cached pass skips the scenes and keeps the cached texts.
    Fw::D3DTester second;
    Run(second);
    // The call count adds up over runs, so an unchanged total means that this run drew nothing.
    EXPECT_EQ(D3DSystem::Get().CallCount(D3DOp::DrawPrimitive), draws);
    EXPECT_FALSE(second.resultIsNew);
    EXPECT_EQ(second.warning, first.warning);
    EXPECT_EQ(CachedString("Warning"), first.warning);

    // New memory figures or a new adapter test again.
    Fw::D3DTester third;
    // The memory figure is part of what the cached verdict was made for, so changing it makes the
    // pass above unusable.
    third.minVideoMemory = 8;
    Run(third);
    EXPECT_GT(D3DSystem::Get().CallCount(D3DOp::DrawPrimitive), draws);
    EXPECT_TRUE(third.resultIsNew);
}

TEST_F(D3DTesterTest, CachedFailureIsTestedAgain)
{
    Fw::D3DTester first;
    Run(first);
    HKEY k = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "SOFTWARE\\Studio\\Game\\Test3D", 0, KEY_ALL_ACCESS, &k), ERROR_SUCCESS);
    const char reason[] = "Alpha blend Not Supported";
    // sizeof includes the closing zero, which a REG_SZ value is stored with.
    RegSetValueEx(k, "FailureReason", REG_SZ, reinterpret_cast<const uint8_t*>(reason), sizeof reason);
    RegCloseKey(k);
    const int draws = D3DSystem::Get().CallCount(D3DOp::DrawPrimitive);
    Fw::D3DTester again;
    Run(again);
    // Only a cached pass saves the scenes; a cached failure is tried again, so a repaired driver
    // is noticed. The result still does not count as new, although the stored reason is replaced
    // by the empty one.
    EXPECT_GT(D3DSystem::Get().CallCount(D3DOp::DrawPrimitive), draws);
    EXPECT_FALSE(again.resultIsNew);
    EXPECT_EQ(again.failureReason, "");
    EXPECT_EQ(CachedString("FailureReason"), "");
}

TEST_F(D3DTesterTest, VideoMemoryFigures)
{
    struct Case { uint32_t videoMb; const char* reason; };
    // The screen takes 1024 * 768 * 4 bytes = 3 MB, so the totals are 4 + 3 = 7 MB, which passes,
    // and 2 + 3 = 5 MB, which does not.
    const Case cases[] = {{4, ""}, {2, "Not enough video memory."}};  // plus a 3 MB 1024x768x32 screen
    for (const Case& c : cases) {
        RegistryReload();
        // Each case needs an empty cache. The file is removed and the registry reloaded, so the
        // verdict of the case before cannot be found.
        std::filesystem::remove(m_dir / "registry.dat");
        RegistryReload();
        m_adapter.Config().videoMemoryBytes = c.videoMb << 20;
        Fw::D3DTester t;
        Run(t);
        EXPECT_EQ(t.failureReason, c.reason) << c.videoMb;
        EXPECT_TRUE(t.resultIsNew);
        EXPECT_EQ(CachedString("FailureReason"), c.reason);
    }
}

TEST_F(D3DTesterTest, CardLists)
{
    Fw::D3DTester t;
    const std::string radeon = "ACME Radeon 9000";
    EXPECT_TRUE(t.CheckCard(radeon));  // no lists: the name decides
    EXPECT_FALSE(t.CheckCard("Plain adapter"));
    // A recent driver year lets a card pass whose name alone was refused.
    t.driverYear = 2002;
    EXPECT_TRUE(t.CheckCard("Plain adapter"));
    t.driverYear = 2001;

    // Entries match as part of the name and without regard to case. Blank lines have to be
    // skipped, since an empty entry would be found in every card name.
    gvtest::WriteFile(m_dir / "vhwb.dat", "\n   \nacme RADEON\n");
    EXPECT_FALSE(t.CheckCard(radeon));  // black list wins, in any case
    // A black list with nothing but blank lines blocks no card, so the decision passes on to the
    // white list.
    gvtest::WriteFile(m_dir / "vhwb.dat", "\n  \n");
    gvtest::WriteFile(m_dir / "vhw.dat", "  \nGood Card\n");
    EXPECT_FALSE(t.CheckCard(radeon));  // a white list that opens decides alone
    EXPECT_TRUE(t.CheckCard("the good card 2"));
}

TEST_F(D3DTesterTest, TextureFormatsAndDepths)
{
    {
        // These masks describe A4R4G4B4: four bits per channel with alpha on top. That is enough
        // to pass, but 32-bit textures are reported as unavailable.
        m_d3d.Config().textureFormats = {PixelFormatRGB(16, 0x0F00, 0x00F0, 0x000F, 0xF000)};
        Fw::D3DTester t;
        t.useCache = false;
        Run(t);
        EXPECT_EQ(t.failureReason, "");
        EXPECT_FALSE(Fw::gTestTexture32);
    }
    {
        // The 565 format has no alpha bits, so neither accepted format is there and the run fails,
        // with the warning set as well.
        m_d3d.Config().textureFormats = {PixelFormat565()};
        Fw::D3DTester t;
        t.useCache = false;
        Run(t);
        EXPECT_EQ(t.failureReason, "A4R4G4B4 and A8R8G8B8 texture formats not supported.");
        EXPECT_EQ(t.warning, "A8R8G8B8 texture format not supported.");
    }
    {
        // The texture formats are put back first, so the 24-bit desktop is the one thing left that
        // can fail.
        m_d3d.Config().textureFormats = D3DConfig::DefaultTextureFormats();
        m_adapter.Config().desktopFormat = PixelFormat24();
        Fw::D3DTester t;
        t.useCache = false;
        Run(t);
        EXPECT_EQ(t.failureReason, "Can't test 24-bit mode.");
    }
}

TEST_F(D3DTesterTest, DeviceFailureBecomesTheReason)
{
    D3DSystem::Get().FailNext(D3DOp::DrawPrimitive, DDERR_SURFACELOST);
    Fw::D3DTester t;
    t.useCache = false;
    Run(t);
    // rfind with position 0 can match only at the start, so this tests the prefix and leaves the
    // error name after it open.
    EXPECT_EQ(t.failureReason.rfind("DXError - DrawPrimitive: ", 0), 0u) << t.failureReason;
}

// The software device is slower than the 2D path on a full frame: unless the setting forces
// it on it reports a software device, refuses the HAL, and the hardware test fails.
TEST_F(D3DTesterTest, SoftwareDeviceIsNotChosenUnlessForced)
{
    ::unsetenv("GV_D3D_ACCELERATED");
    // The variable is read when a configuration is built, so each check makes a new one after
    // changing it.
    EXPECT_FALSE(D3DConfig().accelerated);
    ::setenv("GV_D3D_ACCELERATED", "1", 1);
    EXPECT_TRUE(D3DConfig().accelerated);
    ::unsetenv("GV_D3D_ACCELERATED");

    // This changes the system already running, which was configured before the variable was
    // touched.
    D3DSystem::Get().Config().accelerated = false;
    std::shared_ptr<DirectDraw> dd;
    ASSERT_EQ(DirectDrawCreateEx(nullptr, dd), DD_OK);
    std::shared_ptr<Direct3D7> d3d;
    ASSERT_EQ(QueryDirect3D7(*dd, d3d), D3D_OK);
    GUID reported;
    d3d->EnumDevices([&reported](const D3DDEVICEDESC7& d) {
        // Each device overwrites the one before, so the comparison below sees the last one listed.
        reported = d.deviceGUID;
        return true;
    });
    EXPECT_EQ(std::memcmp(&reported, &IID_IDirect3DRGBDevice, sizeof reported), 0);

    Fw::D3DTester t;
    t.useCache = false;
    Run(t);
    // The tester asks for the hardware device, which is refused here, so the reason names
    // CreateDevice and no scene is reached.
    EXPECT_EQ(t.failureReason.rfind("DXError - CreateDevice: ", 0), 0u) << t.failureReason;
}
