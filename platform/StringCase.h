#pragma once
// Upper- and lower-case copies of a text, one character at a time through the C library's
// toupper and tolower (in the "C" locale only the letters a to z, A to Z change).
#include <string>
#include <string_view>

std::string StringToUpper(std::string_view text);
std::string StringToLower(std::string_view text);

// The one case rule of names (players' names compared without regard to case): the capitals
// of the alphabets names are written in, A to Z, the Latin-1 capitals and the Cyrillic ones
// (U+0400 to U+042F), become their small letters; every other character stays.
std::u16string FoldNameCase(std::u16string_view text);
