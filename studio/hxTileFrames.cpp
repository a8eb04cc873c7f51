/*
 * Works out which frames of a tile sheet to show, where they lie and how to blend them. PickFrames
 * turns a running index into two frame numbers and a fraction, optionally through a list such as
 * ParseFrameList builds; Cell turns a frame number into a source rectangle, and Ease can shape the
 * fraction. FrameCount gives Cell and PickFrames the same positive count, so neither divides by
 * zero.
 */
#include "studio/hxTileFrames.h"

#include "studio/hxWidget.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace hxTile {

namespace {

// Frames in a strip of `count` (either sign; at least one).
int FrameCount(int count)
{
    // The lowest int has no positive counterpart, so std::abs must not see it.
    return count == INT32_MIN ? INT32_MAX : std::max(1, std::abs(count));
}

} // namespace

std::vector<int> ParseFrameList(const std::string& text)
{
    std::vector<int> frames;
    const char* p = text.c_str();
    char separator = 0;
    while (*p) {
        // Digits only: a minus sign is always a range separator.
        const char* q = p;
        while (*q == ' ')
            ++q;
        int value = 0;
        // No frame number reaches a million; longer digit runs stop growing there.
        for (; *q >= '0' && *q <= '9'; ++q)
            value = std::min(value * 10 + (*q - '0'), 1000000);
        // The range start is already in the list, so it is popped and pushed again by the loop:
        // "7-5" stores 7, then replaces it with 7 6 5. An item without digits counts as 0, so "-3"
        // gives 0 1 2 3.
        if (separator == '-' && !frames.empty()) {
            const int first = frames.back();
            frames.pop_back();
            const int step = value >= first ? 1 : -1;
            int v = first;
            for (int n = 0; n < 200; ++n) {
                frames.push_back(v);
                if (v == value)
                    break;
                v += step;
            }
        } else {
            frames.push_back(value);
        }
        while (*p && *p != ',' && *p != '-')
            ++p;
        if (!*p)
            break;
        separator = *p++;
    }
    return frames;
}

Fw::Rect Cell(int frame, int count, int lineCount, int imageW, int imageH)
{
    const int n = FrameCount(count);
    // Scaling before dividing spreads the remainder over the strip: 200 px in 3 frames start at 0,
    // 66 and 133, each 66 wide.
    if (lineCount < 1)
        return Fw::Rect(hxToInt(double(frame) * imageW / n), 0, imageW / n, imageH);
    // Rounds up so that a partly filled last row counts: 10 frames at 4 per row make 3 rows.
    const int rows = hxToInt((double(n) + lineCount - 1) / lineCount);
    const double cw = double(imageW) / lineCount;
    const double ch = double(imageH) / rows;
    return Fw::Rect(hxToInt((frame % lineCount) * cw), hxToInt((frame / lineCount) * ch), hxToInt(cw), hxToInt(ch));
}

float Ease(int mode, float t)
{
    // Each curve runs from 0 at t = 0 through 0.5 at the middle to 1 at t = 1, flat at both ends;
    // t is not clamped here.
    switch (mode) {
    case 3:
    case 4:
        return 4.5f * t * t - 8 * t * t * t + 7.5f * t * t * t * t - 3 * t * t * t * t * t;
    case 5:
    case 6:
        return float((std::sin(M_PI * t - M_PI / 2) + 1) * 0.5);
    case 7:
    case 8:
        return 6 * t * t * t * t * t - 15 * t * t * t * t + 10 * t * t * t;
    default:
        return t;
    }
}

Fw::Color Multiply(const Fw::Color& a, const Fw::Color& b)
{
    // White (the usual animation colour) keeps every byte: a * 255 / 255 == a.
    if (b == Fw::Color::White)
        return a;
    return Fw::Color(a.red * b.red / 255, a.green * b.green / 255, a.blue * b.blue / 255, a.alpha * b.alpha / 255);
}

FramePick PickFrames(float frameIndex, int count, const std::vector<int>& list)
{
    const int n = FrameCount(count);
    const int whole = hxToInt(frameIndex);
    const int i = std::max(0, whole);
    FramePick pick;
    pick.fraction = frameIndex - float(whole);
    // The frame after the last int is the first again.
    const int64_t following = int64_t(i) + 1;
    if (list.empty()) {
        // Indices wrap: with 3 frames, index 2.25 shows frame 2 fading to frame 0 at fraction
        // 0.25.
        pick.current = i % n;
        pick.next = int(following % n);
    } else {
        const int m = int(list.size());
        // The index wraps over the list's length, not the frame count, and an entry past the sheet
        // shows its last frame.
        pick.current = std::clamp(list[size_t(i % m)], 0, n - 1);
        pick.next = std::clamp(list[size_t(following % m)], 0, n - 1);
    }
    return pick;
}

} // namespace hxTile
