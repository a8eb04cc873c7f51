#pragma once
// The stock one-line text box: caret, selection, horizontal scrolling, password mask,
// limits in characters and pixels, one level of undo, clipboard and a blinking caret.
// Text is 8-bit.
#include "app/Widget.h"

#include <string>
#include <utility>
#include <vector>

namespace Fw {

class EditListener;
class Font;

class EditWidget : public Widget {
public:
    explicit EditWidget(EditListener* listener);
    ~EditWidget() override;

    // ---- virtual operations added after the widget's, in slot order ----
    // KeyDown passes (key, 0), KeyChar (0, ch).
    virtual void ProcessKey(int key, char ch);
    virtual void HiliteWord();
    virtual void SetFont(Font* newFont, Font* widthCheckFont);
    // Selects the whole text.
    virtual void SetText(const std::string& newText, bool resetScroll);
    virtual bool IsPartOfWord(char ch);
    virtual int GetCharAt(int localX, int localY);
    virtual void FocusCursor(bool bigJump);

    void Invalidate() override;
    void Update() override;
    void Draw(Graphics& g) override;
    void Resize(float newX, float newY, int newWidth, int newHeight) override;
    bool AcceptsFocus() override { return true; }
    void GotFocus() override;
    void LostFocus() override;
    void KeyChar(char ch) override;
    void KeyDown(int key) override;
    void MouseEnter() override;
    void MouseLeave() override;
    void MouseDownButton(int localX, int localY, int button, int clicks) override;
    void MouseUpButton(int localX, int localY, int button, int clicks) override;
    void MouseDrag(int localX, int localY) override;

    // ---- non-virtual operations ----
    // The text, or as many mask characters when a mask is set.
    const std::string& GetDisplayString();
    void EnforceMaxPixels();
    // Appends a copy; its limit -1 stands for the max pixels.
    void AddWidthCheckFont(Font* checkFont);
    void ClearWidthCheckFonts();

    // ---- fields, in order ----
    int id = 1;
    std::string text;
    std::string displayText;
    Font* font = nullptr; // owned copy
    std::vector<std::pair<Font*, int>> widthCheckFonts; // owned copies with their limits
    EditListener* listener;
    bool caretVisible = false;
    bool drawSelectionAlways = false;
    bool afterDoubleClick = false;
    int caretPos = 0;
    int selectionAnchor = -1;
    int blinkCounter = 0;
    int blinkDelay = 40;
    int scrollStart = 0;
    int maxChars = -1;
    int maxPixels = -1;
    char maskChar = 0;
    std::string undoText;
    int undoCaretPos = 0;
    int undoSelectionAnchor = 0;
    int lastChangePos = 0;
    bool centred = true;

private:
    bool HasSelection() const { return selectionAnchor != -1 && selectionAnchor != caretPos; }
    // Removes the selected characters; the caret goes to their start.
    void DeleteSelection();
    // The font gives the character a width (every character counts without a font).
    bool HasWidth(char ch);
    // Whether the text fits the pixel limits of the box.
    bool FitsPixelLimits(const std::string& candidate);
    int Measure(const std::string& s, int from, int to);
    void ChangeCursor();
    void EnsureFont();
    // Inserts the filtered clipboard text, as much of it as the limits allow.
    bool Paste();

    // The commands of ProcessKey, one per key. Each says whether the text changed (an undo
    // step) and whether the selection ends; ProcessKey then applies the limits, moves the
    // caret into the text and lets the listener veto the result.
    struct KeyOutcome {
        bool changed = false;
        bool clearSelection = true;
    };
    struct KeyContext {
        bool shift = false;
        bool ctrl = false;
        char ch = 0;
    };
    using KeyCommand = void (EditWidget::*)(const KeyContext& key, KeyOutcome& out);
    static KeyCommand CommandForKey(int key);
    void CopyOrCutSelection(const KeyContext& key, KeyOutcome& out);
    void PasteCommand(const KeyContext& key, KeyOutcome& out);
    void UndoCommand(const KeyContext& key, KeyOutcome& out);
    void BackspaceCommand(const KeyContext& key, KeyOutcome& out);
    void ReturnCommand(const KeyContext& key, KeyOutcome& out);
    void EndCommand(const KeyContext& key, KeyOutcome& out);
    void HomeCommand(const KeyContext& key, KeyOutcome& out);
    void LeftCommand(const KeyContext& key, KeyOutcome& out);
    void RightCommand(const KeyContext& key, KeyOutcome& out);
    void DeleteCommand(const KeyContext& key, KeyOutcome& out);
    void TypeCharacter(const KeyContext& key, KeyOutcome& out);
    void FinishKey(const std::string& oldText, int oldCaret, int oldAnchor, const KeyOutcome& out);
};

} // namespace Fw
