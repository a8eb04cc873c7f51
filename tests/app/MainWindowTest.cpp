// Window creation and screen modes: the fit into the work area, preferred and centred
// positions, full screen over the desktop, widening for wide desktops, re-creation, and
// the message boxes with their screen-saver log.
#include "WindowAppFixture.h"

#include "base/Utils.h"
#include "graphics/D3DTester.h"
#include "graphics/DDImage.h"
#include "graphics/DDInterface.h"
#include "platform/Registry.h"
#include "platform/ddraw/DDAdapter.h"
#include "platform/window/WindowCodes.h"

#include "tests/support/TestSupport.h"

#include <filesystem>
#include <cctype>
#include <cstdlib>
#include <fstream>

using namespace platform;
using gvtest::WindowAppFixture;

// The window is placed when it is created, so each case sets the desktop first and then builds a
// new application. For the first case x is (1920 - 1030) / 2 = 445, and y is 38.2% of the 1040 -
// 796 = 244 spare rows, which is 93.
TEST_F(WindowAppFixture, FramedWindowGeometry)
{
    struct Case {
        const char* name;
        WinRect work;
        int preferredX, preferredY;
        int clientW, clientH;
        WinRect window;
    };
    // Frames add 3 pixels on three sides and 25 on top: 1024 x 768 is 1030 x 796 outside.
    const Case cases[] = {
        {"fits, centred with 38.2% above", {0, 0, 1920, 1040}, -1, -1, 1024, 768, {445, 93, 1475, 889}},
        {"work area 1024 x 740: largest 4:3 client", {0, 0, 1024, 740}, -1, -1, 949, 712, {34, 0, 989, 740}},
        {"work area beside a left taskbar", {60, 0, 1920, 1080}, -1, -1, 1024, 768, {475, 108, 1505, 904}},
        {"preferred position kept", {0, 0, 1920, 1040}, 100, 200, 1024, 768, {100, 200, 1130, 996}},
        {"preferred off the right and bottom edges", {0, 0, 1920, 1040}, 5000, 5000, 1024, 768, {886, 240, 1916, 1036}},
        {"preferred off the left and top edges", {0, 30, 1920, 1040}, -200, 0, 1024, 768, {4, 34, 1034, 830}},
    };
    for (const Case& c : cases) {
        Headless().SetDesktop({0, 0, 1920, 1080}, c.work);
        app = std::make_unique<gvtest::TestApp>();
        app->width = 1024;
        app->height = 768;
        app->windowedSetting = true;
        app->preferredX = c.preferredX;
        app->preferredY = c.preferredY;
        app->CreateMainWindow();
        // In the 740-row work area the frame leaves 740 - 28 = 712 rows for the client, and 712 x
        // 4 / 3 gives 949 columns.
        EXPECT_EQ(app->clientWidth, c.clientW) << c.name;
        EXPECT_EQ(app->clientHeight, c.clientH) << c.name;
        // A preferred position off the screen is pulled back to 4 pixels inside the work area: the
        // right edge becomes 1920 - 4 = 1916 and the left one 1916 - 1030 = 886. The offset counts
        // from the work area, so a top of 30 gives 34.
        EXPECT_EQ(Main()->WindowRect(), c.window) << c.name;
        EXPECT_EQ(Main()->ClientRect(), (WinRect{0, 0, c.clientW, c.clientH})) << c.name;
        EXPECT_TRUE(app->isWindowed);
        EXPECT_EQ(Main()->Style(), 0x82CA0000u);
        // Ends this application before the next is made; assigning a new one directly would
        // construct it while the old one still existed.
        app.reset();
    }
}

TEST_F(WindowAppFixture, FullScreenCoversTheDesktopWithoutAModeChange)
{
    // The work area is shorter than the desktop, so the window rectangle below shows which of the
    // two is covered.
    Headless().SetDesktop({0, 0, 1680, 1050}, {0, 0, 1680, 1010});
    MakeApp(false);
    EXPECT_FALSE(app->isWindowed);
    // The client size stays that of the game, although the window is as large as the desktop.
    EXPECT_EQ(app->clientWidth, 1024);
    EXPECT_EQ(app->clientHeight, 768);
    EXPECT_TRUE(Main()->IsFullScreen());
    EXPECT_EQ(Main()->WindowRect(), (WinRect{0, 0, 1680, 1050}));
    EXPECT_EQ(Main()->ExStyle() & WS_EX_TOPMOST, WS_EX_TOPMOST);
    EXPECT_TRUE(app->active);
    EXPECT_TRUE(app->hasFocus);
}

TEST_F(WindowAppFixture, PlayingADemoAlwaysMakesAFramedWindow)
{
    app = std::make_unique<gvtest::TestApp>();
    // Overrides the full-screen setting on the next line.
    app->playingDemo = true;
    app->windowedSetting = false;
    app->CreateMainWindow();
    EXPECT_TRUE(app->isWindowed);
    EXPECT_FALSE(Main()->IsFullScreen());
}

// Only the width changes. Without a switch the shape of the desktop decides; with one the switch
// does, so -16:9 widens to 1360 even on a 1280 x 1024 desktop and -4:3 keeps 1024 on a wide one.
TEST_F(WindowAppFixture, WideningForWideDesktops)
{
    struct Case {
        const char* name;
        int desktopW, desktopH;
        bool s4x3, s16x9, s16x10;
        int startW, startH;
        int width;
    };
    const Case cases[] = {
        {"1920 x 1080 becomes 1280", 1920, 1080, false, false, false, 1024, 768, 1280},
        {"1366 x 768 near 1360 also becomes 1280", 1366, 768, false, false, false, 1024, 768, 1280},
        {"1680 x 1050 near 1280", 1680, 1050, false, false, false, 1024, 768, 1280},
        {"1280 x 1024 stays", 1280, 1024, false, false, false, 1024, 768, 1024},
        {"1024 x 768 stays", 1024, 768, false, false, false, 1024, 768, 1024},
        {"-16:9", 1280, 1024, false, true, false, 1024, 768, 1360},
        {"-16:10 wins over -16:9", 1280, 1024, false, true, true, 1024, 768, 1280},
        {"-4:3 keeps 4:3", 1920, 1080, true, false, false, 1024, 768, 1024},
        {"only a 1024 x 768 screen widens", 1920, 1080, false, false, false, 800, 600, 800},
    };
    for (const Case& c : cases) {
        // Has to be set before ApplyAspectRatio, which reads the desktop's shape. No window is
        // created in this test.
        Headless().SetDesktop({0, 0, c.desktopW, c.desktopH}, {0, 0, c.desktopW, c.desktopH});
        gvtest::TestApp a;
        a.width = c.startW;
        a.height = c.startH;
        a.switch4x3 = c.s4x3;
        a.switch16x9 = c.s16x9;
        a.switch16x10 = c.s16x10;
        a.ApplyAspectRatio();
        EXPECT_EQ(a.width, c.width) << c.name;
        EXPECT_EQ(a.height, c.startH) << c.name;
    }
}

TEST_F(WindowAppFixture, ModeChangesMakeTheWindowAgainWithItsTimer)
{
    MakeApp(true);
    platform::Window* first = Main();
    app->ChangeScreenMode(true, false, false); // same mode, no force: nothing to make
    EXPECT_EQ(Main(), first);
    app->ReapplyScreenMode();
    EXPECT_NE(Main(), first);
    EXPECT_FALSE(ws->IsWindow(first));
    EXPECT_TRUE(app->isWindowed);
    EXPECT_EQ(ws->ActiveWindow(), Main());
    // Drops what the old and new windows have queued so far, so the timer message found below
    // comes from the new one.
    app->messageQueue.clear();
    // One frame time makes the timer due; Pump then delivers it. A window made again without its
    // timer would leave the queue empty.
    clock.Advance(uint32_t(app->frameTimeMs));
    Pump();
    ASSERT_FALSE(app->messageQueue.empty());
    EXPECT_EQ(app->messageQueue.back().message, WM_TIMER);
    EXPECT_EQ(app->messageQueue.back().hwnd, app->hwnd);

    // A forced full screen turns every later request for windowed mode into full screen.
    app->forcedFullScreen = true;
    app->SetWindowedMode(true);
    EXPECT_FALSE(app->isWindowed);
    app->SetWindowedMode(true);
    EXPECT_FALSE(app->windowedSetting);
}

TEST_F(WindowAppFixture, ReCreationAfterMinimisingRestoresFocusAndSound)
{
    MakeApp(true);
    Main()->Show(SW_MINIMIZE);
    // The application learns that it was minimised from window messages, so they must be handled
    // before its state is checked.
    PumpAndDrain();
    ASSERT_TRUE(app->minimized);
    ASSERT_TRUE(app->IsMuted());
    // The new window opens restored. State carried over from the old one would leave a visible
    // application muted and without focus.
    app->ReapplyScreenMode();
    EXPECT_FALSE(app->minimized);
    EXPECT_FALSE(app->minimizedNow);
    EXPECT_TRUE(app->hasFocus);
    EXPECT_FALSE(app->IsMuted());
}

TEST_F(WindowAppFixture, MessageBoxesShowTheirTextsAndAnswer)
{
    MakeApp(true);
    // With no answer queued the box returns its default button, here the second of Yes and No.
    EXPECT_EQ(app->ShowMessageBox("Question?", "Title", MB_YESNO | MB_DEFBUTTON2), IDNO);
    // A queued answer takes the place of the default for the next box.
    Headless().QueueMessageBoxAnswer(IDYES);
    EXPECT_EQ(app->ShowMessageBoxWide(u"Sure?", u"Title", MB_YESNO), IDYES);
    app->ShowFatalError("Broken \xE9");
    const auto& boxes = Headless().MessageBoxes();
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0].ownerId, Main()->Id());
    EXPECT_EQ(boxes[2].caption, "FATAL ERROR");
    // The single byte E9 is read as Latin-1 and arrives as the two UTF-8 bytes of the same letter.
    EXPECT_EQ(boxes[2].text, "Broken \xC3\xA9");
    EXPECT_EQ(boxes[2].type, MB_OK | MB_ICONERROR);
    // The flag must be down again once the boxes are closed.
    EXPECT_FALSE(app->systemPopupShown);
    // No fatal box once shutting down.
    app->shuttingDown = true;
    app->ShowFatalError("late");
    EXPECT_EQ(Headless().MessageBoxes().size(), 3u);
}

TEST_F(WindowAppFixture, ScreenSaverModeLogsInsteadOfShowingBoxes)
{
    // The log goes to the per-user folder, never into the working folder (the data folder).
    gvtest::TempDir dir, user;
    // The working folder and the application data folder belong to the whole process, so both are
    // remembered and put back for later tests.
    const std::filesystem::path before = std::filesystem::current_path();
    const std::string userBefore = Fw::GetAppDataFolder();
    std::filesystem::current_path(dir.Path());
    MakeApp(false);
    Fw::SetAppDataFolder(user.Path().string());
    app->screenSaverMode = true;
    // Returns 1 without asking, where a box shown with these buttons would have answered No.
    EXPECT_EQ(app->ShowMessageBox("first", "T", MB_YESNO | MB_DEFBUTTON2), 1);
    app->ShowFatalError("second");
    app->ShowMessageBoxWide(u"third", u"T", MB_OK);
    EXPECT_TRUE(Headless().MessageBoxes().empty());
    std::ifstream in(user / "ScrError.txt");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    EXPECT_FALSE(std::filesystem::exists(dir / "ScrError.txt"));
    // Put back before the first ASSERT on the lines, which would leave the test early. The working
    // folder must also be left before its temporary folder is removed.
    Fw::SetAppDataFolder(userBefore);
    std::filesystem::current_path(before);
    // The log may hold lines of earlier tests of this run; ours are the last three.
    ASSERT_GE(lines.size(), 3u);
    // "<text> hh:mm:ss <tick>"
    auto wellFormed = [](const std::string& line) {
        // The text is taken to hold no blank: the first blank ends it and the second ends the
        // time, which is eight characters long, so b must be a + 9.
        const size_t a = line.find(' ');
        const size_t b = line.find(' ', a + 1);
        // The size check demands at least one character after the second blank. Without it an
        // empty tick would pass the digit search at the end.
        if (a == std::string::npos || b != a + 9 || line.size() <= b + 1)
            return false;
        // Counted from the blank, positions 3 and 6 must be colons and the other six digits. The
        // cast is needed because isdigit is undefined for negative char values.
        for (size_t i = a + 1; i < b; ++i)
            if ((i - a) % 3 == 0 ? line[i] != ':' : !std::isdigit(uint8_t(line[i])))
                return false;
        return line.find_first_not_of("0123456789", b + 1) == std::string::npos;
    };
    for (size_t i = lines.size() - 3; i < lines.size(); ++i)
        EXPECT_TRUE(wellFormed(lines[i])) << lines[i];
    EXPECT_EQ(lines[lines.size() - 3].substr(0, 6), "first ");
    EXPECT_EQ(lines.back().substr(0, 6), "third ");
    // The clock has not moved since the last message was logged, so its present tick must be the
    // one written.
    EXPECT_NE(lines.back().find(" " + std::to_string(clock.TickCount())), std::string::npos);
}

TEST_F(WindowAppFixture, EndingTheSessionShutsDownAtOnce)
{
    MakeApp(true);
    ws->OnEndSession();
    // Checked without pumping messages in between: the call itself has to set the flag.
    EXPECT_TRUE(app->shuttingDown);
}

TEST_F(WindowAppFixture, DestroyingTheApplicationDestroysItsWindow)
{
    MakeApp(true);
    platform::Window* w = Main();
    app.reset();
    // The window system outlives the application and can still be asked about the old window.
    EXPECT_FALSE(ws->IsWindow(w));
}

TEST_F(WindowAppFixture, TheDisplayPresentsIntoTheWindowAndMapsTheMouse)
{
    // A work area too small for 1024 x 768: the client is 949 x 712 and the mouse is
    // scaled back onto the 1024 x 768 widget area.
    Headless().SetDesktop({0, 0, 1024, 768}, {0, 0, 1024, 740});
    MakeApp(true);
    ASSERT_NE(app->display, nullptr);
    EXPECT_EQ(app->widgetManager->screenImage, static_cast<Fw::Image*>(app->display->screenImage));
    // Covers the whole widget area, so the coordinates it records are those of the area itself.
    AddWidget("w", 0, 0, 1024, 768);
    // Client point 474, 356 scales to 474 x 1024 / 949 = 511 and 356 x 768 / 712 = 384, fractions
    // dropped.
    Click(MouseButton::Left, {474, 356});
    PumpAndDrain();
    EXPECT_EQ(Events("w:down"), (std::vector<std::string>{"w:down 511,384 1"}));

    const int presented = platform::DDAdapter::Get().PresentCount();
    app->Redraw(nullptr);
    // One Redraw makes exactly one present, even with no rectangle given.
    EXPECT_EQ(platform::DDAdapter::Get().PresentCount(), presented + 1);
    EXPECT_FALSE(Fw::displayLost);
}

TEST_F(WindowAppFixture, NewHardwareTestVerdictErasesTheStoredThreeDChoice)
{
    gvtest::TempDir dir;
    ::setenv("GV_REGISTRY_FILE", (dir / "registry.dat").c_str(), 1);
    // Loads the registry again, so that it comes from the temporary file named just above and not
    // from what was read earlier.
    platform::RegistryReload();
    app = std::make_unique<gvtest::TestApp>();
    app->registryKey = "Game";
    const uint32_t one = 1;
    // Stored before the window exists, because creating it runs the hardware test whose new result
    // must erase this value.
    ASSERT_TRUE(app->WriteRegistryValue("Is3D", platform::REG_DWORD, reinterpret_cast<const uint8_t*>(&one), 4));
    app->width = 1024;
    app->height = 768;
    app->windowedSetting = true;
    app->test3D = true;
    app->CreateMainWindow();
    ASSERT_NE(app->display, nullptr);
    ASSERT_NE(app->display->tester, nullptr);
    EXPECT_TRUE(app->display->tester->resultIsNew);
    uint32_t type = 0, value = 0, len = 4;
    // The read has to fail: the value must be gone, not merely set to zero.
    EXPECT_FALSE(app->ReadRegistryValue("Is3D", &type, reinterpret_cast<uint8_t*>(&value), &len));
    // The application goes first, while the temporary registry is still in use. Only then is the
    // usual one loaded again for the tests that follow.
    app.reset();
    ::unsetenv("GV_REGISTRY_FILE");
    platform::RegistryReload();
}
