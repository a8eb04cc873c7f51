/*
 * Drives two message windows. THintWindow shows a line of text that goes away after ten seconds of
 * game time or on a click; m_shownTime holds when it appeared, with zero for nothing on show, and
 * ApplyVisibility copies the state to the widgets. THOFoundWindow presents a found item, holds the
 * game while its layout is open and, on OK, runs the continuation given to Show. Both register
 * their button callbacks on construction and need Update to be called for their timing.
 */
#include "game/ui/HintWindow.h"

#include "game/GameApp.h"
#include "game/GameFunctor.h"
#include "game/ui/UiWidgets.h"
#include "localisation/LocEncoding.h"
#include "sound/SoundEffects.h"
#include "studio/hxCallbacks.h"
#include "studio/hxGameClock.h"

#include <tinyxml.h>

#include <algorithm>
#include <cstdio>

namespace {

constexpr const char* kLayoutHintWindow = "screen\\HintWindow\\layout.xml";
constexpr const char* kInAnimation = "screen\\hintwindow\\hint_top.xml";
constexpr const char* kOutAnimation = "screen\\hintwindow\\hint_topb.xml";
constexpr const char* kCentreAnimation = "screen\\hintwindow\\hint_center.xml";
constexpr const char* kFoundLayout = "screen\\SceneryObjectsFound\\layout.xml";

// Compares the functor before removing the name, so that destroying one window leaves a
// registration made by another in place.
void UnregisterOwnHintWindow(const char* name, const ThxFunctorBase* functor)
{
    auto& map = hxRegisterCallback::GetCallbackMap();
    if (auto it = map.find(name); it != map.end() && it->second == functor)
        hxRegisterCallback::UnregisterCallback(name);
}

void PlayEffectHintWindow(const char* key)
{
    if (GameApp* app = GetGameApp(); app && app->SoundEffects())
        app->SoundEffects()->PlaySound(key, false);
}

} // namespace

// ---- THintWindow ----

THintWindow::THintWindow()
{
    // Layouts name these; they find a handler that does nothing.
    m_tutorialBack = std::make_unique<ThxFunctor<THintWindow>>(this, &THintWindow::Nothing);
    m_hintMap = std::make_unique<ThxFunctor<THintWindow>>(this, &THintWindow::Nothing);
    hxRegisterCallback::RegisterCallback("TutorialBackCallback", m_tutorialBack.get());
    hxRegisterCallback::RegisterCallback("OnHintMapClick", m_hintMap.get());
}

THintWindow::~THintWindow()
{
    UnregisterOwnHintWindow("TutorialBackCallback", m_tutorialBack.get());
    UnregisterOwnHintWindow("OnHintMapClick", m_hintMap.get());
}

// Freshly loaded widgets know nothing of the current text, so the state is applied to them at the
// end. Without a manager that last step still runs.
void THintWindow::LoadLayout()
{
    if (hxManager* m = hxManager::Get()) {
        m->LoadLayout(kLayoutHintWindow, false);
        ui::SetOnLayout(kLayoutHintWindow, "Layer", "12");
    }
    ApplyVisibility();
}

void THintWindow::ShowText(const std::string& text, const std::string& colour)
{
    ui::SetText("hint_text", "AnimColor", colour);
    if (!text.empty()) {
        m_visible = true;
        m_text = text;
        m_shownTime = float(GetGameTime());
    } else {
        // An empty text takes the line off at once, and m_text keeps the previous words.
        m_visible = false;
    }
    // A hide that is still playing is stopped first, so it does not run on against the new text.
    if (hxAnimation* out = ui::Animation(kOutAnimation))
        out->Stop();
    if (hxAnimation* in = ui::Animation(kInAnimation))
        in->Play(nullptr, false);
    ApplyVisibility();
}

void THintWindow::ApplyVisibility()
{
    if (hxWidget* text = ui::Find("hint_text")) {
        text->SetPropertyTextByName("Visible", m_visible ? "1" : "0", 0);
        // The text is written just when it is to be seen; a hidden widget keeps its old words.
        if (m_visible)
            text->SetPropertyTextByName("Text", m_text, 1);
    }
    ui::SetVisible("hint_top", m_visible);
}

void THintWindow::Update()
{
    if (ui::IsEditor())
        return;
    // A text shown at 20 is hidden at the first update after 30.
    if (m_shownTime != 0.0f && float(GetGameTime()) > m_shownTime + 10.0f) {
        Hide();
    } else if (m_shownTime == 0.0f) {
        // Zero means nothing is on show, and the hidden state is written to the widgets again on
        // each such update.
        m_visible = false;
        ApplyVisibility();
    }
}

void THintWindow::HideOnClick()
{
    // The first tenth of a second is exempt, so the click that brought the text up does not also
    // close it: shown at 20, a click at 20.05 is ignored and one at 20.2 hides it.
    if (m_shownTime != 0.0f && float(GetGameTime()) > m_shownTime + 0.1f)
        Hide();
}

// Takes the text away at once and forgets it, where Hide plays the out animation and keeps m_text.
void THintWindow::Clear()
{
    m_visible = false;
    m_text.clear();
    m_shownTime = 0.0f;
    if (hxAnimation* out = ui::Animation(kOutAnimation))
        out->Stop();
    ApplyVisibility();
}

void THintWindow::Hide()
{
    if (hxAnimation* out = ui::Animation(kOutAnimation))
        out->Play(new ThxFunctor<THintWindow>(this, &THintWindow::OnHideAnimationEnd), false);
    m_shownTime = 0.0f;
}

void THintWindow::OnHideAnimationEnd(hxCallbackArgs*)
{
    m_visible = false;
}

float THintWindow::GetShownTime() const
{
    return m_text.empty() ? 0.0f : m_shownTime;
}

void THintWindow::Save(TiXmlNode* parent) const
{
    if (!parent)
        return;
    auto* element = new TiXmlElement("HintWindow");
    element->SetAttribute("version", 1);
    element->SetAttribute("bHintBoxVisible", m_visible ? "1" : "0");
    element->SetAttribute("HintBoxText", LocTextToUtf8(m_text));
    char time[64];
    // The time is saved relative to now, so it is negative for a text on show: shown at 20 and
    // saved at 23 gives -3.000000. Nothing on show gives 0.
    std::snprintf(time, sizeof time, "%f", m_shownTime != 0.0f ? double(m_shownTime - float(GetGameTime())) : 0.0);
    element->SetAttribute("HintBoxTime", time);
    parent->LinkEndChild(element);
    const std::pair<const char*, const char*> anims[] = {
        {"HintBoxAnim", kCentreAnimation}, {"HintBoxTopAnim", kInAnimation}, {"HintBoxTopBAnim", kOutAnimation}};
    // An animation that is not loaded still gets an empty child, so the element has the same three
    // children in either case.
    for (const auto& [child, file] : anims) {
        if (hxAnimation* a = ui::Animation(file))
            a->SaveState(element, child);
        else
            element->LinkEndChild(new TiXmlElement(child));
    }
}

void THintWindow::Load(TiXmlNode* parent)
{
    // Only the version is read: after a load the window goes on showing what it showed.
    // A state without the element changes nothing either.
    if (parent && parent->FirstChildElement("HintWindow")) {
        int version = 0;
        parent->FirstChildElement("HintWindow")->QueryIntAttribute("version", &version);
    }
    ApplyVisibility();
}

// ---- THOFoundWindow ----

THOFoundWindow::THOFoundWindow()
{
    m_okClick = std::make_unique<ThxFunctor<THOFoundWindow>>(this, &THOFoundWindow::OnOkClick);
    hxRegisterCallback::RegisterCallback("SOF_OK", m_okClick.get());
}

THOFoundWindow::~THOFoundWindow()
{
    UnregisterOwnHintWindow("SOF_OK", m_okClick.get());
}

// Opens the window for the first award. The continuation is kept until OK is clicked; Forget drops
// it without a call.
void THOFoundWindow::Show(const Awards& awards, ThxFunctorBase* continuation)
{
    m_continuation = continuation;
    if (hxManager* m = hxManager::Get()) {
        m->LoadLayout(kFoundLayout, false);
        ui::SetOnLayout(kFoundLayout, "Layer", "12");
        m->HoldGame(kFoundLayout);
    }
    m_openTime = float(GetClockTime());
    PlayEffectHintWindow("SE_HOFound");
    // One item is displayed however many were awarded: three awards give 1, and an empty list
    // gives 0 and skips the loop.
    const size_t shown = std::min<size_t>(awards.size(), 1);
    for (size_t i = 0; i < shown; ++i) {
        const auto& [widgetName, displayName] = awards[i];
        hxWidget* item = ui::Find(widgetName);
        if (!item) {
            // The picture comes from the item's own widget, so the inventory is asked to provide
            // one if it is not loaded. If the second lookup fails too, the award is passed over.
            if (GameApp* app = GetGameApp())
                app->Inventory().EnsureItemWidget(widgetName);
            item = ui::Find(widgetName);
        }
        if (!item)
            continue;
        const std::string slot = "sof_item" + std::to_string(i + 1);
        std::string image;
        item->GetPropertyTextByName("Image", image);
        ui::SetText(slot, "Visible", "1");
        ui::SetText(slot, "Image", image);
        ui::SetText("sof_item_text", "Text", displayName);
    }
    if (awards.empty())
        ui::SetText("sof_item1", "Visible", "0");
    m_open = true;
    // Sets the starting transparency right away, so the window is not drawn at full strength
    // before its fade begins.
    Update();
}

void THOFoundWindow::OnOkClick(hxCallbackArgs*)
{
    m_open = false;
    if (hxManager* m = hxManager::Get())
        m->CloseLayout(kFoundLayout);
    // The pointer is cleared before the call, so a continuation that opens this window again can
    // store a new one without losing it afterwards. The layout is already closed by then.
    if (ThxFunctorBase* continuation = std::exchange(m_continuation, nullptr))
        continuation->Call(nullptr);
    if (GameApp* app = GetGameApp())
        app->Inventory().ShowPanel();
}

// Closes the window without running the continuation or bringing back the inventory panel.
void THOFoundWindow::Forget()
{
    m_open = false;
    m_openTime = 0.0f;
    m_continuation = nullptr;
    if (hxManager* m = hxManager::Get(); m && ui::Layout(kFoundLayout))
        m->CloseLayout(kFoundLayout);
}

void THOFoundWindow::Update()
{
    if (m_openTime == 0.0f || !ui::Layout(kFoundLayout))
        return;
    const float now = float(GetClockTime());
    if (now < m_openTime + 0.5f) {
        // Half a second of fading in: 0.25 seconds after opening a is 0.5 and the alpha is 127.
        const float a = std::max(0.0f, (now - m_openTime) * 2.0f);
        ui::SetOnLayout(kFoundLayout, "AnimColor", ui::AlphaWhite(int(a * 255.0f)));
    } else {
        ui::SetOnLayout(kFoundLayout, "AnimColor", "0xFFFFFFFF");
        // Zero ends the fade, so later updates return at the top; the window itself stays open.
        m_openTime = 0.0f;
    }
}
