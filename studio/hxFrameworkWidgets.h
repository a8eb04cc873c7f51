#pragma once
// Studio wrappers of the framework's check box ("CheckBox"), one-line edit box ("Edit"),
// text list ("List") and slider ("Slider"): the control's own behaviour behind typed
// properties, images and fonts from the resource cache by name. Each wrapper is the
// (silent) listener it gives its control; screens that use a control set their own.
#include "app/Checkbox.h"
#include "app/CheckboxListener.h"
#include "app/EditListener.h"
#include "app/EditWidget.h"
#include "app/ListWidget.h"
#include "app/Slider.h"
#include "app/SliderListener.h"
#include "studio/hxWidgetEx.h"

#include <string>

class hxCheckBox : public hxWidgetEx<Fw::Checkbox>, public Fw::CheckboxListener {
public:
    static const hxPropertyInfo kProperties[];
    explicit hxCheckBox(const hxCreateInfo& info);
    ~hxCheckBox() override;

    void Draw(Fw::Graphics& g) override;
    void GetPropertyText(int i, std::string& out) override;
    void SetPropertyText(int i, const std::string& text, int flags) override;

    std::string checkedImageName, uncheckedImageName, onClick;
    Fw::Color animColor = Fw::Color::White; // the colour itself is hxWidgetEx's
};

class hxEditWidget : public hxWidgetEx<Fw::EditWidget>, public Fw::EditListener {
public:
    static const hxPropertyInfo kProperties[];
    explicit hxEditWidget(const hxCreateInfo& info);
    ~hxEditWidget() override;

    bool HasClickAction() override { return true; }
    void GetPropertyText(int i, std::string& out) override;
    void SetPropertyText(int i, const std::string& text, int flags) override;

    std::string fontName, onClick;
    float fontScale = 1.0f;
    bool strikeOut = false;

private:
    void ApplyFont();
};

class hxListWidget : public hxWidgetEx<Fw::ListWidget> {
public:
    static const hxPropertyInfo kProperties[];
    static constexpr const char* kDefaultFont = "fonts\\vinerhanditc16bold.txt";
    explicit hxListWidget(const hxCreateInfo& info);
    ~hxListWidget() override;

    bool HasClickAction() override { return true; }
    void Draw(Fw::Graphics& g) override;
    void DrawContent(Fw::Graphics& g) override;
    void OnClick(int x, int y, int button, int clicks) override;
    void GetPropertyText(int i, std::string& out) override;
    void SetPropertyText(int i, const std::string& text, int flags) override;

    std::string itemImage, hoverImage, selectImage, fontName, onClick, onMouseEnter, onMouseLeave;
    Fw::Color colour = Fw::Color::White;
    int interval = 20;
    bool centered = false;
    int topOffset = 0; // y of the item images only
};

class hxSlider : public hxWidgetEx<Fw::Slider>, public Fw::SliderListener {
public:
    static const hxPropertyInfo kProperties[];
    explicit hxSlider(const hxCreateInfo& info);
    ~hxSlider() override;

    void DrawContent(Fw::Graphics& g) override;
    void GetPropertyText(int i, std::string& out) override;
    void SetPropertyText(int i, const std::string& text, int flags) override;

    std::string trackImageName, thumbImageName, thumbOverImageName, onClick;
};
