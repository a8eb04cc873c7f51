#include "localisation/LocScan.h"

#include "files/FileIndex.h"
#include "files/GrpFile.h"
#include "files/XmlDepth.h"
#include "localisation/LocTable.h"
#include "localisation/LocWorkbook.h"
#include "platform/Log.h"

#include <tinyxml.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <set>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string gDataFolder;

std::string Lower(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return s;
}

std::string Backslashed(std::string s)
{
    std::replace(s.begin(), s.end(), '/', '\\');
    return s;
}

std::string DataFolder()
{
    std::string f = gDataFolder.empty() ? GetFileIndexBaseFolder() : gDataFolder;
    if (!f.empty() && f.back() != '/')
        f += '/';
    return f;
}

// The part of a path below the data folder, so that a data folder which itself lies under
// some "screen" folder does not decide the section.
std::string DataRelative(const std::string& path)
{
    const std::string base = DataFolder();
    if (!base.empty() && path.compare(0, base.size(), base) == 0)
        return path.substr(base.size());
    return path;
}

bool LoadDocument(const std::string& path, TiXmlDocument& doc)
{
    std::string bytes;
    if (!LocReadDataFile(path, bytes))
        return false;
    std::string why;
    if (!Fw::CheckXmlDepth(bytes, &why)) {
        platform::LogWarning("Not read: " + path + ": " + why + "\n");
        return false;
    }
    ParseUtf8Xml(doc, std::move(bytes));
    return !doc.Error();
}

// Directory entries sorted by name, so a scan does not depend on the file system's order.
std::vector<fs::directory_entry> List(const std::string& folder)
{
    std::vector<fs::directory_entry> out;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        out.push_back(*it);
    std::sort(out.begin(), out.end(),
              [](const auto& a, const auto& b) { return a.path().filename() < b.path().filename(); });
    return out;
}

std::string WithSlash(std::string folder)
{
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder;
}

// Walks a folder tree in name order and hands each file (path, name) to `onFile`. A link is
// never followed into a folder, each folder is read once (by its real identity), and a file
// link that leads out of the tree is skipped: links planted in the tree cannot make the scan
// run for ever or read outside it.
class FolderWalk {
public:
    explicit FolderWalk(std::function<void(const std::string& path, const std::string& name)> onFile)
        : m_onFile(std::move(onFile))
    {
    }

    void Run(const std::string& folder)
    {
        std::error_code ec;
        m_root = fs::canonical(folder, ec);
        if (ec)
            return;
        Walk(WithSlash(folder));
    }

private:
    void Walk(const std::string& dir)
    {
        struct stat st;
        if (::stat(dir.c_str(), &st) != 0 || !m_seen.insert({st.st_dev, st.st_ino}).second)
            return;
        for (const fs::directory_entry& d : List(dir)) {
            const std::string name = d.path().filename().string();
            std::error_code ec;
            if (d.is_symlink(ec)) {
                std::error_code rec;
                const fs::path real = fs::canonical(d.path(), rec);
                if (rec || fs::is_directory(real, rec) || !Inside(real)) {
                    platform::LogWarning("Scan: skipped the link " + dir + name + "\n");
                    continue;
                }
            } else if (d.is_directory(ec)) {
                if (!name.empty() && name[0] != '.')
                    Walk(dir + name + "/");
                continue;
            }
            m_onFile(dir + name, name);
        }
    }

    bool Inside(const fs::path& real) const
    {
        auto r = m_root.begin();
        auto p = real.begin();
        for (; r != m_root.end(); ++r, ++p)
            if (p == real.end() || *p != *r)
                return false;
        return true;
    }

    std::function<void(const std::string&, const std::string&)> m_onFile;
    fs::path m_root;
    std::set<std::pair<dev_t, ino_t>> m_seen;
};

// The text of a double-quoted string starting at or after `pos`; `pos` moves past its
// closing quote (or to the end when there is none). False when there is no quote at all.
bool NextQuoted(const std::string& s, size_t& pos, std::string& out)
{
    const size_t open = s.find('"', pos);
    if (open == std::string::npos) {
        pos = s.size();
        return false;
    }
    const size_t close = s.find('"', open + 1);
    if (close == std::string::npos) {
        out = s.substr(open + 1);
        pos = s.size();
    } else {
        out = s.substr(open + 1, close - open - 1);
        pos = close + 1;
    }
    return true;
}

enum class Form { Get, GetC, HoItem, String, PicItem, ScrString, HoPicItem };

struct FormDef {
    const char* token;
    Form form;
};

// Each token is split so that a scan of this file does not take them for texts.
const std::string kLocGet = std::string("Loc.") + "Get(";
const std::string kLocGetC = std::string("Loc.") + "GetC(";
const std::string kHoItem = std::string("LOC_GET_") + "HOITEM";
const std::string kString = std::string("LOC_GET_") + "STRING";
const std::string kPicItem = std::string("LOC_GET_") + "PICITEM";
const std::string kScrString = std::string("LOC_GET_") + "SCRSTRING";
const std::string kHoPicItem = std::string("LOC_GET_") + "HOPICITEM";

bool IsNameChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

size_t SkipBlanks(const std::string& s, size_t pos)
{
    while (pos < s.size() && (s[pos] == ' ' || s[pos] == '\t' || s[pos] == '\r' || s[pos] == '\n'))
        ++pos;
    return pos;
}

// The string literal at `pos` (after blanks) with the literals that follow it joined, as the
// compiler joins them; false when no literal stands there.
bool JoinedLiteral(const std::string& s, size_t pos, std::string& out)
{
    out.clear();
    bool any = false;
    for (pos = SkipBlanks(s, pos); pos < s.size() && s[pos] == '"'; pos = SkipBlanks(s, pos)) {
        std::string piece;
        NextQuoted(s, pos, piece);
        out += piece;
        any = true;
    }
    return any;
}

// Scene lines the scene base looks up at run time in the file's "_msg" section, written
// without a lookup form: a literal handed to the base's Line, and a literal given as a
// designated initializer to a row field named "line" or "line" + a capital (lineWhenNothing,
// lineWhenOther). The tokens are split so this file holds neither.
const std::string kSceneLine = std::string("Li") + "ne(";
const std::string kRowLine = std::string(".li") + "ne";

void ScanSceneLines(const std::string& file, const std::string& fileBase)
{
    const std::string section = fileBase + "_msg";
    std::string text;
    for (size_t at = file.find(kSceneLine); at != std::string::npos; at = file.find(kSceneLine, at + 1))
        if ((at == 0 || !IsNameChar(file[at - 1])) && JoinedLiteral(file, at + kSceneLine.size(), text))
            AddScannedText(LocSourceText(text), section, {});
    for (size_t at = file.find(kRowLine); at != std::string::npos; at = file.find(kRowLine, at + 1)) {
        if (at > 0 && IsNameChar(file[at - 1]))
            continue;
        size_t pos = at + kRowLine.size();
        if (pos < file.size() && file[pos] >= 'a' && file[pos] <= 'z')
            continue; // ".linear", ".lines": another word
        while (pos < file.size() && IsNameChar(file[pos]))
            ++pos;
        pos = SkipBlanks(file, pos);
        if (pos < file.size() && file[pos] == '=' && JoinedLiteral(file, pos + 1, text))
            AddScannedText(LocSourceText(text), section, {});
    }
}

} // namespace

void LocSetScanDataFolder(const std::string& folder) { gDataFolder = folder; }

void LocClearUsageMarks()
{
    for (TLocEntry& e : gLocTable.entries)
        e[kLocColUsage].clear();
}

void LocRemoveUnusedEntries()
{
    auto& v = gLocTable.entries;
    v.erase(std::remove_if(v.begin(), v.end(), [](const TLocEntry& e) { return e[kLocColUsage].empty(); }), v.end());
    gLocTable.Touch();
}

void AddScannedText(std::string text, const std::string& section, const std::string& note)
{
    for (char& c : text)
        if (c == '\r' || c == '\n')
            c = ' ';
    const size_t b = text.find_first_not_of(' ');
    if (b == std::string::npos)
        return;
    text = text.substr(b, text.find_last_not_of(' ') - b + 1);
    const size_t pos = LocFindEntryNode(text, section);
    if (pos < gLocTable.entries.size()) {
        gLocTable.SetSection(pos, section);
        TLocEntry& e = gLocTable.entries[pos];
        e[kLocColNote] = note;
        e[kLocColUsage] = "C";
    } else {
        TLocEntry e;
        e[kLocColKey] = text;
        e[kLocColEnglish] = text;
        e[kLocColSection] = section;
        e[kLocColNote] = note;
        e[kLocColUsage] = "C";
        gLocTable.Append(std::move(e));
    }
}

void ScanSourceFolder(const std::string& folder)
{
    FolderWalk([](const std::string& path, const std::string& name) {
        const std::string lower = Lower(name);
        const size_t cpp = lower.find(".cpp");
        // The file is opened by its real name: on this file system letter case counts.
        if (cpp != std::string::npos)
            ScanSourceFile(path, lower.substr(0, cpp));
    }).Run(folder);
}

void ScanSourceFile(const std::string& path, const std::string& fileBase)
{
    std::string file;
    // A name like "x.cpp.o" passes the name test; a file holding zero bytes is no source.
    if (!LocReadDataFile(path, file) || file.find('\0') != std::string::npos)
        return;
    std::string folderBase = fileBase;
    {
        std::string first = file.substr(0, std::min<size_t>(file.size(), 1023));
        const size_t nl = first.find('\n');
        if (nl != std::string::npos)
            first = first.substr(0, nl + 1);
        if (first.find("//#*#") != std::string::npos) {
            first = first.substr(0, first.find_first_of("\r\n"));
            folderBase = first.size() > 5 ? first.substr(5) : std::string();
        }
    }
    const FormDef forms[] = {{kLocGet.c_str(), Form::Get},         {kLocGetC.c_str(), Form::GetC},
                             {kHoItem.c_str(), Form::HoItem},      {kString.c_str(), Form::String},
                             {kPicItem.c_str(), Form::PicItem},    {kScrString.c_str(), Form::ScrString},
                             {kHoPicItem.c_str(), Form::HoPicItem}};
    for (const FormDef& f : forms) {
        const std::string token = f.token;
        size_t search = 0;
        for (;;) {
            const size_t at = file.find(token, search);
            if (at == std::string::npos)
                break;
            size_t pos = at + token.size();
            std::string note;
            if (f.form == Form::HoItem) {
                const size_t lineStart = file.rfind('\n', at);
                const size_t from = lineStart == std::string::npos ? 0 : lineStart + 1;
                const std::string before = file.substr(from, at - from);
                const size_t call = before.find("AddHiddenObject");
                if (call == std::string::npos) {
                    search = at + 1;
                    continue;
                }
                size_t wpos = call + std::string("AddHiddenObject").size() + 1;
                std::string widget;
                if (wpos <= before.size() && NextQuoted(before, wpos, widget))
                    note = FindWidgetImagePath("screen\\" + folderBase, widget);
            } else if (f.form == Form::PicItem || f.form == Form::HoPicItem) {
                std::string widget;
                NextQuoted(file, pos, widget);
                note = FindWidgetImagePath(f.form == Form::PicItem ? std::string("screen\\inventory")
                                                                   : "screen\\" + folderBase,
                                           widget);
            }
            // The text must begin on the line of the form.
            const size_t quote = file.find('"', pos);
            const size_t nl = file.find('\n', pos);
            if (quote == std::string::npos || (nl != std::string::npos && nl < quote)) {
                search = nl == std::string::npos ? file.size() : nl;
                continue;
            }
            std::string text;
            NextQuoted(file, pos, text);
            std::string section;
            switch (f.form) {
            case Form::Get:
            case Form::GetC: break;
            case Form::HoItem: section = fileBase; break;
            case Form::String: section = fileBase + "_msg"; break;
            case Form::PicItem: section = "inventory"; break;
            case Form::HoPicItem: section = folderBase; break;
            case Form::ScrString:
                section = text;
                text.clear();
                NextQuoted(file, pos, text);
                break;
            }
            AddScannedText(LocSourceText(text), section, note);
            search = pos;
        }
    }
    ScanSceneLines(file, fileBase);
}

void ScanScreenFolder(const std::string& folder)
{
    FolderWalk([](const std::string& path, const std::string& name) {
        const std::string lower = Lower(name);
        if (lower.find(".xml") != std::string::npos)
            ScanLayoutFile(path);
        else if (lower == "text")
            ScanTrailerTextFile(path);
    }).Run(folder);
}

std::string LocLayoutSection(const std::string& path)
{
    const std::string p = Lower(Backslashed(DataRelative(path)));
    const size_t at = p.find("screen\\");
    if (at == std::string::npos)
        return {};
    const size_t from = at + 7;
    const size_t end = p.find('\\', from);
    return p.substr(from, end == std::string::npos ? std::string::npos : end - from) + "_layout";
}

std::string LocTrailerSection(const std::string& path)
{
    const std::string p = Lower(Backslashed(DataRelative(path)));
    const size_t at = p.find("screen\\");
    const size_t last = p.rfind('\\');
    std::string mid;
    if (at != std::string::npos && last != std::string::npos && last >= at + 7)
        mid = p.substr(at + 7, last - at - 7);
    std::replace(mid.begin(), mid.end(), '\\', '_');
    return "trailer_" + mid;
}

void ScanLayoutFile(const std::string& path)
{
    TiXmlDocument doc;
    if (!LoadDocument(path, doc))
        return;
    const TiXmlElement* layout = doc.FirstChildElement("WidgetLayout");
    if (!layout)
        return;
    const std::string section = LocLayoutSection(path);
    for (const TiXmlElement* w = layout->FirstChildElement("Widget"); w; w = w->NextSiblingElement("Widget")) {
        const TiXmlElement* text = w->FirstChildElement("Text");
        const char* value = text ? text->Attribute("value") : nullptr;
        if (value)
            AddScannedText(WideToAnsi(Utf8ToWide(value)), section, {});
    }
}

void ScanTrailerTextFile(const std::string& path)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return;
    const std::string section = LocTrailerSection(path);
    char buf[1024];
    for (;;) {
        if (!std::fgets(buf, sizeof buf, f))
            break;
        if (!std::fgets(buf, sizeof buf, f))
            break;
        std::string line = buf;
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
            line.pop_back();
        if (!line.empty())
            AddScannedText(line, section, {});
        if (!std::fgets(buf, sizeof buf, f) || !std::fgets(buf, sizeof buf, f))
            break;
    }
    std::fclose(f);
}

std::string FindWidgetImagePath(const std::string& folder, const std::string& widgetName)
{
    GrpFolderFind find;
    find.pattern = folder + "\\*.*";
    for (int ok = GrpFindFirstFolder(find); ok; ok = GrpFindNextFolder(find)) {
        const std::string sub = find.foundName;
        std::string r = FindWidgetImagePath(folder + "\\" + sub, widgetName);
        if (!r.empty())
            return r;
    }
    TiXmlDocument doc;
    if (!LoadDocument(folder + "\\layout.xml", doc)) {
        // Not in the index: the loose file under the data folder.
        std::string rel = folder + "\\layout.xml";
        std::replace(rel.begin(), rel.end(), '\\', '/');
        if (DataFolder().empty() || !LoadDocument(DataFolder() + rel, doc))
            return {};
    }
    const TiXmlElement* layout = doc.FirstChildElement("WidgetLayout");
    if (!layout)
        return {};
    for (const TiXmlElement* w = layout->FirstChildElement("Widget"); w; w = w->NextSiblingElement("Widget")) {
        const TiXmlElement* image = w->FirstChildElement("Image");
        const char* name = w->Attribute("name");
        if (!image || !name || widgetName != name)
            continue;
        const char* v = image->Attribute("value");
        const std::string imageName = v ? v : "";
        const bool png = FindFileIndexEntry(imageName + ".png") >= 0;
        std::string rel = imageName + (png ? ".png" : ".jpg");
        std::replace(rel.begin(), rel.end(), '\\', '/');
        return DataFolder() + rel;
    }
    return {};
}
