#include "platform/Registry.h"
#include "platform/Log.h"
#include "tests/support/TestSupport.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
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

// A settings folder that takes no file fails every setting alike: said once by name, and again
// after a write that got through.
TEST_F(RegistryTest, AFailedWriteNamesTheFileOnceARun)
{
    const std::filesystem::path folder = m_dir.Path() / "ro";
    std::filesystem::create_directories(folder);
    ::setenv("GV_REGISTRY_FILE", (folder / "registry.dat").c_str(), 1);
    RegistryReload();
    HKEY k = Create("SOFTWARE\\Game");
    const uint32_t one = 1;
    const auto said = [](const std::string& log) {
        size_t n = 0;
        for (size_t at = log.find("registry.dat is not written"); at != std::string::npos;
             at = log.find("registry.dat is not written", at + 1))
            ++n;
        return n;
    };
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        platform::ScopedLogCapture log;
        {
            gvtest::ScopedReadOnlyFolder readOnly(folder);
            EXPECT_EQ(RegSetValueEx(k, "A", REG_DWORD, (const uint8_t*)&one, 4), ERROR_WRITE_FAULT);
            EXPECT_EQ(RegSetValueEx(k, "B", REG_DWORD, (const uint8_t*)&one, 4), ERROR_WRITE_FAULT);
        }
        EXPECT_EQ(said(log.Text()), 1u) << log.Text();
        EXPECT_NE(log.Text().find("The settings file " + (folder / "registry.dat").string() +
                                  " is not written: Permission denied"),
                  std::string::npos)
            << log.Text();
        EXPECT_EQ(RegSetValueEx(k, "C", REG_DWORD, (const uint8_t*)&one, 4), ERROR_SUCCESS);
        EXPECT_EQ(said(log.Text()), 1u) << log.Text();
    }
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

TEST_F(RegistryTest, FileCutAtAnyLineIsSetAside)
{
    HKEY k = Create("SOFTWARE\\Game");
    const uint32_t one = 1;
    ASSERT_EQ(RegSetValueEx(k, "A", REG_DWORD, (const uint8_t*)&one, 4), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueEx(k, "B", REG_DWORD, (const uint8_t*)&one, 4), ERROR_SUCCESS);
    RegCloseKey(k);
    const std::string whole = gvtest::ReadFile(m_dir / "registry.dat");
    // Every cut after the header: at a line end (later records missing) or inside a record.
    // Only the final line end may go: nothing is lost then.
    for (size_t cut = whole.find('\n') + 1; cut + 1 < whole.size(); ++cut) {
        gvtest::WriteFile(m_dir / "registry.dat", whole.substr(0, cut));
        std::filesystem::remove(m_dir / "registry.dat.damaged");
        RegistryReload();
        HKEY r = nullptr;
        uint32_t v = 0, len = 4;
        const bool readB = RegOpenKeyEx(HKEY_CURRENT_USER, "SOFTWARE\\Game", 0, KEY_READ, &r) == ERROR_SUCCESS &&
                           RegQueryValueEx(r, "B", nullptr, (uint8_t*)&v, &len) == ERROR_SUCCESS;
        RegCloseKey(r);
        EXPECT_FALSE(readB) << "cut at " << cut;
        EXPECT_EQ(gvtest::ReadFile(m_dir / "registry.dat.damaged"), whole.substr(0, cut)) << "cut at " << cut;
    }
    gvtest::WriteFile(m_dir / "registry.dat", whole);
    RegistryReload();
    HKEY r = nullptr;
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "SOFTWARE\\Game", 0, KEY_READ, &r), ERROR_SUCCESS);
    RegCloseKey(r);
}

// Format 1 has no end record: a cut inside a record (the last line without its line end)
// is set aside as well, instead of loading the value with its data cut or missing.
TEST_F(RegistryTest, FormatOneFileCutInsideARecordIsSetAside)
{
    const std::string whole = "GVREG 1\nK 4b\nV 41 4 01000000\nV 42 1 6869\n";
    for (size_t cut = whole.find('\n') + 1; cut < whole.size(); ++cut) {
        if (whole[cut - 1] == '\n')
            continue; // a cut at a line end cannot be told from a shorter file in this format
        gvtest::WriteFile(m_dir / "registry.dat", whole.substr(0, cut));
        std::filesystem::remove(m_dir / "registry.dat.damaged");
        RegistryReload();
        HKEY r = nullptr;
        EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "K", 0, KEY_READ, &r), ERROR_FILE_NOT_FOUND) << "cut at " << cut;
        EXPECT_EQ(gvtest::ReadFile(m_dir / "registry.dat.damaged"), whole.substr(0, cut)) << "cut at " << cut;
    }
}

TEST_F(RegistryTest, FilesWithoutEndRecordFromEarlierVersionsStillLoad)
{
    gvtest::WriteFile(m_dir / "registry.dat", "GVREG 1\nK 4b\nV 41 4 01000000\n");
    RegistryReload();
    HKEY r = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "K", 0, KEY_READ, &r), ERROR_SUCCESS);
    uint32_t v = 0, len = 4;
    EXPECT_EQ(RegQueryValueEx(r, "A", nullptr, (uint8_t*)&v, &len), ERROR_SUCCESS);
    EXPECT_EQ(v, 1u);
    RegCloseKey(r);
}

TEST_F(RegistryTest, TempFilesOfKilledSavesAreCleanedAtStart)
{
    // A process that has ended: its pid names a save that can never finish.
    const pid_t dead = ::fork();
    if (dead == 0)
        ::_exit(0);
    ASSERT_GT(dead, 0);
    ::waitpid(dead, nullptr, 0);
    const std::string base = "registry.dat.tmp";
    const std::string stale1 = base + std::to_string(dead);
    const std::string stale2 = base + std::to_string(dead) + "-3";
    const std::string live = base + std::to_string(::getppid()) + "-0"; // a running writer
    for (const std::string& n : {stale1, stale2, live, std::string("registry.dat.tmpnotes")})
        gvtest::WriteFile(m_dir / n, "x");
    RegistryReload();
    HKEY r = nullptr;
    RegOpenKeyEx(HKEY_CURRENT_USER, "SOFTWARE", 0, KEY_READ, &r);
    EXPECT_EQ(gvtest::ListFolder(m_dir.Path()), (std::vector<std::string>{live, "registry.dat.tmpnotes"}));
}

TEST_F(RegistryTest, SaveOnAFullDiskKeepsTheFileAndLeavesNoTempFile)
{
    HKEY k = Create("SOFTWARE\\Game");
    const uint32_t one = 1, two = 2;
    ASSERT_EQ(RegSetValueEx(k, "A", REG_DWORD, (const uint8_t*)&one, 4), ERROR_SUCCESS);
    const std::string before = gvtest::ReadFile(m_dir / "registry.dat");
    {
        gvtest::ScopedFullDisk full;
        EXPECT_EQ(RegSetValueEx(k, "A", REG_DWORD, (const uint8_t*)&two, 4), ERROR_WRITE_FAULT);
    }
    RegCloseKey(k);
    EXPECT_EQ(gvtest::ReadFile(m_dir / "registry.dat"), before);
    EXPECT_EQ(gvtest::ListFolder(m_dir.Path()), std::vector<std::string>{"registry.dat"});
}

TEST_F(RegistryTest, ARelativeConfigFolderIsTheSameAfterTheWorkingFolderChanges)
{
    ::unsetenv("GV_REGISTRY_FILE");
    const char* oldConfig = std::getenv("GV_CONFIG_DIR");
    const std::string savedConfig = oldConfig ? oldConfig : "";
    const std::filesystem::path start = std::filesystem::current_path();
    ::setenv("GV_CONFIG_DIR", std::filesystem::relative(m_dir / "relcfg", start).c_str(), 1);
    RegistryReload();
    HKEY k = Create("SOFTWARE\\Game");
    const uint32_t seven = 7;
    EXPECT_EQ(RegSetValueEx(k, "V", REG_DWORD, (const uint8_t*)&seven, 4), ERROR_SUCCESS);
    RegCloseKey(k);

    gvtest::TempDir elsewhere;
    std::filesystem::current_path(elsewhere.Path()); // as start-up does
    RegistryReload();
    HKEY r = nullptr;
    uint32_t v = 0, len = 4;
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "SOFTWARE\\Game", 0, KEY_READ, &r), ERROR_SUCCESS);
    EXPECT_EQ(RegQueryValueEx(r, "V", nullptr, (uint8_t*)&v, &len), ERROR_SUCCESS);
    EXPECT_EQ(v, 7u);
    RegCloseKey(r);
    std::filesystem::current_path(start);
    ::setenv("GV_CONFIG_DIR", savedConfig.c_str(), 1);
    EXPECT_TRUE(std::filesystem::exists(m_dir / "relcfg" / "registry.dat"));
}

namespace {

// The settings as a start meets them: the key the file holds looked up, a value set and read
// back. "K:<result> set:<result> V:<value>", then what the log said.
std::string MeetTheSettings()
{
    platform::ScopedLogCapture log;
    RegistryReload();
    std::string said;
    HKEY r = nullptr;
    said += "K:" + std::to_string(RegOpenKeyEx(HKEY_CURRENT_USER, "K", 0, KEY_READ, &r));
    RegCloseKey(r);
    HKEY k = nullptr;
    uint32_t disposition = 0;
    RegResult set = RegCreateKeyEx(HKEY_CURRENT_USER, "SOFTWARE\\Game", "Key", 0, KEY_ALL_ACCESS, &k, &disposition);
    const uint32_t seven = 7;
    if (set == ERROR_SUCCESS)
        set = RegSetValueEx(k, "V", REG_DWORD, (const uint8_t*)&seven, 4);
    uint32_t v = 0, len = 4;
    if (k)
        RegQueryValueEx(k, "V", nullptr, (uint8_t*)&v, &len);
    RegCloseKey(k);
    said += " set:" + std::to_string(set) + " V:" + std::to_string(v) + "\n";
    return said + log.Text();
}

// The same in a process of its own running as `uid`.
std::string MeetTheSettingsAs(uid_t uid)
{
    return gvtest::RunAsUser(uid, MeetTheSettings);
}

} // namespace

// Settings that are not the starting user's: the user's file met by a start as root with the
// user's HOME (as sudo keeps it), the file such a start wrote met by the user's next start, a
// file the user cannot read, and a start as root in the user's folder without a file. Each is
// named in one line and left as it is: not set aside as damaged, not written over, nothing
// made beside it; the settings start from defaults and hold for the run.
TEST_F(RegistryTest, SettingsOfAnotherUserOrUnreadableAreNamedAndLeftAsTheyAre)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "files of other users need root to make";
    constexpr uid_t kUser = 12345; // a user of no account on any machine
    const std::filesystem::path folder = m_dir.Path() / "config";
    const std::filesystem::path file = folder / "registry.dat";
    const std::string settings = "GVREG 2\nK 4b\nE 1\n";
    const std::string tail = ", and settings start from defaults and last this run only.\n";
    const struct {
        const char* what;
        uid_t fileOwner; // -1: no file
        unsigned mode;
        uid_t startAs;
        std::string line;
    } cases[] = {
        {"the user's file met by a start as root", kUser, 0600, 0,
         "is not read: owned by uid 12345 (mode 600), not by this user (uid 0); it is left as it is"},
        {"the file a start as root wrote met by the user's start", 0, 0600, kUser,
         "cannot be read: owned by uid 0 (mode 600), not by this user (uid 12345); it is left as it is"},
        {"the user's own file it may not read", kUser, 0000, kUser,
         "cannot be read: Permission denied (mode 000); it is left as it is"},
        {"no file, the user's folder met by a start as root", uid_t(-1), 0, 0,
         "is not made: its folder " + folder.string() + " is owned by uid 12345, not by this user (uid 0)"},
    };
    ::setenv("GV_REGISTRY_FILE", file.c_str(), 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        ASSERT_EQ(::chown(folder.c_str(), kUser, kUser), 0);
        if (c.fileOwner != uid_t(-1)) {
            gvtest::WriteFile(file, settings);
            ASSERT_EQ(::chown(file.c_str(), c.fileOwner, c.fileOwner), 0);
            ASSERT_EQ(::chmod(file.c_str(), c.mode), 0);
        }
        const std::vector<std::string> before = gvtest::ListFolder(folder);
        const std::string said = c.startAs == 0 ? MeetTheSettings() : MeetTheSettingsAs(c.startAs);
        EXPECT_EQ(said, "K:" + std::to_string(ERROR_FILE_NOT_FOUND) + " set:0 V:7\nThe settings file " + file.string() +
                            " " + c.line + tail);
        EXPECT_EQ(gvtest::ListFolder(folder), before);
        if (c.fileOwner != uid_t(-1)) {
            struct stat st {};
            ASSERT_EQ(::stat(file.c_str(), &st), 0);
            EXPECT_EQ(st.st_uid, c.fileOwner);
            EXPECT_EQ(st.st_mode & 0777, c.mode);
            EXPECT_EQ(gvtest::ReadFile(file), settings);
        }
    }
}
