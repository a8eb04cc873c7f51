#include "studio/hxResourceCache.h"

#include "app/AppBase.h"
#include "studio/hxGameClock.h"
#include "base/Utils.h"
#include "files/FileIndex.h"
#include "files/HitMask.h"
#include "base/StringToUpper.h"
#include "graphics/DDImage.h"
#include "graphics/ImageFont.h"
#include "platform/Clock.h"
#include "platform/Folders.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>
#include <vector>

hxResourceCache* gResourceCache = nullptr;

namespace {

std::string Lower(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool EndsWith(const std::string& text, std::string_view tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

double DefaultTime()
{
    return GetClockTime();
}

} // namespace

// ---- entries ---------------------------------------------------------------------------

hxCacheEntry::hxCacheEntry() = default;

hxCacheEntry::~hxCacheEntry()
{
    image.reset();
    hitMask.reset();
    video.reset();
}

void hxCacheEntry::Touch(float time, int state)
{
    lastUseTime = time;
    lastUseState = state;
}

// ---- the cache -------------------------------------------------------------------------

hxResourceCache::hxResourceCache(Fw::AppBase* app, const std::filesystem::path& watchFolder)
    : m_app(app), m_timeSource(&DefaultTime)
{
    if (!watchFolder.empty())
        m_watch.Start(watchFolder);
    else
        m_watch.SetLastChangeTick(platform::GetTickCount());
}

hxResourceCache::~hxResourceCache()
{
    m_watch.Stop();
    if (gResourceCache == this)
        gResourceCache = nullptr;
}

std::filesystem::path hxResourceCache::DefaultWatchFolder()
{
    return platform::ProgramFolder();
}

void hxResourceCache::SetTimeSource(TimeSource source)
{
    m_timeSource = source ? source : &DefaultTime;
}

void hxResourceCache::TouchEntry(hxCacheEntry& entry)
{
    entry.Touch(float(m_timeSource()), m_gameState);
}

hxResourceCache::ImageTable::iterator hxResourceCache::Find(const std::string& key)
{
    auto it = m_images.find(key);
    if (it == m_images.end())
        it = m_images.find(key + ".png");
    if (it == m_images.end())
        it = m_images.find(key + ".jpg");
    return it;
}

const hxCacheEntry* hxResourceCache::FindEntry(const std::string& name) const
{
    auto it = m_images.find(Lower(name));
    return it == m_images.end() ? nullptr : it->second.get();
}

Fw::DDImage* hxResourceCache::GetImage(const std::string& name, int frame, const hxChromaKeyParams* params)
{
    if (name.empty())
        return nullptr;
    ApplyFolderChanges();
    const std::string key = Lower(name);
    auto it = Find(key);
    if (it != m_images.end()) {
        hxCacheEntry& entry = *it->second;
        TouchEntry(entry);
        if (entry.video && frame != -1)
            BringToFrame(entry, frame, params, false);
        return entry.image.get();
    }

    auto entry = std::make_unique<hxCacheEntry>();
    if (EndsWith(key, ".ogg")) {
        OpenVideoImage(*entry, name, frame, params);
    } else if (m_app) {
        Fw::DDImage* image = nullptr;
        void* mask = nullptr;
        m_app->LoadImageWithHitMask(name, &image, &mask);
        entry->image.reset(image);
        entry->hitMask.reset(static_cast<HitMask*>(mask));
    }
    if (!entry->image)
        return nullptr;
    TouchEntry(*entry);
    Fw::DDImage* image = entry->image.get();
    m_images[key] = std::move(entry);
    return image;
}

HitMask* hxResourceCache::GetHitMask(const std::string& name)
{
    if (name.empty())
        return nullptr;
    ApplyFolderChanges();
    const std::string key = Lower(name);
    auto it = Find(key);
    if (it != m_images.end()) {
        TouchEntry(*it->second);
        return it->second->hitMask.get();
    }
    if (!m_app)
        return nullptr;
    auto entry = std::make_unique<hxCacheEntry>();
    Fw::DDImage* image = nullptr;
    void* mask = nullptr;
    m_app->LoadImageWithHitMask(name, &image, &mask);
    entry->image.reset(image);
    entry->hitMask.reset(static_cast<HitMask*>(mask));
    if (!entry->image)
        return nullptr;
    TouchEntry(*entry);
    HitMask* result = entry->hitMask.get();
    m_images[key] = std::move(entry);
    return result;
}

void hxResourceCache::BringToFrame(hxCacheEntry& entry, int frame, const hxChromaKeyParams* params, bool always)
{
    // A reload after a folder change may have left the entry without a picture.
    if (!entry.image || !entry.video)
        return;
    const int count = entry.video->GetFrameCount();
    if (count != -1 && frame >= count)
        frame = count - 1;
    if (!always) {
        bool needed = frame != entry.currentFrame;
        if (entry.convertedWithParams)
            needed = needed || !params || !hxSameChromaKey(*params, entry.params);
        else
            needed = needed || params != nullptr;
        if (!needed)
            return;
    }
    int out = -1;
    const int result = entry.video->DecodeFrame(frame, entry.image.get(), params, &out);
    if (result == 1) {
        entry.currentFrame = frame;
    } else if (result == 0) {
        entry.currentFrame = out;
        ++m_videoStepCount;
    } else {
        entry.currentFrame = out;
        if (out == -1)
            ++m_videoStepCount;
    }
    if (params)
        entry.params = *params;
    entry.convertedWithParams = params != nullptr;
}

void hxResourceCache::OpenVideoImage(hxCacheEntry& entry, const std::string& name, int frame,
                                     const hxChromaKeyParams* params)
{
    const int n = FindFileIndexEntry(name);
    const FileIndexEntry* indexed = n < 0 ? nullptr : GetFileIndexEntry(n);
    if (!indexed)
        return;
    std::unique_ptr<std::istream> stream;
    bool inMemory = false;
    if (auto memory = GetFileIndexMemoryCopy(n)) {
        const size_t size = std::min(size_t(std::max(indexed->size, 0)), memory->size());
        stream = std::make_unique<std::istringstream>(
            std::string(reinterpret_cast<const char*>(memory->data()), size), std::ios::in | std::ios::binary);
        inMemory = true;
    } else {
        // A loose file opens where the index found it; a member of an archive that was
        // not preloaded is looked for loose under the program folder.
        const std::filesystem::path path = indexed->archive == 0 ? indexed->diskPath : ResolveFileIndexPath(name);
        stream = std::make_unique<std::ifstream>(path, std::ios::in | std::ios::binary);
    }
    try {
        entry.video = std::make_unique<hxVideoController>(stream.release(), inMemory);
    } catch (const char* text) {
        Fw::DebugOut("video %s: %s\n", name.c_str(), text);
        return;
    } catch (const std::exception& e) {
        Fw::DebugOut("video %s: %s\n", name.c_str(), e.what());
        return;
    }
    hxVideoDecoder* decoder = entry.video->GetDecoder();
    const int width = decoder->GetFrameWidth();
    const int height = decoder->GetFrameHeight();

    auto image = std::make_unique<Fw::DDImage>(m_app ? m_app->display : nullptr);
    image->filePath = name;
    image->SetAlphaFlags(params != nullptr, false);
    std::vector<uint32_t> white(size_t(width) * size_t(height), 0xFFFFFFFFu);
    image->SetPixels(white.data(), width, height, true);
    entry.image = std::move(image);

    entry.currentFrame = -1;
    if (frame != -1)
        BringToFrame(entry, frame, params, true);
    entry.hitMask.reset(CreateFilledHitMask(entry.image->width, entry.image->height, new HitMask));
}

Fw::ImageFont* hxResourceCache::GetFont(const std::string& name)
{
    auto it = m_fonts.find(name);
    if (it != m_fonts.end())
        return it->second.get();
    auto font = std::make_unique<Fw::ImageFont>(name, m_app);
    Fw::ImageFont* result = font.get();
    m_fonts.emplace(name, std::move(font));
    return result;
}

int hxResourceCache::GetUsageMegabytes() const
{
    // 64-bit: a 32-bit sum would wrap negative past 2 GB and stop the trimming.
    int64_t bytes = 0;
    for (const auto& [key, entry] : m_images) {
        if (entry->image)
            bytes += int64_t(entry->image->width) * int64_t(entry->image->height) * 8;
        if (entry->hitMask)
            bytes += int64_t(entry->hitMask->width) * int64_t(entry->hitMask->height) / 8;
        if (entry->video)
            bytes += std::max(entry->video->GetStreamSize(), 0);
    }
    return int(std::min<int64_t>(bytes / 1048576, INT32_MAX));
}

void hxResourceCache::TrimCache()
{
    while (GetUsageMegabytes() > m_budget) {
        const std::string* candidate = nullptr;
        float best = 1e10f;
        for (const auto& [key, entry] : m_images) {
            if (entry->lastUseState == m_gameState)
                continue;
            if (entry->lastUseTime < best) {
                best = entry->lastUseTime;
                candidate = &key;
            }
        }
        if (!candidate)
            return;
        ReleaseImage(*candidate);
    }
}

void hxResourceCache::ReleaseImage(const std::string& name)
{
    m_images.erase(Lower(name));
}

hxVideoController* hxResourceCache::GetVideoController(const std::string& name)
{
    auto it = m_images.find(Lower(name));
    return it == m_images.end() ? nullptr : it->second->video.get();
}

void hxResourceCache::ApplyFolderChanges()
{
    const uint32_t now = platform::GetTickCount();
    if (now - m_watch.LastChangeTick() < kQuietMilliseconds)
        return;
    m_watch.SetLastChangeTick(now);
    const std::set<std::string> changed = m_watch.TakeChangedPaths();
    if (changed.empty())
        return;
    for (auto& [key, entry] : m_images)
        RefreshEntry(*entry, key, changed);
}

void hxResourceCache::RefreshEntry(hxCacheEntry& entry, const std::string& key, const std::set<std::string>& changed)
{
    const std::string upper = StringToUpper(key);
    bool refresh = false;
    for (const std::string& path : changed) {
        if (path.size() > upper.size() && path.compare(0, upper.size(), upper) == 0) {
            refresh = true;
            // The index keeps the size and the open descriptor of the old file; tell it
            // about the new one before reading.
            if (IsFileIndexBuilt())
                GrpRegisterLooseFile(path);
        }
    }
    if (!refresh)
        return;
    entry.image.reset();
    if (m_app)
        entry.image.reset(m_app->CreateImageFromFile(key, true));
}
