// The inventory bar's items, stacking and save element.
#include "game/ui/Inventory.h"

#include "game/GameApp.h"
#include "game/ui/UiWidgets.h"
#include "localisation/LocEncoding.h"
#include "localisation/LocTable.h"
#include "studio/hxCallbacks.h"
#include "studio/hxXml.h"

#include <cmath>

// Holds the player's items as one ordered list in which each item is known by its widget name, and
// brings up a picture for it from the item layout document loaded in the constructor. Adding,
// removing and loading change that list. Stacks are not stored: they are worked out from the list
// when needed, by comparing the names before "_cnt", with items still in flight treated apart.
// Save writes the list and the lock flag under the game's save root, and Load rebuilds both
// through AddItem.
void NotifyInventoryItemAdded(const std::string&) {}

// Both names need the marker at the same position and equal text before it: "key_cnt1" and
// "key_cnt2" both have it at 3 and share "key". What follows the marker is ignored. A name without
// it matches nothing, not even itself, so such items never stack.
bool IsSameCountStem(const InventoryItem& a, const InventoryItem& b)
{
    const size_t pa = a.inventoryWidgetName.find("_cnt");
    const size_t pb = b.inventoryWidgetName.find("_cnt");
    if (pa == std::string::npos || pb == std::string::npos || pa != pb)
        return false;
    return a.inventoryWidgetName.compare(0, pa, b.inventoryWidgetName, 0, pb) == 0;
}

TInventory::TInventory()
{
    const std::pair<const char*, void (TInventory::*)(hxCallbackArgs*)> callbacks[] = {
        {"INVItemClicked", &TInventory::OnItemClicked},
        {"INVItemEnter", &TInventory::OnItemEnter},
        {"INVItemLeave", &TInventory::OnItemLeave},
        {"INVListClicked", &TInventory::OnListClicked},
        {"INVListEnter", &TInventory::OnListEnter},
        {"INVListLeave", &TInventory::OnListLeave},
        {"OnILEFTMenuButtonClick", &TInventory::OnScrollLeft},
        {"OnIRIGHTMenuButtonClick", &TInventory::OnScrollRight},
        {"OnINVOPENMenuButtonClick", &TInventory::OnOpenClick},
        {"OnINVCLOSEMenuButtonClick", &TInventory::OnCloseClick},
        {"GAMEMENU_lock_closed_CLICK", &TInventory::OnLockClosedClick},
        {"GAMEMENU_lock_open_CLICK", &TInventory::OnLockOpenClick},
    };
    for (const auto& [name, method] : callbacks) {
        // The vector owns the functors while the callback map gets raw pointers. Each functor sits
        // on the heap, so its address stays valid when the vector grows.
        m_callbacks.emplace_back(name, std::make_unique<ThxFunctor<TInventory>>(this, method));
        hxRegisterCallback::RegisterCallback(name, m_callbacks.back().second.get());
    }
    m_scrollSpring.k = 3.0f;
    // This is 2 * sqrt(k), critical damping for a unit mass: the fastest approach without swinging
    // past the target. Change it together with k.
    m_scrollSpring.d = 2.0f * std::sqrt(3.0f);
    m_scrollSpring.position = m_scrollSpring.target = m_scrollSpring.velocity = 0.0f;
    m_scrollSpring.settleDistance = 0.001f;
    m_scrollSpring.settleSpeed = 1e10f;
    m_scrollSpring.stopAtTarget = true;
    Reset();
    // Without the file no item has a picture; the items are still held. Kept across the
    // process's starts: parsing it is the dearest read of a start.
    m_layoutDoc = LoadKeptXmlFile(kItemLayout);
}

TInventory::~TInventory()
{
    auto& map = hxRegisterCallback::GetCallbackMap();
    // A name is released only while it still maps to this object's functor. If another inventory
    // has registered the same name since, its entry stays. This has to happen here, before the
    // functors are destroyed with the members.
    for (const auto& [name, functor] : m_callbacks)
        if (auto it = map.find(name); it != map.end() && it->second == functor.get())
            hxRegisterCallback::UnregisterCallback(name);
}

void TInventory::EnsureItemWidget(const std::string& name)
{
    hxManager* m = hxManager::Get();
    if (m && !m->FindWidget(name) && m_layoutDoc->RootElement())
        m->LoadWidgetFromLayout(m_layoutDoc.get(), name);
}

void TInventory::AddItem(const std::string& displayName, const std::string& inventoryWidgetName, void*,
                         bool bCloseInventory, bool)
{
    // Widget names are unique in the list; a second add of the same name changes nothing, not even
    // the display name or close flag.
    if (HasItem(inventoryWidgetName))
        return;
    EnsureItemWidget(inventoryWidgetName);
    // The item is held even if no widget could be loaded for it. Its count starts at 1; stack
    // sizes are worked out in BuildDisplayList.
    m_vItems.push_back({displayName, inventoryWidgetName, bCloseInventory, 1});
    NotifyInventoryItemAdded(inventoryWidgetName);
}

void TInventory::RemoveItem(const std::string& inventoryWidgetName)
{
    for (auto it = m_vItems.begin(); it != m_vItems.end(); ++it) {
        if (it->inventoryWidgetName != inventoryWidgetName)
            continue;
        // The widget is not destroyed, only hidden and cut off from its click callback.
        if (hxWidget* w = ui::Find(inventoryWidgetName)) {
            w->SetPropertyTextByName("OnClickCallback", "", 0);
            w->SetPropertyTextByName("Visible", "0", 0);
        }
        // Erasing comes last because the name passed in may refer to the string inside this very
        // item. The iterator is invalid afterwards, hence the immediate return.
        m_vItems.erase(it);
        return;
    }
}

bool TInventory::HasItem(const std::string& inventoryWidgetName) const
{
    for (const InventoryItem& item : m_vItems)
        if (item.inventoryWidgetName == inventoryWidgetName)
            return true;
    return false;
}

bool TInventory::HasItemContaining(const std::string& text) const
{
    for (const InventoryItem& item : m_vItems)
        if (item.inventoryWidgetName.find(text) != std::string::npos)
            return true;
    return false;
}

void TInventory::Refresh()
{
    hxManager* m = hxManager::Get();
    for (const InventoryItem& item : m_vItems) {
        // Widgets that survived are left as they are; only those loaded again here get their layer
        // set.
        if (!m || m->FindWidget(item.inventoryWidgetName))
            continue;
        if (m_layoutDoc->RootElement())
            m->LoadWidgetFromLayout(m_layoutDoc.get(), item.inventoryWidgetName);
        ui::SetText(item.inventoryWidgetName, "Layer", "12");
    }
    if (hxAnimation* a = ui::Animation("screen\\GameMenu\\animations\\hint_loop.xml"))
        a->Play(nullptr, true);
    m_bPanelShown = false;
    // The HUD layout was just loaded afresh; a hide still fading from the screen before
    // must not finish on it.
    m_bHudHidden = false;
    m_fHudHideTime = 0.0f;
    OnInitWidgets();
    if (m_bInvLocked)
        ShowPanel();
}

bool TInventory::IsFlyingIn(const std::string& name) const
{
    for (const InventoryFlight& f : m_vFlyInFlights)
        if (f.widgetName == name)
            return true;
    return false;
}

void TInventory::BuildDisplayList(std::vector<InventoryItem>& out) const
{
    out.clear();
    for (const InventoryItem& item : m_vItems) {
        bool joined = false;
        // An item in flight gets an entry of its own instead of raising the count of an earlier
        // one. With a_cnt1, a_cnt2, b, a_cnt3 held, the result is a_cnt1 x3 and b x1; while a_cnt3
        // flies it is a_cnt1 x2, b x1, a_cnt3 x1.
        if (!IsFlyingIn(item.inventoryWidgetName)) {
            for (InventoryItem& entry : out)
                if (IsSameCountStem(entry, item)) {
                    ++entry.count;
                    joined = true;
                    break;
                }
        }
        if (!joined) {
            out.push_back(item);
            out.back().count = 1;
        }
    }
}

// Gives the index in the display list of the first entry with the item's stem and a count above 1.
// In the case of a_cnt3 flying towards a_cnt1 x2 the answer is 0, although a_cnt3 has its own
// entry at 2. The result is -1 for an item not held, one without "_cnt", or one with no stack of
// two yet.
int TInventory::FindStackSlot(const std::string& name) const
{
    std::vector<InventoryItem> list;
    BuildDisplayList(list);
    for (const InventoryItem& item : m_vItems) {
        if (item.inventoryWidgetName != name)
            continue;
        for (size_t k = 0; k < list.size(); ++k)
            if (IsSameCountStem(list[k], item) && list[k].count > 1)
                return int(k);
        return -1;
    }
    return -1;
}

void TInventory::HideStackDuplicates()
{
    // Pointers into m_vItems are good only because the loop leaves that list unchanged. The first
    // item of each stem stays as it is and represents the stack.
    std::vector<const InventoryItem*> firsts;
    for (const InventoryItem& item : m_vItems) {
        bool duplicate = false;
        for (const InventoryItem* first : firsts)
            if (IsSameCountStem(*first, item)) {
                duplicate = true;
                break;
            }
        if (!duplicate) {
            firsts.push_back(&item);
            continue;
        }
        // A duplicate in flight stays visible so that its flight can be seen.
        if (!IsFlyingIn(item.inventoryWidgetName))
            ui::SetVisible(item.inventoryWidgetName, false);
    }
}

bool TInventory::HasItemOverride(const std::string& name) const
{
    for (const InventoryItemOverride& o : m_vItemOverrides)
        if (o.widgetName == name)
            return true;
    return false;
}

// False means either no override or one that does not hide; HasItemOverride tells the two apart.
bool TInventory::GetItemOverrideFlag(const std::string& name) const
{
    for (const InventoryItemOverride& o : m_vItemOverrides)
        if (o.widgetName == name)
            return o.hidden;
    return false;
}

// Drops the listener and the items but keeps the overrides, whereas Clear drops the overrides and
// keeps the listener.
void TInventory::Reset()
{
    m_pListener = nullptr;
    m_vItems.clear();
}

void TInventory::Clear()
{
    m_vItems.clear();
    m_vItemOverrides.clear();
}

void TInventory::Save()
{
    GameApp* app = GetGameApp();
    TiXmlElement* root = app ? app->GetSaveRootElement() : nullptr;
    if (!root)
        return;
    // The old element goes first, so repeated saves leave one "Inventory" and Load, which takes
    // the first, finds the newest.
    RemoveXmlChildElement("Inventory", root);
    auto* element = new TiXmlElement("Inventory");
    element->SetAttribute("version", 1);
    element->SetAttribute("m_bInvLocked", m_bInvLocked ? "1" : "0");
    for (const InventoryItem& item : m_vItems) {
        auto* object = new TiXmlElement("Object");
        object->SetAttribute("displayName", LocTextToUtf8(item.displayName));
        object->SetAttribute("inventoryWidgetName", item.inventoryWidgetName);
        object->SetAttribute("bCloseInventory", item.bCloseInventory ? 1 : 0);
        // Linking hands ownership of the new element to its parent, so nothing is deleted here.
        element->LinkEndChild(object);
    }
    root->LinkEndChild(element);
}

void TInventory::Load()
{
    // Item widgets left from the game before are hidden first, as the loaded list may not contain
    // them.
    ui::SetOnLayout(kItemLayout, "Visible", "0");
    m_vItems.clear();
    GameApp* app = GetGameApp();
    TiXmlElement* root = app ? app->GetSaveRootElement() : nullptr;
    // A save without the element holds no items and no lock.
    TiXmlElement* element = root ? root->FirstChildElement("Inventory") : nullptr;
    m_bInvLocked = false;
    if (element) {
        int version = 0;
        element->QueryIntAttribute("version", &version);
        ReadXmlBoolAttribute(element, "m_bInvLocked", &m_bInvLocked);
        for (TiXmlElement* object = element->FirstChildElement("Object"); object;
             object = object->NextSiblingElement("Object")) {
            const char* widget = object->Attribute("inventoryWidgetName");
            if (!widget || !*widget)
                continue; // an object without a widget name names no item
            const char* display = object->Attribute("displayName");
            int close = 0;
            object->QueryIntAttribute("bCloseInventory", &close);
            // Going through AddItem also loads a missing widget and drops repeated names found in
            // the save.
            AddItem(LocGetCommonString(LocTextFromUtf8(display ? display : "")), widget, nullptr, close != 0, false);
        }
    }
    OnInitWidgets();
    if (m_bInvLocked)
        ShowPanel();
}
