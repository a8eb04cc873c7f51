#include "platform/Folders.h"
#include "platform/SingleInstance.h"
#include "tests/support/TestSupport.h"

#include <cstdlib>
#include <optional>
#include <string>
#include <sys/stat.h>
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

TEST(Folders, MissingTempFolderWithoutRuntimeFolderFallsBack)
{
    gvtest::TempDir tmp;
    ScopedEnv env;
    env.Set("GV_RUNTIME_DIR", nullptr);
    env.Set("XDG_RUNTIME_DIR", nullptr);
    env.Set("TMPDIR", (tmp.Path() / "missing").c_str());
    fs::path runtime;
    ASSERT_NO_THROW(runtime = RuntimeFolder());
    EXPECT_TRUE(runtime.is_absolute());
    EXPECT_TRUE(fs::is_directory(runtime)) << runtime;
}

TEST(Folders, WithoutRuntimeFolderTheLockIsInAPrivateFolderOfTheUser)
{
    gvtest::TempDir tmp;
    ScopedEnv env;
    env.Set("GV_RUNTIME_DIR", nullptr);
    env.Set("XDG_RUNTIME_DIR", nullptr);
    env.Set("TMPDIR", tmp.Path().c_str());
    const fs::path runtime = RuntimeFolder();
    EXPECT_NE(runtime, tmp.Path()); // never the shared folder itself
    struct stat st {};
    ASSERT_EQ(::lstat(runtime.c_str(), &st), 0) << runtime;
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_uid, ::getuid());
    EXPECT_EQ(st.st_mode & 077, 0u);

    SingleInstance first("FoldersTestMutex");
    SingleInstance second("FoldersTestMutex");
    EXPECT_FALSE(first.AlreadyExisted());
    EXPECT_TRUE(second.AlreadyExisted());
    EXPECT_TRUE(fs::exists(runtime / "FoldersTestMutex.lock"));
}

TEST(Folders, APlantedLinkIsNotTakenAsThePrivateFolder)
{
    gvtest::TempDir tmp;
    gvtest::TempDir other;
    fs::create_directory_symlink(other.Path(), tmp.Path() / ("gravenmoor-" + std::to_string(::getuid())));
    ScopedEnv env;
    env.Set("GV_RUNTIME_DIR", nullptr);
    env.Set("XDG_RUNTIME_DIR", nullptr);
    env.Set("TMPDIR", tmp.Path().c_str());
    const fs::path runtime = RuntimeFolder();
    EXPECT_NE(fs::weakly_canonical(runtime), fs::weakly_canonical(other.Path()));
    EXPECT_FALSE(runtime.string().rfind(tmp.Path().string(), 0) == 0) << runtime;
}

// The lock is a file of the guard's own: a link to a regular file under its name is replaced
// (the file it names stays as it was) and the guard still holds; a link to nothing or a FIFO
// is left as it is and the guard runs without a lock, making nothing where the link points.
TEST(Folders, TheLockReplacesALinkToAFileAndLeavesALinkToNothingOrAFifo)
{
    gvtest::TempDir tmp;
    ScopedEnv env;
    env.Set("GV_RUNTIME_DIR", tmp.Path().c_str());
    const fs::path lock = tmp.Path() / "LinkTestMutex.lock";
    const fs::path someones = tmp.Path() / "someones.txt";
    const fs::path nowhere = tmp.Path() / "nowhere";
    enum Kind { ToFile, ToNothing, Fifo };
    for (Kind kind : {ToFile, ToNothing, Fifo}) {
        SCOPED_TRACE(int(kind));
        fs::remove(lock);
        gvtest::WriteFile(someones, "someone's own");
        if (kind == ToFile)
            fs::create_symlink(someones, lock);
        else if (kind == ToNothing)
            fs::create_symlink(nowhere, lock);
        else
            ASSERT_EQ(::mkfifo(lock.c_str(), 0600), 0);
        {
            SingleInstance first("LinkTestMutex");
            SingleInstance second("LinkTestMutex");
            EXPECT_FALSE(first.AlreadyExisted());
            EXPECT_EQ(second.AlreadyExisted(), kind == ToFile);
        }
        EXPECT_EQ(gvtest::ReadFile(someones), "someone's own");
        EXPECT_FALSE(fs::exists(fs::symlink_status(nowhere)));
        const fs::file_status st = fs::symlink_status(lock);
        EXPECT_EQ(fs::is_regular_file(st), kind == ToFile);
        EXPECT_EQ(fs::is_symlink(st), kind == ToNothing);
        EXPECT_EQ(fs::is_fifo(st), kind == Fifo);
    }
}
