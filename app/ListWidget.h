#pragma once
// The stock text list: lines with a colour each, a hover line following the pointer, a
// selected line, a (fractional) scroll position and optional sorting.
#include "app/ScrollListener.h"
#include "app/Widget.h"

#include <string>
#include <vector>

namespace Fw {

class Font;

class ListWidget : public Widget, public ScrollListener {
public:
    ListWidget();
    ~ListWidget() override;

    // ---- virtual operations added after the widget's, in slot order ----
    virtual std::string GetSortKey(int index);
    virtual void Sort(bool ascending);
    // Empty for an index that is not a line.
    virtual std::string GetStringAt(int index);
    virtual int AddLine(const std::string& text, bool sorted);
    virtual void SetLine(int index, const std::string& text);
    virtual int GetLineCount() { return int(lines.size()); }
    virtual int GetLineIdx(const std::string& text);
    virtual void SetLineColorByText(const std::string& text, const Color& color);
    virtual void SetLineColor(int index, const Color& color);
    virtual void RemoveLine(int index);
    virtual void RemoveAll();
    virtual int GetOptimalWidth();
    virtual int GetOptimalHeight();
    virtual void SetSelect(int index);
    virtual void ResetLineColors();

    void Draw(Graphics& g) override;
    void Resize(float newX, float newY, int newWidth, int newHeight) override;
    void MouseLeave() override;
    void MouseMove(int localX, int localY) override;
    void MouseDownButton(int localX, int localY, int button, int clicks) override;

    void ScrollPositionChanged(int scrollId, double position) override;

    // Height of one line: the item height, or the font's when it is -1 (0 without a font).
    int LineHeight() const;

    // ---- fields, in order ----
    int id = 1;
    Font* font = nullptr; // not owned
    int justification = 0; // 0 left, 1 centred, other values right-aligned
    std::vector<std::string> lines;
    std::vector<Color> lineColors;
    double scrollPosition = 0.0;
    double pageSize = 0.0;
    int hoverLine = -1;
    int selectedLine = -1;
    bool outline = true;
    int sortKeyLength = 0;
    int itemHeight = -1;
    bool highlightHoverLine = false;

private:
    bool IsLine(int index) const { return index >= 0 && index < int(lines.size()); }
    void ChangeCursor();
};

} // namespace Fw
