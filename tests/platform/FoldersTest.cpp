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
#include <fcntl.h>
#include <sched.h>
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

// A lock file that cannot be made for its folder takes no file (it cannot be made for a file in
// its way, or it is read-only) leaves the socket alone to guard, said in one line naming the
// lock and why: nothing of any game can be written in that folder, so two games cannot spoil
// each other's saves there. A second start finds the first, nothing is made in the folder, and
// once the folder takes files the lock is taken.
TEST(SingleInstance, WhereNoLockFileCanBeMadeInTheFolderTheSocketAloneGuards)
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
        const std::string line = "The single-instance lock " + lock + " cannot be made: " + c.why +
                                 "; the socket alone guards against a second instance, as nothing can be written in "
                                 "that folder\n";
        const std::string before = log.Text();
        {
            std::optional<gvtest::ScopedReadOnlyFolder> readOnly;
            if (c.readOnly)
                readOnly.emplace(c.saves);
            SingleInstance first("BlockedTestMutex", c.saves);
            EXPECT_FALSE(first.AlreadyExisted());
            EXPECT_FALSE(first.Unguarded()) << first.WhyUnguarded();
            EXPECT_EQ(log.Text(), before + line);
            SingleInstance second("BlockedTestMutex", c.saves.string() + "/");
            EXPECT_TRUE(second.AlreadyExisted());
            EXPECT_EQ(second.HolderProcess(), long(::getpid()));
            EXPECT_TRUE(second.Notify(0, 3));
            uint32_t w = 1, l = 0;
            EXPECT_TRUE(first.Poll(&w, &l));
            EXPECT_EQ(l, 3u);
            EXPECT_FALSE(fs::exists(fs::symlink_status(lock)));
        }
        if (c.readOnly) {
            const std::string said = log.Text();
            SingleInstance later("BlockedTestMutex", c.saves);
            EXPECT_FALSE(later.Unguarded()) << later.WhyUnguarded();
            EXPECT_TRUE(fs::is_regular_file(lock));
            EXPECT_EQ(log.Text(), said) << "nothing to say";
        }
    }
}

// What can be in the lock's place: the lock's own file, or something the guard must not
// use nor change. Each is made fresh in `folder` for `lock`.
// NoLocks and NoLockSupport: a lock file of its own on a filesystem whose lock call fails.
enum class LockPlace {
    Nothing, ReadOnly, Unreadable, AnotherUsers, Fifo, Folder, LinkToFile, LinkToNothing, NoLocks, NoLockSupport
};

struct LockPlaceCase {
    LockPlace place;
    const char* name;
};
const LockPlaceCase kLockPlaces[] = {
    {LockPlace::Nothing, "nothing"},          {LockPlace::ReadOnly, "a read-only file"},
    {LockPlace::Unreadable, "an unreadable file"}, {LockPlace::AnotherUsers, "another user's file"},
    {LockPlace::Fifo, "a FIFO"},              {LockPlace::Folder, "a folder"},
    {LockPlace::LinkToFile, "a link to a file"}, {LockPlace::LinkToNothing, "a link to nothing"},
    {LockPlace::NoLocks, "a filesystem without a lock service"},
    {LockPlace::NoLockSupport, "a filesystem that has no locks"},
};

// The lock call of a filesystem that refuses locks, with the error it answers.
int gRefusedLockError = 0;
int RefusedLockCall(int, int, struct flock*)
{
    errno = gRefusedLockError;
    return -1;
}

class ScopedLockCall {
public:
    explicit ScopedLockCall(int refusal) : m_previous(refusal ? SetLockCall(RefusedLockCall) : nullptr)
    {
        gRefusedLockError = refusal;
    }
    ~ScopedLockCall()
    {
        if (m_previous)
            SetLockCall(m_previous);
    }

private:
    LockCall m_previous;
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
    case LockPlace::NoLocks:
    case LockPlace::NoLockSupport:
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
// it was. Another user's lock file that no game holds is put back in this user's hands; on a
// filesystem that refuses locks the socket guards and the start says so.
TEST(SingleInstance, OneHoldsWhateverIsInTheLocksPlace)
{
    platform::ScopedLogCapture log; // each start beside an odd lock says so
    gvtest::TempDir tmp;
    const fs::path lock = tmp.Path() / "ShapeTestMutex.lock";
    const fs::path someones = tmp.Path() / "someones.txt";
    std::string notTried;
    for (const LockPlaceCase& c : kLockPlaces) {
        SCOPED_TRACE(c.name);
        if (!MakeLockPlace(c.place, lock, someones)) {
            notTried += std::string(notTried.empty() ? "" : ", ") + c.name;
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
        const ScopedLockCall lockCall(c.place == LockPlace::NoLocks         ? ENOLCK
                                      : c.place == LockPlace::NoLockSupport ? EOPNOTSUPP
                                                                            : 0);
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
        if (c.place == LockPlace::NoLocks || c.place == LockPlace::NoLockSupport) {
            EXPECT_NE(log.Text().find("The single-instance lock " + lock.string() +
                                      " is not used: its filesystem refuses locks (" +
                                      std::strerror(gRefusedLockError) +
                                      "); the socket alone guards against a second instance, and it does "
                                      "not see a start in another network namespace (a container, a sandbox)\n"),
                      std::string::npos) << log.Text();
        }
        if (c.place == LockPlace::AnotherUsers) {
            struct stat st {};
            ASSERT_EQ(::lstat(lock.c_str(), &st), 0);
            EXPECT_EQ(st.st_uid, ::geteuid()) << "taken back";
            EXPECT_NE(log.Text().find("The single-instance lock " + lock.string() +
                                      " of uid 65534, held by no game, is replaced by one of this user's\n"),
                      std::string::npos) << log.Text();
        }
        for (int pair = 0; pair < 20; ++pair) {
            if (c.place == LockPlace::AnotherUsers) // both of the pair take it back at once
                MakeLockPlace(c.place, lock, someones);
            ASSERT_EQ(StartTwoAtOnce("ShapeTestMutex", tmp.Path()), "AH") << "pair " << pair;
        }
        ExpectLockPlaceKept(c.place, lock, someones);
        EXPECT_EQ(gvtest::ListFolder(tmp.Path()),
                  (std::vector<std::string>{lock.filename().string(), someones.filename().string()}))
            << "nothing left beside the lock";
    }
    if (!notTried.empty())
        GTEST_SKIP() << "not made by this user, so not tried: " << notTried;
}

namespace {

// A start in a process of its own, as `uid`, in a network namespace of its own when asked
// (where the socket of a start outside it is not seen): 'H' holds a guard, 'A' another
// instance held one, 'U' unguarded, 'N' no namespace could be made. It holds its guard until
// the object dies.
class StartElsewhere {
public:
    StartElsewhere(const char* name, const fs::path& folder, uid_t uid, bool ownNetwork)
    {
        int found[2];
        if (::pipe(found) != 0 || ::pipe(m_release) != 0)
            return;
        m_child = ::fork();
        if (m_child == 0) {
            ::close(found[0]);
            ::close(m_release[1]);
            char result = 'N';
            if ((!ownNetwork || ::unshare(CLONE_NEWNET) == 0) && (uid == 0 || (::setgid(uid) == 0 && ::setuid(uid) == 0))) {
                SingleInstance guard(name, folder);
                result = guard.AlreadyExisted() ? 'A' : guard.Unguarded() ? 'U' : 'H';
                (void)!::write(found[1], &result, 1);
                (void)!::read(m_release[0], &result, 1);
            } else {
                (void)!::write(found[1], &result, 1);
            }
            ::_exit(0);
        }
        ::close(found[1]);
        ::close(m_release[0]);
        if (::read(found[0], &m_found, 1) != 1)
            m_found = '?';
        ::close(found[0]);
    }
    ~StartElsewhere()
    {
        ::close(m_release[1]);
        if (m_child > 0)
            ::waitpid(m_child, nullptr, 0);
    }
    char Found() const { return m_found; }

private:
    pid_t m_child = -1;
    int m_release[2] = {-1, -1};
    char m_found = '?';
};

// A game of `uid` holding the lock on `file`, as a live start of that user does.
class LockHolder {
public:
    LockHolder(const fs::path& file, uid_t uid)
    {
        int ready[2];
        if (::pipe(ready) != 0)
            return;
        m_child = ::fork();
        if (m_child == 0) {
            ::close(ready[0]);
            const int fd = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
            struct flock fl = {};
            fl.l_type = F_WRLCK;
            fl.l_whence = SEEK_SET;
            const char byte = fd >= 0 && ::fcntl(fd, F_OFD_SETLK, &fl) == 0 && (uid == 0 || ::setuid(uid) == 0) ? 'y' : 'n';
            (void)!::write(ready[1], &byte, 1);
            ::pause();
            ::_exit(0);
        }
        ::close(ready[1]);
        char byte = 'n';
        m_ready = ::read(ready[0], &byte, 1) == 1 && byte == 'y';
        ::close(ready[0]);
    }
    ~LockHolder()
    {
        if (m_child > 0) {
            ::kill(m_child, SIGKILL);
            ::waitpid(m_child, nullptr, 0);
        }
    }
    bool Ready() const { return m_ready; }

private:
    pid_t m_child = -1;
    bool m_ready = false;
};

} // namespace

// A lock file of another user in the saves folder of the starting user (left by a start as
// root with the user's HOME, or by another user's game in root's folder): with no game holding
// it, the start puts a lock file of its own in its place and holds it, so a second start is
// refused even in another network namespace, where the first one's socket is not seen; with
// a game of the other user holding it, the start is refused as a second instance and the file
// is left as it was. A file the starting user may not open (root's, mode 600) is asked about
// in the system's table of locks.
TEST(SingleInstance, AnotherUsersLockFileIsTakenBackUnlessAGameHoldsIt)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "files of other users need root to make";
    constexpr uid_t kUser = 12345; // a user of no account on any machine
    gvtest::TempDir tmp;
    const fs::path folder = tmp.Path() / "saves";
    const fs::path lock = folder / "OwnerTestMutex.lock";
    const struct {
        const char* what;
        uid_t fileOwner;
        uid_t startAs; // and the folder's owner
        bool held;
    } cases[] = {
        {"root's file in the user's folder, no game", 0, kUser, false},
        {"root's file in the user's folder held by root's game", 0, kUser, true},
        {"another user's file in root's folder, no game", kNobody, 0, false},
        {"another user's file in root's folder held by that user's game", kNobody, 0, true},
    };
    bool noNamespace = false;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(folder);
        fs::create_directories(folder);
        ASSERT_EQ(::chown(folder.c_str(), c.startAs, c.startAs), 0);
        gvtest::WriteFile(lock, "1\n");
        ASSERT_EQ(::chown(lock.c_str(), c.fileOwner, c.fileOwner), 0);
        ASSERT_EQ(::chmod(lock.c_str(), 0600), 0);
        struct stat left {};
        ASSERT_EQ(::stat(lock.c_str(), &left), 0);
        std::optional<LockHolder> holder;
        if (c.held) {
            holder.emplace(lock, c.fileOwner);
            ASSERT_TRUE(holder->Ready());
        }
        StartElsewhere first("OwnerTestMutex", folder, c.startAs, false);
        struct stat now {};
        ASSERT_EQ(::lstat(lock.c_str(), &now), 0);
        if (c.held) {
            EXPECT_EQ(first.Found(), 'A') << "a second instance";
            EXPECT_EQ(now.st_ino, left.st_ino);
            EXPECT_EQ(now.st_uid, c.fileOwner);
            EXPECT_EQ(gvtest::ReadFile(lock), "1\n");
            EXPECT_EQ(gvtest::ListFolder(folder), std::vector<std::string>{"OwnerTestMutex.lock"});
            continue;
        }
        EXPECT_EQ(first.Found(), 'H');
        EXPECT_EQ(now.st_uid, c.startAs) << "taken back";
        EXPECT_TRUE(S_ISREG(now.st_mode));
        EXPECT_EQ(gvtest::ListFolder(folder), std::vector<std::string>{"OwnerTestMutex.lock"});
        StartElsewhere sameNetwork("OwnerTestMutex", folder, c.startAs, false);
        EXPECT_EQ(sameNetwork.Found(), 'A');
        StartElsewhere otherNetwork("OwnerTestMutex", folder, c.startAs, true);
        if (otherNetwork.Found() == 'N')
            noNamespace = true;
        else
            EXPECT_EQ(otherNetwork.Found(), 'A') << "a start in another network namespace";
    }
    if (noNamespace)
        GTEST_SKIP() << "no network namespace can be made here: a start in another one was not tried";
}

namespace {

// The other start of the race below: told to go by the first start's hook, it reports what it
// found through `found` and holds its guard until `release` closes.
int gRaceGo = -1;
int gRaceFound = -1;
char gRaceOther = '?';
void RunTheOtherStart()
{
    const char go = 'g';
    (void)!::write(gRaceGo, &go, 1);
    if (::read(gRaceFound, &gRaceOther, 1) != 1)
        gRaceOther = '?';
}

} // namespace

// Root's idle lock file in the user's folder, two starts of the user at once, in two network
// namespaces (neither sees the other's socket): the late one looked at root's file first, and
// before its second look the early one has put its own lock file in its place. The late one
// looks again and finds the early one's lock held: one game.
TEST(SingleInstance, AStartThatFindsTheLockTakenBackBetweenItsLooksLooksAgain)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "files of other users need root to make";
    constexpr uid_t kUser = 12345;
    gvtest::TempDir tmp;
    const fs::path folder = tmp.Path() / "saves";
    const fs::path lock = folder / "RaceTestMutex.lock";
    fs::create_directories(folder);
    ASSERT_EQ(::chown(folder.c_str(), kUser, kUser), 0);
    gvtest::WriteFile(lock, "1\n");
    ASSERT_EQ(::chmod(lock.c_str(), 0600), 0);

    int go[2], found[2], release[2];
    ASSERT_EQ(::pipe(go), 0);
    ASSERT_EQ(::pipe(found), 0);
    ASSERT_EQ(::pipe(release), 0);
    const pid_t early = ::fork();
    if (early == 0) {
        ::close(go[1]);
        ::close(found[0]);
        ::close(release[1]);
        char result = 'N';
        if (::unshare(CLONE_NEWNET) == 0 && ::setgid(kUser) == 0 && ::setuid(kUser) == 0) {
            char byte;
            (void)!::read(go[0], &byte, 1);
            SingleInstance guard("RaceTestMutex", folder);
            result = guard.AlreadyExisted() ? 'A' : guard.Unguarded() ? 'U' : 'H';
            (void)!::write(found[1], &result, 1);
            (void)!::read(release[0], &byte, 1);
        } else {
            (void)!::write(found[1], &result, 1);
        }
        ::_exit(0);
    }
    ::close(go[0]);
    ::close(found[1]);
    ::close(release[0]);
    gRaceGo = go[1];
    gRaceFound = found[0];
    const std::string both = gvtest::RunAsUser(kUser, [&folder] {
        SetBetweenLooksHook(RunTheOtherStart);
        SingleInstance guard("RaceTestMutex", folder);
        SetBetweenLooksHook(nullptr);
        return std::string{gRaceOther, guard.AlreadyExisted() ? 'A' : guard.Unguarded() ? 'U' : 'H'};
    });
    ::close(release[1]);
    ::close(go[1]);
    ::close(found[0]);
    ::waitpid(early, nullptr, 0);
    if (both.size() == 2 && both[0] == 'N')
        GTEST_SKIP() << "no network namespace can be made here";
    EXPECT_EQ(both, "HA") << "the early start, then the late one (H holds, A finds another)";
    struct stat st {};
    ASSERT_EQ(::lstat(lock.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, kUser);
    EXPECT_EQ(gvtest::ListFolder(folder), std::vector<std::string>{"RaceTestMutex.lock"});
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
    if (::getuid() != 0)
        GTEST_SKIP() << "another user's socket needs root: not tried";
}
