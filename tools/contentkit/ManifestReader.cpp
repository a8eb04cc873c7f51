// The manifest language: one directive a line, '#' starts a comment line. Indented lines
// belong to the directive above them (a widget's properties, an animation's keys).
//
//   layout <path>
//   widget <Class> <Name> [<left> <top> <width> <height>]
//       <Property> <value ...>          (value to the end of the line, may be empty or "quoted")
//       @parent <name>
//   animation <path> [<start> <end>]
//       <widget>|<Property> <frame> <value ...>
//   image <path> <width> <height> [<label ...>]
//   strip <path> <frame width> <height> <repeat> <label ...>
//                                       one frame per label, each label <repeat> times
//   font <path> <size> [<face ...>]
//   sound <path> <seconds>
//   soundtable <seconds>
//   text <section> <key ...> [= <english ...>]
//   ini <file> <section> <key> <value ...>
//   archive <path>                      an empty group archive
//   file <path>                         a plain file; its text on the indented lines below
//       <text ...>                      (verbatim after the first body line's indentation;
//                                        blank lines inside the body are kept)
//
// A word holding blanks is written in double quotes ("Particle Source").
#include "tools/contentkit/ContentKit.h"

#include "studio/hxManager.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace contentkit {
namespace {

struct Line {
    std::vector<std::string> words;
    std::string rest(size_t from) const
    {
        std::string out;
        for (size_t i = from; i < words.size(); ++i) {
            if (!out.empty())
                out += ' ';
            out += words[i];
        }
        return out;
    }
};

// Splits at blanks; double quotes group. Returns false on an unclosed quote.
bool Split(const std::string& text, std::vector<std::string>& words, std::string& restAfterTwo)
{
    words.clear();
    restAfterTwo.clear();
    size_t i = 0;
    const size_t n = text.size();
    while (i < n) {
        while (i < n && (text[i] == ' ' || text[i] == '\t'))
            ++i;
        if (i >= n)
            break;
        if (words.size() == 1) // the raw text after the first word, for free-form values
            restAfterTwo = text.substr(i);
        std::string w;
        if (text[i] == '"') {
            const size_t close = text.find('"', i + 1);
            if (close == std::string::npos)
                return false;
            w = text.substr(i + 1, close - i - 1);
            i = close + 1;
        } else {
            while (i < n && text[i] != ' ' && text[i] != '\t')
                w += text[i++];
        }
        words.push_back(w);
    }
    while (!restAfterTwo.empty() && (restAfterTwo.back() == ' ' || restAfterTwo.back() == '\t'))
        restAfterTwo.pop_back();
    return true;
}

// A value to the end of the line; one wholly in double quotes stands without them, which
// is how an empty value or one with outer blanks is written.
std::string Unquote(const std::string& v)
{
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"')
        return v.substr(1, v.size() - 2);
    return v;
}

bool ToInt(const std::string& s, int& out)
{
    if (s.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(s.c_str(), &end, 10);
    if (*end || errno || v < -1000000 || v > 1000000)
        return false;
    out = int(v);
    return true;
}

bool ToSeconds(const std::string& s, double& out)
{
    if (s.empty())
        return false;
    char* end = nullptr;
    out = std::strtod(s.c_str(), &end);
    return !*end && out >= 0.0 && out <= 600.0;
}

} // namespace

bool ParseManifest(const std::string& text, const std::string& file, Manifests& into, std::string& error)
{
    hxRegisterWidgetClasses();
    enum class Open { None, Layout, Widget, Animation, File } open = Open::None;
    std::string fileIndent; // the indentation the body of a file directive drops
    int blankLines = 0;     // blank lines seen in a file body, kept once more text follows
    std::istringstream in(text);
    std::string raw;
    int lineNo = 0;
    auto fail = [&](const std::string& why) {
        error = file + ":" + std::to_string(lineNo) + ": " + why;
        return false;
    };
    while (std::getline(in, raw)) {
        ++lineNo;
        if (!raw.empty() && raw.back() == '\r')
            raw.pop_back();
        const size_t first = raw.find_first_not_of(" \t");
        if (first == std::string::npos) {
            ++blankLines;
            continue;
        }
        const bool indented = first > 0;
        if (indented && open == Open::File) {
            // A file's body is text, '#' and quotes included.
            KitFile& f = into.files.back();
            if (f.text.empty() && fileIndent.empty())
                fileIndent = raw.substr(0, first);
            if (!f.text.empty())
                f.text.append(size_t(blankLines), '\n');
            const size_t drop = raw.compare(0, fileIndent.size(), fileIndent) == 0 ? fileIndent.size() : first;
            f.text += raw.substr(drop) + "\n";
            blankLines = 0;
            continue;
        }
        blankLines = 0;
        if (raw[first] == '#')
            continue;
        std::vector<std::string> w;
        std::string rest;
        if (!Split(raw, w, rest))
            return fail("unclosed quote");
        const std::string& kw = w[0];

        if (indented) {
            if (open == Open::Widget) {
                KitWidget& widget = into.layouts.back().widgets.back();
                if (kw == "@parent") {
                    if (w.size() != 2)
                        return fail("@parent takes one widget name");
                    widget.parent = w[1];
                } else if (kw[0] == '@') {
                    return fail("unknown widget setting '" + kw + "'");
                } else {
                    widget.properties.emplace_back(kw, Unquote(rest));
                }
                continue;
            }
            if (open == Open::Animation) {
                KitAnimation& a = into.animations.back();
                int frame = 0;
                if (w.size() < 2 || kw.find('|') == std::string::npos || kw.front() == '|' || kw.back() == '|')
                    return fail("an animation key is '<widget>|<Property> <frame> <value>'");
                if (!ToInt(w[1], frame) || frame < 0)
                    return fail("bad frame '" + w[1] + "'");
                std::string value;
                const size_t at = rest.find_first_of(" \t");
                if (at != std::string::npos)
                    value = rest.substr(rest.find_first_not_of(" \t", at));
                a.tracks[kw].push_back({frame, Unquote(value)});
                continue;
            }
            return fail("indented line outside a widget or an animation");
        }

        open = Open::None;
        if (kw == "layout") {
            if (w.size() != 2)
                return fail("layout takes one path");
            into.layouts.push_back({w[1], {}});
            open = Open::Layout;
        } else if (kw == "widget") {
            if (into.layouts.empty() || into.layouts.back().path.empty())
                return fail("widget outside a layout");
            // Widgets belong to the last layout of this file.
            if (w.size() != 3 && w.size() != 7)
                return fail("widget takes a class, a name and optionally left top width height");
            KitWidget widget;
            widget.className = w[1];
            widget.name = w[2];
            widget.file = file;
            widget.line = lineNo;
            if (!hxManager::FindClass(widget.className))
                return fail("unknown widget class '" + widget.className + "'");
            if (w.size() == 7) {
                widget.hasRect = true;
                if (!ToInt(w[3], widget.left) || !ToInt(w[4], widget.top) || !ToInt(w[5], widget.width) ||
                    !ToInt(w[6], widget.height) || widget.width < 0 || widget.height < 0)
                    return fail("bad rectangle");
            }
            into.layouts.back().widgets.push_back(std::move(widget));
            open = Open::Widget;
        } else if (kw == "animation") {
            if (w.size() != 2 && w.size() != 4)
                return fail("animation takes a path and optionally start and end frames");
            KitAnimation a;
            a.path = w[1];
            a.file = file;
            a.line = lineNo;
            if (w.size() == 4 && (!ToInt(w[2], a.start) || !ToInt(w[3], a.end) || a.end < a.start || a.start < 0))
                return fail("bad frame range");
            into.animations.push_back(std::move(a));
            open = Open::Animation;
        } else if (kw == "image") {
            KitImage im;
            if (w.size() < 4 || !ToInt(w[2], im.width) || !ToInt(w[3], im.height) || im.width <= 0 ||
                im.height <= 0 || im.width > 4096 || im.height > 4096)
                return fail("image takes a path, a width and a height (1 to 4096)");
            im.path = w[1];
            im.label = w.size() > 4 ? Line{w}.rest(4) : w[1];
            into.images.push_back(im);
        } else if (kw == "strip") {
            KitImage im;
            int frameWidth = 0, repeat = 0;
            if (w.size() < 6 || !ToInt(w[2], frameWidth) || !ToInt(w[3], im.height) || !ToInt(w[4], repeat) ||
                frameWidth <= 0 || im.height <= 0 || im.height > 4096 || repeat <= 0 || repeat > 64)
                return fail("strip takes a path, a frame width, a height, a repeat count and labels");
            for (size_t i = 5; i < w.size(); ++i)
                for (int r = 0; r < repeat; ++r)
                    im.frames.push_back(w[i]);
            if (im.frames.size() * size_t(frameWidth) > 4096)
                return fail("strip wider than 4096");
            im.width = int(im.frames.size()) * frameWidth;
            im.path = w[1];
            im.label = w[1];
            into.images.push_back(im);
        } else if (kw == "font") {
            KitFont f;
            if (w.size() < 3 || !ToInt(w[2], f.size) || f.size < 4 || f.size > 200)
                return fail("font takes a path and a size (4 to 200)");
            f.path = w[1];
            f.face = w.size() > 3 ? Line{w}.rest(3) : "DejaVu Sans";
            into.fonts.push_back(f);
        } else if (kw == "sound") {
            KitSound s;
            if (w.size() != 3 || !ToSeconds(w[2], s.seconds))
                return fail("sound takes a path and a length in seconds");
            s.path = w[1];
            into.sounds.push_back(s);
        } else if (kw == "soundtable") {
            if (w.size() != 2 || !ToSeconds(w[1], into.soundTableSeconds))
                return fail("soundtable takes a length in seconds");
        } else if (kw == "text") {
            if (w.size() < 3)
                return fail("text takes a section and a key");
            // The key and the English text stand in the raw line after the section.
            std::string body = rest.substr(std::min(rest.size(), rest.find(w[1]) + w[1].size()));
            body.erase(0, body.find_first_not_of(" \t"));
            KitText t;
            t.section = w[1];
            const size_t eq = body.find(" = ");
            t.key = eq == std::string::npos ? body : body.substr(0, eq);
            t.english = eq == std::string::npos ? body : body.substr(eq + 3);
            if (t.key.empty())
                return fail("empty text key");
            into.texts.push_back(t);
        } else if (kw == "archive") {
            if (w.size() != 2)
                return fail("archive takes one path");
            into.archives.push_back(w[1]);
        } else if (kw == "file") {
            if (w.size() != 2)
                return fail("file takes one path");
            for (const KitFile& f : into.files)
                if (f.path == w[1])
                    return fail("file '" + w[1] + "' declared twice (first at " + f.file + ":" +
                                std::to_string(f.line) + ")");
            into.files.push_back({w[1], std::string(), file, lineNo});
            fileIndent.clear();
            open = Open::File;
        } else if (kw == "ini") {
            if (w.size() < 4)
                return fail("ini takes a file, a section, a key and a value");
            into.inis.push_back({w[1], w[2], w[3], Line{w}.rest(4)});
        } else {
            return fail("unknown directive '" + kw + "'");
        }
    }
    return true;
}

void MergeLayoutsOfOnePath(Manifests& m)
{
    auto lower = [](std::string s) {
        for (char& c : s)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        return s;
    };
    std::vector<KitLayout> merged;
    std::map<std::string, size_t> index;
    for (KitLayout& layout : m.layouts) {
        auto [at, fresh] = index.emplace(lower(layout.path), merged.size());
        if (fresh) {
            merged.push_back(std::move(layout));
            continue;
        }
        KitLayout& first = merged[at->second];
        std::map<std::string, std::string> classOf;
        for (const KitWidget& w : first.widgets)
            classOf.emplace(w.name, w.className);
        for (KitWidget& w : layout.widgets) {
            auto known = classOf.find(w.name);
            // The same widget declared by two manifests (an item two scenes deal in) is one widget.
            if (known != classOf.end() && known->second == w.className)
                continue;
            first.widgets.push_back(std::move(w));
        }
    }
    m.layouts = std::move(merged);
}

bool ReadManifestFolder(const std::string& folder, Manifests& into, std::string& error)
{
    namespace fs = std::filesystem;
    std::vector<fs::path> files;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file() && it->path().extension() == ".kit")
            files.push_back(it->path());
    if (ec) {
        error = folder + ": " + ec.message();
        return false;
    }
    std::sort(files.begin(), files.end());
    for (const fs::path& p : files) {
        std::ifstream f(p, std::ios::binary);
        std::stringstream ss;
        ss << f.rdbuf();
        const std::string shown = fs::relative(p, folder, ec).generic_string();
        // A layout never continues into the next file.
        into.layouts.push_back({});
        if (!ParseManifest(ss.str(), shown.empty() ? p.string() : shown, into, error))
            return false;
    }
    into.layouts.erase(std::remove_if(into.layouts.begin(), into.layouts.end(),
                                      [](const KitLayout& l) { return l.path.empty(); }),
                       into.layouts.end());
    MergeLayoutsOfOnePath(into);
    return true;
}

} // namespace contentkit
