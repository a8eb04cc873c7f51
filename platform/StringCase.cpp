/*
 * Each function changes a copy of its text in place, one unit for one, so the length stays.
 */
#include "platform/StringCase.h"

#include <cctype>

std::string StringToUpper(std::string_view text)
{
    std::string out(text);
    // Without the cast, a negative char would be undefined behaviour in toupper.
    for (char& c : out)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

std::string StringToLower(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::u16string FoldNameCase(std::u16string_view text)
{
    std::u16string out(text);
    for (char16_t& c : out) {
        // U+00D7 is the multiplication sign, not a letter: adding 0x20 would make it U+00F7, the
        // division sign.
        if ((c >= u'A' && c <= u'Z') || (c >= 0x00C0 && c <= 0x00DE && c != 0x00D7) || (c >= 0x0410 && c <= 0x042F))
            c = char16_t(c + 0x20);
        else if (c >= 0x0400 && c <= 0x040F) // Ѐ to Џ, whose small letters are U+0450 to U+045F
            c = char16_t(c + 0x50);
    }
    return out;
}
