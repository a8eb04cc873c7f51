/*
 * Keeps the widgets by name, the layout sets they belong to, the scroll offsets of the layers and
 * the list of windows that hold the game. A message passes through SendMessage to the manager
 * itself, the editor callback, the animation bus and then the widgets, until one of the last three
 * returns non-zero. Changes to the name map raise widgetGeneration, which makes the cached
 * "Screen" pointer stale. Walks that call into widgets register their iterator, so that a deletion
 * on the way can move it on. A window stops holding the game when a refresh finds its layout set
 * empty or gone.
 */
#include "studio/hxManager.h"

#include "app/AppBase.h"
#include "base/Utils.h"
#include "app/Widget.h"
#include "app/WidgetManager.h"
#include "studio/hxScreen.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <utility>

using Fw::WarnOut;
using Fw::FormatString;

hxManager* hxManager::s_instance = nullptr;

namespace {

const Fw::Rect kDefaultLayerRect(-168, 0, 1360, 768);

std::map<std::string, hxCreator>& ClassRegistry()
{
    // A local static is built on first use, so classes can register from static initialisers in
    // other source files whatever their order.
    static std::map<std::string, hxCreator> registry;
    return registry;
}

// Notices the system sends to the editor, and the game's frame tick; no widget class
// answers them, so the walk over the widgets is skipped (a widget created per layout element
// would otherwise make loading quadratic, and every frame would walk every widget).
bool NoWidgetAnswers(int code)
{
    switch (code) {
    case kMsgFrame:
    case kMsgClassName:
    case kMsgMousePress:
    case kMsgMouseRelease:
    case kMsgMouseDrag:
    case kMsgSelected:
    case kMsgDeselected:
    case kMsgPropertyReport:
    case kMsgPropertyChanged:
    case kMsgWidgetReport:
    case kMsgWidgetCreated:
    case kMsgWidgetDeleted:
    case kMsgRenamed:
    case kMsgAnimationChanged:
    case kMsgRanges:
    case kMsgKeyReport:
        return true;
    default:
        return false;
    }
}

// Keeps a walk position known to the manager while a walk over the name map runs.
class WalkGuard {
public:
    WalkGuard(std::vector<hxManager::NameMap::iterator*>& walks, hxManager::NameMap::iterator* it)
        : m_walks(walks), m_it(it)
    {
        // The address of the caller's iterator is stored, not a copy, so that EraseFromMap can
        // move the caller's own position. The iterator must therefore be declared before the guard
        // and outlive it.
        m_walks.push_back(it);
    }
    // Removes its own entry by address, which keeps nested walks independent of each other.
    ~WalkGuard() { m_walks.erase(std::find(m_walks.begin(), m_walks.end(), m_it)); }

private:
    std::vector<hxManager::NameMap::iterator*>& m_walks;
    hxManager::NameMap::iterator* m_it;
};

} // namespace

void hxRegisterClass(const char* className, hxCreator creator)
{
    // The first registration of a name wins; emplace ignores a later one.
    if (className)
        ClassRegistry().emplace(className, creator);
}

const std::map<std::string, hxCreator>& hxGetClassRegistry()
{
    return ClassRegistry();
}

hxCreator hxManager::FindClass(const std::string& className)
{
    auto it = ClassRegistry().find(className);
    return it == ClassRegistry().end() ? nullptr : it->second;
}

hxManager::hxManager(Fw::AppBase* app, bool editorMode) : m_app(app), m_editorMode(editorMode)
{
    // Generations of successive managers never meet.
    static uint64_t managers = 0;
    // The first manager counts from 1 << 32, the second from 2 << 32, so a generation remembered
    // under one does not match by chance under the next.
    widgetGeneration = ++managers << 32;
    ResetAllLayerRects();
}

// The holds go first, because each is known to the widget manager by the address of its list node,
// and the nodes must still exist when the modal layers are popped.
hxManager::~hxManager()
{
    // Everything goes, "Screen" widgets included.
    while (!m_holding.empty())
        ReleaseHold(m_holding.begin());
    // The name passed is the map's own key and dies with the entry; DeleteWidget reads it for the
    // look-up and then works on the iterator.
    while (!m_widgets.empty())
        DeleteWidget(m_widgets.begin()->first);
    m_layouts.clear();
    if (s_instance == this)
        s_instance = nullptr;
}

// ---- bus ----

hxWidget* hxManager::DeliverNamed(const char* name) const
{
    auto it = m_widgets.find(name);
    return it == m_widgets.end() ? nullptr : it->second;
}

int hxManager::SendMessage(const hxMessage* message, int flags, const char* name)
{
    if (!message)
        return 0;
    // The manager acts before the editor callback sees the message, so the editor finds the result
    // already in place, such as a finished rename.
    HandleMessage(message);
    if (editorCallback) {
        if (int r = editorCallback(message, flags, name))
            return r;
    }
    if (int r = hxDetail::AnimationBus(message))
        return r;
    if (NoWidgetAnswers(hxMessageCodeOf(message)))
        return 0;
    // Exactly "the named widget": one look-up instead of comparing every name.
    if (flags == kBusNamed) {
        if (!name)
            return 0;
        hxWidget* w = DeliverNamed(name);
        return w ? w->HandleMessage(message, flags, name) : 0;
    }
    NameMap::iterator it = m_widgets.begin();
    // Stepping ahead protects against a widget that deletes itself. The guard covers one that
    // deletes the next widget, where the iterator already stands.
    WalkGuard guard(m_walks, &it);
    while (it != m_widgets.end()) {
        hxWidget* w = it->second;
        const bool named = (flags & kBusNamed) && name && it->first == name;
        ++it; // before delivering: the widget may delete itself
        bool deliver = false;
        // Flags of -1 have this bit set like the others, so the manager's own notices address
        // every widget unless NoWidgetAnswers stopped them before.
        if (flags & kBusAll)
            deliver = true;
        else if ((flags & kBusSelected) && w->IsEditorSelected())
            deliver = true;
        else if (named)
            deliver = true;
        if (deliver) {
            if (int r = w->HandleMessage(message, flags, name))
                return r;
        }
    }
    return 0;
}

int hxManager::HandleMessage(const hxMessage* message)
{
    hxMessageReader r(message);
    switch (r.Code()) {
    case kMsgCreateWidget: {
        const char* className = r.Text();
        const char* name = r.Text();
        if (className && name)
            CreateWidget(className, name, nullptr, "");
        break;
    }
    case kMsgListClasses:
        // These sends are nested in the handling of the request, so the editor callback gets the
        // class names before the request itself. A class name has no case in this switch, which
        // ends the recursion.
        for (auto& [className, creator] : ClassRegistry())
            SendMessage(hxMessageWriter(kMsgClassName).PutText(className.c_str()).Get(), -1, nullptr);
        break;
    case kMsgSaveLayout:
        SaveLayout(std::string(r.Array(), strnlen(r.Array(), kMsgTextArray)));
        break;
    case kMsgLoadLayout: {
        const char* file = r.Array();
        LoadLayout(std::string(file, strnlen(file, kMsgTextArray)), true);
        break;
    }
    case kMsgRename: {
        // The old name comes first in the message. Lengths are capped at kMsgTextArray because a
        // name that fills its array has no terminator.
        const char* oldName = r.Array();
        const char* newName = r.Array();
        RenameWidget(std::string(oldName, strnlen(oldName, kMsgTextArray)),
                     std::string(newName, strnlen(newName, kMsgTextArray)));
        break;
    }
    case kMsgClearWidgets:
        ClearWidgets();
        break;
    case kMsgScrollLayers:
        // The message carries a share of the scroll range: 0.5 with a range of 640 becomes
        // position 320. ScrollLayers clamps values outside the range.
        ScrollLayers(r.Get<float>() * float(GetScrollRange()));
        break;
    default:
        break;
    }
    return 0;
}

// ---- widgets ----

hxWidget* hxManager::CreateWidget(const char* className, const char* name, hxWidget* parent, const char* layoutPath)
{
    if (!className || !name)
        return nullptr;
    auto cls = ClassRegistry().find(className);
    if (cls == ClassRegistry().end() || !cls->second) {
        WarnOut("CreateWidget: unknown class \"%s\" for \"%s\"\n", className, name);
        return nullptr;
    }
    // A taken name is not replaced. The existing widget is returned if its class matches,
    // otherwise null, so a non-null result does not prove that a new widget was made.
    if (auto existing = m_widgets.find(name); existing != m_widgets.end()) {
        WarnOut("CreateWidget: the name \"%s\" is taken\n", name);
        return std::strcmp(existing->second->GetClassName(), cls->first.c_str()) == 0 ? existing->second : nullptr;
    }
    // Without a parent the widget goes under "Screen". The "Screen" widget itself finds none when
    // it is created first, and is then added to the widget manager directly.
    if (!parent)
        parent = FindWidgetIfAny("Screen");
    hxCreateInfo info;
    info.name = name;
    info.parent = parent;
    // Points at the registry's key, which outlives this call because nothing here removes a
    // registered class.
    info.className = cls->first.c_str();
    info.layoutPath = layoutPath ? layoutPath : "";
    hxWidget* w = cls->second(info);
    if (!w)
        return nullptr;
    Fw::Widget* fw = w->GetFwWidget();
    if (parent)
        parent->GetFwWidget()->AddChild(fw);
    else if (m_app && m_app->widgetManager)
        m_app->widgetManager->AddChild(fw);
    auto inserted = m_widgets.emplace(info.name, w).first;
    // The widget refers to the key inside the map node. Nodes of a std::map do not move, so the
    // pointer holds until EraseFromMap clears it.
    w->SetNameKey(&inserted->first);
    ++widgetGeneration;
    // Sent last, when the widget is in the tree and can be found by name.
    SendMessage(hxMessageWriter(kMsgWidgetCreated)
                    .PutText(info.name.c_str())
                    .Put(info.parent)
                    .PutText(info.className)
                    .PutText(info.layoutPath.c_str())
                    .Get(),
                -1, nullptr);
    return w;
}

// Reports a miss to the probe. Use FindWidgetIfAny where a missing widget is a normal case.
hxWidget* hxManager::FindWidget(const std::string& name) const
{
    hxWidget* w = FindWidgetIfAny(name);
    if (!w && lookupMissProbe)
        lookupMissProbe(name);
    return w;
}

hxWidget* hxManager::FindWidgetIfAny(const std::string& name) const
{
    auto it = m_widgets.find(name);
    return it == m_widgets.end() ? nullptr : it->second;
}

hxWidget* hxManager::ScreenWidget() const
{
    // A null result is cached too, so a map without a "Screen" is not searched again until it
    // changes.
    if (m_screenGeneration != widgetGeneration) {
        m_screenWidget = FindWidgetIfAny("Screen");
        m_screenGeneration = widgetGeneration;
    }
    return m_screenWidget;
}

void hxManager::EraseFromMap(NameMap::iterator it)
{
    // Erasing invalidates iterators to this entry alone, so walks standing on it step on first and
    // the others stay as they are.
    for (NameMap::iterator* walk : m_walks)
        if (*walk == it)
            ++*walk;
    // Must come before the erase, since the name the widget refers to lies in the node.
    it->second->SetNameKey(nullptr);
    m_widgets.erase(it);
    ++widgetGeneration;
}

void hxManager::DeleteWidget(const std::string& name)
{
    auto it = m_widgets.find(name);
    if (it != m_widgets.end())
        DeleteEntry(it, true);
}

// Unhooks the widget from the tree, its children's parent pointers, the layout sets and the name
// map before the object goes. ClearWidgets passes false for fixParents and mends the parents in
// one pass afterwards.
void hxManager::DeleteEntry(NameMap::iterator it, bool fixParents)
{
    hxWidget* w = it->second;
    Fw::Widget* fw = w->GetFwWidget();
    hxDetail::DetachFromTree(fw);
    if (fixParents)
        for (auto& [key, other] : m_widgets)
            if (other->GetParent() == w)
                other->SetParentWidget(nullptr);
    for (auto& [key, set] : m_layouts)
        set.erase(w);
    EraseFromMap(it);
    // The widget may be the base of a modal layer. It has left its layout set by now, so the
    // refresh cannot choose it again, and it runs before the object is freed.
    if (fw && std::any_of(m_holding.begin(), m_holding.end(), [fw](const HeldWindow& h) { return h.base == fw; }))
        RefreshHoldingWindow();
    // Without an app the object is freed at once, so neither w nor fw may be used below this
    // point.
    if (m_app)
        m_app->DeferWidgetDelete(fw);
    else
        delete fw;
    SendMessage(hxMessageWriter(kMsgWidgetDeleted).Get(), -1, nullptr);
}

// Does nothing if the old name is unknown, the names are equal or the new one is taken. Layout
// sets hold pointers, not names, so membership survives the rename.
void hxManager::RenameWidget(const std::string& oldName, const std::string& newName)
{
    auto it = m_widgets.find(oldName);
    if (it == m_widgets.end() || oldName == newName || m_widgets.count(newName))
        return;
    hxWidget* w = it->second;
    // A key cannot be changed inside a std::map, so the entry is taken out and put in again, and
    // the widget gets the address of its new key.
    EraseFromMap(it);
    auto inserted = m_widgets.emplace(newName, w).first;
    w->SetNameKey(&inserted->first);
    ++widgetGeneration;
    SendMessage(hxMessageWriter(kMsgRenamed).Get(), -1, nullptr);
}

void hxManager::ClearWidgets()
{
    ScrollLayers(0.0f);
    NameMap::iterator it = m_widgets.begin();
    {
        WalkGuard guard(m_walks, &it);
        // Holds addresses for comparison with the survivors' parents; the objects behind them may
        // already be gone and must not be read.
        std::set<hxWidget*> deleted;
        while (it != m_widgets.end()) {
            // Steps on before the deletion, and the guard moves the position again if a notice
            // sent on the way deletes the next widget.
            NameMap::iterator current = it++;
            hxWidget* w = current->second;
            if (std::strcmp(w->GetClassName(), "Screen") != 0) {
                deleted.insert(w);
                DeleteEntry(current, false);
            }
        }
        // One pass for the survivors instead of one per deleted widget.
        for (auto& [key, w] : m_widgets)
            if (deleted.count(w->GetParent()))
                w->SetParentWidget(nullptr);
    }
    ResetAllLayerRects();
    if (!m_editorMode && clearWidgetsHook)
        clearWidgetsHook();
    m_layouts.clear();
    // With the layout sets gone no window can hold the game, so this releases the remaining holds.
    RefreshHoldingWindow();
}

// ---- layout sets ----

void hxManager::CloseLayout(const std::string& key)
{
    auto it = m_layouts.find(key);
    if (it == m_layouts.end())
        return;
    // Deleting removes each widget from the sets, so work on a copy.
    const hxWidgetSet widgets = it->second;
    for (hxWidget* w : widgets) {
        // A widget in the map is found by its current name.
        auto found = m_widgets.find(w->GetNameRef());
        // The name may belong to another widget by now, so the pointer is compared as well.
        if (found != m_widgets.end() && found->second == w)
            DeleteWidget(found->first);
    }
    // The key may be the map's own (a caller walking the layouts): asked before it goes.
    const bool held = HoldsGame(key);
    m_layouts.erase(it);
    // The set no longer exists, so the refresh drops the hold that belonged to it.
    if (held)
        RefreshHoldingWindow();
}

hxWidgetSet* hxManager::GetLayout(const std::string& key)
{
    auto it = m_layouts.find(key);
    return it == m_layouts.end() ? nullptr : &it->second;
}

// A widget taken out of the sets stays alive when its former layout is closed.
void hxManager::DetachWidgetFromLayouts(const std::string& name)
{
    hxWidget* w = FindWidgetIfAny(name);
    if (!w)
        return;
    for (auto& [key, set] : m_layouts)
        set.erase(w);
}

std::string hxManager::FindLayoutOfWidget(const std::string& name) const
{
    for (auto& [key, set] : m_layouts)
        for (hxWidget* w : set)
            if (w->GetNameRef() == name)
                return key;
    return std::string();
}

void SetLayoutProperty(hxWidgetSet* set, const char* property, const std::string& text)
{
    if (!set)
        return;
    for (hxWidget* w : *set)
        w->SetPropertyTextByName(property, text, 0);
}

void hxIgnoreMouseClicks(hxWidget* w)
{
    if (!w)
        return;
    // Sets both switches: the studio property and the framework's own mouse flag.
    w->SetPropertyTextByName("IgnoreMouseClicks", "1", 0);
    if (Fw::Widget* fw = w->GetFwWidget())
        fw->mouseVisible = false;
}

void hxIgnoreMouseClicks(hxWidgetSet* set)
{
    if (!set)
        return;
    for (hxWidget* w : *set)
        hxIgnoreMouseClicks(w);
}

void AddWidgetToSet(hxWidgetSet* set, hxWidget* widget)
{
    if (set)
        set->insert(widget);
}

void RemoveWidgetFromSet(hxWidget* widget, hxWidgetSet* set)
{
    if (set)
        set->erase(widget);
}

// ---- layers ----

float hxManager::GetLayerOffsetX(int i) const
{
    return (i >= 0 && i < kLayerCount) ? m_layerOffsetX[i] : 0.0f;
}

float hxManager::GetLayerOffsetY(int i) const
{
    return (i >= 0 && i < kLayerCount) ? m_layerOffsetY[i] : 0.0f;
}

// The offset says where a layer is drawn, the scroll how far it has moved: an offset of -320 is a
// scroll of 320.
float hxManager::GetLayerScrollX(int i) const
{
    return (i >= 0 && i < kLayerCount) ? -m_layerOffsetX[i] : 0.0f;
}

void hxManager::SetLayerRect(int i, const Fw::Rect& rect)
{
    if (i >= 0 && i < kLayerCount)
        m_layerRects[i] = rect;
}

void hxManager::GetLayerRect(Fw::Rect* out, int i) const
{
    if (out && i >= 0 && i < kLayerCount)
        *out = m_layerRects[i];
}

void hxManager::ResetLayerRect(int i)
{
    if (i >= 0 && i < kLayerCount)
        m_layerRects[i] = kDefaultLayerRect;
}

void hxManager::ResetAllLayerRects()
{
    for (int i = 0; i < kLayerCount; ++i)
        m_layerRects[i] = kDefaultLayerRect;
}

int hxManager::GetLayerWidth(int i)
{
    hxWidget* screen = ScreenWidget();
    if (!screen)
        return 0;
    const std::string name = FormatString("Layer%dWidth", i);
    // Widths are properties of the "Screen" widget, such as "Layer0Width". A missing property,
    // like a negative value below, counts as width 0.
    if (screen->FindPropertyIndex(name.c_str()) < 0)
        return 0;
    const int w = screen->GetPropertyIntByName(name.c_str());
    return w < 0 ? 0 : w;
}

int hxManager::GetWidestLayer()
{
    int best = 0;
    // Starting below 0 lets layer 0 win even if its width is 0. The strict comparison keeps the
    // lowest index among equals.
    int bestWidth = -1;
    for (int i = 0; i < kLayerCount; ++i) {
        const int w = GetLayerWidth(i);
        if (w > bestWidth) {
            best = i;
            bestWidth = w;
        }
    }
    return best;
}

int hxManager::GetScrollRange()
{
    const int range = GetLayerWidth(GetWidestLayer()) - baseWidth;
    return range > 0 ? range : 0;
}

// Layers move by the same fraction of their own surplus width, so they reach their right ends
// together. With baseWidth 1024 and layers of 2024 and 1524, the range is 1000, and position 500
// gives offsets of -500 and -250. Layers no wider than the base stay at 0.
void hxManager::ScrollLayers(float position)
{
    const int range = GetScrollRange();
    position = std::clamp(position, 0.0f, float(range));
    const float fraction = range > 0 ? position / float(range) : 0.0f;
    for (int i = 0; i < kLayerCount; ++i) {
        const int w = GetLayerWidth(i);
        m_layerOffsetX[i] = w > baseWidth ? -float(w - baseWidth) * fraction : 0.0f;
    }
    ApplyAllPositions();
}

int hxManager::GetScreenMarginX() const
{
    // Half of what the window is wider than the layout: 1360 against 1024 gives 168. A narrower
    // window gives a negative margin.
    return m_app ? (m_app->width - baseWidth) / 2 : 0;
}

void hxManager::ApplyAllPositions()
{
    NameMap::iterator it = m_widgets.begin();
    WalkGuard guard(m_walks, &it);
    while (it != m_widgets.end()) {
        hxWidget* w = it->second;
        ++it;
        w->ApplyPosition();
    }
}

void hxManager::UpdateVideoFrames()
{
    NameMap::iterator it = m_widgets.begin();
    WalkGuard guard(m_walks, &it);
    while (it != m_widgets.end()) {
        hxWidget* w = it->second;
        ++it;
        w->UpdateVideoFrame();
    }
}

int GetMouseX()
{
    hxManager* m = hxManager::Get();
    if (!m || !m->GetApp() || !m->GetApp()->widgetManager)
        return 0;
    // Moves the position into layout coordinates: 500 in the window with a margin of 168 is 332.
    // The vertical position has no margin to remove.
    return m->GetApp()->widgetManager->lastMouseX - m->GetScreenMarginX();
}

int GetMouseY()
{
    hxManager* m = hxManager::Get();
    if (!m || !m->GetApp() || !m->GetApp()->widgetManager)
        return 0;
    return m->GetApp()->widgetManager->lastMouseY;
}

// ---- the order of loaded layouts and the window that holds the game ----

namespace {

// The widgets of the set that no other widget of the set holds: those that lie in the
// tree beside the other layouts' widgets.
std::vector<Fw::Widget*> LayoutRoots(const hxWidgetSet& set)
{
    std::set<const Fw::WidgetContainer*> mine;
    for (hxWidget* w : set)
        if (Fw::Widget* fw = w->GetFwWidget())
            mine.insert(fw);
    std::vector<Fw::Widget*> roots;
    // A widget without a parent counts as a root too, since null is not in the set.
    for (hxWidget* w : set)
        if (Fw::Widget* fw = w->GetFwWidget(); fw && !mine.count(fw->parent))
            roots.push_back(fw);
    return roots;
}

int TopZOrder(const hxWidgetSet& set)
{
    // A set without roots gives INT_MIN.
    int top = INT_MIN;
    for (Fw::Widget* fw : LayoutRoots(set))
        top = std::max(top, fw->zOrder);
    return top;
}

} // namespace

// Renumbers the layout from base upwards without gaps. Equal zOrders keep sharing a number: 5, 5,
// 9 with base 20 become 20, 20, 21.
void hxManager::RankLayout(hxWidgetSet& set, int base)
{
    // The place among siblings breaks ties, so that re-sorting them one by one, bottom first,
    // keeps their order (a widget put back among equals goes on top of them).
    struct Entry {
        int zOrder;
        int place;
        hxWidget* widget;
    };
    std::vector<Entry> order;
    std::map<const Fw::WidgetContainer*, std::map<const Fw::Widget*, int>> places;
    for (hxWidget* w : set) {
        Fw::Widget* fw = w->GetFwWidget();
        if (!fw)
            continue;
        int place = 0;
        if (fw->parent) {
            auto& known = places[fw->parent];
            // The places under a parent are numbered once, when the first widget with that parent
            // comes up.
            if (known.empty()) {
                int i = 0;
                for (Fw::Widget* sibling : fw->parent->children)
                    known[sibling] = i++;
            }
            place = known[fw];
        }
        // The values are copied before the first write, because setting a zOrder re-sorts the
        // siblings being read here.
        order.push_back({fw->zOrder, place, w});
    }
    std::sort(order.begin(), order.end(),
              [](const Entry& a, const Entry& b) { return a.zOrder != b.zOrder ? a.zOrder < b.zOrder : a.place < b.place; });
    int rank = base - 1;
    int last = INT_MIN;
    for (const Entry& e : order) {
        // The second test makes the first entry start at base even if its own zOrder is INT_MIN.
        if (e.zOrder != last || rank < base)
            ++rank;
        last = e.zOrder;
        e.widget->SetPropertyIntByName("zOrder", rank, 0);
    }
}

void hxManager::OrderLoadedLayout(const std::string& key)
{
    if (m_editorMode || !layoutOrder)
        return;
    const hxLayoutOrder order = layoutOrder(key, false);
    hxWidgetSet* set = GetLayout(key);
    // A lower bound of 0 or less means that the layout has no band of its own.
    if (order.low <= 0 || !set || set->empty())
        return;
    // One root outside the band renumbers the whole layout. With a band of 100 to 199, roots at
    // 100 and 150 stay, while 1 and 150 become 100 and 101.
    bool inside = true;
    for (Fw::Widget* fw : LayoutRoots(*set))
        inside = inside && fw->zOrder >= order.low && fw->zOrder <= order.high;
    if (!inside)
        RankLayout(*set, order.low);
}

// Makes a loaded layout the newest window that holds the game. Returns false and changes nothing
// if the layout is missing or empty.
bool hxManager::HoldGame(const std::string& key)
{
    hxWidgetSet* set = GetLayout(key);
    if (!set || set->empty())
        return false;
    for (auto it = m_holding.begin(); it != m_holding.end(); ++it)
        if (it->key == key) {
            // Holding again moves the window to the end of the list. The loop has to stop here, as
            // its iterator is gone with the entry.
            ReleaseHold(it);
            break;
        }
    if (!m_editorMode) {
        // Above every other window up that holds the game, as far as its band reaches.
        const hxLayoutOrder order = layoutOrder ? layoutOrder(key, true) : hxLayoutOrder{};
        int base = INT_MIN;
        for (const HeldWindow& other : m_holding)
            if (const hxWidgetSet* up = GetLayout(other.key); up && !up->empty())
                base = std::max(base, TopZOrder(*up) + 1);
        // Counts the distinct zOrders, which is how many numbers RankLayout will use.
        std::set<int> levels;
        int lowest = INT_MAX;
        for (hxWidget* w : *set)
            if (Fw::Widget* fw = w->GetFwWidget()) {
                levels.insert(fw->zOrder);
                lowest = std::min(lowest, fw->zOrder);
            }
        // Lowers the base as far as needed to fit under the top of the band, but not below its
        // bottom. With a band of 100 to 109, another window up to 107 and 4 levels, the wanted 108
        // becomes 106, so the ranks are 106 to 109.
        if (order.low > 0)
            base = std::max(order.low, std::min(std::max(base, order.low), order.high - int(levels.size()) + 1));
        // A layout without a band is renumbered just when part of it lies below the other windows.
        if (base != INT_MIN && (order.low > 0 || lowest < base))
            RankLayout(*set, base);
    }
    // Starts without a base; the refresh finds it and pushes the modal layer.
    m_holding.push_back(HeldWindow{key, nullptr});
    RefreshHoldingWindow();
    return true;
}

void hxManager::ReleaseHold(std::list<HeldWindow>::iterator it)
{
    Fw::WidgetManager* wm = m_app ? m_app->widgetManager : nullptr;
    // The address of the list node identifies the layer, which needs a container whose elements do
    // not move. The layer is popped before the node is freed.
    if (wm)
        wm->PopModalLayer(&*it);
    m_holding.erase(it);
}

bool hxManager::HoldsGame(const std::string& key) const
{
    return std::any_of(m_holding.begin(), m_holding.end(), [&key](const HeldWindow& h) { return h.key == key; });
}

std::vector<std::string> hxManager::HeldLayouts() const
{
    std::vector<std::string> keys;
    // Skips entries whose set has emptied since the last refresh.
    for (const HeldWindow& h : m_holding)
        if (auto found = m_layouts.find(h.key); found != m_layouts.end() && !found->second.empty())
            keys.push_back(h.key);
    return keys;
}

const std::string& hxManager::HoldingLayout() const
{
    static const std::string none;
    // Searches from the newest hold back. The reference returned points into the list entry and is
    // valid until that hold is released.
    for (auto it = m_holding.rbegin(); it != m_holding.rend(); ++it)
        if (auto found = m_layouts.find(it->key); found != m_layouts.end() && !found->second.empty())
            return it->key;
    return none;
}

const std::string& hxManager::TopHoldingLayout() const
{
    static const std::string none;
    Fw::WidgetManager* wm = m_app ? m_app->widgetManager : nullptr;
    if (!wm)
        return HoldingLayout();
    // The top modal layer may belong to something other than these windows; the result is then the
    // empty string.
    const void* top = wm->TopModalOwner();
    for (const HeldWindow& h : m_holding)
        if (&h == top)
            return h.key;
    return none;
}

hxWidgetSet* hxManager::HoldingWindow()
{
    const std::string& key = HoldingLayout();
    return key.empty() ? nullptr : GetLayout(key);
}

bool hxManager::InHoldingWindow(const Fw::Widget* fw) const
{
    const std::string& key = HoldingLayout();
    if (key.empty() || !fw)
        return false;
    // HoldingLayout returns just keys that it found in m_layouts, so at() cannot fail here.
    const hxWidgetSet& set = m_layouts.at(key);
    // Climbs through the parents, so a descendant of the window's widgets counts as inside even if
    // it is not in the set.
    for (const Fw::WidgetContainer* c = fw; c; c = c->parent)
        for (hxWidget* w : set)
            if (w->GetFwWidget() == c)
                return true;
    return false;
}

void hxManager::RefreshHoldingWindow()
{
    Fw::WidgetManager* wm = m_app ? m_app->widgetManager : nullptr;
    for (auto it = m_holding.begin(); it != m_holding.end();) {
        auto found = m_layouts.find(it->key);
        if (found == m_layouts.end() || found->second.empty()) {
            // The iterator moves on before its entry is erased.
            ReleaseHold(it++);
            continue;
        }
        // The window's lowest widget in the drawing order: everything drawn before it is under.
        Fw::Widget* base = nullptr;
        const std::vector<Fw::Widget*> roots = LayoutRoots(found->second);
        // The search covers the children of the first root's parent; roots under other parents are
        // not considered for the base.
        if (!roots.empty() && roots.front()->parent) {
            const std::set<Fw::Widget*> rootSet(roots.begin(), roots.end());
            for (Fw::Widget* child : roots.front()->parent->children)
                if (rootSet.count(child)) {
                    base = child;
                    break;
                }
        }
        it->base = base;
        if (wm) {
            // A known layer gets its new base in place instead of being pushed again, which leaves
            // the order of the open windows alone.
            if (!wm->HasModalLayer(&*it))
                wm->PushModalLayer(base, wm->defaultBelowModalMod, &*it);
            else
                wm->SetModalLayerBase(&*it, base);
        }
        ++it;
    }
}
