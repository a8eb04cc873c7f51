/*
 * Forwards string writes, string reads and integer reads straight to the platform layer's
 * private-profile functions, keeping no state between calls, so each call names its file, section
 * and key again.
 */
#include "sound/IniFile.h"

#include "platform/PrivateProfile.h"

void WriteIniString(std::string section, std::string key, std::string value, std::string file)
{
    platform::WritePrivateProfileString(section, key, value, file);
}

std::string GetIniString(std::string section, std::string key, std::string def, std::string file)
{
    // A 4096-byte buffer with its terminating zero.
    return platform::GetPrivateProfileString(section, key, def, file, 4095);
}

int GetIniInt(std::string section, std::string key, int def, std::string file)
{
    return platform::GetPrivateProfileInt(section, key, def, file);
}
