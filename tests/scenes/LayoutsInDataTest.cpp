// Every layout the game can open is in the placeholder data the content kit writes: each
// guide page from 000 to 070 and the pictures its page offers, every journal page a task of
// the code names, every chapter map, and each scene of the catalogue with its zooms and its
// cut-scenes. A name the kit does not write would open an empty window or none.
#include "files/FileIndex.h"
#include "game/ui/InGameMenu.h"
#include "game/ui/Trailer.h"
#include "scenes/common/ChapterScene.h"
#include "tests/scenes/SceneTest.h"

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace gvtest {
namespace {

class LayoutsInData : public SceneTest {
protected:
    std::vector<std::string> missing;
    void Need(const std::string& layout, const std::string& why)
    {
        if (FindFileIndexEntry(layout) < 0)
            missing.push_back(layout + " (" + why + ")");
    }
    std::string Missing() const
    {
        std::string out;
        for (const std::string& m : missing)
            out += m + "\n";
        return out;
    }
};

// The text literals of one kind in the game's and the scenes' sources.
std::set<std::string> SourceLiterals(const std::regex& pattern)
{
    std::set<std::string> out;
    for (const char* folder : {"game", "scenes"})
        for (const auto& e : std::filesystem::recursive_directory_iterator(std::string(GV_SOURCE_DIR) + "/" + folder)) {
            if (e.path().extension() != ".cpp" && e.path().extension() != ".h")
                continue;
            std::ifstream in(e.path());
            std::stringstream text;
            text << in.rdbuf();
            const std::string s = text.str();
            for (std::sregex_iterator it(s.begin(), s.end(), pattern), end; it != end; ++it)
                out.insert((*it)[1].str());
        }
    return out;
}

TEST_F(LayoutsInData, EveryGuidePageAndThePicturesItOffers)
{
    hxManager* m = hxManager::Get();
    for (int page = 0; page <= TInGameMenu::GetGuideLastPage(); ++page) {
        const std::string layout = GuidePageLayout(page);
        Need(layout, "guide page " + std::to_string(page));
        if (FindFileIndexEntry(layout) < 0 || !m->LoadLayout(layout, false))
            continue;
        for (int k = 1; k <= 3; ++k)
            if (m->FindWidgetIfAny("guide_zoom" + std::to_string(k)))
                Need(GuideZoomLayout(page, k), "its picture " + std::to_string(k));
        m->CloseLayout(layout);
    }
    EXPECT_EQ(Missing(), "");
}

TEST_F(LayoutsInData, EveryJournalPageATaskNames)
{
    const std::set<std::string> tasks = SourceLiterals(std::regex("\"(task_[A-Za-z0-9_-]+)\""));
    ASSERT_GT(tasks.size(), 40u) << "the sources were not found";
    for (const std::string& task : tasks)
        Need(JournalPageFolder(JournalPageOfTask(task)) + "layout.xml", task);
    EXPECT_EQ(Missing(), "");
}

TEST_F(LayoutsInData, EveryFixedLayoutAndMapOfTheCode)
{
    // Whole names written out in the code; the ones built from a number are below.
    for (const std::string& layout : SourceLiterals(std::regex("\"((?:screen|Screen|Logo)\\\\\\\\[^\"%]*layout\\.xml)\"")))
        Need(std::regex_replace(layout, std::regex("\\\\\\\\"), "\\"), "named in the code");
    for (int map = 1; map <= 12; ++map) {
        char path[64];
        std::snprintf(path, sizeof path, "screen\\map\\map_%02d\\layout.xml", map);
        Need(path, "chapter map");
    }
    EXPECT_EQ(Missing(), "");
}

TEST_F(LayoutsInData, EachSceneOfTheCatalogueWithItsZoomsAndCutScenes)
{
    NewGame();
    int scenes = 0;
    for (THiddenObjectGame* game : app->Scenes()) {
        auto* scene = dynamic_cast<TChapterScene*>(game);
        if (!scene)
            continue;
        ++scenes;
        const std::string name = scene->SceneFile("");
        Need(scene->SceneFile("layout.xml"), name);
        for (int k = 1; k <= scene->ZoomCount(); ++k)
            Need(scene->ZoomLayout(k), name + " zoom " + std::to_string(k));
        for (const auto& trailer : scene->Trailers())
            Need(trailer->Folder() + "\\layout.xml", name + " cut-scene");
    }
    EXPECT_GT(scenes, 70);
    EXPECT_EQ(Missing(), "");
}

} // namespace
} // namespace gvtest
