// The export on the placeholder data with the project's own sources: every row of the kit's
// workbook must come back with its translations, or a translator loses them.
#include "LocFixture.h"
#include "tests/support/TestSupport.h"

#include "files/FileIndex.h"
#include "localisation/LocToolProgram.h"
#include "localisation/LocWorkbook.h"

#include <tinyxml.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

using LocExportDataTest = LocFixture;

namespace {

// What the export reads of the placeholder data: the layouts and phrase files under screen/
// (the pictures only name the notes).
void CopyScreenTexts(const fs::path& data, const fs::path& to)
{
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(data / "screen")) {
        const std::string name = e.path().filename().string();
        if (!e.is_regular_file() || (name.find(".xml") == std::string::npos && name != "text"))
            continue;
        const fs::path target = to / fs::relative(e.path(), data);
        fs::create_directories(target.parent_path());
        fs::copy_file(e.path(), target);
    }
}

// Runs "loctool -export" on `dir` over the project's own sources.
void ExportProjectTree(const fs::path& dir)
{
    const std::string dataArg = dir.string();
    const char* argv[] = {"loctool", "--data", dataArg.c_str(), "--sources", GV_PROJECT_SOURCE_DIR, "-export"};
    std::ostringstream out, err;
    ASSERT_EQ(LocToolMain(6, argv, out, err), 0) << err.str();
    FreeFileIndex();
}

// Every widget name of the layouts under `folder`.
std::set<std::string> WidgetNames(const fs::path& folder)
{
    std::set<std::string> names;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(folder)) {
        if (!e.is_regular_file() || e.path().extension() != ".xml")
            continue;
        TiXmlDocument doc;
        if (!doc.LoadFile(e.path().string().c_str()))
            continue;
        std::vector<const TiXmlElement*> open = {doc.RootElement()};
        while (!open.empty()) {
            const TiXmlElement* el = open.back();
            open.pop_back();
            if (!el)
                continue;
            if (const char* n = el->Attribute("name"); n && el->ValueStr() == "Widget")
                names.insert(n);
            for (const TiXmlElement* c = el->FirstChildElement(); c; c = c->NextSiblingElement())
                open.push_back(c);
        }
    }
    return names;
}

// Why a text is none a player reads, or "" when it may be one: a piece of code, a widget's
// or another identifier's name, a colour written as a number.
std::string WhyNoPlayerText(const std::string& text, const std::set<std::string>& widgets)
{
    for (const char* code : {";", "{", "}", "::", "->", "//", "/*", "*/", "==", "&&", "||", "\""})
        if (text.find(code) != std::string::npos)
            return std::string("code (\"") + code + "\")";
    const bool letters = text.find_first_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ") != std::string::npos;
    // A page number may well be some widget's name too.
    if (letters && widgets.count(text))
        return "a widget's name";
    const bool identifier = !text.empty() && text.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_") ==
                                                 std::string::npos;
    if (identifier && text.find('_') != std::string::npos)
        return "an identifier";
    if (text.size() > 2 && text.compare(0, 2, "0x") == 0 &&
        text.find_first_not_of("0123456789abcdefABCDEF", 2) == std::string::npos)
        return "a number in hexadecimal";
    if (text.find_first_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789") == std::string::npos)
        return "no letter or digit";
    return {};
}

} // namespace

TEST_F(LocExportDataTest, ExportOfThePlaceholderDataKeepsEveryRowOfTheKitsWorkbook)
{
    const fs::path data = GV_DATA_DIR;
    gvtest::TempDir dir;
    CopyScreenTexts(data, dir.Path());
    gLocTable.workbookFormat = 3;
    ASSERT_TRUE(LoadLocWorkbook((data / "loc.xml").string()));
    const std::vector<TLocEntry> kit = gLocTable.entries;
    ASSERT_GT(kit.size(), 1000u);
    // Each row carries its number in the French column, as a translation would.
    for (size_t i = 0; i < gLocTable.entries.size(); ++i)
        gLocTable.entries[i][4] = "#" + std::to_string(i);
    ASSERT_TRUE(ExportWorkbook((dir / "loc.xml").string()));
    Reset();
    ASSERT_NO_FATAL_FAILURE(ExportProjectTree(dir.Path()));

    // The items' picture links open on the translator's machine: relative to the workbook, in
    // the data folder (whose copy here holds no pictures, so every one is named ".jpg"), and
    // nothing names the folder the export ran in.
    const std::string written = gvtest::ReadFile(dir / "loc.xml");
    EXPECT_EQ(written.find(dir.Path().string()), std::string::npos) << "the exporting machine's folder is written";
    size_t links = 0;
    for (size_t at = written.find("ss:HRef=\""); at != std::string::npos; at = written.find("ss:HRef=\"", at + 1)) {
        const size_t from = at + 9;
        const fs::path link = written.substr(from, written.find('"', from) - from);
        ++links;
        EXPECT_TRUE(link.is_relative()) << link;
        EXPECT_TRUE(fs::exists(data / link) || fs::exists(data / fs::path(link).replace_extension(".png"))) << link;
    }
    EXPECT_GT(links, 20u);

    Reset();
    gLocTable.workbookFormat = 3;
    ASSERT_TRUE(LoadLocWorkbook((dir / "loc.xml").string()));
    std::vector<bool> kept(kit.size());
    for (const TLocEntry& e : gLocTable.entries)
        if (e[4].size() > 1 && e[4][0] == '#')
            kept.at(std::stoul(e[4].substr(1))) = true;
    std::string dropped;
    size_t count = 0;
    for (size_t i = 0; i < kit.size(); ++i)
        if (!kept[i]) {
            ++count;
            dropped += "  [" + kit[i][kLocColSection] + "] " + kit[i][kLocColKey] + "\n";
        }
    EXPECT_EQ(count, 0u) << "rows the export dropped:\n" << dropped;
}

// The rows the export of the project's own tree adds over the kit's workbook are texts a
// player reads, each in the section of the lookup that shows it: the kit files every text
// the game shows, so a row it lacks, or holds under another section, came from code.
TEST_F(LocExportDataTest, ExportOfTheProjectsTreeAddsOnlyTextsAPlayerReads)
{
    const fs::path data = GV_DATA_DIR;
    gvtest::TempDir dir;
    CopyScreenTexts(data, dir.Path());
    fs::copy_file(data / "loc.xml", dir / "loc.xml");
    gLocTable.workbookFormat = 3;
    ASSERT_TRUE(LoadLocWorkbook((data / "loc.xml").string()));
    const std::vector<TLocEntry> kit = gLocTable.entries;
    Reset();
    ASSERT_NO_FATAL_FAILURE(ExportProjectTree(dir.Path()));
    Reset();
    gLocTable.workbookFormat = 3;
    ASSERT_TRUE(LoadLocWorkbook((dir / "loc.xml").string()));

    const std::set<std::string> widgets = WidgetNames(data);
    ASSERT_GT(widgets.size(), 1000u);
    std::string junk;
    size_t added = 0;
    for (const TLocEntry& e : gLocTable.entries) {
        const std::string& section = e[kLocColSection];
        const auto inKit = [&](bool sameSection) {
            return std::any_of(kit.begin(), kit.end(), [&](const TLocEntry& k) {
                return (k[kLocColSection] == section) == sameSection && LocTextsMatch(k[kLocColKey], e[kLocColKey]);
            });
        };
        if (inKit(true))
            continue;
        ++added;
        std::string why = WhyNoPlayerText(e[kLocColKey], widgets);
        if (why.empty() && inKit(false))
            why = "a text the kit files under another section";
        if (!why.empty())
            junk += "  [" + section + "] " + e[kLocColKey].substr(0, 100) + ": " + why + "\n";
    }
    EXPECT_TRUE(junk.empty()) << "rows the export added over the kit's workbook (" << added << ") that no player reads:\n"
                              << junk;
}
