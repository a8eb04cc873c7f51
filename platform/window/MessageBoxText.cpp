#include "platform/window/MessageBoxText.h"

#include <SDL.h>

#include <algorithm>
#include <clocale>
#include <string>
#include <vector>

namespace platform {

namespace {

bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

size_t CountChars(std::string_view s)
{
    size_t n = 0;
    for (char c : s)
        n += !IsContinuation(c);
    return n;
}

// The end of the character that starts at `at`.
size_t NextChar(std::string_view s, size_t at)
{
    ++at;
    while (at < s.size() && IsContinuation(s[at]))
        ++at;
    return at;
}

class Rows {
public:
    explicit Rows(const MessageBoxRoom& room) : m_room(room) {}

    bool Fits(std::string_view row) const
    {
        return CountChars(row) <= m_room.maxChars && (!m_room.width || m_room.width(row) <= m_room.maxWidth);
    }

    // A word too wide for a row of its own: the pieces that fit, broken after the last path
    // separator that leaves a piece fitting, else after as many characters as fit (one at least).
    std::string_view BreakWord(std::string_view word)
    {
        // A row holds one character however wide.
        while (!Fits(word) && NextChar(word, 0) < word.size()) {
            size_t fit = NextChar(word, 0);
            while (fit < word.size()) {
                const size_t end = NextChar(word, fit);
                if (!Fits(word.substr(0, end)))
                    break;
                fit = end;
            }
            size_t cut = fit;
            const size_t slash = word.substr(0, fit).find_last_of("/\\");
            if (slash != std::string_view::npos && slash > 0)
                cut = slash + 1;
            Add(word.substr(0, cut));
            word.remove_prefix(cut);
        }
        return word;
    }

    void Add(std::string_view row) { m_rows.emplace_back(row); }

    std::string Joined() const
    {
        const int byHeight = m_room.rowHeight > 0 ? std::max(1, m_room.maxHeight / m_room.rowHeight) : m_room.maxRows;
        const size_t most = size_t(std::max(1, std::min(m_room.maxRows, byHeight)));
        std::string out;
        for (size_t i = 0; i < m_rows.size() && i < most; ++i) {
            std::string row = m_rows[i];
            if (i + 1 == most && m_rows.size() > most) {
                // The last row the box holds says that more was cut.
                while (!row.empty() && !Fits(row + "\u2026")) {
                    row.pop_back();
                    while (!row.empty() && IsContinuation(row.back()))
                        row.pop_back();
                }
                row += "\u2026";
            }
            out += (i ? "\n" : "") + row;
        }
        return out;
    }

private:
    const MessageBoxRoom& m_room;
    std::vector<std::string> m_rows;
};

} // namespace

std::string WrapForMessageBox(std::string_view text, const MessageBoxRoom& room)
{
    Rows rows(room);
    size_t lineStart = 0;
    for (;;) {
        size_t lineEnd = text.find('\n', lineStart);
        if (lineEnd == std::string_view::npos)
            lineEnd = text.size();
        const std::string_view line = text.substr(lineStart, lineEnd - lineStart);
        std::string row;
        bool started = false; // a word, even an empty one, is on the row
        size_t pos = 0;
        while (pos <= line.size()) {
            size_t wordEnd = line.find(' ', pos);
            if (wordEnd == std::string_view::npos)
                wordEnd = line.size();
            std::string_view word = line.substr(pos, wordEnd - pos);
            const std::string joined = started ? row + " " + std::string(word) : std::string(word);
            if (rows.Fits(joined)) {
                row = joined;
            } else {
                if (started)
                    rows.Add(row);
                row = std::string(rows.BreakWord(word));
            }
            started = true;
            pos = wordEnd + 1;
        }
        rows.Add(row);
        if (lineEnd == text.size())
            break;
        lineStart = lineEnd + 1;
    }
    return rows.Joined();
}

MessageBoxRoom EstimatedMessageBoxRoom(int displayWidth, int displayHeight)
{
    MessageBoxRoom room;
    // A usual desktop font at its usual size: its widest letters ("W", "M") take 12 pixels.
    room.width = [](std::string_view row) { return int(CountChars(row)) * 12; };
    room.maxWidth = displayWidth - displayWidth / 5;
    room.rowHeight = 18;
    room.maxHeight = displayHeight - 160;
    return room;
}

namespace {

// The font SDL's X11 box asks the server for: the desktop's medium upright face at 12 points.
constexpr const char* kX11BoxFont = "-*-*-medium-r-normal--*-120-*-*-*-*-*-*";

// The few calls of libX11 the measure makes, with the library's own argument types (a
// display and a font set are opaque to the caller; a rectangle is four 16-bit fields).
struct XRect {
    short x, y;
    unsigned short width, height;
};
using OpenDisplay = void* (*)(const char*);
using CloseDisplay = int (*)(void*);
using DefaultScreen = int (*)(void*);
using DisplaySize = int (*)(void*, int);
using CreateFontSet = void* (*)(void*, const char*, char***, int*, char**);
using FreeFontSet = void (*)(void*, void*);
using FreeStringList = void (*)(char**);
using TextExtents = int (*)(void*, const char*, int, XRect*, XRect*);

template <typename F> F Load(void* lib, const char* name) { return reinterpret_cast<F>(SDL_LoadFunction(lib, name)); }

} // namespace

bool WithX11MessageBoxRoom(const std::function<void(const MessageBoxRoom&)>& use)
{
    // Loaded as SDL loads it, so that the program runs where there is no X library.
    void* lib = SDL_LoadObject("libX11.so.6");
    if (!lib)
        return false;
    const auto open = Load<OpenDisplay>(lib, "XOpenDisplay");
    const auto close = Load<CloseDisplay>(lib, "XCloseDisplay");
    const auto screen = Load<DefaultScreen>(lib, "XDefaultScreen");
    const auto screenWidth = Load<DisplaySize>(lib, "XDisplayWidth");
    const auto screenHeight = Load<DisplaySize>(lib, "XDisplayHeight");
    const auto createSet = Load<CreateFontSet>(lib, "XCreateFontSet");
    const auto freeSet = Load<FreeFontSet>(lib, "XFreeFontSet");
    const auto freeList = Load<FreeStringList>(lib, "XFreeStringList");
    const auto extents = Load<TextExtents>(lib, "Xutf8TextExtents");
    void* d = nullptr;
    if (open && close && screen && screenWidth && screenHeight && createSet && freeSet && freeList && extents)
        d = open(nullptr);
    if (!d) {
        SDL_UnloadObject(lib);
        return false;
    }
    // SDL's box makes its font in the user's locale, as the text's characters are measured.
    const char* current = std::setlocale(LC_ALL, nullptr);
    const std::string saved = current ? current : "C";
    std::setlocale(LC_ALL, "");
    char** missing = nullptr;
    int missingCount = 0;
    void* set = createSet(d, kX11BoxFont, &missing, &missingCount, nullptr);
    if (missing)
        freeList(missing);
    if (set) {
        const auto measure = [&](std::string_view row, bool height) {
            XRect ink{}, logical{};
            extents(set, row.data(), int(row.size()), &ink, &logical);
            return height ? int(logical.height) : int(logical.width);
        };
        int width = screenWidth(d, screen(d)), height = screenHeight(d, screen(d));
        SDL_Rect bounds;
        if (SDL_WasInit(SDL_INIT_VIDEO) && SDL_GetDisplayBounds(0, &bounds) == 0) {
            width = std::min(width, bounds.w);
            height = std::min(height, bounds.h);
        }
        MessageBoxRoom room = EstimatedMessageBoxRoom(width, height);
        room.width = [&](std::string_view row) { return measure(row, false); };
        room.rowHeight = measure("Ag", true) + 4;
        use(room);
        freeSet(d, set);
    }
    const bool measured = set != nullptr;
    std::setlocale(LC_ALL, saved.c_str());
    close(d);
    SDL_UnloadObject(lib);
    return measured;
}

} // namespace platform
