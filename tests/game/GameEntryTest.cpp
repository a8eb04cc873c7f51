// The program entry: switches, language and the checks before the game starts.
#include "game/GameMain.h"
#include "game/GameApp.h"
#include "tests/game/GameFixture.h"
#include "scenes/Scenes.h"
#include "game/GameStates.h"
#include "game/ui/Menu.h"

#include "files/FileIndex.h"
#include "localisation/LocTable.h"
#include "localisation/LocTools.h"
#include "localisation/LocWorkbook.h"
#include "platform/Log.h"
#include "platform/SingleInstance.h"
#include "platform/window/HeadlessWindowBackend.h"
#include "platform/window/WindowSystem.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <string>
#include <vector>

using namespace gvtest;
namespace fs = std::filesystem;

namespace {

TEST(GameEntryTest, GroupToolsMakegroupBeatsPackscr)
{
    EXPECT_EQ(FindEntryTool("-makegroup -packscr"), TEntryTool::MakeGroup);
    EXPECT_EQ(FindEntryTool("-packscr -makegroup"), TEntryTool::MakeGroup);
    EXPECT_EQ(FindEntryTool("x-packscrx"), TEntryTool::PackScreens);
    EXPECT_EQ(FindEntryTool("-screen5 -editor"), TEntryTool::None);
    EXPECT_EQ(FindEntryTool("-MAKEGROUP"), TEntryTool::None); // case counts
}

TEST(GameEntryTest, StartScreenNumber)
{
    struct Case {
        const char* line;
        int screen;
    };
    for (const Case& c : {Case{"", 0}, Case{"-editor", 0}, Case{"-screen", 0}, Case{"-screen abc", 0},
                          Case{"-screen12", 12}, Case{"-screen 7 -editor", 7}, Case{"-screen\t 9x", 9},
                          Case{"-screen-3", -3}, Case{"-screen+4", 4}, Case{"my-screens5", 0},
                          Case{"my-screen5s", 5}, Case{"-screen99999999999", 0}}) {
        EXPECT_EQ(ParseStartScreen(c.line), c.screen) << c.line;
    }
}

TEST(GameEntryTest, StartScreenNumberToState)
{
    EXPECT_EQ(StartScreenState(0), STATE_NONE);
    EXPECT_EQ(StartScreenState(1), STATE_SCREEN_01);
    EXPECT_EQ(StartScreenState(7), STATE_SCREEN_07);
    EXPECT_EQ(StartScreenState(40), STATE_SCREEN_40);
    EXPECT_EQ(StartScreenState(39), STATE_NONE); // no scene 39
    EXPECT_EQ(StartScreenState(-2), STATE_NONE);
}

TEST(GameEntryTest, ProgramOptionsApartFromTheGameSwitches)
{
    using Action = TProgramOptions::Action;
    struct Case {
        std::vector<const char*> args;
        Action action;
        const char* commandLine;
    };
    for (const Case& c : {
             Case{{}, Action::Run, ""},
             Case{{"-screen3"}, Action::Run, "-screen3"},
             Case{{"-editor", "--data", "d", "-screen", "7"}, Action::Run, "-editor -screen 7"},
             Case{{"-demofile=x.dmo", "-play", "-16:9"}, Action::Run, "-demofile=x.dmo -play -16:9"},
             Case{{"--help"}, Action::Help, ""},
             Case{{"-editor", "-h"}, Action::Help, "-editor"}, // "-h" alone is help, not a switch
             Case{{"-hx"}, Action::UsageError, ""}, // no switch of the program's
             Case{{"-screen3", "--version"}, Action::Version, "-screen3"},
             Case{{"--version", "--help"}, Action::Version, ""},
             Case{{"--bogus"}, Action::UsageError, ""},
             Case{{"--help=1"}, Action::UsageError, ""},
             Case{{"--data"}, Action::UsageError, ""},
             Case{{"--data="}, Action::UsageError, ""},
             Case{{"--frames", "many"}, Action::UsageError, ""},
             Case{{"--frames", "-1"}, Action::UsageError, ""},
             Case{{"--frames", "99999999999"}, Action::UsageError, ""},
             Case{{"--time-limit", "soon"}, Action::UsageError, ""},
             Case{{"--frames", "1", "--time-limit", "0"}, Action::UsageError, ""}, // no time would be no limit
             Case{{"--until-state", "4x"}, Action::UsageError, ""},
             // "--" ends the options: what follows is a switch or refused.
             Case{{"--", "-screen3", "-editor"}, Action::Run, "-screen3 -editor"},
             Case{{"--", "--help"}, Action::UsageError, ""},
             Case{{"--", "-x"}, Action::UsageError, ""},
             Case{{""}, Action::UsageError, ""},
             Case{{"-editor", "7"}, Action::UsageError, ""}, // a number only after "-screen"
             // Nothing to do: no frames, a shot or a limit without a run to shape.
             Case{{"--frames", "0"}, Action::UsageError, ""},
             Case{{"--screenshot", "a.png"}, Action::UsageError, ""},
             Case{{"--time-limit", "5"}, Action::UsageError, ""},
             Case{{"--until-state", "4"}, Action::UsageError, ""},
             // One content tool at a time; the same one twice is one.
             Case{{"-makegroup", "-packscr"}, Action::UsageError, ""},
             Case{{"-exportini", "-showdup"}, Action::UsageError, ""},
             Case{{"-packscr", "-editor", "-packscr"}, Action::Run, "-packscr -editor -packscr"},
         }) {
        std::vector<const char*> argv = {"gravenmoor"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        const TProgramOptions o = ParseProgramOptions(int(argv.size()), argv.data());
        std::string line;
        for (const char* a : c.args)
            line += std::string(a) + " ";
        EXPECT_EQ(o.action, c.action) << line;
        if (c.action != Action::UsageError)
            EXPECT_EQ(o.commandLine, c.commandLine) << line;
        else
            EXPECT_FALSE(o.error.empty()) << line;
    }
    EXPECT_EQ(ParseStartScreen(ParseProgramOptions(2, std::vector<const char*>{"gravenmoor", "-screen3"}.data()).commandLine), 3);
}

TEST(GameEntryTest, ProgramOptionValues)
{
    const std::vector<const char*> argv = {"gravenmoor", "--data=/d", "--frames", "60", "--until-state=4",
                                           "--time-limit", "2.5", "-screen12"};
    const TProgramOptions o = ParseProgramOptions(int(argv.size()), argv.data());
    EXPECT_EQ(o.action, TProgramOptions::Action::Run);
    EXPECT_EQ(o.dataFolder, "/d");
    EXPECT_EQ(o.frames, 60);
    EXPECT_EQ(o.untilState, 4);
    EXPECT_DOUBLE_EQ(o.timeLimit, 2.5);
    EXPECT_EQ(o.screenshot, "gravenmoor.png"); // frames without a file name
    EXPECT_EQ(o.commandLine, "-screen12");
}

// Every option and every switch the program reads has its line in the help.
TEST(GameEntryTest, UsageNamesEveryOptionAndSwitch)
{
    const std::string usage = ProgramUsage();
    for (const char* name : {"--data", "--frames", "--screenshot", "--until-state", "--time-limit", "--help",
                             "--version", "-screen<N>", "-editor", "-makegroup", "-packscr", "-exportini",
                             "-export", "-import", "-showdup", "-decipher", "-record", "-recnum", "-play",
                             "-playnum", "-demofile", "-changedir", "-4:3", "-16:9", "-16:10", "-screensaver"})
        EXPECT_NE(usage.find(std::string("  ") + name), std::string::npos) << name;
    EXPECT_EQ(ProgramVersion().rfind("gravenmoor ", 0), 0u);
}

// The whole program with these arguments (the program name first).
int RunGameMain(std::vector<std::string> args)
{
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    return GameMain(int(argv.size()), argv.data(), &InstallGameScenes);
}

class GameEntryFolderTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        gLocTable.language = 0;
        gLocTable.editorMode = false;
        FreeFileIndex();
    }
    std::string Base() const { return data.Path().string() + "/"; }
    TempDir data;
};

TEST_F(GameEntryFolderTest, LanguageFromGameIni)
{
    struct Case {
        const char* value;
        const char* commandLine;
        int language;
    };
    // 16 and 17 would pick the section and picture-note columns, so they give 0 too.
    for (const Case& c : {Case{"3", "", 3}, Case{"15", "", 15}, Case{"17", "", 0}, Case{"18", "", 0},
                          Case{"256", "", 0}, Case{"259", "", 3}, Case{"5", "-editor", 0}}) {
        gLocTable.language = 0;
        gLocTable.editorMode = false;
        WriteFile(data / "game.ini", std::string("[Game]\nLanguage=") + c.value + "\n");
        TLocStartupOptions options;
        options.programFolder = Base();
        LocPrepare(c.commandLine, options);
        EXPECT_EQ(int(gLocTable.language), c.language) << c.value << " " << c.commandLine;
        EXPECT_EQ(gLocTable.editorMode, std::string(c.commandLine) == "-editor");
    }
    EXPECT_EQ(gLocTable.sections.size(), 183u);
}

TEST_F(GameEntryFolderTest, ExportiniBeatsExport)
{
    TLocStartupOptions options;
    options.programFolder = Base();
    options.console = [](const std::string&) {};
    // A workbook of one text: -export would write it again, -exportini only reads it.
    TLocEntry hello;
    hello[kLocColKey] = hello[kLocColEnglish] = "Hello";
    hello[kLocColSection] = "screen_01_msg";
    gLocTable.entries = {hello};
    gLocTable.workbookFormat = 3;
    ASSERT_TRUE(ExportWorkbook((data / "loc.xml").string()));
    const std::string workbook = gvtest::ReadFile(data / "loc.xml");
    EXPECT_EQ(LocStartUp("-export -exportini", options), std::optional<int>(0));
    EXPECT_TRUE(std::filesystem::exists(data / "loc.ini"));
    EXPECT_EQ(gvtest::ReadFile(data / "loc.xml"), workbook);
    EXPECT_EQ(LocStartUp("-screen3", options), std::nullopt);
}

TEST_F(GameEntryFolderTest, MissingStartFileIsNamed)
{
    for (const char* name : {"Logo/kestova/layout.xml", "Logo/kestova/animation.xml", "Logo/brenquist/layout.xml",
                             "Logo/brenquist/animation.xml", "screen/Intro1/layout.xml",
                             "screen/Intro1/animation.xml"})
        WriteFile(data / name, "<x/>");
    BuildFileIndex(Base());
    EXPECT_EQ(FindMissingStartFile(), "screen\\mainmenu\\layout.xml");
    WriteFile(data / "Screen/MainMenu/Layout.xml", "<x/>"); // letter case is free
    BuildFileIndex(Base());
    EXPECT_EQ(FindMissingStartFile(), "");
}

// A start problem as the headless back end says it: the program's line on stderr, once, and
// no box (that back end's box is a log line, which said the message a second time). Its text.
std::string StartProblemSaidOnce(platform::HeadlessWindowBackend& headless, const std::vector<std::string>& args)
{
    const size_t before = headless.MessageBoxes().size();
    testing::internal::CaptureStderr();
    EXPECT_EQ(RunGameMain(args), 1);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(headless.MessageBoxes().size(), before);
    const size_t at = err.rfind("gravenmoor: ");
    if (at == std::string::npos || err.back() != '\n') {
        ADD_FAILURE() << "no line of the program's: " << err;
        return err;
    }
    const std::string text = err.substr(at + 12, err.size() - at - 13);
    EXPECT_EQ(err.find(text), at + 12) << "said twice: " << err;
    return text;
}

// The whole program without data: a clear message that names the missing file, a clean end.
TEST_F(GameEntryFolderTest, ProgramWithoutDataShowsAMessageAndEnds)
{
    platform::ScopedWindowSystem ws{platform::Backend::Headless};
    auto& headless = static_cast<platform::HeadlessWindowBackend&>(ws->GetBackend());
    struct Case {
        std::string folder;
        const char* named;
    };
    WriteFile(data / "Logo/kestova/layout.xml", "<x/>");
    // Named as a path of this system, with '/'.
    for (const Case& c : {Case{(data / "none").string(), "\"Logo/kestova/layout.xml\""},
                          Case{data.Path().string(), "\"Logo/kestova/animation.xml\""}}) {
        const std::string said = StartProblemSaidOnce(headless, {"gravenmoor", "--data", c.folder});
        EXPECT_NE(said.find(c.named), std::string::npos) << said;
    }
}

// Without --data an installed program reads <prefix>/share/gravenmoor; elsewhere its own folder.
TEST_F(GameEntryFolderTest, DefaultDataFolderFollowsTheInstallLayout)
{
    std::filesystem::create_directories(data / "bin");
    EXPECT_EQ(DefaultDataFolder(data / "bin"), data / "bin");
    std::filesystem::create_directories(data / "share/gravenmoor");
    EXPECT_EQ(DefaultDataFolder(data / "bin"), data / "share/gravenmoor");
    EXPECT_EQ(DefaultDataFolder(data / "opt/bin"), data / "opt/bin"); // another prefix without the data
}

// The group tools run from the working directory, which takes their output; each failure
// ends the program with code 1 and leaves no archive or temporary file behind.
TEST_F(GameEntryFolderTest, GroupToolsEndWithAnErrorCodeWhenTheyFail)
{
    WriteFile(data / "screen" / "photo.jpg", "jpeg bytes");
    TempDir out;
    // An earlier test may have left the process in a folder that is gone.
    struct WorkingDirectory {
        std::error_code ec;
        fs::path previous = fs::current_path(ec);
        ~WorkingDirectory() { fs::current_path(ec ? ScratchRoot() : previous, ec); }
    } restore;
    fs::current_path(out.Path());
    auto run = [&](const char* tool) {
        testing::internal::CaptureStdout();
        const int code = RunGameMain({"gravenmoor", "--data", data.Path().string(), tool});
        testing::internal::GetCapturedStdout();
        return code;
    };
    EXPECT_EQ(run("-makegroup"), 1); // no group list
    WriteFile(data / "group.cfg", "screen\\*.* r\n");
    {
        ScopedReadOnlyFolder readOnly(out.Path());
        EXPECT_EQ(run("-makegroup"), 1);
        EXPECT_EQ(run("-packscr"), 1);
    }
    EXPECT_EQ(ListFolder(out.Path()), std::vector<std::string>{});
    {
        ScopedFullDisk full;
        EXPECT_EQ(run("-makegroup"), 1);
        EXPECT_EQ(run("-packscr"), 1);
    }
    EXPECT_FALSE(fs::exists(out / "newgrp.grp"));
    EXPECT_EQ(run("-makegroup"), 0);
    EXPECT_EQ(run("-packscr"), 0);
    EXPECT_EQ(ReadFile(out / "SCREEN_PACKED" / "PHOTO.JPG"), "jpeg bytes");
}

// A start file that is there but does not parse ends the start the same way, naming it:
// the game would otherwise show a black screen with only the cursor.
TEST_F(GameEntryFolderTest, ProgramWithAnUnreadableStartFileShowsAMessageAndEnds)
{
    platform::ScopedWindowSystem ws{platform::Backend::Headless};
    auto& headless = static_cast<platform::HeadlessWindowBackend&>(ws->GetBackend());
    for (const char* name : {"Logo/kestova/layout.xml", "Logo/kestova/animation.xml", "Logo/brenquist/layout.xml",
                             "Logo/brenquist/animation.xml", "screen/Intro1/layout.xml", "screen/Intro1/animation.xml"})
        WriteFile(data / name, "<x/>");
    std::string noise(4096, '\0');
    uint32_t seed = 12345;
    for (char& c : noise) {
        seed = seed * 1103515245u + 12345u;
        c = char(seed >> 24);
    }
    for (const std::string& layout : {noise, std::string("<WidgetLayout>"), std::string("  ")}) {
        WriteFile(data / "screen/mainmenu/layout.xml", layout);
        const std::string text = StartProblemSaidOnce(headless, {"gravenmoor", "--data", data.Path().string()});
        EXPECT_NE(text.find("\"screen/mainmenu/layout.xml\" in"), std::string::npos) << text;
        EXPECT_NE(text.find("cannot be read"), std::string::npos) << text;
    }
}

// Two games on one user's folders would write the same saves: a start that can take neither
// guard (a FIFO in the lock's place, or a read-only saves folder where no lock can be made,
// and the socket's name held by a process that does not answer) is refused in one line naming
// the lock, why, the saves' folder, what to do and the settings that move it, before it opens
// a window.
TEST_F(GameEntryFolderTest, AStartWithoutAnyInstanceGuardIsRefusedNamingTheLock)
{
    for (const char* f : {"Logo/kestova", "Logo/brenquist", "screen/Intro1", "Logo/Publisher"}) {
        WriteFile(data / f / "layout.xml", gvtest::LayoutXml());
        WriteFile(data / f / "animation.xml", gvtest::AnimationXml(3000));
    }
    WriteFile(data / "screen/mainmenu/layout.xml", gvtest::LayoutXml());
    const char* before = std::getenv("GV_USER_DATA_DIR");
    const std::string kept = before ? before : "";
    enum class Blocked { FifoAndSquatter, ReadOnlyFolder };
    for (const Blocked blocked : {Blocked::FifoAndSquatter, Blocked::ReadOnlyFolder}) {
        SCOPED_TRACE(blocked == Blocked::FifoAndSquatter ? "a FIFO for the lock, the socket held"
                                                         : "a read-only folder, the socket held");
        TempDir runtime;
        ::setenv("GV_USER_DATA_DIR", runtime.Path().c_str(), 1);
        const std::string saves = (runtime.Path() / "Brenquist" / "Gravenmoor - Velmorath CE").string() + "/";
        std::string name, lock;
        {
            platform::SingleInstance probe(std::string(GameApp::kProductName) + "Mutex", saves);
            name = probe.SocketName().substr(1);
            lock = probe.LockPath();
        }
        fs::remove(lock);
        int squat = -1;
        {
            if (blocked == Blocked::FifoAndSquatter) {
                ASSERT_EQ(::mkfifo(lock.c_str(), 0600), 0);
            }
            sockaddr_un addr{};
            addr.sun_family = AF_UNIX;
            std::memcpy(addr.sun_path + 1, name.data(), name.size());
            squat = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            ASSERT_EQ(::bind(squat, reinterpret_cast<sockaddr*>(&addr),
                             socklen_t(offsetof(sockaddr_un, sun_path) + 1 + name.size())),
                      0);
        }

        int err[2];
        ASSERT_EQ(::pipe(err), 0);
        const pid_t child = ::fork();
        if (child == 0) {
            ::dup2(err[1], 2);
            platform::SetLogSink(nullptr);
            Fw::SetExitHandler([](int code) {
                std::fflush(stderr);
                ::_exit(code);
            });
            std::optional<ScopedReadOnlyFolder> readOnly;
            if (blocked == Blocked::ReadOnlyFolder)
                readOnly.emplace(saves);
            const int code = RunGameMain({"gravenmoor", "--data", data.Path().string(), "--frames", "1",
                                          "--screenshot", (runtime.Path() / "shot.png").string()});
            std::fflush(stderr);
            ::_exit(code == 1 ? 99 : code);
        }
        ::close(err[1]);
        std::string said;
        char buffer[4096];
        for (ssize_t got; (got = ::read(err[0], buffer, sizeof buffer)) > 0;)
            said.append(buffer, size_t(got));
        ::close(err[0]);
        int status = 0;
        ::waitpid(child, &status, 0);
        if (squat >= 0)
            ::close(squat);

        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 1) << said;
        const std::string why =
            blocked == Blocked::FifoAndSquatter
                ? "the single-instance lock " + lock + " cannot be used (it is a FIFO) and its socket @" + name +
                      " is held by a process that does not answer, so whether the game already runs on that folder "
                      "cannot be told"
                : "the single-instance lock " + lock + " cannot be made (it cannot be opened (Permission denied)) "
                      "and its socket @" + name + " is held by a process that does not answer, so whether the game "
                      "already runs on that folder cannot be told";
        const std::string line = "gravenmoor: The game does not start: " + why + ". The guard is kept with the saves in " +
                                 saves + " (from GV_USER_DATA_DIR): make that folder writable and move aside what "
                                 "stands in the lock's place, or name another folder for them with GV_USER_DATA_DIR "
                                 "or XDG_DATA_HOME.\n";
        EXPECT_NE(said.find(line), std::string::npos) << said;
        EXPECT_FALSE(fs::exists(runtime.Path() / "shot.png"));
    }
    if (before)
        ::setenv("GV_USER_DATA_DIR", kept.c_str(), 1);
    else
        ::unsetenv("GV_USER_DATA_DIR");
}

// A user whose saves folder is read-only (0555, no lock file left there by an earlier run):
// nothing of any game can be written there, so the socket alone keeps one game per saves
// folder, said in one line, and the game reaches its main menu; a second start of the user
// hands over to it. Run as a user without root's right to override permissions.
TEST_F(GameEntryFolderTest, AUserWhoseSavesFolderIsReadOnlyReachesTheMainMenu)
{
    namespace fs = std::filesystem;
    for (const char* f : {"Logo/kestova", "Logo/brenquist", "screen/Intro1", "Logo/Publisher"}) {
        WriteFile(data / f / "layout.xml", gvtest::LayoutXml());
        WriteFile(data / f / "animation.xml", gvtest::AnimationXml(3));
    }
    WriteFile(data / "screen/mainmenu/layout.xml", gvtest::LayoutXml());
    const uid_t user = ::geteuid() == 0 ? 12345 : ::geteuid();
    TempDir home;
    const fs::path saves = home / "Brenquist" / "Gravenmoor - Velmorath CE";
    fs::create_directories(saves);
    const fs::perms open = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                           fs::perms::others_read | fs::perms::others_exec;
    for (const fs::path& p : {data.Path(), home.Path()})
        fs::permissions(p, open);
    for (fs::recursive_directory_iterator it(data.Path()), end; it != end; ++it)
        fs::permissions(it->path(), it->is_directory() ? open : fs::perms::owner_read | fs::perms::owner_write |
                                                                    fs::perms::group_read | fs::perms::others_read);
    for (const fs::path& p : {home.Path(), home / "Brenquist", saves})
        ASSERT_EQ(::chown(p.c_str(), user, user), 0);
    ASSERT_EQ(::chmod(saves.c_str(), 0555), 0);
    const std::string lock = (saves / "Gravenmoor_VelmorathMutex.lock").string();

    const std::string said = gvtest::RunAsUser(user, [&] {
        for (const char* var : {"GV_USER_DATA_DIR", "GV_CONFIG_DIR", "GV_DOCUMENTS_DIR"})
            ::setenv(var, home.Path().c_str(), 1);
        ::setenv("GV_BACKEND", "headless", 1);
        platform::ScopedLogCapture log;
        const int code = RunGameMain({"gravenmoor", "--data", data.Path().string(), "--frames", "5", "--until-state",
                                      "4", "--time-limit", "120", "--screenshot", (home / "menu.png").string()});
        return "code " + std::to_string(code) + "\n" + log.Text();
    });
    ASSERT_EQ(said.rfind("code 0\n", 0), 0u) << said;
    EXPECT_TRUE(fs::is_regular_file(home / "menu.png")) << said;
    const std::string line = "The single-instance lock " + lock + " cannot be made: it cannot be opened (Permission "
                             "denied); the socket alone guards against a second instance, as nothing can be written "
                             "in that folder\n";
    const size_t at = said.find(line);
    EXPECT_NE(at, std::string::npos) << said;
    EXPECT_EQ(said.find(line, at + 1), std::string::npos) << "said once: " << said;
    EXPECT_EQ(said.find("does not start"), std::string::npos) << said;
    EXPECT_FALSE(fs::exists(fs::symlink_status(lock)));
    ::chmod(saves.c_str(), 0755);
}

} // namespace
