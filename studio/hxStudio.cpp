// Start and end of the studio layer.
#include "app/AppBase.h"
#include "studio/WidgetLayout.h"
#include "studio/hxAnimationManager.h"
#include "studio/hxGameClock.h"
#include "studio/hxManager.h"
#include "studio/hxResourceCache.h"
#include "studio/hxWidgetClasses.h"
#include "studio/hxWidgetEx.h"
#include "studio/hxWidgetResources.h"

void hxRegisterWidgetClasses()
{
    hxRegisterClass("Screen", &hxCreateScreen);
    hxRegisterClass("Bitmap", &hxCreateBitmapWidget);
    hxRegisterClass("TextLabel", &hxCreateTextLabel);
    hxRegisterClass("Edit", &hxCreateEditWidget);
    hxRegisterClass("CheckBox", &hxCreateCheckBox);
    hxRegisterClass("Slider", &hxCreateSlider);
    hxRegisterClass("List", &hxCreateListWidget);
    hxRegisterClass("Particle Source", &hxCreateParticleSource);
    hxRegisterClass("Rope", &hxCreateRope);
    hxRegisterClass("Sinus", &hxCreateSinus);
}

// Can run again without a shutdown in between: an existing cache keeps its first app and watch
// folder, while an existing manager is kept but takes the new app and mode below.
void hxInit(Fw::AppBase* app, bool editorMode, const std::filesystem::path& watchFolder)
{
    hxRegisterWidgetClasses();
    if (!gResourceCache) {
        gResourceCache = new hxResourceCache(app, watchFolder);
        gResourceCache->SetTimeSource(&hxGameClock::GetGameTime);
        hxUseResourceCache(gResourceCache);
    }
    hxAnimationManager::Create();
    if (!hxManager::s_instance)
        hxManager::s_instance = new hxManager(app, editorMode);
    hxLayoutCache::Create();
    hxManager* m = hxManager::s_instance;
    m->m_app = app;
    m->m_editorMode = editorMode;
    if (editorMode)
        m->StartExternalEditor();
    else
        m->editorCallback = nullptr;
    // A manager kept from an earlier call may still hold offsets, so they are cleared here rather
    // than left to its constructor.
    for (int i = 0; i < kLayerCount; ++i) {
        m->m_layerOffsetX[i] = 0.0f;
        m->m_layerOffsetY[i] = 0.0f;
    }
}

void hxShutdown()
{
    // The app pointer is read before the manager is deleted, because the deferred deletes run only
    // after the manager, the layout cache and the animation manager are gone.
    hxManager* m = hxManager::s_instance;
    if (m) {
        Fw::AppBase* app = m->GetApp();
        delete m;
        hxManager::s_instance = nullptr;
        hxLayoutCache::Destroy();
        hxAnimationManager::Destroy();
        if (app)
            app->ProcessDeferredDeletes();
    }
    // Last: the widgets deleted above may still have held images of the cache.
    hxUseResourceCache(nullptr);
    // Deleting null does nothing, so a shutdown without an hxInit passes here too.
    delete gResourceCache;
    // hxInit builds a new cache only when this is null.
    gResourceCache = nullptr;
}
