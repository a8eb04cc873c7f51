#pragma once
// The stock message box: a draggable panel with a header line, word-wrapped lines, a
// footer line and up to two dialog buttons that sit beside it in the manager (not as
// children), reporting to a dialog listener (the application unless changed).
#include "app/ButtonListener.h"
#include "app/Widget.h"

#include <climits>
#include <string>

namespace Fw {

class DialogButton;
class DialogListener;
class Font;
class Image;

class Dialog : public Widget, public ButtonListener {
public:
    // Button ids of the first and second button.
    enum : int { kYesButtonId = 1000, kNoButtonId = 1001 };
    // The result while no button was clicked.
    static constexpr int kNoResult = INT_MAX;

    // buttonMode: 1 YES and NO, 2 OK and CANCEL, 3 one button labelled with the footer,
    // other values no buttons.
    Dialog(int id, bool modal, const std::string& header, const std::string& lines, const std::string& footer,
           int buttonMode);
    ~Dialog() override;

    // ---- virtual operations added after the widget's, in slot order ----
    virtual void SetButtonFont(Font* newFont);
    virtual void SetHeaderFont(Font* newFont);
    virtual void SetLinesFont(Font* newFont);
    virtual int GetPreferredHeight(int forWidth);
    virtual void ResizeWithButtons(int newX, int newY, int newWidth, int newHeight);
    virtual bool IsModal() { return modal; }
    // Runs loop steps until a button is clicked or the dialog leaves the manager.
    virtual int WaitForResult(bool autoKill);

    void AddedToManager(WidgetManager* mgr) override;
    void RemovedFromManager(WidgetManager* mgr) override;
    void Draw(Graphics& g) override;
    void OrderInParentChanged() override;
    void SetColor(int index, const Color& color) override;
    void MouseDownButton(int localX, int localY, int button, int clicks) override;
    void MouseUpButton(int localX, int localY, int button, int clicks) override;
    void MouseDrag(int localX, int localY) override;

    void ButtonPress(int buttonId) override;
    void ButtonDepress(int buttonId) override;

    // Makes the missing header and lines fonts.
    void EnsureFonts();

    // ---- fields, in order ----
    DialogListener* dialogListener;
    Image* componentImage = nullptr;
    DialogButton* yesButton = nullptr; // owned
    DialogButton* noButton = nullptr;  // owned
    std::string header;
    std::string footer;
    std::string lines;
    int buttonMode;
    Font* headerFont = nullptr; // owned
    Font* linesFont = nullptr;  // owned
    int linesJustification = 0;
    int lineSpacingOffset = 0;
    int buttonHeight = 24;
    int backgroundInsetLeft = 0;
    int backgroundInsetTop = 0;
    int backgroundInsetRight = 0;
    int backgroundInsetBottom = 0;
    int contentInsetLeft = 24;
    int contentInsetTop = 24;
    int contentInsetRight = 24;
    int contentInsetBottom = 24;
    int spacing = 10;
    bool dragging = false;
    int grabX = 0;
    int grabY = 0;
    int id;
    bool modal;
    int result = kNoResult;
    int buttonGap = 8;
    int buttonMargin = 0;

private:
    void DrawCentredLine(Graphics& g, int baseline, const std::string& text);
    void ChangeCursor();
};

} // namespace Fw
