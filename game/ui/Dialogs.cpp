/*
 * Both boxes follow one path: Show stores the continuations, loads the layout as an overlay that
 * holds the game and notes the opening time; Update passes that time through the fade step; a
 * button closes the layout and then runs its continuation. The boxes keep no open flag, so the
 * loaded layout is itself the open state. Each Show replaces the continuations of the one before.
 */
#include "game/ui/Dialogs.h"

#include "app/Widget.h"
#include "studio/hxCallbacks.h"
#include "studio/hxGameClock.h"
#include "studio/hxManager.h"
#include "studio/hxTextLabel.h"
#include "studio/hxWidget.h"

namespace {
constexpr const char* kOkLayout = "screen\\OK\\layout.xml";
constexpr const char* kYnLayout = "screen\\YesNo\\layout.xml";
constexpr float kFadeSecondsDialogs = 0.5f;
// One over the seconds above (0.5 * 2.0 = 1), so the two have to change together.
constexpr float kFadeRateDialogs = 2.0f;

float NowDialogs()
{
    return static_cast<float>(GetGameTime());
}

void SetIntIfThere(const char* widget, const char* property, int value)
{
    if (hxWidget* w = ui::Find(widget))
        w->SetPropertyIntByName(property, value, 1);
}
} // namespace

TDlgOK::TDlgOK()
{
    m_callbacks.Add("OK_button", [this] { OnOKClick(); });
}

TDlgOK::~TDlgOK() = default;

void TDlgOK::Show(std::string text, ThxFunctorBase* onOK)
{
    // Takes ownership: the next Show deletes this functor unless it is still running, so each call
    // needs a fresh one, not one that is kept or shared elsewhere.
    m_onOK.reset(onOK);
    m_text = text;
    ui::LoadOverlay(kOkLayout, true, ui::kHolds);
    m_fOpenTime = NowDialogs();
    ui::SetText("OK_Text", text);
    // A text the box cannot hold (a long path, a translation) is set smaller, not cut off.
    if (auto* label = dynamic_cast<hxTextLabel*>(ui::Find("OK_Text")))
        label->FitTextToBox(0.6f);
    Update();
}

void TDlgOK::Update()
{
    m_fOpenTime = ui::FadeStep(kOkLayout, m_fOpenTime, NowDialogs(), kFadeSecondsDialogs, kFadeRateDialogs);
}

bool TDlgOK::IsOpen() const
{
    hxManager* m = hxManager::Get();
    return m && m->GetLayout(kOkLayout);
}

bool TDlgOK::IsTopWindow() const
{
    hxManager* m = hxManager::Get();
    return m && m->HoldingLayout() == kOkLayout;
}

void TDlgOK::OnOKClick()
{
    ui::PlaySound("SE_CLICK_MENU");
    // Closed before the continuation runs: one that calls Show again loads the layout anew, and
    // closing it afterwards would take the new box away.
    ui::CloseLayout(kOkLayout);
    if (std::shared_ptr<ThxFunctorBase> run = m_onOK)
        run->Call(nullptr);
}

TDlgYN::TDlgYN()
{
    m_callbacks.Add("YN_Yes", [this] { OnYesClick(); });
    m_callbacks.Add("YN_No", [this] { OnNoClick(); });
}

TDlgYN::~TDlgYN() = default;

void TDlgYN::Show(int variant, std::string text, ThxFunctorBase* onYes, ThxFunctorBase* onNo)
{
    m_iVariant = variant;
    m_onYes.reset(onYes);
    m_onNo.reset(onNo);
    ui::LoadOverlay(kYnLayout, true, ui::kHolds);
    m_fOpenTime = NowDialogs();
    ui::SetText("YN_Text", text);
    if (hxWidget* back = ui::Find("YN_Back1"))
        back->GetFwWidget()->visible = true;
    // The layout carries three fixed texts and the variant shows one of them: 1 gives 0, 1, 0.
    // Variant 3 hides all three and leaves just the caller's text.
    SetIntIfThere("YN_TextDelPlr", "Visible", variant == 0 ? 1 : 0);
    SetIntIfThere("YN_TextExit", "Visible", variant == 1 ? 1 : 0);
    SetIntIfThere("YN_TextTutorial", "Visible", variant == 2 ? 1 : 0);
    if (variant == 3)
        SetIntIfThere("YN_Text", "Top", 270);
    Update();
}

void TDlgYN::Update()
{
    m_fOpenTime = ui::FadeStep(kYnLayout, m_fOpenTime, NowDialogs(), kFadeSecondsDialogs, kFadeRateDialogs);
}

void TDlgYN::Answer(const std::shared_ptr<ThxFunctorBase>& continuation)
{
    ui::PlaySound("SE_CLICK_MENU");
    ui::CloseLayout(kYnLayout);
    // The parameter refers to m_onYes or m_onNo itself, so without this copy a continuation that
    // calls Show would destroy the functor it is running in.
    if (std::shared_ptr<ThxFunctorBase> run = continuation)
        run->Call(nullptr);
}

void TDlgYN::OnYesClick()
{
    Answer(m_onYes);
}

void TDlgYN::OnNoClick()
{
    Answer(m_onNo);
}
