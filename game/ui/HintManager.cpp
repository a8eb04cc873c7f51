/*
 * Runs the HUD's hint button: a click asks the current scene's maker for a hint or, in skip mode,
 * runs the puzzle's callback, and a recharge timed by difficulty follows. The HintTo and
 * SecondHintTo calls end in StartFlight; Update then moves both flights, advances the recharge and
 * refreshes the HUD widgets, in that order. Times are game-time stamps in which zero means that
 * nothing is running. Save stores them as ages and Load turns them back into stamps.
 * RegisterCallbacks has to run before button clicks reach this object.
 */
#include "game/ui/HintManager.h"
#include "game/ui/WindowOrder.h"

#include "game/GameApp.h"
#include "game/SaveGame.h"
#include "game/ui/Menu.h"
#include "game/ui/UiWidgets.h"
#include "localisation/LocTable.h"
#include "sound/SoundEffects.h"
#include "studio/hxCallbacks.h"
#include "studio/hxGameClock.h"
#include "studio/hxMotion.h"
#include "studio/hxXml.h"

#include <tinyxml.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr const char* kButton = "GAMEMENU_R_HINTSKIP_button";
constexpr const char* kHintAnim = "screen\\GameMenu\\animations\\hint.xml";
constexpr const char* kHintDown = "screen\\GameMenu\\animations\\hint_down.xml";
constexpr const char* kGlowLoop = "screen\\GameMenu\\animations\\hint_glow_loop.xml";
constexpr const char* kFlightLayout = "screen\\Particles\\Hint\\layout.xml";
// UpdateHudWidgets shows this set or the skip set, depending on m_bSkipMode.
constexpr const char* kHintWidgets[] = {"GAMEMENU_R_HINT_ani", "GAMEMENU_R_HINT_ani2", "GAMEMENU_R_HINT_text",
                                        "GAMEMENU_R_HINT_text_glow"};
constexpr const char* kSkipWidgets[] = {"GAMEMENU_R_SKIP_ani", "GAMEMENU_R_SKIP_ani2", "GAMEMENU_R_SKIP_text",
                                        "GAMEMENU_R_SKIP_text_glow"};
constexpr const char* kResetWidgets[] = {"GAMEMENU_R_RESET_button", "GAMEMENU_R_RESET_text",
                                         "GAMEMENU_R_RESET_text_glow"};

// The difficulty chosen in the main menu, 1 to 3.
int CurrentDifficulty()
{
    // Without an app or a menu the middle value 2 applies: 40 seconds for a hint, 90 for a skip,
    // and clicks are not blocked.
    GameApp* app = GetGameApp();
    return app && app->Menu() ? app->Menu()->GetDifficulty() : 2;
}

void PlayEffectSound(const char* key)
{
    if (GameApp* app = GetGameApp(); app && app->SoundEffects())
        app->SoundEffects()->PlaySound(key, false);
}

void ShowWindowText(const std::string& text)
{
    if (GameApp* app = GetGameApp())
        app->HintWindow().ShowText(text, "0xFFFFFFFF");
}

std::string AlphaColour(int alpha)
{
    // The alpha, 0 to 255, goes into the top byte over white: 128 gives 0x80ffffff. Leading zeros
    // are not printed, so 0 gives 0xffffff.
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", (unsigned(alpha) << 24) + 0xFFFFFFu);
    return text;
}

// The frame is the recharge in percent, with 100 for a charged button.
void SetHintFrame(int frame)
{
    if (hxAnimation* a = ui::Animation(kHintAnim))
        a->SetFrame(frame, 0, true);
}

void PlayGlowLoop()
{
    if (hxAnimation* a = ui::Animation(kGlowLoop))
        a->Play(nullptr, true);
}

bool HintDownPlaying()
{
    hxAnimation* a = ui::Animation(kHintDown);
    return a && a->IsPlaying();
}

// The button was used: glow off, press animation once.
void PlayButtonUsed()
{
    if (hxAnimation* a = ui::Animation(kGlowLoop))
        a->Stop();
    if (hxAnimation* a = ui::Animation(kHintDown))
        a->Play(nullptr, false);
}

// Removes the entry if it still points at this manager's functor; another manager that has since
// registered under the same name keeps its own.
void UnregisterOwnHintManager(const char* name, const ThxFunctorBase* functor)
{
    auto& map = hxRegisterCallback::GetCallbackMap();
    if (auto it = map.find(name); it != map.end() && it->second == functor)
        hxRegisterCallback::UnregisterCallback(name);
}

// Flights count from 0 and the widget names from 1: n = 0 with "line" gives particle1_hint_line.
std::string FlightWidget(int n, const char* part)
{
    return "particle" + std::to_string(n + 1) + "_hint_" + part;
}

} // namespace

THintManager::THintManager()
{
    Reset();
    m_hintClick = std::make_unique<ThxFunctor<THintManager>>(this, &THintManager::OnHintButtonClick);
    m_resetClick = std::make_unique<ThxFunctor<THintManager>>(this, &THintManager::OnResetButtonClick);
}

THintManager::~THintManager()
{
    // The map holds plain pointers to functors that are freed right after this body, so the
    // entries have to go first.
    UnregisterOwnHintManager("OnGameMenuGetHint", m_hintClick.get());
    UnregisterOwnHintManager("GAMEMENU_R_RESET_button_CLICK", m_resetClick.get());
}

// Back to no scene and a charged hint. Skip mode, the flights and the diagnostic counters keep
// their values.
void THintManager::Reset()
{
    m_maker = nullptr;
    m_fLastHintUse = 0.0f;
    m_bHintAvailable = true;
}

void THintManager::RegisterCallbacks()
{
    hxRegisterCallback::RegisterCallback("OnGameMenuGetHint", m_hintClick.get());
    hxRegisterCallback::RegisterCallback("GAMEMENU_R_RESET_button_CLICK", m_resetClick.get());
    callbacksRegistered = true;
}

float THintManager::GetHintRechargeTime()
{
    return CurrentDifficulty() == 1 ? 20.0f : 40.0f;
}

float THintManager::GetSkipRechargeTime()
{
    return CurrentDifficulty() == 1 ? 45.0f : 90.0f;
}

// These two widgets carry the text that THintWindow shows later; here they get their z-order and
// let clicks through to what lies beneath.
void THintManager::InitWidgets()
{
    if (hxWidget* text = ui::Find("hint_text")) {
        text->SetPropertyIntByName("zOrder", ui::kZMessageText, 0);
        text->SetPropertyTextByName("IgnoreMouseClicks", "1", 0);
        text->SetPropertyTextByName("Text", "", 0);
    }
    if (hxWidget* top = ui::Find("hint_top")) {
        top->SetPropertyIntByName("zOrder", ui::kZMessageTop, 0);
        top->SetPropertyTextByName("Visible", "0", 0);
        top->SetPropertyTextByName("IgnoreMouseClicks", "1", 0);
    }
}

// Draws the charged look for a hint that is ready; during a recharge the frames belong to
// UpdateRecharge and this does nothing.
void THintManager::ShowButtonReady()
{
    if (m_fLastHintUse != 0.0f)
        return;
    SetHintFrame(100);
    PlayGlowLoop();
}

void THintManager::OnHintButtonClick(hxCallbackArgs*)
{
    // With something attached to the cursor, or the journal or guide open, the click is dropped
    // without sound or message.
    GameApp* app = GetGameApp();
    if (app && (app->GameCursor().GetAttachment() || app->InGameMenu().IsJournalOpen() ||
                app->InGameMenu().IsGuideOpen()))
        return;
    // Checked before the two modes part, so difficulty 3 blocks skips as well as hints.
    if (CurrentDifficulty() == 3) {
        ShowWindowText(LocGetString("HintManager.cpp", "Hint and skip function is blocked in professional mode..."));
        return;
    }
    const float now = float(GetGameTime());
    if (m_bSkipMode) {
        // p is the charged share: 30 seconds into a 90-second recharge it is 0.33 and the click is
        // ignored. A start of 0 means the recharge has ended, and p is then not consulted.
        const float p = (now - m_fSkipStartTime) / GetSkipRechargeTime();
        if (m_fSkipStartTime != 0.0f && p < 1.0f)
            return;
        hxRegisterCallback::Run(m_CallBackName, nullptr);
        PlayEffectSound("SE_HINT_USED");
        PlayButtonUsed();
        // A skip uses up the hint too: its recharge counts from the click, a time read before the
        // callback ran.
        m_bHintAvailable = false;
        m_fLastHintUse = now;
        return;
    }
    if (!m_bHintAvailable)
        return;
    PlayEffectSound("SE_HINT_USED");
    // Without a scene there is nobody to answer; the hint stays available.
    if (!m_maker || !m_maker->MakeHint())
        return;
    m_bHintAvailable = false;
    PlayButtonUsed();
    m_fLastHintUse = float(GetGameTime());
}

void THintManager::OnResetButtonClick(hxCallbackArgs*)
{
    if (m_maker)
        m_maker->ResetPuzzle();
}

void THintManager::ResetTimer()
{
    m_fLastHintUse = float(GetGameTime());
    m_bSkipMode = false;
}

void THintManager::EnterSkipMode(const std::string& callbackName, float elapsed)
{
    m_bSkipMode = true;
    // The start is moved back by the time already served: at game time 100 with 30 elapsed it
    // becomes 70, which leaves 60 of 90 seconds.
    m_fSkipStartTime = float(GetGameTime()) - elapsed;
    m_CallBackName = callbackName;
}

void THintManager::LeaveSkipMode()
{
    m_bSkipMode = false;
    // In skip mode the frame showed the skip's progress. A hint recharge still running redraws it
    // at the next update; a hint already charged is not redrawn there, so the full frame is set
    // here.
    if ((float(GetGameTime()) - m_fLastHintUse) / GetHintRechargeTime() >= 1.0f)
        SetHintFrame(100);
}

float THintManager::GetSkipElapsed() const
{
    return m_bSkipMode ? float(GetGameTime()) - m_fSkipStartTime : 0.0f;
}

// Runs the skip without looking at recharge, difficulty or open windows. Outside skip mode the
// call is counted but nothing runs.
void THintManager::ForceSkip()
{
    ++forcedSkips;
    if (m_bSkipMode)
        hxRegisterCallback::Run(m_CallBackName, nullptr);
}

// Asks for a hint whatever the recharge says, and leaves m_bHintAvailable and the recharge as they
// were.
void THintManager::ForceHint()
{
    ++forcedHints;
    PlayEffectSound("SE_HINT_USED");
    if (m_maker)
        m_maker->MakeHint();
}

void THintManager::ShowText(const std::string& text)
{
    ShowWindowText(text);
}

void THintManager::HintNothingToDo()
{
    ShowWindowText(LocGetCommon("Nothing to do here now..."));
    HintToPoint(509, 630, 0);
    if (GameApp* app = GetGameApp())
        app->Inventory().HidePanel();
}

void THintManager::ShowLensHint()
{
    ShowWindowText(LocGetCommon("I feel something strange here... I'd better look on it through lens."));
}

// Left 400 and Width 100 give an x of 450. Without the button x and y stay untouched, which is why
// callers set both to 0 first.
bool THintManager::GetButtonCentre(float* x, float* y)
{
    hxWidget* button = ui::Find(kButton);
    if (!button)
        return false; // flights then start at the screen's corner
    *x = button->GetPropertyFloatByName("Left") + button->GetPropertyFloatByName("Width") * 0.5f;
    *y = button->GetPropertyFloatByName("Top") + button->GetPropertyFloatByName("Height") * 0.5f;
    return true;
}

// n is 0 or 1. A new call for the same n replaces the flight in progress and starts again from the
// button.
void THintManager::StartFlight(int n, int x, int y)
{
    m_target[n][0] = float(x);
    m_target[n][1] = float(y);
    if (hxManager* m = hxManager::Get())
        m->LoadLayout(kFlightLayout, false);
    // The flights only show where to look: whatever the layout says, a click goes through
    // them to the scene or the HUD beneath.
    for (int k = 0; k < 2; ++k)
        for (const char* part : {"line", "round"})
            hxIgnoreMouseClicks(ui::Find(FlightWidget(k, part)));
    m_flightStart[n] = float(GetGameTime());
    float ox = 0.0f, oy = 0.0f;
    GetButtonCentre(&ox, &oy);
    const float dx = m_target[n][0] - ox;
    const float dy = m_target[n][1] - oy;
    // The time grows with the square root of the distance: the factor is about 1/1260, so 1260
    // units take 1.4 seconds and 315 take 0.7. A target right on the button gives 0, which
    // UpdateFlight allows for.
    m_flightDuration[n] = std::sqrt(std::sqrt(dx * dx + dy * dy) * 0.0007936508f) * 1.4f;
}

// The layer goes unused: UpdateFlight puts both flight widgets on layer 12.
void THintManager::HintToPoint(int x, int y, int)
{
    StartFlight(0, x, y);
}

void THintManager::SecondHintToPoint(int x, int y, int)
{
    StartFlight(1, x, y);
}

namespace {

// The centre of a widget as the hint operations take it.
void WidgetCentre(hxWidget* w, int* x, int* y, int* layer)
{
    *x = hxToInt(w->GetLeft() + float(w->GetWidth() / 2));
    *y = hxToInt(w->GetTop() + float(w->GetHeight() / 2));
    *layer = w->GetPropertyIntByName("Layer");
}

} // namespace

// Null is ignored, so the version that takes a name can pass on a failed lookup unchecked.
void THintManager::HintToWidget(hxWidget* widget)
{
    if (!widget)
        return;
    int x, y, layer;
    WidgetCentre(widget, &x, &y, &layer);
    HintToPoint(x, y, layer);
}

void THintManager::SecondHintToWidget(hxWidget* widget)
{
    if (!widget)
        return;
    int x, y, layer;
    WidgetCentre(widget, &x, &y, &layer);
    SecondHintToPoint(x, y, layer);
}

void THintManager::PlayNicelyEffectOnWidget(hxWidget* widget)
{
    if (!widget)
        return;
    int x, y, layer;
    WidgetCentre(widget, &x, &y, &layer);
    PlayNicelyEffectAt(x, y, layer);
}

void THintManager::HintToWidgetName(const std::string& name)
{
    HintToWidget(ui::Find(name));
}

void THintManager::SecondHintToWidgetName(const std::string& name)
{
    SecondHintToWidget(ui::Find(name));
}

void THintManager::PlayNicelyEffectOnWidgetName(const std::string& name)
{
    PlayNicelyEffectOnWidget(ui::Find(name));
}

void THintManager::PlayNicelyEffectAt(int x, int y, int layer)
{
    if (GameApp* app = GetGameApp())
        app->Effects().PlayEffect(2, x, y, ui::kZHintEffect, layer);
}

void THintManager::PlayFoundEffectAt(int x, int y, int layer)
{
    if (GameApp* app = GetGameApp())
        app->Effects().PlayEffect(0, x, y, ui::kZFoundEffect, layer);
}

// Works out the whole picture from the start stamp, so nothing else records progress. With a
// duration of 1 second the line travels from 0 to 1 and fades from 0.8; the round widget fades in
// over that same 0.8 to 1, stays full until 3, fades out by 3.5 and is then hidden.
void THintManager::UpdateFlight(int n, float now)
{
    hxWidget* line = ui::Find(FlightWidget(n, "line"));
    if (!line)
        return;
    hxWidget* circle = ui::Find(FlightWidget(n, "round"));
    const float start = m_flightStart[n];
    // Zero means no flight was started. A stamp that is not yet in the past, such as one set at
    // this same game time, draws nothing either.
    if (start == 0.0f || !(start < now)) {
        if (circle) {
            circle->SetPropertyTextByName("Visible", "0", 0);
            line->SetPropertyTextByName("Visible", "0", 0);
        }
        return;
    }
    const float elapsed = now - start;
    const float dur = m_flightDuration[n];
    const float tx = m_target[n][0], ty = m_target[n][1];
    if (elapsed < dur) {
        const float frac = elapsed / dur;
        float ox = 0.0f, oy = 0.0f;
        // The button's place is read again on each update, so the path follows a button that
        // moves, while the duration stays as set at the start.
        GetButtonCentre(&ox, &oy);
        const float dx = tx - ox, dy = ty - oy;
        const float w = line->GetPropertyFloatByName("Width");
        const float h = line->GetPropertyFloatByName("Height");
        line->SetPropertyTextByName("Visible", "1", 0);
        line->SetPropertyTextByName("Layer", "12", 0);
        line->SetPropertyFloatByName("Left", ox + dx * frac - w * 0.5f, 0);
        line->SetPropertyFloatByName("Top", oy + dy * frac - h * 0.5f, 0);
        line->SetPropertyFloatByName("Rotate", -90.0f - GetVectorAngle(dx, dy) * 57.2957763671875f, 0);
        line->SetPropertyFloatByName("TileAnimFrameIndex", frac * 32.0f, 0);
        // Full strength for 80 percent of the way, then fading out: at 0.9 the factor is 1 - 0.1 *
        // 5 = 0.5.
        line->SetPropertyTextByName(
            "Color", frac < 0.8f ? std::string("0xFFFFFFFF") : AlphaColour(hxToInt(255.0f * (1.0f - (frac - 0.8f) * 5.0f))),
            0);
    } else {
        line->SetPropertyTextByName("Visible", "0", 0);
    }
    if (elapsed >= 0.8f * dur) {
        // t runs from 0 to 1 over the last fifth of the flight. A duration of 0 would divide by
        // zero, so t becomes 2, which skips the fade-in and shows the widget at full strength at
        // once.
        const float t = dur > 0.0f ? std::max(0.0f, (elapsed - 0.8f * dur) / (0.2f * dur)) : 2.0f;
        std::string colour;
        if (t <= 1.0f) {
            colour = AlphaColour(hxToInt(255.0f * t));
        } else if (elapsed <= dur + 2.0f) {
            colour = "0xFFFFFFFF";
        } else {
            // The fade-out takes half a second: 0.25 seconds into it f is 0.5, and after 0.5
            // seconds it is negative, which gives full transparency.
            const float f = 1.0f - (elapsed - (dur + 2.0f)) * 2.0f;
            colour = f >= 0.0f ? AlphaColour(hxToInt(255.0f * std::min(f, 1.0f))) : "0x0";
        }
        // The same moment at which f turns negative, so the widget is already transparent when it
        // is hidden.
        const bool spent = elapsed > dur + 2.5f;
        if (circle && spent) {
            circle->SetPropertyTextByName("Color", colour, 0);
            circle->SetPropertyTextByName("Visible", "0", 0);
        } else if (circle) {
            const float w = circle->GetPropertyFloatByName("Width");
            const float h = circle->GetPropertyFloatByName("Height");
            circle->SetPropertyTextByName("Layer", "12", 0);
            circle->SetPropertyTextByName("Color", colour, 0);
            circle->SetPropertyTextByName("Visible", "1", 0);
            circle->SetPropertyFloatByName("Left", tx - w * 0.5f, 0);
            circle->SetPropertyFloatByName("Top", ty - h * 0.5f, 0);
            circle->SetPropertyFloatByName("TileAnimFrameIndex", (elapsed - 0.7f * dur + 1000.0f) * 6.0f, 0);
        }
    } else if (circle) {
        circle->SetPropertyTextByName("Visible", "0", 0);
    }
}

// Handles one recharge at a time, the skip's in skip mode and otherwise the hint's. As both are
// stamps, time spent in skip mode still counts for the hint, whose completion is handled after
// skip mode ends. A hint used at 100 on difficulty 2 shows frame 25 at 110 and is ready at 140.
void THintManager::UpdateRecharge(float now)
{
    // A skip start before game time 0 (a saved elapsed time larger than the game time so
    // far) is still a running recharge.
    if (m_bSkipMode && m_fSkipStartTime != 0.0f) {
        const float p = std::min(1.0f, (now - m_fSkipStartTime) / GetSkipRechargeTime());
        // While the press animation plays the frame is left alone; the recharge itself goes on
        // counting.
        if (!HintDownPlaying())
            SetHintFrame(hxToInt(p * 100.0f));
        if (p >= 1.0f) {
            // Zero closes this branch for later updates, so the glow is started once per recharge.
            m_fSkipStartTime = 0.0f;
            PlayGlowLoop();
        }
    } else if (!m_bSkipMode && m_fLastHintUse != 0.0f) {
        const float p = std::min(1.0f, (now - m_fLastHintUse) / GetHintRechargeTime());
        if (!HintDownPlaying())
            SetHintFrame(hxToInt(p * 100.0f));
        if (p >= 1.0f) {
            // Both members are set before the maker is told, so an OnHintAvailable that asks the
            // manager finds a charged hint.
            m_bHintAvailable = true;
            m_fLastHintUse = 0.0f;
            if (m_maker)
                m_maker->OnHintAvailable();
            PlayGlowLoop();
        }
    }
}

void THintManager::UpdateHudWidgets(float now)
{
    if (ui::Find("GAMEMENU_R_HINT_ani")) {
        for (const char* name : kHintWidgets)
            ui::SetText(name, "Visible", m_bSkipMode ? "0" : "1");
        for (const char* name : kSkipWidgets)
            ui::SetText(name, "Visible", m_bSkipMode ? "1" : "0");
        // A running skip recharge hides the glow widget; a hint recharge leaves it visible.
        const bool recharging =
            m_bSkipMode && m_fSkipStartTime != 0.0f && (now - m_fSkipStartTime) / GetSkipRechargeTime() < 1.0f;
        ui::SetText("GAMEMENU_R_b_up_hint_glow", "Visible", recharging ? "0" : "1");
    }
    const bool reset = m_maker && m_maker->CanResetPuzzle();
    for (const char* name : kResetWidgets)
        ui::SetText(name, "Visible", reset ? "1" : "0");
}

void THintManager::Update()
{
    for (int n = 0; n < 2; ++n)
        UpdateFlight(n, float(GetGameTime()));
    // Runs before the widgets are refreshed, because a recharge that ends here changes the
    // m_fSkipStartTime they read.
    UpdateRecharge(float(GetGameTime()));
    UpdateHudWidgets(float(GetGameTime()));
}

void THintManager::Save() const
{
    GameApp* app = GetGameApp();
    TiXmlElement* root = app ? app->GetSaveRootElement() : nullptr;
    if (!root)
        return;
    RemoveXmlChildElement("HintManager", root);
    auto* element = new TiXmlElement("HintManager");
    const float now = float(GetGameTime());
    // Ages are saved instead of stamps, because the game time may differ at loading: used at 100
    // and saved at 112 gives 12. For a charged hint the attribute is left out, and Load takes its
    // absence as charged.
    if (m_fLastHintUse != 0.0f)
        element->SetAttribute("m_fLastHintUse", hxToInt(now - m_fLastHintUse));
    element->SetAttribute("m_bSkipMode", m_bSkipMode ? "1" : "0");
    element->SetAttribute("m_fSkipStartTime", m_fSkipStartTime != 0.0f ? hxToInt(now - m_fSkipStartTime) : 0);
    element->SetAttribute("m_CallBackName", m_CallBackName);
    element->SetAttribute("m_bHintAvailable", m_bHintAvailable ? "1" : "0");
    // The root owns the element from here on.
    root->LinkEndChild(element);
}

void THintManager::Load()
{
    GameApp* app = GetGameApp();
    TiXmlElement* root = app ? app->GetSaveRootElement() : nullptr;
    TiXmlElement* element = root ? root->FirstChildElement("HintManager") : nullptr;
    // Without the element (an old or damaged save) the state stays as the new game had it.
    if (!element)
        return;
    const float now = float(GetGameTime());
    double lastUse = 0.0;
    if (element->QueryDoubleAttribute("m_fLastHintUse", &lastUse) == TIXML_SUCCESS) {
        // At game time 50 a saved age of 12 gives the stamp 38, so the recharge goes on where it
        // stood.
        m_fLastHintUse = now - ClampSavedSeconds(lastUse);
    } else {
        m_fLastHintUse = 0.0f;
        SetHintFrame(100);
    }
    ReadXmlBoolAttribute(element, "m_bHintAvailable", &m_bHintAvailable);
    // The scene entered before this load offered its own skip, or none: a saved skip mode is
    // kept only for the callback that scene set, so the button never skips another puzzle.
    const bool sceneSkip = m_bSkipMode;
    const float sceneSkipStart = m_fSkipStartTime;
    const std::string sceneCallback = m_CallBackName;
    ReadXmlBoolAttribute(element, "m_bSkipMode", &m_bSkipMode);
    double skipAge = 0.0;
    // A missing attribute leaves skipAge at 0, which becomes a start of 0 below: no recharge
    // running.
    element->QueryDoubleAttribute("m_fSkipStartTime", &skipAge);
    const float skip = ClampSavedSeconds(skipAge);
    m_fSkipStartTime = skip != 0.0f ? now - skip : 0.0f;
    ReadXmlStringAttribute(element, &m_CallBackName, "m_CallBackName");
    // If the save names callback A and the scene set B, all three members go back to what the
    // scene had.
    if (m_bSkipMode && !(sceneSkip && m_CallBackName == sceneCallback)) {
        m_bSkipMode = sceneSkip;
        m_fSkipStartTime = sceneSkipStart;
        m_CallBackName = sceneCallback;
        // The hint's stamp was restored further up, so LeaveSkipMode can judge from it whether to
        // draw the full frame.
        if (!sceneSkip)
            LeaveSkipMode();
    }
}
