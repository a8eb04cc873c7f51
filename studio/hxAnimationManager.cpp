/*
 * Owns the animations in a registry sorted by name and keeps an index of the playing ones beside
 * it, so a frame's update walks just that index. Register and Unregister change the registry, the
 * index and the owner pointer together. An animation that leaves goes through Discard, which parks
 * a busy one in m_released until FreeFinished finds it idle. An update can start, stop or release
 * other animations, so the walk finds its next entry by name. The hxDetail functions at the end
 * reach the single instance and do nothing while there is none.
 */
#include "studio/hxAnimationManager.h"

#include "app/Widget.h"
#include "platform/StringCase.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "studio/hxGameClock.h"
#include "studio/hxManager.h"
#include "studio/hxWidgetEx.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {
hxAnimationManager* g_animationManager = nullptr;
}

hxAnimationManager* hxAnimationManager::Get()
{
    return g_animationManager;
}

void hxAnimationManager::Create()
{
    if (!g_animationManager)
        g_animationManager = new hxAnimationManager();
}

// The pointer is cleared after the destructor has run, so Get still returns the manager to code
// that runs during it. A second call deletes null, which does nothing.
void hxAnimationManager::Destroy()
{
    delete g_animationManager;
    g_animationManager = nullptr;
}

hxAnimationManager::hxAnimationManager()
{
    m_editor = std::make_unique<hxAnimation>();
}

hxAnimationManager::~hxAnimationManager()
{
    // What the animations' ends run (their completions' destructors) tells this manager
    // nothing more.
    for (auto& entry : m_registry)
        entry.second->m_owner = nullptr;
    m_playing.clear();
}

void hxAnimationManager::Discard(std::unique_ptr<hxAnimation> animation)
{
    if (!animation)
        return;
    // The name pointer refers to a registry key that Unregister has already erased. With null
    // here, NotePlaying ignores whatever a parked animation still reports.
    animation->m_fileName = nullptr;
    if (animation->IsBusy())
        m_released.push_back(std::move(animation));
}

void hxAnimationManager::FreeFinished()
{
    m_released.erase(std::remove_if(m_released.begin(), m_released.end(), [](auto& a) { return !a->IsBusy(); }),
                     m_released.end());
}

void hxAnimationManager::NewEditorAnimation()
{
    // Goes through Discard because the old editor animation may be busy, even in the very call
    // that asks for a new one.
    Discard(std::move(m_editor));
    m_editor = std::make_unique<hxAnimation>();
}

hxAnimation* hxAnimationManager::Register(const std::string& name, std::unique_ptr<hxAnimation> animation)
{
    // Needs a free name, which both callers check first: emplace would keep an existing entry and
    // ignore the new animation.
    auto it = m_registry.emplace(name, std::move(animation)).first;
    hxAnimation* a = it->second.get();
    // Map nodes do not move, so the key's address holds until the entry is erased.
    a->m_fileName = &it->first;
    a->m_owner = this;
    NoteChange(it->first, true);
    NotePlaying(a);
    return a;
}

std::unique_ptr<hxAnimation> hxAnimationManager::Unregister(
    std::map<std::string, std::unique_ptr<hxAnimation>>::iterator it)
{
    std::unique_ptr<hxAnimation> a = std::move(it->second);
    // The index key is a view of the registry key, so it must go before the registry entry is
    // erased below.
    m_playing.erase(std::string_view(it->first));
    a->m_owner = nullptr;
    NoteChange(it->first, false);
    m_registry.erase(it);
    return a;
}

void hxAnimationManager::NotePlaying(hxAnimation* animation)
{
    if (!animation->m_fileName)
        return;
    const std::string_view name(*animation->m_fileName);
    if (animation->IsPlaying())
        m_playing.emplace(name, animation);
    else
        m_playing.erase(name);
}

hxAnimation* hxAnimationManager::GetAnimation(const std::string& fileName)
{
    auto it = m_registry.find(fileName);
    if (it != m_registry.end())
        return it->second.get();
    auto animation = std::make_unique<hxAnimation>();
    if (!animation->Load(fileName))
        return nullptr;
    return Register(fileName, std::move(animation));
}

hxAnimation* hxAnimationManager::CreateAnimation(const std::string& name)
{
    auto it = m_registry.find(name);
    if (it != m_registry.end()) {
        // The registered object is reused, so its key and owner stay as they are; only its
        // content, speed and ranges are reset.
        hxAnimation* a = it->second.get();
        a->Stop();
        a->Clear();
        a->bRealTime = true;
        a->SetSpeed(1.0f);
        a->workingStart = a->totalStart = 0;
        a->workingEnd = a->totalEnd = 100;
        return a;
    }
    return Register(name, std::make_unique<hxAnimation>());
}

void hxAnimationManager::ReleaseAnimation(const std::string& name)
{
    auto it = m_registry.find(name);
    if (it == m_registry.end())
        return;
    Discard(Unregister(it));
}

void hxAnimationManager::ReleaseAnimationObject(hxAnimation* animation)
{
    if (!animation)
        return;
    // The pointer is compared, not read, so one that is not registered is simply not found.
    for (auto it = m_registry.begin(); it != m_registry.end(); ++it) {
        if (it->second.get() == animation) {
            Discard(Unregister(it));
            return;
        }
    }
}

hxAnimation* hxAnimationManager::Resolve(const hxAnimationHandle& handle) const
{
    if (!handle)
        return nullptr;
    auto it = m_registry.find(handle.name);
    // The serial tells apart two animations that held the same name one after the other.
    if (it == m_registry.end() || it->second->Serial() != handle.serial)
        return nullptr;
    return it->second.get();
}

void hxAnimationManager::UpdateAnimations()
{
    // The time is read once, so the animations of a pass advance to the same moment.
    const double now = GetGameTime();
    if (m_walking) {
        // Called again from inside an update: every playing one, leaving the outer pass's notes.
        UpdatePlaying(now, false);
        return;
    }
    // Each animation that plays when the walk reaches it is updated once, in name order,
    // unless it was registered during this pass (it runs from the next).
    m_passUpdates = 0;
    m_added.clear();
    m_removed.clear();
    m_walking = true;
    UpdatePlaying(now, true);
    m_walking = false;
}

void hxAnimationManager::UpdatePlaying(double now, bool skipAdded)
{
    // A copy of the name, because the update may release the animation and free the key that the
    // view points to.
    std::string cursor;
    // The iterator is not used again after an update. If "b" releases itself and starts "a",
    // upper_bound("b") goes on to "c", and "a" waits for the next pass.
    for (auto it = m_playing.begin(); it != m_playing.end(); it = m_playing.upper_bound(cursor)) {
        cursor.assign(it->first);
        if (skipAdded && !m_added.empty() && std::find(m_added.begin(), m_added.end(), cursor) != m_added.end())
            continue;
        ++m_passUpdates;
        it->second->Update(now);
        if (!m_released.empty())
            FreeFinished();
    }
}

void hxAnimationManager::NoteChange(const std::string& name, bool added)
{
    if (!m_walking)
        return;
    // A name of the walk removed and registered again (or one registered during the walk and
    // removed again) is as it was.
    std::vector<std::string>& other = added ? m_removed : m_added;
    // If "a" is released and registered again during the walk, the first call puts it in m_removed
    // and the second takes it out. It never enters m_added, so UpdatePlaying does not skip it.
    if (auto o = std::find(other.begin(), other.end(), name); o != other.end())
        other.erase(o);
    else
        (added ? m_added : m_removed).push_back(name);
}

void hxAnimationManager::StopAllAnimations()
{
    for (auto it = m_registry.begin(); it != m_registry.end();) {
        hxAnimation* a = it->second.get();
        a->Stop();
        // The iterator steps on before Unregister erases the entry it pointed to. Animations not
        // in real time are stopped but stay registered.
        if (a->bRealTime)
            Discard(Unregister(it++));
        else
            ++it;
    }
}

void hxAnimationManager::PurgeAnimations()
{
    NewEditorAnimation();
    for (auto it = m_registry.begin(); it != m_registry.end();) {
        // Looks at the first 511 characters of the name, in lower case.
        if (StringToLower(std::string_view(it->first).substr(0, 511)).find("mainmenu") == std::string::npos)
            Discard(Unregister(it++));
        else
            ++it;
    }
}

int hxAnimationManager::HandleMessage(const hxMessage* message)
{
    hxMessageReader r(message);
    switch (r.Code()) {
    case kMsgEditorAnimationFlag:
        editorFlag = r.Byte();
        break;
    case kMsgSaveAnimation:
        // Save and load answer 1 for success and 2 for failure, and do not reach
        // HandleEditorMessage below.
        return m_editor->Save(r.InlineText()) ? 1 : 2;
    case kMsgLoadAnimation:
        return m_editor->Load(r.InlineText()) ? 1 : 2;
    case kMsgNewAnimation:
        NewEditorAnimation();
        m_editor->NotifyChanged();
        m_editor->ReportRanges();
        break;
    case kMsgPathDisplay:
        pathDisplay = r.Byte();
        pathStartFrame = r.Get<int>();
        pathEndFrame = r.Get<int>();
        break;
    default:
        break;
    }
    // Read after the switch, since kMsgNewAnimation has replaced the object by then.
    hxAnimation* editor = m_editor.get();
    editor->HandleEditorMessage(message);
    return 0;
}

// GetEditorPath: hxAnimationEditing.cpp.

namespace hxDetail {

int AnimationBus(const hxMessage* message)
{
    hxAnimationManager* m = hxAnimationManager::Get();
    return m ? m->HandleMessage(message) : 0;
}

bool PathDisplayOn()
{
    hxAnimationManager* m = hxAnimationManager::Get();
    return m && m->pathDisplay;
}

void DrawEditorPath(hxWidget* w, Fw::Widget* fw, Fw::Graphics& g)
{
    hxAnimationManager* m = hxAnimationManager::Get();
    if (!m)
        return;
    std::vector<hxPathPoint> points;
    m->GetEditorPath(w->GetNameRef().c_str(), points);
    if (points.empty())
        return;
    g.SaveState();
    if (g.destination)
        g.clipRect = Fw::Rect(0, 0, g.destination->width, g.destination->height);
    // The graphics arrive moved to the widget's place, while the path's points already contain
    // that position, so it is taken off again. RestoreState undoes this and the widened clip.
    g.translateX -= fw->x;
    g.translateY -= fw->y;
    g.color = Fw::Color(255, 0, 255, 255);
    for (size_t i = 0; i + 1 < points.size(); ++i)
        g.DrawLine(points[i].x, points[i].y, points[i + 1].x, points[i + 1].y);
    // The points come after the lines so that they lie on top. Keys are green, other frames white,
    // and a hold key gets a second, larger frame.
    for (const hxPathPoint& p : points) {
        g.color = p.onKey ? Fw::Color(0, 255, 0, 255) : Fw::Color(255, 255, 255, 255);
        g.DrawRect(p.x - 1, p.y - 1, 2, 2);
        if (p.onKey && p.hold)
            g.DrawRect(p.x - 2, p.y - 2, 4, 4);
    }
    g.RestoreState();
}

} // namespace hxDetail
