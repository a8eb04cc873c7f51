/*
 * Edits the keyframes of an animation on behalf of the editor. HandleEditorMessage unpacks a bus
 * message field by field and passes the values to the helpers in hxAnimationEditing, which change
 * the key maps of the addressed tracks in place. The helpers that remove or shift keys report
 * whether the track still has any, and the handler drops a track that ran empty. Selection is kept
 * as a flag on the keys themselves, so selecting and moving are separate messages that share no
 * other state. The same tracks are also sampled frame by frame to give the path of a widget.
 */
#include "studio/hxAnimationEditing.h"

#include "studio/hxAnimation.h"
#include "studio/hxAnimationManager.h"
#include "studio/hxManager.h"
#include "studio/hxWidgetEx.h"

#include <algorithm>
#include <cstring>

namespace hxAnimationEditing {

namespace {

std::string TrackName(const std::string& widget, const std::string& property)
{
    return widget + "|" + property;
}

// A name shorter than the prefix compares unequal, so no length check is needed.
bool HasPrefix(const std::string& name, const std::string& prefix)
{
    return name.compare(0, prefix.size(), prefix) == 0;
}

// Takes the keys out and puts each in again at its new frame; a frame already taken keeps
// the key that is there.
void Reinsert(hxAnimationTrack& track, std::vector<hxAnimationKey>& moved, int offset)
{
    for (hxAnimationKey& k : moved) {
        // The frame is held twice, as the map's key and inside the key itself, and both have to
        // change together.
        k.frame += offset;
        const int frame = k.frame;
        track.keys.try_emplace(frame, std::move(k));
    }
}

void Notify()
{
    hxDetail::SendToAll(hxMessageWriter(kMsgAnimationChanged));
}

} // namespace

// Returns false when the track has no keys left, which tells the caller to erase it. InsertFrames
// and DeleteFrames report the same way.
bool DeleteKeys(hxAnimationTrack& track, int from, int to)
{
    auto first = track.keys.lower_bound(from);
    if (first != track.keys.end()) {
        auto last = track.keys.lower_bound(to);
        // A key was found at or after from, so the map is not empty and the step back from end()
        // is valid.
        if (last == track.keys.end())
            last = std::prev(track.keys.end());
        // Guards against a reversed range, which erase must not be given: with keys 0, 10, 20,
        // from 15 and to 5, first is 20 and last is 10, and nothing is erased.
        if (last->first >= first->first)
            track.keys.erase(first, std::next(last));
    }
    return !track.keys.empty();
}

// Opens a gap by moving the keys from frame at onward: with keys 0, 10, 20, at 10 and count 5 the
// result is 0, 15, 25. They are all taken out before any goes back in, so a shifted key cannot
// collide with one still waiting to move.
bool InsertFrames(hxAnimationTrack& track, int at, int count)
{
    std::vector<hxAnimationKey> moved;
    for (auto it = track.keys.lower_bound(at); it != track.keys.end();) {
        moved.push_back(std::move(it->second));
        it = track.keys.erase(it);
    }
    Reinsert(track, moved, count);
    return !track.keys.empty();
}

// Cuts the frames at up to but not including at + count and closes the gap: with keys 0, 10, 12,
// 20, at 10 and count 5, keys 10 and 12 go and 20 becomes 15.
bool DeleteFrames(hxAnimationTrack& track, int at, int count)
{
    const int end = at + count;
    // With a negative count end lies before at; std::max then makes the range empty instead of
    // reversed.
    track.keys.erase(track.keys.lower_bound(at), track.keys.lower_bound(std::max(at, end)));
    std::vector<hxAnimationKey> moved;
    for (auto it = track.keys.lower_bound(end); it != track.keys.end();) {
        moved.push_back(std::move(it->second));
        it = track.keys.erase(it);
    }
    Reinsert(track, moved, -count);
    return !track.keys.empty();
}

void SetHoldKey(hxAnimationTrack& track, int frame)
{
    auto it = track.keys.find(frame);
    if (it != track.keys.end()) {
        it->second.flags |= kKeyHold;
        return;
    }
    // With no key here, one is made from the value the track has at this frame. Before the first
    // key there is no such value and the track stays as it is.
    std::string text;
    bool onKey = false;
    int keyFlags = 0;
    if (track.GetValueAt(frame, 0, text, &onKey, &keyFlags))
        track.keys.emplace(frame, hxAnimationKey(frame, keyFlags | kKeyHold, text));
}

void ClearHoldKey(hxAnimationTrack& track, int frame)
{
    auto it = track.keys.find(frame);
    if (it != track.keys.end())
        it->second.flags &= ~kKeyHold;
}

// Returns copies of the names, not iterators, so the caller can erase tracks while it walks the
// list. The asterisk stands for all tracks of the widget; they lie next to each other in the
// sorted map, and the bar in the prefix keeps "Menu" from matching "Menu2|Left".
std::vector<std::string> AddressedTracks(const hxAnimation& a, const std::string& widget, const std::string& property)
{
    std::vector<std::string> names;
    if (property == "*") {
        const std::string prefix = widget + "|";
        for (auto it = a.tracks.lower_bound(prefix); it != a.tracks.end() && HasPrefix(it->first, prefix); ++it)
            names.push_back(it->first);
    } else if (a.tracks.count(TrackName(widget, property))) {
        names.push_back(TrackName(widget, property));
    }
    return names;
}

// Turns a property edit into a key at the current frame. Changes that arrive while the animation
// is applying a frame are ignored, so the values it sets itself do not become keys.
void RecordPropertyChange(hxAnimation& a, int type, const char* widget, const char* property, const char* oldText,
                          const char* newText, int flags)
{
    hxAnimationManager* m = hxAnimationManager::Get();
    if (!m || !m->editorFlag || a.IsApplying() || (flags & 1) || type < 1 || type > 3 || !widget || !property)
        return;
    const std::string name = TrackName(widget, property);
    // A new track first gets the old value at frame 0, so that the animation starts from it:
    // changing 100 to 200 at frame 30 gives keys 0 = 100 and 30 = 200. At frame 0 the new value
    // then replaces the old one in that same key.
    if (!a.tracks.count(name))
        a.AddKey(property, widget, type, 0, oldText ? oldText : "");
    hxAnimationTrack& track = a.tracks[name];
    const int frame = a.GetCurrentWholeFrame();
    auto it = track.keys.find(frame);
    if (it == track.keys.end()) {
        track.keys.emplace(frame, hxAnimationKey(frame, 0, newText ? newText : ""));
        Notify();
    } else {
        // SetValue also refreshes the parsed forms of the text; the key's flags stay.
        it->second.SetValue(newText ? newText : "");
    }
}

// Shortens the move until no selected key reaches or passes an unselected neighbour in any track.
// A selected key at 10 with an unselected one at 14 cuts 6 to 3, landing on 13; with one at 7 it
// cuts -5 to -2, landing on 8. Selected neighbours set no limit because they move along. The
// result can shrink to 0 but never changes direction.
int LimitSelectedMove(const hxAnimation& a, int d)
{
    for (const auto& [name, track] : a.tracks) {
        for (auto it = track.keys.begin(); it != track.keys.end(); ++it) {
            if (!(it->second.flags & kKeySelected))
                continue;
            if (d < 1 && it != track.keys.begin()) {
                const auto before = std::prev(it);
                if (!(before->second.flags & kKeySelected))
                    d = std::max(d, before->first - it->first + 1);
            } else if (d >= 1) {
                const auto after = std::next(it);
                if (after != track.keys.end() && !(after->second.flags & kKeySelected))
                    d = std::min(d, after->first - it->first - 1);
            }
        }
    }
    return d;
}

// One common offset is used for all tracks, so the selected keys keep their distances to each
// other. They leave the map before being put back, otherwise adjacent selected keys would block
// one another.
void MoveSelectedKeys(hxAnimation& a, int offset)
{
    const int d = LimitSelectedMove(a, offset);
    for (auto& [name, track] : a.tracks) {
        std::vector<hxAnimationKey> moved;
        for (auto it = track.keys.begin(); it != track.keys.end();) {
            if (it->second.flags & kKeySelected) {
                moved.push_back(std::move(it->second));
                it = track.keys.erase(it);
            } else {
                ++it;
            }
        }
        Reinsert(track, moved, d);
    }
    Notify();
}

// Without toggle the range replaces the widget's earlier selection; with toggle keys outside it
// are left alone. Other widgets' tracks are not touched, so keys selected there still take part in
// the next MoveSelectedKeys.
void SelectKeys(hxAnimation& a, const std::string& widget, int from, int to, bool toggle)
{
    const std::string prefix = widget + "|";
    for (auto it = a.tracks.lower_bound(prefix); it != a.tracks.end() && HasPrefix(it->first, prefix); ++it) {
        for (auto& [frame, key] : it->second.keys) {
            if (frame >= from && frame <= to)
                key.flags = toggle ? key.flags ^ kKeySelected : key.flags | kKeySelected;
            else if (!toggle)
                key.flags &= ~kKeySelected;
        }
    }
}

// Sends one message per key inside the working range, both ends included. Tracks with keys at the
// same frame each cause a message for it.
void ReportKeys(const hxAnimation& a, const std::string& widget)
{
    const std::string prefix = widget + "|";
    for (auto it = a.tracks.lower_bound(prefix); it != a.tracks.end() && HasPrefix(it->first, prefix); ++it) {
        for (const auto& [frame, key] : it->second.keys) {
            if (frame >= a.workingStart && frame <= a.workingEnd)
                hxDetail::SendToAll(hxMessageWriter(kMsgKeyReport).Put(frame).Put(key.flags));
        }
    }
}

void GetWidgetPath(const hxAnimation& a, const char* widget, int pathStart, int pathEnd,
                   std::vector<hxPathPoint>& out)
{
    out.clear();
    hxManager* m = hxManager::Get();
    hxWidget* w = (m && widget) ? m->FindWidget(widget) : nullptr;
    if (!w)
        return;
    const bool particles = std::string(w->GetClassName()) == "Particle Source";
    const char* xProperty = particles ? "SourceX" : "Left";
    const char* yProperty = particles ? "SourceY" : "Top";
    auto find = [&](const char* property) -> const hxAnimationTrack* {
        auto it = a.tracks.find(TrackName(widget, property));
        return it == a.tracks.end() ? nullptr : &it->second;
    };
    const hxAnimationTrack* tracks[2] = {find(xProperty), find(yProperty)};
    int first = 0, last = 0;
    bool any = false;
    // The path spans both tracks together: keys 10 to 40 on one and 0 to 20 on the other give 0 to
    // 40, which is then cut to pathStart and pathEnd. If nothing remains, the loop below does not
    // run and out stays empty.
    for (const hxAnimationTrack* t : tracks) {
        if (!t || t->keys.empty())
            continue;
        first = any ? std::min(first, t->keys.begin()->first) : t->keys.begin()->first;
        last = any ? std::max(last, t->keys.rbegin()->first) : t->keys.rbegin()->first;
        any = true;
    }
    if (!any)
        return;
    first = std::max(first, pathStart);
    last = std::min(last, pathEnd);
    for (int f = first; f <= last; ++f) {
        hxPathPoint p;
        int values[2] = {0, 0};
        for (int k = 0; k < 2; ++k) {
            const hxAnimationTrack* t = tracks[k];
            std::string text;
            bool onKey = false;
            int keyFlags = 0;
            if (t && t->GetValueAt(f, 0, text, &onKey, &keyFlags)) {
                if (t->keys.count(f))
                    p.onKey = 1;
                // The key in force is the last one at or before f, which is the one just before
                // upper_bound. A hold on either axis marks the point.
                auto at = t->keys.upper_bound(f);
                if (at != t->keys.begin() && (std::prev(at)->second.flags & kKeyHold))
                    p.hold = 1;
            } else {
                // A coordinate without a track, or before its first key, takes the widget's
                // present property value.
                w->GetPropertyTextByName(k == 0 ? xProperty : yProperty, text);
            }
            values[k] = hxParseDecimal(text);
        }
        p.x = values[0];
        p.y = values[1];
        out.push_back(p);
    }
}

} // namespace hxAnimationEditing

// Fields must be read in the order they were written, which is why they go into locals before a
// call that needs several of them. The result is 0 for every code, including unknown ones.
int hxAnimation::HandleEditorMessage(const hxMessage* message)
{
    using namespace hxAnimationEditing;
    hxMessageReader r(message);
    const int code = r.Code();
    switch (code) {
    case kMsgPropertyChanged: {
        const int type = r.Get<int>();
        const char* widget = r.Text();
        const char* property = r.Text();
        const char* oldText = r.Text();
        const char* newText = r.Text();
        const int flags = r.Get<int>();
        RecordPropertyChange(*this, type, widget, property, oldText, newText, flags);
        break;
    }
    case kMsgSetFrame: {
        const int frame = r.Get<int>();
        const int ms = r.Get<int>();
        SetFrame(frame, ms, r.Byte());
        break;
    }
    case kMsgDeleteKeys:
    case kMsgInsertFrames:
    case kMsgDeleteFrames:
    case kMsgSetControllerType:
    case kMsgSetHoldKey:
    case kMsgClearHoldKey: {
        const char* widgetField = r.Array();
        // The name field has a fixed size, and strnlen keeps the read inside it when no terminator
        // is found.
        const std::string widget(widgetField, strnlen(widgetField, kMsgTextArray));
        const char* propertyField = r.Array();
        const std::string property(propertyField, strnlen(propertyField, kMsgTextArray));
        const std::vector<std::string> names = AddressedTracks(*this, widget, property);
        if (names.empty() && property != "*")
            break; // a single track that does not exist: silently nothing
        // The number of integers depends on the code: none for the two hold messages, which work
        // at the current frame, one for the controller type and two for the rest.
        const int a1 = (code == kMsgSetHoldKey || code == kMsgClearHoldKey) ? 0 : r.Get<int>();
        const int a2 = (code == kMsgDeleteKeys || code == kMsgInsertFrames || code == kMsgDeleteFrames) ? r.Get<int>() : 0;
        const int current = GetCurrentWholeFrame();
        for (const std::string& name : names) {
            hxAnimationTrack& t = tracks[name];
            bool keep = true;
            switch (code) {
            case kMsgDeleteKeys: keep = DeleteKeys(t, a1, a2); break;
            case kMsgInsertFrames: keep = InsertFrames(t, a1, a2); break;
            case kMsgDeleteFrames: keep = DeleteFrames(t, a1, a2); break;
            case kMsgSetControllerType: t.controllerType = a1; break;
            case kMsgSetHoldKey: SetHoldKey(t, current); break;
            default: ClearHoldKey(t, current); break;
            }
            if (!keep)
                tracks.erase(name);
        }
        NotifyChanged();
        break;
    }
    case kMsgSetRanges:
        workingStart = r.Get<int>();
        workingEnd = r.Get<int>();
        totalStart = r.Get<int>();
        totalEnd = r.Get<int>();
        ReportRanges();
        break;
    case kMsgReportKeys: {
        const char* field = r.Array();
        ReportKeys(*this, std::string(field, strnlen(field, kMsgTextArray)));
        break;
    }
    case kMsgSelectKeys: {
        const char* field = r.Array();
        const int from = r.Get<int>();
        const int to = r.Get<int>();
        SelectKeys(*this, std::string(field, strnlen(field, kMsgTextArray)), from, to, r.Byte());
        break;
    }
    case kMsgMoveSelectedKeys:
        MoveSelectedKeys(*this, r.Get<int>());
        break;
    default:
        break;
    }
    return 0;
}

// Without an editor animation the result is an empty path, not the caller's previous contents.
void hxAnimationManager::GetEditorPath(const char* widget, std::vector<hxPathPoint>& out)
{
    out.clear();
    if (m_editor)
        hxAnimationEditing::GetWidgetPath(*m_editor, widget, pathStartFrame, pathEndFrame, out);
}
