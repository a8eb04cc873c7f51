/*
 * Builds a heap-allocated system font bound to the global application object.
 */
#include "app/StockFont.h"

#include "app/AppBase.h"
#include "graphics/SysFont.h"

namespace Fw {

Font* MakeStockFont(const std::string& face, int points, int charSet)
{
    return new SysFont(gAppBase, face, points, charSet);
}

} // namespace Fw
