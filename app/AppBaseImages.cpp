// The image registry and the shared images of the application object: placeholders until
// the image classes are in. No image registers yet, so there is nothing to walk.
#include "app/AppBase.h"

#include "app/SharedImageHandle.h"

namespace Fw {

void AppBase::CommitAllImages() {}
void AppBase::DropImageDisplayCaches() {}
void AppBase::DropAllImageCaches() {}

DDImage* AppBase::CreateImageFromFile(const std::string& name, bool commit)
{
    return nullptr;
}

SharedImageHandle AppBase::GetSharedImage(const std::string& name, const std::string& variant, bool* isNew)
{
    if (isNew)
        *isNew = false;
    return SharedImageHandle();
}

void AppBase::AddMemoryImage(MemoryImage* image)
{
    memoryImages.insert(image);
}

void AppBase::RemoveMemoryImage(MemoryImage* image)
{
    memoryImages.erase(image);
}

bool AppBase::LoadImageWithHitMask(const std::string& path, DDImage** image, void** hitMask)
{
    return false;
}

DDImage* AppBase::CopyImageRect(const Rect& rect, Image* source)
{
    return nullptr;
}

void AppBase::CleanSharedImages()
{
    sharedImagesDirty = false;
}

void AppBase::FreeSharedImages()
{
    sharedImages.clear();
}

} // namespace Fw
