// The hint button's recharge by difficulty, skip mode, flights, effects and the save element.
#include "UiFixture.h"

#include "game/ui/HintManager.h"
#include "game/GameFunctor.h"
#include "game/ui/Menu.h"
#include "studio/hxXml.h"

#include <cmath>

using namespace gvtest;

namespace {

class TMaker : public THintMakerInterface {
public:
    bool MakeHint() override
    {
        ++hints;
        return answer;
    }
    void OnHintAvailable() override { ++available; }
    int hints = 0;
    int available = 0;
    bool answer = true;
};

class HintManagerTest : public UiFixture {
protected:
    void SetUp() override
    {
        UiFixture::SetUp();
        app->HintWindow().LoadLayout();
        LoadLayout(TInventory::kHudLayout);
        Hints().SetHintMaker(&maker);
    }
    THintManager& Hints() { return app->HintManager(); }
    void Click() { hxRegisterCallback::Run("OnGameMenuGetHint", nullptr); }
    // Runs the manager's update for the given seconds in steps of 0.1 s.
    void Run(double seconds)
    {
        for (int i = 0; i < int(seconds * 10.0 + 0.5); ++i) {
            clock.Advance(100);
            Hints().Update();
        }
    }
    TMaker maker;
};

TEST_F(HintManagerTest, RechargeTimeFollowsTheDifficulty)
{
    struct Case {
        int difficulty;
        double ready; // seconds after the use
    };
    for (const Case& c : {Case{1, 20.0}, Case{2, 40.0}}) {
        app->Menu()->m_difficulty = c.difficulty;
        Hints().Reset();
        Hints().SetHintMaker(&maker);
        Click();
        EXPECT_FALSE(Hints().IsHintAvailable());
        Run(c.ready - 0.2);
        EXPECT_FALSE(Hints().IsHintAvailable()) << c.difficulty;
        Run(0.3);
        EXPECT_TRUE(Hints().IsHintAvailable()) << c.difficulty;
    }
    EXPECT_EQ(maker.available, 2);
    EXPECT_EQ(THintManager::GetSkipRechargeTime(), 90.0f);
    app->Menu()->m_difficulty = 1;
    EXPECT_EQ(THintManager::GetSkipRechargeTime(), 45.0f);

    app->Menu()->m_difficulty = 3;
    const int before = maker.hints;
    Click();
    EXPECT_EQ(maker.hints, before);
    EXPECT_EQ(app->HintWindow().Text(), "Hint and skip function is blocked in professional mode...");
}

TEST_F(HintManagerTest, AHintAnsweredFalseStaysAvailableAndSkipModeRunsItsCallbackWhenRecharged)
{
    maker.answer = false;
    Click();
    EXPECT_EQ(maker.hints, 1);
    EXPECT_TRUE(Hints().IsHintAvailable());

    int skips = 0;
    TGameFunctor skip([&](hxCallbackArgs*) { ++skips; });
    hxRegisterCallback::RegisterCallback("s_test_skip", &skip);
    app->Menu()->m_difficulty = 1;
    ASSERT_LT(Now(), 40.0f); // the recharge started before game time 0
    Hints().EnterSkipMode("s_test_skip", 40.0f);
    Click();
    EXPECT_EQ(skips, 0); // 40 of 45 s
    Run(5.1);
    EXPECT_EQ(Hints().SkipStartTime(), 0.0f);
    Click();
    EXPECT_EQ(skips, 1);
    hxRegisterCallback::UnregisterCallback("s_test_skip");
}

TEST_F(HintManagerTest, FlightTimeGrowsWithTheSquareRootOfTheDistance)
{
    // The button's centre is (950, 650).
    Hints().HintToPoint(950 - 1260, 650, 0);
    EXPECT_NEAR(Hints().FlightDuration(0), 1.4f, 1e-4f);
    Hints().SecondHintToPoint(950, 650 - 315, 0);
    EXPECT_NEAR(Hints().FlightDuration(1), 0.7f, 1e-4f);

    Run(0.5);
    EXPECT_EQ(Text("particle1_hint_line", "Visible"), "1");
    EXPECT_EQ(Text("particle1_hint_round", "Visible"), "0");
    Run(1.0);
    EXPECT_EQ(Text("particle1_hint_line", "Visible"), "0");
    EXPECT_EQ(Text("particle1_hint_round", "Visible"), "1");
    EXPECT_FLOAT_EQ(Prop("particle1_hint_round", "Left"), 950.0f - 1260.0f - 30.0f);
    Run(3.0);
    EXPECT_EQ(Text("particle1_hint_round", "Color"), "0x00000000"); // faded out
}

TEST_F(HintManagerTest, SavedAgesBecomeTimesOnLoad)
{
    TiXmlElement* root = app->GetSaveRootElement();
    auto* element = new TiXmlElement("HintManager");
    element->SetAttribute("m_fLastHintUse", 12);
    element->SetAttribute("m_bSkipMode", "0");
    element->SetAttribute("m_fSkipStartTime", 0);
    element->SetAttribute("m_bHintAvailable", "0");
    root->LinkEndChild(element);
    Hints().Load();
    EXPECT_NEAR(Hints().LastHintUse(), Now() - 12.0f, 0.01f);
    EXPECT_FALSE(Hints().IsHintAvailable());

    clock.Advance(3000);
    Hints().Save();
    TiXmlElement* saved = root->FirstChildElement("HintManager");
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->NextSiblingElement("HintManager"), nullptr); // the old element was replaced
    EXPECT_STREQ(saved->Attribute("m_fLastHintUse"), "15");
    EXPECT_STREQ(saved->Attribute("m_bHintAvailable"), "0");
}

// Ages from a damaged file come back as finite times within the longest kept age, so the
// recharge and the next save stay defined.
TEST_F(HintManagerTest, DamagedSavedAgesAreClampedOnLoad)
{
    const struct {
        const char* age;
        int saved; // the age written by a save three seconds later
    } cases[] = {{"-inf", 3}, {"inf", 1000003}, {"1e30", 1000003}, {"1e300", 1000003}, {"nan", 3}, {"-5", 3}};
    TiXmlElement* root = app->GetSaveRootElement();
    for (const auto& c : cases) {
        RemoveXmlChildElement("HintManager", root);
        auto* element = new TiXmlElement("HintManager");
        element->SetAttribute("m_fLastHintUse", c.age);
        element->SetAttribute("m_bSkipMode", "1");
        element->SetAttribute("m_fSkipStartTime", c.age);
        element->SetAttribute("m_CallBackName", "s_puzzle_skip");
        root->LinkEndChild(element);
        Hints().EnterSkipMode("s_puzzle_skip", 0.0f); // the puzzle entered offers its skip
        Hints().Load();
        EXPECT_TRUE(std::isfinite(Hints().LastHintUse())) << c.age;
        Run(3.0);
        Hints().Save();
        const TiXmlElement* saved = root->FirstChildElement("HintManager");
        ASSERT_NE(saved, nullptr);
        int age = -1;
        saved->QueryIntAttribute("m_fLastHintUse", &age);
        EXPECT_NEAR(age, c.saved, 1) << c.age;
    }
}

// A saved skip mode holds only for the skip the scene entered before the load offers: with
// none, or another puzzle's, the scene's own stays; with the same, the saved recharge counts.
TEST_F(HintManagerTest, ASavedSkipModeHoldsOnlyForTheSkipTheSceneOffers)
{
    const struct {
        const char* offered; // the skip the scene entered offers, "" for none
        bool skipMode;
        float elapsed; // 5 s the scene's own recharge, 30 s the saved one
    } cases[] = {{"", false, 0.0f}, {"s_06P1_skip", true, 5.0f}, {"s_04P1_skip", true, 30.0f}};
    TiXmlElement* root = app->GetSaveRootElement();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.offered);
        Hints().LeaveSkipMode();
        if (*c.offered)
            Hints().EnterSkipMode(c.offered, 5.0f);
        RemoveXmlChildElement("HintManager", root);
        auto* element = new TiXmlElement("HintManager");
        element->SetAttribute("m_bSkipMode", "1");
        element->SetAttribute("m_fSkipStartTime", 30);
        element->SetAttribute("m_CallBackName", "s_04P1_skip");
        element->SetAttribute("m_bHintAvailable", "1");
        root->LinkEndChild(element);
        Hints().Load();
        EXPECT_EQ(Hints().IsSkipMode(), c.skipMode);
        EXPECT_NEAR(Hints().GetSkipElapsed(), c.elapsed, 0.01f);
    }
}

TEST_F(HintManagerTest, EffectsAreCentredOnTheirPointWidgetByWidget)
{
    app->Effects().Preload();
    EXPECT_EQ(Text("nicely_a", "Visible"), "0");
    Hints().PlayNicelyEffectAt(100, 50, 7);
    EXPECT_FLOAT_EQ(Prop("nicely_a", "Left"), 75.0f); // 51 / 2 = 25
    EXPECT_FLOAT_EQ(Prop("nicely_a", "Top"), 40.0f);
    EXPECT_EQ(Text("nicely_a", "Visible"), "1");
    clock.Advance(1000);
    Animate();
    EXPECT_EQ(Text("nicely_a", "Visible"), "0"); // hidden at the end of its animation

    Hints().PlayNicelyEffectAt(100, 50, 7);
    app->Effects().StopAll();
    clock.Advance(1000);
    Animate();
    EXPECT_EQ(Text("nicely_a", "Visible"), "1"); // stopped, not hidden
}

} // namespace
