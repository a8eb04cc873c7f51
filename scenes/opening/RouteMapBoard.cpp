#include "scenes/opening/RouteMapBoard.h"

#include <utility>

namespace {

// The decimal number that starts at index `at` (0 when no digit is there).
int NumberAt(const std::string& text, size_t at)
{
    int value = 0;
    for (size_t i = at; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > 1000)
            return value; // far outside the board already
    }
    return value;
}

} // namespace

TRouteMapBoard::TRouteMapBoard()
{
    for (auto& row : m_iMapID)
        for (int c = 0; c < kSlots; ++c)
            row[c] = c + 1;
}

bool TRouteMapBoard::ParsePictureName(const std::string& name, int& row, int& slot)
{
    if (name.size() < 5)
        return false;
    row = NumberAt(name, 2);
    slot = NumberAt(name, 4);
    return row >= 1 && row <= kRows && slot >= 1 && slot <= kSlots;
}

int TRouteMapBoard::PictureAt(int row, int slot) const
{
    if (row < 1 || row > kRows || slot < 1 || slot > kSlots)
        return 0;
    return m_iMapID[row - 1][slot - 1];
}

TRouteMapBoard::Drop TRouteMapBoard::DropPicture(const std::string& widgetName, int country,
                                                 const std::function<int()>& random)
{
    int row = 0, slot = 0;
    if (!ParsePictureName(widgetName, row, slot))
        return Drop::NotAPicture;
    // Only the picture's number counts, not the row it was taken from.
    const bool right = PictureAt(row, slot) == country;
    // The stage counts rows: a picture dropped once all three are done leaves it at three.
    if (right && m_iCurStage < kStages)
        ++m_iCurStage;
    ShuffleCurrentRow(random);
    return right ? Drop::Right : Drop::Wrong;
}

void TRouteMapBoard::ShuffleCurrentRow(const std::function<int()>& random)
{
    if (m_iCurStage < 0 || m_iCurStage >= kRows)
        return;
    int* row = m_iMapID[m_iCurStage];
    for (int n = 0; n < 16; ++n) {
        const int i = random() % kSlots;
        const int j = random() % kSlots;
        if (i < 0 || j < 0)
            continue; // a generator must not hand out negative numbers; never index with them
        std::swap(row[i], row[j]);
    }
}

void TRouteMapBoard::SetStage(int stage)
{
    m_iCurStage = stage < 0 ? 0 : stage > kStages ? kStages : stage;
}

void TRouteMapBoard::SetRow(int row0, const int (&pictures)[kSlots])
{
    if (row0 < 0 || row0 >= kRows)
        return;
    bool seen[kSlots + 1] = {};
    bool valid = true;
    for (int p : pictures) {
        if (p < 1 || p > kSlots || seen[p]) {
            valid = false;
            break;
        }
        seen[p] = true;
    }
    for (int c = 0; c < kSlots; ++c)
        m_iMapID[row0][c] = valid ? pictures[c] : c + 1;
}
