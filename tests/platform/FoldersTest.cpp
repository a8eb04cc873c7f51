#include "platform/Folders.h"
#include "platform/Log.h"
#include "platform/SingleInstance.h"
#include "tests/support/TestSupport.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

using namespace platform;
namespace fs = std::filesystem;

namespace {

// Sets (or, with nullptr, removes) environment variables and restores them afterwards.
class ScopedEnv {
public:
    void Set(const char* name, const char* value)
    {
        const char* old = std::getenv(name);
        m_saved.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnv()
    {
        for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
            if (it->second)
                ::setenv(it->first.c_str(), it->second->c_str(), 1);
            else
                ::unsetenv(it->first.c_str());
        }
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

class ScopedWorkingFolder {
public:
    explicit ScopedWorkingFolder(const fs::path& p) : m_old(fs::current_path()) { fs::current_path(p); }
    ~ScopedWorkingFolder() { fs::current_path(m_old); }

private:
    fs::path m_old;
};

} // namespace

TEST(Folders, RelativeSettingsKeepNamingTheFolderOfTheStart)
{
    ScopedEnv env;
    env.Set("GV_CONFIG_DIR", "relcfg");
    env.Set("GV_USER_DATA_DIR", "reldata");
    const fs::path config = ConfigFolder();
    const fs::path data = UserDataFolder();
    EXPECT_TRUE(config.is_absolute()) << config;
    EXPECT_EQ(config.filename(), "relcfg");
    EXPECT_TRUE(data.is_absolute()) << data;
    gvtest::TempDir elsewhere;
    ScopedWorkingFolder cd(elsewhere.Path()); // as start-up does
    EXPECT_EQ(ConfigFolder(), config);
    EXPECT_EQ(UserDataFolder(), data);
}

TEST(Folders, TheSettingThatChoseTheUserDataFolderIsNamed)
{
    ScopedEnv env;
    env.Set("GV_USER_DATA_DIR", "/somewhere/data");
    env.Set("XDG_DATA_HOME", "/somewhere/xdg");
    EXPECT_STREQ(UserDataFolderSetting(), "GV_USER_DATA_DIR");
    env.Set("GV_USER_DATA_DIR", nullptr);
    EXPECT_STREQ(UserDataFolderSetting(), "XDG_DATA_HOME");
    EXPECT_EQ(UserDataFolder(), fs::path("/somewhere/xdg"));
    env.Set("XDG_DATA_HOME", nullptr);
    EXPECT_STREQ(UserDataFolderSetting(), "HOME");
}

// The guard is the folder's, not the environment's nor the spelling's: whatever runtime or
// temp folder a start sees, and however its folder is written (through a link, with "..", a
// folder not made yet), two guards of one folder find each other, and of two folders do not.
TEST(SingleInstance, OneFolderOneGuardWhateverItsSpellingOrTheRuntimeFolder)
{
    gvtest::TempDir tmp;
    const fs::path saves = tmp.Path() / "saves";
    fs::create_directories(saves / "sub");
    fs::create_directory_symlink(saves, tmp.Path() / "link");
    ScopedEnv env;
    env.Set("XDG_RUNTIME_DIR", (tmp.Path() / "run-a").c_str());
    SingleInstance first("SpellingTestMutex", saves);
    ASSERT_FALSE(first.AlreadyExisted());
    ASSERT_FALSE(first.Unguarded()) << first.WhyUnguarded();
    EXPECT_EQ(first.LockPath(), (saves / "SpellingTestMutex.lock").string());
    EXPECT_TRUE(fs::is_regular_file(saves / "SpellingTestMutex.lock"));
    env.Set("XDG_RUNTIME_DIR", nullptr);
    env.Set("TMPDIR", (tmp.Path() / "tmp-b").c_str());
    for (const fs::path& spelled : {saves, tmp.Path() / "link", saves / "sub" / "..", fs::path(saves.string() + "/")}) {
        SCOPED_TRACE(spelled);
        SingleInstance second("SpellingTestMutex", spelled);
        EXPECT_TRUE(second.AlreadyExisted());
        EXPECT_EQ(second.HolderProcess(), long(::getpid()));
        EXPECT_EQ(second.SocketName(), first.SocketName());
    }
    // Another folder (even one made by the guard) is another game's; so is another name.
    SingleInstance other("SpellingTestMutex", tmp.Path() / "other" / "saves");
    EXPECT_FALSE(other.AlreadyExisted());
    EXPECT_FALSE(other.Unguarded()) << other.WhyUnguarded();
    EXPECT_TRUE(fs::is_directory(tmp.Path() / "other" / "saves"));
    SingleInstance otherName("OtherTestMutex", saves);
    EXPECT_FALSE(otherName.AlreadyExisted());
}

// A lock file that cannot be made (its folder cannot be made for a file in its way, or is
// read-only) leaves the start unguarded: the socket is one network namespace's, and a start in
// another would run beside this one. The reason names the lock and why; the socket is not
// held (a second guard finds nothing), and nothing is made in the folder. Once the folder
// takes files, the lock is taken.
TEST(SingleInstance, ALockFileThatCannotBeMadeLeavesTheStartUnguarded)
{
    platform::ScopedLogCapture log;
    gvtest::TempDir tmp;
    gvtest::WriteFile(tmp.Path() / "file", "in the way");
    fs::create_directories(tmp.Path() / "readonly");
    const struct {
        const char* what;
        fs::path saves;
        bool readOnly;
        std::string why;
    } cases[] = {
        {"a file in the folder's way", tmp.Path() / "file" / "saves", false, "its folder cannot be opened (Not a directory)"},
        {"a read-only folder", tmp.Path() / "readonly", true, "it cannot be opened (Permission denied)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string lock = (c.saves / "BlockedTestMutex.lock").string();
        {
            std::optional<gvtest::ScopedReadOnlyFolder> readOnly;
            if (c.readOnly)
                readOnly.emplace(c.saves);
            SingleInstance first("BlockedTestMutex", c.saves);
            SingleInstance second("BlockedTestMutex", c.saves.string() + "/");
            EXPECT_FALSE(first.AlreadyExisted());
            EXPECT_TRUE(first.Unguarded());
            EXPECT_EQ(first.WhyUnguarded(), "the single-instance lock " + lock + " cannot be made: " + c.why +
                                                "; its socket alone would not meet a start in another network "
                                                "namespace (a container, a sandbox), so whether the game already "
                                                "runs on that folder cannot be told");
            EXPECT_FALSE(second.AlreadyExisted()) << "the first holds no socket";
            EXPECT_TRUE(second.Unguarded());
            EXPECT_FALSE(second.Notify(0, 0));
            EXPECT_FALSE(fs::exists(fs::symlink_status(lock)));
        }
        if (c.readOnly) {
            SingleInstance later("BlockedTestMutex", c.saves);
            EXPECT_FALSE(later.Unguarded()) << later.WhyUnguarded();
            EXPECT_TRUE(fs::is_regular_file(lock));
        }
    }
    EXPECT_EQ(log.Text(), "");
}

// What can be in the lock's place: the lock's own file, or something the guard must not
// use nor change. Each is made fresh in `folder` for `lock`.
enum class LockPlace { Nothing, ReadOnly, Unreadable, AnotherUsers, Fifo, Folder, LinkToFile, LinkToNothing };

struct LockPlaceCase {
    LockPlace place;
    const char* name;
};
const LockPlaceCase kLockPlaces[] = {
    {LockPlace::Nothing, "nothing"},          {LockPlace::ReadOnly, "a read-only file"},
    {LockPlace::Unreadable, "an unreadable file"}, {LockPlace::AnotherUsers, "another user's file"},
    {LockPlace::Fifo, "a FIFO"},              {LockPlace::Folder, "a folder"},
    {LockPlace::LinkToFile, "a link to a file"}, {LockPlace::LinkToNothing, "a link to nothing"},
};

constexpr uid_t kNobody = 65534;

// False when this user cannot make it (another user's file needs root).
bool MakeLockPlace(LockPlace place, const fs::path& lock, const fs::path& someones)
{
    std::error_code ec;
    fs::remove_all(lock, ec);
    fs::remove(someones, ec);
    gvtest::WriteFile(someones, "someone's own");
    switch (place) {
    case LockPlace::Nothing:
        return true;
    case LockPlace::ReadOnly:
    case LockPlace::Unreadable:
        gvtest::WriteFile(lock, "");
        return ::chmod(lock.c_str(), place == LockPlace::ReadOnly ? 0400 : 0200) == 0;
    case LockPlace::AnotherUsers:
        gvtest::WriteFile(lock, "");
        return ::getuid() == 0 && ::chmod(lock.c_str(), 0666) == 0 && ::chown(lock.c_str(), kNobody, kNobody) == 0;
    case LockPlace::Fifo:
        return ::mkfifo(lock.c_str(), 0600) == 0;
    case LockPlace::Folder:
        return fs::create_directory(lock);
    case LockPlace::LinkToFile:
        fs::create_symlink(someones, lock);
        return true;
    case LockPlace::LinkToNothing:
        fs::create_symlink(lock.parent_path() / "nowhere", lock);
        return true;
    }
    return false;
}

// What the guard left: the shape it found, the file a link names as it was, nothing made
// where a link points.
void ExpectLockPlaceKept(LockPlace place, const fs::path& lock, const fs::path& someones)
{
    EXPECT_EQ(gvtest::ReadFile(someones), "someone's own");
    EXPECT_FALSE(fs::exists(fs::symlink_status(lock.parent_path() / "nowhere")));
    const fs::file_status st = fs::symlink_status(lock);
    EXPECT_EQ(fs::is_symlink(st), place == LockPlace::LinkToFile || place == LockPlace::LinkToNothing);
    EXPECT_EQ(fs::is_fifo(st), place == LockPlace::Fifo);
    EXPECT_EQ(fs::is_directory(st), place == LockPlace::Folder);
}

// Started at once in two processes, released together: what each found ('H' holds a guard,
// 'A' another instance held one, 'U' unguarded).
std::string StartTwoAtOnce(const char* name, const fs::path& folder)
{
    int go[2], results[2], done[2];
    if (::pipe(go) != 0 || ::pipe(results) != 0 || ::pipe(done) != 0)
        return "no pipes";
    pid_t children[2];
    for (pid_t& child : children) {
        child = ::fork();
        if (child == 0) {
            ::close(go[1]);
            ::close(done[1]);
            char byte;
            (void)!::read(go[0], &byte, 1); // until the parent closes it
            char found = 'U';
            {
                SingleInstance guard(name, folder);
                found = guard.AlreadyExisted() ? 'A' : guard.Unguarded() ? 'U' : 'H';
                (void)!::write(results[1], &found, 1);
                (void)!::read(done[0], &byte, 1); // holds the guard until both have looked
            }
            ::_exit(0);
        }
    }
    ::close(go[0]);
    ::close(results[1]);
    ::close(done[0]);
    ::close(go[1]);
    std::string found;
    char byte;
    while (found.size() < 2 && ::read(results[0], &byte, 1) == 1)
        found += byte;
    ::close(done[1]);
    ::close(results[0]);
    for (pid_t child : children)
        ::waitpid(child, nullptr, 0);
    std::sort(found.begin(), found.end());
    return found;
}

// One game per user's folders whatever is in the lock's place: the second guard finds the
// first, in one process and in two started at the same moment, and the odd thing stays as
// it was.
TEST(SingleInstance, OneHoldsWhateverIsInTheLocksPlace)
{
    platform::ScopedLogCapture log; // each start beside an odd lock says so
    gvtest::TempDir tmp;
    const fs::path lock = tmp.Path() / "ShapeTestMutex.lock";
    const fs::path someones = tmp.Path() / "someones.txt";
    for (const LockPlaceCase& c : kLockPlaces) {
        SCOPED_TRACE(c.name);
        if (!MakeLockPlace(c.place, lock, someones)) {
            std::printf("(%s cannot be made by this user: not tried)\n", c.name);
            continue;
        }
        if ((c.place == LockPlace::ReadOnly || c.place == LockPlace::Unreadable) && ::geteuid() != 0) {
            // This user's own lock file that it may not open is a lock that cannot be made.
            SingleInstance first("ShapeTestMutex", tmp.Path());
            EXPECT_TRUE(first.Unguarded());
            EXPECT_NE(first.WhyUnguarded().find("cannot be made: it cannot be opened (Permission denied)"),
                      std::string::npos) << first.WhyUnguarded();
            continue;
        }
        {
            SingleInstance first("ShapeTestMutex", tmp.Path());
            SingleInstance second("ShapeTestMutex", tmp.Path());
            EXPECT_FALSE(first.AlreadyExisted());
            EXPECT_FALSE(first.Unguarded()) << first.WhyUnguarded();
            EXPECT_TRUE(second.AlreadyExisted());
            EXPECT_EQ(second.HolderProcess(), long(::getpid()));
            EXPECT_TRUE(second.Notify(0, 7));
            uint32_t w = 1, l = 0;
            EXPECT_TRUE(first.Poll(&w, &l));
            EXPECT_EQ(w, 0u);
            EXPECT_EQ(l, 7u);
        }
        if (c.place == LockPlace::Fifo || c.place == LockPlace::Folder || c.place == LockPlace::LinkToNothing) {
            EXPECT_NE(log.Text().find("The single-instance lock " + lock.string() + " is not used: it is a"),
                      std::string::npos) << log.Text();
        }
        for (int pair = 0; pair < 20; ++pair)
            ASSERT_EQ(StartTwoAtOnce("ShapeTestMutex", tmp.Path()), "AH") << "pair " << pair;
        ExpectLockPlaceKept(c.place, lock, someones);
    }
}

// A process that holds the socket's name without answering (or another user's, as root): the
// lock file alone guards; with no lock file to be had either, nothing guards and the reason
// names the lock's path, what is there and who holds the socket.
TEST(SingleInstance, WithoutAnyGuardItSaysWhy)
{
    platform::ScopedLogCapture log;
    gvtest::TempDir tmp;
    const fs::path lock = tmp.Path() / "SquatTestMutex.lock";
    std::string name;
    {
        SingleInstance probe("SquatTestMutex", tmp.Path());
        name = probe.SocketName().substr(1);
    }
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path + 1, name.data(), name.size());
    const socklen_t size = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + name.size());

    struct Squatter {
        const char* holds;
        std::function<pid_t()> start; // a process of its own, or -1 for this one's socket
    };
    int squat = -1;
    const auto silent = [&]() -> pid_t {
        squat = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        EXPECT_EQ(::bind(squat, reinterpret_cast<sockaddr*>(&addr), size), 0) << std::strerror(errno);
        return -1;
    };
    int ready[2] = {-1, -1};
    const auto otherUser = [&]() -> pid_t {
        EXPECT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        if (child == 0) {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            const bool ok = ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0 &&
                            ::bind(fd, reinterpret_cast<sockaddr*>(&addr), size) == 0 && ::listen(fd, 4) == 0;
            const char byte = ok ? 'y' : 'n';
            (void)!::write(ready[1], &byte, 1);
            ::pause();
            ::_exit(0);
        }
        char byte = 'n';
        EXPECT_EQ(::read(ready[0], &byte, 1), 1);
        EXPECT_EQ(byte, 'y');
        return child;
    };
    std::vector<Squatter> squatters = {{"is held by a process that does not answer", silent}};
    if (::getuid() == 0)
        squatters.push_back({"is held by another user's process (uid 65534)", otherUser});
    else
        std::printf("(another user's socket needs root: not tried)\n");

    for (const Squatter& s : squatters) {
        SCOPED_TRACE(s.holds);
        std::error_code ec;
        fs::remove_all(lock, ec);
        const pid_t child = s.start();
        {
            // The lock file alone: one holds, the other finds it; neither talks to the squatter.
            SingleInstance first("SquatTestMutex", tmp.Path());
            SingleInstance second("SquatTestMutex", tmp.Path());
            EXPECT_FALSE(first.Unguarded()) << first.WhyUnguarded();
            EXPECT_TRUE(second.AlreadyExisted());
            EXPECT_EQ(second.HolderProcess(), long(::getpid()));
            EXPECT_FALSE(second.Notify(0, 0));
        }
        fs::remove(lock);
        ASSERT_EQ(::mkfifo(lock.c_str(), 0600), 0);
        {
            SingleInstance alone("SquatTestMutex", tmp.Path());
            EXPECT_FALSE(alone.AlreadyExisted());
            EXPECT_TRUE(alone.Unguarded());
            const std::string why = alone.WhyUnguarded();
            EXPECT_NE(why.find("the single-instance lock " + lock.string() + " cannot be used (it is a FIFO)"),
                      std::string::npos) << why;
            EXPECT_NE(why.find("its socket @" + name + " " + s.holds), std::string::npos) << why;
            EXPECT_EQ(why.find('\n'), std::string::npos) << why;
        }
        if (child > 0) {
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
        }
        if (squat >= 0)
            ::close(squat), squat = -1;
    }
}
