/*
 * Offers the main story and the bonus chapter, with the progress made and a reset for each. Show
 * loads the layout and has UpdateProgress fill it from what GameApp reads of the saves; the
 * buttons then go to the menu, to a message or to the yes/no box. A reset runs in two steps: the
 * button asks, and the Yes continuation picks the story and resets it. Whether the bonus chapter
 * is open is asked of GameApp each time and not stored here.
 */
#include "game/ui/DlgBonus.h"

#include "game/GameApp.h"
#include "game/GameFunctor.h"
#include "game/ui/Menu.h"
#include "game/ui/Options.h"
#include "localisation/LocTable.h"
#include "studio/hxGameClock.h"

#include <cstdio>

namespace {
constexpr const char* kLayoutDlgBonus = "screen\\DLG_SECE\\layout.xml";

TMenu* MenuDlgBonus()
{
    GameApp* app = GetGameApp();
    return app ? app->Menu() : nullptr;
}

bool MainStoryFinished()
{
    GameApp* app = GetGameApp();
    return app && app->MainStoryFinished();
}

void SetHover(const char* animation)
{
    if (hxWidget* w = ui::Find("SECE_Target_BONUS"))
        w->SetPropertyTextByName("HoverAnimation", animation, 1);
}
} // namespace

TDlgBonus::TDlgBonus()
{
    m_callbacks.Add("SECE_Back", [this] { OnBack(); });
    m_callbacks.Add("SECE_Normal", [] {
        if (TMenu* menu = MenuDlgBonus())
            menu->StartMainStory();
    });
    m_callbacks.Add("SECE_Bonus", [this] { OnBonus(); });
    m_callbacks.Add("SECE_NORMAL_RESET", [this] { OnResetMainStory(); });
    m_callbacks.Add("SECE_BONUS_RESET", [this] { OnResetBonusChapter(); });
    m_callbacks.Add("SECE_UnlockCE", [this] { OnUnlockAll(); });
}

void TDlgBonus::Show()
{
    ui::LoadOverlay(kLayoutDlgBonus, true, ui::kHolds);
    m_fOpenTime = static_cast<float>(GetGameTime());
    UpdateProgress();
    Update();
}

// Each chapter is worth a ninth of the whole, less 5 points: chapter 4 gives 44.4 - 5 = 39.4,
// chapter 9 gives 95, and 100 is kept for a finished story. Chapter 0 would give -5, so it becomes
// 2 when progressScr1 is set and 0 otherwise.
float TDlgBonus::ProgressPercent(int chapter, bool finished, bool progressScr1)
{
    if (finished)
        return 100.0f;
    float x = static_cast<float>(chapter) * 11.111111f - 5.0f;
    if (x <= 0.0f)
        x = progressScr1 ? 2.0f : 0.0f;
    return x;
}

void TDlgBonus::UpdateProgress()
{
    GameApp* app = GetGameApp();
    int chapter = app ? app->ReadCurrentChapter() : 0;
    // Kept within 0 to 9, because the number also names the picture loaded below; one outside that
    // range would ask for another file name.
    if (chapter >= 9)
        chapter = 9;
    if (chapter < 0)
        chapter = 0;
    // Preset to false, so that without a GameApp the progress reads 0%.
    bool scr7 = false, finished = false, scr1 = false;
    if (app)
        app->ReadMainStoryProgress(finished, scr1, scr7);
    char text[64];
    std::snprintf(text, sizeof text, "screen\\DLG_SECE\\%d", chapter);
    if (hxWidget* w = ui::Find("SECE_state"))
        w->SetPropertyTextByName("Image", text, 1);
    // Rounded to a whole number: chapter 4 of an unfinished story shows as 39%.
    std::snprintf(text, sizeof text, "Game Progress: %.0f%%", static_cast<double>(ProgressPercent(chapter, finished, scr1)));
    ui::SetText("SECE_GameProgressText", text);
    // The lock goes by GameApp's own answer, while the percentage above uses the flag read with
    // the progress.
    const bool unlocked = MainStoryFinished();
    if (!unlocked)
        SetHover("");
    else
        ui::SetVisible("SECE_lock", false);
    // The unlock button is for developer profiles, named in the program's settings.
    ui::SetVisible("SECE_UNLOCK_ALL", app && app->IsDeveloperProfile());
    ui::SetVisible("SECE_BONUS_Text", unlocked);
    ui::SetVisible("SECE_BONUS_RESET", unlocked);
}

void TDlgBonus::Update()
{
    m_fOpenTime = ui::FadeStep(kLayoutDlgBonus, m_fOpenTime, static_cast<float>(GetGameTime()), 0.5f, 2.0f);
}

void TDlgBonus::OnBack()
{
    ui::PlaySound("SE_CLICK_MENU");
    ui::CloseLayout(kLayoutDlgBonus);
}

void TDlgBonus::OnBonus()
{
    // Asked again at the click, so a story finished or unlocked since the last UpdateProgress
    // counts at once.
    if (MainStoryFinished()) {
        if (TMenu* menu = MenuDlgBonus())
            menu->StartBonusChapter();
    } else {
        ui::ShowMessage(LocGetString("DlgBonus.cpp", "Please play all the chapters of the Main Story to unlock the BONUS chapter."));
    }
}

void TDlgBonus::OnResetMainStory()
{
    if (GameApp* app = GetGameApp())
        app->YesNoBox().Show(3, LocGetCommon("Do you want to reset your game progress in Main Story?"),
                             MakeFunctor([this](hxCallbackArgs*) { ResetMainStory(); }), MakeFunctor([](hxCallbackArgs*) {}));
}

void TDlgBonus::OnResetBonusChapter()
{
    if (GameApp* app = GetGameApp())
        app->YesNoBox().Show(3, LocGetCommon("Do you want to reset your game progress in Bonus Chapter?"),
                             MakeFunctor([this](hxCallbackArgs*) { ResetBonusChapter(); }), MakeFunctor([](hxCallbackArgs*) {}));
}

void TDlgBonus::ResetMainStory()
{
    ui::ShowMessage(LocGetString("DlgBonus.cpp", "Your progress in game Main Story was reset, you may start from the very beginning."));
    // The story is chosen first, because ResetProgress is not told which one to reset.
    if (TMenu* menu = MenuDlgBonus())
        menu->m_login.SetBonusChapter(false);
    if (GameApp* app = GetGameApp())
        app->ResetProgress();
}

void TDlgBonus::ResetBonusChapter()
{
    ui::ShowMessage(LocGetString("DlgBonus.cpp", "Your progress in Bonus Chapter was reset, you may start from the very beginning."));
    if (!MainStoryFinished())
        return;
    // As in ResetMainStory, the choice comes before the reset, here with the bonus chapter
    // selected.
    if (TMenu* menu = MenuDlgBonus())
        menu->m_login.SetBonusChapter(true);
    if (GameApp* app = GetGameApp())
        app->ResetProgress();
}

void TDlgBonus::OnUnlockAll()
{
    GameApp* app = GetGameApp();
    // The profile is checked here too, since the button's visibility is only as fresh as the last
    // UpdateProgress.
    if (!app || !app->IsDeveloperProfile())
        return;
    app->SetMainStoryFinished(true);
    TOptions::WriteMainStoryFinished();
    // Gives the target back the hover animation that UpdateProgress cleared while the chapter was
    // locked.
    SetHover("screen\\DLG_SECE\\hover_CE.xml");
    ui::SetVisible("SECE_lock", false);
}
