#pragma once
// A counted reference to an image shared by (file name, variant), or to an unshared image.
namespace Fw {

struct SharedImage;
class DDImage;

class SharedImageHandle {
public:
    SharedImage* sharedImage = nullptr;
    DDImage* unsharedImage = nullptr;
    bool ownsUnshared = false;
};

} // namespace Fw
