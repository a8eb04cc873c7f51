#pragma once
// The game's ini access: full path of the file, section, key and value as 8-bit text.
// Thin calls of the private-profile stand-in (platform/PrivateProfile.h): sections and keys
// match without regard to case, the empty section is "[]", a read returns at most 4095
// characters, and a missing file, section or key gives the default. Nothing is reported.
#include <string>

void WriteIniString(std::string section, std::string key, std::string value, std::string file);
std::string GetIniString(std::string section, std::string key, std::string def, std::string file);
int GetIniInt(std::string section, std::string key, int def, std::string file);
