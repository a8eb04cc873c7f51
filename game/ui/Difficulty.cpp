/*
 * Shows three checkboxes that act as one choice and holds the chosen level. Show prepares either a
 * new game or a change of level, a click on a box stores the level and Refresh redraws the boxes
 * and the description from it. OK resumes the game and, for a new game, goes on to the menu's
 * fade-out. The level is stored at the click, so Back closes the window without undoing the
 * choice.
 */
#include "game/ui/Difficulty.h"

#include "game/GameApp.h"
#include "game/ui/Menu.h"
#include "localisation/LocTable.h"
#include "studio/hxFrameworkWidgets.h"
#include "studio/hxGameClock.h"
#include "studio/hxTextLabel.h"

namespace {
constexpr const char* kLayoutDifficulty = "screen\\Difficulty\\layout.xml";

void SetOkHover(bool on)
{
    if (auto* label = dynamic_cast<hxTextLabel*>(ui::Find("difficulty_OK")))
        label->isMouseOver = on;
}
} // namespace

TDifficulty::TDifficulty()
{
    m_callbacks.Add("DifficultyOnOK", [this] { OnOK(); });
    m_callbacks.Add("DifficultyOnBack", [this] { OnBack(); });
    m_callbacks.Add("Difficulty_MouseEnter", [this] { OnMouseEnter(); });
    m_callbacks.Add("Difficulty_MouseLeave", [this] { OnMouseLeave(); });
}

void TDifficulty::Show(bool changeOnly)
{
    // Kept for OnOK, which starts the menu's fade-out just for a new game.
    m_bChangeOnly = changeOnly;
    if (!changeOnly) {
        // A new game starts from a fresh story.
        if (GameApp* app = GetGameApp())
            app->CreateScenes();
        m_iLevel = 1;
    }
    // The level can be assigned from outside and may be 0, which would leave all three boxes
    // unchecked and the description blank.
    if (m_iLevel == 0)
        m_iLevel = 1;
    ui::LoadOverlay(kLayoutDifficulty, false, ui::kHolds);
    // Show and Update have to read the same clock, since the fade compares this time with the
    // later ones.
    m_fOpenTime = static_cast<float>(GetClockTime());
    Refresh();
    Update();
}

void TDifficulty::Refresh()
{
    static const char* const kBoxes[] = {"difficulty_checkbox_1", "difficulty_checkbox_2", "difficulty_checkbox_3"};
    for (int i = 1; i <= 3; ++i) {
        if (auto* box = dynamic_cast<hxCheckBox*>(ui::Find(kBoxes[i - 1]))) {
            Fw::Checkbox* fw = box;
            // Hooks the box to this object, so that its clicks arrive in CheckboxChecked.
            fw->listener = this;
            // Makes the boxes exclusive: level 2 sets them to false, true, false.
            fw->checked = m_iLevel == i;
        }
    }
    static const char* const kTexts[] = {
        "The hint recharges quickly and there are sparkles on active zones...",
        "The hint recharges twice slowly and there are no sparkles on active zones...",
        "No hint available, no skip on mini-games, no sparkles on active zones...",
    };
    if (ui::Find("difficulty_text")) {
        // Level 0 blanks the text; a level outside 0 to 3 leaves the old text standing.
        if (m_iLevel >= 1 && m_iLevel <= 3)
            ui::SetText("difficulty_text", LocGetString("Difficulty.cpp", kTexts[m_iLevel - 1]));
        else if (m_iLevel == 0)
            ui::SetText("difficulty_text", std::string());
    }
}

void TDifficulty::CheckboxChecked(int id, bool checked)
{
    // The box's id is taken as the level. The checked flag is ignored, so clicking the box that is
    // already chosen leaves it chosen after Refresh.
    m_iLevel = id;
    Refresh();
}

void TDifficulty::OnOK()
{
    ui::ResumeGame();
    ui::PlaySound("SE_CLICK_MENU");
    ui::CloseLayout(kLayoutDifficulty);
    if (!m_bChangeOnly)
        if (GameApp* app = GetGameApp(); app && app->Menu())
            app->Menu()->PlayStartFadeOut();
}

void TDifficulty::OnBack()
{
    ui::PlaySound("SE_CLICK_MENU");
    ui::CloseLayout(kLayoutDifficulty);
    // Opened by the options over a game, it goes back to them: their OK is the way back into
    // the game, which would otherwise stand still with no window to leave.
    if (GameApp* app = GetGameApp(); app && app->InGameMenu().m_bOptionsOverGame && app->Menu())
        app->Menu()->m_options.Show();
}

void TDifficulty::OnMouseEnter()
{
    SetOkHover(true);
}

void TDifficulty::OnMouseLeave()
{
    SetOkHover(false);
}

void TDifficulty::Update()
{
    m_fOpenTime = ui::FadeStep(kLayoutDifficulty, m_fOpenTime, static_cast<float>(GetClockTime()), 0.3f, 3.3333333f);
}
