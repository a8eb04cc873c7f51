/*
 * Keeps hold of an image either by a count on a shared entry or by a plain pointer that may be
 * owned. Copies go through Assign, which adds a count, while moves carry the count and the
 * ownership over unchanged. Dropping goes through Release, and counts change under the display's
 * recursive mutex.
 */
#include "graphics/SharedImageHandle.h"

#include <mutex>

#include "graphics/DDImage.h"
#include "graphics/DDInterface.h"
#include "graphics/GraphicsServices.h"

namespace Fw {

SharedImageHandle::SharedImageHandle(const SharedImageHandle& other)
{
    Assign(other);
    unsharedImage = other.unsharedImage;
}

SharedImageHandle& SharedImageHandle::operator=(const SharedImageHandle& other)
{
    if (this != &other) {
        Assign(other);
        unsharedImage = other.unsharedImage;
        // Cleared after Assign, because the Release inside it still needs the old flag to decide
        // whether to delete the old unshared image.
        ownsUnshared = false;
    }
    return *this;
}

SharedImageHandle::SharedImageHandle(SharedImageHandle&& other) noexcept
    : sharedImage(other.sharedImage), unsharedImage(other.unsharedImage), ownsUnshared(other.ownsUnshared)
{
    other.sharedImage = nullptr;
    other.unsharedImage = nullptr;
}

SharedImageHandle& SharedImageHandle::operator=(SharedImageHandle&& other) noexcept
{
    if (this != &other) {
        Release();
        sharedImage = other.sharedImage;
        unsharedImage = other.unsharedImage;
        ownsUnshared = other.ownsUnshared;
        other.sharedImage = nullptr;
        other.unsharedImage = nullptr;
    }
    return *this;
}

SharedImageHandle::~SharedImageHandle() { Release(); }

void SharedImageHandle::Release()
{
    if (ownsUnshared)
        delete unsharedImage;
    unsharedImage = nullptr;
    if (sharedImage) {
        std::lock_guard<std::recursive_mutex> g(DDInterface::Mutex());
        // A count of 2 drops to 1 silently, and 1 drops to 0 and tells the services. A count of 0
        // is left alone, so the unsigned value cannot wrap.
        if (sharedImage->refCount > 0 && --sharedImage->refCount == 0)
            GetGraphicsServices().SharedImageReleased();
        sharedImage = nullptr;
    }
}

void SharedImageHandle::TakeEntry(SharedImage* e)
{
    if (!e)
        return;
    std::lock_guard<std::recursive_mutex> g(DDInterface::Mutex());
    e->refCount++;
    sharedImage = e;
}

void SharedImageHandle::Assign(const SharedImageHandle& other)
{
    SharedImage* e = other.sharedImage;
    if (e) {
        // Held across the release so that the entry cannot be cleaned up in between.
        std::lock_guard<std::recursive_mutex> g(DDInterface::Mutex());
        // Counted before Release: if this handle already holds the same entry at 1, the count goes
        // 1, 2, 1 and does not touch 0. Release locks the mutex again, which a recursive one
        // allows.
        e->refCount++;
        Release();
        sharedImage = e;
    } else {
        Release();
    }
}

void SharedImageHandle::SetUnsharedImage(DDImage* image)
{
    Release();
    unsharedImage = image;
}

DDImage* SharedImageHandle::GetImage() const
{
    if (unsharedImage)
        return unsharedImage;
    if (sharedImage) {
        std::lock_guard<std::recursive_mutex> g(DDInterface::Mutex());
        return sharedImage->image;
    }
    return nullptr;
}

} // namespace Fw
