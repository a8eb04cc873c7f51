#pragma once
// The program's 8-bit text is Windows-1252 (1251 for the Russian column); 16-bit text is
// UTF-16 in char16_t. These are the only conversions between them and UTF-8.
#include <string>
#include <string_view>

namespace platform {

enum class CodePage { Cp1252 = 1252, Cp1251 = 1251 };

// The code page that 8-bit text is in; changes with the language.
void SetAnsiCodePage(CodePage cp);
CodePage GetAnsiCodePage();

std::u16string AnsiToWide(std::string_view text, CodePage cp);
std::u16string AnsiToWide(std::string_view text);
// Characters the code page cannot hold become `replacement`.
std::string WideToAnsi(std::u16string_view text, CodePage cp, char replacement = '?');
std::string WideToAnsi(std::u16string_view text);

// Strict: returns an empty text when the input is not valid UTF-8.
std::u16string Utf8ToWide(std::string_view text);
bool IsValidUtf8(std::string_view text);
std::string WideToUtf8(std::u16string_view text);
// The text as valid UTF-8: well-formed sequences as they are, every byte of a malformed one
// read as the code page's character (text an older program or an editor wrote in 8 bits).
// `mended` gets the count of bytes so read, `firstAt` the offset of the first (when any).
std::string MendUtf8(std::string_view text, CodePage cp, size_t* mended = nullptr, size_t* firstAt = nullptr);
// The length of the longest start of `text` of at most `max` bytes that does not end inside
// a UTF-8 character (a cut never splits one; bytes that are no UTF-8 are cut anywhere).
size_t Utf8PrefixLength(std::string_view text, size_t max);

std::string AnsiToUtf8(std::string_view text, CodePage cp);
std::string AnsiToUtf8(std::string_view text);
std::string Utf8ToAnsi(std::string_view text, CodePage cp);
std::string Utf8ToAnsi(std::string_view text);

// Source files are UTF-8; string literals with non-ASCII letters pass through here to
// become program text in the current code page.
inline std::string Ansi(std::string_view utf8Literal) { return Utf8ToAnsi(utf8Literal); }

} // namespace platform
