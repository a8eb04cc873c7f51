#pragma once
// The message window at the top of the screen (the one line through which the game talks
// to the player) and the found window of a finished hidden-object search.
#include <memory>
#include <string>
#include <utility>
#include <vector>

class ThxFunctorBase;
class TiXmlNode;
struct hxCallbackArgs;

class THintWindow {
public:
    THintWindow();
    virtual ~THintWindow();
    THintWindow(const THintWindow&) = delete;
    THintWindow& operator=(const THintWindow&) = delete;

    virtual void Update();
    void LoadLayout();
    // The text is already localised; colour is hexadecimal ARGB text ("0xFFFFFFFF").
    void ShowText(const std::string& text, const std::string& colour);
    // A mouse press hides the text, but not within its first 0.1 s.
    void HideOnClick();
    // The text goes at once, without its hide animation: the screen it spoke of is left.
    void Clear();
    // The time the current text came in; 0 without a text.
    float GetShownTime() const;
    void Save(TiXmlNode* parent) const;
    void Load(TiXmlNode* parent);

    const std::string& Text() const { return m_text; }
    bool IsVisible() const { return m_visible; }

private:
    void ApplyVisibility();
    void Hide();
    void OnHideAnimationEnd(hxCallbackArgs*);
    void Nothing(hxCallbackArgs*) {}

    bool m_visible = false;
    std::string m_text;
    float m_shownTime = 0.0f;
    std::unique_ptr<ThxFunctorBase> m_tutorialBack;
    std::unique_ptr<ThxFunctorBase> m_hintMap;
};

class THOFoundWindow {
public:
    using Awards = std::vector<std::pair<std::string, std::string>>;

    THOFoundWindow();
    ~THOFoundWindow();
    THOFoundWindow(const THOFoundWindow&) = delete;
    THOFoundWindow& operator=(const THOFoundWindow&) = delete;

    // awards: (inventory widget name, localised display name); only the first is shown.
    // The continuation is not owned; it runs once on OK. A later Show replaces it unrun.
    void Show(const Awards& awards, ThxFunctorBase* continuation);
    void Update();
    bool IsOpen() const { return m_open; }
    void OnOkClick(hxCallbackArgs*);
    // The game it belonged to is gone (a save loaded over it): closed without running the
    // continuation, whose scene was left.
    void Forget();

private:
    ThxFunctorBase* m_continuation = nullptr;
    bool m_open = false;
    float m_openTime = 0.0f;
    std::unique_ptr<ThxFunctorBase> m_okClick;
};
