// A refused start as the player sees it: the game program started on a data folder that is
// not there, on a private Xvfb display whose core fonts are a desktop's (one scalable font,
// as a desktop's X server serves; the bare server has only its built-in "fixed", which SDL's
// box does not ask for). The display's picture must show the desktop's box standing wholly
// on the screen, its rows of text reading as the start problem's text (each row's ink as
// wide as a run of the text drawn in the box's font, broken at a space or after a path's
// separator, every word used once, in order), the game waiting on it; Return on the box ends
// the game with the refused start's exit code. The data folder is named at a short path, at a
// path of 200 characters and at the scratch folder's own, so that the verdict is the same
// wherever the tree lies.
//   gv_start_box_xvfb GRAVENMOOR SCRATCH FONT.ttf
// Exit 0 when all holds, 1 naming what did not, 77 when Xvfb or the font is not there.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kScreenW = 1280, kScreenH = 1024;
constexpr const char* kCaption = "Gravenmoor: Velmorath";

pid_t gXvfb = 0, gGame = 0;

void EndChildren()
{
    // The game and the box SDL forks for it are one process group; both take SIGTERM as a
    // quit request they do not hear while the box waits.
    if (gGame > 0) {
        ::kill(-gGame, SIGKILL);
        ::waitpid(gGame, nullptr, 0);
        gGame = 0;
    }
    if (gXvfb > 0) {
        ::kill(gXvfb, SIGTERM);
        ::waitpid(gXvfb, nullptr, 0);
        gXvfb = 0;
    }
}

[[noreturn]] void Fail(const std::string& what)
{
    std::printf("FAIL: %s\n", what.c_str());
    std::fflush(stdout);
    EndChildren();
    std::exit(1);
}

std::string ReadFile(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Xvfb on the first free display, said by the server itself once it listens.
int StartXvfb(const fs::path& fonts, const fs::path& log)
{
    int fds[2];
    if (::pipe(fds) != 0)
        Fail("no pipe for Xvfb's display number");
    gXvfb = ::fork();
    if (gXvfb == 0) {
        ::close(fds[0]);
        const std::string fd = std::to_string(fds[1]), fp = fonts.string() + ",built-ins";
        if (FILE* f = std::freopen(log.c_str(), "w", stderr); !f)
            _exit(126);
        ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                 "-fp", fp.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    ::close(fds[1]);
    std::string number;
    const auto limit = Clock::now() + std::chrono::seconds(30);
    while (number.find('\n') == std::string::npos) {
        const int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(limit - Clock::now()).count());
        pollfd p{fds[0], POLLIN, 0};
        if (left <= 0 || ::poll(&p, 1, left) <= 0)
            Fail("Xvfb did not name its display within 30 s; its log: " + ReadFile(log));
        char c[16];
        const ssize_t got = ::read(fds[0], c, sizeof c);
        if (got <= 0) {
            int status = 0;
            ::waitpid(gXvfb, &status, 0);
            gXvfb = 0;
            if (WIFEXITED(status) && WEXITSTATUS(status) == 127) {
                std::printf("Xvfb is not installed: skipping the refused start's box\n");
                std::exit(77);
            }
            Fail("Xvfb ended before it named a display; its log: " + ReadFile(log));
        }
        number.append(c, size_t(got));
    }
    ::close(fds[0]);
    return std::atoi(number.c_str());
}

std::vector<uint32_t> Grab(Display* d, int x, int y, int w, int h)
{
    std::vector<uint32_t> out;
    XImage* image = XGetImage(d, DefaultRootWindow(d), x, y, unsigned(w), unsigned(h), AllPlanes, ZPixmap);
    if (!image)
        return out;
    out.resize(size_t(w) * size_t(h));
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i)
            out[size_t(j) * size_t(w) + size_t(i)] = uint32_t(XGetPixel(image, i, j)) & 0xFFFFFF;
    XDestroyImage(image);
    return out;
}

int Distance(uint32_t a, uint32_t b)
{
    int sum = 0;
    for (int shift : {0, 8, 16})
        sum += std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF));
    return sum;
}

// The viewable top-level window with the game's caption, or 0.
Window FindBox(Display* d)
{
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count))
        return 0;
    for (unsigned i = 0; i < count && !found; ++i) {
        // SDL names its box in UTF-8, which XFetchName does not hand back.
        XWindowAttributes a;
        XTextProperty name{};
        if (XGetWindowAttributes(d, children[i], &a) && a.map_state == IsViewable &&
            XGetWMName(d, children[i], &name) && name.value &&
            std::string(reinterpret_cast<const char*>(name.value), name.nitems) == kCaption)
            found = children[i];
        if (name.value)
            XFree(name.value);
    }
    if (children)
        XFree(children);
    return found;
}

std::string GameEnded(int status)
{
    return WIFEXITED(status) ? "with exit code " + std::to_string(WEXITSTATUS(status))
                             : "by signal " + std::to_string(WTERMSIG(status));
}

// The start on a data folder at `noData` (a path that is not there): its box checked on the
// display; a line for the report, or Fail naming the path.
std::string CheckRefusedStart(Display* d, const std::vector<uint32_t>& empty, const std::string& display,
                              const fs::path& game, const fs::path& scratch, const std::string& noData)
{
    const std::string at = " (the data folder at a path of " + std::to_string(noData.size()) + " characters)";
    const fs::path gameErr = scratch / "game.err";
    gGame = ::fork();
    if (gGame == 0) {
        ::setpgid(0, 0);
        ::setenv("DISPLAY", display.c_str(), 1);
        ::setenv("GV_BACKEND", "sdl", 1);
        ::setenv("SDL_VIDEODRIVER", "x11", 1);
        ::unsetenv("WAYLAND_DISPLAY");
        for (const char* folder : {"GV_USER_DATA_DIR", "GV_DOCUMENTS_DIR", "GV_CONFIG_DIR"})
            ::setenv(folder, scratch.c_str(), 1);
        if (!std::freopen(gameErr.c_str(), "w", stderr) || !std::freopen("/dev/null", "w", stdout))
            _exit(126);
        ::execl(game.c_str(), game.c_str(), "--data", noData.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    ::setpgid(gGame, gGame);

    // The box's window on the display.
    Window box = 0;
    const auto boxLimit = Clock::now() + std::chrono::seconds(60);
    while (!(box = FindBox(d))) {
        int status = 0;
        if (::waitpid(gGame, &status, WNOHANG) == gGame) {
            gGame = 0;
            Fail("gravenmoor ended " + GameEnded(status) + " before a window named \"" + kCaption +
                 "\" showed" + at + "; its stderr: " + ReadFile(gameErr));
        }
        if (Clock::now() > boxLimit)
            Fail(std::string("no window named \"") + kCaption + "\" showed within 60 s" + at +
                 "; gravenmoor's stderr: " + ReadFile(gameErr));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    XWindowAttributes a;
    XGetWindowAttributes(d, box, &a);
    const std::string where = std::to_string(a.width) + "x" + std::to_string(a.height) + " at " +
                              std::to_string(a.x) + "," + std::to_string(a.y);
    if (a.x < 0 || a.y < 0 || a.x + a.width > kScreenW || a.y + a.height > kScreenH)
        Fail("the box (" + where + ") runs past the edge of the 1280x1024 display" + at +
             ": the player cannot read all of it");

    // Drawn: the box's area differs from the empty display and holds still.
    std::vector<uint32_t> shot, before;
    const auto drawLimit = Clock::now() + std::chrono::seconds(30);
    for (;;) {
        shot = Grab(d, a.x, a.y, a.width, a.height);
        size_t changed = 0;
        for (int j = 0; j < a.height; ++j)
            for (int i = 0; i < a.width; ++i)
                changed += Distance(shot[size_t(j) * size_t(a.width) + size_t(i)],
                                    empty[size_t(a.y + j) * kScreenW + size_t(a.x + i)]) > 24;
        if (changed > shot.size() / 2 && shot == before)
            break;
        if (Clock::now() > drawLimit)
            Fail("the box's window (" + where + ") showed, but its area did not come to differ from the empty "
                 "display and hold still within 30 s (" + std::to_string(changed) + " of " +
                 std::to_string(shot.size()) + " pixels changed)" + at);
        before = shot;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }

    // The text: the game's own line says it (written before the box is asked for).
    const std::string err = ReadFile(gameErr);
    const std::string prefix = "gravenmoor: ";
    if (err.compare(0, prefix.size(), prefix) != 0 || err.find('\n') == std::string::npos)
        Fail("gravenmoor's stderr does not start with its line" + at + ": " + err);
    const std::string text = err.substr(prefix.size(), err.find('\n') - prefix.size());
    if (text.find(noData) == std::string::npos)
        Fail("the start problem does not name the data folder " + noData + ": " + text);

    // Rows of ink on the box's most common colour: the text's rows, then the button's.
    std::map<uint32_t, size_t> counts;
    for (uint32_t p : shot)
        ++counts[p];
    uint32_t background = 0;
    size_t most = 0;
    for (const auto& [colour, n] : counts)
        if (n > most)
            most = n, background = colour;
    struct Band {
        int top, bottom, left, right;
    };
    std::vector<Band> bands;
    for (int j = 0; j < a.height; ++j) {
        int left = a.width, right = -1;
        for (int i = 0; i < a.width; ++i)
            if (Distance(shot[size_t(j) * size_t(a.width) + size_t(i)], background) > 96) {
                left = std::min(left, i);
                right = i;
            }
        if (right < 0)
            continue;
        if (!bands.empty() && bands.back().bottom == j - 1) {
            Band& b = bands.back();
            b.bottom = j;
            b.left = std::min(b.left, left);
            b.right = std::max(b.right, right);
        } else {
            bands.push_back({j, j, left, right});
        }
    }

    // Each row of text as wide as the next run of the text in the box's font, ending before a
    // space, after a path's separator or at the text's end.
    char** missing = nullptr;
    int missingCount = 0;
    XFontSet fontSet = XCreateFontSet(d, "-*-*-medium-r-normal--*-120-*-*-*-*-*-*", &missing, &missingCount, nullptr);
    if (missing)
        XFreeStringList(missing);
    if (!fontSet)
        Fail("the served font does not answer the box's font request");
    const auto inkWidth = [&](size_t from, size_t to) {
        XRectangle ink, logical;
        XmbTextExtents(fontSet, text.c_str() + from, int(to - from), &ink, &logical);
        return int(ink.width);
    };
    const auto skipSpaces = [&](size_t pos) {
        while (pos < text.size() && text[pos] == ' ')
            ++pos;
        return pos;
    };
    size_t next = skipSpaces(0);
    size_t row = 0;
    for (; row < bands.size() && next < text.size(); ++row) {
        const int measured = bands[row].right - bands[row].left + 1;
        size_t to = next + 1;
        for (; to <= text.size(); ++to)
            if ((to == text.size() || text[to] == ' ' || text[to - 1] == '/') && std::abs(inkWidth(next, to) - measured) <= 2)
                break;
        if (to > text.size())
            Fail("row " + std::to_string(row + 1) + " of the box's text (" + std::to_string(measured) +
                 " px wide) is no run of the start problem's text from \"" + text.substr(next, 24) + "\" on" + at +
                 ": " + text);
        next = skipSpaces(to);
    }
    if (next != text.size())
        Fail("the box shows the start problem's text only up to \"" + text.substr(0, next) + "\"" + at);
    if (row + 1 != bands.size())
        Fail("want the " + std::to_string(row) + " rows of text and one button row in the box, found " +
             std::to_string(bands.size()) + " rows of ink" + at);
    XFreeFontSet(d, fontSet);
    std::istringstream split(text);
    size_t words = 0;
    for (std::string word; split >> word;)
        ++words;

    // The game waits on the box; Return on it ends the refused start.
    int status = 0;
    if (::waitpid(gGame, &status, WNOHANG) == gGame) {
        gGame = 0;
        Fail("gravenmoor ended " + GameEnded(status) + " while its box stood, without an answer" + at);
    }
    XTestFakeMotionEvent(d, -1, a.x + a.width / 2, a.y + 4, 0);
    const KeyCode enter = XKeysymToKeycode(d, XK_Return);
    XTestFakeKeyEvent(d, enter, True, 0);
    XTestFakeKeyEvent(d, enter, False, 0);
    XFlush(d);
    const auto endLimit = Clock::now() + std::chrono::seconds(30);
    while (::waitpid(gGame, &status, WNOHANG) != gGame) {
        if (Clock::now() > endLimit)
            Fail("gravenmoor did not end within 30 s of Return pressed on its box" + at);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    gGame = 0;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 1)
        Fail("gravenmoor ended " + GameEnded(status) + " after its box, want exit code 1 (a refused start)" + at);
    const std::string said = ReadFile(gameErr);
    if (said != err || said.find('\n') + 1 != said.size())
        Fail("gravenmoor's stderr is not its one line" + at + ": " + said);
    // Gone from the display before the next start looks for its box.
    const auto goneLimit = Clock::now() + std::chrono::seconds(30);
    while (FindBox(d)) {
        if (Clock::now() > goneLimit)
            Fail("the box stayed on the display after the game ended" + at);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return std::to_string(noData.size()) + " characters: " + where + ", " + std::to_string(words) + " words in " +
           std::to_string(row) + " rows";
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: gv_start_box_xvfb GRAVENMOOR SCRATCH FONT.ttf\n");
        return 2;
    }
    std::setlocale(LC_ALL, "C.UTF-8");
    const fs::path game = argv[1], scratch = argv[2], font = argv[3];
    if (font.empty() || !fs::is_regular_file(font)) {
        std::printf("no scalable font at \"%s\" to serve as the desktop's core font: skipping\n", font.c_str());
        return 77;
    }
    const auto started = Clock::now();
    std::error_code ec;
    fs::remove_all(scratch, ec);
    fs::create_directories(scratch / "fonts");
    fs::create_symlink(fs::absolute(font), scratch / "fonts" / "box.ttf", ec);
    {
        std::ofstream dir(scratch / "fonts" / "fonts.dir");
        dir << "2\nbox.ttf -misc-box sans-medium-r-normal--0-0-0-0-p-0-iso10646-1\n"
               "box.ttf -misc-box sans-medium-r-normal--0-0-0-0-p-0-iso8859-1\n";
    }
    // The data folder named at a short path, at one of 200 characters in a work folder below
    // the scratch folder (or made up where the scratch folder's own path is longer), and at
    // the scratch folder's own path. None of them is there.
    const std::string own = (fs::absolute(scratch) / "no-data").string();
    std::string longPath = fs::absolute(scratch).string();
    if (longPath.size() > 180)
        longPath = "/home/a-player";
    for (int n = 1; longPath.size() < 192; ++n)
        longPath += "/a-work-folder-of-a-long-path-" + std::to_string(n);
    longPath = longPath.substr(0, 192);
    if (longPath.back() == '/')
        longPath.back() = 'x';
    longPath += "/no-data";
    const std::string shortPath = "/no-data-" + std::to_string(::getpid());
    std::vector<std::string> paths{shortPath, longPath};
    if (own != longPath)
        paths.push_back(own);
    for (const std::string& p : paths)
        if (fs::exists(p, ec))
            Fail("the data folder " + p + " is there: the start would not be refused");

    const int displayNumber = StartXvfb(scratch / "fonts", scratch / "xvfb.log");
    const std::string display = ":" + std::to_string(displayNumber);
    Display* d = XOpenDisplay(display.c_str());
    if (!d)
        Fail("cannot open Xvfb's display " + display);
    int ev, er, major, minor;
    if (!XTestQueryExtension(d, &ev, &er, &major, &minor))
        Fail("Xvfb has no XTEST to press Return with");
    const std::vector<uint32_t> empty = Grab(d, 0, 0, kScreenW, kScreenH);

    std::string report;
    for (const std::string& p : paths)
        report += (report.empty() ? "" : "; ") + CheckRefusedStart(d, empty, display, game, scratch, p);
    XCloseDisplay(d);
    EndChildren();
    const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
    std::printf("ok: the refused start's box shows its words whole on the display, every word once, an OK row "
                "under them, and Return ends the game with exit code 1, the data folder at a path of %s (%.1f s)\n",
                report.c_str(), seconds);
    return 0;
}
