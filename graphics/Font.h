#pragma once
#include <string>

#include "graphics/Color.h"
#include "graphics/Rect.h"

namespace Fw {

class Graphics;

// What the drawing context and the widgets need of a font: four line metrics and the
// measuring and drawing operations. Characters are 8-bit code-page units passed as int.
class Font {
public:
    int ascent = 0;            // top of a line to the baseline
    int ascentPadding = 0;
    int height = 0;            // of a line
    int lineSpacingOffset = 0; // added to the height between lines

    Font() = default;
    Font(const Font&) = default;
    Font& operator=(const Font&) = default;
    virtual ~Font();

    virtual int GetAscent();
    virtual int GetAscentPadding();
    virtual int GetDescent();
    virtual int GetHeight();
    virtual int GetLineSpacingOffset();
    virtual int GetLineSpacing();
    virtual int MeasureText(const std::string& text);
    virtual int MeasureChar(int character);
    virtual int MeasureCharPair(int character, int previousCharacter);
    // angle in degrees; the font draws through the context, which translates.
    virtual void DrawText(Graphics& graphics, int x, int y, float angle, const std::string& text, const Color& color,
                          const Rect& clip);
    virtual Font* Clone() = 0;
};

} // namespace Fw
