/*
 * Supplies the default behaviour of a font: metrics come straight from the fields, text measures
 * zero and drawing does nothing.
 */
#include "graphics/Font.h"

namespace Fw {

Font::~Font() = default;

int Font::GetAscent()
{
    return ascent;
}

int Font::GetAscentPadding()
{
    return ascentPadding;
}

int Font::GetDescent()
{
    return height - ascent;
}

int Font::GetHeight()
{
    return height;
}

int Font::GetLineSpacingOffset()
{
    return lineSpacingOffset;
}

int Font::GetLineSpacing()
{
    return height + lineSpacingOffset;
}

int Font::MeasureText(const std::string&)
{
    return 0;
}

// Goes through the virtual MeasureText, so overriding that one also gives character and pair
// widths, the latter without kerning.
int Font::MeasureChar(int character)
{
    return MeasureText(std::string(1, char(character)));
}

int Font::MeasureCharPair(int character, int)
{
    return MeasureChar(character);
}

void Font::DrawText(Graphics&, int, int, float, const std::string&, const Color&, const Rect&) {}

} // namespace Fw
