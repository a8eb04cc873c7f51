/*
 * Checks how the application's settings go to the registry and come back, and how registry calls
 * behave while a demo is played or recorded. The fixture points the registry at a file in a
 * temporary folder, and StoredDword reads values through the platform calls, past the application.
 * Where a test needs successive runs of the program, it creates several TestApp objects with the
 * same key.
 */
#include "platform/Registry.h"
#include "tests/app/TestApp.h"
#include "tests/support/TestSupport.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace {

class RegistrySettings : public ::testing::Test {
protected:
    void SetUp() override
    {
        ::setenv("GV_REGISTRY_FILE", (m_dir / "registry.dat").c_str(), 1);
        // The reload comes after the variable is set, so that the registry takes up this test's
        // file.
        platform::RegistryReload();
    }
    void TearDown() override
    {
        // The failure switch and the variable are process-wide, so both are undone before the
        // reload; otherwise they would carry over into the next test.
        platform::RegistryFailWrites(false);
        ::unsetenv("GV_REGISTRY_FILE");
        platform::RegistryReload();
    }

    // Returns 0xDEAD when the key cannot be opened or the value cannot be read, which tells a
    // missing value from a stored 0. The type is passed on only if the key was opened.
    static uint32_t StoredDword(const std::string& key, const std::string& value, uint32_t* type = nullptr)
    {
        platform::HKEY k = nullptr;
        if (platform::RegOpenKeyEx(platform::HKEY_CURRENT_USER, key, 0, platform::KEY_READ, &k) != 0)
            return 0xDEAD;
        uint32_t v = 0, len = 4, t = 0;
        long r = platform::RegQueryValueEx(k, value, &t, (uint8_t*)&v, &len);
        platform::RegCloseKey(k);
        if (type)
            *type = t;
        return r == 0 ? v : 0xDEAD;
    }

    gvtest::TempDir m_dir;
};

} // namespace

TEST_F(RegistrySettings, VolumesMutesAndPositionRoundTrip)
{
    {
        gvtest::TestApp app;
        // The trailing backslash makes no difference: the checks and the second application below
        // find the values under the key without it.
        app.registryKey = "Studio\\Game\\";
        app.LoadRegistrySettings();
        app.musicVolume = 0.855;
        app.sfxVolume = 0.3;
        app.muteCount = 3;
        app.autoMuteCount = 2;
        app.preferredX = 40;
        app.preferredY = -1;
        app.waitForVSync = true;
        app.SaveRegistrySettings();
    }
    // The volume is stored as a whole percentage with the fraction cut off: 0.855 becomes 85 and
    // is loaded again as 0.85.
    EXPECT_EQ(StoredDword("SOFTWARE\\Studio\\Game", "MusicVolume"), 85u);
    EXPECT_EQ(StoredDword("SOFTWARE\\Studio\\Game", "Muted"), 1u);  // one manual mute
    // Loading raises this flag for the length of a run; after the orderly end of the first
    // application it is down again.
    EXPECT_EQ(StoredDword("SOFTWARE\\Studio\\Game", "InProgress"), 0u);

    gvtest::TestApp app;
    app.registryKey = "Studio\\Game";
    app.LoadRegistrySettings();
    EXPECT_DOUBLE_EQ(app.musicVolume, 0.85);
    EXPECT_DOUBLE_EQ(app.sfxVolume, 0.3);
    // Only a yes or no is stored, so the count restarts at 1 instead of the earlier 3.
    EXPECT_EQ(app.muteCount, 1);
    EXPECT_EQ(app.preferredX, 40);
    EXPECT_EQ(app.preferredY, -1);
    EXPECT_TRUE(app.waitForVSync);
    EXPECT_TRUE(app.previousRunEnded);
    EXPECT_TRUE(app.saveSettingsAtShutdown);

    // Only automatic mutes: the next start is unmuted.
    app.muteCount = 2;
    app.autoMuteCount = 2;
    app.SaveRegistrySettings();
    EXPECT_EQ(StoredDword("SOFTWARE\\Studio\\Game", "Muted"), 0u);
}

TEST_F(RegistrySettings, CrashFlagAndScreenSaver)
{
    {
        gvtest::TestApp app;
        app.registryKey = "Game";
        app.LoadRegistrySettings();
        EXPECT_EQ(StoredDword("SOFTWARE\\Game", "InProgress"), 1u);
        // Without the save the flag stays at 1, and the next load takes that as a run that did not
        // end.
        app.saveSettingsAtShutdown = false;  // the process dies before its shut-down
    }
    gvtest::TestApp next;
    next.registryKey = "Game";
    next.LoadRegistrySettings();
    EXPECT_FALSE(next.previousRunEnded);
    // This save lowers the flag again, so the screen saver below finds a run that ended.
    next.SaveRegistrySettings();

    gvtest::TestApp saver;
    saver.registryKey = "Game";
    saver.screenSaverMode = true;
    saver.LoadRegistrySettings();
    EXPECT_TRUE(saver.previousRunEnded);
    EXPECT_EQ(StoredDword("SOFTWARE\\Game", "InProgress"), 0u);  // not raised in screen-saver mode
}

TEST_F(RegistrySettings, WronglyTypedValueIsIgnored)
{
    gvtest::TestApp app;
    app.registryKey = "Game";
    const char text[] = "50";
    // The value is stored under the right name but as text, so loading must leave the volume at
    // its default of 0.85 and not take 50 from it.
    ASSERT_TRUE(app.WriteRegistryValue("MusicVolume", platform::REG_SZ, (const uint8_t*)text, sizeof text));
    app.LoadRegistrySettings();
    EXPECT_DOUBLE_EQ(app.musicVolume, 0.85);
    bool b = true;
    EXPECT_FALSE(app.ReadRegistryBool("MusicVolume", &b));
}

TEST_F(RegistrySettings, SubKeyValuesAndDeletion)
{
    gvtest::TestApp app;
    app.registryKey = "Game";
    const char text[] = "device lost";
    // The part before the backslash names a subkey, which the write creates below the
    // application's key; it is opened directly further down.
    ASSERT_TRUE(app.WriteRegistryValue("Test3D\\RuntimeError", platform::REG_SZ, (const uint8_t*)text, sizeof text));
    char buf[32] = {};
    uint32_t type = 0, len = sizeof buf;
    ASSERT_TRUE(app.ReadRegistryValue("Test3D\\RuntimeError", &type, (uint8_t*)buf, &len));
    EXPECT_EQ(type, platform::REG_SZ);
    EXPECT_STREQ(buf, "device lost");
    platform::HKEY k = nullptr;
    EXPECT_EQ(platform::RegOpenKeyEx(platform::HKEY_CURRENT_USER, "SOFTWARE\\Game\\Test3D", 0, platform::KEY_READ, &k),
              platform::ERROR_SUCCESS);
    platform::RegCloseKey(k);

    app.DeleteRegistryValue("Test3D\\RuntimeError");
    // The length goes in as the buffer size and comes back as the data size, so it is set again
    // before the next read.
    len = sizeof buf;
    EXPECT_FALSE(app.ReadRegistryValue("Test3D\\RuntimeError", &type, (uint8_t*)buf, &len));
}

TEST_F(RegistrySettings, EmptyKeyAndFailedWrites)
{
    gvtest::TestApp app;
    const uint32_t one = 1;
    // With no key set a write is refused, and loading does not put its flag directly under
    // SOFTWARE.
    EXPECT_FALSE(app.WriteRegistryValue("X", platform::REG_DWORD, (const uint8_t*)&one, 4));
    app.LoadRegistrySettings();
    EXPECT_EQ(StoredDword("SOFTWARE", "InProgress"), 0xDEADu);

    app.registryKey = "Game";
    platform::RegistryFailWrites(true);
    EXPECT_FALSE(app.WriteRegistryValue("X", platform::REG_DWORD, (const uint8_t*)&one, 4));
}

TEST_F(RegistrySettings, PlaybackReplaysRecordedOutcomes)
{
    gvtest::TestApp app;
    app.registryKey = "Game";
    app.playingDemo = true;
    app.demoHeaderPending = false;  // the player has read the headers ahead
    // Recorded: a write that succeeded, a write that failed, a read of a DWORD 7, a read
    // whose recorded value is larger than the caller's buffer, then a write.
    app.demoBuffer.WriteBits(1, 1);
    app.demoBuffer.WriteBits(0, 1);
    // A successful read is recorded as an outcome bit, a 32-bit type, a 32-bit length and then the
    // data; a write is recorded as its outcome bit alone.
    app.demoBuffer.WriteBits(1, 1);
    app.demoBuffer.WriteInt32(platform::REG_DWORD);
    app.demoBuffer.WriteInt32(4);
    app.demoBuffer.WriteInt32(7);
    app.demoBuffer.WriteBits(1, 1);
    app.demoBuffer.WriteInt32(platform::REG_SZ);
    app.demoBuffer.WriteInt32(6);
    app.demoBuffer.WriteBytes((const uint8_t*)"abcdef", 6);
    app.demoBuffer.WriteBits(1, 1);

    const uint32_t v = 3;
    // The buffer holds only the events' contents and no headers. The flag is cleared before each
    // replayed call, so that the call goes straight to its outcome bit.
    app.demoHeaderPending = false;
    EXPECT_TRUE(app.WriteRegistryValue("A", platform::REG_DWORD, (const uint8_t*)&v, 4));
    app.demoHeaderPending = false;
    EXPECT_FALSE(app.WriteRegistryValue("A", platform::REG_DWORD, (const uint8_t*)&v, 4));
    app.demoHeaderPending = false;
    int read = 0;
    uint32_t type = 0, len = 4;
    EXPECT_TRUE(app.ReadRegistryValue("A", &type, (uint8_t*)&read, &len));
    EXPECT_EQ(read, 7);

    uint8_t small[4] = {1, 2, 3, 4};
    uint8_t guard[4] = {9, 9, 9, 9};
    len = 4;
    app.demoHeaderPending = false;
    EXPECT_FALSE(app.ReadRegistryValue("B", &type, small, &len));  // nothing written past the buffer
    EXPECT_EQ(small[0], 1);
    EXPECT_EQ(guard[0], 9);
    // The refused read must still consume its 6 recorded bytes; otherwise this write would take
    // its outcome bit from the middle of them.
    app.demoHeaderPending = false;
    EXPECT_TRUE(app.WriteRegistryValue("A", platform::REG_DWORD, (const uint8_t*)&v, 4));  // still in step

    EXPECT_EQ(StoredDword("SOFTWARE\\Game", "A"), 0xDEADu);  // the registry itself is untouched

    // The recorded events are used up by now. With this flag set a write still reports success and
    // a read reports failure.
    app.closedByWindow = true;
    EXPECT_TRUE(app.WriteRegistryValue("A", platform::REG_DWORD, (const uint8_t*)&v, 4));
    len = 4;
    EXPECT_FALSE(app.ReadRegistryValue("A", &type, (uint8_t*)&read, &len));
}

TEST_F(RegistrySettings, RecordingAppendsOutcomes)
{
    gvtest::TestApp app;
    app.registryKey = "Game";
    app.recordingDemo = true;
    const uint32_t v = 5;
    ASSERT_TRUE(app.WriteRegistryValue("A", platform::REG_DWORD, (const uint8_t*)&v, 4));
    // So far the buffer holds one write event, a header and one outcome bit, so a header takes
    // afterWrite - 1 bits. Taking that off the read event's size below leaves its contents, 97
    // bits.
    const int afterWrite = app.demoBuffer.dataBitCount();
    int read = 0;
    uint32_t type = 0, len = 4;
    ASSERT_TRUE(app.ReadRegistryValue("A", &type, (uint8_t*)&read, &len));
    // A read event carries outcome, type, length and the 4 bytes after its header.
    EXPECT_EQ(app.demoBuffer.dataBitCount() - afterWrite - (afterWrite - 1), 1 + 32 + 32 + 32);
    app.recordingDemo = false; // no demo file to leave behind
}
