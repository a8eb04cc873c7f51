/*
 * Finds an animation by file name through the manager and forwards the call to it. Load and Play
 * may bring a file in, while Stop, IsPlaying and CurrentFrame go through Loaded and touch only
 * registered ones.
 */
#include "game/GameAnim.h"

#include "studio/hxAnimationManager.h"
#include "studio/hxCallbacks.h"

#include <memory>

// Thin calls of the studio layer's animation manager; before the studio layer starts there
// is no animation.
namespace {

// Asks IsRegistered first, so that a mere query or stop never makes GetAnimation load the file.
hxAnimation* Loaded(const std::string& file)
{
    hxAnimationManager* m = hxAnimationManager::Get();
    return m && m->IsRegistered(file) ? m->GetAnimation(file) : nullptr;
}

} // namespace

namespace GameAnim {

bool Load(const std::string& file)
{
    hxAnimationManager* m = hxAnimationManager::Get();
    return m && m->GetAnimation(file) != nullptr;
}

bool Play(const std::string& file, ThxFunctorBase* completion, bool loop)
{
    // Owns the completion from the start, so the early return deletes it.
    std::unique_ptr<ThxFunctorBase> owned(completion);
    hxAnimationManager* m = hxAnimationManager::Get();
    hxAnimation* a = m ? m->GetAnimation(file) : nullptr;
    if (!a)
        return false;
    // release() hands the completion to the animation, which prevents a second delete here.
    a->Play(owned.release(), loop);
    return true;
}

void Stop(const std::string& file)
{
    if (hxAnimation* a = Loaded(file))
        a->Stop();
}

bool IsPlaying(const std::string& file)
{
    hxAnimation* a = Loaded(file);
    return a && a->IsPlaying();
}

float CurrentFrame(const std::string& file)
{
    hxAnimation* a = Loaded(file);
    return a ? a->GetCurrentFrame() : -1.0f;
}

void StopAll()
{
    if (hxAnimationManager* m = hxAnimationManager::Get())
        m->StopAllAnimations();
}

void UpdateAll()
{
    if (hxAnimationManager* m = hxAnimationManager::Get())
        m->UpdateAnimations();
}

} // namespace GameAnim
