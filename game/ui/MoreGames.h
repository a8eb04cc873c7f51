#pragma once
// The more-games screen: an advertisement whose picture opens the web page named in the
// program folder's "game.ini".
#include "app/CheckboxListener.h"
#include "app/SliderListener.h"
#include "game/ui/UiCommon.h"

#include <string>

class TMoreGames : public Fw::SliderListener, public Fw::CheckboxListener {
public:
    TMoreGames();
    virtual ~TMoreGames() = default;
    TMoreGames(const TMoreGames&) = delete;
    TMoreGames& operator=(const TMoreGames&) = delete;
    virtual void Show();
    void Update();
    void OnExit();
    void OnGotoWeb();

    float m_fOpenTime = 0.0f;

private:
    ui::CallbackSet m_callbacks;
};
