#pragma once
// The common base of every scene. This is its least form: the scene catalogue, the state
// machine and the application reach scenes through it.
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

    int m_iCurState = 0;
};
