#include "files/XmlDepth.h"

#include <algorithm>
#include <cstdint>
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

// The scan runs over every document the program loads (the workbook is megabytes), also
// in sanitizer builds that inline little: its loops read the bytes directly, look for the
// next '<', '>' or quote with memchr where no UTF-8 sequence can swallow it, and the
// sequence lengths come from a plain table.
struct Utf8Lengths {
    unsigned char of[256]; // bytes the library takes as one character, by the first byte
};
constexpr Utf8Lengths kUtf8 = [] {
    Utf8Lengths t{};
    for (int c = 0; c < 256; ++c)
        t.of[c] = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 1;
    return t;
}();

bool IsSpace(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

bool StartsElementName(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c >= 127;
}

// Whether reading the text as UTF-8 could end a run of text or a quoted value elsewhere than
// reading it a byte at a time: only where a lead byte swallows a '<', a quote or a zero byte
// (or runs past the end), or where a byte-order mark, U+FFFE or U+FFFF past the first bytes
// may stand between a declaration's words (white space to the library reading UTF-8).
// Without such bytes the three readings scan alike and one is done.
bool Utf8ReadingsMayDiffer(std::string_view text)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    for (size_t i = 0; i < n; ++i) {
        // Eight bytes at a time while none of them is past ASCII.
        uint64_t eight;
        while (i + 8 <= n && (std::memcpy(&eight, p + i, 8), (eight & 0x8080808080808080u) == 0))
            i += 8;
        if (i >= n)
            break;
        if (p[i] < 0xC2)
            continue;
        if (p[i] == 0xEF && i > 0 && i + 2 < n &&
            ((p[i + 1] == 0xBB && p[i + 2] == 0xBF) || (p[i + 1] == 0xBF && (p[i + 2] == 0xBE || p[i + 2] == 0xBF))))
            return true;
        for (size_t k = 1; k < kUtf8.of[p[i]]; ++k) {
            const unsigned char c = i + k < n ? p[i + k] : 0;
            if (c == '<' || c == '"' || c == '\'' || c == 0)
                return true;
        }
    }
    return false;
}

class Scan {
public:
    Scan(std::string_view text, Utf8 mode, int stopAbove)
        : m_p(reinterpret_cast<const unsigned char*>(text.data())), m_n(text.size()), m_mode(mode), m_stop(stopAbove)
    {
        m_utf8 = mode == Utf8::Always;
        m_zero = Find(0, 0, m_n);
    }

    int Run()
    {
        while (m_max <= m_stop) {
            // Text inside an element; at the top the library stops at it, which only makes
            // this count an overestimate.
            SkipText();
            if (At(m_i) != '<' || !Markup())
                break;
        }
        return std::min(m_max, m_stop + 1);
    }

private:
    unsigned char At(size_t i) const { return i < m_n ? m_p[i] : 0; }

    // The first `c` in from .. limit - 1, or limit.
    size_t Find(unsigned char c, size_t from, size_t limit) const
    {
        if (from >= limit)
            return limit;
        const void* hit = std::memchr(m_p + from, c, limit - from);
        return hit ? size_t(static_cast<const unsigned char*>(hit) - m_p) : limit;
    }

    // Where the text ends for a walk from `i`: its first zero byte from there on (a UTF-8
    // sequence may have stepped over an earlier one), or its end.
    size_t EndFrom(size_t i)
    {
        if (i >= m_n)
            return m_n;
        if (m_zero < i)
            m_zero = Find(0, i, m_n);
        return m_zero;
    }

    bool Follows(size_t i, std::string_view s, bool anyCase = false) const
    {
        for (size_t k = 0; k < s.size(); ++k) {
            unsigned char c = At(i + k);
            if (anyCase && c >= 'A' && c <= 'Z')
                c = static_cast<unsigned char>(c - 'A' + 'a');
            if (c != static_cast<unsigned char>(s[k]))
                return false;
        }
        return true;
    }

    // Moves to the next '<', zero byte or the end of the text.
    void SkipText()
    {
        if (m_utf8 && m_depth > 0) {
            size_t i = m_i;
            while (i < m_n && m_p[i] != '<' && m_p[i] != 0)
                i += kUtf8.of[m_p[i]];
            m_i = i;
        } else if (m_i < m_n) {
            m_i = Find('<', m_i, EndFrom(m_i));
        }
    }

    // Moves past the next `end` (byte by byte); false when the text runs out first.
    bool SkipPast(std::string_view end)
    {
        const size_t limit = EndFrom(m_i);
        for (size_t i = Find(end[0], m_i, limit); i < limit; i = Find(end[0], i + 1, limit)) {
            if (Follows(i, end)) {
                m_i = i + end.size();
                return true;
            }
        }
        return false;
    }

    // A quoted value at the quote; false when it never closes.
    bool SkipQuoted()
    {
        const unsigned char quote = m_p[m_i];
        size_t i = m_i + 1;
        if (m_utf8) {
            while (i < m_n && m_p[i] != quote && m_p[i] != 0)
                i += kUtf8.of[m_p[i]];
        } else {
            i = Find(quote, i, EndFrom(i));
        }
        if (i >= m_n || m_p[i] != quote)
            return false;
        m_i = i + 1;
        return true;
    }

    // One piece of markup at a '<'; false where the library stops parsing.
    bool Markup()
    {
        const unsigned char next = At(m_i + 1);
        if (next == '?' && Follows(m_i, "<?xml", true))
            return Declaration();
        if (next == '/' && m_depth > 0) {
            --m_depth;
            return SkipPast(">");
        }
        if (next == '!' && Follows(m_i, "<!--")) {
            // The end is looked for after the opener: "<!-->" does not close itself.
            m_i += 4;
            return SkipPast("-->");
        }
        if (next == '!' && Follows(m_i, "<![CDATA["))
            return SkipPast("]]>");
        if (!StartsElementName(next))
            return SkipPast(">"); // anything else unknown ends at the first '>'
        m_max = std::max(m_max, ++m_depth);
        for (++m_i; m_i < m_n;) {
            const unsigned char c = m_p[m_i];
            if (c == 0)
                return false;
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

    // White space as the library skips it between a declaration's words: reading UTF-8, it
    // takes a byte-order mark and the non-characters U+FFFE and U+FFFF for white space too.
    void SkipSpace()
    {
        for (;;) {
            if (IsSpace(At(m_i))) {
                ++m_i;
            } else if (m_utf8 && At(m_i) == 0xEF &&
                       ((At(m_i + 1) == 0xBB && At(m_i + 2) == 0xBF) ||
                        (At(m_i + 1) == 0xBF && (At(m_i + 2) == 0xBE || At(m_i + 2) == 0xBF)))) {
                m_i += 3;
            } else {
                return;
            }
        }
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
            SkipSpace();
            if (Follows(m_i, "version", true) || Follows(m_i, "encoding", true) || Follows(m_i, "standalone", true)) {
                while (At(m_i) != 0 && At(m_i) != '=' && !IsSpace(At(m_i)))
                    ++m_i;
                SkipSpace();
                if (At(m_i) != '=')
                    return false;
                ++m_i;
                SkipSpace();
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

    const unsigned char* m_p;
    size_t m_n;
    Utf8 m_mode;
    bool m_utf8 = false;
    int m_stop;
    size_t m_i = 0;
    int m_depth = 0;
    int m_max = 0;
    size_t m_zero; // the first zero byte at or after the last walk's start, or m_n
};

} // namespace

int XmlElementDepth(std::string_view text, int stopAbove)
{
    if (!Utf8ReadingsMayDiffer(text))
        return Scan(text, Utf8::Never, stopAbove).Run();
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
