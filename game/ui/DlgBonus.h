#pragma once
// The story chooser: main story or bonus chapter, the progress, the two resets and the
// developer unlock of the bonus chapter.
#include "game/ui/UiCommon.h"

class TDlgBonus {
public:
    TDlgBonus();
    virtual ~TDlgBonus() = default;
    TDlgBonus(const TDlgBonus&) = delete;
    TDlgBonus& operator=(const TDlgBonus&) = delete;
    virtual void Show();
    void UpdateProgress();
    void Update();

    // The progress percentage shown for a chapter and the main-story save's flags.
    static float ProgressPercent(int chapter, bool finished, bool progressScr1);

    void OnBack();
    void OnBonus();
    void OnResetMainStory();
    void OnResetBonusChapter();
    void ResetMainStory();
    void ResetBonusChapter();
    void OnUnlockAll();

    float m_fOpenTime = 0.0f;

private:
    ui::CallbackSet m_callbacks;
};
