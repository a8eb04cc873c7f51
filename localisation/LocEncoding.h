#pragma once
// Conversions between the table's 8-bit texts, 16-bit text (UTF-16 in char16_t) and UTF-8.
// Every byte of code pages 1251 and 1252 maps to a character; a character the code page
// lacks becomes '?', one byte per 16-bit unit. Malformed UTF-8 converts to an empty text.
#include <string>
#include <string_view>

// The system's ANSI code page (the platform's current 8-bit code page).
std::u16string AnsiToWide(std::string_view text);
// Code page 1251 when `russian` is 1, else 1252.
std::u16string CodePageToWide(std::string_view text, int russian);
std::u16string Utf8ToWide(std::string_view text);
std::string WideToAnsi(std::u16string_view text);
std::string WideToCodePage(std::u16string_view text, int russian);
std::string WideToUtf8(std::u16string_view text);

// Table text to save-game text and back: languages 5 and 6 hold UTF-8 already.
std::string LocTextToUtf8(std::string_view text);
std::string LocTextFromUtf8(std::string_view text);
