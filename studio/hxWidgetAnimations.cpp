/*
 * Passes each call on to the animation manager by file path and does nothing while there is no
 * manager or, for play and stop, no animation.
 */
#include "studio/hxWidgetAnimations.h"

#include "studio/hxAnimation.h"
#include "studio/hxAnimationManager.h"

namespace hxWidgetAnimations {

void PlayHover(const std::string& path, int startFrame, int endFrame)
{
    hxAnimationManager* m = hxAnimationManager::Get();
    if (hxAnimation* a = m ? m->GetAnimation(path) : nullptr)
        a->PlayRange(startFrame, endFrame, true, nullptr);
}

void StopHover(const std::string& path, int startFrame)
{
    hxAnimationManager* m = hxAnimationManager::Get();
    if (hxAnimation* a = m ? m->GetAnimation(path) : nullptr) {
        a->Stop();
        // Set after the Stop, so that the start frame is the last thing the animation is told.
        a->SetFrame(startFrame, 0, true);
    }
}

void Release(const std::string& path)
{
    if (hxAnimationManager* m = hxAnimationManager::Get())
        m->ReleaseAnimation(path);
}

} // namespace hxWidgetAnimations
