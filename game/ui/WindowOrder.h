#pragma once
// The order of what the player sees, bottom to top: the one table of the zOrders the game
// gives its layouts and the widgets it places itself. Drawing and clicks follow a widget's
// zOrder (its layer only clips it). A layout named in kLayoutBands is raised into its band
// as it loads (hxManager's layout order, installed by the game), its own order kept; the
// content kit writes the same bands into the layouts it makes.
//
// A window holds the game because the code that opens it says so (ui::LoadOverlay with
// ui::kHolds, which calls hxManager::HoldGame): it goes above every other window that holds it
// and is up, inside its band, and the widget manager's one modal stack keeps every click and
// key from what lies under it. The holding band lies above all that could cover it (the
// tutorial, the flights, the particles, the cut-scenes); only the message window's line at
// the top of the screen (which never takes a click), the curtain of a fade and the cursor
// are drawn over it. A held window whose folder has no row still goes into the holding band
// (the game names its folder once in its log), never under the HUD.
//
// Every layout folder the game or the content kit can load is classified here: a band row
// gives its band, and kOwnOrderFolders lists the layouts that keep their own zOrders. A row
// says nothing of holding: the windows the code holds are those whose rows give the holding
// band (the play-through checks hold the two to each other). A test fails on a folder of the
// data or of the code that is in neither.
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
    kZTutorial = 134,         // the tutorial's windows: under every window the player opens
    kZTutorialTop = 139,
    kZBook = 140,             // journal, chapter map, guide pages; cut-scenes
    kZInventoryFlight = 140,  // a found thing flying into the bar
    kZGuideFrame = 142,       // the guide's picture frame and its picture, over their page
    kZOverGuideFrame = 146,   // a journal or map opened while the guide's picture is up
    kZBookTop = 147,
    kZBarFlight = 160,        // things flying to and from the bar
    kZTaskFlight = 165,       // a task's thing flying out of a finished list
    kZFoundEffect = 166,      // the particles of a found thing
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
};

inline constexpr LayoutBand kLayoutBands[] = {
    {"screen\\gamemenu\\", kZHud, kZBarItem},
    {"screen\\journal\\", kZBook, kZBookTop},
    {"screen\\map\\", kZBook, kZBookTop},
    {"screen\\guide\\", kZBook, kZBookTop},
    {"screen\\zoomframe3\\", kZBook, kZBookTop}, // the guide's picture frame
    {"screen\\trailer", kZBook, kZBookTop},      // every cut-scene folder
    {"screen\\tutorial\\", kZTutorial, kZTutorialTop},
    {"screen\\fastmenu\\", kZHolding, kZHoldingTop}, // the pause menu
    {"screen\\options\\", kZHolding, kZHoldingTop},
    {"screen\\credits\\", kZHolding, kZHoldingTop},
    {"screen\\difficulty\\", kZHolding, kZHoldingTop},
    {"screen\\ok\\", kZHolding, kZHoldingTop},    // the message box (the no-sound box too)
    {"screen\\yesno\\", kZHolding, kZHoldingTop}, // the question box (the tutorial's question too)
    {"screen\\sceneryobjectsfound\\", kZHolding, kZHoldingTop}, // the found window
    {"screen\\login\\", kZHolding, kZHoldingTop},
    {"screen\\selectplayer\\", kZHolding, kZHoldingTop},
    {"screen\\dlg_sece\\", kZHolding, kZHoldingTop}, // the story chooser
    {"screen\\extras_screen\\", kZHolding, kZHoldingTop}, // the extras' four pages, over the main menu
    {"screen\\more_games\\", kZHolding, kZHoldingTop},
    {"screen\\hintwindow\\", kZMessage, kZMessageText},
    {"screen\\fadeinfadeout\\", kZCurtain, kZCurtain},
};

// Layouts that keep their own zOrders and hold nothing: scenes and their close-ups, the main
// menu, the logos and intros, the loading screen, the cursor, the bar's things, the zoom
// frames and the particle presets.
inline constexpr const char* kOwnOrderFolders[] = {
    "logo\\",           "screen\\mainmenu\\",   "screen\\intro1\\",         "screen\\intro2\\",
    "screen\\loading\\", "screen\\cursor\\",     "screen\\inventory\\",      "screen\\zoomframe\\",
    "screen\\minizoomframe\\", "screen\\particles\\", "screen\\screen_",
};

// Whether a layout path (any case, either slash) starts with a folder of the table.
inline bool InLayoutFolder(std::string_view path, std::string_view folder)
{
    if (path.size() < folder.size())
        return false;
    for (std::size_t i = 0; i < folder.size(); ++i) {
        const char c = path[i] == '/' ? '\\' : char(std::tolower(static_cast<unsigned char>(path[i])));
        if (c != folder[i])
            return false;
    }
    return true;
}

// The row of a layout path; null for a layout that keeps its own zOrders (a scene, a
// close-up, the main menu) or one nobody classified.
inline const LayoutBand* FindLayoutBand(std::string_view path)
{
    for (const LayoutBand& row : kLayoutBands)
        if (InLayoutFolder(path, row.folder))
            return &row;
    return nullptr;
}

// Whether the row ranks its windows among those that hold the game.
inline bool InHoldingBand(const LayoutBand& row) { return row.low == kZHolding; }

enum class LayoutClass { kUnclassified, kOwnOrder, kInBand };

inline LayoutClass ClassifyLayout(std::string_view path)
{
    if (FindLayoutBand(path))
        return LayoutClass::kInBand;
    for (const char* folder : kOwnOrderFolders)
        if (InLayoutFolder(path, folder))
            return LayoutClass::kOwnOrder;
    return LayoutClass::kUnclassified;
}

} // namespace ui
