#pragma once
// Upper- and lower-case copies of a text, one character at a time through the C library's
// toupper and tolower (in the "C" locale only the letters a to z, A to Z change).
#include <string>
#include <string_view>

std::string StringToUpper(std::string_view text);
std::string StringToLower(std::string_view text);
