// The first compartment: the opening cut-scene, the lens and the tutorial question, the
// dog, the bag and the newspaper cut-scene, the tutorial steps, and the door to the
// corridor.
#include "game/ui/Trailer.h"
#include "scenes/opening/Screen_01.h"
#include "tests/scenes/SceneTest.h"

#include <algorithm>

namespace gvtest {
namespace {

class FirstCompartment : public SceneTest {
protected:
    TScreen_01& S() { return Scene<TScreen_01>(STATE_SCREEN_01); }

    // A new game at the difficulty, entered, with the opening cut-scene run to its end.
    void StartAfterOpening(int difficulty)
    {
        NewGame(difficulty);
        SwitchTo(STATE_SCREEN_01);
        FinishOpening();
    }
    void FinishOpening()
    {
        for (int i = 0; i < 600 && !S().m_bTrailer1Shown; ++i)
            Frames(1);
        ASSERT_TRUE(S().m_bTrailer1Shown) << "the opening cut-scene did not end";
    }

    bool HasTarget(const std::string& name, int kind)
    {
        const auto& t = S().Targets();
        return std::any_of(t.begin(), t.end(),
                           [&](const auto& o) { return o.widgetName == name && o.cursorKind == kind; });
    }
};

TEST_F(FirstCompartment, OpeningCutSceneEndGivesTheLensAndShowsTheDogSpot)
{
    NewGame(1);
    SwitchTo(STATE_SCREEN_01);
    EXPECT_FALSE(app->m_bSSPresent);
    EXPECT_TRUE(Visible("Target_Blocker"));
    Seconds(0.8); // the fade-in
    EXPECT_TRUE(S().m_pTrailer1->IsRunning());
    EXPECT_FALSE(app->m_bSSPresent);
    FinishOpening();
    EXPECT_TRUE(app->m_bSSPresent);
    EXPECT_TRUE(Visible("Target_SS1"));
    EXPECT_TRUE(Visible("Particle_SS1"));
    EXPECT_TRUE(HasTarget("Target_SS1", 1));
}

} // namespace
} // namespace gvtest
