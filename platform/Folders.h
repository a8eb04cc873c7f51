#pragma once
// Where the program finds and keeps its files. Each folder can be overridden by an
// environment variable so tests never touch the real home:
//   GV_PROGRAM_DIR, GV_USER_DATA_DIR, GV_DOCUMENTS_DIR, GV_CONFIG_DIR.
// Every answer is absolute (a relative setting is taken from the working folder the process
// started in) and no lookup throws.
#include <filesystem>

namespace platform {

std::filesystem::path ProgramFolder();   // folder of the executable (/proc/self/exe)
std::filesystem::path UserDataFolder();  // $XDG_DATA_HOME or ~/.local/share
// Which setting chose UserDataFolder(): "GV_USER_DATA_DIR", "XDG_DATA_HOME" or "HOME".
const char* UserDataFolderSetting();
std::filesystem::path DocumentsFolder(); // XDG documents folder, else ~/Documents
std::filesystem::path ConfigFolder();    // $XDG_CONFIG_HOME or ~/.config, + "gravenmoor"

// $TMPDIR when it names a folder, else /tmp.
std::filesystem::path TempFolder();

// A path from outside made absolute against the working folder the process started in.
std::filesystem::path AbsoluteFromStart(const std::filesystem::path& p);

} // namespace platform
