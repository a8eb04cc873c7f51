#pragma once
// The heads-up display around every scene: menu button, journal book, second-sight lens,
// strategy guide, hint and skip, map button. It owns the HUD's named callbacks and the
// journal, chapter map, strategy guide and fast (pause) menu pages.
#include "studio/hxMotion.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class TInGameMenuListener;
class ThxFunctorBase;
class TiXmlElement;
struct hxCallbackArgs;

class TInGameMenu {
public:
    TInGameMenu();
    virtual ~TInGameMenu();
    TInGameMenu(const TInGameMenu&) = delete;
    TInGameMenu& operator=(const TInGameMenu&) = delete;

    virtual void Update();

    void SetListener(TInGameMenuListener* listener) { m_pListener = listener; }
    TInGameMenuListener* GetListener() const { return m_pListener; }
    static void LoadLayout();
    void Save(TiXmlElement* parent) const;
    void Load(TiXmlElement* sceneState);
    void SetFinalAction(const std::string& text) { m_strFinalAction = text; }
    std::string GetFinalAction() const { return m_strFinalAction; }
    bool IsJournalOpen() const { return m_bJournalOpen; }
    bool IsMapOpen() const { return m_bMapOpen; }
    bool IsGuideOpen() const { return m_bGuideOpen; }
    // Every widget went (a change of screen, a load, the main menu): the journal, map, guide
    // and pause menu it showed are closed, their flags cleared, as nothing is left to close them.
    void ForgetWindows();

    // ---- HUD callbacks ----
    void OnExitToMenuButtonClick(hxCallbackArgs* args);
    void OnBookButtonClick(hxCallbackArgs* args);
    void OnBookMouseEnter(hxCallbackArgs* args);
    void OnBookMouseLeave(hxCallbackArgs* args);
    void OnMapButtonClick(hxCallbackArgs* args);
    void OnMapButtonEnter(hxCallbackArgs* args);
    void OnMapButtonLeave(hxCallbackArgs* args);
    void OnBookOrGuideMouseEnter(hxCallbackArgs* args);
    void OnCursorReset(hxCallbackArgs* args);
    void OnLensButtonClick(hxCallbackArgs* args);
    void OnLensButtonEnter(hxCallbackArgs* args);
    void OnLensButtonLeave(hxCallbackArgs* args);
    void OnGuideButtonClick(hxCallbackArgs* args);

    // ---- journal ----
    void OpenJournal();
    void CloseJournal();
    void OnJournalCloseDone();
    void MarkJournalClosed();
    void CloseUnloadableJournal();
    void NextJournalPage();
    void PrevJournalPage();
    void UpdateJournalArrows();
    void RefreshPages();
    void PlayBookRenew();
    void OnBookRenewDone();

    // ---- chapter map ----
    void OpenMap();
    void CloseMap();
    void OnMapCloseClick();
    void OnMapGotoClick(hxCallbackArgs* args);
    void OnMapTravel();
    void RefreshMapTargets();

    // ---- strategy guide ----
    void OpenGuide();
    void CloseGuide();
    void ShowGuidePage(int page);
    void CloseGuidePage(int page);
    void OpenGuideZoom(int k);
    void CloseGuideZoom(int k);
    void NextGuidePage();
    void PrevGuidePage();
    static int GetGuideLastPage() { return 70; }

    // ---- fast menu ----
    void OpenFastMenu();
    // The pause menu is on screen (also while its opening animation plays).
    bool IsFastMenuOpen() const;
    // The zOrder band of the journal and the map opened now (above a guide's picture that is up).
    int BookBand() const;
    void OnFastMenuShown();
    void OnFastMenuResume();
    void OnFastMenuOptions();
    void OnFastMenuCredits();
    void OnFastMenuExit();

    // The 4:3 adjustment of the HUD for a screen of this size; the number of widgets moved.
    static int ShiftHudForScreen(int width, int height);

    // ---- data ----
    bool m_bFastMenuShown = false;
    // The options the fast menu opened (with the difficulty chooser they lead to) keep the
    // clock stopped each frame until their OK: a regained focus would otherwise run the game
    // behind them. Set by "FastMenuOptions"; cleared where the clock runs again (the options'
    // credits, OK, a clearing of the widgets).
    bool m_bOptionsHoldPause = false;
    // The options are the fast menu's, over a scene: the chooser's Back returns to them and a
    // clearing of the widgets closes them. Set by "FastMenuOptions", cleared by the way back.
    bool m_bOptionsOverGame = false;
    std::string m_strFinalAction;
    TInGameMenuListener* m_pListener = nullptr;
    int m_iJournalPage = 0;
    bool m_bJournalOpen = false;
    bool m_bMapOpen = false;
    int m_iMapTarget = 0;
    bool m_bGuideOpen = false;
    bool m_bBookHighlighted = false;
    bool m_bLensOverTarget = false;
    std::string m_strJournalPage;
    float m_fMapOpenTime = 0.0f;
    hxSpring m_mapButtonSpring;
    float m_fSpringTime = 0.0f;

private:
    void Register(const std::string& name, std::function<void(hxCallbackArgs*)> handler);
    void UpdateLens();
    void UpdateInventoryBackground();
    bool LoadJournalPage(bool allScreenProperties);

    std::vector<std::string> m_registered; // names this object registered (and still holds)
    std::vector<std::unique_ptr<ThxFunctorBase>> m_functors;
};

constexpr const char* kHudLayout = "screen\\GameMenu\\layout.xml";
std::string GetHudLayoutPath();

// The journal page of a task: the name without its "_p1"/"_p2" part marker.
std::string JournalPageOfTask(const std::string& task);
// The folder of a journal page: "screen\Journal\" and the page name after "task_".
std::string JournalPageFolder(const std::string& page);

// The chapter map for the story progress; the scenes' story code installs the chooser.
std::string GetMapLayoutPath();
void SetMapLayoutPathProvider(std::function<std::string()> provider);
// The provider installed (empty: none).
const std::function<std::string()>& InstalledMapLayoutPathProvider();

// The location table of the map: the state of location nn (1..38), else 0.
int MapTargetState(int nn);
class THiddenObjectGame;
THiddenObjectGame* MapTargetScene(int nn);
bool MapTargetHasPendingActions(int nn);

// The layout of a strategy guide page and of its pictures (k 1..3).
std::string GuidePageLayout(int page);
std::string GuideZoomLayout(int page, int k);
// The guide page each chapter button opens ("GUIDE_CHAPTER_0".."13").
extern const int kGuideChapterPages[14];
