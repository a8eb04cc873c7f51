#pragma once
// The least form of a scene of a later chapter: enough for the train and the hub to read
// its progress. Its flags are saved under their own names in its "Screen_NNState" element
// (outer and inner element of that name, "version" first, the base's "HiddenObjectGame"
// last), so that loading a save file sets them before the scene is ever entered. It has no
// open action of its own; its pending-work and reachable-scene answers only mark it visited.
#include "game/GameScreen.h"
#include "game/HiddenObjectGame.h"

#include <string>
#include <vector>

class TLaterChapterScene : public THiddenObjectGame, public TGameScreen, public TInGameMenuListener {
public:
    // sceneKey: 100 + the location number; elementName: "Screen_NNState".
    TLaterChapterScene(int stateId, int sceneKey, const char* elementName);

    void Init() override {}
    void Enter() override;
    void Update() override {}
    void FlushState() override { SaveState(); }
    void SaveState() override;
    void LoadState(bool fieldsOnly) override;
    THiddenObjectGame* GetGame() override { return this; }
    int GetStateId() override { return m_stateId; }
    void OnExitToMenu() override { ExitSceneToMenu(); }
    bool HasPendingActions(std::vector<int>& visited) override;
    void CollectScreens(std::vector<int>& visited) override;

    int GetSceneKey() const { return m_sceneKey; }
    const std::string& GetElementName() const { return m_elementName; }

protected:
    // A saved flag, in save order; the scene registers each once in its constructor.
    void SavedFlag(const char* name, bool* member) { m_flags.push_back({name, member}); }

private:
    struct Flag {
        const char* name;
        bool* member;
    };
    int m_stateId;
    int m_sceneKey;
    std::string m_elementName;
    std::vector<Flag> m_flags;
};

struct TStoryFlags;
// Fills the fields of the story flags that later chapters' scenes own (first city coin,
// luring pipe, salon and castle cut-scenes, the main story's end) from the running game's
// scene objects; fields whose scene is missing are left as they are.
void ReadLaterChapterStoryFlags(TStoryFlags& flags);
