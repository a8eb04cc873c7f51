// Every folder the game keeps a player's files in, met by a start whose HOME is another user's
// (a start as root with the user's HOME, as sudo keeps it; a user with a home it may write in
// but does not own): where the folders are missing none is made and each is named in one line
// with its owner, and the game goes on with what it can; where they are there and the starting
// user's, they are used as always.
#include "files/FileIndex.h"
#include "game/GameApp.h"
#include "game/SaveGame.h"
#include "game/ui/Extras.h"
#include "platform/AtomicFile.h"
#include "platform/Log.h"
#include "platform/PrivateProfile.h"
#include "platform/Registry.h"
#include "platform/SingleInstance.h"
#include "studio/hxXml.h"
#include "tests/support/TestSupport.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <vector>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

constexpr uid_t kUser = 12345;  // users of no account on any machine
constexpr uid_t kOther = 12346;

// Runs `what` in a process of its own as `uid` with the folders taken from `home` alone; what
// it returns, followed by everything it logged.
std::string RunAs(uid_t uid, const fs::path& home, const fs::path& tmp, const std::function<std::string()>& what)
{
    return gvtest::RunAsUser(uid, [&] {
        for (const char* name : {"GV_USER_DATA_DIR", "GV_DOCUMENTS_DIR", "GV_CONFIG_DIR",
                                 "GV_REGISTRY_FILE", "XDG_DATA_HOME", "XDG_CONFIG_HOME"})
            ::unsetenv(name);
        ::setenv("HOME", home.c_str(), 1);
        ::setenv("TMPDIR", tmp.c_str(), 1);
        platform::ScopedLogCapture log;
        const std::string said = what();
        return said + "\n" + log.Text();
    });
}

// Every entry below `folder` with its owner, one a line.
std::string Owners(const fs::path& folder)
{
    std::string out;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        struct stat st {};
        ::lstat(it->path().c_str(), &st);
        out += fs::relative(it->path(), folder).string() + " " + std::to_string(st.st_uid) + "\n";
    }
    return out;
}


} // namespace

// The per-user folders {saves, settings, documents, lock}, each met missing, there and
// the starting user's, or there and the home owner's, by two starts whose HOME is not theirs.
TEST(UserFolders, AHomeOfAnotherUserGetsNothingMadeAndEachFolderIsNamed)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "folders of other users need root to make";
    gvtest::TempDir scratch;
    const fs::path home = scratch.Path() / "home";
    const fs::path tmp = scratch.Path() / "tmp";
    const fs::path pictures = scratch.Path() / "pictures";
    gvtest::WriteFile(pictures / "pic.jpg", "picture");
    fs::create_directories(tmp);
    fs::permissions(tmp, fs::perms::all | fs::perms::sticky_bit);
    fs::permissions(scratch.Path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                        fs::perms::others_read | fs::perms::others_exec);

    const fs::path saves = home / ".local/share/Brenquist/Gravenmoor - Velmorath CE";
    const fs::path settings = home / ".config/gravenmoor";
    const fs::path documents = home / "Documents/Gravenmoor Velmorath";
    const std::string lockName = std::string(GameApp::kProductName) + "Mutex";
    const std::string mutexFile = "Gravenmoor_VelmorathMutex.lock";

    struct Kind {
        const char* name;
        fs::path folder;   // what the start would make
        fs::path made;     // what it makes in it where it may
        std::function<std::string()> start;
        std::string line;  // what it says where it may not, before "its folder <home> is owned by ..."
        std::string absent, present; // how the start began its answer
    };
    const std::vector<Kind> kinds = {
        {"saves", saves, saves,
         [] {
             const std::string folder = GameSavesFolder();
             platform::SingleInstance guard(std::string(GameApp::kProductName) + "Mutex", folder);
             return folder + (guard.Unguarded() ? " unguarded" : " guarded");
         },
         "The saves folder " + saves.string() + " is not used: ", tmp.string() + "/gravenmoor-run-",
         saves.string() + "/ guarded"},
        {"settings", settings, settings / "registry.dat",
         [] {
             platform::RegistryReload(); // as a fresh start finds it
             platform::HKEY key = nullptr;
             platform::RegCreateKeyEx(platform::HKEY_CURRENT_USER, "Software\\Game", "", 0, platform::KEY_ALL_ACCESS,
                                      &key, nullptr);
             const uint32_t seven = 7;
             const long set = platform::RegSetValueEx(key, "V", platform::REG_DWORD,
                                                       reinterpret_cast<const uint8_t*>(&seven), 4);
             uint32_t v = 0, length = 4;
             platform::RegQueryValueEx(key, "V", nullptr, reinterpret_cast<uint8_t*>(&v), &length);
             platform::RegCloseKey(key);
             return "set " + std::to_string(set) + " read " + std::to_string(v);
         },
         "The settings file " + (settings / "registry.dat").string() + " is not made: ", "set 0 read 7",
         "set 0 read 7"},
        {"documents", documents, documents / "pic.jpg",
         [pictures] {
             BuildFileIndex(pictures.string());
             std::string why;
             const bool copied = CopyDataFileOut("pic.jpg", GetDocumentsFolder() + "pic.jpg", &why);
             FreeFileIndex();
             return copied ? std::string("copied") : why;
         },
         "the documents folder " + documents.string() + " is not used: ",
         "the documents folder " + documents.string() + " is not used: ", "copied"},
        {"lock", saves, saves / mutexFile,
         [saves, lockName] {
             platform::SingleInstance guard(lockName, saves);
             return std::string(guard.Unguarded() ? "unguarded" : "guarded");
         },
         "The single-instance lock " + (saves / mutexFile).string() + " is not used: ", "guarded", "guarded"},
    };
    const struct {
        const char* who;
        uid_t startAs;
        uid_t homeOwner;
        unsigned homeMode; // the second home may be written by its guest: only the owner check keeps it clean
    } starters[] = {
        {"root with a user's HOME", 0, kUser, 0755},
        {"a user in a home of another that it may write in", kUser, kOther, 0777},
    };
    enum class There { Nothing, StartersFolders, HomeOwnersFolders };
    for (const auto& s : starters) {
        for (const There there : {There::Nothing, There::StartersFolders, There::HomeOwnersFolders}) {
            for (const Kind& k : kinds) {
                SCOPED_TRACE(std::string(s.who) + ", " + k.name +
                             (there == There::Nothing           ? ", none there"
                              : there == There::StartersFolders ? ", its folders there"
                                                                : ", the home owner's folders there"));
                fs::remove_all(home);
                fs::create_directories(home);
                ASSERT_EQ(::chown(home.c_str(), s.homeOwner, s.homeOwner), 0);
                ASSERT_EQ(::chmod(home.c_str(), s.homeMode), 0);
                if (there != There::Nothing) {
                    fs::create_directories(k.folder);
                    const uid_t owner = there == There::StartersFolders ? s.startAs : s.homeOwner;
                    for (fs::path p = k.folder; p != home; p = p.parent_path())
                        ASSERT_EQ(::chown(p.c_str(), owner, owner), 0);
                }
                const std::string before = Owners(home);
                const std::string said = RunAs(s.startAs, home, tmp, k.start);
                const std::string owner = "its folder " + (there == There::Nothing ? home : k.folder).string() +
                                          " is owned by uid " + std::to_string(s.homeOwner) +
                                          ", not by this user (uid " + std::to_string(s.startAs) + ")";
                struct stat st {};
                ASSERT_EQ(::stat(home.c_str(), &st), 0);
                EXPECT_EQ(st.st_uid, s.homeOwner);
                if (there != There::StartersFolders) {
                    EXPECT_EQ(said.rfind(k.absent, 0), 0u) << said;
                    EXPECT_NE(said.find(k.line + owner), std::string::npos) << said;
                    EXPECT_EQ(Owners(home), before) << "nothing made, no owner changed";
                    const std::string log = said.substr(said.find('\n') + 1);
                    EXPECT_LE(std::count(log.begin(), log.end(), '\n'), 1) << said;
                } else {
                    EXPECT_EQ(said.rfind(k.present, 0), 0u) << said;
                    EXPECT_EQ(said.find("is not used"), std::string::npos) << said;
                    EXPECT_EQ(said.find("is not made"), std::string::npos) << said;
                    ASSERT_EQ(::lstat(k.made.c_str(), &st), 0) << said;
                    // Below the home, only the starting user's folders and what it made in them.
                    const std::string after = Owners(home);
                    for (size_t at = 0; at < after.size();) {
                        const size_t end = after.find('\n', at);
                        const std::string line = after.substr(at, end - at);
                        EXPECT_EQ(line.substr(line.rfind(' ') + 1), std::to_string(s.startAs)) << line;
                        at = end + 1;
                    }
                }
            }
        }
    }
}

// Root with a user's HOME and no folder of the run's own to be had (a temporary folder it may
// not write in): the user's saves folder is named with "no save is kept", and so it is: a save
// of the run is refused, naming why, and the user's folder is as it was.
TEST(UserFolders, WithoutAFolderOfTheRunsOwnNoSaveIsKept)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "folders of other users need root to make";
    gvtest::TempDir scratch;
    const fs::path home = scratch.Path() / "home";
    const fs::path tmp = scratch.Path() / "tmp";
    const fs::path saves = home / ".local/share/Brenquist/Gravenmoor - Velmorath CE";
    fs::create_directories(saves);
    fs::create_directories(tmp);
    for (fs::path p = saves; p != scratch.Path(); p = p.parent_path())
        ASSERT_EQ(::chown(p.c_str(), kUser, kUser), 0);
    gvtest::WriteFile(saves / "game.ini", "[Game]\n");
    ASSERT_EQ(::chown((saves / "game.ini").c_str(), kUser, kUser), 0);
    const std::string before = Owners(home);
    const std::string said = RunAs(0, home, tmp, [&tmp] {
        std::string folder;
        {
            gvtest::ScopedReadOnlyFolder noRunFolder(tmp);
            folder = GameSavesFolder();
        }
        TiXmlDocument save;
        save.LinkEndChild(new TiXmlElement("save"));
        const bool saved = WriteSaveDocument(save, folder + "p_se.xml");
        const std::string why = platform::LastWriteError(errno);
        const bool ini = platform::WritePrivateProfileString("Game", "PlayerName", "p", folder + "game.ini");
        return folder + (saved ? " saved" : " not saved: " + why) + (ini ? ", ini written" : ", ini not written");
    });
    EXPECT_EQ(said.substr(0, said.find('\n')),
              saves.string() + "/ not saved: no save is kept in the saves folder of another user (its folder " +
                  saves.string() + " is owned by uid 12345, not by this user (uid 0)), ini not written");
    EXPECT_NE(said.find("The saves folder " + saves.string() + " is not used: "), std::string::npos) << said;
    EXPECT_NE(said.find("; no save is kept\n"), std::string::npos) << said;
    EXPECT_EQ(Owners(home), before);
    EXPECT_EQ(gvtest::ReadFile(saves / "game.ini"), "[Game]\n");
    EXPECT_TRUE(gvtest::ListFolder(tmp).empty());
}

// A game.ini an earlier start as root left in the user's saves folder (root's, mode 600): the
// user's start cannot read it, says so naming what comes of it, and when the player's name is
// saved the file is the user's own, holding the new player; root's start never takes a user's
// file in that way (root reads it, and keeps its owner).
TEST(UserFolders, AGameIniRootLeftInTheUsersSavesFolderIsReplacedByTheUsersOwn)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "files of other users need root to make";
    gvtest::TempDir scratch;
    const fs::path home = scratch.Path() / "home";
    const fs::path tmp = scratch.Path() / "tmp";
    const fs::path saves = home / ".local/share/Brenquist/Gravenmoor - Velmorath CE";
    fs::create_directories(saves);
    fs::create_directories(tmp);
    fs::permissions(tmp, fs::perms::all | fs::perms::sticky_bit);
    for (fs::path p = saves; p != scratch.Path(); p = p.parent_path())
        ASSERT_EQ(::chown(p.c_str(), kUser, kUser), 0);
    fs::permissions(scratch.Path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                        fs::perms::others_read | fs::perms::others_exec);
    const fs::path ini = saves / "game.ini";
    gvtest::WriteFile(ini, "[Game]\nPlayerName=Root\n");
    ASSERT_EQ(::chmod(ini.c_str(), 0600), 0);

    const std::string said = RunAs(kUser, home, tmp, [] {
        const std::string file = GameSavesFolder() + "game.ini";
        const std::string before = platform::GetPrivateProfileString("Game", "PlayerName", "", file, 4095);
        // As the login writes the name the player typed.
        const bool written = platform::WritePrivateProfileString("Game", "PlayerName", "Nell", file);
        return "read \"" + before + "\"" + (written ? ", written" : ", not written");
    });
    EXPECT_EQ(said.substr(0, said.find('\n')), "read \"\", written") << said;
    EXPECT_NE(said.find("The settings file " + ini.string() +
                        " cannot be read: owned by uid 0 (mode 600), not by this user (uid 12345); it is replaced "
                        "by this user's own.\n"),
              std::string::npos)
        << said;
    struct stat st {};
    ASSERT_EQ(::stat(ini.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, kUser);
    EXPECT_EQ(gvtest::ReadFile(ini), "[Game]\r\nPlayerName=Nell\r\n");
    EXPECT_EQ(gvtest::ListFolder(saves), std::vector<std::string>{"game.ini"});

    // The user's own file that it made unreadable, and a file of another user's in a folder
    // not the user's own, are left as they are.
    const fs::path other = scratch.Path() / "other";
    fs::create_directories(other);
    gvtest::WriteFile(other / "game.ini", "[Game]\nPlayerName=Root\n");
    ASSERT_EQ(::chmod((other / "game.ini").c_str(), 0600), 0);
    ASSERT_EQ(::chmod(other.c_str(), 0777), 0);
    ASSERT_EQ(::chmod(ini.c_str(), 0), 0);
    const std::string kept = RunAs(kUser, home, tmp, [&] {
        return std::string(platform::WritePrivateProfileString("Game", "PlayerName", "Nell", ini.string()) ? "1" : "0") +
               (platform::WritePrivateProfileString("Game", "PlayerName", "Nell", (other / "game.ini").string()) ? "1"
                                                                                                                 : "0");
    });
    EXPECT_EQ(kept.substr(0, 2), "00") << kept;
    EXPECT_EQ(gvtest::ReadFile(other / "game.ini"), "[Game]\nPlayerName=Root\n");
    ASSERT_EQ(::stat((other / "game.ini").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 0u);
}
