#include "platform/Backend.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace platform {

namespace {
std::atomic<int> gBackend{-1};

Backend Detect()
{
    const char* env = std::getenv("GV_BACKEND");
    if (env && std::strcmp(env, "headless") == 0)
        return Backend::Headless;
    if (env && std::strcmp(env, "sdl") == 0)
        return Backend::Sdl;
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    return ((x && *x) || (w && *w)) ? Backend::Sdl : Backend::Headless;
}
} // namespace

Backend GetBackend()
{
    int b = gBackend.load();
    if (b < 0) {
        b = int(Detect());
        gBackend = b;
    }
    return Backend(b);
}

void SetBackend(Backend b) { gBackend = int(b); }

} // namespace platform
