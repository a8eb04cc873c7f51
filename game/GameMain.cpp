#include "game/GameMain.h"

#include "app/AppBase.h"
#include "app/Screenshot.h"
#include "app/WidgetManager.h"
#include "base/Options.h"
#include "files/FileIndex.h"
#include "files/GrpArchive.h"
#include "files/ImageLib.h"
#include "game/GameAnim.h"
#include "game/GameApp.h"
#include "game/GameStart.h"
#include "graphics/DDImage.h"
#include "graphics/DDInterface.h"
#include "graphics/MemoryImage.h"
#include "localisation/LocTools.h"
#include "platform/AtomicFile.h"
#include "platform/FileRead.h"
#include "platform/Folders.h"
#include "platform/Log.h"
#include "platform/SingleInstance.h"
#include "platform/UserFolders.h"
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
#include <functional>
#include <iterator>
#include <optional>
#include <sstream>
#include <string_view>
#include <sys/resource.h>
#include <system_error>
#include <unistd.h>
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
        if (m_firstFrame.cpu < 0.0 && drawCount > 0)
            m_firstFrame = TakeUsage();
        GameApp::OnFrame();
        if (m_limits.frames <= 0 || m_done)
            return;
        if (m_firstDraw < 0 && (m_limits.state < 0 || State() == m_limits.state))
            m_firstDraw = drawCount;
        if (m_firstDraw < 0 || drawCount - m_firstDraw < m_limits.frames) {
            if (m_limits.seconds > 0.0 &&
                std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count() >= m_limits.seconds) {
                m_done = true;
                std::fprintf(stderr, "gravenmoor: no shot after %g seconds: %d frames drawn, in state %d\n",
                             m_limits.seconds, int(drawCount), State());
                exitCode = 1;
                Shutdown();
            }
            return;
        }
        m_done = true;
        const TUsage atShot = TakeUsage();
        exitCode = WriteShot() ? 0 : 1;
        std::printf("gravenmoor: first frame after %.3f s of CPU, %.1f MiB resident; the shot after %.3f s of CPU, "
                    "%.1f MiB resident\n",
                    m_firstFrame.cpu, m_firstFrame.residentMib, atShot.cpu, atShot.residentMib);
        Shutdown();
    }

    // The game runs already for this user. A player's second start hands over to it; a run
    // asked for a shot cannot take one beside it and says so rather than end as if it had.
    void NotifyRunningInstance() override
    {
        if (!singleInstance)
            return;
        const long holder = instanceMutex ? instanceMutex->HolderProcess() : 0;
        const std::string running =
            "the game is already running for this user" + (holder > 0 ? " (process " + std::to_string(holder) + ")" : "");
        if (m_limits.frames > 0) {
            std::fprintf(stderr, "gravenmoor: no shot: %s; a --frames run needs it ended first\n", running.c_str());
            ExitWithDisplayRestore(1);
            return;
        }
        const bool told = instanceMutex && instanceMutex->Notify(0, 0);
        std::fprintf(stderr, "gravenmoor: %s; %s\n", running.c_str(),
                     told ? "its window is brought to the front" : "it could not be asked to show its window");
        ExitWithDisplayRestore(0);
    }

    int exitCode = 0;

private:
    bool WriteShot()
    {
        std::vector<uint32_t> pixels;
        int w = 0, h = 0;
        if (!Fw::ReadFramePixels(*this, pixels, w, h)) {
            std::fprintf(stderr, "gravenmoor: no screen image to write\n");
            return false;
        }
        if (!WriteScreenPng(m_shot, pixels, w, h)) {
            std::fprintf(stderr, "gravenmoor: cannot write the shot: %s\n", ImageLib::LastError().c_str());
            return false;
        }
        std::printf("gravenmoor: wrote %s (%d x %d) after %d frames in state %d\n", m_shot.c_str(), w, h,
                    int(drawCount), State());
        return true;
    }

    // CPU time of the process (user and system, seconds) and its resident memory now.
    struct TUsage {
        double cpu = -1.0;
        double residentMib = 0.0;
    };
    static TUsage TakeUsage()
    {
        TUsage u;
        rusage r{};
        getrusage(RUSAGE_SELF, &r);
        u.cpu = double(r.ru_utime.tv_sec + r.ru_stime.tv_sec) + double(r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
        long pages = 0, resident = 0;
        if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
            if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
                resident = 0;
            std::fclose(f);
        }
        u.residentMib = double(resident) * double(sysconf(_SC_PAGESIZE)) / 1048576.0;
        return u;
    }

    TUsage m_firstFrame;
    TRunLimits m_limits;
    std::string m_shot;
    std::chrono::steady_clock::time_point m_start;
    int m_firstDraw = -1; // the draw count when the counting began
    bool m_done = false;
};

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

std::string ShownDataPath(std::string name)
{
    std::replace(name.begin(), name.end(), '\\', '/');
    return name;
}

std::string FindMissingStartFile()
{
    for (const char* file : kStartFiles)
        if (FindFileIndexEntry(file) < 0)
            return file;
    return std::string();
}

bool NoStartFileThere()
{
    for (const char* file : kStartFiles)
        if (FindFileIndexEntry(file) >= 0)
            return false;
    return true;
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

namespace {

// The command line's words, from game/CommandWords.txt (scripts/run checks against the same list).
enum class TCommandWordKind { Option, GameSwitch, ToolSwitch, NumberSwitch, HiddenSwitch };
struct TCommandWord {
    TCommandWordKind kind;
    const char* form;  // as the help shows it: "--data", "-recnum=<N>", "-screen<N>"
    const char* value; // an option's value name ("FOLDER"); null: none
    const char* help;
};
constexpr TCommandWord kCommandWords[] = {
#include "game/CommandWords.inc"
};

// A switch's name: its form up to "=" or "<".
std::string_view SwitchName(const TCommandWord& w)
{
    const std::string_view form = w.form;
    return form.substr(0, form.find_first_of("=<"));
}

// The options the parser gives a meaning (ProgramOptionTable's `meaning`, which names the same):
// each is listed, and each listed option has one, or the build stops here.
constexpr std::string_view kHandledOptions[] = {"--data", "--frames", "--screenshot", "--until-state",
                                                "--time-limit", "--verbose"};
constexpr bool ListsTheHandledOptions()
{
    size_t listed = 0;
    for (const TCommandWord& w : kCommandWords) {
        if (w.kind != TCommandWordKind::Option)
            continue;
        ++listed;
        if (std::find(std::begin(kHandledOptions), std::end(kHandledOptions), std::string_view(w.form)) ==
            std::end(kHandledOptions))
            return false;
    }
    return listed == std::size(kHandledOptions);
}
static_assert(ListsTheHandledOptions(),
              "game/CommandWords.txt's options and ProgramOptionTable's handlers differ: give each listed option one");

bool ParseWhole(const std::string& text, long low, long high, long& out)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (errno == ERANGE || *end || v < low || v > high)
        return false;
    out = v;
    return true;
}

bool ParseSeconds(const std::string& text, double& out)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    // No time at all would be no limit: said, rather than taken as none.
    if (*end || !(v > 0.0) || v > 1e9)
        return false;
    out = v;
    return true;
}

// The program's own options (two dashes); each row writes its value into `o`. A new option
// is one row here and one field of TProgramOptions.
Fw::TOptionTable ProgramOptionTable(TProgramOptions& o)
{
    Fw::TOptionTable t;
    t.program = "gravenmoor";
    t.synopsis = "gravenmoor [OPTION...] [SWITCH...]";
    t.about = "Gravenmoor: Velmorath, a hidden-object adventure.";
    const auto whole = [](const char* name, const char* what, int& field, long low = 0) {
        return [name, what, &field, low](const std::string& v) -> std::string {
            long number = 0;
            if (!ParseWhole(v, low, INT_MAX, number))
                return std::string(name) + " needs " + what + ", not \"" + v + "\"";
            field = int(number);
            return {};
        };
    };
    // A folder or file name: anything but empty.
    const auto named = [](const char* refusal, std::string& field) {
        return [refusal, &field](const std::string& v) -> std::string {
            if (v.empty())
                return refusal;
            field = v;
            return {};
        };
    };
    // Each listed option's meaning, by name.
    const auto meaning = [&](std::string_view name) -> std::function<std::string(const std::string&)> {
        if (name == "--data")
            return named("--data needs a folder", o.dataFolder);
        if (name == "--frames")
            return whole("--frames", "a whole number above 0", o.frames, 1);
        if (name == "--screenshot")
            return named("--screenshot needs a file name", o.screenshot);
        if (name == "--until-state")
            return whole("--until-state", "a state number", o.untilState);
        if (name == "--time-limit")
            return [&o](const std::string& v) -> std::string {
                if (!ParseSeconds(v, o.timeLimit))
                    return "--time-limit needs a number of seconds above 0, not \"" + v + "\"";
                o.timeLimitGiven = true;
                return {};
            };
        if (name == "--verbose")
            return [&o](const std::string&) -> std::string {
                o.verbose = true;
                return {};
            };
        // Not reached while kHandledOptions names only the options above; said if it ever is.
        return [name](const std::string&) { return std::string(name) + " is listed but has no meaning here"; };
    };
    t.notes = "The game's switches (one dash, anywhere on the line):\n";
    for (const TCommandWord& w : kCommandWords) {
        if (w.kind == TCommandWordKind::Option)
            t.options.push_back({w.form, w.value, w.help, meaning(w.form)});
        else if (w.kind != TCommandWordKind::HiddenSwitch)
            t.notes += Fw::UsageLine(w.form, w.help);
    }
    return t;
}

} // namespace

std::string ProgramVersion()
{
    TProgramOptions unused;
    return Fw::OptionVersion(ProgramOptionTable(unused));
}

std::string ProgramUsage()
{
    TProgramOptions unused;
    return Fw::OptionUsage(ProgramOptionTable(unused));
}

TProgramOptions ParseProgramOptions(int argc, const char* const* argv)
{
    TProgramOptions o;
    const Fw::TOptionTable table = ProgramOptionTable(o);
    const Fw::TParsedArgs parsed = Fw::ParseOptions(table, argc, argv);
    switch (parsed.action) {
    case Fw::TParsedArgs::Action::Run:
        break;
    case Fw::TParsedArgs::Action::Help:
        o.action = TProgramOptions::Action::Help;
        break;
    case Fw::TParsedArgs::Action::Version:
        o.action = TProgramOptions::Action::Version;
        break;
    case Fw::TParsedArgs::Action::UsageError:
        o.action = TProgramOptions::Action::UsageError;
        o.error = parsed.error;
        return o;
    }
    const auto refuse = [&o](std::string why) {
        o.action = TProgramOptions::Action::UsageError;
        o.error = std::move(why);
        return o;
    };
    // An option that only shapes the --frames run would be dropped without a word.
    if (o.frames == 0) {
        if (!o.screenshot.empty())
            return refuse("--screenshot needs --frames N: without it no shot is taken");
        if (o.timeLimitGiven)
            return refuse("--time-limit needs --frames N: without it nothing is timed");
        if (o.untilState >= 0)
            return refuse("--until-state needs --frames N: without it no frames are counted");
    }
    // The switches are searched in the text of every other argument, blank-separated; each
    // must be one the program knows, and one content tool at a time.
    std::string tool;
    for (size_t i = 0; i < parsed.operands.size(); ++i) {
        const std::string& arg = parsed.operands[i];
        if (arg.empty())
            return refuse("an empty argument is no switch");
        const std::string name = arg.substr(0, arg.find('='));
        // A number word is that of the switch before it: "-screen 3".
        const auto AfterNumberSwitch = [&](const TCommandWord& w, size_t at) {
            const std::string_view before = at > 0 ? std::string_view(parsed.operands[at - 1]) : std::string_view();
            const std::string_view switchName = SwitchName(w);
            return name.find_first_not_of("+-0123456789") == std::string::npos && before.size() >= switchName.size() &&
                   before.substr(before.size() - switchName.size()) == switchName;
        };
        const auto known = std::find_if(std::begin(kCommandWords), std::end(kCommandWords), [&](const TCommandWord& w) {
            if (w.kind == TCommandWordKind::Option)
                return false;
            if (w.kind == TCommandWordKind::NumberSwitch)
                return name.find(SwitchName(w)) != std::string::npos || AfterNumberSwitch(w, i);
            return name == SwitchName(w);
        });
        if (known == std::end(kCommandWords))
            return refuse("unknown switch \"" + arg + "\"");
        if (known->kind == TCommandWordKind::ToolSwitch && name != tool) {
            if (!tool.empty())
                return refuse("two content tools, " + tool + " and " + name + ": give one at a time");
            tool = name;
        }
        if (!o.commandLine.empty())
            o.commandLine += ' ';
        o.commandLine += arg;
    }
    if (o.frames > 0 && o.screenshot.empty())
        o.screenshot = "gravenmoor.png";
    return o;
}

std::filesystem::path DefaultDataFolder(const std::filesystem::path& programFolder)
{
#ifdef GV_DATA_FROM_PROGRAM
    std::error_code ec;
    const std::filesystem::path installed = (programFolder / GV_DATA_FROM_PROGRAM).lexically_normal();
    if (std::filesystem::is_directory(installed, ec))
        return installed;
#endif
    return programFolder;
}

int GameMain(int argc, char** argv, void (*installScenes)())
{
    const TProgramOptions options = ParseProgramOptions(argc, argv);
    switch (options.action) {
    case TProgramOptions::Action::Help:
        std::fputs(ProgramUsage().c_str(), stdout);
        return 0;
    case TProgramOptions::Action::Version:
        std::printf("%s\n", ProgramVersion().c_str());
        return 0;
    case TProgramOptions::Action::UsageError:
        std::fputs(Fw::UsageErrorLine("gravenmoor", options.error).c_str(), stderr);
        return 2;
    case TProgramOptions::Action::Run:
        break;
    }
    TRunLimits limits;
    limits.frames = options.frames;
    limits.state = options.untilState;
    limits.seconds = options.timeLimit;
    // The game moves into its data folder: a relative shot is the command's folder's, and
    // without that folder (removed under the shell) there is nowhere to put it.
    std::string screenshot;
    if (!options.screenshot.empty()) {
        std::error_code shotError;
        screenshot = std::filesystem::absolute(options.screenshot, shotError).string();
        if (shotError) {
            std::fprintf(stderr, "gravenmoor: cannot write the shot \"%s\": the folder the command ran in cannot be found (%s)\n",
                         options.screenshot.c_str(), shotError.message().c_str());
            return 1;
        }
        if (const std::string why = platform::DescribeWriteTarget(screenshot); !why.empty()) {
            std::fprintf(stderr, "gravenmoor: cannot write the shot %s: %s\n", screenshot.c_str(), why.c_str());
            return 1;
        }
    }
    const std::string& dataFolder = options.dataFolder;
    const std::string& commandLine = options.commandLine;

    std::filesystem::path folder =
        dataFolder.empty() ? DefaultDataFolder(platform::ProgramFolder()) : std::filesystem::path(dataFolder);
    std::error_code ec;
    folder = std::filesystem::absolute(folder, ec);
    if (ec) {
        ReportStartProblem("cannot find the data folder \"" + dataFolder + "\": the folder the command ran in cannot be "
                           "found (" + ec.message() + ")", options.commandLine);
        return 1;
    }
    std::string base = folder.string();
    if (base.empty() || base.back() != '/')
        base += '/';
    if (!std::filesystem::is_directory(folder, ec)) {
        ReportStartProblem("The game data folder \"" + base + "\" " +
                           (platform::InspectInputFolder(folder) == platform::FolderState::Missing
                                ? std::string("does not exist")
                                : "cannot be used: " + platform::DescribeInputFolder(folder)) +
                           ", so \"" + ShownDataPath(kStartFiles[0]) +
                           "\" is missing. Start the game with --data <folder> or install its data next to the "
                           "program.", commandLine);
        return 1;
    }

    TGameStartParams start;
    start.dataFolder = base;
    if (dataFolder.empty())
        start.dataFolderOrigin = folder == std::filesystem::absolute(platform::ProgramFolder(), ec)
                                     ? "the program's folder, as no --data was given"
                                     : "the installed data folder, as no --data was given";
    start.commandLine = commandLine;
    start.installScenes = installScenes;
    start.verbose = options.verbose;
    start.makeApp = [&limits, &screenshot] { return std::make_unique<TRunApp>(limits, screenshot); };
    TGameRun run(std::move(start));
    if (run.exitCode)
        return *run.exitCode;
    run.RunMainLoop();
    return limits.frames > 0 ? static_cast<TRunApp*>(run.App())->exitCode : 0;
}

bool WriteScreenPng(const std::string& path, const std::vector<uint32_t>& pixels, int w, int h)
{
    if (w <= 0 || h <= 0 || pixels.size() < size_t(w) * size_t(h))
        return false;
    ImageLib::Image shot(w, h);
    for (size_t i = 0; i < size_t(w) * size_t(h); ++i)
        shot.bits[i] = pixels[i] | 0xFF000000u;
    // A missing folder is made only where it would be this user's (root's shot into a user's
    // home makes no folder of root's there); a folder that is there takes the shot.
    std::error_code ec;
    const auto parent = std::filesystem::path(path).parent_path();
    if (!parent.empty() && !std::filesystem::is_directory(parent, ec)) {
        const platform::UserFolderResult made = platform::MakeUserFolder(parent);
        if (!made.Usable()) {
            ImageLib::SetLastError("PNG: cannot write " + path + ": " + made.why);
            return false;
        }
    }
    return ImageLib::WritePNGImage(path, &shot);
}
