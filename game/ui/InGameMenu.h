#pragma once
// The in-game menu bar (least form).
#include <string>

class TInGameMenuListener;

class TInGameMenu {
public:
    void Update() {}
    void SetListener(TInGameMenuListener* listener) { m_listener = listener; }
    TInGameMenuListener* GetListener() const { return m_listener; }
    void OpenFastMenu() { m_bFastMenuShown = true; }
    void PlayBookRenew() {}
    bool IsJournalOpen() const { return m_bJournalOpen; }
    bool IsMapOpen() const { return m_bMapOpen; }
    bool IsGuideOpen() const { return m_bGuideOpen; }
    // The current puzzle's instruction; pending when not empty.
    std::string GetFinalAction() const { return m_strFinalAction; }

    // Set while a page of the menu holds the game.
    bool m_bFastMenuShown = false;
    bool m_bJournalOpen = false;
    bool m_bMapOpen = false;
    bool m_bGuideOpen = false;
    std::string m_strFinalAction;

private:
    TInGameMenuListener* m_listener = nullptr;
};
