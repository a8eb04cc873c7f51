#pragma once
// The play-through's two invariants of a window that holds the game (the pause menu, the
// options, the boxes, the found window, the menu's dialogs: the holding rows of the window
// order): a click made while one is up reaches nothing outside it, and no visible control of
// the topmost one is covered by something drawn after it. The window is found from the order's
// table and the layouts loaded, not from the widget manager's modal layer, so a window whose
// rule is undone is still judged.
#include <string>

class GameApp;

namespace playthrough {

// The layout of the topmost window up that holds the game ("" when none).
std::string TopHoldingLayout();

// A click at (x, y) in the widget manager's coordinates, about to be made: "" when no window
// holds the game or the click reaches it (or nothing), else what it reaches instead.
std::string CheckHoldingClick(GameApp& app, int x, int y);

// Whether a click at (x, y) reaches the topmost holding window (false when none is up);
// with `controlsOnly`, only a control of it (a widget with a click callback, an edit box, a
// list, a slider, a check box) counts.
bool ReachesTopHoldingWindow(GameApp& app, int x, int y, bool controlsOnly = false);

// On the picture: each visible control of the topmost holding window against each widget
// outside it that is drawn after it over its box (the cursor and a fade's curtain aside),
// drawn again without that widget (a control over half the screen is a ground, left out).
// "" when none changes the control's pixels, else the control, the widget and the pixels.
// The frame is drawn anew for each such pair.
std::string CheckHoldingCover(GameApp& app);

} // namespace playthrough
