// A picture widget without an image fills its rectangle with its colour: over most of the
// screen, in the widget's default opaque white, it hides the scene and every window under it.
#include "tools/contentkit/ContentKit.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace contentkit {

namespace {

constexpr long long kScreenArea = 1024LL * 768LL;
constexpr uint32_t kOpaqueAlpha = 0x80;

// The value of the last setting of a property, null when the manifest sets none.
const std::string* PropertyOf(const KitWidget& w, const std::string& name)
{
    const std::string* value = nullptr;
    for (const auto& [key, v] : w.properties)
        if (key == name)
            value = &v;
    return value;
}

} // namespace

std::vector<std::string> CoveringFillWarnings(const Manifests& m)
{
    std::vector<std::string> lines;
    for (const KitLayout& layout : m.layouts)
        for (const KitWidget& w : layout.widgets) {
            if (w.className != "Bitmap" || w.fill || !w.hasRect)
                continue;
            const std::string* image = PropertyOf(w, "Image");
            if (!image || !image->empty())
                continue; // the kit draws a placeholder, or the manifest names a picture
            if (static_cast<long long>(w.width) * w.height * 2 <= kScreenArea)
                continue;
            const std::string* colour = PropertyOf(w, "Color");
            const uint32_t argb = colour ? uint32_t(std::strtoul(colour->c_str(), nullptr, 0)) : 0xFFFFFFFFu;
            if ((argb >> 24) < kOpaqueAlpha)
                continue;
            char hex[16];
            std::snprintf(hex, sizeof hex, "0x%08x", argb);
            lines.push_back(w.file + ":" + std::to_string(w.line) + ": layout " + layout.path + ": widget " + w.name +
                            " is a picture without an image, " + std::to_string(w.width) + " x " +
                            std::to_string(w.height) + ", in the opaque colour " + hex +
                            ": it covers what lies under it (a see-through colour draws nothing; \"@fill\" says a "
                            "fill is meant)");
        }
    return lines;
}

} // namespace contentkit
