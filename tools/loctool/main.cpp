// Runs the localisation start-up and tools outside the game:
//   loctool [--data DIR] [--sources DIR] -exportini|-export|-import|-showdup|-decipher [-editor]
// DIR defaults to the current folder; the switches are those of the game's command line.
#include <cstdio>
#include <filesystem>
#include <string>

#include "files/FileIndex.h"
#include "localisation/LocTable.h"
#include "localisation/LocTools.h"

int main(int argc, char** argv)
{
    TLocStartupOptions options;
    options.programFolder = std::filesystem::current_path().string();
    std::string commandLine;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--data" && i + 1 < argc) {
            options.programFolder = std::filesystem::absolute(argv[++i]).lexically_normal().string();
        } else if (a == "--sources" && i + 1 < argc) {
            options.sourceRoot = std::filesystem::absolute(argv[++i]).lexically_normal().string();
        } else {
            commandLine += (commandLine.empty() ? "" : " ") + a;
        }
    }
    BuildFileIndex(options.programFolder);
    const auto code = LocStartUp(commandLine, options);
    if (!code) {
        std::printf("%zu texts loaded, language %u. Give a tool switch: -exportini, -export, -import, "
                    "-showdup or -decipher.\n",
                    gLocTable.entries.size(), unsigned(gLocTable.language));
        return 0;
    }
    return *code;
}
