#pragma once
// Upper-case copy of a text, one character at a time through the C library's toupper
// (in the "C" locale only the letters a to z change).
#include <string>
#include <string_view>

std::string StringToUpper(std::string_view text);
