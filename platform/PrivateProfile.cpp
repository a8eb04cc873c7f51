/*
 * Ini text is split into sections of raw lines, and a key line also carries its lower-cased key
 * and its value. Lookups compare those parsed fields, while writing back joins the raw text, so
 * untouched lines keep their content. The free functions parse the file afresh on each call, and
 * the writer changes one line and saves the whole. Parsing discards whatever the object held, so
 * changes made before a load are lost.
 */
#include "platform/PrivateProfile.h"

#include "platform/AtomicFile.h"
#include "platform/FileRead.h"
#include "platform/Log.h"
#include "platform/UserFolders.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>

namespace platform {

namespace {

// Bytes outside A to Z pass unchanged whatever the locale, so accented names must match exactly.
std::string Lower(const std::string& s)
{
    std::string out = s;
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return out;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// A string of blanks only gives an empty one: b reaches e and the second loop does not run.
std::string Trim(const std::string& s)
{
    size_t b = 0, e = s.size();
    while (b < e && IsBlank(s[b]))
        ++b;
    while (e > b && IsBlank(s[e - 1]))
        --e;
    return s.substr(b, e - b);
}

bool HasLineBreak(const std::string& s) { return s.find_first_of("\r\n") != std::string::npos; }

} // namespace

// The section name may be empty, the key may not. Outer blanks are refused because Parse trims
// names, so such a name would read back as a different one.
bool ProfileNameUsable(const std::string& section, const std::string& key)
{
    if (HasLineBreak(section) || section.find(']') != std::string::npos || Trim(section) != section)
        return false;
    if (key.empty() || HasLineBreak(key) || key.find('=') != std::string::npos || Trim(key) != key)
        return false;
    // Parse skips a line starting with ';' as a comment, and takes one starting with '[' as a
    // header if a ']' follows, even inside the value.
    return key[0] != '[' && key[0] != ';';
}

void ProfileFile::Parse(const std::string& text)
{
    m_sections.clear();
    // This headerless section guarantees that back() below has somewhere to put lines found before
    // the first header.
    m_sections.push_back(Section{{}, false, {}});
    // One CRLF anywhere makes Text() end every line that way; so does empty text, hence a new
    // file.
    m_crlf = text.empty() || text.find("\r\n") != std::string::npos;
    // Otherwise the mark would begin the first header's line, which then names no section:
    // its keys unread, and the next write adding that section a second time.
    m_bom = text.compare(0, 3, "\xEF\xBB\xBF") == 0;
    size_t pos = m_bom ? 3 : 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            end = text.size();
        std::string raw = text.substr(pos, end - pos);
        // After a last line without a line end, pos passes the size and the loop stops.
        pos = end + 1;
        if (!raw.empty() && raw.back() == '\r')
            raw.pop_back();
        const std::string trimmed = Trim(raw);
        // "[ Video ] x" opens section "Video"; the raw line is kept whole. Without a ']' the line
        // is treated like any other.
        if (!trimmed.empty() && trimmed[0] == '[') {
            const size_t close = trimmed.find(']');
            if (close != std::string::npos) {
                m_sections.push_back(Section{Trim(trimmed.substr(1, close - 1)), true, {}});
                m_sections.back().lines.push_back(Line{raw, {}, {}, false});
                continue;
            }
        }
        Line line{raw, {}, {}, false};
        // The first '=' splits, so " Size = a=b" gives key "size" and value " a=b", leading blank
        // included.
        const size_t eq = raw.find('=');
        if (!trimmed.empty() && trimmed[0] != ';' && eq != std::string::npos) {
            line.key = Lower(Trim(raw.substr(0, eq)));
            line.value = raw.substr(eq + 1);
            // A line such as "=5" has no key and stays as plain text.
            line.isKey = !line.key.empty();
        }
        m_sections.back().lines.push_back(std::move(line));
    }
}

bool ProfileFile::Load(const std::string& path)
{
    std::string text;
    if (ReadRegularFile(path, text, kMaxProfileFileBytes) != FileReadResult::Ok) {
        Parse({});
        return false;
    }
    Parse(text);
    return true;
}

// Each line gets a line end, so a file whose last line had none gains one.
std::string ProfileFile::Text() const
{
    const char* eol = m_crlf ? "\r\n" : "\n";
    std::string out = m_bom ? "\xEF\xBB\xBF" : "";
    for (const Section& s : m_sections)
        for (const Line& l : s.lines) {
            out += l.text;
            out += eol;
        }
    return out;
}

bool ProfileFile::Save(const std::string& name) const
{
    // The user's own link to the user's own file is written where it points.
    const std::string path = FollowOwnLink(name).string();
    // What is not a file under the name is left as it is, and said once, not at every write.
    if (const std::string why = DescribeWriteTarget(path); !why.empty()) {
        // Shared by all objects and threads, hence the lock; a path is warned about once per
        // process.
        static std::mutex lock;
        static std::set<std::string> named;
        const std::lock_guard<std::mutex> hold(lock);
        if (named.insert(path).second)
            LogWarning("The settings file " + path + " is not written: " + why + "\n");
        return false;
    }
    return WriteFileAtomically(std::filesystem::path(path), Text());
}

ProfileFile::Section* ProfileFile::FindSection(const std::string& section)
{
    return const_cast<Section*>(static_cast<const ProfileFile*>(this)->FindSection(section));
}

// With repeated headers the first section wins. The pointer holds only until m_sections changes.
const ProfileFile::Section* ProfileFile::FindSection(const std::string& section) const
{
    const std::string want = Lower(section);
    for (const Section& s : m_sections)
        if (s.hasHeader && Lower(s.name) == want)
            return &s;
    return nullptr;
}

// The first line of a repeated key wins. The result points into this object, so it must not
// outlive it or a later change.
const std::string* ProfileFile::Find(const std::string& section, const std::string& key) const
{
    const Section* s = FindSection(section);
    if (!s)
        return nullptr;
    const std::string want = Lower(Trim(key));
    for (const Line& l : s->lines)
        if (l.isKey && l.key == want)
            return &l.value;
    return nullptr;
}

bool ProfileFile::Set(const std::string& section, const std::string& key, const std::string& value)
{
    if (!ProfileNameUsable(section, key) || HasLineBreak(value))
        return false;
    // An object never parsed has no sections yet; this lays down the headerless first one.
    if (m_sections.empty())
        Parse({});
    Line line{key + "=" + value, Lower(key), value, true};
    Section* s = FindSection(section);
    if (!s) {
        m_sections.push_back(Section{section, true, {}});
        m_sections.back().lines.push_back(Line{"[" + section + "]", {}, {}, false});
        m_sections.back().lines.push_back(std::move(line));
        return true;
    }
    for (Line& l : s->lines)
        if (l.isKey && l.key == line.key) {
            // Keep the key as the file spells it.
            const size_t eq = l.text.find('=');
            // Text and value change together, since Text() writes one and Find reads the other.
            // Setting "Size = 3" to "4" gives "Size =4".
            l.text = l.text.substr(0, eq + 1) + value;
            l.value = value;
            return true;
        }
    // After the section's last non-blank line, so blank separators stay before the next header.
    size_t at = s->lines.size();
    // Index 0 is the header, so the search stops at 1. With header, "a=1" and a blank line, at
    // goes from 3 to 2 and the new key lands before the blank.
    while (at > 1 && Trim(s->lines[at - 1].text).empty())
        --at;
    s->lines.insert(s->lines.begin() + std::ptrdiff_t(at), std::move(line));
    return true;
}

std::vector<std::string> ProfileFile::SectionNames() const
{
    std::vector<std::string> names;
    std::vector<std::string> seen;
    for (const Section& s : m_sections) {
        if (!s.hasHeader)
            continue;
        const std::string low = Lower(s.name);
        bool dup = false;
        for (const std::string& x : seen)
            dup = dup || x == low;
        if (!dup) {
            seen.push_back(low);
            names.push_back(s.name);
        }
    }
    return names;
}

std::vector<std::string> ProfileFile::Keys(const std::string& section) const
{
    std::vector<std::string> keys;
    const Section* s = FindSection(section);
    if (!s)
        return keys;
    std::vector<std::string> seen;
    for (const Line& l : s->lines) {
        if (!l.isKey)
            continue;
        bool dup = false;
        for (const std::string& x : seen)
            dup = dup || x == l.key;
        if (!dup) {
            seen.push_back(l.key);
            // Taken from the raw text because l.key has lost the file's spelling.
            keys.push_back(Trim(l.text.substr(0, l.text.find('='))));
        }
    }
    return keys;
}

bool WritePrivateProfileString(const std::string& section, const std::string& key, const std::string& value,
                               const std::string& file)
{
    ProfileFile f;
    // After a failed load f is empty, so going on writes a file holding just this key. That
    // happens for a missing file or a leftover to be replaced.
    if (!f.Load(file)) {
        std::error_code ec;
        if (IsUnreadableLeftover(file)) {
            LogWarning("The settings file " + file + " " + NotThisUsersFile(file) +
                       "; it is replaced by this user's own.\n");
        } else if (std::filesystem::exists(file, ec)) {
            return false; // there but unreadable: never replace it with a fresh file
        }
    }
    if (!f.Set(section, key, value))
        return false;
    return f.Save(file);
}

std::string GetPrivateProfileString(const std::string& section, const std::string& key, const std::string& def,
                                    const std::string& file, size_t maxLength)
{
    ProfileFile f;
    // v points into f, so f has to live until the return copies the text.
    const std::string* v = f.Load(file) ? f.Find(section, key) : nullptr;
    const std::string& out = v ? *v : def;
    return out.size() > maxLength ? out.substr(0, maxLength) : out;
}

int GetPrivateProfileInt(const std::string& section, const std::string& key, int def, const std::string& file)
{
    ProfileFile f;
    const std::string* v = f.Load(file) ? f.Find(section, key) : nullptr;
    // An empty value gives the default, but one of blanks only goes on and yields 0.
    if (!v || v->empty())
        return def;
    size_t i = 0;
    while (i < v->size() && IsBlank((*v)[i]))
        ++i;
    bool negative = false;
    if (i < v->size() && ((*v)[i] == '-' || (*v)[i] == '+'))
        negative = (*v)[i++] == '-';
    long long n = 0;
    for (; i < v->size() && (*v)[i] >= '0' && (*v)[i] <= '9'; ++i) {
        n = n * 10 + ((*v)[i] - '0');
        // Clamping after each digit keeps n from overflowing however long the number is. The limit
        // is one above INT_MAX so that "-2147483648" still comes out exactly; a positive result is
        // cut to INT_MAX below.
        if (n > (long long)INT_MAX + 1)
            n = (long long)INT_MAX + 1;
    }
    if (negative)
        n = -n;
    if (n > INT_MAX)
        n = INT_MAX;
    return int(n);
}

} // namespace platform
