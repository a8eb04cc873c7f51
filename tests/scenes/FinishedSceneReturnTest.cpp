// A finished hidden-object scene or puzzle leaves 2 s after its last step; that timer is not
// saved. A game saved in those 2 s and loaded again enters the scene finished, and it leaves
// as it would have: the base starts the return again on entry. A table over every
// hidden-object scene and puzzle of the catalogue.
#include "scenes/common/ChapterScene.h"
#include "scenes/common/HiddenObjectScene.h"
#include "scenes/firstcity/Screen_08P2.h"
#include "tests/scenes/SceneTest.h"

#include <functional>
#include <map>

namespace gvtest {
namespace {

struct TReturnRow {
    int state;
    // The scene's progress once finished (a hidden-object scene: its last list done).
    int finishedState;
    int leavesFor; // 0: the scene stays (the player leaves another way)
    std::function<void(TChapterScene&)> more = nullptr;
};

constexpr int kListsDoneOrOnly = -1; // the last list done, one list or two

const std::vector<TReturnRow>& Rows()
{
    static const std::vector<TReturnRow> rows = {
        {STATE_SCREEN_02H1, kListsDoneOrOnly, STATE_SCREEN_02},
        {STATE_SCREEN_04P1, 2, STATE_SCREEN_04},
        {STATE_SCREEN_04P2, 8, STATE_SCREEN_04},
        {STATE_SCREEN_06P1, 10, STATE_SCREEN_06},
        {STATE_SCREEN_08H1, kListsDoneOrOnly, STATE_SCREEN_08},
        {STATE_SCREEN_08P1, 3, STATE_SCREEN_08}, // the ticket taken
        {STATE_SCREEN_08P2, 2, STATE_SCREEN_08,
         [](TChapterScene& s) { static_cast<TScreen_08P2&>(s).m_bMatchesTaken = true; }},
        {STATE_SCREEN_11P1, 2, STATE_SCREEN_11},
        {STATE_SCREEN_17H1, kListsDoneOrOnly, STATE_SCREEN_17},
        {STATE_SCREEN_17P1, 3, STATE_SCREEN_17}, // the statuette taken
        {STATE_SCREEN_18P1, 3, STATE_SCREEN_18}, // the stone taken
        {STATE_SCREEN_20P1, 7, STATE_SCREEN_20}, // the motor started
        {STATE_SCREEN_21H1, kListsDoneOrOnly, STATE_SCREEN_21},
        {STATE_SCREEN_23P1, 4, STATE_SCREEN_23},
        {STATE_SCREEN_26H1, kListsDoneOrOnly, STATE_SCREEN_26},
        {STATE_SCREEN_27P1, 2, STATE_SCREEN_28},
        {STATE_SCREEN_30P1, 4, 0}, // the box opens in the puzzle's own picture
        {STATE_SCREEN_33P1, 2, STATE_SCREEN_33},
        {STATE_SCREEN_34H1, kListsDoneOrOnly, STATE_SCREEN_34},
        {STATE_SCREEN_35P1, 2, STATE_SCREEN_35},
        {STATE_SCREEN_41P1, 2, 0}, // the player leaves through the portal
        {STATE_SCREEN_42H1, kListsDoneOrOnly, STATE_SCREEN_42},
        {STATE_SCREEN_43P1, 2, STATE_SCREEN_43}, // the piece taken
        {STATE_SCREEN_45P1, 5, STATE_SCREEN_45},
        {STATE_SCREEN_47P1, 2, STATE_SCREEN_48},
        {STATE_SCREEN_48H1, kListsDoneOrOnly, STATE_SCREEN_48},
        {STATE_SCREEN_50H1, kListsDoneOrOnly, STATE_SCREEN_50},
        {STATE_SCREEN_51P1, 2, STATE_SCREEN_52},
        {STATE_SCREEN_52H1, kListsDoneOrOnly, STATE_SCREEN_52},
        {STATE_SCREEN_52P1, 2, STATE_SCREEN_52},
    };
    return rows;
}

class FinishedSceneReturn : public SceneTest {
protected:
    // Game time in whole seconds at a time: the return counts game time, and a few long
    // steps cost less than frames of 17 ms.
    void LongSteps(int seconds)
    {
        for (int i = 0; i < seconds; ++i) {
            clock.Advance(1000);
            Frames(1);
        }
    }
};

TEST_F(FinishedSceneReturn, EveryFinishedSceneSavedInItsReturnLeavesAgainAfterALoad)
{
    // Every hidden-object scene and puzzle of the catalogue has its row.
    NewGame();
    std::map<int, const TReturnRow*> byState;
    for (const TReturnRow& row : Rows())
        byState[row.state] = &row;
    for (const TSceneEntry& entry : GetSceneCatalogue()) {
        auto* scene = dynamic_cast<TChapterScene*>(app->GetScene(entry.state));
        if (scene && scene->Info().kind != TSceneKind::Location) {
            EXPECT_TRUE(byState.count(entry.state)) << "no row for state " << entry.state;
        }
    }

    for (const TReturnRow& row : Rows()) {
        SCOPED_TRACE("state " + std::to_string(row.state));
        NewGame();
        SwitchTo(row.state);
        auto& scene = dynamic_cast<TChapterScene&>(*app->GetScene(row.state));
        int finished = row.finishedState;
        if (finished == kListsDoneOrOnly) {
            auto& ho = dynamic_cast<THiddenObjectScene&>(scene);
            finished = ho.FindList(1) ? THiddenObjectScene::kListsDone : THiddenObjectScene::kBetweenLists;
        }
        scene.m_iCurState = finished;
        if (row.more)
            row.more(scene);
        if (row.leavesFor != 0)
            scene.StartReturn(row.leavesFor);
        LongSteps(1); // saved within the 2 s
        ASSERT_EQ(app->State(), row.state);
        ASSERT_TRUE(Reload()); // the luggage, finished, leaves at once; the others 2 s later
        LongSteps(4); // the return and its fade
        EXPECT_EQ(app->State(), row.leavesFor != 0 ? row.leavesFor : row.state);
    }
}

} // namespace
} // namespace gvtest
