#pragma once
// The difficulty chooser and the keeper of the level (1 to 3) for the rest of the run.
#include "app/CheckboxListener.h"
#include "app/SliderListener.h"
#include "game/ui/UiCommon.h"

class TDifficulty : public Fw::SliderListener, public Fw::CheckboxListener {
public:
    TDifficulty();
    virtual ~TDifficulty() = default;
    TDifficulty(const TDifficulty&) = delete;
    TDifficulty& operator=(const TDifficulty&) = delete;
    // The level is read and written directly by the hint manager, the options and the save.
    TDifficulty& operator=(int level)
    {
        m_iLevel = level;
        return *this;
    }
    // changeOnly false: a new game (fresh scenes, level 1); true: a change from the options.
    virtual void Show(bool changeOnly);
    void CheckboxChecked(int id, bool checked) override;
    void Refresh();
    void Update();

    void OnOK();
    void OnBack();
    void OnMouseEnter();
    void OnMouseLeave();

    float m_fOpenTime = 0.0f;
    bool m_bChangeOnly = false;
    int m_iLevel = 1;

private:
    ui::CallbackSet m_callbacks;
};
