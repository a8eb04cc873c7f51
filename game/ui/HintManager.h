#pragma once
// The hint and skip controller (least form: it keeps what it was asked to do).
class TiXmlElement;
class THintMakerInterface {
public:
    virtual ~THintMakerInterface() = default;
    virtual void MakeHint() = 0;
};

class THintInterface {
public:
    virtual ~THintInterface() = default;
    virtual void SetHintMaker(THintMakerInterface* maker) = 0;
    virtual void ForceHint() = 0;
    virtual void ForceSkip() = 0;
    virtual void Update() = 0;
};

class THintManager : public THintInterface {
public:
    void RegisterCallbacks() { callbacksRegistered = true; }
    void Reset() { m_maker = nullptr; }
    void SetHintMaker(THintMakerInterface* maker) override { m_maker = maker; }
    void ForceHint() override
    {
        ++forcedHints;
        if (m_maker)
            m_maker->MakeHint();
    }
    void ForceSkip() override { ++forcedSkips; }
    void Update() override {}
    void LeaveSkipMode() {}
    void Save(TiXmlElement* root) {}
    void Load(TiXmlElement* root) {}

    bool callbacksRegistered = false;
    int forcedHints = 0;
    int forcedSkips = 0;

private:
    THintMakerInterface* m_maker = nullptr;
};
