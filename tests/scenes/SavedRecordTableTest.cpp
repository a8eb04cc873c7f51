// Every scene's saved record under hostile values, through the running game: each saved
// field at the ends of its type (and nan, infinities and 1e30 for floats) reads back into the
// range the scene lists it with; a save holding them loads, enters the scene, plays past its
// idle loops, draws, takes clicks, saves values in range and loads again.
#include "scenes/common/ChapterScene.h"
#include "scenes/firstcity/Screen_07.h"
#include "studio/hxXml.h"
#include "tests/scenes/SceneTest.h"

#include <climits>
#include <cstdlib>

namespace gvtest {
namespace {

const char* const kInts[] = {"-3", "-2147483648", "2147483647"};
const char* const kFloats[] = {"nan", "inf", "-inf", "1e30", "-1e30"};

std::vector<int> CatalogueStates()
{
    InstallGameScenes();
    std::vector<int> states;
    for (const TSceneEntry& e : GetSceneCatalogue())
        states.push_back(e.state);
    SetSceneCatalogue({});
    return states;
}

// A value as the record holds it, read wide (nan for what is no number).
double Written(const TiXmlElement* record, const std::string& name)
{
    const char* text = record ? record->Attribute(name.c_str()) : nullptr;
    if (!text)
        return std::nan("");
    char* end = nullptr;
    const double v = std::strtod(text, &end);
    return end == text ? std::nan("") : v;
}

// The running game driven in long steps of game time.
class RecordPlay : public SceneTest {
protected:
    // Game time in long steps: the animations run by the clock, so idle loops end after a
    // few updates instead of hundreds.
    void Play(double seconds, uint32_t stepMs = 250)
    {
        for (double t = 0; t < seconds * 1000.0; t += stepMs) {
            clock.Advance(stepMs);
            app->PumpWindowMessages();
            while (app->ProcessDeferredMessage()) {
            }
            app->Update();
            app->UpdateFrac(1.0f);
        }
    }

    void Draw()
    {
        app->widgetManager->InvalidateAll();
        app->forceRedraw = true;
        app->nextDrawTick = 0;
        app->DrawFrame();
    }
};

class SavedRecordTable : public RecordPlay, public ::testing::WithParamInterface<int> {
protected:
    TChapterScene& S() { return Scene<TChapterScene>(GetParam()); }
    std::string LogTail() const { return log.substr(log.size() > 2000 ? log.size() - 2000 : 0); }
    TiXmlElement* Record() { return S().SavedRecord(); }
    TiXmlElement* BasePart()
    {
        TiXmlElement* r = Record();
        return r ? r->FirstChildElement("HiddenObjectGame") : nullptr;
    }

    // Every field of the scene's record, as written, lies in the range the scene lists.
    void ExpectWrittenInRange(const char* when)
    {
        const TiXmlElement* r = Record();
        ASSERT_NE(r, nullptr) << when;
        for (const TChapterScene::TSavedField& f : S().SavedFields()) {
            const double v = Written(r, f.name);
            EXPECT_TRUE(f.InRange(v)) << when << ": " << f.name << " written as " << r->Attribute(f.name.c_str());
        }
    }
    void ExpectMembersInRange(const char* when)
    {
        for (const TChapterScene::TSavedField& f : S().SavedFields())
            EXPECT_TRUE(f.InRange(f.Value())) << when << ": " << f.name << " = " << f.Value();
    }
};

// The read path alone, every field and value on its own: cheap, and each value meets every
// check the scene makes after the base has read it.
TEST_P(SavedRecordTable, EachFieldReadsEachHostileValueIntoItsRange)
{
    NewGame();
    for (const TChapterScene::TSavedField& f : S().SavedFields())
        EXPECT_EQ(f.Value(), f.fallback) << f.name << ": the fallback is the value of a scene just made";
    S().SaveState();
    ASSERT_NE(BasePart(), nullptr);
    for (const TChapterScene::TSavedField& f : S().SavedFields()) {
        if (f.type == TChapterScene::TSavedField::Bool)
            continue;
        const bool isInt = f.type == TChapterScene::TSavedField::Int;
        for (const char* value : isInt ? std::vector<const char*>(std::begin(kInts), std::end(kInts))
                                       : std::vector<const char*>(std::begin(kFloats), std::end(kFloats))) {
            Record()->SetAttribute(f.name.c_str(), value);
            S().LoadState(true);
            EXPECT_TRUE(f.InRange(f.Value())) << f.name << "=" << value << " reads as " << f.Value();
        }
        // The next field starts from a record that holds this one's fallback.
        S().SaveState();
    }
    for (const char* value : kInts) {
        BasePart()->SetAttribute("m_iCurState", value);
        S().LoadState(true);
        EXPECT_GE(S().m_iCurState, -TChapterScene::kSavedIntLimit) << value;
        EXPECT_LE(S().m_iCurState, TChapterScene::kSavedIntLimit) << value;
    }
}

// The whole way: a save of the record at each end loads through GameApp::LoadGame, the scene
// plays, draws and takes clicks, and what it saves is in range and loads again.
TEST_P(SavedRecordTable, AHostileRecordPlaysSavesAndLoadsAgain)
{
    const int state = GetParam();
    NewGame();
    SwitchTo(state);
    Play(1.0);
    S().SaveState(); // as a save while it plays writes it
    ASSERT_NE(Record(), nullptr);
    const std::string path = SavePath() + ".hostile.xml";
    for (size_t k = 0; k < std::size(kInts); ++k) {
        SCOPED_TRACE(std::string("ints at ") + kInts[k]);
        TiXmlElement* r = Record();
        ASSERT_NE(r, nullptr);
        size_t j = k;
        for (const TChapterScene::TSavedField& f : S().SavedFields()) {
            if (f.type == TChapterScene::TSavedField::Int)
                r->SetAttribute(f.name.c_str(), kInts[k]);
            else if (f.type != TChapterScene::TSavedField::Bool)
                r->SetAttribute(f.name.c_str(), kFloats[j++ % std::size(kFloats)]);
        }
        if (TiXmlElement* base = BasePart())
            base->SetAttribute("m_iCurState", kInts[k]);
        app->GetSaveRootElement()->SetAttribute("version", 18);
        app->GetSaveRootElement()->SetAttribute("state", state);
        ASSERT_TRUE(SaveXmlFile(*app->GetSaveRootElement()->GetDocument(), path));

        NewGame();
        ASSERT_TRUE(app->LoadGame(path)) << LogTail();
        // Idle loops of the placeholder data last a second or two.
        Play(6.0, 500);
        Draw();
        for (const auto& [x, y] : {std::pair{512, 384}, std::pair{250, 600}})
            ClickAtClient(x, y);
        Play(1.0, 500);
        ExpectMembersInRange("after play");
        if (app->CurrentScreen())
            app->CurrentScreen()->FlushState();
        ExpectWrittenInRange("saved after play");

        ASSERT_TRUE(app->SaveGame(path));
        NewGame();
        ASSERT_TRUE(app->LoadGame(path));
        Play(1.0, 500);
        ExpectMembersInRange("after reload");
        app->SwitchState(STATE_NONE, true);
        ExpectWrittenInRange("saved after reload");
    }
}

std::string StateName(const ::testing::TestParamInfo<int>& info)
{
    return "State" + std::to_string(info.param);
}

INSTANTIATE_TEST_SUITE_P(EveryScene, SavedRecordTable, ::testing::ValuesIn(CatalogueStates()), StateName);

// The newspaper boy of the city street counts his cries: a saved count at either end of the
// int range, or negative, must still name one of his five cries once he has idled.
class CityStreetCries : public RecordPlay {};

TEST_F(CityStreetCries, ASavedPhraseNumberAtAnyIntStillGivesOneOfTheFiveCries)
{
    for (const char* saved : kInts) {
        SCOPED_TRACE(saved);
        NewGame();
        SwitchTo(STATE_SCREEN_07);
        Play(1.0);
        const std::string path = SavePath();
        ASSERT_TRUE(app->SaveGame(path));
        // The count edited in the file, as a player would.
        TiXmlDocument doc;
        ASSERT_TRUE(doc.LoadFile(path.c_str()));
        TiXmlElement* outer = doc.RootElement()->FirstChildElement("Screen_07State");
        TiXmlElement* r = outer ? outer->FirstChildElement("Screen_07State") : nullptr;
        ASSERT_NE(r, nullptr);
        r->SetAttribute("m_iBoyPhraseID", saved);
        r->SetAttribute("m_iBoyPhraseState", saved);
        ASSERT_TRUE(SaveXmlFile(doc, path));
        NewGame();
        ASSERT_TRUE(app->LoadGame(path));
        ASSERT_EQ(app->State(), STATE_SCREEN_07);
        auto& loaded = Scene<TScreen_07>(STATE_SCREEN_07);
        EXPECT_GE(loaded.m_iBoyPhraseID, 0);
        EXPECT_GE(loaded.m_iBoyPhraseState, 0);
        ASSERT_EQ(app->State(), STATE_SCREEN_07);

        // Past two idle loops and the cry after them; each step the cry playing is noted.
        const int before = loaded.m_iBoyPhraseID;
        std::set<int> cries;
        for (int step = 0; step < 160 && loaded.m_iBoyPhraseID < before + 2; ++step) {
            Play(0.125, 125);
            for (int n = 1; n <= 5; ++n)
                if (TChapterScene::IsAnimationPlaying(loaded.SceneFile("boy_phrase" + std::to_string(n) + ".xml")))
                    cries.insert(n);
        }
        EXPECT_GE(loaded.m_iBoyPhraseID, before + 1) << "the boy never cried";
        ASSERT_FALSE(cries.empty()) << "no cry played";
        for (int n : cries) {
            EXPECT_GE(n, 1);
            EXPECT_LE(n, 5);
        }
        // The cry played is the one the count names.
        EXPECT_EQ(cries.count(loaded.m_iBoyPhraseID % 5 + 1), 1u);
        app->SwitchState(STATE_NONE, true);
        EXPECT_GE(std::atoi(loaded.SavedRecord()->Attribute("m_iBoyPhraseID")), 0);
    }
}

} // namespace
} // namespace gvtest
