/*
 * Serves the widgets' requests by name through one replaceable source. Callers get the current
 * source by reference; the built-in one reads the cache pointer anew on each request, so a cache
 * set later takes effect without fetching the source again. Both pointers are plain globals
 * without a lock, and neither owns its target.
 */
#include "studio/hxWidgetResources.h"

#include "graphics/DDImage.h"
#include "graphics/ImageFont.h"
#include "studio/hxResourceCache.h"

namespace {

hxResourceCache* gCache = nullptr;

// The resource cache when one is in use; every name is missing before.
class CacheResources final : public hxWidgetResources {
public:
    Fw::Image* GetImage(const std::string& name, int frame, const hxChromaKeyParams* params) override
    {
        return gCache ? gCache->GetImage(name, frame, params) : nullptr;
    }
    Fw::Image* GetKeptImage(const std::string& name, int frame, const hxChromaKeyParams* params,
                            hxKeptImage& kept) override
    {
        // Without a cache the caller's kept entry stays untouched.
        return gCache ? gCache->GetImage(name, frame, params, kept) : nullptr;
    }
    std::string LoadFailure(const std::string& name) override { return gCache ? gCache->LoadFailure(name) : ""; }
    HitMask* GetHitMask(const std::string& name) override { return gCache ? gCache->GetHitMask(name) : nullptr; }
    Fw::Font* GetFont(const std::string& name) override { return gCache ? gCache->GetFont(name) : nullptr; }
    unsigned GetVideoStepCount() override { return gCache ? gCache->GetVideoStepCount() : 0; }
};

CacheResources gDefault;
hxWidgetResources* gCurrent = &gDefault;

} // namespace

hxWidgetResources& hxGetWidgetResources()
{
    return *gCurrent;
}

void hxSetWidgetResources(hxWidgetResources* resources)
{
    gCurrent = resources ? resources : &gDefault;
}

void hxUseResourceCache(hxResourceCache* cache)
{
    // Pass null before the cache is destroyed, or the default source keeps calling it.
    gCache = cache;
}
