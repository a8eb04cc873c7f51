#pragma once
// The OK message box and the yes/no question box that any part of the game raises over the
// screen; each fades in, closes on a button and then runs the continuation it was given.
#include "game/ui/UiCommon.h"

#include <memory>
#include <string>

class ThxFunctorBase;

class TDlgOK {
public:
    TDlgOK();
    virtual ~TDlgOK();
    TDlgOK(const TDlgOK&) = delete;
    TDlgOK& operator=(const TDlgOK&) = delete;
    // Takes the continuation (may be null); it runs after OK. A backslash and an "n" in the
    // text break its line; a text too long for the box is set smaller.
    virtual void Show(std::string text, ThxFunctorBase* onOK);
    virtual void Init() {}
    void Update();
    void OnOKClick();
    bool IsOpen() const;
    // The text it was last shown with.
    const std::string& Text() const { return m_text; }
    // No other window that holds the game was opened after it.
    bool IsTopWindow() const;

    float m_fOpenTime = 0.0f;

private:
    std::string m_text;
    // Shared so that a continuation that raises the box again outlives its own call.
    std::shared_ptr<ThxFunctorBase> m_onOK;
    ui::CallbackSet m_callbacks;
};

class TDlgYN {
public:
    TDlgYN();
    virtual ~TDlgYN();
    TDlgYN(const TDlgYN&) = delete;
    TDlgYN& operator=(const TDlgYN&) = delete;
    // variant 0 delete player, 1 exit, 2 tutorial, 3 free question ("YN_Text" moved down).
    virtual void Show(int variant, std::string text, ThxFunctorBase* onYes, ThxFunctorBase* onNo);
    virtual void Init() {}
    void Update();
    void OnYesClick();
    void OnNoClick();

    float m_fOpenTime = 0.0f;
    int m_iVariant = 0;

private:
    void Answer(const std::shared_ptr<ThxFunctorBase>& continuation);

    std::shared_ptr<ThxFunctorBase> m_onYes;
    std::shared_ptr<ThxFunctorBase> m_onNo;
    ui::CallbackSet m_callbacks;
};
