#include "localisation/LocTools.h"
#include "localisation/LocToolProgram.h"

#include "base/Options.h"
#include "files/FileIndex.h"
#include "localisation/LocScan.h"
#include "localisation/LocTable.h"
#include "localisation/LocWorkbook.h"
#include "platform/AtomicFile.h"
#include "platform/FileRead.h"
#include "platform/Log.h"
#include "platform/PrivateProfile.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <vector>

namespace {

bool Has(const std::string& commandLine, const char* sw) { return commandLine.find(sw) != std::string::npos; }

// The tool the command line asks for, the first of them present; null for none.
const char* ToolOf(const std::string& commandLine)
{
    for (const char* t : {"-exportini", "-export", "-import", "-showdup", "-decipher"})
        if (Has(commandLine, t))
            return t;
    return nullptr;
}

// Why the start-up could not read loc.xml; empty when it was read or is not there. A tool
// that writes loc.xml from a table that lacks its rows would destroy the translators' work.
std::string gLocXmlProblem;
// Whether the start-up found no loc.xml at all.
bool gLocXmlMissing = false;

void Say(const TLocStartupOptions& o, const std::string& line)
{
    if (o.console)
        o.console(line);
    else
        std::cout << line << std::flush;
}

void Complain(const TLocStartupOptions& o, const std::string& line)
{
    if (o.errors)
        o.errors(line);
    else
        Say(o, line);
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
    Complain(o, "Cannot read " + Folder(o) + "loc.xml, " + gLocXmlProblem + "; it is left as it is and nothing is written.\n");
    return false;
}

// The languages by their number, as the workbooks head their columns (13 to 15 are spare).
const char* const kLanguageNames[] = {"English", "Russian",  "German",     "French",  "Dutch",
                                      "Korean",  "Japanese", "Spanish",    "Portuguese", "Italian",
                                      "Swedish", "Norwegian", "Finnish"};

// "language 1 (Russian)", as the start's lines name a language.
std::string LanguageShown(unsigned language)
{
    const std::string number = "language " + std::to_string(language);
    return language < std::size(kLanguageNames) ? number + " (" + kLanguageNames[language] + ")" : number;
}

// A language without its font folder draws no text at all (the login, the menus and every
// message come up empty), so the start names the folder it lacks, whatever the trace says.
void ReportMissingFontFolder(const std::string& folder)
{
    if (!IsFileIndexBuilt())
        return;
    const unsigned language = gLocTable.language;
    const std::string number = std::to_string(language);
    const std::string prefix = "FONTS\\LANG" + number + "\\";
    for (int n = 0, count = GetFileIndexEntryCount(); n < count; ++n)
        if (const FileIndexEntry* e = GetFileIndexEntry(n); e && e->name.compare(0, prefix.size(), prefix) == 0)
            return;
    platform::LogWarning("Texts: " + LanguageShown(language) + " has no fonts: the folder fonts/LANG" + number +
                         " is missing from " + folder + ", so no text can be drawn in it.\n");
}

// A language whose column is empty, or mostly so, starts in English without a word; the
// player or translator learns how many texts fall back to it.
void ReportUntranslatedLanguage(const std::string& folder)
{
    const unsigned language = gLocTable.language;
    const size_t col = size_t(language) + 1;
    if (language == 0 || gLocTable.editorMode || col >= kLocColumns || gLocTable.entries.empty())
        return;
    const size_t total = gLocTable.entries.size();
    const size_t english = size_t(std::count_if(gLocTable.entries.begin(), gLocTable.entries.end(),
                                                [col](const TLocEntry& e) { return e[col].empty(); }));
    if (english * 2 <= total)
        return;
    platform::LogWarning("Texts: " + LanguageShown(language) + " is translated for " +
                         std::to_string(total - english) + " of the " + std::to_string(total) + " texts of " + folder +
                         "loc.xml: " + std::to_string(english) + " are shown in English.\n");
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
        Complain(o, "Source folder \"" + root + "\" is missing or empty; nothing exported.\n");
        return 2;
    }
    // Without the layouts every text on them would look unused and be dropped the same way;
    // an empty folder holds none either.
    if (const std::string why = platform::DescribeInputFolder(folder + "screen"); !why.empty()) {
        Complain(o, "The layout folder " + folder + "screen " + why.substr(why.rfind("it ", 0) == 0 ? 3 : 0) +
                        "; nothing exported.\n");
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
        Complain(o, "Cannot write " + folder + "loc.xml: " + platform::LastWriteError(errno) + "\n");
        return 1;
    }
    return 0;
}

// A name beside loc.xml for its copy before an import, not taken yet:
// "loc_before_import_2024-05-01_101500.xml", with "_2" and on after it when that is taken.
std::string KeptCopyName(const std::string& folder)
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d_%H%M%S", &local);
    const std::string base = folder + "loc_before_import_" + stamp;
    std::error_code ec;
    std::string name = base + ".xml";
    for (int n = 2; std::filesystem::symlink_status(name, ec).type() != std::filesystem::file_type::not_found; ++n)
        name = base + "_" + std::to_string(n) + ".xml";
    return name;
}

// A copy an earlier import kept of loc.xml holding these very bytes; empty when there is none.
// Importing the same workbook again (after a write that failed, or after the copy was put
// back) would otherwise leave one more copy of the whole table each time.
std::string EarlierKeptCopy(const std::string& folder, const std::string& bytes)
{
    namespace fs = std::filesystem;
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(folder.empty() ? "." : folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        std::error_code sec;
        if (name.rfind("loc_before_import_", 0) == 0 && name.size() > 4 &&
            name.compare(name.size() - 4, 4, ".xml") == 0 && it->is_regular_file(sec) && !it->is_symlink(sec) &&
            it->file_size(sec) == bytes.size())
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        std::string copy;
        if (platform::ReadRegularFile(folder + name, copy, kMaxWorkbookBytes) == platform::FileReadResult::Ok &&
            copy == bytes)
            return folder + name;
    }
    return {};
}

std::string Plural(size_t n, const char* one, const char* many)
{
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

int RunImport(const TLocStartupOptions& o)
{
    const std::string folder = Folder(o);
    const std::string source = folder + "loc_rus.xml";
    std::string problem;
    TLocImportReport report;
    // A loc_rus.xml that is missing or cannot be read is an error the translator must see;
    // loc.xml is left as it is.
    if (!ImportWorkbook(source, &problem, &report)) {
        Complain(o, "Cannot read " + source + ", " + (problem.empty() ? "it is missing" : problem) +
                        "; nothing is written.\n");
        return 1;
    }
    // A workbook from before the translation (saved as .ods by mistake, an old copy) empties
    // the translations it does not hold: the loc.xml that held them is kept under a name of
    // its own first, and the translator told where.
    std::string kept;
    bool keptEarlier = false; // the copy is one an earlier import made
    if (report.textsEmptied > 0) {
        std::string bytes;
        const platform::FileReadResult read = platform::ReadRegularFile(folder + "loc.xml", bytes, kMaxWorkbookBytes);
        if (read != platform::FileReadResult::Ok) {
            Complain(o, source + " would empty the Russian of " + Plural(report.textsEmptied, "text", "texts") +
                            " that hold a translation, and " + folder + "loc.xml cannot be read to keep a copy first: " +
                            platform::DescribeFileRead(read, kMaxWorkbookBytes) + "; nothing is written.\n");
            return 1;
        }
        kept = EarlierKeptCopy(folder, bytes);
        keptEarlier = !kept.empty();
        if (!keptEarlier) {
            kept = KeptCopyName(folder);
            // The copy holds what loc.xml holds: no one may read it who may not read loc.xml.
            if (!platform::WriteCopyAtomically(kept, bytes, folder + "loc.xml")) {
                Complain(o, source + " would empty the Russian of " + Plural(report.textsEmptied, "text", "texts") +
                                " that hold a translation, and " + folder + "loc.xml cannot be kept as " + kept +
                                " first: " + platform::LastWriteError(errno) + "; nothing is written.\n");
                return 1;
            }
        }
    }
    if (!ExportWorkbook(folder + "loc.xml", Warner(o))) {
        const std::string why = platform::LastWriteError(errno);
        Complain(o, "Cannot write " + folder + "loc.xml: " + why + "; it is left as it was" +
                        (kept.empty() ? std::string()
                                      : ", and so is its copy " + kept + (keptEarlier ? ", kept by an earlier import" : "")) +
                        ".\n");
        return 1;
    }
    Say(o, "Imported " + source + ": " + Plural(report.rowsRead, "row", "rows") + " read, " +
               Plural(report.textsSet, "text", "texts") + " set, " + std::to_string(report.textsChanged) +
               " changed, " + std::to_string(report.textsEmptied) + " emptied, " +
               Plural(report.RowsPassedOver(), "row", "rows") + " passed over.\n");
    if (report.textsEmptied > 0)
        Complain(o, Plural(report.textsEmptied, "text", "texts") + " that held a translation " +
                        (report.textsEmptied == 1 ? "has" : "have") + " an empty Russian cell in " + source +
                        " and lost it (the first: \"" + report.firstEmptied + "\"); the previous loc.xml is kept as " +
                        kept + (keptEarlier ? ", a copy an earlier import made of it" : "") + "\n");
    // Rows whose key column was edited reach no text: their translations would be lost unsaid.
    if (!report.unmatched.empty())
        Complain(o, Plural(report.unmatched.size(), "row", "rows") + " of " + source +
                        " reach no text of loc.xml (the key column differs), so their Russian is not taken; the "
                        "first: \"" + report.unmatched.front() + "\"\n");
    // A key cell merged down takes the place of the keys below it: those rows reach nothing.
    if (report.rowsUnderMergedKey > 0)
        Complain(o, Plural(report.rowsUnderMergedKey, "row", "rows") + " of " + source + " " +
                        (report.rowsUnderMergedKey == 1 ? "lies" : "lie") +
                        " under a key cell merged down over column A, so " +
                        (report.rowsUnderMergedKey == 1 ? "its" : "their") + " Russian is not taken; the first: row " +
                        std::to_string(report.firstUnderMergedKey) + ", under \"" + report.mergedKey + "\" of row " +
                        std::to_string(report.mergedKeyRow) + "\n");
    // Rows whose section cell is gone (moved by a merge, emptied) are passed over the same way.
    if (report.rowsWithoutSection > 0)
        Complain(o, Plural(report.rowsWithoutSection, "row", "rows") + " of " + source +
                        " have a key in column A but no section in column R, so their Russian is not taken; the "
                        "first: \"" + report.firstWithoutSection + "\"\n");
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
    // Every failure to read names its reason; only a missing file gives none. The game goes
    // on without the texts, but the player or packager must learn why.
    gLocXmlMissing = !LoadLocWorkbook(folder + "loc.xml", &gLocXmlProblem) && gLocXmlProblem.empty();
    // A tool names the file itself when it cannot use it, once and as the program's error.
    if ((gLocXmlMissing || !gLocXmlProblem.empty()) && !ToolOf(commandLine))
        platform::LogWarning("Texts: " + folder + "loc.xml is not read: " +
                             (gLocXmlMissing ? std::string("it is missing") : gLocXmlProblem) + "\n");
    LoadLocIni(folder + "loc.ini");
    const char* misses = std::getenv("GV_LOC_MISSES");
    LocListMissesIn(misses && !ToolOf(commandLine) ? misses : "");
    const char* overflows = std::getenv("GV_LOC_OVERFLOWS");
    LocListOverflowsIn(overflows && !ToolOf(commandLine) ? overflows : "");
    if (Has(commandLine, "-editor")) {
        gLocTable.editorMode = true;
        gLocTable.language = 0;
    } else {
        // Only the data folder's game.ini chooses the language; the one in the user's folder
        // (which keeps the player's name) is never read for it.
        const int value = platform::GetPrivateProfileInt("Game", "Language", 0, folder + "game.ini");
        const unsigned low = unsigned(value) & 0xFF;
        // 16 and 17 would show the section names and picture notes as a language.
        gLocTable.language = low < 16 ? uint8_t(low) : 0;
    }
    if (!ToolOf(commandLine)) {
        ReportMissingFontFolder(folder);
        ReportUntranslatedLanguage(folder);
    }
}

bool LocToolAsked(const std::string& commandLine)
{
    return ToolOf(commandLine) != nullptr;
}

std::optional<int> LocRunTool(const std::string& commandLine, const TLocStartupOptions& options)
{
    const std::string folder = Folder(options);
    const char* tool = ToolOf(commandLine);
    if (!tool)
        return std::nullopt;
    // Every tool but -export works on the texts of loc.xml; without them -exportini would
    // write an empty loc.ini over the English texts, -import an empty loc.xml.
    if (std::strcmp(tool, "-export") != 0) {
        if (!LocXmlWasRead(options))
            return 1;
        if (gLocXmlMissing) {
            Complain(options, "There is no loc.xml in " + folder + ", so " + tool +
                                  " has no texts to work on; nothing is written.\n");
            return 1;
        }
    }
    if (Has(commandLine, "-exportini")) {
        if (!ExportLocIni(folder + "loc.ini")) {
            Complain(options, "Cannot write " + folder + "loc.ini: " + platform::LastWriteError(errno) + "\n");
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
        // is refused, never written through.
        const std::string path = folder + "dupeslist.txt";
        if (!platform::WriteFileAtomically(path, LocDuplicatesText())) {
            Complain(options, "Cannot write " + path + ": " + platform::LastWriteError(errno) + "\n");
            return 1;
        }
        return 0;
    }
    if (Has(commandLine, "-decipher")) {
        gLocTable.workbookFormat = 2;
        if (!ExportWorkbook(folder + "loc_decipher.xml", Warner(options))) {
            Complain(options, "Cannot write " + folder + "loc_decipher.xml: " + platform::LastWriteError(errno) + "\n");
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

platform::CodePage LocCodePageOf(int language)
{
    return language == 1 ? platform::CodePage::Cp1251 : platform::CodePage::Cp1252;
}

void LocUseLanguageCodePage()
{
    platform::SetAnsiCodePage(LocCodePageOf(gLocTable.language));
}

int LocToolMain(int argc, const char* const* argv, std::ostream& out, std::ostream& err)
{
    static const char* const kSwitches[] = {"-exportini", "-export", "-import", "-showdup", "-decipher", "-editor"};
    TLocStartupOptions options;
    std::error_code ec;
    options.programFolder = std::filesystem::current_path(ec).string();
    options.console = [&out](const std::string& line) { out << line << std::flush; };
    const auto folderOption = [&ec](std::string& field, const char* name) {
        return [&ec, &field, name](const std::string& v) -> std::string {
            if (v.empty())
                return std::string(name) + " needs a folder";
            field = std::filesystem::absolute(v, ec).lexically_normal().string();
            return {};
        };
    };
    Fw::TOptionTable table;
    table.program = "loctool";
    table.synopsis = "loctool [--data DIR] [--sources DIR] -exportini|-export|-import|-showdup|-decipher [-editor]";
    table.about = "Runs one of the game's text tools on a data folder, as the game's switch of the same name does.";
    table.options = {
        {"--data", "DIR", "the data folder with loc.xml, loc.ini, game.ini and screen/ (default: the current folder)",
         folderOption(options.programFolder, "--data")},
        {"--sources", "DIR", "the source folder -export scans (default: $GV_SOURCE_ROOT, else the build's sources)",
         folderOption(options.sourceRoot, "--sources")},
    };
    table.notes = "Tools (one of them):\n" + Fw::UsageLine("-exportini", "write loc.xml's English texts as loc.ini") +
                  Fw::UsageLine("-export", "scan the sources and layouts, write loc.xml") +
                  Fw::UsageLine("-import", "merge loc_rus.xml's Russian column into loc.xml and say what it did "
                                             "(Calc writes loc_rus.xml by File > Export..., not by Save)") +
                  Fw::UsageLine("-showdup", "list neighbouring texts with matching keys in dupeslist.txt") +
                  Fw::UsageLine("-decipher", "write loc.xml readably as loc_decipher.xml") +
                  Fw::UsageLine("-editor", "(with a tool) read the texts as the editor does") +
                  "Every tool but -export needs loc.xml in the data folder.\n";
    const auto reply = [&out, &err](const Fw::TOptionReply& r) {
        out << r.out;
        err << r.err;
        return r.code;
    };
    const Fw::TParsedArgs parsed = Fw::ParseOptions(table, argc, argv);
    if (parsed.action != Fw::TParsedArgs::Action::Run)
        return reply(Fw::OptionReply(table, parsed));
    std::string commandLine;
    std::string tool;
    for (const std::string& a : parsed.operands) {
        if (std::find(std::begin(kSwitches), std::end(kSwitches), a) == std::end(kSwitches))
            return reply(Fw::UsageError(table, "unknown argument \"" + a + "\""));
        // Only the first of two tools would run; the second would be dropped unsaid.
        if (a != "-editor" && a != tool) {
            if (!tool.empty())
                return reply(Fw::UsageError(table, "two tool switches, " + tool + " and " + a + ": give one at a time"));
            tool = a;
        }
        commandLine += (commandLine.empty() ? "" : " ") + a;
    }
    if (tool.empty())
        return reply(Fw::UsageError(table, "no tool switch given"));
    options.errors = [&err](const std::string& line) { err << "loctool: " << line << std::flush; };
    if (const std::string why = platform::DescribeInputFolder(options.programFolder); !why.empty()) {
        err << "loctool: cannot use the data folder \"" << options.programFolder << "\": " << why << "\n";
        return 1;
    }
    BuildFileIndex(options.programFolder);
    const auto code = LocStartUp(commandLine, options);
    return code ? *code : 1;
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
