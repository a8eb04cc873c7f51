/*
 * Converts between 8-bit code page text, UTF-16 and UTF-8. AnsiToUtf8 and Utf8ToAnsi go through
 * UTF-16 in two steps. Both code pages share ASCII; above it ByteToWide and WideToByte read the
 * same tables in opposite directions. NextUtf8 is the one strict decoder behind checking, widening
 * and mending. Overloads without a code page use the one in gCodePage at the time of the call.
 */
#include "platform/CodePage.h"

#include <atomic>
#include <cstdint>

namespace platform {

namespace {

// A change affects later conversions only: 8-bit text made before it keeps the bytes of the old
// code page.
std::atomic<CodePage> gCodePage{CodePage::Cp1252};

// 0x80..0x9F of Windows-1252; unassigned bytes map to the C1 control of the same value.
const char16_t k1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// 0x80..0xBF of Windows-1251; 0xC0..0xFF are U+0410..U+044F.
const char16_t k1251High[64] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457};

char16_t ByteToWide(unsigned char c, CodePage cp)
{
    if (c < 0x80)
        return c;
    if (cp == CodePage::Cp1251) {
        if (c >= 0xC0)
            return char16_t(0x0410 + (c - 0xC0));
        return k1251High[c - 0x80];
    }
    if (c < 0xA0)
        return k1252High[c - 0x80];
    return c;
}

int WideToByte(char16_t w, CodePage cp)
{
    if (w < 0x80)
        return w;
    if (cp == CodePage::Cp1251) {
        // The Cyrillic block is computed; the rest is searched for. U+0401 lies outside the block,
        // is found at index 40 and gives 0xA8.
        if (w >= 0x0410 && w <= 0x044F)
            return 0xC0 + (w - 0x0410);
        for (int i = 0; i < 64; ++i)
            if (k1251High[i] == w)
                return 0x80 + i;
        return -1;
    }
    if (w >= 0xA0 && w <= 0xFF)
        return w;
    // The C1 controls in the table come back as their own bytes, so each byte survives a round
    // trip. U+0080 is not in it and gives -1, because byte 0x80 is the euro sign.
    for (int i = 0; i < 32; ++i)
        if (k1252High[i] == w)
            return 0x80 + i;
    return -1;
}

// Decodes one code point; false on malformed input.
bool NextUtf8(std::string_view s, size_t& i, uint32_t& cp)
{
    // The caller guarantees i < s.size(). On failure i stays where it was, which MendUtf8 relies
    // on to reread that byte; cp may hold a partial value by then.
    unsigned char c = (unsigned char)s[i];
    int extra;
    uint32_t min;
    if (c < 0x80) { cp = c; ++i; return true; }
    // `min` is the smallest code point that needs this length. E2 82 AC starts with cp = 2 and
    // ends as 0x20AC, above its min of 0x800.
    if ((c & 0xE0) == 0xC0) { cp = c & 0x1F; extra = 1; min = 0x80; }
    else if ((c & 0xF0) == 0xE0) { cp = c & 0x0F; extra = 2; min = 0x800; }
    else if ((c & 0xF8) == 0xF0) { cp = c & 0x07; extra = 3; min = 0x10000; }
    else return false;
    // The last continuation byte would be at i + extra, so a sequence cut off by the end of the
    // text is refused before anything past it is read.
    if (i + extra >= s.size())
        return false;
    for (int k = 1; k <= extra; ++k) {
        unsigned char d = (unsigned char)s[i + k];
        if ((d & 0xC0) != 0x80)
            return false;
        cp = (cp << 6) | (d & 0x3F);
    }
    // Refuses overlong forms (C0 80 decodes to 0, below 0x80), values past the end of Unicode, and
    // surrogates, which belong to UTF-16 alone.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return false;
    i += extra + 1;
    return true;
}

void AppendUtf8(std::string& out, uint32_t cp)
{
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

} // namespace

void SetAnsiCodePage(CodePage cp) { gCodePage = cp; }
CodePage GetAnsiCodePage() { return gCodePage.load(); }

std::u16string AnsiToWide(std::string_view text, CodePage cp)
{
    std::u16string out;
    out.reserve(text.size());
    for (char c : text)
        out += ByteToWide((unsigned char)c, cp);
    return out;
}
std::u16string AnsiToWide(std::string_view text) { return AnsiToWide(text, GetAnsiCodePage()); }

std::string WideToAnsi(std::u16string_view text, CodePage cp, char replacement)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char16_t w = text[i];
        // A surrogate pair is one character that neither code page holds, so it gives one
        // replacement instead of two. A lone surrogate gets its replacement through WideToByte's
        // -1.
        if (w >= 0xD800 && w <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            ++i;
            out += replacement;
            continue;
        }
        int b = WideToByte(w, cp);
        out += b < 0 ? replacement : char(b);
    }
    return out;
}
std::string WideToAnsi(std::u16string_view text) { return WideToAnsi(text, GetAnsiCodePage()); }

bool IsValidUtf8(std::string_view text)
{
    size_t i = 0;
    uint32_t cp;
    while (i < text.size())
        if (!NextUtf8(text, i, cp))
            return false;
    return true;
}

std::string MendUtf8(std::string_view text, CodePage cp, size_t* mended, size_t* firstAt)
{
    std::string out;
    out.reserve(text.size());
    size_t count = 0, i = 0;
    uint32_t c;
    while (i < text.size()) {
        const size_t start = i;
        // Runs of ASCII at once: a save is mostly markup.
        while (i < text.size() && (unsigned char)text[i] < 0x80)
            ++i;
        if (i > start) {
            out.append(text.data() + start, i - start);
            continue;
        }
        if (NextUtf8(text, i, c)) {
            out.append(text.data() + start, i - start);
            continue;
        }
        // Only one byte is consumed for each failure, and decoding starts afresh at the next. With
        // Cp1252, "caf" followed by E9 gives C3 A9 for the last byte, a count of 1 and firstAt 3.
        if (count++ == 0 && firstAt)
            *firstAt = start;
        AppendUtf8(out, ByteToWide((unsigned char)text[i], cp));
        ++i;
    }
    if (mended)
        *mended = count;
    return out;
}

size_t Utf8PrefixLength(std::string_view text, size_t max)
{
    // From here on text.size() > max, so text[max] below can be read.
    if (text.size() <= max)
        return text.size();
    // A character is at most four bytes: three continuation bytes at most to step back over.
    for (size_t n = max, back = 0; n > 0 && back <= 3; --n, ++back)
        if (((unsigned char)text[n] & 0xC0) != 0x80)
            return n;
    return max;
}

std::u16string Utf8ToWide(std::string_view text)
{
    std::u16string out;
    size_t i = 0;
    uint32_t cp;
    while (i < text.size()) {
        // One malformed sequence drops everything converted so far, so an empty result means
        // either empty or invalid input; IsValidUtf8 tells them apart.
        if (!NextUtf8(text, i, cp))
            return {};
        if (cp >= 0x10000) {
            // U+1F600 leaves 0xF600: the upper ten bits, 0x3D, give D83D and the lower ten, 0x200,
            // give DE00.
            cp -= 0x10000;
            out += char16_t(0xD800 + (cp >> 10));
            out += char16_t(0xDC00 + (cp & 0x3FF));
        } else {
            out += char16_t(cp);
        }
    }
    return out;
}

std::string WideToUtf8(std::u16string_view text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t cp = text[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            // A surrogate without its partner has no UTF-8 form, so U+FFFD stands in and the
            // output stays valid.
            cp = 0xFFFD;
        }
        AppendUtf8(out, cp);
    }
    return out;
}

std::string AnsiToUtf8(std::string_view text, CodePage cp) { return WideToUtf8(AnsiToWide(text, cp)); }
std::string AnsiToUtf8(std::string_view text) { return AnsiToUtf8(text, GetAnsiCodePage()); }
// Malformed UTF-8 gives an empty text here, not replacement characters, since Utf8ToWide refuses
// the whole input.
std::string Utf8ToAnsi(std::string_view text, CodePage cp) { return WideToAnsi(Utf8ToWide(text), cp); }
std::string Utf8ToAnsi(std::string_view text) { return Utf8ToAnsi(text, GetAnsiCodePage()); }

} // namespace platform
