#include "platform/Registry.h"
#include "tests/support/TestSupport.h"

#include <cstdlib>
#include <gtest/gtest.h>

using namespace platform;

namespace {
class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ::setenv("GV_REGISTRY_FILE", (m_dir / "registry.dat").c_str(), 1);
        RegistryReload();
    }
    void TearDown() override
    {
        RegistryFailWrites(false);
        ::unsetenv("GV_REGISTRY_FILE");
        RegistryReload();
    }
    gvtest::TempDir m_dir;
};

HKEY Create(const std::string& path)
{
    HKEY k = nullptr;
    uint32_t disp = 0;
    EXPECT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, path, "Key", REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, &k, &disp),
              ERROR_SUCCESS);
    return k;
}
} // namespace

TEST_F(RegistryTest, TypedValuesPersistAcrossReload)
{
    HKEY k = Create("SOFTWARE\\Studio\\Game");
    const uint32_t dword = 85;
    ASSERT_EQ(RegSetValueEx(k, "MusicVolume", REG_DWORD, (const uint8_t*)&dword, 4), ERROR_SUCCESS);
    const char text[] = "hello";
    ASSERT_EQ(RegSetValueEx(k, "Text", REG_SZ, (const uint8_t*)text, sizeof text), ERROR_SUCCESS);
    const uint8_t blob[3] = {0, 0xFF, 7};
    ASSERT_EQ(RegSetValueEx(k, "Blob", REG_BINARY, blob, 3), ERROR_SUCCESS);
    RegCloseKey(k);

    RegistryReload();  // from the file again
    HKEY r = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "software\\STUDIO\\game", 0, KEY_READ, &r), ERROR_SUCCESS);
    uint32_t type = 0, value = 0, len = 4;
    ASSERT_EQ(RegQueryValueEx(r, "musicvolume", &type, (uint8_t*)&value, &len), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_DWORD);
    EXPECT_EQ(value, 85u);
    char buf[16] = {};
    len = sizeof buf;
    ASSERT_EQ(RegQueryValueEx(r, "Text", &type, (uint8_t*)buf, &len), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(len, 6u);  // the terminator is kept
    EXPECT_STREQ(buf, "hello");
    uint8_t back[3] = {};
    len = 3;
    ASSERT_EQ(RegQueryValueEx(r, "Blob", &type, back, &len), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_BINARY);
    EXPECT_EQ(back[1], 0xFF);

    // Too small a buffer fails and tells the size needed, writing nothing.
    char tiny[2] = {'x', 'y'};
    len = 2;
    EXPECT_EQ(RegQueryValueEx(r, "Text", &type, (uint8_t*)tiny, &len), ERROR_MORE_DATA);
    EXPECT_EQ(len, 6u);
    EXPECT_EQ(tiny[0], 'x');

    // A read-only key refuses writes.
    EXPECT_EQ(RegSetValueEx(r, "X", REG_DWORD, (const uint8_t*)&dword, 4), ERROR_ACCESS_DENIED);
    RegCloseKey(r);
}

TEST_F(RegistryTest, MissingKeysAndValues)
{
    HKEY r = nullptr;
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "SOFTWARE\\Nobody", 0, KEY_READ, &r), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(r, nullptr);
    HKEY k = Create("SOFTWARE\\A\\B");
    uint32_t len = 4, v = 0;
    EXPECT_EQ(RegQueryValueEx(k, "None", nullptr, (uint8_t*)&v, &len), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteValue(k, "None"), ERROR_FILE_NOT_FOUND);
    RegCloseKey(k);
    // Parents were created along the way.
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "SOFTWARE\\A", 0, KEY_READ, &r), ERROR_SUCCESS);
    RegCloseKey(r);
    EXPECT_EQ(RegDeleteKey(HKEY_CURRENT_USER, "SOFTWARE\\A"), ERROR_ACCESS_DENIED);  // has a sub-key
    EXPECT_EQ(RegDeleteKey(HKEY_CURRENT_USER, "SOFTWARE\\A\\B"), ERROR_SUCCESS);
}

TEST_F(RegistryTest, FailedWritesAreReportedAndChangeNothing)
{
    HKEY k = Create("SOFTWARE\\Game");
    const uint32_t one = 1;
    ASSERT_EQ(RegSetValueEx(k, "V", REG_DWORD, (const uint8_t*)&one, 4), ERROR_SUCCESS);
    RegistryFailWrites(true);
    const uint32_t two = 2;
    EXPECT_NE(RegSetValueEx(k, "V", REG_DWORD, (const uint8_t*)&two, 4), ERROR_SUCCESS);
    uint32_t v = 0, len = 4;
    ASSERT_EQ(RegQueryValueEx(k, "V", nullptr, (uint8_t*)&v, &len), ERROR_SUCCESS);
    EXPECT_EQ(v, 1u);
    HKEY n = nullptr;
    EXPECT_NE(RegCreateKeyEx(HKEY_CURRENT_USER, "SOFTWARE\\New", "Key", 0, KEY_ALL_ACCESS, &n, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(k);
}

TEST_F(RegistryTest, DamagedFileIsSetAsideNotLost)
{
    gvtest::WriteFile(m_dir / "registry.dat", "GVREG 1\nK zz-not-hex\n");
    RegistryReload();
    HKEY r = nullptr;
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "SOFTWARE", 0, KEY_READ, &r), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(gvtest::ReadFile(m_dir.Path() / "registry.dat.damaged"), "GVREG 1\nK zz-not-hex\n");
}
