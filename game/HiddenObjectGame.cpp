/*
 * Runs the hidden-object play of a scene: it keeps lists of findable, target, pickable, usable and
 * task objects, each tied to its widget by name, and turns hovers and clicks into finds, pickups
 * and uses. The constructor registers callbacks under names that carry the game's number; Wire
 * writes those names into widget properties, and that is how an event on a widget gets back here.
 * Handlers mostly change flags in the lists, and RefreshObjectWidgets then derives what is visible
 * from those flags, so a changed flag shows on screen only after a refresh. The lists hold names
 * and not widget pointers, so widgets are looked up afresh at each use.
 */
#include "game/HiddenObjectGame.h"

#include "app/Widget.h"
#include "platform/StringCase.h"
#include "app/WidgetManager.h"
#include "files/ImageLib.h"
#include "game/GameApp.h"
#include "game/GameCursor.h"
#include "game/GameFunctor.h"
#include "game/HiddenObjectsList.h"
#include "game/ui/UiCommon.h"
#include "graphics/Graphics.h"
#include "platform/Random.h"
#include "sound/SoundEffects.h"
#include "studio/hxAnimationManager.h"
#include "studio/hxCallbacks.h"
#include "studio/hxGameClock.h"
#include "studio/hxManager.h"
#include "studio/hxResourceCache.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

// Until a game installs its own, there is no game and so no chosen difficulty.
std::function<int()> THiddenObjectGame::difficultyProvider;

int THiddenObjectGame::Difficulty()
{
    return difficultyProvider ? difficultyProvider() : kNoGameDifficulty;
}

namespace {

// Only counts up, so a game made later never registers its callbacks under the names of one that
// is still alive.
int g_instanceCounter = 0;

// The order is shared with the handlers array in the constructor and with the offsets below: five
// kinds of object, each as click, enter, leave. A name added or moved here must move in all three
// places. Game number 2 gets "OnClickCallback2", "OnMouseEnterCallback2" and so on.
const char* const kCallbackFormats[THiddenObjectGame::kCallbackCount] = {
    "OnClickCallback%d",
    "OnMouseEnterCallback%d",
    "OnMouseLeaveCallback%d",
    "OnTargetObjectClickCallback%d",
    "OnTargetObjectMOuseEnterCallback%d",
    "OnTargetObjectMouseLeaveCallback%d",
    "OnPickableObjectClickCallback%d",
    "OnPickableObjectMOuseEnterCallback%d",
    "OnPickableObjectMouseLeaveCallback%d",
    "OnTaskObjectClickCallback%d",
    "OnTaskObjectMOuseEnterCallback%d",
    "OnTaskObjectMouseLeaveCallback%d",
    "OnUsableObjectClickCallback%d",
    "OnUsableObjectMOuseEnterCallback%d",
    "OnUsableObjectMouseLeaveCallback%d",
};
// Index of the click callback of each kind; enter and leave follow at +1 and +2. For kTask that
// gives 9, 10 and 11.
enum { kHidden = 0, kTarget = 3, kPickable = 6, kTask = 9, kUsable = 12 };

using ui::Find;
using ui::Set;

hxWidget* SenderGame(hxCallbackArgs* args)
{
    return args ? static_cast<hxWidget*>(args->sender) : nullptr;
}

// A null widget gives an empty name, so handlers can compare names without testing the sender
// first.
std::string NameOf(hxWidget* w) { return w ? w->GetName() : std::string(); }

void StopAndPlay(const char* name)
{
    GameApp* app = GetGameApp();
    if (app && app->SoundEffects()) {
        app->SoundEffects()->StopSound(name);
        app->SoundEffects()->PlaySound(name, false);
    }
}

void Play(const char* name)
{
    GameApp* app = GetGameApp();
    if (app && app->SoundEffects())
        app->SoundEffects()->PlaySound(name, false);
}

void Stop(const char* name)
{
    GameApp* app = GetGameApp();
    if (app && app->SoundEffects())
        app->SoundEffects()->StopSound(name);
}

// Null when there is no manager, when the handle is empty or when the manager no longer resolves
// it. The code below uses a non-null result as the test for a flight or trail that is still
// running.
hxAnimation* ResolveGame(const hxAnimationHandle& h)
{
    hxAnimationManager* am = hxAnimationManager::Get();
    return am && h ? am->Resolve(h) : nullptr;
}

// The shadow of "lamp" is the widget "lamp_sh".
std::string Twin(const std::string& name) { return name + "_sh"; }
// A shadow twin is optional: a missing one is no fault of the data.
hxWidget* FindTwin(const std::string& name)
{
    // An empty name is turned away here, since it would otherwise search for a widget called just
    // "_sh".
    hxManager* m = hxManager::Get();
    return m && !name.empty() ? m->FindWidgetIfAny(Twin(name)) : nullptr;
}

} // namespace

// The lambdas capture this, so the game must stay at its address while its callbacks are
// registered. The leave entries of the task and usable kinds name the base class's
// OnTargetObjectMouseLeave outright, so an override of that method is not run for them.
THiddenObjectGame::THiddenObjectGame() : m_instanceNumber(g_instanceCounter++)
{
    using Handler = void (THiddenObjectGame::*)(hxCallbackArgs*);
    // The virtual handlers are reached through small lambdas so a scene's override runs.
    const std::function<void(hxCallbackArgs*)> handlers[kCallbackCount] = {
        [this](hxCallbackArgs* a) { OnHiddenObjectClick(a); },
        [this](hxCallbackArgs* a) { OnHiddenObjectMouseEnter(a); },
        [this](hxCallbackArgs* a) { OnHiddenObjectMouseLeave(a); },
        [this](hxCallbackArgs* a) { HandleTargetObjectClick(a); },
        [this](hxCallbackArgs* a) { OnTargetObjectMouseEnter(a); },
        [this](hxCallbackArgs* a) { OnTargetObjectMouseLeave(a); },
        [this](hxCallbackArgs* a) { HandlePickableObjectClick(a); },
        [this](hxCallbackArgs* a) { OnPickableObjectMouseEnter(a); },
        [this](hxCallbackArgs* a) { OnPickableObjectMouseLeave(a); },
        [this](hxCallbackArgs* a) { HandleTaskObjectClick(a); },
        [this](hxCallbackArgs* a) { OnTaskObjectMouseEnter(a); },
        [this](hxCallbackArgs* a) { THiddenObjectGame::OnTargetObjectMouseLeave(a); },
        [this](hxCallbackArgs* a) { HandleUsableObjectClick(a); },
        [this](hxCallbackArgs* a) { OnUsableObjectMouseEnter(a); },
        [this](hxCallbackArgs* a) { THiddenObjectGame::OnTargetObjectMouseLeave(a); },
    };
    (void)sizeof(Handler);
    for (int i = 0; i < kCallbackCount; ++i) {
        char name[96];
        // The longest format has 34 letters before the number, so even a ten-digit number fits the
        // buffer with room to spare.
        std::snprintf(name, sizeof name, kCallbackFormats[i], m_instanceNumber);
        m_callbackNames[i] = name;
        m_callbacks[i] = std::make_unique<TGameFunctor>(handlers[i]);
        // The registry is handed a plain pointer while m_callbacks keeps the ownership. The name
        // is kept as well, because Wire writes it into widgets and the destructor looks it up
        // again.
        hxRegisterCallback::RegisterCallback(m_callbackNames[i], m_callbacks[i].get());
    }
}

// The names must leave the registry here, in the body: the functors in m_callbacks are freed right
// after it, and the map would be left pointing at them.
THiddenObjectGame::~THiddenObjectGame()
{
    for (int i = 0; i < kCallbackCount; ++i) {
        // Only our own registration is removed: a name someone else holds stays theirs.
        auto& map = hxRegisterCallback::GetCallbackMap();
        auto it = map.find(m_callbackNames[i]);
        // The name alone does not prove ownership; the entry must also point at this game's own
        // functor.
        if (it != map.end() && it->second == m_callbacks[i].get())
            hxRegisterCallback::UnregisterCallback(m_callbackNames[i]);
    }
}

// ---------------------------------------------------------------- bindings

void THiddenObjectGame::SetInventory(TInventoryInterface* inventory)
{
    // Null only clears the pointer kept here; nothing is called on the former inventory.
    m_inventory = inventory;
    if (inventory)
        inventory->SetListener(this);
}

void THiddenObjectGame::SetHintManager(THintInterface* manager)
{
    m_hintManager = manager;
    if (manager)
        manager->SetHintMaker(this);
}

// The argument first is one of the offsets above, so Wire(name, kPickable) writes the callback
// names 6, 7 and 8. Whatever the three properties held before is overwritten.
void THiddenObjectGame::Wire(const std::string& widgetName, int first)
{
    hxWidget* w = Find(widgetName);
    Set(w, "OnClickCallback", m_callbackNames[first]);
    Set(w, "OnMouseEnterCallback", m_callbackNames[first + 1]);
    Set(w, "OnMouseLeaveCallback", m_callbackNames[first + 2]);
}

// Empties the callback names only; whether the widget is visible does not change.
void THiddenObjectGame::Unwire(const std::string& widgetName)
{
    hxWidget* w = Find(widgetName);
    Set(w, "OnClickCallback", "");
    Set(w, "OnMouseEnterCallback", "");
    Set(w, "OnMouseLeaveCallback", "");
}

// ---------------------------------------------------------------- hidden objects

bool THiddenObjectGame::AddHiddenObject(const std::string& displayName, const std::string& widgetName, int sortOrder,
                                        const std::string& inventoryWidgetName, bool bAccesible, bool bVisible,
                                        bool bFound, bool bHasDependency)
{
    // Objects with the same display name share one entry, which is one row in the list. Three
    // calls with "Key" and three different widgets make a single entry with count 3. The sort
    // order of the first call stays; later ones are ignored.
    int i = FindHiddenObjectIndex(displayName);
    if (i < 0) {
        THiddenObject entry;
        entry.displayName = displayName;
        entry.sortOrder = sortOrder;
        m_hidden.push_back(entry);
        i = int(m_hidden.size()) - 1;
    }
    THiddenObject& e = m_hidden[size_t(i)];
    // A full entry refuses the object and leaves the lists as they were.
    if (e.count >= kMaxSubObjects)
        return false;
    SubObject s;
    s.widgetName = widgetName;
    s.inventoryWidgetName = inventoryWidgetName;
    s.bAccesible = bAccesible;
    s.bVisible = bVisible;
    s.bFound = bFound;
    s.bHasDependency = bHasDependency;
    e.sub.push_back(s);
    // The count repeats the size of sub and must be set again after each change to it;
    // FillObjectsList passes it on to the list.
    e.count = int(e.sub.size());
    return true;
}

// Drops whole entries, with all their sub-objects, until n are left. With 12 entries and n = 8 it
// draws four times, from 12, 11, 10 and then 9. A negative n counts as 0 and empties the list; an
// n above the size drops nothing.
void THiddenObjectGame::KeepRandomHiddenObjects(int n)
{
    while (int(m_hidden.size()) > std::max(n, 0)) {
        const size_t pick = size_t(platform::Rand()) % m_hidden.size();
        // The dropped widgets stay in the scene, so their click callback has to go before the
        // entry, the only record of their names, is erased.
        for (const SubObject& s : m_hidden[pick].sub)
            Set(Find(s.widgetName), "OnClickCallback", "");
        m_hidden.erase(m_hidden.begin() + long(pick));
    }
}

void THiddenObjectGame::FillObjectsList()
{
    // This is also what wires the hidden objects, since AddHiddenObject only records them.
    RefreshObjectWidgets();
    if (m_list)
        m_list->Reset();
    Set(Find("gamemenu_centraltext"), "Text", "", 1);
    // The dependency mark of a row comes from its first sub-object alone.
    if (m_list)
        for (const THiddenObject& e : m_hidden)
            m_list->AddItem(e.displayName, e.sortOrder, e.count, !e.sub.empty() && e.sub[0].bHasDependency);
    // Lets the end be announced again for the newly filled list.
    bGameEndCalled = false;
}

void THiddenObjectGame::MakeHiddenObjectAccessible(const std::string& widgetName)
{
    for (THiddenObject& e : m_hidden)
        for (SubObject& s : e.sub)
            if (s.widgetName == widgetName) {
                // No refresh is needed: accessibility is read only when the object is clicked and
                // has no effect on what is drawn.
                s.bAccesible = true;
                return;
            }
}

void THiddenObjectGame::ShowHiddenObject(const std::string& widgetName)
{
    for (THiddenObject& e : m_hidden)
        for (SubObject& s : e.sub)
            if (s.widgetName == widgetName) {
                s.bVisible = true;
                RefreshObjectWidgets();
                return;
            }
}

// Goes through all matches instead of stopping at the first one. The list knows rows by display
// name and not by widget, hence the lookup before the row's mark is cleared.
void THiddenObjectGame::ClearHiddenObjectDependency(const std::string& widgetName)
{
    for (THiddenObject& e : m_hidden)
        for (SubObject& s : e.sub)
            if (s.widgetName == widgetName)
                s.bHasDependency = false;
    if (m_list)
        m_list->SetItemHasDependency(FindDisplayNameOfWidget(widgetName), false);
    RefreshObjectWidgets();
    if (m_list)
        m_list->RefreshItems(this);
}

void THiddenObjectGame::HideHiddenObjectWidgets()
{
    // The names go to m_hides, which RefreshObjectWidgets applies after the objects' own flags, so
    // they stay hidden whatever bVisible says. The flags keep their values, and the widgets come
    // back through DetachObjectWidgets with showHidden.
    for (const THiddenObject& e : m_hidden)
        for (const SubObject& s : e.sub)
            m_hides.push_back(s.widgetName);
    RefreshObjectWidgets();
}

// Returns -1 for an unknown name; callers test for that before they index m_hidden.
int THiddenObjectGame::FindHiddenObjectIndex(const std::string& displayName) const
{
    for (size_t i = 0; i < m_hidden.size(); ++i)
        if (m_hidden[i].displayName == displayName)
            return int(i);
    return -1;
}

std::string THiddenObjectGame::FindDisplayNameOfWidget(const std::string& widgetName) const
{
    for (const THiddenObject& e : m_hidden)
        for (const SubObject& s : e.sub)
            if (s.widgetName == widgetName)
                return e.displayName;
    return std::string();
}

int THiddenObjectGame::CountFoundSubObjects(const std::string& displayName) const
{
    const int i = FindHiddenObjectIndex(displayName);
    if (i < 0)
        return 0;
    return int(std::count_if(m_hidden[size_t(i)].sub.begin(), m_hidden[size_t(i)].sub.end(),
                             [](const SubObject& s) { return s.bFound; }));
}

bool THiddenObjectGame::IsAnyHiddenObjectFlying() const
{
    for (const THiddenObject& e : m_hidden)
        for (const SubObject& s : e.sub)
            if (ResolveGame(s.flightAnimation))
                return true;
    return false;
}

// Marks one sub-object as found and passes it on in a fixed order: widgets, list row, the scene's
// handlers, and last the check for the end. The index counts within the entry, from 0; an unknown
// name or an index out of range is ignored.
void THiddenObjectGame::SetHiddenObjectFound(const std::string& displayName, int index)
{
    const int i = FindHiddenObjectIndex(displayName);
    if (i < 0 || index < 0 || index >= int(m_hidden[size_t(i)].sub.size()))
        return;
    m_hidden[size_t(i)].sub[size_t(index)].bFound = true;
    RefreshObjectWidgets();
    // The number is counted from the flags each time and not added up, so marking the same
    // sub-object twice does not raise it.
    if (m_list)
        m_list->SetItemFoundCount(displayName, CountFoundSubObjects(displayName));
    // Copies: the handlers below may empty the lists.
    const SubObject s = m_hidden[size_t(i)].sub[size_t(index)];
    OnHiddenObjectFound(s.widgetName);
    // Without an inventory widget the object is merely found: nothing is put in the inventory and
    // OnHiddenObjectCollected is not called.
    if (!s.inventoryWidgetName.empty()) {
        if (m_inventory)
            m_inventory->AddItem(displayName, s.inventoryWidgetName, 0, 1, 1);
        OnHiddenObjectCollected(Find(s.widgetName), s.inventoryWidgetName);
    }
    CheckAllHiddenObjectsFound();
}

void THiddenObjectGame::CheckAllHiddenObjectsFound()
{
    // An empty list does not count as completed, so clearing the objects cannot end the scene.
    if (bGameEndCalled || m_hidden.empty())
        return;
    for (const THiddenObject& e : m_hidden) {
        // Entries whose display name starts with '*' do not hold up the end. With "*Lamp" still
        // hidden and "Key" found, the scene is complete; if all names start with '*', the first
        // check already completes it.
        if (!e.displayName.empty() && e.displayName[0] == '*')
            continue;
        for (const SubObject& s : e.sub)
            if (!s.bFound)
                return;
    }
    // Set before the call so the handler's own refreshes cannot call it again.
    bGameEndCalled = true;
    OnAllHiddenObjectsFound();
}

// ---------------------------------------------------------------- other object kinds

void THiddenObjectGame::AddTargetObject(const std::string& widgetName, int cursorKind)
{
    // A widget is a target only once, and the cursor kind given first stays.
    for (const TTargetObject& t : m_targets)
        if (t.widgetName == widgetName)
            return;
    m_targets.push_back({cursorKind, widgetName});
    // A widget that does not exist yet is recorded but not wired. The cursor is refreshed at once
    // because the pointer may already rest on the widget, in which case no enter event need
    // follow.
    if (Find(widgetName)) {
        Wire(widgetName, kTarget);
        RefreshCursorKind();
    }
}

void THiddenObjectGame::RemoveTargetObject(const std::string& widgetName)
{
    for (auto it = m_targets.begin(); it != m_targets.end(); ++it)
        if (it->widgetName == widgetName) {
            // The entry goes before the cursor refresh, which would otherwise still find it under
            // the pointer. The name is used again after the erase, so callers must not pass a
            // reference into m_targets.
            m_targets.erase(it);
            Unwire(widgetName);
            RefreshCursorKind();
            return;
        }
}

// Records and wires the object but leaves its widget's visibility alone; bVisible and bHidden take
// effect with the next RefreshObjectWidgets. A second call for the same widget is ignored.
void THiddenObjectGame::AddPickableObject(const std::string& widgetName, const std::string& invWidgetName,
                                          const std::string& invName, const std::string& particleName, bool bVisible,
                                          bool bHidden)
{
    for (const TPickableObject& p : m_pickables)
        if (p.widgetName == widgetName)
            return;
    TPickableObject p;
    p.widgetName = widgetName;
    p.invWidgetName = invWidgetName;
    p.invName = invName;
    p.particleName = particleName;
    p.bVisible = bVisible;
    p.bHidden = bHidden;
    m_pickables.push_back(p);
    Wire(widgetName, kPickable);
    RefreshCursorKind();
}

namespace {
// Works on any list whose items have a widgetName. The result says whether an item was there, so
// callers skip the refresh for an unknown name.
template <class List, class Fn>
bool ForFirst(List& list, const std::string& name, Fn fn)
{
    for (auto& item : list)
        if (item.widgetName == name) {
            fn(item);
            return true;
        }
    return false;
}
} // namespace

void THiddenObjectGame::HidePickableObject(const std::string& name)
{
    if (ForFirst(m_pickables, name, [](TPickableObject& p) { p.bHidden = true; }))
        RefreshObjectWidgets();
}

void THiddenObjectGame::UnhidePickableObject(const std::string& name)
{
    if (ForFirst(m_pickables, name, [](TPickableObject& p) { p.bHidden = false; }))
        RefreshObjectWidgets();
}

void THiddenObjectGame::EnablePickableHint(const std::string& name)
{
    if (ForFirst(m_pickables, name, [](TPickableObject& p) { p.bHintEnabled = true; }))
        RefreshObjectWidgets();
}

void THiddenObjectGame::DisablePickableHint(const std::string& name)
{
    if (ForFirst(m_pickables, name, [](TPickableObject& p) { p.bHintEnabled = false; }))
        RefreshObjectWidgets();
}

void THiddenObjectGame::AddUsableObject(const std::string& widgetName, const std::string& onWidgetName, bool bVisible,
                                        int cursorKind, bool bHidden, bool bTargetHidden)
{
    // The widget the item is used on becomes a target, since its click has to arrive in
    // HandleTargetObjectClick, where the carried item is compared. Kind 2 matches the one
    // RefreshCursorKind gives to onWidgetName. This happens even if the usable object itself turns
    // out to be known already.
    AddTargetObject(onWidgetName, 2);
    for (const TUsableObject& u : m_usables)
        if (u.widgetName == widgetName)
            return;
    TUsableObject u;
    u.widgetName = widgetName;
    u.onWidgetName = onWidgetName;
    u.bVisible = bVisible;
    u.cursor_kind = cursorKind;
    u.bHidden = bHidden;
    u.bTargetHidden = bTargetHidden;
    m_usables.push_back(u);
    if (Find(widgetName)) {
        Wire(widgetName, kUsable);
        RefreshCursorKind();
    }
}

void THiddenObjectGame::HideUsableObject(const std::string& name)
{
    if (ForFirst(m_usables, name, [](TUsableObject& u) { u.bHidden = true; }))
        RefreshObjectWidgets();
}

void THiddenObjectGame::UnhideUsableObject(const std::string& name)
{
    if (ForFirst(m_usables, name, [](TUsableObject& u) { u.bHidden = false; }))
        RefreshObjectWidgets();
}

void THiddenObjectGame::RemoveAllUsableObjects()
{
    while (!m_usables.empty()) {
        // A copy, because its names are still needed while the lists change. The target registered
        // by AddUsableObject goes together with the object.
        const TUsableObject u = m_usables.front();
        RemoveTargetObject(u.onWidgetName);
        Unwire(u.widgetName);
        m_usables.erase(m_usables.begin());
    }
}

void THiddenObjectGame::AddTaskObject(const std::string& widgetName, const std::string& taskItemName, bool bVisible,
                                      bool bHidden)
{
    for (const TTaskObject& t : m_tasks)
        if (t.widgetName == widgetName)
            return;
    TTaskObject t;
    t.widgetName = widgetName;
    t.taskItemName = taskItemName;
    t.bVisible = bVisible;
    t.bHidden = bHidden;
    m_tasks.push_back(t);
    Wire(widgetName, kTask);
    RefreshCursorKind();
}

void THiddenObjectGame::HideTaskObject(const std::string& widgetName)
{
    if (ForFirst(m_tasks, widgetName, [](TTaskObject& t) { t.bHidden = true; }))
        RefreshObjectWidgets();
}

void THiddenObjectGame::AddStencilObject(const std::string& inventoryWidgetName, const std::string& widgetName)
{
    m_stencils.push_back({inventoryWidgetName, widgetName});
    // Starts hidden; Update shows it for as long as the item with this inventory widget is
    // carried.
    Set(Find(widgetName), "Visible", "0");
}

// Must run while the lists are still filled, as they hold the only names to go by. Hidden objects
// lose just their click callback, while targets lose all three.
void THiddenObjectGame::DetachObjectWidgets(bool clearTargets, bool showHidden)
{
    for (const THiddenObject& e : m_hidden)
        for (const SubObject& s : e.sub)
            Set(Find(s.widgetName), "OnClickCallback", "");
    if (clearTargets)
        for (const TTargetObject& t : m_targets)
            Unwire(t.widgetName);
    if (showHidden)
        for (const std::string& h : m_hides)
            Set(Find(h), "Visible", "1");
}

// Empties the hidden objects and, as asked, targets, hides and stencils; pickable, usable and task
// objects stay. Without detachFirst the widgets keep their callback names, and those in m_hides
// stay hidden even when that list is cleared.
void THiddenObjectGame::ClearObjects(bool clearTargets, bool clearHides, bool clearStencils, bool detachFirst)
{
    if (hxWidget* screen = Find("Screen"))
        screen->SetPropertyFloatByName("Scale", 1.0f, 0);
    if (detachFirst)
        DetachObjectWidgets(clearTargets, clearHides);
    // The handles of flights and trails live in the entries, so they are released before the
    // entries go.
    for (THiddenObject& e : m_hidden)
        for (SubObject& s : e.sub)
            ReleaseFlight(s.flightAnimation, s.trailAnimation, s.trailPreset);
    m_hidden.clear();
    if (clearTargets)
        m_targets.clear();
    if (clearHides)
        m_hides.clear();
    if (clearStencils)
        m_stencils.clear();
    if (m_list) {
        m_list->Reset();
        m_list->SetBigItemMode(false);
        m_list->SetNamesOnly(false);
    }
    bGameEndCalled = false;
}

// ---------------------------------------------------------------- pointer and clicks

bool THiddenObjectGame::ClickBlocked() const
{
    // Without a cursor there is no penalty, and so nothing is blocked.
    return m_cursor && m_cursor->IsMissClickPenaltyActive();
}

hxWidget* THiddenObjectGame::Carried() const
{
    return m_cursor ? m_cursor->GetAttachment() : nullptr;
}

void THiddenObjectGame::OnHiddenObjectMouseEnter(hxCallbackArgs* args)
{
    const std::string name = NameOf(SenderGame(args));
    bool hand = false;
    for (const THiddenObject& e : m_hidden)
        for (const SubObject& s : e.sub)
            if (s.widgetName == name && s.bHandCursor)
                hand = true;
    // Kind 14 is only for sub-objects marked bHandCursor; the others keep kind 1, so that hovering
    // does not give them away.
    if (m_cursor)
        m_cursor->SetKind(hand ? 14 : 1);
}

void THiddenObjectGame::OnHiddenObjectMouseLeave(hxCallbackArgs*)
{
    if (m_cursor)
        m_cursor->SetKind(1);
}

void THiddenObjectGame::OnTargetObjectMouseEnter(hxCallbackArgs* args)
{
    // While an item is carried the cursor keeps its look, here and in the enter handlers below.
    if (Carried() || !m_cursor)
        return;
    const std::string name = NameOf(SenderGame(args));
    for (const TTargetObject& t : m_targets)
        if (t.widgetName == name) {
            m_cursor->SetKind(t.cursorKind);
            return;
        }
}

void THiddenObjectGame::OnTargetObjectMouseLeave(hxCallbackArgs*)
{
    if (m_cursor)
        m_cursor->SetKind(1);
}

void THiddenObjectGame::OnPickableObjectMouseEnter(hxCallbackArgs* args)
{
    const std::string name = NameOf(SenderGame(args));
    if (!Carried() && m_cursor && std::any_of(m_pickables.begin(), m_pickables.end(),
                                              [&](const TPickableObject& p) { return p.widgetName == name; }))
        m_cursor->SetKind(14);
}

void THiddenObjectGame::OnPickableObjectMouseLeave(hxCallbackArgs* args) { THiddenObjectGame::OnTargetObjectMouseLeave(args); }

void THiddenObjectGame::OnTaskObjectMouseEnter(hxCallbackArgs* args)
{
    const std::string name = NameOf(SenderGame(args));
    if (!Carried() && m_cursor &&
        std::any_of(m_tasks.begin(), m_tasks.end(), [&](const TTaskObject& t) { return t.widgetName == name; }))
        m_cursor->SetKind(14);
}

void THiddenObjectGame::OnUsableObjectMouseEnter(hxCallbackArgs* args)
{
    const std::string name = NameOf(SenderGame(args));
    if (!Carried() && m_cursor &&
        std::any_of(m_usables.begin(), m_usables.end(), [&](const TUsableObject& u) { return u.widgetName == name; }))
        m_cursor->SetKind(14);
}

// Order matters: a click on an object that is found or in flight is recognised before the block is
// tested, so it lifts a running penalty and does nothing else. For the rest, a penalty or a
// carried item stops the click.
void THiddenObjectGame::OnHiddenObjectClick(hxCallbackArgs* args)
{
    hxWidget* w = SenderGame(args);
    if (!w)
        return;
    const std::string name = w->GetName();
    for (const THiddenObject& e : m_hidden)
        for (const SubObject& s : e.sub)
            if (s.widgetName == name && (s.bFound || ResolveGame(s.flightAnimation))) {
                ResetMissClicks();
                return;
            }
    if (ClickBlocked() || Carried())
        return;
    ResetMissClicks();
    HandleHiddenObjectClick(name);
}

void THiddenObjectGame::HandleHiddenObjectClick(const std::string& name)
{
    // Called before the widget is looked up, so a scene hears of the click even if the widget is
    // gone.
    OnHiddenObjectClickStart(name);
    hxWidget* w = Find(name);
    if (!w)
        return;
    for (size_t i = 0; i < m_hidden.size(); ++i)
        for (size_t j = 0; j < m_hidden[i].sub.size(); ++j) {
            SubObject& s = m_hidden[i].sub[j];
            if (s.widgetName != name)
                continue;
            // A locked object goes to its own handler and is not collected.
            if (!s.bAccesible) {
                OnLockedHiddenObjectClick(w);
                return;
            }
            // The effect is placed at the widget's centre: left 100 and width 51 give x = 125.
            if (m_hintManager)
                m_hintManager->PlayFoundEffectAt(int(w->GetLeft() + float(w->GetWidth() / 2)),
                                                 int(w->GetTop() + float(w->GetHeight() / 2)), 0);
            Stop("SE_CLICK_FAIL");
            StopAndPlay("SE_CLICK_HO");
            // Blocks a second collection: another call for this name now ends in
            // OnLockedHiddenObjectClick and starts no second flight. The shadow goes at once, and
            // RefreshObjectWidgets keeps it away while the flight lasts. The object is not marked
            // found at this point.
            s.bAccesible = false;
            if (hxWidget* twin = FindTwin(name))
                twin->SetPropertyIntByName("Visible", 0, 0);
            FlyOutHiddenObject(int(i), int(j));
            return;
        }
}

void THiddenObjectGame::HandlePickableObjectClick(hxCallbackArgs* args)
{
    if (ClickBlocked() || !SenderGame(args))
        return;
    PickObject(SenderGame(args)->GetName());
}

void THiddenObjectGame::PickObject(const std::string& name)
{
    StopAndPlay("SE_CLICK_PICKABLE");
    for (TPickableObject& p : m_pickables)
        if (p.widgetName == name) {
            if (hxWidget* w = Find(name)) {
                // The list and p are not touched after this call except through the refresh, so an
                // override may change m_pickables. The refresh then applies whatever flags the
                // handler left.
                OnPickableObjectPicked(w, p);
                RefreshObjectWidgets();
                return;
            }
        }
}

// An override has to clear bVisible itself if the object is to disappear; the refresh in
// PickObject goes by that flag.
void THiddenObjectGame::OnPickableObjectPicked(hxWidget* widget, TPickableObject& object)
{
    if (m_inventory) {
        m_inventory->AddItem(object.invName, object.invWidgetName, 0, 1, 1);
        // Looked up only after AddItem; if there is no such widget, the item is added without a
        // flight.
        if (hxWidget* item = Find(object.invWidgetName))
            m_inventory->FlyItemIn(widget, item);
    }
    object.bVisible = false;
}

void THiddenObjectGame::HandleUsableObjectClick(hxCallbackArgs* args)
{
    hxWidget* w = SenderGame(args);
    if (ClickBlocked() || !w)
        return;
    StopAndPlay("SE_CLICK_USABLE");
    // Emptying the list is enough here, since no penalty can be running once ClickBlocked has let
    // the click through.
    m_missClicks.clear();
    const std::string name = w->GetName();
    if (std::any_of(m_usables.begin(), m_usables.end(), [&](const TUsableObject& u) { return u.widgetName == name; }))
        OnUsableObjectClick(w);
}

void THiddenObjectGame::OnUsableObjectClick(hxWidget* widget)
{
    // Only one item is carried at a time, so a click on a second usable object is ignored until
    // the first is put down.
    if (Carried() || !m_cursor)
        return;
    Play("SE_CLICK_MENU");
    m_cursor->AttachWidget(widget, 2, false);
}

// Both the clicked target and the carried item must match one usable object. With "key" meant for
// "door", a click on the door while carrying the key uses it; with "rope" or empty hands the click
// goes to OnTargetObjectClick.
void THiddenObjectGame::HandleTargetObjectClick(hxCallbackArgs* args)
{
    if (ClickBlocked())
        return;
    StopAndPlay("SE_CLICK_TARGET");
    hxWidget* w = SenderGame(args);
    const std::string name = NameOf(w);
    const std::string carried = NameOf(Carried());
    for (size_t i = 0; i < m_usables.size(); ++i)
        if (m_usables[i].onWidgetName == name && Carried() && carried == m_usables[i].widgetName) {
            // The loop ends right after this call, so a handler may change the list of usable
            // objects.
            OnUsableObjectUsed(m_usables[i]);
            return;
        }
    OnTargetObjectClick(w);
}

// The object stays in m_usables with bVisible off; its target stops reacting to clicks. The cursor
// lets go of the item before the refresh, which then hides both the item and the widget it was
// used on.
void THiddenObjectGame::OnUsableObjectUsed(TUsableObject& object)
{
    object.bVisible = false;
    const std::string target = object.onWidgetName; // RemoveTargetObject leaves the usable list alone
    RemoveTargetObject(target);
    if (m_cursor) {
        m_cursor->AttachWidget(nullptr, 0, true);
        m_cursor->CancelDropCheck();
    }
    RefreshObjectWidgets();
}

void THiddenObjectGame::HandleTaskObjectClick(hxCallbackArgs* args)
{
    hxWidget* w = SenderGame(args);
    if (ClickBlocked() || !w)
        return;
    StopAndPlay("SE_CLICK_PICKABLE");
    const std::string name = w->GetName();
    for (size_t i = 0; i < m_tasks.size(); ++i)
        if (m_tasks[i].widgetName == name)
            OnTaskObjectFound(w, m_tasks[i]);
}

void THiddenObjectGame::OnTaskObjectFound(hxWidget* widget, TTaskObject& object)
{
    FlyOutTaskObject(widget, object);
    // Only the flag changes here; the widget follows at a later refresh, which waits while the
    // trail is running.
    object.bVisible = false;
    if (GameApp* app = GetGameApp())
        app->AddJournalTask(object.taskItemName);
}

void THiddenObjectGame::OnInventoryItemClick(hxWidget* item)
{
    // An item still flying cannot be taken.
    if (!item || (m_inventory && m_inventory->IsWidgetFlying(item)))
        return;
    StopAndPlay("SE_CLICK_INVENTORY");
    // Combining has precedence: if it succeeds the click is used up, and otherwise the clicked
    // item goes to the cursor.
    if (hxWidget* carried = Carried(); carried && CombineInventoryItems(item, carried))
        return;
    if (m_cursor)
        m_cursor->AttachWidget(item, 1, true);
}

// Returns true only if a penalty was already running when the click came. The click that starts
// the penalty still returns false.
bool THiddenObjectGame::RegisterMissClick(int x, int y)
{
    THiddenObjectsListInterface* text = GetHiddenObjectsList();
    THiddenObjectsListInterface* pic = GetHiddenObjectsListPic();
    // Misses count only while at least one of the two lists has something left to find.
    if ((!text || text->IsEmpty()) && (!pic || pic->IsEmpty()))
        return false;
    if (!m_cursor || m_cursor->GetKind() != 1)
        return false;
    GameApp* app = GetGameApp();
    if (app && app->widgetManager) {
        if (Fw::Widget* w = app->widgetManager->GetWidgetAt(x, y, nullptr, nullptr)) {
            const std::string name = w->GetName();
            // Clicks on the game menu or on a widget from a trailer layout are no misses. The
            // layout name is lowered first, so its spelling in capitals does not matter.
            if (name.find("GAMEMENU_") != std::string::npos)
                return false;
            if (hxManager* m = hxManager::Get()) {
                if (StringToLower(m->FindLayoutOfWidget(name)).find("screen\\trailer") != std::string::npos)
                    return false;
            }
        }
    }
    const float now = float(GetClockTime());
    m_missClicks.push_back(now);
    if (ClickBlocked())
        return true;
    // Keeps the clicks of the last 2.0 on the clock: at 10.0 one from 7.9 is dropped, while one
    // from 8.0 stays.
    m_missClicks.erase(std::remove_if(m_missClicks.begin(), m_missClicks.end(),
                                      [now](float t) { return now > t + 2.0f; }),
                       m_missClicks.end());
    // The sixth miss within that window starts the penalty: clicks at 0.0, 0.3, 0.6, 0.9, 1.2 and
    // 1.5 do. On difficulty 1 there is none.
    if (m_missClicks.size() > 5 && Difficulty() != 1)
        m_cursor->StartMissClickPenalty();
    return false;
}

void THiddenObjectGame::ResetMissClicks()
{
    m_missClicks.clear();
    if (m_cursor)
        m_cursor->ClearMissClickPenalty();
}

// Derives the widgets' visibility from the flags and can be called at any time. The order counts:
// m_hides comes after the hidden objects and so overrules them.
void THiddenObjectGame::RefreshObjectWidgets()
{
    auto vis = [](bool on) { return std::string(on ? "1" : "0"); };
    for (const THiddenObject& e : m_hidden)
        for (const SubObject& s : e.sub) {
            // Wired anew at each refresh, so a click callback emptied on an object that is still
            // in the list comes back here.
            Wire(s.widgetName, kHidden);
            const bool shown = !s.bFound && s.bVisible;
            Set(Find(s.widgetName), "Visible", vis(shown));
            // During a flight the object itself is still shown, but its shadow is not.
            Set(FindTwin(s.widgetName), "Visible", vis(shown && !ResolveGame(s.flightAnimation)));
        }
    for (const std::string& h : m_hides) {
        Set(Find(h), "Visible", "0");
        Set(FindTwin(h), "Visible", "0");
    }
    const int difficulty = Difficulty();
    for (const TPickableObject& p : m_pickables) {
        const bool shown = p.bVisible && !p.bHidden;
        if (hxWidget* w = Find(p.widgetName)) {
            Set(w, "Visible", vis(shown));
            // The shadow is hidden along with the object but not shown again here.
            if (!shown)
                Set(FindTwin(p.widgetName), "Visible", "0");
        }
        // The particle marks a pickable object on difficulty 1 only, and only while the object is
        // shown.
        Set(Find(p.particleName), "Visible", vis(shown && difficulty == 1));
    }
    for (const TTaskObject& t : m_tasks) {
        // This leaves the whole method, so the usable objects further down are not updated either
        // while a trail runs.
        if (ResolveGame(t.trailAnimation))
            return; // the trail's end completes this refresh
        // Task widgets are only ever hidden here; bVisible being on does not show them.
        if (!t.bVisible || t.bHidden)
            Set(Find(t.widgetName), "Visible", "0");
    }
    for (const TUsableObject& u : m_usables) {
        const bool shown = u.bVisible && !u.bHidden;
        if (hxWidget* w = Find(u.widgetName)) {
            Set(w, "Visible", vis(shown));
            Set(FindTwin(u.widgetName), "Visible", vis(shown));
        }
        // The widget an item is used on appears and disappears with the item. If two items share
        // one, the later in the list decides.
        Set(Find(u.onWidgetName), "Visible", vis(shown && !u.bTargetHidden));
    }
}

// Works out the cursor from what lies under the last known pointer position, for changes to the
// lists made while the mouse rests. Targets come first, then pickable, then usable objects; over
// anything else, task and hidden objects included, the kind is 1.
void THiddenObjectGame::RefreshCursorKind()
{
    if (!m_cursor)
        return;
    Fw::Widget* under = nullptr;
    GameApp* app = GetGameApp();
    if (app && app->widgetManager)
        under = app->GetHoverWidgetAt(app->widgetManager->lastMouseX, app->widgetManager->lastMouseY, nullptr,
                                      nullptr);
    auto is = [under](const std::string& name) {
        hxWidget* w = Find(name);
        // Compares the framework widgets themselves and not their names. The test of under keeps a
        // widget without a framework counterpart from matching when nothing is under the pointer.
        return under && w && w->GetFwWidget() == under;
    };
    int kind = 1;
    bool done = false;
    for (const TTargetObject& t : m_targets)
        if (is(t.widgetName)) {
            kind = t.cursorKind;
            done = true;
            break;
        }
    if (!done)
        for (const TPickableObject& p : m_pickables)
            if (is(p.widgetName)) {
                kind = 14;
                done = true;
                break;
            }
    if (!done)
        for (const TUsableObject& u : m_usables) {
            if (is(u.widgetName)) {
                kind = 14;
                break;
            }
            // AddUsableObject makes this widget a target too, so the first loop normally settles
            // it; this branch counts once the target has been removed.
            if (is(u.onWidgetName)) {
                kind = 2;
                break;
            }
        }
    m_cursor->SetKind(kind);
}

// Compares what the cursor carries with the lists on each call instead of waiting for an event, so
// it has to be called regularly for stencils and shadows to follow the carried item.
void THiddenObjectGame::Update()
{
    if (m_hintManager)
        m_hintManager->Update();
    hxWidget* carried = Carried();
    const std::string carriedName = NameOf(carried);
    for (const TStencilObject& s : m_stencils)
        Set(Find(s.widgetName), "Visible", carried && carriedName == s.inventoryWidgetName ? "1" : "0");
    for (const TUsableObject& u : m_usables) {
        hxWidget* w = Find(u.widgetName);
        if (w && w == carried) {
            if (hxWidget* twin = FindTwin(u.widgetName)) {
                // Remembered so that the shadow can be brought back once the item is put down.
                m_carriedUsable = u.widgetName;
                Set(twin, "Visible", "0");
            }
        }
    }
    // Waits until nothing is carried and no item is flying back, so the shadow does not appear
    // before its object has landed. Clearing the name afterwards limits this to one refresh per
    // carried item; an item used up meanwhile has bVisible off and its shadow stays hidden.
    if (!m_carriedUsable.empty() && !carried && !(m_cursor && m_cursor->HasFlyBacks())) {
        RefreshObjectWidgets();
        m_carriedUsable.clear();
    }
}
