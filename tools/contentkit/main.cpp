// contentkit <manifest folder> <data folder>: writes the placeholder data folder.
#include "base/Options.h"
#include "tools/contentkit/ContentKit.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

int main(int argc, char** argv)
{
    Fw::TOptionTable table;
    table.program = "contentkit";
    table.synopsis = "contentkit MANIFEST_FOLDER DATA_FOLDER";
    table.about = "Writes a placeholder data folder for the game from the manifests (*.kit) under MANIFEST_FOLDER.";
    const Fw::TParsedArgs parsed = Fw::ParseOptions(table, argc, argv);
    if (parsed.action != Fw::TParsedArgs::Action::Run)
        return Fw::PrintReply(Fw::OptionReply(table, parsed));
    // A one-dash word before "--" is an option mistyped, not a folder to read or to fill.
    for (int i = 1; i < argc && std::string(argv[i]) != "--"; ++i)
        if (argv[i][0] == '-' && argv[i][1] != '\0')
            return Fw::PrintReply(Fw::UsageError(table, std::string("unknown option ") + argv[i] +
                                                            " (a folder whose name begins with \"-\" is written ./" +
                                                            argv[i] + ")"));
    if (parsed.operands.size() < 2)
        return Fw::PrintReply(Fw::UsageError(table, "a manifest folder and a data folder are needed"));
    if (parsed.operands.size() > 2)
        return Fw::PrintReply(Fw::UsageError(table, "too many arguments: \"" + parsed.operands[2] + "\"" +
                                                        (parsed.operands.size() > 3 ? " and more" : "")));
    for (const std::string& operand : parsed.operands)
        if (operand.empty())
            return Fw::PrintReply(Fw::UsageError(table, "an empty argument is no folder"));
    contentkit::Manifests manifests;
    std::string error;
    if (!contentkit::ReadManifestFolder(parsed.operands[0], manifests, error)) {
        std::fprintf(stderr, "contentkit: %s\n", error.c_str());
        return 1;
    }
    for (const std::string& line : contentkit::CoveringFillWarnings(manifests))
        std::fprintf(stderr, "contentkit: warning: %s\n", line.c_str());
    for (const std::string& line : contentkit::FontFaceWarnings(manifests))
        std::fprintf(stderr, "contentkit: warning: %s\n", line.c_str());
    // A data folder this run makes and cannot finish goes again: half a data folder would
    // pass for a whole one. One that was there keeps what it had (each file is replaced whole).
    std::error_code ec;
    const std::filesystem::path out = parsed.operands[1];
    const bool made = !std::filesystem::exists(std::filesystem::symlink_status(out, ec));
    if (!contentkit::WriteDataFolder(manifests, parsed.operands[1], error)) {
        std::fprintf(stderr, "contentkit: %s\n", error.c_str());
        if (made)
            std::filesystem::remove_all(out, ec);
        return 1;
    }
    return 0;
}
