// Font descriptor text of any shape: the reader, the element splitter, defines and every
// command must fail cleanly, never crash, recurse without bound or touch memory they do
// not own. Layer images are small strips made in memory.
#include "graphics/SharedImageHandle.h"
#include "graphics/DDImage.h"
#include "graphics/FontData.h"
#include "graphics/GraphicsServices.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Errors go nowhere; layer images are strips made in memory.
    struct Services : Fw::GraphicsServices {
        void LoadFontImage(Fw::AppBase*, const std::string&, Fw::SharedImageHandle& h) override
        {
            auto* img = new Fw::DDImage(nullptr);
            img->Allocate(64, 16);
            img->GetPixels();
            h.ownsUnshared = true;
            h.SetUnsharedImage(img);
        }
    };
    static Services services;
    Fw::SetGraphicsServices(&services);
    Fw::FontData font;
    font.errorHeader = "Font Descriptor Error in fuzz\r\n";
    font.sourcePath = "fonts\\fuzz.txt";
    font.ParseBytes(std::string_view(reinterpret_cast<const char*>(data), size));
    // Whatever loaded must be consistent enough to walk.
    for (const auto& layer : font.layers)
        for (unsigned code = 0; code < 0x10000; code += 0x101)
            if (const Fw::GlyphInfo* g = layer->FindGlyph(code))
                (void)g->width;
    for (const auto& [name, element] : font.defines)
        (void)Fw::DescParser::ElementAsDisplayText(*element);
    return 0;
}
