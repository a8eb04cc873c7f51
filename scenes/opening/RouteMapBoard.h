#pragma once
// The riddle board of the route map: three rows of six pictures (buildings, dishes,
// figures), the row being asked, the judging of a dropped picture and the row shuffle.
// Pictures 1..5 belong to the countries 1..5 (France, Italy, Germany, Prague,
// Transylvania); picture 6 belongs to none. Every look-up is bounded, so names parsed from
// widgets and numbers read from saves never index outside the board. The texts (picture
// names, riddles) belong to the scene, which looks them up in its own section.
#include <functional>
#include <string>

class TRouteMapBoard {
public:
    static constexpr int kRows = 3;
    static constexpr int kSlots = 6;
    static constexpr int kCountries = 5;
    static constexpr int kStages = 3; // right answers that finish a country

    enum class Drop { Right, Wrong, NotAPicture };

    TRouteMapBoard();

    // Row r (1..3) and slot c (1..6) of a picture widget "p_<r>_<c>": the decimal numbers
    // at the name's third and fifth characters. False for any other name ("p_1_sh",
    // names too short, numbers outside the board).
    static bool ParsePictureName(const std::string& name, int& row, int& slot);

    // The picture number shown in a slot (1-based row and slot); 0 outside the board.
    int PictureAt(int row, int slot) const;

    // A picture dropped on the map while country is current: a right picture opens the
    // next row. Either way the current row is reshuffled afterwards. A name that is not one
    // of the 18 pictures changes nothing.
    Drop DropPicture(const std::string& widgetName, int country, const std::function<int()>& random);

    // Sixteen swaps of two slots of the current row, each slot drawn as random() % 6 (the
    // first before the second); nothing once the three rows are done.
    void ShuffleCurrentRow(const std::function<int()>& random);

    // Keeps a saved value only when it fits: the stage within 0..3, and a row only when it
    // holds each picture 1..6 once (otherwise the row is put back in number order).
    void SetStage(int stage);
    void SetRow(int row0, const int (&pictures)[kSlots]);

    int m_iCurStage = 0;
    int m_iMapID[kRows][kSlots];
};
