#pragma once
// The playback remote control's two small dialogs, as data: the items of the marker list
// and the reading of the time typed into Jump To Time. The window system has no dialog
// templates, so a presenter installed by the program (or a test) shows them; without one
// the dialogs do not open.
#include <string>
#include <vector>

namespace Fw {

class AppBase;

struct DemoMarkerItem {
    std::string text; // "name (hh:mm:ss)", the time left from the marker to the end
    int update = 0;   // the marker's update count
};

// The markers after the current update, in marker order.
std::vector<DemoMarkerItem> DemoMarkerListItems(const AppBase& app);

// Seconds of a text of numbers separated by ':' (1:30 and 90 are both 90); an empty or
// non-numeric text counts as 0.
int ParseDemoJumpSeconds(const std::string& text);

// The update a time left before the end leads to; the entered time plus one second, as
// the demo-time overlay counts it.
int DemoJumpTargetForSeconds(int demoLength, int seconds, int frameTimeMs);

class DemoDialogPresenter {
public:
    virtual ~DemoDialogPresenter() = default;
    // Shows the marker list modally; the index of the item double-clicked, or -1 when the
    // dialog was closed.
    virtual int RunMarkerList(const std::vector<DemoMarkerItem>& items) = 0;
    // Shows Jump To Time with the text given (all selected); true on "Ok" with the edited text.
    virtual bool RunJumpToTime(std::string& text) = 0;
};

// Installs the presenter (null: none); returns the previous one.
DemoDialogPresenter* SetDemoDialogPresenter(DemoDialogPresenter* presenter);

} // namespace Fw
