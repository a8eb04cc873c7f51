// The base part of every scene's save element: fly-out points, progress, the seven object
// lists and the flights in progress.
#include "game/GameFunctor.h"
#include "game/HiddenObjectGame.h"
#include "localisation/LocEncoding.h"
#include "studio/hxAnimation.h"
#include "studio/hxAnimationManager.h"
#include "studio/hxManager.h"
#include "studio/hxXml.h"

#include <tinyxml.h>

#include <memory>

namespace {

// Save writes its element under this name and Load looks it up by the same constant, so renaming
// it makes Load find nothing in files already saved.
constexpr const char* kElement = "HiddenObjectGame";
// No scene comes near this many objects of one kind; a file holding more is damaged or
// hostile, and reading it further would only cost time.
constexpr size_t kMaxListEntries = 1000;
// Hidden objects read altogether (entries of one name merge, so elements are counted too),
// and flights put back in the air: a scene has a few dozen objects and only the last few
// found are still flying. Each flight is an animation and a trail made on load; beyond
// these the object simply counts as arrived.
constexpr int kMaxHiddenObjectsRead = 2000;
constexpr int kMaxFlightsRestored = 32;

void SetFlag(TiXmlElement* e, const char* name, bool value)
{
    e->SetAttribute(name, value ? "1" : "0");
}

std::string Text(const TiXmlElement* e, const char* name)
{
    std::string out;
    ReadXmlStringAttribute(e, &out, name);
    return out;
}

int Int(const TiXmlElement* e, const char* name)
{
    int v = 0;
    ReadXmlIntAttribute(e, name, &v);
    return v;
}

bool Flag(const TiXmlElement* e, const char* name)
{
    return Int(e, name) != 0;
}

// A member keeps its value when its attribute is missing.
void KeepOrRead(const TiXmlElement* e, const char* name, int& member)
{
    if (e->Attribute(name))
        member = Int(e, name);
}

// No manager or an empty handle gives null, which Save and RestoreFlight both take to mean that
// there is nothing to store or restore.
hxAnimation* ResolveSave(const hxAnimationHandle& h)
{
    hxAnimationManager* am = hxAnimationManager::Get();
    return am && h ? am->Resolve(h) : nullptr;
}

} // namespace

// LinkEndChild takes ownership of each node made with new, so nothing here deletes them; it
// returns a TiXmlNode, hence the ToElement() before attributes can be set. Attribute names are
// case-sensitive and must match the loading code: some kinds use "Widget", others "widgetName".
void THiddenObjectGame::Save(TiXmlElement* element) const
{
    if (!element)
        return;
    TiXmlElement* e = element->LinkEndChild(new TiXmlElement(kElement))->ToElement();
    e->SetAttribute("flyOut_x", m_flyOutX);
    e->SetAttribute("flyOut_y", m_flyOutY);
    e->SetAttribute("inventory_flyOut_x", m_invFlyOutX);
    e->SetAttribute("inventory_flyOut_y", m_invFlyOutY);
    SetFlag(e, "bGameEndCalled", bGameEndCalled);
    e->SetAttribute("m_iCurState", m_iCurState);

    for (const THiddenObject& entry : m_hidden) {
        TiXmlElement* h = e->LinkEndChild(new TiXmlElement("HiddenObject"))->ToElement();
        // LoadHiddenObjects reads no more SubObject children than this count, so it has to be the
        // real number written below.
        h->SetAttribute("count", int(entry.sub.size()));
        h->SetAttribute("displayName", LocTextToUtf8(entry.displayName));
        h->SetAttribute("sortOrder", entry.sortOrder);
        for (const SubObject& sub : entry.sub) {
            TiXmlElement* s = h->LinkEndChild(new TiXmlElement("SubObject"))->ToElement();
            s->SetAttribute("Widget", sub.widgetName);
            s->SetAttribute("InventoryWidget", sub.inventoryWidgetName);
            SetFlag(s, "bAccesible", sub.bAccesible);
            SetFlag(s, "bVisible", sub.bVisible);
            SetFlag(s, "bFound", sub.bFound);
            SetFlag(s, "bHasDependency", sub.bHasDependency);
            SetFlag(s, "bHandCursor", sub.bHandCursor);
            // Only a flight that still resolves is stored, and its "Animation" child is what tells
            // LoadHiddenObjects to put the object back in the air. The trail is saved only along
            // with its flight.
            if (hxAnimation* flight = ResolveSave(sub.flightAnimation)) {
                flight->SaveState(s, "Animation");
                if (hxAnimation* trail = ResolveSave(sub.trailAnimation))
                    trail->SaveState(s, "PAnimation");
            }
        }
    }
    for (const TTargetObject& t : m_targets) {
        TiXmlElement* x = e->LinkEndChild(new TiXmlElement("TargetObject"))->ToElement();
        x->SetAttribute("Widget", t.widgetName);
        x->SetAttribute("Cursor", t.cursorKind);
    }
    for (const std::string& h : m_hides)
        e->LinkEndChild(new TiXmlElement("HideObject"))->ToElement()->SetAttribute("Widget", h);
    for (const TStencilObject& s : m_stencils) {
        TiXmlElement* x = e->LinkEndChild(new TiXmlElement("StencilObject"))->ToElement();
        x->SetAttribute("InventoryWidget", s.inventoryWidgetName);
        x->SetAttribute("Widget", s.widgetName);
    }
    for (const TPickableObject& p : m_pickables) {
        TiXmlElement* x = e->LinkEndChild(new TiXmlElement("PickableObject"))->ToElement();
        x->SetAttribute("widgetName", p.widgetName);
        x->SetAttribute("invWidgetName", p.invWidgetName);
        x->SetAttribute("invName", LocTextToUtf8(p.invName));
        x->SetAttribute("particleName", p.particleName);
        SetFlag(x, "bVisible", p.bVisible);
        SetFlag(x, "bHidden", p.bHidden);
    }
    for (const TUsableObject& u : m_usables) {
        TiXmlElement* x = e->LinkEndChild(new TiXmlElement("UsableObject"))->ToElement();
        x->SetAttribute("widgetName", u.widgetName);
        x->SetAttribute("onWidgetName", u.onWidgetName);
        SetFlag(x, "bVisible", u.bVisible);
        SetFlag(x, "bHidden", u.bHidden);
        SetFlag(x, "bTargetHidden", u.bTargetHidden);
        x->SetAttribute("cursor_kind", u.cursor_kind);
    }
    for (const TTaskObject& t : m_tasks) {
        TiXmlElement* x = e->LinkEndChild(new TiXmlElement("TaskObject"))->ToElement();
        x->SetAttribute("widgetName", t.widgetName);
        x->SetAttribute("taskItemName", t.taskItemName);
        SetFlag(x, "bVisible", t.bVisible);
        SetFlag(x, "bHidden", t.bHidden);
    }
}

// With fieldsOnly set, just m_iCurState is taken and the object lists stay as they are. A full
// load drops the old objects, reads the fields and then the lists, and refreshes the widgets last,
// when the lists are filled.
void THiddenObjectGame::Load(TiXmlElement* element, bool fieldsOnly)
{
    TiXmlElement* e = element ? element->FirstChildElement(kElement) : nullptr;
    if (fieldsOnly) {
        if (e)
            KeepOrRead(e, "m_iCurState", m_iCurState);
        return;
    }
    // Comes before the check for a missing element, so a save without one leaves the scene with
    // empty lists rather than the previous objects.
    ForgetAllObjects();
    if (!e)
        return;

    KeepOrRead(e, "flyOut_x", m_flyOutX);
    KeepOrRead(e, "flyOut_y", m_flyOutY);
    KeepOrRead(e, "inventory_flyOut_x", m_invFlyOutX);
    KeepOrRead(e, "inventory_flyOut_y", m_invFlyOutY);
    KeepOrRead(e, "m_iCurState", m_iCurState);
    // KeepOrRead binds to an int reference, so this bool repeats its missing-attribute test by
    // hand.
    if (e->Attribute("bGameEndCalled"))
        bGameEndCalled = Flag(e, "bGameEndCalled");
    LoadHiddenObjects(e);
    LoadOtherObjects(e);
    RefreshObjectWidgets();
}

// Flights and widget wiring are reached through the handles and names kept in the lists, so the
// releases and Unwire calls have to run before the list they read is cleared.
void THiddenObjectGame::ForgetAllObjects()
{
    DetachObjectWidgets(true, true);
    for (THiddenObject& entry : m_hidden)
        for (SubObject& sub : entry.sub)
            ReleaseFlight(sub.flightAnimation, sub.trailAnimation, sub.trailPreset);
    for (TTaskObject& t : m_tasks)
        ReleaseFlight(t.flightAnimation, t.trailAnimation, t.trailPreset);
    m_hidden.clear();
    m_hides.clear();
    for (const TTargetObject& t : m_targets)
        Unwire(t.widgetName);
    for (const TPickableObject& p : m_pickables)
        Unwire(p.widgetName);
    for (const TUsableObject& u : m_usables)
        Unwire(u.widgetName);
    m_targets.clear();
    m_pickables.clear();
    m_stencils.clear();
    m_usables.clear();
    m_tasks.clear();
}

// The elements counter is needed beside the list size: 1500 elements sharing one name merge into
// one entry, so m_hidden.size() stays at 1 and the counter ends the loop at 1000. objectsRead runs
// on across elements and is not reset for each.
void THiddenObjectGame::LoadHiddenObjects(TiXmlElement* e)
{
    size_t elements = 0;
    int objectsRead = 0, flights = 0;
    for (TiXmlElement* h = e->FirstChildElement("HiddenObject");
         h && m_hidden.size() < kMaxListEntries && elements < kMaxListEntries && objectsRead < kMaxHiddenObjectsRead;
         h = h->NextSiblingElement("HiddenObject"), ++elements) {
        const int count = Int(h, "count");
        const std::string displayName = LocTextFromUtf8(Text(h, "displayName"));
        const int sortOrder = Int(h, "sortOrder");
        int read = 0;
        // A count of zero or less reads no sub-objects, and surplus ones are ignored: count 3 with
        // five children reads the first three.
        for (TiXmlElement* s = h->FirstChildElement("SubObject"); s && read < count && objectsRead < kMaxHiddenObjectsRead;
             s = s->NextSiblingElement("SubObject"), ++read, ++objectsRead) {
            // An entry holds at most 50 sub-objects; a file claiming more stops there.
            if (!AddHiddenObject(displayName, Text(s, "Widget"), sortOrder, Text(s, "InventoryWidget"),
                                 Flag(s, "bAccesible"), Flag(s, "bVisible"), Flag(s, "bFound"),
                                 Flag(s, "bHasDependency")))
                break;
            if (!s->FirstChildElement("Animation"))
                continue;
            // The entry is looked up by name because this object may have been merged into an
            // earlier one. The new object is taken to be its last: if it is the third, count is 3
            // and sub is 2.
            const int entry = FindHiddenObjectIndex(displayName);
            const int sub = m_hidden[size_t(entry)].count - 1;
            // The counter goes up before the test, so flights 1 to 32 are restored and the 33rd is
            // marked found at once, with no animation made for it.
            if (++flights > kMaxFlightsRestored)
                m_hidden[size_t(entry)].sub[size_t(sub)].bFound = true;
            else
                RestoreFlight(s, entry, sub);
        }
    }
}

// FlyOutHiddenObject starts the flight anew, then the saved state is loaded over its animations.
// The completions are supplied again because a callback cannot be kept in XML. They capture this,
// so the flights must not outlive the scene; ForgetAllObjects releases them through the same
// handles.
void THiddenObjectGame::RestoreFlight(TiXmlElement* s, int entry, int sub)
{
    FlyOutHiddenObject(entry, sub);
    const SubObject& so = m_hidden[size_t(entry)].sub[size_t(sub)];
    // An animation that finds no state of its own leaves the completion with us.
    if (hxAnimation* flight = ResolveSave(so.flightAnimation)) {
        std::unique_ptr<ThxFunctorBase> done(MakeFunctor([this](hxCallbackArgs* a) { OnObjectFlightEnd(a); }));
        // True means the animation now owns the callback, and release() lets go without deleting
        // it; on false the unique_ptr deletes it on leaving the block.
        if (flight->LoadState("Animation", s, done.get()))
            done.release();
    }
    if (hxAnimation* trail = ResolveSave(so.trailAnimation)) {
        std::unique_ptr<ThxFunctorBase> done(MakeFunctor([this](hxCallbackArgs* a) { OnTrailEnd(a); }));
        if (trail->LoadState("PAnimation", s, done.get()))
            done.release();
    }
}

// Each kind is picked out by element name in its own pass, so the order of kinds in the file does
// not matter: Save writes usables before tasks, while here tasks are read first. Within a kind,
// file order is kept.
void THiddenObjectGame::LoadOtherObjects(TiXmlElement* e)
{
    for (TiXmlElement* x = e->FirstChildElement("TargetObject"); x && m_targets.size() < kMaxListEntries;
         x = x->NextSiblingElement("TargetObject"))
        AddTargetObject(Text(x, "Widget"), Int(x, "Cursor"));
    for (TiXmlElement* x = e->FirstChildElement("HideObject"); x && m_hides.size() < kMaxListEntries;
         x = x->NextSiblingElement("HideObject"))
        m_hides.push_back(Text(x, "Widget"));
    for (TiXmlElement* x = e->FirstChildElement("StencilObject"); x && m_stencils.size() < kMaxListEntries;
         x = x->NextSiblingElement("StencilObject"))
        AddStencilObject(Text(x, "InventoryWidget"), Text(x, "Widget"));
    for (TiXmlElement* x = e->FirstChildElement("PickableObject"); x && m_pickables.size() < kMaxListEntries;
         x = x->NextSiblingElement("PickableObject"))
        AddPickableObject(Text(x, "widgetName"), Text(x, "invWidgetName"), LocTextFromUtf8(Text(x, "invName")),
                          Text(x, "particleName"), Flag(x, "bVisible"), Flag(x, "bHidden"));
    for (TiXmlElement* x = e->FirstChildElement("TaskObject"); x && m_tasks.size() < kMaxListEntries;
         x = x->NextSiblingElement("TaskObject"))
        AddTaskObject(Text(x, "widgetName"), Text(x, "taskItemName"), Flag(x, "bVisible"), Flag(x, "bHidden"));
    // The cursor kind is passed between the flags, unlike the attribute order in Save. int and
    // bool convert silently, so swapped arguments would still compile.
    for (TiXmlElement* x = e->FirstChildElement("UsableObject"); x && m_usables.size() < kMaxListEntries;
         x = x->NextSiblingElement("UsableObject"))
        AddUsableObject(Text(x, "widgetName"), Text(x, "onWidgetName"), Flag(x, "bVisible"), Int(x, "cursor_kind"),
                        Flag(x, "bHidden"), Flag(x, "bTargetHidden"));
}
