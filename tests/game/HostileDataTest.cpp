// Files a player can edit or download, made hostile, given to the running game through the
// paths it reads them by: each is refused with a message and the game goes on.
#include "GameFixture.h"

#include "files/XmlDepth.h"
#include "game/SaveGame.h"
#include "game/ui/InGameMenu.h"
#include "localisation/LocTable.h"
#include "localisation/LocWorkbook.h"
#include "platform/Log.h"
#include "studio/hxAnimationManager.h"
#include "studio/hxXml.h"

#include <filesystem>
#include <fstream>
#include <functional>

using namespace gvtest;

namespace {

namespace fs = std::filesystem;

// A well-formed document whose root holds `levels` elements, each inside the one before.
std::string Nested(const std::string& open, const std::string& close, int levels)
{
    std::string text = "<?xml version=\"1.0\" ?>\n" + open;
    for (int i = 0; i < levels; ++i)
        text += "<a>";
    for (int i = 0; i < levels; ++i)
        text += "</a>";
    return text + close;
}

constexpr int kHostileLevels = 100000;

class HostileData : public GameFixture {
protected:
    void SetUp() override
    {
        GameFixture::SetUp();
        PutStartFiles(true, 3000);
        Put("screen\\deep\\layout.xml", Nested("<WidgetLayout version=\"1\">", "</WidgetLayout>", kHostileLevels));
        Put("screen\\deep\\animation.xml",
            Nested("<AnimationContainer version=\"1\">", "</AnimationContainer>", kHostileLevels));
        Put("loc.xml", Nested("<Workbook>", "</Workbook>", kHostileLevels));
        Put("screen\\shallow\\layout.xml", LayoutXml({"still_here"}));
        Put("screen\\Journal\\loc_01_start\\layout.xml", LayoutXml());
        StartApp();
        app->Menu()->m_login.SetPlayerName("Ann");
    }
    std::string SavePath() { return app->Menu()->GetSaveFilePath(); }
    std::string DataPath(const std::string& name) { return GetFileIndexBaseFolder() + name; }
};

TEST_F(HostileData, DocumentsNestedAHundredThousandLevelsAreRefusedWithAMessage)
{
    const std::string deepSave =
        Nested("<GameApp version=\"" + std::to_string(kSaveGameVersion) + "\" state=\"20\">", "</GameApp>",
               kHostileLevels);
    const std::string settings = app->GetUserDataFolder() + "Ann_se.xml";
    struct Case {
        const char* kind;
        std::function<bool()> read; // true when the document was taken
    };
    const std::vector<Case> cases = {
        {"settings (the profile's story progress)",
         [&] {
             WriteFile(settings, Nested("<GameApp SEFinished=\"1\">", "</GameApp>", kHostileLevels));
             bool finished = false, scr1 = false, scr7 = false;
             app->ReadMainStoryProgress(finished, scr1, scr7);
             return finished;
         }},
        {"save",
         [&] {
             WriteFile(SavePath(), deepSave);
             return app->LoadGame(SavePath());
         }},
        {"layout", [&] { return hxManager::Get()->LoadLayout("screen\\deep\\layout.xml", false); }},
        {"animation", [&] { return GameAnim::Load("screen\\deep\\animation.xml"); }},
        {"workbook", [&] { return LoadLocWorkbook(DataPath("loc.xml")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        platform::ScopedLogCapture log;
        EXPECT_FALSE(c.read());
        EXPECT_NE(log.Text().find("nested deeper than " + std::to_string(Fw::kMaxXmlDepth) + " levels"),
                  std::string::npos)
            << log.Text();
    }

    // The deep save was set aside whole; the profile plays on and saves again.
    EXPECT_TRUE(app->LastLoadSetSaveAside());
    EXPECT_EQ(ReadFile(SavePath() + ".bad"), deepSave);
    EXPECT_FALSE(fs::exists(SavePath()));
    app->SwitchState(STATE_SCREEN_01, true);
    ASSERT_TRUE(app->SaveGame(SavePath()));
    EXPECT_TRUE(app->LoadGame(SavePath()));
    EXPECT_TRUE(hxManager::Get()->LoadLayout("screen\\shallow\\layout.xml", false));
    EXPECT_NE(hxManager::Get()->FindWidget("still_here"), nullptr);
}

TEST_F(HostileData, AWorkbookTooDeepLeavesTheTableAsItWas)
{
    // The deep loc.xml gave the start no texts: the table holds one, read from a workbook.
    TLocEntry kept;
    kept[kLocColKey] = "Kept";
    kept[kLocColSection] = "screen_01_msg";
    gLocTable.entries.push_back(kept);
    gLocTable.Touch();
    const size_t before = gLocTable.entries.size();
    ASSERT_TRUE(LoadLocWorkbookBytes(WorkbookText()));
    const size_t loaded = gLocTable.entries.size();
    LocReloadWorkbook(DataPath("loc.xml"));
    EXPECT_EQ(gLocTable.entries.size(), loaded);
    EXPECT_GT(loaded, before);
}

// The journal page of a task read from the save, a cut-scene folder and an animation name
// are joined onto data folders; ".." parts must not lead out of the data folder.
TEST_F(HostileData, NamesWithDotDotPartsNeverReadOutsideTheDataFolder)
{
    // The file a name with ".." parts would reach: beside the data folder, not in it.
    const fs::path outside = fs::path(GetFileIndexBaseFolder()).parent_path().parent_path() / "outside";
    fs::create_directories(outside);
    WriteFile(outside / "layout.xml", LayoutXml({"from_outside"}));
    WriteFile(outside / "animation.xml", AnimationXml(30));

    WriteFile(SavePath(), "<?xml version=\"1.0\" ?><GameApp version=\"" + std::to_string(kSaveGameVersion) +
                              "\" state=\"20\"><taskObjectsFoundList><task name=\"task_..\\..\\..\\outside\" />"
                              "<task name=\"task_..\\..\\outside\" /></taskObjectsFoundList></GameApp>");
    ASSERT_TRUE(app->LoadGame(SavePath()));
    ASSERT_EQ(app->JournalTasks().size(), 2u);
    for (const std::string& task : app->JournalTasks()) {
        const std::string folder = JournalPageFolder(JournalPageOfTask(task));
        EXPECT_FALSE(hxManager::Get()->LoadLayout(folder + "layout.xml", false)) << folder;
    }
    for (const std::string& name : {std::string("..\\outside\\layout.xml"), std::string("screen\\..\\..\\outside\\layout.xml"),
                                    std::string("screen\\.\\..\\..\\outside\\layout.xml")}) {
        EXPECT_FALSE(hxManager::Get()->LoadLayout(name, false)) << name;
        EXPECT_FALSE(GameAnim::Load(name.substr(0, name.size() - 10) + "animation.xml")) << name;
    }
    EXPECT_EQ(hxManager::Get()->FindWidget("from_outside"), nullptr);
    // Opening the journal on those tasks shows no page from outside either.
    app->InGameMenu().OpenJournal();
    Frames(3);
    EXPECT_EQ(hxManager::Get()->FindWidget("from_outside"), nullptr);
    app->InGameMenu().OnJournalCloseDone();
}

} // namespace
