// The export on the placeholder data with the project's own sources: every row of the kit's
// workbook must come back with its translations, or a translator loses them.
#include "LocFixture.h"
#include "tests/support/TestSupport.h"

#include "files/FileIndex.h"
#include "localisation/LocToolProgram.h"
#include "localisation/LocWorkbook.h"

#include <filesystem>
#include <sstream>

namespace fs = std::filesystem;

using LocExportDataTest = LocFixture;

TEST_F(LocExportDataTest, ExportOfThePlaceholderDataKeepsEveryRowOfTheKitsWorkbook)
{
    const fs::path data = GV_DATA_DIR;
    gvtest::TempDir dir;
    // What the export reads: the workbook and the layouts and phrase files under screen/
    // (the pictures only name the notes).
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(data / "screen")) {
        const std::string name = e.path().filename().string();
        if (!e.is_regular_file() || (name.find(".xml") == std::string::npos && name != "text"))
            continue;
        const fs::path to = dir / fs::relative(e.path(), data);
        fs::create_directories(to.parent_path());
        fs::copy_file(e.path(), to);
    }
    gLocTable.workbookFormat = 3;
    ASSERT_TRUE(LoadLocWorkbook((data / "loc.xml").string()));
    const std::vector<TLocEntry> kit = gLocTable.entries;
    ASSERT_GT(kit.size(), 1000u);
    // Each row carries its number in the French column, as a translation would.
    for (size_t i = 0; i < gLocTable.entries.size(); ++i)
        gLocTable.entries[i][4] = "#" + std::to_string(i);
    ASSERT_TRUE(ExportWorkbook((dir / "loc.xml").string()));
    Reset();

    const std::string dataArg = dir.Path().string();
    const char* argv[] = {"loctool", "--data", dataArg.c_str(), "--sources", GV_PROJECT_SOURCE_DIR, "-export"};
    std::ostringstream out, err;
    ASSERT_EQ(LocToolMain(6, argv, out, err), 0) << err.str();
    FreeFileIndex();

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
