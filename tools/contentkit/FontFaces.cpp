#include "tools/contentkit/ContentKit.h"

namespace contentkit {

platform::gdi::PatternFace KitFontFace(const KitFont& font)
{
    return platform::gdi::MatchFacePattern(font.face);
}

std::string FaceName(const platform::gdi::PatternFace& face)
{
    return "\"" + face.family + "\"" + (face.style.empty() ? "" : " " + face.style);
}

std::vector<std::string> FontFaceWarnings(const Manifests& m)
{
    std::vector<std::string> lines;
    for (const KitFont& f : m.fonts) {
        const platform::gdi::PatternFace used = KitFontFace(f);
        if (used.matched && !used.asAsked)
            lines.push_back("font " + f.path + ": the face \"" + used.asked + "\" is not installed; " + FaceName(used) +
                            " is used");
    }
    return lines;
}

} // namespace contentkit
