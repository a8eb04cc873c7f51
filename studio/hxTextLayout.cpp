/*
 * Turns a stored label text into rows that can be measured and drawn. The text goes through
 * ExpandTabs and then SplitLines, and each line can go on to WrapLine or WrapLineWide, which hand
 * finished rows to a callback instead of collecting them. Overflow runs that same path just to
 * count and measure rows. RowMeasure alone holds state, the running width of one row; the other
 * functions depend on their arguments and the font.
 */
#include "studio/hxTextLayout.h"

#include "platform/StringCase.h"
#include "studio/hxWidget.h"

#include "graphics/Font.h"
#include "graphics/ImageFont.h"
#include "platform/CodePage.h"

#include <cctype>

namespace hxText {

std::string LayoutSection(const std::string& layoutPath)
{
    const std::string lower = StringToLower(layoutPath);
    const size_t at = lower.find("screen\\");
    if (at == std::string::npos)
        return std::string();
    const size_t from = at + 7;
    const size_t to = lower.find('\\', from);
    // Without a second backslash the whole remainder is taken, extension included:
    // "screen\menu.xml" gives "menu.xml_layout".
    return lower.substr(from, to == std::string::npos ? std::string::npos : to - from) + "_layout";
}

std::string NormaliseFontName(const std::string& name)
{
    const size_t slash = name.rfind('\\');
    if (slash == std::string::npos)
        return name;
    return "FONTS\\" + name.substr(slash + 1);
}

std::string ExpandTabs(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 't') {
            out += "     ";
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::vector<std::string> SplitLines(const std::string& expanded, std::vector<int>* starts)
{
    std::vector<std::string> lines;
    starts->clear();
    size_t begin = 0;
    for (size_t i = 0; i < expanded.size(); ++i) {
        if (expanded[i] == '\\' && i + 1 < expanded.size() && expanded[i + 1] == 'n') {
            // The added space stands in for the backslash and the "n" is dropped, so the next line
            // begins two bytes after the escape. "ab\ncd" gives "ab " and "cd" with starts 0 and
            // 4.
            lines.push_back(expanded.substr(begin, i - begin) + " ");
            starts->push_back(int(begin));
            begin = i + 2;
            ++i;
        }
    }
    // Runs for empty text too, so callers get at least one line.
    lines.push_back(expanded.substr(begin));
    starts->push_back(int(begin));
    return lines;
}

int RevealedBytes(int length, float teletype)
{
    // Ten bytes at 0.5 give trunc(7.5) - 5 = 2. Small fractions give a negative budget, down to -5
    // at 0, so callers must not use the result as an unsigned length.
    return hxToInt(double(hxToInt(float(length + 5) * teletype)) - 5);
}

RowMeasure::RowMeasure(Fw::Font* font)
    : m_font(font), m_incremental(dynamic_cast<Fw::ImageFont*>(font) && !Fw::ImageFont::WideLanguage())
{
}

void RowMeasure::Reset(const std::string& row)
{
    m_width = row.empty() ? 0 : m_font->MeasureText(row);
}

int RowMeasure::Append(const std::string& row)
{
    if (!m_incremental || row.empty()) {
        m_width = m_font->MeasureText(row);
        return m_width;
    }
    const int c = static_cast<unsigned char>(row.back());
    const int prev = row.size() > 1 ? static_cast<unsigned char>(row[row.size() - 2]) : 0;
    // Adds just the new character's width after its predecessor. This holds only if row is the
    // previously measured row plus one byte; after any other change Reset must run first.
    m_width += m_font->MeasureCharPair(c, prev);
    return m_width;
}

void WrapLine(Fw::Font* font, const std::string& line, int width,
              const std::function<bool(const std::string&, int)>& emit)
{
    RowMeasure measure(font);
    std::string row;
    row.reserve(line.size());
    for (char ch : line) {
        row += ch;
        // With 10 px characters and width 40, "ab cd" reaches 40 at "ab c": "ab" is emitted with
        // position 2 and "c" starts the next row, which ends as "cd" with -1.
        if (measure.Append(row) < width)
            continue;
        const size_t last = row.find_last_of(" -");
        std::string kept, rest;
        int t;
        if (last != std::string::npos) {
            t = int(last);
            // A hyphen stays visible at the row's end, while a space is swallowed by the break.
            kept = row.substr(0, row[last] == '-' ? last + 1 : last);
            rest = row.substr(last + 1);
        } else {
            // With no break character, the character that reached the width moves down alone. If
            // it was the row's only one, an empty row is emitted and the character is carried on,
            // so the loop still advances.
            t = int(row.size()) - 1;
            kept = row.substr(0, row.size() - 1);
            rest = row.substr(row.size() - 1);
        }
        if (!emit(kept, t))
            return;
        row = std::move(rest);
        measure.Reset(row);
    }
    emit(row, -1);
}

void WrapLineWide(Fw::Font* font, const std::string& line, int width,
                  const std::function<bool(const std::string&, int)>& emit)
{
    const std::u16string wide = platform::Utf8ToWide(line);
    std::u16string row;
    for (char16_t ch : wide) {
        row += ch;
        // The whole row is converted and measured again for each character, since RowMeasure's
        // running sum does not serve the wide languages.
        if (font->MeasureText(platform::WideToUtf8(row)) < width)
            continue;
        const size_t last = row.find_last_of(u" -");
        std::u16string kept, rest;
        int t;
        if (last != std::u16string::npos) {
            t = int(last);
            kept = row.substr(0, last + 1);
            rest = row.substr(last + 1);
        } else {
            t = int(row.size()) - 1;
            kept = row.substr(0, row.size() - 1);
            rest = row.substr(row.size() - 1);
        }
        if (!emit(platform::WideToUtf8(kept), t))
            return;
        row = std::move(rest);
    }
    emit(platform::WideToUtf8(row), -1);
}

std::string Overflow(Fw::Font* font, const std::string& text, int width, int height, float rowHeight, bool wrapping)
{
    std::string why;
    int rows = 0;
    const auto row = [&](const std::string& r, int) {
        ++rows;
        // Only the first row that is too wide is reported, and a row exactly as wide as the box
        // passes. Counting goes on regardless.
        if (const int w = font->MeasureText(r); w > width && why.empty())
            why = "the row \"" + r + "\" is " + std::to_string(w) + " px wide, the box " + std::to_string(width);
        return true;
    };
    std::vector<int> starts;
    for (const std::string& line : SplitLines(ExpandTabs(text), &starts)) {
        if (!wrapping)
            row(line, -1);
        else if (Fw::ImageFont::WideLanguage())
            WrapLineWide(font, line, width, row);
        else
            WrapLine(font, line, width, row);
    }
    if (!why.empty())
        return why;
    // Half a pixel of slack absorbs fractional row heights: three rows of 16.1 px make 48.3 and
    // still fit a 48 px box.
    if (float(rows) * rowHeight > float(height) + 0.5f)
        return std::to_string(rows) + " rows of " + std::to_string(hxToInt(rowHeight)) + " px, the box is " +
               std::to_string(height) + " px high";
    return {};
}

} // namespace hxText
