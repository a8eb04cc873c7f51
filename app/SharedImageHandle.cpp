/*
 * Holds either a counted reference to a shared entry or an unshared image. Copying a shared
 * reference raises the entry's count, while moving hands the pointers over, leaves the source
 * empty and doesn't touch the count. Release drops whatever is held. Counts change under
 * DDInterface's mutex, which must be recursive because Assign calls Release while holding it.
 */
#include "app/SharedImageHandle.h"

#include <mutex>

#include "app/AppBase.h"
#include "graphics/DDImage.h"
#include "graphics/DDInterface.h"

namespace Fw {

SharedImageHandle::SharedImageHandle(const SharedImageHandle& other) { Assign(other); }

SharedImageHandle& SharedImageHandle::operator=(const SharedImageHandle& other)
{
    if (this != &other)
        Assign(other);
    return *this;
}

SharedImageHandle::SharedImageHandle(SharedImageHandle&& other) noexcept
    : entry(other.entry), unshared(other.unshared), ownsUnshared(other.ownsUnshared)
{
    other.entry = nullptr;
    other.unshared = nullptr;
}

SharedImageHandle& SharedImageHandle::operator=(SharedImageHandle&& other) noexcept
{
    if (this != &other) {
        Release();
        entry = other.entry;
        unshared = other.unshared;
        ownsUnshared = other.ownsUnshared;
        other.entry = nullptr;
        other.unshared = nullptr;
    }
    return *this;
}

SharedImageHandle::~SharedImageHandle() { Release(); }

void SharedImageHandle::Release()
{
    if (ownsUnshared)
        delete unshared;
    unshared = nullptr;
    if (entry) {
        std::lock_guard<std::recursive_mutex> g(DDInterface::Mutex());
        // The last reference only sets a flag; the entry itself is not deleted here. The count
        // drops even when there is no app to flag.
        if (entry->refCount > 0 && --entry->refCount == 0 && gAppBase)
            gAppBase->sharedImagesDirty = true;
        entry = nullptr;
    }
}

void SharedImageHandle::TakeEntry(SharedImage* e)
{
    if (!e)
        return;
    std::lock_guard<std::recursive_mutex> g(DDInterface::Mutex());
    e->refCount++;
    entry = e;
}

void SharedImageHandle::Assign(const SharedImageHandle& other)
{
    SharedImage* e = other.entry;
    if (e) {
        // Held across the release so that the entry cannot be cleaned up in between.
        std::lock_guard<std::recursive_mutex> g(DDInterface::Mutex());
        // Raised before the release, so that assigning an entry this handle already holds goes
        // from 1 to 2 and back, never through 0.
        e->refCount++;
        Release();
        entry = e;
    } else {
        Release();
    }
}

void SharedImageHandle::SetUnsharedImage(MemoryImage* image)
{
    Release();
    unshared = image;
}

MemoryImage* SharedImageHandle::GetImage() const
{
    if (unshared)
        return unshared;
    if (entry) {
        std::lock_guard<std::recursive_mutex> g(DDInterface::Mutex());
        return entry->image;
    }
    return nullptr;
}

} // namespace Fw
