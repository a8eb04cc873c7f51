#pragma once
// The play-through's invariants of the windows over the game. Of a window that holds the game
// (one the code opened holding: the windows the studio manager holds, not a table's rows):
// a press made while one is up reaches nothing under the topmost, neither a widget nor the
// screen's own mouse handling; every visible control of the topmost can be reached by a click
// and is covered by nothing drawn after it; and the manager holds exactly the layouts up in
// the band of the windows that hold it (game/ui/WindowOrder.h), each with every widget inside
// that band. Of the window the player opened last (the journal, the map, the guide and its
// picture too): nothing drawn after it covers it.
#include <string>

class GameApp;

namespace playthrough {

// The layout of the topmost window the manager holds ("" when none).
std::string TopHoldingLayout();

// A click at (x, y) in the widget manager's coordinates, about to be made: "" when no window
// holds the game or the click reaches it (or nothing), else what it reaches instead.
std::string CheckHoldingClick(GameApp& app, int x, int y);

// Whether a click at (x, y) reaches the topmost holding window (false when none is up), as the
// game's own hit search takes a press (a point a few pixels beside a control reaches it);
// with `controlsOnly`, only a control of it (a widget with a click callback, an edit box, a
// list, a slider, a check box) counts.
bool ReachesTopHoldingWindow(GameApp& app, int x, int y, bool controlsOnly = false);

// The presses delivered since the last call, as the input path recorded them: "" when none
// reached a widget under the window that held the game when it came, nor the screen's own
// mouse handling while any window held it; else the first that did. `seen` keeps the counts
// between calls (start with a default one).
struct InputSeen {
    long presses = -1;
    long screenInput = -1;
};
std::string CheckHeldInput(GameApp& app, InputSeen& seen);

// A layout up that lies in a folder game/ui/WindowOrder.h does not classify, one the manager
// holds outside the holding band (its row's band, or a widget of it), or one shown in that
// band that the manager does not hold ("" when none).
std::string CheckHoldingDeclarations();

// A visible control of the topmost holding window that no click reaches, under its own ground
// or another widget ("" when every one has a point a click reaches).
std::string CheckHoldingReach(GameApp& app);

// On the picture: each visible control of the topmost holding window, or each visible widget
// of the window the player opened last when none holds the game (a journal or map page, a
// guide page or its picture), against each widget outside it that is drawn after it over its
// box (the cursor, a fade's curtain and the message window's line aside), drawn again without
// that widget (a widget over half the screen is a ground, left out). "" when none changes the
// pixels, else the widget, the cover and the pixels. The frame is drawn anew for each pair.
std::string CheckHoldingCover(GameApp& app);

} // namespace playthrough
