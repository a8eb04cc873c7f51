#pragma once
// Where the studio widgets get their images, hit masks and fonts by name. The program
// uses the resource cache; tests install their own source.
#include <cstdint>
#include <string>

namespace Fw {
class Image;
class Font;
} // namespace Fw
struct HitMask;
struct hxChromaKeyParams;
class hxResourceCache;
struct hxCacheEntry;

// What a widget keeps of its last image request so that the next request of the same name
// skips the look-up by name: the cache entry found and the cache's generation at the time.
// Any change to the cache's table (an entry stored, replaced or dropped, the cache gone)
// moves it to a new generation, so a kept entry is used only while it surely lives and is
// still the one the name finds.
struct hxKeptImage {
    uint64_t generation = 0; // 0: nothing kept
    hxCacheEntry* entry = nullptr;
    std::string name;
    // The image last given, only for fetching it early: never read through.
    const void* image = nullptr;
};

class hxWidgetResources {
public:
    virtual ~hxWidgetResources() = default;
    // frame -1: no particular video frame; params may be null.
    virtual Fw::Image* GetImage(const std::string& name, int frame, const hxChromaKeyParams* params) = 0;
    // The same request for a caller that keeps `kept` between its requests; a source
    // without a faster way just asks GetImage.
    virtual Fw::Image* GetKeptImage(const std::string& name, int frame, const hxChromaKeyParams* params,
                                    hxKeptImage& kept)
    {
        (void)kept;
        return GetImage(name, frame, params);
    }
    // Why the picture of this name did not load, as far as the source knows ("" unknown).
    virtual std::string LoadFailure(const std::string& name) { return {}; }
    virtual HitMask* GetHitMask(const std::string& name) = 0;
    virtual Fw::Font* GetFont(const std::string& name) = 0;
    virtual unsigned GetVideoStepCount() = 0;
};

hxWidgetResources& hxGetWidgetResources();
// Null restores the resource cache. The caller keeps ownership.
void hxSetWidgetResources(hxWidgetResources* resources);
// The cache the default source asks; the studio start-up sets it (null: none yet).
void hxUseResourceCache(hxResourceCache* cache);
