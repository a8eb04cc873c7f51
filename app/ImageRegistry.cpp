// The application's image registry and shared-image table.
#include <condition_variable>
#include <memory>
#include <set>
#include <vector>

#include "app/AppBase.h"
#include "graphics/SharedImageHandle.h"
#include "files/HitMask.h"
#include "files/ImageLib.h"
#include "platform/StringCase.h"
#include "graphics/DDImage.h"
#include "graphics/D3DInterface.h"
#include "graphics/DDInterface.h"
#include "graphics/Graphics.h"

namespace Fw {

namespace {

// Shared entries whose image is being loaded. Another thread asking for such an entry
// waits here for the load instead of taking the entry's still empty image.
std::mutex gLoadMutex;
std::condition_variable gLoadDone;
// Guarded by gLoadMutex. An entry stays in here from its creation in GetSharedImage until its
// image has been stored.
std::set<const SharedImage*> gLoading;

// The walks below use a copy because work on one image may change the set; their membership test
// then skips images removed in the meantime.
std::vector<MemoryImage*> Snapshot(const std::set<MemoryImage*>& images) { return {images.begin(), images.end()}; }

} // namespace

void AppBase::AddMemoryImage(MemoryImage* image)
{
    std::lock_guard<std::recursive_mutex> g(DDInterface::Mutex());
    memoryImages.insert(image);
}

void AppBase::RemoveMemoryImage(MemoryImage* image)
{
    std::lock_guard<std::recursive_mutex> g(DDInterface::Mutex());
    memoryImages.erase(image);
    if (display && display->renderer)
        display->renderer->RemoveImage(image);
}

void AppBase::DropImageDisplayCaches()
{
    // Held although only the main thread runs this: the loading thread may delete images.
    std::lock_guard<std::recursive_mutex> g(DDInterface::Mutex());
    for (MemoryImage* image : Snapshot(memoryImages))
        if (memoryImages.count(image))
            image->DropDisplayFormatCaches();
}

void AppBase::DropAllImageCaches()
{
    std::lock_guard<std::recursive_mutex> g(DDInterface::Mutex());
    for (MemoryImage* image : Snapshot(memoryImages))
        if (memoryImages.count(image))
            image->DropAllCaches();
}

void AppBase::CommitAllImages()
{
    std::lock_guard<std::recursive_mutex> g(DDInterface::Mutex());
    for (MemoryImage* image : Snapshot(memoryImages))
        if (memoryImages.count(image))
            image->CommitPixels();
}

// Returns a new image that the caller owns, or null when decoding fails.
DDImage* AppBase::CreateImageFromFile(const std::string& name, bool commit)
{
    std::unique_ptr<ImageLib::Image> decoded(ImageLib::LoadImageWithAlpha(name));
    if (!decoded)
        return nullptr;
    DDImage* image = new DDImage(display);
    image->filePath = name;
    image->SetPixels(decoded->bits, decoded->width, decoded->height, commit);
    image->filePath = name;
    return image;
}

// When decoding fails, *image is null and *hitMask keeps its old value. Either output pointer may
// be null; an image not asked for is deleted again.
bool AppBase::LoadImageWithHitMask(const std::string& path, DDImage** image, void** hitMask)
{
    if (image)
        *image = nullptr;
    std::unique_ptr<ImageLib::Image> decoded(ImageLib::LoadImageWithAlpha(path));
    if (!decoded)
        return false;
    DDImage* loaded = new DDImage(display);
    loaded->filePath = path;
    loaded->SetPixels(decoded->bits, decoded->width, decoded->height, true);
    if (image)
        *image = loaded;
    else
        delete loaded;
    if (hitMask)
        *hitMask = CreateHitMaskFromImage(new HitMask, decoded.get());
    return true;
}

DDImage* AppBase::CopyImageRect(const Rect& rect, Image* source)
{
    DDImage* image = new DDImage(display);
    image->Allocate(rect.width, rect.height);
    if (source) {
        Graphics g(image);
        // The negative offset moves the rectangle's corner to the origin: for a rect at (20, 10),
        // source pixel (20, 10) lands on (0, 0).
        g.DrawImageAt(source, -rect.x, -rect.y);
        image->CopyCelAttributes(*source);
    }
    return image;
}

// The first caller for a name and variant loads the image while later callers wait for it. The
// variant just tells entries apart; the load uses the name alone.
SharedImageHandle AppBase::GetSharedImage(const std::string& name, const std::string& variant, bool* isNew)
{
    SharedImageHandle handle;
    SharedImage* entry = nullptr;
    bool inserted = false;
    {
        std::lock_guard<std::recursive_mutex> g(DDInterface::Mutex());
        auto [it, added] = sharedImages.try_emplace(std::make_pair(StringToUpper(name), StringToUpper(variant)));
        entry = &it->second;
        inserted = added;
        // Taken under the lock, because CleanSharedImages erases entries whose refCount is 0.
        handle.TakeEntry(entry);
        if (inserted) {
            std::lock_guard<std::mutex> lg(gLoadMutex);
            // Marked before the table lock is released, so another thread that finds the new entry
            // also finds it in gLoading.
            gLoading.insert(entry);
        }
    }
    if (isNew)
        *isNew = inserted;

    if (!inserted) {
        std::unique_lock<std::mutex> lg(gLoadMutex);
        // Waits with gLoadMutex alone, since the loading thread needs DDInterface::Mutex() to
        // store the image. After a failed load the entry's image is null.
        gLoadDone.wait(lg, [&] { return gLoading.count(entry) == 0; });
        return handle;
    }

    // Waiting threads are released however the load ends.
    auto publish = [entry](DDImage* image) {
        {
            // Stored before the entry leaves gLoading; the other way round, a waiter could read
            // the image while it is still empty.
            std::lock_guard<std::recursive_mutex> g(DDInterface::Mutex());
            entry->image = image;
        }
        {
            std::lock_guard<std::mutex> lg(gLoadMutex);
            gLoading.erase(entry);
        }
        gLoadDone.notify_all();
    };
    try {
        if (!name.empty() && name[0] == '!')
            publish(new DDImage(display));
        else
            publish(CreateImageFromFile(name, false));
    } catch (...) {
        // The entry stays in the table with a null image, so later calls get that entry and do not
        // load again while it exists.
        publish(nullptr);
        throw;
    }
    return handle;
}

void AppBase::CleanSharedImages()
{
    std::lock_guard<std::recursive_mutex> g(DDInterface::Mutex());
    if (!sharedImagesDirty)
        return;
    for (auto it = sharedImages.begin(); it != sharedImages.end();) {
        if (it->second.refCount == 0) {
            delete it->second.image;
            // erase returns the following entry, so the walk never touches the removed one.
            it = sharedImages.erase(it);
        } else {
            ++it;
        }
    }
    sharedImagesDirty = false;
}

// Ignores refCount: entries that handles have taken are destroyed as well.
void AppBase::FreeSharedImages()
{
    std::lock_guard<std::recursive_mutex> g(DDInterface::Mutex());
    for (auto& [key, entry] : sharedImages) {
        delete entry.image;
        entry.image = nullptr;
    }
    sharedImages.clear();
}

} // namespace Fw
