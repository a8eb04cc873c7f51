#pragma once
// Where the studio widgets get their images, hit masks and fonts by name. The program
// uses the resource cache; tests install their own source.
#include <string>

namespace Fw {
class Image;
class Font;
} // namespace Fw
struct HitMask;
struct hxChromaKeyParams;
class hxResourceCache;

class hxWidgetResources {
public:
    virtual ~hxWidgetResources() = default;
    // frame -1: no particular video frame; params may be null.
    virtual Fw::Image* GetImage(const std::string& name, int frame, const hxChromaKeyParams* params) = 0;
    virtual HitMask* GetHitMask(const std::string& name) = 0;
    virtual Fw::Font* GetFont(const std::string& name) = 0;
    virtual unsigned GetVideoStepCount() = 0;
};

hxWidgetResources& hxGetWidgetResources();
// Null restores the resource cache. The caller keeps ownership.
void hxSetWidgetResources(hxWidgetResources* resources);
// The cache the default source asks; the studio start-up sets it (null: none yet).
void hxUseResourceCache(hxResourceCache* cache);
