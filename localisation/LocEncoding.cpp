/*
 * Converts text between 8-bit code pages, UTF-16 and UTF-8, and builds the save-game conversions
 * on top. Widening and UTF-8 work go straight to the platform layer, while narrowing runs through
 * one shared loop. The table's current language, read on each call, decides whether table text
 * passes through unchanged or goes by way of UTF-16.
 */
#include "localisation/LocEncoding.h"

#include "localisation/LocTable.h"
#include "platform/CodePage.h"

namespace {

platform::CodePage PageOf(int russian) { return russian == 1 ? platform::CodePage::Cp1251 : platform::CodePage::Cp1252; }

// One byte per 16-bit unit, so a surrogate pair becomes two default characters.
std::string Narrow(std::u16string_view text, platform::CodePage cp)
{
    std::string out;
    out.reserve(text.size());
    for (char16_t c : text) {
        // These units are the same single byte in 1251 and 1252, so they skip the platform call.
        if (c < 0x80)
            out += char(c);
        else
            out += platform::WideToAnsi(std::u16string_view(&c, 1), cp, '?');
    }
    return out;
}

bool UsesUtf8Column() { return gLocTable.language == 5 || gLocTable.language == 6; }

} // namespace

std::u16string AnsiToWide(std::string_view text) { return platform::AnsiToWide(text); }
std::u16string CodePageToWide(std::string_view text, int russian) { return platform::AnsiToWide(text, PageOf(russian)); }
std::u16string Utf8ToWide(std::string_view text) { return platform::Utf8ToWide(text); }
std::string WideToAnsi(std::u16string_view text) { return Narrow(text, platform::GetAnsiCodePage()); }
std::string WideToCodePage(std::u16string_view text, int russian) { return Narrow(text, PageOf(russian)); }
std::string WideToUtf8(std::u16string_view text) { return platform::WideToUtf8(text); }

std::string LocTextToUtf8(std::string_view text)
{
    if (UsesUtf8Column())
        return std::string(text);
    return WideToUtf8(AnsiToWide(text));
}

std::string LocTextFromUtf8(std::string_view text)
{
    if (UsesUtf8Column())
        return std::string(text);
    // Malformed UTF-8 becomes empty here, so the result is empty too.
    const std::u16string wide = Utf8ToWide(text);
    // Saves written while the game kept every language in code page 1252 hold a Russian text
    // as the 1252 reading of its 1251 bytes: those bytes are the text.
    if (platform::GetAnsiCodePage() == platform::CodePage::Cp1251) {
        const std::string russian = Narrow(wide, platform::CodePage::Cp1251);
        // A '?' may be genuine, so only a failed round trip counts as loss. Example: U+00E9 is not
        // in 1251 and narrows to '?', but 1252 gives byte E9 and reads back equal, so E9 is
        // returned, which 1251 shows as U+0439. Text that fits neither page keeps its '?'.
        if (russian.find('?') != std::string::npos && platform::AnsiToWide(russian, platform::CodePage::Cp1251) != wide)
            if (const std::string old = Narrow(wide, platform::CodePage::Cp1252);
                platform::AnsiToWide(old, platform::CodePage::Cp1252) == wide)
                return old;
        return russian;
    }
    return WideToAnsi(wide);
}
