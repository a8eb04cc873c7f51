/*
 * Runs the heads-up display of a scene and the windows opened from it: journal, chapter map,
 * strategy guide and pause menu. Widgets reach it through callback names that the constructor
 * registers and the destructor takes back, while Update moves the fades, the hover spring, the
 * lens and the panel background frame by frame. Journal, map and guide load their layout first and
 * set their open flag only if that worked, because Update, RefreshPages and the layer order go by
 * these flags. The pause menu instead works with the game clock and a generation counter that
 * makes late animation callbacks harmless.
 */
#include "game/ui/InGameMenu.h"

#include "app/Widget.h"
#include "base/Utils.h"
#include "files/FileIndex.h"
#include "game/GameApp.h"
#include "game/GameFunctor.h"
#include "game/HiddenObjectGame.h"
#include "game/ui/Menu.h"
#include "game/ui/UiCommon.h"
#include "game/ui/WindowOrder.h"
#include "game/ui/ZoomScreenFrame.h"
#include "localisation/LocEncoding.h"
#include "sound/SoundEffects.h"
#include "studio/hxAnimation.h"
#include "studio/hxAnimationManager.h"
#include "studio/hxCallbacks.h"
#include "studio/hxGameClock.h"
#include "studio/hxManager.h"

#include <tinyxml.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

// ---- small helpers over the widget manager and the sound table ----
namespace {

constexpr const char* kFastMenuLayout = "screen\\FastMenu\\layout.xml";
constexpr const char* kFastMenuBegin = "screen\\FastMenu\\begin.xml";
constexpr const char* kCreditsLayoutInGameMenu = "screen\\credits\\layout.xml";
constexpr const char* kCreditsLoopInGameMenu = "screen\\credits\\loop.xml";
constexpr const char* kMapButtonOver = "screen\\gamemenu\\animations\\map_button_over.xml";
constexpr const char* kSsShow = "screen\\GameMenu\\animations\\SS_show.xml";
constexpr const char* kSsHide = "screen\\GameMenu\\animations\\SS_hide.xml";
constexpr const char* kSsIdle = "screen\\GameMenu\\L_SS_ani_idle.xml";
constexpr const char* kSsActiveLoop = "screen\\GameMenu\\L_SS_ani_active_loop.xml";
constexpr const char* kBook = "screen\\GameMenu\\animations\\book.xml";
constexpr const char* kBookClose = "screen\\GameMenu\\animations\\book_close.xml";
constexpr const char* kBookRenew = "screen\\GameMenu\\animations\\book_renew.xml";
constexpr const char* kBookLoop = "screen\\GameMenu\\animations\\book_loop.xml";
constexpr const char* kLensWidget = "GAMEMENU_L_SS_glow_ani";

using ui::Find;

// A widget that is not loaded is skipped, so callers can set properties without checking which
// layouts are up at the moment.
void SetText(const std::string& name, const char* property, const std::string& value, int flags = 0)
{
    if (hxWidget* w = Find(name))
        w->SetPropertyTextByName(property, value, flags);
}

void SetInt(const std::string& name, const char* property, int value)
{
    if (hxWidget* w = Find(name))
        w->SetPropertyIntByName(property, value, 0);
}

void ShowText(const std::string& name, bool on) { SetText(name, "Visible", on ? "1" : "0"); }

// A chapter map holds the targets of its own locations only: the others are absent.
void ShowMapPart(const std::string& name, bool on)
{
    hxManager* m = hxManager::Get();
    if (hxWidget* w = m ? m->FindWidgetIfAny(name) : nullptr)
        w->SetPropertyTextByName("Visible", on ? "1" : "0", 0);
}
// Writes the same property as ShowText, but through the integer setter.
void ShowInt(const std::string& name, bool on) { SetInt(name, "Visible", on ? 1 : 0); }

TSoundEffects* Sounds()
{
    GameApp* app = GetGameApp();
    return app ? app->SoundEffects() : nullptr;
}

void PlaySfxInGameMenu(const std::string& key)
{
    if (TSoundEffects* s = Sounds())
        s->PlaySound(key, false);
}

// Stops the key before playing it, because opening and closing a window use the same sound and can
// follow each other quickly.
void RestartSfx(const std::string& key)
{
    if (TSoundEffects* s = Sounds()) {
        s->StopSound(key);
        s->PlaySound(key, false);
    }
}

using ui::Anim;

// Takes over the completion: it goes to Play, or is deleted unrun when the animation is not there.
// A caller whose state depends on the completion must therefore look the animation up itself and
// handle its absence, as CloseJournal and OpenFastMenu do.
void PlayAnim(const std::string& file, ThxFunctorBase* completion, bool loop)
{
    if (hxAnimation* a = Anim(file))
        a->Play(completion, loop);
    else
        delete completion;
}

void StopAnimInGameMenu(const std::string& file)
{
    if (hxAnimation* a = Anim(file))
        a->Stop();
}

void StopLoopingAnim(const std::string& file)
{
    if (hxAnimation* a = Anim(file))
        a->StopLooping();
}

// Loads a layout and puts all its widgets on a layer; false when it did not load.
bool LoadOnLayer(const std::string& path, bool allScreenProperties, const char* layer, int band = 0,
                 ui::Hold hold = ui::kNoHold)
{
    hxManager* m = hxManager::Get();
    if (!m || path.empty())
        return false;
    if (!m->LoadLayout(path, allScreenProperties)) {
        Fw::WarnOut("InGameMenu: cannot load %s\n", path.c_str());
        return false;
    }
    if (hxWidgetSet* set = m->GetLayout(path))
        SetLayoutProperty(set, "Layer", layer);
    // Band 0, the default, leaves the layout's place in the window order alone; only a positive
    // band raises it.
    if (band > 0)
        ui::RaiseLayout(path, band);
    // The hold is asked for only after the load has worked, so a missing layout cannot hold the
    // game with no window on screen to end it.
    if (hold == ui::kHolds)
        m->HoldGame(path);
    return true;
}

void CloseLayout(const std::string& path)
{
    if (hxManager* m = hxManager::Get(); m && !path.empty())
        m->CloseLayout(path);
}

// Null without an application or while no screen is current, so each caller has to test the
// result.
THiddenObjectGame* CurrentScene()
{
    GameApp* app = GetGameApp();
    return app && app->CurrentScreen() ? app->CurrentScreen()->GetGame() : nullptr;
}

void ForgetMissClicks()
{
    if (THiddenObjectGame* scene = CurrentScene())
        scene->ResetMissClicks();
}

bool FoundWindowOpen()
{
    GameApp* app = GetGameApp();
    return app && app->FoundWindow().IsOpen();
}

bool Carrying()
{
    GameApp* app = GetGameApp();
    return app && app->GameCursor().GetAttachment() != nullptr;
}

void SetCursorKindInGameMenu(int kind)
{
    if (GameApp* app = GetGameApp())
        app->GameCursor().SetKind(kind);
}

// Journal, map and guide call this as they close; an inventory that is not locked is left as it
// is.
void SlidePanelBackIfLocked()
{
    GameApp* app = GetGameApp();
    if (app && app->Inventory().IsLocked())
        app->Inventory().ShowPanel();
}

// The journal task list is GameApp's: the menu only reads it.
std::vector<std::string> VisibleTasks()
{
    GameApp* app = GetGameApp();
    return app ? app->GetVisibleJournalTasks() : std::vector<std::string>();
}

bool HasTask(const std::string& name)
{
    GameApp* app = GetGameApp();
    return app && app->HasJournalTask(name);
}

// Every widget of the layout whose name holds both texts gets "Visible" "0".
void HideLayoutWidgetsWith(const std::string& layout, const char* a, const char* b)
{
    // Both texts may stand anywhere in the name. With "journal_" and "_p1", a widget called
    // "journal_text_p1" is hidden and "journal_text_p2" stays as it was.
    hxManager* m = hxManager::Get();
    hxWidgetSet* set = m ? m->GetLayout(layout) : nullptr;
    if (!set)
        return;
    for (hxWidget* w : *set) {
        const std::string& name = w->GetNameRef();
        if (name.find(a) != std::string::npos && name.find(b) != std::string::npos)
            w->SetPropertyTextByName("Visible", "0", 0);
    }
}

// A function-local static is built on first use, so the provider can be installed or read at any
// time, even during static initialisation.
std::function<std::string()>& MapLayoutProvider()
{
    static std::function<std::string()> provider;
    return provider;
}

// ShiftHudForScreen moves this group left and the next one right. A widget added to either side of
// the HUD needs an entry here, or it stays behind on a 4:3 screen.
const char* const kRightHud[] = {
    "GAMEMENU_R_HINTSKIP_button", "GAMEMENU_R_HINT_ani", "GAMEMENU_R_HINT_progress_bar",
    "GAMEMENU_R_HINT_progress_bar_ugol", "GAMEMENU_R_HINT_text", "GAMEMENU_R_HINT_text_glow",
    "GAMEMENU_R_SKIP_ani", "GAMEMENU_R_SKIP_text", "GAMEMENU_R_SKIP_text_glow", "GAMEMENU_R_b_up_hint",
    "GAMEMENU_R_back", "GAMEMENU_R_back_up", "GAMEMENU_R_MAP_button", "GAMEMENU_R_MAP_button_img",
    "GAMEMENU_R_RESET_button", "GAMEMENU_R_RESET_text", "GAMEMENU_R_RESET_text_glow"};
const char* const kLeftHud[] = {
    "GAMEMENU_L_MENU_button", "GAMEMENU_L_MENU_text", "GAMEMENU_L_MENU_text_glow", "GAMEMENU_L_SS_ani",
    "GAMEMENU_L_SS_button", "GAMEMENU_L_SS_glow_ani", "GAMEMENU_L_back_up", "GAMEMENU_L_book",
    "GAMEMENU_L_book_highlight", "GAMEMENU_L_GUIDE_button", "GAMEMENU_L_GUIDE_text", "GAMEMENU_L_GUIDE_text_glow"};
// UpdateInventoryBackground hides these while the journal or the guide is open; its other two
// branches leave them as they are.
const char* const kHintTexts[] = {
    "GAMEMENU_R_HINT_text", "GAMEMENU_R_HINT_progress_bar", "GAMEMENU_R_HINT_progress_bar_ugol",
    "GAMEMENU_R_HINT_text_glow", "GAMEMENU_R_SKIP_text", "GAMEMENU_R_SKIP_text_glow", "GAMEMENU_R_HINT_ani",
    "GAMEMENU_R_HINT_ani2", "GAMEMENU_R_SKIP_ani", "GAMEMENU_R_SKIP_ani2"};

// Adds to the present position, so a second call on the same widget moves it twice. The result, 1
// or 0, lets the caller count the widgets that were really there.
int ShiftWidget(const char* name, float by)
{
    hxWidget* w = Find(name);
    if (!w)
        return 0;
    w->SetPropertyFloatByName("Left", w->GetPropertyFloatByName("Left") + by, 0);
    return 1;
}

} // namespace

// The index is the chapter number in "GUIDE_CHAPTER_n" and the value is the page it opens: chapter
// 0 opens page 1, chapter 3 opens page 11. The constructor's loop over 14 chapters must match the
// length of this table.
const int kGuideChapterPages[14] = {1, 2, 4, 11, 13, 19, 20, 30, 32, 40, 42, 50, 52, 59};

std::string GetHudLayoutPath() { return kHudLayout; }

// Two tasks can be parts of one page: "abcde_x_p1" and "abcde_x_p2" both give "abcde_x". The
// marker is searched for anywhere but three characters are cut from the end, so it has to be the
// last thing in the name.
std::string JournalPageOfTask(const std::string& task)
{
    if (task.size() >= 3 && (task.find("_p1") != std::string::npos || task.find("_p2") != std::string::npos))
        return task.substr(0, task.size() - 3);
    return task;
}

// The first five characters of the page name are a prefix that the folder does not carry:
// "abcde_x" gives "screen\Journal\_x\". A name of five characters or fewer gives an empty folder
// name.
std::string JournalPageFolder(const std::string& page)
{
    return "screen\\Journal\\" + (page.size() > 5 ? page.substr(5) : std::string()) + "\\";
}

// The provider is asked anew on each call. OpenMap, Update and CloseMap all rely on it, so its
// answer must not change while the map is open, or the close would aim at another layout. An empty
// answer keeps the map closed, since LoadOnLayer refuses an empty path.
std::string GetMapLayoutPath()
{
    if (MapLayoutProvider())
        return MapLayoutProvider()();
    return "screen\\map\\map_01\\layout.xml";
}

// Passing an empty function brings back the built-in map path.
void SetMapLayoutPathProvider(std::function<std::string()> provider) { MapLayoutProvider() = std::move(provider); }
const std::function<std::string()>& InstalledMapLayoutPathProvider() { return MapLayoutProvider(); }

// Turns the number in a map widget's name into a game state: 1 gives 11, 3 gives 15, 38 gives 69.
// Zero means no state, and it is the answer for everything outside 1 to 38, so callers test for it
// before they travel.
int MapTargetState(int nn)
{
    static const int states[39] = {0,  11, 13, 15, 16, 19, 20, 22, 23, 27, 28, 29, 31, 32, 33, 34, 35, 36, 39, 41,
                                   42, 44, 46, 47, 49, 50, 51, 53, 55, 56, 57, 59, 60, 61, 63, 65, 67, 68, 69};
    return nn >= 1 && nn <= 38 ? states[nn] : 0;
}

// Null for a number without a state. RefreshMapTargets runs up to 54, and for 39 to 54 this is
// what keeps the sign hidden.
THiddenObjectGame* MapTargetScene(int nn)
{
    const int state = MapTargetState(nn);
    GameApp* app = GetGameApp();
    return state && app ? app->GetScene(state) : nullptr;
}

bool MapTargetHasPendingActions(int nn)
{
    // Every other location counts as visited, so only nn's own scenes (and the neighbour
    // that shares its sign) can answer.
    std::vector<int> keys;
    // Each location contributes its own key and three more: 5 adds 105, 1051, 1052 and 1053. The
    // shared signs work one way: asking for 29 also leaves out 38, and asking for 6 leaves out 37,
    // but asking for 38 or 37 leaves out only that number.
    for (int i = 1; i <= 54; ++i) {
        if (i == nn || (nn == 29 && i == 38) || (nn == 6 && i == 37))
            continue;
        keys.push_back(100 + i);
        for (int k = 1; k <= 3; ++k)
            keys.push_back(1000 + 10 * i + k);
    }
    THiddenObjectGame* scene = MapTargetScene(nn);
    return scene && scene->HasPendingActions(keys);
}

// The page number is padded to three digits, so page 7 gives "screen\guide\page_007\layout.xml".
std::string GuidePageLayout(int page)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "screen\\guide\\page_%03d\\layout.xml", page);
    return buf;
}

std::string GuideZoomLayout(int page, int k)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "screen\\guide\\page_%03d\\zoom_%d\\layout.xml", page, k);
    return buf;
}

// ---- construction and the callback table ----

TInGameMenu::TInGameMenu()
{
    // The spring drives the map button's hover: the enter and leave handlers only set its target
    // to 1 or 0, and Update moves the position. Damping 20 is 2 * sqrt(100), which for a unit mass
    // is critical damping, so the position approaches its target without swinging past it.
    m_mapButtonSpring.k = 100.0f;
    m_mapButtonSpring.d = 20.0f;
    m_mapButtonSpring.position = m_mapButtonSpring.target = m_mapButtonSpring.velocity = 0.0f;
    m_mapButtonSpring.settleDistance = 0.001f;
    m_mapButtonSpring.settleSpeed = 1e10f;
    m_mapButtonSpring.stopAtTarget = true;

    // The strings are the keys under which the callback map finds the handlers. Renaming one here
    // cuts off whatever asks for it by the old name.
    Register("OnExitToMenuButtonClick", [this](hxCallbackArgs* a) { OnExitToMenuButtonClick(a); });
    // The name is registered with an empty handler, so it resolves to a callback and a click has
    // no effect.
    Register("game_menu_map_click", [](hxCallbackArgs*) {});
    Register("FastMenuResume", [this](hxCallbackArgs*) { OnFastMenuResume(); });
    Register("FastMenuOptions", [this](hxCallbackArgs*) { OnFastMenuOptions(); });
    Register("FastMenuCredits", [this](hxCallbackArgs*) { OnFastMenuCredits(); });
    Register("FastMenuExit", [this](hxCallbackArgs*) { OnFastMenuExit(); });
    Register("JOURNAL_RIGHT", [this](hxCallbackArgs*) { NextJournalPage(); });
    Register("JOURNAL_LEFT", [this](hxCallbackArgs*) { PrevJournalPage(); });
    Register("OnMenuBookButtonClick", [this](hxCallbackArgs* a) { OnBookButtonClick(a); });
    Register("OnMenuBookButtonRealEnter", [this](hxCallbackArgs* a) { OnBookMouseEnter(a); });
    Register("OnMenuBookButtonRealLeave", [this](hxCallbackArgs* a) { OnBookMouseLeave(a); });
    Register("OnMenuMapButtonClick", [this](hxCallbackArgs* a) { OnMapButtonClick(a); });
    Register("OnMenuMapButtonEnter", [this](hxCallbackArgs* a) { OnMapButtonEnter(a); });
    Register("OnMenuMapButtonLeave", [this](hxCallbackArgs* a) { OnMapButtonLeave(a); });
    Register("OnMenuMapButtonCloseClick", [this](hxCallbackArgs*) { OnMapCloseClick(); });
    Register("OnMenuMapGotoButtonClick", [this](hxCallbackArgs* a) { OnMapGotoClick(a); });
    Register("OnMenuBookButtonCloseClick", [this](hxCallbackArgs*) { CloseJournal(); });
    Register("OnMenuBookButtonEnter", [this](hxCallbackArgs* a) { OnBookOrGuideMouseEnter(a); });
    Register("OnMenuBookButtonExit", [this](hxCallbackArgs* a) { OnCursorReset(a); });
    Register("GAMEMENU_L_SS_button_CLICK", [this](hxCallbackArgs* a) { OnLensButtonClick(a); });
    Register("GAMEMENU_L_SS_button_ENTER", [this](hxCallbackArgs* a) { OnLensButtonEnter(a); });
    Register("GAMEMENU_L_SS_button_LEAVE", [this](hxCallbackArgs* a) { OnLensButtonLeave(a); });
    Register("GAMEMENU_L_GUIDE_button_CLICK", [this](hxCallbackArgs* a) { OnGuideButtonClick(a); });
    Register("GUIDE_RIGHT", [this](hxCallbackArgs*) { NextGuidePage(); });
    Register("GUIDE_LEFT", [this](hxCallbackArgs*) { PrevGuidePage(); });
    Register("GUIDE_PAGE0", [this](hxCallbackArgs*) { ShowGuidePage(0); });
    for (int c = 0; c < 14; ++c) {
        // The page is copied into a local and captured by value, so each handler keeps its own
        // number after the loop has moved on.
        const int page = kGuideChapterPages[c];
        Register("GUIDE_CHAPTER_" + std::to_string(c), [this, page](hxCallbackArgs*) { ShowGuidePage(page); });
    }
    for (int k = 1; k <= 3; ++k)
        Register("GUIDEOPEN_ZOOM" + std::to_string(k), [this, k](hxCallbackArgs*) { OpenGuideZoom(k); });
    for (int k = 1; k <= 3; ++k)
        Register("GUIDECLOSE_ZOOM" + std::to_string(k), [this, k](hxCallbackArgs*) { CloseGuideZoom(k); });
    Register("OnMenuGuideButtonCloseClick", [this](hxCallbackArgs*) { CloseGuide(); });
    Register("OnMenuGuideButtonEnter", [this](hxCallbackArgs* a) { OnBookOrGuideMouseEnter(a); });
    Register("OnMenuGuideButtonExit", [this](hxCallbackArgs* a) { OnCursorReset(a); });
}

TInGameMenu::~TInGameMenu()
{
    // Only the names that still hold our functors go: an earlier owner keeps its own.
    auto& map = hxRegisterCallback::GetCallbackMap();
    // Register fills both lists together, so index i pairs a name with its functor. The comparison
    // is by address: if another object has since registered the same name, its entry stays.
    for (size_t i = 0; i < m_registered.size(); ++i) {
        auto it = map.find(m_registered[i]);
        if (it != map.end() && it->second == m_functors[i].get())
            hxRegisterCallback::UnregisterCallback(m_registered[i]);
    }
}

// The member list owns the functor and the callback map gets only its address. That is why the
// functors must live as long as this object and why the destructor has to take the names back.
void TInGameMenu::Register(const std::string& name, std::function<void(hxCallbackArgs*)> handler)
{
    m_functors.emplace_back(MakeFunctor(std::move(handler)));
    m_registered.push_back(name);
    hxRegisterCallback::RegisterCallback(name, m_functors.back().get());
}

// ---- HUD ----

int TInGameMenu::ShiftHudForScreen(int width, int height)
{
    // The height is tested first to avoid a division by zero. 1024x768 gives 1.3333 and is
    // shifted; 1280x1024 gives 1.25, which is 0.083 away, and is left alone, as is 1280x800 with
    // 1.6.
    if (height <= 0 || std::fabs(double(width) / double(height) - 1.333) >= 0.05)
        return 0;
    int moved = 0;
    // Both sides move 128 units towards the middle. The sum counts the widgets found, not the
    // names listed.
    for (const char* name : kRightHud)
        moved += ShiftWidget(name, -128.0f);
    for (const char* name : kLeftHud)
        moved += ShiftWidget(name, 128.0f);
    return moved;
}

// Expects a freshly loaded HUD, since the shift for 4:3 adds to the positions from the layout.
// Load therefore closes the old HUD before it calls this.
void TInGameMenu::LoadLayout()
{
    hxManager* m = hxManager::Get();
    if (!m)
        return;
    // A HUD that does not load leaves the scene without one; every later step skips.
    LoadOnLayer(kHudLayout, false, "12");
    // This has to follow LoadOnLayer, which puts every widget of the HUD on layer 12. The two
    // animations get a layer to themselves because Update clips layer 9 at the mask's edge, and
    // nothing else of the HUD should be cut with them.
    for (const char* name : {"GAMEMENU_R_HINT_ani", "GAMEMENU_R_SKIP_ani"})
        SetText(name, "Layer", "9");
    SetText("gamemenu_centraltext", "Text", "", 1);
    SetInt("GAMEMENU_itemname", "Visible", 0);
    ShowText("GAMEMENU_book_highlight", false);
    if (Fw::AppBase* app = m->GetApp())
        ShiftHudForScreen(app->width, app->height);
    PlayAnim("screen\\GameMenu\\highlight_loop.xml", nullptr, true);
    PlayAnim("screen\\GameMenu\\animations\\SS_glow_loop.xml", nullptr, true);
    if (GameApp* app = GetGameApp())
        app->HintManager().ShowButtonReady();
}

void TInGameMenu::Update()
{
    hxManager* m = hxManager::Get();
    if (!m || m->IsEditorMode())
        return;

    // Map fade-in over 0.3 s of clock time.
    if (m_fMapOpenTime != 0.0f) {
        // A start time of 0 means that no fade is running. OpenMap sets it, and the branch after
        // the 0.3 s clears it.
        const double now = GetClockTime();
        const std::string layout = GetMapLayoutPath();
        hxWidgetSet* set = layout.empty() ? nullptr : m->GetLayout(layout);
        if (now < double(m_fMapOpenTime) + 0.3) {
            // Alpha grows from 0 to 255: 0.15 s after opening it is about 127, written as
            // "0x7fFFFFFF". The start time is a float and may be rounded to slightly above the
            // double clock. The lower bound of 0 keeps such a small negative difference from
            // wrapping round to a nearly opaque value in the mask below.
            const double a = std::max(0.0, (now - double(m_fMapOpenTime)) * 3.3333333) * 255.0;
            char buf[16];
            std::snprintf(buf, sizeof buf, "0x%02xFFFFFF", unsigned(int(a)) & 0xffu);
            if (set)
                SetLayoutProperty(set, "AnimColor", buf);
        } else {
            // The last step of the fade usually falls short of full alpha, so the end value is
            // written out once before the fade is dropped.
            if (set)
                SetLayoutProperty(set, "AnimColor", "0xFFFFFFFF");
            m_fMapOpenTime = 0.0f;
        }
    }

    // Map button hover through the spring.
    if (hxAnimation* over = Anim(kMapButtonOver)) {
        const float game = float(GetGameTime());
        // The step is capped at 0.1 s, so the first frame or a long stall does not throw the
        // spring forward by the whole gap.
        const float dt = std::min(game - m_fSpringTime, 0.1f);
        m_fSpringTime = game;
        UpdateSpring(m_mapButtonSpring, dt);
        // Position 0 to 1 covers frames 0 to 10, and the rest is passed on in thousandths of a
        // frame: 0.25 gives 2.5, which is frame 2 and 500.
        const float f = m_mapButtonSpring.position * 10.0f;
        const float whole = std::floor(f);
        over->SetFrame(int(whole), int((f - whole) * 1000.0f), true);
    }

    // The hint and skip animations show only below the mask's bottom edge.
    if (hxWidget* mask = Find("GAMEMENU_HINT_SKIP_MASK")) {
        // The edge is read again each frame, so the clipping follows the mask if it moves. Layer 9
        // is the one LoadLayout gave to the two animations.
        const int y = int(mask->GetPropertyFloatByName("Top") + mask->GetPropertyFloatByName("Height"));
        Fw::Rect r;
        r.x = -128;
        r.y = y;
        r.width = 1280;
        r.height = 1024;
        m->SetLayerRect(9, r);
    }

    UpdateLens();

    SetInt("GAMEMENU_alist", "Visible", 0);
    // The text is written every frame, so a change to m_strFinalAction, also one made by Load,
    // shows without any further call.
    SetText("GameMenuAction", "Text", m_strFinalAction, 1);

    UpdateInventoryBackground();

    // All three guide widgets must be there before any of them is touched. They disappear while
    // the guide is open and come back on the first Update after it closes.
    if (Find("GAMEMENU_L_GUIDE_button") && Find("GAMEMENU_L_GUIDE_text") && Find("GAMEMENU_L_GUIDE_text_glow"))
        for (const char* name : {"GAMEMENU_L_GUIDE_button", "GAMEMENU_L_GUIDE_text", "GAMEMENU_L_GUIDE_text_glow"})
            ShowInt(name, !m_bGuideOpen);
}

// Picks one of three looks for the panel: hidden behind an open book, cleared for an action text,
// or normal. An open book takes precedence over the text. If one of the five widgets is missing,
// nothing is changed at all.
void TInGameMenu::UpdateInventoryBackground()
{
    static const char* const five[] = {"GAMEMENU_coulisse", "GAMEMENU_coulisse2", "GAMEMENU_LArrow",
                                       "GAMEMENU_RArrow", "GAMEMENU_coulisse_clear"};
    for (const char* name : five)
        if (!Find(name))
            return;
    if (m_bJournalOpen || m_bGuideOpen) {
        for (const char* name : five)
            ShowInt(name, false);
        for (const char* name : kHintTexts)
            ShowText(name, false);
    } else if (!m_strFinalAction.empty()) {
        // With an action text the arrows and both backgrounds make way, and only the clear
        // background remains for the text to stand on.
        for (const char* name : {"GAMEMENU_coulisse", "GAMEMENU_coulisse2", "GAMEMENU_LArrow", "GAMEMENU_RArrow"})
            ShowInt(name, false);
        ShowInt("GAMEMENU_coulisse_clear", true);
    } else {
        for (const char* name : {"GAMEMENU_coulisse2", "GAMEMENU_LArrow", "GAMEMENU_RArrow"})
            ShowInt(name, true);
        THiddenObjectsListInterface* text = GetHiddenObjectsList();
        THiddenObjectsListInterface* pic = GetHiddenObjectsListPic();
        // A list that does not exist counts as empty. One list with entries is enough to switch
        // from the full background to the clear one; the two are never both shown by this branch.
        const bool empty = (!text || text->IsEmpty()) && (!pic || pic->IsEmpty());
        ShowInt("GAMEMENU_coulisse", empty);
        ShowInt("GAMEMENU_coulisse_clear", !empty);
    }
}

// Has two modes. While the cursor carries the lens widget, the large lens follows the mouse and
// reacts to targets; otherwise the lens and map buttons are shown according to what the player
// owns. The carried mode returns early, so those buttons keep their state until the lens is put
// down.
void TInGameMenu::UpdateLens()
{
    GameApp* app = GetGameApp();
    if (!app)
        return;
    hxWidget* carried = app->GameCursor().GetAttachment();
    if (carried && carried->GetName() == kLensWidget) {
        ShowText(kLensWidget, true);
        ShowText("GAMEMENU_L_SS_ani", false);
        if (hxWidget* lens = Find("GAMEMENU_SS_ani_lens")) {
            lens->SetPropertyTextByName("Visible", "1", 0);
            // The widget is placed so that its pointer spot lies under the mouse: with the mouse
            // at 400 and PointerX 30, Left becomes 370.
            lens->SetPropertyFloatByName("Left", float(GetMouseX()) - lens->GetPropertyFloatByName("PointerX"), 0);
            lens->SetPropertyFloatByName("Top", float(GetMouseY()) - lens->GetPropertyFloatByName("PointerY"), 0);
        }
        int lx = 0, ly = 0;
        Fw::Widget* under = app->GetWidgetAt(GetMouseX(), GetMouseY(), &lx, &ly);
        if (under && under->GetName().find("Target_SS") != std::string::npos) {
            // The flag remembers which side of a target's edge the lens is on, so the show and
            // hide animations start once on crossing it and not again every frame. Each stops the
            // other first, so the two do not run against one another.
            if (!m_bLensOverTarget) {
                StopAnimInGameMenu(kSsHide);
                if (hxAnimation* a = Anim(kSsShow))
                    a->Replay(false);
                m_bLensOverTarget = true;
            }
        } else if (m_bLensOverTarget) {
            StopAnimInGameMenu(kSsShow);
            PlayAnim(kSsHide, nullptr, false);
            m_bLensOverTarget = false;
        }
        return;
    }
    StopLoopingAnim(kSsActiveLoop);
    ShowText(kLensWidget, false);
    ShowText("GAMEMENU_L_SS_ani", app->HasLens());
    ShowText("GAMEMENU_L_SS_button", app->HasLens());
    ShowText("GAMEMENU_R_MAP_button", app->HasMap());
    ShowText("GAMEMENU_R_MAP_button_img", app->HasMap());
    ShowText("GAMEMENU_SS_ani_lens", false);
    if (app->CurrentScreen() && app->CurrentScreen()->IsSecondSightAvailable()) {
        if (hxAnimation* a = Anim(kSsIdle))
            a->Replay(true);
    } else {
        StopLoopingAnim(kSsIdle);
        StopLoopingAnim(kSsActiveLoop);
    }
}

// The pause menu stays shut while the found window is open; OpenJournal and OpenMap keep the same
// rule.
void TInGameMenu::OnExitToMenuButtonClick(hxCallbackArgs*)
{
    if (!FoundWindowOpen())
        OpenFastMenu();
}

void TInGameMenu::OnBookButtonClick(hxCallbackArgs*)
{
    if (m_bJournalOpen)
        CloseJournal();
    else
        OpenJournal();
}

void TInGameMenu::OnBookMouseEnter(hxCallbackArgs*)
{
    m_bBookHighlighted = true;
    ShowText("GAMEMENU_book_highlight", true);
}

void TInGameMenu::OnBookMouseLeave(hxCallbackArgs*)
{
    m_bBookHighlighted = false;
    ShowText("GAMEMENU_book_highlight", false);
}

void TInGameMenu::OnMapButtonClick(hxCallbackArgs*)
{
    if (m_bMapOpen)
        OnMapCloseClick();
    else
        OpenMap();
}

// Only the target changes here. Update does the moving, so leaving the button halfway turns the
// animation round from where it stands.
void TInGameMenu::OnMapButtonEnter(hxCallbackArgs*) { m_mapButtonSpring.target = 1.0f; }
void TInGameMenu::OnMapButtonLeave(hxCallbackArgs*) { m_mapButtonSpring.target = 0.0f; }
void TInGameMenu::OnBookOrGuideMouseEnter(hxCallbackArgs*) { SetCursorKindInGameMenu(5); }
void TInGameMenu::OnCursorReset(hxCallbackArgs*) { SetCursorKindInGameMenu(1); }

void TInGameMenu::OnLensButtonClick(hxCallbackArgs*)
{
    GameApp* app = GetGameApp();
    // The cursor carries one thing at a time. The test also covers the lens itself, so a second
    // click on the button while holding it does nothing.
    if (!app || Carrying())
        return;
    ForgetMissClicks();
    app->GameCursor().AttachWidget(Find(kLensWidget), 2, 0);
    PlaySfxInGameMenu("SE_CLICK_MAINMENU");
}

// While something is carried the cursor keeps its look; changing the kind here or on leaving would
// disturb the carried item's cursor.
void TInGameMenu::OnLensButtonEnter(hxCallbackArgs*)
{
    if (!Carrying())
        SetCursorKindInGameMenu(14);
}

void TInGameMenu::OnLensButtonLeave(hxCallbackArgs*)
{
    if (!Carrying())
        SetCursorKindInGameMenu(1);
}

void TInGameMenu::OnGuideButtonClick(hxCallbackArgs*)
{
    if (Carrying())
        return;
    PlaySfxInGameMenu("SE_CLICK_MAINMENU");
    OpenGuide();
}

// ---- save ----

void TInGameMenu::Save(TiXmlElement* parent) const
{
    if (!parent)
        return;
    // InsertEndChild stores a copy, so the element can be a local. Only the action text is
    // written; which windows were open is not part of the save.
    TiXmlElement element("InGameMenu");
    element.SetAttribute("version", 1);
    element.SetAttribute("m_strFinalAction", LocTextToUtf8(m_strFinalAction));
    parent->InsertEndChild(element);
}

void TInGameMenu::Load(TiXmlElement* sceneState)
{
    // A state without the element keeps the action text; the HUD is rebuilt either way.
    if (TiXmlElement* e = sceneState ? sceneState->FirstChildElement("InGameMenu") : nullptr) {
        // An element without the attribute clears the text, unlike a state without the element.
        // The text goes through the UTF-8 conversion both ways, so Save and Load must be changed
        // together.
        const char* action = e->Attribute("m_strFinalAction");
        m_strFinalAction = action ? LocTextFromUtf8(action) : std::string();
    }
    m_bJournalOpen = false;
    // The old HUD has to go before LoadLayout, whose 4:3 shift would otherwise be added to widgets
    // that were moved already.
    CloseLayout(kHudLayout);
    LoadLayout();
    if (THiddenObjectsListInterface* list = GetHiddenObjectsList())
        list->Clear();
    // The hint button and the inventory set up their widgets only now, when the new HUD is in
    // place for them to find.
    if (GameApp* app = GetGameApp()) {
        app->HintManager().InitWidgets();
        app->Inventory().OnInitWidgets();
    }
    RefreshPages();
}

// ---- journal ----

bool TInGameMenu::LoadJournalPage(bool allScreenProperties)
{
    // The caller sets m_strJournalPage first, because the folder is derived from it. The page goes
    // into the same band as the map, so both lie above a guide picture that is open.
    return LoadOnLayer(JournalPageFolder(m_strJournalPage) + "layout.xml", allScreenProperties, "12", BookBand());
}

int TInGameMenu::BookBand() const
{
    // A guide's picture is a close-up: what opens after it lies above it.
    GameApp* app = GetGameApp();
    // A close callback on the frame is the sign that a picture is up: OpenGuideZoom sets its name
    // and CloseGuideZoom empties it.
    const bool pictureUp =
        m_bGuideOpen && app && app->GuideZoomFrame() && !app->GuideZoomFrame()->CloseCallback().empty();
    return pictureUp ? ui::kZOverGuideFrame : ui::kZBook;
}

void TInGameMenu::OpenJournal()
{
    if (FoundWindowOpen())
        return;
    ForgetMissClicks();
    const std::vector<std::string> tasks = VisibleTasks();
    // With no page to show the journal stays closed: marked open, it would hide the HUD's
    // lens and panel, and no close could clear it (closing an empty journal does nothing).
    if (tasks.empty())
        return;
    THiddenObjectGame* scene = CurrentScene();
    const std::string clue = scene ? scene->GetClueKey() : std::string();
    // The newest task, the last in the list, is the default. If the scene names a clue that is in
    // the list, that one is opened instead: with five tasks and the clue in third place the index
    // is 2, without a clue it is 4.
    m_iJournalPage = int(tasks.size()) - 1;
    if (!clue.empty())
        if (auto it = std::find(tasks.begin(), tasks.end(), clue); it != tasks.end())
            m_iJournalPage = int(it - tasks.begin());
    m_strJournalPage = JournalPageOfTask(tasks[size_t(m_iJournalPage)]);
    // A page that does not load would leave an open journal with nothing to close it by.
    if (!LoadJournalPage(false))
        return;
    m_bJournalOpen = true;
    PlaySfxInGameMenu("SE_journal_open");
    PlayAnim(kBook, nullptr, false);
    // The opening animation belongs to the page's own folder, so it is looked up only after the
    // page has loaded.
    PlayAnim(JournalPageFolder(m_strJournalPage) + "journal_open.xml", nullptr, false);
    UpdateJournalArrows();
    // The book's call for attention has done its work once the journal is open: both the renewal
    // animation and the loop that follows it are ended.
    StopAnimInGameMenu(kBookRenew);
    StopLoopingAnim(kBookLoop);
    RefreshPages();
}

// Only starts the closing. The open flag and the page's layout stay until the animation ends and
// OnJournalCloseDone runs, so the page remains visible while it closes.
void TInGameMenu::CloseJournal()
{
    const std::vector<std::string> tasks = VisibleTasks();
    if (tasks.empty())
        return;
    // The task list is read afresh and may be shorter than when the page was opened, so the index
    // is brought back into range before use.
    m_iJournalPage = std::clamp(m_iJournalPage, 0, int(tasks.size()) - 1);
    m_strJournalPage = JournalPageOfTask(tasks[size_t(m_iJournalPage)]);
    ThxFunctorBase* done = MakeFunctor([this](hxCallbackArgs*) { OnJournalCloseDone(); });
    if (hxAnimation* a = Anim(JournalPageFolder(m_strJournalPage) + "journal_close.xml"))
        a->Play(done, false);
    else {
        // Without a close animation the journal would never close: close it at once.
        delete done;
        OnJournalCloseDone();
    }
}

// Closes the layout of m_strJournalPage, which CloseJournal set just before. The page must not
// change between the two, or the wrong layout would be unloaded.
void TInGameMenu::OnJournalCloseDone()
{
    m_bJournalOpen = false;
    SlidePanelBackIfLocked();
    PlaySfxInGameMenu("SE_journal_open");
    PlayAnim(kBookClose, nullptr, false);
    CloseLayout(JournalPageFolder(m_strJournalPage) + "layout.xml");
    if (GameApp* app = GetGameApp(); app && !app->Scenes().empty() && app->Scenes().front())
        app->Scenes().front()->OnJournalClosed();
    RefreshPages();
}

void TInGameMenu::CloseUnloadableJournal()
{
    // The page left is unloaded already and the next one is missing: nothing shows a close.
    SlidePanelBackIfLocked();
    MarkJournalClosed();
    RefreshPages();
}

// The part of closing that touches no widget, sound or animation. ForgetWindows and
// CloseUnloadableJournal share it, since neither has a page left to animate. The first scene in
// the list is told, whichever screen is current.
void TInGameMenu::MarkJournalClosed()
{
    m_bJournalOpen = false;
    if (GameApp* app = GetGameApp(); app && !app->Scenes().empty() && app->Scenes().front())
        app->Scenes().front()->OnJournalClosed();
}

// Moves by pages although the index counts tasks. The old page is unloaded before the next is
// loaded, so a failed load leaves nothing on screen and the journal is marked closed.
void TInGameMenu::NextJournalPage()
{
    const std::vector<std::string> tasks = VisibleTasks();
    const int count = int(tasks.size());
    if (count == 0 || m_iJournalPage >= count - 1)
        return;
    PlaySfxInGameMenu("SE_journal_open");
    const std::string left = JournalPageOfTask(tasks[size_t(std::max(0, m_iJournalPage))]);
    m_strJournalPage = left;
    CloseLayout(JournalPageFolder(left) + "layout.xml");
    // A page has at most two parts, so one extra step is enough to get past it. With x_p1, x_p2
    // and y, going on from index 0 reaches 1, which is still page x, and then 2. With only x_p1
    // and x_p2 the index stops at 1 and page x is loaded again.
    ++m_iJournalPage;
    if (m_iJournalPage >= count)
        m_iJournalPage = count - 1;
    else if (JournalPageOfTask(tasks[size_t(m_iJournalPage)]) == left && ++m_iJournalPage >= count)
        m_iJournalPage = count - 1;
    m_strJournalPage = JournalPageOfTask(tasks[size_t(m_iJournalPage)]);
    if (!LoadJournalPage(true)) {
        CloseUnloadableJournal();
        return;
    }
    UpdateJournalArrows();
    RefreshPages();
}

void TInGameMenu::PrevJournalPage()
{
    const std::vector<std::string> tasks = VisibleTasks();
    const int count = int(tasks.size());
    if (count == 0 || m_iJournalPage <= 0)
        return;
    m_iJournalPage = std::min(m_iJournalPage, count - 1);
    PlaySfxInGameMenu("SE_journal_open");
    const std::string left = JournalPageOfTask(tasks[size_t(m_iJournalPage)]);
    m_strJournalPage = left;
    CloseLayout(JournalPageFolder(left) + "layout.xml");
    // The mirror of NextJournalPage: with x_p1, x_p2 and y, going back from index 2 lands on 1,
    // which is page x already. From index 1 the first step finds the same page and the second is
    // held at 0, so page x is loaded again.
    m_iJournalPage = std::max(0, m_iJournalPage - 1);
    if (JournalPageOfTask(tasks[size_t(m_iJournalPage)]) == left)
        m_iJournalPage = std::max(0, m_iJournalPage - 1);
    m_strJournalPage = JournalPageOfTask(tasks[size_t(m_iJournalPage)]);
    if (!LoadJournalPage(true)) {
        CloseUnloadableJournal();
        return;
    }
    UpdateJournalArrows();
    RefreshPages();
}

// The arrows go by the task index, not by the page, so on a page of two parts their state depends
// on which part the index points to.
void TInGameMenu::UpdateJournalArrows()
{
    const int count = int(VisibleTasks().size());
    ShowText("journal_right", m_iJournalPage < count - 1);
    ShowText("journal_left", m_iJournalPage > 0);
}

// Brings whatever is open in line with the task list and the scene. It runs after the page has
// loaded and the flags are set, since it fills the map only while m_bMapOpen is true and hides
// widgets only in a loaded layout.
void TInGameMenu::RefreshPages()
{
    // The number counts tasks from 1, so a page made of two parts takes up two numbers.
    SetText("journal_pagenumber", "Text", std::to_string(m_iJournalPage + 1));
    if (m_bMapOpen)
        RefreshMapTargets();
    if (VisibleTasks().size() <= 1) {
        ShowText("journal_left", false);
        ShowText("journal_right", false);
    }
    // A task with exactly the page's name means that the page has no separate parts, and all of it
    // is shown. Otherwise each part waits for its own task: with only x_p1 in the list, the "_p2"
    // widgets of page x are hidden.
    if (HasTask(m_strJournalPage))
        return;
    const std::string layout = JournalPageFolder(m_strJournalPage) + "layout.xml";
    if (!HasTask(m_strJournalPage + "_p1"))
        HideLayoutWidgetsWith(layout, "journal_", "_p1");
    if (!HasTask(m_strJournalPage + "_p2"))
        HideLayoutWidgetsWith(layout, "journal_", "_p2");
}

// Plays the renewal once and then, through its completion, a loop that goes on until OpenJournal
// stops it. If the first animation is missing, the loop does not start either.
void TInGameMenu::PlayBookRenew()
{
    PlayAnim(kBookRenew, MakeFunctor([this](hxCallbackArgs*) { OnBookRenewDone(); }), false);
}

void TInGameMenu::OnBookRenewDone() { PlayAnim(kBookLoop, nullptr, true); }

// ---- chapter map ----

void TInGameMenu::OpenMap()
{
    if (FoundWindowOpen())
        return;
    // A map that does not load stays closed: an open one would keep the panel away for good.
    if (!LoadOnLayer(GetMapLayoutPath(), false, "12", BookBand()))
        return;
    m_bMapOpen = true;
    // Starts the fade that Update carries out. RefreshPages comes last because it fills in the map
    // only when m_bMapOpen is set.
    m_fMapOpenTime = float(GetClockTime());
    ForgetMissClicks();
    RestartSfx("SE_journal_open");
    RefreshPages();
}

// A fade still under way is not cancelled here: Update skips a layout that is gone and clears the
// start time once the 0.3 s are over.
void TInGameMenu::CloseMap()
{
    RestartSfx("SE_journal_open");
    m_bMapOpen = false;
    CloseLayout(GetMapLayoutPath());
    SlidePanelBackIfLocked();
}

void TInGameMenu::OnMapCloseClick() { CloseMap(); }

void TInGameMenu::RefreshMapTargets()
{
    THiddenObjectGame* scene = CurrentScene();
    if (!scene)
        return;
    std::vector<int> keys;
    scene->CollectScreens(keys);
    char name[40];
    for (int nn = 1; nn <= 54; ++nn) {
        // The scene lists the screens it can reach, with location nn under key 100 + nn. Number 7
        // is looked up as 107, and its widgets end in "_07". Target and picture follow this alone,
        // while the sign also needs pending actions there.
        const bool reachable = std::find(keys.begin(), keys.end(), 100 + nn) != keys.end();
        std::snprintf(name, sizeof name, "MAP_Target_Screen_%02d", nn);
        ShowMapPart(name, reachable);
        std::snprintf(name, sizeof name, "MAP_img_Screen_%02d", nn);
        ShowMapPart(name, reachable);
        std::snprintf(name, sizeof name, "MAP_info_Screen_%02d", nn);
        if (hxWidget* sign = hxManager::Get()->FindWidgetIfAny(name)) {
            sign->SetPropertyTextByName("Visible", reachable && MapTargetHasPendingActions(nn) ? "1" : "0", 0);
            sign->SetPropertyTextByName("TileAnimFrameIndex", "1", 0);
        }
    }
}

void TInGameMenu::OnMapGotoClick(hxCallbackArgs* args)
{
    // The number follows "MAP_Target_Screen_"; a shorter name has none.
    std::string name;
    if (args && args->sender)
        name = static_cast<hxWidget*>(args->sender)->GetName();
    m_iMapTarget = 0;
    // The 18 characters of "MAP_Target_Screen_" are skipped and digits read up to the first other
    // character: "MAP_Target_Screen_07" gives 7. The bound of 100000 stops a long row of digits
    // from overflowing the int. Without digits the target stays 0, which has no state.
    if (name.size() > 18)
        for (size_t i = 18; i < name.size() && name[i] >= '0' && name[i] <= '9' && m_iMapTarget < 100000; ++i)
            m_iMapTarget = m_iMapTarget * 10 + (name[i] - '0');
    // The map closes on any target, also when no journey follows because the number has no state
    // or the player is already there.
    CloseMap();
    THiddenObjectGame* scene = CurrentScene();
    // A target without a location state would fade the scene out and go nowhere.
    const int state = MapTargetState(m_iMapTarget);
    if (scene && state != 0 && state != GetGameState())
        scene->ChangeScreen(scene, MakeFunctor([this](hxCallbackArgs*) { OnMapTravel(); }), "", false);
}

// Runs as the completion handed to ChangeScreen. The target comes from m_iMapTarget, where
// OnMapGotoClick left it, and the state is looked up and tested again before the switch.
void TInGameMenu::OnMapTravel()
{
    const int state = MapTargetState(m_iMapTarget);
    if (state != 0)
        if (GameApp* app = GetGameApp())
            app->SwitchState(state, false);
}

// ---- strategy guide ----

void TInGameMenu::OpenGuide()
{
    GameApp* app = GetGameApp();
    if (!app)
        return;
    // A page kept from an older game or a bad save opens the contents page instead.
    if (app->GuidePage() < 0 || app->GuidePage() > GetGuideLastPage())
        app->SetGuidePage(0);
    // Without its page the guide would hide the bar and the hint with no close to end it.
    if (!LoadOnLayer(GuidePageLayout(app->GuidePage()), false, "12", ui::kZBook))
        return;
    m_bGuideOpen = true;
    ForgetMissClicks();
    RestartSfx("SE_journal_open");
    // The frame for pictures is loaded with the guide and closed with it. It lies in its own band,
    // and OpenGuideZoom places each picture one step above it.
    if (app->GuideZoomFrame()) {
        app->GuideZoomFrame()->LoadLayout();
        ui::RaiseLayout(app->GuideZoomFrame()->Layout(), ui::kZGuideFrame);
    }
    RefreshPages();
}

// The page number stays with the application, so the next OpenGuide returns to the page that was
// left. ShowGuidePage also ends here when it has no page left to show.
void TInGameMenu::CloseGuide()
{
    m_bGuideOpen = false;
    SlidePanelBackIfLocked();
    if (GameApp* app = GetGameApp()) {
        CloseGuidePage(app->GuidePage());
        if (app->GuideZoomFrame())
            app->GuideZoomFrame()->CloseLayout();
    }
}

void TInGameMenu::ShowGuidePage(int page)
{
    GameApp* app = GetGameApp();
    if (!app || page < 0 || page > GetGuideLastPage())
        return;
    // The pages share their controls' names: the page shown goes before the next one loads.
    const int shown = app->GuidePage();
    CloseGuidePage(shown);
    if (LoadOnLayer(GuidePageLayout(page), false, "12", ui::kZBook)) {
        // The number is stored only after the page has loaded. Until then GuidePage still names
        // the former page, which is what the fallback below needs.
        app->SetGuidePage(page);
        return;
    }
    // A page that does not load brings the one shown back, with its close; without that
    // one either, nothing is left to show.
    if (!LoadOnLayer(GuidePageLayout(shown), false, "12", ui::kZBook))
        CloseGuide();
}

// Closes all three possible pictures without asking which is open, so that none outlives the page
// it belongs to.
void TInGameMenu::CloseGuidePage(int page)
{
    CloseLayout(GuidePageLayout(page));
    for (int k = 1; k <= 3; ++k)
        CloseLayout(GuideZoomLayout(page, k));
}

// Turning is circular: after the last page comes the contents page 0, and PrevGuidePage goes from
// 0 to the last page.
void TInGameMenu::NextGuidePage()
{
    if (GameApp* app = GetGameApp())
        ShowGuidePage(app->GuidePage() >= GetGuideLastPage() ? 0 : app->GuidePage() + 1);
}

void TInGameMenu::PrevGuidePage()
{
    if (GameApp* app = GetGameApp())
        ShowGuidePage(app->GuidePage() <= 0 ? GetGuideLastPage() : app->GuidePage() - 1);
}

namespace {
// The centre of the page widget a picture opens from; false without the widget.
bool GuideZoomOrigin(int k, int& x, int& y)
{
    hxWidget* w = Find("guide_zoom" + std::to_string(k));
    if (!w)
        return false;
    // Fractions are cut off: Left 200 with Width 101 gives 250.5 and so 250.
    x = int(w->GetPropertyFloatByName("Left") + w->GetPropertyFloatByName("Width") * 0.5f);
    y = int(w->GetPropertyFloatByName("Top") + w->GetPropertyFloatByName("Height") * 0.5f);
    return true;
}
} // namespace

void TInGameMenu::OpenGuideZoom(int k)
{
    GameApp* app = GetGameApp();
    if (!app || !app->GuideZoomFrame())
        return;
    const std::string picture = GuideZoomLayout(app->GuidePage(), k);
    // A picture that does not load, or a page without its origin widget, opens nothing.
    int x = 0, y = 0;
    // The picture lies on its frame, above the page.
    if (!LoadOnLayer(picture, true, "13", ui::kZGuideFrame + 1) || !GuideZoomOrigin(k, x, y))
        return;
    TZoomScreenFrame* frame = app->GuideZoomFrame();
    // Origin and content are set before the animation starts, so that the picture grows out of its
    // place on the page.
    frame->SetOrigin(x, y);
    frame->SetContent(picture);
    frame->PlayAppearAnimation(false);
    // The name is one of those registered in the constructor and leads the frame's close back to
    // CloseGuideZoom with the same k. It also tells BookBand that a picture is up.
    frame->SetCloseCallback("GUIDECLOSE_ZOOM" + std::to_string(k));
}

void TInGameMenu::CloseGuideZoom(int k)
{
    GameApp* app = GetGameApp();
    if (!app || !app->GuideZoomFrame())
        return;
    int x = 0, y = 0;
    if (!GuideZoomOrigin(k, x, y))
        return;
    // Origin and content are set again so that the picture shrinks back to the place it came from.
    // Emptying the callback name afterwards tells BookBand that no picture is up any more.
    TZoomScreenFrame* frame = app->GuideZoomFrame();
    frame->SetOrigin(x, y);
    frame->SetContent(GuideZoomLayout(app->GuidePage(), k));
    frame->PlayDisappearAnimation(false);
    frame->SetCloseCallback("");
}

// ---- fast menu ----

namespace {
// Bumped by every fast-menu button: a begin animation armed before a button was pressed
// must not mark the (gone) menu as shown and freeze the clock.
int g_fastMenuGeneration = 0;

void GoToEndAnim(const char* file)
{
    if (hxAnimation* a = Anim(file))
        a->GoToEnd();
}

void ResumeGameClock()
{
    // Resuming an unpaused clock changes nothing; a paused one adds the pause to the total.
    hxGameClock::Resume();
}
} // namespace

void TInGameMenu::OpenFastMenu()
{
    ForgetMissClicks();
    PlaySfxInGameMenu("SE_CLICK_MAINMENU");
    LoadOnLayer(kFastMenuLayout, false, "12", 0, ui::kHolds);
    // On a clock that is already paused the begin animation is put straight to its end instead of
    // being played, and no completion is armed.
    if (hxGameClock::IsPaused()) {
        GoToEndAnim(kFastMenuBegin);
    } else {
        // The completion remembers the number it was armed with. If opening makes it 5 and a
        // button then raises it to 6, the late callback compares 5 with 6 and does nothing.
        const int generation = ++g_fastMenuGeneration;
        ThxFunctorBase* shown = MakeFunctor([this, generation](hxCallbackArgs*) {
            if (generation == g_fastMenuGeneration)
                OnFastMenuShown();
        });
        if (hxAnimation* a = Anim(kFastMenuBegin))
            a->Play(shown, false);
        else {
            // Without the animation the menu is shown at once.
            delete shown;
            OnFastMenuShown();
        }
    }
    RefreshPages();
}

void TInGameMenu::OnFastMenuShown() { m_bFastMenuShown = true; }

// Drops the state of all windows without closing layouts or playing anything, for the case that
// their widgets are gone already.
void TInGameMenu::ForgetWindows()
{
    MarkJournalClosed();
    m_bMapOpen = false;
    m_fMapOpenTime = 0.0f;
    m_bGuideOpen = false;
    // A pause menu, or the options dialog it opened, gone with the widgets must not go on
    // stopping the clock.
    ++g_fastMenuGeneration;
    // The clock is resumed only if this menu or its options dialog accounts for the pause;
    // otherwise it is not touched.
    if (!m_bFastMenuShown && !m_bOptionsHoldPause && !m_bOptionsOverGame)
        return;
    if (GameApp* app = GetGameApp(); m_bOptionsOverGame && app && app->Menu())
        app->Menu()->m_options.m_bShown = false;
    m_bFastMenuShown = false;
    m_bOptionsHoldPause = false;
    m_bOptionsOverGame = false;
    ResumeGameClock();
}

// Asks for the layout and not for m_bFastMenuShown, which becomes true only when the begin
// animation has ended. The menu thus counts as open from its first frame.
bool TInGameMenu::IsFastMenuOpen() const
{
    hxManager* m = hxManager::Get();
    return m && m->GetLayout(kFastMenuLayout);
}

void TInGameMenu::OnFastMenuResume()
{
    // The number is raised before the animation jumps to its end: if the jump runs the completion,
    // that completion already finds itself out of date. The credits and exit buttons keep the same
    // order.
    ++g_fastMenuGeneration;
    GoToEndAnim(kFastMenuBegin);
    m_bFastMenuShown = false;
    ResumeGameClock();
    PlaySfxInGameMenu("SE_CLICK_MAINMENU");
    CloseLayout(kFastMenuLayout);
}

void TInGameMenu::OnFastMenuOptions()
{
    ++g_fastMenuGeneration;
    m_bFastMenuShown = false;
    // The pause passes from the menu to the options dialog, so the clock is not resumed here as it
    // is for the other buttons. The second flag records that the dialog was opened over a game,
    // which ForgetWindows needs to mark it as no longer shown.
    m_bOptionsHoldPause = true;
    m_bOptionsOverGame = true;
    PlaySfxInGameMenu("SE_CLICK_MAINMENU");
    CloseLayout(kFastMenuLayout);
    if (GameApp* app = GetGameApp(); app && app->Menu())
        app->Menu()->m_options.Show();
}

void TInGameMenu::OnFastMenuCredits()
{
    ++g_fastMenuGeneration;
    GoToEndAnim(kFastMenuBegin);
    m_bFastMenuShown = false;
    // The credits roll on game time: the game runs behind them, held from every input.
    ResumeGameClock();
    PlaySfxInGameMenu("SE_CLICK_MAINMENU");
    CloseLayout(kFastMenuLayout);
    // The credits take over the hold on the game from the menu layout closed just before.
    LoadOnLayer(kCreditsLayoutInGameMenu, false, "12", 0, ui::kHolds);
    PlayAnim(kCreditsLoopInGameMenu, nullptr, true);
}

// Ends the pause before the listener is told, so that the scene is left with the clock running.
void TInGameMenu::OnFastMenuExit()
{
    ++g_fastMenuGeneration;
    GoToEndAnim(kFastMenuBegin);
    m_bFastMenuShown = false;
    ResumeGameClock();
    PlaySfxInGameMenu("SE_CLICK_MAINMENU");
    // Without a scene listening there is nothing to leave; the menu goes instead.
    if (m_pListener)
        m_pListener->OnExitToMenu();
    else
        CloseLayout(kFastMenuLayout);
}
