// A frame's update across a session: the animation manager keeps every animation a visited
// scene loaded (the next request finds it), stopped once the scene is left; a frame's update
// visits only those that play, so its work does not grow with the scenes already seen.
#include "platform/StringCase.h"
#include "studio/hxAnimationManager.h"
#include "tests/scenes/SceneTest.h"

#include <algorithm>

namespace gvtest {
namespace {

class UpdateAcrossScenes : public SceneTest {
protected:
    hxAnimationManager& Anims() { return *hxAnimationManager::Get(); }
    // A frame of the scene entered a while ago: the names of the animations its update
    // visited (lower-cased), which are exactly those that play.
    std::vector<std::string> VisitedPerFrame(int state)
    {
        SwitchTo(state);
        Seconds(2);
        EXPECT_EQ(app->State(), state);
        Frames(1);
        std::vector<std::string> playing;
        for (const auto& [name, animation] : Anims().Registry())
            if (animation->IsPlaying())
                playing.push_back(StringToLower(name));
        EXPECT_EQ(Anims().LastPassUpdates(), playing.size());
        EXPECT_EQ(Anims().PlayingCount(), playing.size());
        return playing;
    }
};

TEST_F(UpdateAcrossScenes, AFrameVisitsOnlyTheAnimationsThatPlayNotAllTheSessionLoaded)
{
    NewGame();
    std::vector<int> states;
    for (const TSceneEntry& entry : GetSceneCatalogue())
        if (states.size() < 16)
            states.push_back(entry.state);
    ASSERT_EQ(states.size(), 16u);
    ASSERT_EQ(states.front(), STATE_SCREEN_01);

    const size_t atFirst = VisitedPerFrame(STATE_SCREEN_01).size();
    const size_t registeredAtFirst = Anims().Count();
    size_t most = atFirst;
    for (size_t i = 1; i < states.size(); ++i) {
        SCOPED_TRACE(GetStateName(states[i]));
        most = std::max(most, VisitedPerFrame(states[i]).size());
    }
    SCOPED_TRACE("the first scene again");
    const std::vector<std::string> again = VisitedPerFrame(STATE_SCREEN_01);
    // The registry holds what the session loaded, many scenes' worth, while a frame visits
    // what one scene plays (with the HUD and the cursor), none of a scene left.
    EXPECT_GT(Anims().Count(), registeredAtFirst + 4 * most);
    EXPECT_LE(again.size(), most);
    for (const std::string& name : again)
        EXPECT_TRUE(name.find("\\screen_") == std::string::npos || name.find("\\screen_01\\") != std::string::npos)
            << name;
}

} // namespace
} // namespace gvtest
