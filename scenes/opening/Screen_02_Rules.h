#pragma once
// The corridor's progress and the rules read from it alone: where a hint goes, whether work
// is left here, how far the book turns. Kept apart from the scene's widgets so the story
// order can be checked case by case.
#include <functional>
#include <string>

// The corridor's saved members, in save order, with their starting values.
struct TCorridorState {
    bool m_bZoom1 = false;
    bool m_bZoom2 = false;
    bool m_bZoom3 = false;
    bool m_bConductorKeyUsed = false;
    bool m_bWindowOpened = false;
    bool m_bKerchiefTaken = false;
    bool m_bCorkscrewUsed = false;
    bool m_bGlassTaken = false;
    bool m_bTowelTaken = false;
    bool m_bCorkTaken = false;
    bool m_bSilverFlowerUsed = false;
    bool m_bIntricateKeyUsed = false;
    bool m_bShakeSuitcaseFallPlayed = false;
    bool m_bBroomUsed = false;
    bool m_bHandleWithoutDowelTaken = false;
    bool m_bTrailer1Shown = false;
    bool m_bTrailer2Shown = false;
    bool m_bTrailer3Shown = false;
    bool m_bSSZ3Used = false;
    bool m_bWindowMessageShown = false;
    bool m_bEmeraldTaken = false;
    bool m_bDoorHandleTaken = false;
    bool m_bHandleWithoutDowelUsed = false;
    int m_iCurPage = 1;
    bool m_bBookViehalaPlayed = false;
    bool m_bDogRunPlayed = false;
    bool m_bBookPages1Used = false;
    bool m_bBookPages3Used = false;
    bool m_bLetterTaken = false;
    int m_iCurrentMessage = -1;
};

// What the rules read beyond the corridor's own members.
struct TCorridorWorld {
    int curState = 0;                    // the corridor's stage: 1 once the luggage has fallen
    bool ssPresent = false;              // the player owns the second-sight lens
    bool vestibuleTrailer2Shown = false; // the vestibule's villain cut-scene has run
    bool vestibuleCatchMorvayne = false; // the vestibule's first villain catch has run
    std::function<bool(const std::string&)> holds; // the inventory holds this item widget
    // Whether work is left beyond an exit (state 14, 15 or 20), asked only for open exits.
    std::function<bool(int state)> exitHasWork;

    bool Holds(const std::string& item) const { return holds && holds(item); }
    bool ExitHasWork(int state) const { return exitHasWork && exitHasWork(state); }
};

// Where a hint goes. kPoint is the zoom frame's close control (112, 273).
struct TCorridorHint {
    enum Kind { kNone, kWidget, kPoint, kNothingToDo };
    Kind kind = kNone;
    std::string widget;
    std::string secondWidget; // the HUD lens for the second-sight spot
    bool answer = false;      // whether the hint charge is used
};

// The hint after the pickable objects have had their turn.
TCorridorHint CorridorHint(const TCorridorState& s, const TCorridorWorld& w);
// Whether an action of the corridor itself is open now (exits not included).
bool CorridorHasOwnWork(const TCorridorState& s, const TCorridorWorld& w);
// The last page the book turns to with the torn pages put back so far.
int CorridorLastPage(const TCorridorState& s);
