// The manifest language: one directive a line, '#' starts a comment line. Indented lines
// belong to the directive above them (a widget's properties, an animation's keys).
//
//   layout <path>
//   widget <Class> <Name> [<left> <top> <width> <height>]
//       <Property> <value ...>          (value to the end of the line, may be empty or "quoted")
//       @parent <name>
//       @caption <text ...>             what a button's placeholder picture shows
//       @fill                           a picture without an image meant to fill its rectangle
//   animation <path> [<start> <end>]
//       <widget>|<Property> <frame> <value ...>
//   image <path> <width> <height> [<label ...>]
//   mask <path> <width> <height> <left> <top> <width> <height> [<left> <top> <width> <height> ...]
//                                       opaque but for the clear holes the rectangles give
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

#include "platform/FileRead.h"
#include "studio/hxManager.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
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

// One manifest file read line by line; every step answers false with the error set.
class ManifestParser {
public:
    ManifestParser(const std::string& file, Manifests& into, std::string& error) : m_file(file), m_into(into), m_error(error)
    {
    }

    bool Parse(const std::string& text)
    {
        std::istringstream in(text);
        std::string raw;
        while (std::getline(in, raw)) {
            ++m_lineNo;
            if (!raw.empty() && raw.back() == '\r')
                raw.pop_back();
            if (!ParseLine(raw))
                return false;
        }
        return true;
    }

private:
    enum class Open { None, Layout, Widget, Animation, File };

    bool Fail(const std::string& why)
    {
        m_error = m_file + ":" + std::to_string(m_lineNo) + ": " + why;
        return false;
    }

    bool ParseLine(const std::string& raw)
    {
        const size_t first = raw.find_first_not_of(" \t");
        if (first == std::string::npos) {
            ++m_blankLines;
            return true;
        }
        const bool indented = first > 0;
        if (indented && m_open == Open::File) {
            FileBodyLine(raw, first);
            return true;
        }
        m_blankLines = 0;
        if (raw[first] == '#')
            return true;
        std::vector<std::string> w;
        std::string rest;
        if (!Split(raw, w, rest))
            return Fail("unclosed quote");
        if (indented) {
            if (m_open == Open::Widget)
                return WidgetSetting(w, rest);
            if (m_open == Open::Animation)
                return AnimationKey(w, rest);
            return Fail("indented line outside a widget or an animation");
        }
        m_open = Open::None;
        return Directive(w, rest);
    }

    // A file's body is text, '#' and quotes included.
    void FileBodyLine(const std::string& raw, size_t first)
    {
        KitFile& f = m_into.files.back();
        if (f.text.empty() && m_fileIndent.empty())
            m_fileIndent = raw.substr(0, first);
        if (!f.text.empty())
            f.text.append(size_t(m_blankLines), '\n');
        const size_t drop = raw.compare(0, m_fileIndent.size(), m_fileIndent) == 0 ? m_fileIndent.size() : first;
        f.text += raw.substr(drop) + "\n";
        m_blankLines = 0;
    }

    bool WidgetSetting(const std::vector<std::string>& w, const std::string& rest)
    {
        KitWidget& widget = m_into.layouts.back().widgets.back();
        const std::string& kw = w[0];
        if (kw == "@parent") {
            if (w.size() != 2)
                return Fail("@parent takes one widget name");
            widget.parent = w[1];
        } else if (kw == "@caption") {
            if (w.size() < 2)
                return Fail("@caption takes the button's caption");
            widget.caption = Unquote(rest);
        } else if (kw == "@fill") {
            if (w.size() != 1)
                return Fail("@fill takes no value");
            widget.fill = true;
        } else if (kw[0] == '@') {
            return Fail("unknown widget setting '" + kw + "'");
        } else {
            widget.properties.emplace_back(kw, Unquote(rest));
        }
        return true;
    }

    bool AnimationKey(const std::vector<std::string>& w, const std::string& rest)
    {
        KitAnimation& a = m_into.animations.back();
        const std::string& kw = w[0];
        int frame = 0;
        if (w.size() < 2 || kw.find('|') == std::string::npos || kw.front() == '|' || kw.back() == '|')
            return Fail("an animation key is '<widget>|<Property> <frame> <value>'");
        if (!ToInt(w[1], frame) || frame < 0)
            return Fail("bad frame '" + w[1] + "'");
        std::string value;
        const size_t at = rest.find_first_of(" \t");
        if (at != std::string::npos)
            value = rest.substr(rest.find_first_not_of(" \t", at));
        a.tracks[kw].push_back({frame, Unquote(value)});
        return true;
    }

    bool Directive(const std::vector<std::string>& w, const std::string& rest)
    {
        const std::string& kw = w[0];
        if (kw == "layout") {
            if (w.size() != 2)
                return Fail("layout takes one path");
            m_into.layouts.push_back({w[1], {}});
            m_open = Open::Layout;
            return true;
        }
        if (kw == "widget")
            return Widget(w);
        if (kw == "animation")
            return Animation(w);
        if (kw == "image")
            return Image(w);
        if (kw == "strip")
            return Strip(w);
        if (kw == "mask")
            return Mask(w);
        if (kw == "font" || kw == "sound" || kw == "soundtable")
            return FontOrSound(w);
        if (kw == "text")
            return Text(w, rest);
        if (kw == "archive") {
            if (w.size() != 2)
                return Fail("archive takes one path");
            m_into.archives.push_back(w[1]);
            return true;
        }
        if (kw == "file")
            return File(w);
        if (kw == "ini") {
            if (w.size() < 4)
                return Fail("ini takes a file, a section, a key and a value");
            m_into.inis.push_back({w[1], w[2], w[3], Line{w}.rest(4)});
            return true;
        }
        return Fail("unknown directive '" + kw + "'");
    }

    bool Widget(const std::vector<std::string>& w)
    {
        if (m_into.layouts.empty() || m_into.layouts.back().path.empty())
            return Fail("widget outside a layout");
        // Widgets belong to the last layout of this file.
        if (w.size() != 3 && w.size() != 7)
            return Fail("widget takes a class, a name and optionally left top width height");
        KitWidget widget;
        widget.className = w[1];
        widget.name = w[2];
        widget.file = m_file;
        widget.line = m_lineNo;
        if (!hxManager::FindClass(widget.className))
            return Fail("unknown widget class '" + widget.className + "'");
        if (w.size() == 7) {
            widget.hasRect = true;
            if (!ToInt(w[3], widget.left) || !ToInt(w[4], widget.top) || !ToInt(w[5], widget.width) ||
                !ToInt(w[6], widget.height) || widget.width < 0 || widget.height < 0)
                return Fail("bad rectangle");
        }
        m_into.layouts.back().widgets.push_back(std::move(widget));
        m_open = Open::Widget;
        return true;
    }

    bool Animation(const std::vector<std::string>& w)
    {
        if (w.size() != 2 && w.size() != 4)
            return Fail("animation takes a path and optionally start and end frames");
        KitAnimation a;
        a.path = w[1];
        a.file = m_file;
        a.line = m_lineNo;
        if (w.size() == 4 && (!ToInt(w[2], a.start) || !ToInt(w[3], a.end) || a.end < a.start || a.start < 0))
            return Fail("bad frame range");
        m_into.animations.push_back(std::move(a));
        m_open = Open::Animation;
        return true;
    }

    bool Image(const std::vector<std::string>& w)
    {
        KitImage im;
        if (w.size() < 4 || !ToInt(w[2], im.width) || !ToInt(w[3], im.height) || im.width <= 0 || im.height <= 0 ||
            im.width > 4096 || im.height > 4096)
            return Fail("image takes a path, a width and a height (1 to 4096)");
        im.path = w[1];
        im.label = w.size() > 4 ? Line{w}.rest(4) : w[1];
        m_into.images.push_back(im);
        return true;
    }

    bool Mask(const std::vector<std::string>& w)
    {
        KitImage im;
        im.mask = true;
        bool ok = w.size() >= 8 && (w.size() - 4) % 4 == 0 && ToInt(w[2], im.width) && ToInt(w[3], im.height) &&
                  im.width > 0 && im.height > 0 && im.width <= 4096 && im.height <= 4096;
        for (size_t i = 4; ok && i + 3 < w.size(); i += 4) {
            KitImage::Hole h;
            ok = ToInt(w[i], h.left) && ToInt(w[i + 1], h.top) && ToInt(w[i + 2], h.width) &&
                 ToInt(w[i + 3], h.height) && h.width >= 0 && h.height >= 0;
            im.holes.push_back(h);
        }
        if (!ok)
            return Fail("mask takes a path, a width and a height (1 to 4096) and each hole's left, top, width and "
                        "height");
        // Every hole is a test of every pixel when the mask is written: a close field needs a few.
        constexpr size_t kMaxHoles = 64;
        if (im.holes.size() > kMaxHoles)
            return Fail("mask has " + std::to_string(im.holes.size()) + " holes, more than " +
                        std::to_string(kMaxHoles));
        for (size_t i = 0; i < im.holes.size(); ++i) {
            const KitImage::Hole& h = im.holes[i];
            const std::string which = "mask hole " + std::to_string(i + 1) + " (" + w[4 + 4 * i] + " " +
                                      w[5 + 4 * i] + " " + w[6 + 4 * i] + " " + w[7 + 4 * i] + ") clears nothing: ";
            if (h.width == 0 || h.height == 0)
                return Fail(which + "it has no " + (h.width == 0 ? "width" : "height"));
            if (int64_t(h.left) + h.width <= 0 || int64_t(h.top) + h.height <= 0 || h.left >= im.width ||
                h.top >= im.height)
                return Fail(which + "it lies wholly outside the " + std::to_string(im.width) + " x " +
                            std::to_string(im.height) + " mask");
        }
        im.path = w[1];
        m_into.images.push_back(im); // no label: nothing of it is drawn
        return true;
    }

    bool Strip(const std::vector<std::string>& w)
    {
        KitImage im;
        int frameWidth = 0, repeat = 0;
        if (w.size() < 6 || !ToInt(w[2], frameWidth) || !ToInt(w[3], im.height) || !ToInt(w[4], repeat) ||
            frameWidth <= 0 || im.height <= 0 || im.height > 4096 || repeat <= 0 || repeat > 64)
            return Fail("strip takes a path, a frame width, a height, a repeat count and labels");
        for (size_t i = 5; i < w.size(); ++i)
            for (int r = 0; r < repeat; ++r)
                im.frames.push_back(w[i]);
        if (im.frames.size() * size_t(frameWidth) > 4096)
            return Fail("strip wider than 4096");
        im.width = int(im.frames.size()) * frameWidth;
        im.path = w[1];
        im.label = w[1];
        m_into.images.push_back(im);
        return true;
    }

    // "font", "sound" and "soundtable".
    bool FontOrSound(const std::vector<std::string>& w)
    {
        if (w[0] == "font") {
            KitFont f;
            if (w.size() < 3 || !ToInt(w[2], f.size) || f.size < 4 || f.size > 200)
                return Fail("font takes a path and a size (4 to 200)");
            f.path = w[1];
            f.face = w.size() > 3 ? Line{w}.rest(3) : "DejaVu Sans";
            if (!platform::gdi::MatchFacePattern(f.face).matched)
                return Fail("font face \"" + f.face + "\" is no fontconfig pattern that a face matches "
                            "(\"Family\", \"Family:bold\", \"Family:italic\", \"Sans:bold:italic\")");
            m_into.fonts.push_back(f);
        } else if (w[0] == "sound") {
            KitSound s;
            if (w.size() != 3 || !ToSeconds(w[2], s.seconds))
                return Fail("sound takes a path and a length in seconds");
            s.path = w[1];
            m_into.sounds.push_back(s);
        } else if (w.size() != 2 || !ToSeconds(w[1], m_into.soundTableSeconds)) {
            return Fail("soundtable takes a length in seconds");
        }
        return true;
    }

    bool Text(const std::vector<std::string>& w, const std::string& rest)
    {
        if (w.size() < 3)
            return Fail("text takes a section and a key");
        // The key and the English text stand in the raw line after the section.
        std::string body = rest.substr(std::min(rest.size(), rest.find(w[1]) + w[1].size()));
        body.erase(0, body.find_first_not_of(" \t"));
        KitText t;
        t.section = w[1];
        const size_t eq = body.find(" = ");
        t.key = eq == std::string::npos ? body : body.substr(0, eq);
        t.english = eq == std::string::npos ? body : body.substr(eq + 3);
        if (t.key.empty())
            return Fail("empty text key");
        m_into.texts.push_back(t);
        return true;
    }

    bool File(const std::vector<std::string>& w)
    {
        if (w.size() != 2)
            return Fail("file takes one path");
        for (const KitFile& f : m_into.files)
            if (f.path == w[1])
                return Fail("file '" + w[1] + "' declared twice (first at " + f.file + ":" + std::to_string(f.line) +
                            ")");
        m_into.files.push_back({w[1], std::string(), m_file, m_lineNo});
        m_fileIndent.clear();
        m_open = Open::File;
        return true;
    }

    const std::string& m_file;
    Manifests& m_into;
    std::string& m_error;
    Open m_open = Open::None;
    std::string m_fileIndent; // the indentation the body of a file directive drops
    int m_blankLines = 0;     // blank lines seen in a file body, kept once more text follows
    int m_lineNo = 0;
};

} // namespace

bool ParseManifest(const std::string& text, const std::string& file, Manifests& into, std::string& error)
{
    hxRegisterWidgetClasses();
    return ManifestParser(file, into, error).Parse(text);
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

namespace {

// How many things the manifests declare so far (the sound table counts as one).
size_t Count(const Manifests& m)
{
    size_t widgets = 0;
    for (const KitLayout& l : m.layouts)
        widgets += l.widgets.size() + (l.path.empty() ? 0 : 1);
    return widgets + m.animations.size() + m.images.size() + m.fonts.size() + m.sounds.size() + m.texts.size() +
           m.inis.size() + m.files.size() + m.archives.size() + (m.soundTableSeconds >= 0.0 ? 1 : 0);
}

} // namespace

bool ReadManifestFolder(const std::string& folder, Manifests& into, std::string& error)
{
    namespace fs = std::filesystem;
    // A manifest is a page of text: far below this.
    constexpr uint64_t kMaxManifestBytes = 16u << 20;
    if (const std::string why = platform::DescribeInputFolder(folder); !why.empty()) {
        error = "the manifest folder " + folder + ": " + why;
        return false;
    }
    std::vector<fs::path> files;
    std::error_code ec;
    // Links to folders are not followed; a "*.kit" that is not a regular file is refused
    // when it is read.
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code tec;
        if (it->path().extension() == ".kit" && !(it->is_directory(tec) && it->is_symlink(tec)))
            files.push_back(it->path());
    }
    if (ec) {
        error = folder + ": " + ec.message();
        return false;
    }
    if (files.empty()) {
        error = "the manifest folder " + folder + " holds no manifest (*.kit)";
        return false;
    }
    std::sort(files.begin(), files.end());
    for (const fs::path& p : files) {
        // Lexically: a link must be named as it lies in the folder, not as where it leads.
        const std::string shown = p.lexically_relative(folder).generic_string();
        std::string text;
        if (const platform::FileReadResult r = platform::ReadRegularFile(p, text, kMaxManifestBytes);
            r != platform::FileReadResult::Ok) {
            error = (shown.empty() ? p.string() : shown) + ": " + platform::DescribeFileRead(r, kMaxManifestBytes);
            return false;
        }
        // A layout never continues into the next file.
        into.layouts.push_back({});
        const size_t before = Count(into);
        if (!ParseManifest(text, shown.empty() ? p.string() : shown, into, error))
            return false;
        // A manifest of nothing but blanks and comments is most likely a file cut short.
        if (Count(into) == before) {
            error = (shown.empty() ? p.string() : shown) + ": it is empty: it declares nothing";
            return false;
        }
    }
    into.layouts.erase(std::remove_if(into.layouts.begin(), into.layouts.end(),
                                      [](const KitLayout& l) { return l.path.empty(); }),
                       into.layouts.end());
    MergeLayoutsOfOnePath(into);
    return true;
}

} // namespace contentkit
