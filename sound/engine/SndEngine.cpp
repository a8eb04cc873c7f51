// Channels, ids, start-up and shut-down, voice groups and the engine update, and the
// stream feeder: the parts that share the engine's tables.
#include <algorithm>

#include "base/ByteOrder.h"
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "files/FileIndex.h"
#include "platform/Clock.h"
#include "sound/SoundEngine.h"
#include "sound/TrackManager.h"
#include "sound/engine/DsOutput.h"
#include "sound/engine/SndConvert.h"
#include "sound/engine/SndDecode.h"
#include "sound/engine/SndList.h"

// SndOpenChannel copies the rate and frame size from here into each new stream channel, so this
// has to be set before the open; a later change does not reach channels already open.
SndStreamFormatT SndStreamFormat;
// Indexed by a channel's volumeClass. The class volume, the class gain and the channel's own
// volume are multiplied, so a zero in either table silences the class.
std::atomic<float> SndClassVolume[16] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
std::atomic<float> SndClassGain[16] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
// One bit for each sound class, tested by SndIsSilent; a muted channel keeps its place in time.
std::atomic<uint16_t> SndMutedClasses{0};
std::atomic<uint32_t> SndEngineFlags{0};
SndListenerT SndListener;
std::atomic<bool> SndAppActive{true};
std::atomic<float> SndActivateTime{0.0f};
// Set when the application becomes inactive. While it is set, SndUpdate looks after the device and
// leaves the voice groups alone.
std::atomic<bool> SndResetRequested{false};
std::atomic<float> SndLastUpdateTime{0.0f};

namespace {

// ---- host hooks ----------------------------------------------------------------------------

float DefaultClockTime()
{
    return float(double(platform::QueryPerformanceCounter()) / double(platform::QueryPerformanceFrequency()));
}

// A null hook selects a fallback: the performance counter for the clock, the clock for the game
// time, and the window given to SndInit for the window.
std::atomic<float (*)()> gClockHook{nullptr};
std::atomic<float (*)()> gGameHook{nullptr};
std::atomic<void* (*)()> gWindowHook{nullptr};

// ---- tables ----------------------------------------------------------------------------------

struct SndVoiceGroup {
    uint8_t used = 0;
    // Zero makes SndBandOf accept a channel at whatever distance, without a look at the two limits
    // below.
    uint8_t bounded = 0;
    uint8_t category = 0;
    uint8_t reserved = 0;
    uint8_t voiceCount = 0;
    // Squared, so that they compare with DistSqToListener without a square root.
    float minDistSq = 0;
    float maxDistSq = 0;
    // Indices into SndVoices. SndReserveVoices tags each voice it hands out, so no two groups
    // share one.
    uint8_t voices[kSndVoiceCount] = {};
    float lastAssignTime = 0;
};

// The groups that serve one category, in the order they were reserved; SndBandOf takes the first
// that fits.
struct SndBand {
    int count = 0;
    uint8_t groups[32] = {};
};

// Channels by the low 8 bits of their id. Ids 5 and 261 share a bucket, so a lookup still has to
// compare the whole id.
SndList* gBuckets[256] = {};
// The same channel records again, by voice category, for the ranking in RankedCandidates. A
// channel has to leave both lists before its record is gone.
SndList* gCategoryLists[128] = {};
SndVoiceGroup gGroups[256];
int gGroupCount = 0;
SndBand gBands[128];
int gVoiceCount = kSndVoiceCount;
// Sequential ids begin above 1 to 127, the range that SndTakeFreeId reuses, so the two kinds do
// not collide.
int32_t gNextSequentialId = 128;
int32_t gFreeIdCursor = 1;
bool gRunning = false;
void* gWindow = nullptr;

// The gain at each tenth of a channel's range, the square of the distance left: at 3 tenths it is
// 0.7 * 0.7 = 0.49. SndUpdateVoice interpolates between neighbours.
const float kDistanceGain[11] = {1.0f, 0.81f, 0.64f, 0.49f, 0.36f, 0.25f, 0.16f, 0.09f, 0.04f, 0.01f, 0.0f};

float DistSqToListener(const SndChannel& ch)
{
    const float dx = ch.position.x - SndListener.position.x;
    const float dy = ch.position.y - SndListener.position.y;
    const float dz = ch.position.z - SndListener.position.z;
    return dx * dx + dy * dy + dz * dz;
}

SndListNode* FirstLive(SndList* list)
{
    // List walks go through FirstLive and NextLive to pass over nodes flagged as removed. A
    // flagged node's next pointer is still read afterwards, as when SndFreeAll frees a channel in
    // the middle of its walk, so flagging must not unlink the node.
    return list ? SndListLiveFrom(list->head.load(std::memory_order_acquire)) : nullptr;
}

SndListNode* NextLive(SndListNode* n)
{
    return SndListLiveFrom(n->next.load(std::memory_order_acquire));
}

int32_t SndTakeFreeId()
{
    // The cursor goes round 1 to 127, so a released id comes back only when the cursor reaches it
    // again. 128 tries cover the whole range wherever the cursor stands.
    for (int tries = 0; tries < 128; ++tries) {
        if (gFreeIdCursor > 127)
            gFreeIdCursor = 1;
        const int32_t id = gFreeIdCursor++;
        if (!SndGetChannel(id))
            return id;
    }
    return 0; // every free id is held by a channel a caller may still use
}

void SndReserveVoices(int category, double maxDistance, int count)
{
    std::vector<int> free;
    for (int v = 0; v < gVoiceCount; ++v)
        if (SndVoices[v].groupTag == 0)
            free.push_back(v);
    // All or nothing: with too few untagged voices no group is made. The test also keeps count
    // within the size of the voices array.
    if (int(free.size()) < count)
        return;
    int g = 0;
    while (g < gGroupCount && gGroups[g].used)
        ++g;
    if (g == gGroupCount) {
        if (gGroupCount >= 256)
            return;
        ++gGroupCount;
    }
    SndVoiceGroup& grp = gGroups[g];
    grp = SndVoiceGroup{};
    grp.used = 1;
    // SndInit's 1e10 fails this test and gives an unbounded group; its 1500 passes and gives a
    // squared limit of 2250000.
    grp.bounded = maxDistance < 9999999999.0;
    grp.category = uint8_t(category);
    grp.minDistSq = 0;
    grp.maxDistSq = float(maxDistance * maxDistance);
    grp.voiceCount = uint8_t(count);
    for (int i = 0; i < count; ++i) {
        grp.voices[i] = uint8_t(free[size_t(i)]);
        // The group's index plus one, since 0 marks a voice that no group has taken.
        SndVoices[free[size_t(i)]].groupTag = uint8_t(g + 1);
    }
    SndBand& band = gBands[category];
    if (band.count < 32)
        band.groups[band.count++] = uint8_t(g);
}

int SndBandOf(const SndChannel& ch)
{
    const SndBand& band = gBands[ch.voiceCategory & 127];
    // Category 3 shows the order at work. Its group for 1500 units is reserved before its
    // unbounded one, so a channel at 1200 (1440000 squared) gets the first and one at 2000
    // (4000000) the second. The result follows the listener, so a channel can change groups
    // between updates.
    for (int i = 0; i < band.count; ++i) {
        const SndVoiceGroup& g = gGroups[band.groups[i]];
        if (!g.bounded)
            return band.groups[i];
        const float d = DistSqToListener(ch);
        if (d >= g.minDistSq && d <= g.maxDistSq)
            return band.groups[i];
    }
    return 0;
}

void SndCullByDistance(SndChannel& ch)
{
    // These channels have no distance to be judged by, and their flag is left as it stands.
    if (((ch.flags & SndFlag2D) && ch.range == 0.0f) || (ch.flags & SndFlagAtListener))
        return;
    // A 3D channel goes out of range only at twice its range, although SndUpdateVoice takes it to
    // the lowest volume from the range itself. With a range of 1000 it still competes for a voice
    // at 1500 and no longer at 2100. A 2D channel with a range is cut off at that range.
    float limit = ch.range;
    if (!(ch.flags & SndFlag2D))
        limit *= 2;
    if (DistSqToListener(ch) > limit * limit)
        ch.flags |= SndFlagOutOfRange;
    else
        ch.flags &= ~SndFlagOutOfRange;
}

// -1: a first. Kept symmetric so that the sort sees a consistent order.
int SndCompareVoicePriority(const SndChannel* a, const SndChannel* b)
{
    const bool ka = (a->flags & SndFlagKeepVoice) != 0, kb = (b->flags & SndFlagKeepVoice) != 0;
    if (ka != kb)
        return ka ? -1 : 1;
    if (a->priority != b->priority)
        return a->priority > b->priority ? -1 : 1;
    const bool na = (a->flags & (SndFlag2D | SndFlagAtListener)) != 0;
    const bool nb = (b->flags & (SndFlag2D | SndFlagAtListener)) != 0;
    if (na != nb)
        return na ? -1 : 1;
    const float da = DistSqToListener(*a), db = DistSqToListener(*b);
    // Equal distances give 1 in both directions, which the sort's test for a negative result reads
    // as neither coming first.
    return da < db ? -1 : 1;
}

void SndFreeVoice(int v)
{
    SndVoice& voice = SndVoices[v];
    // Looked up before the release, so that the answer does not depend on what the release leaves
    // in the voice. The channel loses its voice but goes on playing in time, and may win another
    // at a later update.
    SndChannel* ch = voice.channelId ? SndGetChannel(voice.channelId) : nullptr;
    if (voice.buffer && voice.volumeCache != -5000) {
        voice.buffer->SetVolume(-5000);
        voice.volumeCache = -5000;
    }
    DsStopVoice(voice);
    DsReleaseVoice(voice);
    if (ch)
        ch->voice = -1;
}

void HaltChannel(SndChannel& ch)
{
    // Touches the record only. The buffer is stopped by the caller, or through stopRequest when
    // SndUpdateVoice next sees the channel. The queued segments stay, so the channel can be
    // started again.
    ch.flags &= ~SndFlagPlaying;
    ch.startedOnce = 0;
    ch.startOffset = 0;
    ch.writtenTime = 0;
    ch.stopRequest = 1;
}

// A segment with its decoder and its conversion.
void FreeSegment(SndSegment* seg)
{
    if (seg->type == SndSegData && seg->decoder)
        CloseOggStream(seg->decoder);
    delete seg->convert;
    delete seg;
}

void FreeChannelRecord(SndChannel* ch, SndListNode* bucketNode)
{
    // The voice is let go first, while the record it refers to still exists.
    if (ch->voice >= 0 && ch->voice < kSndVoiceCount)
        DsReleaseVoice(SndVoices[ch->voice]);
    ch->name.clear();
    SndListFlagRemoved(gCategoryLists[ch->voiceCategory & 127], ch->categoryNode);
    if (ch->segments) {
        for (SndListNode* n = FirstLive(ch->segments); n; n = NextLive(n)) {
            FreeSegment(static_cast<SndSegment*>(n->data));
            SndListFlagRemoved(ch->segments, n);
        }
        SndListRelease(&ch->segments);
    }
    // Worked out before the delete, because the bucket follows from the channel's id.
    const int bucket = ch->id & 255;
    delete ch;
    SndListFlagRemoved(gBuckets[bucket], bucketNode);
}

void AppendSegment(SndChannel& ch, SndSegment* seg)
{
    SndListAppend(&ch.segments, seg);
}

// ---- stream feeding ---------------------------------------------------------------------------

// Silence is the middle value of the samples: 0x80 for unsigned 8-bit data, whatever the
// number of channels, and 0 for signed 16-bit data.
uint8_t SilenceByte(const SndChannel& ch)
{
    const int channels = (ch.flags & SndFlagStereoOut) ? 2 : 1;
    // A frame has as many bytes as channels only when its samples are one byte wide: 8-bit stereo
    // has 2 bytes for 2 channels and gives 0x80, 16-bit mono has 2 bytes for 1 and gives 0.
    return ch.frameBytes == channels ? 0x80 : 0;
}

// What stays fixed during one feed: the channel, its frames per second, and how many seconds the
// whole ring lasts at that rate.
struct FeedContext {
    SndChannel& ch;
    double rate;
    double ringSeconds;
};

void WriteSegmentBytes(FeedContext& fc, SndSegment& seg, int offset, int count)
{
    SndVoice& v = SndVoices[fc.ch.voice];
    if (count <= 0)
        return;
    // offset and count are in bytes, and the conversion works in frames, hence the divisions by
    // the frame size.
    const int fb = fc.ch.frameBytes;
    std::vector<uint8_t> tmp(static_cast<size_t>(count), SilenceByte(fc.ch));
    // A segment without samples (a stream that cannot be opened) plays as silence; its time
    // is consumed all the same.
    if (seg.convert) {
        SndConvertFrames(*seg.convert, offset / fb, count / fb, tmp.data());
        SndReportPlayFaults(*seg.convert, fc.ch.file.empty() ? fc.ch.name : fc.ch.file);
    }
    DsWriteStream(v, tmp.data(), count);
}

// Writes remaining seconds of sound, beginning cursor seconds into the queue's timeline. No feed
// remembers which segment it reached: each starts at the head again and takes whole segments off
// cursor until it falls inside one. A loop start calls this function for the nodes after it. True
// means the span is written in full; false means the nodes or the passes ran out, with cursor and
// remaining already reduced for the caller to go on from.
bool SndFillFromSegments(FeedContext& fc, SndListNode* first, double& cursor, double& remaining, int loops, int depth)
{
    SndChannel& ch = fc.ch;
    // The depth limit bounds the recursion for nested loops.
    if (ch.voice < 0 || !first || loops <= 0 || depth > 8)
        return false;
    const int fb = ch.frameBytes;
    SndListNode* n = SndListLiveFrom(first);
    while (n) {
        auto* seg = static_cast<SndSegment*>(n->data);
        if (seg->type == SndSegLoopStart) {
            SndListNode* inner = NextLive(n);
            if (SndFillFromSegments(fc, inner, cursor, remaining, seg->loopCount, depth + 1))
                return true;
            if (ch.voice < 0)
                return false;
            SndListNode* end = inner;
            while (end && static_cast<SndSegment*>(end->data)->type != SndSegLoopEnd)
                end = NextLive(end);
            if (!end)
                return false;
            n = NextLive(end);
            continue;
        }
        if (seg->type == SndSegLoopEnd) {
            // loops counts the passes left, this one included. In a nested call first is the node
            // after the loop start, so going back to it plays the loop once more.
            if (--loops <= 0)
                return false;
            n = SndListLiveFrom(first);
            continue;
        }
        if (seg->type == SndSegData) {
            // A segment's length is in frames, so the rate turns it into seconds. With segments of
            // 3 s and 4 s and a cursor of 5, the first is passed over and leaves 2, and the second
            // is entered 2 s in with 2 s to go.
            const double segSeconds = seg->length / fc.rate;
            const double rest = segSeconds - cursor;
            if (rest <= 0) {
                cursor -= segSeconds;
            } else {
                // Rounded to a whole frame before it becomes bytes, so that a write cannot begin
                // between the channels of a frame.
                const int offset = int(std::floor(cursor * fc.rate + 0.5)) * fb;
                const int avail = std::max(0, seg->size - offset);
                // The span reaches past this segment: with 0.5 s to write and 0.2 s left here,
                // those 0.2 s are written and the next segment begins at its start with 0.3 s to
                // go.
                if (remaining > rest) {
                    const int count = std::min(int(std::floor(rest * fc.rate + 0.5)) * fb, avail);
                    WriteSegmentBytes(fc, *seg, offset, count);
                    cursor = 0;
                    remaining -= rest;
                } else {
                    const int count = std::min(int(std::floor(remaining * fc.rate + 0.5)) * fb, avail);
                    WriteSegmentBytes(fc, *seg, offset, count);
                    return true;
                }
            }
        }
        n = NextLive(n);
    }
    // The queue has run out, so the rest of the span becomes silence. cursor now tells how long
    // ago the queue ended. The channel halts only when that exceeds the length of the ring by 0.1
    // s, so that the sound still waiting in the buffer is heard first.
    if (depth == 0 && ch.voice >= 0) {
        SndVoice& v = SndVoices[ch.voice];
        const int count = int(std::floor(remaining * fc.rate + 0.5)) * fb;
        DsFillStream(v, SilenceByte(ch), count);
        if (cursor > fc.ringSeconds + 0.1) {
            HaltChannel(ch);
            DsStopVoice(v);
        }
    }
    return false;
}

void SndFeedStream(SndChannel& ch, bool restart)
{
    // An empty queue halts the channel, so a stream needs its segments queued by the time its
    // voice is updated.
    if (!FirstLive(ch.segments)) {
        HaltChannel(ch);
        if (ch.voice >= 0)
            DsStopVoice(SndVoices[ch.voice]);
        return;
    }
    if (!(ch.flags & SndFlagPlaying) || ch.voice < 0)
        return;
    SndVoice& v = SndVoices[ch.voice];
    const double rate = ch.frequency ? double(ch.frequency) : double(ch.sampleRate);
    if (rate <= 0 || ch.frameBytes <= 0)
        return;
    const double bytesPerSecond = double(ch.frameBytes) * rate;
    // The channel's own frequency, when set, stands in for its sample rate throughout, so a stream
    // played faster also uses up its segments sooner.
    FeedContext fc{ch, rate, kSndStreamRingBytes / bytesPerSecond};
    const double elapsed = SndGetClassTime(ch.soundClass) - ch.startTime + ch.startOffset;
    double span;
    // writtenTime is how far into the timeline the ring has been filled. When the elapsed time has
    // passed it, what the ring holds is stale: both cursors return to 0 and writing resumes at the
    // elapsed time with four tenths of a ring.
    if (elapsed > ch.writtenTime || restart) {
        DsSetPlayPosition(0, v);
        v.writeCursor = 0;
        ch.writtenTime = elapsed;
        span = fc.ringSeconds * 0.4;
    } else {
        // How far writing leads playing; a negative difference means that the write cursor has
        // wrapped round the ring already.
        int ahead = v.writeCursor - DsGetPlayCursor(v);
        if (ahead < 0)
            ahead += kSndStreamRingBytes;
        // Aims at half a ring of lead: with a quarter written ahead another quarter is asked for,
        // and with more than half nothing is.
        span = std::max(0, kSndStreamRingBytes / 2 - ahead) / bytesPerSecond;
    }
    if (span <= 0)
        return;
    const double locked = DsLockStream(v, span);
    if (locked <= 0)
        return;
    // One frame less than was locked, as a margin for the rounding to frames in
    // SndFillFromSegments.
    span = locked - 1.0 / rate;
    // Passed as copies, since the fill reduces both; writtenTime itself moves on by the whole span
    // below, silence included.
    double cursor = ch.writtenTime;
    double remaining = span;
    SndFillFromSegments(fc, FirstLive(ch.segments), cursor, remaining, 1, 0);
    if (ch.voice >= 0)
        DsUnlockStream(SndVoices[ch.voice]);
    ch.writtenTime += span;
}

// ---- voice update --------------------------------------------------------------------------

void SndUpdateVoice(SndChannel& ch)
{
    SndVoice& v = SndVoices[ch.voice];
    // Carried out first, so that a channel halted and started again between two updates is stopped
    // before anything below starts it.
    if (ch.stopRequest) {
        DsStopVoice(v);
        ch.stopRequest = 0;
    }
    // Stops the buffer but not the channel, whose time runs on: one that has sounded before
    // resumes at the elapsed position when it can be heard again.
    if (SndIsSilent(&ch)) {
        DsStopVoice(v);
        return;
    }
    if (ch.frequency != 0 && ch.frequency != v.frequencyCache && v.buffer) {
        // A static voice holds its sample at the output's rate: a new frequency converts it
        // again (a new buffer, whose volume and position follow below).
        if (ch.flags & SndFlagStream)
            v.buffer->SetFrequency(ch.frequency);
        else
            DsReloadStaticVoice(v, ch, ch.frequency);
        v.frequencyCache = ch.frequency;
        v.rate = int32_t(ch.frequency);
    }
    float gain = (ch.flags & SndFlagAbsoluteVolume)
                     ? ch.volume.load()
                     : SndClassVolume[ch.volumeClass & 15] * SndClassGain[ch.volumeClass & 15] * ch.volume;
    if (!(ch.flags & (SndFlag2D | SndFlagAtListener))) {
        const float d = std::sqrt(DistSqToListener(ch));
        // Also catches a range of 0, which would be a division by zero below.
        if (d >= ch.range) {
            gain = 0;
        } else {
            // At 250 units in a range of 1000, x is 2.5, so i is 2 and f is 0.5: the gain is
            // halfway between 0.64 and 0.49, or 0.565.
            const float x = d / ch.range * 10.0f;
            const int i = std::clamp(int(std::floor(x)), 0, 9);
            const float f = x - float(i);
            gain *= (1 - f) * kDistanceGain[i] + f * kDistanceGain[i + 1];
        }
    }
    // The lower bound keeps the logarithm finite. In DirectSound's hundredths of a decibel, a gain
    // of 1 gives 0, 0.1 about -3200 and 0.01 about -6400.
    gain = std::clamp(gain, 0.01f, 1.0f);
    const int32_t volume = int32_t(std::log10(gain) * 3200.0f);
    // The cache spares the buffer a call on each update in which the volume has not moved.
    if (volume != v.volumeCache && v.buffer) {
        v.buffer->SetVolume(volume);
        v.volumeCache = volume;
    }
    if (ch.flags & SndFlag2D) {
        DsSetVoicePosition(ch, ch.position, v);
    } else {
        DsDisableRolloff(v);
        DsSetVoicePosition(ch, (ch.flags & SndFlagAtListener) ? SndListener.position : ch.position, v);
        DsSetVoiceVelocity(ch, v);
    }
    if (ch.flags & SndFlagCone) {
        // Radians to degrees, the unit DirectSound takes for cone angles.
        DsSetConeAngles(v, int(ch.coneOutsideAngle * 57.29578f), int(ch.coneInsideAngle * 57.29578f));
        // An outside gain of 1 gives 0, 0.5 gives -1250 and 0 gives -2500.
        const int32_t outside = int32_t((1.0f - ch.coneOutsideGain) * -2500.0f);
        if (outside != v.coneOutsideVolumeCache && v.buffer3d) {
            v.buffer3d->SetConeOutsideVolume(outside, platform::dsound::DS3D_IMMEDIATE);
            v.coneOutsideVolumeCache = outside;
        }
        DsSetConeOrientation(v, ch.coneOrientation);
    }
    if (!(ch.flags & SndFlagPlaying)) {
        DsStopVoice(v);
        return;
    }
    if (ch.flags & SndFlagStream) {
        const bool restart = !(v.flags & kSndVoicePlaying);
        // A line must be heard whole: its first voice may come an update or more after its
        // start (the group builds buffers at most once per 0.05 s, or it lost the sort), and
        // then it begins where it was started (its start offset kept), not at the elapsed
        // position.
        if (restart && !ch.startedOnce && (ch.flags & SndFlagNoCatchUp)) {
            // Started at 10 with an offset of 2, the channel has a startTime of 8. If its first
            // voice comes at 13, startTime becomes 13 - 2 = 11, and the elapsed time is 2 again.
            const double now = SndGetClassTime(ch.soundClass);
            ch.startTime = now - (ch.startCalledAt - ch.startTime);
            ch.startCalledAt = now;
        }
        SndFeedStream(ch, restart);
        if (ch.flags & SndFlagPlaying)
            ch.startedOnce = 1;
        if (ch.voice < 0)
            return;
        // A stream that ended during this feed stays stopped.
        if ((ch.flags & SndFlag2D) && (ch.flags & SndFlagPlaying))
            DsPlayVoice((ch.flags & SndFlagLoop) != 0, SndVoices[ch.voice]);
        return;
    }
    const double elapsed = SndGetClassTime(ch.soundClass) - ch.startTime + ch.startOffset;
    if (ch.duration == 0)
        return;
    if (elapsed >= ch.duration && !(ch.flags & SndFlagLoop)) {
        HaltChannel(ch);
        DsStopVoice(v);
        return;
    }
    if (v.flags & kSndVoicePlaying)
        return;
    // A sound whose voice comes over 0.1 s late, or that has sounded before, is entered where it
    // would be by now: a 2 s loop at 5 s elapsed begins 1 s in. Otherwise it plays from its first
    // frame and its start time moves to now, so that its end is not cut off.
    if ((elapsed > 0.1 && !(ch.flags & SndFlagNoCatchUp)) || ch.startedOnce) {
        const double inSound = (ch.flags & SndFlagLoop) ? std::fmod(elapsed, ch.duration) : elapsed;
        DsSetPlayPosition(int(std::floor(double(platform::dsound::kOutputRate) * inSound + 0.5)) * v.frameBytes, v);
    } else {
        DsSetPlayPosition(0, v);
        ch.startTime = SndGetClassTime(ch.soundClass);
    }
    ch.startedOnce = 1;
    // Deferred 3D settings take effect only at a commit; without one here a voice just loaded
    // would begin with its position not yet applied.
    if (ch.flags & SndFlagCommitPending) {
        ch.flags &= ~SndFlagCommitPending;
        if (DsDevice.listener)
            DsDevice.listener->CommitDeferredSettings();
    }
    DsPlayVoice((ch.flags & SndFlagLoop) != 0, v);
}

// Whether a channel of the group competes for a voice now; channels that have played out or
// whose sample is gone are halted on the way.
bool WantsVoice(SndChannel& ch)
{
    // Such a channel stays a candidate even when it is not playing, so it can hold on to its voice
    // between sounds.
    if (ch.voice >= 0 && (ch.flags & SndFlagKeepVoice))
        return true;
    if (!(ch.flags & SndFlagPlaying))
        return false;
    const double elapsed = SndGetClassTime(ch.soundClass) - ch.startTime + ch.startOffset;
    if (elapsed >= ch.duration && !(ch.flags & SndFlagLoop)) {
        HaltChannel(ch);
        if (ch.voice >= 0)
            DsStopVoice(SndVoices[ch.voice]);
        return false;
    }
    // SndCullByDistance returns early for these channels, so a flag left from before would
    // otherwise stay set.
    if (ch.flags & SndFlagAtListener)
        ch.flags &= ~SndFlagOutOfRange;
    if (ch.volume == 0.0f)
        return false;
    SndCullByDistance(ch);
    if (ch.flags & SndFlagOutOfRange)
        return false;
    if (!(ch.flags & SndFlagStream) && FindFileIndexEntry(ch.name) < 0) {
        HaltChannel(ch);
        if (ch.voice >= 0)
            DsStopVoice(SndVoices[ch.voice]);
        return false;
    }
    return true;
}

// The group's competing channels, most important first.
std::vector<SndChannel*> RankedCandidates(const SndVoiceGroup& grp, int g)
{
    std::vector<SndChannel*> candidates;
    for (SndListNode* n = FirstLive(gCategoryLists[grp.category & 127]); n; n = NextLive(n)) {
        auto* ch = static_cast<SndChannel*>(n->data);
        // The category's list can hold channels of several groups, so each is matched to its group
        // first. That order matters: WantsVoice can halt a channel, and this way only the
        // channel's own group asks it.
        if (SndBandOf(*ch) == g && WantsVoice(*ch))
            candidates.push_back(ch);
    }
    std::sort(candidates.begin(), candidates.end(),
              [](const SndChannel* a, const SndChannel* b) { return SndCompareVoicePriority(a, b) < 0; });
    return candidates;
}

// The group's voices that may be given away: outside group 0, not those of a channel that
// still plays audibly.
std::vector<int> FreeableVoices(const SndVoiceGroup& grp, int g)
{
    std::vector<int> available;
    for (int i = 0; i < grp.voiceCount; ++i) {
        const int v = grp.voices[i];
        // Group 0 offers all its voices, so a more important channel can take one that is still
        // heard. In the other groups an audible sound plays on until it ends, falls silent or is
        // stopped.
        if (g != 0) {
            SndChannel* holder = SndVoices[v].channelId ? SndGetChannel(SndVoices[v].channelId) : nullptr;
            if (holder && (holder->flags & SndFlagPlaying) && !SndIsSilent(holder))
                continue;
        }
        available.push_back(v);
    }
    return available;
}

// Winners that already hold a voice keep it; that voice is no longer available.
void KeepHeldVoices(std::vector<SndChannel*>& winners, std::vector<int>& available)
{
    // Without this step a channel that already has a voice would be given a second one by
    // AssignVoices.
    for (int v = 0; v < kSndVoiceCount; ++v) {
        const int32_t id = SndVoices[v].channelId;
        if (id == 0)
            continue;
        auto w = std::find_if(winners.begin(), winners.end(), [id](SndChannel* c) { return c->id == id; });
        if (w == winners.end())
            continue;
        winners.erase(w);
        available.erase(std::remove(available.begin(), available.end(), v), available.end());
    }
    // Voices without a channel have id 0 and come first, so an empty voice is used before one is
    // taken from a channel; after them the lowest ids go first.
    std::stable_sort(available.begin(), available.end(), [](int a, int b) {
        return uint32_t(SndVoices[a].channelId) < uint32_t(SndVoices[b].channelId);
    });
}

// Gives the available voices to the winners in order, no sooner than 50 ms after the group's
// last assignment.
void AssignVoices(SndVoiceGroup& grp, const std::vector<SndChannel*>& winners, const std::vector<int>& available)
{
    const float now = SndClockTime();
    bool assigned = false;
    size_t cursor = 0;
    for (SndChannel* w : winners) {
        if (cursor >= available.size())
            break;
        // The sample is made ready before a voice is touched: if it is missing or held empty, the
        // voice stays with its holder and is offered to the next winner.
        if (!(w->flags & SndFlagStream)) {
            SndLoadSample(w->name);
            SndSample* s = SndSampleCacheFind(w->name);
            if (!s || s->size == 0)
                continue;
        }
        // Tested after the load, so a sample that comes too early for its voice is already in the
        // cache when the group may assign again.
        if (grp.lastAssignTime + 0.05f > now)
            break;
        // The old holder is detached before the voice gets its new id, or two channels would point
        // at the same voice.
        const int v = available[cursor++];
        SndFreeVoice(v);
        w->voice = v;
        SndVoices[v].channelId = w->id;
        if (w->flags & SndFlagStream) {
            DsCreateStreamVoice(w->flags, SndVoices[v], w->frameBytes, w->sampleRate);
        } else {
            DsLoadStaticVoice(SndVoices[v], w->name, w->flags);
            w->flags |= SndFlagCommitPending;
        }
        assigned = true;
    }
    // Stamped after the loop, so that one pass can fill several voices without its own first
    // assignment holding up the rest.
    if (assigned)
        grp.lastAssignTime = now;
}

// Every voice held by a channel follows its channel; voices of channels that lost theirs
// are freed.
void UpdateHeldVoices()
{
    // Goes over the whole table, not just the voices of the group being updated, so held voices
    // are refreshed in each group's turn.
    for (int v = 0; v < kSndVoiceCount; ++v) {
        if (SndVoices[v].channelId == 0)
            continue;
        SndChannel* ch = SndGetChannel(SndVoices[v].channelId);
        if (!ch)
            continue;
        if (ch->voice == -1)
            SndFreeVoice(v);
        else
            SndUpdateVoice(*ch);
    }
}

// One group's turn: rank the channels that want a voice, cut them to the number of voices that may
// be given away, leave out those that already hold one, assign the rest, then bring the buffers in
// line with their channels. The steps depend on each other's results and have to stay in this
// order. Nothing happens without a ready device.
void SndUpdateGroup(int g)
{
    if (!DsDevice.ready || !(SndEngineFlags & SndEngineHasDevice))
        return;
    std::lock_guard<std::recursive_mutex> guard(SndChannelLock());
    if (g < 0 || g >= gGroupCount || !gGroups[g].used)
        return;
    SndVoiceGroup& grp = gGroups[g];
    const std::vector<SndChannel*> candidates = RankedCandidates(grp, g);
    std::vector<int> available = FreeableVoices(grp, g);
    std::vector<SndChannel*> winners(candidates.begin(),
                                     candidates.begin() + std::min(candidates.size(), available.size()));
    KeepHeldVoices(winners, available);
    AssignVoices(grp, winners, available);
    UpdateHeldVoices();
    if (DsDevice.listener)
        DsDevice.listener->CommitDeferredSettings();
}

void SndFreeAll()
{
    // Channel records go first, since freeing one still releases its voice; only then is the voice
    // table reset.
    for (auto& bucket : gBuckets) {
        for (SndListNode* n = FirstLive(bucket); n; n = NextLive(n))
            FreeChannelRecord(static_cast<SndChannel*>(n->data), n);
    }
    for (auto& v : SndVoices) {
        if (v.buffer)
            v.buffer->Stop();
        v = SndVoice{};
        v.volumeCache = -1;
    }
    for (auto& g : gGroups)
        g.lastAssignTime = 0;
}

// Releases the engine's lists and pools when the process ends.
struct ListCleanup {
    ~ListCleanup()
    {
        // Channels still open when no application ended the engine (a process that keeps
        // its game to the end): their records go with the lists; the device may be gone.
        for (auto& b : gBuckets)
            for (SndListNode* n = FirstLive(b); n; n = NextLive(n)) {
                auto* ch = static_cast<SndChannel*>(n->data);
                if (ch->segments)
                    for (SndListNode* sn = FirstLive(ch->segments); sn; sn = NextLive(sn))
                        FreeSegment(static_cast<SndSegment*>(sn->data));
                SndListRelease(&ch->segments);
                delete ch;
            }
        // The records above were reached through these lists, so the lists can go only now, and
        // the pools behind them last.
        for (auto& b : gBuckets)
            SndListRelease(&b);
        for (auto& c : gCategoryLists)
            SndListRelease(&c);
        SndPoolFreeAll(SndListHeadPool);
        SndPoolFreeAll(SndListNodePool);
    }
} gListCleanup;

} // namespace

// ---- hooks and clocks ------------------------------------------------------------------------

void SndSetHostHooks(const SndHostHooks& hooks)
{
    gClockHook = hooks.clockTime;
    gGameHook = hooks.gameTime;
    gWindowHook = hooks.mainWindow;
}

float SndClockTime()
{
    auto f = gClockHook.load();
    return f ? f() : DefaultClockTime();
}

float SndGameTime()
{
    auto f = gGameHook.load();
    return f ? f() : SndClockTime();
}

double SndGetClassTime(int soundClass)
{
    // Class 2 runs on the clock and the others on game time. A channel's start and elapsed times
    // must both come from here with its own class, or their difference means nothing.
    return soundClass == 2 ? SndClockTime() : SndGameTime();
}

std::recursive_mutex& SndChannelLock()
{
    // A local static is made at its first use, whatever order globals are set up in. It is
    // recursive because calls nest: SndStart holds it while SndUpdateGroup takes it again.
    static std::recursive_mutex lock;
    return lock;
}

void SndNotifyActivation(bool active, float clockTime)
{
    if (active) {
        // Stored before SndAppActive is set, so that an update on another thread that sees the
        // application active also sees the new time.
        SndActivateTime = clockTime;
        SndAppActive = true;
    } else {
        SndAppActive = false;
        SndResetRequested = true;
    }
}

// ---- start-up and shut-down -----------------------------------------------------------------

bool SndInit(void* window)
{
    // The music timing lock comes before the channel lock here and in SndShutdown. Code that needs
    // both must keep this order, or two threads can block each other.
    std::lock_guard<std::recursive_mutex> timing(MusicTimingLock());
    std::lock_guard<std::recursive_mutex> guard(SndChannelLock());
    SndSampleCacheCreate();
    gVoiceCount = kSndVoiceCount;
    gGroupCount = 0;
    for (auto& g : gGroups)
        g = SndVoiceGroup{};
    for (auto& b : gBands)
        b = SndBand{};
    for (auto& c : gCategoryLists)
        SndListRelease(&c);
    for (auto& v : SndVoices)
        v.groupTag = 0;
    for (int i = 0; i < 16; ++i)
        SndClassGain[i] = SndClassVolume[i] = 1.0f;
    // The order counts: SndBandOf takes the first group that fits, so category 3's bounded group
    // must come before its unbounded one. The seven calls ask for 31 voices in all.
    SndReserveVoices(0, 1e10, 12);
    SndReserveVoices(1, 1e10, 3);
    SndReserveVoices(2, 1e10, 4);
    SndReserveVoices(3, 1500, 3);
    SndReserveVoices(3, 1e10, 3);
    SndReserveVoices(4, 1e10, 3);
    SndReserveVoices(5, 1e10, 3);
    SndEngineFlags = 0;
    SndMutedClasses = 0;
    for (auto& b : gBuckets)
        SndListRelease(&b);
    SndListener = SndListenerT{};
    DsRelease(false);
    gWindow = window;
    gRunning = true;
    // Starting without a device still succeeds: channels can be opened and queued, and
    // SndUpdateGroup returns early while the flag is missing.
    if (DsCreateDevice(window, nullptr)) {
        SndEngineFlags |= SndEngineHasDevice;
        SndUpdate();
    }
    if (DsDevice.listener)
        DsSetListenerDefaults();
    return true;
}

void SndShutdown()
{
    std::lock_guard<std::recursive_mutex> timing(MusicTimingLock());
    std::lock_guard<std::recursive_mutex> guard(SndChannelLock());
    // Channels let go of their voices while the device is still there; the device and then the
    // cached samples follow.
    SndFreeAll();
    DsRelease(true);
    SndSampleCacheDelete();
    SndFreeSpareResamplers();
    gRunning = false;
    gWindow = nullptr;
    // The window the activation was told of is gone with the engine: a later start begins
    // active, as the first does, and keeps the device it makes.
    SndAppActive = true;
    SndResetRequested = false;
}

void SndReleaseDevice()
{
    std::lock_guard<std::recursive_mutex> guard(SndChannelLock());
    // Channels only lose their voices here; their records and queues stay, so they can compete
    // again once there is a device.
    for (int v = 0; v < kSndVoiceCount; ++v)
        SndFreeVoice(v);
    DsRelease(true);
}

void SndCompactLists()
{
    SndCompactListsNow();
}

bool SndIsRunning()
{
    std::lock_guard<std::recursive_mutex> guard(SndChannelLock());
    return gRunning;
}

void* SndGetWindow()
{
    std::lock_guard<std::recursive_mutex> guard(SndChannelLock());
    return gWindow;
}

// ---- channels ----------------------------------------------------------------------------------

SndChannel* SndGetChannel(int id)
{
    // Takes no lock itself. A caller should hold SndChannelLock for as long as it uses the record,
    // because SndStop deletes it.
    for (SndListNode* n = FirstLive(gBuckets[id & 255]); n; n = NextLive(n)) {
        auto* ch = static_cast<SndChannel*>(n->data);
        if (ch->id == id)
            return ch;
    }
    return nullptr;
}

int SndOpenChannel(const char* name, uint32_t flags)
{
    const bool stream = (flags & SndFlagStream) != 0;
    if (!name && !stream)
        return 0;
    std::string fullName;
    SndSoundInfo sound; // a static channel's file, as its decoder reads it
    if (stream) {
        fullName = std::string("STREAM: ") + (name ? name : "");
    } else {
        fullName = std::string("sounds\\") + name;
        if (FindFileIndexEntry(fullName) < 0)
            return 0;
        // The file's own chunks give its rate and length, read as the decoder reads them (the
        // index keeps a copy of its first bytes only). One that cannot be played is named and
        // gets no channel, as a missing one.
        if (!SndOpenSoundFile(fullName, sound))
            return 0;
        if (!sound.Playable() || sound.sampleRate == 0) {
            SndReportUnplayable(fullName, sound);
            return 0;
        }
    }
    int32_t frameBytes = 0, sampleRate = 0;
    if (stream) {
        const int32_t bits = SndStreamFormat.bitsPerSample;
        if (SndRefusedFormat(name ? name : "", 1, uint16_t(std::clamp(bits, 0, 0xFFFF))))
            return 0;
        sampleRate = SndStreamFormat.sampleRate;
        // 16-bit stereo gives 2 * 2 = 4 bytes a frame.
        frameBytes = ((flags & SndFlagStereoOut) ? 2 : 1) * (SndStreamFormat.bitsPerSample / 8);
        if (sampleRate <= 0 || frameBytes <= 0)
            return 0;
    }

    // Taken only now, so that reading the file above does not hold up other threads that need the
    // channels.
    std::lock_guard<std::recursive_mutex> guard(SndChannelLock());
    int32_t id;
    if (flags & SndFlagFreeId) {
        id = SndTakeFreeId();
        if (id == 0)
            return 0;
    } else {
        id = gNextSequentialId++;
    }
    auto* ch = new SndChannel;
    ch->id = id;
    ch->volume = 1.0f;
    ch->voice = -1;
    ch->name = std::move(fullName);
    if (!stream && sound.mostChannels >= 2)
        ch->flags |= SndFlagStereoSource;
    // Other flags are dropped: looping, for one, is not taken at the open but comes with
    // SndStart's addFlags.
    ch->flags |= flags & (SndFlag2D | SndFlag20 | SndFlagAtListener | SndFlagStereoOut | SndFlagFrequency |
                          SndFlagAbsoluteVolume | SndFlagNoCatchUp | SndFlagFreeId);
    if (stream) {
        ch->sampleRate = sampleRate;
        ch->frameBytes = frameBytes;
        ch->flags |= SndFlagStream;
    } else {
        ch->duration = sound.seconds;
        ch->startOffset = 0;
        ch->sampleRate = int32_t(std::min<uint32_t>(sound.sampleRate, INT32_MAX));
        // The cache holds it as 16-bit frames of one or two channels.
        ch->frameBytes = (sound.mostChannels >= 2 ? 2 : 1) * 2;
    }
    SndListAppend(&gBuckets[id & 255], ch);
    // The node is kept so that FreeChannelRecord can flag it without a search. It looks in the
    // list of the current voiceCategory, so a change of category has to move the node as well.
    ch->categoryNode = SndListAppend(&gCategoryLists[ch->voiceCategory & 127], ch);
    // A range of 0 exempts a 2D channel from the distance test in SndCullByDistance.
    ch->range = (ch->flags & SndFlag2D) ? 0.0f : 1000.0f;
    return id;
}

void SndStart(int id, uint32_t addFlags, float startOffset)
{
    std::lock_guard<std::recursive_mutex> guard(SndChannelLock());
    SndChannel* ch = SndGetChannel(id);
    if (!ch)
        return;
    // A channel already playing only gains flags; its time does not start over.
    if (!(ch->flags & SndFlagPlaying)) {
        ch->startedOnce = 0;
        ch->startCalledAt = SndGetClassTime(ch->soundClass);
        // An offset puts the start into the past: with 2 s the elapsed time begins at 2, and the
        // sound is entered there.
        ch->startTime = ch->startCalledAt - double(startOffset);
        ch->flags |= addFlags | SndFlagPlaying;
        SndUpdate();
    }
    // Looked up again instead of relying on the pointer from before the update.
    if (SndChannel* again = SndGetChannel(id))
        again->flags |= addFlags | SndFlagPlaying;
}

SndChannel* SndHalt(int id)
{
    std::lock_guard<std::recursive_mutex> guard(SndChannelLock());
    SndChannel* ch = SndGetChannel(id);
    if (ch)
        HaltChannel(*ch);
    return ch;
}

void SndStop(int id)
{
    std::lock_guard<std::recursive_mutex> guard(SndChannelLock());
    // Unlike SndHalt, this deletes the record, and its id is no longer found. The bucket is walked
    // here because FreeChannelRecord needs the list node as well as the channel.
    for (SndListNode* n = FirstLive(gBuckets[id & 255]); n; n = NextLive(n)) {
        auto* ch = static_cast<SndChannel*>(n->data);
        if (ch->id == id) {
            FreeChannelRecord(ch, n);
            return;
        }
    }
}

void SndQueueLoopStart(int id)
{
    std::lock_guard<std::recursive_mutex> guard(SndChannelLock());
    SndChannel* ch = SndGetChannel(id);
    if (!ch)
        return;
    auto* seg = new SndSegment;
    seg->type = SndSegLoopStart;
    // A large but finite count: a 3 s sound would repeat for 96000 s, over 26 hours.
    seg->loopCount = 32000;
    AppendSegment(*ch, seg);
}

void SndQueueLoopEnd(int id)
{
    std::lock_guard<std::recursive_mutex> guard(SndChannelLock());
    SndChannel* ch = SndGetChannel(id);
    if (!ch)
        return;
    // A loop around one sound: its conversion runs on through the seam, so the resampler
    // hears the sound's start after its end, as the player does.
    SndSegment* only = nullptr;
    int data = 0;
    for (SndListNode* n = FirstLive(ch->segments); n; n = NextLive(n)) {
        auto* s = static_cast<SndSegment*>(n->data);
        // Starting the count over at each loop start leaves only the sounds of the loop being
        // closed. With two or more of them the sound's end is not followed by its own start, so no
        // conversion is told to run through.
        if (s->type == SndSegLoopStart) {
            only = nullptr;
            data = 0;
        } else if (s->type == SndSegData) {
            only = s;
            ++data;
        }
    }
    if (data == 1 && only->convert)
        only->convert->loop = true;
    auto* seg = new SndSegment;
    seg->type = SndSegLoopEnd;
    AppendSegment(*ch, seg);
}

namespace {

// A data segment for the sound the bytes hold, decoded, mixed down and resampled to the
// channel's format while it plays. Null when the sound cannot be played.
SndSegment* MakeSegment(SndChannel& ch, std::shared_ptr<SndBytes> bytes, SndSoundInfo& info)
{
    if (!info.Playable())
        return nullptr;
    const int dstChannels = (ch.flags & SndFlagStereoOut) ? 2 : 1;
    // A frame of 4 bytes on two channels gives 16 bits, one of 2 bytes on two channels gives 8.
    const int dstBits = ch.frameBytes / dstChannels * 8;
    auto c = std::make_unique<SndConvert>(std::move(bytes), info, uint32_t(ch.sampleRate), dstChannels, dstBits);
    if (!c->Ready()) {
        info.error = "its samples cannot be decoded";
        return nullptr;
    }
    auto* seg = new SndSegment;
    seg->type = SndSegData;
    // Keeps the size in bytes within an int32_t: with 4-byte frames at most 536870911 frames are
    // used.
    const uint64_t frames = std::min<uint64_t>(c->Frames(), 0x7FFFFFFF / uint64_t(ch.frameBytes));
    seg->size = int32_t(frames * uint64_t(ch.frameBytes));
    // In frames, not seconds; SndFillFromSegments divides by the rate in force at each feed, so a
    // change of frequency changes how long the segment lasts.
    seg->length = double(frames);
    seg->convert = c.release();
    return seg;
}

SndSegment* MakeDataSegment(SndChannel& ch, const uint8_t* data, size_t size, SndSoundInfo& info)
{
    info = SndProbeSound(data, size);
    return MakeSegment(ch, SndMemoryBytes(data, size), info);
}

bool ChannelFormatUsable(const SndChannel& ch)
{
    const int channels = (ch.flags & SndFlagStereoOut) ? 2 : 1;
    // Lets through 8- and 16-bit frames only, which also rules out a frame size of 0 before the
    // queue functions divide by it.
    return ch.sampleRate > 0 && (ch.frameBytes == channels || ch.frameBytes == 2 * channels);
}

} // namespace

void SndQueueWav(int id, const uint8_t* wavImage, int32_t size)
{
    std::lock_guard<std::recursive_mutex> guard(SndChannelLock());
    SndChannel* ch = SndGetChannel(id);
    if (!ch || !wavImage || size <= 0 || !ChannelFormatUsable(*ch))
        return;
    SndSoundInfo info;
    if (SndSegment* seg = MakeDataSegment(*ch, wavImage, size_t(size), info))
        AppendSegment(*ch, seg);
    else
        SndReportUnplayable(ch->name, info);
}

void SndQueueOgg(int id, const uint8_t* data, int32_t size)
{
    std::lock_guard<std::recursive_mutex> guard(SndChannelLock());
    SndChannel* ch = SndGetChannel(id);
    if (!ch || !ChannelFormatUsable(*ch))
        return;
    SndSoundInfo info;
    SndSegment* seg = data && size > 0 ? MakeDataSegment(*ch, data, size_t(size), info) : nullptr;
    if (!seg) {
        if (data && size > 0)
            SndReportUnplayable(ch->name, info);
        // Plays as silence for as long as the header says, as a stream that cannot be opened
        // always did.
        seg = new SndSegment;
        seg->type = SndSegData;
        if (data && size >= int32_t(kSndWavHeaderBytes)) {
            // Capped so that a length above the signed range does not turn negative. 176400 bytes
            // in 4-byte frames make 44100 frames, one second at 44100 Hz.
            seg->size = int32_t(std::min<uint32_t>(LoadLE32(data + 40), 0x7FFFFFFF));
            seg->length = double(seg->size / ch->frameBytes);
        }
    }
    AppendSegment(*ch, seg);
}

void SndQueueSound(int id, std::shared_ptr<SndBytes> bytes, const SndSoundInfo& info)
{
    std::lock_guard<std::recursive_mutex> guard(SndChannelLock());
    SndChannel* ch = SndGetChannel(id);
    if (!ch || !bytes || !ChannelFormatUsable(*ch))
        return;
    // A copy, since MakeSegment writes the reason for a refusal into it and the caller's info is
    // const.
    SndSoundInfo used = info;
    if (SndSegment* seg = MakeSegment(*ch, std::move(bytes), used))
        AppendSegment(*ch, seg);
    else
        SndReportUnplayable(ch->name, used);
}

bool SndIsSilent(const SndChannel* ch)
{
    // Distance counts only through the flag last set by SndCullByDistance. Whether the channel is
    // playing is not asked; FreeableVoices tests that separately.
    if (!ch || (ch->flags & SndFlagOutOfRange))
        return true;
    if (SndMutedClasses.load() & (1u << (ch->soundClass & 15)))
        return true;
    return SndClassVolume[ch->volumeClass & 15] * SndClassGain[ch->volumeClass & 15] * ch->volume == 0.0f;
}

// ---- update ----------------------------------------------------------------------------------

void SndUpdate()
{
    const float now = SndClockTime();
    SndLastUpdateTime = now;
    if (SndResetRequested) {
        // While the application is inactive the request stays set, so each update comes back here
        // and no voice is assigned.
        if (!SndAppActive) {
            std::lock_guard<std::recursive_mutex> guard(SndChannelLock());
            for (int v = 0; v < kSndVoiceCount; ++v)
                SndFreeVoice(v);
            DsRelease(true);
        } else {
            // The device is made again only after the application has been active for 0.1 s; until
            // then updates do nothing.
            if (now - SndActivateTime.load() < 0.1f)
                return;
            std::lock_guard<std::recursive_mutex> guard(SndChannelLock());
            for (int v = 0; v < kSndVoiceCount; ++v)
                SndFreeVoice(v);
            SndResetRequested = false;
            DsRelease(false);
            // A hook gives the window as it is now, which may not be the one SndInit was given.
            auto hook = gWindowHook.load();
            DsCreateDevice(hook ? hook() : gWindow, nullptr);
            DsSetListenerDefaults();
        }
        return;
    }
    // Each group takes the channel lock for its own turn, so unless the caller holds it, other
    // threads can get in between two groups.
    if (SndAppActive)
        for (int g = 0; g < gGroupCount; ++g)
            SndUpdateGroup(g);
}

// ---- diagnostics ------------------------------------------------------------------------------

int SndVoiceChannel(int voice)
{
    // An index outside the table gives 0, as a voice without a channel does.
    return voice >= 0 && voice < kSndVoiceCount ? SndVoices[voice].channelId : 0;
}

bool SndVoiceHasBuffer(int voice)
{
    return voice >= 0 && voice < kSndVoiceCount && SndVoices[voice].buffer != nullptr;
}

int SndVoicesInUse()
{
    int n = 0;
    // Counts voices assigned to a channel, whether or not they are sounding.
    for (const auto& v : SndVoices)
        n += v.channelId != 0;
    return n;
}

bool SndDeviceReady()
{
    return DsDevice.ready;
}
