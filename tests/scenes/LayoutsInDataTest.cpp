// Every layout the game can open is in the placeholder data the content kit writes: each
// guide page from 000 to 070 and the pictures its page offers, every journal page a task of
// the code names, every chapter map, and each scene of the catalogue with its zooms and its
// cut-scenes. A name the kit does not write would open an empty window or none. Likewise
// every picture the code hands a picture widget: a missing one is drawn as a plain panel.
#include "files/FileIndex.h"
#include "game/ui/InGameMenu.h"
#include "game/ui/Trailer.h"
#include "game/ui/WindowOrder.h"
#include "scenes/common/ChapterScene.h"
#include "scenes/firstcity/Screen_11P1.h"
#include "scenes/opening/RouteMapBoard.h"
#include "tests/scenes/SceneTest.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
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

// Each source file of the game and the scenes, by its file name, with its text.
std::map<std::string, std::string> Sources()
{
    std::map<std::string, std::string> out;
    for (const char* folder : {"game", "scenes"})
        for (const auto& e : std::filesystem::recursive_directory_iterator(std::string(GV_SOURCE_DIR) + "/" + folder)) {
            if (e.path().extension() != ".cpp" && e.path().extension() != ".h")
                continue;
            std::ifstream in(e.path());
            std::stringstream text;
            text << in.rdbuf();
            out[e.path().filename().string()] = text.str();
        }
    return out;
}

// The text literals of one kind in the game's and the scenes' sources.
std::set<std::string> SourceLiterals(const std::regex& pattern)
{
    std::set<std::string> out;
    for (const auto& [file, s] : Sources())
        for (std::sregex_iterator it(s.begin(), s.end(), pattern), end; it != end; ++it)
            out.insert((*it)[1].str());
    return out;
}

// A picture as the resource cache finds it: the name itself, or with ".png" or ".jpg".
bool PictureInData(const std::string& name)
{
    return FindFileIndexEntry(name) >= 0 || FindFileIndexEntry(name + ".png") >= 0 ||
           FindFileIndexEntry(name + ".jpg") >= 0;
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

// Every layout folder the kit writes and every layout the code names has its band (the
// holding band for a window the code holds) or keeps its own order: a new folder (a modder's
// window too) gets its place only once it is classified in game/ui/WindowOrder.h.
TEST_F(LayoutsInData, EveryLayoutFolderOfTheDataAndOfTheCodeIsClassified)
{
    std::set<std::string> layouts;
    const std::filesystem::path data(GV_DATA_DIR);
    for (const auto& e : std::filesystem::recursive_directory_iterator(data)) {
        if (!e.is_regular_file() || e.path().extension() != ".xml")
            continue;
        std::ifstream in(e.path());
        std::string head(256, '\0');
        in.read(head.data(), std::streamsize(head.size()));
        if (head.find("<WidgetLayout") == std::string::npos)
            continue;
        std::string relative = std::filesystem::relative(e.path(), data).generic_string();
        std::replace(relative.begin(), relative.end(), '/', '\\');
        layouts.insert(relative);
    }
    ASSERT_GT(layouts.size(), 300u) << "the data's layouts were not found";
    for (const std::string& layout :
         SourceLiterals(std::regex("\"((?:screen|Screen|Logo|logo)\\\\\\\\[^\"%]*\\.xml)\"")))
        if (layout.find("layout") != std::string::npos || layout.find("Layout") != std::string::npos)
            layouts.insert(std::regex_replace(layout, std::regex("\\\\\\\\"), "\\"));
    std::set<std::string> unclassified;
    for (const std::string& layout : layouts)
        if (ui::ClassifyLayout(layout) == ui::LayoutClass::kUnclassified)
            unclassified.insert(layout.substr(0, layout.rfind('\\') + 1));
    std::string out;
    for (const std::string& folder : unclassified)
        out += folder + " is not classified (a band row, or among the folders that keep their own order)\n";
    EXPECT_EQ(out, "");
}

TEST_F(LayoutsInData, EveryPictureTheCodeHandsAPictureWidget)
{
    NewGame();
    // The town pictures of every scene whose layout has the town view, one for each point of
    // the story (the name of the first with its number counted on).
    const auto cityPictures = [this] {
        std::vector<std::string> out;
        hxManager* m = hxManager::Get();
        for (THiddenObjectGame* game : app->Scenes()) {
            auto* scene = dynamic_cast<TChapterScene*>(game);
            const std::string layout = scene ? scene->SceneFile("layout.xml") : std::string();
            if (!scene || FindFileIndexEntry(layout) < 0 || !m->LoadLayout(layout, false))
                continue;
            const bool hasView = m->FindWidgetIfAny("back_CITY") != nullptr;
            m->CloseLayout(layout);
            if (!hasView)
                continue;
            std::string first = app->GetCityBackgroundPath(scene->CityBackgroundFolder());
            first.pop_back();
            for (int point = 1; point <= 6; ++point)
                out.push_back(first + std::to_string(point) + " (the town view of " + scene->SceneFile("") + ")");
        }
        return out;
    };
    const auto routePictures = [] {
        std::vector<std::string> out;
        for (int r = 1; r <= TRouteMapBoard::kRows; ++r)
            for (int c = 1; c <= TRouteMapBoard::kSlots; ++c)
                out.push_back("Screen\\screen_06_p1\\p_" + std::to_string(r) + "_" + std::to_string(c));
        return out;
    };
    const auto shards = [](const std::string& suffix) {
        std::vector<std::string> out;
        for (int k = 0; k <= TScreen_11P1::kShards; ++k)
            out.push_back("Screen\\Screen_11_p1\\S" + std::to_string(k) + suffix);
        return out;
    };
    const auto beads = [] {
        std::vector<std::string> out;
        for (const char* colour : {"blue", "green", "yellow", "red"})
            for (const char* state : {"", "_c"})
                out.push_back(std::string("screen\\screen_43_p1\\p1_") + colour + state);
        return out;
    };
    const auto chapterPictures = [] {
        std::vector<std::string> out;
        for (int chapter = 0; chapter <= 9; ++chapter)
            out.push_back("screen\\DLG_SECE\\" + std::to_string(chapter));
        return out;
    };
    const auto none = [] { return std::vector<std::string>(); };
    // The names each built value stands for, by source file, property and value as written.
    // A picture copied from another widget is the data's own (the kit checks the layouts); a
    // close field's mask for the bar is looked up before it is set.
    const std::map<std::string, std::function<std::vector<std::string>()>> built = {
        {"ChapterScene.cpp Image app->GetCityBackgroundPath(CityBackgroundFolder())", cityPictures},
        {"Screen_06.cpp Image app->GetCityBackgroundPath(\"screen_06\")", cityPictures},
        {"Screen_06P1.cpp Image kPictureFolder + Str(r) + \"_\" + Str(c)", routePictures},
        {"Screen_06P1.cpp Image kPictureFolder + Str(r) + \"_\" + Str(m_board.PictureAt(r, c))", routePictures},
        {"Screen_11P1.cpp Image image", [&] { return shards(""); }},
        {"Screen_11P1.cpp HoverImage k == i ? std::string() : image + \"_glow\"", [&] { return shards("_glow"); }},
        {"Screen_11P1.cpp MaskImage image + \"_mask\"", [&] { return shards("_mask"); }},
        {"Screen_43P1.cpp Image image", beads},
        {"DlgBonus.cpp Image text", chapterPictures},
        {"HintWindow.cpp Image image", none},
        {"InventoryFlights.cpp Image sceneImage", none},
        {"ZoomScreenFrame.cpp MaskImage wanted", none},
    };
    const std::regex setter("(?:SetWidgetProperty|SetText|SetPropertyTextByName)\\s*\\(\\s*(?:[^,;()]+,\\s*)?"
                            "\"(Image|HoverImage|MaskImage)\"\\s*,\\s*([^;]*?)\\s*(?:,\\s*[0-9]+\\s*)?\\)\\s*;");
    const std::regex literal("\"([^\"]*)\"");
    std::set<std::string> unknown, checked, checkedNames;
    int count = 0;
    for (const auto& [file, text] : Sources())
        for (std::sregex_iterator it(text.begin(), text.end(), setter), end; it != end; ++it) {
            const std::string value = (*it)[2].str();
            std::smatch m;
            if (value == "std::string()" || value == "\"\"")
                continue; // a cleared picture
            std::vector<std::string> pictures;
            if (std::regex_match(value, m, literal)) {
                pictures.push_back(std::regex_replace(m[1].str(), std::regex("\\\\\\\\"), "\\") + " (" + file + ")");
            } else {
                const std::string key = file + " " + (*it)[1].str() + " " + value;
                const auto found = built.find(key);
                if (found == built.end()) {
                    unknown.insert(key);
                    continue;
                }
                checked.insert(key);
                const std::vector<std::string> names = found->second();
                pictures.insert(pictures.end(), names.begin(), names.end());
            }
            for (const std::string& p : pictures) {
                if (!checkedNames.insert(p).second)
                    continue;
                ++count;
                const std::string picture = p.substr(0, p.find(" ("));
                if (!PictureInData(picture))
                    missing.push_back(p);
            }
        }
    EXPECT_GT(count, 100) << "the sources were not found";
    // A new way of building a name is listed above with the names it stands for.
    EXPECT_EQ(unknown, std::set<std::string>());
    EXPECT_EQ(checked.size(), built.size()) << "a listed value is no longer in the sources";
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
