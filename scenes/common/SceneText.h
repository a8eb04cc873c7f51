#pragma once
#include <string>

// The text of a translated line with its one "%d" filled in. The translation is never
// used as a format: only the first "%d" is replaced, anything else stands as written.
std::string FillNumber(const std::string& line, int number);

// The prefix followed by n in decimal, at least `digits` wide with leading zeros:
// ("m_iPointID", 3) is "m_iPointID3", ("CELL_", 4, 2) is "CELL_04".
std::string Numbered(const std::string& prefix, int n, int digits = 1);
