#pragma once
// The system font a stock widget makes for itself when it has to draw text and was given
// no font. Null when no system font can be made (the widget then draws no text).
#include <string>

namespace Fw {

class Font;

Font* MakeStockFont(const std::string& face, int points, int charSet);

} // namespace Fw
