// The first city chapter as a whole: every scene's saved members come back from a save file
// into fresh scene objects, and its hot spots with the scene's next entry.
#include "scenes/common/ChapterScene.h"
#include "scenes/firstcity/Screen_11P1.h"
#include "tests/scenes/CityChapterTest.h"

namespace gvtest {
namespace {

const int kChapterStates[] = {STATE_SCREEN_07,  STATE_SCREEN_08,  STATE_SCREEN_08H1, STATE_SCREEN_08P1,
                              STATE_SCREEN_08P2, STATE_SCREEN_09, STATE_SCREEN_10,   STATE_SCREEN_11,
                              STATE_SCREEN_11P1, STATE_SCREEN_12};

class FirstCityChapter : public CityChapterTest {
protected:
    TChapterScene& At(int state) { return *dynamic_cast<TChapterScene*>(app->GetScene(state)); }

    // Every member away from its start value, within what the scene accepts from a save; the
    // floats whole, as their records keep them.
    void SetEverything()
    {
        for (int state : kChapterStates) {
            TChapterScene& s = At(state);
            for (const auto& f : s.SavedFields()) {
                if (f.name.rfind("m_iMap", 0) == 0)
                    continue;
                switch (f.type) {
                case TChapterScene::TSavedField::Bool:
                    *static_cast<bool*>(f.member) = true;
                    break;
                case TChapterScene::TSavedField::Int:
                    *static_cast<int*>(f.member) = 1;
                    break;
                case TChapterScene::TSavedField::Float:
                case TChapterScene::TSavedField::WholeNumber:
                    *static_cast<float*>(f.member) = 7.0f;
                    break;
                }
            }
            s.m_iCurState = 1;
            s.AddTargetObject("Target_chapter_probe", 13);
        }
        auto& shadows = Scene<TScreen_11P1>(STATE_SCREEN_11P1);
        shadows.m_iMap = {};
        for (int k = 1; k <= TScreen_11P1::kShards; ++k)
            shadows.m_iMap[size_t(13 - k)] = k;
    }
    std::vector<std::string> Values(int state)
    {
        std::vector<std::string> out;
        TChapterScene& s = At(state);
        for (const auto& f : s.SavedFields()) {
            switch (f.type) {
            case TChapterScene::TSavedField::Bool:
                out.push_back(f.name + "=" + std::to_string(*static_cast<bool*>(f.member)));
                break;
            case TChapterScene::TSavedField::Int:
                out.push_back(f.name + "=" + std::to_string(*static_cast<int*>(f.member)));
                break;
            default:
                out.push_back(f.name + "=" + std::to_string(*static_cast<float*>(f.member)));
                break;
            }
        }
        out.push_back("state=" + std::to_string(s.m_iCurState));
        for (const auto& t : s.Targets())
            out.push_back("target " + t.widgetName + " " + std::to_string(t.cursorKind));
        return out;
    }
};

TEST_F(FirstCityChapter, EverySceneComesBackFromTheSaveFile)
{
    NewGame(1);
    SwitchTo(STATE_SCREEN_06);
    Seconds(1);
    SetEverything();
    std::vector<std::vector<std::string>> before;
    for (int state : kChapterStates) {
        At(state).SaveState();
        before.push_back(Values(state));
    }
    ASSERT_TRUE(Reload());
    // The members come back with the file; the object lists with the scene's entry.
    for (size_t i = 0; i < std::size(kChapterStates); ++i) {
        SCOPED_TRACE(kChapterStates[i]);
        SwitchTo(kChapterStates[i]);
        EXPECT_EQ(Values(kChapterStates[i]), before[i]);
    }
}

} // namespace
} // namespace gvtest
