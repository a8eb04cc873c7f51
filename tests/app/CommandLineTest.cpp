/*
 * Checks in two stages how command line text becomes application state. A recorder that overrides
 * the parameter handler shows the name and value pairs the parser hands over; the plain test
 * application then shows what its own handler makes of them: flags, a demo file name, or a fatal
 * error. The data folder is process-wide, so a test that sets it sets it again once parsing is
 * done. The last tests also check which numbered demo files are deleted to make room for a new
 * one.
 */
#include "TestApp.h"

#include "base/Utils.h"
#include "platform/Log.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using gvtest::ExitCalled;
using gvtest::TestApp;

// Keeps the parameters the grammar hands over.
class ParamRecorder : public TestApp {
public:
    // Replaces the application's own handler, so invented names such as -x reach the list instead
    // of ending in the fatal error for unknown switches.
    void HandleCommandLineParam(const std::string& name, const std::string& value) override
    {
        params.push_back(name + "|" + value);
    }
    std::vector<std::string> params;
};

struct GrammarCase {
    const char* text;
    std::vector<std::string> params;
};

class CommandLineGrammar : public ::testing::TestWithParam<GrammarCase> {};

TEST_P(CommandLineGrammar, SplitsNamesAndValues)
{
    ParamRecorder app;
    app.ParseCommandLineText(GetParam().text);
    EXPECT_EQ(app.params, GetParam().params);
}

// A quote may open before the name or inside the value; it keeps blanks in the text and is itself
// dropped. Backslashes are ordinary characters, so C:\My Games arrives unchanged.
INSTANTIATE_TEST_SUITE_P(
    Texts, CommandLineGrammar,
    ::testing::Values(GrammarCase{"-demofile=\"a b\"", {"-demofile|a b"}},
                      GrammarCase{"-record -playnum=2", {"-record|", "-playnum|2"}},
                      GrammarCase{"\"-changedir=C:\\My Games\" -play", {"-changedir|C:\\My Games", "-play|"}},
                      GrammarCase{"-a==b=c", {"-a|bc"}},         // a further "=" is dropped
                      GrammarCase{"  -x   -y  ", {"-x|", "-y|"}}, // runs of blanks
                      GrammarCase{"=orphan", {}},                 // no name: nothing handed over
                      GrammarCase{"-q=\"", {"-q|"}}));            // quote left open at the end

TEST(CommandLine, OnlyTheQuotedProgramNameParsesNothingButCountsAsParsed)
{
    struct Case {
        const char* line;
        std::vector<std::string> params;
    };
    // The program name is skipped up to its closing quote, or to the first blank when unquoted.
    // Without a closing quote the name swallows the rest, so the last line yields no -play.
    const Case cases[] = {{"\"C:\\Program Files\\game.exe\"", {}},
                          {"\"C:\\Program Files\\game.exe\" -play", {"-play|"}},
                          {"game.exe -record", {"-record|"}},
                          {"\"unterminated -play", {}}};
    for (const Case& c : cases) {
        ParamRecorder app;
        // Cleared by hand, so the check below shows that ParseCommandLine sets it, even for a line
        // without parameters.
        app.commandLineParsed = false;
        Fw::SetProcessCommandLine(c.line);
        app.ParseCommandLine();
        EXPECT_TRUE(app.commandLineParsed) << c.line;
        EXPECT_EQ(app.params, c.params) << c.line;
    }
}

TEST(CommandLine, AcceptedSwitchesSetTheirFlags)
{
    gvtest::ScopedThrowingExit exits;
    TestApp app;
    app.ParseCommandLineText("-screen=12 -editor -crash -4:3 -16:9 -16:10 -screensaver -changedir=/data/game");
    EXPECT_TRUE(app.switch4x3);
    EXPECT_TRUE(app.switch16x9);
    EXPECT_TRUE(app.switch16x10);
    EXPECT_TRUE(app.screenSaverMode);
    EXPECT_EQ(app.startFolder, "/data/game");
    EXPECT_FALSE(app.playingDemo);
}

TEST(CommandLine, AnUnknownSwitchIsAFatalErrorNamingIt)
{
    gvtest::ScopedThrowingExit exits;
    // Names are case sensitive and need their dash: neither -Play nor play is taken for -play.
    for (const char* text : {"-Play", "-bogus=1", "play"}) {
        TestApp app;
        platform::ScopedLogCapture log;
        try {
            app.ParseCommandLineText(text);
            ADD_FAILURE() << text << " was accepted";
        } catch (const ExitCalled& e) {
            EXPECT_EQ(e.code, 0);
        }
        // Without '=' find gives npos and substr keeps the whole text; -bogus=1 is cut to -bogus.
        const std::string name = std::string(text).substr(0, std::string(text).find('='));
        EXPECT_NE(log.Text().find("Invalid command line parameter: " + name), std::string::npos) << log.Text();
        EXPECT_NE(log.Text().find("FATAL ERROR"), std::string::npos);
    }
}

TEST(CommandLine, DemoSwitchesChooseModeAndFile)
{
    gvtest::TempDir data;
    const std::string folder = data.Path().string() + "/";
    Fw::SetAppDataFolder(folder);
    TestApp app;
    app.ParseCommandLineText("-record");
    EXPECT_TRUE(app.recordingDemo);
    app.ParseCommandLineText("-play");
    EXPECT_TRUE(app.playingDemo);
    EXPECT_FALSE(app.recordingDemo);
    app.ParseCommandLineText("-demofile=\"my run.dmo\"");
    EXPECT_EQ(app.demoFileName, folder + "my run.dmo");
    app.ParseCommandLineText("-demofile=/abs/run.dmo");
    EXPECT_EQ(app.demoFileName, "/abs/run.dmo");
    app.ParseCommandLineText("-demofile=C:\\runs\\x.dmo");
    EXPECT_EQ(app.demoFileName, "C:\\runs\\x.dmo");
    Fw::SetAppDataFolder("");
}

struct NumberedCase {
    const char* switchText;
    std::vector<int> existing;
    const char* expectedFile; // relative to the data folder
    std::vector<int> remaining;
    bool recording;
};

class NumberedDemos : public ::testing::TestWithParam<NumberedCase> {};

TEST_P(NumberedDemos, AreFoundAndNamedInTheDataFolder)
{
    const NumberedCase& c = GetParam();
    gvtest::TempDir data;
    const std::string folder = data.Path().string() + "/";
    for (int n : c.existing)
        gvtest::WriteFile(data / ("fwapp" + std::to_string(n) + ".dmo"), "x");
    gvtest::WriteFile(data / "fwappX.dmo", "not numbered");
    gvtest::WriteFile(data / "other3.dmo", "another prefix");
    Fw::SetAppDataFolder(folder);
    TestApp app;
    app.ParseCommandLineText(c.switchText);
    Fw::SetAppDataFolder("");
    EXPECT_EQ(app.demoFileName, folder + c.expectedFile);
    EXPECT_EQ(app.recordingDemo, c.recording);
    EXPECT_EQ(app.playingDemo, !c.recording);
    std::vector<int> remaining;
    // The scan runs while app is alive and so before its destructor can write a recording;
    // -recnum=3 therefore leaves 2 and 3, without the new 4.
    for (int n = 0; n < 20; ++n) {
        if (std::filesystem::exists(data / ("fwapp" + std::to_string(n) + ".dmo")))
            remaining.push_back(n);
    }
    EXPECT_EQ(remaining, c.remaining);
}

// -playnum counts back from the highest number: 7 - 2 + 1 = 6, and 0 acts like 1. -recnum takes
// the highest plus one and deletes the oldest so that the new file fits the limit: with 1, 2, 3
// and a limit of 3, file 1 goes. Without numbered files the highest is 0, which gives fwapp1.dmo.
INSTANTIATE_TEST_SUITE_P(
    Switches, NumberedDemos,
    ::testing::Values(NumberedCase{"-playnum=1", {3, 7}, "fwapp7.dmo", {3, 7}, false},
                      NumberedCase{"-playnum=2", {3, 7}, "fwapp6.dmo", {3, 7}, false}, // computed, not looked up
                      NumberedCase{"-playnum=0", {3, 7}, "fwapp7.dmo", {3, 7}, false},
                      NumberedCase{"-recnum=3", {1, 2, 3}, "fwapp4.dmo", {2, 3}, true},
                      NumberedCase{"-recnum=0", {1, 2, 3, 4}, "fwapp5.dmo", {1, 2, 3, 4}, true}, // keeps 5
                      NumberedCase{"-recnum=0", {1, 2, 3, 4, 5}, "fwapp6.dmo", {2, 3, 4, 5}, true},
                      NumberedCase{"-recnum=2", {}, "fwapp1.dmo", {}, true}));

TEST(CommandLine, FindLatestDemoNumberReadsOnlyPrefixNumberDmoNames)
{
    gvtest::TempDir dir;
    // Two names count, 2 and 10, the latter despite its capitals. The rest lack a number, have a
    // further extension, a sign, or a number too large for an int.
    for (const char* name : {"run2.dmo", "RUN10.DMO", "run.dmo", "run3.dmo.bak", "run-4.dmo", "run99999999999.dmo"})
        gvtest::WriteFile(dir / name, "x");
    const std::string prefix = (dir / "run").string();
    EXPECT_EQ(Fw::AppBase::FindLatestDemoNumber(prefix, 100, true), 10);
    EXPECT_TRUE(std::filesystem::exists(dir / "run2.dmo")) << "fewer files than kept: none deleted";
    // The limit of 2 includes the recording about to be made, so of two files the older goes.
    EXPECT_EQ(Fw::AppBase::FindLatestDemoNumber(prefix, 2, true), 10);
    EXPECT_FALSE(std::filesystem::exists(dir / "run2.dmo"));
    EXPECT_EQ(Fw::AppBase::FindLatestDemoNumber((dir / "none").string(), 1, true), 0);
}

} // namespace
