/*
 * Resolves an image path to a decoded picture. GetImage tries the reader of each matching
 * extension, then looks for a companion file whose pixel values become the alpha channel. The
 * companion lookup is a recursive call with alphaLookup off, so it goes one level deep. The names
 * tried are collected per thread across that recursion, and the outermost call puts them into the
 * error text.
 */
#include "files/ImageLib.h"

#include <atomic>
#include <cctype>
#include <vector>

namespace ImageLib {

namespace {
std::atomic<uint32_t> g_alphaOnlyColor{0xFFFFFF};
thread_local std::string t_lastError;
const std::string kCannotOpen = "cannot open ";

// What one outermost GetImage (alpha companions included) tried: every file name asked of a
// reader, and the first reason a file that was there gave for not decoding.
struct Attempt {
    int depth = 0;
    std::vector<std::string> names;
    std::string firstError;
};
thread_local Attempt t_attempt;

// "a.tga .jpg .png, _a.tga .jpg": a name that shares its stem with the one before shows only
// its extension.
std::string NamesTried(const std::vector<std::string>& names)
{
    std::string out;
    std::string stem;
    for (const std::string& name : names) {
        const size_t dot = name.rfind('.');
        const std::string thisStem = dot == std::string::npos ? name : name.substr(0, dot);
        if (!out.empty() && thisStem == stem && dot != std::string::npos) {
            out += ' ';
            out += name.substr(dot);
            continue;
        }
        if (!out.empty())
            out += ", ";
        out += name;
        stem = thisStem;
    }
    return out;
}

// Tracks how deeply GetImage is nested: the first scope clears what the previous lookup on this
// thread collected, and nested scopes add to it.
struct AttemptScope {
    AttemptScope()
    {
        if (t_attempt.depth++ == 0) {
            t_attempt.names.clear();
            t_attempt.firstError.clear();
        }
    }
    ~AttemptScope() { --t_attempt.depth; }
    AttemptScope(const AttemptScope&) = delete;
    AttemptScope& operator=(const AttemptScope&) = delete;
    bool Outermost() const { return t_attempt.depth == 1; }
};

bool EqualsNoCase(const std::string& a, const char* b)
{
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    // Both strings must end together, so ".jp" does not match ".jpg".
    return i == a.size() && b[i] == 0;
}
} // namespace

// The sides are widened before the multiplication so that the product is not formed in int.
Image::Image(int w, int h) : width(w), height(h), bits(new uint32_t[static_cast<size_t>(w) * static_cast<size_t>(h)]) {}

Image::~Image()
{
    delete[] bits;
}

void SetAlphaOnlyColor(uint32_t rgb)
{
    g_alphaOnlyColor = rgb & 0xFFFFFF;
}

uint32_t GetAlphaOnlyColor()
{
    return g_alphaOnlyColor;
}

const std::string& LastError()
{
    // The reference is to this thread's own string, so its text changes with the next error set
    // here.
    return t_lastError;
}

void SetLastError(std::string text)
{
    t_lastError = std::move(text);
}

void SetOpenError(const std::string& path)
{
    // The fixed prefix matters: GetImage recognises a file that could not be opened by it.
    t_lastError = kCannotOpen + path;
}

Image* GetImage(const std::string& path, bool alphaLookup)
{
    AttemptScope attempt;
    const size_t dot = path.rfind('.');
    const size_t bs = path.rfind('\\');
    const size_t fs = path.rfind('/');
    // Position of the last separator of either kind; -1 when there is none, which makes the cut at
    // slash + 1 begin at 0.
    long slash = -1;
    if (bs != std::string::npos)
        slash = static_cast<long>(bs);
    if (fs != std::string::npos && static_cast<long>(fs) > slash)
        slash = static_cast<long>(fs);

    std::string stem = path;
    std::string ext;
    // A dot before the last separator belongs to a folder, so "a.b\c" has no extension and is all
    // stem.
    if (dot != std::string::npos && static_cast<long>(dot) > slash) {
        stem = path.substr(0, dot);
        ext = path.substr(dot);
    }

    struct Reader {
        const char* ext;
        Image* (*read)(const std::string&);
    };
    static const Reader readers[] = {
        {".tga", ReadTGAImage}, {".jpg", ReadJPEGImage}, {".png", ReadPNGImage},
        {".gif", ReadGIFImage}, {".j2k", ReadJ2KImage}, {".jp2", ReadJ2KImage},
    };
    Image* colour = nullptr;
    // Without an extension the readers run in table order and the first success wins. With one,
    // only its own row runs, under the table's lower-case spelling; an extension not in the table
    // runs none.
    for (const Reader& r : readers) {
        if (!ext.empty() && !EqualsNoCase(ext, r.ext))
            continue;
        t_attempt.names.push_back(stem + r.ext);
        colour = r.read(stem + r.ext);
        if (colour)
            break;
        // A file that exists but fails to decode says more than the names that are absent.
        if (t_attempt.firstError.empty() && LastError().rfind(kCannotOpen, 0) != 0)
            t_attempt.firstError = LastError();
    }

    if (alphaLookup) {
        // For "ui\a" the companions are "ui\_a" and then "ui\a_", each tried with every extension.
        const size_t cut = static_cast<size_t>(slash + 1);
        Image* alpha = GetImage(path.substr(0, cut) + "_" + path.substr(cut), false);
        if (!alpha)
            alpha = GetImage(path + "_", false);
        if (alpha) {
            // With no colour file the companion itself is the result, its low byte moved into the
            // alpha: 0xFF808080 with white becomes 0x80FFFFFF.
            if (!colour) {
                const uint32_t rgb = GetAlphaOnlyColor();
                const size_t n = static_cast<size_t>(alpha->width) * static_cast<size_t>(alpha->height);
                for (size_t i = 0; i < n; ++i)
                    alpha->bits[i] = (alpha->bits[i] << 24) | rgb;
                SetLastError({});
                return alpha;
            }
            // A companion of another size is dropped, and the colour image keeps its own alpha.
            if (alpha->width == colour->width && alpha->height == colour->height) {
                const size_t n = static_cast<size_t>(colour->width) * static_cast<size_t>(colour->height);
                for (size_t i = 0; i < n; ++i)
                    colour->bits[i] = (colour->bits[i] & 0x00FFFFFF) | (alpha->bits[i] << 24);
            }
            delete alpha;
        }
    }
    if (colour) {
        // Readers that failed on the way, such as for an absent companion, may have left a text
        // behind.
        SetLastError({});
        return colour;
    }
    std::string reason = t_attempt.firstError.empty() ? kCannotOpen + path : t_attempt.firstError;
    if (attempt.Outermost() && !t_attempt.names.empty())
        reason += "; names tried: " + NamesTried(t_attempt.names);
    SetLastError(std::move(reason));
    return nullptr;
}

Image* LoadImageWithAlpha(const std::string& path)
{
    return GetImage(path, true);
}

} // namespace ImageLib
