#pragma once
// The common base of every scene. This is its least form: the scene catalogue, the state
// machine and the application reach scenes through it.
#include "studio/hxCallbacks.h"

#include <string>
#include <vector>

namespace Fw {
class Graphics;
}

class THiddenObjectGame {
public:
    THiddenObjectGame() = default;
    virtual ~THiddenObjectGame() = default;
    THiddenObjectGame(const THiddenObjectGame&) = delete;
    THiddenObjectGame& operator=(const THiddenObjectGame&) = delete;

    // Whether a found object is still flying to the list (the shut-down autosave waits).
    virtual bool IsAnyHiddenObjectFlying() const { return false; }
    virtual void DrawDebugOutlines(Fw::Graphics& g) {}

    // What the in-game menu asks of the current scene (least forms).
    virtual void ResetMissClicks() {}
    virtual void CollectScreens(std::vector<int>& keys) {}
    virtual bool HasPendingActions(std::vector<int>& keys) { return false; }
    virtual std::string GetClueKey() { return ""; }
    virtual void OnJournalClosed() {}
    // Least form: no fade; the completion (owned from here) runs at once.
    virtual void ChangeScreen(ThxFunctorBase* completion, const std::string& zoom, int flag)
    {
        if (completion)
            completion->Call(nullptr);
        delete completion;
    }

    int m_iCurState = 0;
};
