#pragma once
// What the display, images and fonts need of the application above them: the settings the
// display reads, the fatal-error box, registry and demo synchronisation of the 3D test, the
// image set and the renderer's textures, shared images. The application installs its
// implementation at start-up; until then every answer is "no application": nothing is
// registered, the display is 32-bit ARGB drawn in software, there are no textures and no
// shared images, and errors go nowhere.
//
// This layer never looks inside the application object: `AppBase` is only a handle that
// images, fonts and the display keep and hand back to these services.
#include <cstdint>
#include <string>

#include "graphics/Rect.h"

namespace Fw {

class AppBase;
class DDImage;
class Image;
class MemoryImage;
class SharedImageHandle;
struct DisplayChannels;

// The application's settings that the display and the 3D test read.
struct DisplaySettings {
    int width = 0;
    int height = 0;
    int clientWidth = 0;
    int clientHeight = 0;
    int fullScreenBits = 16;
    bool test3D = false;
    bool force3DTest = false;
    bool notTabletPc = true;
    bool fillDesktop = false;
    bool wideLayouts = false;
    bool waitForVSync = false;
    bool windowedVSyncBySleep = false;
    bool systemPopupShown = false;
    bool minimized = false;
    bool playingDemo = false;
    int minVideoMemory3D = 0;
    int recVideoMemory3D = 0;
    std::string registryKey;
};

class GraphicsServices {
public:
    virtual ~GraphicsServices() = default;

    // The program's application object, for images and fonts made without one.
    virtual AppBase* GlobalApplication() { return nullptr; }

    // The display.
    virtual DisplaySettings Settings(AppBase* app) { return {}; }
    virtual void VsyncSteppingFailed(AppBase* app) {}
    virtual void New3DTestResult(AppBase* app) {}

    // The 3D test and the renderer: registry values under the application's key and the
    // demo stream's synchronisation of answers from outside.
    virtual void WriteRegistryText(AppBase* app, const std::string& name, const std::string& text) {}
    virtual void DemoSyncString(AppBase* app, std::string& text) {}
    virtual void DemoSyncBool(AppBase* app, bool& value) {}

    // Memory images: the image set they join while they live, the display's channel data
    // (null: 32-bit ARGB), whether the display draws through the 3D renderer, and the
    // renderer's textures (ReadTexture copies width x height words; false when stale).
    virtual void RegisterImage(AppBase* app, MemoryImage* image) {}
    virtual void UnregisterImage(AppBase* app, MemoryImage* image) {}
    virtual const DisplayChannels* Channels(AppBase* app) { return nullptr; }
    virtual bool DrawsWith3D(AppBase* app) { return false; }
    virtual void RemoveTexture(AppBase* app, MemoryImage* image) {}
    virtual bool ReadTexture(AppBase* app, MemoryImage* image, uint32_t* pixels) { return false; }

    // Fonts: the fatal-error box of descriptor errors, layer images from the shared images
    // (palettised when newly loaded), and copies of an owned layer image.
    virtual void ShowFatalError(AppBase* app, const std::string& message) {}
    virtual void LoadFontImage(AppBase* app, const std::string& path, SharedImageHandle& handle) {}
    virtual DDImage* CopyImageRect(AppBase* app, const Rect& rect, Image* source) { return nullptr; }

    // The last reference to a shared image went: the application cleans it up later.
    virtual void SharedImageReleased() {}
};

GraphicsServices& GetGraphicsServices();
// Installs the services (null restores the defaults); returns the ones installed before.
GraphicsServices* SetGraphicsServices(GraphicsServices* services);

// Installs services for the lifetime of the object (tests of this layer).
class ScopedGraphicsServices {
public:
    explicit ScopedGraphicsServices(GraphicsServices* services) : m_prev(SetGraphicsServices(services)) {}
    ~ScopedGraphicsServices() { SetGraphicsServices(m_prev); }
    ScopedGraphicsServices(const ScopedGraphicsServices&) = delete;
    ScopedGraphicsServices& operator=(const ScopedGraphicsServices&) = delete;

private:
    GraphicsServices* m_prev;
};

} // namespace Fw
