#pragma once
// The save game's entry points that the main menu and the story chooser call (least form:
// the save-game helper's real version replaces this file).
#include <string>

// Writes the save document to path; 1 on success, 0 on failure.
int SaveGame(const std::string& path);
// Reads the save document of path; false when it cannot be read.
bool LoadGame(const std::string& path);
// The flags "ProgressScr7", "SEFinished" and "ProgressScr1" of the root of the current
// profile's main-story save; each false when the file or the attribute is missing.
void ReadMainStoryProgress(bool& progressScr7, bool& seFinished, bool& progressScr1);
// "CurrentChapter" of the root of the current save file, 0 when missing.
int ReadCurrentChapter();
// Empties the current save file and the save document held in memory.
void ResetProgress();
