#pragma once
// The studio layer's one store of decoded images, their hit masks, image fonts and video
// images. Widgets ask it by name every time they draw: it loads on the first request,
// stamps every request with the game time and the game state, and TrimCache drops the
// images used longest ago outside the current game state while its estimate of image
// memory is over the budget (fonts are outside the budget and never dropped).
//
// Image keys are the requested names lower-cased; a name without extension also finds an
// entry stored under the name + ".png" or + ".jpg". Font names are case-sensitive. A name
// ending in ".ogg" is a video image (hxVideoImage.h) brought to the requested frame.
//
// A folder watch on the program folder queues changed files; image requests apply the
// queue once no change came for 2 seconds, reloading the images whose keys the changed
// names extend (a key without extension is refreshed by a change of key + ".png").
//
// Hooks to the game (set at start-up; defaults in brackets):
//   SetApplication   the application whose display new images live on [the constructor's]
//   SetTimeSource    game time in seconds for last-use stamps [GetClockTime]
//   SetGameState     the current game state number; the game sets it when it switches
//                    state [0]
//   TakeLocXmlReloadRequest / TakeLocIniReloadRequest   the folder watch's requests to
//                    reload the localisation table, polled once per frame
//   the widget manager's editor mode (hxIsVideoEditorMode) lifts the per-request frame
//                    limit of videos
//
// Main thread only, except the folder watch's own thread (FolderWatch.h).
#include "studio/FolderWatch.h"
#include "studio/hxVideoImage.h"
#include "studio/hxWidgetResources.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <string_view>

namespace Fw {
class AppBase;
class DDImage;
class ImageFont;
} // namespace Fw
struct HitMask;

// One cached image with what goes with it.
struct hxCacheEntry {
    hxCacheEntry();
    ~hxCacheEntry();
    hxCacheEntry(const hxCacheEntry&) = delete;
    hxCacheEntry& operator=(const hxCacheEntry&) = delete;

    void Touch(float time, int state);

    std::unique_ptr<Fw::DDImage> image; // null when a reload failed
    std::unique_ptr<HitMask> hitMask;
    float lastUseTime = 0.0f;
    int lastUseState = 0;
    std::unique_ptr<hxVideoController> video; // null for a still image
    int currentFrame = -1;                     // video frame in the image, -1 before the first
    hxChromaKeyParams params;                  // the block given with the latest frame
    bool convertedWithParams = false;          // whether the latest conversion had a block
    int64_t countedBytes = 0;                  // its share of the cache's running total
};

class hxResourceCache {
public:
    using TimeSource = double (*)();
    static constexpr int kDefaultBudgetMegabytes = 128;
    static constexpr uint32_t kQuietMilliseconds = 2000;

    // Starts the folder watch on watchFolder unless it is empty.
    explicit hxResourceCache(Fw::AppBase* app, const std::filesystem::path& watchFolder = DefaultWatchFolder());
    hxResourceCache(const hxResourceCache&) = delete;
    hxResourceCache& operator=(const hxResourceCache&) = delete;
    ~hxResourceCache(); // stops and joins the watch thread

    static std::filesystem::path DefaultWatchFolder(); // the program folder
    // The key of an image name: letters A to Z lower-cased, every other byte kept.
    static std::string KeyOf(std::string_view name);

    // The cached or newly loaded image of name; for a video image and a frame other than
    // -1 the image is first brought to that frame. params may be null.
    Fw::DDImage* GetImage(const std::string& name, int frame = -1, const hxChromaKeyParams* params = nullptr);
    // The same, answered from `kept` when it holds this name's entry of the current
    // generation, and left holding what this request found.
    Fw::DDImage* GetImage(const std::string& name, int frame, const hxChromaKeyParams* params, hxKeptImage& kept);
    // Rises with every change to the table of images; unique across caches.
    uint64_t Generation() const { return m_generation; }
    // The hit mask of the image of name, loading the image on a miss; null when it cannot.
    HitMask* GetHitMask(const std::string& name);
    // The font of a descriptor name, made on the first request (kept even when it failed).
    Fw::ImageFont* GetFont(const std::string& name);
    // Drops the images used longest ago outside the current game state while the estimate
    // is over the budget; ties go by key order. Called once per frame.
    void TrimCache();
    void ReleaseImage(const std::string& name);
    // The controller of the cached video image of name; null for a still image or none.
    hxVideoController* GetVideoController(const std::string& name);
    // Rises whenever a video request stopped short of its frame; a widget repeats its
    // request while it changes.
    uint32_t GetVideoStepCount() const { return m_videoStepCount; }
    // Estimated image memory in whole megabytes.
    int GetUsageMegabytes() const;

    // Hooks (see the top of this file).
    void SetApplication(Fw::AppBase* app) { m_app = app; }
    Fw::AppBase* GetApplication() const { return m_app; }
    void SetTimeSource(TimeSource source); // null restores the default
    void SetGameState(int state) { m_gameState = state; }
    int GetGameState() const { return m_gameState; }
    bool TakeLocXmlReloadRequest() { return m_watch.TakeLocXmlReloadRequest(); }
    bool TakeLocIniReloadRequest() { return m_watch.TakeLocIniReloadRequest(); }
    void SetBudgetMegabytes(int megabytes) { m_budget = megabytes; }
    int GetBudgetMegabytes() const { return m_budget; }

    FolderWatch& Watch() { return m_watch; }
    // The entry under a key (lower-cased name), or null; for inspection.
    const hxCacheEntry* FindEntry(const std::string& name) const;
    // Why the latest load of this picture failed, when that was the latest failed load, or
    // why the decoder refused this clip ("" otherwise).
    std::string LoadFailure(const std::string& name) const;
    size_t ImageCount() const { return m_images.size(); }
    size_t FontCount() const { return m_fonts.size(); }
    // Every font frees the glyphs it built for other sizes and scales and rebuilds its own.
    void DropBuiltFontLayers();

private:
    using ImageTable = std::map<std::string, std::unique_ptr<hxCacheEntry>>;

    // The entry under the lower-cased name, its ".png" or its ".jpg" form.
    hxCacheEntry* Find(const std::string& name);
    void Store(std::unique_ptr<hxCacheEntry> entry); // under m_key
    void TouchEntry(hxCacheEntry& entry);
    void BringToFrame(hxCacheEntry& entry, int frame, const hxChromaKeyParams* params, bool always);
    void OpenVideoImage(hxCacheEntry& entry, const std::string& name, int frame, const hxChromaKeyParams* params);
    void ApplyFolderChanges();
    void RefreshEntry(hxCacheEntry& entry, const std::string& key, const std::set<std::string>& changed);
    // Counts the entry again into m_bytes (its images keep their size once loaded).
    void Recount(hxCacheEntry& entry);
    // The request's work once its entry is found: the use stamp and a video's frame.
    Fw::DDImage* Use(hxCacheEntry& entry, int frame, const hxChromaKeyParams* params);
    void NewGeneration();

    Fw::AppBase* m_app;
    ImageTable m_images;
    // The same entries hashed by key for the lookups of every draw; the ordered table
    // keeps the order that trimming and refreshing go by.
    class KeyIndex;
    std::unique_ptr<KeyIndex> m_lookup;
    std::string m_key; // reused for the keys of requests
    std::string m_failedKey;    // the latest picture that did not load
    std::string m_failedReason; // and the image reader's reason
    // Clips the decoder refused, by key, with its reason: named once, and not opened again
    // until the folder watch sees the file change.
    std::map<std::string, std::string> m_refusedVideos;
    std::map<std::string, std::unique_ptr<Fw::ImageFont>> m_fonts;
    uint32_t m_videoStepCount = 0;
    TimeSource m_timeSource;
    int m_gameState = 0;
    int m_budget = kDefaultBudgetMegabytes;
    // The estimate of every entry, kept as entries come and go: trimming reads it each frame.
    int64_t m_bytes = 0;
    uint64_t m_generation = 0;
    FolderWatch m_watch;
};

// The one cache of the process; the studio start-up makes it and sets this pointer.
extern hxResourceCache* gResourceCache;
