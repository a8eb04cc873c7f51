#include "tools/contentkit/ContentKit.h"

#include "platform/gdi/Gdi.h"

namespace contentkit {

std::string KitFontFace(const KitFont& font)
{
    return platform::gdi::FaceUsedFor(font.face).family;
}

std::vector<std::string> FontFaceWarnings(const Manifests& m)
{
    std::vector<std::string> lines;
    for (const KitFont& f : m.fonts) {
        const platform::gdi::FaceUsed used = platform::gdi::FaceUsedFor(f.face);
        if (!used.installed)
            lines.push_back("font " + f.path + ": the face \"" + f.face + "\" is not installed; \"" + used.family +
                            "\" is used");
    }
    return lines;
}

} // namespace contentkit
