// Links planted in the folders the localisation tools scan and write: the scan follows none
// into a folder nor out of its tree, and the outputs replace a link instead of writing
// through it.
#include "LocFixture.h"
#include "tests/support/TestSupport.h"

#include "localisation/LocTools.h"
#include "localisation/LocWorkbook.h"
#include "platform/Log.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace {

class LocToolLinksTest : public LocFixture {
protected:
    void SetUp() override
    {
        LocFixture::SetUp();
        m_options.programFolder = m_dir.Path().string();
        m_options.sourceRoot = (m_dir / "src").string();
        m_options.console = [](const std::string&) {};
        gvtest::WriteFile(m_dir / "src" / "Screen_01.cpp", std::string("LOC_GET_") + "STRING(\"Hello\");\n");
    }
    const TLocEntry* Find(const std::string& key) const
    {
        for (const TLocEntry& e : gLocTable.entries)
            if (e[kLocColKey] == key)
                return &e;
        return nullptr;
    }
    gvtest::TempDir m_dir;
    gvtest::TempDir m_outside;
    TLocStartupOptions m_options;
};

std::string Layout(const std::string& text)
{
    return "<WidgetLayout version=\"1\"><Widget name=\"t\"><Text value=\"" + text + "\"/></Widget></WidgetLayout>";
}

TEST_F(LocToolLinksTest, ExportEndsOnLinkLoopsAndScansEachLayoutOnceInsideItsTree)
{
    gvtest::WriteFile(m_dir / "screen" / "Screen_01" / "layout.xml", Layout("On screen"));
    gvtest::WriteFile(m_outside / "layout.xml", Layout("Outside"));
    gvtest::WriteFile(m_outside / "Screen_02" / "layout.xml", Layout("Outside folder"));
    fs::create_directory_symlink(".", m_dir / "screen" / "a");
    fs::create_directory_symlink(".", m_dir / "screen" / "b");
    fs::create_directory_symlink(m_outside.Path(), m_dir / "screen" / "out");
    fs::create_symlink(m_outside / "layout.xml", m_dir / "screen" / "Screen_01" / "leak.xml");

    platform::ScopedLogCapture log;
    EXPECT_EQ(LocStartUp("game.exe -export", m_options), 0);
    Reset();
    LocPrepare("game.exe", m_options);
    const TLocEntry* onScreen = Find("On screen");
    ASSERT_NE(onScreen, nullptr);
    // A second scan through "a" or "b" would have given it the section of that path.
    EXPECT_EQ((*onScreen)[kLocColSection], "screen_01_layout");
    EXPECT_EQ(Find("Outside"), nullptr);
    EXPECT_EQ(Find("Outside folder"), nullptr);
    for (const char* link : {"screen/a", "screen/b", "screen/out", "Screen_01/leak.xml"})
        EXPECT_NE(log.Text().find(std::string("skipped the link ") + m_dir.Path().string() + "/" +
                                  (link[0] == 'S' ? std::string("screen/") + link : link)),
                  std::string::npos)
            << link << "\n"
            << log.Text();
}

// A link planted under the list's name is neither written through nor replaced: named, and
// left as it is.
TEST_F(LocToolLinksTest, ShowDuplicatesLeavesAPlantedLinkAndNamesIt)
{
    Add("No", "screen_01_msg", {"No"});
    Add("No", "screen_01_msg", {"No"});
    gLocTable.workbookFormat = 3;
    ASSERT_TRUE(ExportWorkbook((m_dir / "loc.xml").string()));
    Reset();
    gvtest::WriteFile(m_outside / "victim.txt", "untouched");
    fs::create_symlink(m_outside / "victim.txt", m_dir / "dupeslist.txt");
    std::string err;
    m_options.errors = [&err](const std::string& line) { err += line; };
    EXPECT_EQ(LocStartUp("game.exe -showdup", m_options), 1);
    EXPECT_EQ(err, "Cannot write " + (m_dir / "dupeslist.txt").string() + ": it is a link to a file\n");
    EXPECT_EQ(gvtest::ReadFile(m_outside / "victim.txt"), "untouched");
    EXPECT_TRUE(fs::is_symlink(m_dir / "dupeslist.txt"));
    fs::remove(m_dir / "dupeslist.txt");
    Reset();
    EXPECT_EQ(LocStartUp("game.exe -showdup", m_options), 0) << err;
    EXPECT_EQ(gvtest::ReadFile(m_dir / "dupeslist.txt"), "count = 2, original=\"No\" editor=\"No\"\n");
}

} // namespace
