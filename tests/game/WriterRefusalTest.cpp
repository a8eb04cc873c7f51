// The game's own writers (a save, a player's ini file, the shot) write only over a regular
// file or a new name: a FIFO, a device node, a folder or a link to a device in the place of
// the file is refused, named, and left as it is.
#include "game/GameMain.h"
#include "game/SaveGame.h"
#include "platform/AtomicFile.h"
#include "platform/PrivateProfile.h"
#include "platform/Registry.h"
#include "studio/hxXml.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <functional>
#include <grp.h>
#include <memory>
#include <linux/capability.h>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct TKind {
    const char* name;
    const char* refusal; // what the writer says of it
};

// Plants the kind under `path`; false when the system does not allow it (a device node
// without root: the device row then stands for a link to /dev/null). A link to a file points
// to "someones" beside it.
bool Plant(const std::string& kind, const fs::path& path)
{
    if (kind == "filelink") {
        // Another user's file where root can give it away (a link to the writer's own file is
        // the writer's to write through, for the saves and settings).
        gvtest::WriteFile(path.parent_path() / "someones", "someone's own");
        if (::geteuid() == 0 && ::chown((path.parent_path() / "someones").c_str(), 12345, 12345) != 0)
            return false;
        return ::symlink("someones", path.c_str()) == 0;
    }
    if (kind == "fifo")
        return ::mkfifo(path.c_str(), 0644) == 0;
    if (kind == "device")
        return ::mknod(path.c_str(), S_IFCHR | 0644, makedev(1, 3)) == 0 || ::symlink("/dev/null", path.c_str()) == 0;
    if (kind == "folder") {
        std::FILE* f = fs::create_directory(path) ? std::fopen((path / "inside").c_str(), "w") : nullptr;
        return f && std::fclose(f) == 0;
    }
    return ::symlink("/dev/null", path.c_str()) == 0;
}

// What the thing in place is: its type, device numbers, inode and (for a folder) its names.
std::string Looks(const fs::path& path)
{
    struct stat st{};
    if (::lstat(path.c_str(), &st) != 0)
        return "gone";
    std::string out = std::to_string(st.st_mode) + " " + std::to_string(st.st_rdev) + " " + std::to_string(st.st_ino);
    std::error_code ec;
    if (S_ISDIR(st.st_mode))
        for (const auto& e : fs::directory_iterator(path, ec))
            out += " " + e.path().filename().string();
    return out;
}

struct TWriter {
    const char* name;
    std::function<bool(const std::string&)> write;
};

// The game's own writers: a save, a player's ini file, the shot.
std::vector<TWriter> GameWriters()
{
    auto save = std::make_shared<TiXmlDocument>();
    save->LinkEndChild(new TiXmlElement("save"));
    auto pixels = std::make_shared<const std::vector<uint32_t>>(4, 0xFF336699u);
    return {
        {"save", [save](const std::string& p) { return WriteSaveDocument(*save, p); }},
        {"player ini", [](const std::string& p) { return platform::WritePrivateProfileString("Options", "Music", "50", p); }},
        {"shot", [pixels](const std::string& p) { return WriteScreenPng(p, *pixels, 2, 2); }},
    };
}

TEST(WriterRefusals, EveryWriterLeavesWhatIsNotAFile)
{
    const bool mayMakeDevices = [] {
        gvtest::TempDir probe;
        return ::mknod((probe / "d").c_str(), S_IFCHR | 0644, makedev(1, 3)) == 0;
    }();
    const TKind kinds[] = {
        {"fifo", "it is a FIFO"},
        {"device", mayMakeDevices ? "it is a device" : "it is a link to a device"},
        {"folder", "it is a folder"},
        {"devlink", "it is a link to a device"},
        {"filelink", "it is a link to a file"},
    };
    const std::vector<TWriter> writers = GameWriters();
    for (const TWriter& w : writers)
        for (const TKind& k : kinds) {
            if (std::string(k.name) == "filelink" && ::geteuid() != 0 && std::string(w.name) != "shot")
                continue; // the link is to a file of the writer's own, which saves and settings write through
            gvtest::TempDir dir;
            const fs::path target = dir / "file";
            ASSERT_TRUE(Plant(k.name, target)) << k.name;
            const std::string before = Looks(target);
            EXPECT_FALSE(w.write(target.string())) << w.name << " over a " << k.name;
            EXPECT_EQ(platform::DescribeWriteTarget(target), k.refusal) << w.name << " over a " << k.name;
            EXPECT_EQ(Looks(target), before) << w.name << " over a " << k.name;
            // No temporary file stays beside it, and a linked file is as it was.
            const bool linksAFile = std::string(k.name) == "filelink";
            const std::vector<std::string> left =
                linksAFile ? std::vector<std::string>{"file", "someones"} : std::vector<std::string>{"file"};
            EXPECT_EQ(gvtest::ListFolder(dir.Path()), left) << w.name << " over a " << k.name;
            if (linksAFile) {
                EXPECT_EQ(gvtest::ReadFile(dir / "someones"), "someone's own") << w.name;
            }
        }
}

// Lowers root's right to give files away (as a filesystem that maps root to nobody does).
bool DropChown()
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (::syscall(SYS_capget, &header, data) != 0)
        return false;
    data[0].effective &= ~(1u << CAP_CHOWN);
    return ::syscall(SYS_capset, &header, data) == 0;
}

// Root writing a user's file (a save, a player's ini file, the shot, a file the game's tools
// replace: they all go through the same temporary file and rename) leaves it the user's: over
// the user's file its owner, group and mode are kept; a new name in the user's folder is the
// user's. Where root cannot give the file away the write is refused, the old file kept.
TEST(WriterRefusals, RootLeavesAUsersFileTheUsers)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "files of other users need root to make";
    constexpr uid_t kUser = 12345, kGroup = 12346;
    const std::vector<TWriter> writers = GameWriters();
    gvtest::TempDir dir;
    const fs::path folder = dir / "user";
    for (const TWriter& w : writers) {
        for (const bool there : {true, false}) {
            SCOPED_TRACE(std::string(w.name) + (there ? " over the user's file" : " as a new name"));
            fs::remove_all(folder);
            fs::create_directories(folder);
            ASSERT_EQ(::chown(folder.c_str(), kUser, kGroup), 0);
            const fs::path target = folder / "file";
            if (there) {
                gvtest::WriteFile(target, "[Options]\n");
                ASSERT_EQ(::chown(target.c_str(), kUser, kGroup), 0);
                ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
            }
            ASSERT_TRUE(w.write(target.string())) << platform::LastWriteError(errno);
            struct stat st {};
            ASSERT_EQ(::lstat(target.c_str(), &st), 0);
            EXPECT_EQ(st.st_uid, kUser);
            EXPECT_EQ(st.st_gid, kGroup);
            if (there) {
                EXPECT_EQ(st.st_mode & 0777, 0640u);
            }
            EXPECT_EQ(gvtest::ListFolder(folder), std::vector<std::string>{"file"});
        }
        SCOPED_TRACE(std::string(w.name) + " by root that cannot give it away");
        const fs::path target = folder / "file";
        const std::string before = gvtest::ReadFile(target);
        const std::string said = gvtest::RunAsUser(0, [&] {
            if (!DropChown())
                return std::string("no capset");
            return w.write(target.string()) ? std::string("written") : platform::LastWriteError(errno);
        });
        EXPECT_EQ(said, "it belongs to uid 12345, and the file written in its place cannot be given to it "
                        "(Operation not permitted)");
        EXPECT_EQ(gvtest::ReadFile(target), before);
        EXPECT_EQ(gvtest::ListFolder(folder), std::vector<std::string>{"file"});
    }
    // The user's link in the user's folder to a file of root's elsewhere: root's write neither
    // goes through it nor puts a file of the user's (the link's owner) in its place.
    const fs::path roots = dir / "roots";
    gvtest::WriteFile(roots, "root's own");
    ASSERT_EQ(::chmod(roots.c_str(), 0600), 0);
    for (const TWriter& w : writers) {
        SCOPED_TRACE(std::string(w.name) + " over the user's link to root's file");
        fs::remove_all(folder);
        fs::create_directories(folder);
        ASSERT_EQ(::chown(folder.c_str(), kUser, kGroup), 0);
        const fs::path target = folder / "file";
        ASSERT_EQ(::symlink(roots.c_str(), target.c_str()), 0);
        ASSERT_EQ(::lchown(target.c_str(), kUser, kGroup), 0);
        EXPECT_FALSE(w.write(target.string()));
        EXPECT_EQ(platform::LastWriteError(errno), "it is a link to a file");
        EXPECT_TRUE(fs::is_symlink(target));
        EXPECT_EQ(gvtest::ReadFile(roots), "root's own");
        EXPECT_EQ(gvtest::ListFolder(folder), std::vector<std::string>{"file"});
    }
}

// Runs `what` in a process of its own as `uid` in its own group alone (no group of root's
// kept, as a user's own start has none); what it returns.
std::string RunAsPlainUser(uid_t uid, const std::function<std::string()>& what)
{
    return gvtest::RunAsUser(0, [&] {
        const gid_t group = uid;
        if (::setgroups(1, &group) != 0 || ::setgid(uid) != 0 || ::setuid(uid) != 0)
            return std::string("no setuid");
        return what();
    });
}

// A user's file that an earlier start as root left root's (before such a start kept the
// user's files the user's), written again by the user: the file is the user's now, and no one
// may read it who could not before. Root's group is not the user's to keep, so its bits become
// the others'.
TEST(WriterRefusals, AUsersFileLeftRootsKeepsItsModeWhenTheUserWritesIt)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "files of other users need root to make";
    constexpr uid_t kUser = 12345;
    const struct {
        const char* what;
        unsigned mode;
        gid_t group;
        unsigned after;
    } cases[] = {
        {"0600, root's group", 0600, 0, 0600},
        {"0640, root's group", 0640, 0, 0600},
        {"0604, root's group", 0604, 0, 0644},
        {"0640, the user's group", 0640, kUser, 0640},
    };
    const std::vector<TWriter> writers = GameWriters();
    gvtest::TempDir dir;
    const fs::path folder = dir / "user";
    for (const TWriter& w : writers)
        for (const auto& c : cases) {
            // The ini writer changes one key of the file it reads: one the user may not read
            // stays as it is (its other keys would be lost).
            if (std::string(w.name) == "player ini" && c.group != kUser && !(c.mode & 04))
                continue;
            SCOPED_TRACE(std::string(w.name) + ", " + c.what);
            fs::remove_all(folder);
            fs::create_directories(folder);
            ASSERT_EQ(::chown(folder.c_str(), kUser, kUser), 0);
            const fs::path target = folder / "file";
            gvtest::WriteFile(target, "[Options]\n");
            ASSERT_EQ(::chown(target.c_str(), 0, c.group), 0);
            ASSERT_EQ(::chmod(target.c_str(), c.mode), 0);
            const std::string said = RunAsPlainUser(kUser, [&] {
                return w.write(target.string()) ? std::string("written") : platform::LastWriteError(errno);
            });
            EXPECT_EQ(said, "written");
            struct stat st {};
            ASSERT_EQ(::lstat(target.c_str(), &st), 0);
            EXPECT_EQ(st.st_uid, kUser);
            EXPECT_EQ(st.st_mode & 07777, c.after);
            EXPECT_NE(gvtest::ReadFile(target), "[Options]\n");
            EXPECT_EQ(gvtest::ListFolder(folder), std::vector<std::string>{"file"});
        }
}

// The reason a failed save gives the player names the thing in the way.
TEST(WriterRefusals, TheRefusalIsTheReasonGiven)
{
    gvtest::TempDir dir;
    ASSERT_EQ(::mkfifo((dir / "p_se.xml").c_str(), 0644), 0);
    TiXmlDocument save;
    save.LinkEndChild(new TiXmlElement("save"));
    ASSERT_FALSE(WriteSaveDocument(save, (dir / "p_se.xml").string()));
    EXPECT_EQ(platform::LastWriteError(errno), "it is a FIFO");
    // A regular file and a new name are written.
    EXPECT_TRUE(WriteSaveDocument(save, (dir / "q_se.xml").string()));
    EXPECT_TRUE(WriteSaveDocument(save, (dir / "q_se.xml").string()));
}

} // namespace

// A link the player made to a file of the player's own (as dotfile managers do) in place of a
// save or a settings file: the write goes where it points, through a temporary file beside that
// file renamed over it, and the link stays. Root's write over the user's link to the user's
// file, a user's over a link to another user's file and over a chain of links are refused in
// one line, as every other link is, and leave everything as it was.
TEST(WriterRefusals, APlayersOwnLinkToTheirOwnFileIsWrittenWhereItPoints)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "files of other users need root to make";
    constexpr uid_t kUser = 12345;
    gvtest::TempDir dir;
    const fs::path saves = dir / "saves", dotfiles = dir / "dotfiles";
    std::vector<TWriter> writers = GameWriters();
    writers.erase(std::remove_if(writers.begin(), writers.end(),
                                 [](const TWriter& w) { return std::string(w.name) == "shot"; }),
                  writers.end()); // the shot is no file the player keeps
    for (const TWriter& w : writers) {
        SCOPED_TRACE(w.name);
        for (const fs::path& f : {saves, dotfiles}) {
            fs::remove_all(f);
            fs::create_directories(f);
            ASSERT_EQ(::chown(f.c_str(), kUser, kUser), 0);
        }
        const fs::path target = saves / "file", real = dotfiles / "file", chained = saves / "chained",
                       others = saves / "others";
        gvtest::WriteFile(real, "[Options]\n");
        gvtest::WriteFile(dotfiles / "roots", "root's own");
        ASSERT_EQ(::chown(real.c_str(), kUser, kUser), 0);
        ASSERT_EQ(::chmod(real.c_str(), 0640), 0);
        ASSERT_EQ(::symlink(real.c_str(), target.c_str()), 0);
        ASSERT_EQ(::symlink(target.c_str(), chained.c_str()), 0);
        ASSERT_EQ(::symlink((dotfiles / "roots").c_str(), others.c_str()), 0);
        for (const fs::path& link : {target, chained, others})
            ASSERT_EQ(::lchown(link.c_str(), kUser, kUser), 0);

        // Root, with the user's folders: the user's link is not root's to write through.
        EXPECT_FALSE(w.write(target.string()));
        EXPECT_EQ(platform::LastWriteError(errno), "it is a link to a file");
        EXPECT_EQ(gvtest::ReadFile(real), "[Options]\n");

        const std::string said = RunAsPlainUser(kUser, [&] {
            std::string out = w.write(target.string()) ? "written" : platform::LastWriteError(errno);
            for (const fs::path& refused : {chained, others})
                out += w.write(refused.string()) ? ", written" : ", " + platform::LastWriteError(errno);
            return out;
        });
        EXPECT_EQ(said, "written, it is a link to a file, it is a link to a file");
        EXPECT_TRUE(fs::is_symlink(target));
        EXPECT_EQ(fs::read_symlink(target), real);
        EXPECT_NE(gvtest::ReadFile(real), "[Options]\n");
        struct stat st {};
        ASSERT_EQ(::stat(real.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, kUser);
        EXPECT_EQ(st.st_mode & 0777, 0640u);
        EXPECT_EQ(gvtest::ListFolder(dotfiles), (std::vector<std::string>{"file", "roots"}));
        EXPECT_EQ(gvtest::ListFolder(saves), (std::vector<std::string>{"chained", "file", "others"}));
        EXPECT_EQ(gvtest::ReadFile(dotfiles / "roots"), "root's own");
    }

    // The settings file the same: the player's link to their own registry file.
    const fs::path config = dir / "config", settings = config / "registry.dat", kept = dotfiles / "registry.dat";
    fs::create_directories(config);
    ASSERT_EQ(::chown(config.c_str(), kUser, kUser), 0);
    gvtest::WriteFile(kept, "GVREG 2\nE 0\n");
    ASSERT_EQ(::chown(kept.c_str(), kUser, kUser), 0);
    ASSERT_EQ(::symlink(kept.c_str(), settings.c_str()), 0);
    ASSERT_EQ(::lchown(settings.c_str(), kUser, kUser), 0);
    const std::string set = RunAsPlainUser(kUser, [&] {
        ::setenv("GV_REGISTRY_FILE", settings.c_str(), 1);
        platform::RegistryReload();
        platform::HKEY key = nullptr;
        platform::RegCreateKeyEx(platform::HKEY_CURRENT_USER, "Software\\Game", "", 0, platform::KEY_ALL_ACCESS, &key,
                                 nullptr);
        const uint32_t seven = 7;
        const long result =
            platform::RegSetValueEx(key, "V", platform::REG_DWORD, reinterpret_cast<const uint8_t*>(&seven), 4);
        platform::RegCloseKey(key);
        return std::to_string(result);
    });
    EXPECT_EQ(set, "0");
    EXPECT_TRUE(fs::is_symlink(settings));
    EXPECT_NE(gvtest::ReadFile(kept).find("V 56 4 07000000\n"), std::string::npos) << gvtest::ReadFile(kept);
    EXPECT_EQ(gvtest::ListFolder(config), std::vector<std::string>{"registry.dat"});
}
