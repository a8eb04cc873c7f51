#pragma once
// Stretches the display's draw surface over the part of the full-screen back buffer the
// display shows it in (its presentation rectangle, the draw surface's shape kept) with
// bilinear filtering through the 3D device, instead of a nearest-pixel Blt. Inactive when
// any step of its set-up fails; the display then presents with a plain Blt.
#include <memory>

namespace platform {
class DirectDraw;
class DirectDrawSurface;
class Direct3D7;
class Direct3DDevice7;
} // namespace platform

namespace Fw {

struct hxBliter {
    bool active = false;
    int outputWidth = 0;
    int outputHeight = 0;
    int renderWidth = 0;
    int renderHeight = 0;
    int textureWidth = 0;
    int textureHeight = 0;
    std::shared_ptr<platform::DirectDraw> ddraw;  // the display's object
    std::shared_ptr<platform::DirectDrawSurface> outputSurface;
    std::shared_ptr<platform::DirectDrawSurface> texture;
    std::shared_ptr<platform::Direct3D7> d3d;
    std::shared_ptr<platform::Direct3DDevice7> device;

    // The display's DirectDraw object, its secondary (back buffer) and its draw surface.
    bool SetUp(std::shared_ptr<platform::DirectDraw> displayDraw,
               const std::shared_ptr<platform::DirectDrawSurface>& secondary,
               const std::shared_ptr<platform::DirectDrawSurface>& drawSurface);
    // `left`, `top`, `right`, `bottom`: where the picture goes on the output surface.
    void Render(const std::shared_ptr<platform::DirectDrawSurface>& drawSurface, int left, int top, int right,
                int bottom);
    void Release();

private:
    void SetViewport();
};

} // namespace Fw
