#include "app/StockFont.h"

namespace Fw {

Font* MakeStockFont(const std::string& face, int points, int charSet)
{
    return nullptr;
}

} // namespace Fw
