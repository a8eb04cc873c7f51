/*
 * Plays particle effects from a fixed table of layouts and animations. Preload loads each pair and
 * hides its widgets; PlayEffect centres the widgets on a point, shows them and starts the
 * animation, whose end callback finds the row by file name and hides them again. Save and Load
 * carry the animations' state, and Load attaches the same end callback so that a resumed effect is
 * hidden too. Each effect has a single set of widgets, so playing one again while it runs moves it
 * instead of adding a second.
 */
#include "game/ui/EffectsManager.h"

#include "game/ui/UiWidgets.h"
#include "studio/hxCallbacks.h"

#include <tinyxml.h>

#include <cstring>
#include <string>

namespace {

// The row's index is the effect number callers pass and also part of the saved names, effect_anim0
// to effect_anim4, so reordering rows would mix up existing saves.
struct EffectRow {
    const char* layout;
    const char* animation;
};
// Paths keep their case: the end of an animation is matched byte for byte.
const EffectRow kEffects[TEffectsManager::kEffectCount] = {
    {"Screen\\Particles\\found\\layout.xml", "Screen\\Particles\\found\\found.xml"},
    {"Screen\\Particles\\hint\\layout.xml", "Screen\\Particles\\hint\\hint.xml"},
    {"Screen\\Particles\\nicely\\layout.xml", "Screen\\Particles\\nicely\\nicely.xml"},
    {"Screen\\Particles\\Sparks\\Layout.xml", "Screen\\Particles\\Sparks\\sparks.xml"},
    {"Screen\\Particles\\LittleSpark\\layout.xml", "Screen\\Particles\\LittleSpark\\anim.xml"},
};

bool ValidIndex(int index)
{
    return index >= 0 && index < TEffectsManager::kEffectCount;
}

} // namespace

const char* TEffectsManager::LayoutFile(int index)
{
    return ValidIndex(index) ? kEffects[index].layout : "";
}

const char* TEffectsManager::AnimationFile(int index)
{
    return ValidIndex(index) ? kEffects[index].animation : "";
}

void TEffectsManager::Preload()
{
    hxManager* m = hxManager::Get();
    for (int i = 0; i < kEffectCount; ++i) {
        if (m)
            m->LoadLayout(kEffects[i].layout, false);
        ui::Animation(kEffects[i].animation);
        // Hidden right after loading, so that nothing shows before the first PlayEffect.
        HideEffect(i);
    }
}

void TEffectsManager::HideEffect(int index)
{
    if (ValidIndex(index))
        ui::SetOnLayout(kEffects[index].layout, "Visible", "0");
}

void TEffectsManager::PlayEffect(int index, int x, int y, int zOrder, int layer)
{
    if (!ValidIndex(index))
        return;
    // Without its layout (never preloaded) the effect plays nothing.
    hxWidgetSet* set = ui::Layout(kEffects[index].layout);
    if (!set)
        return;
    for (hxWidget* w : *set) {
        // Centres each widget on the point: x 400 and width 64 give Left 368. An odd width is
        // halved downwards, so 65 also gives 368.
        w->SetPropertyIntByName("Left", x - w->GetWidth() / 2, 0);
        w->SetPropertyIntByName("Top", y - w->GetHeight() / 2, 0);
        w->SetPropertyIntByName("zOrder", zOrder, 0);
        w->SetPropertyTextByName("Visible", "1", 0);
        // The effect lies over the scene and must not catch clicks meant for what is under it.
        hxIgnoreMouseClicks(w);
        w->SetPropertyIntByName("Layer", layer, 0);
    }
    if (hxAnimation* a = ui::Animation(kEffects[index].animation))
        a->Play(new ThxFunctor<TEffectsManager>(this, &TEffectsManager::OnEffectAnimationEnd), false);
}

void TEffectsManager::OnEffectAnimationEnd(hxCallbackArgs* args)
{
    // The sender is cast without a check, so this callback may be attached to animations and
    // nothing else.
    const auto* animation = args ? static_cast<const hxAnimation*>(args->sender) : nullptr;
    const char* name = animation ? animation->GetFileName() : nullptr;
    if (!name)
        return;
    // A name that matches no row hides nothing.
    for (int i = 0; i < kEffectCount; ++i)
        if (std::strcmp(name, kEffects[i].animation) == 0) {
            HideEffect(i);
            return;
        }
}

void TEffectsManager::StopAll()
{
    ++stopCount;
    hxAnimationManager* m = hxAnimationManager::Get();
    // Asks for an animation only once it is known to be registered, so effects that were never
    // loaded are passed over. A stopped effect can stay on screen, because hiding is left to the
    // end callback.
    for (const EffectRow& row : kEffects)
        if (m && m->IsRegistered(row.animation))
            m->GetAnimation(row.animation)->Stop();
}

void TEffectsManager::Save(TiXmlNode* parent) const
{
    if (!parent)
        return;
    auto* element = new TiXmlElement("EffectsManager");
    element->SetAttribute("version", 1);
    // The parent owns the element from here on and deletes it with the document; the pointer stays
    // good for adding the children below.
    parent->LinkEndChild(element);
    for (int i = 0; i < kEffectCount; ++i) {
        const std::string child = "effect_anim" + std::to_string(i);
        if (hxAnimation* a = ui::Animation(kEffects[i].animation))
            a->SaveState(element, child.c_str());
    }
}

void TEffectsManager::Load(TiXmlNode* parent)
{
    // A save without this element leaves the animations as they are.
    TiXmlElement* element = parent ? parent->FirstChildElement("EffectsManager") : nullptr;
    if (!element)
        return;
    int version = 0;
    element->QueryIntAttribute("version", &version);
    for (int i = 0; i < kEffectCount; ++i) {
        hxAnimation* a = ui::Animation(kEffects[i].animation);
        if (!a)
            continue;
        const std::string child = "effect_anim" + std::to_string(i);
        auto* done = new ThxFunctor<TEffectsManager>(this, &TEffectsManager::OnEffectAnimationEnd);
        // A result of 0 means the functor was not taken over, so it is deleted here; otherwise it
        // now belongs to the animation and must not be.
        if (a->LoadState(child.c_str(), element, done) == 0)
            delete done; // a missing child leaves the animation as it is
    }
}
