/*
 * Keeps the one process-wide services pointer in an atomic; while it is null, lookups fall back to
 * a do-nothing instance built on first use.
 */
#include "graphics/GraphicsServices.h"

#include <atomic>

namespace Fw {

namespace {

GraphicsServices& Defaults()
{
    static GraphicsServices defaults;
    return defaults;
}

std::atomic<GraphicsServices*> gServices{nullptr};

} // namespace

GraphicsServices& GetGraphicsServices()
{
    GraphicsServices* s = gServices.load();
    return s ? *s : Defaults();
}

GraphicsServices* SetGraphicsServices(GraphicsServices* services)
{
    return gServices.exchange(services);
}

} // namespace Fw
