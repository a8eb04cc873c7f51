/*
 * Keeps a list of text lines with one colour per line and paints the part that the scroll position
 * and page size select. The texts and colours sit in two parallel vectors, so adding, removing and
 * sorting must treat both alike. Pointer movement sets the hover line, and a mouse press turns
 * that line into the selection. The line height, taken from the item height or the font, links
 * pointer positions, page size and drawing. Changes end in Invalidate, which asks for a repaint.
 */
#include "app/ListWidget.h"

#include "app/AppBase.h"
#include "graphics/Font.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"

#include <algorithm>
#include <cmath>

namespace Fw {

namespace {

// The rows are read by index: 0 fills the background, 1 draws the outline, 2 is the colour a new
// line gets, 3 is the hover text, 4 the band behind a marked line and 5 the text of the selected
// line.
const int kListColors[6][3] = {
    {255, 255, 255}, {255, 255, 255}, {0, 0, 0}, {0, 192, 0}, {0, 0, 128}, {255, 255, 255},
};

// Unsigned bytes, then length: a prefix sorts first.
int CompareBytes(const std::string& a, const std::string& b)
{
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        // Where char is signed, a byte such as 0xE9 would be negative and sort before plain
        // letters without this cast.
        const auto ca = static_cast<unsigned char>(a[i]);
        const auto cb = static_cast<unsigned char>(b[i]);
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

} // namespace

ListWidget::ListWidget()
{
    SetColorTableRGB(kListColors, 6);
}

ListWidget::~ListWidget() = default;

int ListWidget::LineHeight() const
{
    if (itemHeight != -1)
        return itemHeight;
    return font ? font->GetHeight() : 0;
}

void ListWidget::ChangeCursor()
{
    if (!gAppBase)
        return;
    gAppBase->cursorKind = 11;
    gAppBase->OnSetCursor();
}

std::string ListWidget::GetSortKey(int index)
{
    std::string key = GetStringAt(index);
    // Zeros on the left make numbers sort by value: with sortKeyLength 3, "7" becomes "007" and
    // comes before "012", while the bare "12" would come before "7". The int cast keeps the
    // comparison signed, so a length of 0 or less pads nothing.
    if (int(key.size()) < sortKeyLength)
        key.insert(0, size_t(sortKeyLength) - key.size(), '0');
    return key;
}

void ListWidget::Sort(bool ascending)
{
    // The count is signed so that n - 1 is -1 for an empty list and no pass runs; an unsigned
    // count would wrap around.
    const int n = int(lines.size());
    // Each key is built once here, not at each comparison. The keys and the old indices are
    // swapped together, so order[j] ends up as the old index of the line that belongs at j.
    std::vector<std::string> keys(static_cast<size_t>(n));
    std::vector<int> order(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        keys[size_t(i)] = GetSortKey(i);
        order[size_t(i)] = i;
    }
    // A bubble sort: equal keys never swap, so lines of equal key keep their order.
    for (int pass = 0; pass < n - 1; ++pass) {
        // Each pass carries one extreme key to the end of the unsorted part, so the next pass can
        // stop one pair earlier. With 4 lines, pass 0 compares pairs 0 to 2 and pass 1 compares
        // pairs 0 to 1.
        for (int i = 0; i <= n - 2 - pass; ++i) {
            const int c = CompareBytes(keys[size_t(i)], keys[size_t(i) + 1]);
            if (ascending ? c > 0 : c < 0) {
                std::swap(keys[size_t(i)], keys[size_t(i) + 1]);
                std::swap(order[size_t(i)], order[size_t(i) + 1]);
            }
        }
    }
    std::vector<std::string> newLines(static_cast<size_t>(n));
    std::vector<Color> newColors(static_cast<size_t>(n));
    for (int j = 0; j < n; ++j) {
        // The old indices form a permutation, so no line is moved from twice.
        newLines[size_t(j)] = std::move(lines[size_t(order[size_t(j)])]);
        newColors[size_t(j)] = lineColors[size_t(order[size_t(j)])];
    }
    lines = std::move(newLines);
    lineColors = std::move(newColors);
    Invalidate();
}

std::string ListWidget::GetStringAt(int index)
{
    return IsLine(index) ? lines[size_t(index)] : std::string();
}

int ListWidget::AddLine(const std::string& text, bool sorted)
{
    int index = int(lines.size());
    if (sorted) {
        // The new line goes before the first one that compares greater, hence after lines of equal
        // text: "b" added to "a", "b", "c" gets index 2. This holds the list in order only if it
        // was ascending before. It compares the plain text and not the key from GetSortKey.
        for (int i = 0; i < int(lines.size()); ++i) {
            if (lines[size_t(i)].compare(text) > 0) {
                index = i;
                break;
            }
        }
    }
    lines.insert(lines.begin() + index, text);
    // The colour must go in at the same index, or the lines after it would take their neighbours'
    // colours.
    lineColors.insert(lineColors.begin() + index, GetColor(2));
    Invalidate();
    return index;
}

void ListWidget::SetLine(int index, const std::string& text)
{
    if (!IsLine(index))
        return;
    lines[size_t(index)] = text;
    Invalidate();
}

int ListWidget::GetLineIdx(const std::string& text)
{
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i] == text)
            return int(i);
    return -1;
}

void ListWidget::SetLineColorByText(const std::string& text, const Color& color)
{
    // A text that is not found gives -1, which SetLineColor ignores. Of several equal lines only
    // the first is coloured.
    SetLineColor(GetLineIdx(text), color);
}

void ListWidget::SetLineColor(int index, const Color& color)
{
    if (!IsLine(index))
        return;
    lineColors[size_t(index)] = color;
    Invalidate();
}

void ListWidget::ResetLineColors()
{
    for (Color& c : lineColors)
        c = GetColor(2);
    Invalidate();
}

void ListWidget::RemoveLine(int index)
{
    if (!IsLine(index))
        return;
    lines.erase(lines.begin() + index);
    lineColors.erase(lineColors.begin() + index);
    // Hover and selection stay on the lines they marked.
    for (int* mark : {&hoverLine, &selectedLine}) {
        if (*mark == index)
            *mark = -1;
        else if (*mark > index)
            --*mark;
    }
    Invalidate();
}

void ListWidget::RemoveAll()
{
    lines.clear();
    lineColors.clear();
    hoverLine = -1;
    selectedLine = -1;
    Invalidate();
}

int ListWidget::GetOptimalWidth()
{
    int widest = 0;
    if (font)
        for (const std::string& line : lines)
            widest = std::max(widest, font->MeasureText(line));
    return widest + 16;
}

int ListWidget::GetOptimalHeight()
{
    // The extra 8 pixels match the 4 that the clip rectangles in Draw cut off at the top and at
    // the bottom.
    return LineHeight() * int(lines.size()) + 8;
}

void ListWidget::SetSelect(int index)
{
    // The index is stored unchecked. Draw only compares it with line numbers, so -1 or a number
    // past the end shows no selection.
    selectedLine = index;
    Invalidate();
}

void ListWidget::ScrollPositionChanged(int scrollId, double position)
{
    scrollPosition = position;
    Invalidate();
}

void ListWidget::Resize(float newX, float newY, int newWidth, int newHeight)
{
    Widget::Resize(newX, newY, newWidth, newHeight);
    const int h = LineHeight();
    // The page size counts lines and may be fractional: a height of 108 with lines of 20 gives
    // 5.0. Nothing else in this class works it out, so a new font or item height needs another
    // Resize to take effect here.
    pageSize = (h > 0 && newHeight > h + 8) ? double(newHeight - 8) / double(h) : 1.0;
}

void ListWidget::MouseMove(int localX, int localY)
{
    const int h = LineHeight();
    int line = -1;
    if (h > 0) {
        const double at = double(localY - 4) / double(h) + scrollPosition;
        line = int(at); // toward zero, as the line of a point just above the first is 0
        if (at <= -1.0 || line < 0 || line >= int(lines.size()))
            line = -1;
    }
    // Movement within one line ends here, so the repaint and the cursor update happen only when
    // the hover line changes.
    if (line == hoverLine)
        return;
    hoverLine = line;
    Invalidate();
    ChangeCursor();
}

void ListWidget::MouseLeave()
{
    hoverLine = -1;
    Invalidate();
    ChangeCursor();
}

void ListWidget::MouseDownButton(int localX, int localY, int button, int clicks)
{
    // The line comes from the last MouseMove and not from the press coordinates. A press away from
    // the lines keeps the old selection.
    if (hoverLine != -1)
        SetSelect(hoverLine);
}

void ListWidget::Draw(Graphics& g)
{
    g.color = GetColor(0);
    g.FillRect(0, 0, width, height);

    const int tx = int(g.translateX);
    const int ty = int(g.translateY);
    // Two copies of the graphics state carry their own clips and leave that of g alone. Text is
    // kept 4 pixels from all four sides, while the band may run the full width. The clips include
    // the translation, so tx and ty are added.
    Graphics text(g);
    text.clipRect = Rect::Intersection(text.clipRect, Rect(tx + 4, ty + 4, width - 8, height - 8));
    text.font = font;
    Graphics band(g);
    band.clipRect = Rect::Intersection(band.clipRect, Rect(tx, ty + 4, width, height - 8));

    const int h = LineHeight();
    const int first = int(scrollPosition);
    const int last = std::min(int(pageSize) + first + 1, int(lines.size()) - 1);
    int dy = 0;
    // Text is centred in a fixed item height: an item of 20 with a font of 14 moves it down by 3.
    if (itemHeight != -1)
        dy = (itemHeight - (font ? font->GetHeight() : 10)) / 2;

    for (int i = std::max(first, 0); i <= last; ++i) {
        const int lineY = int((double(i) - scrollPosition) * double(h));
        if (i == selectedLine || (i == hoverLine && highlightHoverLine)) {
            const Color fill = GetColor(4);
            if (fill.alpha != 0 && band.destination) {
                // The band is filled on the destination directly, so the translation and the
                // clipping have to be applied by hand.
                const Rect r = Rect::Intersection(Rect(tx, ty + lineY, width, h), band.clipRect);
                if (!r.IsEmpty())
                    band.destination->FillRect(r, fill, band.drawMode);
            }
        }
        // The hover colour wins over the selection colour. With fewer than six colours in the
        // table, a selected line keeps its own colour.
        Color textColor = lineColors[size_t(i)];
        if (i == hoverLine)
            textColor = GetColor(3);
        else if (i == selectedLine && colors.size() >= 6)
            textColor = GetColor(5);
        // Without a font the bands are still drawn; only the text is left out.
        if (!font)
            continue;
        const int textWidth = font->MeasureText(lines[size_t(i)]);
        int textX = width - textWidth - 4;
        if (justification == 0)
            textX = 4;
        else if (justification == 1)
            textX = (width - textWidth) / 2;
        font->DrawText(text, textX, font->GetAscent() + lineY + dy, 0.0f, lines[size_t(i)], textColor,
                       text.clipRect);
    }

    // The outline comes last so that the background and the bands cannot cover it.
    if (outline) {
        g.color = GetColor(1);
        g.DrawRect(0, 0, width - 1, height - 1);
    }
}

} // namespace Fw
