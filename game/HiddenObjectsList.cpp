/*
 * Shows the player what is left to find, either as rows of text or as pictures that fade in one
 * after another. The text list pairs entry i, counted from 1, with the label of the same number in
 * the big or the small set, and strikes a row out when its found count reaches its total. The
 * picture list shows only names registered beforehand through AddEntry, and hides a picture once
 * it is complete. Both store their entries under the scene's XML element, and both load by
 * clearing themselves and replaying the entries through their own adding methods.
 */
#include "game/HiddenObjectsList.h"

#include "game/HiddenObjectGame.h"
#include "game/ui/UiCommon.h"
#include "localisation/LocEncoding.h"
#include "localisation/LocTable.h"
#include "platform/Clock.h"
#include "studio/hxAnimationManager.h"
#include "studio/hxManager.h"
#include "studio/hxTextLabel.h"

#include <tinyxml.h>

#include <algorithm>

namespace {

const char* const kNormalColour = "0xffcccbc3";
const char* const kDependencyColour = "0xffffff00";
const char* const kDoneColour = "0xff50515e";

using ui::Find;
using ui::Set;

hxWidget* BigWidget(int i) { return Find("HOList_BItem" + std::to_string(i)); }
hxWidget* SmallWidget(int i) { return Find("HOList_Item" + std::to_string(i)); }

void Fit(hxWidget* w)
{
    if (auto* label = dynamic_cast<hxTextLabel*>(w))
        label->FitTextToWidth();
}

void StrikeLength(hxWidget* w, int length)
{
    if (auto* label = dynamic_cast<hxTextLabel*>(w))
        label->strikeOutLength = length;
}

void Centre(hxWidget* w, int& x, int& y)
{
    x = int(w->GetLeft()) + w->GetWidth() / 2;
    y = int(w->GetTop()) + w->GetHeight() / 2;
}

// The fallback covers both a missing attribute and one that is not a number.
int IntAttributeList(const TiXmlElement* e, const char* name, int fallback = 0)
{
    int v = fallback;
    if (e->QueryIntAttribute(name, &v) != TIXML_SUCCESS)
        return fallback;
    return v;
}

} // namespace

hxWidget* THiddenObjectsList::ItemWidget(int i) const
{
    return m_bigMode ? BigWidget(i) : SmallWidget(i);
}

// Slots start at 1, hence the increment before use; an item beyond the capacity is dropped
// silently. A single item whose name starts with '*' gets a blank row, but the entry keeps the
// full name so that lookups still match it.
void THiddenObjectsList::AddItem(const std::string& name, int sortOrder, int count, bool hasDependency)
{
    if (m_usedCount >= Capacity())
        return;
    const int u = ++m_usedCount;
    hxWidget* w = ItemWidget(u);
    if (count == 1)
        Set(w, "Text", !name.empty() && name[0] == '*' ? std::string() : name);
    else if (w)
        BuildItemText(w, name, count, 0);
    Set(w, "Color", hasDependency ? kDependencyColour : kNormalColour);
    Entry& e = m_entries[u];
    e.name = name;
    e.sortOrder = sortOrder;
    e.count = count;
    e.numFound = 0;
    e.hasDependency = hasDependency;
    Fit(w);
    // Clear empties only the text of a label, so a strike-out left by an earlier item has to be
    // removed here.
    Set(w, "StrikeOut", "0");
}

// An ordinary name gets its progress added: "lamp" with 1 of 3 found reads "lamp(1/3)", or just
// "lamp" when m_namesOnly is set. Two special names are tested afterwards and replace that text
// whatever the mode.
void THiddenObjectsList::BuildItemText(hxWidget* w, const std::string& name, int count, int found)
{
    std::string t;
    if (!name.empty())
        t = name + "(" + std::to_string(found) + "/" + std::to_string(count) + ")";
    if (m_namesOnly)
        t = name;
    if (name == "#difference") {
        t.clear();
        std::string centre;
        // The row itself stays blank and the central label shows how many remain: with count 5 and
        // found 2 it gets 3. Once none remain, the empty string clears it.
        if (count - found >= 1) {
            const std::string format = LocGetCommon("Find %d differences in the pictures");
            // The text is a translation: only its one %d is filled, never other conversions.
            const size_t at = format.find("%d");
            centre = at == std::string::npos
                         ? format
                         : format.substr(0, at) + std::to_string(count - found) + format.substr(at + 2);
        }
        Set(Find("gamemenu_centraltext"), "Text", centre);
    } else if (name == "6") {
        // The text stays the same while the strike length follows the count, so 2 found gives a
        // length of 2. The done colour comes with the first find, not the last.
        t = "666";
        StrikeLength(w, found);
        if (found > 0) {
            Set(w, "StrikeOut", "1");
            Set(w, "Color", kDoneColour);
        }
    } else {
        // The same label may have shown the item above before, so its strike length is reset.
        StrikeLength(w, 0);
    }
    Set(w, "Text", t);
}

// Updates the first used entry of that name and stops, so a duplicate further down keeps its
// count. The text is rebuilt only for counts above 1, since a single item shows no numbers.
void THiddenObjectsList::SetItemFoundCount(const std::string& name, int found)
{
    for (int i = 1; i <= Capacity(); ++i) {
        Entry& e = m_entries[i];
        if (e.name != name || i > m_usedCount)
            continue;
        hxWidget* w = ItemWidget(i);
        if (found == e.count) {
            Set(w, "StrikeOut", "1");
            Set(w, "Color", kDoneColour);
        }
        if (e.count > 1 && w) {
            BuildItemText(w, name, e.count, found);
            Fit(w);
        }
        e.numFound = found;
        return;
    }
}

// Recounts from the scene instead of relying on stored numbers; without a scene, each row that has
// a widget counts as nothing found.
void THiddenObjectsList::RefreshItems(THiddenObjectGame* scene)
{
    for (int i = 1; i <= Capacity(); ++i) {
        hxWidget* w = ItemWidget(i);
        if (!w)
            continue;
        Entry& e = m_entries[i];
        e.numFound = scene ? scene->CountFoundSubObjects(e.name) : 0;
        if (e.numFound < e.count) {
            Set(w, "Color", e.hasDependency ? kDependencyColour : kNormalColour);
        } else {
            Set(w, "StrikeOut", "1");
            Set(w, "Color", kDoneColour);
        }
        // Runs after the colour is chosen because BuildItemText may override it: for "6" with 1 of
        // 3 found, the normal colour set above gives way to the done colour.
        if (e.count > 1) {
            BuildItemText(w, e.name, e.count, e.numFound);
            Fit(w);
        }
    }
}

// Empties both label sets whatever the mode. The closing SetBigItemMode call also makes the
// current set visible again after HideItemWidgets.
void THiddenObjectsList::Clear()
{
    for (int i = 1; i <= kBigItems; ++i)
        if (hxWidget* w = BigWidget(i)) {
            Set(w, "Text", "");
            m_entries[i].name.clear();
        }
    for (int i = 1; i <= kSmallItems; ++i)
        if (hxWidget* w = SmallWidget(i)) {
            Set(w, "Text", "");
            m_entries[i].name.clear();
        }
    // Entries past the used count must not answer lookups even without widgets.
    for (int i = 1; i <= kMaxItems; ++i)
        m_entries[i] = Entry();
    m_usedCount = 0;
    SetBigItemMode(m_bigMode);
}

// Shows one set and hides the other. Text already written is not carried across, so the mode
// should be set before items are added.
void THiddenObjectsList::SetBigItemMode(bool big)
{
    m_bigMode = big;
    for (int i = 1; i <= kBigItems; ++i)
        if (hxWidget* w = BigWidget(i)) {
            Set(w, "Visible", big ? "1" : "0");
            Set(w, "IgnoreMouseClicks", "1");
        }
    for (int i = 1; i <= kSmallItems; ++i)
        if (hxWidget* w = SmallWidget(i)) {
            Set(w, "Visible", big ? "0" : "1");
            Set(w, "IgnoreMouseClicks", "1");
        }
}

// Changes the entry only; the row takes its new colour at the next RefreshItems.
void THiddenObjectsList::SetItemHasDependency(const std::string& name, bool flag)
{
    for (int i = 1; i <= Capacity(); ++i)
        if (i <= m_usedCount && m_entries[i].name == name)
            m_entries[i].hasDependency = flag;
}

// Leaves 0, 0 when the name is not listed or its widget is missing.
void THiddenObjectsList::GetItemCenter(const std::string& name, int& x, int& y)
{
    x = y = 0;
    for (int i = 1; i <= m_usedCount; ++i)
        if (m_entries[i].name == name) {
            if (hxWidget* w = ItemWidget(i))
                Centre(w, x, y);
            return;
        }
}

void THiddenObjectsList::HideItemWidgets()
{
    for (int i = 1; i <= kBigItems; ++i)
        Set(BigWidget(i), "Visible", "0");
    for (int i = 1; i <= kSmallItems; ++i)
        Set(SmallWidget(i), "Visible", "0");
}

void THiddenObjectsList::ShowItemWidgets()
{
    for (int i = 1; i <= kBigItems; ++i)
        Set(BigWidget(i), "Visible", m_bigMode ? "1" : "0");
    for (int i = 1; i <= kSmallItems; ++i)
        Set(SmallWidget(i), "Visible", m_bigMode ? "0" : "1");
}

// The mode is not stored, so Load fills whichever label set is current at that time.
// InsertEndChild copies its argument, which is why the elements here can live on the stack.
void THiddenObjectsList::Save(TiXmlElement* sceneElement) const
{
    if (!sceneElement)
        return;
    TiXmlElement list("HiddenObjectsList");
    list.SetAttribute("version", 1);
    list.SetAttribute("usedCount", m_usedCount);
    for (int i = 1; i <= m_usedCount; ++i) {
        const Entry& e = m_entries[i];
        TiXmlElement item("Item");
        item.SetAttribute("displayName", LocTextToUtf8(e.name));
        item.SetAttribute("sortOrder", e.sortOrder);
        item.SetAttribute("count", e.count);
        item.SetAttribute("numFound", e.numFound);
        item.SetAttribute("m_bHasDependency", e.hasDependency ? "1" : "0");
        list.InsertEndChild(item);
    }
    sceneElement->InsertEndChild(list);
}

// A missing element is a success with an empty list. Since Clear comes first, a refused save
// leaves the list empty too, not with its old rows.
bool THiddenObjectsList::Load(TiXmlElement* sceneElement)
{
    Clear();
    TiXmlElement* list = sceneElement ? sceneElement->FirstChildElement("HiddenObjectsList") : nullptr;
    if (!list)
        return true;
    const int used = IntAttributeList(list, "usedCount");
    // A count beyond what any mode holds is a damaged save: refuse it whole rather than
    // show a list cut at an arbitrary entry.
    if (used < 0 || used > Capacity())
        return false;
    int n = 0;
    for (TiXmlElement* item = list->FirstChildElement("Item"); item && n < used;
         item = item->NextSiblingElement("Item"), ++n) {
        const char* name = item->Attribute("displayName");
        const std::string display = name ? LocTextFromUtf8(name) : std::string();
        AddItem(display, IntAttributeList(item, "sortOrder"), IntAttributeList(item, "count"),
                IntAttributeList(item, "m_bHasDependency") != 0);
        const int found = IntAttributeList(item, "numFound");
        if (found > 0)
            SetItemFoundCount(display, found);
    }
    return true;
}

// ---- picture list ----

THiddenObjectsListPic::THiddenObjectsListPic() : m_appearEnd(platform::GetTickCount()) {}

// The other parameters are ignored, as the count was fixed by AddEntry. The remaining frames of
// the fades under way become this picture's delay, so pictures appear in turn.
void THiddenObjectsListPic::AddItem(const std::string& name, int, int, bool)
{
    if (!m_entries.count(name))
        return; // only registered entries have a picture to show
    m_visible = true;
    Refresh();
    StartAppearAnimation(name, GetRemainingAppearFrames(), true);
}

// Holds the picture transparent for L frames, then fades it in over 5. With L = 10 the keys lie at
// 0, 10 and 15 and the end is set 15 * 33 = 495 ms ahead; a picture added right then waits 495 /
// 33 = 15 frames. withEndCallback only decides whether the range is played at the end; the
// callback passed is null either way.
void THiddenObjectsListPic::StartAppearAnimation(const std::string& displayName, int leadingFrames,
                                                 bool withEndCallback)
{
    auto it = m_entries.find(displayName);
    hxAnimationManager* manager = hxAnimationManager::Get();
    if (it == m_entries.end() || !manager)
        return;
    Entry& e = it->second;
    const std::string animName = e.widgetName + "|ListAppear";
    const int L = leadingFrames;
    hxAnimation* a = manager->GetAnimation(animName);
    if (a)
        a->PlayRange(0, L + 5, false, nullptr);
    else
        a = manager->CreateAnimation(animName);
    e.appear = a->GetHandle();
    e.leadingFrames = L;
    a->AddKey("Color", e.widgetName.c_str(), 2, 0, "0x00ffffff");
    if (L > 0)
        a->AddKey("Color", e.widgetName.c_str(), 2, L, "0x00ffffff");
    a->AddKey("Color", e.widgetName.c_str(), 2, L + 5, "0xffffffff");
    m_appearEnd = platform::GetTickCount() + unsigned((L + 5) * 33);
    if (withEndCallback)
        a->PlayRange(0, L + 5, false, nullptr);
}

// Subtracting before converting to a signed value keeps this right when the tick counter wraps: an
// end 100 ms ahead gives 100 / 33 = 3 frames even across the wrap, and an end already past turns
// negative and gives 0.
int THiddenObjectsListPic::GetRemainingAppearFrames() const
{
    const unsigned now = platform::GetTickCount();
    const int ahead = int(m_appearEnd - now);
    return ahead > 0 ? ahead / 33 : 0;
}

void THiddenObjectsListPic::Refresh()
{
    for (auto& [name, e] : m_entries)
        Set(Find(e.widgetName), "Visible", m_visible && e.count != e.numFound ? "1" : "0");
}

void THiddenObjectsListPic::RefreshItems(THiddenObjectGame*) { Refresh(); }

void THiddenObjectsListPic::SetItemFoundCount(const std::string& name, int found)
{
    auto it = m_entries.find(name);
    if (it == m_entries.end())
        return;
    it->second.numFound = found;
    Refresh();
}

// Hides the pictures but keeps them registered, so the next AddItem can show them again.
void THiddenObjectsListPic::Reset()
{
    m_visible = false;
    Refresh();
}

// The first registration of a name wins; a repeat changes neither its widget nor its count.
void THiddenObjectsListPic::AddEntry(const std::string& displayName, const std::string& widgetName, int count)
{
    if (m_entries.count(displayName))
        return;
    Entry e;
    e.widgetName = widgetName;
    e.count = count;
    m_entries.emplace(displayName, e);
}

void THiddenObjectsListPic::GetItemCenter(const std::string& name, int& x, int& y)
{
    x = y = 0;
    auto it = m_entries.find(name);
    if (it == m_entries.end())
        return;
    if (hxWidget* w = Find(it->second.widgetName))
        Centre(w, x, y);
}

// The pictures are hidden first because their widget names are lost with the entries.
void THiddenObjectsListPic::RemoveAllItems()
{
    m_visible = false;
    Refresh();
    m_entries.clear();
}

void THiddenObjectsListPic::Save(TiXmlElement* sceneElement) const
{
    if (!sceneElement)
        return;
    TiXmlElement list("HiddenObjectsListPic");
    list.SetAttribute("version", 1);
    list.SetAttribute("bListVisible", m_visible ? "1" : "0");
    // Stored as time left, since a tick value means nothing in another run. Less than one frame
    // left, such as 20 ms, is written as 0.
    list.SetAttribute("AnimationEndTime", GetRemainingAppearFrames() > 0 ? int(m_appearEnd - platform::GetTickCount()) : 0);
    hxAnimationManager* manager = hxAnimationManager::Get();
    for (const auto& [name, e] : m_entries) {
        TiXmlElement item("Item");
        item.SetAttribute("displayName", LocTextToUtf8(name));
        item.SetAttribute("count", e.count);
        item.SetAttribute("numFound", e.numFound);
        item.SetAttribute("LeadingFramesCount", e.leadingFrames);
        TiXmlElement widget("Widget");
        widget.SetAttribute("name", e.widgetName);
        item.InsertEndChild(widget);
        if (hxAnimation* a = manager ? manager->Resolve(e.appear) : nullptr)
            a->SaveState(&item, "AppearAnimation");
        list.InsertEndChild(item);
    }
    sceneElement->InsertEndChild(list);
}

// Running fades are released before RemoveAllItems, which discards the handles needed to find
// them.
void THiddenObjectsListPic::Load(TiXmlElement* sceneElement)
{
    hxAnimationManager* manager = hxAnimationManager::Get();
    for (auto& [name, e] : m_entries)
        if (hxAnimation* a = manager ? manager->Resolve(e.appear) : nullptr)
            manager->ReleaseAnimationObject(a);
    RemoveAllItems();
    TiXmlElement* list = sceneElement ? sceneElement->FirstChildElement("HiddenObjectsListPic") : nullptr;
    if (!list)
        return;
    m_visible = IntAttributeList(list, "bListVisible") != 0;
    m_appearEnd = platform::GetTickCount() + unsigned(std::max(0, IntAttributeList(list, "AnimationEndTime")));
    for (TiXmlElement* item = list->FirstChildElement("Item"); item; item = item->NextSiblingElement("Item")) {
        const char* name = item->Attribute("displayName");
        const std::string display = name ? LocTextFromUtf8(name) : std::string();
        TiXmlElement* widget = item->FirstChildElement("Widget");
        const char* widgetName = widget ? widget->Attribute("name") : nullptr;
        AddEntry(display, widgetName ? widgetName : "", IntAttributeList(item, "count"));
        m_entries[display].numFound = IntAttributeList(item, "numFound");
        Set(Find(m_entries[display].widgetName), "Color", "0xffffffff");
        // Rebuilds the keys from the saved delay without asking for playback, so that LoadState
        // can then put back the saved state.
        StartAppearAnimation(display, IntAttributeList(item, "LeadingFramesCount"), false);
        if (hxAnimation* a = manager ? manager->Resolve(m_entries[display].appear) : nullptr)
            a->LoadState("AppearAnimation", item, nullptr);
    }
    Refresh();
}
