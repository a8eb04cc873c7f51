#pragma once
#include <string>

// The text of a translated line with its one "%d" filled in. The translation is never
// used as a format: only the first "%d" is replaced, anything else stands as written.
std::string FillNumber(const std::string& line, int number);
