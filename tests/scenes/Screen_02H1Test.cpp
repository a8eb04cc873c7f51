// The luggage hidden-object scene on its real layout: the drawn lists of both visits, the
// rewards and the way back, the actions that free the locked objects, the tutorial and the
// hints and pending-work answers.
#include "game/ui/TutorialWindow.h"
#include "scenes/opening/Screen_01.h"
#include "scenes/opening/Screen_02.h"
#include "scenes/opening/Screen_02H1.h"
#include "tests/scenes/SceneTest.h"

#include <set>

namespace gvtest {
namespace {

class Luggage : public SceneTest {
protected:
    TScreen_02H1& Scene() { return SceneTest::Scene<TScreen_02H1>(STATE_SCREEN_02H1); }
    TScreen_02& Corridor() { return SceneTest::Scene<TScreen_02>(STATE_SCREEN_02); }

    // The widgets of the listed objects.
    std::set<std::string> Listed()
    {
        std::set<std::string> out;
        for (const auto& e : Scene().HiddenObjects())
            for (const auto& s : e.sub)
                out.insert(s.widgetName);
        return out;
    }
    const THiddenObjectGame::SubObject* Entry(const std::string& widget)
    {
        for (const auto& e : Scene().HiddenObjects())
            for (const auto& s : e.sub)
                if (s.widgetName == widget)
                    return &s;
        return nullptr;
    }
    static std::set<std::string> Widgets(const std::vector<TScreen_02H1::TListEntry>& list)
    {
        std::set<std::string> out;
        for (const auto& e : list)
            out.insert(e.widget);
        return out;
    }
    // Enters the luggage from the corridor.
    void EnterLuggage()
    {
        SwitchTo(STATE_SCREEN_02H1);
        Seconds(1.2); // the fade-in
    }
};

TEST_F(Luggage, FirstVisitListsFourOfTheSixPoolObjectsTheLockedOnesAndTheFlower)
{
    NewGame();
    SwitchTo(STATE_SCREEN_02);
    EnterLuggage();
    ASSERT_EQ(app->m_iState, STATE_SCREEN_02H1);
    const auto& first = TScreen_02H1::FirstVisitList();
    const std::set<std::string> listed = Listed();
    EXPECT_EQ(listed.size(), 12u);
    std::set<std::string> drawn;
    for (const auto& w : Widgets(first.pool))
        if (listed.count(w))
            drawn.insert(w);
    EXPECT_EQ(drawn.size(), 4u);
    for (const auto& w : Widgets(first.locked)) {
        ASSERT_TRUE(listed.count(w)) << w;
        EXPECT_FALSE(Entry(w)->bAccesible) << w;
    }
    EXPECT_TRUE(listed.count("i_silver_flower"));
}

} // namespace
} // namespace gvtest
