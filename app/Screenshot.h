#pragma once
// Screenshot numbering and the memory use of one image as the image dump lists it.
#include <cstdint>
#include <string>
#include <vector>

namespace Fw {

class AppBase;
class MemoryImage;

// The frame last drawn, as 0xAARRGGBB pixels; false when there is none.
bool CaptureFrame(AppBase& app, std::vector<uint32_t>& pixels, int& w, int& h);

// 1 + the highest n of the files "image<n>.png" in the folder (1 when there are none);
// other names are ignored.
int NextScreenshotNumber(const std::string& folder);

// Bytes an image holds, by item; an absent item is 0.
struct ImageMemoryUse {
    int64_t bits = 0;
    int64_t palette = 0;
    int64_t surface = 0;
    int64_t texture = 0;
    int64_t nativeAlpha = 0;
    int64_t alphaRuns = 0;
    int64_t additiveRuns = 0;
    int64_t Total() const { return bits + palette + surface + texture + nativeAlpha + alphaRuns + additiveRuns; }
};

ImageMemoryUse MeasureImageMemory(const MemoryImage& image);

} // namespace Fw
