// What the display, images and fonts ask of the application object, answered from it.
#include "app/AppGraphicsServices.h"

#include "app/AppBase.h"
#include "graphics/D3DInterface.h"
#include "graphics/DDImage.h"
#include "graphics/DDInterface.h"
#include "graphics/SharedImageHandle.h"
#include "platform/Registry.h"

namespace Fw {

namespace {

// Keeps no state of its own: each call names the application it is for. The settings, reports,
// demo, font and copy calls accept a null application; those from RegisterImage to ReadTexture use
// it unchecked and need a live one.
class AppServices final : public GraphicsServices {
public:
    AppBase* GlobalApplication() override { return gAppBase; }

    // Returns a copy taken at this moment, so later changes in the application show only in a new
    // call. Without an application the defaults of DisplaySettings are returned.
    DisplaySettings Settings(AppBase* app) override
    {
        DisplaySettings s;
        if (!app)
            return s;
        s.width = app->width;
        s.height = app->height;
        s.clientWidth = app->clientWidth;
        s.clientHeight = app->clientHeight;
        s.fullScreenBits = app->fullScreenBits;
        s.test3D = app->test3D;
        s.force3DTest = app->force3DTest;
        s.notTabletPc = app->notTabletPc;
        s.fillDesktop = app->fillDesktop;
        s.wideLayouts = app->wideLayouts;
        s.waitForVSync = app->waitForVSync;
        s.windowedVSyncBySleep = app->windowedVSyncBySleep;
        s.systemPopupShown = app->systemPopupShown;
        s.minimized = app->minimized;
        s.playingDemo = app->playingDemo;
        s.minVideoMemory3D = app->minVideoMemory3D;
        s.recVideoMemory3D = app->recVideoMemory3D;
        s.registryKey = app->registryKey;
        return s;
    }
    void VsyncSteppingFailed(AppBase* app) override
    {
        if (app)
            app->vsyncSteppingFailed = true;
    }
    void New3DTestResult(AppBase* app) override
    {
        if (app)
            app->OnNew3DTestResult();
    }

    // The size includes the closing zero, which belongs to a REG_SZ value: "abc" is written as 4
    // bytes.
    void WriteRegistryText(AppBase* app, const std::string& name, const std::string& text) override
    {
        if (app)
            app->WriteRegistryValue(name, platform::REG_SZ, reinterpret_cast<const uint8_t*>(text.c_str()),
                                    uint32_t(text.size() + 1));
    }
    void DemoSyncString(AppBase* app, std::string& text) override
    {
        if (app)
            app->DemoSyncString(text);
    }
    void DemoSyncBool(AppBase* app, bool& value) override
    {
        if (app)
            app->DemoSyncBool(value);
    }

    void RegisterImage(AppBase* app, MemoryImage* image) override { app->AddMemoryImage(image); }
    void UnregisterImage(AppBase* app, MemoryImage* image) override { app->RemoveMemoryImage(image); }
    // Null until the display has a colour depth, so callers must be ready for that. The result
    // points into the display and must not be kept beyond its life.
    const DisplayChannels* Channels(AppBase* app) override
    {
        return app->display && app->display->bitsPerPixel ? &app->display->Channels() : nullptr;
    }
    bool DrawsWith3D(AppBase* app) override { return app->display && app->display->is3D; }
    void RemoveTexture(AppBase* app, MemoryImage* image) override
    {
        if (app->display && app->display->renderer)
            app->display->renderer->RemoveImage(image);
    }
    // False without a renderer; the pixels are then left untouched.
    bool ReadTexture(AppBase* app, MemoryImage* image, uint32_t* pixels) override
    {
        return app->display && app->display->renderer && app->display->renderer->ReadTextureToPixels(*image, pixels);
    }

    void ShowFatalError(AppBase* app, const std::string& message) override
    {
        if (app)
            app->ShowFatalError(message);
    }
    void LoadFontImage(AppBase* app, const std::string& path, SharedImageHandle& handle) override
    {
        if (!app)
            return;
        // Shared images are converted to a palette only by the call that first loads them; later
        // users get the image already converted.
        bool isNew = false;
        SharedImageHandle h = app->GetSharedImage(path, "", &isNew);
        if (isNew && h.GetImage())
            h.GetImage()->ConvertToPalette();
        // The new image is fetched before the old handle is let go, so a font that loads the same
        // image again holds it throughout.
        handle.Release();
        handle = std::move(h);
    }
    DDImage* CopyImageRect(AppBase* app, const Rect& rect, Image* source) override
    {
        return app ? app->CopyImageRect(rect, source) : nullptr;
    }

    // Only raises a flag for the application to act on later. Handles may be released when no
    // application exists, hence the test.
    void SharedImageReleased() override
    {
        if (gAppBase)
            gAppBase->sharedImagesDirty = true;
    }
};

} // namespace

GraphicsServices& ApplicationGraphicsServices()
{
    // Made on the first call and shared by all callers, so the reference stays valid until the
    // program ends.
    static AppServices services;
    return services;
}

} // namespace Fw
