#pragma once
// A scene whose chapter is not built yet. Entering it clears the previous screen and its hot
// spots like any scene, shows the shared "not built" screen and offers the way back to the
// hub ("Target_Back" and the HUD back control). Its saved flags travel in its record like a
// built scene's, so the train and the hub can read them from a save file; it has no open
// work of its own.
#include "scenes/common/ChapterScene.h"

class TNotBuiltScene : public TChapterScene {
public:
    // The hub every scene not built yet leads back to.
    static int HubState();
    static constexpr const char* kFolder = "screen\\not_built\\";

    // number: "41", "42H1", "41P1"; the kind follows the suffix.
    TNotBuiltScene(const char* number, int stateId, int sceneKey, int parentState = 0);

    void Enter() override;
    // Puzzles answer 0, as built ones do.
    int GetStateId() override { return m_puzzle ? 0 : Info().stateId; }
    void GoBack() override;
    bool ClickBack(const std::string& clicked) override;
    void OnTargetObjectClick(hxWidget* widget) override;
    // A sub-scene adds no key of its own: the walk goes on from its parent.
    void CollectScreens(std::vector<int>& visited) override;

private:
    std::string m_number, m_outer, m_inner;
    bool m_puzzle = false;
};
