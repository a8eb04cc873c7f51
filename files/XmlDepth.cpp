#include "files/XmlDepth.h"

#include <algorithm>
#include <cstring>

namespace Fw {

namespace {

// The scan follows the library's own reading of markup closely enough to know where each
// tag, quoted value, comment and section ends, because text there may hide or fake a
// closing tag. The library reads text and quoted values a UTF-8 sequence at a time once it
// takes a document for UTF-8, so a lead byte swallows the bytes after it, '<' and quotes
// included; the scan is run for each way the library can settle the encoding and the
// deepest result counts.
enum class Utf8 { Never, Always, AfterDeclaration };

bool IsSpace(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

bool StartsElementName(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c >= 127;
}

class Scan {
public:
    Scan(std::string_view text, Utf8 mode, int stopAbove) : m_t(text), m_mode(mode), m_stop(stopAbove)
    {
        m_utf8 = mode == Utf8::Always;
    }

    int Run()
    {
        while (At(m_i) != 0 && m_max <= m_stop) {
            if (At(m_i) != '<') {
                // Text inside an element; at the top the library stops at it, which only
                // makes this count an overestimate.
                m_i += m_depth > 0 ? CharLength(m_i) : 1;
                continue;
            }
            if (!Markup())
                break;
        }
        return std::min(m_max, m_stop + 1);
    }

private:
    unsigned char At(size_t i) const { return i < m_t.size() ? static_cast<unsigned char>(m_t[i]) : 0; }

    bool Follows(size_t i, const char* s, bool anyCase = false) const
    {
        for (size_t k = 0; s[k]; ++k) {
            unsigned char c = At(i + k);
            if (anyCase && c >= 'A' && c <= 'Z')
                c = static_cast<unsigned char>(c - 'A' + 'a');
            if (c != static_cast<unsigned char>(s[k]))
                return false;
        }
        return true;
    }

    // Bytes the library takes as one character of text or of a quoted value.
    size_t CharLength(size_t i) const
    {
        if (!m_utf8)
            return 1;
        const unsigned char c = At(i);
        if (c >= 0xC2 && c <= 0xDF)
            return 2;
        if (c >= 0xE0 && c <= 0xEF)
            return 3;
        if (c >= 0xF0 && c <= 0xF4)
            return 4;
        return 1;
    }

    // Moves past the next `end` (byte by byte); false when the text runs out first.
    bool SkipPast(const char* end)
    {
        while (At(m_i) != 0) {
            if (Follows(m_i, end)) {
                m_i += std::strlen(end);
                return true;
            }
            ++m_i;
        }
        return false;
    }

    // A quoted value at the quote; false when it never closes.
    bool SkipQuoted()
    {
        const unsigned char quote = At(m_i++);
        while (At(m_i) != 0) {
            if (At(m_i) == quote) {
                ++m_i;
                return true;
            }
            m_i += CharLength(m_i);
        }
        return false;
    }

    // One piece of markup at a '<'; false where the library stops parsing.
    bool Markup()
    {
        if (Follows(m_i, "<?xml", true))
            return Declaration();
        if (m_depth > 0 && Follows(m_i, "</")) {
            --m_depth;
            return SkipPast(">");
        }
        if (Follows(m_i, "<!--")) {
            // The end is looked for after the opener: "<!-->" does not close itself.
            m_i += 4;
            return SkipPast("-->");
        }
        if (Follows(m_i, "<![CDATA["))
            return SkipPast("]]>");
        if (!StartsElementName(At(m_i + 1)))
            return SkipPast(">"); // anything else unknown ends at the first '>'
        m_max = std::max(m_max, ++m_depth);
        ++m_i;
        while (At(m_i) != 0) {
            const unsigned char c = At(m_i);
            if (c == '>') {
                ++m_i;
                return true;
            }
            if (c == '/') {
                // Outside a quoted value a '/' can only close an empty element.
                if (At(m_i + 1) != '>')
                    return false;
                m_i += 2;
                --m_depth;
                return true;
            }
            if (c == '"' || c == '\'') {
                if (!SkipQuoted())
                    return false;
            } else {
                ++m_i;
            }
        }
        return false;
    }

    // "<?xml ... >": the library reads its version, encoding and standalone values as
    // attributes (quoted values may hold '>') and steps over anything else word by word.
    bool Declaration()
    {
        const bool top = m_depth == 0;
        m_i += 5;
        while (At(m_i) != 0) {
            if (At(m_i) == '>') {
                ++m_i;
                if (top && m_mode == Utf8::AfterDeclaration)
                    m_utf8 = true;
                return true;
            }
            while (IsSpace(At(m_i)))
                ++m_i;
            if (Follows(m_i, "version", true) || Follows(m_i, "encoding", true) || Follows(m_i, "standalone", true)) {
                while (At(m_i) != 0 && At(m_i) != '=' && !IsSpace(At(m_i)))
                    ++m_i;
                while (IsSpace(At(m_i)))
                    ++m_i;
                if (At(m_i) != '=')
                    return false;
                ++m_i;
                while (IsSpace(At(m_i)))
                    ++m_i;
                if (At(m_i) == '"' || At(m_i) == '\'') {
                    if (!SkipQuoted())
                        return false;
                } else {
                    while (At(m_i) != 0 && !IsSpace(At(m_i)) && At(m_i) != '/' && At(m_i) != '>')
                        ++m_i;
                }
            } else {
                while (At(m_i) != 0 && At(m_i) != '>' && !IsSpace(At(m_i)))
                    ++m_i;
            }
        }
        return false;
    }

    std::string_view m_t;
    Utf8 m_mode;
    bool m_utf8 = false;
    int m_stop;
    size_t m_i = 0;
    int m_depth = 0;
    int m_max = 0;
};

} // namespace

int XmlElementDepth(std::string_view text, int stopAbove)
{
    int deepest = 0;
    for (Utf8 mode : {Utf8::Never, Utf8::Always, Utf8::AfterDeclaration}) {
        deepest = std::max(deepest, Scan(text, mode, stopAbove).Run());
        if (deepest > stopAbove)
            break;
    }
    return deepest;
}

bool CheckXmlDepth(std::string_view text, std::string* why)
{
    if (XmlElementDepth(text, kMaxXmlDepth) <= kMaxXmlDepth)
        return true;
    if (why)
        *why = "elements nested deeper than " + std::to_string(kMaxXmlDepth) + " levels";
    return false;
}

} // namespace Fw
