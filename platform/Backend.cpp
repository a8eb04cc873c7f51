/*
 * Settles the back end on the first GetBackend call and keeps it in gBackend, so a later change of
 * GV_BACKEND or the display variables no longer moves it; SetBackend overrides it at any time.
 */
#include "platform/Backend.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>

namespace platform {

namespace {
// -1 until decided, then a Backend as an int.
std::atomic<int> gBackend{-1};
std::atomic<bool> gForced{false};

bool Named(Backend& out)
{
    const char* env = std::getenv("GV_BACKEND");
    if (env && std::strcmp(env, "headless") == 0)
        out = Backend::Headless;
    else if (env && std::strcmp(env, "sdl") == 0)
        out = Backend::Sdl;
    else
        return false;
    return true;
}

Backend Detect()
{
    Backend b = Backend::Sdl;
    if (Named(b))
        return b;
    return DisplayAvailable() ? Backend::Sdl : Backend::Headless;
}
} // namespace

bool BackendAskedFor()
{
    Backend b;
    return gForced.load() || Named(b);
}

std::string UnknownBackendName()
{
    const char* env = std::getenv("GV_BACKEND");
    Backend b;
    // The match is exact, so "SDL" comes back as unknown, while an unset or empty variable is no
    // name at all.
    if (!env || !*env || Named(b))
        return std::string();
    return env;
}

bool DisplayAvailable()
{
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (w && *w);
}

Backend GetBackend()
{
    int b = gBackend.load();
    if (b < 0) {
        b = int(Detect());
        gBackend = b;
    }
    return Backend(b);
}

void SetBackend(Backend b)
{
    gBackend = int(b);
    gForced = true;
}

} // namespace platform
