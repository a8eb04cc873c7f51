/*
 * Copies and destroys one font's view of a glyph layer, duplicating what the copy must own and
 * sharing the rest.
 */
#include "graphics/ActiveFontLayer.h"

#include "graphics/GraphicsServices.h"
#include "graphics/DDImage.h"
#include "graphics/FontData.h"
#include "graphics/GlyphLayer.h"
#include "graphics/MemoryImage.h"

namespace Fw {

ActiveFontLayer::ActiveFontLayer(const ActiveFontLayer& other)
    : layer(other.layer), image(other.image), ownsImage(other.ownsImage), glyphRects(other.glyphRects)
{
    // Pages exist only for high bytes that were filled in, so a null page stays null in the copy.
    for (size_t p = 0; p < rectPages.size(); ++p)
        if (other.rectPages[p])
            rectPages[p] = std::make_unique<RectPage>(*other.rectPages[p]);
    if (ownsImage && other.image) {
        // Width-list fonts have no application of their own: the global one copies.
        GraphicsServices& services = GetGraphicsServices();
        AppBase* app = layer && layer->owner && layer->owner->application ? layer->owner->application
                                                                           : services.GlobalApplication();
        // CopyImageRect needs an application; without one only a MemoryImage can be duplicated,
        // and other image types leave the copy with none.
        if (app)
            image = services.CopyImageRect(app, Rect(0, 0, other.image->GetWidth(), other.image->GetHeight()),
                                           other.image);
        else if (auto* mem = dynamic_cast<MemoryImage*>(other.image))
            image = new MemoryImage(*mem);
        else
            image = nullptr;
        // Ownership follows the result, so a copy that got no image owns nothing.
        ownsImage = image != nullptr;
    }
}

ActiveFontLayer::~ActiveFontLayer()
{
    if (ownsImage)
        delete image;
}

} // namespace Fw
