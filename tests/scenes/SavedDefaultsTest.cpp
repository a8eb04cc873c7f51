// Saves of older builds lack the attributes added since. Loaded through the game, every saved
// field of every scene keeps its constructor's value where its attribute is missing.
#include "scenes/common/ChapterScene.h"
#include "studio/hxXml.h"
#include "tests/scenes/SceneTest.h"

#include <cstring>
#include <map>

namespace gvtest {
namespace {

class SavedDefaults : public SceneTest {};

// The bytes a field holds.
std::string FieldBytes(const TChapterScene::TSavedField& f)
{
    const size_t size = f.type == TChapterScene::TSavedField::Bool ? sizeof(bool)
                        : f.type == TChapterScene::TSavedField::Int ? sizeof(int)
                                                                     : sizeof(float);
    return std::string(static_cast<const char*>(f.member), size);
}

bool IsZero(const std::string& bytes)
{
    return bytes.find_first_not_of('\0') == std::string::npos;
}

TEST_F(SavedDefaults, ARecordWithoutItsAttributesKeepsEveryConstructorValue)
{
    NewGame();
    ASSERT_TRUE(SaveGame());
    // Fresh scenes hold their constructor's values.
    struct Scene {
        int stateId;
        std::string number, outer, inner;
        std::vector<std::string> values;
    };
    std::vector<Scene> before;
    for (THiddenObjectGame* game : app->Scenes()) {
        const auto* scene = dynamic_cast<const TChapterScene*>(game);
        if (!scene || scene->SavedFields().empty())
            continue;
        std::vector<std::string> values;
        for (const auto& f : scene->SavedFields())
            values.push_back(FieldBytes(f));
        const TSceneInfo& info = scene->Info();
        before.push_back({info.stateId, info.number, info.outerElement, info.innerElement, values});
    }
    ASSERT_GT(before.size(), 60u);

    // Each scene's record as a build before its fields: the version and nothing else. The game
    // resumes in the main menu, so no scene's entry changes a field after the load.
    TiXmlDocument doc;
    ASSERT_TRUE(doc.LoadFile(SavePath().c_str()));
    TiXmlElement* root = doc.FirstChildElement("GameApp");
    ASSERT_NE(root, nullptr);
    root->SetAttribute("state", STATE_MAIN_MENU);
    for (const Scene& old : before) {
        RemoveXmlChildElement(old.outer.c_str(), root);
        auto* outer = new TiXmlElement(old.outer);
        auto* inner = new TiXmlElement(old.inner);
        inner->SetAttribute("version", "1");
        outer->LinkEndChild(inner);
        root->LinkEndChild(outer);
    }
    ASSERT_TRUE(doc.SaveFile(SavePath().c_str()));
    // Into the same fresh scenes: some shuffle their boards in the constructor.
    ASSERT_TRUE(app->LoadGame(SavePath()));

    // The table over the field types: how many fields of each type have a default other than 0,
    // so that reading 0 for a missing attribute would have shown.
    std::map<int, int> nonZero;
    for (const Scene& old : before) {
        const TChapterScene* scene = nullptr;
        for (THiddenObjectGame* game : app->Scenes())
            if (auto* s = dynamic_cast<const TChapterScene*>(game); s && s->Info().stateId == old.stateId &&
                                                                    old.number == s->Info().number)
                scene = s;
        ASSERT_NE(scene, nullptr) << old.number;
        const auto& fields = scene->SavedFields();
        ASSERT_EQ(fields.size(), old.values.size()) << old.number;
        for (size_t i = 0; i < fields.size(); ++i) {
            EXPECT_EQ(FieldBytes(fields[i]), old.values[i]) << old.number << " " << fields[i].name;
            nonZero[fields[i].type] += !IsZero(old.values[i]);
        }
    }
    for (int type : {TChapterScene::TSavedField::Bool, TChapterScene::TSavedField::Int,
                     TChapterScene::TSavedField::Float, TChapterScene::TSavedField::WholeNumber})
        EXPECT_GT(nonZero[type], 0) << "no field of type " << type << " with a default other than 0";
}

} // namespace
} // namespace gvtest
