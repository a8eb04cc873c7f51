/*
 * Keeps keyframes for widget properties and plays them against the game clock. Loading fills the
 * tracks, each named by widget and property; Update turns the elapsed time into a frame and
 * thousandths of a frame, and SetFrame asks each track for its value there as text. That text goes
 * to the widget's setter directly or, in editor mode, as a message on the bus. The play state is a
 * start time with a first and last frame, so the position is worked out anew at each update and
 * not added up. Starting and stopping go through SetStopped, which tells the owner.
 */
#include "studio/hxAnimation.h"

#include "base/Utils.h"
#include "studio/hxAnimationManager.h"
#include "studio/hxGameClock.h"
#include "studio/hxManager.h"
#include "studio/hxWidget.h"
#include "studio/hxXml.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>

using Fw::WarnOut;

namespace {

// Atomic, so animations made on different threads still get different serials. Counting starts at
// 1.
std::atomic<uint64_t> g_nextSerial{1};

void WriteInt(std::string& out, int v)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%d", v);
    out = buffer;
}

// The 0x prefix matters: hxAnimationKey::SetValue reads colours with base 0 and would take bare
// digits as decimal or octal. The value 0xff0080 is written as "0x00ff0080".
void WriteColor(std::string& out, uint32_t v)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "0x%08x", v);
    out = buffer;
}

// The largest double has 309 digits before the point, so with sign, point and five decimals it
// fits the buffer.
void WriteFloat(std::string& out, double v)
{
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, "%1.5f", v);
    out = buffer;
}

int Channel(uint32_t v, int shift)
{
    return int((v >> shift) & 0xFF);
}

// At t = 0 the result is p1 and at t = 1 it is p2; t1 and t2 are the slopes there. Halfway the
// weights are 0.5 and 0.5 for the points, 0.125 and -0.125 for the slopes.
float Hermite(float p1, float p2, float t1, float t2, float t)
{
    const float t2_ = t * t;
    const float t3 = t2_ * t;
    const float h00 = 2 * t3 - 3 * t2_ + 1;
    const float h01 = 3 * t2_ - 2 * t3;
    const float h10 = t3 - 2 * t2_ + t;
    const float h11 = t3 - t2_;
    return h00 * p1 + h01 * p2 + h10 * t1 + h11 * t2;
}

// One channel of the spline with the natural end conditions for missing neighbours.
float SplineValue(float p1, float p2, const float* p0, const float* p3, float s1, float s2, float t)
{
    // With a neighbour present, the slope is the distance between the points on either side,
    // scaled by s1 or s2.
    const float d = p2 - p1;
    float t1 = 0.0f, t2 = 0.0f;
    if (p0)
        t1 = s1 * ((p1 - *p0) + d);
    if (p3)
        t2 = s2 * ((*p3 - p2) + d);
    // A missing slope is worked out from the other one, so the known slopes must be computed
    // first. With p1 = 0, p2 = 10, p3 = 20, s2 = 0.5 and no p0, t2 is 10 and t1 becomes (30 - 10)
    // * 0.5 = 10, a straight line.
    if (!p0)
        t1 = (3.0f * d - t2) * 0.5f;
    if (!p3)
        t2 = (3.0f * d - t1) * 0.5f;
    return Hermite(p1, p2, t1, t2, t);
}

} // namespace

// Parses the text once in all three readings, so that interpolation does no parsing. The integer
// is read as decimal and the colour by its prefix: "0x00ff0000" gives asInt 0 and asColor
// 0xff0000. Text that is no number gives 0.
void hxAnimationKey::SetValue(std::string v)
{
    value = std::move(v);
    asInt = int(std::strtol(value.c_str(), nullptr, 10));
    asColor = uint32_t(std::strtoul(value.c_str(), nullptr, 0));
    asFloat = std::strtod(value.c_str(), nullptr);
}

void InterpolateKeyValue(const hxAnimationKey& a, int type, const hxAnimationKey& b, float t, std::string& out)
{
    switch (type) {
    case 1:
        // The difference is taken in 64 bits, as two far-apart ints could overflow 32. The result
        // is cut towards zero: from 10 to 20 at t = 0.25 gives 12.5, written as 12.
        WriteInt(out, hxToInt(std::trunc(float(int64_t(b.asInt) - a.asInt) * t + float(a.asInt))));
        break;
    case 2: {
        uint32_t v = 0;
        // Each byte is blended alone; blending the packed number would carry from one channel into
        // the next. From 0x00 to 0xff at t = 0.5 a channel becomes 127, or 0x7f.
        for (int shift : {24, 16, 8, 0}) {
            const int ca = Channel(a.asColor, shift), cb = Channel(b.asColor, shift);
            const int c = int(std::trunc(float(cb - ca) * t + float(ca)));
            v |= uint32_t(c & 0xFF) << shift;
        }
        WriteColor(out, v);
        break;
    }
    case 3: {
        const float af = float(a.asFloat);
        WriteFloat(out, double(af) + (b.asFloat - double(af)) * double(t));
        break;
    }
    default:
        break;
    }
}

// The value runs from p1 to p2, while p0 and p3 only shape the slopes and may be null. A null
// neighbour is handed on as null, not as a value of 0, which would bend the curve.
void InterpolateKeyValueSpline(const hxAnimationKey& p1, int type, const hxAnimationKey* p0, const hxAnimationKey& p2,
                               const hxAnimationKey* p3, float s1, float s2, float t, std::string& out)
{
    switch (type) {
    case 1: {
        const float a0 = p0 ? float(p0->asInt) : 0.0f, a3 = p3 ? float(p3->asInt) : 0.0f;
        const float v = SplineValue(float(p1.asInt), float(p2.asInt), p0 ? &a0 : nullptr, p3 ? &a3 : nullptr, s1, s2,
                                    t);
        WriteInt(out, hxToInt(std::trunc(v)));
        break;
    }
    case 2: {
        uint32_t packed = 0;
        for (int shift : {24, 16, 8, 0}) {
            const float c0 = p0 ? float(Channel(p0->asColor, shift)) : 0.0f;
            const float c3 = p3 ? float(Channel(p3->asColor, shift)) : 0.0f;
            float v = SplineValue(float(Channel(p1.asColor, shift)), float(Channel(p2.asColor, shift)),
                                  p0 ? &c0 : nullptr, p3 ? &c3 : nullptr, s1, s2, t);
            // A spline can overshoot its keys. Without the clamp the mask below would wrap,
            // turning 260 into 4.
            v = std::clamp(v, 0.0f, 255.0f);
            packed |= uint32_t(int(v) & 0xFF) << shift;
        }
        WriteColor(out, packed);
        break;
    }
    case 3: {
        const float f0 = p0 ? float(p0->asFloat) : 0.0f, f3 = p3 ? float(p3->asFloat) : 0.0f;
        WriteFloat(out, double(SplineValue(float(p1.asFloat), float(p2.asFloat), p0 ? &f0 : nullptr,
                                           p3 ? &f3 : nullptr, s1, s2, t)));
        break;
    }
    default:
        break;
    }
}

// Gives the value at frame f plus ms thousandths of a frame. False means there is nothing to
// apply: a negative frame, no keys, a frame before the first key or an unknown controller. From
// the last key onwards its value is held.
bool hxAnimationTrack::GetValueAt(int f, int ms, std::string& text, bool* onKey, int* keyFlags) const
{
    if (f < 0 || keys.empty())
        return false;
    // Reports on the key at or before f. onKey compares whole frames only, so it stays true while
    // ms moves through the key's frame.
    auto report = [&](const hxAnimationKey& k) {
        if (onKey)
            *onKey = f == k.frame;
        if (keyFlags)
            *keyFlags = k.flags;
    };
    if (keys.size() == 1) {
        const hxAnimationKey& k = keys.begin()->second;
        if (f < k.frame)
            return false;
        text = k.value;
        report(k);
        return true;
    }
    // upper_bound finds the first key after f, so a key exactly at f becomes prev and its segment
    // starts there.
    auto next = keys.upper_bound(f);
    if (next == keys.end()) {
        const hxAnimationKey& last = keys.rbegin()->second;
        text = last.value;
        report(last);
        return true;
    }
    if (next == keys.begin())
        return false;
    auto prev = std::prev(next);
    const hxAnimationKey& p = prev->second;
    const hxAnimationKey& n = next->second;
    // Two keys of the map cannot share a frame, so the divisor is above zero. Between keys at 10
    // and 20, frame 15 with ms 500 gives (0.5 + 5) / 10 = 0.55.
    const float t = float((double(ms) * 0.001 + (double(f) - p.frame)) / (double(n.frame) - p.frame));
    if (p.flags & kKeyHold) {
        text = p.value;
    } else if (controllerType == kControllerLinear) {
        InterpolateKeyValue(p, propertyType, n, t, text);
    } else if (controllerType == kControllerSpline) {
        const hxAnimationKey* pp = nullptr;
        // A neighbour that holds its value is left out, so that a step does not bend the curve
        // beside it.
        if (prev != keys.begin()) {
            const hxAnimationKey& before = std::prev(prev)->second;
            if (!(before.flags & kKeyHold))
                pp = &before;
        }
        const hxAnimationKey* nn = nullptr;
        if (!(n.flags & kKeyHold) && std::next(next) != keys.end())
            nn = &std::next(next)->second;
        // With no neighbour to shape a slope, the segment is blended linearly.
        if (!pp && !nn) {
            InterpolateKeyValue(p, propertyType, n, t, text);
        } else {
            const double span = double(n.frame) - p.frame;
            // The scale allows for uneven spacing. Evenly spaced keys give 0.5; with pp at 0, p at
            // 10 and n at 30 it is 20 / 30, about 0.67.
            const float s1 = pp ? float(span / (double(n.frame) - pp->frame)) : 0.5f;
            const float s2 = nn ? float(span / (double(nn->frame) - p.frame)) : 0.5f;
            InterpolateKeyValueSpline(p, propertyType, pp, n, nn, s1, s2, t, text);
        }
    } else {
        return false;
    }
    report(p);
    return true;
}

// ---- hxAnimation ----

hxAnimation::hxAnimation() : m_serial(g_nextSerial++) {}

hxAnimation::~hxAnimation() = default;

// Drops the tracks only; ranges and play state stay. A whole frame of -1 means none has been set,
// and LoadState then falls back to the first frame of the play.
void hxAnimation::Clear()
{
    tracks.clear();
    m_currentWholeFrame = -1;
}

// Finds or makes the track, splitting its name at the first bar: "Door|Alpha" gives widget Door
// and property Alpha. Without a bar the whole name is the widget and the property is empty. The
// two types are written to an existing track as well.
hxAnimationTrack& hxAnimation::TrackFor(const std::string& name, int propertyType, int controllerType)
{
    auto it = tracks.find(name);
    if (it == tracks.end()) {
        it = tracks.emplace(name, hxAnimationTrack()).first;
        hxAnimationTrack& t = it->second;
        const size_t bar = name.find('|');
        t.widgetName = name.substr(0, bar);
        t.propertyName = bar == std::string::npos ? std::string() : name.substr(bar + 1);
    }
    it->second.propertyType = propertyType;
    it->second.controllerType = controllerType;
    return it->second;
}

// The property type counts only when the track is new; an existing track keeps its type and
// controller. A key already at this frame stays, since emplace does not replace.
void hxAnimation::AddKey(const char* property, const char* widget, int propertyType, int frame, const char* value)
{
    const std::string name = std::string(widget ? widget : "") + "|" + (property ? property : "");
    auto it = tracks.find(name);
    hxAnimationTrack& track = it != tracks.end() ? it->second : TrackFor(name, propertyType, kControllerLinear);
    track.keys.emplace(frame, hxAnimationKey(frame, 0, value ? value : ""));
}

void hxAnimation::SetFrame(int frame, int ms, bool apply)
{
    // ms counts thousandths of a frame, not of a second: frame 12 with 500 gives 12.5.
    ms = std::clamp(ms, 0, 1000);
    m_currentWholeFrame = frame;
    m_currentFrame = float(frame) + float(ms) * 0.001f;
    if (!apply)
        return;
    // m_busy is a count, so nested calls balance out. Update raises it round the completion call
    // too.
    ++m_busy;
    m_applying = true;
    for (auto& [name, track] : tracks) {
        bool onKey = false;
        int flags = 0;
        if (track.GetValueAt(frame, ms, m_scratch, &onKey, &flags))
            ApplyToTrack(&track, name, m_scratch, onKey, flags);
    }
    m_applying = false;
    --m_busy;
}

// A name without a track is still applied: ApplyToTrack then splits the name itself, without the
// cached lookup.
void hxAnimation::ApplyTrackValue(const std::string& trackName, const std::string& value, bool onKey, int keyFlags)
{
    auto it = tracks.find(trackName);
    ApplyToTrack(it != tracks.end() ? &it->second : nullptr, trackName, value, onKey, keyFlags);
}

void hxAnimation::ApplyToTrack(hxAnimationTrack* track, const std::string& trackName, const std::string& value,
                               bool onKey, int keyFlags)
{
    const int flags = kPropFlagForceReport | (onKey ? kPropFlagOnKey : 0) | ((keyFlags & kKeyHold) ? kPropFlagHoldKey : 0);
    hxManager* m = hxManager::Get();
    if (!m)
        return;
    std::string widgetName, propertyName;
    if (!track) {
        const size_t bar = trackName.find('|');
        widgetName = trackName.substr(0, bar);
        propertyName = bar == std::string::npos ? std::string() : trackName.substr(bar + 1);
    }
    const std::string& widget = track ? track->widgetName : widgetName;
    const std::string& property = track ? track->propertyName : propertyName;
    if (m->IsEditorMode()) {
        // The editor watches the bus, so the value travels as a message.
        m->SendMessage(hxMessageWriter(kMsgSetProperty).PutText(property.c_str()).PutText(value.c_str()).Put(flags).Get(),
                       kBusNamed, widget.c_str());
        return;
    }
    // Straight to the widget; the same setter the message would reach.
    if (track && track->cachedGeneration == m->widgetGeneration && track->cachedIndex >= 0) {
        // The cached pointer is used with no lookup, so widgetGeneration must change whenever a
        // widget may have gone; otherwise this would call a dead one.
        track->cachedWidget->SetPropertyText(track->cachedIndex, value, flags);
        return;
    }
    hxWidget* w = m->FindWidget(widget);
    if (!w)
        return;
    const int index = w->FindPropertyIndex(property.c_str());
    // The lookup is remembered for this generation. A property the widget lacks leaves a negative
    // index, which the test above refuses, so it is looked up again each time.
    if (track) {
        track->cachedGeneration = m->widgetGeneration;
        track->cachedWidget = w;
        track->cachedIndex = index;
    }
    if (index >= 0)
        w->SetPropertyText(index, value, flags);
}

void hxAnimation::NotifyChanged()
{
    if (hxManager* m = hxManager::Get())
        m->SendMessage(hxMessageWriter(kMsgAnimationChanged).Get(), -1, nullptr);
}

void hxAnimation::ReportRanges()
{
    if (hxManager* m = hxManager::Get())
        m->SendMessage(hxMessageWriter(kMsgRanges)
                           .PutText(GetFileName())
                           .Put(workingStart)
                           .Put(workingEnd)
                           .Put(totalStart)
                           .Put(totalEnd)
                           .Get(),
                       -1, nullptr);
}

// ---- files ----

bool hxAnimation::Load(const std::string& path)
{
    bRealTime = false;
    // The old tracks go before the file is read, so a failed load leaves the animation without
    // tracks.
    Clear();
    TiXmlDocument doc;
    if (!LoadXmlFile(doc, path))
        return false;
    return LoadFromDocument(doc);
}

// Replaces the tracks and both ranges. One bad track or key empties the animation and returns
// false, so it is never left half loaded. The messages go out only after success, once the ranges
// are set.
bool hxAnimation::LoadFromDocument(const TiXmlDocument& doc)
{
    bRealTime = false;
    Clear();
    const TiXmlElement* root = doc.FirstChildElement("AnimationContainer");
    if (!root || !root->Attribute("version")) {
        WarnOut("Animation %s: no AnimationContainer root or version\n", doc.Value());
        return false;
    }
    for (const TiXmlElement* t = root->FirstChildElement("Track"); t; t = t->NextSiblingElement("Track")) {
        const char* name = t->Attribute("name");
        int propertyType = 0;
        if (!name || !QueryXmlLeadingInt(t, "propertytype", &propertyType)) {
            WarnOut("Animation %s: a track without name or propertytype (line %d)\n", doc.Value(), t->Row());
            Clear();
            return false;
        }
        int controllerType = kControllerLinear;
        // The result is not checked here, as controllertype may be missing, unlike the name and
        // property type above.
        QueryXmlLeadingInt(t, "controllertype", &controllerType);
        hxAnimationTrack& track = TrackFor(name, propertyType, controllerType);
        for (const TiXmlElement* k = t->FirstChildElement("Key"); k; k = k->NextSiblingElement("Key")) {
            int frame = 0, flags = 0;
            const char* value = k->Attribute("value");
            if (!value || !QueryXmlLeadingInt(k, "frame", &frame) || !QueryXmlLeadingInt(k, "flags", &flags)) {
                WarnOut("Animation %s: a key without frame, value or flags (line %d)\n", doc.Value(), k->Row());
                Clear();
                return false;
            }
            // Of two keys at the same frame the first in the file wins. Two Track elements of one
            // name add their keys to a single track.
            track.keys.emplace(frame, hxAnimationKey(frame, flags, value));
        }
    }
    // A missing range element gives 0 to 100, while one that is present starts from 0 to 0 before
    // its attributes are read.
    auto range = [root](const char* element, int* start, int* end) {
        const TiXmlElement* e = root->FirstChildElement(element);
        if (!e) {
            *start = 0;
            *end = 100;
            return;
        }
        *start = 0;
        *end = 0;
        QueryXmlLeadingInt(e, "start", start);
        QueryXmlLeadingInt(e, "end", end);
    };
    range("WorkingRange", &workingStart, &workingEnd);
    range("TotalRange", &totalStart, &totalEnd);
    NotifyChanged();
    ReportRanges();
    return true;
}

// Writes what LoadFromDocument reads: the tracks, their keys and both ranges. The play state is
// not included; SaveState writes that.
bool hxAnimation::Save(const std::string& path) const
{
    TiXmlDocument doc;
    doc.LinkEndChild(new TiXmlDeclaration("1.0", "", ""));
    auto* root = new TiXmlElement("AnimationContainer");
    root->SetAttribute("version", 1);
    doc.LinkEndChild(root);
    for (auto& [name, track] : tracks) {
        auto* t = new TiXmlElement("Track");
        t->SetAttribute("name", name);
        t->SetAttribute("propertytype", track.propertyType);
        t->SetAttribute("controllertype", track.controllerType);
        for (auto& [frame, key] : track.keys) {
            auto* k = new TiXmlElement("Key");
            k->SetAttribute("frame", frame);
            k->SetAttribute("value", key.value);
            // The selection bit is masked out, so it does not reach the file.
            k->SetAttribute("flags", key.flags & ~kKeySelected);
            t->LinkEndChild(k);
        }
        root->LinkEndChild(t);
    }
    auto* working = new TiXmlElement("WorkingRange");
    working->SetAttribute("start", workingStart);
    working->SetAttribute("end", workingEnd);
    root->LinkEndChild(working);
    auto* total = new TiXmlElement("TotalRange");
    total->SetAttribute("start", totalStart);
    total->SetAttribute("end", totalEnd);
    root->LinkEndChild(total);
    return SaveXmlFile(doc, path);
}

// ---- player ----

void hxAnimation::Play(ThxFunctorBase* completion, bool loop)
{
    PlayRange(totalStart, totalEnd, loop, completion);
}

void hxAnimation::PlayRange(int startFrame, int endFrame, bool loop, ThxFunctorBase* completion)
{
    // Takes ownership of the completion. One left from an earlier play is destroyed without being
    // called.
    m_completion.reset(completion);
    m_playStart = startFrame;
    m_playEnd = endFrame;
    m_loop = loop;
    SetStopped(false);
    m_playStartTime = GetGameTime();
    // The first frame is applied at once, without waiting for the next Update.
    SetFrame(startFrame, 0, true);
}

// Does nothing while a play is running. The new play has no completion.
void hxAnimation::Replay(bool loop)
{
    if (m_stopped)
        PlayRange(totalStart, totalEnd, loop, nullptr);
}

// Ends the play where it stands and destroys the completion without calling it, unlike a play that
// reaches its end in Update.
void hxAnimation::Stop()
{
    SetStopped(true);
    m_completion.reset();
}

// The owner hears only of real changes, and after m_stopped is set, so it can read the new state.
void hxAnimation::SetStopped(bool stopped)
{
    if (stopped == m_stopped)
        return;
    m_stopped = stopped;
    if (m_owner)
        m_owner->NotePlaying(this);
}

// The current round runs on to its last frame, then Update stops the play and calls the
// completion.
void hxAnimation::StopLooping()
{
    m_loop = false;
}

// Shows the last frame of the total range but does not stop a running play, whose next Update
// works out its place from the clock again.
void hxAnimation::GoToEnd()
{
    SetFrame(totalEnd, 0, true);
}

void hxAnimation::Update(double now)
{
    if (m_stopped)
        return;
    // Single-precision elapsed frames as the timing always had; wide arithmetic after,
    // so frame numbers from any file stay defined.
    const float elapsed = float(now - m_playStartTime);
    // Counted in thousandths of a frame, 30000 to the second at speed 1. Starting at frame 10,
    // after 0.75 s this is 10000 + 22500 = 32500, which is frame 32 and 500 thousandths.
    const double ms = double(m_playStart) * 1000.0 + std::trunc(double(elapsed * m_speed * 30000.0f));
    const double f = std::trunc(ms / 1000.0);
    if (f <= double(m_playEnd)) {
        const int frame = hxToInt(f);
        SetFrame(frame, hxToInt(ms - double(frame) * 1000.0), true);
        return;
    }
    // A late update can step past the last frame, so it is applied here explicitly.
    SetFrame(m_playEnd, 0, true);
    if (m_loop) {
        // The start moves on by the length of the range and is not set to now, so time past the
        // end carries into the next round.
        m_playStartTime += (double(m_playEnd) - m_playStart) / double(kAnimationFps);
        return;
    }
    // Stopped before the callback runs, because Replay, if called from it, acts only on a stopped
    // animation.
    SetStopped(true);
    // Detached first: the callback may stop, replay or release this animation.
    std::unique_ptr<ThxFunctorBase> completion = std::move(m_completion);
    if (completion) {
        // The count is lowered on this object after the call, so the object must still exist when
        // the callback returns.
        ++m_busy;
        hxCallbackArgs args;
        args.sender = this;
        completion->Call(&args);
        --m_busy;
    }
}

// Adds one element with the play state to the node, which then owns it. Of the two frame values,
// LoadState reads back only the whole one.
void hxAnimation::SaveState(TiXmlNode* node, const char* elementName) const
{
    if (!node || !elementName)
        return;
    auto* e = new TiXmlElement(elementName);
    e->SetAttribute("bRealTime", bRealTime ? 1 : 0);
    e->SetAttribute("bPaused", m_stopped ? 1 : 0);
    e->SetAttribute("bLoop", m_loop ? 1 : 0);
    e->SetAttribute("startFrame", m_playStart);
    e->SetAttribute("endFrame", m_playEnd);
    e->SetAttribute("currentFrame", m_currentWholeFrame);
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, "%f", double(m_currentFrame));
    e->SetAttribute("m_fCurrentFrame", buffer);
    node->LinkEndChild(e);
}

// Returns 1 when the state was taken, and then owns the completion; on 0 the caller still owns it.
int hxAnimation::LoadState(const char* elementName, TiXmlNode* node, ThxFunctorBase* completion)
{
    TiXmlElement* e = node && elementName ? node->FirstChildElement(elementName) : nullptr;
    // Not taken (the caller keeps it), and a record without this animation leaves a running
    // play with the completion it has: the animation is as the record found it.
    if (!e)
        return 0;
    // An attribute the record lacks (a save of an older build) keeps the play's own value.
    int flags[3] = {bRealTime ? 1 : 0, m_stopped ? 1 : 0, m_loop ? 1 : 0};
    ReadXmlIntAttribute(e, "bRealTime", &flags[0]);
    ReadXmlIntAttribute(e, "bPaused", &flags[1]);
    ReadXmlIntAttribute(e, "bLoop", &flags[2]);
    bRealTime = flags[0] != 0;
    // Goes through SetStopped so that the owner learns of the change.
    SetStopped(flags[1] != 0);
    m_loop = flags[2] != 0;
    ReadXmlIntAttribute(e, "startFrame", &m_playStart);
    ReadXmlIntAttribute(e, "endFrame", &m_playEnd);
    int current = m_currentWholeFrame >= 0 ? m_currentWholeFrame : m_playStart;
    ReadXmlIntAttribute(e, "currentFrame", &current);
    // The start time is set back so that the next Update arrives at the saved frame: with start 10
    // and current 40 it lies 30 frames in the past. startFrame must therefore be read first.
    m_playStartTime = GetGameTime() - (double(current) - m_playStart) / double(kAnimationFps);
    m_completion.reset(completion);
    // Applied even when the animation is stopped, so the widgets show the saved frame.
    SetFrame(current, 0, true);
    return 1;
}

// HandleEditorMessage: hxAnimationEditing.cpp.

hxAnimationHandle hxAnimation::GetHandle() const
{
    // An animation without a file name gives the handle as constructed. The serial tells apart two
    // animations loaded under the same name.
    hxAnimationHandle h;
    if (m_fileName) {
        h.name = *m_fileName;
        h.serial = m_serial;
    }
    return h;
}
