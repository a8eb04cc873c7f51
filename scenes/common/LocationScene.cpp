/*
 * Matches clicked widget names against exit rows and zoom openers, and picks which zoom a hint
 * goes to, from rows the caller fills in.
 */
#include "scenes/common/LocationScene.h"

bool TLocationScene::ClickExits(const std::vector<TExit>& exits, const std::string& clicked)
{
    for (const TExit& e : exits) {
        if (clicked != e.widget)
            continue;
        // An exit blocked by a carried item still answers true, so the click counts as handled.
        if (!e.ignoredWhileCarrying || CarriedItem().empty())
            ExitTo(e.state, e.namesSpot ? clicked : std::string(), e.footsteps);
        return true;
    }
    return false;
}

bool TLocationScene::ClickZoomOpener(const std::string& clicked)
{
    static const std::string prefix = "Target_zoom_";
    // Exactly one character may follow the prefix: Target_zoom_3 asks for zoom 3, while
    // Target_zoom_12 is refused here.
    if (clicked.size() != prefix.size() + 1 || clicked.compare(0, prefix.size(), prefix) != 0)
        return false;
    const int k = clicked.back() - '0';
    if (k < 1 || k > ZoomCount())
        return false;
    ShowZoom(k, true, true);
    return true;
}

bool TLocationScene::HintInOpenZoom(const std::vector<TZoomHint>& zooms, bool& used)
{
    for (const TZoomHint& z : zooms)
        if (z.open) {
            used = z.hint();
            return true;
        }
    return false;
}

bool TLocationScene::HintAtZoomWithWork(const std::vector<TZoomHint>& zooms)
{
    for (size_t k = 0; k < zooms.size(); ++k)
        if (zooms[k].hasWork) {
            // Zooms count from 1, so entry 0 points at Target_zoom_1.
            HintToWidget("Target_zoom_" + std::to_string(k + 1));
            return true;
        }
    return false;
}
