#pragma once
// The hint and skip controller (least form: it keeps what it was asked to do).
class THintMakerInterface {
public:
    virtual ~THintMakerInterface() = default;
    virtual bool MakeHint() = 0;
    virtual void OnHintAvailable() = 0;
    virtual void ResetPuzzle() = 0;
    virtual bool CanResetPuzzle() = 0;
};

class THintInterface {
public:
    virtual ~THintInterface() = default;
    virtual void SetHintMaker(THintMakerInterface* maker) = 0;
    virtual void ForceHint() = 0;
    virtual void ForceSkip() = 0;
    virtual void Update() = 0;
    virtual void HintToPoint(int x, int y, int layer)
    {
        hintX = x;
        hintY = y;
        ++hints;
    }
    virtual void SecondHintToPoint(int x, int y, int layer)
    {
        secondX = x;
        secondY = y;
    }
    virtual void PlayFoundEffectAt(int x, int y, int layer) { ++foundEffects; }

    int hintX = 0, hintY = 0, secondX = 0, secondY = 0, hints = 0, foundEffects = 0;
};

class THintManager : public THintInterface {
public:
    void RegisterCallbacks() { callbacksRegistered = true; }
    void Reset() { m_maker = nullptr; }
    void SetHintMaker(THintMakerInterface* maker) override { m_maker = maker; }
    THintMakerInterface* GetHintMaker() const { return m_maker; }
    void ForceHint() override
    {
        ++forcedHints;
        if (m_maker)
            m_maker->MakeHint();
    }
    void ForceSkip() override { ++forcedSkips; }
    void Update() override {}
    void LeaveSkipMode() {}

    bool callbacksRegistered = false;
    int forcedHints = 0;
    int forcedSkips = 0;

private:
    THintMakerInterface* m_maker = nullptr;
};
