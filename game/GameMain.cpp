#include "game/GameMain.h"

#include "app/AppBase.h"
#include "app/WidgetManager.h"
#include "files/FileIndex.h"
#include "files/GrpArchive.h"
#include "files/ImageLib.h"
#include "game/GameAnim.h"
#include "game/GameApp.h"
#include "graphics/DDImage.h"
#include "graphics/DDInterface.h"
#include "graphics/MemoryImage.h"
#include "localisation/LocTools.h"
#include "platform/Folders.h"
#include "platform/ddraw/DxResults.h"
#include "platform/window/WindowCodes.h"
#include "platform/window/WindowSystem.h"
#include "studio/hxGameClock.h"
#include "studio/hxManager.h"
#include "studio/hxResourceCache.h"
#include "studio/hxXml.h"
#include "studio/hxWidgetResources.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <system_error>
#include <vector>

namespace {

bool Has(const std::string& line, const char* sw)
{
    return line.find(sw) != std::string::npos;
}

// Files without which the start cannot show anything: the logos, the first intro and the
// main menu. The publisher logo may be missing.
const char* const kStartFiles[] = {
    "Logo\\kestova\\layout.xml",   "Logo\\kestova\\animation.xml", "Logo\\brenquist\\layout.xml",
    "Logo\\brenquist\\animation.xml", "screen\\Intro1\\layout.xml",  "screen\\Intro1\\animation.xml",
    "screen\\mainmenu\\layout.xml",
};

// The game with a frame limit: after that many drawn frames it writes the last frame as a
// PNG file and ends. With a wanted state the frames count only from when the game is first
// in it, so a slow or busy machine cannot end the run before the state comes; a time limit
// (real seconds) then ends a run whose state never comes, with exit code 1.
struct TRunLimits {
    int frames = 0;
    int state = -1;
    double seconds = 0.0;
};

class TRunApp : public GameApp {
public:
    TRunApp(const TRunLimits& limits, std::string shot)
        : m_limits(limits), m_shot(std::move(shot)), m_start(std::chrono::steady_clock::now())
    {
    }

    void OnFrame() override
    {
        GameApp::OnFrame();
        if (m_limits.frames <= 0 || m_done)
            return;
        if (m_firstDraw < 0 && (m_limits.state < 0 || m_iState == m_limits.state))
            m_firstDraw = drawCount;
        if (m_firstDraw < 0 || drawCount - m_firstDraw < m_limits.frames) {
            if (m_limits.seconds > 0.0 &&
                std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count() >= m_limits.seconds) {
                m_done = true;
                std::fprintf(stderr, "gravenmoor: no shot after %g seconds: %d frames drawn, in state %d\n",
                             m_limits.seconds, int(drawCount), m_iState);
                exitCode = 1;
                Shutdown();
            }
            return;
        }
        m_done = true;
        exitCode = WriteShot() ? 0 : 1;
        Shutdown();
    }

    int exitCode = 0;

private:
    bool WriteShot()
    {
        // The display's draw surface holds the frame in both display modes; without a
        // display the widget manager's screen image does.
        std::vector<uint32_t> pixels;
        int w = 0, h = 0;
        if (display && display->drawSurface) {
            Fw::DDInterface::Surface surface = std::move(display->drawSurface);
            {
                Fw::DDImage wrapper(display);
                if (wrapper.AdoptSurface(surface) == platform::DD_OK) {
                    if (const uint32_t* p = wrapper.GetPixels()) {
                        w = wrapper.width;
                        h = wrapper.height;
                        pixels.assign(p, p + size_t(w) * size_t(h));
                    }
                    wrapper.ReleaseSurface();
                }
            }
            display->drawSurface = std::move(surface);
        } else if (auto* screen = widgetManager ? dynamic_cast<Fw::MemoryImage*>(widgetManager->screenImage) : nullptr) {
            if (const uint32_t* p = screen->GetPixels()) {
                w = screen->width;
                h = screen->height;
                pixels.assign(p, p + size_t(std::max(w, 0)) * size_t(std::max(h, 0)));
            }
        }
        if (pixels.empty() || w <= 0 || h <= 0) {
            std::fprintf(stderr, "gravenmoor: no screen image to write\n");
            return false;
        }
        ImageLib::Image shot(w, h);
        for (size_t i = 0; i < pixels.size(); ++i)
            shot.bits[i] = pixels[i] | 0xFF000000u;
        std::error_code ec;
        const auto parent = std::filesystem::path(m_shot).parent_path();
        if (!parent.empty())
            std::filesystem::create_directories(parent, ec);
        if (!ImageLib::WritePNGImage(m_shot, &shot)) {
            std::fprintf(stderr, "gravenmoor: cannot write %s\n", m_shot.c_str());
            return false;
        }
        std::printf("gravenmoor: wrote %s (%d x %d) after %d frames in state %d\n", m_shot.c_str(), w, h,
                    int(drawCount), m_iState);
        return true;
    }

    TRunLimits m_limits;
    std::string m_shot;
    std::chrono::steady_clock::time_point m_start;
    int m_firstDraw = -1; // the draw count when the counting began
    bool m_done = false;
};

void ReportStartProblem(const std::string& text)
{
    std::fprintf(stderr, "gravenmoor: %s\n", text.c_str());
    platform::WindowSystem::Current().MessageBox(nullptr, text, "Gravenmoor: Velmorath",
                                                 platform::MB_OK | platform::MB_ICONERROR);
}

} // namespace

TEntryTool FindEntryTool(const std::string& commandLine)
{
    if (Has(commandLine, "-makegroup"))
        return TEntryTool::MakeGroup;
    if (Has(commandLine, "-packscr"))
        return TEntryTool::PackScreens;
    return TEntryTool::None;
}

int ParseStartScreen(const std::string& commandLine)
{
    const size_t at = commandLine.find("-screen");
    if (at == std::string::npos)
        return 0;
    const char* text = commandLine.c_str() + at + 7;
    errno = 0;
    const long value = std::strtol(text, nullptr, 10);
    if (errno == ERANGE || value > INT_MAX || value < INT_MIN)
        return 0;
    return int(value);
}

std::string FindMissingStartFile()
{
    for (const char* file : kStartFiles)
        if (FindFileIndexEntry(file) < 0)
            return file;
    return std::string();
}

std::string FindUnreadableStartFile(std::string& reason)
{
    for (const char* file : kStartFiles) {
        TiXmlDocument doc;
        if (!LoadXmlFile(doc, file)) {
            reason = doc.ErrorDesc() ? doc.ErrorDesc() : "not readable";
            return file;
        }
        if (!doc.RootElement()) {
            reason = "no root element";
            return file;
        }
    }
    return std::string();
}

void StartStudio(GameApp& app, bool editor, const std::filesystem::path& watchFolder)
{
    hxInit(&app, editor);
    if (!gResourceCache) {
        gResourceCache = new hxResourceCache(&app, watchFolder);
        gResourceCache->SetTimeSource(&hxGameClock::GetGameTime);
        hxUseResourceCache(gResourceCache);
    }
}

void StopStudio()
{
    hxShutdown();
    hxUseResourceCache(nullptr);
    delete gResourceCache;
    gResourceCache = nullptr;
}

int GameMain(int argc, char** argv)
{
    TRunLimits limits;
    std::string screenshot;
    std::string dataFolder;
    std::string commandLine;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--frames" && i + 1 < argc) {
            limits.frames = std::max(0, std::atoi(argv[++i]));
        } else if (arg == "--until-state" && i + 1 < argc) {
            limits.state = std::max(0, std::atoi(argv[++i]));
        } else if (arg == "--time-limit" && i + 1 < argc) {
            limits.seconds = std::max(0.0, std::atof(argv[++i]));
        } else if (arg == "--screenshot" && i + 1 < argc) {
            screenshot = argv[++i];
        } else if (arg == "--data" && i + 1 < argc) {
            dataFolder = argv[++i];
        } else {
            if (!commandLine.empty())
                commandLine += ' ';
            commandLine += arg;
        }
    }
    if (limits.frames > 0 && screenshot.empty())
        screenshot = "gravenmoor.png";

    hxGameClock::Start();
    const bool editor = Has(commandLine, "-editor");

    std::filesystem::path folder = dataFolder.empty() ? platform::ProgramFolder() : std::filesystem::path(dataFolder);
    std::error_code ec;
    folder = std::filesystem::absolute(folder, ec);
    std::string base = folder.string();
    if (base.empty() || base.back() != '/')
        base += '/';
    if (!std::filesystem::is_directory(folder, ec)) {
        ReportStartProblem("The game data folder \"" + base + "\" does not exist, so \"" + kStartFiles[0] +
                           "\" is missing. Start the game with --data <folder> or install its data next to the "
                           "program.");
        return 1;
    }
    BuildFileIndex(base);

    switch (FindEntryTool(commandLine)) {
    // The tools' failures are named in the debugger output (stderr); scripts see the code.
    case TEntryTool::MakeGroup:
        if (MakeGroupArchive())
            return 0;
        std::fprintf(stderr, "gravenmoor: -makegroup failed: newgrp.grp was not written\n");
        return 1;
    case TEntryTool::PackScreens:
        std::printf("Packing...\n");
        if (PackScreens())
            return 0;
        std::fprintf(stderr, "gravenmoor: -packscr failed: some files were not packed\n");
        return 1;
    case TEntryTool::None:
        break;
    }

    TLocStartupOptions loc;
    loc.programFolder = base;
    if (std::optional<int> code = LocStartUp(commandLine, loc))
        return *code;

    if (const std::string missing = FindMissingStartFile(); !missing.empty()) {
        ReportStartProblem("The game data file \"" + missing + "\" is missing from \"" + base +
                           "\". The game cannot start without it.");
        return 1;
    }
    // A file that is there but does not parse would leave a black screen with only the cursor.
    std::string reason;
    if (const std::string unreadable = FindUnreadableStartFile(reason); !unreadable.empty()) {
        ReportStartProblem("The game data file \"" + unreadable + "\" in \"" + base + "\" cannot be read (" + reason +
                           "). The game cannot start without it.");
        return 1;
    }

    const int startScreen = ParseStartScreen(commandLine);
    Fw::SetProcessCommandLine("gravenmoor " + commandLine);
    int code = 0;
    {
        TRunApp app(limits, screenshot);
        app.startFolder = base;
        app.InitGame(editor, startScreen);
        StartStudio(app, editor, folder);
        app.Start();
        code = limits.frames > 0 ? app.exitCode : 0;
        StopStudio();
    }
    FreeFileIndex();
    return code;
}
