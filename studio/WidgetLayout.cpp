// Layout files ("WidgetLayout"), the layout-document cache and particle presets.
#include "studio/WidgetLayout.h"
#include "studio/hxAnimation.h"

#include "platform/StringCase.h"
#include "base/Utils.h"
#include "files/FileIndex.h"
#include "studio/hxGameClock.h"
#include "studio/hxManager.h"
#include "studio/hxXml.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

using Fw::DebugOut;
using Fw::WarnOut;

namespace {

// Null until Create and again after Destroy. LoadLayout tests for null and then parses the file
// without a cache.
hxLayoutCache* g_layoutCache = nullptr;

const char* Attr(const TiXmlElement* e, const char* name)
{
    return e->Attribute(name);
}

// The comparison is exact, letter case included. An element without a class attribute counts as
// not a screen.
bool IsScreenClass(const TiXmlElement* e)
{
    const char* cls = Attr(e, "class");
    return cls && std::strcmp(cls, "Screen") == 0;
}

// An attribute that is missing leaves the widget's flag as it stands. Text with no leading number
// reads as 0 and clears the flag.
void ApplyEditorFlags(hxWidget* w, const TiXmlElement* e)
{
    if (const char* hidden = Attr(e, "editorHidden"))
        w->SetEditorHidden(std::strtol(hidden, nullptr, 10) != 0);
    if (const char* frozen = Attr(e, "editorFrozen"))
        w->SetEditorFrozen(std::strtol(frozen, nullptr, 10) != 0);
}

} // namespace

hxLayoutCache* hxLayoutCache::Get()
{
    return g_layoutCache;
}

// A second call keeps the cache that stands, with all its documents.
void hxLayoutCache::Create()
{
    if (!g_layoutCache)
        g_layoutCache = new hxLayoutCache();
}

// Documents still held by a caller outlive the cache, since each is shared by count. The pointer
// is nulled so that Get answers null and a later Create builds a new cache.
void hxLayoutCache::Destroy()
{
    delete g_layoutCache;
    g_layoutCache = nullptr;
}

// A hit only renews the entry's use number. A miss parses the file, adds its text size to the
// running total, stores it and then lets Trim drop older documents. The returned pointer is not
// null even when the file cannot be read: the caller then gets a cleared document.
std::shared_ptr<const TiXmlDocument> hxLayoutCache::GetDocument(const std::string& name)
{
    auto it = m_documents.find(name);
    if (it != m_documents.end()) {
        it->second.lastUse = ++m_useCounter;
        return it->second.document;
    }
    auto doc = std::make_shared<TiXmlDocument>();
    if (!LoadXmlFile(*doc, name)) {
        // Not kept: a file unreadable for now (an archive being copied in while the game
        // runs) is read again at the next load, not left blank to the end of the run.
        doc->Clear();
        return doc;
    }
    Entry entry;
    // The size of the text stands for what the parse holds.
    const int indexed = FindFileIndexEntry(name);
    // A negative size in the index counts as 0, since the cast to size_t would turn it into a huge
    // number and upset the budget.
    if (const FileIndexEntry* e = indexed >= 0 ? GetFileIndexEntry(indexed) : nullptr) {
        entry.textBytes = size_t(std::max(e->size, 0));
    } else {
        // A file the index does not know has no recorded size, so the document is printed back to
        // text just to measure it.
        TiXmlPrinter printer;
        doc->Accept(&printer);
        entry.textBytes = printer.Size();
    }
    // The counter rises with each use, so no two entries share a number and the lowest is the one
    // longest unused. It gives an order, not a time.
    entry.lastUse = ++m_useCounter;
    entry.document = std::move(doc);
    m_textBytes += entry.textBytes;
    auto stored = m_documents.emplace(name, std::move(entry)).first->second.document;
    // Trim runs after the new entry is stored and counted, so the budget covers it too. Its name
    // is passed so that it is not the one dropped.
    Trim(name);
    return stored;
}

// Drops the documents longest unused until the text fits the budget of 2,097,152 bytes. The entry
// called keep is passed over, so one document larger than the budget stays, alone: a 3 MiB layout
// pushes out all others and the loop ends at one entry.
void hxLayoutCache::Trim(const std::string& keep)
{
    while (m_textBytes > kBudgetTextBytes && m_documents.size() > 1) {
        auto oldest = m_documents.end();
        for (auto it = m_documents.begin(); it != m_documents.end(); ++it)
            if (it->first != keep && (oldest == m_documents.end() || it->second.lastUse < oldest->second.lastUse))
                oldest = it;
        if (oldest == m_documents.end())
            return;
        // The size is taken off before the erase, as the iterator is no longer valid after it.
        m_textBytes -= oldest->second.textBytes;
        m_documents.erase(oldest);
    }
}

// In editor mode, or with no cache, the file is parsed anew on each call, and an unreadable one
// returns false here. Through the cache an unreadable file comes back as an empty document and
// fails in LoadLayoutDocument for want of a root. The local pointer keeps the document alive
// during the walk, even if the cache trims it.
bool hxManager::LoadLayout(const std::string& file, bool allScreenProperties)
{
    const double start = GetGameTime();
    std::shared_ptr<const TiXmlDocument> doc;
    if (m_editorMode || !hxLayoutCache::Get()) {
        auto fresh = std::make_shared<TiXmlDocument>();
        if (!LoadXmlFile(*fresh, file))
            return false;
        doc = std::move(fresh);
    } else {
        doc = hxLayoutCache::Get()->GetDocument(file);
    }
    return LoadLayoutDocument(doc.get(), file, allScreenProperties, start);
}

// A document that is null or has no root is refused before any widget is touched. From the version
// check on, a failure calls ClearWidgets, so the loss is not limited to the widgets of this file.
bool hxManager::LoadLayoutDocument(const TiXmlDocument* doc, const std::string& file, bool allScreenProperties,
                                   double start)
{
    const TiXmlElement* root = doc ? doc->FirstChildElement("WidgetLayout") : nullptr;
    if (!root) {
        WarnOut("LoadLayout(%s): no WidgetLayout root\n", file.c_str());
        return false;
    }
    if (!root->Attribute("version")) {
        WarnOut("LoadLayout(%s): no version\n", file.c_str());
        ClearWidgets();
        return false;
    }
    // Collects only the widgets this load makes. One that already existed under the same name gets
    // the file's properties but does not join the set.
    hxWidgetSet created;
    // "Screen" widgets first, so that parentless widgets attach below them.
    for (int pass = 0; pass < 2; ++pass) {
        // The second pass meets the screens again. They are then found by name, so their
        // properties are set a second time but no second widget is made.
        for (const TiXmlElement* e = root->FirstChildElement("Widget"); e; e = e->NextSiblingElement("Widget")) {
            if (pass == 0 && !IsScreenClass(e))
                continue;
            if (!CreateWidgetFromElement(e, &created, allScreenProperties, file.c_str())) {
                WarnOut("LoadLayout(%s): bad widget element on line %d\n", file.c_str(), e->Row());
                ClearWidgets();
                return false;
            }
        }
    }
    m_layouts.emplace(file, std::move(created));
    OrderLoadedLayout(file);
    // Positions are applied once, after all elements have been read, not as each widget is made.
    ApplyAllPositions();
    DebugOut("%s", ("LoadLayout(" + file + ") took " + FloatToString(GetGameTime() - start) + " s\n").c_str());
    return true;
}

// Makes the widget, or reuses the one of that name, and sets its properties in file order. False
// means a malformed element, one without class or name or with a child lacking a value; properties
// set before the bad child stay set. An unknown class is no error and gives true.
bool hxManager::CreateWidgetFromElement(const TiXmlElement* element, hxWidgetSet* set, bool allScreenProperties,
                                        const char* layoutPath)
{
    if (!element)
        return false;
    const char* cls = Attr(element, "class");
    const char* name = Attr(element, "name");
    if (!cls || !name)
        return false;
    // The parent has to exist already, so within a pass it must stand earlier in the file than its
    // children. The attribute is used only when the widget is created; a reused widget keeps the
    // parent it has.
    hxWidget* parent = nullptr;
    if (const char* parentName = Attr(element, "parent"))
        parent = FindWidgetIfAny(parentName);
    hxWidget* w = FindWidgetIfAny(name);
    if (!w) {
        w = CreateWidget(cls, name, parent, layoutPath);
        if (!w) {
            // A class nobody registered: the element is skipped, the rest loads.
            WarnOut("Layout: widget \"%s\" of unknown class \"%s\" skipped\n", name, cls);
            // A skipped element must still be well formed: a child without a value fails the load
            // just as it would for a known class.
            for (const TiXmlElement* c = element->FirstChildElement(); c; c = c->NextSiblingElement())
                if (!c->Attribute("value"))
                    return false;
            return true;
        }
        AddWidgetToSet(set, w);
    }
    ApplyEditorFlags(w, element);
    // This tests the widget's name, not its class. Unless allScreenProperties is set, such a
    // widget takes only raw data and properties with OverlayColor in their name.
    const bool isScreenName = w->GetNameRef() == "Screen";
    for (const TiXmlElement* c = element->FirstChildElement(); c; c = c->NextSiblingElement()) {
        const char* value = c->Attribute("value");
        if (!value)
            return false;
        const std::string& property = c->ValueStr();
        if (property.find("ZZZRAWData") != std::string::npos) {
            // The index follows the ten letters of the marker: "ZZZRAWData12" is read from offset
            // 10 and gives 12. SaveLayout writes the same form.
            w->SetRawData(int(std::strtol(property.c_str() + 10, nullptr, 10)), value);
        } else if (allScreenProperties || !isScreenName || property.find("OverlayColor") != std::string::npos) {
            w->SetPropertyTextByName(property.c_str(), value, 0);
        }
    }
    return true;
}

// Loads the first element with this name and ignores the others. True means only that the document
// has a root and a version: a name not found, or an element that fails, gives true as well.
bool hxManager::LoadWidgetFromLayout(const TiXmlDocument* document, const std::string& name)
{
    const double start = GetGameTime();
    const TiXmlElement* root = document ? document->FirstChildElement("WidgetLayout") : nullptr;
    if (!root || !root->Attribute("version"))
        return false;
    for (const TiXmlElement* e = root->FirstChildElement("Widget"); e; e = e->NextSiblingElement("Widget")) {
        const char* n = Attr(e, "name");
        if (name != (n ? n : ""))
            continue;
        // The set is dropped on return, and no entry is added to m_layouts for the widget.
        hxWidgetSet scratch;
        CreateWidgetFromElement(e, &scratch, false, kInventoryLayout);
        if (hxWidget* w = FindWidgetIfAny(name))
            w->ApplyPosition();
        break;
    }
    DebugOut("%s", (std::string("Load widget(") + kInventoryLayout + ") took " + FloatToString(GetGameTime() - start) +
                    " s\n")
                       .c_str());
    return true;
}

// Writes every widget in m_widgets, whichever layout it came from, in the form
// CreateWidgetFromElement reads. Each linked node belongs to the document, which frees it, so
// nothing is deleted here.
bool hxManager::SaveLayout(const std::string& file)
{
    TiXmlDocument doc;
    doc.LinkEndChild(new TiXmlDeclaration("1.0", "", ""));
    auto* root = new TiXmlElement("WidgetLayout");
    root->SetAttribute("version", 1);
    doc.LinkEndChild(root);
    for (auto& [name, w] : m_widgets) {
        auto* e = new TiXmlElement("Widget");
        e->SetAttribute("class", w->GetClassName());
        e->SetAttribute("name", name);
        e->SetAttribute("editorHidden", w->IsEditorHidden() ? 1 : 0);
        e->SetAttribute("editorFrozen", w->IsEditorFrozen() ? 1 : 0);
        if (hxWidget* parent = w->GetParent())
            e->SetAttribute("parent", parent->GetNameRef());
        for (int i = 0; i < w->GetPropertyCount(); ++i) {
            std::string text;
            w->GetPropertyText(i, text);
            auto* p = new TiXmlElement(w->GetPropertyName(i));
            p->SetAttribute("value", text);
            e->LinkEndChild(p);
        }
        for (int i = 0; i < w->GetRawDataCount(); ++i) {
            auto* p = new TiXmlElement("ZZZRAWData" + std::to_string(i));
            p->SetAttribute("value", w->GetRawData(i));
            e->LinkEndChild(p);
        }
        root->LinkEndChild(e);
    }
    return SaveXmlFile(doc, file);
}

// Copies the particle sources of the tail layout under new names and files them as one preset.
// Returns its number, or 0 on failure; the counter moves on only after success. The file is read
// anew each time, past the layout cache.
int hxManager::SpawnParticlePreset()
{
    const int n = particlePresetCounter;
    DebugOut("fileName = %s %d\n", kParticleTailLayout, n);
    TiXmlDocument doc;
    if (!LoadXmlFile(doc, kParticleTailLayout))
        return 0;
    const TiXmlElement* root = doc.FirstChildElement("WidgetLayout");
    if (!root)
        return 0;
    if (!root->Attribute("version")) {
        ClearWidgets();
        return 0;
    }
    const std::string key = ParticlePresetKey(n);
    hxWidgetSet created;
    int k = 1;
    for (const TiXmlElement* e = root->FirstChildElement("Widget"); e; e = e->NextSiblingElement("Widget")) {
        const char* cls = Attr(e, "class");
        const char* name = Attr(e, "name");
        if (!cls || !name) {
            ClearWidgets();
            return 0;
        }
        // Only particle sources are copied, and one named "screen" in any letter case is left out.
        if (std::strcmp(cls, "Particle Source") != 0 || StringToLower(name) == "screen")
            continue;
        // The parent is looked up by the name as written, while the copies carry new names, so a
        // parent attribute does not lead to a copy from this call.
        hxWidget* parent = nullptr;
        if (const char* parentName = Attr(e, "parent"))
            parent = FindWidgetIfAny(parentName);
        // In preset 3 the first source, if called Smoke, becomes "PARTICLE_3_1_Smoke". The number
        // k rises even when the widget cannot be made, so a gap may appear.
        const std::string newName = key + "_" + std::to_string(k) + "_" + name;
        ++k;
        hxWidget* w = CreateWidget("Particle Source", newName.c_str(), parent, "");
        if (!w)
            continue;
        AddWidgetToSet(&created, w);
        ApplyEditorFlags(w, e);
        for (const TiXmlElement* c = e->FirstChildElement(); c; c = c->NextSiblingElement()) {
            const char* value = c->Attribute("value");
            if (!value) {
                ClearWidgets();
                return 0;
            }
            w->SetPropertyTextByName(c->Value(), value, 0);
        }
    }
    m_layouts.emplace(key, std::move(created));
    particlePresetCounter = n + 1;
    return n;
}

// SpawnParticlePreset returns 0 for failure, so its result can be passed here unchecked.
void hxManager::RemoveParticlePreset(int n)
{
    if (n <= 0)
        return;
    CloseLayout(ParticlePresetKey(n));
}

// Number 7 gives "PARTICLE_7". The key lives in m_layouts beside the layouts filed under their
// file names.
std::string hxManager::ParticlePresetKey(int n)
{
    return "PARTICLE_" + std::to_string(n);
}

hxWidgetSet* hxManager::GetParticlePreset(int n)
{
    return n > 0 ? GetLayout(ParticlePresetKey(n)) : nullptr;
}

// The search starts from the beginning after each close, since closing changes the map being
// walked. The loop ends only when no key matches, so CloseLayout must remove the entry. The text
// is matched anywhere in a key, so a layout file with "PARTICLE_" in its path would be closed too.
void hxManager::RemoveAllParticlePresets()
{
    for (;;) {
        auto it = m_layouts.begin();
        while (it != m_layouts.end() && it->first.find("PARTICLE_") == std::string::npos)
            ++it;
        if (it == m_layouts.end())
            return;
        CloseLayout(it->first);
    }
}

// Adds the same key to every widget of the preset. A widget that already has a key for this
// property at this frame keeps the old one, because AddKey does not replace.
void hxManager::AddParticlePresetKey(const char* property, const char* value, int n, hxAnimation* animation, int frame)
{
    hxWidgetSet* set = GetParticlePreset(n);
    if (!set || !animation)
        return;
    for (hxWidget* w : *set)
        animation->AddKey(property, w->GetNameRef().c_str(), kPropInt, frame, value);
}
