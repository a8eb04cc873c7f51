#pragma once
// The order of what the player sees, bottom to top: the one table of the zOrders the game
// gives its layouts and the widgets it places itself. Drawing and clicks follow a widget's
// zOrder (its layer only clips it). A layout named in kLayoutBands is raised into its band
// as it loads (hxManager's layout order, installed by the game), its own order kept; the
// content kit writes the same bands into the layouts it makes.
//
// A window that holds the game (`holding`) goes above every other window that holds it and
// is up, inside its band; while one is up the widget manager's modal layer keeps every click
// and key from what lies under it, and the band lies above all that could cover it (the
// tutorial, the flights, the particles, the cut-scenes). Only the message window's line at
// the top of the screen (which never takes a click), the curtain of a fade and the cursor
// are drawn over it.
#include <cctype>
#include <cstddef>
#include <string_view>

namespace ui {

enum ZOrder : int {
    kZSceneTop = 99,          // a scene and the contents of its close-ups lie below 100
    kZCloseField = 100,       // the close fields and buttons of the zoom frames
    kZSceneFlight = 110,      // a found thing flying to its list
    kZHud = 120,              // the HUD ...
    kZHintEffect = 128,       // the sparkle of a hint where it points, over the HUD's panels
    kZBarItem = 133,          // ... up to the things in the bar
    kZBook = 140,             // journal, chapter map, guide pages; cut-scenes
    kZInventoryFlight = 140,  // a found thing flying into the bar
    kZGuideFrame = 142,       // the guide's picture frame and its picture, over their page
    kZOverGuideFrame = 146,   // a journal or map opened while the guide's picture is up
    kZBookTop = 147,
    kZBarFlight = 160,        // things flying to and from the bar
    kZTaskFlight = 165,       // a task's thing flying out of a finished list
    kZFoundEffect = 166,      // the particles of a found thing
    kZTutorial = 170,
    kZTutorialTop = 174,
    kZHolding = 175,          // windows that hold the game, each above those up
    kZHoldingTop = 189,
    kZMessage = 190,          // the message window's layout
    kZMessageTop = 199,       // its decoration
    kZMessageText = 200,      // its text
    kZCurtain = 230,
    kZCursorAttachment = 249, // what the cursor carries
    kZCursor = 250,
};

struct LayoutBand {
    const char* folder; // lower-case start of the layout path
    int low;
    int high;
    bool holding;
};

inline constexpr LayoutBand kLayoutBands[] = {
    {"screen\\gamemenu\\", kZHud, kZBarItem, false},
    {"screen\\journal\\", kZBook, kZBookTop, false},
    {"screen\\map\\", kZBook, kZBookTop, false},
    {"screen\\guide\\", kZBook, kZBookTop, false},
    {"screen\\zoomframe3\\", kZBook, kZBookTop, false}, // the guide's picture frame
    {"screen\\trailer", kZBook, kZBookTop, false},      // every cut-scene folder
    {"screen\\tutorial\\", kZTutorial, kZTutorialTop, false},
    {"screen\\fastmenu\\", kZHolding, kZHoldingTop, true}, // the pause menu
    {"screen\\options\\", kZHolding, kZHoldingTop, true},
    {"screen\\credits\\", kZHolding, kZHoldingTop, true},
    {"screen\\difficulty\\", kZHolding, kZHoldingTop, true},
    {"screen\\ok\\", kZHolding, kZHoldingTop, true},    // the message box (the no-sound box too)
    {"screen\\yesno\\", kZHolding, kZHoldingTop, true}, // the question box (the tutorial's question too)
    {"screen\\sceneryobjectsfound\\", kZHolding, kZHoldingTop, true}, // the found window
    {"screen\\login\\", kZHolding, kZHoldingTop, true},
    {"screen\\selectplayer\\", kZHolding, kZHoldingTop, true},
    {"screen\\dlg_sece\\", kZHolding, kZHoldingTop, true}, // the story chooser
    {"screen\\hintwindow\\", kZMessage, kZMessageText, false},
    {"screen\\fadeinfadeout\\", kZCurtain, kZCurtain, false},
};

// The row of a layout path (any case, either slash); null for a layout that keeps its own
// zOrders (a scene, a close-up, the main menu, the extras).
inline const LayoutBand* FindLayoutBand(std::string_view path)
{
    for (const LayoutBand& row : kLayoutBands) {
        const std::string_view folder = row.folder;
        if (path.size() < folder.size())
            continue;
        bool same = true;
        for (std::size_t i = 0; i < folder.size() && same; ++i) {
            const char c = path[i] == '/' ? '\\' : char(std::tolower(static_cast<unsigned char>(path[i])));
            same = c == folder[i];
        }
        if (same)
            return &row;
    }
    return nullptr;
}

} // namespace ui
