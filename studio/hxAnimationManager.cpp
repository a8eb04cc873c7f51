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

void hxAnimationManager::Destroy()
{
    delete g_animationManager;
    g_animationManager = nullptr;
}

hxAnimationManager::hxAnimationManager()
{
    m_editor = std::make_unique<hxAnimation>();
}

hxAnimationManager::~hxAnimationManager() = default;

void hxAnimationManager::Discard(std::unique_ptr<hxAnimation> animation)
{
    if (!animation)
        return;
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
    Discard(std::move(m_editor));
    m_editor = std::make_unique<hxAnimation>();
}

hxAnimation* hxAnimationManager::GetAnimation(const std::string& fileName)
{
    auto it = m_registry.find(fileName);
    if (it != m_registry.end())
        return it->second.get();
    auto animation = std::make_unique<hxAnimation>();
    if (!animation->Load(fileName))
        return nullptr;
    it = m_registry.emplace(fileName, std::move(animation)).first;
    it->second->m_fileName = &it->first;
    return it->second.get();
}

hxAnimation* hxAnimationManager::CreateAnimation(const std::string& name)
{
    auto it = m_registry.find(name);
    if (it != m_registry.end()) {
        hxAnimation* a = it->second.get();
        a->Stop();
        a->Clear();
        a->bRealTime = true;
        a->SetSpeed(1.0f);
        a->workingStart = a->totalStart = 0;
        a->workingEnd = a->totalEnd = 100;
        return a;
    }
    it = m_registry.emplace(name, std::make_unique<hxAnimation>()).first;
    it->second->m_fileName = &it->first;
    return it->second.get();
}

void hxAnimationManager::ReleaseAnimation(const std::string& name)
{
    auto it = m_registry.find(name);
    if (it == m_registry.end())
        return;
    std::unique_ptr<hxAnimation> a = std::move(it->second);
    m_registry.erase(it);
    Discard(std::move(a));
}

void hxAnimationManager::ReleaseAnimationObject(hxAnimation* animation)
{
    if (!animation)
        return;
    for (auto it = m_registry.begin(); it != m_registry.end(); ++it) {
        if (it->second.get() == animation) {
            std::unique_ptr<hxAnimation> a = std::move(it->second);
            m_registry.erase(it);
            Discard(std::move(a));
            return;
        }
    }
}

hxAnimation* hxAnimationManager::Resolve(const hxAnimationHandle& handle) const
{
    if (!handle)
        return nullptr;
    auto it = m_registry.find(handle.name);
    if (it == m_registry.end() || it->second->Serial() != handle.serial)
        return nullptr;
    return it->second.get();
}

void hxAnimationManager::UpdateAnimations()
{
    const double now = GetGameTime();
    std::vector<std::string> names;
    names.reserve(m_registry.size());
    for (auto& [name, animation] : m_registry)
        names.push_back(name);
    for (const std::string& name : names) {
        auto it = m_registry.find(name);
        if (it == m_registry.end())
            continue;
        it->second->Update(now);
        if (!m_released.empty())
            FreeFinished();
    }
}

void hxAnimationManager::StopAllAnimations()
{
    for (auto it = m_registry.begin(); it != m_registry.end();) {
        hxAnimation* a = it->second.get();
        a->Stop();
        if (a->bRealTime) {
            std::unique_ptr<hxAnimation> owned = std::move(it->second);
            it = m_registry.erase(it);
            Discard(std::move(owned));
        } else {
            ++it;
        }
    }
}

void hxAnimationManager::PurgeAnimations()
{
    NewEditorAnimation();
    for (auto it = m_registry.begin(); it != m_registry.end();) {
        if (StringToLower(std::string_view(it->first).substr(0, 511)).find("mainmenu") == std::string::npos) {
            std::unique_ptr<hxAnimation> owned = std::move(it->second);
            it = m_registry.erase(it);
            Discard(std::move(owned));
        } else {
            ++it;
        }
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
    g.translateX -= fw->x;
    g.translateY -= fw->y;
    g.color = Fw::Color(255, 0, 255, 255);
    for (size_t i = 0; i + 1 < points.size(); ++i)
        g.DrawLine(points[i].x, points[i].y, points[i + 1].x, points[i + 1].y);
    for (const hxPathPoint& p : points) {
        g.color = p.onKey ? Fw::Color(0, 255, 0, 255) : Fw::Color(255, 255, 255, 255);
        g.DrawRect(p.x - 1, p.y - 1, 2, 2);
        if (p.onKey && p.hold)
            g.DrawRect(p.x - 2, p.y - 2, 4, 4);
    }
    g.RestoreState();
}

} // namespace hxDetail
