/*
 * Checks reading and writing of ini files against real files in a temporary folder. Each call
 * names the file anew, so a value written by one call is found by the next only through the disk.
 */
#include "sound/IniFile.h"

#include <gtest/gtest.h>

#include "tests/support/TestSupport.h"

namespace {

TEST(IniFile, MissingFileSectionOrKeyGivesTheDefault)
{
    gvtest::TempDir dir;
    const std::string file = (dir / "game.ini").string();
    EXPECT_EQ(GetIniString("Game", "PlayerName", "nobody", file), "nobody");
    EXPECT_EQ(GetIniInt("Game", "Level", -3, file), -3);
    // The file does not exist until this call creates it; the reads above ran without one.
    WriteIniString("Game", "PlayerName", "Ada", file);
    EXPECT_EQ(GetIniString("Other", "PlayerName", "d", file), "d");
    EXPECT_EQ(GetIniString("Game", "Missing", "d", file), "d");
    EXPECT_EQ(GetIniInt("Game", "Missing", 7, file), 7);
    EXPECT_EQ(GetIniString("GAME", "playername", "d", file), "Ada") << "names match without case";
}

TEST(IniFile, WritingTwiceLeavesOneLineWithTheSecondValue)
{
    gvtest::TempDir dir;
    const std::string file = (dir / "profile.ini").string();
    WriteIniString("Settings", "Music Volume", "40", file);
    WriteIniString("Settings", "Sound Volume", "70", file);
    // Section and key differ from the first write only in case, so this must replace 40 and not
    // add a line.
    WriteIniString("settings", "MUSIC VOLUME", "55", file);
    EXPECT_EQ(GetIniInt("Settings", "Music Volume", 0, file), 55);
    EXPECT_EQ(GetIniInt("Settings", "Sound Volume", 0, file), 70);
    const std::string text = gvtest::ReadFile(dir / "profile.ini");
    size_t lines = 0;
    // No name or value here contains an equals sign, so counting them counts the entries.
    for (size_t at = text.find('='); at != std::string::npos; at = text.find('=', at + 1))
        ++lines;
    EXPECT_EQ(lines, 2u) << text;
}

TEST(IniFile, LongValuesAreCutAndTheEmptySectionWorks)
{
    gvtest::TempDir dir;
    const std::string file = (dir / "loc.ini").string();
    const std::string value(5000, 'x');
    WriteIniString("Long", "Value", value, file);
    // Of the 5000 characters written, reading gives back the first 4095.
    EXPECT_EQ(GetIniString("Long", "Value", "", file), value.substr(0, 4095));
    WriteIniString("", "Common", "yes", file);
    EXPECT_EQ(GetIniString("", "Common", "no", file), "yes");
    EXPECT_NE(gvtest::ReadFile(dir / "loc.ini").find("[]"), std::string::npos);
    WriteIniString("Game", "Language", "3", file);
    EXPECT_EQ(GetIniInt("Game", "Language", 0, file), 3);
}

} // namespace
