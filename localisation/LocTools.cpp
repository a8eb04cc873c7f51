#include "localisation/LocTools.h"
#include "localisation/LocToolProgram.h"

#include "files/FileIndex.h"
#include "localisation/LocScan.h"
#include "localisation/LocTable.h"
#include "localisation/LocWorkbook.h"
#include "platform/AtomicFile.h"
#include "platform/Log.h"
#include "platform/PrivateProfile.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <iterator>

namespace {

bool Has(const std::string& commandLine, const char* sw) { return commandLine.find(sw) != std::string::npos; }

// Why the start-up could not read loc.xml; empty when it was read or is not there. A tool
// that writes loc.xml from a table that lacks its rows would destroy the translators' work.
std::string gLocXmlProblem;

void Say(const TLocStartupOptions& o, const std::string& line)
{
    if (o.console)
        o.console(line);
    else
        std::cout << line << std::flush;
}

std::string Folder(const TLocStartupOptions& o)
{
    std::string f = o.programFolder;
    if (!f.empty() && f.back() != '/')
        f += '/';
    return f;
}

void AppendDuplicateLine(std::string& out, int count, const TLocEntry& e)
{
    out += "count = " + std::to_string(count) + ", original=\"" + e[kLocColKey] + "\" editor=\"" +
           e[kLocColEnglish] + "\"\n";
}

// False, after saying why, when loc.xml exists but could not be read at start-up.
bool LocXmlWasRead(const TLocStartupOptions& o)
{
    if (gLocXmlProblem.empty())
        return true;
    Say(o, "Cannot read " + Folder(o) + "loc.xml, " + gLocXmlProblem + "; it is left as it is and nothing is written.\n");
    return false;
}

LocWarning Warner(const TLocStartupOptions& o)
{
    return [&o](const std::string& line) { Say(o, line); };
}

int RunExport(const TLocStartupOptions& o)
{
    const std::string folder = Folder(o);
    if (!LocXmlWasRead(o))
        return 1;
    const std::string root = o.sourceRoot.empty() ? LocDefaultSourceRoot() : o.sourceRoot;
    std::error_code ec;
    // Without sources every text they hand in would look unused and be dropped with its
    // translations, so the table is left alone.
    if (root.empty() || !std::filesystem::is_directory(root, ec) || std::filesystem::is_empty(root, ec)) {
        Say(o, "Source folder \"" + root + "\" is missing or empty; nothing exported.\n");
        return 2;
    }
    Say(o, "Exporting...\n");
    LocSetScanDataFolder(folder);
    LocClearUsageMarks();
    Say(o, "Parse Source Files...\n");
    ScanSourceFolder(root);
    Say(o, "Parse Screen Files...\n");
    ScanScreenFolder(folder + "screen/");
    LocRemoveUnusedEntries();
    if (!ExportWorkbook(folder + "loc.xml", Warner(o))) {
        Say(o, "Cannot write " + folder + "loc.xml\n");
        return 1;
    }
    return 0;
}

int RunImport(const TLocStartupOptions& o)
{
    const std::string folder = Folder(o);
    if (!LocXmlWasRead(o))
        return 1;
    std::string problem;
    // A loc_rus.xml that is not there leaves the table as it is; one that cannot be read
    // is an error the translator must see.
    if (!ImportWorkbook(folder + "loc_rus.xml", &problem) && !problem.empty()) {
        Say(o, "Cannot read " + folder + "loc_rus.xml, " + problem + "; nothing is written.\n");
        return 1;
    }
    if (!ExportWorkbook(folder + "loc.xml", Warner(o))) {
        Say(o, "Cannot write " + folder + "loc.xml\n");
        return 1;
    }
    return 0;
}

} // namespace

std::string LocDefaultSourceRoot()
{
    if (const char* env = std::getenv("GV_SOURCE_ROOT"); env && *env)
        return env;
#ifdef GV_SOURCE_DIR
    std::error_code ec;
    if (std::filesystem::is_directory(GV_SOURCE_DIR, ec))
        return GV_SOURCE_DIR;
#endif
    return {};
}

void LocPrepare(const std::string& commandLine, const TLocStartupOptions& options)
{
    const std::string folder = Folder(options);
    gLocTable.workbookFormat = 3;
    gLocTable.sections.clear();
    // A start begins with no texts: a second start in the same process (the play-through
    // harness restarts the game as a new process would) must not add the workbook again.
    gLocTable.entries.clear();
    gLocTable.Touch();
    LocRegisterGameSections();
    gLocXmlProblem.clear();
    if (!LoadLocWorkbook(folder + "loc.xml", &gLocXmlProblem))
        platform::LogWarning("Texts: " + folder + "loc.xml is not read: " +
                             (gLocXmlProblem.empty() ? std::string("it is missing") : gLocXmlProblem) + "\n");
    LoadLocIni(folder + "loc.ini");
    if (Has(commandLine, "-editor")) {
        gLocTable.editorMode = true;
        gLocTable.language = 0;
        return;
    }
    const int value = platform::GetPrivateProfileInt("Game", "Language", 0, folder + "game.ini");
    const unsigned low = unsigned(value) & 0xFF;
    // 16 and 17 would show the section names and picture notes as a language.
    gLocTable.language = low < 16 ? uint8_t(low) : 0;
}

std::optional<int> LocRunTool(const std::string& commandLine, const TLocStartupOptions& options)
{
    const std::string folder = Folder(options);
    if (Has(commandLine, "-exportini")) {
        if (!ExportLocIni(folder + "loc.ini")) {
            Say(options, "Cannot write " + folder + "loc.ini\n");
            return 1;
        }
        return 0;
    }
    if (Has(commandLine, "-export"))
        return RunExport(options);
    if (Has(commandLine, "-import"))
        return RunImport(options);
    if (Has(commandLine, "-showdup")) {
        // Through a temporary file renamed into place: a link planted under the list's name
        // is replaced, never written through.
        const std::string path = folder + "dupeslist.txt";
        if (!platform::WriteFileAtomically(path, LocDuplicatesText())) {
            Say(options, "Cannot write " + path + ": " + std::strerror(errno) + "\n");
            return 1;
        }
        return 0;
    }
    if (Has(commandLine, "-decipher")) {
        gLocTable.workbookFormat = 2;
        if (!ExportWorkbook(folder + "loc_decipher.xml", Warner(options))) {
            Say(options, "Cannot write " + folder + "loc_decipher.xml\n");
            return 1;
        }
        return 0;
    }
    return std::nullopt;
}

std::optional<int> LocStartUp(const std::string& commandLine, const TLocStartupOptions& options)
{
    LocPrepare(commandLine, options);
    return LocRunTool(commandLine, options);
}

int LocToolMain(int argc, const char* const* argv, std::ostream& out, std::ostream& err)
{
    static const char* const kSwitches[] = {"-exportini", "-export", "-import", "-showdup", "-decipher", "-editor"};
    auto usage = [&err](const std::string& why) {
        err << "loctool: " << why << "\n"
            << "usage: loctool [--data DIR] [--sources DIR] -exportini|-export|-import|-showdup|-decipher [-editor]\n";
        return 2;
    };
    TLocStartupOptions options;
    std::error_code ec;
    options.programFolder = std::filesystem::current_path(ec).string();
    options.console = [&out](const std::string& line) { out << line << std::flush; };
    std::string commandLine;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--data" || a == "--sources") {
            if (i + 1 >= argc)
                return usage(a + " needs a folder");
            const std::string folder = std::filesystem::absolute(argv[++i], ec).lexically_normal().string();
            (a == "--data" ? options.programFolder : options.sourceRoot) = folder;
        } else if (std::find(std::begin(kSwitches), std::end(kSwitches), a) != std::end(kSwitches)) {
            commandLine += (commandLine.empty() ? "" : " ") + a;
        } else {
            return usage("unknown argument \"" + a + "\"");
        }
    }
    BuildFileIndex(options.programFolder);
    const auto code = LocStartUp(commandLine, options);
    if (!code) {
        out << gLocTable.entries.size() << " texts loaded, language " << unsigned(gLocTable.language)
            << ". Give a tool switch: -exportini, -export, -import, -showdup or -decipher.\n";
        return 0;
    }
    return *code;
}

std::string LocDuplicatesText()
{
    std::string out;
    std::string runKey;
    int count = 1;
    const TLocEntry* previous = nullptr;
    for (const TLocEntry& e : gLocTable.entries) {
        if (LocTextsMatch(e[kLocColKey], runKey)) {
            ++count;
        } else {
            if (count > 1 && previous)
                AppendDuplicateLine(out, count, *previous);
            runKey = e[kLocColKey];
            count = 1;
        }
        previous = &e;
    }
    if (count > 1 && previous)
        AppendDuplicateLine(out, count, *previous);
    return out;
}

void WriteDuplicates(std::FILE* file)
{
    const std::string text = LocDuplicatesText();
    std::fwrite(text.data(), 1, text.size(), file);
}
