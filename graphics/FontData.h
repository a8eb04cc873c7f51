#pragma once
// The shared description of an image font: named glyph layers filled from a font
// descriptor (the descriptor language's only command handler) or from a width list.
// Image fonts share one object through its reference count.
#include "graphics/Color.h"
#include "graphics/DescParser.h"
#include "graphics/GlyphLayer.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Fw {

class AppBase;
class DDImage;

class FontData : public DescParser {
public:
    // Descriptor errors go to the graphics services' fatal-error box, and layer images come
    // from their font images (graphics/GraphicsServices.h), both with the data's application.
    FontData();
    ~FontData() override;

    bool Error(const std::string& message) override;
    bool HandleCommand(ListDataElement& command) override;

    // Reads a descriptor; false when already loaded or when the descriptor did not load
    // (the loaded flag says the same).
    bool Load(AppBase* app, const std::string& path);
    // One strip image and a text file of widths; false when already loaded or when the
    // file cannot be opened. The image is referred to, not owned.
    bool LoadLegacyWidths(DDImage* image, const std::string& path);

    // The layer a single element names; "Undefined Layer" when none. A list fails quietly.
    GlyphLayer* FindLayer(const DataElement& element);
    // A list of four reals (0..1) or a single 0xAARRGGBB integer, whose top byte 0 means opaque.
    bool ParseColor(const DataElement& element, Color& out);

    bool loaded = false;
    int referenceCount = 0;
    AppBase* application = nullptr;
    int defaultPointSize = 0;
    uint8_t charMap[256];
    std::vector<std::unique_ptr<GlyphLayer>> layers;
    std::map<std::string, GlyphLayer*> layerIndex;
    std::string sourcePath;
    std::string errorHeader;
};

} // namespace Fw
