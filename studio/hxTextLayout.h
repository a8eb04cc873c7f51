#pragma once
// Text preparation and row breaking of the text label, apart from the widget: the
// localisation section of a layout, font names, tab and line-break escapes, the teletype
// reveal budget and word wrapping with a font's measurements.
#include <functional>
#include <string>
#include <vector>

namespace Fw {
class Font;
}

namespace hxText {

// "screen\GameMenu\layout.xml" gives "gamemenu_layout"; no "screen\" gives "".
std::string LayoutSection(const std::string& layoutPath);
// "data\fonts\arial12.txt" gives "FONTS\arial12.txt"; a name without a backslash stays.
std::string NormaliseFontName(const std::string& name);
// Each backslash + "t" becomes five spaces.
std::string ExpandTabs(const std::string& text);
// Splits at backslash + "n"; the backslash stays as a space ending the line. starts gets
// the byte offset of every line in the expanded text.
std::vector<std::string> SplitLines(const std::string& expanded, std::vector<int>* starts);
// Bytes revealed by the teletype fraction: trunc((L + 5) x teletype) - 5.
int RevealedBytes(int length, float teletype);

// Measures the width of a row as it grows one character at a time; linear for fonts whose
// text width is the sum of their character-pair widths.
class RowMeasure {
public:
    explicit RowMeasure(Fw::Font* font);
    void Reset(const std::string& row);
    int Append(const std::string& row); // the row with one more character at its end
    int Width() const { return m_width; }

private:
    Fw::Font* m_font;
    bool m_incremental;
    int m_width = 0;
};

// Breaks a line into rows no wider than width (a row as wide as the width breaks too).
// emit(row, breakPosition) gets each row; returning false stops the breaking (the rest of
// the line is hidden). breakPosition is -1 for the last row.
void WrapLine(Fw::Font* font, const std::string& line, int width,
              const std::function<bool(const std::string& row, int breakPosition)>& emit);
// The same over UTF-8 text of the wide languages: rows are built from 16-bit characters,
// the break character stays at the end of its row, positions count 16-bit characters.
void WrapLineWide(Fw::Font* font, const std::string& line, int width,
                  const std::function<bool(const std::string& row, int breakPosition)>& emit);

// Why a text does not fit a box, "" when it fits: a row wider than the box ("the row \"...\"
// is 130 px wide, the box 100") or more rows than its height shows ("3 rows of 20 px, the box
// is 48 px high"). The font is measured at the scale it has; rowHeight is the advance of a row.
// With wrapping each line breaks as the label breaks it, else each line is one row.
std::string Overflow(Fw::Font* font, const std::string& text, int width, int height, float rowHeight, bool wrapping);

} // namespace hxText
