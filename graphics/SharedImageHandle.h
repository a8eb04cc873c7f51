#pragma once
// Counted reference to an image shared by (file name, variant) through the application's
// shared-image table, or to an unshared image that the handle may own. The table that gives
// handles out belongs to the application; counts change under the display's lock.
#include <cstdint>

namespace Fw {

class DDImage;

// One entry of the shared-image table.
struct SharedImage {
    DDImage* image = nullptr;
    uint32_t refCount = 0;
};

class SharedImageHandle {
public:
    SharedImageHandle() = default;
    // A copy takes another reference to the shared entry and refers to the unshared image
    // without owning it.
    SharedImageHandle(const SharedImageHandle& other);
    SharedImageHandle& operator=(const SharedImageHandle& other);
    SharedImageHandle(SharedImageHandle&& other) noexcept;
    SharedImageHandle& operator=(SharedImageHandle&& other) noexcept;
    ~SharedImageHandle();

    // Deletes an owned unshared image and drops the shared reference; at the last one the
    // application cleans the entry up after its next update.
    void Release();
    void Assign(const SharedImageHandle& other);
    void SetUnsharedImage(DDImage* image);
    DDImage* GetImage() const;

    // Takes one reference of the entry; used by the application's table.
    void TakeEntry(SharedImage* entry);

    // The shared entry (null when none), the unshared image (null when none).
    SharedImage* sharedImage = nullptr;
    DDImage* unsharedImage = nullptr;
    bool ownsUnshared = false;
};

} // namespace Fw
