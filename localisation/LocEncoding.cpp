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
    return WideToAnsi(Utf8ToWide(text));
}
