#pragma once
// What GameApp drives on screen: every scene and the main menu implement TGameScreen;
// every scene also implements TInGameMenuListener for the in-game menu's exit.
#include <cstdint>

namespace Fw {
class Graphics;
class Widget;
}
class THiddenObjectGame;
struct hxCallbackArgs;

class TGameScreen {
public:
    virtual void Init() = 0;
    virtual void Enter() = 0;
    virtual void Update() = 0;
    virtual void FlushState() = 0;
    virtual void SaveState() = 0;
    virtual bool OnMouseDown(int x, int y, int button, int clicks) { return false; }
    virtual bool OnMouseUp(int x, int y, int button, int clicks) { return false; }
    virtual void OnMouseMove(int x, int y) {}
    virtual THiddenObjectGame* GetGame() { return nullptr; }
    // Stops looped sounds, saves the screen's state into the save document, stops every
    // animation and removes the particle presets.
    virtual void Leave();
    virtual void GoBack() {}
    virtual bool CanGoBack() { return false; }
    virtual void OnEnterComplete(hxCallbackArgs* sender);
    virtual int GetStateId() { return 0; }
    virtual void RequestHint() {}
    virtual void SpareHook(intptr_t) {}
    virtual void DrawOverlay(Fw::Graphics& g) {}
    virtual void CheatComplete() {}
    virtual bool IsSecondSightAvailable() { return false; }
    // Whether something the screen shows over a widget at a layout point keeps clicks there
    // from reaching it (an open zoom's picture over the scene's hot spots).
    virtual bool CoversWidgetAt(Fw::Widget* widget, int x, int y) { return false; }

protected:
    ~TGameScreen() = default; // screens are deleted through their own classes
};

class TInGameMenuListener {
public:
    virtual void OnExitToMenu() = 0;

protected:
    ~TInGameMenuListener() = default;
};

// What every scene's OnExitToMenu does: fade out, then save and go to the main menu.
void ExitSceneToMenu();
