/*
 * Declares the two sides of the hint system and the manager between them. A scene implements the
 * maker interface and hands itself over through SetHintMaker; the manager calls it when the button
 * is clicked or the recharge ends, and the scene answers through THintInterface by pointing at
 * widgets or points. Puzzles use the manager's skip mode on top of that, with a callback name in
 * place of the maker's hint.
 */
#pragma once
// The hint and skip button of the HUD: recharge by difficulty, skip mode of puzzles, the
// hint flights from the button to a target, the standard answers and the found and nicely
// effects.
#include <memory>
#include <string>

class hxWidget;
class ThxFunctorBase;
struct hxCallbackArgs;

// What the current scene answers to the button.
class THintMakerInterface {
public:
    virtual ~THintMakerInterface() = default;
    // Points a hint at the next useful thing; false when it gave none.
    virtual bool MakeHint() = 0;
    // The hint has recharged.
    virtual void OnHintAvailable() {}
    // The defaults suit a scene without a resettable puzzle: the reset widgets stay hidden and a
    // reset does nothing.
    virtual void ResetPuzzle() {}
    virtual bool CanResetPuzzle() { return false; }
};

class THintInterface {
public:
    virtual ~THintInterface() = default;
    virtual void SetHintMaker(THintMakerInterface* maker) = 0;
    virtual void InitWidgets() = 0;
    virtual void ShowText(const std::string& text) = 0;
    virtual void HintToWidgetName(const std::string& name) = 0;
    virtual void HintToWidget(hxWidget* widget) = 0;
    virtual void HintToPoint(int x, int y, int layer) = 0;
    virtual void SecondHintToWidgetName(const std::string& name) = 0;
    virtual void SecondHintToWidget(hxWidget* widget) = 0;
    virtual void SecondHintToPoint(int x, int y, int layer) = 0;
    virtual void PlayNicelyEffectOnWidgetName(const std::string& name) = 0;
    virtual void PlayNicelyEffectOnWidget(hxWidget* widget) = 0;
    virtual void PlayNicelyEffectAt(int x, int y, int layer) = 0;
    virtual void PlayFoundEffectAt(int x, int y, int layer) = 0;
    virtual void Update() = 0;
    virtual void ResetTimer() = 0;
};

class THintManager : public THintInterface {
public:
    THintManager();
    ~THintManager() override;
    // The click functors are bound to this object's address, so a manager cannot be copied.
    THintManager(const THintManager&) = delete;
    THintManager& operator=(const THintManager&) = delete;

    // The maker is not owned. It is called from clicks and from Update, so it has to be replaced
    // or set to null before it is destroyed.
    void SetHintMaker(THintMakerInterface* maker) override { m_maker = maker; }
    void InitWidgets() override;
    void ShowText(const std::string& text) override;
    void HintToWidgetName(const std::string& name) override;
    void HintToWidget(hxWidget* widget) override;
    void HintToPoint(int x, int y, int layer) override;
    void SecondHintToWidgetName(const std::string& name) override;
    void SecondHintToWidget(hxWidget* widget) override;
    void SecondHintToPoint(int x, int y, int layer) override;
    void PlayNicelyEffectOnWidgetName(const std::string& name) override;
    void PlayNicelyEffectOnWidget(hxWidget* widget) override;
    void PlayNicelyEffectAt(int x, int y, int layer) override;
    void PlayFoundEffectAt(int x, int y, int layer) override;
    void Update() override;
    void ResetTimer() override;

    void Reset();
    // Puts the button handlers into the callback map; the destructor takes them out again.
    void RegisterCallbacks();
    void ShowButtonReady();
    void OnHintButtonClick(hxCallbackArgs* args);
    void OnResetButtonClick(hxCallbackArgs* args);
    // elapsed is the recharge time already served, in seconds; 0 starts a full recharge.
    void EnterSkipMode(const std::string& callbackName, float elapsed);
    void LeaveSkipMode();
    float GetSkipElapsed() const;
    void ForceSkip();
    void ForceHint();
    void HintNothingToDo();
    void ShowLensHint();
    void Save() const;
    void Load();

    static float GetHintRechargeTime();
    static float GetSkipRechargeTime();
    // The centre of the HUD button, the origin of every flight; false without the button.
    static bool GetButtonCentre(float* x, float* y);

    THintMakerInterface* GetHintMaker() const { return m_maker; }
    bool IsSkipMode() const { return m_bSkipMode; }
    bool IsHintAvailable() const { return m_bHintAvailable; }
    float LastHintUse() const { return m_fLastHintUse; }
    float SkipStartTime() const { return m_fSkipStartTime; }
    // The mask keeps the index within the two flights: 2 reads flight 0 and 3 reads flight 1.
    float FlightDuration(int n) const { return m_flightDuration[n & 1]; }
    float FlightStart(int n) const { return m_flightStart[n & 1]; }

    bool callbacksRegistered = false;
    int forcedHints = 0; // diagnostics: ForceHint calls
    int forcedSkips = 0; // diagnostics: ForceSkip calls

private:
    void StartFlight(int n, int x, int y);
    void UpdateFlight(int n, float now);
    void UpdateRecharge(float now);
    void UpdateHudWidgets(float now);

    // One x and y pair per flight, in the same coordinates as the button's centre.
    float m_target[2][2] = {};
    // Game time at which the hint recharge began, or 0 when none is running.
    float m_fLastHintUse = 0.0f;
    THintMakerInterface* m_maker = nullptr;
    float m_flightStart[2] = {};
    bool m_bSkipMode = false;
    // The same for the skip recharge. It can be negative while running, so test it against 0 for
    // equality, not for sign.
    float m_fSkipStartTime = 0.0f;
    // Name under which the puzzle's skip handler is registered; Load also compares it to tell
    // whether a saved skip belongs to the current scene.
    std::string m_CallBackName;
    float m_flightDuration[2] = {1.4f, 1.4f};
    bool m_bHintAvailable = true;
    // The functor type is incomplete here, so the constructor and destructor have to be defined
    // where its full definition is known.
    std::unique_ptr<ThxFunctorBase> m_hintClick;
    std::unique_ptr<ThxFunctorBase> m_resetClick;
};
