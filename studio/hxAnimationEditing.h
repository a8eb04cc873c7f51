#pragma once
// What the external editor does to the editor animation through the bus: recording
// property changes as keys, deleting keys, inserting and deleting frames, hold keys,
// controller types, ranges, key reports and selection, moving selected keys, and the path
// a widget follows. hxAnimation::HandleEditorMessage dispatches to these.
#include <string>
#include <vector>

class hxAnimation;
class hxAnimationTrack;
struct hxPathPoint;

// Codes of the editing messages (the others are in hxMessage.h).
enum : int {
    kMsgDeleteKeys = 30,
    kMsgInsertFrames = 35,
    kMsgDeleteFrames = 36,
    kMsgSetControllerType = 37,
    kMsgSetHoldKey = 38,
    kMsgClearHoldKey = 39,
    kMsgSetRanges = 41,
    kMsgReportKeys = 45,
    kMsgSelectKeys = 47,
    kMsgMoveSelectedKeys = 48,
};

namespace hxAnimationEditing {

// Per track; each returns whether the track still has keys.
bool DeleteKeys(hxAnimationTrack& track, int from, int to);
bool InsertFrames(hxAnimationTrack& track, int at, int count);
bool DeleteFrames(hxAnimationTrack& track, int at, int count);
void SetHoldKey(hxAnimationTrack& track, int frame);
void ClearHoldKey(hxAnimationTrack& track, int frame);

// The tracks a widget and property address: "*" is every track of the widget.
std::vector<std::string> AddressedTracks(const hxAnimation& a, const std::string& widget, const std::string& property);

void RecordPropertyChange(hxAnimation& a, int type, const char* widget, const char* property, const char* oldText,
                          const char* newText, int flags);
// The limited offset of a move of the selected keys.
int LimitSelectedMove(const hxAnimation& a, int offset);
void MoveSelectedKeys(hxAnimation& a, int offset);
void SelectKeys(hxAnimation& a, const std::string& widget, int from, int to, bool toggle);
void ReportKeys(const hxAnimation& a, const std::string& widget);
void GetWidgetPath(const hxAnimation& a, const char* widget, int pathStart, int pathEnd,
                   std::vector<hxPathPoint>& out);

} // namespace hxAnimationEditing
