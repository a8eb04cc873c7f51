/*
 * Moves settings between three places: the profile's ini file, the live state in the sound engine
 * and GameApp, and the widgets of the options layout. LoadSettings fills the live state from the
 * file, Show copies it into the widgets and makes this object their listener, and a widget change
 * comes back through ApplyFromWidgets. SaveSettings writes the live state to the file when OnOK
 * asks for it. The credits overlay is opened and closed from here too.
 */
#include "game/ui/Options.h"

#include "game/GameApp.h"
#include "game/GameAnim.h"
#include "game/ui/Difficulty.h"
#include "game/ui/Menu.h"
#include "sound/IniFile.h"
#include "sound/SoundEngine.h"
#include "studio/hxFrameworkWidgets.h"
#include "studio/hxGameClock.h"
#include "studio/hxManager.h"

#include <algorithm>

namespace {
constexpr const char* kOptionsLayout = "screen\\Options\\layout.xml";
constexpr const char* kCreditsLayoutOptions = "screen\\credits\\layout.xml";
constexpr const char* kCreditsLoopOptions = "screen\\credits\\loop.xml";
constexpr uint16_t kMuteBits = 0x000f;

// The path belongs to the main menu's login, so it is empty without an application or a menu;
// ReadInt then gives its defaults and the writers do nothing.
std::string IniPath()
{
    GameApp* app = GetGameApp();
    return app && app->Menu() ? app->Menu()->m_login.GetIniPath() : std::string();
}

int ReadInt(const std::string& ini, const char* key, int def)
{
    return ini.empty() ? def : GetIniInt("Game", key, def, ini);
}

// Keeps a stored percentage in range whatever the file says: 70 gives 0.7, 150 gives 1.0 and -5
// gives 0.
float Gain(int percent)
{
    return std::clamp(static_cast<float>(percent * 0.01), 0.0f, 1.0f);
}

// The fraction is cut off, not rounded: a gain of 0.456 is stored as "45" and comes back through
// Gain as 0.45.
std::string Percent(float gain)
{
    return std::to_string(static_cast<int>(gain * 100.0f));
}

bool InEditor(GameApp* app)
{
    return app->IsEditor() || (hxManager::Get() && hxManager::Get()->IsEditorMode());
}

void SetMuted(bool on)
{
    if (on)
        SndMutedClasses.fetch_or(kMuteBits);
    else
        SndMutedClasses.fetch_and(static_cast<uint16_t>(~kMuteBits));
}

// Without a display only the setting is recorded; SaveSettings and the full-screen checkbox read
// that record.
void SetWindowed(GameApp* app, bool windowed)
{
    if (app->display)
        app->SetWindowedMode(windowed);
    app->windowedSetting = windowed;
}

// Gives null for a widget of another kind as well, so callers test the result and a layout may
// leave a control out.
Fw::Slider* SliderOf(const char* name)
{
    return dynamic_cast<hxSlider*>(ui::Find(name));
}

Fw::Checkbox* CheckboxOf(const char* name)
{
    return dynamic_cast<hxCheckBox*>(ui::Find(name));
}
} // namespace

TOptions::TOptions()
{
    m_callbacks.Add("OptionsOK", [this] { OnOK(); });
    m_callbacks.Add("OptionsCredits", [this] { OnCredits(); });
    m_callbacks.Add("OptionsDifficulty", [this] { OnDifficulty(); });
    m_callbacks.Add("CreditsBackClicked", [this] { OnCreditsBack(); });
}

void TOptions::LoadSettings()
{
    GameApp* app = GetGameApp();
    if (!app)
        return;
    const std::string ini = IniPath();
    // Index 0 holds the effects gain, 1 the music and 3 the ambience; SaveSettings must use the
    // same indices.
    SndClassGain[0] = Gain(ReadInt(ini, "Sound Volume", 90));
    SndClassGain[1] = Gain(ReadInt(ini, "Music Volume", 70));
    SndClassGain[3] = Gain(ReadInt(ini, "Ambient Volume", 70));
    app->SetMainStoryFinished(ReadInt(ini, "m_bSEFinished", 0) != 0);
    if (app->Menu())
        app->Menu()->m_difficulty.m_iLevel = ReadInt(ini, "Difficulty", 0);
    m_bMuteAll = ReadInt(ini, "Muteall", 0) != 0;
    // The window mode is left alone inside the editor, where SaveSettings writes nothing either.
    if (!InEditor(app))
        SetWindowed(app, ReadInt(ini, "Windowed", 0) != 0);
    app->SetCustomCursorMode(ReadInt(ini, "CustomCursor", 1) != 0);
    SetMuted(m_bMuteAll);
}

void TOptions::SaveSettings()
{
    GameApp* app = GetGameApp();
    const std::string ini = IniPath();
    if (!app || ini.empty() || InEditor(app))
        return;
    WriteIniString("Game", "Sound Volume", Percent(SndClassGain[0]), ini);
    WriteIniString("Game", "Music Volume", Percent(SndClassGain[1]), ini);
    WriteIniString("Game", "Ambient Volume", Percent(SndClassGain[3]), ini);
    WriteIniString("Game", "Muteall", m_bMuteAll ? "1" : "0", ini);
    WriteIniString("Game", "Windowed", app->windowedSetting ? "1" : "0", ini);
    WriteIniString("Game", "CustomCursor", app->customCursor ? "1" : "0", ini);
}

bool TOptions::ReadMainStoryFinished()
{
    return ReadInt(IniPath(), "m_bSEFinished", 0) != 0;
}

void TOptions::WriteMainStoryFinished()
{
    const std::string ini = IniPath();
    if (!ini.empty())
        WriteIniString("Game", "m_bSEFinished", "1", ini);
}

void TOptions::Show()
{
    GameApp* app = GetGameApp();
    if (!app)
        return;
    ui::LoadOverlay(kOptionsLayout, false, ui::kHolds);
    m_fFadeStart = static_cast<float>(GetClockTime());
    if (Fw::Slider* s = SliderOf("options_music_slider")) {
        s->listener = this;
        // The ids tell the sliders apart in SliderDragStarted: 1 picks the music sound, any other
        // id the effects sound.
        s->id = 1;
        s->value = SndClassGain[1];
    }
    if (Fw::Slider* s = SliderOf("options_sfx_slider")) {
        s->listener = this;
        s->id = 2;
        s->value = SndClassGain[0];
    }
    if (Fw::Checkbox* c = CheckboxOf("options_checkbox_muteall")) {
        c->listener = this;
        // Bit 0 can stand for the whole group because SetMuted changes the four low bits together.
        c->checked = (SndMutedClasses.load() & 1) != 0;
    }
    RefreshFullscreenCheckbox();
    if (Fw::Checkbox* c = CheckboxOf("options_checkbox_customcursor")) {
        c->listener = this;
        c->checked = app->customCursor;
    }
    Update();
    m_bShown = true;
}

// The box means full screen and the setting means windowed, so the value is inverted here and
// again in ApplyFromWidgets.
void TOptions::RefreshFullscreenCheckbox()
{
    GameApp* app = GetGameApp();
    if (Fw::Checkbox* c = CheckboxOf("options_checkbox_fullscreen"); c && app) {
        c->listener = this;
        c->checked = !app->windowedSetting;
    }
}

// Reads all five controls, whichever one changed; a missing one leaves its setting as it is. The
// sound part comes before the test for the application and so works without one. The ambience gain
// has no control here.
void TOptions::ApplyFromWidgets()
{
    GameApp* app = GetGameApp();
    if (Fw::Slider* s = SliderOf("options_music_slider"))
        SndClassGain[1] = std::clamp(static_cast<float>(s->value), 0.0f, 1.0f);
    if (Fw::Slider* s = SliderOf("options_sfx_slider"))
        SndClassGain[0] = std::clamp(static_cast<float>(s->value), 0.0f, 1.0f);
    if (Fw::Checkbox* c = CheckboxOf("options_checkbox_muteall")) {
        m_bMuteAll = c->checked;
        SetMuted(m_bMuteAll);
    }
    if (!app)
        return;
    if (Fw::Checkbox* c = CheckboxOf("options_checkbox_fullscreen"))
        SetWindowed(app, !c->checked);
    if (Fw::Checkbox* c = CheckboxOf("options_checkbox_customcursor"))
        app->SetCustomCursorMode(c->checked);
}

void TOptions::SliderValueChanged(int id, double value)
{
    ApplyFromWidgets();
}

void TOptions::SliderDragStarted(int id)
{
    ui::PlaySound(id == 1 ? "SE_options_music" : "SE_options_sfx", true);
}

void TOptions::SliderDragEnded(int id)
{
    ui::StopSound("SE_options_music");
    ui::StopSound("SE_options_sfx");
}

void TOptions::CheckboxChecked(int id, bool checked)
{
    ApplyFromWidgets();
}

void TOptions::OnOK()
{
    ui::PlaySound("SE_CLICK_MENU");
    // The order counts: SaveSettings reads the live state, not the widgets, so they are applied
    // first, while their layout is still loaded.
    ApplyFromWidgets();
    SaveSettings();
    ui::CloseLayout(kOptionsLayout);
    ui::StopSound("SE_options_music");
    ui::StopSound("SE_options_sfx");
    m_bShown = false;
    ui::ResumeGame();
}

void TOptions::OnCredits()
{
    // The credits roll on game time, over the main menu and over a game alike: the clock runs
    // again, and the options' hold on it ends here, back under them too.
    if (GameApp* app = GetGameApp())
        app->InGameMenu().m_bOptionsHoldPause = false;
    hxGameClock::Resume();
    ui::LoadOverlay(kCreditsLayoutOptions, false, ui::kHolds);
    GameAnim::Play(kCreditsLoopOptions, nullptr, true);
}

// OnCredits left the options layout loaded, so closing the credits is enough to return to it.
void TOptions::OnCreditsBack()
{
    ui::CloseLayout(kCreditsLayoutOptions);
}

void TOptions::OnDifficulty()
{
    ui::PlaySound("SE_CLICK_MENU");
    ui::CloseLayout(kOptionsLayout);
    m_bShown = false;
    if (GameApp* app = GetGameApp(); app && app->Menu())
        app->Menu()->m_difficulty.Show(true);
}

void TOptions::Update()
{
    m_fFadeStart = ui::FadeStep(kOptionsLayout, m_fFadeStart, static_cast<float>(GetClockTime()), 0.3f, 3.3333333f);
}
