#pragma once
// The in-game menu bar (least form).
class TInGameMenuListener;

class TInGameMenu {
public:
    void Update() {}
    void SetListener(TInGameMenuListener* listener) { m_listener = listener; }
    TInGameMenuListener* GetListener() const { return m_listener; }
    void OpenFastMenu() { m_bFastMenuShown = true; }
    void PlayBookRenew() {}

    // Set while a page of the menu holds the game.
    bool m_bFastMenuShown = false;

private:
    TInGameMenuListener* m_listener = nullptr;
};
