// Game services: the journal, the story-progress questions and the tolerant hit search.
#include "GameFixture.h"

#include "app/Widget.h"
#include "game/GameServices.h"
#include "studio/hxCallbacks.h"

using namespace gvtest;

namespace {

// Asks a started GameApp about the journal, the train, the city background, the map and the widget
// near a point. The story answers rest on two inputs that the tests write directly: the flags
// here, which the game reads through an installed function, and m_iCurState of two do-nothing
// scenes. SetUp puts both in place, so a test can change one and ask again at once, without
// running frames.
TStoryFlags gFlags;
TStoryFlags ReadTestFlags()
{
    return gFlags;
}

// The tests need its inherited m_iCurState, which SetR and SetP write; the empty overrides leave
// that value alone.
class TPlainScene : public THiddenObjectGame, public TGameScreen {
public:
    void Init() override {}
    void Enter() override {}
    void Update() override {}
    void FlushState() override {}
    void SaveState() override {}
    THiddenObjectGame* GetGame() override { return this; }
};

THiddenObjectGame* MakePlain()
{
    return new TPlainScene();
}

} // namespace

class GameServicesTest : public GameFixture {
protected:
    void SetUp() override
    {
        GameFixture::SetUp();
        // The flags are global and outlive a test, so they return to their defaults before the
        // game can read them.
        gFlags = TStoryFlags{};
        InstallStoryFlagReader(&ReadTestFlags);
        SetSceneCatalogue({{STATE_SCREEN_06P1, &MakePlain}, {STATE_SCREEN_35P1, &MakePlain}});
        PutStartFiles(true, 3000);
        StartApp();
        app->CreateScenes();
    }
    void TearDown() override
    {
        // The reader is installed apart from the application object, so ending the game would not
        // be enough to keep it from the next test.
        InstallStoryFlagReader(nullptr);
        GameFixture::TearDown();
    }
    void SetR(int r) { app->GetScene(STATE_SCREEN_06P1)->m_iCurState = r; }
    void SetP(int p) { app->GetScene(STATE_SCREEN_35P1)->m_iCurState = p; }
    using Tasks = std::vector<std::string>;
};

TEST_F(GameServicesTest, JournalPlaceholderAndHiddenTasks)
{
    struct Case {
        Tasks start;
        const char* add;
        Tasks result;
    };
    // Adding a real task drops the placeholder wherever it stands: a, task_empty, b plus c becomes
    // a, b, c. A task already listed is not added twice.
    const Case cases[] = {
        {{"task_empty"}, "a", {"a"}},
        {{"a"}, "a", {"a"}},
        {{"a", "task_empty", "b"}, "c", {"a", "b", "c"}},
        {{"a"}, "task_empty", {"a", "task_empty"}},
        {{}, "a", {"a"}},
    };
    for (const Case& c : cases) {
        app->SetJournalTasks(c.start);
        app->AddJournalTask(c.add);
        EXPECT_EQ(app->JournalTasks(), c.result) << c.add;
    }
    app->SetJournalTasks({"a", "clue_p2", "b"});
    EXPECT_TRUE(app->HasJournalTask("clue_p2"));
    EXPECT_FALSE(app->HasJournalTask("A"));
    EXPECT_EQ(app->GetVisibleJournalTasks(), (Tasks{"a", "b"}));
}

TEST_F(GameServicesTest, TrainAndCityFollowTheStory)
{
    // Each step makes one more flag true; the answer after it.
    struct Step {
        bool TStoryFlags::*flag;
        int r;
        bool moving;
        const char* city;
    };
    // Flags stay set from row to row, so the order of the rows matters. At state 3 the train
    // moves; state 4 alone then stops it. After that a catch flag starts it with the city
    // unchanged, and the next flag stops it and moves the city on by one.
    const Step steps[] = {
        {nullptr, 0, true, "\\back_city1"},
        {&TStoryFlags::trailer3Shown06, 0, false, "\\back_city1"},
        {&TStoryFlags::trailer2Shown06, 0, true, "\\back_city1"},
        {&TStoryFlags::trailer2Shown02, 0, false, "\\back_city2"},
        {&TStoryFlags::trainGoPlayed13, 3, true, "\\back_city3"},
        {nullptr, 4, false, "\\back_city3"},
        {&TStoryFlags::catchMorvaynePlayed06, 4, true, "\\back_city3"},
        {&TStoryFlags::trailer1Played25, 4, false, "\\back_city4"},
        {&TStoryFlags::catchPiperPlayed06, 4, true, "\\back_city4"},
        {&TStoryFlags::trailer1Played36, 4, false, "\\back_city5"},
        {&TStoryFlags::catchBlackWidowPlayed06, 4, true, "\\back_city5"},
        {&TStoryFlags::postageStampTaken05, 4, false, "\\back_city6"},
    };
    int i = 0;
    for (const Step& s : steps) {
        if (s.flag)
            gFlags.*s.flag = true;
        SetR(s.r);
        EXPECT_EQ(app->IsTrainMoving(), s.moving) << "step " << i;
        EXPECT_EQ(app->GetCityBackgroundPath("s13"), std::string("screen\\s13") + s.city) << "step " << i;
        ++i;
    }
}

TEST_F(GameServicesTest, MapLayoutTable)
{
    struct Step {
        bool TStoryFlags::*flag;
        int r, p;
        int map; // 0: no map
    };
    // Rows build on the flags of the rows above. At state 10 the second scene decides: its state 1
    // gives map 12, its state 2 an empty path.
    const Step steps[] = {
        {nullptr, 0, 0, 1},
        {&TStoryFlags::trailer3Shown06, 0, 0, 2},
        {&TStoryFlags::trailer2Shown06, 0, 0, 3},
        {&TStoryFlags::trailer2Shown02, 0, 0, 4},
        {&TStoryFlags::trainGoPlayed13, 3, 0, 5},
        {nullptr, 4, 0, 6},
        {&TStoryFlags::catchMorvaynePlayed06, 5, 0, 7},
        {nullptr, 6, 0, 8},
        {&TStoryFlags::catchPiperPlayed06, 7, 0, 9},
        {nullptr, 8, 0, 10},
        {&TStoryFlags::catchBlackWidowPlayed06, 9, 0, 11},
        {nullptr, 10, 1, 12},
        {nullptr, 10, 2, 0},
    };
    for (const Step& s : steps) {
        if (s.flag)
            gFlags.*s.flag = true;
        SetR(s.r);
        SetP(s.p);
        char expected[64] = "";
        if (s.map)
            std::snprintf(expected, sizeof expected, "screen\\map\\map_%02d\\layout.xml", s.map);
        EXPECT_EQ(app->GetMapLayoutPath(), expected) << "map " << s.map;
    }
}

TEST_F(GameServicesTest, WithoutAReaderEveryFlagIsFalse)
{
    // Both answers equal the first rows of the tables above: a missing reader counts as a story
    // not yet begun.
    InstallStoryFlagReader(nullptr);
    EXPECT_TRUE(app->IsTrainMoving());
    EXPECT_EQ(app->GetMapLayoutPath(), "screen\\map\\map_01\\layout.xml");
}

TEST_F(GameServicesTest, SecondSightRemarkGoesToTheMessageWindow)
{
    app->ShowRandomSecondSightHint();
    const std::string text = app->HintWindow().Text();
    EXPECT_TRUE(text.find("lens") != std::string::npos || text.find("second sight") != std::string::npos) << text;
}

TEST_F(GameServicesTest, TolerantHitSearchReachesTenPixels)
{
    hxManager* m = hxManager::Get();
    m->ClearWidgets();
    hxWidget* button = m->CreateWidget("Bitmap", "tolerant_button", nullptr, nullptr);
    ASSERT_NE(button, nullptr);
    for (auto [prop, value] : {std::pair{"Left", "300"}, {"Top", "300"}, {"Width", "40"}, {"Height", "40"},
                               {"zOrder", "50"}, {"OnClickCallback", "tolerant_click"}})
        button->SetPropertyTextByName(prop, value, 0);
    Fw::Widget* target = dynamic_cast<Fw::Widget*>(button);
    ASSERT_TRUE(target->HasClickAction());

    // Where the button lies in window coordinates: its left edge on some row.
    int lx = 0, ly = 0;
    int edge = -1, row = -1;
    // The base class search finds the true edge, which the tolerant override would report too
    // early. Columns go one by one to keep the edge exact; rows go by fours, and the extra 8 moves
    // the probing row inside the button.
    for (int y = 0; y < 1100 && edge < 0; y += 4)
        for (int x = 0; x < 1300; ++x)
            if (app->Fw::AppBase::GetWidgetAt(x, y, &lx, &ly) == target) {
                edge = x;
                row = y + 8;
                break;
            }
    ASSERT_GE(edge, 12);
    ASSERT_EQ(app->Fw::AppBase::GetWidgetAt(edge, row, &lx, &ly), target);
    // Five pixels right of edge - 3 is edge + 2, inside the button. From edge - 7, five end at
    // edge - 2, still outside, but ten end at edge + 3. From edge - 12 even ten fall short.
    EXPECT_EQ(app->GetWidgetAt(edge - 3, row, &lx, &ly), target);  // the 5-pixel ring
    EXPECT_EQ(app->GetWidgetAt(edge - 7, row, &lx, &ly), target);  // only the 10-pixel ring
    EXPECT_NE(app->GetWidgetAt(edge - 12, row, &lx, &ly), target); // too far
    // A disabled button is not reached through the rings.
    target->disabled = true;
    EXPECT_NE(app->GetWidgetAt(edge - 7, row, &lx, &ly), target);
}
